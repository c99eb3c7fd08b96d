// A fixture for tests of the real program (HV_BINARY): each test gets a fresh
// scratch directory with "work", the program's working directory, and "tmp",
// its TMPDIR, removed again afterwards. The program reads either a pipe or a
// pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pty.h"

namespace hv::test {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the program in work/ with cInput on a pipe as its standard input,
  // SHELL set to /bin/sh and standard error discarded; its standard output
  // comes back in cOut. The exit code, or -1 when it did not run or exit.
  int RunPiped(const std::string& cInput, std::string& cOut) const;
  // The same with standard error kept in cErr.
  int RunPiped(const std::string& cInput, std::string& cOut, std::string& cErr) const;
  // The same with standard output discarded.
  int RunPiped(const std::string& cInput) const;

  // Starts the program on the pseudo-terminal in work/ and waits for its
  // first prompt.
  void StartOnTerminal(PtyProcess& sPty) const;
  // Sends keys once cWait shows up after position iFrom; iFrom then points
  // past it.
  static void Answer(PtyProcess& sPty, const std::string& cWait, const std::string& cKeys,
                     std::size_t& iFrom);

  // The protocol files kept in work/ (*.prot).
  std::vector<std::filesystem::path> Kept() const;

  std::string cBinary;
  std::filesystem::path cRoot;

 private:
  int Run(const std::string& cInput, std::string& cOut, std::string* pErr) const;
};

}  // namespace hv::test
