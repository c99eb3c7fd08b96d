// The decoder: one typed or scripted line is matched against the registry,
// its values assigned to the command's parameters, the line protocolled and
// the handler called on a private copy. Also the interactive line reader and
// the interrupt poll.
#include "cmd/cmd.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "cmd/readline.h"
#include "util/strings.h"
#include "util/trace.h"
#include "util/sigscope.h"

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

// Decodes and runs one line; bEntered tells whether the line has gone to the
// protocol as a command entry.
int DecodeLine(const char* cLine, int iFlags, bool& bEntered) {
  const int iSub = iFlags & kFlgTrace;
  const bool bQuiet = (iFlags & kCmdDecQuiet) != 0;
  SCMDERR sErr;
  if (cLine == nullptr) {
    sErr.rc = kCmdErrAddress;
    sErr.msg = "cmddec";
    _cmdError(&sErr, 0);
    return CmdErr(kCmdErrAddress);
  }
  std::string_view s(cLine);
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n && IsBlank(s[i])) ++i;
  if (i == n) {
    CmdTakeTime();
    return 0;
  }
  const std::string_view cCmdLine = s.substr(i);

  std::string cSubject;
  // The erroneous line goes to the protocol as a comment, then the message.
  auto Fail = [&](int iIdx, std::string_view cSubj) {
    if (!bQuiet) _prtcl(cCmdLine, kPrtFile);
    cSubject.assign(cSubj);
    sErr.rc = iIdx;
    sErr.msg = cSubject.c_str();
    _cmdError(&sErr, 0);
    return CmdErr(iIdx);
  };
  auto FailHere = [&](int iIdx) { return Fail(iIdx, "cmddec"); };

  // The command word.
  std::size_t j = i;
  while (j < n && !IsBlank(s[j]) && s[j] != '|' && s[j] != '/') ++j;
  std::string_view cWord = s.substr(i, j - i);
  if (cWord.find_first_of("()") != std::string_view::npos) return FailHere(kCmdErrSyntax);
  SCMDITEM* pCmd = _cmditemListFindName(&sCMD.lCmds, cWord.data(), cWord.size(), iSub);
  if (pCmd != nullptr && !pCmd->alias.empty()) pCmd = pCmd->target;
  if (pCmd == nullptr) return Fail(kCmdErrNotFound, cCmdLine);
  if (pCmd->efct == nullptr) return FailHere(kCmdErrHandler);
  if (pCmd->npar > kCmdMaxPar) return FailHere(kCmdErrMaxPar);
  if (_cmditemDefault2Value(pCmd, iSub) != 0) return FailHere(kCmdErrDefault2Value);
  const bool bHidden = (pCmd->lflag & kItemHidden) != 0;

  // The parameters: positional tokens, "|" tokens, then "/" keywords.
  auto itCur = pCmd->params.begin();
  int nPos = 0;
  enum { kPlain, kBar, kKeyword } iMode = kPlain;
  const bool bSlash = pCmd->noptpar > 0;
  const bool bWhole =
      pCmd->params.size() == 1 &&
      (pCmd->params.front().lflag & (kItemRequired | kItemPositional)) != 0;
  std::size_t p = j;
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
      iMode = kKeyword;
      ++p;
      continue;
    }
    const std::size_t b = p;

    if (iMode == kKeyword) {
      while (p < n && !IsBlank(s[p]) && std::strchr("/()|", s[p]) == nullptr) ++p;
      if (p == b) return FailHere(kCmdErrSyntax);
      SCMDITEM* pPar = _cmditemListFindName(&pCmd->params, s.data() + b, p - b, iSub);
      if (pPar == nullptr) return Fail(kCmdErrParNotFound, s.substr(b));
      if ((pPar->lflag & kItemOptional) == 0) return Fail(kCmdErrNotOptional, s.substr(b));
      SCMDITEM* pDst = pPar->alias.empty() ? pPar : pPar->target;
      std::string_view cVal;
      if (p < n && s[p] == '(') {
        int iDepth = 0;
        std::size_t q = p;
        for (; q < n; ++q) {
          if (s[q] == '(') ++iDepth;
          if (s[q] == ')' && --iDepth == 0) break;
        }
        if (q == n) return FailHere(kCmdErrSyntax);
        cVal = s.substr(p + 1, q - p - 1);
        p = q + 1;
        if (cVal.empty() && pDst->ltype == kItemChar) cVal = " ";
      } else if (pDst->ltype == kItemChar) {
        cVal = " ";
      }
      if (_cmditemValueFromStr(cVal.data(), cVal.size(), pDst, iSub) != 0)
        return Fail(kCmdErrGetValue, s.substr(b));
      continue;
    }

    if (pCmd->params.empty()) return FailHere(kCmdErrNoPar);
    if (itCur == pCmd->params.end()) return FailHere(kCmdErrTooManyPos);
    SCMDITEM& sCur = *itCur;
    const int64_t lWant = iMode == kBar ? kItemPositional : (kItemRequired | kItemPositional);
    if ((sCur.lflag & lWant) == 0) return FailHere(kCmdErrTooManyPos);
    if (iMode == kPlain && ++nPos > pCmd->nreqpar + pCmd->npospar)
      return FailHere(kCmdErrTooManyPos);
    SCMDITEM* pDst = sCur.alias.empty() ? &sCur : sCur.target;
    std::string_view cTok;
    if (bWhole) {
      cTok = s.substr(p);
      p = n;
    } else if (c == '"' || c == '\'') {
      std::size_t q = s.find(c, p + 1);
      if (q == std::string_view::npos) return Fail(kCmdErrQuotes, s.substr(b));
      cTok = s.substr(p + 1, q - p - 1);
      p = q + 1;
    } else {
      const bool bFile = pDst->ltype == kItemFile;
      while (p < n && !IsBlank(s[p]) &&
             (bFile || (s[p] != '|' && !(s[p] == '/' && bSlash))))
        ++p;
      cTok = s.substr(b, p - b);
    }
    if (_cmditemValueFromStr(cTok.data(), cTok.size(), pDst, iSub) != 0)
      return Fail(kCmdErrGetValue, s.substr(b));
    ++itCur;
  }
  if (nPos < pCmd->nreqpar) return FailHere(kCmdErrTooFewReq);

  if (!bHidden && !bQuiet) {
    _prtcl(cCmdLine, kPrtFile | kPrtNoPrefix);
    bEntered = true;
  }

  // The handler works on a private copy; its changes do not reach the defaults.
  std::list<SCMDITEM> lCopy;
  SCMDITEM& sCopy = lCopy.emplace_back();
  if (_cmditemDup(pCmd, &sCopy, iSub) != 0) return FailHere(kCmdErrDup);
  std::array<void*, kCmdMaxPar> pVal{};
  std::size_t nVal = 0;
  for (SCMDITEM& sPar : sCopy.params)
    if (sPar.alias.empty() && nVal < pVal.size()) pVal[nVal++] = sPar.pval;

  CmdPollInterrupt();
  if ((iFlags & kFlgTrace) != 0) std::fprintf(stderr, "<D> efct...\n");
  int iHandler = sCopy.efct(std::span<void* const>(pVal.data(), nVal));
  if ((iFlags & kFlgTrace) != 0) std::fprintf(stderr, "<D> efct OK\n");
  int iRc = 0;
  switch (pCmd->ltype) {
    case kCmdExec:
    case kCmdExit:
      iRc = iHandler;
      break;
    case kCmdQuit:
      iRc = 2;
      break;
    default:
      break;
  }
  if (_cmditemValue2Default(pCmd, iSub) != 0) return FailHere(kCmdErrValue2Default);
  if (!bHidden) CmdTakeTime();
  return iRc;
}

}  // namespace

int _cmddec(const char* cLine, int iFlags) {
  TraceScope sTr("cmddec", iFlags);
  bool bEntered = false;
  try {
    return DecodeLine(cLine, iFlags, bEntered);
  } catch (const std::bad_alloc&) {
    // Out of memory while decoding or in the handler: a system error of this
    // command. What the command had built is gone with the unwinding, and
    // handlers swap in their results only when whole, so the session goes
    // on unchanged.
    if (!bEntered && (iFlags & kCmdDecQuiet) == 0 && cLine != nullptr) {
      std::string_view c(cLine);
      while (!c.empty() && IsBlank(c.front())) c.remove_prefix(1);
      _prtcl(c, kPrtFile);
    }
    errno = ENOMEM;
    SCMDERR sErr;
    sErr.msg = "cmddec";
    _cmdError(&sErr, 0);
    return CmdErr(kCmdErrSystem);
  }
}

}  // namespace hv
