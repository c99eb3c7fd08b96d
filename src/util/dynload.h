// Loading shared objects at run time, for user fit functions.
#pragma once

#include <memory>

namespace hv {

// Loads a shared object with every symbol resolved at once; a name without
// a "/" is the file in the working directory. The file must be a regular
// file that holds everything its ELF headers describe, so that a copy cut
// short is refused before the loader maps it. nullptr when the path is
// absent (EFAULT) or the object cannot be loaded (errno of the failed open,
// EISDIR for no regular file, ENOEXEC for a file cut short or no loadable
// object; dynerror() gives the text).
void* dynload(const char* cPath, int iFlags = 0);
// The address of a symbol, or nullptr (also for absent arguments).
void* dynsymbol(void* pLib, const char* cName, int iFlags = 0);
// Unloads; 0, or -1 for an absent library or a failure.
int dynunload(void* pLib, int iFlags = 0);
// The loader's text for the last failure, or nullptr.
const char* dynerror();

// Owns a loaded object and unloads it when it goes out of scope.
struct DynUnload {
  void operator()(void* pLib) const { (void)dynunload(pLib); }
};
using DynLib = std::unique_ptr<void, DynUnload>;

}  // namespace hv
