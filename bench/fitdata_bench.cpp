// The fit data path that runs before every fit, on a 10^7-point spectrum:
// the hand-over of the displayed points, the merge of three fit windows, and
// the errors and transforms into the fit scale; beside it one pass of a
// Gaussian model with its chi-square over the same points, the least a fit
// iteration costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <list>
#include <vector>

#include "fit/fitdata.h"

namespace {

constexpr int kN = 10'000'000;

struct Spectrum {
  Spectrum() : x(kN), y(kN), e(kN) {
    for (int i = 0; i < kN; ++i) {
      x[i] = i;
      const double d = (i - 0.5 * kN) / (0.05 * kN);
      y[i] = 10.0 + 1000.0 * std::exp(-0.5 * d * d) + (i % 7);
      e[i] = std::sqrt(y[i]);
    }
  }
  std::vector<double> x, y, e;
};

const Spectrum& Data() {
  static const Spectrum s;
  return s;
}

hv::SFITDATA Built(uint32_t iFlag, int iScale) {
  const Spectrum& s = Data();
  hv::SFITDATA d;
  (void)hv::fitDataBuild(
      {.x = s.x, .y = s.y, .ylo = s.e, .yhi = s.e, .flag = iFlag, .scale = {1, iScale}}, d, 0);
  return d;
}

// Three windows over 60 % of the points, two of them overlapping.
std::list<hv::SFITWDWNODE> Windows() {
  std::list<hv::SFITWDWNODE> l;
  const double dLim[3][2] = {{0.1 * kN, 0.3 * kN}, {0.25 * kN, 0.5 * kN}, {0.7 * kN, 0.85 * kN}};
  for (const auto& w : dLim) {
    hv::SFITWDWNODE& n = l.emplace_back();
    n.sWdw.nDim = 2;
    n.sWdw.lim[0][0] = w[0];
    n.sWdw.lim[0][1] = w[1];
    n.sWdw.lim[1][0] = 2.2250738585072014e-308;  // zero suppression as FIT does
  }
  return l;
}

void BM_Build(benchmark::State& st) {
  const Spectrum& s = Data();
  for (auto _ : st) {
    hv::SFITDATA d;
    benchmark::DoNotOptimize(hv::fitDataBuild({.x = s.x, .y = s.y, .ylo = s.e, .yhi = s.e}, d, 0));
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kN);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);

void BM_MergeThreeWindows(benchmark::State& st) {
  const hv::SFITDATA d = Built(0, hv::kFitScaleLin);
  const std::list<hv::SFITWDWNODE> l = Windows();
  for (auto _ : st) {
    hv::SFITDATA f;
    benchmark::DoNotOptimize(hv::fitDataWdwListMerge(d, l, f, 0));
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kN);
}
BENCHMARK(BM_MergeThreeWindows)->Unit(benchmark::kMillisecond);

// What FIT does with the data before its first step: merge, errors of x
// and y, both into the fit scale with their errors. Arg: the y axis scale
// (1 linear, 2 logarithmic).
void BM_PrepareFitData(benchmark::State& st) {
  const int iScale = static_cast<int>(st.range(0));
  const hv::SFITDATA d = Built(hv::kFitDataAxes, iScale);
  const std::list<hv::SFITWDWNODE> l = Windows();
  for (auto _ : st) {
    hv::SFITDATA f;
    int iRc = hv::fitDataWdwListMerge(d, l, f, 0);
    iRc |= hv::fitDataErr(f, 0, 0);
    iRc |= hv::fitDataErr(f, 1, 0);
    iRc |= hv::fitDataScale(f, 0, hv::kFitWithErrors);
    iRc |= hv::fitDataScale(f, 1, hv::kFitWithErrors);
    benchmark::DoNotOptimize(iRc);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kN);
}
BENCHMARK(BM_PrepareFitData)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The yardstick: one Gaussian on a constant and its chi-square over all
// points, one pass with an exp and a few flops per point.
void BM_ModelPass(benchmark::State& st) {
  const Spectrum& s = Data();
  std::vector<double> f(kN);
  for (auto _ : st) {
    double dChi = 0;
    for (int i = 0; i < kN; ++i) {
      const double d = (s.x[i] - 0.5 * kN) / (0.05 * kN);
      f[i] = 10.0 + 1000.0 * std::exp(-0.5 * d * d);
      const double r = (s.y[i] - f[i]) / s.e[i];
      dChi += r * r;
    }
    benchmark::DoNotOptimize(dChi);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kN);
}
BENCHMARK(BM_ModelPass)->Unit(benchmark::kMillisecond);

}  // namespace
