// Axis-number labels in the stroke font: 10^5 short labels laid out and drawn
// into a PostScript window, and the same labels only measured. The counter
// per_label is the time of one label.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/gtext.h"

namespace {

using namespace hv;

constexpr int kLabels = 100000;

// The labels of an axis: plain numbers and powers of ten with a superscript
// exponent after a multiplication cross (code 209).
std::vector<GTEXT> Labels() {
  const std::vector<std::vector<std::pair<int, uint8_t>>> lTexts = {
      {{'1', 0}, {'.', 0}, {'5', 0}},
      {{'-', 0}, {'2', 0}, {'0', 0}},
      {{'1', 0}, {'0', 0}, {'0', 0}, {'0', 0}},
      {{'0', 0}, {'.', 0}, {'2', 0}, {'5', 0}},
      {{'2', 0}, {'.', 0}, {'5', 0}, {209, 0}, {'1', 0}, {'0', 0}, {'3', 4}},
      {{'1', 0}, {'0', 0}, {'-', 4}, {'2', 4}},
      {{'3', 0}, {'0', 0}, {'0', 0}},
      {{'-', 0}, {'0', 0}, {'.', 0}, {'5', 0}},
  };
  std::vector<GTEXT> l(lTexts.size());
  for (std::size_t k = 0; k < lTexts.size(); ++k) {
    GTEXT& s = l[k];
    s.height = 0.35;
    s.attr.lwidth = 0.015;
    if (_Gstral(static_cast<long>(lTexts[k].size()), &s.text) != 0) return {};
    for (std::size_t i = 0; i < lTexts[k].size(); ++i) {
      s.text.text[i] = static_cast<char>(lTexts[k][i].first);
      s.text.mod[i] = lTexts[k][i].second;
    }
  }
  return l;
}

// Runs every label through _GText with iFlags, each at a position of its
// own on a 20 x 15 cm page.
int AllLabels(GWDW* pW, std::vector<GTEXT>& lLabels, int iFlags) {
  int iRc = 0;
  for (int i = 0; i < kLabels; ++i) {
    GTEXT& s = lLabels[static_cast<std::size_t>(i) % lLabels.size()];
    s.pos[0] = 0.5 + (i % 97) * 0.19;
    s.pos[1] = 0.5 + (i % 89) * 0.16;
    iRc |= _GText(pW, &s, iFlags);
  }
  return iRc;
}

void PerLabel(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kLabels);
  state.counters["per_label"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kLabels,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LabelsDrawnPostScript(benchmark::State& state) {
  const std::string cFile = (std::filesystem::temp_directory_path() /
                             ("hv_gtext_bench_" + std::to_string(getpid()) + ".eps"))
                                .string();
  GHD sHd;
  if (_GInit(&sHd, 0) != 0) state.SkipWithError("init");
  const double dWdw[4] = {0, 0, 20, 15};
  int iRc = 0;
  GWDW* pW = _GOpnWdw(cFile.c_str(), "bench", dWdw, G_CM, &iRc);
  std::vector<GTEXT> lLabels = Labels();
  if (pW == nullptr || lLabels.empty()) {
    state.SkipWithError("window");
    return;
  }
  for (auto _ : state) {
    iRc = AllLabels(pW, lLabels, 0);
    benchmark::DoNotOptimize(iRc);
  }
  if (iRc != 0) state.SkipWithError("_GText failed");
  PerLabel(state);
  _GTerm(&sHd, 0);
  _pGHd = nullptr;
  state.counters["MB_per_pass"] =
      static_cast<double>(std::filesystem::file_size(cFile)) / 1e6 / state.iterations();
  std::filesystem::remove(cFile);
}
BENCHMARK(BM_LabelsDrawnPostScript)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LabelsMeasured(benchmark::State& state) {
  std::vector<GTEXT> lLabels = Labels();
  if (lLabels.empty()) state.SkipWithError("labels");
  int iRc = 0;
  for (auto _ : state) {
    iRc = AllLabels(nullptr, lLabels, G_TEXT_MEASURE);
    benchmark::DoNotOptimize(iRc);
  }
  if (iRc != 0) state.SkipWithError("_GText failed");
  PerLabel(state);
}
BENCHMARK(BM_LabelsMeasured)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
