// What the fit command handlers share: reading their lists, the protocol
// levels of their listings, the confirmation question, preparing data for a
// computation, the error analysis at the current parameters, and storing a
// result table into a global parameter.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/interrupt.h"
#include "cmd/prtcl.h"
#include "fit/fitlsq.h"
#include "fitcmd/fit.h"
#include "fitcmd/fitdraw.h"
#include "util/strings.h"

namespace hv {

// Listings: a header line with a time stamp, table rows without.
inline constexpr int kFitPrtHead = kPrtTerm | kPrtFile;               // 3
inline constexpr int kFitPrtRow = kPrtTerm | kPrtFile | kPrtNoStamp;  // 259

// The interrupt poll of the loops that can run long, cheap enough for every
// point: the question is asked only when a signal came.
inline void FitPoll() {
  if (iCmdBreak != 0 || iCmdTerm != 0) CmdPollInterrupt();
}

// The most values a list typed by the user or a table of the fit commands
// holds: the program's own vector limit (128 MB of doubles, as cn2vdalc).
inline constexpr int kFitMaxValues = 1 << 24;

// The trace bit of a handler's DEBUG switch.
[[nodiscard]] int FitCmdTrace(std::span<void* const> pVal, std::size_t iDebug);

// "1 iteration", "n iterations".
std::string FitIterations(int n);

// True unless the session is interactive and the user declines "Confirm".
bool FitConfirm(bool bNoConfirm);

// An integer list (-22 with the text as subject when it does not convert).
[[nodiscard]] int FitIntList(std::string_view cText, std::vector<int>& vOut, int iFlags);
// A double list; entries left empty hold NaN (not given). -22 as above; -4
// naming the limit for more than kFitMaxValues values.
[[nodiscard]] int FitDblList(std::string_view cText, std::vector<double>& vOut, int iFlags);
// The comma-separated items of a list, blank-trimmed.
std::vector<std::string_view> FitItems(std::string_view cText);

// Lines printed by a command, kept for the plot when it asks for them: the
// first at header level, the others as rows. Rows are gathered and written
// a block at a time (a listing of 10^5 points would otherwise cost two
// writes and a lock for every line); Flush writes what is gathered, and so
// does the destructor.
class FitLines {
 public:
  explicit FitLines(bool bKeep) : bKeepLines(bKeep) {}
  ~FitLines() { Flush(); }
  FitLines(const FitLines&) = delete;
  FitLines& operator=(const FitLines&) = delete;
  // A line with bPlot false is printed only, never kept for the plot.
  void Put(std::string_view cLine, bool bPlot = true);
  [[gnu::format(printf, 2, 3)]] void Row(const char* cFmt, ...);
  void Flush();
  // The kept lines to the plot's text callback (-68, -69).
  [[nodiscard]] int ToPlot(int iFlags);

 private:
  bool bKeepLines;
  bool bFirst = true;
  std::string cTerm, cFile;  // rows not yet written
  SFITTXTXFER sLines;
};

// The errors of the displayed data: the error mode of FERRORS when set, x
// and y errors in the true scale.
[[nodiscard]] int FitDataErrors(SFITDATA& sData, int iFlags);
// The displayed data ready for a computation: their errors, the current
// calibration, both dimensions in the fit scale with errors (a point an axis
// cannot take missing there).
[[nodiscard]] int FitDataPrepare(SFITDATA& sData, int iFlags);
// Derivatives, curvature (likelihood form with sFit.status kFitLike) and
// covariance of the block on the data.
[[nodiscard]] int FitCovar(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
// The above and the asymmetric errors for a chi-square rise of 1.
[[nodiscard]] int FitAsymErrors(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);

// The key of a model, with the curvature's form of sFit.status.
SFITMODELKEY FitModelKey(const SFITFCTBLK& sBlk);
// What the last FIT found while it still describes sBlk (the model or a copy
// of it) on the fit's data: FIT stored those data, its summary holds a
// covariance, and the model is as FIT left it (equal keys). Anything that
// changed the model since (a parameter's value, limits, flags or relation
// set, a function added or deleted, FINIT, FMLFIT, a fit that failed or was
// interrupted) makes it stale: null.
SFITKEPT* FitKeptFor(const SFITFCTBLK& sBlk);
// FitCovar and FitAsymErrors of sBlk on sData (the fit's data or a copy of
// them): the kept covariance and asymmetric errors while they are valid for
// sBlk, else computed at the current parameters (the asymmetric errors are
// kept then, while the summary is valid).
[[nodiscard]] int FitCovarNow(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
[[nodiscard]] int FitAsymErrorsNow(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);

// A record of the points x (y zero) with the flags, scales and bin size of
// sLike and the calibration sCal, x in the fit scale: for model values at
// chosen points.
[[nodiscard]] int FitXRecord(const SFITDATA& sLike, std::span<const double> dX, const SFITCAL& sCal,
                             SFITDATA& sOut, int iFlags);

// Initial values of a fresh function from the displayed data (mode 1).
[[nodiscard]] int FitFctStart(SFITFCT& sFct, const char* cLabel, int iFlags);
// Adds a fresh function to the model (appended under "keep").
[[nodiscard]] int FitFctAdd(SFITFCT& sFct, int iFlags);
// Start values for FIT when the model is linear least squares: one plain
// polynomial (fpol), every coefficient free and unlimited, fitted to y as
// the data give it (no axis transform) with weights that do not follow the
// model. Its coefficients are then set to the polynomial fit's solution on
// the fit data sData, which FIT iterates from; any other model, or a
// polynomial fit that fails, leaves the model alone.
void FitLinearStart(const SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);

// The most points of one smooth curve.
inline constexpr int kFitCurveMaxPoints = 1 << 16;
// The number of points a smooth curve of sBlk over the x range dLo..dHi
// (true x) of the plot window pW needs: the window's default number of
// curve points, and at least 10 for every displayed point inside the range
// and 10 across the FWHM of the narrowest peak of sBlk; at most
// kFitCurveMaxPoints.
[[nodiscard]] int FitCurvePoints(GWDW* pW, const SFITFCTBLK& sBlk, double dLo, double dHi);
// A record of n x evenly spaced on the window's x axis over dLo..dHi, as
// FitXRecord gives it: the points of a curve of the model. -22 when the
// axis cannot take the range.
[[nodiscard]] int FitCurveRecord(GWDW* pW, double dLo, double dHi, int n, SFITDATA& sOut,
                                 int iFlags);
// The attributes of a fit curve: the data's (sFit.attr), on a colour device
// in a colour of the curve's own, which differs from the data's. iPart 0 is
// the model (or the sum of the parts drawn), 1, 2, ... its parts; on a
// monochrome device the parts are dashed, the model solid.
[[nodiscard]] GFXATTR FitCurveAttr(const GWDW* pW, int iPart);

// Draws the model of sBlk over the x range of the plot window in the fit's
// curve attributes; nothing without a plot window.
[[nodiscard]] int FitDrawCurve(SFITFCTBLK& sBlk, int iFlags);

// Stores a table of nRows x nCols values (row-major) into the global
// parameter cName (blank-trimmed, may carry subscripts), creating a double
// array "(rows,cols)" with cComment when there is none.
[[nodiscard]] int FitStoreIpar(std::string_view cName, int nRows, int nCols,
                               std::span<const double> dVal, const char* cComment, int iFlags);

}  // namespace hv
