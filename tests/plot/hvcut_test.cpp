// Cut lists from display parameters: explicit and spaced levels, colours,
// per-level items repeated cyclically, mode bits, and bad input.
#include "plot/hvcut.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cmd/cmd_fixture.h"
#include "plot/hverrmsg.h"
#include "plot/hvpar.h"

namespace hv {
namespace {

// Everything but the cut and colour strings keeps its initial value, so a test sets just the
// parameters it is about.
SHVPAR Par(const char* cCuts, const char* cColour = "") {
  SHVPAR s = sHVPInit();
  s.cS[kPsCuts] = cCuts;
  s.cS[kPs2DColour] = cColour;
  return s;
}

std::vector<double> Values(const SHVH2CUT& c) {
  std::vector<double> v;
  for (const SHVCUTV& x : c.cv) v.push_back(x.dVal);
  return v;
}

TEST(HVCut, Levels) {
  SHVH2CUT c;
  SHVPAR s = Par(" 5 1 2;");
  ASSERT_EQ(0, HVH2Cut(&s, &c, 0));
  EXPECT_EQ((std::vector<double>{1, 2, 5}), Values(c));
  EXPECT_EQ(2, c.cv[0].sAttr.iErr);  // solid fill
  EXPECT_EQ(0.1, c.cv[0].sAttr.dHDist);
  EXPECT_EQ(1, c.mode);  // cluster

  struct Case {
    int iScale;
    double dMin, dMax;
    int nCut;
    std::vector<double> dWant;
  };
  const Case cCases[] = {
      {1, 1, 1000, 4, {1, 10, 100, 1000}},
      {0, 0, 30, 4, {0, 10, 20, 30}},
      {2, 0, 9, 4, {0, 1, 4, 9}},
      {3, 1, 0.25, 4, {0.25, 1.0 / 3, 0.5, 1}},
      {0, 2, 8, 0, {2}},        // NCUT 0: one level
      {0, 2, 8, INT_MIN, {2}},  // unset
  };
  for (const Case& k : cCases) {
    SHVPAR p = Par("");
    p.iV[kPiScale + 2] = k.iScale;
    p.dV[kPdMin + 2] = k.dMin;
    p.dV[kPdMax + 2] = k.dMax;
    p.iV[kPiNCut] = k.nCut;
    ASSERT_EQ(0, HVH2Cut(&p, &c, 0));
    ASSERT_EQ(k.dWant.size(), c.cv.size()) << k.iScale;
    for (std::size_t i = 0; i < k.dWant.size(); ++i)
      EXPECT_NEAR(k.dWant[i], c.cv[i].dVal, 1e-9 * (1 + k.dWant[i])) << k.iScale << " " << i;
  }
}

TEST(HVCut, ColoursAndItems) {
  SHVH2CUT c;
  // Grey falls in equal steps, here 0.75, 0.5, 0.25 for three levels, and the word after the comma
  // adds 0x10 to the mode.
  SHVPAR s = Par("1 2 3", "grey,full");
  ASSERT_EQ(0, HVH2Cut(&s, &c, 0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(0.75 - 0.25 * i, c.cv[static_cast<std::size_t>(i)].sAttr.dRGB[0]);
    EXPECT_DOUBLE_EQ(0.75 - 0.25 * i, c.cv[static_cast<std::size_t>(i)].sAttr.dRGB[2]);
  }
  EXPECT_EQ(0x11, c.mode);

  s = Par("1 2 3 4 5 6 7", "multi");
  ASSERT_EQ(0, HVH2Cut(&s, &c, 0));
  EXPECT_EQ(1, c.cv[0].sAttr.dRGB[2]);  // b
  EXPECT_EQ(0, c.cv[0].sAttr.iRGB[0]);
  EXPECT_EQ(1, c.cv[3].sAttr.dRGB[0]);  // rg
  EXPECT_EQ(1, c.cv[3].sAttr.dRGB[1]);
  EXPECT_EQ(0, c.cv[3].sAttr.iRGB[2]);
  EXPECT_EQ(1, c.cv[6].sAttr.dRGB[2]);  // repeats

  // Widths and strings go to the items in order; beyond them line modes and
  // widths repeat, colours do not.
  s = Par("0 10 20;0.05 dr(1) 0.02 label");
  // Both widths are multiplied by the line width parameter: 0.05 * 2 = 0.1 and 0.02 * 2 = 0.04.
  // The third level has no width of its own and wraps round to the first.
  s.dV[kPdLineWidth] = 2;
  ASSERT_EQ(0, HVH2Cut(&s, &c, 0));
  EXPECT_DOUBLE_EQ(0.1, c.cv[0].sAttr.dLWidth);
  EXPECT_DOUBLE_EQ(0.04, c.cv[1].sAttr.dLWidth);
  EXPECT_DOUBLE_EQ(0.1, c.cv[2].sAttr.dLWidth);
  EXPECT_EQ(1, c.cv[0].sAttr.dRGB[0]);
  EXPECT_EQ(0, c.cv[1].sAttr.iRGB[0]);
  for (const SHVCUTV& v : c.cv) EXPECT_EQ(2, v.sAttr.iLMode);

  struct Mode {
    int iMode2D, iZArea, iWant;
  };
  for (const Mode& m : {Mode{1, 0, 2}, Mode{2, 1, 0x1003}, Mode{3, 0, 0x21}}) {
    // The parameters are rebuilt for each row, so a mode or area flag cannot leak into the next
    // one.
    s = Par("1");
    s.iV[kPiMode2D] = m.iMode2D;
    s.iV[kPiZArea] = m.iZArea;
    ASSERT_EQ(0, HVH2Cut(&s, &c, 0));
    EXPECT_EQ(m.iWant, c.mode) << m.iMode2D;
  }
}

// A refused text is reported in one line that names the parameter and the
// part of it at fault; the 1D form says the same.
TEST(HVCut, RefusalNamesThePart) {
  struct Case {
    const char *cCuts, *cColour;
    int iWant;
    const char* cLine;
  };
  const Case cCases[] = {
      {"1 x 3;", "", -kHvErrCutItem, "<E> CUTS '1 x 3': invalid cut item\n"},
      {"1 2;0.1 r qq", "", -kHvErrCutItem, "<E> CUTS 'qq': invalid cut item\n"},
      {"1 2;r(y)", "", -kHvErrConversion, "<E> CUTS 'r(y)': conversion error\n"},
      {"1 2", "grey zz", -kHvErrColour2D, "<E> 2DCOLOUR 'zz': invalid 2D-colour item\n"},
  };
  for (const Case& c : cCases) {
    SHVPAR s = Par(c.cCuts, c.cColour);
    SHVH2CUT h;
    SHVHXCUT x;
    test::FdCapture sErr(2);
    EXPECT_EQ(c.iWant, HVH2Cut(&s, &h, 0)) << c.cCuts;
    EXPECT_EQ(c.iWant, HVHXCut(&s, &x, 0)) << c.cCuts;
    EXPECT_EQ(std::string(c.cLine) + c.cLine, sErr.Text()) << c.cCuts;
  }
}

TEST(HVCut, BadInputAndRecords) {
  SHVH2CUT c;
  // A bad word gives the same error index on either side of the semicolon, whether it stands among
  // the levels or among the items.
  SHVPAR s = Par("1 x 3;");
  EXPECT_EQ(-kHvErrCutItem, HVH2Cut(&s, &c, kHvCutQuiet));
  s = Par("1;2 q");
  EXPECT_EQ(-kHvErrCutItem, HVH2Cut(&s, &c, kHvCutQuiet));
  s = Par("1", "zz");
  EXPECT_EQ(-kHvErrColour2D, HVH2Cut(&s, &c, kHvCutQuiet));
  EXPECT_EQ(-kHvErrCutCount2D, HVH2CutAlloc(0, &c, 0));
  EXPECT_EQ(-kHvErrPointer, HVH2Cut(nullptr, &c, kHvCutQuiet));

  // The 1D form builds the same list.
  SHVHXCUT x;
  // Items are bound to levels in the order typed and move with them when the list is sorted, so r
  // stays with 3, now at index 1.
  s = Par("3 1;r");
  ASSERT_EQ(0, HVHXCut(&s, &x, 0));
  ASSERT_EQ(2u, x.cv.size());
  EXPECT_EQ(1, x.cv[0].dVal);
  EXPECT_EQ(1, x.cv[1].sAttr.dRGB[0]);  // the item given first went to 3
  SHVHXCUT y;
  // The copy must own its entries: clearing x afterwards may not change y. HVHXCutInit resets the
  // values but keeps the two entries, so index 1 is still valid.
  ASSERT_EQ(0, HVHXCutDup(&x, &y, 0));
  ASSERT_EQ(0, HVHXCutInit(&x, 0));
  EXPECT_EQ(0, x.cv[1].dVal);
  EXPECT_EQ(3, y.cv[1].dVal);
}

}  // namespace
}  // namespace hv
