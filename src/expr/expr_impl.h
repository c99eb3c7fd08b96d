// Small text helpers shared by the expression trees and the global parameter
// store: blank trimming and comparisons that ignore case.
#pragma once

#include <cstddef>
#include <string_view>

namespace hv::expr {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// True when s begins with p, ignoring case.
inline bool StartsNoCase(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && EqualNoCase(s.substr(0, p.size()), p);
}

// First place of p in s ignoring case, or npos.
inline std::size_t FindNoCase(std::string_view s, std::string_view p, std::size_t from = 0) {
  for (std::size_t i = from; i + p.size() <= s.size(); ++i)
    if (EqualNoCase(s.substr(i, p.size()), p)) return i;
  return std::string_view::npos;
}

}  // namespace hv::expr
