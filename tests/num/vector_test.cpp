// Strided vector kernels: the missing-value marker, strides and in-place use,
// zero counts, the errno/index failure convention, and the model kernels
// checked against closed forms and central differences.
#include "num/vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace hv {
namespace {

// The v10tox case below depends on this value being -DBL_MAX, the same number that a negative
// value divided by zero yields, so a comparison alone cannot tell those two results apart.
constexpr double M = kMissing;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal, or both NaN; exact for the markers and +-DBL_MAX.
void ExpectSame(double dWant, double dGot, const char* cWhat, int i) {
  // NaN compares unequal to itself, so an equality check would fail even on the right result.
  if (std::isnan(dWant)) {
    EXPECT_TRUE(std::isnan(dGot)) << cWhat << " element " << i << " got " << dGot;
  } else if (std::fabs(dWant) >= DBL_MAX || dWant == 0) {
    // A relative tolerance breaks down here: for an expected 0 it is 0, for infinity the
    // difference is NaN, and for DBL_MAX it would accept errors near 1e296. The exact comparison
    // still treats 0 and -0.0 as equal.
    EXPECT_EQ(dWant, dGot) << cWhat << " element " << i;
  } else {
    // The tolerance scales with the expected value: 1024 may be off by about 1e-9, 0.25 by
    // 2.5e-13.
    EXPECT_NEAR(dWant, dGot, 1e-12 * std::fabs(dWant)) << cWhat << " element " << i;
  }
}

// ---- Two vectors -----------------------------------------------------------

using BinFn = int (*)(const double*, int, const double*, int, double*, int, int);
// One row of the table. dA, dB and dWant must have equal length, because the count comes from dA
// and the loops index the other two with it. iRc is the 1-based number of the last failing
// element, or 0 if none failed.
struct BinCase {
  const char* cName;
  BinFn fn;
  std::vector<double> dA, dB, dWant;
  int iRc;
};

TEST(VectorArith, TwoVectorsTable) {
  // Overflow in vadd is not a failure: 1e308 + 1e308 exceeds DBL_MAX and becomes infinity, yet the
  // return stays 0. A marker in either operand gives a marker, even for 0 * M in vmul.
  const std::vector<BinCase> cCases = {
      {"vadd", vadd, {1, M, 2, 1e308}, {M, 1, 3, 1e308}, {M, M, 5, kInf}, 0},
      {"vsub", vsub, {5, M, 2}, {1, 0, M}, {4, M, M}, 0},
      {"vmul", vmul, {2, M, -3}, {4, 0, M}, {8, M, M}, 0},
      // -3/0 gives -DBL_MAX; the index names the last division by 0 (0/0,
      // element 5); a marker over 0 is missing, not a division.
      {"vdiv",
       vdiv,
       {-3, 6, M, 3, 0, 1},
       {0, 4, 0, 0, 0, M},
       {-DBL_MAX, 1.5, M, DBL_MAX, DBL_MAX, M},
       5},
      {"vdiv one zero", vdiv, {-3, 1}, {0, 2}, {-DBL_MAX, 0.5}, 1},
      {"vdiv none", vdiv, {1, 2}, {4, 8}, {0.25, 0.25}, 0},
      // powd errors: (-8)^(1/3) and 0^-1; the last is element 3.
      {"vpow", vpow, {2, -8, 0, 4, M}, {3, 1.0 / 3, -1, 0.5, 2}, {8, kNaN, kInf, 2, M}, 3},
  };
  for (const BinCase& c : cCases) {
    // The preset 99 is not an expected result in the table, so an element the kernel skips shows
    // up as a mismatch.
    std::vector<double> dOut(c.dA.size(), 99);
    EXPECT_EQ(c.iRc,
              c.fn(c.dA.data(), 1, c.dB.data(), 1, dOut.data(), 1, static_cast<int>(c.dA.size())))
        << c.cName;
    for (size_t i = 0; i < dOut.size(); ++i) ExpectSame(c.dWant[i], dOut[i], c.cName, int(i));
  }
}

// Columns of interleaved 3-value records, the output written over column a:
// the strided loop must touch only its own column.
TEST(VectorArith, StridedInPlaceTouchesOnlyItsColumn) {
  // Four records of three values. The constant 7 in the third column and the b values in the
  // second must survive, so the later comparison covers the whole vector and not just the sums.
  std::vector<double> dRec = {1, 10, 7, 2, 20, 7, M, 30, 7, 4, M, 7};
  EXPECT_EQ(0, vadd(&dRec[0], 3, &dRec[1], 3, &dRec[0], 3, 4));
  const std::vector<double> dWant = {11, 10, 7, 22, 20, 7, M, 30, 7, M, M, 7};
  EXPECT_EQ(dWant, dRec);

  // Mixed strides: contiguous inputs into every third value of out, and
  // every second value of a with contiguous b and out.
  double dA[] = {1, -1, 2, -1, 3, -1};
  double dB[] = {10, 20, 30};
  // Three results at stride 3 land in slots 0, 3 and 6; the zeros in between expose a write
  // outside them.
  double dOut[9] = {0};
  vmul(dB, 1, dB, 1, dOut, 3, 3);
  EXPECT_EQ((std::vector<double>{100, 0, 0, 400, 0, 0, 900, 0, 0}),
            std::vector<double>(dOut, dOut + 9));
  // With stride 2 the -1 fillers in a are stepped over: 1-10, 2-20, 3-30. Reading a contiguously
  // would give -21 as the second result instead of -18.
  vsub(dA, 2, dB, 1, dOut, 1, 3);
  EXPECT_EQ((std::vector<double>{-9, -18, -27}), std::vector<double>(dOut, dOut + 3));
}

TEST(VectorArith, NonPositiveCountsWriteNothing) {
  // The second input value is 0, so a kernel that processed even one element would divide 1 by 0
  // and return a nonzero index.
  double dA[] = {1, 0}, dOut[] = {5, 5};
  for (int n : {0, -3}) {
    EXPECT_EQ(0, vdiv(dA, 1, dA + 1, 1, dOut, 1, n));
    EXPECT_EQ(0, vsqrt(dA, 1, dOut, 1, n));
    EXPECT_EQ(0, vsadd(dA, 1, dOut, 1, n, M));
    vrampd(dOut, 1, n, 0, 1);
    EXPECT_EQ(0.0, vtrapz(dA, 1, dA, 1, dOut, 1, n));
    // A count below 1 is an error for vleg, whereas the arithmetic kernels above treat it as an
    // empty success.
    EXPECT_EQ(-1, vleg(dA, 1, dA, 1, dOut, 1, nullptr, n));  // the Legendre kernels say so
  }
  EXPECT_EQ(5, dOut[0]);
  EXPECT_EQ(5, dOut[1]);
}

// ---- A vector with a scalar ------------------------------------------------

using ScalFn = int (*)(const double*, int, double*, int, int, double);
// One row for a kernel that combines a vector with the scalar dS. The operand order depends on the
// kernel: vspow uses the scalar as exponent, while svsub, svdiv and svpow put it on the left, so
// svsub with 10 turns -5 into 15.
struct ScalCase {
  const char* cName;
  ScalFn fn;
  double dS;
  std::vector<double> dA, dWant;
  int iRc;
};

TEST(VectorArith, ScalarTable) {
  // A marker as scalar makes the results missing and takes precedence over other rules: M divided
  // by 0 in svdiv is missing and returns 0, not a division by zero. In the svdiv row with -6,
  // elements 2 and 4 are zero and the return names the later one, 4.
  const std::vector<ScalCase> cCases = {
      {"vsadd", vsadd, 2, {1, M, -2}, {3, M, 0}, 0},
      {"vsadd marker scalar", vsadd, M, {1, 2}, {M, M}, 0},
      {"vsmul", vsmul, -2, {1, M, 0.5}, {-2, M, -1}, 0},
      {"vsmul marker scalar", vsmul, M, {1, 0}, {M, M}, 0},
      {"vspow", vspow, 0.5, {4, M, -4, 9}, {2, M, kNaN, 3}, 3},
      {"vspow marker scalar", vspow, M, {4}, {M}, 0},
      {"svsub", svsub, 10, {1, M, -5}, {9, M, 15}, 0},
      {"svsub marker scalar", svsub, M, {1}, {M}, 0},
      {"svdiv", svdiv, -6, {3, 0, M, 0, 2}, {-2, -DBL_MAX, M, -DBL_MAX, -3}, 4},
      {"svdiv positive over 0", svdiv, 6, {0, 3}, {DBL_MAX, 2}, 1},
      {"svdiv marker scalar", svdiv, M, {0}, {M}, 0},
      {"svpow", svpow, 2, {3, M, -1, 0}, {8, M, 0.5, 1}, 0},
      {"svpow error", svpow, -8, {1.0 / 3, 2}, {kNaN, 64}, 1},
  };
  for (const ScalCase& c : cCases) {
    std::vector<double> dOut(c.dA.size(), 99);
    EXPECT_EQ(c.iRc, c.fn(c.dA.data(), 1, dOut.data(), 1, static_cast<int>(c.dA.size()), c.dS))
        << c.cName;
    for (size_t i = 0; i < dOut.size(); ++i) ExpectSame(c.dWant[i], dOut[i], c.cName, int(i));
  }
}

TEST(VectorArith, ScalarRoutinesWithoutMarkerRule) {
  double dA[] = {M, 1, 2};
  double dOut[4];
  // The marker is compared here as an ordinary, very small number, so the maximum with 1.5
  // replaces it by 1.5.
  vsmax(dA, 1, dOut, 1, 3, 1.5);
  EXPECT_EQ((std::vector<double>{1.5, 1.5, 2}), std::vector<double>(dOut, dOut + 3));
  // Multiply first, then add: 1 * 3 - 1 = 2 and 2 * 3 - 1 = 5.
  vsmsa(dA + 1, 1, dOut, 1, 2, 3, -1);
  EXPECT_EQ(2, dOut[0]);
  EXPECT_EQ(5, dOut[1]);
  double dB[] = {1, 2};
  // Both inputs are the same array, which gives (1 + 1) * 0.5 = 1 and (2 + 2) * 0.5 = 2.
  vasm(dB, 1, dB, 1, dOut, 1, 0.5, 2);  // (a + b) * s
  EXPECT_EQ(1, dOut[0]);
  EXPECT_EQ(2, dOut[1]);

  double dP[] = {2, M, 0, 3};
  // The marker rule does hold for integer powers: element 2 stays missing while its neighbours are
  // cubed.
  EXPECT_EQ(0, vspowi(dP, 1, 3, dOut, 1, 3));
  EXPECT_EQ(8, dOut[0]);
  EXPECT_EQ(M, dOut[1]);
  EXPECT_EQ(0, dOut[2]);
  EXPECT_EQ(3, vspowi(dP, 1, -1, dOut, 1, 4));  // 0^-1 at element 3
  EXPECT_EQ(0.5, dOut[0]);
  EXPECT_EQ(kInf, dOut[2]);
  EXPECT_DOUBLE_EQ(1.0 / 3, dOut[3]);
}

// ---- Functions of one vector -----------------------------------------------

using UnFn = int (*)(const double*, int, double*, int, int);
// One row for a kernel with a single input vector; iRc counts from 1 as in the tables above.
struct UnCase {
  const char* cName;
  UnFn fn;
  std::vector<double> dA, dWant;
  int iRc;
};

TEST(VectorMath, OneVectorTable) {
  // The logarithm kernels return the logarithm of DBL_MIN for zero and negative input, a finite
  // value, and report the element as failed. The expected values are derived from this one so that
  // the three bases agree.
  const double dLogMin = std::log(DBL_MIN);  // about -708.4
  // The failing element still gets a result: NaN outside the domain of vsqrt, vacos and vasin,
  // infinity on overflow. For vlog, elements 2 and 4 (0 and -5) fail and the return is 4.
  // Saturation is no failure: vtanh of 1000 is 1 with return 0.
  const std::vector<UnCase> cCases = {
      {"vabs", vabs, {-2, M, 3}, {2, M, 3}, 0},
      {"vneg", vneg, {-2, M, 3}, {2, M, -3}, 0},
      {"vsqrt", vsqrt, {4, -4, M, 0}, {2, kNaN, M, 0}, 2},
      {"vexp", vexp, {0, 1000, M, -1}, {1, kInf, M, std::exp(-1)}, 2},
      {"vcosh", vcosh, {0, 1000, M}, {1, kInf, M}, 2},
      {"vsinh", vsinh, {0, -1000, M}, {0, -kInf, M}, 2},
      {"vlog", vlog, {1, 0, M, -5, std::exp(2)}, {0, dLogMin, M, dLogMin, 2}, 4},
      {"vlog10", vlog10, {1000, M, 0}, {3, M, std::log10(DBL_MIN)}, 3},
      {"vlog2", vlog2, {8, M, -1, 0.5}, {3, M, dLogMin / 0.6931471805599453, -1}, 3},
      {"vacos", vacos, {1, 2, M}, {0, kNaN, M}, 2},
      {"vasin", vasin, {-2, 1, M}, {kNaN, std::asin(1.0), M}, 1},
      {"vcos", vcos, {0, M}, {1, M}, 0},
      {"vsin", vsin, {0, M}, {0, M}, 0},
      {"vtan", vtan, {0, M}, {0, M}, 0},
      {"vtanh", vtanh, {1000, M}, {1, M}, 0},
      {"vatan", vatan, {1, M}, {std::atan(1.0), M}, 0},
      // No marker rule: 10^-DBL_MAX is 0, and 10^400 overflows.
      {"v10tox", v10tox, {2, M, -1, 400}, {100, 0, 0.1, kInf}, 4},
  };
  for (const UnCase& c : cCases) {
    std::vector<double> dOut(c.dA.size(), 99);
    EXPECT_EQ(c.iRc, c.fn(c.dA.data(), 1, dOut.data(), 1, static_cast<int>(c.dA.size())))
        << c.cName;
    for (size_t i = 0; i < dOut.size(); ++i) ExpectSame(c.dWant[i], dOut[i], c.cName, int(i));
  }
}

TEST(VectorMath, ErrnoOfTheLastElementRemains) {
  double dA[] = {-4, 9};
  double dOut[2];
  errno = 0;
  // Only the first element is processed, so the error of -4 is still in errno when the next line
  // reads it.
  EXPECT_EQ(1, vsqrt(dA, 1, dOut, 1, 1));
  EXPECT_EQ(EDOM, errno);
  // errno is cleared before each element: a good last element leaves it 0.
  EXPECT_EQ(1, vsqrt(dA, 1, dOut, 1, 2));
  EXPECT_EQ(0, errno);
  EXPECT_EQ(3, dOut[1]);

  double dDeg[] = {60, 180, -90};
  // A stale error is planted on purpose: the call must clear it, or the check for 0 at the end
  // would fail.
  errno = EDOM;
  // The angles are in degrees, so 60 gives 0.5 and 180 gives -1. The count of 2 matches the size
  // of dOut; the third angle is not read.
  EXPECT_EQ(0, vcosd(dDeg, 1, dOut, 1, 2));
  EXPECT_NEAR(0.5, dOut[0], 1e-15);
  EXPECT_NEAR(-1, dOut[1], 1e-15);
  EXPECT_EQ(0, errno);
}

TEST(VectorMath, StridedInPlace) {
  // The -1 fillers would turn into NaN if the square root touched them.
  double dRec[] = {4, -1, M, -1, 16, -1};
  EXPECT_EQ(0, vsqrt(dRec, 2, dRec, 2, 3));
  EXPECT_EQ((std::vector<double>{2, -1, M, -1, 4, -1}), std::vector<double>(dRec, dRec + 6));
  // Contiguous input spread over every second output slot.
  double dIn[] = {1, M};
  double dSpread[4] = {0, 0, 0, 0};
  // Plain negation of the marker would give +DBL_MAX; the expected output keeps it as a marker.
  vneg(dIn, 1, dSpread, 2, 2);
  EXPECT_EQ((std::vector<double>{-1, 0, M, 0}), std::vector<double>(dSpread, dSpread + 4));
}

TEST(VectorFill, CopyAndFill) {
  // A NaN with a payload and the marker arrive bit for bit.
  uint64_t uPayload = 0x7ff4000000000123ull;
  // The bit pattern is placed with memcpy, since converting the integer by assignment would change
  // its value into a number near 9.2e18.
  double dNaN;
  std::memcpy(&dNaN, &uPayload, sizeof dNaN);
  double dSrc[] = {dNaN, 0, M, 0, -0.0};
  double dDst[3] = {1, 1, 1};
  // Stride 2 picks the NaN, the marker and the negative zero, three values an ordinary comparison
  // cannot fully verify.
  vmov(dSrc, 2, dDst, 1, 3);
  // Comparing bytes is necessary because NaN is unequal to itself, and a test with isnan would
  // miss a changed payload.
  EXPECT_EQ(0, std::memcmp(&dDst[0], &uPayload, 8));
  EXPECT_EQ(M, dDst[1]);
  // The sign bit is examined because -0.0 == 0.0 holds.
  EXPECT_TRUE(std::signbit(dDst[2]));
  double dCont[3];
  // The same values go through a call with both strides 1, so the contiguous copy is held to the
  // same bit-exact rule.
  vmov(dDst, 1, dCont, 1, 3);
  EXPECT_EQ(0, std::memcmp(dCont, dDst, sizeof dCont));

  double dF[4] = {0, 0, 0, 0};
  EXPECT_EQ(2, vfill(dF, 2, 2, 7.5));
  EXPECT_EQ((std::vector<double>{7.5, 0, 7.5, 0}), std::vector<double>(dF, dF + 4));
  int32_t iF[3] = {0, 0, 0};
  // The value comes first here, while vfill takes it last. Starting at iF + 1 leaves element 0 as
  // a guard against writing too early.
  vifill(-9, iF + 1, 1, 2);
  EXPECT_EQ(0, iF[0]);
  EXPECT_EQ(-9, iF[1]);
  EXPECT_EQ(-9, iF[2]);
}

// ---- Powers ------------------------------------------------------------------

struct PowCase {
  // For powi the exponent is stored as a double and cast back to int; INT_MIN and INT_MAX survive
  // this exactly because a double holds 53 significant bits.
  double dX, dY;  // powi: dY is the integer exponent
  double dWant;
  int iErrno;
};

TEST(VectorPow, Powi) {
  // INT_MIN is the delicate exponent, as its negation does not fit in an int. Underflow is silent:
  // 2^INT_MIN gives 0 with errno 0, while overflow sets ERANGE and keeps the sign, as in
  // (-10)^401. The subnormal base 1e-310 has a reciprocal of about 1e310, beyond DBL_MAX, so it
  // overflows too.
  const PowCase cCases[] = {
      {2, 0, 1, 0},
      {0, 0, 1, 0},
      {2, 10, 1024, 0},
      {-2, 3, -8, 0},
      {2, -2, 0.25, 0},
      {0, 3, 0, 0},
      {0, -1, kInf, ERANGE},
      {10, 400, kInf, ERANGE},
      {-10, 401, -kInf, ERANGE},
      {2, INT_MIN, 0, 0},
      {1, INT_MIN, 1, 0},
      {-1, INT_MAX, -1, 0},
      {1e-310, -1, kInf, ERANGE},
  };
  for (const PowCase& c : cCases) {
    // errno keeps its value from the previous case unless cleared, and the rows that expect 0 rely
    // on a fresh start.
    errno = 0;
    // powi takes the exponent first and the base second, the reverse of powd.
    ExpectSame(c.dWant, powi(static_cast<int>(c.dY), c.dX), "powi", static_cast<int>(c.dY));
    EXPECT_EQ(c.iErrno, errno) << c.dX << "^" << c.dY;
  }
}

TEST(VectorPow, Powd) {
  // A negative base is accepted with exponents such as 3 and -2. With 3e9, which is whole but
  // exceeds the int range, it is a domain error, although the positive base 2 merely overflows. An
  // exponent of 0 gives 1 even for a NaN base, and 10^-400.5 underflows to 0 without an error.
  const PowCase cCases[] = {
      {-8, 1.0 / 3, kNaN, EDOM},
      {-2, 3, -8, 0},
      {5, 0, 1, 0},
      {kNaN, 0, 1, 0},
      {0, 2.5, 0, 0},
      {0, -1, kInf, ERANGE},
      {0, -0.5, kInf, ERANGE},
      {2, 0.5, std::sqrt(2.0), 0},
      {-2, 3e9, kNaN, EDOM},
      {2, 3e9, kInf, ERANGE},
      {1e300, 1.5, kInf, ERANGE},
      {10, -400.5, 0, 0},
      {-2, -2, 0.25, 0},
      {4, -0.5, 0.5, 0},
  };
  for (const PowCase& c : cCases) {
    errno = 0;
    ExpectSame(c.dWant, powd(c.dX, c.dY), "powd", 0);
    EXPECT_EQ(c.iErrno, errno) << c.dX << "^" << c.dY;
  }
}

// ---- Searches and selections -------------------------------------------------

TEST(VectorSelect, MinMaxSkipMarkerAndReportOffsets) {
  double dA[] = {3, 0, M, 0, -1, 0, 7, 0};
  // The caller supplies the starting values, and the searches replace them only on finding
  // something better. These extremes let any ordinary number win.
  double dMin = DBL_MAX, dMax = -DBL_MAX;
  // -5 cannot be a valid offset, so it shows whether an index was written.
  int iMin = -5, iMax = -5;
  minv(dA, 2, &dMin, &iMin, 4);
  maxv(dA, 2, &dMax, &iMax, 4);
  EXPECT_EQ(-1, dMin);
  EXPECT_EQ(4, iMin);  // element 2 at stride 2
  EXPECT_EQ(7, dMax);
  EXPECT_EQ(6, iMax);

  // Nothing beats the preset: both outputs stay.
  double dOnlyMissing[] = {M, M};
  // This preset equals the marker itself, so skipping markers and requiring a strictly greater
  // value both leave it in place.
  dMax = -DBL_MAX;
  iMax = -5;
  maxv(dOnlyMissing, 1, &dMax, &iMax, 2);
  EXPECT_EQ(-DBL_MAX, dMax);
  EXPECT_EQ(-5, iMax);
}

TEST(VectorSelect, Vbind) {
  const double dEdges[] = {0, 1, 2};
  // Three edges make bins 0 and 1. A lower edge belongs to its bin (1 goes to bin 1), and the last
  // edge is still inside the last bin (2 goes to bin 1). Values above the range get the edge count
  // 3, those below it get -1, as do NaN and the marker.
  const double dA[] = {1.5, -1, 3, 0, 1, 0.999, 2, kNaN, M};
  const int iWant[] = {1, -1, 3, 0, 1, 0, 1, -1, -1};
  int iOut[18];
  // The output stride is 2, so the odd slots must still hold 99 afterwards.
  std::fill(iOut, iOut + 18, 99);
  vbind(dA, 1, 9, dEdges, 3, iOut, 2);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(iWant[i], iOut[2 * i]) << "value " << dA[i];
    EXPECT_EQ(99, iOut[2 * i + 1]);
  }
  // Many edges: bisection against a linear scan.
  std::vector<double> dMany(101);
  // Squares give unevenly spaced edges, so a bin number cannot be found by simple division.
  for (int k = 0; k <= 100; ++k) dMany[k] = k * k;
  for (double v : {0.5, 99.0, 100.0, 2500.0, 9999.9}) {
    int iGot;
    vbind(&v, 1, 1, dMany.data(), 101, &iGot, 1);
    // upper_bound finds the first edge greater than v, and one before it is the last edge not
    // above v. For 100.0 that is edge 10, for 9999.9 edge 99. The values stay below the top edge,
    // where this formula and the closed last bin would differ.
    int iScan =
        static_cast<int>(std::upper_bound(dMany.begin(), dMany.end(), v) - dMany.begin()) - 1;
    EXPECT_EQ(iScan, iGot) << v;
  }
}

TEST(VectorSelect, VcvdxModes) {
  const double dA[] = {1, 2, 3, 2};
  struct Case {
    int iMode;
    std::vector<int> iWant;
  };
  // Compared with the limit 2, the modes select: 1 greater, 2 less, 3 different, 4 equal, 5
  // greater or equal, 6 less or equal. Positions count from 1, so mode 4 gives 2 and 4. Modes 0
  // and 7 select nothing.
  const Case cCases[] = {{1, {3}},       {2, {1}},       {3, {1, 3}}, {4, {2, 4}},
                         {5, {2, 3, 4}}, {6, {1, 2, 4}}, {0, {}},     {7, {}}};
  for (const Case& c : cCases) {
    int iOut[4] = {0, 0, 0, 0};
    int nGot = vcvdx(dA, 4, c.iMode, iOut, 2);
    EXPECT_EQ(c.iWant, std::vector<int>(iOut, iOut + nGot)) << "mode " << c.iMode;
  }
}

TEST(VectorSelect, WindowsOnPointsAndGrids) {
  // Pairs of lower and upper limits: x from 0 to 1, y from 10 to 20, z from 5 to 6. The point test
  // uses the first two pairs, the grid test all three.
  const double dW[] = {0, 1, 10, 20, 5, 6};
  // Interleaved (x, y) records; edges of the window are inside.
  const double dXY[] = {0, 10, 0.5, 25, 1, 20, -0.1, 15, 0.7, 12};
  int iOut[5];
  // Points 2 and 4 fail on y = 25 and x = -0.1. The positions returned count from 1, and only the
  // first nGot entries of iOut are compared.
  int nGot = vwsd2x(dW, 5, dXY, 2, dXY + 1, 2, iOut);
  EXPECT_EQ((std::vector<int>{1, 3, 5}), std::vector<int>(iOut, iOut + nGot));

  // Grid nx = 2, ny = 3, z at j + ny * i.
  const double dX[] = {0.5, 2};
  const double dY[] = {10, 15, 30};
  const double dZ[] = {5, 7, 5, 5, 5, 5};
  unsigned char cFlags[6];
  // Just node (0.5, 10) with z = 5 passes. Its neighbour at y = 15 has z = 7, the next has y = 30,
  // and x = 2 rules out the second group of three.
  EXPECT_EQ(1, vwsd3b(dW, 2, 3, dX, 1, dY, 1, dZ, cFlags));
  EXPECT_EQ((std::vector<int>{1, 0, 0, 0, 0, 0}), std::vector<int>(cFlags, cFlags + 6));
}

TEST(VectorSelect, PolygonFlags) {
  // An L-shaped polygon: the notch (1..2, 1..2) is outside.
  const double dPoly[] = {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2};
  const double dX[] = {0.5, 1.5, 2.5};
  const double dY[] = {0.5, 1.5, 3, -1};
  unsigned char cFlags[12];
  // The six vertices are x, y pairs, and the outline closes from the last vertex to the first
  // without repeating it. Flags are stored with y running fastest, four per x value, and the
  // return is the number of nodes inside.
  EXPECT_EQ(3, vwbd2b(dPoly, 6, 3, 4, dX, 1, dY, 1, cFlags));
  const std::vector<int> iWant = {1, 1, 0, 0,   // x 0.5
                                  1, 0, 0, 0,   // x 1.5: in the notch at y 1.5
                                  0, 0, 0, 0};  // x 2.5
  EXPECT_EQ(iWant, std::vector<int>(cFlags, cFlags + 12));

  // The nonzero fill proves that the zeros are written even when a single vertex encloses no area.
  std::fill(cFlags, cFlags + 12, 7);
  EXPECT_EQ(0, vwbd2b(dPoly, 1, 3, 4, dX, 1, dY, 1, cFlags));
  EXPECT_EQ(std::vector<int>(12, 0), std::vector<int>(cFlags, cFlags + 12));
}

// ---- Moments and integrals -----------------------------------------------------

TEST(VectorMoments, Vmom) {
  // Records (x, w); the point at x = 100 lies outside the x window and the
  // one with w = 50 outside the weight window.
  const double dXW[] = {1, 1, 2, 2, 3, 1, 100, 1, 2, 50};
  const double dWin[] = {0, 10, 0, 10};
  double dOut[4] = {-1, -1, -1, -1};
  // The return counts the accepted points, while dOut[0] is the sum of their weights, 1 + 2 + 1 =
  // 4. The mean is (1 + 4 + 3) / 4 = 2, and the cubed deviations -1, 0 and 1 cancel in the third
  // moment.
  EXPECT_EQ(3, vmom(dXW, 2, dXW + 1, 2, 5, dWin, dOut, 4));
  EXPECT_DOUBLE_EQ(4, dOut[0]);
  EXPECT_DOUBLE_EQ(2, dOut[1]);
  EXPECT_DOUBLE_EQ(0.5, dOut[2]);  // (1 + 0 + 1) / 4
  EXPECT_DOUBLE_EQ(0, dOut[3]);

  // Skewed and far from the origin: the two-pass form keeps all digits.
  const double dX[] = {1e9, 1e9 + 1, 1e9 + 3};
  const double dOnes[] = {1, 1, 1};
  const double dWide[] = {-DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX};
  EXPECT_EQ(3, vmom(dX, 1, dOnes, 1, 3, dWide, dOut, 4));
  // The mean itself is rounded at 1e9 (ulp 1.2e-7), which the third moment
  // feels three times over; raw sums would be off by about 100.
  EXPECT_NEAR(1e9 + 4.0 / 3, dOut[1], 1e-6);
  // With offsets 0, 1 and 3 the mean offset is 4/3, and the squared deviations 16/9, 1/9 and 25/9
  // average to 14/9. The cubes -64/27, -1/27 and 125/27 average to 20/27.
  EXPECT_NEAR(14.0 / 9, dOut[2], 1e-9);
  EXPECT_NEAR(20.0 / 27, dOut[3], 1e-6);

  // Weights summing to 0 set only the sum; m < 4 does nothing at all.
  const double dW0[] = {1, -1};
  std::fill(dOut, dOut + 4, -7);
  // Both points are accepted and counted, but mean and higher moments would need a division by the
  // weight sum 0, so their slots keep -7.
  EXPECT_EQ(2, vmom(dX, 1, dW0, 1, 2, dWide, dOut, 4));
  EXPECT_EQ((std::vector<double>{0, -7, -7, -7}), std::vector<double>(dOut, dOut + 4));
  dOut[0] = -7;
  EXPECT_EQ(0, vmom(dX, 1, dOnes, 1, 3, dWide, dOut, 3));
  EXPECT_EQ(-7, dOut[0]);
}

TEST(VectorMoments, TrapzAndRamp) {
  double dX[] = {0, 1, 3, 4};
  double dY[] = {0, 2, 2, 0};
  double dCum[4];
  // The intervals contribute 1, 4 and 1. The output holds the running integral starting at 0, and
  // the return is its last value.
  EXPECT_DOUBLE_EQ(6, vtrapz(dX, 1, dY, 1, dCum, 1, 4));
  EXPECT_EQ((std::vector<double>{0, 1, 5, 6}), std::vector<double>(dCum, dCum + 4));
  // Written over y itself.
  EXPECT_DOUBLE_EQ(6, vtrapz(dX, 1, dY, 1, dY, 1, 4));
  // Working in place needs the original y[1] = 2 for the interval from 1 to 3. Using the running
  // sum 1 just stored there would give 3 for that interval instead of 4.
  EXPECT_EQ((std::vector<double>{0, 1, 5, 6}), std::vector<double>(dY, dY + 4));

  double dR[10];
  // The end point is included, so five values from 1 to 3 have four steps of (3 - 1) / 4 = 0.5.
  vrampd(dR, 2, 5, 1, 3);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(1 + 0.5 * i, dR[2 * i]);
  // A single value is the start; the step formula would divide by n - 1 = 0.
  vrampd(dR, 1, 1, 4, 9);
  EXPECT_EQ(4, dR[0]);
  vrampd(dR, 1, 7, 0.1, 0.7);
  EXPECT_EQ(0.7, dR[6]);  // the end point exactly
}

// ---- Geometry ------------------------------------------------------------------

TEST(VectorGeometry, AffineTransforms) {
  // Two rows of three: x' = 2x + y + 10 and y' = -x + 3y + 0.5. The point (1, 2) goes to (14,
  // 5.5). In place, y' needs the old x: with 14 already stored it would come out as -7.5.
  const double dT[] = {2, 1, 10, -1, 3, 0.5};
  double dXY[] = {1, 2, -1, 0};
  vtrafo2(dXY, dT, 2, dXY);  // in place
  EXPECT_EQ((std::vector<double>{14, 5.5, 8, 1.5}), std::vector<double>(dXY, dXY + 4));

  const double dId[] = {1, 0, 0, 0, 1, 0};
  // The identity transform isolates the conversion to 16 bits: halves round away from zero, values
  // out of range stop at the nearest limit, and NaN becomes 0.
  const double dIn[] = {2.5, -2.5, 40000, -1e9, 0.49, kNaN};
  int16_t iOut[6];
  vtrafo2i(dIn, dId, 3, iOut);
  EXPECT_EQ((std::vector<int16_t>{3, -3, 32767, -32768, 0, 0}),
            std::vector<int16_t>(iOut, iOut + 6));

  const int16_t iIn[] = {1, 2, -32768, 32767};
  double dBack[4];
  // The results are doubles, so the extreme 16-bit inputs may exceed the integer range: 32768 + 3
  // * 32767 + 0.5 = 131069.5.
  vitrafo2(iIn, dT, 2, dBack);
  EXPECT_EQ((std::vector<double>{14, 5.5, -65536 + 32767 + 10, 32768 + 3 * 32767 + 0.5}),
            std::vector<double>(dBack, dBack + 4));
}

TEST(VectorGeometry, RotationSequenceAndEllipse) {
  const double dStep = std::numbers::pi / 6;
  // The order switches between the pairs: cosine then sine of the start angle, but sine then
  // cosine of the step.
  const double dC[] = {std::cos(0.3), std::sin(0.3), std::sin(dStep), std::cos(dStep)};
  double dCos[13], dSin[26];
  // Thirteen points 30 degrees apart run once around the circle and back to the start angle.
  // Cosines are written contiguously and sines at stride 2, hence the 26 slots.
  double dLast = vscequ(dC, dCos, 1, dSin, 2, 13, 0);
  for (int i = 0; i < 13; ++i) {
    EXPECT_NEAR(std::cos(0.3 + i * dStep), dCos[i], 1e-13) << i;
    EXPECT_NEAR(std::sin(0.3 + i * dStep), dSin[2 * i], 1e-13) << i;
  }
  EXPECT_EQ(dSin[24], dLast);

  // Semi-axes 2 and 1, eight points 45 degrees apart from 0.
  const double dE[] = {2, 1, 1, 0, std::sin(std::numbers::pi / 4), std::cos(std::numbers::pi / 4)};
  double dP[16];
  vellipse(dE, 8, dP, 0);
  EXPECT_NEAR(2, dP[0], 1e-14);
  EXPECT_NEAR(0, dP[1], 1e-14);
  EXPECT_NEAR(0, dP[4], 1e-14);
  EXPECT_NEAR(1, dP[5], 1e-14);
  for (int i = 0; i < 8; ++i) {
    double x = dP[2 * i], y = dP[2 * i + 1];
    // The point lies on the ellipse. The next two checks fix where: a zero cross product puts it
    // on the line through the origin at angle dTh, and the positive dot product on the correct
    // half. At 45 degrees this gives about (0.894, 0.894), not the parametric point (1.414,
    // 0.707).
    EXPECT_NEAR(1, x * x / 4 + y * y, 1e-13) << i;
    // Same polar angle as the circle point: on its ray, on its side.
    const double dTh = i * std::numbers::pi / 4;
    EXPECT_NEAR(0, x * std::sin(dTh) - y * std::cos(dTh), 1e-13) << i;
    EXPECT_GT(x * std::cos(dTh) + y * std::sin(dTh), 0.9) << i;
  }
}

// ---- Fit kernels ---------------------------------------------------------------

using KernFn = int (*)(const double*, int, const double*, int, double*, int, double*, int);

TEST(VectorKernels, ClosedForms) {
  const double dX[] = {0, 0.5, -1, 2};
  double dY[4];

  const double dPoly[] = {1, -2, 3};  // 1 - 2x + 3x^2
  // Order 2 uses three coefficients, lowest power first: at x = 2 the sum is 1 - 4 + 12 = 9. A
  // null derivative pointer requests values alone.
  EXPECT_EQ(0, vpoly(dX, 1, dPoly, 2, dY, 1, nullptr, 4));
  EXPECT_EQ((std::vector<double>{1, 0.75, 6, 9}), std::vector<double>(dY, dY + 4));

  // Area, centre and full width at half maximum. Unit area and width give the peak 2 sqrt(ln 2 /
  // pi), about 0.939, and half of it at x = 0.5.
  const double dGauss[] = {1, 0, 1};
  vgauss(dX, 1, dGauss, 1, dY, 1, nullptr, 2);
  EXPECT_DOUBLE_EQ(0.9394372786996513, dY[0]);
  EXPECT_DOUBLE_EQ(0.9394372786996513 / 2, dY[1]);

  // Here the first coefficient is the peak height rather than the area: the value at the centre is
  // exactly 1.
  const double dLor[] = {1, 0, 1};
  vlortz(dX, 1, dLor, 1, dY, 1, nullptr, 2);
  EXPECT_DOUBLE_EQ(1, dY[0]);
  EXPECT_DOUBLE_EQ(0.5, dY[1]);

  const double dTwoPeaks[] = {3, 1, 2, 1, 5, 1};
  // x = 1 is the centre of the first peak and lies four widths below the second. The far points
  // give the total area 3 + 1 = 4 and 0.
  const double dXi[] = {1, 1e6, -1e6};
  vgaussint(dXi, 1, dTwoPeaks, 2, dY, 1, nullptr, 3);
  EXPECT_NEAR(1.5, dY[0], 1e-12);  // half the first area, nothing of the second
  EXPECT_DOUBLE_EQ(4, dY[1]);
  EXPECT_DOUBLE_EQ(0, dY[2]);
  double dDummy[18];
  std::fill(dY, dY + 3, 9);
  // This kernel offers no derivatives: a non-null pointer makes it return -1, and it sets the
  // values to 0 instead of leaving the 9s.
  EXPECT_EQ(-1, vgaussint(dXi, 1, dTwoPeaks, 2, dY, 1, dDummy, 3));
  EXPECT_EQ((std::vector<double>{0, 0, 0}), std::vector<double>(dY, dY + 3));

  const double dExp[] = {1, 2, -1, 3, 0.5};  // 1 + 2 e^-x + 3 e^(x/2)
  vexpon(dX, 1, dExp, 2, dY, 1, nullptr, 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(1 + 2 * std::exp(-dX[i]) + 3 * std::exp(dX[i] / 2), dY[i]);
}

TEST(VectorKernels, PolyMarkerAndStrides) {
  // x in every second slot, y written into every third.
  const double dX[] = {2, 0, M, 0, -1, 0};
  const double dC[] = {1, 1};
  double dY[9] = {0};
  double dD[6];
  // Derivatives are stored contiguously, one row per coefficient, whatever the strides of x and y.
  // The first row is 1 and the second is x; both are 0 at the marker.
  vpoly(dX, 2, dC, 1, dY, 3, dD, 3);
  EXPECT_EQ(3, dY[0]);
  EXPECT_EQ(M, dY[3]);
  EXPECT_EQ(0, dY[6]);
  EXPECT_EQ((std::vector<double>{1, 0, 1, 2, 0, -1}), std::vector<double>(dD, dD + 6));
  EXPECT_EQ(0, dY[1]);

  // Contiguous without derivatives runs block-wise: across block ends, with
  // markers and in place it must agree bit for bit with the strided loop.
  // Low orders have unrolled loops of their own, higher ones the blocks.
  const int n = 1000;
  const double dCk[] = {0.3, -1, 0.5, 0.125, -0.01, 0.02, 0.001};
  for (int m : {0, 3, 6}) {
    std::vector<double> dXs(2 * n), dCont(n), dStr(2 * n);
    // Markers at multiples of 37, including element 0, fall at varying positions within a block.
    // The same x values go to both layouts.
    for (int i = 0; i < n; ++i) dCont[i] = dXs[2 * i] = (i % 37 == 0) ? M : 0.01 * i - 3;
    vpoly(dXs.data(), 2, dCk, m, dStr.data(), 2, nullptr, n);
    // Input and output are the same array, so x must be read before its value is overwritten.
    vpoly(dCont.data(), 1, dCk, m, dCont.data(), 1, nullptr, n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(dStr[2 * i], dCont[i]) << "order " << m << " at " << i;
    EXPECT_EQ(M, dCont[37]);
  }
}

TEST(VectorKernels, Legendre) {
  const double dX[] = {-0.7, 0.3, 1};
  auto P = [](int l, double x) { return std::legendre(l, x); };
  double dY[3];

  const double dAll[] = {0.5, -1, 2, 0.25};
  ASSERT_EQ(0, vleg(dX, 1, dAll, 3, dY, 1, nullptr, 3));
  for (int i = 0; i < 3; ++i) {
    double x = dX[i];
    EXPECT_NEAR(0.5 - P(1, x) + 2 * P(2, x) + 0.25 * P(3, x), dY[i], 1e-14);
  }
  // Highest order 4, odd form: a constant, P1 and P3.
  const double dOdd[] = {0.5, -1, 2};
  // The order is the highest degree allowed, not the number of coefficients: for the odd form,
  // order 4 stops at P3 and uses three coefficients.
  vlegodd(dX, 1, dOdd, 4, dY, 1, nullptr, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(0.5 - P(1, dX[i]) + 2 * P(3, dX[i]), dY[i], 1e-14);
  // Order 5, even form: P0, P2, P4.
  vlegevn(dX, 1, dOdd, 5, dY, 1, nullptr, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(0.5 - P(2, dX[i]) + 2 * P(4, dX[i]), dY[i], 1e-14);
  // Normalised: 3 (1 + 0.5 Q1 - Q2) with Q over odd orders P1, P3.
  const double dN[] = {3, 0.5, -1};
  // The first coefficient scales the whole sum, and the constant term inside the brackets is fixed
  // at 1.
  vlegoddn(dX, 1, dN, 3, dY, 1, nullptr, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(3 * (1 + 0.5 * P(1, dX[i]) - P(3, dX[i])), dY[i], 1e-14);
  vlegevnn(dX, 1, dN, 4, dY, 1, nullptr, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(3 * (1 + 0.5 * P(2, dX[i]) - P(4, dX[i])), dY[i], 1e-14);
  vlegn(dX, 1, dN, 2, dY, 1, nullptr, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(3 * (1 + 0.5 * P(1, dX[i]) - P(2, dX[i])), dY[i], 1e-14);

  const KernFn fLeg[] = {vleg, vlegevn, vlegodd, vlegn, vlegevnn, vlegoddn};
  // A negative order or an empty count is refused before anything is written, so 42 must survive
  // both calls. The valid call comes last because it overwrites that element.
  for (KernFn f : fLeg) {
    dY[0] = 42;
    EXPECT_EQ(-1, f(dX, 1, dAll, -1, dY, 1, nullptr, 3));
    EXPECT_EQ(-1, f(dX, 1, dAll, 2, dY, 1, nullptr, 0));
    EXPECT_EQ(42, dY[0]);
    EXPECT_EQ(0, f(dX, 1, dAll, 0, dY, 1, nullptr, 1));  // order 0 is valid
  }
}

// Every derivative row against a central difference of the value.
struct DerivCase {
  const char* cName;
  KernFn fn;
  int m;
  std::vector<double> dCoef;
};

TEST(VectorKernels, DerivativesMatchCentralDifferences) {
  // The third field means what each kernel takes it for: the highest order, or the number of
  // terms. With m = 2, vexpon needs 1 + 2 * 2 = 5 coefficients and the peak kernels 3 * 2 = 6. The
  // coefficient vector must match, since its length sets the number of derivative rows.
  const std::vector<DerivCase> cCases = {
      {"vpoly", vpoly, 3, {1, -2, 0.5, 0.25}},
      {"vexpon", vexpon, 2, {1, 2, -0.7, -1.5, 0.3}},
      {"vgauss", vgauss, 2, {2, 0.1, 0.8, 1.5, -0.9, 1.3}},
      {"vlortz", vlortz, 2, {2, 0.1, 0.8, 1.5, -0.9, 1.3}},
      {"vleg", vleg, 4, {1, -2, 0.5, 0.25, 3}},
      {"vlegevn", vlegevn, 4, {1, -2, 0.5}},
      {"vlegodd", vlegodd, 4, {1, -2, 0.5}},
      {"vlegn", vlegn, 3, {2, -2, 0.5, 0.25}},
      {"vlegevnn", vlegevnn, 4, {2, -2, 0.5}},
      {"vlegoddn", vlegoddn, 3, {2, -2, 0.5}},
  };
  const std::vector<double> dX = {-0.9, -0.35, 0.2, 0.65, 1};
  const int n = static_cast<int>(dX.size());
  for (const DerivCase& c : cCases) {
    const int nc = static_cast<int>(c.dCoef.size());
    // The NaN fill makes a derivative the kernel leaves unwritten fail the comparison below.
    std::vector<double> dY(n), dD(nc * n, kNaN), dUp(n), dDn(n);
    ASSERT_EQ(0, c.fn(dX.data(), 1, c.dCoef.data(), c.m, dY.data(), 1, dD.data(), n)) << c.cName;
    for (int j = 0; j < nc; ++j) {
      std::vector<double> dC = c.dCoef;
      // The step grows with large coefficients, so the change is not lost in rounding, and does
      // not drop below 1e-6 for small ones.
      const double h = 1e-6 * std::max(1.0, std::fabs(dC[j]));
      dC[j] = c.dCoef[j] + h;
      c.fn(dX.data(), 1, dC.data(), c.m, dUp.data(), 1, nullptr, n);
      dC[j] = c.dCoef[j] - h;
      c.fn(dX.data(), 1, dC.data(), c.m, dDn.data(), 1, nullptr, n);
      for (int i = 0; i < n; ++i) {
        const double dNum = (dUp[i] - dDn[i]) / (2 * h);
        // Row j starts at j * n. The tolerance is relative for large derivatives and absolute
        // below 1, where rounding in the difference quotient dominates.
        EXPECT_NEAR(dNum, dD[j * n + i], 1e-6 * std::max(1.0, std::fabs(dNum)))
            << c.cName << " coefficient " << j << " x " << dX[i];
      }
    }
  }
}

// ---- Sorting -------------------------------------------------------------------

TEST(VectorSort, ShellSortCarriesAllVectors) {
  // Two columns of interleaved pairs sorted by the first; a third vector with
  // the same stride rides along; a null vector is skipped.
  std::vector<double> dKeyVal = {5, 50, 1, 10, 4, 40, 1, 11, 3, 30, -2, -20, 9, 90};
  std::vector<double> dThird = {5, 0, 1, 0, 4, 0, 1, 0, 3, 0, -2, 0, 9, 0};
  // The first vector holds the keys and the others follow its exchanges. The third entry points
  // one slot into the same array, so stride 2 makes it the value column.
  double* pVec[] = {dKeyVal.data(), nullptr, dKeyVal.data() + 1, dThird.data()};
  vshsrtd(pVec, 4, 2, 7);
  const std::vector<double> dKeys = {-2, 1, 1, 3, 4, 5, 9};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(dKeys[i], dKeyVal[2 * i]);
    EXPECT_EQ(dKeys[i], dThird[2 * i]);
    EXPECT_EQ(0, dThird[2 * i + 1]);
    // Each value stays with its key (1 has two values, 10 and 11).
    EXPECT_EQ(std::floor(dKeyVal[2 * i + 1] / 10), dKeys[i]);
  }

  // The second name is the same sort; 1 or 0 rows are left alone.
  std::vector<double> dA = {3, 2, 1, 0};
  double* pA[] = {dA.data()};
  SrtShell(pA, 1, 1, 4);
  EXPECT_EQ((std::vector<double>{0, 1, 2, 3}), dA);
  std::vector<double> dB = {3, 2};
  double* pB[] = {dB.data()};
  // The row count is 1 although the array holds two values, so a sort that looked past its count
  // would swap them.
  SrtShell(pB, 1, 1, 1);
  EXPECT_EQ((std::vector<double>{3, 2}), dB);
}

// ---- Hexadecimal text ------------------------------------------------------------

TEST(VectorHex, Conversions) {
  struct Case {
    const char* cText;
    int iRc;
    uint32_t uWant;
  };
  // Return 1 means no digits, -1 a bad character and -2 too large a value. Blanks are skipped even
  // between digits, and leading zeros do not count, so nine digits can still fit. A bad character
  // outranks overflow, as 123456789g shows.
  const Case cUl[] = {
      {"", 1, 0},
      {"   ", 1, 0},
      {"ff", 0, 255},
      {"  FfFf", 0, 0xffff},
      {"ffffffff", 0, 0xffffffffu},
      {"000000001", 0, 1},
      {"1 2 34 ", 0, 0x1234},
      {"123456789", -2, 0},
      {"0x10", -1, 0},
      {"12g", -1, 0},
      {"123456789g", -1, 0},
      {"0", 0, 0},
  };
  for (const Case& c : cUl) {
    // On a nonzero return the output must keep this preset.
    uint32_t u = 77;
    EXPECT_EQ(c.iRc, x2ul(c.cText, &u)) << '"' << c.cText << '"';
    EXPECT_EQ(c.iRc == 0 ? c.uWant : 77u, u) << '"' << c.cText << '"';
  }
  int32_t l = 0;
  // The 32-bit signed form accepts the full bit pattern, so ffffffff becomes -1. The 16-bit and
  // 8-bit forms below refuse values beyond the positive limit instead.
  EXPECT_EQ(0, x2l("ffffffff", &l));
  EXPECT_EQ(-1, l);
  int16_t w = 0;
  EXPECT_EQ(0, x2w("7fff", &w));
  EXPECT_EQ(32767, w);
  EXPECT_EQ(-2, x2w("8000", &w));
  // The refused 8000 leaves the earlier 32767 in place.
  EXPECT_EQ(32767, w);
  int8_t b = 0;
  EXPECT_EQ(0, x2b(" 7f", &b));
  EXPECT_EQ(127, b);
  EXPECT_EQ(-2, x2b("80", &b));
  EXPECT_EQ(-1, x2b("z", &b));
  EXPECT_EQ(1, x2b("", &b));
}

}  // namespace
}  // namespace hv
