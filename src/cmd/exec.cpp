// Command scripts: EXEC runs a text file of command lines as if they were
// typed, with replacement texts &1 ... &8, SELECT/WHEN/OTHERWISE/ENDSELECT
// groups, STOP breakpoints and start labels, CONTROL settings and comments.
// Every script has its own stack of levels; the nesting depth, the stop count
// and the statement counter live in sCMD and are shared by all scripts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/builtin.h"
#include "cmd/cmd.h"
#include "cmd/message.h"
#include "num/numconv.h"
#include "util/files.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// The deepest nesting of scripts, whatever CONTROL LEVEL asks for.
constexpr long kExecDepthMax = 100;

// Kinds of script lines.
enum : int {
  kTagCommand = 0,
  kTagSelect = 1,
  kTagWhen = 2,
  kTagOtherwise = 3,
  kTagEndselect = 4,
  kTagStop = 5,
  kTagControl = 6,
  kTagComment = 7,
};

// Tags recognised at the start of a line, in the order they are tried.
struct SEXECTAG {
  std::string_view cWord;
  int iKind;
};
constexpr SEXECTAG cTags[] = {
    {"SELECT", kTagSelect},       {"WHEN", kTagWhen}, {"OTHERWISE", kTagOtherwise},
    {"ENDSELECT", kTagEndselect}, {"STOP", kTagStop}, {"CONTROL", kTagControl},
    {"/*", kTagComment},          {"*", kTagComment}, {"?", kTagComment},
    {"#", kTagComment},           {"!", kTagComment},
};

// Automaton of a level: new state by kind and old state. States: 0 top,
// 1 after SELECT, 2 SELECT and comments, 3 after WHEN, 4 in WHEN, 5 after
// OTHERWISE, 6 in OTHERWISE.
constexpr int kErr = -1;    // syntax error
constexpr int kOpen = -2;   // SELECT opens a group
constexpr int kClose = -3;  // ENDSELECT closes the innermost group
constexpr int iNext[8][7] = {
    {0, kErr, kErr, 4, 4, 6, 6},                             // command
    {kOpen, kErr, kErr, kOpen, kOpen, kOpen, kOpen},         // SELECT
    {kErr, 3, 3, 3, 3, kErr, kErr},                          // WHEN
    {kErr, 5, 5, 5, 5, kErr, kErr},                          // OTHERWISE
    {kErr, kClose, kClose, kClose, kClose, kClose, kClose},  // ENDSELECT
    {0, kErr, kErr, 4, 4, 6, 6},                             // STOP
    {0, kErr, kErr, 4, 4, 6, 6},                             // CONTROL
    {0, 2, 2, 4, 4, 6, 6},                                   // comment
};

// Level flags.
constexpr uint8_t kLvlEnabled = 0x1;  // lines may run
constexpr uint8_t kLvlActive = 0x2;   // this branch is taken
constexpr uint8_t kLvlMatched = 0x4;  // a WHEN of this group has matched

// The top level of a script, or one open SELECT group.
struct SEXECLVL {
  std::string cValue;  // the SELECT value; empty for the top level
  int iState = 0;
  uint8_t iFlags = 0;
};

// Counts the script in sCMD.iExecDepth for its lifetime, also when an
// interrupt unwinds it.
class ExecDepth {
 public:
  ExecDepth() { ++sCMD.iExecDepth; }
  ~ExecDepth() { --sCMD.iExecDepth; }
  ExecDepth(const ExecDepth&) = delete;
  ExecDepth& operator=(const ExecDepth&) = delete;
};

int Classify(std::string_view cLine) {
  for (const SEXECTAG& t : cTags)
    if (StartsNoCase(cLine, t.cWord)) return t.iKind;
  return kTagCommand;
}

// A part that begins with "$" stands for the environment variable so named,
// when it is set.
std::string EnvOrSelf(std::string_view c) {
  if (!c.empty() && c.front() == '$') {
    std::string cVar(c.substr(1));
    if (const char* cVal = std::getenv(cVar.c_str()); cVal != nullptr) return cVal;
  }
  return std::string(c);
}

// The lines of a loaded text, continuation lines joined: a line ending in
// "+", "-" or "\" loses that character and takes the next line directly.
std::vector<std::string> ScriptLines(std::string_view cText) {
  std::vector<std::string> cLines;
  bool bJoin = false;
  for (const STXTLINE& sLine : TxtLines(cText)) {
    if (bJoin)
      cLines.back() += sLine.cText;
    else
      cLines.emplace_back(sLine.cText);
    std::string& cLast = cLines.back();
    bJoin = !cLast.empty() && (cLast.back() == '+' || cLast.back() == '-' || cLast.back() == '\\');
    if (bJoin) cLast.pop_back();
  }
  return cLines;
}

// One run of a script: the state its lines work on.
struct SEXECRUN {
  std::string cFile;
  std::vector<SEXECLVL> lLevels;  // the top level first, innermost group last
  bool bEcho = true;
  bool bNoTerm = false;
  bool bNoStop = false;
  std::string cLabel;  // pending start label, emptied once found
  int iFlags = 0;
};

// The runtime's message for an error inside a script, once with the file
// name and once with the offending line.
int ScriptFail(const SEXECRUN& sRun, std::string_view cLine, int iIdx) {
  SCMDERR sErr;
  sErr.rc = iIdx;
  sErr.msg = sRun.cFile.c_str();
  _cmdError(&sErr, 0);
  std::string cSubject(cLine);
  sErr.rc = iIdx;
  sErr.msg = cSubject.c_str();
  _cmdError(&sErr, 0);
  return CmdErr(iIdx);
}

// The value in parentheses after a tag word; false when it is missing or
// blank.
bool TagValue(std::string_view cLine, std::string_view cWord, std::string& cValue) {
  if (ugetkval(cLine, cWord, cValue) <= 0) return false;
  std::string_view c = TrimBlanks(cValue);
  if (c.empty()) return false;
  cValue.assign(c);
  return true;
}

// Asks at a STOP line or at the stop count; false when the user says no.
// A note the echo has just shown goes to the protocol only.
bool AskContinue(std::string_view cNote, bool bShown = false) {
  _prtcl(cNote, bShown ? kPrtFile : kPrtTerm | kPrtFile);
  return _pyes("continue") != 0;
}

// A control value: 0 with *pOut set, 1 when it is absent, or an error index.
int ControlValue(std::string_view cText, std::string_view cWord, int32_t* pOut) {
  std::string cValue;
  int iAt = ugetkval(cText, cWord, cValue);
  if (iAt < 0) return kCmdErrExecSyntax;
  if (iAt == 0) return 1;
  *pOut = 0;
  if (cn2l(cValue.data(), cValue.size(), pOut) < 0) return kCmdErrConversion;
  return 0;
}

// A CONTROL line. The words are searched as substrings in this order, so
// NOLIST also finds LIST and NOPROMPT also finds PROMPT.
int Control(SEXECRUN& sRun, std::string_view cText) {
  int32_t n = 0;
  int iRc = ControlValue(cText, "LEVEL", &n);
  if (iRc > 1) return iRc;
  if (iRc == 0) {
    if (n <= 0) return kCmdErrExecLevel;
    sCMD.iExecMax = n;
  }
  std::string cValue;
  int iAt = ugetkval(cText, "LIST", cValue);
  if (iAt < 0) return kCmdErrExecSyntax;
  if (iAt > 0 && !sRun.bNoTerm) sRun.bEcho = true;
  iAt = ugetkval(cText, "NOLIST", cValue);
  if (iAt < 0) return kCmdErrExecSyntax;
  if (iAt > 0) sRun.bEcho = false;
  if (ugetkval(cText, "PROMPT", cValue) < 0) return kCmdErrExecSyntax;
  iAt = ugetkval(cText, "NOPROMPT", cValue);
  if (iAt < 0) return kCmdErrExecSyntax;
  if (iAt > 0) return kCmdErrNoPrompt;
  iRc = ControlValue(cText, "STOP", &n);
  if (iRc > 1) return iRc;
  if (iRc == 0) {
    if (n <= 0) return kCmdErrStopCount;
    sCMD.lStopCount = n;
  }
  return 0;
}

// What a line leaves to the loop: nullopt goes on with the next line, a value
// ends the script with that result.
using Outcome = std::optional<int>;

bool InGroup(const SEXECRUN& sRun) { return sRun.lLevels.size() > 1; }

// The level that holds the innermost group.
const SEXECLVL& Enclosing(const SEXECRUN& sRun) { return sRun.lLevels[sRun.lLevels.size() - 2]; }

// Lines of a level run when it is enabled and its branch is taken.
bool Runs(const SEXECLVL& sLvl) {
  return (sLvl.iFlags & (kLvlEnabled | kLvlActive)) == (kLvlEnabled | kLvlActive);
}

// Replaces "&1" ... "&8" by the replacement texts, in that order, so that a
// value holding a later marker is replaced again.
void SubstituteArgs(std::string& cLine, const std::string (&cRepl)[8]) {
  for (int k = 0; k < 8; ++k) {
    const char cMark[] = {'&', static_cast<char>('1' + k), '\0'};
    if (std::optional<std::string> c = strrepl(cLine.c_str(), cMark, cRepl[k].c_str()))
      cLine = std::move(*c);
  }
}

// The innermost level's new state for a line of this kind: a state, kErr,
// kOpen or kClose. The trace shows the state the line leads to.
int Transition(const SEXECRUN& sRun, int iKind, bool bDebug) {
  const int iOld = sRun.lLevels.back().iState;
  const int iNew = iNext[iKind][iOld];
  if (bDebug) {
    const int iShow = iNew == kOpen    ? 1
                      : iNew == kClose ? (InGroup(sRun) ? Enclosing(sRun).iState : 0)
                                       : iNew;
    std::fprintf(stderr, "<D> ns=%d tag=%d os=%d\n", iShow, iKind, iOld);
  }
  return iNew;
}

// Shows a line on the terminal behind one ">" per nesting level.
void Echo(std::string_view cText) {
  std::string cEcho(static_cast<std::size_t>(std::max(sCMD.iExecDepth, 0L)), '>');
  cEcho += cText;
  _prtcl(cEcho, kPrtTerm | kPrtNoPrefix);
}

// SELECT, WHEN, OTHERWISE and ENDSELECT: groups are opened, their branches
// chosen and closed.
Outcome GroupLine(SEXECRUN& sRun, int iKind, std::string_view cText) {
  SEXECLVL& sLvl = sRun.lLevels.back();
  // A WHEN or OTHERWISE decides only in an enabled group whose enclosing level
  // runs its lines.
  const bool bDecide = InGroup(sRun) && (Enclosing(sRun).iFlags & kLvlActive) != 0 &&
                       (sLvl.iFlags & kLvlEnabled) != 0;
  switch (iKind) {
    case kTagSelect: {
      SEXECLVL sNew;
      if (!TagValue(cText, "SELECT", sNew.cValue))
        return ScriptFail(sRun, cText, kCmdErrExecSyntax);
      sNew.iState = 1;
      sNew.iFlags = sLvl.iFlags & static_cast<uint8_t>(~(kLvlActive | kLvlMatched));
      sRun.lLevels.push_back(std::move(sNew));
      break;
    }
    case kTagWhen: {
      if (!bDecide) break;
      std::string cValue;
      if (!TagValue(cText, "WHEN", cValue)) return ScriptFail(sRun, cText, kCmdErrExecSyntax);
      if (cValue == sLvl.cValue) {
        if ((sLvl.iFlags & kLvlActive) != 0) return ScriptFail(sRun, cText, kCmdErrMultiWhen);
        sLvl.iFlags |= kLvlActive | kLvlMatched;
      } else {
        sLvl.iFlags &= static_cast<uint8_t>(~kLvlActive);
      }
      break;
    }
    case kTagOtherwise:
      if (!bDecide) break;
      if ((sLvl.iFlags & kLvlMatched) != 0)
        sLvl.iFlags &= static_cast<uint8_t>(~kLvlActive);
      else
        sLvl.iFlags |= kLvlActive | kLvlMatched;
      break;
    default:  // ENDSELECT
      if (!InGroup(sRun)) return ScriptFail(sRun, cText, kCmdErrSelect);
      sRun.lLevels.pop_back();
      break;
  }
  return std::nullopt;
}

// A STOP line while the start label is looked for: every STOP line is a
// candidate, so that a label inside a group is found and refused. The label
// found enables the script's lines.
Outcome SeekLabel(SEXECRUN& sRun, std::string_view cText) {
  if (stricnb(std::string(cText.substr(4)).c_str(), sRun.cLabel.c_str()) != 0) return std::nullopt;
  if (InGroup(sRun)) return ScriptFail(sRun, cText, kCmdErrJumpSelect);
  if (_systso() != 0 && !AskContinue(cText, sRun.bEcho)) return 0;
  sRun.lLevels.front().iFlags |= kLvlEnabled;
  sRun.cLabel.clear();
  return std::nullopt;
}

// A STOP line as a breakpoint: on a terminal, unless NOSTOP, the user is asked
// whether to go on.
Outcome Breakpoint(const SEXECRUN& sRun, std::string_view cText) {
  if ((sRun.lLevels.back().iFlags & kLvlActive) == 0 || sRun.bNoStop || _systso() == 0)
    return std::nullopt;
  if (!AskContinue(cText, sRun.bEcho)) return 0;
  return std::nullopt;
}

// Counts a statement. Once the count reaches the stop count, an interactive
// session is asked whether to go on, and a yes starts the count again. False
// when the answer is no.
bool CountStatement() {
  if (sCMD.lStmtCount >= sCMD.lStopCount && _systso() != 0) {
    char cNote[80];
    std::snprintf(cNote, sizeof cNote, "<I> execution stopped after %ld statements",
                  sCMD.lStopCount);
    if (!AskContinue(cNote)) return false;
    sCMD.lStmtCount = 0;
  }
  ++sCMD.lStmtCount;
  return true;
}

// A command line of a running branch, run quietly (no protocol entry). EXIT
// and QUIT (1, 2) end the script; any other result, errors included, goes on.
Outcome CommandLine(const SEXECRUN& sRun, std::string_view cText) {
  if (!Runs(sRun.lLevels.back())) return std::nullopt;
  if (!CountStatement()) return 0;
  // The command runs on a copy: the line is no longer needed after it.
  const int iRc = _cmddec(std::string(cText).c_str(), kCmdDecQuiet);
  if (iRc == 1 || iRc == 2) return iRc;
  return std::nullopt;
}

// Runs the lines of a script. Returns 0, 1 (EXIT), 2 (QUIT) or an error
// value (already reported).
int RunLines(SEXECRUN& sRun, const std::vector<std::string>& cLines,
             const std::string (&cRepl)[8]) {
  const bool bDebug = (sRun.iFlags & kFlgTrace) != 0;
  for (std::string cLine : cLines) {
    std::replace(cLine.begin(), cLine.end(), '\t', ' ');
    if (TrimBlanks(cLine).empty()) continue;
    SubstituteArgs(cLine, cRepl);
    if (bDebug) std::fprintf(stderr, "<D> line=%s\n", cLine.c_str());
    std::string_view cText = cLine;
    while (!cText.empty() && IsBlank(cText.front())) cText.remove_prefix(1);
    const int iKind = Classify(cText);
    const int iNew = Transition(sRun, iKind, bDebug);
    // The echo shows every line, also one that does not run or is wrong.
    if (sRun.bEcho) Echo(cText);
    if (iNew == kErr) return ScriptFail(sRun, cText, kCmdErrExecSyntax);
    // SELECT opens a level and ENDSELECT closes one; any other line moves the
    // innermost level to its new state.
    if (iNew >= 0) sRun.lLevels.back().iState = iNew;

    Outcome iEnd;
    switch (iKind) {
      case kTagSelect:
      case kTagWhen:
      case kTagOtherwise:
      case kTagEndselect:
        iEnd = GroupLine(sRun, iKind, cText);
        break;
      case kTagStop:
        iEnd = sRun.cLabel.empty() ? Breakpoint(sRun, cText) : SeekLabel(sRun, cText);
        break;
      case kTagControl:
        if (!Runs(sRun.lLevels.back())) break;
        if (int iIdx = Control(sRun, cText.substr(7)); iIdx != 0)
          iEnd = ScriptFail(sRun, cText, iIdx);
        break;
      case kTagComment:
        break;
      default:
        iEnd = CommandLine(sRun, cText);
        break;
    }
    if (iEnd) return *iEnd;
  }
  return 0;
}

}  // namespace

// EXEC: member, &1 ... &8, PDS, USER, BEGIN, LIST, NOTERM, NOSTOP, DEBUG.
int _cmdcmdexec(std::span<void* const> pVal) {
  const int iFlags = CmdSwitch(pVal, kExecArgDebug) != 0 ? kFlgTrace : 0;
  TraceScope sTr("cmdexec", iFlags);
  ExecDepth sDepth;
  SEXECRUN sRun;
  sRun.iFlags = iFlags;
  sRun.bNoTerm = CmdSwitch(pVal, kExecArgNoTerm) != 0;
  sRun.bNoStop = CmdSwitch(pVal, kExecArgNoStop) != 0;
  sRun.bEcho = !sRun.bNoTerm;
  SCMDERR sErr;
  sErr.msg = "cmdexec";
  // CONTROL LEVEL may raise the limit to any positive number, but every
  // nested script costs stack: beyond kExecDepthMax a script that calls
  // itself would overflow it and end the session.
  if (sCMD.iExecDepth > std::min(sCMD.iExecMax, kExecDepthMax)) {
    sErr.rc = kCmdErrExecDepth;
    _cmdError(&sErr, 0);
    return CmdErr(kCmdErrExecDepth);
  }

  SEXECLVL sTop;
  sTop.iFlags = kLvlEnabled | kLvlActive;
  sRun.cLabel = TrimBlanks(CmdText(pVal, kExecArgBegin));
  if (!sRun.cLabel.empty()) sTop.iFlags &= static_cast<uint8_t>(~kLvlEnabled);
  sRun.lLevels.push_back(std::move(sTop));

  const std::string_view cMember = TrimBlanks(CmdText(pVal, kExecArgMember));
  if (cMember.empty()) {
    sErr.rc = kCmdErrExecNoFile;
    _cmdError(&sErr, 0);
    return CmdErr(kCmdErrExecNoFile);
  }
  // An empty directory, also one named by an empty variable, means the
  // working directory.
  std::string cName;
  if (std::string_view cDir = TrimBlanks(CmdText(pVal, kExecArgPds)); !cDir.empty()) {
    cName = EnvOrSelf(cDir);
    if (!cName.empty() && cName.back() != '/') cName += '/';
  }
  cName += EnvOrSelf(cMember);
  std::optional<std::string> cExpanded = uexpfn(cName.c_str());
  sRun.cFile = cExpanded ? *cExpanded : cName;
  if (iFlags != 0) std::fprintf(stderr, "<D> filename=%s\n", sRun.cFile.c_str());
  STXT sText = utxt2mem(sRun.cFile.c_str());
  if (!sText) {
    sErr.rc = kCmdErrSystem;
    sErr.msg = sRun.cFile.c_str();
    _cmdError(&sErr, 0);
    return CmdErr(kCmdErrSystem);
  }
  const std::vector<std::string> cLines = ScriptLines(sText.View());
  sText = STXT{};

  std::string cRepl[8];
  for (int k = 0; k < 8; ++k) cRepl[k] = CmdText(pVal, static_cast<std::size_t>(kExecArgRepl1 + k));
  return RunLines(sRun, cLines, cRepl);
}

}  // namespace hv
