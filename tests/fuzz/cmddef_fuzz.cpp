// libFuzzer target: command definition strings (and a line for the command).
#include "fuzz/cmddef_entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hv::fuzz::FuzzRuntimeStart();
  hv::sCMD.lCmds.clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize) {
  (void)hv::fuzz::CmdDefEntry(pData, nSize);
  return 0;
}
