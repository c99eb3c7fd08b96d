// libFuzzer target: the argument lists of FDISPLAY and FLIKELIHOOD.
#include <cstdlib>

#include "fuzz/fitargs_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hv::fuzz::FuzzRuntimeStart();
  if (hv::fuzz::FitArgsSetup() != 0) std::abort();
  // Closed before the runtime removes its directory, with the file in it.
  std::atexit([] { (void)hv::_GClsWdw("fz", 0); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  // A command that changed the model is a find as well.
  if (hv::fuzz::FitArgsEntry(pData, nSize) != 0) std::abort();
  return 0;
}
