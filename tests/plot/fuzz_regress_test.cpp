// The plot file fuzz target's seeds and kept inputs, replayed through the
// target's own entry: every read either succeeds or fails with a message,
// and a failed read leaves the session as it was (here: empty).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "cmd/cmd_fixture.h"
#include "fuzz/plotfile_entry.h"
#include "fuzz/regress_files.h"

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
        << cName << "\n" << cText;
    EXPECT_TRUE(sHV.lH1.empty() && sHV.lH2.empty() && sHV.lVar.empty()) << cName;
  }
}

}  // namespace
}  // namespace hv
