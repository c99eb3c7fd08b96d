// Function records and the function block: building, copying, cutting,
// parameter transfer, the peak mapping, covariance and the listings.
// Every operation that builds a new block builds it aside and swaps it in
// at the end, so a failure leaves its input unchanged.
#include "fit/fitfct.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "fit/fitmsg.h"
#include "num/gauss.h"
#include "num/linalg.h"
#include "util/dynload.h"
#include "util/trace.h"

namespace hv {
namespace {

// Unloads the shared library only for a record that carries the ownership bit; a record that
// merely shares the handle just forgets it. Handle, loader and bit are cleared either way, so a
// second call does nothing.
void ReleaseLib(SFITFCT& s) {
  if ((s.nodup & kFitFctOwnsLib) != 0 && s.hdyn != nullptr) {
    // The free call must come before dynunload, because load may point into the library that is
    // about to go.
    if (s.load != nullptr)
      (void)s.load(&s, nullptr, nullptr, nullptr, nullptr, s.np, 0, kFitCallFree);
    (void)dynunload(s.hdyn);
  }
  s.hdyn = nullptr;
  s.load = nullptr;
  s.nodup &= ~kFitFctOwnsLib;
}

// The function f and its local index j of the 0-based global parameter g.
bool Locate(const SFITFCTBLK& b, int g, int& f, int& j) {
  // Walks the functions and subtracts each one's count until g falls inside one. With counts 3 and
  // 4, g = 5 fails the first test, becomes 2, and gives f = 1, j = 2. A negative g would match the
  // first function, so callers check the range beforehand.
  for (f = 0; f < b.nf; ++f) {
    if (g < b.psFF[f].np) {
      j = g;
      return true;
    }
    g -= b.psFF[f].np;
  }
  return false;
}

// Both factors are widened before the product, so it is not computed in int.
std::size_t Sq(int np) { return static_cast<std::size_t>(np) * static_cast<std::size_t>(np); }

}  // namespace

// Releases just the library; the containers free themselves. The free call of a formula is made in
// fitFctFree, not here.
SFITFCT::~SFITFCT() { ReleaseLib(*this); }

// The assignment first releases what the target holds, so it relies on nodup and hdyn having their
// defaults in the new record.
SFITFCT::SFITFCT(SFITFCT&& o) noexcept { *this = std::move(o); }

// Releases the target's own library before taking over the other's, so that the old handle is not
// lost.
SFITFCT& SFITFCT::operator=(SFITFCT&& o) noexcept {
  if (this == &o) return *this;
  ReleaseLib(*this);
  status = o.status;
  // Ownership bit and handle are taken away from the source, so its destructor cannot unload the
  // library now used here. np, type and call are merely copied: a moved-from record still shows
  // its old count although its arrays have gone, and should be freed or assigned before any other
  // use.
  nodup = std::exchange(o.nodup, 0);
  type = o.type;
  text = std::move(o.text);
  name = std::move(o.name);
  call = o.call;
  load = o.load;
  hdyn = std::exchange(o.hdyn, nullptr);
  BT = std::move(o.BT);
  BTI = std::move(o.BTI);
  np = o.np;
  order = o.order;
  val = std::move(o.val);
  refval = std::move(o.refval);
  lim = std::move(o.lim);
  err = std::move(o.err);
  flag = std::move(o.flag);
  user = o.user;
  deriv = std::move(o.deriv);
  return *this;
}

// Parameters per peak, with 0 for a function that is not made of peaks. One record may hold
// several peaks: a Gaussian record with np = 9 has 9 / 3 = 3 of them.
int FitPeakWidth(int32_t iType) {
  if (iType == kFitTypeGauss || iType == kFitTypeLortz) return 3;
  if (iType == kFitTypePeak4a || iType == kFitTypePeak4b) return 4;
  return 0;
}

int fitStatInit(SFITSTAT& sStat, int /*iFlags*/) {
  sStat = SFITSTAT{};
  return 0;
}

int fitParInit(SFITPAR& sPar, int /*iFlags*/) {
  sPar = SFITPAR{};
  return 0;
}

// ---- Function records -----------------------------------------------------------

int fitFctAlloc(int np, SFITFCT& sFct, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctAlloc)";
  TraceScope sTr(cLabel, iFlags);
  if (np <= 0 || np > kFitMaxPar) return FitErr(cLabel, kFitErrParCount, iFlags);
  try {
    sFct.val.assign(np, 0.0);
    sFct.refval.assign(np, 0.0);
    // -DBL_MAX and DBL_MAX stand for "no limit"; the listing compares against exactly these values
    // to print -INF and +INF.
    sFct.lim.assign(np, {-DBL_MAX, DBL_MAX});
    sFct.err.assign(np, {0.0, 0.0});
    sFct.flag.assign(np, 0);
  } catch (const std::bad_alloc&) {
    // One of the assignments may have failed after others succeeded, so all five arrays are
    // emptied rather than left with different lengths.
    sFct.val.clear(), sFct.refval.clear(), sFct.lim.clear(), sFct.err.clear(), sFct.flag.clear();
    return FitErr(cLabel, kFitErrSystem, iFlags);
  }
  sFct.np = np;
  return 0;
}

// Resets the contents but not the shape: np and the array lengths stay, and so do order, user,
// nodup and hdyn.
int fitFctInit(SFITFCT& sFct, int iFlags) {
  TraceScope sTr("fitfct(fitFctInit)", iFlags);
  sFct.status = 0;
  sFct.type = 0;
  sFct.text.clear();
  sFct.name.clear();
  sFct.call = nullptr;
  sFct.load = nullptr;
  sFct.BT.reset();
  sFct.BTI.reset();
  for (int j = 0; j < sFct.np; ++j) {
    sFct.val[j] = sFct.refval[j] = 0;
    sFct.flag[j] = 0;
    sFct.lim[j] = {-DBL_MAX, DBL_MAX};
    sFct.err[j] = {0, 0};
  }
  sFct.deriv = SFITPARDERIV{};
  return 0;
}

int fitFctFree(SFITFCT& sFct, int iFlags) {
  TraceScope sTr("fitfct(fitFctFree)", iFlags);
  if (sFct.type == kFitTypeUser) ReleaseLib(sFct);
  // The formula gets its free call while BT and np are still in place, since the call receives the
  // whole record and the count.
  if (sFct.type == kFitTypeFormula && sFct.call != nullptr)
    (void)sFct.call(&sFct, nullptr, nullptr, nullptr, nullptr, sFct.np, 0, kFitCallFree);
  sFct.BT.reset();
  sFct.BTI.reset();
  sFct.text.clear();
  sFct.name.clear();
  sFct.val.clear();
  sFct.refval.clear();
  sFct.lim.clear();
  sFct.err.clear();
  sFct.flag.clear();
  sFct.deriv = SFITPARDERIV{};
  sFct.np = 0;
  return 0;
}

// The copy is built in a local record and moved into sDst at the end, so sDst keeps its old
// contents on any error.
int fitFctDup(const SFITFCT& sSrc, SFITFCT& sDst, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctDup)";
  TraceScope sTr(cLabel, iFlags);
  if (sSrc.np <= 0) return FitErr(cLabel, kFitErrParCount, iFlags);
  SFITFCT sNew;
  try {
    // The tree of a formula is not copied but built anew from the name. This comes first, so that
    // the fields assigned below replace whatever the builder has set.
    if (sSrc.type == kFitTypeFormula && sSrc.BT) {
      const int iRc = FitFormulaTree(sSrc.name, sNew, iFlags);
      if (iRc < 0) return iRc;
    }
    sNew.status = sSrc.status;
    sNew.type = sSrc.type;
    sNew.text = sSrc.text;
    sNew.name = sSrc.name;
    sNew.call = sSrc.call;
    sNew.load = sSrc.load;
    sNew.np = sSrc.np;
    sNew.order = sSrc.order;
    sNew.val = sSrc.val;
    sNew.refval = sSrc.refval;
    sNew.lim = sSrc.lim;
    sNew.err = sSrc.err;
    sNew.flag = sSrc.flag;
    sNew.user = sSrc.user;
    sNew.deriv = sSrc.deriv;
    sNew.hdyn = sSrc.hdyn;
    // Both records now hold the same handle. Normally the copy loses the ownership bit and may use
    // the library only as long as the owner keeps it loaded. With kFitDupOwner both carry the bit,
    // and the caller must clear it in the source, as fitFctBlkFctPut does, or the library would be
    // unloaded twice.
    sNew.nodup = (iFlags & kFitDupOwner) != 0 ? sSrc.nodup : sSrc.nodup & ~kFitFctOwnsLib;
  } catch (const std::bad_alloc&) {
    return FitErr(cLabel, kFitErrSystem, iFlags);
  }
  sDst = std::move(sNew);
  return 0;
}

// ---- Parameters -----------------------------------------------------------------

int fitFctBlkParGetByNum(const SFITFCTBLK& sBlk, int g, SFITPAR& sPar, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkParGetByNum)";
  TraceScope sTr(cLabel, iFlags);
  int f = 0, j = 0;
  if (g < 1 || g > sBlk.np || !Locate(sBlk, g - 1, f, j))
    return FitErr(cLabel, kFitErrParNum, iFlags);
  const SFITFCT& s = sBlk.psFF[f];
  SFITPAR p;
  p.val = s.val[j];
  p.refval = s.refval[j];
  p.lim[0] = s.lim[j][0];
  p.lim[1] = s.lim[j][1];
  p.reftyp = sBlk.reftyp[g - 1];
  p.refnum = sBlk.refnum[g - 1];
  p.flag = s.flag[j];
  if (sBlk.covar.size() == Sq(sBlk.np)) {
    const double e =
        std::sqrt(std::fabs(sBlk.covar[static_cast<std::size_t>(sBlk.np + 1) * (g - 1)]));
    p.errneg = p.errpos = p.errsym = e;
  }
  // Without errors the data's scatter s = sqrt(chisq/ndf) stands for them:
  // the covariance's errors are scaled by it, while the asymmetric ones
  // were taken where the sum of squares over s^2 rose by 1 and need none.
  if ((sBlk.stat.status & kFitStatNoErr) != 0 && sBlk.stat.ndf > 0) {
    const double dS = std::sqrt(sBlk.stat.chisq / sBlk.stat.ndf);
    p.errneg *= dS;
    p.errpos *= dS;
  }
  if ((p.flag & kFitParAsym) != 0) {
    p.aerr[0] = s.err[j][0];
    p.aerr[1] = s.err[j][1];
    p.errneg = p.aerr[0];
    p.errpos = p.aerr[1];
  }
  sPar = p;
  return 0;
}

namespace {

// The message index that refuses sPar as global parameter g (1-based), or 0.
[[nodiscard]] int ParCheck(const SFITFCTBLK& sBlk, int g, const SFITPAR& sPar, int& f, int& j) {
  if (g < 1 || g > sBlk.np || !Locate(sBlk, g - 1, f, j)) return kFitErrParNum;
  if (sPar.reftyp != kFitRelNone &&
      (sPar.reftyp < kFitRelSum || sPar.reftyp > kFitRelQuot || sPar.refnum < 0 ||
       sPar.refnum >= sBlk.np || sPar.refnum == g - 1))
    return kFitErrCrossRef;
  // Limits that admit no value would leave the clamp of a step undefined.
  if (!(sPar.lim[0] <= sPar.lim[1])) return kFitErrParNum;
  return 0;
}

}  // namespace

int fitFctBlkParPutByNum(SFITFCTBLK& sBlk, int g, const SFITPAR& sPar, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkParPutByNum)";
  TraceScope sTr(cLabel, iFlags);
  int f = 0, j = 0;
  if (int iErr = ParCheck(sBlk, g, sPar, f, j); iErr != 0) return FitErr(cLabel, iErr, iFlags);
  SFITFCT& s = sBlk.psFF[f];
  s.val[j] = sPar.val;
  s.refval[j] = sPar.refval;
  s.lim[j] = {sPar.lim[0], sPar.lim[1]};
  s.err[j] = {sPar.aerr[0], sPar.aerr[1]};
  s.flag[j] = sPar.flag;
  sBlk.reftyp[g - 1] = sPar.reftyp;
  sBlk.refnum[g - 1] = sPar.reftyp == kFitRelNone ? 0 : sPar.refnum;
  return 0;
}

int fitFctBlkParBlkGet(const SFITFCTBLK& sBlk, SFITPARBLK& sOut, int iFlags) {
  TraceScope sTr("fitfct(fitFctBlkParBlkGet)", iFlags);
  // Filled aside, so sOut changes only when every parameter could be read.
  SFITPARBLK sNew;
  sNew.np = sBlk.np;
  sNew.psFP.resize(sBlk.np);
  for (int g = 1; g <= sBlk.np; ++g)
    if (int iRc = fitFctBlkParGetByNum(sBlk, g, sNew.psFP[g - 1], iFlags); iRc != 0) return iRc;
  sOut = std::move(sNew);
  return 0;
}

int fitFctBlkParBlkPut(SFITFCTBLK& sBlk, const SFITPARBLK& sIn, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkParBlkPut)";
  TraceScope sTr(cLabel, iFlags);
  if (sIn.np != sBlk.np || static_cast<int>(sIn.psFP.size()) != sIn.np)
    return FitErr(cLabel, kFitErrParInconsistent, iFlags);
  // Every parameter is checked before the first is written, so a refused
  // set leaves the block as it was.
  for (int g = 1, f = 0, j = 0; g <= sBlk.np; ++g)
    if (int iErr = ParCheck(sBlk, g, sIn.psFP[g - 1], f, j); iErr != 0)
      return FitErr(cLabel, iErr, iFlags);
  for (int g = 1; g <= sBlk.np; ++g)
    if (int iRc = fitFctBlkParPutByNum(sBlk, g, sIn.psFP[g - 1], iFlags); iRc != 0) return iRc;
  return 0;
}

// ---- Blocks ---------------------------------------------------------------------

int fitFctBlkAlloc(int nf, int np, SFITFCTBLK& sBlk, int iFlags) {
  // Sizes the arrays of the block for np parameters in total, but the nf records start without
  // parameters. The caller must fill them so that their counts add up to np, since Locate finds a
  // parameter by summing these counts.
  static constexpr char cLabel[] = "fitfct(fitFctBlkAlloc)";
  TraceScope sTr(cLabel, iFlags);
  if (nf <= 0) return FitErr(cLabel, kFitErrFctCount, iFlags);
  if (np <= 0 || np > kFitMaxPar) return FitErr(cLabel, kFitErrParCount, iFlags);
  SFITFCTBLK sNew;
  try {
    sNew.psFF.resize(nf);
    sNew.beta.assign(np, 0.0);
    sNew.diag.assign(np, 0.0);
    sNew.alpha.assign(Sq(np), 0.0);
    sNew.covar.assign(Sq(np), 0.0);
    sNew.ipiv1.assign(np, 0);
    sNew.ipiv2.assign(np, 0);
    sNew.refnum.assign(np, 0);
    sNew.reftyp.assign(np, 0);
  } catch (const std::bad_alloc&) {
    return FitErr(cLabel, kFitErrSystem, iFlags);
  }
  sNew.nf = nf;
  sNew.np = np;
  sBlk = std::move(sNew);
  return 0;
}

// Clears all values but keeps nf, np and the array sizes, so an allocated block can be used again
// without a new allocation.
int fitFctBlkInit(SFITFCTBLK& sBlk, int iFlags) {
  TraceScope sTr("fitfct(fitFctBlkInit)", iFlags);
  for (SFITFCT& s : sBlk.psFF) (void)fitFctInit(s, iFlags);
  for (auto* v : {&sBlk.beta, &sBlk.diag, &sBlk.alpha, &sBlk.covar})
    std::fill(v->begin(), v->end(), 0.0);
  for (auto* v : {&sBlk.ipiv1, &sBlk.ipiv2, &sBlk.refnum, &sBlk.reftyp})
    std::fill(v->begin(), v->end(), 0);
  sBlk.status = 0;
  (void)fitStatInit(sBlk.stat, iFlags);
  return 0;
}

int fitFctBlkFree(SFITFCTBLK& sBlk, int iFlags) {
  TraceScope sTr("fitfct(fitFctBlkFree)", iFlags);
  for (SFITFCT& s : sBlk.psFF) {
    // Forces ownership on each record, so that even one that only shares its handle unloads the
    // library. This fits only when no other record still uses that library.
    if ((iFlags & kFitFreeLibs) != 0) s.nodup |= kFitFctOwnsLib;
    (void)fitFctFree(s, iFlags);
  }
  // The statistics outlive the block: they are saved across the reset and put back.
  const SFITSTAT sStat = sBlk.stat;
  sBlk = SFITFCTBLK{};
  sBlk.stat = sStat;
  return 0;
}

// Copies the correlation data of chosen parameters and closes the gaps. pRanges holds n pairs of
// inclusive 0-based bounds. Ranges {0,2} and {5,6} send parameters 0 to 2 to the same places and 5
// and 6 to places 3 and 4. sDst must be allocated already; its function records are not touched.
int fitFctBlkCorrCopy(const SFITFCTBLK& sSrc, const int* pRanges, int n, SFITFCTBLK& sDst,
                      int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkCorrCopy)";
  TraceScope sTr(cLabel, iFlags);
  if (n < 1 || pRanges == nullptr) return FitErr(cLabel, kFitErrSubmatrix, iFlags);
  // Position in dst of every copied source parameter, -1 for the others.
  std::vector<int> iPos(sSrc.np, -1);
  int nCopied = 0;
  for (int r = 0; r < n; ++r) {
    const int a = pRanges[2 * r], b = pRanges[2 * r + 1];
    // An empty range is skipped before its bounds are checked. Callers depend on this: deleting
    // the first function yields the range {0,-1}.
    if (b < a) continue;
    if (a < 0 || b >= sSrc.np) return FitErr(cLabel, kFitErrParNum, iFlags);
    // A parameter in two ranges keeps only its last position, though each mention uses up a place
    // in dst.
    for (int i = a; i <= b; ++i) iPos[i] = nCopied++;
  }
  // The last check before dst is written, so every error leaves dst unchanged.
  if (nCopied > sDst.np) return FitErr(cLabel, kFitErrParNum, iFlags);
  const std::size_t ns = sSrc.np, nd = sDst.np;
  // The matrices are copied only if both blocks have alpha in full size; beta, diag and the
  // relations are copied regardless.
  const bool bMat = sSrc.alpha.size() == ns * ns && sDst.alpha.size() == nd * nd;
  for (int i = 0; i < sSrc.np; ++i) {
    const int p = iPos[i];
    if (p < 0) continue;
    sDst.beta[p] = sSrc.beta[i];
    sDst.diag[p] = sSrc.diag[i];
    // A relation survives only if the parameter it refers to is copied as well, and then its
    // number is translated to the new position. In the example above a reference to 5 becomes 3,
    // and a reference to 4 is dropped.
    const int q = sSrc.reftyp[i] != kFitRelNone ? iPos[sSrc.refnum[i]] : -1;
    sDst.reftyp[p] = q >= 0 ? sSrc.reftyp[i] : kFitRelNone;
    sDst.refnum[p] = q >= 0 ? q : 0;
    if (!bMat) continue;
    for (int k = 0; k < sSrc.np; ++k) {
      if (iPos[k] < 0) continue;
      // Row and column are both translated: element (i, k) of the source goes to (iPos[i],
      // iPos[k]), with each matrix using its own row length.
      sDst.alpha[p * nd + iPos[k]] = sSrc.alpha[i * ns + k];
      sDst.covar[p * nd + iPos[k]] = sSrc.covar[i * ns + k];
    }
  }
  sDst.stat.lambda = sSrc.stat.lambda;
  return 0;
}

int fitFctBlkDup(const SFITFCTBLK& sSrc, SFITFCTBLK& sDst, int iFlags) {
  TraceScope sTr("fitfct(fitFctBlkDup)", iFlags);
  // fitFctBlkAlloc refuses zero functions, so an empty block is copied separately, statistics
  // included.
  if (sSrc.nf == 0) {
    sDst = SFITFCTBLK{};
    sDst.stat = sSrc.stat;
    return 0;
  }
  SFITFCTBLK sNew;
  if (int iRc = fitFctBlkAlloc(sSrc.nf, sSrc.np, sNew, iFlags); iRc != 0) return iRc;
  for (int f = 0; f < sSrc.nf; ++f)
    if (int iRc = fitFctDup(sSrc.psFF[f], sNew.psFF[f], iFlags); iRc != 0) return iRc;
  // The pivot arrays are not copied and stay zero as allocated.
  sNew.beta = sSrc.beta;
  sNew.diag = sSrc.diag;
  sNew.alpha = sSrc.alpha;
  sNew.covar = sSrc.covar;
  sNew.refnum = sSrc.refnum;
  sNew.reftyp = sSrc.reftyp;
  sNew.status = sSrc.status;
  sNew.stat = sSrc.stat;
  sDst = std::move(sNew);
  return 0;
}

int fitFctBlkFctPut(SFITFCTBLK& sBlk, SFITFCT& sFct, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkFctPut)";
  TraceScope sTr(cLabel, iFlags);
  if (sFct.np <= 0) return FitErr(cLabel, kFitErrParCount, iFlags);
  // With kFitBlkKeep the function is appended to the block; without it the function replaces all
  // that was there.
  const bool bKeep = (sBlk.status & kFitBlkKeep) != 0;
  const int nf = bKeep ? sBlk.nf + 1 : 1;
  const int np = bKeep ? sBlk.np + sFct.np : sFct.np;
  if (np > kFitMaxPar) return FitErr(cLabel, kFitErrParCount, iFlags);
  SFITFCTBLK sNew;
  if (int iRc = fitFctBlkAlloc(nf, np, sNew, iFlags); iRc != 0) return iRc;
  SFITFCT sCopy;
  // Ownership passes to the copy only on kFitTakeLib. A kFitDupOwner in the caller's flags is
  // masked out below, as it would leave two owners.
  const int iDup = (iFlags & kFitTakeLib) != 0 ? kFitDupOwner : 0;
  if (int iRc = fitFctDup(sFct, sCopy, (iFlags & ~kFitDupOwner) | iDup); iRc != 0) return iRc;
  // Only one record may release the shared object: the block's copy.
  if (iDup != 0) sFct.nodup &= ~kFitFctOwnsLib;
  if (bKeep) {
    // For a kept block without parameters this is {0,-1}, which fitFctBlkCorrCopy skips.
    const int iRange[2] = {0, sBlk.np - 1};
    if (int iRc = fitFctBlkCorrCopy(sBlk, iRange, 1, sNew, iFlags); iRc != 0) return iRc;
    // Records are moved only after the last step that can fail, so on an error sBlk still has all
    // its functions.
    for (int f = 0; f < sBlk.nf; ++f) sNew.psFF[f] = std::move(sBlk.psFF[f]);
    sNew.status = sBlk.status;
  }
  sNew.psFF[nf - 1] = std::move(sCopy);
  sNew.stat = sBlk.stat;
  // Set after both copies of the old lambda, so a changed set of functions starts again from
  // 0.001.
  sNew.stat.lambda = 0.001;
  // Matters mainly when the block is replaced. Records moved above have given up their handle, so
  // no library now in sNew is unloaded here.
  for (SFITFCT& s : sBlk.psFF) (void)fitFctFree(s, iFlags);
  sBlk = std::move(sNew);
  return 0;
}

int fitFctBlkFctDelByNum(SFITFCTBLK& sBlk, int k, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkFctDelByNum)";
  TraceScope sTr(cLabel, iFlags);
  if (k < 1 || k > sBlk.nf) return FitErr(cLabel, kFitErrFctNum, iFlags);
  // A block with no functions cannot be allocated, so removing the last one empties the block; the
  // statistics remain.
  if (sBlk.nf == 1) return fitFctBlkFree(sBlk, iFlags);
  int iFirst = 0;
  for (int f = 0; f < k - 1; ++f) iFirst += sBlk.psFF[f].np;
  const int nDel = sBlk.psFF[k - 1].np;
  SFITFCTBLK sNew;
  if (int iRc = fitFctBlkAlloc(sBlk.nf - 1, sBlk.np - nDel, sNew, iFlags); iRc != 0) return iRc;
  // The parameters before and after the deleted function. With counts 3, 4, 2 and k = 2 this gives
  // {0,2} and {7,8}, so 5 of 9 remain. For the first or last function one of the ranges is empty
  // and is skipped.
  const int iRanges[4] = {0, iFirst - 1, iFirst + nDel, sBlk.np - 1};
  if (int iRc = fitFctBlkCorrCopy(sBlk, iRanges, 2, sNew, iFlags); iRc != 0) return iRc;
  // d advances only for kept functions, which closes the gap in the same order as the parameters.
  for (int f = 0, d = 0; f < sBlk.nf; ++f)
    if (f != k - 1) sNew.psFF[d++] = std::move(sBlk.psFF[f]);
  (void)fitFctFree(sBlk.psFF[k - 1], iFlags);
  sNew.status = sBlk.status;
  sNew.stat = sBlk.stat;
  sBlk = std::move(sNew);
  return 0;
}

int fitFctBlkByNum(const SFITFCTBLK& sBlk, const int* pList, int n, SFITFCTBLK& sOut, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkByNum)";
  TraceScope sTr(cLabel, iFlags);
  if (n <= 0 || pList == nullptr) return FitErr(cLabel, kFitErrFctCount, iFlags);
  // Running sums of the counts: 3, 4, 2 give 0, 3, 7, 9, so function k covers iFirst[k - 1] to
  // iFirst[k] - 1.
  std::vector<int> iFirst(sBlk.nf + 1, 0);
  for (int f = 0; f < sBlk.nf; ++f) iFirst[f + 1] = iFirst[f] + sBlk.psFF[f].np;
  int np = 0;
  std::vector<int> iRanges;
  // The list may be in any order, and the new block follows it. A function named twice gets two
  // records, but its correlation data and relations go to the later one only.
  for (int i = 0; i < n; ++i) {
    const int k = pList[i];
    if (k < 1 || k > sBlk.nf) return FitErr(cLabel, kFitErrFctNum, iFlags);
    np += sBlk.psFF[k - 1].np;
    iRanges.push_back(iFirst[k - 1]);
    iRanges.push_back(iFirst[k] - 1);
  }
  SFITFCTBLK sNew;
  if (int iRc = fitFctBlkAlloc(n, np, sNew, iFlags); iRc != 0) return iRc;
  for (int i = 0; i < n; ++i)
    if (int iRc = fitFctDup(sBlk.psFF[pList[i] - 1], sNew.psFF[i], iFlags); iRc != 0) return iRc;
  if (int iRc = fitFctBlkCorrCopy(sBlk, iRanges.data(), n, sNew, iFlags); iRc != 0) return iRc;
  sNew.stat = sBlk.stat;
  sOut = std::move(sNew);
  return 0;
}

int fitFctBlkPeaks(const SFITFCTBLK& sBlk, SFITFCTBLK& sOut, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkPeaks)";
  TraceScope sTr(cLabel, iFlags);
  int nPeaks = 0, np = 0;
  std::vector<int> iRanges;
  // s is advanced in the loop header, so functions skipped by continue still count their
  // parameters.
  for (int f = 0, s = 0; f < sBlk.nf; s += sBlk.psFF[f++].np) {
    const int e = FitPeakWidth(sBlk.psFF[f].type);
    if (e == 0) continue;
    // One range per peak: a Gaussian with 6 parameters starting at s = 2 gives {2,4} and {5,7}.
    for (int k = 0; k < sBlk.psFF[f].np / e; ++k) {
      ++nPeaks;
      np += e;
      iRanges.push_back(s + e * k);
      iRanges.push_back(s + e * k + e - 1);
    }
  }
  if (nPeaks == 0) return FitErr(cLabel, kFitErrNoPeakFct, iFlags);
  SFITFCTBLK sNew;
  if (int iRc = fitFctBlkAlloc(nPeaks, np, sNew, iFlags); iRc != 0) return iRc;
  int d = 0;
  for (const SFITFCT& sF : sBlk.psFF) {
    const int e = FitPeakWidth(sF.type);
    if (e == 0) continue;
    for (int k = 0; k < sF.np / e; ++k, ++d) {
      SFITFCT& t = sNew.psFF[d];
      // The whole function is duplicated for each peak and then cut down to the parameters of that
      // peak.
      if (int iRc = fitFctDup(sF, t, iFlags); iRc != 0) return iRc;
      // Peak k keeps elements e * k to e * k + e - 1. All five arrays must be cut alike, since np
      // = e is used to index each of them.
      auto Slice = [&](auto& v) { v = std::vector(v.begin() + e * k, v.begin() + e * (k + 1)); };
      Slice(t.val), Slice(t.refval), Slice(t.lim), Slice(t.err), Slice(t.flag);
      t.np = e;
      // The copied deriv belongs to the undivided function, so the single peak starts with an
      // empty one.
      t.deriv = SFITPARDERIV{};
    }
  }
  // A relation to a parameter outside the peaks is lost here, as its target is not copied.
  if (int iRc = fitFctBlkCorrCopy(sBlk, iRanges.data(), nPeaks, sNew, iFlags); iRc != 0) return iRc;
  sNew.stat = sBlk.stat;
  sOut = std::move(sNew);
  return 0;
}

// ---- Peaks and parameters -------------------------------------------------------

int fitFctBlkPeak2Par(const SFITFCTBLK& sBlk, const int* pPeaks, int n, int* pPars, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkPeak2Par)";
  TraceScope sTr(cLabel, iFlags);
  if (n <= 0) return FitErr(cLabel, kFitErrPeakCount, iFlags);
  for (int i = 0; i < n; ++i) {
    // a is the number of the first peak in the current function and s the count of parameters
    // before it. After a 2-parameter function without peaks, peak 2 of a 6-parameter Gaussian
    // gives 2 + 3 * (2 - 1) + 1 = 6, its first parameter.
    int a = 1, s = 0, iPar = 0;
    for (const SFITFCT& sF : sBlk.psFF) {
      const int e = FitPeakWidth(sF.type);
      if (e != 0 && pPeaks[i] >= a && pPeaks[i] < a + sF.np / e) {
        iPar = s + e * (pPeaks[i] - a) + 1;
        break;
      }
      if (e != 0) a += sF.np / e;
      s += sF.np;
    }
    // Parameter numbers start at 1, so 0 is free to mean that no function holds this peak.
    if (iPar == 0) return FitErr(cLabel, kFitErrPeakNum, iFlags);
    pPars[i] = iPar;
  }
  return 0;
}

int fitFctBlkPar2Peak(const SFITFCTBLK& sBlk, const int* pPars, int n, int* pPeaks, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkPar2Peak)";
  TraceScope sTr(cLabel, iFlags);
  for (int i = 0; i < n; ++i) {
    // g is read before pPeaks[i] is written, so input and output may be the same array; the
    // listing converts iRef in place this way.
    const int g = pPars[i];
    if (g < 1 || g > sBlk.np) return FitErr(cLabel, kFitErrParNum, iFlags);
    int a = 1, s = 0;
    pPeaks[i] = 0;
    for (const SFITFCT& sF : sBlk.psFF) {
      const int e = FitPeakWidth(sF.type);
      if (g <= s + sF.np) {
        // The inverse of fitFctBlkPeak2Par: in the same example parameter 7 gives 1 + (7 - 2 - 1)
        // / 3 = 2. A parameter of a function without peaks keeps 0.
        if (e != 0) pPeaks[i] = a + (g - s - 1) / e;
        break;
      }
      if (e != 0) a += sF.np / e;
      s += sF.np;
    }
  }
  return 0;
}

// ---- Matrices and listings ------------------------------------------------------

int fitFctBlkCovar(SFITFCTBLK& sBlk, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkCovar)";
  TraceScope sTr(cLabel, iFlags);
  const int np = sBlk.np;
  if (np < 1 || sBlk.alpha.size() != Sq(np)) return FitErr(cLabel, kFitErrParCount, iFlags);
  double* a = sBlk.alpha.data();
  for (int i = 0; i < np; ++i) {
    bool bZero = true;
    for (int k = 0; k < np && bZero; ++k) bZero = a[i * np + k] == 0;
    sBlk.diag[i] = bZero ? -1 : 0;
    if (bZero) a[i * np + i] = 1;
  }
  if (InvMat(a, np, sBlk.ipiv1.data(), sBlk.ipiv2.data(), sBlk.covar.data()) != 0) {
    std::fill(sBlk.covar.begin(), sBlk.covar.end(), 0.0);
    return FitErr(cLabel, kFitErrInvert, iFlags);
  }
  double* c = sBlk.covar.data();
  for (int i = 0; i < np; ++i)
    if (sBlk.diag[i] < 0) c[i * np + i] = 0;
  // Related parameters (a reference is never related itself): row and
  // column p = dp/dq times those of q, which no related row changes.
  const bool bRel = sBlk.reftyp.size() == static_cast<std::size_t>(np) &&
                    sBlk.refnum.size() == static_cast<std::size_t>(np);
  for (int p = 0; bRel && p < np; ++p) {
    const int q = sBlk.refnum[p];
    int fp = 0, jp = 0, fq = 0, jq = 0;
    if (sBlk.reftyp[p] == kFitRelNone || q < 0 || q >= np || q == p ||
        sBlk.reftyp[q] != kFitRelNone || !Locate(sBlk, p, fp, jp) || !Locate(sBlk, q, fq, jq))
      continue;
    const double d = FitRelSlope(sBlk.reftyp[p], sBlk.psFF[fp].refval[jp], sBlk.psFF[fq].val[jq]);
    for (int k = 0; k < np; ++k) {
      if (k == p) continue;
      c[p * np + k] = c[k * np + p] = d * c[q * np + k];
    }
    c[p * np + p] = d * d * c[q * np + q];
  }
  return 0;
}

int fitFctBlkCovarStr(const SFITFCTBLK& sBlk, std::string* pBuf, int iFlags) {
  TraceScope sTr("fitfct(fitFctBlkCovarStr)", iFlags);
  const int np = sBlk.np;
  // Without a buffer only the room needed is returned: for np = 3 it is 24 + 3 * 32 + 8 = 128.
  if (pBuf == nullptr) return 8 * np + np * (8 * np + 8) + 8;
  std::string& s = *pBuf;
  s = "   PAR";
  char c[32];
  for (int k = 1; k < np; ++k) std::snprintf(c, sizeof c, " %6d", k), s += c;
  s += "\n";
  const double* v = sBlk.covar.data();
  // Only the triangle below the diagonal is listed, hence rows from 2 and columns up to np - 1. A
  // single parameter gives just the heading.
  for (int j = 2; j <= np; ++j) {
    std::snprintf(c, sizeof c, "%6d", j);
    s += c;
    for (int k = 1; k < j; ++k) {
      // Covariance divided by the root of both variances: variances 4 and 9 with covariance 3 give
      // 3 / 6 = 0.5.
      const double d = std::sqrt(std::fabs(v[(j - 1) * np + j - 1] * v[(k - 1) * np + k - 1]));
      // A parameter without variance (fixed) correlates with nothing.
      std::snprintf(c, sizeof c, " %6.3f", d > 0 ? v[(j - 1) * np + k - 1] / d : 0.0);
      s += c;
    }
    s += "\n";
  }
  return 0;
}

int fitFctBlkParStrByNum(const SFITFCTBLK& sBlk, int g, std::string* pBuf, int iFlags) {
  static constexpr char cLabel[] = "fitfct(fitFctBlkParStrByNum)";
  TraceScope sTr(cLabel, iFlags);
  if (pBuf == nullptr) return 160;
  const bool bPeak = (iFlags & (kFitViewArea | kFitViewPos | kFitViewWidth)) != 0;
  char c[200];
  if (g == 0) {
    const char* cVal = "Value";
    if ((iFlags & kFitViewArea) != 0) cVal = "Area ";
    if ((iFlags & kFitViewPos) != 0) cVal = "Pos  ";
    if ((iFlags & kFitViewWidth) != 0) cVal = (iFlags & kFitViewSigma) != 0 ? "Sigma" : "FWHM ";
    std::snprintf(c, sizeof c, "%6s %12s %10s %10s %12s %12s %3s %3s %6s %4s",
                  bPeak ? "Peak#" : "Param", cVal, "Neg Error", "Pos Error", "Lower Limit",
                  "Upper Limit", "F/V", "Err", bPeak ? "RefPk#" : "RefPar", "Typ ");
    *pBuf = c;
    return 0;
  }
  SFITPAR p;
  if (int iRc = fitFctBlkParGetByNum(sBlk, g, p, iFlags); iRc != 0) return iRc;
  // A variable parameter on one of its limits is held there by the fit.
  const bool bOnLimit = p.val == p.lim[0] || p.val == p.lim[1];
  int iNum = g, iRef = p.refnum + 1;
  if (bPeak) {
    (void)fitFctBlkPar2Peak(sBlk, &g, 1, &iNum, iFlags);
    (void)fitFctBlkPar2Peak(sBlk, &iRef, 1, &iRef, iFlags);
  }
  double dLo = p.lim[0], dHi = p.lim[1];
  if ((iFlags & kFitViewWidth) != 0 && (iFlags & kFitViewSigma) != 0) {
    int iFirst = 0;
    (void)fitFctBlkPeak2Par(sBlk, &iNum, 1, &iFirst, iFlags | kFlgQuiet);
    if (g - iFirst == 2) {
      p.val *= kFwhmToSigma, p.errneg *= kFwhmToSigma, p.errpos *= kFwhmToSigma;
      if (dLo != -DBL_MAX) dLo *= kFwhmToSigma;
      if (dHi != DBL_MAX) dHi *= kFwhmToSigma;
    }
  }
  char cLo[32], cHi[32], cRef[16];
  if (dLo == -DBL_MAX)
    std::snprintf(cLo, sizeof cLo, "%12s", "-INF");
  else
    std::snprintf(cLo, sizeof cLo, "%12G", dLo);
  if (dHi == DBL_MAX)
    std::snprintf(cHi, sizeof cHi, "%12s", "+INF");
  else
    std::snprintf(cHi, sizeof cHi, "%12G", dHi);
  if (p.reftyp != kFitRelNone)
    std::snprintf(cRef, sizeof cRef, "%6d", iRef);
  else
    std::snprintf(cRef, sizeof cRef, "%6s", "");
  static const char* const cTyp[] = {"    ", "sum ", "diff", "prod", "quot"};
  const int t = p.reftyp >= 0 && p.reftyp <= 4 ? p.reftyp : 0;
  const char* cFix = (p.flag & kFitParFixed) != 0 ? "Fix" : bOnLimit ? "Lim" : "Var";
  std::snprintf(c, sizeof c, "%6d %12G %10G %10G %s %s %s %s %6s %4s", iNum, p.val, p.errneg,
                p.errpos, cLo, cHi, cFix, (p.flag & kFitParAsym) != 0 ? "On " : "Off", cRef,
                cTyp[t]);
  *pBuf = c;
  return 0;
}

}  // namespace hv
