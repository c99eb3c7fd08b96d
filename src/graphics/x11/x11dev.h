// What the device switch (gdev.cpp) needs from the X11 device: its entries in
// the core's own types, without Xlib. Opening is two steps: the limits check
// connects to the display, then the window is created.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace hv {
struct GWDW;
}

namespace hv::x11 {

// Installs the process-wide X error handler (called by _GInit).
void InstallErrorHandlers();

// Limits check of an X11 window: connects to the display named in sW.device
// (empty or containing "*": the default display), sets sW.pDev to the X11
// device and fills cmwdw and pxwdw from pLimits (four cm doubles for limit
// type G_CM, four int16_t pixels for G_DEVICE, the low byte of sW.flags).
// 0, -19 (no display), -9 (negative or empty limits), -10 (too large, retry).
[[nodiscard]] int ChkDev(GWDW& sW, const void* pLimits, int iFlags);

// Reads an X bitmap file from an open stream with the X bitmap reader:
// width, height and the rows ((w + 7) / 8 bytes each, least significant bit
// leftmost). 0, 1 when the reader refuses the file, GErr(kGErrSystem) when
// memory runs out.
[[nodiscard]] int ReadBitmap(std::FILE* pFile, unsigned& w, unsigned& h,
                             std::vector<uint8_t>& sData, int iFlags);

// Creates and maps the window on the display ChkDev connected to; sets
// csize 2, dpc and the real pxwdw size. 0 or -11.
[[nodiscard]] int Open(GWDW& sW, int iFlags);

}  // namespace hv::x11
