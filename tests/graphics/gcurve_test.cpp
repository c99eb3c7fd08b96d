// Curves through data drawn on a real PostScript window: the polylines are
// read back from the EPS text (cm, since the device units of a PostScript
// window are cm) and the files rendered with Ghostscript.
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "gtestutil.h"
#include "num/polyfit.h"

namespace hv::gtest {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Line = std::vector<double>;  // x, y interleaved, cm

// The stroked lines and the filled outlines of an EPS body, in order.
struct Paths {
  // An outline that is both filled and stroked gives an entry in each list.
  std::vector<Line> lLines, lFills;
};

// PostScript puts operands before the operator, so numbers are collected until a word arrives that
// is not one. m and l take the last two as a point, s and eofill end the path and file it, and
// other words just drop the operands.
Paths ParsePaths(const std::string& cBody) {
  Paths s;
  std::istringstream in(cBody);
  std::string w;
  std::vector<double> dNum;
  Line sCur;
  while (in >> w) {
    char* pEnd = nullptr;
    const double d = std::strtod(w.c_str(), &pEnd);
    // The whole word must be a number. strtod also accepts nan and inf, so these would pass as
    // coordinates; the tests search the text for them separately.
    if (pEnd != w.c_str() && *pEnd == '\0') {
      dNum.push_back(d);
      continue;
    }
    if ((w == "m" || w == "l") && dNum.size() >= 2) {
      // A new start discards points that were not painted, so of a path with several parts the
      // last one is kept.
      if (w == "m") sCur.clear();
      sCur.insert(sCur.end(), dNum.end() - 2, dNum.end());
    } else if (w == "s" && !sCur.empty()) {
      s.lLines.push_back(sCur);
      sCur.clear();
    } else if (w == "eofill" && !sCur.empty()) {
      s.lFills.push_back(sCur);
      sCur.clear();
    }
    // Operands belong to one operator; without this, numbers left by another operator could be
    // taken as a point later.
    dNum.clear();
  }
  return s;
}

std::size_t Points(const Line& s) { return s.size() / 2; }

// Distance of (x, y) from the polyline.
double Dist(const Line& s, double x, double y) {
  // Starting with the first point makes a line of a single point work too. The line must not be
  // empty.
  double dMin = std::hypot(s[0] - x, s[1] - y);
  for (std::size_t i = 2; i + 1 < s.size(); i += 2) {
    const double ax = s[i - 2], ay = s[i - 1], dx = s[i] - ax, dy = s[i + 1] - ay;
    const double l2 = dx * dx + dy * dy;
    // t is the position of the foot of the perpendicular along the segment, 0 at its start and 1
    // at its end. A segment of length 0 uses its start, which avoids dividing by zero.
    double t = l2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0;
    // Beyond the ends the nearest end counts: for the segment (0, 0) to (2, 0) and the point (3,
    // 1), t = 1.5 becomes 1 and the distance is sqrt(2).
    t = std::clamp(t, 0.0, 1.0);
    dMin = std::min(dMin, std::hypot(ax + t * dx - x, ay + t * dy - y));
  }
  return dMin;
}

// Height of the line: the odd entries are the y values. The line needs at least one point.
double Spread(const Line& s) {
  double dLo = s[1], dHi = s[1];
  for (std::size_t i = 1; i < s.size(); i += 2) {
    dLo = std::min(dLo, s[i]);
    dHi = std::max(dHi, s[i]);
  }
  return dHi - dLo;
}

// Open makes the window w with limits, field and matrices ready for drawing; Close finishes the
// file and returns its paths. Opening again without Close is allowed, since a window of the same
// name replaces the open one, and several loops below rely on that.
class GraphicsCurve : public GraphicsTest {
 protected:
  // A 10 x 8 cm EPS window with the plot field (1, 1, 8, 6) over the limits
  // x0, x1, y0, y1 with the axis types tx, ty.
  GWDW* Open(const std::string& cFile, const double dLim[4], int tx = 1, int ty = 1,
             const double* dFld = nullptr, double w = 10, double h = 8) {
    // Remembered for Close, which reads the same file back.
    cEps = cFile;
    pW = OpenPS(cFile, 0, w, h);
    if (pW == nullptr) return nullptr;
    const double dField[4] = {1, 1, 8, 6};
    const int iAx[2] = {tx, ty};
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns a pointer. The matrices come last, as they depend on limits and
    // field.
    EXPECT_EQ(0, _GScale(pW, dLim, iAx, 2, 1));
    EXPECT_EQ(0, _GScale(pW, dFld != nullptr ? dFld : dField, nullptr, 0, 2));
    EXPECT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
    return pW;
  }
  // Logical units equal to cm less 1 on both axes.
  GWDW* OpenLin(const std::string& cFile) {
    // The limits match the 8 x 6 cm field, so a unit is 1 cm and the field origin adds 1: logical
    // (2, 3) is drawn at (3, 4) cm.
    const double dLim[4] = {0, 8, 0, 6};
    return Open(cFile, dLim);
  }
  // Closes the window and reads back what was drawn.
  Paths Close() {
    // The file is complete only after this call, so it must come before the reading. pW must not
    // be used afterwards.
    EXPECT_EQ(0, _GClsWdw("w", 0));
    cBody = Body(ReadFile(Path(cEps)));
    return ParsePaths(cBody);
  }

  GWDW* pW = nullptr;
  std::string cEps, cBody;
};

// One call of _GRamp: n values over dRange on an x axis of type iAx. dWant stays empty where an
// error is expected.
struct RampCase {
  int iAx;
  const double* dRange;  // null: the window's x extent, 1 .. 100
  int n, iFlags, iRc;
  std::vector<double> dWant;
};

TEST_F(GraphicsCurve, RampOverTheScaleTypes) {
  static const double dLin[2] = {0, 10}, dLog[2] = {1, 100}, dSqrt[2] = {0, 16}, dRec[2] = {1, 4},
                      dRecNeg[2] = {-2, -1}, dAcross[2] = {-1, 1}, dLogZero[2] = {0, 10},
                      dSqrtNeg[2] = {-1, 4}, dNull[2] = {5, 5}, dDown[2] = {2, 1},
                      dNaN[2] = {kNaN, 1}, dInf[2] = {0, kInf};
  // Values are evenly spaced along the axis, not in the data. Square root over 0 to 16: roots 0,
  // 2, 4 give 0, 4, 16. Reciprocal over 1 to 4: 1, 0.625, 0.25 give 1, 1.6, 4. A negative type
  // still yields rising values. Ranges that are empty, falling, not finite or outside what the
  // axis can show end in -17.
  const RampCase cCases[] = {
      {1, dLin, 3, G_LOGICAL, 0, {0, 5, 10}},
      {2, dLog, 3, G_LOGICAL, 0, {1, 10, 100}},
      {3, dSqrt, 3, G_LOGICAL, 0, {0, 4, 16}},
      {4, dRec, 3, G_LOGICAL, 0, {1, 1.6, 4}},
      {4, dRecNeg, 3, G_LOGICAL, 0, {-2, -4.0 / 3, -1}},
      {-2, nullptr, 3, G_LOGICAL, 0, {1, 10, 100}},
      {3, nullptr, 4, G_LOGICAL, 0, {1, 16, 49, 100}},
      {1, nullptr, 2, G_LOGICAL, 0, {1, 100}},
      {4, dAcross, 3, G_LOGICAL, -17, {}},
      {2, dLogZero, 3, G_LOGICAL, -17, {}},
      {3, dSqrtNeg, 3, G_LOGICAL, -17, {}},
      {1, dNull, 3, G_LOGICAL, -17, {}},
      {1, dDown, 3, G_LOGICAL, -17, {}},
      {1, dNaN, 3, G_LOGICAL, -17, {}},
      {1, dInf, 3, G_LOGICAL, -17, {}},
      {1, dLin, 1, G_LOGICAL, -23, {}},
      {1, dLin, 3, G_CM, -6, {}},
      {1, dLin, 3, G_LOGICAL | G_CM, -6, {}},
  };
  int i = 0;
  for (const RampCase& c : cCases) {
    const double dLim[4] = {1, 100, 0, 1};
    // i is raised here, so the messages below count from 1: case 1 is the first row, drawn in
    // r0.eps.
    ASSERT_NE(nullptr, Open("r" + std::to_string(i++) + ".eps", dLim, c.iAx));
    // Filled with -7, which no case produces, to tell written values from untouched ones. The four
    // places match the largest n in the table.
    std::vector<double> d(4, -7);
    EXPECT_EQ(c.iRc, _GRamp(pW, c.dRange, c.iFlags, d.data(), 1, c.n)) << "case " << i;
    // The tolerance is relative for values above 1 and absolute below, so an expected 0 does not
    // demand an exact match.
    for (std::size_t k = 0; k < c.dWant.size(); ++k)
      EXPECT_NEAR(c.dWant[k], d[k], 1e-12 * std::max(1.0, std::fabs(c.dWant[k])))
          << "case " << i << " value " << k;
    if (c.iRc != 0) {
      // A refused call must leave the whole output array as it was.
      EXPECT_EQ(std::vector<double>(4, -7), d) << "case " << i;
    }
  }
  // Every stride-th value; an axis type the window cannot have.
  std::vector<double> d(6, -7);
  // Stride 2 writes the entries 0, 2 and 4; those between keep their -7. A stride of 0 would put
  // every value in the same place and is refused.
  EXPECT_EQ(0, _GRamp(pW, dLin, G_LOGICAL, d.data(), 2, 3));
  EXPECT_EQ((std::vector<double>{0, -7, 5, -7, 10, -7}), d);
  EXPECT_EQ(-4, _GRamp(pW, dLin, G_LOGICAL, d.data(), 0, 3));
  // Set directly in the window, because _GScale would not accept type 5.
  pW->axtype[0] = 5;
  EXPECT_EQ(-15, _GRamp(pW, dLin, G_LOGICAL, d.data(), 1, 3));
  EXPECT_EQ(-5, _GRamp(nullptr, dLin, G_LOGICAL, d.data(), 1, 3));
}

TEST_F(GraphicsCurve, BreakPointsFromTheFieldDiagonal) {
  struct Case {
    double w, h;
    int iWant;
  };
  // Ten points per cm of the field's diagonal, cut to a whole number: 8 x 6 has a diagonal of 10
  // cm and gives 100, 1 x 1 gives int(14.14) = 14, and 0.05 x 0.05 gives int(0.707) = 0.
  const Case cCases[] = {{8, 6, 100}, {3, 4, 50}, {1, 1, 14}, {0.05, 0.05, 0}};
  const double dLim[4] = {0, 1, 0, 1};
  for (const Case& c : cCases) {
    const double dFld[4] = {0.5, 0.5, c.w, c.h};
    ASSERT_NE(nullptr, Open("b.eps", dLim, 1, 1, dFld));
    EXPECT_EQ(c.iWant, _GBrkPnt(pW, 0)) << c.w << " x " << c.h;
  }
  EXPECT_EQ(-5, _GBrkPnt(nullptr, 0));
}

TEST_F(GraphicsCurve, SplineSplitsAtRepeatedX) {
  ASSERT_NE(nullptr, OpenLin("split.eps"));
  // x = 2 occurs with y = 2 and y = 3, which no function of x can pass through, so the curve ends
  // at the second point and starts anew at the third.
  const double x[4] = {1, 2, 2, 3}, y[4] = {1, 2, 3, 2};
  EXPECT_EQ(0, _GSpline(pW, x, y, nullptr, nullptr, nullptr, nullptr, 0, 4, G_LOGICAL));
  const Paths s = Close();
  ASSERT_EQ(2u, s.lLines.size()) << cBody;
  // Each section: int(10 * sqrt(2)) points, from its first to its last point.
  const double dEnds[2][4] = {{2, 2, 3, 3}, {3, 4, 4, 3}};
  for (int k = 0; k < 2; ++k) {
    const Line& l = s.lLines[k];
    ASSERT_EQ(14u, Points(l));
    EXPECT_NEAR(dEnds[k][0], l[0], 1e-5);
    EXPECT_NEAR(dEnds[k][1], l[1], 1e-5);
    EXPECT_NEAR(dEnds[k][2], l[l.size() - 2], 1e-5);
    EXPECT_NEAR(dEnds[k][3], l[l.size() - 1], 1e-5);
  }
}

TEST_F(GraphicsCurve, SplineThroughPointsPreservesShape) {
  ASSERT_NE(nullptr, OpenLin("mono.eps"));
  // Monotone data with flat and steep parts: y as a function of x.
  const double x[7] = {0, 1, 2, 3, 4, 5, 6}, y[7] = {0, 0.2, 0.3, 3, 5, 5.2, 6};
  EXPECT_EQ(0, _GSpline(pW, x, y, nullptr, nullptr, nullptr, nullptr, 0, 7, G_LOGICAL));
  // x turning back: a curve along its chord.
  const double u[3] = {1, 4, 2}, v[3] = {1, 3, 5};
  EXPECT_EQ(0, _GSpline(pW, u, v, nullptr, nullptr, nullptr, nullptr, 0, 3, G_LOGICAL));
  const Paths s = Close();
  ASSERT_EQ(2u, s.lLines.size());
  const Line& l = s.lLines[0];
  // Through the points, up to the chords between evaluation points.
  for (int k = 0; k < 7; ++k) EXPECT_LT(Dist(l, x[k] + 1, y[k] + 1), 2e-3) << "point " << k;
  // x must grow strictly and y must not fall. A spline that overshoots next to the steep step from
  // 0.3 to 3 would pass through the points and still fail here.
  for (std::size_t i = 2; i < l.size(); i += 2) {
    EXPECT_GT(l[i], l[i - 2]) << "x at " << i / 2;
    EXPECT_GE(l[i + 1], l[i - 1]) << "y at " << i / 2;
  }
  for (int k = 0; k < 3; ++k) EXPECT_LT(Dist(s.lLines[1], u[k] + 1, v[k] + 1), 2e-3);
  ExpectValidEps(Path(cEps));
}

TEST_F(GraphicsCurve, SplineThroughPointsOnEveryAxisType) {
  const double x[4] = {1, 2, 3, 4}, y[4] = {1, 4, 2, 3};
  for (int iAx : {1, 2, 3, 4, -2, -4}) {
    // Both limits are positive so that the same data suits logarithmic, square root and reciprocal
    // axes.
    const double dLim[4] = {0.5, 5, 0.5, 5};
    ASSERT_NE(nullptr, Open("axis.eps", dLim, iAx, iAx));
    double dCm[8];
    for (int k = 0; k < 4; ++k) {
      dCm[2 * k] = x[k];
      dCm[2 * k + 1] = y[k];
    }
    // The knots are converted to cm in place while the window is open, since Close takes its
    // scales away and the lines read back are in cm.
    ASSERT_EQ(0, _GCoord(pW, dCm, dCm, 4, 1));
    EXPECT_EQ(0, _GSpline(pW, x, y, nullptr, nullptr, nullptr, nullptr, 0, 4, G_LOGICAL));
    const Paths s = Close();
    ASSERT_EQ(1u, s.lLines.size()) << "axis type " << iAx;
    // Sharp turns leave up to a tenth of the point spacing between chords and knots.
    for (int k = 0; k < 4; ++k)
      EXPECT_LT(Dist(s.lLines[0], dCm[2 * k], dCm[2 * k + 1]), 0.01)
          << "axis type " << iAx << " point " << k;
  }
}

TEST_F(GraphicsCurve, ClosedSplineIsFilledAndClosed) {
  ASSERT_NE(nullptr, OpenLin("closed.eps"));
  ASSERT_EQ(0, _GHMode(pW, 1, 0));
  const double x[4] = {1, 5, 5, 1}, y[4] = {0.5, 0.5, 3.5, 3.5};
  EXPECT_EQ(0, _GSpline(pW, x, y, nullptr, nullptr, nullptr, nullptr, 0, 4, G_LOGICAL | G_CLOSED));
  // Two points cannot make a periodic spline.
  EXPECT_EQ(-27,
            _GSpline(pW, x, y, nullptr, nullptr, nullptr, nullptr, 0, 2, G_LOGICAL | G_CLOSED));
  const Paths s = Close();
  ASSERT_EQ(1u, s.lFills.size()) << cBody;
  ASSERT_EQ(1u, s.lLines.size()) << cBody;
  const Line& l = s.lLines[0];
  EXPECT_LT(cBody.find("eofill"), cBody.find(" s\n"));  // filled, then outlined
  EXPECT_NEAR(l[0], l[l.size() - 2], 1e-5);
  EXPECT_NEAR(l[1], l[l.size() - 1], 1e-5);
  for (int k = 0; k < 4; ++k) {
    EXPECT_LT(Dist(l, x[k] + 1, y[k] + 1), 2e-3) << "point " << k;
    EXPECT_LT(Dist(s.lFills[0], x[k] + 1, y[k] + 1), 2e-3) << "point " << k;
  }
  ExpectValidEps(Path(cEps));
}

TEST_F(GraphicsCurve, SmoothingPullsTowardALine) {
  ASSERT_NE(nullptr, OpenLin("smooth.eps"));
  // The values jump between 1 and 3, so every bit of smoothing shows as a smaller height of the
  // curve.
  const double x[7] = {1, 2, 3, 4, 5, 6, 7}, y[7] = {1, 3, 1, 3, 1, 3, 1};
  const double e[7] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  for (double dSmooth : {0.0, 1.0, 100.0})
    EXPECT_EQ(0, _GSpline(pW, x, y, e, e, nullptr, nullptr, dSmooth, 7, G_LOGICAL));
  const Paths s = Close();
  ASSERT_EQ(3u, s.lLines.size());
  // Exactly 3 - 1: without smoothing the curve reaches the points but does not swing beyond them.
  EXPECT_NEAR(2.0, Spread(s.lLines[0]), 1e-3);  // through the points
  EXPECT_LT(Spread(s.lLines[1]), 0.7 * Spread(s.lLines[0]));
  EXPECT_LT(Spread(s.lLines[2]), 0.25 * Spread(s.lLines[0]));
  // The seven values sum to 13, so their mean is 13 / 7, and the field origin adds 1 cm. Strong
  // smoothing brings the curve close to that level.
  for (std::size_t i = 1; i < s.lLines[2].size(); i += 2)
    EXPECT_NEAR(1 + 13.0 / 7, s.lLines[2][i], 0.25);  // about the mean
}

// Quadratic data f(x) = 1 + 0.8 x - 0.08 x^2 at x = 1 .. 6, optionally with
// alternating deviations.
void Quadratic(SPOLFITDATA& sD, SPOLFITPAR& sP, double dNoise) {
  // The ASSERT macros need a function returning void, so the filled structures are handed back
  // through references.
  ASSERT_EQ(0, polfitDataAlloc(6, &sD, 0));
  // Three coefficients: constant, linear and quadratic.
  ASSERT_EQ(0, polfitParAlloc(3, &sP, 0));
  for (int i = 0; i < 6; ++i) {
    const double x = i + 1;
    sD.x[i] = x;
    sD.y[i] = 1 + 0.8 * x - 0.08 * x * x + (i % 2 == 0 ? dNoise : -dNoise);
  }
}

TEST_F(GraphicsCurve, PolynomialReproducesExactData) {
  for (int iData : {0, G_POLY_DATA}) {
    ASSERT_NE(nullptr, OpenLin("poly.eps"));
    SPOLFITDATA sD;
    SPOLFITPAR sP;
    Quadratic(sD, sP, 0);
    ASSERT_EQ(0, _GPoly(pW, &sD, &sP, G_LOGICAL | iData));
    EXPECT_NE(0, sP.flags & kPolFitNoErrors);
    EXPECT_NEAR(1, sP.coef[0], 1e-9);
    EXPECT_NEAR(0.8, sP.coef[1], 1e-9);
    EXPECT_NEAR(-0.08, sP.coef[2], 1e-9);
    const Paths s = Close();
    ASSERT_EQ(1u, s.lLines.size());
    const Line& l = s.lLines[0];
    EXPECT_EQ(100u, Points(l));
    // Over the window's x limits, or over the data's x range.
    EXPECT_NEAR(iData != 0 ? 2 : 1, l[0], 1e-5);
    EXPECT_NEAR(iData != 0 ? 7 : 9, l[l.size() - 2], 1e-5);
    // The file holds x and y to 1E-04 cm; the curve's slope is below 1.
    for (std::size_t i = 0; i < l.size(); i += 2) {
      const double x = l[i] - 1;
      EXPECT_NEAR(1 + 0.8 * x - 0.08 * x * x, l[i + 1] - 1, 1e-4) << "x " << x;
    }
  }
}

TEST_F(GraphicsCurve, PolynomialBandOnlyForLevelsInside01) {
  struct Case {
    double dConf;
    std::size_t nLines;
  };
  // A level strictly between 0 and 1 adds two lines for the band; 0, 1 and values outside draw the
  // curve alone and are not errors.
  for (const Case& c : {Case{0, 1}, Case{0.5, 3}, Case{1, 1}, Case{-0.2, 1}, Case{0.95, 3}}) {
    ASSERT_NE(nullptr, OpenLin("band.eps"));
    SPOLFITDATA sD;
    SPOLFITPAR sP;
    // The deviations leave residuals, so that the band has a width and the strict comparisons
    // below can hold.
    Quadratic(sD, sP, 0.05);
    sP.conf = c.dConf;
    ASSERT_EQ(0, _GPoly(pW, &sD, &sP, G_LOGICAL));
    const Paths s = Close();
    ASSERT_EQ(c.nLines, s.lLines.size()) << "level " << c.dConf;
    if (c.nLines == 3)
      for (std::size_t i = 1; i < s.lLines[0].size(); i += 2) {
        // Drawn in the order curve, lower bound, upper bound, all at the same x positions, so
        // entries with the same index can be compared.
        EXPECT_LT(s.lLines[1][i], s.lLines[0][i]);
        EXPECT_GT(s.lLines[2][i], s.lLines[0][i]);
      }
  }
}

TEST_F(GraphicsCurve, LogAxisCurvesAreStraightInAxisSpace) {
  // x 0 .. 3 over 8 cm, y 1 .. 1000 (three decades) over 6 cm.
  const double dLim[4] = {0, 3, 1, 1000};
  ASSERT_NE(nullptr, Open("log.eps", dLim, 1, 2));
  const double x[4] = {0, 1, 2, 3}, y[4] = {1, 10, 100, 1000};
  EXPECT_EQ(0, _GSpline(pW, x, y, nullptr, nullptr, nullptr, nullptr, 0, 4, G_LOGICAL));
  // y = 10^(x/2) with 10 % errors, fitted as a line in axis space.
  SPOLFITDATA sD;
  SPOLFITPAR sP;
  ASSERT_EQ(0, polfitDataAlloc(4, &sD, 0));
  ASSERT_EQ(0, polfitParAlloc(2, &sP, 0));
  for (int i = 0; i < 4; ++i) {
    sD.x[i] = i;
    sD.y[i] = std::pow(10.0, 0.5 * i);
    // Equal relative errors are equal errors on the logarithmic axis, so each point has the same
    // weight there.
    sD.dy1[i] = sD.dy2[i] = 0.1 * sD.y[i];
  }
  sP.conf = 0.9;
  // G_POLY_AXIS fits log10 y instead of y: y = 10^(x / 2) becomes 0.5 x, hence the coefficients 0
  // and 0.5.
  ASSERT_EQ(0, _GPoly(pW, &sD, &sP, G_LOGICAL | G_POLY_AXIS));
  EXPECT_EQ(0, sP.flags & kPolFitNoErrors);
  EXPECT_NEAR(0, sP.coef[0], 1e-9);
  EXPECT_NEAR(0.5, sP.coef[1], 1e-9);
  // The same data in data space: a line that falls below 0 on the right.
  const double u[3] = {0, 1, 2}, v[3] = {30, 20, 10};
  SPOLFITDATA sF;
  SPOLFITPAR sQ;
  ASSERT_EQ(0, polfitDataAlloc(3, &sF, 0));
  ASSERT_EQ(0, polfitParAlloc(2, &sQ, 0));
  std::copy(u, u + 3, sF.x.begin());
  std::copy(v, v + 3, sF.y.begin());
  ASSERT_EQ(0, _GPoly(pW, &sF, &sQ, G_LOGICAL));
  const Paths s = Close();
  // In drawing order: the spline, the fit in axis space with its lower and upper bound, and the
  // fit in data space.
  ASSERT_EQ(5u, s.lLines.size()) << cBody;
  // Spline: y cm = 1 + 2 log10 y = 1 + 0.75 (x cm - 1); polynomial: 1 + 0.375 (x cm - 1).
  const double dSlope[2] = {0.75, 0.375};
  for (int k = 0; k < 2; ++k)
    for (std::size_t i = 0; i < s.lLines[k].size(); i += 2) {
      const double dWant = 1 + dSlope[k] * (s.lLines[k][i] - 1);
      EXPECT_NEAR(dWant, s.lLines[k][i + 1], 1e-4) << "line " << k << " at " << i / 2;
    }
  EXPECT_EQ(Points(s.lLines[1]), Points(s.lLines[2]));
  EXPECT_LT(s.lLines[2][1], s.lLines[1][1]);
  EXPECT_GT(s.lLines[3][1], s.lLines[1][1]);
  // 40 - 10 x reaches 0 at x = 3 (9 cm): the line stops short of it.
  const Line& l = s.lLines[4];
  EXPECT_NEAR(1, l[0], 1e-5);
  EXPECT_LT(l[l.size() - 2], 9);
  // The 100 points lie 8 / 99 = 0.081 cm apart, so the last one before 9 cm is at about 8.919:
  // only the point without a logarithm is left out.
  EXPECT_GT(l[l.size() - 2], 8.9);
  EXPECT_EQ(std::string::npos, cBody.find("nan"));
  EXPECT_EQ(std::string::npos, cBody.find("inf"));
  ExpectValidEps(Path(cEps));
}

TEST_F(GraphicsCurve, BadInputDrawsNothing) {
  const double dLim[4] = {0, 8, 1, 100};
  ASSERT_NE(nullptr, Open("bad.eps", dLim, 1, 2));
  const double x[3] = {1, 2, 3}, y[3] = {1, 2, 3};
  // Each array has one bad value in the middle. The 0 is bad because the y axis is logarithmic.
  const double xNaN[3] = {1, kNaN, 3}, yInf[3] = {1, kInf, 3}, yZero[3] = {1, 0, 3};
  const double eNaN[3] = {0, kNaN, 0};
  struct Case {
    const double *dX, *dY, *dErr;
    double dSmooth;
    int n, iRc;
  };
  // The status tells the kind of fault: -23 for too few points, -17 for values that are not finite
  // or do not fit the axis, -4 for a missing array. A smoothing value that is NaN counts as a bad
  // value too.
  const Case cCases[] = {
      {x, y, nullptr, 0, 1, -23},     {x, y, nullptr, 0, 0, -23},
      {xNaN, y, nullptr, 0, 3, -17},  {x, yInf, nullptr, 0, 3, -17},
      {x, y, eNaN, 0, 3, -17},        {x, y, nullptr, kNaN, 3, -17},
      {x, yZero, nullptr, 0, 3, -17}, {nullptr, y, nullptr, 0, 3, -4},
  };
  for (const Case& c : cCases)
    EXPECT_EQ(c.iRc, _GSpline(pW, c.dX, c.dY, c.dErr, nullptr, nullptr, nullptr, c.dSmooth, c.n,
                              G_LOGICAL | G_QUIET))
        << "n " << c.n << " smoothing " << c.dSmooth;
  EXPECT_EQ(-5, _GSpline(nullptr, x, y, nullptr, nullptr, nullptr, nullptr, 0, 3, G_LOGICAL));

  SPOLFITDATA sD;
  SPOLFITPAR sP;
  ASSERT_EQ(0, polfitDataAlloc(3, &sD, 0));
  ASSERT_EQ(0, polfitParAlloc(2, &sP, 0));
  std::copy(x, x + 3, sD.x.begin());
  std::copy(xNaN, xNaN + 3, sD.y.begin());
  EXPECT_EQ(-17, _GPoly(pW, &sD, &sP, G_LOGICAL));
  // Good values are put back first, so that the negative one set next is the sole reason for the
  // second refusal.
  std::copy(y, y + 3, sD.y.begin());
  sD.y[1] = -1;  // no logarithm in axis space
  EXPECT_EQ(-17, _GPoly(pW, &sD, &sP, G_LOGICAL | G_POLY_AXIS));
  SPOLFITPAR sP3;
  ASSERT_EQ(0, polfitParAlloc(3, &sP3, 0));
  // Three points leave nothing over for three coefficients; the fit needs more points than
  // coefficients.
  EXPECT_EQ(-29, _GPoly(pW, &sD, &sP3, G_LOGICAL));  // as many coefficients as points
  EXPECT_EQ(-5, _GPoly(nullptr, &sD, &sP, G_LOGICAL));
  EXPECT_EQ(-4, _GPoly(pW, nullptr, &sP, G_LOGICAL));

  const Paths s = Close();
  // The refused calls leave no stroke behind, not even a partial one, and the empty plot is still
  // a valid file.
  EXPECT_TRUE(s.lLines.empty()) << cBody;
  EXPECT_EQ(std::string::npos, cBody.find("nan"));
  ExpectValidEps(Path(cEps));
}

TEST_F(GraphicsCurve, SplineSectionsPixels) {
  const double dLim[4] = {0.5, 3.5, 0.5, 3.5}, dFld[4] = {0.5, 0.5, 4, 3};
  ASSERT_NE(nullptr, Open("pixels.eps", dLim, 1, 1, dFld, 5, 4));
  ASSERT_EQ(0, _GLWidth(pW, 0, 0.05));
  // x = 2 is repeated, so the picture shows two separate sections with a jump from 2.4 down to 1.
  const double x[6] = {0.8, 1.5, 2, 2, 2.6, 3.2}, y[6] = {1, 2.2, 2.4, 1, 1.5, 3};
  EXPECT_EQ(0, _GSpline(pW, x, y, nullptr, nullptr, nullptr, nullptr, 0, 6, G_LOGICAL));
  // The parsed paths are not needed here, but the file has to be finished before it can be
  // rendered and compared.
  Close();
  ExpectPixels(Path(cEps), "gcurve_sections", cDir, 20);
}

}  // namespace
}  // namespace hv::gtest
