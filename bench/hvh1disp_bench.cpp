// Drawing of 1D blocks into an EPS window: 10^6 points with y error bars and
// markers, and a histogram of 10^5 channels with errors, each handed to the
// fit as the one block shown.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "graphics/graphics.h"
#include "plot/hvdraw.h"
#include "plot/hvfitcb.h"
#include "plot/hvh1.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"

namespace {

// A node "x y d" of n rows with its block built; y is a smooth spectrum.
bool Make(hv::SHVH1& s, const char* cCols, long n) {
  hv::HVH1Init(&s);
  if (hv::HVH1Col(&s, cCols, 0) != 0) return false;
  s.nRows = n;
  if (hv::HVH1ColDataAlloc(&s, 0) != 0) return false;
  for (long i = 0; i < n; ++i) {
    const double x = static_cast<double>(i);
    const double y = 100.0 + static_cast<double>((i * 7919) % 1000);
    s.sCol[0].dVal[static_cast<std::size_t>(i)] = x;
    s.sCol[1].dVal[static_cast<std::size_t>(i)] = y;
    s.sCol[2].dVal[static_cast<std::size_t>(i)] = 10.0;
  }
  s.nRows = n;  // the rows stored, as the second pass leaves them
  return hv::HVH1ColMod(&s, 0) == 0 && hv::HVH1Blk(&s, 0) == 0;
}

// Draws the node into a fresh 20 x 14 cm EPS window scaled to its limits.
void Run(benchmark::State& st, const char* cCols, long n) {
  static bool bInit = hv::_GInit(nullptr, 0) == 0;
  hv::SHVH1 s;
  if (!bInit || !Make(s, cCols, n)) {
    st.SkipWithError("cannot make the block");
    return;
  }
  hv::SHVPAR sPar = hv::sHVPDef();
  sPar.dV[hv::kPdSize] = 0.1;
  const std::string cFile = "/tmp/hvh1disp_bench." + std::to_string(n) + ".eps";
  const double dCm[4] = {0, 0, 20, 14}, dFld[4] = {1, 1, 18, 12};
  const double dLim[4] = {0, static_cast<double>(n), 0, 1200};
  const int iAx[2] = {1, 1};
  for (auto _ : st) {
    hv::SHVH1SHOWN sShown;
    int iRc = 1;
    hv::GWDW* pW = hv::_GOpnWdw(cFile.c_str(), "b", dCm, hv::G_CM, &iRc);
    if (pW == nullptr || hv::_GScale(pW, dLim, iAx, 2, 1) != 0 ||
        hv::_GScale(pW, dFld, nullptr, 0, 2) != 0 || hv::_GScale(pW, nullptr, nullptr, 0, 0) != 0 ||
        hv::HVH1Disp(&s, &sPar, pW, &sShown, hv::kHvDispSingle) != 0 ||
        hv::hvFitHandOver(sShown, pW, 0) != 0 || hv::_GClsWdw("b", 0) != 0)
      st.SkipWithError("drawing failed");
  }
  std::remove(cFile.c_str());
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * n);
}

void BM_PointsWithErrors(benchmark::State& st) { Run(st, "x y d", 1000000); }
BENCHMARK(BM_PointsWithErrors)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HistogramWithErrors(benchmark::State& st) { Run(st, "x y,h d", 100000); }
BENCHMARK(BM_HistogramWithErrors)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
