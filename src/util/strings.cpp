// Text helpers: ASCII case folding throughout, blanks are space and tab.
#include "util/strings.h"

#include <cstdarg>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace hv {
namespace {

// Joins, copies, compares, searches, matches and edits C strings. The public functions test their
// pointers for null, bound counted arguments with strnlen, and leave the work to the file-local
// helpers or to the inline string_view helpers of the header. Both wildcard functions end in Wild,
// which places its middle segments with Search, as do the two substring searches. Nothing is kept
// between calls, so they may come in any order; the in-place functions write to the caller's own
// buffer.
std::optional<std::string> Join(std::initializer_list<const char*> cParts) {
  std::size_t n = 0;
  for (const char* c : cParts) {
    // A null part ends the call with errno untouched, which tells this "none" from the one for
    // lack of memory.
    if (c == nullptr) return std::nullopt;
    n += std::strlen(c);
  }
  try {
    std::string s;
    // Room for the whole result at once, so the appends below never reallocate.
    s.reserve(n);
    for (const char* c : cParts) s += c;
    return s;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return std::nullopt;
  }
}

// A lower-cased character as an unsigned byte, so that differences order
// texts as strcmp does.
int LowerByte(char c) { return static_cast<unsigned char>(Lower(c)); }

// First place of cPart (nPart characters) within cText (nText characters).
const char* Search(const char* cText, std::size_t nText, const char* cPart, std::size_t nPart) {
  // An empty part is found at offset 0, so the result is then cText itself, even for an empty
  // text.
  const std::size_t i = FindNoCase({cText, nText}, {cPart, nPart});
  return i == std::string_view::npos ? nullptr : cText + i;
}

// Wildcard match of a counted pattern. Segments between "*" are matched at
// their leftmost place, which never loses a match, except for a last segment
// after a "*" with no "*" after it: that one must end the text.
int Wild(std::string_view t, std::string_view p) {
  std::size_t iStar = p.find('*');
  if (iStar == std::string_view::npos) return EqualNoCase(t, p) ? 1 : 0;
  if (!StartsNoCase(t, p.substr(0, iStar))) return 0;
  t.remove_prefix(iStar);
  p.remove_prefix(iStar + 1);
  while (true) {
    iStar = p.find('*');
    if (iStar == std::string_view::npos) {  // the last segment ends the text
      return t.size() >= p.size() && EqualNoCase(t.substr(t.size() - p.size()), p) ? 1 : 0;
    }
    const char* pAt = Search(t.data(), t.size(), p.data(), iStar);
    if (pAt == nullptr) return 0;
    t.remove_prefix(static_cast<std::size_t>(pAt - t.data()) + iStar);
    p.remove_prefix(iStar + 1);
  }
}

}  // namespace

std::optional<std::string> strdup2(const char* a, const char* b) { return Join({a, b}); }
std::optional<std::string> strdup3(const char* a, const char* b, const char* c) {
  return Join({a, b, c});
}
std::optional<std::string> strdup4(const char* a, const char* b, const char* c, const char* d) {
  return Join({a, b, c, d});
}

std::optional<std::string> strndup(const char* cText, std::size_t n) {
  if (cText == nullptr) return std::nullopt;
  // strnlen reads at most n characters, so the text needs no terminating zero within that length.
  return std::string(cText, ::strnlen(cText, n));
}

std::optional<std::string> strndup2(const char* a, std::size_t n, const char* b, std::size_t m) {
  if (a == nullptr || b == nullptr) return std::nullopt;
  std::string s(a, ::strnlen(a, n));
  s.append(b, ::strnlen(b, m));
  return s;
}

int stricmp(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 1;
  for (std::size_t i = 0;; ++i) {
    int d = LowerByte(a[i]) - LowerByte(b[i]);
    // Testing a alone for the end is enough: if b ends first, d is already nonzero.
    if (d != 0 || a[i] == '\0') return d;
  }
}

int strnicmp(const char* a, const char* b, std::size_t n) {
  if (a == nullptr || b == nullptr) return 1;
  for (std::size_t i = 0; i < n; ++i) {
    int d = LowerByte(a[i]) - LowerByte(b[i]);
    if (d != 0 || a[i] == '\0') return d;
  }
  // Reached when n characters agree, and at once when n is 0.
  return 0;
}

int stricnb(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return -1;
  // Only the outer blanks are dropped: " a b " equals "A B", but "a  b" does not.
  return EqualNoCase(TrimBlanks(a), TrimBlanks(b)) ? 0 : 1;
}

int striwld(const char* cText, const char* cPattern) {
  if (cText == nullptr || cPattern == nullptr) return 0;
  return Wild(cText, cPattern);
}

int striwldn(const char* cText, const char* cPattern, std::size_t n) {
  if (cText == nullptr || cPattern == nullptr) return 0;
  // The cut applies before matching: "ab*cd" with n = 3 acts as "ab*".
  return Wild(cText, std::string_view(cPattern, ::strnlen(cPattern, n)));
}

const char* stristrn(const char* cText, const char* cPart, std::size_t n) {
  if (cText == nullptr || cPart == nullptr) return nullptr;
  return Search(cText, std::strlen(cText), cPart, ::strnlen(cPart, n));
}

const char* strnistr(const char* cText, std::size_t n, const char* cPart) {
  if (cText == nullptr || cPart == nullptr) return nullptr;
  // The whole match must lie within the first n characters: "cd" is not found in "abcd" with n =
  // 3.
  return Search(cText, ::strnlen(cText, n), cPart, std::strlen(cPart));
}

const char* strnchr(const char* cText, std::size_t n, int c) {
  if (cText == nullptr) return nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    // Compared before the end test, so a search for the zero character finds the terminator.
    if (cText[i] == static_cast<char>(c)) return cText + i;
    if (cText[i] == '\0') break;
  }
  return nullptr;
}

std::optional<std::string> strrepl(const char* cText, const char* cOld, const char* cNew) {
  if (cText == nullptr || cOld == nullptr || cNew == nullptr) return std::nullopt;
  std::string_view t(cText), o(cOld), r(cNew);
  // An empty cOld would be found at every position without advancing i, and the loop would not
  // end.
  if (o.empty() || o == r) return std::string(t);
  std::string s;
  for (std::size_t i = 0;;) {
    std::size_t j = t.find(o, i);
    if (j == std::string_view::npos) {
      s.append(t.substr(i));
      return s;
    }
    s.append(t.substr(i, j - i));
    s.append(r);
    // Moves on in the source text only, so inserted text is not searched: "aa" with "a" replaced
    // by "aa" gives "aaaa".
    i = j + o.size();
  }
}

char* strtrim(char* cText) {
  if (cText == nullptr) return nullptr;
  std::size_t n = std::strlen(cText);
  while (n > 0 && IsBlank(cText[n - 1])) --n;
  // For a text of blanks alone n is 0 here, and the zero written at the start also stops the loop
  // below.
  cText[n] = '\0';
  while (IsBlank(*cText)) ++cText;
  // May point past the start of the buffer, so a caller that has to free it must keep the original
  // pointer.
  return cText;
}

char* strlwr(char* cText) {
  if (cText == nullptr) return nullptr;
  for (char* p = cText; *p; ++p) *p = Lower(*p);
  return cText;
}

char* strupr(char* cText) {
  if (cText == nullptr) return nullptr;
  for (char* p = cText; *p; ++p) *p = Upper(*p);
  return cText;
}

std::string& strlwr(std::string& cText) {
  // Covers the full size of the string; a zero inside does not end it, unlike in the pointer
  // version.
  for (char& c : cText) c = Lower(c);
  return cText;
}

std::string& strupr(std::string& cText) {
  for (char& c : cText) c = Upper(c);
  return cText;
}

std::string Format(const char* cFmt, ...) {
  std::va_list a, b;
  va_start(a, cFmt);
  va_copy(b, a);
  const int n = std::vsnprintf(nullptr, 0, cFmt, a);
  va_end(a);
  std::string s(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
  (void)std::vsnprintf(s.data(), s.size(), cFmt, b);
  va_end(b);
  s.resize(s.size() - 1);
  return s;
}

}  // namespace hv
