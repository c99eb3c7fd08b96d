// The peak search on plain arrays: the smoothing and derivative against
// their defining sums, the candidates' limits, and spectra of Poisson counts
// with known peaks on 1,000 and 100,000 channels.
#include "fit/fndpeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/spectrum.h"

namespace hv {
namespace {

struct SSearch {
  std::vector<double> smooth, deriv, peaks;
  double par[kPeakParCount] = {1, 8, 0, 1, -1e300, 1e300};
  int n = 0;
  int Run(const std::vector<double>& x, const std::vector<double>& y, int nMax) {
    smooth.assign(x.size(), 0);
    deriv.assign(x.size(), 0);
    peaks.assign(static_cast<std::size_t>(kPeakRec) * std::max(nMax, 1), 0);
    n = fndpeak(x.data(), y.data(), smooth.data(), deriv.data(), static_cast<int>(x.size()), par,
                peaks.data(), nMax);
    return n;
  }
  const double* Peak(int i) const { return peaks.data() + kPeakRec * i; }
};

// The smoothing and derivative straight from their sums, for any width.
void Reference(const std::vector<double>& x, const std::vector<double>& y, double dFwhm,
               std::vector<double>& s, std::vector<double>& d) {
  const std::size_t n = x.size();
  const double f = std::max(dFwhm / 3, n >= 2 ? 2 * (x[n - 1] - x[0]) / (n - 1) : 0.0);
  const double h = f / 2, g = 1 / f;
  s.assign(n, 0);
  d.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      if (std::fabs(x[j] - x[i]) <= h) s[i] += 2 * g * y[j] * (1 - 2 * g * std::fabs(x[j] - x[i]));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      if (j > i && x[j] - x[i] <= h) d[i] += g * s[j];
      if (j < i && x[i] - x[j] <= h) d[i] -= g * s[j];
    }
}

TEST(FndPeak, SmoothingAndDerivativeFollowTheirSums) {
  // Uneven x, and widths that take the direct sums (a few points per
  // window) and the running sums (hundreds).
  std::vector<double> x, y;
  std::mt19937_64 r(7);
  double xi = 1000;
  for (int i = 0; i < 600; ++i) {
    xi += 0.5 + (r() >> 11) * 0x1p-53;
    x.push_back(xi);
    y.push_back(200 + 800 * std::exp(-0.5 * std::pow((i - 300) / 20.0, 2)) + (r() % 50));
  }
  for (double dFwhm : {3.0, 8.0, 40.0, 900.0}) {
    SSearch s;
    s.par[kPeakParFwhm] = dFwhm;
    ASSERT_GE(s.Run(x, y, 10), 0);
    std::vector<double> rs, rd;
    Reference(x, y, dFwhm, rs, rd);
    for (std::size_t i = 0; i < x.size(); ++i) {
      ASSERT_NEAR(rs[i], s.smooth[i], 1e-9 * std::fabs(rs[i]) + 1e-9) << dFwhm << " at " << i;
      ASSERT_NEAR(rd[i], s.deriv[i], 1e-9 * std::fabs(rs[i]) + 1e-9) << dFwhm << " at " << i;
    }
  }
}

TEST(FndPeak, LimitsOfTheCandidates) {
  std::vector<double> x, y;
  const double pos[3] = {100, 250, 400}, height[3] = {300, 900, 600};
  for (int i = 0; i < 500; ++i) {
    x.push_back(i);
    double v = 20;
    for (int k = 0; k < 3; ++k)
      v += height[k] * std::exp(-2.772588722239781 * std::pow((i - pos[k]) / 8, 2));
    y.push_back(v);
  }
  {
    // One isolated peak of FWHM 8 is found at its maximum.
    std::vector<double> x1(x.begin(), x.begin() + 200), y1(y.begin(), y.begin() + 200);
    SSearch s;
    ASSERT_EQ(1, s.Run(x1, y1, 5));
    EXPECT_NEAR(100, s.Peak(0)[kPeakPos], 1);
    EXPECT_LT(s.Peak(0)[kPeakLow], 100);
    EXPECT_GT(s.Peak(0)[kPeakHigh], 100);
    EXPECT_GT(s.Peak(0)[kPeakArea], 0);
  }
  {
    // Two places for three peaks: all three counted, the two most
    // significant kept.
    SSearch s;
    ASSERT_EQ(3, s.Run(x, y, 2));
    std::vector<double> got = {s.Peak(0)[kPeakPos], s.Peak(1)[kPeakPos]};
    std::sort(got.begin(), got.end());
    EXPECT_NEAR(250, got[0], 1);
    EXPECT_NEAR(400, got[1], 1);
  }
  {
    // The significance limit is the square of SIGNIFICANCE: a limit just
    // above the weakest peak's measure leaves it out.
    SSearch s;
    ASSERT_EQ(3, s.Run(x, y, 3));
    double dWeakest = 1e300;
    for (int i = 0; i < 3; ++i) dWeakest = std::min(dWeakest, s.Peak(i)[kPeakSig]);
    SSearch t;
    t.par[kPeakParSigMin] = dWeakest * 1.0001;
    EXPECT_EQ(2, t.Run(x, y, 3));
    t.par[kPeakParSigMin] = dWeakest;
    EXPECT_EQ(3, t.Run(x, y, 3));
  }
  {
    // Positions outside the accepted range and areas below the minimum.
    SSearch s;
    s.par[kPeakParLow] = 200;
    s.par[kPeakParHigh] = 300;
    ASSERT_EQ(1, s.Run(x, y, 3));
    EXPECT_NEAR(250, s.Peak(0)[kPeakPos], 1);
    SSearch t;
    t.par[kPeakParAreaMin] = 1e9;
    EXPECT_EQ(0, t.Run(x, y, 3));
  }
}

TEST(FndPeak, WidthsAndDegenerateData) {
  struct Case {
    const char* cWhat;
    std::vector<double> y;
    double dFwhm;
    int iRc;
  };
  const Case cCases[] = {
      {"flat", std::vector<double>(300, 7.0), 8, 0},
      {"zeros", std::vector<double>(300, 0.0), 8, 0},
      {"two points", {1, 5}, 8, 0},
      {"no points", {}, 8, 0},
      {"NaN width", std::vector<double>(300, 1.0), std::nan(""), -1},
      {"infinite width", std::vector<double>(300, 1.0), INFINITY, -1},
      {"a width below the spacing takes the spacing", std::vector<double>(300, 1.0), 1e-320, 0},
      {"a width without a filter", {1.0}, 1e-320, -1},
      {"an absurd width", std::vector<double>(300, 1.0), 1e300, 0},
  };
  for (const Case& c : cCases) {
    std::vector<double> x(c.y.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
    SSearch s;
    s.par[kPeakParFwhm] = c.dFwhm;
    EXPECT_EQ(c.iRc, s.Run(x, c.y, 3)) << c.cWhat;
  }
  // An estimated width is written back; for a peak of FWHM 24 it lands
  // within a factor sqrt 2 of it, and the search then finds the peak.
  std::vector<double> x, y;
  for (int i = 0; i < 1000; ++i) {
    x.push_back(i);
    y.push_back(10 + 500 * std::exp(-2.772588722239781 * std::pow((i - 600) / 24.0, 2)));
  }
  for (double dAsk : {0.0, -5.0}) {
    SSearch s;
    s.par[kPeakParFwhm] = dAsk;
    EXPECT_EQ(1, s.Run(x, y, 3));
    EXPECT_GT(s.par[kPeakParFwhm], 24 / 1.5);
    EXPECT_LT(s.par[kPeakParFwhm], 24 * 1.5);
    EXPECT_NEAR(600, s.Peak(0)[kPeakPos], 1);
  }
}

// Counting spectra: every true peak found within FWHM/2, and nothing above
// the significance limit that is not a true peak.
// Peaks of three channels FWHM, searched with their own width: the filter
// still reaches the neighbouring channels, and every peak is found.
TEST(FndPeak, NarrowPeaks) {
  std::vector<double> x, y;
  const double cPos[] = {100, 230, 370, 512, 800};
  for (int i = 0; i < 1000; ++i) {
    double v = 50 + 7 * ((i * 7919) % 13) / 13.0;  // a little fixed scatter
    for (double p : cPos) v += 1000 * std::exp(-2.772588722239781 * std::pow((i - p) / 3.0, 2));
    x.push_back(2.0 * i);  // 2 units a channel
    y.push_back(v);
  }
  SSearch s;
  s.par[kPeakParFwhm] = 6.0;  // three channels
  s.par[kPeakParSigMin] = 25;
  ASSERT_EQ(5, s.Run(x, y, 10));
  std::vector<double> dFound;
  for (int i = 0; i < 5; ++i) dFound.push_back(s.Peak(i)[kPeakPos]);
  std::sort(dFound.begin(), dFound.end());
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(2 * cPos[i], dFound[i], 3.0) << i;
}

TEST(FndPeak, CountingSpectra) {
  for (int m : {1000, 100000}) {
    for (int k : {1, 5, 20}) {
      const test::SSpectrum sp = test::Spectrum(m, k, 11);
      SSearch s;
      s.par[kPeakParFwhm] = 12.0 * m / 1000;
      s.par[kPeakParSigMin] = 25;  // SIGNIFICANCE 5
      const int n = s.Run(sp.x, sp.y, 200);
      EXPECT_EQ(k, n) << m << " channels, " << k << " peaks";
      std::vector<bool> bSeen(static_cast<std::size_t>(k), false);
      for (int i = 0; i < std::min(n, 200); ++i) {
        const double p = s.Peak(i)[kPeakPos];
        int iBest = 0;
        for (int j = 1; j < k; ++j)
          if (std::fabs(sp.pos[j] - p) < std::fabs(sp.pos[iBest] - p)) iBest = j;
        EXPECT_LT(std::fabs(sp.pos[iBest] - p), sp.fwhm[iBest] / 2)
            << m << " channels, " << k << " peaks: a false peak at " << p;
        bSeen[iBest] = true;
      }
      for (int j = 0; j < k; ++j)
        EXPECT_TRUE(bSeen[j]) << m << " channels: the peak at " << sp.pos[j] << " not found";
    }
  }
}

}  // namespace
}  // namespace hv
