// The least-squares engine on the peer comparison's peak spectra (files of
// gen_data.py peaks: 100,000 channels, 5, 20 or 50 Gaussians on a linear
// background, start values from the json): the whole fit from the common
// start values with the relative chi-square tolerance 1e-5, and one
// curvature sum (derivatives and the 62 x 62 matrix) alone. The second
// argument 1 computes the peaks out to where they vanish in doubles
// (kFitFctFullTails), the reference for the tails the peaks leave out. With
// --benchmark_format=json the counters give the fit's iterations and
// chi-square for the side-by-side table of the peers' fit_peaks.py.
//
// The data directory is BENCH_DATA, else build-bench/peers/data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fit/fitlsq.h"

namespace {

struct SSet {
  std::vector<double> x, y, e, start;  // start: b0, b1, then area, pos, fwhm per peak
};

SSet Load(const std::string& cName) {
  const char* cDir = std::getenv("BENCH_DATA");
  const std::string cBase =
      std::string(cDir != nullptr ? cDir : "build-bench/peers/data") + "/" + cName;
  SSet s;
  std::ifstream dat(cBase + ".dat");
  for (double a, b, c; dat >> a >> b >> c;) s.x.push_back(a), s.y.push_back(b), s.e.push_back(c);
  std::ifstream js(cBase + ".json");
  std::stringstream ss;
  ss << js.rdbuf();
  const std::string cJson = ss.str();
  const std::size_t iStart = cJson.find("\"start\"");
  if (iStart == std::string::npos) return s;
  const std::string cRest = cJson.substr(iStart, cJson.find("\"sum_y\"", iStart) - iStart);
  // The values of the keys b0, b1, area, pos, fwhm in their order.
  for (std::size_t i = cRest.find('"'); i != std::string::npos; i = cRest.find('"', i + 1)) {
    const std::size_t j = cRest.find('"', i + 1);
    if (j == std::string::npos) break;
    const std::string cKey = cRest.substr(i + 1, j - i - 1);
    i = j;
    if (cKey != "b0" && cKey != "b1" && cKey != "area" && cKey != "pos" && cKey != "fwhm") continue;
    s.start.push_back(std::strtod(cRest.c_str() + cRest.find(':', j) + 1, nullptr));
  }
  return s;
}

const SSet& Set(int k) {
  static const SSet s5 = Load("peaks_M100000_K5"), s20 = Load("peaks_M100000_K20"),
                    s50 = Load("peaks_M100000_K50");
  return k == 5 ? s5 : k == 20 ? s20 : s50;
}

bool Setup(const SSet& s, hv::SFITDATA& d, hv::SFITFCTBLK& b, bool bFullTails) {
  if (s.x.empty() || s.start.size() < 5) return false;
  if (hv::fitDataBuild({.x = s.x, .y = s.y, .ylo = s.e, .yhi = s.e}, d, 0) != 0) return false;
  if (hv::fitDataErr(d, 1, 0) != 0) return false;
  hv::SFITFCT bg, pk;
  const int np = static_cast<int>(s.start.size()) - 2;
  if (hv::fitFctBuiltin(hv::kFitTypePoly, 2, 0, bg, 0) != 0) return false;
  if (hv::fitFctBuiltin(hv::kFitTypeGauss, np, 3, pk, 0) != 0) return false;
  bg.val = {s.start[0], s.start[1]};
  pk.val.assign(s.start.begin() + 2, s.start.end());
  if (bFullTails) pk.status |= hv::kFitFctFullTails;
  b = hv::SFITFCTBLK{};
  b.status |= hv::kFitBlkKeep;
  return hv::fitFctBlkFctPut(b, bg, 0) == 0 && hv::fitFctBlkFctPut(b, pk, 0) == 0;
}

void BM_FitPeaks(benchmark::State& st) {
  const SSet& s = Set(static_cast<int>(st.range(0)));
  int nIter = 0;
  double dChi = 0;
  for (auto _ : st) {
    st.PauseTiming();
    hv::SFITDATA d;
    hv::SFITFCTBLK b;
    if (!Setup(s, d, b, st.range(1) != 0)) {
      st.SkipWithError("no data: run gen_data.py peaks 100000 5|20|50 into BENCH_DATA");
      return;
    }
    if (const char* c = std::getenv("FIT_EPS3"); c != nullptr) b.stat.eps3 = std::atof(c);
    st.ResumeTiming();
    hv::SFITDOPAR sPar;
    sPar.iIter = 1000;
    if (std::getenv("FIT_LIST") != nullptr)  // a line per step
      sPar.pIter = [](void*, const hv::SFITITER& sIt) -> int {
        std::printf("%6d %14.8G %12G\n", sIt.iIter, sIt.sStat.chisq, sIt.sStat.lambda);
        return hv::kFitStepGoOn;
      };
    hv::SFITSUMMARY r;
    if (hv::fitDo(d, b, sPar, &r, 0) != 0) st.SkipWithError("fit failed");
    nIter = r.nIter;
    dChi = b.stat.chisq;
    if (std::getenv("FIT_DIGITS") != nullptr) {  // chi-square and parameters in full
      std::printf("chisq %.17g\n", dChi);
      for (const hv::SFITFCT& f : b.psFF)
        for (double v : f.val) std::printf("  %.17g\n", v);
    }
  }
  // Not "iterations": the JSON output has a field of that name already (the
  // benchmark's own repetitions). The chi-square in full, to compare digits.
  st.counters["iterations_hv"] = nIter;
  st.counters["chisq"] = dChi;
}
BENCHMARK(BM_FitPeaks)
    ->ArgsProduct({{5, 20, 50}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_Curvature(benchmark::State& st) {
  const SSet& s = Set(static_cast<int>(st.range(0)));
  hv::SFITDATA d;
  hv::SFITFCTBLK b;
  if (!Setup(s, d, b, st.range(1) != 0)) {
    st.SkipWithError("no data");
    return;
  }
  for (auto _ : st) {
    if (hv::fitDataFctBlkDeriv(d, b, 0) != 0 || hv::fitDataFctBlkCurv(d, b, 0) != 0)
      st.SkipWithError("failed");
    benchmark::DoNotOptimize(b.alpha.data());
  }
}
BENCHMARK(BM_Curvature)->ArgsProduct({{5, 20, 50}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
