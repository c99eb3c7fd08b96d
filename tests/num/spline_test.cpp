// Spline builders and the evaluator. The smoothing and periodic splines are
// checked through the conditions that define them (interpolation or the
// smoothing balance, continuity of S, S', S'', end conditions), the local
// spline through its shape preservation.
#include "num/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace hv {
namespace {

using Vec = std::vector<double>;

// Value, first and second derivative of segment k of a table at offset t.
struct Deriv {
  double s, s1, s2;
};
Deriv Seg(const Vec& tab, int n, int k, double t) {
  const double a = tab[n + k], b = tab[2 * n + k], c = tab[3 * n + k], d = tab[4 * n + k];
  return {a + t * (b + t * (c + t * d)), b + t * (2 * c + 3 * t * d), 2 * c + 6 * t * d};
}

// Continuity of value, slope and curvature at every inner knot.
void ExpectC2(const Vec& tab, int n, double dTol) {
  for (int k = 0; k + 2 < n; ++k) {
    const Deriv l = Seg(tab, n, k, tab[k + 1] - tab[k]), r = Seg(tab, n, k + 1, 0);
    EXPECT_NEAR(l.s, r.s, dTol) << "knot " << k + 1;
    EXPECT_NEAR(l.s1, r.s1, dTol) << "knot " << k + 1;
    EXPECT_NEAR(l.s2, r.s2, dTol) << "knot " << k + 1;
  }
}

Vec Eval(const Vec& tab, int n, const Vec& xs, int order = 4) {
  Vec out(xs.size());
  EXPECT_EQ(0, vnt1d(xs.data(), static_cast<int>(xs.size()), tab.data(), n, order, out.data()));
  return out;
}

Vec Dense(double a, double b, int m) {
  Vec xs(m);
  for (int i = 0; i < m; ++i) xs[i] = a + (b - a) * i / (m - 1);
  return xs;
}

TEST(Splloc, MonotoneDataGiveMonotoneCurve) {
  // A sharp step: an interpolating cubic without limiter overshoots here.
  const Vec x = {0, 1, 2, 3, 4, 5, 6}, y = {0, 0.1, 0.2, 5, 5.1, 5.2, 5.2};
  const int n = 7;
  Vec tab(5 * n);
  ASSERT_EQ(0, splloc(x.data(), y.data(), n, tab.data()));
  for (int k = 0; k < n; ++k) EXPECT_GE(tab[2 * n + k], 0.0) << "derivative at knot " << k;
  EXPECT_EQ(0.0, tab[2 * n + 6]);  // flat last interval
  EXPECT_EQ(y, Eval(tab, n, x));
  const Vec v = Eval(tab, n, Dense(0, 6, 601));
  for (std::size_t i = 1; i < v.size(); ++i) ASSERT_GE(v[i], v[i - 1] - 1e-12) << i;
  EXPECT_GE(*std::min_element(v.begin(), v.end()), 0.0);
  EXPECT_LE(*std::max_element(v.begin(), v.end()), 5.2 + 1e-12);
}

TEST(Splloc, ExtremumAndStraightLines) {
  const Vec x = {0, 1, 2, 3, 4}, y = {0, 1, 3, 1, 0};
  Vec tab(25);
  ASSERT_EQ(0, splloc(x.data(), y.data(), 5, tab.data()));
  EXPECT_EQ(0.0, tab[10 + 2]);  // derivative at the local maximum
  const Vec v = Eval(tab, 5, Dense(0, 4, 401));
  EXPECT_LE(*std::max_element(v.begin(), v.end()), 3.0);

  // Linear data are reproduced exactly, also by the two-point form.
  const Vec xl = {-1, 0.5, 2, 4}, yl = {-1, 2, 5, 9};
  ASSERT_EQ(0, splloc(xl.data(), yl.data(), 4, tab.data()));
  const Vec xs = {-2, -0.3, 1.7, 3.9, 5};
  Vec want(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) want[i] = 1 + 2 * xs[i];
  Vec got = Eval(tab, 4, xs);
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(want[i], got[i], 1e-12) << xs[i];
  ASSERT_EQ(0, splloc(xl.data(), yl.data(), 2, tab.data()));
  EXPECT_EQ((Vec{-1, 0.5, -1, 2, 2, 2, 0, 0, 0, 0}), Vec(tab.begin(), tab.begin() + 10));
  got = Eval(Vec(tab.begin(), tab.begin() + 10), 2, {0, 1});
  EXPECT_NEAR(1.0, got[0], 1e-12);
  EXPECT_NEAR(3.0, got[1], 1e-12);
}

TEST(Splloc, Errors) {
  Vec tab(25);
  const Vec y = {1, 2, 3, 4};
  const Vec xDup = {0, 1, 1, 2}, xDown = {0, 2, 1, 3};
  EXPECT_EQ(-2, splloc(xDup.data(), y.data(), 1, tab.data()));
  EXPECT_EQ(-3, splloc(xDup.data(), y.data(), 4, tab.data()));
  EXPECT_EQ(-3, splloc(xDown.data(), y.data(), 4, tab.data()));
  const Vec x2 = {1, 1};  // two coincident knots: a flat line
  ASSERT_EQ(0, splloc(x2.data(), y.data(), 2, tab.data()));
  EXPECT_EQ(0.0, tab[4]);
}

TEST(Splnat, InterpolatesWithNaturalEnds) {
  const Vec x = {0, 0.5, 1.7, 2, 3.5, 4}, y = {1, -1, 2, 2.5, 0, 1};
  const int n = 6;
  Vec tab(5 * n), work(3 * n);
  ASSERT_EQ(0, splnat(x.data(), y.data(), nullptr, n, work.data(), tab.data()));
  const Vec v = Eval(tab, n, x);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(y[k], v[k], 1e-12) << k;
  ExpectC2(tab, n, 1e-11);
  EXPECT_EQ(0.0, Seg(tab, n, 0, 0).s2);
  EXPECT_NEAR(0.0, Seg(tab, n, n - 2, x[n - 1] - x[n - 2]).s2, 1e-11);

  // All-zero weights are the same as none.
  const Vec w0(n, 0.0);
  Vec tab0(5 * n);
  ASSERT_EQ(0, splnat(x.data(), y.data(), w0.data(), n, work.data(), tab0.data()));
  EXPECT_EQ(tab, tab0);

  // Two points: the straight line.
  ASSERT_EQ(0, splnat(x.data(), y.data(), nullptr, 2, work.data(), tab.data()));
  EXPECT_NEAR(0.0, Eval(tab, 2, {0.25})[0], 1e-12);
}

TEST(Splnat, SmoothingBalance) {
  // The smoothing spline leaves each point by 6 s_j times the jump of its
  // third-derivative coefficient there (d_-1 = d_n-1 = 0), and is C2 with
  // natural ends. Together these conditions fix it.
  const Vec x = {0, 1, 2, 3.5, 4, 6, 7}, y = {0, 2, 1, 3, 2.5, 4, 3};
  const Vec s = {0.1, 0.3, 0.05, 0.2, 0, 0.4, 0.1};
  const int n = 7;
  Vec tab(5 * n), work(3 * n);
  ASSERT_EQ(0, splnat(x.data(), y.data(), s.data(), n, work.data(), tab.data()));
  for (int j = 0; j < n; ++j) {
    const double dPrev = j > 0 ? tab[4 * n + j - 1] : 0.0;
    EXPECT_NEAR(y[j] - tab[n + j], 6 * s[j] * (tab[4 * n + j] - dPrev), 1e-12) << j;
  }
  EXPECT_NEAR(y[4], tab[n + 4], 1e-12);  // weight 0: through the point
  EXPECT_GT(std::fabs(y[1] - tab[n + 1]), 0.01);
  ExpectC2(tab, n, 1e-11);
  EXPECT_EQ(0.0, tab[3 * n]);
  EXPECT_NEAR(0.0, Seg(tab, n, n - 2, 1).s2, 1e-11);

  // Very large weights flatten the curve onto the least-squares line.
  const Vec big(n, 1e9);
  ASSERT_EQ(0, splnat(x.data(), y.data(), big.data(), n, work.data(), tab.data()));
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int j = 0; j < n; ++j) {
    sx += x[j], sy += y[j], sxx += x[j] * x[j], sxy += x[j] * y[j];
  }
  const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx), a = (sy - b * sx) / n;
  for (int j = 0; j < n; ++j) EXPECT_NEAR(a + b * x[j], tab[n + j], 1e-6) << j;
}

TEST(Splnat, Errors) {
  Vec tab(25), work(15);
  const Vec y = {1, 2, 3, 4, 5};
  const Vec xClose = {0, 1, 1 + 1e-17, 2, 3}, xDown = {0, 2, 1, 3, 4};
  EXPECT_EQ(-2, splnat(xClose.data(), y.data(), nullptr, 1, work.data(), tab.data()));
  EXPECT_EQ(-1, splnat(xClose.data(), y.data(), nullptr, 5, work.data(), tab.data()));
  EXPECT_EQ(-1, splnat(xDown.data(), y.data(), nullptr, 5, work.data(), tab.data()));
}

TEST(Splper, PeriodicInterpolation) {
  const int n = 17;
  const double dPi = 3.14159265358979323846;
  Vec x(n), y(n);
  for (int k = 0; k < n; ++k) {
    x[k] = 2 * dPi * k / (n - 1);
    if (k > 0 && k < n - 1) x[k] += 0.05 * std::sin(3.0 * k);  // uneven steps
    y[k] = std::sin(x[k] - x[0]);
  }
  y[n - 1] = 42;  // replaced by y[0]
  Vec tab(5 * n);
  ASSERT_EQ(0, splper(x.data(), y.data(), n, tab.data()));
  EXPECT_EQ(y[0], y[n - 1]);
  const Vec v = Eval(tab, n, x);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(y[k], v[k], 1e-12) << k;
  ExpectC2(tab, n, 1e-11);
  // The curve closes smoothly: the end of the last segment meets the start
  // of the first in value, slope and curvature.
  const Deriv e = Seg(tab, n, n - 2, x[n - 1] - x[n - 2]), b = Seg(tab, n, 0, 0);
  EXPECT_NEAR(b.s, e.s, 1e-12);
  EXPECT_NEAR(b.s1, e.s1, 1e-11);
  EXPECT_NEAR(b.s2, e.s2, 1e-11);
  // Close to the sine it samples; one period past the last knot it repeats.
  const Vec xs = Dense(x[0], x[n - 1], 200);
  const Vec vs = Eval(tab, n, xs);
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(std::sin(xs[i] - x[0]), vs[i], 2e-3);
  const double dPeriod = x[n - 1] - x[0];
  const Vec vw = Eval(tab, n, {x[0] + 0.3, x[0] + 0.3 + dPeriod});
  EXPECT_NEAR(vw[0], vw[1], 1e-12);
}

TEST(Splper, Errors) {
  Vec tab(25);
  Vec y = {1, 2, 3, 4, 5};
  const Vec x = {0, 1, 2, 3, 4}, xDup = {0, 1, 1, 3, 4};
  EXPECT_EQ(-2, splper(x.data(), y.data(), 3, tab.data()));
  EXPECT_EQ(-3, splper(xDup.data(), y.data(), 5, tab.data()));
}

TEST(Vnt1d, IntervalSearchAndOrders) {
  // Piecewise constants a_k = k reveal which interval each point falls into.
  const int n = 4;
  Vec up(5 * n, 0.0), down(5 * n, 0.0);
  for (int k = 0; k < n; ++k) {
    up[k] = k;
    down[k] = 3 - k;
    up[n + k] = down[n + k] = k;
  }
  EXPECT_EQ((Vec{0, 0, 0, 1, 2, 3, 3}), Eval(up, n, {-1, 0, 0.5, 1, 2.99, 3, 7}));
  EXPECT_EQ((Vec{0, 0, 1, 2, 3}), Eval(down, n, {3.5, 2.5, 1.5, 0.5, -1}));
  // Points in any order: the search may start from the previous point's
  // interval, but must land where a fresh search does.
  const Vec xs = {0.5, 1.5, 1.7, 2.5, 0.2, -4, 0.1, 9, 2.2, 1.0, 1.0, 3.0, NAN, 2.9};
  const Vec got = Eval(up, n, xs);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double want = Eval(up, n, {xs[i]})[0];
    EXPECT_TRUE(want == got[i] || (std::isnan(want) && std::isnan(got[i]))) << xs[i];
  }

  // Rows b, c, d enter by order; order 1 interpolates linearly between the
  // a values, also beyond the ends.
  Vec tab = {0, 2, 1, 5, 1, 1, 2, 0, 3, 0};  // knots 0, 2: a, b, c, d = (1, 1, 2, 3)
  const double t = 0.5;
  EXPECT_EQ(1 + t + 2 * t * t + 3 * t * t * t, Eval(tab, 2, {t}, 4)[0]);
  EXPECT_EQ(1 + t + 2 * t * t, Eval(tab, 2, {t}, 3)[0]);
  EXPECT_EQ(1 + t, Eval(tab, 2, {t}, 2)[0]);
  EXPECT_EQ((Vec{2, 0, 8}), Eval(tab, 2, {t, -0.5, 3.5}, 1));

  double dOut = 0, dX = 0;
  EXPECT_EQ(-2, vnt1d(&dX, 1, tab.data(), 2, 0, &dOut));
  EXPECT_EQ(-2, vnt1d(&dX, 1, tab.data(), 2, 5, &dOut));
  EXPECT_EQ(-2, vnt1d(&dX, 1, tab.data(), 0, 4, &dOut));
}

}  // namespace
}  // namespace hv
