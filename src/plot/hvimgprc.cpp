// The plot frame of a display on an image: the image gimage read is shown in
// the plot window and the user drags the rectangle the plot is then drawn
// in. Kept apart from the display driver, which calls it in place of
// drawing data, since it is the one part of a display that waits for the
// user.
#include "cmd/message.h"
#include "plot/hvdraw.h"
#include "plot/hverrmsg.h"
#include "plot/hvsess.h"
#include "util/trace.h"

namespace hv {
namespace {

[[nodiscard]] int Fail(const char* cSubject, int iIdx) {
  HVerrmsg(cSubject, HvErr(iIdx));
  return HvErr(iIdx);
}

}  // namespace

int HVimgprc(GWDW* pW, int iFlags) {
  const int iTr = iFlags & kFlgTrace;
  TraceScope sTr("hvimgprc", iTr);
  if (pW == nullptr) return Fail("hvimgprc", kHvErrNoWindow);
  const GIMG* pImg = sHV.pImg != nullptr ? sHV.pImg->pImage.get() : nullptr;
  if (int iRc = _GImgDisp(pW, pImg, iTr); iRc != 0)
    return Fail(_Gerrstr(iRc), kHvErrShowImage);  // the library's text is the subject

  // A click without a drag (or a drag along one line) gives no frame: the
  // user drags again.
  double d[4] = {0, 0, 0, 0};
  CmdClickInfo("gdisp", "two opposite corners of the plot frame on the image");
  for (;;) {
    const int iRc = _GCursor(pW, nullptr, d, G_CUR_RECT, G_CM | iTr);
    if (iRc < 0) return Fail("hvimgprc", kHvErrCursor);
    if (iRc > 0) return 1;  // ended by another button
    if (d[2] - d[0] > 0 && d[3] - d[1] > 0) break;
  }
  const double dW = d[2] - d[0], dH = d[3] - d[1];  // cm, corners ordered
  SHVPAR& p = *sHV.pPar;
  sHV.dFrameX = d[0];
  sHV.dFrameY = d[1];
  sHV.dFrameW = dW;
  sHV.dFrameH = dH;
  // The frame is 20 cm x FORMAT at SCALING 1.
  sHV.dScale = p.dV[kPdScaling] = dW / 20;
  p.dV[kPdFormat] = dH / dW;

  const int iAx[2] = {pW->axtype[0], pW->axtype[1]};
  const double dFld[4] = {d[0], d[1], dW, dH};
  int iRc = _GScale(pW, dFld, iAx, 2, 2 | iTr);
  if (iRc == 0) iRc = _GScale(pW, nullptr, nullptr, 0, 0 | iTr);
  if (iRc != 0) return Fail(_Gerrstr(iRc), kHvErrScale);  // the library's text is the subject
  (void)_GClpRct(pW, nullptr, G_CLIP_FIELD | iTr);
  return 0;
}

}  // namespace hv
