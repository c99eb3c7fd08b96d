// The message routine of the plot program: every handler of the plot
// program reports its failures through HVerrmsg with a negative code.
#pragma once

#include <string_view>

namespace hv {

// Prints the message for rc (0 or negative) about cSubject on stderr: the
// system's errno text for -1, the table text otherwise; nothing for 0.
void HVerrmsg(std::string_view cSubject, int iRc);

}  // namespace hv
