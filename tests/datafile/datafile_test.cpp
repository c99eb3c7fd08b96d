// The data file readers on real spectra: every format of one measurement
// against the others, the sniffer on every sample and on plot files, column
// files, layouts, and the failures (truncated, corrupt, disagreeing, unknown,
// not finite) with the place they name.
#include "datafile/datafile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

namespace hv {
namespace {

std::string Sample(const char* cName) {
  const char* cDir = std::getenv("HV_TEST_DATA");
  std::ifstream f(std::string(cDir != nullptr ? cDir : "tests/data") + "/spectra/" + cName,
                  std::ios::binary);
  EXPECT_TRUE(f.good()) << cName;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Reads bytes as the file cName would be read: sniffed, then read.
int ReadAs(const std::string& cBytes, const char* cName, SDFDATA& s, SDFMSG& m,
           DfFormat* pFmt = nullptr) {
  const SDFKIND k = DfSniff(std::string_view(cBytes).substr(0, kDfSniffBytes),
                            cBytes.size() <= kDfSniffBytes, cName, 0);
  if (pFmt != nullptr) *pFmt = k.eFormat;
  return DfRead(cBytes, k, s, m, 0);
}

SDFDATA Read(const char* cName) {
  SDFDATA s;
  SDFMSG m;
  const int iRc = ReadAs(Sample(cName), cName, s, m);
  EXPECT_EQ(0, iRc) << cName << ": " << DfMsgText(iRc, m, cName);
  return s;
}

double Energy(const SDFDATA& s, double c) {
  double e = 0;
  for (std::size_t k = s.dCal.size(); k-- > 0;) e = e * c + s.dCal[k];
  return e;
}

double Sum(const std::vector<double>& d) { return std::accumulate(d.begin(), d.end(), 0.0); }

// Same number of channels, the same counts in every channel both hold (by
// channel number), the same live time; energies equal to dRel relative
// (dAbs absolute near 0) at every channel.
void ExpectSameSpectrum(const SDFDATA& a, const SDFDATA& b, double dRel, double dAbs) {
  ASSERT_TRUE(a.bSpectrum && b.bSpectrum) << a.cFormat << " / " << b.cFormat;
  ASSERT_EQ(a.dCounts.size(), b.dCounts.size()) << a.cFormat << " / " << b.cFormat;
  const long n = static_cast<long>(a.dCounts.size());
  const long c0 = std::max(a.iFirst, b.iFirst), c1 = std::min(a.iFirst, b.iFirst) + n;
  std::size_t nDiff = 0;
  for (long c = c0; c < c1; ++c)
    nDiff += a.dCounts[static_cast<std::size_t>(c - a.iFirst)] !=
             b.dCounts[static_cast<std::size_t>(c - b.iFirst)];
  EXPECT_EQ(0u, nDiff) << a.cFormat << " / " << b.cFormat;
  EXPECT_EQ(a.dLive, b.dLive) << a.cFormat << " / " << b.cFormat;
  ASSERT_FALSE(a.dCal.empty());
  ASSERT_FALSE(b.dCal.empty());
  for (long c = c0; c < c1; ++c) {
    const double ea = Energy(a, static_cast<double>(c)), eb = Energy(b, static_cast<double>(c));
    ASSERT_LE(std::fabs(ea - eb), std::max(dAbs, dRel * std::fabs(ea)))
        << a.cFormat << " / " << b.cFormat << " channel " << c;
  }
}

TEST(DataFile, MendocinoEveryFormatAgrees) {
  const SDFDATA sSpe = Read("mendocino_hpge.Spe");
  const SDFDATA sChn = Read("mendocino_hpge.chn");
  const SDFDATA sN42 = Read("mendocino_hpge.n42");
  ASSERT_EQ(8192u, sSpe.dCounts.size());
  EXPECT_EQ(2279915.0, Sum(sSpe.dCounts));
  EXPECT_EQ(595642.0, sSpe.dLive);
  EXPECT_EQ(595798.0, sSpe.dReal);
  EXPECT_EQ("2013-10-11T10:30:10", sSpe.cStart);
  EXPECT_EQ(sSpe.cStart, sChn.cStart);
  EXPECT_EQ(sSpe.cStart, sN42.cStart);
  EXPECT_EQ(sSpe.dReal, sChn.dReal);
  EXPECT_EQ(sSpe.dReal, sN42.dReal);
  EXPECT_EQ("keV", sSpe.cCalUnit);
  // ORTEC's text for "no description" is no title.
  EXPECT_EQ("", sSpe.cSample);
  EXPECT_EQ("", sChn.cSample);
  ExpectSameSpectrum(sSpe, sChn, 1e-9, 1e-12);
  ExpectSameSpectrum(sSpe, sN42, 1e-9, 1e-12);
  // The columns: energy at the channel (six decimals), counts.
  for (const char* cName : {"mendocino_hpge.csv", "mendocino_hpge.txt"}) {
    const SDFDATA c = Read(cName);
    ASSERT_EQ(2u, c.dCol.size()) << cName;
    EXPECT_EQ("Energy", c.cColName[0]);
    EXPECT_EQ("Data", c.cColName[1]);
    ASSERT_EQ(sSpe.dCounts.size(), c.dCol[1].size()) << cName;
    EXPECT_EQ(sSpe.dCounts, c.dCol[1]) << cName;
    for (std::size_t i = 0; i < c.dCol[0].size(); ++i)
      ASSERT_NEAR(Energy(sSpe, static_cast<double>(i)), c.dCol[0][i], 5.1e-7) << cName << " " << i;
  }
}

TEST(DataFile, HalfMoonBayEveryFormatAgrees) {
  const SDFDATA sCnf = Read("halfmoonbay_hpge.cnf");
  const SDFDATA sChn = Read("halfmoonbay_hpge.chn");
  const SDFDATA sN42 = Read("halfmoonbay_hpge.n42");
  ASSERT_EQ(4096u, sCnf.dCounts.size());
  EXPECT_EQ(683658.0, Sum(sCnf.dCounts));
  EXPECT_EQ(841.42, sCnf.dLive);
  EXPECT_EQ(849.51, sCnf.dReal);
  EXPECT_EQ("2014-01-12T15:12:28", sCnf.cStart);
  EXPECT_EQ(sCnf.cStart, sChn.cStart);
  EXPECT_EQ(sCnf.cStart, sN42.cStart);  // "3:12:28 PM" in the N42 file
  EXPECT_EQ("Sample title.", sChn.cSample);
  ExpectSameSpectrum(sChn, sN42, 1e-9, 1e-12);
  // xylib numbers the CNF channels from 1 (the CHN file's channel 0 is empty)
  // and gives the calibration the file holds (offset -0.2097135 keV where
  // the converted files have -0.21): the same to a small part of a channel.
  EXPECT_EQ(1, sCnf.iFirst);
  EXPECT_EQ(0.0, sChn.dCounts[0]);
  ExpectSameSpectrum(sCnf, sChn, 0, 1e-3);
  EXPECT_NEAR(-0.2097135, sCnf.dCal[0], 1e-7);
  EXPECT_NEAR(0.7189929, sCnf.dCal[1], 1e-7);
}

TEST(DataFile, IecAndUnusableCalibration) {
  const SDFDATA s = Read("dummy_hpge.iec");
  EXPECT_EQ("IEC 61455", s.cFormat);
  ASSERT_EQ(2048u, s.dCounts.size());
  EXPECT_EQ(40680.0, s.dCounts[0]);
  EXPECT_EQ(2.0, s.dCounts[2040]);
  EXPECT_EQ(3564.0, s.dLive);
  EXPECT_EQ(3600.0, s.dReal);
  EXPECT_EQ("2021-09-12T10:54:31", s.cStart);
  EXPECT_EQ("Dummy data; No real sample used; Test case 1", s.cSample);
  ASSERT_EQ(3u, s.dCal.size());
  EXPECT_DOUBLE_EQ(-1.55656e-2, s.dCal[0]);
  EXPECT_DOUBLE_EQ(0.8, s.dCal[1]);
  EXPECT_DOUBLE_EQ(-2.97939e-8, s.dCal[2]);
  EXPECT_TRUE(s.cNote.empty());

  const SDFDATA n = Read("digibase_nai.spe");
  ASSERT_EQ(1024u, n.dCounts.size());
  EXPECT_EQ(296.0, n.dLive);
  EXPECT_TRUE(n.dCal.empty());
  ASSERT_EQ(1u, n.cNote.size());
  EXPECT_NE(std::string::npos, n.cNote[0].find("x is the channel number")) << n.cNote[0];
}

struct SniffCase {
  const char* cName;
  std::string cBytes;
  DfFormat eWant;
};

TEST(DataFile, SniffByContentThenName) {
  const SniffCase cCases[] = {
      {"a.Spe", Sample("mendocino_hpge.Spe"), DfFormat::kSpe},
      {"noext", Sample("mendocino_hpge.Spe"), DfFormat::kSpe},
      {"noext", Sample("mendocino_hpge.chn"), DfFormat::kChn},
      {"noext", Sample("mendocino_hpge.n42"), DfFormat::kN42},
      {"noext", Sample("dummy_hpge.iec"), DfFormat::kIec},
      {"noext", Sample("halfmoonbay_hpge.cnf"), DfFormat::kXylib},
      {"noext", Sample("mendocino_hpge.csv"), DfFormat::kColumns},
      {"noext", Sample("mendocino_hpge.txt"), DfFormat::kColumns},
      {"x.dat", "1 2\n3 4\n", DfFormat::kColumns},
      {"x.dat", "# t\n1\n", DfFormat::kColumns},
      // Plot files stay plot files.
      {"x.plot", "'title'\nH: x y\n1 2\n", DfFormat::kNone},
      {"x.plot", "title\nX: energy\nH: x y\n1 2\n", DfFormat::kNone},
      {"x.plot", "2024\nH: x y\n1 2\n", DfFormat::kNone},
      {"x.plot", "", DfFormat::kNone},
      {"x.csv", "a,b\nc,d\n", DfFormat::kNone},
      // A truncated or empty file of a known kind goes to its reader.
      {"x.chn", Sample("mendocino_hpge.chn").substr(0, 10), DfFormat::kChn},
      {"x.cnf", Sample("halfmoonbay_hpge.cnf").substr(0, 3000), DfFormat::kXylib},
      {"x.spe", "", DfFormat::kSpe},
      {"x.bin", std::string("\x01\x02\x00\x7f junk", 10), DfFormat::kBinary},
  };
  for (const SniffCase& c : cCases) {
    const SDFKIND k = DfSniff(c.cBytes, true, c.cName, 0);
    EXPECT_EQ(static_cast<int>(c.eWant), static_cast<int>(k.eFormat))
        << c.cName << ": " << c.cBytes.substr(0, 40);
  }
  // The header and the lines a plot reader would take as untagged.
  const SDFKIND k = DfSniff("# made by hand\nChannel Counts\n0 1\n1 4\n", true, "x", 0);
  EXPECT_EQ("Channel Counts", k.cHeader);
  EXPECT_EQ(3, k.nLines);
  EXPECT_EQ("canberra_cnf", DfSniff(Sample("halfmoonbay_hpge.cnf"), true, "x", 0).cXylib);
}

struct FailCase {
  const char* cWhat;
  const char* cName;
  std::string cBytes;
  int iRc;
  long iLine, iByte;
};

std::string Replace(std::string c, const std::string& cFrom, const std::string& cTo) {
  const std::size_t i = c.find(cFrom);
  EXPECT_NE(std::string::npos, i) << cFrom;
  if (i != std::string::npos) c.replace(i, cFrom.size(), cTo);
  return c;
}

// n rows "i 2i".
std::string Rows(int n) {
  std::string c;
  for (int i = 0; i < n; ++i) c += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
  return c;
}

TEST(DataFile, FailuresSayWhere) {
  const std::string cSpe = Sample("mendocino_hpge.Spe");
  const std::string cChn = Sample("mendocino_hpge.chn");
  const std::string cN42 = Sample("mendocino_hpge.n42");
  std::string cChnNan = cChn;
  const float fNan = std::nanf("");
  std::memcpy(&cChnNan[32 + 4 * 8192 + 8], &fNan, 4);
  std::string cChnMore = cChn;
  cChnMore[30] = '\x01';  // 8193 channels
  cChnMore[31] = '\x20';
  const FailCase cCases[] = {
      {"CHN cut in the header", "x.chn", cChn.substr(0, 20), -kDfErrTruncated, 0, 20},
      {"CHN cut in the counts", "x.chn", cChn.substr(0, 1000), -kDfErrTruncated, 0, 1000},
      {"CHN cut in the trailer", "x.chn", cChn.substr(0, 32 + 4 * 8192 + 100), -kDfErrTruncated, 0,
       32 + 4 * 8192 + 100},
      {"CHN more channels than there", "x.chn", cChnMore, -kDfErrChannels, 0, 32 + 4 * 8193},
      {"CHN calibration NaN", "x.chn", cChnNan, -kDfErrCalibration, 0, 32 + 4 * 8192 + 4},
      {"SPE cut in the counts", "x.Spe", cSpe.substr(0, 20000), -kDfErrTruncated, 1992, -1},
      {"SPE one channel too many", "x.Spe", Replace(cSpe, "$ROI:", "7\r\n$ROI:"), -kDfErrChannels,
       8205, -1},
      {"SPE one channel too few", "x.Spe", Replace(cSpe, "0 8191", "0 8192"), -kDfErrChannels, 8205,
       -1},
      {"SPE calibration not finite", "x.Spe",
       Replace(cSpe, "0.000000E+000 3.78444E-001", "0.000000E+000 nan"), -kDfErrCalibration, 8215,
       -1},
      {"SPE a count that is no number", "x.Spe",
       Replace(cSpe, "\r\n    1637\r\n", "\r\n    16x7\r\n"), -kDfErrNumber, 0, -1},
      {"N42 cut short", "x.n42", cN42.substr(0, 5000), -kDfErrXml, 0, -1},
      {"N42 zeroes without a count", "x.n42", Replace(cN42, "</ChannelData>", " 0</ChannelData>"),
       -kDfErrTruncated, 42, -1},
      {"N42 calibration infinite", "x.n42", Replace(cN42, "3.78444e-001", "1e999"),
       -kDfErrCalibration, 34, -1},
      {"CNF cut short", "x.cnf", Sample("halfmoonbay_hpge.cnf").substr(0, 3000), -kDfErrXylib, 0,
       -1},
      {"IEC cut short", "x.iec", Sample("dummy_hpge.iec").substr(0, 20000), -kDfErrTruncated, 0,
       -1},
      {"unknown binary", "x.bin", std::string("\x01\x02\x00\x7f junk", 10), -kDfErrBinary, 0, 0},
      {"columns: a row too short", "x.dat", "1 2\n3 4\n5\n", -kDfErrFields, 3, -1},
      {"columns: no number", "x.dat", Rows(25) + "5 x\n", -kDfErrNumber, 26, -1},
  };
  for (const FailCase& c : cCases) {
    SDFDATA s;
    s.cSample = "before";
    SDFMSG m;
    const int iRc = ReadAs(c.cBytes, c.cName, s, m);
    EXPECT_EQ(c.iRc, iRc) << c.cWhat << ": " << DfMsgText(iRc, m, c.cName);
    if (c.iLine != 0) {
      EXPECT_EQ(c.iLine, m.iLine) << c.cWhat << ": " << DfMsgText(iRc, m, c.cName);
    }
    EXPECT_EQ(c.iByte, m.iByte) << c.cWhat << ": " << DfMsgText(iRc, m, c.cName);
    EXPECT_EQ("before", s.cSample) << c.cWhat << ": the record is left as it was";
    EXPECT_EQ(0u, DfMsgText(iRc, m, c.cName).find(c.cName)) << c.cWhat;
  }
}

TEST(DataFile, MessageText) {
  SDFMSG m;
  m.iByte = 1000;
  m.cDetail = "8192 channels need 32800 bytes, 1000 there";
  EXPECT_EQ("a.chn, byte 1000: file ends too early (8192 channels need 32800 bytes, 1000 there)",
            DfMsgText(-kDfErrTruncated, m, "a.chn"));
  m = SDFMSG{};
  m.iLine = 3;
  EXPECT_EQ("a.dat, line 3: not a number", DfMsgText(-kDfErrNumber, m, "a.dat"));
  EXPECT_STREQ("unknown error", DfMsgTable(-kDfErrCount));
  for (int i = 0; i < kDfErrCount; ++i) EXPECT_STRNE("", DfMsgTable(-i));
}

TEST(DataFile, Columns) {
  struct Case {
    const char* cText;
    std::vector<std::string> cNames;
    std::vector<std::vector<double>> dCols;
  };
  const double M = kDfMissing;
  const Case cCases[] = {
      {"1 2\n3 4\n", {"", ""}, {{1, 3}, {2, 4}}},
      {"# c\n\n x\t y \r\n1\t+2e1\r\n-3 .5\r\n# end\n", {"x", "y"}, {{1, -3}, {20, 0.5}}},
      {"\"a\", 'b', c\n1,2,3\n4,,6\n", {"a", "b", "c"}, {{1, 4}, {2, M}, {3, 6}}},
      {"1 -- nan\n2 INF 1D3\n", {"", "", ""}, {{1, 2}, {M, M}, {M, 1000}}},
  };
  for (const Case& c : cCases) {
    SDFDATA s;
    SDFMSG m;
    ASSERT_EQ(0, DfReadColumns(c.cText, s, m, 0)) << c.cText << DfMsgText(-1, m, "x");
    EXPECT_EQ(c.cNames, s.cColName) << c.cText;
    EXPECT_EQ(c.dCols, s.dCol) << c.cText;
  }
}

TEST(DataFile, Layouts) {
  struct Case {
    int nCol;
    const char* cRoles;
    int iRc;
    int iX;
    std::vector<std::pair<int, int>> lBlk;
  };
  const Case cCases[] = {
      {1, "", 0, -1, {{0, -1}}},         {2, "", 0, 0, {{1, -1}}},
      {3, "", 0, 0, {{1, 2}}},           {4, "", 0, 0, {{1, -1}, {2, -1}, {3, -1}}},
      {4, "x y d", 0, 0, {{1, 2}}},      {4, "y,x - y", 0, 1, {{0, -1}, {3, -1}}},
      {3, "- y", 0, -1, {{1, -1}}},      {2, "x y d", -kDfErrColumns, 0, {}},
      {2, "d y", -kDfErrColumns, 0, {}}, {2, "x x", -kDfErrColumns, 0, {}},
      {2, "x", -kDfErrColumns, 0, {}},   {2, "x q", -kDfErrColumns, 0, {}},
  };
  for (const Case& c : cCases) {
    SDFDATA s;
    s.dCol.assign(static_cast<std::size_t>(c.nCol), {1.0});
    SDFLAYOUT l;
    SDFMSG m;
    ASSERT_EQ(c.iRc, DfLayout(s, c.cRoles, l, m, 0)) << c.cRoles;
    if (c.iRc != 0) {
      EXPECT_FALSE(m.cDetail.empty()) << c.cRoles;
      continue;
    }
    EXPECT_EQ(c.iX, l.iX) << c.cRoles;
    std::vector<std::pair<int, int>> lGot;
    for (const SDFBLOCK& b : l.lBlk) lGot.emplace_back(b.iY, b.iD);
    EXPECT_EQ(c.lBlk, lGot) << c.nCol << " '" << c.cRoles << "'";
  }
}

}  // namespace
}  // namespace hv
