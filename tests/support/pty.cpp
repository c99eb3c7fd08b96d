// Pseudo-terminal test harness: forkpty for the terminal, a pipe for reports.
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace hv::test {
namespace {

using Clock = std::chrono::steady_clock;

// Drives a child through the master side of a pseudo-terminal. Fork or Spawn sets iMaster and
// iPid, and ReadSome then appends whatever the child prints to cOutput, which WaitFor searches.
// The waiting methods with a time limit fix a deadline on the steady clock and ask MsLeft for the
// rest, so many small reads cannot stretch the limit. ReadReport and Wait also read the terminal
// while they wait, since a child blocked on a full terminal would neither report nor end.
int MsLeft(Clock::time_point tEnd) {
  auto d = std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - Clock::now()).count();
  // Never negative, because poll takes a negative timeout as no limit.
  return d > 0 ? static_cast<int>(d) : 0;
}

}  // namespace

PtyProcess::~PtyProcess() {
  if (iPid > 0) {
    ::kill(iPid, SIGKILL);
    ::waitpid(iPid, nullptr, 0);
  }
  if (iMaster >= 0) ::close(iMaster);
  if (iReport >= 0) ::close(iReport);
}

bool PtyProcess::Fork(const std::function<int(int)>& fBody) {
  int iPipe[2];
  // Close-on-exec keeps a program started from fBody from inheriting the pipe and holding it open.
  if (::pipe2(iPipe, O_CLOEXEC) != 0) return false;
  pid_t p = ::forkpty(&iMaster, nullptr, nullptr, nullptr);
  if (p < 0) {
    ::close(iPipe[0]);
    ::close(iPipe[1]);
    return false;
  }
  if (p == 0) {
    ::close(iPipe[0]);
    int iRc = fBody(iPipe[1]);
    ::close(iPipe[1]);
    ::_exit(iRc);
  }
  ::close(iPipe[1]);
  iReport = iPipe[0];
  iPid = p;
  return true;
}

bool PtyProcess::Spawn(const std::vector<std::string>& cArgv) {
  if (cArgv.empty()) return false;
  std::vector<char*> pArgv;
  for (const std::string& c : cArgv) pArgv.push_back(const_cast<char*>(c.c_str()));
  pArgv.push_back(nullptr);
  pid_t p = ::forkpty(&iMaster, nullptr, nullptr, nullptr);
  if (p < 0) return false;
  if (p == 0) {
    ::execvp(pArgv[0], pArgv.data());
    ::_exit(127);
  }
  iPid = p;
  return true;
}

bool PtyProcess::Send(std::string_view cKeys) {
  // A write may take only part of the keys; the rest goes out in the next round.
  while (!cKeys.empty()) {
    ssize_t n = ::write(iMaster, cKeys.data(), cKeys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    cKeys.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool PtyProcess::ReadSome(int iTimeoutMs) {
  struct pollfd s = {iMaster, POLLIN, 0};
  if (::poll(&s, 1, iTimeoutMs) <= 0) return false;
  char cBuf[4096];
  ssize_t n = ::read(iMaster, cBuf, sizeof cBuf);
  if (n <= 0) return false;  // EIO once the slave side is closed
  cOutput.append(cBuf, static_cast<std::size_t>(n));
  return true;
}

bool PtyProcess::WaitFor(std::string_view cNeedle, int iTimeoutMs, std::size_t iFrom) {
  auto tEnd = Clock::now() + std::chrono::milliseconds(iTimeoutMs);
  while (true) {
    if (iFrom <= cOutput.size() && cOutput.find(cNeedle, iFrom) != std::string::npos) return true;
    int iLeft = MsLeft(tEnd);
    if (iLeft == 0 || !ReadSome(iLeft)) {
      return iFrom <= cOutput.size() && cOutput.find(cNeedle, iFrom) != std::string::npos;
    }
  }
}

void PtyProcess::Drain(int iQuietMs) {
  while (ReadSome(iQuietMs)) {
  }
}

bool PtyProcess::Attributes(struct termios& sOut) const {
  // On Linux the master side reports the settings of its slave.
  return ::tcgetattr(iMaster, &sOut) == 0;
}

bool PtyProcess::WaitForAttributes(const std::function<bool(const struct termios&)>& fCond,
                                   int iTimeoutMs) const {
  auto tEnd = Clock::now() + std::chrono::milliseconds(iTimeoutMs);
  // The condition is tested at least once, even with a timeout of 0.
  do {
    struct termios s;
    if (Attributes(s) && fCond(s)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (MsLeft(tEnd) > 0);
  return false;
}

bool PtyProcess::ReadReport(std::string& cLine, int iTimeoutMs) {
  auto tEnd = Clock::now() + std::chrono::milliseconds(iTimeoutMs);
  while (true) {
    // The buffer is searched before polling, since one read may bring several lines: after
    // "a\nb\n" this call returns "a" and the next one "b" without reading.
    if (std::size_t i = cReportBuf.find('\n'); i != std::string::npos) {
      cLine = cReportBuf.substr(0, i);
      cReportBuf.erase(0, i + 1);
      return true;
    }
    // Keep the terminal drained meanwhile, so that the child never blocks on
    // a full terminal buffer.
    struct pollfd s[2] = {{iReport, POLLIN, 0}, {iMaster, POLLIN, 0}};
    int iLeft = MsLeft(tEnd);
    if (iLeft == 0 || ::poll(s, 2, iLeft) <= 0) return false;
    if (s[1].revents & POLLIN) ReadSome(0);
    // A hangup counts too: bytes still in the pipe are read first, and only then does read return
    // 0 and end the call.
    if (s[0].revents & (POLLIN | POLLHUP)) {
      char cBuf[4096];
      ssize_t n = ::read(iReport, cBuf, sizeof cBuf);
      if (n <= 0) return false;
      cReportBuf.append(cBuf, static_cast<std::size_t>(n));
    }
  }
}

int PtyProcess::Wait(int iTimeoutMs) {
  if (iPid <= 0) return -1;
  auto tEnd = Clock::now() + std::chrono::milliseconds(iTimeoutMs);
  while (true) {
    int iStatus = 0;
    pid_t p = ::waitpid(iPid, &iStatus, WNOHANG);
    if (p == iPid) {
      // The child is reaped, so the destructor must not signal this number, which the system may
      // give to another process.
      iPid = -1;
      // Picks up what the child printed just before it ended.
      Drain(0);
      if (WIFEXITED(iStatus)) return WEXITSTATUS(iStatus);
      return 128 + WTERMSIG(iStatus);
    }
    if (MsLeft(tEnd) == 0) {
      ::kill(iPid, SIGKILL);
      ::waitpid(iPid, nullptr, 0);
      iPid = -1;
      return -1;
    }
    // After the child's last output ReadSome returns at once, so the pause keeps this loop from
    // spinning.
    if (!ReadSome(5)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace hv::test
