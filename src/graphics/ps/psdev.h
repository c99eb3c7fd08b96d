// The PostScript device: an Encapsulated PostScript file whose user unit is
// one centimetre of the window, printed on a queue when the window names one.
#pragma once

namespace hv {
struct GWDW;
}

namespace hv::ps {

// Opens sW.file, writes header, prolog and page set-up and sets sW.pDev,
// csize 8 and dpc 1, 1. 0, -4 for a file name that is empty, -1 (errno) when
// the file cannot be created.
[[nodiscard]] int Open(GWDW& sW, int iFlags);

}  // namespace hv::ps
