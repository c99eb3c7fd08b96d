// Graphic attributes: the GFXATTR record and the operations that put its
// values in force on a window's device, recording each change.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "graphics/graphics.h"
#include "graphics/graphics_impl.h"
#include "util/trace.h"

namespace hv {
namespace {

int CheckWindow(const GWDW* pW) {
  if (pW == nullptr) return GErr(kGErrHandle);
  const int iCode = pW->flags & G_DEV_MASK;
  if ((!GDevInCm(iCode) && iCode != G_DEV_X11) || !pW->pDev) return GErr(kGErrDevice);
  return 0;
}

// Final colour of a request: 1 black, 2 white, else the rgb in dOut.
int ColourMode(const GWDW& sW, const GFXATTR& sA, double dOut[3]) {
  // Only negative parts are cut here; the upper bound waits until after the scaling, so that (2,
  // 1, 0) can become (1, 0.5, 0) and not (1, 1, 0).
  for (int i = 0; i < 3; ++i) dOut[i] = std::max(0.0, sA.rgb[i]);
  const bool bMono = (sW.flags & G_MONO) != 0;
  // A monochrome window makes each request black, white included.
  const int iMode = bMono ? 1 : (sA.cmode & 3);
  // Bit 4 of cmode keeps the rgb as given, merely clamped to 0 .. 1, but has no effect on a
  // monochrome window.
  if ((sA.cmode & 4) == 0 || bMono) {
    if (iMode == 1) {
      dOut[0] = dOut[1] = dOut[2] = 0;
    } else if (iMode == 2) {
      dOut[0] = dOut[1] = dOut[2] = 1;
    } else {
      // Scaled so that the largest part is 1: (0.2, 0.1, 0) gives (1, 0.5, 0). All zeros stay
      // black, which also avoids dividing by zero.
      const double dMax = std::max({dOut[0], dOut[1], dOut[2]});
      if (dMax > 0)
        for (int i = 0; i < 3; ++i) dOut[i] /= dMax;
    }
  }
  for (int i = 0; i < 3; ++i) dOut[i] = std::min(1.0, dOut[i]);
  return iMode;
}

}  // namespace

GStateScope::GStateScope(GWDW* pW, int iFlags) : pWdw(pW), iKeep(iFlags & (G_ATTR_ALL | G_TRACE)) {
  if (pWdw == nullptr) return;
  sSaved = pWdw->attr;
  if ((iFlags & G_NORECORD) != 0) {
    iRecord = pWdw->flags & G_RECORD;
    pWdw->flags &= ~G_RECORD;
  }
}

int GStateScope::Restore() {
  if (pWdw == nullptr) return 0;
  // The pointer is cleared first, so a second Restore does nothing.
  GWDW* pW = std::exchange(pWdw, nullptr);
  int iRc = 0;
  // The old values go back with G_NORECORD and before the recording bit returns. That bit is put
  // back even when setting the attributes failed.
  if ((iKeep & G_ATTR_ALL) != 0) iRc = _GGfxAttrSet(pW, &sSaved, iKeep | G_NORECORD);
  pW->flags |= iRecord;
  return iRc;
}

int _GGfxAttrInit(GFXATTR* pA, int /*iFlags*/) {
  if (pA == nullptr) return GErr(kGErrAddress);
  *pA = GFXATTR{};
  return 0;
}

int _GGfxAttrGet(GWDW* pW, GFXATTR* pA, int iFlags) {
  TraceScope sTr("gattr(_GGfxAttrGet)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (pA == nullptr) return GErr(kGErrAddress);
  if (int iRc = CheckWindow(pW); iRc != 0) return iRc;
  const GFXATTR& s = pW->attr;
  // Only the groups named in iFlags are written; the other fields of pA keep the caller's values.
  if ((iFlags & G_ATTR_RGB) != 0) {
    std::copy(s.rgb, s.rgb + 3, pA->rgb);
    pA->cmode = s.cmode;
  }
  if ((iFlags & G_ATTR_HMODE) != 0) pA->hmode = s.hmode;
  if ((iFlags & G_ATTR_LMODE) != 0) pA->lmode = s.lmode;
  if ((iFlags & G_ATTR_HWIDTH) != 0) {
    pA->hwidth = s.hwidth;
    pA->ihwidth = s.ihwidth;
  }
  if ((iFlags & G_ATTR_LWIDTH) != 0) {
    pA->lwidth = s.lwidth;
    pA->ilwidth = s.ilwidth;
  }
  if ((iFlags & G_ATTR_FCT) != 0) pA->fct = s.fct;
  if ((iFlags & G_ATTR_BASELINE) != 0) pA->baseline = s.baseline;
  return 0;
}

int _GGfxAttrSet(GWDW* pW, const GFXATTR* pA, int iFlags) {
  TraceScope sTr("gattr(_GGfxAttrSet)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (pA == nullptr) return GErr(kGErrAddress);
  if (int iRc = CheckWindow(pW); iRc != 0) return iRc;
  GWDW& sW = *pW;
  // A write failure (file or recording) is reported once and kept; the other
  // attributes are still set. Any other failure ends the call.
  int iWrite = 0;
  auto Step = [&iWrite](int iRc) {
    if (iRc != GErr(kGErrWrite)) return iRc;
    iWrite = iRc;
    return 0;
  };
  // The calls below get only these bits, without the attribute selection.
  const int iSub = iFlags & (G_TRACE | G_QUIET | G_NORECORD);
  // The order matters: dash lengths and the hatch distance use the line width.
  if ((iFlags & G_ATTR_RGB) != 0) {
    // The recording takes the colour as requested, while the device and sW.attr get the one worked
    // out by ColourMode.
    if (GRecWants(sW, iFlags, false))
      (void)Step(GRecPut(sW, kGRecColour, pA->cmode, {GBytes(pA->rgb, 3)}, iSub));
    double dRgb[3];
    const int iMode = ColourMode(sW, *pA, dRgb);
    if (int iRc = Step(sW.pDev->SetColour(sW, iMode, dRgb, iFlags)); iRc != 0) return iRc;
    // Stored after the device took it, so a failure that ends the call leaves the old colour here.
    // The stored rgb with its cmode yields the same colour when set again on this window, which is
    // what GStateScope relies on.
    std::copy(dRgb, dRgb + 3, sW.attr.rgb);
    sW.attr.cmode = pA->cmode;
  }
  if ((iFlags & G_ATTR_FCT) != 0) {
    if (GRecWants(sW, iFlags, false)) (void)Step(GRecPut(sW, kGRecFct, pA->fct, {}, iSub));
    if (int iRc = Step(sW.pDev->SetFunction(sW, pA->fct, iFlags)); iRc != 0) return iRc;
    sW.attr.fct = pA->fct;
  }
  // Neither recorded nor sent to the device.
  if ((iFlags & G_ATTR_BASELINE) != 0) sW.attr.baseline = pA->baseline;
  if ((iFlags & G_ATTR_LWIDTH) != 0)
    if (int iRc = Step(_GLWidth(pW, iSub, pA->lwidth)); iRc != 0) return iRc;
  if ((iFlags & G_ATTR_LMODE) != 0)
    if (int iRc = Step(_GLMode(pW, pA->lmode, iSub)); iRc != 0) return iRc;
  if ((iFlags & G_ATTR_HWIDTH) != 0)
    if (int iRc = Step(_GHWidth(pW, iSub, pA->hwidth)); iRc != 0) return iRc;
  if ((iFlags & G_ATTR_HMODE) != 0)
    if (int iRc = Step(_GHMode(pW, pA->hmode, iSub)); iRc != 0) return iRc;
  return iWrite;
}

int _GGfxAttrInspect(const GFXATTR* pA, int /*iFlags*/) {
  if (pA == nullptr) return GErr(kGErrAddress);
  std::fprintf(stderr, "<D> GFXATTR=%X\n",
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pA)));
  std::fprintf(stderr, "    hwidth=%G %d\n", pA->hwidth, pA->ihwidth);
  std::fprintf(stderr, "    lwidth=%G %d\n", pA->lwidth, pA->ilwidth);
  std::fprintf(stderr, "    cwidth=%G %d\n", pA->cwidth, pA->icwidth);
  std::fprintf(stderr, "    rgb=%G %G %G %X\n", pA->rgb[0], pA->rgb[1], pA->rgb[2],
               static_cast<unsigned>(pA->cmode));
  std::fprintf(stderr, "    baseline=%G\n", pA->baseline);
  std::fprintf(stderr, "    fct=%X\n", static_cast<unsigned>(pA->fct));
  std::fprintf(stderr, "    hmode=%X\n", static_cast<unsigned>(pA->hmode));
  std::fprintf(stderr, "    lmode=%X\n", static_cast<unsigned>(pA->lmode));
  return 0;
}

int _GLWidth(GWDW* pW, int iFlags, double dWidth) {
  if (int iRc = CheckWindow(pW); iRc != 0) return iRc;
  GWDW& sW = *pW;
  const double dW = GLineWidth(dWidth);
  const int iRec =
      GRecWants(sW, iFlags, false) ? GRecPut(sW, kGRecLWidth, 0, {GBytes(&dW, 1)}, iFlags) : 0;
  // Stored before the device call, unlike in the other setters, so the device sees the new width
  // in sW and the value stays even if the call fails.
  sW.attr.lwidth = dW;
  return GFirst(sW.pDev->SetLineWidth(sW, dW, iFlags), iRec);
}

int _GLMode(GWDW* pW, int iLmode, int iFlags) {
  if (int iRc = CheckWindow(pW); iRc != 0) return iRc;
  GWDW& sW = *pW;
  // An unchanged mode is neither recorded nor sent; the other three setters send their value again
  // regardless.
  if (iLmode == sW.attr.lmode) return 0;
  const int iRec =
      GRecWants(sW, iFlags, false) ? GRecPut(sW, kGRecLMode, 0, {GBytes(&iLmode, 1)}, iFlags) : 0;
  // A device error outranks one from the recording and leaves attr.lmode as it was.
  if (int iRc = sW.pDev->SetLineMode(sW, iLmode, iFlags); iRc != 0) return iRc;
  sW.attr.lmode = iLmode;
  return iRec;
}

int _GHWidth(GWDW* pW, int iFlags, double dWidth) {
  if (int iRc = CheckWindow(pW); iRc != 0) return iRc;
  GWDW& sW = *pW;
  const int iRec =
      GRecWants(sW, iFlags, false) ? GRecPut(sW, kGRecHWidth, 0, {GBytes(&dWidth, 1)}, iFlags) : 0;
  // The width goes on as given, without the GLineWidth step that _GLWidth applies.
  if (int iRc = sW.pDev->SetHatchWidth(sW, dWidth, iFlags); iRc != 0) return iRc;
  sW.attr.hwidth = dWidth;
  return iRec;
}

int _GHMode(GWDW* pW, int iHmode, int iFlags) {
  if (int iRc = CheckWindow(pW); iRc != 0) return iRc;
  GWDW& sW = *pW;
  // A pattern above 8 (or stray high bits) keeps only the opaque bit.
  if ((iHmode & 0x7F) > 8 || (iHmode & ~0xFF) != 0) iHmode &= 0x80;
  const int iRec =
      GRecWants(sW, iFlags, false) ? GRecPut(sW, kGRecHMode, 0, {GBytes(&iHmode, 1)}, iFlags) : 0;
  if (int iRc = sW.pDev->SetHatchMode(sW, iHmode, iFlags); iRc != 0) return iRc;
  sW.attr.hmode = iHmode;
  return iRec;
}

}  // namespace hv
