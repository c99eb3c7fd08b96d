// Fit data records: life cycle, the host's hand-over, error modes, the
// transforms into the fit scale and back, and net data.
#include "fit/fitdata.h"

#include <sys/mman.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "fit/fitmsg.h"
#include "num/vector.h"
#include "util/trace.h"

namespace hv {
namespace {

// The slope of log10(v) is kLog10e / v, so an error of 1 at v = 100 becomes about 0.00434 on the
// log axis; kLn10 is used for the way back.
constexpr double kLog10e = 0.43429448190325176;  // 1 / ln 10
constexpr double kLn10 = 2.302585092994046;

// The zero-filled arrays in use get zeros again.
void Zero(FitArr& a) { std::fill(a.begin(), a.end(), 0.0); }

// Calls f on every owned per-point array.
template <typename S, typename F>
void ForEachArr(S& s, F f) {
  // Visits 2 * 3 * 5 + 3 * 4 + 2 = 44 arrays. An array added to SFITDATA must be added here too,
  // or fitDataInit would leave its old values and fitDataInspect would not count it. S may be
  // const, which lets the inspection use the same walk.
  for (int d = 0; d < 2; ++d)
    for (int k = 0; k < 3; ++k) {
      f(s.pdD[d][k]);
      f(s.pdE[d][k]);
      f(s.pdDS[d][k]);
      f(s.pdW[d][k]);
      f(s.pdWS[d][k]);
    }
  for (int k = 0; k < 3; ++k) {
    f(s.pdFF[k]);
    f(s.pdFS[k]);
    f(s.pdCC[k]);
    f(s.pdCS[k]);
  }
  for (auto& a : s.pdAux) f(a);
}

// Takes the aliases from a default-constructed record, so that their initial values are written
// down only in the struct.
void ResetAliases(SFITDATA& s) {
  const SFITDATA sFresh;
  std::copy(&sFresh.iPd[0][0], &sFresh.iPd[0][0] + 6, &s.iPd[0][0]);
  std::copy(sFresh.iPdF, sFresh.iPdF + 3, s.iPdF);
  std::copy(sFresh.iPdC, sFresh.iPdC + 3, s.iPdC);
}

// Values of an array read without materialising it: null stands for zeros.
const double* Read(const FitArr& a) { return a.empty() ? nullptr : a.data(); }

// One axis transform of a value and its error, fixed at compile time so
// that the loops over the points carry no dispatch; the error uses the
// value before (v) and after (t) the transform.
template <int kType>
struct Forward {
  static double Value(double v) {
    if constexpr (kType == kFitScaleSqrt) return std::sqrt(v);
    if constexpr (kType == kFitScaleRecip) return 1.0 / v;
    if constexpr (kType == kFitScaleLog) return std::log10(v);
    return v;
  }
  static double Error(double e, double v, double t) {
    if constexpr (kType == kFitScaleSqrt) return 0.5 * e / t;
    if constexpr (kType == kFitScaleRecip) return -e * t * t;
    if constexpr (kType == kFitScaleLog) return kLog10e * e / v;
    return e;
  }
};

// The inverse of Forward: f is the value in the fit scale and t the result in the true scale.
// Root: f = 2, e = 0.25 gives t = 4 and an error of 1, which undoes the example of the forward
// root.
template <int kType>
struct Backward {
  static double Value(double f) {
    if constexpr (kType == kFitScaleSqrt) return f * f;
    if constexpr (kType == kFitScaleRecip) return 1.0 / f;
    if constexpr (kType == kFitScaleLog) return std::pow(10.0, f);
    return f;
  }
  static double Error(double e, double f, double t) {
    if constexpr (kType == kFitScaleSqrt) return 2.0 * e * f;
    if constexpr (kType == kFitScaleRecip) return -e * t * t;
    if constexpr (kType == kFitScaleLog) return kLn10 * e * t;
    return e;
  }
};

// Calls f with the transform of a scale type (other types copy).
template <template <int> class T, typename F>
decltype(auto) WithScale(int iType, F f) {
  switch (iType) {
    case kFitScaleSqrt:
      return f(T<kFitScaleSqrt>{});
    case kFitScaleRecip:
      return f(T<kFitScaleRecip>{});
    case kFitScaleLog:
      return f(T<kFitScaleLog>{});
    default:
      return f(T<kFitScaleLin>{});
  }
}

// Applies one transform, chosen once outside the loop, to n values and to
// the errors whose output is given. pIn[k] null reads zeros. A missing
// value stays missing, and so do its errors.
template <typename T>
void Apply(T, const double* const pIn[3], double* const pOut[3], int n) {
  const auto At = [](const double* p, int i) { return p != nullptr ? p[i] : 0.0; };
  for (int i = 0; i < n; ++i) {
    const double v = At(pIn[0], i);
    const bool bMiss = v == kMissing;
    const double t = bMiss ? kMissing : T::Value(v);
    pOut[0][i] = t;
    for (int k = 1; k < 3; ++k)
      if (pOut[k] != nullptr) pOut[k][i] = bMiss ? kMissing : T::Error(At(pIn[k], i), v, t);
  }
}

// Whether the values, calibrated (c1 x + c0), and with bErr their errors
// (scaled by c1) are finite: not a number or an infinity in the data is a
// fault of the data, refused as a whole.
bool FiniteInput(const double* const pIn[3], bool bErr, int n, double c0, double c1) {
  const auto At = [](const double* p, int i) { return p != nullptr ? p[i] : 0.0; };
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(c1 * At(pIn[0], i) + c0)) return false;
    if (bErr && !(std::isfinite(c1 * At(pIn[1], i)) && std::isfinite(c1 * At(pIn[2], i))))
      return false;
  }
  return true;
}

// Calibrates and transforms n values, and the errors whose output is given,
// point by point: a point that is missing already or whose value or error
// the transform cannot take (the logarithm of 0, the reciprocal of 0, a
// result beyond the doubles) becomes missing, value and errors, and the fit
// leaves it out.
template <typename T>
void Forwards(T, const double* const pIn[3], double* const pOut[3], int n, double c0, double c1) {
  const auto At = [](const double* p, int i) { return p != nullptr ? p[i] : 0.0; };
  for (int i = 0; i < n; ++i) {
    const double v0 = At(pIn[0], i);
    const double v = c1 * v0 + c0;
    const double t = T::Value(v);
    bool bOk = v0 != kMissing && std::isfinite(v) && std::isfinite(t);
    double e[3] = {t, 0, 0};
    for (int k = 1; k < 3; ++k) {
      if (pOut[k] == nullptr) continue;
      const double e0 = At(pIn[k], i);
      e[k] = T::Error(c1 * e0, v, t);
      bOk = bOk && e0 != kMissing && std::isfinite(e[k]);
    }
    for (int k = 0; k < 3; ++k)
      if (pOut[k] != nullptr) pOut[k][i] = bOk ? e[k] : kMissing;
  }
}

}  // namespace

// Gives raw memory for the per-point arrays. Requests from 8 MiB on, that is 1048576 doubles, take
// the huge page path; smaller ones go to malloc.
void* FitAllocBytes(std::size_t nBytes) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;  // the x86-64 huge page
  void* p;
  if (nBytes >= 4 * kHuge) {
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 9000000
    // bytes become 5 pages of 2 MiB, 10485760 bytes.
    p = std::aligned_alloc(kHuge, (nBytes + kHuge - 1) / kHuge * kHuge);
    // Only advice: without huge pages the array works all the same.
    if (p != nullptr) (void)::madvise(p, nBytes, MADV_HUGEPAGE);
  } else {
    // malloc(0) may return null, which the test below would take for lack of memory, so at least
    // one byte is asked for.
    p = std::malloc(nBytes != 0 ? nBytes : 1);
  }
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void FitFreeBytes(void* p) noexcept { std::free(p); }

int fitCalInit(SFITCAL& sCal, int /*iFlags*/) {
  sCal = SFITCAL{};
  return 0;
}

int fitCalInspect(const SFITCAL& sCal, int /*iFlags*/) {
  std::fprintf(stderr, "<D> SFITCAL ncoeff=%d dcoeff=%G,%G\n", sCal.ncoeff, sCal.dcoeff[0],
               sCal.dcoeff[1]);
  return 0;
}

// Sets the count only; the arrays stay empty and read as nn zeros until they are used. A bad count
// is refused before sData is touched.
int fitDataAlloc(int nn, SFITDATA& sData, int iFlags) {
  TraceScope sTr("fitdata(fitDataAlloc)", iFlags);
  if (nn <= 0) return FitErr("fitdata(fitDataAlloc)", kFitErrDataCount, iFlags);
  SFITDATA sNew;
  sNew.nn = nn;
  sData = std::move(sNew);
  return 0;
}

// Unlike fitDataAlloc, this keeps nn and the memory of the arrays, so a record can be used again
// for as many points without new allocations.
int fitDataInit(SFITDATA& sData, int /*iFlags*/) {
  sData.flag = 0;
  sData.scale[0] = sData.scale[1] = 0;
  sData.errmode[0] = sData.errmode[1] = 0;
  sData.errpct[0] = sData.errpct[1] = 0;
  sData.binsize = 1.0;
  sData.cal = SFITCAL{};
  ResetAliases(sData);
  ForEachArr(sData, Zero);
  return 0;
}

// Assigning an empty record gives the memory of the arrays back, which clearing them one by one
// would not, since a cleared vector keeps its capacity.
int fitDataFree(SFITDATA& sData, int /*iFlags*/) {
  sData = SFITDATA{};
  return 0;
}

// The copy is made in full before sDst changes, so a failed allocation leaves sDst as it was, and
// source and target may be the same record.
int fitDataDup(const SFITDATA& sSrc, SFITDATA& sDst, int iFlags) {
  TraceScope sTr("fitdata(fitDataDup)", iFlags);
  SFITDATA sNew(sSrc);
  sDst = std::move(sNew);
  return 0;
}

int fitDataInspect(const SFITDATA& sData, int /*iFlags*/) {
  std::fprintf(stderr, "<D> SFITDATA=%p\n", static_cast<const void*>(&sData));
  std::fprintf(stderr, "<D>   flag=%X scale=%d,%d nn=%d binsize=%G\n", sData.flag, sData.scale[0],
               sData.scale[1], sData.nn, sData.binsize);
  std::fprintf(stderr, "<D>   errmode=%d,%d errpct=%G,%G\n", sData.errmode[0], sData.errmode[1],
               sData.errpct[0], sData.errpct[1]);
  // Shows the alias of the value (k = 0) only; those of the errors can differ after a fitDataScale
  // without kFitWithErrors.
  std::fprintf(stderr, "<D>   pd=%s,%s pdF=%s pdC=%s\n", sData.iPd[0][0] ? "pdDS" : "pdD",
               sData.iPd[1][0] ? "pdDS" : "pdD", sData.iPdF[0] ? "pdFF" : "pdFS",
               sData.iPdC[0] ? "pdCC" : "pdCS");
  int nUsed = 0;
  ForEachArr(sData, [&](const FitArr& a) { nUsed += a.empty() ? 0 : 1; });
  std::fprintf(stderr, "<D>   arrays in use=%d\n", nUsed);
  return fitCalInspect(sData.cal, 0);
}

// Empties the node but leaves it in its list; fitDataNodeListFree removes the nodes themselves.
int fitDataNodeFree(SFITDATANODE& sNode, int iFlags) {
  sNode.cName.clear();
  return fitDataFree(sNode.sData, iFlags);
}

int fitDataNodeListFree(std::list<SFITDATANODE>& lNodes, int /*iFlags*/) {
  lNodes.clear();
  return 0;
}

int fitDataBuild(const SFITPOINTS& sPts, SFITDATA& sOut, int iFlags) {
  TraceScope sTr("fitdata(fitDataBuild)", iFlags);
  const std::size_t n = sPts.x.size();
  const auto Fits = [n](std::span<const double> a) { return a.empty() || a.size() == n; };
  if (n == 0 || n > static_cast<std::size_t>(INT32_MAX) || sPts.y.size() != n || !Fits(sPts.xlo) ||
      !Fits(sPts.xhi) || !Fits(sPts.ylo) || !Fits(sPts.yhi))
    return FitErr("fitdata(fitDataBuild)", kFitErrDataCount, iFlags);
  SFITDATA s;
  s.nn = static_cast<int32_t>(n);
  s.flag = sPts.flag;
  s.scale[0] = sPts.scale[0];
  s.scale[1] = sPts.scale[1];
  s.pdD[0][0].assign(sPts.x.begin(), sPts.x.end());
  s.pdD[1][0].assign(sPts.y.begin(), sPts.y.end());
  const std::span<const double> pErr[2][2] = {{sPts.xlo, sPts.xhi}, {sPts.ylo, sPts.yhi}};
  for (int d = 0; d < 2; ++d) {
    bool bAny = false;  // a non-zero or NaN error
    for (int k = 0; k < 2; ++k) {
      const std::span<const double> e = pErr[d][k];
      if (e.empty()) continue;
      s.pdE[d][k + 1].assign(e.begin(), e.end());
      for (double v : e) bAny |= v != 0.0;
    }
    s.errmode[d] = bAny ? kFitModeOwn : kFitModeNone;
  }
  if (n > 1) {
    const double dWidth = (sPts.x[n - 1] - sPts.x[0]) / static_cast<double>(n - 1);
    if (std::isfinite(dWidth)) s.binsize = dWidth;
  }
  sOut = std::move(s);
  return 0;
}

namespace {

// The dimension is x or y, and there are points.
[[nodiscard]] int CheckDim(const SFITDATA& s, int d, const char* cLabel, int iFlags) {
  if (d < 0 || d > 1) return FitErr(cLabel, kFitErrDim, iFlags);
  if (s.nn < 1) return FitErr(cLabel, kFitErrDataCount, iFlags);
  return 0;
}

}  // namespace

int fitDataErr(SFITDATA& sData, int d, int iFlags) {
  static constexpr char cLabel[] = "fitdata(fitDataErr)";
  TraceScope sTr(cLabel, iFlags);
  if (int iRc = CheckDim(sData, d, cLabel, iFlags); iRc != 0) return iRc;
  const int n = sData.nn;
  const int iMode = sData.errmode[d];
  if (iMode == kFitModeUndef) return 0;
  if (iMode < kFitModeUndef || iMode > kFitModeTheory)
    return FitErr(cLabel, kFitErrErrMode, iFlags);
  const double dPct = sData.errpct[d];
  if (iMode == kFitModePct && !(std::isfinite(dPct) && dPct > 0.0))
    return FitErr(cLabel, kFitErrErrMode, iFlags);

  // Check first, so that a failure leaves the errors as they were.
  const double* pSrc = iMode == kFitModeTheory ? Read(FitPdF(sData, 0)) : Read(sData.pdD[d][0]);
  if (iMode == kFitModeOwn) {
    for (int k = 1; k <= 2; ++k) {
      const double* e = Read(sData.pdE[d][k]);
      if (e == nullptr) continue;
      bool bFinite = true, bNegative = false;
      for (int i = 0; i < n; ++i) {
        bFinite &= std::isfinite(e[i]);
        bNegative |= e[i] < 0.0;
      }
      if (!bFinite) return FitErr(cLabel, kFitErrNaN, iFlags);
      if (bNegative) return FitErr(cLabel, kFitErrErrMode, iFlags);
    }
  } else if (iMode != kFitModeNone && pSrc != nullptr) {
    bool bFinite = true;
    for (int i = 0; i < n; ++i) bFinite &= std::isfinite(pSrc[i]);
    if (!bFinite) return FitErr(cLabel, kFitErrNaN, iFlags);
  }

  // Errors that are all zero stay empty arrays, which read as zeros.
  FitArr& sLo = sData.pdD[d][1];
  FitArr& sUp = sData.pdD[d][2];
  switch (iMode) {
    case kFitModeNone:
      sLo.clear();
      sUp.clear();
      break;
    case kFitModeOwn:
      for (int k = 1; k <= 2; ++k) {
        FitArr& sOut = k == 1 ? sLo : sUp;
        if (const double* e = Read(sData.pdE[d][k]); e != nullptr)
          vmov(e, 1, FitSize(sOut, n), 1, n);
        else
          sOut.clear();
      }
      break;
    case kFitModeStat:
    case kFitModeTheory:
    case kFitModePct: {
      if (pSrc == nullptr) {
        sLo.clear();
        sUp.clear();
        break;
      }
      double* pLo = FitSize(sLo, n);
      if (iMode == kFitModePct) {
        const double dFac = dPct / 100.0;
        for (int i = 0; i < n; ++i) pLo[i] = std::fabs(pSrc[i]) * dFac;
      } else {
        for (int i = 0; i < n; ++i) pLo[i] = std::sqrt(std::fabs(pSrc[i]));
      }
      // A missing value (a model at an x the axis cannot take) has no error.
      for (int i = 0; i < n; ++i)
        if (pSrc[i] == kMissing) pLo[i] = kMissing;
      vmov(pLo, 1, FitSize(sUp, n), 1, n);
      break;
    }
  }
  return 0;
}

int fitDataScale(SFITDATA& sData, int d, int iFlags) {
  static constexpr char cLabel[] = "fitdata(fitDataScale)";
  TraceScope sTr(cLabel, iFlags);
  if (int iRc = CheckDim(sData, d, cLabel, iFlags); iRc != 0) return iRc;
  const int n = sData.nn;
  const bool bErr = (iFlags & kFitWithErrors) != 0;
  const int iType = (sData.flag & kFitDataAxes) != 0 ? sData.scale[d] : kFitScaleLin;
  const bool bAxis = iType == kFitScaleLog || iType == kFitScaleSqrt || iType == kFitScaleRecip;
  // x is calibrated on its way into the fit scale, errors by the slope; y
  // passes unchanged unless its axis transforms it.
  const double c0 = d == 0 ? sData.cal.dcoeff[0] : 0.0;
  const double c1 = d == 0 ? sData.cal.dcoeff[1] : 1.0;
  const bool bScaled = d == 0 || bAxis;
  const double* pIn[3] = {Read(sData.pdD[d][0]), Read(sData.pdD[d][1]), Read(sData.pdD[d][2])};

  // Checked before anything is written, so that a refusal leaves the record
  // as it was.
  if (!FiniteInput(pIn, bErr, n, c0, c1)) return FitErr(cLabel, kFitErrNaN, iFlags);
  const int iAxis = bAxis ? iType : kFitScaleLin;
  const int nArr = bErr ? 3 : 1;
  if (bScaled) {
    // Errors that are all zero stay so: the transforms keep a zero error 0.
    double* pOut[3] = {FitSize(sData.pdDS[d][0], n), nullptr, nullptr};
    for (int k = 1; k < nArr; ++k) {
      if (pIn[k] != nullptr)
        pOut[k] = FitSize(sData.pdDS[d][k], n);
      else
        sData.pdDS[d][k].clear();
    }
    WithScale<Forward>(iAxis, [&](auto sT) { Forwards(sT, pIn, pOut, n, c0, c1); });
  }
  for (int k = 0; k < nArr; ++k) sData.iPd[d][k] = bScaled ? kFitScaled : kFitTrue;
  return 0;
}

int fitDataScaleFct(SFITDATA& sData, int iType, int iFlags) {
  static constexpr char cLabel[] = "fitdata(fitDataScaleFct)";
  TraceScope sTr(cLabel, iFlags);
  if (iType != 1 && iType != 2) return FitErr(cLabel, kFitErrScaleSource, iFlags);
  const int n = sData.nn;
  if (n < 1) return FitErr(cLabel, kFitErrDataCount, iFlags);
  const bool bErr = (iFlags & kFitWithErrors) != 0;
  const bool bAxes = (sData.flag & kFitDataAxes) != 0;
  // Type 1 takes the model, type 2 the y part of the net data. Both are y quantities, which is why
  // scale[1] is used for either.
  FitArr* pIn = iType == 1 ? sData.pdFF : sData.pdW[1];
  FitArr* pOutArr = iType == 1 ? sData.pdFS : sData.pdWS[1];
  // FitUse fills an input not yet in use with zeros, so it has memory from here on, unlike in
  // fitDataScale, which passes null for such arrays.
  const double* pSrc[3] = {FitUse(pIn[0], n), bErr ? FitUse(pIn[1], n) : nullptr,
                           bErr ? FitUse(pIn[2], n) : nullptr};
  double* pOut[3] = {FitSize(pOutArr[0], n), bErr ? FitSize(pOutArr[1], n) : nullptr,
                     bErr ? FitSize(pOutArr[2], n) : nullptr};
  WithScale<Backward>(bAxes ? sData.scale[1] : kFitScaleLin,
                      [&](auto sT) { Apply(sT, pSrc, pOut, n); });
  if (iType == 1)
    for (int k = 0; k < (bErr ? 3 : 1); ++k) sData.iPdF[k] = bAxes ? kFitTrue : kFitScaled;
  return 0;
}

namespace {

// pdW[1] = y - f with the combined errors of both.
[[nodiscard]] int Net(SFITDATA& s, FitArr* const pY[3], FitArr* const pF[3], const char* cLabel,
                      int iFlags) {
  const int n = s.nn;
  if (n < 1) return FitErr(cLabel, kFitErrDataCount, iFlags);
  const double* y[3] = {FitUse(*pY[0], n), FitUse(*pY[1], n), FitUse(*pY[2], n)};
  const double* f[3] = {FitUse(*pF[0], n), FitUse(*pF[1], n), FitUse(*pF[2], n)};
  double* pNet = FitSize(s.pdW[1][0], n);
  double* pLo = FitSize(s.pdW[1][1], n);
  double* pUp = FitSize(s.pdW[1][2], n);
  vsub(y[0], 1, f[0], 1, pNet, 1, n);
  for (int i = 0; i < n; ++i) {
    const double a = y[1][i] + y[2][i];
    const double b = f[1][i] + f[2][i];
    pLo[i] = 0.5 * std::sqrt(a * a + b * b);
  }
  vmov(pLo, 1, pUp, 1, n);
  return 0;
}

[[nodiscard]] int NetTrue(SFITDATA& s, const char* cLabel, int iFlags) {
  FitArr* const pY[3] = {&s.pdD[1][0], &s.pdD[1][1], &s.pdD[1][2]};
  FitArr* const pF[3] = {&s.pdFS[0], &s.pdFS[1], &s.pdFS[2]};
  return Net(s, pY, pF, cLabel, iFlags);
}

}  // namespace

int fitDataNetScaled(SFITDATA& sData, int iFlags) {
  static constexpr char cLabel[] = "fitdata(fitDataNetScaled)";
  TraceScope sTr(cLabel, iFlags);
  // Follows the aliases, so y comes from pdDS after a transform by fitDataScale and from pdD
  // otherwise. The result goes to pdW[1], which the true-scale variants overwrite too.
  FitArr* const pY[3] = {&FitPd(sData, 1, 0), &FitPd(sData, 1, 1), &FitPd(sData, 1, 2)};
  FitArr* const pF[3] = {&sData.pdFF[0], &sData.pdFF[1], &sData.pdFF[2]};
  return Net(sData, pY, pF, cLabel, iFlags);
}

int fitDataNetTrue(SFITDATA& sData, int iFlags) {
  static constexpr char cLabel[] = "fitdata(fitDataNetTrue)";
  TraceScope sTr(cLabel, iFlags);
  return NetTrue(sData, cLabel, iFlags);
}

int fitDataNetTrueNorm(SFITDATA& sData, int iFlags) {
  static constexpr char cLabel[] = "fitdata(fitDataNetTrueNorm)";
  TraceScope sTr(cLabel, iFlags);
  // Must succeed first: it sizes the three pdW[1] arrays whose pointers are taken below.
  if (int iRc = NetTrue(sData, cLabel, iFlags); iRc != 0) return iRc;
  const int n = sData.nn;
  double* pNet = sData.pdW[1][0].data();
  double* pLo = sData.pdW[1][1].data();
  double* pUp = sData.pdW[1][2].data();
  for (int i = 0; i < n; ++i) {
    const double s = 0.5 * (pLo[i] + pUp[i]);
    // A missing value stays as it is, since dividing it would turn the marker into an ordinary
    // number. A net value of 10 with errors 5 and 5 becomes 2; with zero errors it keeps its
    // value.
    if (pNet[i] != kMissing && s != 0.0) pNet[i] /= s;
    pLo[i] = pUp[i] = 1.0;
  }
  return 0;
}

}  // namespace hv
