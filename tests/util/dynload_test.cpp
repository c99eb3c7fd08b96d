// Loading the shared objects that tests/cmake/dynload.cmake builds.
#include "util/dynload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hv {
namespace {

TEST(DynLoad, LoadsLooksUpAndUnloads) {
  void* pLib = dynload(HV_DYN_OK_SO);
  ASSERT_NE(nullptr, pLib) << (dynerror() ? dynerror() : "");
  auto* pTwice = reinterpret_cast<double (*)(double)>(dynsymbol(pLib, "hvdyn_twice"));
  ASSERT_NE(nullptr, pTwice);
  EXPECT_DOUBLE_EQ(5.0, pTwice(2.5));
  auto* pValue = static_cast<int*>(dynsymbol(pLib, "hvdyn_value"));
  ASSERT_NE(nullptr, pValue);
  EXPECT_EQ(42, *pValue);
  EXPECT_EQ(nullptr, dynsymbol(pLib, "hvdyn_absent"));
  ASSERT_NE(nullptr, dynerror());
  EXPECT_NE(std::string::npos, std::string(dynerror()).find("hvdyn_absent"));
  EXPECT_EQ(0, dynunload(pLib));
}

TEST(DynLoad, OwnerUnloads) {
  DynLib pLib(dynload(HV_DYN_OK_SO));
  ASSERT_TRUE(pLib);
  EXPECT_NE(nullptr, dynsymbol(pLib.get(), "hvdyn_twice"));
}

TEST(DynLoad, Failures) {
  // Every symbol is resolved at load time, so a dangling reference fails now
  // rather than at the first call.
  errno = 0;
  EXPECT_EQ(nullptr, dynload(HV_DYN_UNRESOLVED_SO));
  EXPECT_EQ(ENOEXEC, errno);
  ASSERT_NE(nullptr, dynerror());
  EXPECT_NE(std::string::npos, std::string(dynerror()).find("hvdyn_nowhere"));

  EXPECT_EQ(nullptr, dynload("/nonexistent/hv_no.so"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ(nullptr, dynload(nullptr));
  EXPECT_EQ(EFAULT, errno);
  EXPECT_EQ(nullptr, dynsymbol(nullptr, "hvdyn_twice"));
  EXPECT_EQ(-1, dynunload(nullptr));
}

// A copy cut short (an interrupted copy) would be mapped beyond its end, and
// the loader's first touch of a page past the end would kill the process
// with SIGBUS; it is refused before the loader sees it, wherever the cut
// falls: in the ELF header, the program headers, a loadable segment or the
// section headers at the end. A FIFO is refused without waiting for a writer.
TEST(DynLoad, RefusesObjectsCutShortAndSpecialFiles) {
  namespace fs = std::filesystem;
  std::string cTmp = "/tmp/hv_dyncut_XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(cTmp.data()));
  const fs::path cDir(cTmp);
  const auto nSize = fs::file_size(HV_DYN_OK_SO);
  std::vector<std::uintmax_t> nCuts = {20, 63, 64, 100};
  for (int k = 1; k < 8; ++k) nCuts.push_back(nSize * k / 8);
  nCuts.push_back(nSize - 1);
  for (const std::uintmax_t n : nCuts) {
    // A name of its own for each cut: the loader knows objects by name.
    const fs::path cCut = cDir / ("cut" + std::to_string(n) + ".so");
    fs::copy_file(HV_DYN_OK_SO, cCut);
    fs::resize_file(cCut, n);
    errno = 0;
    void* pLib = dynload(cCut.c_str());
    EXPECT_EQ(nullptr, pLib) << n << " of " << nSize;
    if (pLib != nullptr) (void)dynunload(pLib);
    EXPECT_EQ(ENOEXEC, errno) << n;
    EXPECT_NE(nullptr, dynerror()) << n;
  }
  // The whole copy loads.
  const fs::path cWhole = cDir / "whole.so";
  fs::copy_file(HV_DYN_OK_SO, cWhole);
  DynLib pLib(dynload(cWhole.c_str()));
  EXPECT_TRUE(pLib) << (dynerror() ? dynerror() : "");
  // A name without a "/" is the file in the working directory, as for every
  // other file, not one the loader would search for on its library path.
  const fs::path cWas = fs::current_path();
  fs::current_path(cDir);
  fs::copy_file(HV_DYN_OK_SO, "here.so");
  DynLib pHere(dynload("here.so"));
  fs::current_path(cWas);
  EXPECT_TRUE(pHere) << (dynerror() ? dynerror() : "");

  const fs::path cFifo = cDir / "fifo.so";
  ASSERT_EQ(0, ::mkfifo(cFifo.c_str(), 0755));
  ::alarm(30);  // ends the test program should the open wait
  errno = 0;
  EXPECT_EQ(nullptr, dynload(cFifo.c_str()));
  ::alarm(0);
  EXPECT_EQ(EISDIR, errno);
  fs::remove_all(cDir);
}

}  // namespace
}  // namespace hv
