// Messages, the session protocol and questions to the user: the services of
// the command runtime that every module reports through.
#pragma once

#include <cstdint>
#include <string_view>

namespace hv {

// Protocol levels, a bit set (the second argument of _prtcl).
inline constexpr int kPrtTerm = 0x001;      // text and newline to stdout
inline constexpr int kPrtFile = 0x002;      // an entry of the protocol file
inline constexpr int kPrtNoStamp = 0x100;   // no time-stamp line before the entry
inline constexpr int kPrtNoPrefix = 0x200;  // no "* " before the entry's text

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

int _cmderrInit(SCMDERR* pErr, int iFlags);
int _cmderrMsg(SCMDERR* pErr, int iFlags);
int _cmderrInspect(SCMDERR* pErr, int iFlags);

// Writes a text to the terminal and/or the protocol by level.
void _prtcl(std::string_view cText, int iLevel);
// Yes/no question on the terminal: 1 yes, 0 no.
int _pyes(const char* cQuestion);
// Asks for a value into cBuf (nLen + 1 bytes, cleared by the caller).
int _pcv(const char* cQuestion, char* cBuf, int nLen);
// 1 when stdin is a terminal (the session is interactive), else 0.
int _systso();

}  // namespace hv
