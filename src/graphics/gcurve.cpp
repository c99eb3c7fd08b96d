// Smooth curves through measured points: splines and least-squares
// polynomials, with the x ramps and point counts they are drawn with. The
// curves are computed in the axis space of the window (where a logarithmic
// axis is straight) and drawn as logical polylines through _GLine.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/graphics_impl.h"
#include "num/polyfit.h"
#include "num/spline.h"
#include "num/vector.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr double kLog10e = 0.43429448190325176;  // 1 / ln 10
// Evaluation points of one spline section at most: a curve far outside the
// plot field would otherwise ask for more points than memory holds.
constexpr int kMaxSectionPts = 100000;

// An error e of the value v carried onto the axis: e times the size of the
// axis function's derivative at v. An error keeps its size through the
// decreasing reciprocal, and a zero error stays zero where the derivative
// is infinite (a square root axis at 0).
double AxisErr(int t, double v, double e) {
  if (e == 0) return 0;
  switch (t) {
    case 2:
      return e / v * kLog10e;
    case 3:
      return e / (2 * std::sqrt(v));
    case 4:
      return e / (v * v);
    default:
      return e;
  }
}

// Both ends of a range lie where the axis function is defined.
bool AxisRange(int t, double a, double b) {
  switch (t) {
    case 2:
      return a > 0 && b > 0;
    case 3:
      return a >= 0 && b >= 0;
    case 4:
      return a * b > 0;
    default:
      return true;
  }
}

using hv::AllFinite;
bool AllFinite(const std::vector<double>& d) { return AllFinite(d.data(), d.size()); }

// The caller's flags for drawing logical points.
int LogicalFlags(int iFlags) { return (iFlags & ~(G_CM | G_DEVICE)) | G_LOGICAL; }

// True when the logical point i of dPts has a finite place in cm.
bool Shown(const GWDW& sW, const std::vector<double>& dPts, std::size_t i) {
  const double tx = AxisFn(std::abs(sW.axtype[0]), dPts[2 * i]);
  const double ty = AxisFn(std::abs(sW.axtype[1]), dPts[2 * i + 1]);
  const double* m = sW.l2cm;
  return std::isfinite(m[0] * tx + m[1] * ty + m[2]) && std::isfinite(m[3] * tx + m[4] * ty + m[5]);
}

bool AllShown(const GWDW& sW, const std::vector<double>& dPts) {
  for (std::size_t i = 0; i < dPts.size() / 2; ++i)
    if (!Shown(sW, dPts, i)) return false;
  return true;
}

// Draws a logical polyline. Points the axes cannot show (a value <= 0 on a
// logarithmic axis) are left out and the parts between them drawn as lines
// of their own, so that no undefined coordinate reaches the device.
int LineShown(GWDW& sW, const std::vector<double>& dPts, int iFlags) {
  const std::size_t n = dPts.size() / 2;
  if (AllShown(sW, dPts)) return _GLine(&sW, dPts.data(), static_cast<int>(n), iFlags);
  iFlags &= ~G_CLOSED;
  for (std::size_t i = 0; i < n;) {
    while (i < n && !Shown(sW, dPts, i)) ++i;
    std::size_t j = i;
    while (j < n && Shown(sW, dPts, j)) ++j;
    if (j - i >= 2)
      if (int iRc = _GLine(&sW, dPts.data() + 2 * i, static_cast<int>(j - i), iFlags); iRc != 0)
        return iRc;
    i = j;
  }
  return 0;
}

// n values from a to b, equally spaced; the ends exact.
void Linspace(double a, double b, std::vector<double>& d) {
  const std::size_t n = d.size();
  for (std::size_t j = 0; j < n; ++j)
    d[j] = j + 1 == n ? b : a + (b - a) * static_cast<double>(j) / static_cast<double>(n - 1);
}

// The data of a spline in axis space: points, their weights and the chord
// length in cm from the first point.
struct SSPLINEIN {
  std::vector<double> dX, dY, dWx, dWy, dChord;
  bool bSmooth = false;  // natural smoothing splines of the chord length
  bool bByX = false;     // parameter x: sections split at repeated x
};

// Weights of one coordinate: the sums of the two errors (all 2 when there
// are none), times f.
void Weights(const double* dLow, const double* dUp, int n, double f, std::vector<double>& dW) {
  bool bAny = false;
  for (int i = 0; i < n; ++i) {
    dW[i] = (dLow != nullptr ? std::fabs(dLow[i]) : 0) + (dUp != nullptr ? std::fabs(dUp[i]) : 0);
    bAny = bAny || dW[i] != 0;
  }
  for (int i = 0; i < n; ++i) dW[i] = (bAny ? dW[i] : 2) * f;
}

// Evaluates a table of k knots at the parameter values dT.
int Eval(const std::vector<double>& dTable, int k, const std::vector<double>& dT,
         std::vector<double>& dOut) {
  return vnt1d(dT.data(), static_cast<int>(dT.size()), dTable.data(), k, 4, dOut.data());
}

// The curve of the section of k points from i0 on, as logical points.
int SplineSection(const SSPLINEIN& s, int i0, int k, bool bPeriodic, int tx, int ty,
                  std::vector<double>& dPts) {
  const double dSpan = 10 * (s.dChord[i0 + k - 1] - s.dChord[i0]);
  const int np = dSpan >= kMaxSectionPts ? kMaxSectionPts : std::max(2, static_cast<int>(dSpan));
  const std::size_t nk = static_cast<std::size_t>(k);
  std::vector<double> dTable(5 * nk), dT(np), dEx(np), dEy(np);
  const double* c = s.dChord.data() + i0;
  const double* x = s.dX.data() + i0;
  const double* y = s.dY.data() + i0;
  int iRc = 0;
  if (s.bByX && !s.bSmooth) {
    Linspace(x[0], x[k - 1], dT);
    dEx = dT;
    iRc = splloc(x, y, k, dTable.data());
    if (iRc == 0) iRc = Eval(dTable, k, dT, dEy);
  } else {
    Linspace(c[0], c[k - 1], dT);
    std::vector<double> dWork(s.bSmooth ? 3 * nk : 0);
    // x and y each as a spline of the chord length.
    auto Fit = [&](const double* v, const double* w, std::vector<double>& dOut) {
      int iRcFit = 0;
      if (s.bSmooth) {
        iRcFit = splnat(c, v, w, k, dWork.data(), dTable.data());
      } else if (bPeriodic) {
        std::vector<double> dV(v, v + k);
        iRcFit = splper(c, dV.data(), k, dTable.data());
      } else {
        iRcFit = splloc(c, v, k, dTable.data());
      }
      return iRcFit != 0 ? iRcFit : Eval(dTable, k, dT, dOut);
    };
    iRc = Fit(x, s.dWx.data() + i0, dEx);
    if (iRc == 0) iRc = Fit(y, s.dWy.data() + i0, dEy);
  }
  if (iRc != 0) return GErr(kGErrSpline);
  dPts.resize(2 * static_cast<std::size_t>(np));
  for (int j = 0; j < np; ++j) {
    dPts[2 * j] = AxisInv(tx, dEx[j]);
    dPts[2 * j + 1] = AxisInv(ty, dEy[j]);
  }
  return 0;
}

int Spline(GWDW& sW, const double* dX, const double* dY, const double* dYLow, const double* dYUp,
           const double* dXLow, const double* dXUp, double dSmooth, int n, int iFlags) {
  const int tx = std::abs(sW.axtype[0]), ty = std::abs(sW.axtype[1]);
  if (!AxisOk(tx) || !AxisOk(ty)) return GErr(kGErrScale);
  const std::size_t nn = static_cast<std::size_t>(n);
  if (!std::isfinite(dSmooth) || !AllFinite(dX, nn) || !AllFinite(dY, nn) ||
      !AllFinite(dXLow, nn) || !AllFinite(dXUp, nn) || !AllFinite(dYLow, nn) ||
      !AllFinite(dYUp, nn))
    return GErr(kGErrLogLimits);
  const bool bClosed = (iFlags & G_CLOSED) != 0;
  if (n == 2 || bClosed) dSmooth = 0;

  // A closed curve returns to its first point.
  const int m = bClosed ? n + 1 : n;
  SSPLINEIN s;
  for (auto* d : {&s.dX, &s.dY, &s.dWx, &s.dWy, &s.dChord}) d->resize(m);
  Weights(dXLow, dXUp, n, 0.5 * dSmooth, s.dWx);
  Weights(dYLow, dYUp, n, 0.5 * dSmooth, s.dWy);
  for (int i = 0; i < n; ++i) {
    s.dX[i] = AxisFn(tx, dX[i]);
    s.dY[i] = AxisFn(ty, dY[i]);
    s.dWx[i] = AxisErr(tx, dX[i], s.dWx[i]);
    s.dWy[i] = AxisErr(ty, dY[i], s.dWy[i]);
  }
  if (bClosed) {
    s.dX[n] = s.dX[0];
    s.dY[n] = s.dY[0];
    s.dWx[n] = s.dWx[0];
    s.dWy[n] = s.dWy[0];
  }
  // A point outside the domain of its axis (log of 0) has no place.
  if (!AllFinite(s.dX) || !AllFinite(s.dY) || !AllFinite(s.dWx) || !AllFinite(s.dWy))
    return GErr(kGErrLogLimits);
  const double sx = std::fabs(sW.l2cm[0]), sy = std::fabs(sW.l2cm[4]);
  s.dChord[0] = 0;
  for (int i = 1; i < m; ++i)
    s.dChord[i] =
        s.dChord[i - 1] + std::hypot(sx * (s.dX[i] - s.dX[i - 1]), sy * (s.dY[i] - s.dY[i - 1]));

  // Data along x are split at repeated x; other curves run along their
  // chord, unsmoothed, and split where a point repeats.
  s.bByX = !bClosed && std::is_sorted(s.dX.begin(), s.dX.end());
  if (!s.bByX) dSmooth = 0;
  s.bSmooth = dSmooth != 0;
  const std::vector<double>& dPar = s.bByX ? s.dX : s.dChord;
  std::vector<std::vector<double>> lCurve;
  for (int i0 = 0, i = 1; i <= m; ++i) {
    if (i < m && dPar[i] != dPar[i - 1]) continue;
    if (i - i0 >= 2) {
      const bool bPeriodic = bClosed && i0 == 0 && i == m;
      if (int iRc = SplineSection(s, i0, i - i0, bPeriodic, tx, ty, lCurve.emplace_back());
          iRc != 0)
        return iRc;
    }
    i0 = i;
  }

  int iLine = LogicalFlags(iFlags);
  if (lCurve.size() != 1) iLine &= ~G_CLOSED;  // the sections together close the curve
  if (bClosed) {
    std::vector<double> dAll;
    for (const std::vector<double>& d : lCurve) dAll.insert(dAll.end(), d.begin(), d.end());
    if (AllShown(sW, dAll))
      if (int iRc = _GArea(&sW, dAll.data(), static_cast<int>(dAll.size() / 2), iLine); iRc != 0)
        return iRc;
  }
  for (const std::vector<double>& d : lCurve)
    if (int iRc = LineShown(sW, d, iLine); iRc != 0) return iRc;
  return _GFlush(&sW, iLine);
}

int Poly(GWDW& sW, const SPOLFITDATA& sData, SPOLFITPAR& sPar, int iFlags) {
  const int tx = std::abs(sW.axtype[0]), ty = std::abs(sW.axtype[1]);
  if (!AxisOk(tx) || !AxisOk(ty)) return GErr(kGErrScale);
  const int n = sData.count;
  const std::size_t nn = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (n <= 0 || sData.x.size() < nn || sData.y.size() < nn) return GErr(kGErrPolyFit);
  const int iTrace = iFlags & G_TRACE;
  SPOLFITDATA sD;
  if (polfitDataDup(&sD, &sData, iTrace) != 0) return GErr(kGErrPolyFit);
  // Errors not given count as 0.
  bool bNoErr = true;
  for (auto* d : {&sD.dx1, &sD.dx2, &sD.dy1, &sD.dy2}) {
    d->resize(std::max(d->size(), nn), 0.0);
    if (!AllFinite(d->data(), nn)) return GErr(kGErrLogLimits);
    bNoErr = bNoErr && std::all_of(d->begin(), d->begin() + n, [](double e) { return e == 0; });
  }
  if (!AllFinite(sD.x.data(), nn) || !AllFinite(sD.y.data(), nn)) return GErr(kGErrLogLimits);
  if (bNoErr) sPar.flags |= kPolFitNoErrors;

  const bool bAxis = (iFlags & G_POLY_AXIS) != 0;
  if (bAxis) {
    for (std::size_t i = 0; i < nn; ++i) {
      const double x = sD.x[i], y = sD.y[i];
      sD.x[i] = AxisFn(tx, x);
      sD.y[i] = AxisFn(ty, y);
      sD.dx1[i] = AxisErr(tx, x, sD.dx1[i]);
      sD.dx2[i] = AxisErr(tx, x, sD.dx2[i]);
      sD.dy1[i] = AxisErr(ty, y, sD.dy1[i]);
      sD.dy2[i] = AxisErr(ty, y, sD.dy2[i]);
      if (!std::isfinite(sD.x[i]) || !std::isfinite(sD.y[i]) || !std::isfinite(sD.dy1[i]) ||
          !std::isfinite(sD.dy2[i]))
        return GErr(kGErrLogLimits);
    }
  }
  if (polfitFit(&sD, &sPar, iTrace) != 0) return GErr(kGErrPolyFit);

  const int np = std::max(2, _GBrkPnt(&sW, 0));
  SPOLFITDATA sC;
  if (polfitDataAlloc(np, &sC, iTrace) != 0) return GErr(kGErrPolyFit);
  double dRange[2] = {0, 0};
  if ((iFlags & G_POLY_DATA) != 0) {
    const auto [pMin, pMax] = std::minmax_element(sData.x.begin(), sData.x.begin() + n);
    dRange[0] = *pMin;
    dRange[1] = *pMax;
  }
  if (int iRc = _GRamp(&sW, (iFlags & G_POLY_DATA) != 0 ? dRange : nullptr, G_LOGICAL | iTrace,
                       sC.x.data(), 1, np);
      iRc != 0)
    return iRc;
  const std::vector<double> dXs = sC.x;
  if (bAxis)
    for (double& x : sC.x) x = AxisFn(tx, x);
  if (polfitFct(&sC, &sPar, iTrace) != 0) return GErr(kGErrPolyFit);

  // The curve, then its lower and upper confidence limits.
  std::vector<double> dLine[3];
  for (std::vector<double>& d : dLine) d.resize(2 * static_cast<std::size_t>(np));
  for (std::size_t j = 0; j < static_cast<std::size_t>(np); ++j) {
    const double v[3] = {sC.yfit[j], sC.yfit[j] - std::fabs(sC.band1[j]),
                         sC.yfit[j] + std::fabs(sC.band2[j])};
    for (int k = 0; k < 3; ++k) {
      dLine[k][2 * j] = dXs[j];
      dLine[k][2 * j + 1] = bAxis ? AxisInv(ty, v[k]) : v[k];
    }
  }
  const int iLine = LogicalFlags(iFlags) & ~(G_POLY_AXIS | G_POLY_DATA);
  const int nLines = sPar.conf > 0 && sPar.conf < 1 ? 3 : 1;
  for (int k = 0; k < nLines; ++k)
    if (int iRc = LineShown(sW, dLine[k], iLine); iRc != 0) return iRc;
  return _GFlush(&sW, iLine);
}

}  // namespace

int _GBrkPnt(GWDW* pW, int /*iReserved*/) {
  if (pW == nullptr) return GErr(kGErrHandle);
  return static_cast<int>(10 * std::hypot(pW->cmfld[2], pW->cmfld[3]));
}

int _GRamp(GWDW* pW, const double* dRange, int iFlags, double* dOut, int iStride, int n) {
  TraceScope sTr("gcurve(_GRamp)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dOut == nullptr || iStride < 1) return GErr(kGErrAddress);
  if ((iFlags & 0xFF) != G_LOGICAL) return GErr(kGErrCoords);
  if (n < 2) return GErr(kGErrPoints);
  const int t = std::abs(pW->axtype[0]);
  if (!AxisOk(t)) return GErr(kGErrScale);
  const double a = dRange != nullptr ? dRange[0] : pW->llim[0];
  const double b = dRange != nullptr ? dRange[1] : pW->llim[1];
  if (!(std::isfinite(a) && std::isfinite(b) && a < b && AxisRange(t, a, b)))
    return GErr(kGErrLogLimits);
  const double ta = AxisFn(t, a), tb = AxisFn(t, b);
  const std::size_t nn = static_cast<std::size_t>(n), s = static_cast<std::size_t>(iStride);
  for (std::size_t i = 0; i < nn; ++i) {
    const double f = static_cast<double>(i) / static_cast<double>(nn - 1);
    dOut[i * s] = i == 0 ? a : i + 1 == nn ? b : AxisInv(t, ta + (tb - ta) * f);
  }
  return 0;
}

int _GSpline(GWDW* pW, const double* dX, const double* dY, const double* dYLow, const double* dYUp,
             const double* dXLow, const double* dXUp, double dSmooth, int n, int iFlags) {
  TraceScope sTr("gcurve(_GSpline)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dX == nullptr || dY == nullptr) return GErr(kGErrAddress);
  if (n < 2) return GErr(kGErrPoints);
  try {
    return Spline(*pW, dX, dY, dYLow, dYUp, dXLow, dXUp, dSmooth, n, iFlags);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return GErr(kGErrSystem);
  }
}

int _GPoly(GWDW* pW, const SPOLFITDATA* pData, SPOLFITPAR* pPar, int iFlags) {
  TraceScope sTr("gcurve(_GPoly)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (pData == nullptr || pPar == nullptr) return GErr(kGErrAddress);
  try {
    return Poly(*pW, *pData, *pPar, iFlags);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return GErr(kGErrSystem);
  }
}

}  // namespace hv
