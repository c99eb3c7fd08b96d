// The item model: parsing items, conversions, defaults, copies, abbreviations
// and aliases.
#include "cmd/cmditem.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <list>
#include <string>

#include "cmd/cmd_fixture.h"

namespace hv {
namespace {

// These tests drive the item model through its free functions, starting from definition text.
// _cmditemFromStr fills one SCMDITEM, _cmditemListNodeAdd puts it in a list and settles its
// abbreviation, and _cmditemListResolveAlias then links alias items to their targets. Values and
// defaults move through _cmditemValueFromStr, _cmditemDefault2Value and _cmditemValue2Default, and
// _cmditemDup copies a whole command. Aliases are resolved once the list is complete, because a
// target is the address of another item in the same list. Failure cases check the return code
// together with the exact text on stderr.
constexpr int kOk = -1;

// One definition text with the item it should give. Rows that expect an error leave the fields
// after iErr empty, since the error branch of the test compares only the code, the message and the
// cleared name.
struct FromStrCase {
  const char* cText;
  int iErr;  // item table index, or kOk
  const char* cName;
  uint64_t nabbr;
  int64_t ltype;
  int64_t lflag;
  const char* cDefStr;  // string types
  double dDef;          // numeric types, as double
};

// Some rows fix a rule by their numbers. "kill (A(5))" asks for five characters but the name has
// four, so nabbr becomes 4. "n (t(i) r(5) d(3))" gives both R and D, and the default is 5: the R
// value wins although D comes later.
constexpr FromStrCase cFromStr[] = {
    {"file(t(f)d())", kOk, "file", 0, kItemFile, 0, "", 0},
    {"kill (A(5))", kOk, "kill", 4, kItemSwitch, 0, "", 0},
    {"X(T(4)R(-INF))", kOk, "X", 0, kItemDouble, kItemR, "", -DBL_MAX},
    {"X(T(80)D(0,1))", kOk, "X", 0, kItemChar, 0, "0,1", 0},
    {"$SWITCH(T(2)D(1))", kOk, "$SWITCH", 0, kItemLong, 0, "", 1},
    {"n (t(i) r(5) d(3))", kOk, "n", 0, kItemShort, kItemR, "", 5},
    {"n(T(3),D( 2.5 ))", kOk, "n", 0, kItemFloat, 0, "", 2.5},
    {"u(T(16) R(KV37))", kOk, "u", 0, kItemChar, kItemR, "KV37", 0},
    {"DISPLAY(T(0) A(1))", kOk, "DISPLAY", 1, kItemSwitch, 0, "", 0},
    {"  name  ", kOk, "name", 0, kItemSwitch, 0, "", 0},
    {"x(t(q))", kItemErrDataType, "", 0, 0, 0, "", 0},
    {"x(t(-1))", kItemErrDataType, "", 0, 0, 0, "", 0},
    {"x(A(1)A(2))", kItemErrSyntax, "", 0, 0, 0, "", 0},
    {"x(D(1)C(a))", kItemErrSyntax, "", 0, 0, 0, "", 0},
    {"x(C(a)A(1))", kItemErrSyntax, "", 0, 0, 0, "", 0},
    {"x(D(y)L(y))", kItemErrSyntax, "", 0, 0, 0, "", 0},
    {"x(A(-1))", kItemErrSyntax, "", 0, 0, 0, "", 0},
    {"x(Q(1))", kItemErrSyntax, "", 0, 0, 0, "", 0},
    {"(T(1))", kItemErrSyntax, "", 0, 0, 0, "", 0},
    {"x(T(2))(A(1))", kItemErrSyntax, "", 0, 0, 0, "", 0},
    {"x(T(2)D(1)", kItemErrParen, "", 0, 0, 0, "", 0},
    {"x(C(a(b)", kItemErrParen, "", 0, 0, 0, "", 0},
    {"x(T(2)D(abc))", kItemErrConversion, "", 0, 0, 0, "", 0},
    {"x(T(1)D(40000))", kItemErrConversion, "", 0, 0, 0, "", 0},
};

TEST(CmdItem, FromStr) {
  for (const FromStrCase& c : cFromStr) {
    SCMDITEM s;
    test::FdCapture sErr(2);
    int iRc = _cmditemFromStr(c.cText, std::strlen(c.cText), &s, 0);
    std::string cErr = sErr.Text();
    if (c.iErr == kOk) {
      ASSERT_EQ(0, iRc) << c.cText << ": " << cErr;
      EXPECT_EQ(c.cName, s.cname) << c.cText;
      EXPECT_EQ(c.nabbr, s.nabbr) << c.cText;
      EXPECT_EQ(c.ltype, s.ltype) << c.cText;
      EXPECT_EQ(c.lflag, s.lflag) << c.cText;
      EXPECT_EQ("", cErr) << c.cText;
      switch (s.ltype) {
        case kItemShort:
          EXPECT_EQ(c.dDef, s.def.w) << c.cText;
          break;
        case kItemLong:
          EXPECT_EQ(c.dDef, s.def.l) << c.cText;
          break;
        case kItemFloat:
          EXPECT_FLOAT_EQ(c.dDef, s.def.s) << c.cText;
          break;
        case kItemDouble:
          EXPECT_EQ(c.dDef, s.def.d) << c.cText;
          break;
        case kItemChar:
        case kItemFile:
          EXPECT_EQ(c.cDefStr, s.defstr) << c.cText;
          break;
        default:
          break;
      }
    } else {
      EXPECT_EQ(CmdErr(c.iErr), iRc) << c.cText;
      EXPECT_EQ(std::string("<E> cmditem(FromStr): ") + CmdItemMsgText(c.iErr) + "\n", cErr)
          << c.cText;
      EXPECT_TRUE(s.cname.empty()) << c.cText << ": a failed parse leaves the item cleared";
    }
  }
}

TEST(CmdItem, AttributesKeepComment) {
  SCMDITEM s;
  // The comment contains a parenthesis pair of its own. The attribute ends at the parenthesis that
  // balances its opening one, so "(command)" stays inside the text.
  const char* cText = "EXEC(a(2)c(Execute a (command) script))";
  ASSERT_EQ(0, _cmditemFromStr(cText, std::strlen(cText), &s, 0));
  EXPECT_EQ("Execute a (command) script", s.com);
  EXPECT_EQ(2u, s.nabbr);
  const char* cAlias = "PATH(T(c)L( pds ))";
  ASSERT_EQ(0, _cmditemFromStr(cAlias, std::strlen(cAlias), &s, 0));
  EXPECT_EQ("pds", s.alias);
}

// Parses one definition and appends it, returning the list's own element and not the local s.
// Callers may keep several of these references while adding more, because std::list does not move
// its elements.
SCMDITEM& Add(std::list<SCMDITEM>& l, const char* cText) {
  SCMDITEM s;
  EXPECT_EQ(0, _cmditemFromStr(cText, std::strlen(cText), &s, 0)) << cText;
  EXPECT_EQ(0, _cmditemListNodeAdd(&l, &s, 0)) << cText;
  return l.back();
}

TEST(CmdItem, AbbreviationsSettleAgainstEarlierItems) {
  std::list<SCMDITEM> l;
  EXPECT_EQ(4u, Add(l, "EXIT(A(4))").nabbr);
  EXPECT_EQ(2u, Add(l, "EXEC(A(2))").nabbr);  // "EX" and "EXIT" differ over four characters
  EXPECT_EQ(1u, Add(l, "gread").nabbr);
  EXPECT_EQ(2u, Add(l, "gdisp").nabbr);    // collides with gread on "g"
  EXPECT_EQ(3u, Add(l, "gdevice").nabbr);  // and with gdisp on "gd"

  struct Find {
    const char* cTyped;
    const char* cWant;
  };
  constexpr Find cFinds[] = {{"ex", "EXEC"},   {"exi", nullptr},   {"exit", "EXIT"},
                             {"EXIT", "EXIT"}, {"exits", nullptr}, {"g", "gread"},
                             {"gd", "gdisp"},  {"gde", "gdevice"}, {"", nullptr}};
  for (const Find& f : cFinds) {
    SCMDITEM* p = _cmditemListFindName(&l, f.cTyped, std::strlen(f.cTyped), 0);
    if (f.cWant == nullptr)
      EXPECT_EQ(nullptr, p) << f.cTyped;
    else
      EXPECT_TRUE(p != nullptr && p->cname == f.cWant) << f.cTyped;
  }

  // The same name again is rejected and the list stays as it was.
  SCMDITEM s;
  ASSERT_EQ(0, _cmditemFromStr("exit", 4, &s, 0));
  test::FdCapture sErr(2);
  EXPECT_EQ(CmdErr(kItemErrAmbiguous), _cmditemListNodeAdd(&l, &s, 0));
  EXPECT_EQ("<E> cmditem(ListNodeAbbrev): ambiguous item (command or parameter) name\n",
            sErr.Text());
  EXPECT_EQ(5u, l.size());
}

TEST(CmdItem, AliasResolution) {
  {
    std::list<SCMDITEM> l;
    SCMDITEM& sPds = Add(l, "PDS(T(c))");
    SCMDITEM& sPath = Add(l, "PATH(T(c)L(pds))");
    Add(l, "LIST");
    EXPECT_EQ(2, _cmditemListResolveAlias(&l, 0));
    EXPECT_EQ(&sPds, sPath.target);
  }
  struct Bad {
    const char* cItems[3];
    int iErr;
  };
  const Bad cBad[] = {
      {{"a", "b(L(nothere))", nullptr}, kItemErrNotFound},
      {{"X(L(X))", nullptr, nullptr}, kItemErrSelfAlias},
      {{"a", "b(L(a))", "c(L(b))"}, kItemErrNestedAlias},
  };
  for (const Bad& b : cBad) {
    std::list<SCMDITEM> l;
    for (const char* c : b.cItems)
      if (c != nullptr) Add(l, c);
    test::FdCapture sErr(2);
    EXPECT_EQ(CmdErr(b.iErr), _cmditemListResolveAlias(&l, 0)) << b.cItems[0];
    EXPECT_EQ(std::string("<E> cmditem(ListResolveAlias): ") + CmdItemMsgText(b.iErr) + "\n",
              sErr.Text());
  }
}

TEST(CmdItem, ValueFromStr) {
  std::list<SCMDITEM> l;
  SCMDITEM& sSw = Add(l, "sw(D(1))");
  SCMDITEM& sShort = Add(l, "h(T(1))");
  SCMDITEM& sLong = Add(l, "l(T(2)D(9))");
  SCMDITEM& sDbl = Add(l, "d(T(d))");
  SCMDITEM& sTxt = Add(l, "t(T(c)D(abc))");

  // For a switch the text is not converted; being given at all sets the value to 1.
  EXPECT_EQ(0, _cmditemValueFromStr("whatever", 8, &sSw, 0));
  // pval is untyped, so every read casts it to the type that belongs to the item's ltype: int32_t
  // for switch and long, int16_t for short.
  EXPECT_EQ(1, *static_cast<int32_t*>(sSw.pval));
  EXPECT_EQ(0, _cmditemValueFromStr(" -12 ", 5, &sShort, 0));
  EXPECT_EQ(-12, *static_cast<int16_t*>(sShort.pval));
  EXPECT_EQ(0, _cmditemValueFromStr("", 0, &sLong, 0));  // empty: 0, not the default
  EXPECT_EQ(0, *static_cast<int32_t*>(sLong.pval));
  // A "D" is accepted as the exponent letter, so "2D-1" is 2 times 10 to the power -1, or 0.2.
  EXPECT_EQ(0, _cmditemValueFromStr("2D-1", 4, &sDbl, 0));
  EXPECT_DOUBLE_EQ(0.2, *static_cast<double*>(sDbl.pval));
  EXPECT_EQ(0, _cmditemValueFromStr("", 0, &sTxt, 0));  // empty text, not the default
  ASSERT_NE(nullptr, sTxt.pval);
  EXPECT_STREQ("", static_cast<char*>(sTxt.pval));
  EXPECT_EQ(0, _cmditemValueFromStr("a b(c", 5, &sTxt, 0));
  EXPECT_STREQ("a b(c", static_cast<char*>(sTxt.pval));

  test::FdCapture sErr(2);
  // The whole text must form a value of the type: "1.5" starts with a valid integer but is refused
  // for a long.
  EXPECT_EQ(CmdErr(kItemErrConversion), _cmditemValueFromStr("1.5", 3, &sLong, 0));
  EXPECT_EQ(CmdErr(kItemErrConversion), _cmditemValueFromStr("x", 1, &sShort, 0));
  // The type is overwritten by hand to reach the data type check of the conversion, after the item
  // has already been parsed and added.
  sLong.ltype = 7;
  EXPECT_EQ(CmdErr(kItemErrDataType), _cmditemValueFromStr("1", 1, &sLong, 0));
  EXPECT_EQ(
      "<E> cmditem(ValueFromStr): conversion error\n"
      "<E> cmditem(ValueFromStr): conversion error\n"
      "<E> cmditem(ValueFromStr): bad data type\n",
      sErr.Text());
}

// A command item with parameters, built the way the registry builds one.
void BuildCommand(std::list<SCMDITEM>& l) {
  // The command is created in the list first and filled in place, so its parameters and the alias
  // target between them never have to move.
  SCMDITEM& sCmd = l.emplace_back();
  ASSERT_EQ(0, _cmditemFromStr("cmd", 3, &sCmd, 0));
  sCmd.lflag |= kItemCommand;
  // The order of these parameters matters. DefaultsAndReplace walks them by position, and
  // DupIsDeep takes index 3 for txt and the last one for the alias.
  Add(sCmd.params, "sw(T(0)D(1)R())");
  Add(sCmd.params, "r(T(4)R(1.5))");
  Add(sCmd.params, "d(T(4)D(2.5))");
  Add(sCmd.params, "txt(T(c)R(old))");
  Add(sCmd.params, "ali(L(txt))");
  ASSERT_EQ(4, _cmditemListResolveAlias(&sCmd.params, 0));
}

TEST(CmdItem, DefaultsAndReplace) {
  std::list<SCMDITEM> l;
  BuildCommand(l);
  SCMDITEM& sCmd = l.back();
  ASSERT_EQ(0, _cmditemDefault2Value(&sCmd, 0));
  auto it = sCmd.params.begin();
  SCMDITEM& sSw = *it++;
  SCMDITEM& sR = *it++;
  SCMDITEM& sD = *it++;
  SCMDITEM& sTxt = *it++;
  EXPECT_EQ(0, sSw.val.l);  // a switch starts at 0 whatever its default
  EXPECT_EQ(1.5, sR.val.d);
  EXPECT_EQ(2.5, sD.val.d);
  EXPECT_STREQ("old", static_cast<char*>(sTxt.pval));

  // An empty text sets the switch to 1, yet its default reads 0 after _cmditemValue2Default. A
  // switch given once therefore does not stay on for the next line, even with R.
  ASSERT_EQ(0, _cmditemValueFromStr("", 0, &sSw, 0));
  ASSERT_EQ(0, _cmditemValueFromStr("7", 1, &sR, 0));
  ASSERT_EQ(0, _cmditemValueFromStr("8", 1, &sD, 0));
  ASSERT_EQ(0, _cmditemValueFromStr("new", 3, &sTxt, 0));
  ASSERT_EQ(0, _cmditemValue2Default(&sCmd, 0));  // the command has no R bit itself
  EXPECT_EQ(0, sSw.def.l);
  EXPECT_EQ(7, sR.def.d);
  EXPECT_EQ(2.5, sD.def.d);  // no R: the default stays
  EXPECT_EQ("new", sTxt.defstr);

  // Filling the values again shows what a following command line would start from: r goes from 1.5
  // to 7 and txt from "old" to "new".
  ASSERT_EQ(0, _cmditemDefault2Value(&sCmd, 0));
  EXPECT_EQ(0, sSw.val.l);
  EXPECT_EQ(7, sR.val.d);
  EXPECT_STREQ("new", static_cast<char*>(sTxt.pval));
}

TEST(CmdItem, DupIsDeep) {
  std::list<SCMDITEM> l;
  BuildCommand(l);
  SCMDITEM& sOrig = l.back();
  // The values are filled before copying, so that there is storage to copy. With null pointers on
  // both sides the pval comparison below would fail.
  ASSERT_EQ(0, _cmditemDefault2Value(&sOrig, 0));
  SCMDITEM sCopy;
  ASSERT_EQ(0, _cmditemDup(&sOrig, &sCopy, 0));
  // The loop below tests only the original's iterator, so equal sizes are needed to keep itC
  // inside the copy.
  ASSERT_EQ(sOrig.params.size(), sCopy.params.size());

  auto itO = sOrig.params.begin();
  auto itC = sCopy.params.begin();
  for (; itO != sOrig.params.end(); ++itO, ++itC) {
    EXPECT_EQ(itO->cname, itC->cname);
    EXPECT_EQ(itO->nabbr, itC->nabbr);
    EXPECT_NE(itO->pval, itC->pval) << itO->cname;
  }
  SCMDITEM& sAliasCopy = sCopy.params.back();
  EXPECT_EQ(&*std::next(sCopy.params.begin(), 3), sAliasCopy.target)
      << "an alias in the copy points into the copy";

  // Changing the copy's values leaves the original alone.
  SCMDITEM& sTxtCopy = *std::next(sCopy.params.begin(), 3);
  // Writing through the copy's pointers and then reading the original would expose any storage the
  // two still shared.
  static_cast<char*>(sTxtCopy.pval)[0] = 'X';
  *static_cast<double*>(std::next(sCopy.params.begin())->pval) = 99;
  EXPECT_STREQ("old", static_cast<char*>(std::next(sOrig.params.begin(), 3)->pval));
  EXPECT_EQ(1.5, std::next(sOrig.params.begin())->val.d);
}

}  // namespace
}  // namespace hv
