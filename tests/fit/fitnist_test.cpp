// The engine on the NIST StRD nonlinear regression problems: every problem
// from both starting points, each model given as an inline formula, scored
// by the number of correct significant digits (log relative error against
// the certified values) of every parameter, of the residual sum of squares
// and of the parameters' standard deviations, from the covariance the fit
// ended with. One fit of at most 1000 iterations at a tolerance of 1e-14
// must converge to six digits; at the default tolerance it must converge
// near the certified values, never stop early.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fit/fitlsq.h"
#include "fit/fitmsg.h"
#include "util/trace.h"

namespace hv {
namespace {

struct SNist {
  std::vector<double> start[2], cert, sd;  // sd: certified standard deviations
  double dRss = 0;
  std::vector<std::vector<double>> cols;  // y, x (, x2)
};

SNist ReadNist(const std::string& cName) {
  const char* cDir = std::getenv("HV_NIST_DATA");
  std::ifstream in(std::string(cDir != nullptr ? cDir : HV_DEF_NIST_DATA) + "/" + cName + ".dat");
  SNist s;
  std::string cLine;
  bool bData = false;
  while (std::getline(in, cLine)) {
    std::istringstream ls(cLine);
    std::string w;
    ls >> w;
    if (bData) {
      std::istringstream ds(cLine);
      std::vector<double> v;
      for (double d; ds >> d;) v.push_back(d);
      if (v.empty()) continue;
      if (s.cols.empty()) s.cols.resize(v.size());
      for (std::size_t k = 0; k < v.size(); ++k) s.cols[k].push_back(v[k]);
    } else if (w.size() >= 2 && w[0] == 'b' && std::isdigit(static_cast<unsigned char>(w[1]))) {
      std::string cEq;
      double a = 0, b = 0, c = 0, e = 0;
      if (ls >> cEq >> a >> b >> c >> e) {
        s.start[0].push_back(a), s.start[1].push_back(b), s.cert.push_back(c), s.sd.push_back(e);
      }
    } else if (cLine.rfind("Residual Sum of Squares:", 0) == 0) {
      s.dRss = std::stod(cLine.substr(cLine.find(':') + 1));
    } else if (w == "Data:") {
      std::string cFirst;
      bData = (ls >> cFirst) && cFirst == "y";
    }
  }
  return s;
}

// Correct significant digits of v against the certified c, at most 11.
double Lre(double v, double c) {
  if (v == c) return 11;
  const double d =
      c != 0 ? -std::log10(std::fabs(v - c) / std::fabs(c)) : -std::log10(std::fabs(v));
  return std::clamp(d, 0.0, 11.0);
}

constexpr const char* kPi = "3.14159265358979323846";

struct SProblem {
  const char* cName;
  std::string cFormula;
  // Digits every parameter must reach from start 1 and start 2.
  double dFloor[2] = {6, 6};
  // Digits of the residual sum. Lanczos1's certified sum, 1.4e-25, lies at
  // the rounding of the model itself in doubles (residuals near 1e-13 of
  // values near 1): about 2.5 digits are all that doubles can hold.
  double dRssFloor = 6;
};

const SProblem kProblems[] = {
    {"Misra1a", "p1*(1-exp(-p2*x))"},
    {"Chwirut2", "exp(-p1*x)/(p2+p3*x)"},
    {"Chwirut1", "exp(-p1*x)/(p2+p3*x)"},
    {"Lanczos3", "p1*exp(-p2*x) + p3*exp(-p4*x) + p5*exp(-p6*x)"},
    {"Gauss1", "p1*exp(-p2*x) + p3*exp(-1*(x-p4)**2/p5**2) + p6*exp(-1*(x-p7)**2/p8**2)"},
    {"Gauss2", "p1*exp(-p2*x) + p3*exp(-1*(x-p4)**2/p5**2) + p6*exp(-1*(x-p7)**2/p8**2)"},
    {"DanWood", "p1*x**p2"},
    {"Misra1b", "p1*(1-(1+p2*x/2)**(-2))"},
    {"Kirby2", "(p1 + p2*x + p3*x**2)/(1 + p4*x + p5*x**2)"},
    {"Hahn1", "(p1+p2*x+p3*x**2+p4*x**3)/(1+p5*x+p6*x**2+p7*x**3)"},
    {"Nelson", ""},  // two predictors: see NelsonFct
    {"MGH17", "p1 + p2*exp(-x*p4) + p3*exp(-x*p5)"},
    {"Lanczos1", "p1*exp(-p2*x) + p3*exp(-p4*x) + p5*exp(-p6*x)", {6, 6}, 2.5},
    {"Lanczos2", "p1*exp(-p2*x) + p3*exp(-p4*x) + p5*exp(-p6*x)"},
    {"Gauss3", "p1*exp(-p2*x) + p3*exp(-1*(x-p4)**2/p5**2) + p6*exp(-1*(x-p7)**2/p8**2)"},
    {"Misra1c", "p1*(1-(1+2*p2*x)**(-.5))"},
    {"Misra1d", "p1*p2*x*((1+p2*x)**(-1))"},
    {"Roszman1", std::string("p1 - p2*x - atan(p3/(x-p4))/") + kPi},
    {"ENSO", std::string("p1 + p2*cos(2*") + kPi + "*x/12) + p3*sin(2*" + kPi +
                 "*x/12) + p5*cos(2*" + kPi + "*x/p4) + p6*sin(2*" + kPi + "*x/p4) + p8*cos(2*" +
                 kPi + "*x/p7) + p9*sin(2*" + kPi + "*x/p7)"},
    {"MGH09", "p1*(x**2+x*p2)/(x**2+x*p3+p4)"},
    {"Thurber", "(p1+p2*x+p3*x**2+p4*x**3)/(1+p5*x+p6*x**2+p7*x**3)"},
    {"BoxBOD", "p1*(1-exp(-p2*x))"},
    {"Rat42", "p1/(1+exp(p2-p3*x))"},
    {"MGH10", "p1*exp(p2/(x+p3))"},
    {"Eckerle4", "(p1/p2)*exp(-0.5*((x-p3)/p2)**2)"},
    {"Rat43", "p1/((1+exp(p2-p3*x))**(1/p4))"},
    {"Bennett5", "p1*(p2+x)**(-1/p3)"},
};

// Nelson's model has two predictors, which a formula of x alone cannot
// name: it runs as a user function (numerical derivatives) over the point
// index, log(y) = b1 - b2 x1 exp(-b3 x2).
const std::vector<double>* pNelsonX1 = nullptr;
const std::vector<double>* pNelsonX2 = nullptr;
int NelsonFct(SFITFCT*, double* par, double*, const double* x, double* y, int np, int n,
              int iMode) {
  if (iMode == kFitCallNPar) return 3;
  if (iMode != kFitCallDeriv && iMode != kFitCallValue) return 0;
  (void)np;
  for (int i = 0; i < n; ++i) {
    const int k = static_cast<int>(x[i]);
    y[i] = par[0] - par[1] * (*pNelsonX1)[k] * std::exp(-par[2] * (*pNelsonX2)[k]);
  }
  return kFitRcNoDeriv;
}

struct SRun {
  double dMin = 0;  // fewest digits over the parameters
  double dRss = 0;
  double dSd = 0;  // fewest digits over their standard deviations
  int nIter = 0;
  int iEnd = 0;
  double dSigma = 0;  // the largest distance from a certified value in certified deviations
};

SRun RunNist(const SProblem& p, int iStart, double dEps3 = 1e-14) {
  SNist s = ReadNist(p.cName);
  EXPECT_FALSE(s.cert.empty()) << p.cName;
  EXPECT_FALSE(s.cols.empty()) << p.cName;
  if (s.cert.empty() || s.cols.empty()) return {};
  std::vector<double> x = s.cols[1], y = s.cols[0];
  SFITFCT f;
  if (p.cFormula.empty()) {
    pNelsonX1 = &s.cols[1];
    pNelsonX2 = &s.cols[2];
    for (double& v : y) v = std::log(v);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
    EXPECT_EQ(0, fitFctAlloc(3, f, 0));
    f.type = kFitTypeUser;
    f.call = NelsonFct;
    f.name = "Nelson";
  } else {
    EXPECT_EQ(0, fitFctFormula(p.cFormula, f, 0)) << p.cName;
  }
  EXPECT_EQ(static_cast<int>(s.cert.size()), f.np) << p.cName;
  if (static_cast<int>(s.cert.size()) != f.np) return {};
  std::copy(s.start[iStart].begin(), s.start[iStart].end(), f.val.begin());
  SFITFCTBLK b;
  EXPECT_EQ(0, fitFctBlkFctPut(b, f, 0));
  SFITDATA d;
  EXPECT_EQ(0, fitDataBuild({.x = x, .y = y}, d, 0));
  b.stat.eps3 = dEps3;
  SFITDOPAR sPar;
  sPar.iIter = 1000;
  // NIST_LIST=<problem> lists the steps from the first start.
  if (std::getenv("NIST_LIST") != nullptr && std::string(std::getenv("NIST_LIST")) == p.cName &&
      iStart == 0)
    sPar.pIter = [](void*, const SFITITER& sIt) -> int {
      std::printf("%6d %14.8G %12G%s\n", sIt.iIter, sIt.sStat.chisq, sIt.sStat.lambda,
                  sIt.iLost != 0 ? " (step before taken back)" : "");
      return kFitStepGoOn;
    };
  SFITSUMMARY sRes;
  EXPECT_EQ(0, fitDo(d, b, sPar, &sRes, 0)) << p.cName;
  SRun r;
  r.nIter = sRes.nIter;
  r.iEnd = sRes.iEnd;
  r.dMin = 11;
  for (int j = 0; j < f.np; ++j) {
    r.dMin = std::min(r.dMin, Lre(b.psFF[0].val[j], s.cert[j]));
    r.dSigma = std::max(r.dSigma, std::fabs(b.psFF[0].val[j] - s.cert[j]) / s.sd[j]);
  }
  r.dRss = Lre(b.stat.chisq, s.dRss);
  // The standard deviations from the covariance the fit ended with, scaled
  // by the residual variance (the data have no errors).
  EXPECT_TRUE(sRes.bCovar) << p.cName;
  EXPECT_EQ(f.np, sRes.np) << p.cName;
  r.dSd = sRes.bCovar ? 11 : 0;
  for (int j = 0; sRes.bCovar && j < f.np; ++j) {
    const double v = sRes.vCovar[static_cast<std::size_t>(j) * (f.np + 1)];
    r.dSd = std::min(r.dSd, Lre(std::sqrt(v * sRes.dChisq / sRes.ndf), s.sd[j]));
  }
  return r;
}

TEST(FitNist, AllProblemsFromBothStarts) {
  std::string cTable = "problem    start  par-digits  rss-digits   sd-digits  iterations  end\n";
  for (const SProblem& p : kProblems) {
    for (int iStart = 0; iStart < 2; ++iStart) {
      const SRun r = RunNist(p, iStart);
      char c[128];
      std::snprintf(c, sizeof c, "%-10s %5d %11.1f %11.1f %11.1f %11d %4d\n", p.cName, iStart + 1,
                    r.dMin, r.dRss, r.dSd, r.nIter, r.iEnd);
      cTable += c;
      EXPECT_EQ(kFitEndConverged, r.iEnd) << p.cName << " start " << iStart + 1;
      EXPECT_GE(r.dMin, p.dFloor[iStart]) << p.cName << " start " << iStart + 1;
      EXPECT_GE(r.dRss, std::min(p.dFloor[iStart], p.dRssFloor))
          << p.cName << " start " << iStart + 1;
      // The standard deviations scale with the root of the residual sum:
      // they hold its digits at least, six where it has them.
      EXPECT_GE(r.dSd, std::min(6.0, p.dRssFloor)) << p.cName << " start " << iStart + 1;
    }
  }
  std::printf("%s", cTable.c_str());
}

// With the default tolerance no fit stops early without saying so: every
// one ends converged, within a small part of a standard deviation of the
// certified values (Lanczos1's deviations lie at the rounding of its data,
// so there it is the digits that count).
TEST(FitNist, DefaultToleranceNeverStopsEarly) {
  std::string cTable = "problem    start  par-digits   sigma  iterations\n";
  for (const SProblem& p : kProblems) {
    for (int iStart = 0; iStart < 2; ++iStart) {
      const SRun r = RunNist(p, iStart, SFITSTAT{}.eps3);
      char c[128];
      std::snprintf(c, sizeof c, "%-10s %5d %11.1f %7.2g %11d\n", p.cName, iStart + 1, r.dMin,
                    r.dSigma, r.nIter);
      cTable += c;
      EXPECT_EQ(kFitEndConverged, r.iEnd) << p.cName << " start " << iStart + 1;
      EXPECT_TRUE(r.dSigma < 0.05 || r.dMin >= 9) << p.cName << " start " << iStart + 1;
    }
  }
  std::printf("%s", cTable.c_str());
}

// NIST Filip (linear: a polynomial of degree 10 in x from -9 to -3) through
// the engine from zero: its curvature is far too ill-conditioned for the
// normal equations, so the steps and the covariance come from the QR
// factor of the Jacobian.
TEST(FitNist, FilipThroughTheEngine) {
  const char* cDir = std::getenv("HV_TEST_DATA");
  std::ifstream in(std::string(cDir != nullptr ? cDir : HV_DEF_TEST_DATA) +
                   "/nist-linear/Filip.dat");
  std::vector<double> vCert, vSd, x, y;
  double dRss = 0;
  bool bData = false;
  for (std::string cLine; std::getline(in, cLine);) {
    std::istringstream ls(cLine);
    std::string w;
    ls >> w;
    if (bData) {
      double a = 0, b = 0;
      if (std::istringstream(cLine) >> a >> b) y.push_back(a), x.push_back(b);
    } else if (w.size() >= 2 && w[0] == 'B' && std::isdigit(static_cast<unsigned char>(w[1]))) {
      double a = 0, b = 0;
      if (ls >> a >> b) vCert.push_back(a), vSd.push_back(b);
    } else if (w == "Residual") {
      int nDf = 0;
      if (ls >> nDf >> dRss) continue;
    } else if (w == "Data:") {
      ls >> w;
      bData = w == "y";
    }
  }
  ASSERT_EQ(11u, vCert.size());
  ASSERT_EQ(82u, x.size());
  ASSERT_GT(dRss, 0);
  SFITFCT f;
  ASSERT_EQ(0, fitFctBuiltin(kFitTypePoly, 11, 0, f, 0));
  SFITFCTBLK b;
  ASSERT_EQ(0, fitFctBlkFctPut(b, f, 0));
  SFITDATA d;
  ASSERT_EQ(0, fitDataBuild({.x = x, .y = y}, d, 0));
  b.stat.eps3 = 1e-14;
  SFITSUMMARY r;
  ASSERT_EQ(0, fitDo(d, b, {.iIter = 100}, &r, 0));
  EXPECT_EQ(kFitEndConverged, r.iEnd);
  EXPECT_GE(Lre(r.dChisq, dRss), 7);
  ASSERT_TRUE(r.bCovar);
  for (int j = 0; j < 11; ++j) {
    EXPECT_GE(Lre(b.psFF[0].val[j], vCert[j]), 7) << j;
    const double dSd = std::sqrt(r.vCovar[static_cast<std::size_t>(j) * 12] * r.dChisq / r.ndf);
    EXPECT_GE(Lre(dSd, vSd[j]), 6) << j;
  }
  std::printf(
      "Filip: %.1f digits, %d iterations\n",
      [&] {
        double dMin = 11;
        for (int j = 0; j < 11; ++j) dMin = std::min(dMin, Lre(b.psFF[0].val[j], vCert[j]));
        return dMin;
      }(),
      r.nIter);
}

}  // namespace
}  // namespace hv
