// The program's text files and file names: a whole file loaded into memory
// as lines and written back (through gzip, zip or compress when the name ends
// in .gz, .zip or .Z), the one writer that replaces a file only when the new
// contents are complete, names expanded, built and split, two names compared,
// files moved across file systems, and keyword values picked out of texts.
// Everything reports through its result and errno; callers print the message.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/spawn.h"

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
// the end mark 0xFF. An empty file is the end mark alone. A line may itself
// hold and begin with 0xFF (a Latin-1 small y with diaeresis, a UTF-16
// byte-order mark), so the text's end is known by its size, never by the mark.
// The block comes from the C allocator so that large blocks can be placed on
// huge pages.
struct TxtFree {
  void operator()(char* p) const { std::free(p); }
};
using TxtBlock = std::unique_ptr<char[], TxtFree>;
inline constexpr unsigned char kTxtEnd = 0xFF;

struct STXT {
  TxtBlock pBlock;        // empty when loading failed
  std::size_t nSize = 0;  // bytes of the block, the end mark included
  explicit operator bool() const { return pBlock != nullptr; }
  std::string_view View() const { return {pBlock.get(), pBlock ? nSize : 0}; }
};

// One line of a loaded text, without its zero byte; lines count from 1.
struct STXTLINE {
  std::string_view cText;
  int iLine = 0;
};

// The lines of a loaded text, for range-for. The text is the block with or
// without its end mark (a 0xFF that follows the last zero byte, or stands
// alone); a last line without its zero byte still counts.
class TxtLines {
 public:
  explicit TxtLines(std::string_view cText);

  class Iter {
   public:
    using value_type = STXTLINE;
    using difference_type = std::ptrdiff_t;
    Iter() = default;
    explicit Iter(std::string_view cRest) : cRest_(cRest) { Next(); }
    const STXTLINE& operator*() const { return sLine_; }
    const STXTLINE* operator->() const { return &sLine_; }
    Iter& operator++() {
      Next();
      return *this;
    }
    void operator++(int) { Next(); }
    bool operator==(std::default_sentinel_t) const { return bEnd_; }

   private:
    void Next() {
      if (cRest_.empty()) {
        bEnd_ = true;
        return;
      }
      const std::size_t i = cRest_.find('\0');
      sLine_.cText = cRest_.substr(0, i);
      cRest_.remove_prefix(i == std::string_view::npos ? cRest_.size() : i + 1);
      ++sLine_.iLine;
    }
    std::string_view cRest_;
    STXTLINE sLine_;
    bool bEnd_ = false;
  };

  Iter begin() const { return Iter(cLines_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view cLines_;
};

// Compression chosen by the name's last extension.
enum class TxtPack { kPlain, kGzip, kZip, kCompress };
TxtPack TxtPackOf(std::string_view cPath);

// Loads a file; line feed, carriage return and 0x1A each end a line. A zip
// archive's text is its first member. Empty with errno on failure: EISDIR for
// anything but a regular file, ENOMEM, EIO for a short read or a decompressor
// that failed, ENOENT for a missing file or decompressor, or another error of
// open. nullptr: EFAULT.
[[nodiscard]] STXT utxt2mem(const char* cPath, int iFlags = 0);

// Opens a user's file to read. Only a regular file is opened (a symbolic
// link is followed); anything else, a FIFO, device, socket or directory, is
// refused with EISDIR without waiting: opening a FIFO would wait for a
// writer. The descriptor (close-on-exec, reads that wait as usual), or an
// empty one with errno: EISDIR, or the error of stat or open (ENOENT, ...).
// nullptr: EFAULT.
[[nodiscard]] UniqueFd OpenRegular(const char* cPath, int iFlags = 0);
// 0 when a file may be written under this name: there is none, or it is a
// regular file (a symbolic link is followed). -1 with errno: EISDIR for
// anything else, since opening a FIFO would wait for a reader, or the
// error of stat for a name that cannot be examined; nullptr: EFAULT.
[[nodiscard]] int CheckRegularOutput(const char* cPath, int iFlags = 0);
// Loads a file's bytes as they are (no line ends changed), decompressed as
// utxt2mem does by the name. A plain file is read up to nMax bytes; *pWhole
// (when given) tells whether that was all of it. 0, or -1 with errno as for
// utxt2mem.
[[nodiscard]] int ubin2mem(const char* cPath, std::string& cOut, std::size_t nMax, bool* pWhole,
                           int iFlags = 0);
// Number of bytes of a loaded text, the end mark included.
inline std::size_t utxtsize(const STXT& sText) { return sText.nSize; }

// A file written aside and put in place whole. Open locks the target (without
// waiting: EAGAIN or EACCES when another process holds a lock), creating it
// empty (0644) when it does not exist, and makes a temporary file next to it
// with the target's permissions; the caller writes through Fd() or Stream(),
// and Commit flushes, syncs and closes the temporary file (every step
// checked) and renames it over the target. Dropped without a successful
// Commit, the temporary file is removed, a target that Open created is
// removed again, and an old target is left as it was. A symbolic link is
// followed, so the file it points at is replaced; a target that exists and
// is no regular file (a directory, FIFO or device) is refused, as by
// CheckRegularOutput. A file its owner may not write is not replaced
// (EACCES), also when the system would let this process write it (as
// root). Open and Commit: 0, or -1 with errno (EISDIR for no regular file).
class SafeFile {
 public:
  SafeFile() = default;
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;
  ~SafeFile();  // keeps errno

  [[nodiscard]] int Open(const char* cPath, int iFlags = 0);
  bool IsOpen() const { return bOpen_; }
  // Whether an existing regular file is being replaced, and its name (the
  // file a symbolic link points at).
  bool Replaces() const { return bOpen_ && !bCreated_ && !cTmp_.empty(); }
  const std::string& Target() const { return cTarget_; }
  // The descriptor to write to; -1 when not open.
  int Fd() const;
  // A C stream on the same file, made on first use; nullptr with errno when
  // it cannot be made.
  std::FILE* Stream();
  [[nodiscard]] int Commit(int iFlags = 0);

 private:
  void Abandon();

  std::string cTarget_;
  std::string cTmp_;  // empty when the target is written directly
  UniqueFd sLock_;    // the target, locked
  UniqueFd sTmp_;
  FilePtr pStream_;
  bool bCreated_ = false;
  bool bOpen_ = false;
};

// Writes a loaded text (the block with or without its end mark, as for
// TxtLines), each line followed by a newline, compressed by the name,
// through a SafeFile. Over an existing zip archive the text replaces the
// first member, the one utxt2mem reads, under its own name, and the other
// members stay; an archive unzip cannot read (EIO), or whose first member's
// name points out of the directory it would be unpacked in (EINVAL), is
// left as it was. 0, or -1 with errno.
[[nodiscard]] int umem2txt(std::string_view cText, const char* cPath, int iFlags = 0);
// The same into a SafeFile the caller has opened and commits.
[[nodiscard]] int TxtWrite(SafeFile& sOut, std::string_view cText, TxtPack ePack, int iFlags = 0);
// A bare block pointer would be read only up to its first zero byte.
int umem2txt(const char* pBlock, const char* cPath, int iFlags = 0) = delete;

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

// Gives the file cFrom (a symbolic link followed) the second name cTo, which
// must not exist: a hard link, or a copy (permissions 0600) where no link
// can be made (another file system, or one without hard links). 0, or -1
// with errno.
[[nodiscard]] int LinkOrCopy(const char* cFrom, const char* cTo, int iFlags = 0);

// Finds cKey in cText ignoring case, also inside a longer word; when "(" follows
// (after blanks) cValue gets the text inside the balanced parentheses, else it
// is emptied. Returns the position after the keyword or its ")", 0 when the
// keyword is absent, -1 for unbalanced parentheses.
int ugetkval(std::string_view cText, std::string_view cKey, std::string& cValue, int iFlags = 0);
// Splits "name = value", optionally in parentheses. Returns the position after
// what was parsed, 0 for a blank text, -1 for unbalanced parentheses or no "=".
int ugetxpr(std::string_view cText, std::string& cName, std::string& cValue, int iFlags = 0);

}  // namespace hv
