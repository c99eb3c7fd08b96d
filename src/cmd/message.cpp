// The runtime's error record and its message line: bold on a terminal,
// also into the protocol.
#include "cmd/message.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmd/cmd.h"
#include "util/msgline.h"

namespace hv {

int _cmderrInit(SCMDERR* pErr, int iFlags) {
  (void)iFlags;
  if (pErr == nullptr) return CmdErr(kCmdErrAddress);
  *pErr = SCMDERR{};
  return 0;
}

int _cmderrMsg(SCMDERR* pErr, int iFlags) {
  (void)iFlags;
  if (pErr == nullptr) return CmdErr(kCmdErrAddress);
  int iErrno = errno;
  const char* cTag = (pErr->sev & 0x40000000u) != 0   ? "<W>"
                     : (pErr->sev & 0x80000000u) != 0 ? "<E>"
                                                      : "";
  std::string cSubject = pErr->msg != nullptr ? pErr->msg : "";
  std::string cLine;
  bool bSys = pErr->rc == kCmdErrSystem;
  if (bSys)
    cLine = "<SYS> " + cSubject + ": " + (iErrno != 0 ? std::strerror(iErrno) : "unknown error");
  else
    cLine = std::string(cTag) + " " + cSubject + ": " + (pErr->err != nullptr ? pErr->err : "");
  if (::isatty(2)) {
    std::fprintf(stderr, "%c[1m%s%c[0m\n", 27, cLine.c_str(), 27);
  } else {
    std::fprintf(stderr, "%s\n", cLine.c_str());
    if (bSys) std::fflush(stderr);
  }
  _prtcl(cLine, kPrtFile);
  MsgNoteLine(cLine);
  errno = iErrno;
  return 0;
}

void CmdInfo(std::string_view cSubject, std::string_view cText) {
  std::string cLine = "<I> ";
  cLine += cSubject;
  cLine += ": ";
  cLine += cText;
  std::fprintf(stderr, "%s\n", cLine.c_str());
  _prtcl(cLine, kPrtFile);
}

void CmdClickInfo(std::string_view cCmd, std::string_view cWhat) {
  std::string cLine = "<I> ";
  cLine += cCmd;
  cLine += ": in the plot window, click ";
  cLine += cWhat;
  cLine += " with the left mouse button; any other button stops";
  std::fprintf(stderr, "%s\n", cLine.c_str());
  std::fflush(stderr);
}

int _cmderrInspect(SCMDERR* pErr, int iFlags) {
  (void)iFlags;
  if (pErr == nullptr) return CmdErr(kCmdErrAddress);
  std::fprintf(stderr, "<D> SCMDERR=%lX\n",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pErr)));
  std::fprintf(stderr, "         rc=%d\n", pErr->rc);
  // Shown signed, so the default 0x80000000 prints as -2147483648.
  std::fprintf(stderr, "        sev=%d\n", static_cast<int>(pErr->sev));
  if (pErr->msg != nullptr) std::fprintf(stderr, "        msg=%s\n", pErr->msg);
  if (pErr->err != nullptr) std::fprintf(stderr, "        err=%s\n", pErr->err);
  return 0;
}

}  // namespace hv
