// Axes: the ticks and number texts of the four scale kinds over tiny, huge,
// zero-crossing, narrow and reversed ranges; bad input drawing nothing;
// measuring giving what drawing gives; the drawing staying inside the
// extents it reports; grids; and one page of axes rendered.
#include "graphics/gaxis.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gtestutil.h"

namespace hv::gtest {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A number text with its superscript part after "^"; the cross as "x".
std::string Show(const Gstr& s) {
  std::string c;
  bool bSup = false;
  for (long i = 0; i < _Gstrlen(&s); ++i) {
    if (!bSup && s.mod[i] == 4) {
      c += '^';
      bSup = true;
    }
    const auto u = static_cast<unsigned char>(s.text[i]);
    c += u == 209 ? 'x' : static_cast<char>(u);
  }
  return c;
}

std::string Numbers(const GAXTIC& s, int iFlags, int* pExp) {
  std::vector<GAXNUM> l;
  EXPECT_EQ(0, GAxNumbers(s, iFlags, l, pExp));
  std::string c;
  for (const GAXNUM& n : l) c += (c.empty() ? "" : " ") + Show(n.text);
  return c;
}

using TicFn = int (*)(GAXTIC*, int);
using AxFn = int (*)(GWDW*, GAXIS*, int);
struct Kind {
  const char* cName;
  TicFn fTic;
  AxFn fAx;
};
constexpr Kind kLin{"lin", _GAxLinTic, _GAxLin};
constexpr Kind kLog{"log", _GAxLogTic, _GAxLog};
constexpr Kind kSqrt{"sqrt", _GAxSqrtTic, _GAxSqrt};
constexpr Kind kRecip{"recip", _GAxRecipTic, _GAxRecip};

struct TicCase {
  const Kind* pKind;
  double dLo, dUp, dLen, dStep;
  int iFlags;
  int iRc;
  int iCount;            // -1: not checked
  const char* cNumbers;  // null: not checked
  int iExp;
};

// Every computed axis: ticks inside the axis in order, numbered ticks with
// distinct texts.
void ExpectSane(const GAXTIC& s, int iFlags, const std::string& cWhat) {
  std::vector<GAXNUM> l;
  int iExp = 0;
  ASSERT_EQ(0, GAxNumbers(s, iFlags, l, &iExp)) << cWhat;
  const bool bRev = (iFlags & G_AX_REVERSED) != 0;
  const double dTol = 1e-9 * s.length;
  for (std::size_t i = 0; i < l.size(); ++i) {
    EXPECT_TRUE(l[i].pos >= -dTol && l[i].pos <= s.length + dTol) << cWhat << " #" << i;
    if (i == 0) continue;
    EXPECT_GT(bRev ? l[i - 1].pos : l[i].pos, bRev ? l[i].pos : l[i - 1].pos) << cWhat;
    EXPECT_NE(Show(l[i - 1].text), Show(l[i].text)) << cWhat << " #" << i;
  }
  EXPECT_TRUE(std::isfinite(s.pos0) && std::isfinite(s.space) && s.space > 0) << cWhat;
}

TEST(GraphicsAxisTicks, Table) {
  const TicCase cCases[] = {
      // Linear: 2 rounded up from 1.4 and halved, 11 ticks numbered every second.
      {&kLin, 0, 10, 10, 0, 0, 0, 11, "0 2 4 6 8 10", 0},
      {&kLin, 0, 10, 3, 0, 0, 0, 5, "0 5 10", 0},
      {&kLin, 0, 10, 10, 0, G_AX_DECIMAL, 0, 11, "0.0 2.0 4.0 6.0 8.0 10.0", 0},
      {&kLin, 0, 0.005, 10, 0, 0, 0, 11, "0 1 2 3 4 5", -3},
      {&kLin, 20000, 80000, 10, 0, 0, 0, 13, "2 3 4 5 6 7 8", 4},
      {&kLin, -1, 1, 10, 0, 0, 0, 9, "-1.0 -0.5 0.0 0.5 1.0", 0},
      {&kLin, -3000.3, 3000.3, 10, 0, 0, 0, -1, nullptr, 0},
      {&kLin, 1e-300, 5e-300, 10, 0, 0, 0, 9, "1 2 3 4 5", -300},
      {&kLin, 1e300, 5e300, 10, 0, 0, 0, 9, "1 2 3 4 5", 300},
      {&kLin, -1e300, 1e300, 10, 0, 0, 0, 9, "-1.0 -0.5 0.0 0.5 1.0", 300},
      {&kLin, -80000, -20000, 10, 0, 0, 0, 13, "-8 -7 -6 -5 -4 -3 -2", 4},
      {&kLin, 0, 10, 10, 0, G_AX_REVERSED, 0, 11, "0 2 4 6 8 10", 0},
      // Narrower than one unit in the last digit of "1": 13 decimals.
      {&kLin, 1, 1 + 1e-12, 10, 0, 0, 0, -1, nullptr, 0},
      // Wished steps: taken; too fine (or not a number) falls back to automatic.
      {&kLin, 0, 10, 10, 2.5, 0, 0, 9, "0.0 2.5 5.0 7.5 10.0", 0},
      {&kLin, 0, 10, 10, 100, 0, 0, -1, nullptr, 0},
      {&kLin, 0, 10, 10, 0.01, 0, 0, 1001, nullptr, 0},
      {&kLin, 0, 10, 10, 1e-3, 0, 0, 11, "0 2 4 6 8 10", 0},
      {&kLin, 0, 10, 10, 1e-300, 0, 0, 11, "0 2 4 6 8 10", 0},
      {&kLin, 0, 10, 10, kInf, 0, 0, 11, "0 2 4 6 8 10", 0},
      {&kLin, 0, 10, 10, kNaN, 0, 0, 11, "0 2 4 6 8 10", 0},
      {&kLin, 0, 10, 10, -2, 0, 0, 11, "0 2 4 6 8 10", 0},
      // Bad ranges and lengths; an axis too long for any sensible spacing.
      {&kLin, 0, 0, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
      {&kLin, 1, 0, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
      {&kLin, kNaN, 1, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
      {&kLin, 0, kInf, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
      {&kLin, -DBL_MAX, DBL_MAX, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
      {&kLin, 0, 1, 0, 0, 0, GErr(kGErrAxisLength), 0, nullptr, 0},
      {&kLin, 0, 1, -1, 0, 0, GErr(kGErrAxisLength), 0, nullptr, 0},
      {&kLin, 0, 1, kNaN, 0, 0, GErr(kGErrAxisLength), 0, nullptr, 0},
      {&kLin, 0, 1, kInf, 0, 0, GErr(kGErrAxisLength), 0, nullptr, 0},
      {&kLin, 0, 1, 1e6, 0, 0, GErr(kGErrAxisLength), 0, nullptr, 0},
      // Logarithmic: density levels, decade texts of wide ranges.
      {&kLog, 1, 1000, 15, 0, 0, 0, 28, "1 10 100 1000", 0},
      {&kLog, 1, 10, 10, 0, 0, 0, 10, "1 2 3 5 7 10", 0},
      {&kLog, 0.001, 0.01, 10, 0, 0, 0, 10, "0.001 0.002 0.003 0.005 0.007 0.01", 0},
      {&kLog, 0.001, 0.01, 5, 0, 0, 0, 10, "0.001 0.01", 0},
      {&kLog, 1e-6, 1e2, 15, 0, 0, 0, 73, "10^-6 10^-5 10^-4 10^-3 10^-2 10^-1 10^0 10^1 10^2", 0},
      {&kLog, 1e-6, 1e6, 10, 0, 0, 0, 109, "10^-6 10^-4 10^-2 10^0 10^2 10^4 10^6", 0},
      {&kLog, 1e-6, 1e6, 10, 0, G_AX_REVERSED, 0, 109, "10^-6 10^-4 10^-2 10^0 10^2 10^4 10^6", 0},
      {&kLog, 1e-300, 1e300, 15, 0, 0, 0, 5401, "10^-240 10^-160 10^-80 10^0 10^80 10^160 10^240",
       0},
      {&kLog, 2.5, 3.5, 10, 0, 0, 0, 1, "3", 0},
      {&kLog, 0, 10, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
      {&kLog, -1, 10, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
      {&kLog, 1, 10, 0, 0, 0, GErr(kGErrAxisLength), 0, nullptr, 0},
      // Square root: ticks on sqrt(value), numbers the squares.
      {&kSqrt, 0, 100, 10, 0, 0, 0, 6, "0 4 16 36 64 100", 0},
      {&kSqrt, 0, 4e-300, 10, 0, 0, 0, 5, "0.00 0.25 1.00 2.25 4.00", -300},
      {&kSqrt, 1e299, 1e300, 10, 0, 0, 0, -1, nullptr, 300},
      {&kSqrt, 0, 100, 10, 0, G_AX_REVERSED, 0, 6, "0 4 16 36 64 100", 0},
      {&kSqrt, -1, 100, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
      // Reciprocal: ticks on 1/value, numbers the values.
      {&kRecip, 1, 10, 10, 0, 0, 0, 5, "1 1.25 1.67 2.5 5", 0},
      {&kRecip, -10, -1, 10, 0, 0, 0, 5, "-5 -2.5 -1.67 -1.25 -1", 0},
      {&kRecip, 1e-300, 1e-299, 10, 0, 0, 0, -1, nullptr, 0},
      {&kRecip, 1e299, 1e300, 10, 0, 0, 0, -1, nullptr, 0},
      {&kRecip, 1, 10, 10, 0, G_AX_REVERSED, 0, 5, "1 1.25 1.67 2.5 5", 0},
      {&kRecip, -1, 1, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
      {&kRecip, 0, 1, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
      {&kRecip, 1e-320, 1, 10, 0, 0, GErr(kGErrLogLimits), 0, nullptr, 0},
  };
  for (const TicCase& c : cCases) {
    char cWhat[160];
    std::snprintf(cWhat, sizeof cWhat, "%s %g..%g on %g step %g flags %X", c.pKind->cName, c.dLo,
                  c.dUp, c.dLen, c.dStep, static_cast<unsigned>(c.iFlags));
    GAXTIC s;
    s.lower = c.dLo;
    s.upper = c.dUp;
    s.length = c.dLen;
    s.step = c.dStep;
    s.count = -7;  // must stay as it was on failure
    ASSERT_EQ(c.iRc, c.pKind->fTic(&s, c.iFlags)) << cWhat;
    if (c.iRc != 0) {
      EXPECT_EQ(-7, s.count) << cWhat;
      continue;
    }
    if (c.iCount >= 0) {
      EXPECT_EQ(c.iCount, s.count) << cWhat;
    }
    ExpectSane(s, c.iFlags, cWhat);
    int iExp = 99;
    const std::string cNum = Numbers(s, c.iFlags, &iExp);
    if (c.cNumbers != nullptr) {
      EXPECT_EQ(c.cNumbers, cNum) << cWhat;
    }
    EXPECT_EQ(c.iExp, iExp) << cWhat << ": " << cNum;
  }
}

// The fields on 0..10 over 10 cm; a half step before the first numbered
// tick; reversal.
TEST(GraphicsAxisTicks, LinearFields) {
  GAXTIC s;
  s.lower = 0, s.upper = 10, s.length = 10;
  ASSERT_EQ(0, _GAxLinTic(&s, 0));
  EXPECT_EQ(G_AX_LIN, s.kind);
  EXPECT_EQ(2, s.sub);
  EXPECT_EQ(0, s.phase);
  EXPECT_DOUBLE_EQ(1, s.space);
  EXPECT_DOUBLE_EQ(1, s.vstep);
  EXPECT_DOUBLE_EQ(0, s.pos0);
  s.lower = 0.5;  // numbered tick 2 is 1.5 above the start: the half step 1 before it
  ASSERT_EQ(0, _GAxLinTic(&s, G_AX_REVERSED));
  EXPECT_EQ(G_AX_REVERSED, s.flags);
  EXPECT_EQ(1, s.phase);
  EXPECT_DOUBLE_EQ(1, s.val0);
  std::vector<GAXNUM> l;
  int iExp = 0;
  ASSERT_EQ(0, GAxNumbers(s, 0, l, &iExp));
  ASSERT_FALSE(l.empty());
  EXPECT_EQ("2", Show(l[0].text));
  EXPECT_NEAR(10 - 1.5 * 10 / 9.5, l[0].pos, 1e-12);  // from the end backwards
}

TEST(GraphicsAxisTicks, NarrowRangeNumbers) {
  GAXTIC s;
  s.lower = 1, s.upper = 1 + 1e-12, s.length = 10;
  ASSERT_EQ(0, _GAxLinTic(&s, 0));
  int iExp = 0;
  const std::string c = Numbers(s, 0, &iExp);
  EXPECT_EQ(0, iExp);
  EXPECT_EQ(0u, c.find("1.0000000000000 1.0000000000002")) << c;
}

TEST(GraphicsAxisTicks, LogarithmicFields) {
  GAXTIC s;
  s.lower = 3, s.upper = 3000, s.length = 15;
  ASSERT_EQ(0, _GAxLogTic(&s, 0));
  EXPECT_EQ(G_AX_LOG, s.kind);
  EXPECT_EQ(9, s.perdec);
  EXPECT_EQ(2, s.mant0);  // 3 is mantissa index 2 of decade 0
  EXPECT_DOUBLE_EQ(0, s.val0);
  EXPECT_DOUBLE_EQ(0.2, s.vpcm);
  EXPECT_DOUBLE_EQ(std::log10(2.0), s.mant[1]);
  EXPECT_EQ(7 + 9 + 9 + 3, s.count);  // 3..9, 10..90, 100..900, 1000..3000
}

TEST(GraphicsAxisTicks, NumberFormat) {
  struct Case {
    double x;
    int iFlags, iWant;
  };
  const Case cCases[] = {{2, 0, 0},
                         {0.5, 0, 1},
                         {0.25, 0, 2},
                         {2.5e-5, 0, 6},
                         {1e-13, 0, 13},
                         {1e6, 0, 0},
                         {1.5e7, 0, 0},
                         {-0.125, 0, 3},
                         {0.1 + 0.2, 0, 1},
                         {2, G_AX_DECIMAL, 1},
                         {0.25, G_AX_DECIMAL, 2},
                         {kNaN, 0, GErr(kGErrFormat)},
                         {-kInf, 0, GErr(kGErrFormat)}};
  for (const Case& c : cCases) EXPECT_EQ(c.iWant, _GAxNumFmt(c.iFlags, c.x)) << c.x;
}

TEST(GraphicsAxisTicks, FactorText) {
  Gstr s;
  ASSERT_EQ(0, GAxFactor(-3, &s));
  ASSERT_EQ(5, _Gstrlen(&s));
  EXPECT_EQ(209, static_cast<unsigned char>(s.text[0]));
  EXPECT_EQ("x10^-3", Show(s));
  EXPECT_EQ(0, s.mod[2]);
  EXPECT_EQ(4, s.mod[3]);
  EXPECT_EQ(4, s.mod[4]);
}

// ---- Drawing ----

// Notes every point drawn, in cm, and counts the calls that draw.
class PointDevice final : public SilentDevice {
 public:
  std::vector<double> dCm;
  int nDraw = 0;
  int Polyline(GWDW& sW, std::span<const double> d, bool, int) override { return Note(sW, d); }
  int FillPolygon(GWDW& sW, std::span<const double> d, int) override { return Note(sW, d); }
  // Bezier segments (four points each, sharing ends): points on the curve,
  // not the control points, which may lie outside the glyph.
  int Curve(GWDW& sW, std::span<const double> d, int) override {
    std::vector<double> dOn;
    for (std::size_t i = 0; i + 7 < d.size(); i += 6)
      for (double t = 0; t <= 1; t += 0.125) {
        const double a = (1 - t) * (1 - t) * (1 - t), b = 3 * t * (1 - t) * (1 - t),
                     c = 3 * t * t * (1 - t), e = t * t * t;
        for (int k = 0; k < 2; ++k)
          dOn.push_back(a * d[i + k] + b * d[i + 2 + k] + c * d[i + 4 + k] + e * d[i + 6 + k]);
      }
    return Note(sW, dOn);
  }
  int EllArea(GWDW&, const GARC&, int, int) override {
    ++nDraw;
    return 0;
  }

 private:
  int Note(GWDW& sW, std::span<const double> d) {
    ++nDraw;
    const double* m = sW.d2cm;
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
      dCm.push_back(m[0] * d[i] + m[1] * d[i + 1] + m[2]);
      dCm.push_back(m[3] * d[i] + m[4] * d[i + 1] + m[5]);
    }
    return 0;
  }
};

class GraphicsAxis : public GraphicsTest {
 protected:
  PointDevice* Open() {
    pW = OpenPS("a.eps", 0, 20, 20);
    if (pW == nullptr) return nullptr;
    auto pDev = std::make_unique<PointDevice>();
    PointDevice* p = pDev.get();
    pW->pDev = std::move(pDev);
    return p;
  }
  // An axis from (5, 10) along (dx, dy), 10 cm, title height 0.5 cm.
  static void Axis(GAXIS& s, double dLo, double dUp, double dx, double dy, const char* cTitle) {
    s = GAXIS{};
    s.org[0] = 5, s.org[1] = 10;
    s.dir[0] = dx, s.dir[1] = dy;
    s.text.height = 0.5;
    s.text.attr.lwidth = 0.02;
    s.tic.lower = dLo, s.tic.upper = dUp, s.tic.length = 10;
    if (cTitle != nullptr) {
      const long n = static_cast<long>(std::strlen(cTitle));
      ASSERT_EQ(0, _Gstral(n, &s.text.text));
      std::memcpy(s.text.text.text.get(), cTitle, static_cast<std::size_t>(n));
    }
  }
  GWDW* pW = nullptr;
};

// Bad input: its status, the records untouched, nothing reaching the device.
TEST_F(GraphicsAxis, BadInputDrawsNothing) {
  PointDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  struct Case {
    const Kind* pKind;
    double dLo, dUp, dLen;
    bool bNullWdw, bNullAx;
    int iFlags, iRc;
  };
  const int iAll = G_AX_TICKS | G_AX_NUM_RIGHT | G_AX_CENTRED;
  const Case cCases[] = {
      {&kLin, 0, 10, 10, true, false, iAll, GErr(kGErrHandle)},
      {&kLin, 0, 10, 10, false, true, iAll, GErr(kGErrAddress)},
      {&kLin, 0, 10, 10, true, true, iAll | G_AX_MEASURE, GErr(kGErrAddress)},
      {&kLin, 10, 10, 10, false, false, iAll, GErr(kGErrLogLimits)},
      {&kLin, kNaN, 10, 10, false, false, iAll, GErr(kGErrLogLimits)},
      {&kLin, 0, 10, 0, false, false, iAll, GErr(kGErrAxisLength)},
      {&kLin, 0, 10, -3, false, false, iAll, GErr(kGErrAxisLength)},
      {&kLin, 0, 10, kInf, false, false, iAll, GErr(kGErrAxisLength)},
      {&kLog, 0, 10, 10, false, false, iAll, GErr(kGErrLogLimits)},
      {&kSqrt, -1, 10, 10, false, false, iAll, GErr(kGErrLogLimits)},
      {&kRecip, -1, 1, 10, false, false, iAll, GErr(kGErrLogLimits)},
      {&kRecip, 1, 2, 0, false, false, iAll, GErr(kGErrAxisLength)},
  };
  for (const Case& c : cCases) {
    GAXIS s;
    Axis(s, c.dLo, c.dUp, 1, 0, "t");
    s.tic.length = c.dLen;
    s.res[0] = 42;
    EXPECT_EQ(c.iRc, c.pKind->fAx(c.bNullWdw ? nullptr : pW, c.bNullAx ? nullptr : &s, c.iFlags))
        << c.pKind->cName << " " << c.dLo << ".." << c.dUp << " on " << c.dLen;
    EXPECT_EQ(42, s.res[0]);
    EXPECT_EQ(0, pDev->nDraw) << c.pKind->cName;
  }
  GAXGRID g;
  EXPECT_EQ(GErr(kGErrHandle), _GAxGrid(nullptr, &g, 0));
  EXPECT_EQ(GErr(kGErrAddress), _GAxGrid(pW, nullptr, 0));
  g.tic.kind = G_AX_LIN;
  g.axis = 2;
  EXPECT_EQ(GErr(kGErrDim), _GAxGrid(pW, &g, 0));
  g.axis = 0;
  g.tic.kind = 7;
  EXPECT_EQ(GErr(kGErrScale), _GAxGrid(pW, &g, 0));
  EXPECT_EQ(0, pDev->nDraw);
  Gstr t;
  EXPECT_EQ(GErr(kGErrHandle), _GAxNum(nullptr, nullptr, &t, G_AX_NUM_RIGHT, 0, 0));
  EXPECT_EQ(GErr(kGErrAddress), _GAxNum(pW, nullptr, &t, G_AX_NUM_RIGHT, 0, 0));
  EXPECT_EQ(GErr(kGErrAddress), _GAxTxt(pW, nullptr, &t, 0, G_AX_NUM_RIGHT));
}

// Measuring with no window gives the results drawing gives; and everything
// drawn lies within them: the reach beyond both ends and the extent on the
// number side, nothing on the other side but the ticks.
TEST_F(GraphicsAxis, MeasureEqualsDrawAndBoundsTheInk) {
  struct Case {
    const Kind* pKind;
    double dLo, dUp, dx, dy;
    int iFlags;
    const char* cTitle;
  };
  const Case cCases[] = {
      {&kLin, 0, 10, 1, 0, G_AX_TICKS | G_AX_NUM_RIGHT | G_AX_CENTRED, "Energy (MeV)"},
      {&kLin, 0, 0.005, 1, 0, 1 | G_AX_NUM_RIGHT | G_AX_CENTRED, "Time"},
      {&kLin, 0, 0.005, 1, 0, 1 | G_AX_NUM_RIGHT | G_AX_CENTRED, nullptr},
      {&kLin, 20000, 80000, 0, 1, G_AX_TICK_LEFT | G_AX_NUM_LEFT | G_AX_PERP, "Counts"},
      {&kLin, -5, 5, 0, 1, 1 | G_AX_NUM_RIGHT | G_AX_PERP, "y"},
      {&kLin, 0, 0.005, 0, 1, G_AX_TICK_LEFT | G_AX_NUM_LEFT | G_AX_CENTRED, "Rate"},
      {&kLog, 1e-6, 1e2, 1, 0, 1 | G_AX_NUM_RIGHT | G_AX_CENTRED, "Dose"},
      {&kLog, 1, 1000, 0, 1, G_AX_TICK_LEFT | G_AX_NUM_LEFT | G_AX_PERP, "Counts"},
      {&kSqrt, 0, 100, 1, 0, 1 | G_AX_NUM_RIGHT | G_AX_CENTRED | G_AX_REVERSED, "sqrt"},
      {&kRecip, 1, 10, 1, 0, G_AX_TICK_LEFT | G_AX_NUM_LEFT | G_AX_CENTRED, "1/T"},
  };
  for (const Case& c : cCases) {
    const std::string cWhat = std::string(c.pKind->cName) + " " + std::to_string(c.dLo) + ".." +
                              std::to_string(c.dUp) + " " + std::to_string(c.iFlags);
    GAXIS sM, sD;
    Axis(sM, c.dLo, c.dUp, c.dx, c.dy, c.cTitle);
    Axis(sD, c.dLo, c.dUp, c.dx, c.dy, c.cTitle);
    ASSERT_EQ(0, c.pKind->fAx(nullptr, &sM, c.iFlags | G_AX_MEASURE)) << cWhat;
    PointDevice* pDev = Open();
    ASSERT_NE(nullptr, pDev);
    ASSERT_EQ(0, c.pKind->fAx(pW, &sD, c.iFlags)) << cWhat;
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(sM.res[i], sD.res[i]) << cWhat << " res " << i;
    const int iSide = (c.iFlags & G_AX_NUM_RIGHT) != 0 ? 2 : 3;
    EXPECT_GT(sD.res[iSide], 0) << cWhat;
    EXPECT_EQ(0, sD.res[5 - iSide]) << cWhat;
    // Distances of the ink along the axis and out on the number side.
    const double nx = iSide == 3 ? -c.dy : c.dy, ny = iSide == 3 ? c.dx : -c.dx;
    const double dTick = 0.36 * 0.5, dLw = 0.03;
    double dMaxOut = 0, dMinOut = 0, dMin = 0, dMax = 0;
    for (std::size_t i = 0; i < pDev->dCm.size(); i += 2) {
      const double x = pDev->dCm[i] - 5, y = pDev->dCm[i + 1] - 10;
      const double a = x * c.dx + y * c.dy, o = x * nx + y * ny;
      dMaxOut = std::max(dMaxOut, o);
      dMinOut = std::min(dMinOut, o);
      dMin = std::min(dMin, a);
      dMax = std::max(dMax, a);
    }
    EXPECT_LE(dMaxOut, sD.res[iSide] + dLw) << cWhat;
    EXPECT_GE(dMaxOut, sD.res[iSide] - 0.1) << cWhat;  // the title's or numbers' edge
    EXPECT_GE(dMinOut, -dTick - dLw) << cWhat;         // beyond the line: ticks at most
    // The reach results are those of the last number placed, so only the
    // whole ink's ends are bounded here: by the widest reach of any number.
    EXPECT_GE(dMin, -10) << cWhat;
    EXPECT_LE(dMax, 20) << cWhat;
    _GClsWdw("*", 0);
  }
}

// Numbers and title do not overlap: the title's band starts beyond the
// number extent (half its span), on both sides and both placements.
TEST_F(GraphicsAxis, TitleBeyondNumbers) {
  for (int iFlags : {1 | G_AX_NUM_RIGHT | G_AX_CENTRED, G_AX_TICK_LEFT | G_AX_NUM_LEFT | G_AX_PERP,
                     G_AX_NUM_LEFT | G_AX_CENTRED, 1 | G_AX_NUM_RIGHT | G_AX_PERP}) {
    GAXIS sN, sT;
    Axis(sN, 0, 10, 1, 0, nullptr);
    Axis(sT, 0, 10, 1, 0, "Energy");
    ASSERT_EQ(0, _GAxLin(nullptr, &sN, iFlags | G_AX_MEASURE));
    ASSERT_EQ(0, _GAxLin(nullptr, &sT, iFlags | G_AX_MEASURE));
    const int i = (iFlags & G_AX_NUM_RIGHT) != 0 ? 2 : 3;
    // The numbers' extent plus 1.5 spans of "Energy" (capital E: 0.5 high).
    EXPECT_GT(sT.res[i], sN.res[i] + 0.7) << iFlags;
    EXPECT_GT(sN.res[i], 0.18) << iFlags;  // at least the tick
  }
}

// Reach: a centred number at the origin reaches half its width before it.
TEST_F(GraphicsAxis, NumberReach) {
  GAXIS s;
  Axis(s, 0, 10, 1, 0, nullptr);
  Gstr t;
  ASSERT_EQ(0, GAxFactor(2, &t));  // any text
  ASSERT_EQ(0, _GAxNum(nullptr, &s, &t, G_AX_NUM_RIGHT | G_AX_CENTRED | G_AX_MEASURE, 0.18, 0));
  EXPECT_GT(s.res[0], 0.2);
  EXPECT_EQ(0, s.res[1]);
  const double dHalf = s.res[0];
  ASSERT_EQ(0, _GAxNum(nullptr, &s, &t, G_AX_NUM_RIGHT | G_AX_CENTRED | G_AX_MEASURE, 0.18, 10));
  EXPECT_EQ(0, s.res[0]);
  EXPECT_DOUBLE_EQ(dHalf, s.res[1]);
}

// Grid lines: one per tick across the rectangle, reversed from the far edge;
// logarithmic minor lines only on an uncrowded axis.
TEST_F(GraphicsAxis, GridLines) {
  struct Case {
    const Kind* pKind;
    double dLo, dUp;
    int iAxis, iTicFlags, nLines;
    double dFirst;  // cm of the first line
  };
  const Case cCases[] = {
      {&kLin, 0, 10, 0, 0, 11, 2},
      {&kLin, 0, 10, 1, 0, 5, 3},  // 6 cm: every 2.5, 1.5 cm apart
      {&kLin, 0, 10, 0, G_AX_REVERSED, 11, 12},
      {&kLog, 1, 1000, 0, 0, 28, 2},
      {&kLog, 1e-30, 1e30, 0, 0, 61, 2},  // 6 decades per cm: decades only
  };
  for (const Case& c : cCases) {
    PointDevice* pDev = Open();
    ASSERT_NE(nullptr, pDev);
    GAXGRID g;
    g.rect[0] = 2, g.rect[1] = 3, g.rect[2] = 12, g.rect[3] = 9;
    g.axis = c.iAxis;
    g.tic.lower = c.dLo, g.tic.upper = c.dUp, g.tic.length = c.iAxis == 0 ? 10 : 6;
    ASSERT_EQ(0, c.pKind->fTic(&g.tic, c.iTicFlags));
    ASSERT_EQ(0, _GAxGrid(pW, &g, 0));
    ASSERT_EQ(4u * c.nLines, pDev->dCm.size()) << c.pKind->cName << c.dLo;
    const double* d = pDev->dCm.data();
    if (c.iAxis == 0) {
      EXPECT_NEAR(c.dFirst, d[0], 1e-9);
      EXPECT_NEAR(3, d[1], 1e-9);
      EXPECT_NEAR(9, d[3], 1e-9);
    } else {
      EXPECT_NEAR(c.dFirst, d[1], 1e-9);
      EXPECT_NEAR(2, d[0], 1e-9);
      EXPECT_NEAR(12, d[2], 1e-9);
    }
    _GClsWdw("*", 0);
  }
}

// The line, ticks and texts of an axis are drawn with the template's
// attributes; the window's come back afterwards.
TEST_F(GraphicsAxis, AttributesRestored) {
  ASSERT_NE(nullptr, Open());
  ASSERT_EQ(0, _GLWidth(pW, 0, 0.1));
  GAXIS s;
  Axis(s, 0, 10, 1, 0, "x");
  s.text.attr.rgb[0] = 1;
  ASSERT_EQ(0, _GAxLin(pW, &s, G_AX_TICKS | G_AX_NUM_RIGHT | G_AX_CENTRED));
  EXPECT_DOUBLE_EQ(0.1, pW->attr.lwidth);
  EXPECT_EQ(0, pW->attr.rgb[0]);
}

}  // namespace
}  // namespace hv::gtest
