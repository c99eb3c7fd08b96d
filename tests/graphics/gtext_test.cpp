// Stroke-font text: the string operations, the font table, measuring
// (kerning, placement modes, sub- and superscripts), the strokes that reach
// a device, bad input, and a line of text rendered by Ghostscript.
#include "graphics/gtext.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gtestutil.h"

namespace hv::gtest {
namespace {

// A text record of height h (cm) holding cText with the given modifier bytes.
GTEXT Text(const std::string& cText, double h = 0.6, std::vector<uint8_t> iMod = {}) {
  GTEXT s;
  s.height = h;
  EXPECT_EQ(0, _Gstral(static_cast<long>(cText.size()), &s.text));
  std::memcpy(s.text.text.get(), cText.data(), cText.size());
  for (std::size_t i = 0; i < iMod.size() && i < cText.size(); ++i) s.text.mod[i] = iMod[i];
  return s;
}

double Width(GTEXT& s) {
  EXPECT_EQ(0, _GText(nullptr, &s, G_TEXT_MEASURE));
  return s.res[1];
}

// ---- String operations ----

Gstr Str(const char* c, std::vector<uint8_t> iMod = {}) {
  Gstr s;
  EXPECT_EQ(0, _Gstral(static_cast<long>(std::strlen(c)), &s));
  std::memcpy(s.text.get(), c, std::strlen(c));
  for (std::size_t i = 0; i < iMod.size(); ++i) s.mod[i] = iMod[i];
  return s;
}

std::string Mods(const Gstr& s) {
  std::string c;
  for (long i = 0; i < _Gstrlen(&s); ++i) c += std::to_string(s.mod[i]) + ",";
  return c;
}

TEST(GraphicsGstr, Operations) {
  Gstr a = Str("ab", {4, 0}), b = Str("cde", {0, 8, 2}), o;
  EXPECT_EQ(2, _Gstrlen(&a));
  EXPECT_EQ(1, _Gstrmodlen(&a));
  EXPECT_EQ(2, _Gstrmodlen(&b));

  ASSERT_EQ(0, _Gstrdup2(&o, &a, &b));
  EXPECT_STREQ("abcde", o.text.get());
  EXPECT_EQ("4,0,0,8,2,", Mods(o));
  EXPECT_EQ(5, o.len);

  ASSERT_EQ(0, _Gstrndup(&o, &b, 2));
  EXPECT_STREQ("cd", o.text.get());
  EXPECT_EQ("0,8,", Mods(o));
  ASSERT_EQ(0, _Gstrndup(&o, &b, 10));  // more than there is: all of it
  EXPECT_STREQ("cde", o.text.get());

  ASSERT_EQ(0, _Gstrsub(&o, &b, 1));
  EXPECT_STREQ("de", o.text.get());
  EXPECT_EQ("8,2,", Mods(o));
  ASSERT_EQ(0, _Gstrsub(&o, &b, 7));  // past the end: empty
  EXPECT_EQ(0, _Gstrlen(&o));

  ASSERT_EQ(0, _Gstrdup(&o, &a));
  EXPECT_STREQ("ab", o.text.get());

  // Appending stays within the capacity; an empty record is allocated.
  Gstr c;
  ASSERT_EQ(0, _Gstral(4, &c));
  ASSERT_EQ(0, _Gstrcat(&c, &a));
  ASSERT_EQ(0, _Gstrcat(&c, &b));
  EXPECT_STREQ("abcd", c.text.get());
  EXPECT_EQ("4,0,0,8,", Mods(c));
  Gstr e;
  ASSERT_EQ(0, _Gstrcat(&e, &b));
  EXPECT_STREQ("cde", e.text.get());
  EXPECT_EQ(3, e.len);

  ASSERT_EQ(0, _Gstrfr(&e));
  EXPECT_EQ(0, e.len);
  EXPECT_EQ(nullptr, e.text);
  EXPECT_EQ(-1, _Gstrlen(&e));
  EXPECT_EQ(-1, _Gstrlen(nullptr));
}

TEST(GraphicsGstr, NullArgumentsAndPrint) {
  Gstr a = Str("x"), o, empty;
  struct Case {
    const char* cName;
    int iRc;
  };
  const Case cCases[] = {
      {"_Gstral", _Gstral(3, nullptr)},
      {"_Gstral<0", _Gstral(-1, &o)},
      {"_Gstrfr", _Gstrfr(nullptr)},
      {"_Gstrcat", _Gstrcat(&o, nullptr)},
      {"_Gstrcat empty t", _Gstrcat(&o, &empty)},
      {"_Gstrdup2", _Gstrdup2(&o, &a, nullptr)},
      {"_Gstrndup", _Gstrndup(nullptr, &a, 1)},
      {"_Gstrdup", _Gstrdup(&o, &empty)},
      {"_Gstrsub", _Gstrsub(&o, nullptr, 0)},
      {"_Gstrprt", _Gstrprt(nullptr, &a)},
  };
  for (const Case& c : cCases) EXPECT_EQ(-1, c.iRc) << c.cName;
  errno = 0;
  EXPECT_EQ(-1, _Gstrdup(&o, nullptr));
  EXPECT_EQ(EFAULT, errno);
  errno = 0;
  EXPECT_EQ(-1, _Gstral(-5, &o));
  EXPECT_EQ(EINVAL, errno);

  Gstr p = Str("Hi", {0x14, 0xFF});
  FILE* f = std::tmpfile();
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(0, _Gstrprt(f, &p));
  std::rewind(f);
  char cBuf[64] = {};
  const std::size_t n = std::fread(cBuf, 1, sizeof cBuf - 1, f);
  std::fclose(f);
  EXPECT_EQ("Hi\n14FF\n", std::string(cBuf, n));
}

TEST(GraphicsGstr, TextRecordCopy) {
  GTEXT s = Text("ab", 0.4, {0, 4});
  s.slant = 10;
  s.attr.lwidth = 0.05;
  GTEXT t;
  ASSERT_EQ(0, _GTextDup(&t, &s, 0));
  s.text.text[0] = 'z';
  s.text.mod[1] = 0;
  EXPECT_STREQ("ab", t.text.text.get());
  EXPECT_EQ(4, t.text.mod[1]);
  EXPECT_EQ(10, t.slant);
  EXPECT_EQ(0.4, t.height);
  EXPECT_EQ(0.05, t.attr.lwidth);
  EXPECT_EQ(GErr(kGErrAddress), _GTextDup(&t, nullptr, 0));
  _GTextInit(&t);
  EXPECT_EQ(nullptr, t.text.text);
  EXPECT_EQ(2, t.mode);
}

// ---- The font table ----

// Every glyph's strokes, dots and Bezier curves (sampled) stay inside its
// advance width and vertical extent, exactly (tolerance 1e-9 tenths); marks
// of advance 0 within 1 unit of their centre.
TEST(GraphicsFont, GlyphsStayInsideTheirBox) {
  for (int c = kGFontFirst; c <= kGFontLast; ++c) {
    const GFONTCHR& g = GFontChr(c);
    SCOPED_TRACE(c);
    EXPECT_EQ(0, g.reserved);
    EXPECT_LT(g.kclass, kGKernClasses);
    EXPECT_GE(g.ncurve, 0);
    EXPECT_GE(g.ndot, 0);
    EXPECT_LE(g.lowest, g.highest);
    const bool bAny = g.nstroke + g.ncurve + g.ndot > 0;
    EXPECT_EQ(bAny, g.data != nullptr);
    const bool bEmpty = c == 32 || c == 127 || c == 128 || c == 198 || c == 200 || c == 224;
    EXPECT_EQ(!bEmpty, bAny);
    // The ends of roots, overlines and underlines are stretched over what
    // they enclose when drawn.
    if (!bAny || c == 197 || c == 199 || c == 201) continue;
    // Marks (advance 0) are centred on the character before them.
    const double dLeft = g.advance == 0 ? -10 : 0, dRight = g.advance == 0 ? 10 : g.advance;
    auto Inside = [&](double x, double y) {
      const double e = 1e-9;
      EXPECT_TRUE(x >= dLeft - e && x <= dRight + e && y >= g.lowest - e && y <= g.highest + e)
          << "(" << x << ", " << y << ")";
    };
    const int8_t* p = g.data;
    for (int i = 0; i < g.nstroke; ++i, p += 4) {
      Inside(p[0], p[1]);
      Inside(p[2], p[3]);
    }
    for (int i = 0; i < g.ncurve; ++i, p += 8) {
      for (int k = 0; k <= 100; ++k) {
        const double t = k / 100.0, r = 1 - t;
        const double b[4] = {r * r * r, 3 * r * r * t, 3 * r * t * t, t * t * t};
        double x = 0, y = 0;
        for (int j = 0; j < 4; ++j) {
          x += b[j] * p[2 * j];
          y += b[j] * p[2 * j + 1];
        }
        Inside(x, y);
      }
    }
    for (int i = 0; i < g.ndot; ++i, p += 3) {
      Inside(p[0], p[1]);
      EXPECT_GT(p[2], 0);
    }
  }
}

TEST(GraphicsFont, MetricsAndDrawnGlyphs) {
  // Advance, lowest, highest, kerning class.
  struct Case {
    int iCode, iAdv, iLo, iHi, iClass;
  };
  const Case cCases[] = {
      {' ', 35, 0, 60, 0},
      {'!', 0, 0, 40, 0},
      {'$', 40, -2, 62, 0},
      {'*', 30, 0, 35, 0},
      {',', 10, -10, 10, 0},
      {'-', 30, 0, 30, 0},
      {'1', 15, 0, 60, 0},
      {'<', 30, 0, 50, 0},
      {'A', 50, 0, 60, 1},
      {'C', 38, 0, 60, 0},
      {'F', 40, 0, 60, 2},
      {'L', 30, 0, 60, 4},
      {'P', 40, 0, 60, 3},
      {'T', 30, 0, 60, 5},
      {'W', 60, 0, 60, 6},
      {'_', 40, 0, 0, 0},
      {'b', 30, 0, 60, 8},
      {'d', 30, 0, 60, 9},
      {'g', 30, -20, 40, 7},
      {'i', 4, 0, 60, 10},
      {'j', 15, -20, 60, 11},
      {'m', 60, 0, 40, 7},
      {'|', 0, 0, 60, 0},
      {'~', 60, 0, 60, 0},
      // Above 128 the extents reach down to the baseline at least.
      {129, 50, 0, 70, 1},
      {162, 50, 0, 60, 1},
      {136, 0, 0, 63, 0},
      {137, 0, 0, 63, 0},
      {187, 40, -30, 90, 0},
      {189, 10, -15, 65, 0},
      {190, 10, -15, 65, 0},
      {191, 60, 10, 35, 0},
      {196, 20, 0, 30, 0},
      {202, 68, 0, 39, 0},
      {203, 68, 0, 31, 0},
      {213, 0, 0, 55, 0},
      {214, 0, 0, 59, 0},
      {218, 35, 0, 60, 0},
      {225, 0, 0, 57, 0},
      {228, 0, 0, 72, 0},
  };
  for (const Case& c : cCases) {
    const GFONTCHR& g = GFontChr(c.iCode);
    EXPECT_EQ(c.iAdv, g.advance) << c.iCode;
    EXPECT_EQ(c.iLo, g.lowest) << c.iCode;
    EXPECT_EQ(c.iHi, g.highest) << c.iCode;
    EXPECT_EQ(c.iClass, g.kclass) << c.iCode;
  }
  for (int c : {32, 127, 128, 198, 200, 224}) {
    EXPECT_EQ(nullptr, GFontChr(c).data) << c;
  }
  // Codes outside the table are the space.
  EXPECT_EQ(&GFontChr(' '), &GFontChr(240));
  EXPECT_EQ(&GFontChr(' '), &GFontChr(31));
  // The glyphs drawn by hand, data in the order strokes, curves, dots.
  struct Shape {
    int iCode, nStroke, nCurve, nDot;
    std::vector<int> iData;
  };
  const Shape cShapes[] = {
      {'A', 3, 0, 0, {0, 0, 25, 60, 25, 60, 50, 0, 6, 15, 44, 15}},
      {'B', 4, 2, 0, {0,  0,  0,  60, 0,  60, 25, 60, 0,  30, 25, 30, 0,  0, 25, 0,
                      25, 60, 45, 60, 45, 30, 25, 30, 25, 30, 45, 30, 45, 0, 25, 0}},
      {'o', 2, 2, 0, {0,  25, 0,  15, 30, 15, 30, 25, 0,  25, 0,  45,
                      30, 45, 30, 25, 0,  15, 0,  -5, 30, -5, 30, 15}},
      {'1', 2, 0, 0, {0, 50, 10, 60, 10, 60, 10, 0}},
      {'.', 0, 0, 1, {0, 0, 10}},
      {162, 3, 0, 0, {0, 0, 25, 60, 25, 60, 50, 0, 6, 15, 44, 15}},
      {187, 0, 1, 0, {40, 90, 20, 90, 20, -30, 0, -30}},
      {196, 2, 0, 0, {0, 30, 10, 30, 10, 30, 20, 0}},
      {199, 1, 0, 0, {0, 0, -10, 0}},
      {201, 1, 0, 0, {0, -25, -10, -25}},
      {210, 0, 0, 1, {12, 25, 25}},
  };
  for (const Shape& s : cShapes) {
    const GFONTCHR& g = GFontChr(s.iCode);
    ASSERT_EQ(s.nStroke, g.nstroke) << s.iCode;
    ASSERT_EQ(s.nCurve, g.ncurve) << s.iCode;
    ASSERT_EQ(s.nDot, g.ndot) << s.iCode;
    EXPECT_EQ(s.iData, std::vector<int>(g.data, g.data + s.iData.size())) << s.iCode;
  }
}

// ---- Measuring ----

TEST(GraphicsText, KerningAndPlacementModes) {
  // Height 0.6 cm: one glyph unit is 0.1 cm.
  struct Case {
    const char* cText;
    int iMode;
    double dSpacing, dWidth, dWant;
  };
  const Case cCases[] = {
      {"A", 2, 0, 0, 0.5},    // a capital A advances 5 units
      {"AT", 2, 0, 0, 0.72},  // 5 + 3 - 0.8 kerning
      {"TA", 2, 0, 0, 0.70},  // 3 + 5 - 1.0
      {"AB", 2, 0, 0, 0.90},  // no kerning
      {"AT", 4, 0, 0, 0.72},
      {"Ty", 2, 0, 0, 0.52},  // 3 + 3 - 0.8 (class 5 before 7)
      {"AT", 3, 0, 0, 0},     // other modes advance by the spacing only
      {"AT", 1, 0, 0, 1.0},   // fixed pitch: cells of 5 units
      {"i.W", 1, 0, 0, 1.5},
      {"AT", 2, 1, 0, 1.02},  // 1.5 units of spacing after each character
      {"AT", 1, 1, 0, 1.3},
      {"AT", 2, 0, 2, 1.44},     // the width factor stretches everything
      {"AT", 2, 0, -1, 0.72},    // <= 0 means 1
      {"A\xF0", 2, 0, 0, 0.85},  // a code outside the table advances like a space
      {"\x1F", 2, 0, 0, 0.35},
      // A mark takes the advance of the character before it, which overprints.
      {"x\x88", 2, 0, 0, 0.6},      // 3 + 3: no overprint bit here
      {"A\xD6", 2, 1, 0, 1.3},      // 5 + 1.5, then 5 + 1.5 for the arrow
      {"\xC4x\xC5", 2, 0, 0, 0.5},  // root start and end: their own advances (2 + 0)
      {"\xC6x\xC7", 2, 2, 0, 0.8},  // overline ends advance spacing / 2 each, x 3 + 3
      {"\xC8x\xC9", 2, 2, 0, 0.6},  // underline ends take no room
  };
  for (const Case& c : cCases) {
    GTEXT s = Text(c.cText);
    s.mode = c.iMode;
    s.spacing = c.dSpacing;
    s.width = c.dWidth;
    EXPECT_NEAR(c.dWant, Width(s), 1e-6) << c.cText << " mode " << c.iMode;
  }
}

TEST(GraphicsText, ExtentsAndModifierLevels) {
  const double h = 0.6, u = 0.1;
  struct Case {
    const char* cText;
    std::vector<uint8_t> iMod;
    double dW, dLo, dHi;
  };
  const Case cCases[] = {
      {"gy", {}, 0.6, -0.2, 0.4},
      {"A.", {}, 0.6, 0, 0.6},
      {"$,", {}, 0.5, -0.1, 0.62},
      // 4: 0.6666 of the size, raised 0.55 h; the highest point follows.
      {"A", {4}, 5 * 0.6666 * u, 0, 0.6666 * 0.6 + 0.55 * h},
      // 2: lowered 0.35 h; only the lowest point moves.
      {"A", {2}, 5 * 0.6666 * u, -0.35 * h, 0.6},
      {"g", {3}, 3 * 0.5 * u, 0.5 * -0.2 - 0.5 * h, 0.4},
      {"A", {5}, 2.5 * u, 0, 0.5 * 0.6 + 0.9 * h},
      // 7: raised 0.05 h; the lowest result never rises above the baseline.
      {"A", {7}, 2.5 * u, 0, 0.6},
      {"A", {1}, 0.5, 0, 0.6},
      // Overprint: the A takes no room, the T after it does (kerned).
      {"AT", {8, 0}, 0.22, 0, 0.6},
      // An accent over an overprinting A advances as the A.
      {"A\xE5", {8, 0}, 0.5, 0, 0.8},  // the accent reaches 8 units
  };
  for (const Case& c : cCases) {
    GTEXT s = Text(c.cText, h, c.iMod);
    s.dir[0] = 0;  // the direction does not change the measures
    s.dir[1] = -1;
    ASSERT_EQ(0, _GText(nullptr, &s, G_TEXT_MEASURE)) << c.cText;
    EXPECT_EQ(0, s.res[0]);
    EXPECT_NEAR(c.dW, s.res[1], 1e-6) << c.cText;  // kerning is single precision
    EXPECT_NEAR(c.dLo, s.res[2], 1e-9) << c.cText;
    EXPECT_NEAR(c.dHi, s.res[3], 1e-9) << c.cText;
  }
}

TEST(GraphicsText, RefusedAndEmpty) {
  for (double dSlant : {90.0, 270.0, -90.0, 450.0}) {
    GTEXT s = Text("A");
    s.slant = dSlant;
    s.res[1] = 7;
    EXPECT_EQ(GErr(kGErrText), _GText(nullptr, &s, G_TEXT_MEASURE)) << dSlant;
    EXPECT_EQ(0, s.res[1]);  // results cleared first
  }
  EXPECT_EQ(GErr(kGErrText), _GText(nullptr, nullptr, G_TEXT_MEASURE));
  GTEXT s = Text("A");
  EXPECT_EQ(GErr(kGErrHandle), _GText(nullptr, &s, 0));
  GTEXT sEmpty;
  sEmpty.height = 1;
  EXPECT_EQ(GErr(kGErrHandle), _GText(nullptr, &sEmpty, 0));
  EXPECT_EQ(0, _GText(nullptr, &sEmpty, G_TEXT_MEASURE));
  // Mode 0: the text is a marker number.
  GTEXT m = Text(" 12 ", 0.8);
  m.mode = 0;
  EXPECT_EQ(0, _GText(nullptr, &m, G_TEXT_MEASURE));
  EXPECT_DOUBLE_EQ(0.8, m.res[1]);
  EXPECT_DOUBLE_EQ(0.8, m.res[3]);
  for (const char* c : {"x", "1x", "  "}) {
    GTEXT x = Text(c);
    x.mode = 0;
    EXPECT_EQ(GErr(kGErrText), _GText(nullptr, &x, G_TEXT_MEASURE)) << c;
  }
}

// A text filling its buffer without a terminator, modifier bytes with every
// bit set and codes above 127: only the len characters are read (ASan
// watches), and nothing is refused.
TEST(GraphicsText, BadTextsStayInside) {
  GTEXT s;
  s.height = 0.6;
  ASSERT_EQ(0, _Gstral(3, &s.text));
  std::memset(s.text.text.get(), 'W', 4);  // the terminator overwritten too
  std::memset(s.text.mod.get(), 0xFF, 4);
  EXPECT_EQ(3, _Gstrlen(&s.text));
  EXPECT_EQ(3, _Gstrmodlen(&s.text));
  EXPECT_EQ(0, _GText(nullptr, &s, G_TEXT_MEASURE));
  EXPECT_EQ(0, s.res[1]);  // every character overprints
  std::memset(s.text.mod.get(), 0, 4);
  EXPECT_NEAR(1.8, Width(s), 1e-9);  // three W of 6 units
  for (int c = 0; c < 256; ++c) {
    std::memset(s.text.text.get(), c, 3);
    std::memset(s.text.mod.get(), c, 3);
    EXPECT_EQ(0, _GText(nullptr, &s, G_TEXT_MEASURE)) << c;
    EXPECT_TRUE(std::isfinite(s.res[1]) && std::isfinite(s.res[2]) && std::isfinite(s.res[3]));
  }
}

// ---- Drawing ----

// Notes the drawing calls: "L" polyline, "C" curve, "A" filled ellipse,
// "S<marker>" marker, with device points rounded to 1e-4.
class NoteDevice final : public SilentDevice {
 public:
  std::string cLog;
  int nFlush = 0;
  int Flush(GWDW&, int) override {
    ++nFlush;
    return 0;
  }
  int Polyline(GWDW&, std::span<const double> d, bool, int) override { return Note("L", d); }
  int FillPolygon(GWDW&, std::span<const double> d, int) override { return Note("F", d); }
  int Curve(GWDW&, std::span<const double> d, int) override { return Note("C", d); }
  int EllArea(GWDW&, const GARC& a, int, int) override {
    const double d[4] = {a.dCx, a.dCy, a.dRx, a.dRy};
    return Note("A", {d, 4});
  }
  int Symbol(GWDW&, std::span<const double> d, std::span<const double>, int iMarker, double,
             int) override {
    return Note("S" + std::to_string(iMarker), d);
  }

 private:
  int Note(const std::string& cOp, std::span<const double> d) {
    cLog += cOp;
    for (double v : d) {
      char c[32];
      std::snprintf(c, sizeof c, " %g", std::round(v * 1e4) / 1e4 + 0.0);
      cLog += c;
    }
    cLog += "\n";
    return 0;
  }
};

class GraphicsTextDraw : public GraphicsTest {
 protected:
  // A 10 x 8 cm window drawn on a NoteDevice.
  NoteDevice* Open() {
    pW = OpenPS("n.eps");
    if (pW == nullptr) return nullptr;
    auto pDev = std::make_unique<NoteDevice>();
    NoteDevice* p = pDev.get();
    pW->pDev = std::move(pDev);
    return p;
  }
  GWDW* pW = nullptr;
};

TEST_F(GraphicsTextDraw, StrokesReachingTheDevice) {
  NoteDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  // The note of a line between two cm points, in device units.
  auto Line = [&](const std::vector<double>& l) {
    const double* m = pW->cm2d;
    std::string c = "L";
    for (int i = 0; i < 2; ++i) {
      const double x = l[2 * i], y = l[2 * i + 1];
      for (double v : {m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]}) {
        char b[32];
        std::snprintf(b, sizeof b, " %g", std::round(v * 1e4) / 1e4 + 0.0);
        c += b;
      }
    }
    return c + "\n";
  };
  struct Want {
    const char* cName;
    std::string cText;
    std::vector<uint8_t> iMod;
    double dSlant;
    double dDir[2];
    int iMode;
    std::vector<std::vector<double>> dLines;
  };
  const Want cWants[] = {
      // Plain: strokes (0,0)-(2.5,6), (2.5,6)-(5,0), (0.6,1.5)-(4.4,1.5) units of 0.1 cm.
      {"A",
       "A",
       {},
       0,
       {1, 0},
       2,
       {{1, 2, 1.25, 2.6}, {1.25, 2.6, 1.5, 2}, {1.06, 2.15, 1.44, 2.15}}},
      // Slant 45: x' = x - y.
      {"A slant 45",
       "A",
       {},
       45,
       {1, 0},
       2,
       {{1, 2, 0.65, 2.6}, {0.65, 2.6, 1.5, 2}, {0.91, 2.15, 1.29, 2.15}}},
      // Along the y axis: x goes up, y goes left.
      {"A upwards",
       "A",
       {},
       0,
       {0, 1},
       2,
       {{1, 2, 0.4, 2.25}, {0.4, 2.25, 1, 2.5}, {0.85, 2.06, 0.85, 2.44}}},
      // Superscript: 0.6666 of the unit, raised 0.55 h = 0.33 cm.
      {"A raised",
       "A",
       {4},
       0,
       {1, 0},
       2,
       {{1, 2.33, 1 + 0.25 * 0.6666, 2.33 + 0.6 * 0.6666},
        {1 + 0.25 * 0.6666, 2.33 + 0.6 * 0.6666, 1 + 0.5 * 0.6666, 2.33},
        {1 + 0.06 * 0.6666, 2.33 + 0.15 * 0.6666, 1 + 0.44 * 0.6666, 2.33 + 0.15 * 0.6666}}},
      // Kerned 'T' after 'A': pen at 1.5, glyph moved 0.08 cm back.
      {"AT",
       "AT",
       {},
       0,
       {1, 0},
       2,
       {{1, 2, 1.25, 2.6}, {1.25, 2.6, 1.5, 2}, {1.06, 2.15, 1.44, 2.15}}},
      // Fixed pitch: '1' (1.5 units) centred in a 5-unit cell, offset 1.75 units.
      {"1 fixed", "1", {}, 0, {1, 0}, 1, {{1.175, 2.5, 1.275, 2.6}, {1.275, 2.6, 1.275, 2}}},
  };
  for (const Want& w : cWants) {
    pDev->cLog.clear();
    GTEXT s = Text(w.cText, 0.6, w.iMod);
    s.pos[0] = 1;
    s.pos[1] = 2;
    s.slant = w.dSlant;
    s.dir[0] = w.dDir[0];
    s.dir[1] = w.dDir[1];
    s.mode = w.iMode;
    ASSERT_EQ(0, _GText(pW, &s, 0)) << w.cName;
    std::string cWant;
    for (const auto& l : w.dLines) cWant += Line(l);
    if (w.cText == "AT") {  // the T's strokes start 0.08 cm left of the pen at 1.5
      const GFONTCHR& g = GFontChr('T');
      for (int i = 0; i < g.nstroke; ++i) {
        const int8_t* q = g.data + 4 * i;
        cWant += Line({1.42 + 0.01 * q[0], 2 + 0.01 * q[1], 1.42 + 0.01 * q[2], 2 + 0.01 * q[3]});
      }
    }
    EXPECT_EQ(cWant, pDev->cLog) << w.cName;
  }
}

// Dots, curves, markers and codes without strokes, counted per kind; the
// window's line width comes back after the text.
TEST_F(GraphicsTextDraw, DotsCurvesAndMarkers) {
  NoteDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  ASSERT_EQ(0, _GLWidth(pW, 0, 0.02));
  auto Kinds = [&](const std::string& cText, int iMode, double dLwidth) {
    pDev->cLog.clear();
    GTEXT s = Text(cText);
    s.pos[0] = 2;
    s.pos[1] = 2;
    s.mode = iMode;
    s.attr.lwidth = dLwidth;
    EXPECT_EQ(0, _GText(pW, &s, 0)) << cText;
    std::string c;
    for (std::size_t i = 0; i < pDev->cLog.size(); i = pDev->cLog.find('\n', i) + 1)
      c += pDev->cLog[i];
    return c;
  };
  EXPECT_EQ("LLCC", Kinds("o", 2, 0.05));
  EXPECT_EQ("A", Kinds(".", 2, 0.05));
  EXPECT_EQ("A", Kinds(".", 2, 0));     // a hairline text keeps its full stops: "2.5" is no "25"
  EXPECT_EQ("A", Kinds(".", 2, -0.1));  // a negative width is relative to the height
  EXPECT_EQ("", Kinds("\xF0 ", 2, 0.05));
  EXPECT_EQ("S", Kinds("12", 0, 0.05));
  EXPECT_EQ("S12", pDev->cLog.substr(0, 3));
  EXPECT_EQ("LLLLCCLL", Kinds("BT", 2, 0.05));
  // The dot of '.': radius half the line width, at the pen position.
  Kinds(".", 2, 0.05);
  const double* m = pW->cm2d;
  char cWant[96];
  std::snprintf(cWant, sizeof cWant, "A %g %g",
                std::round((m[0] * 2 + m[1] * 2 + m[2]) * 1e4) / 1e4,
                std::round((m[3] * 2 + m[4] * 2 + m[5]) * 1e4) / 1e4);
  EXPECT_EQ(cWant, pDev->cLog.substr(0, std::strlen(cWant)));
  EXPECT_GT(pDev->nFlush, 0);
  GFXATTR sA;
  ASSERT_EQ(0, _GGfxAttrGet(pW, &sA, G_ATTR_ALL));
  EXPECT_DOUBLE_EQ(0.02, sA.lwidth);
  EXPECT_EQ(0, sA.hmode);
}

// A line of text on an EPS page rendered by Ghostscript.
TEST_F(GraphicsTextDraw, RenderedLine) {
  pW = OpenPS("text.eps", 0, 9, 3);
  ASSERT_NE(nullptr, pW);
  GTEXT s = Text("AVATAR 0123 xyz", 0.8);
  s.pos[0] = 0.3;
  s.pos[1] = 1.8;
  s.attr.lwidth = 0.04;
  ASSERT_EQ(0, _GText(pW, &s, 0));
  // 54 units of advance less 3.8 of kerning (AV, VA, AT, TA) at 0.8 / 6 cm.
  EXPECT_NEAR(50.2 * 0.8 / 6, s.res[1], 1e-6);
  GTEXT t = Text("Kerning: AT TA Ty fixed", 0.4);
  t.pos[0] = 0.3;
  t.pos[1] = 0.5;
  t.slant = 15;
  t.attr.lwidth = 0.02;
  ASSERT_EQ(0, _GText(pW, &t, 0));
  ASSERT_EQ(0, _GClsWdw("*", 0));
  ExpectValidEps(Path("text.eps"));
  ExpectPixels(Path("text.eps"), "gtext_line", cDir, 20);
}

// Roots, overlines, underlines and arrows over a character: the lines that
// close them, and the extents they add (height 0.6 cm: one unit is 0.1 cm;
// the text starts at (1, 2)).
TEST_F(GraphicsTextDraw, Constructs) {
  NoteDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  auto Line = [&](double x1, double y1, double x2, double y2) {
    const double* m = pW->cm2d;
    std::string c = "L";
    for (const auto& [x, y] : {std::pair{x1 + 1, y1 + 2}, std::pair{x2 + 1, y2 + 2}})
      for (double v : {m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]}) {
        char b[32];
        std::snprintf(b, sizeof b, " %g", std::round(v * 1e4) / 1e4 + 0.0);
        c += b;
      }
    return c + "\n";
  };
  struct Case {
    const char* cName;
    std::string cText;
    std::vector<uint8_t> iMod;
    double dSpacing;
    std::string cLast;  // the last lines drawn
    double dW, dLo, dHi;
  };
  const Case cCases[] = {
      // Hook 2 units, x 3: the bar at 7.3 units from the pen back to 4 units
      // right of the hook, then down to its foot.
      {"root",
       "\xC4x\xC5",
       {},
       0,
       Line(0.5, 0.73, 0.4, 0.73) + Line(0.4, 0.73, 0.2, 0),
       0.5,
       0,
       0.73},
      // A high radicand (level 5: 0.84 cm) lifts the bar 1.3 units above it.
      // Spacing 1 (1.5 units): hook 0.35, half-size A 0.325, end 0.15 cm; the
      // bar ends 0.15 cm before the pen at 0.675.
      {"root over a raised A",
       "\xC4"
       "A\xC5",
       {0, 5, 0},
       1,
       Line(0.525, 0.97, 0.4, 0.97) + Line(0.4, 0.97, 0.2, 0),
       0.825,
       0,
       0.97},
      {"overline", "\xC6x\xC7", {}, 0, Line(0, 0.53, 0.3, 0.53), 0.3, 0, 0.53},
      {"underline", "\xC8gy\xC9", {}, 0, Line(0, -0.25, 0.6, -0.25), 0.6, -0.2, 0.4},
      // An arrow over an overprinting x: the head at its right edge, the
      // shaft stretched over 3 units at least.
      {"arrow",
       "x\xD6",
       {8, 0},
       0,
       Line(0, 0.55, 0.3, 0.55) + Line(0.3, 0.55, 0.24, 0.59) + Line(0.3, 0.55, 0.24, 0.51),
       0.3,
       0,
       0.59},
      {"double arrow over a capital",
       "W\xE2",
       {8, 0},
       0,
       Line(0, 0.75, 0.6, 0.75) + Line(0.6, 0.75, 0.54, 0.79) + Line(0.6, 0.75, 0.54, 0.71) +
           Line(0, 0.75, 0.06, 0.79) + Line(0, 0.75, 0.06, 0.71),
       0.6,
       0,
       0.79},
  };
  for (const Case& c : cCases) {
    pDev->cLog.clear();
    GTEXT s = Text(c.cText, 0.6, c.iMod);
    s.pos[0] = 1;
    s.pos[1] = 2;
    s.spacing = c.dSpacing;
    ASSERT_EQ(0, _GText(pW, &s, 0)) << c.cName;
    ASSERT_GE(pDev->cLog.size(), c.cLast.size()) << c.cName;
    EXPECT_EQ(c.cLast, pDev->cLog.substr(pDev->cLog.size() - c.cLast.size())) << c.cName;
    EXPECT_NEAR(c.dW, s.res[1], 1e-9) << c.cName;
    EXPECT_NEAR(c.dLo, s.res[2], 1e-9) << c.cName;
    EXPECT_NEAR(c.dHi, s.res[3], 1e-9) << c.cName;
    // Measuring gives the same results.
    GTEXT m = Text(c.cText, 0.6, c.iMod);
    m.spacing = c.dSpacing;
    ASSERT_EQ(0, _GText(nullptr, &m, G_TEXT_MEASURE));
    for (int k = 1; k < 4; ++k) EXPECT_DOUBLE_EQ(s.res[k], m.res[k]) << c.cName << k;
  }
}

// Every code above 128 in rows of 16, and the constructs, rendered.
TEST_F(GraphicsTextDraw, RenderedSigns) {
  pW = OpenPS("signs.eps", 0, 16, 10);
  ASSERT_NE(nullptr, pW);
  for (int iRow = 0; iRow < 7; ++iRow) {
    std::string c;
    for (int k = 0; k < 16; ++k) {
      const int iCode = 129 + 16 * iRow + k;
      if (iCode > kGFontLast) break;
      // Marks go over an 'x', the constructs' ends stand alone.
      if (GFontChr(iCode).advance == 0) c += 'x';
      c += static_cast<char>(iCode);
      c += ' ';
    }
    GTEXT s = Text(c, 0.5);
    for (long i = 0; i + 1 < static_cast<long>(c.size()); ++i)
      if (GFontChr(static_cast<unsigned char>(c[i + 1])).advance == 0 && c[i] == 'x')
        s.text.mod[i] = G_MOD_OVERPRINT;
    s.pos[0] = 0.3;
    s.pos[1] = 9 - 1.2 * iRow;
    s.attr.lwidth = 0.03;
    ASSERT_EQ(0, _GText(pW, &s, 0));
  }
  // sqrt(x^2 + y^2), an overline and an underline.
  GTEXT t = Text(
      "\xC4x2+y2\xC5 \xC6"
      "AB\xC7 \xC8gap\xC9",
      0.5, {0, 0, 4, 0, 0, 4});
  t.pos[0] = 0.3;
  t.pos[1] = 0.5;
  t.attr.lwidth = 0.03;
  ASSERT_EQ(0, _GText(pW, &t, 0));
  // A fraction and a sum with limits after it.
  GTEXT u = Text("a+b2c = \xB2i=0n", 0.5, {128, 128, 128, 16, 16, 0, 0, 0, 0, 32, 32, 32, 64});
  u.pos[0] = 6;
  u.pos[1] = 0.6;
  u.attr.lwidth = 0.03;
  ASSERT_EQ(0, _GText(pW, &u, 0));
  ASSERT_EQ(0, _GClsWdw("*", 0));
  ExpectValidEps(Path("signs.eps"));
  ExpectPixels(Path("signs.eps"), "gtext_signs", cDir, 20);
}

// A fraction 1/2 followed by 'x', and a sum with limits (height 0.6 cm, the
// text at (1, 2)).
TEST_F(GraphicsTextDraw, FractionsAndLimits) {
  NoteDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  auto Pt = [&](double x, double y) {
    const double* m = pW->cm2d;
    std::string c;
    for (double v : {m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]}) {
      char b[32];
      std::snprintf(b, sizeof b, " %g", std::round(v * 1e4) / 1e4 + 0.0);
      c += b;
    }
    return c;
  };
  GTEXT s = Text("12x", 0.6, {128, 16, 0});
  s.pos[0] = 1;
  s.pos[1] = 2;
  ASSERT_EQ(0, _GText(pW, &s, 0));
  // '1' is 0.15 cm wide, '2' 0.35: the bar is 0.35 long at half the height;
  // each part keeps 0.3 of its span (0.6) from the bar.
  EXPECT_EQ("L" + Pt(1, 2.3) + Pt(1.35, 2.3) + "\n",
            pDev->cLog.substr(0, pDev->cLog.find('\n') + 1));
  const GFONTCHR& g1 = GFontChr('1');
  const std::string cOne = "L" + Pt(1.1 + 0.01 * g1.data[0], 2.48 + 0.01 * g1.data[1]) +
                           Pt(1.1 + 0.01 * g1.data[2], 2.48 + 0.01 * g1.data[3]) + "\n";
  EXPECT_NE(std::string::npos, pDev->cLog.find(cOne)) << pDev->cLog;
  const GFONTCHR& g2 = GFontChr('2');
  const std::string cTwo = "L" + Pt(1 + 0.01 * g2.data[0], 1.52 + 0.01 * g2.data[1]) +
                           Pt(1 + 0.01 * g2.data[2], 1.52 + 0.01 * g2.data[3]) + "\n";
  EXPECT_NE(std::string::npos, pDev->cLog.find(cTwo)) << pDev->cLog;
  // The 'x' follows the bar.
  const GFONTCHR& gx = GFontChr('x');
  const std::string cX = "L" + Pt(1.35 + 0.01 * gx.data[0], 2 + 0.01 * gx.data[1]) +
                         Pt(1.35 + 0.01 * gx.data[2], 2 + 0.01 * gx.data[3]) + "\n";
  EXPECT_NE(std::string::npos, pDev->cLog.find(cX)) << pDev->cLog;
  EXPECT_NEAR(0.65, s.res[1], 1e-9);
  EXPECT_NEAR(0.3 - 1.3 * 0.6, s.res[2], 1e-9);
  EXPECT_NEAR(0.3 + 1.3 * 0.6, s.res[3], 1e-9);

  // Sum (178) with 'k' below and 'n' above at 0.6666 of the sign's size
  // (0.6 cm): a unit of 0.4 / 6 cm.
  const GFONTCHR& gS = GFontChr(178);
  const double dLo = 0.01 * gS.lowest, dHi = 0.01 * gS.highest, u = 0.6666 * 0.6 / 6;
  const double sK = 0.1 * GFontChr('k').highest * u, sN = 0.1 * GFontChr('n').highest * u;
  GTEXT t = Text("\xB2kn", 0.6, {0, 32, 64});
  t.pos[0] = 1;
  t.pos[1] = 2;
  pDev->cLog.clear();
  ASSERT_EQ(0, _GText(pW, &t, 0));
  EXPECT_NEAR(0.1 * gS.advance * 0.1, t.res[1], 1e-9);  // limits take no room
  EXPECT_NEAR(dLo - 1.3 * sK, t.res[2], 1e-9);
  EXPECT_NEAR(dHi + 1.3 * sN, t.res[3], 1e-9);
  // The 'n' stands centred over the sign, 0.3 of its span above it.
  const GFONTCHR& gn = GFontChr('n');
  const double xN = 1 + 0.005 * gS.advance - 0.05 * gn.advance * u, yN = 2 + dHi + 0.3 * sN;
  const std::string cN = "L" + Pt(xN + 0.1 * u * gn.data[0], yN + 0.1 * u * gn.data[1]) +
                         Pt(xN + 0.1 * u * gn.data[2], yN + 0.1 * u * gn.data[3]) + "\n";
  EXPECT_NE(std::string::npos, pDev->cLog.find(cN)) << pDev->cLog;

  // A fraction under a root lifts its bar 1.3 units over the numerator.
  GTEXT r = Text(
      "\xC4"
      "12\xC5",
      0.6, {0, 128, 16, 0});
  ASSERT_EQ(0, _GText(nullptr, &r, G_TEXT_MEASURE));
  EXPECT_NEAR(0.13 + 0.3 + 1.3 * 0.6, r.res[3], 1e-9);
  EXPECT_NEAR(0.2 + 0.35, r.res[1], 1e-9);

  // Measuring gives the same.
  GTEXT m = Text("\xB2kn", 0.6, {0, 32, 64});
  ASSERT_EQ(0, _GText(nullptr, &m, G_TEXT_MEASURE));
  for (int k = 1; k < 4; ++k) EXPECT_DOUBLE_EQ(t.res[k], m.res[k]) << k;

  // Every modifier byte on every code, drawn: nothing is refused.
  for (int c : {0x41, 0xB2, 0xBB, 0xC4, 0xC5, 0xD6, 0xF0}) {
    GTEXT b = Text(std::string(4, static_cast<char>(c)), 0.6, {0xFF, 0xF0, 0x90, 0x60});
    EXPECT_EQ(0, _GText(pW, &b, 0)) << c;
  }
}

// A text placed in logical coordinates lands where its cm image is, and a
// recorded text replays to the same file, the window's attributes restored
// after it in both.
TEST_F(GraphicsTextDraw, LogicalPositionAndCopy) {
  pW = OpenPS("src.eps", G_RECORD);
  ASSERT_NE(nullptr, pW);
  const double dLim[4] = {0, 100, 0, 50}, dFld[4] = {1, 1, 8, 6};
  const int iAx[2] = {1, 1};
  ASSERT_EQ(0, _GScale(pW, dLim, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(pW, dFld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
  GTEXT s = Text("Hi .B", 0.5);
  s.pos[0] = 50;
  s.pos[1] = 25;
  s.flags = G_TEXT_LOGICAL;
  s.attr.lwidth = 0.03;
  s.attr.rgb[0] = 1;
  s.attr.cmode = 3;
  s.slant = 20;
  ASSERT_EQ(0, _GText(pW, &s, 0));
  int iRc = 1;
  GWDW* pC = _GCopy(pW, Path("copy.eps").c_str(), "copy", nullptr, 0, &iRc);
  ASSERT_EQ(0, iRc);
  ASSERT_NE(nullptr, pC);
  ASSERT_EQ(0, _GClsWdw("*", 0));
  const std::string cSrc = Body(ReadFile(Path("src.eps")));
  EXPECT_NE(std::string::npos, cSrc.find("curveto"));
  EXPECT_EQ(cSrc, Body(ReadFile(Path("copy.eps"))));

  // The same text at the cm image of (50, 25): 1 + 4 and 1 + 3 cm.
  NoteDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  ASSERT_EQ(0, _GScale(pW, dLim, iAx, 2, 1));
  ASSERT_EQ(0, _GScale(pW, dFld, nullptr, 0, 2));
  ASSERT_EQ(0, _GScale(pW, nullptr, nullptr, 0, 0));
  ASSERT_EQ(0, _GText(pW, &s, 0));
  const std::string cLogical = pDev->cLog;
  pDev->cLog.clear();
  s.flags = 0;
  s.pos[0] = 5;
  s.pos[1] = 4;
  ASSERT_EQ(0, _GText(pW, &s, 0));
  EXPECT_NE("", cLogical);
  EXPECT_EQ(cLogical, pDev->cLog);
}

}  // namespace
// Roots, overlines and underlines that start without ending or end without
// starting draw what they have, return 0 and leave a valid file.
TEST_F(GraphicsTextDraw, UnbalancedConstructs) {
  pW = OpenPS("unbalanced.eps");
  ASSERT_NE(nullptr, pW);
  const char* cTexts[] = {"\304ab", "ab\305",       "\306xy",       "xy\307",         "\310xy",
                          "xy\311", "\304\306\310", "\305\307\311", "\304a\306b\305c"};
  double y = 1;
  for (const char* c : cTexts) {
    GTEXT s;
    s.height = 0.5;
    s.pos[0] = 1;
    s.pos[1] = y;
    y += 0.8;
    const long n = static_cast<long>(std::strlen(c));
    ASSERT_EQ(0, _Gstral(n, &s.text));
    std::memcpy(s.text.text.get(), c, static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(0, _GText(pW, &s, G_CM)) << c;
    EXPECT_TRUE(std::isfinite(s.res[1]) && s.res[1] >= 0) << c;
  }
  ASSERT_EQ(0, _GClsWdw("w", 0));
  ExpectValidEps(Path("unbalanced.eps"));
}

}  // namespace hv::gtest
