// The plot program's command table, registered at start-up after the
// built-in and fit commands, and the commands that live with it: gend,
// gfree, gexit, kill, gtest (accepted, without effect) and gtutorial.
#pragma once

#include <span>

namespace hv {

// Registers every plot command in table order. 0, the first registration
// error, or -1 when a completed definition cannot be made.
int HVcmds(int iFlags);

int HVend(std::span<void* const> pVal);
int HVfree(std::span<void* const> pVal);
int HVexit(std::span<void* const> pVal);
int HVkill(std::span<void* const> pVal);
int HVtest(std::span<void* const> pVal);
// Runs the tutorial script ghelp.exec of $HVTUT, or of the working
// directory when HVTUT is not set.
int HVtutor(std::span<void* const> pVal);

}  // namespace hv
