// Text loading and writing through the real compressors, file names, moving
// files and keyword values.
#include "util/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/filesize.h"
#include "util/spawn.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// A fresh directory under /tmp, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in c itself, so cDir can take the name only after the call.
  void SetUp() override {
    std::string c = "/tmp/hv_files_XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(c.data()));
    cDir = c;
  }
  void TearDown() override { fs::remove_all(cDir); }

  std::string Path(const std::string& cName) const { return cDir + "/" + cName; }
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the next line of a test runs.
  static void Write(const std::string& cPath, const std::string& cText) {
    std::ofstream(cPath, std::ios::binary) << cText;
  }
  static std::string Read(const std::string& cPath) {
    std::ifstream s(cPath, std::ios::binary);
    std::ostringstream o;
    o << s.rdbuf();
    return o.str();
  }
  // The entries of the directory: a failed write must leave no temporary.
  std::vector<std::string> Entries() const {
    std::vector<std::string> c;
    for (const auto& e : fs::directory_iterator(cDir)) c.push_back(e.path().filename());
    // A directory is listed in no fixed order; sorting lets the tests compare with a literal list.
    std::sort(c.begin(), c.end());
    return c;
  }

  std::string cDir;
};

// The length comes from utxtsize because the block holds a zero after each line and cannot be read
// as a C string.
std::string Bytes(const STXT& p) { return std::string(p.pBlock.get(), utxtsize(p)); }

// Sets an environment variable for one scope.
class EnvScope {
 public:
  // Only the pointer to the name is kept, so the name must outlive the scope; the old value is
  // copied, since setenv may invalidate what getenv returned.
  EnvScope(const char* cName, const char* cValue) : cName_(cName) {
    if (const char* c = std::getenv(cName)) cOld_ = c, bHad_ = true;
    ::setenv(cName, cValue, 1);
  }
  ~EnvScope() {
    // A variable that did not exist before is removed again, which differs from leaving it empty.
    if (bHad_)
      ::setenv(cName_, cOld_.c_str(), 1);
    else
      ::unsetenv(cName_);
  }

 private:
  const char* cName_;
  std::string cOld_;
  bool bHad_ = false;
};

// In memory each line ends with a zero, and one 0xFF closes the block: "a\n\nb\n" becomes a, 0, 0,
// b, 0, 0xFF, which is 6 bytes. CR and 0x1A end a line just as LF does. The expected strings are
// built with explicit lengths because they contain zeros.
TEST_F(FilesTest, LoadsLines) {
  struct Case {
    std::string cFile, cBlock;
  };
  const Case cCases[] = {
      {"a\n\nb\n", std::string("a\0\0b\0\xFF", 6)},
      {"a\n\nb", std::string("a\0\0b\0\xFF", 6)},  // last line without line end
      {"", "\xFF"},
      {"\n", std::string("\0\xFF", 2)},
      {"a\r\nb\r\n", std::string("a\0\0b\0\0\xFF", 7)},  // CR LF: an empty line after each
      {"x\x1Ay\rz", std::string("x\0y\0z\0\xFF", 7)},
  };
  for (const Case& c : cCases) {
    Write(Path("t.txt"), c.cFile);
    STXT p = utxt2mem(Path("t.txt").c_str());
    ASSERT_TRUE(p) << std::strerror(errno);
    EXPECT_EQ(c.cBlock, Bytes(p)) << '"' << c.cFile << '"';
  }
}

// The bytes as they are, decompressed by the name; a plain file up to a
// limit, which says whether that was all.
TEST_F(FilesTest, LoadsBytes) {
  const std::string cBytes("a\r\n\0\x1A\xFF\nb", 8);
  Write(Path("b.bin"), cBytes);
  std::string c;
  bool bWhole = false;
  ASSERT_EQ(0, ubin2mem(Path("b.bin").c_str(), c, SIZE_MAX, &bWhole));
  EXPECT_EQ(cBytes, c);
  EXPECT_TRUE(bWhole);
  ASSERT_EQ(0, ubin2mem(Path("b.bin").c_str(), c, 3, &bWhole));
  EXPECT_EQ(cBytes.substr(0, 3), c);
  EXPECT_FALSE(bWhole);
  ASSERT_EQ(0, ubin2mem(Path("b.bin").c_str(), c, 8, &bWhole));
  EXPECT_TRUE(bWhole);
  const std::string cGz = "gzip -c '" + Path("b.bin") + "' > '" + Path("b.bin.gz") + "'";
  ASSERT_EQ(0, std::system(cGz.c_str()));
  ASSERT_EQ(0, ubin2mem(Path("b.bin.gz").c_str(), c, 3, &bWhole));
  EXPECT_EQ(cBytes, c) << "a compressed file is read whole";
  EXPECT_TRUE(bWhole);
  Write(Path("bad.gz"), "not compressed\n");
  for (const auto& [cPath, iErrno] : {std::pair{Path("missing"), ENOENT}, std::pair{cDir, EISDIR},
                                      std::pair{Path("bad.gz"), EIO}}) {
    errno = 0;
    EXPECT_EQ(-1, ubin2mem(cPath.c_str(), c, SIZE_MAX, nullptr)) << cPath;
    EXPECT_EQ(iErrno, errno) << cPath;
  }
}

TEST_F(FilesTest, LoadErrors) {
  Write(Path("plain"), "x\n");
  Write(Path("bad.gz"), "not compressed\n");
  Write(Path("bad.zip"), "not an archive\n");
  Write(Path("bad.Z"), "not compressed either\n");
  std::string cLong;
  // Varied numbers compress poorly enough to leave a sizeable file, so that cutting it in half
  // loses real data.
  for (int i = 0; i < 2000; ++i) cLong += std::to_string(i * 7919) + "\n";
  Write(Path("long.txt"), cLong);
  STXT pLong = utxt2mem(Path("long.txt").c_str());
  ASSERT_TRUE(pLong);
  // A truncated .Z cannot be told from a short one: the format has no length
  // or check sum, so only gzip and zip can fail here.
  for (const char* c : {"cut.gz", "cut.zip"}) {
    ASSERT_EQ(0, umem2txt(pLong.View(), Path(c).c_str()));
    fs::resize_file(Path(c), fs::file_size(Path(c)) / 2);  // a truncated download
  }
  struct Case {
    std::string cPath;
    int iErrno;
  };
  // Damaged compressed files give EIO, while a missing one still gives ENOENT. A device is refused
  // with the same EISDIR as a directory, and "plain/x" fails because plain is a file.
  const Case cCases[] = {
      {Path("missing.txt"), ENOENT}, {cDir, EISDIR},
      {"/dev/null", EISDIR},         {Path("plain/x"), ENOTDIR},
      {Path("missing.gz"), ENOENT},  {Path("bad.gz"), EIO},
      {Path("bad.zip"), EIO},        {Path("bad.Z"), EIO},
      {Path("cut.gz"), EIO},         {Path("cut.zip"), EIO},
  };
  for (const Case& c : cCases) {
    // Cleared for each case, so that a value left by the one before cannot satisfy the check.
    errno = 0;
    EXPECT_FALSE(utxt2mem(c.cPath.c_str())) << c.cPath;
    EXPECT_EQ(c.iErrno, errno) << c.cPath;
  }
  errno = 0;
  EXPECT_FALSE(utxt2mem(nullptr));
  EXPECT_EQ(EFAULT, errno);
}

// Every format through the real programs, under names that a shell would
// take apart or run; the written files must really be compressed.
TEST_F(FilesTest, CompressedRoundTrips) {
  // The byte 0xE4 is not valid UTF-8 in this place, so the round trip also shows that text is
  // passed on as plain bytes.
  const std::string cText("first line\n\nthird \xE4 line\n", 25);
  Write(Path("src.txt"), cText);
  STXT pSrc = utxt2mem(Path("src.txt").c_str());
  ASSERT_TRUE(pSrc);
  struct Case {
    std::string cName, cMagic;
  };
  const Case cCases[] = {
      {"a b'$(touch pwned)`touch pwned2`.txt", ""},
      {"a b'$(touch pwned)`touch pwned2`.txt.gz", "\x1F\x8B"},
      {"a b'$(touch pwned)`touch pwned2`.txt.zip", "PK"},
      {"a b'$(touch pwned)`touch pwned2`.txt.Z", "\x1F\x9D"},
      {"-n.gz", "\x1F\x8B"},  // not an option of gunzip
      {"-n.zip", "PK"},
      {"*.zip", "PK"},  // unzip would take these as patterns
      {"a[1].zip", "PK"},
  };
  for (const Case& c : cCases) {
    // A full path would start with a slash and hide the leading dash, so these names are given
    // relative to the scratch directory.
    const std::string cPath = c.cName[0] == '-' ? c.cName : Path(c.cName);
    if (c.cName[0] == '-') {
      ASSERT_EQ(0, ::chdir(cDir.c_str()));
    }
    ASSERT_EQ(0, umem2txt(pSrc.View(), cPath.c_str())) << c.cName << ": " << std::strerror(errno);
    // For the plain text file cMagic is empty and this check passes trivially; the comparison of
    // the loaded text covers that case.
    EXPECT_EQ(c.cMagic, Read(Path(c.cName)).substr(0, c.cMagic.size())) << c.cName;
    STXT p = utxt2mem(cPath.c_str());
    ASSERT_TRUE(p) << c.cName << ": " << std::strerror(errno);
    EXPECT_EQ(Bytes(pSrc), Bytes(p)) << c.cName;
  }
  // A decoy that the pattern "a[1].zip" would match must not be what is read.
  Write(Path("a1.zip"), "decoy");
  STXT p = utxt2mem(Path("a[1].zip").c_str());
  ASSERT_TRUE(p);
  EXPECT_EQ(Bytes(pSrc), Bytes(p));
  // Leaves the scratch directory before TearDown removes it.
  ASSERT_EQ(0, ::chdir("/"));
  // These files could appear only if a shell had run the commands embedded in the names.
  for (const char* c : {"pwned", "pwned2"}) {
    EXPECT_FALSE(fs::exists(Path(c))) << c;
    EXPECT_FALSE(fs::exists(fs::path("/") / c)) << c;
  }
  // The mask can be read only by setting it, so it is put back at once.
  mode_t iMask = ::umask(0);
  ::umask(iMask);
  // A new file gets the usual mode less the mask: 0644 under a mask of 022, 0600 under 077. A
  // temporary file's private mode must not show through.
  EXPECT_EQ(fs::perms(0644 & ~iMask), fs::status(Path("-n.gz")).permissions() & fs::perms::all);
}

// A zip archive's text is its first member alone, also when the member's name
// is a pattern that would match the others, or looks like an option.
TEST_F(FilesTest, ZipReadsFirstMemberOnly) {
  ASSERT_EQ(0, ::chdir(cDir.c_str()));
  struct Case {
    std::vector<std::string> cMembers;  // the first one is read
  };
  const Case cCases[] = {
      {{"one.txt", "two.txt", "three.txt"}},
      {{"a[1]*?.txt", "a1x.txt", "a[1]b.txt"}},
      {{"-d", "-x", "b"}},
      {{"sub/", "sub/in.txt", "z.txt"}},  // a directory entry holds no text
  };
  int iCase = 0;
  for (const Case& c : cCases) {
    const std::string cZip = "m" + std::to_string(++iCase) + ".zip";
    // The "--" ends the options of zip, so that a member called "-d" is taken as a file name.
    std::vector<std::string> cArgv{"zip", "-q", cZip, "--"};
    for (const std::string& cMember : c.cMembers) {
      // The directory comes first in its list, so it exists by the time "sub/in.txt" is written
      // into it.
      if (cMember.back() == '/') {
        fs::create_directory(cMember);
      } else {
        Write(cMember, "text of " + cMember + "\n");
      }
      cArgv.push_back(cMember);
    }
    ChildProc sZip;
    ASSERT_EQ(0, sZip.Start(cArgv, -1, -1, -1));
    ASSERT_EQ(0, sZip.Wait()) << cZip;
    // For the list that begins with "sub/" the expected text is that of element 1, "sub/in.txt";
    // otherwise it is that of element 0.
    const std::string& cFirst = c.cMembers[c.cMembers[0].back() == '/' ? 1 : 0];
    STXT p = utxt2mem(Path(cZip).c_str());
    ASSERT_TRUE(p) << cZip << ": " << std::strerror(errno);
    EXPECT_EQ("text of " + cFirst + std::string("\0\xFF", 2), Bytes(p)) << cZip;
  }
  ASSERT_EQ(0, ::chdir("/"));
}

// The standard output of a program run in the working directory; "failed"
// when it did not exit with 0.
std::string Output(const std::vector<std::string>& cArgv) {
  UniqueFd sRead, sWrite;
  if (MakePipe(sRead, sWrite) != 0) return "failed";
  ChildProc sChild;
  if (sChild.Start(cArgv, -1, sWrite.Get(), -1) != 0) return "failed";
  sWrite.Reset();
  std::string c;
  char cBuf[4096];
  for (ssize_t n; (n = ::read(sRead.Get(), cBuf, sizeof cBuf)) > 0;) c.append(cBuf, n);
  sRead.Reset();
  return sChild.Wait() == 0 ? c : "failed";
}

// Written over an archive, the text replaces its first member, the one
// read, under that member's name; the other members, their order and the
// archive's permissions stay. Also when the names are patterns or look like
// options, and for a member named "-", which zip takes from its input.
TEST_F(FilesTest, ZipReplacesFirstMemberOnly) {
  ASSERT_EQ(0, ::chdir(cDir.c_str()));
  struct Case {
    std::string cZip;
    std::vector<std::string> cMembers;
  };
  const Case cCases[] = {
      {"m1.zip", {"one.txt", "two.txt", "sub/three.txt"}},
      {"a[1]*.zip", {"a[1]*?.txt", "a1x.txt", "a[1]b.txt"}},
      {"m3.zip", {"-d", "-x", "b"}},
      {"m4.zip", {"sub/", "sub/in.txt", "z.txt"}},  // a directory entry holds no text
      {"m5.zip", {"-", "b"}},
  };
  const std::string cNew("new\0text\0\xFF", 10);
  for (const Case& c : cCases) {
    fs::create_directory("src");
    ASSERT_EQ(0, ::chdir("src"));
    std::vector<std::string> cArgv{"zip", "-q", "../" + c.cZip, "--"};
    for (const std::string& cMember : c.cMembers) {
      fs::create_directories(fs::path(cMember).parent_path().empty()
                                 ? fs::path(".")
                                 : fs::path(cMember).parent_path());
      if (cMember.back() != '/') Write(cMember, "text of " + cMember + "\n");
      cArgv.push_back(cMember);
    }
    if (c.cMembers[0] == "-") {  // zip reads "-" from its input
      ChildProc sZip;
      UniqueFd sIn(::open("-", O_RDONLY));
      ASSERT_EQ(0, sZip.Start(cArgv, sIn.Get(), -1, -1));
      ASSERT_EQ(0, sZip.Wait());
    } else {
      ASSERT_NE("failed", Output(cArgv)) << c.cZip;
    }
    ASSERT_EQ(0, ::chdir(cDir.c_str()));
    fs::remove_all("src");
    ASSERT_EQ(0, ::chmod(c.cZip.c_str(), 0640));
    const std::string cList = Output({"unzip", "-Z1", Path(c.cZip)});
    ASSERT_NE("failed", cList);

    ASSERT_EQ(0, umem2txt(cNew, c.cZip.c_str())) << c.cZip << ": " << std::strerror(errno);
    EXPECT_EQ(cList, Output({"unzip", "-Z1", Path(c.cZip)})) << c.cZip;
    STXT p = utxt2mem(c.cZip.c_str());
    ASSERT_TRUE(p) << c.cZip;
    EXPECT_EQ(std::string("new\0text\0\xFF", 10), Bytes(p)) << c.cZip;
    for (std::size_t i = 1; i < c.cMembers.size(); ++i) {
      const std::string& cMember = c.cMembers[i];
      if (cMember.back() == '/' || (i == 1 && c.cMembers[0].back() == '/')) continue;
      std::string cPattern;
      for (char ch : cMember) {
        if (std::strchr("*?[]\\", ch) != nullptr || (cPattern.empty() && ch == '-'))
          cPattern += '\\';
        cPattern += ch;
      }
      EXPECT_EQ("text of " + cMember + "\n", Output({"unzip", "-p", Path(c.cZip), cPattern}))
          << c.cZip << " " << cMember;
    }
    EXPECT_EQ(fs::perms(0640), fs::status(c.cZip).permissions() & fs::perms::all) << c.cZip;
  }
  EXPECT_EQ((std::vector<std::string>{"a[1]*.zip", "m1.zip", "m3.zip", "m4.zip", "m5.zip"}),
            Entries());
  ASSERT_EQ(0, ::chdir("/"));
}

// An archive whose first member cannot be replaced is left as it was: one
// unzip cannot read, and one whose member name points out of a directory.
TEST_F(FilesTest, ZipThatCannotBeUpdatedStays) {
  ASSERT_EQ(0, ::chdir(cDir.c_str()));
  Write("bad.zip", "not an archive\n");
  fs::create_directory("x");
  Write("x/y", "text\n");
  ASSERT_NE("failed", Output({"zip", "-q", "up.zip", "x/y"}));
  ChildProc sNote;  // the member renamed "../y", as a hostile archive may hold it
  Write("note",
        "@ x/y\n@=../y\n@ (comment above this line)\n@ (zip file comment below this line)\n");
  UniqueFd sIn(::open("note", O_RDONLY));
  ASSERT_EQ(0, sNote.Start(std::vector<std::string>{"zipnote", "-w", "up.zip"}, sIn.Get(), -1, -1));
  ASSERT_EQ(0, sNote.Wait());
  ASSERT_EQ("../y\n", Output({"unzip", "-Z1", Path("up.zip")}));
  struct Case {
    const char* cZip;
    int iErrno;
  };
  for (const Case& c : {Case{"bad.zip", EIO}, Case{"up.zip", EINVAL}}) {
    const std::string cBefore = Read(Path(c.cZip));
    errno = 0;
    EXPECT_EQ(-1, umem2txt(std::string("new\0", 4), c.cZip)) << c.cZip;
    EXPECT_EQ(c.iErrno, errno) << c.cZip;
    EXPECT_EQ(cBefore, Read(Path(c.cZip))) << c.cZip;
  }
  EXPECT_EQ((std::vector<std::string>{"bad.zip", "note", "up.zip", "x"}), Entries());
  ASSERT_EQ(0, ::chdir("/"));
}

// Lines may hold and begin with the byte 0xFF; the text keeps its size, so
// loading and writing back gives the same bytes.
TEST_F(FilesTest, ByteFFRoundTrips) {
  // Covers 0xFF at the start of a line, alone on a line, doubled, and at the end of a line.
  const std::string cText = "\xFF\xFE\na\n\xFF\n\n\xFF\xFF\nend \xFF\n";
  Write(Path("ff.txt"), cText);
  STXT p = utxt2mem(Path("ff.txt").c_str());
  ASSERT_TRUE(p);
  // The array keeps the embedded zeros, and sizeof less 1 drops only the zero that the compiler
  // adds to the literal.
  constexpr char cBlock[] = "\xFF\xFE\0a\0\xFF\0\0\xFF\xFF\0end \xFF\0\xFF";
  EXPECT_EQ(std::string(cBlock, sizeof cBlock - 1), Bytes(p));
  for (const char* c : {"back.txt", "back.gz"}) {
    ASSERT_EQ(0, umem2txt(p.View(), Path(c).c_str())) << c;
    STXT pBack = utxt2mem(Path(c).c_str());
    ASSERT_TRUE(pBack) << c;
    EXPECT_EQ(Bytes(p), Bytes(pBack)) << c;
  }
  // Only the plain file is compared byte for byte; the gzip one holds compressed data and was
  // checked by loading it.
  EXPECT_EQ(cText, Read(Path("back.txt")));
}

TEST(Files, TxtLinesWalksByLength) {
  struct Case {
    std::string cText;
    std::vector<std::string> cLines;
  };
  // 0xFF is the end mark only as the last byte of the text. In a, 0, 0xFF, 0, 0xFF the first 0xFF
  // is followed by a zero and so is a line, and the second ends the text. A zero before the mark
  // makes one empty line, whereas the mark alone makes none.
  const Case cCases[] = {
      {"\xFF", {}},
      {"", {}},
      {std::string("\0\xFF", 2), {""}},
      {std::string("a\0\xFF\0\xFF", 5), {"a", "\xFF"}},  // a line that is 0xFF alone
      {std::string("\xFF\xFE\0\0b\0\xFF", 7), {"\xFF\xFE", "", "b"}},
      {std::string("a\0b\0", 4), {"a", "b"}},  // without the end mark
      {std::string("a\0b", 3), {"a", "b"}},    // a last line without its zero
  };
  for (const Case& c : cCases) {
    std::vector<std::string> cGot;
    int iWant = 0;
    for (const auto& [cLine, iLine] : TxtLines(c.cText)) {
      // Line numbers start at 1 and rise by one, empty lines included.
      EXPECT_EQ(++iWant, iLine);
      cGot.emplace_back(cLine);
    }
    EXPECT_EQ(c.cLines, cGot) << testing::PrintToString(c.cText);
  }
}

// Dropped before Commit, a SafeFile leaves the old file as it was and no
// temporary file; a target it created for its lock is gone again.
TEST_F(FilesTest, SafeFileCommitsWholeOrNothing) {
  Write(Path("old.txt"), "old\n");
  {
    // Neither file in this block is committed, so leaving it runs both destructors on unfinished
    // work.
    SafeFile sOut;
    ASSERT_EQ(0, sOut.Open(Path("old.txt").c_str()));
    ASSERT_NE(nullptr, sOut.Stream());
    std::fputs("half", sOut.Stream());
    SafeFile sNew;
    ASSERT_EQ(0, sNew.Open(Path("new.txt").c_str()));
    // The new target is already visible while open, which makes its absence after the block a real
    // check.
    EXPECT_TRUE(fs::exists(Path("new.txt")));
  }
  EXPECT_EQ("old\n", Read(Path("old.txt")));
  EXPECT_EQ(std::vector<std::string>{"old.txt"}, Entries());
  SafeFile sOut;
  ASSERT_EQ(0, sOut.Open(Path("old.txt").c_str()));
  std::fputs("new\n", sOut.Stream());
  // Until Commit the text goes elsewhere, so a reader of the target still sees the old contents.
  EXPECT_EQ("old\n", Read(Path("old.txt")));
  ASSERT_EQ(0, sOut.Commit());
  EXPECT_FALSE(sOut.IsOpen());
  EXPECT_EQ("new\n", Read(Path("old.txt")));
  EXPECT_EQ(std::vector<std::string>{"old.txt"}, Entries());
}

TEST_F(FilesTest, MissingCompressor) {
  Write(Path("src.txt"), "kept\n");
  STXT pSrc = utxt2mem(Path("src.txt").c_str());
  // Written while PATH is still intact, so that the later load fails for want of the program and
  // not of the file.
  ASSERT_EQ(0, umem2txt(pSrc.View(), Path("d.gz").c_str()));
  Write(Path("old.gz"), "old contents");
  {
    // The scratch directory holds no programs, so a search along PATH finds no compressor.
    EnvScope sPath("PATH", cDir.c_str());
    errno = 0;
    EXPECT_FALSE(utxt2mem(Path("d.gz").c_str()));
    EXPECT_EQ(ENOENT, errno);
    errno = 0;
    EXPECT_EQ(-1, umem2txt(pSrc.View(), Path("old.gz").c_str()));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(-1, umem2txt(pSrc.View(), Path("new.Z").c_str()));
  }
  EXPECT_EQ("old contents", Read(Path("old.gz")));
  // Neither new.Z nor any temporary file may remain after the failed writes.
  EXPECT_EQ((std::vector<std::string>{"d.gz", "old.gz", "src.txt"}), Entries());
}

// A write that runs out of room fails, and the old file stays whole.
TEST_F(FilesTest, FailedWriteKeepsOldContents) {
  std::string cBig;
  // Enough text that even its compressed form is larger than the limit of 1000 bytes set below.
  for (int i = 0; i < 20000; ++i) cBig += "line " + std::to_string(i) + "\n";
  Write(Path("big.txt"), cBig);
  STXT pBig = utxt2mem(Path("big.txt").c_str());
  ASSERT_TRUE(pBig);
  for (const char* cName : {"out.txt", "out.gz"}) {
    Write(Path(cName), "previous\n");
    // Child processes inherit the limit, so it also binds a compressor that writes the file
    // itself. The 9 bytes of "previous\n" were written before it took effect.
    FileSizeLimit sLimit(1000);
    ASSERT_TRUE(sLimit.Set());
    const int iRc = umem2txt(pBig.View(), Path(cName).c_str());
    // Lifted before the checks, so that their messages can be written in full even when the test's
    // output goes to a file.
    sLimit.Lift();
    EXPECT_EQ(-1, iRc) << cName;
    EXPECT_EQ("previous\n", Read(Path(cName))) << cName;
  }
  EXPECT_EQ((std::vector<std::string>{"big.txt", "out.gz", "out.txt"}), Entries());

  Write(Path("d/x"), "");
  fs::create_directory(Path("d"));
  errno = 0;
  EXPECT_EQ(-1, umem2txt(pBig.View(), Path("d").c_str()));
  EXPECT_EQ(EISDIR, errno);
}

TEST_F(FilesTest, WriteThroughLinkAndLock) {
  Write(Path("real.txt"), "old\n");
  fs::create_symlink(Path("real.txt"), Path("link.txt"));
  const std::string cBlock("new\0\xFF", 5);
  ASSERT_EQ(0, umem2txt(cBlock, Path("link.txt").c_str()));
  // The new contents must reach the file behind the link; replacing the name link.txt itself would
  // turn the link into a regular file and leave real.txt old.
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ("new\n", Read(Path("real.txt")));

  // Another process holds a write lock: the write is refused at once.
  int iUp[2], iDown[2];
  ASSERT_EQ(0, ::pipe(iUp));
  ASSERT_EQ(0, ::pipe(iDown));
  // These locks belong to a process and never conflict within it, so only a second process can
  // hold one against the parent.
  pid_t iPid = ::fork();
  ASSERT_GE(iPid, 0);
  if (iPid == 0) {
    int iFd = ::open(Path("real.txt").c_str(), O_WRONLY);
    // Start and length stay 0, which locks the whole file however long it grows.
    struct flock sFl {};
    sFl.l_type = F_WRLCK;
    sFl.l_whence = SEEK_SET;
    char c = ::fcntl(iFd, F_SETLK, &sFl) == 0 ? 'y' : 'n';
    (void)!::write(iUp[1], &c, 1);
    (void)!::read(iDown[0], &c, 1);  // holds the lock until the parent is done
    ::_exit(0);
  }
  char c = 0;
  // Waits for the child's word, so that the lock is surely in place before the write is tried.
  ASSERT_EQ(1, ::read(iUp[0], &c, 1));
  ASSERT_EQ('y', c);
  errno = 0;
  const std::string cOther("other\0\xFF", 7);
  EXPECT_EQ(-1, umem2txt(cOther, Path("real.txt").c_str()));
  // POSIX allows either value for a lock held by another process.
  EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << std::strerror(errno);
  EXPECT_EQ("new\n", Read(Path("real.txt")));
  (void)!::write(iDown[1], &c, 1);
  ::waitpid(iPid, nullptr, 0);
  for (int iFd : {iUp[0], iUp[1], iDown[0], iDown[1]}) ::close(iFd);
  // The lock went away with the child, so the same write now succeeds.
  EXPECT_EQ(0, umem2txt(cOther, Path("real.txt").c_str()));
  EXPECT_EQ("other\n", Read(Path("real.txt")));
}

// Opening a FIFO waits for its other end, for ever when there is none, and
// a signal does not end the wait: a FIFO, a device or a directory under the
// name of a file to read or to write is refused at once, and left as it was.
// Should anything wait, the alarm ends the test program.
TEST_F(FilesTest, SpecialFilesAreRefusedAtOnce) {
  for (const char* c : {"fifo", "fifo.gz"}) ASSERT_EQ(0, ::mkfifo(Path(c).c_str(), 0644));
  fs::create_symlink(Path("fifo"), Path("link"));
  fs::create_directory(Path("dir"));
  Write(Path("plain.txt"), "a\n");
  struct Watchdog {
    Watchdog() { ::alarm(30); }
    ~Watchdog() { ::alarm(0); }
  } sWatch;

  const std::string cBlock("new\0\xFF", 5);
  for (const std::string& c :
       {Path("fifo"), Path("fifo.gz"), Path("link"), Path("dir"), std::string("/dev/null")}) {
    errno = 0;
    EXPECT_FALSE(utxt2mem(c.c_str())) << c;
    EXPECT_EQ(EISDIR, errno) << c;
    errno = 0;
    EXPECT_EQ(-1, OpenRegular(c.c_str()).Get()) << c;
    EXPECT_EQ(EISDIR, errno) << c;
    errno = 0;
    EXPECT_EQ(-1, CheckRegularOutput(c.c_str())) << c;
    EXPECT_EQ(EISDIR, errno) << c;
    errno = 0;
    EXPECT_EQ(-1, umem2txt(cBlock, c.c_str())) << c;
    EXPECT_EQ(EISDIR, errno) << c;
    SafeFile sOut;
    errno = 0;
    EXPECT_EQ(-1, sOut.Open(c.c_str())) << c;
    EXPECT_EQ(EISDIR, errno) << c;
    EXPECT_FALSE(sOut.IsOpen()) << c;
  }
  // Moved within the file system a FIFO is only renamed; to another one its
  // contents would be copied.
  const std::string cOther = "/dev/shm/hv_fifo_" + std::to_string(::getpid());
  errno = 0;
  EXPECT_EQ(-1, MoveFile(Path("fifo").c_str(), cOther.c_str()));
  EXPECT_EQ(EISDIR, errno);
  EXPECT_FALSE(fs::exists(cOther));
  for (const char* c : {"fifo", "fifo.gz"}) EXPECT_TRUE(fs::is_fifo(Path(c))) << c;
  EXPECT_EQ((std::vector<std::string>{"dir", "fifo", "fifo.gz", "link", "plain.txt"}), Entries());

  // A regular file, also through a link, and a name still free are fine;
  // the descriptor reads as usual.
  fs::create_symlink(Path("plain.txt"), Path("plain.lnk"));
  for (const char* c : {"plain.txt", "plain.lnk", "new.txt"})
    EXPECT_EQ(0, CheckRegularOutput(Path(c).c_str())) << c;
  errno = 0;
  EXPECT_EQ(-1, CheckRegularOutput(Path("plain.txt/x").c_str()));
  EXPECT_EQ(ENOTDIR, errno);
  UniqueFd sFd = OpenRegular(Path("plain.lnk").c_str());
  ASSERT_GE(sFd.Get(), 0);
  EXPECT_EQ(0, ::fcntl(sFd.Get(), F_GETFL) & O_NONBLOCK);
  EXPECT_NE(0, ::fcntl(sFd.Get(), F_GETFD) & FD_CLOEXEC);
  char c[4] = {};
  EXPECT_EQ(2, ::read(sFd.Get(), c, sizeof c));
  EXPECT_EQ(-1, OpenRegular(Path("new.txt").c_str()).Get());
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ(-1, OpenRegular(nullptr).Get());
  EXPECT_EQ(EFAULT, errno);
  EXPECT_EQ(-1, CheckRegularOutput(nullptr));
  EXPECT_EQ(EFAULT, errno);
}

TEST(Files, ReadsLinesOfAnyLength) {
  // One line of 1000 characters, one ending in CR LF, an empty one, and a last one without a line
  // end; the expected lines carry no line end at all.
  const std::string cLong(1000, 'x');
  std::string cIn = cLong + "\nshort\r\n\nlast";
  // The stream reads straight from the buffer of cIn, so cIn must stay unchanged until fclose.
  std::FILE* pF = ::fmemopen(cIn.data(), cIn.size(), "r");
  ASSERT_NE(nullptr, pF);
  // The same buffer serves each call, so each line is copied into cLines before the next one is
  // read.
  std::string cBuf;
  std::vector<std::string> cLines;
  while (const char* c = ufgetln(cBuf, pF)) cLines.emplace_back(c);
  std::fclose(pF);
  EXPECT_EQ((std::vector<std::string>{cLong, "short", "", "last"}), cLines);
}

TEST(Files, ExpandsNames) {
  EnvScope sHome("HOME", "/home/tst");
  EnvScope sVar("HV_T_VAR", "val");
  ::unsetenv("HV_T_UNSET");
  // The home directory of root is looked up, since it differs between systems.
  struct passwd* pRoot = ::getpwnam("root");
  ASSERT_NE(nullptr, pRoot);
  const std::string cRootHome = pRoot->pw_dir;
  struct Case {
    const char* cIn;
    std::string cOut;
  };
  // Only a leading tilde and variable names are replaced. An unknown user, an unclosed brace,
  // "$5", wildcards and command substitutions stay as they were typed.
  const Case cCases[] = {
      {"~/x", "/home/tst/x"},
      {"~", "/home/tst"},
      {"$HOME/x", "/home/tst/x"},
      {"${HOME}/x", "/home/tst/x"},
      {"a${HV_T_VAR}b.$HV_T_VAR", "avalb.val"},
      {"$HV_T_UNSET/a", "/a"},
      {"$HV_T_UNSET", "$HV_T_UNSET"},  // nothing left: the name as it was
      {"~root/x", cRootHome + "/x"},
      {"~hv_no_such_user/x", "~hv_no_such_user/x"},
      {"a/~/x", "a/~/x"},
      {"$(touch pwned)", "$(touch pwned)"},
      {"a`touch pwned`", "a`touch pwned`"},
      {"${HV_T_VAR", "${HV_T_VAR"},
      {"*.txt $5 $", "*.txt $5 $"},
  };
  for (const Case& c : cCases) {
    auto cGot = uexpfn(c.cIn);
    ASSERT_TRUE(cGot) << c.cIn;
    EXPECT_EQ(c.cOut, *cGot) << c.cIn;
  }
  // The commands in the names would have created this file in the current directory.
  EXPECT_FALSE(fs::exists("pwned"));
  errno = 0;
  EXPECT_FALSE(uexpfn(nullptr));
  EXPECT_EQ(EFAULT, errno);
}

TEST(Files, BuildsAndSplitsNames) {
  EnvScope sVar("HV_T_DIR", "/data");
  struct Make {
    const char *cDev, *cDir, *cName, *cExt, *cOut;
  };
  // A separator is added only where it is missing: "dir" and "dir/" both give "dir/m.ipar", "d:"
  // gets no second colon, and an empty extension brings no dot. The parts are expanded one by one:
  // "$HV_T_UNSET" alone stays as it is, so the result is "$HV_T_UNSET/n" and not "/n".
  const Make cMakes[] = {
      {"", "dir", "m", "ipar", "dir/m.ipar"}, {"", "dir/", "m", "ipar", "dir/m.ipar"},
      {"d", "a", "n", "", "d:a/n"},           {"d:", "", "n", "x", "d:n.x"},
      {"", "$HV_T_DIR", "n", "", "/data/n"},  {"", "$HV_T_UNSET", "n", "", "$HV_T_UNSET/n"},
      {"", "", "$HV_T_DIR", "", "/data"},     {"", "", "", "", ""},
  };
  // Not reset between cases, so the last one, which expects an empty name, shows that earlier text
  // is replaced.
  std::string cOut;
  for (const Make& c : cMakes) {
    EXPECT_EQ(0, strmfn(cOut, c.cDev, c.cDir, c.cName, c.cExt));
    EXPECT_EQ(c.cOut, cOut);
  }
  struct Split {
    const char *cIn, *cDev, *cDir, *cName, *cExt;
  };
  // The extension starts after the last dot, so "c.x.y" splits into "c.x" and "y". The slash that
  // ends the directory is dropped unless it is the root itself.
  const Split cSplits[] = {
      {"d:a/b/c.x.y", "d", "a/b", "c.x", "y"},
      {"plain", "", "", "plain", ""},
      {"/x.gz", "", "/", "x", "gz"},
      {"a/b/", "", "a/b", "", ""},
  };
  // Filled beforehand, so that a part missing from the name must be cleared and not merely left
  // alone.
  std::string cDev = "stale", cDir = "stale", cName = "stale", cExt = "stale";
  for (const Split& c : cSplits) {
    EXPECT_EQ(0, strsfn(c.cIn, cDev, cDir, cName, cExt));
    EXPECT_EQ(c.cDev, cDev) << c.cIn;
    EXPECT_EQ(c.cDir, cDir) << c.cIn;
    EXPECT_EQ(c.cName, cName) << c.cIn;
    EXPECT_EQ(c.cExt, cExt) << c.cIn;
  }
}

TEST_F(FilesTest, SameFile) {
  // Both files have the same contents, so a result of 0 for them shows that identity is compared,
  // not text.
  Write(Path("a"), "1");
  Write(Path("b"), "1");
  fs::create_symlink(Path("a"), Path("la"));
  fs::create_hard_link(Path("a"), Path("ha"));
  EXPECT_EQ(1, fileeq(Path("a").c_str(), Path("la").c_str()));
  EXPECT_EQ(1, fileeq(Path("ha").c_str(), (cDir + "/./a").c_str()));
  EXPECT_EQ(0, fileeq(Path("a").c_str(), Path("b").c_str()));
  // A file that cannot be found gives -1, which keeps an error apart from "different".
  EXPECT_EQ(-1, fileeq(Path("a").c_str(), Path("none").c_str()));
}

TEST_F(FilesTest, MovesFiles) {
  Write(Path("from"), "protocol\n");
  ASSERT_EQ(0, MoveFile(Path("from").c_str(), Path("to").c_str()));
  EXPECT_FALSE(fs::exists(Path("from")));
  EXPECT_EQ("protocol\n", Read(Path("to")));

  // /dev/shm is a tmpfs, so this crosses file systems and must copy.
  struct stat sA, sB;
  ASSERT_EQ(0, ::stat(cDir.c_str(), &sA));
  ASSERT_EQ(0, ::stat("/dev/shm", &sB));
  // On a single file system the move could be a plain rename; the test stops here, as the copying
  // would go untested.
  ASSERT_NE(sA.st_dev, sB.st_dev) << "/dev/shm is on the same file system as /tmp";
  // The process id keeps runs at the same time from using the same file.
  const std::string cOther = "/dev/shm/hv_move_" + std::to_string(::getpid());
  std::string cLarge(300000, 'z');
  Write(Path("from"), cLarge);
  // The target already exists and must be replaced as a whole.
  Write(cOther, "old target, longer than nothing");
  ASSERT_EQ(0, MoveFile(Path("from").c_str(), cOther.c_str())) << std::strerror(errno);
  EXPECT_FALSE(fs::exists(Path("from")));
  EXPECT_EQ(cLarge, Read(cOther));
  // The copy is for its owner alone, whatever mode the replaced file had.
  EXPECT_EQ(fs::perms(0600), fs::status(cOther).permissions() & fs::perms::all);
  ASSERT_EQ(0, MoveFile(cOther.c_str(), Path("back").c_str()));
  EXPECT_FALSE(fs::exists(cOther));
  EXPECT_EQ(cLarge, Read(Path("back")));

  errno = 0;
  EXPECT_EQ(-1, MoveFile(Path("none").c_str(), "/dev/shm/hv_none"));
  EXPECT_EQ(ENOENT, errno);
}

// A replaced file keeps its permissions. One its owner may not write is
// refused, as root too (root's open would succeed), and stays as it was.
TEST_F(FilesTest, SafeFileKeepsPermissionsAndRefusesReadOnly) {
  const std::string cBlock("new\0\xFF", 5);
  for (mode_t iMode : {0600, 0751}) {
    Write(Path("f"), "old\n");
    ASSERT_EQ(0, ::chmod(Path("f").c_str(), iMode));
    ASSERT_EQ(0, umem2txt(cBlock, Path("f").c_str()));
    EXPECT_EQ("new\n", Read(Path("f")));
    EXPECT_EQ(fs::perms(iMode), fs::status(Path("f")).permissions() & fs::perms::all) << iMode;
  }
  for (mode_t iMode : {0444, 0577}) {
    Write(Path("f"), "old\n");
    ASSERT_EQ(0, ::chmod(Path("f").c_str(), iMode));
    errno = 0;
    SafeFile sOut;
    EXPECT_EQ(-1, sOut.Open(Path("f").c_str())) << iMode;
    EXPECT_EQ(EACCES, errno) << iMode;
    EXPECT_EQ("old\n", Read(Path("f")));
    EXPECT_EQ(fs::perms(iMode), fs::status(Path("f")).permissions() & fs::perms::all) << iMode;
  }
  EXPECT_EQ(std::vector<std::string>{"f"}, Entries());
}

// A second name: a hard link on the same file system, a copy on another
// one; an existing name is never overwritten.
TEST_F(FilesTest, LinksOrCopies) {
  Write(Path("a"), "contents\n");
  fs::create_symlink(Path("a"), Path("la"));
  ASSERT_EQ(0, LinkOrCopy(Path("la").c_str(), Path("b").c_str()));
  EXPECT_EQ(1, fileeq(Path("a").c_str(), Path("b").c_str()));
  EXPECT_FALSE(fs::is_symlink(Path("b")));
  EXPECT_EQ(2u, fs::hard_link_count(Path("a")));
  errno = 0;
  EXPECT_EQ(-1, LinkOrCopy(Path("a").c_str(), Path("b").c_str()));
  EXPECT_EQ(EEXIST, errno);
  const std::string cOther = "/dev/shm/hv_link_" + std::to_string(::getpid());
  ASSERT_EQ(0, LinkOrCopy(Path("a").c_str(), cOther.c_str())) << std::strerror(errno);
  EXPECT_EQ(0, fileeq(Path("a").c_str(), cOther.c_str()));
  EXPECT_EQ("contents\n", Read(cOther));
  EXPECT_EQ(fs::perms(0600), fs::status(cOther).permissions() & fs::perms::all);
  errno = 0;
  EXPECT_EQ(-1, LinkOrCopy(Path("a").c_str(), cOther.c_str()));
  EXPECT_EQ(EEXIST, errno);
  EXPECT_EQ("contents\n", Read(cOther));
  fs::remove(cOther);
  EXPECT_EQ(-1, LinkOrCopy(Path("none").c_str(), cOther.c_str()));
  EXPECT_FALSE(fs::exists(cOther));
}

TEST(Files, KeywordValues) {
  struct Case {
    std::string_view cText;
    const char* cKey;
    int iRc;
    const char* cValue;
  };
  // The result is the offset just past the closing parenthesis: in the first text the value fills
  // positions 12 to 19 and its parenthesis is at 20, hence 21. Nested parentheses belong to the
  // value. A keyword without a value gives the offset after the keyword itself, an absent one 0,
  // and an unclosed parenthesis -1.
  const Case cCases[] = {
      {"fit LIMITS (1, (2+3)) rest", "limits", 21, "1, (2+3)"},
      {"xfile(a)", "FILE", 8, "a"},  // also inside a longer word
      {"key rest", "key", 3, ""},
      {"key  ", "KEY", 3, ""},
      {"nothing here", "key", 0, ""},
      {"key (open", "key", -1, ""},
      {std::string_view("key(abc)", 2), "key", 0, ""},  // the length cuts the keyword off
  };
  // Carried over from case to case, so a keyword that is absent or unclosed must still clear the
  // value.
  std::string cValue = "stale";
  for (const Case& c : cCases) {
    EXPECT_EQ(c.iRc, ugetkval(c.cText, c.cKey, cValue)) << c.cText;
    EXPECT_EQ(c.cValue, cValue) << c.cText;
  }
}

TEST(Files, NameValuePairs) {
  struct Case {
    std::string_view cText;
    int iRc;
    const char *cName, *cValue;
  };
  // Counts the characters used: "  a = 1.5" is taken whole, 9, while in the second text the outer
  // parenthesis closes at position 16, giving 17 and leaving " tail". Blank text gives 0 and is no
  // error, unlike text without "=" or with an unclosed parenthesis.
  const Case cCases[] = {
      {"  a = 1.5", 9, "a", "1.5"},
      {" ( name = x+(y) ) tail", 17, "name", "x+(y)"},
      {"n=", 2, "n", ""},
      {"   ", 0, "", ""},
      {"no assignment", -1, "", ""},
      {"(a = 1", -1, "", ""},
  };
  for (const Case& c : cCases) {
    // Set anew for each case, so that both outputs are seen to be cleared even when the call
    // fails.
    std::string cName = "stale", cValue = "stale";
    EXPECT_EQ(c.iRc, ugetxpr(c.cText, cName, cValue)) << c.cText;
    EXPECT_EQ(c.cName, cName) << c.cText;
    EXPECT_EQ(c.cValue, cValue) << c.cText;
  }
}

}  // namespace
}  // namespace hv
