// Command scripts: which lines run (groups, start labels, continuation,
// replacement texts, nesting), what is echoed, how errors are reported, and
// whole sessions of the real program: a kept protocol run again as a script,
// and the questions a script asks on a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd_fixture.h"
#include "support/program.h"
#include "support/pty.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lNoted;

// NOTE records the rest of its line; scripts show through it what ran.
int NoteHandler(std::span<void* const> pVal) {
  lNoted.emplace_back(CmdText(pVal, 0));
  return 0;
}

class Exec : public test::CmdRuntime {
 protected:
  void SetUp() override {
    CmdRuntime::SetUp();
    ASSERT_EQ(0, _cmddef("NOTE |text(t(c)d())", NoteHandler, 0));
    lNoted.clear();
  }
  std::string Write(const std::string& cName, const std::string& cText) {
    std::string cPath = cDir + "/" + cName;
    std::ofstream(cPath) << cText;
    return cPath;
  }
  // Runs an EXEC line with stdin a pipe (not a terminal); captures both
  // output streams.
  int Run(const std::string& cLine) {
    test::StdinFeed sIn("");
    test::FdCapture sOut(1), sErr(2);
    int iRc = _cmddec(cLine.c_str(), 0);
    cOut = sOut.Text();
    cErr = sErr.Text();
    return iRc;
  }
  std::string cOut, cErr;
};

using Lines = std::vector<std::string>;

// Script paths are absolute: quoted, so that their "/" does not start the
// keyword part of the EXEC line.
std::string Q(const std::string& cPath) { return "'" + cPath + "'"; }

TEST_F(Exec, SelectRunsOneBranch) {
  const std::string cScript = Write("s",
                                    "SELECT(&1)\n"
                                    "* a comment may stand here\n"
                                    "WHEN(a)\n"
                                    "  NOTE a\n"
                                    "WHEN(b)\n"
                                    "  NOTE b1\n"
                                    "  NOTE b2\n"
                                    "OTHERWISE\n"
                                    "  NOTE other\n"
                                    "ENDSELECT\n"
                                    "NOTE end\n");
  struct Case {
    const char* cArg;
    Lines lWant;
  };
  const Case cCases[] = {{"a", {"a", "end"}},
                         {"b", {"b1", "b2", "end"}},
                         {"c", {"other", "end"}},
                         {"A", {"other", "end"}}};  // WHEN compares case-sensitively
  for (const Case& c : cCases) {
    lNoted.clear();
    EXPECT_EQ(0, Run("EXEC " + Q(cScript) + " " + c.cArg)) << c.cArg << cErr;
    EXPECT_EQ(c.lWant, lNoted) << c.cArg;
    EXPECT_EQ("", cErr) << c.cArg;
  }
}

TEST_F(Exec, GroupsNestAndConsecutiveWhensLetTheLastDecide) {
  const std::string cScript = Write("n",
                                    "SELECT(&1)\n"
                                    "WHEN(a)\n"
                                    "WHEN(b)\n"
                                    "  NOTE ab\n"
                                    "  SELECT(&2)\n"
                                    "  WHEN(x)\n"
                                    "    NOTE x\n"
                                    "  OTHERWISE\n"
                                    "    NOTE notx\n"
                                    "  ENDSELECT\n"
                                    "  NOTE after inner\n"
                                    "OTHERWISE\n"
                                    "  SELECT(&2)\n"
                                    "  WHEN(x)\n"
                                    "    NOTE other x\n"
                                    "  ENDSELECT\n"
                                    "ENDSELECT\n");
  struct Case {
    const char* cArgs;
    Lines lWant;
  };
  const Case cCases[] = {{"a x", {}},
                         {"b x", {"ab", "x", "after inner"}},
                         {"b y", {"ab", "notx", "after inner"}},
                         {"c x", {"other x"}},
                         {"c y", {}}};
  for (const Case& c : cCases) {
    lNoted.clear();
    EXPECT_EQ(0, Run("EXEC " + Q(cScript) + " " + c.cArgs)) << c.cArgs << cErr;
    EXPECT_EQ(c.lWant, lNoted) << c.cArgs;
  }
}

TEST_F(Exec, ErrorsEndTheScriptWithBothMessages) {
  struct Case {
    const char* cName;
    const char* cText;
    const char* cBad;  // the offending line as reported
    int iIdx;
    Lines lWant;  // what ran before the error
  };
  const Case cCases[] = {
      {"command before WHEN",
       "NOTE 1\nSELECT(a)\nNOTE 2\nWHEN(a)\nENDSELECT\n",
       "NOTE 2",
       kCmdErrExecSyntax,
       {"1"}},
      {"WHEN after OTHERWISE",
       "SELECT(a)\nOTHERWISE\nWHEN(a)\nENDSELECT\n",
       "WHEN(a)",
       kCmdErrExecSyntax,
       {}},
      {"OTHERWISE twice",
       "SELECT(a)\nOTHERWISE\nOTHERWISE\nENDSELECT\n",
       "OTHERWISE",
       kCmdErrExecSyntax,
       {}},
      {"WHEN at top", "WHEN(a)\n", "WHEN(a)", kCmdErrExecSyntax, {}},
      {"stray ENDSELECT", "NOTE 1\nENDSELECT\nNOTE 2\n", "ENDSELECT", kCmdErrExecSyntax, {"1"}},
      {"SELECT without value", "SELECT\n", "SELECT", kCmdErrExecSyntax, {}},
      {"SELECT blank value", "SELECT(  )\n", "SELECT(  )", kCmdErrExecSyntax, {}},
      {"WHEN without value", "SELECT(a)\nWHEN\n", "WHEN", kCmdErrExecSyntax, {}},
      {"two WHENs match",
       "SELECT(a)\nWHEN(a)\nWHEN(a)\nNOTE x\nENDSELECT\n",
       "WHEN(a)",
       kCmdErrMultiWhen,
       {}},
      {"NOPROMPT",
       "NOTE 1\nCONTROL NOPROMPT\nNOTE 2\n",
       "CONTROL NOPROMPT",
       kCmdErrNoPrompt,
       {"1"}},
      {"LEVEL(0)", "CONTROL LEVEL(0)\n", "CONTROL LEVEL(0)", kCmdErrExecLevel, {}},
      {"LEVEL(x)", "CONTROL LEVEL(x)\n", "CONTROL LEVEL(x)", kCmdErrConversion, {}},
      {"STOP(-1)", "CONTROL STOP(-1)\n", "CONTROL STOP(-1)", kCmdErrStopCount, {}},
      {"unbalanced CONTROL", "CONTROL LIST(\n", "CONTROL LIST(", kCmdErrExecSyntax, {}},
  };
  for (const Case& c : cCases) {
    SCOPED_TRACE(c.cName);
    lNoted.clear();
    const std::string cScript = Write("e", c.cText);
    EXPECT_EQ(CmdErr(c.iIdx), Run("EXEC " + Q(cScript)));
    EXPECT_EQ(c.lWant, lNoted);
    const std::string cText = CmdMsgText(c.iIdx);
    EXPECT_EQ("<E> " + cScript + ": " + cText + "\n<E> " + c.cBad + ": " + cText + "\n", cErr);
  }
  // The settings of a failed CONTROL line did not change.
  EXPECT_EQ(10, sCMD.iExecMax);
  EXPECT_EQ(2147483647, sCMD.lStopCount);
}

TEST_F(Exec, FailedCommandLinesDoNotStopTheScript) {
  const std::string cScript = Write("f", "nosuch command\nNOTE after\n");
  EXPECT_EQ(0, Run("EXEC " + Q(cScript)));
  EXPECT_EQ(Lines{"after"}, lNoted);
  EXPECT_EQ("<E> nosuch command: command not found or ambiguous\n", cErr);
}

TEST_F(Exec, BeginSkipsToItsLabel) {
  const std::string cScript = Write("b",
                                    "NOTE 1\n"
                                    "STOP L1\n"
                                    "NOTE 2\n"
                                    "SELECT(x)\n"
                                    "WHEN(x)\n"
                                    "  NOTE 3\n"
                                    "ENDSELECT\n"
                                    "  stop  l2  \n"
                                    "NOTE 4\n");
  struct Case {
    const char* cLabel;
    Lines lWant;
  };
  const Case cCases[] = {
      {"", {"1", "2", "3", "4"}}, {"L1", {"2", "3", "4"}}, {"L2", {"4"}}, {"L9", {}}};
  for (const Case& c : cCases) {
    lNoted.clear();
    std::string cLine = "EXEC " + Q(cScript);
    if (*c.cLabel != '\0') cLine += std::string(" /BEGIN(") + c.cLabel + ")";
    EXPECT_EQ(0, Run(cLine)) << c.cLabel << cErr;
    EXPECT_EQ(c.lWant, lNoted) << c.cLabel;
  }

  // A label inside a group cannot be jumped to.
  const std::string cInGroup =
      Write("g", "NOTE 1\nSELECT(x)\nWHEN(x)\nSTOP L3\nNOTE 2\nENDSELECT\nNOTE 3\n");
  lNoted.clear();
  EXPECT_EQ(CmdErr(kCmdErrJumpSelect), Run("EXEC " + Q(cInGroup) + " /BEGIN(L3)"));
  EXPECT_EQ(Lines{}, lNoted);
  EXPECT_NE(std::string::npos, cErr.find("<E> STOP L3: jump into SELECT group is forbidden"));
}

TEST_F(Exec, ContinuationAndReplacement) {
  const std::string cScript = Write("c",
                                    "NOTE 1 +\n"
                                    "/LIST\n"
                                    "NOTE a-\n"
                                    "b\\\n"
                                    "c+\n"
                                    "d\n"
                                    "NOTE minus -\n"
                                    "\n"
                                    "NOTE [&1][&2][&8]\n"
                                    "NOTE\t&1&3\n");
  // &1's value holds "&3", replaced in the third round.
  EXPECT_EQ(0, Run("EXEC " + Q(cScript) + " 'x&3' two three")) << cErr;
  EXPECT_EQ((Lines{"1 /LIST", "abcd", "minus ", "[xthree][two][]", "xthreethree"}), lNoted);

  // A last line that continues ends the script with what it has.
  lNoted.clear();
  const std::string cTail = Write("t", "NOTE end+");
  EXPECT_EQ(0, Run("EXEC " + Q(cTail)));
  EXPECT_EQ(Lines{"end"}, lNoted);
}

// A line may begin with the byte 0xFF (a Latin-1 "\xFF" or a UTF-16 byte-order
// mark); it is a line like any other, not the end of the script.
TEST_F(Exec, LinesBeginningWithByteFFRun) {
  const std::string cScript = Write("ff",
                                    "NOTE 1\n"
                                    "\xFF\xFE\n"
                                    "\xFFNOTE\n"
                                    "NOTE 2 \xFF\n"
                                    "NOTE 3\n");
  EXPECT_EQ(0, Run("EXEC " + Q(cScript)));
  EXPECT_EQ((Lines{"1", "2 \xFF", "3"}), lNoted);
  EXPECT_NE(std::string::npos, cErr.find("command not found")) << cErr;
}

TEST_F(Exec, CommentsAndEmptyScripts) {
  const std::string cScript = Write("k",
                                    "* protocol comment\n"
                                    "/* c\n"
                                    "? q\n"
                                    "# h\n"
                                    "! e\n"
                                    "   \t \n"
                                    "NOTE only\n");
  EXPECT_EQ(0, Run("EXEC " + Q(cScript)));
  EXPECT_EQ(Lines{"only"}, lNoted);
  lNoted.clear();
  EXPECT_EQ(0, Run("EXEC " + Q(Write("empty", ""))));
  EXPECT_EQ("", cErr);
  EXPECT_EQ(Lines{}, lNoted);
}

TEST_F(Exec, EchoPerLevelAndControlOfIt) {
  const std::string cInner = Write("inner", "NOTE in\n");
  const std::string cOuter = Write("outer",
                                   "NOTE out\n"
                                   "EXEC " +
                                       Q(cInner) +
                                       "\n"
                                       "SELECT(a)\n"
                                       "WHEN(b)\n"
                                       "NOTE skipped\n"
                                       "ENDSELECT\n"
                                       "CONTROL NOLIST\n"
                                       "NOTE quiet\n"
                                       "CONTROL LIST\n"
                                       "NOTE loud\n");
  EXPECT_EQ(0, Run("EXEC " + Q(cOuter)));
  EXPECT_EQ(">NOTE out\n>EXEC " + Q(cInner) + "\n>>NOTE in\n>SELECT(a)\n>WHEN(b)\n>NOTE skipped\n" +
                ">ENDSELECT\n>CONTROL NOLIST\n>NOTE loud\n",
            cOut);
  EXPECT_EQ((Lines{"out", "in", "quiet", "loud"}), lNoted);

  // NOTERM: no echo, and CONTROL LIST does not switch it on.
  EXPECT_EQ(0, Run("EXEC " + Q(cOuter) + " /NOTERM"));
  EXPECT_EQ(">>NOTE in\n", cOut);
}

TEST_F(Exec, NestingLimit) {
  // A script that calls itself: ten levels run, the eleventh is refused, and
  // every level goes on after its EXEC line.
  const std::string cSelf = Write("self", "NOTE down\nEXEC " + Q(cDir + "/self") + "\nNOTE up\n");
  EXPECT_EQ(0, Run("EXEC " + Q(cSelf) + " /NOTERM"));
  EXPECT_EQ(20u, lNoted.size());
  EXPECT_EQ("<E> cmdexec: exec command recursion depth exceeded\n", cErr);
  EXPECT_EQ(0, sCMD.iExecDepth);

  // CONTROL LEVEL changes the limit for the rest of the session.
  lNoted.clear();
  const std::string cLimit = Write("limit", "CONTROL LEVEL(3)\nEXEC " + Q(cSelf) + "\n");
  EXPECT_EQ(0, Run("EXEC " + Q(cLimit) + " /NOTERM"));
  EXPECT_EQ(3, sCMD.iExecMax);
  EXPECT_EQ(4u, lNoted.size());  // levels 2 and 3 run self
}

TEST_F(Exec, ExitAndQuitEndTheScript) {
  const std::string cQuit = Write("q", "NOTE q\nQUIT\nNOTE not after quit\n");
  struct Case {
    std::string cLine;
    int iRc;
    Lines lWant;
  };
  const Case cCases[] = {{"QUIT", 2, {"a"}},
                         {"EXIT", 1, {"a"}},  // stdin is no terminal: no questions
                         {"EXEC " + Q(cQuit), 2, {"a", "q"}}};
  for (const Case& c : cCases) {
    lNoted.clear();
    const std::string cScript = Write("x", "NOTE a\n" + c.cLine + "\nNOTE b\n");
    sCMD.lFlags = 0;
    EXPECT_EQ(c.iRc, Run("EXEC " + Q(cScript))) << c.cLine;
    EXPECT_EQ(c.lWant, lNoted) << c.cLine;
    EXPECT_EQ(c.iRc == 1, (sCMD.lFlags & kCmdKeepProt) != 0) << c.cLine;
  }
  EXPECT_EQ(0, sCMD.iExecDepth);
}

TEST_F(Exec, ControlStopCountsButDoesNotAskWithoutATerminal) {
  const std::string cScript =
      Write("st", "CONTROL STOP(2)\nNOTE 1\nNOTE 2\nNOTE 3\nSTOP\nNOTE 4\n");
  sCMD.lStmtCount = 0;
  EXPECT_EQ(0, Run("EXEC " + Q(cScript)));
  EXPECT_EQ((Lines{"1", "2", "3", "4"}), lNoted);
  EXPECT_EQ(2, sCMD.lStopCount);
  EXPECT_EQ(4, sCMD.lStmtCount);
}

TEST_F(Exec, FileNames) {
  fs::create_directory(cDir + "/sub");
  Write("sub/s1", "NOTE s1\n");
  Write("sub/s2", "NOTE s2\n");
  // /PDS has the R attribute: the directory stays the default.
  EXPECT_EQ(0, Run("EXEC s1 /PDS(" + cDir + "/sub/)"));
  EXPECT_EQ(0, Run("EXEC s2"));
  ::setenv("HVEXECTESTDIR", (cDir + "/sub").c_str(), 1);
  ::setenv("HVEXECTESTMEM", "s1", 1);
  EXPECT_EQ(0, Run("EXEC $HVEXECTESTMEM /DIR($HVEXECTESTDIR)"));
  EXPECT_EQ(0, Run("EXEC s2 /PATH(${HVEXECTESTDIR})"));
  ::unsetenv("HVEXECTESTDIR");
  ::unsetenv("HVEXECTESTMEM");
  EXPECT_EQ((Lines{"s1", "s2", "s1", "s2"}), lNoted);

  EXPECT_EQ(CmdErr(kCmdErrSystem), Run("EXEC nosuch /PDS(" + cDir + ")"));
  EXPECT_EQ("<SYS> " + cDir + "/nosuch: No such file or directory\n", cErr);
  EXPECT_EQ(CmdErr(kCmdErrExecNoFile), Run("EXEC '  '"));
  EXPECT_EQ("<E> cmdexec: no exec command file given\n", cErr);
  EXPECT_EQ(0, sCMD.iExecDepth);

  // A directory named by an empty variable is the working directory.
  ::setenv("HVEXECTESTEMPTY", "", 1);
  const fs::path cOldWd = fs::current_path();
  fs::current_path(cDir + "/sub");
  EXPECT_EQ(0, Run("EXEC s1 /PDS($HVEXECTESTEMPTY)")) << cErr;
  fs::current_path(cOldWd);
  ::unsetenv("HVEXECTESTEMPTY");
  EXPECT_EQ("s1", lNoted.back());
}

TEST_F(Exec, DebugTrace) {
  const std::string cScript = Write("d", "NOTE &1\n");
  EXPECT_EQ(0, Run("EXEC " + Q(cScript) + " v /DEBUG /NOTERM"));
  EXPECT_NE(std::string::npos, cErr.find("<D> filename=" + cScript + "\n"));
  EXPECT_NE(std::string::npos, cErr.find("<D> line=NOTE v\n"));
  EXPECT_NE(std::string::npos, cErr.find("<D> ns=0 tag=0 os=0\n"));
}

// ---- Whole sessions of the real program -----------------------------------

class ExecSession : public test::ProgramTest {
 protected:
  void Write(const std::string& cName, const std::string& cText) {
    std::ofstream(cRoot / "work" / cName) << cText;
  }
};

TEST_F(ExecSession, KeptProtocolRunsAgain) {
  // The first session's output, then the same commands from its protocol.
  const std::string cInput =
      "IPARDCL CNT /TYPE(long) /INITIALIZE(5)\n"
      "IPAR CNT 7\n"
      "IPAR CNT /LIST\n"
      "bogus line\n"
      "SHELL echo from the shell\n"
      "HELP ti\n"
      "EXIT\n";
  std::string cFirst;
  ASSERT_EQ(0, RunPiped(cInput, cFirst));
  std::vector<fs::path> cKept = Kept();
  ASSERT_EQ(1u, cKept.size());
  fs::rename(cKept[0], cRoot / "work" / "session.prot");
  EXPECT_NE(std::string::npos, cFirst.find("CNT long 7 \nfrom the shell\nTIME*\n")) << cFirst;

  std::string cSecond;
  ASSERT_EQ(0, RunPiped("EXEC session.prot /NOTERM\nIPAR CNT /LIST\nQUIT\n", cSecond));
  // Banner, then the commands' output as before; the parameter exists anew.
  const std::size_t iBanner = cSecond.find('\n') + 1;
  const std::size_t iFirst = cFirst.find('\n') + 1;
  EXPECT_EQ(cFirst.substr(iFirst), cSecond.substr(iBanner)) << cSecond;
  // EXIT in the script ended the session: the IPAR after EXEC never ran, and
  // the second protocol is kept as well.
  EXPECT_EQ(2u, Kept().size());
}

// Listings of several lines (display parameters, fit tables, HELP, IPAR)
// go into the protocol as comments, every line of them, so that running the
// kept protocol repeats only the session's commands.
TEST_F(ExecSession, KeptProtocolWithListingsRunsWithoutErrors) {
  Write("quad.plot",
        "'Quadratic'\nH: x y,f d\n0 2 0.1\n1 1.46 0.14\n2 2 0.18\n3 2.45 0.22\n"
        "4 4.01 0.26\n5 6.13 0.3\n");
  const std::vector<std::string> cCommands = {"gread quad.plot",
                                              "gdisp /device(quad.eps) /nodsname",
                                              "fpol 2",
                                              "FIT",
                                              "FRESULT",
                                              "FRESULT /corr",
                                              "FRESULT /statistics",
                                              "FRESULT /function(0,2.5,5)",
                                              "FPARAMETERS /list",
                                              "gparameters",
                                              "GPRESET /xmin(-1) xmax(1) ygrid size(a5)",
                                              "GPRESET /list",
                                              "HELP qu",
                                              "HELP IPAR",
                                              "IPARDCL V(2) /TYPE(long) /INITIALIZE(3 4)",
                                              "IPARDCL T /TYPE(80) /INITIALIZE('a b')",
                                              "IPAR * /LIST",
                                              "IPAR *",
                                              "EXIT"};
  std::string cInput;
  for (const std::string& c : cCommands) cInput += c + "\n";
  // Standard error carries the prompts with the lines read, and messages;
  // the last line tells where the protocol went (EXIT keeps it).
  const std::string cKeptLine = "<I> protocol: kept in " + (cRoot / "work").string() + "/";
  auto Messages = [&](const std::string& cErr) {
    std::istringstream sIn(cErr);
    std::string cMsgs;
    bool bKept = false;
    for (std::string cLine; std::getline(sIn, cLine);) {
      if (cLine.rfind(cKeptLine, 0) == 0 && !bKept)
        bKept = true;
      else if (cLine.rfind("Enter Command : ", 0) != 0)
        cMsgs += cLine + "\n";
    }
    return bKept ? cMsgs : cMsgs + "(no protocol kept)\n";
  };
  std::string cOut, cErr;
  ASSERT_EQ(0, RunPiped(cInput, cOut, cErr));
  EXPECT_EQ("", Messages(cErr)) << "the first session itself runs clean";
  std::vector<fs::path> cKept = Kept();
  ASSERT_EQ(1u, cKept.size());
  fs::rename(cKept[0], cRoot / "work" / "session.prot");

  // Every line is a comment or one of the commands, in their order.
  std::ifstream sProt(cRoot / "work" / "session.prot");
  std::vector<std::string> cRun;
  std::size_t nListed = 0;
  for (std::string cLine; std::getline(sProt, cLine);) {
    if (cLine.rfind("* ", 0) != 0)
      cRun.push_back(cLine);
    else if (cLine.rfind("* p:", 0) == 0)
      ++nListed;
  }
  EXPECT_EQ(cCommands, cRun);
  EXPECT_GT(nListed, 20u) << "the P: lines of gparameters and GPRESET /LIST are there";

  std::string cOut2, cErr2;
  ASSERT_EQ(0, RunPiped("EXEC session.prot /NOTERM\n", cOut2, cErr2));
  EXPECT_EQ("", Messages(cErr2));
  // The commands ran again: the presets and the parameters are listed anew.
  EXPECT_NE(std::string::npos, cOut2.find("p: xmin(-1) xmax(1) ygrid\n")) << cOut2;
  EXPECT_NE(std::string::npos, cOut2.find("T char[80] 'a b' \n")) << cOut2;
}

TEST_F(ExecSession, StopAndExitAskOnATerminal) {
  Write("s",
        "SHELL echo one\n"
        "STOP here\n"
        "SHELL echo two\n"
        "STOP again\n"
        "SHELL echo three\n"
        "EXIT\n"
        "SHELL echo four\n");
  test::PtyProcess sPty;
  StartOnTerminal(sPty);
  std::size_t iFrom = 0;
  ASSERT_TRUE(sPty.Send("EXEC s\r"));
  Answer(sPty, "STOP here\r\ncontinue (y/n)? ", "y\r", iFrom);
  Answer(sPty, "STOP again\r\ncontinue (y/n)? ", "n\r", iFrom);
  // "no" ends the script only; the session goes on.
  Answer(sPty, "Enter Command : ", "EXEC s /NOSTOP\r", iFrom);
  Answer(sPty, "Are you sure (y/n)? ", "n\r", iFrom);
  // EXIT answered "no" lets the script go on.
  ASSERT_TRUE(sPty.WaitFor("four\r\n", 10000, iFrom)) << sPty.Output();
  Answer(sPty, "Enter Command : ", "EXEC s /NOSTOP\r", iFrom);
  Answer(sPty, "Are you sure (y/n)? ", "y\r", iFrom);
  Answer(sPty, "Do you want to have a protocol of your session (y/n)? ", "n\r", iFrom);
  EXPECT_EQ(0, sPty.Wait(10000)) << sPty.Output();
  EXPECT_TRUE(Kept().empty());
  // The first run stopped before "three", the second ran to the end, the
  // third ended at EXIT.
  auto Count = [&](const std::string& cWhat) {
    std::size_t n = 0;
    for (std::size_t i = 0; (i = sPty.Output().find(cWhat, i)) != std::string::npos; ++i) ++n;
    return n;
  };
  EXPECT_EQ(2u, Count("\r\nthree\r\n")) << sPty.Output();
  EXPECT_EQ(1u, Count("\r\nfour\r\n")) << sPty.Output();
}

// The echo has shown the STOP line just before the question, so it is not
// shown a second time; without the echo the question shows it.
TEST_F(ExecSession, StopLineShownOnceBeforeTheQuestion) {
  Write("s", "SHELL echo one\nSTOP here\nSHELL echo two\n");
  test::PtyProcess sPty;
  StartOnTerminal(sPty);
  std::size_t iFrom = 0;
  ASSERT_TRUE(sPty.Send("EXEC s\r"));
  Answer(sPty, "\r\n>STOP here\r\ncontinue (y/n)? ", "n\r", iFrom);
  Answer(sPty, "Enter Command : ", "EXEC s /NOTERM\r", iFrom);
  Answer(sPty, "one\r\nSTOP here\r\ncontinue (y/n)? ", "n\r", iFrom);
  Answer(sPty, "Enter Command : ", "quit\r", iFrom);
  EXPECT_EQ(0, sPty.Wait(10000)) << sPty.Output();
  std::size_t n = 0;
  for (std::size_t i = 0; (i = sPty.Output().find("STOP here", i)) != std::string::npos; ++i) ++n;
  EXPECT_EQ(2u, n) << sPty.Output();
  EXPECT_EQ(std::string::npos, sPty.Output().find("two")) << sPty.Output();
}

TEST_F(ExecSession, StatementCountAsksAcrossScripts) {
  Write("inner", "SHELL echo i1\nSHELL echo i2\n");
  Write("outer", "CONTROL STOP(3)\nSHELL echo o1\nEXEC inner\nSHELL echo o2\nSHELL echo o3\n");
  test::PtyProcess sPty;
  StartOnTerminal(sPty);
  std::size_t iFrom = 0;
  ASSERT_TRUE(sPty.Send("EXEC outer /NOTERM\r"));
  // o1, EXEC and i1 make three statements: the question comes before i2.
  Answer(sPty, "<I> execution stopped after 3 statements\r\ncontinue (y/n)? ", "y\r", iFrom);
  ASSERT_TRUE(sPty.WaitFor("o3\r\n", 10000, iFrom)) << sPty.Output();
  const std::string cOut = sPty.Output();
  const std::size_t iI1 = cOut.find("\r\ni1\r\n");
  const std::size_t iAsk = cOut.find("<I> execution stopped");
  const std::size_t iI2 = cOut.find("\r\ni2\r\n");
  EXPECT_TRUE(iI1 < iAsk && iAsk < iI2) << cOut;
  // The count starts again after "yes"; "no" ends only the current script.
  Answer(sPty, "Enter Command : ", "EXEC outer /NOTERM\r", iFrom);
  Answer(sPty, "<I> execution stopped after 3 statements\r\ncontinue (y/n)? ", "n\r", iFrom);
  Answer(sPty, "Enter Command : ", "quit\r", iFrom);
  EXPECT_EQ(0, sPty.Wait(10000)) << sPty.Output();
}

}  // namespace
}  // namespace hv
