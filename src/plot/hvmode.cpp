// Session modes (gmode) and saving the plot file (gsave).
#include "plot/hvcmd.h"

namespace hv {

int HVmode(std::span<void* const> pVal) { return HVNotImpl("HVmode", pVal); }

int HVsave(std::span<void* const> pVal) { return HVNotImpl("HVsave", pVal); }

}  // namespace hv
