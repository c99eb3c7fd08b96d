// Fit curves into a graphics window (the model or the edges of its
// confidence band over the data's x), and x intervals asked of the user on
// that window.
#include "fitcmd/fitdraw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cmd/message.h"
#include "cmd/prtcl.h"
#include "fit/fitmsg.h"
#include "graphics/graphics.h"
#include "num/numconv.h"
#include "num/vector.h"
#include "util/trace.h"

namespace hv {
namespace {

// One polyline of (x, y) pairs, sorted by x unless x already ascends. A
// missing y (the model at an x the axis could not take) breaks the line:
// the pieces between are drawn, each on its own.
void Polyline(const SFITGFX& sGfx, const double* x, const double* y, int n,
              std::vector<double>& vPts) {
  bool bSorted = true;
  for (int i = 0; i < n; ++i) {
    vPts[2 * i] = x[i];
    vPts[2 * i + 1] = y != nullptr ? y[i] : 0.0;
    bSorted &= i == 0 || !(x[i] < x[i - 1]);
  }
  if (!bSorted) {
    double* const pVec[2] = {vPts.data(), vPts.data() + 1};
    vshsrtd(pVec, 2, 2, n);
  }
  // The graphics library reports its own failures, such as points it
  // cannot transform; the rest of the curve is drawn all the same.
  for (int i = 0; i < n;) {
    while (i < n && vPts[2 * i + 1] == kMissing) ++i;
    int j = i;
    while (j < n && vPts[2 * j + 1] != kMissing) ++j;
    if (j - i >= 2 || (j - i == 1 && i == 0 && j == n))
      (void)_GLine(sGfx.pW, vPts.data() + 2 * i, j - i, sGfx.iGFlags);
    i = j;
  }
}

}  // namespace

int fitDataGfxLine(SFITDATA& sData, const SFITGFX& sGfx, int iFlags) {
  static constexpr char cLabel[] = "fitdraw(fitDataGfxLine)";
  TraceScope sTr(cLabel, iFlags);
  const int n = sData.nn;
  if (n < 1) return FitErr(cLabel, kFitErrDataCount, iFlags);
  if (sGfx.pW == nullptr) return FitErr(cLabel, kFitErrAddress, iFlags);
  const double* x = FitUse(sData.pdD[0][0], n);
  std::vector<double> vPts(2 * static_cast<std::size_t>(n));
  const auto Read = [](const FitArr& a) { return a.empty() ? nullptr : a.data(); };
  if ((iFlags & kFitGfxBand) != 0) {
    Polyline(sGfx, x, Read(sData.pdCS[2]), n, vPts);
    Polyline(sGfx, x, Read(sData.pdCS[1]), n, vPts);
  } else {
    Polyline(sGfx, x, Read(FitPdF(sData, 0)), n, vPts);
  }
  (void)_GFlush(sGfx.pW, 0);
  return 0;
}

int _pvrl(const char* cQuestion, double* dValues, int n) {
  if (cQuestion == nullptr || dValues == nullptr || n < 1) return -1;
  const int nLen = 20 * n;
  std::vector<char> cBuf(static_cast<std::size_t>(nLen) + 1);
  std::vector<double> dTry(static_cast<std::size_t>(n));
  for (;;) {
    std::fill(cBuf.begin(), cBuf.end(), '\0');
    if (_pcv(cQuestion, cBuf.data(), nLen) != 0) return -1;
    // A failed reading must not spoil the values offered for the next try.
    std::copy(dValues, dValues + n, dTry.begin());
    const int nRead = c2vd(cBuf.data(), dTry.data(), 1, n);
    if (nRead >= 0) {
      std::copy(dTry.begin(), dTry.end(), dValues);
      return nRead;
    }
  }
}

int fitWdwPrompt(SFITWDW& sWdw, const SFITGFX& sGfx, int iFlags) {
  static constexpr char cLabel[] = "fitdraw(fitWdwPrompt)";
  TraceScope sTr(cLabel, iFlags);
  if (sGfx.pW == nullptr) return FitErr(cLabel, kFitErrAddress, iFlags);
  double dX[2] = {sWdw.lim[0][0], sWdw.lim[0][1]};
  if (_GWdwIsScreen(sGfx.pW) != 1) {
    if (_pvrl("Window limits (a pair of numbers)", dX, 2) < 0)
      return FitErr(cLabel, kFitErrCursor, iFlags);
  } else {
    GFXATTR sAttr;
    (void)_GGfxAttrInit(&sAttr, 0);
    if (_GGfxAttrSet(sGfx.pW, &sAttr, G_ATTR_ALL) != 0)
      return FitErr(cLabel, kFitErrCursor, iFlags);
    double dPts[4];
    CmdClickInfo("fit", "the two ends of the fit window");
    if (_GCursor(sGfx.pW, nullptr, dPts, 4, G_LOGICAL) != 0)
      return FitErr(cLabel, kFitErrCursor, iFlags);
    dX[0] = dPts[0];
    dX[1] = dPts[2];
  }
  SFITWDW sNew;
  sNew.nDim = 1;
  sNew.lim[0][0] = std::min(dX[0], dX[1]);
  sNew.lim[0][1] = std::max(dX[0], dX[1]);
  sWdw = sNew;
  return 0;
}

}  // namespace hv
