// libFuzzer target: command lines against the test commands.
#include <cstdlib>

#include "fuzz/cmdline_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hv::fuzz::FuzzRuntimeStart();
  if (hv::fuzz::CmdLineSetup() != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  (void)hv::fuzz::CmdLineEntry(pData, nSize);
  return 0;
}
