// Loading a 100 MB text file with utxt2mem, against plain read loops over the
// same file: into one buffer of the file's size (what any whole-file loader
// must do) and through a small reused buffer (the least work read can do).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "util/files.h"

namespace {

constexpr std::size_t kFileSize = 100u << 20;

// The test file, written once under /tmp and removed at exit.
class TextFile {
 public:
  TextFile() : cPath_("/tmp/hv_files_bench_" + std::to_string(::getpid()) + ".txt") {
    std::FILE* pF = std::fopen(cPath_.c_str(), "w");
    if (pF == nullptr) return;
    char cLine[80];
    std::size_t nDone = 0;
    for (unsigned i = 0; nDone < kFileSize; ++i) {
      int n = std::snprintf(cLine, sizeof cLine, "%10u %12.6f %12.6f %8.3f\n", i, i * 0.25,
                            1.0 / (i + 1), (i % 977) * 1.5);
      std::fwrite(cLine, 1, static_cast<std::size_t>(n), pF);
      nDone += static_cast<std::size_t>(n);
    }
    std::fclose(pF);
  }
  ~TextFile() { ::unlink(cPath_.c_str()); }
  const char* Path() const { return cPath_.c_str(); }

 private:
  std::string cPath_;
};

const TextFile& File() {
  static const TextFile sFile;
  return sFile;
}

void SetBytes(benchmark::State& s) {
  struct stat sSt;
  if (::stat(File().Path(), &sSt) == 0)
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * sSt.st_size);
}

void BM_utxt2mem(benchmark::State& s) {
  const char* cPath = File().Path();
  for (auto _ : s) {
    hv::STXT sText = hv::utxt2mem(cPath);
    if (!sText) s.SkipWithError("utxt2mem failed");
    benchmark::DoNotOptimize(sText.pBlock.get());
  }
  SetBytes(s);
}

void BM_ReadWholeFile(benchmark::State& s) {
  const char* cPath = File().Path();
  for (auto _ : s) {
    int iFd = ::open(cPath, O_RDONLY);
    struct stat sSt;
    ::fstat(iFd, &sSt);
    const auto nLen = static_cast<std::size_t>(sSt.st_size);
    auto p = std::make_unique_for_overwrite<char[]>(nLen);
    std::size_t nGot = 0;
    for (ssize_t n; nGot < nLen && (n = ::read(iFd, p.get() + nGot, nLen - nGot)) > 0;)
      nGot += static_cast<std::size_t>(n);
    ::close(iFd);
    benchmark::DoNotOptimize(p.get());
  }
  SetBytes(s);
}

void BM_ReadLoop64K(benchmark::State& s) {
  const char* cPath = File().Path();
  static std::array<char, 1 << 16> cBuf;
  for (auto _ : s) {
    int iFd = ::open(cPath, O_RDONLY);
    std::size_t nGot = 0;
    for (ssize_t n; (n = ::read(iFd, cBuf.data(), cBuf.size())) > 0;)
      nGot += static_cast<std::size_t>(n);
    ::close(iFd);
    benchmark::DoNotOptimize(nGot);
  }
  SetBytes(s);
}

BENCHMARK(BM_utxt2mem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLoop64K)->Unit(benchmark::kMillisecond);

}  // namespace
