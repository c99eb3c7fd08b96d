// Evaluation speed of a bound expression tree over 10^6 elements against a
// hand-written loop computing the same formula.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "expr/btree.h"

namespace {

// Point i is 10*i/kN, so the range starts at 0 and stops one step short of 10, at 9.999 for kN =
// 10000.
std::vector<double> Ramp(int kN) {
  std::vector<double> d(kN);
  for (int i = 0; i < kN; ++i) d[i] = 10.0 * i / kN;
  return d;
}

// Compiles, resolves and binds once; the loop measures evaluation only.
void EvalTree(benchmark::State& sState, const char* cFormula) {
  const int kN = static_cast<int>(sState.range(0));
  std::vector<double> dX = Ramp(kN);
  double dA = 2.5, dB = 4.0, dC = 1.5;
  // x carries kN in its last field, the three single values carry 0. The entries point at dX and
  // at locals, which must stay in place while the table is in use.
  hv::SBTVAR sVar[] = {{"x", dX.data(), 1, kN}, {"a", &dA, 1, 0}, {"b", &dB, 1, 0},
                       {"c", &dC, 1, 0}, {}};
  int iRc = 0;
  auto pTree = hv::c2btree(cFormula, std::strlen(cFormula), nullptr, &iRc);
  // The || chain fixes the order: a null tree is not processed, and binding starts only after
  // resolving has returned 0.
  if (!pTree || hv::btreeprc(pTree, nullptr, 0, hv::kBtResolve) != 0 ||
      hv::btreeprc(pTree, sVar, 0, hv::kBtBind) != 0) {
    sState.SkipWithError("formula did not compile");
    return;
  }
  for (auto _ : sState) {
    if (hv::btreeprc(pTree, sVar, 0, hv::kBtEval) != 0) {
      sState.SkipWithError("evaluation failed");
      return;
    }
    benchmark::DoNotOptimize(pTree->sVal.pData);
    benchmark::ClobberMemory();
  }
  // Counts elements, not passes, so the rate of a tree row compares directly with the loop row of
  // the same size.
  sState.SetItemsProcessed(sState.iterations() * kN);
}

void BM_TreeLinear(benchmark::State& s) { EvalTree(s, "2*x+1"); }
// At x = 4 the exponent is 0 and the result is 2.5 + 2 = 4.5, as in BM_LoopGauss, which keeps its
// own copies of a, b and c; change both together.
void BM_TreeGauss(benchmark::State& s) { EvalTree(s, "a*exp(-((x-b)**2)/c)+0.5*x"); }

void BM_LoopLinear(benchmark::State& sState) {
  const int kN = static_cast<int>(sState.range(0));
  std::vector<double> dX = Ramp(kN), dY(kN);
  for (auto _ : sState) {
    for (int i = 0; i < kN; ++i) dY[i] = 2 * dX[i] + 1;
    // Without these two calls the compiler could drop the stores, as nothing else reads dY.
    benchmark::DoNotOptimize(dY.data());
    benchmark::ClobberMemory();
  }
  sState.SetItemsProcessed(sState.iterations() * kN);
}

void BM_LoopGauss(benchmark::State& sState) {
  const int kN = static_cast<int>(sState.range(0));
  std::vector<double> dX = Ramp(kN), dY(kN);
  double dA = 2.5, dB = 4.0, dC = 1.5;
  benchmark::DoNotOptimize(dA);
  for (auto _ : sState) {
    for (int i = 0; i < kN; ++i) {
      double t = dX[i] - dB;
      dY[i] = dA * std::exp(-(t * t) / dC) + 0.5 * dX[i];
    }
    benchmark::DoNotOptimize(dY.data());
    benchmark::ClobberMemory();
  }
  sState.SetItemsProcessed(sState.iterations() * kN);
}

}  // namespace

BENCHMARK(BM_TreeLinear)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopLinear)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeGauss)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopGauss)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
