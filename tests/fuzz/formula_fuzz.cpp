// libFuzzer target: formulas and array references.
#include "fuzz/formula_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  (void)hv::fuzz::FormulaEntry(pData, nSize);
  return 0;
}
