// The one line a module's message routine prints for a status (the plot
// program's HVerrmsg, the fit's fitemsg): each module keeps its own table
// of texts, the form of the line is shared.
#pragma once

#include <span>
#include <string_view>

namespace hv {

// Prints the line for iCode about cSubject on stderr: nothing for 0; for -1
// "<SYS>" with the system's text of errno (nothing when errno is 0); for
// -index inside the table "<E>" with its text; for any other code "<E>"
// with the table's text 0 ("unknown error") and the code. Bold on a
// terminal. errno is left as it was.
void ModuleMsg(std::string_view cSubject, int iCode, std::span<const char* const> cTable);
// The same "<E>" line with a text made by the caller (a message that names
// a file and a place in it).
void ModuleMsgText(std::string_view cSubject, std::string_view cText);

// Every routine that prints an error line ("<E>", "<SYS>") counts it here,
// so that a session can tell at its end whether a command failed (EXIT and
// QUIT with /STATUS turn that into the exit code). Warnings do not count.
void MsgNoteError();
// The error lines counted so far.
long MsgErrorCount();
// Counts cLine when it is an error line.
void MsgNoteLine(std::string_view cLine);

}  // namespace hv
