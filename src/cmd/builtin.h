// The runtime's own commands, registered by _cmdinit before any other module
// so that their names get the shortest abbreviations.
#pragma once

#include <cstddef>
#include <span>

#include "cmd/cmditem.h"

namespace hv {

// The definitions of the built-in commands. A handler reads its arguments
// by the index names below each definition: one per non-alias parameter, in
// definition order.
inline constexpr char cHelpDef[] =
    "HELP(A(2)) | STRING(T(c) D()) / USER(T(c) R(KV37)) PDS(T(c) R()) QDOC(T(0)) "
    "NEWS(T(0)) SHORT(T(0)) DEFINITION(A(2) T(0)) COMMAND(T(0)) TSO(T(0)) MACRO(T(0)) "
    "PROC(T(0)) DISPLAY(T(0) A(1)) PRINT(A(2) T(0)) OUTCLASS(T(c) R(2)) PURPOSE(T(0)) "
    "PARAMETERS(T(c) D()) FUNCTION(T(0)) REMARKS(T(0)) EXAMPLE(T(0)) INTERNALS(T(0)) "
    "FULL(T(0)) debug(t(0))";
enum : std::size_t {
  kHelpArgString,
  kHelpArgUser,
  kHelpArgPds,
  kHelpArgQdoc,
  kHelpArgNews,
  kHelpArgShort,
  kHelpArgDefinition,
  kHelpArgCommand,
  kHelpArgTso,
  kHelpArgMacro,
  kHelpArgProc,
  kHelpArgDisplay,
  kHelpArgPrint,
  kHelpArgOutclass,
  kHelpArgPurpose,
  kHelpArgParameters,
  kHelpArgFunction,
  kHelpArgRemarks,
  kHelpArgExample,
  kHelpArgInternals,
  kHelpArgFull,
  kHelpArgDebug,
  kHelpArgCount
};

inline constexpr char cExecDef[] =
    "EXEC(a(2)c(Execute a command script))member(t(80))| &1(A(2)T(80))&2(A(2)T(80))"
    "&3(A(2)T(80))&4(A(2)T(80)) &5(A(2)T(80))&6(A(2)T(80))&7(A(2)T(80))&8(A(2)T(80))/ "
    "PDS(T(80)R())USER(T(8)c(dummy,not used))BEGIN(T(80)) PATH(T(c)L(pds))DIR(T(c)L(pds))"
    "FILE(T(c)l(member)) LIST(T(0))NOTERM(T(0))NOSTOP(T(0))DEBUG(T(0))";
enum : std::size_t {
  kExecArgMember,
  kExecArgRepl1,
  kExecArgRepl2,
  kExecArgRepl3,
  kExecArgRepl4,
  kExecArgRepl5,
  kExecArgRepl6,
  kExecArgRepl7,
  kExecArgRepl8,
  kExecArgPds,
  kExecArgUser,
  kExecArgBegin,
  kExecArgList,
  kExecArgNoTerm,
  kExecArgNoStop,
  kExecArgDebug,
  kExecArgCount
};

// STATUS: the exit code tells whether a command of the session reported an
// error (kCmdExitErrors) or not (0), for sessions run by a batch system.
inline constexpr char cExitDef[] = "EXIT(A(4))/DEBUG(T(0))STATUS(T(0))";
enum : std::size_t { kExitArgDebug, kExitArgStatus, kExitArgCount };

inline constexpr char cQuitDef[] = "QUIT(A(4))/DEBUG(T(0))STATUS(T(0))";
enum : std::size_t { kQuitArgDebug, kQuitArgStatus, kQuitArgCount };

inline constexpr char cShellDef[] = "SHELL(a(5))|cmd(t(c)d())";
enum : std::size_t { kShellArgCmd, kShellArgCount };
// DCL runs SHELL: an alias command has no parameters of its own.
inline constexpr char cDclDef[] = "DCL  (a(3)l(shell))";

inline constexpr char cTimeDef[] = "TIME(a(4))/on(t(0))off(t(0))DEBUG(T(0))";
enum : std::size_t { kTimeArgOn, kTimeArgOff, kTimeArgDebug, kTimeArgCount };

// One entry of the built-in table: definition string, handler, flags of
// _cmddef. The table ends with an entry whose definition is empty.
struct SCMDBUILTIN {
  const char* cDef;
  CmdHandler pFct;
  int iFlags;
};
extern const SCMDBUILTIN cCmdBuiltin[];

// HELP: lists the visible commands, those a pattern or prefix selects, or one
// command with its parameters. Returns 0.
int _cmdcmdHelp(std::span<void* const> pVal);
// EXEC: runs a command script. 0, 1 when a script line ran EXIT, 2 when one
// ran QUIT, or an error value.
int _cmdcmdexec(std::span<void* const> pVal);
// EXIT: 1 ends the session, 0 continues (the user changed their mind).
int _cmdcmdexit(std::span<void* const> pVal);
// QUIT: 2, the session ends without keeping the protocol.
int _cmdcmdquit(std::span<void* const> pVal);
// SHELL and DCL: runs the rest of the line through the user's shell, or the
// shell itself when the line is empty. Returns 0.
int _cmdcmdshell(std::span<void* const> pVal);
// TIME: /on and /off switch the CPU report after every command. Returns 0.
int _cmdcmdtime(std::span<void* const> pVal);

}  // namespace hv
