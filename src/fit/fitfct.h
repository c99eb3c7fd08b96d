// The fit model: functions (SFITFCT) with their parameters, limits, fixed
// flags and relations, gathered in one function block (SFITFCTBLK) that also
// owns the fit matrices and the statistics of the last fit. Parameters are
// addressed by one global 1-based number running through the functions in
// block order; peaks of the peak functions by a second 1-based number.
//
// Every function is reached through one callback (FitFctCall) with a mode:
// 0 parameter count, 1 initial values, 2 values and derivatives, 3..5 values,
// 6 release private resources. The built-in callbacks are declared here.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expr/btree.h"
#include "fit/fitdata.h"

namespace hv {

struct SFITFCT;

// The callback of every fit function; see the modes above. aux is the
// derivative matrix (np rows of n values) in mode 2, the limit pairs in
// modes 0 and 1, and may be null otherwise.
using FitFctCall = int (*)(SFITFCT* fct, double* par, double* aux, const double* x, double* y,
                           int np, int n, int mode);

// Callback modes.
inline constexpr int kFitCallNPar = 0;
inline constexpr int kFitCallInit = 1;
inline constexpr int kFitCallDeriv = 2;
inline constexpr int kFitCallValue = 3;
inline constexpr int kFitCallValue4 = 4;
inline constexpr int kFitCallValue5 = 5;
inline constexpr int kFitCallFree = 6;

// Return codes of a callback (mapped to messages by the engine).
inline constexpr int kFitRcNoDeriv = 1;  // mode 2 computed no derivatives
inline constexpr int kFitRcSystem = -1;
inline constexpr int kFitRcUnphysical = -2;
inline constexpr int kFitRcValues = -3;
inline constexpr int kFitRcDerivs = -4;
inline constexpr int kFitRcOperands = -5;

// Function types.
enum : int32_t {
  kFitTypeExpon = 0,
  kFitTypePoly = 1,
  kFitTypePolySqrt = 2,
  kFitTypePolyExp = 3,
  kFitTypePolySqrtExp = 4,
  kFitTypeGauss = 6,
  kFitTypeLortz = 7,
  kFitTypeLegEven = 8,
  kFitTypeLegOdd = 9,
  kFitTypeLeg = 10,
  kFitTypeLegEvenNorm = 11,
  kFitTypeLegOddNorm = 12,
  kFitTypeLegNorm = 13,
  kFitTypePeak4a = 14,
  kFitTypePeak4b = 15,
  kFitTypeUser = 17,
  kFitTypeFormula = 18,
};

// The most parameters one block may hold (its matrices are np x np).
inline constexpr int kFitMaxPar = 1000;

// SFITFCT status bits: the argument is an angle and the function sees cos(x).
inline constexpr uint32_t kFitFctDegrees = 1;
inline constexpr uint32_t kFitFctRadians = 2;
// Peaks are computed at every point where they are not exactly 0, whatever
// the rest of the model (SFITFCT::pdFloor): the reference of the tests and
// benchmarks for the tails the peaks leave out.
inline constexpr uint32_t kFitFctFullTails = 4;
// nodup bit: the record owns its shared object (mode 6 and unload on free).
inline constexpr uint32_t kFitFctOwnsLib = 1u << 30;
// Parameter flag bits.
inline constexpr int32_t kFitParFixed = 1;
inline constexpr int32_t kFitParAsym = 2;
// Relation types.
enum : int32_t { kFitRelNone = 0, kFitRelSum, kFitRelDiff, kFitRelProd, kFitRelQuot };
// The value p of a parameter related to q by relation iTyp with constant c,
// and its slope dp/dq.
inline double FitRelValue(int iTyp, double c, double q) {
  switch (iTyp) {
    case kFitRelSum:
      return c - q;
    case kFitRelDiff:
      return c + q;
    case kFitRelProd:
      return c / q;
    default:
      return c * q;
  }
}
inline double FitRelSlope(int iTyp, double c, double q) {
  switch (iTyp) {
    case kFitRelSum:
      return -1;
    case kFitRelDiff:
      return 1;
    case kFitRelProd:
      return -c / (q * q);
    default:
      return c;
  }
}

// Derivatives of one function at the data points: row j (nd values) is the
// derivative by parameter j. rng[2j], rng[2j+1] bound the part of row j that
// can be non-zero: entries outside [rng[2j], rng[2j+1]) are zero and need
// not be stored, so a narrow peak leaves most of its rows untouched. A
// function that does not narrow a row leaves it at [0, nd). The storage is
// not cleared when it is allocated (np x nd values are tens of megabytes
// for a large spectrum): only what lies in the ranges is ever read.
struct SFITPARDERIV {
  int32_t np = 0;
  int32_t nd = 0;
  FitArr pd;
  std::vector<int32_t> rng;
  double* Row(int j) { return pd.data() + static_cast<std::size_t>(j) * nd; }
  const double* Row(int j) const { return pd.data() + static_cast<std::size_t>(j) * nd; }
};

// The operand table of a formula: "x", then "p1".."pn" bound to par.
struct SFITBTI {
  std::vector<std::string> names;
  std::vector<SBTVAR> vars;  // ends with an entry whose cName is null
  std::vector<double> par;
};

struct SFITFCT {
  uint32_t status = 0;
  uint32_t nodup = 0;
  int32_t type = 0;
  std::string text;
  std::string name;
  FitFctCall call = nullptr;
  FitFctCall load = nullptr;
  void* hdyn = nullptr;
  std::unique_ptr<SBTNODE> BT;
  std::unique_ptr<SFITBTI> BTI;
  int32_t np = 0;
  int32_t order = 0;
  std::vector<double> val;
  std::vector<double> refval;
  std::vector<std::array<double, 2>> lim;
  std::vector<std::array<double, 2>> err;
  std::vector<int32_t> flag;
  std::array<unsigned char, 88> user{};
  SFITPARDERIV deriv;
  // Set by the engine for one call of a value mode, else null: the other
  // functions of the model add up to at least pdFloor[i] * dFloorScale at
  // point i (in the units of this function's output; where pdFloor[i] is not
  // above 0 nothing is known). A function may then leave out the terms that
  // lie far below the model's last binary digit (fitGauss, fitLortz).
  const double* pdFloor = nullptr;
  double dFloorScale = 1;

  SFITFCT() = default;
  // A moved-from record no longer owns the shared object.
  SFITFCT(SFITFCT&& o) noexcept;
  SFITFCT& operator=(SFITFCT&& o) noexcept;
  SFITFCT(const SFITFCT&) = delete;
  SFITFCT& operator=(const SFITFCT&) = delete;
  ~SFITFCT();
};

// Statistics and control values of a fit.
inline constexpr uint32_t kFitStatLike = 1;   // likelihood instead of least squares
inline constexpr uint32_t kFitStatNoErr = 2;  // data without errors: scale errors
struct SFITSTAT {
  uint32_t status = 0;
  int32_t ndf = 0;
  double chisq = 0;
  double loglike = 0;
  double chiprob = 0;
  double lambda = 0.001;
  double eps1 = 0.1;
  double eps2 = 0.1;
  double eps3 = 0.00001;
  double eps4 = 0.5;
  double tau = 1e-7;
  int32_t l0 = 0;
  int32_t ld = 2;
  int32_t eiter = 100;
  // The step bound of the trust region, in the scaled parameters, that the
  // next step starts with; 0 before a fit's first step.
  double delta = 0;
};
[[nodiscard]] int fitStatInit(SFITSTAT& sStat, int iFlags);

// One parameter as exchanged with the commands.
struct SFITPAR {
  double val = 0;
  double refval = 0;
  double lim[2] = {-DBL_MAX, DBL_MAX};
  double errneg = 0;
  double errpos = 0;
  double errsym = 0;
  double aerr[2] = {0, 0};
  int32_t reftyp = 0;
  int32_t refnum = 0;
  int32_t flag = 0;
};
[[nodiscard]] int fitParInit(SFITPAR& sPar, int iFlags);

struct SFITPARBLK {
  int32_t np = 0;
  std::vector<SFITPAR> psFP;
};

// SFITFCTBLK status bit: new functions are appended instead of replacing.
inline constexpr uint32_t kFitBlkKeep = 1;

struct SFITFCTBLK {
  uint32_t status = 0;
  int32_t nf = 0;
  int32_t np = 0;
  std::vector<SFITFCT> psFF;
  std::vector<double> beta;
  std::vector<double> diag;
  std::vector<double> alpha;  // np x np, row-major
  std::vector<double> covar;  // np x np, row-major
  std::vector<int32_t> ipiv1, ipiv2;
  std::vector<int32_t> refnum;
  std::vector<int32_t> reftyp;
  SFITSTAT stat;
};

// ---- Function records ---------------------------------------------------------
[[nodiscard]] int fitFctAlloc(int np, SFITFCT& sFct, int iFlags);
[[nodiscard]] int fitFctInit(SFITFCT& sFct, int iFlags);
[[nodiscard]] int fitFctFree(SFITFCT& sFct, int iFlags);
// Deep copy; nodup is copied only with flag bit 0 (kFitDupOwner).
inline constexpr int kFitDupOwner = 1;
[[nodiscard]] int fitFctDup(const SFITFCT& sSrc, SFITFCT& sDst, int iFlags);

// ---- Parameters ---------------------------------------------------------------
[[nodiscard]] int fitFctBlkParGetByNum(const SFITFCTBLK& sBlk, int g, SFITPAR& sPar, int iFlags);
[[nodiscard]] int fitFctBlkParPutByNum(SFITFCTBLK& sBlk, int g, const SFITPAR& sPar, int iFlags);
[[nodiscard]] int fitFctBlkParBlkGet(const SFITFCTBLK& sBlk, SFITPARBLK& sOut, int iFlags);
[[nodiscard]] int fitFctBlkParBlkPut(SFITFCTBLK& sBlk, const SFITPARBLK& sIn, int iFlags);

// ---- Blocks -------------------------------------------------------------------
[[nodiscard]] int fitFctBlkAlloc(int nf, int np, SFITFCTBLK& sBlk, int iFlags);
[[nodiscard]] int fitFctBlkInit(SFITFCTBLK& sBlk, int iFlags);
// Flag bit 17 (kFitFreeLibs): every function releases its shared object.
inline constexpr int kFitFreeLibs = 1 << 17;
[[nodiscard]] int fitFctBlkFree(SFITFCTBLK& sBlk, int iFlags);
[[nodiscard]] int fitFctBlkDup(const SFITFCTBLK& sSrc, SFITFCTBLK& sDst, int iFlags);
// Flag bit 16 (kFitTakeLib): the block takes over the function's shared object.
inline constexpr int kFitTakeLib = 1 << 16;
// With kFitTakeLib the block's copy takes over the shared object of sFct,
// which then no longer releases it.
[[nodiscard]] int fitFctBlkFctPut(SFITFCTBLK& sBlk, SFITFCT& sFct, int iFlags);
[[nodiscard]] int fitFctBlkFctDelByNum(SFITFCTBLK& sBlk, int k, int iFlags);
[[nodiscard]] int fitFctBlkByNum(const SFITFCTBLK& sBlk, const int* pList, int n, SFITFCTBLK& sOut,
                                 int iFlags);
[[nodiscard]] int fitFctBlkPeaks(const SFITFCTBLK& sBlk, SFITFCTBLK& sOut, int iFlags);
[[nodiscard]] int fitFctBlkCorrCopy(const SFITFCTBLK& sSrc, const int* pRanges, int n,
                                    SFITFCTBLK& sDst, int iFlags);

// ---- Peaks and parameters -----------------------------------------------------
[[nodiscard]] int fitFctBlkPeak2Par(const SFITFCTBLK& sBlk, const int* pPeaks, int n, int* pPars,
                                    int iFlags);
[[nodiscard]] int fitFctBlkPar2Peak(const SFITFCTBLK& sBlk, const int* pPars, int n, int* pPeaks,
                                    int iFlags);

// ---- Matrices and listings ----------------------------------------------------
// The covariance: the inverse of alpha, 0 for a parameter whose curvature
// row is empty; a related parameter (whose row is empty, as it moves with
// its reference) gets its reference's row and column times the relation's
// slope, so its error is the one propagated through the relation.
[[nodiscard]] int fitFctBlkCovar(SFITFCTBLK& sBlk, int iFlags);
// With a null buffer the size needed; else the correlation table.
[[nodiscard]] int fitFctBlkCovarStr(const SFITFCTBLK& sBlk, std::string* pBuf, int iFlags);
// Peak views of the listing.
inline constexpr int kFitViewSigma = 1 << 16;
inline constexpr int kFitViewArea = 1 << 17;
inline constexpr int kFitViewPos = 1 << 18;
inline constexpr int kFitViewWidth = 1 << 19;
[[nodiscard]] int fitFctBlkParStrByNum(const SFITFCTBLK& sBlk, int g, std::string* pBuf,
                                       int iFlags);

// Peak function types and parameters per peak (0 for other types).
[[nodiscard]] int FitPeakWidth(int32_t iType);
// True when the function's values cannot be below 0 whatever x: peaks with
// no negative area (the engine hands such functions' predecessors' sum on
// as a floor, SFITFCT::pdFloor).
[[nodiscard]] bool FitFctNonNegative(const SFITFCT& sFct);

// ---- Built-in callbacks -------------------------------------------------------
[[nodiscard]] int fitExpon(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitPoly(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitPolySqrt(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitPolyExp(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitPolySqrtExp(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitGauss(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitLortz(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitLegEven(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitLegOdd(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitLeg(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitLegEvenNorm(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitLegOddNorm(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitLegNorm(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitusr(SFITFCT*, double*, double*, const double*, double*, int, int, int);
[[nodiscard]] int fitbtree(SFITFCT*, double*, double*, const double*, double*, int, int, int);

// The highest k of the identifiers "p<k>"/"P<k>" in a formula tree (0 if none).
[[nodiscard]] int fitbtree_npar(const SBTNODE* pTree);

// Builds a fresh formula function from its text: -66 for a syntax error,
// -67 for names other than x and p<k>, -5 for a formula without parameters.
// The record gets type, callback, name, text, np and zero parameters.
[[nodiscard]] int fitFctFormula(const std::string& cFormula, SFITFCT& sOut, int iFlags);
// Compiles a formula into sFct.BT with its operand table sFct.BTI and returns
// its parameter count (>= 0) or -66/-67 as above.
[[nodiscard]] int FitFormulaTree(const std::string& cFormula, SFITFCT& sFct, int iFlags);
// Builds a fresh user function from a shared object: -84 when it cannot be
// loaded, -65 without the entry "usrfct", the entry's mode-0 code mapped as
// for the engine, -5 for a count of 0. The record owns the object.
[[nodiscard]] int fitFctUser(const std::string& cPath, SFITFCT& sOut, int iFlags);
// A fresh built-in function of a type (0..13) with np parameters and order:
// type, callback, order, name and text set, parameters zero. -38 for another
// type, -5 for np outside 1..kFitMaxPar.
[[nodiscard]] int fitFctBuiltin(int32_t iType, int np, int order, SFITFCT& sOut, int iFlags);

}  // namespace hv
