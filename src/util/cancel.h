// Poll points of long work. The command runtime owns the signals and the
// question put to the user; the libraries below it (graphics, fit, numerics)
// only reach a poll point now and then and call CancelPoll, which runs the
// routine the runtime installed at start-up. That routine returns to go on,
// throws hv::Interrupted to abandon the command, or ends the session. With no
// routine installed (library tests, tools) a poll does nothing.
#pragma once

namespace hv {

using CancelHook = void (*)();
// Installs the poll routine; nullptr removes it.
void CancelSetHook(CancelHook pHook);
// One poll point: cheap when nothing is pending, so loops call it once per
// batch or row, not per element.
void CancelPoll();

}  // namespace hv
