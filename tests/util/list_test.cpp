// The shared list operations over std::list of named records.
#include "util/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hv {
namespace {

// Drives the list operations with records that add an integer to the SNODE base, so order can be
// checked apart from names. Rec builds the records and Values flattens a list into a vector, so
// one comparison covers both order and length. References and pointers into a list stay usable
// across insertions because std::list does not move its elements.
struct SREC : SNODE {
  int iVal = 0;
};

SREC Rec(const char* cName, int iVal) {
  SREC s;
  s.cName = cName;
  s.iVal = iVal;
  return s;
}

std::vector<int> Values(const std::list<SREC>& l) {
  std::vector<int> v;
  for (const SREC& s : l) v.push_back(s.iVal);
  return v;
}

TEST(List, EmptyEnds) {
  std::list<SREC> l;
  NewList(l);
  EXPECT_FALSE(RemHead(l).has_value());
  EXPECT_FALSE(RemTail(l).has_value());
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(nullptr, FindName(l, "x"));
}

TEST(List, OrderInsertAndRemoval) {
  std::list<SREC> l;
  AddTail(l, Rec("a", 1));
  // The reference is to the stored element, so its address later tells RemNode which one to take
  // out.
  SREC& s3 = AddTail(l, Rec("c", 3));
  AddTail(l, Rec("d", 4));
  SREC& s2 = Insert(l, Rec("b", 2), &l.front());  // after the first
  Insert(l, Rec("z", 0), nullptr);                // at the head
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Values(l));
  EXPECT_EQ(2, s2.iVal);

  std::optional<SREC> r = RemNode(l, &s3);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ("c", r->cName);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 4}), Values(l));
  SREC sStranger = Rec("c", 9);
  EXPECT_FALSE(RemNode(l, &sStranger).has_value());

  EXPECT_EQ(0, RemHead(l)->iVal);
  EXPECT_EQ(4, RemTail(l)->iVal);
  EXPECT_EQ((std::vector<int>{1, 2}), Values(l));
  NewList(l);
  EXPECT_TRUE(l.empty());
}

TEST(List, FindNameExactAndNext) {
  std::list<SREC> l;
  for (SREC s : {Rec("gread", 1), Rec("GREAD", 2), Rec("gread", 3), Rec("greadx", 4)})
    AddTail(l, s);
  SREC* p = FindName(l, "gread");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(1, p->iVal);
  // Resuming after p passes over GREAD, since case counts, and goes from value 1 to value 3.
  p = FindName(l, "gread", p);  // the next one of that name
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(3, p->iVal);
  EXPECT_EQ(nullptr, FindName(l, "gread", p));
  EXPECT_EQ(2, FindName(l, "GREAD")->iVal);
  EXPECT_EQ(nullptr, FindName(l, "Gread"));
  EXPECT_EQ(nullptr, FindName(l, "grea"));
  const std::list<SREC>& lc = l;
  EXPECT_EQ(4, FindName(lc, "greadx")->iVal);
}

}  // namespace
}  // namespace hv
