// The drawing calls seen from the device side: a device that only notes what
// it is asked to draw shows how the core converts, clips and keeps its state.
#include <vector>

#include "graphics/graphics.h"
#include "gtestutil.h"

namespace hv::gtest {
namespace {

// Notes every polyline and marker call; optionally draws a line of its own
// through the core from inside the first polyline, as a nested drawing does,
// or fails its markers.
class NoteDevice final : public SilentDevice {
 public:
  std::vector<std::vector<double>> lLines;
  std::vector<double> dNested;  // drawn (logical) from inside the first polyline
  int iMarkerRc = 0;
  int nMarkers = 0;

  int Polyline(GWDW& sW, std::span<const double> dPts, bool, int) override {
    lLines.emplace_back(dPts.begin(), dPts.end());
    if (lLines.size() == 1 && !dNested.empty())
      return _GLine(&sW, dNested.data(), static_cast<int>(dNested.size() / 2), G_LOGICAL);
    return 0;
  }
  int Symbol(GWDW&, std::span<const double>, std::span<const double>, int, double, int) override {
    ++nMarkers;
    return iMarkerRc;
  }
  int SetHatchMode(GWDW&, int, int) override { return 0; }
};

class GraphicsPrim : public GraphicsTest {
 protected:
  // A 10 x 8 cm window whose logical units are its cm, drawn on a NoteDevice.
  NoteDevice* Open(int iFlags = 0) {
    return OpenOnDevice<NoteDevice>(pW, nullptr, nullptr, iFlags);
  }
  GWDW* pW = nullptr;
};

// A drawing made from inside another one (here by the device) has points of
// its own: the outer line goes on with its own points after the inner one,
// however much longer the inner one is.
TEST_F(GraphicsPrim, NestedDrawingKeepsItsOwnPoints) {
  NoteDevice* pDev = Open();
  ASSERT_NE(nullptr, pDev);
  for (int i = 0; i < 200; ++i) {
    pDev->dNested.push_back(1 + 0.04 * i);
    pDev->dNested.push_back(i % 2 == 0 ? 3 : 4);
  }
  // Out of the window on the right and back: drawn in two pieces.
  const double dOuter[12] = {1, 1, 5, 1, 12, 1, 12, 2, 5, 2, 1, 2};
  ASSERT_EQ(0, _GLine(pW, dOuter, 6, G_LOGICAL));
  ASSERT_EQ(3u, pDev->lLines.size());
  EXPECT_EQ((std::vector<double>{1, 1, 5, 1, 10, 1}), pDev->lLines[0]);
  EXPECT_EQ(pDev->dNested, pDev->lLines[1]);
  EXPECT_EQ((std::vector<double>{10, 2, 5, 2, 1, 2}), pDev->lLines[2]);
}

// What GStateScope keeps, compared field by field.
void ExpectSameAttr(const GFXATTR& a, const GFXATTR& b) {
  EXPECT_EQ(a.lwidth, b.lwidth);
  EXPECT_EQ(a.lmode, b.lmode);
  EXPECT_EQ(a.hwidth, b.hwidth);
  EXPECT_EQ(a.hmode, b.hmode);
  EXPECT_EQ(a.fct, b.fct);
  EXPECT_EQ(a.cmode, b.cmode);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.rgb[i], b.rgb[i]) << i;
}

GFXATTR SomeAttr() {
  GFXATTR a;
  a.rgb[1] = 1;
  a.cmode = 3;
  a.lwidth = 0.05;
  a.lmode = 2;
  a.hwidth = 0.1;
  a.hmode = 0x85;
  a.fct = 3;
  return a;
}

// A scope that changes attributes and leaves early puts them back, and the
// recording it suspended goes on afterwards.
TEST_F(GraphicsPrim, StateScopeRestoresOnEarlyReturn) {
  ASSERT_NE(nullptr, Open(G_RECORD));
  ASSERT_NE(0, pW->flags & G_RECORD);
  const GFXATTR sBefore = SomeAttr();
  ASSERT_EQ(0, _GGfxAttrSet(pW, &sBefore, G_ATTR_ALL));
  const double dL[4] = {1, 1, 2, 2};
  auto Part = [&](bool bLeave) {
    GStateScope sKeep(pW, G_ATTR_ALL | G_NORECORD);
    EXPECT_EQ(0, pW->flags & G_RECORD);
    GFXATTR a;
    a.lwidth = 0.3;
    a.lmode = 6;
    a.hmode = 1;
    a.fct = 6;
    if (_GGfxAttrSet(pW, &a, G_ATTR_ALL) != 0) return -1;
    if (_GLine(pW, dL, 2, G_CM) != 0) return -1;  // not recorded
    if (bLeave) return 1;
    return 0;
  };
  EXPECT_EQ(1, Part(true));
  ExpectSameAttr(sBefore, pW->attr);
  EXPECT_NE(0, pW->flags & G_RECORD);
  // Nothing of the scope is in the recording; what follows is.
  int iRc = 1;
  ASSERT_EQ(0, _GLine(pW, dL, 2, G_CM));
  GWDW* pCopy = _GCopy(pW, Path("copy.ps").c_str(), "copy", nullptr, 0, &iRc);
  ASSERT_EQ(0, iRc);
  ExpectSameAttr(sBefore, pCopy->attr);
  _GClsWdw("copy", 0);
  EXPECT_EQ(1, Count(Body(ReadFile(Path("copy.ps"))), "1 1 m 2 2 l"));
}

// A marker whose drawing fails leaves the window's attributes and recording
// as they were, and the failure is the marker call's status.
TEST_F(GraphicsPrim, MarkerFailureKeepsTheWindowState) {
  NoteDevice* pDev = Open(G_RECORD);
  ASSERT_NE(nullptr, pDev);
  const GFXATTR sBefore = SomeAttr();
  ASSERT_EQ(0, _GGfxAttrSet(pW, &sBefore, G_ATTR_ALL));
  pDev->iMarkerRc = GErr(kGErrWindow);
  const double dP[2] = {5, 4}, dS[1] = {0.2};
  EXPECT_EQ(GErr(kGErrWindow), _GSymbol(pW, dP, dS, 23, 1, G_CM, 0.1, 0.3));
  EXPECT_EQ(1, pDev->nMarkers);
  ExpectSameAttr(sBefore, pW->attr);
  EXPECT_NE(0, pW->flags & G_RECORD);
}

}  // namespace
}  // namespace hv::gtest
