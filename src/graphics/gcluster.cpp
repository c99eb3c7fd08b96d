// Cluster plots: every grid cell whose value falls into one of the
// intervals of an ascending level list is drawn in cm with the attributes of
// the interval's lower level, as a box whose size grows with the interval
// number, as a box filling the cell edge to edge, or as a point, each
// interval's boxes in one call. Cells are
// sorted into their intervals once (a counting sort), so the drawing costs
// time linear in the cells whatever the number of levels.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/g2d.h"
#include "graphics/g2d_impl.h"
#include "graphics/graphics_impl.h"
#include "util/cancel.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr int kAttrs =
    G_ATTR_RGB | G_ATTR_HMODE | G_ATTR_LMODE | G_ATTR_HWIDTH | G_ATTR_LWIDTH | G_ATTR_FCT;

// The cm positions of n logical values along one axis (the other
// coordinate held at dOther): dOut[k] for dIn[k].
int AxisCm(GWDW* pW, const double* dIn, int n, double dOther, bool bY, std::vector<double>& dPts,
           std::vector<double>& dOut) {
  dPts.resize(2 * static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    dPts[2 * k] = bY ? dOther : dIn[k];
    dPts[2 * k + 1] = bY ? dIn[k] : dOther;
  }
  if (int iRc = _GCoord(pW, dPts.data(), dPts.data(), n, 1); iRc != 0) return iRc;
  dOut.resize(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) dOut[k] = dPts[2 * k + (bY ? 1 : 0)];
  return 0;
}

// 0.99 times the smallest distance between neighbouring cm positions.
double BoxSize(const std::vector<double>& d, int k0, int k1) {
  double dMin = HUGE_VAL;
  for (int k = k0; k < k1; ++k) dMin = std::min(dMin, std::fabs(d[k + 1] - d[k]));
  return std::isfinite(dMin) ? 0.99 * dMin : 0;
}

// Half-way to the neighbouring centres of centre k; at the ends of [k0, k1]
// the inner gap serves on both sides.
void CellSpan(const std::vector<double>& d, int k, int k0, int k1, double& dLo, double& dHi) {
  if (k0 == k1) {
    dLo = dHi = d[k];
    return;
  }
  const double dBefore = k > k0 ? (d[k] - d[k - 1]) / 2 : (d[k + 1] - d[k]) / 2;
  const double dAfter = k < k1 ? (d[k + 1] - d[k]) / 2 : (d[k] - d[k - 1]) / 2;
  dLo = d[k] - dBefore;
  dHi = d[k] + dAfter;
}

}  // namespace

int _G2DCluster(GWDW* pW, const double* dX, const double* dY, const double* dZ, int nx, int ny,
                const double* dLimits, const S2DWDW* pPoly, const S2DCUT* pCut, int iFlags) {
  TraceScope sTr("gcluster(_G2DCluster)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dX == nullptr || dY == nullptr || dZ == nullptr || pCut == nullptr) return GErr(kGErrAddress);
  if (nx < 2 || ny < 2) return GErr(kGErrPoints);
  if (pCut->ncv < 2 || !pCut->cv) return GErr(kGErrCuts);
  const int iSub = (iFlags & (G_TRACE | G_QUIET | G_NORECORD));
  return OutOfMemoryGuard([&]() -> int {
    S2DCUT sCut;
    if (int iRc = _G2DCutDup(pCut, &sCut, iSub); iRc != 0) return iRc;
    (void)_G2DCutAscend(&sCut, iSub);
    (void)_G2DCutLim(&sCut, iSub);
    const int nCv = sCut.ncv;
    const int iCells = sCut.mode & G_2D_CELLS;
    const bool bEdges = (sCut.mode & G_2D_EDGES) != 0;

    std::vector<double> xBuf, yBuf;
    const double* x = G2DPositions(dX, nx, bEdges, xBuf);
    const double* y = G2DPositions(dY, ny, bEdges, yBuf);
    const G2DFilter sF{dLimits, pPoly != nullptr && pPoly->nPnt >= 3 ? pPoly : nullptr};

    // Interval of each cell (h + 1, 0 when not drawn), counts per interval
    // and the range of the drawn indexes.
    // Small cell records: a grid of 4000 x 4000 cells must not cost more
    // than its z values do. Intervals fit 16 bits, cell indexes 32.
    const std::size_t nCell = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    if (nCv > 65535 || nCell > UINT32_MAX) {
      errno = ENOMEM;
      return GErr(kGErrSystem);
    }
    std::vector<uint16_t> iCell(nCell, 0);
    bool bAny = false;
    int i0 = nx, i1 = -1, j0 = ny, j1 = -1;
    for (int i = 0; i < nx; ++i) {
      for (int j = 0; j < ny; ++j) {
        const std::size_t k = static_cast<std::size_t>(j) + static_cast<std::size_t>(ny) * i;
        if (!sF.Takes(x[i], y[j], dZ[k])) continue;
        bAny = true;
        const int h = _G2DCutInterval(&sCut, iSub, dZ[k]);
        if (h < 0 || h >= nCv - 1) continue;
        iCell[k] = static_cast<uint16_t>(h + 1);
        ++sCut.cv[h].count;
        i0 = std::min(i0, i);
        i1 = std::max(i1, i);
        j0 = std::min(j0, j);
        j1 = std::max(j1, j);
      }
    }
    if (!bAny) return GErr(kGErrNo2DValues);
    if (i1 < 0) return _GFlush(pW, iSub);
    if (i0 == i1) {
      i0 = std::max(0, i0 - 1);
      i1 = std::min(nx - 1, i1 + 1);
    }
    if (j0 == j1) {
      j0 = std::max(0, j0 - 1);
      j1 = std::min(ny - 1, j1 + 1);
    }

    // Cell centres in cm along each axis over the drawn range and one more
    // on each side (the neighbours of edge-to-edge cells); the box sizes
    // from the spacing inside the drawn range (of the bin edges with them).
    const int a0 = std::max(0, i0 - 1), a1 = std::min(nx - 1, i1 + 1);
    const int b0 = std::max(0, j0 - 1), b1 = std::min(ny - 1, j1 + 1);
    GPtsBuf sPts(*pW), sXc(*pW), sYc(*pW), sEdge(*pW);
    std::vector<double>& xc = sXc.d;
    std::vector<double>& yc = sYc.d;
    if (int iRc = AxisCm(pW, x + a0, a1 - a0 + 1, y[j0], false, sPts.d, xc); iRc != 0) return iRc;
    if (int iRc = AxisCm(pW, y + b0, b1 - b0 + 1, x[i0], true, sPts.d, yc); iRc != 0) return iRc;
    double dBoxX = 0, dBoxY = 0;
    if (bEdges) {
      if (int iRc = AxisCm(pW, dX + i0, i1 - i0 + 2, y[j0], false, sPts.d, sEdge.d); iRc != 0)
        return iRc;
      dBoxX = BoxSize(sEdge.d, 0, i1 - i0 + 1);
      if (int iRc = AxisCm(pW, dY + j0, j1 - j0 + 2, x[i0], true, sPts.d, sEdge.d); iRc != 0)
        return iRc;
      dBoxY = BoxSize(sEdge.d, 0, j1 - j0 + 1);
    } else {
      dBoxX = BoxSize(xc, i0 - a0, i1 - a0);
      dBoxY = BoxSize(yc, j0 - b0, j1 - b0);
    }

    // Cells sorted by interval.
    std::vector<std::size_t> iStart(static_cast<std::size_t>(nCv) + 1, 0);
    for (int h = 0; h + 1 < nCv; ++h) iStart[h + 1] = iStart[h] + sCut.cv[h].count;
    std::vector<uint32_t> iOrder(iStart[nCv - 1]);
    {
      std::vector<std::size_t> iNext(iStart.begin(), iStart.end() - 1);
      for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
          const std::size_t k = static_cast<std::size_t>(j) + static_cast<std::size_t>(ny) * i;
          if (iCell[k] > 0) iOrder[iNext[iCell[k] - 1]++] = static_cast<uint32_t>(k);
        }
    }
    std::vector<uint16_t>().swap(iCell);

    GAttrScope sAttr(pW, G_ATTR_ALL, iSub);
    const int iCm = iSub | G_CM;
    int iRc = 0;
    auto keep = [&iRc](int iNew) {
      if (iRc == 0) iRc = iNew;
    };
    for (int k = 1; k < nCv; ++k) {
      const int h = k - 1;
      if (sCut.cv[h].count == 0) continue;
      CancelPoll();
      keep(_GGfxAttrSet(pW, &sCut.cv[h].attr, kAttrs | iSub));
      double f = static_cast<double>(k) / (nCv - 1);
      if ((sCut.mode & G_2D_SQRT) != 0) f = std::sqrt(f);
      const double hx = dBoxX * f / 2, hy = dBoxY * f / 2;
      std::vector<double>& d = sPts.d;
      d.clear();
      // Drawn a bounded number of cells at a time, so that the boxes of a
      // large interval do not all sit in memory at once.
      constexpr std::size_t kChunk = 1 << 16;
      auto flush = [&] {
        const int n = static_cast<int>(d.size() / (iCells == G_2D_SCATTER ? 2 : 4));
        if (n > 0)
          keep(iCells == G_2D_SCATTER ? _GPoint(pW, d.data(), n, iCm)
                                      : _GBoxes(pW, d.data(), n, iCm));
        d.clear();
      };
      for (std::size_t q = iStart[h]; q < iStart[h + 1]; ++q) {
        if ((q - iStart[h]) % kChunk == 0 && q > iStart[h]) flush();
        const int i = static_cast<int>(iOrder[q] / static_cast<std::size_t>(ny));
        const int j = static_cast<int>(iOrder[q] % static_cast<std::size_t>(ny));
        const double cx = xc[i - a0], cy = yc[j - b0];
        if (iCells == G_2D_SCATTER) {
          d.push_back(cx);
          d.push_back(cy);
          continue;
        }
        double xl = cx - hx, xh = cx + hx, yl = cy - hy, yh = cy + hy;
        if (iCells == G_2D_FULL) {
          CellSpan(xc, i - a0, 0, a1 - a0, xl, xh);
          CellSpan(yc, j - b0, 0, b1 - b0, yl, yh);
        }
        d.insert(d.end(), {xl, yl, xh, yh});
      }
      flush();
    }
    keep(_GFlush(pW, iSub));
    keep(sAttr.Restore());
    return iRc;
  });
}

}  // namespace hv
