// Positions (gpos) and the description (gdescr, and the D: lines that the
// plot file reader decodes for GDESCR: lines and its default description).
#include "plot/hvcmd.h"
#include "plot/hvdraw.h"
#include "plot/hverrmsg.h"
#include "cmd/cmd.h"

namespace hv {

int HVDescrDisp(int iFlags) {
  (void)iFlags;  // the description is not drawn yet
  return 0;
}

int HVPosCmd(std::span<void* const> pVal) { return HVNotImpl("HVPosCmd", pVal); }

// D: lines come from the reader ($SWITCH 0, or -1 for the default line) and
// are accepted: a read must not fail on them. gdescr itself is not built yet.
int HVDescrCmd(std::span<void* const> pVal) {
  if (CmdLong(pVal, kHVDescrArgSwitch) > 0) HVerrmsg("HVDescrCmd", -kHvErrCmdNotImpl);
  return 0;
}

}  // namespace hv
