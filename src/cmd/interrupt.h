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
// The number of a signal that ends the session (SIGTERM, SIGHUP), set by its
// handler; 0 when none came. The poll ends the session like the end of
// input, and a blocking read of the prompt or a question stops at it.
extern volatile std::sig_atomic_t iCmdTerm;
void CmdPollInterrupt();
// The shutdown run when the user ends the session at an interrupt or a
// terminating signal came; it must not return. It exits with code 1, or
// 128 + iCmdTerm after a signal. Without one the runtime closes itself and
// exits the same way.
using CmdTerminateHook = void (*)();
void CmdSetTerminateHook(CmdTerminateHook pHook);

}  // namespace hv
