// gimage: an image file read into the session, which is emptied as for a
// read; a file that cannot be read says why and changes nothing. A display
// of the image shows it in a window of its size and takes the plot frame
// from a rectangle the user drags on it.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/x11/x11dev_impl.h"
#include "graphics/x11_test_helpers.h"
#include "plot/hvcmd.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

class GimageCmd : public test::PlotRuntime {
 protected:
  void SetUp() override {
    test::PlotRuntime::SetUp();
    ASSERT_EQ(0, _cmddef(cGimageDef, HVimage, 0));
    ASSERT_EQ(0, ::chdir(cDir.c_str()));
    ASSERT_EQ(0, ReadPlot("'A title'\nP: xmax(9)\nH: x y\n1 2\n3 4\n"));
  }
  void TearDown() override {
    ASSERT_EQ(0, ::chdir("/"));
    test::PlotRuntime::TearDown();
  }
  // The plot read in SetUp is still there.
  void ExpectPlotKept(const std::string& cWhy) {
    EXPECT_EQ(1u, sHV.lH1.size()) << cWhy;
    EXPECT_EQ(9, sHV.pParFile->dV[kPdMax]) << cWhy;
    EXPECT_EQ(nullptr, sHV.pImg) << cWhy;
  }
};

TEST_F(GimageCmd, ArgumentIndexes) {
  test::ExpectArgIndexes(cGimageDef, kHVimageArgCount,
                         {{kHVimageArgFile, "file"}, {kHVimageArgCheck, "check"}});
}

TEST_F(GimageCmd, ReadsTheImage) {
  File("pic.xbm",
       "#define pic_width 12\n#define pic_height 2\n"
       "static unsigned char pic_bits[] = {\n 0x0f, 0x00, 0xf0, 0x0f};\n");
  Run("gimage pic.xbm");
  EXPECT_EQ("", cErr);
  ASSERT_NE(nullptr, sHV.pImg);
  EXPECT_EQ("pic.xbm", sHV.pImg->cPath);
  ASSERT_NE(nullptr, sHV.pImg->pImage);
  EXPECT_EQ(12, sHV.pImg->pImage->width);
  EXPECT_EQ(2, sHV.pImg->pImage->height);
  EXPECT_EQ((std::vector<uint8_t>{0x0f, 0x00, 0xf0, 0x0f}), sHV.pImg->pImage->data);
  // The session is emptied as for a read: no blocks, no title, no P: items.
  EXPECT_TRUE(sHV.lH1.empty());
  EXPECT_EQ(nullptr, sHV.sTitle.text);
  EXPECT_EQ(-DBL_MAX, sHV.pParFile->dV[kPdMax]);
}

TEST_F(GimageCmd, Refused) {
  File("text.xbm", "no bitmap\n");
  File("wide.xbm", "#define x_width 70000\n#define x_height 1\nstatic char x_bits[] = {0};\n");
  File("cut.xbm", "#define x_width 16\n#define x_height 2\nstatic char x_bits[] = {0x01,");
  struct Case {
    const char* cLine;
    const char* cErr;
  };
  const Case cCases[] = {
      {"gimage ''", "<E> hvimage: no file specified\n"},
      {"gimage picture.iff", "<E> bad image type (not implemented): can't read image\n"},
      {"gimage picture.gif", "<E> bad image type (not implemented): can't read image\n"},
      {"gimage missing.xbm", "<E> bad xbm-file: can't read image\n"},
      {"gimage text.xbm", "<E> bad xbm-file: can't read image\n"},
      {"gimage cut.xbm", "<E> bad xbm-file: can't read image\n"},
      {"gimage wide.xbm", "<E> (ILBM image) invalid pixel dimensions: can't read image\n"},
  };
  for (const Case& c : cCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cErr, cErr) << c.cLine;
    ExpectPlotKept(c.cLine);
  }
}

// The display commands and gimage, with an image of 240 x 160 pixels whose
// top 16 rows are black and the rest white.
class ImageDisplay : public test::PlotDisplayRuntime {
 protected:
  static constexpr int kW = 240, kH = 160, kBlackRows = 16;
  void SetUp() override {
    test::PlotDisplayRuntime::SetUp();
    ASSERT_EQ(0, _cmddef(cGimageDef, HVimage, 0));
    std::string cBits;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW / 8; ++x) cBits += y < kBlackRows ? "0xff," : "0x00,";
    File("pic.xbm", "#define pic_width " + std::to_string(kW) + "\n#define pic_height " +
                        std::to_string(kH) + "\nstatic unsigned char pic_bits[] = {\n" + cBits +
                        "};\n");
    ASSERT_EQ(0, ::chdir(cDir.c_str()));  // a path would start with the option character
  }
  void TearDown() override {
    ASSERT_EQ(0, ::chdir("/"));
    test::PlotDisplayRuntime::TearDown();
  }
  const std::string cImage = "pic.xbm";
};

// The pointer script for a window the command under test is still to open:
// a thread of its own finds the top-level window of that name once it
// selects button presses (the cursor loop runs in it), then sends the steps
// in one write, so that a second pick finds its presses queued.
class PickOnNewWindow {
 public:
  PickOnNewWindow(std::string cWdw, std::vector<x11test::PointerScript::Step> lSteps)
      : sThread([this, cWdw, lSteps] { Run(cWdw, lSteps); }) {}
  ~PickOnNewWindow() { Join(); }
  void Join() {
    if (sThread.joinable()) sThread.join();
  }
  const std::string& Error() const { return cError; }

 private:
  void Run(const std::string& cWdw, const std::vector<x11test::PointerScript::Step>& lSteps) {
    Display* pDpy = XOpenDisplay(nullptr);
    if (pDpy == nullptr) {
      cError = "no connection";
      return;
    }
    Window xFound = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (xFound == 0 && std::chrono::steady_clock::now() < tEnd) {
      Window xRoot, xParent, *pKids = nullptr;
      unsigned n = 0;
      if (XQueryTree(pDpy, DefaultRootWindow(pDpy), &xRoot, &xParent, &pKids, &n)) {
        for (unsigned i = 0; i < n && xFound == 0; ++i) {
          char* cName = nullptr;
          XWindowAttributes sWa{};
          if (XFetchName(pDpy, pKids[i], &cName) && cName != nullptr && cWdw == cName &&
              XGetWindowAttributes(pDpy, pKids[i], &sWa) &&
              (sWa.all_event_masks & ButtonPressMask) != 0)
            xFound = pKids[i];
          if (cName != nullptr) XFree(cName);
        }
        if (pKids != nullptr) XFree(pKids);
      }
      if (xFound == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(pDpy);
    if (xFound == 0) {
      cError = "no window " + cWdw + " took pointer input";
      return;
    }
    x11test::PointerScript sPtr(xFound, lSteps, true);
    sPtr.Join();
    cError = sPtr.Error();
  }

  std::string cError;
  std::thread sThread;
};

using X11ImageDisplay = ImageDisplay;

std::string PlotWindowName() {
  char c[256];
  (void)_GWdwName("hv", c, sizeof c);
  return c;
}

// A click without a drag is no frame and the user drags again; the
// rectangle dragged then is the plot frame: in the session's frame fields,
// as the scale (width / 20 cm) and the format, and as the window's field,
// with the axes drawn along it over the image, which fills the window.
TEST_F(X11ImageDisplay, DraggedRectangleBecomesFrame) {
  ASSERT_TRUE(x11test::HaveServer());
  Run("gimage " + cImage);
  ASSERT_EQ("", cErr);
  {
    // Two clicks on one spot, then the rectangle from its upper right to
    // its lower left corner: x 40..180, rows 40..120 from the top.
    PickOnNewWindow sPtr(PlotWindowName(),
                         {{100, 60, 1}, {100, 60, 1}, {180, 40, 1}, {40, 120, 1}});
    Run("gdisp /device(*) /nodsname");
    sPtr.Join();
    ASSERT_EQ("", sPtr.Error());
  }
  // Said once, before the first pick.
  EXPECT_EQ(
      "<I> gdisp: in the plot window, click two opposite corners of the plot frame on the image "
      "with the left mouse button; any other button stops\n",
      cErr);
  GWDW* pW = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pW);
  EXPECT_EQ(kW, pW->pxwdw[2]);
  EXPECT_EQ(kH, pW->pxwdw[3]);
  const double dPx = 1 / pW->dpc[0], dPy = 1 / pW->dpc[1];  // cm per pixel
  EXPECT_NEAR(40 * dPx, sHV.dFrameX, 1.5 * dPx);
  EXPECT_NEAR((kH - 120) * dPy, sHV.dFrameY, 1.5 * dPy);
  EXPECT_NEAR(140 * dPx, sHV.dFrameW, 1.5 * dPx);
  EXPECT_NEAR(80 * dPy, sHV.dFrameH, 1.5 * dPy);
  EXPECT_DOUBLE_EQ(sHV.dFrameW / 20, sHV.dScale);
  EXPECT_DOUBLE_EQ(sHV.dScale, sHV.pPar->dV[kPdScaling]);
  EXPECT_DOUBLE_EQ(sHV.dFrameH / sHV.dFrameW, sHV.pPar->dV[kPdFormat]);
  const double dFld[4] = {sHV.dFrameX, sHV.dFrameY, sHV.dFrameW, sHV.dFrameH};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(dFld[i], pW->cmfld[i]) << i;
  EXPECT_NEAR(40, pW->pxfld[0], 1);
  EXPECT_NEAR(40, pW->pxfld[1], 1);
  EXPECT_NEAR(141, pW->pxfld[2], 1);
  EXPECT_NEAR(81, pW->pxfld[3], 1);
  // The default limits 0..100 x 0..70, widened by SPACE, span the frame.
  EXPECT_DOUBLE_EQ(-5, pW->llim[0]);
  EXPECT_DOUBLE_EQ(105, pW->llim[1]);

  const x11test::Image sImg = x11test::Grab(x11::DevOf(*pW)->Win());
  ASSERT_EQ(kW, sImg.iW);
  ASSERT_EQ(kH, sImg.iH);
  // The image: black on top, white at the far right below it.
  for (int x : {2, 120, 237}) EXPECT_EQ(x11test::kBlack, sImg.At(x, 8)) << x;
  for (int y : {30, 80, 150}) EXPECT_EQ(x11test::kWhite, sImg.At(235, y)) << y;
  // The plot over it: the bottom axis along the frame's lower edge.
  const int iBottom = pW->pxfld[1] + pW->pxfld[3] - 1;
  long nInk = 0;
  for (int x = pW->pxfld[0]; x < pW->pxfld[0] + pW->pxfld[2]; ++x)
    for (int y = iBottom - 1; y <= iBottom + 1; ++y) nInk += sImg.At(x, y) != x11test::kWhite;
  EXPECT_GT(nInk, 120);
}

// A pick ended by another button draws no plot and says nothing: the
// window shows the image, the frame is the whole window and the scale is
// the one the display started with.
TEST_F(X11ImageDisplay, AbortedPick) {
  ASSERT_TRUE(x11test::HaveServer());
  Run("gimage " + cImage);
  ASSERT_EQ("", cErr);
  {
    PickOnNewWindow sPtr(PlotWindowName(), {{100, 60, 3}});
    Run("gdisp /device(*) /nodsname");
    sPtr.Join();
    ASSERT_EQ("", sPtr.Error());
  }
  EXPECT_EQ(
      "<I> gdisp: in the plot window, click two opposite corners of the plot frame on the image "
      "with the left mouse button; any other button stops\n",
      cErr);
  GWDW* pW = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pW);
  EXPECT_EQ(0, sHV.dFrameX);
  EXPECT_EQ(0, sHV.dFrameY);
  EXPECT_DOUBLE_EQ(pW->cmwdw[2], sHV.dFrameW);
  EXPECT_DOUBLE_EQ(pW->cmwdw[3], sHV.dFrameH);
  EXPECT_DOUBLE_EQ(1.0, sHV.dScale);
  EXPECT_DOUBLE_EQ(1.0, sHV.pPar->dV[kPdScaling]);
  const x11test::Image sImg = x11test::Grab(x11::DevOf(*pW)->Win());
  ASSERT_EQ(kW, sImg.iW);
  long nBlack = 0;
  for (uint32_t u : sImg.px) nBlack += u == x11test::kBlack;
  EXPECT_EQ(long{kW} * kBlackRows, nBlack);  // the image alone
}

// Only a screen shows an image: a display on a file is refused before a
// window is opened, so no file is written and the plot window stays.
TEST_F(ImageDisplay, FileDeviceRefused) {
  ASSERT_EQ(0, ReadPlot("'t'\nH: x y\n0 0\n100 50\n"));
  Run("gdisp /device(a.eps) /nodsname");
  ASSERT_EQ("", cErr);
  GWDW* pW = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pW);
  const uint64_t iSerial = pW->serial;
  Run("gimage " + cImage);
  ASSERT_EQ("", cErr);
  Run("gdisp /device(b.eps) /nodsname");
  EXPECT_EQ("<E> unsupported output device: can't display image\n", cErr);
  EXPECT_NE(0, ::access((cDir + "/b.eps").c_str(), F_OK));
  pW = sHV.pWdw.Get();
  ASSERT_NE(nullptr, pW);
  EXPECT_EQ(iSerial, pW->serial);
  // gover into the file window that is open cannot show it either.
  Run("gover /nodsname");
  EXPECT_EQ("<E> unsupported output device: can't display image\n", cErr);
  EXPECT_EQ(iSerial, sHV.pWdw.Get()->serial);
}

}  // namespace
}  // namespace hv
