// The built-in fit functions, inline formulas and user functions from
// shared objects, all behind the one callback signature FitFctCall.
//
// Gaussian peaks compute each peak only where it can differ from zero: the
// exponential underflows to exactly 0 beyond 16.5 widths from the centre, so
// skipping those points changes no bit of the result. When the engine tells
// them a lower bound of the rest of the model (SFITFCT::pdFloor), Gaussian
// and Lorentzian peaks also leave out their tails where those lie far below
// the model's last binary digit: a Gaussian on a background then ends some
// 5 widths out. The derivative rows record the part that is filled
// (SFITPARDERIV::rng).
//
// Formulas get exact derivatives: after the tree has computed the values, a
// second pass walks the tree in forward mode, carrying with every node's
// value its derivative by each parameter the node depends on.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "fit/fitfct.h"
#include "fit/fitmsg.h"
#include "num/gauss.h"
#include "num/vector.h"
#include "util/dynload.h"
#include "util/trace.h"

namespace hv {
namespace {

// Beyond this many widths from its centre a Gaussian is exactly 0 in doubles
// (exp(-4 ln2 * 16.5^2) = exp(-754.8) underflows to 0).
constexpr double kGaussCut = 16.5;

bool IsValueMode(int iMode) { return iMode >= kFitCallDeriv && iMode <= kFitCallValue4; }

// Common handling of the modes without computation; true when done (*pRc set).
bool Trivial(double* par, int np, int iMode, int& iRc) {
  // A built-in function does not know its own parameter count, so mode 0 hands back the np it was
  // called with.
  if (iMode == kFitCallNPar) return iRc = np, true;
  if (iMode == kFitCallInit) {
    if (par != nullptr) std::fill(par, par + np, 0.0);
    return iRc = 0, true;
  }
  // Modes 2 to 4 go on to the computation; mode 5, mode 6 and unknown modes end here with code 0
  // and leave y untouched.
  if (iMode == kFitCallValue5 || iMode == kFitCallFree || !IsValueMode(iMode)) return iRc = 0, true;
  return false;
}

// The derivative matrix to fill in mode 2, else null.
double* DerivOf(double* aux, int iMode) { return iMode == kFitCallDeriv ? aux : nullptr; }

// Rows of the record's own derivative storage may be narrowed; a matrix of
// the caller's is filled densely.
bool OwnRows(const SFITFCT* f, const double* aux, int np, int n) {
  // Narrowing leaves parts of a row unwritten, which only works when the reader consults rng. The
  // pointer must therefore be the record's own storage, and both dimensions must match, because
  // the rows are addressed with the n of this call.
  return f != nullptr && aux != nullptr && aux == f->deriv.pd.data() && f->deriv.np == np &&
         f->deriv.nd == n && f->deriv.rng.size() == static_cast<std::size_t>(2 * np);
}

using Kernel = int (*)(const double*, int, const double*, int, double*, int, double*, int);

[[nodiscard]] int Series(Kernel pK, int m, double* par, double* aux, const double* x, double* y,
                         int np, int n, int iMode) {
  int iRc = 0;
  if (Trivial(par, np, iMode, iRc)) return iRc;
  if (pK(x, 1, par, m, y, 1, DerivOf(aux, iMode), n) != 0) return kFitRcValues;
  return 0;
}

}  // namespace

int fitExpon(SFITFCT*, double* par, double* aux, const double* x, double* y, int np, int n,
             int iMode) {
  // One constant plus two parameters per exponential: np = 5 gives (5 - 1) / 2 = 2 exponentials.
  return Series(vexpon, (np - 1) / 2, par, aux, x, y, np, n, iMode);
}

int fitPoly(SFITFCT*, double* par, double* aux, const double* x, double* y, int np, int n,
            int iMode) {
  return Series(vpoly, np - 1, par, aux, x, y, np, n, iMode);
}

int fitPolySqrt(SFITFCT*, double* par, double* aux, const double* x, double* y, int np, int n,
                int iMode) {
  // This must come before Trivial, which would start all coefficients at 0. The polynomial would
  // then be 0 everywhere and mode 2 would fail with kFitRcDerivs.
  if (iMode == kFitCallInit) {
    std::fill(par, par + np, 1.0);
    return 0;
  }
  int iRc = 0;
  if (Trivial(par, np, iMode, iRc)) return iRc;
  double* d = DerivOf(aux, iMode);
  // At this point y holds the polynomial itself and d its derivatives by the coefficients; both
  // are converted in place to those of the square root below.
  vpoly(x, 1, par, np - 1, y, 1, d, n);
  for (int i = 0; i < n; ++i) {
    // The negated comparison also rejects NaN, which a plain y[i] < 0 would let through.
    if (!(y[i] >= 0)) return kFitRcValues;
    y[i] = std::sqrt(y[i]);
  }
  if (d == nullptr) return 0;
  // The slope of the square root is infinite at 0. A value of 0 is thus accepted in the value
  // modes but refused in mode 2, before the division below.
  for (int i = 0; i < n; ++i)
    if (y[i] == 0) return kFitRcDerivs;
  // The derivative of sqrt(P) by a coefficient is that of P divided by 2 * sqrt(P), and y already
  // holds the root: with P = 4 and a row entry of 3, the result is 3 / (2 * 2) = 0.75.
  for (int k = 0; k < np; ++k)
    for (int i = 0; i < n; ++i) d[static_cast<std::size_t>(k) * n + i] /= 2 * y[i];
  return 0;
}

namespace {

// The exponential's order M of the polynomial-times-exponential types: an
// order below 1 has no exponential terms (exp(E) = 1), and the polynomial
// takes all np parameters.
int ExpOrder(const SFITFCT* f) { return std::max(f->order, 0); }

// P(x) and exp(E(x)) of the polynomial-times-exponential types into p and e.
// Coefficients: a_0..a_N, then b_1..b_M with M = ExpOrder.
bool PolyExp(const SFITFCT* f, const double* par, const double* x, int np, int n, double* p,
             double* e) {
  const int m = ExpOrder(f), nPoly = np - m;
  vpoly(x, 1, par, nPoly - 1, p, 1, nullptr, n);
  std::vector<double> b(static_cast<std::size_t>(m) + 1, 0.0);
  for (int k = 1; k <= m; ++k) b[k] = par[nPoly + k - 1];
  vpoly(x, 1, b.data(), m, e, 1, nullptr, n);
  for (int i = 0; i < n; ++i) {
    e[i] = std::exp(e[i]);
    if (!std::isfinite(e[i])) return false;
  }
  return true;
}

}  // namespace

int fitPolyExp(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
               int iMode) {
  if (iMode == kFitCallInit) return 0;
  int iRc = 0;
  if (Trivial(par, np, iMode, iRc)) return iRc;
  const int nPoly = np - ExpOrder(f);
  if (nPoly < 1) return kFitRcValues;
  std::vector<double> w(2 * static_cast<std::size_t>(n));
  double *p = w.data(), *e = w.data() + n;
  if (!PolyExp(f, par, x, np, n, p, e)) return kFitRcValues;
  for (int i = 0; i < n; ++i) y[i] = p[i] * e[i];
  if (double* d = DerivOf(aux, iMode); d != nullptr) {
    for (int k = 0; k < np; ++k) {
      const int iPow = k < nPoly ? k : k - nPoly + 1;
      double* r = d + static_cast<std::size_t>(k) * n;
      for (int i = 0; i < n; ++i) r[i] = std::pow(x[i], iPow) * (k < nPoly ? e[i] : y[i]);
    }
  }
  return 0;
}

int fitPolySqrtExp(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
                   int iMode) {
  const int nPoly = np - ExpOrder(f);
  if (iMode == kFitCallInit) {
    if (nPoly > 0) std::fill(par, par + nPoly, 1.0);
    return 0;
  }
  int iRc = 0;
  if (Trivial(par, np, iMode, iRc)) return iRc;
  if (nPoly < 1) return kFitRcValues;
  std::vector<double> w(2 * static_cast<std::size_t>(n));
  double *p = w.data(), *e = w.data() + n;
  if (!PolyExp(f, par, x, np, n, p, e)) return kFitRcValues;
  for (int i = 0; i < n; ++i) {
    // Like the plain square root of a polynomial: no value below zero.
    if (!(p[i] >= 0)) return kFitRcValues;
    p[i] = std::sqrt(p[i]);
    y[i] = p[i] * e[i];
  }
  if (double* d = DerivOf(aux, iMode); d != nullptr) {
    // The rows of a_k divide by sqrt(P): none where P is 0, as for type 2.
    for (int i = 0; i < n; ++i)
      if (p[i] == 0) return kFitRcDerivs;
    for (int k = 0; k < np; ++k) {
      const int iPow = k < nPoly ? k : k - nPoly + 1;
      double* r = d + static_cast<std::size_t>(k) * n;
      for (int i = 0; i < n; ++i)
        r[i] = std::pow(x[i], iPow) * (k < nPoly ? e[i] / (2 * p[i]) : y[i]);
    }
  }
  return 0;
}

namespace {

// Where the rest of the model is known to be at least F > 0 (SFITFCT::pdFloor),
// a peak leaves out the points at which both its term and the model's change
// by any parameter of the peak (the area by its value, the position and the
// width by one width) lie below kTailRel * F, 2^19 times below the model's
// last binary digit: the rounded model comes out the same (a rounding could
// differ only where such a term meets others right at a tie, some once in
// 10^11 points). Its rows also keep every point where they are above
// kTailRel of their largest value, so a peak too small to show in the model
// keeps its derivatives.
constexpr double kTailRel = 0x1p-72;

// The floor F of a call as running minima towards either end over the
// points [iLo, iHi), by blocks of kFloorBlock points so that they take little
// memory: a peak's tail beyond point i on the right meets no F below
// Right(i), on the left none below Left(i).
constexpr int kFloorBlock = 64;
struct STailFloor {
  int iLo = 0, iHi = 0;
  std::vector<double> vLeft, vRight;  // per block

  double Left(int i) const { return vLeft[(i - iLo) / kFloorBlock]; }
  double Right(int i) const { return vRight[(i - iLo) / kFloorBlock]; }

  // False (no floor) without the engine's floor, with a negative area (the
  // peaks themselves could then lower the model) or unsorted x.
  bool Build(const SFITFCT* f, const double* par, int m, bool bSorted, int lo, int hi) {
    if (f == nullptr || f->pdFloor == nullptr || (f->status & kFitFctFullTails) != 0 || !bSorted ||
        !(f->dFloorScale > 0) || !std::isfinite(f->dFloorScale) || hi <= lo)
      return false;
    for (int p = 0; p < m; ++p)
      if (!(par[3 * p] >= 0)) return false;
    iLo = lo, iHi = hi;
    const int nB = (hi - lo + kFloorBlock - 1) / kFloorBlock;
    vLeft.assign(nB, DBL_MAX);
    vRight.resize(nB);
    const double* pF = f->pdFloor;
    const double dScale = f->dFloorScale;
    for (int i = lo; i < hi; ++i) {
      double& d = vLeft[(i - lo) / kFloorBlock];
      d = std::min(d, pF[i] > 0 ? pF[i] * dScale : 0.0);
    }
    std::copy(vLeft.begin(), vLeft.end(), vRight.begin());
    for (int k = 1; k < nB; ++k) vLeft[k] = std::min(vLeft[k], vLeft[k - 1]);
    for (int k = nB - 1; k-- > 0;) vRight[k] = std::min(vRight[k], vRight[k + 1]);
    return true;
  }

  // Narrows [lo, hi) (within [iLo, iHi)) of a peak at mu with width G and
  // height H to the points that can reach the model, for a peak whose terms
  // and derivatives relative to H are at most fBound(u) at u = (x - mu) / G,
  // falling with |u| where they fall below kTailRel.
  template <class FBound>
  void Narrow(const double* x, double mu, double G, double H, FBound fBound, int& lo,
              int& hi) const {
    auto Drop = [&](int i, double S) {
      return S > 0 && fBound((x[i] - mu) / G) * std::max(S, H) <= kTailRel * S;
    };
    const int c = static_cast<int>(std::lower_bound(x + lo, x + hi, mu) - x);
    // The right end: the first point from which on everything is left out.
    int a = c, b = hi;
    while (a < b) {
      const int k = a + (b - a) / 2;
      if (Drop(k, Right(k)))
        b = k;
      else
        a = k + 1;
    }
    hi = a;
    // The left end: the first point kept.
    a = lo, b = std::min(c, hi);
    while (a < b) {
      const int k = a + (b - a) / 2;
      if (Drop(k, Left(k)))
        a = k + 1;
      else
        b = k;
    }
    lo = a;
  }
};

// The bound of fGauss: A g (1 + 8 ln2 u^2) bounds the term and its changes
// by A, mu, G as above (G dg/dmu = 8 ln2 u g, G dg/dG = (8 ln2 u^2 - 1) g).
double GaussBound(double u) {
  const double u2 = u * u;
  return std::exp(-kGaussExp * u2) * (1 + kGaussDer * u2);
}

// The bound of fitLortz: with L = 1 / (1 + 4 h^2), G dL/dmu = 8 h L^2 and
// G d(L/G)/dG = (8 h^2 L - 1) L / G are at most 2 L / G in size.
double LortzBound(double h) { return 2 / (1 + 4 * h * h); }

// The rows of peak p: their ranges in the record's own storage, or zeros
// outside [lo, hi) in a matrix of the caller's.
void PeakRows(SFITFCT* f, bool bOwn, double* r0, int p, int lo, int hi, int n) {
  if (bOwn) {
    for (int k = 0; k < 3; ++k) {
      f->deriv.rng[2 * (3 * p + k)] = lo;
      f->deriv.rng[2 * (3 * p + k) + 1] = hi;
    }
    return;
  }
  for (int k = 0; k < 3; ++k) {
    double* r = r0 + static_cast<std::size_t>(k) * n;
    std::fill(r, r + lo, 0.0);
    std::fill(r + hi, r + n, 0.0);
  }
}

bool Sorted(const double* x, int n) {
  for (int i = 1; i < n; ++i)
    if (!(x[i - 1] <= x[i])) return false;
  return true;
}

// Mode 1 of the peak types, the modes without computation and the width
// check of the value modes; true when done (iRc set).
bool PeakStart(double* par, int np, int iMode, int& iRc) {
  if (iMode == kFitCallInit) {
    for (int j = 0; j < np; ++j) par[j] = j % 3 == 2 ? 1.0 : 0.0;
    return iRc = 0, true;
  }
  if (Trivial(par, np, iMode, iRc)) return true;
  for (int p = 0; p < np / 3; ++p)
    if (!(par[3 * p + 2] > 0))
      return iRc = iMode == kFitCallDeriv ? kFitRcDerivs : kFitRcValues, true;
  return false;
}

}  // namespace

bool FitFctNonNegative(const SFITFCT& sFct) {
  if (sFct.type != kFitTypeGauss && sFct.type != kFitTypeLortz) return false;
  if (static_cast<int>(sFct.val.size()) < sFct.np) return false;
  for (int p = 0; p < sFct.np / 3; ++p)
    if (!(sFct.val[3 * p] >= 0) || !(sFct.val[3 * p + 2] > 0)) return false;
  return true;
}

int fitGauss(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
             int iMode) {
  int iRc = 0;
  if (PeakStart(par, np, iMode, iRc)) return iRc;
  const int m = np / 3;
  double* d = DerivOf(aux, iMode);
  const bool bOwn = d != nullptr && OwnRows(f, d, np, n);
  const bool bSorted = Sorted(x, n);
  // Beyond kGaussCut widths a term is exactly 0; that part is skipped always.
  thread_local std::vector<int> vRange;
  vRange.assign(2 * static_cast<std::size_t>(m), 0);
  int iHullLo = n, iHullHi = 0;
  for (int p = 0; p < m; ++p) {
    const double mu = par[3 * p + 1], G = par[3 * p + 2];
    int lo = 0, hi = n;
    if (bSorted && std::isfinite(mu) && std::isfinite(G)) {
      lo = static_cast<int>(std::lower_bound(x, x + n, mu - kGaussCut * G) - x);
      hi = static_cast<int>(std::upper_bound(x, x + n, mu + kGaussCut * G) - x);
    }
    vRange[2 * p] = lo, vRange[2 * p + 1] = hi;
    if (hi > lo) iHullLo = std::min(iHullLo, lo), iHullHi = std::max(iHullHi, hi);
  }
  thread_local STailFloor sFloor;
  const bool bFloor = sFloor.Build(f, par, m, bSorted, iHullLo, iHullHi);
  std::fill(y, y + n, 0.0);
  for (int p = 0; p < m; ++p) {
    const double A = par[3 * p], mu = par[3 * p + 1], G = par[3 * p + 2];
    int lo = vRange[2 * p], hi = vRange[2 * p + 1];
    if (bFloor && hi > lo && std::isfinite(mu) && std::isfinite(G))
      sFloor.Narrow(x, mu, G, A * kGaussNorm / G, GaussBound, lo, hi);
    double* r0 = d != nullptr ? d + static_cast<std::size_t>(3 * p) * n : nullptr;
    double* r1 = r0 != nullptr ? r0 + n : nullptr;
    double* r2 = r1 != nullptr ? r1 + n : nullptr;
    for (int i = lo; i < hi; ++i) {
      const double u = (x[i] - mu) / G;
      const double g = kGaussNorm / G * std::exp(-kGaussExp * u * u);
      y[i] += A * g;
      if (r0 != nullptr) {
        const double dMu = A * g * u * kGaussDer / G;
        r0[i] = g;
        r1[i] = dMu;
        r2[i] = dMu * u - A * g / G;
      }
    }
    if (r0 != nullptr) PeakRows(f, bOwn, r0, p, lo, hi, n);
  }
  return 0;
}

int fitLortz(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
             int iMode) {
  int iRc = 0;
  if (PeakStart(par, np, iMode, iRc)) return iRc;
  const int m = np / 3;
  double* d = DerivOf(aux, iMode);
  const bool bOwn = d != nullptr && OwnRows(f, d, np, n);
  thread_local STailFloor sFloor;
  const bool bFloor = sFloor.Build(f, par, m, Sorted(x, n), 0, n);
  std::fill(y, y + n, 0.0);
  for (int p = 0; p < m; ++p) {
    const double A = par[3 * p], mu = par[3 * p + 1], G = par[3 * p + 2];
    int lo = 0, hi = n;
    if (bFloor && std::isfinite(mu) && std::isfinite(G))
      sFloor.Narrow(x, mu, G, A / G, LortzBound, lo, hi);
    double* r0 = d != nullptr ? d + static_cast<std::size_t>(3 * p) * n : nullptr;
    double* r1 = r0 != nullptr ? r0 + n : nullptr;
    double* r2 = r1 != nullptr ? r1 + n : nullptr;
    for (int i = lo; i < hi; ++i) {
      const double h = (x[i] - mu) / G;
      const double L = 1 / (1 + 4 * h * h);
      y[i] += A * L / G;
      if (r0 != nullptr) {
        const double dMu = 8 * A * h * L * L / (G * G);
        r0[i] = L / G;
        r1[i] = dMu;
        r2[i] = dMu * h - A * L / (G * G);
      }
    }
    if (r0 != nullptr) PeakRows(f, bOwn, r0, p, lo, hi, n);
  }
  return 0;
}

int fitLegEven(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
               int iMode) {
  // The order comes from the record, not from np. In this and the following Legendre functions
  // f->order is read before Series looks at the mode, so f must not be null even in modes 0 and 6.
  return Series(vlegevn, f->order, par, aux, x, y, np, n, iMode);
}
int fitLegOdd(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
              int iMode) {
  return Series(vlegodd, f->order, par, aux, x, y, np, n, iMode);
}
int fitLeg(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
           int iMode) {
  return Series(vleg, f->order, par, aux, x, y, np, n, iMode);
}
int fitLegEvenNorm(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
                   int iMode) {
  return Series(vlegevnn, f->order, par, aux, x, y, np, n, iMode);
}
int fitLegOddNorm(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
                  int iMode) {
  return Series(vlegoddn, f->order, par, aux, x, y, np, n, iMode);
}
int fitLegNorm(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
               int iMode) {
  return Series(vlegn, f->order, par, aux, x, y, np, n, iMode);
}

int fitusr(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
           int iMode) {
  // Modes and return codes pass through unchanged, so the loaded entry has to handle each mode
  // itself, including those that compute nothing.
  if (f == nullptr || f->load == nullptr) return kFitRcValues;
  return f->load(f, par, aux, x, y, np, n, iMode);
}

// ---- Formulas -------------------------------------------------------------------

namespace {

// k of a leaf "p<k>"/"P<k>", else -1.
int ParIndex(const std::string& cLeaf) {
  std::size_t a = cLeaf.find_first_not_of(' ');
  std::size_t b = cLeaf.find_last_not_of(' ');
  // A lone letter without digits is not a parameter.
  if (a == std::string::npos || (cLeaf[a] != 'p' && cLeaf[a] != 'P') || b == a) return -1;
  int k = 0;
  for (std::size_t i = a + 1; i <= b; ++i) {
    if (cLeaf[i] < '0' || cLeaf[i] > '9') return -1;
    // The cap keeps a long digit string from overflowing int while still leaving a number far
    // above kFitMaxPar. Leading zeros are harmless: "p007" gives 7.
    k = std::min(k * 10 + (cLeaf[i] - '0'), 1000000);
  }
  return k;
}

// This is the highest index, not a count of distinct names: "p1+p3" gives 3, and the unused p2
// becomes a parameter whose derivative is zero. Numbers and "x" yield -1 from ParIndex and count
// as 0.
int MaxPar(const SBTNODE* p) {
  if (p == nullptr) return 0;
  if (p->cOp.empty()) return std::max(0, ParIndex(p->cLeaf));
  return std::max(MaxPar(p->pLeft.get()), MaxPar(p->pRight.get()));
}

// Binds "x" to n values at x (a dummy when null) and the parameters.
[[nodiscard]] int BindFormula(SFITFCT& f, const double* x, int n) {
  static const double dDummy = 0;
  SFITBTI& t = *f.BTI;
  t.vars[0].pData = x != nullptr ? x : &dDummy;
  t.vars[0].nCount = x != nullptr ? std::max(n, 1) : 1;
  return btreeprc(f.BT, t.vars.data(), 0, kBtBind);
}

int CountNodes(const SBTNODE* p) {
  return p == nullptr ? 0 : 1 + CountNodes(p->pLeft.get()) + CountNodes(p->pRight.get());
}

// Forward-mode derivatives over a block of points. Every node gets a slot of
// (1 + np) * nB doubles: its value, then one row per parameter, and a flag
// per parameter telling whether the row can be non-zero.
struct Forward {
  // A leaf is recognised as a parameter by its address lying in this array, so it must be the same
  // storage the tree was bound to.
  const double* par;  // the bound parameter scalars
  int np;
  int nB;      // block capacity
  int nCnt;    // points in this block
  int iFirst;  // first point of the block
  double* pArena;
  unsigned char* pDep;
  // Slots are handed out in walking order and not reused within a block; a new Forward starts
  // again at 0.
  int nSlot = 0;

  // With np = 2 and nB = 256 a slot takes 768 doubles: the values of slot 1 start at 768 and its
  // row for the first parameter at 1024.
  double* Val(int s) const { return pArena + static_cast<std::size_t>(s) * (1 + np) * nB; }
  double* Der(int s, int j) const { return Val(s) + static_cast<std::size_t>(1 + j) * nB; }
  unsigned char* Dep(int s) const { return pDep + static_cast<std::size_t>(s) * np; }

  int Leaf(const SBTNODE& sN) {
    const int s = nSlot++;
    double* v = Val(s);
    // The buffers keep the contents of earlier blocks, so the flags must be cleared. A derivative
    // row whose flag is 0 holds leftovers and must not be read.
    std::memset(Dep(s), 0, np);
    const SBTVAL& sV = sN.sVal;
    if (sV.iDim == 1) {
      for (int i = 0; i < nCnt; ++i)
        v[i] = sV.pData[static_cast<std::ptrdiff_t>(iFirst + i) * sV.iStride];
      return s;
    }
    std::fill(v, v + nCnt, *sV.pData);
    // The leaf for p2 points at par + 1, so j = 1. Its derivative by itself is 1, and its other
    // rows stay flagged as zero.
    if (sV.pData >= par && sV.pData < par + np) {
      const int j = static_cast<int>(sV.pData - par);
      Dep(s)[j] = 1;
      std::fill(Der(s, j), Der(s, j) + nCnt, 1.0);
    }
    return s;
  }

  // Result row j of slot s from the operands' rows: r = ca * da + cb * db,
  // with the coefficient vectors ca, cb (null for an operand without row).
  void Chain(int s, int a, const double* ca, int b, const double* cb) {
    for (int j = 0; j < np; ++j) {
      const bool bA = ca != nullptr && Dep(a)[j] != 0;
      const bool bB = b >= 0 && cb != nullptr && Dep(b)[j] != 0;
      Dep(s)[j] = bA || bB;
      // Skipping is needed for correctness, not just speed. In "p1*sqrt(x)" at x = 0 the
      // coefficient of the root is infinite, and multiplying it by a zero derivative would give
      // NaN. As x depends on no parameter, its rows are not touched.
      if (!bA && !bB) continue;
      double* r = Der(s, j);
      if (bA && bB) {
        const double *da = Der(a, j), *db = Der(b, j);
        for (int i = 0; i < nCnt; ++i) r[i] = ca[i] * da[i] + cb[i] * db[i];
      } else if (bA) {
        const double* da = Der(a, j);
        for (int i = 0; i < nCnt; ++i) r[i] = ca[i] * da[i];
      } else {
        const double* db = Der(b, j);
        for (int i = 0; i < nCnt; ++i) r[i] = cb[i] * db[i];
      }
    }
  }

  int Node(const SBTNODE& sN) {
    if (sN.cOp.empty()) return Leaf(sN);
    // Operands are evaluated first, so their values and rows are complete when the chain rule
    // combines them.
    const int a = Node(*sN.pLeft);
    const int b = sN.pRight ? Node(*sN.pRight) : -1;
    // The result's slot and two more for the coefficients of the chain rule.
    const int s = nSlot++;
    // Only the value part of these two slots is used; their flags are not set.
    const int c1 = nSlot++, c2 = nSlot++;
    double* v = Val(s);
    double* ca = Val(c1);
    double* cb = Val(c2);
    // Here x and y are the values of the left and right operand, not the data points. Each case
    // below stores the result in v and the partial derivatives by the left and right operand in ca
    // and cb.
    const double* x = Val(a);
    const double* y = b >= 0 ? Val(b) : nullptr;
    const int n = nCnt;
    const bool bB = b >= 0;
    switch (sN.iOp) {
      case kBtOpAdd:
        for (int i = 0; i < n; ++i) v[i] = x[i] + y[i], ca[i] = 1, cb[i] = 1;
        break;
      case kBtOpSub:
        for (int i = 0; i < n; ++i) v[i] = x[i] - y[i], ca[i] = 1, cb[i] = -1;
        break;
      case kBtOpMul:
        for (int i = 0; i < n; ++i) v[i] = x[i] * y[i], ca[i] = y[i], cb[i] = x[i];
        break;
      case kBtOpDiv:
        for (int i = 0; i < n; ++i) v[i] = x[i] / y[i], ca[i] = 1 / y[i], cb[i] = -v[i] / y[i];
        break;
      case kBtOpPow:
        for (int i = 0; i < n; ++i) {
          v[i] = std::pow(x[i], y[i]);
          // An exponent of 0 makes the power constant in its base; without this case a base of 0
          // would give 0 * infinity.
          ca[i] = y[i] == 0 ? 0 : y[i] * std::pow(x[i], y[i] - 1);
          // This avoids 0 * log(0) for a zero base. For a negative base, as in (x-p1)^2 below the
          // centre, the logarithm is NaN, but the constant exponent has no flagged row, so Chain
          // ignores cb.
          cb[i] = v[i] == 0 ? 0 : v[i] * std::log(x[i]);
        }
        break;
      case kBtOpNeg:
        for (int i = 0; i < n; ++i) v[i] = -x[i], ca[i] = -1;
        break;
      case kBtOpAbs:
        // At 0, where the slope is undefined, 1 is used.
        for (int i = 0; i < n; ++i) v[i] = std::fabs(x[i]), ca[i] = x[i] < 0 ? -1 : 1;
        break;
      case kBtOpExp:
        for (int i = 0; i < n; ++i) v[i] = std::exp(x[i]), ca[i] = v[i];
        break;
      case kBtOpLog:
        for (int i = 0; i < n; ++i) v[i] = std::log(x[i]), ca[i] = 1 / x[i];
        break;
      case kBtOpLog10:
        for (int i = 0; i < n; ++i) v[i] = std::log10(x[i]), ca[i] = 1 / (x[i] * M_LN10);
        break;
      case kBtOpLog2:
        for (int i = 0; i < n; ++i) v[i] = std::log2(x[i]), ca[i] = 1 / (x[i] * M_LN2);
        break;
      case kBtOpSqrt:
        // At 0 the coefficient is infinite. If the operand depends on a parameter, the final check
        // in FormulaDerivs turns this into kFitRcDerivs.
        for (int i = 0; i < n; ++i) v[i] = std::sqrt(x[i]), ca[i] = 0.5 / v[i];
        break;
      case kBtOpSin:
        for (int i = 0; i < n; ++i) v[i] = std::sin(x[i]), ca[i] = std::cos(x[i]);
        break;
      case kBtOpCos:
        for (int i = 0; i < n; ++i) v[i] = std::cos(x[i]), ca[i] = -std::sin(x[i]);
        break;
      case kBtOpTan:
        for (int i = 0; i < n; ++i) v[i] = std::tan(x[i]), ca[i] = 1 + v[i] * v[i];
        break;
      case kBtOpAsin:
        for (int i = 0; i < n; ++i) v[i] = std::asin(x[i]), ca[i] = 1 / std::sqrt(1 - x[i] * x[i]);
        break;
      case kBtOpAcos:
        for (int i = 0; i < n; ++i) v[i] = std::acos(x[i]), ca[i] = -1 / std::sqrt(1 - x[i] * x[i]);
        break;
      case kBtOpAtan:
        for (int i = 0; i < n; ++i) v[i] = std::atan(x[i]), ca[i] = 1 / (1 + x[i] * x[i]);
        break;
      case kBtOpSinh:
        for (int i = 0; i < n; ++i) v[i] = std::sinh(x[i]), ca[i] = std::cosh(x[i]);
        break;
      case kBtOpCosh:
        for (int i = 0; i < n; ++i) v[i] = std::cosh(x[i]), ca[i] = std::sinh(x[i]);
        break;
      case kBtOpTanh:
        for (int i = 0; i < n; ++i) v[i] = std::tanh(x[i]), ca[i] = 1 - v[i] * v[i];
        break;
      default:
        return -1;
    }
    Chain(s, a, ca, bB ? b : -1, bB ? cb : nullptr);
    return s;
  }
};

// Derivative rows of the bound formula into d (np rows of n values).
[[nodiscard]] int FormulaDerivs(SFITFCT& f, int np, int n, double* d) {
  constexpr int kB = 256;
  const int nNodes = CountNodes(f.BT.get());
  // Every operator node reserves two extra slots for its coefficients.
  const std::size_t nSlots = 3 * static_cast<std::size_t>(nNodes) + 1;
  thread_local std::vector<double> vArena;
  thread_local std::vector<unsigned char> vDep;
  const std::size_t nNeed = nSlots * (1 + np) * kB;
  if (vArena.size() < nNeed) vArena.resize(nNeed);
  if (vDep.size() < nSlots * np) vDep.resize(nSlots * np);
  for (int iFirst = 0; iFirst < n; iFirst += kB) {
    Forward sF{f.BTI->par.data(), np,         kB, std::min(kB, n - iFirst), iFirst,
               vArena.data(),     vDep.data()};
    const int s = sF.Node(*f.BT);
    if (s < 0) return kFitRcDerivs;
    for (int j = 0; j < np; ++j) {
      double* r = d + static_cast<std::size_t>(j) * n + iFirst;
      if (sF.Dep(s)[j] != 0)
        std::copy(sF.Der(s, j), sF.Der(s, j) + sF.nCnt, r);
      else
        std::fill(r, r + sF.nCnt, 0.0);
    }
  }
  return AllFinite(d, static_cast<std::size_t>(np) * n) ? 0 : kFitRcDerivs;
}

}  // namespace

int fitbtree_npar(const SBTNODE* pTree) { return MaxPar(pTree); }

int FitFormulaTree(const std::string& cFormula, SFITFCT& sFct, int iFlags) {
  int iStatus = 0;
  std::size_t nRest = 0;
  std::unique_ptr<SBTNODE> pTree = c2btree(cFormula.data(), cFormula.size(), &nRest, &iStatus);
  if (iStatus != 0 || !pTree) return FitErr(cFormula, kFitErrFormula, iFlags);
  if (btreeprc(pTree, std::span<const SBTOP>{}, 0, kBtResolve) != 0)
    return FitErr(cFormula, kFitErrFormula, iFlags);
  const int np = fitbtree_npar(pTree.get());
  auto pBti = std::make_unique<SFITBTI>();
  pBti->names.push_back("x");
  for (int k = 1; k <= np; ++k)
    pBti->names.push_back(std::string(1, 'p').append(std::to_string(k)));
  // The operand table below stores pointers into par and names, so neither may be resized once the
  // entries are built. Moving the owning unique_ptr leaves the table in place and the pointers
  // valid.
  pBti->par.assign(std::max(np, 1), 0.0);
  for (int k = 0; k <= np; ++k) {
    SBTVAR v;
    v.cName = pBti->names[k].c_str();
    v.pData = k == 0 ? nullptr : &pBti->par[k - 1];
    pBti->vars.push_back(v);
  }
  pBti->vars.push_back(SBTVAR{});
  sFct.BT = std::move(pTree);
  sFct.BTI = std::move(pBti);
  // A trial binding finds unknown names now rather than during a fit. On failure the record is
  // left with neither tree nor table.
  if (BindFormula(sFct, nullptr, 1) != 0) {
    sFct.BT.reset();
    sFct.BTI.reset();
    return FitErr(cFormula, kFitErrOperands, iFlags);
  }
  return np;
}

int fitbtree(SFITFCT* f, double* par, double* aux, const double* x, double* y, int np, int n,
             int iMode) {
  if (f == nullptr || !f->BT || !f->BTI) return iMode == kFitCallFree ? 0 : kFitRcOperands;
  switch (iMode) {
    case kFitCallNPar:
      return BindFormula(*f, x, n) != 0 ? kFitRcOperands : fitbtree_npar(f->BT.get());
    case kFitCallInit:
      if (par != nullptr) std::fill(par, par + np, 0.0);
      return 0;
    case kFitCallFree:
      f->BTI.reset();
      return 0;
    default:
      break;
  }
  if (iMode < kFitCallDeriv || iMode > kFitCallValue5) return 0;
  SFITBTI& t = *f->BTI;
  const int nBound = static_cast<int>(t.par.size());
  for (int k = 0; k < std::min(np, nBound); ++k) t.par[k] = par[k];
  if (BindFormula(*f, x, n) != 0) return kFitRcOperands;
  if (btreeprc(f->BT, t.vars.data(), 0, kBtEval) != 0) return kFitRcValues;
  const SBTVAL& r = f->BT->sVal;
  if (r.iDim == 0) {
    std::fill(y, y + n, *r.pData);
  } else {
    for (int i = 0; i < n; ++i) y[i] = r.pData[static_cast<std::ptrdiff_t>(i) * r.iStride];
  }
  if (!AllFinite(y, static_cast<std::size_t>(n))) return kFitRcValues;
  if (iMode != kFitCallDeriv || aux == nullptr) return 0;
  if (np > nBound)
    std::fill(aux + static_cast<std::size_t>(nBound) * n, aux + static_cast<std::size_t>(np) * n,
              0.0);
  return FormulaDerivs(*f, std::min(np, nBound), n, aux);
}

// ---- Building functions ---------------------------------------------------------

namespace {

struct SBuiltin {
  FitFctCall call;
  const char* cName;
  const char* cText;
};

const SBuiltin* BuiltinOf(int32_t iType) {
  // The table is indexed by the type number, so the order matters; the null entry stands at 5,
  // which no type uses.
  static const SBuiltin s[] = {
      {fitExpon, "Exponential", "%d exponentials + constant term"},
      {fitPoly, "Polynomial", "polynomial of order %ld"},
      {fitPolySqrt, "sqrt(Polynomial)", "sqrt(polynomial of order %ld)"},
      {fitPolyExp, "Polynomial*Exponential",
       "(polynomial of order %ld)*(exponential of order %ld)"},
      {fitPolySqrtExp, "sqrt(Polynomial)*Exponential",
       "sqrt(polynomial of order %ld)*(exponential of order %ld)"},
      {nullptr, nullptr, nullptr},
      {fitGauss, "Gaussian", "Gaussian: %ld peak(s)"},
      {fitLortz, "Lorentzian", "Lorentzian: %ld peak(s)"},
      {fitLegEven, "Legendre polynomial", "Even Legendre polynomial of order %ld"},
      {fitLegOdd, "Legendre polynomial", "Odd  Legendre polynomial of order %ld"},
      {fitLeg, "Legendre polynomial", "Legendre polynomial of order %ld"},
      {fitLegEvenNorm, "Normalized Legendre polynomial",
       "Normalized even Legendre polynomial of order %ld"},
      {fitLegOddNorm, "Normalized Legendre polynomial",
       "Normalized odd  Legendre polynomial of order %ld"},
      {fitLegNorm, "Normalized Legendre polynomial", "Normalized Legendre polynomial of order %ld"},
  };
  if (iType < 0 || iType > kFitTypeLegNorm || s[iType].call == nullptr) return nullptr;
  return &s[iType];
}

}  // namespace

int fitFctBuiltin(int32_t iType, int np, int order, SFITFCT& sOut, int iFlags) {
  static constexpr char cLabel[] = "fitfunc(fitFctBuiltin)";
  TraceScope sTr(cLabel, iFlags);
  const SBuiltin* pB = BuiltinOf(iType);
  if (pB == nullptr) return FitErr(cLabel, kFitErrUnknownFct, iFlags);
  SFITFCT sNew;
  if (int iRc = fitFctAlloc(np, sNew, iFlags); iRc != 0) return iRc;
  sNew.type = iType;
  sNew.call = pB->call;
  sNew.order = FitPeakWidth(iType) != 0 ? 3 : order;
  sNew.name = pB->cName;
  char c[128];
  switch (iType) {
    case kFitTypeExpon:
      std::snprintf(c, sizeof c, pB->cText, (np - 1) / 2);
      break;
    case kFitTypePolyExp:
    case kFitTypePolySqrtExp:
      std::snprintf(c, sizeof c, pB->cText, static_cast<long>(np - std::max(order, 0) - 1),
                    static_cast<long>(order));
      break;
    case kFitTypeGauss:
    case kFitTypeLortz:
      std::snprintf(c, sizeof c, pB->cText, static_cast<long>(np / 3));
      break;
    case kFitTypePoly:
    case kFitTypePolySqrt:
      std::snprintf(c, sizeof c, pB->cText, static_cast<long>(np - 1));
      break;
    default:
      std::snprintf(c, sizeof c, pB->cText, static_cast<long>(order));
      break;
  }
  sNew.text = c;
  sOut = std::move(sNew);
  return 0;
}

int fitFctFormula(const std::string& cFormula, SFITFCT& sOut, int iFlags) {
  static constexpr char cLabel[] = "fitfunc(fitFctFormula)";
  TraceScope sTr(cLabel, iFlags);
  SFITFCT sNew;
  const int np = FitFormulaTree(cFormula, sNew, iFlags);
  if (np < 0) return np;
  if (np == 0 || np > kFitMaxPar) return FitErr(cFormula, kFitErrParCount, iFlags);
  // Tree and table are held outside the record while fitFctAlloc works on it, and put back
  // afterwards.
  auto pTree = std::move(sNew.BT);
  auto pBti = std::move(sNew.BTI);
  if (int iRc = fitFctAlloc(np, sNew, iFlags); iRc != 0) return iRc;
  sNew.BT = std::move(pTree);
  sNew.BTI = std::move(pBti);
  sNew.type = kFitTypeFormula;
  sNew.call = fitbtree;
  sNew.name = cFormula;
  sNew.text = "Inline function '" + cFormula + "'";
  sOut = std::move(sNew);
  return 0;
}

int fitFctUser(const std::string& cPath, SFITFCT& sOut, int iFlags) {
  static constexpr char cLabel[] = "fitfunc(fitFctUser)";
  TraceScope sTr(cLabel, iFlags);
  void* pLib = dynload(cPath.c_str());
  if (pLib == nullptr) return FitErr(cPath, kFitErrLoad, iFlags);
  void* pSym = dynsymbol(pLib, "usrfct");
  // The record does not own the library yet, so this path must unload it by hand.
  if (pSym == nullptr) {
    (void)dynunload(pLib);
    return FitErr(cPath, kFitErrBind, iFlags);
  }
  SFITFCT sNew;
  sNew.type = kFitTypeUser;
  sNew.call = fitusr;
  // Nothing checks the signature behind the symbol; the entry must match FitFctCall exactly.
  sNew.load = reinterpret_cast<FitFctCall>(pSym);
  sNew.hdyn = pLib;
  sNew.nodup = kFitFctOwnsLib;  // from here on the record unloads the object
  // The entry is asked for its count with null pointers and zero sizes, and must not read any of
  // them in mode 0.
  const int np = sNew.load(&sNew, nullptr, nullptr, nullptr, nullptr, 0, 0, kFitCallNPar);
  static const int iMap[] = {kFitErrSystem, kFitErrUnphysical, kFitErrFctCalc, kFitErrDerivCalc,
                             kFitErrOperands};
  // Code -1 maps to the first entry and -3 to iMap[2], kFitErrFctCalc; codes below -5 share one
  // general error.
  if (np < 0) return FitErr(cPath, np >= -5 ? iMap[-np - 1] : kFitErrFctRc, iFlags);
  if (np == 0 || np > kFitMaxPar) return FitErr(cPath, kFitErrParCount, iFlags);
  if (int iRc = fitFctAlloc(np, sNew, iFlags); iRc != 0) return iRc;
  sNew.name = cPath;
  sNew.text = "User function '" + cPath + "'";
  // The move also passes on ownership, so the library stays loaded when sNew is destroyed.
  sOut = std::move(sNew);
  return 0;
}

}  // namespace hv
