// The global parameter commands and the parameter file format. A file holds
// one entry per parameter: a declaration line with the extents, an optional
// "* comment" line and the value rows. It carries no types, so reading assigns
// to parameters that exist already, and only when their shape matches.
#include "cmd/iparcmd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <string>

#include "cmd/cmd.h"
#include "cmd/message.h"
#include "util/files.h"
#include "util/msgline.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

namespace {

constexpr const char* cLabelRd = "ipar(_iparrd)";
constexpr const char* cLabelWr = "ipar(_iparwr)";

// A real in the row format ("%.7G" for floats, "%.16G" for doubles), with
// more digits only where those would not read back to the same value.
std::string RealText(double d, bool bFloat) {
  char cBuf[40];
  const int nFirst = bFloat ? 7 : 16;
  const int nLast = bFloat ? 9 : 17;
  for (int nDig = nFirst; nDig <= nLast; ++nDig) {
    std::snprintf(cBuf, sizeof cBuf, "%.*G", nDig, d);
    if (bFloat ? std::strtof(cBuf, nullptr) == static_cast<float>(d)
               : std::strtod(cBuf, nullptr) == d)
      break;
  }
  return cBuf;
}

// One element as it is written to a file.
std::string ElemFileText(const SIPAR& sPar, int iOff) {
  if (sPar.iType > kIparDouble) {
    const char* c = reinterpret_cast<const char*>(sPar.cData.data() +
                                                  static_cast<std::size_t>(iOff) * sPar.iSize);
    // A text holding a single quote is written in double quotes, so that it
    // reads back whole.
    const char cQuote = std::strchr(c, '\'') != nullptr ? '"' : '\'';
    return std::string(1, cQuote) + c + cQuote;
  }
  double d = 0;
  (void)_ipargetd(sPar, iOff, &d, 0);
  char cBuf[40];
  switch (sPar.iType) {
    case kIparFloat:
      return RealText(d, true);
    case kIparDouble:
      return RealText(d, false);
    case kIparLong:
      std::snprintf(cBuf, sizeof cBuf, "%ld", static_cast<long>(d));
      return cBuf;
    default:
      std::snprintf(cBuf, sizeof cBuf, "%d", static_cast<int>(d));
      return cBuf;
  }
}

// The value rows of a whole parameter: a row is one run of the last
// subscript, broken into lines of the type's count.
int WriteRows(const SIPAR& sPar, std::FILE* pFile) {
  const int nPer = IparPerLine(sPar.iType);
  const bool bText = sPar.iType > kIparDouble;
  const int nRow = sPar.sShape.nDim > 0 ? sPar.sShape.sSub[sPar.sShape.nDim - 1].nCount : 1;
  std::string cLine;
  int nInLine = 0, nInRow = 0;
  for (int e = 0; e < sPar.sShape.nCount; ++e) {
    cLine += ElemFileText(sPar, e);
    if (!bText) cLine += ' ';
    ++nInRow;
    if (++nInLine == nPer || nInRow == nRow) {
      if (std::fprintf(pFile, "%s\n", cLine.c_str()) < 0) return -kIparErrSys;
      cLine.clear();
      nInLine = 0;
      if (nInRow == nRow) nInRow = 0;
    }
  }
  return 0;
}

// Reads a text as a reference; kIparErrName (negative) for a wildcard or a
// symbolic subscript, 1 when it is not a reference at all, else 0.
int LineRef(std::string_view cLine, SBTARR& sArr) {
  int iRc = btreearr(cLine.data(), cLine.size(), &sArr, 0);
  if (iRc <= 0 || sArr.nLen == 0) return 1;
  if ((sArr.iFlags & kBtArrWild) != 0) return -kIparErrName;
  for (int k = 0; k < sArr.nDim; ++k)
    if ((sArr.sSub[k].iFlags & kBtSubSym) != 0) return -kIparErrName;
  return 0;
}

// A declaration matches a parameter when it has as many subscripts, each a
// plain extent equal to the parameter's.
bool SameShape(const SIPAR& sPar, const SBTARR& sDecl) {
  if (sDecl.nDim != sPar.sShape.nDim) return false;
  for (int k = 0; k < sDecl.nDim; ++k)
    if (sDecl.sSub[k].iFlags != 0 || sDecl.sSub[k].nCount != sPar.sShape.sSub[k].nCount)
      return false;
  return true;
}

int Fail(const char* cLabel, int iRc) {
  _iparemsg(cLabel, iRc);
  return iRc;
}

}  // namespace

void _iparemsg(const char* cLabel, int iCode) {
  const int iErrno = errno;
  if (const std::string cLine = IparMsgLine(cLabel, iCode); !cLine.empty()) {
    std::fprintf(stderr, "%s\n", cLine.c_str());
    std::fflush(stderr);
    _prtcl(cLine, kPrtFile);
    MsgNoteLine(cLine);
  }
  errno = iErrno;
}

void IparSay(const IparMsgs& vMsg) {
  for (const SIPARMSG& s : vMsg) {
    if (s.bError) {
      std::fprintf(stderr, "%s\n", s.cLine.c_str());
      _prtcl(s.cLine, kPrtFile);
      MsgNoteLine(s.cLine);
    } else {
      _prtcl(s.cLine, kPrtTerm | kPrtFile | (s.bNoStamp ? kPrtNoStamp : 0));
    }
  }
}

void IparSayLines(const std::vector<std::string>& cLines) {
  for (const std::string& c : cLines) _prtcl(c, kPrtTerm | kPrtFile);
}

std::string IparFileName(std::string_view cUser, std::string_view cPds, std::string_view cMember,
                         std::string_view cNames, std::string_view cParName) {
  std::string cMem;
  if (!cMember.empty()) {
    cMem = cMember;
  } else if (!cNames.empty() && cNames.front() == '*') {
    std::time_t t = std::time(nullptr);
    struct tm sTm {};
    localtime_r(&t, &sTm);
    char cBuf[16];
    std::strftime(cBuf, sizeof cBuf, "%y%m%d", &sTm);
    cMem = cBuf;
  } else {
    cMem = cParName;
    strlwr(cMem);
  }
  std::string cOut;
  (void)strmfn(cOut, cUser, cPds, cMem, "ipar");
  return cOut;
}

int _iparwr(const char* cName, std::FILE* pFile, int iFlags) {
  TraceScope sTr(cLabelWr, iFlags);
  if (pFile == nullptr) return Fail(cLabelWr, -kIparErrPointer);
  int iStatus = 0;
  SIPAR* pPar = _iparptr(cName, iFlags & kFlgTrace, &iStatus);
  if (pPar == nullptr) return Fail(cLabelWr, iStatus);
  SBTARR sRef;
  if (LineRef(cName, sRef) != 0) return Fail(cLabelWr, -kIparErrName);

  std::string cDecl = pPar->cName;
  if (pPar->sShape.nDim > 0) {
    for (int k = 0; k < pPar->sShape.nDim; ++k) {
      const SBTSUB& s = pPar->sShape.sSub[k];
      cDecl += k == 0 ? "(" : ",";
      cDecl += std::to_string(s.nCount);
      if (s.iStep != 1) cDecl += " BY " + std::to_string(s.iStep);
    }
    cDecl += ')';
  }
  errno = 0;
  if (std::fprintf(pFile, "%s\n", cDecl.c_str()) < 0 ||
      (!pPar->cComment.empty() && std::fprintf(pFile, "* %s\n", pPar->cComment.c_str()) < 0) ||
      WriteRows(*pPar, pFile) != 0)
    return Fail(cLabelWr, -kIparErrSys);
  return 0;
}

int _iparrd(const char* cName, std::string_view cText, int iFlags) {
  TraceScope sTr(cLabelRd, iFlags);
  if (cName == nullptr || cText.data() == nullptr) return Fail(cLabelRd, -kIparErrPointer);
  const bool bList = (iFlags & kIparRdList) != 0;
  SBTARR sWant;
  if (LineRef(cName, sWant) != 0) return Fail(cLabelRd, -kIparErrName);
  const std::string_view cWant(cName + sWant.iPos, static_cast<std::size_t>(sWant.nLen));
  int iWantStatus = 0;
  SIPAR* pWant = _iparptr(cName, iFlags & kFlgTrace, &iWantStatus);

  enum { kComment, kThis, kOther, kData };
  // New state by line kind and state; -1 is a file syntax error, -2 ends
  // the entry.
  static constexpr int iNext[4][7] = {
      {1, 3, 4, 3, 5, 5, 5},      // comment
      {2, 2, -1, 2, -1, -1, -1},  // this declaration
      {3, 3, -2, 3, -2, -2, -2},  // other declaration
      {3, 3, 6, 3, 6, 6, 6},      // data
  };
  int iState = 0;
  bool bFound = false;
  bool bComment = false;
  std::string cComment;
  std::string cValues;
  for (const STXTLINE& sLine : TxtLines(cText)) {
    const std::string_view cLine = sLine.cText;
    const std::string_view cBody = TrimBlanks(cLine);
    int iKind = kData;
    SBTARR sDecl;
    if (!cBody.empty() && cBody.front() == '*') {
      iKind = kComment;
    } else if (!cBody.empty()) {
      const int iRef = LineRef(cBody, sDecl);
      if (iRef < 0) return Fail(cLabelRd, iRef);
      if (iRef == 0) {
        // A declaration names this parameter when the wanted name begins
        // with it and, in the store, it does not stand for another one.
        const std::string cDeclName(cBody.substr(static_cast<std::size_t>(sDecl.iPos),
                                                 static_cast<std::size_t>(sDecl.nLen)));
        int iSt = 0;
        const bool bThis = StartsNoCase(cWant, cDeclName) &&
                           (pWant == nullptr || _iparptr(cDeclName.c_str(), 0, &iSt) == pWant);
        iKind = bThis ? kThis : kOther;
      }
    }
    const int iNew = iNext[iKind][iState];
    if (iNew == -1) return Fail(cLabelRd, -kIparErrFile);
    if (iNew == -2) break;
    const bool bEntry = iState == 2 || iState >= 4;
    if (iKind == kComment && iState == 0) {
      _prtcl(cBody.substr(1), kPrtTerm);
    } else if (iKind == kThis) {
      if (pWant == nullptr) return Fail(cLabelRd, iWantStatus);
      if ((pWant->iFlags & kIparReadOnly) != 0) return Fail(cLabelRd, -kIparErrReadOnly);
      if (!SameShape(*pWant, sDecl)) return Fail(cLabelRd, -kIparErrAttr);
      bFound = true;
    } else if (bEntry && bList) {
      _prtcl(cLine, kPrtTerm);
    } else if (iKind == kComment && iState == 2) {
      bComment = true;
      cComment = TrimBlanks(cBody.substr(1));
    } else if (iKind == kData && bEntry) {
      cValues += ' ';
      cValues += cLine;
    }
    iState = iNew;
  }
  if (!bFound || bList) return 0;
  // The values are assigned whole or not at all; the comment goes with them.
  IparMsgs vMsg;
  const int iVal = _iparval(pWant, cValues.c_str(), iFlags & kFlgTrace, &vMsg);
  IparSay(vMsg);
  if (iVal != 0) return Fail(cLabelRd, iVal);
  if (bComment) pWant->cComment = cComment;
  return 0;
}

int _iparcmd(std::span<void* const> pVal) {
  const int iFlags = CmdSwitch(pVal, kIparArgDebug) != 0 ? kFlgTrace : 0;
  TraceScope sTr("iparcmd", iFlags);
  // Every failure ends the command; the handler's result itself is unused.
  auto Stop = [](const char* cLabel, int iRc) {
    _iparemsg(cLabel, iRc);
    return 0;
  };
  constexpr const char* cLabel = "iparcmd";
  if (CmdSwitch(pVal, kIparArgGraphic) != 0) return Stop("GRAPHIC", -kIparErrCmdPar);

  const std::string cValues(LTrimBlanks(CmdText(pVal, kIparArgValues)));
  const std::string cUser(TrimBlanks(CmdText(pVal, kIparArgUser)));
  const std::string cPds(TrimBlanks(CmdText(pVal, kIparArgPds)));
  const std::string cMember(TrimBlanks(CmdText(pVal, kIparArgMember)));
  const bool bDelete = CmdSwitch(pVal, kIparArgDelete) != 0;
  const bool bNoConfirm = CmdSwitch(pVal, kIparArgNoConfirm) != 0;
  bool bRead = CmdSwitch(pVal, kIparArgRead) != 0;
  const bool bSave = CmdSwitch(pVal, kIparArgSave) != 0;
  const bool bList = CmdSwitch(pVal, kIparArgList) != 0;
  const bool bImplicit = !bList && !bRead && !bSave && !bDelete && cValues.empty() &&
                         cUser.empty() && cPds.empty() && cMember.empty();
  int iRdFlags = iFlags;
  if (!cMember.empty() && !bRead && !bSave) {
    bRead = true;
    iRdFlags |= kIparRdList;
  }

  std::string cNames(LTrimBlanks(CmdText(pVal, kIparArgNames)));
  if (cNames.empty()) cNames.push_back('*');
  SBTARR sRef;
  int iLen = btreearr(cNames.c_str(), cNames.size(), &sRef, 0);
  if (iLen <= 0 || static_cast<std::size_t>(iLen) != cNames.size() || sRef.nLen == 0 ||
      (sRef.iFlags & kBtArrBracket) != 0)
    return Stop(cLabel, -kIparErrName);
  const std::string cPattern =
      cNames.substr(static_cast<std::size_t>(sRef.iPos), static_cast<std::size_t>(sRef.nLen));
  const std::string cSubs = cNames.substr(static_cast<std::size_t>(sRef.iPos + sRef.nLen));

  STXT sText;
  SafeFile sOut;  // the old file stays until the new one is complete
  std::list<SIPAR>& lStore = IparStore();
  for (auto it = lStore.begin(); it != lStore.end();) {
    SIPAR& sPar = *it;
    ++it;  // the parameter may be deleted below
    if (striwld(sPar.cName.c_str(), cPattern.c_str()) == 0) continue;
    const std::string cRef = sPar.cName + cSubs;

    if (bRead) {
      if (!sText) {
        const std::string cFile = IparFileName(cUser, cPds, cMember, cNames, sPar.cName);
        sText = utxt2mem(cFile.c_str());
        if (!sText) return Stop(cLabel, -kIparErrSys);
      }
      (void)_iparrd(sPar.cName.c_str(), sText.View(), iRdFlags);
    }
    if (!cValues.empty()) {
      SBTARR sSel;
      if (int iRc = _iparsel(sPar, sRef, sSel, iFlags & kFlgTrace); iRc != 0)
        return Stop(cLabel, iRc);
      IparMsgs vMsg;
      const int iVal = _iparvalsel(&sPar, sSel, cValues.c_str(), iFlags & kFlgTrace, &vMsg);
      IparSay(vMsg);
      if (iVal != 0) return Stop(cLabel, iVal);
    }
    if (bList || bImplicit) {
      std::vector<std::string> cLines;
      const int iLst =
          _iparlst(cRef.c_str(), cLines, (bList ? 0 : kIparLstDecl) | (iFlags & kFlgTrace));
      IparSayLines(cLines);
      if (iLst != 0) return Stop(cLabel, iLst);
    }
    if (bSave) {
      if (!sOut.IsOpen()) {
        const std::string cFile = IparFileName(cUser, cPds, cMember, cNames, sPar.cName);
        if (sOut.Open(cFile.c_str()) != 0 || sOut.Stream() == nullptr)
          return Stop(cLabel, -kIparErrSys);
      }
      if (int iRc = _iparwr(sPar.cName.c_str(), sOut.Stream(), iFlags & kFlgTrace); iRc != 0)
        return Stop(cLabel, iRc);
    }
    if (bDelete) {
      bool bYes = true;
      if (!bNoConfirm && _systso() != 0) {
        _prtcl(sPar.cName, kPrtTerm);
        bYes = _pyes("Delete") != 0;
      }
      if (bYes) {
        if (int iRc = _ipardel(sPar.cName.c_str(), iFlags & kFlgTrace); iRc != 0)
          return Stop(cLabel, iRc);
      }
    }
  }
  if (sOut.IsOpen() && sOut.Commit() != 0) return Stop(cLabel, -kIparErrSys);
  return 0;
}

int _ipardcl(std::span<void* const> pVal) {
  const int iFlags = CmdSwitch(pVal, kIparDclArgDebug) != 0 ? kFlgTrace : 0;
  TraceScope sTr("ipardcl", iFlags);
  const std::string cComment(TrimBlanks(CmdText(pVal, kIparDclArgComment)));
  int iStatus = 0;
  IparMsgs vMsg;
  SIPAR* pPar = _ipardef(CmdText(pVal, kIparDclArgNames), CmdText(pVal, kIparDclArgType),
                         CmdText(pVal, kIparDclArgInitialize), cComment.c_str(),
                         kIparDynamic | iFlags, &iStatus, &vMsg);
  IparSay(vMsg);
  if (pPar == nullptr) {
    _iparemsg("ipardcl", iStatus == 1 ? -kIparErrExists : iStatus);
    return 0;
  }
  if (CmdSwitch(pVal, kIparDclArgList) != 0) {
    const std::string cName = pPar->cName;
    std::vector<std::string> cLines;
    const int iLst = _iparlst(cName.c_str(), cLines, iFlags);
    IparSayLines(cLines);
    if (iLst != 0) _iparemsg("ipardcl", iLst);
  }
  return 0;
}

int _iparcnst(std::span<void* const> pVal) {
  const int iFlags = CmdSwitch(pVal, kIparConstArgDebug) != 0 ? kFlgTrace : 0;
  TraceScope sTr("iparcnst", iFlags);
  if (CmdLong(pVal, kIparConstArgType) > 0) {
    _iparemsg("TYPE", -kIparErrCmdPar);
    return 0;
  }
  for (const SIPAR& sPar : IparStore())
    if ((sPar.iFlags & kIparReadOnly) != 0) {
      std::vector<std::string> cLines;
      (void)_iparlst(sPar.cName.c_str(), cLines, iFlags);
      IparSayLines(cLines);
    }
  return 0;
}

int _iparhv(std::span<void* const> pVal) {
  (void)pVal;
  return 0;
}

int _iparop(std::span<void* const> pVal) {
  (void)pVal;
  return 0;
}

}  // namespace hv
