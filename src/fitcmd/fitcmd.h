// The fit commands: their definition strings, each followed by the index
// names its handler reads its arguments by (one per parameter, in
// definition order), the handlers, and the table fitInit registers in order.
//
// The four parameter commands share fitCmdPar and FSUM and FLIST share
// fitCmdSum; hidden $DUMMY parameters keep the argument positions equal in
// every variant, and $SWITCH tells the handler which one runs.
#pragma once

#include <cstddef>
#include <span>

#include "cmd/cmditem.h"

namespace hv {

// FPARAMETERS, FAREA, FPOS, FWIDTH ($SWITCH 0, 1, 2, 3).
inline constexpr char cFAreaDef[] =
    "FAREA(A(3))|PARAMETERS(T(80)A(2))/ FIX(T(0))DIFFERENCE(T(2))SUM(T(2))QUOTIENT(T(2))"
    "$DUMMY4(T(2)A(7)) VARY(T(0))EON(T(0)A(3))EOFF(T(0)A(3))GUESS(T(50))RELATIVE(T(0)) "
    "MIN_LIMITS(T(80))MAX_LIMITS(T(80))NOLIMITS(T(0)) LIST(T(0))$SWITCH(T(2)D(1))DEBUG(T(0))";
inline constexpr char cFParDef[] =
    "FPARAMETERS(A(3))|PARAMETERS(T(80)A(2))/ FIX(T(0))DIFFERENCE(T(2))SUM(T(2))QUOTIENT(T(2))"
    "PRODUCT(T(2)A(1)) VARY(T(0))EON(T(0)A(3))EOFF(T(0)A(3))GUESS(T(50))RELATIVE(T(0)) "
    "MIN_LIMITS(T(80))MAX_LIMITS(T(80))NOLIMITS(T(0)) LIST(T(0))$SWITCH(T(2)D(0))DEBUG(T(0))";
inline constexpr char cFPosDef[] =
    "FPOS(A(3))|PARAMETERS(T(80)A(2))/ FIX(T(0))DIFFERENCE(T(2))$DUMMY2(T(2)A(7))QUOTIENT(T(2))"
    "$DUMMY4(T(2)A(7)) VARY(T(0))EON(T(0)A(3))EOFF(T(0)A(3))GUESS(T(50))RELATIVE(T(0)) "
    "MIN_LIMITS(T(80))MAX_LIMITS(T(80))NOLIMITS(T(0)) LIST(T(0))$SWITCH(T(2)D(2))DEBUG(T(0))";
inline constexpr char cFWidthDef[] =
    "FWIDTH(A(3))|PARAMETERS(T(80)A(2))/ FIX(T(0))$DUMMY1(A(7)T(2))$DUMMY2(A(7)T(2))"
    "QUOTIENT(T(2))$DUMMY4(T(2)A(7)) VARY(T(0))EON(T(0)A(3))EOFF(T(0)A(3))GUESS(T(50))"
    "RELATIVE(T(0)) MIN_LIMITS(T(80))MAX_LIMITS(T(80))NOLIMITS(T(0)) LIST(T(0))"
    "$SWITCH(T(2)D(3))DEBUG(T(0))";
enum : std::size_t {
  kFParArgParameters,
  kFParArgFix,
  kFParArgDifference,  // $DUMMY1 in FWIDTH
  kFParArgSum,         // $DUMMY2 in FPOS and FWIDTH
  kFParArgQuotient,
  kFParArgProduct,  // $DUMMY4 in FAREA, FPOS and FWIDTH
  kFParArgVary,
  kFParArgEon,
  kFParArgEoff,
  kFParArgGuess,
  kFParArgRelative,
  kFParArgMinLimits,
  kFParArgMaxLimits,
  kFParArgNoLimits,
  kFParArgList,
  kFParArgSwitch,
  kFParArgDebug,
  kFParArgCount
};

inline constexpr char cFDisplayDef[] =
    "FDISPLAY(A(2))|FCT(T(80))/SINGLY(T(0))PEAKS(T(0)) COLOURS(T(80))WIDTHS(T(80)A(3))"
    "LINETYPES(T(80)) NPTS(T(2)R(0))WINDOW(T(80)A(1))CONFIDENCE(T(4))DEBUG(T(0))";
enum : std::size_t {
  kFDispArgFct,
  kFDispArgSingly,
  kFDispArgPeaks,
  kFDispArgColours,
  kFDispArgWidths,
  kFDispArgLineTypes,
  kFDispArgNpts,
  kFDispArgWindow,
  kFDispArgConfidence,
  kFDispArgDebug,
  kFDispArgCount
};

inline constexpr char cFErrorsDef[] =
    "FERRORS(A(2))/NONE(T(0))STATISTICAL(T(0))THEORY(T(0))PERCNT(T(4)) "
    "ANLID(T(40))OWN(T(0))DEBUG(T(0))";
enum : std::size_t {
  kFErrorsArgNone,
  kFErrorsArgStatistical,
  kFErrorsArgTheory,
  kFErrorsArgPercnt,
  kFErrorsArgAnlid,
  kFErrorsArgOwn,
  kFErrorsArgDebug,
  kFErrorsArgCount
};

inline constexpr char cFExpDef[] =
    "FEXPONENTIAL(A(3))|NUMBER(T(5)D(1))/ PROMPT(T(0))NODISP(A(1)T(0))BACKGROUND(T(4))"
    "DEBUG(T(0))";
enum : std::size_t {
  kFExpArgNumber,
  kFExpArgPrompt,
  kFExpArgNoDisp,
  kFExpArgBackground,
  kFExpArgDebug,
  kFExpArgCount
};

inline constexpr char cFitDef[] =
    "FIT(A(1))|WINDOWS(T(80))/LEASTSQUARES(A(1)T(0))POISSON(T(0))ZEROES(T(0)) "
    "ERRANALYSIS(T(0))ITERATIONS(T(2)R(10))TIME(T(2)R(60)) LIST(A(2)T(0))NODISPLAY(A(1)T(0))"
    "DEBUG(T(0))";
enum : std::size_t {
  kFitArgWindows,
  kFitArgLeastSquares,
  kFitArgPoisson,
  kFitArgZeroes,
  kFitArgErrAnalysis,
  kFitArgIterations,
  kFitArgTime,
  kFitArgList,
  kFitArgNoDisplay,
  kFitArgDebug,
  kFitArgCount
};

inline constexpr char cFInitDef[] = "FINIT(A(5))/RELEASE(T(0))NOCONFIRM(T(0))DEBUG(T(0))";
enum : std::size_t { kFInitArgRelease, kFInitArgNoConfirm, kFInitArgDebug, kFInitArgCount };

inline constexpr char cFLastDef[] =
    "FLAST(A(3))/KEEP(T(0))CLEAR(T(0))DELETE(T(2))LIST(T(0))NOCONFIRM(T(0)) DEBUG(T(0))";
enum : std::size_t {
  kFLastArgKeep,
  kFLastArgClear,
  kFLastArgDelete,
  kFLastArgList,
  kFLastArgNoConfirm,
  kFLastArgDebug,
  kFLastArgCount
};

inline constexpr char cFLegDef[] =
    "FLEGENDRE(A(3))|ORDER(A(2)T(2)R(0))/DEGREES(T(0))RADIAN(T(0)) "
    "EVEN(T(0))ODD(A(1)T(0))NORMALIZED(T(0))DEBUG(T(0))";
enum : std::size_t {
  kFLegArgOrder,
  kFLegArgDegrees,
  kFLegArgRadian,
  kFLegArgEven,
  kFLegArgOdd,
  kFLegArgNormalized,
  kFLegArgDebug,
  kFLegArgCount
};

inline constexpr char cFLikeDef[] =
    "FLIKELIHOOD(A(4))|ANLID(T(4096))EVTID(T(4096))/ "
    "PARAMETERS(T(80))LIMITS(T(80))NSTEPS(T(80))LOGARITHMIC(T(0))DEBUG(T(0))";
enum : std::size_t {
  kFLikeArgAnlid,
  kFLikeArgEvtid,
  kFLikeArgParameters,
  kFLikeArgLimits,
  kFLikeArgNSteps,
  kFLikeArgLogarithmic,
  kFLikeArgDebug,
  kFLikeArgCount
};

// FLIST and FSUM ($SWITCH 0, 1).
inline constexpr char cFListDef[] =
    "FLIST(A(3))|WINDOWS(T(50))/DISPLAY_WINDOWS(T(0))CONDITIONS(T(0)) "
    "LOOP(T(0))ALL(T(0))GRAPHIC(T(0)) NET(T(0))TOTAL(T(0))FWHM(T(0))FITERRORS(T(0))"
    "CONFIDENCE(T(4)D(0.683))STORE(T(80)) $SWITCH(T(2)D(0))DEBUG(T(0))";
inline constexpr char cFSumDef[] =
    "FSUM (A(3))|WINDOWS(T(50))/DISPLAY_WINDOWS(T(0))CONDITIONS(T(0)) "
    "LOOP(T(0))ALL(T(0))GRAPHIC(T(0)) NET(T(0))TOTAL(T(0))FWHM(T(0))FITERRORS(T(0))"
    "CONFIDENCE(T(4)D(0.683))STORE(T(80)) $SWITCH(T(2)D(1))DEBUG(T(0))";
enum : std::size_t {
  kFSumArgWindows,
  kFSumArgDisplayWindows,
  kFSumArgConditions,
  kFSumArgLoop,
  kFSumArgAll,
  kFSumArgGraphic,
  kFSumArgNet,
  kFSumArgTotal,
  kFSumArgFwhm,
  kFSumArgFitErrors,
  kFSumArgConfidence,
  kFSumArgStore,
  kFSumArgSwitch,
  kFSumArgDebug,
  kFSumArgCount
};

inline constexpr char cFMLFitDef[] =
    "FMLFIT(A(3))/E1(T(4)D(1E-1))E2(T(4)D(1E-1))E3(T(4)D(1E-5))E4(T(4)D(5E-1)) "
    "TAU(T(4)D(1E-7))L0(A(2)T(2)D(0))LD(A(2)T(2)D(2))IE(T(2)D(100)) LIST(A(1)T(0))DEBUG(T(0))";
enum : std::size_t {
  kFMLFitArgE1,
  kFMLFitArgE2,
  kFMLFitArgE3,
  kFMLFitArgE4,
  kFMLFitArgTau,
  kFMLFitArgL0,
  kFMLFitArgLd,
  kFMLFitArgIe,
  kFMLFitArgList,
  kFMLFitArgDebug,
  kFMLFitArgCount
};

inline constexpr char cFMyDef[] = "FMY(A(2)) NAME(T(512))/DEBUG(T(0))";
enum : std::size_t { kFMyArgName, kFMyArgDebug, kFMyArgCount };

inline constexpr char cFPeaksDef[] =
    "FPEAKS(A(3))|NUMBER(A(2)T(8))/GAUSSIAN(T(0))LORENTZIAN(T(0)) "
    "FWHM(T(4)R(8E0))AREA_MINIMUM(T(4)R(0E0)) SIGNIFICANCE(T(4)R(1E0))SKEWNESS(T(4)R(1.5E0)) "
    "PROMPT(T(0))DELETE(T(0))NODISPLAY(A(3)T(0))NOSEARCH(A(3)T(0))DEBUG(T(0))";
enum : std::size_t {
  kFPeaksArgNumber,
  kFPeaksArgGaussian,
  kFPeaksArgLorentzian,
  kFPeaksArgFwhm,
  kFPeaksArgAreaMinimum,
  kFPeaksArgSignificance,
  kFPeaksArgSkewness,
  kFPeaksArgPrompt,
  kFPeaksArgDelete,
  kFPeaksArgNoDisplay,
  kFPeaksArgNoSearch,
  kFPeaksArgDebug,
  kFPeaksArgCount
};

inline constexpr char cFPolDef[] = "fpol|order(t(2)r(0))/exp(t(2)d(0))sqrt(t(0))debug(t(0))";
enum : std::size_t { kFPolArgOrder, kFPolArgExp, kFPolArgSqrt, kFPolArgDebug, kFPolArgCount };

inline constexpr char cFResultDef[] =
    "FRESULT|numbers(T(80))/ parameters(t(0))corr(t(0))function(t(256))store(t(80))"
    "CONFIDENCE(T(4)D(0.683)) graphic(t(0))sigma(t(0))statistics(t(0))debug(t(0))";
enum : std::size_t {
  kFResArgNumbers,
  kFResArgParameters,
  kFResArgCorr,
  kFResArgFunction,
  kFResArgStore,
  kFResArgConfidence,
  kFResArgGraphic,
  kFResArgSigma,
  kFResArgStatistics,
  kFResArgDebug,
  kFResArgCount
};

inline constexpr char cFStoreDef[] =
    "FSTORE(A(3))|ANLID(T(4096))EVTID(T(4096))/ CONFIDENCE(T(4)D(0.683)) "
    "DIFFERENCE(T(0))CHI(T(0))NOCONFIRM(T(0))DEBUG(T(0))";
enum : std::size_t {
  kFStoreArgAnlid,
  kFStoreArgEvtid,
  kFStoreArgConfidence,
  kFStoreArgDifference,
  kFStoreArgChi,
  kFStoreArgNoConfirm,
  kFStoreArgDebug,
  kFStoreArgCount
};

inline constexpr char cFWindowsDef[] =
    "FWINDOWS(A(2))|WINDOWS(T(80))/ALL(T(0))DISPLAY_WINDOWS(T(0))CONDITIONS(T(0)) "
    "LOOP(A(2)T(0))KEEP(T(0))LIST(A(1)T(0))MARK(T(0))DEBUG(T(0))";
enum : std::size_t {
  kFWdwArgWindows,
  kFWdwArgAll,
  kFWdwArgDisplayWindows,
  kFWdwArgConditions,
  kFWdwArgLoop,
  kFWdwArgKeep,
  kFWdwArgList,
  kFWdwArgMark,
  kFWdwArgDebug,
  kFWdwArgCount
};

inline constexpr char cFXCalDef[] =
    "fxcal|offset(t(4)d(0))factor(t(4)d(1))/ "
    "channels(t(80)d())xnew(t(80)d())errors(t(80)d())anlid(t(18)d())debug(t(0))";
enum : std::size_t {
  kFXCalArgOffset,
  kFXCalArgFactor,
  kFXCalArgChannels,
  kFXCalArgXnew,
  kFXCalArgErrors,
  kFXCalArgAnlid,
  kFXCalArgDebug,
  kFXCalArgCount
};

// The handlers. A handler reports what it finds itself (fit/fitmsg.h) and
// returns 0, also after a failure.
[[nodiscard]] int fitCmdPar(std::span<void* const> pVal);
[[nodiscard]] int fitCmdDisp(std::span<void* const> pVal);
[[nodiscard]] int fitCmdErr(std::span<void* const> pVal);
[[nodiscard]] int fitCmdExp(std::span<void* const> pVal);
[[nodiscard]] int fitCmdFit(std::span<void* const> pVal);
[[nodiscard]] int fitCmdInit(std::span<void* const> pVal);
[[nodiscard]] int fitCmdLast(std::span<void* const> pVal);
[[nodiscard]] int fitCmdLeg(std::span<void* const> pVal);
[[nodiscard]] int fitCmdLike(std::span<void* const> pVal);
[[nodiscard]] int fitCmdSum(std::span<void* const> pVal);
[[nodiscard]] int fitCmdMLFit(std::span<void* const> pVal);
[[nodiscard]] int fitCmdUsr(std::span<void* const> pVal);
[[nodiscard]] int fitCmdPeaks(std::span<void* const> pVal);
[[nodiscard]] int fitCmdPoly(std::span<void* const> pVal);
[[nodiscard]] int fitCmdRes(std::span<void* const> pVal);
[[nodiscard]] int fitCmdStore(std::span<void* const> pVal);
[[nodiscard]] int fitCmdWdw(std::span<void* const> pVal);
[[nodiscard]] int fitCmdXCal(std::span<void* const> pVal);

// One entry of the fit command table: definition, handler, flags of
// _cmddef. The table ends with an entry whose handler is null.
struct SFITCMDDEF {
  const char* cDef;
  CmdHandler pFct;
  int iFlags;
};
extern const SFITCMDDEF sCmdDef[];

}  // namespace hv
