// 2D data blocks: the column list of an H2: line (axes computed from
// expressions or number lists, one z column fed by the data rows), the grid
// built from it (z of x index i and y index j at j + ny i), arithmetic
// blocks made from two others, rebinning, limits, the text form written
// back, and the value at a position.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expr/btree.h"
#include "graphics/g2d.h"
#include "plot/hvcut.h"

namespace hv {

struct SHVPAR;
struct SHVPOS;

// Column types (SHVH2COL::iType).
inline constexpr int kH2X = 1;
inline constexpr int kH2Y = 2;
inline constexpr int kH2Z = 32;
inline constexpr int kH2Computed = 0x80;
inline constexpr int kH2N = 256;            // takes no part
inline constexpr int kH2Busy = 0x200;       // being evaluated
inline constexpr int kH2GridOrder = 0x400;  // z values moved into grid order

// Flags: no messages (the caller reports); sums instead of means when
// rebinning (the session's per-bin flag); a shown block in the text form.
inline constexpr int kH2Quiet = 0x10000000;
inline constexpr int kH2BinSum = 0x20000000;
inline constexpr int kH2StrShown = 0x10000;

// One column of an H2: line. A computed column keeps the text of its value
// (a number vector, an expression over the other columns or a polynomial
// POL=(column; c0 c1 ...; mode)); the z data column (iSrc 0) gets the
// values of the data rows.
struct SHVH2COL {
  int iType = 0;
  int iSrc = -1;             // the z column's index among data columns; -1 computed
  std::vector<double> dVal;  // capacity: dVal.size()
  long nVal = 0;             // values counted (first pass), then stored
  std::string cExpr;
  std::string cName;
  std::string cMod;  // the modifier as an expression: name and operator text
  std::unique_ptr<SBTNODE> pMod;
};

// Axes of a block's arrays.
enum : int { kH2AX, kH2AY, kH2AZ, kH2ArrCount };

// One block: a grid of nx x values, ny y values and nx ny z values, z of
// (x_i, y_j) at j + ny i. The work arrays pW are the block's own (dW) or a
// column's values used unchanged; the display arrays pD point to the work
// arrays, or to the binned arrays dB after rebinning. -DBL_MAX marks a
// missing z value.
struct SHVH2BLK {
  double dLimData[6];     // xmin, xmax, ymin, ymax, zmin, zmax of the work arrays
  double dLimRepr[6];     // the same of the display arrays
  int iCol[kH2ArrCount];  // the columns of x, y, z; -1 for an arithmetic block
  std::vector<double> dW[kH2ArrCount];
  const double* pW[kH2ArrCount];
  std::vector<double> dB[kH2ArrCount];
  const double* pD[kH2ArrCount];
  long nW[kH2ArrCount];  // work counts nx, ny, nz
  long nD[kH2ArrCount];  // display counts
  long nB[kH2ArrCount];  // binned counts
  int iBin[2] = {1, 1};  // x and y bin factors
  // Set by the display: the polygon window and the level list.
  S2DWDW sWdw;
  SHVH2CUT sCut;
  SHVH2BLK();
};

// A 2D data block as the reader declares it: named by its identifier or
// "H2.<n>"; a name holding one of "+-*/" is an arithmetic block of two others.
struct SHVH2 {
  std::string cName;
  std::string cHeader;  // the whole header line
  std::string cFile;
  int iLine = 0;
  bool bHidden = false;  // N2( blocks are operands only, never displayed
  bool bArith = false;
  bool bBuilt = false;
  int nZ = 0;  // z columns
  double dLimData[6];
  double dLimRepr[6];
  std::vector<SHVH2COL> sCol;
  std::vector<SHVH2BLK> sBlk;
  SHVH2();
};

void HVH2Init(SHVH2* pH2);
void HVH2Inspect(const SHVH2* pH2, int iFlags);

// One column value: evaluated into column iCol of pH2, or with a null pH2
// only checked. 0 or a negative code.
[[nodiscard]] int HVH2ColXpr(std::string_view cText, SHVH2* pH2, int iCol, int iFlags);
// The column of that name (case ignored), or null.
SHVH2COL* HVH2ColFnd(std::string_view cName, SHVH2* pH2);

// Makes pH2 a built node of one block from a grid: the nx x values, the ny
// y values and the nx ny z values (z of (x_i, y_j) at j + ny i), which the
// block then owns. 0; -56 when the counts do not agree or one is 0, and
// pH2 is left as it was.
[[nodiscard]] int HVH2Grid(SHVH2* pH2, std::vector<double> dX, std::vector<double> dY,
                           std::vector<double> dZ, int iFlags);

// Rebinning by XBIN and YBIN of pPar (each at least 1): every fx-th x and
// fy-th y, z the mean of each group of up to fx fy values (missing ones left
// out), their sum with kH2BinSum. The display arrays then point to the
// binned arrays; factors 1 and 1 show the work arrays.
[[nodiscard]] int HVH2Bin(SHVH2* pH2, const SHVPAR* pPar, int iFlags);
[[nodiscard]] int HVH2BlkBin(SHVH2BLK* pBlk, int iFx, int iFy, int iFlags);
// Data limits of the work arrays, per block and over the node.
[[nodiscard]] int HVH2LimData(SHVH2* pH2, int iFlags);
[[nodiscard]] int HVH2BlkLimData(SHVH2BLK* pBlk, int iFlags);
// Widens dLim (xmin, xmax, ymin, ymax, zmin, zmax) by the limits of the
// node's display arrays; missing values do not count, and a node with no
// data leaves dLim untouched. 0, or -43 for a null argument.
[[nodiscard]] int HVH2LimRepr(const SHVH2* pH2, double dLim[6], int iFlags);

// The text form of a block: "h2:" (kH2StrShown) or "n2:", the axes as
// "(x=0 to N)*step+first" when equally spaced, else as their list, " z",
// then the z values. With a null cText only the length needed.
long HVH2BlkStr(const SHVH2BLK* pBlk, char* cText, int iFlags);
// The same text made once, for callers that keep it as a string.
std::string HVH2BlkText(const SHVH2BLK* pBlk, int iFlags);
// The same with the header of a named block, "H2(name)" (kH2StrShown) or
// "N2(name)", which the reader reads back (an "n2:" block it skips). The
// name must not hold one of "+-*/" nor ")".
std::string HVH2BlkNamedText(const SHVH2BLK* pBlk, std::string_view cName, int iFlags);

// Position kinds (SHVPOS::iKind).
inline constexpr int kHvPosXY = 2;
inline constexpr int kHvPos2D = 3;  // a 2D value found

// The block's value at the position (pPos->dX, pPos->dY): the cell whose
// midpoints enclose it; outside the grid the record is unchanged. 0, -43.
[[nodiscard]] int HVH2BlkPos(const SHVH2BLK* pBlk, SHVPOS* pPos, int iFlags);
// Draws one block with the set into the window: 0, -43 for a null
// argument, -1 when memory runs out.
[[nodiscard]] int HVH2BlkDisp(SHVH2BLK* pBlk, const SHVPAR* pPar, GWDW* pWdw, int iFlags);

}  // namespace hv
