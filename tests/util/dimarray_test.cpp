// Nested arrays: shape, zeroed elements, range-wise filling and copying.
#include "util/dimarray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace hv {
namespace {

// Checks nested arrays whose last dimension lies in one contiguous row and whose outer dimensions
// are vectors of sub-arrays. The tests allocate an array, fill it from flat values through one
// range per dimension, and read single elements back with dimelem. Get copies an element out by
// memcpy, and turns a missing element into a test failure and the value -1.
double Get(SDIMARR& s, int nDim, std::vector<int> iIdx) {
  std::byte* p = dimelem(s, sizeof(double), nDim, iIdx.data());
  EXPECT_NE(nullptr, p);
  double d = -1;
  if (p) std::memcpy(&d, p, sizeof d);
  return d;
}

const std::byte* Bytes(const double* d) { return reinterpret_cast<const std::byte*>(d); }

TEST(DimArray, AllocShapeAndZero) {
  const int iExt[3] = {2, 3, 4};
  std::optional<SDIMARR> s = dimalloc(sizeof(double), 3, iExt);
  ASSERT_TRUE(s.has_value());
  ASSERT_EQ(2u, s->pSub.size());
  ASSERT_EQ(3u, s->pSub[1].pSub.size());
  EXPECT_EQ(4 * sizeof(double), s->pSub[1].pSub[2].cData.size());  // last dimension: one row
  EXPECT_EQ(0.0, Get(*s, 3, {1, 2, 3}));
  // Index 3 is one past the end of the second dimension, whose extent of 3 allows 0 to 2.
  int iOut[3] = {1, 3, 0};
  EXPECT_EQ(nullptr, dimelem(*s, sizeof(double), 3, iOut));
  dimfree(*s, 3, iExt);
  EXPECT_TRUE(s->pSub.empty());

  // An extent of 0 is refused, and so are zero dimensions; with 17 extents of 1 at hand, 16
  // dimensions still work and 17 do not.
  const int iBad[2] = {2, 0};
  EXPECT_FALSE(dimalloc(8, 2, iBad).has_value());
  EXPECT_FALSE(dimalloc(8, 0, iExt).has_value());
  std::vector<int> i17(17, 1);
  EXPECT_FALSE(dimalloc(8, 17, i17.data()).has_value());
  EXPECT_TRUE(dimalloc(8, 16, i17.data()).has_value());
}

TEST(DimArray, FillSelectsByRanges) {
  const int iExt[2] = {2, 3};
  SDIMARR s = dimalloc(sizeof(double), 2, iExt).value();
  const double dVal[] = {7, 8, 9};
  // Row 1 alone, and columns 0 to 2 in steps of 2: 7 goes to [1][0], 8 to [1][2], and 9 is left
  // over.
  const SDIMRANGE sR[2] = {{1, 1, 1}, {0, 2, 2}};
  const std::byte* pEnd = dimfill(Bytes(dVal), s, sizeof(double), 2, sR);
  EXPECT_EQ(Bytes(dVal + 2), pEnd);  // two values used
  EXPECT_EQ((std::vector<double>{0, 0, 0, 7, 0, 8}),
            (std::vector<double>{Get(s, 2, {0, 0}), Get(s, 2, {0, 1}), Get(s, 2, {0, 2}),
                                 Get(s, 2, {1, 0}), Get(s, 2, {1, 1}), Get(s, 2, {1, 2})}));

  // Last dimension fastest, continuing across sub-arrays.
  const double dAll[] = {1, 2, 3, 4, 5, 6};
  const SDIMRANGE sAll[2] = {{0, 1, 1}, {0, 2, 1}};
  EXPECT_EQ(Bytes(dAll + 6), dimfill(Bytes(dAll), s, sizeof(double), 2, sAll));
  EXPECT_EQ(4.0, Get(s, 2, {1, 0}));
  EXPECT_EQ(3.0, Get(s, 2, {0, 2}));

  // A range outside the array or with a bad step writes nothing.
  const SDIMRANGE sOut[2] = {{0, 1, 1}, {1, 3, 1}};
  const SDIMRANGE sStep[2] = {{0, 1, 0}, {0, 0, 1}};
  EXPECT_EQ(nullptr, dimfill(Bytes(dVal), s, sizeof(double), 2, sOut));
  EXPECT_EQ(nullptr, dimfill(Bytes(dVal), s, sizeof(double), 2, sStep));
  // Column 1 is inside the array and would be the first one written under sOut; it still holds the
  // 2 from the fill before, so the ranges are checked before anything is stored.
  EXPECT_EQ(2.0, Get(s, 2, {0, 1}));
}

TEST(DimArray, Copy) {
  const int iExt[2] = {3, 2};
  SDIMARR a = dimalloc(sizeof(int), 2, iExt).value();
  SDIMARR b = dimalloc(sizeof(int), 2, iExt).value();
  const int iVal[] = {1, 2, 3, 4, 5, 6};
  const SDIMRANGE sR[2] = {{0, 2, 1}, {0, 1, 1}};
  dimfill(reinterpret_cast<const std::byte*>(iVal), a, sizeof(int), 2, sR);
  ASSERT_EQ(0, dimcopy(a, b, sizeof(int), 2, iExt));
  // The last element: 2 * 2 + 1 = 5, so it must hold iVal[5], which is 6.
  int iIdx[2] = {2, 1};
  int iGot = 0;
  std::memcpy(&iGot, dimelem(b, sizeof(int), 2, iIdx), sizeof iGot);
  EXPECT_EQ(6, iGot);
  const int iOther[2] = {2, 3};
  SDIMARR c = dimalloc(sizeof(int), 2, iOther).value();
  // Both arrays hold six elements, but 2 by 3 does not fit the extents 3 by 2, so the shape counts
  // and not the size.
  EXPECT_EQ(-1, dimcopy(a, c, sizeof(int), 2, iExt));
}

}  // namespace
}  // namespace hv
