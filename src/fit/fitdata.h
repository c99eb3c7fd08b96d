// Fit data and fit windows: the one-dimensional points a fit works on
// (SFITDATA: x and y with two errors each, plus every derived array the fit
// needs), the x calibration, the windows that select points, their merge
// into the data of a fit, and the moments of the points in a window.
//
// Per-point arrays are materialised on first use: an empty array stands for
// nn zeros, and errors that are all zero (no errors given, error mode 1)
// stay empty. A record for 10^7 displayed points thus holds the six arrays the
// display fills, not all 44, and a selection copies only the arrays in use.
// FitUse gives an array with its nn values (allocated once, zero-filled).
#pragma once

#include <cfloat>
#include <cstdint>
#include <list>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "util/list.h"

namespace hv {

// ---- x calibration ----------------------------------------------------------
// A calibrated x is dcoeff[0] + dcoeff[1] * x.
struct SFITCAL {
  int32_t ncoeff = 2;
  double dcoeff[2] = {0.0, 1.0};
};
[[nodiscard]] int fitCalInit(SFITCAL& sCal, int iFlags);
[[nodiscard]] int fitCalInspect(const SFITCAL& sCal, int iFlags);

// ---- Windows ------------------------------------------------------------------
inline constexpr int kFitWdwDims = 5;
// A window in up to five dimensions, limits inclusive. nDim is the number of
// dimensions minus one; when selecting points it counts the tested ones:
// 0 tests nothing, 1 tests x against lim[0], 2 or more also y against lim[1].
// An open limit is -DBL_MAX or +DBL_MAX.
struct SFITWDW {
  int32_t nDim = 0;
  double lim[kFitWdwDims][2] = {{-DBL_MAX, DBL_MAX},
                                {-DBL_MAX, DBL_MAX},
                                {-DBL_MAX, DBL_MAX},
                                {-DBL_MAX, DBL_MAX},
                                {-DBL_MAX, DBL_MAX}};
};
// A named window (the fit's named windows, window lists of a command).
struct SFITWDWNODE : SNODE {
  SFITWDW sWdw;
};

[[nodiscard]] int fitWdwInit(SFITWDW& sWdw, int iFlags);
// The intersection of a and b (same nDim, else -19) for the dimensions
// 0..nDim; sOut may be a or b. Disjoint windows give lower > upper, a window
// without points.
[[nodiscard]] int fitWdwAnd(const SFITWDW& a, const SFITWDW& b, SFITWDW& sOut, int iFlags);
[[nodiscard]] int fitWdwInspect(const SFITWDW& sWdw, int iFlags);
[[nodiscard]] int fitWdwListDup(const std::list<SFITWDWNODE>& lSrc, std::list<SFITWDWNODE>& lDst,
                                int iFlags);
[[nodiscard]] int fitWdwListFree(std::list<SFITWDWNODE>& lWdw, int iFlags);

// ---- Fit data -----------------------------------------------------------------
// The allocator of the per-point arrays. Arrays of millions of points are
// asked to be backed by huge pages: most of the cost of a fresh array is
// the first touch of each page, which huge pages make 512 times rarer. A
// resize leaves new elements unset (default-initialised), since every
// caller either fills them or asks for zeros with assign.
void* FitAllocBytes(std::size_t nBytes);  // throws std::bad_alloc
void FitFreeBytes(void* p) noexcept;

template <typename T>
struct FitAlloc {
  using value_type = T;
  FitAlloc() = default;
  template <typename U>
  FitAlloc(const FitAlloc<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(FitAllocBytes(n * sizeof(T))); }
  void deallocate(T* p, std::size_t) noexcept { FitFreeBytes(p); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  friend bool operator==(const FitAlloc&, const FitAlloc&) { return true; }
};

// An owned per-point array: empty until first use, then nn values.
using FitArr = std::vector<double, FitAlloc<double>>;

// SFITDATA flag bits.
inline constexpr uint32_t kFitDataAxes = 1;      // fit in the axis scales (scale[])
inline constexpr uint32_t kFitDataBinArea = 2;   // peak functions times binsize
inline constexpr uint32_t kFitDataSpanData = 4;  // curves span the data's x range

// Axis scale types.
inline constexpr int kFitScaleLin = 1;
inline constexpr int kFitScaleLog = 2;
inline constexpr int kFitScaleSqrt = 3;
inline constexpr int kFitScaleRecip = 4;

// Error modes.
inline constexpr int kFitModeUndef = 0;
inline constexpr int kFitModeNone = 1;
inline constexpr int kFitModeOwn = 2;     // errors given with the data
inline constexpr int kFitModeStat = 3;    // sqrt(|value|)
inline constexpr int kFitModePct = 4;     // |value| * errpct / 100
inline constexpr int kFitModeTheory = 5;  // sqrt(|model|)

// Which of two owned arrays of one role an alias names.
inline constexpr uint8_t kFitTrue = 0;    // the data's true scale
inline constexpr uint8_t kFitScaled = 1;  // the fit scale

// Flag bit 0 of fitDataScale and fitDataScaleFct: the errors as well.
inline constexpr int kFitWithErrors = 1;

// Index d is the dimension (0 x, 1 y); k is 0 for the value, 1 for the
// lower and 2 for the upper error.
struct SFITDATA {
  uint32_t flag = 0;
  int32_t scale[2] = {0, 0};
  int32_t nn = 0;
  double binsize = 1.0;
  SFITCAL cal;
  int32_t errmode[2] = {0, 0};
  double errpct[2] = {0, 0};
  // Aliases, as the owned array they name (read them with FitPd, FitPdF,
  // FitPdC): pd the data the fit uses (pdD or pdDS), pdF the model in the
  // true scale (pdFS, or pdFF while not transformed back), pdC the
  // confidence band (pdCS or pdCC).
  uint8_t iPd[2][3] = {{kFitTrue, kFitTrue, kFitTrue}, {kFitTrue, kFitTrue, kFitTrue}};
  uint8_t iPdF[3] = {kFitScaled, kFitScaled, kFitScaled};
  uint8_t iPdC[3] = {kFitScaled, kFitScaled, kFitScaled};
  FitArr pdD[2][3];   // true scale: values, errors by the error mode
  FitArr pdE[2][3];   // errors given with the data ([d][0] unused)
  FitArr pdDS[2][3];  // transformed into the fit scale
  FitArr pdFF[3];     // model and its errors in the fit scale
  FitArr pdFS[3];     // model and its errors in the true scale
  FitArr pdCC[3];     // confidence band in the fit scale
  FitArr pdCS[3];     // confidence band in the true scale: [1] lower, [2] upper edge
  FitArr pdW[2][3];   // work: [0][0] argument copy, [1][0] output and net values,
                      // [1][1], [1][2] difference buffers and net errors
  FitArr pdWS[2][3];  // net data in the true scale
  FitArr pdAux[2];    // weights and weighted residuals
};

// A named data record (one per window of a window list).
struct SFITDATANODE : SNODE {
  SFITDATA sData;
};

// The array with its nn values, zero-filled on first use.
inline double* FitUse(FitArr& a, int nn) {
  if (a.size() != static_cast<std::size_t>(nn)) a.assign(static_cast<std::size_t>(nn), 0.0);
  return a.data();
}
// The array with nn values for a caller that overwrites every one of them.
inline double* FitSize(FitArr& a, int nn) {
  a.resize(static_cast<std::size_t>(nn));
  return a.data();
}
// The arrays the aliases name.
inline FitArr& FitPd(SFITDATA& s, int d, int k) {
  return s.iPd[d][k] == kFitScaled ? s.pdDS[d][k] : s.pdD[d][k];
}
inline const FitArr& FitPd(const SFITDATA& s, int d, int k) {
  return s.iPd[d][k] == kFitScaled ? s.pdDS[d][k] : s.pdD[d][k];
}
inline FitArr& FitPdF(SFITDATA& s, int k) {
  return s.iPdF[k] == kFitScaled ? s.pdFF[k] : s.pdFS[k];
}
inline FitArr& FitPdC(SFITDATA& s, int k) {
  return s.iPdC[k] == kFitScaled ? s.pdCC[k] : s.pdCS[k];
}
// Net data: x as the fit uses it, the net values and errors in pdW[1].
inline FitArr& FitPdN(SFITDATA& s, int d, int k) { return d == 0 ? FitPd(s, 0, k) : s.pdW[1][k]; }

// Record life cycle. fitDataAlloc: a fresh record of nn points (-4 for
// nn <= 0). fitDataInit: flags, scales, error modes 0, binsize 1, the
// calibration initial, aliases as after fitDataAlloc, arrays in use zeroed
// (nn and the allocations stay). fitDataFree: an empty record.
[[nodiscard]] int fitDataAlloc(int nn, SFITDATA& sData, int iFlags);
[[nodiscard]] int fitDataInit(SFITDATA& sData, int iFlags);
[[nodiscard]] int fitDataFree(SFITDATA& sData, int iFlags);
[[nodiscard]] int fitDataDup(const SFITDATA& sSrc, SFITDATA& sDst, int iFlags);
[[nodiscard]] int fitDataInspect(const SFITDATA& sData, int iFlags);
[[nodiscard]] int fitDataNodeFree(SFITDATANODE& sNode, int iFlags);
[[nodiscard]] int fitDataNodeListFree(std::list<SFITDATANODE>& lNodes, int iFlags);

// The displayed points of a 1D block as the host hands them over. An error
// span is empty when the block has no such errors, else as long as x.
struct SFITPOINTS {
  std::span<const double> x{}, xlo{}, xhi{}, y{}, ylo{}, yhi{};
  uint32_t flag = 0;          // kFitData... bits
  int32_t scale[2] = {1, 1};  // axis scale types of x and y
};
// A record of the points: values, the given errors (pdE), flag and scales,
// binsize (x[n-1] - x[0]) / (n - 1) (1 for one point or a non-finite
// width), error mode 2 for a dimension with any non-zero or NaN error, else
// 1. -4 for no points or spans of differing lengths. sOut is replaced only
// when the record is whole.
[[nodiscard]] int fitDataBuild(const SFITPOINTS& sPts, SFITDATA& sOut, int iFlags);

// Errors of dimension d (0 or 1, else -20) into pdD[d][1..2] by errmode[d]:
// 0 unchanged, 1 zero, 2 the given errors, 3 sqrt(|value|), 4 |value| *
// errpct / 100, 5 sqrt(|model pdF[0]|); a missing value (kMissing) has
// missing errors. -4 without points; -22 for a non-finite value, model or
// given error; -34 for another mode, a given error below 0 or a percentage
// that is not above 0. On failure the record is unchanged.
[[nodiscard]] int fitDataErr(SFITDATA& sData, int d, int iFlags);
// Dimension d into the fit scale: x calibrated (dcoeff), then, with flag
// bit kFitDataAxes, x or y transformed by its axis scale (log10, sqrt,
// reciprocal) into pdDS; pd[d] then names what the fit uses. kFitWithErrors
// in iFlags includes the errors. Point by point: a point whose value or
// error the transform cannot take (log of 0, a result that is not finite)
// becomes missing (kMissing, value and errors), which the fit leaves out.
// -20 for d outside 0..1, -4 without points, -22 for a value or error that
// is not finite before the transform; on failure the record is unchanged.
[[nodiscard]] int fitDataScale(SFITDATA& sData, int d, int iFlags);
// Back into the true scale by scale[1] (a copy without kFitDataAxes): type 1
// the model pdFF into pdFS (pdF then names pdFS when transformed), type 2 the
// net data pdW[1] into pdWS[1]; other types -41. Missing values stay missing.
[[nodiscard]] int fitDataScaleFct(SFITDATA& sData, int iType, int iFlags);
// Net data into pdW[1]: the data minus the model, errors 0.5 * sqrt((data
// lower + upper)^2 + (model lower + upper)^2). Scaled: pd[1] and pdFF; true:
// pdD[1] and pdFS; TrueNorm: true, then in units of the error (half the sum
// of the two errors, 1 where that is 0), errors 1. -DBL_MAX operands give
// -DBL_MAX. -4 without points.
[[nodiscard]] int fitDataNetScaled(SFITDATA& sData, int iFlags);
[[nodiscard]] int fitDataNetTrue(SFITDATA& sData, int iFlags);
[[nodiscard]] int fitDataNetTrueNorm(SFITDATA& sData, int iFlags);

// ---- Selection by windows -------------------------------------------------------
// A new record of the points inside the window, in data order, with every
// array in use and every alias, flag, scale, binsize, error mode and the
// calibration; -21 when no point lies inside (lower > upper or NaN limits
// select none). sOut is replaced only on success.
[[nodiscard]] int fitDataWdw(const SFITDATA& sData, const SFITWDW& sWdw, SFITDATA& sOut,
                             int iFlags);
// One named record per window of the list, skipping windows without points.
[[nodiscard]] int fitDataWdwList(const SFITDATA& sData, const std::list<SFITWDWNODE>& lWdw,
                                 std::list<SFITDATANODE>& lOut, int iFlags);
// One record of the points inside at least one window of the list, each once,
// in data order; no point at all gives a record without points.
[[nodiscard]] int fitDataWdwListMerge(const SFITDATA& sData, const std::list<SFITWDWNODE>& lWdw,
                                      SFITDATA& sOut, int iFlags);

// A new record of the points whose x and y in the fit scale (pd, with the
// errors in use) are present, none of them missing, copied as fitDataWdw
// does; no point present gives a record without points.
[[nodiscard]] int fitDataPresent(const SFITDATA& sData, SFITDATA& sOut, int iFlags);

// The points a least-squares fit can weigh (a likelihood fit weighs none
// by its errors): with errors given with the data or as a percentage
// (error modes 2 and 4), a point whose y errors in the fit scale are both 0
// has no weight among points with errors. When some but not all points are
// such, sOut becomes a new record without them (copied as fitDataWdw does)
// and nLeft their number; otherwise sOut is left alone and nLeft is 0
// (errors all 0 are data without errors). Counting errors (mode 3,
// sqrt |y|) keep an empty channel, weighed as an error of 1, and errors
// that follow the model (mode 5) change with it.
[[nodiscard]] int fitDataWeighted(const SFITDATA& sData, SFITDATA& sOut, int& nLeft, int iFlags);

// Moments of the points whose x lies in lim[0] and whose data y in lim[1]
// (both tested whatever nDim), each a value and its lower and upper error.
struct SFITMOM {
  int32_t count = 0;
  double total[3] = {0, 0, 0};     // sum of the weights; errors sqrt(sum ((e1 + e2)/2)^2)
  double mean[3] = {0, 0, 0};      // weighted mean of x
  double variance[3] = {0, 0, 0};  // weighted second central moment of x
  double skew[3] = {0, 0, 0};      // weighted third central moment of x
};
// Weights from source 1 the data, 2 the model in the true scale (pdFS), 3 the
// net data (pdW[1]); other sources -40; points with a missing weight are left
// out. Mean, variance and skew stay 0 when the weights sum to 0.
[[nodiscard]] int fitDataWdwMom(const SFITDATA& sData, const SFITWDW& sWdw, SFITMOM& sMom,
                                int iSource, int iFlags);

}  // namespace hv
