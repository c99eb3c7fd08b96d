// The display commands gdisp, gplot and gover.
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"

namespace hv {

int HVdisp(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVdisp", -kHvErrCmdNotImpl);
  return 0;
}

}  // namespace hv
