// Integer trigonometry for the X11 device, whose arcs take angles in 1/64
// degree and integer pixel positions: sine and cosine in 14-bit fixed point
// from tables, and the point where a ray leaves an ellipse.
#pragma once

#include <cstdint>

namespace hv {

// Stores cosine and sine of iAngle (1/64 degree, negative allowed) scaled by
// 16384 in pOut[0] and pOut[1]; returns 14, the number of fraction bits.
int isincosd(int16_t iAngle, int16_t* pOut);

// pAxes: the half axes a and b (> 0); pDir: cosine and sine of the direction
// with iShift fraction bits (at most 15). Stores in pOut the integer point
// where the ray from the centre in that direction leaves the ellipse; returns
// 0, or -1 for a non-positive axis or a shift above 15.
int ichord(const int16_t* pAxes, const int16_t* pDir, int iShift, int16_t* pOut);

}  // namespace hv
