// The tutorial command of the plot program: which ghelp.exec it runs, and
// that the working directory is the same afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/program.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

class Tutorial : public test::ProgramTest {
 protected:
  void TearDown() override {
    ::unsetenv("HVTUT");
    ProgramTest::TearDown();
  }
  void Script(const fs::path& cDir, const std::string& cMark) {
    fs::create_directories(cDir);
    std::ofstream(cDir / "ghelp.exec") << "SHELL touch " << cMark << "\n";
  }
};

TEST_F(Tutorial, RunsTheScriptOfHvtutOrTheWorkingDirectory) {
  const fs::path cWork = cRoot / "work", cTut = cRoot / "tut";
  Script(cWork, "ran_in_work");
  Script(cTut, "ran_in_tut");

  EXPECT_EQ(0, RunPiped("gtutorial\nSHELL touch after\nquit\n"));
  EXPECT_TRUE(fs::exists(cWork / "ran_in_work"));
  EXPECT_TRUE(fs::exists(cWork / "after"));

  ::setenv("HVTUT", cTut.c_str(), 1);
  EXPECT_EQ(0, RunPiped("gtutorial\nSHELL touch back\nquit\n"));
  EXPECT_TRUE(fs::exists(cTut / "ran_in_tut"));
  EXPECT_TRUE(fs::exists(cWork / "back")) << "the working directory is restored";

  // A missing tutorial directory runs nothing, not even the working
  // directory's script.
  fs::remove(cWork / "ran_in_work");
  ::setenv("HVTUT", (cRoot / "nowhere").c_str(), 1);
  EXPECT_EQ(0, RunPiped("gtutorial\nquit\n"));
  EXPECT_FALSE(fs::exists(cWork / "ran_in_work"));
}

}  // namespace
}  // namespace hv
