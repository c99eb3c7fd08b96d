// Device commands: the output device, closing windows and copies.
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"

namespace hv {

int HVDevice(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVDevice", -kHvErrCmdNotImpl);
  return 0;
}

int HVdclose(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVdclose", -kHvErrCmdNotImpl);
  return 0;
}

int HVpclose(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVpclose", -kHvErrCmdNotImpl);
  return 0;
}

int HVcopy(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVcopy", -kHvErrCmdNotImpl);
  return 0;
}

}  // namespace hv
