// Session modes (gmode); saving the plot file (gsave) is in hvsave.cpp.
#include <charconv>
#include <string_view>

#include "cmd/cmd.h"
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

std::string_view Arg(std::span<void* const> pVal, std::size_t i) {
  const char* c = CmdText(pVal, i);
  return c != nullptr ? TrimBlanks(c) : std::string_view();
}

// True when c is a non-empty abbreviation of cWord, case ignored.
bool Abbrev(std::string_view c, std::string_view cWord) {
  return !c.empty() && c.size() <= cWord.size() && StartsNoCase(cWord, c);
}

// The escape character of the text markup: one character as typed, or two
// hexadecimal digits giving its code. False for anything else.
bool HyphenFrom(std::string_view c, char& cOut) {
  if (c.size() == 1) {
    cOut = c[0];
    return true;
  }
  unsigned u = 0;
  if (c.size() != 2) return false;
  const auto r = std::from_chars(c.data(), c.data() + 2, u, 16);
  if (r.ec != std::errc() || r.ptr != c.data() + 2) return false;
  cOut = static_cast<char>(u);
  return true;
}

}  // namespace

// Everything is checked before anything changes, so a refused gmode leaves
// every mode as it was. Words that name no mode change nothing.
int HVmode(std::span<void* const> pVal) {
  TraceScope sTr("hvmode", CmdSwitch(pVal, kHVmodeArgCheck) != 0 ? kFlgTrace : 0);
  SHVPAR* pMode = sHV.pParMode.get();
  if (pMode == nullptr) {
    HVerrmsg("hvmode", HvErr(kHvErrPointer));
    return 0;
  }
  const std::string_view cHyphen = Arg(pVal, kHVmodeArgHyphen);
  char cEsc = sHV.cHyphen;
  if (!cHyphen.empty() && !HyphenFrom(cHyphen, cEsc)) {
    HVerrmsg("hvmode", HvErr(kHvErrConversion));
    return 0;
  }
  sHV.cHyphen = cEsc;

  (void)HVPMrgStr(Arg(pVal, kHVmodeArgUnits), &pMode->cS[kPsUnit], 0);
  (void)HVPMrgStr(Arg(pVal, kHVmodeArgSize), &pMode->cS[kPsSize], 0);

  const std::string_view cList = Arg(pVal, kHVmodeArgListing);
  if (Abbrev(cList, "short")) sHV.iFlags &= ~kHvLongList;
  if (Abbrev(cList, "long")) sHV.iFlags |= kHvLongList;

  const std::string_view cHist = Arg(pVal, kHVmodeArgHistogramming);
  if (Abbrev(cHist, "bin")) sHV.iFlags |= kHvPerBin;
  if (Abbrev(cHist, "channel")) sHV.iFlags &= ~kHvPerBin;

  const std::string_view cFit = Arg(pVal, kHVmodeArgFit);
  if (Abbrev(cFit, "data")) pMode->iV[kPiFitMode] = 1;
  if (Abbrev(cFit, "representation")) pMode->iV[kPiFitMode] = 0;

  if (CmdSwitch(pVal, kHVmodeArgFixedOverlay) != 0) pMode->iV[kPiFixOvl] = 1;
  if (CmdSwitch(pVal, kHVmodeArgNoFixedOverlay) != 0) pMode->iV[kPiFixOvl] = 0;
  return 0;
}

}  // namespace hv
