// Gauss-Jordan inversion at the sizes the fit meets: a 30-parameter fit and a
// large 100 x 100 system. The matrix is diagonally dominant so that every
// size inverts; the inversion itself never allocates.
#include <benchmark/benchmark.h>

#include <vector>

#include "num/linalg.h"

namespace {

void BM_InvMat(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> a(static_cast<std::size_t>(n) * n), inv(a.size());
  unsigned u = 1;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      u = u * 1664525u + 1013904223u;
      a[static_cast<std::size_t>(i) * n + j] = (u >> 8) / 16777216.0 + (i == j ? n : 0);
    }
  std::vector<int> ip1(n), ip2(n);
  for (auto _ : state) {
    const int iRc = hv::InvMat(a.data(), n, ip1.data(), ip2.data(), inv.data());
    benchmark::DoNotOptimize(iRc);
    benchmark::DoNotOptimize(inv.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvMat)->Arg(30)->Arg(100);

}  // namespace
