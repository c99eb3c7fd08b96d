// The documentation of the commands that HELP prints: docs/commands/*.md,
// compiled in by the build (cmake/embed_docs.cmake) and read here into one
// record per command and one per group of shared parameters.
//
// The form of the files, which stay readable as Markdown:
//   ## NAME                 a command, as it is registered
//   ### Purpose             one paragraph: what the command is for
//   ### Parameters          entries "- `/NAME(value)`, `/OTHER`: text", the
//                           text going on in lines indented by two blanks;
//                           those after a line "#### More parameters" are not
//                           among the main ones; a link to a file NAME.md
//                           whose name ends in "-parameters" adds that group
//   ### Function            what it does, step by step
//   ### Remarks             what to know besides
//   ### Example             command lines indented by four blanks, and words
// A group file (NAME-parameters.md) holds entries only, in sections of its
// own ("## ..."); the first section holds the main ones.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// One embedded file: its name and its lines.
struct SHELPSRC {
  const char* cFile;
  const char* const* cLines;
  std::size_t nLines;
};
extern const SHELPSRC cHelpSrc[];
extern const std::size_t nHelpSrc;

// One entry of a parameter list: one or more parameters that share a text.
struct SHELPPAR {
  std::vector<std::string> cNames;  // as defined; compared ignoring case
  std::string cForm;                // as it is typed, such as "/XMIN(x), /XMAX(x)"
  std::string cText;                // plain words, the Markdown marks removed
  bool bMain = true;                // shown by HELP NAME without options
};

// A part of a text: a paragraph, a list item or a line of a command.
struct SHELPPART {
  enum Kind { kPara, kItem, kCode } eKind = kPara;
  std::string cText;
};

struct SHELPCMD {
  std::string cName;
  std::vector<SHELPPART> lPurpose, lFunction, lRemarks, lExample, lParNotes;
  std::vector<SHELPPAR> lPar;
  std::vector<std::string> cGroups;  // the groups it takes, by name
  std::string cFile;                 // where it is written
};

struct SHELPGROUP {
  std::string cName;   // the file name without ".md"
  std::string cTitle;  // its "# " heading
  std::vector<std::string> cSections;
  std::vector<std::pair<std::size_t, SHELPPAR>> lPar;  // section index, entry
};

struct SHELPDOCS {
  std::vector<SHELPCMD> lCmd;
  std::vector<SHELPGROUP> lGroup;
  std::vector<std::string> cProblems;  // what does not follow the form, with file and line
};

// Reads one file of the form above into sDocs.
void HelpDocParse(std::string_view cFile, std::string_view cText, SHELPDOCS& sDocs);
// The compiled-in documentation, read once.
const SHELPDOCS& HelpDocs();
const SHELPCMD* HelpDocFind(std::string_view cName);
const SHELPGROUP* HelpGroupFind(std::string_view cName);

}  // namespace hv
