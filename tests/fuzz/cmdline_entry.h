// Fuzz entry for command lines: the input is decoded against a fixed set of
// test commands (every value type, required, positional and optional
// parameters, aliases, R defaults, a hidden command) and the harmless
// built-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cmd/cmd.h"
#include "fuzz/fuzz_runtime.h"

namespace hv::fuzz {

inline constexpr const char* cCmdLineDefs[] = {
    "gread  |file(t(f)d()) / error(t(0)) dsn(t(f) L(file)) num(t(2)d(7))",
    "REQ a(t(2)), b(t(4)) | c(t(c)d(x)) / x(t(c)d(dd)) sw(t(0)d(1)) r(t(4)R(1.5)) fn(t(f)d(z))",
    "NOPAR",
    ("TYPES | s(t(1)R(3)) f(t(3)D(2.5)) t(T(8)R(ab)) / d(T(4)R(-INF)) l(t(2)d(-1)) "
     "w(t(i)r(5)) m(T(c)L(t)) on(T(0)A(1)) off(t(0))"),
    "ONE(A(2)) text(t(c))",
    "P:(a(2)) |rest(t(c))",
};

// After _cmdinit: keeps the harmless built-ins and registers the test
// commands. 0, or the status of the first definition that failed.
inline int CmdLineSetup() {
  RestrictBuiltins(false);
  for (const char* c : cCmdLineDefs) {
    const int iFlags = c[0] == 'P' && c[1] == ':' ? kCmdDefHidden : 0;
    if (int iRc = _cmddef(c, NoOp, iFlags); iRc != 0) return iRc;
  }
  return 0;
}

// Returns _cmddec's status.
inline int CmdLineEntry(const uint8_t* pData, std::size_t nSize) {
  const std::string cLine(reinterpret_cast<const char*>(pData), nSize);
  const int iRc = _cmddec(cLine.c_str(), 0);
  ResetSession();
  return iRc;
}

}  // namespace hv::fuzz
