// The documentation HELP prints, against the real registry: the runtime,
// the fit and the plot commands registered as main does. Every command a
// user can type has its purpose and an example, every parameter a user sets
// its text, nothing is documented that does not exist, and every example
// line decodes with the real decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/helpdoc.h"
#include "fitcmd/fit.h"
#include "graphics/graphics.h"
#include "plot/hvfitcb.h"
#include "plot/hvsess.h"
#include "shell/hvcmds.h"
#include "util/strings.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

int nCalled = 0;
int Called(std::span<void* const>) {
  ++nCalled;
  return 0;
}

class Help : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char cTmpl[] = "/tmp/hvhelptestXXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(cTmpl));
    cDir = cTmpl;
    ::setenv("TMPDIR", cDir.c_str(), 1);
    HVInit();
    ASSERT_EQ(0, _cmdinit(0));
    ASSERT_EQ(0, _GInit(nullptr, 0));
    ASSERT_EQ(0, fitInit(0));
    hvFitInstall();
    ASSERT_EQ(0, HVcmds(0));
    HVParAlloc();
  }
  static void TearDownTestSuite() {
    (void)HVclean(0);
    HVParFree();
    (void)fitTerm(0);
    (void)_GTerm(_pGHd, 0);
    (void)_cmdterm(nullptr, 0);
    fs::remove_all(cDir);
  }
  static bool Visible(const SCMDITEM& s) { return (s.lflag & kItemHidden) == 0; }
  static bool UserSets(const SCMDITEM& s) { return s.alias.empty() && !s.cname.starts_with('$'); }
  // The names a command's documentation covers: its own entries and those of
  // its groups.
  static std::set<std::string> Covered(const SHELPCMD& d) {
    std::set<std::string> c;
    auto Add = [&](const SHELPPAR& p) {
      for (const std::string& n : p.cNames) c.insert(Upper(n));
    };
    for (const SHELPPAR& p : d.lPar) Add(p);
    for (const std::string& g : d.cGroups)
      if (const SHELPGROUP* pG = HelpGroupFind(g); pG != nullptr)
        for (const auto& [i, p] : pG->lPar) Add(p);
    return c;
  }
  static std::string Upper(std::string c) {
    for (char& ch : c) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return c;
  }
  static inline std::string cDir;
};

TEST_F(Help, TheSourcesFollowTheirForm) {
  EXPECT_GT(nHelpSrc, 4u);
  for (const std::string& c : HelpDocs().cProblems) ADD_FAILURE() << c;
}

TEST_F(Help, EveryCommandAndEveryParameterAUserSetsIsDocumented) {
  std::size_t nCommands = 0;
  for (const SCMDITEM& sCmd : sCMD.lCmds) {
    if (!Visible(sCmd) || !sCmd.alias.empty()) continue;
    ++nCommands;
    const SHELPCMD* pDoc = HelpDocFind(sCmd.cname);
    if (pDoc == nullptr) {
      ADD_FAILURE() << sCmd.cname << ": no documentation";
      continue;
    }
    EXPECT_FALSE(pDoc->lPurpose.empty()) << sCmd.cname << ": no purpose";
    const bool bCode = std::any_of(pDoc->lExample.begin(), pDoc->lExample.end(),
                                   [](const SHELPPART& p) { return p.eKind == SHELPPART::kCode; });
    EXPECT_TRUE(bCode) << sCmd.cname << ": no example";
    const std::set<std::string> cCovered = Covered(*pDoc);
    for (const SCMDITEM& sPar : sCmd.params) {
      if (UserSets(sPar)) {
        EXPECT_TRUE(cCovered.count(Upper(sPar.cname))) << sCmd.cname << " /" << sPar.cname;
      }
    }
    for (const std::string& g : pDoc->cGroups)
      EXPECT_NE(nullptr, HelpGroupFind(g)) << sCmd.cname << ": no group " << g;
  }
  EXPECT_GT(nCommands, 55u) << "the whole registry was there";
}

// Nothing is documented that cannot be typed: every documented command is
// registered and visible, and each of its entries names its parameters; a
// group entry names a parameter of a command that takes the group (HELP
// shows each command the entries it has).
TEST_F(Help, EverythingDocumentedExists) {
  std::set<std::string> cGroupsUsed;
  std::set<std::string> cGroupNames;  // "group:name" of a command that takes the group
  for (const SHELPCMD& d : HelpDocs().lCmd) {
    const auto it = std::find_if(sCMD.lCmds.begin(), sCMD.lCmds.end(),
                                 [&](const SCMDITEM& s) { return EqualNoCase(s.cname, d.cName); });
    if (it == sCMD.lCmds.end() || !Visible(*it) || !it->alias.empty()) {
      ADD_FAILURE() << d.cFile << ": " << d.cName << " is no command to type";
      continue;
    }
    std::set<std::string> cHas;
    for (const SCMDITEM& s : it->params) cHas.insert(Upper(s.cname));
    for (const SHELPPAR& p : d.lPar)
      for (const std::string& n : p.cNames)
        EXPECT_TRUE(cHas.count(Upper(n))) << d.cName << " has no parameter " << n;
    for (const std::string& g : d.cGroups) {
      cGroupsUsed.insert(g);
      const SHELPGROUP* pG = HelpGroupFind(g);
      if (pG == nullptr) continue;
      for (const auto& [i, p] : pG->lPar)
        for (const std::string& n : p.cNames)
          if (cHas.count(Upper(n))) cGroupNames.insert(g + ":" + Upper(n));
    }
  }
  for (const SHELPGROUP& g : HelpDocs().lGroup) {
    EXPECT_TRUE(cGroupsUsed.count(g.cName)) << g.cName << " is taken by no command";
    for (const auto& [i, p] : g.lPar)
      for (const std::string& n : p.cNames)
        EXPECT_TRUE(cGroupNames.count(g.cName + ":" + Upper(n)))
            << g.cName << ": no command that takes it has " << n;
  }
}

// Every command line of an example decodes: the command exists, and its
// values and options are accepted as typed. The handlers are replaced by a
// counter for this, so that nothing runs.
TEST_F(Help, EveryExampleLineDecodes) {
  std::vector<CmdHandler> pKept;
  for (SCMDITEM& s : sCMD.lCmds) {
    pKept.push_back(s.efct);
    if (s.efct != nullptr) s.efct = Called;
  }
  std::size_t nLines = 0;
  for (const SHELPCMD& d : HelpDocs().lCmd) {
    for (const SHELPPART& p : d.lExample) {
      if (p.eKind != SHELPPART::kCode) continue;
      ++nLines;
      nCalled = 0;
      testing::internal::CaptureStderr();
      const int iRc = _cmddec(p.cText.c_str(), kCmdDecQuiet);
      const std::string cErr = testing::internal::GetCapturedStderr();
      EXPECT_GE(iRc, 0) << d.cName << ": " << p.cText << "\n" << cErr;
      EXPECT_EQ(1, nCalled) << d.cName << ": " << p.cText << "\n" << cErr;
    }
  }
  auto it = pKept.begin();
  for (SCMDITEM& s : sCMD.lCmds) s.efct = *it++;
  EXPECT_GT(nLines, 100u);
}

}  // namespace
}  // namespace hv
