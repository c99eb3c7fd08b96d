// The peak search alone on the peer comparison's 20-peak spectra (gen_data.py
// peaks: 1,000 and 100,000 channels of counts): the search with the FWHM
// given (the direct sums for 1,000 channels, the running sums for 100,000,
// where the peaks are 800 to 1,600 channels wide) and with the width
// estimated from the data. Time per channel should not depend on the width.
//
// The data directory is BENCH_DATA, else build-bench/peers/data.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fit/fndpeak.h"

namespace {

struct SSet {
  std::vector<double> x, y;
};

SSet Load(const std::string& cName) {
  const char* cDir = std::getenv("BENCH_DATA");
  std::ifstream dat(std::string(cDir != nullptr ? cDir : "build-bench/peers/data") + "/" + cName +
                    ".dat");
  SSet s;
  for (double a, b, c; dat >> a >> b >> c;) s.x.push_back(a), s.y.push_back(b);
  return s;
}

void Search(benchmark::State& st, const char* cName, double dFwhm) {
  const SSet s = Load(cName);
  if (s.x.empty()) {
    st.SkipWithError("no data: run gen_data.py peaks first");
    return;
  }
  const int n = static_cast<int>(s.x.size());
  std::vector<double> smooth(s.x.size()), deriv(s.x.size()), peaks(6 * 20);
  int nFound = 0;
  for (auto _ : st) {
    double par[6] = {1, dFwhm, 0, 25, -1e300, 1e300};
    nFound =
        hv::fndpeak(s.x.data(), s.y.data(), smooth.data(), deriv.data(), n, par, peaks.data(), 20);
    benchmark::DoNotOptimize(peaks.data());
  }
  st.counters["found"] = nFound;
  st.SetItemsProcessed(st.iterations() * n);
}

BENCHMARK_CAPTURE(Search, M1000_K20_fwhm12, "peaks_M1000_K20", 12.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Search, M100000_K20_fwhm1200, "peaks_M100000_K20", 1200.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, M100000_K20_estimated, "peaks_M100000_K20", 0.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
