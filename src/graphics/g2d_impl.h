// Internals shared by the contour and cluster plots: argument checks, the
// cell positions of a grid (the points, or the bin centres) and which grid
// points take part.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "graphics/g2d.h"

namespace hv {

// The positions of the cells along one axis: the n values themselves, or
// with bin edges (n + 1 values) the centres, kept in dBuf.
inline const double* G2DPositions(const double* dIn, int n, bool bEdges,
                                  std::vector<double>& dBuf) {
  if (!bEdges) return dIn;
  dBuf.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) dBuf[i] = (dIn[i] + dIn[i + 1]) / 2;
  return dBuf.data();
}

// Which grid points take part: a finite value (not the missing -DBL_MAX)
// inside the limits (edges included) and, when a polygon is given, inside it.
struct G2DFilter {
  const double* dLim = nullptr;   // six limits or null
  const S2DWDW* pPoly = nullptr;  // null: no restriction

  [[nodiscard]] bool Takes(double x, double y, double z) const {
    if (!std::isfinite(z) || z == -DBL_MAX) return false;
    if (dLim != nullptr && !(x >= dLim[0] && x <= dLim[1] && y >= dLim[2] && y <= dLim[3] &&
                             z >= dLim[4] && z <= dLim[5]))
      return false;
    if (pPoly == nullptr) return true;
    const double d[2] = {x, y};
    return _G2DWdwTest(d, pPoly, 0) == 1;
  }
};

}  // namespace hv
