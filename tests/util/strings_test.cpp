// Text helpers: comparisons, wildcard match, search, replacement, trimming.
#include "util/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace hv {
namespace {

// Pins the text helpers to literal results, with null arguments and length limits among the
// inputs. Each test builds its own data and none depends on another having run. A null input shows
// up differently by group: the copying helpers return an empty optional, the comparisons a nonzero
// value, and the searches a null pointer.
TEST(Strings, Concatenation) {
  EXPECT_EQ("ab", strdup2("a", "b").value());
  EXPECT_EQ("abc", strdup3("a", "b", "c").value());
  EXPECT_EQ("a-bcd", strdup4("a", "-b", "c", "d").value());
  EXPECT_FALSE(strdup3("a", nullptr, "c").has_value());
  EXPECT_EQ("hel", strndup("hello", 3).value());
  EXPECT_EQ("hi", strndup("hi", 10).value());
  EXPECT_FALSE(strndup(nullptr, 3).has_value());
  // Each count limits its own source: 2 takes "he" from the first, while 9 exceeds the second and
  // takes all of "xyz".
  EXPECT_EQ("hexyz", strndup2("hello", 2, "xyz", 9).value());
  EXPECT_EQ("hx", strndup2("hello", 1, "xyz", 1).value());
  EXPECT_FALSE(strndup2("a", 1, nullptr, 1).has_value());
}

TEST(Strings, Comparisons) {
  EXPECT_EQ(0, stricmp("GRead", "gREAD"));
  EXPECT_LT(stricmp("abc", "abd"), 0);
  EXPECT_GT(stricmp("abcd", "ABC"), 0);
  // A null argument counts as a difference here and gives 1, whereas stricnb below gives -1.
  EXPECT_EQ(1, stricmp(nullptr, "a"));
  EXPECT_EQ(0, strnicmp("GRE", "greater", 3));
  EXPECT_NE(0, strnicmp("GRE", "greater", 4));
  EXPECT_EQ(0, strnicmp("ab", "AB", 10));  // stops after a's zero
  EXPECT_EQ(1, strnicmp("a", nullptr, 1));

  EXPECT_EQ(0, stricnb(" abc ", "ABC"));
  EXPECT_EQ(0, stricnb("\tA b\t", "a B"));
  EXPECT_NE(0, stricnb("abc", "abcd"));
  // Only blanks at the ends are ignored; the number of inner ones still matters.
  EXPECT_NE(0, stricnb("a c", "a  c"));
  EXPECT_EQ(0, stricnb("   ", ""));
  EXPECT_EQ(-1, stricnb(nullptr, "a"));
}

TEST(Strings, Wildcards) {
  struct Case {
    const char* cText;
    const char* cPattern;
    int iWant;
  };
  // The pattern must cover the whole text, so "grea" fails on "gread". For "*.DAT" the star has to
  // stretch past the first ".dat" to let the pattern end with the text. In "a*a" the single letter
  // cannot serve both sides of the star.
  constexpr Case cCases[] = {
      {"gread", "g*d", 1},
      {"gread", "*ea*", 1},
      {"gread", "r*", 0},
      {"gread", "GREAD", 1},
      {"gread", "grea", 0},
      {"gread", "*", 1},
      {"", "*", 1},
      {"", "", 1},
      {"a", "", 0},
      {"gread", "g**d", 1},
      {"gread", "*x*", 0},
      {"abab", "a*b", 1},
      {"x.dat.dat", "*.DAT", 1},
      {"a", "a*a", 0},
      {"gread", "*e*e*", 0},
      {"fpeaks", "f*k*", 1},
      {"gread", "g*r*e*a*d", 1},
  };
  for (const Case& c : cCases)
    EXPECT_EQ(c.iWant, striwld(c.cText, c.cPattern)) << c.cText << " ~ " << c.cPattern;
  EXPECT_EQ(0, striwld(nullptr, "*"));
  // The count limits the pattern, not the text: 2 leaves "g*", which matches, and 3 leaves "g*x",
  // which needs an x.
  EXPECT_EQ(1, striwldn("gread", "g*xyz", 2));
  EXPECT_EQ(0, striwldn("gread", "g*xyz", 3));
}

TEST(Strings, Search) {
  const char* c = "Hello World";
  // Here the length limits the sought text: 5 looks for "WORLD", found at offset 6, while 6
  // includes the S.
  EXPECT_EQ(c + 6, stristrn(c, "WORLDS", 5));
  EXPECT_EQ(nullptr, stristrn(c, "WORLDS", 6));
  EXPECT_EQ(c, stristrn(c, "", 3));
  // Here the length limits the searched text: the first 5 characters hold an o at offset 4, but 8
  // characters end inside "World".
  EXPECT_EQ(c + 4, strnistr(c, 5, "O"));
  EXPECT_EQ(nullptr, strnistr(c, 8, "world"));
  EXPECT_EQ(c + 6, strnistr(c, 11, "world"));
  EXPECT_EQ(nullptr, strnistr(c, 100, "worldx"));  // no reading past the text
  EXPECT_EQ(c + 2, strnchr(c, 5, 'l'));
  EXPECT_EQ(nullptr, strnchr(c, 2, 'l'));
  EXPECT_EQ(nullptr, strnchr("ab", 10, 'z'));
  EXPECT_EQ(nullptr, stristrn(nullptr, "a", 1));
}

TEST(Strings, Replace) {
  EXPECT_EQ("xx", strrepl("&1&1", "&1", "x").value());
  // Inserted text is not searched again; otherwise replacing "a" with "aa" would never finish.
  EXPECT_EQ("aaaa", strrepl("aa", "a", "aa").value());
  EXPECT_EQ("b-c", strrepl("a-c", "a", "b").value());
  EXPECT_EQ("", strrepl("abab", "ab", "").value());
  EXPECT_EQ("same", strrepl("same", "", "x").value());
  EXPECT_EQ("same", strrepl("same", "m", "m").value());
  EXPECT_EQ("A&1", strrepl("A&1", "&2", "q").value());
  EXPECT_FALSE(strrepl("a", nullptr, "b").has_value());
}

TEST(Strings, TrimAndCase) {
  char cEmpty[] = "";
  EXPECT_STREQ("", strtrim(cEmpty));
  char cBlank[] = " \t ";
  EXPECT_STREQ("", strtrim(cBlank));
  char c[] = "  a b \t";
  char* p = strtrim(c);
  EXPECT_STREQ("a b", p);
  // The result points into the caller's buffer, past the two leading blanks, so it lives only as
  // long as that array.
  EXPECT_EQ(c + 2, p);
  EXPECT_EQ(nullptr, strtrim(nullptr));

  char cMix[] = "GrEaD 1.5e3";
  EXPECT_STREQ("gread 1.5e3", strlwr(cMix));
  // Both calls change the array in place, so this one starts from text that is already lower case.
  EXPECT_STREQ("GREAD 1.5E3", strupr(cMix));
  std::string s = "Mixed";
  EXPECT_EQ("MIXED", strupr(s));
  EXPECT_EQ("mixed", strlwr(s));
}

// The view helpers: blanks are space and tab only, white space adds line
// ends, and case folds for ASCII letters only, whatever the locale.
TEST(Strings, ViewHelpers) {
  EXPECT_EQ("a \n b", TrimBlanks(" \t a \n b\t "));
  EXPECT_EQ("x\r", TrimBlanks("x\r"));
  EXPECT_EQ("a \n b", TrimSpace("\r\n\v\f a \n b\t\n"));
  EXPECT_EQ("", TrimBlanks(" \t"));
  EXPECT_EQ("", TrimSpace("\n"));

  EXPECT_TRUE(EqualNoCase("GRead", "gREAD"));
  EXPECT_FALSE(EqualNoCase("abc", "abcd"));
  EXPECT_FALSE(EqualNoCase("@", "`"));        // neighbours of the letters
  EXPECT_FALSE(EqualNoCase("\xC4", "\xE4"));  // not ASCII: never folded
  EXPECT_EQ('\xC4', Upper('\xC4'));
  EXPECT_EQ('\xC4', Lower('\xC4'));
  EXPECT_TRUE(StartsNoCase("EXIT", "ex"));
  EXPECT_FALSE(StartsNoCase("EX", "exit"));
  EXPECT_EQ(2u, FindNoCase("1 TO 5 by 2", "to", 2));
  EXPECT_EQ(7u, FindNoCase("1 TO 5 by 2", "BY"));
  EXPECT_EQ(std::string_view::npos, FindNoCase("1 TO 5", "to", 3));
  EXPECT_EQ(std::string_view::npos, FindNoCase("ab", "abc"));
}

TEST(Strings, Format) {
  EXPECT_EQ("", Format("%s", ""));
  EXPECT_EQ("X(1..3) char[8] 1.5", Format("X(%d..%d) char[%d] %G", 1, 3, 8, 1.5));
  // Longer than any small fixed buffer: the whole text, nothing cut.
  const std::string cLong(300, 'a');
  EXPECT_EQ("<" + cLong + ">", Format("<%s>", cLong.c_str()));
}

TEST(Strings, Recalloc) {
  std::vector<int> v = {1, 2};
  EXPECT_EQ(0, recalloc(v, 5));
  // Growth keeps the old elements and fills the new ones with zero.
  EXPECT_EQ((std::vector<int>{1, 2, 0, 0, 0}), v);
  std::vector<double> d;
  // One element above max_size can never be allocated, so the failure does not depend on free
  // memory.
  EXPECT_EQ(-1, recalloc(d, d.max_size() + 1));
  EXPECT_EQ(ENOMEM, errno);
  EXPECT_TRUE(d.empty());
}

}  // namespace
}  // namespace hv
