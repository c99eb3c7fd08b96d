// The plot program's side of the fit's callback slots: display window
// limits, storing data blocks, external errors, attribute texts and result
// text drawn into the plot. They work on the session record sHV and return
// the plot program's own codes (0 or negative).
#pragma once

#include "fit/fit.h"

namespace hv {

// The window of a name: the display window's limits for "#" and "*"
// (leading blanks skipped), which are filled in for any name; -66 for
// another name, -43 for a null argument.
int hvFitWdw(const char* cName, int iLength, SFITWDW* pOut, int iFlags);
// Stores a 1D table as a shown data block: kept in the session (sFitH1, or
// with flag bit 0 sFitH1Like) when both names are empty, else written to the
// file anl.evt, anl or .evt. -69 for other than one dimension, -70 without
// values, -1 when the file cannot be written.
int hvFitStore(SFITANLXFER* pDest, SFITDATAXFER* pData, int iFlags);
// External errors are not available: -67.
int hvFitError(SFITANLXFER* pSource, SFITDATA* pData, int iFlags);
// Attribute texts (colour or attributes, width, line mode or attributes,
// hatch width, further attributes) into a graphic attribute record.
int hvFitGfxAttr(SFITGFXXFER* pTexts, GFXATTR* pOut, int iFlags);
// Draws the lines at the fit text position of the plot, which moves down
// below them; nothing without a plot window.
int hvFitGfxTxt(SFITTXTXFER* pLines, int iFlags);

// Fills the fit's callback slots with the above.
void hvFitInstall();

}  // namespace hv
