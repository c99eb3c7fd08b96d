// A histogram of a million channels with error bars written to a PostScript
// file, open to close (file size reported), and the tick and number choice
// of axes, which runs for every axis of every plot drawn.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/gaxis.h"
#include "graphics/graphics.h"

namespace {

double FileSize(const std::string& c) {
  struct stat s {};
  return stat(c.c_str(), &s) == 0 ? static_cast<double>(s.st_size) : 0;
}

void BM_PSHistoErrors(benchmark::State& state) {
  using namespace hv;
  const int n = static_cast<int>(state.range(0));
  std::vector<double> dEdges(static_cast<std::size_t>(n) + 1), dCont(n), dErr(n);
  for (int i = 0; i <= n; ++i) dEdges[i] = i;
  for (int i = 0; i < n; ++i) {
    const double x = (i - 0.6 * n) / (0.05 * n);
    dCont[i] = std::round(200 + 800 * std::exp(-0.5 * x * x) + 40 * ((i * 7919) % 101) / 101.0);
    dErr[i] = std::sqrt(dCont[i]);
  }
  const std::string cFile = (std::filesystem::temp_directory_path() /
                             ("hv_histo_bench_" + std::to_string(getpid()) + ".eps"))
                                .string();
  GHD sHd;
  if (_GInit(&sHd, 0) != 0) state.SkipWithError("init");
  const double dWdw[4] = {0, 0, 20, 15}, dLim[4] = {0, static_cast<double>(n), 0, 1200},
               dFld[4] = {2, 2, 16, 11};
  const int iAx[2] = {1, 1};
  double dBytes = 0;
  int iRc = 0;
  for (auto _ : state) {
    GWDW* pW = _GOpnWdw(cFile.c_str(), "bench", dWdw, G_CM, &iRc);
    if (pW == nullptr || _GScale(pW, dLim, iAx, 2, 1) != 0 ||
        _GScale(pW, dFld, nullptr, 0, 2) != 0 || _GScale(pW, nullptr, nullptr, 0, 0) != 0) {
      state.SkipWithError("window");
      break;
    }
    iRc = _GHisto(pW, dEdges.data(), dCont.data(), dErr.data(), dErr.data(), n, 0);
    if (_GClsWdw("bench", 0) != 0 || iRc != 0) {
      state.SkipWithError("drawing failed");
      break;
    }
    dBytes = FileSize(cFile);
  }
  state.counters["bytes"] = dBytes;
  state.counters["per_channel"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  _GTerm(&sHd, 0);
  _pGHd = nullptr;
  std::filesystem::remove(cFile);
}
BENCHMARK(BM_PSHistoErrors)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ticks and number texts of a linear and a logarithmic axis.
void BM_AxisTicksAndNumbers(benchmark::State& state) {
  using namespace hv;
  std::vector<GAXNUM> lNum;
  int iExp = 0;
  double dLo = 0;
  for (auto _ : state) {
    GAXTIC s;
    s.lower = dLo, s.upper = 20000 + dLo, s.length = 15;
    GAXTIC t;
    t.lower = 1e-3 * (1 + dLo), t.upper = 1e4, t.length = 15;
    if (_GAxLinTic(&s, 0) != 0 || GAxNumbers(s, 0, lNum, &iExp) != 0 || _GAxLogTic(&t, 0) != 0 ||
        GAxNumbers(t, 0, lNum, &iExp) != 0) {
      state.SkipWithError("ticks failed");
      break;
    }
    benchmark::DoNotOptimize(lNum.data());
    dLo = dLo < 100 ? dLo + 1 : 0;
  }
}
BENCHMARK(BM_AxisTicksAndNumbers);

// A whole axis measured (the layout pass of a plot): ticks, numbers and
// title through the stroke font.
void BM_AxisMeasure(benchmark::State& state) {
  using namespace hv;
  GAXIS a;
  a.text.height = 0.4;
  a.tic.lower = 0, a.tic.upper = 0.005, a.tic.length = 15;
  (void)_Gstral(12, &a.text.text);
  std::snprintf(a.text.text.text.get(), 13, "Energy (MeV)");
  for (auto _ : state) {
    if (_GAxLin(nullptr, &a, G_AX_MEASURE | 1 | G_AX_NUM_RIGHT | G_AX_CENTRED) != 0) {
      state.SkipWithError("measure failed");
      break;
    }
    benchmark::DoNotOptimize(a.res);
  }
}
BENCHMARK(BM_AxisMeasure);

}  // namespace
