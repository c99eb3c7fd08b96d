// The one switch from a window's device code to its back end: process-wide
// set-up, the limits check and the opening of a device.
#include "graphics/gdev.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/cairo/cairodev.h"
#include "graphics/graphics.h"
#include "graphics/ps/psdev.h"
#include "graphics/x11/x11dev.h"
#include "util/msgline.h"
#include "util/spawn.h"
#include "util/trace.h"

namespace hv {
namespace {

// A page of a file device: four cm values x, y, width, height, none negative
// or infinite, width and height above 0.
int PageLimits(GWDW& sW, const void* pLimits) {
  if ((sW.flags & 0xFF) != G_CM) return GErr(kGErrCoordType);
  const double* d = static_cast<const double*>(pLimits);
  for (int i = 0; i < 4; ++i) {
    // Negative, infinite and NaN limits cannot make a page.
    if (!(d[i] >= 0) || !std::isfinite(d[i])) return GErr(kGErrLimits);
    sW.cmwdw[i] = d[i];
  }
  if (!(sW.cmwdw[2] > 0) || !(sW.cmwdw[3] > 0)) return GErr(kGErrLimits);
  return 0;
}

}  // namespace

int GDevice::FillBoxes(GWDW& sW, std::span<const double> dBoxes, int iFlags) {
  int iRc = 0;
  for (std::size_t i = 0; i + 3 < dBoxes.size(); i += 4) {
    const double* b = dBoxes.data() + i;
    const double d[8] = {b[0], b[1], b[2], b[1], b[2], b[3], b[0], b[3]};
    const int iBox = FillPolygon(sW, d, iFlags);
    if (iRc == 0) iRc = iBox;
  }
  return iRc;
}

int GDevice::Cursor(GWDW& /*sW*/, int16_t* /*iStart*/, int /*iMode*/, int* /*iPts*/,
                    int /*iFlags*/) {
  return GErr(kGErrDevice);
}

int GDevice::Background(GWDW& /*sW*/, const GIMG& /*sImg*/, int /*iFlags*/) {
  return GErr(kGErrDevice);
}

int GDevReadBitmap(std::FILE* pFile, unsigned& w, unsigned& h, std::vector<uint8_t>& sData,
                   int iFlags) {
  return x11::ReadBitmap(pFile, w, h, sData, iFlags);
}

void GDevInit(int iFlags) {
  TraceScope sTr("gdev(GDevInit)", iFlags);
  x11::InstallErrorHandlers();
}

int GDevCheck(GWDW& sW, const void* pLimits, int iFlags) {
  TraceScope sTr("gdev(GDevCheck)", iFlags);
  switch (sW.flags & G_DEV_MASK) {
    case G_DEV_X11:
      return x11::ChkDev(sW, pLimits, iFlags);
    case G_DEV_PS:
    case G_DEV_FIG:
    case G_DEV_HPGL:
    case G_DEV_IFF:
      return PageLimits(sW, pLimits);
    case G_DEV_PDF:
    case G_DEV_SVG:
    case G_DEV_PNG:
      if (int iRc = PageLimits(sW, pLimits); iRc != 0) return iRc;
      return cairo::ChkPage(sW, iFlags);
    default:
      return GErr(kGErrDevice);
  }
}

int GDevOpen(GWDW& sW, int iFlags) {
  TraceScope sTr("gdev(GDevOpen)", iFlags);
  switch (sW.flags & G_DEV_MASK) {
    case G_DEV_PS:
      return ps::Open(sW, iFlags);
    case G_DEV_X11:
      return x11::Open(sW, iFlags);
    case G_DEV_PDF:
    case G_DEV_SVG:
    case G_DEV_PNG:
      return cairo::Open(sW, iFlags);
    default:
      return GErr(kGErrDevice);
  }
}

void GDevPrint(const std::string& cQueue, const std::string& cFile) {
  // A file name that looks like an option would be taken as one.
  const std::string cArgv[] = {"lpr", "-P" + cQueue, cFile.starts_with('-') ? "./" + cFile : cFile};
  ChildProc sChild;
  if (sChild.Start(cArgv, 0, 1, 2) != 0) {
    MsgNoteError();
    std::fprintf(stderr, "<SYS> lpr: %s\n", std::strerror(errno));
    std::fflush(stderr);
    return;
  }
  if (int iExit = sChild.Wait(); iExit != 0)
    std::fprintf(stderr, "<W> shell exit status = %d\n", iExit);
}

GWDW::~GWDW() {
  if (pDev) (void)pDev->Close(*this, 0);
}

}  // namespace hv
