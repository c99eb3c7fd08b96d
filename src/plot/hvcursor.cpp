// Window limits and the cursor-driven commands.
#include "plot/hvcmd.h"

namespace hv {

int HVsetwdw(std::span<void* const> pVal) { return HVNotImpl("HVsetwdw", pVal); }

int HVxpand(std::span<void* const> pVal) { return HVNotImpl("HVxpand", pVal); }

int HVline(std::span<void* const> pVal) { return HVNotImpl("HVline", pVal); }

int HVimage(std::span<void* const> pVal) { return HVNotImpl("HVimage", pVal); }

}  // namespace hv
