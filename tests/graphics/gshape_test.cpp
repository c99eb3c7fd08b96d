// The shapes: the points that reach the device for each family (through a
// device that notes its calls), their degenerate and bad input, and real
// PostScript output checked as text and rendered with Ghostscript.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "gtestutil.h"

namespace hv::gtest {
namespace {

using ShapeFn = int (*)(GWDW*, const double*, int);

class GraphicsShape : public GraphicsTest {
 protected:
  // A 10 x 8 cm window, logical limits as given (default: logical = cm),
  // drawn on a TextLogDevice.
  TextLogDevice* Open(const double* dLim = nullptr, const int* iAx = nullptr) {
    return OpenOnDevice<TextLogDevice>(pW, dLim, iAx);
  }
  GWDW* pW = nullptr;
};

// Each family once, in cm on a window whose logical units are its cm. A
// closed polyline reaches the device starting at its last point.
TEST_F(GraphicsShape, OutlinesReachingTheDevice) {
  struct Case {
    const char* cName;
    ShapeFn pFn;
    std::vector<double> dRec;
    int iFlags;
    const char* cWant;
  };
  const Case cCases[] = {
      {"rect rotated 30",
       _GRect,
       {5, 4, 2, 0.5, 30},
       G_CM,
       "L 3.88397,3.93301 4.38397,3.06699 6.11603,4.06699 5.61603,4.93301 3.88397,3.93301\n"
       "F1 4.38397,3.06699 6.11603,4.06699 5.61603,4.93301 3.88397,3.93301\n"},
      {"cross", _GCross, {5, 4, 1, 0}, G_LOGICAL, "L 5,5 5,3\nL 6,4 4,4\n"},
      {"arrow, two points",
       _GArrow,
       {2, 2, 6, 2, 1, 90},
       G_CM | G_ARROW_2PT,
       "F1 2,2 3,1 3,3\nL 3,3 2,2 3,1 3,2 6,2 3,2 3,3\n"},
      {"arrow, polar",
       _GArrow,
       {2, 2, 4, 1, 90, 90},
       G_CM | G_ARROW_POLAR,
       "F1 2,2 3,3 1,3\nL 1,3 2,2 3,3 2,3 2,6 2,3 1,3\n"},
      {"decay",
       _GDecay,
       {1, 1, 5, 1, 1},
       G_CM,
       "L 1,1.5 1,0.5 4,0.5 5,1 4,1.5 1,1.5\nF1 1,0.5 4,0.5 5,1 4,1.5 1,1.5\n"},
      {"resistor",
       _GRsistor,
       {1, 1, 7, 1, 2},
       G_CM,
       "L 1,1 3,1\nL 7,1 5,1\nF1 3,0.6 5,0.6 5,1.4 3,1.4\nL 3,1.4 3,0.6 5,0.6 5,1.4 3,1.4\n"},
      {"diode, vertical",
       _GDiode,
       {1, 1, 1, 7, 2},
       G_CM,
       "F1 2,3 1,5 0,3\nL 0,3 2,3 1,5 0,3\nL 1,1 1,3\nL 1,7 1,5\nL 2,5 0,5\n"},
      {"capacitor",
       _GCapcty,
       {1, 1, 7, 1, 2},
       G_CM,
       "L 1,1 3,1\nL 3,0 3,2\nL 5,0 5,2\nL 7,1 5,1\n"},
      // Leads snap to the 0.5 grid; the circle is filled with the hatch mode
      // in force, the emitter arrow solid, and the mode comes back.
      {"transistor",
       _GTsistor,
       {5, 4, 0.5, 0.5, 1, 1},
       G_LOGICAL,
       "A-1 5.3,4 1,1 0,360\nE-1 5.3,4 1,1 0,360\nL 5,4 3.5,4\nL 5.2,4.2 6.5,5.5\n"
       "L 5.2,3.8 6.5,2.5\nL 5,4.5 5,3.5\nF1 5.2,3.8 5.85,3.45 5.55,3.15\n"},
      {"transistor mirrored (the circle keeps its side), arrow 2",
       _GTsistor,
       {5, 4, 0.5, 0.5, -1, -2},
       G_LOGICAL,
       "A-1 5.3,4 1,1 0,360\nE-1 5.3,4 1,1 0,360\nL 5,4 6,4\nL 4.8,4.2 4,5.5\n"
       "L 4.8,3.8 4,2.5\nL 5,4.5 5,3.5\nF1 4.85,4.45 4.55,4.15 4.2,4.8\n"},
      {"transistor without arrow",
       _GTsistor,
       {5, 4, 0.5, 0.5, 1, 3},
       G_LOGICAL,
       "A-1 5.3,4 1,1 0,360\nE-1 5.3,4 1,1 0,360\nL 5,4 3.5,4\nL 5.2,4.2 6.5,5.5\n"
       "L 5.2,3.8 6.5,2.5\nL 5,4.5 5,3.5\n"},
      // Pie before chord; the outline is never closed.
      {"circle sector",
       _GCircle,
       {5, 4, 90, 0, 1},
       G_CM | G_PIE | G_CHORD,
       "A1 5,4 1,1 0,90\nE-1 5,4 1,1 0,90\n"},
  };
  for (const Case& c : cCases) {
    TextLogDevice* pDev = Open();
    ASSERT_NE(nullptr, pDev);
    ASSERT_EQ(0, _GHMode(pW, c.pFn == _GTsistor ? 5 : 1, 0));
    EXPECT_EQ(0, c.pFn(pW, c.dRec.data(), c.iFlags)) << c.cName;
    EXPECT_EQ(c.cWant, pDev->cLog) << c.cName;
    EXPECT_EQ(1, pDev->nFlush) << c.cName;
    if (c.pFn == _GTsistor) {
      EXPECT_EQ(5, pW->attr.hmode) << c.cName;
    }
    _GClsWdw("*", 0);
  }
}

// The shapes whose outline has many points: sizes of the pieces and the
// points that fix their place.
TEST_F(GraphicsShape, PointTables) {
  TextLogDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  auto Lines = [&]() {
    std::vector<std::vector<std::string>> l;
    std::size_t i = 0;
    for (std::size_t j; (j = pDev->cLog.find('\n', i)) != std::string::npos; i = j + 1) {
      std::istringstream s(pDev->cLog.substr(i, j - i));
      l.emplace_back();
      for (std::string w; s >> w;) l.back().push_back(w);
    }
    pDev->cLog.clear();
    return l;
  };
  // Finger from (1,3) to (6,3): the fingertip (local 10, 0) lands on P1.
  const double dFinger[5] = {1, 3, 6, 3, 0};
  ASSERT_EQ(0, _GFinger(pW, dFinger, G_CM));
  auto l = Lines();
  const std::size_t nFinger[] = {10, 9, 41, 3, 5, 8, 9};
  ASSERT_EQ(std::size(nFinger), l.size());
  for (std::size_t k = 0; k < l.size(); ++k) EXPECT_EQ(nFinger[k] + 1, l[k].size()) << k;
  EXPECT_EQ("6,3", l[2][13]);
  EXPECT_EQ("1.4,3.35", l[0][1]);  // (0.8, 0.7) at half a cm per unit
  // Scissors: blade tips (local x 0) at P1 = (1,4), P0 = (8.28,4); aspect 2.
  const double dScissors[5] = {8.28, 4, 1, 4, 2};
  ASSERT_EQ(0, _GScissor(pW, dScissors, G_CM));
  l = Lines();
  const std::size_t nScissors[] = {24, 13, 10, 9, 5};
  ASSERT_EQ(std::size(nScissors), l.size());
  for (std::size_t k = 0; k < l.size(); ++k) EXPECT_EQ(nScissors[k] + 1, l[k].size()) << k;
  EXPECT_EQ("1,5.12", l[0][2]);      // (0, 1.4): 0.4 cm a unit, y doubled
  EXPECT_EQ("8.28,5.84", l[0][12]);  // (18.2, 2.3)
  // Ring sector 0..90 degrees, radii 2 and 1 (ordered): 62 points an arc,
  // inner forwards, outer backwards, filled and outlined closed.
  ASSERT_EQ(0, _GHMode(pW, 1, 0));
  const double dArc[6] = {5, 4, 0, 90, 2, 1};
  ASSERT_EQ(0, _GArc(pW, dArc, G_CM));
  l = Lines();
  ASSERT_EQ(2u, l.size());
  EXPECT_EQ(125u, l[0].size());
  EXPECT_EQ("6,4", l[0][1]);
  EXPECT_EQ("5,5", l[0][62]);
  EXPECT_EQ("5,6", l[0][63]);
  EXPECT_EQ("7,4", l[0][124]);
  EXPECT_EQ(126u, l[1].size());  // closed: starts at the last point
  // Ellipse a = 2, b = 1, rotated by 90: 251 points from (5,6); sheared by
  // 45 degrees the top of the unrotated ellipse (0, 1) moves to (-1, 1).
  const double dEll[8] = {5, 4, 0, 360, 2, 0.5, 90, 0};
  ASSERT_EQ(0, _GEllipse(pW, dEll, G_CM));
  l = Lines();
  ASSERT_EQ(2u, l.size());
  EXPECT_EQ(252u, l[0].size());
  EXPECT_EQ("5,6", l[0][1]);
  EXPECT_EQ(253u, l[1].size());  // filled: the outline is closed
  ASSERT_EQ(0, _GHMode(pW, 0x80, 0));
  const double dShear[8] = {5, 4, 90, 180, 2, 0.5, 0, 45};
  ASSERT_EQ(0, _GEllipse(pW, dShear, G_CM));
  l = Lines();
  // Opaque without a pattern: filled white, but the outline stays open.
  ASSERT_EQ(2u, l.size());
  EXPECT_EQ("F128", l[0][0]);
  EXPECT_EQ(63u, l[1].size());  // int(2 * pi/2 * 20) points
  EXPECT_EQ("4,5", l[1][1]);
  EXPECT_EQ("3,4", l[1][62]);
}

// Logical record lengths: along x from the window's lower x limit, but
// circle and ellipse radii from their centre. On a log axis of 3 cm a
// decade the two differ.
TEST_F(GraphicsShape, LogicalLengths) {
  const double dLim[4] = {1, 1000, 0, 8};
  const int iAx[2] = {2, 1};
  TextLogDevice* pDev = Open(dLim, iAx);
  ASSERT_NE(nullptr, pDev);
  ASSERT_EQ(0, _GHMode(pW, 1, 0));
  pW->cmfld[2] = 9;  // 3 cm a decade
  ASSERT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
  const double dCircle[5] = {10, 4, 0, 360, 90};  // 10..100: one decade from the centre
  ASSERT_EQ(0, _GCircle(pW, dCircle, G_LOGICAL));
  EXPECT_EQ("A-1 3,4 3,3 0,360\nE-1 3,4 3,3 0,360\n", pDev->cLog);
  pDev->cLog.clear();
  const double dCross[4] = {10, 4, 9, 0};  // 1..10 from the lower limit: 3 cm
  ASSERT_EQ(0, _GCross(pW, dCross, G_LOGICAL));
  EXPECT_EQ("L 3,7 3,1\nL 6,4 0,4\n", pDev->cLog);
  pDev->cLog.clear();
  // A point without an image on the axis draws nothing.
  const double dBad[4] = {-10, 4, 9, 0};
  EXPECT_EQ(GErr(kGErrLogLimits), _GCross(pW, dBad, G_LOGICAL));
  EXPECT_EQ("", pDev->cLog);
}

// The element transformation: shapes are shifted and rotated; a circle only
// has its centre shifted and one angle turned.
TEST_F(GraphicsShape, ElementTransformation) {
  TextLogDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  pW->tflags = 1 | 2 | 4;  // shift and centre in cm
  pW->shift[0] = 1;
  pW->centre[0] = 5;
  pW->centre[1] = 4;
  pW->angle = 90;
  const double dCross[4] = {5, 4, 1, 0};  // shifted to (6,4), turned about (5,4)
  ASSERT_EQ(0, _GCross(pW, dCross, G_CM));
  EXPECT_EQ("L 4,5 6,5\nL 5,6 5,4\n", pDev->cLog);
  pDev->cLog.clear();
  const double dCircle[5] = {5, 4, 0, 30, 1};
  ASSERT_EQ(0, _GCircle(pW, dCircle, G_CM));
  // Translation part of the map: (5,4) - R(90) (4,4) = (9,0).
  EXPECT_EQ("E-1 14,4 1,1 0,120\n", pDev->cLog);
}

TEST_F(GraphicsShape, Grid) {
  struct Case {
    const char* cName;
    double dLim[4];
    int iAx[2];
    double dRec[4];
    int iRc;
    const char* cWant;
  };
  const Case cCases[] = {
      {"steps 4, 3",
       {0, 10, 0, 8},
       {1, 1},
       {4, 3, 0, 0},
       0,
       "L 0,0 0,8\nL 4,0 4,8\nL 8,0 8,8\nL 0,0 10,0\nL 0,3 10,3\nL 0,6 10,6\n"},
      {"start 5 beyond the lower limit",
       {0, 10, 0, 8},
       {1, 1},
       {2, 5, 5, 0},
       0,
       "L 5,0 5,8\nL 7,0 7,8\nL 9,0 9,8\nL 0,0 10,0\nL 0,5 10,5\n"},
      {"start far below, step -3 from 10",
       {0, 10, 0, 8},
       {1, 1},
       {-3, 10, 10, -100},
       0,
       "L 10,0 10,8\nL 7,0 7,8\nL 4,0 4,8\nL 1,0 1,8\nL 0,0 10,0\n"},
      // Decades 1, 10, 100 of a log y axis of 3 cm each (start 0: the lower decade).
      {"log y",
       {0, 10, 1, 10000},
       {1, 2},
       {20, 1, 0, 0},
       0,
       "L 0,0 0,8\nL 0,0 10,0\nL 0,2 10,2\nL 0,4 10,4\nL 0,6 10,6\n"},
      {"reversed x",
       {0, 10, 0, 8},
       {-1, 1},
       {4, 10, 0, 0},
       0,
       "L 10,0 10,8\nL 6,0 6,8\nL 2,0 2,8\nL 0,0 10,0\n"},
      {"zero x step", {0, 10, 0, 8}, {1, 1}, {0, 1, 0, 0}, GErr(kGErrElement), ""},
      {"zero y step after the x lines",
       {0, 10, 0, 8},
       {1, 1},
       {5, 0, 0, 0},
       GErr(kGErrElement),
       "L 0,0 0,8\nL 5,0 5,8\n"},
      {"a step too small for lines",
       {0, 10, 0, 8},
       {1, 1},
       {1e-300, 1, 0, 0},
       GErr(kGErrElement),
       ""},
  };
  for (const Case& c : cCases) {
    TextLogDevice* pDev = Open(c.dLim, c.iAx);
    ASSERT_NE(nullptr, pDev);
    EXPECT_EQ(c.iRc, _GGrid(pW, c.dRec, 0)) << c.cName;
    EXPECT_EQ(c.cWant, pDev->cLog) << c.cName;
    _GClsWdw("*", 0);
  }
}

// Error bars (logical 0..20 x 0..16 on 10 x 8 cm) and vertical lines.
TEST_F(GraphicsShape, ErrorBarsAndVerticalLines) {
  const double dLim[4] = {0, 20, 0, 16};
  TextLogDevice* pDev = Open(dLim);
  ASSERT_NE(nullptr, pDev);
  // On the edges (x 0, y 16), outside, zero length, then two drawn.
  const double dX[6] = {0, 4, 30, 4, 4, 10};
  const double dY[6] = {4, 16, 4, 4, 8, 8};
  const double dLo[6] = {1, 1, 1, 0, -2, 2};
  ASSERT_EQ(0, _GErrBar(pW, dX, dY, dLo, nullptr, 6, G_ERRBAR_VERT));
  EXPECT_EQ("L 2,3 2,4\nL 5,3 5,4\n", pDev->cLog);
  EXPECT_EQ(1, pDev->nFlush);
  pDev->cLog.clear();
  const double dUp[6] = {0, 0, 0, 0, 1, 0};
  ASSERT_EQ(0, _GErrBar(pW, dX, dY, dLo, dUp, 6, 0));
  EXPECT_EQ("L 1,4 2.5,4\nL 4,4 5,4\n", pDev->cLog);
  pDev->cLog.clear();
  // Nothing drawn: no flush.
  const double dZero[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(0, _GErrBar(pW, dX, dY, dZero, nullptr, 6, 0));
  EXPECT_EQ(2, pDev->nFlush);
  // Baseline inside the window, above it, unset.
  const double dPts[4] = {4, 10, 8, 2};
  for (auto [dBase, cWant] :
       {std::pair{4.0, "L 2,2 2,5\nL 4,2 4,1\n"}, std::pair{20.0, "L 2,0 2,5\nL 4,0 4,1\n"},
        std::pair{-DBL_MAX, "L 2,0 2,5\nL 4,0 4,1\n"}}) {
    pW->attr.baseline = dBase;
    ASSERT_EQ(0, _GVertLine(pW, dPts, 2, G_LOGICAL));
    EXPECT_EQ(cWant, pDev->cLog) << dBase;
    pDev->cLog.clear();
  }
  EXPECT_EQ(GErr(kGErrCoordType), _GVertLine(pW, dPts, 2, G_CM));
}

// A log axis: a bar reaching to or below 0 ends at the window's edge.
TEST_F(GraphicsShape, ErrorBarOnLogAxis) {
  const double dLim[4] = {0, 10, 1, 1000};
  const int iAx[2] = {1, 2};
  TextLogDevice* pDev = Open(dLim, iAx);
  ASSERT_NE(nullptr, pDev);
  const double dX[1] = {5}, dY[1] = {10}, dErr[1] = {90};
  ASSERT_EQ(0, _GErrBar(pW, dX, dY, dErr, dErr, 1, G_ERRBAR_VERT));
  EXPECT_EQ("L 5,0 5,5.33333\n", pDev->cLog);
}

// Degenerate, missing and non-finite input: the status, and nothing drawn.
TEST_F(GraphicsShape, BadInput) {
  TextLogDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  const ShapeFn pAll[] = {_GRect, _GCross,   _GArrow,   _GDecay, _GFinger, _GScissor, _GCircle,
                          _GArc,  _GEllipse, _GRsistor, _GDiode, _GCapcty, _GTsistor, _GGrid};
  const double dRec[8] = {1, 1, 2, 2, 1, 1, 1, 1};
  for (ShapeFn f : pAll) {
    EXPECT_EQ(GErr(kGErrHandle), f(nullptr, dRec, G_LOGICAL));
    EXPECT_EQ(GErr(kGErrAddress), f(pW, nullptr, G_LOGICAL));
    for (double dBad : {NAN, INFINITY, -INFINITY}) {
      double d[8] = {1, 1, 2, 2, 1, 1, 1, 1};
      d[2] = dBad;
      EXPECT_EQ(GErr(kGErrLogLimits), f(pW, d, G_LOGICAL)) << dBad;
    }
  }
  struct Case {
    const char* cName;
    ShapeFn pFn;
    std::vector<double> dRec;
    int iFlags;
    int iRc;
  };
  const Case cCases[] = {
      {"arrow tip = tail", _GArrow, {2, 2, 2, 2, 1, 30}, G_CM | G_ARROW_2PT, GErr(kGErrElement)},
      {"decay start = end", _GDecay, {2, 2, 2, 2, 1}, G_CM, GErr(kGErrElement)},
      {"finger P0 = P1", _GFinger, {2, 2, 2, 2, 1}, G_CM, GErr(kGErrElement)},
      {"resistor start = end", _GRsistor, {2, 2, 2, 2, 1}, G_CM, GErr(kGErrElement)},
      {"transistor grid 0", _GTsistor, {2, 2, 0, 1, 1, 1}, G_LOGICAL, GErr(kGErrElement)},
      {"transistor in cm", _GTsistor, {2, 2, 1, 1, 1, 1}, G_CM, GErr(kGErrCoordType)},
      {"ellipse ratio 0", _GEllipse, {2, 2, 0, 360, 1, 0, 0, 0}, G_CM, GErr(kGErrElement)},
      {"rect in device units", _GRect, {2, 2, 1, 1, 0}, G_DEVICE, GErr(kGErrCoordType)},
  };
  for (const Case& c : cCases) EXPECT_EQ(c.iRc, c.pFn(pW, c.dRec.data(), c.iFlags)) << c.cName;
  // Error bars: the bad bar is left out, the others drawn.
  const double dX[3] = {2, 4, 6}, dY[3] = {2, NAN, 2}, dE[3] = {1, 1, INFINITY};
  EXPECT_EQ(GErr(kGErrAddress), _GErrBar(pW, dX, dY, nullptr, nullptr, 3, 0));
  EXPECT_EQ(GErr(kGErrHandle), _GErrBar(nullptr, dX, dY, dE, nullptr, 3, 0));
  EXPECT_EQ(GErr(kGErrLogLimits), _GErrBar(pW, dX, dX, dE, nullptr, 3, 0));
  EXPECT_EQ(0, _GErrBar(pW, dX, dY, dE, nullptr, 2, 0));  // the NaN point is outside
  const double dPts[4] = {2, 2, NAN, 3};
  EXPECT_EQ(GErr(kGErrLogLimits), _GVertLine(pW, dPts, 2, G_LOGICAL));
  EXPECT_EQ("L 1,2 2,2\nL 3,4 4,4\nL 1,2 2,2\nL 2,0 2,2\n", pDev->cLog);
}

// On a real PostScript file: the emitted path of a rotated rectangle, and
// a file still complete and renderable after bad input.
TEST_F(GraphicsShape, PostScriptText) {
  pW = OpenPS("shape.eps");
  ASSERT_NE(nullptr, pW);
  ASSERT_EQ(0, _GHMode(pW, 1, 0));
  const double dRect[5] = {5, 4, 2, 0.5, 30};
  ASSERT_EQ(0, _GRect(pW, dRect, G_CM));
  const double dNan[5] = {5, 4, NAN, 0.5, 30};
  EXPECT_EQ(GErr(kGErrLogLimits), _GRect(pW, dNan, G_CM));
  const double dInf[6] = {5, 4, 1, INFINITY, 1, 30};
  EXPECT_EQ(GErr(kGErrLogLimits), _GArrow(pW, dInf, G_CM | G_ARROW_2PT));
  ASSERT_EQ(0, _GClsWdw("*", 0));
  const std::string cBody = Body(ReadFile(Path("shape.eps")));
  EXPECT_NE(std::string::npos,
            cBody.find("3.884 3.933 m 4.384 3.067 l 6.116 4.067 l 5.616 4.933 l 3.884 3.933 l"))
      << cBody;
  EXPECT_NE(std::string::npos, cBody.find(" 3.884 3.933 m 4.384 3.067 l")) << cBody;
  EXPECT_EQ(std::string::npos, cBody.find("nan")) << cBody;
  EXPECT_EQ(std::string::npos, cBody.find("inf")) << cBody;
  ExpectValidEps(Path("shape.eps"));
}

// Arrows and error bars rendered by Ghostscript.
TEST_F(GraphicsShape, RenderedArrowsAndErrorBars) {
  pW = OpenPS("arrows.eps", 0, 6, 4);
  ASSERT_NE(nullptr, pW);
  const double dLim[4] = {0, 12, 0, 8}, dFld[4] = {0, 0, 6, 4};
  const int iAx[2] = {1, 1};
  ASSERT_EQ(0, _GScale(pW, dLim, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(pW, dFld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
  ASSERT_EQ(0, _GHMode(pW, 1, 0));
  ASSERT_EQ(0, _GLWidth(pW, 0, 0.05));
  const double dTwo[6] = {2, 7, 10, 5, 1.5, 40};
  ASSERT_EQ(0, _GArrow(pW, dTwo, G_LOGICAL | G_ARROW_2PT));
  const double dPolar[6] = {1, 1, 4, 1, 60, 45};
  ASSERT_EQ(0, _GArrow(pW, dPolar, G_LOGICAL | G_ARROW_POLAR));
  const double dX[4] = {6, 7, 8, 9}, dY[4] = {2, 3, 2.5, 4}, dE[4] = {0.5, 1, 1.5, 0.8};
  ASSERT_EQ(0, _GErrBar(pW, dX, dY, dE, dE, 4, G_ERRBAR_VERT));
  ASSERT_EQ(0, _GErrBar(pW, dX, dY, dE, nullptr, 4, 0));
  ASSERT_EQ(0, _GClsWdw("*", 0));
  ExpectPixels(Path("arrows.eps"), "gshape_arrows", cDir, 20);
}

}  // namespace
}  // namespace hv::gtest
