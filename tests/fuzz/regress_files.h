// The inputs kept in tests/fuzz/regress/<target>/ (each once made a fuzz
// target crash, hang or run out of memory), for the ordinary unit tests that
// replay them through the target's entry code.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace hv::fuzz {

// File name and contents of every input of the target, sorted by name; empty
// when the folder is missing. The folder is found under HV_SOURCE_DIR, or
// beside this header when that is not set.
inline std::vector<std::pair<std::string, std::string>> RegressInputs(const char* cTarget) {
  std::vector<std::pair<std::string, std::string>> lOut;
  const char* cSrc = std::getenv("HV_SOURCE_DIR");
  const std::filesystem::path sBase = cSrc != nullptr
                                          ? std::filesystem::path(cSrc) / "tests/fuzz"
                                          : std::filesystem::path(__FILE__).parent_path();
  const std::filesystem::path sDir = sBase / "regress" / cTarget;
  std::error_code sEc;
  for (const auto& e : std::filesystem::directory_iterator(sDir, sEc)) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    lOut.emplace_back(e.path().filename().string(),
                      std::string(std::istreambuf_iterator<char>(f), {}));
  }
  std::sort(lOut.begin(), lOut.end());
  return lOut;
}

inline const uint8_t* Bytes(const std::string& c) {
  return reinterpret_cast<const uint8_t*>(c.data());
}

}  // namespace hv::fuzz
