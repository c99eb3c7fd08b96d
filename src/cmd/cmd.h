// The command runtime: the registry of commands, the decoder that runs a
// typed or scripted line, the interactive line reader and the interrupt poll
// that long-running code calls. The runtime opens the session protocol
// (cmd/prtcl.h) at start and keeps or removes it at the end.
//
// Handlers have the type CmdHandler (cmd/cmditem.h): they get a span of the
// command's npar value pointers in definition order instead of one C argument
// per parameter, so any number of parameters up to 160 needs no call table.
#pragma once

#include <csignal>
#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/cmditem.h"
#include "cmd/interrupt.h"
#include "cmd/message.h"
#include "util/trace.h"

namespace hv {

// A reading of a clock: microseconds and seconds.
struct SCMDTIME {
  int64_t iUsec = 0;
  int64_t iSec = 0;
};

// The runtime state, one per program.
struct SCMD {
  int64_t lFlags = 0;
  long iExecMax = 10;
  long iExecDepth = 0;
  long lStopCount = 2147483647;
  long lStmtCount = 0;
  int iWallLast = 0;  // milliseconds
  int iWallTotal = 0;
  SCMDTIME sWallMark;
  int iCpuLast = 0;  // user CPU milliseconds
  int iCpuTotal = 0;
  SCMDTIME sCpuMark;
  std::list<SCMDITEM> lCmds;  // the registry, in registration order
};
extern SCMD sCMD;

// sCMD.lFlags bits.
inline constexpr int64_t kCmdKeepProt = 0x10000000;    // keep the protocol at the end
inline constexpr int64_t kCmdTimeOn = 0x20000000;      // CPU report after each command
inline constexpr int64_t kCmdExitStatus = 0x40000000;  // exit code by the errors reported

// The exit code of a session that ended by EXIT or QUIT with /STATUS after
// a command reported an error (0 when none did). 1 stays a failed start or
// an interrupt that ended the session, 128 + n the end by signal n.
inline constexpr int kCmdExitErrors = 2;

// Flag bits of _cmddef, _cmddec and _cmdterm.
inline constexpr int kCmdDefHidden = 0x10000;
inline constexpr int kCmdDecQuiet = 0x40000;  // no protocol entry
// A line made from a file's text (the plot file reader's P:, W: and D:
// lines): it may not give the "$" parameters, which keep the values that
// tell a shared handler which command it runs.
inline constexpr int kCmdDecFixed = 0x100000;
// A line that hands an item to its handler (the reader's W: and D: lines):
// the decoder's result is the handler's own status, so a refused item
// comes back to the caller that made the line.
inline constexpr int kCmdDecItem = 0x200000;
inline constexpr int kCmdTermKeep = 0x20000;  // keep the protocol

// Indexes of the runtime's message table.
enum : int {
  kCmdErrUnknown = 0,
  kCmdErrSystem = 1,
  kCmdErrAddress = 2,
  kCmdErrSyntax = 3,
  kCmdErrInit = 4,
  kCmdErrParen = 5,
  kCmdErrConversion = 6,
  kCmdErrCmdItem = 7,
  kCmdErrParItem = 8,
  kCmdErrAbbrev = 9,
  kCmdErrAddNode = 10,
  kCmdErrAlias = 11,
  kCmdErrNotFound = 12,
  kCmdErrHandler = 13,
  kCmdErrMaxPar = 14,
  kCmdErrNoPar = 15,
  kCmdErrDefault2Value = 16,
  kCmdErrGetValue = 17,
  kCmdErrDup = 18,
  kCmdErrValue2Default = 19,
  kCmdErrQuotes = 20,
  kCmdErrTooManyPos = 21,
  kCmdErrParNotFound = 22,
  kCmdErrTooFewReq = 23,
  kCmdErrNotOptional = 24,
  kCmdErrShell = 25,
  kCmdErrExecDepth = 26,
  kCmdErrExecNoFile = 27,
  kCmdErrExecSyntax = 28,
  kCmdErrNoPrompt = 29,
  kCmdErrJumpSelect = 30,
  kCmdErrMultiWhen = 31,
  kCmdErrSelect = 32,
  kCmdErrExecLevel = 33,
  kCmdErrStopCount = 34,
  kCmdErrCount
};

[[nodiscard]] int _cmdinit(int iFlags);
[[nodiscard]] int _cmddef(const char* cDef, CmdHandler pFct, int iFlags);
// 0 after an ordinary command or a blank line, 1 after EXIT, 2 after QUIT,
// EXEC's own result, or a negative error value.
int _cmddec(const char* cLine, int iFlags);
// One line from the user (SIGINT ignored while typing), or nullopt at end of
// input. Comment lines ("*", "?") come back cut at the comment.
std::optional<std::string> _cmdget(std::string_view cPrompt);
int _cmdterm(void* pUnused, int iFlags);
int _cmdError(SCMDERR* pErr, int iFlags);
int _cmdshell(const char* cCommand, int iFlags);

inline int cmdinit() { return _cmdinit(0); }
inline int cmddef(const char* cDef, CmdHandler pFct) { return _cmddef(cDef, pFct, 0); }
inline int cmddec(const char* cLine) { return _cmddec(cLine, 0); }
inline int cmdterm() { return _cmdterm(nullptr, 0); }

// The retained option values (R defaults) of a registered command, taken
// when made and put back by Restore: a caller that decodes a line which
// turns out bad keeps it from leaving its values to the lines after it.
class CmdKeptDefaults {
 public:
  explicit CmdKeptDefaults(std::string_view cCmd);
  void Restore();

 private:
  struct SDEF {
    UCMDVAL def;
    std::string defstr;
  };
  std::string cName;
  std::vector<SDEF> lDef;
};

// The runtime table's text for an index ("unknown error" outside the table).
const char* CmdMsgText(int iIdx);

// Time since the previous reading in mark, in units of 1/iUnit seconds; the
// new reading is stored in mark. itaskt: user CPU time, ielpst: wall clock.
int itaskt(int iUnit, SCMDTIME* pMark);
int ielpst(int iUnit, SCMDTIME* pMark);

// Accessors for handler arguments.
inline int32_t CmdSwitch(std::span<void* const> pVal, std::size_t i) {
  return *static_cast<const int32_t*>(pVal[i]);
}
inline int16_t CmdShort(std::span<void* const> pVal, std::size_t i) {
  return *static_cast<const int16_t*>(pVal[i]);
}
inline int32_t CmdLong(std::span<void* const> pVal, std::size_t i) {
  return *static_cast<const int32_t*>(pVal[i]);
}
inline float CmdFloat(std::span<void* const> pVal, std::size_t i) {
  return *static_cast<const float*>(pVal[i]);
}
inline double CmdDouble(std::span<void* const> pVal, std::size_t i) {
  return *static_cast<const double*>(pVal[i]);
}
inline char* CmdText(std::span<void* const> pVal, std::size_t i) {
  return static_cast<char*>(pVal[i]);
}

}  // namespace hv
