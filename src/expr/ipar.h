// The global parameter store: named, typed scalars and arrays that live for
// the whole session, kept in creation order in one list of this module. Any
// module reaches a parameter's data by name; the IPAR commands declare, set,
// list and delete them through the functions here. The store prints
// nothing: failures come back as statuses, and what it has to say (message
// lines, warnings, listings) as texts that its callers print.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "expr/btree.h"

namespace hv {

// Indexes of the module's message table; functions return their negative.
enum : int {
  kIparErrUnknown = 0,  // unknown error
  kIparErrSys,          // run time system error
  kIparErrType,         // invalid global parameter data type
  kIparErrPointer,      // invalid pointer
  kIparErrName,         // invalid global parameter name
  kIparErrNotFound,     // global parameter not found
  kIparErrStatic,       // can't modify/delete a static ...
  kIparErrReadOnly,     // can't modify/delete a readonly ...
  kIparErrSubs,         // invalid subscripts
  kIparErrInit,         // invalid initializer
  kIparErrExists,       // parameter already exists
  kIparErrDim,          // invalid dimension
  kIparErrCmdPar,       // command parameter not yet implemented
  kIparErrCmd,          // command not yet implemented
  kIparErrAttr,         // parameter attributes don't match
  kIparErrFile,         // file syntax error
  kIparErrCount
};

// Record flags.
inline constexpr uint8_t kIparReadOnly = 0x2;
inline constexpr uint8_t kIparDynamic = 0x4;  // may be deleted or modified

// Element types; a type n > 4 is a text of n characters.
inline constexpr int kIparBool = 0;
inline constexpr int kIparShort = 1;
inline constexpr int kIparLong = 2;  // 32-bit
inline constexpr int kIparFloat = 3;
inline constexpr int kIparDouble = 4;

// _iparlst: the declaration line only.
inline constexpr int kIparLstDecl = 0x10;

// One global parameter. The elements are stored contiguously, last subscript
// fastest: element (i1, ..., in) lies at sum(ik * sShape.sSub[k].iStride)
// elements from the start. A text element takes iSize = n + 1 bytes and is
// always zero-terminated.
struct SIPAR {
  uint8_t iFlags = 0;    // kIparReadOnly, kIparDynamic
  std::string cName;     // upper case
  int iType = 0;         // kIparBool ... kIparDouble, or n > 4 for text of n
  int iSize = 0;         // bytes per element
  std::string cComment;  // may be empty
  std::vector<unsigned char> cData;
  SBTARR sShape;  // nDim 0 for a scalar; per dimension 0..count-1, step 1
};

// A line the store has to say, in the order said: an error line (standard
// error and the protocol) or a note (standard output and the protocol).
struct SIPARMSG {
  bool bError = false;
  bool bNoStamp = false;  // a note that goes on the entry before it
  std::string cLine;
};
using IparMsgs = std::vector<SIPARMSG>;

// The message line of a status: "<E> label: text", "<SYS> label: the
// system's text for errno" (empty when errno is 0), or empty for 0.
std::string IparMsgLine(const char* cLabel, int iCode);

// The store, in creation order: the one list the functions below work on. The
// command runtime empties it when a session starts and ends.
std::list<SIPAR>& IparStore();

// Values on one line of a value row, in listings and parameter files alike:
// 40 booleans, 10 shorts, 7 longs or floats, 4 doubles, or one text.
int IparPerLine(int iType);

// The record a reference names (the first whose name begins with the
// reference's name, ignoring case), or null. *pStatus: 0, -kIparErrPointer no
// text, -kIparErrName not a usable name (wildcard, syntax), -kIparErrNotFound.
// Silent.
[[nodiscard]] SIPAR* _iparptr(const char* cRef, int iFlags, int* pStatus);

// The first element of the parameter a name refers to, or null.
[[nodiscard]] void* _ipar(const char* cName, int iFlags = 0);

// Creates a parameter from a declaration such as "X(10,20)", a type text
// ("double", "long", "80", ...), initial values and a comment (both may be
// null). iFlags: kIparReadOnly and kIparDynamic are stored. Returns the new
// record, or null with *pStatus 1 (a parameter of that name exists; nothing
// said) or a negative code (said with "ipar(_ipardef)", after what the
// values said) into *pMsg when given.
[[nodiscard]] SIPAR* _ipardef(const char* cRef, const char* cType, const char* cInit,
                              const char* cComment, int iFlags, int* pStatus,
                              IparMsgs* pMsg = nullptr);

// Assigns values from text to all elements. Failures are said with
// "ipar(_iparval)"; the parameter then keeps its previous values. Fewer or
// more values than elements are a warning note followed by the text.
[[nodiscard]] int _iparval(SIPAR* pPar, const char* cText, int iFlags, IparMsgs* pMsg = nullptr);
// The same for the elements a selection made by _iparsel names.
[[nodiscard]] int _iparvalsel(SIPAR* pPar, const SBTARR& sSel, const char* cText, int iFlags,
                              IparMsgs* pMsg = nullptr);

// Resolves the subscripts of a reference against a parameter into a
// selection (per dimension first and last index, step and count, all within
// the extents). No subscripts select everything. -kIparErrDim when the number
// of subscripts differs, -kIparErrSubs for a symbolic subscript or one
// outside the extent.
[[nodiscard]] int _iparsel(const SIPAR& sPar, const SBTARR& sRef, SBTARR& sSel, int iFlags);

// Writes doubles into the selected elements in order, converted to the
// parameter's type (not to texts: -kIparErrType). Surplus values are ignored;
// returns the number of elements written, or a negative code.
[[nodiscard]] int _iparputd(SIPAR& sPar, const SBTARR& sSel, std::span<const double> dVal,
                            int iFlags);
// One element as a double (texts: -kIparErrType); iOffset counts elements.
[[nodiscard]] int _ipargetd(const SIPAR& sPar, int iOffset, double* pOut, int iFlags);

// Deletes a dynamic parameter. Silent.
[[nodiscard]] int _ipardel(const char* cName, int iFlags);

// Frees the record's name, comment and data.
void _iparfr(SIPAR& sPar, int iFlags);

// The listing of a parameter, or of the part of it a reference's subscripts
// select, appended to cLines; kIparLstDecl: declaration line only.
[[nodiscard]] int _iparlst(const char* cRef, std::vector<std::string>& cLines, int iFlags);

// Writes the selected element values in rows: to pFile when given, else
// appended to *pLines.
[[nodiscard]] int _iparfmt(const SIPAR& sPar, const SBTARR& sSel, FILE* pFile, int iFlags,
                           std::vector<std::string>* pLines = nullptr);

}  // namespace hv
