// The fit's start and end, its command registration and the transfer
// records of the host boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/cmd_fixture.h"
#include "fitcmd/fit.h"
#include "fitcmd/fitcmd.h"
#include "util/strings.h"

namespace hv {
namespace {

class FitInit : public test::CmdLineRuntime {
 protected:
  void SetUp() override {
    test::CmdLineRuntime::SetUp();
    ASSERT_EQ(0, fitInit(0));
  }
  void TearDown() override {
    (void)fitTerm(0);
    test::CmdLineRuntime::TearDown();
  }
};

using test::ArgName;
struct DefCase {
  const char* cDef;
  std::size_t nCount;
  std::vector<ArgName> sArgs;
};

// The parameter commands: the same indexes, the variants' own names.
std::vector<ArgName> ParArgs(const char* cDiff, const char* cSum, const char* cProd) {
  return {{kFParArgParameters, "PARAMETERS"},
          {kFParArgFix, "FIX"},
          {kFParArgDifference, cDiff},
          {kFParArgSum, cSum},
          {kFParArgQuotient, "QUOTIENT"},
          {kFParArgProduct, cProd},
          {kFParArgVary, "VARY"},
          {kFParArgEon, "EON"},
          {kFParArgEoff, "EOFF"},
          {kFParArgGuess, "GUESS"},
          {kFParArgRelative, "RELATIVE"},
          {kFParArgMinLimits, "MIN_LIMITS"},
          {kFParArgMaxLimits, "MAX_LIMITS"},
          {kFParArgNoLimits, "NOLIMITS"},
          {kFParArgList, "LIST"},
          {kFParArgSwitch, "$SWITCH"},
          {kFParArgDebug, "DEBUG"}};
}

std::vector<ArgName> SumArgs() {
  return {{kFSumArgWindows, "WINDOWS"},
          {kFSumArgDisplayWindows, "DISPLAY_WINDOWS"},
          {kFSumArgConditions, "CONDITIONS"},
          {kFSumArgLoop, "LOOP"},
          {kFSumArgAll, "ALL"},
          {kFSumArgGraphic, "GRAPHIC"},
          {kFSumArgNet, "NET"},
          {kFSumArgTotal, "TOTAL"},
          {kFSumArgFwhm, "FWHM"},
          {kFSumArgFitErrors, "FITERRORS"},
          {kFSumArgConfidence, "CONFIDENCE"},
          {kFSumArgStore, "STORE"},
          {kFSumArgSwitch, "$SWITCH"},
          {kFSumArgDebug, "DEBUG"}};
}

// Every definition of the table against its index names.
TEST_F(FitInit, ArgumentIndexesNameTheDefinedParameters) {
  const DefCase cCases[] = {
      {cFAreaDef, kFParArgCount, ParArgs("DIFFERENCE", "SUM", "$DUMMY4")},
      {cFParDef, kFParArgCount, ParArgs("DIFFERENCE", "SUM", "PRODUCT")},
      {cFPosDef, kFParArgCount, ParArgs("DIFFERENCE", "$DUMMY2", "$DUMMY4")},
      {cFWidthDef, kFParArgCount, ParArgs("$DUMMY1", "$DUMMY2", "$DUMMY4")},
      {cFListDef, kFSumArgCount, SumArgs()},
      {cFSumDef, kFSumArgCount, SumArgs()},
      {cFDisplayDef,
       kFDispArgCount,
       {{kFDispArgFct, "FCT"},
        {kFDispArgSingly, "SINGLY"},
        {kFDispArgPeaks, "PEAKS"},
        {kFDispArgColours, "COLOURS"},
        {kFDispArgWidths, "WIDTHS"},
        {kFDispArgLineTypes, "LINETYPES"},
        {kFDispArgNpts, "NPTS"},
        {kFDispArgWindow, "WINDOW"},
        {kFDispArgConfidence, "CONFIDENCE"},
        {kFDispArgDebug, "DEBUG"}}},
      {cFErrorsDef,
       kFErrorsArgCount,
       {{kFErrorsArgNone, "NONE"},
        {kFErrorsArgStatistical, "STATISTICAL"},
        {kFErrorsArgTheory, "THEORY"},
        {kFErrorsArgPercnt, "PERCNT"},
        {kFErrorsArgAnlid, "ANLID"},
        {kFErrorsArgOwn, "OWN"},
        {kFErrorsArgDebug, "DEBUG"}}},
      {cFExpDef,
       kFExpArgCount,
       {{kFExpArgNumber, "NUMBER"},
        {kFExpArgPrompt, "PROMPT"},
        {kFExpArgNoDisp, "NODISP"},
        {kFExpArgBackground, "BACKGROUND"},
        {kFExpArgDebug, "DEBUG"}}},
      {cFitDef,
       kFitArgCount,
       {{kFitArgWindows, "WINDOWS"},
        {kFitArgLeastSquares, "LEASTSQUARES"},
        {kFitArgPoisson, "POISSON"},
        {kFitArgZeroes, "ZEROES"},
        {kFitArgErrAnalysis, "ERRANALYSIS"},
        {kFitArgIterations, "ITERATIONS"},
        {kFitArgTime, "TIME"},
        {kFitArgList, "LIST"},
        {kFitArgNoDisplay, "NODISPLAY"},
        {kFitArgDebug, "DEBUG"}}},
      {cFInitDef,
       kFInitArgCount,
       {{kFInitArgRelease, "RELEASE"},
        {kFInitArgNoConfirm, "NOCONFIRM"},
        {kFInitArgDebug, "DEBUG"}}},
      {cFLastDef,
       kFLastArgCount,
       {{kFLastArgKeep, "KEEP"},
        {kFLastArgClear, "CLEAR"},
        {kFLastArgDelete, "DELETE"},
        {kFLastArgList, "LIST"},
        {kFLastArgNoConfirm, "NOCONFIRM"},
        {kFLastArgDebug, "DEBUG"}}},
      {cFLegDef,
       kFLegArgCount,
       {{kFLegArgOrder, "ORDER"},
        {kFLegArgDegrees, "DEGREES"},
        {kFLegArgRadian, "RADIAN"},
        {kFLegArgEven, "EVEN"},
        {kFLegArgOdd, "ODD"},
        {kFLegArgNormalized, "NORMALIZED"},
        {kFLegArgDebug, "DEBUG"}}},
      {cFLikeDef,
       kFLikeArgCount,
       {{kFLikeArgAnlid, "ANLID"},
        {kFLikeArgEvtid, "EVTID"},
        {kFLikeArgParameters, "PARAMETERS"},
        {kFLikeArgLimits, "LIMITS"},
        {kFLikeArgNSteps, "NSTEPS"},
        {kFLikeArgLogarithmic, "LOGARITHMIC"},
        {kFLikeArgDebug, "DEBUG"}}},
      {cFMLFitDef,
       kFMLFitArgCount,
       {{kFMLFitArgE1, "E1"},
        {kFMLFitArgE2, "E2"},
        {kFMLFitArgE3, "E3"},
        {kFMLFitArgE4, "E4"},
        {kFMLFitArgTau, "TAU"},
        {kFMLFitArgL0, "L0"},
        {kFMLFitArgLd, "LD"},
        {kFMLFitArgIe, "IE"},
        {kFMLFitArgList, "LIST"},
        {kFMLFitArgDebug, "DEBUG"}}},
      {cFMyDef, kFMyArgCount, {{kFMyArgName, "NAME"}, {kFMyArgDebug, "DEBUG"}}},
      {cFPeaksDef,
       kFPeaksArgCount,
       {{kFPeaksArgNumber, "NUMBER"},
        {kFPeaksArgGaussian, "GAUSSIAN"},
        {kFPeaksArgLorentzian, "LORENTZIAN"},
        {kFPeaksArgFwhm, "FWHM"},
        {kFPeaksArgAreaMinimum, "AREA_MINIMUM"},
        {kFPeaksArgSignificance, "SIGNIFICANCE"},
        {kFPeaksArgSkewness, "SKEWNESS"},
        {kFPeaksArgPrompt, "PROMPT"},
        {kFPeaksArgDelete, "DELETE"},
        {kFPeaksArgNoDisplay, "NODISPLAY"},
        {kFPeaksArgNoSearch, "NOSEARCH"},
        {kFPeaksArgDebug, "DEBUG"}}},
      {cFPolDef,
       kFPolArgCount,
       {{kFPolArgOrder, "order"},
        {kFPolArgExp, "exp"},
        {kFPolArgSqrt, "sqrt"},
        {kFPolArgDebug, "debug"}}},
      {cFResultDef,
       kFResArgCount,
       {{kFResArgNumbers, "numbers"},
        {kFResArgParameters, "parameters"},
        {kFResArgCorr, "corr"},
        {kFResArgFunction, "function"},
        {kFResArgStore, "store"},
        {kFResArgConfidence, "CONFIDENCE"},
        {kFResArgGraphic, "graphic"},
        {kFResArgSigma, "sigma"},
        {kFResArgStatistics, "statistics"},
        {kFResArgDebug, "debug"}}},
      {cFStoreDef,
       kFStoreArgCount,
       {{kFStoreArgAnlid, "ANLID"},
        {kFStoreArgEvtid, "EVTID"},
        {kFStoreArgConfidence, "CONFIDENCE"},
        {kFStoreArgDifference, "DIFFERENCE"},
        {kFStoreArgChi, "CHI"},
        {kFStoreArgNoConfirm, "NOCONFIRM"},
        {kFStoreArgDebug, "DEBUG"}}},
      {cFWindowsDef,
       kFWdwArgCount,
       {{kFWdwArgWindows, "WINDOWS"},
        {kFWdwArgAll, "ALL"},
        {kFWdwArgDisplayWindows, "DISPLAY_WINDOWS"},
        {kFWdwArgConditions, "CONDITIONS"},
        {kFWdwArgLoop, "LOOP"},
        {kFWdwArgKeep, "KEEP"},
        {kFWdwArgList, "LIST"},
        {kFWdwArgMark, "MARK"},
        {kFWdwArgDebug, "DEBUG"}}},
      {cFXCalDef,
       kFXCalArgCount,
       {{kFXCalArgOffset, "offset"},
        {kFXCalArgFactor, "factor"},
        {kFXCalArgChannels, "channels"},
        {kFXCalArgXnew, "xnew"},
        {kFXCalArgErrors, "errors"},
        {kFXCalArgAnlid, "anlid"},
        {kFXCalArgDebug, "debug"}}},
  };
  // Every entry of the fit's table has its case, and was registered.
  std::size_t nDefs = 0;
  for (const SFITCMDDEF* p = sCmdDef; p->pFct != nullptr; ++p, ++nDefs)
    EXPECT_TRUE(std::any_of(std::begin(cCases), std::end(cCases), [p](const DefCase& c) {
      return c.cDef == p->cDef;
    })) << p->cDef;
  EXPECT_EQ(std::size(cCases), nDefs);

  for (const DefCase& c : cCases) test::ExpectArgIndexes(c.cDef, c.nCount, c.sArgs);
}

// The registered commands follow the built-ins in table order, and the
// shared handlers tell their variants apart by $SWITCH.
TEST_F(FitInit, RegistersInTableOrder) {
  auto it = std::find_if(sCMD.lCmds.begin(), sCMD.lCmds.end(),
                         [](const SCMDITEM& s) { return s.cname == "FAREA"; });
  ASSERT_NE(sCMD.lCmds.end(), it);
  std::vector<std::string> cNames;
  for (; it != sCMD.lCmds.end(); ++it) cNames.push_back(it->cname);
  const std::vector<std::string> cWant = {
      "FAREA",  "FDISPLAY",  "FERRORS",     "FEXPONENTIAL", "FIT",     "FINIT",
      "FLAST",  "FLEGENDRE", "FLIKELIHOOD", "FLIST",        "FMLFIT",  "FMY",
      "FPEAKS", "fpol",      "FPARAMETERS", "FPOS",         "FRESULT", "FSTORE",
      "FSUM",   "FWIDTH",    "FWINDOWS",    "fxcal"};
  EXPECT_EQ(cWant, cNames);
  for (const SCMDITEM& s : sCMD.lCmds) {
    if (s.efct != fitCmdPar && s.efct != fitCmdSum) continue;
    auto sw = std::find_if(s.params.begin(), s.params.end(),
                           [](const SCMDITEM& p) { return p.cname == "$SWITCH"; });
    ASSERT_NE(s.params.end(), sw) << s.cname;
    const int iWant = s.cname == "FPARAMETERS" ? 0
                      : s.cname == "FAREA"     ? 1
                      : s.cname == "FPOS"      ? 2
                      : s.cname == "FWIDTH"    ? 3
                      : s.cname == "FSUM"      ? 1
                                               : 0;
    EXPECT_EQ(iWant, sw->def.l) << s.cname;
  }
}

// Without a host (no callbacks) and without a model, the commands of peak
// search, scans and storing refuse with their own first message.
TEST_F(FitInit, CommandsWithoutHostOrModel) {
  struct Case {
    const char* cLine;
    const char* cErr;
  };
  const Case cCases[] = {
      {"fstore", "<E> fitcmdstore: no functions found\n"},
      {"fstore /confidence(2)",
       "<E> fitcmdstore: invalid confidence limit, must be 0 < conf < 1\n"},
      {"flik", "<E> fitcmdlike: no functions found\n"},
      {"FPEAKS 2 /gauss", "<E> fitcmdpeaks: no windows available at all\n"},
      {"FPEAKS 2 /delete", "<E> delete: command parameter not yet implemented\n"},
      {"fmlfit /debug", "<D> fitcmdmlfit.....\n<D> fitcmdmlfit done\n"},
  };
  for (const Case& c : cCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cErr, cErr) << c.cLine;
    EXPECT_EQ("", cOut) << c.cLine;
  }
  EXPECT_EQ(0u, sFit.status & kFitLorentz) << "no function built, no choice kept";
}

// FMLFIT stores the values above 0 and lists them; the defaults of the
// decoder set the others back.
TEST_F(FitInit, ControlValues) {
  Run("FMLFIT /e3(1e-3) /ie(7) /l0(4) /tau(-1)");
  EXPECT_EQ(1e-3, sFit.fctblk.stat.eps3);
  EXPECT_EQ(7, sFit.fctblk.stat.eiter);
  EXPECT_EQ(4, sFit.fctblk.stat.l0);
  EXPECT_EQ(1e-7, sFit.fctblk.stat.tau);
  Run("FMLFIT /list");
  EXPECT_EQ(
      "<I> e1=0.1 e2=0.1 e3=0.001 e4=0.5\n<I> tau=1E-07\n<I> l0=4 ld=2\n"
      "<I> # of Error Iterations=7\n",
      cOut);
  Run("FMLFIT");
  EXPECT_EQ(1e-5, sFit.fctblk.stat.eps3);
  EXPECT_EQ(100, sFit.fctblk.stat.eiter);
  EXPECT_EQ(4, sFit.fctblk.stat.l0) << "L0 defaults to 0, which is not stored";
}

TEST_F(FitInit, StateAfterInitAndTerm) {
  EXPECT_EQ(0u, sFit.status);
  EXPECT_EQ(nullptr, sFit.wdw);
  EXPECT_EQ(nullptr, sFit.store);
  EXPECT_EQ(2, sFit.cal.ncoeff);
  EXPECT_EQ(0.0, sFit.cal.dcoeff[0]);
  EXPECT_EQ(1.0, sFit.cal.dcoeff[1]);
  EXPECT_EQ(0, sFit.errmode);
  EXPECT_EQ(0, sFit.data.nn);
  EXPECT_TRUE(sFit.wdwlist.empty());

  const double x[] = {1, 2}, y[] = {3, 4};
  ASSERT_EQ(0, fitDataBuild({.x = x, .y = y}, sFit.data, 0));
  ASSERT_EQ(0, fitDataDup(sFit.data, sFit.fitdata, 0));
  sFit.wdwlist.emplace_back().cName = "a";
  sFit.wdwname = "hv";
  EXPECT_EQ(0, fitTerm(0));
  EXPECT_EQ(0, sFit.data.nn);
  EXPECT_TRUE(sFit.data.pdD[0][0].empty());
  EXPECT_EQ(0, sFit.fitdata.nn);
  EXPECT_TRUE(sFit.wdwlist.empty());
  EXPECT_TRUE(sFit.wdwname.empty());
}

// A second registration of the same names fails: the fit reports it after
// the runtime's own message.
TEST_F(FitInit, FailedRegistration) {
  test::FdCapture sErr(2);
  EXPECT_EQ(-kFitErrInit, fitInit(0));
  const std::string cText = sErr.Text();
  EXPECT_NE(std::string::npos,
            cText.find("<E> fitinit(fitInit): fit subsystem initialization failed\n"))
      << cText;
  test::FdCapture sQuiet(2);
  EXPECT_EQ(-kFitErrInit, fitInit(kFlgQuiet));
  EXPECT_EQ(std::string::npos, sQuiet.Text().find("fitinit(fitInit)"));
}

TEST(FitXfer, DataXferAlloc) {
  struct Case {
    std::vector<int32_t> iCounts;
    int dim;
    int iRc;
    std::vector<int32_t> nWant;  // n[0..dim]
  };
  const Case cCases[] = {
      {{3}, 1, 0, {3, 3}},
      {{2, 3}, 2, 0, {2, 3, 6}},
      {{2, 1, 4, 5}, 4, 0, {2, 1, 4, 5, 40}},
      {{3}, 0, -kFitErrDim, {}},
      {{1, 1, 1, 1, 1}, 5, -kFitErrDim, {}},
      {{2, 0}, 2, -kFitErrDim, {}},
      {{-1}, 1, -kFitErrDim, {}},
      {{2}, 2, -kFitErrDim, {}},  // fewer counts than dimensions
      {{65536, 65536}, 2, -kFitErrDataCount, {}},
  };
  for (const Case& c : cCases) {
    SFITDATAXFER s;
    s.dim = 9;  // a failure leaves the record alone
    EXPECT_EQ(c.iRc, fitDataXFerAlloc(c.iCounts, c.dim, s, kFlgQuiet)) << c.dim;
    if (c.iRc != 0) {
      EXPECT_EQ(9, s.dim);
      continue;
    }
    EXPECT_EQ(c.dim, s.dim);
    for (int d = 0; d <= c.dim; ++d) {
      EXPECT_EQ(c.nWant[d], s.n[d]) << d;
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(static_cast<std::size_t>(c.nWant[d]), s.pd[d][k].size()) << d << k;
        EXPECT_TRUE(
            std::all_of(s.pd[d][k].begin(), s.pd[d][k].end(), [](double v) { return v == 0.0; }));
      }
    }
    for (int d = c.dim + 1; d < 5; ++d) EXPECT_TRUE(s.pd[d][0].empty());
    s.pd[c.dim][0][0] = 5;
    EXPECT_EQ(0, fitDataXFerInit(s, 0));
    EXPECT_EQ(0.0, s.pd[c.dim][0][0]);
    EXPECT_EQ(0, fitDataXFerFree(s, 0));
    EXPECT_EQ(0, s.dim);
    EXPECT_TRUE(s.pd[0][0].empty());
  }
}

TEST(FitXfer, TextLinesKeepTheirNewlines) {
  SFITTXTXFER s;
  EXPECT_EQ(0, fitTxtXFerPut(s, "", 0));
  EXPECT_TRUE(s.lLines.empty());
  EXPECT_EQ(0, fitTxtXFerPut(s, "a\nbc", 0));
  EXPECT_EQ(0, fitTxtXFerPut(s, "\n\nd\n", 0));
  const std::list<std::string> lWant = {"a\n", "bc", "\n", "\n", "d\n"};
  EXPECT_EQ(lWant, s.lLines);
  EXPECT_EQ(0, fitTxtXFerFree(s, 0));
  EXPECT_TRUE(s.lLines.empty());
}

}  // namespace
}  // namespace hv
