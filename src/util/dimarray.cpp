// Nested arrays: built recursively, one level per dimension.
#include "util/dimarray.h"

#include <cstring>
#include <new>

namespace hv {
namespace {

// Each level consumes one extent. Extents {2, 3} with 4-byte elements give two entries in pSub,
// each with 12 zero bytes in cData. Exhausted memory leaves as std::bad_alloc, which dimalloc
// catches.
bool Build(SDIMARR& s, std::size_t nSize, int nDim, const int* pExtents) {
  if (nDim == 1) {
    s.cData.assign(static_cast<std::size_t>(pExtents[0]) * nSize, std::byte{0});
    return true;
  }
  s.pSub.resize(static_cast<std::size_t>(pExtents[0]));
  for (SDIMARR& sSub : s.pSub)
    if (!Build(sSub, nSize, nDim - 1, pExtents + 1)) return false;
  return true;
}

// Checks every branch down to the byte count of its rows, since nothing in SDIMARR records the
// extents or the element size.
bool HasShape(const SDIMARR& s, std::size_t nSize, int nDim, const int* pExtents) {
  auto e = static_cast<std::size_t>(pExtents[0]);
  if (nDim == 1) return s.pSub.empty() && s.cData.size() == e * nSize;
  if (s.pSub.size() != e) return false;
  for (const SDIMARR& sSub : s.pSub)
    if (!HasShape(sSub, nSize, nDim - 1, pExtents + 1)) return false;
  return true;
}

// Extent of the first dimension of s, whatever its depth.
std::size_t Extent(const SDIMARR& s, std::size_t nSize, int nDim) {
  // dimelem passes nSize on unchecked; a zero size gives extent 0 here instead of a division by
  // zero, and then no index is inside.
  return nDim == 1 ? (nSize ? s.cData.size() / nSize : 0) : s.pSub.size();
}

// Runs over the whole selection before Fill writes anything. iLast must lie inside even when the
// step skips it: 0 to 4 by 3 touches only 0 and 3, yet needs an extent of at least 5.
bool RangesFit(const SDIMARR& s, std::size_t nSize, int nDim, const SDIMRANGE* pR) {
  const SDIMRANGE& r = pR[0];
  if (r.iStep < 1 || r.iFirst < 0 || r.iLast < r.iFirst ||
      static_cast<std::size_t>(r.iLast) >= Extent(s, nSize, nDim))
    return false;
  if (nDim == 1) return true;
  for (int i = r.iFirst; i <= r.iLast; i += r.iStep)
    if (!RangesFit(s.pSub[static_cast<std::size_t>(i)], nSize, nDim - 1, pR + 1)) return false;
  return true;
}

// Relies on RangesFit for its bounds. The returned pointer carries the read position from one
// sub-array to the next: rows 0 to 1 with columns 0 to 2 by 2 take four values, for (0,0), (0,2),
// (1,0) and (1,2).
const std::byte* Fill(const std::byte* pValues, SDIMARR& s, std::size_t nSize, int nDim,
                      const SDIMRANGE* pR) {
  const SDIMRANGE& r = pR[0];
  for (int i = r.iFirst; i <= r.iLast; i += r.iStep) {
    auto k = static_cast<std::size_t>(i);
    if (nDim == 1) {
      std::memcpy(s.cData.data() + k * nSize, pValues, nSize);
      pValues += nSize;
    } else {
      pValues = Fill(pValues, s.pSub[k], nSize, nDim - 1, pR + 1);
    }
  }
  return pValues;
}

}  // namespace

std::optional<SDIMARR> dimalloc(std::size_t nSize, int nDim, const int* pExtents) {
  if (nSize == 0 || nDim < 1 || nDim > kDimMax || pExtents == nullptr) return std::nullopt;
  for (int i = 0; i < nDim; ++i)
    if (pExtents[i] < 1) return std::nullopt;
  SDIMARR s;
  try {
    Build(s, nSize, nDim, pExtents);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // s frees what was built
  }
  return s;
}

// The shape arguments are ignored; the vectors know what they own.
void dimfree(SDIMARR& sArr, int, const int*) { sArr = SDIMARR{}; }

int dimcopy(const SDIMARR& sFrom, SDIMARR& sTo, std::size_t nSize, int nDim, const int* pExtents) {
  if (nDim < 1 || nDim > kDimMax || pExtents == nullptr ||
      !HasShape(sFrom, nSize, nDim, pExtents) || !HasShape(sTo, nSize, nDim, pExtents))
    return -1;
  sTo = sFrom;  // same shape: the copy assignment reuses sTo's blocks
  return 0;
}

// pValues must hold nSize bytes for every selected element, as its length cannot be checked here.
const std::byte* dimfill(const std::byte* pValues, SDIMARR& sArr, std::size_t nSize, int nDim,
                         const SDIMRANGE* pRanges) {
  if (pValues == nullptr || pRanges == nullptr || nSize == 0 || nDim < 1 || nDim > kDimMax ||
      !RangesFit(sArr, nSize, nDim, pRanges))
    return nullptr;
  return Fill(pValues, sArr, nSize, nDim, pRanges);
}

std::byte* dimelem(SDIMARR& sArr, std::size_t nSize, int nDim, const int* pIndex) {
  SDIMARR* p = &sArr;
  for (int d = 0; d < nDim; ++d) {
    // nDim - d is the depth still below p. A wrong nDim meets an empty vector, so its extent is 0
    // and the result null.
    if (pIndex[d] < 0 || static_cast<std::size_t>(pIndex[d]) >= Extent(*p, nSize, nDim - d))
      return nullptr;
    auto k = static_cast<std::size_t>(pIndex[d]);
    if (d == nDim - 1) return p->cData.data() + k * nSize;
    p = &p->pSub[k];
  }
  // Reached only when nDim is below 1.
  return nullptr;
}

}  // namespace hv
