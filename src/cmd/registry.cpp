// The runtime state, its start and end (the protocol opened, then kept or
// removed; the global parameters emptied), command registration from
// definition strings, the runtime's message table, clock readings and the
// shell service.
#include <sys/resource.h>
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "cmd/builtin.h"
#include "cmd/cmd.h"
#include "cmd/prtcl.h"
#include "cmd/readline.h"
#include "expr/ipar.h"
#include "util/cancel.h"
#include "util/spawn.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

SCMD sCMD;

namespace {

constexpr const char* cMsg[] = {
    "unknown error",
    "run time system error",
    "bad address",
    "syntax error",
    "error during initialization",
    "unbalanced parantheses",
    "conversion error (not a valid number)",
    "invalid command item",
    "invalid command parameter item",
    "can't determine name abbreviation",
    "can't add node to list",
    "can't resolve alias name",
    "command not found or ambiguous",
    "bad command processor function",
    "maximum # of command parameters(160) exceeded",
    "command has not parameters",
    "can't set command parameter values from defaults",
    "can't get command parameter value",
    "can't duplicate command item",
    "can't set command parameter defaults from values",
    "quotes do not match",
    "too many positional command parameters specified",
    "command parameter not found or ambiguous",
    "too few required parameters specified",
    "command parameter is not an optional one",
    "shell failed",
    "exec command recursion depth exceeded",
    "no exec command file given",
    "exec command file syntax error",
    "NOPROMPT() not yet implemented",
    "jump into SELECT group is forbidden",
    "multiple when matches",
    "unbalanced SELECT/ENDSELECT",
    "bad exec file level",
    "bad exec stop count",
};
static_assert(std::size(cMsg) == kCmdErrCount);

[[gnu::noinline]] int CmdFail(SCMDERR& sErr, int iIdx, const char* cSubject, int iFlags) {
  sErr.rc = iIdx;
  sErr.msg = cSubject;
  if (sErr.sev != 0) _cmdError(&sErr, iFlags);
  return static_cast<int>(sErr.sev | static_cast<uint32_t>(iIdx));
}

int ClockDiff(int iUnit, SCMDTIME* pMark, int64_t iUsec, int64_t iSec) {
  if (iUnit == 0) iUnit = 1;
  int64_t iDu = iUsec - pMark->iUsec;
  int64_t iBorrow = 0;
  if (iDu < 0) {
    iDu += 1000000;
    iBorrow = 1;
  }
  int64_t iDiff = iDu / iUnit + (1000000 / iUnit) * (iSec - pMark->iSec - iBorrow);
  pMark->iUsec = iUsec;
  pMark->iSec = iSec;
  return static_cast<int>(iDiff);
}

// Reading a definition string: blanks and commas separate items, "|" opens
// the positional part and "/" the optional part.
struct SDEFSCAN {
  std::string_view s;
  std::size_t i = 0;
  int iSection = 0;       // 0 required, 1 positional, 2 optional
  bool bHaveCmd = false;  // the command item has been read
  std::size_t nAt = 0;    // where a syntax error lies
};
enum { kScanItem, kScanEnd, kScanSyntax, kScanUnclosed };

// The next item, its name and one parenthesised group after optional blanks,
// in cItem; kScanEnd after the last. "|" cannot lead back from the optional
// part, and neither separator may come before the command.
int ScanItem(SDEFSCAN& sScan, std::string_view& cItem) {
  const std::string_view s = sScan.s;
  const std::size_t n = s.size();
  std::size_t& i = sScan.i;
  for (;;) {
    while (i < n && (IsBlank(s[i]) || s[i] == ',')) ++i;
    if (i == n) return kScanEnd;
    const char c = s[i];
    if (c == '|' || c == '/') {
      if (!sScan.bHaveCmd || (c == '|' && sScan.iSection == 2)) {
        sScan.nAt = i;
        return kScanSyntax;
      }
      sScan.iSection = c == '|' ? 1 : 2;
      ++i;
      continue;
    }
    if (c == '(' || c == ')') {
      sScan.nAt = i;
      return kScanSyntax;
    }
    break;
  }
  std::size_t nBeg = i;
  while (i < n && std::strchr(" \t,()|/", s[i]) == nullptr) ++i;
  std::size_t nEnd = i;
  std::size_t k = i;
  while (k < n && IsBlank(s[k])) ++k;
  if (k < n && s[k] == '(') {
    int iDepth = 0;
    for (; k < n; ++k) {
      if (s[k] == '(') ++iDepth;
      if (s[k] == ')' && --iDepth == 0) break;
    }
    if (k == n) return kScanUnclosed;
    nEnd = i = k + 1;
    std::size_t q = i;
    while (q < n && IsBlank(s[q])) ++q;
    if (q < n && s[q] == '(') {
      sScan.nAt = q;
      return kScanSyntax;
    }
  }
  cItem = s.substr(nBeg, nEnd - nBeg);
  return kScanItem;
}

// The command item: name and attributes, the hidden bit from the flags, and
// the kind by name. 0 or a runtime error index.
int CommandFromItem(SCMDITEM& sCmd, std::string_view cItem, int iFlags) {
  if (_cmditemFromStr(cItem.data(), cItem.size(), &sCmd, iFlags & kFlgTrace) != 0)
    return kCmdErrCmdItem;
  sCmd.lflag |= kItemCommand;
  if ((iFlags & kCmdDefHidden) != 0) sCmd.lflag |= kItemHidden;
  std::string_view cName = TrimBlanks(sCmd.cname);
  sCmd.ltype = EqualNoCase(cName, "exit")   ? kCmdExit
               : EqualNoCase(cName, "quit") ? kCmdQuit
               : EqualNoCase(cName, "exec") ? kCmdExec
                                            : kCmdOrdinary;
  return 0;
}

// One parameter, flagged and counted by the part of the definition it
// stands in. 0 or a runtime error index.
int AddParameter(SCMDITEM& sCmd, std::string_view cItem, int iSection, int iSub) {
  std::list<SCMDITEM> lPar;
  SCMDITEM& sPar = lPar.emplace_back();
  if (_cmditemFromStr(cItem.data(), cItem.size(), &sPar, iSub) != 0) return kCmdErrParItem;
  static constexpr int64_t kSection[] = {kItemRequired, kItemPositional, kItemOptional};
  sPar.lflag |= kSection[iSection];
  if (_cmditemListNodeAdd(&sCmd.params, &sPar, iSub) != 0) return kCmdErrAddNode;
  if (iSection == 0) ++sCmd.nreqpar;
  if (iSection == 1) ++sCmd.npospar;
  if (iSection == 2) ++sCmd.noptpar;
  return 0;
}

// Settles the handler's argument count and adds the command to the
// registry, where an alias command must find its target. 0 or a runtime
// error index; the registry is unchanged on failure.
int RegisterCommand(SCMDITEM& sCmd, CmdHandler pFct, int iSub) {
  int nReal = _cmditemListResolveAlias(&sCmd.params, iSub);
  if (nReal < 0) return kCmdErrAlias;
  if (nReal > kCmdMaxPar) return kCmdErrMaxPar;
  sCmd.npar = nReal;
  sCmd.efct = pFct;
  if (_cmditemListNodeAdd(&sCMD.lCmds, &sCmd, iSub) != 0) return kCmdErrAddNode;
  if (_cmditemListResolveAlias(&sCMD.lCmds, iSub) < 0) {
    sCMD.lCmds.pop_back();
    return kCmdErrAlias;
  }
  return 0;
}

}  // namespace

const char* CmdMsgText(int iIdx) {
  if (iIdx < 0 || iIdx >= kCmdErrCount) return cMsg[0];
  return cMsg[iIdx];
}

int _cmdError(SCMDERR* pErr, int iFlags) {
  if (pErr == nullptr) return CmdErr(kCmdErrAddress);
  pErr->err = CmdMsgText(pErr->rc);
  return _cmderrMsg(pErr, iFlags & ~kFlgTrace);
}

int itaskt(int iUnit, SCMDTIME* pMark) {
  struct rusage sRu {};
  ::getrusage(RUSAGE_SELF, &sRu);
  return ClockDiff(iUnit, pMark, sRu.ru_utime.tv_usec, sRu.ru_utime.tv_sec);
}

int ielpst(int iUnit, SCMDTIME* pMark) {
  struct timeval sTv {};
  ::gettimeofday(&sTv, nullptr);
  return ClockDiff(iUnit, pMark, sTv.tv_usec, sTv.tv_sec);
}

int _cmdinit(int iFlags) {
  TraceScope sTr("cmdinit", iFlags);
  sCMD = SCMD{};
  IparStore().clear();  // a new session starts without global parameters
  // The protocol: a private temporary file, kept or removed by _cmdterm.
  PrtclOpen(iFlags & kFlgTrace);
  // A question that waits for an answer gives way to a signal that ends the session.
  PrtclSetReadHook([] {
    if (iCmdTerm != 0) CmdPollInterrupt();
  });
  // The libraries' poll points ask the user through the runtime.
  CancelSetHook(CmdPollInterrupt);

  for (const SCMDBUILTIN* p = cCmdBuiltin; p->cDef[0] != '\0'; ++p) {
    if (int iRc = _cmddef(p->cDef, p->pFct, iFlags | p->iFlags); iRc != 0) {
      SCMDERR sErr;
      sErr.rc = iRc & 0xFFFFFF;
      sErr.msg = p->cDef;
      _cmdError(&sErr, iFlags);
      return iRc;
    }
  }
  if ((iFlags & kFlgTrace) != 0) (void)_cmditemListInspect(&sCMD.lCmds, 0);

  (void)itaskt(1000, &sCMD.sCpuMark);
  (void)ielpst(1000, &sCMD.sWallMark);
  return 0;
}

CmdKeptDefaults::CmdKeptDefaults(std::string_view cCmd) : cName(cCmd) {
  const SCMDITEM* pCmd = _cmditemListFindName(&sCMD.lCmds, cName.c_str(), cName.size(), 0);
  if (pCmd == nullptr) return;
  for (const SCMDITEM& p : pCmd->params) lDef.push_back({p.def, p.defstr});
}

void CmdKeptDefaults::Restore() {
  SCMDITEM* pCmd = _cmditemListFindName(&sCMD.lCmds, cName.c_str(), cName.size(), 0);
  if (pCmd == nullptr) return;
  std::size_t i = 0;
  for (SCMDITEM& p : pCmd->params) {
    if (i >= lDef.size()) break;
    p.def = lDef[i].def;
    p.defstr = lDef[i].defstr;
    ++i;
  }
}

int _cmddef(const char* cDef, CmdHandler pFct, int iFlags) {
  TraceScope sTr("cmddef", iFlags);
  int iSub = iFlags & kFlgTrace;
  SCMDERR sErr;
  const char* cLabel = "cmddef";
  if (cDef == nullptr || pFct == nullptr) return CmdFail(sErr, kCmdErrAddress, cLabel, iFlags);

  std::string_view s(cDef);
  std::string cRest;
  auto Syntax = [&](std::size_t i) {
    cRest.assign(s.substr(i));
    return CmdFail(sErr, kCmdErrSyntax, cRest.c_str(), iFlags);
  };

  // The command is built in a scratch list and copied into the registry.
  std::list<SCMDITEM> lScratch;
  SCMDITEM& sCmd = lScratch.emplace_back();
  SDEFSCAN sScan{s};
  for (;;) {
    std::string_view cItem;
    const int iScan = ScanItem(sScan, cItem);
    if (iScan == kScanEnd) break;
    if (iScan == kScanSyntax) return Syntax(sScan.nAt);
    if (iScan == kScanUnclosed) return CmdFail(sErr, kCmdErrAddress, cLabel, iFlags);
    const int iIdx = sScan.bHaveCmd ? AddParameter(sCmd, cItem, sScan.iSection, iSub)
                                    : CommandFromItem(sCmd, cItem, iFlags);
    if (iIdx != 0) return CmdFail(sErr, iIdx, cLabel, iFlags);
    sScan.bHaveCmd = true;
  }
  if (!sScan.bHaveCmd) return Syntax(0);
  if (int iIdx = RegisterCommand(sCmd, pFct, iSub); iIdx != 0)
    return CmdFail(sErr, iIdx, cLabel, iFlags);
  return 0;
}

int _cmdterm(void* pUnused, int iFlags) {
  (void)pUnused;
  TraceScope sTr("cmdterm", iFlags);
  const bool bKeep = (iFlags & kCmdTermKeep) != 0 || (sCMD.lFlags & kCmdKeepProt) != 0;
  if (PrtclClose(bKeep, iFlags & kFlgTrace) != 0) {
    SCMDERR sErr;
    sErr.msg = "cmdterm";
    _cmdError(&sErr, 0);
  }
  sCMD.lCmds.clear();
  IparStore().clear();
  gnu_readline_ext_reset();
  return 0;
}

int _cmdshell(const char* cCommand, int iFlags) {
  TraceScope sTr("cmdshell", iFlags);
  std::string_view cCmd = cCommand != nullptr ? cCommand : "";
  std::size_t i = cCmd.find_first_not_of(" \t");
  cCmd.remove_prefix(i == std::string_view::npos ? cCmd.size() : i);
  const std::string cArgv[] = {"/bin/sh", "-c", std::string(cCmd)};
  std::fflush(stdout);
  std::fflush(stderr);
  int iStatus = -1;
  {
    ChildProc sChild;
    if (sChild.Start(cArgv, 0, 1, 2) == 0) iStatus = sChild.Wait();
  }
  if (iStatus == 0) return 0;
  if (iStatus == 127 || iStatus == -1) {
    SCMDERR sErr;
    sErr.msg = "cmdshell";
    _cmdError(&sErr, 0);
    return CmdErr(kCmdErrUnknown);
  }
  char cBuf[64];
  std::snprintf(cBuf, sizeof cBuf, "<W> shell exit status = %d", iStatus);
  _prtcl(cBuf, kPrtTerm | kPrtFile);
  return CmdErr(kCmdErrUnknown);
}

}  // namespace hv
