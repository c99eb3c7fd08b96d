// Starting outside programs directly, with an argument vector and chosen
// standard descriptors, and waiting for them. Nothing here goes through a
// shell, so a file name handed to a program is one argument whatever it holds.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <utility>

namespace hv {

// An owned file descriptor, closed when it goes out of scope.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int iFd) : iFd_(iFd) {}
  UniqueFd(UniqueFd&& o) noexcept : iFd_(o.Release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();  // keeps errno, so a failure reported before it stays

  int Get() const { return iFd_; }
  int Release() {
    int i = iFd_;
    iFd_ = -1;
    return i;
  }
  // Closes the descriptor held (if any) and takes iFd; returns close's result.
  int Reset(int iFd = -1);

 private:
  int iFd_ = -1;
};

// Makes a pipe whose both ends are closed on exec; 0 or -1 with errno.
int MakePipe(UniqueFd& sRead, UniqueFd& sWrite);

// A started child process. Waited for when it goes out of scope, so close the
// pipes that feed it first (declare them after the child).
class ChildProc {
 public:
  ChildProc() = default;
  ChildProc(const ChildProc&) = delete;
  ChildProc& operator=(const ChildProc&) = delete;
  ~ChildProc();  // waits, keeping errno

  // Starts cArgv[0], looked up on PATH, with cArgv as its arguments. The
  // child's standard input, output and error are dup'ed from iIn, iOut and
  // iErr; -1 connects that one to /dev/null. Signal dispositions and mask are
  // reset to their defaults in the child. iFd3, when not -1, becomes the
  // child's descriptor 3. 0, or -1 with errno (ENOENT when the program is not
  // found).
  [[nodiscard]] int Start(std::span<const std::string> cArgv, int iIn, int iOut, int iErr,
                          int iFd3 = -1, int iFlags = 0);
  // Waits for the child: its exit status 0..255, 128 + signal number when a
  // signal ended it, or -1 when no child runs.
  int Wait();
  pid_t Pid() const { return iPid_; }
  // The working directory Start gives the child; empty (the default) keeps
  // this process's.
  void SetDir(std::string cDir) { cDir_ = std::move(cDir); }

 private:
  pid_t iPid_ = -1;
  std::string cDir_;
};

}  // namespace hv
