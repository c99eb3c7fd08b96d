// gmode: the session modes it sets (flags of sHV, the escape character of
// the text markup, the gmode parameter set) and what the display makes of
// that set: it comes first, so a file's P: line or a command option wins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <string>

#include "graphics/graphics.h"
#include "plot/hvcmd.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

class GmodeCmd : public test::PlotRuntime {
 protected:
  void SetUp() override {
    test::PlotRuntime::SetUp();
    ASSERT_EQ(0, _cmddef(cGmodeDef, HVmode, 0));
  }
};

TEST_F(GmodeCmd, ArgumentIndexes) {
  test::ExpectArgIndexes(cGmodeDef, kHVmodeArgCount,
                         {{kHVmodeArgUnits, "units"},
                          {kHVmodeArgListing, "listing"},
                          {kHVmodeArgFit, "fit"},
                          {kHVmodeArgSize, "size"},
                          {kHVmodeArgHistogramming, "histogramming"},
                          {kHVmodeArgHyphen, "hyphen"},
                          {kHVmodeArgDeutsch, "DEUTSCH"},
                          {kHVmodeArgEnglish, "ENGLISH"},
                          {kHVmodeArgFixedOverlay, "FIXEDOVERLAY"},
                          {kHVmodeArgNoFixedOverlay, "NOFIXEDOVERLAY"},
                          {kHVmodeArgCheck, "check"}});
}

// What one gmode line leaves, from the start values (short listings, per-bin
// histogramming, escape character 155, the gmode set all unset). listing
// has "long" as its default, so a gmode without it asks for long listings.
struct ModeCase {
  const char* cLine;
  const char* cErr;
  uint32_t iFlags;  // sHV.iFlags & (kHvLongList | kHvPerBin)
  char cHyphen;
  int iFitMode, iFixOvl;
  const char* cUnit;
  const char* cSize;
};
constexpr uint32_t kBoth = kHvLongList | kHvPerBin;
constexpr char kEsc = static_cast<char>(155);
const ModeCase cModes[] = {
    {"gmode", "", kBoth, kEsc, -1, -1, "", ""},
    {"gmode /listing(short)", "", kHvPerBin, kEsc, -1, -1, "", ""},
    {"gmode /listing(  SH)", "", kHvPerBin, kEsc, -1, -1, "", ""},
    {"gmode /listing(l)", "", kBoth, kEsc, -1, -1, "", ""},
    {"gmode /histogramming(channel)", "", kHvLongList, kEsc, -1, -1, "", ""},
    {"gmode /hist(CH) /hist(b)", "", kBoth, kEsc, -1, -1, "", ""},  // the last one given counts
    {"gmode /fit(DATA)", "", kBoth, kEsc, 1, -1, "", ""},
    {"gmode /fit(d)", "", kBoth, kEsc, 1, -1, "", ""},
    {"gmode /fit(repr)", "", kBoth, kEsc, 0, -1, "", ""},
    {"gmode /fit(Representation)", "", kBoth, kEsc, 0, -1, "", ""},
    {"gmode /fit(reprx)", "", kBoth, kEsc, -1, -1, "", ""},  // no mode: nothing
    {"gmode /listing(longer)", "", kHvPerBin, kEsc, -1, -1, "", ""},
    {"gmode /units(mm) /size(a5)", "", kBoth, kEsc, -1, -1, "mm", "a5"},
    {"gmode /units() /size( )", "", kBoth, kEsc, -1, -1, "", ""},
    {"gmode /fixedoverlay", "", kBoth, kEsc, -1, 1, "", ""},
    {"gmode /fovl", "", kBoth, kEsc, -1, 1, "", ""},
    {"gmode /nofixedoverlay", "", kBoth, kEsc, -1, 0, "", ""},
    {"gmode /nofovl", "", kBoth, kEsc, -1, 0, "", ""},
    {"gmode /deutsch /english", "", kBoth, kEsc, -1, -1, "", ""},
    {"gmode /hyphen(7E)", "", kBoth, '~', -1, -1, "", ""},
    {"gmode /hyphen(7e)", "", kBoth, '~', -1, -1, "", ""},
    {"gmode /hyphen(%)", "", kBoth, '%', -1, -1, "", ""},
    {"gmode /hyphen(5)", "", kBoth, '5', -1, -1, "", ""},
    {"gmode /hyphen(5c)", "", kBoth, '\\', -1, -1, "", ""},
    // A hyphen that is neither one character nor a hexadecimal byte refuses
    // the whole line.
    {"gmode /hyphen(zz) /listing(short) /fit(data)", "<E> hvmode: conversion error\n", kHvPerBin,
     kEsc, -1, -1, "", ""},
    {"gmode /hyphen(+1) /fovl", "<E> hvmode: conversion error\n", kHvPerBin, kEsc, -1, -1, "", ""},
    {"gmode /hyphen(7E7)", "<E> hvmode: conversion error\n", kHvPerBin, kEsc, -1, -1, "", ""},
};

TEST_F(GmodeCmd, EveryMode) {
  for (const ModeCase& c : cModes) {
    // A fresh session and a fresh gmode: listing and histogramming keep the
    // last value typed.
    (void)_cmdterm(nullptr, 0);
    ASSERT_EQ(0, _cmdinit(0));
    ASSERT_EQ(0, _cmddef(cGmodeDef, HVmode, 0));
    HVParFree();
    HVInit();
    HVParAlloc();
    Run(c.cLine);
    EXPECT_EQ(c.cErr, cErr) << c.cLine;
    EXPECT_EQ(c.iFlags, sHV.iFlags & kBoth) << c.cLine;
    EXPECT_EQ(kHvRecord, sHV.iFlags & kHvRecord) << c.cLine;
    EXPECT_EQ(c.cHyphen, sHV.cHyphen) << c.cLine;
    EXPECT_EQ(c.iFitMode, sHV.pParMode->iV[kPiFitMode]) << c.cLine;
    EXPECT_EQ(c.iFixOvl, sHV.pParMode->iV[kPiFixOvl]) << c.cLine;
    EXPECT_EQ(c.cUnit, sHV.pParMode->cS[kPsUnit]) << c.cLine;
    EXPECT_EQ(c.cSize, sHV.pParMode->cS[kPsSize]) << c.cLine;
  }
}

// listing and histogramming keep the value last typed as their default, so
// a later gmode without them applies it again.
TEST_F(GmodeCmd, ListingAndHistogrammingAreKept) {
  Run("gmode /listing(short) /histogramming(channel)");
  EXPECT_EQ(0u, sHV.iFlags & kBoth);
  sHV.iFlags |= kBoth;
  Run("gmode /fit(data)");
  EXPECT_EQ(0u, sHV.iFlags & kBoth);
}

// The gmode set under the display: it gives SIZE, UNIT and FITMODE unless
// the file or the command gives them, and FIXEDOVERLAY makes gover use the
// geometry of the plot it overlays.
class GmodeDisplay : public test::PlotDisplayRuntime {
 protected:
  void SetUp() override {
    test::PlotDisplayRuntime::SetUp();
    ASSERT_EQ(0, _cmddef(cGmodeDef, HVmode, 0));
    ASSERT_EQ(0, ::chdir(cDir.c_str()));
    Read("a.plot", "H: x y\n0 1\n10 5\n");
  }
  void TearDown() override {
    ASSERT_EQ(0, ::chdir("/"));
    test::PlotDisplayRuntime::TearDown();
  }
  void Read(const std::string& cName, const std::string& cText) {
    SHVREADARGS sArgs;
    const std::string cPath = File(cName, cText);
    sArgs.cFile = cPath.c_str();
    ASSERT_EQ(0, HVreadFile(sArgs, 0));
  }
  // The width of the plot window a gdisp opens.
  double Width(const std::string& cOpts) {
    Run("gdisp /device(w.eps) /nodsname " + cOpts);
    EXPECT_EQ("", cErr) << cOpts;
    const GWDW* p = sHV.pWdw.Get();
    return p != nullptr ? p->cmwdw[2] : 0;
  }
};

TEST_F(GmodeDisplay, SetComesFirst) {
  const double dA4 = Width("");
  Run("gmode /size(a6) /units(mm) /fit(data)");
  const double dA6 = Width("");
  EXPECT_LT(dA6, 0.7 * dA4);
  EXPECT_DOUBLE_EQ(0.1, sHV.pPar->dV[kPdUnit]);
  EXPECT_EQ(1, sHV.pPar->iV[kPiFitMode]);
  EXPECT_DOUBLE_EQ(dA4, Width("/size(a4)"));  // the command's option wins
  Read("b.plot", "P: size(a4) fitmode(repr) unit(cm)\nH: x y\n0 1\n10 5\n");
  EXPECT_DOUBLE_EQ(dA4, Width(""));  // and so does the file's P: line
  EXPECT_DOUBLE_EQ(1.0, sHV.pPar->dV[kPdUnit]);
  EXPECT_EQ(0, sHV.pPar->iV[kPiFitMode]);
}

TEST_F(GmodeDisplay, FixedOverlayTakesTheSavedGeometry) {
  Run("gdisp /device(w.eps) /nodsname /xmin(0) /xmax(10) /ymax(5)");
  ASSERT_EQ("", cErr);
  Read("b.plot", "P: xmin(2) xmax(4) ymax(50)\nH: x y\n2 10\n4 40\n");
  Run("gover");
  ASSERT_EQ("", cErr);
  EXPECT_DOUBLE_EQ(2, sHV.pPar->dV[kPdMin]);  // the file's own limits
  EXPECT_DOUBLE_EQ(50, sHV.pPar->dV[kPdMax + 1]);
  Run("gmode /fovl");
  Run("gover");
  ASSERT_EQ("", cErr);
  EXPECT_DOUBLE_EQ(0, sHV.pPar->dV[kPdMin]);  // those of the plot overlaid
  EXPECT_DOUBLE_EQ(10, sHV.pPar->dV[kPdMax]);
  EXPECT_DOUBLE_EQ(5, sHV.pPar->dV[kPdMax + 1]);
  Run("gmode /nofovl");
  Run("gover");
  EXPECT_DOUBLE_EQ(2, sHV.pPar->dV[kPdMin]);
}

}  // namespace
}  // namespace hv
