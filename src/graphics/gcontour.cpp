// Contour lines of a value on a rectangular grid. Every cell whose corners
// lie on both sides of a level is split into four triangles by its centre
// (mean position and value of the corners), which settles saddle cells by
// the centre value. A line is traced from triangle to triangle, inside the
// cell across a spoke or into the next cell across a cell edge, so each
// triangle is entered once a level and a level costs time linear in the
// cells; each line goes to _GLine as one polyline, closed when it returns
// to its start.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/g2d.h"
#include "graphics/g2d_impl.h"
#include "graphics/graphics_impl.h"
#include "util/cancel.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr uint8_t kValid = 0x80;    // status byte: the grid point takes part
constexpr uint8_t kVisited = 0x0F;  // triangles of the cell at this corner already traced

// Corner p of cell (i, j), in the order (i+1, j), (i+1, j+1), (i, j+1), (i, j);
// triangle p joins corners p, p + 1 and the centre, and its cell edge borders
// the cell (i + kNi[p], j + kNj[p]).
constexpr int kDi[4] = {1, 1, 0, 0};
constexpr int kDj[4] = {0, 1, 1, 0};
constexpr int kNi[4] = {1, 0, -1, 0};
constexpr int kNj[4] = {0, 1, 0, -1};

// Triangle edges: 0 the cell edge (corner p to p + 1), 1 the spoke of
// corner p + 1, 2 the spoke of corner p.
struct Tri {
  int i, j, p;
};

class Tracer {
 public:
  Tracer(const double* x, const double* y, const double* z, int nxIn, int nyIn,
         std::vector<uint8_t>& st)
      : dX(x), dY(y), dZ(z), nx(nxIn), ny(nyIn), uSt(st) {}

  void Level(double v) {
    dV = v;
    for (auto& u : uSt) u &= static_cast<uint8_t>(~kVisited);
  }

  // Draws every line of the level; the first failure is kept.
  int Draw(GWDW* pW, int iSub, std::vector<double>& dFwd, std::vector<double>& dBack,
           std::vector<double>& dLine) {
    int iRc = 0;
    for (int i = 0; i + 1 < nx; ++i) {
      CancelPoll();
      for (int j = 0; j + 1 < ny; ++j) {
        if (!Split(i, j)) continue;
        for (int p = 0; p < 4; ++p) {
          const Tri t{i, j, p};
          if (Visited(t)) continue;
          int e[2];
          if (!Crossings(t, e)) continue;
          const int iLine = Trace(t, e, dFwd, dBack, dLine);
          const int n = static_cast<int>(dLine.size() / 2);
          const int iDraw = _GLine(pW, dLine.data(), n, iSub | (iLine == 1 ? G_CLOSED : 0));
          if (iRc == 0) iRc = iDraw;
        }
      }
    }
    return iRc;
  }

 private:
  [[nodiscard]] std::size_t Idx(int i, int j) const {
    return static_cast<std::size_t>(j) + static_cast<std::size_t>(ny) * static_cast<std::size_t>(i);
  }
  [[nodiscard]] bool Up(int i, int j) const { return dZ[Idx(i, j)] > dV; }

  // The cell takes part when its four corners are valid and lie on both sides.
  [[nodiscard]] bool Split(int i, int j) const {
    const std::size_t k0 = Idx(i, j), k1 = Idx(i + 1, j);
    if ((uSt[k0] & uSt[k0 + 1] & uSt[k1] & uSt[k1 + 1] & kValid) == 0) return false;
    const int nUp = (dZ[k0] > dV) + (dZ[k0 + 1] > dV) + (dZ[k1] > dV) + (dZ[k1 + 1] > dV);
    return nUp != 0 && nUp != 4;
  }
  [[nodiscard]] bool Visited(const Tri& t) const { return (uSt[Idx(t.i, t.j)] & (1u << t.p)) != 0; }
  void Mark(const Tri& t) { uSt[Idx(t.i, t.j)] |= static_cast<uint8_t>(1u << t.p); }

  // Position and value of vertex k of triangle t: 0 corner p, 1 corner p + 1, 2 the centre.
  void Vertex(const Tri& t, int k, double* d) const {
    if (k < 2) {
      const int q = (t.p + k) & 3;
      const int i = t.i + kDi[q], j = t.j + kDj[q];
      d[0] = dX[i];
      d[1] = dY[j];
      d[2] = dZ[Idx(i, j)];
      return;
    }
    d[0] = (dX[t.i] + dX[t.i + 1]) / 2;
    d[1] = (dY[t.j] + dY[t.j + 1]) / 2;
    d[2] = (dZ[Idx(t.i, t.j)] + dZ[Idx(t.i, t.j + 1)] + dZ[Idx(t.i + 1, t.j)] +
            dZ[Idx(t.i + 1, t.j + 1)]) /
           4;
  }

  // Edge e joins vertices kA[e] and kB[e].
  static constexpr int kA[3] = {0, 1, 2};
  static constexpr int kB[3] = {1, 2, 0};

  // The two edges of t that the level crosses; false when it crosses none.
  bool Crossings(const Tri& t, int* e) const {
    double d[3][3];
    for (int k = 0; k < 3; ++k) Vertex(t, k, d[k]);
    int n = 0;
    for (int k = 0; k < 3; ++k)
      if ((d[kA[k]][2] > dV) != (d[kB[k]][2] > dV)) e[n++] = k;
    return n == 2;
  }

  // The crossing on edge e of t, interpolated from the lower end to the
  // upper one, so that both cells beside a cell edge find the same point.
  void Point(const Tri& t, int e, std::vector<double>& d) const {
    double a[3], b[3];
    Vertex(t, kA[e], a);
    Vertex(t, kB[e], b);
    if (a[2] > b[2]) std::swap(a, b);
    const double f = (dV - a[2]) / (b[2] - a[2]);
    d.push_back(a[0] + (b[0] - a[0]) * f);
    d.push_back(a[1] + (b[1] - a[1]) * f);
  }

  // The triangle across edge e of t and the edge it is entered by; false
  // at the grid border or into a cell that does not take part.
  bool Across(const Tri& t, int e, Tri& n, int& eIn) const {
    if (e == 1) {
      n = {t.i, t.j, (t.p + 1) & 3};
      eIn = 2;
      return true;
    }
    if (e == 2) {
      n = {t.i, t.j, (t.p + 3) & 3};
      eIn = 1;
      return true;
    }
    n = {t.i + kNi[t.p], t.j + kNj[t.p], (t.p + 2) & 3};
    eIn = 0;
    if (n.i < 0 || n.j < 0 || n.i + 1 >= nx || n.j + 1 >= ny) return false;
    return Split(n.i, n.j);
  }

  // Follows the line out of t through edge e, adding the exit crossing of
  // each triangle entered. 1 when it came back to tStart.
  int Walk(Tri t, int e, const Tri& tStart, std::vector<double>& d) {
    for (;;) {
      Tri n{};
      int eIn = 0;
      if (!Across(t, e, n, eIn)) return 0;
      if (Visited(n)) return n.i == tStart.i && n.j == tStart.j && n.p == tStart.p ? 1 : 0;
      int c[2];
      if (!Crossings(n, c)) return 0;
      Mark(n);
      e = c[0] == eIn ? c[1] : c[0];
      Point(n, e, d);
      t = n;
    }
  }

  // The whole line through t into dLine: 1 closed, 0 open.
  int Trace(const Tri& t, const int* e, std::vector<double>& dFwd, std::vector<double>& dBack,
            std::vector<double>& dLine) {
    Mark(t);
    dFwd.clear();
    dBack.clear();
    dLine.clear();
    Point(t, e[0], dFwd);
    Point(t, e[1], dFwd);
    if (Walk(t, e[1], t, dFwd) == 1) {
      // The last crossing is the first one again: the polyline is closed instead.
      dFwd.resize(dFwd.size() - 2);
      dLine.swap(dFwd);
      return 1;
    }
    (void)Walk(t, e[0], t, dBack);
    dLine.reserve(dBack.size() + dFwd.size());
    for (std::size_t k = dBack.size(); k >= 2; k -= 2) {
      dLine.push_back(dBack[k - 2]);
      dLine.push_back(dBack[k - 1]);
    }
    dLine.insert(dLine.end(), dFwd.begin(), dFwd.end());
    return 0;
  }

  const double* dX;
  const double* dY;
  const double* dZ;
  int nx, ny;
  std::vector<uint8_t>& uSt;
  double dV = 0;
};

}  // namespace

int _G2DContour(GWDW* pW, const double* dX, const double* dY, const double* dZ, int nx, int ny,
                const double* dLimits, const S2DWDW* pPoly, const S2DCUT* pCut, int iFlags) {
  TraceScope sTr("gcontour(_G2DContour)", iFlags);
  if (pW == nullptr) return GErr(kGErrHandle);
  if (dX == nullptr || dY == nullptr || dZ == nullptr || pCut == nullptr) return GErr(kGErrAddress);
  if (nx < 2 || ny < 2) return GErr(kGErrPoints);
  if (pCut->ncv <= 0 || !pCut->cv) return GErr(kGErrCuts);
  const int iSub = (iFlags & (G_TRACE | G_QUIET | G_NORECORD)) | G_LOGICAL;
  return OutOfMemoryGuard([&] {
    GAttrScope sAttr(pW, G_ATTR_ALL, iSub);
    std::vector<double> xBuf, yBuf;
    const bool bEdges = (pCut->mode & G_2D_EDGES) != 0;
    const double* x = G2DPositions(dX, nx, bEdges, xBuf);
    const double* y = G2DPositions(dY, ny, bEdges, yBuf);
    const G2DFilter sF{dLimits, pPoly};
    std::vector<uint8_t> uSt(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
    bool bAny = false;
    for (int i = 0; i < nx; ++i) {
      for (int j = 0; j < ny; ++j) {
        const std::size_t k = static_cast<std::size_t>(j) + static_cast<std::size_t>(ny) * i;
        if (sF.Takes(x[i], y[j], dZ[k])) {
          uSt[k] = kValid;
          bAny = true;
        }
      }
    }
    if (!bAny) return 0;
    Tracer sT(x, y, dZ, nx, ny, uSt);
    GPtsBuf sFwd(*pW), sBack(*pW), sLine(*pW);
    int iRc = 0;
    for (int c = 0; c < pCut->ncv; ++c) {
      const S2DCUTITEM& sItem = pCut->cv[c];
      int iSet = _GGfxAttrSet(pW, &sItem.attr,
                              G_ATTR_RGB | G_ATTR_LMODE | G_ATTR_LWIDTH | G_ATTR_FCT | iSub);
      if (iRc == 0) iRc = iSet;
      if (!std::isfinite(sItem.value)) continue;
      sT.Level(sItem.value);
      const int iDraw = sT.Draw(pW, iSub, sFwd.d, sBack.d, sLine.d);
      if (iRc == 0) iRc = iDraw;
    }
    const int iRest = sAttr.Restore();
    if (iRc == 0) iRc = iRest;
    const int iFl = _GFlush(pW, iSub);
    return iRc != 0 ? iRc : iFl;
  });
}

}  // namespace hv
