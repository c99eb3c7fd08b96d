// Two-dimensional data: level lists (S2DCUT) and polygon windows (S2DWDW),
// and the contour and cluster plots of a value z on a rectangular grid that
// use them. All coordinates are logical.
#pragma once

#include <cfloat>
#include <memory>

#include "graphics/graphics.h"

namespace hv {

// Mode bits of S2DCUT::mode.
inline constexpr int G_2D_KIND = 0xF;  // 1 cluster, 2 contour, 3 not drawn
inline constexpr int G_2D_CLUSTER = 1;
inline constexpr int G_2D_CONTOUR = 2;
inline constexpr int G_2D_CELLS = 0xF0;    // how cluster cells are drawn:
inline constexpr int G_2D_FULL = 0x10;     //   filled edge to edge
inline constexpr int G_2D_SCATTER = 0x20;  //   as one point each
inline constexpr int G_2D_EDGES = 0x100;   // x and y hold bin edges; cells at the centres
inline constexpr int G_2D_SQRT = 0x1000;   // box sizes grow with the square root

// One level: its value, the number of cells the cluster plot found in the
// interval above it, and what it is drawn with.
struct S2DCUTITEM {
  double value = 0;
  int count = 0;
  GFXATTR attr;
};

// A level list.
struct S2DCUT {
  double lim[2] = {-DBL_MAX, DBL_MAX};  // smallest and largest value once computed
  int mode = 0;
  int ncv = 0;
  std::unique_ptr<S2DCUTITEM[]> cv;
};

// A closed polygon: its bounding box and nPnt x, y pairs.
struct S2DWDW {
  double lim[4] = {-DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX};
  int nPnt = 0;
  std::unique_ptr<double[]> pnt;
};

// Level lists. Failures are reported unless G_QUIET is given.
int _G2DCutAlloc(int iCount, S2DCUT* pCut, int iFlags);
int _G2DCutFree(S2DCUT* pCut, int iFlags);
int _G2DCutInit(S2DCUT* pCut, int iFlags);
int _G2DCutDup(const S2DCUT* pSrc, S2DCUT* pDst, int iFlags);
int _G2DCutAscend(S2DCUT* pCut, int iFlags);
int _G2DCutLim(S2DCUT* pCut, int iFlags);
// The interval of x in an ascending list: -1 below the first value, ncv
// above the last, else the last i (never the last item) with value[i] <= x.
// A list of fewer than two items gives INT_MIN + 1.
[[nodiscard]] int _G2DCutInterval(const S2DCUT* pCut, int iFlags, double x);
int _G2DCutInspect(const S2DCUT* pCut, int iFlags);

// Polygon windows.
int _G2DWdwAlloc(int iCount, S2DWDW* pWdw, int iFlags);
int _G2DWdwFree(S2DWDW* pWdw, int iFlags);
int _G2DWdwInit(S2DWDW* pWdw, int iFlags);
int _G2DWdwDup(const S2DWDW* pSrc, S2DWDW* pDst, int iFlags);
int _G2DWdwLim(S2DWDW* pWdw, int iFlags);
// 1 when dPt (x, y) lies inside the polygon, 0 outside, GErr(kGErrAddress)
// for a null argument. A point on or beyond the bounding box is outside;
// inside it the even-odd rule decides, with an edge counted when it crosses
// the point's row strictly to the left of the point (rows half open).
[[nodiscard]] int _G2DWdwTest(const double* dPt, const S2DWDW* pWdw, int iFlags);
int _G2DWdwInspect(const S2DWDW* pWdw, int iFlags);

// Contour lines and cluster plots of z (z of (x_i, y_j) at j + ny i).
// dLimits: x-low, x-high, y-low, y-high, z-low, z-high, or null for none;
// pPoly restricts to the points inside it, null for none. Values that are
// not finite or -DBL_MAX are missing.
[[nodiscard]] int _G2DContour(GWDW* pW, const double* dX, const double* dY, const double* dZ,
                              int nx, int ny, const double* dLimits, const S2DWDW* pPoly,
                              const S2DCUT* pCut, int iFlags);
[[nodiscard]] int _G2DCluster(GWDW* pW, const double* dX, const double* dY, const double* dZ,
                              int nx, int ny, const double* dLimits, const S2DWDW* pPoly,
                              const S2DCUT* pCut, int iFlags);

}  // namespace hv
