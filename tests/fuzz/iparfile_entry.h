// Fuzz entry for global parameter files: a few parameters of every kind are
// declared, the input is stored as a file and loaded the way IPAR /READ loads
// it, and each parameter's entry is read from the loaded text (one of them
// listed instead of assigned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cmd/cmd.h"
#include "cmd/iparcmd.h"
#include "expr/ipar.h"
#include "fuzz/fuzz_runtime.h"
#include "util/files.h"

namespace hv::fuzz {

struct IparDecl {
  const char* cRef;
  const char* cType;
  const char* cInit;
};
inline constexpr IparDecl cIparDecls[] = {
    {"X(3)", "double", "1 2 3"}, {"B(2,4)", "bool", "1 0 1"}, {"S", "short", "-5"},
    {"L(2)", "long", "7 8"},     {"F", "float", "0.5"},       {"T(2)", "8", "abc 'd e'"},
};

// Writes the input to <cDir>/f.ipar and reads it. Returns the first nonzero
// status of _iparrd, 0 when all were good, or 1 when the file could not be
// written or loaded.
inline int IparFileEntry(const std::string& cDir, const uint8_t* pData, std::size_t nSize) {
  IparStore().clear();
  for (const IparDecl& s : cIparDecls) {
    int iStatus = 0;
    (void)_ipardef(s.cRef, s.cType, s.cInit, "old", kIparDynamic, &iStatus);
  }
  const std::string cPath = cDir + "/f.ipar";
  std::FILE* pFile = std::fopen(cPath.c_str(), "wb");
  if (pFile == nullptr) return 1;
  const bool bOk = std::fwrite(pData, 1, nSize, pFile) == nSize;
  if (std::fclose(pFile) != 0 || !bOk) return 1;
  STXT sText = utxt2mem(cPath.c_str());
  if (!sText) return 1;
  int iRc = 0;
  for (const char* c : {"X", "B", "S", "L", "F", "T", "NONE"}) {
    const int i = _iparrd(c, sText.View(), 0);
    if (iRc == 0 && i != 0) iRc = i;
  }
  (void)_iparrd("X", sText.View(), kIparRdList);
  ResetSession();
  return iRc;
}

}  // namespace hv::fuzz
