// Cuts: lists of value levels with plot attributes, built from the display
// parameters CUTS, NCUT, 2DCOLOUR, the z range and scale, the 2D mode, ZAREA
// and LINEWIDTH. SHVH2CUT holds the contour levels or cluster intervals of
// 2D blocks, SHVHXCUT the value bands of 1D blocks with a z column; both are
// built by the one algorithm.
#pragma once

#include <vector>

#include "plot/hvattr.h"

namespace hv {

struct SHVPAR;

// One level: its value and how the band or contour is drawn.
struct SHVCUTV {
  double dVal = 0;
  SHVATTR sAttr;
};

// Mode bits as the graphics library's cut levels: low four bits 1 cluster,
// 2 contour, 3 isometric; 0x10 full cells, 0x20 scatter cells, 0x1000
// square-root box sizes.
struct SHVH2CUT {
  int mode = 0;
  std::vector<SHVCUTV> cv;
};
struct SHVHXCUT {
  int mode = 0;
  std::vector<SHVCUTV> cv;
};

inline constexpr int kHvCutQuiet = 0x10000000;  // no messages

[[nodiscard]] int HVH2Cut(const SHVPAR* pPar, SHVH2CUT* pCut, int iFlags);
[[nodiscard]] int HVH2CutAlloc(int nCount, SHVH2CUT* pCut, int iFlags);
[[nodiscard]] int HVH2CutFree(SHVH2CUT* pCut, int iFlags);
[[nodiscard]] int HVH2CutDup(const SHVH2CUT* pSrc, SHVH2CUT* pDst, int iFlags);
[[nodiscard]] int HVH2CutInit(SHVH2CUT* pCut, int iFlags);
[[nodiscard]] int HVH2CutAscend(SHVH2CUT* pCut, int iFlags);
[[nodiscard]] int HVH2CutInspect(const SHVH2CUT* pCut, int iFlags);

[[nodiscard]] int HVHXCut(const SHVPAR* pPar, SHVHXCUT* pCut, int iFlags);
[[nodiscard]] int HVHXCutAlloc(int nCount, SHVHXCUT* pCut, int iFlags);
[[nodiscard]] int HVHXCutFree(SHVHXCUT* pCut, int iFlags);
[[nodiscard]] int HVHXCutDup(const SHVHXCUT* pSrc, SHVHXCUT* pDst, int iFlags);
[[nodiscard]] int HVHXCutInit(SHVHXCUT* pCut, int iFlags);
[[nodiscard]] int HVHXCutAscend(SHVHXCUT* pCut, int iFlags);
[[nodiscard]] int HVHXCutInspect(const SHVHXCUT* pCut, int iFlags);

}  // namespace hv
