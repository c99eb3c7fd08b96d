// Fuzz entry for plot files: the input is stored as "f.plot" in the working
// directory and read by the plot file reader, with the commands its lines
// run (P:, W:, D:) registered. An input may embed itself or any file it names
// there; the reader refuses the recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cmd/cmd.h"
#include "fuzz/fuzz_runtime.h"
#include "plot/hvcmd.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"

namespace hv::fuzz {

// After _cmdinit, with the working directory a private one.
inline int PlotFileSetup() {
  RestrictBuiltins(false);
  HVInit();
  HVParAlloc();
  const std::string cP = std::string(cPColonDef) + cHVP();
  const std::string cD = std::string(cDColonDef) + cHVW;
  const std::string cW = std::string(cWColonDef) + cHVW;
  if (int iRc = _cmddef(cP.c_str(), HVPcmd, kCmdDefHidden); iRc != 0) return iRc;
  if (int iRc = _cmddef(cW.c_str(), HVWcmd, kCmdDefHidden); iRc != 0) return iRc;
  return _cmddef(cD.c_str(), HVDescrCmd, kCmdDefHidden);
}

// Returns the reader's status, or 1 when the file could not be written.
inline int PlotFileEntry(const uint8_t* pData, std::size_t nSize) {
  ResetSession();
  std::FILE* pFile = std::fopen("f.plot", "wb");
  if (pFile == nullptr) return 1;
  const bool bOk = std::fwrite(pData, 1, nSize, pFile) == nSize;
  if (std::fclose(pFile) != 0 || !bOk) return 1;
  SHVREADARGS sArgs;
  sArgs.cFile = "f.plot";
  return HVreadFile(sArgs, 0);
}

}  // namespace hv::fuzz
