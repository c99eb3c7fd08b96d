// Shared objects through the system's dynamic loader. An object is checked
// against its own headers first: the loader maps its segments by the sizes
// the headers give, and of a copy cut short (an interrupted copy) it would
// map pages beyond the file's end, where its first touch kills the process
// with SIGBUS.
#include "util/dynload.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "util/files.h"
#include "util/trace.h"

namespace hv {

namespace {

std::string cLastError;  // the loader clears its own text when it is read

#if __BYTE_ORDER == __LITTLE_ENDIAN
constexpr unsigned char kOwnData = ELFDATA2LSB;
#else
constexpr unsigned char kOwnData = ELFDATA2MSB;
#endif
#if __ELF_NATIVE_CLASS == 64
constexpr unsigned char kOwnClass = ELFCLASS64;
#else
constexpr unsigned char kOwnClass = ELFCLASS32;
#endif

// Reads exactly n bytes at iAt; false for a short read or an error.
bool ReadAt(int iFd, void* p, std::size_t n, std::uint64_t iAt) {
  auto* pTo = static_cast<char*>(p);
  while (n > 0) {
    const ssize_t k = ::pread(iFd, pTo, n, static_cast<off_t>(iAt));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    pTo += k;
    n -= static_cast<std::size_t>(k);
    iAt += static_cast<std::uint64_t>(k);
  }
  return true;
}

// Whether n entries of nEach bytes from iAt on end within nSize bytes.
bool Within(std::uint64_t iAt, std::uint64_t n, std::uint64_t nEach, std::uint64_t nSize) {
  return iAt <= nSize && (n == 0 || nEach <= (nSize - iAt) / n);
}

// Whether an object of this machine's class and byte order lies whole
// within its file of nSize bytes: the ELF header, the program headers, the
// file part of every segment and the section headers. A file of any other
// kind (no ELF file, another class or byte order) is left to the loader,
// which refuses it by its first bytes before it maps anything.
bool WholeObject(int iFd, std::uint64_t nSize) {
  unsigned char cIdent[EI_NIDENT] = {};
  if (!ReadAt(iFd, cIdent, std::min<std::uint64_t>(sizeof cIdent, nSize), 0)) return false;
  if (nSize < SELFMAG || std::memcmp(cIdent, ELFMAG, SELFMAG) != 0) return true;
  if (nSize < EI_NIDENT) return false;
  if (cIdent[EI_CLASS] != kOwnClass || cIdent[EI_DATA] != kOwnData) return true;
  ElfW(Ehdr) sEh;
  if (nSize < sizeof sEh || !ReadAt(iFd, &sEh, sizeof sEh, 0)) return false;
  if (sEh.e_phentsize != sizeof(ElfW(Phdr))) return true;  // the loader refuses it
  if (!Within(sEh.e_phoff, sEh.e_phnum, sizeof(ElfW(Phdr)), nSize)) return false;
  std::vector<ElfW(Phdr)> sPh(sEh.e_phnum);
  if (!sPh.empty() && !ReadAt(iFd, sPh.data(), sPh.size() * sizeof sPh[0], sEh.e_phoff))
    return false;
  for (const ElfW(Phdr) & p : sPh)
    if (p.p_type != PT_NULL && !Within(p.p_offset, 1, p.p_filesz, nSize)) return false;
  if (sEh.e_shoff == 0) return true;
  std::uint64_t nSect = sEh.e_shnum;
  if (!Within(sEh.e_shoff, 1, sEh.e_shentsize, nSize)) return false;
  // More sections than e_shnum can count are counted in the first header.
  if (nSect == 0 && sEh.e_shentsize >= sizeof(ElfW(Shdr))) {
    ElfW(Shdr) sSh0;
    if (!ReadAt(iFd, &sSh0, sizeof sSh0, sEh.e_shoff)) return false;
    nSect = sSh0.sh_size;
  }
  return Within(sEh.e_shoff, nSect, sEh.e_shentsize, nSize);
}

}  // namespace

void* dynload(const char* cPath, int iFlags) {
  TraceScope sTr("dynload(dynload)", iFlags);
  if (cPath == nullptr) {
    errno = EFAULT;
    return nullptr;
  }
  // The loader searches its library path for a name without a "/"; the
  // object meant, and the one checked, is the file of that name.
  const std::string cName = std::strchr(cPath, '/') != nullptr ? cPath : std::string("./") + cPath;
  {
    UniqueFd sFd = OpenRegular(cName.c_str(), iFlags);
    struct stat sSt;
    if (sFd.Get() < 0 || ::fstat(sFd.Get(), &sSt) != 0) {
      const int iErrno = errno;
      cLastError = cName + ": " + std::strerror(iErrno);
      errno = iErrno;
      return nullptr;
    }
    if (!WholeObject(sFd.Get(), static_cast<std::uint64_t>(sSt.st_size))) {
      cLastError = cName + ": file cut short (its headers reach beyond its end)";
      errno = ENOEXEC;
      return nullptr;
    }
  }
  void* pLib = ::dlopen(cName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (pLib == nullptr) {
    const char* cErr = ::dlerror();
    cLastError = cErr != nullptr ? cErr : "";
    // The loader does not set errno reliably; the file is there, so it is no
    // loadable object.
    errno = ENOEXEC;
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
