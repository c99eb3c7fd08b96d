// Stroke-font text: texts with one modifier byte per character (Gstr), the
// text record (GTEXT), the font table and the drawing and measuring of text
// with the library's own line, curve and ellipse operations.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "graphics/graphics.h"

namespace hv {

// A text with one modifier byte per character. text and mod hold len + 1
// bytes; the text ends at its first zero byte or after len characters.
//
// Modifier byte: bits 0-2 size and vertical position (0, 1 normal; 2, 3
// lowered; 4..7 raised, see GModLevel), 8 overprint (the next character
// starts at the same pen position), 16..128 membership of grouped constructs.
struct Gstr {
  long len = 0;                    // capacity in characters
  std::unique_ptr<char[]> text;    // zero-terminated
  std::unique_ptr<uint8_t[]> mod;  // one byte per character
};

inline constexpr uint8_t G_MOD_LEVEL = 7;
inline constexpr uint8_t G_MOD_OVERPRINT = 8;
inline constexpr uint8_t G_MOD_GROUPS = 0xF0;

// The text record of _GText.
struct GTEXT {
  double pos[2] = {0, 0};        // cm, or logical with flags bit 1
  double dir[2] = {1, 0};        // baseline direction cos, sin
  double res[4] = {0, 0, 0, 0};  // results: reserved (0), advance width, lowest y, highest y (cm)
  double slant = 0;              // degrees, x' = x - tan(slant) y
  double height = 0;             // cm, the height of capitals
  double spacing = 0;            // glyph units; 1.5 spacing is added after each character
  double width = 0;              // horizontal stretch; <= 0 means 1
  int mode = 2;                  // 0 marker, 1 fixed pitch, 2 and 4 proportional with kerning
  uint8_t flags = 0;             // 1: the position is logical
  Gstr text;
  GFXATTR attr;  // colour, line width, line mode and raster function
};
inline constexpr uint8_t G_TEXT_LOGICAL = 1;

// A fresh record (proportional text along the x axis, no text); a deep copy;
// a debug listing on standard error.
void _GTextInit(GTEXT* pT);
int _GTextDup(GTEXT* pTo, const GTEXT* pFrom, int iFlags);
int _GTextInspect(const GTEXT* pT, int iFlags);
inline constexpr int G_TEXT_MEASURE = 0x10000;  // _GText: measure only, the window may be null

// One glyph, in tenths of a glyph unit (height / 6). data holds the strokes
// (x1 y1 x2 y2), then the Bezier curves (four points), then the dots (x y size).
struct GFONTCHR {
  uint8_t reserved;
  int8_t advance;
  int8_t lowest;
  int8_t highest;
  uint8_t nstroke;
  int8_t ncurve;
  int8_t ndot;
  uint8_t kclass;      // kerning class 0..12
  const int8_t* data;  // null when the glyph has no strokes
};
// Codes of the font that the layout places in their own way.
enum : int {
  kGlyphAcute = 136,    // accents and marks over or under the previous
  kGlyphCedilla = 138,  // character, centred on it: 136-138 ...
  kGlyphProduct = 176,  // the signs that limits are set under and over
  kGlyphSum = 178,
  kGlyphIntegral = 187,
  kGlyphRootStart = 196,  // the hook of the root sign
  kGlyphRootEnd = 197,    // its top stroke, drawn over the radicand
  kGlyphOverStart = 198,  // overline: empty start and its end
  kGlyphOverEnd = 199,
  kGlyphUnderStart = 200,  // underline: empty start and its end
  kGlyphUnderEnd = 201,
  kGlyphTwoWaves = 202,
  kGlyphWave = 203,
  kGlyphDotSmall = 213,     // ... 213 ...
  kGlyphArrowSmall = 214,   // arrows over the previous character, shifted
  kGlyphDArrowSmall = 215,  // by its whole advance
  kGlyphNabla = 216,
  kGlyphTilde = 225,  // ... 225 ...
  kGlyphDArrowCap = 226,
  kGlyphArrowCap = 227,
  kGlyphDotCap = 228,  // ... and 228-232
  kGlyphCircumflexCap = 232,
};

inline constexpr int kGFontFirst = 32;
inline constexpr int kGFontLast = 233;
inline constexpr int kGFontCount = kGFontLast - kGFontFirst + 1;
inline constexpr int kGKernClasses = 13;
extern const GFONTCHR cGFont[kGFontCount];
extern const float cGKern[kGKernClasses][kGKernClasses];  // glyph units, [previous][this]

// The glyph of a character code; codes outside the table give the space.
[[nodiscard]] const GFONTCHR& GFontChr(int iCode);

// Size factor and vertical offset (in text heights) of a modifier level 0..7.
void GModLevel(int iLevel, double* dSize, double* dOffset);

// String operations: 0, or -1 with errno EFAULT (null argument) or EINVAL
// (allocation failed).
int _Gstral(long len, Gstr* s);
int _Gstrfr(Gstr* s);
[[nodiscard]] long _Gstrlen(const Gstr* s);
[[nodiscard]] long _Gstrmodlen(const Gstr* s);
int _Gstrcat(Gstr* s, const Gstr* t);
int _Gstrdup2(Gstr* out, const Gstr* a, const Gstr* b);
int _Gstrndup(Gstr* out, const Gstr* s, long n);
int _Gstrdup(Gstr* out, const Gstr* s);
int _Gstrsub(Gstr* out, const Gstr* s, long start);
int _Gstrprt(FILE* f, const Gstr* s);

// Draws the text (or with G_TEXT_MEASURE only measures it) and leaves its
// advance width and vertical extent in pT->res.
[[nodiscard]] int _GText(GWDW* pW, GTEXT* pT, int iFlags);

// Lays out the grouped constructs that start at character iIndex of the text
// (a fraction of the runs marked 128 and 16, limits of the runs marked 32 and
// 64 under and over the preceding sign) and returns the index after them, or
// a negative status. dPos: the pen (cm), moved past a fraction; dBox: the
// sign's centre on the baseline (cm) and its lowest and highest point
// relative to the baseline (cm), null when no sign precedes; dExt: the
// results (pT->res layout) grown by what is drawn; dSize: the sign's size
// (cm), from which the limits take 0.6666. G_TEXT_MEASURE: measure only.
[[nodiscard]] long _GTextMod(GWDW* pW, const GTEXT* pT, double* dPos, const double* dBox,
                             double* dExt, long iIndex, double dSize, int iFlags);

}  // namespace hv
