// Writing a text into a user's file the way gsave does, shared with the fit
// results stored into files.
#pragma once

#include <string>
#include <string_view>

namespace hv {

// Writes cText (lines each ended by a zero byte, as a loaded text) to
// cTarget, compressed by its name. A file that is replaced keeps its
// permissions and first gets a backup in the working directory (its bare
// name, ".", its extension and ".hvbackup"); a backup that exists already
// blocks the write. The backup is removed once the new file is in place and
// stays when the write fails, which leaves the file as it was. Failures are
// reported with the file concerned as subject, or, given cLabel, with that
// as subject and the file on a line of its own. 0, or a negated kHvErr index.
[[nodiscard]] int HVSaveText(const std::string& cTarget, std::string_view cText, const char* cLabel,
                             int iFlags);

}  // namespace hv
