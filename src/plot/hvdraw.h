// What the display (gdisp, gplot, gover) draws in its fixed order once the
// plot window is open and scaled: the 2D blocks, the 1D blocks, the graphic
// elements, the text items and the description; on an image, the frame the
// user picks on it. Each draws into the window
// of sHV with the current parameter set sHV.pPar and the frame fields of
// sHV; each lives with the data or item it draws (hvh2disp.cpp,
// hvh1disp.cpp, hvelmnt.cpp, hvtext.cpp, hvdescr.cpp, hvimgprc.cpp).
#pragma once

#include <vector>

#include "fit/fitdata.h"
#include "graphics/graphics.h"
#include "plot/hvh1.h"
#include "plot/hvh2.h"
#include "plot/hvpar.h"

namespace hv {

// What a drawing returns after a failure it has reported where it
// happened, the one mark of a reported failure in the plot program: a
// graphics status, which indexes the library's table, not the plot
// program's, and is printed in the library's words (HVGfxFail); or an
// element or text item among others, which the drawing reports and goes on
// past. Callers pass it on and print nothing for it; a negative status is
// theirs to report.
inline constexpr int kHvDrawReported = 1;

// Reports the graphics status iRc under cSubject through the library's
// table, except a file that cannot be written, which its device has
// reported when the write failed (every call after it gives the same
// status); kHvDrawReported.
[[nodiscard]] inline int HVGfxFail(const char* cSubject, int iRc) {
  if (iRc != GErr(kGErrWrite)) (void)_Gerrmsg(cSubject, iRc);
  return kHvDrawReported;
}

// Display flag of HVH1Disp: fewer than two blocks are shown in all, so the
// block drawn becomes the fit's data.
inline constexpr int kHvDispSingle = 0x10000;

// The number of blocks of a 1D node that are shown (at least one display row,
// not from a B column); -43 for a null node.
[[nodiscard]] int HVH1DispCount(const SHVH1* pH1, int iFlags);
// What drawing 1D blocks showed, for the fit: whether any block was drawn,
// and the points of the block that becomes the fit's data (borrowed from
// the block, so valid until the blocks change) with its curve attributes.
// The display hands it over in one call after the drawing (hvFitHandOver).
struct SHVH1SHOWN {
  bool bDrawn = false;
  bool bFit = false;
  SFITPOINTS sPts;
  GFXATTR sAttr{};
};

// Draws every block of a 1D node with the current set into the window;
// 0 or the first error. *pShown (when given) takes what was shown: a later
// node's block to fit takes the place of an earlier one's.
[[nodiscard]] int HVH1Disp(SHVH1* pH1, SHVPAR* pPar, GWDW* pWdw, SHVH1SHOWN* pShown, int iFlags);

// The 2D nodes a display shows, in order: those of lH2 that are not
// hidden, then the stored likelihood scan sFitH2 when it holds a block.
std::vector<SHVH2*> HVH2Shown();
// Whether the session holds 2D data at all (hidden nodes included), which
// makes a display take its ranges from them.
bool HVH2Any();
// Draws every shown 2D block of the session; 0 or the failing code.
[[nodiscard]] int HVH2Disp(int iFlags);

// A display on an image (sHV.pImg): shows the image in the window, which the
// display has scaled with the whole window as the frame, and lets the user
// drag a rectangle on it (again until it has a width and a height). The
// rectangle becomes the plot frame: its corner and size go to the frame
// fields of sHV (cm), SCALING and dScale become its width / 20, FORMAT its
// height / width; clipping to it is switched on. 0; 1 when the pick was
// ended by another button (nothing changed); a negative code after its
// message.
[[nodiscard]] int HVimgprc(GWDW* pW, int iFlags);

// Draws every graphic element, every text item, the description: 0,
// kHvDrawReported, or a negative plot program status for the caller to
// report (an element that fails is reported and the others are drawn).
[[nodiscard]] int HVEDisp(int iFlags);
[[nodiscard]] int HVWDisp(int iFlags);
[[nodiscard]] int HVDescrDisp(int iFlags);

}  // namespace hv
