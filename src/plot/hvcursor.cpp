// Window limits and the cursor-driven commands, and gimage, which reads the
// image a plot frame is then placed on.
#include <memory>
#include <string>
#include <string_view>

#include "cmd/cmd.h"
#include "graphics/graphics.h"
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

int HVsetwdw(std::span<void* const> pVal) { return HVNotImpl("HVsetwdw", pVal); }

int HVxpand(std::span<void* const> pVal) { return HVNotImpl("HVxpand", pVal); }

int HVelmnt(std::span<void* const> pVal) { return HVNotImpl("HVelmnt", pVal); }

int HVline(std::span<void* const> pVal) { return HVNotImpl("HVline", pVal); }

// The image is read first: a file that cannot be read leaves the session as
// it was. Then the session is emptied as for a read and holds the image.
int HVimage(std::span<void* const> pVal) {
  const int iTr = CmdSwitch(pVal, kHVimageArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvimage", iTr);
  const char* cArg = CmdText(pVal, kHVimageArgFile);
  const std::string cFile(cArg != nullptr ? TrimBlanks(cArg) : std::string_view());
  if (cFile.empty()) {
    HVerrmsg("hvimage", -kHvErrNoFile);
    return 0;
  }
  int iRc = 0;
  auto pImg = std::make_unique<SHVIMG>();
  pImg->cPath = cFile;
  pImg->pImage = _GImgRead(cFile.c_str(), iTr, &iRc);
  if (!pImg->pImage) {
    HVerrmsg(_Gerrstr(iRc), -kHvErrReadImage);  // the library's text is the subject
    return 0;
  }
  (void)HVclean(iTr);
  (void)HVPInit(sHV.pParFile.get(), iTr);
  (void)HVPResetOnRead(sHV.pPar.get(), iTr);
  (void)HVW(nullptr, 0, 0, iTr);
  sHV.pImg = std::move(pImg);
  return 0;
}

}  // namespace hv
