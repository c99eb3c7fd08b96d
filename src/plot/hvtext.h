// Text items as the description box shares them: reading the options of
// W:, GWRITE, D: and gdescr into an item record, and turning an item into a
// text record of the stroke font for the current display.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "graphics/gtext.h"
#include "plot/hvsess.h"

namespace hv {

// Fills pW from the cHVW arguments that start at pVal[iFirst]: the options,
// the markup of cText (may be null) and the HUE attributes. Failures are
// reported under cLabel ("conversion error" for a POSITION that is not two
// numbers, markup that does not close), a bad HUE or FRAME string under
// "hvattr".
[[nodiscard]] int HVWFromArgs(std::span<void* const> pVal, std::size_t iFirst, const char* cText,
                              SHVW* pW, const char* cLabel, int iFlags);

// The item's text height in cm with the current set: SIZE (or SYMBOL when
// SIZE <= 0) times the size factor, or the cm length of SX or SY data units.
// 0, or -29 when the window cannot convert.
[[nodiscard]] int HVWSize(const SHVW& sW, GWDW* pW, double* dHeight);

// The text record of an item (mode, height, spacing, direction, slant,
// attributes) at its own position in cm; a position that is not set stays
// -DBL_MAX. The text is left empty.
[[nodiscard]] int HVW2GT(const SHVW& sW, GWDW* pW, GTEXT* pT, int iFlags);

// Draws one text item now, as the display does (HVW mode 0x20000): 0, a
// negative status for the caller to report, or kHvDrawReported after a
// failure of the graphics library, reported in its words (hvdraw.h).
[[nodiscard]] int HVWDrawOne(SHVW& sW, int iFlags);

// The text forms gsave writes, each ended by a line end: the W: line of an
// item ("w:" TEXT "/" and each option that differs from a fresh item), and
// the GDESCR: line of a description ("gdescr: " and the options, CMODE
// always: a GDESCR: line starts from CMODE 1). Numbers read back as the
// same doubles. The length for a null cText; otherwise cText, with room for
// it and a zero byte, is filled.
long HVWStr(const SHVW* pW, char* cText, int iFlags);
long HVDescrStr(const SHVDESCR* pD, char* cText, int iFlags);
// The W: line that gives every retained option of W: its start value
// again, written before saved items: the lines of the file before them
// must not lend them their values.
inline constexpr char cHVWResetLine[] =
    "w:/s(4)angle(0)cmode(-1)pos(0,0)width(0.1)ll(20)spac(1)length(1)rot(0)hue(default)sx(0)"
    "sy(0)";

}  // namespace hv
