// The PostScript device: header, prolog and page set-up when opened, one
// text form per drawing operation while the window lives, the trailer,
// printing and removal of a temporary file when it is closed. Coordinates
// arrive in cm of the window; positions and lengths are written to the
// file's resolution (FmtRes), other numbers in the "%G" form (FmtG), into
// the device's own buffer, which goes to the file in large blocks. An
// attribute that the file has in force already is not written again.
#include "graphics/ps/psdev.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/ps/psfmt.h"
#include "graphics/ps/psprolog.h"
#include "util/files.h"
#include "util/trace.h"

namespace hv::ps {
namespace {

constexpr double kCmPerPt = 0.035277777777777776;
constexpr double kHalfPt = 0.017638888888888888;  // default line width
constexpr double kTwoPt = 0.07055555555555555;    // default hatch width
constexpr double kThreePt = 0.10583333333333333;
constexpr double kFourPt = 0.1411111111111111;
constexpr double kMinRadius = 0.026458333333333334;  // fill of a degenerate arc
constexpr int kLineChunk = 1024;                     // segments per stroke
constexpr int kPointChunk = 512;                     // dots per stroke
constexpr int64_t kNone = INT64_MIN;                 // no value in force

// A width as written: a non-finite one (which the file cannot hold) is 0.
double Fin(double d) { return std::isfinite(d) ? d : 0.0; }

class PSDevice final : public GDevice {
 public:
  explicit PSDevice(const GWDW& sW)
      : cBuf(kBufSize), cFile(sW.file), cQueue(sW.device), bTmp((sW.flags & G_TMPFILE) != 0) {}
  // The file is written aside and put in place by Finish, so a plot that
  // fails to write leaves an older file of the name as it was.
  int Open(int iFlags) {
    if (sOut.emplace().Open(cFile.c_str()) != 0 || sOut->Stream() == nullptr) {
      sOut.reset();
      return GErr(kGErrSystem);
    }
    pOut = sOut->Stream();
    // The device buffers itself: its blocks go to the file in one write
    // each, not through the stream's buffer of a page.
    std::setvbuf(pOut, nullptr, _IONBF, 0);
    (void)iFlags;
    return 0;
  }
  // Everything so far to the file: 0, or GErr(kGErrWrite) after the message.
  int Written(int iFlags) {
    Drain();
    return Status(iFlags);
  }

  // Output into the buffer. Text appends a literal; G a number in the "%G"
  // form, R one at the file's resolution; Fmt a form in which each "%G" and
  // each "%R" takes the next value so, and each "%d" the next value as an
  // integer.
  void Text(std::string_view c) {
    if (c.size() > cBuf.size() - nBuf) {
      Drain();
      if (c.size() > cBuf.size()) {
        if (pOut != nullptr) Write(c.data(), c.size());
        return;
      }
    }
    std::memcpy(cBuf.data() + nBuf, c.data(), c.size());
    nBuf += c.size();
  }
  void Char(char c) {
    if (nBuf == cBuf.size()) Drain();
    cBuf[nBuf++] = c;
  }
  void G(double d) {
    if (cBuf.size() - nBuf < kFmtGMax) Drain();
    nBuf = static_cast<std::size_t>(FmtG(cBuf.data() + nBuf, d) - cBuf.data());
  }
  void R(double d) {
    if (cBuf.size() - nBuf < kFmtGMax) Drain();
    nBuf = static_cast<std::size_t>(FmtRes(cBuf.data() + nBuf, d) - cBuf.data());
  }
  // x, y and a literal: the item of every path; PtU the same for a point
  // in units of the resolution.
  void Pt(double x, double y, std::string_view cAfter) {
    if (cBuf.size() - nBuf < 2 * kFmtGMax + 2 + cAfter.size()) Drain();
    char* p = cBuf.data() + nBuf;
    p = FmtRes(p, x);
    *p++ = ' ';
    p = FmtRes(p, y);
    std::memcpy(p, cAfter.data(), cAfter.size());
    nBuf = static_cast<std::size_t>(p + cAfter.size() - cBuf.data());
  }
  void PtU(int64_t x, int64_t y, std::string_view cAfter) {
    if (cBuf.size() - nBuf < 2 * kFmtGMax + 2 + cAfter.size()) Drain();
    char* p = cBuf.data() + nBuf;
    p = FmtUnits(p, x);
    *p++ = ' ';
    p = FmtUnits(p, y);
    std::memcpy(p, cAfter.data(), cAfter.size());
    nBuf = static_cast<std::size_t>(p + cAfter.size() - cBuf.data());
  }
  void Fmt(std::string_view cForm, std::initializer_list<double> dVals) {
    auto it = dVals.begin();
    std::size_t i = 0;
    while (i < cForm.size()) {
      const std::size_t j = cForm.find('%', i);
      Text(cForm.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
      if (j == std::string_view::npos || j + 1 >= cForm.size()) break;
      const char c = cForm[j + 1];
      if (c == 'G' && it != dVals.end()) {
        G(*it++);
      } else if (c == 'R' && it != dVals.end()) {
        R(*it++);
      } else if (c == 'd' && it != dVals.end()) {
        char cNum[16];
        const auto r = std::to_chars(cNum, cNum + sizeof cNum, static_cast<int>(*it++));
        Text(std::string_view(cNum, static_cast<std::size_t>(r.ptr - cNum)));
      } else {
        Char(c);  // "%%"
      }
      i = j + 2;
    }
  }
  // " W lw" and cAfter unless the width, or the default for none, is in
  // force at the file's resolution already.
  void LineWidth(double dWidth, std::string_view cAfter = " lw ") {
    SegOut();
    const double d = dWidth > 0 ? dWidth : kHalfPt;
    int64_t n = kNone;
    if (ToUnits(d, n) && n == iLwIn) return;
    iLwIn = n;  // kNone for a width beyond the resolution's range: written each time
    Char(' ');
    R(d);
    Text(cAfter);
  }
  // An attribute setting that fWrite writes, taken back when its text is
  // the one in force (cIn, which then keeps the new text).
  template <typename F>
  void Setting(std::string& cIn, F fWrite) {
    SegOut();
    if (cBuf.size() - nBuf < kSettingMax) Drain();
    const std::size_t n0 = nBuf;
    fWrite();
    const std::string_view c(cBuf.data() + n0, nBuf - n0);
    if (c == cIn) {
      nBuf = n0;
    } else {
      cIn.assign(c);
    }
  }
  // The buffer to the file.
  void Drain() {
    if (nBuf > 0 && pOut != nullptr) Write(cBuf.data(), nBuf);
    nBuf = 0;
  }
  // A window dropped without Close still gets a complete file.
  ~PSDevice() override { (void)Finish(false, G_QUIET); }

  int Close(GWDW& /*sW*/, int iFlags) override {
    TraceScope sTr("psdev(PSClsWdw)", iFlags);
    return Finish(true, iFlags);
  }
  int Flush(GWDW& /*sW*/, int iFlags) override {
    SegOut();
    Drain();
    if (pOut != nullptr && std::fflush(pOut) != 0) Failed(iFlags);
    return Status(iFlags);
  }
  int Polyline(GWDW& sW, std::span<const double> dPts, bool bClosed, int iFlags) override;
  int FillPolygon(GWDW& sW, std::span<const double> dPts, int iFlags) override;
  int FillBoxes(GWDW& sW, std::span<const double> dBoxes, int iFlags) override;
  int Points(GWDW& sW, std::span<const double> dPts, int iFlags) override;
  int Curve(GWDW& sW, std::span<const double> dPts, int iFlags) override;
  int EllLine(GWDW& sW, const GARC& sArc, int iClosure, int iFlags) override;
  int EllArea(GWDW& sW, const GARC& sArc, int iClosure, int iFlags) override;
  int Symbol(GWDW& sW, std::span<const double> dPts, std::span<const double> dSizes, int iMarker,
             double dFactor, int iFlags) override;
  int SetClip(GWDW& sW, int iMode, int iFlags) override;
  int SetColour(GWDW& sW, int iMode, const double dRgb[3], int iFlags) override;
  int SetFunction(GWDW& /*sW*/, int /*iFct*/, int iFlags) override { return Status(iFlags); }
  int SetLineWidth(GWDW& sW, double dWidth, int iFlags) override;
  int SetLineMode(GWDW& sW, int iLmode, int iFlags) override;
  int SetHatchWidth(GWDW& sW, double dWidth, int iFlags) override;
  int SetHatchMode(GWDW& /*sW*/, int /*iHmode*/, int iFlags) override { return Status(iFlags); }

 private:
  // Writes are buffered: a full disk shows in the error flag of the stream
  // or in the result of a flush or of closing. The first failure is reported
  // (unless G_QUIET) and every call after it gives GErr(kGErrWrite).
  int Status(int iFlags) {
    if (iErrno == 0 && (iLost != 0 || (pOut != nullptr && std::ferror(pOut)))) Failed(iFlags);
    return iErrno != 0 ? GErr(kGErrWrite) : 0;
  }
  void Failed(int iFlags) {
    if (iErrno != 0) return;
    iErrno = iLost != 0 ? iLost : errno != 0 ? errno : EIO;
    if ((iFlags & G_QUIET) != 0) return;
    const std::string cWhy = cFile + " (" + std::strerror(iErrno) + ")";
    _Gerrmsg(cWhy.c_str(), GErr(kGErrWrite));
  }
  // The trailer, then the file put in place when every write went through
  // (else it is dropped and an older file of the name stays); a complete
  // file is printed when the window names a queue, a temporary one removed
  // in any case.
  int Finish(bool bPrint, int iFlags) {
    if (pOut == nullptr) return Status(iFlags);
    SegOut();
    Text("closepath showpage\n%%Pages: 1\n");
    Drain();
    errno = 0;
    if (std::fflush(pOut) != 0 || std::ferror(pOut)) Failed(iFlags);
    pOut = nullptr;
    errno = 0;
    if (iErrno == 0 && sOut->Commit() != 0) Failed(iFlags);
    sOut.reset();  // an uncommitted file is removed here
    if (bPrint && iErrno == 0 && !cQueue.empty()) GDevPrint(cQueue, cFile);
    if (bTmp) std::remove(cFile.c_str());
    return Status(iFlags);
  }
  // A block to the file; the cause of the first short write is kept until
  // the next status reports it.
  void Write(const char* p, std::size_t n) {
    errno = 0;
    if (std::fwrite(p, 1, n, pOut) != n && iLost == 0) iLost = errno != 0 ? errno : EIO;
  }
  void ArcPath(const GARC& sArc, double dRx, double dRy, int iClosure);
  void PolygonPath(std::span<const double> dPts);

  // A polyline being written in units of the resolution: the last point
  // written, the "l" items of the piece being written and whether any.
  struct SPath {
    int64_t x = 0, y = 0;
    int iItems = 0;
    bool bAny = false;
  };
  // Points after the last one written that lie on its vertical (iAxis 1)
  // or horizontal (2) grid line: their extent lo..hi along the line (which
  // holds the written point), which end was reached first (1 hi, -1 lo, 0
  // neither yet) and the last of them.
  struct SRun {
    int iAxis = 0;
    int64_t lo = 0, hi = 0, last = 0;
    int iFirst = 0;
  };
  // A vertical (iAxis 1) or horizontal (2) segment held back while the
  // dash is solid: the strokes of segments on one grid line that overlap or
  // touch are the stroke of their union, so that the error bars of dense
  // points become one bar per column. lo..hi is its extent along the line
  // at c; bDown: written from hi to lo, as its first segment ran. SegOut
  // writes it, before anything else goes to the file.
  struct SSeg {
    int iAxis = 0;
    int64_t c = 0, lo = 0, hi = 0;
    bool bDown = false;
  };
  bool SegHold(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  void SegOut();
  void PathStart(SPath& s, int64_t x, int64_t y);
  void PathTo(SPath& s, int64_t x, int64_t y);
  void PathAdd(SPath& s, SRun& r, int64_t x, int64_t y);
  void PathRun(SPath& s, SRun& r);
  void PathEnd(SPath& s, SRun& r);
  void PolylinePlain(std::span<const double> dPts, bool bClosed);

  static constexpr std::size_t kBufSize = 1 << 16;
  static constexpr std::size_t kSettingMax = 256;  // longest attribute setting
  std::vector<char> cBuf;                          // text not yet written to the file
  std::size_t nBuf = 0;                            // bytes in use
  std::optional<SafeFile> sOut;
  std::FILE* pOut = nullptr;  // sOut's stream while the file is open
  std::string cFile;
  std::string cQueue;  // printer queue, empty: keep the file only
  bool bTmp;
  int iErrno = 0;  // the system error of the first failed write, 0 while none failed
  int iLost = 0;   // the system error of a short block write not yet reported
  // What the file has in force outside gs ... gr (every drawing form that
  // changes an attribute for itself saves and restores the state around
  // it): the texts of the last colour, dash, hatch distance and clip
  // settings and of the box size of the procedure b, the line width and
  // marker half size (sz) in units, and whether the dash is solid (as it is
  // until a pattern is set).
  std::string cColourIn, cDashIn, cHatchIn, cClipIn, cBoxIn;
  int64_t iLwIn = kNone, iSzIn = kNone;
  bool bSolid = true;
  SSeg sSeg;
};

// A polyline at the file's resolution. A point that repeats the one
// written before adds nothing to the stroke. While the dash is solid, a run
// of points on one vertical or horizontal grid line is written as its first
// point, the two ends of its extent and its last point: with round caps and
// joins the stroke of a path is the union of the strokes of its segments,
// and the segments of such a run cover just that extent. A line through
// 10^6 points across a plot so keeps a few per column of the resolution.
// Long lines are stroked in pieces of kLineChunk segments.
int PSDevice::Polyline(GWDW& /*sW*/, std::span<const double> dPts, bool bClosed, int iFlags) {
  const std::size_t n = dPts.size() / 2;
  if (pOut == nullptr || n == 0) return Status(iFlags);
  for (std::size_t i = 0; i < 2 * n; ++i) {
    int64_t u = 0;
    if (!ToUnits(dPts[i], u)) {
      SegOut();
      PolylinePlain(dPts, bClosed);
      return Status(iFlags);
    }
  }
  auto Units = [&](std::size_t i, int64_t& x, int64_t& y) {
    (void)ToUnits(dPts[2 * i], x);
    (void)ToUnits(dPts[2 * i + 1], y);
  };
  int64_t x = 0, y = 0;
  if (n == 2 && !bClosed) {
    int64_t x1 = 0, y1 = 0;
    Units(0, x, y);
    Units(1, x1, y1);
    if (SegHold(x, y, x1, y1)) return Status(iFlags);
  }
  SegOut();
  // A closed line starts at the last point and runs through all of them.
  SPath s;
  SRun r;
  Units(bClosed ? n - 1 : 0, x, y);
  PathStart(s, x, y);
  for (std::size_t i = bClosed ? 0 : 1; i < n; ++i) {
    Units(i, x, y);
    PathAdd(s, r, x, y);
  }
  PathEnd(s, r);
  return Status(iFlags);
}

// Holds the segment x0, y0 to x1, y1 when it is vertical or horizontal and
// the dash solid: merged into the one held when it lies on the same line
// and overlaps or touches it, else held in its place. False when it is not
// held (the one held is then still held).
bool PSDevice::SegHold(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const int iAxis = x0 == x1 ? 1 : y0 == y1 ? 2 : 0;
  if (!bSolid || iAxis == 0) return false;
  const int64_t c = iAxis == 1 ? x0 : y0;
  const int64_t a = iAxis == 1 ? y0 : x0, b = iAxis == 1 ? y1 : x1;
  const int64_t lo = std::min(a, b), hi = std::max(a, b);
  if (sSeg.iAxis == iAxis && sSeg.c == c && lo <= sSeg.hi && hi >= sSeg.lo) {
    sSeg.lo = std::min(sSeg.lo, lo);
    sSeg.hi = std::max(sSeg.hi, hi);
    return true;
  }
  SegOut();
  sSeg = SSeg{iAxis, c, lo, hi, a > b};
  return true;
}

// The held segment as a polyline of two points.
void PSDevice::SegOut() {
  if (sSeg.iAxis == 0) return;
  const bool bVert = sSeg.iAxis == 1;
  const int64_t a = sSeg.bDown ? sSeg.hi : sSeg.lo, b = sSeg.bDown ? sSeg.lo : sSeg.hi;
  sSeg.iAxis = 0;
  PtU(bVert ? sSeg.c : a, bVert ? a : sSeg.c, " m ");
  PtU(bVert ? sSeg.c : b, bVert ? b : sSeg.c, " l \ns\n");
}

void PSDevice::PathStart(SPath& s, int64_t x, int64_t y) {
  s = SPath{x, y, 0, false};
  PtU(x, y, " m ");
}

// One "l" item, five to a line; a full piece is stroked and the next one
// starts from its last point.
void PSDevice::PathTo(SPath& s, int64_t x, int64_t y) {
  if (s.iItems == kLineChunk) {
    if (s.iItems % 5 != 0) Char('\n');
    Text("s\ncp np ");
    PtU(s.x, s.y, " m \n");
    s.iItems = 0;
  }
  s.x = x;
  s.y = y;
  s.bAny = true;
  PtU(x, y, ++s.iItems % 5 == 0 ? " l \n" : " l ");
}

void PSDevice::PathAdd(SPath& s, SRun& r, int64_t x, int64_t y) {
  auto Extend = [&r](int64_t v) {
    if (v > r.hi) {
      r.hi = v;
      if (r.iFirst == 0) r.iFirst = 1;
    } else if (v < r.lo) {
      r.lo = v;
      if (r.iFirst == 0) r.iFirst = -1;
    }
    r.last = v;
  };
  if (r.iAxis != 0) {
    if (r.iAxis == 1 ? x == s.x : y == s.y) {
      Extend(r.iAxis == 1 ? y : x);
      return;
    }
    PathRun(s, r);
  }
  if (x == s.x && y == s.y) return;
  if (bSolid && (x == s.x || y == s.y)) {
    const int64_t a = x == s.x ? s.y : s.x;
    r = SRun{x == s.x ? 1 : 2, a, a, a, 0};
    Extend(x == s.x ? y : x);
    return;
  }
  PathTo(s, x, y);
}

// The run so far: the end of its extent that the written point does not
// reach, the first reached first, and its last point, each where it is not
// the point written just before.
void PSDevice::PathRun(SPath& s, SRun& r) {
  const bool bVert = r.iAxis == 1;
  const int64_t a = bVert ? s.y : s.x;
  int64_t v[3];
  int k = 0;
  for (int64_t e : {r.iFirst > 0 ? r.hi : r.lo, r.iFirst > 0 ? r.lo : r.hi})
    if (e != a && e != r.last) v[k++] = e;
  v[k++] = r.last;
  int64_t cur = a;
  for (int i = 0; i < k; ++i) {
    if (v[i] == cur) continue;
    cur = v[i];
    PathTo(s, bVert ? s.x : cur, bVert ? cur : s.y);
  }
  r.iAxis = 0;
}

// The rest of a run, and the stroke. A line whose points all fell on one
// point of the resolution is that point, written as a segment of no length
// (which the round caps make a dot).
void PSDevice::PathEnd(SPath& s, SRun& r) {
  if (r.iAxis != 0) PathRun(s, r);
  if (!s.bAny) PathTo(s, s.x, s.y);
  if (s.iItems % 5 != 0) Char('\n');
  Text("s\n");
}

// A polyline with a coordinate beyond the resolution's range (1E+08 cm),
// which only device coordinates can have: every point as it is.
void PSDevice::PolylinePlain(std::span<const double> dPts, bool bClosed) {
  const int n = static_cast<int>(dPts.size() / 2);
  const int iFirst = bClosed ? n - 1 : 0;
  const double* p = dPts.data();
  double dLx = p[2 * iFirst], dLy = p[2 * iFirst + 1];
  Pt(dLx, dLy, " m ");
  int iItems = 0;
  for (int i = bClosed ? 0 : 1; i < n; ++i) {
    if (iItems == kLineChunk) {
      if (iItems % 5 != 0) Char('\n');
      Text("s\ncp np ");
      Pt(dLx, dLy, " m \n");
      iItems = 0;
    }
    dLx = p[2 * i];
    dLy = p[2 * i + 1];
    Pt(dLx, dLy, ++iItems % 5 == 0 ? " l \n" : " l ");
  }
  if (iItems % 5 != 0 || iItems == 0) Char('\n');
  Text("s\n");
}

// The path of a polygon for a fill: from the last point through all points.
void PSDevice::PolygonPath(std::span<const double> dPts) {
  const std::size_t n = dPts.size() / 2;
  Char(' ');
  Pt(dPts[2 * n - 2], dPts[2 * n - 1], " m");
  for (std::size_t i = 0; i < n; ++i) {
    Char(' ');
    Pt(dPts[2 * i], dPts[2 * i + 1], (i + 1) % 5 == 0 ? " l\n" : " l");
  }
  Char('\n');
}

int PSDevice::FillPolygon(GWDW& sW, std::span<const double> dPts, int iFlags) {
  if (pOut == nullptr || dPts.size() < 2) return Status(iFlags);
  SegOut();
  const int iMode = sW.attr.hmode;
  const int iPat = iMode & 0x7F;
  if (iMode == 0) return Status(iFlags);
  const double dLw = sW.attr.lwidth > 0 ? sW.attr.lwidth : kHalfPt;
  const double dD = std::max(kTwoPt, dLw + Fin(sW.attr.hwidth));
  double dX0 = dPts[0], dX1 = dPts[0], dY0 = dPts[1], dY1 = dPts[1];
  for (std::size_t i = 0; i + 1 < dPts.size(); i += 2) {
    dX0 = std::min(dX0, dPts[i]);
    dX1 = std::max(dX1, dPts[i]);
    dY0 = std::min(dY0, dPts[i + 1]);
    dY1 = std::max(dY1, dPts[i + 1]);
  }
  if ((iMode & 0x80) != 0) {  // opaque: white underneath first
    Text(" gs np 1 1 1 c");
    PolygonPath(dPts);
    Text(" eofill gr\n");
    if (iPat == 0) return Status(iFlags);
  }
  Text(" gs np");
  PolygonPath(dPts);
  if (iPat <= 1) {
    Text(" eofill gr\n");
  } else if (iPat == 8) {
    Fmt(" eoclip np %R lw [%G %G] 0 sd %R %R %R %R %G h%d s gr\n",
        {dLw, 0.01 * dLw, std::max(0.0, dD - 0.01 * dLw), dX0, dY0, dX1, dY1, dD, 8});
  } else {
    Fmt(" eoclip np %R lw %R %R %R %R %G h%d s gr\n",
        {dLw, dX0, dY0, dX1, dY1, dD, static_cast<double>(iPat)});
  }
  return Status(iFlags);
}

// Solid boxes as "x y b" with b the rectangle of the size in force, defined
// again whenever the size changes: a cluster plot of many boxes of a few
// sizes stays small. The size keeps the "%G" form, so that a box's far
// edges are as close to their place as its corner. Hatched or opaque fills
// go the polygon way.
int PSDevice::FillBoxes(GWDW& sW, std::span<const double> dBoxes, int iFlags) {
  if (pOut == nullptr) return Status(iFlags);
  SegOut();
  if ((sW.attr.hmode & 0x7F) > 1 || (sW.attr.hmode & 0x80) != 0)
    return GDevice::FillBoxes(sW, dBoxes, iFlags);
  for (std::size_t i = 0; i + 3 < dBoxes.size(); i += 4) {
    const double* b = dBoxes.data() + i;
    char cSize[2 * kFmtGMax + 1];
    char* p = FmtG(cSize, b[2] - b[0]);
    *p++ = ' ';
    p = FmtG(p, b[3] - b[1]);
    const std::string_view cNew(cSize, static_cast<std::size_t>(p - cSize));
    if (cNew != cBoxIn) {
      cBoxIn.assign(cNew);
      Text("/b {");
      Text(cNew);
      Text(" rectfill} def\n");
    }
    Pt(b[0], b[1], " b\n");
  }
  return Status(iFlags);
}

int PSDevice::Points(GWDW& sW, std::span<const double> dPts, int iFlags) {
  const std::size_t n = dPts.size() / 2;
  if (pOut == nullptr || n == 0) return Status(iFlags);
  SegOut();
  const double dDx = 0.01 * sW.attr.lwidth;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && i % kPointChunk == 0) Text("cp np\n");
    const double dX = dPts[2 * i], dY = dPts[2 * i + 1];
    Pt(dX, dY, " m ");
    Pt(dX + dDx, dY, (i + 1) % 5 == 0 ? " l \n" : " l ");
    if ((i + 1) % kPointChunk == 0 || i + 1 == n) Text("\ns\n");
  }
  return Status(iFlags);
}

int PSDevice::Curve(GWDW& /*sW*/, std::span<const double> dPts, int iFlags) {
  if (pOut == nullptr || dPts.size() < 8) return Status(iFlags);
  SegOut();
  Fmt(" %R %R m %R %R %R %R %R %R curveto s\n",
      {dPts[0], dPts[1], dPts[2], dPts[3], dPts[4], dPts[5], dPts[6], dPts[7]});
  return Status(iFlags);
}

// The path of an ellipse: a circle of radius dRx scaled in y by dRy/dRx.
void PSDevice::ArcPath(const GARC& sArc, double dRx, double dRy, int iClosure) {
  if (iClosure == kGArcPie) Fmt(" %R %R m", {sArc.dCx, sArc.dCy});
  Fmt(" %R %R t 1 %G %G div sc 0 0 %G %G %G arc",
      {sArc.dCx, sArc.dCy, dRy, dRx, dRx, sArc.dA1, sArc.dA2});
  if (iClosure == kGArcPie || iClosure == kGArcChord) Text(" cp");
}

int PSDevice::EllLine(GWDW& /*sW*/, const GARC& sArc, int iClosure, int iFlags) {
  if (pOut == nullptr) return Status(iFlags);
  SegOut();
  Text(" gs");
  ArcPath(sArc, std::max(sArc.dRx, kCmPerPt), std::max(sArc.dRy, kCmPerPt), iClosure);
  Text(" s gr\n");
  return Status(iFlags);
}

int PSDevice::EllArea(GWDW& sW, const GARC& sArc, int iClosure, int iFlags) {
  if (pOut == nullptr) return Status(iFlags);
  SegOut();
  const int iMode = sW.attr.hmode;
  const int iPat = iMode & 0x7F;
  if (iMode == 0) return Status(iFlags);
  const double dRx = sArc.dRx > 0 ? sArc.dRx : kMinRadius;
  const double dRy = sArc.dRy > 0 ? sArc.dRy : kMinRadius;
  const double dD = Fin(sW.attr.hwidth) > 0 ? sW.attr.hwidth : kTwoPt;
  const double dLw = sW.attr.lwidth;
  if ((iMode & 0x80) != 0) {
    Text(" gs np 1 1 1 c");
    ArcPath(sArc, dRx, dRy, iClosure);
    Text(" eofill gr\n");
    if (iPat == 0) return Status(iFlags);
  }
  Text(" gs np");
  ArcPath(sArc, dRx, dRy, iClosure);
  if (iPat <= 1) {
    Text(" eofill gr\n");
  } else if (iPat == 8) {
    Fmt(" eoclip np [%G %G] 0 sd 1 %G %G div sc %G %G %G %G %G h%d s gr\n",
        {0.01 * dLw, std::max(0.0, dD - 0.01 * dLw), dRx, dRy, -dRx, -dRy, dRx, dRy, dD, 8});
  } else {
    Fmt(" eoclip np 1 %G %G div sc %G %G %G %G %G h%d s gr\n",
        {dRx, dRy, -dRx, -dRy, dRx, dRy, dD, static_cast<double>(iPat)});
  }
  return Status(iFlags);
}

// One procedure call per marker, each with its own line width; marker 0,
// which has no procedure, is a dot of that width. The width and the half
// size sz are written only where they differ from the ones in force.
int PSDevice::Symbol(GWDW& sW, std::span<const double> dPts, std::span<const double> dSizes,
                     int iMarker, double dFactor, int iFlags) {
  if (pOut == nullptr || iMarker < 0 || iMarker > 49) return Status(iFlags);
  SegOut();
  const double dD = std::max(kTwoPt, Fin(sW.attr.hwidth) + sW.attr.lwidth);
  const std::size_t n = std::min(dPts.size() / 2, dSizes.size());
  char cCall[8];  // " m25 gr\n" and the like
  const auto r = std::to_chars(cCall + 2, cCall + 4, iMarker);
  cCall[0] = ' ';
  cCall[1] = 'm';
  std::memcpy(r.ptr, " gr\n", 4);
  const std::string_view cTail(cCall, static_cast<std::size_t>(r.ptr + 4 - cCall));
  const bool bDash = iMarker >= 20 && iMarker <= 29;
  for (std::size_t i = 0; i < n; ++i) {
    const double dLw = GLineWidth(dFactor * dSizes[i]);
    LineWidth(dLw);
    Text("gs ");
    Pt(dPts[2 * i], dPts[2 * i + 1], " t");
    if (iMarker == 0) {
      Text(" np 0 0 m 0 0 l s gr\n");
      continue;
    }
    const double dSz = dSizes[i] * sW.dpc[0];
    int64_t iSz = kNone;
    if (!ToUnits(dSz, iSz) || iSz != iSzIn) {
      iSzIn = iSz;
      Text(" /sz ");
      R(dSz);
      Text(" def");
    }
    if (bDash) {
      Text(" [");
      Fmt("%G %G]", {0.01 * dLw, std::max(0.0, dD - 0.01 * dLw)});
    }
    Text(cTail);
  }
  return SetLineWidth(sW, sW.attr.lwidth, iFlags);
}

int PSDevice::SetClip(GWDW& sW, int /*iMode*/, int iFlags) {
  if (pOut == nullptr) return Status(iFlags);
  const double dX = sW.clip[0], dY = sW.clip[1], dX1 = dX + sW.clip[2], dY1 = dY + sW.clip[3];
  Setting(cClipIn, [&] {
    Fmt(" cp initclip np %R %R m %R %R l %R %R l %R %R l cp clip np\n",
        {dX, dY, dX1, dY, dX1, dY1, dX, dY1});
  });
  return Status(iFlags);
}

int PSDevice::SetColour(GWDW& /*sW*/, int /*iMode*/, const double dRgb[3], int iFlags) {
  if (pOut != nullptr)
    Setting(cColourIn, [&] { Fmt(" %G %G %G c\n", {dRgb[0], dRgb[1], dRgb[2]}); });
  return Status(iFlags);
}

int PSDevice::SetLineWidth(GWDW& /*sW*/, double dWidth, int iFlags) {
  if (pOut != nullptr) LineWidth(dWidth);
  return Status(iFlags);
}

int PSDevice::SetLineMode(GWDW& sW, int iLmode, int iFlags) {
  if (pOut == nullptr) return Status(iFlags);
  const double g = sW.attr.lwidth;
  double d[4];
  switch (iLmode) {
    case 2:
      d[0] = d[2] = std::max(3 * g, kThreePt);
      d[1] = d[3] = std::max(4 * g, kFourPt);
      break;
    case 4:
      d[0] = d[2] = 0.01 * g;
      d[1] = d[3] = std::max(2 * g, kFourPt);
      break;
    case 6:
      d[0] = std::max(3 * g, kThreePt);
      d[1] = std::max(5 * g, kFourPt);
      d[2] = 0.01 * g;
      d[3] = std::max(6 * g, kFourPt);
      break;
    default:
      Setting(cDashIn, [&] { Text(" [ ] 0 sd "); });
      bSolid = true;
      return Status(iFlags);
  }
  Setting(cDashIn, [&] { Fmt(" [%G %G %G %G] %d sd ", {d[0], d[1], d[2], d[3], 0}); });
  bSolid = false;
  return Status(iFlags);
}

int PSDevice::SetHatchWidth(GWDW& sW, double dWidth, int iFlags) {
  if (pOut != nullptr)
    Setting(cHatchIn, [&] {
      Fmt(" /hetchdist %G def\n", {(Fin(dWidth) > 0 ? dWidth : kTwoPt) + sW.attr.lwidth});
    });
  return Status(iFlags);
}

}  // namespace

int Open(GWDW& sW, int iFlags) {
  TraceScope sTr("psdev(PSOpnWdw)", iFlags);
  if (sW.file.empty()) return GErr(kGErrAddress);
  auto pDev = std::make_unique<PSDevice>(sW);
  if (int iRc = pDev->Open(iFlags); iRc != 0) return iRc;
  PSDevice& s = *pDev;

  const double x = sW.cmwdw[0], y = sW.cmwdw[1], w = sW.cmwdw[2], h = sW.cmwdw[3];
  const bool bLand = (sW.flags & G_LANDSCAPE) != 0;
  s.Text("%!PS-Adobe-2.0 EPSF-1.2\n");
  s.Fmt("%%%%BoundingBox: %G %G %G %G\n",
        {2 / kCmPerPt, 1 / kCmPerPt, (2 + (bLand ? y + h : x + w)) / kCmPerPt,
         (1 + (bLand ? x + w : y + h)) / kCmPerPt});
  struct utsname sUts {};
  if (uname(&sUts) != 0) {
    std::strcpy(sUts.sysname, "?");
    sUts.version[0] = sUts.release[0] = '\0';
  }
  const std::string cCreator = std::string("%%Title: ") + sW.file + "\n%%Creator: G for " +
                               sUts.sysname + " version " + sUts.version + " release " +
                               sUts.release + "\n";
  s.Text(cCreator);
  std::time_t tNow = std::time(nullptr);
  char cDate[64] = "\n";
  if (const std::tm* pTm = std::localtime(&tNow); pTm != nullptr) {
    std::strftime(cDate, sizeof cDate, "%a %b %e %H:%M:%S %Y\n", pTm);  // the ctime() form
  }
  s.Text("%%CreationDate: ");
  s.Text(cDate);
  s.Text("\n%%EndComments\n");
  s.Text(cProlog);
  s.Text("%%EndProlog\n");
  s.Fmt("72 2.54 div 72 2.54 div sc 1 setlinecap 1 setlinejoin np %G %G t\n", {2.0, 1.0});
  if (bLand) s.Fmt("%G 0 t 90 rot\n", {y + h});
  // The line width in force from the start: PostScript's own default of one
  // unit would be 1 cm here.
  s.LineWidth(sW.attr.lwidth, " lw\n");
  // The prolog alone may not fit (a full disk): reported like any later write.
  if (int iRc = s.Written(iFlags); iRc != 0) return iRc;

  // Device units are cm: the maps stay the identity whatever the scale.
  sW.csize = 8;
  sW.dpc[0] = sW.dpc[1] = 1;
  const double dId[6] = {1, 0, 0, 0, 1, 0};
  std::copy(dId, dId + 6, sW.cm2d);
  std::copy(dId, dId + 6, sW.d2cm);
  sW.pDev = std::move(pDev);
  return 0;
}

}  // namespace hv::ps
