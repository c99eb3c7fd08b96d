// The gallery example: every primitive and marker on one page, and the page
// of axes with a histogram, drawn by the example program itself into EPS
// (compared with their reference renderings) and onto the X server.
#include <cstdlib>
#include <string>
#include <vector>

#include "gtestutil.h"
#include "util/spawn.h"

namespace hv::gtest {
namespace {

using Gallery = GraphicsTest;
using X11Gallery = GraphicsTest;  // runs with the X server of the X11 suites

int RunGallery(const std::vector<std::string>& cArgs) {
  std::vector<std::string> cArgv = {HV_GALLERY_BINARY};
  cArgv.insert(cArgv.end(), cArgs.begin(), cArgs.end());
  ChildProc sChild;
  if (sChild.Start(cArgv, -1, 1, 2) != 0) return -1;
  return sChild.Wait();
}

TEST_F(Gallery, PageMatchesItsReference) {
  ASSERT_EQ(0, RunGallery({Path("gallery.eps")}));
  ExpectValidEps(Path("gallery.eps"));
  ExpectPixels(Path("gallery.eps"), "gallery", cDir, 40);
}

// Axes of the four kinds, horizontal and vertical, reversed, with the power
// of ten, over twelve decades, and a histogram with error bars and grid.
TEST_F(Gallery, AxesPageMatchesItsReference) {
  ASSERT_EQ(0, RunGallery({"--axes", Path("axes.eps")}));
  ExpectValidEps(Path("axes.eps"));
  ExpectPixels(Path("axes.eps"), "gallery_axes", cDir, 40);
}

// The same page on the screen: the X11 device draws every primitive without
// an error (the program fails on the first one).
TEST_F(X11Gallery, DrawsTheSamePage) {
  const char* cDisplay = std::getenv("DISPLAY");
  ASSERT_NE(nullptr, cDisplay);
  EXPECT_EQ(0, RunGallery({Path("screen.eps"), cDisplay}));
  EXPECT_EQ(0, RunGallery({"--axes", Path("axes.eps"), cDisplay}));
}

}  // namespace
}  // namespace hv::gtest
