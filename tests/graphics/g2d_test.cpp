// 2D data: level lists, the point-in-polygon test, contour lines traced on
// small grids with crossings worked out by hand, cluster boxes per interval
// and the statuses of bad input, through a device that notes its calls.
#include "graphics/g2d.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "gtestutil.h"

namespace hv::gtest {
namespace {

// Rounds to 1e-4 cm and spells a point "x,y".
std::string Pt(double x, double y) {
  char c[64];
  std::snprintf(c, sizeof c, "%.4f,%.4f", std::round(x * 1e4) / 1e4 + 0.0,
                std::round(y * 1e4) / 1e4 + 0.0);
  return c;
}

// Notes polylines (their points, closed or not), filled polygons with the
// hatch mode in force, and point sets.
class NoteDevice final : public SilentDevice {
 public:
  struct Line {
    std::vector<std::string> pts;
    bool bClosed;
  };
  std::vector<Line> lLines;
  std::vector<std::pair<int, std::vector<std::string>>> lFills;  // hmode, corners
  std::vector<std::string> lPoints;

  int Polyline(GWDW& sW, std::span<const double> d, bool bClosed, int) override {
    lLines.push_back({Cm(sW, d), bClosed});
    return 0;
  }
  int FillPolygon(GWDW& sW, std::span<const double> d, int) override {
    lFills.emplace_back(sW.attr.hmode, Cm(sW, d));
    return 0;
  }
  int Points(GWDW& sW, std::span<const double> d, int) override {
    for (const auto& c : Cm(sW, d)) lPoints.push_back(c);
    return 0;
  }

 private:
  static std::vector<std::string> Cm(const GWDW& sW, std::span<const double> d) {
    std::vector<std::string> c;
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
      const double* m = sW.d2cm;
      c.push_back(Pt(m[0] * d[i] + m[1] * d[i + 1] + m[2], m[3] * d[i] + m[4] * d[i + 1] + m[5]));
    }
    return c;
  }
};

class Graphics2D : public GraphicsTest {
 protected:
  // A 10 x 8 cm window whose logical units are cm, on a NoteDevice.
  NoteDevice* Open() { return OpenOnDevice<NoteDevice>(pW); }
  GWDW* pW = nullptr;
};

S2DCUT Levels(const std::vector<double>& dV, int iMode = 0) {
  S2DCUT s;
  EXPECT_EQ(0, _G2DCutAlloc(static_cast<int>(dV.size()), &s, G_QUIET));
  for (std::size_t k = 0; k < dV.size(); ++k) {
    s.cv[k].value = dV[k];
    // Tells the level apart on the device and in the window afterwards.
    s.cv[k].attr.hmode = static_cast<int>(k) + 1;
    s.cv[k].attr.lwidth = 0.01 * static_cast<double>(k + 1);
  }
  s.mode = iMode;
  return s;
}

TEST(G2DCut, IntervalSortingAndCopies) {
  S2DCUT s = Levels({20, 0, 10});
  ASSERT_EQ(0, _G2DCutAscend(&s, 0));
  // Each value keeps its attributes when items move.
  EXPECT_EQ(0, s.cv[0].value);
  EXPECT_EQ(2, s.cv[0].attr.hmode);
  EXPECT_EQ(3, s.cv[1].attr.hmode);
  EXPECT_EQ(1, s.cv[2].attr.hmode);
  ASSERT_EQ(0, _G2DCutLim(&s, 0));
  EXPECT_EQ(0, s.lim[0]);
  EXPECT_EQ(20, s.lim[1]);
  const struct {
    double x;
    int h;
  } kCases[] = {{-1, -1}, {0, 0}, {5, 0}, {10, 1}, {20, 1}, {25, 3}};
  for (const auto& c : kCases) EXPECT_EQ(c.h, _G2DCutInterval(&s, 0, c.x)) << c.x;

  // A larger list sorted against std::sort.
  std::vector<double> dV;
  for (int k = 0; k < 37; ++k) dV.push_back(std::fmod(k * 7.3, 11.0));
  S2DCUT sBig = Levels(dV);
  ASSERT_EQ(0, _G2DCutAscend(&sBig, 0));
  std::sort(dV.begin(), dV.end());
  for (int k = 0; k < 37; ++k) EXPECT_EQ(dV[k], sBig.cv[k].value);

  S2DCUT sCopy;
  ASSERT_EQ(0, _G2DCutDup(&s, &sCopy, 0));
  s.cv[0].value = 99;
  EXPECT_EQ(0, sCopy.cv[0].value);
  EXPECT_EQ(3, sCopy.ncv);

  S2DCUT sOne = Levels({1});
  EXPECT_EQ(INT_MIN + 1, _G2DCutInterval(&sOne, 0, 1));
  EXPECT_EQ(GErr(kGErrCuts), _G2DCutAlloc(0, &sOne, G_QUIET));
  EXPECT_EQ(GErr(kGErrAddress), _G2DCutAlloc(2, nullptr, G_QUIET));
  S2DWDW w;
  EXPECT_EQ(GErr(kGErr2DPoints), _G2DWdwAlloc(0, &w, G_QUIET));
}

// An L-shaped (concave) polygon: the square 0..4 without its upper right
// quarter 2..4 x 2..4.
S2DWDW LShape(bool bLim) {
  S2DWDW w;
  const double d[] = {0, 0, 4, 0, 4, 2, 2, 2, 2, 4, 0, 4};
  EXPECT_EQ(0, _G2DWdwAlloc(6, &w, 0));
  std::copy(std::begin(d), std::end(d), w.pnt.get());
  if (bLim) {
    EXPECT_EQ(0, _G2DWdwLim(&w, 0));
  }
  return w;
}

TEST(G2DWdw, PointInConcavePolygon) {
  const S2DWDW w = LShape(true);
  EXPECT_EQ(0, w.lim[0]);
  EXPECT_EQ(4, w.lim[3]);
  // Boundary points: the bounding box is outside; on the inner edges a
  // crossing counts only strictly left of the point and rows are half open
  // (an edge holds its lower end, not its upper one).
  const struct {
    double x, y;
    int iIn;
  } kCases[] = {
      {1, 1, 1},   {3, 1, 1},     {1, 3, 1},                 // each arm
      {3, 3, 0},                                             // the notch
      {0, 1, 0},   {4, 1, 0},     {1, 0, 0},     {1, 4, 0},  // bounding box edges
      {2, 3, 1},  // on the notch's left edge: the crossing at x = 2 is not left of it
      {3, 2, 0},  // on the notch's lower edge: a row belongs with the rows above it
      {2, 2, 1},  // the inner vertex
      {2.5, 3, 0}, {1.999, 3, 1}, {3, 2.001, 0}, {3, 1.999, 1}, {NAN, 1, 0}, {1, INFINITY, 0},
  };
  for (const auto& c : kCases) {
    const double d[2] = {c.x, c.y};
    EXPECT_EQ(c.iIn, _G2DWdwTest(d, &w, 0)) << c.x << "," << c.y;
  }
  // Bounding box not computed: the polygon alone decides, its edges too.
  const S2DWDW wWide = LShape(false);
  // A point on the right edge sees the left one left of it (inside); one on
  // the left edge sees no crossing strictly left of it (outside).
  const double dEdge[2] = {4, 1};
  const double dLeft[2] = {0, 1};
  EXPECT_EQ(1, _G2DWdwTest(dEdge, &wWide, 0));
  EXPECT_EQ(0, _G2DWdwTest(dLeft, &wWide, 0));
  const double dIn[2] = {0.5, 3.5};
  EXPECT_EQ(1, _G2DWdwTest(dIn, &wWide, 0));
  EXPECT_EQ(GErr(kGErrAddress), _G2DWdwTest(nullptr, &w, 0));

  // A self-intersecting bow tie: the even-odd rule takes both lobes.
  S2DWDW wBow;
  ASSERT_EQ(0, _G2DWdwAlloc(4, &wBow, 0));
  const double dBow[] = {0, 0, 4, 4, 4, 0, 0, 4};
  std::copy(std::begin(dBow), std::end(dBow), wBow.pnt.get());
  ASSERT_EQ(0, _G2DWdwLim(&wBow, 0));
  const double dLobe[2] = {0.5, 2}, dRight[2] = {3.5, 2}, dTop[2] = {2, 3.5};
  EXPECT_EQ(1, _G2DWdwTest(dLobe, &wBow, 0));
  EXPECT_EQ(1, _G2DWdwTest(dRight, &wBow, 0));
  EXPECT_EQ(0, _G2DWdwTest(dTop, &wBow, 0));

  S2DWDW wCopy;
  ASSERT_EQ(0, _G2DWdwDup(&w, &wCopy, 0));
  EXPECT_EQ(6, wCopy.nPnt);
  EXPECT_EQ(1, _G2DWdwTest(dIn, &wCopy, 0));
}

// A polyline's points as a set, with its count and closedness.
struct Seen {
  std::size_t n;
  bool bClosed;
  std::set<std::string> pts;
};
// A closed polyline reaches the device with its first point repeated at the end.
Seen Look(const NoteDevice::Line& l) {
  const bool bClosed = l.bClosed || (l.pts.size() > 2 && l.pts.front() == l.pts.back());
  const std::size_t n = l.pts.size() - (bClosed && !l.bClosed ? 1 : 0);
  return {n, bClosed, std::set<std::string>(l.pts.begin(), l.pts.begin() + static_cast<long>(n))};
}

TEST_F(Graphics2D, ContourLinesOnSmallGrids) {
  const double x3[3] = {0, 1, 2}, y3[3] = {0, 1, 2};
  const double x2[2] = {0, 1}, y2[2] = {0, 1};
  const double t = 2.0 / 3, u = 4.0 / 3;  // spoke crossings of the hill at 0.5
  // z index j + 3 i: a hill of 1 in the middle of zeros.
  auto hill = [](double dCorner) {
    std::vector<double> z(9, 0.0);
    z[4] = 1;
    z[0] = dCorner;
    return z;
  };
  struct Case {
    const char* cName;
    std::vector<double> z;
    int nx;
    double v;
    std::vector<Seen> want;
  } kCases[] = {
      // Closes round the hill: one polyline of 4 cell-edge and 4 spoke crossings.
      {"closed",
       hill(0),
       3,
       0.5,
       {{8,
         true,
         {Pt(1, 0.5), Pt(t, t), Pt(0.5, 1), Pt(t, u), Pt(1, 1.5), Pt(u, u), Pt(1.5, 1),
          Pt(u, t)}}}},
      // A missing corner takes its cell out: the line is open there.
      {"nan",
       hill(NAN),
       3,
       0.5,
       {{7,
         false,
         {Pt(1, 0.5), Pt(0.5, 1), Pt(t, u), Pt(1, 1.5), Pt(u, u), Pt(1.5, 1), Pt(u, t)}}}},
      {"missing",
       hill(-DBL_MAX),
       3,
       0.5,
       {{7,
         false,
         {Pt(1, 0.5), Pt(0.5, 1), Pt(t, u), Pt(1, 1.5), Pt(u, u), Pt(1.5, 1), Pt(u, t)}}}},
      // A level equal to the top: the top counts as below, nothing is crossed.
      {"equal", hill(0), 3, 1.0, {}},
      // Saddle (z 1 at (0,0) and (1,1), 0 at the others; centre 0.5). Level
      // 0.4: the centre is above, the lines cut off the low corners.
      {"saddle-low",
       {1, 0, 0, 1},
       2,
       0.4,
       {{3, false, {Pt(0, 0.6), Pt(0.4, 0.6), Pt(0.4, 1)}},
        {3, false, {Pt(0.6, 0), Pt(0.6, 0.4), Pt(1, 0.4)}}}},
      // Level 0.6: the centre is below, the lines cut off the high corners.
      {"saddle-high",
       {1, 0, 0, 1},
       2,
       0.6,
       {{3, false, {Pt(0, 0.4), Pt(0.4, 0.4), Pt(0.4, 0)}},
        {3, false, {Pt(0.6, 1), Pt(0.6, 0.6), Pt(1, 0.6)}}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cName);
    NoteDevice* pDev = Open();
    ASSERT_NE(nullptr, pDev);
    const S2DCUT s = Levels({c.v});
    const double* x = c.nx == 3 ? x3 : x2;
    const double* y = c.nx == 3 ? y3 : y2;
    ASSERT_EQ(0, _G2DContour(pW, x, y, c.z.data(), c.nx, c.nx, nullptr, nullptr, &s, 0));
    std::vector<Seen> got;
    for (const auto& l : pDev->lLines) got.push_back(Look(l));
    ASSERT_EQ(c.want.size(), got.size());
    for (const auto& w : c.want) {
      const bool bFound = std::any_of(got.begin(), got.end(), [&](const Seen& g) {
        return g.n == w.n && g.bClosed == w.bClosed && g.pts == w.pts;
      });
      std::string cGot;
      for (const auto& g : got) {
        cGot += g.bClosed ? "closed:" : "open:";
        for (const auto& q : g.pts) cGot += " " + q;
        cGot += "\n";
      }
      EXPECT_TRUE(bFound) << "line through " << *w.pts.begin() << "; got\n" << cGot;
    }
    // The level's line width is not the window's afterwards.
    EXPECT_EQ(0, pW->attr.lwidth);
    _GFreeWdw(pW, 0);
  }
}

TEST_F(Graphics2D, ContourOnALargerGridJoinsIntoFewLines) {
  NoteDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  // A cone: every level is one closed ring of many segments.
  const int n = 41;
  std::vector<double> x(n), z(n * n);
  for (int i = 0; i < n; ++i) x[i] = i * 0.2;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) z[j + n * i] = -std::hypot(i - 20.0, j - 20.0);
  const S2DCUT s = Levels({-15.5, -10.5, -5.5});
  const double dLim[6] = {-1, 100, -1, 100, -DBL_MAX, DBL_MAX};
  ASSERT_EQ(0, _G2DContour(pW, x.data(), x.data(), z.data(), n, n, dLim, nullptr, &s, 0));
  ASSERT_EQ(3u, pDev->lLines.size());
  for (const auto& l : pDev->lLines) {
    EXPECT_TRUE(Look(l).bClosed);
    EXPECT_GT(l.pts.size(), 40u);
  }
  // A polygon window cuts the rings open where it excludes points.
  pDev->lLines.clear();
  S2DWDW w;
  ASSERT_EQ(0, _G2DWdwAlloc(3, &w, 0));
  const double dTri[] = {-1, -1, 9, -1, -1, 9};
  std::copy(std::begin(dTri), std::end(dTri), w.pnt.get());
  ASSERT_EQ(0, _G2DWdwLim(&w, 0));
  ASSERT_EQ(0, _G2DContour(pW, x.data(), x.data(), z.data(), n, n, nullptr, &w, &s, 0));
  ASSERT_FALSE(pDev->lLines.empty());
  for (const auto& l : pDev->lLines) {
    EXPECT_FALSE(Look(l).bClosed);
    for (const auto& p : l.pts) {
      double px = 0, py = 0;
      ASSERT_EQ(2, std::sscanf(p.c_str(), "%lf,%lf", &px, &py));
      EXPECT_LE(px + py, 8.0 + 1e-9) << p;
    }
  }
}

TEST_F(Graphics2D, ClusterBoxesPerInterval) {
  // x 0, 1, 2 and y 0, 1: 1 cm apart, boxes 0.99 cm times k / 3.
  const double x[3] = {0, 1, 2}, y[2] = {0, 1};
  // z index j + 2 i: (0,0) 5, (0,1) 15, (1,0) 30, (1,1) -1, (2,0) 31, (2,1) 0.
  const double z[6] = {5, 15, 30, -1, 31, 0};
  auto box = [](double cx, double cy, double s) {
    const double h = 0.99 * s / 2;
    return std::vector<std::string>{Pt(cx - h, cy - h), Pt(cx + h, cy - h), Pt(cx + h, cy + h),
                                    Pt(cx - h, cy + h)};
  };
  {
    NoteDevice* pDev = Open();
    ASSERT_NE(nullptr, pDev);
    const S2DCUT s = Levels({30, 0, 20, 10});  // sorted by the plot: 0 10 20 30
    ASSERT_EQ(0, _G2DCluster(pW, x, y, z, 3, 2, nullptr, nullptr, &s, 0));
    // Hatch modes are those of the lower level: 0 -> 2, 10 -> 4, 20 -> 3.
    const std::vector<std::pair<int, std::vector<std::string>>> want = {{2, box(0, 0, 1.0 / 3)},
                                                                        {2, box(2, 1, 1.0 / 3)},
                                                                        {4, box(0, 1, 2.0 / 3)},
                                                                        {3, box(1, 0, 1)}};
    EXPECT_EQ(want, pDev->lFills);
    EXPECT_EQ(0, pW->attr.hmode);
    _GFreeWdw(pW, 0);
  }
  {
    // Square-root sizes, edge-to-edge cells, points.
    NoteDevice* pDev = Open();
    ASSERT_NE(nullptr, pDev);
    const S2DCUT sSqrt = Levels({0, 10, 20, 30}, G_2D_SQRT);
    ASSERT_EQ(0, _G2DCluster(pW, x, y, z, 3, 2, nullptr, nullptr, &sSqrt, 0));
    ASSERT_EQ(4u, pDev->lFills.size());
    EXPECT_EQ(box(0, 1, std::sqrt(2.0 / 3)), pDev->lFills[2].second);
    pDev->lFills.clear();
    const S2DCUT sFull = Levels({0, 10, 20, 30}, G_2D_FULL);
    ASSERT_EQ(0, _G2DCluster(pW, x, y, z, 3, 2, nullptr, nullptr, &sFull, 0));
    ASSERT_EQ(4u, pDev->lFills.size());
    const std::vector<std::string> dFull = {Pt(-0.5, -0.5), Pt(0.5, -0.5), Pt(0.5, 0.5),
                                            Pt(-0.5, 0.5)};
    EXPECT_EQ(dFull, pDev->lFills[0].second);
    const std::vector<std::string> dFull2 = {Pt(1.5, 0.5), Pt(2.5, 0.5), Pt(2.5, 1.5),
                                             Pt(1.5, 1.5)};
    EXPECT_EQ(dFull2, pDev->lFills[1].second);
    pDev->lFills.clear();
    const S2DCUT sScat = Levels({0, 10, 20, 30}, G_2D_SCATTER);
    ASSERT_EQ(0, _G2DCluster(pW, x, y, z, 3, 2, nullptr, nullptr, &sScat, 0));
    EXPECT_TRUE(pDev->lFills.empty());
    const std::vector<std::string> dPts = {Pt(0, 0), Pt(2, 1), Pt(0, 1), Pt(1, 0)};
    EXPECT_EQ(dPts, pDev->lPoints);

    // A polygon window excludes the cells whose centre is outside it, even
    // when the cell overlaps it: the triangle below x + y = 0.9 reaches into
    // the cells of (1, 0) and (0, 1) but holds only the centre (0, 0).
    pDev->lFills.clear();
    S2DWDW w;
    ASSERT_EQ(0, _G2DWdwAlloc(3, &w, 0));
    const double dTri[] = {-0.5, -0.5, 1.4, -0.5, -0.5, 1.4};
    std::copy(std::begin(dTri), std::end(dTri), w.pnt.get());
    ASSERT_EQ(0, _G2DWdwLim(&w, 0));
    const S2DCUT s = Levels({0, 10, 20, 30});
    ASSERT_EQ(0, _G2DCluster(pW, x, y, z, 3, 2, nullptr, &w, &s, 0));
    ASSERT_EQ(1u, pDev->lFills.size());
    EXPECT_EQ(box(0, 0, 1.0 / 3), pDev->lFills[0].second);
    _GFreeWdw(pW, 0);
  }
}

TEST_F(Graphics2D, BadInputStatuses) {
  NoteDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  const double x[5] = {0, 1, 2, 3, 4}, y[5] = {0, 1, 2, 3, 4};
  std::vector<double> z(25, 1.0);
  const S2DCUT s2 = Levels({0.5, 2});
  const S2DCUT s1 = Levels({0.5});
  const S2DCUT s0;
  const double dOut[6] = {10, 20, 10, 20, -DBL_MAX, DBL_MAX};
  using Fn = int (*)(GWDW*, const double*, const double*, const double*, int, int, const double*,
                     const S2DWDW*, const S2DCUT*, int);
  const struct {
    const char* cName;
    Fn f;
    GWDW* w;
    const double* z;
    int nx, ny;
    const double* lim;
    const S2DCUT* c;
    int iRc;
  } kCases[] = {
      {"contour no window", _G2DContour, nullptr, z.data(), 5, 5, nullptr, &s2, GErr(kGErrHandle)},
      {"contour no z", _G2DContour, pW, nullptr, 5, 5, nullptr, &s2, GErr(kGErrAddress)},
      {"contour no levels", _G2DContour, pW, z.data(), 5, 5, nullptr, nullptr, GErr(kGErrAddress)},
      {"contour 1 x 5", _G2DContour, pW, z.data(), 1, 5, nullptr, &s2, GErr(kGErrPoints)},
      {"contour empty list", _G2DContour, pW, z.data(), 5, 5, nullptr, &s0, GErr(kGErrCuts)},
      {"contour nothing in limits", _G2DContour, pW, z.data(), 5, 5, dOut, &s2, 0},
      {"cluster no window", _G2DCluster, nullptr, z.data(), 5, 5, nullptr, &s2, GErr(kGErrHandle)},
      {"cluster 5 x 1", _G2DCluster, pW, z.data(), 5, 1, nullptr, &s2, GErr(kGErrPoints)},
      {"cluster one level", _G2DCluster, pW, z.data(), 5, 5, nullptr, &s1, GErr(kGErrCuts)},
      {"cluster nothing in limits", _G2DCluster, pW, z.data(), 5, 5, dOut, &s2,
       GErr(kGErrNo2DValues)},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.iRc, c.f(c.w, x, y, c.z, c.nx, c.ny, c.lim, nullptr, c.c, G_QUIET)) << c.cName;
  EXPECT_TRUE(pDev->lLines.empty());
  EXPECT_TRUE(pDev->lFills.empty());

  // Non-finite z everywhere and levels given twice or out of order: nothing
  // broken reaches the device, every point drawn is finite.
  std::vector<double> zBad(25, NAN);
  zBad[6] = 0;
  zBad[7] = 3;
  zBad[11] = INFINITY;
  const S2DCUT sOdd = Levels({2, 1, 1});
  EXPECT_EQ(0, _G2DContour(pW, x, y, zBad.data(), 5, 5, nullptr, nullptr, &sOdd, 0));
  EXPECT_TRUE(pDev->lLines.empty());
  EXPECT_EQ(0, _G2DCluster(pW, x, y, zBad.data(), 5, 5, nullptr, nullptr, &sOdd, 0));
  EXPECT_TRUE(pDev->lFills.empty());  // 0 and 3 lie outside 1 .. 2
  // Duplicated levels: the empty interval between them holds nothing.
  zBad[7] = 1;
  EXPECT_EQ(0, _G2DCluster(pW, x, y, zBad.data(), 5, 5, nullptr, nullptr, &sOdd, 0));
  ASSERT_EQ(1u, pDev->lFills.size());
  EXPECT_EQ(3, pDev->lFills[0].first);  // the second 1 after sorting: its item was the third
}

}  // namespace
}  // namespace hv::gtest
