// The decoder: one typed or scripted line is matched against the registry,
// its values assigned to the command's parameters, the line protocolled and
// the handler called on a private copy. Also the interactive line reader and
// the interrupt poll.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "cmd/cmd.h"
#include "cmd/readline.h"
#include "util/sigscope.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

volatile std::sig_atomic_t iCmdBreak = 0;
volatile std::sig_atomic_t iCmdTerm = 0;

namespace {

CmdTerminateHook pTerminate = nullptr;

// CPU and wall-clock time since the previous reading; the report when TIME
// is on.
void CmdTakeTime() {
  sCMD.iCpuLast = itaskt(1000, &sCMD.sCpuMark);
  sCMD.iWallLast = ielpst(1000, &sCMD.sWallMark);
  sCMD.iCpuTotal += sCMD.iCpuLast;
  sCMD.iWallTotal += sCMD.iWallLast;
  if ((sCMD.lFlags & kCmdTimeOn) != 0) {
    char cBuf[96];
    std::snprintf(cBuf, sizeof cBuf, "CPUtime used since last command %9.3G secs %9.3G secs",
                  sCMD.iCpuLast * 0.001, sCMD.iCpuTotal * 0.001);
    _prtcl(cBuf, kPrtTerm | kPrtFile);
  }
}

}  // namespace

void CmdSetTerminateHook(CmdTerminateHook pHook) { pTerminate = pHook; }

void CmdPollInterrupt() {
  if (iCmdTerm != 0) {
    // Like the end of input: the protocol is kept only when the user asked.
    if (pTerminate != nullptr) pTerminate();
    (void)_cmdterm(nullptr, 0);
    std::exit(128 + iCmdTerm);
  }
  if (iCmdBreak == 0) return;
  iCmdBreak = 0;
  std::fflush(stdout);
  static constexpr char cBreak[] = "--- HVbreak ---\n";
  if (::write(1, cBreak, sizeof cBreak - 1) < 0) {
  }
  if (_pyes("<W> terminate session") == 0) throw Interrupted();
  // Ending at an interrupt discards the protocol.
  sCMD.lFlags &= ~kCmdKeepProt;
  if (pTerminate != nullptr) pTerminate();
  (void)_cmdterm(nullptr, 0);
  std::exit(1);
}

std::optional<std::string> _cmdget(std::string_view cPrompt) {
  std::optional<std::string> cLine;
  {
    SigIgnoreScope sIgn({SIGINT});
    cLine = readline(cPrompt);
  }
  if (!cLine) return cLine;
  std::size_t i = cLine->find_first_not_of(" \t");
  if (i == std::string::npos) return cLine;
  if ((*cLine)[i] == '*' || (*cLine)[i] == '?')
    cLine->resize(i);
  else
    add_history(std::string_view(*cLine).substr(i));
  return cLine;
}

namespace {

constexpr std::string_view cDecLabel = "cmddec";

// The message of a failed line: the line goes to the protocol as a comment
// first (unless quiet or already entered), then the message with its subject.
int DecFail(std::string_view cCmdLine, bool bProtocol, int iIdx, std::string_view cSubject) {
  if (bProtocol) _prtcl(cCmdLine, kPrtFile);
  const std::string cSubj(cSubject);
  SCMDERR sErr;
  sErr.rc = iIdx;
  sErr.msg = cSubj.c_str();
  _cmdError(&sErr, 0);
  return CmdErr(iIdx);
}

// The registered command that the command word names, aliases resolved, with
// its values set from the defaults. 0 or an error index; cSubject names the
// message's subject when it is not the decoder's label.
int CmdFind(std::string_view cWord, std::string_view cCmdLine, SCMDITEM*& pCmd,
            std::string_view& cSubject, int iSub) {
  if (cWord.find_first_of("()") != std::string_view::npos) return kCmdErrSyntax;
  pCmd = _cmditemListFindName(&sCMD.lCmds, cWord.data(), cWord.size(), iSub);
  if (pCmd != nullptr && !pCmd->alias.empty()) pCmd = pCmd->target;
  if (pCmd == nullptr) {
    cSubject = cCmdLine;
    return kCmdErrNotFound;
  }
  if (pCmd->efct == nullptr) return kCmdErrHandler;
  if (pCmd->npar > kCmdMaxPar) return kCmdErrMaxPar;
  if (_cmditemDefault2Value(pCmd, iSub) != 0) return kCmdErrDefault2Value;
  return 0;
}

// A "$" parameter: its default tells a handler shared by several commands
// which one runs.
bool IsFixed(const SCMDITEM& sPar) { return !sPar.cname.empty() && sPar.cname.front() == '$'; }

// Whether a word names a file: an existing file that is no directory, or a
// name in an existing directory (a file about to be written).
bool NamesFile(const std::string& cWord) {
  struct stat sSt {};
  if (::stat(cWord.c_str(), &sSt) == 0) return !S_ISDIR(sSt.st_mode);
  const std::size_t iSlash = cWord.rfind('/');
  if (iSlash == std::string::npos || iSlash == 0) return false;
  return ::stat(cWord.substr(0, iSlash).c_str(), &sSt) == 0 && S_ISDIR(sSt.st_mode);
}

// After "/" every word is a parameter name, so a file name that begins with
// "/" (or follows an option) is read as options. When the unknown keyword
// starting at b begins such a file name and the command takes a text before
// its options, the hint is the line with the name quoted there; else empty.
// iLine is where the command word starts, iKeys the "/" that began the
// keyword part.
std::string FileHint(const SCMDITEM& sCmd, std::string_view s, std::size_t iLine, std::size_t iKeys,
                     std::size_t b) {
  const bool bTakesText =
      std::any_of(sCmd.params.begin(), sCmd.params.end(), [](const SCMDITEM& p) {
        return (p.lflag & (kItemRequired | kItemPositional)) != 0 &&
               (p.ltype == kItemFile || p.ltype == kItemChar);
      });
  if (!bTakesText) return {};
  const std::size_t w = b > iKeys && s[b - 1] == '/' ? b - 1 : b;
  std::size_t e = w;
  while (e < s.size() && !IsBlank(s[e])) ++e;
  const std::string cWord(s.substr(w, e - w));
  if (cWord.find_first_of("()|") != std::string::npos || !NamesFile(cWord)) return {};
  const char q = cWord.find('\'') == std::string::npos ? '\'' : '"';
  if (cWord.find(q) != std::string::npos) return {};
  std::string cHead(TrimBlanks(s.substr(iLine, iKeys - iLine)));
  std::string cRest(s.substr(iKeys, w - iKeys));
  cRest += s.substr(e);
  cHead += ' ';
  cHead += q + cWord + q;
  if (std::string_view cTail = TrimBlanks(cRest); !cTail.empty()) {
    cHead += ' ';
    cHead += cTail;
  }
  return "\"" + cWord +
         "\" names a file, but after \"/\" it is read as options: quote it: " + cHead;
}

// The parameter part of the line (from p on): positional tokens, "|"
// tokens, then "/" keywords, assigned to the command's values. With bFixed
// the line may not give a "$" parameter. 0 or an error index, with cSubject
// as for CmdFind and, for an unknown keyword that begins a file name, cHint
// saying how to give it (FileHint).
int CmdAssign(SCMDITEM& sCmd, std::string_view s, std::size_t iLine, std::size_t p,
              std::string_view& cSubject, std::string& cHint, bool bFixed, int iSub) {
  const std::size_t n = s.size();
  auto itCur = sCmd.params.begin();
  int nPos = 0;
  std::size_t iKeys = n;
  enum { kPlain, kBar, kKeyword } iMode = kPlain;
  const bool bSlash = sCmd.noptpar > 0;
  const bool bWhole = sCmd.params.size() == 1 &&
                      (sCmd.params.front().lflag & (kItemRequired | kItemPositional)) != 0;
  auto FailAt = [&](int iIdx, std::size_t b) {
    cSubject = s.substr(b);
    return iIdx;
  };
  for (;;) {
    while (p < n && IsBlank(s[p])) ++p;
    if (p == n) break;
    const char c = s[p];
    if (iMode != kKeyword && c == '|') {
      iMode = kBar;
      ++p;
      continue;
    }
    if (c == '/' && bSlash) {
      if (iMode != kKeyword) iKeys = p;
      iMode = kKeyword;
      ++p;
      continue;
    }
    const std::size_t b = p;

    if (iMode == kKeyword) {
      while (p < n && !IsBlank(s[p]) && std::strchr("/()|", s[p]) == nullptr) ++p;
      if (p == b) return kCmdErrSyntax;
      SCMDITEM* pPar = _cmditemListFindName(&sCmd.params, s.data() + b, p - b, iSub);
      if (pPar == nullptr) {
        cHint = FileHint(sCmd, s, iLine, iKeys, b);
        return FailAt(kCmdErrParNotFound, b);
      }
      if ((pPar->lflag & kItemOptional) == 0) return FailAt(kCmdErrNotOptional, b);
      SCMDITEM* pDst = pPar->alias.empty() ? pPar : pPar->target;
      if (bFixed && (IsFixed(*pPar) || IsFixed(*pDst))) return FailAt(kCmdErrParNotFound, b);
      std::string_view cVal;
      if (p < n && s[p] == '(') {
        int iDepth = 0;
        std::size_t q = p;
        for (; q < n; ++q) {
          if (s[q] == '(') ++iDepth;
          if (s[q] == ')' && --iDepth == 0) break;
        }
        if (q == n) return kCmdErrSyntax;
        cVal = s.substr(p + 1, q - p - 1);
        p = q + 1;
        if (cVal.empty() && pDst->ltype == kItemChar) cVal = " ";
      } else if (pDst->ltype == kItemChar) {
        cVal = " ";
      }
      if (_cmditemValueFromStr(cVal.data(), cVal.size(), pDst, iSub) != 0)
        return FailAt(kCmdErrGetValue, b);
      continue;
    }

    if (sCmd.params.empty()) return kCmdErrNoPar;
    if (itCur == sCmd.params.end()) return kCmdErrTooManyPos;
    SCMDITEM& sCur = *itCur;
    const int64_t lWant = iMode == kBar ? kItemPositional : (kItemRequired | kItemPositional);
    if ((sCur.lflag & lWant) == 0) return kCmdErrTooManyPos;
    if (iMode == kPlain && ++nPos > sCmd.nreqpar + sCmd.npospar) return kCmdErrTooManyPos;
    SCMDITEM* pDst = sCur.alias.empty() ? &sCur : sCur.target;
    if (bFixed && (IsFixed(sCur) || IsFixed(*pDst))) return kCmdErrTooManyPos;
    std::string_view cTok;
    if (bWhole) {
      cTok = s.substr(p);
      p = n;
    } else if (c == '"' || c == '\'') {
      std::size_t q = s.find(c, p + 1);
      if (q == std::string_view::npos) return FailAt(kCmdErrQuotes, b);
      cTok = s.substr(p + 1, q - p - 1);
      p = q + 1;
    } else {
      const bool bFile = pDst->ltype == kItemFile;
      while (p < n && !IsBlank(s[p]) && (bFile || (s[p] != '|' && !(s[p] == '/' && bSlash)))) ++p;
      cTok = s.substr(b, p - b);
    }
    if (_cmditemValueFromStr(cTok.data(), cTok.size(), pDst, iSub) != 0)
      return FailAt(kCmdErrGetValue, b);
    ++itCur;
  }
  if (nPos < sCmd.nreqpar) return kCmdErrTooFewReq;
  return 0;
}

// Calls the handler with the values of a private copy of the command, so
// that its changes do not reach the registered values. The decoder's result
// (the handler's for EXEC and EXIT and for an item line, 2 for QUIT, else
// 0), or none when the copy cannot be made.
std::optional<int> CmdCall(const SCMDITEM& sCmd, int iFlags) {
  const int iSub = iFlags & kFlgTrace;
  std::list<SCMDITEM> lCopy;
  SCMDITEM& sCopy = lCopy.emplace_back();
  if (_cmditemDup(&sCmd, &sCopy, iSub) != 0) return std::nullopt;
  std::array<void*, kCmdMaxPar> pVal{};
  std::size_t nVal = 0;
  for (SCMDITEM& sPar : sCopy.params)
    if (sPar.alias.empty() && nVal < pVal.size()) pVal[nVal++] = sPar.pval;

  CmdPollInterrupt();
  if ((iFlags & kFlgTrace) != 0) std::fprintf(stderr, "<D> efct...\n");
  const int iHandler = sCopy.efct(std::span<void* const>(pVal.data(), nVal));
  if ((iFlags & kFlgTrace) != 0) std::fprintf(stderr, "<D> efct OK\n");
  if ((iFlags & kCmdDecItem) != 0) return iHandler;
  switch (sCmd.ltype) {
    case kCmdExec:
    case kCmdExit:
      return iHandler;
    case kCmdQuit:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

int _cmddec(const char* cLine, int iFlags) {
  TraceScope sTr("cmddec", iFlags);
  const int iSub = iFlags & kFlgTrace;
  const bool bQuiet = (iFlags & kCmdDecQuiet) != 0;
  if (cLine == nullptr) return DecFail("", false, kCmdErrAddress, cDecLabel);
  const std::string_view s(cLine);
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i == s.size()) {
    CmdTakeTime();
    return 0;
  }
  const std::string_view cCmdLine = s.substr(i);

  bool bEntered = false;
  try {
    std::size_t j = i;
    while (j < s.size() && !IsBlank(s[j]) && s[j] != '|' && s[j] != '/') ++j;
    std::string_view cSubject = cDecLabel;
    SCMDITEM* pCmd = nullptr;
    if (int iIdx = CmdFind(s.substr(i, j - i), cCmdLine, pCmd, cSubject, iSub); iIdx != 0)
      return DecFail(cCmdLine, !bQuiet, iIdx, cSubject);
    const bool bFixed = (iFlags & kCmdDecFixed) != 0;
    std::string cHint;
    if (int iIdx = CmdAssign(*pCmd, s, i, j, cSubject, cHint, bFixed, iSub); iIdx != 0) {
      const int iRc = DecFail(cCmdLine, !bQuiet, iIdx, cSubject);
      if (!cHint.empty()) CmdInfo("cmddec", cHint);
      return iRc;
    }

    const bool bHidden = (pCmd->lflag & kItemHidden) != 0;
    if (!bHidden && !bQuiet) {
      _prtcl(cCmdLine, kPrtFile | kPrtNoPrefix);
      bEntered = true;
    }
    const std::optional<int> iRc = CmdCall(*pCmd, iFlags);
    if (!iRc) return DecFail(cCmdLine, !bQuiet, kCmdErrDup, cDecLabel);
    // R parameters keep the values of this line as their new defaults.
    if (_cmditemValue2Default(pCmd, iSub) != 0)
      return DecFail(cCmdLine, !bQuiet, kCmdErrValue2Default, cDecLabel);
    if (!bHidden) CmdTakeTime();
    return *iRc;
  } catch (const std::bad_alloc&) {
    // Out of memory while decoding or in the handler: a system error of this
    // command. What the command had built is gone with the unwinding, and
    // handlers swap in their results only when whole, so the session goes
    // on unchanged.
    if (!bEntered && !bQuiet) _prtcl(cCmdLine, kPrtFile);
    errno = ENOMEM;
    return DecFail(cCmdLine, false, kCmdErrSystem, cDecLabel);
  }
}

}  // namespace hv
