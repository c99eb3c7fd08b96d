// Text helpers used all over the program: concatenation, case-insensitive
// comparison and search, a simple "*" wildcard match, replacement and
// trimming. Arguments that may be absent are pointers; a function given an
// absent argument returns its "none" value (stated per function). Results
// are std::string, so that nothing here has to be freed by hand; the names
// live in namespace hv and so never meet the C library's. The CamelCase
// helpers further down work on std::string_view and ASCII characters.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// Concatenations; none when an argument is absent (or, with errno ENOMEM,
// when memory runs out).
std::optional<std::string> strdup2(const char* a, const char* b);
std::optional<std::string> strdup3(const char* a, const char* b, const char* c);
std::optional<std::string> strdup4(const char* a, const char* b, const char* c, const char* d);
// The first n characters (fewer when the text is shorter).
std::optional<std::string> strndup(const char* cText, std::size_t n);
// At most n characters of a followed by at most m characters of b.
std::optional<std::string> strndup2(const char* a, std::size_t n, const char* b, std::size_t m);

// Compare ignoring case: 0 when equal, else the difference of the first
// differing characters (lower-cased); 1 when an argument is absent.
int stricmp(const char* a, const char* b);
// The same for at most n characters, stopping after a's terminating zero.
int strnicmp(const char* a, const char* b, std::size_t n);
// Compare ignoring case and leading and trailing blanks: 0 equal, 1 different,
// -1 when an argument is absent.
int stricnb(const char* a, const char* b);

// 1 when the text matches the pattern ignoring case, "*" standing for any
// sequence (also empty); else 0 (also for an absent argument).
int striwld(const char* cText, const char* cPattern);
// The same with only the first n characters of the pattern.
int striwldn(const char* cText, const char* cPattern, std::size_t n);

// Searches ignoring case; null when not found or an argument is absent.
// First place in the text where the first n characters of cPart occur:
const char* stristrn(const char* cText, const char* cPart, std::size_t n);
// First place within the first n characters of the text where cPart occurs:
const char* strnistr(const char* cText, std::size_t n, const char* cPart);
// First place of c within the first n characters (the text ends at its zero).
const char* strnchr(const char* cText, std::size_t n, int c);

// Every occurrence of cOld replaced by cNew, scanning on after each inserted
// replacement; an empty cOld, or cOld equal to cNew, gives a copy. None when
// an argument is absent.
std::optional<std::string> strrepl(const char* cText, const char* cOld, const char* cNew);

// Drops trailing blanks in place and returns the text after its leading
// blanks; null for an absent text.
char* strtrim(char* cText);
// Case conversion in place; return their argument.
char* strlwr(char* cText);
char* strupr(char* cText);
std::string& strlwr(std::string& cText);
std::string& strupr(std::string& cText);

// Character classes and case folding for the command language and the
// file formats: ASCII only, whatever the locale; other bytes are neither
// letters nor digits and fold to themselves.
// A blank separates words: space or tab.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// White space in the C library's sense: also line feed, carriage return,
// vertical tab and form feed.
constexpr bool IsSpace(char c) { return IsBlank(c) || (c >= '\n' && c <= '\r'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text without leading and trailing blanks (space, tab).
constexpr std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
// The text without leading blanks.
constexpr std::string_view LTrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
// The text without leading and trailing white space (IsSpace).
constexpr std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Comparisons and search ignoring case.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}
// True when s begins with p.
constexpr bool StartsNoCase(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && EqualNoCase(s.substr(0, p.size()), p);
}
// First place of p in s at or after iFrom, or npos.
constexpr std::size_t FindNoCase(std::string_view s, std::string_view p, std::size_t iFrom = 0) {
  for (std::size_t i = iFrom; i + p.size() <= s.size(); ++i)
    if (EqualNoCase(s.substr(i, p.size()), p)) return i;
  return std::string_view::npos;
}

// A text made by printf from cFmt and the arguments (checked like printf's).
[[gnu::format(printf, 1, 2)]] std::string Format(const char* cFmt, ...);

// Enlarges (or shrinks) a block to nCount elements, new elements zeroed:
// 0, or -1 with errno ENOMEM when memory runs out.
template <typename T>
int recalloc(std::vector<T>& v, std::size_t nCount) {
  try {
    v.resize(nCount);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  } catch (const std::length_error&) {
    errno = ENOMEM;
    return -1;
  }
  return 0;
}

}  // namespace hv
