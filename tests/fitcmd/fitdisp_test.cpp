// FDISPLAY typed as a command line, drawing into a PostScript window over
// x 0..10 with a plot field 8 cm wide: the number of curve points and the
// x range of the curves.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "cmd/cmd_fixture.h"
#include "fitcmd/fit.h"
#include "fitcmd/fitcmd_impl.h"
#include "graphics/graphics.h"
#include "graphics/gtestutil.h"
#include "support/bounded.h"

namespace hv {
namespace {

// The display window of the host double: x [0, 10], y [0, 40].
int HostWdw(const char* cName, int iLen, SFITWDW* pOut, int) {
  (void)fitWdwInit(*pOut, 0);
  pOut->nDim = 1;
  pOut->lim[0][0] = 0;
  pOut->lim[0][1] = 10;
  pOut->lim[1][0] = 0;
  pOut->lim[1][1] = 40;
  const std::string c(cName, static_cast<std::size_t>(iLen));
  if (c == "#" || c == "*") return 0;
  if (c == "back") {  // a window whose limits run backwards
    pOut->lim[0][0] = 7;
    pOut->lim[0][1] = 3;
    return 0;
  }
  return -66;
}

int HostAttr(SFITGFXXFER*, GFXATTR*, int) { return 0; }

class FitDisp : public test::CmdLineRuntime {
 protected:
  void SetUp() override {
    test::CmdLineRuntime::SetUp();
    _pGHd = nullptr;
    ASSERT_EQ(0, _GInit(nullptr, 0));
    ASSERT_EQ(0, fitInit(0));
    sFit.wdw = HostWdw;
    sFit.gfxattr = HostAttr;
    sFit.wdwname = "fd";
    std::vector<double> x(11), y(11);
    for (int i = 0; i <= 10; ++i) x[i] = i, y[i] = 3 + 2 * i;
    ASSERT_EQ(0, fitDataBuild({.x = x, .y = y}, sFit.data, 0));
    Run("fpol 1");
    ASSERT_EQ("", cErr);
    Run("FIT /nodisplay");
    ASSERT_EQ("", cErr);
  }
  void TearDown() override {
    (void)fitTerm(0);
    _GTerm(_pGHd, 0);
    _pGHd = nullptr;
    test::CmdLineRuntime::TearDown();
  }
  // The plot window "fd", a file of its own, drawn into by the lines; then
  // what they printed and the number of line segments drawn (each lineto
  // of the file, less the three of each clipping rectangle).
  std::string Drawn(std::initializer_list<std::string> cLines, const std::string& cFile) {
    const std::string cEps = cDir + "/" + cFile;
    const double dWdw[4] = {0, 0, 10, 8}, dLim[4] = {0, 10, 0, 40}, dFld[4] = {1, 1, 8, 6};
    const int iAx[2] = {1, 1};
    int iRc = 1;
    GWDW* pW = _GOpnWdw(cEps.c_str(), "fd", dWdw, G_CM, &iRc);
    if (pW == nullptr || _GScale(pW, dLim, iAx, 2, 1) != 0 ||
        _GScale(pW, dFld, nullptr, 0, 2) != 0 || _GScale(pW, nullptr, nullptr, 0, 0) != 0)
      return "no window";
    sFit.shownwdw = GWdwRef(pW);  // as the host's display hands it over
    std::string cText;
    for (const std::string& c : cLines) {
      Run(c);
      cText += cOut + cErr;
    }
    if (_GClsWdw("fd", 0) != 0) return cText + "not closed";
    const std::string c = gtest::Body(gtest::ReadFile(cEps));
    const int n =
        gtest::Count(c, " l ") + gtest::Count(c, " l\n") - 3 * gtest::Count(c, " cp clip");
    return cText + std::to_string(n);
  }
};

// NPTS beyond one point per pixel column of the plot field (an 8 cm field
// counts 1200 dots per inch: 3780 columns) is cut to it, and said so; a
// count of 2^31 - 1 neither allocates nor fills that many points (run in a
// child with a limited address space).
TEST_F(FitDisp, CurvePointsAreBounded) {
  struct Case {
    int nAsked, nDrawn;
    const char* cOut;
  };
  const Case cCases[] = {
      {2147483647, 3780,
       "<W> fitcmddisp: 2147483647 curve points asked for, 3780 drawn (one per pixel column of "
       "the plot field)\n"},
      {3781, 3780,
       "<W> fitcmddisp: 3781 curve points asked for, 3780 drawn (one per pixel column of the plot "
       "field)\n"},
      {3780, 3780, ""},
      {50, 50, ""},
  };
  for (const Case& c : cCases) {
    const test::SBounded s = test::RunBounded(
        [&] { return Drawn({"FDISPLAY /npts(" + std::to_string(c.nAsked) + ")"}, "fd.eps"); }, 120,
        std::size_t{1} << 30);
    ASSERT_TRUE(s.bInTime) << c.nAsked;
    EXPECT_EQ(0, s.iStatus) << c.nAsked;
    EXPECT_EQ(c.cOut + std::to_string(c.nDrawn - 1), s.cText) << c.nAsked;
  }
}

// The fitted values of the model, parameter by parameter.
std::vector<double> Values() {
  std::vector<double> v;
  for (const SFITFCT& f : sFit.fctblk.psFF) v.insert(v.end(), f.val.begin(), f.val.end());
  return v;
}

// Without NPTS a curve is smooth: the window's default (10 per cm of the
// field's diagonal: 100), at least 10 points for each of the 11 channels
// (110), and 10 across the FWHM of the narrowest peak (FWHM 0.05 over x
// 0..10: 2000); a narrower peak is held at the most points of one curve.
// FIT draws its curve as finely, over the window's channels, and fits the
// same numbers as without a display.
TEST_F(FitDisp, CurvesAreSmooth) {
  const std::vector<double> vNoDisp = Values();
  EXPECT_EQ("109", Drawn({"FIT"}, "fit.eps"));
  EXPECT_EQ(vNoDisp, Values());
  EXPECT_EQ("109", Drawn({"FDISPLAY"}, "line.eps"));
  GWDW w;
  w.cmfld[2] = 8, w.cmfld[3] = 6;
  EXPECT_EQ(110, FitCurvePoints(&w, sFit.fctblk, 0, 10));
  EXPECT_EQ(100, FitCurvePoints(&w, sFit.fctblk, 20, 30));  // none inside
  struct Case {
    const char* cFwhm;
    int n;
  };
  for (const Case& c : {Case{"0.05", 2000}, Case{"2", 110}, Case{"1e-5", kFitCurveMaxPoints}}) {
    Run(std::string("FPEAKS 1 /nosearch /nodisplay /fwhm(") + c.cFwhm + ")");
    ASSERT_EQ("", cErr);
    EXPECT_EQ(c.n, FitCurvePoints(&w, sFit.fctblk, 0, 10)) << c.cFwhm;
  }
}

// SINGLY draws each part and then their sum; one function alone is drawn
// once. PEAKS draws each peak and the sum of the selection.
TEST_F(FitDisp, SinglyDrawsThePartsAndTheSum) {
  EXPECT_EQ("109", Drawn({"FDISPLAY /singly"}, "one.eps"));
  Run("FLAST /keep");
  Run("fpol 1");
  Run("FPARAMETERS 3,4 /guess(1,0.5)");
  ASSERT_EQ("", cErr);
  EXPECT_EQ(std::to_string(3 * 109), Drawn({"FDISPLAY /singly"}, "parts.eps"));
  EXPECT_EQ("109", Drawn({"FDISPLAY 2 /singly"}, "second.eps"));
  Run("FLAST /clear /noconfirm");
  Run("FPEAKS 2 /nosearch /fwhm(20) /nodisplay");
  ASSERT_EQ("", cErr);
  EXPECT_EQ(std::to_string(3 * 109), Drawn({"FDISPLAY /peaks"}, "peaks.eps"));
}

// A fit curve has a colour of its own on a colour device, one that differs
// from the data's, and its parts others again; on a monochrome device the
// colour is the data's and the parts are dashed.
TEST_F(FitDisp, CurveColours) {
  GWDW sColour, sMono;
  sMono.flags = G_MONO;
  const auto Rgb = [](const GFXATTR& a) { return std::vector<double>(a.rgb, a.rgb + 3); };
  sFit.attr = GFXATTR{};  // black data
  const GFXATTR sModel = FitCurveAttr(&sColour, 0), sPart = FitCurveAttr(&sColour, 1);
  EXPECT_EQ(3 | 4, sModel.cmode);
  EXPECT_NE(Rgb(sFit.attr), Rgb(sModel));
  EXPECT_NE(Rgb(sModel), Rgb(sPart));
  EXPECT_NE(Rgb(sPart), Rgb(FitCurveAttr(&sColour, 2)));
  EXPECT_EQ(sFit.attr.lmode, sPart.lmode);
  // Data in the model's own colour move the model to another.
  sFit.attr.rgb[0] = sModel.rgb[0], sFit.attr.rgb[1] = sModel.rgb[1];
  sFit.attr.rgb[2] = sModel.rgb[2], sFit.attr.cmode = 3 | 4;
  const GFXATTR sOther = FitCurveAttr(&sColour, 0);
  EXPECT_NE(Rgb(sModel), Rgb(sOther));
  for (int i = 0; i < 10; ++i) EXPECT_NE(Rgb(sFit.attr), Rgb(FitCurveAttr(&sColour, i))) << i;
  sFit.attr = GFXATTR{};
  const GFXATTR sMonoModel = FitCurveAttr(&sMono, 0), sMonoPart = FitCurveAttr(&sMono, 1);
  EXPECT_EQ(1, sMonoModel.cmode);
  EXPECT_EQ(1, sMonoModel.lmode);
  EXPECT_EQ(2, sMonoPart.lmode);
  EXPECT_EQ(Rgb(sFit.attr), Rgb(sMonoPart));
}

// WINDOW limits that run backwards, leave no range or miss the plot draw
// nothing and say so once, naming the range; limits partly beyond the plot
// are cut to it.
TEST_F(FitDisp, WindowRanges) {
  struct Case {
    const char* cLine;
    const char* cText;
  };
  const Case cCases[] = {
      {"FDISPLAY /window(8,2)", "<E> x range 8..2: bad window or window list specified\n0"},
      {"FDISPLAY /window(back)", "<E> x range 7..3: bad window or window list specified\n0"},
      {"FDISPLAY /window(5,5) /npts(20)",
       "<E> x range 5..5: bad window or window list specified\n0"},
      {"FDISPLAY /window(20,30)",
       "<E> x range 20..30 outside the plot's 0..10: bad window or window list specified\n0"},
      {"FDISPLAY /window(-30,-20) /confidence(0.9)",
       "<E> x range -30..-20 outside the plot's 0..10: bad window or window list specified\n0"},
      {"FDISPLAY /window(2,*) /npts(20)", "19"},
      {"FDISPLAY /window(-5,5) /npts(20)", "19"},
  };
  for (const Case& c : cCases) EXPECT_EQ(c.cText, Drawn({c.cLine}, "w.eps")) << c.cLine;
}

}  // namespace
}  // namespace hv
