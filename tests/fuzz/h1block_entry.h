// Fuzz entry for the H: column builder. The lines of the input up to the
// first empty one make the column list (the text after "H:"), joined by
// blanks; every further line is a data line of the block. A line "*N text"
// stands for N copies of text joined by blanks, in copy k "#" standing for
// k and "##" for k + 1: a short input so reaches the counts of real files (a
// hundred thousand columns, rows of as many fields, chains of computed
// columns each computed from the next), which the builder must meet in time
// and memory that grow with the text; the fuzzer's time and memory limits
// watch that. The block is built the way a read builds it, then rebinned,
// limited, sorted and written as text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "plot/hvh1.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"

namespace hv::fuzz {

// What an expanded input may grow to, and the most copies of one line.
inline constexpr std::size_t kH1MaxText = 8u << 20;
inline constexpr long kH1MaxRepeat = 200000;

// The line, or its N copies for "*N text", at most nRoom characters.
inline std::string H1Expand(std::string_view cLine, std::size_t nRoom) {
  if (cLine.size() < 2 || cLine[0] != '*') return std::string(cLine.substr(0, nRoom));
  std::size_t i = 1;
  long n = 0;
  while (i < cLine.size() && cLine[i] >= '0' && cLine[i] <= '9' && n <= kH1MaxRepeat)
    n = n * 10 + (cLine[i++] - '0');
  n = std::min(n, kH1MaxRepeat);
  if (i < cLine.size() && cLine[i] == ' ') ++i;
  const std::string_view cText = cLine.substr(i);
  std::string s;
  for (long k = 1; k <= n; ++k) {
    std::string c;
    for (std::size_t j = 0; j < cText.size(); ++j) {
      if (cText[j] != '#') {
        c += cText[j];
      } else if (j + 1 < cText.size() && cText[j + 1] == '#') {
        c += std::to_string(k + 1);
        ++j;
      } else {
        c += std::to_string(k);
      }
    }
    if (s.size() + c.size() + 1 > nRoom) break;
    if (k > 1) s += ' ';
    s += c;
  }
  return s;
}

// The two text replacements a column list may name ($1, $2).
inline void H1BlockSetup() {
  HVInit();
  sHV.lVar.push_back({"$1", "x y"});
  sHV.lVar.push_back({"$2", "(x*2)y2 d%"});
}

// 0 when the block was built, else the status of the step that refused it
// (which has printed its message). Aborts when a built block breaks an
// invariant the display relies on.
inline int H1BlockEntry(const uint8_t* pData, std::size_t nSize) {
  const std::string_view cIn(reinterpret_cast<const char*>(pData), nSize);
  std::string cCols;
  std::vector<std::string> lRows;
  std::size_t nText = 0;
  bool bRows = false;
  for (std::size_t i = 0; i < cIn.size();) {
    std::size_t j = cIn.find('\n', i);
    if (j == std::string_view::npos) j = cIn.size();
    const std::string_view cLine = cIn.substr(i, j - i);
    i = j + 1;
    if (!bRows && cLine.empty()) {
      bRows = true;
      continue;
    }
    std::string c = H1Expand(cLine, kH1MaxText - std::min(nText, kH1MaxText));
    nText += c.size() + 1;
    if (bRows) {
      if (c.find_first_not_of(' ') != std::string::npos) lRows.push_back(std::move(c));
    } else {
      if (!cCols.empty()) cCols += ' ';
      cCols += c;
    }
  }
  SHVH1 s;
  if (int iRc = HVH1Col(&s, cCols, 0); iRc != 0) return iRc;
  for (int iPass : {kHvPassDeclare, kHvPassFill}) {
    if (iPass == kHvPassFill)
      if (int iRc = HVH1ColDataAlloc(&s, 0); iRc != 0) return iRc;
    for (const std::string& c : lRows)
      if (int iRc = HVH1ColData(&s, c, iPass, 0); iRc != 0) return iRc;
  }
  if (int iRc = HVH1ColMod(&s, 0); iRc != 0) return iRc;
  if (int iRc = HVH1Blk(&s, 0); iRc != 0) return iRc;

  SHVPAR sPar = sHVPDef();
  for (int iBin : {3, 1}) {
    sPar.iV[kPiBin] = iBin;
    sPar.iV[kPiScale] = iBin == 3 ? 1 : 0;  // log x, then linear
    if (HVH1Bin(&s, &sPar, 0) != 0 || HVH1LimRepr(&s, &sPar, 0) != 0) std::abort();
    std::size_t nShown = 0;
    for (SHVH1BLK& b : s.sBlk) {
      if (b.nDisp < 0 || b.nDisp > b.nRows) std::abort();
      if (b.nDisp > 0 && (b.pD[kH1AX] == nullptr || b.pD[kH1AY] == nullptr)) std::abort();
      if (nShown++ >= 64) continue;  // the text form of a few is enough
      if (HVH1BlkSrt(&b, 0) != 0) std::abort();
      const std::string cText = HVH1BlkText(&b, kH1StrShown);
      if (HVH1BlkStr(&b, nullptr, 0) != static_cast<long>(cText.size())) std::abort();
    }
  }
  return 0;
}

}  // namespace hv::fuzz
