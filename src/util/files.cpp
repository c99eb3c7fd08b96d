// Loading and writing the program's text files, file names, moving files and
// keyword values. The compressors are outside programs started directly by
// posix_spawnp; the file name is always one argument of their own.
#include "util/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "util/sigscope.h"
#include "util/spawn.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {

namespace {

constexpr std::size_t kChunk = 1 << 16;

// The name as a program argument: a relative name that begins with "-" gets
// "./" in front, so that no program takes it for an option.
std::string ArgPath(const char* cPath) {
  if (cPath[0] == '-') return std::string("./") + cPath;
  return cPath;
}

// Zeroes every line end, closes a last line that has none and sets the end
// mark. The block has room for two bytes after the nLen bytes of text.
// Returns the size of the loaded text, the end mark included.
std::size_t TxtFinish(char* p, std::size_t nLen) {
  for (std::size_t i = 0; i < nLen; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    p[i] = (c == '\n' || c == '\r' || c == 0x1A) ? '\0' : static_cast<char>(c);
  }
  if (nLen > 0 && p[nLen - 1] != '\0') p[nLen++] = '\0';
  p[nLen] = static_cast<char>(kTxtEnd);
  return nLen + 1;
}

// The lines of a loaded text without its end mark: a 0xFF is the mark only
// when it is the last byte and follows a zero byte or stands alone.
std::string_view TxtBody(std::string_view cText) {
  if (!cText.empty() && static_cast<unsigned char>(cText.back()) == kTxtEnd &&
      (cText.size() == 1 || cText[cText.size() - 2] == '\0'))
    cText.remove_suffix(1);
  return cText;
}

// A block for nLen bytes of text and two more. A large one is aligned to and
// asks for huge pages: every fresh 4 KiB page costs a fault when the file is
// read into it, and on a virtual machine those faults cost more than the read.
TxtBlock TxtAlloc(std::size_t nLen) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  const std::size_t nSize = nLen + 2;
  char* p;
  if (nSize >= 2 * kHuge) {
    const std::size_t nRound = (nSize + kHuge - 1) / kHuge * kHuge;
    p = static_cast<char*>(std::aligned_alloc(kHuge, nRound));
    if (p != nullptr) (void)::madvise(p, nRound, MADV_HUGEPAGE);
  } else {
    p = static_cast<char*>(std::malloc(nSize));
  }
  if (p == nullptr) errno = ENOMEM;
  return TxtBlock(p);
}

}  // namespace

int WriteAll(int iFd, const char* p, std::size_t nLen, int iFlags) {
  (void)iFlags;
  while (nLen > 0) {
    ssize_t n = ::write(iFd, p, nLen);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    p += n;
    nLen -= static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

// Writes lines with newlines for their zero bytes; a last line without one
// gets its newline too.
int WriteLines(int iFd, std::string_view cLines) {
  std::array<char, kChunk> cBuf;
  const bool bOpenEnd = !cLines.empty() && cLines.back() != '\0';
  while (!cLines.empty()) {
    const std::size_t n = std::min(cLines.size(), cBuf.size());
    for (std::size_t i = 0; i < n; ++i) cBuf[i] = cLines[i] == '\0' ? '\n' : cLines[i];
    if (WriteAll(iFd, cBuf.data(), n) != 0) return -1;
    cLines.remove_prefix(n);
  }
  return bOpenEnd ? WriteAll(iFd, std::string_view("\n")) : 0;
}

// unzip takes its archive name as a wildcard pattern, so "a[1].zip" would
// read "a1.zip". Such a name is handed over as the already opened descriptor 3.
bool HasWildcard(const char* cPath) { return std::strpbrk(cPath, "*?[]\\") != nullptr; }

std::string ZipArchiveArg(const char* cPath) {
  return HasWildcard(cPath) ? std::string("/dev/fd/3") : ArgPath(cPath);
}

// A member name as an unzip pattern that matches only that name: wildcard
// characters and a leading "-" (which would read as an option) are escaped.
std::string ZipMemberArg(std::string_view cName) {
  std::string c;
  for (std::size_t i = 0; i < cName.size(); ++i) {
    const bool bWild = cName[i] != '\0' && std::strchr("*?[]\\", cName[i]) != nullptr;
    if (bWild || (i == 0 && cName[i] == '-')) c += '\\';
    c += cName[i];
  }
  return c;
}

std::vector<std::string> UnpackArgv(TxtPack ePack, const char* cPath) {
  switch (ePack) {
    case TxtPack::kGzip:
      return {"gunzip", "-c", "-q", ArgPath(cPath)};
    case TxtPack::kZip:  // the member name follows (ZipFirstMember)
      return {"unzip", "-p", "-qq", ZipArchiveArg(cPath)};
    case TxtPack::kCompress:
      return {"uncompress", "-c", ArgPath(cPath)};
    case TxtPack::kPlain:
      break;
  }
  return {};
}

std::vector<std::string> PackArgv(TxtPack ePack) {
  switch (ePack) {
    case TxtPack::kGzip:
      return {"gzip", "-c", "-q", "-f"};
    case TxtPack::kZip:
      return {"zip", "-q", "-", "-"};  // archive to stdout, member from stdin
    case TxtPack::kCompress:
      return {"compress", "-c", "-f"};
    case TxtPack::kPlain:
      break;
  }
  return {};
}

// Runs a program with iFd3 (when not -1) as its descriptor 3 and collects
// its standard output into cOut. Its exit status, or -1 with errno.
int RunCollect(std::span<const std::string> cArgv, int iFd3, std::vector<char>& cOut, int iFlags) {
  ChildProc sChild;  // before the pipe: an early return closes the pipe, then waits
  UniqueFd sRead, sWrite;
  if (MakePipe(sRead, sWrite) != 0) return -1;
  if (sChild.Start(cArgv, -1, sWrite.Get(), -1, iFd3, iFlags) != 0) return -1;
  sWrite.Reset();
  std::size_t nLen = 0;
  try {
    cOut.resize(kChunk);
    for (;;) {
      if (cOut.size() - nLen < kChunk / 2) cOut.resize(cOut.size() * 2);
      ssize_t n = ::read(sRead.Get(), cOut.data() + nLen, cOut.size() - nLen);
      if (n < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (n == 0) break;
      nLen += static_cast<std::size_t>(n);
    }
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
  cOut.resize(nLen);
  sRead.Reset();
  const int iStatus = sChild.Wait();
  if (iStatus < 0) errno = ECHILD;
  return iStatus;
}

// The name of an archive's first member that is not a directory, from the
// listing of "unzip -Z1" (one name a line, in archive order); nullopt with
// EIO when there is none.
std::optional<std::string> ZipFirstMember(const char* cPath, int iFd3, int iFlags) {
  std::vector<char> cList;
  const std::vector<std::string> cArgv{"unzip", "-Z1", ZipArchiveArg(cPath)};
  const int iStatus = RunCollect(cArgv, iFd3, cList, iFlags);
  if (iStatus < 0) return std::nullopt;
  if (iStatus == 0) {
    std::string_view cRest(cList.data(), cList.size());
    while (!cRest.empty()) {
      const std::size_t i = std::min(cRest.find('\n'), cRest.size());
      const std::string_view cName = cRest.substr(0, i);
      cRest.remove_prefix(std::min(i + 1, cRest.size()));
      if (!cName.empty() && cName.back() != '/') return std::string(cName);
    }
  }
  errno = EIO;
  return std::nullopt;
}

// Runs the decompressor for cPath and loads its output. unzip -p writes every
// member it is given, so it is given the first one alone.
STXT LoadUnpacked(TxtPack ePack, const char* cPath, int iFile, int iFlags) {
  const int iFd3 = ePack == TxtPack::kZip && HasWildcard(cPath) ? iFile : -1;
  std::vector<std::string> cArgv = UnpackArgv(ePack, cPath);
  if (ePack == TxtPack::kZip) {
    std::optional<std::string> cMember = ZipFirstMember(cPath, iFd3, iFlags);
    if (!cMember) return {};
    cArgv.push_back(ZipMemberArg(*cMember));
  }
  std::vector<char> cOut;
  const int iStatus = RunCollect(cArgv, iFd3, cOut, iFlags);
  if (iStatus < 0) return {};
  // gzip's status 2 is a warning (trailing garbage after complete data).
  if (iStatus != 0 && !(ePack == TxtPack::kGzip && iStatus == 2)) {  // corrupt or truncated
    errno = EIO;
    return {};
  }
  STXT sText;
  sText.pBlock = TxtAlloc(cOut.size());
  if (!sText.pBlock) return {};
  if (!cOut.empty()) std::memcpy(sText.pBlock.get(), cOut.data(), cOut.size());
  sText.nSize = TxtFinish(sText.pBlock.get(), cOut.size());
  return sText;
}

std::string DirOf(const std::string& cPath) {
  const std::size_t i = cPath.rfind('/');
  if (i == std::string::npos) return ".";
  if (i == 0) return "/";
  return cPath.substr(0, i);
}

// A new temporary file next to cTarget (same directory, so that rename can
// replace the target); its name goes to cTmp.
UniqueFd MakeTemp(const std::string& cTarget, std::string& cTmp) {
  cTmp = cTarget + ".XXXXXX";
  int iFd = ::mkostemp(cTmp.data(), O_CLOEXEC);
  if (iFd < 0 && errno == ENAMETOOLONG) {
    cTmp = DirOf(cTarget) + "/.hvtmp.XXXXXX";
    iFd = ::mkostemp(cTmp.data(), O_CLOEXEC);
  }
  return UniqueFd(iFd);
}

// The file a name finally denotes, so that writing through a symbolic link
// replaces the file it points at, not the link.
std::string ResolveTarget(const char* cPath) {
  struct stat sSt;
  if (::lstat(cPath, &sSt) == 0 && S_ISLNK(sSt.st_mode)) {
    if (char* p = ::realpath(cPath, nullptr)) {
      std::unique_ptr<char, decltype(&std::free)> pOwn(p, &std::free);
      return std::string(p);
    }
  }
  return cPath;
}

// Copies everything iIn holds from its position on into iOut. 0, or -1
// with errno.
int CopyData(int iIn, int iOut) {
  std::array<char, kChunk> cBuf;
  for (;;) {
    ssize_t n = ::read(iIn, cBuf.data(), cBuf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return static_cast<int>(n);
    if (WriteAll(iOut, cBuf.data(), static_cast<std::size_t>(n)) != 0) return -1;
  }
}

// Removes a file on a failure path without disturbing errno.
void UnlinkKeepErrno(const std::string& cPath) {
  int iErrno = errno;
  ::unlink(cPath.c_str());
  errno = iErrno;
}

// Writes the lines into iFd, through the compressor when one is named.
int WriteBlock(int iFd, TxtPack ePack, std::string_view cLines, int iFlags) {
  if (ePack == TxtPack::kPlain) return WriteLines(iFd, cLines);
  SigIgnoreScope sNoPipeSig({SIGPIPE});
  ChildProc sChild;
  int iRc;
  {
    UniqueFd sRead, sWrite;
    if (MakePipe(sRead, sWrite) != 0) return -1;
    if (sChild.Start(PackArgv(ePack), sRead.Get(), iFd, -1, -1, iFlags) != 0) return -1;
    sRead.Reset();
    iRc = WriteLines(sWrite.Get(), cLines);
  }  // the compressor sees the end of its input here
  const int iStatus = sChild.Wait();
  if (iRc != 0) return -1;
  if (iStatus != 0) {
    errno = EIO;
    return -1;
  }
  return 0;
}

// A private directory for files handed to a program, removed with all it
// holds.
class TempDir {
 public:
  TempDir() {
    const char* cBase = std::getenv("TMPDIR");
    std::string c = std::string(cBase != nullptr && *cBase != '\0' ? cBase : "/tmp") + "/hvXXXXXX";
    if (::mkdtemp(c.data()) != nullptr) cDir_ = std::move(c);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    if (cDir_.empty()) return;
    const int iErrno = errno;
    std::error_code sEc;
    std::filesystem::remove_all(cDir_, sEc);
    errno = iErrno;
  }
  // Empty when the directory could not be made (errno tells why).
  const std::string& Path() const { return cDir_; }

 private:
  std::string cDir_;
};

// A member name that names a file inside the directory it is unpacked in:
// relative, without "." or ".." parts and without empty ones.
bool IsInnerName(std::string_view cName) {
  if (cName.empty() || cName.front() == '/' || cName.back() == '/') return false;
  while (!cName.empty()) {
    const std::size_t i = std::min(cName.find('/'), cName.size());
    const std::string_view cPart = cName.substr(0, i);
    if (cPart.empty() || cPart == "." || cPart == "..") return false;
    cName.remove_prefix(std::min(i + 1, cName.size()));
  }
  return true;
}

// Writes into sOut the archive sOut replaces with its first member, the one
// utxt2mem reads, holding cLines; every other member stays as it is. zip
// takes the member from a file of that name in a directory of its own
// (from its input for a member named "-") and writes the new archive
// beside it, which is then copied into sOut.
int ZipReplaceFirst(SafeFile& sOut, std::string_view cLines, int iFlags) {
  std::string cArchive = sOut.Target();
  if (cArchive.front() != '/') {  // zip runs in the member's directory
    std::unique_ptr<char, decltype(&std::free)> pCwd(::getcwd(nullptr, 0), &std::free);
    if (!pCwd) return -1;
    cArchive = std::string(pCwd.get()) + "/" + cArchive;
  }
  UniqueFd sIn(::open(cArchive.c_str(), O_RDONLY | O_CLOEXEC));
  if (sIn.Get() < 0) return -1;
  const int iFd3 = HasWildcard(cArchive.c_str()) ? sIn.Get() : -1;
  const std::optional<std::string> cMember = ZipFirstMember(cArchive.c_str(), iFd3, iFlags);
  if (!cMember) return -1;
  const bool bStdin = *cMember == "-";
  if (!bStdin && !IsInnerName(*cMember)) {
    errno = EINVAL;
    return -1;
  }
  TempDir sDir;
  if (sDir.Path().empty()) return -1;
  if (!bStdin) {
    for (std::size_t i = cMember->find('/'); i != std::string::npos; i = cMember->find('/', i + 1))
      if (::mkdir((sDir.Path() + "/" + cMember->substr(0, i)).c_str(), 0700) != 0) return -1;
    UniqueFd sFile(::open((sDir.Path() + "/" + *cMember).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (sFile.Get() < 0 || WriteLines(sFile.Get(), cLines) != 0 || sFile.Reset() != 0) return -1;
  }
  // -nw: the member's name is no pattern; -O: the archive itself is only read.
  const std::vector<std::string> cArgv{"zip",     "-q",     "-nw", "-O",
                                       "new.zip", cArchive, "--",  *cMember};
  SigIgnoreScope sNoPipeSig({SIGPIPE});
  ChildProc sChild;
  sChild.SetDir(sDir.Path());
  int iRc = 0;
  {
    UniqueFd sRead, sWrite;
    if (bStdin && MakePipe(sRead, sWrite) != 0) return -1;
    if (sChild.Start(cArgv, bStdin ? sRead.Get() : -1, -1, -1, -1, iFlags) != 0) return -1;
    sRead.Reset();
    if (bStdin) iRc = WriteLines(sWrite.Get(), cLines);
  }
  const int iStatus = sChild.Wait();
  if (iRc != 0) return -1;
  if (iStatus != 0) {
    errno = EIO;
    return -1;
  }
  UniqueFd sNew(::open((sDir.Path() + "/new.zip").c_str(), O_RDONLY | O_CLOEXEC));
  if (sNew.Get() < 0) return -1;
  return CopyData(sNew.Get(), sOut.Fd());
}

std::string EnvPart(std::string_view cPart) {
  if (!cPart.empty() && cPart[0] == '$') {
    const std::string cVar(cPart.substr(1));
    if (const char* cVal = std::getenv(cVar.c_str())) return cVal;
  }
  return std::string(cPart);
}

bool IsNameChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }

// The home directory of a user from the user database, or nullopt.
std::optional<std::string> UserHome(const std::string& cUser) {
  long nMax = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> cBuf(nMax > 0 ? static_cast<std::size_t>(nMax) : 4096);
  for (;;) {
    struct passwd sPw;
    struct passwd* pPw = nullptr;
    int iRc = ::getpwnam_r(cUser.c_str(), &sPw, cBuf.data(), cBuf.size(), &pPw);
    if (iRc == ERANGE && cBuf.size() < (1u << 20)) {
      cBuf.resize(cBuf.size() * 2);
      continue;
    }
    if (iRc != 0 || pPw == nullptr || pPw->pw_dir == nullptr) return std::nullopt;
    return std::string(pPw->pw_dir);
  }
}

// Position of the ")" that closes the "(" at iOpen, or npos.
std::size_t CloseParen(std::string_view cText, std::size_t iOpen) {
  int iDepth = 0;
  for (std::size_t i = iOpen; i < cText.size(); ++i) {
    if (cText[i] == '(') {
      ++iDepth;
    } else if (cText[i] == ')' && --iDepth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

TxtPack TxtPackOf(std::string_view cPath) {
  const std::size_t iSlash = cPath.rfind('/');
  const std::size_t iDot = cPath.rfind('.');
  if (iDot == std::string_view::npos || (iSlash != std::string_view::npos && iDot < iSlash))
    return TxtPack::kPlain;
  const std::string_view cExt = cPath.substr(iDot + 1);
  if (cExt == "gz") return TxtPack::kGzip;
  if (cExt == "zip") return TxtPack::kZip;
  if (cExt == "Z") return TxtPack::kCompress;
  return TxtPack::kPlain;
}

TxtLines::TxtLines(std::string_view cText) : cLines_(TxtBody(cText)) {}

UniqueFd OpenRegular(const char* cPath, int iFlags) {
  TraceScope sTr("files(OpenRegular)", iFlags);
  if (cPath == nullptr) {
    errno = EFAULT;
    return UniqueFd();
  }
  // A special file is refused before it is opened at all; a FIFO put in its
  // place meanwhile opens without waiting and is refused after the open.
  struct stat sSt;
  if (::stat(cPath, &sSt) != 0) return UniqueFd();
  if (S_ISREG(sSt.st_mode)) {
    UniqueFd sFd(::open(cPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (sFd.Get() < 0 || ::fstat(sFd.Get(), &sSt) != 0) return UniqueFd();
    if (S_ISREG(sSt.st_mode)) {
      const int iFl = ::fcntl(sFd.Get(), F_GETFL);
      if (iFl < 0 || ::fcntl(sFd.Get(), F_SETFL, iFl & ~O_NONBLOCK) != 0) return UniqueFd();
      return sFd;
    }
  }
  errno = EISDIR;
  return UniqueFd();
}

int CheckRegularOutput(const char* cPath, int iFlags) {
  TraceScope sTr("files(CheckRegularOutput)", iFlags);
  if (cPath == nullptr) {
    errno = EFAULT;
    return -1;
  }
  struct stat sSt;
  if (::stat(cPath, &sSt) != 0) return errno == ENOENT ? 0 : -1;
  if (S_ISREG(sSt.st_mode)) return 0;
  errno = EISDIR;
  return -1;
}

STXT utxt2mem(const char* cPath, int iFlags) {
  TraceScope sTr("files(utxt2mem)", iFlags);
  if (cPath == nullptr) {
    errno = EFAULT;
    return {};
  }
  UniqueFd sFd = OpenRegular(cPath, iFlags);
  if (sFd.Get() < 0) return {};
  struct stat sSt;
  if (::fstat(sFd.Get(), &sSt) != 0) return {};
  const TxtPack ePack = TxtPackOf(cPath);
  if (ePack != TxtPack::kPlain) return LoadUnpacked(ePack, cPath, sFd.Get(), iFlags);
  const std::size_t nLen = static_cast<std::size_t>(sSt.st_size);
  STXT sText;
  sText.pBlock = TxtAlloc(nLen);
  if (!sText.pBlock) return {};
  std::size_t nGot = 0;
  while (nGot < nLen) {
    ssize_t n = ::read(sFd.Get(), sText.pBlock.get() + nGot, nLen - nGot);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    if (n == 0) break;
    nGot += static_cast<std::size_t>(n);
  }
  if (nGot < nLen) {  // the file shrank while it was read
    errno = EIO;
    return {};
  }
  sText.nSize = TxtFinish(sText.pBlock.get(), nLen);
  return sText;
}

int ubin2mem(const char* cPath, std::string& cOut, std::size_t nMax, bool* pWhole, int iFlags) {
  TraceScope sTr("files(ubin2mem)", iFlags);
  if (cPath == nullptr) {
    errno = EFAULT;
    return -1;
  }
  // A FIFO or device is refused without waiting, as utxt2mem refuses it.
  UniqueFd sFd = OpenRegular(cPath, iFlags & kFlgTrace);
  if (sFd.Get() < 0) return -1;
  struct stat sSt;
  if (::fstat(sFd.Get(), &sSt) != 0) return -1;
  try {
    const TxtPack ePack = TxtPackOf(cPath);
    if (ePack != TxtPack::kPlain) {
      const int iFd3 = ePack == TxtPack::kZip && HasWildcard(cPath) ? sFd.Get() : -1;
      std::vector<std::string> cArgv = UnpackArgv(ePack, cPath);
      if (ePack == TxtPack::kZip) {
        std::optional<std::string> cMember = ZipFirstMember(cPath, iFd3, iFlags);
        if (!cMember) return -1;
        cArgv.push_back(ZipMemberArg(*cMember));
      }
      std::vector<char> cData;
      const int iStatus = RunCollect(cArgv, iFd3, cData, iFlags);
      if (iStatus < 0) return -1;
      if (iStatus != 0 && !(ePack == TxtPack::kGzip && iStatus == 2)) {
        errno = EIO;
        return -1;
      }
      cOut.assign(cData.data(), cData.size());
      if (pWhole != nullptr) *pWhole = true;
      return 0;
    }
    const std::size_t nSize = static_cast<std::size_t>(sSt.st_size);
    const std::size_t nLen = std::min(nSize, nMax);
    cOut.resize(nLen);
    std::size_t nGot = 0;
    while (nGot < nLen) {
      ssize_t n = ::read(sFd.Get(), cOut.data() + nGot, nLen - nGot);
      if (n < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (n == 0) break;
      nGot += static_cast<std::size_t>(n);
    }
    cOut.resize(nGot);
    if (pWhole != nullptr) *pWhole = nGot == nSize;
    return 0;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
}

SafeFile::~SafeFile() {
  if (!bOpen_) return;
  const int iErrno = errno;
  Abandon();
  errno = iErrno;
}

void SafeFile::Abandon() {
  pStream_.reset();
  sTmp_.Reset();
  if (!cTmp_.empty()) UnlinkKeepErrno(cTmp_);
  if (bCreated_) UnlinkKeepErrno(cTarget_);
  sLock_.Reset();
  cTmp_.clear();
  bCreated_ = false;
  bOpen_ = false;
}

int SafeFile::Open(const char* cPath, int iFlags) {
  TraceScope sTr("files(SafeFile::Open)", iFlags);
  if (bOpen_) Abandon();
  if (cPath == nullptr) {
    errno = EFAULT;
    return -1;
  }
  cTarget_ = ResolveTarget(cPath);
  if (CheckRegularOutput(cTarget_.c_str(), iFlags) != 0) return -1;
  // The lock is taken on the file as it is now; a new file is created for it
  // and removed again when the write fails. A FIFO put in place meanwhile
  // opens without waiting and is refused below.
  sLock_.Reset(::open(cTarget_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  bCreated_ = sLock_.Get() >= 0;
  if (!bCreated_ && errno == EEXIST)
    sLock_.Reset(::open(cTarget_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (sLock_.Get() < 0) return -1;
  bOpen_ = true;
  struct stat sSt;
  struct flock sFl {};
  sFl.l_type = F_WRLCK;
  sFl.l_whence = SEEK_SET;
  if (::fstat(sLock_.Get(), &sSt) != 0 || ::fcntl(sLock_.Get(), F_SETLK, &sFl) != 0) {
    Abandon();
    return -1;
  }
  if (!S_ISREG(sSt.st_mode)) {
    Abandon();
    errno = EISDIR;
    return -1;
  }
  // Root may open any file for writing; the mode still says whether the
  // file is meant to be changed.
  if (!bCreated_ && (sSt.st_mode & S_IWUSR) == 0 && ::geteuid() == 0) {
    Abandon();
    errno = EACCES;
    return -1;
  }
  sTmp_ = MakeTemp(cTarget_, cTmp_);
  if (sTmp_.Get() < 0) {
    cTmp_.clear();
    Abandon();
    return -1;
  }
  if (::fchmod(sTmp_.Get(), sSt.st_mode & 07777) != 0) {
    Abandon();
    return -1;
  }
  return 0;
}

int SafeFile::Fd() const {
  if (pStream_) return ::fileno(pStream_.get());
  return cTmp_.empty() ? sLock_.Get() : sTmp_.Get();
}

std::FILE* SafeFile::Stream() {
  if (pStream_ || !bOpen_) {
    if (!bOpen_) errno = EBADF;
    return pStream_.get();
  }
  UniqueFd& sFd = cTmp_.empty() ? sLock_ : sTmp_;
  pStream_.reset(::fdopen(sFd.Get(), "w"));
  if (pStream_) (void)sFd.Release();  // the stream closes it now
  return pStream_.get();
}

int SafeFile::Commit(int iFlags) {
  TraceScope sTr("files(SafeFile::Commit)", iFlags);
  if (!bOpen_) {
    errno = EBADF;
    return -1;
  }
  const bool bAside = !cTmp_.empty();
  int iRc = 0;
  if (pStream_) {
    std::FILE* p = pStream_.release();
    if (std::fflush(p) != 0 || std::ferror(p) != 0) iRc = -1;
    if (iRc == 0 && bAside) iRc = ::fsync(::fileno(p));
    const int iErrno = errno;
    const bool bClosed = std::fclose(p) == 0;
    if (iRc != 0)
      errno = iErrno;  // the first failure is the one to report
    else if (!bClosed)
      iRc = -1;
  } else if (bAside) {
    iRc = ::fsync(sTmp_.Get());
    if (iRc == 0) iRc = sTmp_.Reset();
  }
  if (iRc == 0 && bAside) iRc = ::rename(cTmp_.c_str(), cTarget_.c_str());
  if (iRc == 0 && !bAside) iRc = sLock_.Reset();
  if (iRc != 0) {
    Abandon();
    return -1;
  }
  cTmp_.clear();
  bCreated_ = false;
  Abandon();  // only the lock is left to release
  return 0;
}

int umem2txt(std::string_view cText, const char* cPath, int iFlags) {
  TraceScope sTr("files(umem2txt)", iFlags);
  if (cPath == nullptr) {
    errno = EFAULT;
    return -1;
  }
  SafeFile sOut;
  if (sOut.Open(cPath, iFlags) != 0) return -1;
  if (TxtWrite(sOut, cText, TxtPackOf(cPath), iFlags) != 0) return -1;
  return sOut.Commit(iFlags);
}

int TxtWrite(SafeFile& sOut, std::string_view cText, TxtPack ePack, int iFlags) {
  TraceScope sTr("files(TxtWrite)", iFlags);
  if (!sOut.IsOpen()) {
    errno = EBADF;
    return -1;
  }
  // An archive keeps its other members; an empty file is no archive yet.
  struct stat sSt;
  if (ePack == TxtPack::kZip && sOut.Replaces() && ::stat(sOut.Target().c_str(), &sSt) == 0 &&
      sSt.st_size > 0)
    return ZipReplaceFirst(sOut, TxtBody(cText), iFlags);
  return WriteBlock(sOut.Fd(), ePack, TxtBody(cText), iFlags);
}

const char* ufgetln(std::string& cBuf, std::FILE* pStream, int iFlags) {
  TraceScope sTr("files(ufgetln)", iFlags);
  cBuf.clear();
  if (pStream == nullptr) {
    errno = EFAULT;
    return nullptr;
  }
  int iCh;
  bool bEnded = false;
  while ((iCh = std::getc(pStream)) != EOF) {
    if (iCh == '\n') {
      bEnded = true;
      break;
    }
    cBuf.push_back(static_cast<char>(iCh));
  }
  if (!bEnded && (std::ferror(pStream) || cBuf.empty())) return nullptr;
  if (!cBuf.empty() && cBuf.back() == '\r') cBuf.pop_back();
  return cBuf.c_str();
}

std::optional<std::string> uexpfn(const char* cName, int iFlags) {
  TraceScope sTr("files(uexpfn)", iFlags);
  if (cName == nullptr) {
    errno = EFAULT;
    return std::nullopt;
  }
  try {
    const std::string_view cIn(cName);
    std::string cOut;
    std::size_t i = 0;
    if (!cIn.empty() && cIn[0] == '~') {
      if (cIn.size() == 1 || cIn[1] == '/' || cIn[1] == ' ') {
        if (const char* cHome = std::getenv("HOME")) {
          cOut = cHome;
          i = 1;
        }
      } else if (IsAlpha(cIn[1]) || IsDigit(cIn[1])) {
        const std::size_t iEnd = std::min(cIn.find('/'), cIn.size());
        if (auto cHome = UserHome(std::string(cIn.substr(1, iEnd - 1)))) {
          cOut = *cHome;
          i = iEnd;
        }
      }
    }
    while (i < cIn.size()) {
      if (cIn[i] != '$') {
        cOut.push_back(cIn[i++]);
        continue;
      }
      std::string cVar;
      std::size_t iNext = i + 1;
      if (iNext < cIn.size() && cIn[iNext] == '{') {
        const std::size_t iClose = cIn.find('}', iNext);
        if (iClose != std::string_view::npos) {
          cVar = cIn.substr(iNext + 1, iClose - iNext - 1);
          iNext = iClose + 1;
        }
        if (cVar.empty() || !std::all_of(cVar.begin(), cVar.end(), IsNameChar)) cVar.clear();
      } else {
        while (iNext < cIn.size() && IsNameChar(cIn[iNext]) &&
               !(iNext == i + 1 && IsDigit(cIn[iNext])))
          ++iNext;
        cVar = cIn.substr(i + 1, iNext - i - 1);
      }
      if (cVar.empty()) {  // "$" that starts no variable stays as it is
        cOut.push_back(cIn[i++]);
        continue;
      }
      if (const char* cVal = std::getenv(cVar.c_str())) cOut += cVal;
      i = iNext;
    }
    if (cOut.empty()) return std::string(cIn);
    return cOut;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return std::nullopt;
  }
}

int strmfn(std::string& cOut, std::string_view cDev, std::string_view cDir, std::string_view cName,
           std::string_view cExt, int iFlags) {
  TraceScope sTr("files(strmfn)", iFlags);
  cOut.clear();
  if (std::string c = EnvPart(cDev); !c.empty()) {
    cOut += c;
    if (c.back() != ':') cOut += ':';
  }
  if (std::string c = EnvPart(cDir); !c.empty()) {
    cOut += c;
    if (c.back() != '/') cOut += '/';
  }
  cOut += EnvPart(cName);
  if (std::string c = EnvPart(cExt); !c.empty()) {
    cOut += '.';
    cOut += c;
  }
  return 0;
}

int strsfn(std::string_view cPath, std::string& cDev, std::string& cDir, std::string& cName,
           std::string& cExt, int iFlags) {
  TraceScope sTr("files(strsfn)", iFlags);
  cDev.clear();
  cDir.clear();
  cName.clear();
  cExt.clear();
  if (const std::size_t i = cPath.find(':'); i != std::string_view::npos) {
    cDev = cPath.substr(0, i);
    cPath.remove_prefix(i + 1);
  }
  if (const std::size_t i = cPath.rfind('/'); i != std::string_view::npos) {
    cDir = cPath.substr(0, i == 0 ? 1 : i);  // "/x" keeps "/" as its directory
    cPath.remove_prefix(i + 1);
  }
  if (const std::size_t i = cPath.rfind('.'); i != std::string_view::npos) {
    cName = cPath.substr(0, i);
    cExt = cPath.substr(i + 1);
  } else {
    cName = cPath;
  }
  return 0;
}

int fileeq(const char* cA, const char* cB, int iFlags) {
  TraceScope sTr("files(fileeq)", iFlags);
  struct stat sA, sB;
  if (cA == nullptr || cB == nullptr) {
    errno = EFAULT;
    return -1;
  }
  if (::stat(cA, &sA) != 0 || ::stat(cB, &sB) != 0) return -1;
  return sA.st_dev == sB.st_dev && sA.st_ino == sB.st_ino ? 1 : 0;
}

int MoveFile(const char* cFrom, const char* cTo, int iFlags) {
  TraceScope sTr("files(MoveFile)", iFlags);
  if (cFrom == nullptr || cTo == nullptr) {
    errno = EFAULT;
    return -1;
  }
  if (::rename(cFrom, cTo) == 0) return 0;
  if (errno != EXDEV) return -1;

  // Another file system: copy aside in the target's directory, then rename
  // over the target, so a failed copy never leaves a truncated target.
  UniqueFd sIn = OpenRegular(cFrom, iFlags);
  if (sIn.Get() < 0) return -1;
  const std::string cTarget(cTo);
  std::string cTmp;
  UniqueFd sOut = MakeTemp(cTarget, cTmp);  // created with permissions 0600
  if (sOut.Get() < 0) return -1;
  int iRc = CopyData(sIn.Get(), sOut.Get());
  if (iRc == 0) iRc = ::fsync(sOut.Get());
  if (iRc == 0) iRc = sOut.Reset();
  if (iRc == 0) iRc = ::rename(cTmp.c_str(), cTo);
  if (iRc != 0) {
    UnlinkKeepErrno(cTmp);
    return -1;
  }
  return ::unlink(cFrom) == 0 ? 0 : -1;
}

int LinkOrCopy(const char* cFrom, const char* cTo, int iFlags) {
  TraceScope sTr("files(LinkOrCopy)", iFlags);
  if (cFrom == nullptr || cTo == nullptr) {
    errno = EFAULT;
    return -1;
  }
  if (::linkat(AT_FDCWD, cFrom, AT_FDCWD, cTo, AT_SYMLINK_FOLLOW) == 0) return 0;
  // Another file system, or one without hard links: a copy.
  if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP) return -1;
  UniqueFd sIn(::open(cFrom, O_RDONLY | O_CLOEXEC));
  if (sIn.Get() < 0) return -1;
  UniqueFd sOut(::open(cTo, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (sOut.Get() < 0) return -1;
  int iRc = CopyData(sIn.Get(), sOut.Get());
  if (iRc == 0) iRc = ::fsync(sOut.Get());
  if (iRc == 0) iRc = sOut.Reset();
  if (iRc != 0) {
    UnlinkKeepErrno(cTo);
    return -1;
  }
  return 0;
}

int ugetkval(std::string_view cText, std::string_view cKey, std::string& cValue, int iFlags) {
  TraceScope sTr("files(ugetkval)", iFlags);
  cValue.clear();
  if (cKey.empty() || cKey.size() > cText.size()) return 0;
  const std::size_t iHit = FindNoCase(cText, cKey);
  if (iHit == std::string_view::npos) return 0;
  const std::size_t iAfter = iHit + cKey.size();
  std::size_t i = iAfter;
  while (i < cText.size() && IsBlank(cText[i])) ++i;
  if (i == cText.size() || cText[i] != '(') return static_cast<int>(iAfter);
  const std::size_t iClose = CloseParen(cText, i);
  if (iClose == std::string_view::npos) return -1;
  cValue = cText.substr(i + 1, iClose - i - 1);
  return static_cast<int>(iClose + 1);
}

int ugetxpr(std::string_view cText, std::string& cName, std::string& cValue, int iFlags) {
  TraceScope sTr("files(ugetxpr)", iFlags);
  cName.clear();
  cValue.clear();
  std::size_t i = 0;
  while (i < cText.size() && IsBlank(cText[i])) ++i;
  if (i == cText.size()) return 0;
  std::string_view cBody = cText.substr(i);
  std::size_t iEnd = cText.size();
  if (cText[i] == '(') {
    const std::size_t iClose = CloseParen(cText, i);
    if (iClose == std::string_view::npos) return -1;
    cBody = cText.substr(i + 1, iClose - i - 1);
    iEnd = iClose + 1;
  }
  const std::size_t iEq = cBody.find('=');
  if (iEq == std::string_view::npos) return -1;
  cName = TrimBlanks(cBody.substr(0, iEq));
  cValue = TrimBlanks(cBody.substr(iEq + 1));
  return static_cast<int>(iEnd);
}

}  // namespace hv
