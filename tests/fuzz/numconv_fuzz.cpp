// libFuzzer target: number and vector conversion.
#include "fuzz/numconv_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  (void)hv::fuzz::NumConvEntry(pData, nSize);
  return 0;
}
