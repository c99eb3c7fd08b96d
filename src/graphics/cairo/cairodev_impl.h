// What the figure device's files share: the procedures that draw a marker or
// add hatch lines to the path, written after the PostScript prolog's m1..m50
// and h2..h8 so that a figure shows what the EPS file shows.
#pragma once

#include <cairo.h>

namespace hv::cairo {

inline constexpr double kCmPerPt = 0.035277777777777776;
inline constexpr double kHalfPt = 0.017638888888888888;  // default line width
inline constexpr double kTwoPt = 0.07055555555555555;    // default hatch width

// Adds the arc of radius r about (cx, cy) from angle a1 to a2 (degrees,
// counter-clockwise; a2 below a1 is raised by turns of 360) to the path, by a
// line from the current point when there is one, as PostScript's arc does:
// one cubic Bezier curve for each quarter, as PostScript interpreters draw
// it, so that a figure's circles are the EPS file's.
void ArcPath(cairo_t* cr, double cx, double cy, double r, double a1, double a2);

// Adds the hatch lines of pattern iPat (2 vertical, 3 horizontal, 4 both,
// 5 rising, 6 falling, 7 both diagonals, 8 vertical in the dash in force)
// over the box xmn, ymn, xmx, ymx with distance hd to the path, in user
// space; 2..7 set a solid dash first. Lines that cannot meet the clip are
// left out. The positions follow the single-precision loop of a PostScript
// interpreter, so that the same lines are drawn.
void HatchPath(cairo_t* cr, int iPat, double xmn, double ymn, double xmx, double ymx, double hd);

// Marker iMarker (1..50) at the user-space origin, of half size dSz, with
// the source, line width and clip in force; pd is the dash of the dotted
// hatch of markers 20..29 and dHetch the hatch distance. Changes only the
// path (it is left empty).
void MarkerProc(cairo_t* cr, int iMarker, double dSz, const double pd[2], double dHetch);

// Markers that are one fill of a polygon or plain solid strokes, which can
// be drawn for many points as one path: MarkerPath adds marker iMarker at
// (x, y) to the path. False for the other markers, which are drawn one by
// one with MarkerProc (or, the filled circle, as a dot).
bool MarkerIsFill(int iMarker);
bool MarkerIsStroke(int iMarker);
void MarkerPath(cairo_t* cr, int iMarker, double x, double y, double dSz);

}  // namespace hv::cairo
