// Shared objects through the system's dynamic loader.
#include "util/dynload.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "util/trace.h"

namespace hv {

namespace {
std::string cLastError;  // the loader clears its own text when it is read
}  // namespace

void* dynload(const char* cPath, int iFlags) {
  TraceScope sTr("dynload(dynload)", iFlags);
  if (cPath == nullptr) {
    errno = EFAULT;
    return nullptr;
  }
  void* pLib = ::dlopen(cPath, RTLD_NOW | RTLD_LOCAL);
  if (pLib == nullptr) {
    const char* cErr = ::dlerror();
    cLastError = cErr != nullptr ? cErr : "";
    // The loader does not set errno reliably; tell a missing file from one
    // that is no object, so that callers can print a useful system message.
    struct stat sSt;
    if (::stat(cPath, &sSt) == 0) errno = ENOEXEC;
  }
  return pLib;
}

void* dynsymbol(void* pLib, const char* cName, int iFlags) {
  TraceScope sTr("dynload(dynsymbol)", iFlags);
  if (pLib == nullptr || cName == nullptr) {
    errno = EFAULT;
    return nullptr;
  }
  ::dlerror();
  void* p = ::dlsym(pLib, cName);
  if (p == nullptr) {
    const char* cErr = ::dlerror();
    cLastError = cErr != nullptr ? cErr : "";
  }
  return p;
}

int dynunload(void* pLib, int iFlags) {
  TraceScope sTr("dynload(dynunload)", iFlags);
  if (pLib == nullptr) {
    errno = EFAULT;
    return -1;
  }
  if (::dlclose(pLib) != 0) {
    const char* cErr = ::dlerror();
    cLastError = cErr != nullptr ? cErr : "";
    return -1;
  }
  return 0;
}

const char* dynerror() { return cLastError.empty() ? nullptr : cLastError.c_str(); }

}  // namespace hv
