// Drawing of 2D blocks as contour or cluster plots. Not built yet: nothing
// is drawn.
#include "plot/hvdraw.h"

namespace hv {

int HVH2Disp(int iFlags) {
  (void)iFlags;
  return 0;
}

}  // namespace hv
