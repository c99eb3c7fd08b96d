// gsave: the file read comes back with one set of P: lines (the current
// ones), FULL adds every block in processed form with values that read back
// exactly, compressed names are compressed, and the backup rule keeps an
// existing file until the new one is written.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "plot/hvcmd.h"
#include "plot/hvh1.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

namespace fs = std::filesystem;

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
  static std::string Slurp(const std::string& cName) {
    std::ifstream f(cName, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static int Count(const std::string& c, const std::string& cWhat) {
    int n = 0;
    for (std::size_t i = c.find(cWhat); i != std::string::npos; i = c.find(cWhat, i + 1)) ++n;
    return n;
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
  EXPECT_EQ(0, Count(c, "P:")) << c;  // the file's own P: lines are replaced ...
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

}  // namespace
}  // namespace hv
