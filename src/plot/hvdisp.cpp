// The display commands gdisp, gplot and gover.
#include "plot/hvcmd.h"

namespace hv {

int HVdisp(std::span<void* const> pVal) { return HVNotImpl("HVdisp", pVal); }

}  // namespace hv
