// Pieces shared by the fuzz targets and their regression tests: a runtime
// whose registry holds only harmless commands, and a few helpers that keep
// one input from influencing the next.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "cmd/cmd.h"
#include "cmd/prtcl.h"
#include "expr/ipar.h"

namespace hv::fuzz {

// The handler of every test command: accepts its values and does nothing.
inline int NoOp(std::span<void* const> pVal) {
  (void)pVal;
  return 0;
}

// Removes the built-in commands that could start a shell, run or leave the
// session, or write files (IPAR ... /SAVE). EXEC stays when bKeepExec is set:
// the script target runs its input through it.
inline void RestrictBuiltins(bool bKeepExec) {
  sCMD.lCmds.remove_if([bKeepExec](const SCMDITEM& s) {
    const std::string_view c = s.cname;
    return (c == "EXEC" && !bKeepExec) || c == "SHELL" || c == "DCL" || c == "EXIT" ||
           c == "QUIT" || c == "IPAR";
  });
}

// Keeps the protocol small over a long fuzzing run.
inline void TrimProtocol() {
  if (sPrtcl.iFd < 0) return;
  struct stat sSt {};
  if (::fstat(sPrtcl.iFd, &sSt) == 0 && sSt.st_size > (1 << 20)) {
    if (::ftruncate(sPrtcl.iFd, 0) == 0) (void)::lseek(sPrtcl.iFd, 0, SEEK_SET);
  }
}

// The state that commands may leave behind and that must not carry over to
// the next input.
inline void ResetSession() {
  IparStore().clear();
  sCMD.iExecMax = 10;
  sCMD.iExecDepth = 0;
  sCMD.lStopCount = 2147483647;
  sCMD.lStmtCount = 0;
  sCMD.lFlags &= ~kCmdTimeOn;
  TrimProtocol();
}

// For the fuzz programs: one runtime for the whole run, its protocol and any
// file a target writes in a private directory that is removed at exit, and
// standard input that is not a terminal (no questions are asked).
inline const std::string& FuzzDir() {
  static const std::string cDir = [] {
    char cTmpl[] = "/tmp/hvfuzzXXXXXX";
    if (::mkdtemp(cTmpl) == nullptr) std::abort();
    return std::string(cTmpl);
  }();
  return cDir;
}

inline void FuzzRuntimeStart() {
  const std::string& cDir = FuzzDir();
  ::setenv("TMPDIR", cDir.c_str(), 1);
  int iNull = ::open("/dev/null", O_RDONLY);
  if (iNull >= 0) {
    ::dup2(iNull, 0);
    ::close(iNull);
  }
  if (::chdir(cDir.c_str()) != 0 || _cmdinit(0) != 0) std::abort();
  std::atexit([] {
    (void)_cmdterm(nullptr, 0);
    std::error_code sEc;
    std::filesystem::remove_all(FuzzDir(), sEc);
  });
}

}  // namespace hv::fuzz
