// A limit on the size of the files this process writes, for a scope: a
// write beyond it fails with EFBIG (SIGXFSZ is ignored meanwhile, so the
// process lives on), as on a full disk.
#pragma once

#include <sys/resource.h>

#include <csignal>

#include "util/sigscope.h"

namespace hv {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t nBytes) : sIgnore({SIGXFSZ}) {
    getrlimit(RLIMIT_FSIZE, &sOld);
    rlimit sNew = sOld;
    sNew.rlim_cur = nBytes;
    bSet = setrlimit(RLIMIT_FSIZE, &sNew) == 0;
  }
  ~FileSizeLimit() { Lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return bSet; }
  void Lift() {
    if (bSet) setrlimit(RLIMIT_FSIZE, &sOld);
    bSet = false;
  }

 private:
  SigIgnoreScope sIgnore;
  rlimit sOld{};
  bool bSet = false;
};

}  // namespace hv
