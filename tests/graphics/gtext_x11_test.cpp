// One line of stroke-font text on the X server and in PostScript at the same
// scale: the window read back and the EPS rendered by Ghostscript at the
// screen's resolution carry the same shape. Strokes differ in width and
// rasterisation, so the inked boxes and the amount of ink are compared, not
// the pixels.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/gtext.h"
#include "graphics/x11/x11dev_impl.h"
#include "graphics/x11_test_helpers.h"
#include "gtestutil.h"

namespace hv::gtest {
namespace {

using X11TextVsPostScript = GraphicsTest;  // runs with the X server of the X11 suites

// "Energy E = mc" and a superscript 2, capitals 1 cm high, at (1, 1) cm of
// a window of 12 x 3 cm that is all plot field (the screen maps cm through
// the field).
void DrawLine(GWDW* pW, double dLineWidth) {
  const double dFld[4] = {0, 0, 12, 3};
  ASSERT_EQ(0, _GScale(pW, dFld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
  const char* c = "Energy E = mc2";
  const long n = static_cast<long>(std::strlen(c));
  GTEXT s;
  s.pos[0] = 1, s.pos[1] = 1;
  s.height = 1;
  s.attr.lwidth = dLineWidth;
  ASSERT_EQ(0, _Gstral(n, &s.text));
  std::memcpy(s.text.text.get(), c, static_cast<std::size_t>(n));
  s.text.mod[n - 1] = 4;
  ASSERT_EQ(0, _GText(pW, &s, 0));
  ASSERT_EQ(0, _GFlush(pW, 0));
}

TEST_F(X11TextVsPostScript, OneLineHasTheSameShape) {
  ASSERT_TRUE(x11test::HaveServer());
  const double dLim[4] = {0, 0, 12, 3};
  int iRc = 1;
  GWDW* pX = _GOpnWdw("*", "textx11", dLim, G_CM, &iRc);
  ASSERT_EQ(0, iRc);
  ASSERT_NE(nullptr, pX);
  const double dPxPerCm = pX->dpc[0];
  // Lines of two pixels: the screen truncates widths to whole pixels.
  const double dLineWidth = 2.02 / dPxPerCm;
  DrawLine(pX, dLineWidth);
  ASSERT_DOUBLE_EQ(dPxPerCm, pX->dpc[1]);  // square pixels, so one resolution serves
  const x11test::Image sX = x11test::Grab(x11::DevOf(*pX)->Win());
  ASSERT_EQ(pX->pxwdw[2], sX.iW);
  ASSERT_EQ(0, _GClsWdw("textx11", 0));

  GWDW* pP = OpenPS("text.eps", 0, 12, 3);
  ASSERT_NE(nullptr, pP);
  DrawLine(pP, dLineWidth);
  ASSERT_EQ(0, _GClsWdw(pP->name.c_str(), 0));
  std::string cLog;
  const std::string cPpm = Path("text.ppm");
  ASSERT_EQ(0, gtest::Run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop",
                           "-dGraphicsAlphaBits=4", "-sDEVICE=ppmraw",
                           "-r" + std::to_string(dPxPerCm * 2.54), "-sOutputFile=" + cPpm,
                           Path("text.eps")},
                          cLog))
      << cLog;
  Image sP;
  ASSERT_TRUE(ReadPpm(cPpm, sP));
  EXPECT_NEAR(sX.iW, sP.iW, 1);
  EXPECT_NEAR(sX.iH, sP.iH, 1);

  x11test::Ink sInkX, sInkP;
  for (int y = 0; y < sX.iH; ++y)
    for (int x = 0; x < sX.iW; ++x) sInkX.Add(x, y, sX.At(x, y));
  for (int y = 0; y < sP.iH; ++y)
    for (int x = 0; x < sP.iW; ++x) {
      const uint8_t* p = &sP.cRgb[(static_cast<std::size_t>(y) * sP.iW + x) * 3];
      sInkP.Add(x, y, uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  // The line spans about 9 by 1.6 cm: both pictures must have found it.
  ASSERT_GT(sInkX.x1 - sInkX.x0, 8 * dPxPerCm);
  ASSERT_GT(sInkP.x1 - sInkP.x0, 8 * dPxPerCm);
  const int kBoxTol = 2;  // pixels
  const std::string cBoxes = "X11 " + std::to_string(sInkX.x0) + " " + std::to_string(sInkX.y0) +
                             " " + std::to_string(sInkX.x1) + " " + std::to_string(sInkX.y1) +
                             ", PostScript " + std::to_string(sInkP.x0) + " " +
                             std::to_string(sInkP.y0) + " " + std::to_string(sInkP.x1) + " " +
                             std::to_string(sInkP.y1);
  SCOPED_TRACE(cBoxes);
  EXPECT_NEAR(sInkX.x0, sInkP.x0, kBoxTol);
  EXPECT_NEAR(sInkX.x1, sInkP.x1, kBoxTol);
  EXPECT_NEAR(sInkX.y0, sInkP.y0, kBoxTol);
  EXPECT_NEAR(sInkX.y1, sInkP.y1, kBoxTol);
  // The amount of ink within 30 %: Ghostscript's antialiased round-capped
  // strokes ink more of a slanted line's pixels than the server's; a line
  // of one pixel against two gives a third.
  const double dRatio = static_cast<double>(sInkX.n) / static_cast<double>(sInkP.n);
  EXPECT_GT(dRatio, 0.7) << sInkX.n << " X11 pixels, " << sInkP.n << " PostScript pixels";
  EXPECT_LT(dRatio, 1.3) << sInkX.n << " X11 pixels, " << sInkP.n << " PostScript pixels";
}

}  // namespace
}  // namespace hv::gtest
