// The fit commands whose handlers are still to come: each reports "command
// not yet implemented" under its own label and changes nothing. A command
// leaves this file when its handler is written.
#include "cmd/cmd.h"
#include "fit/fitcmd.h"
#include "fit/fitmsg.h"
#include "util/trace.h"

namespace hv {
namespace {

// iDebug is the position of DEBUG in the calling command's own argument list. It has to be passed
// in because it differs between commands, for example 16 for the parameter commands and 2 for
// FINIT.
int NotYet(const char* cLabel, std::span<void* const> pVal, std::size_t iDebug) {
  // The switch is read first, so that the scope is already tracing, if asked to, when the error is
  // reported.
  TraceScope sTr(cLabel, CmdSwitch(pVal, iDebug) != 0 ? kFlgTrace : 0);
  (void)FitErr(cLabel, kFitErrCmdNotImpl, 0);
  // The code from FitErr is dropped on purpose: a command handler has reported its failure by then
  // and returns 0 all the same.
  return 0;
}

}  // namespace

// $SWITCH is not read, so FPARAMETERS, FAREA, FPOS and FWIDTH all report under this one label.
int fitCmdPar(std::span<void* const> p) { return NotYet("fitcmdpar", p, kFParArgDebug); }
int fitCmdDisp(std::span<void* const> p) { return NotYet("fitcmddisp", p, kFDispArgDebug); }
int fitCmdErr(std::span<void* const> p) { return NotYet("fitcmderr", p, kFErrorsArgDebug); }
int fitCmdExp(std::span<void* const> p) { return NotYet("fitcmdexp", p, kFExpArgDebug); }
int fitCmdFit(std::span<void* const> p) { return NotYet("fitcmdfit", p, kFitArgDebug); }
int fitCmdInit(std::span<void* const> p) { return NotYet("fitcmdinit", p, kFInitArgDebug); }
int fitCmdLast(std::span<void* const> p) { return NotYet("fitcmdlast", p, kFLastArgDebug); }
int fitCmdLeg(std::span<void* const> p) { return NotYet("fitcmdleg", p, kFLegArgDebug); }
int fitCmdLike(std::span<void* const> p) { return NotYet("fitcmdlike", p, kFLikeArgDebug); }
// FLIST and FSUM both arrive here and report alike, since $SWITCH is not looked at.
int fitCmdSum(std::span<void* const> p) { return NotYet("fitcmdsum", p, kFSumArgDebug); }
int fitCmdMLFit(std::span<void* const> p) { return NotYet("fitcmdmlfit", p, kFMLFitArgDebug); }
int fitCmdUsr(std::span<void* const> p) { return NotYet("fitcmdusr", p, kFMyArgDebug); }
int fitCmdPeaks(std::span<void* const> p) { return NotYet("fitcmdpeaks", p, kFPeaksArgDebug); }
int fitCmdPoly(std::span<void* const> p) { return NotYet("fitcmdpoly", p, kFPolArgDebug); }
int fitCmdRes(std::span<void* const> p) { return NotYet("fitcmdres", p, kFResArgDebug); }
int fitCmdStore(std::span<void* const> p) { return NotYet("fitcmdstore", p, kFStoreArgDebug); }
int fitCmdWdw(std::span<void* const> p) { return NotYet("fitcmdwdw", p, kFWdwArgDebug); }
int fitCmdXCal(std::span<void* const> p) { return NotYet("fitcmdxcal", p, kFXCalArgDebug); }

}  // namespace hv
