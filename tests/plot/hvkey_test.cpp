// The colour key of 2D plots: where the display puts it (clear of the frame,
// the axis texts and the title, inside a window that fits the page), what it
// draws (the levels as the plot draws them), how its labels give way where
// levels crowd, and that it takes no room where there is nothing to key.
#include "plot/hvkey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/g2d.h"
#include "graphics/graphics.h"
#include "graphics/gtestutil.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

// What reached the device: the box around each line and fill (cm of the
// window) and its colour.
struct SPRIM {
  double d[4];  // x0, y0, x1, y1
  double dRGB[3];
  bool bFill;
  bool operator==(const SPRIM&) const = default;
};

class BoxDevice final : public gtest::SilentDevice {
 public:
  std::vector<SPRIM> lPrim;
  int Polyline(GWDW& sW, std::span<const double> d, bool, int) override {
    return Note(sW, d, false);
  }
  int FillPolygon(GWDW& sW, std::span<const double> d, int) override { return Note(sW, d, true); }

 private:
  int Note(const GWDW& sW, std::span<const double> d, bool bFill) {
    SPRIM p{{d[0], d[1], d[0], d[1]}, {0, 0, 0}, bFill};
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
      p.d[0] = std::min(p.d[0], d[i]);
      p.d[1] = std::min(p.d[1], d[i + 1]);
      p.d[2] = std::max(p.d[2], d[i]);
      p.d[3] = std::max(p.d[3], d[i + 1]);
    }
    const int iMode = sW.attr.cmode & 3;
    for (int c = 0; c < 3; ++c) p.dRGB[c] = iMode == 1 ? 0 : iMode == 2 ? 1 : sW.attr.rgb[c];
    lPrim.push_back(p);
    return 0;
  }
};

bool Overlap(const SPRIM& a, const SPRIM& b) {
  return a.d[0] < b.d[2] && b.d[0] < a.d[2] && a.d[1] < b.d[3] && b.d[1] < a.d[3];
}

// A 10 x 10 grid with a peak of 100 in its middle, a title and axis texts.
std::string Plot() {
  std::string c = "'A title as wide as the frame, or wider than that'\nX: 'x / mm'\nY: 'y / mm'\n";
  c += "H2: (x=0 to 9)*10+5 (y=0 to 9)*10+5 z\n";
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j)
      c += std::to_string(static_cast<int>(
               std::lround(100 * std::exp(-((i - 4.5) * (i - 4.5) + (j - 4.5) * (j - 4.5)) / 8)))) +
           " ";
    c += "\n";
  }
  return c;
}

constexpr char cCuts[] = "/cuts(5 10 20 40 60 80 1000)";

class PlotKey : public test::PlotDisplayRuntime {
 protected:
  // Shows the plot into an EPS file; then the window draws on a device that
  // notes what reaches it.
  BoxDevice* Show(const std::string& cOpts) {
    EXPECT_EQ(0, ReadPlot(Plot()));
    Run("gdisp /device(" + cDir + "/k.eps) /nodsname " + cOpts);
    EXPECT_EQ(std::string::npos, cErr.find("<E>")) << cErr;
    GWDW* pW = sHV.pWdw.Get();
    if (pW == nullptr) return nullptr;
    auto pDev = std::make_unique<BoxDevice>();
    BoxDevice* p = pDev.get();
    pW->pDev = std::move(pDev);
    return p;
  }
  // What an overlay with the options draws.
  std::vector<SPRIM> Over(BoxDevice* p, const std::string& cOpts) {
    p->lPrim.clear();
    Run("gover " + cOpts);
    EXPECT_EQ("", cErr) << cOpts;
    return p->lPrim;
  }
};

// Whether b begins with a; the rest of b.
bool After(const std::vector<SPRIM>& a, const std::vector<SPRIM>& b, std::vector<SPRIM>* pRest) {
  if (b.size() < a.size() || !std::equal(a.begin(), a.end(), b.begin())) return false;
  pRest->assign(b.begin() + static_cast<long>(a.size()), b.end());
  return true;
}

// On every side, for both kinds of plot, with the numbers on two axes or
// with numbers and outward ticks on all four: the key is drawn after the axes and before the title,
// nothing of it touches anything else of the plot (the frame, the axis
// lines, ticks and numbers, the axis texts, the title, the data), and it
// lies inside the window, which fits the A4 page: nothing of it is cut off
// at the window's edge.
TEST_F(PlotKey, StandsClearOfThePlot) {
  const char* cSides[] = {"right", "left", "up", "down"};
  const char* cKinds[] = {"/contour /2dcolour(multi)", "/cluster /2dcolour(multi full)",
                          "/cluster /2dcolour(d)"};
  // Numbers on the bottom and left axes only, or on all four.
  const char* cAxes[] = {"/axes() /ticin", "/axes(d l u(num) r(num)) /ticout"};
  for (const char* cSide : cSides) {
    for (const char* cKind : cKinds) {
      for (const char* cAx : cAxes) {
        const std::string cOpts =
            std::string(cKind) + " " + cCuts + " " + cAx + " /key(" + cSide + ")";
        SCOPED_TRACE(cOpts);
        BoxDevice* p = Show(cOpts);
        ASSERT_NE(nullptr, p);
        GWDW& w = *sHV.pWdw.Get();
        // The drawing without the key, then with it, then with the title too.
        const std::vector<SPRIM> lPlain = Over(p, "/key(none) /nocomment");
        const std::vector<SPRIM> lKeyed = Over(p, std::string("/key(") + cSide + ") /nocomment");
        const std::vector<SPRIM> lAll = Over(p, std::string("/key(") + cSide + ") /comment");
        std::vector<SPRIM> lKey, lTitle;
        ASSERT_TRUE(After(lPlain, lKeyed, &lKey));
        ASSERT_TRUE(After(lKeyed, lAll, &lTitle));
        ASSERT_FALSE(lKey.empty());
        ASSERT_FALSE(lTitle.empty());
        std::vector<SPRIM> lRest = lPlain;
        lRest.insert(lRest.end(), lTitle.begin(), lTitle.end());
        int nBad = 0;
        for (const SPRIM& k : lKey) {
          for (const SPRIM& r : lRest) nBad += Overlap(k, r);
          // Inside, not cut at the window's edge.
          const double e = 1e-6;
          EXPECT_GT(k.d[0], e);
          EXPECT_GT(k.d[1], e);
          EXPECT_LT(k.d[2], w.cmwdw[2] - e);
          EXPECT_LT(k.d[3], w.cmwdw[3] - e);
        }
        EXPECT_EQ(0, nBad);
        const bool bLand = (w.flags & G_LANDSCAPE) != 0;
        EXPECT_LE(w.cmwdw[2], (bLand ? 27.7 : 17.0) + 1e-9);
        EXPECT_LE(w.cmwdw[3], (bLand ? 17.0 : 27.7) + 1e-9);
      }
    }
  }
}

// A plot that just fits the page alone is made smaller to fit with its key.
TEST_F(PlotKey, TakesRoomInThePageFit) {
  const std::string cOpts = std::string("/contour ") + cCuts + " /format(0.4) /scaling(1.2)";
  ASSERT_NE(nullptr, Show(cOpts));
  EXPECT_EQ(std::string::npos, cOut.find("scaling reduced")) << cOut;
  const double dWide = sHV.pWdw.Get()->cmwdw[2];
  ASSERT_NE(nullptr, Show(cOpts + " /key"));
  EXPECT_NE(std::string::npos, cOut.find("<W> scaling reduced to")) << cOut;
  EXPECT_LT(sHV.dScale, 1.2);
  EXPECT_LE(sHV.pWdw.Get()->cmwdw[2], 27.7 + 1e-9);
  EXPECT_GT(sHV.pWdw.Get()->cmwdw[2], dWide);
}

// The key shows the levels as the plot draws them: a cluster box per
// interval in the colour 2DCOLOUR gives its lower level (growing as the
// cells do without FULL), each outlined in the axes' colour; a contour line
// per level in its colour.
TEST_F(PlotKey, DrawsTheLevelsAsThePlot) {
  const double dMulti[6][3] = {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 1}};
  auto Key = [&](const std::string& cOpts) {
    BoxDevice* p = Show(cOpts + " /nocomment /key");
    std::vector<SPRIM> lKey;
    if (p == nullptr) return lKey;
    const std::vector<SPRIM> lPlain = Over(p, "/key(none)");
    const std::vector<SPRIM> lKeyed = Over(p, "/key");
    EXPECT_TRUE(After(lPlain, lKeyed, &lKey));
    return lKey;
  };
  std::vector<SPRIM> l = Key(std::string("/cluster /2dcolour(multi full) ") + cCuts);
  ASSERT_GE(l.size(), 12u);
  for (int j = 0; j < 6; ++j) {
    EXPECT_TRUE(l[j].bFill) << j;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dMulti[j][c], l[j].dRGB[c]) << j;
    // Stacked upwards, edge to edge, and outlined.
    if (j > 0) {
      EXPECT_NEAR(l[j - 1].d[3], l[j].d[1], 1e-9) << j;
    }
    EXPECT_FALSE(l[6 + j].bFill);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(0, l[6 + j].dRGB[c]) << j;
    for (int e = 0; e < 4; ++e) EXPECT_NEAR(l[j].d[e], l[6 + j].d[e], 1e-9) << j;
  }
  l = Key(std::string("/cluster /2dcolour(d) ") + cCuts);
  ASSERT_GE(l.size(), 6u);
  const double dFull = l[5].d[2] - l[5].d[0];
  for (int j = 0; j < 6; ++j) {
    EXPECT_TRUE(l[j].bFill);
    EXPECT_NEAR(dFull * (j + 1) / 6, l[j].d[2] - l[j].d[0], 1e-9) << j;
  }
  l = Key(std::string("/contour /2dcolour(multi) ") + cCuts);
  ASSERT_GE(l.size(), 7u);
  for (int j = 0; j < 7; ++j) {
    EXPECT_FALSE(l[j].bFill);
    EXPECT_EQ(l[j].d[1], l[j].d[3]) << j;  // across the bar
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dMulti[j % 6][c], l[j].dRGB[c]) << j;
  }
}

// Levels too close for labels of the axis numbers' size get smaller ones,
// down to 0.6 of it, then only every second, third ... level a label; the
// labels shown keep clear of each other.
TEST_F(PlotKey, LabelsGiveWayWhereLevelsCrowd) {
  ASSERT_EQ(0, ReadPlot(Plot()));
  struct Case {
    int nCut;
    int iSide;
    double dLen;
  };
  const Case cCases[] = {{7, kHvKeyRight, 14}, {20, kHvKeyRight, 14}, {60, kHvKeyLeft, 14},
                         {7, kHvKeyDown, 20},  {20, kHvKeyUp, 20},    {60, kHvKeyDown, 20}};
  const double h = 0.56;
  for (const Case& c : cCases) {
    SCOPED_TRACE(std::to_string(c.nCut) + " levels, side " + std::to_string(c.iSide));
    SHVPAR s = sHVPDef();
    s.iV[kPiKey] = c.iSide;
    s.iV[kPiNCut] = c.nCut;
    s.dV[kPdMin + 2] = 1000;
    s.dV[kPdMax + 2] = 1000 + 10 * (c.nCut - 1);
    SHVKEY k;
    ASSERT_EQ(0, HVKeyMake(&s, &k, 0));
    ASSERT_EQ(c.iSide, k.iSide);
    ASSERT_EQ(G_2D_CLUSTER, k.iKind);
    ASSERT_EQ(0, HVKeyLayout(&k, c.dLen, h, 0));
    EXPECT_LE(k.dText, h);
    EXPECT_GE(k.dText, 0.6 * h - 1e-12);
    if (c.nCut == 7) {
      EXPECT_EQ(1, k.iStep);
      EXPECT_EQ(h, k.dText);
    }
    if (c.nCut == 60) {
      EXPECT_GT(k.iStep, 1);
    }
    const bool bVert = c.iSide == kHvKeyRight || c.iSide == kHvKeyLeft;
    const double p = k.dBarLen / (c.nCut - 1);
    for (int j = 0; j + k.iStep < c.nCut; j += k.iStep) {
      const double dSpan = bVert ? k.dText : (k.dLabelW[j] + k.dLabelW[j + k.iStep]) / 2;
      EXPECT_GT(k.iStep * p, dSpan) << j;
    }
    // The box holds the bar and every label, even those at the frame's ends.
    const double dFrame[4] = {2, 3, bVert ? 20 : c.dLen, bVert ? c.dLen : 14};
    double dBox[4];
    HVKeyBox(k, dFrame, 0.5, dBox);
    EXPECT_NEAR((bVert ? dBox[3] - dBox[1] : dBox[2] - dBox[0]), c.dLen + k.dOver[0] + k.dOver[1],
                1e-9);
    // Beside the frame the labels end with it, above and below it those at
    // its ends reach beyond them.
    if (bVert) {
      EXPECT_EQ(0, k.dOver[0] + k.dOver[1]);
      EXPECT_GE(k.dA0, k.dText / 2 - 1e-12);
      EXPECT_NEAR(c.dLen - 2 * k.dA0, k.dBarLen, 1e-9);
    } else {
      EXPECT_GT(k.dOver[0], 0);
      EXPECT_EQ((c.nCut - 1) % k.iStep == 0, k.dOver[1] > 0);  // the last level labelled
    }
  }
}

// No key, and no room for one, where nothing has levels to key: a 1D plot,
// an isometric 2D plot, a cluster plot of a single level, KEY none.
TEST_F(PlotKey, NothingToKey) {
  struct Case {
    const char* cPlot;
    const char* cOpts;
  };
  const std::string cGrid = Plot();
  const Case cCases[] = {{"'t'\nH: x y\n1 2\n2 3\n", "/key"},
                         {cGrid.c_str(), "/isometric /key"},
                         {cGrid.c_str(), "/cluster /cuts(10) /key"},
                         {cGrid.c_str(), "/contour /key(none)"}};
  for (const Case& c : cCases) {
    SCOPED_TRACE(c.cOpts);
    ASSERT_EQ(0, ReadPlot(c.cPlot));
    SHVKEY k;
    Run("gdisp /device(" + cDir + "/a.eps) /nodsname " + c.cOpts);
    ASSERT_NE(nullptr, sHV.pWdw.Get());
    ASSERT_EQ(0, HVKeyMake(sHV.pPar.get(), &k, 0));
    EXPECT_EQ(kHvKeyNone, k.iSide);
    const double dKey[] = {sHV.pWdw.Get()->cmwdw[2], sHV.pWdw.Get()->cmwdw[3], sHV.dFrameX,
                           sHV.dFrameY};
    Run("gdisp /device(" + cDir + "/b.eps) /key(none)");
    const double dNone[] = {sHV.pWdw.Get()->cmwdw[2], sHV.pWdw.Get()->cmwdw[3], sHV.dFrameX,
                            sHV.dFrameY};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dNone[i], dKey[i]) << i;
  }
}

}  // namespace
}  // namespace hv
