// Reading a plot file of 10^7 data rows (about 170 MB) with gread's reader:
// loading, both passes over the lines and the routing of each row to the 1D
// block, which converts each row into its three columns, and
// the loading alone for comparison. The
// file is written into $TMPDIR (or /tmp) and removed at exit.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "cmd/cmd.h"
#include "plot/hvcmd.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "util/files.h"

namespace {

// Every allocation of the program counts here, so that the benchmark shows
// the reader's allocations per read: a handful, not one per line.
std::atomic<long> nAllocs{0};

}  // namespace

// The replaced operators pair malloc with free; GCC cannot see that the
// deletes it checks belong to this new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  nAllocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr long kRows = 10000000;

class PlotFile {
 public:
  PlotFile() {
    const char* cTmp = std::getenv("TMPDIR");
    cPath_ = std::string(cTmp != nullptr && *cTmp != '\0' ? cTmp : "/tmp") + "/hv_read_bench_" +
             std::to_string(::getpid()) + ".plot";
    std::FILE* pF = std::fopen(cPath_.c_str(), "w");
    if (pF == nullptr) return;
    std::fputs("'Benchmark spectrum'\nX: channel\nY: counts\nP: xmin(0) ylog\nH: x y d\n", pF);
    char cLine[64];
    for (long i = 0; i < kRows; ++i) {
      const int n = std::snprintf(cLine, sizeof cLine, "%ld %ld %ld\n", i, (i * 7919) % 10000,
                                  i % 97);
      std::fwrite(cLine, 1, static_cast<std::size_t>(n), pF);
    }
    bOk_ = std::fclose(pF) == 0;
    struct stat sSt {};
    if (::stat(cPath_.c_str(), &sSt) == 0) nBytes_ = sSt.st_size;
  }
  ~PlotFile() { ::unlink(cPath_.c_str()); }
  const char* Path() const { return cPath_.c_str(); }
  bool Ok() const { return bOk_; }
  int64_t Bytes() const { return nBytes_; }

 private:
  std::string cPath_;
  bool bOk_ = false;
  int64_t nBytes_ = 0;
};

const PlotFile& File() {
  static const PlotFile sFile;
  return sFile;
}

// Loading alone, for comparison: what the reader adds is the rest.
void BM_LoadOnly(benchmark::State& s) {
  const PlotFile& sFile = File();
  for (auto _ : s) {
    hv::STXT sTxt = hv::utxt2mem(sFile.Path());
    if (!sTxt) s.SkipWithError("cannot load");
    benchmark::DoNotOptimize(sTxt.pBlock.get());
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * sFile.Bytes());
}
BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HVread(benchmark::State& s) {
  const PlotFile& sFile = File();
  if (!sFile.Ok()) {
    s.SkipWithError("cannot write the plot file");
    return;
  }
  // The reader decodes P: lines through the command runtime.
  if (hv::_cmdinit(0) != 0) {
    s.SkipWithError("_cmdinit failed");
    return;
  }
  hv::HVInit();
  hv::HVParAlloc();
  const std::string cP = std::string(hv::cPColonDef) + hv::cHVP();
  const std::string cD = std::string(hv::cDColonDef) + hv::cHVW;
  (void)hv::_cmddef(cP.c_str(), hv::HVPcmd, hv::kCmdDefHidden);
  (void)hv::_cmddef(cD.c_str(), hv::HVDescrCmd, hv::kCmdDefHidden);
  hv::SHVREADARGS sArgs;
  sArgs.cFile = sFile.Path();
  const long nBefore = nAllocs.load();
  for (auto _ : s) {
    if (hv::HVreadFile(sArgs, 0) != 0 || hv::sHV.lH1.size() != 1 ||
        hv::sHV.lH1.front().nRows != kRows) {
      s.SkipWithError("read failed");
      break;
    }
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * sFile.Bytes());
  s.counters["rows"] = static_cast<double>(kRows);
  s.counters["MB"] = static_cast<double>(sFile.Bytes()) / 1e6;
  s.counters["allocs_per_read"] =
      static_cast<double>(nAllocs.load() - nBefore) / static_cast<double>(s.iterations());
  (void)hv::HVclean(0);
  hv::HVParFree();
  (void)hv::_cmdterm(nullptr, 0);
}
BENCHMARK(BM_HVread)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
