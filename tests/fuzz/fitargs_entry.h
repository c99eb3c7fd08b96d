// Fuzz entry for the argument lists of FDISPLAY and FLIKELIHOOD: the input's
// first byte picks the command (L or l: FLIKELIHOOD, anything else:
// FDISPLAY), the rest is its argument list, decoded and run against a model
// of a polynomial and two Gaussian peaks fitted to 24 points, drawn into a
// PostScript window over x 0..24. The host doubles know the windows "#" and
// "*" (the display), "back" (limits that run backwards) and "far" (beyond
// the plot); the likelihood table goes nowhere, and an ANLID of "bad" makes
// storing fail. Both commands must leave the model as it was. A likelihood
// grid may hold up to 2^24 points, each an evaluation of the model: such an
// input takes minutes in the instrumented build, so run the target with
// libFuzzer's default timeout.
#pragma once

#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "fitcmd/fit.h"
#include "fitcmd/fitcmd.h"
#include "fuzz/fuzz_runtime.h"
#include "graphics/graphics.h"

namespace hv::fuzz {

inline int FitArgsWdw(const char* cName, int iLen, SFITWDW* pOut, int) {
  const std::string c(cName, static_cast<std::size_t>(iLen));
  (void)fitWdwInit(*pOut, 0);
  pOut->nDim = 1;
  pOut->lim[0][0] = 0;
  pOut->lim[0][1] = 24;
  pOut->lim[1][0] = 0;
  pOut->lim[1][1] = 120;
  if (c == "#" || c == "*") return 0;
  if (c == "back" || c == "far") {
    pOut->lim[0][0] = c == "back" ? 20 : 100;
    pOut->lim[0][1] = c == "back" ? 4 : 200;
    return 0;
  }
  return -1;
}

// Accepts any colour and line mode; a width must be a number.
inline int FitArgsAttr(SFITGFXXFER* pTexts, GFXATTR* pOut, int) {
  if (const auto& c = pTexts->cText[kFitGfxWidth]; c) {
    const std::string s(*c);
    char* pEnd = nullptr;
    const double d = std::strtod(s.c_str(), &pEnd);
    if (s.empty() || *pEnd != '\0' || !std::isfinite(d)) return -1;
    pOut->lwidth = d;
  }
  return 0;
}

inline int FitArgsStore(SFITANLXFER* pDest, SFITDATAXFER*, int) {
  return pDest->anl == "bad" ? -1 : 0;
}

inline const char* FitArgsEps() { return "fitargs.eps"; }

// A fresh plot window "fz" over x 0..24, y 0..120 (the file is replaced).
inline int FitArgsWindow() {
  if (_GFndWdw("fz") != nullptr) (void)_GClsWdw("fz", 0);
  const double dWdw[4] = {0, 0, 12, 9}, dLim[4] = {0, 24, 0, 120}, dFld[4] = {1.5, 1.5, 10, 7};
  const int iAx[2] = {1, 1};
  int iRc = 1;
  GWDW* pW = _GOpnWdw(FitArgsEps(), "fz", dWdw, G_CM, &iRc);
  if (pW == nullptr) return iRc != 0 ? iRc : -1;
  if (int i = _GScale(pW, dLim, iAx, 2, 1); i != 0) return i;
  if (int i = _GScale(pW, dFld, nullptr, 0, 2); i != 0) return i;
  return _GScale(pW, nullptr, nullptr, 0, 0);
}

// Re-registers the two commands, so that an R default one input set (NPTS)
// does not carry over to the next.
inline int FitArgsCommands() {
  sCMD.lCmds.remove_if(
      [](const SCMDITEM& s) { return s.cname == "FDISPLAY" || s.cname == "FLIKELIHOOD"; });
  if (int iRc = _cmddef(cFDisplayDef, fitCmdDisp, 0); iRc != 0) return iRc;
  return _cmddef(cFLikeDef, fitCmdLike, 0);
}

// After _cmdinit, with the working directory a private one: the graphics
// library, the fit commands, the host doubles, the data, the model and its
// fit. The registry keeps only FDISPLAY and FLIKELIHOOD.
inline int FitArgsSetup() {
  if (_pGHd == nullptr && _GInit(nullptr, 0) != 0) return -1;
  if (int iRc = fitInit(0); iRc != 0) return iRc;
  sFit.wdw = FitArgsWdw;
  sFit.gfxattr = FitArgsAttr;
  sFit.likestore = FitArgsStore;
  sFit.wdwname = "fz";
  if (int iRc = FitArgsWindow(); iRc != 0) return iRc;
  sFit.shownwdw = GWdwRef(_GFndWdw("fz"));
  std::vector<double> x(24), y(24), e(24);
  for (int i = 0; i < 24; ++i) {
    x[i] = i + 0.5;
    y[i] = 5 + 0.2 * i + 80 * std::exp(-0.5 * std::pow((x[i] - 8) / 1.5, 2)) +
           40 * std::exp(-0.5 * std::pow((x[i] - 16) / 2, 2)) + std::sin(3.7 * i);
    e[i] = std::sqrt(y[i]);
  }
  if (int iRc = fitDataBuild({.x = x, .y = y, .ylo = e, .yhi = e}, sFit.data, 0); iRc != 0)
    return iRc;
  for (const char* c : {"fpol 1", "FLAST /keep", "FPEAKS 2 /fwhm(4) /nodisplay",
                        "FIT /nodisplay /iterations(50)", "FPARAMETERS 1,4 /eon"}) {
    if (int iRc = _cmddec(c, kCmdDecQuiet); iRc != 0) return iRc;
  }
  if (sFit.fctblk.nf != 2 || sFit.fitdata.nn != 24) return -2;
  sCMD.lCmds.remove_if(
      [](const SCMDITEM& s) { return s.cname != "FDISPLAY" && s.cname != "FLIKELIHOOD"; });
  return 0;
}

// The model's parameters and their state, to see that a command kept them.
inline std::vector<double> FitArgsModel() {
  std::vector<double> v;
  for (int g = 1; g <= sFit.fctblk.np; ++g) {
    SFITPAR p;
    if (fitFctBlkParGetByNum(sFit.fctblk, g, p, kFlgQuiet) != 0) return {};
    v.insert(v.end(), {p.val, p.lim[0], p.lim[1], static_cast<double>(p.flag),
                       static_cast<double>(p.reftyp), p.refval});
  }
  return v;
}

// Returns 0 when the model stayed as it was, 1 when the command changed it.
inline int FitArgsEntry(const uint8_t* pData, std::size_t nSize) {
  ResetSession();
  if (FitArgsCommands() != 0) return 2;
  // A long run draws a great deal: the window starts afresh now and then.
  struct stat sSt {};
  if (::stat(FitArgsEps(), &sSt) == 0 && sSt.st_size > (16 << 20) && FitArgsWindow() != 0) return 2;
  const std::string cIn(reinterpret_cast<const char*>(pData), nSize);
  const bool bLike = !cIn.empty() && (cIn[0] == 'L' || cIn[0] == 'l');
  const std::string cLine =
      std::string(bLike ? "FLIKELIHOOD " : "FDISPLAY ") + (cIn.empty() ? "" : cIn.substr(1));
  const std::vector<double> vBefore = FitArgsModel();
  (void)_cmddec(cLine.c_str(), kCmdDecQuiet);
  const int iRc = FitArgsModel() == vBefore ? 0 : 1;
  ResetSession();
  return iRc;
}

}  // namespace hv::fuzz
