// Inputs that once broke the script fuzz target, replayed through the
// target's own entry code with the same restricted registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cmd/cmd.h"
#include "cmd/cmd_fixture.h"
#include "fuzz/regress_files.h"
#include "fuzz/script_entry.h"

namespace hv {
namespace {

std::size_t Count(const std::string& c, const std::string& cWhat) {
  std::size_t n = 0;
  for (std::size_t i = c.find(cWhat); i != std::string::npos; i = c.find(cWhat, i + 1)) ++n;
  return n;
}

class ScriptRegress : public test::CmdRuntime {
 protected:
  void SetUp() override {
    CmdRuntime::SetUp();
    cOldCwd = std::filesystem::current_path();
    std::filesystem::current_path(cDir);
    ASSERT_EQ(0, fuzz::ScriptSetup());
  }
  void TearDown() override {
    std::filesystem::current_path(cOldCwd);
    CmdRuntime::TearDown();
  }
  // Runs a script through the fuzz entry with stdin not a terminal.
  int Run(const std::string& cScript) {
    test::StdinFeed sIn("");
    test::FdCapture sOut(1), sErr(2);
    const int iRc = fuzz::ScriptEntry(fuzz::Bytes(cScript), cScript.size());
    cErr = sErr.Text();
    return iRc;
  }
  std::filesystem::path cOldCwd;
  std::string cErr;
};

TEST_F(ScriptRegress, KeptInputs) {
  const auto lIn = fuzz::RegressInputs("script");
  ASSERT_FALSE(lIn.empty()) << "tests/fuzz/regress/script not found";
  for (const auto& [cName, cData] : lIn) {
    (void)Run(cData);
    EXPECT_EQ(0, sCMD.iExecDepth) << cName;
    EXPECT_EQ(1u, Count(cErr, "exec command recursion depth exceeded")) << cName << cErr;
  }
}

// A script that calls itself stops at the hard nesting limit even when
// CONTROL LEVEL asked for more, and at the limit it set when that is lower.
// Every level counts its EXEC line as a statement.
TEST_F(ScriptRegress, NestingLimit) {
  struct Case {
    long iLevel;
    long nLevels;
  };
  const Case cCases[] = {{2147483647, 100}, {1000000, 100}, {100, 100}, {99, 99}, {3, 3}};
  for (const Case& c : cCases) {
    {
      std::FILE* p = std::fopen("s", "w");
      ASSERT_NE(nullptr, p);
      std::fprintf(p, "CONTROL LEVEL(%ld)\nEXEC s\n", c.iLevel);
      std::fclose(p);
    }
    sCMD.lStmtCount = 0;
    test::StdinFeed sIn("");
    test::FdCapture sOut(1), sErr(2);
    EXPECT_EQ(0, _cmddec("EXEC s /NOTERM", kCmdDecQuiet)) << c.iLevel;
    const std::string cText = sErr.Text();
    EXPECT_EQ(c.nLevels, sCMD.lStmtCount) << c.iLevel;
    EXPECT_EQ(0, sCMD.iExecDepth) << c.iLevel;
    EXPECT_EQ(1u, Count(cText, "exec command recursion depth exceeded")) << c.iLevel << cText;
  }
}

}  // namespace
}  // namespace hv
