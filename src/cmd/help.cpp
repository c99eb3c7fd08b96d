// HELP: lists the registered commands, or tells about one: what it does, its
// parameters in plain words and an example, from the documentation compiled
// in (cmd/helpdoc.h), and its definition straight from the registry, so that
// the abbreviations, aliases and defaults shown are those in force.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/builtin.h"
#include "cmd/cmd.h"
#include "cmd/helpdoc.h"
#include "cmd/message.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr std::size_t kWidth = 78;    // of the wrapped texts
constexpr std::size_t kFormCol = 20;  // where a parameter's text starts

// The name with "*" after the characters that must be typed.
std::string NameStar(const SCMDITEM& s) {
  const std::size_t n = std::min<std::size_t>(s.nabbr, s.cname.size());
  return s.cname.substr(0, n) + '*' + s.cname.substr(n);
}

std::string CommandLine(const SCMDITEM& s) {
  std::string c = NameStar(s);
  if (!s.alias.empty()) c += " Alias(" + s.alias + ")";
  if (!s.com.empty()) c += "   " + s.com;
  return c;
}

const char* PositionWord(int64_t lFlag) {
  if ((lFlag & kItemRequired) != 0) return "Required  ";
  if ((lFlag & kItemPositional) != 0) return "Positional";
  if ((lFlag & kItemOptional) != 0) return "Optional  ";
  return "??????????";
}

std::string ParameterLine(const SCMDITEM& s) {
  // The name is padded to 17 characters, at least one blank following it.
  std::string c = NameStar(s);
  c.append(s.cname.size() < 17 ? 17 - s.cname.size() : 1, ' ');
  if (!s.alias.empty()) {
    c += "Alias(" + s.alias + ")";
  } else {
    const char* cPos = PositionWord(s.lflag);
    const char* cDef = (s.lflag & kItemR) != 0 ? "Replace" : "Default";
    switch (s.ltype) {
      case kItemSwitch:
        c += Format("%s SWITCH     %s=%d", cPos, cDef, s.def.l);
        break;
      case kItemShort:
        c += Format("%s SHORT      %s=%d", cPos, cDef, s.def.w);
        break;
      case kItemLong:
        c += Format("%s LONG       %s=%ld", cPos, cDef, static_cast<long>(s.def.l));
        break;
      case kItemFloat:
        c += Format("%s FLOAT      %s=%G", cPos, cDef, static_cast<double>(s.def.s));
        break;
      case kItemDouble:
        c += Format("%s DOUBLE     %s=%G", cPos, cDef, s.def.d);
        break;
      default: {
        // At most the first 16 characters of a text default.
        const int n = static_cast<int>(std::min<std::size_t>(s.defstr.size(), 16));
        c += Format(
            s.ltype == kItemFile ? "%s FileName   %s=\"%-*.*s\"" : "%s CHAR[]     %s=\"%-*.*s\"",
            cPos, cDef, n, n, s.defstr.c_str());
        break;
      }
    }
  }
  if (!s.com.empty()) c += "   " + s.com;
  return c;
}

// The first line of a listing carries the protocol's time stamp, the
// others follow it without one.
class HelpOut {
 public:
  void Line(const std::string& c) {
    _prtcl(c.empty() ? std::string(" ") : c,
           bFirst ? (kPrtTerm | kPrtFile) : (kPrtTerm | kPrtFile | kPrtNoStamp));
    bFirst = false;
  }
  // The text wrapped at kWidth: the first line after cLead, the others
  // indented by nIndent blanks.
  void Wrapped(std::string cLead, std::string_view cText, std::size_t nIndent) {
    std::string cLine = std::move(cLead);
    bool bWord = false;  // a word on the line after the lead
    while (!cText.empty()) {
      const std::size_t iSkip = cText.find_first_not_of(' ');
      if (iSkip == std::string_view::npos) break;
      cText.remove_prefix(iSkip);
      const std::size_t nWord = std::min(cText.find(' '), cText.size());
      if (bWord && cLine.size() + 1 + nWord > kWidth) {
        Line(cLine);
        cLine.assign(nIndent, ' ');
        bWord = false;
      }
      if (bWord) cLine += ' ';
      cLine += cText.substr(0, nWord);
      bWord = true;
      cText.remove_prefix(nWord);
    }
    Line(cLine);
  }

 private:
  bool bFirst = true;
};

// What the user asked to see of one command.
struct SHELPWANT {
  bool bPurpose = false, bParameters = false, bFunction = false, bRemarks = false;
  bool bExample = false, bDefinition = false, bFull = false;
  std::vector<std::string> cParNames;  // /PARAMETERS(names): only these
  bool Any() const {
    return bPurpose || bParameters || bFunction || bRemarks || bExample || bDefinition || bFull;
  }
};

void Parts(HelpOut& sOut, const std::vector<SHELPPART>& lParts) {
  for (const SHELPPART& p : lParts) {
    switch (p.eKind) {
      case SHELPPART::kPara:
        sOut.Wrapped("  ", p.cText, 2);
        break;
      case SHELPPART::kItem:
        sOut.Wrapped("  - ", p.cText, 4);
        break;
      case SHELPPART::kCode:
        sOut.Line("    " + p.cText);
        break;
    }
  }
}

const SCMDITEM* Param(const SCMDITEM& sCmd, std::string_view cName) {
  for (const SCMDITEM& s : sCmd.params)
    if (EqualNoCase(s.cname, cName)) return &s;
  return nullptr;
}

// What a parameter starts from, in words; empty when that says nothing
// (a switch, a number or text left unset). cText is the entry's text, which
// may say already that the value given stays.
std::string DefaultNote(const SCMDITEM& s, std::string_view cText) {
  std::string cVal;
  switch (s.ltype) {
    case kItemShort:
      cVal = std::to_string(s.def.w);
      break;
    case kItemLong:
      cVal = std::to_string(s.def.l);
      break;
    case kItemFloat:
      cVal = Format("%G", static_cast<double>(s.def.s));
      break;
    case kItemDouble:
      if (s.def.d != -DBL_MAX && s.def.d != DBL_MAX) cVal = Format("%G", s.def.d);
      break;
    case kItemChar:
    case kItemFile:
      if (s.defstr.find_first_not_of(' ') != std::string::npos) cVal = s.defstr;
      break;
    default:
      break;
  }
  if ((s.lflag & kItemR) != 0 && cText.find("stays") != std::string_view::npos)
    return cVal.empty() ? std::string() : "Now " + cVal + ".";
  if ((s.lflag & kItemR) != 0)
    return cVal.empty() ? "The value given stays for the next use."
                        : "The value given stays for the next use; now " + cVal + ".";
  return cVal.empty() || cVal == "0" ? std::string() : "Default " + cVal + ".";
}

// One entry: the typed forms, then the text beside them, with the other
// names of the parameters (aliases) and, on request, what they start from.
void Entry(HelpOut& sOut, const SCMDITEM& sCmd, const SHELPPAR& sPar, bool bNotes) {
  std::string cText = sPar.cText;
  std::string cAlso;
  for (const SCMDITEM& s : sCmd.params) {
    if (s.alias.empty() || s.cname.starts_with('$')) continue;
    for (const std::string& c : sPar.cNames)
      if (EqualNoCase(s.alias, c)) cAlso += (cAlso.empty() ? " Also /" : ", /") + s.cname;
  }
  if (!cAlso.empty()) cText += cAlso + ".";
  if (bNotes && sPar.cNames.size() == 1 && cText.find("changes nothing") == std::string::npos) {
    if (const SCMDITEM* p = Param(sCmd, sPar.cNames.front()); p != nullptr) {
      if (const std::string c = DefaultNote(*p, sPar.cText); !c.empty()) cText += " " + c;
    }
  }
  std::string cLead = "  " + sPar.cForm;
  if (cLead.size() + 1 >= kFormCol) {
    sOut.Wrapped("  ", sPar.cForm, 4);
    cLead.assign(kFormCol, ' ');
  } else {
    cLead.append(kFormCol - cLead.size(), ' ');
  }
  sOut.Wrapped(cLead, cText, kFormCol);
}

// Whether an entry is one the user named in /PARAMETERS(...): by name,
// abbreviation (as the decoder takes it) or wildcard pattern.
bool Named(const SCMDITEM& sCmd, const SHELPPAR& sPar, const std::vector<std::string>& cWant) {
  for (const std::string& w : cWant) {
    const SCMDITEM* p =
        _cmditemListFindName(const_cast<std::list<SCMDITEM>*>(&sCmd.params), w.data(), w.size(), 0);
    for (const std::string& c : sPar.cNames) {
      if (p != nullptr && (EqualNoCase(p->cname, c) || EqualNoCase(p->alias, c))) return true;
      if (striwld(c.c_str(), w.c_str()) != 0) return true;
    }
  }
  return false;
}

// Usage line from the registry: required parameters by name, positional
// ones in brackets (&1 ... &8 as one), "[/option ...]" for the optional ones.
std::string Usage(const SCMDITEM& sCmd) {
  std::string c = sCmd.cname;
  bool bOpt = false, bRepl = false;
  for (const SCMDITEM& s : sCmd.params) {
    if (s.cname.starts_with('$') || !s.alias.empty()) continue;
    if ((s.lflag & kItemOptional) != 0) {
      bOpt = true;
    } else if (s.cname.size() == 2 && s.cname[0] == '&') {
      if (!bRepl) c += " [&1 ... &8]";
      bRepl = true;
    } else if ((s.lflag & kItemRequired) != 0) {
      c += " " + s.cname;
    } else {
      c += " [" + s.cname + "]";
    }
  }
  if (bOpt) c += " [/option ...]";
  return c;
}

// The parameters of a command: its own, then those of its groups; all,
// the main ones, or those the user named.
void Parameters(HelpOut& sOut, const SCMDITEM& sCmd, const SHELPCMD& sDoc, const SHELPWANT& sWant,
                bool bMainOnly) {
  const bool bNamed = !sWant.cParNames.empty();
  const bool bNotes = !bMainOnly;
  std::size_t nShown = 0;
  bool bHead = false;
  for (const SHELPPAR& p : sDoc.lPar) {
    if ((bMainOnly && !p.bMain) || (bNamed && !Named(sCmd, p, sWant.cParNames))) continue;
    if (!bHead) sOut.Line(bMainOnly ? "Main parameters:" : "Parameters:");
    bHead = true;
    Entry(sOut, sCmd, p, bNotes);
    ++nShown;
  }
  if (!bMainOnly && !bNamed) Parts(sOut, sDoc.lParNotes);
  for (const std::string& cGroup : sDoc.cGroups) {
    const SHELPGROUP* pGroup = HelpGroupFind(cGroup);
    if (pGroup == nullptr) continue;
    std::size_t iSection = SIZE_MAX;
    for (const auto& [iSec, p] : pGroup->lPar) {
      if ((bMainOnly && !p.bMain) || (bNamed && !Named(sCmd, p, sWant.cParNames))) continue;
      // A group serves several commands; each shows the entries it has.
      if (std::none_of(p.cNames.begin(), p.cNames.end(),
                       [&](const std::string& c) { return Param(sCmd, c) != nullptr; }))
        continue;
      if (iSection == SIZE_MAX) {
        std::string cHead = pGroup->cTitle;
        if (bMainOnly && !pGroup->cSections.empty()) {
          std::string cSec = pGroup->cSections.front();
          if (!cSec.empty()) cSec[0] = static_cast<char>(std::tolower(cSec[0]));
          cHead += " (" + cSec + ")";
        }
        sOut.Line(cHead + ":");
      }
      if (!bMainOnly && iSec != iSection && iSec < pGroup->cSections.size())
        sOut.Line(" " + pGroup->cSections[iSec] + ":");
      iSection = iSec;
      Entry(sOut, sCmd, p, bNotes);
      ++nShown;
    }
  }
  if (bNamed && nShown == 0) {
    std::string cList;
    for (const std::string& c : sWant.cParNames) cList += (cList.empty() ? "" : ", ") + c;
    sOut.Line(sCmd.cname + " has no parameter " + cList);
  }
}

void Section(HelpOut& sOut, const char* cHead, const std::vector<SHELPPART>& lParts) {
  if (lParts.empty()) return;
  sOut.Line(cHead);
  Parts(sOut, lParts);
}

// One command: its line, then what the user asked for; without a choice
// the purpose, the usage, the main parameters and the example, and a
// line that says how to get more.
void Command(HelpOut& sOut, const SCMDITEM& sLine, const SCMDITEM& sCmd, const SHELPWANT& sWant) {
  sOut.Line(CommandLine(sLine));
  const SHELPCMD* pDoc = HelpDocFind(sCmd.cname);
  if (sWant.bDefinition || pDoc == nullptr) {
    if (&sLine != &sCmd) sOut.Line(CommandLine(sCmd));
    for (const SCMDITEM& sPar : sCmd.params) sOut.Line(ParameterLine(sPar));
    if (!sWant.Any() || sWant.bDefinition) return;
  }
  const bool bPlain = !sWant.Any();
  if (bPlain || sWant.bFull || sWant.bPurpose) Section(sOut, "Purpose:", pDoc->lPurpose);
  if (bPlain || sWant.bFull) sOut.Line("Usage: " + Usage(sCmd));
  if (bPlain || sWant.bFull || sWant.bParameters) Parameters(sOut, sCmd, *pDoc, sWant, bPlain);
  if (sWant.bFull || sWant.bFunction) Section(sOut, "Function:", pDoc->lFunction);
  if (sWant.bFull || sWant.bRemarks) Section(sOut, "Remarks:", pDoc->lRemarks);
  if (bPlain || sWant.bFull || sWant.bExample) Section(sOut, "Example:", pDoc->lExample);
  if (bPlain) {
    sOut.Wrapped("More: HELP " + sLine.cname + " ",
                 "/FULL for all of it; /PARAMETERS, /FUNCTION, /REMARKS or /EXAMPLE for a part;"
                 " /DEFINITION for the definition",
                 6);
  }
}

// The first sentence of a command's purpose, for a listing with /PURPOSE.
std::string FirstSentence(const SCMDITEM& sCmd) {
  const SCMDITEM& s = sCmd.alias.empty() || sCmd.target == nullptr ? sCmd : *sCmd.target;
  const SHELPCMD* pDoc = HelpDocFind(s.cname);
  if (pDoc == nullptr || pDoc->lPurpose.empty()) return {};
  const std::string& c = pDoc->lPurpose.front().cText;
  const std::size_t iEnd = c.find(". ");
  return iEnd == std::string::npos ? c : c.substr(0, iEnd + 1);
}

void ListLine(HelpOut& sOut, const SCMDITEM& sCmd, bool bPurpose) {
  const std::string cPurpose = bPurpose ? FirstSentence(sCmd) : std::string();
  if (cPurpose.empty()) return sOut.Line(CommandLine(sCmd));
  std::string c = NameStar(sCmd);
  c.append(c.size() < 18 ? 18 - c.size() : 1, ' ');
  sOut.Wrapped(c, cPurpose, 18);
}

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> c;
  std::string cWord;
  for (char ch : s) {
    if (ch == ',' || IsBlank(ch)) {
      if (!cWord.empty()) c.push_back(cWord);
      cWord.clear();
    } else {
      cWord += ch;
    }
  }
  if (!cWord.empty()) c.push_back(cWord);
  return c;
}

}  // namespace

int _cmdcmdHelp(std::span<void* const> pVal) {
  const int iFlags =
      pVal.size() > kHelpArgDebug && CmdSwitch(pVal, kHelpArgDebug) != 0 ? kFlgTrace : 0;
  TraceScope sTr("cmdhelp", iFlags);
  std::string_view cWant = pVal.empty() ? "" : CmdText(pVal, kHelpArgString);
  while (!cWant.empty() && IsBlank(cWant.front())) cWant.remove_prefix(1);
  const std::string cPattern(cWant);
  SHELPWANT sWant;
  if (pVal.size() > kHelpArgFull) {
    sWant.bPurpose = CmdSwitch(pVal, kHelpArgPurpose) != 0;
    sWant.bFunction = CmdSwitch(pVal, kHelpArgFunction) != 0;
    sWant.bRemarks = CmdSwitch(pVal, kHelpArgRemarks) != 0;
    sWant.bExample = CmdSwitch(pVal, kHelpArgExample) != 0;
    sWant.bFull = CmdSwitch(pVal, kHelpArgFull) != 0;
    sWant.bDefinition = CmdSwitch(pVal, kHelpArgDefinition) != 0;
    // /PARAMETERS alone is a blank: all of them; a list names some.
    const std::string_view cPars = CmdText(pVal, kHelpArgParameters);
    sWant.bParameters = !cPars.empty();
    sWant.cParNames = Words(cPars);
  }
  HelpOut sOut;
  for (const SCMDITEM& sCmd : sCMD.lCmds) {
    const bool bHidden = (sCmd.lflag & kItemHidden) != 0;
    if (cWant.empty()) {
      if (!bHidden) ListLine(sOut, sCmd, sWant.bPurpose);
      continue;
    }
    if (EqualNoCase(sCmd.cname, cWant)) {
      if (bHidden) return 0;
      const SCMDITEM& sTarget = !sCmd.alias.empty() && sCmd.target != nullptr ? *sCmd.target : sCmd;
      Command(sOut, sCmd, sTarget, sWant);
      return 0;
    }
    const bool bPrefix = StartsNoCase(sCmd.cname, cWant);
    if (!bHidden && (bPrefix || striwld(sCmd.cname.c_str(), cPattern.c_str()) != 0))
      ListLine(sOut, sCmd, sWant.bPurpose);
  }
  if (cWant.empty()) {
    sOut.Line(
        "More: HELP name for a command, HELP name /FULL for all of it, "
        "HELP * /PURPOSE for every purpose");
  }
  return 0;
}

}  // namespace hv
