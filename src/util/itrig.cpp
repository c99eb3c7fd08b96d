// Table-driven fixed-point sine and cosine, and an integer ellipse walk.
#include "util/itrig.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace hv {
namespace {

struct STRIGTAB {
  std::array<int16_t, 361> iSinD, iCosD;  // whole degrees 0 .. 360
  std::array<int16_t, 64> iSinF, iCosF;   // f/64 degree, f = 0 .. 63
};

const STRIGTAB& Tables() {
  static const STRIGTAB sTab = [] {
    STRIGTAB s{};
    constexpr double kRad = std::numbers::pi / 180.0;
    for (int d = 0; d <= 360; ++d) {
      s.iSinD[d] = static_cast<int16_t>(std::lround(16384.0 * std::sin(d * kRad)));
      s.iCosD[d] = static_cast<int16_t>(std::lround(16384.0 * std::cos(d * kRad)));
    }
    for (int f = 0; f < 64; ++f) {
      s.iSinF[f] = static_cast<int16_t>(std::lround(16384.0 * std::sin(f / 64.0 * kRad)));
      s.iCosF[f] = static_cast<int16_t>(std::lround(16384.0 * std::cos(f / 64.0 * kRad)));
    }
    return s;
  }();
  return sTab;
}

// x^2 * b / a + y^2 * a / b in integers, each quotient truncated.
int64_t EllipseValue(int64_t x, int64_t y, int64_t a, int64_t b) {
  return x * x * b / a + y * y * a / b;
}

}  // namespace

int isincosd(int16_t iAngle, int16_t* pOut) {
  const STRIGTAB& t = Tables();
  int iMag = std::abs(static_cast<int>(iAngle));
  int d = (iMag / 64) % 360, f = iMag % 64;
  int32_t iSin = (t.iSinD[d] * t.iCosF[f] + t.iCosD[d] * t.iSinF[f]) >> 14;
  int32_t iCos = (t.iCosD[d] * t.iCosF[f] - t.iSinD[d] * t.iSinF[f]) >> 14;
  if (iAngle < 0) iSin = -iSin;
  pOut[0] = static_cast<int16_t>(iCos);
  pOut[1] = static_cast<int16_t>(iSin);
  return 14;
}

int ichord(const int16_t* pAxes, const int16_t* pDir, int iShift, int16_t* pOut) {
  int64_t a = pAxes[0], b = pAxes[1];
  if (a <= 0 || b <= 0 || iShift > 15 || iShift < 0) return -1;
  int64_t m = a < b ? a : b, M = a < b ? b : a;
  int64_t x = (pDir[0] * m) >> iShift, y = (pDir[1] * m) >> iShift;  // on the inner circle
  if (a != b) {
    // Bresenham from the inner towards the outer circle, one unit step at a
    // time, keeping the last point inside the ellipse.
    int64_t x1 = (pDir[0] * M) >> iShift, y1 = (pDir[1] * M) >> iShift;
    int64_t dx = std::llabs(x1 - x), dy = -std::llabs(y1 - y);
    int64_t sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
    int64_t iErr = dx + dy, iAB = a * b;
    int64_t xIn = x, yIn = y;
    while (true) {
      int64_t v = EllipseValue(x, y, a, b);
      if (v > iAB) break;
      xIn = x;
      yIn = y;
      if (v == iAB || (x == x1 && y == y1)) break;
      int64_t e2 = 2 * iErr;
      if (e2 >= dy) {
        iErr += dy;
        x += sx;
      }
      if (e2 <= dx) {
        iErr += dx;
        y += sy;
      }
    }
    x = xIn;
    y = yIn;
  }
  pOut[0] = static_cast<int16_t>(x);
  pOut[1] = static_cast<int16_t>(y);
  return 0;
}

}  // namespace hv
