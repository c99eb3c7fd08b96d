// The PostScript number formatters: FmtG against the "%G" conversion of
// formatted output (the same text for every kind of double), FmtRes at the
// file's resolution of 1E-04 cm.
#include "graphics/ps/psfmt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace hv::ps {
namespace {

std::string Printf(double d) {
  char c[64];
  std::snprintf(c, sizeof c, "%G", d);
  return c;
}

std::string Fast(double d) {
  char c[kFmtGMax + 8];
  char* p = FmtG(c, d);
  EXPECT_LE(p - c, kFmtGMax) << Printf(d);
  return std::string(c, p);
}

// Counts the mismatches and shows the first few.
int Compare(const std::vector<double>& dVals) {
  int nBad = 0;
  for (double d : dVals) {
    const std::string cWant = Printf(d), cGot = Fast(d);
    if (cWant != cGot && ++nBad <= 5)
      ADD_FAILURE() << "value " << std::hexfloat << d << ": printf \"" << cWant << "\", got \""
                    << cGot << '"';
  }
  return nBad;
}

TEST(PSFormat, SpecialValues) {
  const double dInf = std::numeric_limits<double>::infinity();
  const double dNan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> d = {0.0,
                                 -0.0,
                                 1,
                                 -1,
                                 10,
                                 100000,
                                 999999,
                                 1000000,
                                 1e6 - 0.5,
                                 999999.5,
                                 999999.4999,
                                 0.0001,
                                 0.00001,
                                 0.000099999949,
                                 0.0000999995,
                                 1.5,
                                 2.5,
                                 0.125,
                                 1.0000005,
                                 1.0000015,
                                 123456.5,
                                 1234565,
                                 1234575,
                                 12.34565,
                                 0.1,
                                 0.2,
                                 0.3,
                                 1.0 / 3,
                                 2.0 / 3,
                                 56.69291338582678,
                                 538.5826771653543,
                                 DBL_MAX,
                                 -DBL_MAX,
                                 DBL_MIN,
                                 DBL_TRUE_MIN,
                                 -DBL_TRUE_MIN,
                                 1e100,
                                 1e-100,
                                 1e-300,
                                 9.999995e99,
                                 9.9999949e-5,
                                 dInf,
                                 -dInf,
                                 dNan,
                                 -dNan,
                                 1e21,
                                 1e22,
                                 123e-310,
                                 0.017638888888888888,
                                 0.07055555555555555,
                                 4.571428571428571,
                                 11.24,
                                 21.48};
  EXPECT_EQ(0, Compare(d));
  EXPECT_EQ("1E+06", Fast(1e6));
  EXPECT_EQ("1E-05", Fast(1e-5));
  EXPECT_EQ("-0", Fast(-0.0));
  EXPECT_EQ("INF", Fast(dInf));
}

// Random doubles over the whole range, values of every decade, integers,
// decimal halfway cases at the sixth digit and their neighbours.
TEST(PSFormat, LargeTableMatchesPrintf) {
  std::mt19937_64 sGen(20240607);
  std::vector<double> d;
  std::uniform_int_distribution<uint64_t> sBits;
  for (int i = 0; i < 200000; ++i) {  // any bit pattern: all magnitudes, subnormals, NaNs
    uint64_t u = sBits(sGen);
    double v;
    std::memcpy(&v, &u, sizeof v);
    d.push_back(v);
  }
  std::uniform_real_distribution<double> sMant(1, 10);
  for (int e = -30; e <= 30; ++e)
    for (int i = 0; i < 2000; ++i) {
      const double v = sMant(sGen) * std::pow(10.0, e);
      d.push_back(i % 2 ? v : -v);
    }
  for (int i = -200000; i <= 200000; i += 7) d.push_back(i);
  for (long i = 1; i < 100000000000L; i = i * 3 + 1) d.push_back(static_cast<double>(i));
  std::uniform_int_distribution<int> sDig(100000, 999999);
  for (int e = -12; e <= 12; ++e)
    for (int i = 0; i < 2000; ++i) {
      // d1.d2..d6 5 x 10^e: a tie in decimal, rarely one in binary.
      const double v = (sDig(sGen) * 10 + 5) * std::pow(10.0, e - 6);
      d.push_back(v);
      d.push_back(std::nextafter(v, 0.0));
      d.push_back(std::nextafter(v, 1e300));
    }
  for (int i = 0; i < 4096; ++i) d.push_back(i / 64.0 + 0.5 / 64);  // exact binary ties
  EXPECT_EQ(0, Compare(d));
}

std::string Res(double d) {
  char c[kFmtGMax + 8];
  char* p = FmtRes(c, d);
  EXPECT_LE(p - c, kFmtGMax) << Printf(d);
  return std::string(c, p);
}

TEST(PSFormat, ResolutionTable) {
  const double dInf = std::numeric_limits<double>::infinity();
  struct Case {
    double d;
    const char* cWant;
  };
  const Case cCases[] = {
      {0, "0"},
      {-0.0, "0"},
      {-0.00004, "0"},  // no "-0"
      {0.00006, "0.0001"},
      {-0.00006, "-0.0001"},
      {1, "1"},
      {2.25984, "2.2598"},
      {2.25986, "2.2599"},
      {12.30001, "12.3"},
      {0.0176389, "0.0176"},
      {10.05, "10.05"},
      {-3.00004, "-3"},
      {9.99996, "10"},  // carried into the integer part
      {99999999.99996, "100000000"},
      {12345678.9, "12345678.9"},
      {2e8, "2E+08"},  // beyond the resolution's range: the "%G" form
      {-1e300, "-1E+300"},
      {dInf, "INF"},
  };
  for (const Case& c : cCases) EXPECT_EQ(c.cWant, Res(c.d)) << Printf(c.d);
}

// Every value in range reads back within half a unit of the resolution,
// with at most four decimals, no trailing zero and no "-0".
TEST(PSFormat, ResolutionReadsBackWithinHalfAUnit) {
  std::mt19937_64 sGen(7);
  std::vector<double> d;
  for (int e = -6; e <= 7; ++e) {
    std::uniform_real_distribution<double> sVal(-std::pow(10.0, e), std::pow(10.0, e));
    for (int i = 0; i < 20000; ++i) d.push_back(sVal(sGen));
  }
  for (int i = -20000; i <= 20000; ++i) d.push_back(i * 0.5e-4);  // ties and their neighbours
  int nBad = 0;
  for (double v : d) {
    const std::string c = Res(v);
    const std::size_t iDot = c.find('.');
    const bool bForm = c != "-0" && c.find('E') == std::string::npos &&
                       (iDot == std::string::npos || (c.size() - iDot - 1 <= 4 && c.back() != '0'));
    if ((!bForm || !(std::fabs(std::strtod(c.c_str(), nullptr) - v) <= 0.5e-4 * (1 + 1e-9))) &&
        ++nBad <= 5)
      ADD_FAILURE() << std::hexfloat << v << " written \"" << c << '"';
  }
  EXPECT_EQ(0, nBad);
}

}  // namespace
}  // namespace hv::ps
