// 1D data blocks: the columns of an H: line with their rows, computed
// columns and modifiers, and the blocks built from them (one per y-like
// column, paired with its x column, error columns and S column), with
// rebinning, limits, sorting and the text form written back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expr/btree.h"
#include "num/polyfit.h"
#include "plot/hvattr.h"
#include "plot/hvcut.h"

namespace hv {

struct SHVPAR;

// Column types (SHVH1COL::iType).
inline constexpr int kH1X = 1;
inline constexpr int kH1Y = 2;
inline constexpr int kH1A = 4;  // added to the preceding y-like block
inline constexpr int kH1M = 8;  // multiplied with the preceding y-like block
inline constexpr int kH1D = 16;
inline constexpr int kH1S = 32;
inline constexpr int kH1B = 64;  // y values drawn plainly, outside the limits
inline constexpr int kH1Computed = 0x80;
inline constexpr int kH1N = 256;
inline constexpr int kH1Busy = 0x200;  // being evaluated
inline constexpr int kH1Z = 1024;
inline constexpr int kH1ZUsed = 0x800;  // the y column of a Z block
inline constexpr int kH1DUpper = 0x10000;
inline constexpr int kH1DLower = 0x20000;
inline constexpr int kH1DRel = 0x40000;  // percent of the data
inline constexpr int kH1Kinds = kH1X | kH1Y | kH1A | kH1M | kH1D | kH1S | kH1B | kH1N | kH1Z;

// One column of an H: line. Values are -DBL_MAX where missing.
struct SHVH1COL {
  int iType = 0;
  int iSrc = -1;  // field of a row feeding the column; -1 computed
  std::vector<double> dVal;
  std::string cExpr;  // a computed column's text
  std::string cName;
  std::string cParen;  // text of a parenthesised part after the name
  std::string cMod;    // the modifier as an expression: name and operator text
  std::unique_ptr<SBTNODE> pMod;
  std::vector<double> dMod;  // the modifier's values, once a block has used them
  SHVATTR sAttr;
};

// Column roles of a block (SHVH1BLK::iCol), -1 when the block has none.
enum : int {
  kH1RX,
  kH1RXUp,
  kH1RXErr,
  kH1RXLow,
  kH1RY,
  kH1RYUp,
  kH1RYLow,
  kH1RYErr,
  kH1RS,
  kH1RZ,
  kH1RZUp,
  kH1RZLow,
  kH1RZErr,
  kH1RoleCount
};

// Arrays of a block (work, binned and display arrays).
enum : int {
  kH1AX,
  kH1AXUp,
  kH1AXLow,
  kH1AXSpare,
  kH1AY,
  kH1AYUp,
  kH1AYLow,
  kH1AYSpare,
  kH1AS,
  kH1AZ,
  kH1AZUp,
  kH1AZLow,
  kH1AZSpare,
  kH1AScratch,
  kH1AMSize,
  kH1ArrCount
};

// Arrays in the roles of a block's work arrays: the binned or the sorted
// copies of a block, made only when asked for, since most blocks need
// neither and a line may make a hundred thousand blocks.
struct SHVH1ARRS {
  std::vector<double> d[kH1ArrCount];
};

// One block: a y-like (or Z) column with its x, errors and S. The display
// arrays pD point to the work arrays, to the columns themselves where a
// role is a plain copy of one, or to the binned arrays; a null error array
// stands for errors of 0, a null S or marker size array for values of 1.
struct SHVH1BLK {
  long nRows = 0;  // rows of the work arrays
  long nDisp = 0;  // rows of the display arrays
  long nBinned = 0;
  int iBin = 1;
  int iDisp = 0;    // set by the display
  bool bZ = false;  // a Z block: three values per point
  int iYCol = -1;   // the y (or z) column that made the block
  double dLimData[6];
  double dLimRepr[6];
  SHVATTR sAttr;
  double dArea = 0, dIntegral = 0;
  int iCol[kH1RoleCount];
  std::vector<double> dW[kH1ArrCount];
  std::unique_ptr<SHVH1ARRS> pBinned;
  const double* pW[kH1ArrCount];  // the work arrays, owned or a column's
  const double* pD[kH1ArrCount];
  std::unique_ptr<SHVH1ARRS> pSorted;
  // Set by the display: marker sizes in cm (the display's marker size array
  // when the block has an S column), the value bands of a Z block, and the
  // polynomial overlay (ncoef 0 when none was fitted).
  std::vector<double> dMSize;
  SHVHXCUT sCut;
  SPOLFITPAR sPoly;
  SHVH1BLK();
};

// One H: line: its columns and blocks.
struct SHVH1 {
  std::string cName;  // the whole H: line
  std::string cFile;  // expanded path of the file holding the H: line
  int iLine = 0;
  uint8_t iHidden = 0;
  long nRows = 0;  // counted in the first pass, stored in the second
  long nCap = 0;   // rows allocated per column
  int nSrc = 0;    // fields each row must have
  bool bBuilt = false;
  double dLimData[6];
  double dLimRepr[6];
  std::vector<SHVH1COL> sCol;
  std::vector<SHVH1BLK> sBlk;
  std::vector<double*> pFill;  // per source field, the column array it fills
  SHVH1();
};

// Value of a display array at row i, with the null arrays' meaning.
inline double HVH1Val(const SHVH1BLK& b, int iArr, long i) {
  if (b.pD[iArr] != nullptr) return b.pD[iArr][i];
  return (iArr == kH1AS || iArr == kH1AMSize) ? 1.0 : 0.0;
}

void HVH1Init(SHVH1* pH1);
void HVH1Inspect(const SHVH1* pH1, int iFlags);

// Rebinning by XBIN of pPar (sHV.iFlags decides sums or means per channel),
// then the display arrays point to the binned arrays.
[[nodiscard]] int HVH1Bin(SHVH1* pH1, const SHVPAR* pPar, int iFlags);
// Data limits of the display rows, per block and over the node.
[[nodiscard]] int HVH1LimData(SHVH1* pH1, int iFlags);
// Limits by the axis scale types of pPar (values a log axis cannot show are
// left out, and so on).
[[nodiscard]] int HVH1LimRepr(SHVH1* pH1, const SHVPAR* pPar, int iFlags);
// Sorts copies of the display arrays by x (not for Z blocks).
[[nodiscard]] int HVH1BlkSrt(SHVH1BLK* pBlk, int iFlags);
// The text form of a block; flag 0x10000 asks for a shown block ("h:"),
// else "n:". With a null cText only the length needed.
inline constexpr int kH1StrShown = 0x10000;
long HVH1BlkStr(const SHVH1BLK* pBlk, char* cText, int iFlags);
// The same text made once, for callers that keep it as a string.
std::string HVH1BlkText(const SHVH1BLK* pBlk, int iFlags);

}  // namespace hv
