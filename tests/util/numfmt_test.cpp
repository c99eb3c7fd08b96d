// Numbers written for reading back: against printf's "%G" and "%.<k>G" on
// hand-picked and random doubles, every text reads back as its double.
#include "util/numfmt.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace hv {
namespace {

std::string Exact(double d) {
  char c[kFmtGExactMax + 1];
  char* e = FmtGExact(c, d);
  return std::string(c, e);
}

// What the text must be: "%G" when it reads back, else "%.kG" for the
// smallest such k.
std::string Want(double d) {
  char c[64];
  for (int k = 6; k <= 17; ++k) {
    std::snprintf(c, sizeof c, "%.*G", k, d);
    if (std::strtod(c, nullptr) == d || std::isnan(d)) return c;
  }
  return c;
}

TEST(NumFmt, AgreesWithPrintfAndReadsBack) {
  const double cCases[] = {0.0,     -0.0,           1.0,        -1.5,     0.1,
                           1.0 / 3, 123456,         1234567,    1e6,      999999.5,
                           1e-4,    1.2345e-5,      2.5e-5,     100,      1e15,
                           1e22,    DBL_MAX,        -DBL_MAX,   DBL_MIN,  4.9e-324,
                           1e-320,  0.000123456789, 98765.4321, INFINITY, -INFINITY};
  for (double d : cCases) EXPECT_EQ(Want(d), Exact(d)) << d;
  std::mt19937_64 sGen(17);
  std::uniform_int_distribution<uint64_t> sBits;
  std::uniform_real_distribution<double> sReal(-1e4, 1e4);
  for (int i = 0; i < 20000; ++i) {
    uint64_t u = sBits(sGen);
    double d;
    std::memcpy(&d, &u, sizeof d);
    if (std::isnan(d)) continue;
    const double e = i % 2 ? d : std::round(sReal(sGen) * 1000) / 1000;  // short decimals too
    const std::string c = Exact(e);
    ASSERT_EQ(Want(e), c) << e;
    ASSERT_EQ(e, std::strtod(c.c_str(), nullptr)) << c;
  }
  EXPECT_EQ("NAN", Exact(NAN));
}

}  // namespace
}  // namespace hv
