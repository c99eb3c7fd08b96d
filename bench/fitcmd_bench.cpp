// The fit commands around the engine: FIT of a straight line to 10^6
// points as a typed command and, for the split, the engine's iterations
// alone on the same prepared data; FLIST of 10^5 points into a file; and
// FDISPLAY of a model of 20 functions over 10^5 curve points into EPS.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "fit/fitlsq.h"
#include "fitcmd/fit.h"
#include "graphics/graphics.h"

namespace {

int Wdw(const char* cName, int iLen, hv::SFITWDW* pOut, int) {
  (void)hv::fitWdwInit(*pOut, 0);
  pOut->nDim = 1;
  pOut->lim[0][0] = -1, pOut->lim[0][1] = 2e6;
  pOut->lim[1][0] = -1e9, pOut->lim[1][1] = 1e9;
  return iLen >= 1 && (cName[0] == '#' || cName[0] == '*') ? 0 : -1;
}
int Attr(hv::SFITGFXXFER*, hv::GFXATTR*, int) { return 0; }

// The runtime, graphics and the fit once; the data of n points of a line
// y = 2 + 3x with a wiggle and errors; a model by the given commands.
bool Setup(int n, std::initializer_list<const char*> cCmds) {
  static bool bInit = [] {
    ::setenv("TMPDIR", "/tmp", 1);
    return hv::_cmdinit(0) == 0 && hv::_GInit(nullptr, 0) == 0 && hv::fitInit(0) == 0;
  }();
  if (!bInit) return false;
  hv::sFit.wdw = Wdw;
  hv::sFit.gfxattr = Attr;
  static std::vector<double> x, y, e;
  x.resize(n), y.resize(n), e.resize(n);
  for (int i = 0; i < n; ++i) {
    x[i] = i;
    y[i] = 2 + 3.0 * i + std::sin(0.37 * i);
    e[i] = 1;
  }
  if (hv::fitDataBuild({.x = x, .y = y, .ylo = e, .yhi = e}, hv::sFit.data, 0) != 0) return false;
  for (const char* c : cCmds)
    if (hv::_cmddec(c, hv::kCmdDecQuiet) != 0) return false;
  return true;
}

// Standard output into a file while alive.
class ToFile {
 public:
  explicit ToFile(const char* cPath) {
    std::fflush(stdout);
    iSaved = ::dup(1);
    const int f = ::open(cPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(f, 1);
    ::close(f);
  }
  ~ToFile() {
    std::fflush(stdout);
    ::dup2(iSaved, 1);
    ::close(iSaved);
  }

 private:
  int iSaved;
};

void BM_FitCommandLine1e6(benchmark::State& st) {
  if (!Setup(1000000, {"FINIT /noconfirm", "fpol 1"})) return st.SkipWithError("set-up failed");
  for (auto _ : st) {
    st.PauseTiming();
    hv::SFITPAR p;
    (void)hv::fitParInit(p, 0);
    for (int g = 1; g <= 2; ++g) (void)hv::fitFctBlkParPutByNum(hv::sFit.fctblk, g, p, 0);
    st.ResumeTiming();
    (void)hv::_cmddec("FIT /nodisplay", hv::kCmdDecQuiet);
  }
  st.counters["a1"] = hv::sFit.fctblk.psFF[0].val[1];
}
BENCHMARK(BM_FitCommandLine1e6)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same iterations on the data FIT prepared: the engine's share.
void BM_FitEngineLine1e6(benchmark::State& st) {
  if (!Setup(1000000, {"FINIT /noconfirm", "fpol 1", "FIT /nodisplay"}))
    return st.SkipWithError("set-up failed");
  for (auto _ : st) {
    st.PauseTiming();
    hv::SFITPAR p;
    (void)hv::fitParInit(p, 0);
    for (int g = 1; g <= 2; ++g) (void)hv::fitFctBlkParPutByNum(hv::sFit.fctblk, g, p, 0);
    hv::SFITDOPAR sPar;
    sPar.iIter = 10;
    st.ResumeTiming();
    (void)hv::fitDo(hv::sFit.fitdata, hv::sFit.fctblk, sPar, nullptr, 0);
  }
}
BENCHMARK(BM_FitEngineLine1e6)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FListToFile1e5(benchmark::State& st) {
  if (!Setup(100000, {"FINIT /noconfirm", "fpol 1", "FIT /nodisplay"}))
    return st.SkipWithError("set-up failed");
  for (auto _ : st) {
    ToFile sOut("/tmp/fitcmd_bench.flist");
    (void)hv::_cmddec("FLIST *", hv::kCmdDecQuiet);
  }
  std::remove("/tmp/fitcmd_bench.flist");
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * 100000);
}
BENCHMARK(BM_FListToFile1e5)->Unit(benchmark::kMillisecond)->Iterations(5);

// 20 functions: a line and 19 formulas of one Gaussian each.
void BM_FDisplay20Eps1e5(benchmark::State& st) {
  static std::vector<std::string> cDefs = [] {
    std::vector<std::string> v = {"FINIT /noconfirm", "FLAST /keep", "fpol 1"};
    for (int k = 0; k < 19; ++k)
      v.push_back("FMY \"p1*exp(-0.5*((x-" + std::to_string(50000 * k + 25000) + ")/p2)**2)\"");
    return v;
  }();
  if (!Setup(1000, {})) return st.SkipWithError("set-up failed");
  for (const std::string& c : cDefs)
    if (hv::_cmddec(c.c_str(), hv::kCmdDecQuiet) != 0) return st.SkipWithError("model failed");
  for (int g = 3; g <= hv::sFit.fctblk.np; g += 2) {
    hv::SFITPAR p;
    (void)hv::fitFctBlkParGetByNum(hv::sFit.fctblk, g, p, 0);
    p.val = 100;
    (void)hv::fitFctBlkParPutByNum(hv::sFit.fctblk, g, p, 0);
    (void)hv::fitFctBlkParGetByNum(hv::sFit.fctblk, g + 1, p, 0);
    p.val = 3000;
    (void)hv::fitFctBlkParPutByNum(hv::sFit.fctblk, g + 1, p, 0);
  }
  const char* cFile = "/tmp/fitcmd_bench.eps";
  const double dCm[4] = {0, 0, 20, 14}, dFld[4] = {1, 1, 18, 12};
  const double dLim[4] = {0, 1e6, 0, 300};
  const int iAx[2] = {1, 1};
  for (auto _ : st) {
    int iRc = 1;
    hv::GWDW* pW = hv::_GOpnWdw(cFile, "fitbench", dCm, hv::G_CM, &iRc);
    if (pW == nullptr || hv::_GScale(pW, dLim, iAx, 2, 1) != 0 ||
        hv::_GScale(pW, dFld, nullptr, 0, 2) != 0 || hv::_GScale(pW, nullptr, nullptr, 0, 0) != 0)
      return st.SkipWithError("window failed");
    hv::sFit.wdwname = "fitbench";
    (void)hv::_cmddec("FDISPLAY /singly /npts(100000)", hv::kCmdDecQuiet);
    (void)hv::_GClsWdw("fitbench", 0);
  }
  std::remove(cFile);
  st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * 20 * 100000);
}
BENCHMARK(BM_FDisplay20Eps1e5)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
