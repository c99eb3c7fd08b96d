// The global parameter store: declaration, lookup by abbreviation, typed
// assignment from text, element selections, listing, deletion, messages.
// The store prints nothing; what it says comes back as lines.
#include "expr/ipar.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace hv {
namespace {

// The error lines, or the notes, of what a store function said, each ended
// by a newline as they are printed.
std::string Said(const IparMsgs& vMsg, bool bErrors) {
  std::string c;
  for (const SIPARMSG& s : vMsg)
    if (s.bError == bErrors) c += s.cLine + "\n";
  return c;
}

class Ipar : public ::testing::Test {
 protected:
  // Every test starts and ends with an empty store.
  void SetUp() override { IparStore().clear(); }
  void TearDown() override { IparStore().clear(); }

  // Declares a dynamic parameter, expecting success; output is dropped.
  SIPAR* Def(const char* cRef, const char* cType, const char* cInit = nullptr,
             const char* cComment = nullptr, int iFlags = kIparDynamic) {
    int iStatus = -99;
    SIPAR* p = _ipardef(cRef, cType, cInit, cComment, iFlags, &iStatus);
    EXPECT_EQ(0, iStatus) << cRef;
    EXPECT_NE(nullptr, p) << cRef;
    return p;
  }
  static std::vector<double> Values(const SIPAR& s) {
    std::vector<double> d(static_cast<std::size_t>(s.sShape.nCount));
    for (int i = 0; i < s.sShape.nCount; ++i) EXPECT_EQ(0, _ipargetd(s, i, &d[i], 0));
    return d;
  }
  static std::string List(const char* cRef, int iFlags = 0, int iWantRc = 0) {
    std::vector<std::string> cLines;
    int iRc = _iparlst(cRef, cLines, iFlags);
    std::string c;
    for (const std::string& cLine : cLines) c += cLine + "\n";
    EXPECT_EQ(iWantRc, iRc) << cRef;
    return c;
  }

  std::list<SIPAR>& lStore = IparStore();
};

TEST_F(Ipar, ShortInitializerWarnsAndZeroFills) {
  IparMsgs vMsg;
  int iStatus = -99;
  SIPAR* p = _ipardef("X(3)", "double", "1 2", nullptr, kIparDynamic, &iStatus, &vMsg);
  EXPECT_EQ("<W> less data than expected\n1 2\n", Said(vMsg, false));
  EXPECT_EQ("", Said(vMsg, true));
  ASSERT_EQ(2u, vMsg.size());
  EXPECT_FALSE(vMsg[0].bNoStamp);
  EXPECT_TRUE(vMsg[1].bNoStamp);  // the text goes on the warning's entry
  ASSERT_EQ(0, iStatus);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ((std::vector<double>{1, 2, 0}), Values(*p));
  EXPECT_EQ("X", p->cName);
  EXPECT_EQ(8, p->iSize);
  EXPECT_EQ(kIparDynamic, p->iFlags);

  vMsg.clear();
  EXPECT_EQ(0, _iparval(p, "4 5 6 7", 0, &vMsg));
  EXPECT_EQ("<W> extraneous data ignored\n4 5 6 7\n", Said(vMsg, false));
  EXPECT_EQ((std::vector<double>{4, 5, 6}), Values(*p));
}

// The last subscript runs fastest, so M(r,c) sits at 3*(r-1)+(c-1): M(2,1) is index 3 and holds 4.
TEST_F(Ipar, TwoDimensionsAreRowMajor) {
  SIPAR* p = Def("m(2,3)", "long", "1 2 3 4 5 6");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ("M", p->cName);
  EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), Values(*p));
  EXPECT_EQ("M(1..2,1..3) long \n1 2 3 \n4 5 6 \n", List("M"));
  // Row 2, columns 1 and 3, which are indices 3 and 5. The heading shows the selection in place of
  // the full extents.
  EXPECT_EQ("M(2,1..3 BY 2) long \n4 6 \n", List("m(2, 1..3 BY 2)"));
  EXPECT_EQ("M(1..2,3) long \n3 \n6 \n", List("M(*,3)"));
  EXPECT_EQ("M(1..2,1..3) long \n", List("M", kIparLstDecl));
}

TEST_F(Ipar, TypesFromText) {
  struct Case {
    const char* cType;
    int iType, iSize;
  };
  const Case cCases[] = {{"Double", 4, 8}, {"double precision", 4, 8},
                         {"char", 0, 1},   {"80", 80, 81},
                         {"long", 2, 4},   {"SHORT", 1, 2},
                         {"real", 3, 4},   {"float", 3, 4},
                         {"bool", 0, 1},   {"4", 4, 8},
                         {nullptr, 0, 1}};
  int i = 0;
  for (const Case& c : cCases) {
    std::string cName = "T" + std::to_string(i++);
    SIPAR* p = Def(cName.c_str(), c.cType);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(c.iType, p->iType) << (c.cType ? c.cType : "null");
    EXPECT_EQ(c.iSize, p->iSize) << (c.cType ? c.cType : "null");
    EXPECT_EQ(static_cast<std::size_t>(c.iSize), p->cData.size());
  }
  IparMsgs vMsg;
  int iStatus = 0;
  EXPECT_EQ(nullptr, _ipardef("Y", "-2", nullptr, nullptr, kIparDynamic, &iStatus, &vMsg));
  EXPECT_EQ("<E> ipar(_ipardef): invalid global parameter data type\n", Said(vMsg, true));
  EXPECT_EQ(-kIparErrType, iStatus);
}

// Element and array sizes that do not fit are refused with a message, never
// computed with an overflow: an element too large is an invalid type, an
// array too large is out of memory.
TEST_F(Ipar, SizesBeyondTheLimitAreRefused) {
  struct Case {
    const char* cRef;
    const char* cType;
    int iStatus;
  };
  const Case cCases[] = {
      {"T", "2147483647", -kIparErrType},      {"T", "99999999999", -kIparErrType},
      {"T", "-2147483648", -kIparErrType},     {"T(2)", "1073741823", -kIparErrSys},
      {"T(1000,1000)", "5000", -kIparErrSys},  {"T(2147483647)", "double", -kIparErrSys},
      {"T(46341,46341)", "bool", -kIparErrSys}};
  for (const Case& c : cCases) {
    int iStatus = 0;
    IparMsgs vMsg;
    EXPECT_EQ(nullptr, _ipardef(c.cRef, c.cType, nullptr, nullptr, kIparDynamic, &iStatus, &vMsg));
    const std::string cErr = Said(vMsg, true);
    EXPECT_EQ(c.iStatus, iStatus) << c.cRef << " " << c.cType;
    const char* cWant =
        c.iStatus == -kIparErrType ? "invalid global parameter data type" : std::strerror(ENOMEM);
    EXPECT_NE(std::string::npos, cErr.find(cWant)) << cErr;
  }
  EXPECT_TRUE(lStore.empty());
}

TEST_F(Ipar, LookupByAbbreviationAndExistingNames) {
  SIPAR* pAbc = Def("ABC", "long", "7");
  SIPAR* pB = Def("B(2)", "double", "1 2");
  ASSERT_NE(nullptr, pAbc);
  // "AB" abbreviates ABC, so it counts as existing; nothing is printed.
  IparMsgs vMsg;
  int iStatus = 0;
  EXPECT_EQ(nullptr, _ipardef("AB", "double", nullptr, nullptr, kIparDynamic, &iStatus, &vMsg));
  EXPECT_EQ(1, iStatus);
  EXPECT_TRUE(vMsg.empty());
  // A longer name is new; a lookup with "A" still finds the older ABC.
  SIPAR* pAbcd = Def("ABCD", "double");
  ASSERT_NE(nullptr, pAbcd);
  EXPECT_EQ(pAbc->cData.data(), _ipar("a"));
  EXPECT_EQ(pAbcd, _iparptr("abcd", 0, &iStatus));
  EXPECT_EQ(pB, _iparptr("b(2)", 0, &iStatus));
  EXPECT_EQ(0, iStatus);

  struct Case {
    const char* cRef;
    int iStatus;
  };
  const Case cCases[] = {{nullptr, -kIparErrPointer}, {"  ", -kIparErrPointer},
                         {"A*", -kIparErrName},       {"3x", -kIparErrName},
                         {"A B", -kIparErrName},      {"Q", -kIparErrNotFound},
                         {"ABCDE", -kIparErrNotFound}};
  for (const Case& c : cCases) {
    EXPECT_EQ(nullptr, _iparptr(c.cRef, 0, &iStatus)) << (c.cRef ? c.cRef : "null");
    EXPECT_EQ(c.iStatus, iStatus) << (c.cRef ? c.cRef : "null");
  }
  EXPECT_EQ(nullptr, _ipar("Q"));
}

TEST_F(Ipar, BadDeclarationsCreateNothing) {
  struct Case {
    const char* cRef;
    const char* cInit;
    int iStatus;
  };
  const Case cCases[] = {{"X(2..4)", nullptr, -kIparErrSubs}, {"X(*)", nullptr, -kIparErrSubs},
                         {"X(i)", nullptr, -kIparErrName},    {"X*", nullptr, -kIparErrName},
                         {"X(0)", nullptr, -kIparErrName},    {"X(3)", "1 abc", -kIparErrInit},
                         {"X(3)", "1.5", -kIparErrInit}};  // long wants integers
  for (const Case& c : cCases) {
    int iStatus = 0;
    IparMsgs vMsg;
    EXPECT_EQ(nullptr, _ipardef(c.cRef, "long", c.cInit, nullptr, kIparDynamic, &iStatus, &vMsg));
    std::string cErr = Said(vMsg, true);
    EXPECT_EQ(c.iStatus, iStatus) << c.cRef;
    EXPECT_NE(std::string::npos, cErr.find("<E> ipar(_ipardef): ")) << cErr;
  }
  EXPECT_TRUE(lStore.empty());
}

TEST_F(Ipar, ConversionsByType) {
  SIPAR* pB = Def("BO(4)", "bool", "0 1 -5 2");
  SIPAR* pS = Def("SH(3)", "short", "70000 -1 32767");
  SIPAR* pF = Def("FL", "float", "0.1");
  SIPAR* pT = Def("TX(3)", "5", "abcdefgh 'x y' \"q\"");
  ASSERT_TRUE(pB && pS && pF && pT);
  EXPECT_EQ((std::vector<double>{0, 1, 1, 1}), Values(*pB));
  EXPECT_EQ((std::vector<double>{70000 - 65536, -1, 32767}), Values(*pS));
  EXPECT_EQ(static_cast<double>(0.1f), Values(*pF)[0]);
  EXPECT_STREQ("abcde", reinterpret_cast<const char*>(pT->cData.data()));
  EXPECT_STREQ("x y", reinterpret_cast<const char*>(pT->cData.data() + 6));
  EXPECT_STREQ("q", reinterpret_cast<const char*>(pT->cData.data() + 12));
  EXPECT_EQ("TX(1..3) char[5] \n'abcde'\n'x y'\n'q'\n", List("TX"));
  EXPECT_EQ("FL float 0.1 \n", List("FL"));
  // A failed assignment keeps the old values.
  IparMsgs vMsg;
  EXPECT_EQ(-kIparErrInit, _iparval(pS, "1 x 3", 0, &vMsg));
  EXPECT_EQ("<E> ipar(_iparval): invalid initializer\n", Said(vMsg, true));
  EXPECT_EQ((std::vector<double>{70000 - 65536, -1, 32767}), Values(*pS));
}

TEST_F(Ipar, ListingLines) {
  Def("L", "long", "5", "c");
  Def("D", "double", "2.5");
  Def("S", "12", "'hi there'");
  EXPECT_EQ("L long 5          /* c\n", List("L"));
  EXPECT_EQ("D double 2.5 \n", List("D"));
  EXPECT_EQ("S char[12] 'hi there' \n", List("S"));
  // Longs: 32-bit values, seven to a line.
  Def("LA(9)", "long", "-2147483648 2147483647 3 4 5 6 7 8 9");
  EXPECT_EQ("LA(1..9) long \n-2147483648 2147483647 3 4 5 6 7 \n8 9 \n", List("LA"));
  Def("DA(5)", "double", "0.1 2 3 4 5");
  EXPECT_EQ("DA(1..5) double \n0.1 2 3 4 \n5 \n", List("DA"));
  Def("BA(41)", "bool", "1");
  std::string cRow = "1 ";
  // Booleans go 40 to a line: the one given value and 39 zero-filled ones here, the 41st on the
  // next line.
  for (int i = 1; i < 40; ++i) cRow += "0 ";
  EXPECT_EQ("BA(1..41) boolean \n" + cRow + "\n0 \n", List("BA"));
}

TEST_F(Ipar, SelectionsStayInsideTheArray) {
  SIPAR* p = Def("X(3)", "double", "1 2 3");
  ASSERT_NE(nullptr, p);
  struct Case {
    const char* cRef;
    int iRc;
  };
  const Case cCases[] = {{"X(2)", 0},
                         {"X(1..3 BY 2)", 0},
                         {"X(*)", 0},
                         {"X(4)", -kIparErrSubs},
                         {"X(2..4)", -kIparErrSubs},
                         {"X(i)", -kIparErrSubs},
                         {"X(1,1)", -kIparErrDim}};
  for (const Case& c : cCases) {
    SBTARR sRef, sSel;
    ASSERT_GT(btreearr(c.cRef, std::strlen(c.cRef), &sRef), 0) << c.cRef;
    EXPECT_EQ(c.iRc, _iparsel(*p, sRef, sSel, 0)) << c.cRef;
    if (c.iRc != 0) {
      EXPECT_EQ("", List(c.cRef, 0, c.iRc)) << c.cRef;
    }
  }
  SBTARR sRef, sSel;
  ASSERT_GT(btreearr("X(2)", 4, &sRef), 0);
  ASSERT_EQ(0, _iparsel(*p, sRef, sSel, 0));
  EXPECT_EQ(0, _iparvalsel(p, sSel, "7", 0));
  EXPECT_EQ((std::vector<double>{1, 7, 3}), Values(*p));
  ASSERT_GT(btreearr("X(1..3 BY 2)", 12, &sRef), 0);
  ASSERT_EQ(0, _iparsel(*p, sRef, sSel, 0));
  const double dPut[] = {-1, -3, -99};
  EXPECT_EQ(2, _iparputd(*p, sSel, dPut, 0));
  EXPECT_EQ((std::vector<double>{-1, 7, -3}), Values(*p));
  // A selection made up by hand beyond the extent is refused, not written.
  sSel.sSub[0].iLow = 2;
  IparMsgs vMsg;
  EXPECT_EQ(-kIparErrSubs, _iparvalsel(p, sSel, "5 5", 0, &vMsg));
  EXPECT_EQ("<E> ipar(_iparval): invalid subscripts\n", Said(vMsg, true));
  EXPECT_EQ(-kIparErrSubs, _iparputd(*p, sSel, dPut, 0));
  sSel.sSub[0].iLow = -1;
  EXPECT_EQ(-kIparErrSubs, _iparputd(*p, sSel, dPut, 0));
  double d = 0;
  EXPECT_EQ(-kIparErrSubs, _ipargetd(*p, 3, &d, 0));
  EXPECT_EQ((std::vector<double>{-1, 7, -3}), Values(*p));
}

TEST_F(Ipar, DeleteOnlyDynamicWritableParameters) {
  Def("STAT", "long", nullptr, nullptr, 0);
  Def("RO", "long", nullptr, nullptr, kIparDynamic | kIparReadOnly);
  Def("DYN", "long");
  Def("DYN2", "long");
  EXPECT_EQ(-kIparErrStatic, _ipardel("STAT", 0));
  EXPECT_EQ(-kIparErrReadOnly, _ipardel("RO", 0));
  EXPECT_EQ(-kIparErrNotFound, _ipardel("NONE", 0));
  EXPECT_EQ(0, _ipardel("dyn", 0));
  // STAT, RO and DYN2 remain. With DYN gone, its name now abbreviates DYN2, which is what the next
  // lookup finds.
  ASSERT_EQ(3u, lStore.size());
  int iStatus = 0;
  EXPECT_EQ("DYN2", _iparptr("DYN", 0, &iStatus)->cName);
  EXPECT_EQ(kIparReadOnly | kIparDynamic, _iparptr("RO", 0, &iStatus)->iFlags);
}

TEST_F(Ipar, Messages) {
  struct Case {
    int iCode;
    const char* cWant;
  };
  const Case cCases[] = {{0, ""},
                         {-kIparErrSubs, "<E> lbl: invalid subscripts"},
                         {-kIparErrFile, "<E> lbl: file syntax error"},
                         {-16, "<E> lbl: unknown error"},
                         {7, "<E> lbl: unknown error"}};
  for (const Case& c : cCases) EXPECT_EQ(c.cWant, IparMsgLine("lbl", c.iCode)) << c.iCode;
  errno = ENOENT;
  EXPECT_EQ(std::string("<SYS> lbl: ") + std::strerror(ENOENT), IparMsgLine("lbl", -kIparErrSys));
  EXPECT_EQ(ENOENT, errno);
  errno = 0;
  EXPECT_EQ("", IparMsgLine("lbl", -kIparErrSys));  // no system error to tell
  // Every named index has a text; the count is the first without.
  for (int i = kIparErrSys + 1; i <= kIparErrCount; ++i) {
    const std::string cLine = IparMsgLine("lbl", -i);
    EXPECT_EQ(i == kIparErrCount, cLine == "<E> lbl: unknown error") << i << cLine;
  }
}

TEST_F(Ipar, FreeClearsTheRecord) {
  SIPAR* p = Def("F(4)", "double", "1 2 3 4", "note");
  ASSERT_NE(nullptr, p);
  // Empties the record but leaves it in the store's list, so p can still be read afterwards.
  _iparfr(*p, 0);
  EXPECT_TRUE(p->cName.empty());
  EXPECT_TRUE(p->cComment.empty());
  EXPECT_TRUE(p->cData.empty());
  EXPECT_EQ(0, p->sShape.nDim);
}

}  // namespace
}  // namespace hv
