// Contour and cluster plots of an n x n grid over [-3, 3]^2 (three Gaussian
// hills, a ripple and noise of sigma 0.01) written to an EPS file, open to
// close, with the file size; and the peak memory of contouring a large grid
// against the size of the grid itself.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/g2d.h"
#include "graphics/graphics.h"

namespace {

double FileSize(const std::string& c) {
  struct stat s {};
  // A failed stat gives 0, so a missing file shows up as a size of 0 bytes.
  return stat(c.c_str(), &s) == 0 ? static_cast<double>(s.st_size) : 0;
}

double PeakRssBytes() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  // Linux reports ru_maxrss in kilobytes. It is a high-water mark of the whole process and does
  // not fall when memory is freed.
  return static_cast<double>(r.ru_maxrss) * 1024;
}

struct Grid {
  std::vector<double> x, y, z;
};

// n must be at least 2, since the step is 6/(n - 1). The seed depends on n alone, so repeated
// calls with one n see the same noise.
Grid MakeGrid(int n) {
  Grid g;
  g.x.resize(n);
  for (int i = 0; i < n; ++i) g.x[i] = -3.0 + 6.0 * i / (n - 1);
  g.y = g.x;
  g.z.resize(static_cast<std::size_t>(n) * n);
  uint64_t s = 3000000 + n;
  auto uni = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // Takes the top 53 bits of the generator and divides by 2^53. The added 0.5 keeps the result
    // above 0, which the logarithm in the noise term needs.
    return (static_cast<double>(s >> 11) + 0.5) / 9007199254740992.0;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = g.x[i], y = g.y[j];
      const double z = std::exp(-((x - 1.0) * (x - 1.0) + (y - 0.5) * (y - 0.5)) / 0.5) +
                       0.7 * std::exp(-((x + 1.2) * (x + 1.2) + (y + 1.0) * (y + 1.0)) / 0.8) +
                       0.4 * std::exp(-((x + 0.5) * (x + 0.5) / 0.3 + (y - 1.8) * (y - 1.8) / 2.0)) +
                       0.05 * std::sin(3.0 * x) * std::cos(2.0 * y);
      // Box-Muller: two uniform draws make one normal value, scaled to the wanted sigma.
      const double dNoise = 0.01 * std::sqrt(-2 * std::log(uni())) * std::cos(2 * M_PI * uni());
      // y runs fastest: with n = 500, the point i = 1, j = 2 lands at index 502.
      g.z[static_cast<std::size_t>(j) + static_cast<std::size_t>(n) * i] = z + dNoise;
    }
  return g;
}

// A 15 x 12 cm EPS page showing [-3, 3]^2 in a 12 x 10 cm field.
hv::GWDW* OpenPage(const std::string& cFile) {
  using namespace hv;
  // The field is given as corner and size: it spans 1.5 to 13.5 cm across and 1 to 11 cm up,
  // inside the page.
  const double dWdw[4] = {0, 0, 15, 12}, dLim[4] = {-3, 3, -3, 3}, dFld[4] = {1.5, 1, 12, 10};
  const int iAx[2] = {1, 1};
  int iRc = 0;
  GWDW* pW = _GOpnWdw(cFile.c_str(), "bench", dWdw, G_CM, &iRc);
  if (pW == nullptr || _GScale(pW, dLim, iAx, 2, 1) != 0 ||
      _GScale(pW, dFld, nullptr, 0, 2) != 0 || _GScale(pW, nullptr, nullptr, 0, 0) != 0)
    return nullptr;
  return pW;
}

// Levels 0.1 .. 1.0; cluster boxes filled.
hv::S2DCUT Levels(int iMode) {
  hv::S2DCUT s;
  (void)hv::_G2DCutAlloc(10, &s, 0);
  // The bound must match the 10 passed to _G2DCutAlloc, as cv[k] is written for k = 0 to 9.
  for (int k = 0; k < 10; ++k) {
    s.cv[k].value = 0.1 * (k + 1);
    s.cv[k].attr.hmode = 1;
  }
  s.mode = iMode;
  return s;
}

// Grid and levels are built before the timed loop; opening, drawing, closing and the size query
// fall inside it.
void Plot(benchmark::State& state, bool bCluster) {
  using namespace hv;
  const int n = static_cast<int>(state.range(0));
  const Grid g = MakeGrid(n);
  const S2DCUT sCut = Levels(bCluster ? G_2D_CLUSTER : G_2D_CONTOUR);
  const std::string cFile = (std::filesystem::temp_directory_path() /
                             ("hv_g2d_bench_" + std::to_string(getpid()) + ".eps"))
                                .string();
  GHD sHd;
  // SkipWithError does not return; it makes the loop over state run zero times.
  if (_GInit(&sHd, 0) != 0) state.SkipWithError("init");
  double dBytes = 0;
  int iRc = 0;
  for (auto _ : state) {
    GWDW* pW = OpenPage(cFile);
    if (pW == nullptr) {
      state.SkipWithError("window");
      break;
    }
    iRc = bCluster ? _G2DCluster(pW, g.x.data(), g.y.data(), g.z.data(), n, n, nullptr, nullptr,
                                 &sCut, 0)
                   : _G2DContour(pW, g.x.data(), g.y.data(), g.z.data(), n, n, nullptr, nullptr,
                                 &sCut, 0);
    // The close comes first in the condition, so the window is closed even when drawing failed.
    if (_GClsWdw("bench", 0) != 0 || iRc != 0) {
      state.SkipWithError("drawing failed");
      break;
    }
    // Read after the close, when the output is complete; the counter reports the last pass, not a
    // sum.
    dBytes = FileSize(cFile);
  }
  state.counters["bytes"] = dBytes;
  _GTerm(&sHd, 0);
  // sHd lives in this frame, so the global pointer must not keep its address for the next
  // benchmark.
  _pGHd = nullptr;
  std::filesystem::remove(cFile);
}

void BM_ContourEps(benchmark::State& state) { Plot(state, false); }
BENCHMARK(BM_ContourEps)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ClusterEps(benchmark::State& state) { Plot(state, true); }
BENCHMARK(BM_ClusterEps)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak memory while contouring a 4000 x 4000 grid (to an EPS file), beyond the
// grid's own 128 MB, in units of the grid's size.
void BM_ContourMemory4000(benchmark::State& state) {
  using namespace hv;
  const int n = 4000;
  const Grid g = MakeGrid(n);
  const S2DCUT sCut = Levels(G_2D_CONTOUR);
  const double dGrid = static_cast<double>(g.z.size()) * sizeof(double);
  GHD sHd;
  if (_GInit(&sHd, 0) != 0) state.SkipWithError("init");
  const std::string cFile = (std::filesystem::temp_directory_path() /
                             ("hv_g2d_mem_" + std::to_string(getpid()) + ".eps"))
                                .string();
  // Taken after the grid, the levels and the init, so their memory belongs to the baseline. Only
  // growth beyond the highest peak the process has reached so far is seen.
  const double dBefore = PeakRssBytes();
  int iRc = 0;
  for (auto _ : state) {
    GWDW* pW = OpenPage(cFile);
    if (pW == nullptr) {
      state.SkipWithError("window");
      break;
    }
    iRc = _G2DContour(pW, g.x.data(), g.y.data(), g.z.data(), n, n, nullptr, nullptr, &sCut, 0);
    if (_GClsWdw("bench", 0) != 0 || iRc != 0) {
      state.SkipWithError("drawing failed");
      break;
    }
  }
  // 64,000,000 extra bytes on this grid of 128,000,000 would give 0.5.
  state.counters["extra_peak_per_grid"] = (PeakRssBytes() - dBefore) / dGrid;
  _GTerm(&sHd, 0);
  _pGHd = nullptr;
  std::filesystem::remove(cFile);
}
// One pass is enough: the peak does not fall, so a repeat would mostly stay below the mark already
// set.
BENCHMARK(BM_ContourMemory4000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
