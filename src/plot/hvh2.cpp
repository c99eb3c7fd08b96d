// 2D data blocks: the column list of an H2: line, read by a state machine
// over character classes; the z values of the data rows (counted in the
// first pass of a read, converted in the second); computed columns and
// modifiers; the grid built from them; arithmetic blocks, rebinning, limits
// and the text form.
//
// Plain rows of numbers are converted with std::from_chars straight from
// the loaded text into the z column, with no allocation per row; a row in
// any other form of a number vector (ranges, repeat factors, commas) goes
// through the general vector conversion. The block uses the z column's
// values as they are unless a modifier or the column order asks for a copy,
// so a grid costs its doubles once.
#include "plot/hvh2.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "num/numconv.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"
#include "util/files.h"
#include "util/numfmt.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

namespace {

constexpr double kMiss = -DBL_MAX;

void ResetLim(double* d) {
  for (int k = 0; k < 6; k += 2) {
    d[k] = DBL_MAX;
    d[k + 1] = -DBL_MAX;
  }
}

[[nodiscard]] int Report(const char* cSubject, int iRc, int iFlags) {
  if ((iFlags & kH2Quiet) == 0) HVerrmsg(cSubject, iRc);
  return iRc;
}

}  // namespace

SHVH2BLK::SHVH2BLK() {
  ResetLim(dLimData);
  ResetLim(dLimRepr);
  for (int k = 0; k < kH2ArrCount; ++k) {
    iCol[k] = -1;
    pW[k] = pD[k] = nullptr;
    nW[k] = nD[k] = nB[k] = 0;
  }
}

SHVH2::SHVH2() {
  ResetLim(dLimData);
  ResetLim(dLimRepr);
}

void HVH2Init(SHVH2* pH2) { *pH2 = SHVH2{}; }

SHVH2COL* HVH2ColFnd(std::string_view cName, SHVH2* pH2) {
  if (pH2 == nullptr) return nullptr;
  cName = TrimBlanks(cName);
  for (SHVH2COL& c : pH2->sCol)
    if (EqualNoCase(c.cName, cName)) return &c;
  return nullptr;
}

namespace {

// ---- Column values -------------------------------------------------------------

// The parts of POL=(column; c0 c1 ...; mode): false when the text is not of
// that form.
struct SPOL {
  std::string_view cCol, cCoef, cMode;
};

bool ParsePol(std::string_view s, SPOL* pPol) {
  s = TrimBlanks(s);
  if (s.size() < 4 || !StartsNoCase(s, "POL")) return false;
  std::size_t i = 3;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i < s.size() && s[i] == '=') ++i;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i >= s.size() || s[i] != '(' || s.back() != ')') return false;
  const std::string_view cIn = s.substr(i + 1, s.size() - i - 2);
  const std::size_t iSemi = cIn.find(';');
  if (iSemi == std::string_view::npos) return false;
  pPol->cCol = TrimBlanks(cIn.substr(0, iSemi));
  std::string_view cRest = cIn.substr(iSemi + 1);
  const std::size_t iSemi2 = cRest.find(';');
  pPol->cCoef = TrimBlanks(cRest.substr(0, iSemi2));
  pPol->cMode = iSemi2 == std::string_view::npos ? std::string_view() : cRest.substr(iSemi2 + 1);
  return true;
}

bool IsPol(std::string_view s) {
  s = TrimBlanks(s);
  if (s.size() < 4 || !StartsNoCase(s, "POL")) return false;
  std::size_t i = 3;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i < s.size() && (s[i] == '=' || s[i] == '(');
}

// The mode words: bit 1 t = log10 of the column, bit 2 the result 10 to the
// polynomial. -1 for an unknown word.
int PolMode(std::string_view s) {
  int iMode = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (IsBlank(s[i]) || s[i] == ',')) ++i;
    std::size_t j = i;
    while (j < s.size() && !IsBlank(s[j]) && s[j] != ',') ++j;
    const std::string_view w = s.substr(i, j - i);
    i = j;
    if (w.empty()) continue;
    if (EqualNoCase(w, "XLOG")) {
      iMode |= 1;
    } else if (EqualNoCase(w, "XLIN")) {
      iMode &= ~1;
    } else if (EqualNoCase(w, "YLOG")) {
      iMode |= 2;
    } else if (EqualNoCase(w, "YLIN")) {
      iMode &= ~2;
    } else if (EqualNoCase(w, "LOG")) {
      iMode = 3;
    } else if (EqualNoCase(w, "LIN")) {
      iMode = 0;
    } else {
      return -1;
    }
  }
  return iMode;
}

bool IsNumberVector(std::string_view s) {
  return cn2vd(s.data(), s.size(), nullptr, 1, INT_MAX) > 0;
}

// Checks a value without evaluating it.
[[nodiscard]] int CheckValue(std::string_view s) {
  if (IsPol(s)) {
    SPOL sPol;
    if (!ParsePol(s, &sPol) || sPol.cCol.empty() || PolMode(sPol.cMode) < 0 ||
        cn2vd(sPol.cCoef.data(), sPol.cCoef.size(), nullptr, 1, INT_MAX) <= 0)
      return HvErr(kHvErrSyntax);
    return 0;
  }
  if (IsNumberVector(s)) return 0;
  int iRc = 0;
  std::unique_ptr<SBTNODE> pTree = c2btree(s.data(), s.size(), nullptr, &iRc);
  if (!pTree || iRc != 0 || btreeprc(pTree, std::span<const SBTOP>(), 0, kBtResolve) != 0)
    return HvErr(kHvErrSyntax);
  return 0;
}

// Evaluates computed columns, those they name first.
class ColEval {
 public:
  explicit ColEval(SHVH2& s) : s_(s), bDone_(s.sCol.size(), 0) {}
  int Column(int iCol);
  int Value(std::string_view cText, SHVH2COL& c);
  // The variable table: every column that holds values, a single value as
  // a scalar; ends with an empty entry.
  std::vector<SBTVAR> Vars() const;

 private:
  int Polynomial(const SPOL& sPol, SHVH2COL& c);
  int Expression(std::string_view cText, SHVH2COL& c);
  SHVH2& s_;
  std::vector<char> bDone_;
};

std::vector<SBTVAR> ColEval::Vars() const {
  std::vector<SBTVAR> l;
  for (const SHVH2COL& c : s_.sCol) {
    if (c.dVal.empty()) continue;
    const int n = static_cast<int>(c.dVal.size());
    l.push_back({c.cName.c_str(), c.dVal.data(), 1, n == 1 ? 0 : n});
  }
  l.push_back({});
  return l;
}

int ColEval::Column(int iCol) {
  const std::size_t k = static_cast<std::size_t>(iCol);
  SHVH2COL& c = s_.sCol[k];
  if ((c.iType & kH2Computed) == 0 || bDone_[k]) return 0;
  if (c.iType & kH2Busy) return HvErr(kHvErrH2Recursive);
  c.iType |= kH2Busy;
  const int iRc = Value(c.cExpr, c);
  c.iType &= ~kH2Busy;
  if (iRc == 0) bDone_[k] = 1;
  return iRc;
}

int ColEval::Value(std::string_view cText, SHVH2COL& c) {
  if (IsPol(cText)) {
    SPOL sPol;
    if (!ParsePol(cText, &sPol)) return HvErr(kHvErrSyntax);
    return Polynomial(sPol, c);
  }
  if (IsNumberVector(cText)) {
    int n = 0;
    std::vector<double> d = cn2vdalc(cText.data(), cText.size(), &n, kMiss);
    if (n == -1) {
      errno = ENOMEM;
      return HvErr(kHvErrSystem);
    }
    if (n <= 0) return HvErr(kHvErrSyntax);
    c.dVal = std::move(d);
    return 0;
  }
  return Expression(cText, c);
}

int ColEval::Polynomial(const SPOL& sPol, SHVH2COL& c) {
  const SHVH2COL* pSrc = HVH2ColFnd(sPol.cCol, &s_);
  if (pSrc == nullptr) return HvErr(kHvErrH2Source);
  if (int iRc = Column(static_cast<int>(pSrc - s_.sCol.data())); iRc != 0) return iRc;
  const int iMode = PolMode(sPol.cMode);
  int nCoef = 0;
  const std::vector<double> dCoef = cn2vdalc(sPol.cCoef.data(), sPol.cCoef.size(), &nCoef, 0);
  if (iMode < 0 || nCoef <= 0) return HvErr(kHvErrSyntax);
  std::vector<double> d(pSrc->dVal.size());
  for (std::size_t i = 0; i < d.size(); ++i) {
    double t = pSrc->dVal[i];
    if (t == kMiss) {
      d[i] = kMiss;
      continue;
    }
    if (iMode & 1) {
      if (t <= 0) return HvErr(kHvErrMathArg);
      t = std::log10(t);
    }
    double v = 0;
    for (int k = nCoef - 1; k >= 0; --k) v = v * t + dCoef[static_cast<std::size_t>(k)];
    d[i] = (iMode & 2) ? std::pow(10.0, v) : v;
  }
  c.dVal = std::move(d);
  return 0;
}

// Copies a tree's result into d: a scalar gives one value, else one value a
// vector element.
void TakeResult(const SBTVAL& v, std::vector<double>& d) {
  const std::size_t n = v.iDim == 0 ? 1 : static_cast<std::size_t>(v.nCount);
  d.resize(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = v.pData[i * static_cast<std::size_t>(v.iStride)];
}

// A failed binding: vectors of different lengths, an unknown name, or other.
[[nodiscard]] int BindErr(int iRc) {
  if (iRc == -kBtErrDim) return HvErr(kHvErrCount2D);
  if (iRc == -kBtErrOperand || iRc == -kBtErrName) return HvErr(kHvErrH2Source);
  return HvErr(kHvErrSyntax);
}

int ColEval::Expression(std::string_view cText, SHVH2COL& c) {
  int iRc = 0;
  std::unique_ptr<SBTNODE> pTree = c2btree(cText.data(), cText.size(), nullptr, &iRc);
  if (!pTree || iRc != 0) return HvErr(kHvErrSyntax);
  if (btreeprc(pTree, std::span<const SBTOP>(), 0, kBtResolve) != 0) return HvErr(kHvErrSyntax);
  // The columns it names come first.
  std::vector<const SBTNODE*> lStack{pTree.get()};
  while (!lStack.empty()) {
    const SBTNODE* p = lStack.back();
    lStack.pop_back();
    if (p->cOp.empty()) {
      double d;
      if (p->cLeaf.empty() || cn2d(p->cLeaf.data(), p->cLeaf.size(), &d) == 0) continue;
      const SHVH2COL* pCol = HVH2ColFnd(p->cLeaf, &s_);
      if (pCol == nullptr) return HvErr(kHvErrH2Source);
      if (int iRc2 = Column(static_cast<int>(pCol - s_.sCol.data())); iRc2 != 0) return iRc2;
      continue;
    }
    if (p->pLeft) lStack.push_back(p->pLeft.get());
    if (p->pRight) lStack.push_back(p->pRight.get());
  }
  const std::vector<SBTVAR> lVar = Vars();
  if (int iB = btreeprc(pTree, lVar.data(), 0, kBtBind); iB != 0) return BindErr(iB);
  if (btreeprc(pTree, lVar.data(), 0, kBtEval) != 0) return HvErr(kHvErrMathArg);
  TakeResult(pTree->sVal, c.dVal);
  return 0;
}

// ---- Column list ----------------------------------------------------------------

// Character classes and actions of the column list scanner. An action is
// also the new state, except 14 (a '$' substitution), which keeps it.
enum : int { kCEnd, kCBlank, kCX, kCY, kCZ, kCOpen, kCOp, kCDollar, kCClassCount, kCOther };

int ClassAt(const std::string& s, std::size_t i) {
  if (i >= s.size()) return kCEnd;
  switch (s[i]) {
    case ' ':
    case '\t':
      return kCBlank;
    case 'X':
    case 'x':
      return kCX;
    case 'Y':
    case 'y':
      return kCY;
    case 'Z':
    case 'z':
      return kCZ;
    case '(':
      return kCOpen;
    case '*':
    case '+':
    case '-':
    case '/':
      return kCOp;
    case '$':
      return kCDollar;
    default:
      return kCOther;
  }
}

constexpr int8_t kActEnd = -2, kActErr = -1, kActSubst = 14;
// clang-format off
constexpr int8_t kAct[kCClassCount][15] = {
    // 0   1   2   3   4   5   6   7   8   9  10  11  12  13  14
    {-2, -1, -1, 5, 5, -2, -1, -1, 5, 5, -2, -2, -2, -2, -2},          // end
    {0, 6, 7, 8, 9, -1, 6, 7, 8, 9, 12, 12, 12, 12, 12},               // blank
    {1, -1, 3, -1, -1, -1, -1, 4, -1, -1, -1, -1, -1, -1, -1},         // X
    {2, 4, -1, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1, -1, -1},         // Y
    {10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 10, -1, -1},      // Z
    {11, -1, -1, -1, -1, -1, -1, -1, -1, -1, 11, 11, 11, -1, -1},      // (
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 13, 13, -1, -1, -1},      // operator
    {14, 14, 14, 14, 14, 14, 14, -1, -1, -1, 14, 14, 14, -1, 14},      // $
};
// clang-format on

// Type of a computed column by the first letter of its name.
int TypeOfName(std::string_view cName) {
  if (cName.empty()) return 0;
  switch (Lower(cName.front())) {
    case 'n':
      return kH2N;
    case 'x':
      return kH2X;
    case 'y':
      return kH2Y;
    case 'z':
      return kH2Z;
    default:
      return 0;
  }
}

// End of an axis item: the next ";" outside parentheses, or the end. A ";"
// inside parentheses belongs to a POL=(...) value.
std::size_t AxisItemEnd(const std::string& s, std::size_t i) {
  int nDepth = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '(') ++nDepth;
    if (s[i] == ')' && nDepth > 0) --nDepth;
    if (s[i] == ';' && nDepth == 0) return i;
  }
  return s.size();
}

// Replaces '$name' at s[i] by the first text replacement variable that agrees
// with it over its length; by nothing when none does.
void Substitute(std::string& s, std::size_t i) {
  std::size_t j = i + 1;
  while (j < s.size() && (IsAlpha(s[j]) || IsDigit(s[j]) || s[j] == '_')) ++j;
  const std::string_view cRef(s.data() + i, j - i);
  std::string cNew;
  for (const SHVVAR& v : sHV.lVar)
    if (v.cName.size() >= cRef.size() &&
        EqualNoCase(std::string_view(v.cName).substr(0, cRef.size()), cRef)) {
      cNew = v.cValue;
      break;
    }
  s.replace(i, j - i, cNew);
}

// A computed column from 'name = value'.
[[nodiscard]] int Computed(std::string_view cName, std::string_view cValue, int iType,
                           std::vector<SHVH2COL>& l) {
  if (int iRc = HVH2ColXpr(cValue, nullptr, -1, kH2Quiet); iRc != 0) return iRc;
  SHVH2COL& c = l.emplace_back();
  c.iType = iType | kH2Computed;
  c.cName.assign(cName);
  c.cExpr.assign(cValue);
  return 0;
}

}  // namespace

int HVH2ColXpr(std::string_view cText, SHVH2* pH2, int iCol, int iFlags) {
  TraceScope sTr("hvh2col(HVH2ColXpr)", iFlags);
  if (pH2 == nullptr) return CheckValue(cText);
  if (iCol < 0 || iCol >= static_cast<int>(pH2->sCol.size())) return HvErr(kHvErrPointer);
  ColEval sEval(*pH2);
  return sEval.Value(cText, pH2->sCol[static_cast<std::size_t>(iCol)]);
}

int HVH2Col(SHVH2* pH2, std::string_view cCols, int iFlags) {
  TraceScope sTr("hvh2col(HVH2Col)", iFlags);
  if (pH2 == nullptr) return Report("hvh2col", HvErr(kHvErrPointer), iFlags);
  auto Fail = [iFlags](int iRc) { return Report("hvh2col", iRc, iFlags); };
  std::string s(cCols);
  std::vector<SHVH2COL> lCol;
  int iState = 0, nData = 0, nSubst = 0;
  std::string cName, cValue;
  for (std::size_t i = 0;;) {
    const int iCls = ClassAt(s, i);
    if (iCls == kCOther) return Fail(HvErr(kHvErrBadChar));
    const int iAct = kAct[iCls][iState];
    if (iAct == kActEnd) break;
    if (iAct == kActErr) return Fail(HvErr(kHvErrSyntax));
    switch (iAct) {
      case 1:
      case 2:
      case 3:
      case 4: {
        const std::size_t j = AxisItemEnd(s, i);
        if (ugetxpr(std::string_view(s).substr(i, j - i), cName, cValue) <= 0)
          return Fail(HvErr(kHvErrSyntax));
        const int iType = TypeOfName(cName);
        if (iType != kH2X && iType != kH2Y) return Fail(HvErr(kHvErrH2ColumnType));
        if (int iRc = Computed(cName, cValue, iType, lCol); iRc != 0) return Fail(iRc);
        i = j < s.size() ? j + 1 : j;
        break;
      }
      case 5: {
        SHVH2COL& c = lCol.emplace_back();
        c.iType = kH2Z;
        c.cName = "Z";
        c.iSrc = nData++;
        break;
      }
      case 10: {
        SHVH2COL& c = lCol.emplace_back();
        c.iType = kH2Z;
        c.cName = "Z";
        c.iSrc = nData++;
        ++i;
        break;
      }
      case 11: {
        const int n = ugetxpr(std::string_view(s).substr(i), cName, cValue);
        if (n <= 0) return Fail(HvErr(kHvErrSyntax));
        if (int iRc = Computed(cName, cValue, TypeOfName(cName), lCol); iRc != 0) return Fail(iRc);
        i += static_cast<std::size_t>(n);
        break;
      }
      case 13: {
        std::size_t j = i;
        while (j < s.size() && !IsBlank(s[j])) ++j;
        SHVH2COL& c = lCol.back();
        c.cMod = c.cName;
        c.cMod.append(s, i, j - i);
        int iRc = 0;
        c.pMod = c2btree(c.cMod.data(), c.cMod.size(), nullptr, &iRc);
        if (!c.pMod || iRc != 0 || btreeprc(c.pMod, std::span<const SBTOP>(), 0, kBtResolve) != 0)
          return Fail(HvErr(kHvErrModifier));
        i = j;
        break;
      }
      case kActSubst:
        // A replacement holding '$' again could go on for ever.
        if (++nSubst > 64) return Fail(HvErr(kHvErrSyntax));
        Substitute(s, i);
        continue;
      default:  // a blank
        ++i;
        break;
    }
    iState = iAct;
  }
  if (lCol.empty()) return Fail(HvErr(kHvErrH2NoData));
  int nZ = 0;
  for (const SHVH2COL& c : lCol) nZ += (c.iType & kH2Z) != 0;
  if (nZ > 1) return Fail(HvErr(kHvErrH2MaxZ));
  pH2->sCol = std::move(lCol);
  pH2->nZ = nZ;
  pH2->sBlk.clear();
  pH2->bBuilt = false;
  return 0;
}

// ---- Data rows -------------------------------------------------------------------

namespace {

constexpr bool IsPlainChar(char c) {
  return IsDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E' || IsBlank(c);
}

constexpr long kMaxRowValues = 16777216;

// The values of one row (no ";"): counted when pOut is null, else stored
// from pOut[*pN] on, never at or beyond nCap. 0 or a negative code.
[[nodiscard]] int RowValues(std::string_view r, double* pOut, long nCap, long* pN) {
  bool bPlain = true;
  for (char c : r)
    if (!IsPlainChar(c)) {
      bPlain = false;
      break;
    }
  const long n0 = *pN;
  if (bPlain) {
    const char* p = r.data();
    const char* const pEnd = p + r.size();
    long n = n0;
    bool bOk = true;
    while (p < pEnd) {
      while (p < pEnd && IsBlank(*p)) ++p;
      if (p == pEnd) break;
      const char* q = p;
      while (q < pEnd && !IsBlank(*q)) ++q;
      if (pOut != nullptr) {
        if (n >= nCap) return HvErr(kHvErrParser);
        auto [pStop, ec] = std::from_chars(p, q, pOut[n], std::chars_format::general);
        if (ec != std::errc() || pStop != q) {
          bOk = false;  // "+1", or not a number: the general conversion says which
          break;
        }
      }
      ++n;
      p = q;
    }
    if (bOk) {
      if (n == n0) return HvErr(kHvErrConversion);
      *pN = n;
      return 0;
    }
  }
  // A trailing "," is ignored.
  r = TrimBlanks(r);
  if (!r.empty() && r.back() == ',') r = TrimBlanks(r.substr(0, r.size() - 1));
  if (r.empty()) return HvErr(kHvErrConversion);
  // A range or a repeat factor could ask for more values than memory holds:
  // beyond what the vector conversion allocates at most, the row is refused
  // as out of memory.
  const long nRoom = pOut != nullptr ? std::min(nCap - n0, kMaxRowValues) : kMaxRowValues + 1;
  const int n =
      cn2vd(r.data(), r.size(), pOut != nullptr ? pOut + n0 : nullptr, 1, static_cast<int>(nRoom));
  if (n <= 0) return HvErr(kHvErrConversion);
  if (n > kMaxRowValues) {
    errno = ENOMEM;
    return HvErr(kHvErrSystem);
  }
  *pN = n0 + n;
  return 0;
}

}  // namespace

int HVH2ColData(SHVH2* pH2, std::string_view cRow, int iPass, int iFlags) {
  if (pH2 == nullptr) return Report("hvh2col", HvErr(kHvErrPointer), iFlags);
  SHVH2COL* pZ = nullptr;
  for (SHVH2COL& c : pH2->sCol)
    if (c.iSrc == 0) pZ = &c;
  if (pZ == nullptr) return Report("hvh2col", HvErr(kHvErrH2NoData), iFlags);
  double* pOut = iPass == kHvPassDeclare ? nullptr : pZ->dVal.data();
  const long nCap = static_cast<long>(pZ->dVal.size());
  long n = pZ->nVal;
  // Rows on one line are separated by ";"; the values simply follow each
  // other.
  while (!cRow.empty()) {
    const std::size_t iSemi = cRow.find(';');
    const std::string_view r = cRow.substr(0, iSemi);
    cRow = iSemi == std::string_view::npos ? std::string_view() : cRow.substr(iSemi + 1);
    if (TrimBlanks(r).empty()) continue;
    if (int iRc = RowValues(r, pOut, nCap, &n); iRc != 0) return Report("hvh2col", iRc, iFlags);
  }
  pZ->nVal = n;
  return 0;
}

int HVH2ColDataAlloc(SHVH2* pH2, int iFlags) {
  TraceScope sTr("hvh2col(HVH2ColDataAlloc)", iFlags);
  if (pH2 == nullptr) return Report("hvh2col", HvErr(kHvErrPointer), iFlags);
  for (SHVH2COL& c : pH2->sCol) {
    if (c.iSrc < 0) continue;
    c.dVal.assign(static_cast<std::size_t>(c.nVal), kMiss);
    c.nVal = 0;
  }
  return 0;
}

// ---- Building ----------------------------------------------------------------------

int HVH2ColMod(SHVH2* pH2, int iFlags) {
  TraceScope sTr("hvh2col(HVH2ColMod)", iFlags);
  if (pH2 == nullptr) return Report("hvh2col", HvErr(kHvErrPointer), iFlags);
  std::vector<SHVH2COL>& l = pH2->sCol;
  for (std::size_t i = 0; i < l.size(); ++i)
    for (std::size_t j = i + 1; j < l.size(); ++j)
      if (EqualNoCase(l[i].cName, l[j].cName)) {
        const std::string cLabel = Format("'%*.*s'", 78, 78, l[j].cName.c_str());
        return Report(cLabel.c_str(), HvErr(kHvErrH2ColumnName), iFlags);
      }
  // The data column holds what the rows stored.
  for (SHVH2COL& c : l)
    if (c.iSrc >= 0 && static_cast<long>(c.dVal.size()) > c.nVal)
      c.dVal.resize(static_cast<std::size_t>(c.nVal));
  ColEval sEval(*pH2);
  for (std::size_t k = 0; k < l.size(); ++k)
    if (int iRc = sEval.Column(static_cast<int>(k)); iRc != 0) {
      const std::string cLabel = l[k].cExpr.substr(0, 80);
      return Report(cLabel.c_str(), iRc, iFlags);
    }
  return 0;
}

namespace {

// The values of column iCol for a block: the column's own, or its
// modifier's, into the block's array iArr.
[[nodiscard]] int FillAxis(SHVH2& s, SHVH2BLK& b, int iArr, const std::vector<SBTVAR>& lVar) {
  SHVH2COL& c = s.sCol[static_cast<std::size_t>(b.iCol[iArr])];
  if (!c.pMod) {
    b.pW[iArr] = c.dVal.data();
    b.nW[iArr] = static_cast<long>(c.dVal.size());
    return 0;
  }
  if (int iRc = btreeprc(c.pMod, lVar.data(), 0, kBtBind); iRc != 0)
    return iRc == -kBtErrDim ? HvErr(kHvErrCount2D) : HvErr(kHvErrModifier);
  if (btreeprc(c.pMod, lVar.data(), 0, kBtEval) != 0) return HvErr(kHvErrMathArg);
  std::vector<double>& w = b.dW[iArr];
  TakeResult(c.pMod->sVal, w);
  // A modifier that gives one value keeps the column's count.
  if (w.size() == 1 && c.dVal.size() > 1) w.assign(c.dVal.size(), w[0]);
  b.pW[iArr] = w.data();
  b.nW[iArr] = static_cast<long>(w.size());
  return 0;
}

// Puts z read with x varying fastest (z of (i, j) at i + nx j) into grid
// order (at j + ny i): in place for a square grid, so that a large one is
// not held twice.
void Transpose(std::vector<double>& v, long nx, long ny) {
  if (nx == ny) {
    double* d = v.data();
    for (long i = 0; i < nx; ++i)
      for (long j = i + 1; j < ny; ++j) std::swap(d[i + nx * j], d[j + ny * i]);
    return;
  }
  std::vector<double> t(v.size());
  for (long j = 0; j < ny; ++j)
    for (long i = 0; i < nx; ++i)
      t[static_cast<std::size_t>(j + ny * i)] = v[static_cast<std::size_t>(i + nx * j)];
  v.swap(t);
}

}  // namespace

int HVH2Blk(SHVH2* pH2, int iFlags) {
  TraceScope sTr("hvh2blk(HVH2Blk)", iFlags);
  if (pH2 == nullptr) return Report("hvh2blk", HvErr(kHvErrPointer), iFlags);
  SHVH2& s = *pH2;
  auto Fail = [&s, iFlags](int iRc) {
    s.sBlk.clear();
    s.bBuilt = false;
    return Report("hvh2blk", iRc, iFlags);
  };
  const std::vector<SHVH2COL>& l = s.sCol;
  const int nCol = static_cast<int>(l.size());
  int iZ = -1;
  for (int k = 0; k < nCol; ++k) {
    const int t = l[static_cast<std::size_t>(k)].iType & (kH2X | kH2Y | kH2Z | kH2N);
    if (t == 0) return Fail(HvErr(kHvErrH2ColumnType));
    if (t == kH2Z) {
      if (iZ >= 0) return Fail(HvErr(iZ == k - 1 ? kHvErrSyntax : kHvErrH2MaxZ));
      iZ = k;
    }
  }
  if (iZ < 0) return Fail(HvErr(kHvErrH2NoZ));
  // The last x and y before the z column, else the first after it.
  auto Role = [&l, iZ, nCol](int iType) {
    for (int k = iZ - 1; k >= 0; --k)
      if (l[static_cast<std::size_t>(k)].iType & iType) return k;
    for (int k = iZ + 1; k < nCol; ++k)
      if (l[static_cast<std::size_t>(k)].iType & iType) return k;
    return -1;
  };
  SHVH2BLK b;
  b.iCol[kH2AX] = Role(kH2X);
  b.iCol[kH2AY] = Role(kH2Y);
  b.iCol[kH2AZ] = iZ;
  if (b.iCol[kH2AX] < 0) return Fail(HvErr(kHvErrH2NoX));
  if (b.iCol[kH2AY] < 0) return Fail(HvErr(kHvErrH2NoY));

  std::vector<SBTVAR> lVar = ColEval(s).Vars();
  for (int a = 0; a < kH2ArrCount; ++a)
    if (int iRc = FillAxis(s, b, a, lVar); iRc != 0) return Fail(iRc);
  const long nx = b.nW[kH2AX], ny = b.nW[kH2AY], nz = b.nW[kH2AZ];
  if (nx > INT_MAX || ny > INT_MAX || nx * ny != nz) return Fail(HvErr(kHvErrCount2D));
  SHVH2COL& cZ = s.sCol[static_cast<std::size_t>(iZ)];
  if (b.iCol[kH2AY] < b.iCol[kH2AX] && nx > 1 && ny > 1) {
    // The rows came with x varying fastest. The block's own copy is put in
    // grid order, or else the column's values themselves, once.
    if (!b.dW[kH2AZ].empty()) {
      Transpose(b.dW[kH2AZ], nx, ny);
      b.pW[kH2AZ] = b.dW[kH2AZ].data();
    } else if ((cZ.iType & kH2GridOrder) == 0) {
      Transpose(cZ.dVal, nx, ny);
      cZ.iType |= kH2GridOrder;
      b.pW[kH2AZ] = cZ.dVal.data();
    }
  }
  for (int a = 0; a < kH2ArrCount; ++a) {
    b.pD[a] = b.pW[a];
    b.nD[a] = b.nW[a];
  }
  s.sBlk.clear();
  s.sBlk.push_back(std::move(b));
  s.bBuilt = true;
  (void)HVH2LimData(&s, iFlags & kFlgTrace);
  return 0;
}

namespace {

// Makes a block of its own arrays the node's only block, built, with its
// data limits.
int TakeOwnBlock(SHVH2* pH2, SHVH2BLK&& b, int iFlags) {
  for (int k = 0; k < kH2ArrCount; ++k) {
    b.pW[k] = b.pD[k] = b.dW[k].data();
    b.nW[k] = b.nD[k] = static_cast<long>(b.dW[k].size());
  }
  pH2->sBlk.clear();
  pH2->sBlk.push_back(std::move(b));
  pH2->bBuilt = true;
  (void)HVH2LimData(pH2, iFlags & kFlgTrace);
  return 0;
}

}  // namespace

int HVH2Arith(SHVH2* pH2, const SHVH2& sA, const SHVH2& sB, char cOp, int iFlags) {
  TraceScope sTr("hvh2blk(HVH2Arith)", iFlags);
  if (pH2 == nullptr) return HvErr(kHvErrPointer);
  if (sA.sBlk.empty() || sB.sBlk.empty()) return HvErr(kHvErrH2Operands);
  const SHVH2BLK& a = sA.sBlk.front();
  const SHVH2BLK& c = sB.sBlk.front();
  for (int k = 0; k < kH2ArrCount; ++k)
    if (a.nW[k] != c.nW[k]) return HvErr(kHvErrH2Operands);
  SHVH2BLK b;
  for (int k = 0; k < 2; ++k) b.dW[k].assign(a.pW[k], a.pW[k] + a.nW[k]);
  const long nz = a.nW[kH2AZ];
  std::vector<double>& z = b.dW[kH2AZ];
  z.resize(static_cast<std::size_t>(nz));
  const double* u = a.pW[kH2AZ];
  const double* v = c.pW[kH2AZ];
  // A missing operand gives a missing element, as does a division by 0.
  switch (cOp) {
    case '+':
      for (long i = 0; i < nz; ++i)
        z[static_cast<std::size_t>(i)] = (u[i] == kMiss || v[i] == kMiss) ? kMiss : u[i] + v[i];
      break;
    case '-':
      for (long i = 0; i < nz; ++i)
        z[static_cast<std::size_t>(i)] = (u[i] == kMiss || v[i] == kMiss) ? kMiss : u[i] - v[i];
      break;
    case '*':
      for (long i = 0; i < nz; ++i)
        z[static_cast<std::size_t>(i)] = (u[i] == kMiss || v[i] == kMiss) ? kMiss : u[i] * v[i];
      break;
    case '/':
      for (long i = 0; i < nz; ++i)
        z[static_cast<std::size_t>(i)] =
            (u[i] == kMiss || v[i] == kMiss || v[i] == 0) ? kMiss : u[i] / v[i];
      break;
    default:
      return HvErr(kHvErrSyntax);
  }
  return TakeOwnBlock(pH2, std::move(b), iFlags);
}

int HVH2Grid(SHVH2* pH2, std::vector<double> dX, std::vector<double> dY, std::vector<double> dZ,
             int iFlags) {
  TraceScope sTr("hvh2blk(HVH2Grid)", iFlags);
  if (pH2 == nullptr) return HvErr(kHvErrPointer);
  const std::size_t nx = dX.size(), ny = dY.size();
  if (nx == 0 || ny == 0 || nx > INT_MAX || ny > INT_MAX || dZ.size() / nx != ny ||
      dZ.size() % nx != 0)
    return HvErr(kHvErrCount2D);
  SHVH2BLK b;
  b.dW[kH2AX] = std::move(dX);
  b.dW[kH2AY] = std::move(dY);
  b.dW[kH2AZ] = std::move(dZ);
  return TakeOwnBlock(pH2, std::move(b), iFlags);
}

// ---- Rebinning, limits, text form ------------------------------------------------

int HVH2BlkBin(SHVH2BLK* pBlk, int iFx, int iFy, int iFlags) {
  TraceScope sTr("hvh2blk(HVH2BlkBin)", iFlags);
  if (pBlk == nullptr) return HvErr(kHvErrPointer);
  SHVH2BLK& b = *pBlk;
  const long fx = std::max(1, iFx), fy = std::max(1, iFy);
  b.iBin[0] = static_cast<int>(fx);
  b.iBin[1] = static_cast<int>(fy);
  for (std::vector<double>& v : b.dB) std::vector<double>().swap(v);
  const long nx = b.nW[kH2AX], ny = b.nW[kH2AY];
  if ((fx == 1 && fy == 1) || nx * ny != b.nW[kH2AZ]) {
    for (int k = 0; k < kH2ArrCount; ++k) {
      b.pD[k] = b.pW[k];
      b.nD[k] = b.nW[k];
      b.nB[k] = 0;
    }
    return 0;
  }
  const long mx = (nx + fx - 1) / fx, my = (ny + fy - 1) / fy;
  std::vector<double>& x = b.dB[kH2AX];
  std::vector<double>& y = b.dB[kH2AY];
  std::vector<double>& z = b.dB[kH2AZ];
  x.resize(static_cast<std::size_t>(mx));
  y.resize(static_cast<std::size_t>(my));
  for (long g = 0; g < mx; ++g) x[static_cast<std::size_t>(g)] = b.pW[kH2AX][g * fx];
  for (long g = 0; g < my; ++g) y[static_cast<std::size_t>(g)] = b.pW[kH2AY][g * fy];
  z.assign(static_cast<std::size_t>(mx * my), 0.0);
  std::vector<long> nIn(static_cast<std::size_t>(my));
  const bool bSum = (iFlags & kH2BinSum) != 0;
  const double* w = b.pW[kH2AZ];
  // A group of source rows at a time, each row read in order of memory.
  for (long g = 0; g < mx; ++g) {
    double* zo = z.data() + g * my;
    std::fill(nIn.begin(), nIn.end(), 0L);
    for (long i = g * fx; i < std::min(nx, (g + 1) * fx); ++i) {
      const double* zi = w + i * ny;
      for (long j = 0; j < ny; ++j) {
        const double v = zi[j];
        if (v == kMiss || !std::isfinite(v)) continue;
        zo[j / fy] += v;
        ++nIn[static_cast<std::size_t>(j / fy)];
      }
    }
    for (long h = 0; h < my; ++h) {
      const long n = nIn[static_cast<std::size_t>(h)];
      zo[h] = n == 0 ? kMiss : bSum ? zo[h] : zo[h] / static_cast<double>(n);
    }
  }
  for (int k = 0; k < kH2ArrCount; ++k) {
    b.pD[k] = b.dB[k].data();
    b.nD[k] = b.nB[k] = static_cast<long>(b.dB[k].size());
  }
  return 0;
}

int HVH2Bin(SHVH2* pH2, const SHVPAR* pPar, int iFlags) {
  TraceScope sTr("hvh2blk(HVH2Bin)", iFlags);
  if (pH2 == nullptr) return HvErr(kHvErrPointer);
  const int fx = pPar != nullptr ? std::max(1, pPar->iV[kPiBin]) : 1;
  const int fy = pPar != nullptr ? std::max(1, pPar->iV[kPiBin + 1]) : 1;
  for (SHVH2BLK& b : pH2->sBlk)
    if (int iRc = HVH2BlkBin(&b, fx, fy, iFlags); iRc != 0) return iRc;
  return 0;
}

namespace {

// Widens d by the values of the three arrays; missing values do not count.
void Widen(const double* const p[3], const long n[3], double* d) {
  for (int a = 0; a < kH2ArrCount; ++a) {
    if (p[a] == nullptr) continue;
    double lo = d[2 * a], hi = d[2 * a + 1];
    for (long i = 0; i < n[a]; ++i) {
      const double v = p[a][i];
      if (v == kMiss || !std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    d[2 * a] = lo;
    d[2 * a + 1] = hi;
  }
}

}  // namespace

int HVH2BlkLimData(SHVH2BLK* pBlk, int iFlags) {
  TraceScope sTr("hvh2blk(HVH2BlkLimData)", iFlags);
  if (pBlk == nullptr) return HvErr(kHvErrPointer);
  ResetLim(pBlk->dLimData);
  Widen(pBlk->pW, pBlk->nW, pBlk->dLimData);
  return 0;
}

int HVH2LimData(SHVH2* pH2, int iFlags) {
  TraceScope sTr("hvh2blk(HVH2LimData)", iFlags);
  if (pH2 == nullptr) return HvErr(kHvErrPointer);
  ResetLim(pH2->dLimData);
  for (SHVH2BLK& b : pH2->sBlk) {
    (void)HVH2BlkLimData(&b, iFlags);
    for (int k = 0; k < 6; k += 2) {
      pH2->dLimData[k] = std::min(pH2->dLimData[k], b.dLimData[k]);
      pH2->dLimData[k + 1] = std::max(pH2->dLimData[k + 1], b.dLimData[k + 1]);
    }
  }
  return 0;
}

int HVH2LimRepr(const SHVH2* pH2, double dLim[6], int iFlags) {
  TraceScope sTr("hvh2blk(HVH2LimRepr)", iFlags);
  if (pH2 == nullptr || dLim == nullptr) return HvErr(kHvErrPointer);
  for (const SHVH2BLK& b : pH2->sBlk) Widen(b.pD, b.nD, dLim);
  return 0;
}

namespace {

// The x or y part of the text form.
// Values as "%G" writes them when that reads back exactly, else with the
// digits they need, so that a block written and read again is the same.
void Num(std::string& s, double v, bool bBlank = true) {
  char cBuf[kFmtGExactMax + 2];
  cBuf[0] = ' ';
  char* p = cBuf + (bBlank ? 0 : 1);
  s.append(p, static_cast<std::size_t>(FmtGExact(cBuf + 1, v) - p));
}

// An axis in the loop form when that gives back every value exactly (the
// reader computes x * step + first), else as the list of its values.
void AxisStr(std::string& s, char cAxis, const double* d, long n) {
  bool bEven = n >= 2;
  const double dStep = bEven ? (d[n - 1] - d[0]) / static_cast<double>(n - 1) : 0;
  for (long i = 0; i < n && bEven; ++i) bEven = static_cast<double>(i) * dStep + d[0] == d[i];
  if (bEven) {
    char cBuf[64];
    std::snprintf(cBuf, sizeof cBuf, " (%c=0 to %ld)*", cAxis, n - 1);
    s += cBuf;
    Num(s, dStep, false);
    s += '+';
    Num(s, d[0], false);
    return;
  }
  s += " (";
  s += cAxis;
  s += '=';
  for (long i = 0; i < n; ++i) Num(s, d[i]);
  s += ')';
}

// The text form after its header s.
std::string BlkText(const SHVH2BLK* pBlk, std::string s) {
  if (pBlk == nullptr) return {};
  const SHVH2BLK& b = *pBlk;
  if (b.pD[kH2AX] == nullptr || b.pD[kH2AY] == nullptr || b.pD[kH2AZ] == nullptr) return {};
  AxisStr(s, 'x', b.pD[kH2AX], b.nD[kH2AX]);
  AxisStr(s, 'y', b.pD[kH2AY], b.nD[kH2AY]);
  s += " z\n";
  std::size_t nLine = 0;
  for (long i = 0; i < b.nD[kH2AZ]; ++i) {
    const double v = b.pD[kH2AZ][i];
    const std::size_t n0 = s.size();
    // A missing value is written as the text that reads back as one.
    if (v == kMiss)
      s += " -inf";
    else
      Num(s, v);
    nLine += s.size() - n0;
    if (nLine > 64) {
      s += '\n';
      nLine = 0;
    }
  }
  if (nLine > 0) s += '\n';
  return s;
}

}  // namespace

std::string HVH2BlkText(const SHVH2BLK* pBlk, int iFlags) {
  return BlkText(pBlk, (iFlags & kH2StrShown) ? "h2:" : "n2:");
}

std::string HVH2BlkNamedText(const SHVH2BLK* pBlk, std::string_view cName, int iFlags) {
  std::string s = (iFlags & kH2StrShown) ? "H2(" : "N2(";
  s += cName;
  s += ')';
  return BlkText(pBlk, std::move(s));
}

long HVH2BlkStr(const SHVH2BLK* pBlk, char* cText, int iFlags) {
  TraceScope sTr("hvh2blk(HVH2BlkStr)", iFlags);
  if (pBlk == nullptr) return HvErr(kHvErrPointer);
  const std::string s = HVH2BlkText(pBlk, iFlags);
  if (cText != nullptr) std::memcpy(cText, s.c_str(), s.size() + 1);
  return static_cast<long>(s.size());
}

void HVH2Inspect(const SHVH2* pH2, int iFlags) {
  (void)iFlags;
  std::fprintf(stderr, "<D> SHVH2 '%s'%s%s cols=%zu blocks=%zu\n", pH2->cName.c_str(),
               pH2->bHidden ? " hidden" : "", pH2->bArith ? " arithmetic" : "", pH2->sCol.size(),
               pH2->sBlk.size());
  for (const SHVH2COL& c : pH2->sCol)
    std::fprintf(stderr, "    col %s type=%X src=%d values=%zu expr='%s' mod='%s'\n",
                 c.cName.c_str(), static_cast<unsigned>(c.iType), c.iSrc, c.dVal.size(),
                 c.cExpr.c_str(), c.cMod.c_str());
  for (const SHVH2BLK& b : pH2->sBlk)
    std::fprintf(stderr, "    blk nx=%ld ny=%ld nz=%ld shown %ldx%ld\n", b.nW[kH2AX], b.nW[kH2AY],
                 b.nW[kH2AZ], b.nD[kH2AX], b.nD[kH2AY]);
}

}  // namespace hv
