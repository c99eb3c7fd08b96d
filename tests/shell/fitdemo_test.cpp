// The fit walk-through of examples/ run by the real program: the fitted
// parameters must find the values its spectrum was generated from (a
// straight line 120 - 0.1 E, lines of height 300 at 700 keV with sigma 6
// and of height 150 at 850 keV with sigma 8, Poisson counts) within three
// of their errors, and agree with SciPy's fit of the same model to the same
// points (least_squares, method "lm", analytic Jacobian, tolerances 1e-15,
// from the script's start values; SciPy 1.10.1, run once), the errors as
// the square roots of the diagonal of (J^T J)^-1. FIT stops at a relative
// chi-square change of 1e-5, so the values agree within a hundredth of
// their errors, the errors within 0.1 %.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/program.h"
#include "support/pty.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

class FitDemo : public test::ProgramTest {};

TEST_F(FitDemo, FindsTheGeneratingValues) {
  const fs::path cSrc = fs::path(std::getenv("HV_SOURCE_DIR")) / "examples";
  for (const char* c : {"fit_demo", "fit_demo.plot"}) fs::copy_file(cSrc / c, cRoot / "work" / c);
  std::string cOut;
  ASSERT_EQ(0, RunPiped("exec fit_demo\nquit\n", cOut));
  const std::size_t iHead = cOut.find(" Param        Value  Neg Error  Pos Error");
  ASSERT_NE(std::string::npos, iHead) << cOut;
  std::istringstream sIn(cOut.substr(cOut.find('\n', iHead) + 1));
  const double dTruth[] = {120, -0.1, 300, 700, 6, 150, 850, 8};
  const double dSciPy[] = {115.591797, -0.0963517446, 300.203606, 700.111102,
                           6.17546203, 150.376330,    849.481650, 8.19849800};
  const double dSciPyErr[] = {3.30795943,  0.00388669791, 8.86583914,  0.167273470,
                              0.148545665, 5.61775502,    0.290999752, 0.260407084};
  for (int g = 1; g <= 8; ++g) {
    std::string cLine;
    ASSERT_TRUE(std::getline(sIn, cLine));
    int iNum = 0;
    double v = 0, dNeg = 0, dPos = 0;
    ASSERT_EQ(4, std::sscanf(cLine.c_str(), "%d %lf %lf %lf", &iNum, &v, &dNeg, &dPos)) << cLine;
    EXPECT_EQ(g, iNum);
    EXPECT_GT(dNeg, 0) << cLine;
    EXPECT_LT(std::fabs(v - dTruth[g - 1]), 3 * dNeg) << cLine;
    EXPECT_NEAR(dSciPy[g - 1], v, 0.01 * dSciPyErr[g - 1]) << cLine;
    EXPECT_NEAR(dSciPyErr[g - 1], dNeg, 1e-3 * dSciPyErr[g - 1]) << cLine;
  }
  EXPECT_NE(std::string::npos, cOut.find("degrees of freedom=192")) << cOut;
  EXPECT_TRUE(fs::exists(cRoot / "work" / "fit_demo.eps"));
}

// On a terminal: an interrupt during a long FIT, answered "no", returns to
// the prompt with the parameters of the last step made and the fit data of
// before; FINIT and FLAST ask before they clear, and "no" keeps the model.
class FitSession : public test::ProgramTest {
 protected:
  void SetUp() override {
    test::ProgramTest::SetUp();
    std::ofstream f(cRoot / "work" / "line.plot");
    f << "H: x y d\n";
    for (int i = 0; i < 20; ++i) f << i << " " << 1 + 2 * i + (i % 3) << " 1\n";
  }
};

TEST_F(FitSession, InterruptedFitKeepsTheLastStep) {
  test::PtyProcess sPty;
  StartOnTerminal(sPty);
  std::size_t iFrom = 0;
  ASSERT_TRUE(sPty.Send("gread line.plot\r"));
  Answer(sPty, "Enter Command : ", "gdisp /device(line.eps) /nodsname\r", iFrom);
  Answer(sPty, "Enter Command : ", "FMY \"" HV_FITUSR_SLOW_SO "\"\r", iFrom);
  Answer(sPty, "Enter Command : ", "FIT /list /iterations(1000)\r", iFrom);
  Answer(sPty, "<I> Iter #", "\x03", iFrom);
  Answer(sPty, "<W> terminate session (y/n)? ", "n\r", iFrom);
  Answer(sPty, "Enter Command : ", "FPARAMETERS /list\r", iFrom);
  Answer(sPty, "Enter Command : ", "FRESULT /statistics\r", iFrom);
  Answer(sPty, "Enter Command : ", "quit\r", iFrom);
  EXPECT_EQ(0, sPty.Wait(20000)) << sPty.Output();
  const std::string& c = sPty.Output();
  const std::size_t iList = c.find(" Param        Value");
  ASSERT_NE(std::string::npos, iList) << c;
  int g = 0;
  double v = 0;
  ASSERT_EQ(2, std::sscanf(c.c_str() + c.find('\n', iList) + 1, "%d %lf", &g, &v)) << c;
  EXPECT_NE(0, v) << "a step was made: " << c;
  EXPECT_NE(std::string::npos, c.find("fitcmdres: no data defined")) << c;
}

TEST_F(FitSession, DeclinedConfirmationsKeepTheModel) {
  test::PtyProcess sPty;
  StartOnTerminal(sPty);
  std::size_t iFrom = 0;
  ASSERT_TRUE(sPty.Send("fpol 2\r"));
  Answer(sPty, "Enter Command : ", "FINIT\r", iFrom);
  Answer(sPty, "Confirm (y/n)? ", "n\r", iFrom);
  Answer(sPty, "Enter Command : ", "FLAST /clear\r", iFrom);
  Answer(sPty, "Confirm (y/n)? ", "n\r", iFrom);
  Answer(sPty, "Enter Command : ", "FLAST /delete(1)\r", iFrom);
  Answer(sPty, "Confirm (y/n)? ", "n\r", iFrom);
  Answer(sPty, "Enter Command : ", "FLAST /list\r", iFrom);
  Answer(sPty, "     1 Polynomial      1..     3", "FINIT\r", iFrom);
  Answer(sPty, "Confirm (y/n)? ", "y\r", iFrom);
  Answer(sPty, "Enter Command : ", "FLAST /list\r", iFrom);
  Answer(sPty, "no functions found", "quit\r", iFrom);
  EXPECT_EQ(0, sPty.Wait(10000)) << sPty.Output();
}

}  // namespace
}  // namespace hv
