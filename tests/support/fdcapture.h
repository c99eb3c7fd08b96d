// Capturing what a call writes to a descriptor, for the tests of every
// library.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace hv::test {

// Sends one descriptor into a temporary file while alive; Text() reads it.
class FdCapture {
 public:
  explicit FdCapture(int iFd) : iTarget(iFd) {
    std::fflush(nullptr);
    std::FILE* pTmp = std::tmpfile();
    iFile = ::dup(::fileno(pTmp));
    std::fclose(pTmp);
    iSaved = ::dup(iTarget);
    ::dup2(iFile, iTarget);
  }
  ~FdCapture() {
    Restore();
    ::close(iFile);
  }
  FdCapture(const FdCapture&) = delete;
  FdCapture& operator=(const FdCapture&) = delete;

  std::string Text() {
    Restore();
    std::string s;
    ::lseek(iFile, 0, SEEK_SET);
    char cBuf[4096];
    for (ssize_t n; (n = ::read(iFile, cBuf, sizeof cBuf)) > 0;) s.append(cBuf, n);
    return s;
  }

 private:
  void Restore() {
    if (iSaved < 0) return;
    std::fflush(nullptr);
    ::dup2(iSaved, iTarget);
    ::close(iSaved);
    iSaved = -1;
  }
  int iTarget;
  int iFile = -1;
  int iSaved = -1;
};

}  // namespace hv::test
