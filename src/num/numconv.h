// Number and vector conversion: every number read from a user, a script or a
// file passes through here. Scalars return 0 (stored), 1 (empty or blank text,
// nothing stored), -1 (syntax error) or -2 (out of range); vector conversions
// return the number of elements produced, or -1, -2, -3 (list/range syntax).
// An absent output pointer checks or counts only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hv {

int cn2d(const char* cText, std::size_t nLen, double* pOut);
int cn2s(const char* cText, std::size_t nLen, float* pOut);
int cn2l(const char* cText, std::size_t nLen, int32_t* pOut);
int cn2ul(const char* cText, std::size_t nLen, uint32_t* pOut);
int cn2w(const char* cText, std::size_t nLen, int16_t* pOut);
int cn2b(const char* cText, std::size_t nLen, int8_t* pOut);
int c2d(const char* cText, double* pOut);
int c2s(const char* cText, float* pOut);
int c2l(const char* cText, int32_t* pOut);
int c2ul(const char* cText, uint32_t* pOut);
int c2w(const char* cText, int16_t* pOut);
int c2b(const char* cText, int8_t* pOut);

// iStride: distance in elements between stored values; at most iMax elements.
int cn2vd(const char* cText, std::size_t nLen, double* pOut, int iStride, int iMax);
int cn2vs(const char* cText, std::size_t nLen, float* pOut, int iStride, int iMax);
int cn2vl(const char* cText, std::size_t nLen, int32_t* pOut, int iStride, int iMax);
int cn2vw(const char* cText, std::size_t nLen, int16_t* pOut, int iStride, int iMax);
int cn2vb(const char* cText, std::size_t nLen, int8_t* pOut, int iStride, int iMax);
int c2vd(const char* cText, double* pOut, int iStride, int iMax);
int c2vs(const char* cText, float* pOut, int iStride, int iMax);
int c2vl(const char* cText, int32_t* pOut, int iStride, int iMax);
int c2vw(const char* cText, int16_t* pOut, int iStride, int iMax);
int c2vb(const char* cText, int8_t* pOut, int iStride, int iMax);

// The most values cn2vdalc allocates (128 MB of doubles): a short text can
// ask for a huge range ("1 TO 1E9"), and more is refused as out of memory.
inline constexpr int kVecAlcMax = 1 << 24;

// Counts the values, allocates that many doubles preset to dFill and converts
// into them. Empty vector with *pCount -2 (no or inconsistent values) or -1
// (no memory, or more than kVecAlcMax values).
std::vector<double> cn2vdalc(const char* cText, std::size_t nLen, int* pCount, double dFill);
std::vector<double> c2vdalc(const char* cText, int* pCount, double dFill);

// Splits a list of texts into items: start offsets (into cText) and lengths;
// returns the number of items or -1.
int cn2vcn(const char* cText, std::size_t nLen, const char** pStart, std::size_t* pLen, int iStride,
           int iMax);
int c2vcn(const char* cText, const char** pStart, std::size_t* pLen, int iStride, int iMax);
// Stores the starts only and terminates each item in place with a zero byte;
// the byte at cText[nLen] must be writable (the last item may end there). A
// bad list (-1) is left unchanged.
int cn2vc(char* cText, std::size_t nLen, char** pStart, int iStride, int iMax);
int c2vc(char* cText, char** pStart, int iStride, int iMax);

}  // namespace hv
