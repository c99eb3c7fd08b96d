// gread of data files: what a spectrum and a column file bring into the
// session, the plot file that stands for them reading back to the same
// block, plot files that stay plot files, failures that leave the previous
// session, the global parameters of the times, and the known lines of the
// Mendocino spectrum found and fitted in every format.
#include "plot/hvdataread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "expr/ipar.h"
#include "fitcmd/fit.h"
#include "graphics/graphics.h"
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"
#include "plot/hvfitcb.h"
#include "plot/hvh1.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

std::string Text(const Gstr& s) { return s.text ? s.text.get() : ""; }

std::string SamplePath(const char* cName) {
  const char* cDir = std::getenv("HV_TEST_DATA");
  return std::string(cDir != nullptr ? cDir : "tests/data") + "/spectra/" + cName;
}

std::string Slurp(const std::string& cPath) {
  std::ifstream f(cPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

double Global(const char* cName) {
  int iStatus = 0;
  SIPAR* p = _iparptr(cName, 0, &iStatus);
  if (p == nullptr || p->cName != cName) return NAN;
  double d = NAN;
  EXPECT_EQ(0, _ipargetd(*p, 0, &d, 0));
  return d;
}

class DataRead : public test::PlotRuntime {
 protected:
  int Read(const std::string& cPath, const char* cColumns = "", const char* cTrim = "") {
    SHVREADARGS sArgs;
    sArgs.cFile = cPath.c_str();
    sArgs.cColumns = cColumns;
    sArgs.cTrimLines = cTrim;
    test::FdCapture sOut(1), sErr(2);
    const int iRc = HVreadFile(sArgs, 0);
    cOut = sOut.Text();
    cErr = sErr.Text();
    return iRc;
  }
  const SHVH1BLK& Block(std::size_t k = 0) {
    EXPECT_EQ(1u, sHV.lH1.size());
    return sHV.lH1.front().sBlk.at(k);
  }
};

TEST_F(DataRead, SpectrumIsOneHistogramOverTheChannels) {
  ASSERT_EQ(0, Read(SamplePath("mendocino_hpge.Spe"))) << cErr;
  EXPECT_EQ("", cErr);
  EXPECT_NE(std::string::npos, cOut.find("<I> hvread: mendocino_hpge.Spe: ORTEC SPE, 8192 channels "
                                         "from 0, live time 595642 s, real time 595798 s, start "
                                         "2013-10-11T10:30:10"))
      << cOut;
  EXPECT_EQ("mendocino_hpge.Spe", Text(sHV.sTitle));
  EXPECT_EQ("Energy [keV]", Text(sHV.sXText));
  EXPECT_EQ("Counts", Text(sHV.sYText));
  ASSERT_EQ(1u, sHV.lH1.front().sBlk.size());
  const SHVH1BLK& b = Block();
  EXPECT_EQ(kHvReprHisto & 1, b.sAttr.iRepr & kHvReprHisto);
  ASSERT_EQ(8193, b.nDisp);  // the edges of 8192 bins
  // Bins centred on the channels' energies, counts as y, sqrt(y) as errors.
  EXPECT_DOUBLE_EQ(-0.5 * 0.378444, HVH1Val(b, kH1AX, 0));
  EXPECT_DOUBLE_EQ(8191.5 * 0.378444, HVH1Val(b, kH1AX, 8192));
  double dSum = 0;
  for (long i = 0; i < 8192; ++i) {
    const double y = HVH1Val(b, kH1AY, i);
    dSum += y;
    ASSERT_EQ(std::sqrt(y), HVH1Val(b, kH1AYUp, i)) << i;
    ASSERT_EQ(std::sqrt(y), HVH1Val(b, kH1AYLow, i)) << i;
  }
  EXPECT_EQ(2279915.0, dSum);
  EXPECT_EQ(595642.0, Global(cHvDataLive));
  EXPECT_EQ(595798.0, Global(cHvDataReal));
  EXPECT_EQ(sHV.sFile.cPath, SamplePath("mendocino_hpge.Spe"));
  EXPECT_TRUE(sHV.sFile.bData);

  // Without a usable calibration the channel numbers are x; a column file
  // has no times, and the globals of the spectrum before it go.
  ASSERT_EQ(0, Read(SamplePath("digibase_nai.spe"))) << cErr;
  EXPECT_NE(std::string::npos, cOut.find("not usable")) << cOut;
  EXPECT_EQ("Channel", Text(sHV.sXText));
  EXPECT_DOUBLE_EQ(-0.5, HVH1Val(Block(), kH1AX, 0));
  EXPECT_DOUBLE_EQ(1023.5, HVH1Val(Block(), kH1AX, 1024));
  ASSERT_EQ(0, Read(File("c.dat", "1 2\n3 4\n"))) << cErr;
  EXPECT_TRUE(std::isnan(Global(cHvDataLive)));
  EXPECT_TRUE(std::isnan(Global(cHvDataReal)));
}

TEST_F(DataRead, ColumnFilesMakeABlockPerYColumn) {
  ASSERT_EQ(0, Read(File("c.csv", "# made by hand\nE, a, b, c\n1, 10, 20, 30\n2, 11, 21, 31\n")))
      << cErr;
  EXPECT_EQ("E", Text(sHV.sXText));
  EXPECT_EQ("a, b, c", Text(sHV.sYText));
  ASSERT_EQ(3u, sHV.lH1.front().sBlk.size());
  for (std::size_t k = 0; k < 3; ++k) {
    ASSERT_EQ(2, Block(k).nDisp);
    EXPECT_EQ(0, Block(k).sAttr.iRepr);
    EXPECT_EQ(2.0, HVH1Val(Block(k), kH1AX, 1));
    EXPECT_EQ(11.0 + 10 * static_cast<double>(k), HVH1Val(Block(k), kH1AY, 1));
  }
  // Three columns are x y dy; COLUMNS chooses otherwise.
  const std::string cPath = File("d.dat", "1 5 0.5\n2 6 0.25\n");
  ASSERT_EQ(0, Read(cPath)) << cErr;
  ASSERT_EQ(1u, sHV.lH1.front().sBlk.size());
  EXPECT_EQ(0.25, HVH1Val(Block(), kH1AYUp, 1));
  ASSERT_EQ(0, Read(cPath, "y - x")) << cErr;
  EXPECT_EQ(0.25, HVH1Val(Block(), kH1AX, 1));
  EXPECT_EQ(2.0, HVH1Val(Block(), kH1AY, 1));
  EXPECT_EQ(0.0, HVH1Val(Block(), kH1AYUp, 1));
  // One column: y over the row number.
  ASSERT_EQ(0, Read(File("one.dat", "7\n8\n9\n"))) << cErr;
  EXPECT_EQ(2.0, HVH1Val(Block(), kH1AX, 2));
  EXPECT_EQ(9.0, HVH1Val(Block(), kH1AY, 2));
  // A missing value drops its row from the block.
  ASSERT_EQ(0, Read(File("m.dat", "1 2\n2 --\n3 4\n"))) << cErr;
  EXPECT_EQ(2, Block().nDisp);
}

// The plot file gsave writes for the session reads back to the same block.
TEST_F(DataRead, PlotTextReadsBackToTheSameBlock) {
  for (const char* cName : {"mendocino_hpge.Spe", "halfmoonbay_hpge.cnf", "dummy_hpge.iec",
                            "digibase_nai.spe", "mendocino_hpge.csv"}) {
    SCOPED_TRACE(cName);
    ASSERT_EQ(0, Read(SamplePath(cName))) << cErr;
    const std::string cTitle = Text(sHV.sTitle), cX = Text(sHV.sXText), cY = Text(sHV.sYText);
    // The display arrays point into the columns: their values are kept.
    const long nDisp = Block().nDisp;
    const int iRepr = Block().sAttr.iRepr;
    std::vector<std::vector<double>> dA;
    for (int k : {kH1AX, kH1AY, kH1AYUp, kH1AYLow}) {
      dA.emplace_back();
      for (long i = 0; i < nDisp; ++i) dA.back().push_back(HVH1Val(Block(), k, i));
    }
    std::string cText = HVDataPlotText(0);
    ASSERT_FALSE(cText.empty());
    for (char& c : cText)
      if (c == '\0') c = '\n';
    ASSERT_EQ(0, Read(File("back.hv", cText))) << cErr;
    EXPECT_FALSE(sHV.sFile.bData) << "read as a plot file";
    EXPECT_EQ(cTitle, Text(sHV.sTitle));
    EXPECT_EQ(cX, Text(sHV.sXText));
    EXPECT_EQ(cY, Text(sHV.sYText));
    const SHVH1BLK& b = Block();
    ASSERT_EQ(nDisp, b.nDisp);
    EXPECT_EQ(iRepr, b.sAttr.iRepr);
    std::size_t j = 0;
    for (int k : {kH1AX, kH1AY, kH1AYUp, kH1AYLow}) {
      for (long i = 0; i < nDisp; ++i)
        ASSERT_EQ(dA[j][static_cast<std::size_t>(i)], HVH1Val(b, k, i))
            << "array " << k << " row " << i;
      ++j;
    }
  }
  EXPECT_EQ("", HVDataPlotText(0)) << "a plot file's session has no such text";
}

TEST_F(DataRead, PlotFilesStayPlotFiles) {
  // Column-like lines after an H: line are its rows, read as always.
  ASSERT_EQ(0, Read(File("p.hv", "# a title\nH: x y\n1 2\n3 4\n"))) << cErr;
  EXPECT_FALSE(sHV.sFile.bData);
  EXPECT_EQ("# a title", Text(sHV.sTitle));
  // One untagged line is a title.
  ASSERT_EQ(0, Read(File("t.hv", "1 2\n"))) << cErr;
  EXPECT_FALSE(sHV.sFile.bData);
  EXPECT_EQ("1 2", Text(sHV.sTitle));
  EXPECT_TRUE(sHV.lH1.empty());
  // TRIMLINES with a header reads a bare column file as a plot file.
  SHVREADARGS sArgs;
  const std::string cPath = File("bare.dat", "junk\n1 2\n3 4\n");
  sArgs.cFile = cPath.c_str();
  sArgs.cTrimLines = "1";
  sArgs.cHeader = "H: x y";
  ASSERT_EQ(0, HVreadFile(sArgs, 0));
  EXPECT_FALSE(sHV.sFile.bData);
  ASSERT_EQ(2, Block().nDisp);
  // What read as a syntax error before reads as data now.
  ASSERT_EQ(0, Read(File("two.dat", "x y\n1 2\n3 4\n"))) << cErr;
  EXPECT_TRUE(sHV.sFile.bData);
}

TEST_F(DataRead, FailureLeavesThePreviousSession) {
  ASSERT_EQ(0, Read(SamplePath("mendocino_hpge.Spe"))) << cErr;
  const std::string cChn = Slurp(SamplePath("mendocino_hpge.chn"));
  struct Case {
    const char* cName;
    std::string cBytes;
    const char* cWant;
  };
  const Case cCases[] = {
      {"cut.chn", cChn.substr(0, 1000), "cut.chn, byte 1000: file ends too early"},
      {"cut.Spe", Slurp(SamplePath("mendocino_hpge.Spe")).substr(0, 20000),
       "cut.Spe, line 1992: file ends too early"},
      {"junk.bin", std::string("\x01\x00\x02junk", 7),
       "junk.bin, byte 0: unknown binary file format"},
      {"rows.dat", "1 2\n3 4\n5\n", "rows.dat, line 3: number of values differs"},
  };
  for (const Case& c : cCases) {
    const std::string cPath = File(c.cName, c.cBytes);
    EXPECT_EQ(-kHvErrRead, Read(cPath)) << c.cName;
    EXPECT_EQ(0u, cErr.find("<E> hvread: " + cDir + "/" + c.cWant)) << cErr;
    EXPECT_EQ(1, std::count(cErr.begin(), cErr.end(), '\n')) << "one line: " << cErr;
    EXPECT_EQ("mendocino_hpge.Spe", Text(sHV.sTitle)) << c.cName;
    ASSERT_EQ(8193, Block().nDisp) << c.cName;
    EXPECT_EQ(SamplePath("mendocino_hpge.Spe"), sHV.sFile.cPath);
    EXPECT_EQ(595642.0, Global(cHvDataLive));
  }
  // A COLUMNS list the file does not fit is refused the same way.
  EXPECT_EQ(-kHvErrRead, Read(File("c.dat", "1 2\n3 4\n"), "x y d"));
  EXPECT_NE(std::string::npos, cErr.find("c.dat: invalid COLUMNS list")) << cErr;
  EXPECT_EQ("mendocino_hpge.Spe", Text(sHV.sTitle));
}

TEST_F(DataRead, CompressedDataFiles) {
  const std::string cPath = cDir + "/m.chn.gz";
  const std::string cCmd = "gzip -c '" + SamplePath("mendocino_hpge.chn") + "' > '" + cPath + "'";
  ASSERT_EQ(0, std::system(cCmd.c_str()));
  ASSERT_EQ(0, Read(cPath)) << cErr;
  EXPECT_EQ("m.chn", Text(sHV.sTitle));
  EXPECT_EQ(8193, Block().nDisp);
  EXPECT_NE(std::string::npos, cOut.find("ORTEC CHN")) << cOut;
}

TEST_F(DataRead, GreadArgumentIndexes) {
  test::ExpectArgIndexes(cGreadDef, kHVreadArgCount,
                         {{kHVreadArgFile, "file"},
                          {kHVreadArgRepl1, "&1"},
                          {kHVreadArgRepl1 + 7, "&8"},
                          {kHVreadArgAnalyzer, "analyzer"},
                          {kHVreadArgError, "error"},
                          {kHVreadArgAfac, "afac"},
                          {kHVreadArgCalibration, "calibration"},
                          {kHVreadArgXCalibration, "xcalibration"},
                          {kHVreadArgYCalibration, "ycalibration"},
                          {kHVreadArgHeader, "header"},
                          {kHVreadArgTrimLines, "trimlines"},
                          {kHVreadArgFit2D, "fit2d"},
                          {kHVreadArgColumns, "columns"},
                          {kHVreadArgCheck, "check"},
                          {kHVreadArgRepl1 + 1, "&2"},
                          {kHVreadArgRepl1 + 2, "&3"},
                          {kHVreadArgRepl1 + 3, "&4"},
                          {kHVreadArgRepl1 + 4, "&5"},
                          {kHVreadArgRepl1 + 5, "&6"},
                          {kHVreadArgRepl1 + 6, "&7"}});
}

// The K-40 and Tl-208 lines of the Mendocino spectrum, found by FPEAKS and
// fitted with a straight background in a window around each, in every
// format the measurement comes in.
class DataFit : public test::PlotFitRuntime {};

TEST_F(DataFit, KnownLinesInEveryFormat) {
  struct Line {
    double dE, dLo, dHi;
  };
  const Line cLines[] = {{1460.8, 1445, 1476}, {2614.5, 2600, 2630}};
  for (const char* cName : {"mendocino_hpge.Spe", "mendocino_hpge.chn", "mendocino_hpge.n42",
                            "mendocino_hpge.csv", "mendocino_hpge.txt"}) {
    Run("gread '" + SamplePath(cName) + "'");
    ASSERT_EQ("", cErr) << cName;
    for (const Line& l : cLines) {
      SCOPED_TRACE(::testing::Message() << cName << " " << l.dE << " keV");
      Run("gdisp /device(" + cDir + "/shown.eps) /nodsname /xmin(" + std::to_string(l.dLo) +
          ") /xmax(" + std::to_string(l.dHi) + ")");
      ASSERT_EQ("", cErr);
      Run("FINIT /noconfirm");
      Run("fpol 1");
      Run("FLAST /keep");
      Run("FPEAKS 1 /fwhm(0) /significance(5)");
      ASSERT_EQ("", cErr);
      Run("FIT /nodisplay");
      ASSERT_EQ("", cErr);
      ASSERT_EQ(5, sFit.fctblk.np);
      SFITPAR p;
      ASSERT_EQ(0, fitFctBlkParGetByNum(sFit.fctblk, 4, p, 0));
      EXPECT_NEAR(l.dE, p.val, 0.5);
    }
  }
}

}  // namespace
}  // namespace hv
