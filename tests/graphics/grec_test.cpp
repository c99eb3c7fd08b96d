// Recording of drawing calls and their replay on another window.
#include <cstring>

#include "graphics/graphics.h"
#include "gtestutil.h"

namespace hv::gtest {
namespace {

struct Rec {
  int iOp, iWord, iLen;
  std::vector<char> cPay;
};

// The records of a window's recording; leaves the stream at its end.
std::vector<Rec> Records(GWDW* p) {
  std::vector<Rec> l;
  std::FILE* pF = p->record.get();
  std::fflush(pF);
  std::rewind(pF);
  int h[3];
  while (std::fread(h, sizeof(int), 3, pF) == 3) {
    Rec r{h[0], h[1], h[2], std::vector<char>(static_cast<std::size_t>(h[2] - 12))};
    if (!r.cPay.empty() && std::fread(r.cPay.data(), 1, r.cPay.size(), pF) != r.cPay.size()) break;
    l.push_back(std::move(r));
  }
  std::fseek(pF, 0, SEEK_END);
  return l;
}

double DoubleAt(const Rec& r, std::size_t i) {
  double d;
  std::memcpy(&d, r.cPay.data() + i, sizeof d);
  return d;
}

class GraphicsRecord : public GraphicsTest {
 protected:
  GWDW* Source(double w = 10, double h = 8) {
    GWDW* p = OpenPS("src.ps", G_RECORD, w, h);
    if (p == nullptr) return nullptr;
    const double lim[4] = {0, 10, 1, 100};
    const int t[2] = {1, 2};
    const double fld[4] = {1, 1, w - 2, h - 2};
    EXPECT_EQ(0, _GScale(p, lim, t, 2, 1));
    EXPECT_EQ(0, _GScale(p, fld, nullptr, 0, 2));
    EXPECT_EQ(0, _GScale(p, nullptr, nullptr, 0, 0));
    return p;
  }
  GWDW* Copy(GWDW* p, const std::string& cFile, const double* dPage, int iFlags = 0) {
    int iRc = 1;
    GWDW* pC = _GCopy(p, Path(cFile).c_str(), "copy", dPage, iFlags, &iRc);
    EXPECT_EQ(0, iRc);
    return pC;
  }
};

// Every kind of recorded call, replayed at the same size, writes the same file.
TEST_F(GraphicsRecord, CopyRepeatsTheDrawing) {
  GWDW* p = Source();
  ASSERT_NE(nullptr, p);
  GFXATTR a;
  a.rgb[0] = 0.5;
  a.cmode = 3;
  a.lwidth = 0.04;
  a.lmode = 2;
  a.hwidth = 0.1;
  a.hmode = 0x86;
  a.fct = 6;
  ASSERT_EQ(0, _GGfxAttrSet(p, &a, G_ATTR_ALL));
  const double dL[6] = {0, 1, 5, 50, 10, 100};
  ASSERT_EQ(0, _GLine(p, dL, 3, G_LOGICAL));
  ASSERT_EQ(G_CLIP_WINDOW, _GClpRct(p, nullptr, G_CLIP_FIELD));
  ASSERT_EQ(0, _GArea(p, dL, 3, G_LOGICAL));
  ASSERT_EQ(0, _GLine(p, dL, 3, G_LOGICAL | G_CLOSED));
  const double dArc[6] = {5, 4, 1, 0.5, 30, 200};
  ASSERT_EQ(0, _GEllArea(p, dArc, 3, G_CM | G_PIE));
  ASSERT_EQ(0, _GEllLine(p, dArc, 2, G_CM));
  const double dC[8] = {2, 2, 3, 5, 5, 5, 6, 2};
  ASSERT_EQ(0, _GCurve(p, dC, 4, G_CM));
  ASSERT_EQ(0, _GPoint(p, dC, 4, G_CM));
  const double dSz[4] = {0.1, 0.2, 0.3, 0.1};
  ASSERT_EQ(0, _GSymbol(p, dC, dSz, 23, 4, G_CM, 0.1, 0.05));
  ASSERT_EQ(0, _GFlush(p, G_CM));

  GWDW* pC = Copy(p, "copy.ps", nullptr);
  ASSERT_NE(nullptr, pC);
  EXPECT_EQ(G_CLIP_FIELD, pC->flags & G_CLIP_MASK);
  EXPECT_EQ(0.04, pC->attr.lwidth);
  EXPECT_EQ(6, pC->attr.fct);
  _GClsWdw("*", 0);
  const std::string cSrc = Body(ReadFile(Path("src.ps")));
  EXPECT_GT(cSrc.size(), 400u);
  EXPECT_EQ(cSrc, Body(ReadFile(Path("copy.ps"))));
  ExpectValidEps(Path("copy.ps"));
}

TEST_F(GraphicsRecord, PageFitShrinksOnly) {
  const double dA4[2] = {17, 27.7};
  struct Case {
    double w, h;
    double g;
    int iOrient;
  };
  const Case cCases[] = {
      {55.4, 34, 0.5, G_LANDSCAPE},  // too large: halved, turned
      {10, 8, 1, G_LANDSCAPE},       // small enough: kept
      {12, 20, 1, G_PORTRAIT},
  };
  for (const Case& c : cCases) {
    GWDW* p = Source(c.w, c.h);
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(0, _GLWidth(p, 0, 0.05));
    const double dL[4] = {1, 1, c.w - 1, c.h - 1};
    ASSERT_EQ(0, _GLine(p, dL, 2, G_CM));
    GWDW* pC = Copy(p, "fit.ps", dA4);
    ASSERT_NE(nullptr, pC);
    EXPECT_DOUBLE_EQ(c.g * c.w, pC->cmwdw[2]) << c.w;
    EXPECT_DOUBLE_EQ(c.g * c.h, pC->cmwdw[3]) << c.w;
    EXPECT_DOUBLE_EQ(0.05 * c.g, pC->attr.lwidth) << c.w;
    EXPECT_DOUBLE_EQ(c.g * (c.w - 2), pC->cmfld[2]) << c.w;
    EXPECT_EQ(c.iOrient, pC->flags & G_LANDSCAPE ? G_LANDSCAPE : G_PORTRAIT) << c.w;
    _GClsWdw("*", 0);
    const std::string cFit = ReadFile(Path("fit.ps"));
    char cWant[160];
    std::snprintf(cWant, sizeof cWant, " %G lw %G %G m %G %G l", 0.05 * c.g, c.g, c.g,
                  c.g * (c.w - 1), c.g * (c.h - 1));
    EXPECT_NE(std::string::npos, cFit.find(cWant)) << cWant;
    ExpectValidEps(Path("fit.ps"));
  }
}

TEST_F(GraphicsRecord, Errors) {
  GWDW* p = OpenPS("plain.ps");
  ASSERT_NE(nullptr, p);
  int iRc = 0;
  EXPECT_EQ(nullptr, _GCopy(p, Path("c.ps").c_str(), "copy", nullptr, 0, &iRc));
  EXPECT_EQ(-22, iRc);
  EXPECT_EQ(nullptr, _GCopy(nullptr, Path("c.ps").c_str(), "copy", nullptr, 0, &iRc));
  EXPECT_EQ(-5, iRc);
  EXPECT_EQ(nullptr, _GCopy(p, nullptr, "copy", nullptr, 0, &iRc));
  EXPECT_EQ(-4, iRc);
  GWDW* pS = Source();
  ASSERT_NE(nullptr, pS);
  EXPECT_EQ(nullptr, _GCopy(pS, Path("c.ps").c_str(), " w", nullptr, 0, &iRc));
  EXPECT_EQ(-7, iRc);  // would close the source
  EXPECT_EQ(nullptr, _GCopy(pS, "x.fig", "copy", nullptr, 0, &iRc));
  EXPECT_EQ(-8, iRc);
  EXPECT_EQ(nullptr, _GFndWdw("copy"));
  EXPECT_EQ(pS, _GFndWdw("w"));
}

// Drawing after a copy goes on into the recording; a second copy has it all.
TEST_F(GraphicsRecord, RecordingContinuesAfterCopy) {
  GWDW* p = Source();
  ASSERT_NE(nullptr, p);
  const double dA[4] = {1, 1, 2, 2}, dB[4] = {3, 3, 4, 4};
  ASSERT_EQ(0, _GLine(p, dA, 2, G_CM));
  ASSERT_NE(nullptr, Copy(p, "one.ps", nullptr));
  _GClsWdw("copy", 0);
  ASSERT_EQ(0, _GLine(p, dB, 2, G_CM));
  ASSERT_NE(nullptr, Copy(p, "two.ps", nullptr));
  _GClsWdw("*", 0);
  const std::string cOne = ReadFile(Path("one.ps")), cTwo = ReadFile(Path("two.ps"));
  EXPECT_NE(std::string::npos, cOne.find("1 1 m 2 2 l"));
  EXPECT_EQ(std::string::npos, cOne.find("3 3 m"));
  EXPECT_NE(std::string::npos, cTwo.find("1 1 m 2 2 l"));
  EXPECT_NE(std::string::npos, cTwo.find("3 3 m 4 4 l"));
  EXPECT_EQ(Body(ReadFile(Path("src.ps"))), Body(cTwo));
}

// A recording that cannot be written (past a file-size limit, as on a full
// disk) fails the call that finds it, with a message, and is given up: the
// window draws on without one, and a copy says there is none.
TEST_F(GraphicsRecord, WriteFailureEndsTheRecording) {
  GWDW* p = Source();
  ASSERT_NE(nullptr, p);
  // Left of the window: recorded in full, nothing written to the file.
  std::vector<double> dOut;
  for (int i = 0; i < 2000; ++i) {
    dOut.push_back(-5);
    dOut.push_back(i % 7);
  }
  FileSizeLimit sLimit(8000);
  ASSERT_TRUE(sLimit.Set());
  testing::internal::CaptureStderr();
  EXPECT_EQ(GErr(kGErrWrite), _GLine(p, dOut.data(), 2000, G_CM));
  EXPECT_EQ("<E> recording of w (File too large) : can't write output file, RC=-48\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(0, p->flags & G_RECORD);
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, _GLine(p, dOut.data(), 2000, G_CM));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  sLimit.Lift();
  int iRc = 0;
  EXPECT_EQ(nullptr, _GCopy(p, Path("c.ps").c_str(), "copy", nullptr, 0, &iRc));
  EXPECT_EQ(GErr(kGErrNoRecording), iRc);
  EXPECT_EQ(0, _GClsWdw("w", 0));
  ExpectValidEps(Path("src.ps"));
}

// The records themselves: what is recorded, with which word and payload.
TEST_F(GraphicsRecord, RecordFormat) {
  GWDW* p = Source();
  ASSERT_NE(nullptr, p);
  const double dP[4] = {2, 3, 20, 3};
  const double dS[2] = {0.2, 0.3};
  ASSERT_EQ(0, _GSymbol(p, dP, dS, 21, 2, G_CM, 0.1, 0.05));
  ASSERT_EQ(0, _GLine(p, dP, 2, G_DEVICE));  // device points: never recorded
  ASSERT_EQ(0, _GLine(p, dP, 2, G_CM | G_NORECORD));
  ASSERT_EQ(0, _GLWidth(p, G_NORECORD, 0.3));
  ASSERT_EQ(0, _GLine(p, dP, 2, G_LOGICAL | G_CLOSED));
  ASSERT_EQ(0, _GHMode(p, 0x83, 0));
  ASSERT_EQ(0, _GFlush(p, 0));  // no coordinate bits: not recorded
  ASSERT_EQ(G_CLIP_WINDOW, _GClpRct(p, nullptr, G_CLIP_FIELD));
  const std::vector<Rec> l = Records(p);
  ASSERT_EQ(6u, l.size());
  EXPECT_EQ(8, l[0].iOp);
  EXPECT_EQ(44, l[0].iLen);
  EXPECT_EQ(p->flags & ~G_CLIP_MASK, l[0].iWord & ~G_CLIP_MASK);
  EXPECT_EQ(10, DoubleAt(l[0], 16));
  EXPECT_EQ(12, l[1].iOp);  // the plot field
  EXPECT_EQ(2, l[1].iWord);
  EXPECT_EQ(8, DoubleAt(l[1], 16));
  // The marker: number, factor, hatch width, the points, the sizes; nothing inside.
  EXPECT_EQ(10, l[2].iOp);
  EXPECT_EQ(2, l[2].iWord);
  EXPECT_EQ(36 + 24 * 2, l[2].iLen);
  int iMarker = 0;
  std::memcpy(&iMarker, l[2].cPay.data(), sizeof iMarker);
  EXPECT_EQ(21, iMarker);
  EXPECT_EQ(0.1, DoubleAt(l[2], 8));
  EXPECT_EQ(0.05, DoubleAt(l[2], 16));
  EXPECT_EQ(20, DoubleAt(l[2], 24 + 16));
  EXPECT_EQ(0.3, DoubleAt(l[2], 24 + 32 + 8));
  // A logical line is recorded in cm, with its closing bit.
  EXPECT_EQ(7, l[3].iOp);
  EXPECT_EQ(G_CLOSED | G_CM, l[3].iWord);
  EXPECT_EQ(12 + 32, l[3].iLen);
  EXPECT_DOUBLE_EQ(1 + 8 * 0.2, DoubleAt(l[3], 0));
  EXPECT_EQ(16, l[4].iOp);
  int iMode = 0;
  std::memcpy(&iMode, l[4].cPay.data(), sizeof iMode);
  EXPECT_EQ(0x83, iMode);
  EXPECT_EQ(4, l[5].iOp);
  EXPECT_EQ(G_CLIP_FIELD, l[5].iWord);
  EXPECT_EQ(12, l[5].iLen);
}

}  // namespace
}  // namespace hv::gtest
