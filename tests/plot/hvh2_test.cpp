// 2D data blocks read from small plot files: column lists with their
// errors, computed axes and modifiers, the stored grid, arithmetic blocks,
// limits, rebinning, the text form, the value at a position, and their
// drawing (hidden blocks, isometric mode, the polygon of a B column).
#include "plot/hvh2.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/g2d.h"
#include "graphics/graphics.h"
#include "graphics/gtestutil.h"
#include "plot/hvdraw.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

using V = std::vector<double>;

class PlotH2 : public test::PlotRuntime {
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
  SHVH2& H2(std::size_t k = 0) {
    auto it = sHV.lH2.begin();
    std::advance(it, static_cast<long>(k));
    return *it;
  }
  static V Arr(const SHVH2BLK& b, int iArr) { return V(b.pD[iArr], b.pD[iArr] + b.nD[iArr]); }
  std::string cErr;
};

// Column lists, rows and the grid they give: z of (x_i, y_j) at j + ny i.
struct GridCase {
  const char* cText;
  V dX, dY, dZ;
};
const GridCase cGrids[] = {
    {"H2: (x=0 to 2) (y=0 to 1) z\n1 2 3 4 5 6\n", {0, 1, 2}, {0, 1}, {1, 2, 3, 4, 5, 6}},
    // y before x: the rows run with x fastest and are transposed.
    {"H2: (y=0 to 1) (x=0 to 2) z\n1 2 3 4 5 6\n", {0, 1, 2}, {0, 1}, {1, 4, 2, 5, 3, 6}},
    {"H2: (y=0 to 1) (x=0 to 1) z\n1 2 3 4\n", {0, 1}, {0, 1}, {1, 3, 2, 4}},
    {"H2: (y=0 to 1) (x=0 to 2) z*10\n1 2 3 4 5 6\n", {0, 1, 2}, {0, 1}, {10, 40, 20, 50, 30, 60}},
    // The axis form makes the z column itself; rows split by ";" and lines.
    {"H2: X=0 to 2; Y=0 to 1\n1 2 3;4\n5 6\n", {0, 1, 2}, {0, 1}, {1, 2, 3, 4, 5, 6}},
    {"H2(a) Y=5;X=1 to 2\n7 8\n", {1, 2}, {5}, {7, 8}},
    // Number vectors in rows: a range, a repeat factor, a trailing comma,
    // "-inf" (missing), the exponent letter D.
    {"H2: (x=0 to 1) (y=0 to 2) z\n0 to 2\n(2)7, 1D1,\n", {0, 1}, {0, 1, 2}, {0, 1, 2, 7, 7, 10}},
    {"H2: (x=0 to 1) (y=0) z\n-inf +2\n", {0, 1}, {0}, {-DBL_MAX, 2}},
    // Modifiers, a polynomial of an ignored n column, an expression of
    // another axis, a single value, a z modifier.
    {"H2: (x=0 to 2)*0.5+1 (y=2) z\n1 2 3\n", {1, 1.5, 2}, {2}, {1, 2, 3}},
    {"H2: (n=0 to 2) (x=POL=(n; 1 2)) (y=0) z\n1 2 3\n", {1, 3, 5}, {0}, {1, 2, 3}},
    {"H2: (x=POL=(n; 0 1; ylog)) (n=1 to 2) (y=x*2) z*2\n1 2 3 4\n",
     {10, 100},
     {20, 200},
     {2, 4, 6, 8}},
    // A grid of one column: read as it is; the display has no cells to draw.
    {"H2: (x=5) (y=0 to 2) z\n1 2 3\n", {5}, {0, 1, 2}, {1, 2, 3}},
};

TEST_F(PlotH2, ColumnListsAndGrid) {
  for (const GridCase& c : cGrids) {
    ASSERT_EQ(0, Read(c.cText)) << c.cText << cErr;
    EXPECT_EQ("", cErr) << c.cText;
    ASSERT_EQ(1u, H2().sBlk.size()) << c.cText;
    const SHVH2BLK& b = H2().sBlk[0];
    EXPECT_EQ(c.dX, Arr(b, kH2AX)) << c.cText;
    EXPECT_EQ(c.dY, Arr(b, kH2AY)) << c.cText;
    EXPECT_EQ(c.dZ, Arr(b, kH2AZ)) << c.cText;
  }
  // The z values of a plain block are the column's, not a copy.
  ASSERT_EQ(0, Read(cGrids[0].cText));
  EXPECT_EQ(H2().sCol[2].dVal.data(), H2().sBlk[0].pD[kH2AZ]);
}

TEST_F(PlotH2, TextReplacementItem) {
  sHV.lVar.push_back({"$1", "(y=0 to 1)"});
  SHVH2 s;
  ASSERT_EQ(0, HVH2Col(&s, "(x=0 to 2) $1 z", 0));
  ASSERT_EQ(3u, s.sCol.size());
  EXPECT_EQ("y", s.sCol[1].cName);
  EXPECT_EQ("0 to 1", s.sCol[1].cExpr);
  // An unknown name is replaced by nothing.
  ASSERT_EQ(0, HVH2Col(&s, "(x=0 to 2) $9(y=1) z", 0));
  EXPECT_EQ(3u, s.sCol.size());
}

// Bad input: the message, the line it names, and the session as it was.
struct BadCase {
  const char* cText;
  int iRc;
  int iLine;
};
const BadCase cBad[] = {
    {"H2: X=0 to 2\n", -kHvErrSyntax, 1},
    {"H2: (x=0 to 2) (y=0 to 1) zz\n", -kHvErrSyntax, 1},
    {"H2: (x=0 to 2) (y=0 to 1) z w\n", -kHvErrBadChar, 1},
    {"H2: (x=0 to 2) (y=0 to 1 z\n", -kHvErrSyntax, 1},
    {"H2: (x=0 to 2) (y=1+) z\n", -kHvErrSyntax, 1},
    {"H2: (x=0 to 2)*+ (y=1) z\n", -kHvErrModifier, 1},
    {"H2: (x=0 to 2) (y=0 to 1) z (z=1)\n", -kHvErrH2MaxZ, 1},
    {"H2:\n", -kHvErrH2NoData, 1},
    {"H2: (x=0 to 2) (y=0 to 1) z\n1 2 3 4 5\n", -kHvErrCount2D, 1},
    {"H2: (x=0 to 2) z\n1 2 3\n", -kHvErrH2NoY, 1},
    {"H2: (y=0 to 2) z\n1 2 3\n", -kHvErrH2NoX, 1},
    {"H2: (x=0 to 2) (y=0)\n", -kHvErrH2NoZ, 1},
    {"H2: (q=0 to 2) (x=0 to 2) (y=0) z\n1 2 3\n", -kHvErrH2ColumnType, 1},
    {"H2: (x=0 to 2) (X=1 to 3) (y=0) z\n1 2 3\n", -kHvErrH2ColumnName, 1},
    {"H2: (x=x*2) (y=0 to 1) z\n1 2\n", -kHvErrH2Recursive, 1},
    {"H2: (x=w*2) (y=0) z\n1\n", -kHvErrH2Source, 1},
    {"H2: (x=POL=(n; 1 2; xlog)) (n=-1 to 1) (y=0) z\n1 2 3\n", -kHvErrMathArg, 1},
    {"H2: (x=0 to 2) (y=0) (z=x*x)\n1 2 3\n", -kHvErrH2NoData, 2},
    // Non-finite and unreadable z values.
    {"C: t\nH2: (x=0 to 2) (y=0) z\n1 nan 3\n", -kHvErrConversion, 3},
    {"H2: (x=0 to 2) (y=0) z\n1 1e999 3\n", -kHvErrConversion, 2},
    {"H2: (x=0 to 2) (y=0) z\n1 2 ,\n;,\n", -kHvErrConversion, 3},
    // A range in a row that would fill memory.
    {"H2: (x=0 to 2) (y=0) z\n0 to 1e12\n", -kHvErrSystem, 2},
};

TEST_F(PlotH2, BadInputKeepsTheSession) {
  for (const BadCase& c : cBad) {
    ASSERT_EQ(0, Read("kept\nH2(old) X=1 to 2;Y=1\n3 4\n")) << cErr;
    EXPECT_EQ(c.iRc, Read(c.cText)) << c.cText << cErr;
    EXPECT_NE(std::string::npos, cErr.find("    Line " + std::to_string(c.iLine) + "\n"))
        << c.cText << cErr;
    EXPECT_NE(std::string::npos, cErr.find("    File ")) << c.cText << cErr;
    ASSERT_EQ(1u, sHV.lH2.size()) << c.cText;
    EXPECT_EQ("old", H2().cName);
    EXPECT_EQ((V{3, 4}), Arr(H2().sBlk.at(0), kH2AZ));
  }
  // The message names the failing column for a name given twice.
  ASSERT_EQ(-kHvErrH2ColumnName, Read("H2: (x=0 to 2) (X=1 to 3) (y=0) z\n1 2 3\n"));
  EXPECT_NE(std::string::npos, cErr.find("X': column name not unique in 'H2:'-line")) << cErr;
}

TEST_F(PlotH2, Arithmetic) {
  const std::string cOps =
      "H2(a) X=0 to 1;Y=0 to 1\n4 6 -inf 8\n"
      "N2(b) X=0 to 1;Y=0 to 1\n2 0 1 4\n";
  struct Case {
    const char* cBlock;
    V dZ;
  };
  const Case cCases[] = {{"H2(a+b)", {6, 6, -DBL_MAX, 12}},
                         {"H2(a - B)", {2, 6, -DBL_MAX, 4}},
                         {"H2(a*b)", {8, 0, -DBL_MAX, 32}},
                         {"H2(a/b)", {2, -DBL_MAX, -DBL_MAX, 2}}};
  for (const Case& c : cCases) {
    ASSERT_EQ(0, Read(cOps + c.cBlock + "\n")) << c.cBlock << cErr;
    const SHVH2BLK& r = H2(2).sBlk.at(0);
    EXPECT_EQ(c.dZ, Arr(r, kH2AZ)) << c.cBlock;
    EXPECT_EQ((V{0, 1}), Arr(r, kH2AX));
    EXPECT_NE(H2(0).sBlk[0].pD[kH2AX], r.pD[kH2AX]);  // copies
  }
  EXPECT_EQ(-kHvErrH2Operands, Read(cOps + "H2(c) X=0 to 2;Y=0\n1 2 3\nH2(a-c)\n"));
  EXPECT_NE(std::string::npos, cErr.find("H2() operands do not match")) << cErr;
}

TEST_F(PlotH2, Limits) {
  ASSERT_EQ(0, Read("H2: (x=3 to 1) (y=0 to 1) z\n5 -inf -2 7 1 0\n")) << cErr;
  const double* d = H2().dLimData;
  EXPECT_EQ((V{1, 3, 0, 1, -2, 7}), V(d, d + 6));
  double dLim[6] = {2, 2.5, -1, 0.5, 0, 100};
  ASSERT_EQ(0, HVH2LimRepr(&H2(), dLim, 0));
  EXPECT_EQ((V{1, 3, -1, 1, -2, 100}), V(dLim, dLim + 6));
  // A node without data leaves the limits untouched.
  const double dKeep[6] = {1, 2, 3, 4, 5, 6};
  std::copy(dKeep, dKeep + 6, dLim);
  SHVH2 sEmpty;
  ASSERT_EQ(0, HVH2LimRepr(&sEmpty, dLim, 0));
  EXPECT_EQ(V(dKeep, dKeep + 6), V(dLim, dLim + 6));
  EXPECT_EQ(-kHvErrPointer, HVH2LimRepr(nullptr, dLim, 0));
}

TEST_F(PlotH2, Rebinning) {
  // 5 x 3 values by 2 x 2: x the 1st, 3rd and 5th, y the 1st and 3rd;
  // z the means of groups of up to 4 values, a missing one left out.
  ASSERT_EQ(0, Read("H2: (x=0 to 4) (y=10 to 12) z\n"
                    "1 2 3\n4 5 6\n7 8 9\n10 11 -inf\n13 14 15\n"))
      << cErr;
  SHVPAR sPar = sHVPInit();
  sPar.iV[kPiBin] = 2;
  sPar.iV[kPiBin + 1] = 2;
  ASSERT_EQ(0, HVH2Bin(&H2(), &sPar, 0));
  const SHVH2BLK& b = H2().sBlk[0];
  EXPECT_EQ((V{0, 2, 4}), Arr(b, kH2AX));
  EXPECT_EQ((V{10, 12}), Arr(b, kH2AY));
  EXPECT_EQ((V{3, 4.5, 9, 9, 13.5, 15}), Arr(b, kH2AZ));
  double dLim[6] = {DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX};
  ASSERT_EQ(0, HVH2LimRepr(&H2(), dLim, 0));
  EXPECT_EQ(4, dLim[1]);
  EXPECT_EQ(15, dLim[5]);
  // Sums per bin; only x binned.
  sPar.iV[kPiBin + 1] = -1;
  ASSERT_EQ(0, HVH2Bin(&H2(), &sPar, kH2BinSum));
  EXPECT_EQ((V{10, 11, 12}), Arr(b, kH2AY));
  EXPECT_EQ((V{5, 7, 9, 17, 19, 9, 13, 14, 15}), Arr(b, kH2AZ));
  // Factors 1 and 1 show the work arrays again.
  ASSERT_EQ(0, HVH2Bin(&H2(), &sHVPInit(), 0));
  EXPECT_EQ(15u, Arr(b, kH2AZ).size());
  EXPECT_EQ(b.pW[kH2AZ], b.pD[kH2AZ]);
}

TEST_F(PlotH2, TextFormReadsBack) {
  ASSERT_EQ(0, Read("H2: (x=0 to 3)*0.5+-1 (y=1 4 9) z\n"
                    "1 2 3 4 5 6 7 8 9 10 -inf 1234567\n"))
      << cErr;
  const SHVH2BLK& b = H2().sBlk[0];
  std::string c(static_cast<std::size_t>(HVH2BlkStr(&b, nullptr, kH2StrShown)), '\0');
  ASSERT_EQ(static_cast<long>(c.size()), HVH2BlkStr(&b, c.data(), kH2StrShown));
  // 1234567 needs seven digits: written with them, it reads back exactly.
  EXPECT_EQ(
      "h2: (x=0 to 3)*0.5+-1 (y= 1 4 9) z\n"
      " 1 2 3 4 5 6 7 8 9 10 -inf 1234567\n",
      c);
  const V dX = Arr(b, kH2AX), dY = Arr(b, kH2AY), dZ = Arr(b, kH2AZ);
  ASSERT_EQ(0, Read(c)) << cErr;
  EXPECT_EQ(dX, Arr(H2().sBlk[0], kH2AX));
  EXPECT_EQ(dY, Arr(H2().sBlk[0], kH2AY));
  EXPECT_EQ(dZ, Arr(H2().sBlk[0], kH2AZ));

  // Long rows break after 64 characters; a hidden block is "n2:".
  ASSERT_EQ(0, Read("H2: (x=0 to 39) (y=0) z\n0 to 39\n")) << cErr;
  c.assign(static_cast<std::size_t>(HVH2BlkStr(&H2().sBlk[0], nullptr, 0)), '\0');
  (void)HVH2BlkStr(&H2().sBlk[0], c.data(), 0);
  EXPECT_EQ(0u, c.find("n2: (x=0 to 39)*1+0 (y= 0) z\n 0 1 2"));
  std::size_t nLong = 0;
  for (std::size_t i = 0, j; (j = c.find('\n', i)) != std::string::npos; i = j + 1)
    nLong = std::max(nLong, j - i);
  EXPECT_LE(nLong, 70u);
  EXPECT_EQ('\n', c.back());
}

TEST_F(PlotH2, Position) {
  ASSERT_EQ(0, Read("H2: (x=0 2 6) (y=10 20) z\n1 2 3 4 5 6\n")) << cErr;
  struct Case {
    double dX, dY, dZ;
  };
  // Midpoints 1 and 4 in x, 15 in y; beyond them the outer cells.
  const Case cCases[] = {{-100, 0, 1}, {0.99, 15, 2}, {1, 14.9, 3}, {4, 30, 6}, {1e9, 1e9, 6}};
  for (const Case& c : cCases) {
    SHVPOS s{c.dX, c.dY, 0, 0};
    ASSERT_EQ(0, HVH2BlkPos(&H2().sBlk[0], &s, 0));
    EXPECT_EQ(kHvPos2D, s.iKind) << c.dX << " " << c.dY;
    EXPECT_EQ(c.dZ, s.dZ) << c.dX << " " << c.dY;
  }
  SHVPOS s;
  EXPECT_EQ(-kHvErrPointer, HVH2BlkPos(nullptr, &s, 0));
}

// ---- Drawing ------------------------------------------------------------------

// Notes polylines ("L") and fills ("F") with coordinates in cm, rounded.
class LogDevice final : public gtest::SilentDevice {
 public:
  std::string cLog;
  int Polyline(GWDW&, std::span<const double> d, bool, int) override { return Note("L", d); }
  int FillPolygon(GWDW&, std::span<const double> d, int) override { return Note("F", d); }

 private:
  int Note(const char* cOp, std::span<const double> d) {
    cLog += cOp;
    char c[32];
    for (double v : d) {
      std::snprintf(c, sizeof c, " %g", std::round(v * 1e3) / 1e3 + 0.0);
      cLog += c;
    }
    cLog += "\n";
    return 0;
  }
};

class PlotH2Disp : public PlotH2 {
 protected:
  void SetUp() override {
    PlotH2::SetUp();
    _pGHd = nullptr;
    ASSERT_EQ(0, _GInit(nullptr, 0));
  }
  void TearDown() override {
    _GTerm(_pGHd, 0);
    _pGHd = nullptr;
    PlotH2::TearDown();
  }
  // Reads cText and draws its 2D blocks into a fresh window whose logical
  // units are cm, with CUTS and the 2D mode given; returns the log.
  std::string Draw(const std::string& cText, const char* cCuts, int iMode) {
    EXPECT_EQ(0, Read(cText)) << cErr;
    const double dCm[4] = {0, 0, 10, 8};
    int iRc = 1;
    GWDW* pW = _GOpnWdw((cDir + "/w.eps").c_str(), "w", dCm, G_CM, &iRc);
    EXPECT_EQ(0, iRc);
    if (pW == nullptr) return "";
    LogDevice* p = gtest::ScaleOnDevice<LogDevice>(pW);
    sHV.pWdw = GWdwRef(pW);
    SHVPAR& s = *sHV.pPar;
    s.cS[kPsCuts] = cCuts;
    s.iV[kPiMode2D] = iMode;
    for (int a = 0; a < 3; ++a) {
      s.dV[kPdMin + a] = -100;
      s.dV[kPdMax + a] = 100;
    }
    test::FdCapture sMsg(2);
    iDispRc = HVH2Disp(0);
    cErr = sMsg.Text();
    return p->cLog;
  }
  int iDispRc = 0;
};

// A 3 x 3 grid with a peak of 3 in its centre, and a hidden block that
// would draw the same.
const char cPeak[] =
    "H2: (x=1 to 3) (y=1 to 3) z\n1 1 1 1 3 1 1 1 1\n"
    "N2(hidden) (x=1 to 3) (y=1 to 3) z\n1 1 1 1 3 1 1 1 1\n";

TEST_F(PlotH2Disp, ContourAndHiddenBlocks) {
  // Level 2: one closed line, half-way to the four neighbours and a third
  // of the way from the cell centres (value 1.5) to the peak.
  const std::string c = Draw(cPeak, "2;", 1);
  EXPECT_EQ(0, iDispRc) << cErr;
  ASSERT_EQ(1, gtest::Count(c, "L")) << c;
  for (const char* cPt : {" 2 1.5 ", " 1.667 1.667 ", " 1.5 2 ", " 2.5 2 ", " 2.333 2.333 "})
    EXPECT_NE(std::string::npos, c.find(cPt)) << cPt << " in " << c;
  EXPECT_EQ(G_2D_CONTOUR, H2(0).sBlk[0].sCut.mode & G_2D_KIND);
  EXPECT_TRUE(H2(1).sBlk[0].sCut.cv.empty());  // not prepared
  // Levels given unsorted draw as sorted, one given twice is drawn twice;
  // isometric draws nothing.
  EXPECT_EQ(Draw(cPeak, "1.5 2.5;", 1), Draw(cPeak, "2.5 1.5;", 1));
  EXPECT_EQ(c + c, Draw(cPeak, "2 2;", 1));
  EXPECT_EQ("", Draw(cPeak, "1.5;", 2));
  EXPECT_EQ(0, iDispRc);
  // Without 2D blocks nothing is done; a grid of one column draws nothing.
  EXPECT_EQ("", Draw("H: x y\n1 2\n", "1.5;", 1));
  EXPECT_EQ(0, iDispRc);
  EXPECT_EQ("", Draw("H2: (x=1) (y=1 to 3) z\n1 3 1\n", "1.5;", 1));
  EXPECT_EQ(0, iDispRc);
}

TEST_F(PlotH2Disp, ClusterInsideThePolygonOfABColumn) {
  // Cells of the 3 x 3 grid in the interval [0.5, 5): all nine, or with the
  // triangle of a B column only those inside it.
  const char cGrid[] = "H2: (x=1 to 3) (y=1 to 3) z\n1 1 1 1 3 1 1 1 1\n";
  const std::string cAll = Draw(cGrid, "0.5 5;", 0);
  EXPECT_EQ(0, iDispRc) << cErr;
  EXPECT_EQ(9, gtest::Count(cAll, "F")) << cAll;
  const std::string cTri = "H: x b\n0 0\n3.5 0\n0 3.5\n";
  const std::string cIn = Draw(cTri + cGrid, "0.5 5;", 0);
  EXPECT_EQ(3, gtest::Count(cIn, "F")) << cIn;  // (1,1), (2,1), (1,2)
  EXPECT_EQ(3, H2().sBlk[0].sWdw.nPnt);
  // Two points make no polygon: no restriction. A self-intersecting one, a
  // pentagram round the centre, leaves out its inner pentagon (even-odd
  // rule) and keeps its tips.
  EXPECT_EQ(cAll, Draw("H: x b\n0 0\n9 9\n" + std::string(cGrid), "0.5 5;", 0));
  const std::string cStar = Draw(
      "H: x b\n2 3.9\n0.883 0.463\n3.807 2.587\n0.193 2.587\n3.117 0.463\n" + std::string(cGrid),
      "0.5 5;", 0);
  // The default 2DCOLOUR fills cells edge to edge.
  EXPECT_NE(std::string::npos, cStar.find("F 1.5 2.5 ")) << cStar;  // the top tip
  EXPECT_EQ(std::string::npos, cStar.find("F 1.5 1.5 ")) << cStar;  // the centre
  // One level is too few for a cluster plot: the library says so, and the
  // display goes on.
  EXPECT_EQ("", Draw(cGrid, "1;", 0));
  EXPECT_EQ(0, iDispRc);
  EXPECT_NE(std::string::npos, cErr.find("invalid # of cuts")) << cErr;
}

TEST_F(PlotH2Disp, NoWindowNoPointers) {
  ASSERT_EQ(0, Read(cPeak)) << cErr;
  test::FdCapture sMsg(2);
  EXPECT_EQ(-kHvErrNoWindow, HVH2Disp(0));
  EXPECT_NE(std::string::npos, sMsg.Text().find("hvh2disp: no active display window"));
  EXPECT_EQ(-kHvErrPointer, HVH2BlkDisp(nullptr, sHV.pPar.get(), nullptr, 0));
}

}  // namespace
}  // namespace hv
