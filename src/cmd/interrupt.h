// The interrupt poll: what long-running code (drawing loops, the cursor,
// fit iterations) needs of the command runtime, without the rest of it.
//
// The SIGINT handler only sets iCmdBreak; the decoder before a handler and
// long-running code through CmdPollInterrupt ask whether to end the session.
// "no" throws hv::Interrupted (caught by the main loop only); "yes" runs the
// terminate hook, which ends the process with exit code 1.
#pragma once

#include <csignal>

namespace hv {

extern volatile std::sig_atomic_t iCmdBreak;
void CmdPollInterrupt();
// The shutdown run when the user ends the session at an interrupt; it must
// not return. Without one the runtime closes itself and exits with code 1.
using CmdTerminateHook = void (*)();
void CmdSetTerminateHook(CmdTerminateHook pHook);

}  // namespace hv
