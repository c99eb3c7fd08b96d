// The figure devices: the gallery pages as PDF, PNG and SVG against the
// rendering of their EPS files, the page and its pixels, monochrome, a copy
// from a recording, files that cannot be written, and printing.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "gtestutil.h"
#include "support/filesize.h"

namespace hv::gtest {
namespace {

using FigureDevice = GraphicsTest;
using FigurePrint = LprTest;

// Blocks of 3 x 3 pixels that may differ between a figure and the EPS
// rendering (a missing marker of the gallery makes some 30).
constexpr int kMaxBadBlocks = 12;

struct SPage {
  const char* cOption;  // of hv_gallery
  const char* cRef;     // tests/data/graphics/NAME.fig.ref.png
};
constexpr SPage cPages[] = {{"", "gallery"},
                            {"--axes", "gallery_axes"},
                            {"--contour", "gallery_contour"},
                            {"--cluster", "gallery_cluster"}};

int RunGallery(const SPage& s, const std::string& cDevice) {
  std::vector<std::string> cArgv = {HV_GALLERY_BINARY};
  if (*s.cOption != '\0') cArgv.emplace_back(s.cOption);
  cArgv.push_back(cDevice);
  std::string cLog;
  const int iRc = Run(cArgv, cLog);
  EXPECT_EQ("", cLog) << cDevice;
  return iRc;
}

// The reference of a page: its EPS file rendered as a figure is compared at
// kFigDpi (HV_UPDATE_GOLDEN=1 writes it from the EPS file instead).
class FigurePages : public GraphicsTest {
 protected:
  bool Reference(const SPage& s, Image& sRef) {
    const std::string cEps = Path(std::string(s.cRef) + ".eps");
    EXPECT_EQ(0, RunGallery(s, cEps));
    Image sEps;
    if (!RenderFine(cEps, sEps)) return false;
    const char* cData = EnvPath("HV_TEST_DATA");
    if (cData == nullptr) return false;
    const fs::path cRef = fs::path(cData) / "graphics" / (std::string(s.cRef) + ".fig.ref.png");
    const char* cUpd = std::getenv("HV_UPDATE_GOLDEN");
    if (cUpd != nullptr && std::string(cUpd) == "1") WritePng(cRef, sEps);
    if (!ReadPng(cRef, sRef)) {
      ADD_FAILURE() << "no reference " << cRef;
      return false;
    }
    // The reference is the EPS file's rendering, not an older one.
    ExpectSameFigure(sRef, sEps, std::string(s.cRef) + ".eps", cDir, 0);
    return true;
  }
};

TEST_F(FigurePages, PdfLooksLikeTheEps) {
  for (const SPage& s : cPages) {
    Image sRef, sGot;
    ASSERT_TRUE(Reference(s, sRef)) << s.cRef;
    const std::string cPdf = Path(std::string(s.cRef) + ".pdf");
    ASSERT_EQ(0, RunGallery(s, cPdf));
    EXPECT_EQ("%PDF-", ReadFile(cPdf).substr(0, 5));
    ASSERT_TRUE(RenderFine(cPdf, sGot)) << cPdf;
    EXPECT_EQ(sRef.iW, sGot.iW);
    EXPECT_EQ(sRef.iH, sGot.iH);
    ExpectSameFigure(sRef, sGot, std::string(s.cRef) + ".pdf", cDir, kMaxBadBlocks);
  }
}

TEST_F(FigurePages, PngLooksLikeTheEps) {
  for (const SPage& s : cPages) {
    Image sRef, sGot;
    ASSERT_TRUE(Reference(s, sRef)) << s.cRef;
    const std::string cPng = Path(std::string(s.cRef) + ".png");
    ASSERT_EQ(0, RunGallery(s, cPng));
    ASSERT_TRUE(ReadPngAny(cPng, sGot)) << cPng;
    EXPECT_EQ(sRef.iW, sGot.iW);
    EXPECT_EQ(sRef.iH, sGot.iH);
    ExpectSameFigure(sRef, sGot, std::string(s.cRef) + ".png", cDir, kMaxBadBlocks);
  }
}

// SVG: the document is parsed and rendered by librsvg's converter (which
// refuses a malformed file) and looks like the EPS file; its root element
// gives the page in points.
TEST_F(FigurePages, SvgLooksLikeTheEps) {
  for (const SPage& s : cPages) {
    Image sRef, sGot;
    ASSERT_TRUE(Reference(s, sRef)) << s.cRef;
    const std::string cSvg = Path(std::string(s.cRef) + ".svg");
    ASSERT_EQ(0, RunGallery(s, cSvg));
    const std::string cText = ReadFile(cSvg);
    EXPECT_EQ(0u, cText.find("<?xml version=\"1.0\""));
    EXPECT_NE(std::string::npos,
              cText.find("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                         "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"595.275591pt\" "
                         "height=\"481.889764pt\""));
    EXPECT_TRUE(cText.ends_with("</svg>\n"));
    const std::string cPng = cSvg + ".png";
    std::string cLog;
    ASSERT_EQ(0, gtest::Run({"rsvg-convert", "-d", std::to_string(kFigDpi), "-p",
                             std::to_string(kFigDpi), "-b", "white", "-o", cPng, cSvg},
                            cLog))
        << cLog;
    ASSERT_TRUE(ReadPngAny(cPng, sGot)) << cPng;
    ExpectSameFigure(sRef, sGot, std::string(s.cRef) + ".svg", cDir, kMaxBadBlocks);
  }
}

// The page runs from the window's origin to its far corner, as the EPS
// bounding box does, upright also for a landscape window; a PNG has as many
// pixels as its resolution gives, 150 per inch unless the name says.
TEST_F(FigureDevice, PageAndPixels) {
  struct Case {
    const char* cDev;
    int iFlags, iDpi, iW, iH;
  };
  const Case cCases[] = {
      {"a.png", 0, 150, 650, 502},  // 11 x 8.5 cm
      {"b.png@300", 0, 300, 1299, 1004},
      {"c.PNG@72", 0, 72, 312, 241},
      {"d.png", G_LANDSCAPE, 150, 650, 502},
  };
  const double dWin[4] = {1, 0.5, 10, 8};
  for (const Case& c : cCases) {
    int iRc = 1;
    GWDW* p = _GOpnWdw(Path(c.cDev).c_str(), "w", dWin, G_CM | c.iFlags, &iRc);
    ASSERT_NE(nullptr, p) << c.cDev;
    EXPECT_EQ(G_DEV_PNG, p->flags & G_DEV_MASK);
    // A black square at the lower left corner of the window.
    ASSERT_EQ(0, _GHMode(p, 1, 0));
    const double dBox[8] = {1, 0.5, 2.5, 0.5, 2.5, 2, 1, 2};
    ASSERT_EQ(0, _GArea(p, dBox, 4, G_CM));
    ASSERT_EQ(0, _GClsWdw("w", 0));
    std::string cFile = Path(c.cDev);
    cFile = cFile.substr(0, cFile.find('@'));
    Image s;
    ASSERT_TRUE(ReadPngAny(cFile, s)) << c.cDev;
    EXPECT_EQ(c.iW, s.iW) << c.cDev;
    EXPECT_EQ(c.iH, s.iH) << c.cDev;
    // The red of the pixel at x, y cm from the lower left corner of the page.
    auto Px = [&](double x, double y) {
      const long i = std::lround(x / 2.54 * c.iDpi), j = s.iH - 1 - std::lround(y / 2.54 * c.iDpi);
      return s.cRgb[3 * (static_cast<std::size_t>(j) * s.iW + i)];
    };
    EXPECT_EQ(0, Px(1.75, 1.25)) << c.cDev;   // inside the square
    EXPECT_EQ(255, Px(0.5, 1.25)) << c.cDev;  // left of the window
    EXPECT_EQ(255, Px(1.75, 8)) << c.cDev;    // above the square
    EXPECT_EQ(255, Px(10, 1.25)) << c.cDev;   // right of it
  }
  // PDF and SVG: the page in points.
  for (const char* cDev : {"p.pdf", "p.svg"}) {
    int iRc = 1;
    ASSERT_NE(nullptr, _GOpnWdw(Path(cDev).c_str(), "w", dWin, G_CM | G_LANDSCAPE, &iRc));
    ASSERT_EQ(0, _GClsWdw("w", 0));
  }
  EXPECT_NE(std::string::npos,
            ReadFile(Path("p.pdf")).find("/MediaBox [ 0 0 311.811024 240.944882 ]"));
  EXPECT_NE(std::string::npos,
            ReadFile(Path("p.svg")).find("width=\"311.811024pt\" height=\"240.944882pt\""));
}

// A PNG too wide or too large for the device, or a page beyond a km, is
// refused before a file is made.
TEST_F(FigureDevice, TooLargeFiguresAreRefused) {
  const double dWide[4] = {0, 0, 600, 1}, dBig[4] = {0, 0, 200, 150}, dHuge[4] = {0, 0, 2e5, 10};
  struct Case {
    const char* cDev;
    const double* dWin;
  };
  const Case cCases[] = {
      {"a.png", dWide}, {"a.png@300", dBig}, {"a.png", dHuge}, {"a.pdf", dHuge}, {"a.svg", dHuge}};
  for (const Case& c : cCases) {
    int iRc = 1;
    EXPECT_EQ(nullptr, _GOpnWdw(Path(c.cDev).c_str(), "w", c.dWin, G_CM, &iRc)) << c.cDev;
    EXPECT_EQ(GErr(kGErrLimits), iRc) << c.cDev;
    EXPECT_TRUE(Listing().empty()) << c.cDev;
  }
  int iRc = 1;
  ASSERT_NE(nullptr, _GOpnWdw(Path("a.png@10").c_str(), "w", dWide, G_CM, &iRc));  // 2362 x 4
  EXPECT_EQ(0, _GClsWdw("w", 0));
}

// Colours as drawn; on a monochrome window every colour is black.
TEST_F(FigureDevice, MonochromeIsBlack) {
  for (int iMono : {0, G_MONO}) {
    const double dWin[4] = {0, 0, 4, 3};
    int iRc = 1;
    GWDW* p = _GOpnWdw(Path("m.png").c_str(), "w", dWin, G_CM | iMono, &iRc);
    ASSERT_NE(nullptr, p);
    GFXATTR a;
    a.rgb[0] = 0.9, a.rgb[1] = 0.2, a.rgb[2] = 0.1, a.cmode = 7, a.hmode = 1, a.lwidth = 0.2;
    ASSERT_EQ(0, _GGfxAttrSet(p, &a, G_ATTR_RGB | G_ATTR_HMODE | G_ATTR_LWIDTH));
    const double dBox[8] = {0.5, 0.5, 2, 0.5, 2, 2, 0.5, 2}, dLine[4] = {2.5, 0.5, 3.5, 2.5};
    ASSERT_EQ(0, _GArea(p, dBox, 4, G_CM));
    ASSERT_EQ(0, _GLine(p, dLine, 2, G_CM));
    ASSERT_EQ(0, _GClsWdw("w", 0));
    Image s;
    ASSERT_TRUE(ReadPngAny(Path("m.png"), s));
    int nRed = 0, nBlack = 0;
    for (std::size_t i = 0; i < s.cRgb.size(); i += 3) {
      const int r = s.cRgb[i], g = s.cRgb[i + 1], b = s.cRgb[i + 2];
      nRed += r > 200 && g < 80 && b < 60;
      nBlack += r == 0 && g == 0 && b == 0;
      if (iMono != 0) {
        EXPECT_TRUE(r == g && g == b) << r << " " << g << " " << b;
      }
    }
    EXPECT_GT(iMono != 0 ? nBlack : nRed, 2000) << iMono;
  }
}

// A recording replayed on figures: the PNG copy has the pixels of the same
// drawing made on a PNG directly; a copy onto a smaller page is shrunk,
// upright.
TEST_F(FigureDevice, CopiesFromARecording) {
  static constexpr double kDots[6] = {2.2, 4.2, 4, 4.2, 5.8, 4.2};  // cm
  auto Draw = [](GWDW* p) {
    const double dLim[4] = {0, 10, 0, 10}, dFld[4] = {1, 1, 6, 4};
    const int iAx[2] = {1, 1};
    ASSERT_EQ(0, _GScale(p, dLim, iAx, 2, 1));
    ASSERT_EQ(0, _GScale(p, dFld, nullptr, 0, 2));
    ASSERT_EQ(0, _GScale(p, nullptr, nullptr, 0, 0));
    ASSERT_EQ(G_CLIP_WINDOW, _GClpRct(p, nullptr, G_CLIP_FIELD));
    ASSERT_EQ(0, _GLWidth(p, 0, 0.05));
    ASSERT_EQ(0, _GLMode(p, 2, 0));
    const double dZig[12] = {-2, 5, 3, 12, 5, 2, 7, 14, 9, -3, 12, 6};
    ASSERT_EQ(0, _GLine(p, dZig, 6, G_LOGICAL));
    ASSERT_EQ(0, _GHMode(p, 0x85, 0));
    ASSERT_EQ(0, _GHWidth(p, 0, 0.1));
    const double dPie[6] = {3, 3, 2, 2, 20, 140};
    ASSERT_EQ(0, _GEllArea(p, dPie, 3, G_LOGICAL | G_PIE));
    ASSERT_EQ(0, _GEllLine(p, dPie, 3, G_LOGICAL | G_PIE));
    const double dM[6] = {2, 8, 5, 8, 8, 8}, dS[3] = {0.2, 0.25, 0.3};
    ASSERT_EQ(0, _GSymbol(p, dM, dS, 3, 3, G_LOGICAL, 0.1, 0.05));
    ASSERT_EQ(0, _GSymbol(p, dM + 2, dS, 42, 2, G_LOGICAL, 0.1, 0.05));
    ASSERT_EQ(0, _GSymbol(p, kDots, dS, 11, 3, G_CM | G_NORECORD, 0.1, 0.05));
    const double dC[8] = {6, 1, 7, 6, 9, 6, 9, 2};
    ASSERT_EQ(0, _GCurve(p, dC, 4, G_LOGICAL));
  };
  const double dWin[4] = {0, 0, 8, 6};
  int iRc = 1;
  GWDW* p = _GOpnWdw(Path("direct.png").c_str(), "d", dWin, G_CM, &iRc);
  ASSERT_NE(nullptr, p);
  Draw(p);
  ASSERT_EQ(0, _GClsWdw("d", 0));
  p = _GOpnWdw(Path("orig.eps").c_str(), "o", dWin, G_CM | G_RECORD, &iRc);
  ASSERT_NE(nullptr, p);
  Draw(p);
  // The markers 11 were not recorded: the copy lacks them.
  ASSERT_NE(nullptr, _GCopy(p, Path("copy.png").c_str(), "c", nullptr, 0, &iRc));
  ASSERT_EQ(0, _GClsWdw("c", 0));
  Image a, b;
  ASSERT_TRUE(ReadPngAny(Path("direct.png"), a));
  ASSERT_TRUE(ReadPngAny(Path("copy.png"), b));
  ASSERT_EQ(a.iW, b.iW);
  ASSERT_EQ(a.iH, b.iH);
  int nDiff = 0, nInk = 0;
  for (std::size_t i = 0; i < a.cRgb.size(); ++i) {
    nDiff += a.cRgb[i] != b.cRgb[i];
    nInk += a.cRgb[i] < 128;
  }
  EXPECT_GT(nInk, 3000);
  EXPECT_GT(nDiff, 300);  // the three dots
  // With them drawn on the copy too, the pictures are the same.
  GWDW* pCopy = _GCopy(p, Path("copy.png").c_str(), "c", nullptr, 0, &iRc);
  ASSERT_NE(nullptr, pCopy);
  const double dS[3] = {0.2, 0.25, 0.3};
  ASSERT_EQ(0, _GSymbol(pCopy, kDots, dS, 11, 3, G_CM, 0.1, 0.05));
  ASSERT_EQ(0, _GClsWdw("c", 0));
  ASSERT_TRUE(ReadPngAny(Path("copy.png"), b));
  EXPECT_TRUE(a.cRgb == b.cRgb);

  // A page of 5 x 12 cm takes the 8 x 6 cm plot turned and shrunk by 5/6
  // in an EPS file; the figure is shrunk alike and stays upright.
  const double dPage[2] = {5, 12};
  ASSERT_NE(nullptr, _GCopy(p, Path("small.png").c_str(), "c", dPage, 0, &iRc));
  ASSERT_EQ(0, _GClsWdw("c", 0));
  ASSERT_TRUE(ReadPngAny(Path("small.png"), b));
  EXPECT_EQ(std::lround(8 * 5.0 / 6 / 2.54 * kFigDpi), b.iW);
  EXPECT_EQ(std::lround(5 / 2.54 * kFigDpi), b.iH);
  _GClsWdw("*", 0);
}

// Lines all over a 20 x 15 cm window, enough to keep a PNG from compressing
// to a few bytes.
void DrawMany(GWDW* p) {
  for (int i = 0; i < 4000; ++i) {
    const double d[4] = {0.1 + (i % 97) * 0.2, 0.1 + (i * 7 % 89) * 0.16, 19.9 - (i % 83) * 0.24,
                         14.9 - (i % 61) * 0.24};
    ASSERT_EQ(0, _GLine(p, d, 2, G_CM));
  }
}

// A figure that cannot be written completely (past a file-size limit, as on
// a full disk) is found when the window is closed, reported once and not
// put in place: an older file of the name stays as it was, and nothing is
// left beside it. Quiet, the status comes alone.
TEST_F(FigureDevice, WriteFailuresAreReportedOnce) {
  for (const char* cName : {"full.pdf", "full.svg", "full.png"}) {
    const std::string cFile = Path(cName);
    const std::string cOld = "an older figure\n";
    std::ofstream(cFile) << cOld;
    for (int iQuiet : {0, G_QUIET}) {
      const double dWin[4] = {0, 0, 20, 15};
      int iRc = 1;
      GWDW* p = _GOpnWdw(cFile.c_str(), "w", dWin, G_CM, &iRc);
      ASSERT_NE(nullptr, p) << cName;
      DrawMany(p);
      FileSizeLimit sLimit(4000);
      ASSERT_TRUE(sLimit.Set());
      testing::internal::CaptureStderr();
      EXPECT_EQ(GErr(kGErrWrite), _GClsWdw("w", iQuiet)) << cName;
      sLimit.Lift();
      EXPECT_EQ(iQuiet != 0
                    ? ""
                    : "<E> " + cFile + " (File too large) : can't write output file, RC=-48\n",
                testing::internal::GetCapturedStderr())
          << cName;
      EXPECT_EQ(cOld, ReadFile(cFile)) << cName;
      EXPECT_EQ(1u, Listing().size()) << cName;  // nothing beside it
    }
    fs::remove(cFile);
  }
  // A file that cannot be made: the open fails with errno for the caller.
  const double dWin[4] = {0, 0, 4, 3};
  int iRc = 1;
  errno = 0;
  EXPECT_EQ(nullptr, _GOpnWdw(Path("nodir/fig.pdf").c_str(), "w", dWin, G_CM, &iRc));
  EXPECT_EQ(GErr(kGErrSystem), iRc);
  EXPECT_EQ(ENOENT, errno);
  EXPECT_TRUE(_pGHd->windows.empty());
}

// A queue before a figure's name prints the complete file and keeps it; a
// figure that could not be written is not printed.
TEST_F(FigurePrint, QueueAndFigureKeepsFile) {
  const double d[4] = {0, 0, 10, 8};
  int iRc = 1;
  const std::string cDev = "lp2:" + Path("fig.pdf");
  GWDW* p = _GOpnWdw(cDev.c_str(), "w", d, G_CM, &iRc);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(G_DEV_PDF, p->flags & G_DEV_MASK);
  const double dL[4] = {1, 1, 5, 5};
  ASSERT_EQ(0, _GLine(p, dL, 2, G_CM));
  EXPECT_EQ(0, _GClsWdw("w", 0));
  EXPECT_EQ("-Plp2\n" + Path("fig.pdf") + "\n", ReadFile(Path("lpr.log")));
  Image s;
  EXPECT_TRUE(RenderFine(Path("fig.pdf"), s));

  fs::remove(Path("lpr.log"));
  const std::string cPng = "lp2:" + Path("fig.png@50");
  const double dWin[4] = {0, 0, 20, 15};
  ASSERT_NE(nullptr, p = _GOpnWdw(cPng.c_str(), "w", dWin, G_CM, &iRc));
  DrawMany(p);
  FileSizeLimit sLimit(4000);
  ASSERT_TRUE(sLimit.Set());
  testing::internal::CaptureStderr();
  EXPECT_EQ(GErr(kGErrWrite), _GClsWdw("w", 0));
  sLimit.Lift();
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStderr().find("can't write output file"));
  EXPECT_FALSE(fs::exists(Path("lpr.log")));
  EXPECT_FALSE(fs::exists(Path("fig.png")));
}

}  // namespace
}  // namespace hv::gtest
