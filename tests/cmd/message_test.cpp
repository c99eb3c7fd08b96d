// Message lines, the protocol routine and the answers to questions.
#include "cmd/message.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>

#include "cmd/cmd.h"
#include "cmd/cmd_fixture.h"

namespace hv {
namespace {

class Message : public test::CmdRuntime {};

struct MsgCase {
  int32_t rc;
  uint32_t sev;
  const char* cMsg;
  int iErrno;
  const char* cWant;
};

TEST_F(Message, ErrorRecordLines) {
  // The top two bits of sev choose the tag: 0x80000000 gives <E>, 0x40000000 gives <W>, and
  // neither leaves the tag out. With rc 1 the text comes from errno and the tag becomes <SYS>, so
  // ENOENT reads "No such file or directory" and 0 reads "unknown error". A null name prints as
  // empty.
  const MsgCase cCases[] = {
      {3, 0x80000000u, "cmddef", 0, "<E> cmddef: syntax error"},
      {3, 0xC0000000u, "cmddef", 0, "<W> cmddef: syntax error"},  // warning wins
      {3, 0x40000000u, nullptr, 0, "<W> : syntax error"},
      {3, 0, "x", 0, " x: syntax error"},
      {1, 0x80000000u, "cmdshell", 0, "<SYS> cmdshell: unknown error"},
      {1, 0x80000000u, "f.dat", ENOENT, "<SYS> f.dat: No such file or directory"},
      {99, 0x80000000u, "s", 0, "<E> s: unknown error"},
  };
  for (const MsgCase& c : cCases) {
    SCMDERR sErr;
    sErr.rc = c.rc;
    sErr.sev = c.sev;
    sErr.msg = c.cMsg;
    test::FdCapture sCap(2);
    // Set after the capture is in place, because setting that up may itself change errno.
    errno = c.iErrno;
    EXPECT_EQ(0, _cmdError(&sErr, 0));
    EXPECT_EQ(c.iErrno, errno) << "errno is left as it was";
    // stderr is a file here: no escape sequences.
    EXPECT_EQ(std::string(c.cWant) + "\n", sCap.Text());
  }
  EXPECT_EQ(CmdErr(kCmdErrAddress), _cmderrMsg(nullptr, 0));
  SCMDERR sErr;
  // Preset to values other than the defaults, so that the 1 and 0x80000000 below must come from
  // _cmderrInit.
  sErr.rc = 7;
  sErr.sev = 0;
  EXPECT_EQ(0, _cmderrInit(&sErr, 0));
  EXPECT_EQ(1, sErr.rc);
  EXPECT_EQ(0x80000000u, sErr.sev);

  // Every message also went to the protocol as a comment entry.
  std::string cProt = Protocol();
  EXPECT_NE(std::string::npos, cProt.find("\n* <SYS> f.dat: No such file or directory\n")) << cProt;
  EXPECT_NE(std::string::npos, cProt.find("\n* <W> cmddef: syntax error\n")) << cProt;
}

// Every named index of the runtime's and the item model's tables has a text
// of its own; each count is the first index without one.
TEST(MessageTables, EveryIndexHasText) {
  struct Table {
    const char* (*pText)(int);
    int nCount;
  };
  for (const Table& t : {Table{CmdMsgText, kCmdErrCount}, Table{CmdItemMsgText, kItemErrCount}}) {
    std::set<std::string> cSeen;
    // Index 0 is left out. insert() reports false for a text seen before, which catches two
    // indexes sharing one.
    for (int i = 1; i < t.nCount; ++i) {
      EXPECT_STRNE("unknown error", t.pText(i)) << i;
      EXPECT_TRUE(cSeen.insert(t.pText(i)).second) << t.pText(i);
    }
    EXPECT_STREQ("unknown error", t.pText(t.nCount));
  }
}

TEST_F(Message, ProtocolLevels) {
  struct stat sSt {};
  ASSERT_EQ(0, ::stat(sPrtcl.cPath.c_str(), &sSt));
  EXPECT_EQ(0600u, sSt.st_mode & 0777u) << "the protocol is private";

  test::FdCapture sOut(1);
  // The second argument is a sum of flags: 1 writes to standard output, 2 to the protocol, 256
  // drops the time stamp and 512 drops the star before the text. So 259 (256 + 2 + 1) puts cont in
  // both places without a new stamp, and 514 (512 + 2) puts cmd line in the protocol alone. An
  // empty text leaves no trace in either.
  _prtcl("", 3);
  _prtcl("both", 3);
  _prtcl("cont", 259);
  _prtcl("cmd line", 514);
  _prtcl("echo", 513);
  _prtcl("note", 2);
  EXPECT_EQ("both\ncont\necho\n", sOut.Text());
  const std::string cStamp = R"(\* [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d \d{4}\n)";
  std::string cProt = Protocol();
  EXPECT_TRUE(std::regex_match(cProt, std::regex(cStamp + R"(\* both\n\* cont\n)" + cStamp +
                                                 "cmd line\n" + cStamp + R"(\* note\n)")))
      << cProt;
}

// A text of several lines becomes that many protocol lines, each a comment;
// a newline that ends the text starts no further line. Without the mark
// (the caller's own lines) the text goes in as it is.
TEST_F(Message, ProtocolMarksEveryLineOfAText) {
  test::FdCapture sOut(1);
  _prtcl("p: a\np: b", 3);
  _prtcl("row 1\n\nrow 3", 259);
  _prtcl("last\n", 259);
  _prtcl("\n", 259);
  _prtcl("* own 1\n* own 2", kPrtFile | kPrtNoStamp | kPrtNoPrefix);
  _prtcl("cmd line", 514);
  EXPECT_EQ("p: a\np: b\nrow 1\n\nrow 3\nlast\n\n\n\n", sOut.Text());
  const std::string cStamp = R"(\* [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d \d{4}\n)";
  std::string cProt = Protocol();
  EXPECT_TRUE(std::regex_match(cProt, std::regex(cStamp +
                                                 R"(\* p: a\n\* p: b\n)"
                                                 R"(\* row 1\n\* \n\* row 3\n)"
                                                 R"(\* last\n\n)"
                                                 R"(\* \n\n)"
                                                 R"(\* own 1\n\* own 2\n)" +
                                                 cStamp + "cmd line\n")))
      << cProt;
}

TEST(Questions, YesNoAutomaton) {
  struct Case {
    const char* cInput;
    int iWant;
    int nAsked;  // how often the question was written
  };
  const Case cCases[] = {
      {" y \n", 1, 1}, {"n\n", 0, 1},    {"N \nrest", 0, 1}, {"\n", 1, 1},
      {"", 1, 1},      {"x\nn\n", 0, 2}, {"yes\nn\n", 0, 2}, {"yy\n\n", 1, 2},
      {"n", 0, 1},     {"ny\n", 1, 2},   {"junk", 1, 1},     {"\ty\t\n", 1, 1},
  };
  for (const Case& c : cCases) {
    test::StdinFeed sIn(c.cInput);
    test::FdCapture sOut(1);
    int iGot = _pyes("Are you sure");
    std::string cOut = sOut.Text();
    EXPECT_EQ(c.iWant, iGot) << '"' << c.cInput << '"';
    std::string cAsk;
    for (int i = 0; i < c.nAsked; ++i) cAsk += "Are you sure (y/n)? ";
    EXPECT_EQ(cAsk, cOut) << '"' << c.cInput << '"';
  }
  // The answer's line is consumed, nothing after it.
  test::StdinFeed sIn("n\nnext\n");
  test::FdCapture sOut(1);
  EXPECT_EQ(0, _pyes(nullptr));
  EXPECT_EQ(" (y/n)? ", sOut.Text());
  EXPECT_EQ("next\n", test::StdinFeed::Rest());
}

TEST(Questions, ValuePrompt) {
  {
    test::StdinFeed sIn("abcdef\nnext\n");
    test::FdCapture sOut(1);
    char cBuf[5] = {};
    EXPECT_EQ(0, _pcv("Value", cBuf, 4));
    EXPECT_EQ(std::string("abcd", 4), std::string(cBuf, 4));
    EXPECT_EQ("Value : ", sOut.Text());
    EXPECT_EQ("next\n", test::StdinFeed::Rest()) << "the rest of the line is dropped";
  }
  {
    test::StdinFeed sIn("ab");
    char cBuf[9];
    // Filled with Z so that the zero after ab must have been written by _pcv.
    std::memset(cBuf, 'Z', sizeof cBuf);
    test::FdCapture sOut(1);
    EXPECT_EQ(0, _pcv("q", cBuf, 8));
    EXPECT_STREQ("ab", cBuf);
  }
  char cBuf[4] = {};
  EXPECT_EQ(-1, _pcv(nullptr, cBuf, 3));
  EXPECT_EQ(-1, _pcv("q", nullptr, 3));
}

TEST(Clock, DifferenceBorrowsASecond) {
  SCMDTIME sMark{};
  (void)ielpst(1000, &sMark);
  // A mark 2 s earlier at 0.999999 s: the microseconds always borrow.
  const int64_t iSec0 = sMark.iSec - 2;
  sMark = SCMDTIME{999999, iSec0};
  int iDiff = ielpst(1000, &sMark);
  // ielpst moves the mark to the current time, so the expected value can be computed from it. If
  // the clock stands 2.25 s after iSec0, 2250000 - 999999 = 1250001 microseconds give 1250 ms. The
  // least possible, 2000000 - 999999, still gives 1000.
  int64_t iWant = ((sMark.iSec - iSec0) * 1000000 + sMark.iUsec - 999999) / 1000;
  EXPECT_LE(std::abs(iDiff - iWant), 1) << iDiff << " " << iWant;
  EXPECT_GE(iDiff, 1000);
  // Unit 0 counts as 1: microseconds.
  sMark = SCMDTIME{sMark.iUsec, sMark.iSec - 1};
  EXPECT_GE(ielpst(0, &sMark), 1000000);
}

}  // namespace
}  // namespace hv
