// gimage: an image file read into the session, which is emptied as for a
// read; a file that cannot be read says why and changes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "graphics/graphics.h"
#include "plot/hvcmd.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

class GimageCmd : public test::PlotRuntime {
 protected:
  void SetUp() override {
    test::PlotRuntime::SetUp();
    ASSERT_EQ(0, _cmddef(cGimageDef, HVimage, 0));
    ASSERT_EQ(0, ::chdir(cDir.c_str()));
    SHVREADARGS sArgs;
    const std::string cPath = File("p.plot", "'A title'\nP: xmax(9)\nH: x y\n1 2\n3 4\n");
    sArgs.cFile = cPath.c_str();
    ASSERT_EQ(0, HVreadFile(sArgs, 0));
  }
  void TearDown() override {
    ASSERT_EQ(0, ::chdir("/"));
    test::PlotRuntime::TearDown();
  }
  // The plot read in SetUp is still there.
  void ExpectPlotKept(const std::string& cWhy) {
    EXPECT_EQ(1u, sHV.lH1.size()) << cWhy;
    EXPECT_EQ(9, sHV.pParFile->dV[kPdMax]) << cWhy;
    EXPECT_EQ(nullptr, sHV.pImg) << cWhy;
  }
};

TEST_F(GimageCmd, ArgumentIndexes) {
  test::ExpectArgIndexes(cGimageDef, kHVimageArgCount,
                         {{kHVimageArgFile, "file"}, {kHVimageArgCheck, "check"}});
}

TEST_F(GimageCmd, ReadsTheImage) {
  File("pic.xbm",
       "#define pic_width 12\n#define pic_height 2\n"
       "static unsigned char pic_bits[] = {\n 0x0f, 0x00, 0xf0, 0x0f};\n");
  Run("gimage pic.xbm");
  EXPECT_EQ("", cErr);
  ASSERT_NE(nullptr, sHV.pImg);
  EXPECT_EQ("pic.xbm", sHV.pImg->cPath);
  ASSERT_NE(nullptr, sHV.pImg->pImage);
  EXPECT_EQ(12, sHV.pImg->pImage->width);
  EXPECT_EQ(2, sHV.pImg->pImage->height);
  EXPECT_EQ((std::vector<uint8_t>{0x0f, 0x00, 0xf0, 0x0f}), sHV.pImg->pImage->data);
  // The session is emptied as for a read: no blocks, no title, no P: items.
  EXPECT_TRUE(sHV.lH1.empty());
  EXPECT_EQ(nullptr, sHV.sTitle.text);
  EXPECT_EQ(-DBL_MAX, sHV.pParFile->dV[kPdMax]);
}

TEST_F(GimageCmd, Refused) {
  File("text.xbm", "no bitmap\n");
  File("wide.xbm", "#define x_width 70000\n#define x_height 1\nstatic char x_bits[] = {0};\n");
  File("cut.xbm", "#define x_width 16\n#define x_height 2\nstatic char x_bits[] = {0x01,");
  struct Case {
    const char* cLine;
    const char* cErr;
  };
  const Case cCases[] = {
      {"gimage ''", "<E> hvimage: no file specified\n"},
      {"gimage picture.iff", "<E> bad image type (not implemented): can't read image\n"},
      {"gimage picture.gif", "<E> bad image type (not implemented): can't read image\n"},
      {"gimage missing.xbm", "<E> bad xbm-file: can't read image\n"},
      {"gimage text.xbm", "<E> bad xbm-file: can't read image\n"},
      {"gimage cut.xbm", "<E> bad xbm-file: can't read image\n"},
      {"gimage wide.xbm", "<E> (ILBM image) invalid pixel dimensions: can't read image\n"},
  };
  for (const Case& c : cCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cErr, cErr) << c.cLine;
    ExpectPlotKept(c.cLine);
  }
}

}  // namespace
}  // namespace hv
