// Images on the screen: X bitmap files read with libXmu's reader, and an
// image made the background of a window.
#include <X11/Xlib.h>
#include <X11/Xmu/Drawing.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "graphics/graphics.h"
#include "graphics/x11/x11dev.h"
#include "graphics/x11/x11dev_impl.h"
#include "util/trace.h"

namespace hv::x11 {

int ReadBitmap(std::FILE* pFile, unsigned& w, unsigned& h, std::vector<uint8_t>& sData,
               int iFlags) {
  TraceScope sTr("x11image(ReadBitmap)", iFlags);
  unsigned char* pBits = nullptr;
  int iXHot = 0, iYHot = 0;  // the hot spot is not kept
  w = h = 0;
  const int iRc = XmuReadBitmapData(pFile, &w, &h, &pBits, &iXHot, &iYHot);
  std::unique_ptr<unsigned char, int (*)(void*)> pOwn(pBits, XFree);
  if (iRc == BitmapNoMemory) {
    errno = ENOMEM;
    return GErr(kGErrSystem);
  }
  if (iRc != BitmapSuccess || pBits == nullptr) return 1;
  // The reader's buffer holds the rows for the sizes it reports only when
  // they are within 16 bits (larger ones overflow its size computation).
  if (w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF) return 1;
  try {
    const std::size_t n = static_cast<std::size_t>((w + 7) / 8) * h;
    sData.assign(pBits, pBits + n);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return GErr(kGErrSystem);
  }
  return 0;
}

}  // namespace hv::x11
