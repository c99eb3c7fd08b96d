// Command and parameter items: the tree that a command definition string
// turns into (one command item whose params list holds one item per
// parameter), and the operations the registry and the decoder build on.
#pragma once

#include <cstdint>
#include <list>
#include <span>
#include <string>

#include "cmd/message.h"

namespace hv {

// A command handler receives one value pointer per non-alias parameter, in
// definition order: int32_t* for a SWITCH (nonzero when given), int16_t* for
// SHORT, int32_t* for LONG, float* for FLOAT, double* for DOUBLE, and char*
// (zero-terminated, writable) for CHAR[] and FileName. The values belong to a
// private copy of the command made for the call.
using CmdHandler = int (*)(std::span<void* const> pVal);

// Value types (ltype of a parameter item).
inline constexpr int64_t kItemSwitch = 0;
inline constexpr int64_t kItemShort = 1;
inline constexpr int64_t kItemLong = 2;
inline constexpr int64_t kItemFloat = 3;
inline constexpr int64_t kItemDouble = 4;
inline constexpr int64_t kItemChar = 5;
inline constexpr int64_t kItemFile = 6;

// Kinds of commands (ltype of a command item).
inline constexpr int64_t kCmdOrdinary = 0;
inline constexpr int64_t kCmdQuit = 1;
inline constexpr int64_t kCmdExit = 2;
inline constexpr int64_t kCmdExec = 3;

// lflag bits.
inline constexpr int64_t kItemR = 0x01;        // last value becomes the default
inline constexpr int64_t kItemHidden = 0x02;   // hidden command
inline constexpr int64_t kItemCommand = 0x04;  // the item is a command
inline constexpr int64_t kItemRequired = 0x10;
inline constexpr int64_t kItemPositional = 0x20;
inline constexpr int64_t kItemOptional = 0x40;

inline constexpr int kCmdMaxPar = 160;  // handler arguments at most

// Scalar value in the type's width.
union UCMDVAL {
  int16_t w;
  int32_t l;
  float s;
  double d;
};

// One command or parameter. pval points into the item itself (val or
// valstr), so items are neither copied nor moved: lists build them in place
// and _cmditemDup makes deep copies.
struct SCMDITEM {
  uint8_t iType = 0;  // node type byte
  uint8_t iPri = 0;   // node priority byte
  std::string cname;
  uint64_t nabbr = 0;  // characters to type at least; 0 until settled
  int64_t ltype = 0;   // value type of a parameter, kind of a command
  int64_t lflag = 0;
  UCMDVAL def{.d = 0};
  UCMDVAL val{.d = 0};
  std::string defstr;
  std::string valstr;
  void* pval = nullptr;  // &val for types 0-4, valstr.data() for 5 and 6
  std::string com;
  std::string alias;
  SCMDITEM* target = nullptr;  // borrowed: the item alias resolves to
  std::list<SCMDITEM> params;
  CmdHandler efct = nullptr;
  int32_t nreqpar = 0;
  int32_t npospar = 0;
  int32_t noptpar = 0;
  int32_t npar = 0;

  SCMDITEM() = default;
  SCMDITEM(const SCMDITEM&) = delete;
  SCMDITEM& operator=(const SCMDITEM&) = delete;
};

// Indexes of the item message table.
enum : int {
  kItemErrUnknown = 0,
  kItemErrSystem = 1,
  kItemErrAddress = 2,
  kItemErrSyntax = 3,
  kItemErrConversion = 4,
  kItemErrDataType = 5,
  kItemErrParen = 6,
  kItemErrAmbiguous = 7,
  kItemErrNotFound = 8,
  kItemErrSelfAlias = 9,
  kItemErrNestedAlias = 10,
  kItemErrNode = 11,
  kItemErrCount
};

[[nodiscard]] int _cmditemInit(SCMDITEM* pItem, int iFlags);
[[nodiscard]] int _cmditemFree(SCMDITEM* pItem, int iFlags);
[[nodiscard]] int _cmditemFromStr(const char* cText, std::size_t nLen, SCMDITEM* pItem, int iFlags);
[[nodiscard]] int _cmditemValueFromStr(const char* cText, std::size_t nLen, SCMDITEM* pItem,
                                       int iFlags);
[[nodiscard]] int _cmditemDefault2Value(SCMDITEM* pItem, int iFlags);
[[nodiscard]] int _cmditemListDefault2Value(std::list<SCMDITEM>* pList, int iFlags);
[[nodiscard]] int _cmditemValue2Default(SCMDITEM* pItem, int iFlags);
[[nodiscard]] int _cmditemListValue2Default(std::list<SCMDITEM>* pList, int iFlags);
[[nodiscard]] int _cmditemDup(const SCMDITEM* pFrom, SCMDITEM* pTo, int iFlags);
[[nodiscard]] int _cmditemListDup(const std::list<SCMDITEM>* pFrom, std::list<SCMDITEM>* pTo,
                                  int iFlags);
[[nodiscard]] int _cmditemListNodeAdd(std::list<SCMDITEM>* pList, const SCMDITEM* pItem,
                                      int iFlags);
[[nodiscard]] int _cmditemListNodeAbbrev(const std::list<SCMDITEM>* pList, SCMDITEM* pItem,
                                         int iFlags);
// The first item the typed name matches, or nullptr.
SCMDITEM* _cmditemListFindName(std::list<SCMDITEM>* pList, const char* cText, std::size_t nLen,
                               int iFlags);
// Count of non-alias items, or an error value (negative as int).
[[nodiscard]] int _cmditemListResolveAlias(std::list<SCMDITEM>* pList, int iFlags);
[[nodiscard]] int _cmditemListFree(std::list<SCMDITEM>* pList, int iFlags);
int _cmditemInspect(const SCMDITEM* pItem, int iFlags);
int _cmditemListInspect(const std::list<SCMDITEM>* pList, int iFlags);
// Fills err from the item table by rc and prints the record.
int _cmditemError(SCMDERR* pErr, int iFlags);

// The item table's text for an index ("unknown error" outside the table).
const char* CmdItemMsgText(int iIdx);

}  // namespace hv
