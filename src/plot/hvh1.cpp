// 1D data blocks: the column list of an H: line, the rows of its block
// (counted in the first pass of a read, converted in the second), computed
// columns and modifiers, and the blocks built from the columns.
//
// Rows are converted with std::from_chars straight from the loaded text:
// exact, independent of the locale, and without an allocation per row.
// Blocks borrow the column arrays they use unchanged; only roles that are
// computed, stacked or compacted get arrays of their own.
#include "plot/hvh1.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "cmd/interrupt.h"
#include "num/numconv.h"
#include "num/vector.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"
#include "util/numfmt.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

// Turns the column list and rows of a 1D data block into plottable blocks. HVH1Col parses the
// list; HVH1ColData first counts the rows line by line and, once HVH1ColDataAlloc has sized the
// columns, runs again to convert them. HVH1ColMod then computes the expression columns, and
// HVH1Blk gives columns their roles in blocks. Blocks point into the columns of the same SHVH1
// through pW, so those columns must not be resized while the blocks are in use. HVH1Bin and
// HVH1BlkSrt redirect the display pointers pD and leave pW as it is.
SHVH1BLK::SHVH1BLK() {
  // Each pair is a minimum and a maximum, started in reverse order. The first value therefore sets
  // both, and merging a pair that received no value changes nothing.
  for (int k = 0; k < 6; k += 2) {
    dLimData[k] = dLimRepr[k] = DBL_MAX;
    dLimData[k + 1] = dLimRepr[k + 1] = -DBL_MAX;
  }
  // Column 0 is a valid index, so -1 marks a role without a column. A null array pointer likewise
  // marks an array the block does not have.
  std::fill(std::begin(iCol), std::end(iCol), -1);
  std::fill(std::begin(pW), std::end(pW), nullptr);
  std::fill(std::begin(pD), std::end(pD), nullptr);
}

SHVH1::SHVH1() {
  for (int k = 0; k < 6; k += 2) {
    dLimData[k] = dLimRepr[k] = DBL_MAX;
    dLimData[k + 1] = dLimRepr[k + 1] = -DBL_MAX;
  }
}

// Assigning a fresh object releases the columns and blocks together, so no block is left pointing
// into columns that are gone.
void HVH1Init(SHVH1* pH1) { *pH1 = SHVH1{}; }

namespace {

// A missing value is stored in the column itself as this one number and is found by exact
// comparison. Code that scales or shifts values has to test for it first, or the mark is lost.
constexpr double kMiss = -DBL_MAX;

// The most values the columns and blocks of one H: line hold together (1 GiB
// of doubles). The counts of a file (rows, columns, the length of a range)
// multiply into the sizes of the arrays; a product beyond this is refused
// before anything is allocated, so that a short file cannot ask for all the
// memory there is. A column that gives the row count from a list holds at
// most kVecAlcMax values, as any other vector read from a text.
constexpr long kNodeMax = 1L << 27;
// The most columns of one H: line: a column and its block take about a
// kilobyte, two characters of the line ask for one.
constexpr long kColMax = 1L << 20;

// Refuses an allocation of more values than a limit, as out of memory, with
// the limit named in the message.
int TooMany(std::string_view cWhat, long nMax) {
  errno = ENOMEM;
  HVerrmsg(Format("%.*s (more than %ld values)",
                  static_cast<int>(std::min<std::size_t>(cWhat.size(), 80)), cWhat.data(), nMax),
           HvErr(kHvErrSystem));
  return HvErr(kHvErrSystem);
}
constexpr std::string_view kNodeLabel = "'H:'-block";

// Whether n rows of m columns stay within kNodeMax.
bool NodeFits(long nRows, long nCols) { return nCols == 0 || nRows <= kNodeMax / nCols; }

// Values the build of one node may still allocate.
struct SBudget {
  long nLeft;
  bool Take(long n) {
    if (n > nLeft) return false;
    nLeft -= n;
    return true;
  }
};

// ---- Rows -------------------------------------------------------------------

constexpr bool IsFieldBlank(char c) { return c == ' ' || c == '\t'; }

// The texts that stand for a missing value.
bool IsMissingText(const char* p, std::size_t n) {
  // The length test comes first, so that ordinary texts are turned away without being copied, and
  // the copy below fits its 11 characters, the length of the longest accepted text.
  if (n == 2) return p[0] == '-' && p[1] == '-';
  if (n != 3 && n != 4 && n != 11) return false;
  char c[11];
  for (std::size_t i = 0; i < n; ++i) c[i] = Lower(p[i]);
  const std::string_view s(c, n);
  return s == "inf" || s == "nan" || s == "nanq" || s == "nans" || s == "nan0.000000";
}

// One field: 0, or "conversion error" for a text that is no number or whose
// value a double cannot hold (overflow, or a non-zero value below the
// smallest subnormal): such a value is refused, never read as 0 or infinity.
int ConvField(const char* p, std::size_t n, double* pOut) {
  const char c0 = p[0];
  if ((c0 >= '0' && c0 <= '9') || c0 == '.' ||
      (c0 == '-' && n > 1 && ((p[1] >= '0' && p[1] <= '9') || p[1] == '.'))) {
    auto [pEnd, ec] = std::from_chars(p, p + n, *pOut, std::chars_format::general);
    if (ec == std::errc() && pEnd == p + n) return 0;
  }
  if (IsMissingText(p, n)) {
    *pOut = kMiss;
    return 0;
  }
  // "+1", the exponent letter D, "+inf" and "-inf": the general conversion.
  return cn2d(p, n, pOut) == 0 ? 0 : HvErr(kHvErrConversion);
}

// Fields of one line for a block with one source column: every value is a
// row of its own; ";" separates like a blank.
long CountValues(std::string_view s) {
  // Counts the changes from separator to text. "1 2;3" gives 3, which is the number of rows the
  // second pass stores for a single source column, so both passes have to treat separators alike.
  long n = 0;
  bool bIn = false;
  for (char c : s) {
    const bool bSep = IsFieldBlank(c) || c == ';';
    if (!bSep && !bIn) ++n;
    bIn = !bSep;
  }
  return n;
}

// ---- Column list ------------------------------------------------------------

// ";" only serves the polynomial form, POL(column;coefficients).
bool IsListChar(char c) {
  return c == ';' || IsAlpha(c) || IsDigit(c) || c == ' ' || c == '\t' || c == '+' || c == '-' ||
         c == '*' || c == '/' || c == '(' || c == ')' || c == ',' || c == '.' || c == '%' ||
         c == '$';
}

// Type bits of a type letter, or -1.
int TypeOf(char c) {
  switch (Upper(c)) {
    case 'X':
      return kH1X;
    case 'Y':
      return kH1Y;
    case 'A':
      return kH1A;
    case 'M':
      return kH1M;
    case 'B':
      return kH1B;
    case 'S':
      return kH1S;
    case 'Z':
      return kH1Z;
    case 'R':
      return 0;
    case 'N':
      return kH1N;
    case 'D':
      return kH1D;
    default:
      return -1;
  }
}

// Replaces $name by the text replacement variable of that name (nothing for
// an unknown name).
std::string Replace(std::string_view s) {
  // The name is compared together with its leading "$". A replaced text is not scanned again, so a
  // "$" inside a value stays in the result.
  std::string cOut;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '$') {
      cOut += s[i++];
      continue;
    }
    std::size_t j = i + 1;
    while (j < s.size() && (IsAlpha(s[j]) || IsDigit(s[j]) || s[j] == '_')) ++j;
    const std::string_view cName = s.substr(i, j - i);
    for (const SHVVAR& v : sHV.lVar)
      if (EqualNoCase(v.cName, cName)) {
        cOut += v.cValue;
        break;
      }
    i = j;
  }
  return cOut;
}

// Index after the parenthesised group starting at s[i] == '(', or npos.
std::size_t CloseParen(std::string_view s, std::size_t i) {
  // Counts nesting, so an inner group does not end the outer one: for "((a+b)*c)Y" starting at 0
  // the result is 9, the index of the Y.
  int nDepth = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == '(') ++nDepth;
    if (s[i] == ')' && --nDepth == 0) return i + 1;
  }
  return std::string_view::npos;
}

// Whether a computed column's text is a plain list of numbers.
bool IsNumberList(const std::string& cExpr, int* pCount) {
  // With a null output the values are counted and not stored. A result of 0 or less means that the
  // text has to be treated as an expression.
  const int n = cn2vd(cExpr.data(), cExpr.size(), nullptr, 1, INT_MAX);
  if (pCount != nullptr) *pCount = n;
  return n > 0;
}

// Looks at the first "POL" in the text and wants an opening parenthesis after it, blanks allowed
// between. Polynomial relies on this when it searches for that parenthesis.
bool HasPol(const std::string& cExpr) {
  const std::size_t i = FindNoCase(cExpr, "POL");
  if (i == std::string::npos) return false;
  std::size_t j = i + 3;
  while (j < cExpr.size() && IsBlank(cExpr[j])) ++j;
  return j < cExpr.size() && cExpr[j] == '(';
}

// Parses one token at s[i]; appends its column. Returns the index after it
// or a negative status.
long Token(std::string_view s, std::size_t i, std::vector<SHVH1COL>& lCol) {
  SHVH1COL c;
  std::size_t j = i;
  bool bPlain = true;  // modifiers may follow
  if (s[j] == '(') {
    const std::size_t iEnd = CloseParen(s, j);
    if (iEnd == std::string_view::npos) return HvErr(kHvErrSyntax);
    c.cExpr.assign(TrimBlanks(s.substr(j + 1, iEnd - j - 2)));
    c.iType = kH1Computed;
    j = iEnd;
    const std::size_t iName = j;
    if (j >= s.size() || TypeOf(s[j]) < 0) return HvErr(kHvErrSyntax);
    const int iT = TypeOf(s[j]);
    ++j;
    if (iT == kH1D) {
      while (j < s.size() && (s[j] == '+' || s[j] == '-' || s[j] == '%')) {
        c.iType |= s[j] == '+' ? kH1DUpper : s[j] == '-' ? kH1DLower : kH1DRel;
        ++j;
      }
    }
    while (j < s.size() && (IsAlpha(s[j]) || IsDigit(s[j]))) ++j;
    c.iType |= iT;
    c.cName.assign(s.substr(iName, j - iName));
    if (c.cExpr.empty()) return HvErr(kHvErrSyntax);
    if (!HasPol(c.cExpr) && !IsNumberList(c.cExpr, nullptr)) {
      int iRc = 0;
      if (!c2btree(c.cExpr.data(), c.cExpr.size(), nullptr, &iRc) || iRc != 0)
        return HvErr(kHvErrSyntax);
    }
    bPlain = false;
  } else if (s.size() - j >= 3 && StartsNoCase(s.substr(j), "PHI") &&
             (j + 3 >= s.size() || !IsAlpha(s[j + 3]))) {
    j += 3;
    while (j < s.size() && IsDigit(s[j])) ++j;
    c.iType = kH1X;
    c.cName = "X";
  } else {
    const int iT = TypeOf(s[j]);
    if (iT < 0) return HvErr(kHvErrSyntax);
    c.iType = iT;
    ++j;
    const std::size_t iDigits = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    if (iT == kH1D && j == iDigits && j < s.size() && (s[j] == '+' || s[j] == '-')) {
      c.iType |= s[j] == '+' ? kH1DUpper : kH1DLower;
      ++j;
      bPlain = false;
    }
    if (iT == kH1D && j < s.size() && s[j] == '%') {
      c.iType |= kH1DRel;
      ++j;
    }
    if (j < s.size() && IsAlpha(s[j])) return HvErr(kHvErrSyntax);
    c.cName.assign(s.substr(i, j - i));
  }
  if (bPlain && j < s.size() && (s[j] == '+' || s[j] == '-' || s[j] == '*' || s[j] == '/')) {
    std::size_t k = j + 1;
    while (k < s.size() && !IsBlank(s[k]) && s[k] != '(' && s[k] != ',') ++k;
    c.cMod = c.cName;
    c.cMod.append(s.substr(j, k - j));
    int iRc = 0;
    c.pMod = c2btree(c.cMod.data(), c.cMod.size(), nullptr, &iRc);
    if (!c.pMod || iRc != 0 || btreeprc(c.pMod, std::span<const SBTOP>(), 0, kBtResolve) != 0)
      return HvErr(kHvErrModifier);
    j = k;
  }
  if (j < s.size() && s[j] == '(') {
    const std::size_t iEnd = CloseParen(s, j);
    if (iEnd == std::string_view::npos) return HvErr(kHvErrSyntax);
    c.cParen.assign(s.substr(j + 1, iEnd - j - 2));
    j = iEnd;
  }
  if (j < s.size() && s[j] == ',') {
    std::size_t k = j + 1;
    while (k < s.size() && !IsBlank(s[k])) ++k;
    const int n = HVStr2Attr(s.data() + j + 1, static_cast<long>(k - j - 1), &c.sAttr, 0);
    if (n < 0) return n;
    j = k;
  }
  if (j < s.size() && !IsBlank(s[j])) return HvErr(kHvErrSyntax);
  lCol.push_back(std::move(c));
  return static_cast<long>(j);
}

}  // namespace

long HVRowCount(std::string_view cRow) {
  long n = 0;
  // Most lines hold one row: each part is found with memchr and tested for
  // ink from its start, which is mostly its first character.
  for (;;) {
    const void* pSemi = std::memchr(cRow.data(), ';', cRow.size());
    const std::size_t nPart =
        pSemi != nullptr ? static_cast<std::size_t>(static_cast<const char*>(pSemi) - cRow.data())
                         : cRow.size();
    for (std::size_t i = 0; i < nPart; ++i)
      if (cRow[i] != ' ' && cRow[i] != '\t') {
        ++n;
        break;
      }
    if (pSemi == nullptr) return n;
    // Skips the part and its semicolon. "1 2; ;3 4" gives 2, since the blank part in the middle
    // holds no row; the second pass skips it as well.
    cRow.remove_prefix(nPart + 1);
  }
}

int HVH1Col(SHVH1* pH1, std::string_view cCols, int iFlags) {
  TraceScope sTr("hvh1col(HVH1Col)", iFlags);
  const std::string cText =
      cCols.find('$') != std::string_view::npos ? Replace(cCols) : std::string(cCols);
  const std::string_view s(cText);
  for (char c : s)
    if (!IsListChar(c)) {
      HVerrmsg("hvh1col", HvErr(kHvErrBadChar));
      return HvErr(kHvErrBadChar);
    }
  std::vector<SHVH1COL> lCol;
  for (std::size_t i = 0; i < s.size();) {
    if (IsBlank(s[i])) {
      ++i;
      continue;
    }
    CmdPollInterrupt();
    if (static_cast<long>(lCol.size()) >= kColMax) {
      errno = ENOMEM;
      HVerrmsg(Format("'H:'-line (more than %ld columns)", kColMax), HvErr(kHvErrSystem));
      return HvErr(kHvErrSystem);
    }
    const long j = Token(s, i, lCol);
    if (j < 0) {
      HVerrmsg("hvh1col", static_cast<int>(j));
      return static_cast<int>(j);
    }
    i = static_cast<std::size_t>(j);
  }
  int nSrc = 0;
  for (SHVH1COL& c : lCol)
    if ((c.iType & kH1Computed) == 0) c.iSrc = nSrc++;
  pH1->sCol = std::move(lCol);
  pH1->nSrc = nSrc;
  return 0;
}

int HVH1ColData(SHVH1* pH1, std::string_view cRow, int iPass, int iFlags) {
  (void)iFlags;
  if (pH1->nSrc == 0) {
    HVerrmsg("hvh1col", HvErr(kHvErrNoDataColumn));
    return HvErr(kHvErrNoDataColumn);
  }
  if (iPass == kHvPassDeclare) {
    if (pH1->nSrc == 1) {
      pH1->nRows += CountValues(cRow);
      return 0;
    }
    // A complete row has a character per field and a separator after each
    // field but the last: no line holds more of them than fit its length.
    // The rows beyond that cannot all be complete (the second pass says which
    // is not); leaving them out keeps the columns' arrays within the size of
    // the text.
    const long nFit = (static_cast<long>(cRow.size()) + 1) / (2L * pH1->nSrc);
    pH1->nRows += std::min(HVRowCount(cRow), nFit);
    return 0;
  }
  // Second pass: convert into the columns, row after row.
  auto Fail = [](int iRc) {
    HVerrmsg("hvh1col", iRc);
    return iRc;
  };
  const int nSrc = pH1->nSrc;
  if (pH1->pFill.size() != static_cast<std::size_t>(nSrc)) return Fail(HvErr(kHvErrParser));
  double* const* ppDst = pH1->pFill.data();
  const char* p = cRow.data();
  const char* const pEnd = p + cRow.size();
  long nRow = pH1->nRows;
  int iField = 0;
  while (p < pEnd) {
    while (p < pEnd && IsFieldBlank(*p)) ++p;
    if (p == pEnd) break;
    if (*p == ';') {
      if (iField != 0 && iField < nSrc) return Fail(HvErr(kHvErrDataCount));
      if (nSrc > 1) iField = 0;
      ++p;
      continue;
    }
    const char* q = p;
    while (q < pEnd && !IsFieldBlank(*q) && *q != ';') ++q;
    if (iField == nSrc) {
      // Fields beyond the columns of the header are ignored: files often
      // carry more columns than their H: line names. With one source column
      // every value is a row of its own.
      if (nSrc > 1) {
        p = q;
        continue;
      }
      iField = 0;
    }
    if (iField == 0) ++nRow;
    double d;
    if (int iRc = ConvField(p, static_cast<std::size_t>(q - p), &d); iRc != 0) return Fail(iRc);
    // Rows past the capacity were not counted: the line has an incomplete
    // row, which fails before the line ends.
    if (nRow <= pH1->nCap) ppDst[iField][nRow - 1] = d;
    ++iField;
    p = q;
  }
  if (iField != 0 && iField < nSrc) return Fail(HvErr(kHvErrDataCount));
  if (nRow > pH1->nCap) return Fail(HvErr(kHvErrParser));
  pH1->nRows = nRow;
  return 0;
}

int HVH1ColDataAlloc(SHVH1* pH1, int iFlags) {
  TraceScope sTr("hvh1col(HVH1ColDataAlloc)", iFlags);
  if (pH1->nRows > INT_MAX) {
    HVerrmsg("hvh1col", HvErr(kHvErrH1Count));
    return HvErr(kHvErrH1Count);
  }
  if (!NodeFits(pH1->nRows, pH1->nSrc)) return TooMany(kNodeLabel, kNodeMax);
  pH1->pFill.assign(static_cast<std::size_t>(pH1->nSrc), nullptr);
  for (SHVH1COL& c : pH1->sCol)
    if (c.iSrc >= 0) {
      c.dVal.assign(static_cast<std::size_t>(pH1->nRows), kMiss);
      pH1->pFill[static_cast<std::size_t>(c.iSrc)] = c.dVal.data();
    }
  pH1->nCap = pH1->nRows;
  pH1->nRows = 0;
  return 0;
}

namespace {

// ---- Names of the columns ------------------------------------------------------

// The columns of a node by name (case-insensitive), for the expressions of
// computed columns and modifiers: the first column of a name wins, as in a
// search from the left. Lines of a hundred thousand columns name them in
// every expression, so names are hashed, never searched.
class ColNames {
 public:
  explicit ColNames(const std::vector<SHVH1COL>& l) : l_(l) {
    mExact_.reserve(l.size());
    for (std::size_t k = 0; k < l.size(); ++k)
      mExact_.emplace(Key(l[k].cName), static_cast<int>(k));
  }
  // The column of that name, or -1.
  int Exact(std::string_view cName) const {
    const auto it = mExact_.find(Key(TrimBlanks(cName)));
    return it != mExact_.end() ? it->second : -1;
  }
  // The first column whose name is cName or begins with it, or -1.
  int Prefix(std::string_view cName) {
    cName = TrimBlanks(cName);
    if (int k = Exact(cName); k >= 0 || cName.empty()) return k;
    const std::string cKey = Key(cName);
    if (const auto it = mPrefix_.find(cKey); it != mPrefix_.end()) return it->second;
    if (lSorted_.empty()) {
      lSorted_.reserve(l_.size());
      for (std::size_t k = 0; k < l_.size(); ++k)
        lSorted_.emplace_back(Key(l_[k].cName), static_cast<int>(k));
      std::sort(lSorted_.begin(), lSorted_.end());
    }
    int iBest = -1;
    for (auto it = std::lower_bound(lSorted_.begin(), lSorted_.end(),
                                    std::pair<std::string, int>(cKey, -1));
         it != lSorted_.end() && it->first.starts_with(cKey); ++it)
      if (iBest < 0 || it->second < iBest) iBest = it->second;
    mPrefix_.emplace(cKey, iBest);
    return iBest;
  }
  // A variable table for the tree: the columns its names name, each with its
  // values over n rows, ended by an empty entry. Names that name no column
  // are left out (binding then fails on them).
  std::vector<SBTVAR> Vars(const SBTNODE& sTree, int n) const {
    std::vector<SBTVAR> lVar;
    std::vector<const SBTNODE*> lStack{&sTree};
    while (!lStack.empty()) {
      const SBTNODE* p = lStack.back();
      lStack.pop_back();
      if (p->cOp.empty()) {
        if (int k = Exact(p->cLeaf); k >= 0) {
          const SHVH1COL& c = l_[static_cast<std::size_t>(k)];
          lVar.push_back({c.cName.c_str(), c.dVal.data(), 1, n});
        }
        continue;
      }
      if (p->pLeft) lStack.push_back(p->pLeft.get());
      if (p->pRight) lStack.push_back(p->pRight.get());
    }
    lVar.push_back({});
    return lVar;
  }

 private:
  static std::string Key(std::string_view c) {
    std::string s(c);
    for (char& ch : s) ch = Lower(ch);
    return s;
  }
  const std::vector<SHVH1COL>& l_;
  std::unordered_map<std::string, int> mExact_;
  std::unordered_map<std::string, int> mPrefix_;
  std::vector<std::pair<std::string, int>> lSorted_;
};

// The operators of a tree.
long OpCount(const SBTNODE& sTree) {
  long nOps = 0;
  std::vector<const SBTNODE*> lStack{&sTree};
  while (!lStack.empty()) {
    const SBTNODE* p = lStack.back();
    lStack.pop_back();
    if (p->cOp.empty()) continue;
    ++nOps;
    if (p->pLeft) lStack.push_back(p->pLeft.get());
    if (p->pRight) lStack.push_back(p->pRight.get());
  }
  return nOps;
}

// The doubles a tree takes when it is bound for n rows: a buffer of a block
// for every operator and of the whole column for the root. An expression of
// a few hundred kilobytes is a tree of a hundred thousand operators.
long TreeValues(const SBTNODE& sTree, long n) {
  return OpCount(sTree) * std::min<long>(n, kBtBlock) + n;
}

// Rows evaluated at once where some element of an expression is undefined.
constexpr long kRowRun = 4096;

// Frees the buffers of a bound tree; binding it again makes them anew.
void Unbind(SBTNODE& sTree) {
  std::vector<SBTNODE*> lStack{&sTree};
  while (!lStack.empty()) {
    SBTNODE* p = lStack.back();
    lStack.pop_back();
    std::vector<double>().swap(p->dRes);
    p->sVal = SBTVAL{};
    if (p->pLeft) lStack.push_back(p->pLeft.get());
    if (p->pRight) lStack.push_back(p->pRight.get());
  }
}

// The leaves of a tree that are no numbers, in the order the columns they
// name are evaluated.
std::vector<std::string_view> NamedLeaves(const SBTNODE& sTree) {
  std::vector<std::string_view> lOut;
  std::vector<const SBTNODE*> lStack{&sTree};
  while (!lStack.empty()) {
    const SBTNODE* p = lStack.back();
    lStack.pop_back();
    if (p->cOp.empty()) {
      double d;
      if (cn2d(p->cLeaf.data(), p->cLeaf.size(), &d) != 0) lOut.push_back(p->cLeaf);
      continue;
    }
    if (p->pLeft) lStack.push_back(p->pLeft.get());
    if (p->pRight) lStack.push_back(p->pRight.get());
  }
  return lOut;
}

// ---- Computed columns --------------------------------------------------------

// Evaluates the computed columns, each after the columns its expression
// names. The order is found with a stack of its own, not by recursion: a
// chain of computed columns is as long as the line.
class ColEval {
 public:
  explicit ColEval(SHVH1& s) : s_(s), sNames_(s.sCol) {}
  void Build();
  int All();
  const char* Label() const { return cLabel_.c_str(); }

 private:
  // A column being evaluated: its parsed expression and the columns it
  // needs, taken one after the other.
  struct SFrame {
    int iCol = -1;
    std::unique_ptr<SBTNODE> pTree;
    std::vector<std::string_view> lDep;  // names, for an expression
    int iPolSrc = -1;                    // the source, for POL(...)
    std::size_t iNext = 0;
  };
  int Run(int iRoot);
  int Prepare(SFrame& f);
  int Evaluate(SFrame& f);
  int Polynomial(SHVH1COL& c, int iSrc);
  int Expression(SHVH1COL& c, std::unique_ptr<SBTNODE>& pTree);
  int Fail(int iCol, int iRc) {
    if (cLabel_.empty()) cLabel_ = s_.sCol[static_cast<std::size_t>(iCol)].cExpr.substr(0, 80);
    return iRc;
  }
  SHVH1& s_;
  ColNames sNames_;
  std::vector<char> bDone_;
  std::string cLabel_;
  long nLeft_ = 0;  // what an expression's tree may take beside the columns
};

void ColEval::Build() {
  const std::size_t n = static_cast<std::size_t>(s_.nRows);
  // No column is being evaluated, also after an evaluation that an
  // interrupt abandoned.
  for (SHVH1COL& c : s_.sCol) {
    c.iType &= ~kH1Busy;
    if (c.iType & kH1Computed) c.dVal.assign(n, kMiss);
  }
  bDone_.assign(s_.sCol.size(), 0);
  nLeft_ = kNodeMax - s_.nRows * static_cast<long>(s_.sCol.size());
}

int ColEval::All() {
  for (std::size_t k = 0; k < s_.sCol.size(); ++k) {
    CmdPollInterrupt();
    if ((s_.sCol[k].iType & kH1Computed) == 0 || bDone_[k]) continue;
    if (int iRc = Run(static_cast<int>(k)); iRc != 0) return iRc;
  }
  return 0;
}

int ColEval::Run(int iRoot) {
  std::vector<SFrame> lStack;
  auto Enter = [&](int iCol) {
    s_.sCol[static_cast<std::size_t>(iCol)].iType |= kH1Busy;
    SFrame f;
    f.iCol = iCol;
    if (int iRc = Prepare(f); iRc != 0) {
      s_.sCol[static_cast<std::size_t>(iCol)].iType &= ~kH1Busy;
      return Fail(iCol, iRc);
    }
    lStack.push_back(std::move(f));
    return 0;
  };
  int iRc = Enter(iRoot);
  while (iRc == 0 && !lStack.empty()) {
    CmdPollInterrupt();
    SFrame& f = lStack.back();
    const std::size_t nDep = f.iPolSrc >= 0 ? 1 : f.lDep.size();
    if (f.iNext < nDep) {
      const int k = f.iPolSrc >= 0 ? f.iPolSrc : sNames_.Exact(f.lDep[f.iNext]);
      ++f.iNext;
      if (k < 0) {
        iRc = Fail(f.iCol, HvErr(kHvErrSourceColumn));
        break;
      }
      const SHVH1COL& c = s_.sCol[static_cast<std::size_t>(k)];
      if ((c.iType & kH1Computed) == 0 || bDone_[static_cast<std::size_t>(k)]) continue;
      if (c.iType & kH1Busy) {
        iRc = Fail(f.iCol, HvErr(kHvErrH1Recursive));
        break;
      }
      iRc = Enter(k);  // f may move
      continue;
    }
    iRc = Evaluate(f);
    if (iRc != 0) {
      iRc = Fail(f.iCol, iRc);
      break;
    }
    s_.sCol[static_cast<std::size_t>(f.iCol)].iType &= ~kH1Busy;
    bDone_[static_cast<std::size_t>(f.iCol)] = 1;
    lStack.pop_back();
  }
  for (SFrame& f : lStack) s_.sCol[static_cast<std::size_t>(f.iCol)].iType &= ~kH1Busy;
  return iRc;
}

// Parses what a column needs before it can be evaluated.
int ColEval::Prepare(SFrame& f) {
  SHVH1COL& c = s_.sCol[static_cast<std::size_t>(f.iCol)];
  if (HasPol(c.cExpr)) {
    const std::size_t iOpen = c.cExpr.find('(', FindNoCase(c.cExpr, "POL"));
    const std::size_t iEnd = CloseParen(c.cExpr, iOpen);
    if (iEnd == std::string::npos) return HvErr(kHvErrSyntax);
    const std::string_view cIn(c.cExpr.data() + iOpen + 1, iEnd - iOpen - 2);
    const std::size_t iSemi = cIn.find(';');
    if (iSemi == std::string_view::npos) return HvErr(kHvErrSyntax);
    f.iPolSrc = sNames_.Prefix(cIn.substr(0, iSemi));
    if (f.iPolSrc < 0) return HvErr(kHvErrSourceColumn);
    return 0;
  }
  if (IsNumberList(c.cExpr, nullptr)) return 0;
  int iRc = 0;
  f.pTree = c2btree(c.cExpr.data(), c.cExpr.size(), nullptr, &iRc);
  if (!f.pTree || iRc != 0) return HvErr(kHvErrSyntax);
  if (btreeprc(f.pTree, std::span<const SBTOP>(), 0, kBtResolve) != 0) return HvErr(kHvErrSyntax);
  f.lDep = NamedLeaves(*f.pTree);
  return 0;
}

int ColEval::Evaluate(SFrame& f) {
  SHVH1COL& c = s_.sCol[static_cast<std::size_t>(f.iCol)];
  if (f.iPolSrc >= 0) return Polynomial(c, f.iPolSrc);
  if (f.pTree) return Expression(c, f.pTree);
  int nList = 0;
  (void)IsNumberList(c.cExpr, &nList);
  if (nList == 1) {
    double d = 0;
    (void)cn2vd(c.cExpr.data(), c.cExpr.size(), &d, 1, 1);
    std::fill(c.dVal.begin(), c.dVal.end(), d);
  } else {
    (void)cn2vd(c.cExpr.data(), c.cExpr.size(), c.dVal.data(), 1, static_cast<int>(c.dVal.size()));
  }
  return 0;
}

int ColEval::Polynomial(SHVH1COL& c, int iSrc) {
  const std::size_t iOpen = c.cExpr.find('(', FindNoCase(c.cExpr, "POL"));
  const std::size_t iEnd = CloseParen(c.cExpr, iOpen);
  const std::string_view cIn(c.cExpr.data() + iOpen + 1, iEnd - iOpen - 2);
  std::string_view cRest = cIn.substr(cIn.find(';') + 1);
  const std::size_t iComma = cRest.find(',');
  const std::string_view cCoef = cRest.substr(0, iComma);
  bool bXLog = false, bYLog = false;
  for (std::size_t i = iComma; i != std::string_view::npos;) {
    const std::size_t j = cRest.find(',', i + 1);
    const std::string_view w = TrimBlanks(
        cRest.substr(i + 1, j == std::string_view::npos ? std::string_view::npos : j - i - 1));
    static constexpr const char* cWord[] = {"LIN", "LOG", "XLIN", "XLOG", "YLIN", "YLOG"};
    int iHit = -1, nHit = 0;
    for (int k = 0; k < 6; ++k)
      if (!w.empty() && StartsNoCase(cWord[k], w)) {
        if (EqualNoCase(cWord[k], w)) {
          iHit = k;
          nHit = 1;
          break;
        }
        iHit = k;
        ++nHit;
      }
    if (nHit != 1) return HvErr(kHvErrSyntax);
    if (iHit == 0) bXLog = bYLog = false;
    if (iHit == 1) bXLog = bYLog = true;
    if (iHit == 2) bXLog = false;
    if (iHit == 3) bXLog = true;
    if (iHit == 4) bYLog = false;
    if (iHit == 5) bYLog = true;
    i = j;
  }
  int nCoef = 0;
  std::vector<double> dCoef = cn2vdalc(cCoef.data(), cCoef.size(), &nCoef, 0);
  if (nCoef <= 0) return HvErr(kHvErrConversion);
  const std::vector<double>& dU = s_.sCol[static_cast<std::size_t>(iSrc)].dVal;
  long nWork = 0;  // terms since the last look at the interrupt
  for (std::size_t i = 0; i < c.dVal.size(); ++i) {
    if ((nWork += nCoef) >= (1L << 22)) {
      nWork = 0;
      CmdPollInterrupt();
    }
    double u = dU[i];
    if (u == kMiss) {
      c.dVal[i] = kMiss;
      continue;
    }
    if (bXLog) {
      if (u <= 0) return HvErr(kHvErrMathArg);
      u = std::log10(u);
    }
    double v = 0;
    for (int k = nCoef - 1; k >= 0; --k) v = v * u + dCoef[static_cast<std::size_t>(k)];
    c.dVal[i] = bYLog ? std::pow(10.0, v) : v;
  }
  return 0;
}

// Evaluates an expression over the columns it names, which are evaluated
// already. An element outside the domain of an operation (a division by 0,
// the root of a negative value) becomes a missing value and is counted for
// a warning; the rest of the column is computed as usual.
int ColEval::Expression(SHVH1COL& c, std::unique_ptr<SBTNODE>& pTree) {
  const long n = static_cast<long>(c.dVal.size());
  // Rows are evaluated in runs of about the same work whatever the size of
  // the tree, with a look at the interrupt between two runs.
  const long nRun = std::max(kRowRun, (1L << 24) / std::max(1L, OpCount(*pTree)));
  if (TreeValues(*pTree, std::min(n, nRun)) > nLeft_) return TooMany(kNodeLabel, kNodeMax);
  const std::vector<SBTVAR> lVar = sNames_.Vars(*pTree, static_cast<int>(n));
  std::vector<SBTVAR> lPart(lVar.size());
  bool bBound = false;
  // The btree status of rows iFirst .. iFirst+m-1, or the column's status
  // for a tree that does not bind.
  auto Run = [&](long iFirst, long m) {
    for (std::size_t k = 0; k + 1 < lVar.size(); ++k)
      lPart[k] = {lVar[k].cName, lVar[k].pData + iFirst, 1, static_cast<int>(m)};
    lPart.back() = {};
    if (btreeprc(pTree, lPart.data(), 0, kBtBind) != 0)
      return bBound ? HvErr(kHvErrMathArg) : HvErr(kHvErrSyntax);
    bBound = true;
    const int iR = btreeprc(pTree, lPart.data(), 0, kBtEval);
    if (iR != 0) return iR;
    const SBTVAL& v = pTree->sVal;
    for (long i = 0; i < m; ++i)
      c.dVal[static_cast<std::size_t>(iFirst + i)] =
          (v.iDim == 0 || v.nCount == 1) ? *v.pData : v.pData[i * v.iStride];
    return 0;
  };
  // An element outside the domain of an operation fails its run: the run is
  // evaluated again in short runs, and the short runs that fail row by row.
  long nUndef = 0;
  for (long iFirst = 0; iFirst < n; iFirst += nRun) {
    CmdPollInterrupt();
    const long m = std::min(nRun, n - iFirst);
    int iR = Run(iFirst, m);
    if (iR == 0) continue;
    if (iR == HvErr(kHvErrSyntax) && !bBound) return iR;
    if (iR != -kBtErrDomain) return HvErr(kHvErrMathArg);
    for (long j = iFirst; j < iFirst + m; j += kRowRun) {
      const long mm = std::min(kRowRun, iFirst + m - j);
      iR = Run(j, mm);
      if (iR == 0) continue;
      if (iR != -kBtErrDomain) return HvErr(kHvErrMathArg);
      for (long i = j; i < j + mm; ++i) {
        iR = Run(i, 1);
        if (iR == -kBtErrDomain) {
          c.dVal[static_cast<std::size_t>(i)] = kMiss;
          ++nUndef;
        } else if (iR != 0) {
          return HvErr(kHvErrMathArg);
        }
      }
    }
  }
  if (nUndef > 0)
    std::fprintf(stderr, "<W> hvh1colxpr: %ld value%s of '%s' undefined, taken as missing\n",
                 nUndef, nUndef == 1 ? "" : "s", c.cExpr.substr(0, 80).c_str());
  return 0;
}

// The first pair of columns i < j of one name (case-insensitive) of which
// one has a modifier or is computed: j, or -1. Found through the groups of
// equal names, in one pass.
int NameClash(const std::vector<SHVH1COL>& l) {
  std::unordered_map<std::string, std::vector<int>> mGroup;
  for (std::size_t k = 0; k < l.size(); ++k) {
    std::string cKey(l[k].cName);
    for (char& c : cKey) c = Lower(c);
    mGroup[cKey].push_back(static_cast<int>(k));
  }
  auto Marked = [&l](int k) {
    const SHVH1COL& c = l[static_cast<std::size_t>(k)];
    return c.pMod != nullptr || (c.iType & kH1Computed) != 0;
  };
  int iBest = -1, jBest = -1;
  for (const auto& [cKey, g] : mGroup) {
    // A member pairs with the next member when it is marked itself, else
    // with the next marked member.
    int iNextMarked = -1;
    for (std::size_t p = g.size(); p-- > 0;) {
      const int i = g[p];
      const int j = Marked(i) ? (p + 1 < g.size() ? g[p + 1] : -1) : iNextMarked;
      if (j >= 0 && (iBest < 0 || i < iBest)) {
        iBest = i;
        jBest = j;
      }
      if (Marked(i)) iNextMarked = i;
    }
  }
  return jBest;
}

}  // namespace

int HVH1ColMod(SHVH1* pH1, int iFlags) {
  TraceScope sTr("hvh1col(HVH1ColMod)", iFlags);
  std::vector<SHVH1COL>& lCol = pH1->sCol;
  // Blocks borrow the columns, which are computed again.
  pH1->sBlk.clear();
  pH1->bBuilt = false;
  if (const int j = NameClash(lCol); j >= 0) {
    const std::string cLabel =
        Format("'%*.*s'", 78, 78, lCol[static_cast<std::size_t>(j)].cName.c_str());
    HVerrmsg(cLabel, HvErr(kHvErrColumnName));
    return HvErr(kHvErrColumnName);
  }
  if (pH1->nRows == 0) {
    // Without data rows the plain number lists give the count.
    int nRows = 0;
    for (const SHVH1COL& c : lCol) {
      CmdPollInterrupt();
      int n = 0;
      if ((c.iType & kH1Computed) == 0 || HasPol(c.cExpr) || !IsNumberList(c.cExpr, &n)) continue;
      if (n > kVecAlcMax) return TooMany(c.cExpr, kVecAlcMax);
      if (n == 1) continue;
      if (nRows > 1 && n != nRows) {
        HVerrmsg("hvh1col", HvErr(kHvErrRowCount));
        return HvErr(kHvErrRowCount);
      }
      nRows = n;
    }
    if (nRows == 0)
      for (const SHVH1COL& c : lCol)
        if ((c.iType & kH1Computed) && !HasPol(c.cExpr) && IsNumberList(c.cExpr, nullptr)) {
          nRows = 1;
          break;
        }
    if (!NodeFits(nRows, static_cast<long>(lCol.size()))) return TooMany(kNodeLabel, kNodeMax);
    pH1->nRows = nRows;
    for (SHVH1COL& c : lCol)
      if (c.iSrc >= 0) c.dVal.assign(static_cast<std::size_t>(nRows), kMiss);
  }
  if (pH1->nRows == 0) {
    HVerrmsg("hvh1col", HvErr(kHvErrNoRows));
    return HvErr(kHvErrNoRows);
  }
  // Computed columns take no fields: their count times the rows is bounded
  // by nothing in the text.
  if (!NodeFits(pH1->nRows, static_cast<long>(lCol.size()))) return TooMany(kNodeLabel, kNodeMax);
  ColEval sEval(*pH1);
  sEval.Build();
  if (int iRc = sEval.All(); iRc != 0) {
    // A refused allocation has been reported with its limit.
    if (iRc != HvErr(kHvErrSystem)) HVerrmsg(sEval.Label(), iRc);
    return iRc;
  }
  return 0;
}

namespace {

// ---- Blocks --------------------------------------------------------------------

bool IsYLike(int iType) { return (iType & (kH1Y | kH1A | kH1M)) != 0; }
// The types that end the search for error and size columns: a D belongs to the data column before
// it, and not to one further left.
bool IsStop(int iType) { return (iType & (kH1X | kH1Y | kH1A | kH1M | kH1B | kH1Z)) != 0; }

// For every column, the nearest column of some types to its left and to its
// right, from one sweep each way.
class Nearest {
 public:
  Nearest(const std::vector<SHVH1COL>& l, int iTypes) : iLeft_(l.size()), iRight_(l.size()) {
    int iLast = -1;
    for (std::size_t k = 0; k < l.size(); ++k) {
      iLeft_[k] = iLast;
      if (l[k].iType & iTypes) iLast = static_cast<int>(k);
    }
    iLast = -1;
    for (std::size_t k = l.size(); k-- > 0;) {
      iRight_[k] = iLast;
      if (l[k].iType & iTypes) iLast = static_cast<int>(k);
    }
  }
  // The nearest to the left of column k, else to its right; -1 when none.
  int Of(int k) const {
    const std::size_t i = static_cast<std::size_t>(k);
    return iLeft_[i] >= 0 ? iLeft_[i] : iRight_[i];
  }

 private:
  std::vector<int> iLeft_, iRight_;
};

// The error columns after a data column: upper, lower, and the S column,
// found once per column (an x column serves every block of its stretch).
class ErrorCols {
 public:
  struct SErr {
    int iUp = -1, iLow = -1, iS = -1;
  };
  explicit ErrorCols(const std::vector<SHVH1COL>& l)
      : l_(l), lMemo_(l.size()), bDone_(l.size(), 0) {}
  const SErr& Of(int iData) {
    const std::size_t i = static_cast<std::size_t>(iData);
    if (bDone_[i]) return lMemo_[i];
    SErr& e = lMemo_[i];
    int iBoth = -1;
    for (std::size_t k = i + 1; k < l_.size(); ++k) {
      const int t = l_[k].iType;
      if (IsStop(t)) break;
      if (t & kH1S) {
        e.iS = static_cast<int>(k);
        continue;
      }
      if ((t & kH1D) == 0) continue;
      if (t & kH1DUpper) {
        e.iUp = static_cast<int>(k);
      } else if (t & kH1DLower) {
        e.iLow = static_cast<int>(k);
      } else {
        iBoth = static_cast<int>(k);
      }
    }
    if (e.iUp < 0 && e.iLow < 0) e.iUp = e.iLow = iBoth;
    bDone_[i] = 1;
    return e;
  }

 private:
  const std::vector<SHVH1COL>& l_;
  std::vector<SErr> lMemo_;
  std::vector<char> bDone_;
};

// Gives array iArr of the block its own copy (of the borrowed column, or
// filled with dFill).
int Own(SHVH1BLK& b, int iArr, double dFill, SBudget& sBudget) {
  std::vector<double>& v = b.dW[iArr];
  if (!v.empty() || b.nRows == 0) return 0;
  if (!sBudget.Take(b.nRows)) return TooMany(kNodeLabel, kNodeMax);
  if (b.pW[iArr] != nullptr) {
    v.assign(b.pW[iArr], b.pW[iArr] + b.nRows);
  } else {
    v.assign(static_cast<std::size_t>(b.nRows), dFill);
  }
  b.pW[iArr] = v.data();
  return 0;
}

constexpr int kArrOfRole[kH1RoleCount] = {kH1AX,   kH1AXUp,  -1, kH1AXLow, kH1AY,
                                          kH1AYUp, kH1AYLow, -1, kH1AS,    kH1AZ,
                                          kH1AZUp, kH1AZLow, -1};

// A block borrows the column of a role, or the values of its modifier,
// which are computed once for all the blocks that use the column.
int FillRole(SHVH1& s, SHVH1BLK& b, int iRole, const ColNames& sNames, SBudget& sBudget) {
  const int iCol = b.iCol[iRole];
  const int iArr = kArrOfRole[iRole];
  if (iCol < 0 || iArr < 0) return 0;
  SHVH1COL& c = s.sCol[static_cast<std::size_t>(iCol)];
  if (!c.pMod) {
    b.pW[iArr] = c.dVal.data();
    return 0;
  }
  if (c.dMod.empty()) {
    // The tree's buffers live while it is evaluated, the values stay.
    const int n = static_cast<int>(s.nRows);
    if (TreeValues(*c.pMod, n) + n > sBudget.nLeft) return TooMany(kNodeLabel, kNodeMax);
    const std::vector<SBTVAR> lVar = sNames.Vars(*c.pMod, n);
    if (btreeprc(c.pMod, lVar.data(), 0, kBtBind) != 0) return HvErr(kHvErrModifier);
    if (btreeprc(c.pMod, lVar.data(), 0, kBtEval) != 0) return HvErr(kHvErrMathArg);
    (void)sBudget.Take(n);
    const SBTVAL& v = c.pMod->sVal;
    c.dMod.resize(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i)
      c.dMod[static_cast<std::size_t>(i)] =
          (v.iDim == 0 || v.nCount == 1) ? *v.pData : v.pData[i * v.iStride];
    Unbind(*c.pMod);
  }
  b.pW[iArr] = c.dMod.data();
  return 0;
}

// error = value x error x 0.01 for a column marked %.
int Relative(SHVH1& s, SHVH1BLK& b, int iRole, int iArrVal, int iArrErr, SBudget& sBudget) {
  const int iCol = b.iCol[iRole];
  if (iCol < 0 || (s.sCol[static_cast<std::size_t>(iCol)].iType & kH1DRel) == 0) return 0;
  if (int iRc = Own(b, iArrErr, 0, sBudget); iRc != 0) return iRc;
  double* e = b.dW[iArrErr].data();
  const double* v = b.pW[iArrVal];
  for (long i = 0; i < b.nRows; ++i)
    if (e[i] != kMiss && v[i] != kMiss) e[i] = v[i] * e[i] * 0.01;
  return 0;
}

// Drops the rows where any array of the block is missing.
int Compact(SHVH1BLK& b, SBudget& sBudget) {
  std::vector<int> lArr;
  for (int k = 0; k < kH1ArrCount; ++k)
    if (b.pW[k] != nullptr) lArr.push_back(k);
  std::vector<uint8_t> bKeep(static_cast<std::size_t>(b.nRows), 1);
  long nKeep = b.nRows;
  for (int k : lArr) {
    const double* p = b.pW[k];
    for (long i = 0; i < b.nRows; ++i)
      if (p[i] == kMiss && bKeep[static_cast<std::size_t>(i)]) {
        bKeep[static_cast<std::size_t>(i)] = 0;
        --nKeep;
      }
  }
  if (nKeep == b.nRows) return 0;
  if (!sBudget.Take(nKeep * static_cast<long>(lArr.size()))) return TooMany(kNodeLabel, kNodeMax);
  for (int k : lArr) {
    std::vector<double> v;
    v.reserve(static_cast<std::size_t>(nKeep));
    const double* p = b.pW[k];
    for (long i = 0; i < b.nRows; ++i)
      if (bKeep[static_cast<std::size_t>(i)]) v.push_back(p[i]);
    b.dW[k] = std::move(v);
    b.pW[k] = b.dW[k].data();
  }
  b.nRows = nKeep;
  return 0;
}

}  // namespace

int HVH1Blk(SHVH1* pH1, int iFlags) {
  TraceScope sTr("hvh1blk(HVH1Blk)", iFlags);
  SHVH1& s = *pH1;
  std::vector<SHVH1COL>& l = s.sCol;
  const int nCol = static_cast<int>(l.size());
  // A system error here is an allocation refused by the budget, which has
  // been reported with its limit.
  auto Fail = [&s](int iRc) {
    s.sBlk.clear();
    if (iRc != HvErr(kHvErrSystem)) HVerrmsg("hvh1blk", iRc);
    return iRc;
  };
  // The blocks of an earlier build borrow the modifiers' values.
  s.sBlk.clear();
  s.bBuilt = false;
  for (SHVH1COL& c : l) {
    c.iType &= ~kH1ZUsed;
    c.dMod.clear();
  }
  // Round one: the columns that make blocks, with their x (and y) columns.
  struct SSpec {
    int iYCol, iX, iY;
    bool bZ;
  };
  std::vector<SSpec> lSpec;
  const Nearest sNearX(l, kH1X), sNearY(l, kH1Y | kH1A | kH1M);
  for (int k = 0; k < nCol; ++k) {
    CmdPollInterrupt();
    if ((l[static_cast<std::size_t>(k)].iType & kH1Z) == 0) continue;
    const int iX = sNearX.Of(k);
    if (iX < 0) return Fail(HvErr(kHvErrNoXColumn));
    const int iY = sNearY.Of(k);
    if (iY < 0) return Fail(HvErr(kHvErrNoYColumn));
    l[static_cast<std::size_t>(iY)].iType |= kH1ZUsed;
    lSpec.push_back({k, iX, iY, true});
  }
  for (int k = 0; k < nCol; ++k) {
    CmdPollInterrupt();
    const int t = l[static_cast<std::size_t>(k)].iType;
    if ((t & (kH1Y | kH1A | kH1M | kH1B)) == 0 || (t & kH1ZUsed)) continue;
    const int iX = sNearX.Of(k);
    if (iX < 0) return Fail(HvErr(kHvErrNoXColumn));
    lSpec.push_back({k, iX, k, false});
  }
  if (lSpec.empty()) return Fail(HvErr(kHvErrNoDataColumn));

  // Round two: the blocks, allocated at once. The columns' values are
  // allocated; the blocks and what they add must fit beside.
  SBudget sBudget{kNodeMax - s.nRows * nCol};
  const long nBlkValues =
      static_cast<long>((sizeof(SHVH1BLK) + sizeof(double) - 1) / sizeof(double));
  if (!sBudget.Take(static_cast<long>(lSpec.size()) * nBlkValues))
    return Fail(TooMany(kNodeLabel, kNodeMax));
  std::vector<SHVH1BLK> lBlk(lSpec.size());
  const ColNames sNames(l);
  ErrorCols sErr(l);
  for (std::size_t i = 0; i < lSpec.size(); ++i) {
    CmdPollInterrupt();
    const SSpec& p = lSpec[i];
    SHVH1BLK& b = lBlk[i];
    b.bZ = p.bZ;
    b.iYCol = p.iYCol;
    b.iCol[kH1RX] = p.iX;
    b.iCol[kH1RY] = p.iY;
    if (p.bZ) b.iCol[kH1RZ] = p.iYCol;
    const ErrorCols::SErr& eX = sErr.Of(p.iX);
    b.iCol[kH1RXUp] = eX.iUp;
    b.iCol[kH1RXLow] = eX.iLow;
    const ErrorCols::SErr& eY = sErr.Of(p.iY);
    b.iCol[kH1RYUp] = eY.iUp;
    b.iCol[kH1RYLow] = eY.iLow;
    b.iCol[kH1RS] = eY.iS;
    if (p.bZ) {
      const ErrorCols::SErr& eZ = sErr.Of(p.iYCol);
      b.iCol[kH1RZUp] = eZ.iUp;
      b.iCol[kH1RZLow] = eZ.iLow;
      b.iCol[kH1RS] = eZ.iS;
    }
    b.sAttr = l[static_cast<std::size_t>(b.iYCol)].sAttr;
    b.nRows = s.nRows;
    for (int r = 0; r < kH1RoleCount; ++r)
      if (int iRc = FillRole(s, b, r, sNames, sBudget); iRc != 0) return Fail(iRc);
  }
  // Stacking: an A block adds, an M block multiplies the y values of the
  // nearest preceding Y, A or M block (after that one's own stacking). The
  // blocks that are no Z blocks come in the order of their columns.
  const SHVH1BLK* pPrev = nullptr;
  for (SHVH1BLK& b : lBlk) {
    if (b.bZ) continue;
    CmdPollInterrupt();
    const int t = l[static_cast<std::size_t>(b.iCol[kH1RY])].iType;
    if (t & (kH1A | kH1M)) {
      if (pPrev == nullptr) return Fail(HvErr(kHvErrSourceColumn));
      if (int iRc = Own(b, kH1AY, 0, sBudget); iRc != 0) return Fail(iRc);
      double* y = b.dW[kH1AY].data();
      if (t & kH1A) {
        (void)vadd(y, 1, pPrev->pW[kH1AY], 1, y, 1, static_cast<int>(b.nRows));
      } else {
        (void)vmul(y, 1, pPrev->pW[kH1AY], 1, y, 1, static_cast<int>(b.nRows));
      }
    }
    if (IsYLike(t)) pPrev = &b;
  }
  for (SHVH1BLK& b : lBlk) {
    CmdPollInterrupt();
    const int iRel[][3] = {{kH1RXUp, kH1AX, kH1AXUp}, {kH1RXLow, kH1AX, kH1AXLow},
                           {kH1RYUp, kH1AY, kH1AYUp}, {kH1RYLow, kH1AY, kH1AYLow},
                           {kH1RZUp, kH1AZ, kH1AZUp}, {kH1RZLow, kH1AZ, kH1AZLow}};
    for (const auto& r : iRel)
      if (int iRc = Relative(s, b, r[0], r[1], r[2], sBudget); iRc != 0) return Fail(iRc);
    if (int iRc = Compact(b, sBudget); iRc != 0) return Fail(iRc);
    b.nDisp = b.nRows;
    std::copy(std::begin(b.pW), std::end(b.pW), std::begin(b.pD));
  }
  s.sBlk = std::move(lBlk);
  s.bBuilt = true;
  (void)HVH1LimData(&s, iFlags & kFlgTrace);
  return 0;
}

// ---- Rebinning, limits, sorting, text form ---------------------------------------

int HVH1Bin(SHVH1* pH1, const SHVPAR* pPar, int iFlags) {
  TraceScope sTr("hvh1blk(HVH1Bin)", iFlags);
  const int iXBin = pPar != nullptr ? pPar->iV[kPiBin] : 1;
  const int n = iXBin > 1 ? iXBin : 1;
  const bool bPerBin = (sHV.iFlags & kHvPerBin) != 0;
  // The order of the rows by x, kept for the next block when that shares
  // the x array (the blocks of a line mostly borrow one x column).
  std::vector<long> iOrd;
  const double* pOrdX = nullptr;
  long nOrdX = -1;
  for (SHVH1BLK& b : pH1->sBlk) {
    CmdPollInterrupt();
    // A block made by the fit callbacks has no column: its own attributes.
    const SHVH1COL* pCol = b.iYCol >= 0 ? &pH1->sCol[static_cast<std::size_t>(b.iYCol)] : nullptr;
    const bool bPlain = pCol != nullptr && (pCol->iType & kH1B) != 0;
    b.iBin = n;
    b.pBinned.reset();
    b.pSorted.reset();
    if (n < 2 || b.bZ || bPlain || b.nRows == 0) {
      std::copy(std::begin(b.pW), std::end(b.pW), std::begin(b.pD));
      b.nDisp = b.nRows;
      b.nBinned = 0;
      continue;
    }
    // Rows in the order of x; spectra mostly come sorted and need no order.
    const double* x = b.pW[kH1AX];
    if (x != pOrdX || b.nRows != nOrdX) {
      pOrdX = x;
      nOrdX = b.nRows;
      iOrd.clear();
      if (!std::is_sorted(x, x + b.nRows)) {
        iOrd.resize(static_cast<std::size_t>(b.nRows));
        std::iota(iOrd.begin(), iOrd.end(), 0L);
        std::stable_sort(iOrd.begin(), iOrd.end(), [x](long a, long c) { return x[a] < x[c]; });
      }
    }
    auto Row = [&iOrd](long i) { return iOrd.empty() ? i : iOrd[static_cast<std::size_t>(i)]; };
    auto W = [&b](int iArr, long i) {
      return b.pW[iArr] != nullptr ? b.pW[iArr][i]
                                   : ((iArr == kH1AS || iArr == kH1AMSize) ? 1.0 : 0.0);
    };
    // Rows drawn as the edges of histogram bins are combined as bins.
    const SHVATTR& a = pCol != nullptr ? pCol->sAttr : b.sAttr;
    const bool bHisto = (a.iRepr & kHvReprHistoGroup) != 0 && a.iErr < 1;
    const long nIn = bHisto ? b.nRows - 1 : b.nRows;  // bins, or points
    const long nGroups = nIn > 0 ? (nIn + n - 1) / n : 0;
    const long nOut = bHisto ? nGroups + 1 : nGroups;
    const int lArr[] = {kH1AX, kH1AXUp, kH1AXLow, kH1AY, kH1AYUp, kH1AYLow, kH1AS, kH1AMSize};
    b.pBinned = std::make_unique<SHVH1ARRS>();
    std::vector<double>(&dB)[kH1ArrCount] = b.pBinned->d;
    for (int k : lArr)
      if (b.pW[k] != nullptr || k == kH1AX || k == kH1AY)
        dB[k].assign(static_cast<std::size_t>(nOut), 0);
    for (long g = 0; g < nGroups; ++g) {
      const long i0 = g * n, i1 = std::min(nIn, i0 + n);
      const double m = static_cast<double>(i1 - i0);
      double dSum[kH1ArrCount] = {};
      for (long i = i0; i < i1; ++i) {
        const long r = Row(i);
        dSum[kH1AX] += W(kH1AX, r);
        dSum[kH1AY] += W(kH1AY, r);
        for (int k : {kH1AXUp, kH1AXLow, kH1AYUp, kH1AYLow}) dSum[k] += W(k, r) * W(k, r);
        dSum[kH1AS] += W(kH1AS, r);
        dSum[kH1AMSize] += W(kH1AMSize, r);
      }
      const std::size_t o = static_cast<std::size_t>(g);
      const double dDiv = bPerBin ? 1.0 : m;
      dB[kH1AX][o] = bHisto ? W(kH1AX, Row(i0)) : dSum[kH1AX] / m;
      dB[kH1AY][o] = dSum[kH1AY] / dDiv;
      for (int k : {kH1AXUp, kH1AXLow})
        if (!dB[k].empty()) dB[k][o] = std::sqrt(dSum[k]) / m;
      for (int k : {kH1AYUp, kH1AYLow})
        if (!dB[k].empty()) dB[k][o] = std::sqrt(dSum[k]) / dDiv;
      for (int k : {kH1AS, kH1AMSize})
        if (!dB[k].empty()) dB[k][o] = dSum[k] / m;
    }
    if (bHisto && nOut > 0) {
      // The edge after the last group closes the last bin.
      const std::size_t o = static_cast<std::size_t>(nOut - 1);
      const long r = Row(b.nRows - 1);
      dB[kH1AX][o] = W(kH1AX, r);
      dB[kH1AY][o] = W(kH1AY, r);
      for (int k : {kH1AS, kH1AMSize})
        if (!dB[k].empty()) dB[k][o] = W(k, r);
    }
    for (int k = 0; k < kH1ArrCount; ++k) b.pD[k] = dB[k].empty() ? nullptr : dB[k].data();
    b.nBinned = b.nDisp = nOut;
  }
  return 0;
}

namespace {

// Admissible values on an axis of scale type iScale: 0 linear, 1 log, 2
// square root, 3 reciprocal.
bool Fits(int iScale, double v) {
  switch (iScale) {
    case 1:
      return v > 0;
    case 2:
      return v >= 0;
    case 3:
      return v != 0;
    default:
      return true;
  }
}

void Limits(SHVH1* pH1, const int iScale[3], bool bRepr) {
  const int iVal[3] = {kH1AX, kH1AY, kH1AZ};
  const int iUp[3] = {kH1AXUp, kH1AYUp, kH1AZUp};
  const int iLow[3] = {kH1AXLow, kH1AYLow, kH1AZLow};
  double* pNode = bRepr ? pH1->dLimRepr : pH1->dLimData;
  for (int k = 0; k < 6; k += 2) {
    pNode[k] = DBL_MAX;
    pNode[k + 1] = -DBL_MAX;
  }
  for (SHVH1BLK& b : pH1->sBlk) {
    double* d = bRepr ? b.dLimRepr : b.dLimData;
    for (int a = 0; a < 3; ++a) {
      d[2 * a] = DBL_MAX;
      d[2 * a + 1] = -DBL_MAX;
      if (a == 2 && !b.bZ) continue;
      for (long i = 0; i < b.nDisp; ++i) {
        const double v = HVH1Val(b, iVal[a], i);
        if (v == kMiss) continue;
        const double lo = v - HVH1Val(b, iLow[a], i), hi = v + HVH1Val(b, iUp[a], i);
        const double dLo = Fits(iScale[a], lo) ? lo : v;
        if (Fits(iScale[a], dLo)) d[2 * a] = std::min(d[2 * a], dLo);
        const double dHi = Fits(iScale[a], hi) ? hi : v;
        if (Fits(iScale[a], dHi)) d[2 * a + 1] = std::max(d[2 * a + 1], dHi);
      }
    }
    if (b.iYCol >= 0 && (pH1->sCol[static_cast<std::size_t>(b.iYCol)].iType & kH1B)) continue;
    for (int k = 0; k < 6; k += 2) {
      pNode[k] = std::min(pNode[k], d[k]);
      pNode[k + 1] = std::max(pNode[k + 1], d[k + 1]);
    }
  }
}

}  // namespace

int HVH1LimData(SHVH1* pH1, int iFlags) {
  TraceScope sTr("hvh1blk(HVH1LimData)", iFlags);
  const int iLin[3] = {0, 0, 0};
  Limits(pH1, iLin, false);
  return 0;
}

int HVH1LimRepr(SHVH1* pH1, const SHVPAR* pPar, int iFlags) {
  TraceScope sTr("hvh1blk(HVH1LimRepr)", iFlags);
  int iScale[3] = {0, 0, 0};
  if (pPar != nullptr)
    for (int a = 0; a < 3; ++a) iScale[a] = std::max(0, pPar->iV[kPiScale + a]);
  Limits(pH1, iScale, true);
  return 0;
}

int HVH1BlkSrt(SHVH1BLK* pBlk, int iFlags) {
  TraceScope sTr("hvh1blk(HVH1BlkSrt)", iFlags);
  SHVH1BLK& b = *pBlk;
  if (b.bZ || b.nDisp < 2 || b.pD[kH1AX] == nullptr) return 0;
  std::vector<long> iOrd(static_cast<std::size_t>(b.nDisp));
  std::iota(iOrd.begin(), iOrd.end(), 0L);
  const double* x = b.pD[kH1AX];
  std::stable_sort(iOrd.begin(), iOrd.end(), [x](long a, long c) { return x[a] < x[c]; });
  // The copies replace those of an earlier sort, which the display arrays
  // may point to.
  auto pNew = std::make_unique<SHVH1ARRS>();
  for (int k = 0; k < kH1ArrCount; ++k) {
    if (b.pD[k] == nullptr) continue;
    std::vector<double>& v = pNew->d[k];
    v.resize(static_cast<std::size_t>(b.nDisp));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = b.pD[k][iOrd[i]];
    b.pD[k] = v.data();
  }
  b.pSorted = std::move(pNew);
  return 0;
}

std::string HVH1BlkText(const SHVH1BLK* pBlk, int iFlags) {
  const SHVH1BLK& b = *pBlk;
  if (b.nDisp < 1) return {};
  std::string s = (iFlags & kH1StrShown) ? "h:" : "n:";
  s += " x d- d+ y";
  if (b.bZ) s += " d- d+ z";
  std::string cAttr(static_cast<std::size_t>(HVAttr2Str(&b.sAttr, nullptr, 0)), '\0');
  (void)HVAttr2Str(&b.sAttr, cAttr.data(), 0);
  s += "," + cAttr + " d- d+ s\n";
  // Each value as "%G" writes it when that reads back exactly, else with
  // the digits it needs: a block written and read again is the same block.
  char cBuf[10 * (kFmtGExactMax + 1) + 2];
  const int iArr[] = {kH1AX, kH1AXLow, kH1AXUp, kH1AY, kH1AYLow, kH1AYUp, kH1AZ, kH1AZLow, kH1AZUp};
  const int nArr = b.bZ ? 9 : 6;
  for (long i = 0; i < b.nDisp; ++i) {
    char* p = cBuf;
    for (int k = 0; k < nArr; ++k) {
      if (k > 0) *p++ = ' ';
      p = FmtGExact(p, HVH1Val(b, iArr[k], i));
    }
    *p++ = ' ';
    p = FmtGExact(p, HVH1Val(b, kH1AMSize, i));
    *p++ = '\n';
    s.append(cBuf, static_cast<std::size_t>(p - cBuf));
  }
  return s;
}

long HVH1BlkStr(const SHVH1BLK* pBlk, char* cText, int iFlags) {
  TraceScope sTr("hvh1blk(HVH1BlkStr)", iFlags);
  const std::string s = HVH1BlkText(pBlk, iFlags);
  if (cText != nullptr) std::memcpy(cText, s.c_str(), s.size() + 1);
  return static_cast<long>(s.size());
}

void HVH1Inspect(const SHVH1* pH1, int iFlags) {
  (void)iFlags;
  std::fprintf(stderr, "<D> SHVH1 '%s' rows=%ld cols=%zu blocks=%zu\n", pH1->cName.c_str(),
               pH1->nRows, pH1->sCol.size(), pH1->sBlk.size());
  for (const SHVH1COL& c : pH1->sCol)
    std::fprintf(stderr, "    col %s type=%X src=%d expr='%s' mod='%s'\n", c.cName.c_str(),
                 static_cast<unsigned>(c.iType), c.iSrc, c.cExpr.c_str(), c.cMod.c_str());
  for (const SHVH1BLK& b : pH1->sBlk)
    std::fprintf(stderr, "    blk y=%d rows=%ld disp=%ld z=%d\n", b.iYCol, b.nRows, b.nDisp,
                 b.bZ ? 1 : 0);
}

}  // namespace hv
