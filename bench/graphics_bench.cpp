// Cost of drawing into a PostScript window: a million short line segments
// through _GLine (conversion, clipping, device call, "%G" output) against a
// bare loop that formats the same numbers into a buffered file; one polyline
// of a million points, inside the window and half outside; a million
// markers; and a hundred thousand markers on an X11 window when $DISPLAY
// names a server.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

constexpr int kPoints = 1000000;

// Opens a 20 x 20 cm PostScript window named "bench" on cFile.
hv::GWDW* OpenBench(const std::string& cFile, benchmark::State& state) {
  const double dLim[4] = {0, 0, 20, 20};
  int iRc = 0;
  hv::GWDW* p = hv::_GOpnWdw(cFile.c_str(), "bench", dLim, hv::G_CM, &iRc);
  if (p == nullptr) state.SkipWithError("open failed");
  return p;
}

void PerPoint(benchmark::State& state, double dBytes, int n) {
  state.counters["ns/point"] =
      benchmark::Counter(static_cast<double>(n) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<int64_t>(dBytes) * state.iterations());
}

// One polyline of 10^6 points across the window: a wave inside it
// (argument 0) or one whose crests leave it, so that half the points are
// outside and the line is drawn in many pieces (argument 1).
void BM_PSPolyline(benchmark::State& state) {
  hv::_pGHd = nullptr;
  if (hv::_GInit(nullptr, 0) != 0) state.SkipWithError("init failed");
  const bool bClip = state.range(0) != 0;
  const double dAmp = bClip ? 10 / std::sin(M_PI / 4) : 9;  // |sin| > sin(pi/4) half the time
  std::vector<double> d(2 * kPoints);
  for (int i = 0; i < kPoints; ++i) {
    d[2 * i] = 0.5 + 19.0 * i / kPoints;
    d[2 * i + 1] = 10 + dAmp * std::sin(i * 2 * M_PI / 997);
  }
  const std::string cFile = TmpName(bClip ? "polyclip" : "poly");
  double dBytes = 0;
  for (auto _ : state) {
    hv::GWDW* p = OpenBench(cFile, state);
    if (p == nullptr) break;
    benchmark::DoNotOptimize(hv::_GLine(p, d.data(), kPoints, hv::G_CM));
    hv::_GClsWdw("bench", 0);
    dBytes = FileSize(cFile);
  }
  PerPoint(state, dBytes, kPoints);
  std::remove(cFile.c_str());
  hv::_GTerm(hv::_pGHd, 0);
}
BENCHMARK(BM_PSPolyline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 10^6 markers (triangles, sizes varying) in one call.
void BM_PSSymbol(benchmark::State& state) {
  hv::_pGHd = nullptr;
  if (hv::_GInit(nullptr, 0) != 0) state.SkipWithError("init failed");
  std::vector<double> d(2 * kPoints), dSz(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    d[2 * i] = 1 + (i % 1000) * 0.018;
    d[2 * i + 1] = 1 + (i / 1000) * 0.018;
    dSz[i] = 0.1 + 0.001 * (i % 7);
  }
  const std::string cFile = TmpName("symbol");
  double dBytes = 0;
  for (auto _ : state) {
    hv::GWDW* p = OpenBench(cFile, state);
    if (p == nullptr) break;
    benchmark::DoNotOptimize(hv::_GSymbol(p, d.data(), dSz.data(), 3, kPoints, hv::G_CM, 0.1, 0.05));
    hv::_GClsWdw("bench", 0);
    dBytes = FileSize(cFile);
  }
  PerPoint(state, dBytes, kPoints);
  std::remove(cFile.c_str());
  hv::_GTerm(hv::_pGHd, 0);
}
BENCHMARK(BM_PSSymbol)->Unit(benchmark::kMillisecond);

// 10^5 markers on an X11 window of the server $DISPLAY names, synchronised
// at the end; argument: the marker number (11 solid circle, 3 white
// triangle, 6 asterisk).
void BM_X11Symbol(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X server: DISPLAY is not set");
    return;
  }
  hv::_pGHd = nullptr;
  if (hv::_GInit(nullptr, 0) != 0) state.SkipWithError("init failed");
  const int16_t iLim[4] = {0, 0, 1000, 800};
  int iRc = 0;
  hv::GWDW* p = hv::_GOpnWdw("*", "xbench", iLim, hv::G_DEVICE, &iRc);
  if (p == nullptr) {
    state.SkipWithError(("cannot open a window on $DISPLAY, rc " + std::to_string(iRc)).c_str());
    hv::_GTerm(hv::_pGHd, 0);
    return;
  }
  constexpr int n = 100000;
  std::vector<double> d(2 * n), dSz(n, 4 / p->dpc[0]);
  for (int i = 0; i < n; ++i) {
    d[2 * i] = 10 + (i % 490) * 2;
    d[2 * i + 1] = 10 + (i / 490) * 3.8;
  }
  const int iMarker = static_cast<int>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(hv::_GSymbol(p, d.data(), dSz.data(), iMarker, n, hv::G_DEVICE, 0.1, 0.05));
    benchmark::DoNotOptimize(hv::_GFlush(p, 0));
  }
  PerPoint(state, 0, n);
  hv::_GTerm(hv::_pGHd, 0);
}
BENCHMARK(BM_X11Symbol)->Arg(11)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace
