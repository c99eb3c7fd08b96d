// The least-squares engine. Derivative rows are stored parameter-major (one
// contiguous row of nn values per parameter) with the range of each row that
// can be non-zero; the curvature sum, the hot loop of every step, visits only
// the overlap of two rows' ranges, a cache-sized chunk of points at a time,
// and is split between two threads for large problems.
#include "fit/fitlsq.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numeric>
#include <system_error>
#include <thread>

#include "fit/fitlm_impl.h"
#include "fit/fitmsg.h"
#include "num/dist.h"
#include "num/linalg.h"
#include "num/special.h"
#include "num/vector.h"
#include "util/cancel.h"
#include "util/trace.h"

namespace hv {
namespace {

// Relative step of the central differences for shared-object functions:
// the cube root of the machine epsilon balances truncation and rounding
// error, leaving derivatives good to about 10 digits.
constexpr double kCbrtEps = 6.055454452393343e-06;

// The trust region of a fit's first step: kFactor times the length of the
// scaled parameter vector (MINPACK's factor).
constexpr double kFactor = 100;

// Trials of one step: each rejected one at least halves the step bound, so
// the bound falls from any start to the rounding of the parameters within
// this many.
constexpr int kMaxTrials = 200;

// The pivoted Cholesky factor of the scaled curvature ends at a pivot below
// kRankTol of the largest: that direction is not determined by the data.
constexpr double kRankTol = 1e-15;

// Where the curvature's reciprocal condition falls below kIllCond, solving
// from it would lose more digits than the data give (its condition is the
// Jacobian's squared): least-squares steps then factor the Jacobian itself.
constexpr double kIllCond = 1e-10;

// A step after which the curvature in a parameter is below kLostFall of what
// it was before has taken the parameter off the model (see fitDo).
constexpr double kLostFall = 1e-24;

// One derivative row of a global parameter and the part that can be non-zero.
struct SRow {
  double* p = nullptr;
  int lo = 0, hi = 0;
};

// The rows of all parameters in global order (empty ranges for fixed ones).
void GlobalRows(SFITFCTBLK& b, std::vector<SRow>& vRows) {
  // The pointers lead into the functions' own derivative storage, so the rows must be collected
  // again once that storage has been resized. A function without a matching derivative record gets
  // null rows with empty ranges, which the sums below skip.
  vRows.resize(b.np);
  int g = 0;
  for (SFITFCT& f : b.psFF)
    for (int j = 0; j < f.np; ++j, ++g) {
      if (f.deriv.nd == 0 || f.deriv.np != f.np) {
        vRows[g] = SRow{};
        continue;
      }
      vRows[g] = SRow{f.deriv.Row(j), f.deriv.rng[2 * j], f.deriv.rng[2 * j + 1]};
    }
}

// Pointers to each global parameter's value, limits, flag.
struct SParRef {
  double* val;
  double* refval;
  std::array<double, 2>* lim;
  int32_t* flag;
};
// Global number g counts the parameters of the first function, then those of the second, and so
// on. GlobalRows and PutRanges count the same way, so one index fits all of them. The references
// hold only as long as the functions' parameter arrays are not reallocated.
void GlobalPars(SFITFCTBLK& b, std::vector<SParRef>& v) {
  v.clear();
  for (SFITFCT& f : b.psFF)
    for (int j = 0; j < f.np; ++j) v.push_back({&f.val[j], &f.refval[j], &f.lim[j], &f.flag[j]});
}

// A parameter moves on its own only if it is neither fixed nor tied to another one. A related
// parameter is not free, although its value changes with its reference.
bool IsFree(const SFITFCTBLK& b, const SParRef& r, int g) {
  return (*r.flag & kFitParFixed) == 0 && b.reftyp[g] == kFitRelNone;
}

// A free parameter on one of its limits: the fit holds it there, so it is
// not free in ndf and has no variance.
bool IsOnLimit(const SFITFCTBLK& b, const SParRef& r, int g) {
  return IsFree(b, r, g) && (*r.val == (*r.lim)[0] || *r.val == (*r.lim)[1]);
}

int OnLimitCount(const SFITFCTBLK& b, const std::vector<SParRef>& vPar) {
  int n = 0;
  for (int g = 0; g < b.np; ++g) n += IsOnLimit(b, vPar[g], g) ? 1 : 0;
  return n;
}

double Norm(const double* x, int n) { return FitLmNorm(x, n); }

// The related value p of a reference value q, and dp/dq.
constexpr auto& RelValue = FitRelValue;
constexpr auto& RelSlope = FitRelSlope;

// Turns the return code of a model function into a negated fit error, or 0. Codes 0 and 1 both
// count as success. Bad operands are reported differently when they arise during numeric
// differentiation.
int MapRc(int iRc, bool bNumeric) {
  switch (iRc) {
    case 0:
    case 1:
      return 0;
    case kFitRcSystem:
      return -kFitErrSystem;
    case kFitRcUnphysical:
      return -kFitErrUnphysical;
    case kFitRcValues:
      return -kFitErrFctCalc;
    case kFitRcDerivs:
      return -kFitErrDerivCalc;
    case kFitRcOperands:
      return bNumeric ? -kFitErrFctRc : -kFitErrOperands;
    default:
      return -kFitErrFctRc;
  }
}

bool IsPeak(const SFITFCT& f) { return FitPeakWidth(f.type) != 0; }

void EnsureDeriv(SFITFCT& f, int n) {
  SFITPARDERIV& d = f.deriv;
  if (d.nd != n || d.np != f.np) {
    d.np = f.np;
    d.nd = n;
    d.pd.resize(static_cast<std::size_t>(f.np) * n);
    d.rng.assign(2 * static_cast<std::size_t>(f.np), 0);
  }
  // The ranges are reset on every call, even if the sizes fit, because fitDataFctBlkDeriv writes
  // emptied or widened ranges back. The model function starts from full rows and may narrow them.
  for (int j = 0; j < f.np; ++j) d.rng[2 * j] = 0, d.rng[2 * j + 1] = n;
}

// Central differences of every row of f, parameter by parameter.
[[nodiscard]] int NumDeriv(SFITFCT& f, const double* x, SFITDATA& s, int n) {
  double* pm = FitSize(s.pdW[1][1], n);
  double* pp = FitSize(s.pdW[1][2], n);
  for (int j = 0; j < f.np; ++j) {
    const double v = f.val[j];
    double h = 0;
    if (f.type == kFitTypeUser)
      h = v != 0 ? kCbrtEps * std::fabs(v) : kCbrtEps;
    else
      h = v != 0 ? 0.01 * v : 2.220446049250313e-16;
    f.val[j] = v + h;
    int iRc = f.call(&f, f.val.data(), nullptr, x, pp, f.np, n, kFitCallValue);
    f.val[j] = v - h;
    if (iRc == 0 || iRc == 1)
      iRc = f.call(&f, f.val.data(), nullptr, x, pm, f.np, n, kFitCallValue);
    f.val[j] = v;
    if (iRc != 0 && iRc != 1) return MapRc(iRc, true);
    // The step actually taken, as represented in doubles.
    const double h2 = (v + h) - (v - h);
    double* r = f.deriv.Row(j);
    for (int i = 0; i < n; ++i) r[i] = (pp[i] - pm[i]) / h2;
  }
  return 0;
}

// Model values (and derivatives) of every function summed into pdFF[0].
[[nodiscard]] int Evaluate(SFITDATA& s, SFITFCTBLK& b, bool bDeriv, const char* cLabel,
                           int iFlags) {
  const int n = s.nn;
  if (b.nf < 1 || static_cast<int>(b.psFF.size()) != b.nf)
    return FitErr(cLabel, kFitErrAddress, iFlags);
  if (n < 1) return FitErr(cLabel, kFitErrDataCount, iFlags);
  FitArr& ax = FitPd(s, 0, 0);
  if (ax.size() != static_cast<std::size_t>(n) || FitPd(s, 1, 0).size() != ax.size())
    return FitErr(cLabel, kFitErrAddress, iFlags);
  double* ff = FitSize(s.pdFF[0], n);
  double* out = FitSize(s.pdW[1][0], n);
  std::fill(ff, ff + n, 0.0);
  // Points whose x the axis could not take are missing: the functions see
  // the first x present there instead, and the model is missing at them.
  const double* x0 = ax.data();
  std::vector<double> vPresent;
  if (std::find(x0, x0 + n, kMissing) != x0 + n) {
    const double* p = std::find_if(x0, x0 + n, [](double v) { return v != kMissing; });
    const double dFill = p != x0 + n ? *p : 0.0;
    vPresent.assign(x0, x0 + n);
    std::replace(vPresent.begin(), vPresent.end(), kMissing, dFill);
    x0 = vPresent.data();
  }
  // The sum of the functions before one bounds the rest of the model from
  // below when none after it can lower the model: a peak may then leave out
  // its far tails (SFITFCT::pdFloor).
  std::vector<char> vNoNegAfter(b.psFF.size() + 1, 1);
  for (std::size_t k = b.psFF.size(); k-- > 0;)
    vNoNegAfter[k] = vNoNegAfter[k + 1] != 0 && FitFctNonNegative(b.psFF[k]);
  for (std::size_t k = 0; k < b.psFF.size(); ++k) {
    SFITFCT& f = b.psFF[k];
    if (f.call == nullptr || static_cast<int>(f.val.size()) != f.np || f.np < 1)
      return FitErr(cLabel, kFitErrAddress, iFlags);
    const bool bBinArea = IsPeak(f) && s.binsize > 0 && (s.flag & kFitDataBinArea) != 0;
    const double* x = x0;
    if ((f.status & (kFitFctDegrees | kFitFctRadians)) != 0) {
      double* w = FitSize(s.pdW[0][0], n);
      if ((f.status & kFitFctRadians) != 0)
        vcos(x, 1, w, 1, n);
      else
        vcosd(x, 1, w, 1, n);
      x = w;
    }
    int iRc = 0;
    f.pdFloor = k > 0 && vNoNegAfter[k + 1] != 0 ? ff : nullptr;
    f.dFloorScale = bBinArea ? 1 / s.binsize : 1;
    if (bDeriv) {
      EnsureDeriv(f, n);
      iRc = f.call(&f, f.val.data(), f.deriv.pd.data(), x, out, f.np, n, kFitCallDeriv);
      f.pdFloor = nullptr;
      if (iRc == kFitRcNoDeriv) {
        if (int iNum = NumDeriv(f, x, s, n); iNum != 0) return FitErr(f.name, -iNum, iFlags);
      }
    } else {
      iRc = f.call(&f, f.val.data(), nullptr, x, out, f.np, n, kFitCallValue);
      f.pdFloor = nullptr;
    }
    if (int iMap = MapRc(iRc, false); iMap != 0) return FitErr(f.name, -iMap, iFlags);
    if (bBinArea) {
      vsmul(out, 1, out, 1, n, s.binsize);
      if (bDeriv)
        for (int j = 0; j < f.np; ++j) {
          const int lo = f.deriv.rng[2 * j], hi = f.deriv.rng[2 * j + 1];
          if (hi > lo) vsmul(f.deriv.Row(j) + lo, 1, f.deriv.Row(j) + lo, 1, hi - lo, s.binsize);
        }
    }
    vadd(ff, 1, out, 1, ff, 1, n);
  }
  if (!vPresent.empty()) {
    const double* x = ax.data();
    for (int i = 0; i < n; ++i) {
      if (x[i] != kMissing) continue;
      ff[i] = kMissing;
      if (!bDeriv) continue;
      for (SFITFCT& f : b.psFF)
        for (int j = 0; j < f.np; ++j)
          if (i >= f.deriv.rng[2 * j] && i < f.deriv.rng[2 * j + 1]) f.deriv.Row(j)[i] = 0;
    }
  }
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(ff[i])) return FitErr(cLabel, kFitErrFctCalc, iFlags);
  if (int iRc = fitDataScaleFct(s, 1, iFlags); iRc != 0) return iRc;
  if (s.errmode[1] == kFitModeTheory) {
    if (int iRc = fitDataErr(s, 1, iFlags); iRc != 0) return iRc;
    if (int iRc = fitDataScale(s, 1, iFlags | kFitWithErrors); iRc != 0) return iRc;
  }
  return 0;
}

// Row q += c * row p, widening q's range to cover p's.
void AddRow(SFITFCTBLK& b, std::vector<SRow>& vRows, int q, int p, double c) {
  SRow& rq = vRows[q];
  const SRow& rp = vRows[p];
  if (rp.hi <= rp.lo || rq.p == nullptr) return;
  // An empty target range collapses to the start of p's range. The next two lines then zero
  // whatever they add, because entries outside a row's range may hold old values. With q at [10,
  // 20) and p at [5, 12), entries 5 to 9 are cleared, the range becomes [5, 20) and the sum runs
  // over 5 to 11.
  if (rq.hi <= rq.lo) rq.lo = rq.hi = rp.lo;
  if (rp.lo < rq.lo) std::fill(rq.p + rp.lo, rq.p + rq.lo, 0.0), rq.lo = rp.lo;
  if (rp.hi > rq.hi) std::fill(rq.p + rq.hi, rq.p + rp.hi, 0.0), rq.hi = rp.hi;
  for (int i = rp.lo; i < rp.hi; ++i) rq.p[i] += c * rp.p[i];
  (void)b;
}

// Writes the ranges of vRows back into the functions' derivative records.
void PutRanges(SFITFCTBLK& b, const std::vector<SRow>& vRows) {
  int g = 0;
  for (SFITFCT& f : b.psFF)
    for (int j = 0; j < f.np; ++j, ++g) {
      // A function with no matching range array is passed over, but the loop still advances g, so
      // the later functions keep their global numbers.
      if (f.deriv.rng.size() != 2 * static_cast<std::size_t>(f.np)) continue;
      f.deriv.rng[2 * j] = vRows[g].lo;
      f.deriv.rng[2 * j + 1] = vRows[g].hi;
    }
}

// Weights 1/s^2 of the points, s the mean of the two y errors (1 for 0).
void Weights(SFITDATA& s, double* w) {
  const int n = s.nn;
  const FitArr& lo = FitPd(s, 1, 1);
  const FitArr& hi = FitPd(s, 1, 2);
  const bool bLo = lo.size() == static_cast<std::size_t>(n);
  const bool bHi = hi.size() == static_cast<std::size_t>(n);
  for (int i = 0; i < n; ++i) {
    // Errors of 2 and 4 give e = 3 and a weight of 1/9. The absolute values let errors be stored
    // with either sign. Points without errors get weight 1, which makes the fit unweighted.
    const double e = 0.5 * ((bLo ? std::fabs(lo[i]) : 0.0) + (bHi ? std::fabs(hi[i]) : 0.0));
    w[i] = e == 0 ? 1.0 : 1.0 / (e * e);
  }
}

// The sum of a[i] * b[i] over the points [i0, i1) in four partial sums by
// i mod 4: which sum a point joins does not depend on where the range
// starts, so a range that grows by terms too small to count gives the same
// rounded result.
double Dot(const double* a, const double* b, int i0, int i1) {
  double s[4] = {0, 0, 0, 0};
  int i = i0;
  for (; i < i1 && (i & 3) != 0; ++i) s[i & 3] += a[i] * b[i];
  for (; i + 4 <= i1; i += 4) {
    s[0] += a[i] * b[i];
    s[1] += a[i + 1] * b[i + 1];
    s[2] += a[i + 2] * b[i + 2];
    s[3] += a[i + 3] * b[i + 3];
  }
  for (; i < i1; ++i) s[i & 3] += a[i] * b[i];
  return (s[0] + s[1]) + (s[2] + s[3]);
}

constexpr int kChunk = 512;

// The lower triangle of alpha (na x na over the active rows) and beta for
// the points [i0, i1): alpha[j][k] += sum D_j c D_k, beta[j] += sum D_j r.
// t is a scratch of na * kChunk doubles.
void CurvPart(const SRow* pRows, int na, const double* c, const double* r, int i0, int i1,
              double* alpha, double* beta, double* t) {
  for (int c0 = i0; c0 < i1; c0 += kChunk) {
    const int c1 = std::min(i1, c0 + kChunk);
    for (int j = 0; j < na; ++j) {
      const SRow& rj = pRows[j];
      const int a = std::max(rj.lo, c0), e = std::min(rj.hi, c1);
      if (e <= a) continue;
      double* tj = t + static_cast<std::size_t>(j) * kChunk - c0;
      for (int i = a; i < e; ++i) tj[i] = rj.p[i] * c[i];
      beta[j] += Dot(rj.p, r, a, e);
      double* aj = alpha + static_cast<std::size_t>(j) * na;
      for (int k = 0; k <= j; ++k) {
        const SRow& rk = pRows[k];
        const int a2 = std::max(a, rk.lo), e2 = std::min(e, rk.hi);
        if (e2 > a2) aj[k] += Dot(tj, rk.p, a2, e2);
      }
    }
  }
}

// Work space of the curvature sum, kept between calls.
struct SCurvWork {
  // The rows with a non-empty range, with their global numbers in vIdx. The scratch, alpha and
  // beta arrays exist twice so that each thread writes only to its own.
  std::vector<SRow> vAct;
  std::vector<int> vIdx;
  std::vector<double> vT[2], vA[2], vB[2];
};

// Model values and the derivative rows the fit uses. The fit moves a
// related parameter with its reference, so the model's slope along the
// reference includes the related parameter's row; rows of parameters that
// are not free are empty, and so are those of parameters on a limit unless
// bLimits (a step needs them to tell whether to leave the limit).
[[nodiscard]] int Derivatives(SFITDATA& sData, SFITFCTBLK& sBlk, bool bLimits, const char* cLabel,
                              int iFlags) {
  if (int iRc = Evaluate(sData, sBlk, true, cLabel, iFlags); iRc != 0) return iRc;
  std::vector<SRow> vRows;
  std::vector<SParRef> vPar;
  GlobalRows(sBlk, vRows);
  GlobalPars(sBlk, vPar);
  for (int p = 0; p < sBlk.np; ++p) {
    if (sBlk.reftyp[p] == kFitRelNone) continue;
    const int q = sBlk.refnum[p];
    if (q < 0 || q >= sBlk.np || !IsFree(sBlk, vPar[q], q)) continue;
    AddRow(sBlk, vRows, q, p, RelSlope(sBlk.reftyp[p], *vPar[p].refval, *vPar[q].val));
  }
  for (int p = 0; p < sBlk.np; ++p)
    if (!IsFree(sBlk, vPar[p], p) || (!bLimits && IsOnLimit(sBlk, vPar[p], p)))
      vRows[p].lo = vRows[p].hi = 0;
  PutRanges(sBlk, vRows);
  return 0;
}

// The curvature of every parameter at the start of the last step.
void Curvatures(const SFITFCTBLK& b, std::vector<double>& vCurv) {
  const int np = b.np;
  vCurv.resize(np);
  for (int j = 0; j < np; ++j) vCurv[j] = b.alpha[static_cast<std::size_t>(j) * np + j];
}

// The number (from 1) of a free parameter whose curvature fell from vFrom to
// vTo by more than kLostFall (its derivatives by 12 orders of magnitude), or 0.
int LostParameter(const SFITFCTBLK& b, const std::vector<SParRef>& vPar,
                  const std::vector<double>& vFrom, const std::vector<double>& vTo) {
  for (int j = 0; j < b.np; ++j)
    if (IsFree(b, vPar[j], j) && vFrom[j] > 0 && !(vTo[j] >= kLostFall * vFrom[j])) return j + 1;
  return 0;
}

}  // namespace

int fitDataFctBlkValue(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fitDataFctBlkValue)";
  TraceScope sTr(cLabel, iFlags);
  return Evaluate(sData, sBlk, false, cLabel, iFlags);
}

int fitDataFctBlkDeriv(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fitDataFctBlkDeriv)";
  TraceScope sTr(cLabel, iFlags);
  return Derivatives(sData, sBlk, false, cLabel, iFlags);
}

int fitDataStatChi(SFITDATA& sData, SFITSTAT& sStat, int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fitDataStatChi)";
  TraceScope sTr(cLabel, iFlags);
  const int n = sData.nn;
  if (n < 1) return FitErr(cLabel, kFitErrDataCount, iFlags);
  const double* y = FitPd(sData, 1, 0).data();
  const double* f = FitUse(sData.pdFF[0], n);
  // A point with a missing value or model is left out.
  const auto Missing = [y, f](int i) { return y[i] == kMissing || f[i] == kMissing; };
  if ((sStat.status & kFitStatLike) != 0) {
    double s = 0;
    for (int i = 0; i < n; ++i) {
      if (Missing(i)) continue;
      if (!(f[i] > 0) || !(y[i] + 1 > 0)) return FitErr(cLabel, kFitErrLikeCalc, iFlags);
      s += y[i] * std::log(f[i]) - f[i];
    }
    sStat.loglike = s;
    sStat.chisq = -2 * s;
    return 0;
  }
  double* w = FitSize(sData.pdAux[0], n);
  Weights(sData, w);
  double s = 0;
  for (int i = 0; i < n; ++i) {
    if (Missing(i)) continue;
    const double d = y[i] - f[i];
    s += w[i] * d * d;
  }
  sStat.chisq = s;
  sStat.loglike = -0.5 * s;
  return 0;
}

int fitDataFctBlkCurv(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fitDataFctBlkCurv)";
  TraceScope sTr(cLabel, iFlags);
  const int n = sData.nn, np = sBlk.np;
  if (n < 1) return FitErr(cLabel, kFitErrDataCount, iFlags);
  if (np < 1 || sBlk.alpha.size() != static_cast<std::size_t>(np) * np)
    return FitErr(cLabel, kFitErrParCount, iFlags);
  const double* y = FitPd(sData, 1, 0).data();
  const double* f = FitUse(sData.pdFF[0], n);
  double* c = FitSize(sData.pdAux[0], n);
  double* r = FitSize(sData.pdAux[1], n);
  // A point with a missing value or model adds nothing.
  const auto Missing = [y, f](int i) { return y[i] == kMissing || f[i] == kMissing; };
  if ((iFlags & kFitCurvLike) != 0) {
    for (int i = 0; i < n; ++i) {
      if (Missing(i)) {
        r[i] = c[i] = 0;
        continue;
      }
      if (!(f[i] > 0)) return FitErr(cLabel, kFitErrLikeCalc, iFlags);
      r[i] = y[i] / f[i] - 1;
      c[i] = y[i] / (f[i] * f[i]);
    }
  } else {
    Weights(sData, c);
    for (int i = 0; i < n; ++i) {
      if (Missing(i))
        r[i] = c[i] = 0;
      else
        r[i] = c[i] * (y[i] - f[i]);
    }
  }
  thread_local SCurvWork sWork;
  SCurvWork& w = sWork;  // the second thread must see this thread's work space
  std::vector<SRow> vAll;
  GlobalRows(sBlk, vAll);
  w.vAct.clear();
  w.vIdx.clear();
  for (int g = 0; g < np; ++g)
    if (vAll[g].hi > vAll[g].lo) w.vAct.push_back(vAll[g]), w.vIdx.push_back(g);
  const int na = static_cast<int>(w.vAct.size());
  std::fill(sBlk.alpha.begin(), sBlk.alpha.end(), 0.0);
  std::fill(sBlk.beta.begin(), sBlk.beta.end(), 0.0);
  if (na == 0) return 0;
  // The points are summed in two halves split at a fixed chunk, whatever the
  // rows' ranges and whether a second thread takes the upper half, so the
  // rounding of the sums depends on neither. A second thread shares the work
  // when the sum is large enough to pay for starting it.
  long long nWork = 0;
  for (const SRow& s : w.vAct) nWork += s.hi - s.lo;
  const bool bThread = nWork * na > 4000000LL && std::thread::hardware_concurrency() > 1;
  const int iMid = std::min(n, (n / kChunk + 1) / 2 * kChunk);
  for (int t = 0; t < 2; ++t) {
    w.vT[t].resize(static_cast<std::size_t>(na) * kChunk);
    w.vA[t].assign(static_cast<std::size_t>(na) * na, 0.0);
    w.vB[t].assign(na, 0.0);
  }
  const auto Upper = [&w, na, c, r, iMid, n] {
    CurvPart(w.vAct.data(), na, c, r, iMid, n, w.vA[1].data(), w.vB[1].data(), w.vT[1].data());
  };
  // A thread that cannot start (a limit on threads or on address space)
  // leaves its half to this one.
  std::thread th;
  if (bThread) {
    try {
      th = std::thread(Upper);
    } catch (const std::system_error&) {
    }
  }
  CurvPart(w.vAct.data(), na, c, r, 0, iMid, w.vA[0].data(), w.vB[0].data(), w.vT[0].data());
  if (th.joinable())
    th.join();
  else
    Upper();
  for (std::size_t i = 0; i < w.vA[0].size(); ++i) w.vA[0][i] += w.vA[1][i];
  for (int j = 0; j < na; ++j) w.vB[0][j] += w.vB[1][j];
  for (int j = 0; j < na; ++j) {
    const int gj = w.vIdx[j];
    sBlk.beta[gj] = w.vB[0][j];
    for (int k = 0; k <= j; ++k) {
      const int gk = w.vIdx[k];
      const double v = w.vA[0][static_cast<std::size_t>(j) * na + k];
      sBlk.alpha[static_cast<std::size_t>(gj) * np + gk] = v;
      sBlk.alpha[static_cast<std::size_t>(gk) * np + gj] = v;
    }
  }
  return 0;
}

int fitDataFctBlkStatNDF(SFITDATA& sData, SFITFCTBLK& sBlk, SFITSTAT& sStat, int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fitDataFctBlkStatNDF)";
  TraceScope sTr(cLabel, iFlags);
  if (sData.nn < 1) return FitErr(cLabel, kFitErrDataCount, iFlags);
  if (sBlk.np < 1) return FitErr(cLabel, kFitErrParCount, iFlags);
  if (sBlk.nf < 1) return FitErr(cLabel, kFitErrFctCount, iFlags);
  std::vector<SParRef> vPar;
  GlobalPars(sBlk, vPar);
  int nFree = 0;
  for (int g = 0; g < sBlk.np; ++g) {
    if (sBlk.reftyp[g] != kFitRelNone) {
      const int q = sBlk.refnum[g];
      if (q < 0 || q >= sBlk.np || q == g) return FitErr(cLabel, kFitErrCrossRef, iFlags);
      // A chain or a cycle of relations has no defined order of updates.
      if (sBlk.reftyp[q] != kFitRelNone) return FitErr(cLabel, kFitErrRefFixed, iFlags);
    }
    if (!(((*vPar[g].lim)[0]) <= (*vPar[g].lim)[1])) return FitErr(cLabel, kFitErrParNum, iFlags);
    if (IsFree(sBlk, vPar[g], g) && !IsOnLimit(sBlk, vPar[g], g)) ++nFree;
  }
  if ((sStat.status & kFitStatLike) == 0) {
    std::vector<double> w(sData.nn);
    Weights(sData, w.data());
    bool bAny = false;
    for (double d : w) bAny = bAny || (d > 0 && std::isfinite(d));
    if (!bAny) return FitErr(cLabel, kFitErrTooFewData, iFlags);
  }
  // No scales and no step bound from a fit before.
  std::fill(sBlk.diag.begin(), sBlk.diag.end(), 0.0);
  sStat.delta = 0;
  sStat.ndf = sData.nn - nFree;
  if (sData.errmode[1] == kFitModeNone)
    sStat.status |= kFitStatNoErr;
  else
    sStat.status &= ~kFitStatNoErr;
  return 0;
}

namespace {

// What one step found, for the driver.
struct SStepEnd {
  // The start was a minimum to eps3: the model at the start promised and the
  // step (taken or not) found a fall of the statistic below eps3 relative.
  bool bConverged = false;
  // No trial lowered the statistic though the start was no minimum: the
  // step bound fell below the rounding of the parameters.
  bool bStuck = false;
  double dStep = 0;  // the scaled length of the step taken, 0 for none
};

// The statistic of the saturated model (every point fitted exactly), which
// a likelihood fit's statistic exceeds by its deviance: 0 for least squares.
double SaturatedStat(SFITDATA& s, const SFITSTAT& st) {
  if ((st.status & kFitStatLike) == 0) return 0;
  const int n = s.nn;
  const double* y = FitPd(s, 1, 0).data();
  const double* f = FitUse(s.pdFF[0], n);
  double d = 0;
  for (int i = 0; i < n; ++i) {
    if (y[i] == kMissing || f[i] == kMissing) continue;
    d += (y[i] > 0 ? y[i] * std::log(y[i]) : 0.0) - y[i];
  }
  return -2 * d;
}

// The rounding of the statistic at the current model, relative to dSize:
// the residuals are differences of data and model, each good to a few units
// of their last place. A fall the quadratic model promises below this
// cannot be told from rounding.
double StatRounding(SFITDATA& s, const SFITSTAT& st, double dSize) {
  const int n = s.nn;
  const double* y = FitPd(s, 1, 0).data();
  const double* f = FitUse(s.pdFF[0], n);
  const bool bLike = (st.status & kFitStatLike) != 0;
  std::vector<double> w;
  if (!bLike) {
    w.resize(n);
    Weights(s, w.data());
  }
  double d = 0;
  for (int i = 0; i < n; ++i) {
    if (y[i] == kMissing || f[i] == kMissing) continue;
    if (bLike)
      d += std::fabs(y[i] * std::log(std::fabs(f[i]))) + std::fabs(f[i]);
    else
      d += w[i] * std::fabs(y[i] - f[i]) * (std::fabs(y[i]) + std::fabs(f[i]));
  }
  return 8 * DBL_EPSILON * d / dSize;
}

// The R factor from a Householder QR of the weighted Jacobian of the
// parameters vF (least squares), each column scaled by pScale (indexed by
// the global parameter), a chunk of points at a time.
void JacobianQr(SFITDATA& sData, SFITFCTBLK& sBlk, const std::vector<int>& vParams,
                const double* pScale, SFITLMFAC& sFac) {
  const int n = sData.nn, nF = static_cast<int>(vParams.size());
  std::vector<SRow> vRows;
  GlobalRows(sBlk, vRows);
  // The columns narrowest first, so that the dense ones fill no others.
  std::vector<int> vOrder(nF);
  std::iota(vOrder.begin(), vOrder.end(), 0);
  std::stable_sort(vOrder.begin(), vOrder.end(), [&](int p, int q) {
    const SRow &a = vRows[vParams[p]], &b = vRows[vParams[q]];
    return a.hi - a.lo < b.hi - b.lo;
  });
  std::vector<int> vF(nF);
  for (int a = 0; a < nF; ++a) vF[a] = vParams[vOrder[a]];
  const double* y = FitPd(sData, 1, 0).data();
  const double* f = FitUse(sData.pdFF[0], n);
  std::vector<double> w(n);
  Weights(sData, w.data());
  FitLmQr sQr(nF);
  std::vector<double> c(static_cast<std::size_t>(kChunk) * nF), b(kChunk);
  for (int c0 = 0; c0 < n; c0 += kChunk) {
    const int m = std::min(n, c0 + kChunk) - c0;
    for (int i = 0; i < m; ++i) {
      const int k = c0 + i;
      const bool bOut = y[k] == kMissing || f[k] == kMissing || !(w[k] > 0);
      w[k] = bOut ? 0.0 : std::sqrt(w[k]);
      b[i] = bOut ? 0.0 : w[k] * (y[k] - f[k]);
    }
    for (int a = 0; a < nF; ++a) {
      const SRow& r = vRows[vF[a]];
      const double dScale = pScale[vF[a]];
      double* ca = c.data() + static_cast<std::size_t>(a) * m;
      for (int i = 0; i < m; ++i) {
        const int k = c0 + i;
        ca[i] = k >= r.lo && k < r.hi ? r.p[k] * w[k] * dScale : 0.0;
      }
    }
    sQr.Add(c.data(), b.data(), m);
  }
  sQr.Finish(sFac);
  for (int& j : sFac.ipvt) j = vOrder[j];
}

// One step of fit1dlsq: a trust-region Levenberg-Marquardt step of
// MINPACK's kind (lmder) on the scaled parameters, with the scales D_j the
// largest root of the curvature's diagonal seen in the fit (kept in diag as
// 1/D_j), the step bound delta and the damping par (lambda) kept in the
// statistics, both updated from the ratio of the statistic's actual fall to
// the fall its quadratic model predicted. Limits are an active set: a
// parameter on a limit whose gradient points out stays there; one that a
// trial takes beyond is held at the limit and the trial is solved again for
// the others. With errors from the model (theory mode) the weights are those
// of the step's start, and the trials are tested against the statistic with
// these weights, so that the re-weighted steps converge to the point where
// the weights no longer change the step.
[[nodiscard]] int Step(SFITDATA& sData, SFITFCTBLK& sBlk, SFITSTAT& sStat, SStepEnd& sEnd,
                       int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fit1dlsq)";
  sEnd = SStepEnd{};
  const int np = sBlk.np;
  std::vector<SParRef> vPar;
  GlobalPars(sBlk, vPar);
  if (np < 1 || static_cast<int>(vPar.size()) != np) return FitErr(cLabel, kFitErrParCount, iFlags);
  std::vector<double> vSave(np);
  for (int g = 0; g < np; ++g) vSave[g] = *vPar[g].val;
  auto Restore = [&] {
    for (int g = 0; g < np; ++g) *vPar[g].val = vSave[g];
  };
  if (int iRc = Derivatives(sData, sBlk, true, cLabel, iFlags); iRc != 0) return iRc;
  if (int iRc = fitDataStatChi(sData, sStat, iFlags); iRc != 0) return iRc;
  const double c0 = sStat.chisq, l0 = sStat.loglike;
  const bool bLike = (sStat.status & kFitStatLike) != 0;
  if (int iRc = fitDataFctBlkCurv(sData, sBlk, bLike ? kFitCurvLike : 0); iRc != 0) return iRc;
  const bool bTheory = !bLike && sData.errmode[1] == kFitModeTheory;
  FitArr vErr[2];
  if (bTheory) vErr[0] = FitPd(sData, 1, 1), vErr[1] = FitPd(sData, 1, 2);
  const double* a = sBlk.alpha.data();
  const double* beta = sBlk.beta.data();
  double* dg = sBlk.diag.data();

  // The parameters the step moves: the free ones the model depends on, less
  // those on a limit beyond which the statistic falls.
  std::vector<int> vF;
  for (int j = 0; j < np; ++j) {
    const double d = a[static_cast<std::size_t>(j) * np + j];
    if (!IsFree(sBlk, vPar[j], j) || !(d > 0)) continue;
    const double dOwn = 1 / std::sqrt(d);
    dg[j] = dg[j] > 0 ? std::min(dg[j], dOwn) : dOwn;
    const std::array<double, 2>& lim = *vPar[j].lim;
    if ((vSave[j] <= lim[0] && beta[j] <= 0) || (vSave[j] >= lim[1] && beta[j] >= 0)) continue;
    vF.push_back(j);
  }
  const int nF = static_cast<int>(vF.size());
  if (nF == 0) {
    sEnd.bConverged = true;  // nothing left that could lower the statistic
    return 0;
  }
  std::vector<double> vA(static_cast<std::size_t>(nF) * nF), vG(nF);
  for (int i = 0; i < nF; ++i) {
    vG[i] = beta[vF[i]] * dg[vF[i]];
    for (int k = 0; k < nF; ++k)
      vA[static_cast<std::size_t>(i) * nF + k] =
          a[static_cast<std::size_t>(vF[i]) * np + vF[k]] * dg[vF[i]] * dg[vF[k]];
  }
  SFITLMFAC sFac;
  if (FitLmCholesky(vA.data(), vG.data(), nF, kRankTol, sFac) < kIllCond && !bLike)
    JacobianQr(sData, sBlk, vF, dg, sFac);

  // Relative measures are relative to the statistic's excess over that of
  // the saturated model (chi-square itself for least squares).
  const double dOff = SaturatedStat(sData, sStat);
  const double dSize = c0 - dOff > 0 ? c0 - dOff : DBL_MIN;
  const double dGain = FitLmGain(sFac) / dSize;
  const double eps3 = sStat.eps3;
  // Below the statistic's rounding no tolerance can be met.
  const double dTol = std::max(eps3, StatRounding(sData, sStat, dSize));
  double xnorm = 0;
  for (int j : vF) xnorm = std::hypot(xnorm, vSave[j] / dg[j]);
  const double dStart = sStat.delta;
  const bool bFirst = !(dStart > 0);
  double delta = bFirst ? (xnorm > 0 ? kFactor * xnorm : kFactor) : dStart;
  double par = sStat.lambda;
  std::vector<double> z(nF), vHeld(nF), vSub, vRhs, vZs;
  std::vector<int> vIdx;
  std::vector<char> bHeld(nF);
  const int iQuiet = iFlags | kFlgQuiet;
  for (int iTrial = 0; iTrial < kMaxTrials; ++iTrial) {
    FitLmPar(sFac, delta, par, z.data());
    // A parameter that the trial takes beyond a limit is held there; the
    // others are solved again with it in place, until none goes beyond.
    std::fill(bHeld.begin(), bHeld.end(), 0);
    bool bClamped = false;
    for (;;) {
      bool bNew = false;
      for (int i = 0; i < nF; ++i) {
        const int j = vF[i];
        if (bHeld[i] != 0) continue;
        const double v = vSave[j] + dg[j] * z[i];
        const std::array<double, 2>& lim = *vPar[j].lim;
        if (v >= lim[0] && v <= lim[1]) continue;
        bHeld[i] = 1;
        vHeld[i] = v < lim[0] ? lim[0] : lim[1];
        z[i] = (vHeld[i] - vSave[j]) / dg[j];
        bNew = true;
      }
      if (!bNew) break;
      bClamped = true;
      vIdx.clear();
      for (int i = 0; i < nF; ++i)
        if (bHeld[i] == 0) vIdx.push_back(i);
      const int m = static_cast<int>(vIdx.size());
      if (m == 0) break;
      vSub.resize(static_cast<std::size_t>(m) * m);
      vRhs.resize(m);
      vZs.resize(m);
      for (int p = 0; p < m; ++p) {
        const double* ar = vA.data() + static_cast<std::size_t>(vIdx[p]) * nF;
        double s = vG[vIdx[p]];
        for (int i = 0; i < nF; ++i)
          if (bHeld[i] != 0) s -= ar[i] * z[i];
        vRhs[p] = s;
        for (int q = 0; q < m; ++q) vSub[static_cast<std::size_t>(p) * m + q] = ar[vIdx[q]];
      }
      (void)FitLmSolve(vSub.data(), vRhs.data(), m, par, vZs.data());
      for (int p = 0; p < m; ++p) z[vIdx[p]] = vZs[p];
    }
    bool bMoved = false;
    for (int i = 0; i < nF; ++i) {
      const int j = vF[i];
      const std::array<double, 2>& lim = *vPar[j].lim;
      const double v =
          bHeld[i] != 0 ? vHeld[i] : std::clamp(vSave[j] + dg[j] * z[i], lim[0], lim[1]);
      *vPar[j].val = v;
      bMoved = bMoved || v != vSave[j];
    }
    if (!bMoved) {
      // The bound has fallen below the rounding of the parameters.
      Restore();
      sEnd.bConverged = dGain <= dTol;
      break;
    }
    for (int p = 0; p < np; ++p) {
      if (sBlk.reftyp[p] == kFitRelNone) continue;
      const double v = RelValue(sBlk.reftyp[p], *vPar[p].refval, *vPar[sBlk.refnum[p]].val);
      if (!(v >= (*vPar[p].lim)[0] && v <= (*vPar[p].lim)[1])) {
        Restore();
        return FitErr(cLabel, kFitErrDiverges, iFlags);
      }
      *vPar[p].val = v;
    }
    const double pnorm = Norm(z.data(), nF);
    if (bFirst && iTrial == 0) delta = std::min(delta, pnorm);
    // A trial whose model cannot be computed (a peak width through zero, an
    // overflow) counts as a rejected trial far off: a shorter one may well
    // succeed.
    double c1 = HUGE_VAL;
    int iRc = Evaluate(sData, sBlk, false, cLabel, iQuiet);
    if (iRc == 0) {
      if (bTheory) std::swap(FitPd(sData, 1, 1), vErr[0]), std::swap(FitPd(sData, 1, 2), vErr[1]);
      iRc = fitDataStatChi(sData, sStat, iQuiet);
      if (bTheory) std::swap(FitPd(sData, 1, 1), vErr[0]), std::swap(FitPd(sData, 1, 2), vErr[1]);
    }
    if (iRc == 0)
      c1 = sStat.chisq;
    else if (iRc != -kFitErrFctCalc && iRc != -kFitErrLikeCalc) {
      Restore();
      return FitErr(cLabel, -iRc, iFlags);
    }
    const bool bFar = !(c1 - dOff < 100 * dSize);
    const double dAct = bFar ? -1 : (c0 - c1) / dSize;
    const double dCurv = FitLmCurv(sFac, z.data());
    double dPred = 0, dDir = 0;
    if (!bClamped) {
      dPred = (dCurv + 2 * par * pnorm * pnorm) / dSize;
      dDir = -(dCurv + par * pnorm * pnorm) / dSize;
    } else {
      double gz = 0;
      for (int i = 0; i < nF; ++i) gz += vG[i] * z[i];
      dPred = (2 * gz - dCurv) / dSize;
      dDir = -gz / dSize;
    }
    const double dRatio = dPred > 0 ? dAct / dPred : 0;
    if (dRatio <= 0.25) {
      double t = dAct >= 0 ? 0.5 : 0.5 * dDir / (dDir + 0.5 * dAct);
      if (bFar || !(t >= 0.1)) t = 0.1;
      delta = t * std::min(delta, pnorm / 0.1);
      par /= t;
    } else if (par == 0 || dRatio >= 0.75) {
      // The model holds: the bound grows to twice the step, and a step
      // well inside it leaves it (so that after short steps near one
      // minimum the next problem of the error analysis starts unhindered).
      delta = std::max(delta, pnorm / 0.5);
      par *= 0.5;
    }
    if (dRatio >= 1e-4) {
      sEnd.bConverged = dAct <= eps3 && dGain <= eps3;
      if (bTheory) {
        // With weights from the model the statistic reported is that of
        // the new point's own weights. The weights converge more slowly
        // than the steps with fixed weights do: the fit has converged when
        // they no longer move the statistic either.
        if (int iStat = fitDataStatChi(sData, sStat, iFlags); iStat != 0) return iStat;
        sEnd.bConverged = sEnd.bConverged && std::fabs(sStat.chisq - c0) <= eps3 * dSize;
      }
      sStat.lambda = par;
      sStat.delta = delta;
      sEnd.dStep = pnorm;
      return 0;
    }
    Restore();
    if (std::fabs(dAct) <= dTol && dGain <= dTol) {
      // The start is a minimum to eps3 (or to the statistic's rounding);
      // the bound stays for the next fit of a nearby problem (the error
      // analysis moves one parameter at a time).
      sEnd.bConverged = true;
      delta = bFirst ? 0.0 : dStart;
      break;
    }
  }
  // No step: the parameters stay, and so must the model and the statistics
  // reported with them.
  sEnd.bConverged = sEnd.bConverged || dGain <= dTol;
  sEnd.bStuck = !sEnd.bConverged;
  sStat.chisq = c0;
  sStat.loglike = l0;
  sStat.lambda = par;
  sStat.delta = delta;
  return fitDataFctBlkValue(sData, sBlk, iFlags);
}

}  // namespace

int fit1dlsq(SFITDATA& sData, SFITFCTBLK& sBlk, SFITSTAT& sStat, int iFlags) {
  TraceScope sTr("fitlsq(fit1dlsq)", iFlags);
  SStepEnd sEnd;
  return Step(sData, sBlk, sStat, sEnd, iFlags);
}

int fitDataFctBlkCovar(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fitDataFctBlkCovar)";
  TraceScope sTr(cLabel, iFlags);
  const int iRest = iFlags & ~kFitCurvLike;
  if (int iRc = fitDataFctBlkDeriv(sData, sBlk, iRest); iRc != 0) return iRc;
  if (int iRc = fitDataFctBlkCurv(sData, sBlk, iFlags); iRc != 0) return iRc;
  const int np = sBlk.np;
  std::vector<int> vF;
  std::vector<double> vScale(np, 0.0);
  for (int j = 0; j < np; ++j) {
    const double d = sBlk.alpha[static_cast<std::size_t>(j) * np + j];
    if (d > 0) vF.push_back(j), vScale[j] = 1 / std::sqrt(d);
  }
  const int nF = static_cast<int>(vF.size());
  SFITLMFAC sFac;
  if ((iFlags & kFitCurvLike) == 0 && nF > 0) {
    std::vector<double> vA(static_cast<std::size_t>(nF) * nF), vG(nF, 0.0);
    for (int i = 0; i < nF; ++i)
      for (int k = 0; k < nF; ++k)
        vA[static_cast<std::size_t>(i) * nF + k] =
            sBlk.alpha[static_cast<std::size_t>(vF[i]) * np + vF[k]] * vScale[vF[i]] *
            vScale[vF[k]];
    if (FitLmCholesky(vA.data(), vG.data(), nF, kRankTol, sFac) < kIllCond) {
      JacobianQr(sData, sBlk, vF, vScale.data(), sFac);
      if (sFac.nsing < nF) sFac.n = 0;  // undetermined directions: the inverse tells
    } else {
      sFac.n = 0;
    }
  }
  if (sFac.n == 0) return fitFctBlkCovar(sBlk, iRest);
  // The inverse of R'R, that is R^-1 R^-T, back in the parameters' order
  // and scale: the curvature's inverse without its squared condition.
  (void)fitFctBlkCovar(sBlk, iRest | kFlgQuiet);  // the markers of parameters without effect
  std::vector<double> vInv(static_cast<std::size_t>(nF) * nF, 0.0);  // R^-1, column-major
  const auto R = [&sFac, nF](int i, int j) { return sFac.r[i + static_cast<std::size_t>(j) * nF]; };
  for (int j = 0; j < nF; ++j) {
    double* c = vInv.data() + static_cast<std::size_t>(j) * nF;
    c[j] = 1 / R(j, j);
    for (int i = j - 1; i >= 0; --i) {
      double t = 0;
      for (int k = i + 1; k <= j; ++k) t += R(i, k) * c[k];
      c[i] = -t / R(i, i);
    }
  }
  std::fill(sBlk.covar.begin(), sBlk.covar.end(), 0.0);
  for (int a = 0; a < nF; ++a)
    for (int b = 0; b < nF; ++b) {
      double t = 0;
      for (int k = std::max(a, b); k < nF; ++k)
        t +=
            vInv[a + static_cast<std::size_t>(k) * nF] * vInv[b + static_cast<std::size_t>(k) * nF];
      const int p = vF[sFac.ipvt[a]], q = vF[sFac.ipvt[b]];
      sBlk.covar[static_cast<std::size_t>(p) * np + q] = t * vScale[p] * vScale[q];
    }
  return 0;
}

int fitStatChi2Prob(SFITSTAT& sStat, int iFlags) {
  TraceScope sTr("fitlsq(fitStatChi2Prob)", iFlags);
  if (sStat.ndf > 0) sStat.chiprob = chiProbUpper(sStat.ndf, sStat.chisq);
  return 0;
}

int fitStatProb2Chi(SFITSTAT& sStat, int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fitStatProb2Chi)";
  TraceScope sTr(cLabel, iFlags);
  if (sStat.ndf <= 0) return FitErr(cLabel, kFitErrNdf, iFlags);
  sStat.chisq = chiQuantilUpper(sStat.ndf, sStat.chiprob);
  return 0;
}

int fitDataFctBlkError(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fitDataFctBlkError)";
  TraceScope sTr(cLabel, iFlags);
  SFITFCTBLK sWork;
  if (int iRc = fitFctBlkDup(sBlk, sWork, iFlags); iRc != 0) return iRc;
  if (int iRc = fitDataFctBlkDeriv(sData, sWork, iFlags); iRc != 0) return iRc;
  const int n = sData.nn, np = sWork.np;
  if (sWork.covar.size() != static_cast<std::size_t>(np) * np)
    return FitErr(cLabel, kFitErrParCount, iFlags);
  double dB = 1;
  if ((sWork.stat.status & kFitStatNoErr) != 0 && sWork.stat.ndf > 0)
    dB = std::sqrt(sWork.stat.chisq / sWork.stat.ndf) * tQuantil(sWork.stat.ndf, 0.8415);
  std::vector<SRow> vRows;
  GlobalRows(sWork, vRows);
  // v = sum_j D_j u_j with u_j = sum_k covar[j][k] D_k.
  std::vector<double> v(n, 0.0), u(n);
  for (int j = 0; j < np; ++j) {
    CancelPoll();
    const SRow& rj = vRows[j];
    if (rj.hi <= rj.lo) continue;
    std::fill(u.begin() + rj.lo, u.begin() + rj.hi, 0.0);
    for (int k = 0; k < np; ++k) {
      const SRow& rk = vRows[k];
      const double c = sWork.covar[static_cast<std::size_t>(j) * np + k];
      const int a = std::max(rj.lo, rk.lo), e = std::min(rj.hi, rk.hi);
      if (c == 0 || e <= a) continue;
      for (int i = a; i < e; ++i) u[i] += c * rk.p[i];
    }
    for (int i = rj.lo; i < rj.hi; ++i) v[i] += rj.p[i] * u[i];
  }
  double* e1 = FitSize(sData.pdFF[1], n);
  double* e2 = FitSize(sData.pdFF[2], n);
  for (int i = 0; i < n; ++i) e1[i] = e2[i] = std::sqrt(std::fabs(v[i])) * dB;
  return 0;
}

int fitDataFctBlkConf(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags, double dConf) {
  static constexpr char cLabel[] = "fitlsq(fitDataFctBlkConf)";
  TraceScope sTr(cLabel, iFlags);
  const int n = sData.nn;
  if (n < 1) return FitErr(cLabel, kFitErrDataCount, iFlags);
  if (!(dConf > 0 && dConf < 1)) return FitErr(cLabel, kFitErrConf, iFlags);
  const SFITSTAT& st = sBlk.stat;
  double dA = 1;
  if ((st.status & kFitStatNoErr) != 0) {
    if (st.ndf > 0) dA = tQuantil(st.ndf, (dConf + 1) / 2) / tQuantil(st.ndf, 0.8415);
  } else {
    dA = std::sqrt(2.0) * erfinv(dConf);
  }
  if (int iRc = fitDataFctBlkValue(sData, sBlk, iFlags); iRc != 0) return iRc;
  if (int iRc = fitDataFctBlkError(sData, sBlk, iFlags); iRc != 0) return iRc;
  vsmul(sData.pdFF[1].data(), 1, sData.pdFF[1].data(), 1, n, dA);
  vsmul(sData.pdFF[2].data(), 1, sData.pdFF[2].data(), 1, n, dA);
  if (int iRc = fitDataScaleFct(sData, 1, iFlags | kFitWithErrors); iRc != 0) return iRc;
  const double* f[3] = {FitPdF(sData, 0).data(), FitPdF(sData, 1).data(), FitPdF(sData, 2).data()};
  double* c0 = FitSize(sData.pdCS[0], n);
  double* c1 = FitSize(sData.pdCS[1], n);
  double* c2 = FitSize(sData.pdCS[2], n);
  for (int i = 0; i < n; ++i) {
    const bool bMiss = f[0][i] == kMissing;
    c0[i] = f[0][i];
    c1[i] = bMiss ? kMissing : f[0][i] - f[1][i];
    c2[i] = bMiss ? kMissing : f[0][i] + f[2][i];
  }
  for (uint8_t& k : sData.iPdC) k = kFitTrue;
  return 0;
}

int fitDataFctBlkConfLim(SFITDATA& sData, SFITFCTBLK& sBlk, const SFITSTAT& sTarget, int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fitDataFctBlkConfLim)";
  TraceScope sTr(cLabel, iFlags);
  bool bAny = false;
  for (const SFITFCT& f : sBlk.psFF)
    for (int32_t fl : f.flag) bAny = bAny || (fl & kFitParAsym) != 0;
  if (!bAny) return 0;
  if (sData.nn < 1) return FitErr(cLabel, kFitErrDataCount, iFlags);
  const bool bLike = (sTarget.status & kFitStatLike) != 0;
  if (int iRc = fitDataFctBlkDeriv(sData, sBlk, iFlags); iRc != 0) return iRc;
  if (int iRc = fitDataFctBlkCurv(sData, sBlk, bLike ? kFitCurvLike : 0); iRc != 0) return iRc;
  if (int iRc = fitFctBlkCovar(sBlk, iFlags); iRc != 0) return iRc;
  // The statistic at the minimum (the model is evaluated there now) and the
  // rise to the target above it.
  SFITSTAT sMin = sTarget;
  if (int iRc = fitDataStatChi(sData, sMin, iFlags); iRc != 0) return iRc;
  const double dT = sTarget.chisq, dRise = dT - sMin.chisq;
  // Both tolerances are on the rise, not on the statistic's size: on a
  // large spectrum (chi-square 1e5) a tolerance relative to chi-square is
  // as large as the rise of 1 itself. The target is met to eps3 of the rise
  // (at most 1e-3 of it), the re-fits stop once a step gains less than a
  // tenth of that; neither below what the sum of the statistic resolves
  // (its rounding grows with the square root of the points: about 1e-12 of
  // it for 10^7 points).
  const double dRound = 1e-12 * std::fabs(dT);
  const double dTol = std::max(std::min(sTarget.eps3, 1e-3) * std::fabs(dRise), dRound);
  const double dTolFit = std::max(0.1 * dTol, dRound);
  // The work copy: the parameter profiled is fixed in it, every other keeps
  // its state (fixed ones stay where they are, related ones follow their
  // reference).
  SFITFCTBLK sWork;
  if (int iRc = fitFctBlkDup(sBlk, sWork, iFlags); iRc != 0) return iRc;
  std::vector<SParRef> vWork, vIn;
  GlobalPars(sWork, vWork);
  GlobalPars(sBlk, vIn);
  const int np = sBlk.np;
  std::vector<double> vStart(np);
  for (int g = 0; g < np; ++g) vStart[g] = *vWork[g].val;
  // The distances of the profile of free parameter k, once computed.
  std::vector<std::array<double, 2>> vProf(np, {0.0, 0.0});
  std::vector<char> bProf(np, 0);
  const auto Profile = [&](int k) -> int {
    if (bProf[k] != 0) return 0;
    SFITPAR sPar;
    if (int iRc = fitFctBlkParGetByNum(sBlk, k + 1, sPar, iFlags); iRc != 0) return iRc;
    // The first try: where a parabola with the symmetric error would rise
    // to the target.
    const double v = sPar.val, e = sPar.errsym * std::sqrt(std::max(dRise, 0.0));
    *vWork[k].flag |= kFitParFixed;
    SFITSTAT st = sTarget;
    if (int iRc = fitDataFctBlkStatNDF(sData, sWork, st, iFlags); iRc != 0) return iRc;
    if (st.ndf <= 0) return FitErr(cLabel, kFitErrNdf, iFlags);
    for (int iSide = 0; iSide < 2; ++iSide) {
      const double s = iSide == 0 ? -1 : 1;
      if (st.eiter <= 0) return FitErr(cLabel, kFitErrAsymConv, iFlags);
      // Each side starts from the minimum.
      for (int g = 0; g < np; ++g) *vWork[g].val = vStart[g];
      double step = std::fabs(e), inner = v, outer = v, p = v + s * step;
      bool bBracket = false, bSolved = false;
      for (int r = 0; r < st.eiter && !bSolved; ++r) {
        // The parameters related to k move with it at once, so that the
        // re-fit starts from a model that keeps the relations.
        *vWork[k].val = p;
        for (int g = 0; g < np; ++g)
          if (sWork.reftyp[g] != kFitRelNone && sWork.refnum[g] == k)
            *vWork[g].val = RelValue(sWork.reftyp[g], *vWork[g].refval, p);
        double prev = DBL_MAX;
        for (int it = 0; it < st.eiter; ++it) {
          CancelPoll();
          if (int iRc = fit1dlsq(sData, sWork, st, iFlags); iRc != 0) return iRc;
          if (prev - st.chisq < dTolFit) break;
          prev = st.chisq;
        }
        const double c = st.chisq;
        if (std::fabs(c - dT) < dTol) {
          vProf[k][iSide] = (p - v) * s;
          bSolved = true;
        } else if (bBracket) {
          (c > dT ? outer : inner) = p;
          p = (inner + outer) / 2;
        } else if (c > dT) {
          outer = p;
          p = (inner + p) / 2;
          bBracket = true;
        } else {
          step *= 2;
          p = inner + s * step;
        }
      }
      if (!bSolved) return FitErr(cLabel, kFitErrAsymConv, iFlags);
    }
    *vWork[k].flag &= ~kFitParFixed;
    *vWork[k].val = vStart[k];
    bProf[k] = 1;
    return 0;
  };
  std::vector<std::array<double, 2>> vErr(np, {0.0, 0.0});
  for (int k = 0; k < np; ++k) {
    if ((*vIn[k].flag & kFitParAsym) == 0) continue;
    if (IsOnLimit(sBlk, vIn[k], k)) continue;  // held there: no error on either side
    if (IsFree(sBlk, vIn[k], k)) {
      if (int iRc = Profile(k); iRc != 0) return iRc;
      vErr[k] = vProf[k];
      continue;
    }
    // A related parameter moves with its reference: its profile is the
    // reference's, carried through the relation (the side swaps where the
    // relation falls). A fixed parameter has no error.
    const int q = sBlk.refnum[k];
    if (sBlk.reftyp[k] == kFitRelNone || q < 0 || q >= np || !IsFree(sBlk, vIn[q], q)) continue;
    if (int iRc = Profile(q); iRc != 0) return iRc;
    const int t = sBlk.reftyp[k];
    const double c = *vIn[k].refval, q0 = vStart[q];
    const double p0 = RelValue(t, c, q0);
    const double pLo = RelValue(t, c, q0 - vProf[q][0]) - p0;
    const double pHi = RelValue(t, c, q0 + vProf[q][1]) - p0;
    vErr[k] = {std::fabs(std::min({pLo, pHi, 0.0})), std::max({pLo, pHi, 0.0})};
  }
  for (int k = 0; k < np; ++k)
    if ((*vIn[k].flag & kFitParAsym) != 0) {
      int f = 0, j = k;
      while (j >= sBlk.psFF[f].np) j -= sBlk.psFF[f++].np;
      sBlk.psFF[f].err[j] = vErr[k];
    }
  return 0;
}

namespace {

// The end of a fit that failed with status iRc.
int FailedEnd(int iRc) {
  switch (-iRc) {
    case kFitErrSystem:
    case kFitErrUnphysical:
    case kFitErrFctCalc:
    case kFitErrDerivCalc:
    case kFitErrFctRc:
    case kFitErrOperands:
    case kFitErrLikeCalc:
      return kFitEndNotCalculable;
    default:
      return kFitEndFailed;
  }
}

}  // namespace

int fitDo(SFITDATA& sData, SFITFCTBLK& sBlk, const SFITDOPAR& sPar, SFITSUMMARY* pSum, int iFlags) {
  static constexpr char cLabel[] = "fitlsq(fitDo)";
  TraceScope sTr(cLabel, iFlags);
  SFITSUMMARY sSum;
  SFITSTAT& st = sBlk.stat;
  const auto Done = [&](int iEnd, int iRc) {
    sSum.iEnd = iEnd;
    sSum.iStatus = iRc;
    sSum.dChisq = st.chisq;
    sSum.ndf = st.ndf;
    if (pSum != nullptr) *pSum = std::move(sSum);
    return iRc;
  };
  // kFitEndFailed: relations, limits or weights the fit cannot take.
  if (int iRc = fitDataFctBlkStatNDF(sData, sBlk, st, iFlags); iRc != 0)
    return Done(kFitEndFailed, iRc);
  // Each step starts from the parameters, statistics and step scales in
  // sNow and records the curvature at its start point; sPrev holds the same
  // of the step before, so that step can be taken back.
  struct SPoint {
    std::vector<double> vVal, vDiag, vCurv;
    SFITSTAT sStat;
    double dStep = 0;  // the scaled length of the step made from here
  } sNow, sPrev;
  std::vector<SParRef> vPar;
  GlobalPars(sBlk, vPar);
  // A parameter that comes to a limit or leaves it changes ndf.
  int nOnLimit = OnLimitCount(sBlk, vPar);
  const auto Ndf = [&] {
    const int n = OnLimitCount(sBlk, vPar);
    st.ndf += n - nOnLimit;
    nOnLimit = n;
  };
  bool bPrev = false;
  // kFitEndIterations: no step asked for, or the last one made.
  int iEnd = kFitEndIterations;
  bool bMore = sPar.iIter > 0;
  while (bMore) {
    sNow.vVal.resize(vPar.size());
    for (std::size_t g = 0; g < vPar.size(); ++g) sNow.vVal[g] = *vPar[g].val;
    sNow.vDiag = sBlk.diag;
    sNow.sStat = st;
    SStepEnd sStep;
    // kFitEndNotCalculable or kFitEndFailed: the step failed (FailedEnd).
    if (int iRc = Step(sData, sBlk, st, sStep, iFlags); iRc != 0) return Done(FailedEnd(iRc), iRc);
    sNow.dStep = sStep.dStep;
    Ndf();
    SFITITER sIter;
    sIter.iIter = sSum.nIter;
    sIter.sStat = st;
    ++sSum.nIter;
    bMore = sSum.nIter < sPar.iIter && !sStep.bConverged && !sStep.bStuck;
    // kFitEndConverged: the statistic's model at the step's start promised
    // a fall below eps3 relative, and the step found no more; a step that
    // lowered nothing is convergence only then. kFitEndNoProgress: no trial
    // lowered the statistic though the start was no minimum.
    if (sStep.bConverged) iEnd = kFitEndConverged;
    if (sStep.bStuck) iEnd = kFitEndNoProgress;
    Curvatures(sBlk, sNow.vCurv);
    if (const int iLost = bPrev ? LostParameter(sBlk, vPar, sPrev.vCurv, sNow.vCurv) : 0;
        iLost != 0) {
      // The step before this one moved a free parameter to where the model
      // no longer depends on it (an exponential's rate thrown far out by a
      // long step): a plateau in that parameter, not a minimum, and no later
      // step can leave it. Take that step back and repeat it within a tenth
      // of its length.
      for (std::size_t g = 0; g < vPar.size(); ++g) *vPar[g].val = sPrev.vVal[g];
      std::copy(sPrev.vDiag.begin(), sPrev.vDiag.end(), sBlk.diag.begin());
      st = sPrev.sStat;
      st.delta = 0.1 * sPrev.dStep;
      int iRc = fitDataFctBlkValue(sData, sBlk, iFlags);
      if (iRc == 0) iRc = fitDataStatChi(sData, st, iFlags);
      if (iRc != 0) return Done(FailedEnd(iRc), iRc);
      Ndf();
      bMore = sSum.nIter < sPar.iIter;
      iEnd = kFitEndIterations;
      bPrev = false;  // the point returned to was checked when it was reached
      sIter.iLost = iLost;
      sIter.dBound = st.delta;
    } else {
      std::swap(sPrev, sNow);
      bPrev = true;
    }
    sIter.bLast = !bMore;
    if (sPar.pIter != nullptr) {
      const int iAnswer = sPar.pIter(sPar.pCtx, sIter);
      // kFitEndTime, kFitEndInterrupted: the callback's answer to a step
      // after which the fit would have gone on.
      if (bMore && iAnswer == kFitStepTimeUp) bMore = false, iEnd = kFitEndTime;
      if (bMore && iAnswer == kFitStepStop) bMore = false, iEnd = kFitEndInterrupted;
    }
    CancelPoll();
  }
  // The covariance at the end point. A curvature that cannot be inverted
  // there is no failure of the fit: the summary has no covariance, and
  // whoever asks for the errors hears why.
  const int iQuiet = iFlags | kFlgQuiet;
  const int iLike = (st.status & kFitStatLike) != 0 ? kFitCurvLike : 0;
  if (fitDataFctBlkCovar(sData, sBlk, iQuiet | iLike) == 0) {
    sSum.bCovar = true;
    sSum.np = sBlk.np;
    sSum.vCovar = sBlk.covar;
  }
  return Done(iEnd, 0);
}

}  // namespace hv
