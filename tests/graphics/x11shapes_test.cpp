// Representative drawings on the X11 device, read back from the server: what
// must be inked is, and what must stay blank (beyond a clip edge, the missing
// part of a pie, the gap between two spline sections) does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/g2d.h"
#include "graphics/graphics.h"
#include "graphics/x11/x11dev_impl.h"
#include "graphics/x11_test_helpers.h"

namespace hv {
namespace {

using x11test::Grab;
using x11test::Image;
using x11test::kWhite;

class X11Shapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x11test::HaveServer());
    if (_pGHd == nullptr) {
      ASSERT_EQ(0, _GInit(nullptr, 0));
    }
  }
  void TearDown() override { _GClsWdw("*", 0); }

  // A 400 x 300 pixel window whose plot field (logical 0..10 in x and y) is
  // its middle, clipped there; lines 2 pixels wide, drawing in black.
  GWDW* Open() {
    const int16_t iLim[4] = {0, 0, 400, 300};
    int iRc = 1;
    GWDW* p = _GOpnWdw("*", "x11shapes", iLim, G_DEVICE, &iRc);
    EXPECT_EQ(0, iRc);
    if (p == nullptr) return nullptr;
    const double dLim[4] = {0, 10, 0, 10};
    const int iT[2] = {1, 1};
    const double dFld[4] = {p->cmwdw[2] * 0.2, p->cmwdw[3] * 0.2, p->cmwdw[2] * 0.6,
                            p->cmwdw[3] * 0.6};
    EXPECT_EQ(0, _GScale(p, dLim, iT, 2, 1));
    EXPECT_EQ(0, _GScale(p, dFld, nullptr, 0, 2));
    EXPECT_EQ(0, _GScale(p, nullptr, nullptr, 0, 0));
    EXPECT_LE(0, _GClpRct(p, nullptr, G_CLIP_FIELD));
    EXPECT_EQ(0, _GLWidth(p, 0, 2 / p->dpc[0]));
    return p;
  }
  static Image Shot(GWDW* p) {
    EXPECT_EQ(0, _GFlush(p, 0));
    return Grab(x11::DevOf(*p)->Win());
  }

 public:
  // Whether any pixel within r pixels of the logical point (x, y) is inked.
  static bool Inked(GWDW* p, const Image& s, double x, double y, int r = 2) {
    const double* a = p->l2cm;
    const double* b = p->cm2d;
    const double cx = a[0] * x + a[1] * y + a[2], cy = a[3] * x + a[4] * y + a[5];
    const int px = static_cast<int>(std::lround(b[0] * cx + b[1] * cy + b[2]));
    const int py = static_cast<int>(std::lround(b[3] * cx + b[4] * cy + b[5]));
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int u = px + dx, v = py + dy;
        if (u >= 0 && v >= 0 && u < s.iW && v < s.iH && s.At(u, v) != kWhite) return true;
      }
    return false;
  }
};

struct Probe {
  double x, y;
  bool bInk;
};

void ExpectProbes(GWDW* p, const Image& s, std::initializer_list<Probe> lProbes,
                  const char* cWhat) {
  for (const Probe& c : lProbes)
    EXPECT_EQ(c.bInk, X11Shapes::Inked(p, s, c.x, c.y)) << cWhat << " at " << c.x << ", " << c.y;
}

// A polyline that leaves the plot field and comes back: drawn up to the
// edge and from it again, nothing beyond it.
TEST_F(X11Shapes, ClippedPolyline) {
  GWDW* p = Open();
  ASSERT_NE(nullptr, p);
  const double d[8] = {5, 3, 15, 3, 15, 7, 5, 7};
  ASSERT_EQ(0, _GLine(p, d, 4, G_LOGICAL));
  ExpectProbes(p, Shot(p),
               {{7, 3, true},
                {9.8, 3, true},
                {9.8, 7, true},
                {7, 7, true},
                {11, 3, false},
                {11, 7, false},
                {10.5, 5, false},
                {5, 5, false}},
               "polyline");
}

// A hatched pie slice of the first quadrant: ink inside it, none in the
// opposite quadrant nor outside the radius.
TEST_F(X11Shapes, HatchedPie) {
  GWDW* p = Open();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(0, _GHMode(p, 0x86, 0));
  const double dArc[6] = {5, 5, 4, 4, 0, 90};
  ASSERT_EQ(0, _GEllArea(p, dArc, 3, G_LOGICAL | G_PIE));
  const Image s = Shot(p);
  int nInside = 0, nOpposite = 0;
  for (double x = 5.5; x < 7.5; x += 0.25)
    for (double y = 5.5; y < 7.5; y += 0.25) {
      nInside += Inked(p, s, x, y, 1);
      nOpposite += Inked(p, s, 10 - x, 10 - y, 1);
    }
  EXPECT_GT(nInside, 20) << "of 64 probes in the slice";
  EXPECT_EQ(0, nOpposite);
  ExpectProbes(p, s, {{9.5, 9.5, false}, {5, 9.5, false}}, "pie");
}

// An arrow with a filled head: the head's middle is inked, the shaft runs to
// the tail, beside the shaft stays blank.
TEST_F(X11Shapes, Arrow) {
  GWDW* p = Open();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(0, _GHMode(p, 1, 0));
  const double dRec[6] = {8, 5, 2, 5, 2, 40};  // tip, tail, head length, opening
  ASSERT_EQ(0, _GArrow(p, dRec, G_LOGICAL | G_ARROW_2PT));
  ExpectProbes(p, Shot(p),
               {{7.3, 5, true}, {4, 5, true}, {2.2, 5, true}, {4, 7, false}, {9, 5, false}},
               "arrow");
}

// Vertical error bars: ink along each bar, none past its ends or beside it;
// a point on the window's edge gets no bar.
TEST_F(X11Shapes, ErrorBars) {
  GWDW* p = Open();
  ASSERT_NE(nullptr, p);
  const double x[3] = {3, 6, 0}, y[3] = {5, 4, 5}, lo[3] = {2, 1, 2}, up[3] = {2, 3, 2};
  ASSERT_EQ(0, _GErrBar(p, x, y, lo, up, 3, G_LOGICAL | G_ERRBAR_VERT));
  ExpectProbes(p, Shot(p),
               {{3, 3.5, true},
                {3, 6.5, true},
                {3, 7.8, false},
                {3, 2.2, false},
                {6, 6.5, true},
                {6, 2.5, false},
                {4.5, 5, false},
                {0.3, 5, false}},
               "error bars");
}

// A filled histogram with error bars: the bars are inked up to their
// contents (two equal neighbours as one flat top), blank above, and the
// error bars rise above the tops.
TEST_F(X11Shapes, HistogramFilledWithErrorBars) {
  GWDW* p = Open();
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(0, _GHMode(p, 1, 0));
  const double dEdges[5] = {1, 3, 5, 7, 9}, dCont[4] = {4, 7, 7, 2}, dErr[4] = {1, 1, 1, 1};
  ASSERT_EQ(0, _GHisto(p, dEdges, dCont, dErr, dErr, 4, G_HIST_SEP));
  ExpectProbes(p, Shot(p),
               {{2.5, 2, true},
                {5, 6, true},
                {8, 1, true},
                {2, 4.7, true},
                {8, 2.7, true},
                {2.5, 5.5, false},
                {5, 8.6, false},
                {8, 3.6, false},
                {0.5, 2, false},
                {9.5, 1, false}},
               "histogram");
}

// A spline through x = 1, 2, 2, 3 is two sections: nothing joins the end of
// the first to the start of the second.
TEST_F(X11Shapes, SplineSplitAtRepeatedX) {
  GWDW* p = Open();
  ASSERT_NE(nullptr, p);
  const double x[4] = {1, 2, 2, 3}, y[4] = {2, 8, 2, 8};
  ASSERT_EQ(0, _GSpline(p, x, y, nullptr, nullptr, nullptr, nullptr, 0, 4, G_LOGICAL));
  ExpectProbes(p, Shot(p),
               {{1, 2, true},
                {2, 8, true},
                {2, 2, true},
                {3, 8, true},
                {2, 5, false},
                {1.5, 5, true},
                {2.5, 5, true}},
               "spline");
}

// A window opened in cm draws in cm at once, before any plot field is set:
// a line 2 cm from the left edge lands 2 cm of pixels from it.
TEST_F(X11Shapes, CmDrawingBeforeAnyScale) {
  const double dLim[4] = {0, 0, 10, 8};
  int iRc = 1;
  GWDW* p = _GOpnWdw("*", "x11cm", dLim, G_CM, &iRc);
  ASSERT_EQ(0, iRc);
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(0, _GLWidth(p, 0, 2 / p->dpc[0]));
  const double d[4] = {2, 1, 2, 7};
  ASSERT_EQ(0, _GLine(p, d, 2, G_CM));
  const Image s = Shot(p);
  const int x = static_cast<int>(std::lround(2 * p->dpc[0]));
  const int yMid = static_cast<int>(std::lround(s.iH - 4 * p->dpc[1]));
  auto InkNear = [&](int px, int py) {
    for (int dx = -2; dx <= 2; ++dx)
      if (s.At(px + dx, py) != kWhite) return true;
    return false;
  };
  EXPECT_TRUE(InkNear(x, yMid));
  EXPECT_FALSE(InkNear(x + 20, yMid));
  EXPECT_FALSE(InkNear(x, s.iH - 2));  // below the line's lower end (1 cm)
}

// A ring of contour at distance 3 from (5, 5): inked along the ring only.
TEST_F(X11Shapes, ContourRing) {
  GWDW* p = Open();
  ASSERT_NE(nullptr, p);
  double x[11], z[121];
  for (int i = 0; i < 11; ++i) x[i] = i;
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j < 11; ++j) z[j + 11 * i] = -std::hypot(i - 5.0, j - 5.0);
  S2DCUT sRing;
  ASSERT_EQ(0, _G2DCutAlloc(1, &sRing, 0));
  sRing.cv[0].value = -3;
  sRing.cv[0].attr.lwidth = 2 / p->dpc[0];
  ASSERT_EQ(0, _G2DContour(p, x, x, z, 11, 11, nullptr, nullptr, &sRing, 0));
  const Image sRingShot = Shot(p);
  ExpectProbes(p, sRingShot,
               {{8, 5, true},
                {5, 2, true},
                {5 + 2.1213, 5 + 2.1213, true},
                {5, 5, false},
                {9.5, 5, false},
                {6.5, 5, false}},
               "contour");
}

// Cluster boxes of 3 x 3 cells at 2, 5, 8 with levels 0, 1, 2 filled solid:
// inked in their intervals, blank below the first level, above the last and
// outside a polygon.
TEST_F(X11Shapes, ClusterBoxes) {
  GWDW* q = Open();
  ASSERT_NE(nullptr, q);
  const double c[3] = {2, 5, 8};
  const double v[9] = {0.5, 1.5, -1,    // x 2: y 2, 5, 8
                       1.5, 0.5, 1.5,   // x 5
                       2.5, 0.5, 1.5};  // x 8
  S2DCUT sCut;
  ASSERT_EQ(0, _G2DCutAlloc(3, &sCut, 0));
  for (int k = 0; k < 3; ++k) {
    sCut.cv[k].value = k;
    sCut.cv[k].attr.hmode = 1;
  }
  S2DWDW w;  // everything but the corner (8, 8)
  ASSERT_EQ(0, _G2DWdwAlloc(3, &w, 0));
  const double dTri[6] = {0, 0, 14, 0, 0, 14};
  std::copy(dTri, dTri + 6, w.pnt.get());
  ASSERT_EQ(0, _G2DWdwLim(&w, 0));
  ASSERT_EQ(0, _G2DCluster(q, c, c, v, 3, 3, nullptr, &w, &sCut, 0));
  const Image sBoxes = Shot(q);
  // Interval 0 boxes are half the cell (about 1.5 units), interval 1 boxes whole.
  ExpectProbes(q, sBoxes,
               {{2, 2, true},
                {2.6, 2, true},
                {3.0, 2, false},  // small box
                {2, 5, true},
                {3.3, 5, true},  // large box
                {2, 8, false},   // below the first level
                {8, 2, false},   // above the last
                {8, 8, false},   // outside the polygon
                {5, 8, true}},
               "cluster");
}

}  // namespace
}  // namespace hv
