// The fit walk-through of examples/ run by the real program: the fitted
// parameters must find the values its spectrum was generated from (a
// straight line 120 - 0.1 E, lines of height 300 at 700 keV with sigma 6
// and of height 150 at 850 keV with sigma 8, Poisson counts) within three
// of their errors.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/program.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

class FitDemo : public test::ProgramTest {};

TEST_F(FitDemo, FindsTheGeneratingValues) {
  const fs::path cSrc = fs::path(std::getenv("HV_SOURCE_DIR")) / "examples";
  for (const char* c : {"fit_demo", "fit_demo.plot"})
    fs::copy_file(cSrc / c, cRoot / "work" / c);
  std::string cOut;
  ASSERT_EQ(0, RunPiped("exec fit_demo\nquit\n", cOut));
  const std::size_t iHead = cOut.find(" Param        Value  Neg Error  Pos Error");
  ASSERT_NE(std::string::npos, iHead) << cOut;
  std::istringstream sIn(cOut.substr(cOut.find('\n', iHead) + 1));
  const double dTruth[] = {120, -0.1, 300, 700, 6, 150, 850, 8};
  for (int g = 1; g <= 8; ++g) {
    std::string cLine;
    ASSERT_TRUE(std::getline(sIn, cLine));
    int iNum = 0;
    double v = 0, dNeg = 0, dPos = 0;
    ASSERT_EQ(4, std::sscanf(cLine.c_str(), "%d %lf %lf %lf", &iNum, &v, &dNeg, &dPos)) << cLine;
    EXPECT_EQ(g, iNum);
    EXPECT_GT(dNeg, 0) << cLine;
    EXPECT_LT(std::fabs(v - dTruth[g - 1]), 3 * dNeg) << cLine;
  }
  EXPECT_NE(std::string::npos, cOut.find("degrees of freedom=192")) << cOut;
  EXPECT_TRUE(fs::exists(cRoot / "work" / "fit_demo.eps"));
}

}  // namespace
}  // namespace hv
