// The protocol routine, the protocol file's life and the questions put to the
// user. Terminal output here uses unbuffered writes so that it keeps its
// order with the line editor's output and the protocol.
#include "cmd/prtcl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "util/files.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

SPRTCL sPrtcl;

namespace {

PrtclReadHook pBeforeRead = nullptr;

// Numbered names tried for a kept protocol within one second.
constexpr int kPrtclNames = 1000;

// One byte of standard input: 1 read, 0 end of input or error. The hook runs
// before every read, so a signal that ends the session ends it here, before
// the question gets an answer.
int ReadByte(char& c) {
  for (;;) {
    if (pBeforeRead != nullptr) pBeforeRead();
    ssize_t n = ::read(0, &c, 1);
    if (n == 1) return 1;
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

// Write lock on the whole protocol file, released on destruction.
class ProtLock {
 public:
  explicit ProtLock(int iFd) : iLockFd(iFd) { Set(F_WRLCK); }
  ~ProtLock() { Set(F_UNLCK); }
  ProtLock(const ProtLock&) = delete;
  ProtLock& operator=(const ProtLock&) = delete;

 private:
  void Set(short iType) {
    struct flock sLk {};
    sLk.l_type = iType;
    sLk.l_whence = SEEK_SET;
    while (::fcntl(iLockFd, F_SETLKW, &sLk) < 0 && errno == EINTR) {
    }
  }
  int iLockFd;
};

}  // namespace

// The local time in the fixed 24-character form plus newline, such as
// "Mon Sep 30 23:49:10 2019\n".
std::string CmdTimeText() {
  std::time_t t = std::time(nullptr);
  struct tm sTm {};
  localtime_r(&t, &sTm);
  static constexpr const char* cDay[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* cMon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char cBuf[64];
  std::snprintf(cBuf, sizeof cBuf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", cDay[sTm.tm_wday % 7],
                cMon[sTm.tm_mon % 12], sTm.tm_mday, sTm.tm_hour, sTm.tm_min, sTm.tm_sec,
                1900 + sTm.tm_year);
  return cBuf;
}

void PrtclOpen(int iFlags) {
  TraceScope sTr("prtcl(PrtclOpen)", iFlags);
  sPrtcl = SPRTCL{};
  const char* cTmp = std::getenv("TMPDIR");
  std::string cPath = (cTmp != nullptr && *cTmp != '\0') ? cTmp : "/tmp";
  cPath += "/hvprotXXXXXX";
  std::vector<char> cName(cPath.begin(), cPath.end());
  cName.push_back('\0');
  int iFd = ::mkostemp(cName.data(), O_CLOEXEC);
  if (iFd < 0) return;
  ::fchmod(iFd, 0600);
  sPrtcl.iFd = iFd;
  sPrtcl.cPath = cName.data();
}

int PrtclClose(bool bKeep, int iFlags) {
  TraceScope sTr("prtcl(PrtclClose)", iFlags);
  if (sPrtcl.iFd < 0) return 0;
  ::close(sPrtcl.iFd);
  sPrtcl.iFd = -1;
  int iRc = 0;
  if (bKeep) {
    std::string cStem = CmdTimeText();
    cStem.pop_back();
    for (char& c : cStem)
      if (c == ':' || c == ' ') c = '.';
    // Sessions that end in the same second, such as a batch of them in one
    // directory, each keep their own protocol: the name is taken by creating
    // it, and a name taken already gets a number.
    std::string cName;
    for (int i = 0; i < kPrtclNames; ++i) {
      cName = cStem + (i == 0 ? std::string() : "." + std::to_string(i)) + ".prot";
      const int iFd = ::open(cName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (iFd >= 0) {
        ::close(iFd);
        break;
      }
      if (errno != EEXIST || i + 1 == kPrtclNames) {
        cName.clear();
        break;
      }
    }
    iRc = cName.empty() ? -1 : MoveFile(sPrtcl.cPath.c_str(), cName.c_str());
    if (iRc != 0) {
      // The caller reports the failure; the protocol stays where it is.
      const int iErrno = errno;
      if (!cName.empty()) ::unlink(cName.c_str());
      std::fprintf(stderr, "<I> protocol: the session stays in %s\n", sPrtcl.cPath.c_str());
      errno = iErrno;
    } else {
      char* cCwd = ::getcwd(nullptr, 0);
      const std::string cWhere = cCwd != nullptr ? std::string(cCwd) + "/" + cName : cName;
      std::free(cCwd);
      std::fprintf(stderr, "<I> protocol: kept in %s (EXEC runs it again)\n", cWhere.c_str());
    }
  } else {
    ::unlink(sPrtcl.cPath.c_str());
  }
  sPrtcl.cPath.clear();
  return iRc;
}

void _prtcl(std::string_view cText, int iLevel) {
  if (cText.empty()) return;
  if ((iLevel & kPrtTerm) != 0) {
    std::fflush(stdout);
    std::string cOut(cText);
    cOut += '\n';
    (void)WriteAll(1, cOut);
  }
  if ((iLevel & kPrtFile) != 0 && sPrtcl.iFd >= 0) {
    std::string cEntry;
    if ((iLevel & kPrtNoStamp) == 0) cEntry += "* " + CmdTimeText();
    // Every line of the text is marked, not only its first: a listing of
    // several lines stays a comment when the protocol runs as a script. A
    // newline that ends the text starts no further line to mark.
    const std::string_view cMark = (iLevel & kPrtNoPrefix) == 0 ? "* " : "";
    for (std::size_t i = 0; i < cText.size();) {
      const std::size_t j = std::min(cText.find('\n', i), cText.size());
      cEntry.append(cMark).append(cText.substr(i, j - i)).push_back('\n');
      i = j + 1;
    }
    if (cText.back() == '\n') cEntry += '\n';
    ProtLock sLock(sPrtcl.iFd);
    (void)WriteAll(sPrtcl.iFd, cEntry);
  }
}

int _pyes(const char* cQuestion) {
  std::string cAsk = cQuestion != nullptr ? cQuestion : "";
  cAsk += " (y/n)? ";
  std::fflush(stdout);
  for (;;) {
    (void)WriteAll(1, cAsk);
    enum { kNone, kAfterY, kAfterN } iState = kNone;
    bool bInvalid = false;
    while (!bInvalid) {
      char c = 0;
      if (ReadByte(c) == 0) return iState == kAfterN ? 0 : 1;
      if (IsBlank(c)) continue;
      if (c == '\n') return iState == kAfterN ? 0 : 1;
      if (iState == kNone && (c == 'y' || c == 'Y')) {
        iState = kAfterY;
      } else if (iState == kNone && (c == 'n' || c == 'N')) {
        iState = kAfterN;
      } else {
        bInvalid = true;
      }
    }
    // Drop the rest of the line and ask again; end of input means yes.
    for (char c = 0; c != '\n';)
      if (ReadByte(c) == 0) return 1;
  }
}

void PrtclSetReadHook(PrtclReadHook pHook) { pBeforeRead = pHook; }

int _pcv(const char* cQuestion, char* cBuf, int nLen) {
  if (cQuestion == nullptr || cBuf == nullptr) return -1;
  std::fflush(stdout);
  (void)WriteAll(1, std::string(cQuestion) + " : ");
  int n = 0;
  char c = 0;
  while (ReadByte(c) == 1 && c != '\n')
    if (n < nLen) cBuf[n++] = c;
  if (n < nLen) cBuf[n] = '\0';
  return 0;
}

int _systso() { return ::isatty(0) ? 1 : 0; }

}  // namespace hv
