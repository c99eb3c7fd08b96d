// Images: reading X bitmap files (and refusing other kinds and bad files)
// and showing an image as the background of a window on the X server.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool) would replace gtest's names.
#include <X11/Xlib.h>

#include <fstream>
#include <string>

#include "graphics/graphics.h"
#include "graphics/gtestutil.h"
#include "graphics/x11/x11dev_impl.h"
#include "graphics/x11_test_helpers.h"

namespace hv {
namespace {

// 10 x 3 pixels: two bytes a row, least significant bit leftmost.
constexpr char cTen[] =
    "#define ten_width 10\n#define ten_height 3\n"
    "static unsigned char ten_bits[] = {\n   0x01, 0x02, 0xff, 0x03, 0x80, 0x00};\n";
constexpr uint8_t cTenBits[] = {0x01, 0x02, 0xff, 0x03, 0x80, 0x00};

class ImageRead : public gtest::GraphicsTest {
 protected:
  std::string Write(const std::string& cName, const std::string& cText) {
    std::ofstream(Path(cName), std::ios::binary) << cText;
    return Path(cName);
  }
};

TEST_F(ImageRead, XbmFile) {
  for (const char* cName : {"ten.xbm", "TEN.XBM"}) {
    int iRc = 1;
    std::unique_ptr<GIMG> p = _GImgRead(Write(cName, cTen).c_str(), 0, &iRc);
    ASSERT_EQ(0, iRc) << cName;
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(G_IMG_XBM, p->kind);
    EXPECT_EQ(10, p->width);
    EXPECT_EQ(3, p->height);
    EXPECT_EQ(1, p->planes);
    EXPECT_EQ(std::vector<uint8_t>(std::begin(cTenBits), std::end(cTenBits)), p->data);
    EXPECT_EQ(0, _GImgFree(p, 0));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(GErr(kGErrAddress), _GImgFree(p, 0));
  }
}

// Every refusal gives null and its status; none of them reads beyond what
// the file holds.
TEST_F(ImageRead, Refused) {
  const std::string cBody = "static unsigned char x_bits[] = {\n 0x01, 0x02, 0x03, 0x04};\n";
  struct Case {
    const char* cName;
    std::string cText;  // not written when empty
    int iRc;
  };
  const Case cCases[] = {
      {"picture.iff", "", GErr(kGErrImageType)},  // known by name, not read
      {"picture.gif", "", GErr(kGErrImageType)},
      {"picture", "", GErr(kGErrImageType)},
      {"xbm", cTen, GErr(kGErrImageType)},  // a name, no extension
      {"missing.xbm", "", GErr(kGErrXbm)},
      {"text.xbm", "this is no bitmap\nat all\n", GErr(kGErrXbm)},
      {"nosize.xbm", cBody, GErr(kGErrXbm)},
      {"cut.xbm", std::string(cTen).substr(0, std::string(cTen).size() - 20), GErr(kGErrXbm)},
      {"zero.xbm", "#define x_width 0\n#define x_height 2\n" + cBody, GErr(kGErrIlbmPixels)},
      {"neg.xbm", "#define x_width 16\n#define x_height -2\n" + cBody, GErr(kGErrIlbmPixels)},
      {"wide.xbm", "#define x_width 100000\n#define x_height 2\n" + cBody, GErr(kGErrIlbmPixels)},
      {"huge.xbm", "#define x_width 99999999999999999999\n#define x_height 99999999999\n" + cBody,
       GErr(kGErrIlbmPixels)},
      // Within 16 bits, but far more than the file holds: refused before
      // the reader allocates for it.
      {"big.xbm", "#define x_width 65535\n#define x_height 65535\n" + cBody, GErr(kGErrXbm)},
      // The last declaration counts, as for the reader.
      {"redef.xbm", "#define x_width 0\n#define x_width 16\n#define x_height 2\n" + cBody, 0},
  };
  for (const Case& c : cCases) {
    if (!c.cText.empty()) Write(c.cName, c.cText);
    int iRc = 1;
    std::unique_ptr<GIMG> p = _GImgRead(Path(c.cName).c_str(), 0, &iRc);
    EXPECT_EQ(c.iRc, iRc) << c.cName;
    EXPECT_EQ(c.iRc == 0, p != nullptr) << c.cName;
  }
  int iRc = 1;
  EXPECT_EQ(nullptr, _GImgRead(nullptr, 0, &iRc));
  EXPECT_EQ(GErr(kGErrAddress), iRc);
  EXPECT_EQ(nullptr, _GImgRead("  ", 0, &iRc));
  EXPECT_EQ(GErr(kGErrAddress), iRc);
}

TEST_F(ImageRead, DisplayNeedsAScreen) {
  int iRc = 1;
  std::unique_ptr<GIMG> p = _GImgRead(Write("ten.xbm", cTen).c_str(), 0, &iRc);
  ASSERT_NE(nullptr, p);
  GWDW* pW = OpenPS("w.eps");
  ASSERT_NE(nullptr, pW);
  EXPECT_EQ(GErr(kGErrDevice), _GImgDisp(pW, p.get(), 0));
  EXPECT_EQ(GErr(kGErrHandle), _GImgDisp(nullptr, p.get(), 0));
  EXPECT_EQ(GErr(kGErrAddress), _GImgDisp(pW, nullptr, 0));
}

// On the X server: the image is the window's background, tiled from the top
// left corner, under what is drawn and still there when the window is
// cleared.
class X11Image : public ImageRead {};

TEST_F(X11Image, Background) {
  ASSERT_TRUE(x11test::HaveServer());
  int iRc = 1;
  std::unique_ptr<GIMG> p = _GImgRead(Write("ten.xbm", cTen).c_str(), 0, &iRc);
  ASSERT_NE(nullptr, p);
  const int16_t iLim[4] = {0, 0, 40, 20};
  GWDW* pW = _GOpnWdw("*", "img", iLim, G_DEVICE, &iRc);
  ASSERT_NE(nullptr, pW) << iRc;
  GIMG sOther = *p;
  sOther.kind = 3;
  EXPECT_EQ(GErr(kGErrImageType), _GImgDisp(pW, &sOther, 0));
  ASSERT_EQ(0, _GImgDisp(pW, p.get(), 0));
  p.reset();  // the window keeps its background
  const double dLine[4] = {0, 15, 39, 15};
  ASSERT_EQ(0, _GLine(pW, dLine, 2, G_DEVICE));
  ASSERT_EQ(0, _GFlush(pW, 0));
  x11::X11Device& sDev = *x11::DevOf(*pW);
  auto Bit = [](int x, int y) {
    const int xi = x % 10, yi = y % 3;
    return (cTenBits[yi * 2 + xi / 8] >> (xi % 8) & 1) != 0;
  };
  auto Expect = [&](const x11test::Image& s, bool bLine) {
    ASSERT_EQ(40, s.iW);
    ASSERT_EQ(20, s.iH);
    int nBad = 0;
    for (int y = 0; y < s.iH; ++y)
      for (int x = 0; x < s.iW; ++x) {
        const bool bInk = Bit(x, y) || (bLine && y == 15);
        nBad += s.At(x, y) != (bInk ? x11test::kBlack : x11test::kWhite);
      }
    EXPECT_EQ(0, nBad);
  };
  Expect(x11test::Grab(sDev.Win()), true);
  XClearWindow(sDev.Dpy(), sDev.Win());
  XSync(sDev.Dpy(), False);
  Expect(x11test::Grab(sDev.Win()), false);
  EXPECT_EQ(0, _GClsWdw("img", 0));
}

}  // namespace
}  // namespace hv
