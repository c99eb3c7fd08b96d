// Whole sessions of the real program: what becomes of the protocol file, the
// questions of EXIT, and interrupts on a real terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "plot/hverrmsg.h"
#include "support/program.h"
#include "support/pty.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

class Session : public test::ProgramTest {
 protected:
  static std::vector<std::string> Files(const fs::path& p) {
    std::vector<std::string> c;
    for (const auto& e : fs::directory_iterator(p)) c.push_back(e.path().filename().string());
    return c;
  }
};

TEST_F(Session, ProtocolKeptOnlyAfterExit) {
  struct Case {
    const char* cInput;
    std::size_t nKept;
  };
  const Case cCases[] = {{"", 0}, {"QUIT\nexit\n", 0}, {"bogus\nexit\nquit\n", 1}};
  for (const Case& c : cCases) {
    EXPECT_EQ(0, RunPiped(c.cInput)) << c.cInput;
    EXPECT_EQ(c.nKept, Kept().size()) << c.cInput;
    EXPECT_TRUE(Files(cRoot / "tmp").empty()) << c.cInput << ": the temporary protocol is gone";
    for (const std::string& f : Files(cRoot / "work")) fs::remove(cRoot / "work" / f);
  }
}

// The build stamp comes from the build, not from the compiler's clock, so
// that the same sources build the same program; it is a date and a time in
// the compiler's forms ("Sep 30 2019 23:49:10", "Jan  4 2027 ...") whether
// SOURCE_DATE_EPOCH was set or not.
TEST_F(Session, BannerCarriesTheBuildStamp) {
  std::string cOut;
  EXPECT_EQ(0, RunPiped("", cOut));
  EXPECT_EQ(0u, cOut.find("--- This is hv, Version 4604m(compiled " HV_BUILD_STAMP "), ")) << cOut;
  EXPECT_TRUE(std::regex_search(
      cOut, std::regex(R"(^--- This is hv, Version 4604m\(compiled )"
                       R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123]\d \d{4} )"
                       R"([0-2]\d:[0-5]\d:[0-6]\d\), [^\n]* ---\n)")))
      << cOut;
}

TEST_F(Session, ExitQuestions) {
  struct Case {
    const char* cKeys[3];
    std::size_t nKept;
  };
  // "n" keeps the session going (QUIT then ends it); "y" then asks about
  // the protocol.
  const Case cCases[] = {
      {{"n\r", "quit\r", nullptr}, 0}, {{"y\r", "n\r", nullptr}, 0}, {{" y \r", "\r", nullptr}, 1}};
  for (const Case& c : cCases) {
    test::PtyProcess sPty;
    StartOnTerminal(sPty);
    std::size_t iFrom = 0;
    ASSERT_TRUE(sPty.Send("exit\r"));
    Answer(sPty, "Are you sure (y/n)? ", c.cKeys[0], iFrom);
    if (c.cKeys[0][0] == 'n')
      Answer(sPty, "Enter Command : ", c.cKeys[1], iFrom);
    else
      Answer(sPty, "Do you want to have a protocol of your session (y/n)? ", c.cKeys[1], iFrom);
    EXPECT_EQ(0, sPty.Wait(10000)) << sPty.Output();
    EXPECT_EQ(c.nKept, Kept().size()) << sPty.Output();
    // A kept protocol is named, with the directory it is in.
    const std::size_t iSaid = sPty.Output().find("<I> protocol: kept in ");
    EXPECT_EQ(c.nKept == 1, iSaid != std::string::npos) << sPty.Output();
    if (c.nKept == 1 && iSaid != std::string::npos) {
      EXPECT_NE(std::string::npos,
                sPty.Output().find(Kept()[0].string() + " (EXEC runs it again)\r\n", iSaid))
          << sPty.Output();
    }
    EXPECT_TRUE(Files(cRoot / "tmp").empty());
    for (const std::string& f : Files(cRoot / "work")) fs::remove(cRoot / "work" / f);
  }
}

// EXIT and QUIT with /STATUS end with exit code 2 when a command of the
// session reported an error ("<E>", "<SYS>"), whatever module it came
// from; warnings and a clean session give 0, and without /STATUS the code
// stays 0.
TEST_F(Session, ExitStatusTellsWhetherACommandFailed) {
  std::ofstream(cRoot / "work" / "ok.plot") << "H: x y\n1 2\n2 3\n3 2\n";
  struct Case {
    const char* cInput;
    int iRc;
  };
  const Case cCases[] = {
      {"HELP\nexit /status\n", 0},
      {"bogus\nexit /status\n", 2},  // the decoder
      {"bogus\nexit\n", 0},          // not asked for
      {"bogus\nquit /status\n", 2},
      {"gread missing.plot\nquit /st\n", 2},  // the plot program
      {"FIT\nquit /status\n", 2},             // the fit
      {"IPARDCL Y\nquit /status\n", 2},       // the parameters
      {"gread ok.plot\ngdisp /device(ok.eps)\nquit /status\n", 0},
      {"gread ok.plot\ngdisp /device(no/dir/x.eps)\nquit /status\n", 2},  // the graphics
      {"exec none\nquit /status\n", 2},
  };
  for (const Case& c : cCases) {
    std::string cOut, cErr;
    EXPECT_EQ(c.iRc, RunPiped(c.cInput, cOut, cErr)) << c.cInput << cErr;
    for (const std::string& f : Files(cRoot / "work"))
      if (f != "ok.plot") fs::remove(cRoot / "work" / f);
  }
}

TEST_F(Session, InterruptAtThePromptIsIgnored) {
  test::PtyProcess sPty;
  StartOnTerminal(sPty);
  ASSERT_TRUE(sPty.Send("\x03"));
  sPty.Drain(300);
  ASSERT_TRUE(sPty.Send("quit\r"));
  EXPECT_EQ(0, sPty.Wait(10000)) << sPty.Output();
  EXPECT_EQ(std::string::npos, sPty.Output().find("HVbreak")) << sPty.Output();
}

// An interrupt while a command runs (here: while EXIT waits for its answer)
// asks whether to end the session once the command is left.
TEST_F(Session, InterruptAnsweredNoReturnsToThePrompt) {
  test::PtyProcess sPty;
  StartOnTerminal(sPty);
  std::size_t iFrom = 0;
  ASSERT_TRUE(sPty.Send("exit\r"));
  Answer(sPty, "Are you sure (y/n)? ", "\x03", iFrom);
  sPty.Drain(300);
  ASSERT_TRUE(sPty.Send("n\r"));
  Answer(sPty, "--- HVbreak ---", "", iFrom);
  Answer(sPty, "<W> terminate session (y/n)? ", "n\r", iFrom);
  Answer(sPty, "Enter Command : ", "quit\r", iFrom);
  EXPECT_EQ(0, sPty.Wait(10000)) << sPty.Output();
}

TEST_F(Session, InterruptAnsweredWithEnterEndsTheSession) {
  test::PtyProcess sPty;
  StartOnTerminal(sPty);
  std::size_t iFrom = 0;
  ASSERT_TRUE(sPty.Send("exit\r"));
  Answer(sPty, "Are you sure (y/n)? ", "\x03", iFrom);
  sPty.Drain(300);
  ASSERT_TRUE(sPty.Send("n\r"));
  Answer(sPty, "<W> terminate session (y/n)? ", "\r", iFrom);
  EXPECT_EQ(1, sPty.Wait(10000)) << sPty.Output();
  EXPECT_TRUE(Kept().empty()) << "the protocol is discarded";
  EXPECT_TRUE(Files(cRoot / "tmp").empty());
}

// On a terminal the error lines are bold; the protocol copy is not.
TEST(Messages, BoldOnATerminal) {
  test::PtyProcess sPty;
  ASSERT_TRUE(sPty.Fork([](int) {
    HVerrmsg("hv", -13);
    SCMDERR sErr;
    sErr.rc = kCmdErrSyntax;
    sErr.msg = "cmddef";
    _cmdError(&sErr, 0);
    return 0;
  }));
  EXPECT_EQ(0, sPty.Wait(10000));
  sPty.Drain(100);
  EXPECT_EQ(
      "\x1b[1m<E> hv: command system error\x1b[0m\r\n"
      "\x1b[1m<E> cmddef: syntax error\x1b[0m\r\n",
      sPty.Output());
}

}  // namespace
}  // namespace hv
