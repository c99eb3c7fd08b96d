// Text items: W: and T: lines of plot files and the GWRITE and W: commands.
// The item's text is kept as read; its layout comes with the text items.
#include "plot/hvcmd.h"
#include "plot/hvdraw.h"
#include "plot/hvitems.h"

namespace hv {

int HVW(const char* cText, int iItem, int iMode, int iFlags) {
  (void)iMode, (void)iFlags;
  if (cText == nullptr) return 0;  // item defaults: nothing kept yet
  sHV.lW.push_back({cText, iItem});
  return 0;
}

int HVWDisp(int iFlags) {
  (void)iFlags;  // text items are not drawn yet
  return 0;
}

int HVWcmd(std::span<void* const> pVal) { return HVNotImpl("HVWcmd", pVal); }

}  // namespace hv
