// Window limits and the cursor-driven commands.
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"

namespace hv {

int HVsetwdw(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVsetwdw", -kHvErrCmdNotImpl);
  return 0;
}

int HVxpand(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVxpand", -kHvErrCmdNotImpl);
  return 0;
}

int HVelmnt(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVelmnt", -kHvErrCmdNotImpl);
  return 0;
}

int HVline(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVline", -kHvErrCmdNotImpl);
  return 0;
}

int HVimage(std::span<void* const> pVal) {
  (void)pVal;
  HVerrmsg("HVimage", -kHvErrCmdNotImpl);
  return 0;
}

}  // namespace hv
