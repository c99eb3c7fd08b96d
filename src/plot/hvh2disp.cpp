// Drawing of 2D blocks as contour or cluster plots with the level list of
// the current parameter set, restricted to the polygon of the first 1D
// block from a B column when there is one; and the value of a block at a
// position.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <vector>

#include "graphics/g2d.h"
#include "plot/hvattr.h"
#include "plot/hvcut.h"
#include "plot/hvdraw.h"
#include "plot/hverrmsg.h"
#include "plot/hvh2.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"
#include "util/trace.h"

namespace hv {
namespace {

// The polygon of the first 1D block from a B column: its display rows.
// 0, or -55 when it cannot be made.
[[nodiscard]] int Polygon(S2DWDW* pPoly) {
  for (const SHVH1& h : sHV.lH1)
    for (const SHVH1BLK& b : h.sBlk) {
      if (b.iYCol < 0 || (h.sCol[static_cast<std::size_t>(b.iYCol)].iType & kH1B) == 0) continue;
      if (b.nDisp <= 0) return 0;
      if (b.nDisp > INT_MAX / 2 || _G2DWdwAlloc(static_cast<int>(b.nDisp), pPoly, G_QUIET) != 0)
        return HvErr(kHvErrWindow2D);
      double* p = pPoly->pnt.get();
      for (long i = 0; i < b.nDisp; ++i) {
        p[2 * i] = HVH1Val(b, kH1AX, i);
        p[2 * i + 1] = HVH1Val(b, kH1AY, i);
      }
      (void)_G2DWdwLim(pPoly, G_QUIET);
      return 0;
    }
  return 0;
}

}  // namespace

int HVH2BlkDisp(SHVH2BLK* pBlk, const SHVPAR* pPar, GWDW* pWdw, int iFlags) {
  TraceScope sTr("hvh2disp(HVH2BlkDisp)", iFlags);
  if (pBlk == nullptr || pPar == nullptr || pWdw == nullptr) return HvErr(kHvErrPointer);
  const SHVH2BLK& b = *pBlk;
  const SHVH2CUT& c = b.sCut;
  const int iKind = c.mode & G_2D_KIND;
  if (iKind != G_2D_CLUSTER && iKind != G_2D_CONTOUR) return 0;  // isometric: nothing
  // A grid of one row or column has no cells to draw.
  const long nx = b.nD[kH2AX], ny = b.nD[kH2AY];
  if (c.cv.empty() || nx < 2 || ny < 2 || nx > INT_MAX || ny > INT_MAX || b.pD[kH2AX] == nullptr ||
      b.pD[kH2AY] == nullptr || b.pD[kH2AZ] == nullptr)
    return 0;
  S2DCUT sCut;
  if (_G2DCutAlloc(static_cast<int>(c.cv.size()), &sCut, G_QUIET) != 0) {
    errno = ENOMEM;
    return HvErr(kHvErrSystem);
  }
  (void)_G2DCutInit(&sCut, G_QUIET);
  for (std::size_t i = 0; i < c.cv.size(); ++i) {
    sCut.cv[i].value = c.cv[i].dVal;
    (void)HVAttr2GfxAttr(&c.cv[i].sAttr, &sCut.cv[i].attr, 0);
  }
  sCut.mode = iKind | (c.mode & (G_2D_FULL | G_2D_SCATTER | G_2D_EDGES | G_2D_SQRT));
  // Unset limits leave that side open.
  double dLim[6];
  for (int a = 0; a < 3; ++a) {
    const double lo = pPar->dV[kPdMin + a], hi = pPar->dV[kPdMax + a];
    dLim[2 * a] = lo == DBL_MAX ? -DBL_MAX : lo;
    dLim[2 * a + 1] = hi == -DBL_MAX ? DBL_MAX : hi;
  }
  const S2DWDW* pPoly = b.sWdw.nPnt >= 3 ? &b.sWdw : nullptr;
  const int iSub = (iFlags & kFlgTrace) | G_QUIET;
  const int iRc =
      iKind == G_2D_CLUSTER
          ? _G2DCluster(pWdw, b.pD[kH2AX], b.pD[kH2AY], b.pD[kH2AZ], static_cast<int>(nx),
                        static_cast<int>(ny), dLim, pPoly, &sCut, iSub)
          : _G2DContour(pWdw, b.pD[kH2AX], b.pD[kH2AY], b.pD[kH2AZ], static_cast<int>(nx),
                        static_cast<int>(ny), dLim, pPoly, &sCut, iSub);
  if (iRc == GErr(kGErrSystem)) return HvErr(kHvErrSystem);
  // What the library refuses (too few levels for a cluster plot, nothing
  // within the limits) is its message; the other blocks are still drawn.
  if (iRc != 0 && (iFlags & kH2Quiet) == 0)
    (void)_Gerrmsg(iKind == G_2D_CLUSTER ? "_G2DCluster" : "_G2DContour", iRc);
  return 0;
}

std::vector<SHVH2*> HVH2Shown() {
  std::vector<SHVH2*> l;
  for (SHVH2& h : sHV.lH2)
    if (!h.bHidden) l.push_back(&h);
  if (!sHV.sFitH2.sBlk.empty()) l.push_back(&sHV.sFitH2);
  return l;
}

bool HVH2Any() { return !sHV.lH2.empty() || !sHV.sFitH2.sBlk.empty(); }

int HVH2Disp(int iFlags) {
  TraceScope sTr("hvh2disp(HVH2Disp)", iFlags);
  if (!HVH2Any()) return 0;
  auto Fail = [iFlags](int iRc) {
    if ((iFlags & kH2Quiet) == 0) HVerrmsg("hvh2disp", iRc);
    return iRc;
  };
  GWDW* pWdw = sHV.pWdw.Get();
  if (pWdw == nullptr) return Fail(HvErr(kHvErrNoWindow));
  if (!sHV.pPar) return Fail(HvErr(kHvErrPointer));
  S2DWDW sPoly;
  if (int iRc = Polygon(&sPoly); iRc != 0) return Fail(iRc);
  SHVH2CUT sCut;
  if (int iRc = HVH2Cut(sHV.pPar.get(), &sCut, iFlags & (kFlgTrace | kHvCutQuiet)); iRc != 0)
    return iRc;
  const std::vector<SHVH2*> lShown = HVH2Shown();
  for (SHVH2* pH : lShown) {
    for (SHVH2BLK& b : pH->sBlk) {
      if (sPoly.nPnt >= 3) {
        if (_G2DWdwDup(&sPoly, &b.sWdw, G_QUIET) != 0) return Fail(HvErr(kHvErrWindow2D));
      } else {
        b.sWdw = S2DWDW{};
      }
      b.sCut = sCut;
    }
  }
  for (SHVH2* pH : lShown) {
    for (SHVH2BLK& b : pH->sBlk)
      if (int iRc = HVH2BlkDisp(&b, sHV.pPar.get(), pWdw, iFlags); iRc != 0) return Fail(iRc);
  }
  return 0;
}

int HVH2BlkPos(const SHVH2BLK* pBlk, SHVPOS* pPos, int iFlags) {
  TraceScope sTr("hvh2disp(HVH2BlkPos)", iFlags);
  if (pBlk == nullptr || pPos == nullptr) return HvErr(kHvErrPointer);
  const SHVH2BLK& b = *pBlk;
  const long nx = b.nD[kH2AX], ny = b.nD[kH2AY];
  if (nx < 1 || ny < 1 || nx * ny > b.nD[kH2AZ] || b.pD[kH2AZ] == nullptr) return 0;
  // The cell of v along an axis: the midpoints between neighbouring values
  // bound the cells; below the first the first, above the last the last.
  auto Cell = [](const double* d, long n, double v) {
    const bool bUp = d[n - 1] >= d[0];
    long lo = 0, hi = n - 1;  // the first midpoint beyond v is number lo, of 0 .. n - 2
    while (lo < hi) {
      const long m = lo + (hi - lo) / 2;
      const double dMid = (d[m] + d[m + 1]) / 2;
      if (bUp ? dMid <= v : dMid >= v) {
        lo = m + 1;
      } else {
        hi = m;
      }
    }
    return lo;
  };
  const long i = Cell(b.pD[kH2AX], nx, pPos->dX);
  const long j = Cell(b.pD[kH2AY], ny, pPos->dY);
  if (i < 0 || i >= nx || j < 0 || j >= ny) return 0;
  pPos->dZ = b.pD[kH2AZ][j + ny * i];
  pPos->iKind = kHvPos2D;
  return 0;
}

}  // namespace hv
