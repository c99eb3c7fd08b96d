// The program's text files and file names: a whole file loaded into memory
// as lines and written back (through gzip, zip or compress when the name ends
// in .gz, .zip or .Z), names expanded, built and split, two names compared,
// files moved across file systems, and keyword values picked out of texts.
// Everything reports through its result and errno; callers print the message.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hv {

// A C stream owned by a unique_ptr; closed without a check, so a writer that
// must know whether its data arrived closes it itself first (fclose + release).
struct FileClose {
  void operator()(std::FILE* pF) const {
    if (pF != nullptr) std::fclose(pF);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// A loaded text: every line followed by a zero byte, the last one followed by
// the end mark 0xFF. An empty file is the end mark alone. The block is freed
// by its owner; it comes from the C allocator so that large blocks can be
// placed on huge pages.
struct TxtFree {
  void operator()(char* p) const { std::free(p); }
};
using TxtBlock = std::unique_ptr<char[], TxtFree>;
inline constexpr unsigned char kTxtEnd = 0xFF;

// Compression chosen by the name's last extension.
enum class TxtPack { kPlain, kGzip, kZip, kCompress };
TxtPack TxtPackOf(std::string_view cPath);

// Loads a file; line feed, carriage return and 0x1A each end a line. Empty
// with errno on failure: EISDIR for anything but a regular file, ENOMEM, EIO
// for a short read or a decompressor that failed, ENOENT for a missing file
// or decompressor, or another error of open. nullptr: EFAULT.
[[nodiscard]] TxtBlock utxt2mem(const char* cPath, int iFlags = 0);
// Number of bytes of a loaded text, the end mark included.
std::size_t utxtsize(const char* pBlock);

// Writes a loaded text, each line followed by a newline, compressed by the
// name. The file is written aside and renamed over the old one when complete,
// so a failure leaves the old contents in place. Takes a write lock on the
// file without waiting (EAGAIN or EACCES when another process holds one).
// 0, or -1 with errno (EISDIR for a directory).
[[nodiscard]] int umem2txt(const char* pBlock, const char* cPath, int iFlags = 0);

// Reads one line of any length into cBuf without its line end ("\n" or
// "\r\n"). Returns cBuf's text, or nullptr at end of input or on a read error.
const char* ufgetln(std::string& cBuf, std::FILE* pStream, int iFlags = 0);

// Expands a leading "~" or "~user" and every "$NAME" and "${NAME}"; nothing
// else (no commands, wildcards or word splitting). An empty result gives the
// name back unchanged. nullopt when cName is absent (EFAULT) or on ENOMEM.
std::optional<std::string> uexpfn(const char* cName, int iFlags = 0);

// Builds "device:directory/name.extension" from the parts given; empty parts
// are left out, a part "$NAME" stands for that environment variable when set.
int strmfn(std::string& cOut, std::string_view cDev, std::string_view cDir, std::string_view cName,
           std::string_view cExt, int iFlags = 0);
// Splits a name into device (before the first ":"), directory (before the last
// "/"), name and extension (after the last "."). Clears all four first.
int strsfn(std::string_view cPath, std::string& cDev, std::string& cDir, std::string& cName,
           std::string& cExt, int iFlags = 0);

// 1 when both names denote the same file, 0 when not, -1 when either cannot
// be examined.
int fileeq(const char* cA, const char* cB, int iFlags = 0);

// Writes all bytes to a descriptor, again after an interrupted write.
// 0, or -1 with errno.
int WriteAll(int iFd, const char* p, std::size_t nLen, int iFlags = 0);
inline int WriteAll(int iFd, std::string_view cData, int iFlags = 0) {
  return WriteAll(iFd, cData.data(), cData.size(), iFlags);
}

// Renames; across file systems copies (permissions 0600) and removes the
// original. 0 or -1 with errno.
[[nodiscard]] int MoveFile(const char* cFrom, const char* cTo, int iFlags = 0);

// Finds cKey in cText ignoring case, also inside a longer word; when "(" follows
// (after blanks) cValue gets the text inside the balanced parentheses, else it
// is emptied. Returns the position after the keyword or its ")", 0 when the
// keyword is absent, -1 for unbalanced parentheses.
int ugetkval(std::string_view cText, std::string_view cKey, std::string& cValue, int iFlags = 0);
// Splits "name = value", optionally in parentheses. Returns the position after
// what was parsed, 0 for a blank text, -1 for unbalanced parentheses or no "=".
int ugetxpr(std::string_view cText, std::string& cName, std::string& cValue, int iFlags = 0);

}  // namespace hv
