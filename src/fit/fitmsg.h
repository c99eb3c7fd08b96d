// The fit's message table and its message routine fitemsg, for the engine
// and the commands alike. Every fit function returns 0 or the negated index
// of its message. Who reports: a failure is reported once, by the function
// that finds it, through FitErr (the one funnel; nothing when its caller
// passed the quiet bit); everyone above hands the status on and reports
// nothing more. A caller that has better words for a failure calls quiet
// and reports its own. A command handler reports what it finds itself and
// returns 0 for every failure: what failed below it is reported already.
#pragma once

#include <string_view>

#include "util/trace.h"

namespace hv {

// Indexes of the message table; fit functions return their negative.
enum : int {
  kFitErrUnknown = 0,      // unknown error
  kFitErrSystem,           // run time system error
  kFitErrInit,             // fit subsystem initialization failed
  kFitErrAddress,          // bad address
  kFitErrDataCount,        // bad data count
  kFitErrParCount,         // bad parameter count
  kFitErrParNum,           // bad parameter number/out of range
  kFitErrResolveFct,       // can't resolve function
  kFitErrFctValues,        // fit function values not calculable
  kFitErrParInconsistent,  // parameter count inconsistent
  kFitErrPeakCount,        // bad peak count
  kFitErrPeakNum,          // bad peak number/out of range
  kFitErrNoPeakFct,        // no peak functions found
  kFitErrFctCount,         // bad function count
  kFitErrFctNum,           // bad function number/out of range
  kFitErrNoFct,            // no functions found
  kFitErrInvert,           // can't invert curvature matrix
  kFitErrSubmatrix,        // bad submatrix count
  kFitErrCrossRef,         // bad parameter cross reference/self reference
  kFitErrWdwDim,           // fit window dimensions are not the same
  kFitErrDim,              // bad dimension
  kFitErrNoDataInWdw,      // no data in window
  kFitErrNaN,              // conversion error (not a number)
  kFitErrTooFewData,       // too few data
  kFitErrPolyOrder,        // invalid order of polynomial
  kFitErrParNotImpl,       // command parameter not yet implemented
  kFitErrNoPars,           // no fit function parameters defined yet
  kFitErrExclusive,        // command parameters are mutually exclusive
  kFitErrValueCount,       // number of values does not match number of function parameters
  kFitErrNoData,           // no data defined
  kFitErrBadWdw,           // bad window or window list specified
  kFitErrNoSuchWdw,        // no such window
  kFitErrNoWdws,           // no windows available at all
  kFitErrNdf,              // ndf<=0 (too many function parameters, too few data points)
  kFitErrErrMode,          // invalid error mode
  kFitErrCursor,           // cursor error
  kFitErrNoGraphics,       // no graphics available
  kFitErrAttrList,         // bad attribute list specified
  kFitErrUnknownFct,       // unknown function
  kFitErrNoPeaks,          // no peaks found
  kFitErrMomSource,        // invalid data source for moment calculation
  kFitErrScaleSource,      // invalid data source for scaling
  kFitErrCalChannels,      // too few channel numbers for x-calibration
  kFitErrCalValues,        // too few values for x-calibration
  kFitErrCalBadChannels,   // invalid channel numbers for x-calibration
  kFitErrCalSlope,         // slope <= 0 for x-calibration
  kFitErrCalErrors,        // too few error values for x-calibration
  kFitErrCalFit,           // can't fit x-calibration parameters
  kFitErrUnphysical,       // fit function has entered an unphysical region
  kFitErrFctCalc,          // fit function not calculable
  kFitErrDerivCalc,        // fit function derivatives not calculable
  kFitErrFctRc,            // fit function unknown return code
  kFitErrDiverges,         // fit diverges
  kFitErrLikeCalc,         // fit likelihood function not calculable
  kFitErrMatrix,           // fit matrix operation failed
  kFitErrRefFixed,         // reference fit parameter is relatively fixed itself
  kFitErrSelfRef,          // fit parameter can't be fixed relative to itself
  kFitErrNoStore,          // no storing facility available
  kFitErrStore,            // store failed
  kFitErrLikePars,         // too many parameters for likelihood function, must be <=2
  kFitErrLimCount,         // number of parameter limits values inconsistent
  kFitErrLikeSteps,        // invalid # of steps for likelihood evaluation
  kFitErrExpOrder,         // invalid order of exponential
  kFitErrPolyFit,          // analytical polynomial fit failed
  kFitErrLegOrder,         // invalid order of Legendre polynomial
  kFitErrBind,             // can't bind external function
  kFitErrFormula,          // formula syntax error
  kFitErrOperands,         // formula operands can't be resolved
  kFitErrNoGfxTxt,         // graphic text output not available
  kFitErrGfxTxt,           // graphic text output failed
  kFitErrIparName,         // invalid global parameter name
  kFitErrIparCreate,       // global parameter creation failed
  kFitErrCmdNotImpl,       // command not yet implemented
  kFitErrIparType,         // output global parameter must be of type 'double'
  kFitErrIparReadonly,     // output global parameter is marked as readonly
  kFitErrIparShape,        // output global parameter must be a 1- or 2-dimensional array
  kFitErrIpar1D,           // output global parameter must be a 1-dimensional array
  kFitErrIpar2D,           // output global parameter must be a 2-dimensional array
  kFitErrIparLower,        // output global parameter lower subscript out-of-range
  kFitErrIparUpper,        // output global parameter upper subscript out-of-range
  kFitErrIparRange,        // output global parameter subscripts have zero range
  kFitErrWdwCount,         // bad window count
  kFitErrAsymConv,         // no convergence for asymmetric error analysis
  kFitErrConf,             // invalid confidence limit, must be 0 < conf < 1
  kFitErrLoad,             // can't load external function
  kFitErrCount
};

// Prints the message for iCode (0 or a negated kFitErr... index) about
// cSubject on stderr: the system's text of errno for -1 (nothing when errno
// is 0), the table text otherwise, "unknown error" and the code outside the
// table; nothing for 0. Bold on a terminal. errno is left as it was.
void fitemsg(std::string_view cSubject, int iCode);

// The table's text for an index ("unknown error" outside the table).
const char* FitMsgText(int iIdx);

// Every failure of the fit passes here: reports -iIdx about cSubject unless
// iFlags carries kFlgQuiet, and returns -iIdx.
[[nodiscard, gnu::noinline]] int FitErr(std::string_view cSubject, int iIdx, int iFlags);

}  // namespace hv
