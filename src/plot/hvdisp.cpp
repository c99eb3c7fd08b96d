// The display commands gdisp, gplot and gover (HVdisp): merge the parameter
// sets, rebin, find the axis ranges, lay the plot out and fit it onto the
// page, open (or, for gover, find) the plot window, set up the scale and draw
// grid, data, elements, axes, title, text items, description, frame and
// header in that order.
//
// Everything that can refuse the display (parameters, axis colour, ranges a
// scale cannot show) is checked before the window is opened: a display that
// fails leaves the previous window and its file as they were.
//
// With an image in the session (gimage) the window is the image's size in
// pixels, and instead of data the image is shown and the user drags the
// plot frame on it (HVimgprc); the rest of the plot is then drawn in that
// frame.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "cmd/cmd.h"
#include "cmd/prtcl.h"
#include "graphics/gaxis.h"
#include "plot/hvattr.h"
#include "plot/hvcmd.h"
#include "plot/hvcut.h"
#include "plot/hvdraw.h"
#include "plot/hverrmsg.h"
#include "plot/hvfitcb.h"
#include "plot/hvh2.h"
#include "plot/hvkey.h"
#include "plot/hvsess.h"
#include "util/strings.h"
#include "util/trace.h"
#include "util/unset.h"

namespace hv {
namespace {

// Handler arguments before the display parameter items.
enum : std::size_t {
  kDispArgAnlid,
  kDispArgSwitch,
  kDispArgCheck,
  kDispArgPalette,  // $DUMMY of gover
  kDispArgCount
};

enum : int { kDispGdisp = 1, kDispGplot = 2, kDispGover = 3 };

// Sides of the frame, in the order of the AXES keys.
enum : int { kSideDown, kSideUp, kSideLeft, kSideRight, kSideCount };

constexpr double kHeadSize = 0.1875;  // header text height, cm
constexpr int kMaxFitTries = 100;     // page fits before the scale is taken as it is
constexpr int kMaxTitleShrink = 6;

// A failure that has been reported already (hvdraw.h): the graphics
// library's codes are printed with its own messages where they happen.
constexpr int kReported = kHvDrawReported;
int GFail(int iRc) { return HVGfxFail("hvdisp", iRc); }

double Or(const SHVPAR& p, int i, double dDef) { return IsSet(p.dV[i]) ? p.dV[i] : dDef; }

// Why a scale of type iScale (0 lin, 1 log, 2 sqrt, 3 reciprocal) cannot
// show lo..hi on the axis c ('x' or 'y'), with what the user can give
// instead; empty when it can. These are the conditions the logical set-up
// of a window checks, and a width that does not overflow. The texts name
// the range as given, dGiven, before SPACE widened it to lo..hi.
std::string RangeWhy(char c, double lo, double hi, int iScale, const double dGiven[2]) {
  const double g0 = dGiven[0], g1 = dGiven[1];
  auto TooLarge = [&] {
    return Format("%c range %G..%G is too large to show: give /%cmin(...) and /%cmax(...)", c, g0,
                  g1, c, c);
  };
  if (!(lo > -DBL_MAX && lo < DBL_MAX && hi > -DBL_MAX && hi < DBL_MAX)) return TooLarge();
  if (iScale == 1 && (lo <= 0 || hi <= 0))
    return Format("%c range includes values <= 0 on a logarithmic axis: give /%cmin(...) or /%clin",
                  c, c, c);
  if (iScale == 2 && (lo < 0 || hi < 0))
    return Format("%c range includes values < 0 on a square-root axis: give /%cmin(...) or /%clin",
                  c, c, c);
  if (iScale == 3 && !((lo > 0 && hi > 0) || (lo < 0 && hi < 0)))
    return Format(
        "%c range includes 0 on a reciprocal axis: give /%cmin(...) and /%cmax(...) of "
        "one sign, or /%clin",
        c, c, c, c);
  if (!(lo < hi))
    return Format(
        "%c minimum %G is not below the maximum %G: give /%cmin(...) less than "
        "/%cmax(...)",
        c, g0, g1, c, c);
  if (!std::isfinite(hi - lo) || (iScale == 1 && !std::isfinite(std::log10(hi) - std::log10(lo))))
    return TooLarge();
  if (iScale == 3 && !(lo * hi > 0 && std::isfinite(1 / lo) && std::isfinite(1 / hi) &&
                       std::isfinite(1 / lo - 1 / hi) && 1 / lo != 1 / hi))
    return Format(
        "%c range %G..%G is too close to 0 for a reciprocal axis: give /%cmin(...) and "
        "/%cmax(...), or /%clin",
        c, g0, g1, c, c, c);
  return {};
}

int AxisDraw(int iScale, GWDW* pW, GAXIS* pAx, int iFlags) {
  switch (iScale) {
    case 1:
      return _GAxLog(pW, pAx, iFlags);
    case 2:
      return _GAxSqrt(pW, pAx, iFlags);
    case 3:
      return _GAxRecip(pW, pAx, iFlags);
    default:
      return _GAxLin(pW, pAx, iFlags);
  }
}

int AxisTics(int iScale, GAXTIC* pTic, int iFlags) {
  switch (iScale) {
    case 1:
      return _GAxLogTic(pTic, iFlags);
    case 2:
      return _GAxSqrtTic(pTic, iFlags);
    case 3:
      return _GAxRecipTic(pTic, iFlags);
    default:
      return _GAxLinTic(pTic, iFlags);
  }
}

// AXES: the sides named ("d", "u", "l", "r" or "down", "up", "left",
// "right", any case), each optionally followed by "(num)" or "(nonum)"; the
// earliest key in the rest of the text is taken each time. Empty: all four.
struct SSIDES {
  bool bOn[kSideCount] = {false, false, false, false};
  int iNum[kSideCount] = {-1, -1, -1, -1};  // -1 as the side's default
};

SSIDES ParseAxes(const std::string& cAxes) {
  SSIDES s;
  std::string c;
  for (char ch : cAxes) c += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (c.find_first_not_of(' ') == std::string::npos) {
    for (bool& b : s.bOn) b = true;
    return s;
  }
  static const char* const cKeys[kSideCount][2] = {
      {"down", "d"}, {"up", "u"}, {"left", "l"}, {"right", "r"}};
  std::size_t i = 0;
  while (i < c.size()) {
    std::size_t iBest = std::string::npos, nBest = 0;
    int iSide = -1;
    for (int k = 0; k < kSideCount; ++k)
      for (const char* cKey : cKeys[k]) {
        const std::size_t j = c.find(cKey, i);
        const std::size_t n = std::strlen(cKey);
        if (j != std::string::npos && (j < iBest || (j == iBest && n > nBest))) {
          iBest = j;
          nBest = n;
          iSide = k;
        }
      }
    if (iSide < 0) break;
    s.bOn[iSide] = true;
    i = iBest + nBest;
    const std::size_t j = c.find_first_not_of(' ', i);
    if (j != std::string::npos && c[j] == '(') {
      const std::size_t e = c.find(')', j);
      std::string cArg = c.substr(j + 1, e == std::string::npos ? std::string::npos : e - j - 1);
      cArg.erase(0, cArg.find_first_not_of(' '));
      cArg.erase(cArg.find_last_not_of(' ') + 1);
      if (cArg == "num") s.iNum[iSide] = 1;
      if (cArg == "nonum") s.iNum[iSide] = 0;
      i = e == std::string::npos ? c.size() : e + 1;
    }
  }
  return s;
}

// The display being built: parameters taken from the current set, the
// layout of one page fit, and what the drawing needs of it.
struct SDISP {
  int iSwitch = kDispGdisp;
  int iTr = 0;
  bool bOver = false;
  bool bDrawn = false;  // the window was opened or drawn into
  int nAxes = 2;
  int iScale[3] = {0, 0, 0};  // scale types 0..3
  int iCode[3] = {1, 1, 1};   // axis codes of the window, negative when reversed
  double dLo[3] = {0, 0, 0}, dHi[3] = {1, 1, 1};
  double dPos[2] = {0, 0}, dRSize[2] = {0, 0};
  double dFormat = 0.7;
  bool bHeader = false;
  std::string cHeader;
  GFXATTR sAxAttr;  // axis colour
  SSIDES sSides;
  bool bTicOut = false;
  // Layout at the current scale.
  double dW = 0, dH = 0;                   // frame
  double dNumH = 0;                        // axis text template height
  double dExt[kSideCount] = {0, 0, 0, 0};  // room outside the frame per side
  GTEXT sTitle;
  bool bTitle = false;
  double dTitleH = 0;
  double dHeadH = 0;  // header height (its extent across its line)
  double dNeed[2] = {0, 0};
  double dOrg[2] = {0, 0};
  SHVKEY sKey;        // the colour key, when KEY asks for one and 2D levels are shown
  double dKeyAt = 0;  // where its room starts, out from its side of the frame
  std::string cWhy;   // why the scale cannot be set up (lines), told after the error
};

// The side of the frame the key stands on.
int KeySide(int iKey) {
  switch (iKey) {
    case kHvKeyLeft:
      return kSideLeft;
    case kHvKeyUp:
      return kSideUp;
    case kHvKeyDown:
      return kSideDown;
    default:
      return kSideRight;
  }
}

// A display refused because its scale cannot be set up, and why.
int ScaleRefused(SDISP& d, std::string cWhy) {
  d.cWhy = std::move(cWhy);
  return HvErr(kHvErrScale);
}

// Sets up the axis of one side over the frame at dOrg: position, direction,
// range, template, and the call flags.
int SideAxis(const SDISP& d, int iSide, GAXIS* pAx) {
  const bool bX = iSide == kSideDown || iSide == kSideUp;
  const int a = bX ? 0 : 1;
  const SHVPAR& p = *sHV.pPar;
  GAXIS& ax = *pAx;
  ax = GAXIS{};
  ax.org[0] = d.dOrg[0] + (iSide == kSideRight ? d.dW : 0);
  ax.org[1] = d.dOrg[1] + (iSide == kSideUp ? d.dH : 0);
  ax.dir[0] = bX ? 1 : 0;
  ax.dir[1] = bX ? 0 : 1;
  ax.tic.lower = d.dLo[a];
  ax.tic.upper = d.dHi[a];
  ax.tic.length = bX ? d.dW : d.dH;
  ax.tic.step = Or(p, kPdTicDist + a, 0);
  ax.text.height = d.dNumH;
  ax.text.spacing = 1;  // room for the decimal point between digits
  ax.text.attr = d.sAxAttr;
  int iF = d.iCode[a] < 0 ? G_AX_REVERSED : 0;
  // Ticks point into the frame (TICIN) or out of it: the +90 degrees side of
  // the bottom and right axes and the -90 degrees side of the others is
  // inside.
  const bool bPlusInside = iSide == kSideDown || iSide == kSideRight;
  if (p.iV[kPiTic + a] != 0) iF |= (bPlusInside != d.bTicOut) ? G_AX_TICK_LEFT : 1;
  const int iNum = d.sSides.iNum[iSide];
  const bool bNum = p.iV[kPiNumber + a] != 0 &&
                    (iNum == 1 || (iNum < 0 && (iSide == kSideDown || iSide == kSideLeft)));
  if (bNum) {
    switch (iSide) {
      case kSideDown:
        iF |= G_AX_NUM_RIGHT | G_AX_CENTRED;
        break;
      case kSideUp:
        iF |= G_AX_NUM_LEFT | G_AX_CENTRED;
        break;
      case kSideLeft:
        iF |= G_AX_NUM_LEFT | G_AX_PERP;
        break;
      default:
        iF |= G_AX_NUM_RIGHT | G_AX_PERP;
        break;
    }
    if (p.iV[kPiReal + a] == 1) iF |= G_AX_DECIMAL;
    const Gstr& sText = iSide == kSideDown ? sHV.sXText : sHV.sYText;
    if ((iSide == kSideDown || iSide == kSideLeft) && sText.text != nullptr)
      if (int iRc = _Gstrdup(&ax.text.text, &sText); iRc != 0) return iRc;
  }
  return iF;
}

// The room the side's axis takes outside the frame (numbers, title, and
// outward ticks), and how far its numbers reach beyond the frame's corners.
// An axis that finds no ticks for its range over its length refuses the
// scale.
int MeasureSide(SDISP& d, int iSide, double* pOut, double* pReach) {
  GAXIS ax;
  const int iF = SideAxis(d, iSide, &ax);
  if (iF < 0) return iF;
  const int a = (iSide == kSideDown || iSide == kSideUp) ? 0 : 1;
  if (int iRc = AxisDraw(d.iScale[a], nullptr, &ax, iF | G_AX_MEASURE | d.iTr); iRc != 0) {
    if (iRc != GErr(kGErrLogLimits) && iRc != GErr(kGErrAxisLength)) return GFail(iRc);
    const char c = "xy"[a];
    return ScaleRefused(d, Format("the %c axis finds no tick marks for %G..%G over %G cm (%s): "
                                  "give /%cticdist(...), other /%cmin(...) and /%cmax(...), or "
                                  "/%clin",
                                  c, d.dLo[a], d.dHi[a], ax.tic.length, _Gerrstr(iRc), c, c, c, c));
  }
  // The outside is the -90 degrees side of the bottom and right axes.
  const bool bMinusOut = iSide == kSideDown || iSide == kSideRight;
  double dOut = bMinusOut ? ax.res[2] : ax.res[3];
  if (d.bTicOut && (iF & G_AX_TICKS) != 0) dOut = std::max(dOut, 0.36 * ax.text.height);
  *pOut = dOut;
  pReach[0] = ax.res[0];
  pReach[1] = ax.res[1];
  return 0;
}

// One layout at sHV.dScale: frame, axis room, title, header, the needed
// page size and the frame origin.
int Layout(SDISP& d) {
  const SHVPAR& p = *sHV.pPar;
  const double s = sHV.dScale;
  const double dAxfac = Or(p, kPdAxfac, 1.0);
  d.dW = 20 * s;
  d.dH = d.dFormat * d.dW;
  if (!(d.dW > 0 && d.dH > 0 && std::isfinite(d.dW) && std::isfinite(d.dH)))
    return ScaleRefused(d, Format("the plot frame of %G x %G cm cannot be drawn: give another "
                                  "/%s(...) or /format(...)",
                                  d.dW, d.dH, d.bOver && p.dV[kPdScrel] > 0 ? "screl" : "scaling"));
  d.dNumH = 0.56 * dAxfac * s * (p.iV[kPiCMode] % 10 == 3 ? 0.1 : 1.0);
  for (double& x : d.dExt) x = 0;
  double dReach[kSideCount][2] = {};
  if (p.iV[kPiAxis] != 0)
    for (int k = 0; k < kSideCount; ++k)
      if (d.sSides.bOn[k])
        if (int iRc = MeasureSide(d, k, &d.dExt[k], dReach[k]); iRc != 0) return iRc;
  // Numbers of the bottom and top axes may reach beyond the frame's sides,
  // those of the left and right axes above and below it.
  for (int k : {kSideDown, kSideUp}) {
    d.dExt[kSideLeft] = std::max(d.dExt[kSideLeft], dReach[k][0]);
    d.dExt[kSideRight] = std::max(d.dExt[kSideRight], dReach[k][1]);
  }
  for (int k : {kSideLeft, kSideRight}) {
    d.dExt[kSideDown] = std::max(d.dExt[kSideDown], dReach[k][0]);
    d.dExt[kSideUp] = std::max(d.dExt[kSideUp], dReach[k][1]);
  }

  // The key stands beyond the axis texts of its side; its labels may reach
  // beyond the frame's ends, into the room of the sides there.
  if (d.sKey.iSide != kHvKeyNone) {
    const int k = KeySide(d.sKey.iSide);
    const bool bVert = k == kSideLeft || k == kSideRight;
    if (int iRc = HVKeyLayout(&d.sKey, bVert ? d.dH : d.dW, d.dNumH, d.iTr); iRc != 0) return iRc;
    d.dKeyAt = d.dExt[k];
    d.dExt[k] += d.sKey.dRoom;
    const int iLow = bVert ? kSideDown : kSideLeft, iHigh = bVert ? kSideUp : kSideRight;
    d.dExt[iLow] = std::max(d.dExt[iLow], d.sKey.dOver[0]);
    d.dExt[iHigh] = std::max(d.dExt[iHigh], d.sKey.dOver[1]);
  }

  d.dTitleH = 0;
  if (d.bTitle) {
    d.sTitle.height = 0.5 * dAxfac * s;
    for (int k = 0; k <= kMaxTitleShrink; ++k) {
      if (int iRc = _GText(nullptr, &d.sTitle, G_TEXT_MEASURE | d.iTr); iRc != 0) return GFail(iRc);
      if (d.sTitle.res[1] <= d.dW || k == kMaxTitleShrink) break;
      d.sTitle.height *= d.dW / d.sTitle.res[1];
    }
    d.dTitleH = d.sTitle.height;
  }

  const double L = d.dExt[kSideLeft] + d.dExt[kSideRight];
  const double Lh = d.dExt[kSideDown] + d.dExt[kSideUp];
  const double H = d.dHeadH;
  auto Need = [&](double dRSize, double dPos, double dRel, double dFrame, double dLab) {
    if (dRSize > 1) return dRSize * dFrame + dLab + 2 * H + 0.2;
    if (dPos > 0) return (dPos + 1) * (dFrame + 2 * H + dLab + 0.2);
    return dFrame * (dRel + 1) + dLab + 2 * H + 0.2;
  };
  d.dNeed[0] = Need(d.dRSize[0], p.dV[kPdXPos], Or(p, kPdXRel, 0), d.dW, L);
  d.dNeed[1] = Need(d.dRSize[1], p.dV[kPdYPos], Or(p, kPdYRel, 0), d.dH, Lh + 1.5 * d.dTitleH);
  return 0;
}

// The header: the user, the date and the plot file for a new plot, a
// comma and the file for an overlay.
std::string HeaderText(bool bOver) {
  const std::string& cFile = sHV.sFile.cPath;
  if (bOver) return "," + cFile;
  const char* cUser = "?";
  if (const passwd* pPw = getpwuid(getuid()); pPw != nullptr && pPw->pw_name != nullptr)
    cUser = pPw->pw_name;
  else if (const char* c = std::getenv("USER"); c != nullptr)
    cUser = c;
  std::string cTime = CmdTimeText();  // 24 characters and a line feed
  // The stroke font has no line feed: the file name follows on the same line.
  if (!cTime.empty() && cTime.back() == '\n') cTime.back() = ' ';
  return std::string(cUser) + " " + cTime + " " + cFile;
}

int TextOf(const std::string& c, GTEXT* pT) {
  if (int iRc = _Gstral(static_cast<long>(c.size()), &pT->text); iRc != 0) return iRc;
  std::memcpy(pT->text.text.get(), c.c_str(), c.size() + 1);
  std::memset(pT->text.mod.get(), 0, c.size() + 1);
  return 0;
}

void Warn(double dScale, bool bRetry) {
  char c[96];
  std::snprintf(c, sizeof c,
                bRetry ? "<W> scaling reduced to %G, retrying..." : "<W> scaling reduced to %G",
                dScale);
  _prtcl(c, kPrtTerm | kPrtFile);
}

class Display {
 public:
  Display(SDISP& d, std::span<void* const> pVal) : d_(d), pVal_(pVal) {}
  int Run();

 private:
  int Prepare();
  int Ranges();
  std::string Device() const;
  int OpenFailed(int iRc, const std::string& cDev);
  int Open(GWDW** ppW);
  int OpenImage(GWDW** ppW);
  int RunImage(GWDW* pW);
  int Scale(GWDW& w);
  int Finish(GWDW& w);
  int Draw(GWDW& w);
  int DrawAxes(GWDW& w);

  SDISP& d_;
  std::span<void* const> pVal_;
  SHVPAR sCmd_ = sHVPInit();
  SHVPAR sAuto_ = sHVPInit();
};

int Display::Prepare() {
  if (int iRc = HVPArg(&sCmd_, d_.iTr, pVal_.subspan(kDispArgCount)); iRc != 0) return iRc;
  if (int iRc = HVPDispMrg(&sCmd_, &sAuto_, d_.bOver, d_.iTr); iRc != 0) return iRc;
  SHVPAR& p = *sHV.pPar;
  const int iPerBin = (sHV.iFlags & kHvPerBin) != 0 ? static_cast<int>(kHvPerBin) : 0;
  for (SHVH2& h : sHV.lH2)
    if (int iRc = HVH2Bin(&h, &p, iPerBin | d_.iTr); iRc != 0) return iRc;
  if (int iRc = HVH2Bin(&sHV.sFitH2, &p, iPerBin | d_.iTr); iRc != 0) return iRc;
  for (SHVH1& h : sHV.lH1)
    if (int iRc = HVH1Bin(&h, &p, iPerBin | d_.iTr); iRc != 0) return iRc;

  // Automatic limits from the data: the 2D blocks' when there are any, else
  // the 1D blocks'.
  const bool b2D = HVH2Any();
  d_.nAxes = b2D ? 3 : 2;
  double dLim[6] = {DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX};
  for (const SHVH2* pH : HVH2Shown())
    if (int iRc = HVH2LimRepr(pH, dLim, d_.iTr); iRc != 0) return iRc;
  for (SHVH1& h : sHV.lH1) {
    if (int iRc = HVH1LimRepr(&h, &p, d_.iTr); iRc != 0) return iRc;
    if (b2D) continue;
    for (int k = 0; k < 4; k += 2) {
      dLim[k] = std::min(dLim[k], h.dLimRepr[k]);
      dLim[k + 1] = std::max(dLim[k + 1], h.dLimRepr[k + 1]);
    }
  }
  for (int a = 0; a < 3; ++a) {
    if (dLim[2 * a] <= dLim[2 * a + 1]) {
      sAuto_.dV[kPdMin + a] = dLim[2 * a];
      sAuto_.dV[kPdMax + a] = dLim[2 * a + 1];
    }
  }
  // Limits alone, so that one from the data gives way to a P: line, a
  // preset or an option.
  const SHVPAR* pLimSrc[] = {&sAuto_, sHV.pParFile.get(), sHV.pParPreset.get(), &sCmd_};
  for (const SHVPAR* pSrc : pLimSrc)
    if (int iRc = HVPLimMrg(pSrc, &p, d_.iTr); iRc != 0) return iRc;
  for (int a = 0; a < 3; ++a) {
    if (p.iV[kPiWindow + a] != 1) continue;
    if (IsSet(sHV.dWdwLim[2 * a])) p.dV[kPdMin + a] = sHV.dWdwLim[2 * a];
    if (IsSet(sHV.dWdwLim[2 * a + 1])) p.dV[kPdMax + a] = sHV.dWdwLim[2 * a + 1];
  }
  for (int a = 0; a < 3; ++a) {
    d_.iScale[a] = std::clamp(p.iV[kPiScale + a], 0, 3);
    const uint32_t iRev = a == 0 ? kHvXReversed : a == 1 ? kHvYReversed : kHvZReversed;
    d_.iCode[a] = ((sHV.iFlags & iRev) != 0 ? -1 : 1) * (d_.iScale[a] + 1);
  }

  d_.dPos[0] = p.dV[kPdXPos] > 0 ? p.dV[kPdXPos] : Or(p, kPdXRel, 0);
  d_.dPos[1] = p.dV[kPdYPos] > 0 ? p.dV[kPdYPos] : Or(p, kPdYRel, 0);
  d_.dRSize[0] = p.dV[kPdXRSize] > 0 ? p.dV[kPdXRSize] : 0;
  d_.dRSize[1] = p.dV[kPdYRSize] > 0 ? p.dV[kPdYRSize] : 0;
  const double dScaling = Or(p, kPdScaling, 1.0);
  if (d_.bOver) {
    sHV.dScale = p.dV[kPdScrel] > 0 ? p.dV[kPdScrel] * sHV.dScaleRef : dScaling;
  } else {
    sHV.dScale = sHV.dScaleRef = dScaling;
  }
  if (!(sHV.dScale > 0) || !std::isfinite(sHV.dScale)) {
    if (d_.bOver && p.dV[kPdScrel] > 0)
      return ScaleRefused(d_, Format("SCREL %G times the plot's scaling %G is too large: give a "
                                     "smaller /screl(...)",
                                     p.dV[kPdScrel], sHV.dScaleRef));
    return ScaleRefused(
        d_,
        Format("scaling %G is not a positive number: give /scaling(...) greater than 0", dScaling));
  }
  const double dSymbol = Or(p, kPdSymbol, 4.0);
  if (!IsSet(p.dV[kPdHetch])) p.dV[kPdHetch] = dSymbol;
  if (!IsSet(p.dV[kPdColumn])) p.dV[kPdColumn] = dSymbol;
  if (!IsSet(p.dV[kPdLineWidth])) p.dV[kPdLineWidth] = 0.1 * dSymbol;

  if (int iRc = Ranges(); iRc != 0) return iRc;

  // On an image the frame the user picks gives FORMAT.
  d_.dFormat = Or(p, kPdFormat, 0.7);
  if (sHV.pImg == nullptr) {
    const bool bAspect = d_.dFormat == 0;
    if (bAspect && d_.dHi[0] > d_.dLo[0])
      d_.dFormat = (d_.dHi[1] - d_.dLo[1]) / (d_.dHi[0] - d_.dLo[0]);
    if (!(d_.dFormat > 0) || !std::isfinite(d_.dFormat)) {
      if (bAspect)
        return ScaleRefused(d_, Format("format 0 takes the aspect of the axis ranges, here %G: "
                                       "give /format(...) greater than 0",
                                       d_.dFormat));
      return ScaleRefused(
          d_, Format("format %G is not a positive number: give /format(...) greater than 0",
                     d_.dFormat));
    }
  }

  d_.bHeader = p.iV[kPiDsName] == 1 && sHV.pImg == nullptr;
  d_.bTicOut = p.iV[kPiTicDir] == 1;
  _GGfxAttrInit(&d_.sAxAttr, 0);
  if (!p.cS[kPsAxColour].empty()) {
    SHVATTR sA;
    const std::string& c = p.cS[kPsAxColour];
    if (int iRc = HVStr2Attr(c.c_str(), static_cast<long>(c.size()), &sA, 0); iRc < 0) {
      HVerrmsg(c, iRc);
      return kReported;
    }
    if (int iRc = HVAttr2GfxAttr(&sA, &d_.sAxAttr, 0); iRc != 0) return iRc;
  }
  // The level lists of the 2D blocks and of the 1D value bands: a CUTS or
  // 2DCOLOUR text they refuse is named once, by the list builder.
  const bool bBands = !sHV.lH1.empty() && p.cS[kPsCuts].find_first_not_of(' ') != std::string::npos;
  if (sHV.pImg == nullptr && (HVH2Any() || bBands)) {
    SHVH2CUT sCut;
    if (HVH2Cut(&p, &sCut, d_.iTr) != 0) return kReported;
  }
  if (sHV.pImg == nullptr)
    if (int iRc = HVKeyMake(&p, &d_.sKey, d_.iTr); iRc != 0) return iRc;
  d_.sSides = ParseAxes(p.cS[kPsAxes]);
  d_.bTitle = p.iV[kPiComment] == 1 && sHV.sTitle.text != nullptr && sHV.sTitle.text[0] != '\0';
  if (d_.bTitle) {
    if (int iRc = _Gstrdup(&d_.sTitle.text, &sHV.sTitle); iRc != 0) return iRc;
    d_.sTitle.spacing = 1;
    d_.sTitle.attr = d_.sAxAttr;
  }
  return 0;
}

// The axis ranges: unset minima, SPACE, and the check that each scale can
// show its range (before a window is opened for it).
int Display::Ranges() {
  const SHVPAR& p = *sHV.pPar;
  for (int a = 0; a < d_.nAxes; ++a) {
    double lo = p.dV[kPdMin + a], hi = p.dV[kPdMax + a];
    const int t = d_.iScale[a];
    if (!IsSet(lo)) lo = (t == 1 || t == 3) ? hi * 1e-6 : 0;
    const double dGiven[2] = {lo, hi};
    if (p.iV[kPiSpace + a] == 1) {
      if (t != 0) {
        lo *= 0.95;
        hi *= 1.05;
      } else {
        double dd = hi - lo;
        if (dd == 0) dd = lo != 0 ? std::fabs(lo) : 1;
        lo -= 0.05 * dd;
        hi += 0.05 * dd;
      }
    }
    d_.dLo[a] = lo;
    d_.dHi[a] = hi;
    if (a >= 2) continue;
    std::string cWhy = RangeWhy("xy"[a], lo, hi, t, dGiven);
    if (cWhy.empty()) continue;
    // A scale type given once stays in force: one that this display's
    // options, the plot file or a preset did not give is an earlier one's.
    const int iSc = kPiScale + a;
    const SHVPAR* pGiver[] = {&sCmd_, sHV.pParFile.get(), sHV.pParPreset.get()};
    const bool bGiven = std::any_of(std::begin(pGiver), std::end(pGiver), [&](const SHVPAR* pS) {
      return pS != nullptr && pS->iV[iSc] != sHVPInit().iV[iSc];
    });
    if (t != 0 && !bGiven) {
      static const char* const cKind[] = {"", "logarithmic", "square-root", "reciprocal"};
      cWhy += Format(
          "\nthe %s %c axis of an earlier display stays in force: /%clin or /auto "
          "go back to a linear one",
          cKind[t], "xy"[a], "xy"[a]);
    }
    return ScaleRefused(d_, std::move(cWhy));
  }
  return 0;
}

// The device of this display: its option, a preset, the plot file's, the
// user's last; "*" (the screen) when none is given.
std::string Display::Device() const { return HVPDispDevice(&sCmd_); }

// Reports a window that could not be opened.
int Display::OpenFailed(int iRc, const std::string& cDev) {
  // A file that cannot be written has been reported by the device.
  if (iRc != GErr(kGErrWrite)) _Gerrmsg(iRc == GErr(kGErrSystem) ? cDev.c_str() : "hvdisp", iRc);
  if (iRc == GErr(kGErrOpenDisplay))
    std::fputs("<I> hvdisp : no X display: set DISPLAY, or write a file with /device(name.eps)\n",
               stderr);
  return HvErr(kHvErrOpenWindow);
}

// Fits the plot onto the page (gdisp, gplot) and opens the window, shrinking
// the scale while the page or the device asks for it.
int Display::Open(GWDW** ppW) {
  const SHVPAR& p = *sHV.pPar;
  double dPage[2] = {17.0, 27.7};
  const std::string cSize = p.cS[kPsSize].empty() ? std::string("A4") : p.cS[kPsSize];
  if (int iRc = _GSize(cSize.c_str(), dPage, 0); iRc != 0 && iRc != GErr(kGErrAddress)) {
    _Gerrmsg("hvdisp", iRc);
    return HvErr(kHvErrSize);
  }
  int iOrient = p.iV[kPiOrient] == 1 ? G_LANDSCAPE : p.iV[kPiOrient] == 2 ? G_PORTRAIT : 0;
  char cName[256];
  (void)_GWdwName("hv", cName, sizeof cName);
  sHV.cWdwName = cName;
  const std::string cDev = Device();
  const char* cPal = CmdText(pVal_, kDispArgPalette);
  const bool bMono = cPal != nullptr && EqualNoCase(TrimBlanks(cPal), "mono");

  // A directory is no file to write and no printer queue.
  {
    std::string cPath(GDevText(cDev));
    struct stat sSt {};
    if (!cPath.empty() && cPath != "*" && stat(cPath.c_str(), &sSt) == 0 && S_ISDIR(sSt.st_mode)) {
      errno = EISDIR;
      _Gerrmsg(cPath.c_str(), GErr(kGErrSystem));
      return HvErr(kHvErrOpenWindow);
    }
  }
  bool bRetried = false;
  int iTry = 0;
  for (;;) {
    int iOpt = 0;
    for (;; ++iTry) {
      if (int iRc = Layout(d_); iRc != 0) return iRc;
      double dFac[2] = {1, 1};
      iOpt = _GOptSize(dPage, d_.dNeed, dFac, iOrient);
      const double f = std::min(dFac[0], dFac[1]);
      if (!(f < 1) || iTry >= kMaxFitTries) break;
      // The page's fixed parts (margins, header) do not shrink with the
      // scale: a little more than f reaches the fit in one step.
      sHV.dScale *= f * 0.999;
      sHV.dScaleRef *= f * 0.999;
      if (iTry % 10 == 0) Warn(sHV.dScale, true);
      bRetried = true;
    }
    const double dLim[4] = {0, 0, d_.dNeed[0], d_.dNeed[1]};
    int iFl = G_CM | (iOpt & (G_PORTRAIT | G_LANDSCAPE | G_SCALED));
    if (bMono) iFl |= G_MONO;
    if ((sHV.iFlags & kHvRecord) != 0) iFl |= G_RECORD;
    int iRc = 0;
    GWDW* pW = _GOpnWdw(cDev.c_str(), cName, dLim, iFl | d_.iTr, &iRc);
    if (pW != nullptr) {
      if (bRetried) Warn(sHV.dScale, false);
      *ppW = pW;
      return 0;
    }
    if (iRc == GErr(kGErrRetry) && ++iTry < kMaxFitTries) {
      sHV.dScale *= 0.8;
      sHV.dScaleRef *= 0.8;
      Warn(sHV.dScale, true);
      bRetried = true;
      continue;
    }
    return OpenFailed(iRc, cDev);
  }
}

// Opens the window for a display on the image: as large as the image in
// pixels, so that the image fills it. Only a screen can show an image; a
// file or printer device is refused before anything is opened.
int Display::OpenImage(GWDW** ppW) {
  const std::string cDev = Device();
  {
    GWDW sProbe;  // the device string parsed alone
    int iRc = _GGetDev(&sProbe, cDev.c_str(), 0);
    if ((sProbe.flags & G_TMPFILE) != 0 && !sProbe.file.empty()) std::remove(sProbe.file.c_str());
    if (iRc != 0) return OpenFailed(iRc, cDev);
    if ((sProbe.flags & G_DEV_MASK) != G_DEV_X11) {
      HVerrmsg(_Gerrstr(GErr(kGErrDevice)), HvErr(kHvErrShowImage));
      return kReported;
    }
  }
  const GIMG& sImg = *sHV.pImg->pImage;
  if (sImg.width > INT16_MAX || sImg.height > INT16_MAX) {
    HVerrmsg(_Gerrstr(GErr(kGErrLimits)), HvErr(kHvErrShowImage));
    return kReported;
  }
  char cName[256];
  (void)_GWdwName("hv", cName, sizeof cName);
  sHV.cWdwName = cName;
  const char* cPal = CmdText(pVal_, kDispArgPalette);
  const bool bMono = cPal != nullptr && EqualNoCase(TrimBlanks(cPal), "mono");
  const int16_t iLim[4] = {0, 0, static_cast<int16_t>(sImg.width),
                           static_cast<int16_t>(sImg.height)};
  int iRc = 0;
  GWDW* pW = _GOpnWdw(cDev.c_str(), cName, iLim, G_DEVICE | (bMono ? G_MONO : 0) | d_.iTr, &iRc);
  if (pW == nullptr) return OpenFailed(iRc, cDev);
  *ppW = pW;
  return 0;
}

int Display::DrawAxes(GWDW& w) {
  for (int k = 0; k < kSideCount; ++k) {
    if (!d_.sSides.bOn[k]) continue;
    GAXIS ax;
    const int iF = SideAxis(d_, k, &ax);
    if (iF < 0) return iF;
    const int a = (k == kSideDown || k == kSideUp) ? 0 : 1;
    if (int iRc = AxisDraw(d_.iScale[a], &w, &ax, iF | d_.iTr); iRc != 0) return GFail(iRc);
  }
  return 0;
}

int Display::Draw(GWDW& w) {
  SHVPAR& p = *sHV.pPar;
  const int iTr = d_.iTr;
  // Grid lines under everything.
  for (int a = 0; a < 2; ++a) {
    if (p.iV[kPiGrid + a] != 1) continue;
    GAXGRID g;
    g.rect[0] = d_.dOrg[0];
    g.rect[1] = d_.dOrg[1];
    g.rect[2] = d_.dOrg[0] + d_.dW;
    g.rect[3] = d_.dOrg[1] + d_.dH;
    g.axis = a;
    g.tic.lower = d_.dLo[a];
    g.tic.upper = d_.dHi[a];
    g.tic.length = a == 0 ? d_.dW : d_.dH;
    g.tic.step = Or(p, kPdTicDist + a, 0);
    g.tic.flags = d_.iCode[a] < 0 ? G_AX_REVERSED : 0;
    g.attr = d_.sAxAttr;
    g.attr.lmode = 2;  // dashed, so that the grid stays behind the data
    if (int iRc = AxisTics(d_.iScale[a], &g.tic, g.tic.flags); iRc != 0) return GFail(iRc);
    if (int iRc = _GAxGrid(&w, &g, iTr); iRc != 0) return GFail(iRc);
  }

  (void)_GClpRct(&w, nullptr, G_CLIP_FIELD | iTr);
  p.dV[kPdSize] = sHV.dScale * Or(p, kPdUnit, 0.1);
  if (sHV.pImg == nullptr) {                  // an image takes the place of the data
    if (HVH2Disp(iTr) < 0) return kReported;  // it names its failures itself
    int nShown = 0;
    for (const SHVH1& h : sHV.lH1) nShown += std::max(0, HVH1DispCount(&h, iTr));
    if (nShown == 0 && !HVH2Any()) std::fputs("<W> hvdisp : no data values to display\n", stderr);
    SHVH1SHOWN sShown;
    for (SHVH1& h : sHV.lH1) {
      const int iRc = HVH1Disp(&h, &p, &w, &sShown, (nShown < 2 ? kHvDispSingle : 0) | iTr);
      if (iRc < 0) {
        HVerrmsg("hvdisp", iRc);
        break;
      }
    }
    // What was shown becomes the fit's data and window, in one hand-over.
    if (int iRc = hvFitHandOver(sShown, &w, iTr); iRc < 0) HVerrmsg("hvdisp", iRc);
  }
  (void)HVEDisp(iTr);
  (void)_GClpRct(&w, nullptr, G_CLIP_WINDOW | iTr);

  if (p.iV[kPiAxis] != 0)
    if (int iRc = DrawAxes(w); iRc != 0) return iRc;
  {
    const double dFrame[4] = {d_.dOrg[0], d_.dOrg[1], d_.dW, d_.dH};
    if (int iRc = HVKeyDisp(&w, d_.sKey, dFrame, d_.dKeyAt, d_.sAxAttr, iTr); iRc != 0) return iRc;
  }
  if (d_.bTitle) {
    // Centred over the frame, above the top axis' numbers.
    d_.sTitle.pos[0] = d_.dOrg[0] + std::max(0.0, (d_.dW - d_.sTitle.res[1]) / 2);
    d_.sTitle.pos[1] = d_.dOrg[1] + d_.dH + d_.dExt[kSideUp] + 0.5 * d_.dTitleH;
    d_.sTitle.attr = d_.sAxAttr;
    if (int iRc = _GText(&w, &d_.sTitle, iTr); iRc != 0) return GFail(iRc);
  }
  if (int iRc = HVWDisp(iTr); iRc < 0) HVerrmsg("hvw", iRc);
  if (sHV.pDescr != nullptr)
    if (int iRc = HVDescrDisp(iTr); iRc < 0) HVerrmsg("hvdescr", iRc);
  if (p.iV[kPiFrame] == 1) {
    GFXATTR sOld;
    (void)_GGfxAttrGet(&w, &sOld, G_ATTR_ALL);
    GFXATTR a = d_.sAxAttr;
    (void)_GGfxAttrSet(&w, &a, G_ATTR_ALL);
    // Inside the window's edge, which is also the edge of an EPS file's box.
    const double e = 0.05 + 0.5 * std::max(a.lwidth, 0.0);
    const double x0 = w.cmwdw[0] + e, y0 = w.cmwdw[1] + e;
    const double x1 = w.cmwdw[0] + w.cmwdw[2] - e, y1 = w.cmwdw[1] + w.cmwdw[3] - e;
    const double dBox[] = {x0, y0, x1, y0, x1, y1, x0, y1};
    (void)_GLine(&w, dBox, 4, G_CM | G_CLOSED | iTr);
    (void)_GGfxAttrSet(&w, &sOld, G_ATTR_ALL);
  }
  if (d_.bHeader) {
    // Up the left edge of the page; an overlay's header follows the last one.
    GTEXT t;
    if (int iRc = TextOf(d_.cHeader, &t); iRc != 0) return iRc;
    t.height = sHV.dHeadSize;
    t.spacing = 1;
    t.dir[0] = 0;
    t.dir[1] = 1;
    t.pos[0] = sHV.dHeadX;
    t.pos[1] = sHV.dHeadY;
    t.attr = d_.sAxAttr;
    if (int iRc = _GText(&w, &t, iTr); iRc != 0) return GFail(iRc);
    sHV.dHeadY += t.res[1] + 0.5 * t.height;
  }
  // The fit's text starts in the frame's upper left corner, clear of the
  // frame's line and of ticks that point into it (numbered ticks are 0.36
  // number heights long), with a gap of a fifth of the axis numbers.
  const double dInset = 0.56 * d_.dNumH + 0.5 * std::max(d_.sAxAttr.lwidth, 0.0);
  sHV.dFitTxtBox[0] = d_.dOrg[0] + dInset;
  sHV.dFitTxtBox[1] = d_.dOrg[1] + dInset;
  sHV.dFitTxtBox[2] = d_.dOrg[0] + d_.dW - dInset;
  sHV.dFitTxtBox[3] = d_.dOrg[1] + d_.dH - dInset;
  sHV.dFitTxtX = sHV.dFitTxtBox[0];
  sHV.dFitTxtY = sHV.dFitTxtBox[3];
  return 0;
}

int Display::Run() {
  GWDW* pOld = nullptr;
  if (d_.bOver) {
    pOld = sHV.pWdw.Get();
    if (pOld == nullptr) return HvErr(kHvErrNoWindow);
  }
  if (int iRc = Prepare(); iRc != 0) return iRc;
  if (sHV.pImg != nullptr) return RunImage(pOld);

  // The header is measured first: its height takes room on the page.
  d_.dHeadH = 0;
  if (d_.bHeader) {
    d_.cHeader = HeaderText(d_.bOver);
    GTEXT t;
    if (int iRc = TextOf(d_.cHeader, &t); iRc != 0) return iRc;
    t.height = d_.bOver ? sHV.dHeadSize : kHeadSize;
    t.spacing = 1;
    if (int iRc = _GText(nullptr, &t, G_TEXT_MEASURE | d_.iTr); iRc != 0) return GFail(iRc);
    d_.dHeadH = t.res[3] - t.res[2];
    if (!d_.bOver) {
      sHV.dHeadX = t.res[3];
      sHV.dHeadY = 0;
      sHV.dHeadSize = kHeadSize;
    }
  }

  GWDW* pW = pOld;
  if (d_.bOver) {
    if (int iRc = Layout(d_); iRc != 0) return iRc;
    for (int a = 0; a < 2; ++a)
      d_.dOrg[a] =
          d_.dPos[a] * (a == 0 ? sHV.dFrameW : sHV.dFrameH) + (a == 0 ? sHV.dFrameX : sHV.dFrameY);
  } else {
    if (int iRc = Open(&pW); iRc != 0) return iRc;
    sHV.pWdw = GWdwRef(pW);
    // The margins: the room of the axes and of the header.
    const double dMargin[2] = {d_.dHeadH + d_.dExt[kSideLeft] + 0.1,
                               d_.dHeadH + d_.dExt[kSideDown] + 0.1};
    const SHVPAR& p = *sHV.pPar;
    sHV.dFrameW = d_.dW;
    sHV.dFrameH = d_.dH;
    sHV.dFrameX = dMargin[0];
    sHV.dFrameY = dMargin[1];
    if (p.dV[kPdXPos] > 0) {
      const double dLab = d_.dExt[kSideLeft] + d_.dExt[kSideRight] + 0.2;
      sHV.dFrameX += dLab;
      sHV.dFrameW += dLab;
    }
    if (p.dV[kPdYPos] > 0) {
      const double dLab = d_.dExt[kSideDown] + d_.dExt[kSideUp] + 1.5 * d_.dTitleH + 0.2;
      sHV.dFrameY += dLab;
      sHV.dFrameH += dLab;
    }
    d_.dOrg[0] = d_.dPos[0] * sHV.dFrameW + sHV.dFrameX;
    d_.dOrg[1] = d_.dPos[1] * sHV.dFrameH + sHV.dFrameY;
    if (p.dV[kPdXPos] > 0) d_.dOrg[0] -= d_.dExt[kSideLeft] + d_.dExt[kSideRight] + 0.2;
    if (p.dV[kPdYPos] > 0)
      d_.dOrg[1] -= d_.dExt[kSideDown] + d_.dExt[kSideUp] + 1.5 * d_.dTitleH + 0.2;
  }

  d_.bDrawn = true;
  GWDW& w = *pW;
  if (int iRc = Scale(w); iRc != 0) return iRc;
  return Finish(w);
}

// The axis ranges over the frame at dOrg, dW x dH. The ranges were checked
// before the window was opened; what the library still refuses is named by
// its status.
int Display::Scale(GWDW& w) {
  const double dLog[4] = {d_.dLo[0], d_.dHi[0], d_.dLo[1], d_.dHi[1]};
  const int iAx[2] = {d_.iCode[0], d_.iCode[1]};
  const double dFld[4] = {d_.dOrg[0], d_.dOrg[1], d_.dW, d_.dH};
  int iRc = _GScale(&w, dLog, iAx, 2, 1);
  if (iRc == 0) iRc = _GScale(&w, dFld, iAx, 2, 2);
  if (iRc == 0) iRc = _GScale(&w, dLog, iAx, 2, 0);
  if (iRc == 0) return 0;
  if (iRc == GErr(kGErrLogLimits)) {
    for (int a = 0; a < 2; ++a) {
      const double dRange[2] = {d_.dLo[a], d_.dHi[a]};
      if (std::string cWhy = RangeWhy("xy"[a], dRange[0], dRange[1], d_.iScale[a], dRange);
          !cWhy.empty())
        return ScaleRefused(d_, std::move(cWhy));
    }
  }
  if (iRc == GErr(kGErrCmLimits))
    return ScaleRefused(d_, Format("the plot frame of %G x %G cm is too small to draw: give a "
                                   "larger /scaling(...) or /format(...)",
                                   d_.dW, d_.dH));
  return ScaleRefused(d_, std::string("the graphics library refused the scale: ") + _Gerrstr(iRc));
}

int Display::Finish(GWDW& w) {
  int iRc = Draw(w);
  sHV.bShown = true;
  if (iRc == 0 && !d_.bOver) {
    auto pSave = std::make_unique<SHVPAR>(*sHV.pPar);
    sHV.pParScale = std::move(pSave);
  }
  (void)_GFlush(&w, d_.iTr);
  return iRc;
}

// A display on the image: the frame is the whole window until the user
// picks one on the image; the layout is then made again at the scale and
// format of the frame picked, and the plot drawn in it. The grid follows
// the pick, since showing the image clears the window.
int Display::RunImage(GWDW* pW) {
  if (d_.bOver) {
    if (_GWdwIsScreen(pW) != 1) {
      HVerrmsg(_Gerrstr(GErr(kGErrDevice)), HvErr(kHvErrShowImage));
      return kReported;
    }
  } else {
    if (int iRc = OpenImage(&pW); iRc != 0) return iRc;
    sHV.pWdw = GWdwRef(pW);
  }
  d_.bDrawn = true;
  GWDW& w = *pW;
  d_.dOrg[0] = d_.dOrg[1] = 0;
  d_.dW = w.cmwdw[2];
  d_.dH = w.cmwdw[3];
  sHV.dFrameX = sHV.dFrameY = 0;
  sHV.dFrameW = d_.dW;
  sHV.dFrameH = d_.dH;
  if (int iRc = Scale(w); iRc != 0) return iRc;
  if (int iRc = HVimgprc(&w, d_.iTr); iRc != 0) {
    (void)_GFlush(&w, d_.iTr);
    return iRc < 0 ? kReported : 0;
  }
  if (!d_.bOver) sHV.dScaleRef = sHV.dScale;
  d_.dFormat = sHV.pPar->dV[kPdFormat];
  if (int iRc = Layout(d_); iRc != 0) return iRc;
  d_.dOrg[0] = sHV.dFrameX;
  d_.dOrg[1] = sHV.dFrameY;
  d_.dW = sHV.dFrameW;
  d_.dH = sHV.dFrameH;
  return Finish(w);
}

}  // namespace

int HVdisp(std::span<void* const> pVal) {
  SDISP d;
  d.iTr = CmdSwitch(pVal, kDispArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvdisp", d.iTr);
  d.iSwitch = CmdLong(pVal, kDispArgSwitch);
  if (d.iSwitch < kDispGdisp || d.iSwitch > kDispGover) {
    HVerrmsg("hvdisp", HvErr(kHvErrCmdNotImpl));
    return 0;
  }
  d.bOver = d.iSwitch == kDispGover;
  // A display refused before it drew leaves the session as it was: the
  // current set and the scale and layout fields it would have changed.
  const SHV& s = sHV;
  const SHVPAR sParKeep = *s.pPar;
  const double dKeep[] = {s.dScale,  s.dScaleRef, s.dFrameX, s.dFrameY,  s.dFrameW,
                          s.dFrameH, s.dHeadX,    s.dHeadY,  s.dHeadSize};
  const std::string cNameKeep = s.cWdwName;
  int iRc = 0;
  try {
    Display sDisp(d, pVal);
    iRc = sDisp.Run();
  } catch (const std::bad_alloc&) {
    // Caught here, not by the decoder alone: a display refused before it
    // drew puts the session back below.
    errno = ENOMEM;
    iRc = HvErr(kHvErrSystem);
  }
  if (iRc != 0 && !d.bDrawn) {
    *sHV.pPar = sParKeep;
    double* pField[] = {&sHV.dScale,  &sHV.dScaleRef, &sHV.dFrameX, &sHV.dFrameY,  &sHV.dFrameW,
                        &sHV.dFrameH, &sHV.dHeadX,    &sHV.dHeadY,  &sHV.dHeadSize};
    for (std::size_t i = 0; i < std::size(pField); ++i) *pField[i] = dKeep[i];
    sHV.cWdwName = cNameKeep;
  }
  if (iRc < 0) {
    HVerrmsg("hvdisp", iRc);
    for (std::size_t i = 0; i < d.cWhy.size();) {
      const std::size_t j = std::min(d.cWhy.find('\n', i), d.cWhy.size());
      std::fprintf(stderr, "<I> hvdisp: %.*s\n", static_cast<int>(j - i), d.cWhy.c_str() + i);
      i = j + 1;
    }
  }
  return 0;
}

}  // namespace hv
