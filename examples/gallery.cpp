// Every drawing primitive and every marker of the graphics library on one
// page, and the axes with a histogram on a second: the pictures to look at
// after changing a drawing routine.
//
//   hv_gallery FILE.eps          the page as Encapsulated PostScript
//   hv_gallery FILE.eps :0       and the same page in an X11 window on :0,
//                                kept open, when run from a terminal, until
//                                a mouse button is pressed in it
//   hv_gallery --axes FILE.eps [:0]   the page of axes
//
// Each primitive gets a cell of its own, framed in grey; primitives that take
// logical coordinates get the cell as their plot field with limits of their
// own, and the cell's frame as their clip rectangle.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/gaxis.h"
#include "graphics/graphics.h"
#include "num/polyfit.h"

namespace {

using namespace hv;

constexpr double kPageW = 21, kPageH = 17;  // cm
constexpr double kCellW = 2.95, kCellH = 3.2;

int iStatus = 0;  // the first failure, reported at the end

void Check(int iRc, const char* cWhat) {
  if (iRc < 0 && iStatus == 0) {
    std::fprintf(stderr, "gallery: %s: %s\n", cWhat, _Gerrstr(iRc));
    iStatus = iRc;
  }
}

void Colour(GWDW* p, double r, double g, double b) {
  GFXATTR a;
  a.rgb[0] = r, a.rgb[1] = g, a.rgb[2] = b;
  a.cmode = 7;  // the components as given, not normalised
  Check(_GGfxAttrSet(p, &a, G_ATTR_RGB), "colour");
}

void Style(GWDW* p, double dLw, int iLmode, int iHmode, double dHw) {
  GFXATTR a;
  a.lwidth = dLw, a.lmode = iLmode, a.hmode = iHmode, a.hwidth = dHw;
  Check(_GGfxAttrSet(p, &a, G_ATTR_LWIDTH | G_ATTR_LMODE | G_ATTR_HMODE | G_ATTR_HWIDTH),
        "style");
}

// The lower left corner of cell (column, row); row 0 is the top row.
void Corner(int iCol, int iRow, double& x, double& y) {
  x = 0.3 + iCol * kCellW;
  y = kPageH - 2.6 - (iRow + 1) * kCellH;
}

// Frames cell (column, row) and makes it the plot field with the given
// logical limits and axis types, clipped to it.
void Cell(GWDW* p, int iCol, int iRow, const double dLim[4], int iAx = 1, int iAy = 1) {
  double x = 0, y = 0;
  Corner(iCol, iRow, x, y);
  const double dFld[4] = {x + 0.15, y + 0.15, kCellW - 0.3, kCellH - 0.3};
  const int iT[2] = {iAx, iAy};
  Check(_GClpRct(p, nullptr, G_CLIP_WINDOW), "clip");
  Check(_GScale(p, dLim, iT, 2, 1), "limits");
  Check(_GScale(p, dFld, nullptr, 0, 2), "field");
  Check(_GScale(p, nullptr, nullptr, 0, 0), "scale");
  Colour(p, 0.6, 0.6, 0.6);
  Style(p, 0.01, 1, 0, 0);
  const double dBox[8] = {dFld[0], dFld[1], dFld[0] + dFld[2], dFld[1],
                          dFld[0] + dFld[2], dFld[1] + dFld[3], dFld[0], dFld[1] + dFld[3]};
  Check(_GLine(p, dBox, 4, G_CM | G_CLOSED), "frame");
  Check(_GClpRct(p, nullptr, G_CLIP_FIELD), "clip");
  Colour(p, 0, 0, 0);
  Style(p, 0.03, 1, 0, 0);
}

const double kUnit[4] = {0, 10, 0, 10};

void BasicRow(GWDW* p) {
  // A polyline leaving the cell and coming back: clipped at the frame.
  Cell(p, 0, 0, kUnit);
  const double dZig[] = {1, 1, 5, 13, 8, 2, 12, 6, 9, 9, 3, 6};
  Check(_GLine(p, dZig, 6, G_LOGICAL), "_GLine");
  // A hatched area with a dashed outline.
  Cell(p, 1, 0, kUnit);
  Colour(p, 0, 0, 0.8);
  Style(p, 0.03, 2, 0x85, 0.12);
  const double dStar[] = {5, 9.5, 6.2, 6, 9.5, 5.5, 6.5, 3.7, 7.5, 0.5, 5, 2.5, 2.5, 0.5, 3.5, 3.7, 0.5, 5.5, 3.8, 6};
  Check(_GArea(p, dStar, 10, G_LOGICAL), "_GArea");
  Check(_GLine(p, dStar, 10, G_LOGICAL | G_CLOSED), "_GLine");
  // Dots of the line width.
  Cell(p, 2, 0, kUnit);
  Style(p, 0.12, 1, 0, 0);
  std::vector<double> dDots;
  for (int i = 0; i < 25; ++i) {
    dDots.push_back(1 + (i % 5) * 2);
    dDots.push_back(1 + (i / 5) * 2);
  }
  Check(_GPoint(p, dDots.data(), 25, G_LOGICAL), "_GPoint");
  // A Bezier curve and its control polygon.
  Cell(p, 3, 0, kUnit);
  const double dBez[] = {1, 1, 2, 9, 8, 9, 9, 2};
  Colour(p, 0.7, 0.7, 0.7);
  Style(p, 0.01, 2, 0, 0);
  Check(_GLine(p, dBez, 4, G_LOGICAL), "_GLine");
  Colour(p, 0.8, 0, 0);
  Style(p, 0.05, 1, 0, 0);
  Check(_GCurve(p, dBez, 4, G_LOGICAL), "_GCurve");
  // Ellipse outlines: open, pie and chord.
  Cell(p, 4, 0, kUnit);
  const double dE1[6] = {5, 5, 4, 3, 30, 300};
  Check(_GEllLine(p, dE1, 3, G_LOGICAL | G_PIE), "_GEllLine");
  const double dE2[6] = {5, 5, 2.5, 1.5, 200, 340};
  Check(_GEllLine(p, dE2, 3, G_LOGICAL | G_CHORD), "_GEllLine");
  // Filled ellipse sectors.
  Cell(p, 5, 0, kUnit);
  Colour(p, 0, 0.6, 0);
  Style(p, 0.03, 1, 0x86, 0.1);
  const double dF1[6] = {5, 5, 4, 4, 0, 120};
  Check(_GEllArea(p, dF1, 3, G_LOGICAL | G_PIE), "_GEllArea");
  Style(p, 0.03, 1, 1, 0);
  const double dF2[6] = {5, 5, 4, 4, 150, 330};
  Check(_GEllArea(p, dF2, 3, G_LOGICAL | G_CHORD), "_GEllArea");
  // A rotated rectangle and a cross.
  Cell(p, 6, 0, kUnit);
  Colour(p, 0, 0, 0);
  Style(p, 0.03, 1, 0x88, 0.1);
  const double dRect[5] = {5, 6, 5, 0.5, 30};
  Check(_GRect(p, dRect, G_LOGICAL), "_GRect");
  const double dCross[4] = {5, 2.5, 1.5, 15};
  Check(_GCross(p, dCross, G_LOGICAL), "_GCross");
}

void ShapeRow(GWDW* p) {
  Cell(p, 0, 1, kUnit);
  Style(p, 0.03, 1, 1, 0);
  const double dA2[6] = {8, 8, 2, 2, 2, 40};
  Check(_GArrow(p, dA2, G_LOGICAL | G_ARROW_2PT), "_GArrow");
  const double dAp[6] = {8, 3, 6, 1.5, 30, 180};
  Check(_GArrow(p, dAp, G_LOGICAL | G_ARROW_POLAR), "_GArrow");
  Cell(p, 1, 1, kUnit);
  Style(p, 0.03, 1, 0x85, 0.1);
  const double dDec[5] = {1, 3, 9, 7, 1.2};
  Check(_GDecay(p, dDec, G_LOGICAL), "_GDecay");
  Cell(p, 2, 1, kUnit);
  Style(p, 0.02, 1, 0, 0);
  const double dFin[5] = {1, 3, 9, 3, 1};
  Check(_GFinger(p, dFin, G_LOGICAL), "_GFinger");
  const double dSci[5] = {9, 7.5, 1, 7.5, 1};
  Check(_GScissor(p, dSci, G_LOGICAL), "_GScissor");
  Cell(p, 3, 1, kUnit);
  Colour(p, 0.8, 0.4, 0);
  Style(p, 0.03, 1, 1, 0);
  const double dCir[5] = {5, 5, 30, 330, 4};
  Check(_GCircle(p, dCir, G_LOGICAL | G_PIE), "_GCircle");
  Cell(p, 4, 1, kUnit);
  Colour(p, 0, 0, 0.7);
  Style(p, 0.03, 1, 0x81, 0.1);
  const double dArc[6] = {5, 2, 20, 160, 3, 7};
  Check(_GArc(p, dArc, G_LOGICAL), "_GArc");
  Cell(p, 5, 1, kUnit);
  Colour(p, 0.5, 0, 0.5);
  Style(p, 0.03, 1, 0x88, 0.1);
  const double dEll[8] = {5, 5, 0, 360, 4, 0.5, 30, 20};
  Check(_GEllipse(p, dEll, G_LOGICAL), "_GEllipse");
  Cell(p, 6, 1, kUnit);
  Colour(p, 0, 0, 0);
  Style(p, 0.03, 1, 0, 0);
  const double dGrid[4] = {2, 2, 1, 1};
  Colour(p, 0.75, 0.75, 0.9);
  Check(_GGrid(p, dGrid, G_LOGICAL), "_GGrid");
}

void CircuitRow(GWDW* p) {
  Cell(p, 0, 2, kUnit);
  Style(p, 0.03, 1, 0, 0);
  const double dR[5] = {1, 7, 9, 7, 3};
  Check(_GRsistor(p, dR, G_LOGICAL), "_GRsistor");
  Style(p, 0.03, 1, 1, 0);
  const double dD[5] = {1, 3, 9, 3, 3};
  Check(_GDiode(p, dD, G_LOGICAL), "_GDiode");
  Cell(p, 1, 2, kUnit);
  Style(p, 0.03, 1, 0, 0);
  const double dC[5] = {1, 5, 9, 5, 1.5};
  Check(_GCapcty(p, dC, G_LOGICAL), "_GCapcty");
  Cell(p, 2, 2, kUnit);
  const double dT1[6] = {3, 5, 1, 1, 2.5, 1};
  Check(_GTsistor(p, dT1, G_LOGICAL), "_GTsistor");
  Cell(p, 3, 2, kUnit);
  const double dT2[6] = {7, 5, 1, 1, -2.5, -2};
  Check(_GTsistor(p, dT2, G_LOGICAL), "_GTsistor");
  // Error bars, vertical and horizontal.
  Cell(p, 4, 2, kUnit);
  std::vector<double> x, y, lo, up;
  for (int i = 0; i < 9; ++i) {
    x.push_back(1 + i);
    y.push_back(5 + 3 * std::sin(i * 0.8));
    lo.push_back(0.4 + 0.1 * i);
    up.push_back(0.8);
  }
  Check(_GErrBar(p, x.data(), y.data(), lo.data(), up.data(), 9, G_LOGICAL | G_ERRBAR_VERT),
        "_GErrBar");
  const std::vector<double> hx(9, 0.35);
  Check(_GErrBar(p, x.data(), y.data(), hx.data(), hx.data(), 9, G_LOGICAL), "_GErrBar");
  // Vertical lines from the baseline.
  Cell(p, 5, 2, kUnit);
  GFXATTR a;
  a.baseline = 2;
  Check(_GGfxAttrSet(p, &a, G_ATTR_BASELINE), "baseline");
  std::vector<double> dV;
  for (int i = 0; i < 9; ++i) {
    dV.push_back(1 + i);
    dV.push_back(5 + 3 * std::cos(i * 0.7));
  }
  Check(_GVertLine(p, dV.data(), 9, G_LOGICAL), "_GVertLine");
  // A polynomial fitted to noisy data, with its confidence band.
  Cell(p, 6, 2, kUnit);
  SPOLFITDATA sData;
  SPOLFITPAR sPar;
  Check(polfitDataAlloc(9, &sData, 0), "polfitDataAlloc");
  Check(polfitParAlloc(3, &sPar, 0), "polfitParAlloc");
  for (int i = 0; i < 9; ++i) {
    sData.x[i] = 1 + i;
    sData.y[i] = 1 + 0.09 * (i + 1) * (i + 1) + ((i % 3) - 1) * 0.4;
    sData.dy1[i] = sData.dy2[i] = 0.5;
  }
  sPar.conf = 0.9;
  Style(p, 0.03, 1, 0, 0);
  Check(_GErrBar(p, sData.x.data(), sData.y.data(), sData.dy1.data(), sData.dy2.data(), 9,
                 G_LOGICAL | G_ERRBAR_VERT),
        "_GErrBar");
  Colour(p, 0.8, 0, 0);
  Check(_GPoly(p, &sData, &sPar, G_LOGICAL | G_POLY_DATA), "_GPoly");
  Colour(p, 0, 0, 0);
}

void CurveRow(GWDW* p) {
  // A spline through data with a repeated x: two sections.
  Cell(p, 0, 3, kUnit);
  const double sx[] = {1, 2.5, 4, 5, 5, 6.5, 8, 9};
  const double sy[] = {2, 6, 7, 5, 3, 2, 5, 8};
  std::vector<double> dPts;
  for (int i = 0; i < 8; ++i) dPts.push_back(sx[i]), dPts.push_back(sy[i]);
  const std::vector<double> dS(8, 0.2);
  Check(_GSymbol(p, dPts.data(), dS.data(), 1, 8, G_LOGICAL, 0.1, 0), "_GSymbol");
  Colour(p, 0, 0, 0.8);
  Check(_GSpline(p, sx, sy, nullptr, nullptr, nullptr, nullptr, 0, 8, G_LOGICAL), "_GSpline");
  // A closed spline around scattered points.
  Cell(p, 1, 3, kUnit);
  Colour(p, 0, 0.5, 0);
  Style(p, 0.03, 1, 0x85, 0.1);
  const double cx[] = {5, 8, 9, 6, 3, 1, 2};
  const double cy[] = {1, 2, 6, 9, 8, 5, 2};
  Check(_GSpline(p, cx, cy, nullptr, nullptr, nullptr, nullptr, 0, 7, G_LOGICAL | G_CLOSED),
        "_GSpline");
  // A smoothing spline on a logarithmic y axis.
  const double dLog[4] = {0, 10, 1, 1000};
  Cell(p, 2, 3, dLog, 1, 2);
  Colour(p, 0, 0, 0);
  Style(p, 0.03, 1, 0, 0);
  std::vector<double> lx, ly, le, dL;
  for (int i = 0; i < 9; ++i) {
    lx.push_back(1 + i);
    ly.push_back(std::pow(10.0, 0.3 * (i + 1)) * (1 + 0.3 * ((i % 2) - 0.5)));
    le.push_back(ly.back() * 0.2);
    dL.push_back(lx.back()), dL.push_back(ly.back());
  }
  const std::vector<double> dLs(9, 0.12);
  Check(_GSymbol(p, dL.data(), dLs.data(), 11, 9, G_LOGICAL, 0.1, 0), "_GSymbol");
  Colour(p, 0.8, 0, 0);
  Check(_GSpline(p, lx.data(), ly.data(), le.data(), le.data(), nullptr, nullptr, 1, 9, G_LOGICAL),
        "_GSpline");
  Colour(p, 0, 0, 0);
}

// Every marker number 0..49, five rows of ten, the number's tens digit down.
void Markers(GWDW* p) {
  Check(_GClpRct(p, nullptr, G_CLIP_WINDOW), "clip");
  for (int i = 0; i < 50; ++i) {
    const double dP[2] = {kCellW * 4 + 0.9 + (i % 10) * 0.8, kPageH - 0.45 - (i / 10) * 0.45};
    const double dS[1] = {0.15};
    if (i / 10 == 2) Colour(p, 0, 0, 0.7);
    if (i / 10 == 3) Colour(p, 0.7, 0, 0);
    if (i / 10 == 4) Colour(p, 0, 0.5, 0);
    Check(_GSymbol(p, dP, dS, i, 1, G_CM, 0.12, 0.06), "_GSymbol");
    Colour(p, 0, 0, 0);
  }
  // The same markers in sizes growing along a row.
  for (int i = 0; i < 10; ++i) {
    const double dP[2] = {0.6 + i * 1.1, kPageH - 1.1};
    const double dS[1] = {0.08 + 0.03 * i};
    Check(_GSymbol(p, dP, dS, i + 10 * (i % 5), 1, G_CM, 0.1, 0.05), "_GSymbol");
  }
}

// ---- The page of axes ----

using AxFn = int (*)(GWDW*, GAXIS*, int);

// An axis of length dLen from (x, y) along (dx, dy) over lo..up, lettered
// 0.4 cm high with its title.
void Axis(GWDW* p, AxFn fAx, double x, double y, double dx, double dy, double dLen, double lo,
          double up, const char* cTitle, int iFlags, const char* cWhat) {
  GAXIS a;
  a.org[0] = x, a.org[1] = y;
  a.dir[0] = dx, a.dir[1] = dy;
  a.text.height = 0.4;
  a.text.spacing = 1;  // the glyphs are fitted to their advance: room for the decimal point
  a.text.attr.lwidth = 0.02;
  a.tic.lower = lo, a.tic.upper = up, a.tic.length = dLen;
  const std::size_t n = std::strlen(cTitle);
  if (n > 0 && _Gstral(static_cast<long>(n), &a.text.text) == 0)
    std::memcpy(a.text.text.text.get(), cTitle, n);
  Check(fAx(p, &a, iFlags), cWhat);
}

// Below a horizontal axis (ticks down, numbers centred under them).
constexpr int kBelow = 1 | G_AX_NUM_RIGHT | G_AX_CENTRED;
// Left of a vertical axis (numbers upright, ticks to the right as inside a frame).
constexpr int kLeft = 1 | G_AX_NUM_LEFT | G_AX_PERP;

void HorizontalAxes(GWDW* p) {
  Axis(p, _GAxLin, 1, 8.3, 1, 0, 10, 0, 0.005, "Time (s)", kBelow, "_GAxLin");
  Axis(p, _GAxLog, 1, 6.2, 1, 0, 10, 1e-6, 1e6, "Dose rate (Gy/h)", kBelow, "_GAxLog");
  Axis(p, _GAxSqrt, 1, 4.1, 1, 0, 10, 0, 100, "Mass (GeV)", kBelow, "_GAxSqrt");
  Axis(p, _GAxRecip, 1, 2.0, 1, 0, 10, 1, 10, "Temperature (K), reversed", kBelow | G_AX_REVERSED,
       "_GAxRecip");
}

void VerticalAxes(GWDW* p) {
  Axis(p, _GAxLin, 2.1, 10.5, 0, 1, 6, -5, 5, "Voltage (V)", kLeft, "_GAxLin");
  Axis(p, _GAxLog, 4.9, 10.5, 0, 1, 6, 1, 1000, "Counts", kLeft, "_GAxLog");
  Axis(p, _GAxSqrt, 7.7, 10.5, 0, 1, 6, 0, 100, "Mass (GeV)", kLeft, "_GAxSqrt");
  Axis(p, _GAxRecip, 10.5, 10.5, 0, 1, 6, 1, 10, "1/T", kLeft, "_GAxRecip");
  // Numbers on the right of a reversed axis.
  Axis(p, _GAxLin, 11.5, 10.5, 0, 1, 6, 0, 50, "Depth (m)",
       G_AX_TICK_LEFT | G_AX_NUM_RIGHT | G_AX_PERP | G_AX_REVERSED, "_GAxLin");
  // Twelve decades on 6 cm: every fourth decade numbered, no mantissa ticks.
  Axis(p, _GAxLog, 16.6, 10.5, 0, 1, 6, 1e-9, 1e3, "Cross section (b)", kLeft, "_GAxLog");
}

// A peak on a falling background in 40 bins with Poisson errors, over a
// grid, framed by numbered axes below and left and bare ones above and right.
void HistogramPlot(GWDW* p) {
  constexpr double x0 = 14.6, y0 = 2.0, w = 5.8, h = 5.8;
  const double dLim[4] = {0, 10, 0, 600}, dFld[4] = {x0, y0, w, h};
  const int iT[2] = {1, 1};
  Check(_GScale(p, dLim, iT, 2, 1), "limits");
  Check(_GScale(p, dFld, nullptr, 0, 2), "field");
  Check(_GScale(p, nullptr, nullptr, 0, 0), "scale");
  GAXGRID g;
  g.rect[0] = x0, g.rect[1] = y0, g.rect[2] = x0 + w, g.rect[3] = y0 + h;
  g.attr.rgb[0] = g.attr.rgb[1] = g.attr.rgb[2] = 0.8;
  g.attr.cmode = 7;
  g.attr.lwidth = 0.01;
  g.attr.lmode = 2;
  for (int iAx = 0; iAx < 2; ++iAx) {
    g.axis = iAx;
    g.tic = GAXTIC{};
    g.tic.lower = dLim[2 * iAx], g.tic.upper = dLim[2 * iAx + 1], g.tic.length = iAx == 0 ? w : h;
    Check(_GAxLinTic(&g.tic, 0), "_GAxLinTic");
    Check(_GAxGrid(p, &g, 0), "_GAxGrid");
  }
  std::vector<double> dEdges, dCont, dErr;
  for (int i = 0; i <= 40; ++i) dEdges.push_back(0.25 * i);
  for (int i = 0; i < 40; ++i) {
    const double x = 0.25 * i + 0.125;
    const double c = std::round(300 * std::exp(-0.25 * x) + 320 * std::exp(-0.5 * (x - 6) * (x - 6) / 0.36) +
                                12 * std::sin(7.0 * i));
    dCont.push_back(c);
    dErr.push_back(std::sqrt(c));
  }
  Check(_GClpRct(p, nullptr, G_CLIP_FIELD), "clip");
  Colour(p, 0, 0, 0.7);
  Style(p, 0.025, 1, 0x85, 0.12);
  Check(_GHisto(p, dEdges.data(), dCont.data(), dErr.data(), dErr.data(), 40, 0), "_GHisto");
  Check(_GClpRct(p, nullptr, G_CLIP_WINDOW), "clip");
  Colour(p, 0, 0, 0);
  Style(p, 0.02, 1, 0, 0);
  Axis(p, _GAxLin, x0, y0, 1, 0, w, 0, 10, "Energy (keV)", kBelow, "_GAxLin");
  Axis(p, _GAxLin, x0, y0, 0, 1, h, 0, 600, "Counts per bin", kLeft, "_GAxLin");
  Axis(p, _GAxLin, x0, y0 + h, 1, 0, w, 0, 10, "", 1, "_GAxLin");
  Axis(p, _GAxLin, x0 + w, y0, 0, 1, h, 0, 600, "", G_AX_TICK_LEFT, "_GAxLin");
}

void AxesPage(GWDW* p) {
  Check(_GClpRct(p, nullptr, G_CLIP_WINDOW), "clip");
  HorizontalAxes(p);
  VerticalAxes(p);
  HistogramPlot(p);
}

}  // namespace

int main(int argc, char** argv) {
  const bool bAxes = argc > 1 && std::strcmp(argv[1], "--axes") == 0;
  if (bAxes) {
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s [--axes] FILE.eps [X11-DISPLAY]\n", argv[0]);
    return 2;
  }
  if (_GInit(nullptr, 0) != 0) return 1;
  const double dPage[4] = {0, 0, kPageW, kPageH};
  std::vector<std::string> cDevices = {argv[1]};
  if (argc == 3) cDevices.emplace_back(argv[2]);
  for (const std::string& cDev : cDevices) {
    int iRc = 0;
    GWDW* p = _GOpnWdw(cDev.c_str(), "gallery", dPage, G_CM, &iRc);
    if (p == nullptr) {
      _Gerrmsg(cDev.c_str(), iRc);
      _GTerm(_pGHd, 0);
      return 1;
    }
    if (bAxes) {
      AxesPage(p);
    } else {
      BasicRow(p);
      ShapeRow(p);
      CircuitRow(p);
      CurveRow(p);
      Markers(p);
    }
    Check(_GFlush(p, 0), "_GFlush");
    if (_GWdwIsScreen(p) != 0 && ::isatty(0) != 0) {
      double dRes[4];
      (void)_GCursor(p, nullptr, dRes, 1, G_CM);  // until a button is pressed
    }
    Check(_GClsWdw("gallery", 0), "close");
  }
  _GTerm(_pGHd, 0);
  return iStatus == 0 ? 0 : 1;
}
