// The real program under test, started on a pipe or a pseudo-terminal.
#include "support/program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace hv::test {

namespace fs = std::filesystem;

// Sets up a scratch tree, runs the binary that HV_BINARY names inside it, and reports exit code,
// output and leftover files. SetUp must succeed first, because the runs and Kept build their paths
// from cRoot. RunPiped hands over the whole input and reads the output to its end. StartOnTerminal
// and Answer hold a dialogue instead, in which the caller's iFrom carries the place reached in the
// output from one question to the next.
void ProgramTest::SetUp() {
  const char* c = std::getenv("HV_BINARY");
  ASSERT_NE(nullptr, c) << "HV_BINARY is not set";
  cBinary = c;
  char cTmpl[] = "/tmp/hvprogXXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(cTmpl));
  cRoot = cTmpl;
  fs::create_directory(cRoot / "work");
  fs::create_directory(cRoot / "tmp");
}

void ProgramTest::TearDown() {
  // cRoot is still empty when SetUp stopped before the directory was made; there is nothing to
  // remove then.
  if (!cRoot.empty()) fs::remove_all(cRoot);
}

int ProgramTest::RunPiped(const std::string& cInput, std::string& cOut) const {
  return Run(cInput, cOut, nullptr);
}

int ProgramTest::RunPiped(const std::string& cInput, std::string& cOut, std::string& cErr) const {
  return Run(cInput, cOut, &cErr);
}

// Standard error goes to a file beside work/ when it is kept, so that
// neither pipe can fill up while the other is read.
int ProgramTest::Run(const std::string& cInput, std::string& cOut, std::string* pErr) const {
  const fs::path cErrFile = cRoot / "stderr";
  int iIn[2], iOut[2];
  if (::pipe(iIn) != 0) return -1;
  if (::pipe(iOut) != 0) {
    ::close(iIn[0]);
    ::close(iIn[1]);
    return -1;
  }
  pid_t iPid = ::fork();
  if (iPid == 0) {
    ::dup2(iIn[0], 0);
    ::dup2(iOut[1], 1);
    int iErr = pErr != nullptr ? ::open(cErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                               : ::open("/dev/null", O_WRONLY);
    ::dup2(iErr, 2);
    if (iErr > 2) ::close(iErr);
    ::close(iIn[0]);
    ::close(iIn[1]);
    ::close(iOut[0]);
    ::close(iOut[1]);
    if (::chdir((cRoot / "work").c_str()) != 0) ::_exit(126);
    ::setenv("TMPDIR", (cRoot / "tmp").c_str(), 1);
    ::setenv("SHELL", "/bin/sh", 1);
    ::execl(cBinary.c_str(), cBinary.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(iIn[0]);
  ::close(iOut[1]);
  bool bWritten = iPid > 0 && ::write(iIn[1], cInput.data(), cInput.size()) ==
                                  static_cast<ssize_t>(cInput.size());
  ::close(iIn[1]);
  cOut.clear();
  char cBuf[4096];
  for (ssize_t n; (n = ::read(iOut[0], cBuf, sizeof cBuf)) > 0;)
    cOut.append(cBuf, static_cast<std::size_t>(n));
  ::close(iOut[0]);
  if (iPid < 0) return -1;
  int iStatus = 0;
  ::waitpid(iPid, &iStatus, 0);
  if (pErr != nullptr) {
    std::ifstream sErr(cErrFile, std::ios::binary);
    pErr->assign(std::istreambuf_iterator<char>(sErr), std::istreambuf_iterator<char>());
    sErr.close();
    fs::remove(cErrFile);
  }
  if (!bWritten) return -1;
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

int ProgramTest::RunPiped(const std::string& cInput) const {
  std::string cOut;
  return RunPiped(cInput, cOut);
}

void ProgramTest::StartOnTerminal(PtyProcess& sPty) const {
  // exec replaces the shell, so the process that sPty waits for is the program itself.
  std::string cCmd = "cd '" + (cRoot / "work").string() + "' && TMPDIR='" +
                     (cRoot / "tmp").string() + "' exec '" + cBinary + "'";
  ASSERT_TRUE(sPty.Spawn({"/bin/sh", "-c", cCmd}));
  ASSERT_TRUE(sPty.WaitFor("Enter Command : ", 10000)) << sPty.Output();
}

void ProgramTest::Answer(PtyProcess& sPty, const std::string& cWait, const std::string& cKeys,
                         std::size_t& iFrom) {
  ASSERT_TRUE(sPty.WaitFor(cWait, 10000, iFrom)) << "waiting for " << cWait << "\n"
                                                 << sPty.Output();
  // A prompt of 20 characters found at 40 moves iFrom to 60, so the next call cannot match it
  // again.
  iFrom = sPty.Output().find(cWait, iFrom) + cWait.size();
  ASSERT_TRUE(sPty.Send(cKeys));
}

std::vector<fs::path> ProgramTest::Kept() const {
  std::vector<fs::path> c;
  for (const auto& e : fs::directory_iterator(cRoot / "work"))
    if (e.path().extension() == ".prot") c.push_back(e.path());
  return c;
}

}  // namespace hv::test
