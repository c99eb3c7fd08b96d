// The fit commands typed as command lines on data handed over as the display
// would: definitions, FIT, the parameter commands, FRESULT, FLAST, FINIT,
// FERRORS and fxcal, with their printed formats and their refusals.
#include "fitcmd/fitcmd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/cmd_fixture.h"
#include "cmd/interrupt.h"
#include "expr/ipar.h"
#include "fitcmd/fit.h"
#include "num/polyfit.h"
#include "support/bounded.h"

namespace hv {
namespace {

// The display window of the host double: x [-100, 100], y [-1e6, 1e6].
int HostWdw(const char* cName, int iLen, SFITWDW* pOut, int) {
  (void)fitWdwInit(*pOut, 0);
  pOut->nDim = 1;
  pOut->lim[0][0] = -100;
  pOut->lim[0][1] = 100;
  pOut->lim[1][0] = -1e6;
  pOut->lim[1][1] = 1e6;
  const std::string c(cName, static_cast<std::size_t>(iLen));
  if (c == "#" || c == "*") return 0;
  if (c == "lo") {  // the left half
    pOut->lim[0][1] = 9.5;
    return 0;
  }
  return -66;
}

// The display window of channels 49000 to 51000.
int HostWdwFar(const char* cName, int iLen, SFITWDW* pOut, int iFlags) {
  const int iRc = HostWdw(cName, iLen, pOut, iFlags);
  pOut->lim[0][0] = 49000;
  pOut->lim[0][1] = 51000;
  return iRc;
}

// The same with x (0, 100], as a logarithmic x axis shows it.
int HostWdwPositive(const char* cName, int iLen, SFITWDW* pOut, int iFlags) {
  const int iRc = HostWdw(cName, iLen, pOut, iFlags);
  pOut->lim[0][0] = 1e-3;
  return iRc;
}

std::vector<std::string> cPlotLines;
int HostTxt(SFITTXTXFER* pLines, int) {
  for (const std::string& c : pLines->lLines) cPlotLines.push_back(c);
  return 0;
}

int HostLikeStore(SFITANLXFER*, SFITDATAXFER*, int) { return 0; }

int Count(const std::string& c, const std::string& cWhat) {
  int n = 0;
  for (std::size_t i = c.find(cWhat); i != std::string::npos; i = c.find(cWhat, i + 1)) ++n;
  return n;
}

// A straight line p1 + p2 x that raises a signal's flag at its nRaiseAt-th
// call, as the signal's handler would while a command runs.
struct SRaise {
  int nCalls = 0, nRaiseAt = 0;
  volatile std::sig_atomic_t* pFlag = nullptr;
  int iValue = 0;
} sRaise;
int RaisingLine(SFITFCT*, double* par, double* aux, const double* x, double* y, int np, int n,
                int iMode) {
  if (iMode == kFitCallNPar) return np;
  if (iMode == kFitCallInit || iMode == kFitCallFree) return 0;
  if (++sRaise.nCalls == sRaise.nRaiseAt && sRaise.pFlag != nullptr) *sRaise.pFlag = sRaise.iValue;
  for (int i = 0; i < n; ++i) y[i] = par[0] + par[1] * x[i];
  if (iMode == kFitCallDeriv && aux != nullptr)
    for (int i = 0; i < n; ++i) aux[i] = 1, aux[n + i] = x[i];
  return 0;
}

class FitCmd : public test::CmdLineRuntime {
 protected:
  void SetUp() override {
    test::CmdLineRuntime::SetUp();
    ASSERT_EQ(0, fitInit(0));
    sFit.wdw = HostWdw;
  }
  void TearDown() override {
    (void)fitTerm(0);
    test::CmdLineRuntime::TearDown();
  }
  // y = 3 + 0.5 x with a deterministic wiggle, errors growing with x.
  void Line(int n = 20) {
    vX.resize(n), vY.resize(n), vE.resize(n);
    for (int i = 0; i < n; ++i) {
      vX[i] = i;
      vY[i] = 3 + 0.5 * i + 0.3 * std::sin(7.3 * i);
      vE[i] = 0.2 + 0.01 * i;
    }
    ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY, .ylo = vE, .yhi = vE}, sFit.data, 0));
  }
  SFITPAR Par(int g) {
    SFITPAR p;
    EXPECT_EQ(0, fitFctBlkParGetByNum(sFit.fctblk, g, p, 0));
    return p;
  }
  // Runs the lines, expecting no message.
  void Quiet(std::initializer_list<const char*> cLines) {
    for (const char* c : cLines) {
      Run(c);
      EXPECT_EQ("", cErr) << c;
    }
  }
  std::vector<double> vX, vY, vE;
};

// A straight line fitted by FIT gives the weighted polynomial fit of the
// numerical library: coefficients and their errors.
TEST_F(FitCmd, StraightLineAgainstPolynomialFit) {
  Line();
  Quiet({"fpol 1", "FIT /nodisplay", "FRESULT /store(RES)"});
  SPOLFITDATA sD;
  SPOLFITPAR sP;
  ASSERT_EQ(0, polfitDataAlloc(20, &sD, 0));
  ASSERT_EQ(0, polfitParAlloc(2, &sP, 0));
  for (int i = 0; i < 20; ++i) sD.x[i] = vX[i], sD.y[i] = vY[i], sD.dy1[i] = sD.dy2[i] = vE[i];
  ASSERT_EQ(0, polfitFit(&sD, &sP, 0));
  const double* r = static_cast<const double*>(_ipar("RES"));
  ASSERT_NE(nullptr, r);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(sP.coef[k], r[3 * k], 1e-7) << k;
    EXPECT_NEAR(sP.coeferr[k], r[3 * k + 1], 1e-7) << k;
    EXPECT_NEAR(sP.coeferr[k], r[3 * k + 2], 1e-7) << k;
  }
  EXPECT_EQ(18, sFit.fctblk.stat.ndf);
  EXPECT_EQ(20, sFit.fitdata.nn);
  EXPECT_NEAR(sP.chisq, sFit.fctblk.stat.chisq, 1e-6);
  // The statistics line, and how the fit ended.
  Run("FRESULT /statistics");
  char c[160];
  ASSERT_EQ(kFitEndConverged, sFit.kept.sum.iEnd);
  const int nIter = sFit.kept.sum.nIter;
  std::snprintf(c, sizeof c,
                "chisq/ndf=%G, degrees of freedom=%d, probability=%G\n"
                "last fit: converged after %d iteration%s\n",
                sFit.fctblk.stat.chisq / 18, 18, sFit.fctblk.stat.chiprob, nIter,
                nIter == 1 ? "" : "s");
  EXPECT_EQ(c, cOut);
  EXPECT_GT(sFit.fctblk.stat.chiprob, 0);
}

// FIT of a plain polynomial starts from its least-squares solution and so
// holds it where iterating the normal equations from 0 stops far off: a
// cubic on channels 49500 to 50500 with statistical errors (the reference is
// the exact solution for the stored doubles, in rational arithmetic). A
// fixed coefficient keeps its value.
TEST_F(FitCmd, PolynomialFromItsLeastSquaresSolution) {
  vX.clear(), vY.clear(), vE.clear();
  for (int i = 0; i <= 100; ++i) {
    const double x = 49500.0 + 10 * i, u = x - 5e4;
    vX.push_back(x);
    vY.push_back(200 + 0.05 * u + 1e-5 * u * u - 3e-8 * u * u * u + 0.6 * ((i * 37) % 11 - 5));
    vE.push_back(std::sqrt(vY.back()));
  }
  ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY, .ylo = vE, .yhi = vE}, sFit.data, 0));
  sFit.wdw = HostWdwFar;
  Quiet({"fpol 3", "FIT /nodisplay"});
  const double dWant[] = {3527304.4317322527, -211.28102461489567, 0.0042177201741462923,
                          -2.8058828769701282e-08};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(dWant[k], Par(k + 1).val, 1e-9 * std::fabs(dWant[k]));
  EXPECT_NEAR(1.8248587870543258, sFit.fctblk.stat.chisq, 1e-9);
  Quiet({"FPARAMETERS 1 /guess(3.5e6) /fix", "FIT /nodisplay"});
  EXPECT_EQ(3.5e6, Par(1).val);
}

// The point selection of FIT: zero and negative y are left out unless
// ZEROES, and y outside the display's y range; named windows restrict x;
// ITERATIONS 0 replaces the fit data only.
TEST_F(FitCmd, FitSelectsPoints) {
  Line();
  vY[3] = 0;
  vY[4] = -1;
  vY[5] = 2e6;  // above the displayed y range
  ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY, .ylo = vE, .yhi = vE}, sFit.data, 0));
  Quiet({"fpol 1", "FIT /nodisplay"});
  EXPECT_EQ(17, sFit.fitdata.nn);
  Quiet({"FIT /nodisplay /zeroes"});
  EXPECT_EQ(19, sFit.fitdata.nn);
  const double d1 = Par(1).val;
  Quiet({"FIT lo /nodisplay /iter(0)"});
  EXPECT_EQ(7, sFit.fitdata.nn);  // x 0..9 without the points 3, 4 and 5
  EXPECT_EQ(d1, Par(1).val);
  Run("FIT nowhere /nodisplay");
  EXPECT_EQ("<E> nowhere: no such window\n", cErr);
  Run("FIT lo /poisson");
  EXPECT_EQ("<E> poisson: command parameter not yet implemented\n", cErr);
}

// A straight line that moves up a little with every evaluation: a fit of it
// never converges, however short its iterations.
int DriftingLine(SFITFCT*, double* par, double* aux, const double* x, double* y, int, int n,
                 int iMode) {
  static long long nCalls = 0;
  if (iMode == kFitCallNPar) return 2;
  const double dDrift = 1e-3 * static_cast<double>(++nCalls % 1000000);
  for (int i = 0; i < n; ++i) y[i] = par[0] + dDrift + par[1] * x[i];
  if (iMode == kFitCallDeriv)
    for (int i = 0; i < n; ++i) aux[i] = 1, aux[n + i] = x[i];
  return 0;
}

// The time limit holds however short the iterations: a fit that never
// converges runs into it instead of through all its iterations, and says
// that it did not converge.
TEST_F(FitCmd, TimeLimitOfShortIterations) {
  vX.resize(20), vY.resize(20);
  for (int i = 0; i < 20; ++i) vX[i] = i, vY[i] = 3 + 0.5 * i;
  ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY}, sFit.data, 0));
  SFITFCT f;
  ASSERT_EQ(0, fitFctAlloc(2, f, 0));
  f.call = DriftingLine;
  f.type = kFitTypeUser;
  f.name = "drifting line";
  ASSERT_EQ(0, fitFctBlkFctPut(sFit.fctblk, f, 0));
  const test::SBounded s = test::RunBounded(
      [&] {
        Run("FIT /nodisplay /iterations(2000000000) /time(1)");
        return cOut + cErr;
      },
      30);
  ASSERT_TRUE(s.bInTime) << "FIT ran past 30 s";
  EXPECT_EQ(0, s.iStatus);
  // The fit ran in a child: its iterations are those it names.
  int nIter = 0;
  char cRest[80] = "";
  EXPECT_EQ(2, std::sscanf(s.cText.c_str(),
                           "<W> fitdo: timeout (1 sec) expired\n"
                           "<W> fitdo: not converged, %d iterations made in the time %79[^\n]",
                           &nIter, cRest))
      << s.cText;
  EXPECT_STREQ("allowed; raise /TIME or FIT again", cRest);
  EXPECT_GT(nIter, 1000);  // each far below a millisecond
}

// A straight line whose derivatives cost a little over a second of user CPU
// time: one step uses up a one-second budget.
int SlowLine(SFITFCT*, double* par, double* aux, const double* x, double* y, int, int n,
             int iMode) {
  if (iMode == kFitCallNPar) return 2;
  if (iMode == kFitCallDeriv) {
    SCMDTIME sMark;
    (void)itaskt(1000, &sMark);
    volatile double dSink = 0;
    for (int ms = 0; ms < 1100; ms += itaskt(1000, &sMark))
      for (int i = 0; i < 1000000; ++i) dSink = dSink + 1e-9 * i;
    for (int i = 0; i < n; ++i) aux[i] = 1, aux[n + i] = x[i];
  }
  for (int i = 0; i < n; ++i) y[i] = par[0] + par[1] * x[i];
  return 0;
}

// The budget ends the fit after the step that used it up: its row of the
// listing, then the warning.
TEST_F(FitCmd, TimeLimitEndsTheFitAfterTheStep) {
  Line();
  SFITFCT f;
  ASSERT_EQ(0, fitFctAlloc(2, f, 0));
  f.call = SlowLine;
  f.type = kFitTypeUser;
  f.name = "slow line";
  ASSERT_EQ(0, fitFctBlkFctPut(sFit.fctblk, f, 0));
  Run("FIT /nodisplay /list /time(1)");
  EXPECT_EQ("", cErr);
  const std::size_t iHead = cOut.find("<I> Iter #");
  const std::size_t iRow = cOut.find("\n         0 ");
  const std::size_t iWarn = cOut.find("<W> fitdo: timeout (1 sec) expired\n");
  ASSERT_NE(std::string::npos, iHead) << cOut;
  ASSERT_NE(std::string::npos, iRow) << cOut;
  ASSERT_NE(std::string::npos, iWarn) << cOut;
  EXPECT_LT(iHead, iRow);
  EXPECT_LT(iRow, iWarn);
  EXPECT_EQ(std::string::npos, cOut.find("\n         1 ")) << cOut;
  EXPECT_EQ(20, sFit.fitdata.nn);  // a fit that ran out of time is a fit
}

// The listing shows a step taken back: NIST BoxBOD from its first start,
// whose first step throws the rate to where the model no longer depends on
// it (see the engine's tests).
TEST_F(FitCmd, ListingShowsAStepTakenBack) {
  vX = {1, 2, 3, 5, 7, 10};
  vY = {109, 149, 149, 191, 213, 224};
  ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY}, sFit.data, 0));
  Quiet({"FMY p1*(1-exp(-p2*x))", "FPARAMETERS 1,2 /guess(1,1)", "FMLFIT /e3(1e-15)"});
  Run("FIT /nodisplay /list /iterations(2)");
  EXPECT_EQ("", cErr);
  EXPECT_NE(
      std::string::npos,
      cOut.find("<I> fitdo: step 0 left parameter 2 without effect, repeated a tenth as long\n"))
      << cOut;
  EXPECT_EQ(1, Par(1).val);
  EXPECT_EQ(1, Par(2).val);
}

// Counts typed by the user are bounded where they enter, with a message
// naming the bound: a likelihood grid and a list of x values hold no more
// values than the program's vectors. Each command runs in a child with a
// limited address space, so that a count let through fails the test
// instead of exhausting the machine.
TEST_F(FitCmd, CountsAreBounded) {
  Line();
  Quiet({"fpol 1", "FIT /nodisplay"});
  sFit.likestore = HostLikeStore;
  struct Case {
    const char* cLine;
    const char* cErr;
  };
  const Case cCases[] = {
      {"FLIKELIHOOD /nsteps(2000000000)",
       "<E> 2000000000 grid points (at most 16777216): invalid # of steps for likelihood "
       "evaluation\n"},
      {"FLIKELIHOOD /parameters(1,2) /nsteps(65536,65536) /limits(0,1,0,1)",
       "<E> 4294967296 grid points (at most 16777216): invalid # of steps for likelihood "
       "evaluation\n"},
      {"FLIKELIHOOD /parameters(1,2) /nsteps(4097,4096) /limits(0,1,0,1)",
       "<E> 16781312 grid points (at most 16777216): invalid # of steps for likelihood "
       "evaluation\n"},
      {"FRESULT /function(1 TO 1E9)", "<E> 1 TO 1E9 (at most 16777216 values): bad data count\n"},
  };
  for (const Case& c : cCases) {
    const test::SBounded s = test::RunBounded(
        [&] {
          Run(c.cLine);
          return cOut + cErr;
        },
        120, std::size_t{1} << 30);
    ASSERT_TRUE(s.bInTime) << c.cLine;
    EXPECT_EQ(0, s.iStatus) << c.cLine;
    EXPECT_EQ(c.cErr, s.cText) << c.cLine;
  }
  // Within the bounds the grid is computed.
  Quiet({"FLIKELIHOOD /parameters(1,2) /nsteps(40,40) /limits(0,1,0,1)"});
}

// Every loop of the fit commands that can run long polls the interrupt: an
// interrupt answered "no" abandons the command within a few evaluations of
// the model after it came, wherever it came.
TEST_F(FitCmd, LongLoopsPollTheInterrupt) {
  Line(400);
  SFITFCT f;
  ASSERT_EQ(0, fitFctAlloc(2, f, 0));
  f.call = RaisingLine;
  f.type = kFitTypeUser;
  f.name = "raising line";
  f.val = {3, 0.5};
  ASSERT_EQ(0, fitFctBlkFctPut(sFit.fctblk, f, 0));
  sFit.likestore = HostLikeStore;
  Quiet({"FIT /nodisplay", "FPARAMETERS 1,2 /eon"});
  struct Case {
    const char* cLine;
    int nRaiseAt;
  };
  const Case cCases[] = {
      {"FLIKELIHOOD /parameters(1,2) /nsteps(300,300) /limits(2,4,0,1)", 5},  // the grid
      {"FRESULT", 5},                        // the asymmetric errors
      {"FRESULT /function(0 TO 99999)", 1},  // the rows printed
      {"FLIST *", 1},                        // the same
      {"FLAST /keep", 0},
      {"FPEAKS 1", 1},  // the peak search, after the model kept is evaluated
  };
  for (const Case& c : cCases) {
    if (c.nRaiseAt == 0) {
      Quiet({c.cLine});
      continue;
    }
    sRaise = SRaise{0, c.nRaiseAt, &iCmdBreak, 1};
    bool bThrown = false;
    std::string cText;
    {
      test::StdinFeed sIn("n\n");
      test::FdCapture sOut(1), sErr(2);
      try {
        (void)_cmddec(c.cLine, 0);
      } catch (const Interrupted&) {
        bThrown = true;
      }
      cText = sErr.Text();
    }
    EXPECT_TRUE(bThrown) << c.cLine << "\n" << cText;
    EXPECT_LE(sRaise.nCalls, c.nRaiseAt + 3) << c.cLine;
    EXPECT_EQ(0, iCmdBreak) << c.cLine;
    iCmdBreak = 0;
  }
  // An interrupted FIT ends after the step the interrupt came in, and says
  // that it has not converged before the command is abandoned.
  Quiet({"FPARAMETERS 1,2 /guess(30,-4)"});
  sRaise = SRaise{0, 1, &iCmdBreak, 1};
  {
    test::StdinFeed sIn("n\n");
    test::FdCapture sOut(1), sErr(2);
    EXPECT_THROW((void)_cmddec("FIT /nodisplay /iterations(100)", 0), Interrupted);
    const std::string cText = sOut.Text();
    EXPECT_NE(std::string::npos,
              cText.find("<W> fitdo: not converged, interrupted after 1 iteration; FIT again to go "
                         "on\n"))
        << cText;
  }
  EXPECT_EQ(kFitEndInterrupted, sFit.kept.sum.iEnd);
  EXPECT_EQ(1, sFit.kept.sum.nIter);
  iCmdBreak = 0;
  // A signal that ends the session (SIGTERM) ends it from the grid too.
  const test::SBounded s = test::RunBounded(
      [&] {
        sRaise = SRaise{0, 5, &iCmdTerm, SIGTERM};
        Run("FLIKELIHOOD /parameters(1,2) /nsteps(300,300) /limits(2,4,0,1)");
        return std::to_string(sRaise.nCalls);
      },
      60);
  ASSERT_TRUE(s.bInTime);
  EXPECT_EQ(128 + SIGTERM, s.iStatus) << "after " << s.cText << " evaluations";
}

// FIT keeps its summary, and the commands that report on the fit read the
// covariance (and the asymmetric errors, once computed) from it instead of
// evaluating the model again, while the model is as FIT left it; after any
// change they compute again. Either way they print what a computation at
// the current parameters prints.
TEST_F(FitCmd, ReportsReadTheFitsSummaryWhileItHolds) {
  Line(40);
  SFITFCT f;
  ASSERT_EQ(0, fitFctAlloc(2, f, 0));
  f.call = RaisingLine;
  f.type = kFitTypeUser;
  f.name = "counting line";
  f.val = {3, 0.5};
  ASSERT_EQ(0, fitFctBlkFctPut(sFit.fctblk, f, 0));
  sRaise = SRaise{};
  // The model's evaluations a line costs; it prints cOut and cErr.
  const auto Calls = [&](const char* cLine) {
    const int n = sRaise.nCalls;
    Run(cLine);
    return sRaise.nCalls - n;
  };
  // What the line prints when nothing is kept but how the last FIT ended:
  // the computation.
  const auto Computed = [&](const char* cLine) {
    const SFITKEPT sKeep = sFit.kept;
    sFit.kept = SFITKEPT{};
    sFit.kept.bRan = sKeep.bRan;
    sFit.kept.sum.iEnd = sKeep.sum.iEnd;
    sFit.kept.sum.nIter = sKeep.sum.nIter;
    Run(cLine);
    sFit.kept = sKeep;
    return cOut + cErr;
  };
  struct Report {
    const char* cLine;
    // What it evaluates the model for: only the error analysis, nothing,
    // or the band at points of its own too.
    enum { kAnalysis, kNothing, kPoints } eEval;
  };
  const Report cReports[] = {
      {"FRESULT", Report::kAnalysis},
      {"FRESULT /corr", Report::kAnalysis},
      {"FRESULT /sigma", Report::kAnalysis},
      {"FPARAMETERS /list", Report::kAnalysis},
      {"FRESULT /statistics", Report::kNothing},
      {"FRESULT /function(1,2.5) /confidence(0.9)", Report::kPoints},
      {"FLIST *", Report::kPoints},
  };
  Quiet({"FPARAMETERS 2 /eon", "FIT /nodisplay"});
  const SFITKEPT& k = sFit.kept;
  ASSERT_TRUE(k.bData);
  EXPECT_EQ(0, k.sum.iStatus);
  EXPECT_EQ(sFit.fctblk.stat.chisq, k.sum.dChisq);
  EXPECT_EQ(38, k.sum.ndf);
  ASSERT_TRUE(k.sum.bCovar);
  EXPECT_FALSE(k.bAsym);
  // The first FRESULT computes the asymmetric errors, and keeps them.
  EXPECT_GT(Calls("FRESULT"), 0);
  EXPECT_EQ("", cErr);
  EXPECT_TRUE(k.bAsym);
  for (const Report& r : cReports) {
    const int n = Calls(r.cLine);
    const std::string cKept = cOut + cErr;
    EXPECT_EQ("", cErr) << r.cLine;
    EXPECT_EQ(Computed(r.cLine), cKept) << r.cLine;
    if (r.eEval == Report::kPoints)
      EXPECT_GT(n, 0) << r.cLine;
    else
      EXPECT_EQ(0, n) << r.cLine;
  }
  // A new display hands new points over: the fit's data stay, and so does
  // what FIT found about them.
  for (double& y : vY) y *= 2;
  ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY, .ylo = vE, .yhi = vE}, sFit.data, 0));
  EXPECT_EQ(0, Calls("FRESULT"));
  EXPECT_EQ(Computed("FRESULT"), cOut + cErr);

  // Whatever changes the model makes the summary stale: every report
  // computes again, each time, and prints what the computation prints.
  const std::vector<std::vector<const char*>> cChanges = {
      {"FPARAMETERS 1 /guess(3.25)"},
      {"FPARAMETERS 1 /fix"},
      {"FPARAMETERS 1 /eon"},
      {"FPARAMETERS 2 /min_limits(0.4)"},
      {"FMLFIT /ie(7)"},
      {"FLIST *", "FPARAMETERS 1 /guess(3.25)", "FSUM *"},
  };
  for (const std::vector<const char*>& vLines : cChanges) {
    Quiet({"FPARAMETERS 1,2 /vary /nolimits", "FMLFIT /ie(100)", "FIT /nodisplay"});
    for (const char* c : vLines) Quiet({c});
    for (const Report& r : cReports) {
      for (int iTime = 0; iTime < 2; ++iTime) {
        const int n = Calls(r.cLine);
        if (r.eEval != Report::kNothing) {
          EXPECT_GT(n, 0) << vLines[0] << "; " << r.cLine;
        }
      }
      const std::string cNow = cOut + cErr;
      EXPECT_EQ(Computed(r.cLine), cNow) << vLines[0] << "; " << r.cLine;
    }
  }
  // FINIT forgets the fit. A fit that fails keeps its summary, which tells
  // how it ended and describes no data: the reports compute.
  Quiet({"FIT /nodisplay", "FINIT /noconfirm"});
  EXPECT_FALSE(k.bData);
  EXPECT_FALSE(k.sum.bCovar);
  Quiet({"fpol 1", "FIT /nodisplay"});
  ASSERT_TRUE(k.bData);
  Quiet({"FMY p1*log(x-p2)", "FPARAMETERS 1,2 /guess(1,5)"});
  Run("FIT /nodisplay");
  EXPECT_NE("", cErr);
  EXPECT_EQ(kFitEndNotCalculable, k.sum.iEnd);
  EXPECT_EQ(-kFitErrFctCalc, k.sum.iStatus);
  EXPECT_FALSE(k.bData);
  Run("FRESULT");
  EXPECT_EQ(Computed("FRESULT"), cOut + cErr);
}

// On a logarithmic axis a point the axis cannot take (y or x not above 0)
// is a missing point that the fit commands leave out, whichever command:
// FIT fits the others, as if the point were not there, and the sums,
// listings, exponentials and peaks go on without it.
TEST_F(FitCmd, AxisScalesLeaveOutWhatTheyCannotTake) {
  struct Case {
    const char* cWhat;
    int iAxis;              // the axis that is logarithmic
    std::vector<int> vOut;  // the points it cannot take
  };
  const Case cCases[] = {{"log y", 1, {3, 7}}, {"log x", 0, {0}}};
  for (const Case& c : cCases) {
    Line();
    std::vector<double> vXs = vX, vYs = vY, vEs = vE;
    for (int i : c.vOut) (c.iAxis == 0 ? vXs : vYs)[i] = i == 7 ? -1 : 0;
    SFITPOINTS sPts{.x = vXs, .y = vYs, .ylo = vEs, .yhi = vEs, .flag = kFitDataAxes};
    sPts.scale[c.iAxis] = kFitScaleLog;
    // The same points without those the axis cannot take.
    std::vector<double> vXk, vYk, vEk;
    for (int i = 0; i < 20; ++i)
      if (std::find(c.vOut.begin(), c.vOut.end(), i) == c.vOut.end())
        vXk.push_back(vXs[i]), vYk.push_back(vYs[i]), vEk.push_back(vEs[i]);
    SFITPOINTS sKept{.x = vXk, .y = vYk, .ylo = vEk, .yhi = vEk, .flag = kFitDataAxes};
    sKept.scale[c.iAxis] = kFitScaleLog;
    ASSERT_EQ(0, fitDataBuild(sKept, sFit.data, 0));
    Quiet({"fpol 1", "FIT /nodisplay /zeroes"});
    const double dA = Par(1).val, dB = Par(2).val, dChi = sFit.fctblk.stat.chisq;
    ASSERT_EQ(0, fitDataBuild(sPts, sFit.data, 0));
    Quiet({"fpol 1", "FIT /nodisplay /zeroes"});
    EXPECT_EQ(static_cast<int>(20 - c.vOut.size()), sFit.fitdata.nn) << c.cWhat;
    EXPECT_NEAR(dA, Par(1).val, 1e-9 * std::fabs(dA)) << c.cWhat;
    EXPECT_NEAR(dB, Par(2).val, 1e-9 * std::fabs(dB)) << c.cWhat;
    EXPECT_NEAR(dChi, sFit.fctblk.stat.chisq, 1e-9 * dChi) << c.cWhat;
    Quiet({"FSUM *", "FSUM * /total", "FSUM * /net /fwhm", "FRESULT /function(2,5)"});
    Run("FLIST *");
    EXPECT_EQ("", cErr) << c.cWhat;
    EXPECT_EQ(21, std::count(cOut.begin(), cOut.end(), '\n')) << c.cWhat << cOut;
    // No model at an x the axis cannot take.
    EXPECT_EQ(c.iAxis == 0 ? 3 : 0, Count(cOut, "-1.79769E+308")) << c.cWhat << cOut;
    Quiet({"FEXPONENTIAL 1 /nodisp"});
    // The peaks within a display that a logarithmic x axis can take.
    sFit.wdw = c.iAxis == 0 ? HostWdwPositive : HostWdw;
    Quiet({"FPEAKS 1 /nosearch", "FPEAKS *"});
    sFit.wdw = HostWdw;
  }
  Run("FRESULT /function(0)");  // an x typed that the axis cannot take
  EXPECT_EQ("<E> 0: conversion error (not a number)\n", cErr);
}

// Relations: the constant from the reference's value, or given with
// RELATIVE; the relation holds after a fit moves the reference.
TEST_F(FitCmd, RelationsAndLimits) {
  Line();
  Quiet({"fpol 2", "FPARAMETERS 1 /GUESS(2)", "FPARAMETERS 3 /GUESS(5) /DIFFERENCE(1)"});
  SFITPAR p = Par(3);
  EXPECT_EQ(5, p.val);
  EXPECT_EQ(3, p.refval);
  EXPECT_EQ(kFitRelDiff, p.reftyp);
  EXPECT_EQ(0, p.refnum);
  EXPECT_TRUE(p.flag & kFitParFixed);
  Quiet({"FPARAMETERS 3 /vary", "FPARAMETERS 3 /GUESS(3) /DIFFERENCE(1) /RELATIVE"});
  p = Par(3);
  EXPECT_EQ(5, p.val);
  EXPECT_EQ(3, p.refval);
  EXPECT_EQ(kFitRelDiff, p.reftyp);
  Quiet({"FIT /nodisplay"});
  EXPECT_NE(2, Par(1).val);
  EXPECT_NEAR(Par(1).val + 3, Par(3).val, 1e-12);
  // Limits never exclude the value; NOLIMITS opens the side not given.
  Quiet({"FPARAMETERS 2 /GUESS(4) /MIN_LIMITS(10) /MAX_LIMITS(6)"});
  EXPECT_EQ(4, Par(2).lim[0]);
  EXPECT_EQ(6, Par(2).lim[1]);
  Quiet({"FPARAMETERS 2 /GUESS(7)"});  // outside the limits: ignored
  EXPECT_EQ(4, Par(2).val);
  Quiet({"FPARAMETERS 2 /MIN_LIMITS(1) /nolimits"});
  EXPECT_EQ(1, Par(2).lim[0]);
  EXPECT_EQ(DBL_MAX, Par(2).lim[1]);
  // One value for all, a list with a hole keeps that parameter's value.
  Quiet({"FPARAMETERS 1,2 /GUESS(8)", "FPARAMETERS * /fix"});
  EXPECT_EQ(8, Par(1).val);
  Quiet({"FPARAMETERS 1,2 /GUESS(9,)"});
  EXPECT_EQ(9, Par(1).val);
  EXPECT_EQ(8, Par(2).val);
  EXPECT_TRUE(Par(2).flag & kFitParFixed);
}

// A relation that would carry a parameter out of its limits ends the fit
// with the parameters of before; an iteration limit ends it quietly.
TEST_F(FitCmd, DivergingFitAndIterationLimit) {
  Line();
  Quiet({"fpol 2", "FPARAMETERS 3 /guess(0) /diff(1) /min_limits(-0.001) /max_limits(0.001)"});
  Run("FIT /nodisplay");
  EXPECT_EQ("<E> fitlsq(fit1dlsq): fit diverges\n", cErr);
  EXPECT_EQ(0, Par(1).val);
  EXPECT_EQ(0, Par(3).val);
  EXPECT_EQ(0, sFit.fitdata.nn);
  Quiet({"FPARAMETERS 3 /vary /nolimits", "FIT /nodisplay /list /iterations(2)"});
  EXPECT_EQ("<I> Iter #    Chisq/ndf log(LikeliHood)       Lambda\n",
            cOut.substr(0, cOut.find('\n') + 1));
  // A polynomial starts from its least-squares solution, so the listing
  // may end before the limit: the header and a line per step made.
  const auto nLines = std::count(cOut.begin(), cOut.end(), '\n');
  EXPECT_TRUE(nLines >= 2 && nLines <= 3) << cOut;
  EXPECT_EQ(20, sFit.fitdata.nn);
}

// The listing of the general view and of the peak views; FWIDTH QUOTIENT
// ties the widths of two peaks.
TEST_F(FitCmd, ParameterListingsAndPeakViews) {
  Line();
  Quiet({"fpol 0"});
  SFITFCT sG;
  ASSERT_EQ(0, fitFctBuiltin(kFitTypeGauss, 6, 3, sG, 0));
  sG.val = {100, 5, 2, 50, 12, 3};
  sFit.fctblk.status |= kFitBlkKeep;
  ASSERT_EQ(0, fitFctBlkFctPut(sFit.fctblk, sG, 0));
  Run("FPARAMETERS 1 /GUESS(2.5) /MIN_LIMITS(-1) /list");
  EXPECT_EQ("", cErr);
  EXPECT_EQ(
      " Param        Value  Neg Error  Pos Error  Lower Limit  Upper Limit F/V Err RefPar Typ \n"
      "     1          2.5          0          0           -1         +INF Var Off            \n",
      cOut);
  Run("FWIDTH 1 /GUESS(4) /QUOTIENT(2) /list");
  EXPECT_EQ("", cErr);
  EXPECT_EQ(
      " Peak#        FWHM   Neg Error  Pos Error  Lower Limit  Upper Limit F/V Err RefPk# Typ \n"
      "     1            4          0          0         -INF         +INF Fix Off      2 quot\n",
      cOut);
  SFITPAR p = Par(4);
  EXPECT_EQ(kFitRelQuot, p.reftyp);
  EXPECT_EQ(6, p.refnum);  // the width of peak 2
  EXPECT_NEAR(4.0 / 3.0, p.refval, 1e-15);
  Run("FPOS /eon /list");
  EXPECT_EQ(
      " Peak#        Pos    Neg Error  Pos Error  Lower Limit  Upper Limit F/V Err RefPk# Typ \n"
      "     1            5          0          0         -INF         +INF Var On             \n"
      "     2           12          0          0         -INF         +INF Var On             \n",
      cOut);
  EXPECT_TRUE(Par(6).flag & kFitParAsym);
  EXPECT_FALSE(Par(5).flag & kFitParAsym);
  Run("FAREA 3");
  EXPECT_EQ("<E> fitfct(fitFctBlkPeak2Par): bad peak number/out of range\n", cErr);
}

// Refusals leave the model as it was.
TEST_F(FitCmd, RefusalsChangeNothing) {
  struct Case {
    const char* cLine;
    const char* cErr;
  };
  {
    const Case cNoModel[] = {
        {"FIT", "<E> fitcmdfit: no functions found\n"},
        {"FPARAMETERS 1 /GUESS(2)", "<E> fitcmdpar: no fit function parameters defined yet\n"},
        {"FRESULT", "<E> fitcmdres: no functions found\n"},
        {"FLAST /list", "<E> fitcmdlast: no functions found\n"},
        {"FLAST /delete(1)", "<E> fitcmdlast: no functions found\n"},
    };
    for (const Case& c : cNoModel) {
      Run(c.cLine);
      EXPECT_EQ(c.cErr, cErr) << c.cLine;
    }
  }
  Quiet({"fpol 1"});
  Run("FIT");
  EXPECT_EQ("<E> fitcmdfit: no data defined\n", cErr);
  Line();
  Quiet({"FPARAMETERS 1,2 /GUESS(1,2)"});
  const Case cCases[] = {
      {"FPARAMETERS 3 /GUESS(1)", "<E> 3: bad parameter number/out of range\n"},
      {"FPARAMETERS 1,2 /GUESS(7,8,9)",
       "<E> 7,8,9: number of values does not match number of function parameters\n"},
      {"FPARAMETERS 1 /GUESS(x)", "<E> x: conversion error (not a number)\n"},
      {"FPARAMETERS 1,a", "<E> 1,a: conversion error (not a number)\n"},
      {"FPARAMETERS 1 /fix /vary", "<E> fix,var: command parameters are mutually exclusive\n"},
      {"FPARAMETERS 1 /eon /eoff", "<E> eon,eoff: command parameters are mutually exclusive\n"},
      {"FPARAMETERS 1 /GUESS(5) /SUM(2) /DIFF(2)",
       "<E> sum(),diff(),prod(),quot(): command parameters are mutually exclusive\n"},
      {"FPARAMETERS 2 /GUESS(5) /DIFF(2)",
       "<E> 2: fit parameter can't be fixed relative to itself\n"},
      {"FAREA 1", "<E> fitcmdpar: no peak functions found\n"},
      {"FIT ,", "<E> ,: bad window or window list specified\n"},
      {"fpol -1", "<E> fitcmdpoly: invalid order of polynomial\n"},
      {"FLEGENDRE 4 /EVEN /ODD /NORMALIZED", "<E> fitcmdleg: unknown function\n"},
      {"FLEGENDRE -1", "<E> fitcmdleg: invalid order of Legendre polynomial\n"},
      {"FLEGENDRE 2 /degrees /radian", "<E> rad,deg: command parameters are mutually exclusive\n"},
      {"FMY p1*(x", "<E> p1*(x: formula syntax error\n"},
      {"FMY p1*y", "<E> p1*y: formula operands can't be resolved\n"},
      {"FRESULT /corr /stat",
       "<E> function(),param,corr,stat: command parameters are mutually exclusive\n"},
      {"FRESULT /confidence(1)", "<E> fitcmdres: invalid confidence limit, must be 0 < conf < 1\n"},
      {"FRESULT 2", "<E> fitfct(fitFctBlkByNum): bad function number/out of range\n"},
      {"FRESULT /graphic", "<E> fitcmdres: graphic text output not available\n"},
      {"FRESULT /corr", "<E> fitcmdres: no data defined\n"},
      {"FLAST /delete(2) /noconfirm",
       "<E> fitfct(fitFctBlkFctDelByNum): bad function number/out of range\n"},
  };
  for (const Case& c : cCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cErr, cErr) << c.cLine;
    ASSERT_EQ(1, sFit.fctblk.nf) << c.cLine;
    EXPECT_EQ(2, sFit.fctblk.np) << c.cLine;
    EXPECT_EQ(1, Par(1).val) << c.cLine;
    EXPECT_EQ(2, Par(2).val) << c.cLine;
    EXPECT_EQ(0, Par(2).reftyp) << c.cLine;
  }
  // Too few points for the parameters.
  vX.resize(2), vY.resize(2);
  ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY}, sFit.data, 0));
  Run("FIT /nodisplay");
  EXPECT_EQ("<E> fitcmdfit: ndf<=0 (too many function parameters, too few data points)\n", cErr);
  EXPECT_EQ(0, sFit.fitdata.nn);
}

// A shared object that does not load, and a user function that does.
TEST_F(FitCmd, UserFunctions) {
  Line();
  const std::string cNotSo = cDir + "/not_an_so";
  std::ofstream(cNotSo) << "#!/bin/sh\n";
  ASSERT_EQ(0, ::chmod(cNotSo.c_str(), 0755));
  Quiet({"fpol 0"});
  Run("FMY \"" + cNotSo + "\"");
  EXPECT_EQ("<E> " + cNotSo + ": can't load external function\n", cErr);
  EXPECT_EQ(kFitTypePoly, sFit.fctblk.psFF[0].type);
  // A copy cut short, as an interrupted copy leaves it, fails to load
  // instead of ending the session with SIGBUS in the loader.
  const std::string cCut = cDir + "/cut.so";
  {
    std::ifstream sIn(HV_FITUSR_OK_SO, std::ios::binary);
    std::string cBytes((std::istreambuf_iterator<char>(sIn)), std::istreambuf_iterator<char>());
    ASSERT_GT(cBytes.size(), 4096u);
    std::ofstream(cCut, std::ios::binary) << cBytes.substr(0, cBytes.size() / 2);
  }
  ASSERT_EQ(0, ::chmod(cCut.c_str(), 0755));
  Run("FMY \"" + cCut + "\"");
  EXPECT_EQ("<E> " + cCut + ": can't load external function\n", cErr);
  EXPECT_EQ(kFitTypePoly, sFit.fctblk.psFF[0].type);
  Quiet({(std::string("FMY \"") + HV_FITUSR_OK_SO + "\"").c_str()});
  ASSERT_EQ(1, sFit.fctblk.nf);
  const SFITFCT& f = sFit.fctblk.psFF[0];
  EXPECT_EQ(kFitTypeUser, f.type);
  EXPECT_EQ(3, f.np);
  EXPECT_EQ(std::string("User function '") + HV_FITUSR_OK_SO + "'", f.text);
  EXPECT_EQ(1, f.val[1]);  // its own start values
  EXPECT_NE(nullptr, f.hdyn);
  Quiet({"FMY \" p1 + p2*x \""});
  EXPECT_EQ(kFitTypeFormula, sFit.fctblk.psFF[0].type);
  EXPECT_EQ("p1 + p2*x", sFit.fctblk.psFF[0].name);
  EXPECT_EQ("Inline function 'p1 + p2*x'", sFit.fctblk.psFF[0].text);
}

// FEXPONENTIAL: start values from a line through the logarithm of the data
// above the background, which FIT then refines.
TEST_F(FitCmd, Exponentials) {
  vX.resize(21), vY.resize(21), vE.resize(21);
  for (int i = 0; i < 21; ++i) {
    vX[i] = i;
    vY[i] = 5 + 200 * std::exp(-0.3 * i) + 2 * std::sin(3.1 * i);
    vE[i] = std::sqrt(vY[i]);
  }
  ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY, .ylo = vE, .yhi = vE}, sFit.data, 0));
  Quiet({"FEXPONENTIAL 1 /background(5) /nodisp"});
  ASSERT_EQ(3, sFit.fctblk.np);
  EXPECT_EQ(5, Par(1).val);
  EXPECT_GT(Par(2).val, 50);
  EXPECT_LT(Par(3).val, -0.1);
  Quiet({"FIT /nodisplay"});
  EXPECT_NEAR(200, Par(2).val, 3 * Par(2).errpos);
  EXPECT_NEAR(-0.3, Par(3).val, 3 * Par(3).errpos);
  Quiet({"FEXPONENTIAL 2 /nodisp"});
  EXPECT_EQ(5, sFit.fctblk.np);
  EXPECT_EQ("2 exponentials + constant term", sFit.fctblk.psFF[0].text);
  Quiet({"FEXPONENTIAL * /nodisp"});  // one per named window, or the display
  EXPECT_EQ(3, sFit.fctblk.np);
  Run("FEXPONENTIAL x");
  EXPECT_EQ("<E> x: invalid order of exponential\n", cErr);
  EXPECT_EQ(3, sFit.fctblk.np);
}

// fpol: the type from exp and sqrt, with its parameter count, order, text
// and start values.
TEST_F(FitCmd, PolynomialTypes) {
  Line();
  struct Case {
    const char* cLine;
    int32_t iType;
    int np, order;
    const char* cText;
    double dStart;
  };
  const Case cCases[] = {
      {"fpol 2", kFitTypePoly, 3, 0, "polynomial of order 2", 0},
      {"fpol 2 /exp(-1)", kFitTypePoly, 3, 0, "polynomial of order 2", 0},
      {"fpol 2 /sqrt", kFitTypePolySqrt, 3, 0, "sqrt(polynomial of order 2)", 1},
      {"fpol 2 /exp(1)", kFitTypePolyExp, 4, 1, "(polynomial of order 2)*(exponential of order 1)",
       0},
      {"fpol 2 /exp(1) /sqrt", kFitTypePolySqrtExp, 4, 1,
       "sqrt(polynomial of order 2)*(exponential of order 1)", 1},
      {"fpol 2 /exp(-1) /sqrt", kFitTypePolySqrtExp, 3, -1,
       "sqrt(polynomial of order 2)*(exponential of order -1)", 1},
      {"fpol 998 /exp(1)", kFitTypePolyExp, 1000, 1,
       "(polynomial of order 998)*(exponential of order 1)", 0},
  };
  for (const Case& c : cCases) {
    Quiet({c.cLine});
    ASSERT_EQ(1, sFit.fctblk.nf) << c.cLine;
    const SFITFCT& f = sFit.fctblk.psFF[0];
    EXPECT_EQ(c.iType, f.type) << c.cLine;
    EXPECT_EQ(c.np, f.np) << c.cLine;
    EXPECT_EQ(c.order, f.order) << c.cLine;
    EXPECT_EQ(c.cText, f.text) << c.cLine;
    for (int j = 0; j < f.np - std::max(c.order, 0); ++j) EXPECT_EQ(c.dStart, f.val[j]) << c.cLine;
  }
  // Without exponential terms the square root of a polynomial times an
  // exponential is the square root of the polynomial: the fit of both agree.
  Quiet({"fpol 1 /sqrt", "FIT /nodisplay"});
  const double dChi = sFit.fctblk.stat.chisq, dA = Par(1).val, dB = Par(2).val;
  Quiet({"fpol 1 /exp(-3) /sqrt", "FIT /nodisplay"});
  EXPECT_NEAR(dChi, sFit.fctblk.stat.chisq, 1e-6 * dChi);
  EXPECT_NEAR(dA, Par(1).val, 1e-4 * std::fabs(dA));
  EXPECT_NEAR(dB, Par(2).val, 1e-4 * std::fabs(dB));
}

// fpol: an order whose parameters would not fit one function is refused
// like fpol 1000, whichever part carries it, and the model stays.
TEST_F(FitCmd, PolynomialOrders) {
  Line();
  Quiet({"fpol 998 /exp(1)"});
  EXPECT_EQ(1000, sFit.fctblk.np);
  Quiet({"fpol 1"});
  for (const char* c :
       {"fpol 1000", "fpol 999 /exp(1)", "fpol 0 /exp(1000)", "fpol 1 /exp(2147483647)",
        "fpol 2147483647 /exp(2147483647)", "fpol 2147483647 /exp(-1) /sqrt"}) {
    Run(c);
    EXPECT_EQ("<E> fitcmdpoly: invalid order of polynomial\n", cErr) << c;
    ASSERT_EQ(1, sFit.fctblk.nf) << c;
    EXPECT_EQ(2, sFit.fctblk.np) << c;
  }
}

// FLAST: KEEP appends, LIST shows global parameter numbers, DELETE drops.
TEST_F(FitCmd, FunctionList) {
  Line();
  Quiet({"FLAST /keep", "fpol 2", "fpol 1 /exp(2)", "FLEGENDRE 4 /even /degrees"});
  Run("FLAST /list");
  EXPECT_EQ("", cErr);
  EXPECT_EQ(
      "Number                   Type     Parameters\n"
      "     1             Polynomial      1..     3\n"
      "     2 Polynomial*Exponential      4..     7\n"
      "     3    Legendre polynomial      8..    10\n",
      cOut);
  EXPECT_EQ(kFitFctDegrees, sFit.fctblk.psFF[2].status);
  Quiet({"FLAST /delete(2) /list"});
  EXPECT_EQ(2, sFit.fctblk.nf);
  EXPECT_EQ(6, sFit.fctblk.np);
  Quiet({"FLAST /clear"});  // a pipe is not interactive: no question
  EXPECT_EQ(0, sFit.fctblk.nf);
  Quiet({"fpol 1", "fpol 3"});  // keep went with the block
  EXPECT_EQ(1, sFit.fctblk.nf);
  EXPECT_EQ(4, sFit.fctblk.np);
}

// FINIT clears model, windows, error mode, calibration; RELEASE the data.
TEST_F(FitCmd, InitClearsTheState) {
  Line();
  Quiet({"fpol 1", "FIT /nodisplay", "FERRORS /statistical", "fxcal 1 2"});
  sFit.wdwlist.emplace_back().cName = "a";
  sFit.status = kFitLike | kFitLorentz;
  Quiet({"FINIT"});
  EXPECT_EQ(0, sFit.fctblk.nf);
  EXPECT_TRUE(sFit.wdwlist.empty());
  EXPECT_EQ(0, sFit.errmode);
  EXPECT_EQ(0, sFit.cal.dcoeff[0]);
  EXPECT_EQ(1, sFit.cal.dcoeff[1]);
  EXPECT_EQ(0u, sFit.status);
  EXPECT_EQ(20, sFit.data.nn);
  EXPECT_EQ(20, sFit.fitdata.nn);
  Quiet({"FINIT /release"});
  EXPECT_EQ(0, sFit.data.nn);
  EXPECT_EQ(0, sFit.fitdata.nn);
}

// FRESULT: model values with their band, correlations, storing shapes,
// and the lines sent into the plot.
TEST_F(FitCmd, Results) {
  Line();
  Quiet({"fpol 1", "FIT /nodisplay"});
  Run("FRESULT /function(0,10)");
  EXPECT_EQ("", cErr);
  const double a = Par(1).val, b = Par(2).val;
  std::vector<std::string> cLines;
  for (std::size_t i = 0, j; i < cOut.size(); i = j + 1) {
    j = cOut.find('\n', i);
    cLines.push_back(cOut.substr(i, j - i));
  }
  ASSERT_EQ(3u, cLines.size()) << cOut;
  EXPECT_EQ("           x         yfit     -dyfit     +dyfit", cLines[0]);
  double x, y, lo, hi;
  ASSERT_EQ(4, std::sscanf(cLines[2].c_str(), "%lf %lf %lf %lf", &x, &y, &lo, &hi));
  EXPECT_EQ(10, x);
  EXPECT_NEAR(a + 10 * b, y, 1e-4 * y);
  EXPECT_GT(lo, 0);
  EXPECT_NEAR(lo, hi, 1e-4 * lo);
  // The band at x = 0 is the error of the constant term.
  ASSERT_EQ(4, std::sscanf(cLines[1].c_str(), "%lf %lf %lf %lf", &x, &y, &lo, &hi));
  EXPECT_NEAR(Par(1).errsym, lo, 1e-3 * lo);

  Run("FRESULT /corr");
  const double* c = sFit.fctblk.covar.data();
  char cWant[64];
  std::snprintf(cWant, sizeof cWant, "   PAR      1\n     2 %6.3f\n",
                c[2] / std::sqrt(c[0] * c[3]));
  EXPECT_EQ(cWant, cOut);
  Quiet({"FRESULT /corr /store(CORR)", "FRESULT /function(1,2,3) /store(FV)",
         "FRESULT /stat /store(ST)"});
  const SIPAR* p = _iparptr("CORR", 0, nullptr);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(2, p->sShape.nDim);
  EXPECT_EQ(2, p->sShape.sSub[0].nCount);
  EXPECT_EQ("fres", p->cComment);
  const double* dC = static_cast<const double*>(_ipar("CORR"));
  EXPECT_EQ(1, dC[0]);
  EXPECT_EQ(dC[1], dC[2]);
  p = _iparptr("FV", 0, nullptr);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(3, p->sShape.sSub[0].nCount);
  EXPECT_EQ(4, p->sShape.sSub[1].nCount);
  EXPECT_EQ(3, static_cast<const double*>(_ipar("FV"))[8]);
  EXPECT_EQ(18, static_cast<const double*>(_ipar("ST"))[1]);

  // Into an existing vector from its third element on (subscripts count
  // from 1); refusals by shape.
  int iSt = 0;
  ASSERT_NE(nullptr, _ipardef("VEC(8)", "double", nullptr, nullptr, kIparDynamic, &iSt));
  ASSERT_NE(nullptr, _ipardef("LNG(4)", "long", nullptr, nullptr, kIparDynamic, &iSt));
  Quiet({"FRESULT /store(VEC(3))"});
  const double* v = static_cast<const double*>(_ipar("VEC"));
  EXPECT_EQ(0, v[1]);
  EXPECT_EQ(a, v[2]);
  EXPECT_EQ(b, v[5]);
  EXPECT_EQ(Par(2).errneg, v[7]);
  struct Case {
    const char* cLine;
    const char* cErr;
  };
  const Case cCases[] = {
      {"FRESULT /store(LNG)", "<E> LNG: output global parameter must be of type 'double'\n"},
      {"FRESULT /store(VEC(9))",
       "<E> VEC(9): output global parameter upper subscript out-of-range\n"},
      {"FRESULT /store(VEC(1,2))",
       "<E> VEC(1,2): output global parameter must be a 1-dimensional array\n"},
      {"FRESULT /store(CORR(1))",
       "<E> CORR(1): output global parameter must be a 2-dimensional array\n"},
      {"FRESULT /store(A*B)", "<E> A*B: invalid global parameter name\n"},
  };
  for (const Case& k : cCases) {
    Run(k.cLine);
    EXPECT_EQ(k.cErr, cErr) << k.cLine;
  }

  sFit.gfxtxt = HostTxt;
  cPlotLines.clear();
  Run("FRESULT /stat /graphic");
  EXPECT_EQ("", cErr);
  // The plot gets the statistics; how the fit ended is printed only.
  ASSERT_EQ(1u, cPlotLines.size());
  const std::size_t iEnd = cOut.find('\n') + 1;
  EXPECT_EQ(cOut.substr(0, iEnd), cPlotLines[0]);
  EXPECT_EQ(iEnd, cOut.find("last fit: converged after ")) << cOut;
}

// FSUM FWHM of a Gaussian of sigma 3: 2.3548 sigma.
TEST_F(FitCmd, SumOfAGaussianGivesItsWidth) {
  vX.clear(), vY.clear();
  for (double x = -30; x <= 30; x += 0.1) {
    vX.push_back(x);
    vY.push_back(1000 * std::exp(-0.5 * x * x / 9));
  }
  ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY}, sFit.data, 0));
  Quiet({"fpol 0", "FIT /nodisplay", "FSUM * /fwhm /total /store(W)"});
  const double* w = static_cast<const double*>(_ipar("W"));
  ASSERT_NE(nullptr, w);
  EXPECT_NEAR(2.3548 * 3, w[5], 0.01);
  EXPECT_NEAR(0, w[4], 1e-9);  // mean
  EXPECT_NEAR(0, w[6], 1e-9);  // relative skewness
}

// The refusals of the window commands and of FDISPLAY.
TEST_F(FitCmd, WindowCommandRefusals) {
  Line();
  Quiet({"fpol 1", "FIT /nodisplay"});
  struct Case {
    const char* cLine;
    const char* cErr;
  };
  const Case cCases[] = {
      {"FSUM * /all", "<E> all: command parameter not yet implemented\n"},
      {"FSUM /loop /conditions",
       "<E> loop/disp/cond/all: command parameters are mutually exclusive\n"},
      {"FWINDOWS /all /loop",
       "<E> loop/disp/cond/all: command parameters are mutually exclusive\n"},
      {"FSUM * /confidence(1)", "<E> fitcmdsum: invalid confidence limit, must be 0 < conf < 1\n"},
      {"FLIST * /graphic", "<E> fitcmdlist: graphic text output not available\n"},
      {"FSUM nowhere", "<E> nowhere: no such window\n"},
      {"FSUM", "<E> fitcmdsum: bad window count\n"},  // asking needs a plot window
      {"FDISPLAY", "<E> fitcmddisp: no graphics available\n"},
      {"FDISPLAY /confidence(1)",
       "<E> fitcmddisp: invalid confidence limit, must be 0 < conf < 1\n"},
  };
  for (const Case& c : cCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cErr, cErr) << c.cLine;
  }
  EXPECT_TRUE(sFit.wdwlist.empty());
  // Named windows: replaced, appended with KEEP, listed.
  Quiet({"FWINDOWS lo", "FWINDOWS lo,# /keep"});
  Run("FWINDOWS /list");
  EXPECT_EQ(
      "     1         -100          9.5\n     2         -100          9.5\n"
      "     3         -100          100\n",
      cOut);
  Quiet({"FWINDOWS #"});
  EXPECT_EQ(1u, sFit.wdwlist.size());
  Run("FWINDOWS nowhere");
  EXPECT_EQ("<E> nowhere: no such window\n", cErr);
  EXPECT_EQ(1u, sFit.wdwlist.size());
  sFit.wdw = nullptr;
  Run("FSUM *");
  EXPECT_EQ("<E> fitcmdsum: no windows available at all\n", cErr);
}

// With an x calibration the model sees calibrated x, in FIT and in FRESULT
// function alike; the x printed stays the one given.
TEST_F(FitCmd, CalibratedX) {
  vX.resize(10), vY.resize(10);
  for (int i = 0; i < 10; ++i) vX[i] = i, vY[i] = 1 + 2 * (10 + 0.5 * i);
  ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY}, sFit.data, 0));
  Quiet({"fxcal 10 0.5", "fpol 1", "FIT /nodisplay"});
  EXPECT_NEAR(1, Par(1).val, 1e-6);
  EXPECT_NEAR(2, Par(2).val, 1e-7);
  Run("FRESULT /function(4)");
  double x = 0, y = 0;
  ASSERT_EQ(2, std::sscanf(cOut.c_str() + cOut.find('\n') + 1, "%lf %lf", &x, &y)) << cOut;
  EXPECT_EQ(4, x);
  EXPECT_NEAR(25, y, 1e-4);
}

// FERRORS sets and lists the error mode; fxcal the x calibration.
TEST_F(FitCmd, ErrorModesAndCalibration) {
  struct Case {
    const char* cLine;
    const char* cOut;
    const char* cErr;
  };
  const Case cCases[] = {
      {"FERRORS", "<I> Experimental errors undefined\n", ""},
      {"FERRORS /percnt(5) /own", "", ""},
      {"FERRORS", "<I> Experimental errors defined by 5 % of experimental values\n", ""},
      {"FERRORS /stat", "", ""},
      {"FERRORS", "<I> Experimental errors defined by square root of experimental values\n", ""},
      {"FERRORS /none", "", ""},
      {"FERRORS", "<I> Experimental errors defined to be zero\n", ""},
      {"FERRORS /theory /own", "", ""},
      {"FERRORS", "<I> Experimental errors defined together with the data\n", ""},
      {"FERRORS /anlid(x)", "", "<E> anl: command parameter not yet implemented\n"},
      {"fxcal 1 0", "", "<E> fitcmdxcal: slope <= 0 for x-calibration\n"},
      {"fxcal 2 3", "<I> xvalues will be converted according to 2 + 3 * xvalue\n", ""},
      {"fxcal /channels(100,200) /xnew(10,30)",
       "<I> xvalues will be converted according to -10 + 0.2 * xvalue\n", ""},
      {"fxcal /channels(200,100) /xnew(30,10)",
       "<I> xvalues will be converted according to -10 + 0.2 * xvalue\n", ""},
      {"fxcal /channels(1,2,3) /xnew(3,5,7) /errors(1,1,1)",
       "<I> xvalues will be converted according to 1 + 2 * xvalue\n", ""},
      {"fxcal /channels(1) /xnew(3)", "",
       "<E> fitcmdxcal: too few channel numbers for x-calibration\n"},
      {"fxcal /channels(1,2) /xnew(3)", "", "<E> fitcmdxcal: too few values for x-calibration\n"},
      {"fxcal /channels(1,2) /xnew(3,4,5)", "",
       "<E> fitcmdxcal: too few channel numbers for x-calibration\n"},
      {"fxcal /channels(2,2) /xnew(3,4)", "",
       "<E> fitcmdxcal: invalid channel numbers for x-calibration\n"},
      {"fxcal /channels(1,2) /xnew(4,3)", "", "<E> fitcmdxcal: slope <= 0 for x-calibration\n"},
      {"fxcal /channels(1,2,3) /xnew(3,5,7) /errors(1)", "",
       "<E> fitcmdxcal: too few error values for x-calibration\n"},
  };
  for (const Case& c : cCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cOut, cOut) << c.cLine;
    EXPECT_EQ(c.cErr, cErr) << c.cLine;
  }
  EXPECT_NEAR(1, sFit.cal.dcoeff[0], 1e-12);
  EXPECT_NEAR(2, sFit.cal.dcoeff[1], 1e-12);
  sFit.errmode = 6;
  Run("FERRORS");
  EXPECT_EQ("<E> fitcmderr: invalid error mode\n", cErr);
}

}  // namespace
}  // namespace hv
