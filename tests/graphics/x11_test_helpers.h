// Test helpers for the X11 device: a second connection to the test server
// that reads a window's pixels back and drives the real pointer through the
// XTest extension while the program under test waits in its cursor loop.
#pragma once

// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace hv::x11test {

// The tests need the server the ctest fixture starts; none is a failure.
inline ::testing::AssertionResult HaveServer() {
  const char* c = std::getenv("DISPLAY");
  if (c == nullptr || *c == '\0')
    return ::testing::AssertionFailure() << "DISPLAY is not set: run through ctest (Xvfb fixture)";
  Display* p = XOpenDisplay(nullptr);
  if (p == nullptr) return ::testing::AssertionFailure() << "cannot connect to " << c;
  XCloseDisplay(p);
  return ::testing::AssertionSuccess();
}

struct Image {
  int iW = 0, iH = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB, row by row
  uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * iW + x]; }
};

// Number of pixels that differ; -1 when the sizes differ.
inline long Diff(const Image& a, const Image& b) {
  if (a.iW != b.iW || a.iH != b.iH) return -1;
  long n = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
  return n;
}

// The smallest box around the pixels darker than mid grey, their number,
// and their number in each cell of a kInkCells x kInkCells grid over an
// image of iW x iH pixels: what two renderings of one drawing on different
// devices share when their strokes rasterise differently.
inline constexpr int kInkCells = 4;
struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  long n = 0;
  long nCell[kInkCells][kInkCells] = {};
  int iW = 1, iH = 1;
  Ink() = default;
  Ink(int w, int h) : iW(w), iH(h) {}
  void Add(int x, int y, uint32_t uRgb) {
    const int s = static_cast<int>((uRgb >> 16 & 0xFF) + (uRgb >> 8 & 0xFF) + (uRgb & 0xFF));
    if (s >= 3 * 128) return;
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    ++n;
    ++nCell[std::min(kInkCells - 1, y * kInkCells / iH)]
           [std::min(kInkCells - 1, x * kInkCells / iW)];
  }
};

inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;

// Reads the whole window through its own connection (after the drawing
// connection was synchronised by the caller).
inline Image Grab(Window xWin) {
  Image s;
  Display* pDpy = XOpenDisplay(nullptr);
  if (pDpy == nullptr) return s;
  XWindowAttributes sWa{};
  XGetWindowAttributes(pDpy, xWin, &sWa);
  XImage* pImg = XGetImage(pDpy, xWin, 0, 0, sWa.width, sWa.height, AllPlanes, ZPixmap);
  if (pImg != nullptr) {
    s.iW = sWa.width;
    s.iH = sWa.height;
    s.px.resize(static_cast<std::size_t>(s.iW) * s.iH);
    for (int y = 0; y < s.iH; ++y)
      for (int x = 0; x < s.iW; ++x)
        s.px[static_cast<std::size_t>(y) * s.iW + x] =
            static_cast<uint32_t>(XGetPixel(pImg, x, y)) & 0xFFFFFF;
    XDestroyImage(pImg);
  }
  XCloseDisplay(pDpy);
  return s;
}

// Pointer moves and clicks run on a thread with its own connection, started
// before the cursor call and joined after it. Each step moves the pointer to
// a window position; iButton > 0 then presses and releases that button. The
// steps begin once the window selects button presses (the cursor loop runs).
class PointerScript {
 public:
  struct Step {
    int iX, iY, iButton;
  };
  // bBatch: all steps go to the server in one write, so they reach the
  // program's queue together, as when events pile up on a busy machine.
  PointerScript(Window xWin, std::vector<Step> lSteps, bool bBatch = false)
      : bAllAtOnce(bBatch), sThread([this, xWin, lSteps] { Run(xWin, lSteps); }) {}
  ~PointerScript() { Join(); }
  void Join() {
    if (sThread.joinable()) sThread.join();
  }
  // Empty when the script ran; otherwise what went wrong.
  const std::string& Error() const { return cError; }

 private:
  void Run(Window xWin, const std::vector<Step>& lSteps) {
    Display* pDpy = XOpenDisplay(nullptr);
    if (pDpy == nullptr) {
      cError = "no connection";
      return;
    }
    int iEv, iErr, iMaj, iMin;
    if (!XTestQueryExtension(pDpy, &iEv, &iErr, &iMaj, &iMin)) {
      cError = "no XTest extension";
      XCloseDisplay(pDpy);
      return;
    }
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      XWindowAttributes sWa{};
      if (XGetWindowAttributes(pDpy, xWin, &sWa) && (sWa.all_event_masks & ButtonPressMask)) break;
      if (std::chrono::steady_clock::now() > tEnd) {
        cError = "the cursor loop never selected button presses";
        XCloseDisplay(pDpy);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Root coordinates first: translating is a round trip, which would let
    // the program read each event before the next one is sent.
    std::vector<std::pair<int, int>> lRoot;
    for (const Step& s : lSteps) {
      int iRx = 0, iRy = 0;
      Window xChild;
      XTranslateCoordinates(pDpy, xWin, DefaultRootWindow(pDpy), s.iX, s.iY, &iRx, &iRy, &xChild);
      lRoot.emplace_back(iRx, iRy);
    }
    for (std::size_t i = 0; i < lSteps.size(); ++i) {
      XTestFakeMotionEvent(pDpy, -1, lRoot[i].first, lRoot[i].second, CurrentTime);
      if (!bAllAtOnce) XSync(pDpy, False);
      if (lSteps[i].iButton > 0) {
        const auto uButton = static_cast<unsigned>(lSteps[i].iButton);
        XTestFakeButtonEvent(pDpy, uButton, True, CurrentTime);
        XTestFakeButtonEvent(pDpy, uButton, False, CurrentTime);
        if (!bAllAtOnce) XSync(pDpy, False);
      }
    }
    XSync(pDpy, False);
    XCloseDisplay(pDpy);
  }

  std::string cError;
  bool bAllAtOnce = false;
  std::thread sThread;
};

}  // namespace hv::x11test
