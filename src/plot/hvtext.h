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
// reported under cLabel: "conversion error" for a POSITION that is not two
// numbers, a bad HUE or FRAME string, markup that does not close.
int HVWFromArgs(std::span<void* const> pVal, std::size_t iFirst, const char* cText, SHVW* pW,
                const char* cLabel, int iFlags);

// The item's text height in cm with the current set: SIZE (or SYMBOL when
// SIZE <= 0) times the size factor, or the cm length of SX or SY data units.
// 0, or -29 when the window cannot convert.
int HVWSize(const SHVW& sW, GWDW* pW, double* dHeight);

// The text record of an item (mode, height, spacing, direction, slant,
// attributes) at its own position in cm; a position that is not set stays
// -DBL_MAX. The text is left empty.
int HVW2GT(const SHVW& sW, GWDW* pW, GTEXT* pT, int iFlags);

// The retained option values (R defaults) of a registered command, kept
// while a line of a plot file is decoded and put back when the line turns
// out bad: a refused line must not leave its values to the lines after it.
class HVKeepDefaults {
 public:
  explicit HVKeepDefaults(const char* cCmd);
  void Restore();

 private:
  struct SDEF {
    UCMDVAL def;
    std::string defstr;
  };
  SCMDITEM* pCmd = nullptr;
  std::vector<SDEF> lDef;
};

// Draws one text item now, as the display does (HVW mode 0x20000).
int HVWDrawOne(SHVW& sW, int iFlags);

}  // namespace hv
