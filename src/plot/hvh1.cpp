// 1D data blocks as far as the reader needs them: rows are counted in the
// first pass; columns, storage and building come with the block builder.
#include "plot/hvitems.h"

#include <cstring>

namespace hv {

long HVRowCount(std::string_view cRow) {
  long n = 0;
  // Most lines hold one row: each part is found with memchr and tested for
  // ink from its start, which is mostly its first character.
  for (;;) {
    const void* pSemi = std::memchr(cRow.data(), ';', cRow.size());
    const std::size_t nPart =
        pSemi != nullptr ? static_cast<std::size_t>(static_cast<const char*>(pSemi) - cRow.data())
                         : cRow.size();
    for (std::size_t i = 0; i < nPart; ++i)
      if (cRow[i] != ' ' && cRow[i] != '\t') {
        ++n;
        break;
      }
    if (pSemi == nullptr) return n;
    cRow.remove_prefix(nPart + 1);
  }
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
