// Fit windows, the selection of points by them, the merge into the data of
// a fit, and moments.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <list>
#include <string>
#include <vector>

#include "fit/fitdata.h"
#include "fit/fitmsg.h"

namespace hv {
namespace {

// Compares window and moment functions with results worked out by hand, mostly on ten points of a
// parabola. Wdw and List build windows and named window lists, Points builds the record, and the
// tests pass these to the calls for selection, merging, splitting by window and moments. Each test
// makes its own data, so none depends on another. Outputs are often filled beforehand, so that a
// result left untouched can be told from one that was written.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Vec = FitArr;

// Sets the limits of dimensions 0 and 1 only. The default y limits span the whole double range, so
// a window given just x leaves finite y values unrestricted.
SFITWDW Wdw(int nDim, double x0, double x1, double y0 = -DBL_MAX, double y1 = DBL_MAX) {
  SFITWDW w;
  w.nDim = nDim;
  w.lim[0][0] = x0;
  w.lim[0][1] = x1;
  w.lim[1][0] = y0;
  w.lim[1][1] = y1;
  return w;
}

std::list<SFITWDWNODE> List(std::initializer_list<SFITWDW> sWdws) {
  std::list<SFITWDWNODE> l;
  char c = 'a';
  for (const SFITWDW& w : sWdws) {
    SFITWDWNODE& n = l.emplace_back();
    // Names run a, b, c in list order, which lets a test tell the window a result came from.
    n.cName = std::string(1, c++);
    n.sWdw = w;
  }
  return l;
}

// x = 0..9, y = x^2 - 10.
SFITDATA Points() {
  Vec x, y;
  // The y values are -10, -9, -6, -1, 6, 15, 26, 39, 54, 71; the expected selections by y follow
  // from these.
  for (int i = 0; i < 10; ++i) {
    x.push_back(i);
    y.push_back(i * i - 10);
  }
  SFITDATA s;
  // EXPECT is used because ASSERT needs a function returning void.
  EXPECT_EQ(0, fitDataBuild({.x = x, .y = y}, s, 0));
  return s;
}

TEST(FitWdw, InitAndIntersection) {
  SFITWDW w = Wdw(2, 1, 2, 3, 4);
  w.lim[4][0] = 5;
  EXPECT_EQ(0, fitWdwInit(w, 0));
  EXPECT_EQ(0, w.nDim);
  for (const auto& l : w.lim) {
    EXPECT_EQ(-DBL_MAX, l[0]);
    EXPECT_EQ(DBL_MAX, l[1]);
  }

  struct Case {
    SFITWDW a, b;
    int iRc;
    double x0, x1, y0, y1;
  };
  const Case cCases[] = {
      {Wdw(1, 0, 10, 0, 5), Wdw(1, 2, 20, -1, 3), 0, 2, 10, 0, 3},
      {Wdw(1, 0, 1), Wdw(1, 5, 6), 0, 5, 1, -DBL_MAX, DBL_MAX},     // disjoint: lower > upper
      {Wdw(0, 0, 10, 0, 5), Wdw(0, 2, 20, -1, 3), 0, 2, 10, 0, 5},  // dimension 0 only
      {Wdw(1, 0, 1), Wdw(2, 0, 1), -kFitErrWdwDim, 0, 0, 0, 0},
      {Wdw(5, 0, 1), Wdw(5, 0, 1), -kFitErrDim, 0, 0, 0, 0},
  };
  for (const Case& c : cCases) {
    SFITWDW sOut = Wdw(3, 7, 7, 7, 7);
    EXPECT_EQ(c.iRc, fitWdwAnd(c.a, c.b, sOut, kFlgQuiet));
    if (c.iRc != 0) {
      EXPECT_EQ(3, sOut.nDim);
      continue;
    }
    EXPECT_EQ(c.a.nDim, sOut.nDim);
    EXPECT_EQ(c.x0, sOut.lim[0][0]);
    EXPECT_EQ(c.x1, sOut.lim[0][1]);
    EXPECT_EQ(c.y0, sOut.lim[1][0]);
    EXPECT_EQ(c.y1, sOut.lim[1][1]);
  }
  // The result may be one of the operands.
  SFITWDW a = Wdw(1, 0, 10, 0, 5);
  ASSERT_EQ(0, fitWdwAnd(a, Wdw(1, 2, 20, -1, 3), a, 0));
  EXPECT_EQ(2, a.lim[0][0]);
  EXPECT_EQ(3, a.lim[1][1]);
}

TEST(FitWdw, SelectPoints) {
  const SFITDATA s = Points();
  struct Case {
    const char* cWhat;
    SFITWDW w;
    Vec x;
  };
  const Case cCases[] = {
      {"nDim 0 tests nothing", Wdw(0, 3, 4, 0, 1), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"x, limits inclusive", Wdw(1, 3, 5, 100, 200), {3, 4, 5}},
      {"x and y", Wdw(2, 0, 9, 0, 30), {4, 5, 6}},
      {"a single point", Wdw(1, 9, 9), {9}},
  };
  for (const Case& c : cCases) {
    SFITDATA sOut;
    ASSERT_EQ(0, fitDataWdw(s, c.w, sOut, 0)) << c.cWhat;
    EXPECT_EQ(c.x, sOut.pdD[0][0]) << c.cWhat;
    EXPECT_EQ(static_cast<int>(c.x.size()), sOut.nn) << c.cWhat;
  }
  // No point inside: the fit's message, and the output stays.
  const SFITWDW cEmpty[] = {Wdw(1, 5, 3), Wdw(1, 20, 30), Wdw(2, 0, 9, 100, 200), Wdw(1, kNaN, 9)};
  for (const SFITWDW& w : cEmpty) {
    SFITDATA sOut = Points();
    EXPECT_EQ(-kFitErrNoDataInWdw, fitDataWdw(s, w, sOut, kFlgQuiet));
    EXPECT_EQ(10, sOut.nn);
  }
  // NaN coordinates never lie inside a tested window.
  SFITDATA t;
  const Vec x = {1, kNaN, 3}, y = {kNaN, 1, 1};
  ASSERT_EQ(0, fitDataBuild({.x = x, .y = y}, t, 0));
  SFITDATA sOut;
  ASSERT_EQ(0, fitDataWdw(t, Wdw(2, -DBL_MAX, DBL_MAX), sOut, 0));
  EXPECT_EQ(Vec{3}, sOut.pdD[0][0]);
}

// A selection carries every array in use with its points, the fields and
// the aliases; arrays never used stay unused.
TEST(FitWdw, SelectionCopiesEveryArrayInUse) {
  SFITDATA s = Points();
  s.pdE[1][1] = s.pdE[1][2] = Vec(10, 0.5);
  s.flag = kFitDataAxes | kFitDataBinArea;
  s.scale[0] = kFitScaleLin;
  s.scale[1] = kFitScaleSqrt;
  s.errmode[1] = kFitModePct;
  s.errpct[1] = 5;
  s.cal.dcoeff[0] = 2;
  s.binsize = 0.25;
  s.iPd[1][0] = kFitScaled;
  s.iPdF[0] = kFitTrue;
  s.iPdC[2] = kFitTrue;
  Vec vRamp(10);
  for (int i = 0; i < 10; ++i) vRamp[i] = 100 + i;
  s.pdDS[1][0] = s.pdW[1][2] = s.pdWS[0][1] = s.pdFF[2] = s.pdFS[0] = s.pdCC[1] = s.pdCS[2] = vRamp;
  s.pdAux[0] = vRamp;  // work arrays of the engine are not carried

  SFITDATA sOut;
  ASSERT_EQ(0, fitDataWdw(s, Wdw(1, 2, 4), sOut, 0));
  const Vec vWant = {102, 103, 104};
  for (const FitArr* p : {&sOut.pdDS[1][0], &sOut.pdW[1][2], &sOut.pdWS[0][1], &sOut.pdFF[2],
                          &sOut.pdFS[0], &sOut.pdCC[1], &sOut.pdCS[2]})
    EXPECT_EQ(vWant, *p);
  EXPECT_EQ(Vec(3, 0.5), sOut.pdE[1][2]);
  EXPECT_EQ((Vec{-6, -1, 6}), sOut.pdD[1][0]);
  EXPECT_TRUE(sOut.pdE[0][1].empty());
  EXPECT_TRUE(sOut.pdDS[0][0].empty());
  EXPECT_TRUE(sOut.pdAux[0].empty());
  EXPECT_EQ(s.flag, sOut.flag);
  EXPECT_EQ(kFitScaleSqrt, sOut.scale[1]);
  EXPECT_EQ(kFitModePct, sOut.errmode[1]);
  EXPECT_EQ(5, sOut.errpct[1]);
  EXPECT_EQ(2, sOut.cal.dcoeff[0]);
  EXPECT_EQ(0.25, sOut.binsize);
  EXPECT_EQ(&sOut.pdDS[1][0], &FitPd(sOut, 1, 0));
  EXPECT_EQ(&sOut.pdD[1][1], &FitPd(sOut, 1, 1));
  EXPECT_EQ(&sOut.pdFS[0], &FitPdF(sOut, 0));
  EXPECT_EQ(&sOut.pdCS[2], &FitPdC(sOut, 2));
  EXPECT_EQ(&sOut.pdCC[1], &FitPdC(sOut, 1));
}

// A point with both y errors 0 among points with errors is left out of a
// least-squares fit, but only where the errors carry a scale of their own
// (given or a percentage); counting errors keep an empty channel, errors
// that follow the model change with it, and errors all 0 are no errors.
TEST(FitWdw, PointsWithErrorZeroAmongErrors) {
  struct Case {
    int iMode;
    Vec lo, hi;
    int nLeft;
    Vec vKept;  // x of the points kept (empty: the record untouched)
  };
  const Case cCases[] = {
      {kFitModeOwn, {1, 0, 2, 0, 1}, {1, 0, 2, 0.5, 1}, 1, {0, 2, 3, 4}},
      {kFitModeOwn, {0, 0, 2, 0, 0}, {0, 0, 2, 0, 0}, 4, {2}},
      {kFitModePct, {1, 0, 2, 1, 0}, {1, 0, 2, 1, 0}, 2, {0, 2, 3}},
      {kFitModeOwn, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, {}},
      {kFitModeOwn, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 0, {}},
      {kFitModeStat, {1, 0, 2, 1, 1}, {1, 0, 2, 1, 1}, 0, {}},
      {kFitModeTheory, {1, 0, 2, 1, 1}, {1, 0, 2, 1, 1}, 0, {}},
      {kFitModeNone, {}, {}, 0, {}},
  };
  for (const Case& c : cCases) {
    SFITDATA s;
    const Vec x = {0, 1, 2, 3, 4}, y = {5, 6, 7, 8, 9};
    ASSERT_EQ(0, fitDataBuild({.x = x, .y = y}, s, 0));
    s.errmode[1] = c.iMode;
    s.pdD[1][1] = c.lo;
    s.pdD[1][2] = c.hi;
    s.cal.dcoeff[0] = 3;
    SFITDATA sOut;
    (void)fitDataAlloc(1, sOut, 0);
    int nLeft = -1;
    ASSERT_EQ(0, fitDataWeighted(s, sOut, nLeft, 0)) << c.iMode;
    EXPECT_EQ(c.nLeft, nLeft) << c.iMode;
    if (c.vKept.empty()) {
      EXPECT_EQ(1, sOut.nn) << c.iMode;  // left alone
      continue;
    }
    EXPECT_EQ(c.vKept, sOut.pdD[0][0]) << c.iMode;
    EXPECT_EQ(static_cast<int>(c.vKept.size()), sOut.nn);
    EXPECT_EQ(c.iMode, sOut.errmode[1]);
    EXPECT_EQ(3, sOut.cal.dcoeff[0]);
    for (std::size_t i = 0; i < c.vKept.size(); ++i) {
      const auto k = static_cast<std::size_t>(c.vKept[i]);
      EXPECT_EQ(y[k], sOut.pdD[1][0][i]);
      EXPECT_EQ(c.hi[k], sOut.pdD[1][2][i]);
    }
  }
  // The record may be its own output.
  SFITDATA s;
  const Vec x = {0, 1, 2}, y = {1, 2, 3}, e = {1, 0, 1};
  ASSERT_EQ(0, fitDataBuild({.x = x, .y = y, .ylo = e, .yhi = e}, s, 0));
  ASSERT_EQ(0, fitDataErr(s, 1, 0));
  int nLeft = 0;
  ASSERT_EQ(0, fitDataWeighted(s, s, nLeft, 0));
  EXPECT_EQ(1, nLeft);
  EXPECT_EQ((Vec{0, 2}), s.pdD[0][0]);
  EXPECT_EQ((Vec{1, 3}), s.pdD[1][0]);
}

TEST(FitWdw, MergeWindows) {
  const SFITDATA s = Points();
  struct Case {
    const char* cWhat;
    std::list<SFITWDWNODE> lWdw;
    Vec x;
  };
  const Case cCases[] = {
      {"overlapping: shared points once", List({Wdw(1, 1, 4), Wdw(1, 3, 6)}), {1, 2, 3, 4, 5, 6}},
      {"in data order", List({Wdw(1, 7, 8), Wdw(1, 1, 2)}), {1, 2, 7, 8}},
      {"one inside the other", List({Wdw(1, 0, 9), Wdw(1, 3, 4)}), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"x and y windows mixed", List({Wdw(2, 0, 9, 30, 100), Wdw(1, 0, 1)}), {0, 1, 7, 8, 9}},
      {"out of range", List({Wdw(1, 20, 30), Wdw(1, -5, -1)}), {}},
      {"lower above upper", List({Wdw(1, 5, 3)}), {}},
      {"empty and out of range beside a good one", List({Wdw(1, 5, 3), Wdw(1, 8, 100)}), {8, 9}},
      {"no windows", {}, {}},
  };
  for (const Case& c : cCases) {
    SFITDATA sOut = Points();
    ASSERT_EQ(0, fitDataWdwListMerge(s, c.lWdw, sOut, 0)) << c.cWhat;
    EXPECT_EQ(static_cast<int>(c.x.size()), sOut.nn) << c.cWhat;
    EXPECT_EQ(c.x, Vec(sOut.pdD[0][0].begin(), sOut.pdD[0][0].end())) << c.cWhat;
    if (c.x.empty()) {
      EXPECT_TRUE(sOut.pdD[1][0].empty()) << c.cWhat;
    }
    for (std::size_t i = 0; i < c.x.size(); ++i)
      EXPECT_EQ(c.x[i] * c.x[i] - 10, sOut.pdD[1][0][i]) << c.cWhat;
  }
}

TEST(FitWdw, OneRecordPerWindow) {
  const SFITDATA s = Points();
  std::list<SFITDATANODE> lOut(1);
  ASSERT_EQ(0,
            fitDataWdwList(s, List({Wdw(1, 1, 2), Wdw(1, 50, 60), Wdw(1, 0, 9, 0, 0)}), lOut, 0));
  ASSERT_EQ(2u, lOut.size());  // the window without points is skipped
  EXPECT_EQ("a", lOut.front().cName);
  EXPECT_EQ((Vec{1, 2}), lOut.front().sData.pdD[0][0]);
  EXPECT_EQ("c", lOut.back().cName);
  EXPECT_EQ(10, lOut.back().sData.nn);  // nDim 1 does not test y
  EXPECT_EQ(0, fitDataNodeListFree(lOut, 0));
  EXPECT_TRUE(lOut.empty());

  std::list<SFITWDWNODE> lCopy;
  const std::list<SFITWDWNODE> lSrc = List({Wdw(1, 1, 2), Wdw(2, 3, 4, 5, 6)});
  ASSERT_EQ(0, fitWdwListDup(lSrc, lCopy, 0));
  ASSERT_EQ(2u, lCopy.size());
  EXPECT_EQ("b", lCopy.back().cName);
  EXPECT_EQ(6, lCopy.back().sWdw.lim[1][1]);
  EXPECT_EQ(0, fitWdwListFree(lCopy, 0));
  EXPECT_TRUE(lCopy.empty());
}

// Moments against values worked out by hand.
TEST(FitWdw, Moments) {
  struct Case {
    const char* cWhat;
    Vec x, w, e1, e2;
    SFITWDW sWdw;
    int nCount;
    double dTotal, dErr, dMean, dVar, dSkew;
  };
  const SFITWDW sAll = Wdw(0, -DBL_MAX, DBL_MAX);
  const Case cCases[] = {
      // total 9, mean 27/9, variance (4+2+0+2+4)/9, skew (-8-2+0+2+8)/9
      {"symmetric", {1, 2, 3, 4, 5}, {1, 2, 3, 2, 1}, {}, {}, sAll, 5, 9, 0, 3, 12.0 / 9, 0},
      // total 4, mean 5/4, variance 2.75/4, skew -1.125/4; errors (e1+e2)/2 = 2
      // at each point, so sqrt(3 * 4)
      {"skewed",
       {0, 1, 2},
       {1, 1, 2},
       {1, 2, 0},
       {3, 2, 4},
       sAll,
       3,
       4,
       std::sqrt(12.0),
       1.25,
       0.6875,
       -0.28125},
      // A narrow peak far from 0: the raw power sums would lose every digit.
      {"far from zero", {1e8 - 1, 1e8, 1e8 + 1}, {1, 2, 1}, {}, {}, sAll, 3, 4, 0, 1e8, 0.5, 0},
      {"single point", {0, 2.5, 4}, {3, 7, 3}, {}, {}, Wdw(1, 2, 3), 1, 7, 0, 2.5, 0, 0},
      // y is tested even for nDim 0: negative weights (data y) are left out.
      {"y range",
       {1, 2, 3},
       {-5, 4, 4},
       {},
       {},
       Wdw(0, -DBL_MAX, DBL_MAX, 0, DBL_MAX),
       2,
       8,
       0,
       2.5,
       0.25,
       0},
      {"weights summing to 0", {1, 2}, {1, -1}, {}, {}, sAll, 2, 0, 0, 0, 0, 0},
      {"nothing inside", {1, 2}, {1, 1}, {}, {}, Wdw(1, 5, 3), 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cCases) {
    SFITDATA s;
    ASSERT_EQ(0, fitDataBuild({.x = c.x, .y = c.w, .ylo = c.e1, .yhi = c.e2}, s, 0));
    ASSERT_EQ(0, fitDataErr(s, 1, 0));
    SFITMOM m;
    ASSERT_EQ(0, fitDataWdwMom(s, c.sWdw, m, 1, 0)) << c.cWhat;
    EXPECT_EQ(c.nCount, m.count) << c.cWhat;
    EXPECT_DOUBLE_EQ(c.dTotal, m.total[0]) << c.cWhat;
    EXPECT_DOUBLE_EQ(c.dErr, m.total[1]) << c.cWhat;
    EXPECT_DOUBLE_EQ(c.dErr, m.total[2]) << c.cWhat;
    EXPECT_DOUBLE_EQ(c.dMean, m.mean[0]) << c.cWhat;
    EXPECT_NEAR(c.dVar, m.variance[0], 1e-12) << c.cWhat;
    EXPECT_NEAR(c.dSkew, m.skew[0], 1e-12) << c.cWhat;
    EXPECT_EQ(0, m.mean[1] + m.mean[2] + m.variance[1] + m.skew[2]) << c.cWhat;
  }
}

// The model and net data as weights; the window still tests the data's y.
TEST(FitWdw, MomentSources) {
  SFITDATA s;
  const Vec x = {1, 2, 3}, y = {1, 1, -1};
  ASSERT_EQ(0, fitDataBuild({.x = x, .y = y}, s, 0));
  // The third weight is 100 but its data y is -1, outside the window, so any use of it would spoil
  // the totals.
  s.pdFS[0] = {1, 3, 100};
  s.pdFS[1] = s.pdFS[2] = {0, 4, 0};
  s.pdW[1][0] = {2, 2, 100};
  const SFITWDW w = Wdw(0, -DBL_MAX, DBL_MAX, 0, DBL_MAX);
  SFITMOM m;
  ASSERT_EQ(0, fitDataWdwMom(s, w, m, 2, 0));
  EXPECT_EQ(4, m.total[0]);
  EXPECT_EQ(4, m.total[1]);
  // Source 2 weights with the model: (1*1 + 3*2) / 4 = 1.75. Source 3 uses the net data: (2*1 +
  // 2*2) / 4 = 1.5.
  EXPECT_DOUBLE_EQ(1.75, m.mean[0]);
  ASSERT_EQ(0, fitDataWdwMom(s, w, m, 3, 0));
  EXPECT_EQ(4, m.total[0]);
  EXPECT_DOUBLE_EQ(1.5, m.mean[0]);
  // A marker value, to show that the refused sources 4 and 0 leave the result unchanged.
  m.count = 9;
  EXPECT_EQ(-kFitErrMomSource, fitDataWdwMom(s, w, m, 4, kFlgQuiet));
  EXPECT_EQ(-kFitErrMomSource, fitDataWdwMom(s, w, m, 0, kFlgQuiet));
  EXPECT_EQ(9, m.count);
}

}  // namespace
}  // namespace hv
