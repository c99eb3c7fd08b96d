// Building cut lists from a display parameter set. The 2D and the 1D form
// share every step; only their record types and message labels differ.
#include "plot/hvcut.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "num/numconv.h"
#include "plot/hverrmsg.h"
#include "plot/hvpar.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// Words separated by blanks or commas.
std::vector<std::string_view> Words(std::string_view s) {
  // The words are views into s, so its text must outlive the list.
  std::vector<std::string_view> l;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (IsBlank(s[i]) || s[i] == ',')) ++i;
    std::size_t j = i;
    while (j < s.size() && !IsBlank(s[j]) && s[j] != ',') ++j;
    // Trailing separators leave j equal to i, so no empty word is stored; Build relies on this
    // when it takes w.front().
    if (j > i) l.push_back(s.substr(i, j - i));
    i = j;
  }
  return l;
}

// Applies a whole word as an attribute string; a word not read to its end
// is refused with iBad.
[[nodiscard]] int ApplyAttr(std::string_view w, SHVATTR* pA, int iBad) {
  const int n = HVStr2Attr(w.data(), static_cast<long>(w.size()), pA, 0);
  if (n < 0) return n;
  return n == static_cast<int>(w.size()) ? 0 : HvErr(iBad);
}

// Values equally spaced on the z scale: 0 linear, 1 log, 2 square root, 3
// reciprocal.
double Level(int iScale, double dMin, double dMax, int i, int n) {
  // t runs from 0 at the first value to 1 at the last; a single value sits at dMin, which also
  // avoids dividing by zero. With limits 1 and 100 and n = 3, the middle value is 50.5 on the
  // linear scale and 10 on the log scale. Limits outside a scale's domain, such as a log scale
  // from 0, fall back to linear spacing.
  const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
  auto Lerp = [t](double a, double b) { return a + (b - a) * t; };
  switch (iScale) {
    case 1:
      if (dMin > 0 && dMax > 0) return std::pow(10.0, Lerp(std::log10(dMin), std::log10(dMax)));
      break;
    case 2:
      if (dMin >= 0 && dMax >= 0) {
        const double r = Lerp(std::sqrt(dMin), std::sqrt(dMax));
        return r * r;
      }
      break;
    case 3:
      if (dMin != 0 && dMax != 0) return 1.0 / Lerp(1.0 / dMin, 1.0 / dMax);
      break;
    default:
      break;
  }
  return Lerp(dMin, dMax);
}

template <class CUT>
[[nodiscard]] int Ascend(CUT* pCut) {
  // Diminishing-gap insertion sort; whole items move.
  std::vector<SHVCUTV>& v = pCut->cv;
  const std::size_t n = v.size();
  for (std::size_t nGap = n / 2; nGap > 0; nGap /= 2)
    for (std::size_t i = nGap; i < n; ++i) {
      SHVCUTV t = v[i];
      std::size_t j = i;
      for (; j >= nGap && v[j - nGap].dVal > t.dVal; j -= nGap) v[j] = v[j - nGap];
      v[j] = t;
    }
  return 0;
}

template <class CUT>
[[nodiscard]] int Alloc(int nCount, CUT* pCut) {
  if (pCut == nullptr) return HvErr(kHvErrPointer);
  if (nCount <= 0) return HvErr(kHvErrCutCount2D);
  pCut->mode = 0;
  pCut->cv.assign(static_cast<std::size_t>(nCount), SHVCUTV{});
  return 0;
}

template <class CUT>
[[nodiscard]] int Build(const SHVPAR* pPar, CUT* pCut, int iFlags, const char* cLabel) {
  TraceScope sTr(cLabel, iFlags);
  // A refused part is named: the parameter and the text of it at fault.
  auto Fail = [iFlags](int iRc, std::string_view cWhat) {
    if ((iFlags & kHvCutQuiet) == 0) HVerrmsg(cWhat, iRc);
    return iRc;
  };
  auto Named = [](const char* cPar, std::string_view cText) {
    return Format("%s '%.*s'", cPar, static_cast<int>(std::min<std::size_t>(cText.size(), 80)),
                  cText.data());
  };
  if (pPar == nullptr || pCut == nullptr) return Fail(HvErr(kHvErrPointer), cLabel);
  const std::string_view cCuts = TrimBlanks(pPar->cS[kPsCuts]);
  const std::size_t iSemi = cCuts.find(';');
  const std::string_view cVal = TrimBlanks(cCuts.substr(0, iSemi));
  const std::string_view cItems =
      iSemi == std::string_view::npos ? std::string_view() : cCuts.substr(iSemi + 1);
  std::vector<double> dVal;
  if (!cVal.empty()) {
    int n = 0;
    dVal = cn2vdalc(cVal.data(), cVal.size(), &n, 0);
    if (n <= 0) return Fail(HvErr(kHvErrCutItem), Named("CUTS", cVal));
  } else {
    const int iN = pPar->iV[kPiNCut];
    const int n = iN == INT_MIN || iN < 1 ? 1 : iN;
    const double dMin = pPar->dV[kPdMin + 2], dMax = pPar->dV[kPdMax + 2];
    const int iScale = pPar->iV[kPiScale + 2];
    for (int i = 0; i < n; ++i) dVal.push_back(Level(iScale, dMin, dMax, i, n));
  }
  CUT sNew;
  if (int iRc = Alloc(static_cast<int>(dVal.size()), &sNew); iRc != 0) return Fail(iRc, cLabel);
  const int n = static_cast<int>(dVal.size());
  for (int i = 0; i < n; ++i) {
    SHVCUTV& c = sNew.cv[static_cast<std::size_t>(i)];
    c.dVal = dVal[static_cast<std::size_t>(i)];
    c.sAttr.iErr = 2;  // a solid fill
    c.sAttr.dHDist = 0.1;
  }
  int nColoured = 0;
  for (std::string_view w : Words(pPar->cS[kPs2DColour])) {
    if (EqualNoCase(w, "grey")) {
      if (n >= 2)
        for (int i = 0; i < n; ++i) {
          const double v = 1.0 - (i + 1.0) / (n + 1.0);
          const std::string s = Format("r(%G)g(%G)b(%G)", v, v, v);
          (void)ApplyAttr(s, &sNew.cv[static_cast<std::size_t>(i)].sAttr, kHvErrColour2D);
        }
      nColoured = n;
    } else if (EqualNoCase(w, "multi")) {
      static constexpr const char* cMulti[] = {"b", "bg", "g", "rg", "r", "rb"};
      for (int i = 0; i < n; ++i)
        (void)ApplyAttr(cMulti[i % 6], &sNew.cv[static_cast<std::size_t>(i)].sAttr, kHvErrColour2D);
      nColoured = n;
    } else if (EqualNoCase(w, "full")) {
      sNew.mode |= 0x10;
    } else if (Lower(w.front()) == 'd') {
      // the defaults stay
    } else {
      for (SHVCUTV& c : sNew.cv)
        if (int iRc = ApplyAttr(w, &c.sAttr, kHvErrColour2D); iRc != 0)
          return Fail(iRc, Named("2DCOLOUR", w));
      nColoured = n;
    }
  }
  switch (pPar->iV[kPiMode2D]) {
    case 1:
      sNew.mode = (sNew.mode & ~0xF) | 2;
      break;
    case 2:
      sNew.mode = (sNew.mode & ~0xF) | 3;
      break;
    case 3:
      sNew.mode = (sNew.mode & ~0xF) | 1 | 0x20;
      break;
    default:
      sNew.mode = ((sNew.mode & ~0xF) | 1) & ~0x20;
      break;
  }
  if (pPar->iV[kPiZArea] == 1) sNew.mode |= 0x1000;
  int nAttr = 0, nWidth = 0;
  for (std::string_view w : Words(cItems)) {
    if (EqualNoCase(w, "label") || EqualNoCase(w, "nolabel")) continue;
    double d = 0;
    if (cn2d(w.data(), w.size(), &d) == 0) {
      if (nWidth < n) sNew.cv[static_cast<std::size_t>(nWidth)].sAttr.dLWidth = d;
      ++nWidth;
      continue;
    }
    if (nAttr < n)
      if (int iRc = ApplyAttr(w, &sNew.cv[static_cast<std::size_t>(nAttr)].sAttr, kHvErrCutItem);
          iRc != 0)
        return Fail(iRc, Named("CUTS", w));
    ++nAttr;
  }
  // Items beyond those given repeat the line modes and widths cyclically.
  const int a = nAttr > 0 ? nAttr : nColoured;
  for (int i = a; a > 0 && i < n; ++i)
    sNew.cv[static_cast<std::size_t>(i)].sAttr.iLMode =
        sNew.cv[static_cast<std::size_t>(i - a)].sAttr.iLMode;
  for (int i = nWidth; nWidth > 0 && i < n; ++i)
    sNew.cv[static_cast<std::size_t>(i)].sAttr.dLWidth =
        sNew.cv[static_cast<std::size_t>(i - nWidth)].sAttr.dLWidth;
  (void)Ascend(&sNew);
  const double dFac = pPar->dV[kPdLineWidth] > 0 ? pPar->dV[kPdLineWidth] : 1.0;
  for (SHVCUTV& c : sNew.cv) c.sAttr.dLWidth *= dFac;
  if (iFlags & kFlgTrace) std::fprintf(stderr, "L%d %d\n", n, n);
  *pCut = std::move(sNew);
  return 0;
}

// The three formats must match the arguments here: one %X, then %d with %X, then one %X. Addresses
// are cut to an unsigned, enough to tell records apart in a trace.
template <class CUT>
void Inspect(const CUT* pCut, const char* cHead, const char* cCount, const char* cMode) {
  std::fprintf(stderr, cHead, static_cast<unsigned>(reinterpret_cast<uintptr_t>(pCut)));
  std::fprintf(stderr, cCount, static_cast<int>(pCut->cv.size()),
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(pCut->cv.data())));
  std::fprintf(stderr, cMode, static_cast<unsigned>(pCut->mode));
  for (const SHVCUTV& c : pCut->cv) {
    std::fprintf(stderr, "    val=%G\n", c.dVal);
    HVAttrInspect(&c.sAttr, 0);
  }
}

template <class CUT>
[[nodiscard]] int FreeCut(CUT* pCut) {
  if (pCut == nullptr) return HvErr(kHvErrPointer);
  *pCut = CUT{};
  return 0;
}

template <class CUT>
[[nodiscard]] int DupCut(const CUT* pSrc, CUT* pDst) {
  if (pSrc == nullptr || pDst == nullptr) return HvErr(kHvErrPointer);
  *pDst = *pSrc;
  return 0;
}

template <class CUT>
[[nodiscard]] int InitCut(CUT* pCut) {
  if (pCut == nullptr) return HvErr(kHvErrPointer);
  pCut->mode = 0;
  for (SHVCUTV& c : pCut->cv) c = SHVCUTV{};
  return 0;
}

}  // namespace

int HVH2Cut(const SHVPAR* pPar, SHVH2CUT* pCut, int iFlags) {
  return Build(pPar, pCut, iFlags, "hvh2cut(HVH2Cut)");
}
int HVH2CutAlloc(int nCount, SHVH2CUT* pCut, int /*iFlags*/) { return Alloc(nCount, pCut); }
int HVH2CutFree(SHVH2CUT* pCut, int /*iFlags*/) { return FreeCut(pCut); }
int HVH2CutDup(const SHVH2CUT* pSrc, SHVH2CUT* pDst, int /*iFlags*/) { return DupCut(pSrc, pDst); }
int HVH2CutInit(SHVH2CUT* pCut, int /*iFlags*/) { return InitCut(pCut); }
int HVH2CutAscend(SHVH2CUT* pCut, int /*iFlags*/) {
  return pCut == nullptr ? HvErr(kHvErrPointer) : Ascend(pCut);
}
int HVH2CutInspect(const SHVH2CUT* pCut, int /*iFlags*/) {
  if (pCut == nullptr) return HvErr(kHvErrPointer);
  Inspect(pCut, "<D> S2DCUT=%X\n", "    cv=%d %X\n", "    mode=%X\n");
  return 0;
}

int HVHXCut(const SHVPAR* pPar, SHVHXCUT* pCut, int iFlags) {
  return Build(pPar, pCut, iFlags, "hvhxcut(HVHXCut)");
}
int HVHXCutAlloc(int nCount, SHVHXCUT* pCut, int /*iFlags*/) { return Alloc(nCount, pCut); }
int HVHXCutFree(SHVHXCUT* pCut, int /*iFlags*/) { return FreeCut(pCut); }
int HVHXCutDup(const SHVHXCUT* pSrc, SHVHXCUT* pDst, int /*iFlags*/) { return DupCut(pSrc, pDst); }
int HVHXCutInit(SHVHXCUT* pCut, int /*iFlags*/) { return InitCut(pCut); }
int HVHXCutAscend(SHVHXCUT* pCut, int /*iFlags*/) {
  return pCut == nullptr ? HvErr(kHvErrPointer) : Ascend(pCut);
}
int HVHXCutInspect(const SHVHXCUT* pCut, int /*iFlags*/) {
  if (pCut == nullptr) return HvErr(kHvErrPointer);
  Inspect(pCut, "<D> SHVHXCUT=%X\n", "          cv=%d %X\n", "        mode=%X\n");
  return 0;
}

}  // namespace hv
