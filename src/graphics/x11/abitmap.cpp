// Creation and release of the multi-plane bitmaps of images.
#include "graphics/x11/abitmap.h"

#include <new>

#include "util/trace.h"

namespace hv {

std::unique_ptr<GABITMAP> _GCreateABitMap(int iWidth, int iRows, int iPlanes, int iFlags) {
  TraceScope sTr("gabitmap(_GCreateABitMap)", iFlags);
  if (iWidth <= 0 || iRows <= 0 || iPlanes < 0) return nullptr;
  const int iBpr = (iWidth + 7) / 8;
  if (iBpr > 0xFFFF || iRows > 0xFFFF) return nullptr;
  auto pBm = std::make_unique<GABITMAP>();
  pBm->iBytesPerRow = static_cast<uint16_t>(iBpr);
  pBm->iRows = static_cast<uint16_t>(iRows);
  pBm->iPlanes = static_cast<uint8_t>(iPlanes > 8 ? 8 : iPlanes);
  try {
    for (int i = 0; i < pBm->iPlanes; ++i)
      pBm->pPlane[i].assign(static_cast<std::size_t>(iBpr) * iRows, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;  // the planes made so far go with the record
  }
  return pBm;
}

void _GFreeABitMap(std::unique_ptr<GABITMAP>& pBm, int iFlags) {
  TraceScope sTr("gabitmap(_GFreeABitMap)", iFlags);
  pBm.reset();
}

}  // namespace hv
