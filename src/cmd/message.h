// The runtime's error record and its message line. The lines also go to
// the session protocol; the protocol routine and the questions to the user
// live below the global parameters (cmd/prtcl.h) and come along here
// for the runtime's own code.
#pragma once

#include <cstdint>
#include <string_view>

#include "cmd/prtcl.h"

namespace hv {

// The runtime's error record.
struct SCMDERR {
  int32_t rc = 1;              // index into the runtime or item table; 1: errno
  uint32_t sev = 0x80000000u;  // 0x80000000 error, 0x40000000 warning, 0 none
  const char* msg = nullptr;   // subject, borrowed
  const char* err = nullptr;   // message text, borrowed, filled in when printed
};

// The error value of the runtime and the item model for a table index.
constexpr int CmdErr(int iIdx) {
  return static_cast<int>(0x80000000u | static_cast<uint32_t>(iIdx));
}

// An information line "<I> subject: text" on standard error, also into the
// protocol: what a user can do about the message before it.
void CmdInfo(std::string_view cSubject, std::string_view cText);

// Before a pick with the mouse in a plot window: "<I> cmd: in the plot
// window, click WHAT with the left mouse button; any other button stops" on
// standard error, whoever is at the terminal, so that a waiting session
// says what it waits for. Not protocolled.
void CmdClickInfo(std::string_view cCmd, std::string_view cWhat);

int _cmderrInit(SCMDERR* pErr, int iFlags);
int _cmderrMsg(SCMDERR* pErr, int iFlags);
int _cmderrInspect(SCMDERR* pErr, int iFlags);

}  // namespace hv
