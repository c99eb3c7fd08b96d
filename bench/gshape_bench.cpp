// Error bars into a PostScript file: the cost of one bar, from the points in
// logical units to the text written.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/graphics.h"

namespace {

// Times _GErrBar on vertical bars drawn into an EPS file in the temporary directory. The points
// are computed and the window is opened and scaled before the loop, so an iteration covers just
// one call that draws the n bars into that same window.
void BM_ErrBarVertical(benchmark::State& state) {
  using namespace hv;
  const int n = static_cast<int>(state.range(0));
  std::vector<double> dX(n), dY(n), dLo(n), dUp(n);
  for (int i = 0; i < n; ++i) {
    dX[i] = 0.5 + 99.0 * i / n;
    dY[i] = 10 + 70 * ((i * 7919) % 1000) / 1000.0;
    dLo[i] = 1 + (i % 5);
    dUp[i] = 2 + (i % 3);
  }
  const std::string cFile =
      (std::filesystem::temp_directory_path() / ("hv_errbar_bench_" + std::to_string(getpid()) + ".eps"))
          .string();
  GHD sHd;
  if (_GInit(&sHd, 0) != 0) state.SkipWithError("init");
  const double dWdw[4] = {0, 0, 20, 15}, dLim[4] = {0, 100, 0, 100}, dFld[4] = {2, 2, 16, 11};
  const int iAx[2] = {1, 1};
  int iRc = 0;
  GWDW* pW = _GOpnWdw(cFile.c_str(), "bench", dWdw, G_CM, &iRc);
  // The || chain stops at a null window before _GScale sees it. Limits go in first (1), then the
  // field (2), then the call without data (0).
  if (pW == nullptr || _GScale(pW, dLim, iAx, 2, 1) != 0 || _GScale(pW, dFld, nullptr, 0, 2) != 0 ||
      _GScale(pW, nullptr, nullptr, 0, 0) != 0) {
    state.SkipWithError("window");
    return;
  }
  for (auto _ : state) {
    iRc = _GErrBar(pW, dX.data(), dY.data(), dLo.data(), dUp.data(), n, G_ERRBAR_VERT);
    benchmark::DoNotOptimize(iRc);
  }
  if (iRc != 0) state.SkipWithError("_GErrBar failed");
  state.SetItemsProcessed(state.iterations() * n);
  // Rate plus invert turns bars per second into seconds per bar.
  state.counters["per_bar"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // sHd is a local, so the global header pointer is cleared before it goes out of scope.
  _GTerm(&sHd, 0);
  _pGHd = nullptr;
  std::filesystem::remove(cFile);
}
BENCHMARK(BM_ErrBarVertical)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
