// Cost of drawing into a PostScript window: a million short line segments
// through _GLine (conversion, clipping, device call, "%G" output) against a
// bare loop that formats the same numbers into a buffered file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "graphics/graphics.h"

namespace {

constexpr int kSegments = 1000000;

std::string TmpName(const char* cTag) {
  return std::string("/tmp/hv_gbench_") + cTag + "_" + std::to_string(getpid()) + ".ps";
}

double FileSize(const std::string& c) {
  struct stat s {};
  return stat(c.c_str(), &s) == 0 ? static_cast<double>(s.st_size) : 0;
}

// The segment i: short strokes spread over a 20 x 20 cm window.
void Segment(int i, double d[4]) {
  d[0] = 1 + (i % 1000) * 0.018;
  d[1] = 1 + (i / 1000 % 1000) * 0.018;
  d[2] = d[0] + 0.01;
  d[3] = d[1] + 0.005;
}

void BM_PSLines(benchmark::State& state) {
  hv::_pGHd = nullptr;
  if (hv::_GInit(nullptr, 0) != 0) state.SkipWithError("init failed");
  const std::string cFile = TmpName("lines");
  double dBytes = 0;
  for (auto _ : state) {
    const double dLim[4] = {0, 0, 20, 20};
    int iRc = 0;
    hv::GWDW* p = hv::_GOpnWdw(cFile.c_str(), "bench", dLim, hv::G_CM, &iRc);
    if (p == nullptr) {
      state.SkipWithError("open failed");
      break;
    }
    double d[4];
    for (int i = 0; i < kSegments; ++i) {
      Segment(i, d);
      benchmark::DoNotOptimize(hv::_GLine(p, d, 2, hv::G_CM));
    }
    hv::_GClsWdw("bench", 0);
    dBytes = FileSize(cFile);
  }
  state.counters["bytes/segment"] = dBytes / kSegments;
  state.counters["ns/segment"] =
      benchmark::Counter(static_cast<double>(kSegments) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  std::remove(cFile.c_str());
  hv::_GTerm(hv::_pGHd, 0);
}
BENCHMARK(BM_PSLines)->Unit(benchmark::kMillisecond);

// The floor: the same text from a plain formatted-output loop.
void BM_BareFormat(benchmark::State& state) {
  const std::string cFile = TmpName("bare");
  double dBytes = 0;
  std::vector<char> cBuf(1 << 16);
  for (auto _ : state) {
    std::FILE* pF = std::fopen(cFile.c_str(), "w");
    if (pF == nullptr) {
      state.SkipWithError("open failed");
      break;
    }
    std::setvbuf(pF, cBuf.data(), _IOFBF, cBuf.size());
    double d[4];
    for (int i = 0; i < kSegments; ++i) {
      Segment(i, d);
      std::fprintf(pF, "%G %G m %G %G l \ns\n", d[0], d[1], d[2], d[3]);
    }
    std::fclose(pF);
    dBytes = FileSize(cFile);
  }
  state.counters["bytes/segment"] = dBytes / kSegments;
  state.counters["ns/segment"] =
      benchmark::Counter(static_cast<double>(kSegments) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  std::remove(cFile.c_str());
}
BENCHMARK(BM_BareFormat)->Unit(benchmark::kMillisecond);

}  // namespace
