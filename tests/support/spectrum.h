// Counting spectra with known peaks for the peak search tests: Gaussians
// (area, position, FWHM) on a falling straight line, Poisson counts from a
// seeded generator whose numbers are the same on every platform.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace hv::test {

struct SSpectrum {
  std::vector<double> x, y, dy;
  std::vector<double> area, pos, fwhm;
  double b0 = 50, b1 = 0;
};

// The model value at x.
inline double SpectrumModel(const SSpectrum& s, double x) {
  double v = s.b0 + s.b1 * x;
  for (std::size_t k = 0; k < s.pos.size(); ++k) {
    const double d = (x - s.pos[k]) / s.fwhm[k];
    v += s.area[k] * 0.9394372786996513 / s.fwhm[k] * std::exp(-2.772588722239781 * d * d);
  }
  return v;
}

// m channels 0..m-1, k peaks of heights 100..1000 and FWHM (8..16) m/1000,
// one in each k-th of the range; errors sqrt(max(y, 1)).
inline SSpectrum Spectrum(int m, int k, uint64_t iSeed) {
  std::mt19937_64 r(iSeed);
  const auto U = [&r] { return static_cast<double>(r() >> 11) * 0x1p-53; };
  const auto Normal = [&] {
    const double u1 = U(), u2 = U();
    return std::sqrt(-2 * std::log(1 - u1)) * std::cos(6.283185307179586 * u2);
  };
  SSpectrum s;
  s.b1 = -30.0 / m;
  const double dScale = m / 1000.0;
  for (int j = 0; j < k; ++j) {
    s.pos.push_back((j + 0.5 + 0.3 * (U() - 0.5)) * m / k);
    s.fwhm.push_back((8 + 8 * U()) * dScale);
    s.area.push_back((100 + 900 * U()) * s.fwhm.back() * 1.0644670194312262);
  }
  for (int i = 0; i < m; ++i) {
    const double mu = SpectrumModel(s, i);
    double c;
    if (mu < 64) {  // inversion
      const double u = U();
      double p = std::exp(-mu), f = p;
      int n = 0;
      while (u > f && n < 1000) p *= mu / ++n, f += p;
      c = n;
    } else {
      c = std::max(0.0, std::floor(mu + std::sqrt(mu) * Normal() + 0.5));
    }
    s.x.push_back(i);
    s.y.push_back(c);
    s.dy.push_back(std::sqrt(std::max(c, 1.0)));
  }
  return s;
}

// The spectrum as a plot file: a title line, the column list, the rows.
inline std::string SpectrumText(const SSpectrum& s) {
  std::string c = "'spectrum'\nH: x y d\n";
  char cRow[96];
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    std::snprintf(cRow, sizeof cRow, "%.0f %.0f %.6g\n", s.x[i], s.y[i], s.dy[i]);
    c += cRow;
  }
  return c;
}

}  // namespace hv::test
