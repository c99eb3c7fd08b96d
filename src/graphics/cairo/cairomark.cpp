// Markers and hatch lines of the figure device, procedure by procedure as the
// PostScript prolog defines them (psprolog.h): the same outlines, white
// insides, fills, clipped strokes and hatches, in the same order, so that
// overlaps and the quirks of the prolog (a filled marker is not outlined,
// marker 48 hatches like 38 turned) come out as in the EPS file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "graphics/cairo/cairodev_impl.h"

namespace hv::cairo {
namespace {

// A value as a PostScript interpreter holds it after reading the file: the
// "%G" text (six significant digits) in single precision.
float Ps(double d) {
  char c[32];
  std::snprintf(c, sizeof c, "%G", d);
  return std::strtof(c, nullptr);
}

// The user-space box of the clip, grown by the line width: a line outside it
// cannot show.
struct Box {
  double x0, y0, x1, y1;
  bool Meets(double ax, double ay, double bx, double by) const {
    return std::fmax(ax, bx) >= x0 && std::fmin(ax, bx) <= x1 && std::fmax(ay, by) >= y0 &&
           std::fmin(ay, by) <= y1;
  }
};

Box ClipBox(cairo_t* cr) {
  Box b{};
  cairo_clip_extents(cr, &b.x0, &b.y0, &b.x1, &b.y1);
  const double m = cairo_get_line_width(cr);
  b.x0 -= m, b.y0 -= m, b.x1 += m, b.y1 += m;
  return b;
}

void Segment(cairo_t* cr, const Box& b, double ax, double ay, double bx, double by) {
  if (!b.Meets(ax, ay, bx, by)) return;
  cairo_move_to(cr, ax, ay);
  cairo_line_to(cr, bx, by);
}

// The loop "v0 hd lim { ... } for" of the prolog: each value of the control
// variable, accumulated in single precision, while it does not pass lim.
template <typename F>
void ForLoop(float v0, float hd, float lim, F f) {
  if (!(hd > 0)) return;
  for (float v = v0; !(v > lim);) {
    f(v);
    const float w = v + hd;
    if (w == v) break;  // a step too small to move on
    v = w;
  }
}

void Lines(cairo_t* cr, const Box& b, int iPat, float xmn, float ymn, float xmx, float ymx,
           float hd) {
  const float h = ymx - ymn;
  switch (iPat) {
    case 2:
      ForLoop(xmn, hd, xmx, [&](float x) { Segment(cr, b, x, ymn, x, ymx); });
      break;
    case 3:
      ForLoop(ymn, hd, ymx, [&](float y) { Segment(cr, b, xmn, y, xmx, y); });
      break;
    case 5:
      ForLoop(xmn, hd, xmx + h, [&](float x) { Segment(cr, b, x - h, ymn, x, ymx); });
      break;
    case 6:
      ForLoop(xmn, hd, xmx + h, [&](float x) { Segment(cr, b, x, ymn, x - h, ymx); });
      break;
    case 8:
      ForLoop(xmn, hd, xmx, [&](float x) { Segment(cr, b, x, ymn, x, ymn + h); });
      break;
    default:
      break;
  }
}

constexpr double kSqrtHalf = 0.70710678118654752440;

// Rotations the markers use, by exact sine and cosine.
struct Turn {
  double c, s;
};
constexpr Turn kNone{1, 0}, k45{kSqrtHalf, kSqrtHalf}, k90{0, 1}, k135{-kSqrtHalf, kSqrtHalf},
    k180{-1, 0}, kM45{kSqrtHalf, -kSqrtHalf}, kM90{0, -1};

void Rotate(cairo_t* cr, const Turn& t) {
  const cairo_matrix_t m{t.c, t.s, -t.s, t.c, 0, 0};
  cairo_transform(cr, &m);
}

// The procedures m1..m50, each drawn at the origin of the user space.
class Proc {
 public:
  Proc(cairo_t* c, double dSz, const double* p, double dHetch)
      : cr(c), sz(dSz), pd(p), hetch(dHetch) {}

  void Run(int n) {
    switch (n) {
      case 1:
        Gs();
        White();
        Circle();
        Fill();
        Gr();
        Circle();
        Stroke();
        break;
      case 11:
        Circle();
        Fill();
        break;
      case 21:
      case 31:
      case 41:
        Run(1);
        Hatched(n, [this] { Circle(); });
        break;
      case 2:
        Gs();
        White();
        Square();
        Fill();
        Gr();
        Square();
        cairo_line_to(cr, sz, sz);
        Stroke();
        break;
      case 12:
        Square();
        Fill();
        break;
      case 22:
      case 32:
      case 42:
        Run(2);
        Hatched(n, [this] { Square(); });
        break;
      case 3:
        Gs();
        White();
        Triangle();
        Fill();
        Gr();
        Triangle();
        cairo_line_to(cr, 0, sz);
        Stroke();
        break;
      case 13:
        Triangle();
        Fill();
        break;
      case 23:
      case 33:
      case 43:
        Run(3);
        Hatched(n, [this] { Triangle(); });
        break;
      case 4:
        Turned(k45, 2);
        break;
      case 14:
        Turned(k45, 12);
        break;
      case 24:
      case 34:
      case 44:
        Run(4);
        Gs();
        Rotate(cr, k45);
        cairo_new_path(cr);
        Square();
        ClipAndStroke();
        if (n == 24) cairo_set_dash(cr, pd, 2, 0);
        Rotate(cr, kM45);
        HatchPath(cr, Pattern(n), -2 * sz, -2 * sz, 2 * sz, 2 * sz, hetch);
        Stroke();
        Gr();
        cairo_new_path(cr);
        break;
      case 5:
        Turned(k180, 3);
        break;
      case 15:
        Turned(k180, 13);
        break;
      case 25:
        Run(5);
        Turned(k180, 23);
        break;
      case 35:
        Run(5);
        Turned(k180, 33);
        break;
      case 45:
        Run(5);
        Turned(k180, 43);
        break;
      case 8:
        Turned(k90, 3);
        break;
      case 18:
        Turned(k90, 13);
        break;
      case 28:
        Run(8);
        Turned(k90, 23);
        break;
      case 48:
        Run(8);
        Turned(kM90, 35);
        break;
      case 38:
        Run(8);
        Turned(k90, 43);
        break;
      case 9:
        Turned(kM90, 3);
        break;
      case 19:
        Turned(kM90, 13);
        break;
      case 29:
        Run(9);
        Turned(k90, 25);
        break;
      case 49:
        Run(9);
        Turned(kM90, 33);
        break;
      case 39:
        Run(9);
        Turned(k90, 45);
        break;
      case 26:
        Bar();
        break;
      case 10:
        Gs();
        Rotate(cr, k45);
        Bar();
        Rotate(cr, kM90);
        Bar();
        Gr();
        break;
      case 20:
        Gs();
        Run(1);
        Gr();
        Run(10);
        break;
      case 7:
        Bar();
        Gs();
        Rotate(cr, k90);
        Bar();
        Gr();
        break;
      case 17:
        Gs();
        Run(1);
        Gr();
        Run(7);
        break;
      case 6:
        Bar();
        Gs();
        for (int i = 0; i < 3; ++i) {
          Rotate(cr, k45);
          Bar();
        }
        Gr();
        break;
      case 16:
        Gs();
        Run(1);
        Gr();
        Run(6);
        break;
      default:  // 27, 30, 36, 37, 40, 46, 47, 50 draw nothing
        break;
    }
  }

 private:
  static int Pattern(int n) { return n < 30 ? 8 : n < 40 ? 5 : 6; }
  void Gs() { cairo_save(cr); }
  void Gr() { cairo_restore(cr); }
  void White() { cairo_set_source_rgb(cr, 1, 1, 1); }
  void Fill() {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
  void Stroke() { cairo_stroke(cr); }
  void Circle() { ArcPath(cr, 0, 0, sz, 0, 360); }
  void Square() {
    cairo_move_to(cr, sz, sz);
    cairo_line_to(cr, -sz, sz);
    cairo_line_to(cr, -sz, -sz);
    cairo_line_to(cr, sz, -sz);
  }
  void Triangle() {
    cairo_move_to(cr, 0, sz);
    cairo_line_to(cr, -sz, -sz);
    cairo_line_to(cr, sz, -sz);
  }
  void Bar() {
    cairo_move_to(cr, sz, 0);
    cairo_line_to(cr, -sz, 0);
    Stroke();
  }
  // "cp eoclip s": the outline becomes the clip and is stroked inside it.
  void ClipAndStroke() {
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip_preserve(cr);
    Stroke();
  }
  // "gs r rot mK gr".
  void Turned(const Turn& t, int k) {
    Gs();
    Rotate(cr, t);
    Run(k);
    Gr();
  }
  // The hatch of markers 21..23, 31..33, 41..43 inside the outline.
  template <typename F>
  void Hatched(int n, F fOutline) {
    Gs();
    cairo_new_path(cr);
    fOutline();
    ClipAndStroke();
    if (n < 30) cairo_set_dash(cr, pd, 2, 0);
    HatchPath(cr, Pattern(n), -sz, -sz, sz, sz, hetch);
    Stroke();
    Gr();
    cairo_new_path(cr);
  }

  cairo_t* cr;
  double sz;
  const double* pd;
  double hetch;
};

}  // namespace

void ArcPath(cairo_t* cr, double cx, double cy, double r, double a1, double a2) {
  if (!(a2 >= a1)) {  // raised by whole turns until it is a1 or more
    const double d = std::fmod(a1 - a2, 360.0);
    a2 = d == 0 ? a1 : a1 + 360 - d;
  }
  a2 = std::min(a2, a1 + 720);  // more turns draw nothing new
  auto Pt = [&](double dDeg, double& x, double& y, double& dx, double& dy) {
    const double a = dDeg * (M_PI / 180);
    dx = std::cos(a);
    dy = std::sin(a);
    x = cx + r * dx;
    y = cy + r * dy;
  };
  double x0, y0, ux0, uy0;
  Pt(a1, x0, y0, ux0, uy0);
  if (cairo_has_current_point(cr)) {
    cairo_line_to(cr, x0, y0);
  } else {
    cairo_move_to(cr, x0, y0);
  }
  for (double a = a1; a < a2;) {
    const double b = std::min(a + 90, a2);
    double x1, y1, ux1, uy1;
    Pt(b, x1, y1, ux1, uy1);
    // The control points on the tangents, 4/3 tan(angle/4) of the radius away.
    const double k = r * 4.0 / 3.0 * std::tan((b - a) * (M_PI / 720));
    cairo_curve_to(cr, x0 - k * uy0, y0 + k * ux0, x1 + k * uy1, y1 - k * ux1, x1, y1);
    x0 = x1, y0 = y1, ux0 = ux1, uy0 = uy1;
    a = b;
  }
}

void HatchPath(cairo_t* cr, int iPat, double xmn, double ymn, double xmx, double ymx, double hd) {
  if (iPat >= 2 && iPat <= 7) cairo_set_dash(cr, nullptr, 0, 0);
  const Box b = ClipBox(cr);
  const float x0 = Ps(xmn), y0 = Ps(ymn), x1 = Ps(xmx), y1 = Ps(ymx), d = Ps(hd);
  switch (iPat) {
    case 4:
      Lines(cr, b, 2, x0, y0, x1, y1, d);
      Lines(cr, b, 3, x0, y0, x1, y1, d);
      break;
    case 7:
      Lines(cr, b, 5, x0, y0, x1, y1, d);
      Lines(cr, b, 6, x0, y0, x1, y1, d);
      break;
    default:
      Lines(cr, b, iPat, x0, y0, x1, y1, d);
      break;
  }
}

void MarkerProc(cairo_t* cr, int iMarker, double dSz, const double pd[2], double dHetch) {
  Proc(cr, dSz, pd, dHetch).Run(iMarker);
}

bool MarkerIsFill(int iMarker) {
  switch (iMarker) {
    case 12:
    case 13:
    case 14:
    case 15:
    case 18:
    case 19:
      return true;
    default:
      return false;
  }
}

bool MarkerIsStroke(int iMarker) {
  return iMarker == 6 || iMarker == 7 || iMarker == 10 || iMarker == 26;
}

namespace {

// A polygon of the marker shape at (x, y), turned by t.
void Shape(cairo_t* cr, double x, double y, const Turn& t, const double* p, int n) {
  for (int i = 0; i < n; ++i) {
    const double u = p[2 * i], v = p[2 * i + 1];
    const double px = x + u * t.c - v * t.s, py = y + u * t.s + v * t.c;
    if (i == 0) {
      cairo_move_to(cr, px, py);
    } else {
      cairo_line_to(cr, px, py);
    }
  }
}

}  // namespace

void MarkerPath(cairo_t* cr, int iMarker, double x, double y, double sz) {
  const double dSq[8] = {sz, sz, -sz, sz, -sz, -sz, sz, -sz};
  const double dTri[6] = {0, sz, -sz, -sz, sz, -sz};
  const double dBar[4] = {sz, 0, -sz, 0};
  switch (iMarker) {
    case 12:
      Shape(cr, x, y, kNone, dSq, 4);
      break;
    case 14:
      Shape(cr, x, y, k45, dSq, 4);
      break;
    case 13:
      Shape(cr, x, y, kNone, dTri, 3);
      break;
    case 15:
      Shape(cr, x, y, k180, dTri, 3);
      break;
    case 18:
      Shape(cr, x, y, k90, dTri, 3);
      break;
    case 19:
      Shape(cr, x, y, kM90, dTri, 3);
      break;
    case 26:
      Shape(cr, x, y, kNone, dBar, 2);
      break;
    case 10:
      Shape(cr, x, y, k45, dBar, 2);
      Shape(cr, x, y, kM45, dBar, 2);
      break;
    case 7:
      Shape(cr, x, y, kNone, dBar, 2);
      Shape(cr, x, y, k90, dBar, 2);
      break;
    case 6:
      for (const Turn& t : {kNone, k45, k90, k135}) Shape(cr, x, y, t, dBar, 2);
      break;
    default:
      break;
  }
  if (MarkerIsFill(iMarker)) cairo_close_path(cr);
}

}  // namespace hv::cairo
