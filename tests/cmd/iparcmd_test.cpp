// The global parameter commands and parameter files: the file format, reading
// entries back (and refusing bad ones without touching the parameter), and
// IPAR, IPARDCL, IPARCONST as typed.
#include "cmd/iparcmd.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/cmd_fixture.h"
#include "support/filesize.h"
#include "support/program.h"
#include "support/pty.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

// A loaded text as the text loader makes it: zero after every line, 0xFF
// at the end.
std::string Loaded(const std::string& cFile) {
  std::string c;
  std::istringstream s(cFile);
  // Adding '\0' to a std::string stores a real zero byte, so "X(3)\n7\n" becomes X(3), 0, 7, 0 and
  // then 0xFF. A last line without its newline is closed the same way, and an empty file leaves
  // just the 0xFF byte.
  for (std::string cLine; std::getline(s, cLine);) c += cLine + '\0';
  return c + static_cast<char>(0xFF);
}

std::string ReadFile(const std::string& cPath) {
  std::ifstream f(cPath);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The runtime empties the global parameters at start and at the end.
class IparCmd : public test::CmdLineRuntime {
 protected:
  // Defines a parameter without going through a command line. The status starts at -99 so that a
  // definition that never reports one fails the check. That check does not stop the test, so the
  // returned pointer may still be null. Standard output is captured because an initializer shorter
  // than the parameter prints a warning there.
  SIPAR* Def(const char* cRef, const char* cType, const char* cInit, const char* cComment = nullptr,
             int iFlags = kIparDynamic) {
    test::FdCapture sOut(1);
    int iStatus = -99;
    SIPAR* p = _ipardef(cRef, cType, cInit, cComment, iFlags, &iStatus);
    EXPECT_EQ(0, iStatus) << cRef;
    return p;
  }
  int Read(const char* cName, const std::string& cFile, int iFlags = 0) {
    const std::string cText = Loaded(cFile);
    test::FdCapture sOut(1), sErr(2);
    int iRc = _iparrd(cName, cText, iFlags);
    cOut = sOut.Text();
    cErr = sErr.Text();
    return iRc;
  }
  static std::vector<double> Values(const SIPAR& s) {
    std::vector<double> d(static_cast<std::size_t>(s.sShape.nCount));
    for (int i = 0; i < s.sShape.nCount; ++i) EXPECT_EQ(0, _ipargetd(s, i, &d[i], 0));
    return d;
  }

  // The store itself, not a copy: tests walk it, blank its entries and clear it. Clearing destroys
  // the entries, so pointers obtained from Def before that must not be used again.
  std::list<SIPAR>& lStore = IparStore();
};

using Doubles = std::vector<double>;

TEST_F(IparCmd, FileFormat) {
  Def("X(3)", "double", "1 2 7", "the x");
  Def("B(2,41)", "bool", "1 0 1");
  Def("S", "short", "-5");
  Def("T(2)", "8", "abc 'd e'");
  const std::string cPath = cDir + "/f.ipar";
  {
    std::FILE* p = std::fopen(cPath.c_str(), "w");
    ASSERT_NE(nullptr, p);
    for (const char* c : {"X", "B", "S", "T"}) EXPECT_EQ(0, _iparwr(c, p, 0)) << c;
    std::fclose(p);
  }
  // Rows of the last subscript, 40 booleans a line.
  std::string cRow2 = "0 ";
  // Completes a line of 40 zeros, 80 characters. B has rows of 41, so a row breaks into 40 values
  // and 1. substr(6) cuts three "0 " pairs from the front to make room for the "1 0 1 " that opens
  // the first row.
  for (int i = 1; i < 40; ++i) cRow2 += "0 ";
  EXPECT_EQ(
      "X(3)\n* the x\n1 2 7 \n"
      "B(2,41)\n1 0 1 " +
          cRow2.substr(6) + "\n0 \n" + cRow2 +
          "\n0 \n"
          "S\n-5 \n"
          "T(2)\n'abc'\n'd e'\n",
      ReadFile(cPath));
}

TEST_F(IparCmd, EveryTypeReadsBackIdentically) {
  SIPAR* pB = Def("BITS(45)", "bool", "1 0 1 1 0 0 1");
  SIPAR* pS = Def("SH(3)", "short", "65535 32767 -32768");
  SIPAR* pL = Def("LO(2,8)", "long", "-2147483648 2147483647 1 -1 1000003");
  SIPAR* pF = Def("FL(4)", "float", "0");
  SIPAR* pD = Def("DB(2,3)", "double", "0", "doubles, with a comment");
  SIPAR* pT = Def("TX(3)", "8", "\"it's\" 'a b,c' x");
  SIPAR* pScalar = Def("ONE", "double", "0");
  ASSERT_TRUE(pB && pS && pL && pF && pD && pT && pScalar);
  // Values that the short row formats would not give back exactly.
  SBTARR sAll;
  // An empty subscript list selects the whole parameter, and _iparputd returns the number of
  // elements it stored. The values arrive as binary doubles, so no decimal conversion happens
  // before the save.
  ASSERT_EQ(0, _iparsel(*pF, SBTARR{}, sAll, 0));
  const double dF[] = {0.1, std::nextafter(1.0f, 2.0f), 3.4e38, -1.17549435e-38};
  ASSERT_EQ(4, _iparputd(*pF, sAll, dF, 0));
  ASSERT_EQ(0, _iparsel(*pD, SBTARR{}, sAll, 0));
  // 0.1 + 0.2 is 0.30000000000000004 and needs 17 significant digits to come back as the same
  // double; with fewer it would return as 0.3.
  const double dD[] = {0.1 + 0.2, 1.0 / 3, 1e-300, -DBL_MAX, 123, std::nextafter(1.0, 2.0)};
  ASSERT_EQ(6, _iparputd(*pD, sAll, dD, 0));
  ASSERT_EQ(0, _iparsel(*pScalar, SBTARR{}, sAll, 0));
  const double dOne[] = {2.0 / 3};
  ASSERT_EQ(1, _iparputd(*pScalar, sAll, dOne, 0));

  std::vector<std::vector<unsigned char>> cBefore;
  for (const SIPAR& s : lStore) cBefore.push_back(s.cData);
  Run("IPAR * /SAVE /PDS(" + cDir + ") /MEMBER(all)");
  EXPECT_EQ("", cErr);
  for (SIPAR& s : lStore) {
    // Data and comments are wiped between save and read. Without this a read that assigned nothing
    // would still pass, because the old values would be in place.
    std::fill(s.cData.begin(), s.cData.end(), 0);
    s.cComment.clear();
  }
  Run("IPAR * /READ /PDS(" + cDir + ") /MEMBER(all)");
  EXPECT_EQ("", cErr);
  std::size_t i = 0;
  // Entries are paired by position, which works because reading assigns to the existing parameters
  // and leaves their order alone.
  for (const SIPAR& s : lStore) EXPECT_EQ(cBefore[i++], s.cData) << s.cName;
  EXPECT_EQ("doubles, with a comment", pD->cComment);
  // Where the row format is exact, the file keeps it.
  const std::string cFile = ReadFile(cDir + "/all.ipar");
  // 65535 does not fit a signed 16-bit short and is kept as -1, so that is what the file holds.
  EXPECT_NE(std::string::npos, cFile.find("SH(3)\n-1 32767 -32768 \n")) << cFile;
  EXPECT_NE(std::string::npos, cFile.find("FL(4)\n0.1 ")) << cFile;
  EXPECT_NE(std::string::npos, cFile.find(" 3.4E+38 ")) << cFile;
  EXPECT_NE(std::string::npos, cFile.find("TX(3)\n\"it's\"\n'a b,c'\n'x'\n")) << cFile;
}

TEST_F(IparCmd, ReadingAnEntry) {
  struct Case {
    const char* cName;
    const char* cWant;  // parameter read
    const char* cFile;
    int iRc;
    // X is checked whichever parameter the case reads, so a refusal or a read of XY that disturbs
    // X is noticed.
    Doubles dX;        // X afterwards
    const char* cCom;  // X's comment afterwards
    const char* cErr;
  };
  // In the failing cases X keeps 1 2 3 and its comment. For "bad value" the new comment and the
  // values 1 and 2 come before the faulty x, so nothing may be assigned until the entire entry has
  // been checked. For "declared twice" the first entry alone would be acceptable, so the reader
  // has to look past it for a second one. A missing entry is not an error, and an entry without a
  // comment directly after its name leaves the old comment.
  const Case cCases[] = {
      {"values and comment", "X", "X(3)\n* new \n4 5\n6\n", 0, {4, 5, 6}, "new", ""},
      {"among other entries", "X", "Y\n1\nX(3)\n7 8 9\nZ\n1 2 3 4\n", 0, {7, 8, 9}, "old", ""},
      {"comments inside the data", "X", "X(3)\n1\n* c1\n* c2\n2 3\n", 0, {1, 2, 3}, "old", ""},
      {"no entry", "X", "Y\n1\n", 0, {1, 2, 3}, "old", ""},
      {"other extent",
       "X",
       "X(4)\n* new\n1 2 3 4\n",
       -kIparErrAttr,
       {1, 2, 3},
       "old",
       "<E> ipar(_iparrd): parameter attributes don't match\n"},
      {"other rank",
       "X",
       "X(3,1)\n1 2 3\n",
       -kIparErrAttr,
       {1, 2, 3},
       "old",
       "<E> ipar(_iparrd): parameter attributes don't match\n"},
      {"declared twice",
       "X",
       "X(3)\n1 2 3\nX(3)\n4 5 6\n",
       -kIparErrFile,
       {1, 2, 3},
       "old",
       "<E> ipar(_iparrd): file syntax error\n"},
      {"bad value",
       "X",
       "X(3)\n* new\n1 2 x\n",
       -kIparErrInit,
       {1, 2, 3},
       "old",
       "<E> ipar(_iparval): invalid initializer\n<E> ipar(_iparrd): invalid initializer\n"},
      {"wildcard declaration",
       "X",
       "X*\n1 2 3\n",
       -kIparErrName,
       {1, 2, 3},
       "old",
       "<E> ipar(_iparrd): invalid global parameter name\n"},
      {"read-only",
       "R",
       "R\n9\n",
       -kIparErrReadOnly,
       {1, 2, 3},
       "old",
       "<E> ipar(_iparrd): can't modify/delete a readonly global parameter\n"},
      {"not declared",
       "Q",
       "Q\n9\n",
       -kIparErrNotFound,
       {1, 2, 3},
       "old",
       "<E> ipar(_iparrd): global parameter not found\n"},
      // X is an initial part of XY: each entry stays with its own parameter.
      {"XY after X", "XY", "X(3)\n4 5 6\nXY(2)\n5 6\n", 0, {1, 2, 3}, "old", ""},
      {"X after XY", "X", "XY(2)\n5 6\nX(3)\n4 5 6\n", 0, {4, 5, 6}, "old", ""},
  };
  for (const Case& c : cCases) {
    SCOPED_TRACE(c.cName);
    // Each case needs fresh parameters, since a successful read changes them. The pointers from
    // the previous round are dead after this, so X and XY are defined anew.
    lStore.clear();
    SIPAR* pX = Def("X(3)", "long", "1 2 3", "old");
    SIPAR* pXY = Def("XY(2)", "long", "1 1");
    Def("R", "long", "4", nullptr, kIparReadOnly | kIparDynamic);
    ASSERT_TRUE(pX && pXY);
    EXPECT_EQ(c.iRc, Read(c.cWant, c.cFile));
    EXPECT_EQ(c.dX, Values(*pX));
    EXPECT_EQ(c.cCom, pX->cComment);
    EXPECT_EQ(c.cErr, cErr);
    if (std::string(c.cName) == "XY after X") {
      EXPECT_EQ((Doubles{5, 6}), Values(*pXY));
    }
  }

  // Fewer values than elements: the usual warning, the rest are zero.
  lStore.clear();
  SIPAR* pX = Def("X(3)", "long", "1 2 3");
  EXPECT_EQ(0, Read("X", "X(3)\n7\n"));
  EXPECT_EQ((Doubles{7, 0, 0}), Values(*pX));
  EXPECT_EQ("<W> less data than expected\n 7\n", cOut);

  // Listing mode shows the file's header comment and the entry, and
  // assigns nothing.
  EXPECT_EQ(0, Read("X", "* saved today\nX(3)\n* c\n4 5 6\nY\n1\n", kIparRdList));
  // The header comment loses its star but keeps the blank after it, while the entry's own comment
  // is shown with the star. The listing ends where Y begins.
  EXPECT_EQ(" saved today\n* c\n4 5 6\n", cOut);
  EXPECT_EQ((Doubles{7, 0, 0}), Values(*pX));
}

TEST_F(IparCmd, DeclareListAndSet) {
  Run("IPARDCL X(3) /TYPE(double) /INITIALIZE(1 2 3) /COMMENT(the x)");
  EXPECT_EQ("", cOut + cErr);
  struct Case {
    const char* cLine;
    const char* cOut;
    const char* cErr;
  };
  // The lines run in order against one store, so later results depend on earlier ones. X(2) 7
  // turns 1 2 3 into 1 7 3, and the later value listings of X still show that, so the refused
  // lines in between changed nothing. T and XY appear in the plain listing because lines above it
  // declared them, and they follow X in order of declaration. Without /LIST a scalar such as T is
  // shown with its value, an array without.
  const Case cCases[] = {
      {"IPAR X", "X(1..3) double          /* the x\n", ""},
      {"IPAR X /LIST", "X(1..3) double          /* the x\n1 2 3 \n", ""},
      {"IPAR X(2) 7", "", ""},
      {"IPAR X(2..3) /LIST", "X(2..3) double          /* the x\n7 3 \n", ""},
      {"IPAR X(4) 7", "", "<E> iparcmd: invalid subscripts\n"},
      {"IPAR X(0) 7", "", "<E> iparcmd: invalid global parameter name\n"},  // no reference
      {"IPAR X(2..4) '7 7 7'", "", "<E> iparcmd: invalid subscripts\n"},
      {"IPAR X(1,1) 7", "", "<E> iparcmd: invalid dimension\n"},
      {"IPAR X[2] 7", "", "<E> iparcmd: invalid global parameter name\n"},
      {"IPAR X 'a'", "",
       "<E> ipar(_iparval): invalid initializer\n<E> iparcmd: invalid initializer\n"},
      {"IPAR X /GRAPHIC", "", "<E> GRAPHIC: command parameter not yet implemented\n"},
      {"IPAR X /ZEROES /APPEND /COMMENT(c) /LIST", "X(1..3) double          /* the x\n1 7 3 \n",
       ""},
      {"IPARDCL X /TYPE(long)", "", "<E> ipardcl: parameter already exists\n"},
      {"IPARDCL Y", "",
       "<E> ipar(_ipardef): invalid global parameter data type\n"
       "<E> ipardcl: invalid global parameter data type\n"},
      {"IPARDCL T /TYPE(80) /INIT('a b') /LIST", "T char[80] 'a b' \n", ""},
      {"IPARDCL XY(2) /TYPE(long) /INIT(5 6)", "", ""},
      {"IPAR X", "X(1..3) double          /* the x\n", ""},  // not XY: no wildcard
      {"IPAR X* /LIST", "X(1..3) double          /* the x\n1 7 3 \nXY(1..2) long \n5 6 \n", ""},
      {"IPAR", "X(1..3) double          /* the x\nT char[80] 'a b' \nXY(1..2) long \n", ""},
      {"IPARCONST /TYPE(3)", "", "<E> TYPE: command parameter not yet implemented\n"},
      {"IPARCONST", "", ""},  // nothing is read-only
      {"IPARHV /TITLE(t)", "", ""},
      {"OPER anything", "", ""},
  };
  for (const Case& c : cCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cOut, cOut) << c.cLine;
    EXPECT_EQ(c.cErr, cErr) << c.cLine;
  }
}

TEST_F(IparCmd, SaveReadAndShowFiles) {
  Run("IPARDCL X(3) /TYPE(long) /INITIALIZE(1 2 7) /COMMENT(the x)");
  Run("IPARDCL Y /TYPE(double) /INITIALIZE(0.5)");
  const std::string cPds = " /PDS(" + cDir + ")";
  // Without /MEMBER the file takes the parameter's name in lower case, here x.ipar.
  Run("IPAR X /SAVE" + cPds);
  EXPECT_EQ("", cOut + cErr);
  EXPECT_EQ("X(3)\n* the x\n1 2 7 \n", ReadFile(cDir + "/x.ipar"));

  // X is set to zeros so that the next listings tell showing a file from reading it: 0 0 0 after
  // /MEMBER alone, 1 2 7 after /READ.
  Run("IPAR X '0 0 0'");
  Run("IPAR X /MEMBER(x)" + cPds);  // shown, not read
  EXPECT_EQ("* the x\n1 2 7 \n", cOut);
  Run("IPAR X /LIST");
  EXPECT_EQ("X(1..3) long          /* the x\n0 0 0 \n", cOut);
  Run("IPAR X /READ" + cPds);
  Run("IPAR X /LIST");
  EXPECT_EQ("X(1..3) long          /* the x\n1 2 7 \n", cOut);

  // "*" names the file after today's date.
  Run("IPAR * /SAVE" + cPds);
  char cDate[16];
  std::time_t t = std::time(nullptr);
  struct tm sTm {};
  localtime_r(&t, &sTm);
  std::strftime(cDate, sizeof cDate, "%y%m%d", &sTm);
  EXPECT_EQ("X(3)\n* the x\n1 2 7 \nY\n0.5 \n", ReadFile(cDir + "/" + cDate + ".ipar"));

  Run("IPAR X /READ /PDS(" + cDir + "/nosuch)");
  EXPECT_EQ("<SYS> iparcmd: No such file or directory\n", cErr);
  Run("IPAR X /SAVE /PDS(" + cDir + "/nosuch)");
  EXPECT_EQ("<SYS> iparcmd: No such file or directory\n", cErr);
  // With no member given, the name comes from the parameter in lower case. Otherwise the member is
  // used, after "u:" and the directory, which brings its own slash.
  EXPECT_EQ("x.ipar", IparFileName("", "", "", "X", "X"));
  EXPECT_EQ("u:d/m.ipar", IparFileName("u", "d/", "m", "X", "X"));
}

// A line of another entry that begins with the byte 0xFF is data, not the end
// of the file: the entries after it are still found.
TEST_F(IparCmd, ReadsPastLinesBeginningWithByteFF) {
  Run("IPARDCL X(2) /TYPE(long) /INITIALIZE(0 0)");
  // The temporary stream closes the file at the end of this statement, so the text is complete
  // before the command reads it. T is not declared in the session; its entry is merely passed over
  // on the way to X.
  std::ofstream(cDir + "/x.ipar") << "T\n\xFF\xFE\n'\xFF'\nX(2)\n5 6\n";
  Run("IPAR X /READ /PDS(" + cDir + ")");
  EXPECT_EQ("", cOut + cErr);
  Run("IPAR X /LIST");
  EXPECT_EQ("X(1..2) long \n5 6 \n", cOut);
}

// A save that cannot be completed (here: the file size limit) reports the
// error and leaves the old file as it was, with no temporary file behind.
TEST_F(IparCmd, FailedSaveKeepsOldFile) {
  Run("IPARDCL X(20000) /TYPE(double)");
  const std::string cOld = "X(20000)\n* old\n1 2 3\n";
  std::ofstream(cDir + "/x.ipar") << cOld;
  // 20000 values at two or more bytes each, digit and blank, need at least 40000 bytes, well over
  // the limit of 8192, so the write fails part way. The old file is far below the limit and has to
  // be written before it is set.
  FileSizeLimit sLimit(8192);
  ASSERT_TRUE(sLimit.Set());
  Run("IPAR X /SAVE /PDS(" + cDir + ")");
  sLimit.Lift();
  EXPECT_EQ("<SYS> ipar(_iparwr): File too large\n<SYS> iparcmd: File too large\n", cErr);
  EXPECT_EQ(cOld, ReadFile(cDir + "/x.ipar"));
  // The dot after x.ipar keeps the old file itself out of the match, so names with a further
  // suffix are what is caught.
  for (const auto& e : fs::directory_iterator(cDir))
    EXPECT_FALSE(e.path().filename().string().starts_with("x.ipar.")) << e.path();
}

TEST_F(IparCmd, Delete) {
  Run("IPARDCL A /TYPE(long)");
  Run("IPARDCL B /TYPE(long)");
  Run("IPARDCL C /TYPE(long)");
  // Flags 0 leaves out kIparDynamic, and that is what gets the deletion of S refused below.
  Def("S", "long", "1", nullptr, 0);  // static: made by the program, not the user
  Run("IPAR A /DELETE");              // no terminal: no question
  Run("IPAR B /DELETE /NOCONFIRM");
  EXPECT_EQ("", cOut + cErr);
  Run("IPAR S /DELETE");
  EXPECT_EQ("<E> iparcmd: can't modify/delete a static global parameter\n", cErr);
  Run("IPAR");
  EXPECT_EQ("C long 0 \nS long 1 \n", cOut);
}

// The parameters belong to the session: none is left after its end, and a
// new session starts without the old ones.
TEST_F(IparCmd, SessionEndEmptiesTheStore) {
  Run("IPARDCL X /TYPE(double) /INITIALIZE(2)");
  // Makes sure there is something to lose; with a store already empty, the checks after the
  // session's end would prove nothing.
  ASSERT_EQ(1u, lStore.size());
  ASSERT_NE(nullptr, _ipar("X"));
  (void)_cmdterm(nullptr, 0);
  EXPECT_TRUE(lStore.empty());
  EXPECT_EQ(nullptr, _ipar("X"));
  ASSERT_EQ(0, _cmdinit(0));
  Run("IPAR");
  EXPECT_EQ("", cOut + cErr);
}

// The real program on a terminal.
class IparCmdSession : public test::ProgramTest {};

// The same deletion is answered first with n, after which X must still list its 3, and then with
// y. Input ends in a carriage return, as the Enter key sends it, and the expected output has \r\n
// because the terminal puts a carriage return before a newline.
TEST_F(IparCmdSession, DeleteAsksOnATerminal) {
  test::PtyProcess sPty;
  ASSERT_NO_FATAL_FAILURE(StartOnTerminal(sPty));
  std::size_t iFrom = 0;
  Answer(sPty, "Enter Command : ", "IPARDCL X /TYPE(long) /INIT(3)\r", iFrom);
  Answer(sPty, "Enter Command : ", "IPAR X /DELETE\r", iFrom);
  Answer(sPty, "X\r\nDelete (y/n)? ", "n\r", iFrom);
  Answer(sPty, "Enter Command : ", "IPAR X\r", iFrom);
  Answer(sPty, "X long 3 \r\nEnter Command : ", "IPAR X /DELETE\r", iFrom);
  Answer(sPty, "Delete (y/n)? ", "y\r", iFrom);
  Answer(sPty, "Enter Command : ", "IPAR\r", iFrom);
  Answer(sPty, "Enter Command : ", "quit\r", iFrom);
  EXPECT_EQ(0, sPty.Wait(10000));
  // After "yes" the plain listing shows nothing.
  EXPECT_NE(std::string::npos, sPty.Output().find("IPAR\r\nEnter Command : quit")) << sPty.Output();
}

}  // namespace
}  // namespace hv
