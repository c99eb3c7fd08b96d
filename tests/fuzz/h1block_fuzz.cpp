// libFuzzer target: the H: column builder, with counts as large as a short
// input can ask for. Run with the memory and time limits on, for example
//   h1block_fuzz -rss_limit_mb=2048 -timeout=20 corpus/h1block
#include "fuzz/fuzz_runtime.h"
#include "fuzz/h1block_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hv::fuzz::FuzzRuntimeStart();
  hv::fuzz::H1BlockSetup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  (void)hv::fuzz::H1BlockEntry(pData, nSize);
  return 0;
}
