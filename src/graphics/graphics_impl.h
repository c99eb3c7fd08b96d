// Internals shared by the core's files: the recording writer (grec.cpp), the
// point buffers a window lends to drawing calls, and the conversion of cm
// points to device units for the device calls.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/graphics.h"
#include "util/strings.h"

namespace hv {

// Opcodes of the recording.
enum GRecOp : int {
  kGRecArea = 1,
  kGRecCurve = 2,
  kGRecColour = 3,
  kGRecClip = 4,
  kGRecEllArea = 5,
  kGRecEllLine = 6,
  kGRecLine = 7,
  kGRecOpen = 8,
  kGRecSymbol = 10,
  kGRecField = 12,
  kGRecLWidth = 13,
  kGRecLMode = 14,
  kGRecHWidth = 15,
  kGRecHMode = 16,
  kGRecPoint = 17,
  kGRecFct = 18,
  kGRecFlush = 19,
};

// True when a call with iFlags is appended to sW's recording. Drawing calls
// (bCoord) are recorded only with logical or cm points.
[[nodiscard]] bool GRecWants(const GWDW& sW, int iFlags, bool bCoord);
// Appends one record: the header (opcode, word, total length) and the parts.
// A failing write ends the recording (the window draws on without one) and
// is reported, unless iFlags has G_QUIET: 0 or GErr(kGErrWrite).
[[nodiscard]] int GRecPut(GWDW& sW, int iOp, int iWord,
                          std::initializer_list<std::span<const std::byte>> lParts, int iFlags);
// The status of a drawing call: its own failure first, else the recording's.
inline int GFirst(int iRc, int iRec) { return iRc != 0 ? iRc : iRec; }

// The axis functions by axis type (1 linear, 2 log10, 3 square root,
// 4 reciprocal; the sign, which marks a reversed axis, removed) and their
// inverses.
inline bool AxisOk(int iType) { return iType >= 1 && iType <= 4; }
inline double AxisFn(int iType, double v) {
  switch (iType) {
    case 2:
      return std::log10(v);
    case 3:
      return std::sqrt(v);
    case 4:
      return 1 / v;
    default:
      return v;
  }
}
inline double AxisInv(int iType, double v) {
  switch (iType) {
    case 2:
      return std::pow(10.0, v);
    case 3:
      return v * v;
    case 4:
      return 1 / v;
    default:
      return v;
  }
}
// Puts the window's attributes (the G_ATTR_... bits iAttr) back after a
// drawing that sets its own, on every way out. Unlike GStateScope the
// restoring is recorded, since the drawing's own attributes were: a copy
// replayed from the recording continues with the window's.
class GAttrScope {
 public:
  GAttrScope(GWDW* pW, int iAttr, int iFlags) : pWdw(pW), iAttrs(iAttr), iFlg(iFlags) {
    if (pWdw != nullptr) sSaved = pWdw->attr;
  }
  ~GAttrScope() { (void)Restore(); }
  GAttrScope(const GAttrScope&) = delete;
  GAttrScope& operator=(const GAttrScope&) = delete;
  [[nodiscard]] int Restore() {
    GWDW* pW = std::exchange(pWdw, nullptr);
    return pW != nullptr ? _GGfxAttrSet(pW, &sSaved, iAttrs | iFlg) : 0;
  }

 private:
  GWDW* pWdw;
  int iAttrs;
  int iFlg;
  GFXATTR sSaved;
};

// Runs a drawing call; a count too large for memory gives -1 (errno ENOMEM).
template <typename F>
int OutOfMemoryGuard(F f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return GErr(kGErrSystem);
  } catch (const std::length_error&) {
    errno = ENOMEM;
    return GErr(kGErrSystem);
  }
}

// Starts the recording of a window opened with G_RECORD and cm limits; clears
// G_RECORD when no temporary file can be made.
void GRecStart(GWDW& sW, const double dLimits[4]);

template <typename T>
std::span<const std::byte> GBytes(const T* p, std::size_t n) {
  return std::as_bytes(std::span<const T>(p, n));
}

// A point buffer lent by a window for one call and given back, with its
// capacity, at the end of the scope: steady drawing does not allocate, and
// a drawing made inside another one gets buffers of its own.
class GPtsBuf {
 public:
  explicit GPtsBuf(GWDW& sW) : lPool(sW.lScratch) {
    if (!lPool.empty()) {
      d = std::move(lPool.back());
      lPool.pop_back();
    }
    d.clear();
  }
  ~GPtsBuf() {
    try {
      lPool.push_back(std::move(d));
    } catch (...) {  // no room to keep it: the buffer is simply freed
    }
  }
  GPtsBuf(const GPtsBuf&) = delete;
  GPtsBuf& operator=(const GPtsBuf&) = delete;

  std::vector<double> d;

 private:
  std::vector<std::vector<double>>& lPool;
};

// The text after leading blanks.
inline std::string_view SkipBlanks(const char* c) {
  std::string_view s(c);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// Converts n cm points to device units (as doubles; X11 values rounded and
// clamped to 16 bits) into dOut, which holds 2 n values and is not dCm.
void GCmToDev(const GWDW& sW, const double* dCm, int n, double* dOut);
// Converts n logical points to cm into dOut. 0 or -15.
[[nodiscard]] int GLogToCm(GWDW& sW, const double* dIn, int n, std::vector<double>& dOut);

}  // namespace hv
