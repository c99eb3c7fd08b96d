// Fuzz entry for number and vector conversion. The first byte chooses the
// element limit (0..7) and the stride (1 or 2) of the vector conversions; the
// rest is the text, handed to every conversion with its length and, cut at
// its first zero byte, to the zero-terminated forms. Every output array holds
// exactly the elements the limit and stride allow, so that a write past the
// limit is caught by the address sanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "num/numconv.h"

namespace hv::fuzz {

struct NumConvResult {
  int iScalar = 0;  // cn2d's status
  int nVec = 0;     // cn2vd's count or status
  int nAlc = 0;     // cn2vdalc's count or status
  int nAlcZ = 0;    // c2vdalc's count or status
};

template <typename T>
std::unique_ptr<T[]> Slots(int iMax, int iStride) {
  const std::size_t n = iMax > 0 ? static_cast<std::size_t>((iMax - 1) * iStride + 1) : 0;
  return std::make_unique<T[]>(n);
}

inline NumConvResult NumConvEntry(const uint8_t* pData, std::size_t nSize) {
  NumConvResult r;
  if (nSize == 0) return r;
  const int iMax = pData[0] & 7;
  const int iStride = 1 + ((pData[0] >> 3) & 1);
  const std::string cText(reinterpret_cast<const char*>(pData + 1), nSize - 1);
  const char* c = cText.data();
  const std::size_t n = cText.size();
  const char* cz = cText.c_str();

  double d;
  float s;
  int32_t l;
  uint32_t ul;
  int16_t w;
  int8_t b;
  r.iScalar = cn2d(c, n, &d);
  (void)cn2s(c, n, &s);
  (void)cn2l(c, n, &l);
  (void)cn2ul(c, n, &ul);
  (void)cn2w(c, n, &w);
  (void)cn2b(c, n, &b);
  (void)c2d(cz, &d);
  (void)c2s(cz, &s);
  (void)c2l(cz, &l);
  (void)c2ul(cz, &ul);
  (void)c2w(cz, &w);
  (void)c2b(cz, &b);
  (void)cn2d(c, n, nullptr);

  r.nVec = cn2vd(c, n, Slots<double>(iMax, iStride).get(), iStride, iMax);
  (void)cn2vd(c, n, nullptr, iStride, iMax);
  (void)cn2vs(c, n, Slots<float>(iMax, iStride).get(), iStride, iMax);
  (void)cn2vl(c, n, Slots<int32_t>(iMax, iStride).get(), iStride, iMax);
  (void)cn2vw(c, n, Slots<int16_t>(iMax, iStride).get(), iStride, iMax);
  (void)cn2vb(c, n, Slots<int8_t>(iMax, iStride).get(), iStride, iMax);
  (void)c2vd(cz, Slots<double>(iMax, iStride).get(), iStride, iMax);
  (void)c2vs(cz, Slots<float>(iMax, iStride).get(), iStride, iMax);
  (void)c2vl(cz, Slots<int32_t>(iMax, iStride).get(), iStride, iMax);
  (void)c2vw(cz, Slots<int16_t>(iMax, iStride).get(), iStride, iMax);
  (void)c2vb(cz, Slots<int8_t>(iMax, iStride).get(), iStride, iMax);

  const std::vector<double> dAlc = cn2vdalc(c, n, &r.nAlc, 0.0);
  if (r.nAlc > 0 && dAlc.size() != static_cast<std::size_t>(r.nAlc)) std::abort();
  const std::vector<double> dAlcZ = c2vdalc(cz, &r.nAlcZ, -1.0);
  if (r.nAlcZ > 0 && dAlcZ.size() != static_cast<std::size_t>(r.nAlcZ)) std::abort();

  {
    auto pStart = Slots<const char*>(iMax, iStride);
    auto pLen = Slots<std::size_t>(iMax, iStride);
    (void)cn2vcn(c, n, pStart.get(), pLen.get(), iStride, iMax);
    (void)c2vcn(cz, pStart.get(), pLen.get(), iStride, iMax);
  }
  {
    // The in-place splitters may write a zero byte at the text's end.
    std::vector<char> cBuf(cText.begin(), cText.end());
    cBuf.push_back('\0');
    auto pStart = Slots<char*>(iMax, iStride);
    (void)cn2vc(cBuf.data(), n, pStart.get(), iStride, iMax);
    std::vector<char> cBuf2(cText.begin(), cText.end());
    cBuf2.push_back('\0');
    (void)c2vc(cBuf2.data(), pStart.get(), iStride, iMax);
  }
  return r;
}

}  // namespace hv::fuzz
