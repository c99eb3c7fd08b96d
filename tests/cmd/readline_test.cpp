// The line editor on a real pseudo-terminal (keys, history, terminal modes,
// suspend) and on a pipe (byte by byte, echo to stderr).
#include "cmd/readline.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "support/pty.h"

namespace hv {
namespace {

constexpr int kTimeoutMs = 10000;

void Report(int iFd, const std::string& cLine) {
  std::string c = cLine + "\n";
  EXPECT_EQ(static_cast<ssize_t>(c.size()), ::write(iFd, c.data(), c.size()));
}

bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Child side: records the history, then reads nLines lines on its terminal and
// reports each as "L:<text>" or "EOF", marked when the settings differ from
// those found before.
int ReadLines(int iFd, const std::vector<std::string>& cHistory, int nLines) {
  for (const std::string& c : cHistory) add_history(c);
  struct termios sBefore;
  if (::tcgetattr(STDIN_FILENO, &sBefore) != 0) return 2;
  for (int i = 0; i < nLines; ++i) {
    std::optional<std::string> cLine = readline("P> ");
    struct termios sAfter;
    ::tcgetattr(STDIN_FILENO, &sAfter);
    Report(iFd, (cLine ? "L:" + *cLine : std::string("EOF")) +
                    (SameSettings(sBefore, sAfter) ? "" : " SETTINGS-LEFT-CHANGED"));
  }
  return 0;
}

bool IsEditing(const struct termios& s) { return (s.c_lflag & ICANON) == 0; }

// Types each element of cKeys as the keys of one line, each once the editor
// has put the terminal into editing mode, and collects the reports.
std::vector<std::string> Type(test::PtyProcess& sPty, const std::vector<std::string>& cKeys) {
  std::vector<std::string> cGot;
  for (const std::string& c : cKeys) {
    if (!sPty.WaitForAttributes(IsEditing, kTimeoutMs)) {
      cGot.push_back("NOT-IN-EDITING-MODE");
      break;
    }
    EXPECT_TRUE(sPty.Send(c));
    std::string cLine;
    cGot.push_back(sPty.ReadReport(cLine, kTimeoutMs) ? cLine : "NO-REPORT");
  }
  return cGot;
}

struct KeyCase {
  const char* cName;
  std::vector<std::string> cHistory;
  std::vector<std::string> cKeys;  // one element per line
  std::vector<std::string> cWant;
};

TEST(ReadlineTerminal, EditingKeys) {
  const std::string c1100(1100, 'x');
  const KeyCase cCases[] = {
      {"plain", {}, {"hello world\r"}, {"L:hello world"}},
      {"newline accepts", {}, {"a b\n"}, {"L:a b"}},
      {"ctrl-a ctrl-e",
       {},
       {"bc\x01"
        "a\x05"
        "d\r"},
       {"L:abcd"}},
      {"ctrl-b ctrl-f",
       {},
       {"ac\x02"
        "b\x06"
        "d\r"},
       {"L:abcd"}},
      {"arrows left right", {}, {"ac\x1b[Db\x1b[Cd\r"}, {"L:abcd"}},
      {"left at start, right at end", {}, {"\x02x\x06\x06y\r"}, {"L:xy"}},
      {"ctrl-k", {}, {"abcdef\x01\x06\x06\x0b\r"}, {"L:ab"}},
      {"ctrl-u", {}, {"junk\x15ok\r"}, {"L:ok"}},
      {"ctrl-w keeps the blank", {}, {"abc def ghi\x02\x02\x02\x02\x17\r"}, {"L:abc "}},
      {"ctrl-w over blanks", {}, {"abc def  \x17\r"}, {"L:abc "}},
      {"erase (DEL) and ctrl-h",
       {},
       {"abx\x7f"
        "c\x7fz\x08"
        "c\r"},
       {"L:abc"}},
      {"erase at line start", {}, {"\x7f\x08ok\r"}, {"L:ok"}},
      {"ctrl-d deletes under cursor", {}, {"abc\x01\x04\r"}, {"L:bc"}},
      {"ctrl-d at line end does nothing", {}, {"abc\x04\r"}, {"L:abc"}},
      {"ctrl-d on empty line", {}, {"\x04"}, {"EOF"}},
      {"ctrl-d after erasing the line", {}, {"ab\x15\x04"}, {"EOF"}},
      {"other control keys ignored",
       {},
       {"a\x07\x09\x14"
        "b\r"},
       {"L:ab"}},
      {"lone escape dropped",
       {},
       {"a\x1b"
        "xb\r"},
       {"L:axb"}},
      {"escape [ other", {}, {"a\x1b[Zb\r"}, {"L:aZb"}},
      {"1100 characters keep 1023",
       {},
       {c1100 + "\x7f"
                "\r"},
       {"L:" + std::string(1022, 'x')}},
      {"ctrl-l redraws",
       {},
       {"ab\x0c"
        "c\r"},
       {"L:abc"}},
      {"two lines", {}, {"one\r", "two\r"}, {"L:one", "L:two"}},
  };
  for (const KeyCase& c : cCases) {
    SCOPED_TRACE(c.cName);
    test::PtyProcess sPty;
    int nLines = static_cast<int>(c.cKeys.size());
    ASSERT_TRUE(sPty.Fork([&](int iFd) { return ReadLines(iFd, c.cHistory, nLines); }));
    EXPECT_EQ(c.cWant, Type(sPty, c.cKeys));
    EXPECT_EQ(0, sPty.Wait(kTimeoutMs));
  }
}

TEST(ReadlineTerminal, History) {
  const std::vector<std::string> cHist = {"first", "second"};  // "second" is newest
  const KeyCase cCases[] = {
      {"up shows newest", cHist, {"\x1b[A\r"}, {"L:second"}},
      {"up twice", cHist, {"\x1b[A\x1b[A\r"}, {"L:first"}},
      {"up stops at oldest", cHist, {"\x1b[A\x1b[A\x1b[A\x1b[A\r"}, {"L:first"}},
      {"down past newest is empty", cHist, {"\x1b[A\x1b[B\r"}, {"L:"}},
      {"up up down", cHist, {"\x1b[A\x1b[A\x1b[B\r"}, {"L:second"}},
      {"ctrl-p ctrl-n", cHist, {"\x10\x10\x0e\r"}, {"L:second"}},
      {"typed text replaced", cHist, {"zzz\x1b[A\r"}, {"L:second"}},
      {"down on a new line keeps it", cHist, {"new\x1b[B\r"}, {"L:new"}},
      {"empty history", {}, {"a\x1b[A\x1b[B\r"}, {"L:a"}},
      {"editing leaves the entry",
       cHist,
       {"\x1b[A"
        "x\r",
        "\x1b[A\r"},
       {"L:secondx", "L:second"}},
      {"each line starts new", cHist, {"\x1b[A\x1b[A\r", "\x1b[A\r"}, {"L:first", "L:second"}},
  };
  for (const KeyCase& c : cCases) {
    SCOPED_TRACE(c.cName);
    test::PtyProcess sPty;
    int nLines = static_cast<int>(c.cKeys.size());
    ASSERT_TRUE(sPty.Fork([&](int iFd) { return ReadLines(iFd, c.cHistory, nLines); }));
    EXPECT_EQ(c.cWant, Type(sPty, c.cKeys));
    EXPECT_EQ(0, sPty.Wait(kTimeoutMs));
  }
}

TEST(ReadlineTerminal, SettingsWhileEditingAndAfter) {
  test::PtyProcess sPty;
  ASSERT_TRUE(sPty.Fork([](int iFd) { return ReadLines(iFd, {}, 2); }));
  // The settings the child started with: those of any fresh terminal.
  struct termios sUser;
  {
    int iM = -1, iS = -1;
    ASSERT_EQ(0, ::openpty(&iM, &iS, nullptr, nullptr, nullptr));
    ::tcgetattr(iS, &sUser);
    ::close(iM);
    ::close(iS);
  }
  ASSERT_TRUE(sPty.WaitForAttributes(IsEditing, kTimeoutMs));
  ASSERT_TRUE(sPty.WaitFor("P> ", kTimeoutMs));
  struct termios s;
  ASSERT_TRUE(sPty.Attributes(s));
  EXPECT_EQ(0u, s.c_lflag & (ICANON | ECHO | ECHOE | ECHOK | ECHONL | NOFLSH));
  EXPECT_NE(0u, s.c_lflag & ISIG);  // the interrupt key still signals
  EXPECT_EQ(0u, s.c_iflag & (BRKINT | PARMRK | INPCK | IXON | IXOFF));
  EXPECT_EQ(static_cast<tcflag_t>(IGNBRK | IGNPAR), s.c_iflag & (IGNBRK | IGNPAR));
  EXPECT_EQ(1, s.c_cc[VMIN]);
  EXPECT_EQ(0, s.c_cc[VTIME]);
  EXPECT_EQ(0, s.c_cc[VSUSP]);

  // The editor, not the terminal, echoes: the typed text shows once.
  std::size_t iMark = sPty.Output().size();
  ASSERT_TRUE(sPty.Send("abc\r"));
  std::string cLine;
  ASSERT_TRUE(sPty.ReadReport(cLine, kTimeoutMs));
  EXPECT_EQ("L:abc", cLine);
  ASSERT_TRUE(sPty.WaitFor("abc\r\n", kTimeoutMs, iMark));
  const std::string& cOut = sPty.Output();
  std::size_t iFirst = cOut.find("abc", iMark);
  EXPECT_EQ(std::string::npos, cOut.find("abc", iFirst + 1)) << "echoed twice";
  ASSERT_TRUE(sPty.WaitForAttributes(IsEditing, kTimeoutMs));
  ASSERT_TRUE(sPty.Send("\x04"));
  ASSERT_TRUE(sPty.ReadReport(cLine, kTimeoutMs));
  EXPECT_EQ("EOF", cLine);
  EXPECT_EQ(0, sPty.Wait(kTimeoutMs));
  struct termios sEnd;
  ASSERT_TRUE(sPty.Attributes(sEnd));
  EXPECT_TRUE(SameSettings(sUser, sEnd));
}

TEST(ReadlineTerminal, ResetRestoresAfterAbandonedEdit) {
  // A line abandoned half-typed (the program ends from a signal handler)
  // leaves the editing settings in force until gnu_readline_ext_reset.
  test::PtyProcess sPty;
  ASSERT_TRUE(sPty.Fork([](int) {
    ::signal(SIGUSR1, [](int) {
      struct termios s;
      ::tcgetattr(STDIN_FILENO, &s);
      bool bEditing = (s.c_lflag & ICANON) == 0;
      gnu_readline_ext_reset();
      ::tcgetattr(STDIN_FILENO, &s);
      ::_exit(bEditing && (s.c_lflag & ICANON) && (s.c_lflag & ECHO) ? 0 : 3);
    });
    (void)readline("P> ");
    return 4;
  }));
  ASSERT_TRUE(sPty.WaitForAttributes(IsEditing, kTimeoutMs));
  ASSERT_TRUE(sPty.Send("half"));
  ASSERT_TRUE(sPty.WaitFor("half", kTimeoutMs));
  ::kill(sPty.Pid(), SIGUSR1);
  EXPECT_EQ(0, sPty.Wait(kTimeoutMs));
}

TEST(ReadlineTerminal, SuspendAndResume) {
  // The editor runs in its own foreground process group below a session
  // leader that plays the shell; the test continues the stopped editor.
  test::PtyProcess sPty;
  ASSERT_TRUE(sPty.Fork([](int iFd) {
    pid_t g = ::fork();
    if (g == 0) {
      ::setpgid(0, 0);
      while (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) ::usleep(1000);
      std::optional<std::string> c = readline("P> ");
      Report(iFd, c ? "L:" + *c : "EOF");
      ::_exit(0);
    }
    ::setpgid(g, g);
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(STDIN_FILENO, g);
    int iStatus = 0;
    if (::waitpid(g, &iStatus, WUNTRACED) != g || !WIFSTOPPED(iStatus)) return 5;
    Report(iFd, "STOPPED " + std::to_string(g));
    if (::waitpid(g, &iStatus, 0) != g || !WIFEXITED(iStatus)) return 6;
    return WEXITSTATUS(iStatus);
  }));
  ASSERT_TRUE(sPty.WaitForAttributes(IsEditing, kTimeoutMs));
  ASSERT_TRUE(sPty.Send("ab\x1a"));
  std::string cLine;
  ASSERT_TRUE(sPty.ReadReport(cLine, kTimeoutMs));
  ASSERT_EQ(0u, cLine.find("STOPPED ")) << cLine;
  pid_t iEditor = std::stoi(cLine.substr(8));
  // Stopped: the user's settings are back (canonical input, echo).
  struct termios s;
  ASSERT_TRUE(sPty.Attributes(s));
  EXPECT_TRUE(s.c_lflag & ICANON);
  EXPECT_TRUE(s.c_lflag & ECHO);
  std::size_t iMark = sPty.Output().size();
  ASSERT_EQ(0, ::kill(iEditor, SIGCONT));
  // Continued: prompt and partial line drawn again, editing mode again.
  EXPECT_TRUE(sPty.WaitFor("P> ab", kTimeoutMs, iMark));
  ASSERT_TRUE(sPty.WaitForAttributes(IsEditing, kTimeoutMs));
  ASSERT_TRUE(sPty.Send("c\r"));
  ASSERT_TRUE(sPty.ReadReport(cLine, kTimeoutMs));
  EXPECT_EQ("L:abc", cLine);
  EXPECT_EQ(0, sPty.Wait(kTimeoutMs));
}

TEST(ReadlineTerminal, RedrawsWhatIsShown) {
  // The screen output for a mid-line insert and a Ctrl-K: the tail is
  // rewritten and the cursor moved back with backspaces.
  test::PtyProcess sPty;
  ASSERT_TRUE(sPty.Fork([](int iFd) { return ReadLines(iFd, {}, 1); }));
  ASSERT_TRUE(sPty.WaitForAttributes(IsEditing, kTimeoutMs));
  ASSERT_TRUE(sPty.WaitFor("P> ", kTimeoutMs));
  ASSERT_TRUE(sPty.Send("ac\x02"));
  ASSERT_TRUE(sPty.WaitFor("ac\b", kTimeoutMs));
  std::size_t iMark = sPty.Output().size();
  ASSERT_TRUE(sPty.Send("b"));
  EXPECT_TRUE(sPty.WaitFor("bc\b", kTimeoutMs, iMark));  // insert, tail, back
  iMark = sPty.Output().size();
  ASSERT_TRUE(sPty.Send("\x0b"));
  EXPECT_TRUE(sPty.WaitFor(" \b", kTimeoutMs, iMark));  // the "c" blanked
  iMark = sPty.Output().size();
  ASSERT_TRUE(sPty.Send("\x0c"));
  EXPECT_TRUE(sPty.WaitFor("\nP> ab", kTimeoutMs, iMark));
  ASSERT_TRUE(sPty.Send("\r"));
  std::string cLine;
  ASSERT_TRUE(sPty.ReadReport(cLine, kTimeoutMs));
  EXPECT_EQ("L:ab", cLine);
  EXPECT_EQ(0, sPty.Wait(kTimeoutMs));
}

TEST(PtyHarness, SpawnsAProgram) {
  // The harness runs any program on the terminal: here the terminal itself
  // echoes, and its end-of-file key ends cat.
  test::PtyProcess sPty;
  ASSERT_TRUE(sPty.Spawn({"cat"}));
  ASSERT_TRUE(sPty.Send("ping\n"));
  EXPECT_TRUE(sPty.WaitFor("ping\r\nping\r\n", kTimeoutMs));
  ASSERT_TRUE(sPty.Send("\x04"));
  EXPECT_EQ(0, sPty.Wait(kTimeoutMs));
}

// Swaps stdin and stderr for pipes for the life of the object.
class PipedStdio {
 public:
  explicit PipedStdio(const std::string& cInput) {
    int iIn[2], iErr[2];
    bOk = ::pipe(iIn) == 0 && ::pipe(iErr) == 0;
    if (!bOk) return;
    EXPECT_EQ(static_cast<ssize_t>(cInput.size()), ::write(iIn[1], cInput.data(), cInput.size()));
    ::close(iIn[1]);
    ::fflush(stderr);
    iSaveIn = ::dup(STDIN_FILENO);
    iSaveErr = ::dup(STDERR_FILENO);
    ::dup2(iIn[0], STDIN_FILENO);
    ::dup2(iErr[1], STDERR_FILENO);
    ::close(iIn[0]);
    ::close(iErr[1]);
    iErrRead = iErr[0];
  }
  ~PipedStdio() { Restore(); }
  // Puts the real stdin and stderr back and returns what went to stderr.
  std::string Restore() {
    if (iSaveIn < 0) return {};
    ::dup2(iSaveIn, STDIN_FILENO);
    ::dup2(iSaveErr, STDERR_FILENO);
    ::close(iSaveIn);
    ::close(iSaveErr);
    iSaveIn = iSaveErr = -1;
    std::string c;
    char cBuf[4096];
    ssize_t n;
    while ((n = ::read(iErrRead, cBuf, sizeof cBuf)) > 0)
      c.append(cBuf, static_cast<std::size_t>(n));
    ::close(iErrRead);
    return c;
  }
  bool bOk = false;

 private:
  int iSaveIn = -1, iSaveErr = -1, iErrRead = -1;
};

TEST(ReadlinePipe, ByteByByteWithEcho) {
  PipedStdio sIo(
      "one\r\ntwo\x01X\n\tta\x7f"
      "b\n"
      "last");
  ASSERT_TRUE(sIo.bOk);
  std::vector<std::string> cGot;
  for (int i = 0; i < 6; ++i) {
    std::optional<std::string> c = readline("> ");
    cGot.push_back(c ? "L:" + *c : "EOF");
  }
  std::string cErr = sIo.Restore();
  // CR and LF both accept; the control keys still edit (DEL erases, the tab
  // is ignored); an unterminated last line still counts.
  EXPECT_EQ((std::vector<std::string>{"L:one", "L:", "L:Xtwo", "L:tb", "L:last", "EOF"}), cGot);
  EXPECT_EQ(0u, cErr.find("> one\n> \n> two"));
  EXPECT_NE(std::string::npos, cErr.find("> last\n> "));
  EXPECT_EQ(std::string::npos, cErr.find('\x7f'));
}

TEST(ReadlinePipe, NonAsciiBytesKept) {
  PipedStdio sIo("T=\xc2\xb5s\n");
  ASSERT_TRUE(sIo.bOk);
  std::optional<std::string> c = readline("");
  sIo.Restore();
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ("T=\xc2\xb5s", *c);
}

}  // namespace
}  // namespace hv
