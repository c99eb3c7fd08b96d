// The runtime's own commands, registered by _cmdinit before any other module
// so that their names get the shortest abbreviations.
#pragma once

#include <span>

#include "cmd/cmditem.h"

namespace hv {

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
