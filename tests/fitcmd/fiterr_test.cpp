// The errors and statistics the fit reports, against references computed
// here without the engine (closed forms, profiles of models linear in all
// but one parameter) or published ones: asymmetric errors with fixed and
// related parameters, on a large spectrum and for data without errors, the
// propagated error of a related parameter, a point with error 0, and the
// p-value of the fit. The data are in tests/data/fit (README.md there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/cmd_fixture.h"
#include "expr/ipar.h"
#include "fitcmd/fit.h"
#include "fitcmd/fitcmd.h"

namespace hv {
namespace {

// The display window of the host double: the x range of the points shown
// (half a channel either side), every y.
double dShownX[2] = {-DBL_MAX, DBL_MAX};
int ShownWdw(const char* cName, int iLen, SFITWDW* pOut, int) {
  (void)fitWdwInit(*pOut, 0);
  pOut->nDim = 1;
  pOut->lim[0][0] = dShownX[0];
  pOut->lim[0][1] = dShownX[1];
  const std::string c(cName, static_cast<std::size_t>(iLen));
  return c == "#" || c == "*" ? 0 : -66;
}

std::string DataPath(const std::string& cName) {
  const char* cDir = std::getenv("HV_TEST_DATA");
  return std::string(cDir != nullptr ? cDir : "tests/data") + "/" + cName;
}

// The numbers of every line of a file, line by line.
std::vector<std::vector<double>> ReadRows(const std::string& cPath) {
  std::ifstream in(cPath);
  EXPECT_TRUE(in.good()) << cPath;
  std::vector<std::vector<double>> v;
  for (std::string c; std::getline(in, c);) {
    std::istringstream s(c);
    std::vector<double> r;
    for (double d; s >> d;) r.push_back(d);
    if (!r.empty()) v.push_back(r);
  }
  return v;
}

// The data of a NIST StRD file: the rows after its "Data:" line (y first).
void ReadNist(const std::string& cPath, std::vector<double>& vX, std::vector<double>& vY) {
  std::ifstream in(cPath);
  ASSERT_TRUE(in.good()) << cPath;
  std::vector<std::string> cLines;
  for (std::string c; std::getline(in, c);) cLines.push_back(c);
  std::size_t i = 0;
  for (std::size_t k = 0; k < cLines.size(); ++k)
    if (cLines[k].rfind("Data:", 0) == 0 && cLines[k].find(" y") != std::string::npos) i = k + 1;
  for (; i < cLines.size(); ++i) {
    std::istringstream s(cLines[i]);
    double y = 0, x = 0;
    if (s >> y >> x) vY.push_back(y), vX.push_back(x);
  }
}

// P(chi2 >= x) for odd ndf by its closed form: erfc(sqrt(h)) plus e^-h times
// sum_{k=1}^{(ndf-1)/2} h^(k-1/2) / Gamma(k + 1/2), h = x/2.
double UpperTailOdd(int ndf, double x) {
  const double h = x / 2;
  double t = std::sqrt(h) / std::tgamma(1.5), s = 0;
  for (int k = 1; k <= (ndf - 1) / 2; ++k) {
    if (k > 1) t *= h / (k - 0.5);
    s += t;
  }
  return std::erfc(std::sqrt(h)) + std::exp(-h) * s;
}

// Where f, rising away from v on side s (-1 or +1) from f(v) below dLevel,
// crosses dLevel: the distance from v, by doubling and bisection.
double Crossing(const std::function<double(double)>& f, double v, double s, double dStep,
                double dLevel) {
  double lo = v, hi = v + s * dStep;
  while (f(hi) < dLevel) hi = v + 2 * (hi - v);
  for (int k = 0; k < 200; ++k) {
    const double m = (lo + hi) / 2;
    (f(m) < dLevel ? lo : hi) = m;
  }
  return std::fabs(lo - v);
}

// The minimum of f over [a, b] by golden-section search (f unimodal there).
double MinOver(const std::function<double(double)>& f, double a, double b) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double c = b - g * (b - a), d = a + g * (b - a);
  for (int k = 0; k < 200; ++k) {
    if (f(c) < f(d))
      b = d;
    else
      a = c;
    c = b - g * (b - a), d = a + g * (b - a);
  }
  return f((a + b) / 2);
}

class FitErrors : public test::CmdLineRuntime {
 protected:
  void SetUp() override {
    test::CmdLineRuntime::SetUp();
    ASSERT_EQ(0, fitInit(0));
    sFit.wdw = ShownWdw;
  }
  void TearDown() override {
    (void)fitTerm(0);
    test::CmdLineRuntime::TearDown();
  }
  // Points x, y with errors e (none when e is empty) as the display hands
  // them over.
  void Show(std::vector<double> x, std::vector<double> y, std::vector<double> e) {
    vX = std::move(x), vY = std::move(y), vE = std::move(e);
    dShownX[0] = *std::min_element(vX.begin(), vX.end()) - 0.5;
    dShownX[1] = *std::max_element(vX.begin(), vX.end()) + 0.5;
    if (vE.empty())
      ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY}, sFit.data, 0));
    else
      ASSERT_EQ(0, fitDataBuild({.x = vX, .y = vY, .ylo = vE, .yhi = vE}, sFit.data, 0));
  }
  // A file of rows x, y, error.
  void ShowRows(const std::string& cName) {
    std::vector<double> x, y, e;
    for (const std::vector<double>& r : ReadRows(DataPath("fit/" + cName))) {
      ASSERT_EQ(3u, r.size()) << cName;
      x.push_back(r[0]), y.push_back(r[1]), e.push_back(r[2]);
    }
    Show(x, y, e);
  }
  // A file of counts, channel 0 first, with errors sqrt(max(count, 1)).
  void ShowCounts(const std::string& cName) {
    std::vector<double> x, y, e;
    for (const std::vector<double>& r : ReadRows(DataPath("fit/" + cName))) {
      ASSERT_EQ(1u, r.size()) << cName;
      x.push_back(static_cast<double>(x.size())), y.push_back(r[0]);
      e.push_back(std::sqrt(std::max(r[0], 1.0)));
    }
    Show(x, y, e);
  }
  // Runs the lines, expecting no message.
  void Quiet(std::initializer_list<const char*> cLines) {
    for (const char* c : cLines) {
      Run(c);
      EXPECT_EQ("", cErr) << c;
    }
  }
  // Row g (from 1) of the stored parameter table: value, positive error,
  // negative error.
  struct SRow {
    double val, pos, neg;
  };
  SRow Stored(const char* cName, int g) {
    const double* r = static_cast<const double*>(_ipar(cName));
    EXPECT_NE(nullptr, r) << cName;
    if (r == nullptr) return {0, 0, 0};
    return {r[3 * (g - 1)], r[3 * (g - 1) + 1], r[3 * (g - 1) + 2]};
  }
  std::vector<double> vX, vY, vE;
};

// Asymmetric errors with a fixed parameter: the fixed slope stays fixed, so
// the intercept's profile is the parabola of a one-parameter linear fit,
// with the error 1 / sqrt(sum w) on both sides; a fixed parameter asked for
// asymmetric errors has none.
TEST_F(FitErrors, FixedParametersStayFixedInTheProfile) {
  ShowRows("line.dat");
  Quiet({"fpol 1", "FIT /nodisplay", "FPARAMETERS 2 /guess(2.3) /fix", "FIT /nodisplay",
         "FIT /nodisplay", "FPARAMETERS * /eon", "FRESULT /store(R2)"});
  double sw = 0;
  for (double e : vE) sw += 1 / (e * e);
  const double dErr = 1 / std::sqrt(sw);
  EXPECT_NEAR(0.1874, dErr, 1e-4);  // the reference of the issue
  const SRow r1 = Stored("R2", 1), r2 = Stored("R2", 2);
  EXPECT_NEAR(dErr, r1.neg, 1e-5 * dErr);
  EXPECT_NEAR(dErr, r1.pos, 1e-5 * dErr);
  EXPECT_EQ(2.3, r2.val);
  EXPECT_EQ(0.0, r2.neg);
  EXPECT_EQ(0.0, r2.pos);
}

// Related parameters: the width of peak 1 is 6/8.5 of that of peak 2. Its
// error is the one propagated through the relation (the covariance's row of
// the reference times the relation's slope, so the two correlate fully),
// and its asymmetric errors are the reference's carried through the
// relation. Profiling another parameter moves the related width with its
// reference, which is what a profile over the free parameters means.
TEST_F(FitErrors, RelatedParametersFollowTheirReference) {
  ShowCounts("two_peaks.dat");
  Quiet({"fpol 0", "FLAST /keep", "FPEAKS 2 /nosearch /nodisplay", "FPARAMETERS 1 /guess(20) /fix",
         "FWIDTH 2 /guess(8.5)", "FWIDTH 1 /quotient(2) /guess(6)", "FAREA * /guess(2500,1800)",
         "FPOS * /guess(41,53)", "FIT /iterations(100) /nodisplay", "FIT /nodisplay",
         "FRESULT /store(R10)", "FRESULT /corr /store(C10)"});
  const double c = 6 / 8.5;
  const SRow w1 = Stored("R10", 4), w2 = Stored("R10", 7);
  EXPECT_NEAR(c * w2.val, w1.val, 1e-12 * w1.val);
  EXPECT_NEAR(0.0858, w1.pos, 1e-4);  // the reference of the issue
  EXPECT_NEAR(c * w2.pos, w1.pos, 1e-12 * w1.pos);
  EXPECT_EQ(w1.pos, w1.neg);
  const double* pCorr = static_cast<const double*>(_ipar("C10"));
  ASSERT_NE(nullptr, pCorr);
  EXPECT_NEAR(1.0, pCorr[3 * 7 + 6], 1e-12);  // widths 1 and 2
  for (int k = 0; k < 7; ++k)
    if (k != 3 && k != 0) {
      EXPECT_NEAR(pCorr[6 * 7 + k], pCorr[3 * 7 + k], 1e-12) << k;
    }

  Quiet({"FPARAMETERS 4,5,7 /eon", "FRESULT /store(A10)"});
  const SRow a1 = Stored("A10", 4), a2 = Stored("A10", 7), a5 = Stored("A10", 5);
  EXPECT_GT(a2.neg, 0);
  EXPECT_NEAR(c * a2.neg, a1.neg, 1e-9 * a1.neg);
  EXPECT_NEAR(c * a2.pos, a1.pos, 1e-9 * a1.pos);
  EXPECT_NEAR(w2.pos, a2.pos, 0.05 * w2.pos);  // nearly a parabola
  // Area 2 profiled with width 1 tied to width 2: the symmetric error of
  // the fit with the relation, not the one of a fit with the widths free.
  const SRow s5 = Stored("R10", 5);
  EXPECT_NEAR(s5.pos, a5.pos, 0.05 * s5.pos);
  EXPECT_NEAR(s5.pos, a5.neg, 0.05 * s5.pos);
}

// 100,000 channels (chi-square about 1e5): the asymmetric errors of the
// background reach chi2_min + 1, with the default tolerance and a tight
// one (profile by SciPy: 0.027524 and 4.7663e-07 on both sides).
TEST_F(FitErrors, ProfileOnALargeSpectrumReachesTheRiseOfOne) {
  ShowCounts("peak_100k.dat");
  for (const char* cE3 : {"FMLFIT /e3(1e-5)", "FMLFIT /e3(1e-14)"}) {
    Quiet({"FINIT", cE3, "fpol 1", "FLAST /keep", "FPEAKS 1 /nosearch /nodisplay",
           "FPARAMETERS * /guess(19,0,28000,50003,38)", "FIT /iterations(1000) /nodisplay",
           "FIT /iterations(1000) /nodisplay", "FPARAMETERS 1,2 /eon", "FRESULT /store(R3)"});
    const SRow r1 = Stored("R3", 1), r2 = Stored("R3", 2);
    EXPECT_NEAR(0.027524, r1.neg, 5e-5 * 0.027524) << cE3;
    EXPECT_NEAR(0.027524, r1.pos, 5e-5 * 0.027524) << cE3;
    EXPECT_NEAR(4.7663e-07, r2.neg, 5e-5 * 4.7663e-07) << cE3;
    EXPECT_NEAR(4.7663e-07, r2.pos, 5e-5 * 4.7663e-07) << cE3;
  }
}

// Data without errors (NIST BoxBOD, y = b1 (1 - exp(-b2 x))): the errors
// are those of SSR / s^2 with s^2 = SSR_min / ndf, so the profile is taken
// to SSR_min + s^2. For a fixed b2 the best b1 is linear, for a fixed b1
// the best b2 is found by a search: both profiles are computed here.
TEST_F(FitErrors, DataWithoutErrorsProfileTheScaledSumOfSquares) {
  std::vector<double> x, y;
  ReadNist(DataPath("nist/BoxBOD.dat"), x, y);
  ASSERT_EQ(6u, x.size());
  Show(x, y, {});
  Quiet({"FMLFIT /e3(1e-14)", "FMY p1*(1-exp(-p2*x))", "FPARAMETERS * /guess(100,0.75)",
         "FIT /zeroes /nodisplay /iterations(1000)", "FIT /zeroes /nodisplay /iterations(1000)",
         "FRESULT /store(S9)", "FPARAMETERS * /eon", "FRESULT /store(R9)"});
  const auto Ssr = [&](double b1, double b2) {
    double s = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
      s += std::pow(y[i] - b1 * (1 - std::exp(-b2 * x[i])), 2);
    return s;
  };
  const auto ProfileB2 = [&](double b2) {  // b1 at its best for this b2
    double syg = 0, sgg = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double g = 1 - std::exp(-b2 * x[i]);
      syg += y[i] * g, sgg += g * g;
    }
    return Ssr(syg / sgg, b2);
  };
  const auto ProfileB1 = [&](double b1) {
    return MinOver([&](double b2) { return Ssr(b1, b2); }, 0.05, 5);
  };
  const SRow b1 = Stored("R9", 1), b2 = Stored("R9", 2);
  const double dMin = Ssr(b1.val, b2.val), dLevel = dMin + dMin / 4;
  EXPECT_NEAR(1168.0088766, dMin, 1e-6);  // certified
  const double n2 = Crossing(ProfileB2, b2.val, -1, 0.01, dLevel);
  const double p2 = Crossing(ProfileB2, b2.val, +1, 0.01, dLevel);
  const double n1 = Crossing(ProfileB1, b1.val, -1, 1, dLevel);
  const double p1 = Crossing(ProfileB1, b1.val, +1, 1, dLevel);
  EXPECT_NEAR(0.1047, n2, 1e-4);  // the references of the issue
  EXPECT_NEAR(0.1357, p2, 1e-4);
  EXPECT_NEAR(12.62, n1, 0.01);
  EXPECT_NEAR(13.98, p1, 0.01);
  EXPECT_NEAR(n2, b2.neg, 1e-4 * n2);
  EXPECT_NEAR(p2, b2.pos, 1e-4 * p2);
  EXPECT_NEAR(n1, b1.neg, 1e-4 * n1);
  EXPECT_NEAR(p1, b1.pos, 1e-4 * p1);
  // The symmetric errors are still those of the covariance times s
  // (certified standard deviations).
  const SRow s1 = Stored("S9", 1), s2 = Stored("S9", 2);
  EXPECT_NEAR(12.354515176, s1.pos, 1e-5 * s1.pos);
  EXPECT_NEAR(0.10455993237, s2.pos, 1e-5 * s2.pos);
  EXPECT_EQ(s2.pos, s2.neg);
}

// A point with error 0 among points with errors of 100 has no weight the
// fit could give it: it is left out, with one warning per fit, and the fit
// is the weighted fit of the other points (computed here). Data without
// errors at all are still fitted with unit weights.
TEST_F(FitErrors, PointWithErrorZeroIsLeftOut) {
  ShowRows("zero_error.dat");
  Run("fpol 1");
  Run("FIT /nodisplay");
  EXPECT_EQ("<W> fit: 1 point with error 0 left out\n", cOut);
  EXPECT_EQ("", cErr);
  Quiet({"FIT /nodisplay", "FRESULT /store(R5)"});
  double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < vX.size(); ++i) {
    if (vE[i] == 0) continue;
    const double w = 1 / (vE[i] * vE[i]);
    s += w, sx += w * vX[i], sy += w * vY[i], sxx += w * vX[i] * vX[i], sxy += w * vX[i] * vY[i];
  }
  const double d = s * sxx - sx * sx;
  const double a = (sxx * sy - sx * sxy) / d, b = (s * sxy - sx * sy) / d;
  EXPECT_NEAR(10024, a, 1);  // the references of the issue
  EXPECT_NEAR(199.03, b, 0.01);
  const SRow r1 = Stored("R5", 1), r2 = Stored("R5", 2);
  EXPECT_NEAR(a, r1.val, 1e-9 * a);
  EXPECT_NEAR(b, r2.val, 1e-9 * b);
  EXPECT_NEAR(std::sqrt(sxx / d), r1.pos, 1e-9);
  EXPECT_NEAR(std::sqrt(s / d), r2.pos, 1e-9);
  EXPECT_EQ(vX.size() - 3, static_cast<std::size_t>(sFit.fctblk.stat.ndf));
  EXPECT_EQ(static_cast<int>(vX.size()) - 1, sFit.fitdata.nn);

  // A likelihood fit weighs no point by its error: every point is in.
  sFit.status |= kFitLike;
  Quiet({"FIT /nodisplay"});
  EXPECT_EQ("", cOut);
  EXPECT_EQ(static_cast<int>(vX.size()), sFit.fitdata.nn);
  sFit.status &= ~kFitLike;

  // Errors all 0: data without errors, every point in, no warning.
  Show(vX, vY, std::vector<double>(vX.size(), 0.0));
  Quiet({"FINIT", "fpol 1", "FIT /nodisplay"});
  EXPECT_EQ("", cOut);
  EXPECT_EQ(static_cast<int>(vX.size()), sFit.fitdata.nn);
}

// The probability of FRESULT /statistics is the p-value P(chi2 >= chisq),
// to its last digits far below the machine epsilon: an exponential fitted
// to a decay with a bump (chi-square 259.4 for 97 degrees of freedom) has
// 9.58e-17. Data without errors have no chi-square and no probability.
TEST_F(FitErrors, ProbabilityIsTheUpperTail) {
  ShowCounts("decay_bump.dat");
  Quiet({"FEXPONENTIAL 1 /nodisp", "FPARAMETERS * /guess(4,400,-0.04)",
         "FIT /iterations(100) /nodisplay", "FIT /nodisplay", "FRESULT /statistics /store(P12)"});
  const double* r = static_cast<const double*>(_ipar("P12"));
  ASSERT_NE(nullptr, r);
  ASSERT_EQ(97, r[1]);
  const double dChi = r[0] * 97;
  EXPECT_NEAR(259.4, dChi, 0.05);
  const double dWant = UpperTailOdd(97, dChi);
  EXPECT_NEAR(9.58e-17, dWant, 0.01e-17);
  EXPECT_NEAR(dWant, r[2], 1e-7 * dWant);
  Run("FRESULT /statistics");
  char c[128];
  std::snprintf(c, sizeof c, "chisq/ndf=%G, degrees of freedom=97, probability=%G\n", r[0], r[2]);
  // The statistics line, then how the last fit ended.
  EXPECT_EQ(c, cOut.substr(0, cOut.find('\n') + 1));
  EXPECT_NE(std::string::npos, cOut.find("\nlast fit: ")) << cOut;
  EXPECT_NE(std::string::npos, cOut.find("probability=9.5"));

  // A chi-square below its degrees of freedom has a p-value above 1/2: a
  // straight line through points with a scatter a little below their errors.
  std::vector<double> x, y, e;
  for (int i = 0; i < 40; ++i) {
    x.push_back(i), e.push_back(1);
    y.push_back(2 + 0.5 * i + std::sin(2.7 * i) * 1.2);
  }
  Show(x, y, e);
  Quiet({"FINIT", "fpol 1", "FIT /nodisplay", "FRESULT /statistics /store(G12)"});
  const double* g = static_cast<const double*>(_ipar("G12"));
  ASSERT_NE(nullptr, g);
  ASSERT_EQ(38, g[1]);
  // Even ndf: P(chi2 >= x) = e^-h sum_{k < ndf/2} h^k / k!, h = x/2.
  const double h = g[0] * 38 / 2;
  double t = 1, s = 0;
  for (int k = 0; k < 19; ++k) {
    if (k > 0) t *= h / k;
    s += t;
  }
  EXPECT_NEAR(std::exp(-h) * s, g[2], 1e-7);
  EXPECT_GT(g[2], 0.5);

  Show(x, y, {});
  Quiet({"FINIT", "fpol 1", "FIT /nodisplay", "FRESULT /statistics /store(N12)"});
  Run("FRESULT /statistics");
  std::snprintf(c, sizeof c, "chisq/ndf=%G, degrees of freedom=38\n", sFit.fctblk.stat.chisq / 38);
  EXPECT_EQ(c, cOut.substr(0, cOut.find('\n') + 1));
  EXPECT_NE(std::string::npos, cOut.find("\nlast fit: ")) << cOut;
  const double* n = static_cast<const double*>(_ipar("N12"));
  ASSERT_NE(nullptr, n);
  EXPECT_EQ(38, n[1]);
  EXPECT_TRUE(std::isnan(n[2]));
}

}  // namespace
}  // namespace hv
