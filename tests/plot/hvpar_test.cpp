// Display parameter sets: reading a command's items, merging, resetting, the
// P: line form and the parameter commands.
#include "plot/hvpar.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <string>

#include "plot/hverrmsg.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

bool SameSet(const SHVPAR& a, const SHVPAR& b, std::string* pWhere) {
  for (int i = 0; i < kPdCount; ++i)
    if (a.dV[i] != b.dV[i]) return *pWhere = "double " + std::to_string(i), false;
  for (int i = 0; i < kPiCount; ++i)
    if (a.iV[i] != b.iV[i]) return *pWhere = "int " + std::to_string(i), false;
  for (int i = 0; i < kPsCount; ++i)
    if (a.cS[i] != b.cS[i]) return *pWhere = "string " + std::to_string(i), false;
  return true;
}

using PlotPar = test::PlotRuntime;

// Every item of the list is one handler argument but the four aliases, and
// the commands completed with it register.
TEST_F(PlotPar, ListRegistersWithItsArguments) {
  SCMDITEM* pCmd = _cmditemListFindName(&sCMD.lCmds, "GPRESET", 7, 0);
  ASSERT_NE(nullptr, pCmd);
  EXPECT_EQ(static_cast<int>(kHVPcmdArgCount + HVPArgCount()), pCmd->npar);
  EXPECT_EQ(kHVPcmdArgCount + HVPArgCount() + 4, pCmd->params.size());
}

// What GPRESET items do to the presets, one case per kind of item.
TEST_F(PlotPar, ArgumentsFillTheSet) {
  struct Case {
    const char* cItems;
    char cKind;  // d double, i int, s string
    int iIdx;
    double dWant;
    const char* cWant;
  };
  const Case cCases[] = {
      {"/xmin(-3.5)", 'd', kPdMin, -3.5, ""},
      {"/hatching(2)", 'd', kPdHetch, 2, ""},  // alias
      {"/ymax(-INF)", 'd', kPdMax + 1, -DBL_MAX, ""},
      {"/xbin(4)", 'i', kPiBin, 4, ""},
      {"/binsize(3)", 'i', kPiBin + 2, 3, ""},
      {"/binsize(0)", 'i', kPiBin + 1, -1, ""},  // only > 0 writes
      {"/int", 'i', kPiReal + 1, 0, ""},
      {"/real", 'i', kPiReal + 2, 1, ""},
      {"/nospace", 'i', kPiSpace, 0, ""},
      {"/window", 'i', kPiWindow + 2, 1, ""},
      {"/noywindow", 'i', kPiWindow + 1, 0, ""},
      {"/zrecip", 'i', kPiScale + 2, 3, ""},
      {"/fovl", 'i', kPiFixOvl, 1, ""},
      {"/nofovl", 'i', kPiFixOvl, 0, ""},
      {"/fitmode(r)", 'i', kPiFitMode, 0, ""},
      {"/fitmode(DAT)", 'i', kPiFitMode, 1, ""},
      {"/fitmode(xyz)", 'i', kPiFitMode, -1, ""},
      {"/ncut(12)", 'i', kPiNCut, 12, ""},
      {"/key", 'i', kPiKey, kHvKeyRight, ""},  // no side: the right
      {"/key()", 'i', kPiKey, kHvKeyRight, ""},
      {"/key(L)", 'i', kPiKey, kHvKeyLeft, ""},
      {"/key(up)", 'i', kPiKey, kHvKeyUp, ""},
      {"/key(Down)", 'i', kPiKey, kHvKeyDown, ""},
      {"/key(none)", 'i', kPiKey, kHvKeyNone, ""},
      {"/key(top)", 'i', kPiKey, -1, ""},  // not a side: a warning, and unset
      {"/auto", 'i', kPiAuto, 1, ""},
      {"/check", 'i', kPiCheck, 1, ""},
      {"/axes(xy)", 'i', kPiAxis, 1, ""},
      {"/axes(  xy  )", 's', kPsAxes, 0, "xy"},
      {"/clcolour(grey)", 's', kPs2DColour, 0, "grey"},
      {"/unit()", 's', kPsUnit, 0, ""},  // a blank never clears
      {"/device(x.eps)", 's', kPsDevice, 0, "x.eps"},
  };
  for (const Case& c : cCases) {
    ASSERT_EQ(0, HVPInit(sHV.pParPreset.get(), 0));
    Run(std::string("GPRESET ") + c.cItems);
    EXPECT_EQ(std::string::npos, cErr.find("<E>")) << c.cItems << cErr;
    EXPECT_EQ(
        c.cItems == std::string("/key(top)"),
        cErr == "<W> key(top): not a side of the key (right, left, up, down, none), ignored\n")
        << c.cItems << cErr;
    const SHVPAR& s = *sHV.pParPreset;
    if (c.cKind == 'd') {
      EXPECT_EQ(c.dWant, s.dV[c.iIdx]) << c.cItems;
    } else if (c.cKind == 'i') {
      EXPECT_EQ(static_cast<int>(c.dWant), s.iV[c.iIdx]) << c.cItems;
    } else {
      EXPECT_EQ(c.cWant, s.cS[c.iIdx]) << c.cItems;
    }
  }
  // An item that was not given stays unset; a scale type given to a set
  // without one does not make its numbers integer.
  ASSERT_EQ(0, HVPInit(sHV.pParPreset.get(), 0));
  Run("GPRESET /xlog");
  std::string cWhere;
  SHVPAR sWant = sHVPInit();
  sWant.iV[kPiScale] = 1;
  EXPECT_TRUE(SameSet(sWant, *sHV.pParPreset, &cWhere)) << cWhere;
}

TEST(HVPar, Merge) {
  SHVPAR sDst = sHVPDef();
  SHVPAR sSrc = sHVPInit();
  // Unset items change nothing: -DBL_MAX for a maximum, +DBL_MAX for a minimum.
  ASSERT_EQ(0, HVPMrg(&sSrc, &sDst, 0));
  std::string cWhere;
  EXPECT_TRUE(SameSet(sHVPDef(), sDst, &cWhere)) << cWhere;

  sDst.dV[kPdTicDist] = 5;
  sDst.iV[kPiReal] = 1;
  sDst.dV[kPdTicDist + 1] = 7;
  sDst.iV[kPiReal + 1] = 1;
  sSrc.iV[kPiScale] = 1;      // x becomes logarithmic
  sSrc.iV[kPiScale + 1] = 0;  // y stays linear
  sSrc.dV[kPdMax] = 1e3;
  sSrc.cS[kPsCuts] = "  1,2  ";
  ASSERT_EQ(0, HVPMrg(&sSrc, &sDst, 0));
  EXPECT_EQ(-DBL_MAX, sDst.dV[kPdTicDist]);
  EXPECT_EQ(0, sDst.iV[kPiReal]);
  EXPECT_EQ(7, sDst.dV[kPdTicDist + 1]);
  EXPECT_EQ(1, sDst.iV[kPiReal + 1]);
  EXPECT_EQ(1e3, sDst.dV[kPdMax]);
  EXPECT_EQ("1,2", sDst.cS[kPsCuts]);

  // A tick distance given with the new scale type survives its own merge.
  SHVPAR sLog = sHVPInit();
  sLog.iV[kPiScale + 2] = 1;
  sLog.dV[kPdTicDist + 2] = 2;
  ASSERT_EQ(0, HVPMrg(&sLog, &sDst, 0));
  EXPECT_EQ(2, sDst.dV[kPdTicDist + 2]);

  // The geometry merge takes limits and scale items, nothing else.
  SHVPAR sGeo = sHVPInit();
  SHVPAR sFull = sHVPDef();
  sFull.dV[kPdScaling] = 2;
  sFull.dV[kPdLineWidth] = 3;
  sFull.iV[kPiNCut] = 9;
  sFull.cS[kPsDevice] = "x.eps";
  ASSERT_EQ(0, HVPMrgScale(&sFull, &sGeo, 0));
  EXPECT_EQ(2, sGeo.dV[kPdScaling]);
  EXPECT_EQ(100, sGeo.dV[kPdMax]);
  EXPECT_EQ(9, sGeo.iV[kPiNCut]);
  EXPECT_EQ(-DBL_MAX, sGeo.dV[kPdLineWidth]);
  EXPECT_EQ(-1, sGeo.iV[kPiDsName]);
  EXPECT_EQ("", sGeo.cS[kPsDevice]);

  SHVPAR sLim = sHVPInit();
  ASSERT_EQ(0, HVPLimMrg(&sFull, &sLim, 0));
  EXPECT_EQ(100, sLim.dV[kPdMax]);
  EXPECT_EQ(DBL_MAX, sLim.dV[kPdMin]);
  EXPECT_EQ(-DBL_MAX, sLim.dV[kPdScaling]);

  std::string cField = "keep";
  ASSERT_EQ(0, HVPMrgStr("   ", &cField, 0));
  EXPECT_EQ("keep", cField);
}

TEST(HVPar, ResetGroupsAndUnit) {
  SHVPAR s = sHVPInit();
  s.dV[kPdMin] = 1;
  s.dV[kPdLineWidth] = 2;
  s.dV[kPdScaling] = 3;
  s.iV[kPiScale] = 1;
  s.iV[kPiOrient] = 1;
  s.cS[kPsXCal] = "c";
  s.cS[kPsAxes] = "a";
  SHVPAR sDisp = s, sRead = s;
  ASSERT_EQ(0, HVPResetOnDisp(&sDisp, 0));
  ASSERT_EQ(0, HVPResetOnRead(&sRead, 0));
  EXPECT_EQ(DBL_MAX, sDisp.dV[kPdMin]);
  EXPECT_EQ(2, sDisp.dV[kPdLineWidth]);
  EXPECT_EQ(1, sDisp.iV[kPiScale]);
  EXPECT_EQ("", sDisp.cS[kPsXCal]);
  EXPECT_EQ("a", sDisp.cS[kPsAxes]);
  EXPECT_EQ(-DBL_MAX, sRead.dV[kPdLineWidth]);
  EXPECT_EQ(0, sRead.iV[kPiScale]);
  EXPECT_EQ("", sRead.cS[kPsAxes]);
  for (const SHVPAR* p : {&sDisp, &sRead}) {
    EXPECT_EQ(3, p->dV[kPdScaling]);
    EXPECT_EQ(1, p->iV[kPiOrient]);
  }

  struct Case {
    const char* cUnit;
    double dWant;
  };
  const Case cUnits[] = {{"cm", 1.0}, {"CM", 1.0}, {"m", 0.1}, {"mm", 0.1}, {"inch", 0.5}};
  for (const Case& c : cUnits) {
    SHVPAR u = sHVPInit();
    u.dV[kPdUnit] = 0.5;
    u.cS[kPsUnit] = c.cUnit;
    ASSERT_EQ(0, HVPUnit(&u, 0));
    EXPECT_EQ(c.dWant, u.dV[kPdUnit]) << c.cUnit;
  }

  EXPECT_EQ(-kHvErrPointer, HVPInit(nullptr, 0));
  EXPECT_EQ(-kHvErrPointer, HVPMrg(nullptr, &s, 0));
  EXPECT_EQ(-kHvErrPointer, HVPStr(nullptr, nullptr, 0));
}

// The P: lines of a set, read back through P:, give the same set.
TEST_F(PlotPar, StringFormReadsBack) {
  Run("GPRESET /format(0.5) scaling(2) screl(0.5) axfac(1.5) linewidth(0.3) column(0.8) "
      "hetch(3) confidence(0.95) baseline(-1) sections(5) shift(2) weight(1) symbol(7) "
      "xrsize(0.5) xrel(0.1) xpos(2) yrsize(0.7) yrel(-0.2) ypos(3) xmin(-5) xmax(5) "
      "xticdist(1) xgrid xreal xbin(2) noxspace noxnumber noxtic xwindow xsqrt ymin(0) "
      "ylog zmax(9) zrecip zspace nodsn nocom slog smin(1) smax(2) sarea zarea angle(30) "
      "distance(4) phi(10) theta(20) afac(2) auto acc check frame sort moments "
      "axes(xy) ticout contour key(left) cmode(3) poly(2) land fitmode(data) fixedoverlay "
      "ncut(12) "
      "unit(cm) xcal(1,2) ycal(3,4) axcolour(red) device(out.eps) size(A3) cuts(1,2,3) "
      "2dcolour(grey)");
  ASSERT_EQ(std::string::npos, cErr.find("<E>")) << cErr;
  const long n = HVPStr(sHV.pParPreset.get(), nullptr, 0);
  ASSERT_GT(n, 0);
  std::string cText(static_cast<std::size_t>(n) + 1, '\0');
  ASSERT_EQ(n, HVPStr(sHV.pParPreset.get(), cText.data(), 0));
  cText.resize(std::strlen(cText.c_str()));
  ASSERT_EQ(static_cast<std::size_t>(n), cText.size());
  for (std::size_t i = 0, j; i < cText.size(); i = j + 1) {
    j = cText.find('\n', i);
    if (j == std::string::npos) j = cText.size();
    // As the reader decodes a P: line: "p:/" and the rest.
    ASSERT_EQ("p:", cText.substr(i, 2));
    Run("p:/" + cText.substr(i + 2, j - i - 2));
    EXPECT_EQ(std::string::npos, cErr.find("<E>")) << cText.substr(i, j - i) << cErr;
  }
  std::string cWhere;
  EXPECT_TRUE(SameSet(*sHV.pParPreset, *sHV.pParFile, &cWhere)) << cWhere << "\n" << cText;
}

// Only scale values above 0 are written.
TEST(HVPar, StringFormSkipsZeroScaling) {
  SHVPAR s = sHVPInit();
  s.dV[kPdScaling] = 0;
  s.dV[kPdScrel] = 2;
  std::string cText(static_cast<std::size_t>(HVPStr(&s, nullptr, 0)) + 1, '\0');
  (void)HVPStr(&s, cText.data(), 0);
  EXPECT_EQ(std::string::npos, cText.find("scaling")) << cText;
  EXPECT_EQ(0u, cText.find("p: screl(2)\n")) << cText;
}

TEST_F(PlotPar, Commands) {
  Run("GPRESET /xmin(1)");
  Run("GPRESET /ymin(2) check");
  EXPECT_EQ(1, sHV.pParPreset->dV[kPdMin]);
  EXPECT_EQ(2, sHV.pParPreset->dV[kPdMin + 1]);
  EXPECT_EQ(1, sHV.pParPreset->iV[kPiCheck]);
  Run("GPRESET /list");
  EXPECT_NE(std::string::npos, cOut.find("p: xmin(1) ymin(2)\n")) << cOut;
  Run("GPRESET /clear");
  std::string cWhere;
  EXPECT_TRUE(SameSet(sHVPInit(), *sHV.pParPreset, &cWhere)) << cWhere;
  Run("GPRESET /$switch(3)");
  EXPECT_EQ("<E> HVPcmd: command not yet implemented\n", cErr);

  // gparameters /clear resets the session's geometry but keeps gmode's set.
  sHV.pParMode->iV[kPiFixOvl] = 1;
  sHV.pParFile->dV[kPdMax] = 3;
  sHV.pParPreset->dV[kPdMax] = 3;
  sHV.pPar->dV[kPdMax] = 3;
  sHV.dScale = 2;
  sHV.dWdwLim[3] = 4;
  sHV.iFlags = 0;
  Run("gparameters /clear");
  EXPECT_EQ(1, sHV.pParMode->iV[kPiFixOvl]);
  EXPECT_EQ(-DBL_MAX, sHV.pParFile->dV[kPdMax]);
  EXPECT_EQ(-DBL_MAX, sHV.pParPreset->dV[kPdMax]);
  EXPECT_EQ(100, sHV.pPar->dV[kPdMax]);
  EXPECT_EQ(1, sHV.dScale);
  EXPECT_EQ(-DBL_MAX, sHV.dWdwLim[3]);
  EXPECT_EQ(kHvStartFlags, sHV.iFlags);
  EXPECT_NE(std::string::npos, cOut.find("p: xmax(100)")) << cOut;
}

// The display's precedence: later sets win, a scale type given to the
// display drops the file's tick distance, AUTO forgets earlier displays, a
// fixed overlay keeps the geometry of the plot below.
TEST_F(PlotPar, DisplayMerge) {
  const SHVPAR sAuto = sHVPInit();
  sHV.pParMode->cS[kPsUnit] = "cm";
  sHV.pParFile->dV[kPdTicDist] = 5;
  sHV.pParFile->iV[kPiReal] = 1;
  sHV.pParFile->dV[kPdMax] = 10;
  sHV.pParPreset->dV[kPdMax] = 20;
  sHV.pPar->dV[kPdLineWidth] = 0.7;  // kept from an earlier display
  sHV.pPar->dV[kPdMin + 1] = 3;      // reset at every display
  SHVPAR sCmd = sHVPInit();
  sCmd.iV[kPiScale] = 1;
  ASSERT_EQ(0, HVPDispMrg(&sCmd, &sAuto, false, 0));
  const SHVPAR& p = *sHV.pPar;
  EXPECT_EQ(-DBL_MAX, p.dV[kPdTicDist]);
  EXPECT_EQ(0, p.iV[kPiReal]);
  EXPECT_EQ(1, p.iV[kPiScale]);
  EXPECT_EQ(20, p.dV[kPdMax]);
  EXPECT_EQ(0.7, p.dV[kPdLineWidth]);
  EXPECT_EQ(DBL_MAX, p.dV[kPdMin + 1]);
  EXPECT_EQ(1.0, p.dV[kPdUnit]);

  // The x scale type stays in force for the next display, until AUTO.
  SHVPAR sNext = sHVPInit();
  ASSERT_EQ(0, HVPDispMrg(&sNext, &sAuto, false, 0));
  EXPECT_EQ(1, p.iV[kPiScale]);
  sNext.iV[kPiAuto] = 1;
  ASSERT_EQ(0, HVPDispMrg(&sNext, &sAuto, false, 0));
  EXPECT_EQ(0, p.iV[kPiScale]);
  EXPECT_EQ(-DBL_MAX, p.dV[kPdLineWidth]);
  EXPECT_EQ(20, p.dV[kPdMax]);

  // An overlay in the fixed mode takes the geometry of the plot below over
  // its own options.
  *sHV.pParScale = sHVPDef();
  sHV.pParScale->dV[kPdMax] = 50;
  sHV.pParMode->iV[kPiFixOvl] = 1;
  SHVPAR sOver = sHVPInit();
  sOver.dV[kPdMax] = 5;
  sOver.dV[kPdWeight] = 2;
  ASSERT_EQ(0, HVPDispMrg(&sOver, &sAuto, true, 0));
  EXPECT_EQ(50, p.dV[kPdMax]);
  EXPECT_EQ(2, p.dV[kPdWeight]);
}

}  // namespace
}  // namespace hv
