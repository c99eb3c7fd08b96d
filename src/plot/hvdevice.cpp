// Device commands: the output device, closing windows and copies.
#include "plot/hvcmd.h"

namespace hv {

int HVDevice(std::span<void* const> pVal) { return HVNotImpl("HVDevice", pVal); }

int HVdclose(std::span<void* const> pVal) { return HVNotImpl("HVdclose", pVal); }

int HVpclose(std::span<void* const> pVal) { return HVNotImpl("HVpclose", pVal); }

int HVcopy(std::span<void* const> pVal) { return HVNotImpl("HVcopy", pVal); }

}  // namespace hv
