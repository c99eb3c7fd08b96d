// Graphic elements as the reader, gelement, gline, the tests and saving see
// them: the element types, parsing one element text into a record, the name
// of a type and the text form.
#pragma once

#include <string_view>

#include "plot/hvsess.h"

namespace hv {

// Element types (SHVE::iType).
enum : int {
  kHvEPoint = 1,
  kHvEPlot,
  kHvEFinger,
  kHvEScissor,
  kHvECross,
  kHvEArline,
  kHvEArrow,
  kHvEDecay,
  kHvEEll,
  kHvEFrame,
  kHvELine,
  kHvERect,
  kHvERotate,
  kHvEShift,
  kHvECircle,
  kHvEArc,
  kHvESquare,
  kHvEPolynomial,
  kHvEExpLg,
  kHvEExp,
  kHvEGaussInt,
  kHvEGaussCut,
  kHvEGaussLim,
  kHvEGauss,
  kHvEKasten,
  kHvEResistor,
  kHvEDiode,
  kHvECapacity,
  kHvETransistor,
  kHvEGridOffs,
  kHvEGrid,
  kHvETriangle,
  kHvEDisc,
  kHvEClipOn,
  kHvEClipOff,
  kHvECurve
};
inline constexpr int kHvETypeCount = 36;

// Parses an element text ("NAME[CM][FHIV](args)") into pE; on failure pE
// is unchanged and the status is -4 "syntax error", -10 "conversion error",
// -16 "invalid E:-item" or -17 "unknown graphic element (E:)", for the
// caller to report. An attribute string that does not read is an invalid
// item, after a line of its own cause under "hvattr".
[[nodiscard]] int HVEParse(std::string_view cText, SHVE* pE, int iFlags);
// The table name of a type ("" for none).
const char* HVEName(int iType);
// The E: line of an element, ended by a line end: the name with its CM
// and suffix letters, the numbers (each reading back as the same double),
// then the attribute string and the width when they were given. The length
// for a null cText; otherwise cText, with room for it and a zero byte, is
// filled.
long HVEStr(const SHVE* pE, char* cText, int iFlags);
// Appends an element added in the session (gline) to sHV.lE and draws it
// when the plot window is open: 0, kHvDrawReported (plot/hvdraw.h) when
// the drawing failed, or a negative status for the caller to report.
[[nodiscard]] int HVEAdd(SHVE&& sE, int iFlags);

}  // namespace hv
