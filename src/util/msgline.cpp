// The shared form of the modules' message lines.
#include "util/msgline.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hv {

namespace {
long nErrors = 0;
}  // namespace

void MsgNoteError() { ++nErrors; }

long MsgErrorCount() { return nErrors; }

void MsgNoteLine(std::string_view cLine) {
  if (cLine.starts_with("\x1b[1m")) cLine.remove_prefix(4);
  if (cLine.starts_with("<E>") || cLine.starts_with("<SYS>")) MsgNoteError();
}

void ModuleMsg(std::string_view cSubject, int iCode, std::span<const char* const> cTable) {
  const int iErrno = errno;
  if (iCode == 0) return;
  const int nSub = static_cast<int>(cSubject.size());
  const char* cSub = cSubject.data();
  const bool bBold = ::isatty(2) != 0;
  const char* cOn = bBold ? "\x1b[1m" : "";
  const char* cOff = bBold ? "\x1b[0m" : "";
  const long iIdx = iCode < 0 && -static_cast<long>(iCode) < static_cast<long>(cTable.size())
                        ? -static_cast<long>(iCode)
                        : 0;
  if (iIdx == 1) {
    if (iErrno != 0) {
      MsgNoteError();
      std::fprintf(stderr, "%s<SYS> %.*s: %s%s\n", cOn, nSub, cSub, std::strerror(iErrno), cOff);
      std::fflush(stderr);
    }
  } else if (iIdx != 0) {
    MsgNoteError();
    std::fprintf(stderr, "%s<E> %.*s: %s%s\n", cOn, nSub, cSub, cTable[iIdx], cOff);
  } else {
    MsgNoteError();
    std::fprintf(stderr, "%s<E> %.*s: %s %d%s\n", cOn, nSub, cSub, cTable[0], iCode, cOff);
  }
  errno = iErrno;
}

void ModuleMsgText(std::string_view cSubject, std::string_view cText) {
  const int iErrno = errno;
  const bool bBold = ::isatty(2) != 0;
  std::fprintf(stderr, "%s<E> %.*s: %.*s%s\n", bBold ? "\x1b[1m" : "",
               static_cast<int>(cSubject.size()), cSubject.data(), static_cast<int>(cText.size()),
               cText.data(), bBold ? "\x1b[0m" : "");
  errno = iErrno;
}

}  // namespace hv
