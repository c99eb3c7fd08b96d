// The plot file fuzz target's seeds and kept inputs, replayed through the
// target's own entry: every read either succeeds or fails with a message,
// and a failed read leaves the session as it was (here: empty). The same for
// the H: column builder's target, whose inputs ask for huge counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cmd/cmd_fixture.h"
#include "fuzz/h1block_entry.h"
#include "fuzz/plotfile_entry.h"
#include "fuzz/regress_files.h"
#include "support/watchdog.h"

namespace hv {
namespace {

class PlotFileRegress : public test::CmdRuntime {
 protected:
  void SetUp() override {
    CmdRuntime::SetUp();
    cOldCwd = std::filesystem::current_path();
    std::filesystem::current_path(cDir);
    ASSERT_EQ(0, fuzz::PlotFileSetup());
  }
  void TearDown() override {
    (void)HVclean(0);
    HVParFree();
    std::filesystem::current_path(cOldCwd);
    CmdRuntime::TearDown();
  }
  std::filesystem::path cOldCwd;
};

TEST_F(PlotFileRegress, Inputs) {
  auto lIn = fuzz::RegressInputs("../corpus/plotfile");
  ASSERT_FALSE(lIn.empty()) << "tests/fuzz/corpus/plotfile not found";
  for (auto& s : fuzz::RegressInputs("plotfile")) lIn.push_back(s);
  for (const auto& [cName, cData] : lIn) {
    (void)HVclean(0);
    test::StdinFeed sIn("");
    test::FdCapture sErr(2);
    const int iRc = fuzz::PlotFileEntry(fuzz::Bytes(cData), cData.size());
    const std::string cText = sErr.Text();
    if (iRc == 0) continue;
    EXPECT_TRUE(cText.find("<E> ") != std::string::npos ||
                cText.find("<SYS> ") != std::string::npos)
        << cName << "\n"
        << cText;
    EXPECT_TRUE(sHV.lH1.empty() && sHV.lH2.empty() && sHV.lVar.empty()) << cName;
  }
}

class H1BlockRegress : public test::CmdRuntime {
 protected:
  void SetUp() override {
    CmdRuntime::SetUp();
    fuzz::H1BlockSetup();
  }
  void TearDown() override {
    (void)HVclean(0);
    CmdRuntime::TearDown();
  }
};

// Several kept inputs once took all the memory or ran for many minutes (a
// build quadratic in the columns): each runs in a child under a memory and
// time watchdog, must end there, and a refused block says why.
TEST_F(H1BlockRegress, Inputs) {
  auto lIn = fuzz::RegressInputs("../corpus/h1block");
  ASSERT_FALSE(lIn.empty()) << "tests/fuzz/corpus/h1block not found";
  const std::size_t nSeeds = lIn.size();
  for (auto& s : fuzz::RegressInputs("h1block")) lIn.push_back(s);
  ASSERT_GT(lIn.size(), nSeeds) << "tests/fuzz/regress/h1block not found";
  for (const auto& [cName, cData] : lIn) {
    const test::SWatched s = test::RunWatched(
        [&] {
          test::StdinFeed sIn("");
          return fuzz::H1BlockEntry(fuzz::Bytes(cData), cData.size()) == 0 ? 0 : 1;
        },
        std::size_t{1} << 30, 30);
    EXPECT_FALSE(s.bMemory) << cName;
    EXPECT_FALSE(s.bTime) << cName;
    EXPECT_TRUE(s.iExit == 0 || s.iExit == 1) << cName << " " << s.iExit << "\n"
                                              << s.cErr.substr(0, 300);
    if (s.iExit == 1) {
      EXPECT_TRUE(s.cErr.find("<E> ") != std::string::npos ||
                  s.cErr.find("<SYS> ") != std::string::npos)
          << cName << "\n"
          << s.cErr.substr(0, 300);
    }
  }
}

}  // namespace
}  // namespace hv
