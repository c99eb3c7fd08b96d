// The session record of the plot program and its emptying.
#include "plot/hvsess.h"

#include <cfloat>

#include "util/trace.h"

namespace hv {

SHV sHV;

void HVInit() {
  sHV = SHV{};
  for (double& d : sHV.dWdwLim) d = -DBL_MAX;
}

void HVParAlloc() {
  sHV.pPar = std::make_unique<SHVPAR>(sHVPDef());
  sHV.pParPreset = std::make_unique<SHVPAR>(sHVPInit());
  sHV.pParFile = std::make_unique<SHVPAR>(sHVPInit());
  sHV.pParMode = std::make_unique<SHVPAR>(sHVPInit());
  sHV.pParScale = std::make_unique<SHVPAR>(sHVPInit());
}

int HVclean(int iFlags) {
  TraceScope sTr("hvclean", iFlags);
  sHV.pImg.reset();
  for (Gstr* p : {&sHV.sTitle, &sHV.sXText, &sHV.sYText, &sHV.sZText}) *p = Gstr{};
  sHV.pDescr.reset();
  sHV.iFlags &= ~kHvReversed;
  sHV.lH1.clear();
  sHV.lH2.clear();
  sHV.lW.clear();
  sHV.lE.clear();
  sHV.lPos.clear();
  sHV.lVar.clear();
  // All of the file's parameters go, not only its strings: a read that
  // failed half-way must leave none of its P: items behind.
  if (sHV.pParFile) (void)HVPInit(sHV.pParFile.get(), iFlags);
  sHV.sFile = SHVFILE{};
  sHV.bShown = false;
  sHV.sFitH1 = SHVH1{};
  sHV.sFitH1Like = SHVH1{};
  sHV.sFitH2 = SHVH2{};
  return 0;
}

void HVParFree() {
  for (auto* p : {&sHV.pParMode, &sHV.pPar, &sHV.pParPreset, &sHV.pParFile, &sHV.pParScale})
    p->reset();
}

}  // namespace hv
