// The PostScript device and the attributes as they appear in the file: the
// header, each drawing form, printing, and the rendered result.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/ps/psfmt.h"
#include "gtestutil.h"

namespace hv::gtest {
namespace {

using PSDevice = GraphicsTest;

// While the window is open its file is written aside, next to the target
// under the target's name and a six-character suffix; it replaces the target
// when the window is closed.
fs::path Aside(const std::string& cFile) {
  const fs::path cTarget(cFile);
  const std::string cStem = cTarget.filename().string() + ".";
  std::vector<fs::path> cFound;
  for (const auto& e : fs::directory_iterator(cTarget.parent_path())) {
    const std::string c = e.path().filename().string();
    if (c.starts_with(cStem) && c.size() == cStem.size() + 6) cFound.push_back(e.path());
  }
  EXPECT_EQ(1u, cFound.size()) << cFile;
  return cFound.empty() ? cTarget : cFound[0];
}

// The text that f writes to the window's file.
template <typename F>
std::string Drawn(GWDW* p, F f) {
  EXPECT_EQ(0, _GFlush(p, 0));
  const fs::path cFile = Aside(p->file);
  const std::size_t nStart = fs::file_size(cFile);
  f(p);
  EXPECT_EQ(0, _GFlush(p, 0));
  return ReadFile(cFile).substr(nStart);
}

TEST_F(PSDevice, HeaderAndTrailer) {
  const double d[4] = {0, 0, 17, 27.7};
  int iRc = 1;
  ASSERT_NE(nullptr, _GOpnWdw(Path("a4.eps").c_str(), "w", d, G_CM, &iRc));
  const double dL[4] = {1, 2, 25, 15};
  ASSERT_NE(nullptr, _GOpnWdw(Path("land.ps").c_str(), "l", dL, G_CM | G_LANDSCAPE, &iRc));
  _GClsWdw("*", 0);
  const std::string c = ReadFile(Path("a4.eps"));
  EXPECT_EQ(0u, c.find("%!PS-Adobe-2.0 EPSF-1.2\n%%BoundingBox: 56.6929 28.3465 538.583 813.543\n"
                       "%%Title: " +
                       Path("a4.eps") + "\n%%Creator: G for "));
  EXPECT_NE(std::string::npos, c.find("\n\n%%EndComments\n/s {stroke} def"));
  EXPECT_NE(std::string::npos,
            c.find("%%EndProlog\n72 2.54 div 72 2.54 div sc 1 setlinecap 1 setlinejoin np 2 1 t\n"
                   " 0.0176 lw\n"));
  EXPECT_EQ(c.size() - 30, c.rfind("closepath showpage\n%%Pages: 1\n"));
  EXPECT_EQ(std::string::npos, c.find("rot\n "));
  const std::string cL = ReadFile(Path("land.ps"));
  // Landscape: the box is turned, the page rotated about the window's top.
  EXPECT_NE(std::string::npos, cL.find("%%BoundingBox: 56.6929 28.3465 538.583 765.354\n"));
  EXPECT_NE(std::string::npos, cL.find("np 2 1 t\n17 0 t 90 rot\n"));
  ExpectValidEps(Path("a4.eps"));
  ExpectValidEps(Path("land.ps"));
}

TEST_F(PSDevice, Polylines) {
  GWDW* p = OpenPS("l.ps", 0, 30, 30);
  ASSERT_NE(nullptr, p);
  const double d2[4] = {1, 1, 2, 2};
  EXPECT_EQ("1 1 m 2 2 l \ns\n", Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GLine(w, d2, 2, G_CM)); }));
  // Closed: starts at the last point and runs through all three.
  const double d3[6] = {1, 1, 2, 1, 2, 2};
  EXPECT_EQ("2 2 m 1 1 l 2 1 l 2 2 l \ns\n",
            Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GLine(w, d3, 3, G_CM | G_CLOSED)); }));
  std::vector<double> dLong;
  for (int i = 0; i < 2050; ++i) {
    dLong.push_back(1 + i * 0.01);
    dLong.push_back(i % 2 == 0 ? 1 : 2);
  }
  const std::string c =
      Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GLine(w, dLong.data(), 2050, G_CM)); });
  EXPECT_EQ(3, Count(c, "s\n"));
  EXPECT_EQ(2049, Count(c, " l "));
  // Each further piece starts where the one before ended.
  EXPECT_NE(std::string::npos, c.find("11.24 1 l \ns\ncp np 11.24 1 m \n"));
  EXPECT_NE(std::string::npos, c.find("21.48 1 l \ns\ncp np 21.48 1 m \n"));
  // Nothing for one point or invisible lines.
  EXPECT_EQ("", Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GLine(w, d2, 1, G_CM)); }));
  ASSERT_EQ(0, _GLMode(p, 9, 0));
  EXPECT_EQ("", Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GLine(w, d2, 2, G_CM)); }));
  EXPECT_EQ(-5, _GLine(nullptr, d2, 2, G_CM));
  EXPECT_EQ(-4, _GLine(p, nullptr, 2, G_CM));
  _GClsWdw("*", 0);
  ExpectValidEps(Path("l.ps"));
}

// Clipping in cm against the window's clip rectangle (the window, 10 x 8).
TEST_F(PSDevice, LineClipping) {
  GWDW* p = OpenPS("c.ps");
  ASSERT_NE(nullptr, p);
  struct Case {
    std::vector<double> d;
    int iFlags;
    const char* cWant;
  };
  const Case cCases[] = {
      {{5, 4, 12, 4, 5, 6}, G_CM, "5 4 m 10 4 l \ns\n10 4.5714 m 5 6 l \ns\n"},  // out and back
      {{-2, 4, 12, 4}, G_CM, "0 4 m 10 4 l \ns\n"},                              // through
      {{-1, 7.5, 1, 9.5}, G_CM, ""},                                             // beside a corner
      {{-5, 1, -1, 1}, G_CM, ""},                                                // all outside
      {{1, 1, 9, 1, 9, 7}, G_CM | G_CLOSED, "9 7 m 1 1 l 9 1 l 9 7 l \ns\n"},
      // Closed, the last point outside: the line from it to the first enters.
      {{1, 1, 9, 1, 12, 4}, G_CM | G_CLOSED, "10 3.4545 m 1 1 l 9 1 l 10 2 l \ns\n"},
      // Through the corner (10, 8) exactly and on along the top edge.
      {{8, 6, 12, 10}, G_CM, "8 6 m 10 8 l \ns\n"},
      {{-2, 8, 12, 8}, G_CM, "0 8 m 10 8 l \ns\n"},
      // Leaves, runs outside, comes back twice: three runs.
      {{5, 1, 5, -1, 6, -1, 6, 1, 7, 1, 7, 9, 8, 9, 8, 7},
       G_CM,
       "5 1 m 5 0 l \ns\n6 0 m 6 1 l 7 1 l 7 8 l \ns\n8 8 m 8 7 l \ns\n"},
  };
  for (const Case& c : cCases) {
    EXPECT_EQ(c.cWant, Drawn(p,
                             [&](GWDW* w) {
                               ASSERT_EQ(0, _GLine(w, c.d.data(), static_cast<int>(c.d.size() / 2),
                                                   c.iFlags));
                             }))
        << c.d[0];
  }
}

TEST_F(PSDevice, FilledPolygons) {
  GWDW* p = OpenPS("f.ps");
  ASSERT_NE(nullptr, p);
  const double d[6] = {1, 1, 3, 1, 2, 3};
  auto Fill = [&](int iMode) {
    EXPECT_EQ(0, _GHMode(p, iMode, 0));
    return Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GArea(w, d, 3, G_CM)); });
  };
  const std::string cPath = " 2 3 m 1 1 l 3 1 l 2 3 l\n";
  EXPECT_EQ("", Fill(0));
  EXPECT_EQ(" gs np 1 1 1 c" + cPath + " eofill gr\n", Fill(0x80));
  EXPECT_EQ(" gs np" + cPath + " eofill gr\n", Fill(1));
  EXPECT_EQ(" gs np" + cPath + " eoclip np 0.0176 lw 1 1 3 3 0.0705556 h5 s gr\n", Fill(5));
  ASSERT_EQ(0, _GLWidth(p, 0, 0.1));
  ASSERT_EQ(0, _GHWidth(p, 0, 0.2));
  EXPECT_EQ(" gs np 1 1 1 c" + cPath + " eofill gr\n gs np" + cPath +
                " eoclip np 0.1 lw [0.001 0.299] 0 sd 1 1 3 3 0.3 h8 s gr\n",
            Fill(0x88));
  ASSERT_EQ(0, _GHMode(p, 0x89, 0));
  EXPECT_EQ(0x80, p->attr.hmode);
  ASSERT_EQ(0, _GHMode(p, 9, 0));
  EXPECT_EQ(0, p->attr.hmode);
  EXPECT_EQ("", Fill(0x89 & 0x7F));  // 9 is no pattern
  _GClsWdw("*", 0);
  ExpectValidEps(Path("f.ps"));
}

TEST_F(PSDevice, ArcsCurvesPoints) {
  GWDW* p = OpenPS("a.ps");
  ASSERT_NE(nullptr, p);
  const double dFull[4] = {5, 4, 2, 1};
  const double dPart[6] = {5, 4, 2, 1, 0, 90};
  EXPECT_EQ(" gs 5 4 t 1 1 2 div sc 0 0 2 0 360 arc s gr\n",
            Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GEllLine(w, dFull, 2, G_CM)); }));
  EXPECT_EQ(" gs 5 4 m 5 4 t 1 1 2 div sc 0 0 2 0 90 arc cp s gr\n",
            Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GEllLine(w, dPart, 3, G_CM | G_PIE)); }));
  ASSERT_EQ(0, _GHMode(p, 1, 0));
  EXPECT_EQ("", Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GEllArea(w, dPart, 3, G_CM)); }));
  EXPECT_EQ(" gs np 5 4 t 1 1 2 div sc 0 0 2 0 90 arc cp eofill gr\n",
            Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GEllArea(w, dPart, 3, G_CM | G_CHORD)); }));
  ASSERT_EQ(0, _GHMode(p, 3, 0));
  EXPECT_EQ(
      " gs np 5 4 t 1 1 2 div sc 0 0 2 0 360 arc eoclip np 1 2 1 div sc -2 -1 2 1 0.0705556 h3 s "
      "gr\n",
      Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GEllArea(w, dFull, 2, G_CM)); }));
  const double dC[8] = {1, 1, 2, 3, 3, 3, 4, 1};
  EXPECT_EQ(" 1 1 m 2 3 3 3 4 1 curveto s\n",
            Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GCurve(w, dC, 4, G_CM)); }));
  EXPECT_EQ(-23, _GCurve(p, dC, 3, G_CM));
  ASSERT_EQ(0, _GLWidth(p, 0, 0.1));
  EXPECT_EQ("1 1 m 1.001 1 l 2 3 m 2.001 3 l \ns\n",
            Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GPoint(w, dC, 2, G_CM)); }));
  std::vector<double> dMany(2 * 600, 1.0);
  const std::string c =
      Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GPoint(w, dMany.data(), 600, G_CM)); });
  EXPECT_EQ(2, Count(c, "s\n"));
  EXPECT_EQ(1, Count(c, "cp np\n"));
  _GClsWdw("*", 0);
  ExpectValidEps(Path("a.ps"));
}

TEST_F(PSDevice, Markers) {
  GWDW* p = OpenPS("m.ps");
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(0, _GLWidth(p, 0, 0.02));
  const double dP[4] = {2, 3, 20, 3};  // the second point is outside the window
  const double dS[2] = {0.2, 0.2};
  const std::string c25 =
      Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GSymbol(w, dP, dS, 25, 2, G_CM, 0.1, 0.1)); });
  // The marker's width, 0.1 x 0.2, is the one in force: not written again.
  EXPECT_NE(std::string::npos,
            c25.find(" /hetchdist 0.12 def\ngs 2 3 t /sz 0.2 def [0.0002 0.1198] m25 gr\n"));
  EXPECT_EQ(1, Count(c25, " m25 "));
  EXPECT_EQ(0, Count(c25, " lw "));
  EXPECT_EQ(0.02, p->attr.lwidth);  // restored
  EXPECT_EQ(1, p->attr.lmode);
  EXPECT_EQ(0, p->attr.hmode);
  // sz is still 0.2 from the markers before.
  const std::string c15 =
      Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GSymbol(w, dP, dS, 15, 1, G_CM, 0.1, 0.1)); });
  EXPECT_NE(std::string::npos, c15.find("\ngs 2 3 t m15 gr\n")) << c15;
  EXPECT_EQ("",
            Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GSymbol(w, dP, dS, 50, 1, G_CM, 0.1, 0.1)); }));
  for (int i = 0; i <= 49; ++i) ASSERT_EQ(0, _GSymbol(p, dP, dS, i, 1, G_CM, 0.1, 0.05));
  _GClsWdw("*", 0);
  ExpectValidEps(Path("m.ps"));
}

TEST_F(PSDevice, Attributes) {
  GWDW* p = OpenPS("at.ps");
  ASSERT_NE(nullptr, p);
  struct Case {
    double r, g, b;
    int iMode;
    int iWdwFlags;
    const char* cWant;
  };
  const Case cCases[] = {
      {0.2, 0.4, 0.1, 3, 0, " 0.5 1 0.25 c\n"},
      {0.2, 0.4, 0.1, 7, 0, " 0.2 0.4 0.1 c\n"},
      {-1, 2, 0.5, 7, 0, " 0 1 0.5 c\n"},
      {0.2, 0.4, 0.1, 2, 0, " 1 1 1 c\n"},
      {0.2, 0.4, 0.1, 1, 0, " 0 0 0 c\n"},
      {0.2, 0.4, 0.1, 7, G_MONO, ""},  // black: in force already
  };
  for (const Case& c : cCases) {
    GFXATTR a;
    a.rgb[0] = c.r;
    a.rgb[1] = c.g;
    a.rgb[2] = c.b;
    a.cmode = c.iMode;
    p->flags = (p->flags & ~G_MONO) | c.iWdwFlags;
    EXPECT_EQ(c.cWant, Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GGfxAttrSet(w, &a, G_ATTR_RGB)); }))
        << c.iMode;
    EXPECT_EQ(c.iMode, p->attr.cmode);
  }
  p->flags &= ~G_MONO;
  EXPECT_EQ(" 0.05 lw ", Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GLWidth(w, 0, 0.05)); }));
  EXPECT_EQ(" 0.0176 lw ", Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GLWidth(w, 0, 0)); }));
  EXPECT_EQ(" [0.105833 0.141111 0.105833 0.141111] 0 sd ", Drawn(p, [&](GWDW* w) {
              ASSERT_EQ(0, _GLMode(w, 2, 0));
              ASSERT_EQ(0, _GLMode(w, 2, 0));
            }));
  // All attributes in one call: colour, width, dash from that width, hatch distance.
  GFXATTR a;
  a.rgb[1] = 1;
  a.cmode = 3;
  a.lwidth = 0.1;
  a.lmode = 6;
  a.hwidth = 0.05;
  a.hmode = 0x85;
  a.fct = 6;
  a.baseline = 2;
  EXPECT_EQ(" 0 1 0 c\n 0.1 lw  [0.3 0.5 0.001 0.6] 0 sd  /hetchdist 0.15 def\n",
            Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GGfxAttrSet(w, &a, G_ATTR_ALL)); }));
  GFXATTR b;
  ASSERT_EQ(0, _GGfxAttrGet(p, &b, G_ATTR_HMODE | G_ATTR_FCT | G_ATTR_BASELINE | G_ATTR_LWIDTH));
  EXPECT_EQ(0x85, b.hmode);
  EXPECT_EQ(6, b.fct);
  EXPECT_EQ(2, b.baseline);
  EXPECT_EQ(0.1, b.lwidth);
  EXPECT_EQ(1, b.lmode);  // not selected: left as it was
  EXPECT_EQ(0, b.rgb[1]);
  EXPECT_EQ(" [0.001 0.2 0.001 0.2] 0 sd  [ ] 0 sd ", Drawn(p, [&](GWDW* w) {
              ASSERT_EQ(0, _GLMode(w, 4, 0));
              ASSERT_EQ(0, _GLMode(w, 3, 0));
            }));
  EXPECT_EQ(-5, _GGfxAttrSet(nullptr, &a, G_ATTR_ALL));
  EXPECT_EQ(-4, _GGfxAttrSet(p, nullptr, G_ATTR_ALL));
  EXPECT_EQ(-4, _GGfxAttrGet(p, nullptr, G_ATTR_ALL));
  _GClsWdw("*", 0);
  ExpectValidEps(Path("at.ps"));
  GFXATTR c;
  c.lwidth = 3;
  ASSERT_EQ(0, _GGfxAttrInit(&c, 0));
  EXPECT_EQ(0, c.lwidth);
  EXPECT_EQ(-DBL_MAX, c.baseline);
  EXPECT_EQ(3, c.fct);
  testing::internal::CaptureStderr();
  _GGfxAttrInspect(&c, 0);
  const std::string cIns = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      std::string::npos,
      cIns.find(
          "\n    rgb=0 0 0 1\n    baseline=-1.79769E+308\n    fct=3\n    hmode=0\n    lmode=1\n"));
}

// What the file has in force is not written again: a width (also one that
// differs below the file's resolution), colour, hatch distance, dash or
// clip set twice; a marker's width and half size where they do not change.
TEST_F(PSDevice, SettingsInForceAreNotRepeated) {
  GWDW* p = OpenPS("in.ps");
  ASSERT_NE(nullptr, p);
  auto Once = [&](const std::function<void(GWDW*)>& f) {
    const std::string cFirst = Drawn(p, f);
    return cFirst + "|" + Drawn(p, f);
  };
  EXPECT_EQ(" 0.05 lw |", Once([](GWDW* w) { ASSERT_EQ(0, _GLWidth(w, 0, 0.05)); }));
  EXPECT_EQ("", Drawn(p, [](GWDW* w) { ASSERT_EQ(0, _GLWidth(w, 0, 0.05 + 1e-7)); }));
  EXPECT_EQ(" 0.0176 lw |", Once([](GWDW* w) { ASSERT_EQ(0, _GLWidth(w, 0, 0)); }));
  EXPECT_EQ("", Drawn(p, [](GWDW* w) { ASSERT_EQ(0, _GLWidth(w, 0, -1)); }));  // the default too
  GFXATTR a;
  a.rgb[0] = 1;
  a.cmode = 3;
  EXPECT_EQ(" 1 0 0 c\n|", Once([&](GWDW* w) { ASSERT_EQ(0, _GGfxAttrSet(w, &a, G_ATTR_RGB)); }));
  EXPECT_EQ(" /hetchdist 0.1 def\n|", Once([](GWDW* w) { ASSERT_EQ(0, _GHWidth(w, 0, 0.1)); }));
  const double dLim[4] = {0, 10, 0, 10}, dFld[4] = {1, 1, 6, 4};
  const int iAx[2] = {1, 1};
  ASSERT_EQ(0, _GScale(p, dLim, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(p, dFld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(p, nullptr, nullptr, 0, 0));
  EXPECT_EQ(" cp initclip np 1 1 m 7 1 l 7 5 l 1 5 l cp clip np\n|",
            Once([](GWDW* w) { _GClpRct(w, nullptr, G_CLIP_FIELD); }));
  // A dashed line and back: each change is written, a hatched fill's own
  // width (inside gs ... gr) leaves the one in force as it was.
  EXPECT_NE("", Drawn(p, [](GWDW* w) { ASSERT_EQ(0, _GLMode(w, 2, 0)); }));
  EXPECT_EQ(" [ ] 0 sd ", Drawn(p, [](GWDW* w) { ASSERT_EQ(0, _GLMode(w, 1, 0)); }));
  ASSERT_EQ(0, _GHMode(p, 5, 0));
  const double dTri[6] = {1, 1, 3, 1, 2, 3};
  EXPECT_NE(std::string::npos, Drawn(p, [&](GWDW* w) {
                                 ASSERT_EQ(0, _GArea(w, dTri, 3, G_CM));
                               }).find(" 0.0176 lw 1 1 3 3 "));
  EXPECT_EQ(" 0.05 lw ", Drawn(p, [](GWDW* w) { ASSERT_EQ(0, _GLWidth(w, 0, 0.05)); }));
  // Markers of the window's width; of a new width and size; of the size in
  // force; the window's width after the last one.
  const double dP[8] = {1, 1, 2, 2, 3, 3, 4, 4}, dS[4] = {0.5, 0.2, 0.2, 0.3};
  const std::string c =
      Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GSymbol(w, dP, dS, 11, 4, G_CM, 0.1, 0.1)); });
  EXPECT_NE(std::string::npos,
            c.find("\ngs 1 1 t /sz 0.5 def m11 gr\n 0.02 lw gs 2 2 t /sz 0.2 def "
                   "m11 gr\ngs 3 3 t m11 gr\n 0.03 lw gs 4 4 t /sz 0.3 def m11 gr\n"
                   " 0.05 lw "))
      << c;
  _GClsWdw("*", 0);
  ExpectValidEps(Path("in.ps"));
}

// A line keeps of each run of points on one vertical or horizontal line of
// the file's grid its first point, the ends of its extent and its last
// point, while the dash is solid; a point repeating the one before goes in
// any case.
TEST_F(PSDevice, LineRunsKeepTheirEnds) {
  GWDW* p = OpenPS("runs.ps");
  ASSERT_NE(nullptr, p);
  struct Case {
    std::vector<double> d;
    int iFlags;
    const char* cWant;
  };
  const Case cCases[] = {
      // Up, down past the start, back inside, on to the next column.
      {{1, 1, 1, 3, 1, 2, 1, 0, 1, 1.5, 2, 2}, G_CM, "1 1 m 1 3 l 1 0 l 1 1.5 l 2 2 l \ns\n"},
      // Ending on an end of the extent: that end last.
      {{1, 1, 1, 3, 1, 2, 1, 0, 2, 2}, G_CM, "1 1 m 1 3 l 1 0 l 2 2 l \ns\n"},
      {{1, 1, 1, 0, 1, 3, 1, 2, 1, 3}, G_CM, "1 1 m 1 0 l 1 3 l \ns\n"},
      // Along a horizontal line: its far end.
      {{1, 1, 3, 1, 2, 1, 4, 1, 5, 2}, G_CM, "1 1 m 4 1 l 5 2 l \ns\n"},
      // Back to the start within the run.
      {{1, 1, 1, 2, 1, 1, 2, 1}, G_CM, "1 1 m 1 2 l 1 1 l 2 1 l \ns\n"},
      // Points that differ below the resolution are one.
      {{1, 1, 1.00002, 1.00003, 2, 2, 2, 2}, G_CM, "1 1 m 2 2 l \ns\n"},
      // All on one point: a segment of no length, a dot.
      {{5, 5, 5, 5, 5.00001, 5}, G_CM, "5 5 m 5 5 l \ns\n"},
      // Closed: from the last point through all, the run across the start.
      {{1, 2, 1, 1, 2, 1, 1, 3}, G_CM | G_CLOSED, "1 3 m 1 1 l 2 1 l 1 3 l \ns\n"},
      // Diagonals are kept as they are.
      {{1, 1, 2, 2, 3, 3, 4, 4}, G_CM, "1 1 m 2 2 l 3 3 l 4 4 l \ns\n"},
  };
  for (const Case& c : cCases) {
    EXPECT_EQ(c.cWant, Drawn(p,
                             [&](GWDW* w) {
                               ASSERT_EQ(0, _GLine(w, c.d.data(), static_cast<int>(c.d.size() / 2),
                                                   c.iFlags));
                             }))
        << c.d[0] << " " << c.d[1] << " " << c.d[2] << " " << c.d[3];
  }
  // Dashed: the length along the line counts, every point is kept but the
  // repeated one.
  ASSERT_EQ(0, _GLMode(p, 2, 0));
  const double dD[10] = {1, 1, 1, 3, 1, 3, 1, 2, 1, 0};
  EXPECT_EQ("1 1 m 1 3 l 1 2 l 1 0 l \ns\n",
            Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GLine(w, dD, 5, G_CM)); }));
  // Long runs still end a piece after 1024 segments.
  std::vector<double> dZig;
  for (int i = 0; i < 3000; ++i) dZig.insert(dZig.end(), {1 + i * 0.001, i % 2 == 0 ? 1.0 : 2.0});
  const std::string cZig =
      Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GLine(w, dZig.data(), 3000, G_CM)); });
  EXPECT_EQ(2999, Count(cZig, " l "));
  EXPECT_EQ(3, Count(cZig, "s\n"));
  _GClsWdw("*", 0);
  ExpectValidEps(Path("runs.ps"));
}

// Vertical or horizontal segments one after the other on one grid line
// that overlap or touch are written as one while the dash is solid; others,
// and any other drawing or setting, write the one held first.
TEST_F(PSDevice, OverlappingSegmentsAreWrittenAsOne) {
  GWDW* p = OpenPS("seg.ps");
  ASSERT_NE(nullptr, p);
  auto Segments = [&](const std::vector<double>& d) {
    return Drawn(p, [&](GWDW* w) {
      for (std::size_t i = 0; i + 3 < d.size(); i += 4)
        ASSERT_EQ(0, _GLine(w, d.data() + i, 2, G_CM));
    });
  };
  struct Case {
    std::vector<double> d;
    const char* cWant;
  };
  const Case cCases[] = {
      {{1, 1, 1, 3, 1, 2, 1, 4, 1, 0.5, 1, 1}, "1 0.5 m 1 4 l \ns\n"},  // overlapping, touching
      {{1, 3, 1, 1, 1, 2, 1, 0}, "1 3 m 1 0 l \ns\n"},                  // downwards as the first
      {{1, 1, 1, 2, 1, 2.5, 1, 3}, "1 1 m 1 2 l \ns\n1 2.5 m 1 3 l \ns\n"},  // apart
      {{1, 1, 1, 2, 2, 1, 2, 2}, "1 1 m 1 2 l \ns\n2 1 m 2 2 l \ns\n"},      // other columns
      {{1, 1, 3, 1, 2, 1, 4, 1}, "1 1 m 4 1 l \ns\n"},                       // horizontal
      {{1, 1, 1, 2, 1, 1, 3, 1}, "1 1 m 1 2 l \ns\n1 1 m 3 1 l \ns\n"},      // turning
      {{1, 1, 2, 2, 1, 1, 2, 2}, "1 1 m 2 2 l \ns\n1 1 m 2 2 l \ns\n"},      // diagonal
  };
  for (const Case& c : cCases) EXPECT_EQ(c.cWant, Segments(c.d)) << c.d[0] << " " << c.d[2];
  // Held across calls until something else is drawn or set: the colour
  // comes after the bars drawn before it.
  GFXATTR a;
  a.rgb[2] = 1;
  a.cmode = 3;
  EXPECT_EQ("1 1 m 1 3 l \ns\n 0 0 1 c\n1 2 m 1 4 l \ns\n", Drawn(p, [&](GWDW* w) {
              const double d[8] = {1, 1, 1, 2, 1, 2, 1, 3};
              ASSERT_EQ(0, _GLine(w, d, 2, G_CM));
              ASSERT_EQ(0, _GLine(w, d + 4, 2, G_CM));
              ASSERT_EQ(0, _GGfxAttrSet(w, &a, G_ATTR_RGB));
              const double e[4] = {1, 2, 1, 4};
              ASSERT_EQ(0, _GLine(w, e, 2, G_CM));
            }));
  ASSERT_EQ(0, _GLMode(p, 2, 0));
  EXPECT_EQ("1 1 m 1 3 l \ns\n1 2 m 1 4 l \ns\n", Segments({1, 1, 1, 3, 1, 2, 1, 4}));
  _GClsWdw("*", 0);
  ExpectValidEps(Path("seg.ps"));
}

// Renders at dpi dots per inch into a PPM file.
void RenderAt(const fs::path& cEps, const fs::path& cPpm, int iDpi) {
  std::string cLog;
  EXPECT_EQ(0, Run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw",
                    "-r" + std::to_string(iDpi), "-sOutputFile=" + cPpm.string(), cEps.string()},
                   cLog))
      << cLog;
  EXPECT_EQ(std::string::npos, cLog.find("Error")) << cLog;
}

// A dense line with error bars, as the device writes it (runs reduced to
// their ends, overlapping bars merged), renders to the same pixels as every
// point and bar written out at the file's resolution, at 72 and 600 dpi, in
// a fraction of the size. The points come eight to a column of the file's
// grid (as 10^6 points across a page do), the columns apart, so that a
// piece of a bar or of the line left out would show.
TEST_F(PSDevice, DenseLinesRenderAsEveryPoint) {
  GWDW* p = OpenPS("dense.eps", 0, 6, 4);
  ASSERT_NE(nullptr, p);
  std::mt19937 sGen(5);
  std::uniform_real_distribution<double> sY(1, 3), sErr(0.02, 0.2), sJitter(-4e-5, 4e-5);
  const int n = 8 * 200;
  std::vector<double> dLine, dBars;
  for (int i = 0; i < n; ++i) {
    const double x = 1.00001 + 0.02 * (i / 8) + sJitter(sGen), y = sY(sGen), e = sErr(sGen);
    dLine.insert(dLine.end(), {x, y});
    dBars.insert(dBars.end(), {x, y - e, x, y + e});
  }
  // The line in blue, the bars over it in red: a gap between bars filled
  // would show on the line.
  ASSERT_EQ(0, _GLWidth(p, 0, 0.01));
  GFXATTR sCol;
  sCol.cmode = 3;
  sCol.rgb[2] = 1;
  ASSERT_EQ(0, _GGfxAttrSet(p, &sCol, G_ATTR_RGB));
  const std::string cLine =
      Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GLine(w, dLine.data(), n, G_CM)); });
  sCol.rgb[0] = 1;
  sCol.rgb[2] = 0;
  ASSERT_EQ(0, _GGfxAttrSet(p, &sCol, G_ATTR_RGB));
  const std::string cBars = Drawn(p, [&](GWDW* w) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(0, _GLine(w, dBars.data() + 4 * i, 2, G_CM));
  });
  _GClsWdw("*", 0);
  // The same file with every point of the line and every bar.
  auto Num = [](double d) {
    char c[ps::kFmtGMax];
    return std::string(c, ps::FmtRes(c, d));
  };
  std::string cAllLine = Num(dLine[0]) + " " + Num(dLine[1]) + " m";
  for (int i = 1; i < n; ++i)
    cAllLine += " " + Num(dLine[2 * i]) + " " + Num(dLine[2 * i + 1]) + " l\n";
  cAllLine += "s\n";
  std::string cAllBars;
  for (int i = 0; i < n; ++i) {
    const double* d = dBars.data() + 4 * i;
    cAllBars += Num(d[0]) + " " + Num(d[1]) + " m " + Num(d[2]) + " " + Num(d[3]) + " l \ns\n";
  }
  std::string cFile = ReadFile(Path("dense.eps"));
  const std::size_t iLine = cFile.find(cLine), iBars = cFile.find(cBars, iLine + cLine.size());
  ASSERT_NE(std::string::npos, iLine);
  ASSERT_NE(std::string::npos, iBars);
  std::ofstream(Path("every.eps"))
      << cFile.substr(0, iLine) << cAllLine
      << cFile.substr(iLine + cLine.size(), iBars - iLine - cLine.size()) << cAllBars
      << cFile.substr(iBars + cBars.size());
  EXPECT_LT(4 * (cLine.size() + cBars.size()), 3 * (cAllLine.size() + cAllBars.size()));
  for (int iDpi : {72, 600}) {
    RenderAt(Path("dense.eps"), Path("dense.ppm"), iDpi);
    RenderAt(Path("every.eps"), Path("every.ppm"), iDpi);
    Image a, b;
    ASSERT_TRUE(ReadPpm(Path("dense.ppm"), a));
    ASSERT_TRUE(ReadPpm(Path("every.ppm"), b));
    ASSERT_EQ(a.iW, b.iW);
    ASSERT_EQ(a.iH, b.iH);
    ASSERT_EQ(a.cRgb.size(), b.cRgb.size());
    int nDiff = 0, nBlue = 0, nRed = 0;
    for (std::size_t i = 0; i + 2 < a.cRgb.size(); i += 3) {
      nDiff += a.cRgb[i] != b.cRgb[i] || a.cRgb[i + 1] != b.cRgb[i + 1] ||
               a.cRgb[i + 2] != b.cRgb[i + 2];
      nBlue += a.cRgb[i] < 128 && a.cRgb[i + 2] > 128;
      nRed += a.cRgb[i] > 128 && a.cRgb[i + 1] < 128;
    }
    EXPECT_EQ(0, nDiff) << iDpi << " dpi";
    EXPECT_GT(nBlue, 500) << iDpi << " dpi";
    EXPECT_GT(nRed, 500) << iDpi << " dpi";
  }
}

// Text of about nBytes in the file: short lines inside the window.
void DrawAbout(GWDW* p, std::size_t nBytes, int& iRc) {
  const double d[4] = {1.25, 1.5, 2.75, 3.5};
  iRc = 0;
  for (std::size_t n = 0; n < nBytes && iRc == 0; n += 26) iRc = _GLine(p, d, 2, G_CM);
}

// A file that cannot be written completely (here: past a file-size limit,
// as on a full disk) makes the call that finds it fail and is reported once;
// an older file of the name stays as it was, and nothing is left beside it.
TEST_F(PSDevice, WriteFailuresAreReported) {
  const std::string cWant =
      "<E> " + Path("full.ps") + " (File too large) : can't write output file, RC=-48\n";
  const std::string cOld = "%!PS-Adobe-2.0 EPSF-1.2\n% an older plot\n";
  std::ofstream(Path("full.ps")) << cOld;
  auto ExpectOldFileAlone = [&] {
    EXPECT_EQ(cOld, ReadFile(Path("full.ps")));
    for (const auto& e : fs::directory_iterator(fs::path(Path("full.ps")).parent_path()))
      EXPECT_FALSE(e.path().filename().string().starts_with("full.ps.")) << e.path();
  };
  // Found when the file is closed: everything before fitted the stream buffer.
  {
    GWDW* p = OpenPS("full.ps");
    ASSERT_NE(nullptr, p);
    FileSizeLimit sLimit(12000);
    ASSERT_TRUE(sLimit.Set());
    int iRc = 1;
    DrawAbout(p, 20000, iRc);
    EXPECT_EQ(0, iRc);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GErr(kGErrWrite), _GClsWdw("w", 0));
    EXPECT_EQ(cWant, testing::internal::GetCapturedStderr());
    ExpectOldFileAlone();
  }
  // Found while drawing: that call fails with the message, the later ones
  // and the closing fail without one.
  {
    GWDW* p = OpenPS("full.ps");
    ASSERT_NE(nullptr, p);
    FileSizeLimit sLimit(12000);
    ASSERT_TRUE(sLimit.Set());
    int iRc = 0;
    testing::internal::CaptureStderr();
    DrawAbout(p, 200000, iRc);
    EXPECT_EQ(cWant, testing::internal::GetCapturedStderr());
    EXPECT_EQ(GErr(kGErrWrite), iRc);
    testing::internal::CaptureStderr();
    const double d[4] = {1, 1, 2, 2};
    EXPECT_EQ(GErr(kGErrWrite), _GLine(p, d, 2, G_CM));
    EXPECT_EQ(GErr(kGErrWrite), _GLWidth(p, 0, 0.1));
    EXPECT_EQ(GErr(kGErrWrite), _GFlush(p, 0));
    sLimit.Lift();
    EXPECT_EQ(GErr(kGErrWrite), _GClsWdw("w", 0));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    ExpectOldFileAlone();
  }
  // Found while the prolog is written: the open fails with the message.
  {
    FileSizeLimit sLimit(2000);
    ASSERT_TRUE(sLimit.Set());
    const double d[4] = {0, 0, 10, 8};
    int iRc = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, _GOpnWdw(Path("full.ps").c_str(), "w", d, G_CM, &iRc));
    EXPECT_EQ(cWant, testing::internal::GetCapturedStderr());
    EXPECT_EQ(GErr(kGErrWrite), iRc);
    ExpectOldFileAlone();
  }
  // Quiet: the status alone.
  {
    GWDW* p = OpenPS("full.ps");
    ASSERT_NE(nullptr, p);
    FileSizeLimit sLimit(12000);
    int iRc = 1;
    DrawAbout(p, 20000, iRc);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GErr(kGErrWrite), _GClsWdw("w", G_QUIET));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    ExpectOldFileAlone();
  }
}

using PSPrint = LprTest;

TEST_F(PSPrint, QueueThroughTemporaryFile) {
  const double d[4] = {0, 0, 10, 8};
  int iRc = 1;
  GWDW* p = _GOpnWdw("lp2", "w", d, G_CM, &iRc);
  ASSERT_NE(nullptr, p);
  const std::string cTmp = p->file;
  EXPECT_TRUE(fs::exists(cTmp));
  const double dL[4] = {1, 1, 5, 5};
  ASSERT_EQ(0, _GLine(p, dL, 2, G_CM));
  fs::copy_file(cTmp, Path("keep.eps"));
  EXPECT_EQ(0, _GClsWdw("w", 0));
  EXPECT_EQ("-Plp2\n" + cTmp + "\n", ReadFile(Path("lpr.log")));
  EXPECT_FALSE(fs::exists(cTmp));
}

TEST_F(PSPrint, QueueAndFileKeepsFile) {
  const double d[4] = {0, 0, 10, 8};
  int iRc = 1;
  const std::string cDev = "lp2:" + Path("fig.eps");
  ASSERT_NE(nullptr, _GOpnWdw(cDev.c_str(), "w", d, G_CM, &iRc));
  EXPECT_EQ(0, _GClsWdw("w", 0));
  EXPECT_EQ("-Plp2\n" + Path("fig.eps") + "\n", ReadFile(Path("lpr.log")));
  ExpectValidEps(Path("fig.eps"));
}

TEST_F(PSPrint, FailingAndMissingPrinterAreReported) {
  const double d[4] = {0, 0, 10, 8};
  int iRc = 1;
  ASSERT_NE(nullptr, _GOpnWdw("bad:", "w", d, G_CM, &iRc));
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, _GClsWdw("w", 0));
  EXPECT_EQ("<W> shell exit status = 3\n", testing::internal::GetCapturedStderr());
  fs::remove(Path("lpr.log"));
  EXPECT_EQ((std::vector<std::string>{"bin"}), Listing());  // the temporary file is gone

  setenv("PATH", cDir.c_str(), 1);  // no lpr at all
  ASSERT_NE(nullptr, _GOpnWdw("lp3", "w", d, G_CM, &iRc));
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, _GClsWdw("w", 0));
  EXPECT_EQ("<SYS> lpr: No such file or directory\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ((std::vector<std::string>{"bin"}), Listing());
}

// A file for a queue that could not be written completely is not printed;
// the temporary file goes all the same.
TEST_F(PSPrint, IncompleteFileIsNotPrinted) {
  const double d[4] = {0, 0, 10, 8};
  int iRc = 1;
  GWDW* p = _GOpnWdw("lp2", "w", d, G_CM, &iRc);
  ASSERT_NE(nullptr, p);
  const std::string cTmp = p->file;
  FileSizeLimit sLimit(12000);
  ASSERT_TRUE(sLimit.Set());
  DrawAbout(p, 20000, iRc);
  testing::internal::CaptureStderr();
  EXPECT_EQ(GErr(kGErrWrite), _GClsWdw("w", 0));
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStderr().find("can't write output file"));
  EXPECT_FALSE(fs::exists(Path("lpr.log")));
  EXPECT_FALSE(fs::exists(cTmp));
}

// Every marker number as a procedure call: the tens digit sets the fill, 20
// to 29 get the dash array of the dotted hatch, 50 and above write nothing;
// marker 0 is a dot of the marker's line width. Attributes come back.
TEST_F(PSDevice, MarkerTable) {
  GWDW* p = OpenPS("mt.ps");
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(0, _GLWidth(p, 0, 0.03));
  ASSERT_EQ(0, _GLMode(p, 2, 0));
  ASSERT_EQ(0, _GHMode(p, 5, 0));
  ASSERT_EQ(0, _GHWidth(p, 0, 0.4));
  const GFXATTR sBefore = p->attr;
  // On the clip edge, inside, outside by a hair.
  const double dP[6] = {10, 8, 5, 4, 10.0001, 4};
  const double dS[3] = {0.1, 0.3, 0.3};
  for (int n = 0; n <= 55; ++n) {
    const std::string c =
        Drawn(p, [&](GWDW* w) { ASSERT_EQ(0, _GSymbol(w, dP, dS, n, 3, G_CM, 0.1, 0.2)); });
    if (n >= 50) {
      EXPECT_EQ("", c) << n;
      continue;
    }
    const std::string cCall = " m" + std::to_string(n) + " gr\n";
    if (n == 0) {
      EXPECT_EQ(2, Count(c, "np 0 0 m 0 0 l s gr\n")) << c;
      EXPECT_NE(std::string::npos, c.find(" 0.01 lw gs 10 8 t np")) << c;
    } else if (n >= 20 && n <= 29) {
      EXPECT_NE(std::string::npos, c.find(" 0.01 lw gs 10 8 t /sz 0.1 def [0.0001 0.2299]" + cCall))
          << c;
      EXPECT_NE(std::string::npos, c.find(" 0.03 lw gs 5 4 t /sz 0.3 def [0.0003 0.2297]" + cCall))
          << c;
    } else {
      EXPECT_NE(std::string::npos, c.find(" 0.01 lw gs 10 8 t /sz 0.1 def" + cCall)) << c;
      EXPECT_NE(std::string::npos, c.find(" 0.03 lw gs 5 4 t /sz 0.3 def" + cCall)) << c;
    }
    EXPECT_EQ(n == 0 ? 0 : 2, Count(c, cCall)) << n;
    EXPECT_EQ(std::string::npos, c.find("10.0001")) << n;
    EXPECT_EQ(sBefore.hmode, p->attr.hmode) << n;
    EXPECT_EQ(sBefore.lwidth, p->attr.lwidth) << n;
    EXPECT_EQ(sBefore.lmode, p->attr.lmode) << n;
    EXPECT_EQ(sBefore.hwidth, p->attr.hwidth) << n;
    // The marker's hatch width first, the window's line width, dashes and
    // hatch width written back after the last marker.
    EXPECT_EQ(0u, c.find(" [ ] 0 sd  /hetchdist 0.23 def\n")) << c;
    const std::string cTail = c.substr(c.rfind("gr\n") + 3);
    // (the last marker's width, 0.1 x 0.3, is the window's)
    EXPECT_EQ(" [0.105833 0.141111 0.105833 0.141111] 0 sd  /hetchdist 0.43 def\n", cTail) << n;
  }
  _GClsWdw("*", 0);
  ExpectValidEps(Path("mt.ps"));
}

// NaN and infinite coordinates, bad counts and null arguments: no "nan" or
// "inf" text reaches the file, each call gives its status, a line is broken
// around a bad point, and the file still renders.
TEST_F(PSDevice, BadValuesLeaveAValidFile) {
  GWDW* p = OpenPS("bad.ps");
  ASSERT_NE(nullptr, p);
  const double dLim[4] = {1, 100, 0, 10}, dFld[4] = {0, 0, 10, 8};
  const int iAx[2] = {2, 1};  // logarithmic x
  ASSERT_EQ(0, _GScale(p, dLim, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(p, dFld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(p, nullptr, nullptr, 0, 0));
  ASSERT_EQ(0, _GHMode(p, 5, 0));
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  const int kLim = GErr(kGErrLogLimits);
  // A line through a NaN and an infinite point: the pieces between them.
  const double dLine[10] = {1, 1, 2, 1, kNan, 5, 3, 2, 4, 2};
  EXPECT_EQ("1 1 m 2 1 l \ns\n3 2 m 4 2 l \ns\n",
            Drawn(p, [&](GWDW* w) { EXPECT_EQ(kLim, _GLine(w, dLine, 5, G_CM)); }));
  const double dLineInf[8] = {1, 1, 2, kInf, 3, 3, -kInf, 2};
  EXPECT_EQ("",
            Drawn(p, [&](GWDW* w) { EXPECT_EQ(kLim, _GLine(w, dLineInf, 4, G_CM | G_CLOSED)); }));
  // Logical x = 0 and -1 have no place on a log axis.
  const double dLog[8] = {10, 1, 0, 2, 20, 3, 30, 4};
  EXPECT_EQ(
      1, Count(Drawn(p, [&](GWDW* w) { EXPECT_EQ(kLim, _GLine(w, dLog, 4, G_LOGICAL)); }), "s\n"));
  const double dTri[6] = {1, 1, kInf, 1, 2, 3};
  const double dPts[6] = {1, 1, kNan, kNan, 2, 2};
  const double dCurve[8] = {1, 1, 2, kNan, 3, 3, 4, 1};
  const double dArc[6] = {5, 4, kInf, 1, 0, 90};
  const double dArcAngle[6] = {5, 4, 1, 1, 0, kNan};
  const double dSz[3] = {0.1, kNan, 0.1}, dSzOk[3] = {0.1, 0.1, 0.1};
  struct Case {
    const char* cWhat;
    std::function<int(GWDW*)> f;
    int iRc;
    const char* cWant;
  };
  const Case cCases[] = {
      {"area", [&](GWDW* w) { return _GArea(w, dTri, 3, G_CM); }, kLim, ""},
      {"area log", [&](GWDW* w) { return _GArea(w, dLog, 4, G_LOGICAL); }, kLim, ""},
      {"points", [&](GWDW* w) { return _GPoint(w, dPts, 3, G_CM); }, kLim,
       "1 1 m 1 1 l 2 2 m 2 2 l \ns\n"},
      {"points device", [&](GWDW* w) { return _GPoint(w, dPts, 3, G_DEVICE); }, kLim,
       "1 1 m 1 1 l 2 2 m 2 2 l \ns\n"},
      {"line device", [&](GWDW* w) { return _GLine(w, dLine, 5, G_DEVICE); }, kLim,
       "1 1 m 2 1 l \ns\n3 2 m 4 2 l \ns\n"},
      {"curve", [&](GWDW* w) { return _GCurve(w, dCurve, 4, G_CM); }, kLim, ""},
      {"curve device", [&](GWDW* w) { return _GCurve(w, dCurve, 4, G_DEVICE); }, kLim, ""},
      {"ellipse", [&](GWDW* w) { return _GEllLine(w, dArc, 3, G_CM | G_PIE); }, kLim, ""},
      {"ellipse angle", [&](GWDW* w) { return _GEllArea(w, dArcAngle, 3, G_CM | G_PIE); }, kLim,
       ""},
      {"markers", [&](GWDW* w) { return _GSymbol(w, dPts, dSzOk, 1, 3, G_CM, 0.1, 0.1); }, kLim,
       nullptr},
      {"marker size", [&](GWDW* w) { return _GSymbol(w, dTri + 2, dSz, 1, 2, G_CM, 0.1, 0.1); },
       kLim, ""},
      {"marker factor", [&](GWDW* w) { return _GSymbol(w, dPts, dSzOk, 1, 1, G_CM, kNan, 0.1); },
       kLim, ""},
      {"marker hatch", [&](GWDW* w) { return _GSymbol(w, dPts, dSzOk, 1, 1, G_CM, 0.1, kInf); },
       kLim, ""},
      {"curve count", [&](GWDW* w) { return _GCurve(w, dCurve, 5, G_CM); }, GErr(kGErrPoints), ""},
      {"negative count", [&](GWDW* w) { return _GLine(w, dLine, -3, G_CM); }, 0, ""},
      {"area count", [&](GWDW* w) { return _GArea(w, dTri, 2, G_CM); }, 0, ""},
      {"marker count", [&](GWDW* w) { return _GSymbol(w, dPts, dSz, 1, -1, G_CM, 0.1, 0.1); }, 0,
       ""},
      {"null points", [&](GWDW* w) { return _GPoint(w, nullptr, 3, G_CM); }, GErr(kGErrAddress),
       ""},
      {"null sizes", [&](GWDW* w) { return _GSymbol(w, dPts, nullptr, 1, 1, G_CM, 0.1, 0.1); },
       GErr(kGErrAddress), ""},
      {"null window", [&](GWDW*) { return _GArea(nullptr, dTri, 3, G_CM); }, GErr(kGErrHandle), ""},
      {"null arc", [&](GWDW* w) { return _GEllArea(w, nullptr, 3, G_CM); }, GErr(kGErrAddress), ""},
  };
  for (const Case& c : cCases) {
    const std::string cText = Drawn(p, [&](GWDW* w) { EXPECT_EQ(c.iRc, c.f(w)) << c.cWhat; });
    if (c.cWant != nullptr) {
      EXPECT_EQ(c.cWant, cText) << c.cWhat;
    }
  }
  // A hatch width that is not finite is written as the default.
  ASSERT_EQ(0, _GHWidth(p, 0, 0.5));
  EXPECT_EQ(" /hetchdist 0.0705556 def\n",
            Drawn(p, [&](GWDW* w) { EXPECT_EQ(0, _GHWidth(w, 0, kInf)); }));
  const double dOk[4] = {1, 1, 9, 7};
  ASSERT_EQ(0, _GLine(p, dOk, 2, G_CM));
  _GClsWdw("*", 0);
  const std::string cAll = ReadFile(Path("bad.ps"));
  for (const char* cBad : {"nan", "NAN", "inf", "INF"})
    EXPECT_EQ(std::string::npos, cAll.find(cBad)) << cBad;
  EXPECT_NE(std::string::npos, cAll.find("1 1 m 9 7 l \ns\n"));
  ExpectValidEps(Path("bad.ps"));
}

// A recording of a mixed drawing, copied to another PostScript file, renders
// to exactly the same pixels as the original.
TEST_F(PSDevice, CopyRendersTheSamePixels) {
  GWDW* p = OpenPS("orig.eps", G_RECORD, 8, 6);
  ASSERT_NE(nullptr, p);
  const double dLim[4] = {0, 10, 0, 10}, dFld[4] = {1, 1, 6, 4};
  const int iAx[2] = {1, 1};
  ASSERT_EQ(0, _GScale(p, dLim, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(p, dFld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(p, nullptr, nullptr, 0, 0));
  ASSERT_EQ(G_CLIP_WINDOW, _GClpRct(p, nullptr, G_CLIP_FIELD));
  ASSERT_EQ(0, _GLWidth(p, 0, 0.05));
  const double dZig[12] = {-2, 5, 3, 12, 5, 2, 7, 14, 9, -3, 12, 6};  // leaves and re-enters
  ASSERT_EQ(0, _GLine(p, dZig, 6, G_LOGICAL));
  ASSERT_EQ(0, _GHMode(p, 0x85, 0));
  ASSERT_EQ(0, _GHWidth(p, 0, 0.1));
  const double dPie[6] = {3, 3, 2, 2, 20, 140};
  ASSERT_EQ(0, _GEllArea(p, dPie, 3, G_LOGICAL | G_PIE));
  ASSERT_EQ(0, _GEllLine(p, dPie, 3, G_LOGICAL | G_PIE));
  const double dM[6] = {2, 8, 5, 8, 8, 8}, dS[3] = {0.2, 0.25, 0.3};
  ASSERT_EQ(0, _GSymbol(p, dM, dS, 3, 3, G_LOGICAL, 0.1, 0.05));
  ASSERT_EQ(0, _GSymbol(p, dM, dS, 26, 3, G_LOGICAL, 0.1, 0.05));
  ASSERT_EQ(0, _GSymbol(p, dM + 2, dS, 42, 2, G_LOGICAL, 0.1, 0.05));
  const double dC[8] = {6, 1, 7, 6, 9, 6, 9, 2};
  ASSERT_EQ(0, _GCurve(p, dC, 4, G_LOGICAL));
  const double dDots[6] = {1, 1, 1.5, 1.2, 2, 1.4};
  ASSERT_EQ(0, _GLWidth(p, 0, 0.15));
  ASSERT_EQ(0, _GPoint(p, dDots, 3, G_LOGICAL));
  int iRc = 1;
  ASSERT_NE(nullptr, _GCopy(p, Path("copy.eps").c_str(), "copy", nullptr, 0, &iRc));
  ASSERT_EQ(0, iRc);
  _GClsWdw("*", 0);
  Image a, b;
  Render(Path("orig.eps"), Path("orig.ppm"), "ppmraw");
  Render(Path("copy.eps"), Path("copy.ppm"), "ppmraw");
  ASSERT_TRUE(ReadPpm(Path("orig.ppm"), a));
  ASSERT_TRUE(ReadPpm(Path("copy.ppm"), b));
  ASSERT_EQ(a.iW, b.iW);
  ASSERT_EQ(a.iH, b.iH);
  EXPECT_TRUE(a.cRgb == b.cRgb);
  int nInk = 0;
  for (uint8_t c : a.cRgb) nInk += c < 128;
  EXPECT_GT(nInk, 500);  // something was drawn
}

// A line, a hatched polygon and a clip, compared pixel by pixel.
TEST_F(PSDevice, RenderedPixels) {
  GWDW* p = OpenPS("pix.eps", 0, 6, 4);
  ASSERT_NE(nullptr, p);
  const double lim[4] = {0, 10, 0, 10};
  const int t[2] = {1, 1};
  const double fld[4] = {1, 1, 4, 2};
  ASSERT_EQ(0, _GScale(p, lim, t, 2, 1));
  ASSERT_EQ(0, _GScale(p, fld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(p, nullptr, nullptr, 0, 0));
  const double dDiag[4] = {0, 0, 6, 4};
  ASSERT_EQ(0, _GLWidth(p, 0, 0.1));
  ASSERT_EQ(0, _GLine(p, dDiag, 2, G_CM));  // whole window
  GFXATTR a;
  a.rgb[2] = 1;
  a.cmode = 3;
  a.hmode = 0x84;
  a.hwidth = 0.15;
  a.lwidth = 0.05;
  ASSERT_EQ(0, _GGfxAttrSet(p, &a, G_ATTR_RGB | G_ATTR_HMODE | G_ATTR_HWIDTH | G_ATTR_LWIDTH));
  const double dTri[6] = {1, 1, 9, 1, 5, 9};
  ASSERT_EQ(0, _GArea(p, dTri, 3, G_LOGICAL));
  // Clipped to the plot field: the frame-crossing line stops at its edges.
  ASSERT_EQ(G_CLIP_WINDOW, _GClpRct(p, nullptr, G_CLIP_FIELD));
  a.rgb[0] = 1;
  a.rgb[2] = 0;
  a.lmode = 2;
  ASSERT_EQ(0, _GGfxAttrSet(p, &a, G_ATTR_RGB | G_ATTR_LMODE));
  const double dCross[4] = {-5, 5, 15, 8};
  ASSERT_EQ(0, _GLine(p, dCross, 2, G_LOGICAL));
  _GClsWdw("*", 0);
  ExpectPixels(Path("pix.eps"), "ps_basic", cDir, 20);
}

}  // namespace
}  // namespace hv::gtest
