// Expression trees: compiling, resolving, binding and evaluating formulas
// over vectors, their failures and messages, and array references.
#include "expr/btree.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace hv {
namespace {

// Missing elements are checked by exact comparison with this value, so evaluation has to hand it
// through unchanged, with no arithmetic applied.
constexpr double kMiss = -DBL_MAX;

// Stage at which a formula is expected to fail.
enum Stage { kParse, kResolve, kBind, kEval, kOk };

// Result of one run: the stage that failed with its return code, or kOk with the values. dOut is
// filled only when all stages succeed.
struct Outcome {
  Stage iStage = kOk;
  int iRc = 0;
  std::vector<double> dOut;
};

// Compiles, resolves, binds and evaluates cText against pVar; stops at the
// first failure.
Outcome Evaluate(const char* cText, const SBTVAR* pVar) {
  Outcome r;
  std::size_t nRest = 0;
  std::unique_ptr<SBTNODE> pTree = c2btree(cText, std::strlen(cText), &nRest, &r.iRc);
  // Blank text yields no tree but a code of 0, so the pointer is tested as well. Such text ends as
  // kParse with iRc 0.
  if (r.iRc != 0 || !pTree) {
    r.iStage = kParse;
    return r;
  }
  // The order is fixed: operators are resolved before variables are bound, and both come before
  // evaluation. Each condition stores its code in r.iRc, so the code of the first failing step is
  // the one that remains. The null pointer selects the built-in operators.
  if ((r.iRc = btreeprc(pTree, nullptr, 0, kBtResolve)) != 0) {
    r.iStage = kResolve;
  } else if ((r.iRc = btreeprc(pTree, pVar, 0, kBtBind)) != 0) {
    r.iStage = kBind;
  } else if ((r.iRc = btreeprc(pTree, pVar, 0, kBtEval)) != 0) {
    r.iStage = kEval;
  } else {
    // v refers into the tree, so the values are copied out before the tree is freed below. A
    // scalar has iDim 0 and gives one value; a vector gives nCount values, iStride apart.
    const SBTVAL& v = pTree->sVal;
    for (int i = 0; i < (v.iDim == 0 ? 1 : v.nCount); ++i) r.dOut.push_back(v.pData[i * v.iStride]);
  }
  // Runs after a failed resolve, bind or evaluation too: a tree in any of these states must be
  // freeable, and freeing must reset the caller's pointer.
  EXPECT_EQ(0, btreeprc(pTree, nullptr, 0, kBtFree));
  EXPECT_EQ(nullptr, pTree);
  return r;
}

class BTreeEval : public ::testing::Test {
 protected:
  double dX[3] = {1, 2, 3};
  double dY[3] = {2, 3, 4};
  double dS = 10;
  // Each entry holds name, data, stride and count. A count of 0 marks a scalar, and the empty
  // entry ends the table. The formulas write both "y" for "Y" and "X" for "x", so names must match
  // regardless of case.
  SBTVAR sVar[4] = {{"x", dX, 1, 3}, {"Y", dY, 1, 3}, {"s", &dS, 1, 0}, {}};
};

TEST_F(BTreeEval, FormulasGiveTheirValues) {
  struct Case {
    const char* cText;
    std::vector<double> dWant;
  };
  // Powers group from the right: 2**3**2 is 2**9 = 512. A leading minus binds tighter than a
  // power, so -2**2 is (-2)**2 = 4. Division and subtraction group from the left: 8/2/2 is 2 and
  // 1-2-3 is -4. D works as an exponent letter: 15 + 0.05 + 20 = 35.05. In (-8)**(1/3*3) the
  // exponent comes out as exactly 1, so the negative base is allowed.
  const Case cCases[] = {
      {"2*x+1", {3, 5, 7}},
      {"2**3**2", {512}},
      {"-2**2", {4}},
      {"-x**2", {1, 4, 9}},
      {"-x*y+1", {-1, -5, -11}},
      {"+x", {1, 2, 3}},
      {"8/2/2", {2}},
      {"1-2-3", {-4}},
      {"3*-2", {-6}},
      {"2--2", {4}},
      {"SQRT(x*x)", {1, 2, 3}},
      {" abs ( -X ) ", {1, 2, 3}},
      {"1.5D1 + .5E-1 + 2e+1", {35.05}},
      {"x/y - s", {0.5 - 10, 2.0 / 3 - 10, 0.75 - 10}},
      {"s/x", {10, 5, 10.0 / 3}},
      {"(s+1)*(x-1)", {0, 11, 22}},
      {"sin(x)**2+cos(x)**2", {1, 1, 1}},
      {"exp(log(x)) + log10(100) + log2(8)", {6, 7, 8}},
      {"x**y", {1, 8, 81}},
      {"2**x", {2, 4, 8}},
      {"x**0.5", {1, std::sqrt(2.0), std::sqrt(3.0)}},
      {"(-8)**(1/3*3)", {-8}},
      {"tanh(0)+atan(0)+sinh(0)+cosh(0)+asin(0)+acos(1)+tan(0)", {1}},
      {"-inf", {kMiss}},
  };
  for (const Case& c : cCases) {
    Outcome r = Evaluate(c.cText, sVar);
    ASSERT_EQ(kOk, r.iStage) << c.cText << " rc " << r.iRc;
    // Must stop the test on a mismatch, because the loop below indexes dOut by the wanted size. It
    // also tells a scalar result, one value, from a vector.
    ASSERT_EQ(c.dWant.size(), r.dOut.size()) << c.cText;
    // The tolerance is relative for large values and stays at 1e-12 for wanted values below 1 in
    // size.
    for (std::size_t i = 0; i < c.dWant.size(); ++i)
      EXPECT_NEAR(c.dWant[i], r.dOut[i], 1e-12 * std::max(1.0, std::fabs(c.dWant[i])))
          << c.cText << " [" << i << "]";
  }
}

TEST_F(BTreeEval, FailuresAreReportedAtTheRightStage) {
  double dShort[2] = {1, 2};
  SBTVAR sMixed[3] = {{"x", dX, 1, 3}, {"z", dShort, 1, 2}, {}};
  struct Case {
    const char* cText;
    const SBTVAR* pVar;
    Stage iStage;
    int iRc;
  };
  // One bad element fails the whole formula: y-3 is -1, 0, 1, so x/(y-3) stops on its second
  // divisor, and asin(x) fails at 2 although 1 is valid. An unknown function is found at resolve,
  // an unknown variable only at bind. "--x" is a syntax error, while "2--2" above is valid, since
  // an operand takes one sign.
  const Case cCases[] = {
      {"sqr(x)", sVar, kResolve, -kBtErrOperator},
      {"a b", sVar, kBind, -kBtErrOperand},
      {"q+1", nullptr, kBind, -kBtErrOperand},
      {"x+z", sMixed, kBind, -kBtErrDim},  // vectors of different lengths
      {"log(0)", sVar, kEval, -kBtErrDomain},
      {"sqrt(-1)", sVar, kEval, -kBtErrDomain},
      {"1/0", sVar, kEval, -kBtErrDomain},
      {"x/0", sVar, kEval, -kBtErrDomain},
      {"s/(x-2)", sVar, kEval, -kBtErrDomain},
      {"x/(y-3)", sVar, kEval, -kBtErrDomain},
      {"0**-1", sVar, kEval, -kBtErrDomain},
      {"(-x)**0.5", sVar, kEval, -kBtErrDomain},
      {"exp(1000*x)", sVar, kEval, -kBtErrDomain},
      {"asin(x)", sVar, kEval, -kBtErrDomain},
      {"--x", sVar, kParse, -kBtErrSyntax},
      {"x*", sVar, kParse, -kBtErrSyntax},
      {"(x", sVar, kParse, -kBtErrSyntax},
      {"x)", sVar, kParse, -kBtErrSyntax},
      {"1e+", sVar, kParse, -kBtErrSyntax},
      {"2x", sVar, kParse, -kBtErrSyntax},
      {"a.b", sVar, kParse, -kBtErrSyntax},
      {"x,y", sVar, kParse, -kBtErrSyntax},
      {"sin()", sVar, kParse, -kBtErrSyntax},
      {"x ** * y", sVar, kParse, -kBtErrSyntax},
  };
  for (const Case& c : cCases) {
    Outcome r = Evaluate(c.cText, c.pVar);
    EXPECT_EQ(c.iStage, r.iStage) << c.cText;
    EXPECT_EQ(c.iRc, r.iRc) << c.cText;
  }
}

TEST(BTree, ParseErrorsNameThePlace) {
  struct Case {
    const char* cText;
    std::size_t nRest;
  };
  // nRest is the offset at which parsing gave up. In "--x" that is the second minus, at 1; in
  // "1+2x" the x, at 3; in "x*" the end of the text, at 2, where an operand is missing.
  const Case cCases[] = {{"x*", 2}, {"(x", 2}, {"--x", 1}, {"1+2x", 3}, {"a+b)", 3}, {"1e", 1}};
  for (const Case& c : cCases) {
    int iRc = 0;
    // Starts at a value that no case expects, so a call that leaves it unset is noticed.
    std::size_t nRest = 99;
    EXPECT_EQ(nullptr, c2btree(c.cText, std::strlen(c.cText), &nRest, &iRc)) << c.cText;
    EXPECT_EQ(-kBtErrSyntax, iRc) << c.cText;
    EXPECT_EQ(c.nRest, nRest) << c.cText;
  }
  // Starts nonzero to show that blank text, which gives no tree, still sets the code to 0. The
  // null pointer shows that the offset is optional.
  int iRc = 5;
  EXPECT_EQ(nullptr, c2btree("   ", 3, nullptr, &iRc));
  EXPECT_EQ(0, iRc);
  // Only nLen characters count.
  auto pTree = c2btree("x+1junk", 3, nullptr, &iRc);
  ASSERT_NE(nullptr, pTree);
  EXPECT_EQ("+", pTree->cOp);
}

TEST(BTree, TreeShapeFollowsPrecedence) {
  int iRc = 0;
  // Groups as ((-a)*b)+c, so the operator applied last is at the root.
  auto pTree = c2btree("-a*b+c", 6, nullptr, &iRc);
  ASSERT_EQ(0, iRc);
  ASSERT_EQ("+", pTree->cOp);
  EXPECT_EQ("c", pTree->pRight->cLeaf);
  const SBTNODE& sMul = *pTree->pLeft;
  ASSERT_EQ("*", sMul.cOp);
  EXPECT_EQ("neg", sMul.pLeft->cOp);
  EXPECT_EQ("a", sMul.pLeft->pLeft->cLeaf);
  // A unary operator keeps its operand on the left and has no right child.
  EXPECT_EQ(nullptr, sMul.pLeft->pRight);
}

TEST(BTree, LongStridedVectorsAcrossBlocks) {
  // 2*kBtBlock+37 values interleaved with junk: every block boundary and the
  // short last block must see the right elements.
  const int n = 2 * kBtBlock + 37;
  std::vector<double> dXY(2 * n);
  for (int i = 0; i < n; ++i) {
    dXY[2 * i] = 0.001 * i;
    // Reading one of these by a wrong stride would make sqrt fail or throw the result far off.
    dXY[2 * i + 1] = -1e9;
  }
  double dA = 3;
  SBTVAR sVar[] = {{"x", dXY.data(), 2, n}, {"a", &dA, 1, 0}, {}};
  Outcome r = Evaluate("(a-1)*exp(-((x-1)**2)/a) + sqrt(x) - a", sVar);
  ASSERT_EQ(kOk, r.iStage) << r.iRc;
  ASSERT_EQ(static_cast<std::size_t>(n), r.dOut.size());
  for (int i = 0; i < n; ++i) {
    double x = 0.001 * i;
    EXPECT_NEAR(2 * std::exp(-(x - 1) * (x - 1) / 3) + std::sqrt(x) - 3, r.dOut[i], 1e-12) << i;
  }
}

TEST(BTree, MissingValuesPassThrough) {
  double dX[4] = {1, kMiss, 4, kMiss};
  double dM = kMiss;
  SBTVAR sVar[] = {{"x", dX, 1, 4}, {"m", &dM, 1, 0}, {}};
  // Missing elements stay missing, even where the operation would be
  // undefined (log, sqrt, division by zero).
  Outcome r = Evaluate("-sqrt(x)*2+log(x)/x**2", sVar);
  ASSERT_EQ(kOk, r.iStage) << r.iRc;
  // For x = 1: -1*2 + log(1)/1 = -2. The expected value at x = 4 follows the same way: -2*2 +
  // log(4)/16.
  EXPECT_DOUBLE_EQ(-2, r.dOut[0]);
  EXPECT_EQ(kMiss, r.dOut[1]);
  EXPECT_DOUBLE_EQ(-4 + std::log(4.0) / 16, r.dOut[2]);
  EXPECT_EQ(kMiss, r.dOut[3]);
  // A zero divisor fails even when some elements are missing.
  r = Evaluate("x/0", sVar);
  EXPECT_EQ(kEval, r.iStage);
  // A missing scalar fills the whole result.
  r = Evaluate("x+m", sVar);
  ASSERT_EQ(kOk, r.iStage);
  for (double d : r.dOut) EXPECT_EQ(kMiss, d);
}

TEST(BTree, RebindFollowsMovedData) {
  int iRc = 0;
  auto pTree = c2btree("x*x", 3, nullptr, &iRc);
  ASSERT_EQ(0, btreeprc(pTree, nullptr, 0, kBtResolve));
  std::vector<double> dA = {1, 2};
  SBTVAR sVar[] = {{"x", dA.data(), 1, 2}, {}};
  ASSERT_EQ(0, btreeprc(pTree, sVar, 0, kBtBind));
  ASSERT_EQ(0, btreeprc(pTree, sVar, 0, kBtEval));
  EXPECT_EQ(4, pTree->sVal.pData[1]);
  std::vector<double> dB(1000, 3.0);
  // The new array has another address and length. Binding again is enough to pick up both; the
  // operators stay resolved.
  sVar[0] = {"x", dB.data(), 1, 1000};
  ASSERT_EQ(0, btreeprc(pTree, sVar, 0, kBtBind));
  ASSERT_EQ(0, btreeprc(pTree, sVar, 0, kBtEval));
  // Must hold before element 999 is read below.
  ASSERT_EQ(1000, pTree->sVal.nCount);
  EXPECT_EQ(9, pTree->sVal.pData[999]);
  // A failed evaluation leaves the tree intact and freeable.
  dB[500] = 0;
  auto pDiv = c2btree("1/x", 3, nullptr, &iRc);
  ASSERT_EQ(0, btreeprc(pDiv, nullptr, 0, kBtResolve));
  ASSERT_EQ(0, btreeprc(pDiv, sVar, 0, kBtBind));
  EXPECT_EQ(-kBtErrDomain, btreeprc(pDiv, sVar, 0, kBtEval));
  EXPECT_EQ(0, btreeprc(pDiv, nullptr, 0, kBtFree));
}

TEST(BTree, ActionsAndOwnOperatorTable) {
  std::unique_ptr<SBTNODE> pNone;
  // Without a tree, evaluation is an error but the no-op action succeeds.
  EXPECT_EQ(-kBtErrNoTree, btreeprc(pNone, nullptr, 0, kBtEval));
  EXPECT_EQ(0, btreeprc(pNone, nullptr, 0, kBtNop));
  int iRc = 0;
  auto pTree = c2btree("root(x) + 1", 11, nullptr, &iRc);
  // 8 is not a known action. The tree must survive this refusal and the next, since it is resolved
  // and used afterwards.
  EXPECT_EQ(-kBtErrAction, btreeprc(pTree, nullptr, 0, 8));
  // Evaluating before resolution and binding is refused, not crashed.
  EXPECT_EQ(-kBtErrTree, btreeprc(pTree, nullptr, 0, kBtEval));
  const SBTOP sOps[] = {{"", 0}, {"ROOT", kBtOpSqrt}, {"+", kBtOpAdd}};
  // The second argument depends on the action: an operator table here, the variables for bind and
  // eval. "root" finds "ROOT" and runs as a square root, so the result is sqrt(16) + 1 = 5.
  ASSERT_EQ(0, btreeprc(pTree, sOps, 0, kBtResolve));
  double dX = 16;
  SBTVAR sVar[] = {{"x", &dX, 1, 0}, {}};
  ASSERT_EQ(0, btreeprc(pTree, sVar, 0, kBtBind));
  ASSERT_EQ(0, btreeprc(pTree, sVar, 0, kBtEval));
  EXPECT_EQ(0, pTree->sVal.iDim);
  EXPECT_EQ(5, pTree->sVal.pData[0]);
  // The own table lacks "*"; a binary code on a function is a broken tree.
  auto pMul = c2btree("x*2", 3, nullptr, &iRc);
  EXPECT_EQ(-kBtErrOperator, btreeprc(pMul, sOps, 0, kBtResolve));
  // Addition needs two operands but f(x) supplies one; the mismatch is caught at resolve, before
  // any data is bound.
  const SBTOP sBad[] = {{"", 0}, {"f", kBtOpAdd}};
  auto pFn = c2btree("f(x)", 4, nullptr, &iRc);
  EXPECT_EQ(-kBtErrTree, btreeprc(pFn, sBad, 0, kBtResolve));
}

TEST(BTree, DeepFormulasAreRefusedNotCrashed) {
  // Each parenthesis opens another nesting level, so the parser has to limit its depth to return
  // an error here without exhausting the stack.
  std::string cNest(100000, '(');
  int iRc = 0;
  EXPECT_EQ(nullptr, c2btree(cNest.c_str(), cNest.size(), nullptr, &iRc));
  EXPECT_EQ(-kBtErrSyntax, iRc);
  std::string cLong = "x";
  // Valid syntax, but sums group from the left, so each "+x" makes the tree one level deeper. It
  // is refused for its depth alone.
  for (int i = 0; i < 100000; ++i) cLong += "+x";
  EXPECT_EQ(nullptr, c2btree(cLong.c_str(), cLong.size(), nullptr, &iRc));
  EXPECT_EQ(-kBtErrSyntax, iRc);
  std::string cFine = "x";
  // 500 additions must stay within the limit. They sum 501 ones, hence the 501 below.
  for (int i = 0; i < 500; ++i) cFine += "+x";
  double dX = 1;
  SBTVAR sVar[] = {{"x", &dX, 1, 0}, {}};
  Outcome r = Evaluate(cFine.c_str(), sVar);
  ASSERT_EQ(kOk, r.iStage);
  EXPECT_EQ(501, r.dOut[0]);
}

TEST(BTree, Messages) {
  struct Case {
    int iCode;
    const char* cRest;
    const char* cWant;
  };
  const Case cCases[] = {
      {0, "ignored", ""},
      {-kBtErrSyntax, "*3", "<E> fmla : syntax error\n    *3\n"},
      {-kBtErrOperator, nullptr, "<E> fmla : unknown operator\n"},
      {-99, nullptr, "<E> fmla : unknown error\n"},
      {3, nullptr, "<E> fmla : unknown error\n"},
  };
  for (const Case& c : cCases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0, btreeprc("fmla", c.cRest, c.iCode, kBtMsg));
    EXPECT_EQ(c.cWant, ::testing::internal::GetCapturedStderr()) << c.iCode;
  }
  ::testing::internal::CaptureStderr();
  errno = ENOMEM;
  EXPECT_EQ(0, btreeprc("fmla", nullptr, -kBtErrSys, kBtMsg));
  EXPECT_EQ(std::string("<SYS> fmla: ") + std::strerror(ENOMEM) + "\n",
            ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(ENOMEM, errno);
  ::testing::internal::CaptureStderr();
  errno = 0;
  EXPECT_EQ(0, btreeprc("fmla", nullptr, -kBtErrSys, kBtMsg));
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  // Every named index has a text; the count is the first without.
  for (int i = kBtErrSys + 1; i <= kBtErrCount; ++i) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0, btreeprc("fmla", nullptr, -i, kBtMsg));
    const std::string cLine = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(i == kBtErrCount, cLine == "<E> fmla : unknown error\n") << i << cLine;
  }
}

TEST(BTreeArr, References) {
  struct Sub {
    int iFlags, iLow, iHigh, iStep, nCount, iStride;
  };
  struct Case {
    const char* cText;
    int iRc;
    int iFlags;
    std::vector<Sub> sSubs;
  };
  // A positive iRc is the number of characters used, so "X(2), Y" stops before the comma at 4.
  // Bounds count from 1 in the text and from 0 in the result: 2..10 BY 4 becomes 1..9, elements 1,
  // 5 and 9, so 3. The last subscript varies fastest: in A(10,20) the first has stride 20, the
  // second 1.
  const Case cCases[] = {
      {"A(10,20)", 8, 0, {{0, 0, 9, 1, 10, 20}, {0, 0, 19, 1, 20, 1}}},
      {"A[3][4]", 7, kBtArrBracket, {{0, 0, 2, 1, 3, 4}, {0, 0, 3, 1, 4, 1}}},
      {" A ( 3 , 4 ) ", 13, 0, {{0, 0, 2, 1, 3, 4}, {0, 0, 3, 1, 4, 1}}},
      {"A(2..10 BY 4)", 13, 0, {{kBtSubRange, 1, 9, 4, 3, 1}}},
      {"b_1(1..3 by 2, 5..5)", 20, 0, {{kBtSubRange, 0, 2, 2, 2, 1}, {kBtSubRange, 4, 4, 1, 1, 1}}},
      {"X(*)", 4, 0, {{kBtSubAll, 0, 0, 1, 0, 1}}},
      {"$V#1@", 5, 0, {}},
      {"PAR*", 4, kBtArrWild, {}},
      {"%", 1, kBtArrWild, {}},
      {"X(2), Y", 4, 0, {{0, 0, 1, 1, 2, 1}}},
      {"", 0, 0, {}},
      {"   ", 0, 0, {}},
      {" ,X", 0, 0, {}},
      {"A(5..2)", -kBtErrSub, 0, {}},
      {"A(0)", -kBtErrSub, 0, {}},
      {"A(2..)", -kBtErrSub, 0, {}},
      {"A(1..4 BY 0)", -kBtErrSub, 0, {}},
      {"A(99999999999)", -kBtErrSub, 0, {}},
      {"A[x]", -kBtErrSub, 0, {}},
      {"A()", -kBtErrSub, 0, {}},
      {"3A", -kBtErrName, 0, {}},
      {"(3)", -kBtErrName, 0, {}},
      {"A(3", -kBtErrSyntax, 0, {}},
      {"A[3", -kBtErrSyntax, 0, {}},
      {"A b", -kBtErrSyntax, 0, {}},
      {"A(2) x", -kBtErrSyntax, 0, {}},
      {"A(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)", -kBtErrNSub, 0, {}},
      {"A[1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1]", -kBtErrNSub, 0, {}},
      {"A(100000,100000)", -kBtErrTooLarge, 0, {}},
  };
  for (const Case& c : cCases) {
    SBTARR sArr;
    EXPECT_EQ(c.iRc, btreearr(c.cText, std::strlen(c.cText), &sArr)) << c.cText;
    // Errors and empty references, which return 0, have no fields to compare.
    if (c.iRc <= 0) continue;
    EXPECT_EQ(c.iFlags, sArr.iFlags) << c.cText;
    // Guards the loop, which indexes the wanted subscripts by nDim.
    ASSERT_EQ(static_cast<int>(c.sSubs.size()), sArr.nDim) << c.cText;
    int nTotal = 1;
    for (int k = 0; k < sArr.nDim; ++k) {
      const Sub& w = c.sSubs[k];
      const SBTSUB& s = sArr.sSub[k];
      EXPECT_EQ(w.iFlags, s.iFlags) << c.cText << k;
      EXPECT_EQ(w.iLow, s.iLow) << c.cText << k;
      EXPECT_EQ(w.iHigh, s.iHigh) << c.cText << k;
      EXPECT_EQ(w.iStep, s.iStep) << c.cText << k;
      EXPECT_EQ(w.nCount, s.nCount) << c.cText << k;
      EXPECT_EQ(w.iStride, s.iStride) << c.cText << k;
      nTotal *= w.nCount;
    }
    // The total is the product of the counts: 10*20 = 200 for A(10,20), 1 for a name without
    // subscripts, and 0 for X(*), whose extent is open.
    EXPECT_EQ(nTotal, sArr.nCount) << c.cText;
  }
}

TEST(BTreeArr, NameAndSymbolicSubscriptTexts) {
  const char* cText = "  Coef ( i , 2 )";
  SBTARR sArr;
  ASSERT_EQ(16, btreearr(cText, std::strlen(cText), &sArr));
  // Positions are offsets into the caller's text, with surrounding blanks left out, so that text
  // must still exist when names are extracted.
  EXPECT_EQ("Coef", std::string(cText + sArr.iPos, sArr.nLen));
  ASSERT_EQ(2, sArr.nDim);
  // A name is accepted as a subscript in parentheses and marked symbolic; in brackets, as in A[x]
  // above, it is an error.
  EXPECT_EQ(kBtSubSym, sArr.sSub[0].iFlags);
  EXPECT_EQ("i", std::string(cText + sArr.sSub[0].iPos, sArr.sSub[0].nLen));
  EXPECT_EQ("2", std::string(cText + sArr.sSub[1].iPos, sArr.sSub[1].nLen));
  EXPECT_EQ(-kBtErrPointer, btreearr(nullptr, 3, &sArr));
  EXPECT_EQ(-kBtErrPointer, btreearr("A", 1, nullptr));
}

}  // namespace
}  // namespace hv
