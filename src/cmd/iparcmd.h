// The global parameter commands (IPAR, IPARCONST, IPARDCL, IPARHV, IPAROP)
// and the parameter files that IPAR writes with SAVE and reads with READ.
// The commands are registered by the runtime's built-in table.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "cmd/cmditem.h"
#include "expr/ipar.h"

namespace hv {

// _iparrd: show the entry's comment and data lines instead of assigning them.
inline constexpr int kIparRdList = 0x20;

// IPAR: NAMES, VALUES, DELETE, NOCONFIRM, READ, SAVE, USER, PDS, MEMBER,
// COMMENT, LIST, GRAPHIC, ZEROES, APPEND, DEBUG.
int _iparcmd(std::span<void* const> pVal);
// IPARCONST: TYPE, LIST, DEBUG.
int _iparcnst(std::span<void* const> pVal);
// IPARDCL: NAMES, TYPE, INITIALIZE, COMMENT, LIST, DEBUG.
int _ipardcl(std::span<void* const> pVal);
// IPARHV and IPAROP accept their parameters and do nothing.
int _iparhv(std::span<void* const> pVal);
int _iparop(std::span<void* const> pVal);

// Writes one parameter's entry (declaration line, "* comment", value rows)
// to an open file. 0 or a negative code (printed with "ipar(_iparwr)").
int _iparwr(const char* cName, std::FILE* pFile, int iFlags);

// Reads one parameter's entry from a loaded text (lines ended by zero bytes,
// the end marked by 0xFF) and assigns its values and comment; the parameter
// is changed only when the whole entry is good. kIparRdList shows the entry
// instead. 0 or a negative code (printed with "ipar(_iparrd)").
int _iparrd(const char* cName, const char* pText, int iFlags);

// The default parameter file: USER ":" PDS "/" member ".ipar", the member
// being cMember when given, today's date ("%y%m%d") when cNames begins with
// "*", else the parameter's name in lower case.
std::string IparFileName(std::string_view cUser, std::string_view cPds, std::string_view cMember,
                         std::string_view cNames, std::string_view cParName);

}  // namespace hv
