// Fuzz entry for command scripts: the input is stored as the script "s" in
// the working directory and run with EXEC, against the test commands of the
// command line target, the harmless built-ins and EXEC itself (so a script
// may call itself, up to the nesting limit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cmd/cmd.h"
#include "fuzz/cmdline_entry.h"
#include "fuzz/fuzz_runtime.h"

namespace hv::fuzz {

// After _cmdinit, with the working directory a private one.
inline int ScriptSetup() {
  RestrictBuiltins(true);
  for (const char* c : cCmdLineDefs) {
    const int iFlags = c[0] == 'P' && c[1] == ':' ? kCmdDefHidden : 0;
    if (int iRc = _cmddef(c, NoOp, iFlags); iRc != 0) return iRc;
  }
  return 0;
}

// Returns EXEC's result, or 1 when the script could not be written.
inline int ScriptEntry(const uint8_t* pData, std::size_t nSize) {
  ResetSession();
  sCMD.iExecMax = 4;
  std::FILE* pFile = std::fopen("s", "wb");
  if (pFile == nullptr) return 1;
  const bool bOk = std::fwrite(pData, 1, nSize, pFile) == nSize;
  if (std::fclose(pFile) != 0 || !bOk) return 1;
  const int iRc = _cmddec("EXEC s /NOTERM", kCmdDecQuiet);
  ResetSession();
  return iRc;
}

}  // namespace hv::fuzz
