// The graphics core: messages, the device string, opening and closing
// windows, scales and conversions, page sizes.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "graphics/graphics.h"
#include "gtestutil.h"

namespace hv::gtest {
namespace {

// Every named status has its own text, and the names stand for the texts
// the table holds at their places.
TEST(GraphicsMessages, EveryNamedStatusHasText) {
  // Statuses are negative, so the loop asks for -1 down to -(kGMsgCount - 1). It starts at 1
  // because 0 stands for success and yields a null pointer, as the last check shows. -kGMsgCount
  // is the first value past the table and gets the fallback text.
  for (int i = 1; i < kGMsgCount; ++i) {
    ASSERT_NE(nullptr, _Gerrstr(-i)) << i;
    EXPECT_STRNE("", _Gerrstr(-i)) << i;
    EXPECT_STRNE("unknown error", _Gerrstr(-i)) << i;
  }
  EXPECT_EQ(-kGErrRetry, GErr(kGErrRetry));
  EXPECT_STREQ("bad window limits, retry", _Gerrstr(GErr(kGErrRetry)));
  EXPECT_STREQ("no plotfile active", _Gerrstr(GErr(kGErrNoRecording)));
  EXPECT_STREQ("2D window: invalid # of points", _Gerrstr(GErr(kGErr2DPoints)));
  EXPECT_STREQ("unknown error", _Gerrstr(-kGMsgCount));
  // The sign counts: -7 is a bad window name, but a positive 7 is no status and falls back to the
  // unknown text.
  EXPECT_STREQ("unknown error", _Gerrstr(7));
  EXPECT_EQ(nullptr, _Gerrstr(0));
}

TEST(GraphicsMessages, Format) {
  struct Case {
    int iRc;
    int iErrno;
    const char* cWant;
  };
  const Case cCases[] = {
      {-60, 0, "<E> subj : unknown error, RC=-60\n"},
      {-7, 0, "<E> subj : bad window name, RC=-7\n"},
      {-1, 0, ""},
      {-1, ENOENT, "<SYS> subj: No such file or directory\n"},
      {0, 0, ""},
  };
  for (const Case& c : cCases) {
    testing::internal::CaptureStderr();
    errno = c.iErrno;
    EXPECT_EQ(0, _Gerrmsg("subj", c.iRc));
    EXPECT_EQ(c.cWant, testing::internal::GetCapturedStderr()) << c.iRc;
  }
}

using GraphicsCore = GraphicsTest;

TEST_F(GraphicsCore, InitTwiceClosesWindowsAndFails) {
  GWDW* p = OpenPS("a.ps");
  ASSERT_NE(nullptr, p);
  testing::internal::CaptureStderr();
  // The fixture has already initialised the core, so this call fails with -3. It still closes what
  // was open: w can no longer be found and its file has been finished with showpage.
  EXPECT_EQ(-3, _GInit(nullptr, 0));
  EXPECT_EQ("<E> ginit : can't initialize twice, RC=-3\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(nullptr, _GFndWdw("w"));
  EXPECT_NE(std::string::npos, ReadFile(Path("a.ps")).find("showpage"));
  testing::internal::CaptureStderr();
  // G_QUIET suppresses the message, not the status.
  EXPECT_EQ(-3, _GInit(nullptr, G_QUIET));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST_F(GraphicsCore, DeviceStrings) {
  struct Case {
    const char* cDev;
    int iRc, iCode;
    const char* cDevice;  // display or queue
    const char* cFile;    // "?" : a temporary file
  };
  const Case cCases[] = {
      {"plot.ps", 0, G_DEV_PS, "", "plot.ps"},
      {"  dir/Plot.EPS ", 0, G_DEV_PS, "", "dir/Plot.EPS"},
      {"out.fig", 0, G_DEV_FIG, "", "out.fig"},
      {"x.hpgl", 0, G_DEV_HPGL, "", "x.hpgl"},
      {"lp2", 0, G_DEV_PS, "lp2", "?"},
      {"lp1:", 0, G_DEV_PS, "lp1", "?"},
      {"lp2:fig.eps", 0, G_DEV_PS, "lp2", "fig.eps"},
      {"host:0.0", 0, G_DEV_X11, "host:0.0", ""},
      {":0", 0, G_DEV_X11, ":0", ""},
      {"lp2:foo", 0, G_DEV_X11, "lp2", ""},
      {"fig.pdf", 0, G_DEV_PDF, "", "fig.pdf"},
      {" out/Fig.SVG", 0, G_DEV_SVG, "", "out/Fig.SVG"},
      {"fig.png", 0, G_DEV_PNG, "", "fig.png"},
      {"fig.png@300", 0, G_DEV_PNG, "", "fig.png"},
      {"a@b.png", 0, G_DEV_PNG, "", "a@b.png"},
      {"lp2:fig.pdf", 0, G_DEV_PDF, "lp2", "fig.pdf"},
      {"lp2:fig.png@72", 0, G_DEV_PNG, "lp2", "fig.png"},
      {"fig.pdf@300", 0, G_DEV_PS, "fig.pdf@300", "?"},  // no PNG: a queue's name
      {"fig.png@0", -8, 0, "", ""},
      {"fig.png@4801", -8, 0, "", ""},
      {"fig.png@", -8, 0, "", ""},
      {"fig.png@3x", -8, 0, "", ""},
      {"fig.png@+3", -8, 0, "", ""},
      {"lp2:fig.png@99999999999", -8, 0, "", ""},
      {"*", 0, G_DEV_X11, "", ""},
      {"", -8, 0, "", ""},
      {"   ", -8, 0, "", ""},
      // Quotes delimit the string, which may then hold blanks; one quote
      // alone, or two of different kinds, are characters of the name.
      {"'/tmp/a b.eps'", 0, G_DEV_PS, "", "/tmp/a b.eps"},
      {" \"dir/x.ps\" ", 0, G_DEV_PS, "", "dir/x.ps"},
      {"'lp2:fig.eps'", 0, G_DEV_PS, "lp2", "fig.eps"},
      {"\"*\"", 0, G_DEV_X11, "", ""},
      {"'lp2'", 0, G_DEV_PS, "lp2", "?"},
      {"'x.eps\"", 0, G_DEV_PS, "'x.eps\"", "?"},
      {"'plot.eps", 0, G_DEV_PS, "", "'plot.eps"},
      {"''", -8, 0, "", ""},
  };
  for (const Case& c : cCases) {
    // Whether the output is printed (a queue alone, or a file written and
    // then printed), told without making a temporary file.
    EXPECT_EQ(c.iCode != 0 && c.iCode != G_DEV_X11 && *c.cDevice != '\0' ? 1 : 0,
              _GDevPrinter(c.cDev, 0))
        << c.cDev;
    EXPECT_TRUE(fs::is_empty(cDir)) << c.cDev;
    GWDW s;
    ASSERT_EQ(c.iRc, _GGetDev(&s, c.cDev, 0)) << c.cDev;
    EXPECT_EQ(c.iCode, s.flags & G_DEV_MASK) << c.cDev;
    EXPECT_EQ(c.cDevice, s.device) << c.cDev;
    const bool bTmp = std::string(c.cFile) == "?";
    EXPECT_EQ(bTmp, (s.flags & G_TMPFILE) != 0) << c.cDev;
    if (bTmp) {
      EXPECT_EQ(cDir, fs::path(s.file).parent_path()) << c.cDev;
      fs::remove(s.file);
    } else {
      EXPECT_EQ(c.cFile, s.file) << c.cDev;
    }
  }
  EXPECT_EQ(-4, _GGetDev(nullptr, "x.ps", 0));
  EXPECT_EQ(-4, _GDevPrinter(nullptr, 0));
  // The resolution of a PNG figure, and none for any other name.
  const std::pair<const char*, int> cDpi[] = {{"fig.png@300", 300},
                                              {"lp2:x/fig.png@4800", 4800},
                                              {"fig.png@1", 1},
                                              {"fig.png", 0},
                                              {"f.pdf", 0}};
  for (const auto& [cDev, iDpi] : cDpi) {
    GWDW s;
    s.dpi = 7;
    ASSERT_EQ(0, _GGetDev(&s, cDev, 0)) << cDev;
    EXPECT_EQ(iDpi, s.dpi) << cDev;
  }
}

TEST_F(GraphicsCore, OpenFailuresLeaveNothing) {
  const double dOk[4] = {0, 0, 10, 8};
  const double dNeg[4] = {0, -1, 10, 8};
  const double dFlat[4] = {0, 0, 10, 0};
  const double dInf[4] = {0, 0, INFINITY, 8};
  const int16_t iPx[4] = {0, 0, 100, 100};
  struct Case {
    const char* cDev;
    const char* cName;
    const void* pLim;
    int iFlags;
    int iRc;
  };
  const std::string cPs = Path("x.ps"), cFig = Path("out.fig");
  const Case cCases[] = {
      {cPs.c_str(), "   ", dOk, G_CM, -7},     {cPs.c_str(), "a*b", dOk, G_CM, -7},
      {cPs.c_str(), nullptr, dOk, G_CM, -4},   {nullptr, "w", dOk, G_CM, -4},
      {cPs.c_str(), "w", nullptr, G_CM, -4},   {"", "w", dOk, G_CM, -8},
      {cFig.c_str(), "w", dOk, G_CM, -8},      {cPs.c_str(), "w", dNeg, G_CM, -9},
      {cPs.c_str(), "w", dFlat, G_CM, -9},     {cPs.c_str(), "w", dInf, G_CM, -9},
      {cPs.c_str(), "w", iPx, G_DEVICE, -13},  {cPs.c_str(), "w", dOk, 0, -13},
      {"lp2", "w", dNeg, G_CM | G_RECORD, -9},  // the temporary file goes again
  };
  for (const Case& c : cCases) {
    int iRc = 1;
    EXPECT_EQ(nullptr, _GOpnWdw(c.cDev, c.cName, c.pLim, c.iFlags, &iRc));
    EXPECT_EQ(c.iRc, iRc) << (c.cDev ? c.cDev : "null") << " " << (c.cName ? c.cName : "null");
    EXPECT_TRUE(_pGHd->windows.empty());
    EXPECT_TRUE(Listing().empty()) << c.iRc;
  }
}

TEST_F(GraphicsCore, UncreatableFileReportsSystemError) {
  const double d[4] = {0, 0, 10, 8};
  int iRc = 0;
  // Cleared first, so that the ENOENT found below must come from the failed open.
  errno = 0;
  EXPECT_EQ(nullptr, _GOpnWdw(Path("no/such/dir/x.ps").c_str(), "w", d, G_CM, &iRc));
  EXPECT_EQ(-1, iRc);
  EXPECT_EQ(ENOENT, errno);
  testing::internal::CaptureStderr();
  // Status -1 carries no text of its own: errno must still hold what the open left there when the
  // message is made.
  _Gerrmsg("gopnwdw", iRc);
  EXPECT_EQ("<SYS> gopnwdw: No such file or directory\n", testing::internal::GetCapturedStderr());
}

TEST_F(GraphicsCore, WindowsByName) {
  GWDW* pA = OpenPS("a.ps");
  ASSERT_NE(nullptr, pA);
  EXPECT_EQ(pA, _GFndWdw("w"));
  EXPECT_EQ(0, _GWdwIsScreen(pA));
  // Three results are possible: null gives -1, which would count as true if the result were used
  // as a plain condition.
  EXPECT_EQ(-1, _GWdwIsScreen(nullptr));
  EXPECT_EQ(8, pA->csize);
  EXPECT_EQ(G_CLIP_WINDOW, pA->flags & G_CLIP_MASK);
  EXPECT_EQ(1, pA->attr.cmode);
  // The same name again closes the first window: its file is complete.
  GWDW* pB = OpenPS("b.ps");
  ASSERT_NE(nullptr, pB);
  EXPECT_EQ(1u, _pGHd->windows.size());
  EXPECT_NE(std::string::npos, ReadFile(Path("a.ps")).find("%%Pages: 1\n"));
  const double d[4] = {0, 0, 5, 5};
  int iRc = 0;
  ASSERT_NE(nullptr, _GOpnWdw(Path("c.ps").c_str(), "other", d, G_CM, &iRc));
  // Leading blanks in the name are ignored, so this closes the window opened as other.
  EXPECT_EQ(0, _GClsWdw("  other", 0));
  EXPECT_EQ(nullptr, _GFndWdw("other"));
  // Window w is still open at this point. Both calls return 0, and after the two of them no window
  // is left.
  EXPECT_EQ(0, _GClsWdw(nullptr, 0));
  EXPECT_EQ(0, _GClsWdw("*", 0));
  EXPECT_TRUE(_pGHd->windows.empty());
  EXPECT_EQ(nullptr, _GFndWdw(nullptr));
  // The files are checked last because a plot is complete only once its window has been closed.
  for (const char* c : {"a.ps", "b.ps", "c.ps"}) ExpectValidEps(Path(c));
}

// A holder of a window learns that it was closed or replaced under the same
// name, whether or not the new window takes the old one's place in memory.
TEST_F(GraphicsCore, KeptWindowsKnowWhenTheyAreGone) {
  GWDW* pA = OpenPS("a.ps");
  ASSERT_NE(nullptr, pA);
  const GWdwRef sA(pA);
  // Copied while the window is still open: after the next OpenPS pA may point to released or
  // reused memory and must not be read.
  const uint64_t iA = pA->serial;
  EXPECT_NE(0u, iA);
  EXPECT_EQ(pA, sA.Get());
  EXPECT_EQ(pA, _GFndWdw("w", iA));
  EXPECT_EQ("w", sA.Name());

  GWDW* pB = OpenPS("b.ps");  // same name: a is closed
  ASSERT_NE(nullptr, pB);
  EXPECT_NE(iA, pB->serial);
  EXPECT_EQ(nullptr, sA.Get());
  EXPECT_EQ(nullptr, _GFndWdw("w", iA));
  const GWdwRef sB(pB);
  EXPECT_EQ(pB, sB.Get());

  EXPECT_EQ(0, _GClsWdw("w", 0));
  GWDW* pC = OpenPS("c.ps");
  ASSERT_NE(nullptr, pC);
  EXPECT_EQ(nullptr, sB.Get());
  EXPECT_EQ(pC, GWdwRef(pC).Get());
  // Window w is open here, yet serial 0 finds nothing: 0 belongs to no window. Leaving the
  // argument out, as in the other tests, finds the window by its name alone.
  EXPECT_EQ(nullptr, _GFndWdw("w", 0));
  EXPECT_EQ(nullptr, GWdwRef().Get());

  // A second initialisation closes every window; serials are not reused.
  const GWdwRef sC(pC);
  const uint64_t iC = pC->serial;
  EXPECT_EQ(GErr(kGErrTwice), _GInit(nullptr, G_QUIET));
  EXPECT_EQ(nullptr, sC.Get());
  GWDW* pD = OpenPS("d.ps");
  ASSERT_NE(nullptr, pD);
  // The counter runs on through the failed initialisation. If it started again, pD could receive
  // the serial of an earlier window and an old reference would take it for its own.
  EXPECT_GT(pD->serial, iC);
  EXPECT_EQ(nullptr, sC.Get());
  EXPECT_EQ(nullptr, sA.Get());
}

TEST(GraphicsWdwName, HostSuffix) {
  char c[256];
  ASSERT_EQ(0, _GWdwName("hv", c, sizeof c));
  // rfind with position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(0, std::string(c).rfind("hv@", 0));
  EXPECT_GT(std::strlen(c), 3u);
  // Room for three characters and the terminator. The name is cut to fit and the call still
  // succeeds, whereas a size of 0 is refused with -4.
  char cSmall[4];
  ASSERT_EQ(0, _GWdwName("hv", cSmall, sizeof cSmall));
  EXPECT_STREQ("hv@", cSmall);
  EXPECT_EQ(-4, _GWdwName("hv", c, 0));
  EXPECT_EQ(-4, _GWdwName(nullptr, c, 8));
}

TEST_F(GraphicsCore, ScaleErrors) {
  GWDW* p = OpenPS("s.ps");
  ASSERT_NE(nullptr, p);
  struct Case {
    double d[4];
    int t[2];
    int iRc;
  };
  const Case cCases[] = {
      {{0, 100, 1, 2}, {2, 1}, -17},  // log over 0
      {{-5, 5, 1, 2}, {3, 1}, -17},   // sqrt of negatives
      {{-1, 1, 1, 2}, {4, 1}, -17},   // reciprocal through 0
      {{5, 5, 1, 2}, {1, 1}, -17},    // empty range
      {{1, 2, 3, 2}, {1, 1}, -17},    // reversed y limits
      {{1, 2, NAN, 2}, {1, 1}, -17}, {{1, 2, 0, 1}, {1, 5}, -15}, {{1, 2, 1, 2}, {1, -2}, 0},
  };
  for (const Case& c : cCases) EXPECT_EQ(c.iRc, _GScale(p, c.d, c.t, 2, 1)) << c.d[0];
  const double d[4] = {1, 2, 1, 2};
  const int t[2] = {1, 1};
  EXPECT_EQ(-16, _GScale(p, d, t, 3, 1));
  EXPECT_EQ(-4, _GScale(p, d, nullptr, 2, 1));
  EXPECT_EQ(-5, _GScale(nullptr, d, t, 2, 1));
  EXPECT_EQ(-13, _GScale(p, d, t, 2, 7));
  const double dFld[4] = {1, 1, 0, 5};
  EXPECT_EQ(-18, _GScale(p, dFld, nullptr, 0, 2));
}

// Logical limits, plot field and matrices, then conversions both ways.
TEST_F(GraphicsCore, Conversions) {
  GWDW* p = OpenPS("c.ps");
  ASSERT_NE(nullptr, p);
  const double dFld[4] = {2, 1, 6, 4};
  struct Case {
    int t[2];
    double lim[4];
    double in[2];
    double cm[2];
  };
  const Case cCases[] = {
      {{1, 1}, {0, 10, -1, 1}, {5, 0}, {5, 3}},
      {{-1, 1}, {0, 10, -1, 1}, {0, -1}, {8, 1}},     // reversed x: x0 at the right edge
      {{2, 3}, {1, 100, 0, 16}, {10, 4}, {5, 3}},     // log10 and sqrt
      {{4, -4}, {1, 4, 1, 4}, {2, 2}, {6, 7.0 / 3}},  // reciprocal, y reversed
  };
  for (const Case& c : cCases) {
    ASSERT_EQ(0, _GScale(p, c.lim, c.t, 2, 1));
    ASSERT_EQ(0, _GScale(p, dFld, nullptr, 0, 2));
    ASSERT_EQ(0, _GScale(p, nullptr, nullptr, 0, 0));
    EXPECT_EQ(c.lim[0], p->pen[0]);
    double d[2] = {c.in[0], c.in[1]};
    ASSERT_EQ(0, _GCoord(p, d, d, 1, 1));
    EXPECT_NEAR(c.cm[0], d[0], 1e-9) << c.t[0];
    EXPECT_NEAR(c.cm[1], d[1], 1e-9) << c.t[1];
    ASSERT_EQ(0, _GCoord(p, d, d, 1, 4));
    EXPECT_NEAR(c.in[0], d[0], 1e-9);
    EXPECT_NEAR(c.in[1], d[1], 1e-9);
  }
  double d[2] = {1, 1};
  EXPECT_EQ(0, _GCoord(p, d, d, 1, 2));  // PostScript device units are cm
  EXPECT_EQ(1, d[0]);
  EXPECT_EQ(-14, _GCoord(p, d, d, 1, 3));
  EXPECT_EQ(0, _GCoord(p, d, d, 0, 3));
  EXPECT_EQ(-4, _GCoord(p, nullptr, d, 1, 1));
  EXPECT_EQ(-5, _GCoord(nullptr, d, d, 1, 1));
  p->axtype[0] = 7;
  EXPECT_EQ(-15, _GCoord(p, d, d, 1, 1));
}

// Pixel conversion of a screen window: rounded half away from zero and
// clamped to 16 bits; pixel pairs back to cm.
TEST(GraphicsCoord, PixelRoundingAndClamping) {
  // No device is opened: the pixel conversions need just the device flag and the two matrices,
  // here the identity.
  GWDW s;
  s.flags = G_DEV_X11;
  const double m[6] = {1, 0, 0, 0, 1, 0};
  std::copy(m, m + 6, s.cm2d);
  std::copy(m, m + 6, s.d2cm);
  double d[8] = {2.5, -2.5, 40000, -40000, 1.49, -0.5, NAN, 3};
  int16_t i[8];
  ASSERT_EQ(0, _GCoord(&s, d, i, 4, 2));
  // The last pair is (NAN, 3), yet both results are -32768. Each output sums both inputs, and 0 *
  // NAN is still NAN, so a bad x spoils y as well.
  const int16_t iWant[8] = {3, -3, 32767, -32768, 1, -1, -32768, -32768};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(iWant[k], i[k]) << k;
  // In place: 16-bit pairs grow back to doubles.
  double dBuf[4];
  const int16_t iPx[4] = {7, -8, 100, 200};
  // All four pixels lie in the first 8 bytes, the place of the first result. A plain forward loop
  // would overwrite pixels it has not read yet.
  std::memcpy(dBuf, iPx, sizeof iPx);
  ASSERT_EQ(0, _GCoord(&s, dBuf, dBuf, 2, 8));
  EXPECT_EQ(7, dBuf[0]);
  EXPECT_EQ(-8, dBuf[1]);
  EXPECT_EQ(100, dBuf[2]);
  EXPECT_EQ(200, dBuf[3]);
  s.flags = G_DEV_FIG;
  EXPECT_EQ(-8, _GCoord(&s, d, i, 1, 2));
}

// The one rounding of device units to 16-bit pixels, used by the core's
// conversions and the X11 device alike.
TEST(GraphicsCoord, PixelOfEveryValue) {
  struct Case {
    double d;
    int16_t iWant;
  };
  const Case cCases[] = {
      {2.5, 3},          {-2.5, -3},          {1.49, 1},          {-0.4, 0},
      {32767.4, 32767},  {32767.5, 32767},    {-32768.5, -32768}, {1e300, 32767},
      {INFINITY, 32767}, {-INFINITY, -32768}, {NAN, -32768},      {-1e300, -32768},
  };
  for (const Case& c : cCases) EXPECT_EQ(c.iWant, GPixel(c.d)) << c.d;
}

TEST_F(GraphicsCore, ElementTransformation) {
  GWDW* p = OpenPS("t.ps");
  ASSERT_NE(nullptr, p);
  const double lim[4] = {0, 10, 0, 10};
  const int t[2] = {1, 1};
  // Ten logical units span 5 cm, so one unit is 0.5 cm and the shift of 2 used below is 1 cm.
  const double fld[4] = {1, 1, 5, 5};
  ASSERT_EQ(0, _GScale(p, lim, t, 2, 1));
  ASSERT_EQ(0, _GScale(p, fld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(p, nullptr, nullptr, 0, 0));
  double m[6];
  // Without transformation flags the result is the identity, however the window is scaled.
  ASSERT_EQ(0, _GTrafo2(p, 0, m));
  EXPECT_NEAR(1, m[0], 1e-12);
  EXPECT_NEAR(0, m[2], 1e-12);
  EXPECT_NEAR(0, m[5], 1e-12);
  // Shift by 2 logical units in x (1 cm), then turn 90 degrees about (3, 3) cm.
  p->tflags = 4 | 2;
  // The centre is in cm but the shift is in logical units. The order matters too: turning first
  // would take (4, 3) to (3, 4) and the shift then to (4, 4) instead of (3, 5).
  p->centre[0] = p->centre[1] = 3;
  p->shift[0] = 2;
  p->angle = 90;
  ASSERT_EQ(0, _GTrafo2(p, 0, m));
  const double x = 4, y = 3;  // -> (5, 3) -> rotated about (3, 3): (3, 5)
  EXPECT_NEAR(3, m[0] * x + m[1] * y + m[2], 1e-12);
  EXPECT_NEAR(5, m[3] * x + m[4] * y + m[5], 1e-12);
  EXPECT_EQ(-4, _GTrafo2(p, 0, nullptr));
  EXPECT_EQ(-5, _GTrafo2(nullptr, 0, m));
}

TEST(GraphicsPage, Sizes) {
  struct Case {
    const char* c;
    int iRc;
    double w, h;
  };
  const Case cCases[] = {
      {"a4", 0, 17.0, 27.7}, {" A0 ", 0, 80.0, 116.8}, {"a7", 0, 3.425, 8.5},
      {"A8", -20, -1, -1},   {"letter", -20, -1, -1},  {"none", 0, -1, -1},
      {"*", 0, -1, -1},      {"20 30", -4, 20, 30},    {"12", -4, 12, -1},
  };
  for (const Case& c : cCases) {
    double d[2] = {-1, -1};
    EXPECT_EQ(c.iRc, _GSize(c.c, d, 0)) << c.c;
    EXPECT_NEAR(c.w, d[0], 1e-12) << c.c;
    EXPECT_NEAR(c.h, d[1], 1e-12) << c.c;
  }
  double d[2];
  EXPECT_EQ(-4, _GSize(nullptr, d, 0));
}

TEST(GraphicsPage, OptSize) {
  const double page[2] = {17, 27.7};
  struct Case {
    double plot[2];
    int iIn, iOrient;
    double f0, f1;
    bool bScaled;
  };
  const Case cCases[] = {
      {{25, 15}, 0, G_LANDSCAPE, 27.7 / 25, 17.0 / 15, false},
      {{10, 20}, 0, G_PORTRAIT, 1.7, 27.7 / 20, false},
      {{34, 60}, 0, G_PORTRAIT, 0.5, 27.7 / 60, true},
      {{25, 15}, G_PORTRAIT, G_PORTRAIT, 17.0 / 25, 27.7 / 15, true},
      {{0, 10}, G_PORTRAIT, G_PORTRAIT, 1, 2.77, false},
  };
  for (const Case& c : cCases) {
    double f[2];
    int i = _GOptSize(page, c.plot, f, c.iIn);
    EXPECT_EQ(c.iOrient, i & (G_PORTRAIT | G_LANDSCAPE)) << c.plot[0];
    EXPECT_EQ(c.bScaled, (i & G_SCALED) != 0) << c.plot[0];
    EXPECT_NEAR(c.f0, f[0], 1e-12);
    EXPECT_NEAR(c.f1, f[1], 1e-12);
  }
  double f[2];
  EXPECT_EQ(0, _GOptSize(nullptr, page, f, 0));
}

}  // namespace
}  // namespace hv::gtest
