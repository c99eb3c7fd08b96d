// The answer of the plot commands whose work is not built yet.
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"

namespace hv {

int HVNotImpl(const char* cHandler, std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg(cHandler, -kHvErrCmdNotImpl);
  return 0;
}

}  // namespace hv
