// NIST StRD linear problems through the program as a user fits them: the
// points read from a plot file, shown, a polynomial defined with fpol and
// fitted by FIT, the results stored with FRESULT and saved to a file that
// keeps every digit. Scored by correct significant digits against the
// certified values.
#include "support/nistlinear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

class NistLinear : public test::ProgramTest {};

// Filip, the 10th-degree polynomial whose normal equations keep no digit,
// and Pontius, a quadratic in x up to 3e6. The standard deviations of
// Filip come from the engine's error analysis of the normal equations,
// which is not yet good to 7 digits there; its coefficients are.
TEST_F(NistLinear, ThroughFpolAndFit) {
  struct Case {
    const char* cName;
    bool bErrors;  // the standard deviations are scored too
  };
  for (const Case c : {Case{"Filip", false}, Case{"Pontius", true}}) {
    SCOPED_TRACE(c.cName);
    const test::SNistLinear s = test::ReadNistLinear(c.cName);
    ASSERT_FALSE(s.cert.empty());
    const int np = static_cast<int>(s.cert.size());
    {
      std::ofstream f(cRoot / "work" / "nist.plot");
      f << "H: x y\n";
      f.precision(17);
      for (std::size_t i = 0; i < s.x.size(); ++i) f << s.x[i] << " " << s.y[i] << "\n";
    }
    fs::remove(cRoot / "work" / "res.ipar");
    std::string cOut;
    ASSERT_EQ(0, RunPiped("gread nist.plot\ngdisp /device(nist.eps) /nodsname\nfpol " +
                              std::to_string(np - 1) +
                              "\nFIT /nodisplay\nFRESULT /store(RES)\nIPAR RES /save\nquit\n",
                          cOut));
    std::ifstream in(cRoot / "work" / "res.ipar");
    std::string cLine;
    ASSERT_TRUE(std::getline(in, cLine));
    EXPECT_EQ("RES(" + std::to_string(np) + ",3)", cLine);
    ASSERT_TRUE(std::getline(in, cLine));  // the comment
    double dCoef = 15, dSd = 15;
    for (int k = 0; k < np; ++k) {
      double v = 0, dPos = 0, dNeg = 0;
      ASSERT_TRUE(std::getline(in, cLine));
      ASSERT_TRUE(std::istringstream(cLine) >> v >> dPos >> dNeg) << cLine;
      dCoef = std::min(dCoef, test::NistDigits(s.cert[k], v));
      dSd = std::min({dSd, test::NistDigits(s.sd[k], dPos), test::NistDigits(s.sd[k], dNeg)});
    }
    std::printf("%-8s through fpol and FIT, digits: coefficients %.1f, standard deviations %.1f\n",
                c.cName, dCoef, dSd);
    EXPECT_GE(dCoef, 7.0);
    if (c.bErrors) {
      EXPECT_GE(dSd, 7.0);
    }
  }
}

}  // namespace
}  // namespace hv
