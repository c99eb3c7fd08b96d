// The specimen example: every glyph of the stroke font and a few formulas,
// drawn by the example program itself into EPS (compared with its reference
// rendering) and onto the X server.
#include <cstdlib>
#include <string>
#include <vector>

#include "gtestutil.h"
#include "util/spawn.h"

namespace hv::gtest {
namespace {

using Specimen = GraphicsTest;
using X11Specimen = GraphicsTest;  // runs with the X server of the X11 suites

int RunSpecimen(const std::vector<std::string>& cArgs) {
  std::vector<std::string> cArgv = {HV_SPECIMEN_BINARY};
  cArgv.insert(cArgv.end(), cArgs.begin(), cArgs.end());
  ChildProc sChild;
  if (sChild.Start(cArgv, -1, 1, 2) != 0) return -1;
  return sChild.Wait();
}

TEST_F(Specimen, PageMatchesItsReference) {
  ASSERT_EQ(0, RunSpecimen({Path("specimen.eps")}));
  ExpectValidEps(Path("specimen.eps"));
  ExpectPixels(Path("specimen.eps"), "specimen", cDir, 40);
}

// The same page on the screen: the X11 device draws every glyph without an
// error (the program fails on the first one).
TEST_F(X11Specimen, DrawsTheSamePage) {
  const char* cDisplay = std::getenv("DISPLAY");
  ASSERT_NE(nullptr, cDisplay);
  EXPECT_EQ(0, RunSpecimen({Path("screen.eps"), cDisplay}));
}

}  // namespace
}  // namespace hv::gtest
