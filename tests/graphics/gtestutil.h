// Helpers of the graphics tests: a fixture with a fresh library handle and a
// scratch directory, running programs, rendering EPS and PDF with
// Ghostscript, reading and writing the reference images (8-bit RGB PNG
// deflated by zlib), comparing figures, and a recording lpr.
#pragma once

#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "support/filesize.h"
#include "util/sigscope.h"

extern char** environ;

namespace hv::gtest {

namespace fs = std::filesystem;

// A path from the environment, else the one compiled in, else null.
inline const char* EnvPath(const char* cVar) {
  if (const char* c = std::getenv(cVar); c != nullptr) return c;
#if defined(HV_GRAPHICS_TEST_DATA)
  if (std::string(cVar) == "HV_TEST_DATA") return HV_GRAPHICS_TEST_DATA;
#endif
  return nullptr;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline int Count(const std::string& s, const std::string& cWhat) {
  int n = 0;
  for (std::size_t i = s.find(cWhat); i != std::string::npos; i = s.find(cWhat, i + 1)) ++n;
  return n;
}

// The drawing part of an EPS file: after the page set-up line.
inline std::string Body(const std::string& s) {
  std::size_t i = s.find("np 2 1 t\n");
  return i == std::string::npos ? std::string() : s.substr(i + 9);
}

// Runs argv (no shell) with stdout and stderr into cOut; returns the exit status.
inline int Run(const std::vector<std::string>& cArgs, std::string& cOut) {
  char cLog[] = "/tmp/hvgtestXXXXXX";
  int iFd = mkstemp(cLog);
  if (iFd < 0) return -1;
  posix_spawn_file_actions_t sAct;
  posix_spawn_file_actions_init(&sAct);
  posix_spawn_file_actions_adddup2(&sAct, iFd, 1);
  posix_spawn_file_actions_adddup2(&sAct, iFd, 2);
  std::vector<std::string> cCopy = cArgs;
  std::vector<char*> pArgv;
  for (std::string& c : cCopy) pArgv.push_back(c.data());
  pArgv.push_back(nullptr);
  pid_t iPid = 0;
  int iErr = posix_spawnp(&iPid, pArgv[0], &sAct, nullptr, pArgv.data(), environ);
  posix_spawn_file_actions_destroy(&sAct);
  close(iFd);
  int iStatus = -1;
  if (iErr == 0) waitpid(iPid, &iStatus, 0);
  cOut = ReadFile(cLog);
  unlink(cLog);
  if (iErr != 0) return -1;
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

// Renders an EPS file with Ghostscript; any PostScript error fails the test.
inline void Render(const fs::path& cEps, const fs::path& cOut, const char* cDevice) {
  std::string cLog;
  int iRc = Run(
      {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop",
       std::string("-sDEVICE=") + cDevice, "-r72", "-sOutputFile=" + cOut.string(), cEps.string()},
      cLog);
  EXPECT_EQ(0, iRc) << cEps << ": " << cLog;
  EXPECT_EQ(std::string::npos, cLog.find("Error")) << cEps << ": " << cLog;
}

inline void ExpectValidEps(const fs::path& cEps) { Render(cEps, cEps.string() + ".png", "png16m"); }

struct Image {
  int iW = 0, iH = 0;
  std::vector<uint8_t> cRgb;  // rows top down, 3 bytes a pixel
};

inline bool ReadPpm(const fs::path& p, Image& s) {
  std::string c = ReadFile(p);
  std::istringstream in(c);
  // The header: magic, width, height, maximum, each maybe after "#" comments.
  auto Word = [&in]() {
    std::string w;
    while (in >> w && w[0] == '#') std::getline(in, w);
    return w;
  };
  if (Word() != "P6") return false;
  s.iW = std::atoi(Word().c_str());
  s.iH = std::atoi(Word().c_str());
  if (Word() != "255") return false;
  in.get();
  std::size_t n = static_cast<std::size_t>(s.iW) * s.iH * 3;
  s.cRgb.resize(n);
  in.read(reinterpret_cast<char*>(s.cRgb.data()), static_cast<std::streamsize>(n));
  return static_cast<std::size_t>(in.gcount()) == n;
}

inline uint32_t Crc32(const uint8_t* p, std::size_t n, uint32_t c = 0xFFFFFFFFu) {
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c;
}

inline void Put32(std::vector<uint8_t>& v, uint32_t u) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(u >> s));
}

inline uint32_t Get32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void Chunk(std::vector<uint8_t>& cOut, const char* cType,
                  const std::vector<uint8_t>& cData) {
  Put32(cOut, static_cast<uint32_t>(cData.size()));
  std::vector<uint8_t> c(cType, cType + 4);
  c.insert(c.end(), cData.begin(), cData.end());
  cOut.insert(cOut.end(), c.begin(), c.end());
  Put32(cOut, Crc32(c.data(), c.size()) ^ 0xFFFFFFFFu);
}

// An 8-bit RGB PNG, filter 0 on every row, deflated by zlib.
inline void WritePng(const fs::path& p, const Image& s) {
  std::vector<uint8_t> cRaw;
  for (int y = 0; y < s.iH; ++y) {
    cRaw.push_back(0);
    auto it = s.cRgb.begin() + static_cast<std::ptrdiff_t>(y) * s.iW * 3;
    cRaw.insert(cRaw.end(), it, it + s.iW * 3);
  }
  uLongf nZ = compressBound(static_cast<uLong>(cRaw.size()));
  std::vector<uint8_t> cZ(nZ);
  if (compress2(cZ.data(), &nZ, cRaw.data(), static_cast<uLong>(cRaw.size()), 9) != Z_OK) {
    ADD_FAILURE() << "cannot compress " << p;
    return;
  }
  cZ.resize(nZ);
  std::vector<uint8_t> cPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> cHdr;
  Put32(cHdr, static_cast<uint32_t>(s.iW));
  Put32(cHdr, static_cast<uint32_t>(s.iH));
  cHdr.insert(cHdr.end(), {8, 2, 0, 0, 0});
  Chunk(cPng, "IHDR", cHdr);
  Chunk(cPng, "IDAT", cZ);
  Chunk(cPng, "IEND", {});
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(cPng.data()), static_cast<std::streamsize>(cPng.size()));
}

// Reads an 8-bit RGB PNG with filter 0 on every row, as WritePng writes
// them; false for anything else.
inline bool ReadPng(const fs::path& p, Image& s) {
  std::string c = ReadFile(p);
  const auto* u = reinterpret_cast<const uint8_t*>(c.data());
  if (c.size() < 8 || u[0] != 0x89 || c.compare(1, 3, "PNG") != 0) return false;
  std::vector<uint8_t> cZ;
  for (std::size_t i = 8; i + 12 <= c.size();) {
    uint32_t n = Get32(u + i);
    std::string cType = c.substr(i + 4, 4);
    if (i + 12 + n > c.size()) return false;
    if (cType == "IHDR") {
      s.iW = static_cast<int>(Get32(u + i + 8));
      s.iH = static_cast<int>(Get32(u + i + 12));
      if (u[i + 16] != 8 || u[i + 17] != 2 || u[i + 20] != 0) return false;
    } else if (cType == "IDAT") {
      cZ.insert(cZ.end(), u + i + 8, u + i + 8 + n);
    }
    i += 12 + n;
  }
  const std::size_t nRow = static_cast<std::size_t>(s.iW) * 3 + 1;
  std::vector<uint8_t> cRaw(nRow * static_cast<std::size_t>(s.iH));
  uLongf nRaw = static_cast<uLongf>(cRaw.size());
  if (uncompress(cRaw.data(), &nRaw, cZ.data(), static_cast<uLong>(cZ.size())) != Z_OK ||
      nRaw != cRaw.size())
    return false;
  s.cRgb.clear();
  for (int y = 0; y < s.iH; ++y) {
    if (cRaw[y * nRow] != 0) return false;
    s.cRgb.insert(s.cRgb.end(), cRaw.begin() + static_cast<std::ptrdiff_t>(y * nRow + 1),
                  cRaw.begin() + static_cast<std::ptrdiff_t>((y + 1) * nRow));
  }
  return true;
}

// Renders cEps and compares it with tests/data/graphics/NAME.ref.png: at most
// iMaxBad pixels may differ by more than 48 in a channel. On failure NAME.diff.png
// (differing pixels red over a faint copy of the reference) is left in cDiffDir.
// HV_UPDATE_GOLDEN=1 writes the reference instead.
inline void ExpectPixels(const fs::path& cEps, const std::string& cName, const fs::path& cDiffDir,
                         int iMaxBad) {
  const fs::path cPpm = cEps.string() + ".ppm";
  Render(cEps, cPpm, "ppmraw");
  Image sGot;
  ASSERT_TRUE(ReadPpm(cPpm, sGot)) << cPpm;
  const char* cData = EnvPath("HV_TEST_DATA");
  ASSERT_NE(nullptr, cData);
  const fs::path cRef = fs::path(cData) / "graphics" / (cName + ".ref.png");
  const char* cUpd = std::getenv("HV_UPDATE_GOLDEN");
  if (cUpd != nullptr && std::string(cUpd) == "1") {
    WritePng(cRef, sGot);
    return;
  }
  Image sRef;
  ASSERT_TRUE(ReadPng(cRef, sRef)) << cRef;
  ASSERT_EQ(sRef.iW, sGot.iW);
  ASSERT_EQ(sRef.iH, sGot.iH);
  Image sDiff = sRef;
  int iBad = 0;
  for (std::size_t i = 0; i < sRef.cRgb.size(); i += 3) {
    bool bBad = false;
    for (int k = 0; k < 3; ++k) bBad |= std::abs(sRef.cRgb[i + k] - sGot.cRgb[i + k]) > 48;
    iBad += bBad;
    for (int k = 0; k < 3; ++k)
      sDiff.cRgb[i + k] =
          bBad ? (k == 0 ? 255 : 0) : static_cast<uint8_t>(192 + sRef.cRgb[i + k] / 4);
  }
  if (iBad > iMaxBad) {
    const fs::path cOut = cDiffDir / (cName + ".diff.png");
    WritePng(cOut, sDiff);
    ADD_FAILURE() << iBad << " pixels differ from " << cRef << "; see " << cOut;
  }
}

// The resolution the figures are compared at (the PNG figure's default).
inline constexpr int kFigDpi = 150;

// Reads any PNG file that cairo reads (the figures themselves, converter
// output with alpha) as RGB over white.
inline bool ReadPngAny(const fs::path& p, Image& s) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> pS(
      cairo_image_surface_create_from_png(p.c_str()), &cairo_surface_destroy);
  if (cairo_surface_status(pS.get()) != CAIRO_STATUS_SUCCESS) return false;
  const cairo_format_t iFmt = cairo_image_surface_get_format(pS.get());
  if (iFmt != CAIRO_FORMAT_RGB24 && iFmt != CAIRO_FORMAT_ARGB32) return false;
  cairo_surface_flush(pS.get());
  s.iW = cairo_image_surface_get_width(pS.get());
  s.iH = cairo_image_surface_get_height(pS.get());
  const int nStride = cairo_image_surface_get_stride(pS.get());
  const unsigned char* pData = cairo_image_surface_get_data(pS.get());
  s.cRgb.clear();
  for (int y = 0; y < s.iH; ++y) {
    for (int x = 0; x < s.iW; ++x) {
      uint32_t u = 0;
      std::memcpy(&u, pData + static_cast<std::ptrdiff_t>(y) * nStride + 4 * x, 4);
      const int a = iFmt == CAIRO_FORMAT_RGB24 ? 255 : static_cast<int>(u >> 24);
      for (int k = 16; k >= 0; k -= 8)  // premultiplied, over white
        s.cRgb.push_back(static_cast<uint8_t>(((u >> k) & 255) + 255 - a));
    }
  }
  return true;
}

// Renders an EPS or PDF file with Ghostscript at kFigDpi, each pixel the
// mean of 4 x 4 pixels rendered at four times the resolution: the share of
// the pixel the drawing covers, as an anti-aliased figure shows it. Any
// Ghostscript error fails the test.
inline bool RenderFine(const fs::path& cIn, Image& s) {
  const fs::path cPng = cIn.string() + ".fine.png";
  std::vector<std::string> cArgs = {"gs",
                                    "-q",
                                    "-dSAFER",
                                    "-dBATCH",
                                    "-dNOPAUSE",
                                    "-sDEVICE=png16m",
                                    "-r" + std::to_string(4 * kFigDpi),
                                    "-dDownScaleFactor=4",
                                    "-sOutputFile=" + cPng.string()};
  if (cIn.extension() == ".eps") cArgs.emplace_back("-dEPSCrop");
  cArgs.push_back(cIn.string());
  std::string cLog;
  EXPECT_EQ(0, Run(cArgs, cLog)) << cIn << ": " << cLog;
  EXPECT_EQ(std::string::npos, cLog.find("Error")) << cIn << ": " << cLog;
  return ReadPngAny(cPng, s);
}

// Compares a figure with the reference in blocks of 3 x 3 pixels: a block
// differs when the mean of a channel differs by more than 48, so that the
// anti-aliasing of two renderers (a pixel more or less along an edge) is
// not counted, while a missing or misplaced line, fill or marker is. The
// sizes may differ by a pixel (a page size rounded up); the common part is
// compared. More than iMaxBad differing blocks fail, leaving NAME.diff.png
// (differing blocks red over a faint copy of the reference) in cDiffDir.
inline void ExpectSameFigure(const Image& sRef, const Image& sGot, const std::string& cName,
                             const fs::path& cDiffDir, int iMaxBad) {
  ASSERT_LE(std::abs(sRef.iW - sGot.iW), 1) << cName;
  ASSERT_LE(std::abs(sRef.iH - sGot.iH), 1) << cName;
  constexpr int k = 3;
  const int w = std::min(sRef.iW, sGot.iW), h = std::min(sRef.iH, sGot.iH);
  Image sDiff{w, h, std::vector<uint8_t>(3 * static_cast<std::size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        sDiff.cRgb[3 * (y * w + x) + c] =
            static_cast<uint8_t>(192 + sRef.cRgb[3 * (y * sRef.iW + x) + c] / 4);
  int iBad = 0;
  for (int by = 0; by + k <= h; by += k) {
    for (int bx = 0; bx + k <= w; bx += k) {
      int dSum[3] = {0, 0, 0};
      for (int y = by; y < by + k; ++y)
        for (int x = bx; x < bx + k; ++x)
          for (int c = 0; c < 3; ++c)
            dSum[c] += sRef.cRgb[3 * (y * sRef.iW + x) + c] - sGot.cRgb[3 * (y * sGot.iW + x) + c];
      bool bBad = false;
      for (int c = 0; c < 3; ++c) bBad |= std::abs(dSum[c]) > 48 * k * k;
      if (!bBad) continue;
      ++iBad;
      for (int y = by; y < by + k; ++y)
        for (int x = bx; x < bx + k; ++x)
          for (int c = 0; c < 3; ++c) sDiff.cRgb[3 * (y * w + x) + c] = c == 0 ? 255 : 0;
    }
  }
  if (iBad > iMaxBad) {
    const fs::path cOut = cDiffDir / (cName + ".diff.png");
    WritePng(cOut, sDiff);
    ADD_FAILURE() << iBad << " blocks of " << cName << " differ; see " << cOut;
  }
}

// A device that accepts every call and draws nothing: the base of the test
// devices that note only the calls a test looks at.
class SilentDevice : public GDevice {
 public:
  int Close(GWDW&, int) override { return 0; }
  int Flush(GWDW&, int) override { return 0; }
  int Polyline(GWDW&, std::span<const double>, bool, int) override { return 0; }
  int FillPolygon(GWDW&, std::span<const double>, int) override { return 0; }
  int Points(GWDW&, std::span<const double>, int) override { return 0; }
  int Curve(GWDW&, std::span<const double>, int) override { return 0; }
  int EllLine(GWDW&, const GARC&, int, int) override { return 0; }
  int EllArea(GWDW&, const GARC&, int, int) override { return 0; }
  int Symbol(GWDW&, std::span<const double>, std::span<const double>, int, double, int) override {
    return 0;
  }
  int SetClip(GWDW&, int, int) override { return 0; }
  int SetColour(GWDW&, int, const double*, int) override { return 0; }
  int SetFunction(GWDW&, int, int) override { return 0; }
  int SetLineWidth(GWDW&, double, int) override { return 0; }
  int SetLineMode(GWDW&, int, int) override { return 0; }
  int SetHatchWidth(GWDW&, double, int) override { return 0; }
  int SetHatchMode(GWDW&, int, int) override { return 0; }
};

// Notes every drawing call as one text line: "L" polyline, "F<hmode>" fill,
// "E"/"A<closure>" ellipse outline/fill, with points rounded to 1e-5 cm.
class TextLogDevice final : public SilentDevice {
 public:
  std::string cLog;
  int nFlush = 0;

  int Flush(GWDW&, int) override {
    ++nFlush;
    return 0;
  }
  int Polyline(GWDW&, std::span<const double> d, bool, int) override { return Note("L", d); }
  int FillPolygon(GWDW& sW, std::span<const double> d, int) override {
    return Note("F" + std::to_string(sW.attr.hmode), d);
  }
  int EllLine(GWDW&, const GARC& a, int iClose, int) override { return Arc("E", a, iClose); }
  int EllArea(GWDW&, const GARC& a, int iClose, int) override { return Arc("A", a, iClose); }

 private:
  static std::string Num(double v) {
    char c[32];
    std::snprintf(c, sizeof c, "%g", std::round(v * 1e5) / 1e5 + 0.0);
    return c;
  }
  int Note(const std::string& cOp, std::span<const double> d) {
    cLog += cOp;
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) cLog += " " + Num(d[i]) + "," + Num(d[i + 1]);
    cLog += "\n";
    return 0;
  }
  int Arc(const std::string& cOp, const GARC& a, int iClose) {
    cLog += cOp + std::to_string(iClose) + " " + Num(a.dCx) + "," + Num(a.dCy) + " " + Num(a.dRx) +
            "," + Num(a.dRy) + " " + Num(a.dA1) + "," + Num(a.dA2) + "\n";
    return 0;
  }
};

// Scales a 10 x 8 cm window to the given logical limits and axis types (by
// default logical units are cm) over the whole window, and makes it draw on
// a fresh test device of type D that the window owns.
template <class D>
D* ScaleOnDevice(GWDW* pWdw, const double* dLim = nullptr, const int* iAx = nullptr) {
  const double dDefLim[4] = {0, 10, 0, 8}, dFld[4] = {0, 0, 10, 8};
  const int iDefAx[2] = {1, 1};
  EXPECT_EQ(0,
            _GScale(pWdw, dLim != nullptr ? dLim : dDefLim, iAx != nullptr ? iAx : iDefAx, 2, 1));
  EXPECT_EQ(0, _GScale(pWdw, dFld, nullptr, 0, 2));
  EXPECT_EQ(0, _GScale(pWdw, nullptr, nullptr, 0, 0));
  auto pDev = std::make_unique<D>();
  D* p = pDev.get();
  pWdw->pDev = std::move(pDev);
  return p;
}

// A fresh library handle and a scratch directory that is also TMPDIR, so
// that temporary output files can be watched.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cTmpl[] = "/tmp/hvgraphXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(cTmpl));
    cDir = cTmpl;
    const char* c = std::getenv("TMPDIR");
    cOldTmp = c != nullptr ? c : "";
    bHadTmp = c != nullptr;
    setenv("TMPDIR", cDir.c_str(), 1);
    _pGHd = nullptr;
    ASSERT_EQ(0, _GInit(nullptr, 0));
  }
  void TearDown() override {
    _GTerm(_pGHd, 0);
    _pGHd = nullptr;
    if (bHadTmp) {
      setenv("TMPDIR", cOldTmp.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    if (!HasFailure()) fs::remove_all(cDir);
  }
  std::string Path(const std::string& cName) const { return (cDir / cName).string(); }
  // Names in the scratch directory (the temporary output files of a queue).
  std::vector<std::string> Listing() const {
    std::vector<std::string> c;
    for (const auto& e : fs::directory_iterator(cDir)) c.push_back(e.path().filename().string());
    return c;
  }
  GWDW* OpenPS(const std::string& cFile, int iFlags = 0, double w = 10, double h = 8) {
    const double d[4] = {0, 0, w, h};
    int iRc = 1;
    GWDW* p = _GOpnWdw(Path(cFile).c_str(), "w", d, G_CM | iFlags, &iRc);
    EXPECT_EQ(0, iRc);
    return p;
  }

  // A 10 x 8 cm window "n.ps" with the given logical limits and axis types
  // (by default logical units are cm), drawing on a fresh test device of
  // type D that the window owns. The window goes to pWdw.
  template <class D>
  D* OpenOnDevice(GWDW*& pWdw, const double* dLim = nullptr, const int* iAx = nullptr,
                  int iFlags = 0) {
    pWdw = OpenPS("n.ps", iFlags);
    return pWdw == nullptr ? nullptr : ScaleOnDevice<D>(pWdw, dLim, iAx);
  }

  fs::path cDir;
  std::string cOldTmp;
  bool bHadTmp = false;
};

// A recording lpr first on PATH: it writes its arguments and, for the
// queue "bad", fails with status 3.
class LprTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    cBin = cDir / "bin";
    fs::create_directory(cBin);
    std::ofstream(cBin / "lpr") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> "
                                << (cDir / "lpr.log").string() << "\n"
                                << "[ \"$1\" = -Pbad ] && exit 3\nexit 0\n";
    fs::permissions(cBin / "lpr", fs::perms::owner_all);
    cOldPath = std::getenv("PATH");
    setenv("PATH", (cBin.string() + ":" + cOldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", cOldPath.c_str(), 1);
    GraphicsTest::TearDown();
  }
  fs::path cBin;
  std::string cOldPath;
};

}  // namespace hv::gtest
