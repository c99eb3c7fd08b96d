// 1D data blocks read from small plot files: pairing of columns into blocks,
// errors, stacking, missing values, computed columns, rebinning and limits.
#include "plot/hvh1.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cmd/interrupt.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"
#include "support/watchdog.h"
#include "util/trace.h"

namespace hv {
namespace {

class PlotH1 : public test::PlotRuntime {
 protected:
  int Read(const std::string& cText) {
    const std::string cPath = File("f.hv", cText);
    SHVREADARGS sArgs;
    sArgs.cFile = cPath.c_str();
    test::FdCapture sErr(2);
    const int iRc = HVreadFile(sArgs, 0);
    cErr = sErr.Text();
    return iRc;
  }
  const SHVH1& H1() const { return sHV.lH1.front(); }
  // Column iArr of block iBlk over its display rows.
  std::vector<double> Col(std::size_t iBlk, int iArr) const {
    std::vector<double> v;
    const SHVH1BLK& b = H1().sBlk.at(iBlk);
    for (long i = 0; i < b.nDisp; ++i) v.push_back(HVH1Val(b, iArr, i));
    return v;
  }
  using V = std::vector<double>;
};

TEST_F(PlotH1, Pairing) {
  // Two blocks share x; y1 has symmetric errors, y2 none; "--" drops the
  // row from the block of y2 only.
  ASSERT_EQ(0, Read("H: x y1 d1 y2\n1 10 1 5\n2 20 2 --\n3 30 3 7\n")) << cErr;
  ASSERT_EQ(2u, H1().sBlk.size());
  EXPECT_EQ((V{1, 2, 3}), Col(0, kH1AX));
  EXPECT_EQ((V{1, 2, 3}), Col(0, kH1AYUp));
  EXPECT_EQ((V{1, 2, 3}), Col(0, kH1AYLow));
  EXPECT_EQ((V{1, 3}), Col(1, kH1AX));
  EXPECT_EQ((V{5, 7}), Col(1, kH1AY));
  EXPECT_EQ((V{0, 0}), Col(1, kH1AYUp));

  // y before x still finds its x; errors in percent of the data.
  ASSERT_EQ(0, Read("H: y x d+% d-% s\n200 1 5 10 3\n")) << cErr;
  ASSERT_EQ(1u, H1().sBlk.size());
  EXPECT_EQ((V{1}), Col(0, kH1AX));
  EXPECT_EQ((V{0.05}), Col(0, kH1AXUp));  // the D columns after x are x's
  ASSERT_EQ(0, Read("H: x y d+% d-% s\n1 200 5 10 3\n")) << cErr;
  EXPECT_EQ((V{10}), Col(0, kH1AYUp));
  EXPECT_EQ((V{20}), Col(0, kH1AYLow));
  EXPECT_EQ((V{3}), Col(0, kH1AS));

  // Stacking on the nearest preceding y-like block.
  ASSERT_EQ(0, Read("H: x y a m\n1 2 3 4\n")) << cErr;
  ASSERT_EQ(3u, H1().sBlk.size());
  EXPECT_EQ((V{5}), Col(1, kH1AY));
  EXPECT_EQ((V{20}), Col(2, kH1AY));
  EXPECT_EQ(-kHvErrSourceColumn, Read("H: x a y\n1 2 3\n"));
}

TEST_F(PlotH1, RowsAndNumbers) {
  // Several rows per line, one source column (every value a row), missing
  // markers of every spelling, exponent forms.
  ASSERT_EQ(0, Read("H: (7)x y\n1 2;3\n 4 ; 5\n")) << cErr;
  EXPECT_EQ((V{1, 2, 3, 4, 5}), Col(0, kH1AY));
  ASSERT_EQ(0, Read("H: x y\n1 --\n2 INF\n3 nan\n4 NaNQ\n5 nans\n6 nan0.000000\n7 1D3\n"
                    "8 -2.5e-3\n9 1e-320\n10 +.5\n"))
      << cErr;
  EXPECT_EQ((V{7, 8, 9, 10}), Col(0, kH1AX));
  EXPECT_EQ((V{1000, -0.0025, 1e-320, 0.5}), Col(0, kH1AY));
  EXPECT_GT(Col(0, kH1AY)[2], 0);  // a subnormal, not 0
  // Fields beyond the header's columns are ignored, numbers or not.
  ASSERT_EQ(0, Read("H: x y\n1 2 3\n4 5 six 7; 8 9\n")) << cErr;
  EXPECT_EQ((V{1, 4, 8}), Col(0, kH1AX));
  EXPECT_EQ((V{2, 5, 9}), Col(0, kH1AY));

  struct Bad {
    const char* cText;
    int iRc;
    int iLine;
  };
  const Bad cBad[] = {
      {"H: x y\n1 2\n3\n", -kHvErrDataCount, 3},    {"H: x y\n1 2 3; 4\n", -kHvErrDataCount, 2},
      {"H: x y\n1 2\n3 x\n", -kHvErrConversion, 3}, {"H: x y\n1 1e400\n", -kHvErrConversion, 2},
      {"H: x y\n1 1e-400\n", -kHvErrConversion, 2}, {"H: x y\n1 infinity\n", -kHvErrConversion, 2},
      {"H: x y\n1 0x10\n", -kHvErrConversion, 2},   {"H: (1)x\n2\n", -kHvErrNoDataColumn, 2},
      {"H: x y\nX: none\n", -kHvErrNoRows, 1},      {"H: x y,r(\n1 2\n", -kHvErrConversion, 1},
  };
  ASSERT_EQ(0, Read("H: x y\n1 2\n")) << cErr;
  for (const Bad& c : cBad) {
    EXPECT_EQ(c.iRc, Read(c.cText)) << c.cText << cErr;
    EXPECT_NE(std::string::npos, cErr.find("    Line " + std::to_string(c.iLine) + "\n"))
        << c.cText << cErr;
    ASSERT_EQ(1u, sHV.lH1.size());  // the good read before stays
    EXPECT_EQ("H: x y", H1().cName);
  }
}

TEST_F(PlotH1, ComputedColumns) {
  ASSERT_EQ(0, Read("H: (1 TO 10)x (x*x)y\n")) << cErr;
  EXPECT_EQ(10, H1().sBlk[0].nRows);
  EXPECT_EQ(100, Col(0, kH1AY)[9]);

  // A chain defined out of order, a polynomial of a column, a constant.
  ASSERT_EQ(0, Read("H: x (y2+1)y3 y (y*2)y2 (POL(x;1 2 3))y4 (POL(x;0 1,log))y5 (5)y6\n"
                    "1 1\n10 2\n"))
      << cErr;
  EXPECT_EQ((V{3, 5}), Col(0, kH1AY));
  EXPECT_EQ((V{6, 321}), Col(3, kH1AY));
  EXPECT_EQ((V{1, 10}), Col(4, kH1AY));
  EXPECT_EQ((V{5, 5}), Col(5, kH1AY));

  // A division by 0 makes that row missing, with a warning.
  ASSERT_EQ(0, Read("H: x (1/x)y\n0\n2\n4\n")) << cErr;
  EXPECT_EQ((V{0.5, 0.25}), Col(0, kH1AY));
  EXPECT_NE(std::string::npos, cErr.find("<W> hvh1colxpr: 1 value of '1/x' undefined")) << cErr;

  struct Bad {
    const char* cText;
    int iRc;
  };
  const Bad cBad[] = {
      {"H: x (y2)y (y)y2\n1\n", -kHvErrH1Recursive},
      {"H: x (x+)y\n1\n", -kHvErrSyntax},
      {"H: x (z9+1)y\n1\n", -kHvErrSourceColumn},
      {"H: x y*2 y*3\n1 2 3\n", -kHvErrColumnName},
      {"H: x y*)\n1 2\n", -kHvErrModifier},
      {"H: (1 2 3)x (1 2)y\n", -kHvErrRowCount},
      {"H: x (POL(q;1))y\n1\n", -kHvErrSourceColumn},
      {"H: x (POL(x;1,log))y\n-1\n", -kHvErrMathArg},
      {"H: x q\n1 2\n", -kHvErrSyntax},
      {"H: x y_\n1 2\n", -kHvErrBadChar},
      {"H: y d\n1 2\n", -kHvErrNoXColumn},
      {"H: x z\n1 2\n", -kHvErrNoYColumn},
      {"H: x d\n1 2\n", -kHvErrNoDataColumn},
  };
  for (const Bad& c : cBad) EXPECT_EQ(c.iRc, Read(c.cText)) << c.cText << cErr;
}

// Counts in a short file that multiply into huge arrays: a range that gives
// the row count, a repeat factor, rows that cannot be complete for a wide
// header, computed columns times rows. Each read is refused before the
// memory is taken (a watchdog ends the read that takes it), with the limit
// named, and the session stays as it was.
TEST_F(PlotH1, HugeCountsAreRefused) {
  auto Repeat = [](const std::string& c, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += c;
    return s;
  };
  auto Numbered = [](const std::string& c, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += c + std::to_string(i);
    return s;
  };
  // x+x, (x+x)+(x+x), ...: 2^k leaves.
  std::function<std::string(int)> Balanced = [&](int k) -> std::string {
    if (k == 0) return "x";
    const std::string c = Balanced(k - 1);
    return "(" + c + ")+(" + c + ")";
  };
  struct Case {
    std::string cText;
    int iRc;
    std::string cErr;
  };
  const std::string cTooLarge =
      "<SYS> 'H:'-block (more than 134217728 values): Cannot allocate memory\n";
  const Case cCases[] = {
      {"H: (1 TO 1e12)x (x)y\n", -kHvErrSystem,
       "<SYS> 1 TO 1e12 (more than 16777216 values): Cannot allocate memory\n"},
      {"H: ((2000000000)1)x (x)y\n", -kHvErrSystem,
       "<SYS> (2000000000)1 (more than 16777216 values): Cannot allocate memory\n"},
      // 4000 source columns and 100000 rows of one field each.
      {"H: x" + Repeat(" y", 3999) + "\n" + Repeat("1;", 100000) + "\n", -kHvErrDataCount,
       "<E> hvh1col: # of data inconsistent with header\n"},
      // 100000 rows, 2000 computed columns.
      {"H: x" + Numbered(" (1)y", 2000) + "\n" + Repeat("1 ", 100000) + "\n", -kHvErrSystem,
       cTooLarge},
      // An expression of half a million operators over 1024 rows: a buffer
      // of 512 values for each when it is evaluated.
      {"H: x (" + Balanced(19) + ")y\n" + Repeat("1 ", 1024) + "\n", -kHvErrSystem, cTooLarge},
      // 970000 blocks of a row each: a kilobyte a block.
      {"H: x" + Repeat(" y", 970000) + "\n" + Repeat("1 ", 970001) + "\n", -kHvErrSystem,
       cTooLarge},
      // Columns beyond what a line may have.
      {"H: x" + Repeat(" y", 1048576) + "\n", -kHvErrSystem,
       "<SYS> 'H:'-line (more than 1048576 columns): Cannot allocate memory\n"},
  };
  ASSERT_EQ(0, Read("H: x y\n1 2\n")) << cErr;
  for (const Case& c : cCases) {
    const test::SWatched s = test::RunWatched(
        [&] {
          const int iRc = Read(c.cText);
          std::fputs(cErr.c_str(), stderr);
          // The session read before stays.
          return sHV.lH1.size() == 1 && H1().cName == "H: x y" ? -iRc : 100;
        },
        std::size_t{1} << 30, 60);
    const std::string cHead = c.cText.substr(0, 40), cMsg = s.cErr.substr(0, 200);
    EXPECT_FALSE(s.bMemory) << cHead;
    EXPECT_FALSE(s.bTime) << cHead;
    EXPECT_EQ(-c.iRc, s.iExit) << cHead << "\n" << cMsg;
    EXPECT_EQ(0u, s.cErr.find(c.cErr)) << cHead << "\n" << cMsg;
  }
}

// A line of 150000 columns, a chain of 100000 computed columns each
// computed from the next, long modifiers on many columns: built in a time
// that grows with the line, not with its square, in memory that does not
// grow with the columns times the operators (a watchdog ends a build that
// does not), and without a recursion as deep as the chain.
TEST_F(PlotH1, LongLinesBuildInLinearTime) {
  struct Case {
    std::string cText;
    std::size_t nBlk;
    double dLastY;  // the last row's y of the first block
  };
  std::string cWide = "H: x";
  for (int i = 0; i < 150000; ++i) cWide += " y";
  for (int r = 1; r <= 4; ++r) {
    const std::string cValue = " " + std::to_string(10 * r);
    cWide.append("\n").append(std::to_string(r));
    for (int i = 0; i < 150000; ++i) cWide += cValue;
  }
  std::string cChain = "H: x";
  for (int i = 1; i < 100000; ++i)
    cChain.append(" (y").append(std::to_string(i + 1)).append("+1)y").append(std::to_string(i));
  cChain += " (x)y100000\n1\n2\n";
  // 300 columns with modifiers of 999 operators each, over 512 rows: their
  // trees' buffers (4 MB each) are freed once the values are taken.
  std::string cMods = "H: x";
  for (int i = 1; i <= 300; ++i) {
    cMods.append(" y").append(std::to_string(i));
    for (int k = 0; k < 999; ++k) cMods += "*1";
  }
  for (int r = 1; r <= 512; ++r) {
    cMods.append("\n").append(std::to_string(r));
    for (int i = 0; i < 300; ++i) cMods += " 7";
  }
  const Case cCases[] = {
      {cWide + "\n", 150000, 40}, {cChain, 100000, 100001}, {cMods + "\n", 300, 7}};
  for (const Case& c : cCases) {
    const test::SWatched s = test::RunWatched(
        [&] {
          if (Read(c.cText) != 0) {
            std::fputs(cErr.substr(0, 200).c_str(), stderr);
            return 1;
          }
          const SHVH1& h = H1();
          if (h.sBlk.size() != c.nBlk) return 2;
          return Col(0, kH1AY).back() == c.dLastY ? 0 : 3;
        },
        std::size_t{1} << 30, 60);
    EXPECT_FALSE(s.bTime) << c.nBlk;
    EXPECT_FALSE(s.bMemory) << c.nBlk;
    EXPECT_EQ(0, s.iExit) << c.nBlk << " " << s.cErr;
  }
}

// Each stage of the build asks at an interrupt: answered "no", it ends with
// Interrupted and the next try goes through; a terminating signal ends the
// session there.
TEST_F(PlotH1, BuildPollsTheInterrupt) {
  SHVH1 s;
  SHVPAR sPar = sHVPDef();
  sPar.iV[kPiBin] = 2;
  const std::function<int()> fStage[] = {
      [&] { return HVH1Col(&s, "x (x*2)y1 y2 a", 0); },
      [&] {
        int iRc = HVH1ColData(&s, "1 2 3;4 5 6", kHvPassDeclare, 0);
        if (iRc == 0) iRc = HVH1ColDataAlloc(&s, 0);
        if (iRc == 0) iRc = HVH1ColData(&s, "1 2 3;4 5 6", kHvPassFill, 0);
        return iRc == 0 ? HVH1ColMod(&s, 0) : iRc;
      },
      [&] { return HVH1Blk(&s, 0); },
      [&] { return HVH1Bin(&s, &sPar, 0); },
  };
  int iStage = 0;
  for (const auto& f : fStage) {
    {
      iCmdBreak = 1;
      test::StdinFeed sIn("n\n");
      test::FdCapture sOut(1);
      EXPECT_THROW((void)f(), Interrupted) << iStage;
      EXPECT_EQ("--- HVbreak ---\n<W> terminate session (y/n)? ", sOut.Text()) << iStage;
    }
    EXPECT_EQ(0, iCmdBreak);
    ASSERT_EQ(0, f()) << iStage;
    ++iStage;
  }
  ASSERT_EQ(3u, s.sBlk.size());
  EXPECT_EQ(1, s.sBlk[2].nDisp);  // rebinned
  EXPECT_EXIT(
      {
        iCmdTerm = SIGTERM;
        (void)HVH1Blk(&s, 0);
        std::exit(0);
      },
      testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST_F(PlotH1, Rebinning) {
  // A second block shares x (and its order) with the first; its row with
  // a missing value is dropped, so its x is its own.
  std::string cRows = "H: x y d y2 y3\n";
  for (int i = 10; i >= 1; --i)
    cRows += std::to_string(i) + " " + std::to_string(i) + " 1 " + std::to_string(10 * i) +
             (i == 4 ? " --\n" : " 0\n");
  ASSERT_EQ(0, Read(cRows)) << cErr;
  SHVPAR sPar = sHVPDef();
  sPar.iV[kPiBin] = 3;
  sHV.iFlags |= kHvPerBin;
  ASSERT_EQ(0, HVH1Bin(&sHV.lH1.front(), &sPar, 0));
  // Sorted by x, groups of 3, the last of one row: means of x, sums of y.
  EXPECT_EQ((V{2, 5, 8, 10}), Col(0, kH1AX));
  EXPECT_EQ((V{6, 15, 24, 10}), Col(0, kH1AY));
  EXPECT_EQ((V{60, 150, 240, 100}), Col(1, kH1AY));
  EXPECT_EQ((V{2, 6, 9}), Col(2, kH1AX));
  EXPECT_DOUBLE_EQ(std::sqrt(3.0), Col(0, kH1AYUp)[0]);
  EXPECT_EQ(1, Col(0, kH1AYUp)[3]);
  // Per channel: y and its errors divided by the group size.
  sHV.iFlags &= ~kHvPerBin;
  ASSERT_EQ(0, HVH1Bin(&sHV.lH1.front(), &sPar, 0));
  EXPECT_EQ((V{2, 5, 8, 10}), Col(0, kH1AY));
  EXPECT_DOUBLE_EQ(std::sqrt(3.0) / 3, Col(0, kH1AYUp)[0]);
  // Factor 1 gives the rows as read again.
  sPar.iV[kPiBin] = 1;
  ASSERT_EQ(0, HVH1Bin(&sHV.lH1.front(), &sPar, 0));
  EXPECT_EQ(10, H1().sBlk[0].nDisp);
  EXPECT_EQ(10, Col(0, kH1AX)[0]);

  // A histogram: rows are bin edges; 5 edges (4 bins) by 2 give 3 edges.
  ASSERT_EQ(0, Read("H: x y,h\n0 1\n1 2\n2 3\n3 4\n4 0\n")) << cErr;
  sHV.iFlags |= kHvPerBin;
  sPar.iV[kPiBin] = 2;
  ASSERT_EQ(0, HVH1Bin(&sHV.lH1.front(), &sPar, 0));
  EXPECT_EQ((V{0, 2, 4}), Col(0, kH1AX));
  EXPECT_EQ((V{3, 7}), (V{Col(0, kH1AY)[0], Col(0, kH1AY)[1]}));
  // By 3 (no divisor of 4 bins): bins 0-3 and 3-4.
  sPar.iV[kPiBin] = 3;
  ASSERT_EQ(0, HVH1Bin(&sHV.lH1.front(), &sPar, 0));
  EXPECT_EQ((V{0, 3, 4}), Col(0, kH1AX));
  EXPECT_EQ(6, Col(0, kH1AY)[0]);
  EXPECT_EQ(4, Col(0, kH1AY)[1]);

  // Every code drawn as a histogram rebins its rows as bin edges; lines,
  // bars, splines and a histogram drawn with error bars (O) as points.
  struct Repr {
    const char* cAttr;
    V dX;
  };
  const V dEdges{0, 2, 4}, dPoints{0.5, 2.5, 4};
  const Repr cRepr[] = {{"h", dEdges},  {"hh", dEdges},  {"e", dEdges},  {"i", dEdges},
                        {"ii", dEdges}, {"a", dEdges},   {"c", dEdges},  {"ac", dEdges},
                        {"j", dEdges},  {"k", dEdges},   {"jk", dEdges}, {"ef", dEdges},
                        {"l", dPoints}, {"u", dPoints},  {"v", dPoints}, {"w", dPoints},
                        {"s", dPoints}, {"ho", dPoints}, {"f", dPoints}};
  sPar.iV[kPiBin] = 2;
  for (const Repr& r : cRepr) {
    ASSERT_EQ(0, Read(std::string("H: x y,") + r.cAttr + "\n0 1\n1 2\n2 3\n3 4\n4 0\n"))
        << r.cAttr << cErr;
    ASSERT_EQ(0, HVH1Bin(&sHV.lH1.front(), &sPar, 0));
    EXPECT_EQ(r.dX, Col(0, kH1AX)) << r.cAttr;
    EXPECT_EQ(3, Col(0, kH1AY)[0]) << r.cAttr;
  }
}

TEST_F(PlotH1, Limits) {
  ASSERT_EQ(0, Read("H: x d y d+ d- b\n1 0.5 -2 1 3 100\n4 1 10 2 1 -100\n")) << cErr;
  const SHVH1& s = H1();
  // Data limits: value minus lower and plus upper error; B blocks not counted.
  EXPECT_EQ(0.5, s.dLimData[0]);
  EXPECT_EQ(5, s.dLimData[1]);
  EXPECT_EQ(-5, s.dLimData[2]);
  EXPECT_EQ(12, s.dLimData[3]);
  SHVPAR sPar = sHVPDef();
  sPar.iV[kPiScale + 1] = 1;  // log y
  ASSERT_EQ(0, HVH1LimRepr(&sHV.lH1.front(), &sPar, 0));
  EXPECT_EQ(9, s.dLimRepr[2]);  // -2 and -5 cannot be shown
  EXPECT_EQ(12, s.dLimRepr[3]);
  sPar.iV[kPiScale + 1] = 2;  // square root: -2 + 1 is not >= 0 either
  ASSERT_EQ(0, HVH1LimRepr(&sHV.lH1.front(), &sPar, 0));
  EXPECT_EQ(9, s.dLimRepr[2]);
}

TEST_F(PlotH1, SortAndTextForm) {
  ASSERT_EQ(0, Read("H: x y d\n3 30 1\n1 10 2\n")) << cErr;
  SHVH1BLK& b = sHV.lH1.front().sBlk[0];
  ASSERT_EQ(0, HVH1BlkSrt(&b, 0));
  EXPECT_EQ((V{1, 3}), Col(0, kH1AX));
  EXPECT_EQ((V{2, 1}), Col(0, kH1AYUp));
  const long n = HVH1BlkStr(&b, nullptr, 0);
  std::string s(static_cast<std::size_t>(n), '\0');
  ASSERT_EQ(n, HVH1BlkStr(&b, s.data(), 0));
  EXPECT_EQ("n: x d- d+ y,l d- d+ s\n1 0 0 10 2 2 1\n3 0 0 30 1 1 1\n", s);
  // The text form reads back to the same block.
  ASSERT_EQ(0, Read("H:" + s.substr(2))) << cErr;
  EXPECT_EQ((V{10, 30}), Col(0, kH1AY));
  EXPECT_EQ((V{2, 1}), Col(0, kH1AYLow));
}

}  // namespace
}  // namespace hv
