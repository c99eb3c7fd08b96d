// Nested arrays of 1 to 16 dimensions with elements of any byte size, as the
// global parameters keep them: for one dimension a contiguous block of
// elements, for more one sub-array per index of the first dimension, so the
// last dimension is always a contiguous row. Elements start at zero.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace hv {

inline constexpr int kDimMax = 16;

struct SDIMARR {
  std::vector<std::byte> cData;  // one dimension: extent * size bytes
  std::vector<SDIMARR> pSub;     // more: one sub-array per first index
};

// Selection of one dimension for dimfill: iFirst, iFirst + iStep, ... up to
// iLast (inclusive); indices from 0.
struct SDIMRANGE {
  int iFirst = 0;
  int iLast = 0;
  int iStep = 1;
};

// Allocates an array of nDim dimensions with the given extents (each at
// least 1) and elements of nSize bytes; none on bad arguments or when memory
// runs out (what was allocated is freed).
std::optional<SDIMARR> dimalloc(std::size_t nSize, int nDim, const int* pExtents);
// Frees the array's elements and leaves it empty.
void dimfree(SDIMARR& sArr, int nDim, const int* pExtents);
// Copies all elements between arrays of the same shape: 0, or -1 when either
// array does not have that shape.
int dimcopy(const SDIMARR& sFrom, SDIMARR& sTo, std::size_t nSize, int nDim, const int* pExtents);
// Copies consecutive elements from pValues into the selected elements, the
// last dimension fastest; returns the place after the last value used, or
// null when a range leaves the array or has a step below 1 (nothing written).
const std::byte* dimfill(const std::byte* pValues, SDIMARR& sArr, std::size_t nSize, int nDim,
                         const SDIMRANGE* pRanges);
// The element at the given indices (nDim of them); null when one is outside.
std::byte* dimelem(SDIMARR& sArr, std::size_t nSize, int nDim, const int* pIndex);

}  // namespace hv
