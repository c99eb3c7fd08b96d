// libFuzzer target: plot files read by gread.
#include <cstdlib>

#include "fuzz/plotfile_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hv::fuzz::FuzzRuntimeStart();
  if (hv::fuzz::PlotFileSetup() != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  (void)hv::fuzz::PlotFileEntry(pData, nSize);
  return 0;
}
