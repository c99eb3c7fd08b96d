// Histograms: a staircase over the bins that reach into the window's x
// range, filled with the hatch mode in force and outlined, with separator
// lines between the bins and error bars at the bin centres. Everything goes
// through the basic operations in logical coordinates.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "graphics/graphics.h"
#include "graphics/graphics_impl.h"
#include "util/cancel.h"
#include "util/trace.h"

namespace hv {
namespace {

void Keep(int& iRc, int iNew) {
  if (iRc == 0) iRc = iNew;
}

// The last of the n ascending edges not above v; 0 when v lies below the
// first. An edge that is not a number counts as above everything.
int LastNotAbove(const double* dEdges, int n, double v) {
  int iLo = 0, iHi = n;
  while (iLo < iHi) {
    const int iMid = iLo + (iHi - iLo) / 2;
    if (dEdges[iMid] <= v) {
      iLo = iMid + 1;
    } else {
      iHi = iMid;
    }
  }
  return std::max(0, iLo - 1);
}

struct Histo {
  GWDW* pW = nullptr;
  const double* dEdges = nullptr;
  const double* dCont = nullptr;
  const double* dLow = nullptr;
  const double* dUp = nullptr;
  int iSub = 0;          // flags of the inner calls: logical points
  double dBottom = 0;    // lower y limit: contents below it are raised to it
  double dBase = 0;      // where the bars stand
  bool bSep = false;     // separator lines between the bins
  bool bClosed = false;  // the outline is closed along the base

  [[nodiscard]] double Height(int k) const { return std::max(dCont[k], dBottom); }
  [[nodiscard]] bool Finite(int k) const {
    return std::isfinite(dEdges[k]) && std::isfinite(dEdges[k + 1]) && std::isfinite(dCont[k]);
  }

  // Bins i0 .. i1, all finite: fill, outline, separators and error bars.
  // dPts and dAux are lent buffers, grown once and reused run after run.
  int Run(int i0, int i1, std::vector<double>& dPts, std::vector<double>& dAux) const {
    // Two points at an edge where the height changes, one where the bar
    // meets the base at its own height, none between equal neighbours: the
    // staircase is one polyline without repeated or collinear points.
    const int nEdges = i1 - i0 + 2;
    dPts.resize(4 * static_cast<std::size_t>(nEdges));
    double* d = dPts.data();
    for (int k = i0; k <= i1 + 1; ++k) {
      const double yBefore = k == i0 ? dBase : Height(k - 1);
      const double yAfter = k == i1 + 1 ? dBase : Height(k);
      const bool bEnd = k == i0 || k == i1 + 1;
      if (yBefore == yAfter && !bEnd) continue;
      *d++ = dEdges[k];
      *d++ = yBefore;
      if (yBefore == yAfter) continue;
      *d++ = dEdges[k];
      *d++ = yAfter;
    }
    const int nPts = static_cast<int>(d - dPts.data()) / 2;
    int iRc = _GArea(pW, dPts.data(), nPts, iSub);
    Keep(iRc, _GLine(pW, dPts.data(), nPts, iSub | (bClosed ? G_CLOSED : 0)));
    if (bSep && i1 > i0) {
      dAux.resize(2 * static_cast<std::size_t>(i1 - i0));
      double* s = dAux.data();
      for (int k = i0 + 1; k <= i1; ++k, s += 2) {
        s[0] = dEdges[k];
        s[1] = std::min(Height(k - 1), Height(k));
      }
      Keep(iRc, _GVertLine(pW, dAux.data(), i1 - i0, iSub));
    }
    if (dLow != nullptr || dUp != nullptr) {
      const int n = i1 - i0 + 1;
      dAux.resize(static_cast<std::size_t>(n));
      for (int k = i0; k <= i1; ++k) dAux[k - i0] = (dEdges[k] + dEdges[k + 1]) / 2;
      Keep(iRc, _GErrBar(pW, dAux.data(), dCont + i0, dLow != nullptr ? dLow + i0 : nullptr,
                         dUp != nullptr ? dUp + i0 : nullptr, n, iSub | G_ERRBAR_VERT));
    }
    return iRc;
  }
};

}  // namespace

int _GHisto(GWDW* pW, const double* dEdges, const double* dCont, const double* dLow,
            const double* dUp, int n, int iFlags) {
  TraceScope sTr("ghist(_GHisto)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dEdges == nullptr || dCont == nullptr) return GErr(kGErrAddress);
  if (n < 1) return 0;
  GWDW& sW = *pW;
  const double xLo = std::min(sW.llim[0], sW.llim[1]), xHi = std::max(sW.llim[0], sW.llim[1]);
  const double yLo = std::min(sW.llim[2], sW.llim[3]), yHi = std::max(sW.llim[2], sW.llim[3]);
  Histo h;
  h.pW = pW;
  h.dEdges = dEdges;
  h.dCont = dCont;
  h.dLow = dLow;
  h.dUp = dUp;
  h.iSub = (iFlags & (G_TRACE | G_QUIET | G_NORECORD)) | G_LOGICAL;
  h.dBottom = yLo;
  h.dBase = sW.attr.baseline > yLo && sW.attr.baseline < yHi ? sW.attr.baseline : yLo;
  h.bSep = (iFlags & G_HIST_SEP) != 0;
  h.bClosed = h.dBase != yLo;
  // A histogram wholly beside the window selects no bin: its outline would
  // be a single point at its last (or first) edge, outside the window.
  if (dEdges[n] <= xLo || dEdges[0] >= xHi) return _GFlush(pW, h.iSub);
  const int iFirst = LastNotAbove(dEdges, n, xLo);
  const int iLast = LastNotAbove(dEdges, n, xHi);
  int iRc = 0;
  bool bBad = false;
  const int iDrawn = OutOfMemoryGuard([&] {
    GPtsBuf sPts(sW), sAux(sW);
    // Runs of finite bins, each its own staircase; a bin with a non-finite
    // edge or content is left out.
    for (int k = iFirst; k <= iLast;) {
      CancelPoll();
      if (!h.Finite(k)) {
        bBad = true;
        ++k;
        continue;
      }
      int kEnd = k;
      while (kEnd < iLast && h.Finite(kEnd + 1)) ++kEnd;
      Keep(iRc, h.Run(k, kEnd, sPts.d, sAux.d));
      k = kEnd + 1;
    }
    return 0;
  });
  if (iDrawn != 0) return iDrawn;
  Keep(iRc, _GFlush(pW, h.iSub));
  if (bBad) Keep(iRc, GErr(kGErrLogLimits));
  return iRc;
}

}  // namespace hv
