// The graphics library's message table and its message routine: the only
// place where the library's statuses become text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "graphics/graphics.h"
#include "util/msgline.h"

namespace hv {
namespace {

// The position is the negated status, so entries must keep their order: -5 reads entry 5, "bad
// graphics handle". Entry 0 also serves statuses that have no text.
constexpr std::string_view cMsg[] = {
    "unknown error",
    "run time system error",
    "initialization failed",
    "can't initialize twice",
    "bad address",
    "bad graphics handle",
    "bad coordinates, can't transform",
    "bad window name",
    "unsupported output device",
    "bad window limits",
    "bad window limits, retry",
    "can't open display window",
    "no chip memory",
    "bad coordinate type",
    "invalid coordinate transformation",
    "invalid coordinate scale",
    "invalid dimension",
    "invalid logical limits",
    "invalid cm limits",
    "XOpenDisplay() failed",
    "invalid plotfield size",
    "bad text address",
    "no plotfile active",
    "invalid # of data points",
    "2D: invalid # of cuts",
    "bad axis length",
    "bad graphic element",
    "can't compute spline coefficients",
    "invalid # of parameters",
    "can't compute least squares polynomial",
    "bad image type (not implemented)",
    "(ILBM image) invalid chunk length",
    "(ILBM image) no/invalid form chunk",
    "(ILBM image) no/invalid ILBM file",
    "(ILBM image) no/invalid bitmap header",
    "(ILBM image) no/invalid colour map",
    "(ILBM image) invalid pixel dimensions",
    "bad xbm-file",
    "bad bitmap parameters",
    "math domain error",
    "numeric format error",
    "can't open device context",
    "can't query device caps",
    "can't open window device context",
    "can't create presentation space",
    "invalid device caps",
    "no 2D data values within limits",
    "2D window: invalid # of points",
    "can't write output file",
};
// Catches a text added or dropped without its count, but not two texts swapped.
static_assert(std::size(cMsg) == kGMsgCount);

}  // namespace

[[gnu::noinline]] int GErr(int iIdx) { return -iIdx; }

// Null means success, so callers must test for it before printing.
const char* _Gerrstr(int iRc) {
  if (iRc == 0) return nullptr;
  // errno is read now, not when the failure happened; a library call in between can change the
  // text.
  if (iRc == -1) return std::strerror(errno);
  int iIdx = -iRc;
  // A positive status lands here too: 3 becomes -3 and falls back to entry 0.
  if (iIdx < 1 || iIdx >= kGMsgCount) iIdx = 0;
  return cMsg[iIdx].data();  // the literals are zero-terminated
}

int _Gerrmsg(const char* cSubject, int iRc) {
  if (iRc == 0) return 0;
  const char* cSubj = cSubject != nullptr ? cSubject : "";
  if (iRc == -1) {
    if (errno != 0) {
      MsgNoteError();
      std::fprintf(stderr, "<SYS> %s: %s\n", cSubj, std::strerror(errno));
    }
    std::fflush(stderr);
    return 0;
  }
  MsgNoteError();
  std::fprintf(stderr, "<E> %s : %s, RC=%d\n", cSubj, _Gerrstr(iRc), iRc);
  return 0;
}

}  // namespace hv
