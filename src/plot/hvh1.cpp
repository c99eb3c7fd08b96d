// 1D data blocks as far as the reader needs them: rows are counted in the
// first pass; columns, storage and building come with the block builder.
#include "plot/hvitems.h"

#include <cstring>

namespace hv {

long HVRowCount(std::string_view cRow) {
  long n = 0;
  bool bInk = false;
  for (char c : cRow) {
    if (c == ';') {
      n += bInk;
      bInk = false;
    } else if (c != ' ' && c != '\t') {
      bInk = true;
    }
  }
  return n + bInk;
}

int HVH1Col(SHVH1* pH1, std::string_view cCols, int iFlags) {
  (void)pH1, (void)cCols, (void)iFlags;
  return 0;
}

int HVH1ColData(SHVH1* pH1, std::string_view cRow, int iPass, int iFlags) {
  (void)iFlags;
  if (iPass == kHvPassDeclare) pH1->nRows += HVRowCount(cRow);
  return 0;
}

int HVH1ColDataAlloc(SHVH1* pH1, int iFlags) {
  (void)pH1, (void)iFlags;
  return 0;
}

int HVH1ColMod(SHVH1* pH1, int iFlags) {
  (void)pH1, (void)iFlags;
  return 0;
}

int HVH1Blk(SHVH1* pH1, int iFlags) {
  (void)pH1, (void)iFlags;
  return 0;
}

}  // namespace hv
