// Values that were not given. An unset double parameter or limit holds
// -DBL_MAX (an unset minimum +DBL_MAX, so that it never wins a minimum),
// an unset int switch -1, an unset text is empty; command definitions write
// such defaults as "-INF" and "INF".
#pragma once

#include <cfloat>

namespace hv {

inline constexpr double kUnset = -DBL_MAX;
inline constexpr double kUnsetMin = DBL_MAX;

// True when a double holds a value that was given: neither unset marker.
constexpr bool IsSet(double d) { return d != kUnset && d != kUnsetMin; }

}  // namespace hv
