// Attribute strings and text markup, shared by data columns, text items,
// graphic elements and cuts: the short letter code that says how something is
// drawn (SHVATTR), and the markup that turns plain texts into graphic strings
// with sub- and superscripts, special characters, fractions and limits.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/graphics.h"
#include "graphics/gtext.h"

namespace hv {

// Representation bits of SHVATTR::iRepr. H, I, U and F keep a count in their
// four bits (H = 1, HH = 2).
inline constexpr int kHvReprHisto = 0xF;     // H, HH
inline constexpr int kHvReprErrOnly = 0x10;  // E
inline constexpr int kHvReprI = 0xF00;       // I, II
inline constexpr int kHvReprA = 0x1000;
inline constexpr int kHvReprC = 0x2000;
inline constexpr int kHvReprJ = 0x4000;
inline constexpr int kHvReprK = 0x8000;
inline constexpr int kHvReprU = 0xF0000;  // U, UU
inline constexpr int kHvReprV = 0x100000;
inline constexpr int kHvReprW = 0x200000;
inline constexpr int kHvReprPoly = 0xF000000;     // F, FF: polynomial overlay
inline constexpr int kHvReprSpline = 0x10000000;  // S
// The codes drawn as histograms: with an error flag below 1 their rows are
// bin edges.
inline constexpr int kHvReprHistoGroup =
    kHvReprHisto | kHvReprErrOnly | kHvReprI | kHvReprA | kHvReprC | kHvReprJ | kHvReprK;

// HVStr2Attr flags.
inline constexpr int kHvAttrElement = 0x10000;  // digits are line modes, not a symbol
inline constexpr int kHvAttrReplace = 0x20000;  // counts replace the record's, not add

// How a data column, text item or element is drawn. Colour values of 0 with
// a count of 0 are "not given".
struct SHVATTR {
  double dRGB[3] = {0, 0, 0};
  double dLWidth = 0;  // cm; times iThick when that is > 0
  double dHDist = 0;   // hatch distance
  int iLMode = 1;      // 1 solid (L), 2 dashed (D), 4 P, 6 M, 8 N
  int iRepr = 0;
  int iRGB[3] = {0, 0, 0};  // how many of r, g, b were given
  int iThick = 0;           // number of T letters
  int iErr = 0;             // number of O letters
  int iSymbol = -1;         // marker number; -1 none
};

void HVAttrInit(SHVATTR* pA);
void HVAttrInspect(const SHVATTR* pA, int iFlags);
// Reads an attribute string of nLen characters, ignoring case, up to the
// first character that is no attribute letter. R, G and B take a value in
// parentheses, or 1 without one. Returns the number of
// characters read, or a negative status ("conversion error" for a bad colour
// value), which the caller reports (the plot program's callers do so
// under "hvattr").
[[nodiscard]] int HVStr2Attr(const char* cText, long nLen, SHVATTR* pA, int iFlags);
// The string form of pA; with a null cText only the length needed.
long HVAttr2Str(const SHVATTR* pA, char* cText, int iFlags);
// Converts to the graphics library's attribute record: widths, line mode,
// fill pattern by representation, colour (capped at 1; default colour when
// none was given).
[[nodiscard]] int HVAttr2GfxAttr(const SHVATTR* pA, GFXATTR* pG, int iFlags);

// Modifier values the markup gives.
inline constexpr uint8_t kHvModNumerator = 0x80;
inline constexpr uint8_t kHvModDenominator = 0x10;
inline constexpr uint8_t kHvModLower = 0x20;
inline constexpr uint8_t kHvModUpper = 0x40;

// One entry of the special-character table: a two-character name and the
// stroke font's code.
struct SHVWTAG {
  char cName[3];
  uint8_t iCode;
};
inline constexpr int kHvWTagCount = 235;
extern const SHVWTAG sWTag[kHvWTagCount];

// Builds the graphic string of a markup text of nLen characters (HV2gstr: a
// zero-terminated text). The escape character is sHV.cHyphen.
[[nodiscard]] int HVn2gstr(const char* cText, long nLen, Gstr* pOut, int iFlags);
[[nodiscard]] int HV2gstr(const char* cText, Gstr* pOut, int iFlags);

}  // namespace hv
