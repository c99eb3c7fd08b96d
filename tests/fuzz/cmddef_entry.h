// Fuzz entry for command definition strings. The input's first line is a
// definition; when it registers, the rest of the input (if any) is decoded
// as a command line against that one command, which is then removed again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cmd/cmd.h"
#include "fuzz/fuzz_runtime.h"

namespace hv::fuzz {

// Expects a runtime with an empty registry. Returns _cmddef's status.
inline int CmdDefEntry(const uint8_t* pData, std::size_t nSize) {
  const std::string cIn(reinterpret_cast<const char*>(pData), nSize);
  const std::size_t nNl = cIn.find('\n');
  const std::string cDef = cIn.substr(0, nNl);
  const int iRc = _cmddef(cDef.c_str(), NoOp, 0);
  if (iRc == 0 && nNl != std::string::npos) {
    const std::string cLine = cIn.substr(nNl + 1);
    (void)_cmddec(cLine.c_str(), 0);
  }
  sCMD.lCmds.clear();
  ResetSession();
  return iRc;
}

}  // namespace hv::fuzz
