// Inputs that once broke the conversion and expression fuzz targets, replayed
// through the targets' own entry code, and the faults they showed, checked
// directly.
#include <gtest/gtest.h>

#include <vector>

#include "fuzz/numconv_entry.h"
#include "fuzz/regress_files.h"
#include "num/numconv.h"

namespace hv {
namespace {

TEST(FuzzRegress, NumConvInputs) {
  const auto lIn = fuzz::RegressInputs("numconv");
  ASSERT_FALSE(lIn.empty()) << "tests/fuzz/regress/numconv not found";
  for (const auto& [cName, cData] : lIn) {
    const fuzz::NumConvResult r = fuzz::NumConvEntry(fuzz::Bytes(cData), cData.size());
    // Every kept input asks an allocating conversion for a huge range:
    // refused as no memory.
    EXPECT_TRUE(r.nAlc == -1 || r.nAlcZ == -1) << cName << " " << r.nAlc << " " << r.nAlcZ;
  }
}

// A range of more values than an allocation may hold is refused, and
// counting a huge range is immediate instead of walking every element.
TEST(FuzzRegress, HugeRanges) {
  struct Case {
    const char* cText;
    int nCount;
    std::size_t nSize;
  };
  const Case cCases[] = {
      {"1 TO 1E10", -1, 0},
      {"1 to 16777217", -1, 0},
      {"1 TO 4", 4, 4},
      {"(3)2.5 1", 4, 4},
  };
  for (const Case& c : cCases) {
    int n = 0;
    const std::vector<double> d = c2vdalc(c.cText, &n, 0.0);
    EXPECT_EQ(c.nCount, n) << c.cText;
    EXPECT_EQ(c.nSize, d.size()) << c.cText;
  }
  EXPECT_EQ(2000000000, c2vd("1 TO 2E9", nullptr, 1, 2147483647));
  double dOut[3] = {};
  EXPECT_EQ(3, c2vd("5 TO 1E9", dOut, 1, 3));
  EXPECT_EQ((std::vector<double>{5, 6, 7}), std::vector<double>(dOut, dOut + 3));
}

}  // namespace
}  // namespace hv
