// The session protocol and the questions put to the user. Every module that
// reports or asks uses these, the global parameters included, so they sit
// below both the parameters and the command runtime; the runtime opens and
// closes the protocol file here.
#pragma once

#include <string>
#include <string_view>

namespace hv {

// Protocol levels, a bit set (the second argument of _prtcl).
inline constexpr int kPrtTerm = 0x001;      // text and newline to stdout
inline constexpr int kPrtFile = 0x002;      // an entry of the protocol file
inline constexpr int kPrtNoStamp = 0x100;   // no time-stamp line before the entry
inline constexpr int kPrtNoPrefix = 0x200;  // no "* " before the entry's text

// The protocol file while it is open.
struct SPRTCL {
  int iFd = -1;       // -1 when none: entries are then skipped
  std::string cPath;  // the temporary file
};
extern SPRTCL sPrtcl;

// Creates the protocol as a private temporary file in $TMPDIR (else /tmp).
// A file that cannot be created is not an error: entries are skipped.
void PrtclOpen(int iFlags);
// Closes the protocol. bKeep moves it to "<time text>.prot" in the working
// directory (dots for blanks and colons), or "<time text>.N.prot" with the
// first number N that names no file yet, and says where on standard error;
// otherwise it is removed. 0, or -1 with errno when the move failed.
int PrtclClose(bool bKeep, int iFlags);

// Run before each byte of an answer is read (the runtime checks here for a
// signal that ends the session); nullptr for none.
using PrtclReadHook = void (*)();
void PrtclSetReadHook(PrtclReadHook pHook);

// Writes a text to the terminal and/or the protocol by level. In the
// protocol each line of a text of several lines gets the "* " mark.
void _prtcl(std::string_view cText, int iLevel);
// Yes/no question on the terminal: 1 yes, 0 no.
int _pyes(const char* cQuestion);
// Asks for a value into cBuf (nLen + 1 bytes, cleared by the caller).
int _pcv(const char* cQuestion, char* cBuf, int nLen);
// 1 when stdin is a terminal (the session is interactive), else 0.
int _systso();

// The local time in the fixed 24-character form and a newline, such as
// "Mon Sep 30 23:49:10 2019\n": protocol time stamps and the kept name.
std::string CmdTimeText();

}  // namespace hv
