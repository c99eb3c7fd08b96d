// Fixed-point sine/cosine and the integer ellipse walk, checked against
// floating point.
#include "util/itrig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hv {
namespace {

TEST(ITrig, SinCosKnownAngles) {
  struct Case {
    int iAngle;
    int iCos, iSin;
  };
  constexpr Case cCases[] = {
      {0, 16384, 0},         {90 * 64, 0, 16384},  {-45 * 64, 11585, -11585}, {180 * 64, -16384, 0},
      {-90 * 64, 0, -16384}, {360 * 64, 16384, 0}, {450 * 64, 0, 16384}};
  for (const Case& c : cCases) {
    int16_t iOut[2] = {};
    EXPECT_EQ(14, isincosd(static_cast<int16_t>(c.iAngle), iOut));
    EXPECT_EQ(c.iCos, iOut[0]) << c.iAngle;
    EXPECT_EQ(c.iSin, iOut[1]) << c.iAngle;
  }
}

TEST(ITrig, SinCosAllAnglesClose) {
  // Every representable angle, fractions of a degree included.
  for (int a = -32768; a <= 32767; ++a) {
    int16_t iOut[2];
    isincosd(static_cast<int16_t>(a), iOut);
    double r = a / 64.0 * std::numbers::pi / 180.0;
    // Table rounding and the truncating shifts cost up to about two units.
    ASSERT_NEAR(16384 * std::cos(r), iOut[0], 2.5) << a;
    ASSERT_NEAR(16384 * std::sin(r), iOut[1], 2.5) << a;
  }
}

TEST(ITrig, ChordCircleAndErrors) {
  const int16_t iCircle[2] = {100, 100};
  int16_t iDir[2];
  isincosd(30 * 64, iDir);
  int16_t iOut[2];
  ASSERT_EQ(0, ichord(iCircle, iDir, 14, iOut));
  EXPECT_EQ((iDir[0] * 100) >> 14, iOut[0]);
  EXPECT_EQ((iDir[1] * 100) >> 14, iOut[1]);
  const int16_t iBad[2] = {0, 10};
  EXPECT_EQ(-1, ichord(iBad, iDir, 14, iOut));
  EXPECT_EQ(-1, ichord(iCircle, iDir, 16, iOut));
}

TEST(ITrig, ChordOnEllipse) {
  const int16_t iAxes[2] = {200, 100};
  int16_t iOut[2];
  const int16_t iRight[2] = {16384, 0}, iUp[2] = {0, 16384};
  ASSERT_EQ(0, ichord(iAxes, iRight, 14, iOut));
  EXPECT_EQ(200, iOut[0]);
  EXPECT_EQ(0, iOut[1]);
  ASSERT_EQ(0, ichord(iAxes, iUp, 14, iOut));
  EXPECT_EQ(0, iOut[0]);
  EXPECT_EQ(100, iOut[1]);
  // All directions: the point lies on the ellipse and the ray within a few
  // units (the shifts floor, so a negative start may sit one unit outside).
  for (int iDeg = 0; iDeg < 360; iDeg += 7) {
    for (const int16_t* pAx : {iAxes, static_cast<const int16_t*>(nullptr)}) {
      const int16_t iTall[2] = {60, 250};
      const int16_t* p = pAx ? pAx : iTall;
      int16_t iDir[2];
      isincosd(static_cast<int16_t>(iDeg * 64), iDir);
      ASSERT_EQ(0, ichord(p, iDir, 14, iOut));
      double a = p[0], b = p[1], x = iOut[0], y = iOut[1];
      double e = std::sqrt(x * x / (a * a) + y * y / (b * b));
      EXPECT_LE(e, 1.0 + 1.5 / std::min(a, b)) << iDeg;
      double c = iDir[0] / 16384.0, s = iDir[1] / 16384.0;
      double t = 1.0 / std::sqrt(c * c / (a * a) + s * s / (b * b));
      EXPECT_NEAR(t * c, x, 3.0) << iDeg;
      EXPECT_NEAR(t * s, y, 3.0) << iDeg;
    }
  }
}

}  // namespace
}  // namespace hv
