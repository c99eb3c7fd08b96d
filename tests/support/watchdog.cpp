// The watchdog of support/watchdog.h: the child's standard error comes back
// through a pipe; between reads the parent looks at /proc/PID/statm.
#include "support/watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace hv::test {

namespace {

// Resident size of a process in bytes, 0 when it cannot be read.
std::size_t Resident(pid_t iPid) {
  std::ifstream f("/proc/" + std::to_string(iPid) + "/statm");
  std::size_t nSize = 0, nRes = 0;
  if (!(f >> nSize >> nRes)) return 0;
  return nRes * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

SWatched RunWatched(const std::function<int()>& fBody, std::size_t nMaxGrowth, int iSeconds) {
  SWatched s;
  int iErr[2];
  if (::pipe2(iErr, O_CLOEXEC) != 0) return s;
  std::fflush(nullptr);
  const pid_t iPid = ::fork();
  if (iPid < 0) {
    ::close(iErr[0]);
    ::close(iErr[1]);
    return s;
  }
  if (iPid == 0) {
    ::dup2(iErr[1], 2);
    int iRc = 125;
    try {
      iRc = fBody();
    } catch (...) {  // must not unwind into the test program's copy
    }
    std::fflush(nullptr);
    ::_exit(iRc & 0xFF);  // no exit handlers: they belong to the test program
  }
  ::close(iErr[1]);
  const std::size_t nBase = Resident(iPid);
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
  bool bOpen = true;
  int iStatus = 0;
  for (;;) {
    if (bOpen) {
      struct pollfd sFd = {iErr[0], POLLIN, 0};
      if (::poll(&sFd, 1, 5) > 0) {
        char cBuf[4096];
        const ssize_t n = ::read(iErr[0], cBuf, sizeof cBuf);
        if (n > 0) {
          s.cErr.append(cBuf, static_cast<std::size_t>(n));
        } else {
          bOpen = false;
        }
      }
    } else {
      ::usleep(5000);
    }
    if (::waitpid(iPid, &iStatus, WNOHANG) == iPid) break;
    const std::size_t nNow = Resident(iPid);
    s.bMemory = nNow > nBase && nNow - nBase > nMaxGrowth;
    s.bTime = std::chrono::steady_clock::now() > tEnd;
    if (s.bMemory || s.bTime) {
      ::kill(iPid, SIGKILL);
      ::waitpid(iPid, &iStatus, 0);
      break;
    }
  }
  // What the child wrote before it ended.
  for (char cBuf[4096]; bOpen;) {
    const ssize_t n = ::read(iErr[0], cBuf, sizeof cBuf);
    if (n <= 0) break;
    s.cErr.append(cBuf, static_cast<std::size_t>(n));
  }
  ::close(iErr[0]);
  if (!s.bMemory && !s.bTime && WIFEXITED(iStatus)) s.iExit = WEXITSTATUS(iStatus);
  return s;
}

}  // namespace hv::test
