// The error-bar plot of the peer comparison, drawn by the graphics library:
// reads rows "x y dy", writes an EPS with a frame, a dot marker at each point
// and a vertical error bar, on the page the peers use. Run by the peer
// scripts' copy (plot_eps.py) as one more tool, so the whole-process time
// compares directly.
//
//   errbar_eps DATA OUT.eps
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "util/files.h"

int main(int argc, char** argv) {
  using namespace hv;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA OUT.eps\n", argv[0]);
    return 2;
  }
  STXT sText = utxt2mem(argv[1]);
  if (!sText) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<double> dX, dY, dE;
  for (const STXTLINE& sLine : TxtLines(sText.View())) {
    const std::string_view cLine = sLine.cText;
    double d[3];
    const char* p = cLine.data();
    const char* pEnd = p + cLine.size();
    int n = 0;
    while (n < 3 && p < pEnd) {
      while (p < pEnd && (*p == ' ' || *p == '\t')) ++p;
      auto [pNext, ec] = std::from_chars(p, pEnd, d[n]);
      if (ec != std::errc()) break;
      p = pNext;
      ++n;
    }
    if (n < 3) continue;  // comments and blank lines
    dX.push_back(d[0]);
    dY.push_back(d[1]);
    dE.push_back(d[2]);
  }
  if (dX.empty() || _GInit(nullptr, 0) != 0) return 1;
  double dLim[4] = {dX[0], dX[0], dY[0] - dE[0], dY[0] + dE[0]};
  for (std::size_t i = 0; i < dX.size(); ++i) {
    dLim[0] = std::min(dLim[0], dX[i]);
    dLim[1] = std::max(dLim[1], dX[i]);
    dLim[2] = std::min(dLim[2], dY[i] - dE[i]);
    dLim[3] = std::max(dLim[3], dY[i] + dE[i]);
  }
  // Limits a little wider than the data: bars on the edge are drawn too.
  const double dMx = 0.02 * (dLim[1] - dLim[0]) + 1e-9, dMy = 0.02 * (dLim[3] - dLim[2]) + 1e-9;
  const double dL[4] = {dLim[0] - dMx, dLim[1] + dMx, dLim[2] - dMy, dLim[3] + dMy};
  const double dPage[4] = {0, 0, 17.8, 12.7};  // 7 x 5 inches
  int iRc = 0;
  GWDW* p = _GOpnWdw(argv[2], "errbars", dPage, G_CM, &iRc);
  if (p == nullptr) return 1;
  const int iT[2] = {1, 1};
  const double dFld[4] = {2, 1.5, 15, 10.5};
  int iBad = _GScale(p, dL, iT, 2, 1);
  if (iBad == 0) iBad = _GScale(p, dFld, nullptr, 0, 2);
  if (iBad == 0) iBad = _GScale(p, nullptr, nullptr, 0, 0);
  const double dBox[8] = {2, 1.5, 17, 1.5, 17, 12, 2, 12};
  if (iBad == 0) iBad = _GLine(p, dBox, 4, G_CM | G_CLOSED);
  if (iBad == 0) iBad = _GClpRct(p, nullptr, G_CLIP_FIELD) < 0;
  const int n = static_cast<int>(dX.size());
  if (iBad == 0)
    iBad = _GErrBar(p, dX.data(), dY.data(), dE.data(), dE.data(), n, G_LOGICAL | G_ERRBAR_VERT);
  std::vector<double> dPts(2 * dX.size()), dSz(dX.size(), 0.03);
  for (std::size_t i = 0; i < dX.size(); ++i) dPts[2 * i] = dX[i], dPts[2 * i + 1] = dY[i];
  if (iBad == 0) iBad = _GSymbol(p, dPts.data(), dSz.data(), 11, n, G_LOGICAL, 0.1, 0);
  if (_GClsWdw("errbars", 0) != 0) iBad = 1;
  _GTerm(_pGHd, 0);
  return iBad == 0 ? 0 : 1;
}
