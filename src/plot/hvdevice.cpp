// Device commands: copies of the plot onto another device (GCOPY), closing
// every window (gdclose, gpclose) and the old ddevice, which only forwards
// to gdclose; and the line that names the file a closed window completed.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "cmd/cmd.h"
#include "cmd/interrupt.h"
#include "cmd/prtcl.h"
#include "graphics/graphics.h"
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"
#include "plot/hvsess.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// The options of GCOPY that are accepted by the definition but do nothing
// yet, with the label each is reported under.
struct SCOPYPENDING {
  std::size_t iArg;
  bool bText;  // a text (given when not blank), else a switch
  const char* cLabel;
};
constexpr SCOPYPENDING kPending[] = {
    {kHVcopyArgRead, true, "READ()"},      {kHVcopyArgUser, true, "USER()"},
    {kHVcopyArgNoText, false, "NOTEXT"},   {kHVcopyArgUpdate, false, "UPDATE"},
    {kHVcopyArgOverlay, false, "OVERLAY"}, {kHVcopyArgDummy, false, "DUMMY"},
};

// The most copies one GCOPY makes, as print spoolers allow: each copy
// replays the whole plot, and a printer queue prints every one.
constexpr int kMaxCopies = 9999;

bool Given(std::span<void* const> pVal, const SCOPYPENDING& s) {
  if (!s.bText) return CmdSwitch(pVal, s.iArg) != 0;
  const char* c = CmdText(pVal, s.iArg);
  return c != nullptr && !TrimBlanks(c).empty();
}

// Reports a failed copy: a write failure has been reported by the device
// where it happened, a system error is told about the device it concerns.
void CopyFailed(const std::string& cDevice, int iRc) {
  if (iRc == GErr(kGErrWrite)) return;
  _Gerrmsg(iRc == GErr(kGErrSystem) ? cDevice.c_str() : "hvcopy", iRc);
}

}  // namespace

void HVWdwClosed(const GWDW& sW, int iRc) {
  // A screen writes no file; a temporary file for a printer queue is gone.
  if (iRc != 0 || sW.file.empty() || (sW.flags & G_TMPFILE) != 0) return;
  const char* cKind = "file";
  switch (sW.flags & G_DEV_MASK) {
    case G_DEV_PS:
      cKind = "EPS file";
      break;
    case G_DEV_PDF:
      cKind = "PDF figure";
      break;
    case G_DEV_SVG:
      cKind = "SVG figure";
      break;
    case G_DEV_PNG:
      cKind = "PNG figure";
      break;
    default:
      break;
  }
  _prtcl(std::string("<I> ") + cKind + " " + sW.file + " written", kPrtTerm | kPrtFile);
}

int HVDevice(std::span<void* const> pVal) {
  if (CmdSwitch(pVal, kHVDeviceArgFree) == 0) return 0;
  _prtcl("<W> Command will be obsolete soon, use GDCLOSE or GPCLOSE !", kPrtTerm | kPrtFile);
  return _cmddec("gdclose", 0);
}

int HVdclose(std::span<void* const> pVal) {
  (void)pVal;
  (void)_GClsWdw("*", 0);  // a file that cannot be completed is reported by its device
  return 0;
}

int HVpclose(std::span<void* const> pVal) { return HVdclose(pVal); }

int HVcopy(std::span<void* const> pVal) {
  const int iTr = CmdSwitch(pVal, kHVcopyArgDebug) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvcopy", iTr);
  for (const SCOPYPENDING& s : kPending) {
    if (Given(pVal, s)) {
      HVerrmsg(s.cLabel, HvErr(kHvErrParNotImpl));
      return 0;
    }
  }
  const bool bLand = CmdSwitch(pVal, kHVcopyArgLand) != 0;
  const bool bPort = CmdSwitch(pVal, kHVcopyArgPort) != 0;
  if (bLand && bPort) {
    HVerrmsg("LAND,PORT", HvErr(kHvErrExclusive));
    return 0;
  }
  // "NONE" or "*" leave the page unset: the copy keeps the plot's size.
  double dPage[2] = {-1, -1};
  const char* cSize = CmdText(pVal, kHVcopyArgSize);
  if (_GSize(cSize != nullptr ? cSize : "", dPage, iTr) < 0) {
    HVerrmsg("hvcopy", HvErr(kHvErrSize));
    return 0;
  }
  const bool bPage = dPage[0] > 0 && dPage[1] > 0;

  GWDW* pW = sHV.pWdw.Get();
  if (CmdSwitch(pVal, kHVcopyArgOn) != 0) {
    sHV.iFlags |= kHvRecord;
    if (pW != nullptr) pW->flags |= G_RECORD;
  }
  if (CmdSwitch(pVal, kHVcopyArgOff) != 0) {
    sHV.iFlags &= ~kHvRecord;
    if (pW == nullptr) return 0;
    pW->flags &= ~G_RECORD;
  }

  const std::string cDevice(TrimBlanks(CmdText(pVal, kHVcopyArgDevice)));
  if (cDevice.empty() || pW == nullptr) return 0;
  // A directory is no file to write and no printer queue.
  if (struct stat sSt{};
      stat(std::string(GDevText(cDevice)).c_str(), &sSt) == 0 && S_ISDIR(sSt.st_mode)) {
    errno = EISDIR;
    _Gerrmsg(cDevice.c_str(), GErr(kGErrSystem));
    return 0;
  }
  char cName[80];
  (void)_GWdwName("hv plotfile", cName, sizeof cName);
  int iFlags = G_CM | (bPort ? G_PORTRAIT : 0) | (bLand ? G_LANDSCAPE : 0);
  if (const char* cPal = CmdText(pVal, kHVcopyArgPalette);
      cPal != nullptr && EqualNoCase(TrimBlanks(cPal), "mono"))
    iFlags |= G_MONO;
  int nCopies = std::max(1, static_cast<int>(CmdLong(pVal, kHVcopyArgCopies)));
  if (nCopies > kMaxCopies) {
    _prtcl(Format("<W> COPIES(%d): at most %d copies are made", nCopies, kMaxCopies),
           kPrtTerm | kPrtFile);
    nCopies = kMaxCopies;
  }
  for (int i = 0; i < nCopies; ++i) {
    // A long run of copies can be ended between two of them.
    CmdPollInterrupt();
    int iRc = 0;
    GWDW* pCopy = _GCopy(pW, cDevice.c_str(), cName, bPage ? dPage : nullptr, iFlags | iTr, &iRc);
    if (pCopy == nullptr || iRc != 0) {
      CopyFailed(cDevice, iRc);
      break;
    }
    // Closing completes the file and prints it on a queue.
    if (_GClsWdw(cName, iTr) != 0) break;
  }
  return 0;
}

}  // namespace hv
