// The plot program's side of the fit's callback slots: display window
// limits, storing data blocks, external errors, attribute texts and result
// text drawn into the plot. They work on the session record sHV and return
// the plot program's own codes (0 or negative).
#pragma once

#include "fitcmd/fit.h"
#include "plot/hvdraw.h"

namespace hv {

// The window of a name: the display window's limits for "#" and "*"
// (leading blanks skipped), which are filled in for any name; -66 for
// another name, -43 for a null argument.
[[nodiscard]] int hvFitWdw(const char* cName, int iLength, SFITWDW* pOut, int iFlags);
// Stores a table as a shown data block, 1D or (a two-parameter scan) 2D:
// kept in the session when both names are empty (a 1D one as sFitH1, with
// flag bit 0 as sFitH1Like; a 2D one with flag bit 0 as sFitH2, shown with
// the 2D blocks, and without it not kept), else written to the file
// anl.evt, anl or .evt in its text form. -69 for other than one or two
// dimensions, -70 without values, -56 when a 2D table's counts disagree,
// -1 when the file cannot be written.
[[nodiscard]] int hvFitStore(SFITANLXFER* pDest, SFITDATAXFER* pData, int iFlags);
// External errors are not available: -67.
[[nodiscard]] int hvFitError(SFITANLXFER* pSource, SFITDATA* pData, int iFlags);
// Attribute texts (colour or attributes, width, line mode or attributes,
// hatch width, further attributes) into a graphic attribute record.
[[nodiscard]] int hvFitGfxAttr(SFITGFXXFER* pTexts, GFXATTR* pOut, int iFlags);
// Draws the lines at the fit text position of the plot, which moves down
// below them; nothing without a plot window. -1 when a line cannot be
// made or drawn (a file that cannot be written has been reported by its
// device), which ends the text.
[[nodiscard]] int hvFitGfxTxt(SFITTXTXFER* pLines, int iFlags);

// Fills the fit's callback slots with the above.
void hvFitInstall();
// Hands what a display showed to the fit, after the drawing: the points of
// the block to fit become sFit.data and its attributes the curves', the
// window becomes the fit's window (when a 1D block was drawn in it), and the
// callback slots are filled again. 0, or the fit's code when the data
// cannot be built (the fit's data are then left as they were).
[[nodiscard]] int hvFitHandOver(const SHVH1SHOWN& sShown, GWDW* pWdw, int iFlags);

}  // namespace hv
