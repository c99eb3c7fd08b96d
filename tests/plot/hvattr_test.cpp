// Attribute strings and the text markup: letters to records and back, the
// fill patterns they give, and markup texts to characters and modifier bytes.
#include "plot/hvattr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plot/hverrmsg.h"
#include "plot/hvsess.h"

namespace hv {
namespace {

TEST(HVAttr, Str2Attr) {
  struct Case {
    const char* cText;
    int iFlags;
    int iRead;
    int iRepr, iLMode, iSymbol, iThick, iErr;
  };
  const Case cCases[] = {
      {"hh2", 0, 3, 2, 1, 2, 0, 0},
      {"HH2E", 0, 4, 0x10, 1, 2, 0, 0},        // E leaves only itself
      {"ffhe", 0, 4, 0x2000010, 1, -1, 0, 0},  // ... and the overlay
      {"t t", 0, 1, 0, 1, -1, 1, 0},           // a blank ends the string
      {"ac", 0, 2, 0x3000, 1, -1, 0, 0},
      {"jkuu", 0, 4, 0xC000 | 0x20000, 1, -1, 0, 0},
      {"iiv", 0, 3, 0x100000, 1, -1, 0, 0},
      {"hs", 0, 2, 0x10000000, 1, -1, 0, 0},
      {"d12oo", 0, 5, 0, 2, 12, 0, 2},
      {"pmn", 0, 3, 0, 8, -1, 0, 0},
      {"3", kHvAttrElement, 1, 0, 8, -1, 0, 0},  // element digits are line modes
      {"5x", kHvAttrElement, 1, 0, 6, -1, 0, 0},
      {"r(x)", 0, -kHvErrConversion, 0, 1, -1, 0, 0},
      {"r(1", 0, -kHvErrConversion, 0, 1, -1, 0, 0},
  };
  for (const Case& c : cCases) {
    SHVATTR a;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(c.iRead, HVStr2Attr(c.cText, static_cast<long>(std::strlen(c.cText)), &a, c.iFlags))
        << c.cText;
    // A refusal is the caller's to report.
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr()) << c.cText;
    if (c.iRead < 0) continue;
    EXPECT_EQ(c.iRepr, a.iRepr) << c.cText;
    EXPECT_EQ(c.iLMode, a.iLMode) << c.cText;
    EXPECT_EQ(c.iSymbol, a.iSymbol) << c.cText;
    EXPECT_EQ(c.iThick, a.iThick) << c.cText;
    EXPECT_EQ(c.iErr, a.iErr) << c.cText;
  }
  // Colours, counts added or replaced.
  SHVATTR a;
  ASSERT_EQ(13, HVStr2Attr("r(0.5)B(2E-1)", 13, &a, 0));
  EXPECT_EQ(0.5, a.dRGB[0]);
  EXPECT_EQ(0.2, a.dRGB[2]);
  EXPECT_EQ(1, a.iRGB[0]);
  EXPECT_EQ(0, a.iRGB[1]);
  ASSERT_EQ(2, HVStr2Attr("tt", 2, &a, 0));
  ASSERT_EQ(1, HVStr2Attr("t", 1, &a, 0));
  EXPECT_EQ(3, a.iThick);
  ASSERT_EQ(1, HVStr2Attr("t", 1, &a, kHvAttrReplace));
  EXPECT_EQ(1, a.iThick);
  EXPECT_EQ(0, a.iRGB[0]);
}

TEST(HVAttr, StringFormReadsBack) {
  // The letters stand in the order in which HVAttr2Str writes them; the same attributes in another
  // order would read correctly but fail the comparison with cIn.
  for (const char* cIn : {"lhh2", "de", "lacr(0.5)", "nff", "ns", "looott7", "mjkuub(1)", "lw"}) {
    SHVATTR a;
    ASSERT_GT(HVStr2Attr(cIn, static_cast<long>(std::strlen(cIn)), &a, 0), 0) << cIn;
    // A null buffer asks only for the length, which excludes a terminator, so a string of that
    // size can be compared directly with the input.
    const long n = HVAttr2Str(&a, nullptr, 0);
    std::string s(static_cast<std::size_t>(n), '\0');
    ASSERT_EQ(n, HVAttr2Str(&a, s.data(), 0));
    EXPECT_EQ(cIn, s);
    SHVATTR b;
    ASSERT_EQ(n, HVStr2Attr(s.c_str(), n, &b, 0));
    // The whole record is compared, so a field that the text form loses shows up even if no check
    // here names it.
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << s;
  }
}

TEST(HVAttr, GfxAttr) {
  struct Case {
    const char* cText;
    int iHMode;
  };
  const Case cCases[] = {{"hh", 1}, {"uu", 1}, {"ii", 8}, {"a", 2},  {"v", 2},
                         {"c", 3},  {"w", 3},  {"ac", 4}, {"j", 5},  {"k", 6},
                         {"jk", 7}, {"i", 9},  {"o", 8},  {"oo", 1}, {"", 9}};
  for (const Case& c : cCases) {
    SHVATTR a;
    ASSERT_GE(HVStr2Attr(c.cText, static_cast<long>(std::strlen(c.cText)), &a, 0), 0);
    GFXATTR g;
    g.hmode = 9;  // what "unchanged" leaves
    ASSERT_EQ(0, HVAttr2GfxAttr(&a, &g, 0));
    EXPECT_EQ(c.iHMode, g.hmode) << c.cText;
  }
  SHVATTR a;
  ASSERT_EQ(12, HVStr2Attr("ttdr(3)g(.5)", 12, &a, 0));
  a.dLWidth = 0.1;
  GFXATTR g;
  ASSERT_EQ(0, HVAttr2GfxAttr(&a, &g, 0));
  EXPECT_DOUBLE_EQ(0.2, g.lwidth);
  EXPECT_EQ(2, g.lmode);
  EXPECT_EQ(1.0, g.rgb[0]);  // capped
  EXPECT_EQ(0.5, g.rgb[1]);
  EXPECT_NE(1, g.cmode & 3);
  HVAttrInit(&a);
  ASSERT_EQ(0, HVAttr2GfxAttr(&a, &g, 0));
  EXPECT_EQ(1, g.cmode);  // the default colour
}

// Both vectors hold one entry per output character, so they have equal length; marks that are
// consumed, such as $ or #, leave no entry.
struct MarkupCase {
  std::string cText;
  std::vector<int> iChar;
  std::vector<int> iMod;
};

void ExpectMarkup(const MarkupCase& c) {
  Gstr g;
  ASSERT_EQ(0, HVn2gstr(c.cText.data(), static_cast<long>(c.cText.size()), &g, 0)) << c.cText;
  std::vector<int> iChar, iMod;
  for (long i = 0; i < g.len; ++i) {
    // Codes above 127 would come out negative where char is signed, so they are widened as
    // unsigned to match the table's numbers.
    iChar.push_back(static_cast<uint8_t>(g.text[i]));
    iMod.push_back(g.mod[i]);
  }
  EXPECT_EQ(c.iChar, iChar) << c.cText;
  EXPECT_EQ(c.iMod, iMod) << c.cText;
}

TEST(HVMarkup, Texts) {
  // The hyphen mark is session state and must be set before the parse. The byte 0x9b in the cases
  // is this 155: one after a letter sets modifier 1 on that letter, while two in a row give the
  // character itself.
  sHV.cHyphen = static_cast<char>(155);
  // Modifiers belong to the character before the mark. Limits are OR-ed with them: in "in^|0|x$|"
  // the 0 gets 0x20 as the first limit, and the x gets 0x40 as the second plus 2 for its $. An
  // unfinished fraction such as "(a)/(b" stays as typed with modifiers 0.
  const MarkupCase cCases[] = {
      {"al^", {139}, {0}},
      {"xal^", {'x', 139}, {0, 0}},
      {"qq^", {'q', 'q', '^'}, {0, 0, 0}},  // unknown names stay as typed
      {"H2$O", {'H', '2', 'O'}, {0, 2, 0}},
      {"x2$$", {'x', '2'}, {0, 3}},
      {"x2$@", {'x', '2'}, {0, 7}},
      {"x2@", {'x', '2'}, {0, 4}},
      {"x2@@", {'x', '2'}, {0, 5}},
      {"x2@$", {'x', '2'}, {0, 6}},
      {"a#b", {'a', 'b'}, {8, 0}},
      {"a##b", {'a', '#', 'b'}, {0, 0, 0}},
      {"a\x9b", {'a'}, {1}},
      {"a\x9b\x9b", {'a', 155}, {0, 0}},
      {"$x", {'$', 'x'}, {0, 0}},  // a mark at the start is a character
      {"al^$", {139}, {2}},
      {"(a)/(bc)", {'a', 'b', 'c'}, {0x80, 0x10, 0x10}},
      {"(a)/(b", {'(', 'a', ')', '/', '(', 'b'}, {0, 0, 0, 0, 0, 0}},
      {"Si^|i=1|n|x", {178, 'i', '=', '1', 'n', 'x'}, {0, 0x20, 0x20, 0x20, 0x40, 0}},
      {"in^|0|x$|", {187, '0', 'x'}, {0, 0x20, 0x40 | 2}},
      {"Pi^|a", {176, '|', 'a'}, {0, 0, 0}},  // limits need three bars
      {"", {}, {}},
  };
  for (const MarkupCase& c : cCases) ExpectMarkup(c);
}

// Every name of the table gives the code of its first entry, whatever
// characters the name is made of.
TEST(HVMarkup, EverySpecialName) {
  sHV.cHyphen = static_cast<char>(155);
  const struct {
    const char* cName;
    int iCode;
  } cKnown[] = {{"AE", 129}, {"Ae", 129}, {"sz", 135}, {"al", 139}, {"Al", 162}, {"om", 161},
                {"Om", 184}, {"hb", 185}, {"in", 187}, {"if", 191}, {"->", 193}, {"<-", 192},
                {"1s", 49},  {"bs", 92},  {"TI", 225}, {"Eg", 229}, {",,", 219}, {"|_", 208}};
  for (const auto& k : cKnown) ExpectMarkup({std::string(k.cName) + "^", {k.iCode}, {0}});
  int nChecked = 0;
  for (int i = 0; i < kHvWTagCount; ++i) {
    int iFirst = i;
    for (int j = 0; j < i; ++j)
      if (std::strcmp(sWTag[j].cName, sWTag[i].cName) == 0) {
        iFirst = j;
        break;
      }
    if (iFirst != i) continue;
    ExpectMarkup({std::string("x") + sWTag[i].cName + "^y", {'x', sWTag[i].iCode, 'y'}, {0, 0, 0}});
    ++nChecked;
  }
  EXPECT_GT(nChecked, 200);
}

}  // namespace
}  // namespace hv
