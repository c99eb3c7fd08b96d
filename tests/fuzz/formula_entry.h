// Fuzz entry for formulas and array references: the input is compiled as a
// formula, resolved, bound to x (a vector), y (a strided vector) and s (a
// scalar), evaluated and freed; then it is read as an array reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "expr/btree.h"

namespace hv::fuzz {

struct FormulaResult {
  int iTree = 0;  // first nonzero status of compile, resolve, bind, evaluate
  int iArr = 0;   // btreearr's result
};

inline FormulaResult FormulaEntry(const uint8_t* pData, std::size_t nSize) {
  const char* cText = reinterpret_cast<const char*>(pData);
  FormulaResult r;
  static const double dX[4] = {0.5, -1, 2, 1e300};
  static const double dY[8] = {1, 0, 2, 0, -3, 0, 0, 0};
  static const double dS = 3;
  const SBTVAR sVar[] = {{"x", dX, 1, 4}, {"y", dY, 2, 4}, {"s", &dS, 1, 0}, {}};
  std::size_t nRest = 0;
  std::unique_ptr<SBTNODE> pTree = c2btree(cText, nSize, &nRest, &r.iTree);
  if (pTree && r.iTree == 0) {
    if ((r.iTree = btreeprc(pTree, nullptr, 0, kBtResolve)) == 0 &&
        (r.iTree = btreeprc(pTree, sVar, 0, kBtBind)) == 0)
      r.iTree = btreeprc(pTree, sVar, 0, kBtEval);
  }
  (void)btreeprc(pTree, nullptr, 0, kBtFree);

  SBTARR sArr;
  r.iArr = btreearr(cText, nSize, &sArr);
  if (r.iArr > 0) (void)btreearrShape(sArr);
  return r;
}

}  // namespace hv::fuzz
