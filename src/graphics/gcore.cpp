// The core of the graphics library: the handle and its windows, the device
// string, the limits check, the coordinate systems and their conversions,
// page sizes, clipping, flushing and the cursor's set-up and result.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "graphics/graphics.h"
#include "graphics/graphics_impl.h"
#include "num/numconv.h"
#include "util/files.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

// Drawing state lives in one handle, whose list owns the open windows; _GInit must set it before
// _GOpnWdw can succeed. Opening a window resolves the device string, checks the limits, opens the
// device and, on a screen, sets a first scale; the finished window then joins the list. The
// geometry follows a store-then-derive scheme: _GScale with type 2 stores the plot field, type 1
// the logical limits, and type 0 turns both into the maps. _GCoord, GCmToDev, _GTrafo2 and the
// cursor work from that stored state, so a new field or new limits reach the maps when type 0 is
// run.
GHD* _pGHd = nullptr;

namespace {

std::unique_ptr<GHD> pOwnHd;        // the handle _GInit allocates when given none
GClosedHook pClosedHook = nullptr;  // _GSetClosedHook
uint64_t iLastSerial = 0;  // of the last window opened; never reused, also not after _GInit

// Longer names lose their tail without an error; substr clamps the count, so shorter ones pass
// unchanged.
std::string Cut(std::string_view s) { return std::string(s.substr(0, kGNameMax)); }

// Device code of a file name's extension, 0 when not recognised. The name
// has no device part left.
int ExtCode(std::string_view cFile) {
  std::string cDev, cDir, cName, cExt;
  (void)strsfn(cFile, cDev, cDir, cName, cExt);
  if (EqualNoCase(cExt, "ps") || EqualNoCase(cExt, "eps")) return G_DEV_PS;
  if (EqualNoCase(cExt, "fig")) return G_DEV_FIG;
  if (EqualNoCase(cExt, "iff")) return G_DEV_IFF;
  if (EqualNoCase(cExt, "hpgl")) return G_DEV_HPGL;
  if (EqualNoCase(cExt, "pdf")) return G_DEV_PDF;
  if (EqualNoCase(cExt, "svg")) return G_DEV_SVG;
  if (EqualNoCase(cExt, "png")) return G_DEV_PNG;
  return 0;
}

// The resolution suffix of a PNG figure, "fig.png@300": cFile loses it and
// iDpi takes it. A name that is no PNG figure before its last "@" keeps the
// "@" as part of the name. 0, or GErr(kGErrDevice) for a suffix that is not
// a whole number of pixels per inch in 1..kGPngDpiMax.
int PngDpi(std::string_view& cFile, int& iDpi) {
  iDpi = 0;
  const std::size_t iAt = cFile.rfind('@');
  if (iAt == std::string_view::npos || ExtCode(cFile.substr(0, iAt)) != G_DEV_PNG) return 0;
  const std::string_view cNum = cFile.substr(iAt + 1);
  int iVal = 0;
  const auto [p, ec] = std::from_chars(cNum.data(), cNum.data() + cNum.size(), iVal);
  if (cNum.empty() || !std::isdigit(static_cast<unsigned char>(cNum.front())) ||
      ec != std::errc() || p != cNum.data() + cNum.size() || iVal < 1 || iVal > kGPngDpiMax)
    return GErr(kGErrDevice);
  iDpi = iVal;
  cFile = cFile.substr(0, iAt);
  return 0;
}

// A fresh file in the temporary directory for output that is printed and
// then removed. The file is created here so that the name cannot be taken.
int TempFile(std::string& cName) {
  const char* cDir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The six X must stand directly before the suffix, and the 3
  // passed to mkstemps is the length of ".ps"; changing the suffix means changing that number.
  std::string cPat = std::string(cDir != nullptr && *cDir != '\0' ? cDir : "/tmp") + "/hvXXXXXX.ps";
  int iFd = mkstemps(cPat.data(), 3);
  if (iFd < 0) return GErr(kGErrSystem);
  // The descriptor is dropped but the empty file stays and holds the name. cName is assigned on
  // success only, so a failure leaves the caller's string as it was.
  close(iFd);
  cName = cPat;
  return 0;
}

// An affine map stored by rows: {2, 0, 1, 0, -2, 10} takes (3, 4) to (7, 2). x and y are passed by
// value, so xo and yo may be the very variables that were passed in.
void Apply(const double m[6], double x, double y, double& xo, double& yo) {
  xo = m[0] * x + m[1] * y + m[2];
  yo = m[3] * x + m[4] * y + m[5];
}

// The picked pixels in the units the flags ask for: G_DEVICE four int16_t,
// else doubles in pixels, cm (G_CM) or logical units (G_LOGICAL). A rectangle
// comes as its smaller and larger corner in those units.
int CursorResult(GWDW& sW, const int iPx[4], bool bRect, double* dResult, int iFlags) {
  auto Corners = [bRect](auto* v) {
    if (!bRect) return;
    const auto x0 = std::min(v[0], v[2]), x1 = std::max(v[0], v[2]);
    const auto y0 = std::min(v[1], v[3]), y1 = std::max(v[1], v[3]);
    v[0] = x0, v[1] = y0, v[2] = x1, v[3] = y1;
  };
  int16_t iP[4];
  for (int i = 0; i < 4; ++i) iP[i] = GPixel(iPx[i]);
  if ((iFlags & G_DEVICE) != 0) {
    Corners(iP);
    std::memcpy(dResult, iP, sizeof iP);
    return 0;
  }
  double dOut[4] = {double(iP[0]), double(iP[1]), double(iP[2]), double(iP[3])};
  if ((iFlags & (G_CM | G_LOGICAL)) != 0) {
    // Pixels to cm by the window's map (the cursor runs on X11 windows only).
    for (int i = 0; i < 2; ++i)
      Apply(sW.d2cm, iP[2 * i], iP[2 * i + 1], dOut[2 * i], dOut[2 * i + 1]);
    if ((iFlags & G_LOGICAL) != 0)
      if (int iRc = _GCoord(&sW, dOut, dOut, 2, 4); iRc != 0) return iRc;
  }
  Corners(dOut);
  std::copy(dOut, dOut + 4, dResult);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- handle

int _GInit(GHD* pHd, int iFlags) {
  TraceScope sTr("ginit(_GInit)", iFlags);
  // A second call ignores pHd and keeps the existing handle, but closes its windows and returns
  // kGErrTwice. G_QUIET suppresses the message, not the error.
  if (_pGHd != nullptr) {
    if ((iFlags & G_QUIET) == 0) _Gerrmsg("ginit", GErr(kGErrTwice));
    _GClsWdw("*", iFlags);
    return GErr(kGErrTwice);
  }
  if (pHd == nullptr) {
    pOwnHd = std::make_unique<GHD>();
    pHd = pOwnHd.get();
  }
  *pHd = GHD{};
  GDevInit(iFlags);
  pHd->flags = iFlags & G_TRACE;
  _pGHd = pHd;
  return 0;
}

// The handle itself stays set, so windows can be opened again without another _GInit. Errors from
// closing are not passed on.
int _GTerm(GHD* /*pHd*/, int iFlags) {
  TraceScope sTr("gterm(_GTerm)", iFlags);
  _GClsWdw("*", iFlags);
  return 0;
}

// ---------------------------------------------------------------- windows

GWDW* _GOpnWdw(const char* cDevice, const char* cName, const void* pLimits, int iFlags, int* pRc) {
  TraceScope sTr("gopnwdw", iFlags);
  int iDummy = 0;
  int& rc = pRc != nullptr ? *pRc : iDummy;
  if (_pGHd == nullptr || pLimits == nullptr || cName == nullptr || cDevice == nullptr) {
    rc = GErr(kGErrAddress);
    return nullptr;
  }
  std::string_view cWdw = SkipBlanks(cName);
  if (cWdw.empty() || cWdw.find('*') != std::string_view::npos) {
    rc = GErr(kGErrName);
    return nullptr;
  }
  const int iSub = iFlags & G_TRACE;
  std::list<GWDW> lNew;  // built aside, spliced into the handle when complete
  GWDW& sW = lNew.emplace_back();
  sW.name = std::string(cWdw);
  sW.flags = iFlags & (0xFF | G_LANDSCAPE | G_SCALED);
  // A temporary file made for a printer queue goes again if the open fails.
  struct TmpGuard {
    GWDW& s;
    bool bKeep = false;
    ~TmpGuard() {
      if (!bKeep && !s.pDev && (s.flags & G_TMPFILE) != 0 && !s.file.empty())
        std::remove(s.file.c_str());
    }
  } sGuard{sW};

  if ((rc = _GGetDev(&sW, cDevice, iSub)) != 0) return nullptr;
  sW.flags |= iFlags & (G_MONO | G_SCALED | G_RECORD);
  if ((rc = _GChkDev(&sW, pLimits, iSub)) != 0) return nullptr;
  if ((rc = GDevOpen(sW, iSub)) != 0) return nullptr;
  // Drawing in cm works from the start: until the caller sets a plot field,
  // the whole window is the field that places cm on the screen's pixels.
  if ((sW.flags & G_DEV_MASK) == G_DEV_X11) {
    const double dWhole[4] = {0, 0, sW.cmwdw[2], sW.cmwdw[3]};
    if ((rc = _GScale(&sW, dWhole, nullptr, 0, 2 | G_NORECORD | iSub)) != 0 ||
        (rc = _GScale(&sW, nullptr, nullptr, 0, 0 | iSub)) != 0)
      return nullptr;
  }

  if ((sW.flags & G_RECORD) != 0 && (sW.flags & 0xFF) == G_CM)
    GRecStart(sW, static_cast<const double*>(pLimits));
  _GGfxAttrInit(&sW.attr, iSub);
  _GClpRct(&sW, nullptr, G_CLIP_WINDOW | G_NORECORD | iSub);
  _GClsWdw(sW.name.c_str(), iSub);
  sGuard.bKeep = true;
  sW.serial = ++iLastSerial;
  _pGHd->windows.splice(_pGHd->windows.end(), lNew);
  rc = 0;
  return &_pGHd->windows.back();
}

// A null or blank name, a name not found and a missing handle all return 0, so closing a window
// that is not open is no error.
int _GClsWdw(const char* cName, int iFlags) {
  TraceScope sTr("gclswdw(_GClsWdw)", iFlags);
  if (cName == nullptr || _pGHd == nullptr) return 0;
  std::string_view cWdw = SkipBlanks(cName);
  if (cWdw.empty()) return 0;
  std::list<GWDW>& lW = _pGHd->windows;
  int iRc = 0;
  if (cWdw == "*") {
    // Windows go from the newest to the oldest, and one that fails to close does not stop the
    // rest.
    while (!lW.empty()) {
      iRc = GFirst(iRc, _GFreeWdw(&lW.back(), iFlags));
      lW.pop_back();
    }
    return iRc;
  }
  for (auto it = lW.begin(); it != lW.end(); ++it) {
    if (it->name == cWdw) {
      iRc = _GFreeWdw(&*it, iFlags);
      // erase invalidates the iterator, so the loop has to be left at once. One match is enough
      // because names are unique.
      lW.erase(it);
      break;
    }
  }
  return iRc;
}

int _GFreeWdw(GWDW* pW, int iFlags) {
  TraceScope sTr("gfreewdw(_GFreeWdw)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  int iRc = 0;
  if (pW->pDev) {
    iRc = pW->pDev->Close(*pW, iFlags);
    pW->pDev.reset();
    if (pClosedHook != nullptr) pClosedHook(*pW, iRc);
  }
  pW->record.reset();
  pW->name.clear();
  return iRc;
}

void _GSetClosedHook(GClosedHook pHook) { pClosedHook = pHook; }

// The match is exact. Stored names have no leading blanks, and unlike in _GClsWdw those in cName
// are not skipped.
GWDW* _GFndWdw(const char* cName) {
  if (cName == nullptr || _pGHd == nullptr) return nullptr;
  for (GWDW& sW : _pGHd->windows)
    if (sW.name == cName) return &sW;
  return nullptr;
}

// Tells a window from a later one of the same name. If "a" was opened with serial 3, closed and
// opened again with serial 4, asking for "a" with 3 gives null.
GWDW* _GFndWdw(const char* cName, uint64_t iSerial) {
  GWDW* pW = _GFndWdw(cName);
  return pW != nullptr && iSerial != 0 && pW->serial == iSerial ? pW : nullptr;
}

// The result has three values: -1 for null, 0 for a window that is not on a screen, 1 for a
// screen. Test for 1, not for non-zero.
int _GWdwIsScreen(const GWDW* pW) {
  if (pW == nullptr) return -1;
  return (pW->flags & G_DEV_MASK) == G_DEV_X11 ? 1 : 0;
}

int _GWdwName(const char* cBase, char* cBuf, std::size_t nSize) {
  if (cBase == nullptr || cBuf == nullptr || nSize == 0) return GErr(kGErrAddress);
  char cHost[256] = {0};
  // The last byte of the zeroed buffer is never offered to gethostname, so a cut host name is
  // still terminated. A result too long for cBuf is cut by snprintf.
  if (gethostname(cHost, sizeof cHost - 1) != 0 || cHost[0] == '\0') std::strcpy(cHost, "???");
  std::snprintf(cBuf, nSize, "%s@%s", cBase, cHost);
  return 0;
}

namespace {

// What a device string names: the device code, the display or printer
// queue, the file, and whether the file is a temporary one that is printed
// and removed (its name is made only when a window opens).
struct SDEVSPLIT {
  int iCode = 0;
  std::string cDevice;
  std::string cFile;
  bool bTemp = false;
  int iDpi = 0;  // of a PNG figure, 0 for the default
};

int DevSplit(std::string_view s, SDEVSPLIT& d) {
  const std::size_t iColon = s.find(':');
  if (iColon != std::string_view::npos) {  // device:file
    std::string_view cDev = s.substr(0, iColon);
    std::string_view cRest = s.substr(iColon + 1);
    if (cRest == ".") cRest = {};
    double dNum = 0;
    if (!cRest.empty() && cn2d(cRest.data(), cRest.size(), &dNum) == 0) {
      d.iCode = G_DEV_X11;  // host:0.0, a display
      d.cDevice = Cut(s);
    } else if (!cRest.empty()) {
      if (int iRc = PngDpi(cRest, d.iDpi); iRc != 0) return iRc;
      d.iCode = ExtCode(cRest);
      if (d.iCode != 0) {
        d.cFile = Cut(cRest);  // written, then printed on queue cDev
      } else {
        d.iCode = G_DEV_X11;
      }
      d.cDevice = Cut(cDev);
    } else {  // queue: alone, printed through a temporary file
      d.iCode = G_DEV_PS;
      d.cDevice = Cut(cDev);
      d.bTemp = true;
    }
    return 0;
  }
  if (s.empty()) return GErr(kGErrDevice);
  if (int iRc = PngDpi(s, d.iDpi); iRc != 0) return iRc;
  if (s == "*") {
    d.iCode = G_DEV_X11;
  } else if ((d.iCode = ExtCode(s)) != 0) {
    d.cFile = Cut(s);
  } else {  // a printer queue
    d.iCode = G_DEV_PS;
    d.cDevice = Cut(s);
    d.bTemp = true;
  }
  return 0;
}

}  // namespace

std::string_view GDevText(std::string_view cDevice) {
  std::string_view s = TrimSpace(cDevice);
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front())
    s = s.substr(1, s.size() - 2);
  return s;
}

int _GGetDev(GWDW* pW, const char* cDevice, int iFlags) {
  TraceScope sTr("ggetdev(_GGetDev)", iFlags);
  if (pW == nullptr || cDevice == nullptr) return GErr(kGErrAddress);
  pW->flags &= ~(G_DEV_MASK | G_TMPFILE);
  pW->device.clear();
  pW->file.clear();
  SDEVSPLIT d;
  if (int iRc = DevSplit(GDevText(cDevice), d); iRc != 0) return iRc;
  pW->device = std::move(d.cDevice);
  pW->dpi = d.iDpi;
  pW->file = std::move(d.cFile);
  if (d.bTemp) {
    if (int iRc = TempFile(pW->file); iRc != 0) return iRc;
    pW->flags |= G_TMPFILE;
  }
  pW->flags |= d.iCode;
  return 0;
}

int _GDevPrinter(const char* cDevice, int iFlags) {
  TraceScope sTr("ggetdev(_GDevPrinter)", iFlags);
  if (cDevice == nullptr) return GErr(kGErrAddress);
  SDEVSPLIT d;
  if (DevSplit(GDevText(cDevice), d) != 0) return 0;
  // A queue alone, or a file written and then printed on a queue.
  return d.iCode != G_DEV_X11 && !d.cDevice.empty() ? 1 : 0;
}

int _GChkDev(GWDW* pW, const void* pLimits, int iFlags) {
  TraceScope sTr("gchkdev(_GChkDev)", iFlags);
  if (pW == nullptr || pLimits == nullptr) return GErr(kGErrAddress);
  const int iType = pW->flags & 0xFF;
  // The low byte must be exactly one of the two types; a mixture of both is refused, as are
  // logical limits.
  if (iType != G_CM && iType != G_DEVICE) return GErr(kGErrCoordType);
  return GDevCheck(*pW, pLimits, iFlags);
}

// ---------------------------------------------------------------- scales

namespace {

// The plot field in cm (x, y, width, height) and, on a screen, in pixels.
int ScaleField(GWDW& sW, const double* dValues, int iType) {
  if (dValues == nullptr) return GErr(kGErrAddress);
  if (!(dValues[2] > 0) || !(dValues[3] > 0)) return GErr(kGErrCmLimits);
  std::copy(dValues, dValues + 4, sW.cmfld);
  const int iRec = GRecWants(sW, iType, false)
                       ? GRecPut(sW, kGRecField, iType, {GBytes(sW.cmfld, 4)}, iType)
                       : 0;
  const int iCode = sW.flags & G_DEV_MASK;
  if (iCode == G_DEV_X11) {
    const double ppx = sW.dpc[0], ppy = sW.dpc[1];
    const double x = sW.cmfld[0], y = sW.cmfld[1], w = sW.cmfld[2], h = sW.cmfld[3];
    const double dL = std::floor(x * ppx), dR = std::floor((x + w) * ppx);
    const double dB = std::floor(y * ppy), dT = std::floor((y + h) * ppy);
    sW.pxfld[2] = static_cast<int16_t>(dR - dL + 1);
    sW.pxfld[3] = static_cast<int16_t>(dT - dB + 1);
    sW.pxfld[0] = static_cast<int16_t>(dL + sW.pxwdw[0]);
    sW.pxfld[1] = static_cast<int16_t>(sW.pxwdw[1] + sW.pxwdw[3] - dT);
  } else if (!GDevInCm(iCode)) {
    return GErr(kGErrDevice);
  }
  return iRec;
}

// One axis of the logical limits a < b through the axis function of |t|,
// which must be defined on both; the pair is swapped for t < 0.
int AxisLimits(double a, double b, int t, double& ta, double& tb) {
  const int iType = std::abs(t);
  if (!AxisOk(iType)) return GErr(kGErrScale);
  // The domains are those of the axis functions. Type 4, the reciprocal, needs limits of one sign,
  // because a range across 0 would contain its pole.
  const bool bOk = iType == 1 || (iType == 2 && a > 0 && b > 0) ||
                   (iType == 3 && a >= 0 && b >= 0) || (iType == 4 && a * b > 0);
  if (!bOk) return GErr(kGErrLogLimits);
  ta = AxisFn(iType, a);
  tb = AxisFn(iType, b);
  // The swap is what turns the axis round: type -2 with limits 1 and 100 gives ta = 2 and tb = 0,
  // and ScaleMatrices makes a negative factor of that.
  if (t < 0) std::swap(ta, tb);
  return 0;
}

// The logical limits x0, x1, y0, y1 with the axis types; the pen goes to
// the lower left corner. Stops at the first bad axis, the x axis set.
int ScaleLimits(GWDW& sW, const double* dValues, const int* iAxtypes, int iNdim) {
  if (dValues == nullptr || iAxtypes == nullptr) return GErr(kGErrAddress);
  if (iNdim != 2) return GErr(kGErrDim);
  for (int i = 0; i < 2; ++i) {
    const double a = dValues[2 * i], b = dValues[2 * i + 1];
    double ta = 0, tb = 0;
    // The test states what is allowed and negates it, so NaN, infinities, equal limits and
    // reversed ones all fail. A reversed axis is asked for by a negative type, not by a > b.
    if (!(a > -DBL_MAX && a < DBL_MAX && b > -DBL_MAX && b < DBL_MAX && a < b))
      return GErr(kGErrLogLimits);
    sW.llim[2 * i] = a;
    sW.llim[2 * i + 1] = b;
    sW.pen[i] = a;
    if (int iRc = AxisLimits(a, b, iAxtypes[i], ta, tb); iRc != 0) return iRc;
    sW.tlim[2 * i] = ta;
    sW.tlim[2 * i + 1] = tb;
    // The sign is stored too, but the conversions use the absolute type; the direction already
    // sits in tlim and so in the maps.
    sW.axtype[i] = iAxtypes[i];
  }
  sW.ndim = 2;
  return 0;
}

// The four maps from the transformed limits, the plot field and the device
// units per cm. A zero range keeps the factor it had.
int ScaleMatrices(GWDW& sW) {
  const int iCode = sW.flags & G_DEV_MASK;
  if (!GDevInCm(iCode) && iCode != G_DEV_X11) return GErr(kGErrDevice);
  const double cmx = sW.cmfld[0], cmy = sW.cmfld[1];
  double sx = sW.l2cm[0], sy = sW.l2cm[4];
  if (sW.tlim[1] - sW.tlim[0] != 0) sx = sW.cmfld[2] / (sW.tlim[1] - sW.tlim[0]);
  if (sW.tlim[3] - sW.tlim[2] != 0) sy = sW.cmfld[3] / (sW.tlim[3] - sW.tlim[2]);
  const double cx = cmx - sW.tlim[0] * sx, cy = cmy - sW.tlim[2] * sy;
  const double l2cm[6] = {sx, 0, cx, 0, sy, cy};
  std::copy(l2cm, l2cm + 6, sW.l2cm);
  if (sx != 0) {
    sW.cm2l[0] = 1 / sx;
    sW.cm2l[1] = 0;
    sW.cm2l[2] = -cx / sx;
  }
  if (sy != 0) {
    sW.cm2l[3] = 0;
    sW.cm2l[4] = 1 / sy;
    sW.cm2l[5] = -cy / sy;
  }
  if (GDevInCm(iCode)) {
    const double id[6] = {1, 0, 0, 0, 1, 0};
    std::copy(id, id + 6, sW.cm2d);
    std::copy(id, id + 6, sW.d2cm);
  } else {
    const double ppx = sW.dpc[0], ppy = sW.dpc[1];
    const double ox = sW.pxfld[0] - cmx * ppx;
    const double oy = ppy * cmy + sW.pxfld[1] + sW.pxfld[3];
    const double cm2d[6] = {ppx, 0, ox, 0, -ppy, oy};
    std::copy(cm2d, cm2d + 6, sW.cm2d);
    if (ppx != 0 && ppy != 0) {
      const double d2cm[6] = {1 / ppx, 0, -ox / ppx, 0, -1 / ppy, oy / ppy};
      std::copy(d2cm, d2cm + 6, sW.d2cm);
    }
  }
  return 0;
}

}  // namespace

int _GScale(GWDW* pW, const double* dValues, const int* iAxtypes, int iNdim, int iType) {
  TraceScope sTr("gscale(_GScale)", iType);
  if (pW == nullptr) return GErr(kGErrHandle);
  switch (iType & 0xFF) {
    case 2:
      return ScaleField(*pW, dValues, iType);
    case 1:
      return ScaleLimits(*pW, dValues, iAxtypes, iNdim);
    case 0:
      return ScaleMatrices(*pW);
    default:
      return GErr(kGErrCoordType);
  }
}

int _GCoord(GWDW* pW, const void* pIn, void* pOut, int n, int iType) {
  if (pW == nullptr) return GErr(kGErrHandle);
  if (pIn == nullptr || pOut == nullptr) return GErr(kGErrAddress);
  if (n <= 0) return 0;
  GWDW& sW = *pW;
  const auto* cIn = static_cast<const unsigned char*>(pIn);
  auto* cOut = static_cast<unsigned char*>(pOut);
  const bool bX11 = (sW.flags & G_DEV_MASK) == G_DEV_X11;
  const bool bCm = GDevInCm(sW.flags);  // device units are cm
  // Points are read and written through memcpy: pIn and pOut may be one array.
  auto Get = [&](int i, double& x, double& y) {
    double p[2];
    std::memcpy(p, cIn + 16 * static_cast<std::size_t>(i), sizeof p);
    x = p[0];
    y = p[1];
  };
  auto Put = [&](int i, double x, double y) {
    const double p[2] = {x, y};
    std::memcpy(cOut + 16 * static_cast<std::size_t>(i), p, sizeof p);
  };
  switch (iType & 0xF) {
    case 1: {
      const int tx = std::abs(sW.axtype[0]), ty = std::abs(sW.axtype[1]);
      if (!AxisOk(tx) || !AxisOk(ty)) return GErr(kGErrScale);
      for (int i = 0; i < n; ++i) {
        double x, y, xo, yo;
        Get(i, x, y);
        Apply(sW.l2cm, AxisFn(tx, x), AxisFn(ty, y), xo, yo);
        Put(i, xo, yo);
      }
      return 0;
    }
    case 4: {
      const int tx = std::abs(sW.axtype[0]), ty = std::abs(sW.axtype[1]);
      if (!AxisOk(tx) || !AxisOk(ty)) return GErr(kGErrScale);
      for (int i = 0; i < n; ++i) {
        double x, y, xo, yo;
        Get(i, x, y);
        Apply(sW.cm2l, x, y, xo, yo);
        Put(i, AxisInv(tx, xo), AxisInv(ty, yo));
      }
      return 0;
    }
    case 2:
      if (bCm) {
        for (int i = 0; i < n; ++i) {
          double x, y, xo, yo;
          Get(i, x, y);
          Apply(sW.cm2d, x, y, xo, yo);
          Put(i, xo, yo);
        }
        return 0;
      }
      if (bX11) {  // forward: point i is read before its 4 bytes are written
        for (int i = 0; i < n; ++i) {
          double x, y, xo, yo;
          Get(i, x, y);
          Apply(sW.cm2d, x, y, xo, yo);
          const int16_t p[2] = {GPixel(xo), GPixel(yo)};
          std::memcpy(cOut + 4 * static_cast<std::size_t>(i), p, sizeof p);
        }
        return 0;
      }
      return GErr(kGErrDevice);
    case 8:
      if (bCm) {
        for (int i = 0; i < n; ++i) {
          double x, y, xo, yo;
          Get(i, x, y);
          Apply(sW.d2cm, x, y, xo, yo);
          Put(i, xo, yo);
        }
        return 0;
      }
      if (bX11) {  // backward: the output grows past the input
        for (int i = n - 1; i >= 0; --i) {
          int16_t p[2];
          std::memcpy(p, cIn + 4 * static_cast<std::size_t>(i), sizeof p);
          double xo, yo;
          Apply(sW.d2cm, p[0], p[1], xo, yo);
          Put(i, xo, yo);
        }
        return 0;
      }
      return GErr(kGErrDevice);
    default:
      return GErr(kGErrTransform);
  }
}

// Same map as type 2 of _GCoord, but screen pixels come back as doubles holding whole pixel
// values. Pointers and device are not checked, and dOut may be dCm.
void GCmToDev(const GWDW& sW, const double* dCm, int n, double* dOut) {
  const bool bX11 = (sW.flags & G_DEV_MASK) == G_DEV_X11;
  for (int i = 0; i < n; ++i) {
    double xo, yo;
    Apply(sW.cm2d, dCm[2 * i], dCm[2 * i + 1], xo, yo);
    if (bX11) {
      xo = GPixel(xo);
      yo = GPixel(yo);
    }
    dOut[2 * i] = xo;
    dOut[2 * i + 1] = yo;
  }
}

int GLogToCm(GWDW& sW, const double* dIn, int n, std::vector<double>& dOut) {
  // n must not be negative, as the cast would make it a huge size, and dIn must not point into
  // dOut, which is overwritten here. With a bad axis type dOut keeps the logical values.
  dOut.assign(dIn, dIn + 2 * static_cast<std::size_t>(n));
  return _GCoord(&sW, dOut.data(), dOut.data(), n, 1);
}

int _GTrafo2(GWDW* pW, int iFlags, double* dMatrix) {
  TraceScope sTr("gtrafo(_GTrafo2)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dMatrix == nullptr) return GErr(kGErrAddress);
  GWDW& sW = *pW;
  // The centre defaults to the field's lower left corner. Bit 4 of tflags selects the stored
  // centre, bit 2 says that it is already in cm, and bit 1 says the same of the shift.
  double c[2] = {sW.cmfld[0], sW.cmfld[1]};
  if ((sW.tflags & 4) != 0) {
    c[0] = sW.centre[0];
    c[1] = sW.centre[1];
    if ((sW.tflags & 2) == 0)
      if (int iRc = _GCoord(pW, c, c, 1, 1); iRc != 0) return iRc;
  }
  double d[2] = {sW.shift[0], sW.shift[1]};
  if ((sW.tflags & 1) == 0 && (d[0] != 0 || d[1] != 0)) {
    // A logical shift is the difference of the images of two points.
    double p[4] = {sW.llim[0], sW.llim[2], sW.llim[0] + d[0], sW.llim[2] + d[1]};
    if (int iRc = _GCoord(pW, p, p, 2, 1); iRc != 0) return iRc;
    // On a curved axis the length depends on where the shift starts, here the lower limits. With 5
    // cm per decade and a lower limit of 1, a shift of 9 reaches 10 and so becomes 5 cm.
    d[0] = p[2] - p[0];
    d[1] = p[3] - p[1];
  }
  const double th = sW.angle * M_PI / 180;
  const double co = std::cos(th), si = std::sin(th);
  dMatrix[0] = co;
  dMatrix[1] = -si;
  // The matrix shifts first and then rotates about c: p' = R(p + d - c) + c. With 90 degrees, c =
  // (1, 1) and d = (1, 0), the point (1, 1) moves to (2, 1) and is turned to (1, 2).
  dMatrix[2] = c[0] - co * (c[0] - d[0]) + si * (c[1] - d[1]);
  dMatrix[3] = si;
  dMatrix[4] = co;
  dMatrix[5] = c[1] - si * (c[0] - d[0]) - co * (c[1] - d[1]);
  return 0;
}

void gCopyScale(const double* dScale, double* dPts, int n) {
  if (dScale == nullptr || dPts == nullptr) return;
  for (int i = 0; i < n; ++i) {
    dPts[2 * i] *= dScale[0];
    dPts[2 * i + 1] *= dScale[1];
  }
}

// ---------------------------------------------------------------- page

int _GSize(const char* cText, double* dSize, int iFlags) {
  TraceScope sTr("gsize(_GSize)", iFlags);
  if (cText == nullptr || dSize == nullptr) return GErr(kGErrAddress);
  double d[2] = {0, 0};
  int iN = cn2vd(cText, std::strlen(cText), d, 1, 2);
  if (iN == 1 || iN == 2) {
    dSize[0] = d[0];
    if (iN == 2) dSize[1] = d[1];
    return GErr(kGErrAddress);
  }
  std::string_view s = TrimSpace(cText);
  if (EqualNoCase(s, "NONE") || s == "*") return 0;
  static constexpr double dDin[8][2] = {{84.0, 118.8}, {59.4, 84.0},  {42.0, 59.4},  {29.7, 42.0},
                                        {21.0, 29.7},  {14.85, 21.0}, {10.5, 14.85}, {7.425, 10.5}};
  if (s.size() == 2 && (s[0] == 'a' || s[0] == 'A') && s[1] >= '0' && s[1] <= '7') {
    const int i = s[1] - '0';
    dSize[0] = dDin[i][0] - 4;
    dSize[1] = dDin[i][1] - 2;
    return 0;
  }
  return GErr(kGErrPageSize);
}

int _GOptSize(const double* dPage, const double* dPlot, double* dScale, int iFlags) {
  if (dPage == nullptr || dPlot == nullptr || dScale == nullptr) return 0;
  const double pw = dPage[0], ph = dPage[1], sw = dPlot[0], sh = dPlot[1];
  // Without a given orientation, landscape is chosen when page and plot have opposite shapes. A
  // page of 17 by 27.7 and a plot of 25 by 15 give a negative product, then factors 27.7 / 25 =
  // 1.108 and 17 / 15 = 1.133. A square plot gives 0 and stays portrait.
  int iF = iFlags;
  if ((iF & (G_PORTRAIT | G_LANDSCAPE)) == 0)
    iF |= (ph / pw - 1) * (sh / sw - 1) < 0 ? G_LANDSCAPE : G_PORTRAIT;
  // Portrait wins if both flags are given.
  const bool bLand = (iF & G_PORTRAIT) == 0;
  dScale[0] = sw > 0 ? (bLand ? ph : pw) / sw : 1;
  dScale[1] = sh > 0 ? (bLand ? pw : ph) / sh : 1;
  // Marks a plot that must shrink in at least one direction. Factors above 1 are returned without
  // the flag.
  if (dScale[0] < 1 || dScale[1] < 1) iF |= G_SCALED;
  return iF;
}

// ---------------------------------------------------------------- clip, flush

int _GClpRct(GWDW* pW, const double* /*dRect*/, int iFlags) {
  TraceScope sTr("gclprct(_GClpRct)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  GWDW& sW = *pW;
  // The earlier mode is the return value on success, which lets a caller put it back later.
  const int iOld = sW.flags & G_CLIP_MASK;
  if (!sW.pDev) return GErr(kGErrDevice);
  int iRec = 0;
  if ((iFlags & 0x300003) != 0 && GRecWants(sW, iFlags, false))
    iRec = GRecPut(sW, kGRecClip, iFlags & 0xF000FF, {}, iFlags);
  const int iMode = iFlags & G_CLIP_MASK;
  const double* dSrc = nullptr;
  if (iMode == G_CLIP_FIELD) dSrc = sW.cmfld;
  if (iMode == G_CLIP_WINDOW) dSrc = sW.cmwdw;
  // A mode that is neither field nor window changes no clipping, so such a call can be used to ask
  // for the current mode.
  if (dSrc == nullptr) return iRec != 0 ? iRec : iOld;
  std::copy(dSrc, dSrc + 4, sW.clip);
  if (int iRc = sW.pDev->SetClip(sW, iMode, iFlags); iRc != 0) return iRc;
  // The mode bits change after the device has accepted the clip; the rectangle has to be in sW
  // before, as SetClip is passed no other.
  sW.flags = (sW.flags & ~G_CLIP_MASK) | iMode;
  return iRec != 0 ? iRec : iOld;
}

int _GFlush(GWDW* pW, int iFlags) {
  if (pW == nullptr) return GErr(kGErrHandle);
  int iRec = 0;
  if ((iFlags & (G_LOGICAL | G_CM)) != 0 && GRecWants(*pW, iFlags, false))
    iRec = GRecPut(*pW, kGRecFlush, 0, {}, iFlags);
  // The recording is done first, but both codes reach GFirst with the device's in front. Without a
  // device the recording's code is the result.
  if (pW->pDev) return GFirst(pW->pDev->Flush(*pW, iFlags), iRec);
  return iRec;
}

// dResult needs room for four doubles whatever the mode, unless G_DEVICE is set, because
// CursorResult converts both points even when a single one was picked.
int _GCursor(GWDW* pW, int16_t* iStart, double* dResult, int iMode, int iFlags) {
  TraceScope sTr("gcursor(_GCursor)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dResult == nullptr) return GErr(kGErrAddress);
  if (_GWdwIsScreen(pW) != 1 || !pW->pDev) return GErr(kGErrDevice);
  int iPx[4] = {0, 0, 0, 0};
  int iRc = 0;
  {
    // Exclusive-or with a thin line, black turned white: drawing twice erases.
    const int iSub = (iFlags & G_TRACE) | G_NORECORD;
    const int iAttr = G_ATTR_RGB | G_ATTR_FCT | G_ATTR_LWIDTH;
    // The scope gets the same attribute mask as the setter below, so what is changed for the
    // cursor is what is kept. The inner block ends its life before the result is converted, also
    // on an early return.
    GStateScope sKeep(pW, iSub | iAttr);
    GFXATTR sXor = pW->attr;
    sXor.fct = 6;
    sXor.lwidth = 0;
    if ((sXor.cmode & 3) == 1) sXor.cmode = (sXor.cmode & ~3) | 2;
    if ((iRc = _GGfxAttrSet(pW, &sXor, iSub | iAttr)) != 0) return iRc;
    iRc = pW->pDev->Cursor(*pW, iStart, iMode, iPx, iFlags);
  }
  if (iRc != 0) return iRc;
  return CursorResult(*pW, iPx, (iMode & 0xFF) == G_CUR_RECT, dResult, iFlags);
}

}  // namespace hv
