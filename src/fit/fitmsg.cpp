// The fit subsystem's message table and routine: the only place where the
// fit's statuses become text.
#include "fit/fitmsg.h"

#include <iterator>

#include "util/msgline.h"

namespace hv {
namespace {

// Turns the fit's numeric failures into text and into return statuses. One table, indexed by the
// positive kFitErr values, serves both ways out: a plain lookup that hands back a string, and a
// message routine that prints. A failing fit function passes its index to FitErr, which prints
// through fitemsg unless told to be quiet and hands back the negated index as the status. The
// position of a string is therefore its code, so a new message needs its enumerator at the same
// place in fitmsg.h.
constexpr const char* cMsg[] = {
    "unknown error",
    "run time system error",
    "fit subsystem initialization failed",
    "bad address",
    "bad data count",
    "bad parameter count",
    "bad parameter number/out of range",
    "can't resolve function",
    "fit function values not calculable",
    "parameter count inconsistent",
    "bad peak count",
    "bad peak number/out of range",
    "no peak functions found",
    "bad function count",
    "bad function number/out of range",
    "no functions found",
    "can't invert curvature matrix",
    "bad submatrix count",
    "bad parameter cross reference/self reference",
    "fit window dimensions are not the same",
    "bad dimension",
    "no data in window",
    "conversion error (not a number)",
    "too few data",
    "invalid order of polynomial",
    "command parameter not yet implemented",
    "no fit function parameters defined yet",
    "command parameters are mutually exclusive",
    "number of values does not match number of function parameters",
    "no data defined",
    "bad window or window list specified",
    "no such window",
    "no windows available at all",
    "ndf<=0 (too many function parameters, too few data points)",
    "invalid error mode",
    "cursor error",
    "no graphics available",
    "bad attribute list specified",
    "unknown function",
    "no peaks found",
    "invalid data source for moment calculation",
    "invalid data source for scaling",
    "too few channel numbers for x-calibration",
    "too few values for x-calibration",
    "invalid channel numbers for x-calibration",
    "slope <= 0 for x-calibration",
    "too few error values for x-calibration",
    "can't fit x-calibration parameters",
    "fit function has entered an unphysical region",
    "fit function not calculable",
    "fit function derivatives not calculable",
    "fit function unknown return code",
    "fit diverges",
    "fit likelihood function not calculable",
    "fit matrix operation failed",
    "reference fit parameter is relatively fixed itself",
    "fit parameter can't be fixed relative to itself",
    "no storing facility available",
    "store failed",
    "too many parameters for likelihood function, must be <=2",
    "number of parameter limits values inconsistent",
    "invalid # of steps for likelihood evaluation",
    "invalid order of exponential",
    "analytical polynomial fit failed",
    "invalid order of Legendre polynomial",
    "can't bind external function",
    "formula syntax error",
    "formula operands can't be resolved",
    "graphic text output not available",
    "graphic text output failed",
    "invalid global parameter name",
    "global parameter creation failed",
    "command not yet implemented",
    "output global parameter must be of type 'double'",
    "output global parameter is marked as readonly",
    "output global parameter must be a 1- or 2-dimensional array",
    "output global parameter must be a 1-dimensional array",
    "output global parameter must be a 2-dimensional array",
    "output global parameter lower subscript out-of-range",
    "output global parameter upper subscript out-of-range",
    "output global parameter subscripts have zero range",
    "bad window count",
    "no convergence for asymmetric error analysis",
    "invalid confidence limit, must be 0 < conf < 1",
    "can't load external function",
};
// Catches an entry added on one side only, and also a lost comma, which would join two
// neighbouring strings into one and shorten the table. It compares counts alone: two swapped
// strings still compile and give the wrong text.
static_assert(std::size(cMsg) == kFitErrCount);

}  // namespace

const char* FitMsgText(int iIdx) { return iIdx > 0 && iIdx < kFitErrCount ? cMsg[iIdx] : cMsg[0]; }

// The code keeps its negative sign here, unlike the index FitMsgText takes.
void fitemsg(std::string_view cSubject, int iCode) { ModuleMsg(cSubject, iCode, cMsg); }

// For index 1 the printed text comes from errno, so nothing that may change errno should run
// between the failed call and this one. Index 0 would return 0, which callers read as success.
// Quiet suppresses only the printing; the status is the same.
int FitErr(std::string_view cSubject, int iIdx, int iFlags) {
  if ((iFlags & kFlgQuiet) == 0) fitemsg(cSubject, -iIdx);
  return -iIdx;
}

}  // namespace hv
