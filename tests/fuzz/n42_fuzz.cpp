// libFuzzer target: the N42 reader of the data file library.
#include "fuzz/datafile_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  (void)hv::fuzz::N42Entry(pData, nSize);
  return 0;
}
