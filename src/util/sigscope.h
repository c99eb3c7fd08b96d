// Signal dispositions changed for a scope and put back on every way out:
// SIGPIPE ignored while writing into a child, SIGINT ignored while a line is
// typed, SIGINT and SIGQUIT left to an interactive shell.
#pragma once

#include <csignal>
#include <initializer_list>

namespace hv {

class SigIgnoreScope {
 public:
  explicit SigIgnoreScope(std::initializer_list<int> iSigs) {
    struct sigaction sIgn {};
    sIgn.sa_handler = SIG_IGN;
    sigemptyset(&sIgn.sa_mask);
    for (int iSig : iSigs) {
      if (nSaved_ == kMax) break;
      SAVED& s = sSaved_[nSaved_];
      if (::sigaction(iSig, &sIgn, &s.sOld) == 0) {
        s.iSig = iSig;
        ++nSaved_;
      }
    }
  }
  ~SigIgnoreScope() {
    while (nSaved_ > 0) {
      --nSaved_;
      ::sigaction(sSaved_[nSaved_].iSig, &sSaved_[nSaved_].sOld, nullptr);
    }
  }
  SigIgnoreScope(const SigIgnoreScope&) = delete;
  SigIgnoreScope& operator=(const SigIgnoreScope&) = delete;

 private:
  static constexpr int kMax = 4;
  struct SAVED {
    int iSig = 0;
    struct sigaction sOld {};
  };
  SAVED sSaved_[kMax];
  int nSaved_ = 0;
};

}  // namespace hv
