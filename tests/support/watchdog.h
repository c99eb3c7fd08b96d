// Runs a piece of a test in a child process under a watchdog, for tests of
// inputs that once made the program take all the memory or hang: a
// regression then fails the test instead of taking the machine down. The
// sanitizers' shadow memory rules out an address-space limit, so the
// watchdog reads the child's resident size instead and kills it when that
// grows past a bound, or when the time is up.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace hv::test {

struct SWatched {
  int iExit = -1;        // the body's result, -1 when it did not end normally
  bool bMemory = false;  // killed for its memory
  bool bTime = false;    // killed for its time
  std::string cErr;      // what it wrote to standard error
};

// fBody runs in a forked copy of the test (the state set up so far is
// there; nothing it changes comes back) and its result, 0 to 255, is the
// exit code (125 when it throws). Killed when its resident size grows by more than nMaxGrowth
// bytes or after iSeconds.
SWatched RunWatched(const std::function<int()>& fBody, std::size_t nMaxGrowth, int iSeconds);

}  // namespace hv::test
