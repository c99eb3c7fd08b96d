// Expression trees: the formula parser, operator resolution, binding of
// leaves to constants and caller data, block-wise evaluation, and the reader
// of array references. Evaluation walks the tree once per block of kBtBlock
// elements, so every node works on a short run of doubles that stays in cache
// and the hot loops see one operator per call, never one per element.
#include "expr/btree.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "num/numconv.h"
#include "util/msgline.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

namespace {

constexpr std::string_view cBTreeMsg[] = {
    "unknown error",
    "run time system error",
    "syntax error",
    "unknown operand/identifier",
    "unknown operator",
    "invalid/corrupted binary tree",
    "arithmetic domain error",
    "no binary tree",
    "action not yet implemented",
    "invalid dimension",
    "invalid pointer argument",
    "invalid variable name",
    "invalid number of subscripts",
    "invalid subscript",
    "array too large",
};
static_assert(std::size(cBTreeMsg) == kBtErrCount);

}  // namespace

const std::array<SBTOP, 22> sBTreeOp = {{
    {"", 0},
    {"+", kBtOpAdd},
    {"-", kBtOpSub},
    {"*", kBtOpMul},
    {"/", kBtOpDiv},
    {"**", kBtOpPow},
    {"neg", kBtOpNeg},
    {"abs", kBtOpAbs},
    {"sqrt", kBtOpSqrt},
    {"exp", kBtOpExp},
    {"log", kBtOpLog},
    {"log10", kBtOpLog10},
    {"log2", kBtOpLog2},
    {"sin", kBtOpSin},
    {"cos", kBtOpCos},
    {"tan", kBtOpTan},
    {"asin", kBtOpAsin},
    {"acos", kBtOpAcos},
    {"atan", kBtOpAtan},
    {"sinh", kBtOpSinh},
    {"cosh", kBtOpCosh},
    {"tanh", kBtOpTanh},
}};

namespace {

constexpr double kMiss = -DBL_MAX;  // missing value: passes through unchanged

// Deeper trees are refused: parsing, binding and evaluation recurse once per
// level, and a formula nobody writes by hand must not exhaust the stack.
constexpr int kMaxDepth = 1000;

[[gnu::noinline]] int BtErr(int iIdx) { return -iIdx; }

bool IsNameStart(char c) { return IsAlpha(c) || c == '_'; }
bool IsNameChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }

// ---- Parser -----------------------------------------------------------------

struct Parsed {
  std::unique_ptr<SBTNODE> pNode;
  int nDepth = 0;
};

class Parser {
 public:
  Parser(const char* cText, std::size_t nLen) : cS(cText), nN(nLen) {}

  Parsed Run() {
    Parsed sP = Expression();
    if (iErr == 0) {
      SkipBlanks();
      if (nPos < nN) Fail(nPos);  // ")" without "(", "," and the like
    }
    if (iErr != 0) sP.pNode.reset();
    return sP;
  }
  int Err() const { return iErr; }
  std::size_t ErrPos() const { return nErrPos; }
  std::size_t Pos() const { return nPos; }

 private:
  char Peek() const { return nPos < nN ? cS[nPos] : '\0'; }
  bool AtEnd() const { return nPos >= nN; }
  void SkipBlanks() {
    while (nPos < nN && IsBlank(cS[nPos])) ++nPos;
  }
  Parsed Fail(std::size_t nAt) {
    if (iErr == 0) {
      iErr = BtErr(kBtErrSyntax);
      nErrPos = nAt;
    }
    return {};
  }

  static Parsed MakeOp(std::string cName, Parsed sL, Parsed sR) {
    Parsed sP;
    sP.pNode = std::make_unique<SBTNODE>();
    sP.pNode->cOp = std::move(cName);
    sP.pNode->pLeft = std::move(sL.pNode);
    sP.pNode->pRight = std::move(sR.pNode);
    sP.nDepth = 1 + std::max(sL.nDepth, sR.nDepth);
    return sP;
  }
  bool TooDeep(const Parsed& sP, std::size_t nAt) {
    if (sP.nDepth <= kMaxDepth) return false;
    Fail(nAt);
    return true;
  }

  // expression := sum { ("+" | "-") sum }
  Parsed Expression() { return Chain(&Parser::Sum, '+', '-'); }

  // sum := factor { ("*" | "/") factor }
  Parsed Sum() { return Chain(&Parser::Factor, '*', '/'); }

  // A left-associative run of fNext joined by the operators c1 and c2.
  Parsed Chain(Parsed (Parser::*fNext)(), char c1, char c2) {
    Parsed sL = (this->*fNext)();
    while (iErr == 0) {
      SkipBlanks();
      char c = Peek();
      if (c != c1 && c != c2) break;
      std::size_t nAt = nPos++;
      Parsed sR = (this->*fNext)();
      if (iErr != 0) break;
      sL = MakeOp(std::string(1, c), std::move(sL), std::move(sR));
      if (TooDeep(sL, nAt)) break;
    }
    return sL;
  }

  // factor := primary [ "**" factor ]
  Parsed Factor() {
    Parsed sL = Primary();
    if (iErr != 0) return sL;
    SkipBlanks();
    if (nPos + 1 < nN && cS[nPos] == '*' && cS[nPos + 1] == '*') {
      std::size_t nAt = nPos;
      nPos += 2;
      if (++nNest > kMaxDepth) return Fail(nAt);
      Parsed sR = Factor();
      --nNest;
      if (iErr != 0) return sR;
      sL = MakeOp("**", std::move(sL), std::move(sR));
      TooDeep(sL, nAt);
    }
    return sL;
  }

  // A parenthesised group at nPos, the "(" not yet consumed.
  Parsed Group() {
    std::size_t nOpen = nPos++;
    if (++nNest > kMaxDepth) return Fail(nOpen);
    Parsed sIn = Expression();
    --nNest;
    if (iErr != 0) return sIn;
    SkipBlanks();
    if (Peek() != ')') return Fail(nPos);
    ++nPos;
    return sIn;
  }

  // primary := operand | function | group | sign primary
  Parsed Primary() {
    SkipBlanks();
    if (AtEnd()) return Fail(nPos);
    char c = Peek();
    if (c == '(') return Group();
    if (c == '+' || c == '-') {
      std::size_t nSign = nPos++;
      SkipBlanks();
      char d = Peek();
      if (IsDigit(d) || d == '.') return Number(c);        // "-2" is one operand
      if (!IsNameStart(d) && d != '(') return Fail(nPos);  // "--x", "-*", "-" at the end
      if (++nNest > kMaxDepth) return Fail(nSign);
      Parsed sP = Primary();
      --nNest;
      if (iErr != 0 || c == '+') return sP;
      sP = MakeOp("neg", std::move(sP), Parsed{});
      TooDeep(sP, nSign);
      return sP;
    }
    if (IsDigit(c) || c == '.') return Number('\0');
    if (IsNameStart(c)) return Name();
    return Fail(nPos);
  }

  static Parsed Leaf(std::string cText) {
    Parsed sP;
    sP.pNode = std::make_unique<SBTNODE>();
    sP.pNode->cLeaf = std::move(cText);
    sP.nDepth = 1;
    return sP;
  }

  // digits [. digits] [E|e|D|d [sign] digits], or the same starting with ".".
  Parsed Number(char cSign) {
    std::size_t nStart = nPos;
    int nDigits = 0;
    while (IsDigit(Peek())) ++nPos, ++nDigits;
    if (Peek() == '.') {
      ++nPos;
      while (IsDigit(Peek())) ++nPos, ++nDigits;
    }
    if (nDigits == 0) return Fail(nStart);
    char e = Peek();
    if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
      std::size_t nExp = nPos++;
      if (Peek() == '+' || Peek() == '-') ++nPos;
      if (!IsDigit(Peek())) return Fail(nExp);
      while (IsDigit(Peek())) ++nPos;
    }
    std::size_t nEnd = nPos;
    // A number runs into an operator, a ")" or the end; "2x", "1.2.3" and
    // "2 3" are not numbers.
    SkipBlanks();
    char c = Peek();
    if (IsNameChar(c) || c == '.' || c == '(') return Fail(nPos);
    std::string cText;
    if (cSign != '\0') cText.push_back(cSign);
    cText.append(cS + nStart, nEnd - nStart);
    return Leaf(std::move(cText));
  }

  // A name; blanks between its parts stay in it ("a b"). Followed by a group
  // it is a function.
  Parsed Name() {
    std::size_t nStart = nPos;
    std::size_t nEnd = nPos;
    while (true) {
      while (IsNameChar(Peek())) ++nPos;
      nEnd = nPos;
      if (Peek() == '.') return Fail(nPos);
      SkipBlanks();
      if (!IsNameChar(Peek())) break;
    }
    std::string cName(cS + nStart, nEnd - nStart);
    if (Peek() != '(') return Leaf(std::move(cName));
    std::size_t nOpen = nPos;
    Parsed sArg = Group();
    if (iErr != 0) return sArg;
    Parsed sP = MakeOp(std::move(cName), std::move(sArg), Parsed{});
    TooDeep(sP, nOpen);
    return sP;
  }

  const char* cS;
  std::size_t nN;
  std::size_t nPos = 0;
  int nNest = 0;
  int iErr = 0;
  std::size_t nErrPos = 0;
};

// ---- Resolution and binding -------------------------------------------------

bool IsBinaryCode(int iCode) { return iCode >= kBtOpAdd && iCode <= kBtOpPow; }

[[nodiscard]] int Resolve(SBTNODE& sN, std::span<const SBTOP> sOps) {
  if (sN.cOp.empty()) return sN.pLeft || sN.pRight ? BtErr(kBtErrTree) : 0;
  sN.iOp = 0;
  for (const SBTOP& sOp : sOps) {
    if (sOp.cName != nullptr && EqualNoCase(sOp.cName, sN.cOp)) {
      sN.iOp = sOp.iCode;
      break;
    }
  }
  if (sN.iOp == 0) return BtErr(kBtErrOperator);
  // The evaluator knows codes 1..21; a table may only rename them, and an
  // operator must have the operands its code takes.
  if (sN.iOp < kBtOpAdd || sN.iOp > kBtOpTanh || !sN.pLeft ||
      IsBinaryCode(sN.iOp) != static_cast<bool>(sN.pRight))
    return BtErr(kBtErrTree);
  if (int iRc = Resolve(*sN.pLeft, sOps); iRc != 0) return iRc;
  return sN.pRight ? Resolve(*sN.pRight, sOps) : 0;
}

[[nodiscard]] int Bind(SBTNODE& sN, const SBTVAR* pVar, bool bRoot) {
  if (sN.cOp.empty()) {
    double d = 0;
    std::string_view cText = TrimBlanks(sN.cLeaf);
    if (!cText.empty() && cn2d(cText.data(), cText.size(), &d) == 0) {
      sN.dConst = d;
      sN.sVal = SBTVAL{&sN.dConst, 0, 1, 1};
      sN.sBound = SBTVAL{};
      return 0;
    }
    const SBTVAR* pHit = nullptr;
    for (const SBTVAR* p = pVar; p != nullptr && p->cName != nullptr; ++p) {
      if (EqualNoCase(p->cName, cText)) {
        pHit = p;
        break;
      }
    }
    if (pHit == nullptr) return BtErr(kBtErrOperand);
    if (pHit->pData == nullptr) return BtErr(kBtErrPointer);
    if (pHit->nCount > 0)
      sN.sBound = SBTVAL{pHit->pData, 1, pHit->iStride, pHit->nCount};
    else
      sN.sBound = SBTVAL{pHit->pData, 0, pHit->iStride, 1};
    sN.sVal = sN.sBound;
    return 0;
  }
  if (!sN.pLeft) return BtErr(kBtErrTree);
  if (int iRc = Bind(*sN.pLeft, pVar, false); iRc != 0) return iRc;
  const SBTVAL& sL = sN.pLeft->sVal;
  int iDim = sL.iDim;
  int nCount = std::max(1, sL.nCount);
  if (sN.pRight) {
    if (int iRc = Bind(*sN.pRight, pVar, false); iRc != 0) return iRc;
    const SBTVAL& sR = sN.pRight->sVal;
    // Two vectors of different lengths cannot be combined element by element
    // without reading past the end of the shorter one.
    if (sL.iDim == 1 && sR.iDim == 1 && sL.nCount != sR.nCount) return BtErr(kBtErrDim);
    iDim = std::max(iDim, sR.iDim);
    nCount = std::max(nCount, sR.nCount);
  }
  if (iDim == 0) nCount = 1;
  std::size_t nBuf = (iDim == 0) ? 1 : bRoot ? nCount : std::min(nCount, kBtBlock);
  try {
    std::vector<double>().swap(sN.dRes);
    sN.dRes.assign(nBuf, 0.0);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return BtErr(kBtErrSys);
  }
  sN.sVal = SBTVAL{sN.dRes.data(), iDim, 1, nCount};
  return 0;
}

// ---- Block kernels ----------------------------------------------------------
// An operand is a pointer and a stride; stride 0 repeats one value (a scalar).
// Each kernel returns true when an element lay outside the operation's domain.

struct Opnd {
  const double* p;
  std::ptrdiff_t s;
};

// The kernels apply the missing-value rule themselves: an element where an
// operand is missing gives kMissing, and a missing scalar operand fills the
// output. f computes the plain result and adds to dBad for a domain error; it
// is only called for present operands. A block without missing operands, the
// usual case, runs through plain loops the compiler can vectorise.

// The plain loops live in functions of their own with unaliased contiguous
// operands, which is what the compiler's vectoriser handles reliably. A
// node's result buffer never overlaps its operands.
bool AnyMissUnit(const double* p, int n) {
  int i = 0;
#if defined(__SSE2__)
  // Compare two lanes at a time and OR the masks; a scalar sum of the hits
  // would be one long dependency chain.
  const __m128d vMiss = _mm_set1_pd(kMiss);
  __m128d vHit = _mm_setzero_pd();
  for (; i + 2 <= n; i += 2) vHit = _mm_or_pd(vHit, _mm_cmpeq_pd(_mm_loadu_pd(p + i), vMiss));
  if (_mm_movemask_pd(vHit) != 0) return true;
#endif
  for (; i < n; ++i)
    if (p[i] == kMiss) return true;
  return false;
}

// True when a block of an operand holds a missing value. Only the leaves are
// scanned: an operator's block can hold one only where an operand's did.
bool AnyMiss(Opnd a, int n) {
  if (a.s == 0) return *a.p == kMiss;
  if (a.s == 1) return AnyMissUnit(a.p, n);
  for (int i = 0; i < n; ++i)
    if (a.p[i * a.s] == kMiss) return true;
  return false;
}

template <class F>
[[gnu::noinline]] double LoopVV(const double* __restrict a, const double* __restrict b,
                                double* __restrict o, int n, F f) {
  double dBad = 0;
  for (int i = 0; i < n; ++i) o[i] = f(a[i], b[i], dBad);
  return dBad;
}
template <class F>
[[gnu::noinline]] double LoopVS(const double* __restrict a, double y, double* __restrict o, int n,
                                F f) {
  double dBad = 0;
  for (int i = 0; i < n; ++i) o[i] = f(a[i], y, dBad);
  return dBad;
}
template <class F>
[[gnu::noinline]] double LoopSV(double x, const double* __restrict b, double* __restrict o, int n,
                                F f) {
  double dBad = 0;
  for (int i = 0; i < n; ++i) o[i] = f(x, b[i], dBad);
  return dBad;
}
template <class F>
[[gnu::noinline]] double LoopV(const double* __restrict a, double* __restrict o, int n, F f) {
  double dBad = 0;
  for (int i = 0; i < n; ++i) o[i] = f(a[i], dBad);
  return dBad;
}

template <class F>
bool Binary(Opnd a, Opnd b, double* o, int n, bool bMiss, F f) {
  if ((a.s == 0 && *a.p == kMiss) || (b.s == 0 && *b.p == kMiss)) {
    std::fill(o, o + n, kMiss);
    return false;
  }
  double dBad = 0;
  if (bMiss) {
    for (int i = 0; i < n; ++i) {
      const double x = a.p[i * a.s], y = b.p[i * b.s];
      o[i] = (x == kMiss || y == kMiss) ? kMiss : f(x, y, dBad);
    }
  } else if (a.s == 1 && b.s == 1) {
    dBad = LoopVV(a.p, b.p, o, n, f);
  } else if (a.s == 1 && b.s == 0) {
    dBad = LoopVS(a.p, *b.p, o, n, f);
  } else if (a.s == 0 && b.s == 1) {
    dBad = LoopSV(*a.p, b.p, o, n, f);
  } else {
    for (int i = 0; i < n; ++i) o[i] = f(a.p[i * a.s], b.p[i * b.s], dBad);
  }
  return dBad != 0;
}

template <class F>
bool Unary(Opnd a, double* o, int n, bool bMiss, F f) {
  double dBad = 0;
  if (a.s == 0) {
    const double x = *a.p;
    std::fill(o, o + n, x == kMiss ? kMiss : f(x, dBad));
  } else if (bMiss) {
    for (int i = 0; i < n; ++i) {
      const double x = a.p[i * a.s];
      o[i] = x == kMiss ? kMiss : f(x, dBad);
    }
  } else if (a.s == 1) {
    dBad = LoopV(a.p, o, n, f);
  } else {
    for (int i = 0; i < n; ++i) o[i] = f(a.p[i * a.s], dBad);
  }
  return dBad != 0;
}

// x^k for an integer k by repeated squaring; 0 to a negative power and a
// result beyond the double range are domain errors.
double PowI(double x, long long k, double& bBad) {
  if (k == 0) return 1.0;
  if (x == 0) {
    if (k < 0) bBad += 1;
    return k > 0 ? 0.0 : HUGE_VAL;
  }
  unsigned long long u = k < 0 ? 0ull - static_cast<unsigned long long>(k) : k;
  double r = 1.0, b = x;
  while (u != 0) {
    if (u & 1u) r *= b;
    u >>= 1;
    if (u != 0) b *= b;
  }
  if (k < 0) r = 1.0 / r;
  if (std::isinf(r)) bBad += 1;
  return r;
}

// x^y: integer powers by squaring; a negative base with a fractional power,
// 0 to a power <= 0 and overflow are domain errors.
double PowD(double x, double y, double& bBad) {
  if (x == kMiss || y == kMiss) return kMiss;
  if (y == 0) return 1.0;
  if (x == 0) {
    if (y < 0) bBad += 1;
    return y > 0 ? 0.0 : HUGE_VAL;
  }
  if (std::nearbyint(y) == y && std::fabs(y) <= 2147483647.0)
    return PowI(x, static_cast<long long>(y), bBad);
  if (x < 0) {
    bBad += 1;
    return std::nan("");
  }
  double r = std::pow(x, y);
  if (std::isinf(r) && !std::isinf(x) && !std::isinf(y)) bBad += 1;
  return r;
}

using Fn = double (*)(double);

// A function that may overflow (exp, sinh, cosh); underflow to 0 is a valid
// result.
bool Growing(Fn pF, Opnd a, double* o, int n, bool bMiss) {
  return Unary(a, o, n, bMiss, [pF](double x, double& bB) {
    const double r = pF(x);
    bB += (std::isinf(r) && !std::isinf(x)) ? 1.0 : 0.0;
    return r;
  });
}

// A function defined for x > 0 (the logarithms); x <= 0 is a domain error.
bool Positive(Fn pF, Opnd a, double* o, int n, bool bMiss) {
  return Unary(a, o, n, bMiss, [pF](double x, double& bB) {
    const bool bOut = x <= 0;
    bB += bOut ? 1.0 : 0.0;
    return pF(bOut ? DBL_MIN : x);
  });
}

// A function defined on [lo, hi] (asin, acos) or everywhere but +-inf (sin,
// cos, tan: dInfOnly).
bool Bounded(Fn pF, Opnd a, double* o, int n, bool bMiss, double dLo, double dHi) {
  return Unary(a, o, n, bMiss, [pF, dLo, dHi](double x, double& bB) {
    bB += (x < dLo || x > dHi) ? 1.0 : 0.0;
    return pF(x);
  });
}

[[nodiscard]] int Apply(int iOp, Opnd a, Opnd b, double* o, int n, bool bMiss) {
  bool bBad = false;
  switch (iOp) {
    case kBtOpAdd:
      bBad = Binary(a, b, o, n, bMiss, [](double x, double y, double&) { return x + y; });
      break;
    case kBtOpSub:
      bBad = Binary(a, b, o, n, bMiss, [](double x, double y, double&) { return x - y; });
      break;
    case kBtOpMul:
      bBad = Binary(a, b, o, n, bMiss, [](double x, double y, double&) { return x * y; });
      break;
    case kBtOpDiv:
      bBad = Binary(a, b, o, n, bMiss, [](double x, double y, double& bB) {
        bB += y == 0 ? 1.0 : 0.0;
        return x / y;
      });
      break;
    case kBtOpPow:
      if (b.s == 0 && std::nearbyint(*b.p) == *b.p && std::fabs(*b.p) <= 64) {
        // A constant small integer power, the common case (x**2): squaring.
        const long long k = static_cast<long long>(*b.p);
        bBad = Unary(a, o, n, bMiss, [k](double x, double& bB) { return PowI(x, k, bB); });
      } else {
        bBad = Binary(a, b, o, n, bMiss, PowD);
      }
      break;
    case kBtOpNeg:
      bBad = Unary(a, o, n, bMiss, [](double x, double&) { return -x; });
      break;
    case kBtOpAbs:
      bBad = Unary(a, o, n, bMiss, [](double x, double&) { return std::fabs(x); });
      break;
    case kBtOpSqrt:
      bBad = Unary(a, o, n, bMiss, [](double x, double& bB) {
        bB += x < 0 ? 1.0 : 0.0;
        return std::sqrt(x);
      });
      break;
    case kBtOpExp:
      bBad = Growing(static_cast<Fn>(std::exp), a, o, n, bMiss);
      break;
    case kBtOpSinh:
      bBad = Growing(static_cast<Fn>(std::sinh), a, o, n, bMiss);
      break;
    case kBtOpCosh:
      bBad = Growing(static_cast<Fn>(std::cosh), a, o, n, bMiss);
      break;
    case kBtOpLog:
      bBad = Positive(static_cast<Fn>(std::log), a, o, n, bMiss);
      break;
    case kBtOpLog10:
      bBad = Positive(static_cast<Fn>(std::log10), a, o, n, bMiss);
      break;
    case kBtOpLog2:
      bBad = Positive(static_cast<Fn>(std::log2), a, o, n, bMiss);
      break;
    case kBtOpSin:
      bBad = Bounded(static_cast<Fn>(std::sin), a, o, n, bMiss, -DBL_MAX, DBL_MAX);
      break;
    case kBtOpCos:
      bBad = Bounded(static_cast<Fn>(std::cos), a, o, n, bMiss, -DBL_MAX, DBL_MAX);
      break;
    case kBtOpTan:
      bBad = Bounded(static_cast<Fn>(std::tan), a, o, n, bMiss, -DBL_MAX, DBL_MAX);
      break;
    case kBtOpAsin:
      bBad = Bounded(static_cast<Fn>(std::asin), a, o, n, bMiss, -1, 1);
      break;
    case kBtOpAcos:
      bBad = Bounded(static_cast<Fn>(std::acos), a, o, n, bMiss, -1, 1);
      break;
    case kBtOpAtan:
      bBad = Unary(a, o, n, bMiss, [](double x, double&) { return std::atan(x); });
      break;
    case kBtOpTanh:
      bBad = Unary(a, o, n, bMiss, [](double x, double&) { return std::tanh(x); });
      break;
    default:
      return BtErr(kBtErrTree);
  }
  return bBad ? BtErr(kBtErrDomain) : 0;
}

Opnd OperandAt(const SBTNODE& sN, int iFirst) {
  const SBTVAL& sV = sN.sVal;
  if (sV.iDim == 0) return {sV.pData, 0};
  if (sN.cOp.empty())
    return {sV.pData + static_cast<std::ptrdiff_t>(iFirst) * sV.iStride, sV.iStride};
  return {sV.pData, 1};  // an inner node's block buffer
}

// Evaluates the elements iFirst .. iFirst+n-1 of the subtree at sN; bMiss
// tells whether the block may hold missing values. Scalar subtrees are
// computed with the first block only.
[[nodiscard]] int EvalBlock(SBTNODE& sN, int iFirst, int n, bool bRoot, bool& bMiss) {
  if (sN.cOp.empty()) {
    if (sN.sVal.pData == nullptr) return BtErr(kBtErrTree);  // not bound
    bMiss = AnyMiss(OperandAt(sN, iFirst), sN.sVal.iDim == 0 ? 1 : n);
    return 0;
  }
  if (sN.dRes.empty() || sN.sVal.pData != sN.dRes.data() || !sN.pLeft)
    return BtErr(kBtErrTree);  // not bound
  if (sN.sVal.iDim == 0 && iFirst > 0) {
    bMiss = sN.dRes[0] == kMiss;
    return 0;
  }
  bool bMissL = false, bMissR = false;
  if (int iRc = EvalBlock(*sN.pLeft, iFirst, n, false, bMissL); iRc != 0) return iRc;
  if (sN.pRight)
    if (int iRc = EvalBlock(*sN.pRight, iFirst, n, false, bMissR); iRc != 0) return iRc;
  Opnd a = OperandAt(*sN.pLeft, iFirst);
  Opnd b{nullptr, 0};
  if (sN.pRight) {
    b = OperandAt(*sN.pRight, iFirst);
  } else if (IsBinaryCode(sN.iOp)) {
    return BtErr(kBtErrTree);
  }
  double* pOut = sN.dRes.data();
  int m = n;
  if (sN.sVal.iDim == 0) {
    m = 1;
  } else if (bRoot) {
    pOut += iFirst;
  }
  bMiss = bMissL || bMissR;
  return Apply(sN.iOp, a, b, pOut, m, bMiss);
}

[[nodiscard]] int Evaluate(SBTNODE& sRoot) {
  if (sRoot.cOp.empty()) return sRoot.sVal.pData != nullptr ? 0 : BtErr(kBtErrTree);
  const int nCount = sRoot.sVal.iDim == 0 ? 1 : sRoot.sVal.nCount;
  if (static_cast<std::size_t>(nCount) > sRoot.dRes.size()) return BtErr(kBtErrTree);
  for (int iFirst = 0; iFirst < nCount; iFirst += kBtBlock) {
    const int n = std::min(kBtBlock, nCount - iFirst);
    bool bMiss = false;
    if (int iRc = EvalBlock(sRoot, iFirst, n, true, bMiss); iRc != 0) return iRc;
  }
  return 0;
}

[[nodiscard]] int Process(std::unique_ptr<SBTNODE>& pTree, std::span<const SBTOP> sOps,
                          const SBTVAR* pVar, int iAction) {
  TraceScope sTr("btree(btreeprc)", iAction);
  const int iAct = iAction & ~kFlgTrace;
  if (iAct == kBtNop) return 0;
  if (iAct != kBtResolve && iAct != kBtBind && iAct != kBtEval && iAct != kBtFree)
    return BtErr(kBtErrAction);
  if (!pTree) return BtErr(kBtErrNoTree);
  switch (iAct) {
    case kBtResolve:
      return Resolve(*pTree, sOps.empty() ? std::span<const SBTOP>(sBTreeOp) : sOps);
    case kBtBind:
      return Bind(*pTree, pVar, true);
    case kBtEval:
      return Evaluate(*pTree);
    default:
      pTree.reset();
      return 0;
  }
}

}  // namespace

std::unique_ptr<SBTNODE> c2btree(const char* cText, std::size_t nLen, std::size_t* pRest,
                                 int* pStatus, int iFlags) {
  TraceScope sTr("btree(c2btree)", iFlags);
  int iDummy = 0;
  int& iStatus = pStatus != nullptr ? *pStatus : iDummy;
  iStatus = 0;
  if (pRest != nullptr) *pRest = 0;
  if (cText == nullptr) {
    iStatus = BtErr(kBtErrPointer);
    return nullptr;
  }
  if (TrimBlanks(std::string_view(cText, nLen)).empty()) {
    if (pRest != nullptr) *pRest = nLen;
    return nullptr;
  }
  try {
    Parser sParser(cText, nLen);
    Parsed sP = sParser.Run();
    iStatus = sParser.Err();
    if (pRest != nullptr) *pRest = iStatus != 0 ? sParser.ErrPos() : sParser.Pos();
    return std::move(sP.pNode);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    iStatus = BtErr(kBtErrSys);
    return nullptr;
  }
}

int btreeprc(std::unique_ptr<SBTNODE>& pTree, std::span<const SBTOP> sOps, int /*iCode*/,
             int iAction) {
  return Process(pTree, sOps, nullptr, iAction);
}

int btreeprc(std::unique_ptr<SBTNODE>& pTree, const SBTVAR* pVar, int /*iCode*/, int iAction) {
  return Process(pTree, {}, pVar, iAction);
}

int btreeprc(const char* cSubject, const char* cRest, int iCode, int iAction) {
  const int iAct = iAction & ~kFlgTrace;
  if (iAct == kBtNop) return 0;
  if (iAct != kBtMsg) return BtErr(kBtErrAction);
  if (iCode == 0) return 0;
  const int iErrno = errno;
  const char* cSubj = cSubject != nullptr ? cSubject : "";
  if (iCode == -kBtErrSys) {
    if (iErrno != 0) {
      MsgNoteError();
      std::fprintf(stderr, "<SYS> %s: %s\n", cSubj, std::strerror(iErrno));
    }
    std::fflush(stderr);
  } else {
    const int iIdx = -iCode;
    std::string_view cMsg = cBTreeMsg[iIdx >= 0 && iIdx < kBtErrCount ? iIdx : 0];
    MsgNoteError();
    std::fprintf(stderr, "<E> %s : %.*s\n", cSubj, static_cast<int>(cMsg.size()), cMsg.data());
    if (cRest != nullptr) std::fprintf(stderr, "    %s\n", cRest);
  }
  errno = iErrno;
  return 0;
}

// ---- Array references -----------------------------------------------------

namespace {

bool IsRefStart(char c) {
  return IsAlpha(c) || c == '#' || c == '$' || c == '@' || c == '_' || c == '%' || c == '*';
}
bool IsRefChar(char c) { return IsRefStart(c) || IsDigit(c); }

// A positive 32-bit integer: 1 ok, 0 not an integer at all, -1 an integer
// out of range.
int PosInt(std::string_view s, int* pOut) {
  s = TrimBlanks(s);
  int32_t l = 0;
  int iRc = s.empty() ? -1 : cn2l(s.data(), s.size(), &l);
  if (iRc == -1 || iRc == 1) return 0;
  if (iRc != 0) return -1;
  *pOut = l;
  return 1;
}

// One subscript of a parenthesised list; nAt is its offset in the reference.
[[nodiscard]] int ReadSub(std::string_view cSub, std::size_t nAt, SBTSUB& sSub) {
  std::size_t nLead = 0;
  while (nLead < cSub.size() && IsBlank(cSub[nLead])) ++nLead;
  std::string_view cT = TrimBlanks(cSub);
  sSub = SBTSUB{};
  sSub.iPos = static_cast<int>(nAt + nLead);
  sSub.nLen = static_cast<int>(cT.size());
  if (cT.empty()) return BtErr(kBtErrSub);
  if (cT == "*") {
    sSub.iFlags = kBtSubAll;
    return 0;
  }
  if (std::size_t nDots = cT.find(".."); nDots != std::string_view::npos) {
    std::string_view cA = cT.substr(0, nDots), cB = cT.substr(nDots + 2), cS;
    if (std::size_t nBy = FindNoCase(cB, "BY"); nBy != std::string_view::npos) {
      cS = cB.substr(nBy + 2);
      cB = cB.substr(0, nBy);
    }
    int a = 0, b = 0, s = 1;
    if (PosInt(cA, &a) != 1 || PosInt(cB, &b) != 1) return BtErr(kBtErrSub);
    if (!cS.empty() && PosInt(cS, &s) != 1) return BtErr(kBtErrSub);
    // Indices count from 1 in a reference.
    if (a < 1 || b < a || s < 1) return BtErr(kBtErrSub);
    sSub.iFlags = kBtSubRange;
    sSub.iLow = a - 1;
    sSub.iHigh = b - 1;
    sSub.iStep = s;
    sSub.nCount = (b - a) / s + 1;
    return 0;
  }
  int n = 0;
  switch (PosInt(cT, &n)) {
    case 1:
      if (n < 1) return BtErr(kBtErrSub);
      sSub.iHigh = n - 1;
      sSub.nCount = n;
      return 0;
    case -1:
      return BtErr(kBtErrSub);
    default:
      sSub.iFlags = kBtSubSym;
      return 0;
  }
}

}  // namespace

int btreearrShape(SBTARR& sArr, int iFlags) {
  TraceScope sTr("btree(btreearrShape)", iFlags);
  if (sArr.nDim < 0 || sArr.nDim > kBtMaxDim) return BtErr(kBtErrNSub);
  int64_t nTotal = 1;
  for (int k = sArr.nDim - 1; k >= 0; --k) {
    sArr.sSub[k].iStride = static_cast<int>(nTotal);
    nTotal *= sArr.sSub[k].nCount;
    if (nTotal > INT_MAX) return BtErr(kBtErrTooLarge);
  }
  sArr.nCount = static_cast<int>(nTotal);
  return 0;
}

int btreearr(const char* cText, std::size_t nLen, SBTARR* pArr, int iFlags) {
  TraceScope sTr("btree(btreearr)", iFlags);
  if (cText == nullptr || pArr == nullptr) return BtErr(kBtErrPointer);
  if (nLen > INT_MAX) return BtErr(kBtErrTooLarge);
  SBTARR sA;
  const std::size_t n = nLen;
  std::size_t p = 0;
  auto SkipBlanks = [&] {
    while (p < n && IsBlank(cText[p])) ++p;
  };
  SkipBlanks();
  if (p == n || cText[p] == ',') {
    *pArr = sA;
    return 0;
  }
  if (!IsRefStart(cText[p])) return BtErr(kBtErrName);
  sA.iPos = static_cast<int>(p);
  while (p < n && IsRefChar(cText[p])) {
    if (cText[p] == '%' || cText[p] == '*') sA.iFlags |= kBtArrWild;
    ++p;
  }
  sA.nLen = static_cast<int>(p) - sA.iPos;
  SkipBlanks();
  if (p < n && cText[p] == '(') {
    // Split the group at the commas of its own level.
    std::size_t nStart = ++p;
    int nDepth = 0;
    std::array<std::size_t, kBtMaxDim + 1> nCut{};
    int nSubs = 0;
    nCut[0] = nStart;
    for (; p < n; ++p) {
      char c = cText[p];
      if (c == '(') {
        ++nDepth;
      } else if (c == ')') {
        if (nDepth == 0) break;
        --nDepth;
      } else if (c == ',' && nDepth == 0) {
        if (++nSubs >= kBtMaxDim) return BtErr(kBtErrNSub);
        nCut[nSubs] = p + 1;
      }
    }
    if (p >= n) return BtErr(kBtErrSyntax);
    ++nSubs;
    for (int k = 0; k < nSubs; ++k) {
      std::size_t nEnd = (k + 1 < nSubs) ? nCut[k + 1] - 1 : p;
      if (int iRc = ReadSub(std::string_view(cText + nCut[k], nEnd - nCut[k]), nCut[k], sA.sSub[k]);
          iRc != 0)
        return iRc;
    }
    sA.nDim = nSubs;
    ++p;
  } else if (p < n && cText[p] == '[') {
    sA.iFlags |= kBtArrBracket;
    while (p < n && cText[p] == '[') {
      std::size_t nStart = ++p;
      while (p < n && cText[p] != ']') ++p;
      if (p >= n) return BtErr(kBtErrSyntax);
      if (sA.nDim >= kBtMaxDim) return BtErr(kBtErrNSub);
      SBTSUB& sSub = sA.sSub[sA.nDim++];
      std::string_view cIn(cText + nStart, p - nStart);
      int v = 0;
      if (PosInt(cIn, &v) != 1 || v < 1) return BtErr(kBtErrSub);
      sSub.iPos = static_cast<int>(nStart);
      sSub.nLen = static_cast<int>(p - nStart);
      sSub.iHigh = v - 1;
      sSub.nCount = v;
      ++p;
      SkipBlanks();
    }
  }
  SkipBlanks();
  if (p < n && cText[p] != ',') return BtErr(kBtErrSyntax);
  if (int iRc = btreearrShape(sA, iFlags); iRc != 0) return iRc;
  *pArr = sA;
  return static_cast<int>(p);
}

}  // namespace hv
