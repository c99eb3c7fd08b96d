// The description's samples, as they reach the device after a display: a
// contour line per level in its colour, a cluster box per interval at the
// size its cells are drawn, and for a block with an S column the marker
// sizes the plot gives its smallest, middle and largest S value.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/gtestutil.h"
#include "plot/hvdraw.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

// What the legend draws: straight lines of two points with their colour
// (text is black), fills with their width, and marker sizes.
class SampleDevice final : public gtest::SilentDevice {
 public:
  struct SLine {
    double dRGB[3];
  };
  std::vector<SLine> lLine;
  std::vector<double> dFillW, dMarker;
  int Polyline(GWDW& sW, std::span<const double> d, bool, int) override {
    if (d.size() == 4 && (sW.attr.cmode & 3) != 1)
      lLine.push_back({{sW.attr.rgb[0], sW.attr.rgb[1], sW.attr.rgb[2]}});
    return 0;
  }
  int FillPolygon(GWDW&, std::span<const double> d, int) override {
    double lo = d[0], hi = d[0];
    for (std::size_t i = 0; i < d.size(); i += 2) lo = std::min(lo, d[i]), hi = std::max(hi, d[i]);
    dFillW.push_back(hi - lo);
    return 0;
  }
  int Symbol(GWDW&, std::span<const double>, std::span<const double> s, int, double, int) override {
    dMarker.insert(dMarker.end(), s.begin(), s.end());
    return 0;
  }
};

class PlotDescr : public test::PlotDisplayRuntime {
 protected:
  // Shows the file's data with the options, then draws only its
  // description into a device that notes the samples.
  SampleDevice* Legend(const std::string& cText, const std::string& cOptions) {
    EXPECT_EQ(0, ReadPlot(cText));
    Run("gdisp /device(" + cDir + "/d.eps) /nodsname " + cOptions);
    EXPECT_EQ("", cErr);
    GWDW* pW = sHV.pWdw.Get();
    if (pW == nullptr) return nullptr;
    auto pDev = std::make_unique<SampleDevice>();
    SampleDevice* p = pDev.get();
    pW->pDev = std::move(pDev);
    EXPECT_EQ(0, HVDescrDisp(0));
    return p;
  }
};

constexpr char cGrid[] =
    "H2: (x=1 to 3) (y=1 to 3) z\n1 1 1 1 3 1 1 1 1\n"
    "GDESCR: x(1) y(3) s(3)\n";

TEST_F(PlotDescr, OneEntryPerLevelOrInterval) {
  // Contours: one line per level, in the colours 2DCOLOUR gave them.
  SampleDevice* p = Legend(cGrid, "/contour /cuts(1.5 2 2.5) /2dcolour(multi)");
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(3u, p->lLine.size());
  const double dWant[3][3] = {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}};  // b, bg, g
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dWant[k][c], p->lLine[k].dRGB[c]) << k << " " << c;
  EXPECT_TRUE(p->dFillW.empty());
  // Cluster boxes: one per interval between levels, growing as the cells
  // do (1/3, 2/3, 1 of the largest); edge to edge cells all full size.
  p = Legend(cGrid, "/cluster /cuts(0.5 1.5 2.5 3.5) /2dcolour(d)");
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(3u, p->dFillW.size());
  EXPECT_NEAR(p->dFillW[2] / 3, p->dFillW[0], 1e-9);
  EXPECT_NEAR(p->dFillW[2] * 2 / 3, p->dFillW[1], 1e-9);
  EXPECT_TRUE(p->lLine.empty());
  p = Legend(cGrid, "/cluster /cuts(0.5 1.5 2.5 3.5) /2dcolour(grey full)");
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(3u, p->dFillW.size());
  EXPECT_EQ(p->dFillW[2], p->dFillW[0]);
  // An isometric plot draws nothing, and its legend has no entries.
  p = Legend(cGrid, "/isometric /cuts(1.5 2 2.5)");
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(p->lLine.empty() && p->dFillW.empty());
}

TEST_F(PlotDescr, MarkerSizeScale) {
  SampleDevice* p = Legend(
      "P: smin(0) smax(10)\nH: x y,3 s\n1 1 1\n2 3 4\n3 2 10\n4 4 7\nGDESCR: x(1) y(3) s(3)\n", "");
  ASSERT_NE(nullptr, p);
  const SHVH1BLK& b = sHV.lH1.front().sBlk.at(0);
  ASSERT_EQ(4u, b.dMSize.size());
  // The block's own marker, then those of S 1, 5.5 and 10 as the plot has them.
  ASSERT_EQ(4u, p->dMarker.size());
  EXPECT_DOUBLE_EQ(b.dMSize[0], p->dMarker[1]);
  EXPECT_DOUBLE_EQ((b.dMSize[0] + b.dMSize[2]) / 2, p->dMarker[2]);
  EXPECT_DOUBLE_EQ(b.dMSize[2], p->dMarker[3]);
  // An S value the plot gives no size has none in the scale either.
  p = Legend("P: smin(0) smax(10)\nH: x y,3 s\n1 1 0\n2 3 10\nGDESCR: x(1) y(3) s(3)\n", "");
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(4u, p->dMarker.size());
  EXPECT_EQ(0, p->dMarker[1]);
  EXPECT_DOUBLE_EQ(p->dMarker[3] / 2, p->dMarker[2]);
  // With all S values the same, one marker shows the size.
  p = Legend("H: x y,3 s\n1 1 2\n2 3 2\nGDESCR: x(1) y(3) s(3)\n", "");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(2u, p->dMarker.size());
  // Without an S column there is no scale.
  p = Legend("H: x y,3\n1 1\n2 3\nGDESCR: x(1) y(3) s(3)\n", "");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(1u, p->dMarker.size());
}

}  // namespace
}  // namespace hv
