// The least-squares engine: model values and derivatives of a function block
// on fit data, chi-square and likelihood statistics, gradient and curvature,
// Levenberg-Marquardt steps with limits and relations, the fit driver, and
// the error analysis (covariance, model errors, confidence bands, asymmetric
// parameter errors).
//
// Calling order for a fit: fitDataFctBlkStatNDF once, then fit1dlsq
// repeatedly (or fitDo); afterwards fitDataFctBlkDeriv, fitDataFctBlkCurv
// and fitFctBlkCovar give the covariance at the minimum.
#pragma once

#include "fit/fitdata.h"
#include "fit/fitfct.h"

namespace hv {

// Model values into pdFF[0] (and pdF in the true scale).
int fitDataFctBlkValue(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
// Model values and every function's derivative rows. The rows are the ones
// the fit uses: a relatively fixed parameter's row is carried into its
// reference's row by the chain rule, and rows of fixed parameters are empty.
int fitDataFctBlkDeriv(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
// chisq and loglike of the current model values.
int fitDataStatChi(SFITDATA& sData, SFITSTAT& sStat, int iFlags);
// beta and alpha; flag bit 0 (kFitCurvLike) selects the likelihood form.
inline constexpr int kFitCurvLike = 1;
int fitDataFctBlkCurv(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
// ndf and the no-errors bit of sStat; checks the relations (a reference that
// is related itself: -55) and the weights (none above zero: -23).
int fitDataFctBlkStatNDF(SFITDATA& sData, SFITFCTBLK& sBlk, SFITSTAT& sStat, int iFlags);
// One Levenberg-Marquardt step on the block's parameters with sStat.
int fit1dlsq(SFITDATA& sData, SFITFCTBLK& sBlk, SFITSTAT& sStat, int iFlags);
// Error of the model at every point into pdFF[1] and pdFF[2].
int fitDataFctBlkError(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags);
// Confidence band at level conf (0 < conf < 1, else -83) into pdCS.
int fitDataFctBlkConf(SFITDATA& sData, SFITFCTBLK& sBlk, int iFlags, double dConf);
// Asymmetric errors of the parameters marked for them: the distances on
// either side at which the minimised chi-square reaches sTarget.chisq.
int fitDataFctBlkConfLim(SFITDATA& sData, SFITFCTBLK& sBlk, const SFITSTAT& sTarget, int iFlags);

// chiprob = P(chi2 <= chisq) for ndf (only when ndf > 0).
int fitStatChi2Prob(SFITSTAT& sStat, int iFlags);
// chisq = the chi-square quantile at chiprob; ndf <= 0 gives -33.
int fitStatProb2Chi(SFITSTAT& sStat, int iFlags);

// The fit driver: iterations of fit1dlsq until the chi-square no longer
// decreases by eps3 relative, iIter steps were made or iTime seconds of CPU
// time are used up (0: no limit). Polls for an interrupt after each step.
// A step that leaves a free parameter without effect on the model is taken
// back and repeated with more damping (one iteration each).
struct SFITDOPAR {
  int iIter = 100;
  int iTime = 0;
  bool bList = false;  // print a line per iteration to the protocol
  // Called after every step with the iteration number (from 0) and whether
  // it is the last one: the display of the curve.
  void (*pStep)(void* pCtx, int iIter, bool bLast) = nullptr;
  void* pCtx = nullptr;
};
struct SFITDORES {
  int nIter = 0;
  bool bTimeout = false;
};
int fitDo(SFITDATA& sData, SFITFCTBLK& sBlk, const SFITDOPAR& sPar, SFITDORES* pRes, int iFlags);

}  // namespace hv
