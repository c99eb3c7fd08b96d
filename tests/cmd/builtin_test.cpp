// The built-in commands: the table's order and abbreviations, the HELP
// listings, SHELL and DCL through the system shell or the user's, and TIME.
#include "cmd/builtin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/iparcmd.h"
#include "cmd_fixture.h"
#include "util/strings.h"

namespace hv {
namespace {

// Checks the built-in commands against a fresh runtime for each test. One test compares the
// argument index names with the parsed definitions; the others run command lines as typed and
// compare what reaches standard output, standard error or the protocol. Run leaves the captured
// text in cOut and cErr, and the next Run replaces it, so each result must be examined before
// another line is run. Commands added for a test use this handler, which does nothing and reports
// success. The shell test also changes the SHELL variable of the process and restores it at its
// end.
int Nothing(std::span<void* const>) { return 0; }

using Builtin = test::CmdLineRuntime;

using test::ArgName;
// One command definition with the index names its handler uses. An alias command has no arguments
// of its own, hence a count of 0 and an empty list.
struct DefCase {
  const char* cDef;
  std::size_t nCount;  // the enum's count; 0 for an alias command
  std::vector<ArgName> sArgs;
};

TEST_F(Builtin, ArgumentIndexesNameTheDefinedParameters) {
  const DefCase cCases[] = {
      {cHelpDef,
       kHelpArgCount,
       {{kHelpArgString, "STRING"},
        {kHelpArgUser, "USER"},
        {kHelpArgPds, "PDS"},
        {kHelpArgQdoc, "QDOC"},
        {kHelpArgNews, "NEWS"},
        {kHelpArgShort, "SHORT"},
        {kHelpArgDefinition, "DEFINITION"},
        {kHelpArgCommand, "COMMAND"},
        {kHelpArgTso, "TSO"},
        {kHelpArgMacro, "MACRO"},
        {kHelpArgProc, "PROC"},
        {kHelpArgDisplay, "DISPLAY"},
        {kHelpArgPrint, "PRINT"},
        {kHelpArgOutclass, "OUTCLASS"},
        {kHelpArgPurpose, "PURPOSE"},
        {kHelpArgParameters, "PARAMETERS"},
        {kHelpArgFunction, "FUNCTION"},
        {kHelpArgRemarks, "REMARKS"},
        {kHelpArgExample, "EXAMPLE"},
        {kHelpArgInternals, "INTERNALS"},
        {kHelpArgFull, "FULL"},
        {kHelpArgDebug, "DEBUG"}}},
      {cExecDef,
       kExecArgCount,
       {{kExecArgMember, "MEMBER"},
        {kExecArgRepl1, "&1"},
        {kExecArgRepl2, "&2"},
        {kExecArgRepl3, "&3"},
        {kExecArgRepl4, "&4"},
        {kExecArgRepl5, "&5"},
        {kExecArgRepl6, "&6"},
        {kExecArgRepl7, "&7"},
        {kExecArgRepl8, "&8"},
        {kExecArgPds, "PDS"},
        {kExecArgUser, "USER"},
        {kExecArgBegin, "BEGIN"},
        {kExecArgList, "LIST"},
        {kExecArgNoTerm, "NOTERM"},
        {kExecArgNoStop, "NOSTOP"},
        {kExecArgDebug, "DEBUG"}}},
      {cExitDef, kExitArgCount, {{kExitArgDebug, "DEBUG"}, {kExitArgStatus, "STATUS"}}},
      {cQuitDef, kQuitArgCount, {{kQuitArgDebug, "DEBUG"}, {kQuitArgStatus, "STATUS"}}},
      {cShellDef, kShellArgCount, {{kShellArgCmd, "CMD"}}},
      {cDclDef, 0, {}},
      {cTimeDef,
       kTimeArgCount,
       {{kTimeArgOn, "ON"}, {kTimeArgOff, "OFF"}, {kTimeArgDebug, "DEBUG"}}},
      {cIparDef,
       kIparArgCount,
       {{kIparArgNames, "NAMES"},
        {kIparArgValues, "VALUES"},
        {kIparArgDelete, "DELETE"},
        {kIparArgNoConfirm, "NOCONFIRM"},
        {kIparArgRead, "READ"},
        {kIparArgSave, "SAVE"},
        {kIparArgUser, "USER"},
        {kIparArgPds, "PDS"},
        {kIparArgMember, "MEMBER"},
        {kIparArgComment, "COMMENT"},
        {kIparArgList, "LIST"},
        {kIparArgGraphic, "GRAPHIC"},
        {kIparArgZeroes, "ZEROES"},
        {kIparArgAppend, "APPEND"},
        {kIparArgDebug, "DEBUG"}}},
      {cIparConstDef,
       kIparConstArgCount,
       {{kIparConstArgType, "TYPE"}, {kIparConstArgList, "LIST"}, {kIparConstArgDebug, "DEBUG"}}},
      {cIparDclDef,
       kIparDclArgCount,
       {{kIparDclArgNames, "NAMES"},
        {kIparDclArgType, "TYPE"},
        {kIparDclArgInitialize, "INITIALIZE"},
        {kIparDclArgComment, "COMMENT"},
        {kIparDclArgList, "LIST"},
        {kIparDclArgDebug, "DEBUG"}}},
      {cIparHvDef,
       kIparHvArgCount,
       {{kIparHvArgUser, "USER"},
        {kIparHvArgPds, "PDS"},
        {kIparHvArgMember, "MEMBER"},
        {kIparHvArgNew, "NEW"},
        {kIparHvArgXcoord, "XCOORD"},
        {kIparHvArgXerror, "XERROR"},
        {kIparHvArgXtext, "XTEXT"},
        {kIparHvArgYcoord, "YCOORD"},
        {kIparHvArgYerror, "YERROR"},
        {kIparHvArgYtext, "YTEXT"},
        {kIparHvArgYhead, "YHEAD"},
        {kIparHvArgTitle, "TITLE"},
        {kIparHvArgText, "TEXT"},
        {kIparHvArgDebug, "DEBUG"}}},
      {cIparOpDef,
       kIparOpArgCount,
       {{kIparOpArgOperation, "OPERATION"}, {kIparOpArgList, "LIST"}, {kIparOpArgDebug, "DEBUG"}}},
      {cIpOperDef, 0, {}},
      {cOperDef, 0, {}},
  };
  // Every entry of the built-in table has its case.
  std::size_t nBuiltin = 0;
  for (const SCMDBUILTIN* p = cCmdBuiltin; p->cDef[0] != '\0'; ++p, ++nBuiltin)
    EXPECT_TRUE(std::any_of(std::begin(cCases), std::end(cCases), [p](const DefCase& c) {
      return c.cDef == p->cDef;
    })) << p->cDef;
  EXPECT_EQ(std::size(cCases), nBuiltin);

  for (const DefCase& c : cCases) test::ExpectArgIndexes(c.cDef, c.nCount, c.sArgs);
}

TEST_F(Builtin, HelpListsVisibleCommands) {
  ASSERT_EQ(0, _cmddef("P:(a(2)) |rest(t(c))", Nothing, kCmdDefHidden));
  ASSERT_EQ(0, _cmddef("gread(c(Read a plot file)) |file(t(f)d())", Nothing, 0));
  ASSERT_EQ(0, _cmddef("gmember(L(gread))", Nothing, 0));
  Run("HELP");
  EXPECT_EQ(
      "HE*LP\n"
      "EX*EC   Execute a command script\n"
      "EXIT*\n"
      "QUIT*\n"
      "SHELL*\n"
      "DCL* Alias(shell)\n"
      "TIME*\n"
      "IPA*R\n"
      "IPARC*ONST\n"
      "IPARD*CL\n"
      "IPARH*V\n"
      "IPARO*P\n"
      "IPOPE*R Alias(iparop)\n"
      "OPER* Alias(iparop)\n"
      "g*read   Read a plot file\n"
      "gm*ember Alias(gread)\n"
      "More: HELP name for a command, HELP name /FULL for all of it, HELP * /PURPOSE for every "
      "purpose\n",
      cOut);
  // The first line carries the protocol's time stamp, the others do not.
  const std::string cStamp = R"(\* [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d \d{4}\n)";
  EXPECT_TRUE(std::regex_match(Protocol(), std::regex(cStamp + "HELP\n" + cStamp +
                                                      R"(\* HE\*LP\n\* EX\*EC   Execute [^]*)")))
      << Protocol();

  struct Case {
    const char* cLine;
    const char* cWant;
  };
  const Case cCases[] = {
      {"HELP P:", ""},  // hidden: nothing, and the walk stops there
      {"HELP p", "P*DS\n"},
      {"HELP g*", "g*read   Read a plot file\ngm*ember Alias(gread)\n"},
      {"HELP *o*", "IPARC*ONST\nIPARO*P\nIPOPE*R Alias(iparop)\nOPER* Alias(iparop)\n"},
      {"HELP Ex", "EX*EC   Execute a command script\nEXIT*\n"},
      {"HELP   iparc", "IPARC*ONST\n"},
      {"HELP dcl /definition",
       "DCL* Alias(shell)\nSHELL*\nc*md              Positional CHAR[]     Default=\"\"\n"},
      {"HELP nosuch", ""},
  };
  ASSERT_EQ(0, _cmddef("PDS |x(t(c))", Nothing, 0));
  for (const Case& c : cCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cWant, cOut) << c.cLine;
    EXPECT_EQ("", cErr) << c.cLine;
  }
}

TEST_F(Builtin, HelpListsParameters) {
  ASSERT_EQ(0, _cmddef("ZFMT |sh(t(i)d(3)) lo(t(2)r(-4)) fl(t(3)d(1.5)) db(t(4)R(-INF)) "
                       "tx(t(c)d(abcdefghijklmnopqrstuvwxyz)) fn(t(f)d(x.dat)) "
                       "/ sw(c(a switch)) exactly16charsxx averyveryverylongname al(l(sw))",
                       Nothing, 0));
  Run("HELP zfmt");
  EXPECT_EQ(
      "Z*FMT\n"
      "s*h               Positional SHORT      Default=3\n"
      "l*o               Positional LONG       Replace=-4\n"
      "f*l               Positional FLOAT      Default=1.5\n"
      "d*b               Positional DOUBLE     Replace=-1.79769E+308\n"
      "t*x               Positional CHAR[]     Default=\"abcdefghijklmnop\"\n"
      "fn*               Positional FileName   Default=\"x.dat\"\n"
      "sw*               Optional   SWITCH     Default=0   a switch\n"
      "e*xactly16charsxx Optional   SWITCH     Default=0\n"
      "a*veryveryverylongname Optional   SWITCH     Default=0\n"
      "al*               Alias(sw)\n",
      cOut);

  // EXEC: the line of BEGIN, and PDS showing the directory last used. A
  // command without documentation shows its definition; a documented one
  // shows it with /DEFINITION.
  Run("HELP exec /definition");
  EXPECT_NE(std::string::npos,
            cOut.find("\nB*EGIN            Optional   CHAR[]     Default=\"\"\n"))
      << cOut;
  Run("EXEC nosuch /PDS(/nowhere)");
  Run("HELP exec /definition");
  EXPECT_NE(std::string::npos,
            cOut.find("\nP*DS              Optional   CHAR[]     Replace=\"/nowhere\"\n"))
      << cOut;
}

TEST_F(Builtin, ShellRunsCommandsAndTheUsersShell) {
  const char* cOld = std::getenv("SHELL");
  // Copied because the setenv calls below may invalidate the text cOld points to. After them cOld
  // serves only to tell whether SHELL was set at all.
  const std::string cOldShell = cOld != nullptr ? cOld : "";
  // A "shell" that reports how it was called.
  const std::string cFake = cDir + "/fakesh";
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before it is run. It prints its argument count and arguments: "fake 0 " proves a start without
  // arguments, while a call with -c and "echo x" would print "fake 2 -c echo x".
  std::ofstream(cFake) << "#!/bin/sh\necho \"fake $# $*\"\n";
  ::chmod(cFake.c_str(), 0755);
  ::setenv("SHELL", cFake.c_str(), 1);
  struct Case {
    const char* cLine;
    const char* cOut;
    const char* cErr;
  };
  // The user's shell is started only without a command; a command goes to
  // the system shell, whatever SHELL names.
  const Case cFakeCases[] = {
      {"SHELL", "fake 0 \n", ""},
      {"SHELL    ", "fake 0 \n", ""},
      {"SHELL   echo a  b", "a b\n", ""},
      {"DCL echo x", "x\n", ""},
  };
  // Blanks alone after SHELL count as no command. In "echo a  b" the double blank disappears
  // through the word splitting of the system shell.
  for (const Case& c : cFakeCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cOut, cOut) << c.cLine;
    EXPECT_EQ(c.cErr, cErr) << c.cLine;
  }
  // A missing file, a program that is no shell, and one that just fails: if the command went to
  // any of them, "x" would not be printed.
  for (const char* cHostile : {"/nonexistent", "python3", "false"}) {
    ::setenv("SHELL", cHostile, 1);
    Run("SHELL echo x");
    EXPECT_EQ("x\n", cOut) << cHostile;
    EXPECT_EQ("", cErr) << cHostile;
  }

  ::unsetenv("SHELL");  // /bin/sh then
  // The quoted double blank must survive, so the command line has to reach the shell unchanged.
  // Status 3 gives a warning with its number, whereas 127, which a shell also returns for a
  // command it cannot find, gives a system error line. In the last case $PPID is this test
  // process, the parent of the shell.
  const Case cShCases[] = {
      {"SHELL echo 'a  b' | tr a x", "x  b\n", ""},
      {"SHELL exit 3", "", "<W> exit status = 3: shell failed\n"},
      {"SHELL exit 127", "", "<SYS> : unknown error\n"},
      // The interrupt key is meant for the shell: this program ignores it
      // while the shell runs (the default action would end the test).
      {"SHELL kill -INT $PPID; echo survived", "survived\n", ""},
  };
  for (const Case& c : cShCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cOut, cOut) << c.cLine;
    EXPECT_EQ(c.cErr, cErr) << c.cLine;
  }
  // The interrupt sent during the last case must leave no mark here for later commands.
  EXPECT_EQ(0, iCmdBreak);
  struct sigaction sNow {};
  ::sigaction(SIGINT, nullptr, &sNow);
  EXPECT_EQ(SIG_DFL, sNow.sa_handler) << "the handler is back after the shell";

  ::setenv("SHELL", (cDir + "/missing").c_str(), 1);
  // The path lies in the test's private directory, where no such file was made, so starting the
  // shell must fail.
  Run("SHELL");
  EXPECT_EQ("<SYS> : No such file or directory\n", cErr);
  // An unset SHELL and an empty one both leave cOldShell empty; cOld tells them apart. The checks
  // above are all non-fatal, so a failed one does not skip this step.
  if (cOld != nullptr)
    ::setenv("SHELL", cOldShell.c_str(), 1);
  else
    ::unsetenv("SHELL");
}

TEST_F(Builtin, TimeSwitchesTheReport) {
  struct Case {
    const char* cLine;
    bool bOn;
  };
  // The order matters, since each line starts from the state the one before it left. Plain TIME
  // follows /on and must leave the report on. The last two start with it off, so they would show
  // true if /on won over /off in either order.
  const Case cCases[] = {{"TIME /on", true},
                         {"TIME", true},
                         {"TIME /off", false},
                         {"TIME /on /off", false},
                         {"TIME /off /on", false}};
  for (const Case& c : cCases) {
    Run(c.cLine);
    EXPECT_EQ(c.bOn, (sCMD.lFlags & kCmdTimeOn) != 0) << c.cLine;
  }
  Run("TIME /on");
  // Prints nothing of its own, so the captured output is the report alone.
  Run("HELP nosuch");
  // The times differ from run to run, so only the form of the line is compared.
  EXPECT_TRUE(std::regex_match(
      cOut, std::regex(R"(CPUtime used since last command +[0-9.E+-]+ secs +[0-9.E+-]+ secs\n)")))
      << cOut;
  Run("TIME /off");
  // The report is already off when this line ends, so not even TIME /off itself is reported.
  EXPECT_EQ("", cOut);
}

}  // namespace
}  // namespace hv
