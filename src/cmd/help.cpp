// HELP: lists the registered commands, or one command with its parameters,
// straight from the registry, so the listing always shows the abbreviations,
// aliases and defaults in force.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "cmd/builtin.h"
#include "cmd/cmd.h"
#include "cmd/message.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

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
    _prtcl(c, bFirst ? (kPrtTerm | kPrtFile) : (kPrtTerm | kPrtFile | kPrtNoStamp));
    bFirst = false;
  }

 private:
  bool bFirst = true;
};

}  // namespace

int _cmdcmdHelp(std::span<void* const> pVal) {
  const int iFlags =
      pVal.size() > kHelpArgDebug && CmdSwitch(pVal, kHelpArgDebug) != 0 ? kFlgTrace : 0;
  TraceScope sTr("cmdhelp", iFlags);
  std::string_view cWant = pVal.empty() ? "" : CmdText(pVal, kHelpArgString);
  while (!cWant.empty() && IsBlank(cWant.front())) cWant.remove_prefix(1);
  const std::string cPattern(cWant);
  HelpOut sOut;
  for (const SCMDITEM& sCmd : sCMD.lCmds) {
    const bool bHidden = (sCmd.lflag & kItemHidden) != 0;
    if (cWant.empty()) {
      if (!bHidden) sOut.Line(CommandLine(sCmd));
      continue;
    }
    if (EqualNoCase(sCmd.cname, cWant)) {
      if (bHidden) break;
      sOut.Line(CommandLine(sCmd));
      for (const SCMDITEM& sPar : sCmd.params) sOut.Line(ParameterLine(sPar));
      break;
    }
    const bool bPrefix = StartsNoCase(sCmd.cname, cWant);
    if (!bHidden && (bPrefix || striwld(sCmd.cname.c_str(), cPattern.c_str()) != 0))
      sOut.Line(CommandLine(sCmd));
  }
  return 0;
}

}  // namespace hv
