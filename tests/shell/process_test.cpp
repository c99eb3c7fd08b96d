// The real program as a process: the descriptors it is started with, the
// memory it cannot get and the signals that end it. Each case starts hv on
// pipes in a scratch directory, with its own TMPDIR, so that a temporary
// protocol left behind shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace hv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// hv on three pipes. fInChild runs in the child after the pipes are in
// place, just before exec (to close a descriptor or set a limit).
class HvProcess {
 public:
  ~HvProcess() {
    if (iPid > 0) {
      ::kill(iPid, SIGKILL);
      ::waitpid(iPid, nullptr, 0);
    }
    for (int i : {iIn, iOut, iErr})
      if (i >= 0) ::close(i);
  }

  bool Start(
      const std::string& cBinary, const fs::path& cRoot,
      const std::function<void()>& fInChild = [] {}) {
    int iP[3][2];
    for (auto& p : iP)
      if (::pipe2(p, O_CLOEXEC) != 0) return false;
    iPid = ::fork();
    if (iPid == 0) {
      ::dup2(iP[0][0], 0);
      ::dup2(iP[1][1], 1);
      ::dup2(iP[2][1], 2);
      if (::chdir((cRoot / "work").c_str()) != 0) ::_exit(126);
      ::setenv("TMPDIR", (cRoot / "tmp").c_str(), 1);
      ::setenv("SHELL", "/bin/sh", 1);
      fInChild();
      ::execl(cBinary.c_str(), cBinary.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(iP[0][0]);
    ::close(iP[1][1]);
    ::close(iP[2][1]);
    iIn = iP[0][1];
    iOut = iP[1][0];
    iErr = iP[2][0];
    return iPid > 0;
  }

  bool Send(const std::string& c) {
    return ::write(iIn, c.data(), c.size()) == static_cast<ssize_t>(c.size());
  }
  void CloseInput() {
    ::close(iIn);
    iIn = -1;
  }

  // Collects output until cNeedle shows on standard output (bOut) or
  // standard error, or until both are closed or iTimeoutMs pass.
  bool WaitFor(const std::string& cNeedle, bool bOut, int iTimeoutMs = 20000) {
    const auto tEnd = Clock::now() + std::chrono::milliseconds(iTimeoutMs);
    for (;;) {
      if ((bOut ? cOut : cErr).find(cNeedle) != std::string::npos) return true;
      const auto nLeft =
          std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - Clock::now()).count();
      if (nLeft <= 0 || !ReadSome(static_cast<int>(nLeft))) return false;
    }
  }

  // Reads all output up to its end, then reaps the child: its exit code,
  // or -signal when a signal killed it.
  int Wait() {
    while (ReadSome(120000)) {
    }
    int iStatus = 0;
    ::waitpid(iPid, &iStatus, 0);
    iPid = -1;
    if (WIFSIGNALED(iStatus)) return -WTERMSIG(iStatus);
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1000;
  }

  pid_t Pid() const { return iPid; }
  std::string cOut, cErr;

 private:
  // false when both outputs are closed or nothing came in time.
  bool ReadSome(int iTimeoutMs) {
    struct pollfd sP[2] = {{iOut, POLLIN, 0}, {iErr, POLLIN, 0}};
    if (iOut < 0 && iErr < 0) return false;
    if (::poll(sP, 2, iTimeoutMs) <= 0) return false;
    char cBuf[4096];
    for (int k = 0; k < 2; ++k) {
      if (sP[k].revents == 0) continue;
      int& iFd = k == 0 ? iOut : iErr;
      ssize_t n = ::read(iFd, cBuf, sizeof cBuf);
      if (n > 0) {
        (k == 0 ? cOut : cErr).append(cBuf, static_cast<std::size_t>(n));
      } else {
        ::close(iFd);
        iFd = -1;
      }
    }
    return true;
  }

  pid_t iPid = -1;
  int iIn = -1, iOut = -1, iErr = -1;
};

class Process : public test::ProgramTest {
 protected:
  std::vector<std::string> TmpFiles() const {
    std::vector<std::string> c;
    for (const auto& e : fs::directory_iterator(cRoot / "tmp"))
      c.push_back(e.path().filename().string());
    return c;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

// Started with standard output or standard error closed, the program must
// not open its protocol there: prompts and messages would land in it.
TEST_F(Process, ClosedStandardDescriptorsAreNotTheProtocol) {
  for (int iClosed : {1, 2}) {
    HvProcess sHv;
    ASSERT_TRUE(sHv.Start(cBinary, cRoot, [iClosed] { ::close(iClosed); }));
    ASSERT_TRUE(sHv.Send("bogus\nexit\n"));
    sHv.CloseInput();
    EXPECT_EQ(0, sHv.Wait()) << iClosed;
    const std::vector<fs::path> cKept = Kept();
    ASSERT_EQ(1u, cKept.size()) << iClosed;
    const std::string cProt = Read(cKept[0]);
    // Every line is a "* " entry or the command that ran.
    std::istringstream sLines(cProt);
    int nMsg = 0;
    for (std::string c; std::getline(sLines, c);) {
      EXPECT_TRUE(c.rfind("* ", 0) == 0 || c == "exit") << iClosed << ": " << c << "\n" << cProt;
      if (c == "* <E> bogus: command not found or ambiguous") ++nMsg;
    }
    EXPECT_EQ(1, nMsg) << iClosed << "\n" << cProt;
    // The open one of the two still gets its share.
    if (iClosed == 1)
      EXPECT_NE(std::string::npos, sHv.cErr.find("Enter Command : ")) << sHv.cErr;
    else
      EXPECT_NE(std::string::npos, sHv.cOut.find("--- This is hv")) << sHv.cOut;
    fs::remove(cKept[0]);
  }
}

// SIGTERM and a closed terminal (SIGHUP) end the session like the end of
// input, with 128 + the signal: at the prompt, and once a command that was
// running when the signal came has finished.
TEST_F(Process, TerminatingSignalsRemoveTheTemporaryProtocol) {
  struct Case {
    int iSig;
    const char* cCommand;  // runs while the signal comes; empty: at the prompt
  };
  const Case cCases[] = {{SIGTERM, ""}, {SIGHUP, ""}, {SIGTERM, "SHELL echo started; sleep 1\n"}};
  for (const Case& c : cCases) {
    HvProcess sHv;
    ASSERT_TRUE(sHv.Start(cBinary, cRoot));
    ASSERT_TRUE(sHv.WaitFor("Enter Command : ", false)) << sHv.cErr;
    ASSERT_FALSE(TmpFiles().empty()) << "the temporary protocol exists";
    if (*c.cCommand != '\0') {
      ASSERT_TRUE(sHv.Send(c.cCommand));
      ASSERT_TRUE(sHv.WaitFor("started", true)) << sHv.cOut;
    }
    ASSERT_EQ(0, ::kill(sHv.Pid(), c.iSig));
    EXPECT_EQ(128 + c.iSig, sHv.Wait()) << c.iSig << " " << c.cCommand << sHv.cErr;
    EXPECT_TRUE(TmpFiles().empty()) << c.iSig << " " << c.cCommand;
    EXPECT_TRUE(Kept().empty());
  }
}

// A file that would grow past the file-size limit fails its write and is
// reported like a full disk; the signal the limit raises must not end the
// session halfway through a save, leaving the temporary file behind.
TEST_F(Process, FileSizeLimitFailsTheWriteNotTheSession) {
  const std::string cOld = "X(20000)\n* old\n1 2 3\n";
  std::ofstream(cRoot / "work" / "x.ipar") << cOld;
  HvProcess sHv;
  ASSERT_TRUE(sHv.Start(cBinary, cRoot, [] {
    struct rlimit sLim {};
    sLim.rlim_cur = sLim.rlim_max = 8192;
    ::setrlimit(RLIMIT_FSIZE, &sLim);
  }));
  ASSERT_TRUE(
      sHv.Send("IPARDCL X(20000) /TYPE(double)\n"
               "IPAR X /SAVE /PDS(.)\n"
               "IPARDCL Y /TYPE(long) /INIT(4) /LIST\n"));
  sHv.CloseInput();
  EXPECT_EQ(0, sHv.Wait()) << sHv.cErr;
  EXPECT_NE(std::string::npos, sHv.cErr.find("File too large")) << sHv.cErr;
  EXPECT_NE(std::string::npos, sHv.cOut.find("Y long 4")) << sHv.cOut;
  EXPECT_EQ(cOld, Read(cRoot / "work" / "x.ipar"));
  for (const auto& e : fs::directory_iterator(cRoot / "work"))
    EXPECT_FALSE(e.path().filename().string().starts_with("x.ipar.")) << e.path();
}

// A command that runs out of memory fails with the system's message; the
// session goes on. The program runs without the sanitizers here (their
// allocator ends the process on a failed allocation instead of throwing);
// the decoder's own test covers the sanitized build.
TEST_F(Process, OutOfMemoryEndsOnlyTheCommand) {
  // A script that calls itself with its argument four times over.
  std::ofstream(cRoot / "work" / "grow") << "CONTROL LEVEL(100)\nEXEC grow &1&1&1&1 /NOTERM\n";
  HvProcess sHv;
  ASSERT_TRUE(sHv.Start(HV_DEF_PLAIN_BINARY, cRoot, [] {
    struct rlimit sLim {};
    sLim.rlim_cur = sLim.rlim_max = 256u << 20;
    ::setrlimit(RLIMIT_AS, &sLim);
  }));
  ASSERT_TRUE(
      sHv.Send("EXEC grow &1 /NOTERM\n"
               "IPARDCL X(100000000) /TYPE(double)\n"
               "IPARDCL Y /TYPE(long) /INIT(4) /LIST\n"));
  sHv.CloseInput();
  EXPECT_EQ(0, sHv.Wait()) << sHv.cErr;
  EXPECT_NE(std::string::npos, sHv.cErr.find("<SYS> cmddec: Cannot allocate memory")) << sHv.cErr;
  EXPECT_NE(std::string::npos, sHv.cErr.find("<SYS> ipardcl: Cannot allocate memory")) << sHv.cErr;
  EXPECT_NE(std::string::npos, sHv.cOut.find("Y long 4")) << sHv.cOut;
}

// Sessions of a batch, all started at once in one directory and ending
// within the same second or so: each keeps its own protocol under its own
// name and says which, none leaves a temporary file, each output holds its
// own session's numbers, and EXIT /STATUS tells the sessions whose command
// failed (exit code 2) from the others (0).
TEST_F(Process, ConcurrentSessionsKeepApart) {
  constexpr int kSessions = 8;
  const fs::path cWork = cRoot / "work";
  std::vector<std::string> cInput(kSessions);
  for (int i = 1; i <= kSessions; ++i) {
    // A straight line of slope i through (0, 1).
    std::ofstream sData(cWork / ("s" + std::to_string(i) + ".plot"));
    sData << "H: x y d\n";
    for (int x = 0; x < 10; ++x) sData << x << " " << i * x + 1 << " 0.5\n";
    const std::string n = std::to_string(i);
    cInput[i - 1] = "gread s" + n + ".plot\ngdisp /device(s" + n + ".eps) /nodsname\n" +
                    "fpol 1\nFIT\nFRESULT /store(P)\nIPAR P /save /member(out" + n + ")\n" +
                    (i % 2 == 0 ? "" : "gread missing" + n + ".plot\n") + "exit /status\n";
  }
  std::vector<HvProcess> sHv(kSessions);
  for (HvProcess& h : sHv) ASSERT_TRUE(h.Start(cBinary, cRoot));
  for (int i = 0; i < kSessions; ++i) {
    ASSERT_TRUE(sHv[i].Send(cInput[i]));
    sHv[i].CloseInput();
  }
  std::vector<std::string> cNamed;
  for (int i = 1; i <= kSessions; ++i) {
    HvProcess& h = sHv[i - 1];
    EXPECT_EQ(i % 2 == 0 ? 0 : 2, h.Wait()) << i << h.cErr;
    const std::string cSay = "<I> protocol: kept in " + cWork.string() + "/";
    const std::size_t iSay = h.cErr.find(cSay);
    ASSERT_NE(std::string::npos, iSay) << i << h.cErr;
    const std::size_t iName = iSay + cSay.size();
    cNamed.push_back(h.cErr.substr(iName, h.cErr.find(' ', iName) - iName));
    // The protocol holds this session's commands and no other's.
    const std::string cProt = Read(cWork / cNamed.back());
    EXPECT_NE(std::string::npos, cProt.find("\ngread s" + std::to_string(i) + ".plot\n")) << cProt;
    for (int j = 1; j <= kSessions; ++j) {
      if (j != i) {
        EXPECT_EQ(std::string::npos, cProt.find("s" + std::to_string(j) + ".plot"));
      }
    }
    // Its own slope: the second row of P (value, errors) in outN.ipar.
    std::istringstream sOut(Read(cWork / ("out" + std::to_string(i) + ".ipar")));
    std::string cDecl, cComment;
    double dRow1[3] = {0, 0, 0}, dSlope = 0;
    sOut >> cDecl >> cComment >> cComment >> dRow1[0] >> dRow1[1] >> dRow1[2] >> dSlope;
    EXPECT_EQ("P(2,3)", cDecl) << i;
    EXPECT_NEAR(i, dSlope, 1e-6) << i;
    EXPECT_NEAR(1, dRow1[0], 1e-6) << i;
    EXPECT_NE(std::string::npos, Read(cWork / ("s" + std::to_string(i) + ".eps")).find("showpage"));
  }
  std::sort(cNamed.begin(), cNamed.end());
  EXPECT_EQ(cNamed.end(), std::unique(cNamed.begin(), cNamed.end())) << "one name each";
  EXPECT_EQ(static_cast<std::size_t>(kSessions), Kept().size());
  EXPECT_TRUE(TmpFiles().empty());
  // Nothing else is left in the directory: no temporary file of a write.
  for (const auto& e : fs::directory_iterator(cWork)) {
    const std::string f = e.path().filename().string();
    EXPECT_TRUE(f.ends_with(".plot") || f.ends_with(".eps") || f.ends_with(".ipar") ||
                f.ends_with(".prot"))
        << f;
  }
}

}  // namespace
}  // namespace hv
