// The figure device: a PDF, SVG or PNG file drawn through cairo. Its user
// space is cm of the window with y upward, as the EPS file's is, so every
// drawing operation writes the same path as the PostScript device, with the
// same line width, dash, colour and clip; the page is the EPS bounding box
// (from the window's origin to its far corner), upright. Runs of lines, dots,
// boxes and simple markers are gathered into one path and drawn together,
// which looks the same and keeps large plots quick. The file is written
// aside through SafeFile and put in place when the window is closed.
#include "graphics/cairo/cairodev.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/cairo/cairodev_impl.h"
#include "graphics/graphics.h"
#include "util/files.h"
#include "util/trace.h"

namespace hv::cairo {
namespace {

constexpr double kMinRadius = 0.026458333333333334;  // fill of a degenerate arc
constexpr double kPtPerCm = 72 / 2.54;
constexpr int kLineChunk = 1024;  // segments of one subpath, as the EPS strokes them
constexpr int kBatch = 4096;      // items gathered before they are drawn
// A raster's scan conversion costs by the area a path spans and by the
// edges that meet on a row: there, a few items are gathered, spanning at
// most about this many pixels square.
constexpr int kRasterBatch = 8;
constexpr double kRasterSpan = 64;
constexpr double kMaxCm = 1e5;  // largest figure side and coordinate of PDF and SVG
constexpr double kMaxPixels = 1 << 27;
constexpr int kMaxSide = 32767;    // of a PNG, in pixels
constexpr double kMaxFixed = 4e6;  // cairo's device coordinates stay well inside 24.8 bits

// A width as drawn: a non-finite one is 0.
double Fin(double d) { return std::isfinite(d) ? d : 0.0; }

// The page of a figure: from the window's origin to its far corner, in cm.
void PageCm(const GWDW& sW, double& w, double& h) {
  w = sW.cmwdw[0] + sW.cmwdw[2];
  h = sW.cmwdw[1] + sW.cmwdw[3];
}
int Dpi(const GWDW& sW) { return sW.dpi > 0 ? sW.dpi : kGPngDpi; }
double Pixels(double dCm, int iDpi) { return std::max(1.0, std::round(dCm / 2.54 * iDpi)); }

struct SurfaceFree {
  void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
};
struct ContextFree {
  void operator()(cairo_t* p) const { cairo_destroy(p); }
};

class FigDevice final : public GDevice {
 public:
  explicit FigDevice(const GWDW& sW)
      : cFile(sW.file), cQueue(sW.device), iKind(sW.flags & G_DEV_MASK) {}
  ~FigDevice() override { (void)Finish(false, G_QUIET); }
  int Open(const GWDW& sW, int iFlags);

  int Close(GWDW& /*sW*/, int iFlags) override {
    TraceScope sTr("cairodev(Close)", iFlags);
    return Finish(true, iFlags);
  }
  int Flush(GWDW& /*sW*/, int iFlags) override {
    Settle();
    errno = 0;
    if (Drain() && pOut != nullptr && std::fflush(pOut) != 0) (void)Lost();
    return Status(iFlags);
  }
  int Polyline(GWDW& sW, std::span<const double> dPts, bool bClosed, int iFlags) override;
  int FillPolygon(GWDW& sW, std::span<const double> dPts, int iFlags) override;
  int FillBoxes(GWDW& sW, std::span<const double> dBoxes, int iFlags) override;
  int Points(GWDW& sW, std::span<const double> dPts, int iFlags) override;
  int Curve(GWDW& sW, std::span<const double> dPts, int iFlags) override;
  int EllLine(GWDW& sW, const GARC& sArc, int iClosure, int iFlags) override;
  int EllArea(GWDW& sW, const GARC& sArc, int iClosure, int iFlags) override;
  int Symbol(GWDW& sW, std::span<const double> dPts, std::span<const double> dSizes, int iMarker,
             double dFactor, int iFlags) override;
  int SetClip(GWDW& sW, int iMode, int iFlags) override;
  int SetColour(GWDW& sW, int iMode, const double dRgb[3], int iFlags) override;
  int SetFunction(GWDW& /*sW*/, int /*iFct*/, int iFlags) override { return Status(iFlags); }
  int SetLineWidth(GWDW& sW, double dWidth, int iFlags) override;
  int SetLineMode(GWDW& sW, int iLmode, int iFlags) override;
  int SetHatchWidth(GWDW& sW, double dWidth, int iFlags) override;
  int SetHatchMode(GWDW& /*sW*/, int /*iHmode*/, int iFlags) override { return Status(iFlags); }

 private:
  // What the gathered path is for: lines and dots to stroke, boxes to fill.
  enum class Gather { kNone, kStroke, kFill };

  // Draws what was gathered; any other drawing or change of state first
  // settles, so that the order of the drawing stays the EPS file's.
  void Settle() {
    if (eGather == Gather::kStroke) cairo_stroke(cr);
    if (eGather == Gather::kFill) {
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_fill(cr);
    }
    eGather = Gather::kNone;
    nGather = 0;
    dBox[0] = dBox[1] = INFINITY;
    dBox[2] = dBox[3] = -INFINITY;
  }
  void Gathering(Gather e) {
    if (eGather != e) Settle();
    eGather = e;
  }
  void Grow(double x, double y) {
    dBox[0] = std::min(dBox[0], x);
    dBox[1] = std::min(dBox[1], y);
    dBox[2] = std::max(dBox[2], x);
    dBox[3] = std::max(dBox[3], y);
  }
  // Boxes side by side (a cluster plot) fill best together: a raster
  // draws no seam between boxes of one fill.
  bool Full() const {
    if (eGather == Gather::kFill) return nGather >= kBatch;
    return nGather >= nBatch || (dSpan > 0 && (dBox[2] - dBox[0]) * (dBox[3] - dBox[1]) > dSpan);
  }
  void Gathered(int n) {
    nGather += n;
    if (!Full()) return;
    const Gather e = eGather;
    Settle();
    eGather = e;
  }
  // A coordinate as cairo can take it.
  double C(double v) const { return std::clamp(v, -dMax, dMax); }
  void MoveTo(double x, double y) { cairo_move_to(cr, C(x), C(y)); }
  void LineTo(double x, double y) { cairo_line_to(cr, C(x), C(y)); }
  void EvenOddFill() {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  }
  void EvenOddClip() {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
  }
  void ArcPath(const GARC& sArc, double dRx, double dRy, int iClosure);

  // The first failure is reported (unless G_QUIET) and every call after it
  // gives GErr(kGErrWrite): a short write to the file, or cairo's own
  // failure (memory, say), which leaves nothing worth keeping.
  int Status(int iFlags) {
    if (cWhy.empty()) {
      if (iLost != 0) {
        Failed(std::strerror(iLost), iFlags);
      } else if (pOut != nullptr && std::ferror(pOut)) {
        Failed(std::strerror(EIO), iFlags);
      } else if (cr != nullptr && cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        Failed(cairo_status_to_string(cairo_status(cr)), iFlags);
      }
    }
    return cWhy.empty() ? 0 : GErr(kGErrWrite);
  }
  void Failed(const char* cReason, int iFlags) {
    if (!cWhy.empty()) return;
    cWhy = cFile + " (" + cReason + ")";
    if ((iFlags & G_QUIET) == 0) _Gerrmsg(cWhy.c_str(), GErr(kGErrWrite));
  }
  // The page is drawn and written, then the file put in place when every
  // write went through (else it is dropped and an older file of the name
  // stays), and printed when the window names a queue.
  int Finish(bool bPrint, int iFlags);
  // cairo hands its output over in small pieces (a number at a time): they
  // are gathered in cOutBuf and go to the file in large blocks.
  static cairo_status_t Write(void* pClosure, const unsigned char* pData, unsigned int n) {
    auto* p = static_cast<FigDevice*>(pClosure);
    if (p->pOut == nullptr || p->iLost != 0) return CAIRO_STATUS_WRITE_ERROR;
    if (p->nOutBuf + n > p->cOutBuf.size() && !p->Drain()) return CAIRO_STATUS_WRITE_ERROR;
    if (n > p->cOutBuf.size()) {
      errno = 0;
      if (std::fwrite(pData, 1, n, p->pOut) != n) return p->Lost();
      return CAIRO_STATUS_SUCCESS;
    }
    std::memcpy(p->cOutBuf.data() + p->nOutBuf, pData, n);
    p->nOutBuf += n;
    return CAIRO_STATUS_SUCCESS;
  }
  // The gathered output to the file: false after a short write.
  bool Drain() {
    if (nOutBuf > 0 && pOut != nullptr && iLost == 0) {
      errno = 0;
      if (std::fwrite(cOutBuf.data(), 1, nOutBuf, pOut) != nOutBuf) (void)Lost();
    }
    nOutBuf = 0;
    return iLost == 0;
  }
  cairo_status_t Lost() {
    if (iLost == 0) iLost = errno != 0 ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }

  std::optional<SafeFile> sOut;
  std::FILE* pOut = nullptr;  // sOut's stream while the file is open
  std::vector<char> cOutBuf;  // output not yet written to it
  std::size_t nOutBuf = 0;    // bytes in use
  std::unique_ptr<cairo_surface_t, SurfaceFree> pSurface;
  std::unique_ptr<cairo_t, ContextFree> pCr;
  cairo_t* cr = nullptr;  // pCr while the figure is open
  std::string cFile;
  std::string cQueue;  // printer queue, empty: keep the file only
  int iKind;           // G_DEV_PDF, G_DEV_SVG or G_DEV_PNG
  double dMax = kMaxCm;
  Gather eGather = Gather::kNone;
  int nGather = 0;
  double dBox[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};  // what is gathered, cm
  int nBatch = kBatch;                                          // the most items gathered
  double dSpan = 0;        // the largest area gathered in cm^2, 0: any
  double dHetch = kTwoPt;  // the hatch distance of the markers
  int iLost = 0;           // the system error of the first failed write
  std::string cWhy;        // what failed, once something did
};

int FigDevice::Open(const GWDW& sW, int iFlags) {
  if (sOut.emplace().Open(cFile.c_str()) != 0 || (pOut = sOut->Stream()) == nullptr) {
    sOut.reset();
    return GErr(kGErrSystem);
  }
  cOutBuf.resize(1 << 16);
  double w = 0, h = 0;
  PageCm(sW, w, h);
  double k = kPtPerCm, dHeight = h * kPtPerCm;  // device units per cm, page height in them
  cairo_surface_t* p = nullptr;
  if (iKind == G_DEV_PDF) {
    p = cairo_pdf_surface_create_for_stream(Write, this, w * kPtPerCm, h * kPtPerCm);
    cairo_pdf_surface_set_metadata(p, CAIRO_PDF_METADATA_TITLE, cFile.c_str());
    cairo_pdf_surface_set_metadata(p, CAIRO_PDF_METADATA_CREATOR, "hv");
  } else if (iKind == G_DEV_SVG) {
    p = cairo_svg_surface_create_for_stream(Write, this, w * kPtPerCm, h * kPtPerCm);
    cairo_svg_surface_set_document_unit(p, CAIRO_SVG_UNIT_PT);
  } else {
    const int iDpi = Dpi(sW);
    const double dW = Pixels(w, iDpi), dH = Pixels(h, iDpi);
    p = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(dW), static_cast<int>(dH));
    k = iDpi / 2.54;
    dHeight = dH;  // the origin on the lower edge of the last row
    dMax = kMaxFixed / k;
    dSpan = (kRasterSpan / k) * (kRasterSpan / k);
    nBatch = kRasterBatch;
  }
  pSurface.reset(p);
  pCr.reset(cairo_create(p));
  cr = pCr.get();
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS && iLost == 0) {
    // Only memory can be short here: nothing is kept.
    pCr.reset();
    cr = nullptr;
    pOut = nullptr;
    pSurface.reset();
    sOut.reset();
    errno = ENOMEM;
    return GErr(kGErrSystem);
  }
  if (iKind == G_DEV_PNG) {  // paper white under the drawing
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_translate(cr, 0, dHeight);
  cairo_scale(cr, k, -k);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, sW.attr.lwidth > 0 ? sW.attr.lwidth : kHalfPt);
  cairo_set_source_rgb(cr, 0, 0, 0);
  return Status(iFlags);
}

int FigDevice::Finish(bool bPrint, int iFlags) {
  if (cr == nullptr && !pSurface) return Status(iFlags);
  if (cr != nullptr) {
    Settle();
    if (iKind != G_DEV_PNG) cairo_show_page(cr);
    (void)Status(iFlags);
  }
  pCr.reset();
  cr = nullptr;
  if (cWhy.empty() && pSurface) {
    cairo_status_t iSt = CAIRO_STATUS_SUCCESS;
    if (iKind == G_DEV_PNG) {
      iSt = cairo_surface_write_to_png_stream(pSurface.get(), Write, this);
    } else {
      cairo_surface_finish(pSurface.get());
      iSt = cairo_surface_status(pSurface.get());
    }
    if (iSt != CAIRO_STATUS_SUCCESS && iLost == 0) Failed(cairo_status_to_string(iSt), iFlags);
  }
  if (!cWhy.empty()) pOut = nullptr;  // what a failed surface still writes is dropped
  pSurface.reset();
  if (pOut != nullptr) {
    errno = 0;
    if (Drain() && (std::fflush(pOut) != 0 || std::ferror(pOut))) (void)Lost();
    (void)Status(iFlags);
    pOut = nullptr;
    errno = 0;
    if (cWhy.empty() && sOut->Commit() != 0)
      Failed(std::strerror(errno != 0 ? errno : EIO), iFlags);
  }
  sOut.reset();  // an uncommitted file is removed here
  if (bPrint && cWhy.empty() && !cQueue.empty()) GDevPrint(cQueue, cFile);
  return Status(iFlags);
}

int FigDevice::Polyline(GWDW& /*sW*/, std::span<const double> dPts, bool bClosed, int iFlags) {
  const int n = static_cast<int>(dPts.size() / 2);
  if (cr == nullptr || n <= 0) return Status(iFlags);
  Gathering(Gather::kStroke);
  // A closed line starts at the last point and runs through all of them.
  const int iFirst = bClosed ? n - 1 : 0;
  const double* p = dPts.data();
  double dLx = p[2 * iFirst], dLy = p[2 * iFirst + 1];
  MoveTo(dLx, dLy);
  Grow(dLx, dLy);
  int iItems = 0;
  for (int i = bClosed ? 0 : 1; i < n; ++i) {
    if (iItems == kLineChunk) {  // the EPS strokes a new piece from here
      Gathered(iItems);
      if (nGather == 0) Grow(dLx, dLy);
      MoveTo(dLx, dLy);
      iItems = 0;
    }
    dLx = p[2 * i];
    dLy = p[2 * i + 1];
    LineTo(dLx, dLy);
    Grow(dLx, dLy);
    ++iItems;
  }
  Gathered(iItems);
  return Status(iFlags);
}

int FigDevice::FillPolygon(GWDW& sW, std::span<const double> dPts, int iFlags) {
  const std::size_t n = dPts.size() / 2;
  if (cr == nullptr || n == 0) return Status(iFlags);
  const int iMode = sW.attr.hmode;
  const int iPat = iMode & 0x7F;
  if (iMode == 0) return Status(iFlags);
  Settle();
  const double dLw = sW.attr.lwidth > 0 ? sW.attr.lwidth : kHalfPt;
  const double dD = std::max(kTwoPt, dLw + Fin(sW.attr.hwidth));
  double dX0 = dPts[0], dX1 = dPts[0], dY0 = dPts[1], dY1 = dPts[1];
  for (std::size_t i = 0; i < n; ++i) {
    dX0 = std::min(dX0, dPts[2 * i]);
    dX1 = std::max(dX1, dPts[2 * i]);
    dY0 = std::min(dY0, dPts[2 * i + 1]);
    dY1 = std::max(dY1, dPts[2 * i + 1]);
  }
  // From the last point through all of them.
  auto Path = [&] {
    cairo_new_path(cr);
    MoveTo(dPts[2 * n - 2], dPts[2 * n - 1]);
    for (std::size_t i = 0; i < n; ++i) LineTo(dPts[2 * i], dPts[2 * i + 1]);
  };
  if ((iMode & 0x80) != 0) {  // opaque: white underneath first
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    Path();
    EvenOddFill();
    cairo_restore(cr);
    if (iPat == 0) return Status(iFlags);
  }
  cairo_save(cr);
  Path();
  if (iPat <= 1) {
    EvenOddFill();
  } else {
    EvenOddClip();
    cairo_set_line_width(cr, dLw);
    if (iPat == 8) {
      const double dDash[2] = {0.01 * dLw, std::max(0.0, dD - 0.01 * dLw)};
      cairo_set_dash(cr, dDash, 2, 0);
    }
    HatchPath(cr, iPat, C(dX0), C(dY0), C(dX1), C(dY1), dD);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  return Status(iFlags);
}

// Solid boxes go into one path (each turned counter-clockwise, so that the
// winding fill is their union); hatched or opaque ones are polygons.
int FigDevice::FillBoxes(GWDW& sW, std::span<const double> dBoxes, int iFlags) {
  if (cr == nullptr) return Status(iFlags);
  if ((sW.attr.hmode & 0x7F) > 1 || (sW.attr.hmode & 0x80) != 0)
    return GDevice::FillBoxes(sW, dBoxes, iFlags);
  Gathering(Gather::kFill);
  for (std::size_t i = 0; i + 3 < dBoxes.size(); i += 4) {
    const double* b = dBoxes.data() + i;
    const double x0 = C(std::min(b[0], b[2])), x1 = C(std::max(b[0], b[2]));
    const double y0 = C(std::min(b[1], b[3])), y1 = C(std::max(b[1], b[3]));
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    Grow(x0, y0);
    Grow(x1, y1);
    Gathered(1);
  }
  return Status(iFlags);
}

int FigDevice::Points(GWDW& sW, std::span<const double> dPts, int iFlags) {
  const std::size_t n = dPts.size() / 2;
  if (cr == nullptr || n == 0) return Status(iFlags);
  Gathering(Gather::kStroke);
  const double dDx = 0.01 * sW.attr.lwidth;  // a dot of the line width by its round caps
  for (std::size_t i = 0; i < n; ++i) {
    MoveTo(dPts[2 * i], dPts[2 * i + 1]);
    LineTo(dPts[2 * i] + dDx, dPts[2 * i + 1]);
    Grow(dPts[2 * i], dPts[2 * i + 1]);
    Gathered(1);
  }
  return Status(iFlags);
}

int FigDevice::Curve(GWDW& /*sW*/, std::span<const double> dPts, int iFlags) {
  if (cr == nullptr || dPts.size() < 8) return Status(iFlags);
  Gathering(Gather::kStroke);
  MoveTo(dPts[0], dPts[1]);
  cairo_curve_to(cr, C(dPts[2]), C(dPts[3]), C(dPts[4]), C(dPts[5]), C(dPts[6]), C(dPts[7]));
  for (int i = 0; i < 4; ++i) Grow(dPts[2 * i], dPts[2 * i + 1]);
  Gathered(3);
  return Status(iFlags);
}

// The path of an ellipse: a circle of radius dRx scaled in y by dRy/dRx,
// which stays in force for the stroke (the line is thinner where the
// ellipse is flatter, as in the EPS file).
void FigDevice::ArcPath(const GARC& sArc, double dRx, double dRy, int iClosure) {
  if (iClosure == kGArcPie) MoveTo(sArc.dCx, sArc.dCy);
  cairo_translate(cr, C(sArc.dCx), C(sArc.dCy));
  cairo_scale(cr, 1, dRy / dRx);
  cairo::ArcPath(cr, 0, 0, dRx, Fin(sArc.dA1), Fin(sArc.dA2));
  if (iClosure == kGArcPie || iClosure == kGArcChord) cairo_close_path(cr);
}

int FigDevice::EllLine(GWDW& /*sW*/, const GARC& sArc, int iClosure, int iFlags) {
  if (cr == nullptr) return Status(iFlags);
  Settle();
  cairo_save(cr);
  ArcPath(sArc, std::clamp(sArc.dRx, kCmPerPt, dMax), std::clamp(sArc.dRy, kCmPerPt, dMax),
          iClosure);
  cairo_stroke(cr);
  cairo_restore(cr);
  return Status(iFlags);
}

int FigDevice::EllArea(GWDW& sW, const GARC& sArc, int iClosure, int iFlags) {
  if (cr == nullptr) return Status(iFlags);
  const int iMode = sW.attr.hmode;
  const int iPat = iMode & 0x7F;
  if (iMode == 0) return Status(iFlags);
  Settle();
  const double dRx = sArc.dRx > 0 ? std::min(sArc.dRx, dMax) : kMinRadius;
  const double dRy = sArc.dRy > 0 ? std::min(sArc.dRy, dMax) : kMinRadius;
  const double dD = Fin(sW.attr.hwidth) > 0 ? sW.attr.hwidth : kTwoPt;
  const double dLw = sW.attr.lwidth;
  if ((iMode & 0x80) != 0) {
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    ArcPath(sArc, dRx, dRy, iClosure);
    EvenOddFill();
    cairo_restore(cr);
    if (iPat == 0) return Status(iFlags);
  }
  cairo_save(cr);
  cairo_new_path(cr);
  ArcPath(sArc, dRx, dRy, iClosure);
  if (iPat <= 1) {
    EvenOddFill();
  } else {
    EvenOddClip();
    if (iPat == 8) {
      const double dDash[2] = {0.01 * dLw, std::max(0.0, dD - 0.01 * dLw)};
      cairo_set_dash(cr, dDash, 2, 0);
    }
    cairo_scale(cr, 1, dRx / dRy);  // back to the round frame: hatch lines keep their spacing
    HatchPath(cr, iPat, -dRx, -dRy, dRx, dRy, dD);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  return Status(iFlags);
}

// Each marker with its own line width, as the EPS file draws it; fills and
// plain strokes of many points are gathered into one path (a run of one
// width for strokes), the others drawn one by one. Marker 0 is a dot of the
// line width, and the filled circle 11 a dot as wide as the circle: the same
// disc in a sixth of the path.
int FigDevice::Symbol(GWDW& sW, std::span<const double> dPts, std::span<const double> dSizes,
                      int iMarker, double dFactor, int iFlags) {
  if (cr == nullptr || iMarker < 0 || iMarker > 49) return Status(iFlags);
  Settle();
  const double dD = std::max(kTwoPt, Fin(sW.attr.hwidth) + sW.attr.lwidth);
  const std::size_t n = std::min(dPts.size() / 2, dSizes.size());
  const bool bDot = iMarker == 0 || iMarker == 11;
  const bool bFill = MarkerIsFill(iMarker);
  const bool bStroke = bDot || MarkerIsStroke(iMarker);
  double dRunLw = -1;
  auto EndRun = [&] {
    if (nGather > 0) {
      if (bFill) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
      } else {
        cairo_stroke(cr);
      }
    }
    Settle();  // only the counts: the run is drawn
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double dLw = GLineWidth(dFactor * dSizes[i]);
    const double dSet = dLw > 0 ? dLw : kHalfPt;
    const double x = C(dPts[2 * i]), y = C(dPts[2 * i + 1]);
    const double dSz = std::clamp(dSizes[i] * sW.dpc[0], -dMax, dMax);
    if (bFill || bStroke) {
      const double dW = iMarker == 11 ? std::fabs(2 * dSz) : dSet;
      if (bStroke && dW != dRunLw) {
        EndRun();
        cairo_set_line_width(cr, dW);
        dRunLw = dW;
      }
      if (bDot) {
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x, y);
      } else {
        MarkerPath(cr, iMarker, x, y, dSz);
      }
      Grow(x - dSz, y - dSz);
      Grow(x + dSz, y + dSz);
      if (++nGather, Full()) EndRun();
      continue;
    }
    cairo_set_line_width(cr, dSet);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    const double pd[2] = {0.01 * dLw, std::max(0.0, dD - 0.01 * dLw)};
    MarkerProc(cr, iMarker, dSz, pd, dHetch);
    cairo_restore(cr);
  }
  EndRun();
  return SetLineWidth(sW, sW.attr.lwidth, iFlags);
}

int FigDevice::SetClip(GWDW& sW, int /*iMode*/, int iFlags) {
  if (cr == nullptr) return Status(iFlags);
  Settle();
  const double x0 = C(sW.clip[0]), y0 = C(sW.clip[1]);
  const double x1 = C(sW.clip[0] + sW.clip[2]), y1 = C(sW.clip[1] + sW.clip[3]);
  cairo_reset_clip(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_clip(cr);
  return Status(iFlags);
}

int FigDevice::SetColour(GWDW& /*sW*/, int /*iMode*/, const double dRgb[3], int iFlags) {
  if (cr == nullptr) return Status(iFlags);
  Settle();
  cairo_set_source_rgb(cr, Fin(dRgb[0]), Fin(dRgb[1]), Fin(dRgb[2]));
  return Status(iFlags);
}

int FigDevice::SetLineWidth(GWDW& /*sW*/, double dWidth, int iFlags) {
  if (cr == nullptr) return Status(iFlags);
  Settle();
  cairo_set_line_width(cr, dWidth > 0 ? dWidth : kHalfPt);
  return Status(iFlags);
}

int FigDevice::SetLineMode(GWDW& sW, int iLmode, int iFlags) {
  if (cr == nullptr) return Status(iFlags);
  Settle();
  const double g = sW.attr.lwidth;
  constexpr double kThreePt = 0.10583333333333333, kFourPt = 0.1411111111111111;
  double d[4];
  switch (iLmode) {
    case 2:
      d[0] = d[2] = std::max(3 * g, kThreePt);
      d[1] = d[3] = std::max(4 * g, kFourPt);
      break;
    case 4:
      d[0] = d[2] = 0.01 * g;
      d[1] = d[3] = std::max(2 * g, kFourPt);
      break;
    case 6:
      d[0] = std::max(3 * g, kThreePt);
      d[1] = std::max(5 * g, kFourPt);
      d[2] = 0.01 * g;
      d[3] = std::max(6 * g, kFourPt);
      break;
    default:
      cairo_set_dash(cr, nullptr, 0, 0);
      return Status(iFlags);
  }
  cairo_set_dash(cr, d, 4, 0);
  return Status(iFlags);
}

int FigDevice::SetHatchWidth(GWDW& sW, double dWidth, int iFlags) {
  dHetch = (Fin(dWidth) > 0 ? dWidth : kTwoPt) + sW.attr.lwidth;
  return Status(iFlags);
}

}  // namespace

int ChkPage(GWDW& sW, int iFlags) {
  TraceScope sTr("cairodev(ChkPage)", iFlags);
  double w = 0, h = 0;
  PageCm(sW, w, h);
  if (!(w <= kMaxCm && h <= kMaxCm)) return GErr(kGErrLimits);
  if ((sW.flags & G_DEV_MASK) == G_DEV_PNG) {
    const double dW = Pixels(w, Dpi(sW)), dH = Pixels(h, Dpi(sW));
    if (dW > kMaxSide || dH > kMaxSide || dW * dH > kMaxPixels) return GErr(kGErrLimits);
  }
  return 0;
}

int Open(GWDW& sW, int iFlags) {
  TraceScope sTr("cairodev(Open)", iFlags);
  if (sW.file.empty()) return GErr(kGErrAddress);
  auto pDev = std::make_unique<FigDevice>(sW);
  if (int iRc = pDev->Open(sW, iFlags); iRc != 0) return iRc;
  // Device units are cm: the maps stay the identity whatever the scale.
  sW.csize = 8;
  sW.dpc[0] = sW.dpc[1] = 1;
  const double dId[6] = {1, 0, 0, 0, 1, 0};
  std::copy(dId, dId + 6, sW.cm2d);
  std::copy(dId, dId + 6, sW.d2cm);
  sW.pDev = std::move(pDev);
  return 0;
}

}  // namespace hv::cairo
