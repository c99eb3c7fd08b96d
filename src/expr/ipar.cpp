// The global parameter store: lookup by (abbreviated) name, creation from a
// declaration, assignment of values from text to whole parameters or to
// selected elements, deletion, the listing format and the module's message
// lines. It prints nothing: what it has to say goes back to its caller.
// Every element access goes through a selection that has been checked
// against the parameter's extents, so no subscript can reach outside an array.
#include "expr/ipar.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "num/numconv.h"
#include "util/list.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

namespace {

// Turns parameter references and value texts into checked accesses to byte buffers held in one
// shared list of records. A reference is parsed, its name is matched against the list, and its
// subscripts become a selection with first index, step, count and stride per dimension.
// Assignment, bulk writing and listing check that selection again and then walk it with one common
// loop that yields element offsets. Typed load and store helpers turn an offset into bytes, so
// they rely on those checks having come first. Failures travel as negative message indexes, which
// some functions also print.
constexpr std::string_view cIparMsg[] = {
    "unknown error",
    "run time system error",
    "invalid global parameter data type",
    "invalid pointer",
    "invalid global parameter name",
    "global parameter not found",
    "can't modify/delete a static global parameter",
    "can't modify/delete a readonly global parameter",
    "invalid subscripts",
    "invalid initializer",
    "parameter already exists",
    "invalid dimension",
    "command parameter not yet implemented",
    "command not yet implemented",
    "parameter attributes don't match",
    "file syntax error",
};
// Ties the table's length to the enum, so an index added on one side only stops the build. The
// order is not checked: a text must stand at the position of its enum value.
static_assert(std::size(cIparMsg) == kIparErrCount);

// A list keeps its records at fixed addresses, so the SIPAR pointers handed out stay valid while
// other parameters are added or removed.
std::list<SIPAR> lIpar;  // the global parameters

[[gnu::noinline]] int IparErr(int iIdx) { return -iIdx; }

// A store larger than this is refused as out of memory.
constexpr int64_t kMaxBytes = INT_MAX;

// Reads a reference; -4 unless it is one name without wildcard, with nothing
// after it. *pTooLarge, when given, tells whether the subscripts ask for
// more elements than an array can hold.
[[nodiscard]] int ReadRef(const char* cRef, SBTARR& sArr, std::string_view& cName,
                          bool* pTooLarge = nullptr) {
  if (cRef == nullptr || TrimBlanks(cRef).empty()) return IparErr(kIparErrPointer);
  const std::size_t nLen = std::strlen(cRef);
  int iRc = btreearr(cRef, nLen, &sArr, 0);
  if (pTooLarge != nullptr) *pTooLarge = iRc == -kBtErrTooLarge;
  if (iRc <= 0 || sArr.nLen == 0 || (sArr.iFlags & kBtArrWild) != 0 ||
      static_cast<std::size_t>(iRc) != nLen)
    return IparErr(kIparErrName);
  cName = std::string_view(cRef + sArr.iPos, static_cast<std::size_t>(sArr.nLen));
  return 0;
}

// Takes the first record, in creation order, whose name begins with cName. With X created before
// XMAX, "X" gives X and "XM" gives XMAX. An empty name would match the first record, which ReadRef
// prevents by refusing it.
SIPAR* Find(std::string_view cName) {
  for (SIPAR& s : IparStore())
    if (StartsNoCase(s.cName, cName)) return &s;
  return nullptr;
}

// The whole parameter as a selection.
SBTARR WholeSel(const SIPAR& sPar) {
  // Copying the shape brings along its strides, which CheckSel later compares. Only the index
  // range of each dimension is set anew.
  SBTARR sSel = sPar.sShape;
  for (int k = 0; k < sSel.nDim; ++k) {
    SBTSUB& s = sSel.sSub[k];
    s.iFlags = 0;
    s.iLow = 0;
    s.iHigh = s.nCount - 1;
    s.iStep = 1;
  }
  return sSel;
}

// A selection must match the parameter's shape and stay inside its extents.
[[nodiscard]] int CheckSel(const SIPAR& sPar, const SBTARR& sSel) {
  if (sSel.nDim != sPar.sShape.nDim) return IparErr(kIparErrDim);
  for (int k = 0; k < sSel.nDim; ++k) {
    const SBTSUB& s = sSel.sSub[k];
    const SBTSUB& sExt = sPar.sShape.sSub[k];
    if (s.nCount < 1 || s.iStep < 1 || s.iLow < 0 || s.iStride != sExt.iStride ||
        static_cast<int64_t>(s.iLow) + static_cast<int64_t>(s.nCount - 1) * s.iStep >= sExt.nCount)
      return IparErr(kIparErrSubs);
  }
  return 0;
}

// A scalar has no dimensions, so the empty product 1 makes it a selection of one element.
int64_t SelCount(const SBTARR& sSel) {
  int64_t n = 1;
  for (int k = 0; k < sSel.nDim; ++k) n *= sSel.sSub[k].nCount;
  return n;
}

// Calls fElem(offset) for every selected element, last subscript fastest.
template <class F>
void ForEachSel(const SBTARR& sSel, F fElem) {
  // Works like an odometer: iPos counts the steps taken in each dimension, and the offset is the
  // sum of (low + position * step) * stride. For row 2 of a 2 by 3 array the strides are 3 and 1
  // and the lows 1 and 0, which gives offsets 3, 4, 5. A scalar yields the single offset 0.
  std::array<int, kBtMaxDim> iPos{};
  const int64_t n = SelCount(sSel);
  for (int64_t e = 0; e < n; ++e) {
    std::size_t nOff = 0;
    for (int k = 0; k < sSel.nDim; ++k) {
      const SBTSUB& s = sSel.sSub[k];
      nOff += static_cast<std::size_t>(s.iLow + iPos[k] * s.iStep) *
              static_cast<std::size_t>(s.iStride);
    }
    fElem(nOff);
    for (int k = sSel.nDim - 1; k >= 0; --k) {
      // A dimension that has not run out ends the carry. One that has goes back to 0 and the next
      // dimension to the left advances.
      if (++iPos[k] < sSel.sSub[k].nCount) break;
      iPos[k] = 0;
    }
  }
}

// Converting a double outside the int32 range is undefined in C++, hence the limits before the
// cast. In range, the fraction is cut towards zero: -2.7 becomes -2.
int32_t ClampToLong(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// Expects a boolean, short or long record, since the default branch writes four bytes. A short
// wraps instead of saturating: 70000 is stored as 70000 - 65536 = 4464. The bytes are copied with
// memcpy because the buffer is untyped.
void StoreLong(SIPAR& sPar, std::size_t nOff, int32_t l) {
  unsigned char* p = sPar.cData.data() + nOff * static_cast<std::size_t>(sPar.iSize);
  switch (sPar.iType) {
    case kIparBool:
      *p = l != 0 ? 1 : 0;
      break;
    case kIparShort: {
      // The low 16 bits, as a two's complement short.
      uint16_t u = static_cast<uint16_t>(static_cast<uint32_t>(l) & 0xFFFFu);
      std::memcpy(p, &u, sizeof u);
      break;
    }
    default:
      std::memcpy(p, &l, sizeof l);
      break;
  }
}

void StoreDouble(SIPAR& sPar, std::size_t nOff, double d) {
  unsigned char* p = sPar.cData.data() + nOff * static_cast<std::size_t>(sPar.iSize);
  switch (sPar.iType) {
    case kIparFloat: {
      float f = std::isnan(d)
                    ? static_cast<float>(d)
                    : static_cast<float>(std::clamp(d, -double{FLT_MAX}, double{FLT_MAX}));
      std::memcpy(p, &f, sizeof f);
      break;
    }
    case kIparDouble:
      std::memcpy(p, &d, sizeof d);
      break;
    default:
      StoreLong(sPar, nOff, ClampToLong(d));
      break;
  }
}

double LoadDouble(const SIPAR& sPar, std::size_t nOff) {
  const unsigned char* p = sPar.cData.data() + nOff * static_cast<std::size_t>(sPar.iSize);
  switch (sPar.iType) {
    case kIparBool:
      return *p;
    case kIparShort: {
      int16_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case kIparLong: {
      int32_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case kIparFloat: {
      float v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    default: {
      double v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
  }
}

// The result is used as a C string, which works because each text element has one byte more than
// its text and that byte stays zero.
const char* TextAt(const SIPAR& sPar, std::size_t nOff) {
  return reinterpret_cast<const char*>(sPar.cData.data() +
                                       nOff * static_cast<std::size_t>(sPar.iSize));
}

// One element in the listing's form ("%d", "%ld", "%.7G", "%.16G", '%s').
std::string ElemText(const SIPAR& sPar, std::size_t nOff) {
  switch (sPar.iType) {
    case kIparBool:
    case kIparShort:
      return Format("%d", static_cast<int>(LoadDouble(sPar, nOff)));
    case kIparLong:
      return Format("%ld", static_cast<long>(LoadDouble(sPar, nOff)));
    case kIparFloat:
      return Format("%.7G", LoadDouble(sPar, nOff));
    case kIparDouble:
      return Format("%.16G", LoadDouble(sPar, nOff));
    default:
      return Format("'%s'", TextAt(sPar, nOff));
  }
}

// A scalar's value on its declaration line ("%d", "%G", '%s').
std::string ScalarText(const SIPAR& sPar) {
  if (sPar.iType > kIparDouble) return Format("'%s'", TextAt(sPar, 0));
  if (sPar.iType == kIparFloat || sPar.iType == kIparDouble)
    return Format("%G", LoadDouble(sPar, 0));
  return Format("%d", static_cast<int>(LoadDouble(sPar, 0)));
}

std::string TypeWord(const SIPAR& sPar) {
  switch (sPar.iType) {
    case kIparBool:
      return "boolean";
    case kIparShort:
      return "short";
    case kIparLong:
      return "long";
    case kIparFloat:
      return "float";
    case kIparDouble:
      return "double";
    default:
      return Format("char[%d]", sPar.iType);
  }
}

// A number gives the type directly; else a word recognised by its
// beginning; anything else is boolean. A number out of the 32-bit range
// gives -1, an invalid type.
int TypeFromText(const char* cType) {
  std::string_view c = TrimBlanks(cType != nullptr ? cType : "");
  int32_t l = 0;
  if (!c.empty()) {
    const int iRc = cn2l(c.data(), c.size(), &l);
    if (iRc == 0) return l;
    if (iRc == -2) return -1;
  }
  static constexpr std::pair<std::string_view, int> cWords[] = {
      {"bool", kIparBool},  {"short", kIparShort}, {"long", kIparLong},
      {"real", kIparFloat}, {"float", kIparFloat}, {"double", kIparDouble}};
  for (const auto& [cWord, iType] : cWords)
    if (StartsNoCase(c, cWord)) return iType;
  return kIparBool;
}

int SizeOfType(int iType) {
  switch (iType) {
    case kIparBool:
      return 1;
    case kIparShort:
      return 2;
    case kIparLong:
    case kIparFloat:
      return 4;
    case kIparDouble:
      return 8;
    default:
      // One extra byte for the terminator. _ipardef rejects lengths of INT_MAX and above
      // beforehand, so the addition can't overflow.
      return iType + 1;
  }
}

}  // namespace

std::list<SIPAR>& IparStore() { return lIpar; }

int IparPerLine(int iType) {
  switch (iType) {
    case kIparBool:
      return 40;
    case kIparShort:
      return 10;
    case kIparLong:
    case kIparFloat:
      return 7;
    case kIparDouble:
      return 4;
    default:
      return 1;
  }
}

std::string IparMsgLine(const char* cLabel, int iCode) {
  if (iCode == 0) return {};
  const char* cSubj = cLabel != nullptr ? cLabel : "";
  if (iCode == kIparErrSys || iCode == -kIparErrSys)
    return errno != 0 ? Format("<SYS> %s: %s", cSubj, std::strerror(errno)) : std::string();
  const int iIdx = -iCode;
  std::string_view cText = cIparMsg[iIdx >= 1 && iIdx < kIparErrCount ? iIdx : 0];
  return Format("<E> %s: %.*s", cSubj, static_cast<int>(cText.size()), cText.data());
}

namespace {

// Adds the line of a failure to what the caller is told, errno kept.
void Say(IparMsgs* pMsg, const char* cLabel, int iCode) {
  if (pMsg == nullptr) return;
  const int iErrno = errno;
  if (std::string cLine = IparMsgLine(cLabel, iCode); !cLine.empty())
    pMsg->push_back({true, false, std::move(cLine)});
  errno = iErrno;
}

}  // namespace

SIPAR* _iparptr(const char* cRef, int iFlags, int* pStatus) {
  TraceScope sTr("ipar(_iparptr)", iFlags);
  int iDummy = 0;
  int& iStatus = pStatus != nullptr ? *pStatus : iDummy;
  SBTARR sArr;
  std::string_view cName;
  iStatus = ReadRef(cRef, sArr, cName);
  if (iStatus != 0) return nullptr;
  SIPAR* p = Find(cName);
  if (p == nullptr) iStatus = IparErr(kIparErrNotFound);
  return p;
}

void* _ipar(const char* cName, int iFlags) {
  int iStatus = 0;
  SIPAR* p = _iparptr(cName, iFlags, &iStatus);
  // Points into the record's own buffer. _iparputd writes into that buffer in place, but an
  // assignment from text swaps in a new one, so the pointer must be fetched again after _iparval
  // or _iparvalsel.
  return p != nullptr ? static_cast<void*>(p->cData.data()) : nullptr;
}

SIPAR* _ipardef(const char* cRef, const char* cType, const char* cInit, const char* cComment,
                int iFlags, int* pStatus, IparMsgs* pMsg) {
  TraceScope sTr("ipar(_ipardef)", iFlags);
  int iDummy = 0;
  int& iStatus = pStatus != nullptr ? *pStatus : iDummy;
  auto Fail = [&](int iRc) -> SIPAR* {
    iStatus = iRc;
    if (iRc < 0) Say(pMsg, "ipar(_ipardef)", iRc);
    return nullptr;
  };

  SBTARR sArr;
  std::string_view cName;
  bool bTooLarge = false;
  if (int iRc = ReadRef(cRef, sArr, cName, &bTooLarge); iRc != 0) {
    if (!bTooLarge) return Fail(IparErr(kIparErrName));
    errno = ENOMEM;
    return Fail(IparErr(kIparErrSys));
  }
  for (int k = 0; k < sArr.nDim; ++k)
    if (sArr.sSub[k].iFlags & kBtSubSym) return Fail(IparErr(kIparErrName));
  for (int k = 0; k < sArr.nDim; ++k)
    if (sArr.sSub[k].iFlags != 0) return Fail(IparErr(kIparErrSubs));
  if (Find(cName) != nullptr) return Fail(1);

  SIPAR sNew;
  sNew.cName = cName;
  strupr(sNew.cName);
  sNew.iType = TypeFromText(cType);
  // A text of n characters takes n + 1 bytes an element, which must fit the
  // store's limit.
  if (sNew.iType < 0 || sNew.iType >= kMaxBytes) return Fail(IparErr(kIparErrType));
  sNew.iSize = SizeOfType(sNew.iType);
  sNew.sShape = SBTARR{};
  sNew.sShape.nDim = sArr.nDim;
  for (int k = 0; k < sArr.nDim; ++k) {
    SBTSUB& s = sNew.sShape.sSub[k];
    s.iHigh = sArr.sSub[k].nCount - 1;
    s.nCount = sArr.sSub[k].nCount;
  }
  if (btreearrShape(sNew.sShape, 0) != 0 ||
      static_cast<int64_t>(sNew.sShape.nCount) * sNew.iSize > kMaxBytes) {
    errno = ENOMEM;
    return Fail(IparErr(kIparErrSys));
  }
  try {
    sNew.cData.assign(static_cast<std::size_t>(sNew.sShape.nCount) * sNew.iSize, 0);
    if (cInit != nullptr && !TrimBlanks(cInit).empty())
      if (int iRc = _iparval(&sNew, cInit, iFlags & kFlgTrace, pMsg); iRc != 0) return Fail(iRc);
    if (cComment != nullptr) sNew.cComment = cComment;
    sNew.iFlags = static_cast<uint8_t>(iFlags & (kIparReadOnly | kIparDynamic));
    std::list<SIPAR>& lStore = IparStore();
    lStore.push_back(std::move(sNew));
    iStatus = 0;
    return &lStore.back();
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return Fail(IparErr(kIparErrSys));
  }
}

int _iparsel(const SIPAR& sPar, const SBTARR& sRef, SBTARR& sSel, int iFlags) {
  TraceScope sTr("ipar(_iparsel)", iFlags);
  if (sRef.nDim == 0) {
    sSel = WholeSel(sPar);
    return 0;
  }
  if (sRef.nDim != sPar.sShape.nDim) return IparErr(kIparErrDim);
  // Starts from the full extents, so "*" needs no work and the strides are already the
  // parameter's. The result is built aside, which leaves sSel untouched on failure.
  SBTARR sNew = WholeSel(sPar);
  for (int k = 0; k < sRef.nDim; ++k) {
    const SBTSUB& sR = sRef.sSub[k];
    SBTSUB& s = sNew.sSub[k];
    const int nExt = sPar.sShape.sSub[k].nCount;
    if (sR.iFlags & kBtSubSym) return IparErr(kIparErrSubs);
    if (sR.iFlags & kBtSubAll) continue;
    if (sR.iFlags & kBtSubRange) {
      s.iLow = sR.iLow;
      s.iStep = sR.iStep;
      s.nCount = sR.nCount;
    } else {
      // The number 3 was read as the extent 0..2, so its high end 2 is the 0-based index of
      // element 3.
      s.iLow = sR.iHigh;  // a plain number n selects element n
      s.iStep = 1;
      s.nCount = 1;
    }
    if (s.iLow < 0 || s.nCount < 1 || s.iStep < 1 ||
        static_cast<int64_t>(s.iLow) + static_cast<int64_t>(s.nCount - 1) * s.iStep >= nExt)
      return IparErr(kIparErrSubs);
    // The last index really reached, not the end that was written: low 0, step 2 and count 5 give
    // 8, which _iparlst shows as 1..9 BY 2.
    s.iHigh = s.iLow + (s.nCount - 1) * s.iStep;
  }
  // Fits an int because no count exceeds its extent and the product of the extents was checked at
  // creation.
  sNew.nCount = static_cast<int>(SelCount(sNew));
  sSel = sNew;
  return 0;
}

int _iparval(SIPAR* pPar, const char* cText, int iFlags, IparMsgs* pMsg) {
  TraceScope sTr("ipar(_iparval)", iFlags);
  if (pPar == nullptr) {
    Say(pMsg, "ipar(_iparval)", IparErr(kIparErrPointer));
    return IparErr(kIparErrPointer);
  }
  return _iparvalsel(pPar, WholeSel(*pPar), cText, iFlags & kFlgTrace, pMsg);
}

int _iparvalsel(SIPAR* pPar, const SBTARR& sSel, const char* cText, int iFlags, IparMsgs* pMsg) {
  TraceScope sTr("ipar(_iparvalsel)", iFlags);
  auto Fail = [pMsg](int iRc) {
    Say(pMsg, "ipar(_iparval)", iRc);
    return iRc;
  };
  if (pPar == nullptr || cText == nullptr) return Fail(IparErr(kIparErrPointer));
  SIPAR& sPar = *pPar;
  if (int iRc = CheckSel(sPar, sSel); iRc != 0) return Fail(iRc);
  const int nSel = static_cast<int>(SelCount(sSel));
  const std::size_t nLen = std::strlen(cText);
  const bool bText = sPar.iType > kIparDouble;
  const bool bReal = sPar.iType == kIparFloat || sPar.iType == kIparDouble;

  // Count first; one more than needed is enough to know there is a surplus.
  const int iMax = nSel < INT_MAX ? nSel + 1 : INT_MAX;
  int nVal = bText   ? cn2vcn(cText, nLen, nullptr, nullptr, 1, iMax)
             : bReal ? cn2vd(cText, nLen, nullptr, 1, iMax)
                     : cn2vl(cText, nLen, nullptr, 1, iMax);
  if (nVal <= 0) return Fail(IparErr(kIparErrInit));
  if (nVal != nSel && pMsg != nullptr) {
    pMsg->push_back({false, false,
                     nVal < nSel ? "<W> less data than expected" : "<W> extraneous data ignored"});
    pMsg->push_back({false, true, cText});
  }

  try {
    // Converted aside, so that a failure leaves the parameter as it was;
    // values not given stay 0 (empty texts).
    std::vector<unsigned char> cNew = sPar.cData;
    SIPAR sView;
    sView.iType = sPar.iType;
    sView.iSize = sPar.iSize;
    sView.cData.swap(cNew);
    std::size_t i = 0;
    int iRc = 0;
    if (bText) {
      std::vector<const char*> pStart(static_cast<std::size_t>(nSel), nullptr);
      std::vector<std::size_t> nItem(static_cast<std::size_t>(nSel), 0);
      iRc = cn2vcn(cText, nLen, pStart.data(), nItem.data(), 1, nSel);
      if (iRc >= 0) {
        ForEachSel(sSel, [&](std::size_t nOff) {
          char* p = reinterpret_cast<char*>(sView.cData.data() + nOff * sView.iSize);
          std::memset(p, 0, static_cast<std::size_t>(sView.iSize));
          if (pStart[i] != nullptr)
            std::memcpy(p, pStart[i], std::min(nItem[i], static_cast<std::size_t>(sView.iType)));
          ++i;
        });
      }
    } else if (bReal) {
      std::vector<double> dVal(static_cast<std::size_t>(nSel), 0.0);
      iRc = cn2vd(cText, nLen, dVal.data(), 1, nSel);
      if (iRc >= 0)
        ForEachSel(sSel, [&](std::size_t nOff) { StoreDouble(sView, nOff, dVal[i++]); });
    } else {
      std::vector<int32_t> lVal(static_cast<std::size_t>(nSel), 0);
      iRc = cn2vl(cText, nLen, lVal.data(), 1, nSel);
      if (iRc >= 0) ForEachSel(sSel, [&](std::size_t nOff) { StoreLong(sView, nOff, lVal[i++]); });
    }
    if (iRc < 0) return Fail(IparErr(kIparErrInit));
    sPar.cData.swap(sView.cData);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return Fail(IparErr(kIparErrSys));
  }
  return 0;
}

int _iparputd(SIPAR& sPar, const SBTARR& sSel, std::span<const double> dVal, int iFlags) {
  TraceScope sTr("ipar(_iparputd)", iFlags);
  if (sPar.iType > kIparDouble) return IparErr(kIparErrType);
  if (int iRc = CheckSel(sPar, sSel); iRc != 0) return iRc;
  std::size_t i = 0;
  ForEachSel(sSel, [&](std::size_t nOff) {
    // Writes straight into the parameter. When the values run out, the remaining selected elements
    // keep their contents, unlike in _iparvalsel, and i ends as the number written.
    if (i < dVal.size()) StoreDouble(sPar, nOff, dVal[i++]);
  });
  return static_cast<int>(i);
}

int _ipargetd(const SIPAR& sPar, int iOffset, double* pOut, int iFlags) {
  TraceScope sTr("ipar(_ipargetd)", iFlags);
  if (pOut == nullptr) return IparErr(kIparErrPointer);
  if (sPar.iType > kIparDouble) return IparErr(kIparErrType);
  // The offset is flat and 0-based: in a 3 by 4 array, element (2,3) is 1 * 4 + 2 = 6. The second
  // test also holds the element's end against the real buffer size.
  if (iOffset < 0 || iOffset >= sPar.sShape.nCount ||
      static_cast<std::size_t>(iOffset + 1) * sPar.iSize > sPar.cData.size())
    return IparErr(kIparErrSubs);
  *pOut = LoadDouble(sPar, static_cast<std::size_t>(iOffset));
  return 0;
}

int _ipardel(const char* cName, int iFlags) {
  TraceScope sTr("ipar(_ipardel)", iFlags);
  int iStatus = 0;
  SIPAR* p = _iparptr(cName, iFlags & kFlgTrace, &iStatus);
  if (p == nullptr) return iStatus;
  // Tested before the read-only flag, so a parameter that is read-only but not dynamic reports the
  // static error.
  if ((p->iFlags & kIparDynamic) == 0) return IparErr(kIparErrStatic);
  if (p->iFlags & kIparReadOnly) return IparErr(kIparErrReadOnly);
  (void)RemNode(IparStore(), p);
  return 0;
}

void _iparfr(SIPAR& sPar, int iFlags) {
  TraceScope sTr("ipar(_iparfr)", iFlags);
  // Resets the record to its defaults but leaves it in the list; taking it out is done by
  // _ipardel.
  sPar = SIPAR{};
}

int _iparfmt(const SIPAR& sPar, const SBTARR& sSel, FILE* pFile, int iFlags,
             std::vector<std::string>* pLines) {
  TraceScope sTr("ipar(_iparfmt)", iFlags);
  if (int iRc = CheckSel(sPar, sSel); iRc != 0) return iRc;
  const int nPer = IparPerLine(sPar.iType);
  const bool bText = sPar.iType > kIparDouble;
  // A row is the selected run of the last subscript; it starts a new line.
  const int nRow = sSel.nDim > 0 ? sSel.sSub[sSel.nDim - 1].nCount : 1;
  int iFail = 0;
  auto Emit = [&](const std::string& cLine) {
    if (pFile != nullptr) {
      if (std::fprintf(pFile, "%s\n", cLine.c_str()) < 0) iFail = IparErr(kIparErrSys);
    } else if (pLines != nullptr) {
      pLines->push_back(cLine);
    }
  };
  std::string cLine;
  int nInLine = 0, nInRow = 0;
  ForEachSel(sSel, [&](std::size_t nOff) {
    cLine += ElemText(sPar, nOff);
    if (!bText) cLine += ' ';
    ++nInRow;
    if (++nInLine == nPer || nInRow == nRow) {
      Emit(cLine);
      cLine.clear();
      nInLine = 0;
      if (nInRow == nRow) nInRow = 0;
    }
  });
  return iFail;
}

int _iparlst(const char* cRef, std::vector<std::string>& cLines, int iFlags) {
  TraceScope sTr("ipar(_iparlst)", iFlags);
  SBTARR sRef;
  std::string_view cName;
  if (int iRc = ReadRef(cRef, sRef, cName); iRc != 0) return iRc;
  SIPAR* p = Find(cName);
  if (p == nullptr) return IparErr(kIparErrNotFound);
  SBTARR sSel;
  if (int iRc = _iparsel(*p, sRef, sSel, iFlags & kFlgTrace); iRc != 0) return iRc;

  std::string cDecl = p->cName;
  if (sSel.nDim > 0) {
    cDecl += '(';
    for (int k = 0; k < sSel.nDim; ++k) {
      const SBTSUB& s = sSel.sSub[k];
      if (k > 0) cDecl += ',';
      cDecl += Format("%d", s.iLow + 1);
      if (s.nCount > 1) cDecl += Format("..%d", s.iHigh + 1);
      if (s.iStep != 1) cDecl += Format(" BY %d", s.iStep);
    }
    cDecl += ')';
  }
  std::string cLine = cDecl + ' ' + TypeWord(*p) + ' ';
  if (sSel.nDim == 0) cLine += ScalarText(*p) + ' ';
  if (!p->cComment.empty()) cLine += "         /* " + p->cComment;
  cLines.push_back(std::move(cLine));
  if (sSel.nDim > 0 && (iFlags & kIparLstDecl) == 0)
    return _iparfmt(*p, sSel, nullptr, iFlags & kFlgTrace, &cLines);
  return 0;
}

}  // namespace hv
