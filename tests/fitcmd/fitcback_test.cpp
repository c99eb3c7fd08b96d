// The fit's side of the host callbacks, driven through test doubles of the
// host: window names, storing, text lines and attribute texts.
#include <gtest/gtest.h>

#include <cfloat>
#include <list>
#include <string>
#include <vector>

#include "cmd/cmd_fixture.h"
#include "fitcmd/fit.h"

namespace hv {
namespace {

// The host double: knows "#" (the display), "a".."c" and "1", "2".
std::vector<std::string> cAsked;
int HostWdw(const char* cName, int iLen, SFITWDW* pOut, int) {
  const std::string c(cName, static_cast<std::size_t>(iLen));
  cAsked.push_back(c);
  (void)fitWdwInit(*pOut, 0);
  pOut->nDim = 1;
  pOut->lim[0][0] = 0;
  pOut->lim[0][1] = 10;
  pOut->lim[1][0] = -1;
  pOut->lim[1][1] = 5;
  if (c == "#") return 0;
  if (c == "a" || c == "b" || c == "c" || c == "1" || c == "2") {
    pOut->lim[0][0] = c[0];
    return 0;
  }
  return -66;
}

int iStoreFlags = -1;
std::string cStoredAnl;
int HostStore(SFITANLXFER* pDest, SFITDATAXFER* pData, int iFlags) {
  iStoreFlags = iFlags;
  cStoredAnl = pDest->anl;
  return pDest->anl == "bad" || pData->dim != 1 ? -70 : 0;
}

std::vector<std::string> cDrawn;
int HostTxt(SFITTXTXFER* pLines, int) {
  for (const std::string& c : pLines->lLines) {
    if (c == "fail\n") return -43;
    cDrawn.push_back(c);
  }
  return 0;
}

int HostAttr(SFITGFXXFER* pTexts, GFXATTR* pOut, int) {
  const auto& c = pTexts->cText[kFitGfxColour];
  if (c && *c == "bogus") {
    pOut->rgb[0] = 0.5;  // a refusing host may have written already
    return -43;
  }
  if (c && *c == "red") pOut->rgb[0] = 1;
  return 0;
}

class FitCallbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    sFit = SFIT{};
    cAsked.clear();
    cDrawn.clear();
  }
  void TearDown() override { sFit = SFIT{}; }
};

TEST_F(FitCallbacks, EmptySlots) {
  SFITWDW w;
  std::list<SFITWDWNODE> l;
  SFITANLXFER sDest;
  SFITDATAXFER sData;
  SFITTXTXFER sLines;
  SFITGFXXFER sTexts;
  GFXATTR sAttr;
  test::FdCapture sErr(2);
  EXPECT_EQ(-kFitErrNoWdws, fitWdwByName("#", w, 0));
  EXPECT_EQ(-kFitErrNoWdws, fitWdwListByNames("a", l, kFlgQuiet));
  EXPECT_EQ(-kFitErrNoWdws, fitWdwListSeries(false, l, kFlgQuiet));
  EXPECT_EQ(-kFitErrNoStore, fitStoreXfer(sDest, sData, false, 0));
  EXPECT_EQ(-kFitErrNoStore, fitStoreXfer(sDest, sData, true, kFlgQuiet));
  EXPECT_EQ(-kFitErrNoGfxTxt, fitGfxTxtXfer(sLines, 0));
  EXPECT_EQ(-kFitErrNoGraphics, fitGfxAttrXfer(sTexts, sAttr, 0));
  EXPECT_EQ(
      "<E> fitcback(fitWdwByName): no windows available at all\n"
      "<E> fitcback(fitStoreXfer): no storing facility available\n"
      "<E> fitcback(fitGfxTxtXfer): graphic text output not available\n"
      "<E> fitcback(fitGfxAttrXfer): no graphics available\n",
      sErr.Text());
}

TEST_F(FitCallbacks, WindowsByName) {
  sFit.wdw = HostWdw;
  SFITWDW w;
  ASSERT_EQ(0, fitWdwByName("#", w, 0));
  EXPECT_EQ(1, w.nDim);
  EXPECT_EQ(10, w.lim[0][1]);
  EXPECT_EQ(5, w.lim[1][1]);
  {
    test::FdCapture sErr(2);
    EXPECT_EQ(-kFitErrNoSuchWdw, fitWdwByName("zz", w, 0));
    EXPECT_EQ("<E> zz: no such window\n", sErr.Text());
  }
  EXPECT_EQ(10, w.lim[0][1]);  // unchanged

  std::list<SFITWDWNODE> l;
  ASSERT_EQ(0, fitWdwListByNames(" b , a", l, 0));
  ASSERT_EQ(2u, l.size());
  EXPECT_EQ("b", l.front().cName);
  EXPECT_EQ('b', l.front().sWdw.lim[0][0]);
  EXPECT_EQ("a", l.back().cName);

  struct Case {
    const char* cNames;
    int iRc;
    const char* cErr;
  };
  const Case cCases[] = {
      {"a,zz,b", -kFitErrNoSuchWdw, "<E> zz: no such window\n"},
      {"   ", -kFitErrBadWdw, "<E>    : bad window or window list specified\n"},
      {"a,,b", -kFitErrBadWdw, "<E> a,,b: bad window or window list specified\n"},
      {"a,", -kFitErrBadWdw, "<E> a,: bad window or window list specified\n"},
  };
  for (const Case& c : cCases) {
    test::FdCapture sErr(2);
    EXPECT_EQ(c.iRc, fitWdwListByNames(c.cNames, l, 0)) << c.cNames;
    EXPECT_EQ(c.cErr, sErr.Text()) << c.cNames;
    EXPECT_EQ(2u, l.size()) << c.cNames;  // the list stays
  }
}

// DISPLAY_WINDOWS and CONDITIONS: names in turn until the host knows one
// no more; that end is no error.
TEST_F(FitCallbacks, WindowSeries) {
  sFit.wdw = HostWdw;
  std::list<SFITWDWNODE> l;
  ASSERT_EQ(0, fitWdwListSeries(false, l, 0));
  ASSERT_EQ(3u, l.size());
  EXPECT_EQ("c", l.back().cName);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), cAsked);
  ASSERT_EQ(0, fitWdwListSeries(true, l, 0));
  ASSERT_EQ(2u, l.size());
  EXPECT_EQ("1", l.front().cName);
  EXPECT_EQ('2', l.back().sWdw.lim[0][0]);
}

TEST_F(FitCallbacks, StoreTextAndAttributes) {
  sFit.store = sFit.likestore = HostStore;
  SFITANLXFER sDest{.anl = "x", .evt = ""};
  SFITDATAXFER sData;
  const int32_t n[] = {3};
  ASSERT_EQ(0, fitDataXFerAlloc(n, 1, sData, 0));
  EXPECT_EQ(0, fitStoreXfer(sDest, sData, false, 0));
  EXPECT_EQ(0, iStoreFlags);
  EXPECT_EQ("x", cStoredAnl);
  EXPECT_EQ(0, fitStoreXfer(sDest, sData, true, 0));
  EXPECT_EQ(1, iStoreFlags);  // likestore always sees flag bit 0
  sDest.anl = "bad";
  EXPECT_EQ(-kFitErrStore, fitStoreXfer(sDest, sData, false, kFlgQuiet));
  EXPECT_EQ(0, fitAnlXFerFree(sDest, 0));
  EXPECT_TRUE(sDest.anl.empty());

  sFit.gfxtxt = HostTxt;
  SFITTXTXFER sLines;
  ASSERT_EQ(0, fitTxtXFerPut(sLines, "chisq/ndf=1\nndf=3\n", 0));
  EXPECT_EQ(0, fitGfxTxtXfer(sLines, 0));
  EXPECT_EQ((std::vector<std::string>{"chisq/ndf=1\n", "ndf=3\n"}), cDrawn);
  ASSERT_EQ(0, fitTxtXFerPut(sLines, "fail\n", 0));
  EXPECT_EQ(-kFitErrGfxTxt, fitGfxTxtXfer(sLines, kFlgQuiet));

  sFit.gfxattr = HostAttr;
  SFITGFXXFER sTexts;
  GFXATTR sAttr;
  sTexts.cText[kFitGfxColour] = "red";
  ASSERT_EQ(0, fitGfxAttrXfer(sTexts, sAttr, 0));
  EXPECT_EQ(1, sAttr.rgb[0]);
  sTexts.cText[kFitGfxColour] = "bogus";
  EXPECT_EQ(-kFitErrAttrList, fitGfxAttrXfer(sTexts, sAttr, kFlgQuiet));
  EXPECT_EQ(1, sAttr.rgb[0]);  // refused texts change nothing
}

}  // namespace
}  // namespace hv
