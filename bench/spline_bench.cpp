// Spline construction for 10^6 knots with each builder, and evaluation of a
// table of 10^6 knots at 10^6 points. The builders keep their scratch in the
// table and the caller's work array, so nothing is allocated per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "num/spline.h"

namespace {

// Times the spline builders splloc, splnat and splper on the same synthetic knots, and vnt1d on a
// table made by splloc. A Knots object holds the input and the output buffers and is set up before
// the loop, so the iterations overwrite one table again and again.
constexpr int kKnots = 1000000;

struct Knots {
  std::vector<double> x, y, w, work, table;
  // The table takes five doubles per knot and the work array three; only splnat is given the
  // weights and the work array.
  Knots() : x(kKnots), y(kKnots), w(kKnots, 0.01), work(3 * kKnots), table(5 * kKnots) {
    for (int k = 0; k < kKnots; ++k) {
      // The wobble keeps x strictly increasing: neighbouring knots stay between about 0.79 and
      // 1.21 apart.
      x[k] = k + 0.3 * std::sin(0.7 * k);
      y[k] = std::sin(0.001 * k) + 0.1 * std::cos(0.37 * k);
    }
  }
};

void BM_Splloc(benchmark::State& state) {
  Knots s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::splloc(s.x.data(), s.y.data(), kKnots, s.table.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKnots);
}
BENCHMARK(BM_Splloc)->Unit(benchmark::kMillisecond);

void BM_Splnat(benchmark::State& state) {
  Knots s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        hv::splnat(s.x.data(), s.y.data(), s.w.data(), kKnots, s.work.data(), s.table.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKnots);
}
BENCHMARK(BM_Splnat)->Unit(benchmark::kMillisecond);

void BM_Splper(benchmark::State& state) {
  Knots s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::splper(s.x.data(), s.y.data(), kKnots, s.table.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKnots);
}
BENCHMARK(BM_Splper)->Unit(benchmark::kMillisecond);

void BM_Vnt1d(benchmark::State& state) {
  Knots s;
  // The table is built once here, so the loop below times evaluation alone.
  if (hv::splloc(s.x.data(), s.y.data(), kKnots, s.table.data()) != 0) {
    state.SkipWithError("splloc failed");
    return;
  }
  std::vector<double> xs(kKnots), out(kKnots);
  // The points ascend from 0 to about 999998, inside the knots, which run from 0 to beyond
  // 999998.6.
  for (int i = 0; i < kKnots; ++i) xs[i] = (kKnots - 1.0) * i / kKnots;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::vnt1d(xs.data(), kKnots, s.table.data(), kKnots, 4, out.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKnots);
}
BENCHMARK(BM_Vnt1d)->Unit(benchmark::kMillisecond);

}  // namespace
