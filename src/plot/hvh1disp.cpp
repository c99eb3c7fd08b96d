// Drawing of 1D blocks: histograms, bars, lines and markers with error bars.
// The drawing itself is not built yet: no block is shown.
#include "plot/hvdraw.h"

namespace hv {

int HVH1DispCount(const SHVH1* pH1, int iFlags) {
  (void)iFlags;
  return pH1 == nullptr ? -43 : 0;
}

int HVH1Disp(SHVH1* pH1, SHVPAR* pPar, GWDW* pWdw, int iFlags) {
  (void)iFlags;
  return pH1 == nullptr || pPar == nullptr || pWdw == nullptr ? -43 : 0;
}

}  // namespace hv
