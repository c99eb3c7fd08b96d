// Helpers shared by the runtime's tests: capturing what a call writes to a
// descriptor (support/fdcapture.h), feeding standard input, and a fresh
// runtime per test with its protocol in a private temporary directory, also
// one that runs whole command lines.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/cmd.h"
#include "support/fdcapture.h"
#include "util/strings.h"

namespace hv::test {

// Makes standard input read the given bytes, then end of input.
class StdinFeed {
 public:
  explicit StdinFeed(const std::string& cInput) {
    int iPipe[2];
    EXPECT_EQ(0, ::pipe(iPipe));
    EXPECT_EQ(static_cast<ssize_t>(cInput.size()), ::write(iPipe[1], cInput.data(), cInput.size()));
    ::close(iPipe[1]);
    iSaved = ::dup(0);
    ::dup2(iPipe[0], 0);
    ::close(iPipe[0]);
  }
  ~StdinFeed() {
    ::dup2(iSaved, 0);
    ::close(iSaved);
  }
  StdinFeed(const StdinFeed&) = delete;
  StdinFeed& operator=(const StdinFeed&) = delete;

  // What is left unread on standard input.
  static std::string Rest() {
    std::string s;
    char c;
    while (::read(0, &c, 1) == 1) s += c;
    return s;
  }

 private:
  int iSaved = -1;
};

// A fresh runtime whose protocol lives in a private directory.
class CmdRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    char cTmpl[] = "/tmp/hvcmdtestXXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(cTmpl));
    cDir = cTmpl;
    const char* cOld = std::getenv("TMPDIR");
    if (cOld != nullptr) cOldTmp = cOld;
    bHadTmp = cOld != nullptr;
    ::setenv("TMPDIR", cDir.c_str(), 1);
    ASSERT_EQ(0, _cmdinit(0));
    ASSERT_GE(sPrtcl.iFd, 0);
  }
  void TearDown() override {
    (void)_cmdterm(nullptr, 0);
    if (bHadTmp)
      ::setenv("TMPDIR", cOldTmp.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    std::filesystem::remove_all(cDir);
  }
  static std::string Protocol() {
    std::ifstream f(sPrtcl.cPath);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::string cDir;
  std::string cOldTmp;
  bool bHadTmp = false;
};

// A runtime that decodes whole command lines as typed, with standard input
// at its end (so not a terminal); Run keeps what a line wrote to standard
// output and standard error in cOut and cErr.
class CmdLineRuntime : public CmdRuntime {
 protected:
  void Run(const std::string& cLine) {
    StdinFeed sIn("");
    FdCapture sOut(1), sErr(2);
    (void)_cmddec(cLine.c_str(), 0);
    cOut = sOut.Text();
    cErr = sErr.Text();
  }
  std::string cOut, cErr;
};

// Handlers read their arguments by index name. For a registered definition
// each name must name the parameter at that position of the parsed
// definition, and their count must be the command's argument count, so
// that a changed definition cannot shift a handler's arguments unnoticed.
struct ArgName {
  std::size_t iIdx;
  const char* cName;
};
inline void ExpectArgIndexes(std::string_view cDef, std::size_t nCount,
                             const std::vector<ArgName>& sArgs) {
  // The registry holds the parsed definition under the command's name.
  const std::string cName(cDef.substr(0, cDef.find_first_of(" (|/")));
  auto it = std::find_if(sCMD.lCmds.begin(), sCMD.lCmds.end(),
                         [&](const SCMDITEM& s) { return EqualNoCase(s.cname, cName); });
  ASSERT_NE(sCMD.lCmds.end(), it) << cName;
  std::vector<std::string> cArgs;  // what the handler gets, in order
  for (const SCMDITEM& sPar : it->params)
    if (sPar.alias.empty()) cArgs.push_back(sPar.cname);
  EXPECT_EQ(nCount, cArgs.size()) << cName;
  EXPECT_EQ(static_cast<std::size_t>(it->npar), cArgs.size()) << cName;
  EXPECT_EQ(nCount, sArgs.size()) << cName << ": every index is checked";
  for (const ArgName& a : sArgs) {
    ASSERT_LT(a.iIdx, cArgs.size()) << cName << " " << a.cName;
    EXPECT_TRUE(EqualNoCase(cArgs[a.iIdx], a.cName))
        << cName << " index " << a.iIdx << " is " << cArgs[a.iIdx] << ", not " << a.cName;
  }
}

}  // namespace hv::test
