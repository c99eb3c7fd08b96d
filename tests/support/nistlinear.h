// The NIST StRD linear regression problems with one predictor (data in
// tests/data/nist-linear): the certified coefficients of the powers of x
// with their standard deviations, the residual standard deviation and the
// data, and the score of a result: its number of correct significant digits.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hv::test {

// The ten problems: a straight line, a quadratic, two lines without a
// constant term, the 10th-degree Filip and five 5th-degree Wampler sets.
inline constexpr const char* kNistLinear[] = {"Norris",   "Pontius",  "NoInt1",   "NoInt2",
                                              "Filip",    "Wampler1", "Wampler2", "Wampler3",
                                              "Wampler4", "Wampler5"};

struct SNistLinear {
  std::vector<double> cert, sd;  // by power of x; an absent B_k (no constant term) is NaN
  double dResSd = std::nan("");  // residual standard deviation
  std::vector<double> x, y;
};

// An empty record when the file cannot be read.
inline SNistLinear ReadNistLinear(const std::string& cName) {
  const char* cDir = std::getenv("HV_TEST_DATA");
  std::ifstream in(std::string(cDir != nullptr ? cDir : HV_DEF_TEST_DATA) + "/nist-linear/" +
                   cName + ".dat");
  SNistLinear s;
  std::string cLine;
  bool bData = false;
  while (std::getline(in, cLine)) {
    std::istringstream ls(cLine);
    std::string w;
    ls >> w;
    if (bData) {
      double y = 0, x = 0;
      if (std::istringstream(cLine) >> y >> x) s.y.push_back(y), s.x.push_back(x);
    } else if (w.size() >= 2 && w[0] == 'B' && std::isdigit(static_cast<unsigned char>(w[1]))) {
      const std::size_t k = std::stoul(w.substr(1));
      double c = 0, e = 0;
      if (ls >> c >> e) {
        if (s.cert.size() < k + 1)
          s.cert.resize(k + 1, std::nan("")), s.sd.resize(k + 1, std::nan(""));
        s.cert[k] = c;
        s.sd[k] = e;
      }
    } else if (w == "Standard") {  // "Standard Deviation" of the residuals, after "Residual"
      std::string cWord;
      double d = 0;
      if (ls >> cWord >> d) s.dResSd = d;
    } else if (w == "Data:") {
      std::string cFirst;
      bData = (ls >> cFirst) && cFirst == "y";
    }
  }
  return s;
}

// Correct significant digits of dGot: the log relative error against dWant,
// or the log absolute error where dWant is 0; at most 15.
inline double NistDigits(double dWant, double dGot) {
  const double dErr = dWant != 0 ? std::fabs(dGot - dWant) / std::fabs(dWant) : std::fabs(dGot);
  return dErr > 0 ? std::fmin(15.0, -std::log10(dErr)) : 15.0;
}

}  // namespace hv::test
