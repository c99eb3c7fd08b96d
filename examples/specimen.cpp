// The stroke font on one page: every glyph of the table in a cell with its
// code, and a few formulas built from the grouped constructs. The picture to
// look at after changing a glyph or the text layout.
//
//   hv_specimen FILE.eps          the page as Encapsulated PostScript
//   hv_specimen FILE.eps :0       and the same page in an X11 window on :0,
//                                 kept open, when run from a terminal, until
//                                 a mouse button is pressed in it
//
// Each glyph is drawn over its box from the font table (advance width by
// lowest and highest point) in light blue, the baseline in grey: a stroke
// outside the blue box is a fault of the glyph. Marks that sit over or under
// the character before them are shown over a letter ('o' for the marks over
// small letters, 'E' for those over capitals); the ends of roots, overlines
// and underlines close a construct around an 'x'.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/gtext.h"

namespace {

using namespace hv;

constexpr double kPageW = 18, kPageH = 16.5;  // cm
constexpr int kCols = 16;
constexpr double kCellW = 1.1, kCellH = 0.95;
constexpr double kGridTop = kPageH - 0.3;
constexpr double kGlyphH = 0.35;  // cm, capital height of the glyphs in the grid
constexpr double kCodeH = 0.12;   // cm, the code numbers

int iStatus = 0;  // the first failure, reported at the end

void Check(int iRc, const char* cWhat) {
  if (iRc < 0 && iStatus == 0) {
    std::fprintf(stderr, "specimen: %s: %s\n", cWhat, _Gerrstr(iRc));
    iStatus = iRc;
  }
}

void Pen(GWDW* p, double r, double g, double b, double dLw) {
  GFXATTR a;
  a.rgb[0] = r, a.rgb[1] = g, a.rgb[2] = b;
  a.cmode = 7;
  a.lwidth = dLw;
  a.lmode = 1;
  Check(_GGfxAttrSet(p, &a, G_ATTR_RGB | G_ATTR_LWIDTH | G_ATTR_LMODE), "attributes");
}

// One character and its modifier byte.
using Chars = std::vector<std::pair<int, uint8_t>>;

Chars Plain(const char* c, uint8_t iMod = 0) {
  Chars l;
  for (; *c != '\0'; ++c) l.emplace_back(static_cast<unsigned char>(*c), iMod);
  return l;
}

Chars operator+(Chars a, const Chars& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Draws the characters at (x, y) cm with capital height h and one glyph
// unit of spacing; returns the advance width.
double Text(GWDW* p, const Chars& lChars, double x, double y, double h, int iMode = 2, double r = 0,
            double g = 0, double b = 0) {
  GTEXT s;
  s.pos[0] = x, s.pos[1] = y;
  s.height = h;
  s.mode = iMode;
  s.spacing = 1;
  s.attr.rgb[0] = r, s.attr.rgb[1] = g, s.attr.rgb[2] = b;
  s.attr.cmode = 7;
  s.attr.lwidth = h * 0.04;
  if (_Gstral(static_cast<long>(lChars.size()), &s.text) != 0) {
    Check(GErr(kGErrText), "_Gstral");
    return 0;
  }
  for (std::size_t i = 0; i < lChars.size(); ++i) {
    s.text.text[i] = static_cast<char>(lChars[i].first);
    s.text.mod[i] = lChars[i].second;
  }
  Check(_GText(p, &s, 0), "_GText");
  return s.res[1];
}

bool MarkOverSmall(int c) {
  return (c >= 136 && c <= 138) || (c >= 213 && c <= 215) || c == 225 || c == 231 || c == 233;
}
bool MarkOverCapital(int c) { return (c >= 226 && c <= 230) || c == 232; }

// The cell of code c: its number, the glyph's box and baseline, the glyph.
void Cell(GWDW* p, int c) {
  const int i = c - kGFontFirst;
  const double x0 = 0.4 + (i % kCols) * kCellW;
  const double y0 = kGridTop - (i / kCols + 1) * kCellH;
  Pen(p, 0.75, 0.75, 0.75, 0.005);
  const double dFrame[8] = {x0, y0, x0 + kCellW, y0, x0 + kCellW, y0 + kCellH, x0, y0 + kCellH};
  Check(_GLine(p, dFrame, 4, G_CM | G_CLOSED), "frame");
  Text(p, Plain(std::to_string(c).c_str()), x0 + 0.06, y0 + kCellH - 0.18, kCodeH, 2, 0.4, 0.4,
       0.4);

  const bool bSmall = MarkOverSmall(c), bCapital = MarkOverCapital(c);
  const int iBase = bSmall ? 'o' : bCapital ? 'E' : c;
  const GFONTCHR& g = GFontChr(iBase);
  const double u = kGlyphH / 6;
  const double x = x0 + 0.45, y = y0 + 0.25;
  Pen(p, 0.55, 0.7, 1, 0.005);
  const double dW = 0.1 * g.advance * u, dLo = 0.1 * g.lowest * u, dHi = 0.1 * g.highest * u;
  const double dBox[8] = {x, y + dLo, x + dW, y + dLo, x + dW, y + dHi, x, y + dHi};
  Check(_GLine(p, dBox, 4, G_CM | G_CLOSED), "box");
  Pen(p, 0.6, 0.6, 0.6, 0.005);
  const double dBase[4] = {x - 0.08, y, x + std::max(dW, 0.1) + 0.08, y};
  Check(_GLine(p, dBase, 2, G_CM), "baseline");

  Chars l;
  if (bSmall || bCapital) {
    l = {{iBase, G_MOD_OVERPRINT}, {c, 0}};
  } else if (c == 197) {
    l = {{196, 0}, {'x', 0}, {197, 0}};
  } else if (c == 199) {
    l = {{198, 0}, {'x', 0}, {199, 0}};
  } else if (c == 201) {
    l = {{200, 0}, {'x', 0}, {201, 0}};
  } else {
    l = {{c, 0}};
  }
  Text(p, l, x, y, kGlyphH);
}

// Sample formulas under the grid.
void Formulas(GWDW* p) {
  const double h = 0.4, y1 = 2.3, y2 = 0.6;
  // x = (a_1^2 + b) / c_2^n: a fraction whose parts carry sub- and superscripts.
  double x = 0.5;
  x += Text(p, Plain("x = "), x, y1, h);
  const Chars lNum = Plain("a", 128) + Chars{{'1', 128 | 2}, {'2', 128 | 4}} + Plain(" + b", 128);
  const Chars lDen = Plain("c", 16) + Chars{{'2', 16 | 2}, {'n', 16 | 4}};
  x += Text(p, lNum + lDen, x, y1, h) + 0.5;
  // The root over a sum.
  x += Text(p,
            Chars{{196, 0}} + Plain("a") + Chars{{'2', 4}} + Plain(" + b") + Chars{{'2', 4}} +
                Chars{{197, 0}},
            x, y1, h) +
       0.5;
  // An integral from 0 to infinity.
  x += Text(p,
            Chars{{187, 0}} + Plain("0", 32) + Chars{{191, 64}} + Plain(" e") +
                Chars{{'-', 4}, {'x', 4}} + Plain(" dx"),
            x, y1, h) +
       0.5;
  // A sum with limits.
  x += Text(p, Chars{{178, 0}} + Plain("i=1", 32) + Plain("N", 64) + Plain(" x") + Chars{{'i', 2}},
            x, y1, h) +
       0.5;
  // Overlined and underlined.
  x += Text(p,
            Chars{{198, 0}} + Plain("AB") + Chars{{199, 0}, {' ', 0}, {200, 0}} + Plain("xy") +
                Chars{{201, 0}},
            x, y1, h);
  // Accents over small letters and capitals.
  const Chars lAcc = {{'a', 8}, {136, 0}, {'e', 8}, {137, 0}, {'c', 8}, {138, 0}, {'o', 8},
                      {213, 0}, {'v', 8}, {214, 0}, {'r', 8}, {215, 0}, {'n', 8}, {225, 0},
                      {'o', 8}, {231, 0}, {' ', 0}, {'E', 8}, {229, 0}, {'E', 8}, {230, 0},
                      {'A', 8}, {232, 0}, {'F', 8}, {226, 0}, {'B', 8}, {227, 0}, {'E', 8},
                      {228, 0}, {' ', 0}, {129, 0}, {130, 0}, {131, 0}, {223, 0}, {220, 0}};
  Text(p, lAcc, 0.5, y2, h);
  // Kerned and fixed-pitch AVATAR.
  Text(p, Plain("AVATAR"), 10.5, y2, h, 2);
  Text(p, Plain("AVATAR"), 14, y2, h, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE.eps [X11-DISPLAY]\n", argv[0]);
    return 2;
  }
  if (_GInit(nullptr, 0) != 0) return 1;
  const double dPage[4] = {0, 0, kPageW, kPageH};
  std::vector<std::string> cDevices = {argv[1]};
  if (argc == 3) cDevices.emplace_back(argv[2]);
  for (const std::string& cDev : cDevices) {
    int iRc = 0;
    GWDW* p = _GOpnWdw(cDev.c_str(), "specimen", dPage, G_CM, &iRc);
    if (p == nullptr) {
      _Gerrmsg(cDev.c_str(), iRc);
      _GTerm(_pGHd, 0);
      return 1;
    }
    // The whole page is the plot field: the screen maps cm through it.
    Check(_GScale(p, dPage, nullptr, 0, 2), "field");
    Check(_GScale(p, nullptr, nullptr, 0, 0), "scale");
    for (int c = kGFontFirst; c <= kGFontLast; ++c) Cell(p, c);
    Formulas(p);
    Check(_GFlush(p, 0), "_GFlush");
    if (_GWdwIsScreen(p) != 0 && ::isatty(0) != 0) {
      double dRes[4];
      (void)_GCursor(p, nullptr, dRes, 1, G_CM);  // until a button is pressed
    }
    Check(_GClsWdw("specimen", 0), "close");
  }
  _GTerm(_pGHd, 0);
  return iStatus == 0 ? 0 : 1;
}
