// 1D blocks of 10^7 rows: one computed column evaluated over all rows, the
// building of the blocks, and rebinning by 4.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "plot/hvh1.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"

namespace {

// Times three successive steps on one 1D node: HVH1ColMod evaluates the columns, HVH1Blk builds
// the block from them and HVH1Bin rebins it. Make supplies the filled node. The first two
// benchmarks make a fresh node in each iteration with the clock paused, while the rebinning one
// prepares its block once and reuses it.
constexpr long kRows = 10000000;

// A node of columns x, y, d and the computed column cExpr, with kRows rows.
bool Make(hv::SHVH1& s, const char* cCols) {
  hv::HVH1Init(&s);
  if (hv::HVH1Col(&s, cCols, 0) != 0) return false;
  // The allocation gets no row count as an argument, so it has to be in the node beforehand.
  s.nRows = kRows;
  if (hv::HVH1ColDataAlloc(&s, 0) != 0) return false;
  for (hv::SHVH1COL& c : s.sCol) {
    // A negative iSrc marks a column without input data here. Source 0 gets the row number, the
    // others scattered values from 1 to 10000: row 2 gives 15838 % 10000 + 1 = 5839.
    if (c.iSrc < 0) continue;
    for (long i = 0; i < kRows; ++i)
      c.dVal[static_cast<std::size_t>(i)] =
          c.iSrc == 0 ? static_cast<double>(i) : 1.0 + static_cast<double>((i * 7919) % 10000);
  }
  s.nRows = kRows;
  return true;
}

void BM_ComputedColumn(benchmark::State& st) {
  hv::SHVH1 s;
  for (auto _ : st) {
    st.PauseTiming();
    if (!Make(s, "x y d (sqrt(y)*2+x/3)y2")) st.SkipWithError("cannot make the block");
    st.ResumeTiming();
    if (hv::HVH1ColMod(&s, 0) != 0) st.SkipWithError("column failed");
    benchmark::DoNotOptimize(s.sCol.back().dVal.data());
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kRows);
}
BENCHMARK(BM_ComputedColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildBlock(benchmark::State& st) {
  hv::SHVH1 s;
  for (auto _ : st) {
    st.PauseTiming();
    if (!Make(s, "x y d") || hv::HVH1ColMod(&s, 0) != 0) st.SkipWithError("no block");
    st.ResumeTiming();
    if (hv::HVH1Blk(&s, 0) != 0) st.SkipWithError("block failed");
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kRows);
}
BENCHMARK(BM_BuildBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Rebin4(benchmark::State& st) {
  hv::SHVH1 s;
  if (!Make(s, "x y d") || hv::HVH1ColMod(&s, 0) != 0 || hv::HVH1Blk(&s, 0) != 0) {
    st.SkipWithError("no block");
    return;
  }
  hv::SHVPAR sPar = hv::sHVPDef();
  sPar.iV[hv::kPiBin] = 4;
  for (auto _ : st) {
    // 10^7 rows divide evenly by 4, so exactly 2500000 displayed bins are expected.
    if (hv::HVH1Bin(&s, &sPar, 0) != 0 || s.sBlk[0].nDisp != kRows / 4)
      st.SkipWithError("rebin failed");
  }
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kRows);
}
BENCHMARK(BM_Rebin4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
