// libFuzzer target: global parameter files.
#include "fuzz/iparfile_entry.h"

// Starts the shared runtime once, then hands each input to IparFileEntry with the private
// directory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hv::fuzz::FuzzRuntimeStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  (void)hv::fuzz::IparFileEntry(hv::fuzz::FuzzDir(), pData, nSize);
  return 0;
}
