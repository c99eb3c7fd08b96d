// The host's callbacks as the fit calls them: the host answers with codes
// of its own, which become the fit's messages here.
#include <string>
#include <utility>

#include "fitcmd/fit.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

int fitWdwByName(std::string_view cName, SFITWDW& sOut, int iFlags) {
  TraceScope sTr("fitcback(fitWdwByName)", iFlags);
  if (sFit.wdw == nullptr) return FitErr("fitcback(fitWdwByName)", kFitErrNoWdws, iFlags);
  SFITWDW sNew;
  if (sFit.wdw(cName.data(), static_cast<int>(cName.size()), &sNew, iFlags & kFlgTrace) < 0)
    return FitErr(cName, kFitErrNoSuchWdw, iFlags);
  sOut = sNew;
  return 0;
}

int fitWdwListByNames(std::string_view cNames, std::list<SFITWDWNODE>& lOut, int iFlags) {
  TraceScope sTr("fitcback(fitWdwListByNames)", iFlags);
  const std::string_view cList = TrimBlanks(cNames);
  if (cList.empty()) return FitErr(cNames, kFitErrBadWdw, iFlags);
  std::list<SFITWDWNODE> lNew;
  for (std::string_view cRest = cList;;) {
    const std::size_t iComma = cRest.find(',');
    const std::string_view cName = TrimBlanks(cRest.substr(0, iComma));
    if (cName.empty()) return FitErr(cList, kFitErrBadWdw, iFlags);
    SFITWDWNODE& sNode = lNew.emplace_back();
    sNode.cName = cName;
    if (int iRc = fitWdwByName(cName, sNode.sWdw, iFlags); iRc != 0) return iRc;
    if (iComma == std::string_view::npos) break;
    cRest.remove_prefix(iComma + 1);
  }
  lOut.swap(lNew);
  return 0;
}

int fitWdwListSeries(bool bConditions, std::list<SFITWDWNODE>& lOut, int iFlags) {
  TraceScope sTr("fitcback(fitWdwListSeries)", iFlags);
  if (sFit.wdw == nullptr) return FitErr("fitcback(fitWdwListSeries)", kFitErrNoWdws, iFlags);
  std::list<SFITWDWNODE> lNew;
  for (int i = 0; bConditions || i < 26; ++i) {
    const std::string cName =
        bConditions ? std::to_string(i + 1) : std::string(1, static_cast<char>('a' + i));
    SFITWDW sWdw;
    if (sFit.wdw(cName.data(), static_cast<int>(cName.size()), &sWdw, iFlags & kFlgTrace) < 0)
      break;
    SFITWDWNODE& sNode = lNew.emplace_back();
    sNode.cName = cName;
    sNode.sWdw = sWdw;
  }
  lOut.swap(lNew);
  return 0;
}

int fitStoreXfer(SFITANLXFER& sDest, SFITDATAXFER& sData, bool bLike, int iFlags) {
  static constexpr char cLabel[] = "fitcback(fitStoreXfer)";
  TraceScope sTr(cLabel, iFlags);
  const FitStoreFct pFct = bLike ? sFit.likestore : sFit.store;
  if (pFct == nullptr) return FitErr(cLabel, kFitErrNoStore, iFlags);
  if (pFct(&sDest, &sData, (iFlags & kFlgTrace) | (bLike ? 1 : 0)) < 0)
    return FitErr(cLabel, kFitErrStore, iFlags);
  return 0;
}

int fitGfxTxtXfer(SFITTXTXFER& sLines, int iFlags) {
  static constexpr char cLabel[] = "fitcback(fitGfxTxtXfer)";
  TraceScope sTr(cLabel, iFlags);
  if (sFit.gfxtxt == nullptr) return FitErr(cLabel, kFitErrNoGfxTxt, iFlags);
  if (sFit.gfxtxt(&sLines, iFlags & kFlgTrace) < 0) return FitErr(cLabel, kFitErrGfxTxt, iFlags);
  return 0;
}

int fitGfxAttrXfer(SFITGFXXFER& sTexts, GFXATTR& sOut, int iFlags) {
  static constexpr char cLabel[] = "fitcback(fitGfxAttrXfer)";
  TraceScope sTr(cLabel, iFlags);
  if (sFit.gfxattr == nullptr) return FitErr(cLabel, kFitErrNoGraphics, iFlags);
  GFXATTR sNew = sOut;
  if (sFit.gfxattr(&sTexts, &sNew, iFlags & kFlgTrace) < 0)
    return FitErr(cLabel, kFitErrAttrList, iFlags);
  sOut = sNew;
  return 0;
}

}  // namespace hv
