// In-memory bitmaps of up to eight planes, the pixel store of images before
// they are put on a screen window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace hv {

struct GABITMAP {
  uint16_t iBytesPerRow = 0;  // (width + 7) / 8
  uint16_t iRows = 0;
  uint8_t iPlanes = 0;  // at most 8
  // One plane per slot up to iPlanes, iRows * iBytesPerRow bytes each.
  std::array<std::vector<uint8_t>, 8> pPlane;
};

// A zeroed bitmap of iWidth pixels by iRows rows; planes above 8 are reduced
// to 8, 0 planes gives a record without planes. Null for non-positive sizes,
// negative planes, sizes beyond 16 bits or no memory.
[[nodiscard]] std::unique_ptr<GABITMAP> _GCreateABitMap(int iWidth, int iRows, int iPlanes,
                                                        int iFlags = 0);
// Frees the bitmap and leaves the pointer null; a null bitmap is allowed.
void _GFreeABitMap(std::unique_ptr<GABITMAP>& pBm, int iFlags = 0);

}  // namespace hv
