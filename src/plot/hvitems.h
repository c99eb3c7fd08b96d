// What the plot file reader hands each kind of line to: data blocks (1D and
// 2D), text items, graphic elements and the text markup of titles and axis
// texts. Each kind lives in a file of its own (hvh1.cpp, hvh2.cpp,
// hvtext.cpp, hvelmnt.cpp, hvmarkup.cpp).
#pragma once

#include <string_view>

#include "graphics/gtext.h"
#include "plot/hvsess.h"

namespace hv {

// Reading passes: the first declares blocks and counts rows, the second
// stores them.
inline constexpr int kHvPassDeclare = 1;
inline constexpr int kHvPassFill = 2;

// 1D blocks: the column list of the H: line (first pass), one line of data
// rows ("; " separates rows on a line; first pass counts, second stores),
// the arrays for the counted rows (second pass), then the dependent columns
// and the block itself once the file is read.
[[nodiscard]] int HVH1Col(SHVH1* pH1, std::string_view cCols, int iFlags);
[[nodiscard]] int HVH1ColData(SHVH1* pH1, std::string_view cRow, int iPass, int iFlags);
[[nodiscard]] int HVH1ColDataAlloc(SHVH1* pH1, int iFlags);
[[nodiscard]] int HVH1ColMod(SHVH1* pH1, int iFlags);
[[nodiscard]] int HVH1Blk(SHVH1* pH1, int iFlags);

// 2D blocks, likewise; HVH2Arith fills an arithmetic block from its two
// operands with cOp one of "+-*/".
[[nodiscard]] int HVH2Col(SHVH2* pH2, std::string_view cCols, int iFlags);
[[nodiscard]] int HVH2ColData(SHVH2* pH2, std::string_view cRow, int iPass, int iFlags);
[[nodiscard]] int HVH2ColDataAlloc(SHVH2* pH2, int iFlags);
[[nodiscard]] int HVH2ColMod(SHVH2* pH2, int iFlags);
[[nodiscard]] int HVH2Blk(SHVH2* pH2, int iFlags);
[[nodiscard]] int HVH2Arith(SHVH2* pH2, const SHVH2& sA, const SHVH2& sB, char cOp, int iFlags);

// Rows in a line of data: the non-blank parts between ";".
long HVRowCount(std::string_view cRow);

// A text item (W:, T: lines; cText null resets the item defaults) and a
// graphic element (E:, call lines); iItem counts from 1 within a read.
[[nodiscard]] int HVW(const char* cText, int iItem, int iMode, int iFlags);
[[nodiscard]] int HVE(const char* cText, int iItem, int iMode, int iFlags);

// A description line (the text after "GDESCR:"), decoded as a D: command:
// the legend's options replace the session's description. 0, or -51
// "invalid GDESCR:-item".
[[nodiscard]] int HVDescr(const char* cText, int iFlags);

// Turns a title or axis text into a graphic string.
[[nodiscard]] int HVMarkup(std::string_view cText, Gstr* pOut, int iFlags);

}  // namespace hv
