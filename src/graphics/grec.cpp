// Recording and replay: the only code that knows the record format. A
// recording is a sequence of records, each a header of three native ints
// (opcode, flags or argument word, total length including the header) and a
// payload of cm coordinates and values. A copy replays the records through
// the same drawing calls on a new window, scaled to fit a page.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/graphics_impl.h"
#include "util/trace.h"

namespace hv {

bool GRecWants(const GWDW& sW, int iFlags, bool bCoord) {
  if (!sW.record || (sW.flags & G_RECORD) == 0 || (iFlags & G_NORECORD) != 0) return false;
  return !bCoord || (iFlags & (G_LOGICAL | G_CM)) != 0;
}

int GRecPut(GWDW& sW, int iOp, int iWord, std::initializer_list<std::span<const std::byte>> lParts,
            int iFlags) {
  std::FILE* pF = sW.record.get();
  if (pF == nullptr) return 0;
  std::size_t nLen = 3 * sizeof(int);
  for (const auto& s : lParts) nLen += s.size();
  const int iHead[3] = {iOp, iWord, static_cast<int>(nLen)};
  // One write a record: a display records every drawing call, and the
  // stream's per-call cost showed in the display's time.
  bool bOk = true;
  std::byte cSmall[256];
  if (nLen <= sizeof cSmall) {
    std::memcpy(cSmall, iHead, sizeof iHead);
    std::size_t i = sizeof iHead;
    for (const auto& s : lParts) {
      if (!s.empty()) std::memcpy(cSmall + i, s.data(), s.size());
      i += s.size();
    }
    bOk = std::fwrite(cSmall, 1, nLen, pF) == nLen;
  } else {
    bOk = std::fwrite(iHead, sizeof iHead, 1, pF) == 1;
    for (const auto& s : lParts)
      if (bOk && !s.empty()) bOk = std::fwrite(s.data(), 1, s.size(), pF) == s.size();
  }
  if (bOk) return 0;
  // A recording with a record missing would replay wrongly: it goes.
  const std::string cWhy = "recording of " + sW.name + " (" + std::strerror(errno) + ")";
  sW.record.reset();
  sW.flags &= ~G_RECORD;
  if ((iFlags & G_QUIET) == 0) _Gerrmsg(cWhy.c_str(), GErr(kGErrWrite));
  return GErr(kGErrWrite);
}

void GRecStart(GWDW& sW, const double dLimits[4]) {
  sW.record.reset(std::tmpfile());
  if (!sW.record) {
    sW.flags &= ~G_RECORD;
    return;
  }
  (void)std::setvbuf(sW.record.get(), nullptr, _IOFBF, 1 << 18);
  (void)GRecPut(sW, kGRecOpen, sW.flags, {GBytes(dLimits, 4)}, 0);
}

namespace {

// Puts the recording back at its end on every way out, so that drawing on
// the source window goes on appending.
struct AtEnd {
  std::FILE* pF;
  ~AtEnd() { std::fseek(pF, 0, SEEK_END); }
};

std::vector<double> Doubles(const std::vector<std::byte>& cBuf, std::size_t iFrom,
                            std::size_t nCount) {
  std::vector<double> d(nCount);
  if (nCount > 0) std::memcpy(d.data(), cBuf.data() + iFrom, nCount * sizeof(double));
  return d;
}

int IntAt(const std::vector<std::byte>& cBuf, std::size_t iFrom) {
  int i = 0;
  std::memcpy(&i, cBuf.data() + iFrom, sizeof i);
  return i;
}

// One record: iHead gets opcode, word and length, cBuf the payload. 0, 1 at
// the end of the recording, or GErr(kGErrSystem) for a read error or a
// record cut short.
int ReadRecord(std::FILE* pF, int iHead[3], std::vector<std::byte>& cBuf) {
  const std::size_t nGot = std::fread(iHead, sizeof(int), 3, pF);
  if (nGot == 0 && std::feof(pF)) return 1;
  if (nGot != 3 || iHead[2] < 12) return GErr(kGErrSystem);
  const std::size_t nPay = static_cast<std::size_t>(iHead[2]) - 12;
  cBuf.resize(nPay);
  if (nPay > 0 && std::fread(cBuf.data(), 1, nPay, pF) != nPay) return GErr(kGErrSystem);
  return 0;
}

// The copy's window from the opening record (limits x, y, width, height in
// cm), shrunk by g to fit dPage when one is given; g is never above 1.
GWDW* OpenCopy(const std::vector<std::byte>& cBuf, const char* cDevice, const char* cName,
               const double* dPage, int iFlags, double& g, int& rc) {
  if (cBuf.size() < 4 * sizeof(double)) {
    rc = GErr(kGErrSystem);
    return nullptr;
  }
  const std::vector<double> d = Doubles(cBuf, 0, 4);
  int iOpen = (iFlags & ~0xFF) | G_CM;
  g = 1;
  if (dPage != nullptr) {
    double dPlot[2] = {d[2], d[3]}, dFac[2] = {1, 1};
    iOpen = _GOptSize(dPage, dPlot, dFac, iOpen);
    g = std::min({dFac[0], dFac[1], 1.0});
  }
  const double dLim[4] = {d[0], d[1], g * d[2], g * d[3]};
  return _GOpnWdw(cDevice, cName, dLim, iOpen, &rc);
}

// Repeats one recorded call on pW, lengths scaled by g. Drawing failures are
// the copy's own and do not end it (the device has reported them); a record
// too short for its opcode or a plot field that cannot be set does.
int Replay(GWDW* pW, int iOp, int iWord, const std::vector<std::byte>& cBuf, double g, int iSub) {
  const std::size_t nPay = cBuf.size(), nDbl = nPay / sizeof(double);
  switch (iOp) {
    case kGRecArea:
    case kGRecLine:
    case kGRecPoint:
    case kGRecCurve: {
      std::vector<double> d = Doubles(cBuf, 0, nDbl);
      for (double& v : d) v *= g;
      const int n = static_cast<int>(nDbl / 2);
      if (iOp == kGRecArea) (void)_GArea(pW, d.data(), n, iWord);
      if (iOp == kGRecLine) (void)_GLine(pW, d.data(), n, iWord);
      if (iOp == kGRecPoint) (void)_GPoint(pW, d.data(), n, iWord);
      if (iOp == kGRecCurve) (void)_GCurve(pW, d.data(), n, iWord);
      return 0;
    }
    case kGRecEllArea:
    case kGRecEllLine: {
      std::vector<double> d = Doubles(cBuf, 0, nDbl);
      for (std::size_t i = 0; i < std::min<std::size_t>(4, d.size()); ++i) d[i] *= g;
      const int iCount = static_cast<int>(nDbl / 2);
      if (iOp == kGRecEllArea) (void)_GEllArea(pW, d.data(), iCount, iWord);
      if (iOp == kGRecEllLine) (void)_GEllLine(pW, d.data(), iCount, iWord);
      return 0;
    }
    case kGRecColour: {
      if (nDbl < 3) return GErr(kGErrSystem);
      GFXATTR a;
      const std::vector<double> d = Doubles(cBuf, 0, 3);
      std::copy(d.begin(), d.end(), a.rgb);
      a.cmode = iWord;
      (void)_GGfxAttrSet(pW, &a, G_ATTR_RGB | iSub);
      return 0;
    }
    case kGRecFct: {
      GFXATTR a;
      a.fct = iWord;
      (void)_GGfxAttrSet(pW, &a, G_ATTR_FCT | iSub);
      return 0;
    }
    case kGRecClip:
      (void)_GClpRct(pW, nullptr, iWord);
      return 0;
    case kGRecSymbol: {
      if (nPay < 24) return GErr(kGErrSystem);
      const int iMarker = IntAt(cBuf, 0);
      const std::vector<double> dPar = Doubles(cBuf, 8, 2);
      const std::size_t n = (nPay - 24) / 24;
      std::vector<double> dPts = Doubles(cBuf, 24, 2 * n);
      std::vector<double> dSz = Doubles(cBuf, 24 + 16 * n, n);
      for (double& v : dPts) v *= g;
      for (double& v : dSz) v *= g;
      (void)_GSymbol(pW, dPts.data(), dSz.data(), iMarker, static_cast<int>(n), iWord, dPar[0],
                     dPar[1] * g);
      return 0;
    }
    case kGRecField: {
      if (nDbl < 4) return GErr(kGErrSystem);
      std::vector<double> d = Doubles(cBuf, 0, 4);
      for (double& v : d) v *= g;
      if (int iRc = _GScale(pW, d.data(), nullptr, 0, iWord); iRc != 0) return iRc;
      return _GScale(pW, nullptr, nullptr, 0, iSub);
    }
    case kGRecLWidth:
    case kGRecHWidth: {
      if (nDbl < 1) return GErr(kGErrSystem);
      const double w = Doubles(cBuf, 0, 1)[0] * g;
      (void)(iOp == kGRecLWidth ? _GLWidth(pW, iSub, w) : _GHWidth(pW, iSub, w));
      return 0;
    }
    case kGRecLMode:
    case kGRecHMode: {
      if (nPay < sizeof(int)) return GErr(kGErrSystem);
      const int m = IntAt(cBuf, 0);
      (void)(iOp == kGRecLMode ? _GLMode(pW, m, iSub) : _GHMode(pW, m, iSub));
      return 0;
    }
    case kGRecFlush:
      (void)_GFlush(pW, iWord);
      return 0;
    default:  // unknown records are skipped
      return 0;
  }
}

}  // namespace

GWDW* _GCopy(GWDW* pSrc, const char* cDevice, const char* cName, const double* dPage, int iFlags,
             int* pRc) {
  TraceScope sTr("gcopy(_GCopy)", iFlags);
  int iDummy = 0;
  int& rc = pRc != nullptr ? *pRc : iDummy;
  if (pSrc == nullptr) {
    rc = GErr(kGErrHandle);
    return nullptr;
  }
  if (cDevice == nullptr || cName == nullptr) {
    rc = GErr(kGErrAddress);
    return nullptr;
  }
  if (!pSrc->record) {
    rc = GErr(kGErrNoRecording);
    return nullptr;
  }
  // Opening the copy under the source's own name would close the source.
  const std::string cCopy(SkipBlanks(cName));
  if (pSrc->name == cCopy) {
    rc = GErr(kGErrName);
    return nullptr;
  }
  std::FILE* pF = pSrc->record.get();
  // Records still in the buffer must reach the file before it is read back.
  if (std::fflush(pF) != 0) {
    rc = GErr(kGErrWrite);
    return nullptr;
  }
  AtEnd sEnd{pF};
  std::rewind(pF);

  const int iSub = iFlags & (G_TRACE | G_QUIET);
  double g = 1;
  GWDW* pNew = nullptr;
  std::vector<std::byte> cBuf;
  auto Fail = [&](int iRc) -> GWDW* {
    if (pNew != nullptr) (void)_GClsWdw(cCopy.c_str(), iSub | G_QUIET);
    rc = iRc;
    return nullptr;
  };
  for (;;) {
    int iHead[3];
    const int iRead = ReadRecord(pF, iHead, cBuf);
    if (iRead == 1) break;
    if (iRead != 0) return Fail(iRead);
    if (iHead[0] == kGRecOpen) {
      if (pNew != nullptr) return Fail(GErr(kGErrSystem));
      int iRc = 0;
      pNew = OpenCopy(cBuf, cDevice, cCopy.c_str(), dPage, iFlags, g, iRc);
      if (pNew == nullptr) return Fail(iRc);
      continue;
    }
    if (pNew == nullptr) return Fail(GErr(kGErrSystem));  // a recording starts with its window
    if (int iRc = Replay(pNew, iHead[0], iHead[1], cBuf, g, iSub); iRc != 0) return Fail(iRc);
  }
  if (pNew == nullptr) return Fail(GErr(kGErrNoRecording));
  // The copy's device has reported a failed write already; the call fails.
  if (int iRc = _GFlush(pNew, iSub); iRc != 0) return Fail(iRc);
  rc = 0;
  return pNew;
}

}  // namespace hv
