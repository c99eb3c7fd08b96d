// The line editor of the prompt: character-at-a-time input with editing keys
// and a history of accepted lines. Everything it writes goes to stderr.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hv {

// Reads one line; the line without its newline, or nullopt at end of input.
std::optional<std::string> readline(std::string_view cPrompt);
// Records a copy of the text as the newest history entry.
void add_history(std::string_view cText);
// Restores the user's terminal settings if the editor left them changed.
void gnu_readline_ext_reset();

}  // namespace hv
