// The figure devices: a PDF, SVG or PNG file of the drawing at its own size,
// upright, drawn through cairo with the same lines, fills, hatches and
// markers as the PostScript device; printed on a queue when the window names
// one.
#pragma once

namespace hv {
struct GWDW;
}

namespace hv::cairo {

// Checks the size of the figure sW.cmwdw, after the core's check of the
// page: 0, or GErr(kGErrLimits) for a figure wider or higher than the
// devices can take (PNG: the pixels that sW.dpi gives).
[[nodiscard]] int ChkPage(GWDW& sW, int iFlags);
// Opens the figure sW.file (the kind by the device code of sW.flags) and sets
// sW.pDev, csize 8 and dpc 1, 1. The file is written aside and put in place
// when the window is closed. 0, GErr(kGErrAddress) for an empty file name,
// GErr(kGErrSystem) (errno) when the file cannot be created.
[[nodiscard]] int Open(GWDW& sW, int iFlags);

}  // namespace hv::cairo
