// The least-squares engine: model values and derivatives of a function block
// on fit data, chi-square and likelihood statistics, gradient and curvature,
// Levenberg-Marquardt steps with limits and relations, the fit driver, and
// the error analysis (covariance, model errors, confidence bands, asymmetric
// parameter errors).
//
// Calling order for a fit: fitDo, which leaves the covariance at the end
// point in the block and in its summary; or fitDataFctBlkStatNDF once, then
// fit1dlsq repeatedly, and afterwards fitDataFctBlkCovar for the covariance
// at the minimum. The engine prints nothing but its messages (fit/fitmsg.h).
#pragma once

#include <cstdint>
#include <vector>

#include "fit/fitdata.h"
#include "fit/fitfct.h"

namespace hv {

// Model values into pdFF[0] (and pdF in the true scale).
[[nodiscard]] int fitDataFctBlkValue(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
// Model values and every function's derivative rows. The rows are the ones
// the fit uses: a relatively fixed parameter's row is carried into its
// reference's row by the chain rule, and rows of fixed parameters and of
// parameters on one of their limits are empty.
[[nodiscard]] int fitDataFctBlkDeriv(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
// chisq and loglike of the current model values.
[[nodiscard]] int fitDataStatChi(SFITDATA& sData, SFITSTAT& sStat, int iFlags);
// beta and alpha; flag bit 0 (kFitCurvLike) selects the likelihood form.
inline constexpr int kFitCurvLike = 1;
[[nodiscard]] int fitDataFctBlkCurv(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
// The covariance of the parameters at their current values into the block
// (as fitFctBlkCovar leaves it): derivatives, curvature (the likelihood
// form with kFitCurvLike) and its inverse; where the curvature of a least-
// squares fit is too ill-conditioned to invert in doubles, the inverse of
// R'R from the R factor of the weighted Jacobian instead.
[[nodiscard]] int fitDataFctBlkCovar(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
// ndf and the no-errors bit of sStat; checks the relations (a reference that
// is related itself: -55) and the weights (none above zero: -23).
[[nodiscard]] int fitDataFctBlkStatNDF(SFITDATA& sData, SFITFCTBLK& sBlk, SFITSTAT& sStat,
                                       int iFlags);
// One Levenberg-Marquardt step on the block's parameters with sStat: a
// trust-region step whose step bound (delta) and damping (lambda) sStat
// carries from one step to the next; the block's diag keeps the scales.
// A step that lowers nothing leaves parameters, model and statistics as
// they were.
[[nodiscard]] int fit1dlsq(SFITDATA& sData, SFITFCTBLK& sBlk, SFITSTAT& sStat, int iFlags);
// Error of the model at every point into pdFF[1] and pdFF[2].
[[nodiscard]] int fitDataFctBlkError(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
// Confidence band at level conf (0 < conf < 1, else -83) into pdCS.
[[nodiscard]] int fitDataFctBlkConf(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags, double dConf);
// Asymmetric errors of the parameters marked for them: the distances on
// either side at which the minimised chi-square reaches sTarget.chisq.
[[nodiscard]] int fitDataFctBlkConfLim(SFITDATA& sData, SFITFCTBLK& sBlk, const SFITSTAT& sTarget,
                                       int iFlags);

// chiprob = P(chi2 >= chisq) for ndf, the fit's p-value (only when ndf > 0).
[[nodiscard]] int fitStatChi2Prob(SFITSTAT& sStat, int iFlags);
// chisq = the chi-square that chiprob is the p-value of; ndf <= 0 gives -33.
[[nodiscard]] int fitStatProb2Chi(SFITSTAT& sStat, int iFlags);

// ---- The fit driver -------------------------------------------------------------
// fitDo makes steps of fit1dlsq until one of the ends below; the caller sees
// every step through its callback (to list it, draw the curve, keep a time
// budget or stop) and gets a summary of how the fit ended.

// How a fit ended (SFITSUMMARY::iEnd); fitDo documents where each is set.
enum : int {
  kFitEndConverged,      // chi-square's quadratic model at the last step's start promised
                         // a fall below eps3 relative, and the step found no more
  kFitEndIterations,     // the steps asked for were made
  kFitEndTime,           // the callback said the time budget is used up
  kFitEndInterrupted,    // the callback asked to stop
  kFitEndNoProgress,     // no trial of the last step lowered chi-square, though its
                         // start was no minimum (the step bound fell to the rounding
                         // of the parameters)
  kFitEndNotCalculable,  // the model, its derivatives or the statistic could not be
                         // computed where the fit needed them (iStatus says which)
  kFitEndFailed,         // any other failure: input the fit cannot take, a curvature
                         // matrix that cannot be inverted, a related parameter driven
                         // out of its limits (iStatus says which)
  kFitEndCount
};

// One step as the callback sees it.
struct SFITITER {
  int iIter = 0;   // the step's number, from 0
  SFITSTAT sStat;  // the statistics the step reached (chisq, loglike, lambda, ndf)
  // Not 0: the step showed that the step before it had left free parameter
  // iLost (from 1) without effect on the model; that step was taken back and
  // the next one starts where it started, within the step bound dBound (a
  // tenth of the step's length in the scaled parameters).
  int iLost = 0;
  double dBound = 0;
  bool bLast = false;  // the fit ends after this step whatever the callback answers
};
// The callback's answers: go on, or end the fit after this step.
enum : int { kFitStepGoOn, kFitStepTimeUp, kFitStepStop };
using FitIterFct = int (*)(void* pCtx, const SFITITER& sIter);

// The options of fitDo.
struct SFITDOPAR {
  int iIter = 100;             // at most this many steps (none for 0 or less)
  FitIterFct pIter = nullptr;  // called after every step, may be null
  void* pCtx = nullptr;        // handed to pIter
};

// How the fit ended, with the statistics and the covariance it ended with.
struct SFITSUMMARY {
  int iEnd = kFitEndFailed;
  int iStatus = 0;    // fitDo's status: 0, or the failure's for the last two ends
  int nIter = 0;      // the steps made (a step taken back counts)
  double dChisq = 0;  // the final chi-square (-2 log L for a likelihood fit)
  int32_t ndf = 0;    // its degrees of freedom
  // The covariance of the parameters at the end point (np x np, row-major,
  // as fitFctBlkCovar leaves it in the block), when the fit ended without a
  // failure and the curvature there could be inverted.
  bool bCovar = false;
  int32_t np = 0;
  std::vector<double> vCovar;
};

// The fit: steps of fit1dlsq on the block's parameters with sBlk.stat (the
// likelihood form with kFitStatLike), then the covariance at the end point
// (left in the block too). Polls for an interrupt after each step. A step
// that leaves a free parameter without effect on the model is taken back
// and repeated with more damping (one iteration each). Returns 0 or the
// failure's status; pSum (may be null) receives the summary either way.
[[nodiscard]] int fitDo(SFITDATA& sData, SFITFCTBLK& sBlk, const SFITDOPAR& sPar, SFITSUMMARY* pSum,
                        int iFlags);

}  // namespace hv
