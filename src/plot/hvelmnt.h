// Graphic elements as the reader, gelement, the tests and saving see them:
// the element types, parsing one element text into a record, and the name
// of a type.
#pragma once

#include <string_view>

#include "plot/hvsess.h"

namespace hv {

// Element types (SHVE::iType).
enum : int {
  kHvEPoint = 1, kHvEPlot, kHvEFinger, kHvEScissor, kHvECross, kHvEArline, kHvEArrow,
  kHvEDecay, kHvEEll, kHvEFrame, kHvELine, kHvERect, kHvERotate, kHvEShift, kHvECircle,
  kHvEArc, kHvESquare, kHvEPolynomial, kHvEExpLg, kHvEExp, kHvEGaussInt, kHvEGaussCut,
  kHvEGaussLim, kHvEGauss, kHvEKasten, kHvEResistor, kHvEDiode, kHvECapacity,
  kHvETransistor, kHvEGridOffs, kHvEGrid, kHvETriangle, kHvEDisc, kHvEClipOn, kHvEClipOff,
  kHvECurve
};
inline constexpr int kHvETypeCount = 36;

// Parses an element text ("NAME[CM][FHIV](args)") into pE; on failure pE
// is unchanged and the status is -4 "syntax error", -10 "conversion error",
// -16 "invalid E:-item" or -17 "unknown graphic element (E:)".
int HVEParse(std::string_view cText, SHVE* pE, int iFlags);
// The table name of a type ("" for none).
const char* HVEName(int iType);

}  // namespace hv
