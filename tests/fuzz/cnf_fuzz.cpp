// libFuzzer target: the Canberra CNF reader (xylib) of the data file library.
#include "fuzz/datafile_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  (void)hv::fuzz::CnfEntry(pData, nSize);
  return 0;
}
