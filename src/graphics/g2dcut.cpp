// Level lists and polygon windows of 2D data: allocation, copies, sorting,
// limits, the interval of a value and the point-in-polygon test.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>

#include "graphics/g2d.h"
#include "util/trace.h"

namespace hv {
namespace {

// Keeps two owned arrays, a list of levels (S2DCUT) and a polygon of x, y pairs (S2DWDW), each
// with its count and limits beside it. Alloc swaps in a new array and sets the count but leaves
// the limits alone; Init opens them and Lim fits them to the data. _G2DCutInterval bisects, so the
// values must ascend, as _G2DCutAscend leaves them. _G2DWdwTest looks at the limits before the
// polygon, so _G2DWdwLim has to run again once points have changed. Fail prints a message unless
// G_QUIET is set and hands the code back.
int Fail(const char* cSubject, int iRc, int iFlags) {
  if ((iFlags & G_QUIET) == 0) _Gerrmsg(cSubject, iRc);
  return iRc;
}

// Where pointers are wider than unsigned only the low bits survive, which is enough to tell
// records apart in a dump but not to find them again.
unsigned Addr(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

int _G2DCutAlloc(int iCount, S2DCUT* pCut, int iFlags) {
  TraceScope sTr("g2dcut(_G2DCutAlloc)", iFlags);
  if (pCut == nullptr) return Fail("_G2DCutAlloc", GErr(kGErrAddress), iFlags);
  if (iCount <= 0) return Fail("_G2DCutAlloc", GErr(kGErrCuts), iFlags);
  // The nothrow form turns a shortage of memory into a return code, and the old list is still
  // whole at that point.
  auto* p = new (std::nothrow) S2DCUTITEM[static_cast<std::size_t>(iCount)];
  if (p == nullptr) {
    errno = ENOMEM;
    return Fail("_G2DCutAlloc", GErr(kGErrSystem), iFlags);
  }
  // The old items are freed here, so pointers into them end; the count must change with the array
  // because the loops run on ncv.
  pCut->cv.reset(p);
  pCut->ncv = iCount;
  return 0;
}

int _G2DCutFree(S2DCUT* pCut, int iFlags) {
  TraceScope sTr("g2dcut(_G2DCutFree)", iFlags);
  if (pCut == nullptr) return Fail("_G2DCutFree", GErr(kGErrAddress), iFlags);
  // Array and count go together; lim and mode keep their values, and freeing an empty list again
  // does no harm.
  pCut->cv.reset();
  pCut->ncv = 0;
  return 0;
}

int _G2DCutInit(S2DCUT* pCut, int iFlags) {
  TraceScope sTr("g2dcut(_G2DCutInit)", iFlags);
  if (pCut == nullptr) return Fail("_G2DCutInit", GErr(kGErrAddress), iFlags);
  pCut->mode = 0;
  pCut->lim[0] = -DBL_MAX;
  pCut->lim[1] = DBL_MAX;
  // Only the contents are reset: the array and ncv stay, so the list can be filled again without a
  // new allocation.
  for (int i = 0; i < pCut->ncv; ++i) pCut->cv[i] = S2DCUTITEM{};
  return 0;
}

int _G2DCutDup(const S2DCUT* pSrc, S2DCUT* pDst, int iFlags) {
  TraceScope sTr("g2dcut(_G2DCutDup)", iFlags);
  if (pSrc == nullptr || pDst == nullptr) return Fail("_G2DCutDup", GErr(kGErrAddress), iFlags);
  // The copy is built aside and moved in at the end, so copying a record onto itself works. An
  // empty source still passes on its limits and mode.
  S2DCUT sNew;
  if (pSrc->ncv > 0) {
    // If the allocation fails the target is emptied and does not keep its former levels.
    if (int iRc = _G2DCutAlloc(pSrc->ncv, &sNew, iFlags); iRc != 0) {
      (void)_G2DCutFree(pDst, iFlags);
      return iRc;
    }
    std::copy_n(pSrc->cv.get(), pSrc->ncv, sNew.cv.get());
  }
  sNew.lim[0] = pSrc->lim[0];
  sNew.lim[1] = pSrc->lim[1];
  sNew.mode = pSrc->mode;
  *pDst = std::move(sNew);
  return 0;
}

int _G2DCutAscend(S2DCUT* pCut, int iFlags) {
  TraceScope sTr("g2dcut(_G2DCutAscend)", iFlags);
  if (pCut == nullptr) return Fail("_G2DCutAscend", GErr(kGErrAddress), iFlags);
  // Insertion sort with diminishing gaps; whole items move.
  S2DCUTITEM* c = pCut->cv.get();
  const int n = pCut->ncv;
  // Five items are sorted with gaps 2 and 1. The last pass, gap 1, is what guarantees the order;
  // the wider ones only shorten the moves. Items of equal value may change places.
  for (int iGap = n / 2; iGap > 0; iGap /= 2) {
    for (int i = iGap; i < n; ++i) {
      S2DCUTITEM sItem = c[i];
      int k = i;
      for (; k >= iGap && c[k - iGap].value > sItem.value; k -= iGap) c[k] = c[k - iGap];
      c[k] = sItem;
    }
  }
  return 0;
}

int _G2DCutLim(S2DCUT* pCut, int iFlags) {
  TraceScope sTr("g2dcut(_G2DCutLim)", iFlags);
  if (pCut == nullptr) return Fail("_G2DCutLim", GErr(kGErrAddress), iFlags);
  // An empty list keeps the limits it had. Otherwise all values are scanned, so the list need not
  // be sorted.
  if (pCut->ncv <= 0) return 0;
  double dLo = pCut->cv[0].value, dHi = dLo;
  for (int i = 1; i < pCut->ncv; ++i) {
    dLo = std::min(dLo, pCut->cv[i].value);
    dHi = std::max(dHi, pCut->cv[i].value);
  }
  pCut->lim[0] = dLo;
  pCut->lim[1] = dHi;
  return 0;
}

// For levels 10, 20, 30: x = 5 gives -1, 20 gives 1, 30 still gives 1 (the last interval includes
// its upper end) and 31 gives 3, the count. Fewer than two levels form no interval and give
// INT_MIN + 1, which cannot be mistaken for a position.
int _G2DCutInterval(const S2DCUT* pCut, int /*iFlags*/, double x) {
  if (pCut == nullptr || pCut->ncv < 2) return INT_MIN + 1;
  const S2DCUTITEM* c = pCut->cv.get();
  const int n = pCut->ncv;
  if (x < c[0].value) return -1;
  if (x > c[n - 1].value) return n;
  // Bisection over 0 .. n - 2 for the last value not above x.
  int iLo = 0, iHi = n - 2;
  while (iLo < iHi) {
    // The middle is rounded up: with iLo = 0 and iHi = 1 it is 1. Rounded down it would be 0, and
    // iLo = iMid would loop for ever.
    const int iMid = iLo + (iHi - iLo + 1) / 2;
    if (c[iMid].value <= x) {
      iLo = iMid;
    } else {
      iHi = iMid - 1;
    }
  }
  return iLo;
}

int _G2DCutInspect(const S2DCUT* pCut, int iFlags) {
  if (pCut == nullptr) return Fail("_G2DCutInspect", GErr(kGErrAddress), iFlags);
  std::fprintf(stderr, "<D> S2DCUT=%X\n", Addr(pCut));
  std::fprintf(stderr, "    lim=%G %G\n", pCut->lim[0], pCut->lim[1]);
  std::fprintf(stderr, "    mode=%X\n", static_cast<unsigned>(pCut->mode));
  std::fprintf(stderr, "    cv=%d %X\n", pCut->ncv, Addr(pCut->cv.get()));
  for (int i = 0; i < pCut->ncv; ++i) {
    std::fprintf(stderr, "    val=%d %G\n", pCut->cv[i].count, pCut->cv[i].value);
    (void)_GGfxAttrInspect(&pCut->cv[i].attr, iFlags);
  }
  return 0;
}

int _G2DWdwAlloc(int iCount, S2DWDW* pWdw, int iFlags) {
  TraceScope sTr("g2dcut(_G2DWdwAlloc)", iFlags);
  if (pWdw == nullptr) return Fail("_G2DWdwAlloc", GErr(kGErrAddress), iFlags);
  if (iCount <= 0) return Fail("_G2DWdwAlloc", GErr(kGErr2DPoints), iFlags);
  // Each point takes two doubles, and the closing parentheses set them all to zero. Widening
  // before the multiplication keeps a large count from overflowing int.
  auto* p = new (std::nothrow) double[2 * static_cast<std::size_t>(iCount)]();
  if (p == nullptr) {
    errno = ENOMEM;
    return Fail("_G2DWdwAlloc", GErr(kGErrSystem), iFlags);
  }
  pWdw->pnt.reset(p);
  pWdw->nPnt = iCount;
  return 0;
}

int _G2DWdwFree(S2DWDW* pWdw, int iFlags) {
  TraceScope sTr("g2dcut(_G2DWdwFree)", iFlags);
  if (pWdw == nullptr) return Fail("_G2DWdwFree", GErr(kGErrAddress), iFlags);
  pWdw->pnt.reset();
  pWdw->nPnt = 0;
  return 0;
}

int _G2DWdwInit(S2DWDW* pWdw, int iFlags) {
  TraceScope sTr("g2dcut(_G2DWdwInit)", iFlags);
  if (pWdw == nullptr) return Fail("_G2DWdwInit", GErr(kGErrAddress), iFlags);
  pWdw->lim[0] = pWdw->lim[2] = -DBL_MAX;
  pWdw->lim[1] = pWdw->lim[3] = DBL_MAX;
  return 0;
}

int _G2DWdwDup(const S2DWDW* pSrc, S2DWDW* pDst, int iFlags) {
  TraceScope sTr("g2dcut(_G2DWdwDup)", iFlags);
  if (pSrc == nullptr || pDst == nullptr) return Fail("_G2DWdwDup", GErr(kGErrAddress), iFlags);
  // Built aside like a level list; the limits are copied too, so they need no new _G2DWdwLim.
  S2DWDW sNew;
  if (pSrc->nPnt > 0) {
    if (int iRc = _G2DWdwAlloc(pSrc->nPnt, &sNew, iFlags); iRc != 0) {
      (void)_G2DWdwFree(pDst, iFlags);
      return iRc;
    }
    std::copy_n(pSrc->pnt.get(), 2 * static_cast<std::size_t>(pSrc->nPnt), sNew.pnt.get());
  }
  std::copy_n(pSrc->lim, 4, sNew.lim);
  *pDst = std::move(sNew);
  return 0;
}

int _G2DWdwLim(S2DWDW* pWdw, int iFlags) {
  TraceScope sTr("g2dcut(_G2DWdwLim)", iFlags);
  if (pWdw == nullptr) return Fail("_G2DWdwLim", GErr(kGErrAddress), iFlags);
  if (pWdw->nPnt <= 0) return 0;
  const double* p = pWdw->pnt.get();
  // The order is x low, x high, y low, y high, as _G2DWdwTest reads it: points (1, 5) and (4, 2)
  // give 1 4 2 5.
  double d[4] = {p[0], p[0], p[1], p[1]};
  for (int i = 1; i < pWdw->nPnt; ++i) {
    d[0] = std::min(d[0], p[2 * i]);
    d[1] = std::max(d[1], p[2 * i]);
    d[2] = std::min(d[2], p[2 * i + 1]);
    d[3] = std::max(d[3], p[2 * i + 1]);
  }
  std::copy_n(d, 4, pWdw->lim);
  return 0;
}

// The result is 1 inside, 0 outside or an error code for a null argument, so callers should
// compare with 1, as G2DFilter does, and not test for nonzero.
int _G2DWdwTest(const double* dPt, const S2DWDW* pWdw, int /*iFlags*/) {
  if (dPt == nullptr || pWdw == nullptr) return GErr(kGErrAddress);
  const double x = dPt[0], y = dPt[1];
  const double* l = pWdw->lim;
  // The comparisons are strict, so a point on the limits counts as outside; written as a negation,
  // the test also turns NaN away.
  if (!(x > l[0] && x < l[1] && y > l[2] && y < l[3])) return 0;
  const int n = pWdw->nPnt;
  if (n <= 0 || !pWdw->pnt) return 0;
  const double* p = pWdw->pnt.get();
  bool bIn = false;
  // Starting from the last point brings in the closing edge, so the polygon need not repeat its
  // first point.
  double xp = p[2 * (n - 1)], yp = p[2 * (n - 1) + 1];
  for (int i = 0; i < n; ++i) {
    const double xi = p[2 * i], yi = p[2 * i + 1];
    // A horizontal edge (yi == yp) meets neither condition, so the division below never has a zero
    // divisor.
    if ((y < yi && y >= yp) || (y > yi && y <= yp)) {
      // Each edge crossed to the left of the point flips the state. In the square (0,0) (4,0)
      // (4,4) (0,4) the point (1, 2) passes only the edge at x = 0, one flip, and is inside.
      if (x > xp + (y - yp) / (yi - yp) * (xi - xp)) bIn = !bIn;
    }
    xp = xi;
    yp = yi;
  }
  return bIn ? 1 : 0;
}

int _G2DWdwInspect(const S2DWDW* pWdw, int iFlags) {
  if (pWdw == nullptr) return Fail("_G2DWdwInspect", GErr(kGErrAddress), iFlags);
  std::fprintf(stderr, "<D> S2DWDW=%X\n", Addr(pWdw));
  std::fprintf(stderr, "    lim=%G %G %G %G\n", pWdw->lim[0], pWdw->lim[1], pWdw->lim[2],
               pWdw->lim[3]);
  std::fprintf(stderr, "    nPnt=%d\n", pWdw->nPnt);
  for (int i = 0; i < pWdw->nPnt; ++i)
    std::fprintf(stderr, "        %G %G\n", pWdw->pnt[2 * i], pWdw->pnt[2 * i + 1]);
  return 0;
}

}  // namespace hv
