// The reader of the command documentation: the parts of a command, entries
// over several lines, the main and the further parameters, groups, and the
// lines that do not follow the form, each named with its file and line.
#include "cmd/helpdoc.h"

#include <gtest/gtest.h>

#include <string>

namespace hv {
namespace {

constexpr char cCmdFile[] =
    "# Title of the file\n"
    "Words for the readers, not for HELP.\n"
    "\n"
    "## GREET\n"
    "\n"
    "### Purpose\n"
    "\n"
    "Says hello to\n"
    "`someone`.\n"
    "\n"
    "A second paragraph with a [link](elsewhere.md).\n"
    "\n"
    "### Parameters\n"
    "\n"
    "- `name`: who is\n"
    "  greeted.\n"
    "- `/LOUD`, `/SOFT(level)`,\n"
    "  `/MUTE`: how.\n"
    "\n"
    "Also the [voice options](voice-parameters.md).\n"
    "\n"
    "#### More parameters\n"
    "\n"
    "- `/DEBUG`: traces **it**.\n"
    "\n"
    "### Function\n"
    "\n"
    "- first\n"
    "  step\n"
    "- second step\n"
    "\n"
    "### Example\n"
    "\n"
    "    GREET world /loud\n"
    "    GREET 'a b'\n"
    "\n"
    "## SECOND\n"
    "\n"
    "### Purpose\n"
    "\n"
    "Another.\n";

constexpr char cGroupFile[] =
    "# Voice options\n"
    "\n"
    "Words for the readers.\n"
    "\n"
    "## The ones used most\n"
    "\n"
    "- `/PITCH(p)`: how high.\n"
    "\n"
    "## Rare ones\n"
    "\n"
    "- `/ECHO`: again.\n";

TEST(HelpDoc, CommandsAndGroups) {
  SHELPDOCS s;
  HelpDocParse("cmds.md", cCmdFile, s);
  HelpDocParse("voice-parameters.md", cGroupFile, s);
  EXPECT_TRUE(s.cProblems.empty()) << s.cProblems.front();
  ASSERT_EQ(2u, s.lCmd.size());
  const SHELPCMD& c = s.lCmd[0];
  EXPECT_EQ("GREET", c.cName);
  EXPECT_EQ("cmds.md", c.cFile);
  ASSERT_EQ(2u, c.lPurpose.size());
  EXPECT_EQ("Says hello to someone.", c.lPurpose[0].cText);
  EXPECT_EQ("A second paragraph with a link.", c.lPurpose[1].cText);

  ASSERT_EQ(3u, c.lPar.size());
  EXPECT_EQ(std::vector<std::string>{"name"}, c.lPar[0].cNames);
  EXPECT_EQ("who is greeted.", c.lPar[0].cText);
  EXPECT_TRUE(c.lPar[0].bMain);
  const std::vector<std::string> cHow = {"LOUD", "SOFT", "MUTE"};
  EXPECT_EQ(cHow, c.lPar[1].cNames);
  EXPECT_EQ("/LOUD, /SOFT(level), /MUTE", c.lPar[1].cForm);
  EXPECT_EQ("how.", c.lPar[1].cText);
  EXPECT_EQ("traces it.", c.lPar[2].cText);
  EXPECT_FALSE(c.lPar[2].bMain) << "after More parameters";
  EXPECT_EQ(std::vector<std::string>{"voice-parameters"}, c.cGroups);
  ASSERT_EQ(1u, c.lParNotes.size());
  EXPECT_EQ("Also the voice options.", c.lParNotes[0].cText);

  ASSERT_EQ(2u, c.lFunction.size());
  EXPECT_EQ(SHELPPART::kItem, c.lFunction[0].eKind);
  EXPECT_EQ("first step", c.lFunction[0].cText);
  ASSERT_EQ(2u, c.lExample.size());
  EXPECT_EQ(SHELPPART::kCode, c.lExample[1].eKind);
  EXPECT_EQ("GREET 'a b'", c.lExample[1].cText);
  EXPECT_EQ("SECOND", s.lCmd[1].cName);
  EXPECT_TRUE(s.lCmd[1].lPar.empty());

  ASSERT_EQ(1u, s.lGroup.size());
  const SHELPGROUP& g = s.lGroup[0];
  EXPECT_EQ("voice-parameters", g.cName);
  EXPECT_EQ("Voice options", g.cTitle);
  ASSERT_EQ(2u, g.cSections.size());
  ASSERT_EQ(2u, g.lPar.size());
  EXPECT_EQ(0u, g.lPar[0].first);
  EXPECT_TRUE(g.lPar[0].second.bMain) << "the first section holds the main ones";
  EXPECT_EQ(1u, g.lPar[1].first);
  EXPECT_FALSE(g.lPar[1].second.bMain);
}

TEST(HelpDoc, LinesOffTheFormAreNamed) {
  struct Case {
    const char* cText;
    const char* cWant;  // the problem, after "x.md:"
  };
  const Case cCases[] = {
      {"## A\nwords first\n", "2: text outside a section"},
      {"## A\n### Usage\n", "2: unknown section: Usage"},
      {"## A\n### Parameters\n- `/X: text\n", "3: unclosed ` in an entry"},
      {"## A\n### Parameters\n- ``: text\n", "3: entry without a name"},
      {"## A\n### Parameters\n- `/X` `/Y`: text\n", "3: entry: expected"},
      {"### Purpose\n", "1: heading outside a command"},
      {"## A\n### Purpose\n##### Deep\n", "3: unknown heading"},
  };
  for (const Case& c : cCases) {
    SHELPDOCS s;
    HelpDocParse("x.md", c.cText, s);
    ASSERT_EQ(1u, s.cProblems.size()) << c.cText;
    EXPECT_EQ(0u, s.cProblems[0].find(std::string("x.md:") + c.cWant)) << s.cProblems[0];
  }
}

}  // namespace
}  // namespace hv
