// Text helpers used all over the program: concatenation, case-insensitive
// comparison and search, a simple "*" wildcard match, replacement and
// trimming. Arguments that may be absent are pointers; a function given an
// absent argument returns its "none" value (stated per function). Results
// are std::string, so that nothing here has to be freed by hand; the names
// live in namespace hv and so never meet the C library's.
#pragma once

#include <cerrno>
#include <cstddef>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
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
