// gsave: the file read comes back with one set of P: lines (the current
// ones), FULL adds every block in processed form with values that read back
// exactly, compressed names are compressed, and the backup rule keeps an
// existing file until the new one is written. What was placed in the
// session (text items, elements, positions, the description) reads back as
// the same records.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "plot/hvcmd.h"
#include "plot/hvdraw.h"
#include "plot/hvelmnt.h"
#include "plot/hvh1.h"
#include "plot/hvh2.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"
#include "support/filesize.h"
#include "util/spawn.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& cName) {
  std::ifstream f(cName, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
int Count(const std::string& c, const std::string& cWhat) {
  int n = 0;
  for (std::size_t i = c.find(cWhat); i != std::string::npos; i = c.find(cWhat, i + 1)) ++n;
  return n;
}

std::vector<std::string> SortedLines(const std::string& c) {
  std::vector<std::string> l;
  std::istringstream s(c);
  for (std::string cLine; std::getline(s, cLine);) l.push_back(cLine);
  std::sort(l.begin(), l.end());
  return l;
}

class PlotSave : public test::PlotRuntime {
 protected:
  void SetUp() override {
    test::PlotRuntime::SetUp();
    ASSERT_EQ(0, _cmddef(cGsaveDef, HVsave, 0));
    cOld = fs::current_path();
    fs::current_path(cDir);  // backups are made in the working directory
  }
  void TearDown() override {
    fs::current_path(cOld);
    test::PlotRuntime::TearDown();
  }
  int Read(const std::string& cName) {
    SHVREADARGS sArgs;
    sArgs.cFile = cName.c_str();
    return HVreadFile(sArgs, 0);
  }
  fs::path cOld;
};

constexpr char cPlot[] =
    "'A title'\n"
    "X: 'x'\n"
    "P: xmin(0) xmax(4)\n"
    "H: x y d\n"
    "1 0.30000000000000004 0.1\n"
    "2 0.3333333333333333 0.2\n"
    "3 5e-324 0.25\n"
    "P: ygrid\n";

TEST_F(PlotSave, OneSetOfParameterLinesAndTheSameSession) {
  File("a.plot", cPlot);
  ASSERT_EQ(0, Read("a.plot"));
  Run("gsave b.plot");
  EXPECT_EQ("", cErr);
  const std::string c = Slurp("b.plot");
  EXPECT_EQ(0, Count(c, "P:")) << c;       // the file's own P: lines are replaced ...
  EXPECT_EQ(1, Count(c, "xmin(0)")) << c;  // ... by the current ones, once
  EXPECT_EQ(1, Count(c, "ygrid")) << c;
  EXPECT_EQ(0u, c.find("'A title'\nX: 'x'\nH: x y d\n1 0.30000000000000004 0.1\n")) << c;
  // Read back and saved again, the file is the same.
  ASSERT_EQ(0, Read("b.plot"));
  Run("gsave c.plot");
  EXPECT_EQ(c, Slurp("c.plot"));
  EXPECT_FALSE(fs::exists("b.plot.hvbackup"));
}

// The processed block is written as a skipped ("n:") block; each of its
// values reads back as the double it was.
TEST_F(PlotSave, FullBlocksReadBackExactly) {
  File("a.plot", cPlot);
  ASSERT_EQ(0, Read("a.plot"));
  const SHVH1BLK& b0 = sHV.lH1.front().sBlk.front();
  const std::vector<double> dY(b0.pD[kH1AY], b0.pD[kH1AY] + b0.nDisp);
  Run("gsave f.plot.gz /full");
  EXPECT_EQ("", cErr);
  const std::string cZ = Slurp("f.plot.gz");
  ASSERT_GE(cZ.size(), 2u);
  EXPECT_EQ('\x1f', cZ[0]);  // gzip, by the name
  EXPECT_EQ('\x8b', cZ[1]);
  ASSERT_EQ(0, Read("f.plot.gz"));  // read back through gunzip
  ASSERT_EQ(1u, sHV.lH1.size());    // the n: block is skipped
  Run("gsave f.plot");
  const std::string c = Slurp("f.plot");
  const std::size_t i = c.find("n: x d- d+ y,l d- d+ s\n");
  ASSERT_NE(std::string::npos, i) << c;
  std::istringstream sRows(c.substr(c.find('\n', i) + 1));
  for (double dWant : dY) {
    std::string cX, cXl, cXu, cY;
    std::string cRest;
    sRows >> cX >> cXl >> cXu >> cY;
    std::getline(sRows, cRest);
    const double d = std::strtod(cY.c_str(), nullptr);
    EXPECT_EQ(0, std::memcmp(&dWant, &d, sizeof d)) << cY;
  }
}

// The processed 2D blocks are written as hidden blocks named after their
// nodes: read back, each is the grid it was (binned, transposed, modified,
// computed by arithmetic), value for value, and the file's own blocks,
// which its arithmetic block looks up by name, are found as before. Saved
// again, the names the file has taken are not taken twice.
TEST_F(PlotSave, Full2DBlocksReadBackExactly) {
  File("g.plot",
       "'Grids'\n"
       "H2(a) (y=0 to 1) (x=0 to 2)*0.1+0.30000000000000004 z*3\n1 2 3 4 5 6\n"
       "H2(b) (x=1 4 9) (y=5 7) z\n1 2 3 -inf 5 1.2345678901234567\n"
       "H2(a-b)\n"
       "H2: (x=0 to 4) (y=0 to 1)*1e-300 z\n0 to 9\n");
  ASSERT_EQ(0, Read("g.plot"));
  SHVPAR sBin = sHVPInit();
  sBin.iV[kPiBin] = 2;  // the last node is shown binned
  ASSERT_EQ(0, HVH2Bin(&sHV.lH2.back(), &sBin, 0));
  using V = std::vector<double>;
  std::vector<std::array<V, 3>> lWant;
  for (const SHVH2& h : sHV.lH2) {
    const SHVH2BLK& b = h.sBlk.at(0);
    lWant.push_back({V(b.pD[kH2AX], b.pD[kH2AX] + b.nD[kH2AX]),
                     V(b.pD[kH2AY], b.pD[kH2AY] + b.nD[kH2AY]),
                     V(b.pD[kH2AZ], b.pD[kH2AZ] + b.nD[kH2AZ])});
  }
  Run("gsave f.plot /full");
  EXPECT_EQ("", cErr);
  test::FdCapture sErr(2);
  ASSERT_EQ(0, Read("f.plot"));
  EXPECT_EQ("", sErr.Text());
  const char* cCopy[] = {"a.full", "b.full", "a_b.full", "H2.3.full"};
  ASSERT_EQ(8u, sHV.lH2.size());
  auto pCopy = std::next(sHV.lH2.begin(), 4);
  for (std::size_t k = 0; k < 4; ++k, ++pCopy) {
    EXPECT_EQ(cCopy[k], pCopy->cName);
    EXPECT_TRUE(pCopy->bHidden) << cCopy[k];
    const SHVH2BLK& b = pCopy->sBlk.at(0);
    for (int a = 0; a < 3; ++a)
      EXPECT_EQ(lWant[k][static_cast<std::size_t>(a)], V(b.pW[a], b.pW[a] + b.nW[a]))
          << cCopy[k] << " " << a;
  }
  EXPECT_EQ(4u, HVH2Shown().size());  // the display shows what it showed
  Run("gsave f2.plot /full");
  ASSERT_EQ(0, Read("f2.plot"));
  ASSERT_EQ(12u, sHV.lH2.size());
  EXPECT_EQ("a.full.2", std::next(sHV.lH2.begin(), 8)->cName);
}

TEST_F(PlotSave, BackupRule) {
  File("a.plot", cPlot);
  ASSERT_EQ(0, Read("a.plot"));
  // Saved onto itself twice: each time the backup is made and removed.
  Run("gsave");
  EXPECT_EQ("", cErr);
  Run("gsave");
  EXPECT_EQ("", cErr);
  EXPECT_FALSE(fs::exists("a.plot.hvbackup"));
  const std::string cSaved = Slurp("a.plot");
  // A backup left over blocks the save and leaves the file as it was.
  File("a.plot.hvbackup", "left over\n");
  Run("gsave");
  EXPECT_NE(std::string::npos, cErr.find("backup dataset already exists")) << cErr;
  EXPECT_EQ(cSaved, Slurp("a.plot"));
  EXPECT_EQ("left over\n", Slurp("a.plot.hvbackup"));
  // A directory is no file to save into; no name at all neither.
  fs::create_directory("d");
  Run("gsave d");
  EXPECT_NE(std::string::npos, cErr.find("Is a directory")) << cErr;
  EXPECT_TRUE(fs::is_directory("d"));
  (void)HVclean(0);
  Run("gsave");
  EXPECT_NE(std::string::npos, cErr.find("no file specified")) << cErr;
}

mode_t ModeOf(const std::string& cName) {
  struct stat sSt {};
  return ::stat(cName.c_str(), &sSt) == 0 ? sSt.st_mode & 07777 : 0;
}

// A file that is replaced keeps its permissions; one its owner may not
// write is not replaced at all, also for root, whom the system would let
// write it, and no backup is left behind.
TEST_F(PlotSave, KeepsPermissionsAndRefusesReadOnlyFiles) {
  File("a.plot", cPlot);
  ASSERT_EQ(0, Read("a.plot"));
  for (mode_t iMode : {0600, 0640, 0664}) {
    ASSERT_EQ(0, ::chmod("a.plot", iMode));
    Run("gsave");
    EXPECT_EQ("", cErr);
    EXPECT_EQ(iMode, ModeOf("a.plot"));
  }
  const std::string cSaved = Slurp("a.plot");
  for (mode_t iMode : {0444, 0466}) {
    ASSERT_EQ(0, ::chmod("a.plot", iMode));
    Run("gsave /full");
    EXPECT_NE(std::string::npos, cErr.find("a.plot: Permission denied")) << cErr;
    EXPECT_EQ(iMode, ModeOf("a.plot"));
    EXPECT_EQ(cSaved, Slurp("a.plot"));
    EXPECT_FALSE(fs::exists("a.plot.hvbackup"));
  }
}

// Read with TRIMLINES and HEADER, the file is saved as it was read: the
// lines trimmed off left out and the header in place of the last of them,
// so the saved file reads back alone, to the same session. The file read
// stays as it was.
TEST_F(PlotSave, TrimmedLinesAreSavedAsRead) {
  struct Case {
    std::string cFile;
    const char* cTrim;
    const char* cHeader;
    std::string cWant;  // the start of the saved text
  };
  const Case cCases[] = {
      {"junk one\n  junk two\ncolumn names\n1 10\n2 20\n", "3", "  H: x y", "H: x y\n1 10\n2 20\n"},
      {"junk\nH: x y\n1 10\n", "1", "", "H: x y\n1 10\n"},  // no title made of it
      {"'T'\nH: x y\n1 10\n", "0", "H: x", "'T'\nH: x y\n1 10\n"},
  };
  for (const Case& c : cCases) {
    File("cols.txt", c.cFile);
    SHVREADARGS sArgs;
    sArgs.cFile = "cols.txt";
    sArgs.cTrimLines = c.cTrim;
    sArgs.cHeader = c.cHeader;
    ASSERT_EQ(0, HVreadFile(sArgs, 0)) << c.cFile;
    ASSERT_EQ(1u, sHV.lH1.size());
    const long nRows = sHV.lH1.front().nRows;
    Run("gsave t.plot");
    EXPECT_EQ("", cErr);
    const std::string cSaved = Slurp("t.plot");
    EXPECT_EQ(0u, cSaved.find(c.cWant)) << c.cFile << "saved as:\n" << cSaved;
    ASSERT_EQ(0, Read("t.plot")) << cSaved;
    ASSERT_EQ(1u, sHV.lH1.size());
    EXPECT_EQ(nRows, sHV.lH1.front().nRows);
    Run("gsave t2.plot");
    EXPECT_EQ(cSaved, Slurp("t2.plot"));
    EXPECT_EQ(c.cFile, Slurp("cols.txt"));
  }
}

// The standard output of a program, or "failed".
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

// Saved into the zip archive it was read from, the session replaces the
// member read (the first), under its name; the other members stay.
TEST_F(PlotSave, ZipArchiveKeepsItsOtherMembers) {
  fs::create_directory("in");
  File("in/a.plot", cPlot);
  File("in/notes.txt", "other member\n");
  fs::current_path("in");
  const std::string cZip = cDir + "/a.zip";
  ASSERT_NE("failed", Output({"zip", "-q", cZip, "a.plot", "notes.txt"}));
  fs::current_path(cDir);
  ASSERT_EQ(0, Read("a.zip"));
  Run("gsave");
  EXPECT_EQ("", cErr);
  EXPECT_EQ("a.plot\nnotes.txt\n", Output({"unzip", "-Z1", cZip}));
  EXPECT_EQ("other member\n", Output({"unzip", "-p", cZip, "notes.txt"}));
  const std::string cSaved = Output({"unzip", "-p", cZip, "a.plot"});
  EXPECT_EQ(0u, cSaved.find("'A title'\nX: 'x'\nH: x y d\n")) << cSaved;
  EXPECT_FALSE(fs::exists("a.zip.hvbackup"));
  ASSERT_EQ(0, Read("a.zip"));
  ASSERT_EQ(1u, sHV.lH1.size());
}

// Saved and read back, what the session placed is there again as the same
// records, and saving again gives the same file.
class PlotSaveSession : public test::PlotDisplayRuntime {
 protected:
  void SetUp() override {
    test::PlotDisplayRuntime::SetUp();
    const std::string cWrite = std::string(cGwriteDef) + cHVW;
    const std::string cDescr = std::string(cGdescrDef) + cHVW;
    ASSERT_EQ(0, _cmddef(cGsaveDef, HVsave, 0));
    ASSERT_EQ(0, _cmddef(cWrite.c_str(), HVWcmd, 0));
    ASSERT_EQ(0, _cmddef(cDescr.c_str(), HVDescrCmd, 0));
    ASSERT_EQ(0, _cmddef(cGposDef, HVPosCmd, 0));
    ASSERT_EQ(0, _cmddef(cGelementDef, HVelmnt, 0));
    ASSERT_EQ(0, _cmddef(cGlineDef, HVline, 0));
    cOld = fs::current_path();
    fs::current_path(cDir);
  }
  void TearDown() override {
    fs::current_path(cOld);
    test::PlotDisplayRuntime::TearDown();
  }
  void RunIn(const std::string& cLine, const std::string& cInput) {
    test::StdinFeed sIn(cInput);
    test::FdCapture sOut(1), sErr(2);
    (void)_cmddec(cLine.c_str(), 0);
    cErr = sErr.Text();
  }
  int Read(const std::string& cName) {
    SHVREADARGS sArgs;
    sArgs.cFile = cName.c_str();
    return HVreadFile(sArgs, 0);
  }
  fs::path cOld;
};

// HUE "d" and "default" in any case mean the same: each block's own.
std::string Hue(std::string c) {
  for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return c == "d" ? "default" : c;
}

// iMask: the flags that must agree.
void ExpectSameItem(const SHVW& a, const SHVW& b, int iMask = ~kHvWAdded) {
  EXPECT_EQ(a.cText, b.cText);
  EXPECT_EQ(a.iFlags & iMask, b.iFlags & iMask) << a.cText;
  EXPECT_EQ(a.iCMode, b.iCMode) << a.cText;
  EXPECT_EQ(Hue(a.cHue), Hue(b.cHue)) << a.cText;
  EXPECT_EQ(a.cFrame, b.cFrame) << a.cText;
  const double dA[] = {a.dX,        a.dY,        a.dZ,        a.dAngle,       a.dSize,
                       a.dAlign[0], a.dAlign[1], a.dWidth,    a.dLL,          a.dLLX,
                       a.dSpacing,  a.dLength,   a.dRotation, a.dSX,          a.dSY,
                       a.dXRel,     a.dYRel,     a.dNext,     a.sAttr.dRGB[0]};
  const double dB[] = {b.dX,        b.dY,        b.dZ,        b.dAngle,       b.dSize,
                       b.dAlign[0], b.dAlign[1], b.dWidth,    b.dLL,          b.dLLX,
                       b.dSpacing,  b.dLength,   b.dRotation, b.dSX,          b.dSY,
                       b.dXRel,     b.dYRel,     b.dNext,     b.sAttr.dRGB[0]};
  for (std::size_t i = 0; i < std::size(dA); ++i) EXPECT_EQ(dA[i], dB[i]) << a.cText << " " << i;
}

void ExpectSameElement(const SHVE& a, const SHVE& b) {
  EXPECT_EQ(a.iType, b.iType);
  EXPECT_EQ(a.nArg, b.nArg);
  EXPECT_EQ(a.nNum, b.nNum);
  EXPECT_EQ(a.iFlags & ~kHvEAdded, b.iFlags & ~kHvEAdded);
  for (int k = 0; k < a.nNum; ++k) EXPECT_EQ(a.dArg[k], b.dArg[k]) << k;
  EXPECT_EQ(a.cAttr, b.cAttr);
  EXPECT_EQ(a.dWidth, b.dWidth);
  EXPECT_EQ(a.sAttr.iLMode, b.sAttr.iLMode);
}

TEST_F(PlotSaveSession, PlacedItemsReadBack) {
  // The file's own W: line lends retained values (angle, line length) to
  // the W: lines after it, which the saved items must not take.
  File("a.plot",
       "'Session'\nP: xmin(0) xmax(4)\nH: x y\n1 1\n3 2\n"
       "W: From the file/x(1) y(1.5) s(6) ll(30) angle(10) hue(g)\n"
       "E: LINE(0,0,4,2)\nGDESCR: x(0.5) y(1.8) s(5)\n");
  ASSERT_EQ(0, Read("a.plot"));
  Run("gline");
  EXPECT_NE(std::string::npos, cErr.find("no active display window")) << cErr;
  Run("gdisp /device(" + cDir + "/d.eps) /nodsname");
  ASSERT_EQ("", cErr);
  Run("gwrite 'a/b c' /x(0.1) y(0.30000000000000004) s(3) ll(20) pos(0.5,0) frame");
  Run("gwrite 'Next' /xrel(0.5) yrel(1) fo(on) next(2) hue(r(1)) cmode(0) clip(off)");
  Run("gdescr /x(2) y(1.7) s(2) frame(r)");
  Run("gelement 'LINEI(0.1,0.2,3.3333333333333335,1,d,0.3)'");
  RunIn("gpos", "1.25 0.1\n");
  ASSERT_EQ("", cErr);
  // A line needs a screen: on a PostScript window the pick fails.
  Run("gline");
  EXPECT_NE(std::string::npos, cErr.find("cursor error")) << cErr;
  // A MODE the attribute reader refuses ends gline before any pick.
  Run("gline /mode(r(x))");
  EXPECT_NE(std::string::npos, cErr.find("conversion error")) << cErr;
  EXPECT_EQ(std::string::npos, cErr.find("cursor error")) << cErr;
  ASSERT_EQ(3u, sHV.lW.size());
  ASSERT_EQ(2u, sHV.lE.size());
  ASSERT_EQ(1u, sHV.lPos.size());
  std::vector<SHVW> lW(2);  // the two written by GWRITE
  ASSERT_EQ(0, HVWDup(lW[0], *std::next(sHV.lW.begin())));
  ASSERT_EQ(0, HVWDup(lW[1], sHV.lW.back()));
  const SHVE sE = sHV.lE.back();
  SHVW sD;
  ASSERT_EQ(0, HVWDup(sD, sHV.pDescr->sW));

  Run("gsave s1.plot");
  ASSERT_EQ("", cErr);
  const std::string c1 = Slurp("s1.plot");
  EXPECT_EQ(1, Count(c1, "W: From the file")) << c1;  // the file's own items once
  EXPECT_EQ(1, Count(c1, "E: LINE(")) << c1;
  EXPECT_EQ(1, Count(c1, "E: LINEI(")) << c1;
  EXPECT_EQ(1, Count(c1, "GDESCR:") + Count(c1, "gdescr:")) << c1;
  EXPECT_NE(std::string::npos, c1.find("\nc: GPOS\nn: x y,n0\n1.25 0.1 \n")) << c1;

  ASSERT_EQ(0, Read("s1.plot"));
  ASSERT_EQ(3u, sHV.lW.size());
  auto pW = std::next(sHV.lW.begin());
  for (const SHVW& w : lW) ExpectSameItem(w, *pW++);
  ASSERT_EQ(2u, sHV.lE.size());
  ExpectSameElement(sE, sHV.lE.back());
  ASSERT_NE(nullptr, sHV.pDescr);
  ExpectSameItem(sD, sHV.pDescr->sW, ~(kHvWAdded | kHvWFixed));  // placed or not, the same box
  EXPECT_TRUE(sHV.lPos.empty());  // kept in the file as a skipped block

  // Nothing of it is session work any more: saved again, the same lines
  // (the P: lines now after the file's, whose part those lines have become).
  Run("gsave s2.plot");
  EXPECT_EQ(SortedLines(c1), SortedLines(Slurp("s2.plot")));
}

// A write that fails (here at a file-size limit, as on a full disk) leaves
// no half file: the file that was there stays whole in its backup, and the
// failure is reported. A directory that does not exist is reported too.
TEST_F(PlotSave, FailedWriteKeepsTheBackup) {
  std::string cRows;
  for (int i = 0; i < 2000; ++i) cRows += std::to_string(i) + " " + std::to_string(i % 17) + "\n";
  File("big.plot", "'big'\nH: x y\n" + cRows);
  File("a.plot", cPlot);
  const std::string cBefore = Slurp("a.plot");
  ASSERT_EQ(0, Read("big.plot"));
  {
    FileSizeLimit sLimit(4096);
    ASSERT_TRUE(sLimit.Set());
    Run("gsave a.plot /full");
  }
  EXPECT_NE(std::string::npos, cErr.find("<SYS> a.plot: File too large")) << cErr;
  // The message says where the old file is.
  EXPECT_NE(std::string::npos, cErr.find("\n<I> hvsave: a.plot was not replaced; the old file "
                                         "is also kept in a.plot.hvbackup\n"))
      << cErr;
  EXPECT_EQ(cBefore, Slurp("a.plot.hvbackup"));
  EXPECT_TRUE(!fs::exists("a.plot") || Slurp("a.plot") == cBefore);
  Run("gsave missing/b.plot");
  EXPECT_NE(std::string::npos, cErr.find("No such file or directory")) << cErr;
  EXPECT_FALSE(fs::exists("missing"));
}

// A backup that cannot be made in the working directory (here one that was
// removed, where even root can make no file) is named as the cause; the
// file is left as it was, with nothing beside it.
TEST_F(PlotSave, BackupThatCannotBeMadeIsNamed) {
  fs::create_directory("t");
  const std::string cTarget = File("t/a.plot", cPlot);
  ASSERT_EQ(0, Read(cTarget));
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(cDir + "/gone");
  Run("gsave '" + cTarget + "'");
  fs::current_path(cDir);
  EXPECT_EQ("<SYS> a.plot.hvbackup: No such file or directory\n", cErr);
  EXPECT_EQ(cPlot, Slurp("t/a.plot"));
  std::vector<std::string> cLeft;
  for (const auto& e : fs::directory_iterator("t")) cLeft.push_back(e.path().filename());
  EXPECT_EQ(std::vector<std::string>{"a.plot"}, cLeft);
}

}  // namespace
}  // namespace hv
