// Reads the compiled-in command documentation (the Markdown of
// docs/commands, form in helpdoc.h) into records, once.
#include "cmd/helpdoc.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "util/strings.h"

namespace hv {
namespace {

constexpr std::string_view cGroupSuffix = "-parameters";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The words of a Markdown text without its marks: `code` and **strong**
// lose their marks, a link [words](target) keeps its words.
std::string Plain(std::string_view s) {
  std::string c;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '`') continue;
    if (s.compare(i, 2, "**") == 0) {
      ++i;
      continue;
    }
    if (s[i] == '[') {
      const std::size_t iEnd = s.find("](", i);
      const std::size_t iClose = iEnd == std::string_view::npos ? iEnd : s.find(')', iEnd);
      if (iClose != std::string_view::npos) {
        c += Plain(s.substr(i + 1, iEnd - i - 1));
        i = iClose;
        continue;
      }
    }
    c += s[i];
  }
  return c;
}

// The parameter name in a typed form: "/XMIN(x)" gives XMIN.
std::string FormName(std::string_view cForm) {
  if (!cForm.empty() && cForm.front() == '/') cForm.remove_prefix(1);
  const std::size_t iEnd = cForm.find_first_of("( )");
  return std::string(cForm.substr(0, iEnd));
}

enum class Sec { kNone, kPurpose, kParameters, kFunction, kRemarks, kExample };

class Parser {
 public:
  Parser(std::string_view cFile, SHELPDOCS& sDocs) : cFile_(cFile), sDocs_(sDocs) {
    std::string_view cStem = cFile;
    if (cStem.ends_with(".md")) cStem.remove_suffix(3);
    bGroup_ = cStem.ends_with(cGroupSuffix);
    if (bGroup_) {
      sDocs_.lGroup.emplace_back().cName = std::string(cStem);
      pGroup_ = &sDocs_.lGroup.back();
    }
  }

  void Line(std::string_view cLine, int iLine) {
    iLine_ = iLine;
    while (!cLine.empty() && cLine.back() == ' ') cLine.remove_suffix(1);
    if (cLine.empty()) {
      bBlank_ = true;
      Flush();
      return;
    }
    const bool bAfterBlank = bBlank_;
    bBlank_ = false;
    if (cLine.starts_with("#")) return Heading(cLine);
    if (bGroup_) {
      if (pGroup_->cSections.empty()) return;  // the file's introduction
      return ParLine(cLine, nullptr, bAfterBlank);
    }
    if (pCmd_ == nullptr) return;  // the file's introduction
    switch (eSec_) {
      case Sec::kNone:
        return Problem("text outside a section: " + std::string(cLine));
      case Sec::kParameters:
        return ParLine(cLine, pCmd_, bAfterBlank);
      case Sec::kPurpose:
        return TextLine(pCmd_->lPurpose, cLine, bAfterBlank);
      case Sec::kFunction:
        return TextLine(pCmd_->lFunction, cLine, bAfterBlank);
      case Sec::kRemarks:
        return TextLine(pCmd_->lRemarks, cLine, bAfterBlank);
      case Sec::kExample:
        return TextLine(pCmd_->lExample, cLine, bAfterBlank);
    }
  }

  // The entry read so far, once its last line has come.
  void End() { Flush(); }

 private:
  void Flush() {
    if (!bPending_) return;
    bPending_ = false;
    Entry(cPending_, pPendingCmd_);
  }

  void Problem(const std::string& c) {
    sDocs_.cProblems.push_back(cFile_ + ":" + std::to_string(iLine_) + ": " + c);
  }

  void Heading(std::string_view cLine) {
    Flush();
    const std::size_t nLevel = cLine.find_first_not_of('#');
    const std::string_view cTitle = Trim(cLine.substr(std::min(nLevel, cLine.size())));
    if (nLevel == 1) {
      if (bGroup_) pGroup_->cTitle = Plain(cTitle);
      return;
    }
    if (nLevel == 2) {
      bMore_ = false;
      if (bGroup_) {
        pGroup_->cSections.push_back(Plain(cTitle));
        return;
      }
      sDocs_.lCmd.emplace_back();
      pCmd_ = &sDocs_.lCmd.back();
      pCmd_->cName = std::string(cTitle);
      pCmd_->cFile = cFile_;
      eSec_ = Sec::kNone;
      return;
    }
    if (bGroup_ || pCmd_ == nullptr)
      return Problem("heading outside a command: " + std::string(cLine));
    if (nLevel == 3) {
      static constexpr std::pair<std::string_view, Sec> cSec[] = {
          {"Purpose", Sec::kPurpose},   {"Parameters", Sec::kParameters},
          {"Function", Sec::kFunction}, {"Remarks", Sec::kRemarks},
          {"Example", Sec::kExample},   {"Examples", Sec::kExample}};
      for (const auto& [cName, eSec] : cSec) {
        if (EqualNoCase(cTitle, cName)) {
          eSec_ = eSec;
          return;
        }
      }
      return Problem("unknown section: " + std::string(cTitle));
    }
    if (nLevel == 4 && eSec_ == Sec::kParameters && EqualNoCase(cTitle, "More parameters")) {
      bMore_ = true;
      return;
    }
    Problem("unknown heading: " + std::string(cLine));
  }

  // A line of a parameter list: an entry, the continuation of one, or a
  // note, which may name a group of shared parameters by its file.
  void ParLine(std::string_view cLine, SHELPCMD* pCmd, bool bAfterBlank) {
    bNote_ = bAfterBlank || bPending_;
    if (cLine.starts_with("- `")) {
      Flush();
      bPending_ = true;
      cPending_ = cLine.substr(2);
      pPendingCmd_ = pCmd;
      return;
    }
    if (cLine.starts_with("  ") && bPending_) {
      cPending_ += ' ';
      cPending_ += Trim(cLine);
      return;
    }
    Flush();
    if (pCmd == nullptr) return;  // words for the readers of the file
    for (std::size_t i = cLine.find("]("); i != std::string_view::npos;
         i = cLine.find("](", i + 2)) {
      const std::size_t iEnd = cLine.find(')', i);
      std::string_view cTarget = cLine.substr(i + 2, iEnd - i - 2);
      if (!cTarget.ends_with(".md")) continue;
      cTarget.remove_suffix(3);
      if (cTarget.ends_with(cGroupSuffix)) pCmd->cGroups.emplace_back(cTarget);
    }
    TextLine(pCmd->lParNotes, cLine, bNote_);
  }

  // "`/NAME(x)`, `/OTHER`: text".
  void Entry(std::string_view c, SHELPCMD* pCmd) {
    SHELPPAR sPar;
    sPar.bMain = !bMore_ && (pCmd != nullptr || pGroup_->cSections.size() == 1);
    std::size_t i = 0;
    for (;;) {
      if (i >= c.size() || c[i] != '`') return Problem("entry without a name in `...`");
      const std::size_t iEnd = c.find('`', i + 1);
      if (iEnd == std::string_view::npos) return Problem("unclosed ` in an entry");
      const std::string_view cForm = c.substr(i + 1, iEnd - i - 1);
      const std::string cName = FormName(cForm);
      if (cName.empty()) return Problem("entry without a name: " + std::string(cForm));
      sPar.cNames.push_back(cName);
      if (!sPar.cForm.empty()) sPar.cForm += ", ";
      sPar.cForm += cForm;
      i = iEnd + 1;
      if (c.compare(i, 2, ": ") == 0) break;
      if (c.compare(i, 2, ", ") != 0)
        return Problem("entry: expected \", \" or \": \" after a name");
      i += 2;
    }
    sPar.cText = Plain(Trim(c.substr(i + 2)));
    if (pCmd != nullptr)
      pCmd->lPar.push_back(std::move(sPar));
    else
      pGroup_->lPar.emplace_back(pGroup_->cSections.size() - 1, std::move(sPar));
  }

  // A line of a text section: a command line (indented by four blanks), a
  // list item, or words that go on the paragraph or item before.
  static void TextLine(std::vector<SHELPPART>& lParts, std::string_view cLine, bool bNew) {
    if (cLine.starts_with("    ")) {
      lParts.push_back({SHELPPART::kCode, std::string(cLine.substr(4))});
      return;
    }
    if (cLine.starts_with("- ")) {
      lParts.push_back({SHELPPART::kItem, Plain(Trim(cLine.substr(2)))});
      return;
    }
    const bool bGoesOn = !bNew && !lParts.empty() && lParts.back().eKind != SHELPPART::kCode;
    if (bGoesOn) {
      lParts.back().cText += ' ';
      lParts.back().cText += Plain(Trim(cLine));
    } else {
      lParts.push_back({SHELPPART::kPara, Plain(Trim(cLine))});
    }
  }

  std::string cFile_;
  SHELPDOCS& sDocs_;
  bool bGroup_ = false;
  SHELPGROUP* pGroup_ = nullptr;
  SHELPCMD* pCmd_ = nullptr;
  std::string cPending_;  // an entry, its lines joined
  bool bPending_ = false;
  SHELPCMD* pPendingCmd_ = nullptr;
  Sec eSec_ = Sec::kNone;
  bool bMore_ = false;
  bool bBlank_ = true;
  bool bNote_ = true;  // the next note line starts a new paragraph
  int iLine_ = 0;
};

}  // namespace

void HelpDocParse(std::string_view cFile, std::string_view cText, SHELPDOCS& sDocs) {
  Parser sParser(cFile, sDocs);
  int iLine = 0;
  while (!cText.empty()) {
    const std::size_t iEnd = std::min(cText.find('\n'), cText.size());
    sParser.Line(cText.substr(0, iEnd), ++iLine);
    cText.remove_prefix(std::min(iEnd + 1, cText.size()));
  }
  sParser.End();
}

const SHELPDOCS& HelpDocs() {
  static const SHELPDOCS sDocs = [] {
    SHELPDOCS s;
    for (std::size_t i = 0; i < nHelpSrc; ++i) {
      std::string cText;
      for (std::size_t k = 0; k < cHelpSrc[i].nLines; ++k) {
        cText += cHelpSrc[i].cLines[k];
        cText += '\n';
      }
      HelpDocParse(cHelpSrc[i].cFile, cText, s);
    }
    return s;
  }();
  return sDocs;
}

const SHELPCMD* HelpDocFind(std::string_view cName) {
  for (const SHELPCMD& s : HelpDocs().lCmd)
    if (EqualNoCase(s.cName, cName)) return &s;
  return nullptr;
}

const SHELPGROUP* HelpGroupFind(std::string_view cName) {
  for (const SHELPGROUP& s : HelpDocs().lGroup)
    if (EqualNoCase(s.cName, cName)) return &s;
  return nullptr;
}

}  // namespace hv
