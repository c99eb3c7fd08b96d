// Fit curves into a graphics window: the model or the edges of its
// confidence band over the data's x.
#include <vector>

#include "fit/fitdata.h"
#include "fit/fitmsg.h"
#include "graphics/graphics.h"
#include "num/vector.h"
#include "util/trace.h"

namespace hv {
namespace {

// One polyline of (x, y) pairs, sorted by x unless x already ascends.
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
  (void)_GLine(sGfx.pW, vPts.data(), n, sGfx.iGFlags);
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

}  // namespace hv
