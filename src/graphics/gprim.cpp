// The basic drawing operations every other drawing ends in: polylines with
// clipping, filled areas, dots, Bezier curves, ellipses and markers. Each
// converts its points to cm, records the call, and hands device points to the
// window's device. A non-finite coordinate (NaN, or infinity, also from a
// logical value outside a log or root axis) never reaches a device: a line
// is broken around such a point, any other drawing leaves out what holds
// one, and the call returns GErr(kGErrLogLimits), the code the core gives
// for limits that are not finite.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/graphics_impl.h"
#include "num/vector.h"
#include "util/trace.h"

namespace hv {
namespace {

bool IsDeviceInput(int iFlags) { return (iFlags & (G_LOGICAL | G_CM)) == 0; }

bool FinitePt(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

std::size_t Len(int n) { return 2 * static_cast<std::size_t>(n); }

// The points in cm: the caller's array for cm input, else converted into sBuf.
int ToCm(GWDW& sW, const double* dPts, int n, int iFlags, GPtsBuf& sBuf, const double*& dCm) {
  if ((iFlags & G_LOGICAL) == 0) {
    dCm = dPts;
    return 0;
  }
  if (int iRc = GLogToCm(sW, dPts, n, sBuf.d); iRc != 0) return iRc;
  dCm = sBuf.d.data();
  return 0;
}

// n cm points in device units, in sBuf.
std::span<const double> ToDev(const GWDW& sW, const double* dCm, int n, GPtsBuf& sBuf) {
  sBuf.d.resize(Len(n));
  GCmToDev(sW, dCm, n, sBuf.d.data());
  return sBuf.d;
}

int CheckDevice(const GWDW& sW) { return sW.pDev ? 0 : GErr(kGErrDevice); }

// Clipping of polylines against the window's clip rectangle (cm).
class LineClipper {
 public:
  LineClipper(GWDW& s, int iFl) : sW(s), iFlags(iFl), sRun(s), sDev(s) {
    x0 = s.clip[0];
    x1 = s.clip[0] + s.clip[2];
    y0 = s.clip[1];
    y1 = s.clip[1] + s.clip[3];
  }

  // bCheck: some point is not finite; a segment touching one is left out.
  template <bool bCheck>
  int Run(const double* p, int n, bool bClosed) {
    sRun.d.clear();
    // A closed line starts with the segment from the last point to the first.
    const int iStart = bClosed ? n - 1 : 0;
    const int nSeg = bClosed ? n : n - 1;
    double ax = p[2 * iStart], ay = p[2 * iStart + 1];
    bool bGoodA = !bCheck || FinitePt(p + 2 * iStart);
    int ca = bGoodA ? Code(ax, ay) : 15;
    if (ca == 0) Add(ax, ay);
    for (int k = 0; k < nSeg; ++k) {
      const int j = bClosed ? k : k + 1;
      const double bx = p[2 * j], by = p[2 * j + 1];
      if constexpr (bCheck) {
        const bool bGoodB = FinitePt(p + 2 * j);
        if (!bGoodA || !bGoodB) {  // the line breaks here
          if (int iRc = Draw(); iRc != 0) return iRc;
          ax = bx;
          ay = by;
          bGoodA = bGoodB;
          ca = bGoodB ? Code(bx, by) : 15;
          if (ca == 0) Add(bx, by);
          continue;
        }
      }
      const int cb = Code(bx, by);
      double ex = 0, ey = 0, fx = 0, fy = 0;
      if (ca == 0 && cb == 0) {
        Add(bx, by);
      } else if (ca == 0) {  // leaves
        if (Cross(ax, ay, bx, by, ex, ey)) Add(ex, ey);
        if (int iRc = Draw(); iRc != 0) return iRc;
      } else if (cb == 0) {  // enters
        sRun.d.clear();
        if (Cross(ax, ay, bx, by, ex, ey)) Add(ex, ey);
        Add(bx, by);
      } else if ((ca & cb) == 0) {  // may pass through
        if (Cross(ax, ay, bx, by, ex, ey) && Cross(bx, by, ax, ay, fx, fy)) {
          sRun.d.clear();
          Add(ex, ey);
          Add(fx, fy);
          if (int iRc = Draw(); iRc != 0) return iRc;
        }
      }
      ax = bx;
      ay = by;
      ca = cb;
    }
    return Draw();
  }

 private:
  int Code(double x, double y) const {
    return (x < x0 ? 1 : 0) | (x > x1 ? 2 : 0) | (y < y0 ? 4 : 0) | (y > y1 ? 8 : 0);
  }
  void Add(double x, double y) {
    sRun.d.push_back(x);
    sRun.d.push_back(y);
  }
  // First point of the rectangle's outline met going from (sx, sy) to
  // (tx, ty): the smallest 0 < t <= 1 whose crossing lies on the rectangle.
  bool Cross(double sx, double sy, double tx, double ty, double& ox, double& oy) const {
    const double dx = tx - sx, dy = ty - sy;
    double tBest = 2;
    const double dEdgeX[2] = {x0, x1}, dEdgeY[2] = {y0, y1};
    if (dx != 0) {
      for (double e : dEdgeX) {
        const double t = (e - sx) / dx;
        const double y = sy + t * dy;
        if (t > 0 && t <= 1 && t < tBest && y >= y0 && y <= y1) {
          tBest = t;
          ox = e;
          oy = y;
        }
      }
    }
    if (dy != 0) {
      for (double e : dEdgeY) {
        const double t = (e - sy) / dy;
        const double x = sx + t * dx;
        if (t > 0 && t <= 1 && t < tBest && x >= x0 && x <= x1) {
          tBest = t;
          ox = x;
          oy = e;
        }
      }
    }
    return tBest <= 1;
  }
  int Draw() {
    const int n = static_cast<int>(sRun.d.size() / 2);
    int iRc = 0;
    if (n >= 2) {
      if ((iFlags & G_TRACE) != 0)
        for (int i = 0; i < n; ++i)
          std::fprintf(stderr, "L%d %G %G\n", 2, sRun.d[2 * i], sRun.d[2 * i + 1]);
      iRc = sW.pDev->Polyline(sW, ToDev(sW, sRun.d.data(), n, sDev), false, iFlags);
    }
    sRun.d.clear();
    return iRc;
  }

  GWDW& sW;
  int iFlags;
  double x0, x1, y0, y1;
  GPtsBuf sRun;  // the piece inside the rectangle, cm
  GPtsBuf sDev;  // the piece in device units
};

// Device points with some non-finite ones: each run of finite points is
// drawn as a line of its own (a closed line stays closed only when whole).
int FiniteRuns(GWDW& sW, const double* dPts, int n, bool bClosed, int iFlags) {
  int iRc = 0, i = 0;
  (void)bClosed;  // never whole here: some point is bad
  while (i < n) {
    while (i < n && !FinitePt(dPts + 2 * i)) ++i;
    const int iFirst = i;
    while (i < n && FinitePt(dPts + 2 * i)) ++i;
    if (i - iFirst >= 2)
      iRc = GFirst(iRc, sW.pDev->Polyline(sW, {dPts + 2 * iFirst, Len(i - iFirst)}, false, iFlags));
  }
  return iRc;
}

// Arc record in cm: centre and radii converted from logical units when needed.
int ArcToCm(GWDW& sW, const double* dArc, int iCount, int iFlags, double dOut[6]) {
  std::copy(dArc, dArc + 2 * std::min(iCount, 3), dOut);
  if (iCount < 3) {
    dOut[4] = 0;
    dOut[5] = 360;
  }
  if ((iFlags & G_LOGICAL) != 0) {
    double p[4] = {dArc[0], dArc[1], dArc[0] + dArc[2], dArc[1] + dArc[3]};
    if (int iRc = _GCoord(&sW, p, p, 2, 1); iRc != 0) return iRc;
    dOut[0] = p[0];
    dOut[1] = p[1];
    dOut[2] = std::fabs(p[2] - p[0]);
    dOut[3] = std::fabs(p[3] - p[1]);
  }
  return 0;
}

// Device form of an arc in cm (or device units for device input).
GARC ArcToDev(const GWDW& sW, const double d[6], bool bDevice) {
  GARC s{d[0], d[1], d[2], d[3], d[4], d[5]};
  if (!bDevice) {
    double dC[2];
    GCmToDev(sW, d, 1, dC);
    s.dCx = dC[0];
    s.dCy = dC[1];
    const bool bCircle = d[2] == d[3];
    s.dRx = d[2] * sW.dpc[0];
    s.dRy = bCircle ? s.dRx : d[3] * sW.dpc[1];
  }
  return s;
}

int Closure(int iFlags) {
  if ((iFlags & G_PIE) != 0) return kGArcPie;
  if ((iFlags & G_CHORD) != 0) return kGArcChord;
  return kGArcOpen;
}

// Shared by _GEllLine and _GEllArea.
int Ellipse(GWDW* pW, const double* dArc, int iCount, int iFlags, bool bFill) {
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dArc == nullptr) return GErr(kGErrAddress);
  GWDW& sW = *pW;
  if (iCount <= 1) return 0;
  if (int iRc = CheckDevice(sW); iRc != 0) return iRc;
  if (bFill ? sW.attr.hmode == 0 : (sW.attr.lmode & 8) != 0) return 0;
  iCount = std::min(iCount, 3);
  double d[6];
  if (int iRc = ArcToCm(sW, dArc, iCount, iFlags, d); iRc != 0) return iRc;
  if (!AllFinite(d, 6)) return GErr(kGErrLogLimits);
  int iRec = 0;
  if (GRecWants(sW, iFlags, true))
    iRec = GRecPut(sW, bFill ? kGRecEllArea : kGRecEllLine, (iFlags & (G_PIE | G_CHORD)) | G_CM,
                   {GBytes(d, Len(iCount))}, iFlags);
  const bool bFull = std::fabs(d[5] - d[4]) >= 360;
  int iClose = bFull ? kGArcOpen : Closure(iFlags);
  if (bFill && !bFull && iClose == kGArcOpen) return iRec;  // a partial fill needs a closure
  const GARC sArc = ArcToDev(sW, d, IsDeviceInput(iFlags));
  return GFirst(bFill ? sW.pDev->EllArea(sW, sArc, iClose, iFlags)
                      : sW.pDev->EllLine(sW, sArc, iClose, iFlags),
                iRec);
}

// The markers inside the clip rectangle (edges included; device points are
// all kept), their sizes alongside.
// A marker with a non-finite point or size is left out; the result is
// false then.
bool KeepInside(const GWDW& sW, const double* dPts, const double* dSizes, std::size_t n, bool bDev,
                std::vector<double>& dKeep, std::vector<double>& dKeepSz) {
  const double x0 = sW.clip[0], x1 = x0 + sW.clip[2], y0 = sW.clip[1], y1 = y0 + sW.clip[3];
  if (!AllFinite(dPts, 2 * n) || !AllFinite(dSizes, n)) {
    for (std::size_t i = 0; i < n; ++i) {
      const double x = dPts[2 * i], y = dPts[2 * i + 1];
      if (!FinitePt(dPts + 2 * i) || !std::isfinite(dSizes[i])) continue;
      if (!bDev && !(x >= x0 && x <= x1 && y >= y0 && y <= y1)) continue;
      dKeep.push_back(x);
      dKeep.push_back(y);
      dKeepSz.push_back(dSizes[i]);
    }
    return false;
  }
  dKeep.reserve(2 * n);
  dKeepSz.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = dPts[2 * i], y = dPts[2 * i + 1];
    if (!bDev && !(x >= x0 && x <= x1 && y >= y0 && y <= y1)) continue;
    dKeep.push_back(x);
    dKeep.push_back(y);
    dKeepSz.push_back(dSizes[i]);
  }
  return true;
}

}  // namespace

int _GLine(GWDW* pW, const double* dPts, int n, int iFlags) {
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dPts == nullptr) return GErr(kGErrAddress);
  GWDW& sW = *pW;
  if (n < 2 || (sW.attr.lmode & 8) != 0) return 0;
  if (int iRc = CheckDevice(sW); iRc != 0) return iRc;
  const bool bClosed = (iFlags & G_CLOSED) != 0;
  return OutOfMemoryGuard([&] {
    if (IsDeviceInput(iFlags)) {
      const bool bDevClosed = bClosed && (iFlags & G_DEVICE) != 0;
      if (AllFinite(dPts, Len(n))) return sW.pDev->Polyline(sW, {dPts, Len(n)}, bDevClosed, iFlags);
      return GFirst(FiniteRuns(sW, dPts, n, bDevClosed, iFlags), GErr(kGErrLogLimits));
    }
    GPtsBuf sCm(sW);
    const double* dCm = nullptr;
    if (int iRc = ToCm(sW, dPts, n, iFlags, sCm, dCm); iRc != 0) return iRc;
    const int iRec =
        GRecWants(sW, iFlags, true)
            ? GRecPut(sW, kGRecLine, (iFlags & G_CLOSED) | G_CM, {GBytes(dCm, Len(n))}, iFlags)
            : 0;
    if ((iFlags & G_TRACE) != 0)
      std::fprintf(stderr, "L%d %G %G\nL%d %G %G\n", 1, sW.clip[0], sW.clip[1], 1,
                   sW.clip[0] + sW.clip[2], sW.clip[1] + sW.clip[3]);
    LineClipper sClip(sW, iFlags);
    if (AllFinite(dCm, Len(n))) return GFirst(sClip.Run<false>(dCm, n, bClosed), iRec);
    return GFirst(GFirst(sClip.Run<true>(dCm, n, bClosed), GErr(kGErrLogLimits)), iRec);
  });
}

int _GArea(GWDW* pW, const double* dPts, int n, int iFlags) {
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dPts == nullptr) return GErr(kGErrAddress);
  GWDW& sW = *pW;
  if (n < 3 || sW.attr.hmode == 0) return 0;
  if (int iRc = CheckDevice(sW); iRc != 0) return iRc;
  return OutOfMemoryGuard([&] {
    if (IsDeviceInput(iFlags)) {
      if (!AllFinite(dPts, Len(n))) return GErr(kGErrLogLimits);
      return sW.pDev->FillPolygon(sW, {dPts, Len(n)}, iFlags);
    }
    GPtsBuf sCm(sW), sDev(sW);
    const double* dCm = nullptr;
    if (int iRc = ToCm(sW, dPts, n, iFlags, sCm, dCm); iRc != 0) return iRc;
    if (!AllFinite(dCm, Len(n))) return GErr(kGErrLogLimits);
    const int iRec = GRecWants(sW, iFlags, true)
                         ? GRecPut(sW, kGRecArea, G_CM, {GBytes(dCm, Len(n))}, iFlags)
                         : 0;
    return GFirst(sW.pDev->FillPolygon(sW, ToDev(sW, dCm, n, sDev), iFlags), iRec);
  });
}

int _GBoxes(GWDW* pW, const double* dBoxes, int n, int iFlags) {
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dBoxes == nullptr) return GErr(kGErrAddress);
  GWDW& sW = *pW;
  if (n < 1 || sW.attr.hmode == 0) return 0;
  if (int iRc = CheckDevice(sW); iRc != 0) return iRc;
  return OutOfMemoryGuard([&] {
    GPtsBuf sCm(sW), sDev(sW), sGood(sW);
    const double* dCm = nullptr;
    if (int iRc = ToCm(sW, dBoxes, 2 * n, iFlags, sCm, dCm); iRc != 0) return iRc;
    int iBad = 0;
    if (!AllFinite(dCm, 2 * Len(n))) {  // only the finite boxes are drawn
      for (int i = 0; i < n; ++i)
        if (FinitePt(dCm + 4 * i) && FinitePt(dCm + 4 * i + 2))
          sGood.d.insert(sGood.d.end(), dCm + 4 * i, dCm + 4 * i + 4);
      dCm = sGood.d.data();
      n = static_cast<int>(sGood.d.size() / 4);
      iBad = GErr(kGErrLogLimits);
      if (n == 0) return iBad;
    }
    int iRec = 0;
    if (GRecWants(sW, iFlags, true)) {
      for (int i = 0; i < n && iRec == 0; ++i) {
        const double* b = dCm + 4 * i;
        const double d[8] = {b[0], b[1], b[2], b[1], b[2], b[3], b[0], b[3]};
        iRec = GRecPut(sW, kGRecArea, G_CM, {GBytes(d, 8)}, iFlags);
      }
    }
    int iRc = 0;
    if (sW.cm2d[1] != 0 || sW.cm2d[3] != 0) {  // turned on the device: polygons
      for (int i = 0; i < n; ++i) {
        const double* b = dCm + 4 * i;
        const double d[8] = {b[0], b[1], b[2], b[1], b[2], b[3], b[0], b[3]};
        const int iBox = sW.pDev->FillPolygon(sW, ToDev(sW, d, 4, sDev), iFlags);
        if (iRc == 0) iRc = iBox;
      }
    } else {
      iRc = sW.pDev->FillBoxes(sW, ToDev(sW, dCm, 2 * n, sDev), iFlags);
    }
    return GFirst(GFirst(iRc, iRec), iBad);
  });
}

int _GPoint(GWDW* pW, const double* dPts, int n, int iFlags) {
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dPts == nullptr) return GErr(kGErrAddress);
  GWDW& sW = *pW;
  if (n < 1) return 0;
  if (int iRc = CheckDevice(sW); iRc != 0) return iRc;
  return OutOfMemoryGuard([&] {
    GPtsBuf sCm(sW), sDev(sW), sGood(sW);
    const bool bDev = IsDeviceInput(iFlags);
    const double* dCm = dPts;
    if (!bDev)
      if (int iRc = ToCm(sW, dPts, n, iFlags, sCm, dCm); iRc != 0) return iRc;
    int iBad = 0;
    if (!AllFinite(dCm, Len(n))) {  // only the finite points are drawn
      for (int i = 0; i < n; ++i)
        if (FinitePt(dCm + 2 * i)) sGood.d.insert(sGood.d.end(), dCm + 2 * i, dCm + 2 * i + 2);
      dCm = sGood.d.data();
      n = static_cast<int>(sGood.d.size() / 2);
      iBad = GErr(kGErrLogLimits);
      if (n == 0) return iBad;
    }
    if (bDev) return GFirst(sW.pDev->Points(sW, {dCm, Len(n)}, iFlags), iBad);
    const int iRec = GRecWants(sW, iFlags, true)
                         ? GRecPut(sW, kGRecPoint, G_CM, {GBytes(dCm, Len(n))}, iFlags)
                         : 0;
    return GFirst(GFirst(sW.pDev->Points(sW, ToDev(sW, dCm, n, sDev), iFlags), iBad), iRec);
  });
}

int _GCurve(GWDW* pW, const double* dPts, int n, int iFlags) {
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dPts == nullptr) return GErr(kGErrAddress);
  GWDW& sW = *pW;
  if (n != 4) return GErr(kGErrPoints);
  if ((sW.attr.lmode & 8) != 0) return 0;
  if (int iRc = CheckDevice(sW); iRc != 0) return iRc;
  if (IsDeviceInput(iFlags))
    return AllFinite(dPts, 8) ? sW.pDev->Curve(sW, {dPts, 8}, iFlags) : GErr(kGErrLogLimits);
  GPtsBuf sCm(sW), sDev(sW);
  const double* dCm = nullptr;
  if (int iRc = ToCm(sW, dPts, n, iFlags, sCm, dCm); iRc != 0) return iRc;
  if (!AllFinite(dCm, 8)) return GErr(kGErrLogLimits);
  const int iRec =
      GRecWants(sW, iFlags, true) ? GRecPut(sW, kGRecCurve, G_CM, {GBytes(dCm, 8)}, iFlags) : 0;
  return GFirst(sW.pDev->Curve(sW, ToDev(sW, dCm, n, sDev), iFlags), iRec);
}

int _GEllLine(GWDW* pW, const double* dArc, int iCount, int iFlags) {
  return Ellipse(pW, dArc, iCount, iFlags, false);
}

int _GEllArea(GWDW* pW, const double* dArc, int iCount, int iFlags) {
  return Ellipse(pW, dArc, iCount, iFlags, true);
}

int _GSymbol(GWDW* pW, const double* dPts, const double* dSizes, int iMarker, int iCount,
             int iFlags, double dFactor, double dHwidth) {
  TraceScope sTr("gsymbol(_GSymbol)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dPts == nullptr || dSizes == nullptr) return GErr(kGErrAddress);
  GWDW& sW = *pW;
  if (iCount < 1) return 0;
  if (int iRc = CheckDevice(sW); iRc != 0) return iRc;
  if (!std::isfinite(dFactor) || !std::isfinite(dHwidth)) return GErr(kGErrLogLimits);
  return OutOfMemoryGuard([&] {
    const bool bDev = IsDeviceInput(iFlags);
    GPtsBuf sCm(sW), sKeep(sW), sKeepSz(sW), sDev(sW);
    const double* dCm = dPts;
    if (!bDev)
      if (int iRc = ToCm(sW, dPts, iCount, iFlags, sCm, dCm); iRc != 0) return iRc;
    const std::size_t n = static_cast<std::size_t>(iCount);
    int iRec = 0;
    if (GRecWants(sW, iFlags, true)) {
      const int iSlot[2] = {iMarker, 0};  // the marker number in an 8-byte slot
      const double dPar[2] = {dFactor, dHwidth};
      iRec = GRecPut(sW, kGRecSymbol, G_CM,
                     {GBytes(iSlot, 2), GBytes(dPar, 2), GBytes(dCm, 2 * n), GBytes(dSizes, n)},
                     iFlags);
    }
    if (iMarker < 0 || iMarker > 49) return iRec;
    const int iBad =
        KeepInside(sW, dCm, dSizes, n, bDev, sKeep.d, sKeepSz.d) ? 0 : GErr(kGErrLogLimits);
    if (sKeepSz.d.empty()) return GFirst(iBad, iRec);
    const int nKeep = static_cast<int>(sKeepSz.d.size());
    const std::span<const double> dDevPts = bDev ? sKeep.d : ToDev(sW, sKeep.d.data(), nKeep, sDev);

    // The marker's own line mode, fill and hatch width, put back afterwards;
    // the inner drawing is not recorded: the marker call was.
    static constexpr int iFill[5] = {0x80, 0x81, 0x88, 0x85, 0x86};
    const int iSub = (iFlags & (G_TRACE | G_QUIET)) | G_NORECORD;
    GStateScope sKeepState(pW, iSub | G_ATTR_LMODE | G_ATTR_HMODE | G_ATTR_HWIDTH | G_ATTR_LWIDTH);
    int iRc = _GLMode(pW, 1, iSub);
    if (iRc == 0) iRc = _GHMode(pW, iFill[(iMarker / 10) % 5], iSub);
    if (iRc == 0) iRc = _GHWidth(pW, iSub, dHwidth);
    if (iRc == 0) iRc = sW.pDev->Symbol(sW, dDevPts, sKeepSz.d, iMarker, dFactor, iFlags);
    if (int i = sW.pDev->Flush(sW, iFlags); iRc == 0) iRc = i;
    if (int i = sKeepState.Restore(); iRc == 0) iRc = i;
    return GFirst(GFirst(iRc, iBad), iRec);
  });
}

}  // namespace hv
