// The fit's message routine and its table.
#include "fit/fitmsg.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "support/fdcapture.h"

namespace hv {
namespace {

// Each row presets errno, calls fitemsg once and compares everything written to stderr, so an
// empty cWant means that the call must stay silent.
TEST(FitMsg, Formats) {
  struct Case {
    int iCode;
    int iErrno;
    const char* cWant;
  };
  // Code -1 takes its text from errno and prints nothing when errno is 0, while -72 ignores a set
  // ENOENT. Positive 5 must not be read as index 5, and the last row is the smallest int, whose
  // negation overflows.
  const Case cCases[] = {
      {0, ENOENT, ""},
      {-1, 0, ""},
      {-1, ENOENT, "<SYS> fitinit(fitInit): No such file or directory\n"},
      {-2, 0, "<E> fitinit(fitInit): fit subsystem initialization failed\n"},
      {-72, ENOENT, "<E> fitinit(fitInit): command not yet implemented\n"},
      {-84, 0, "<E> fitinit(fitInit): can't load external function\n"},
      {-85, 0, "<E> fitinit(fitInit): unknown error -85\n"},
      {5, 0, "<E> fitinit(fitInit): unknown error 5\n"},
      {static_cast<int>(0x80000000u), 0, "<E> fitinit(fitInit): unknown error -2147483648\n"},
  };
  for (const Case& c : cCases) {
    test::FdCapture sErr(2);  // a file: no escape sequences
    // Set after the capture is built, since its setup may itself change errno.
    errno = c.iErrno;
    fitemsg("fitinit(fitInit)", c.iCode);
    // Checked before Text(), whose own calls could disturb errno.
    EXPECT_EQ(c.iErrno, errno) << c.iCode;
    EXPECT_EQ(c.cWant, sErr.Text()) << c.iCode;
  }
}

// Every named index has a text of its own; the count is the first without.
TEST(FitMsg, EveryIndexHasText) {
  std::set<std::string> cSeen;
  for (int i = kFitErrSystem + 1; i < kFitErrCount; ++i) {
    const std::string cText = FitMsgText(i);
    EXPECT_NE("unknown error", cText) << i;
    EXPECT_TRUE(cSeen.insert(cText).second) << "texts are distinct: " << cText;
  }
  // Pins the upper end: a text added without raising kFitErrCount fails here.
  EXPECT_STREQ("unknown error", FitMsgText(kFitErrCount));
  // The names sit where their texts are.
  EXPECT_STREQ("no data in window", FitMsgText(kFitErrNoDataInWdw));
  EXPECT_STREQ("command not yet implemented", FitMsgText(kFitErrCmdNotImpl));
  EXPECT_STREQ("invalid confidence limit, must be 0 < conf < 1", FitMsgText(kFitErrConf));
  EXPECT_STREQ("can't load external function", FitMsgText(kFitErrLoad));
}

TEST(FitMsg, FitErrReportsUnlessQuiet) {
  // One capture spans both calls, so the final comparison also proves the quiet one printed
  // nothing.
  test::FdCapture sErr(2);
  EXPECT_EQ(-kFitErrNoDataInWdw, FitErr("w", kFitErrNoDataInWdw, 0));
  EXPECT_EQ(-kFitErrNoDataInWdw, FitErr("q", kFitErrNoDataInWdw, kFlgQuiet));
  EXPECT_EQ("<E> w: no data in window\n", sErr.Text());
}

}  // namespace
}  // namespace hv
