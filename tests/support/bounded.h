// A call run in a child process with a bound on its wall-clock time and,
// when asked, on the address space it may add: for the commands that once
// ran for hours or filled gigabytes, so that such a fault fails its test
// instead of stalling or exhausting the machine. The child hands what the
// call returned back through a pipe.
#pragma once

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

namespace hv::test {

struct SBounded {
  bool bInTime = false;  // the child ended by itself within the time
  int iStatus = 0;       // its exit code, or minus the signal that ended it
  std::string cText;     // what the call returned
};

// Runs f in a child that gets nSeconds of wall-clock time and, for nMore
// above 0, an address-space limit of its present size plus nMore bytes.
inline SBounded RunBounded(const std::function<std::string()>& f, int nSeconds,
                           std::size_t nMore = 0) {
  SBounded s;
  int iPipe[2];
  if (::pipe(iPipe) != 0) return s;
  std::fflush(nullptr);
  const pid_t iPid = ::fork();
  if (iPid == 0) {
    ::close(iPipe[0]);
    if (nMore > 0) {
      // The sanitizers reserve terabytes of address space up front: the
      // limit counts from what the process holds already.
      unsigned long nPages = 0;
      if (std::FILE* p = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(p, "%lu", &nPages) != 1) nPages = 0;
        std::fclose(p);
      }
      struct rlimit sLim {};
      sLim.rlim_cur = sLim.rlim_max =
          static_cast<rlim_t>(nPages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + nMore;
      if (nPages == 0 || ::setrlimit(RLIMIT_AS, &sLim) != 0) ::_exit(125);
    }
    // Nothing may leave the child: the test program around it would run on.
    std::string c;
    try {
      c = f();
    } catch (const std::exception& x) {
      c = std::string("exception: ") + x.what();
    } catch (...) {
      c = "exception";
    }
    for (std::size_t i = 0; i < c.size();) {
      const ssize_t n = ::write(iPipe[1], c.data() + i, c.size() - i);
      if (n <= 0) break;
      i += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(iPipe[1]);
  if (iPid < 0) {
    ::close(iPipe[0]);
    return s;
  }
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
  bool bOpen = true;
  while (bOpen) {
    const auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
                           tEnd - std::chrono::steady_clock::now())
                           .count();
    if (nLeft <= 0) break;
    struct pollfd sP = {iPipe[0], POLLIN, 0};
    if (::poll(&sP, 1, static_cast<int>(nLeft)) <= 0) continue;
    char cBuf[4096];
    const ssize_t n = ::read(iPipe[0], cBuf, sizeof cBuf);
    if (n > 0)
      s.cText.append(cBuf, static_cast<std::size_t>(n));
    else
      bOpen = false;
  }
  ::close(iPipe[0]);
  int iStatus = 0;
  if (bOpen) {
    ::kill(iPid, SIGKILL);
    ::waitpid(iPid, &iStatus, 0);
    s.iStatus = -SIGKILL;
    return s;
  }
  ::waitpid(iPid, &iStatus, 0);
  s.bInTime = true;
  s.iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -WTERMSIG(iStatus);
  return s;
}

}  // namespace hv::test
