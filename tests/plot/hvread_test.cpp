// The plot file reader: the state machine over every kind of line, what a
// read brings into the session, embedded files, replacements, trimlines,
// and what a failed read leaves behind.
#include "plot/hvread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plot/hverrmsg.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

std::string Text(const Gstr& s) { return s.text ? s.text.get() : ""; }

class PlotRead : public test::PlotRuntime {
 protected:
  // Reads cText as the file "f.hv"; keeps standard error in cErr.
  int Read(const std::string& cText, const SHVREADARGS* pArgs = nullptr) {
    const std::string cPath = File("f.hv", cText);
    return ReadPath(cPath, pArgs);
  }
  int ReadPath(const std::string& cPath, const SHVREADARGS* pArgs = nullptr) {
    SHVREADARGS sArgs = pArgs != nullptr ? *pArgs : SHVREADARGS{};
    sArgs.cFile = cPath.c_str();
    test::FdCapture sErr(2);
    const int iRc = HVreadFile(sArgs, 0);
    cErr = sErr.Text();
    return iRc;
  }
  long Rows1() const { return sHV.lH1.empty() ? -1 : sHV.lH1.back().nRows; }
};

// Every transition that matters, the errors of the state table included.
TEST_F(PlotRead, StateMachine) {
  struct Case {
    const char* cText;
    int iRc;
    int iLine;  // of the failing line
  };
  const Case cCases[] = {
      {"title\nX: x\nY: y\nH: x y\n1 2\n", 0, 0},
      {"title\nsecond title\n", -kHvErrSyntax, 2},
      {"X: x\n1 2\n", -kHvErrSyntax, 2},
      {"H: (0)x y\n1\nY: y\n2\n", -kHvErrSyntax, 4},
      {"H: (0)x y\nC inside\nP: xmin(1)\nW: w\nE: clip\nGDESCR: s(2)\nINBED: e.hv\n1\n", 0, 0},
      {"PHI: 1\nR: 2\nH: (0)x y\n1\n", 0, 0},
      {"title\nR: 1\nPHI: 2\n", 0, 0},
      {"PHI: 1\nPHI: 2\n", -kHvErrSyntax, 2},
      {"R: 1\nR: 2\n", -kHvErrSyntax, 2},
      {"PHI: 1\nR: 2\nR: 3\n", -kHvErrSyntax, 3},
      {"X: x\nPHI: 1\n", -kHvErrSyntax, 2},
      {"H: (0)x y\n1\nR: 1\n", -kHvErrSyntax, 3},
      {"PHI: 1\nuntagged\n", -kHvErrSyntax, 2},
      {"Z: z\n", -kHvErrSyntax, 1},
      {"title\nZ-: z\n", -kHvErrSyntax, 2},
      {"A: a\n", -kHvErrTagNotImpl, 1},
      {"title\na(1) b\n", -kHvErrTagNotImpl, 2},
      {"N: skipped\nany thing\n1 2\nN2: again\nx\nH: (0)x y\n1\n", 0, 0},
      {"H2: (x=1 to 3) (y=0) z\n1 2 3\nH2(b) X=1 to 3;Y=0\n1 2 3\nN2(c) (y=0)(x=1 to 3) z\n4 5 6\n",
       0, 0},
      {"H2(open x y z\n", -kHvErrSyntax, 1},
      {"\n   \n\t\n", 0, 0},
      {"P: xmin(abc)\n", -kHvErrPItem, 1},
      {"C: t\nP: nosuchitem\n", -kHvErrPItem, 2},
      {"H: (0)x y\n1\nN: b\n2\nH: (0)x y\n3\n", 0, 0},
  };
  File("e.hv", "");
  const std::filesystem::path cOld = std::filesystem::current_path();
  std::filesystem::current_path(cDir);
  for (const Case& c : cCases) {
    ASSERT_EQ(0, Read("kept\n"));
    EXPECT_EQ(c.iRc, Read(c.cText)) << c.cText << cErr;
    if (c.iRc == 0) {
      EXPECT_EQ("", cErr) << c.cText;
      continue;
    }
    EXPECT_NE(std::string::npos, cErr.find("    Line " + std::to_string(c.iLine) + "\n"))
        << c.cText << cErr;
    EXPECT_NE(std::string::npos, cErr.find("    File " + cDir + "/f.hv\n")) << cErr;
    EXPECT_TRUE(sHV.lH1.empty() && sHV.lH2.empty() && Text(sHV.sTitle) == "kept") << c.cText;
  }
  std::filesystem::current_path(cOld);
}

// What a read brings in: title and axis texts with their rules, blocks and
// their row counts, numbered text items and elements, the file's P: items.
TEST_F(PlotRead, SessionContents) {
  sHV.pPar->dV[kPdLineWidth] = 5;  // reset by a read
  sHV.pPar->dV[kPdScaling] = 3;    // kept
  ASSERT_EQ(0, Read("'The title'\n"
                    "X-:\t'x text'\n"
                    "y: 'y text\n"
                    "P: xmin(1) ylog\n"
                    "H: x y\n"
                    "1 2\n"
                    "3 4; 5 6 ;\n"
                    "W: first\n"
                    "call arrow(1,2,3,0.5,30,0)\n"
                    "T: second\n"
                    "E: line(0,0,1,1)\n"
                    "cut this is a comment\n"
                    "H2(one) (x=1 to 3) (y=0) z\n"
                    "1 2 3\n"
                    "H2: (x=0 to 1)(y=0 to 1) z\n"
                    "1 2 3 4\n"
                    "N2(two) (x=1 to 3) (y=0) z\n"
                    "4 5 6\n"
                    "H2(one*two)\n"))
      << cErr;
  EXPECT_EQ("The title", Text(sHV.sTitle));
  EXPECT_EQ("x text", Text(sHV.sXText));
  EXPECT_EQ("'y text", Text(sHV.sYText));
  EXPECT_EQ(kHvXReversed, sHV.iFlags & kHvReversed);
  EXPECT_EQ(1, sHV.pParFile->dV[kPdMin]);
  EXPECT_EQ(1, sHV.pParFile->iV[kPiScale + 1]);
  EXPECT_EQ(-DBL_MAX, sHV.pPar->dV[kPdLineWidth]);
  EXPECT_EQ(3, sHV.pPar->dV[kPdScaling]);
  ASSERT_EQ(1u, sHV.lH1.size());
  EXPECT_EQ("H: x y", sHV.lH1.front().cName);
  EXPECT_EQ(5, sHV.lH1.front().iLine);
  EXPECT_EQ(3, sHV.lH1.front().nRows);
  std::vector<std::string> cH2;
  for (const SHVH2& s : sHV.lH2) cH2.push_back(s.cName + (s.bHidden ? "!" : ""));
  EXPECT_EQ((std::vector<std::string>{"one", "H2.1", "two!", "one*two"}), cH2);
  EXPECT_TRUE(sHV.lH2.back().bArith && sHV.lH2.back().bBuilt);
  ASSERT_EQ(1u, sHV.lH2.back().sBlk.size());
  const SHVH2BLK& sProd = sHV.lH2.back().sBlk[0];
  EXPECT_EQ((std::vector<double>{4, 10, 18}),
            std::vector<double>(sProd.pD[kH2AZ], sProd.pD[kH2AZ] + sProd.nD[kH2AZ]));
  ASSERT_EQ(2u, sHV.lW.size());
  EXPECT_EQ(" second", sHV.lW.back().cText);
  EXPECT_EQ(2, sHV.lW.back().iItem);
  ASSERT_EQ(2u, sHV.lE.size());
  EXPECT_EQ(" arrow(1,2,3,0.5,30,0)", sHV.lE.front().cText);
  EXPECT_EQ(2, sHV.lE.back().iItem);
  EXPECT_EQ(8u, sHV.lVar.size());
  EXPECT_NE(nullptr, sHV.sFile.sTxt.pBlock);  // kept for saving

  // The first line of the file, a comment, is the title with its tag; the
  // same line further down is a comment.
  ASSERT_EQ(0, Read("C: heading\nC: not a title\nH: (0)x y\n1\n"));
  EXPECT_EQ("C: heading", Text(sHV.sTitle));
  EXPECT_EQ(0u, sHV.iFlags & kHvReversed);  // the previous read's reversal is gone
  EXPECT_TRUE(sHV.lW.empty());
}

// A failed read, whether the file cannot be loaded or fails half-way,
// leaves the session as it was: its contents, the file's parameters,
// presets, gmode settings and the window limits.
TEST_F(PlotRead, FailureKeepsSession) {
  ASSERT_EQ(0, Read("title\nP: xmin(1)\nH: (0)x y\n1\n"));
  sHV.pParPreset->dV[kPdMax] = 7;
  sHV.pParMode->iV[kPiFixOvl] = 1;
  sHV.dWdwLim[0] = 2;

  EXPECT_EQ(-kHvErrSystem, ReadPath(cDir + "/missing.hv"));
  EXPECT_EQ("title", Text(sHV.sTitle));
  EXPECT_EQ(1u, sHV.lH1.size());
  EXPECT_NE(std::string::npos, cErr.find("<SYS> hvread: No such file or directory\n")) << cErr;

  EXPECT_EQ(-kHvErrSystem, ReadPath(cDir));
  EXPECT_NE(std::string::npos, cErr.find("Is a directory")) << cErr;

  const char* pText = sHV.sFile.sTxt.pBlock.get();
  EXPECT_EQ(-kHvErrSyntax, Read("X-: rev\nP: xmin(3) unit(cm)\nH: (0)x y\n1 2 3\nZ: z\n"));
  EXPECT_EQ("title", Text(sHV.sTitle));
  EXPECT_EQ(1u, sHV.lH1.size());
  EXPECT_EQ(1, Rows1());
  EXPECT_EQ(8u, sHV.lVar.size());
  EXPECT_EQ(0u, sHV.iFlags & kHvReversed);
  EXPECT_EQ(1, sHV.pParFile->dV[kPdMin]);
  EXPECT_EQ("", sHV.pParFile->cS[kPsUnit]);
  EXPECT_EQ(pText, sHV.sFile.sTxt.pBlock.get());
  EXPECT_EQ(7, sHV.pParPreset->dV[kPdMax]);
  EXPECT_EQ(1, sHV.pParMode->iV[kPiFixOvl]);
  EXPECT_EQ(2, sHV.dWdwLim[0]);

  EXPECT_EQ(-kHvErrNoFile, ReadPath(""));
  EXPECT_EQ("<E> hvread: no file specified\n", cErr);

  // Emptying an empty session twice is harmless.
  EXPECT_EQ(0, HVclean(0));
  EXPECT_EQ(0, HVclean(0));
}

TEST_F(PlotRead, Embedding) {
  File("rows.hv", "5 6\n7 8\n");
  File("self.hv", "title\nINBED: self.hv\n");
  File("a.hv", "H: (0)x y\nINBED: b.hv\n");
  File("b.hv", "1\nINBED: a.hv\n");
  File("lost.hv", "H: (0)x y\n1\nINBED:  nowhere.hv  \n");
  File("deep.hv", "X: x\nINBED: rows.hv\n");
  // Relative names are taken from the working directory.
  const std::filesystem::path cOld = std::filesystem::current_path();
  std::filesystem::current_path(cDir);

  // The state carries into the embedded file; the same file twice is fine.
  EXPECT_EQ(0, Read("H: x y\n1 2\nINBED: " + cDir + "/rows.hv\nINBED: " + cDir + "/rows.hv\n"))
      << cErr;
  EXPECT_EQ(5, Rows1());

  // A row right after an X: line of the embedding file is a syntax error in
  // the embedded one.
  EXPECT_EQ(-kHvErrSyntax, ReadPath("deep.hv"));
  EXPECT_NE(std::string::npos, cErr.find("    File rows.hv\n    Line 1\n    5 6\n")) << cErr;

  struct Case {
    const char* cFile;
    int iRc;
    const char* cWhere;
  };
  const Case cCases[] = {
      {"self.hv", -kHvErrInbed, "File self.hv\n    Line 2\n    INBED: self.hv\n"},
      {"a.hv", -kHvErrInbed, "File b.hv\n    Line 2\n    INBED: a.hv\n"},
      {"lost.hv", -kHvErrSystem, "File lost.hv\n    Line 3\n    INBED:  nowhere.hv\n"},
  };
  for (const Case& c : cCases) {
    EXPECT_EQ(c.iRc, ReadPath(c.cFile)) << c.cFile;
    EXPECT_NE(std::string::npos, cErr.find(c.cWhere)) << c.cFile << "\n" << cErr;
    EXPECT_EQ(5, Rows1()) << c.cFile;  // the last good read stays
  }
  std::filesystem::current_path(cOld);
}

// A chain of 1000 embedded files needs no stack of that depth.
TEST_F(PlotRead, DeepEmbedding) {
  constexpr int kDepth = 1000;
  for (int i = 0; i < kDepth; ++i)
    File("d" + std::to_string(i) + ".hv",
         i + 1 < kDepth ? "INBED: " + cDir + "/d" + std::to_string(i + 1) + ".hv\n1\n" : "2\n");
  EXPECT_EQ(0, Read("H: (0)x y\nINBED: " + cDir + "/d0.hv\n")) << cErr;
  EXPECT_EQ(kDepth, Rows1());
}

TEST_F(PlotRead, ReplacementsHeaderAndTrimLines) {
  SHVREADARGS sArgs;
  sArgs.cRepl[0] = "one";
  sArgs.cRepl[7] = "eight";
  ASSERT_EQ(0, Read("H: (0)x y\n1\n", &sArgs));
  ASSERT_EQ(8u, sHV.lVar.size());
  EXPECT_EQ("$1", sHV.lVar.front().cName);
  EXPECT_EQ("one", sHV.lVar.front().cValue);
  EXPECT_EQ("$8", sHV.lVar.back().cName);
  EXPECT_EQ("eight", sHV.lVar.back().cValue);

  sArgs.cRepl[3] = "a$b";
  EXPECT_EQ(-kHvErrDollar, Read("H: (0)x y\n1\n", &sArgs));
  ASSERT_EQ(8u, sHV.lVar.size());  // the previous read's
  EXPECT_EQ("one", sHV.lVar.front().cValue);
  sArgs.cRepl[3] = "";

  // The first two lines are dropped, the third becomes the header.
  sArgs.cHeader = "   H: x y";
  sArgs.cTrimLines = " 3";
  ASSERT_EQ(0, Read("junk\nmore junk\nthird\n1 2\n3 4\n", &sArgs)) << cErr;
  ASSERT_EQ(1u, sHV.lH1.size());
  EXPECT_EQ("H: x y", sHV.lH1.front().cName);
  EXPECT_EQ(2, Rows1());
  sArgs.cTrimLines = "2,7";
  ASSERT_EQ(0, Read("junk\nH: (0)x y\n1 2\n", &sArgs)) << cErr;
  EXPECT_EQ(1, Rows1());

  for (const char* cBad : {"x", "1,2,3", "1.5"}) {
    sArgs.cTrimLines = cBad;
    EXPECT_EQ(-kHvErrTrimLines, Read("H: (0)x y\n1\n", &sArgs)) << cBad;
    EXPECT_EQ("<E> hvread: bad trimlines\n", cErr) << cBad;
  }
}

TEST_F(PlotRead, ArithmeticOperands) {
  struct Case {
    const char* cText;
    int iRc;
  };
  const Case cCases[] = {
      {"H2(a) X=0;Y=0\n1\nH2(b) X=0;Y=0\n2\nH2( a / b )\n", 0},
      {"H2(a) X=0;Y=0\n1\nH2(a-c)\n", -kHvErrH2NotFound},
      {"H2(aa) X=0;Y=0\n1\nN2(AA) X=0;Y=0\n1\nH2(b) X=0;Y=0\n1\nH2(aa-b)\n", -kHvErrH2Ambiguous},
      {"H2(ab) X=0;Y=0\n1\nH2(b) X=0;Y=0\n1\nH2(a+b)\n", -kHvErrH2NotFound},
  };
  for (const Case& c : cCases) {
    EXPECT_EQ(c.iRc, Read(c.cText)) << c.cText << cErr;
    if (c.iRc != 0) {
      EXPECT_NE(std::string::npos, cErr.find("    Line ")) << cErr;
    }
  }
}

// A plot file's P:, W: and GDESCR: lines stay the file's own commands: no
// "$" parameter turns them into GPRESET, GWRITE or gdescr, so a file neither
// writes the user's presets nor waits for a click. A "$" in a text is text.
TEST_F(PlotRead, FileLinesKeepTheirCommands) {
  for (const char* cLine : {"P: xmax(3) $switch(2)\n", "P: $sw(2) /xmax(3)\n"}) {
    EXPECT_NE(0, Read(cLine)) << cLine;
    EXPECT_NE(std::string::npos, cErr.find("invalid P:-item")) << cErr;
    EXPECT_EQ(-DBL_MAX, sHV.pParPreset->dV[kPdMax]) << cLine;
  }
  EXPECT_EQ(0, Read("W: note/x(1) y(2) $switch(1)\nW:5$ a$2$/x(1) y(1)\n"
                    "GDESCR: x(1) y(1) $switch(1)\n"));
  EXPECT_NE(std::string::npos, cErr.find("invalid W:-item")) << cErr;
  EXPECT_NE(std::string::npos, cErr.find("invalid GDESCR:-item")) << cErr;
  EXPECT_EQ(std::string::npos, cErr.find("no active display window")) << cErr;
  ASSERT_EQ(1u, sHV.lW.size());
  EXPECT_EQ("5$ a$2$", sHV.lW.front().cText);
  EXPECT_EQ(nullptr, sHV.pDescr);
}

// A plot file may not print: a device of its P: lines that names a printer
// queue is dropped with a warning, the rest of the line is taken. The user's
// own presets may name one.
TEST_F(PlotRead, FileDeviceMayNotPrint) {
  for (const char* cDev : {"lp0", "lp1:", "lp2:fig.eps"}) {
    EXPECT_EQ(0, Read(std::string("P: xmax(3) device(") + cDev + ")\n")) << cErr;
    EXPECT_NE(std::string::npos, cErr.find("<W>")) << cDev << ": " << cErr;
    EXPECT_NE(std::string::npos, cErr.find(cDev)) << cErr;
    EXPECT_EQ("", sHV.pParFile->cS[kPsDevice]) << cDev;
    EXPECT_EQ(3, sHV.pParFile->dV[kPdMax]) << cDev;
  }
  for (const char* cDev : {"fig.eps", "*", "host:0.0", "out/fig.ps"}) {
    EXPECT_EQ(0, Read(std::string("P: device(") + cDev + ")\n")) << cErr;
    EXPECT_EQ("", cErr) << cDev;
    EXPECT_EQ(cDev, sHV.pParFile->cS[kPsDevice]);
  }
  Run("GPRESET /device(lp0)");
  EXPECT_EQ("", cErr);
  EXPECT_EQ("lp0", sHV.pParPreset->cS[kPsDevice]);
}

// Input that is no plot file gets a message with the file (and line),
// never a crash: binary bytes (an unknown binary format), NUL bytes, a line
// of a megabyte, a P: line of a million items.
TEST_F(PlotRead, HostileInput) {
  std::string cBin;
  for (int i = 0; i < 4096; ++i) cBin += static_cast<char>((i * 131 + 7) & 0xFF);
  const int iRc = Read(cBin);
  EXPECT_NE(0, iRc);
  EXPECT_NE(std::string::npos, cErr.find("f.hv, byte 0: unknown binary file format")) << cErr;

  EXPECT_EQ(0, Read(std::string("H: (0)x y\n1\0\0002\n3\n", 18))) << cErr;
  EXPECT_EQ(3, Rows1());

  std::string cLong = "H: (0)x y\n";
  for (int i = 0; i < 200000; ++i) cLong += "1 2; ";
  EXPECT_EQ(0, Read(cLong + "\n")) << cErr;
  EXPECT_EQ(400000, Rows1());  // one source column: every value is a row

  std::string cMany = "P:";
  for (int i = 0; i < 1000000; ++i) cMany += " xmin(" + std::to_string(i % 7) + ")";
  EXPECT_EQ(0, Read(cMany + "\n")) << cErr.substr(0, 200);
  EXPECT_EQ(999999 % 7, sHV.pParFile->dV[kPdMin]);
}

}  // namespace
// Rows of a 1D block take a short way past the tag search; a traced read
// takes every line through it. Both must read the same values, bit for bit,
// fail on the same line with the same message, and count the same rows.
TEST_F(PlotRead, RowsReadAlikeBothWays) {
  const char* cFiles[] = {
      "t\nH: x y\n1e5 -2.5E-3\n+1 -0\n1D3 2d-2\n\t3\t4\t\n  5 6   \r\n-- nan\ninf -inf\n"
      ".5 -.5\n1 2;3 4 ;\n7 8 9\n0.1 0.30000000000000004\n4.9e-324 1.7976931348623157e308\n"
      "\t\n;\n 2.2250738585072014E-308 -1e-5\nNaNQ NAN0.000000\n",
      "t\nH: y\n1 2 3\n4;5\t;6\n -7\n",
      "t\nH: x y dy\n1 2 3\n4 5\n",
      "t\nH: x y\n1 2\n1\tx \n",
      "t\nH: x y\n1 2\nE 3\n",
      "t\nH: x y\n1 2\n1e400 1\n",
      "t\nH: x y\n1 2\n2 1e-400\n",
      "t\nH: x y\n1 2;3\n",
      "t\nH: x y\n1 2\nC: inside\n3 4\nH: a b\n\t5 6\nX: x\n7 8\n",
      "t\nH: x y\r\n1\t2\r\n3 4\r\n",
  };
  struct SRead {
    int iRc = 0;
    std::string cErr;
    std::vector<long> nRows;
    std::vector<std::vector<double>> dCols;
  };
  auto ReadAs = [this](const std::string& cPath, int iFlags) {
    SRead r;
    SHVREADARGS sArgs;
    sArgs.cFile = cPath.c_str();
    test::FdCapture sErr(2);
    r.iRc = HVreadFile(sArgs, iFlags);
    // A failed read's messages, the trace's own lines aside (a read that
    // succeeds traces what it read).
    const std::string cAll = r.iRc != 0 ? sErr.Text() : std::string();
    for (std::size_t i = 0; i < cAll.size();) {
      const std::size_t j = std::min(cAll.find('\n', i), cAll.size());
      if (cAll.compare(i, 3, "<D>") != 0) r.cErr += cAll.substr(i, j + 1 - i);
      i = j + 1;
    }
    for (const SHVH1& s : sHV.lH1) {
      r.nRows.push_back(s.nRows);
      for (const SHVH1COL& c : s.sCol) r.dCols.push_back(c.dVal);
    }
    return r;
  };
  for (const char* cText : cFiles) {
    const std::string cPath = File("rows.hv", cText);
    const SRead sFast = ReadAs(cPath, 0);
    const SRead sLines = ReadAs(cPath, kFlgTrace);
    EXPECT_EQ(sLines.iRc, sFast.iRc) << cText;
    EXPECT_EQ(sLines.cErr, sFast.cErr) << cText;
    EXPECT_EQ(sLines.nRows, sFast.nRows) << cText;
    ASSERT_EQ(sLines.dCols.size(), sFast.dCols.size()) << cText;
    for (std::size_t k = 0; k < sFast.dCols.size(); ++k) {
      ASSERT_EQ(sLines.dCols[k].size(), sFast.dCols[k].size()) << cText;
      EXPECT_EQ(0, std::memcmp(sLines.dCols[k].data(), sFast.dCols[k].data(),
                               sFast.dCols[k].size() * sizeof(double)))
          << cText << " column " << k;
    }
  }
  // The first file reads: the values are there, not only alike.
  const SRead s = ReadAs(File("rows.hv", cFiles[0]), 0);
  ASSERT_EQ(0, s.iRc) << s.cErr;
  ASSERT_EQ(std::vector<long>{15}, s.nRows);
  EXPECT_EQ(1e5, s.dCols[0][0]);
  EXPECT_EQ(-2.5e-3, s.dCols[1][0]);
  EXPECT_TRUE(std::signbit(s.dCols[1][1]));
  EXPECT_EQ(1000, s.dCols[0][2]);
  EXPECT_EQ(4, s.dCols[1][3]);
  EXPECT_EQ(-DBL_MAX, s.dCols[0][5]);
  EXPECT_EQ(0.30000000000000004, s.dCols[1][11]);
  EXPECT_EQ(4.9e-324, s.dCols[0][12]);
}

}  // namespace hv
