// Scalar, vector and text-list conversions: accepted forms, result codes and
// what is (and is not) stored.
#include "num/numconv.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

namespace hv {
namespace {

struct RealCase {
  const char* cText;
  int iRc;
  double dWant;
};

TEST(NumConv, DoubleTable) {
  constexpr RealCase cCases[] = {
      {"  1.5e3 ", 0, 1500},  {"1.5D3", 0, 1500},
      {"2d-1", 0, 0.2},       {".5", 0, 0.5},
      {"5.", 0, 5},           {"-007.25", 0, -7.25},
      {"+1E+2", 0, 100},      {"\t3\t", 0, 3},
      {"-INF", 0, -DBL_MAX},  {"inf", 0, DBL_MAX},
      {" +Inf ", 0, DBL_MAX}, {"", 1, 0},
      {"   ", 1, 0},          {"1 5", -1, 0},
      {"1e", -1, 0},          {"1e+", -1, 0},
      {"+", -1, 0},           {".", -1, 0},
      {"1.2.3", -1, 0},       {"1,5", -1, 0},
      {"0x10", -1, 0},        {"- 5", -1, 0},
      {"nan", -1, 0},         {"infinity", -1, 0},
      {"1e999", -2, 0},       {"-1e999", -2, 0},
      {"1.8e308", -2, 0},     {"1.7976931348623157e308", 0, DBL_MAX},
  };
  for (const RealCase& c : cCases) {
    double d = 12345;
    EXPECT_EQ(c.iRc, cn2d(c.cText, std::strlen(c.cText), &d)) << '"' << c.cText << '"';
    if (c.iRc == 0) {
      EXPECT_DOUBLE_EQ(c.dWant, d) << c.cText;
    } else {
      EXPECT_EQ(12345, d) << "stored on failure: " << c.cText;
    }
  }
}

TEST(NumConv, LengthBoundsTheText) {
  double d = 0;
  // Only the first nLen characters count; what follows may be anything.
  EXPECT_EQ(0, cn2d("12x", 2, &d));
  EXPECT_EQ(12, d);
  EXPECT_EQ(1, cn2d("12", 0, &d));
  int32_t l = 0;
  EXPECT_EQ(0, cn2l("-42abc", 3, &l));
  EXPECT_EQ(-42, l);
  // An absent output only checks.
  EXPECT_EQ(0, cn2d("3.5", 3, nullptr));
  EXPECT_EQ(-1, cn2d("3.5x", 4, nullptr));
  // An absent text: a syntax error for reals, "empty" for integers.
  EXPECT_EQ(-1, c2d(nullptr, &d));
  EXPECT_EQ(1, c2l(nullptr, &l));
  // A long text of valid syntax still converts.
  std::string cLong = std::string(200, '0') + "1.25";
  EXPECT_EQ(0, c2d(cLong.c_str(), &d));
  EXPECT_EQ(1.25, d);
}

TEST(NumConv, Float) {
  float f = 0;
  EXPECT_EQ(0, c2s("0.1", &f));
  EXPECT_EQ(0.1f, f);
  EXPECT_EQ(0, c2s("-inf", &f));
  EXPECT_EQ(-FLT_MAX, f);
  EXPECT_EQ(-2, c2s("1e39", &f));
  EXPECT_EQ(-2, c2s("-3.5e38", &f));
  EXPECT_EQ(-1, c2s("1.0f", &f));
  EXPECT_EQ(1, c2s(" ", &f));
}

struct IntCase {
  const char* cText;
  int iRc;
  long long iWant;
};

TEST(NumConv, Int32Table) {
  constexpr IntCase cCases[] = {
      {"-2147483648", 0, -2147483648LL},
      {"2147483647", 0, 2147483647},
      {"2147483648", -2, 0},
      {"-2147483649", -2, 0},
      {"+007", 0, 7},
      {" 0 ", 0, 0},
      {"-0", 0, 0},
      {"0000000000000000012", 0, 12},
      {"12345678901", -2, 0},
      {"inf", 0, 2147483647},
      {"-Inf", 0, -2147483648LL},
      {"- 5", -1, 0},
      {"5.", -1, 0},
      {"1e3", -1, 0},
      {"+", -1, 0},
      {"12 3", -1, 0},
      {"", 1, 0},
      {"  ", 1, 0},
  };
  for (const IntCase& c : cCases) {
    int32_t l = 99;
    EXPECT_EQ(c.iRc, c2l(c.cText, &l)) << '"' << c.cText << '"';
    EXPECT_EQ(c.iRc == 0 ? c.iWant : 99, l) << c.cText;
  }
}

TEST(NumConv, NarrowAndUnsignedIntegers) {
  int16_t w = 0;
  EXPECT_EQ(-2, c2w("40000", &w));
  EXPECT_EQ(0, c2w("-32768", &w));
  EXPECT_EQ(-32768, w);
  EXPECT_EQ(0, c2w("+inf", &w));
  EXPECT_EQ(32767, w);
  EXPECT_EQ(-2, c2w("32768", &w));

  int8_t b = 0;
  EXPECT_EQ(0, c2b("-inf", &b));
  EXPECT_EQ(-128, b);
  EXPECT_EQ(0, c2b("127", &b));
  EXPECT_EQ(127, b);
  EXPECT_EQ(-2, c2b("128", &b));
  EXPECT_EQ(-2, c2b("-129", &b));

  uint32_t u = 0;
  EXPECT_EQ(0, c2ul("4294967295", &u));
  EXPECT_EQ(4294967295u, u);
  EXPECT_EQ(-2, c2ul("4294967296", &u));
  EXPECT_EQ(0, c2ul("INF", &u));
  EXPECT_EQ(4294967295u, u);
  u = 7;
  EXPECT_EQ(-1, c2ul("+inf", &u));
  EXPECT_EQ(-1, c2ul("-inf", &u));
  EXPECT_EQ(-1, c2ul("+5", &u));
  EXPECT_EQ(-1, c2ul("-5", &u));
  EXPECT_EQ(7u, u);
}

std::vector<double> Vd(const char* cText, int iMax, int* pRc, double dFill = -7) {
  std::vector<double> d(static_cast<std::size_t>(iMax), dFill);
  *pRc = c2vd(cText, d.data(), 1, iMax);
  return d;
}

TEST(NumConv, VectorRanges) {
  int iRc = 0;
  std::vector<double> d = Vd("1 TO 2 BY 0.25", 10, &iRc);
  ASSERT_EQ(5, iRc);
  EXPECT_EQ((std::vector<double>{1, 1.25, 1.5, 1.75, 2}),
            std::vector<double>(d.begin(), d.begin() + 5));
  EXPECT_EQ(-7, d[5]);

  d = Vd(" 5 to 1 ", 10, &iRc);
  ASSERT_EQ(5, iRc);
  EXPECT_EQ((std::vector<double>{5, 4, 3, 2, 1}), std::vector<double>(d.begin(), d.begin() + 5));

  // The step's sign does not matter; the end is not passed; max caps.
  d = Vd("10 TO 0 by 3", 10, &iRc);
  ASSERT_EQ(4, iRc);
  EXPECT_EQ((std::vector<double>{10, 7, 4, 1}), std::vector<double>(d.begin(), d.begin() + 4));
  d = Vd("1 TO 100", 3, &iRc);
  EXPECT_EQ(3, iRc);
  EXPECT_EQ(3, d[2]);
  EXPECT_EQ(1, c2vd("4 TO 4", nullptr, 1, 10));
  // A step that is not exact in binary still reaches the end value.
  d = Vd("0 TO 0.3 BY 0.1", 10, &iRc);
  ASSERT_EQ(4, iRc);
  EXPECT_NEAR(0.3, d[3], 1e-15);
  EXPECT_EQ(11, c2vd("0 TO 1 BY 0.1", nullptr, 1, 20));
  EXPECT_EQ(2, c2vd("0 TO 0.35 BY 0.3", nullptr, 1, 20));

  struct Bad {
    const char* cText;
    int iRc;
  };
  for (const Bad& c : {Bad{"1 TO 2 BY 0", -3}, Bad{"1 TO", -3}, Bad{"1 TO 2 BY", -3},
                       Bad{"TO 5", -3}, Bad{"x TO 5", -1}, Bad{"1e999 TO 5", -2},
                       Bad{"1 TO 5x", -1}, Bad{"1 TO 2 BY q", -1}, Bad{"1 TO 1e999", -1}}) {
    EXPECT_EQ(c.iRc, c2vd(c.cText, nullptr, 1, 10)) << c.cText;
  }

  // Integer ranges use the integer conversion for each bound.
  int32_t l[6] = {};
  EXPECT_EQ(3, c2vl("-2147483648 TO 2147483647 BY 2000000000", l, 1, 6));
  EXPECT_EQ(-2147483648LL, l[0]);
  EXPECT_EQ(1852516352, l[2]);
  EXPECT_EQ(-1, c2vl("1 TO 2.5", l, 1, 6));
  int8_t b[4] = {};
  EXPECT_EQ(-2, c2vb("200 TO 1", b, 1, 4));
}

TEST(NumConv, VectorLists) {
  int iRc = 0;
  std::vector<double> d = Vd("1,,3", 3, &iRc);
  EXPECT_EQ(3, iRc);
  EXPECT_EQ((std::vector<double>{1, -7, 3}), d);

  d = Vd("(3)2.5 1", 5, &iRc);
  EXPECT_EQ(4, iRc);
  EXPECT_EQ((std::vector<double>{2.5, 2.5, 2.5, 1, -7}), d);

  d = Vd(" (2) 4 , 5 6,", 6, &iRc);  // blanks after the factor; trailing comma
  EXPECT_EQ(5, iRc);
  EXPECT_EQ((std::vector<double>{4, 4, 5, 6, -7, -7}), d);

  d = Vd(",1", 3, &iRc);
  EXPECT_EQ(2, iRc);
  EXPECT_EQ((std::vector<double>{-7, 1, -7}), d);

  d = Vd("(5)9 8", 3, &iRc);  // stops at max, repeat included
  EXPECT_EQ(3, iRc);
  EXPECT_EQ((std::vector<double>{9, 9, 9}), d);

  EXPECT_EQ(0, c2vd("   ", nullptr, 1, 5));
  EXPECT_EQ(4, c2vd("1 2 3 4", nullptr, 1, 100));  // counting only

  struct Bad {
    const char* cText;
    int iRc;
  };
  for (const Bad& c : {Bad{"(3)", -3}, Bad{"1 (3)", -3}, Bad{"(3),4", -3}, Bad{"2(3)", -3},
                       Bad{"(3", -3}, Bad{"(x)1", -3}, Bad{"(-1)1", -3}, Bad{"(2)(2)1", -3},
                       Bad{"1 x 3", -1}, Bad{"1 1e999", -2}}) {
    EXPECT_EQ(c.iRc, c2vd(c.cText, nullptr, 1, 10)) << c.cText;
  }
}

TEST(NumConv, VectorStrideAndTypes) {
  double d[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(3, c2vd("1 2 3", d, 2, 3));
  EXPECT_EQ((std::vector<double>{1, 0, 2, 0, 3, 0}), std::vector<double>(d, d + 6));

  int16_t w[3] = {};
  EXPECT_EQ(-2, c2vw("1 40000", w, 1, 3));
  EXPECT_EQ(2, c2vw("-inf inf", w, 1, 3));
  EXPECT_EQ(-32768, w[0]);
  EXPECT_EQ(32767, w[1]);
  float f[2] = {};
  EXPECT_EQ(2, c2vs("0.5 1e38", f, 1, 2));
  EXPECT_EQ(1e38f, f[1]);
  EXPECT_EQ(-2, c2vs("1e39", f, 1, 2));
  int8_t b[2] = {};
  EXPECT_EQ(-1, c2vb("1.5", b, 1, 2));
}

TEST(NumConv, VectorAllocated) {
  int n = 0;
  std::vector<double> d = c2vdalc("1,,3 (2)7", &n, 0.5);
  EXPECT_EQ(5, n);
  EXPECT_EQ((std::vector<double>{1, 0.5, 3, 7, 7}), d);
  d = c2vdalc("  ", &n, 0);
  EXPECT_EQ(-2, n);
  EXPECT_TRUE(d.empty());
  d = c2vdalc("1 z", &n, 0);
  EXPECT_EQ(-2, n);
  EXPECT_TRUE(d.empty());
}

std::vector<std::string> Items(const char* cText, int iMax, int* pRc) {
  const char* pStart[8] = {};
  std::size_t nLen[8] = {};
  *pRc = c2vcn(cText, pStart, nLen, 1, iMax);
  std::vector<std::string> c;
  for (int i = 0; i < *pRc; ++i) c.emplace_back(pStart[i], nLen[i]);
  return c;
}

TEST(NumConv, TextItems) {
  struct Case {
    const char* cText;
    int iMax;
    int iRc;
    std::vector<std::string> cWant;
  };
  const Case cCases[] = {
      {"a 'b c',\"d,e\"", 8, 3, {"a", "b c", "d,e"}},
      {"  x  ,  y  ", 8, 2, {"x", "y"}},
      {"a,,b", 8, 3, {"a", "", "b"}},
      {",a,", 8, 3, {"", "a", ""}},
      {"'it''s'", 8, -1, {}},
      {"'say \"hi\"' ''", 8, 2, {"say \"hi\"", ""}},
      {"a b c d", 2, 2, {"a", "b"}},
      {"   ", 8, 0, {}},
  };
  for (const Case& c : cCases) {
    int iRc = 0;
    std::vector<std::string> cGot = Items(c.cText, c.iMax, &iRc);
    EXPECT_EQ(c.iRc, iRc) << c.cText;
    if (c.iRc >= 0) {
      EXPECT_EQ(c.cWant, cGot) << c.cText;
    }
  }
  for (const char* cBad : {"'ab'c", "'ab", "ab'c'", "\"x\"'y'", "a\"b"})
    EXPECT_EQ(-1, c2vcn(cBad, nullptr, nullptr, 1, 8)) << cBad;
}

TEST(NumConv, TextItemsInPlace) {
  char cBuf[] = "one 'two three',,\"4\"";
  char* pStart[10] = {};
  ASSERT_EQ(4, c2vc(cBuf, pStart, 2, 5));  // every second slot
  EXPECT_STREQ("one", pStart[0]);
  EXPECT_STREQ("two three", pStart[2]);
  EXPECT_STREQ("", pStart[4]);
  EXPECT_STREQ("4", pStart[6]);
  EXPECT_EQ(nullptr, pStart[1]);

  // A bad list is left as it was.
  char cBad[] = "a b 'c";
  EXPECT_EQ(-1, c2vc(cBad, pStart, 1, 5));
  EXPECT_STREQ("a b 'c", cBad);
}

}  // namespace
}  // namespace hv
