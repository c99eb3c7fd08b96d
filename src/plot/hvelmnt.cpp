// Graphic elements: E: and call lines of plot files. The element's text is
// kept as read; parsing and drawing come with the graphic elements.
#include "plot/hvdraw.h"
#include "plot/hvitems.h"

namespace hv {

int HVE(const char* cText, int iItem, int iMode, int iFlags) {
  (void)iMode, (void)iFlags;
  sHV.lE.push_back({cText, iItem});
  return 0;
}

int HVEDisp(int iFlags) {
  (void)iFlags;  // elements are not drawn yet
  return 0;
}

}  // namespace hv
