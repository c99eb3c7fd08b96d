// The conventions every module shares: the flag word passed as the last
// argument of each public function, its trace bit, and the one exception the
// program uses (an interrupt that abandons the running command).
#pragma once

#include <cstdio>
#include <stdexcept>

namespace hv {

// Bit 31 of the flag word: trace entry and exit of each function on stderr.
inline constexpr int kFlgTrace = static_cast<int>(0x80000000u);
// Bit 30: the caller reports the failure (graphics library and fit).
inline constexpr int kFlgQuiet = 0x40000000;

// Writes "<D> label....." on entry and "<D> label done" on every way out.
class TraceScope {
 public:
  TraceScope(const char* cLabel, int iFlags) : cName(cLabel), bOn((iFlags & kFlgTrace) != 0) {
    if (bOn) std::fprintf(stderr, "<D> %s.....\n", cName);
  }
  ~TraceScope() {
    if (bOn) std::fprintf(stderr, "<D> %s done\n", cName);
  }
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  const char* cName;
  bool bOn;
};

// Thrown at a poll point after the user answered "no" to "terminate session";
// caught by the main loop alone, which shows a new prompt.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("interrupted") {}
};

}  // namespace hv
