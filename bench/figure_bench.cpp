// Cost of a figure against the EPS file of the same plot: 10^6 points with
// vertical error bars and a filled circle each, in a framed plot field (the
// drawing of bench/errbar_eps.cpp), written as EPS, PDF, SVG and PNG.
// Counters: time per point, the file's size, and the peak resident memory
// of a fresh process (this program with --draw FILE) that makes the points
// and draws the plot once on that device: the memory a device needs beyond
// the points shows as the difference to the EPS row.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics.h"

namespace {

constexpr int kPoints = 1000000;
const char* const cExt[] = {"eps", "pdf", "svg", "png"};

struct Data {
  std::vector<double> dX, dY, dE, dPts, dSz;
  Data() : dX(kPoints), dY(kPoints), dE(kPoints), dPts(2 * kPoints), dSz(kPoints, 0.03) {
    for (int i = 0; i < kPoints; ++i) {
      dX[i] = i;
      dY[i] = 100 + 50 * std::sin(i * 2e-5) + 3 * std::sin(i * 0.7);
      dE[i] = 2 + (i % 7) * 0.4;
      dPts[2 * i] = dX[i];
      dPts[2 * i + 1] = dY[i];
    }
  }
};

const Data& Points() {
  static const Data s;
  return s;
}

// Draws the plot into cFile: 0 when every call succeeded.
int Draw(const std::string& cFile) {
  const Data& s = Points();
  const double dPage[4] = {0, 0, 17.8, 12.7};
  int iRc = 0;
  hv::GWDW* p = hv::_GOpnWdw(cFile.c_str(), "bench", dPage, hv::G_CM, &iRc);
  if (p == nullptr) return 1;
  const double dL[4] = {-2e4, 1.02e6, 40, 165};
  const int iT[2] = {1, 1};
  const double dFld[4] = {2, 1.5, 15, 10.5};
  int iBad = hv::_GScale(p, dL, iT, 2, 1);
  if (iBad == 0) iBad = hv::_GScale(p, dFld, nullptr, 0, 2);
  if (iBad == 0) iBad = hv::_GScale(p, nullptr, nullptr, 0, 0);
  const double dBox[8] = {2, 1.5, 17, 1.5, 17, 12, 2, 12};
  if (iBad == 0) iBad = hv::_GLine(p, dBox, 4, hv::G_CM | hv::G_CLOSED);
  if (iBad == 0) iBad = hv::_GClpRct(p, nullptr, hv::G_CLIP_FIELD) < 0;
  if (iBad == 0)
    iBad = hv::_GErrBar(p, s.dX.data(), s.dY.data(), s.dE.data(), s.dE.data(), kPoints,
                        hv::G_LOGICAL | hv::G_ERRBAR_VERT);
  if (iBad == 0)
    iBad = hv::_GSymbol(p, s.dPts.data(), s.dSz.data(), 11, kPoints, hv::G_LOGICAL, 0.1, 0);
  if (hv::_GClsWdw("bench", 0) != 0) iBad = 1;
  return iBad;
}

std::string TmpName(const char* cExtension) {
  return std::string("/tmp/hv_figbench_") + std::to_string(getpid()) + "." + cExtension;
}

double FileSize(const std::string& c) {
  struct stat s {};
  return stat(c.c_str(), &s) == 0 ? static_cast<double>(s.st_size) : 0;
}

// The peak resident memory of this process in MB (VmHWM: of its own memory
// since it was started, which the resource usage would not tell apart from
// the parent's).
double PeakMb() {
  std::FILE* pF = std::fopen("/proc/self/status", "r");
  if (pF == nullptr) return -1;
  char cLine[256];
  double dKb = -1;
  while (std::fgets(cLine, sizeof cLine, pF) != nullptr)
    if (std::sscanf(cLine, "VmHWM: %lf", &dKb) == 1) break;
  std::fclose(pF);
  return dKb / 1024;
}

// Peak resident memory (MB) of a fresh process that draws the plot once.
double ChildPeakMb(const std::string& cFile) {
  int iPipe[2];
  if (pipe(iPipe) != 0) return -1;
  posix_spawn_file_actions_t sAct;
  posix_spawn_file_actions_init(&sAct);
  posix_spawn_file_actions_adddup2(&sAct, iPipe[1], 1);
  posix_spawn_file_actions_addclose(&sAct, iPipe[0]);
  std::string cArgs[3] = {"figure_bench", "--draw", cFile};
  char* pArgv[4] = {cArgs[0].data(), cArgs[1].data(), cArgs[2].data(), nullptr};
  pid_t iPid = 0;
  const int iErr = posix_spawn(&iPid, "/proc/self/exe", &sAct, nullptr, pArgv, environ);
  posix_spawn_file_actions_destroy(&sAct);
  close(iPipe[1]);
  char cOut[64] = {0};
  const ssize_t n = iErr == 0 ? read(iPipe[0], cOut, sizeof cOut - 1) : -1;
  close(iPipe[0]);
  int iStatus = 0;
  if (iErr != 0 || waitpid(iPid, &iStatus, 0) != iPid || iStatus != 0 || n <= 0) return -1;
  return std::atof(cOut);
}

void BM_ErrBarFigure(benchmark::State& state) {
  const char* cKind = cExt[state.range(0)];
  state.SetLabel(cKind);
  const std::string cFile = TmpName(cKind);
  const double dPeak = ChildPeakMb(cFile);
  (void)Points();
  hv::_pGHd = nullptr;
  if (hv::_GInit(nullptr, 0) != 0) state.SkipWithError("init failed");
  for (auto _ : state) {
    if (Draw(cFile) != 0) {
      state.SkipWithError("drawing failed");
      break;
    }
  }
  state.counters["ns/point"] =
      benchmark::Counter(static_cast<double>(kPoints) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["file_MB"] = FileSize(cFile) / 1e6;
  state.counters["peak_MB"] = dPeak;
  std::remove(cFile.c_str());
  hv::_GTerm(hv::_pGHd, 0);
}
BENCHMARK(BM_ErrBarFigure)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--draw") == 0) {
    if (hv::_GInit(nullptr, 0) != 0 || Draw(argv[2]) != 0) return 1;
    std::printf("%.1f\n", PeakMb());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
