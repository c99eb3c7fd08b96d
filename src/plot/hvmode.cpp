// Session modes (gmode); saving the plot file (gsave) is in hvsave.cpp.
#include "plot/hvcmd.h"

namespace hv {

int HVmode(std::span<void* const> pVal) { return HVNotImpl("HVmode", pVal); }

}  // namespace hv
