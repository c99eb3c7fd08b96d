// The seeds and kept inputs of the FDISPLAY/FLIKELIHOOD fuzz target,
// replayed through the target's own entry: each input runs in a child with
// a bounded time and address space (some once asked for gigabytes), ends
// there by itself and leaves the model as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cmd/cmd_fixture.h"
#include "fuzz/fitargs_entry.h"
#include "fuzz/regress_files.h"
#include "support/bounded.h"

namespace hv {
namespace {

class FitArgsRegress : public test::CmdRuntime {
 protected:
  void SetUp() override {
    CmdRuntime::SetUp();
    cOldCwd = std::filesystem::current_path();
    std::filesystem::current_path(cDir);
    _pGHd = nullptr;
    test::StdinFeed sIn("");
    test::FdCapture sOut(1), sErr(2);
    ASSERT_EQ(0, fuzz::FitArgsSetup());
  }
  void TearDown() override {
    (void)_GClsWdw("fz", 0);
    (void)fitTerm(0);
    _GTerm(_pGHd, 0);
    _pGHd = nullptr;
    std::filesystem::current_path(cOldCwd);
    CmdRuntime::TearDown();
  }
  std::filesystem::path cOldCwd;
};

TEST_F(FitArgsRegress, Inputs) {
  auto lIn = fuzz::RegressInputs("../corpus/fitargs");
  ASSERT_FALSE(lIn.empty()) << "tests/fuzz/corpus/fitargs not found";
  const auto lKept = fuzz::RegressInputs("fitargs");
  ASSERT_FALSE(lKept.empty()) << "tests/fuzz/regress/fitargs not found";
  lIn.insert(lIn.end(), lKept.begin(), lKept.end());
  for (const auto& [cName, cData] : lIn) {
    const test::SBounded s = test::RunBounded(
        [&] {
          test::StdinFeed sIn("");
          test::FdCapture sOut(1), sErr(2);
          return std::to_string(fuzz::FitArgsEntry(fuzz::Bytes(cData), cData.size()));
        },
        60, std::size_t{1} << 30);
    EXPECT_TRUE(s.bInTime) << cName;
    EXPECT_EQ(0, s.iStatus) << cName;
    EXPECT_EQ("0", s.cText) << cName << ": the model changed";
  }
}

}  // namespace
}  // namespace hv
