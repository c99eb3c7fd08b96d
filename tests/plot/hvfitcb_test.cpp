// The plot program's fit callbacks on a session with a display window:
// window limits, storing blocks in the session and in files, attribute
// texts, and result text placed at the fit text position.
#include "plot/hvfitcb.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "plot/hverrmsg.h"
#include "plot/hvh2.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"
#include "support/fdcapture.h"
#include "support/filesize.h"

namespace hv {
namespace {

class HvFitCb : public test::PlotRuntime {
 protected:
  void SetUp() override {
    test::PlotRuntime::SetUp();
    ASSERT_EQ(0, _GInit(nullptr, 0));
  }
  void TearDown() override {
    _GTerm(_pGHd, 0);
    _pGHd = nullptr;
    test::PlotRuntime::TearDown();
  }
  // A 20 x 14 cm EPS window "plot" with the logical limits x 0..10, y -1..5.
  GWDW* Open() {
    const double dCm[4] = {0, 0, 20, 14}, dFld[4] = {2, 2, 16, 10};
    const double dLim[4] = {0, 10, -1, 5};
    const int iAx[2] = {1, 1};
    int iRc = 1;
    GWDW* pW = _GOpnWdw((cDir + "/plot.eps").c_str(), "plot", dCm, G_CM, &iRc);
    EXPECT_NE(nullptr, pW);
    if (pW == nullptr) return nullptr;
    EXPECT_EQ(0, _GScale(pW, dLim, iAx, 2, 1));
    EXPECT_EQ(0, _GScale(pW, dFld, nullptr, 0, 2));
    EXPECT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
    sHV.pWdw = GWdwRef(pW);
    sHV.cWdwName = "plot";
    return pW;
  }
  static std::string Slurp(const std::string& cPath) {
    std::ifstream f(cPath);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(HvFitCb, WindowNames) {
  SFITWDW w;
  EXPECT_EQ(0, hvFitWdw("#", 1, &w, 0));  // no display yet: open limits
  EXPECT_EQ(-DBL_MAX, w.lim[0][0]);
  ASSERT_NE(nullptr, Open());
  for (const char* c : {"  #", "*", "#x"}) {
    w = SFITWDW{};
    EXPECT_EQ(0, hvFitWdw(c, static_cast<int>(std::strlen(c)), &w, 0)) << c;
    EXPECT_EQ(1, w.nDim);
    EXPECT_EQ(0, w.lim[0][0]);
    EXPECT_EQ(10, w.lim[0][1]);
    EXPECT_EQ(-1, w.lim[1][0]);
    EXPECT_EQ(5, w.lim[1][1]);
  }
  w = SFITWDW{};
  EXPECT_EQ(-kHvErrWindowCond, hvFitWdw("a", 1, &w, 0));
  EXPECT_EQ(10, w.lim[0][1]);  // filled all the same
  EXPECT_EQ(-kHvErrWindowCond, hvFitWdw("#", 0, &w, 0));
  EXPECT_EQ(-kHvErrPointer, hvFitWdw(nullptr, 1, &w, 0));
  EXPECT_EQ(-kHvErrPointer, hvFitWdw("#", 1, nullptr, 0));
  SFITDATA d;
  EXPECT_EQ(-kHvErrExtFit, hvFitError(nullptr, &d, 0));
}

TEST_F(HvFitCb, StoreInTheSessionAndInFiles) {
  SFITDATAXFER x;
  const int32_t n[1] = {3};
  ASSERT_EQ(0, fitDataXFerAlloc(n, 1, x, 0));
  for (int i = 0; i < 3; ++i) {
    x.pd[0][0][i] = i + 1;
    x.pd[1][0][i] = 10 * (i + 1);
    x.pd[1][1][i] = 0.5;  // positive error
    x.pd[1][2][i] = 0.25;
  }
  SFITANLXFER sDest;
  sHV.sFitH1Like.cName = "kept";
  ASSERT_EQ(0, hvFitStore(&sDest, &x, 0));
  ASSERT_EQ(1u, sHV.sFitH1.sBlk.size());
  EXPECT_EQ(3, sHV.sFitH1.sBlk[0].nDisp);
  EXPECT_EQ(20, HVH1Val(sHV.sFitH1.sBlk[0], kH1AY, 1));
  EXPECT_EQ(0.5, HVH1Val(sHV.sFitH1.sBlk[0], kH1AYUp, 1));
  EXPECT_EQ(0.25, HVH1Val(sHV.sFitH1.sBlk[0], kH1AYLow, 1));
  EXPECT_EQ("kept", sHV.sFitH1Like.cName);
  ASSERT_EQ(0, hvFitStore(&sDest, &x, 1));
  EXPECT_EQ(1u, sHV.sFitH1Like.sBlk.size());

  const std::string cWant =
      "h: x d- d+ y,l d- d+ s\n1 0 0 10 0.25 0.5 1\n2 0 0 20 0.25 0.5 1\n3 0 0 30 0.25 0.5 1\n";
  struct Case {
    const char* cAnl;
    const char* cEvt;
    const char* cFile;
  };
  for (const Case& c :
       {Case{"res", "", "res"}, Case{"res", "fit", "res.fit"}, Case{"", "only", ".only"}}) {
    SFITANLXFER s{cDir + "/" + c.cAnl, c.cEvt};
    if (*c.cAnl == '\0') s.anl.clear(), s.evt = c.cEvt;
    const std::string cPath = *c.cAnl == '\0' ? "." + std::string(c.cEvt) : cDir + "/" + c.cFile;
    ASSERT_EQ(0, hvFitStore(&s, &x, 0)) << c.cFile;
    EXPECT_EQ(cWant, Slurp(cPath)) << c.cFile;
    std::remove(cPath.c_str());
  }
  SFITANLXFER sBad{cDir + "/nodir/x", ""};
  test::FdCapture sErr(2);
  EXPECT_EQ(-kHvErrSystem, hvFitStore(&sBad, &x, 0));
  EXPECT_NE(std::string::npos, sErr.Text().find("hvfitcback(hvFitStore)"));
  SFITDATAXFER y;
  const int32_t n3[3] = {2, 2, 2};
  ASSERT_EQ(0, fitDataXFerAlloc(n3, 3, y, 0));
  EXPECT_EQ(-kHvErrMultiDim, hvFitStore(&sDest, &y, 1));
  SFITDATAXFER z;
  EXPECT_EQ(-kHvErrMultiDim, hvFitStore(&sDest, &z, 0));
  z.dim = 1;
  EXPECT_EQ(-kHvErrNoFitData, hvFitStore(&sDest, &z, 0));
  EXPECT_EQ(-kHvErrPointer, hvFitStore(nullptr, &x, 0));
}

// Into a file the block is written as gsave writes: compressed by the name
// (and so read back by gread), and a file it replaces (here the data file)
// gets a backup in the working directory first, which is removed once the
// new file is in place and kept when the write fails.
TEST_F(HvFitCb, StoreIntoFilesAsGsaveDoes) {
  namespace fs = std::filesystem;
  SFITDATAXFER x;
  const int32_t n[1] = {3};
  ASSERT_EQ(0, fitDataXFerAlloc(n, 1, x, 0));
  for (int i = 0; i < 3; ++i) {
    x.pd[0][0][i] = i + 1;
    x.pd[1][0][i] = 10 * (i + 1);
  }
  const fs::path cOld = fs::current_path();
  fs::current_path(cDir);
  struct Case {
    const char* cEvt;
    std::string cMagic;
  };
  for (const Case& c : {Case{"gz", "\x1F\x8B"}, Case{"zip", "PK"}, Case{"Z", "\x1F\x9D"}}) {
    SFITANLXFER s{"curve", c.cEvt};
    ASSERT_EQ(0, hvFitStore(&s, &x, 0)) << c.cEvt;
    const std::string cName = std::string("curve.") + c.cEvt;
    EXPECT_EQ(c.cMagic, Slurp(cName).substr(0, c.cMagic.size())) << c.cEvt;
    SHVREADARGS sArgs;
    sArgs.cFile = cName.c_str();
    ASSERT_EQ(0, HVreadFile(sArgs, 0)) << c.cEvt;
    ASSERT_EQ(1u, sHV.lH1.size());
    const SHVH1BLK& b = sHV.lH1.front().sBlk.front();
    ASSERT_EQ(3, b.nDisp) << c.cEvt;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(10 * (i + 1), HVH1Val(b, kH1AY, i)) << c.cEvt;
  }

  const std::string cData = "H: x y\n1 1\n2 2\n";
  File("d.plot", cData);
  SFITANLXFER s{"d", "plot"};
  ASSERT_EQ(0, hvFitStore(&s, &x, 0));
  EXPECT_EQ(0u, Slurp("d.plot").find("h: x d- d+ y,l d- d+ s\n1 0 0 10 0 0 1\n"));
  EXPECT_FALSE(fs::exists("d.plot.hvbackup"));
  File("d.plot", cData);
  SFITDATAXFER xBig;  // more than the limit lets through (the messages less)
  const int32_t nBig[1] = {1000};
  ASSERT_EQ(0, fitDataXFerAlloc(nBig, 1, xBig, 0));
  {
    test::FdCapture sErr(2);
    FileSizeLimit sLimit(4096);
    ASSERT_TRUE(sLimit.Set());
    EXPECT_EQ(-kHvErrSystem, hvFitStore(&s, &xBig, 0));
    sLimit.Lift();
    const std::string cMsg = sErr.Text();
    EXPECT_NE(std::string::npos, cMsg.find("<SYS> hvfitcback(hvFitStore): File too large\n"
                                           "    File d.plot\n"))
        << cMsg;
    EXPECT_NE(std::string::npos, cMsg.find("also kept in d.plot.hvbackup")) << cMsg;
  }
  EXPECT_EQ(cData, Slurp("d.plot"));
  EXPECT_EQ(cData, Slurp("d.plot.hvbackup"));
  {
    test::FdCapture sErr(2);
    EXPECT_EQ(-kHvErrBackup, hvFitStore(&s, &x, 0));  // the backup left over blocks it
    EXPECT_EQ(
        "<E> hvfitcback(hvFitStore): backup dataset already exists\n    File d.plot.hvbackup\n",
        sErr.Text());
  }
  EXPECT_EQ(cData, Slurp("d.plot"));
  fs::current_path(cOld);
}

// A two-parameter scan: the grid of each parameter and the chi-square over
// them, the second parameter varying fastest, as a 2D block.
SFITDATAXFER Scan() {
  SFITDATAXFER x;
  const int32_t n[2] = {3, 2};
  EXPECT_EQ(0, fitDataXFerAlloc(n, 2, x, 0));
  x.pd[0][0] = {0.5, 1, 1.5};
  x.pd[1][0] = {-2, 0.1};
  x.pd[2][0] = {6, 5, 4, 3, 2, 1.0000000000000002};
  return x;
}

TEST_F(HvFitCb, StoreTwoParameterScan) {
  SFITDATAXFER x = Scan();
  SFITANLXFER sDest;
  // Kept only as a likelihood scan, which takes the place of a 1D one.
  ASSERT_EQ(0, hvFitStore(&sDest, &x, 0));
  EXPECT_TRUE(sHV.sFitH2.sBlk.empty());
  sHV.sFitH1Like.sBlk.emplace_back();
  ASSERT_EQ(0, hvFitStore(&sDest, &x, 1));
  EXPECT_TRUE(sHV.sFitH1Like.sBlk.empty());
  ASSERT_EQ(1u, sHV.sFitH2.sBlk.size());
  const SHVH2BLK& b = sHV.sFitH2.sBlk[0];
  EXPECT_EQ((std::vector<double>{0.5, 1, 1.5}), std::vector<double>(b.pD[kH2AX], b.pD[kH2AX] + 3));
  EXPECT_EQ((std::vector<double>{-2, 0.1}), std::vector<double>(b.pD[kH2AY], b.pD[kH2AY] + 2));
  ASSERT_EQ(6, b.nD[kH2AZ]);
  EXPECT_EQ(3, b.pD[kH2AZ][1 + 2 * 1]);  // (x_1, y_1) at j + ny i
  EXPECT_EQ(x.pd[2][0][5], sHV.sFitH2.dLimData[4]);
  EXPECT_EQ(6, sHV.sFitH2.dLimData[5]);
  // A 1D scan takes its place again.
  SFITDATAXFER x1;
  const int32_t n1[1] = {2};
  ASSERT_EQ(0, fitDataXFerAlloc(n1, 1, x1, 0));
  ASSERT_EQ(0, hvFitStore(&sDest, &x1, 1));
  EXPECT_TRUE(sHV.sFitH2.sBlk.empty());
  EXPECT_EQ(1u, sHV.sFitH1Like.sBlk.size());

  // Into a file: the shown 2D text form, which reads back to the same grid.
  SFITANLXFER sFile{cDir + "/scan", "two"};
  ASSERT_EQ(0, hvFitStore(&sFile, &x, 1));
  const std::string c = Slurp(cDir + "/scan.two");
  EXPECT_EQ(0u, c.find("h2: (x=0 to 2)*0.5+0.5 (y= -2 0.1) z\n 6 5 4 3 2 1.0000000000000002\n"))
      << c;
  SHVREADARGS sArgs;
  const std::string cPath = cDir + "/scan.two";
  sArgs.cFile = cPath.c_str();
  ASSERT_EQ(0, HVreadFile(sArgs, 0));
  ASSERT_EQ(1u, sHV.lH2.size());
  const SHVH2BLK& r = sHV.lH2.front().sBlk.at(0);
  EXPECT_FALSE(sHV.lH2.front().bHidden);
  EXPECT_EQ(x.pd[0][0], std::vector<double>(r.pD[kH2AX], r.pD[kH2AX] + r.nD[kH2AX]));
  EXPECT_EQ(x.pd[1][0], std::vector<double>(r.pD[kH2AY], r.pD[kH2AY] + r.nD[kH2AY]));
  EXPECT_EQ(x.pd[2][0], std::vector<double>(r.pD[kH2AZ], r.pD[kH2AZ] + r.nD[kH2AZ]));

  // Counts that do not make the grid are refused and change nothing.
  (void)HVclean(0);
  x.n[2] = 5;
  EXPECT_EQ(-kHvErrCount2D, hvFitStore(&sDest, &x, 1));
  x = Scan();
  x.n[1] = 0;
  EXPECT_EQ(-kHvErrNoFitData, hvFitStore(&sDest, &x, 1));
  EXPECT_TRUE(sHV.sFitH2.sBlk.empty());
}

TEST_F(HvFitCb, AttributeTexts) {
  struct Case {
    const char* cColour;
    const char* cWidth;
    int iRc;
    double dRed, dWidth;
  };
  const Case cCases[] = {
      {" Default ", nullptr, 0, 0, 0},
      {"DEF", "0.05", 0, 0, 0.05},
      {"r", nullptr, 0, 1, 0},
      {"r(0.5)", "x", 0, 0.5, 0},
      {"r(x)", nullptr, -kHvErrPointer, 0, 0},
  };
  for (const Case& c : cCases) {
    SFITGFXXFER t;
    if (c.cColour != nullptr) t.cText[kFitGfxColour] = c.cColour;
    if (c.cWidth != nullptr) t.cText[kFitGfxWidth] = c.cWidth;
    GFXATTR a;
    EXPECT_EQ(c.iRc, hvFitGfxAttr(&t, &a, 0)) << c.cColour;
    if (c.iRc != 0) continue;
    EXPECT_DOUBLE_EQ(c.dRed, a.rgb[0]) << c.cColour;
    EXPECT_DOUBLE_EQ(c.dWidth, a.lwidth) << c.cColour;
  }
  // A line type given as a digit is a line mode (6: dashed), not a marker.
  SFITGFXXFER t;
  t.cText[kFitGfxMode] = "6";
  GFXATTR a;
  EXPECT_EQ(0, hvFitGfxAttr(&t, &a, 0));
  EXPECT_EQ(2, a.lmode);
  EXPECT_EQ(-kHvErrPointer, hvFitGfxAttr(nullptr, &a, 0));
}

// Two texts of two lines: the third line lies 3 h below the second, h =
// 0.3 * AXFAC * scale; a text wider than the frame is made smaller.
TEST_F(HvFitCb, TextLinesMoveDown) {
  SFITTXTXFER t;
  ASSERT_EQ(0, fitTxtXFerPut(t, "chisq=1\nndf=2\n", 0));
  sHV.dFitTxtX = 2;
  sHV.dFitTxtY = 12;
  EXPECT_EQ(0, hvFitGfxTxt(&t, 0));  // no window: nothing drawn
  EXPECT_EQ(12, sHV.dFitTxtY);
  ASSERT_NE(nullptr, Open());
  sHV.dScale = 2;
  sHV.dFrameW = 16;
  const double h = 0.3 * sHV.pPar->dV[kPdAxfac] * 2;
  EXPECT_EQ(0, hvFitGfxTxt(&t, 0));
  EXPECT_DOUBLE_EQ(12 - 3 * 1.5 * h, sHV.dFitTxtY);
  EXPECT_EQ(0, hvFitGfxTxt(&t, 0));
  EXPECT_DOUBLE_EQ(12 - 6 * 1.5 * h, sHV.dFitTxtY);
  EXPECT_EQ(2, sHV.dFitTxtX);
  // A narrow frame shrinks the height below h.
  sHV.dFrameW = 1;
  sHV.dFitTxtY = 12;
  EXPECT_EQ(0, hvFitGfxTxt(&t, 0));
  EXPECT_LT(12 - sHV.dFitTxtY, 3 * 1.5 * h);
  EXPECT_GT(12 - sHV.dFitTxtY, 0);
  EXPECT_EQ(-kHvErrPointer, hvFitGfxTxt(nullptr, 0));
}

// In the room a display leaves inside its frame, the text shrinks until
// its widest line fits across and all its lines, the last one's descent
// included, fit down to the room's bottom; a text that starts below the
// room is not drawn and says so.
TEST_F(HvFitCb, TextStaysInsideTheFrame) {
  ASSERT_NE(nullptr, Open());
  SFITTXTXFER t;
  ASSERT_EQ(0, fitTxtXFerPut(t, "chisq/ndf=1.04688, degrees of freedom=192\np1=23.5\np2=qy\n", 0));
  sHV.dFrameW = 16;
  const double dBox[4] = {2.5, 2.5, 9, 4};
  std::copy(dBox, dBox + 4, sHV.dFitTxtBox);
  sHV.dFitTxtX = 2.5;
  sHV.dFitTxtY = 4;
  EXPECT_EQ(0, hvFitGfxTxt(&t, 0));
  const double h = (4 - sHV.dFitTxtY) / (4 * 1.5);  // three lines and the gap after
  EXPECT_GT(h, 0);
  GTEXT g;
  _GTextInit(&g);
  g.dir[0] = 1, g.dir[1] = 0;
  g.spacing = 1, g.width = 1, g.mode = 1, g.height = h;
  double w = 0, dDown = 0;
  for (const char* c : {"chisq/ndf=1.04688, degrees of freedom=192", "p2=qy"}) {
    const std::size_t n = std::strlen(c);
    ASSERT_EQ(0, _Gstral(static_cast<long>(n) + 1, &g.text));
    std::memcpy(g.text.text.get(), c, n + 1);
    std::fill(g.text.mod.get(), g.text.mod.get() + n + 1, uint8_t{0});
    ASSERT_EQ(0, _GText(nullptr, &g, G_TEXT_MEASURE));
    w = std::max(w, g.res[1]);
    dDown = std::max(dDown, -g.res[2]);
  }
  EXPECT_LE(w, 9 - 2.5 + 1e-9);
  EXPECT_GE(sHV.dFitTxtY + 1.5 * h - dDown, 2.5 - 1e-9);  // the last line's lowest point
  EXPECT_GT(dDown, 0);
  sHV.dFitTxtY = 2.4;  // below the room
  test::FdCapture sErr(2);
  EXPECT_EQ(0, hvFitGfxTxt(&t, 0));
  EXPECT_EQ("<W> hvfitcback : no room left in the frame for the fit's text\n", sErr.Text());
  EXPECT_EQ(2.4, sHV.dFitTxtY);
}

// A text line that cannot be allocated fails the call, which draws nothing
// of it. The child that runs it may add little to its address space, and
// its allocator returns null instead of ending it (the sanitizers' does so
// only when asked to, hence the fresh child with that option).
TEST_F(HvFitCb, TextLineThatCannotBeAllocated) {
  const std::string cStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* cOld = std::getenv("ASAN_OPTIONS");
  const std::string cOpts =
      std::string(cOld != nullptr ? cOld : "") + ":allocator_may_return_null=1";
  ASSERT_EQ(0, ::setenv("ASAN_OPTIONS", cOpts.c_str(), 1));
  EXPECT_EXIT(
      {
        if (Open() == nullptr) std::_Exit(2);
        SFITTXTXFER t;
        t.lLines.push_back(std::string(std::size_t{64} << 20, 'x'));
        unsigned long nPages = 0;
        if (std::FILE* p = std::fopen("/proc/self/statm", "r")) {
          if (std::fscanf(p, "%lu", &nPages) != 1) nPages = 0;
          std::fclose(p);
        }
        struct rlimit sLim {};
        sLim.rlim_cur = sLim.rlim_max =
            static_cast<rlim_t>(nPages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
            (rlim_t{32} << 20);
        if (nPages == 0 || ::setrlimit(RLIMIT_AS, &sLim) != 0) std::_Exit(3);
        const double y = sHV.dFitTxtY;
        const int iRc = hvFitGfxTxt(&t, 0);
        std::_Exit(iRc == -kHvErrSystem && sHV.dFitTxtY == y ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, cStyle);
  if (cOld != nullptr)
    ASSERT_EQ(0, ::setenv("ASAN_OPTIONS", cOld, 1));
  else
    ASSERT_EQ(0, ::unsetenv("ASAN_OPTIONS"));
}

}  // namespace
}  // namespace hv
