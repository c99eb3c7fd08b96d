// Entry point of hv: brings the subsystems up in order, runs the interactive
// loop until EXIT, QUIT or end of input, and takes them down in reverse.
//
// SIGINT only sets a flag. The decoder and long-running code poll it and ask
// whether to end the session; "no" throws hv::Interrupted, which unwinds the
// running command (its resources are freed on the way) and lands here,
// before the next prompt. SIGTERM and SIGHUP also only set a flag; the
// session then ends like at the end of input, with 128 + the signal.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "cmd/cmd.h"
#include "cmd/message.h"
#include "fitcmd/fit.h"
#include "graphics/graphics.h"
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"
#include "plot/hvfitcb.h"
#include "plot/hvsess.h"
#include "shell/hvcmds.h"
#include "util/msgline.h"
#include "util/trace.h"

// The build stamp of the banner in the compiler's date and time forms. The
// build passes it in (cmake/build_stamp.cmake) so that the same sources give
// the same program; a build without it takes the compiler's clock.
#ifndef HV_BUILD_STAMP
#define HV_BUILD_STAMP __DATE__ " " __TIME__
#endif

namespace {

extern "C" void HVbreak(int) { hv::iCmdBreak = 1; }

extern "C" void HVterm(int iSig) { hv::iCmdTerm = iSig; }

void InstallBreak() {
  struct sigaction sAct {};
  sAct.sa_handler = HVbreak;
  sigemptyset(&sAct.sa_mask);
  sAct.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sAct, nullptr);
  // No SA_RESTART: a read waiting for the user returns EINTR and sees the
  // flag; elsewhere the next poll does.
  sAct.sa_handler = HVterm;
  sAct.sa_flags = 0;
  ::sigaction(SIGTERM, &sAct, nullptr);
  ::sigaction(SIGHUP, &sAct, nullptr);
  // A write past the file-size limit then fails with EFBIG and is reported
  // like a full disk, instead of ending the session in the middle of a save.
  sAct.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &sAct, nullptr);
}

// Descriptors 0-2 closed at start would be taken by the next files opened,
// the protocol first, and prompts and messages would land there.
void OpenStandardDescriptors() {
  for (int iFd = 0; iFd <= 2; ++iFd) {
    if (::fcntl(iFd, F_GETFD) >= 0 || errno != EBADF) continue;
    int iNull = ::open("/dev/null", iFd == 0 ? O_RDONLY : O_WRONLY);
    if (iNull >= 0 && iNull != iFd) {
      ::dup2(iNull, iFd);
      ::close(iNull);
    }
  }
}

// Everything after the command runtime, in reverse order of start-up.
void ShutdownSubsystems() {
  using namespace hv;
  (void)HVclean(0);        // the session record
  HVParFree();             // the display parameter sets
  (void)fitTerm(0);        // the fit subsystem
  (void)_GTerm(_pGHd, 0);  // the graphics library: closes every window
}

// The user ended the session at an interrupt (exit code 1), or a signal
// ended it (128 + the signal).
[[noreturn]] void TerminateAtBreak() {
  ShutdownSubsystems();
  (void)hv::_cmdterm(nullptr, 0);
  std::exit(hv::iCmdTerm != 0 ? 128 + hv::iCmdTerm : 1);
}

}  // namespace

int main() {
  using namespace hv;
  OpenStandardDescriptors();
  int iExit = 1;

  HVInit();  // session record defaults
  InstallBreak();

  // An interrupt during start-up ends the program, whatever the answer.
  try {
    if (_cmdinit(0) != 0) {
      (void)_cmdterm(nullptr, 0);  // the temporary protocol file goes too
      return iExit;
    }
    if (_GInit(nullptr, 0) != 0) {  // the graphics library
      (void)_cmdterm(nullptr, 0);
      return iExit;
    }
    if (fitInit(0) != 0) {  // the fit subsystem and its commands
      (void)_GTerm(_pGHd, 0);
      (void)_cmdterm(nullptr, 0);
      return iExit;
    }
    hvFitInstall();                // the plot program's fit callbacks into the slots of sFit
    _GSetClosedHook(HVWdwClosed);  // the plot program names the files closed windows wrote
    if (HVcmds(0) != 0) {          // the plot program's commands
      HVerrmsg("hv", -kHvErrCmdSystem);
      ShutdownSubsystems();
      (void)_cmdterm(nullptr, 0);
      return iExit;
    }
    HVParAlloc();  // the five display parameter sets
    CmdPollInterrupt();
  } catch (const Interrupted&) {
    (void)_cmdterm(nullptr, 0);
    return iExit;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    HVerrmsg("hv", -kHvErrSystem);
    ShutdownSubsystems();
    (void)_cmdterm(nullptr, 0);
    return iExit;
  }
  CmdSetTerminateHook(TerminateAtBreak);

  _prtcl("--- This is hv, Version 4604m(compiled " HV_BUILD_STAMP
         "), report problems to the hv developers ---",
         kPrtTerm | kPrtFile);

  for (;;) {
    try {
      // An interrupt that came after the last poll of the previous command.
      CmdPollInterrupt();
      std::optional<std::string> cLine = _cmdget("Enter Command : ");
      if (!cLine) break;
      // The decoder skips the leading blanks itself.
      int iRc = _cmddec(cLine->c_str(), 0);
      if (iRc == 1 || iRc == 2) break;
    } catch (const Interrupted&) {
      // The abandoned command's scripts are gone with it.
      sCMD.iExecDepth = 0;
    }
  }
  // End of input, or a signal that stopped the read.
  iExit = iCmdTerm != 0 ? 128 + iCmdTerm : 0;

  ShutdownSubsystems();
  (void)_cmdterm(nullptr, 0);
  // Errors of the shutdown count too: an EPS file that could not be
  // completed is a failed session.
  if (iExit == 0 && (sCMD.lFlags & kCmdExitStatus) != 0 && MsgErrorCount() > 0)
    iExit = kCmdExitErrors;
  std::fflush(stdout);
  return iExit;
}
