// Arithmetic expression trees: a formula is compiled once into a binary tree,
// its operator names are resolved against an operator table, its leaves are
// bound to constants and to the caller's scalars and strided vectors, and the
// tree is then evaluated element-wise over whole vectors as often as needed.
// The same module reads array references with subscripts (`A(3,1..10 BY 2)`,
// `A[3][4]`), which the global parameters and the fit commands use to address
// array elements. Both report through one message table.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// Indexes of the module's message table; functions return their negative.
enum : int {
  kBtErrUnknown = 0,  // unknown error
  kBtErrSys,          // run time system error
  kBtErrSyntax,       // syntax error
  kBtErrOperand,      // unknown operand/identifier
  kBtErrOperator,     // unknown operator
  kBtErrTree,         // invalid/corrupted binary tree
  kBtErrDomain,       // arithmetic domain error
  kBtErrNoTree,       // no binary tree
  kBtErrAction,       // action not yet implemented
  kBtErrDim,          // invalid dimension
  kBtErrPointer,      // invalid pointer argument
  kBtErrName,         // invalid variable name
  kBtErrNSub,         // invalid number of subscripts
  kBtErrSub,          // invalid subscript
  kBtErrTooLarge,     // array too large
  kBtErrCount
};

// Actions of btreeprc; bit 31 of the action word switches on the trace.
inline constexpr int kBtResolve = 2;
inline constexpr int kBtEval = 4;
inline constexpr int kBtFree = 16;
inline constexpr int kBtBind = 256;
inline constexpr int kBtMsg = 0x4000;
inline constexpr int kBtNop = 0x8000;

// Where a node's result lives. A vector element i is pData[i * iStride].
// The data are never owned through here.
struct SBTVAL {
  const double* pData = nullptr;
  int iDim = 0;     // 0 scalar, 1 vector
  int iStride = 1;  // in doubles
  int nCount = 1;   // element count
};

// One operator table entry; a table is searched case-insensitively for the
// name, and a name found with code 0 counts as unknown.
struct SBTOP {
  const char* cName;
  int iCode;
};
inline constexpr int kBtOpAdd = 1, kBtOpSub = 2, kBtOpMul = 3, kBtOpDiv = 4, kBtOpPow = 5,
                     kBtOpNeg = 6, kBtOpAbs = 7, kBtOpExp = 8, kBtOpLog = 9, kBtOpSqrt = 10,
                     kBtOpLog10 = 11, kBtOpLog2 = 12, kBtOpSin = 13, kBtOpCos = 14, kBtOpTan = 15,
                     kBtOpAsin = 16, kBtOpAcos = 17, kBtOpAtan = 18, kBtOpSinh = 19, kBtOpCosh = 20,
                     kBtOpTanh = 21;
extern const std::array<SBTOP, 22> sBTreeOp;

// One entry of a caller's variable table; the table ends with an entry whose
// cName is null. nCount 0 binds the scalar *pData, nCount > 0 a vector.
struct SBTVAR {
  const char* cName = nullptr;
  const double* pData = nullptr;
  int iStride = 1;
  int nCount = 0;
};

// One tree node. A leaf has an empty cOp and keeps its text in cLeaf; an
// operator node owns its operands and its result buffer dRes.
//
// After binding, the root's dRes holds the whole result (nCount elements).
// Inner vector nodes are evaluated a block of elements at a time, so their
// dRes is a working buffer of at most kBtBlock elements and their sVal.nCount
// is the logical count of the vector they stand for; only the root's value
// is meant to be read after an evaluation.
struct SBTNODE {
  double dConst = 0;
  std::unique_ptr<SBTNODE> pLeft;
  std::string cLeaf;
  std::unique_ptr<SBTNODE> pRight;
  std::string cOp;
  int iOp = 0;
  SBTVAL sVal;
  SBTVAL sBound;
  std::vector<double> dRes;
};
inline constexpr int kBtBlock = 512;

// Compiles a formula of nLen characters. An all-blank text gives no tree and
// status 0. *pRest (optional) receives the offset where parsing stopped.
[[nodiscard]] std::unique_ptr<SBTNODE> c2btree(const char* cText, std::size_t nLen,
                                               std::size_t* pRest, int* pStatus, int iFlags = 0);

// One action on a tree (see the kBt... constants): resolve against sOps (empty:
// sBTreeOp), bind against pVar, evaluate, free, nothing. iCode is unused except
// by the message form below. Returns 0 or a negative message index.
[[nodiscard]] int btreeprc(std::unique_ptr<SBTNODE>& pTree, std::span<const SBTOP> sOps, int iCode,
                           int iAction);
[[nodiscard]] int btreeprc(std::unique_ptr<SBTNODE>& pTree, const SBTVAR* pVar, int iCode,
                           int iAction);
// Action kBtMsg: prints the message of status iCode with the subject cSubject
// and, when given, the unparsed rest cRest on a second line (stderr only).
[[nodiscard]] int btreeprc(const char* cSubject, const char* cRest, int iCode, int iAction);

// ---- Array references -----------------------------------------------------

inline constexpr int kBtMaxDim = 16;
inline constexpr int kBtArrWild = 0x2000000;     // the name holds "%" or "*"
inline constexpr int kBtArrBracket = 0x4000000;  // subscripts given as [n][m]
inline constexpr int kBtSubRange = 0x1000000;    // a..b [BY s]
inline constexpr int kBtSubAll = 0x2000000;      // "*"
inline constexpr int kBtSubSym = 0x8000000;      // not a number: see iPos/nLen

// One subscript. Indices are 0-based; a plain number n reads as the extent
// 0..n-1. "*" and symbolic subscripts leave the count 0.
struct SBTSUB {
  int iFlags = 0;
  int iLow = 0;
  int iHigh = 0;
  int iStep = 1;
  int iPos = 0;  // the subscript's text in the reference
  int nLen = 0;
  int iStride = 1;  // product of the counts of all later subscripts
  int nCount = 0;
};

// An array reference as read by btreearr, and the shape of a global
// parameter (whose name fields then stay 0). The last subscript varies
// fastest.
struct SBTARR {
  int iPos = 0;  // the name in the text
  int nLen = 0;
  int iFlags = 0;
  int nDim = 0;
  int nCount = 1;  // product of the subscripts' counts
  std::array<SBTSUB, kBtMaxDim> sSub{};
};

// Reads an array reference from nLen characters. Returns the number of
// characters consumed (a terminating comma is not), 0 when the text holds no
// reference, or a negative message index.
[[nodiscard]] int btreearr(const char* cText, std::size_t nLen, SBTARR* pArr, int iFlags = 0);

// Computes strides and the total count from the subscripts' counts;
// -kBtErrTooLarge when the total does not fit an int.
[[nodiscard]] int btreearrShape(SBTARR& sArr, int iFlags = 0);

}  // namespace hv
