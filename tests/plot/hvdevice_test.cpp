// The device commands: GCOPY replays the recorded plot onto a file, gdclose
// and gpclose close every window (completing their files), ddevice forwards
// to gdclose. The X11 suite copies a plot shown on the X server; the others
// work on PostScript windows alone.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "cmd/interrupt.h"
#include "graphics/graphics.h"
#include "graphics/gtestutil.h"
#include "graphics/x11_test_helpers.h"
#include "plot/hvcmd.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"
#include "support/filesize.h"
#include "util/trace.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// A histogram with errors and a coloured dashed curve with markers over it:
// lines, markers, colours, line modes and text in one plot.
std::string PlotText() {
  std::string c = "'Copy of a plot'\nX: 'channel'\nY: 'counts'\nH: x y,h d\n";
  for (int i = 0; i <= 40; ++i)
    c += std::to_string(i) + " " + std::to_string(30 + (i % 5) * 7 + (i == 20 ? 90 : 0)) + " 5\n";
  c += "H: x y,r(1)dt2 d\n";
  for (int i = 0; i <= 40; i += 4) c += std::to_string(i) + ".5 " + std::to_string(60 + i) + " 6\n";
  return c;
}

class DeviceCmd : public test::PlotDisplayRuntime {
 protected:
  void SetUp() override {
    test::PlotDisplayRuntime::SetUp();
    ASSERT_EQ(0, _cmddef(cDeviceDef, HVDevice, 0));
    ASSERT_EQ(0, _cmddef(cGdcloseDef, HVdclose, 0));
    ASSERT_EQ(0, _cmddef(cGpcloseDef, HVpclose, 0));
    ASSERT_EQ(0, _cmddef(cGcopyDef, HVcopy, 0));
    // Relative names: a "/" on the command line starts an option.
    ASSERT_EQ(0, ::chdir(cDir.c_str()));
    ASSERT_EQ(0, ReadPlot(PlotText()));
  }
  void TearDown() override {
    ASSERT_EQ(0, ::chdir("/"));
    test::PlotDisplayRuntime::TearDown();
  }
  std::string P(const std::string& cName) const { return cDir + "/" + cName; }
  bool Exists(const std::string& cName) const { return fs::exists(P(cName)); }
};

TEST_F(DeviceCmd, ArgumentIndexes) {
  test::ExpectArgIndexes(cGcopyDef, kHVcopyArgCount,
                         {{kHVcopyArgDevice, "DEVICE"},
                          {kHVcopyArgRead, "READ"},
                          {kHVcopyArgUser, "USER"},
                          {kHVcopyArgSize, "SIZE"},
                          {kHVcopyArgPalette, "PALETTE"},
                          {kHVcopyArgCopies, "COPIES"},
                          {kHVcopyArgNoText, "NOTEXT"},
                          {kHVcopyArgOn, "ON"},
                          {kHVcopyArgOff, "OFF"},
                          {kHVcopyArgLand, "LAND"},
                          {kHVcopyArgPort, "PORT"},
                          {kHVcopyArgUpdate, "UPDATE"},
                          {kHVcopyArgOverlay, "OVERLAY"},
                          {kHVcopyArgDummy, "DUMMY"},
                          {kHVcopyArgDebug, "DEBUG"}});
  test::ExpectArgIndexes(cDeviceDef, kHVDeviceArgCount,
                         {{kHVDeviceArgDevice, "device"},
                          {kHVDeviceArgFree, "free"},
                          {kHVDeviceArgDummy, "dummy"},
                          {kHVDeviceArgTest, "test"},
                          {kHVDeviceArgMsgLevel, "msglevel"}});
}

// The display's file is written aside and put in place when the window is
// closed; gdclose and gpclose close every window.
TEST_F(DeviceCmd, CloseCompletesFiles) {
  for (const char* cCmd : {"gdclose", "gpclose"}) {
    SCOPED_TRACE(cCmd);
    fs::remove(P("a.eps"));
    Run("gdisp /device(a.eps) /nodsname");
    ASSERT_EQ("", cErr);
    EXPECT_EQ(0, gtest::Count(gtest::ReadFile(P("a.eps")), "%%Pages: 1"));  // no trailer yet
    Run(cCmd);
    EXPECT_EQ("", cErr);
    EXPECT_EQ(nullptr, sHV.pWdw.Get());
    EXPECT_TRUE(_pGHd->windows.empty());
    const std::string c = gtest::ReadFile(P("a.eps"));
    EXPECT_EQ(1, gtest::Count(c, "%%Pages: 1")) << c.size();
    gtest::ExpectValidEps(P("a.eps"));
  }
  Run("gdclose");  // nothing open: nothing to say
  EXPECT_EQ("", cErr);
  EXPECT_EQ("", cOut);
}

TEST_F(DeviceCmd, DdeviceForwardsOnlyWithFree) {
  Run("gdisp /device(a.eps) /nodsname");
  ASSERT_EQ("", cErr);
  Run("ddevice x11");
  EXPECT_EQ("", cOut);
  EXPECT_EQ("", cErr);
  EXPECT_NE(nullptr, sHV.pWdw.Get());
  Run("ddevice /free");
  EXPECT_EQ("<W> Command will be obsolete soon, use GDCLOSE or GPCLOSE !\n", cOut);
  EXPECT_EQ(nullptr, sHV.pWdw.Get());
  EXPECT_EQ(1, gtest::Count(gtest::ReadFile(P("a.eps")), "%%Pages: 1"));
}

// A copy of a PostScript window is the same drawing: the bodies of the two
// files agree, and closing the copy leaves the plot window open.
TEST_F(DeviceCmd, CopyOfFileWindow) {
  Run("gdisp /device(a.eps) /nodsname");
  ASSERT_EQ("", cErr);
  GWDW* pW = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pW);
  ASSERT_TRUE(pW->record);
  Run("GCOPY b.eps");
  EXPECT_EQ("", cErr);
  EXPECT_EQ(pW, sHV.pWdw.Get());
  EXPECT_EQ(1u, _pGHd->windows.size());
  Run("gdclose");
  const std::string cA = gtest::ReadFile(P("a.eps")), cB = gtest::ReadFile(P("b.eps"));
  ASSERT_FALSE(gtest::Body(cB).empty());
  EXPECT_EQ(gtest::Body(cA), gtest::Body(cB));
  gtest::ExpectValidEps(P("b.eps"));
}

// A page smaller than the plot shrinks the copy; a larger one does not
// enlarge it; LAND and PORT choose the orientation.
TEST_F(DeviceCmd, CopyPageAndOrientation) {
  Run("gdisp /device(a.eps) /nodsname /port");
  ASSERT_EQ("", cErr);
  GWDW* pW = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pW);
  const double w = pW->cmwdw[2], h = pW->cmwdw[3];
  auto Box = [&](const std::string& cFile) {
    const std::string c = gtest::ReadFile(P(cFile));
    const std::size_t i = c.find("%%BoundingBox: ");
    double d[4] = {0, 0, 0, 0};
    if (i != std::string::npos)
      std::sscanf(c.c_str() + i + 15, "%lf %lf %lf %lf", &d[0], &d[1], &d[2], &d[3]);
    return std::pair<double, double>((d[2] - d[0]) * 2.54 / 72, (d[3] - d[1]) * 2.54 / 72);
  };
  Run("GCOPY a3.eps /size(a3) /port");
  EXPECT_EQ("", cErr);
  EXPECT_NEAR(w, Box("a3.eps").first, 0.02);
  EXPECT_NEAR(h, Box("a3.eps").second, 0.02);
  Run("GCOPY a6.eps /size(a6) /port");
  EXPECT_EQ("", cErr);
  const double g = std::min(6.5 / w, 12.85 / h);  // A6 less the margins
  ASSERT_LT(g, 1);
  EXPECT_NEAR(g * w, Box("a6.eps").first, 0.02);
  EXPECT_NEAR(g * h, Box("a6.eps").second, 0.02);
  Run("GCOPY land.eps /size(a3) /land");
  EXPECT_EQ("", cErr);
  EXPECT_NEAR(h, Box("land.eps").first, 0.02);  // turned on the page
  EXPECT_NEAR(w, Box("land.eps").second, 0.02);
  Run("GCOPY none.eps /size(none) /port");
  EXPECT_EQ("", cErr);
  EXPECT_NEAR(w, Box("none.eps").first, 0.02);
  for (const char* c : {"a3.eps", "a6.eps", "land.eps", "none.eps"}) gtest::ExpectValidEps(P(c));
}

// Options that end the command before anything is copied: each message, and
// no file.
TEST_F(DeviceCmd, RefusedOptions) {
  Run("gdisp /device(a.eps) /nodsname");
  ASSERT_EQ("", cErr);
  struct Case {
    const char* cOpt;
    const char* cErr;
  };
  const Case cCases[] = {
      {"/read(x)", "<E> READ(): parameter not yet implemented\n"},
      {"/user(me)", "<E> USER(): parameter not yet implemented\n"},
      {"/notext", "<E> NOTEXT: parameter not yet implemented\n"},
      {"/update", "<E> UPDATE: parameter not yet implemented\n"},
      {"/overlay", "<E> OVERLAY: parameter not yet implemented\n"},
      {"/dummy", "<E> DUMMY: parameter not yet implemented\n"},
      {"/land /port", "<E> LAND,PORT: parameters are mutually exclusive\n"},
      {"/size(20,30)", "<E> hvcopy: wrong size parameter\n"},
      {"/size(a9)", "<E> hvcopy: wrong size parameter\n"},
  };
  for (const Case& c : cCases) {
    Run(std::string("GCOPY b.eps ") + c.cOpt + " /off");
    EXPECT_EQ(c.cErr, cErr) << c.cOpt;
    EXPECT_FALSE(Exists("b.eps")) << c.cOpt;
    // The command ended before /off.
    EXPECT_NE(0u, sHV.iFlags & kHvRecord) << c.cOpt;
    if (std::string(c.cOpt) == "/user(me)") Run("GCOPY /user()");  // USER is retained
  }
}

// Recording on and off: without a window only the session's bit changes and
// later windows follow it; a window that does not record cannot be copied.
TEST_F(DeviceCmd, RecordingOnOff) {
  ASSERT_NE(0u, sHV.iFlags & kHvRecord);  // recording from the start
  Run("GCOPY b.eps");                     // no window: nothing to copy, nothing to say
  EXPECT_EQ("", cErr);
  EXPECT_FALSE(Exists("b.eps"));
  Run("GCOPY /off");
  EXPECT_EQ(0u, sHV.iFlags & kHvRecord);
  Run("gdisp /device(a.eps) /nodsname");
  ASSERT_NE(nullptr, sHV.pWdw.Get());
  EXPECT_FALSE(sHV.pWdw.Get()->record);
  Run("GCOPY b.eps");
  EXPECT_EQ("<E> hvcopy : no plotfile active, RC=-22\n", cErr);
  EXPECT_FALSE(Exists("b.eps"));
  Run("GCOPY /on");
  EXPECT_NE(0u, sHV.iFlags & kHvRecord);
  Run("gdisp /device(a.eps) /nodsname");
  EXPECT_TRUE(sHV.pWdw.Get()->record);
  Run("GCOPY b.eps /copies(0)");
  EXPECT_EQ("", cErr);
  EXPECT_TRUE(Exists("b.eps"));
  // OFF on an open window stops its recording; what it holds still copies.
  Run("GCOPY c.eps /off");
  EXPECT_EQ("", cErr);
  EXPECT_EQ(0, sHV.pWdw.Get()->flags & G_RECORD);
  EXPECT_EQ(gtest::Body(gtest::ReadFile(P("b.eps"))), gtest::Body(gtest::ReadFile(P("c.eps"))));
}

// A copy that cannot be written says so once and leaves an older file of
// the name as it was; the plot window stays.
TEST_F(DeviceCmd, CopyThatCannotBeWritten) {
  Run("gdisp /device(a.eps) /nodsname");
  ASSERT_EQ("", cErr);
  Run("GCOPY 'nodir/b.eps'");
  EXPECT_EQ("<SYS> nodir/b.eps: No such file or directory\n", cErr);
  ASSERT_EQ(0, ::mkdir(P("adir").c_str(), 0755));
  Run("GCOPY adir");
  EXPECT_EQ("<SYS> adir: Is a directory\n", cErr);

  Run("GCOPY good.eps");
  ASSERT_EQ("", cErr);
  const std::string cGood = gtest::ReadFile(P("good.eps"));
  {
    FileSizeLimit sLimit(2000);  // less than the prolog
    ASSERT_TRUE(sLimit.Set());
    Run("GCOPY good.eps");
  }
  EXPECT_NE(std::string::npos, cErr.find("can't write output file")) << cErr;
  EXPECT_EQ(1, gtest::Count(cErr, "<E>")) << cErr;
  EXPECT_EQ(cGood, gtest::ReadFile(P("good.eps")));
  EXPECT_NE(nullptr, sHV.pWdw.Get());
  EXPECT_EQ(1u, _pGHd->windows.size());
  for (const auto& e : fs::directory_iterator(cDir))  // nothing written aside is left
    EXPECT_EQ(std::string::npos, e.path().filename().string().find("good.eps.")) << e.path();
}

// A run of copies asks at an interrupt before each copy: answered "no", it
// ends with the copies made so far, and the window stays for the next. More
// copies than a print spooler takes are not made.
TEST_F(DeviceCmd, InterruptEndsARunOfCopies) {
  Run("gdisp /device(a.eps) /nodsname");
  ASSERT_EQ("", cErr);
  struct sigaction sNew {
  }, sOld{};
  sNew.sa_handler = [](int) { iCmdBreak = 1; };
  ASSERT_EQ(0, ::sigaction(SIGALRM, &sNew, &sOld));
  struct itimerval sTimer {};
  sTimer.it_value.tv_usec = 200000;  // while the copies are made
  std::string cAsked;
  {
    test::StdinFeed sIn("n\n");
    test::FdCapture sOut(1);
    ASSERT_EQ(0, ::setitimer(ITIMER_REAL, &sTimer, nullptr));
    EXPECT_THROW((void)_cmddec("GCOPY b.eps /copies(100000)", 0), Interrupted);
    cAsked = sOut.Text();
  }
  ::sigaction(SIGALRM, &sOld, nullptr);
  EXPECT_EQ(0, iCmdBreak);
  iCmdBreak = 0;
  EXPECT_EQ(
      "<W> COPIES(100000): at most 9999 copies are made\n"
      "--- HVbreak ---\n<W> terminate session (y/n)? ",
      cAsked);
  EXPECT_TRUE(Exists("b.eps"));
  gtest::ExpectValidEps(P("b.eps"));
  Run("GCOPY c.eps");
  EXPECT_EQ("", cErr);
  gtest::ExpectValidEps(P("c.eps"));
}

// A window that completes a file names it once, on the terminal and in the
// protocol, however it is closed: replaced by the next display, as GCOPY's
// copy, by gdclose, at the end of the session. Until then, and for a file
// that could not be written, nothing is said.
class ClosedFiles : public DeviceCmd {
 protected:
  void SetUp() override {
    DeviceCmd::SetUp();
    _GSetClosedHook(HVWdwClosed);
  }
  void TearDown() override {
    _GSetClosedHook(nullptr);
    DeviceCmd::TearDown();
  }
};

TEST_F(ClosedFiles, NamedOnceWhenComplete) {
  Run("gdisp /device(a.eps) /nodsname");
  EXPECT_EQ("", cOut);
  Run("gdisp /device(b.pdf) /nodsname");
  EXPECT_EQ("<I> EPS file a.eps written\n", cOut);
  Run("GCOPY c.svg");
  EXPECT_EQ("<I> SVG figure c.svg written\n", cOut);
  Run("GCOPY d.png@300");
  EXPECT_EQ("<I> PNG figure d.png written\n", cOut);
  Run("gdclose");
  EXPECT_EQ("<I> PDF figure b.pdf written\n", cOut);
  Run("gdclose");
  EXPECT_EQ("", cOut);
  Run("gdisp /device(e.ps) /nodsname");
  EXPECT_EQ("", cOut);
  {
    test::FdCapture sOut(1);
    (void)_GTerm(_pGHd, 0);  // the end of the session
    EXPECT_EQ("<I> EPS file e.ps written\n", sOut.Text());
  }
  EXPECT_EQ("", cErr);
  const std::string cProt = Protocol();
  for (const char* c : {"EPS file a.eps", "PDF figure b.pdf", "SVG figure c.svg",
                        "PNG figure d.png", "EPS file e.ps"})
    EXPECT_EQ(1, gtest::Count(cProt, std::string("* <I> ") + c + " written\n")) << c << cProt;
  for (const char* c : {"a.eps", "b.pdf", "c.svg", "d.png", "e.ps"}) EXPECT_TRUE(Exists(c)) << c;
}

TEST_F(ClosedFiles, NothingForAFileNotWritten) {
  // A figure is written when its window closes, an EPS file gets its end.
  for (const char* c : {"a.pdf", "b.eps"}) {
    SCOPED_TRACE(c);
    Run(std::string("gdisp /device(") + c + ") /nodsname");
    ASSERT_EQ("", cErr);
    {
      FileSizeLimit sLimit(100);
      ASSERT_TRUE(sLimit.Set());
      Run("gdclose");
    }
    EXPECT_NE(std::string::npos, cErr.find("can't write output file")) << cErr;
    EXPECT_EQ("", cOut);
    EXPECT_FALSE(Exists(c));
  }
  EXPECT_EQ(std::string::npos, Protocol().find("written"));
}

// The plot shown on the X server and copied into a file renders as the same
// plot drawn by gdisp straight into a file.
class X11Copy : public DeviceCmd {};

TEST_F(X11Copy, CopyMatchesDirectFile) {
  ASSERT_TRUE(x11test::HaveServer());
  Run("gdisp /device(*) /nodsname");
  ASSERT_EQ("", cErr);
  GWDW* pX = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pX);
  ASSERT_EQ(G_DEV_X11, pX->flags & G_DEV_MASK);
  Run("GCOPY copy.eps");
  ASSERT_EQ("", cErr);
  EXPECT_EQ(pX, sHV.pWdw.Get());
  Run("gdisp /device(direct.eps) /nodsname");
  ASSERT_EQ("", cErr);
  Run("gdclose");
  gtest::Image sCopy, sDirect;
  gtest::Render(P("copy.eps"), P("copy.ppm"), "ppmraw");
  gtest::Render(P("direct.eps"), P("direct.ppm"), "ppmraw");
  ASSERT_TRUE(gtest::ReadPpm(P("copy.ppm"), sCopy));
  ASSERT_TRUE(gtest::ReadPpm(P("direct.ppm"), sDirect));
  ASSERT_EQ(sDirect.iW, sCopy.iW);
  ASSERT_EQ(sDirect.iH, sCopy.iH);
  long nInk = 0, nBad = 0;
  for (std::size_t i = 0; i < sDirect.cRgb.size(); i += 3) {
    bool bBad = false;
    for (int k = 0; k < 3; ++k) bBad |= std::abs(sDirect.cRgb[i + k] - sCopy.cRgb[i + k]) > 48;
    nBad += bBad;
    nInk += sDirect.cRgb[i] + sDirect.cRgb[i + 1] + sDirect.cRgb[i + 2] < 3 * 128;
  }
  EXPECT_GT(nInk, 2000);  // a plot, not an empty page
  EXPECT_LE(nBad, 20) << nBad << " of " << sDirect.cRgb.size() / 3 << " pixels differ";
}

}  // namespace
}  // namespace hv
