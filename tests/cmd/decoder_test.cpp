// Registration and decoding against a small registry of test commands: how
// typed lines reach the handler, the decoder's errors, and the protocol.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/cmd_fixture.h"

namespace hv {
namespace {

// What the last handler call received, each value as text.
std::vector<std::string> cGot;
// Handlers get nothing but the value span, so what they saw goes into these variables. Tests reset
// nCalls before a line to tell "ran once" from "never ran".
int nCalls = 0;
// Record hands this back to the decoder, which lets a test choose a handler result.
int iReturn = 0;

// Records the values of the command being run, read through the types of
// the registered command named cRunning.
std::string cRunning;

int Record(std::span<void* const> pVal) {
  ++nCalls;
  cGot.clear();
  SCMDITEM* pCmd = _cmditemListFindName(&sCMD.lCmds, cRunning.data(), cRunning.size(), 0);
  if (pCmd == nullptr) return -99;
  std::size_t i = 0;
  for (const SCMDITEM& s : pCmd->params) {
    if (!s.alias.empty()) continue;
    char cBuf[64];
    switch (s.ltype) {
      case kItemSwitch:
        std::snprintf(cBuf, sizeof cBuf, "%d", CmdSwitch(pVal, i));
        break;
      case kItemShort:
        std::snprintf(cBuf, sizeof cBuf, "%d", CmdShort(pVal, i));
        break;
      case kItemLong:
        std::snprintf(cBuf, sizeof cBuf, "%d", CmdLong(pVal, i));
        break;
      case kItemFloat:
        std::snprintf(cBuf, sizeof cBuf, "%g", CmdFloat(pVal, i));
        break;
      case kItemDouble:
        std::snprintf(cBuf, sizeof cBuf, "%g", CmdDouble(pVal, i));
        break;
      default:
        std::snprintf(cBuf, sizeof cBuf, "[%s]", CmdText(pVal, i));
        break;
    }
    cGot.push_back(cBuf);
    ++i;
  }
  // The values are the handler's own: scribbling on them must not reach the
  // defaults that R parameters keep.
  i = 0;
  for (const SCMDITEM& s : pCmd->params) {
    if (!s.alias.empty()) continue;
    if (s.ltype >= kItemChar) CmdText(pVal, i)[0] = '\0';
    ++i;
  }
  return iReturn;
}

// Puts a blank between entries but none in front, so {"1", "2.5"} becomes "1 2.5".
std::string Joined() {
  std::string s;
  for (const std::string& c : cGot) s += (s.empty() ? "" : " ") + c;
  return s;
}

class Decoder : public test::CmdRuntime {
 protected:
  void SetUp() override {
    CmdRuntime::SetUp();
    // Recording versions take the place of the built-in EXEC, SHELL and DCL.
    sCMD.lCmds.remove_if([](const SCMDITEM& s) {
      return s.cname == "EXEC" || s.cname == "SHELL" || s.cname == "DCL";
    });
    const char* cDefs[] = {
        "EXEC(a(2)c(Execute a command script))member(t(80))| &1(A(2)T(80))&2(A(2)T(80))"
        "/ PDS(T(80)R())BEGIN(T(80)) PATH(T(c)L(pds)) FILE(T(c)l(member))",
        "SHELL(a(5))|cmd(t(c)d())",
        "DCL  (a(3)l(shell))",
        "gread  |file(t(f)d()) / error(t(0)) dsn(t(f) L(file)) num(t(2)d(7))",
        "REQ a(t(2)), b(t(4)) | c(t(c)d(x)) / x(t(c)d(dd)) sw(t(0)d(1)) r(t(4)R(1.5)) fn(t(f)d(z))",
        "NOPAR",
        "P:(a(2)) |rest(t(c))",
        "FIX |$pos(t(2)d(5)) / $sw(t(2)d(1)) val(t(2)d(0)) ali(l($sw))",
    };
    for (const char* c : cDefs) {
      int iFlags = std::strncmp(c, "P:", 2) == 0 ? kCmdDefHidden : 0;
      ASSERT_EQ(0, _cmddef(c, Record, iFlags)) << c;
    }
    nCalls = 0;
    iReturn = 0;
    cGot.clear();
  }

  // Decodes a line for the command cCmd; returns the decoder's result.
  int Run(const char* cCmd, const char* cLine, int iFlags = 0) {
    // The command is named apart from the line, since the line may hold an abbreviation or an
    // alias. "dcl ls" has to be read with the parameters of SHELL.
    cRunning = cCmd;
    test::FdCapture sErr(2);
    int iRc = _cmddec(cLine, iFlags);
    cErr = sErr.Text();
    return iRc;
  }
  std::string cErr;
};

struct DecCase {
  const char* cCmd;
  const char* cLine;
  const char* cWant;  // the values the handler saw
};

TEST_F(Decoder, ValuesReachTheHandler) {
  // The rows share one registry and run in order, so R parameters carry over. REQ's r prints 1.5
  // in its first row and 2 in all later ones, because "/r(2)" was given once in between.
  const DecCase cCases[] = {
      {"EXEC", "ex s", "[s] [] [] [] []"},
      {"EXEC", "EXEC s a b /pds(dir)", "[s] [a] [b] [dir] []"},
      {"EXEC", "ex s /file(t) /path(p)", "[t] [] [] [p] []"},
      {"EXEC", "ex s | a", "[s] [a] [] [p] []"},  // PDS keeps its last value (R)
      {"SHELL", "SHELL ls -l /tmp", "[ls -l /tmp]"},
      {"SHELL", "shell   echo 'a  b' | wc  ", "[echo 'a  b' | wc  ]"},
      {"SHELL", "dcl ls", "[ls]"},
      {"gread", "gread data/x.dat", "[data/x.dat] 0 7"},
      {"gread", "gread /error", "[] 1 7"},
      {"gread", "gread x.dat/error /num(3)", "[x.dat/error] 0 3"},
      {"gread", "gread /dsn(x.dat) /num", "[x.dat] 0 0"},
      {"gread", "gread /dsn", "[] 0 7"},
      {"REQ", "REQ 1 2.5", "1 2.5 [x] [dd] 0 1.5 [z]"},
      {"REQ", "REQ 1 2 'a b' /x(p q) /sw /r(2)", "1 2 [a b] [p q] 1 2 [z]"},
      {"REQ", "REQ 1 2 \"it's\" /x() /fn", "1 2 [it's] [ ] 0 2 []"},
      {"REQ", "REQ 1 2 /x /x(last)", "1 2 [x] [last] 0 2 [z]"},
      {"REQ", "REQ 1 2 /x /fn()", "1 2 [x] [ ] 0 2 []"},
      {"REQ", "REQ 3 4 | c(1)", "3 4 [c(1)] [dd] 0 2 [z]"},
  };
  for (const DecCase& c : cCases) {
    // Reset for each row, so that the count of 1 belongs to this line alone.
    nCalls = 0;
    EXPECT_EQ(0, Run(c.cCmd, c.cLine)) << c.cLine << "\n" << cErr;
    EXPECT_EQ(1, nCalls) << c.cLine;
    EXPECT_EQ(c.cWant, Joined()) << c.cLine;
    EXPECT_EQ("", cErr) << c.cLine;
  }
}

// cSubject is what stands between "<E> " and the colon. It is either the line from the offending
// word to its end, as in "num(x) /error", or "cmddec".
struct ErrCase {
  const char* cLine;
  int iIdx;
  const char* cSubject;
};

TEST_F(Decoder, ErrorsRunNoHandler) {
  const ErrCase cCases[] = {
      {"exi", kCmdErrNotFound, "exi"},
      {"nosuch a b", kCmdErrNotFound, "nosuch a b"},
      {"gr(ead", kCmdErrSyntax, "cmddec"},
      {"gread /file(x.dat)", kCmdErrNotOptional, "file(x.dat)"},
      {"gread /nope", kCmdErrParNotFound, "nope"},
      {"gread a b", kCmdErrTooManyPos, "cmddec"},
      {"gread /num(1", kCmdErrSyntax, "cmddec"},
      {"gread /num(x) /error", kCmdErrGetValue, "num(x) /error"},
      {"REQ 1", kCmdErrTooFewReq, "cmddec"},
      {"REQ", kCmdErrTooFewReq, "cmddec"},
      {"REQ 1 2 'a b", kCmdErrQuotes, "'a b"},
      {"REQ 1 2 c d", kCmdErrTooManyPos, "cmddec"},
      {"REQ | 1 2", kCmdErrTooManyPos, "cmddec"},
      {"REQ x 2", kCmdErrGetValue, "x 2"},
      {"NOPAR x", kCmdErrNoPar, "cmddec"},
  };
  for (const ErrCase& c : cCases) {
    nCalls = 0;
    // The command name passed here has no effect, because none of these lines reaches the handler
    // that would look it up.
    EXPECT_EQ(CmdErr(c.iIdx), Run("REQ", c.cLine)) << c.cLine;
    EXPECT_EQ(0, nCalls) << c.cLine;
    // A failed conversion prints two messages, so the last "<" marks the start of the decoder's
    // own one.
    std::string cLast = cErr.substr(cErr.rfind('<'));
    EXPECT_EQ(std::string("<E> ") + c.cSubject + ": " + CmdMsgText(c.iIdx) + "\n", cLast)
        << c.cLine;
  }
  // A failed conversion shows the item's message first.
  Run("REQ", "REQ x 2");
  EXPECT_EQ(
      "<E> cmditem(ValueFromStr): conversion error\n"
      "<E> x 2: can't get command parameter value\n",
      cErr);
}

// Lines that a plot file makes may not give the "$" parameters, by name,
// abbreviation, alias or position: those keep the values that tell a shared
// handler which command it runs. A line typed may give them.
TEST_F(Decoder, FixedParametersOfFileLines) {
  const ErrCase cCases[] = {
      {"FIX /$sw(2)", kCmdErrParNotFound, "$sw(2)"},
      {"FIX /val(1) /$s(2)", kCmdErrParNotFound, "$s(2)"},
      {"FIX /ali(2) /val(3)", kCmdErrParNotFound, "ali(2) /val(3)"},
      {"FIX 7", kCmdErrTooManyPos, "cmddec"},
  };
  for (const ErrCase& c : cCases) {
    nCalls = 0;
    EXPECT_EQ(CmdErr(c.iIdx), Run("FIX", c.cLine, kCmdDecQuiet | kCmdDecFixed)) << c.cLine;
    EXPECT_EQ(0, nCalls) << c.cLine;
    EXPECT_EQ(std::string("<E> ") + c.cSubject + ": " + CmdMsgText(c.iIdx) + "\n", cErr) << c.cLine;
  }
  EXPECT_EQ(0, Run("FIX", "FIX /val(3)", kCmdDecFixed));
  EXPECT_EQ("5 1 3", Joined());
  EXPECT_EQ(0, Run("FIX", "FIX 7 /$sw(2) /ali(4)"));
  EXPECT_EQ("7 4 0", Joined());
}

// After "/" every word is an option, so an absolute file name is read as
// options; when the unknown keyword begins a file name, an information line
// shows the line with the name quoted before the options.
TEST_F(Decoder, FileNameReadAsOptions) {
  std::ofstream(cDir + "/x.plot") << "H: x y\n";
  std::ofstream(cDir + "/it's.plot") << "H: x y\n";
  const std::string d = cDir;
  struct Case {
    std::string cLine;
    std::string cHint;  // the quoted form, "" for no information line
  };
  const Case cCases[] = {
      {"gread " + d + "/x.plot", "gread '" + d + "/x.plot'"},
      {"  gread " + d + "/x.plot /error", "gread '" + d + "/x.plot' /error"},
      {"gread /error " + d + "/x.plot", "gread '" + d + "/x.plot' /error"},
      {"gread /num(3) " + d + "/new.plot", "gread '" + d + "/new.plot' /num(3)"},
      {"gread " + d + "/it's.plot", "gread \"" + d + "/it's.plot\""},
      {"REQ 1 2 /x(a) " + d + "/x.plot", "REQ 1 2 '" + d + "/x.plot' /x(a)"},
      {"gread /nope", ""},
      {"gread " + d, ""},                 // a directory
      {"gread " + d + "/no/x.plot", ""},  // in no directory
      {"exit " + d + "/x.plot", ""},      // EXIT takes no file
  };
  for (const Case& c : cCases) {
    nCalls = 0;
    EXPECT_EQ(CmdErr(kCmdErrParNotFound), Run("gread", c.cLine.c_str())) << c.cLine;
    EXPECT_EQ(0, nCalls) << c.cLine;
    const std::size_t iInfo = cErr.find("<I> cmddec: ");
    if (c.cHint.empty()) {
      EXPECT_EQ(std::string::npos, iInfo) << c.cLine << "\n" << cErr;
      continue;
    }
    ASSERT_NE(std::string::npos, iInfo) << c.cLine << "\n" << cErr;
    EXPECT_LT(cErr.find("<E> "), iInfo) << "the error comes first";
    const std::string cInfo = cErr.substr(iInfo);
    EXPECT_NE(std::string::npos, cInfo.find(" names a file, but after \"/\" it is read as options"))
        << cInfo;
    EXPECT_TRUE(cInfo.ends_with(": quote it: " + c.cHint + "\n")) << cInfo;
    EXPECT_NE(std::string::npos, Protocol().find("* " + cInfo)) << "into the protocol too";
  }
  // The quoted form is what it says: the file name.
  EXPECT_EQ(0, Run("gread", ("gread '" + d + "/x.plot' /error").c_str())) << cErr;
  EXPECT_EQ("[" + d + "/x.plot] 1 7", Joined());
}

TEST_F(Decoder, ResultsOfExitQuitAndExec) {
  iReturn = 5;
  EXPECT_EQ(0, Run("REQ", "REQ 1 2")) << "an ordinary command's result is dropped";
  EXPECT_EQ(5, Run("EXEC", "exec s")) << "EXEC passes its handler's result on";
  EXPECT_EQ(0, Run("REQ", "   ")) << "a blank line runs nothing";
  EXPECT_EQ(0, Run("REQ", ""));
  EXPECT_EQ(2, _cmddec("quit", 0));
  {
    test::StdinFeed sIn("");  // not a terminal: EXIT ends at once and keeps the protocol
    EXPECT_EQ(1, _cmddec("EXIT", 0));
  }
  EXPECT_NE(0, sCMD.lFlags & kCmdKeepProt);
  sCMD.lFlags = 0;
  // A line that hands an item over gets the handler's own status back.
  iReturn = -7;
  EXPECT_EQ(-7, Run("REQ", "REQ 1 2", kCmdDecQuiet | kCmdDecItem));
  iReturn = 0;
  EXPECT_EQ(0, Run("REQ", "REQ 1 2", kCmdDecQuiet | kCmdDecItem));
}

// The retained values a line left behind go back when the caller keeps
// them; other commands are untouched, and an unknown name keeps nothing.
TEST_F(Decoder, KeptDefaultsGoBack) {
  ASSERT_EQ(0, Run("REQ", "REQ 1 2 /r(9)"));
  {
    CmdKeptDefaults sKeep("REQ");
    ASSERT_EQ(0, Run("REQ", "REQ 1 2 /r(4)"));
    cGot.clear();
    ASSERT_EQ(0, Run("REQ", "REQ 1 2"));
    const std::string cLeft = Joined();
    sKeep.Restore();
    cGot.clear();
    ASSERT_EQ(0, Run("REQ", "REQ 1 2"));
    EXPECT_NE(cLeft, Joined()) << "the line's r(4) stays retained without Restore";
  }
  const std::string cBack = Joined();
  cGot.clear();
  ASSERT_EQ(0, Run("REQ", "REQ 1 2 /r(9)"));
  EXPECT_EQ(cBack, Joined()) << "Restore brings back the value retained before";
  CmdKeptDefaults sNone("NOSUCH");
  sNone.Restore();
}

TEST_F(Decoder, Protocol) {
  EXPECT_EQ(0, Run("REQ", "  REQ 1 2"));
  EXPECT_EQ(0, Run("P:", "P: hidden stuff"));
  EXPECT_EQ("[hidden stuff]", Joined()) << "hidden commands run";
  EXPECT_EQ(CmdErr(kCmdErrTooFewReq), Run("REQ", "REQ 1"));
  EXPECT_EQ(0, Run("REQ", "REQ 3 4", kCmdDecQuiet));
  EXPECT_EQ(CmdErr(kCmdErrNotFound), Run("REQ", "bogus", kCmdDecQuiet));

  const std::string cStamp = R"(\* [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d \d{4}\n)";
  std::string cProt = Protocol();
  EXPECT_TRUE(std::regex_match(
      cProt, std::regex(cStamp + "REQ 1 2\n" +      // a command entry
                        cStamp + R"(\* REQ 1\n)" +  // the failed line, then its message
                        cStamp + R"(\* <E> cmddec: too few required parameters specified\n)" +
                        cStamp + R"(\* <E> bogus: command not found or ambiguous\n)")))
      << cProt;
}

TEST_F(Decoder, TimeReport) {
  sCMD.lFlags |= kCmdTimeOn;
  test::FdCapture sOut(1);
  EXPECT_EQ(0, Run("REQ", "REQ 1 2"));
  EXPECT_EQ(0, Run("P:", "P: x"));  // hidden: no report
  EXPECT_EQ(0, Run("REQ", ""));     // a blank line reports too
  std::string cOut = sOut.Text();
  // Three lines ran, but the count in the pattern is two, because the hidden command reports
  // nothing.
  EXPECT_TRUE(std::regex_match(
      cOut, std::regex("(CPUtime used since last command +[0-9.E+-]+ secs +[0-9.E+-]+ secs\n){2}")))
      << cOut;
  sCMD.lFlags &= ~kCmdTimeOn;
}

struct DefCase {
  const char* cDef;
  int iIdx;
  const char* cLast;  // the last message line
};

TEST_F(Decoder, BadDefinitions) {
  const DefCase cCases[] = {
      {"bad1 a | b / c | d", kCmdErrSyntax, "<E> | d: syntax error"},
      {"bad2 a / | b", kCmdErrSyntax, "<E> | b: syntax error"},
      {"bad3 a) b", kCmdErrSyntax, "<E> ) b: syntax error"},
      {"bad4 a(t(2)) (d(1))", kCmdErrSyntax, "<E> (d(1)): syntax error"},
      {"bad5 a(t(2)", kCmdErrAddress, "<E> cmddef: bad address"},
      {"bad6(q(1)) a", kCmdErrCmdItem, "<E> cmddef: invalid command item"},
      {"bad7 a(t(z))", kCmdErrParItem, "<E> cmddef: invalid command parameter item"},
      {"bad8 a a", kCmdErrAddNode, "<E> cmddef: can't add node to list"},
      {"bad9 a b(l(zz))", kCmdErrAlias, "<E> cmddef: can't resolve alias name"},
      {"REQ", kCmdErrAddNode, "<E> cmddef: can't add node to list"},
      {"gmember(L(nothere))", kCmdErrAlias, "<E> cmddef: can't resolve alias name"},
  };
  // Taken before the loop: a definition that fails late, such as on its alias, must not leave a
  // half-built command behind.
  std::size_t nCmds = sCMD.lCmds.size();
  for (const DefCase& c : cCases) {
    test::FdCapture sErr(2);
    EXPECT_EQ(CmdErr(c.iIdx), _cmddef(c.cDef, Record, 0)) << c.cDef;
    std::string cText = sErr.Text();
    // The pop_back below needs at least one character, so an empty capture has to stop the test
    // here.
    ASSERT_FALSE(cText.empty()) << c.cDef;
    // Drops the final newline so that rfind finds the one before the last line. With a single
    // message rfind gives npos, and npos + 1 wraps to 0, which takes the whole text.
    cText.pop_back();
    EXPECT_EQ(c.cLast, cText.substr(cText.rfind('\n') + 1)) << c.cDef;
  }
  EXPECT_EQ(nCmds, sCMD.lCmds.size()) << "failed definitions leave the registry alone";
  {
    test::FdCapture sErr(2);
    EXPECT_EQ(CmdErr(kCmdErrAddress), _cmddef("X", nullptr, 0));
    EXPECT_EQ("<E> cmddef: bad address\n", sErr.Text());
  }

  // A parameter may follow the previous closing parenthesis directly, and
  // a "/" after "|" is fine; a command alias runs its target.
  ASSERT_EQ(0, _cmddef("TWO a(t(2))b(t(2))|c(t(2)d(4))/d(t(2)d(5))", Record, 0));
  ASSERT_EQ(0, _cmddef("gmember(L(gread))", Record, 0));
  EXPECT_EQ(0, Run("TWO", "TWO 1 2"));
  EXPECT_EQ("1 2 4 5", Joined());
  // The name given is the target's, because the alias gmember has no parameters of its own and the
  // handler receives those of gread.
  EXPECT_EQ(0, Run("gread", "gmember y.dat /num(2)"));
  EXPECT_EQ("[y.dat] 0 2", Joined());
}

TEST_F(Decoder, TooManyParameters) {
  std::string cDef = "MANY";
  // Builds /p0 to /p160, which is 161 parameters and so one more than the limit of 160.
  for (int i = 0; i < 161; ++i) cDef += " /p" + std::to_string(i);
  test::FdCapture sErr(2);
  EXPECT_EQ(CmdErr(kCmdErrMaxPar), _cmddef(cDef.c_str(), Record, 0));
  EXPECT_EQ("<E> cmddef: maximum # of command parameters(160) exceeded\n", sErr.Text());
}

TEST_F(Decoder, InterruptBeforeTheHandler) {
  // Setting the flag stands for an interrupt that arrived before the line was decoded. The "n" fed
  // below answers the question about ending the session.
  iCmdBreak = 1;
  test::StdinFeed sIn("n\n");
  test::FdCapture sOut(1);
  cRunning = "REQ";
  // Answering no abandons the command by an exception and not by a return code, so there is no
  // result to compare.
  EXPECT_THROW((void)_cmddec("REQ 1 2 /r(9)", 0), Interrupted);
  EXPECT_EQ("--- HVbreak ---\n<W> terminate session (y/n)? ", sOut.Text());
  EXPECT_EQ(0, nCalls) << "the handler never ran";
  // The flag must be cleared once it is handled, or the next command would ask again.
  EXPECT_EQ(0, iCmdBreak);
  // The next command runs normally; r's default was not replaced by 9.
  EXPECT_EQ(0, Run("REQ", "REQ 1 2"));
  EXPECT_EQ("1 2 [x] [dd] 0 1.5 [z]", Joined());
}

TEST_F(Decoder, InterruptAnsweredYesEnds) {
  // The statement runs in a child process, so the exit does not end the test program. The empty
  // line fed to it counts as yes.
  EXPECT_EXIT(
      {
        CmdSetTerminateHook([] {
          // EXPECT_EXIT matches its pattern against stderr, so this text proves that the hook was
          // called.
          std::fputs("hook ran\n", stderr);
          std::exit(1);
        });
        iCmdBreak = 1;
        test::StdinFeed sIn("\n");
        CmdPollInterrupt();
      },
      ::testing::ExitedWithCode(1), "hook ran");
}

// Running out of memory in a handler is that command's system error: the
// session goes on, and the R defaults keep what they held before the line.
TEST_F(Decoder, OutOfMemoryInAHandler) {
  static bool bThrow = false;
  ASSERT_EQ(0, _cmddef(
                   "OOM |x(t(c)R(old)) / n(t(2)R(3))",
                   [](std::span<void* const> pVal) {
                     if (bThrow) throw std::bad_alloc();
                     return Record(pVal);
                   },
                   0));
  bThrow = true;
  EXPECT_EQ(CmdErr(kCmdErrSystem), Run("OOM", "OOM new /n(9)"));
  EXPECT_EQ(std::string("<SYS> cmddec: ") + std::strerror(ENOMEM) + "\n", cErr);
  EXPECT_EQ(CmdErr(kCmdErrSystem), Run("OOM", "OOM new", kCmdDecQuiet));
  bThrow = false;
  EXPECT_EQ(0, Run("OOM", "OOM"));
  EXPECT_EQ("[old] 3", Joined());
  EXPECT_EQ("", cErr);

  const std::string cStamp = R"(\* [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d \d{4}\n)";
  const std::string cProt = Protocol();
  EXPECT_TRUE(std::regex_match(
      cProt, std::regex(cStamp + "OOM new /n\\(9\\)\n" + cStamp +
                        R"(\* <SYS> cmddec: Cannot allocate memory\n)" + cStamp +
                        R"(\* <SYS> cmddec: Cannot allocate memory\n)" + cStamp + "OOM\n")))
      << cProt;
}

TEST_F(Decoder, Trace) {
  cRunning = "REQ";
  test::FdCapture sErr(2);
  EXPECT_EQ(0, _cmddec("REQ 1 2", kFlgTrace));
  std::string cTrace = sErr.Text();
  // Each text is searched for on its own, so other trace output may stand in between.
  for (const char* c : {"<D> cmddec.....\n", "<D> efct...\n", "<D> efct OK\n", "<D> cmddec done\n"})
    EXPECT_NE(std::string::npos, cTrace.find(c)) << c << " in\n" << cTrace;
  // Position shows that the first message comes before the handler call and the second after it.
  EXPECT_LT(cTrace.find("<D> efct..."), cTrace.find("<D> efct OK"));
}

TEST_F(Decoder, LinesFromTheUser) {
  // Not a terminal: the line editor reads the bytes as they come.
  test::StdinFeed sIn("  * a comment\n ?x\n  gread a\n");
  test::FdCapture sErr(2);
  // The optional tells a line that is empty or blank from the end of input, which has no value.
  std::vector<std::optional<std::string>> cLines;
  // Three lines are fed but four are read, so that the last call meets the end of input.
  for (int i = 0; i < 4; ++i) cLines.push_back(_cmdget("> "));
  (void)sErr.Text();
  // Stops the test before an empty optional is dereferenced below.
  ASSERT_TRUE(cLines[0] && cLines[1] && cLines[2]);
  EXPECT_EQ("  ", *cLines[0]) << "a comment is cut off";
  EXPECT_EQ(" ", *cLines[1]);
  EXPECT_EQ("  gread a", *cLines[2]);
  EXPECT_FALSE(cLines[3]) << "end of input";
}

TEST_F(Decoder, ShellService) {
  struct Case {
    const char* cCmd;
    int iRc;
    const char* cOut;
    const char* cErr;
  };
  // A non-zero exit status gives CmdErr(0), with the status shown as a warning on stdout. Status
  // 127 is reported as a system error on stderr instead.
  const Case cCases[] = {
      {"  true", 0, "", ""},
      {"echo hi; exit 3", CmdErr(0), "hi\n<W> shell exit status = 3\n", ""},
      {"exit 127", CmdErr(0), "", "<SYS> cmdshell: "},
  };
  for (const Case& c : cCases) {
    test::FdCapture sOut(1);
    test::FdCapture sErr(2);
    EXPECT_EQ(c.iRc, _cmdshell(c.cCmd, 0)) << c.cCmd;
    std::string cGotErr = sErr.Text();
    EXPECT_EQ(c.cOut, sOut.Text()) << c.cCmd;
    // Position 0 means that the captured text begins with the expected one; what follows the
    // prefix is left open.
    EXPECT_EQ(0u, cGotErr.find(c.cErr)) << c.cCmd << ": " << cGotErr;
  }
}

}  // namespace
}  // namespace hv
