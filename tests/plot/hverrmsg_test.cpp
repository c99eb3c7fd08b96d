// The plot program's message routine.
#include "plot/hverrmsg.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "cmd/cmd_fixture.h"

namespace hv {
namespace {

TEST(HVerrmsg, Formats) {
  struct Case {
    int iRc;
    int iErrno;
    const char* cWant;
  };
  // Only -1 looks at errno, and it prints nothing when errno is 0; -13 prints its own text even
  // with ENOENT set. The last row is the smallest int, which cannot be negated to get an index.
  const Case cCases[] = {
      {0, ENOENT, ""},
      {-1, 0, ""},
      {-1, ENOENT, "<SYS> hv: No such file or directory\n"},
      {-13, ENOENT, "<E> hv: command system error\n"},
      {-2, 0, "<E> hv: no file specified\n"},
      {-77, 0, "<E> hv: no y-column found in 'H:'-line\n"},
      {-78, 0, "<E> hv: unknown error -78\n"},
      {-200, 0, "<E> hv: unknown error -200\n"},
      {5, 0, "<E> hv: unknown error 5\n"},
      {static_cast<int>(0x80000000u), 0, "<E> hv: unknown error -2147483648\n"},
  };
  for (const Case& c : cCases) {
    test::FdCapture sErr(2);  // a file: no escape sequences
    // errno is set after the capture is opened and checked before its text is read, since either
    // step may make system calls that change it.
    errno = c.iErrno;
    HVerrmsg("hv", c.iRc);
    EXPECT_EQ(c.iErrno, errno) << c.iRc;
    EXPECT_EQ(c.cWant, sErr.Text()) << c.iRc;
  }
}

// Every named index has a text of its own; the count is the first without.
TEST(HVerrmsg, EveryIndexHasText) {
  std::set<std::string> cSeen;
  // The system error is left out because its text depends on errno. The loop includes the count
  // itself, to show that the table ends there.
  for (int i = kHvErrSystem + 1; i <= kHvErrCount; ++i) {
    test::FdCapture sErr(2);
    HVerrmsg("s", -i);
    const std::string cLine = sErr.Text();
    if (i == kHvErrCount) {
      EXPECT_EQ("<E> s: unknown error " + std::to_string(-i) + "\n", cLine);
      break;
    }
    EXPECT_EQ(std::string::npos, cLine.find("unknown error")) << i;
    // insert reports false for a line already seen, so two indexes sharing one text fail here.
    EXPECT_TRUE(cSeen.insert(cLine).second) << "texts are distinct: " << cLine;
  }
  test::FdCapture sErr(2);
  HVerrmsg("s", -kHvErrCmdSystem);
  HVerrmsg("s", -kHvErrNoYColumn);
  EXPECT_EQ("<E> s: command system error\n<E> s: no y-column found in 'H:'-line\n", sErr.Text());
}

}  // namespace
}  // namespace hv
