// The global parameter store: named, typed scalars and arrays that live for
// the whole session, kept in creation order in the runtime state.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace hv {

// One global parameter. (The store's functions and the full shape record
// join this header.)
struct SIPAR {
  uint8_t iFlags = 0;    // 0x2 read-only, 0x4 dynamic (may be deleted/modified)
  std::string cName;     // upper case
  int iType = 0;         // 0 bool, 1 short, 2 long, 3 float, 4 double, n > 4 text of n
  int iSize = 0;         // bytes per element
  std::string cComment;  // may be empty
};

}  // namespace hv
