// Fit windows and the selection of points by them: single windows, one
// record per window, the merge of all windows into the data of a fit, and
// the moments of the points in a window.
//
// A selection runs twice over the points, once to count them and the runs
// of consecutive points, once to note the runs; every array in use is then
// copied run by run into a record allocated once with its final size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "fit/fitdata.h"
#include "fit/fitmsg.h"
#include "num/vector.h"
#include "util/trace.h"

namespace hv {
namespace {

inline bool In(double v, const double* pLim) { return v >= pLim[0] && v <= pLim[1]; }

// Whether a point lies inside a window; NaN coordinates never do, since no
// comparison with them holds.
inline bool Inside(const SFITWDW& w, double x, double y) {
  if (w.nDim <= 0) return true;
  if (!In(x, w.lim[0])) return false;
  return w.nDim == 1 || In(y, w.lim[1]);
}

struct Run {
  int iFirst;
  int n;
};

// Calls f(i, bIn) for every point, bIn when it lies in at least one window.
template <typename F>
void Walk(const SFITDATA& s, std::span<const SFITWDW> sWdw, F f) {
  const int n = s.nn;
  const double* x = s.pdD[0][0].empty() ? nullptr : s.pdD[0][0].data();
  const double* y = s.pdD[1][0].empty() ? nullptr : s.pdD[1][0].data();
  for (int i = 0; i < n; ++i) {
    const double dx = x != nullptr ? x[i] : 0.0;
    const double dy = y != nullptr ? y[i] : 0.0;
    bool bIn = false;
    for (const SFITWDW& w : sWdw)
      if (Inside(w, dx, dy)) {
        bIn = true;
        break;
      }
    f(i, bIn);
  }
}

// The runs of the points that walk(f) calls f(i, true) for; returns their
// count.
template <typename W>
int RunsOf(W walk, std::vector<Run>& vRuns) {
  int nPts = 0, nRuns = 0;
  bool bPrev = false;
  walk([&](int, bool bIn) {
    nPts += bIn;
    nRuns += bIn && !bPrev;
    bPrev = bIn;
  });
  vRuns.clear();
  vRuns.reserve(static_cast<std::size_t>(nRuns));
  bPrev = false;
  walk([&](int i, bool bIn) {
    if (bIn && !bPrev) vRuns.push_back({i, 0});
    if (bIn) ++vRuns.back().n;
    bPrev = bIn;
  });
  return nPts;
}

// The runs of points inside at least one window; returns the point count.
int Runs(const SFITDATA& s, std::span<const SFITWDW> sWdw, std::vector<Run>& vRuns) {
  return RunsOf([&](auto f) { Walk(s, sWdw, f); }, vRuns);
}

void CopyRuns(const FitArr& a, FitArr& b, const std::vector<Run>& vRuns, int nPts) {
  if (a.empty()) return;  // never used: zeros, and so is the empty copy
  b.resize(static_cast<std::size_t>(nPts));
  double* pOut = b.data();
  for (const Run& r : vRuns) pOut = std::copy_n(a.data() + r.iFirst, r.n, pOut);
}

// The record of the selected points: every array in use, aliases and the
// scalar fields of the source.
void Select(const SFITDATA& s, const std::vector<Run>& vRuns, int nPts, SFITDATA& sOut) {
  sOut.flag = s.flag;
  sOut.scale[0] = s.scale[0];
  sOut.scale[1] = s.scale[1];
  sOut.nn = nPts;
  sOut.binsize = s.binsize;
  sOut.cal = s.cal;
  for (int d = 0; d < 2; ++d) {
    sOut.errmode[d] = s.errmode[d];
    sOut.errpct[d] = s.errpct[d];
  }
  std::copy(&s.iPd[0][0], &s.iPd[0][0] + 6, &sOut.iPd[0][0]);
  std::copy(s.iPdF, s.iPdF + 3, sOut.iPdF);
  std::copy(s.iPdC, s.iPdC + 3, sOut.iPdC);
  if (nPts == 0) return;
  for (int d = 0; d < 2; ++d)
    for (int k = 0; k < 3; ++k) {
      CopyRuns(s.pdD[d][k], sOut.pdD[d][k], vRuns, nPts);
      CopyRuns(s.pdE[d][k], sOut.pdE[d][k], vRuns, nPts);
      CopyRuns(s.pdDS[d][k], sOut.pdDS[d][k], vRuns, nPts);
      CopyRuns(s.pdW[d][k], sOut.pdW[d][k], vRuns, nPts);
      CopyRuns(s.pdWS[d][k], sOut.pdWS[d][k], vRuns, nPts);
    }
  for (int k = 0; k < 3; ++k) {
    CopyRuns(s.pdFF[k], sOut.pdFF[k], vRuns, nPts);
    CopyRuns(s.pdFS[k], sOut.pdFS[k], vRuns, nPts);
    CopyRuns(s.pdCC[k], sOut.pdCC[k], vRuns, nPts);
    CopyRuns(s.pdCS[k], sOut.pdCS[k], vRuns, nPts);
  }
}

}  // namespace

int fitWdwInit(SFITWDW& sWdw, int /*iFlags*/) {
  sWdw = SFITWDW{};
  return 0;
}

int fitWdwAnd(const SFITWDW& a, const SFITWDW& b, SFITWDW& sOut, int iFlags) {
  static constexpr char cLabel[] = "fitwdw(fitWdwAnd)";
  TraceScope sTr(cLabel, iFlags);
  if (a.nDim != b.nDim) return FitErr(cLabel, kFitErrWdwDim, iFlags);
  if (a.nDim < 0 || a.nDim >= kFitWdwDims) return FitErr(cLabel, kFitErrDim, iFlags);
  SFITWDW sNew = a;
  for (int d = 0; d <= a.nDim; ++d) {
    sNew.lim[d][0] = std::max(a.lim[d][0], b.lim[d][0]);
    sNew.lim[d][1] = std::min(a.lim[d][1], b.lim[d][1]);
  }
  sOut = sNew;
  return 0;
}

int fitWdwInspect(const SFITWDW& sWdw, int /*iFlags*/) {
  std::fprintf(stderr, "<D> SFITWDW nDim=%d", sWdw.nDim);
  for (int d = 0; d < kFitWdwDims; ++d)
    std::fprintf(stderr, " [%G,%G]", sWdw.lim[d][0], sWdw.lim[d][1]);
  std::fprintf(stderr, "\n");
  return 0;
}

int fitWdwListDup(const std::list<SFITWDWNODE>& lSrc, std::list<SFITWDWNODE>& lDst, int iFlags) {
  TraceScope sTr("fitwdw(fitWdwListDup)", iFlags);
  std::list<SFITWDWNODE> lNew(lSrc);
  lDst.swap(lNew);
  return 0;
}

int fitWdwListFree(std::list<SFITWDWNODE>& lWdw, int /*iFlags*/) {
  NewList(lWdw);
  return 0;
}

int fitDataWdw(const SFITDATA& sData, const SFITWDW& sWdw, SFITDATA& sOut, int iFlags) {
  static constexpr char cLabel[] = "fitwdw(fitDataWdw)";
  TraceScope sTr(cLabel, iFlags);
  std::vector<Run> vRuns;
  const int nPts = Runs(sData, std::span(&sWdw, 1), vRuns);
  if (nPts == 0) return FitErr(cLabel, kFitErrNoDataInWdw, iFlags);
  SFITDATA sNew;
  Select(sData, vRuns, nPts, sNew);
  sOut = std::move(sNew);
  return 0;
}

int fitDataWdwList(const SFITDATA& sData, const std::list<SFITWDWNODE>& lWdw,
                   std::list<SFITDATANODE>& lOut, int iFlags) {
  TraceScope sTr("fitwdw(fitDataWdwList)", iFlags);
  std::list<SFITDATANODE> lNew;
  std::vector<Run> vRuns;
  for (const SFITWDWNODE& w : lWdw) {
    const int nPts = Runs(sData, std::span(&w.sWdw, 1), vRuns);
    if (nPts == 0) continue;
    SFITDATANODE& sNode = lNew.emplace_back();
    sNode.cName = w.cName;
    Select(sData, vRuns, nPts, sNode.sData);
  }
  lOut.swap(lNew);
  return 0;
}

int fitDataWdwListMerge(const SFITDATA& sData, const std::list<SFITWDWNODE>& lWdw, SFITDATA& sOut,
                        int iFlags) {
  TraceScope sTr("fitwdw(fitDataWdwListMerge)", iFlags);
  std::vector<SFITWDW> vWdw;
  vWdw.reserve(lWdw.size());
  for (const SFITWDWNODE& w : lWdw) vWdw.push_back(w.sWdw);
  std::vector<Run> vRuns;
  const int nPts = Runs(sData, vWdw, vRuns);
  SFITDATA sNew;
  Select(sData, vRuns, nPts, sNew);
  sOut = std::move(sNew);
  return 0;
}

int fitDataPresent(const SFITDATA& sData, SFITDATA& sOut, int iFlags) {
  TraceScope sTr("fitwdw(fitDataPresent)", iFlags);
  const int n = sData.nn;
  const FitArr* pArr[6];
  for (int d = 0; d < 2; ++d)
    for (int k = 0; k < 3; ++k) pArr[3 * d + k] = &FitPd(sData, d, k);
  const auto Present = [&](int i) {
    for (const FitArr* p : pArr)
      if (p->size() == static_cast<std::size_t>(n) && (*p)[i] == kMissing) return false;
    return true;
  };
  std::vector<Run> vRuns;
  const int nPts = RunsOf(
      [&](auto f) {
        for (int i = 0; i < n; ++i) f(i, Present(i));
      },
      vRuns);
  SFITDATA sNew;
  Select(sData, vRuns, nPts, sNew);
  sOut = std::move(sNew);
  return 0;
}

int fitDataWeighted(const SFITDATA& sData, SFITDATA& sOut, int& nLeft, int iFlags) {
  TraceScope sTr("fitwdw(fitDataWeighted)", iFlags);
  nLeft = 0;
  const int n = sData.nn;
  const int iMode = sData.errmode[1];
  const FitArr& lo = FitPd(sData, 1, 1);
  const FitArr& hi = FitPd(sData, 1, 2);
  const bool bLo = lo.size() == static_cast<std::size_t>(n);
  const bool bHi = hi.size() == static_cast<std::size_t>(n);
  if ((iMode != kFitModeOwn && iMode != kFitModePct) || (!bLo && !bHi)) return 0;
  // Zero as the fit weighs it: the mean of the two errors.
  const auto Zero = [&](int i) {
    return (bLo ? std::fabs(lo[i]) : 0.0) + (bHi ? std::fabs(hi[i]) : 0.0) == 0;
  };
  int nZero = 0;
  for (int i = 0; i < n; ++i) nZero += Zero(i) ? 1 : 0;
  if (nZero == 0 || nZero == n) return 0;
  std::vector<Run> vRuns;
  const int nPts = RunsOf(
      [&](auto f) {
        for (int i = 0; i < n; ++i) f(i, !Zero(i));
      },
      vRuns);
  SFITDATA sNew;
  Select(sData, vRuns, nPts, sNew);
  sOut = std::move(sNew);
  nLeft = nZero;
  return 0;
}

int fitDataWdwMom(const SFITDATA& sData, const SFITWDW& sWdw, SFITMOM& sMom, int iSource,
                  int iFlags) {
  static constexpr char cLabel[] = "fitwdw(fitDataWdwMom)";
  TraceScope sTr(cLabel, iFlags);
  const FitArr* pW;
  switch (iSource) {
    case 1:
      pW = sData.pdD[1];
      break;
    case 2:
      pW = sData.pdFS;
      break;
    case 3:
      pW = sData.pdW[1];
      break;
    default:
      return FitErr(cLabel, kFitErrMomSource, iFlags);
  }
  const auto Ptr = [](const FitArr& a) { return a.empty() ? nullptr : a.data(); };
  const double* x = Ptr(sData.pdD[0][0]);
  const double* y = Ptr(sData.pdD[1][0]);
  const double* w = Ptr(pW[0]);
  const double* e1 = Ptr(pW[1]);
  const double* e2 = Ptr(pW[2]);
  const auto At = [](const double* p, int i) { return p != nullptr ? p[i] : 0.0; };
  // Both limits are tested, whatever nDim says.
  SFITWDW sBox = sWdw;
  sBox.nDim = 2;

  SFITMOM sNew;
  double dSum = 0, dSumX = 0, dErr2 = 0;
  // A missing weight (net data of a point the axis could not take) is left out.
  const auto In = [&](int i) { return Inside(sBox, At(x, i), At(y, i)) && At(w, i) != kMissing; };
  for (int i = 0; i < sData.nn; ++i) {
    if (!In(i)) continue;
    const double dW = At(w, i);
    const double dE = 0.5 * (At(e1, i) + At(e2, i));
    ++sNew.count;
    dSum += dW;
    dSumX += dW * At(x, i);
    dErr2 += dE * dE;
  }
  sNew.total[0] = dSum;
  sNew.total[1] = sNew.total[2] = std::sqrt(dErr2);
  if (dSum != 0.0) {
    // Central moments about the mean in a second pass: summing raw powers
    // loses the digits of a narrow peak far from x = 0.
    const double dMean = dSumX / dSum;
    double dM2 = 0, dM3 = 0;
    for (int i = 0; i < sData.nn; ++i) {
      if (!In(i)) continue;
      const double dx = At(x, i) - dMean;
      const double dWx2 = At(w, i) * dx * dx;
      dM2 += dWx2;
      dM3 += dWx2 * dx;
    }
    sNew.mean[0] = dMean;
    sNew.variance[0] = dM2 / dSum;
    sNew.skew[0] = dM3 / dSum;
  }
  sMom = sNew;
  return 0;
}

}  // namespace hv
