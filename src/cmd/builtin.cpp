// The built-in command table and the handlers of EXIT, QUIT, SHELL and
// TIME. HELP and EXEC live in help.cpp and exec.cpp, the global parameter
// commands in iparcmd.cpp.
#include "cmd/builtin.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/iparcmd.h"
#include "cmd/message.h"
#include "util/spawn.h"
#include "util/strings.h"
#include "util/sigscope.h"

namespace hv {

// Registration order decides the abbreviations: these come first.
const SCMDBUILTIN cCmdBuiltin[] = {
    {"HELP(A(2)) | STRING(T(c) D()) / USER(T(c) R(KV37)) PDS(T(c) R()) QDOC(T(0)) "
     "NEWS(T(0)) SHORT(T(0)) DEFINITION(A(2) T(0)) COMMAND(T(0)) TSO(T(0)) MACRO(T(0)) "
     "PROC(T(0)) DISPLAY(T(0) A(1)) PRINT(A(2) T(0)) OUTCLASS(T(c) R(2)) PURPOSE(T(0)) "
     "PARAMETERS(T(c) D()) FUNCTION(T(0)) REMARKS(T(0)) EXAMPLE(T(0)) INTERNALS(T(0)) "
     "FULL(T(0)) debug(t(0))",
     _cmdcmdHelp, 0},
    {"EXEC(a(2)c(Execute a command script))member(t(80))| &1(A(2)T(80))&2(A(2)T(80))"
     "&3(A(2)T(80))&4(A(2)T(80)) &5(A(2)T(80))&6(A(2)T(80))&7(A(2)T(80))&8(A(2)T(80))/ "
     "PDS(T(80)R())USER(T(8)c(dummy,not used))BEGIN(T(80)) PATH(T(c)L(pds))DIR(T(c)L(pds))"
     "FILE(T(c)l(member)) LIST(T(0))NOTERM(T(0))NOSTOP(T(0))DEBUG(T(0))",
     _cmdcmdexec, 0},
    {"EXIT(A(4))/DEBUG(T(0))", _cmdcmdexit, 0},
    {"QUIT(A(4))/DEBUG(T(0))", _cmdcmdquit, 0},
    {"SHELL(a(5))|cmd(t(c)d())", _cmdcmdshell, 0},
    {"DCL  (a(3)l(shell))", _cmdcmdshell, 0},
    {"TIME(a(4))/on(t(0))off(t(0))DEBUG(T(0))", _cmdcmdtime, 0},
    {"IPAR(A(3))|NAMES(T(256))VALUES(T(256))/ DELETE(T(0))NOCONFIRM(T(0))READ(T(0))SAVE(T(0)) "
     "USER(T(4096))PDS(T(4096))MEMBER(T(4096)) COMMENT(T(c)) PATH(L(pds))DIR(L(pds))"
     "FILE(L(member)) LIST(T(0))GRAPHIC(T(0))ZEROES(T(0))APPEND(T(0)) DEBUG(T(0))",
     _iparcmd, 0},
    {"IPARCONST(A(5))/TYPE(T(2)D(-1))LIST(T(0))DEBUG(T(0))", _iparcnst, 0},
    {"IPARDCL(A(5))NAMES(T(256))/TYPE(T(c)D(-2))INITIALIZE(T(256)) "
     "COMMENT(T(128))LIST(T(0))DEBUG(T(0))",
     _ipardcl, 0},
    {"IPARHV(A(5))/ USER(T(4096))PDS(T(4096))MEMBER(T(4096)) PATH(L(user))DIR(L(pds))"
     "FILE(L(member))NEW(T(0)) XCOORD(A(2)T(100))XERROR(A(2)T(100))XTEXT(A(2)T(255)) "
     "YCOORD(A(2)T(100))YERROR(A(2)T(100))YTEXT(A(2)T(255)) YHEAD(A(2)T(255)) "
     "TITLE(A(2)T(255))TEXT(A(2)T(255))DEBUG(T(0))",
     _iparhv, 0},
    {"IPAROP(A(5))OPERATION(T(256))/LIST(T(0))DEBUG(T(0))", _iparop, 0},
    {"IPOPER(A(5)L(iparop))", _iparop, 0},
    {"OPER  (A(5)L(iparop))", _iparop, 0},
    {"", nullptr, 0},
};

int _cmdcmdexit(std::span<void* const> pVal) {
  (void)pVal;
  // A session fed from a file or pipe cannot answer: keep its protocol.
  if (_systso() == 0) {
    sCMD.lFlags |= kCmdKeepProt;
    return 1;
  }
  if (_pyes("Are you sure") == 0) return 0;
  if (_pyes("Do you want to have a protocol of your session") != 0) sCMD.lFlags |= kCmdKeepProt;
  return 1;
}

int _cmdcmdquit(std::span<void* const> pVal) {
  (void)pVal;
  return 2;
}

int _cmdcmdshell(std::span<void* const> pVal) {
  std::string_view cCmd = pVal.empty() ? "" : CmdText(pVal, 0);
  while (!cCmd.empty() && IsBlank(cCmd.front())) cCmd.remove_prefix(1);
  // Running a command line through the user's shell is this command's job.
  const char* cShell = std::getenv("SHELL");
  if (cShell == nullptr || *cShell == '\0') cShell = "/bin/sh";
  std::vector<std::string> cArgv = {cShell};
  if (!cCmd.empty()) {
    cArgv.emplace_back("-c");
    cArgv.emplace_back(cCmd);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  int iStatus = -1;
  errno = 0;
  {
    SigIgnoreScope sSig({SIGINT, SIGQUIT});  // the keys are for the shell
    ChildProc sChild;
    if (sChild.Start(cArgv, 0, 1, 2) == 0) iStatus = sChild.Wait();
  }
  if (iStatus == 0) return 0;
  SCMDERR sErr;
  if (iStatus == 127 || iStatus == -1) {
    sErr.msg = "";
    _cmdError(&sErr, 0);
    return 0;
  }
  const std::string cSubject = "exit status = " + std::to_string(iStatus);
  sErr.rc = kCmdErrShell;
  sErr.sev = 0x40000000u;
  sErr.msg = cSubject.c_str();
  _cmdError(&sErr, 0);
  return 0;
}

int _cmdcmdtime(std::span<void* const> pVal) {
  if (CmdSwitch(pVal, 0) != 0) sCMD.lFlags |= kCmdTimeOn;
  if (CmdSwitch(pVal, 1) != 0) sCMD.lFlags &= ~kCmdTimeOn;
  return 0;
}

}  // namespace hv
