// Images: an X bitmap file read into an image record and shown as the
// background of a screen window. The file is opened once, as a regular file
// only (a FIFO would keep the open waiting); its declared size is looked at
// before the bitmap reader runs on the same stream, so that a file claiming
// a huge bitmap is refused without the reader allocating for it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "graphics/gdev.h"
#include "graphics/graphics.h"
#include "util/files.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// Width and height as an X bitmap file declares them and as the X bitmap
// reader takes them: the last "#define NAME VALUE" before the data whose
// name is "width" or ends in "_width" (height alike). bW and bH tell whether
// they are declared at all.
void XbmDeclared(std::FILE* pF, long& w, long& h, bool& bW, bool& bH) {
  w = h = 0;
  bW = bH = false;
  std::string cLine;
  while (ufgetln(cLine, pF) != nullptr) {
    std::string_view s = TrimSpace(cLine);
    if (s.starts_with("static")) break;
    if (!s.starts_with("#define")) continue;
    s = TrimSpace(s.substr(7));
    const std::size_t iEnd = s.find_first_of(" \t");
    if (iEnd == std::string_view::npos) continue;
    std::string_view cName = s.substr(0, iEnd);
    if (const std::size_t i = cName.rfind('_'); i != std::string_view::npos)
      cName.remove_prefix(i + 1);
    const std::string cValue(TrimSpace(s.substr(iEnd)));
    char* pEnd = nullptr;
    errno = 0;
    long v = std::strtol(cValue.c_str(), &pEnd, 10);
    if (pEnd == cValue.c_str()) continue;
    if (errno == ERANGE) v = v < 0 ? -1 : 0x7FFFFFFFL;
    if (cName == "width") {
      w = v;
      bW = true;
    } else if (cName == "height") {
      h = v;
      bH = true;
    }
  }
}

}  // namespace

std::unique_ptr<GIMG> _GImgRead(const char* cPath, int iFlags, int* pRc) {
  TraceScope sTr("gimage(_GImgRead)", iFlags);
  int iDummy = 0;
  int& rc = pRc != nullptr ? *pRc : iDummy;
  if (cPath == nullptr || TrimBlanks(cPath).empty()) {
    rc = GErr(kGErrAddress);
    return nullptr;
  }
  std::string cDev, cDir, cName, cExt;
  (void)strsfn(cPath, cDev, cDir, cName, cExt);
  if (!EqualNoCase(cExt, "xbm")) {  // "iff" (ILBM) included: known, not read
    rc = GErr(kGErrImageType);
    return nullptr;
  }
  // A file that cannot be opened is one the reader refuses.
  UniqueFd sFd = OpenRegular(cPath, iFlags & G_TRACE);
  FilePtr pF(sFd.Get() >= 0 ? ::fdopen(sFd.Get(), "r") : nullptr);
  if (!pF) {
    rc = GErr(kGErrXbm);
    return nullptr;
  }
  (void)sFd.Release();  // the stream closes it now
  // A declared size outside 16 bits cannot be an image record; one larger
  // than the file could hold (two characters at least for each byte) is
  // cut short. Neither goes to the reader.
  long w = 0, h = 0;
  bool bW = false, bH = false;
  XbmDeclared(pF.get(), w, h, bW, bH);
  if ((bW && (w <= 0 || w > 0xFFFF)) || (bH && (h <= 0 || h > 0xFFFF))) {
    rc = GErr(kGErrIlbmPixels);
    return nullptr;
  }
  struct stat sSt {};
  if (bW && bH && ::fstat(::fileno(pF.get()), &sSt) == 0 &&
      static_cast<double>((w + 7) / 8) * static_cast<double>(h) >
          static_cast<double>(sSt.st_size) + 1) {
    rc = GErr(kGErrXbm);
    return nullptr;
  }
  std::rewind(pF.get());
  try {
    auto pImg = std::make_unique<GIMG>();
    unsigned iW = 0, iH = 0;
    const int iRc = GDevReadBitmap(pF.get(), iW, iH, pImg->data, iFlags & G_TRACE);
    if (iRc != 0) {
      rc = iRc < 0 ? iRc : GErr(kGErrXbm);
      return nullptr;
    }
    pImg->kind = G_IMG_XBM;
    pImg->width = static_cast<uint16_t>(iW);
    pImg->height = static_cast<uint16_t>(iH);
    pImg->planes = 1;
    rc = 0;
    return pImg;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    rc = GErr(kGErrSystem);
    return nullptr;
  }
}

int _GImgDisp(GWDW* pW, const GIMG* pImg, int iFlags) {
  TraceScope sTr("gimage(_GImgDisp)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (pImg == nullptr) return GErr(kGErrAddress);
  if ((pW->flags & G_DEV_MASK) != G_DEV_X11 || !pW->pDev) return GErr(kGErrDevice);
  if (pImg->kind != G_IMG_XBM) return GErr(kGErrImageType);
  return pW->pDev->Background(*pW, *pImg, iFlags & G_TRACE);
}

int _GImgFree(std::unique_ptr<GIMG>& pImg, int iFlags) {
  TraceScope sTr("gimage(_GImgFree)", iFlags);
  if (!pImg) return GErr(kGErrAddress);
  pImg.reset();
  return 0;
}

}  // namespace hv
