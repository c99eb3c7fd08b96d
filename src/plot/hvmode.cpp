// Session modes (gmode) and saving the plot file (gsave).
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"

namespace hv {

int HVmode(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVmode", -kHvErrCmdNotImpl);
  return 0;
}

int HVsave(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVsave", -kHvErrCmdNotImpl);
  return 0;
}

}  // namespace hv
