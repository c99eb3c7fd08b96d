// Shapes built on the basic drawing operations: rectangles, crosses, arrows,
// decay arrows, the hand and scissors pictograms, circles, ring sectors,
// ellipses, circuit symbols, grids, error bars and vertical lines. A shape is
// built in a local frame, placed by a rotation and translation, moved by the
// window's element transformation and drawn in cm; only the basic operations
// touch the device and the recording.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "graphics/graphics.h"
#include "graphics/graphics_impl.h"
#include "num/vector.h"
#include "util/cancel.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr double kDeg = M_PI / 180;

// A 2 x 3 affine map, row by row like the window's matrices.
struct Affine {
  double m[6] = {1, 0, 0, 0, 1, 0};

  void Apply(double x, double y, double* dOut) const {
    dOut[0] = m[0] * x + m[1] * y + m[2];
    dOut[1] = m[3] * x + m[4] * y + m[5];
  }
  void Map(const double* dIn, int n, double* dOut) const {
    for (int i = 0; i < n; ++i) Apply(dIn[2 * i], dIn[2 * i + 1], dOut + 2 * i);
  }
  // This map after sB.
  [[nodiscard]] Affine After(const Affine& sB) const {
    const double* b = sB.m;
    return {{m[0] * b[0] + m[1] * b[3], m[0] * b[1] + m[1] * b[4], m[0] * b[2] + m[1] * b[5] + m[2],
             m[3] * b[0] + m[4] * b[3], m[3] * b[1] + m[4] * b[4],
             m[3] * b[2] + m[4] * b[5] + m[5]}};
  }
};

bool AllFinite(const double* d, int n) { return hv::AllFinite(d, static_cast<std::size_t>(n)); }

void Keep(int& iRc, int iNew) {
  if (iRc == 0) iRc = iNew;
}

// Flags for the basic operations a shape calls: its points are in cm.
int SubFlags(int iFlags) { return (iFlags & (G_TRACE | G_QUIET | G_NORECORD)) | G_CM; }

// What every shape needs: its window, whether its record is logical, the
// flags of the inner calls and the element transformation.
struct Shape {
  GWDW* pW = nullptr;
  bool bLogical = false;
  int iSub = 0;
  Affine sTrafo;

  // n points of the record to cm, in place. A logical value outside the
  // axis's domain has no image: the bad limits status.
  int ToCm(double* d, int n) {
    if (!bLogical) return 0;
    if (int iRc = _GCoord(pW, d, d, n, 1); iRc != 0) return iRc;
    return AllFinite(d, 2 * n) ? 0 : GErr(kGErrLogLimits);
  }
  // A record length: logical units are measured along x from the window's
  // lower x limit.
  int LenToCm(double dLen, double& dCm) { return Measure(pW->llim[0], pW->llim[2], dLen, dCm); }
  // A radius: logical units are measured along x from the centre.
  int Measure(double x, double y, double dLen, double& dCm) {
    dCm = dLen;
    if (!bLogical) return 0;
    double p[4] = {x + dLen, y, x, y};
    if (int iRc = ToCm(p, 2); iRc != 0) return iRc;
    dCm = p[0] - p[2];
    return 0;
  }
  // The local frame with origin (ox, oy), x axis (ux, uy) and y axis
  // (vx, vy), in cm, followed by the element transformation.
  [[nodiscard]] Affine Frame(double ox, double oy, double ux, double uy, double vx,
                             double vy) const {
    return sTrafo.After(Affine{{ux, vx, ox, uy, vy, oy}});
  }
  // The local frame rotated by dAngle degrees about (cx, cy).
  [[nodiscard]] Affine Rotated(double cx, double cy, double dAngle) const {
    const double c = std::cos(dAngle * kDeg), s = std::sin(dAngle * kDeg);
    return Frame(cx, cy, c, s, -s, c);
  }
  // The local frame from (x0, y0) towards (x1, y1), its length in dLen.
  [[nodiscard]] Affine Towards(double x0, double y0, double x1, double y1, double& dLen) const {
    dLen = std::hypot(x1 - x0, y1 - y0);
    const double ux = dLen > 0 ? (x1 - x0) / dLen : 1, uy = dLen > 0 ? (y1 - y0) / dLen : 0;
    return Frame(x0, y0, ux, uy, -uy, ux);
  }

  // Local points mapped by sA and drawn: polylines (open or closed) and areas.
  static constexpr int kMaxPts = 48;
  int Line(const Affine& sA, const double* dLocal, int n, bool bClosed = false) const {
    double d[2 * kMaxPts];
    sA.Map(dLocal, n, d);
    return _GLine(pW, d, n, iSub | (bClosed ? G_CLOSED : 0));
  }
  int Area(const Affine& sA, const double* dLocal, int n) const {
    double d[2 * kMaxPts];
    sA.Map(dLocal, n, d);
    return _GArea(pW, d, n, iSub);
  }
  int End(int iRc) const {
    Keep(iRc, _GFlush(pW, iSub));
    return iRc;
  }
};

// The common start: window and record present, coordinate type logical or
// cm, the record finite (nRec values), the element transformation.
int Begin(GWDW* pW, const double* dRec, int nRec, int iFlags, Shape& s) {
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dRec == nullptr) return GErr(kGErrAddress);
  if ((iFlags & (G_LOGICAL | G_CM)) == 0) return GErr(kGErrCoordType);
  if (!AllFinite(dRec, nRec)) return GErr(kGErrLogLimits);
  s.pW = pW;
  s.bLogical = (iFlags & G_LOGICAL) != 0;
  s.iSub = SubFlags(iFlags);
  return _GTrafo2(pW, iFlags & (G_TRACE | G_QUIET), s.sTrafo.m);
}

// A circle arc in cm: the element transformation moves the centre only; its
// rotation turns one of the two angles. Filled (with the caller's closure,
// pie before chord), then outlined without closure.
int CircleCm(const Shape& s, double cx, double cy, double a1, double a2, double r, int iFlags) {
  const double dRot = s.pW->angle;
  double dArc[6] = {cx + s.sTrafo.m[2], cy + s.sTrafo.m[5], r, r,
                    std::min(a1, a2),   std::max(a1, a2)};
  if (dRot != 0) dArc[a1 > a2 ? 4 : 5] += dRot;
  int iClose = iFlags & G_PIE;
  if (iClose == 0) iClose = iFlags & G_CHORD;
  int iRc = _GEllArea(s.pW, dArc, 3, s.iSub | iClose);
  Keep(iRc, _GEllLine(s.pW, dArc, 3, s.iSub));
  return iRc;
}

// Polylines of the given sizes through consecutive points of one table.
template <std::size_t N>
int Polylines(const Shape& s, const Affine& sA, const double* dPts, const int (&iSizes)[N]) {
  int iRc = 0;
  for (int iSize : iSizes) {
    Keep(iRc, s.Line(sA, dPts, iSize));
    dPts += 2 * iSize;
  }
  return iRc;
}

// Outline of the pointing hand: x = 0 at P0, x = 10 (the fingertip) at P1.
constexpr double dFinger[] = {
    0.8, 0.7,   2.2, 0.5,   2.3, 0.4,   2.2,  0.5,  1.8,  -0.4,  1.5,  -1.5,  1.5,  -2.4,
    1.7, -2,    1.5, -2.4,  0,   -2.5,  1.5,  -2,   2.2,  -2,    2.4,  -1.4,  2.2,  -2,
    2.3, -0.7,  2.6, 0.4,   2.7, 0,     2.6,  0.4,  2.15, 0.4,   2.5,  0,     3.5,  0.1,
    4.5, 0.4,   5.3, 0.6,   5.7, 0.6,   6.5,  0.4,  7.4,  0.3,   9,    0.1,   9.2,  -0.1,
    9,   0.1,   9.5, 0.1,   9.9, 0.05,  10,   0,    9.9,  0,     9.95, -0.2,  9.85, -0.4,
    9.5, -0.45, 7.2, -0.55, 6.8, -0.45, 6,    -0.6, 6,    -0.4,  6,    -0.6,  5.65, -1.05,
    5,   -0.8,  6,   -1.2,  7,   -1.3,  7.4,  -1.4, 7.9,  -1.7,  7.9,  -2,    7.5,  -2.1,
    7,   -2.1,  6.9, -1.8,  7.1, -1.6,  6.9,  -1.8, 7,    -2.1,  6.5,  -2.1,  5.7,  -1.9,
    4.5, -2.1,  3.8, -2,    3,   -1.5,  2.25, -1.4, 7.2,  -0.55, 7.5,  -1,    7.3,  -1.35,
    6.7, -2.1,  6,   -2.4,  5.6, -2.5,  5.55, -2.2, 5.85, -1.95, 6.4,  -1.25, 6.5,  -1.2,
    6.8, -1.05, 6.5, -1.2,  6.3, -0.8,  6.5,  -0.5, 6.3,  -0.8,  5.8,  -1.1,  5.55, -2.2,
    5.3, -2.35, 5.1, -2.4,  5.1, -2.2,  5.2,  -2,   5.1,  -2.2,  4.8,  -2.25, 4.75, -2.15,
    4.8, -2.05};
constexpr int iFingerParts[] = {10, 9, 41, 3, 5, 8, 9};
static_assert(std::size(dFinger) == 2 * 85);

// Outline of the scissors: x = 0 at P1 (the blade tips), x = 18.2 at P0.
constexpr double dScissors[] = {
    4.9,  0,    0,    1.4,  2.5,  1.5,  5.5,  1.2,  9.2,  0.6,  10.2, 1,    13,   1.3,  12.9, 2.2,
    14,   3.4,  16,   3.8,  17.9, 3,    18.2, 2.3,  17.9, 1.3,  16,   0.8,  14,   0.6,  12.5, 0.6,
    11.6, 0.5,  10.5, -0.5, 7,    -1,   3,    -1.5, 1.2,  -1.6, 0,    -1,   4.9,  0,    9.2,  0.6,
    8.8,  -0.8, 12,   -1.5, 14,   -1.5, 13.7, -2.5, 14.5, -3.8, 16,   -4.2, 17,   -3.8, 17.5, -2.7,
    17,   -1.5, 15.5, -1,   12.5, -0.9, 11.7, -0.7, 11,   0,    13.4, 2.1,  14.2, 3,    15.6, 3.3,
    17.1, 2.9,  17.7, 2.2,  17.4, 1.7,  16.4, 1.4,  15,   1.3,  13.9, 1.2,  13.4, 2.1,  14.2, -2.5,
    14.7, -3.3, 15.6, -3.6, 16.6, -3.4, 17,   -2.6, 16.5, -1.8, 15.5, -1.5, 14.6, -1.6, 14.2, -2.5,
    8.7,  0,    8.9,  0.2,  9.1,  0,    8.9,  -0.2, 8.7,  0};
constexpr int iScissorsParts[] = {24, 13, 10, 9, 5};
static_assert(std::size(dScissors) == 2 * 61);

// A pictogram whose frame runs dUnits local x units from (x0, y0) to
// (x1, y1); the local y axis is scaled by the aspect.
int Pictogram(GWDW* pW, const double* dRec, int iFlags, bool bFinger) {
  Shape s;
  if (int iRc = Begin(pW, dRec, 5, iFlags, s); iRc != 0) return iRc;
  double p[4] = {dRec[0], dRec[1], dRec[2], dRec[3]};
  if (int iRc = s.ToCm(p, 2); iRc != 0) return iRc;
  if (p[0] == p[2] && p[1] == p[3]) return GErr(kGErrElement);
  const double dAspect = dRec[4] <= 0 ? 1 : dRec[4];
  // Finger: origin P0, x towards P1. Scissors: origin P1, x towards P0.
  const double dUnits = bFinger ? 10 : 18.2;
  const double ox = bFinger ? p[0] : p[2], oy = bFinger ? p[1] : p[3];
  const double ux = ((bFinger ? p[2] : p[0]) - ox) / dUnits;
  const double uy = ((bFinger ? p[3] : p[1]) - oy) / dUnits;
  const Affine sA = s.Frame(ox, oy, ux, uy, -uy * dAspect, ux * dAspect);
  return s.End(bFinger ? Polylines(s, sA, dFinger, iFingerParts)
                       : Polylines(s, sA, dScissors, iScissorsParts));
}

// The common part of the two-terminal circuit symbols: the frame from the
// start point to the end point, its length L and the symbol size g in cm.
int TwoPole(GWDW* pW, const double* dRec, int iFlags, Shape& s, Affine& sA, double& dL,
            double& dG) {
  if (int iRc = Begin(pW, dRec, 5, iFlags, s); iRc != 0) return iRc;
  double p[4] = {dRec[0], dRec[1], dRec[2], dRec[3]};
  if (int iRc = s.ToCm(p, 2); iRc != 0) return iRc;
  if (int iRc = s.LenToCm(dRec[4], dG); iRc != 0) return iRc;
  sA = s.Towards(p[0], p[1], p[2], p[3], dL);
  return dL > 0 ? 0 : GErr(kGErrElement);
}

// The leads from both ends to the body, which has the width o on each side.
int Leads(const Shape& s, const Affine& sA, double dL, double o) {
  const double dLead1[4] = {0, 0, o, 0}, dLead2[4] = {dL, 0, dL - o, 0};
  int iRc = s.Line(sA, dLead1, 2);
  Keep(iRc, s.Line(sA, dLead2, 2));
  return iRc;
}

// Line segments given in logical coordinates (x0, y0, x1, y1), drawn one by
// one in cm. fSeg(i, seg) gives 1 to draw segment i, 0 to skip it, -1 for a
// value that cannot be drawn. The segments are converted a batch at a time,
// so a long run neither allocates nor converts per call. Returns the first
// drawing failure, else the bad limits status when a value was bad; flushes
// when anything was drawn.
template <typename FSeg>
int LogicalSegments(GWDW* pW, int n, int iFlags, FSeg&& fSeg) {
  constexpr int kBatch = 256;
  double dSeg[4 * kBatch];
  const int iSub = SubFlags(iFlags);
  int iRc = 0;
  bool bBad = false, bDrawn = false;
  for (int i0 = 0; i0 < n; i0 += kBatch) {
    CancelPoll();
    const int iEnd = std::min(n, i0 + kBatch);
    int m = 0;
    for (int i = i0; i < iEnd; ++i) {
      const int iGot = fSeg(i, dSeg + 4 * m);
      m += iGot > 0;
      bBad |= iGot < 0;
    }
    if (m == 0) continue;
    if (int iConv = _GCoord(pW, dSeg, dSeg, 2 * m, 1); iConv != 0) return iConv;
    for (int k = 0; k < m; ++k) {
      const double* d = dSeg + 4 * k;
      if (!(std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]) &&
            std::isfinite(d[3]))) {
        bBad = true;
        continue;
      }
      Keep(iRc, _GLine(pW, d, 2, iSub));
      bDrawn = true;
    }
  }
  if (bDrawn) Keep(iRc, _GFlush(pW, iSub));
  if (iRc == 0 && bBad) iRc = GErr(kGErrLogLimits);
  return iRc;
}

// The values an axis function is defined on, as an interval that an error
// bar end must lie in; an end beyond it is drawn to the window's edge.
struct AxisDomain {
  double dLo = -HUGE_VAL, dHi = HUGE_VAL;
  bool bOpen = false;  // the ends themselves are excluded
  [[nodiscard]] bool Outside(double v) const {
    return bOpen ? !(v > dLo && v < dHi) : !(v >= dLo && v <= dHi);
  }
};

AxisDomain Domain(int iAxtype, double dLowLimit) {
  switch (std::abs(iAxtype)) {
    case 2:
      return {0, HUGE_VAL, true};
    case 3:
      return {0, HUGE_VAL, false};
    case 4:
      return dLowLimit > 0 ? AxisDomain{0, HUGE_VAL, true} : AxisDomain{-HUGE_VAL, 0, true};
    default:
      return {};
  }
}

// Grid lines across the window at the positions of one axis (0 x, 1 y), in
// the axis's transformed space. 0, or -26 for more lines than make sense.
constexpr double kGridMaxLines = 100000;
int GridAxis(const Shape& s, int iAxis, double dStep, double dStart, int& iRc) {
  const GWDW& sW = *s.pW;
  const double lo = std::min(sW.tlim[2 * iAxis], sW.tlim[2 * iAxis + 1]);
  const double hi = std::max(sW.tlim[2 * iAxis], sW.tlim[2 * iAxis + 1]);
  const int iOther = 1 - iAxis;
  double v = dStart;
  switch (std::abs(sW.axtype[iAxis])) {
    case 2:
      v = dStart > 0 ? std::log10(dStart) : std::trunc(lo);
      break;
    case 3:
      v = dStart >= 0 ? std::sqrt(dStart) : lo;
      break;
    case 4:
      v = dStart != 0 ? 1 / dStart : lo;
      break;
    default:
      break;
  }
  // The first position: the start moved by whole steps towards the window.
  const double dFrom = dStep > 0 ? lo : hi;
  const double dK = std::trunc((dFrom - v) / dStep);
  const double p0 = dK > 0 ? v + dStep * dK : v;
  const double dTo = dStep > 0 ? hi : lo;
  const double dCount = std::ceil((dTo - p0) / dStep);
  if (!(dCount < kGridMaxLines)) return GErr(kGErrElement);
  Affine sL2cm;
  std::copy(sW.l2cm, sW.l2cm + 6, sL2cm.m);
  const Affine sA = s.sTrafo.After(sL2cm);
  const double o0 = sW.tlim[2 * iOther], o1 = sW.tlim[2 * iOther + 1];
  for (int j = 0; j < static_cast<int>(dCount); ++j) {
    const double p = p0 + j * dStep;
    if (p < lo || p > hi) continue;  // a start beyond the window: lines only inside it
    const double dLocal[4] = {iAxis == 0 ? p : o0, iAxis == 0 ? o0 : p, iAxis == 0 ? p : o1,
                              iAxis == 0 ? o1 : p};
    Keep(iRc, s.Line(sA, dLocal, 2));
  }
  return 0;
}

}  // namespace

int _GRect(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GRect)", iFlags);
  Shape s;
  if (int iRc = Begin(pW, dRec, 5, iFlags, s); iRc != 0) return iRc;
  double c[2] = {dRec[0], dRec[1]}, w = 0;
  if (int iRc = s.ToCm(c, 1); iRc != 0) return iRc;
  if (int iRc = s.LenToCm(dRec[2], w); iRc != 0) return iRc;
  const double x = w / 2, y = dRec[3] * w / 2;
  const double dLocal[8] = {-x, -y, x, -y, x, y, -x, y};
  const Affine sA = s.Rotated(c[0], c[1], dRec[4]);
  int iRc = s.Line(sA, dLocal, 4, true);
  Keep(iRc, s.Area(sA, dLocal, 4));
  return s.End(iRc);
}

int _GCross(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GCross)", iFlags);
  Shape s;
  if (int iRc = Begin(pW, dRec, 4, iFlags, s); iRc != 0) return iRc;
  double c[2] = {dRec[0], dRec[1]}, a = 0;
  if (int iRc = s.ToCm(c, 1); iRc != 0) return iRc;
  if (int iRc = s.LenToCm(dRec[2], a); iRc != 0) return iRc;
  const Affine sA = s.Rotated(c[0], c[1], dRec[3]);
  const double dV[4] = {0, a, 0, -a}, dH[4] = {a, 0, -a, 0};
  int iRc = s.Line(sA, dV, 2);
  Keep(iRc, s.Line(sA, dH, 2));
  return s.End(iRc);
}

int _GArrow(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GArrow)", iFlags);
  Shape s;
  if (int iRc = Begin(pW, dRec, 6, iFlags, s); iRc != 0) return iRc;
  const bool bTwoPoint = (iFlags & G_ARROW_2PT) != 0;
  const bool bPolar = !bTwoPoint && (iFlags & G_ARROW_POLAR) != 0;
  double p[4] = {dRec[0], dRec[1], dRec[2], dRec[3]};
  if (int iRc = s.ToCm(p, bTwoPoint ? 2 : 1); iRc != 0) return iRc;
  // Without a form bit every length is 0: the shape collapses onto the tip.
  double dL = 0, h = 0, a = 0;
  Affine sA = s.Frame(p[0], p[1], 1, 0, 0, 1);
  if (bTwoPoint) {
    sA = s.Towards(p[0], p[1], p[2], p[3], dL);
    if (!(dL > 0)) return GErr(kGErrElement);
    if (int iRc = s.LenToCm(dRec[4], h); iRc != 0) return iRc;
    a = std::tan(dRec[5] * kDeg / 2);
  } else if (bPolar) {
    if (int iRc = s.LenToCm(dRec[2], dL); iRc != 0) return iRc;
    if (int iRc = s.LenToCm(dRec[3], h); iRc != 0) return iRc;
    a = std::tan(dRec[4] * kDeg / 2);
    sA = s.Rotated(p[0], p[1], dRec[5]);
  }
  const double dHead[6] = {0, 0, h, -h * a, h, h * a};
  const double dOutline[12] = {0, 0, h, -h * a, h, 0, dL, 0, h, 0, h, h * a};
  int iRc = s.Area(sA, dHead, 3);
  Keep(iRc, s.Line(sA, dOutline, 6, true));
  return s.End(iRc);
}

int _GDecay(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GDecay)", iFlags);
  Shape s;
  if (int iRc = Begin(pW, dRec, 5, iFlags, s); iRc != 0) return iRc;
  double p[4] = {dRec[0], dRec[1], dRec[2], dRec[3]}, w = 0, dL = 0;
  if (int iRc = s.ToCm(p, 2); iRc != 0) return iRc;
  if (int iRc = s.LenToCm(dRec[4], w); iRc != 0) return iRc;
  const Affine sA = s.Towards(p[0], p[1], p[2], p[3], dL);
  if (!(dL > 0)) return GErr(kGErrElement);
  const double h = w / 2;
  const double dLocal[10] = {0, -h, dL - 2 * h, -h, dL, 0, dL - 2 * h, h, 0, h};
  int iRc = s.Line(sA, dLocal, 5, true);
  Keep(iRc, s.Area(sA, dLocal, 5));
  return s.End(iRc);
}

int _GFinger(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GFinger)", iFlags);
  return Pictogram(pW, dRec, iFlags, true);
}

int _GScissor(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GScissor)", iFlags);
  return Pictogram(pW, dRec, iFlags, false);
}

int _GCircle(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GCircle)", iFlags);
  Shape s;
  if (int iRc = Begin(pW, dRec, 5, iFlags, s); iRc != 0) return iRc;
  double r = 0;
  if (int iRc = s.Measure(dRec[0], dRec[1], dRec[4], r); iRc != 0) return iRc;
  double c[2] = {dRec[0], dRec[1]};
  if (int iRc = s.ToCm(c, 1); iRc != 0) return iRc;
  return s.End(CircleCm(s, c[0], c[1], dRec[2], dRec[3], std::fabs(r), iFlags));
}

int _GArc(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GArc)", iFlags);
  Shape s;
  if (int iRc = Begin(pW, dRec, 6, iFlags, s); iRc != 0) return iRc;
  double c[2] = {dRec[0], dRec[1]}, r1 = 0, r2 = 0;
  if (int iRc = s.ToCm(c, 1); iRc != 0) return iRc;
  if (int iRc = s.LenToCm(dRec[4], r1); iRc != 0) return iRc;
  if (int iRc = s.LenToCm(dRec[5], r2); iRc != 0) return iRc;
  const double ri = std::min(r1, r2), ro = std::max(r1, r2);
  const double f = (dRec[3] - dRec[2]) * kDeg;
  const double dG = std::trunc(ro * f * 20);
  if (!(dG < 1e6)) return GErr(kGErrElement);  // far more points than any page shows
  const int g = std::max(9, static_cast<int>(dG));
  const double dStep = f / (g - 1);
  GPtsBuf sPts(*pW);
  sPts.d.resize(4 * static_cast<std::size_t>(g));
  double* d = sPts.d.data();
  for (int k = 0; k < g; ++k) {
    const double a1 = dRec[2] * kDeg + k * dStep, a2 = dRec[3] * kDeg - k * dStep;
    s.sTrafo.Apply(c[0] + ri * std::cos(a1), c[1] + ri * std::sin(a1), d + 2 * k);
    s.sTrafo.Apply(c[0] + ro * std::cos(a2), c[1] + ro * std::sin(a2), d + 2 * (g + k));
  }
  int iRc = _GArea(pW, d, 2 * g, s.iSub);
  Keep(iRc, _GLine(pW, d, 2 * g, s.iSub | G_CLOSED));
  return s.End(iRc);
}

int _GEllipse(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GEllipse)", iFlags);
  Shape s;
  if (int iRc = Begin(pW, dRec, 8, iFlags, s); iRc != 0) return iRc;
  double a = 0;
  if (int iRc = s.Measure(dRec[0], dRec[1], dRec[4], a); iRc != 0) return iRc;
  double c[2] = {dRec[0], dRec[1]};
  if (int iRc = s.ToCm(c, 1); iRc != 0) return iRc;
  a = std::fabs(a);
  const double b = std::fabs(dRec[5]) * a;
  if (!(a > 0 && b > 0)) return GErr(kGErrElement);
  const double e = std::fabs(dRec[3] - dRec[2]) * kDeg;
  const double dN = std::trunc(std::max(a, b) * e * 20);
  if (!(dN < 1e6)) return GErr(kGErrElement);
  const int n = std::max(9, static_cast<int>(dN));
  const double dStep = e / (n - 1);
  const double dAxes[6] = {
      a, b, std::cos(dRec[2] * kDeg), std::sin(dRec[2] * kDeg), std::sin(dStep), std::cos(dStep)};
  GPtsBuf sPts(*pW);
  sPts.d.resize(2 * static_cast<std::size_t>(n));
  double* d = sPts.d.data();
  vellipse(dAxes, n, d, iFlags & G_TRACE);
  // Shear along x, then rotation about the centre.
  const double dShear = std::tan(dRec[7] * kDeg);
  const Affine sA = s.Rotated(c[0], c[1], dRec[6]).After(Affine{{1, -dShear, 0, 0, 1, 0}});
  sA.Map(d, n, d);
  int iRc = _GArea(pW, d, n, s.iSub);
  const bool bFilled = (pW->attr.hmode & 0x7F) != 0;
  Keep(iRc, _GLine(pW, d, n, s.iSub | (bFilled ? G_CLOSED : 0)));
  return s.End(iRc);
}

int _GRsistor(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GRsistor)", iFlags);
  Shape s;
  Affine sA;
  double dL = 0, g = 0;
  if (int iRc = TwoPole(pW, dRec, iFlags, s, sA, dL, g); iRc != 0) return iRc;
  const double o = std::max(0.0, (dL - g) / 2);
  int iRc = Leads(s, sA, dL, o);
  const double dBody[8] = {o, -0.2 * g, o + g, -0.2 * g, o + g, 0.2 * g, o, 0.2 * g};
  Keep(iRc, s.Area(sA, dBody, 4));
  Keep(iRc, s.Line(sA, dBody, 4, true));
  return s.End(iRc);
}

int _GDiode(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GDiode)", iFlags);
  Shape s;
  Affine sA;
  double dL = 0, g = 0;
  if (int iRc = TwoPole(pW, dRec, iFlags, s, sA, dL, g); iRc != 0) return iRc;
  const double o = std::max(0.0, (dL - g) / 2);
  const double dTri[6] = {o, -0.5 * g, o + g, 0, o, 0.5 * g};
  int iRc = s.Area(sA, dTri, 3);
  Keep(iRc, s.Line(sA, dTri, 3, true));
  Keep(iRc, Leads(s, sA, dL, o));
  const double dBar[4] = {dL - o, -0.5 * g, dL - o, 0.5 * g};
  Keep(iRc, s.Line(sA, dBar, 2));
  return s.End(iRc);
}

int _GCapcty(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GCapcty)", iFlags);
  Shape s;
  Affine sA;
  double dL = 0, g = 0;
  if (int iRc = TwoPole(pW, dRec, iFlags, s, sA, dL, g); iRc != 0) return iRc;
  const double o = std::max(0.0, (dL - g) / 2);
  const double dLead1[4] = {0, 0, o, 0}, dLead2[4] = {dL, 0, dL - o, 0};
  const double dPlate1[4] = {o, -0.5 * g, o, 0.5 * g};
  const double dPlate2[4] = {o + g, -0.5 * g, o + g, 0.5 * g};
  int iRc = s.Line(sA, dLead1, 2);
  Keep(iRc, s.Line(sA, dPlate1, 2));
  Keep(iRc, s.Line(sA, dPlate2, 2));
  Keep(iRc, s.Line(sA, dLead2, 2));
  return s.End(iRc);
}

int _GTsistor(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GTsistor)", iFlags);
  if (pW != nullptr && dRec != nullptr && (iFlags & (G_LOGICAL | G_CM | G_DEVICE)) != G_LOGICAL)
    return GErr(kGErrCoordType);
  Shape s;
  if (int iRc = Begin(pW, dRec, 6, iFlags, s); iRc != 0) return iRc;
  const double x = dRec[0], y = dRec[1], gx = dRec[2], gy = dRec[3], sz = dRec[4];
  const double r = std::fabs(sz);
  if (gx == 0 || gy == 0 || r == 0) return GErr(kGErrElement);
  const int iType = static_cast<int>(dRec[5]);
  // Lead ends snap to the grid.
  const double dLeadX = std::ceil(1.3 * sz / gx) * gx, dLeadY = std::ceil(1.3 * r / gy) * gy;
  const double dYs = iType < 0 ? -1 : 1;  // a negative type mirrors the arrow about y
  double dPts[] = {x,
                   y,
                   x - std::ceil(1.1 * sz / gx) * gx,
                   y,  // base lead
                   x + 0.2 * sz,
                   y + 0.2 * r,
                   x + dLeadX,
                   y + dLeadY,  // collector
                   x + 0.2 * sz,
                   y - 0.2 * r,
                   x + dLeadX,
                   y - dLeadY,  // emitter
                   x,
                   y + 0.5 * r,
                   x,
                   y - 0.5 * r,  // base bar
                   x + 0.2 * sz,
                   y - dYs * 0.2 * r,
                   x + 0.85 * sz,
                   y - dYs * 0.55 * r,  // arrow, type 1
                   x + 0.55 * sz,
                   y - dYs * 0.85 * r,
                   x + 0.15 * sz,
                   y - dYs * 0.45 * r,
                   x + 0.45 * sz,
                   y - dYs * 0.15 * r,  // arrow, type 2
                   x + 0.8 * sz,
                   y - dYs * 0.8 * r};
  constexpr int nPts = static_cast<int>(std::size(dPts) / 2);
  double dR = 0;
  if (int iRc = s.Measure(x + 0.3 * r, y, r, dR); iRc != 0) return iRc;
  double c[2] = {x + 0.3 * r, y};
  if (int iRc = s.ToCm(c, 1); iRc != 0) return iRc;
  if (int iRc = s.ToCm(dPts, nPts); iRc != 0) return iRc;
  s.sTrafo.Map(dPts, nPts, dPts);
  int iRc = CircleCm(s, c[0], c[1], 0, 360, std::fabs(dR), 0);
  for (int k = 0; k < 4; ++k) Keep(iRc, _GLine(pW, dPts + 4 * k, 2, s.iSub));
  if (iType == 1 || iType == -1 || iType == 2 || iType == -2) {
    // Filled solid whatever the hatch mode; the mode in force comes back,
    // recorded like the change, and the scope restores it on any way out.
    const int iPrev = pW->attr.hmode;
    GStateScope sKeep(pW, G_ATTR_HMODE | (iFlags & G_TRACE));
    int iFill = _GHMode(pW, 1, s.iSub);
    if (iFill == 0) iFill = _GArea(pW, dPts + (std::abs(iType) == 1 ? 16 : 22), 3, s.iSub);
    Keep(iFill, _GHMode(pW, iPrev, s.iSub));
    Keep(iRc, iFill);
  }
  return s.End(iRc);
}

int _GGrid(GWDW* pW, const double* dRec, int iFlags) {
  TraceScope sTr("gshape(_GGrid)", iFlags);
  Shape s;
  if (int iRc = Begin(pW, dRec, 4, iFlags | G_LOGICAL, s); iRc != 0) return iRc;
  for (int t : pW->axtype)
    if (std::abs(t) < 1 || std::abs(t) > 4) return GErr(kGErrScale);
  if (dRec[0] == 0) return GErr(kGErrElement);
  int iRc = 0;
  if (int i = GridAxis(s, 0, dRec[0], dRec[2], iRc); i != 0) return i;
  if (dRec[1] == 0) {
    Keep(iRc, GErr(kGErrElement));
  } else if (int i = GridAxis(s, 1, dRec[1], dRec[3], iRc); i != 0) {
    Keep(iRc, i);
  }
  int iFl = _GFlush(pW, s.iSub);
  Keep(iRc, iFl);
  return iRc;
}

int _GErrBar(GWDW* pW, const double* dX, const double* dY, const double* dLow, const double* dUp,
             int n, int iFlags) {
  TraceScope sTr("gshape(_GErrBar)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dX == nullptr || dY == nullptr || (dLow == nullptr && dUp == nullptr))
    return GErr(kGErrAddress);
  if (n <= 0) return 0;
  const GWDW& sW = *pW;
  const double x0 = sW.llim[0], x1 = sW.llim[1], y0 = sW.llim[2], y1 = sW.llim[3];
  const bool bVert = (iFlags & G_ERRBAR_VERT) != 0;
  // The bar runs along axis iA: its ends beyond the axis's domain go to the edge.
  const int iA = bVert ? 1 : 0;
  const double dEdge0 = sW.llim[2 * iA], dEdge1 = sW.llim[2 * iA + 1];
  const AxisDomain sDom = Domain(sW.axtype[iA], dEdge0);
  return LogicalSegments(pW, n, iFlags, [&](int i, double* d) {
    const double x = dX[i], y = dY[i];
    if (!(x > x0 && x < x1 && y > y0 && y < y1)) return 0;
    const double lo = dLow != nullptr ? std::fabs(dLow[i]) : 0;
    const double up = dUp != nullptr ? std::fabs(dUp[i]) : 0;
    const double dLen = lo + up;
    if (!std::isfinite(dLen)) return -1;
    if (dLen == 0) return 0;
    const double v = bVert ? y : x;
    double v0 = v - lo, v1 = v + up;
    if (sDom.Outside(v0)) v0 = dEdge0;
    if (sDom.Outside(v1)) v1 = dEdge1;
    d[0] = bVert ? x : v0;
    d[1] = bVert ? v0 : y;
    d[2] = bVert ? x : v1;
    d[3] = bVert ? v1 : y;
    return 1;
  });
}

int _GVertLine(GWDW* pW, const double* dPts, int n, int iFlags) {
  TraceScope sTr("gshape(_GVertLine)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dPts == nullptr) return GErr(kGErrAddress);
  if ((iFlags & (G_LOGICAL | G_CM | G_DEVICE)) != G_LOGICAL) return GErr(kGErrCoordType);
  if (n <= 0) return 0;
  const double y0 = pW->llim[2], y1 = pW->llim[3], b = pW->attr.baseline;
  const double dBase = b > y0 && b < y1 ? b : y0;
  return LogicalSegments(pW, n, iFlags, [&](int i, double* d) {
    const double x = dPts[2 * i], y = dPts[2 * i + 1];
    if (!(std::isfinite(x) && std::isfinite(y))) return -1;
    d[0] = x;
    d[1] = dBase;
    d[2] = x;
    d[3] = y;
    return 1;
  });
}

}  // namespace hv
