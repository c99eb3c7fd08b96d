// The text markup of titles and axis texts. Until the markup scanner is
// built every character is taken as it stands (modifier 0).
#include "plot/hvitems.h"

#include <cstring>

namespace hv {

int HVMarkup(std::string_view cText, Gstr* pOut, int iFlags) {
  (void)iFlags;
  Gstr s;
  if (_Gstral(static_cast<long>(cText.size()), &s) != 0) return -1;
  if (!cText.empty()) std::memcpy(s.text.get(), cText.data(), cText.size());
  *pOut = std::move(s);
  return 0;
}

}  // namespace hv
