// The constants of a Gaussian written with its full width at half maximum,
// as the program's functions and elements take it: of unit area it is
// kGaussNorm / FWHM * exp(-kGaussExp * u^2), u = (x - x0) / FWHM.
#pragma once

namespace hv {

inline constexpr double kGaussNorm = 0.9394372786996513;     // 2 sqrt(ln 2 / pi)
inline constexpr double kGaussExp = 2.772588722239781;       // 4 ln 2
inline constexpr double kGaussDer = 5.545177444479562;       // 8 ln 2
inline constexpr double kGaussErf = 1.6651092223153954;      // 2 sqrt(ln 2)
inline constexpr double kFwhmToSigma = 0.42466090014959085;  // 1 / (2 sqrt(2 ln 2))
inline constexpr double kSigmaToFwhm = 2.3548200450309493;   // 2 sqrt(2 ln 2)

}  // namespace hv
