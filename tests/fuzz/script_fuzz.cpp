// libFuzzer target: command scripts run by EXEC.
#include <cstdlib>

#include "fuzz/script_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hv::fuzz::FuzzRuntimeStart();
  if (hv::fuzz::ScriptSetup() != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  (void)hv::fuzz::ScriptEntry(pData, nSize);
  return 0;
}
