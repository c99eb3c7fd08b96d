// The one switch from a window's device code to its back end.
#include "graphics/gdev.h"

#include "graphics/graphics.h"
#include "graphics/ps/psdev.h"
#include "graphics/x11/x11dev.h"
#include "util/trace.h"

namespace hv {

int GDevOpen(GWDW& sW, int iFlags) {
  TraceScope sTr("gdev(GDevOpen)", iFlags);
  switch (sW.flags & G_DEV_MASK) {
    case G_DEV_PS:
      return ps::Open(sW, iFlags);
    case G_DEV_X11:
      return x11::Open(sW, iFlags);
    default:
      return GErr(kGErrDevice);
  }
}

GWDW::~GWDW() {
  if (pDev) (void)pDev->Close(*this, 0);
}

}  // namespace hv
