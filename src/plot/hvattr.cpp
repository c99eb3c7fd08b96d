// Attribute strings: reading the letter code into SHVATTR, writing it back
// and converting it to the graphics library's attribute record.
#include "plot/hvattr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "num/numconv.h"
#include "plot/hverrmsg.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// Adds one to the four-bit count at iMask (H, I, U, F), saturating at 15.
void Count(int& iRepr, int iMask) {
  // The shift comes from the mask's lowest set bit, so one routine serves each four-bit field.
  // With iMask 0xF00 the shift is 8, and iRepr 0x100 becomes 0x200. iMask must not be 0, as the
  // bit count is undefined there.
  const int iShift = __builtin_ctz(static_cast<unsigned>(iMask));
  int n = (iRepr & iMask) >> iShift;
  if (n < 15) ++n;
  iRepr = (iRepr & ~iMask) | (n << iShift);
}

}  // namespace

void HVAttrInit(SHVATTR* pA) { *pA = SHVATTR{}; }

void HVAttrInspect(const SHVATTR* pA, int iFlags) {
  (void)iFlags;
  std::fprintf(stderr,
               "<D> SHVATTR rgb=%G %G %G (%d %d %d) lwidth=%G hdist=%G lmode=%d repr=%X "
               "thick=%d err=%d symbol=%d\n",
               pA->dRGB[0], pA->dRGB[1], pA->dRGB[2], pA->iRGB[0], pA->iRGB[1], pA->iRGB[2],
               pA->dLWidth, pA->dHDist, pA->iLMode, static_cast<unsigned>(pA->iRepr), pA->iThick,
               pA->iErr, pA->iSymbol);
}

int HVStr2Attr(const char* cText, long nLen, SHVATTR* pA, int iFlags) {
  TraceScope sTr("hvattr(HVStr2Attr)", iFlags);
  if (pA == nullptr || (cText == nullptr && nLen > 0)) return HvErr(kHvErrPointer);
  if (iFlags & kHvAttrReplace) {
    pA->iThick = 0;
    pA->iErr = 0;
    for (int& n : pA->iRGB) n = 0;
  }
  long i = 0;
  bool bSymbol = false;  // digits continue the symbol number being read
  for (; i < nLen; ++i) {
    const char c = Upper(cText[i]);
    if (IsDigit(c)) {
      if (iFlags & kHvAttrElement) {
        static constexpr int cMode[10] = {1, 1, 1, 8, 4, 6, 2, 2, 1, 1};
        if (c >= '2' && c <= '7') pA->iLMode = cMode[c - '0'];
      } else {
        pA->iSymbol = (bSymbol ? pA->iSymbol * 10 : 0) + (c - '0');
        if (pA->iSymbol > 99999) pA->iSymbol = 99999;
        bSymbol = true;
      }
      continue;
    }
    bSymbol = false;
    switch (c) {
      case 'H':
        Count(pA->iRepr, kHvReprHisto);
        break;
      case 'E':
        pA->iRepr = (pA->iRepr & kHvReprPoly) | kHvReprErrOnly;
        break;
      case 'I':
        Count(pA->iRepr, kHvReprI);
        break;
      case 'A':
        pA->iRepr |= kHvReprA;
        break;
      case 'C':
        pA->iRepr |= kHvReprC;
        break;
      case 'J':
        pA->iRepr |= kHvReprJ;
        break;
      case 'K':
        pA->iRepr |= kHvReprK;
        break;
      case 'U':
        Count(pA->iRepr, kHvReprU);
        break;
      case 'V':
        pA->iRepr = (pA->iRepr & kHvReprPoly) | kHvReprV;
        break;
      case 'W':
        pA->iRepr = (pA->iRepr & kHvReprPoly) | kHvReprW;
        break;
      case 'F':
        Count(pA->iRepr, kHvReprPoly);
        break;
      case 'S':
        pA->iRepr = kHvReprSpline;
        break;
      case 'L':
        pA->iLMode = 1;
        break;
      case 'D':
        pA->iLMode = 2;
        break;
      case 'P':
        pA->iLMode = 4;
        break;
      case 'M':
        pA->iLMode = 6;
        break;
      case 'N':
        pA->iLMode = 8;
        break;
      case 'T':
        ++pA->iThick;
        break;
      case 'O':
        ++pA->iErr;
        break;
      case 'R':
      case 'G':
      case 'B': {
        const int k = c == 'R' ? 0 : c == 'G' ? 1 : 2;
        if (i + 1 >= nLen || cText[i + 1] != '(') {  // the letter alone: full intensity
          pA->dRGB[k] = 1;
          ++pA->iRGB[k];
          break;
        }
        long iClose = i + 2;
        while (iClose < nLen && cText[iClose] != ')') ++iClose;
        if (iClose >= nLen) return HvErr(kHvErrConversion);
        double d = 0;
        if (cn2d(cText + i + 2, static_cast<std::size_t>(iClose - i - 2), &d) != 0)
          return HvErr(kHvErrConversion);
        pA->dRGB[k] = d;
        ++pA->iRGB[k];
        i = iClose;
        break;
      }
      default:
        return static_cast<int>(i);
    }
  }
  return static_cast<int>(i);
}

long HVAttr2Str(const SHVATTR* pA, char* cText, int iFlags) {
  TraceScope sTr("hvattr(HVAttr2Str)", iFlags);
  if (pA == nullptr) return HvErr(kHvErrPointer);
  std::string s;
  switch (pA->iLMode) {
    case 2:
      s += 'd';
      break;
    case 4:
      s += 'p';
      break;
    case 6:
      s += 'm';
      break;
    case 8:
      s += 'n';
      break;
    default:
      s += 'l';
      break;
  }
  const int r = pA->iRepr;
  s.append(static_cast<std::size_t>(std::min(r & kHvReprHisto, 2)), 'h');
  if (r & kHvReprErrOnly) s += 'e';
  s.append(static_cast<std::size_t>(std::min((r & kHvReprI) >> 8, 2)), 'i');
  if (r & kHvReprA) s += 'a';
  if (r & kHvReprC) s += 'c';
  if (r & kHvReprJ) s += 'j';
  if (r & kHvReprK) s += 'k';
  s.append(static_cast<std::size_t>(std::min((r & kHvReprU) >> 16, 2)), 'u');
  if (r & kHvReprV) s += 'v';
  if (r & kHvReprW) s += 'w';
  s.append(static_cast<std::size_t>(std::min((r & kHvReprPoly) >> 24, 2)), 'f');
  if (r & kHvReprSpline) s += 's';
  if (r == 0 && pA->iErr > 0) s.append(static_cast<std::size_t>(pA->iErr), 'o');
  if (pA->iThick > 0) s.append(static_cast<std::size_t>(pA->iThick), 't');
  if (pA->iSymbol >= 0) s += std::to_string(pA->iSymbol);
  for (int k = 0; k < 3; ++k)
    if (pA->iRGB[k] > 0) s += Format("%c(%G)", "rgb"[k], pA -> dRGB[k]);
  if (cText != nullptr) std::memcpy(cText, s.c_str(), s.size() + 1);
  return static_cast<long>(s.size());
}

int HVAttr2GfxAttr(const SHVATTR* pA, GFXATTR* pG, int iFlags) {
  TraceScope sTr("hvattr(HVAttr2GfxAttr)", iFlags);
  if (pA == nullptr || pG == nullptr) return HvErr(kHvErrPointer);
  pG->lwidth = pA->iThick > 0 ? pA->dLWidth * pA->iThick : pA->dLWidth;
  pG->hwidth = pA->dHDist;
  pG->lmode = pA->iLMode;
  const int r = pA->iRepr;
  if ((r & kHvReprHisto) == 2 || (r & kHvReprU) == 0x20000) {
    pG->hmode = 1;
  } else if ((r & kHvReprI) == 512) {
    pG->hmode = 8;
  } else if ((r & (kHvReprA | kHvReprC)) == (kHvReprA | kHvReprC)) {
    pG->hmode = 4;
  } else if (r & (kHvReprA | kHvReprV)) {
    pG->hmode = 2;
  } else if (r & (kHvReprC | kHvReprW)) {
    pG->hmode = 3;
  } else if ((r & (kHvReprJ | kHvReprK)) == (kHvReprJ | kHvReprK)) {
    pG->hmode = 7;
  } else if (r & kHvReprJ) {
    pG->hmode = 5;
  } else if (r & kHvReprK) {
    pG->hmode = 6;
  } else if ((r & kHvReprI) == 256) {
    // a single I keeps the pattern in force
  } else if (pA->iErr == 1) {
    pG->hmode = 8;
  } else if (pA->iErr > 1) {
    pG->hmode = 1;
  }
  const bool bColour = pA->iRGB[0] + pA->iRGB[1] + pA->iRGB[2] > 0;
  if (bColour) {
    for (int k = 0; k < 3; ++k) pG->rgb[k] = std::clamp(pA->dRGB[k], 0.0, 1.0);
    pG->cmode = 3 | 4;
  } else {
    for (double& d : pG->rgb) d = 0;
    pG->cmode = 1;
  }
  return 0;
}

}  // namespace hv
