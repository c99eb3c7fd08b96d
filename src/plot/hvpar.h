// Display parameter sets: the record SHVPAR of about 140 display parameters,
// the one table that defines their command items (the parameter list cHVP
// appended to P:, GPRESET, gdisp, gplot and gover), and the operations that
// read, merge, reset and write them back as P: lines.
//
// Every item has an "unset" value; merging copies only items that differ
// from it. Doubles are unset at -DBL_MAX (a minimum at +DBL_MAX), ints at -1
// (NCUT and POLYNOMIAL at INT_MIN), strings when empty.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace hv {

// Doubles of a set. Per-axis items are three in a row, x, y, z.
enum : int {
  kPdScaling,
  kPdScrel,
  kPdFormat,
  kPdAxfac,
  kPdLineWidth,
  kPdColumn,
  kPdWeight,
  kPdHetch,
  kPdConfidence,
  kPdBaseline,
  kPdSections,
  kPdSymbol,
  kPdXRSize,
  kPdXRel,
  kPdXPos,
  kPdYRSize,
  kPdYRel,
  kPdYPos,
  kPdShift,
  kPdMin,                   // XMIN, YMIN, ZMIN
  kPdMax = kPdMin + 3,      // XMAX, YMAX, ZMAX
  kPdTicDist = kPdMax + 3,  // XTICDIST, YTICDIST, ZTICDIST
  kPdAngle = kPdTicDist + 3,
  kPdDistance,
  kPdPhi,
  kPdTheta,
  kPdAfac,
  kPdSMin,
  kPdSMax,
  kPdUnit,  // cm per unit of UNIT; no item sets it
  kPdSize,  // scale x unit factor, set at every display; no item sets it
  kPdCount
};

// Ints of a set.
enum : int {
  kPiGrid,                   // XGRID 1 / NOXGRID 0, per axis
  kPiReal = kPiGrid + 3,     // XREAL 1 / XINT 0
  kPiBin = kPiReal + 3,      // XBIN
  kPiSpace = kPiBin + 3,     // XSPACE 1 / NOXSPACE 0
  kPiNumber = kPiSpace + 3,  // XNUMBER 1 / NOXNUMBER 0
  kPiTic = kPiNumber + 3,    // XTIC 1 / NOXTIC 0
  kPiWindow = kPiTic + 3,    // XWINDOW 1 / NOXWINDOW 0
  kPiScale = kPiWindow + 3,  // XLIN 0, XLOG 1, XSQRT 2, XRECIP 3
  kPiDsName = kPiScale + 3,
  kPiComment,
  kPiSLog,  // SLIN 0 / SLOG 1
  kPiSArea,
  kPiZArea,
  kPiAcc,
  kPiAuto,
  kPiCheck,
  kPiFrame,
  kPiSort,
  kPiOrient,  // LAND 1 / PORT 2
  kPiAxis,
  kPiTicDir,  // TICIN 0 / TICOUT 1
  kPiFit2D,
  kPiMode2D,  // CLUSTER 0, CONTOUR 1, ISOMETRIC 2, SCATTER 3
  kPiNCut,
  kPiCMode,
  kPiPoly,
  kPiFitMode,  // 1 data, 0 representation
  kPiFixOvl,
  kPiMoments,
  kPiKey,  // colour key of 2D plots: 0 none, 1 right, 2 left, 3 up, 4 down
  kPiCount
};

// Sides of the colour key (KEY), as the int kPiKey holds them.
enum : int { kHvKeyNone, kHvKeyRight, kHvKeyLeft, kHvKeyUp, kHvKeyDown };

// Strings of a set.
enum : int {
  kPsSize,
  kPsUnit,
  kPsXCal,
  kPsYCal,
  kPsAxColour,
  kPsAxes,
  kPsDevice,
  kPsCuts,
  kPs2DColour,
  kPsCount
};

// One display parameter set. Strings are owned; empty is unset.
struct SHVPAR {
  double dV[kPdCount];
  int iV[kPiCount];
  std::string cS[kPsCount];
};

// The all-unset set and the set of built-in defaults.
const SHVPAR& sHVPInit();
const SHVPAR& sHVPDef();

// The parameter list appended to the definitions of P:, GPRESET, gdisp,
// gplot and gover, made from the item table, and the number of handler
// arguments it adds.
const std::string& cHVP();
std::size_t HVPArgCount();

// All return 0, or -kHvErrPointer for a null set.
[[nodiscard]] int HVPInit(SHVPAR* pSet, int iFlags);
[[nodiscard]] int HVPReset(SHVPAR* pSet, int iFlags);
[[nodiscard]] int HVPDup(const SHVPAR* pSrc, SHVPAR* pDst, int iFlags);
[[nodiscard]] int HVPFree(SHVPAR* pSet, int iFlags);
[[nodiscard]] int HVPMrg(const SHVPAR* pSrc, SHVPAR* pDst, int iFlags);
// Replaces cField by cText without leading and trailing blanks, unless
// nothing but blanks is given: an empty text never clears a string.
[[nodiscard]] int HVPMrgStr(std::string_view cText, std::string* pField, int iFlags);
[[nodiscard]] int HVPLimMrg(const SHVPAR* pSrc, SHVPAR* pDst, int iFlags);
[[nodiscard]] int HVPMrgScale(const SHVPAR* pSrc, SHVPAR* pDst, int iFlags);
[[nodiscard]] int HVPResetOnDisp(SHVPAR* pSet, int iFlags);
[[nodiscard]] int HVPResetOnRead(SHVPAR* pSet, int iFlags);
[[nodiscard]] int HVPUnit(SHVPAR* pSet, int iFlags);
// Rebuilds the current set sHV.pPar for a display: the groups reset at every
// display go back to their defaults, then the sets are merged so that later
// ones win: gmode's, the display's automatic limits (pAuto), the file's, the
// presets, and the display command's own (pCmd). For an overlay with the
// fixed overlay mode on, pCmd first takes the geometry of the plot it
// overlays (sHV.pParScale). AUTO in the result starts again from the
// defaults. Ends with the unit factor from UNIT.
[[nodiscard]] int HVPDispMrg(SHVPAR* pCmd, const SHVPAR* pAuto, bool bOverlay, int iFlags);
// The device of a display whose own set is pCmd, after HVPDispMrg: the
// display's option or a preset (both in the current set by then), else the
// device of the plot file read, else the current set's, which keeps the
// device the user gave last; "*" (the screen) when none is given. A plot
// file's device is never merged into the current set, so it serves the
// displays of that file alone and goes with the next read (HVclean).
std::string HVPDispDevice(const SHVPAR* pCmd);
// Fills the set from a handler's arguments for the cHVP items (the span
// starts at the first of them).
[[nodiscard]] int HVPArg(SHVPAR* pSet, int iFlags, std::span<void* const> pArgs);
// The set as P: lines. With cText null: the number of characters needed;
// else the lines are appended to the text in cText, which has room for them.
long HVPStr(const SHVPAR* pSet, char* cText, int iFlags);
// The P: lines on the terminal and in the protocol.
[[nodiscard]] int HVPPrt(const SHVPAR* pSet, int iFlags);

// The P: and GPRESET commands (cHVP follows the own items) and gparameters.
inline constexpr char cPColonDef[] =
    "P:(A(2))     /$SWITCH(T(2)D(1)) CHECK(A(2)T(0))$DUM1(T(0))    $DUM2(T(0))$DUM3(T(0))";
inline constexpr char cGpresetDef[] =
    "GPRESET(A(3))/$SWITCH(T(2)D(2))CHECK(A(2)T(0))REPEAT(T(2)D(0))LIST(T(0))CLEAR(T(0))";
enum : std::size_t {
  kHVPcmdArgSwitch,
  kHVPcmdArgCheck,
  kHVPcmdArgRepeat,  // $DUM1 of P:
  kHVPcmdArgList,    // $DUM2 of P:
  kHVPcmdArgClear,   // $DUM3 of P:
  kHVPcmdArgCount    // the cHVP items follow
};
inline constexpr char cGparamsDef[] = "gparameters(a(3))/clear(t(0))check(t(0))";
enum : std::size_t { kHVparamsArgClear, kHVparamsArgCheck, kHVparamsArgCount };

[[nodiscard]] int HVPcmd(std::span<void* const> pVal);
[[nodiscard]] int HVparams(std::span<void* const> pVal);

}  // namespace hv
