// The global parameter commands (IPAR, IPARCONST, IPARDCL, IPARHV, IPAROP)
// and the parameter files that IPAR writes with SAVE and reads with READ.
// The commands are registered by the runtime's built-in table.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/cmditem.h"
#include "expr/ipar.h"

namespace hv {

// The definitions of the global parameter commands, each followed by the
// index names its handler reads its arguments by.
inline constexpr char cIparDef[] =
    "IPAR(A(3))|NAMES(T(256))VALUES(T(256))/ DELETE(T(0))NOCONFIRM(T(0))READ(T(0))SAVE(T(0)) "
    "USER(T(4096))PDS(T(4096))MEMBER(T(4096)) COMMENT(T(c)) PATH(L(pds))DIR(L(pds))"
    "FILE(L(member)) LIST(T(0))GRAPHIC(T(0))ZEROES(T(0))APPEND(T(0)) DEBUG(T(0))";
enum : std::size_t {
  kIparArgNames,
  kIparArgValues,
  kIparArgDelete,
  kIparArgNoConfirm,
  kIparArgRead,
  kIparArgSave,
  kIparArgUser,
  kIparArgPds,
  kIparArgMember,
  kIparArgComment,
  kIparArgList,
  kIparArgGraphic,
  kIparArgZeroes,
  kIparArgAppend,
  kIparArgDebug,
  kIparArgCount
};

inline constexpr char cIparConstDef[] = "IPARCONST(A(5))/TYPE(T(2)D(-1))LIST(T(0))DEBUG(T(0))";
enum : std::size_t { kIparConstArgType, kIparConstArgList, kIparConstArgDebug, kIparConstArgCount };

inline constexpr char cIparDclDef[] =
    "IPARDCL(A(5))NAMES(T(256))/TYPE(T(c)D(-2))INITIALIZE(T(256)) "
    "COMMENT(T(128))LIST(T(0))DEBUG(T(0))";
enum : std::size_t {
  kIparDclArgNames,
  kIparDclArgType,
  kIparDclArgInitialize,
  kIparDclArgComment,
  kIparDclArgList,
  kIparDclArgDebug,
  kIparDclArgCount
};

inline constexpr char cIparHvDef[] =
    "IPARHV(A(5))/ USER(T(4096))PDS(T(4096))MEMBER(T(4096)) PATH(L(user))DIR(L(pds))"
    "FILE(L(member))NEW(T(0)) XCOORD(A(2)T(100))XERROR(A(2)T(100))XTEXT(A(2)T(255)) "
    "YCOORD(A(2)T(100))YERROR(A(2)T(100))YTEXT(A(2)T(255)) YHEAD(A(2)T(255)) "
    "TITLE(A(2)T(255))TEXT(A(2)T(255))DEBUG(T(0))";
enum : std::size_t {
  kIparHvArgUser,
  kIparHvArgPds,
  kIparHvArgMember,
  kIparHvArgNew,
  kIparHvArgXcoord,
  kIparHvArgXerror,
  kIparHvArgXtext,
  kIparHvArgYcoord,
  kIparHvArgYerror,
  kIparHvArgYtext,
  kIparHvArgYhead,
  kIparHvArgTitle,
  kIparHvArgText,
  kIparHvArgDebug,
  kIparHvArgCount
};

inline constexpr char cIparOpDef[] = "IPAROP(A(5))OPERATION(T(256))/LIST(T(0))DEBUG(T(0))";
enum : std::size_t { kIparOpArgOperation, kIparOpArgList, kIparOpArgDebug, kIparOpArgCount };
// IPOPER and OPER run IPAROP.
inline constexpr char cIpOperDef[] = "IPOPER(A(5)L(iparop))";
inline constexpr char cOperDef[] = "OPER  (A(5)L(iparop))";

// The store's message routine: "<E> label: text" (or "<SYS> ..." for a
// system error) on stderr and in the protocol; errno is kept.
void _iparemsg(const char* cLabel, int iCode);
// Says what a store function had to say, in its order.
void IparSay(const IparMsgs& vMsg);
// Prints listing lines to the terminal and the protocol.
void IparSayLines(const std::vector<std::string>& cLines);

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

// Reads one parameter's entry from a loaded text (util/files.h: lines ended
// by zero bytes, its size known) and assigns its values and comment; the
// parameter is changed only when the whole entry is good. kIparRdList shows
// the entry instead. 0 or a negative code (printed with "ipar(_iparrd)").
int _iparrd(const char* cName, std::string_view cText, int iFlags);
// A bare block pointer would be read only up to its first zero byte.
int _iparrd(const char* cName, const char* pText, int iFlags) = delete;

// The default parameter file: USER ":" PDS "/" member ".ipar", the member
// being cMember when given, today's date ("%y%m%d") when cNames begins with
// "*", else the parameter's name in lower case.
std::string IparFileName(std::string_view cUser, std::string_view cPds, std::string_view cMember,
                         std::string_view cNames, std::string_view cParName);

}  // namespace hv
