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
#include "util/sigscope.h"
#include "util/spawn.h"
#include "util/strings.h"

namespace hv {

// Registration order decides the abbreviations: these come first.
const SCMDBUILTIN cCmdBuiltin[] = {
    {cHelpDef, _cmdcmdHelp, 0}, {cExecDef, _cmdcmdexec, 0},   {cExitDef, _cmdcmdexit, 0},
    {cQuitDef, _cmdcmdquit, 0}, {cShellDef, _cmdcmdshell, 0}, {cDclDef, _cmdcmdshell, 0},
    {cTimeDef, _cmdcmdtime, 0}, {cIparDef, _iparcmd, 0},      {cIparConstDef, _iparcnst, 0},
    {cIparDclDef, _ipardcl, 0}, {cIparHvDef, _iparhv, 0},     {cIparOpDef, _iparop, 0},
    {cIpOperDef, _iparop, 0},   {cOperDef, _iparop, 0},       {"", nullptr, 0},
};

int _cmdcmdexit(std::span<void* const> pVal) {
  if (CmdSwitch(pVal, kExitArgStatus) != 0) sCMD.lFlags |= kCmdExitStatus;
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
  if (CmdSwitch(pVal, kQuitArgStatus) != 0) sCMD.lFlags |= kCmdExitStatus;
  return 2;
}

int _cmdcmdshell(std::span<void* const> pVal) {
  std::string_view cCmd = pVal.empty() ? "" : CmdText(pVal, kShellArgCmd);
  while (!cCmd.empty() && IsBlank(cCmd.front())) cCmd.remove_prefix(1);
  // Running a command line through the system shell is this command's job;
  // without one the user's own shell is started to work in.
  std::vector<std::string> cArgv;
  if (!cCmd.empty()) {
    cArgv = {"/bin/sh", "-c", std::string(cCmd)};
  } else {
    const char* cShell = std::getenv("SHELL");
    cArgv = {(cShell == nullptr || *cShell == '\0') ? "/bin/sh" : cShell};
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
  if (CmdSwitch(pVal, kTimeArgOn) != 0) sCMD.lFlags |= kCmdTimeOn;
  if (CmdSwitch(pVal, kTimeArgOff) != 0) sCMD.lFlags &= ~kCmdTimeOn;
  return 0;
}

}  // namespace hv
