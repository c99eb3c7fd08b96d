// Drawing on an X11 window: polylines split under the server's request limit,
// points, polygons, arcs, Bezier curves and markers, all in pixels (origin top
// left, y down) on the window's two graphics contexts.
#include <X11/Xlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/x11/x11dev_impl.h"
#include "util/itrig.h"

namespace hv::x11 {

namespace {

// Where the ray from the centre of an ellipse with half axes a, b at the given
// angle (1/64 degree, counter-clockwise, y up) leaves it, in pixels relative
// to the centre with y down; false when the point cannot be computed.
bool ArcEnd(int iA, int iB, int iAngle64, int& iX, int& iY) {
  if (iA <= 0 || iB <= 0 || iA > 32767 || iB > 32767) return false;
  int16_t iCs[2];
  const int iShift = isincosd(static_cast<int16_t>(iAngle64 % (360 * 64)), iCs);
  const int16_t iAxes[2] = {static_cast<int16_t>(iA), static_cast<int16_t>(iB)};
  int16_t iPt[2];
  if (ichord(iAxes, iCs, iShift, iPt) != 0) return false;
  iX = iPt[0];
  iY = -iPt[1];
  return true;
}

// The pixel rectangle and 1/64-degree angles of an arc given in device units.
void ArcRect(const GARC& sArc, int iArc[6]) {
  iArc[0] = GPixel(sArc.dCx - sArc.dRx);
  iArc[1] = GPixel(sArc.dCy - sArc.dRy);
  iArc[2] = GPixel(2 * sArc.dRx);
  iArc[3] = GPixel(2 * sArc.dRy);
  iArc[4] = static_cast<int>(std::lround(sArc.dA1 * 64));
  iArc[5] = static_cast<int>(std::lround(sArc.dA2 * 64));
}

}  // namespace

int X11Device::ToPixels(std::span<const double> dPts) {
  const int n = static_cast<int>(dPts.size() / 2);
  sBuf.resize(std::max(n, 0));
  for (int i = 0; i < n; ++i) sBuf[i] = XPoint{GPixel(dPts[2 * i]), GPixel(dPts[2 * i + 1])};
  return n;
}

void X11Device::PxChunk(const XPoint* pPts, int n) {
  Display* pDpy = pDisplay.get();
  if (n == 1) {
    XDrawPoint(pDpy, sWindow.Get(), sGcLine.Get(), pPts[0].x, pPts[0].y);
  } else {
    XDrawLines(pDpy, sWindow.Get(), sGcLine.Get(), const_cast<XPoint*>(pPts), n, CoordModeOrigin);
  }
}

int X11Device::FromPixels(std::span<const int16_t> pts) {
  const int n = static_cast<int>(pts.size() / 2);
  sBuf.resize(std::max(n, 0));
  for (int i = 0; i < n; ++i) sBuf[i] = XPoint{pts[2 * i], pts[2 * i + 1]};
  return n;
}

int X11Device::BufLines(int n, bool bClosed) {
  if (!sGcLine) return GErr(kGErrHandle);
  if (n <= 0) return 0;
  Display* pDpy = pDisplay.get();
  if (bClosed)
    XDrawLine(pDpy, sWindow.Get(), sGcLine.Get(), sBuf[n - 1].x, sBuf[n - 1].y, sBuf[0].x,
              sBuf[0].y);
  // Consecutive chunks share one point so that the line stays joined.
  const int iChunk = iMaxPoints >= 2 ? iMaxPoints : n;
  int i = 0;
  for (;;) {
    const int iLen = std::min(iChunk, n - i);
    PxChunk(&sBuf[i], iLen);
    if (i + iLen >= n) break;
    i += iLen - 1;
  }
  return 0;
}

int X11Device::BufPoints(int n) {
  if (!sGcFill) return GErr(kGErrHandle);
  if (n <= 0) return 0;
  Display* pDpy = pDisplay.get();
  GC gc = sGcFill.Get();
  // A hatch pattern set for areas must not thin out the dots (of text, say):
  // points are drawn solid and the fill style is put back afterwards.
  XGCValues sOld{};
  XGetGCValues(pDpy, gc, GCFillStyle, &sOld);
  if (sOld.fill_style != FillSolid) XSetFillStyle(pDpy, gc, FillSolid);
  const int iChunk = iMaxPoints >= 1 ? iMaxPoints : n;
  for (int i = 0; i < n; i += iChunk)
    XDrawPoints(pDpy, sWindow.Get(), gc, &sBuf[i], std::min(iChunk, n - i), CoordModeOrigin);
  if (sOld.fill_style != FillSolid) XSetFillStyle(pDpy, gc, sOld.fill_style);
  return 0;
}

int X11Device::BufPolygon(int n) {
  if (!sGcFill) return GErr(kGErrHandle);
  if (n < 3) return 0;
  XFillPolygon(pDisplay.get(), sWindow.Get(), sGcFill.Get(), sBuf.data(), n, Complex,
               CoordModeOrigin);
  return 0;
}

int X11Device::PxLines(std::span<const int16_t> pts, bool bClosed) {
  return BufLines(FromPixels(pts), bClosed);
}

int X11Device::PxPoints(std::span<const int16_t> pts) { return BufPoints(FromPixels(pts)); }

int X11Device::PxPolygon(std::span<const int16_t> pts) { return BufPolygon(FromPixels(pts)); }

int X11Device::PxArc(const int arc[6], int iClosure) {
  if (!sGcLine) return GErr(kGErrHandle);
  if (arc == nullptr) return GErr(kGErrAddress);
  Display* pDpy = pDisplay.get();
  Window xWin = sWindow.Get();
  GC gc = sGcLine.Get();
  const int x = arc[0], y = arc[1], w = arc[2], h = arc[3], a1 = arc[4], a2 = arc[5];
  if (w <= 1 && h <= 1) {
    XDrawPoint(pDpy, xWin, gc, x, y);
    return 0;
  }
  XDrawArc(pDpy, xWin, gc, x, y, static_cast<unsigned>(std::max(w, 0)),
           static_cast<unsigned>(std::max(h, 0)), a1, a2 - a1);
  if (iClosure != 0 && iClosure != 1) return 0;
  const int cx = x + w / 2, cy = y + h / 2;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!ArcEnd(w / 2, h / 2, a1, x1, y1) || !ArcEnd(w / 2, h / 2, a2, x2, y2)) return 0;
  if (iClosure == 0) {
    XDrawLine(pDpy, xWin, gc, cx + x1, cy + y1, cx + x2, cy + y2);
  } else {
    XPoint sP[3] = {{GPixel(cx + x1), GPixel(cy + y1)},
                    {GPixel(cx), GPixel(cy)},
                    {GPixel(cx + x2), GPixel(cy + y2)}};
    XDrawLines(pDpy, xWin, gc, sP, 3, CoordModeOrigin);
  }
  return 0;
}

int X11Device::PxFillArc(const int arc[6], int iCount, int iClosure) {
  if (!sGcFill) return GErr(kGErrHandle);
  if (arc == nullptr) return GErr(kGErrAddress);
  if (iCount <= 1) return 0;
  Display* pDpy = pDisplay.get();
  GC gc = sGcFill.Get();
  if (iClosure >= 0) XSetArcMode(pDpy, gc, iClosure == 1 ? ArcPieSlice : ArcChord);
  const int x = arc[0], y = arc[1], w = arc[2], h = arc[3];
  if (w <= 1 && h <= 1) {
    XDrawPoint(pDpy, sWindow.Get(), gc, x, y);
    return 0;
  }
  XFillArc(pDpy, sWindow.Get(), gc, x, y, static_cast<unsigned>(std::max(w, 0)),
           static_cast<unsigned>(std::max(h, 0)), arc[4], arc[5] - arc[4]);
  return 0;
}

int X11Device::Polyline(GWDW& /*sW*/, std::span<const double> dPts, bool bClosed, int /*iFlags*/) {
  return BufLines(ToPixels(dPts), bClosed);
}

int X11Device::FillPolygon(GWDW& /*sW*/, std::span<const double> dPts, int /*iFlags*/) {
  return BufPolygon(ToPixels(dPts));
}

int X11Device::Points(GWDW& /*sW*/, std::span<const double> dPts, int /*iFlags*/) {
  return BufPoints(ToPixels(dPts));
}

// The curve is flattened into 2^k segments, k from the size of the control
// polygon, evaluated exactly from the power basis and rounded to pixels.
int X11Device::Curve(GWDW& /*sW*/, std::span<const double> dPts, int /*iFlags*/) {
  if (!sGcLine) return GErr(kGErrHandle);
  if (dPts.size() < 8) return GErr(kGErrPoints);
  long x[4], y[4];
  for (int i = 0; i < 4; ++i) x[i] = GPixel(dPts[2 * i]), y[i] = GPixel(dPts[2 * i + 1]);
  unsigned long long lS = 0;
  for (int i = 0; i < 3; ++i) {
    const long long dx = x[i + 1] - x[i], dy = y[i + 1] - y[i];
    lS += static_cast<unsigned long long>(dx * dx + dy * dy);
  }
  // The highest set bit of 4 S (0 for S = 0); beyond 8 halvings it is 256 anyway.
  const int iBit = std::max(static_cast<int>(std::bit_width(4 * lS)) - 1, 0);
  const int k = (iBit + 1) / 2;
  const int iSeg = (k > 1 && k <= 8) ? (1 << k) : (k > 8 ? 256 : 4);
  const long long a1x = 3 * (x[1] - x[0]), a2x = 3 * (x[2] - x[1]) - a1x,
                  a3x = x[3] - x[0] - a1x - a2x;
  const long long a1y = 3 * (y[1] - y[0]), a2y = 3 * (y[2] - y[1]) - a1y,
                  a3y = y[3] - y[0] - a1y - a2y;
  const long long N = iSeg, N3 = N * N * N;
  auto Round = [N3](long long lNum) {  // lNum / N3 to the nearest integer
    return lNum >= 0 ? (lNum + N3 / 2) / N3 : -((-lNum + N3 / 2) / N3);
  };
  std::vector<int16_t> iPts;
  iPts.reserve(2 * (iSeg + 1));
  iPts.push_back(static_cast<int16_t>(x[0]));
  iPts.push_back(static_cast<int16_t>(y[0]));
  for (long long j = 1; j <= N; ++j) {
    const long long lX = x[0] + Round(((a3x * j + a2x * N) * j + a1x * N * N) * j);
    const long long lY = y[0] + Round(((a3y * j + a2y * N) * j + a1y * N * N) * j);
    const int16_t iX = GPixel(static_cast<double>(lX)), iY = GPixel(static_cast<double>(lY));
    if (iX == iPts[iPts.size() - 2] && iY == iPts.back()) continue;
    iPts.push_back(iX);
    iPts.push_back(iY);
  }
  return PxLines(iPts, false);
}

int X11Device::EllLine(GWDW& /*sW*/, const GARC& sArc, int iClosure, int /*iFlags*/) {
  int iArc[6];
  ArcRect(sArc, iArc);
  return PxArc(iArc, iClosure);
}

int X11Device::EllArea(GWDW& /*sW*/, const GARC& sArc, int iClosure, int /*iFlags*/) {
  int iArc[6];
  ArcRect(sArc, iArc);
  return PxFillArc(iArc, 3, iClosure);
}

// Markers in pixels: a shape from the last digit (with shapes of their own
// for 6, 7, 10, 16, 17, 20 and 26), filled with the hatch mode the core set
// for the tens digit and outlined with a width of dFactor times the size.
//
// The markers go to the server in batches: the fills of a batch as arrays of
// arcs and rectangles (a triangle or diamond is one polygon request, the
// only kind core X11 cannot batch), then its outlines as arrays of arcs and
// segments. A batch holds markers of one pixel size and line width. Fills
// and outlines are of one colour for solid markers and for the outline-only
// shapes, so their order does not show; for markers with a white or hatched
// inside a marker drawn later must hide the earlier ones, so the batch is
// sent before a marker whose box shares a cell of a coarse grid with one
// already in it.
int X11Device::Symbol(GWDW& sW, std::span<const double> dPts, std::span<const double> dSizes,
                      int iMarker, double dFactor, int /*iFlags*/) {
  if (!sGcLine || !sGcFill) return GErr(kGErrHandle);
  if (iMarker < 0 || iMarker > 49) return 0;
  const std::size_t n = std::min(dPts.size() / 2, dSizes.size());
  int iShape = iMarker % 10;
  switch (iMarker) {
    case 6:
    case 7:
    case 10:
    case 16:
    case 17:
    case 20:
    case 26:
      iShape = iMarker;
      break;
    case 27:
    case 30:
    case 36:
    case 37:
    case 40:
    case 46:
    case 47:
      return 0;
    default:
      break;
  }
  const bool bClosedShape = iShape <= 5 || iShape == 8 || iShape == 9;
  const bool bOrdered = bClosedShape && iShape != 0 && iMarker / 10 != 1;
  SMarkBatch& b = sMark;
  b.Clear();
  int iV = -1, iW = -1;  // pixel size and line width of the batch
  for (std::size_t i = 0; i < n; ++i) {
    const int x = GPixel(dPts[2 * i]), y = GPixel(dPts[2 * i + 1]);
    const double dS = dSizes[i];
    const int v = std::clamp(static_cast<int>(sW.dpc[0] * dS), 0, 8191);
    const int w = WidthPx(dFactor * dS, sW.dpc[0]);
    if (v != iV || w != iW) {
      SendMarks();
      PxLineWidth(w);
      iV = v;
      iW = w;
      b.iCell = 2 * v + w + 2;
    }
    if (bOrdered && b.Occupied(x, y, v + w / 2 + 1)) SendMarks();
    const auto S = [](int c) { return GPixel(c); };
    const auto Seg = [&](int xa, int ya, int xb, int yb) {
      b.sSeg.push_back(XSegment{S(xa), S(ya), S(xb), S(yb)});
    };
    const auto Outline = [&](std::initializer_list<int> iXY) {  // closed, through the corners
      const int* p = iXY.begin();
      const int k = static_cast<int>(iXY.size() / 2);
      for (int c = 0; c < k; ++c) {
        const int d = (c + 1) % k;
        Seg(p[2 * c], p[2 * c + 1], p[2 * d], p[2 * d + 1]);
      }
    };
    const auto Polygon = [&](std::initializer_list<int> iXY) {
      const int* p = iXY.begin();
      for (std::size_t c = 0; c + 1 < iXY.size(); c += 2)
        b.sPoly.push_back(XPoint{S(p[c]), S(p[c + 1])});
      b.iPolyLen = static_cast<int>(iXY.size() / 2);
      Outline(iXY);
    };
    const unsigned short u2v = static_cast<unsigned short>(2 * v);
    const XArc sCircle{S(x - v), S(y - v), u2v, u2v, 0, 360 * 64};
    const int d6 = static_cast<int>(0.70710678 * v);
    const int d10 = v * 7071 / 10000;
    switch (iShape) {
      case 0:
        b.sDot.push_back(XPoint{S(x), S(y)});
        break;
      case 1:
        if (2 * v <= 1) {
          b.sDot.push_back(XPoint{S(x), S(y)});
        } else {
          b.sFillArc.push_back(sCircle);
          b.sLineArc.push_back(sCircle);
        }
        break;
      case 2:
        b.sRect.push_back(XRectangle{S(x - v), S(y - v), u2v, u2v});
        Outline({x + v, y + v, x - v, y + v, x - v, y - v, x + v, y - v});
        break;
      case 3:
        Polygon({x, y - v, x - v, y + v, x + v, y + v});
        break;
      case 4:
        Polygon({x, y + v, x - v, y, x, y - v, x + v, y});
        break;
      case 5:
        Polygon({x, y + v, x - v, y - v, x + v, y - v});
        break;
      case 8:
        Polygon({x - v, y, x + v, y + v, x + v, y - v});
        break;
      case 9:
        Polygon({x + v, y, x - v, y + v, x - v, y - v});
        break;
      case 16:
        b.sLineArc.push_back(sCircle);
        [[fallthrough]];
      case 6:
        Seg(x - v, y, x + v, y);
        Seg(x, y + v, x, y - v);
        Seg(x - d6, y - d6, x + d6, y + d6);
        Seg(x - d6, y + d6, x + d6, y - d6);
        break;
      case 17:
        b.sLineArc.push_back(sCircle);
        [[fallthrough]];
      case 7:
        Seg(x - v, y, x + v, y);
        Seg(x, y + v, x, y - v);
        break;
      case 20:
        b.sLineArc.push_back(sCircle);
        [[fallthrough]];
      case 10:
        Seg(x - d10, y - d10, x + d10, y + d10);
        Seg(x - d10, y + d10, x + d10, y - d10);
        break;
      case 26:
        Seg(x - v, y, x + v, y);
        break;
      default:
        break;
    }
    if (b.Full()) SendMarks();
  }
  SendMarks();
  PxLineWidth(sW.attr.ilwidth);
  return 0;
}

bool X11Device::SMarkBatch::Occupied(int x, int y, int r) {
  const int c = std::max(iCell, 1);
  const auto Cell = [c](int a) { return a >= 0 ? a / c : -((-a + c - 1) / c); };
  const int ix0 = Cell(x - r), ix1 = Cell(x + r), iy0 = Cell(y - r), iy1 = Cell(y + r);
  bool bHit = false;
  for (int ix = ix0; ix <= ix1; ++ix)
    for (int iy = iy0; iy <= iy1; ++iy) {
      const uint32_t uKey = (static_cast<uint32_t>(ix) << 16 ^ static_cast<uint32_t>(iy)) + 1;
      uint32_t h = (uKey * 2654435761u) & (kCells - 1);
      while (iGrid[h] != 0 && iGrid[h] != uKey) h = (h + 1) & (kCells - 1);
      if (iGrid[h] == uKey) {
        bHit = true;
      } else {
        iGrid[h] = uKey;
        ++nCells;
      }
    }
  return bHit;
}

void X11Device::SMarkBatch::Clear() {
  sFillArc.clear();
  sLineArc.clear();
  sRect.clear();
  sSeg.clear();
  sDot.clear();
  sPoly.clear();
  if (nCells > 0) std::fill(iGrid.begin(), iGrid.end(), 0u);
  nCells = 0;
}

// Sends the batch: fills, then outlines, each array in as few requests as
// the server's request size allows.
void X11Device::SendMarks() {
  SMarkBatch& b = sMark;
  Display* pDpy = pDisplay.get();
  const Window xWin = sWindow.Get();
  GC gcF = sGcFill.Get(), gcL = sGcLine.Get();
  // Items per request: the request size in 4-byte units less the header.
  const long lMax = iMaxPoints > 0 ? 2L * iMaxPoints : 65535;
  const auto Chunks = [&](auto& v, int iUnits, auto fSend) {
    const int iPer = static_cast<int>(std::max(1L, (lMax - 3) / iUnits));
    const int nAll = static_cast<int>(v.size());
    for (int i = 0; i < nAll; i += iPer)
      fSend(&v[static_cast<std::size_t>(i)], std::min(iPer, nAll - i));
  };
  Chunks(b.sFillArc, 3, [&](XArc* p, int k) { XFillArcs(pDpy, xWin, gcF, p, k); });
  Chunks(b.sRect, 2, [&](XRectangle* p, int k) { XFillRectangles(pDpy, xWin, gcF, p, k); });
  if (b.iPolyLen > 0)
    for (std::size_t i = 0; i + static_cast<std::size_t>(b.iPolyLen) <= b.sPoly.size();
         i += b.iPolyLen)
      XFillPolygon(pDpy, xWin, gcF, &b.sPoly[i], b.iPolyLen, Convex, CoordModeOrigin);
  if (!b.sDot.empty()) {  // dots are drawn solid whatever the fill pattern
    XGCValues sOld{};
    XGetGCValues(pDpy, gcF, GCFillStyle, &sOld);
    if (sOld.fill_style != FillSolid) XSetFillStyle(pDpy, gcF, FillSolid);
    Chunks(b.sDot, 1,
           [&](XPoint* p, int k) { XDrawPoints(pDpy, xWin, gcF, p, k, CoordModeOrigin); });
    if (sOld.fill_style != FillSolid) XSetFillStyle(pDpy, gcF, sOld.fill_style);
  }
  Chunks(b.sLineArc, 3, [&](XArc* p, int k) { XDrawArcs(pDpy, xWin, gcL, p, k); });
  Chunks(b.sSeg, 2, [&](XSegment* p, int k) { XDrawSegments(pDpy, xWin, gcL, p, k); });
  b.Clear();
}

}  // namespace hv::x11
