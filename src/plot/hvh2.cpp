// 2D data blocks as far as the reader needs them: rows are counted in the
// first pass; columns, storage, building and block arithmetic come with the
// 2D block builder.
#include "plot/hvitems.h"

namespace hv {

int HVH2Col(SHVH2* pH2, std::string_view cCols, int iFlags) {
  (void)pH2, (void)cCols, (void)iFlags;
  return 0;
}

int HVH2ColData(SHVH2* pH2, std::string_view cRow, int iPass, int iFlags) {
  (void)iFlags;
  if (iPass == kHvPassDeclare) pH2->nRows += HVRowCount(cRow);
  return 0;
}

int HVH2ColDataAlloc(SHVH2* pH2, int iFlags) {
  (void)pH2, (void)iFlags;
  return 0;
}

int HVH2ColMod(SHVH2* pH2, int iFlags) {
  (void)pH2, (void)iFlags;
  return 0;
}

int HVH2Blk(SHVH2* pH2, int iFlags) {
  (void)pH2, (void)iFlags;
  return 0;
}

int HVH2Arith(SHVH2* pH2, const SHVH2& sA, const SHVH2& sB, char cOp, int iFlags) {
  (void)pH2, (void)sA, (void)sB, (void)cOp, (void)iFlags;
  return 0;
}

}  // namespace hv
