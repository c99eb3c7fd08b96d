// Whole sessions of the real program: what becomes of the protocol file, the
// questions of EXIT, and interrupts on a real terminal.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmd/cmd.h"
#include "shell/hverrmsg.h"
#include "support/pty.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// A working directory and a directory for temporary files, both fresh.
class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* c = std::getenv("HV_BINARY");
    ASSERT_NE(nullptr, c) << "HV_BINARY is not set";
    cBinary = c;
    char cTmpl[] = "/tmp/hvsessionXXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(cTmpl));
    cRoot = cTmpl;
    fs::create_directory(cRoot / "work");
    fs::create_directory(cRoot / "tmp");
  }
  void TearDown() override { fs::remove_all(cRoot); }

  static std::vector<std::string> Files(const fs::path& p) {
    std::vector<std::string> c;
    for (const auto& e : fs::directory_iterator(p)) c.push_back(e.path().filename().string());
    return c;
  }
  std::vector<std::string> Kept() const {
    std::vector<std::string> c;
    for (const std::string& f : Files(cRoot / "work"))
      if (f.size() > 5 && f.ends_with(".prot")) c.push_back(f);
    return c;
  }

  // Runs hv with stdin from a pipe; returns the exit code.
  int RunPiped(const std::string& cInput) {
    int iPipe[2];
    if (::pipe(iPipe) != 0) return -1;
    pid_t iPid = ::fork();
    if (iPid == 0) {
      ::dup2(iPipe[0], 0);
      ::close(iPipe[0]);
      ::close(iPipe[1]);
      int iNull = ::open("/dev/null", O_WRONLY);
      ::dup2(iNull, 1);
      ::dup2(iNull, 2);
      if (::chdir((cRoot / "work").c_str()) != 0) ::_exit(126);
      ::setenv("TMPDIR", (cRoot / "tmp").c_str(), 1);
      ::execl(cBinary.c_str(), cBinary.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(iPipe[0]);
    if (::write(iPipe[1], cInput.data(), cInput.size()) < 0) return -1;
    ::close(iPipe[1]);
    int iStatus = 0;
    ::waitpid(iPid, &iStatus, 0);
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
  }

  // Starts hv on a pseudo-terminal in the work directory.
  void StartOnTerminal(test::PtyProcess& sPty) {
    std::string cCmd = "cd '" + (cRoot / "work").string() + "' && TMPDIR='" +
                       (cRoot / "tmp").string() + "' exec '" + cBinary + "'";
    ASSERT_TRUE(sPty.Spawn({"/bin/sh", "-c", cCmd}));
    ASSERT_TRUE(sPty.WaitFor("Enter Command : ", 10000)) << sPty.Output();
  }
  // Sends keys once the text shows up after position iFrom.
  static void Answer(test::PtyProcess& sPty, const std::string& cWait, const std::string& cKeys,
                     std::size_t& iFrom) {
    ASSERT_TRUE(sPty.WaitFor(cWait, 10000, iFrom)) << "waiting for " << cWait << "\n"
                                                   << sPty.Output();
    iFrom = sPty.Output().find(cWait, iFrom) + cWait.size();
    ASSERT_TRUE(sPty.Send(cKeys));
  }

  std::string cBinary;
  fs::path cRoot;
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

TEST_F(Session, ExitQuestions) {
  struct Case {
    const char* cKeys[3];
    std::size_t nKept;
  };
  // "n" keeps the session going (QUIT then ends it); "y" then asks about
  // the protocol.
  const Case cCases[] = {{{"n\r", "quit\r", nullptr}, 0},
                         {{"y\r", "n\r", nullptr}, 0},
                         {{" y \r", "\r", nullptr}, 1}};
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
    EXPECT_TRUE(Files(cRoot / "tmp").empty());
    for (const std::string& f : Files(cRoot / "work")) fs::remove(cRoot / "work" / f);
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
