// Display parameter sets. One item table drives the definition text cHVP,
// reading a command's values (HVPArg); the unset and default values and the
// reset groups are per field, so merging and resetting are loops.
#include "plot/hvpar.h"

#include <cfloat>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "cmd/cmd.h"
#include "cmd/prtcl.h"
#include "graphics/graphics.h"
#include "plot/hverrmsg.h"
#include "plot/hvsess.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// What a handler argument does to a set.
enum class Ac : uint8_t {
  kDbl,      // double, copied as given (its default is the unset value)
  kInt,      // int, copied as given
  kSet,      // switch: when given, the int gets iValue
  kSet3,     // switch: when given, the three axis ints from iIdx get iValue
  kBinSize,  // int: when > 0, the three bins
  kFitMode,  // string: "data" 1, "repr"/"representation" 0
  kKey,      // string: the key's side; given without a side, the right
  kStr,      // string, merged with HVPMrgStr
  kAxes,     // string, merged; non-empty also sets the axis switch
  kAlias,    // no handler argument
};

struct SPARDESC {
  const char* cName;
  // Goes between the parentheses after cName when cHVP builds the definition text.
  const char* cAttr;
  Ac eAc;
  // Index into dV, iV or cS; eAc decides which array. Alias rows carry 0 here, which has no
  // meaning because HVPArg skips them.
  int iIdx;
  // Used by kSet and kSet3 alone; the other kinds take their value from the argument and have 0
  // here.
  int iValue;
};

#define HV_AXIS(L, a)                                              \
  {L "GRID", "A(3)T(0)", Ac::kSet, kPiGrid + (a), 1},              \
      {"NO" L "GRID", "A(5)T(0)", Ac::kSet, kPiGrid + (a), 0},     \
      {L "REAL", "A(4)T(0)", Ac::kSet, kPiReal + (a), 1},          \
      {L "INT", "A(3)T(0)", Ac::kSet, kPiReal + (a), 0},           \
      {L "BIN", "A(4)T(2)D(-1)", Ac::kInt, kPiBin + (a), 0},       \
      {L "SPACE", "A(3)T(0)", Ac::kSet, kPiSpace + (a), 1},        \
      {"NO" L "SPACE", "A(5)T(0)", Ac::kSet, kPiSpace + (a), 0},   \
      {L "NUMBER", "A(2)T(0)", Ac::kSet, kPiNumber + (a), 1},      \
      {"NO" L "NUMBER", "A(3)T(0)", Ac::kSet, kPiNumber + (a), 0}, \
      {L "TIC", "A(4)T(0)", Ac::kSet, kPiTic + (a), 1},            \
      {"NO" L "TIC", "A(6)T(0)", Ac::kSet, kPiTic + (a), 0},       \
      {L "WINDOW", "A(2)T(0)", Ac::kSet, kPiWindow + (a), 1},      \
      {"NO" L "WINDOW", "A(4)T(0)", Ac::kSet, kPiWindow + (a), 0}, \
      {L "LIN", "A(3)T(0)", Ac::kSet, kPiScale + (a), 0},          \
      {L "LOG", "A(3)T(0)", Ac::kSet, kPiScale + (a), 1},          \
      {L "SQRT", "A(4)T(0)", Ac::kSet, kPiScale + (a), 2}, {       \
    L "RECIP", "A(4)T(0)", Ac::kSet, kPiScale + (a), 3             \
  }

// The display parameters in definition order.
const SPARDESC cPar[] = {
    {"SCALING", "A(2)T(4)D(-INF)", Ac::kDbl, kPdScaling, 0},
    {"SCREL", "A(3)T(4)D(-INF)", Ac::kDbl, kPdScrel, 0},
    {"FORMAT", "A(2)T(4)D(-INF)", Ac::kDbl, kPdFormat, 0},
    {"AXFAC", "A(3)T(4)D(-INF)", Ac::kDbl, kPdAxfac, 0},
    {"LINEWIDTH", "A(2)T(4)D(-inf)", Ac::kDbl, kPdLineWidth, 0},
    {"COLUMN", "A(3)T(4)D(-inf)", Ac::kDbl, kPdColumn, 0},
    {"WEIGHT", "A(2)T(4)D(-inf)", Ac::kDbl, kPdWeight, 0},
    {"HETCHING", "A(2)T(4)D(-INF)", Ac::kDbl, kPdHetch, 0},
    {"HATCHING", "L(HETCHING)", Ac::kAlias, 0, 0},
    {"CONFIDENCE", "A(4)T(4)D(-inf)", Ac::kDbl, kPdConfidence, 0},
    {"BASELINE", "A(4)T(4)D(-inf)", Ac::kDbl, kPdBaseline, 0},
    {"SECTIONS", "A(4)T(4)D(-inf)", Ac::kDbl, kPdSections, 0},
    {"SYMBOL", "T(4)D(-INF)", Ac::kDbl, kPdSymbol, 0},
    {"XRSIZE", "A(3)T(4)D(-INF)", Ac::kDbl, kPdXRSize, 0},
    {"XREL", "A(2)T(4)D(-INF)", Ac::kDbl, kPdXRel, 0},
    {"XPOS", "A(4)T(4)D(-INF)", Ac::kDbl, kPdXPos, 0},
    {"YRSIZE", "A(3)T(4)D(-INF)", Ac::kDbl, kPdYRSize, 0},
    {"YREL", "A(2)T(4)D(-INF)", Ac::kDbl, kPdYRel, 0},
    {"YPOS", "A(4)T(4)D(-INF)", Ac::kDbl, kPdYPos, 0},
    {"SHIFT", "A(2)T(4)D(-INF)", Ac::kDbl, kPdShift, 0},
    {"XMIN", "A(3)T(4)D(INF)", Ac::kDbl, kPdMin, 0},
    {"XMAX", "A(3)T(4)D(-INF)", Ac::kDbl, kPdMax, 0},
    {"XTICDIST", "A(5)T(4)D(-inf)", Ac::kDbl, kPdTicDist, 0},
    {"YMIN", "A(3)T(4)D(INF)", Ac::kDbl, kPdMin + 1, 0},
    {"YMAX", "A(3)T(4)D(-INF)", Ac::kDbl, kPdMax + 1, 0},
    {"YTICDIST", "A(5)T(4)D(-inf)", Ac::kDbl, kPdTicDist + 1, 0},
    {"ZMIN", "A(3)T(4)D(INF)", Ac::kDbl, kPdMin + 2, 0},
    {"ZMAX", "A(3)T(4)D(-INF)", Ac::kDbl, kPdMax + 2, 0},
    {"ZTICDIST", "A(5)T(4)D(-inf)", Ac::kDbl, kPdTicDist + 2, 0},
    {"ANGLE", "A(2)T(4)D(-INF)", Ac::kDbl, kPdAngle, 0},
    {"DISTANCE", "A(2)T(4)D(-INF)", Ac::kDbl, kPdDistance, 0},
    {"PHI", "A(2)T(4)D(-INF)", Ac::kDbl, kPdPhi, 0},
    {"THETA", "A(2)T(4)D(-INF)", Ac::kDbl, kPdTheta, 0},
    {"AFAC", "A(2)T(4)D(-INF)", Ac::kDbl, kPdAfac, 0},
    {"SMIN", "A(3)T(4)D(INF)", Ac::kDbl, kPdSMin, 0},
    {"SMAX", "A(3)T(4)D(-INF)", Ac::kDbl, kPdSMax, 0},
    HV_AXIS("X", 0),
    HV_AXIS("Y", 1),
    HV_AXIS("Z", 2),
    {"DSNAME", "A(3)T(0)", Ac::kSet, kPiDsName, 1},
    {"NODSNAME", "A(5)T(0)", Ac::kSet, kPiDsName, 0},
    {"COMMENT", "A(3)T(0)", Ac::kSet, kPiComment, 1},
    {"NOCOMMENT", "A(3)T(0)", Ac::kSet, kPiComment, 0},
    {"SLIN", "A(3)T(0)", Ac::kSet, kPiSLog, 0},
    {"SLOG", "A(3)T(0)", Ac::kSet, kPiSLog, 1},
    {"SAREA", "A(3)T(0)", Ac::kSet, kPiSArea, 1},
    {"NOSAREA", "A(5)T(0)", Ac::kSet, kPiSArea, 0},
    {"ZAREA", "A(3)T(0)", Ac::kSet, kPiZArea, 1},
    {"NOZAREA", "A(5)T(0)", Ac::kSet, kPiZArea, 0},
    {"ACC", "A(2)T(0)", Ac::kSet, kPiAcc, 1},
    {"AUTO", "A(2)T(0)", Ac::kSet, kPiAuto, 1},
    {"FRAME", "T(0)", Ac::kSet, kPiFrame, 1},
    {"NOFRAME", "T(0)", Ac::kSet, kPiFrame, 0},
    {"SORT", "A(2)T(0)", Ac::kSet, kPiSort, 1},
    {"NOSORT", "A(4)T(0)", Ac::kSet, kPiSort, 0},
    {"MOMENTS", "A(3)T(0)", Ac::kSet, kPiMoments, 1},
    {"NOMOMENTS", "A(5)T(0)", Ac::kSet, kPiMoments, 0},
    {"BINSIZE", "A(2)T(2)D(-1)", Ac::kBinSize, kPiBin, 0},
    {"INT", "A(2)T(0)", Ac::kSet3, kPiReal, 0},
    {"REAL", "T(0)", Ac::kSet3, kPiReal, 1},
    {"SPACE", "A(3)T(0)", Ac::kSet3, kPiSpace, 1},
    {"NOSPACE", "A(4)T(0)", Ac::kSet3, kPiSpace, 0},
    {"LAND", "T(0)", Ac::kSet, kPiOrient, 1},
    {"PORT", "T(0)", Ac::kSet, kPiOrient, 2},
    {"AXIS", "A(3)T(0)", Ac::kSet, kPiAxis, 1},
    {"NOAXIS", "A(4)T(0)", Ac::kSet, kPiAxis, 0},
    {"WINDOW", "A(2)T(0)", Ac::kSet3, kPiWindow, 1},
    {"NOWINDOW", "A(4)T(0)", Ac::kSet3, kPiWindow, 0},
    {"TICIN", "A(4)T(0)", Ac::kSet, kPiTicDir, 0},
    {"TICOUT", "A(4)T(0)", Ac::kSet, kPiTicDir, 1},
    {"FIT2D", "T(0)", Ac::kSet, kPiFit2D, 1},
    {"CLUSTER", "A(3)T(0)", Ac::kSet, kPiMode2D, 0},
    {"CONTOUR", "A(3)T(0)", Ac::kSet, kPiMode2D, 1},
    {"ISOMETRIC", "A(2)t(0)", Ac::kSet, kPiMode2D, 2},
    {"SCATTER", "T(0)", Ac::kSet, kPiMode2D, 3},
    {"KEY", "A(3)T(8)D()", Ac::kKey, kPiKey, 0},
    {"NCUT", "T(2)D(-INF)", Ac::kInt, kPiNCut, 0},
    {"CMODE", "A(2)T(2)D(-1)", Ac::kInt, kPiCMode, 0},
    {"POLYNOMIAL", "A(2)T(2)D(-INF)", Ac::kInt, kPiPoly, 0},
    {"FITMODE", "A(3)T(8)D()", Ac::kFitMode, kPiFitMode, 0},
    {"FIXEDOVERLAY", "A(6)T(0)", Ac::kSet, kPiFixOvl, 1},
    {"FOVL", "A(3)l(FIXEDOVERLAY)", Ac::kAlias, 0, 0},
    {"NOFIXEDOVERLAY", "A(8)T(0)", Ac::kSet, kPiFixOvl, 0},
    {"NOFOVL", "A(5)l(NOFIXEDOVERLAY)", Ac::kAlias, 0, 0},
    {"SIZE", "A(2)T(20)", Ac::kStr, kPsSize, 0},
    {"UNIT", "A(2)T(80)", Ac::kStr, kPsUnit, 0},
    {"XCAL", "A(2)T(80)", Ac::kStr, kPsXCal, 0},
    {"YCAL", "A(2)T(80)", Ac::kStr, kPsYCal, 0},
    {"AXCOLOUR", "A(3)T(80)", Ac::kStr, kPsAxColour, 0},
    {"AXES", "A(4)T(80)", Ac::kAxes, kPsAxes, 0},
    {"DEVICE", "A(3)T(255)", Ac::kStr, kPsDevice, 0},
    {"CUTS", "A(2)T(512)", Ac::kStr, kPsCuts, 0},
    {"2DCOLOUR", "A(5)T(80)", Ac::kStr, kPs2DColour, 0},
    {"CLCOLOUR", "A(5)T(80)L(2DCOLOUR)", Ac::kAlias, 0, 0},
};
#undef HV_AXIS

// Reset groups and the geometry that a fixed overlay takes over.
enum : uint8_t { kGrDisp = 1, kGrRead = 2, kGrGeom = 4 };
// The groups are bits, so a field may be in several: 1 | 2 = 3 matches a test against either reset
// group.
constexpr uint8_t kGrBoth = kGrDisp | kGrRead;

// The per-field data behind merging and resetting, indexed like the arrays of SHVPAR. A field
// whose mask is 0 belongs to no group: ResetGroup leaves it alone, and so does a merge restricted
// to a group.
struct SPARTABLES {
  // The unset values. DblSet and IntSet compare with these to tell whether a field was given.
  SHVPAR sInit;
  SHVPAR sDef;
  uint8_t iDGroup[kPdCount] = {};
  uint8_t iIGroup[kPiCount] = {};
  uint8_t iSGroup[kPsCount] = {};
};

SPARTABLES MakeTables() {
  SPARTABLES t;
  SHVPAR& u = t.sInit;
  SHVPAR& d = t.sDef;
  for (double& x : u.dV) x = -DBL_MAX;
  for (int a = 0; a < 3; ++a) u.dV[kPdMin + a] = DBL_MAX;
  u.dV[kPdSMin] = DBL_MAX;
  for (int& i : u.iV) i = -1;
  u.iV[kPiNCut] = INT_MIN;
  u.iV[kPiPoly] = INT_MIN;

  d = u;
  const std::pair<int, double> cDbl[] = {
      {kPdScaling, 1.0},  {kPdScrel, 1.0},     {kPdFormat, 0.7},   {kPdAxfac, 1.0},
      {kPdWeight, 0},     {kPdHetch, 4.0},     {kPdConfidence, 0}, {kPdSymbol, 4.0},
      {kPdXRSize, 1.0},   {kPdYRSize, 1.0},    {kPdXRel, 0},       {kPdYRel, 0},
      {kPdXPos, 0},       {kPdYPos, 0},        {kPdShift, 0},      {kPdMax, 100.0},
      {kPdMax + 1, 70.0}, {kPdMax + 2, 100.0}, {kPdAngle, 0},      {kPdDistance, 0},
      {kPdPhi, 0},        {kPdTheta, 0},       {kPdAfac, 0},       {kPdUnit, 0.1},
      {kPdSize, 1.0}};
  for (const auto& [i, x] : cDbl) d.dV[i] = x;
  for (int a = 0; a < 3; ++a) {
    d.iV[kPiGrid + a] = 0;
    d.iV[kPiReal + a] = 0;
    d.iV[kPiBin + a] = 0;
    d.iV[kPiSpace + a] = a < 2 ? 1 : 0;
    d.iV[kPiNumber + a] = 1;
    d.iV[kPiTic + a] = 1;
    d.iV[kPiWindow + a] = 0;
    d.iV[kPiScale + a] = 0;
  }
  const std::pair<int, int> cInt[] = {
      {kPiDsName, 1}, {kPiComment, 1}, {kPiSLog, 0},    {kPiSArea, 0},  {kPiZArea, 0},
      {kPiAcc, 0},    {kPiAuto, 0},    {kPiCheck, 0},   {kPiFrame, 0},  {kPiSort, 0},
      {kPiOrient, 0}, {kPiAxis, 1},    {kPiTicDir, 0},  {kPiFit2D, 0},  {kPiMode2D, 0},
      {kPiNCut, 7},   {kPiCMode, 1},   {kPiFitMode, 0}, {kPiFixOvl, 0}, {kPiMoments, 0}};
  for (const auto& [i, x] : cInt) d.iV[i] = x;
  d.iV[kPiKey] = kHvKeyNone;
  d.cS[kPsSize] = std::string("A4");
  d.cS[kPsUnit] = std::string("mm");
  d.cS[kPsDevice] = std::string("*");
  d.cS[kPs2DColour] = std::string("multi,full");

  for (int i : {kPdConfidence, kPdSections, kPdXRSize, kPdYRSize, kPdXRel, kPdYRel, kPdXPos,
                kPdYPos, kPdSMin, kPdSMax, kPdAngle, kPdDistance, kPdPhi, kPdTheta, kPdAfac})
    t.iDGroup[i] = kGrBoth;
  for (int a = 0; a < 3; ++a) {
    for (int i : {kPdMin, kPdMax, kPdTicDist}) t.iDGroup[i + a] = kGrBoth | kGrGeom;
    for (int i : {kPiGrid, kPiBin, kPiWindow}) t.iIGroup[i + a] = kGrBoth;
    for (int i : {kPiReal, kPiSpace, kPiNumber, kPiScale}) t.iIGroup[i + a] = kGrRead;
    t.iIGroup[kPiBin + a] |= kGrGeom;
    t.iIGroup[kPiWindow + a] |= kGrGeom;
    for (int i : {kPiReal, kPiSpace, kPiNumber, kPiTic, kPiScale}) t.iIGroup[i + a] |= kGrGeom;
  }
  for (int i : {kPdLineWidth, kPdColumn, kPdWeight, kPdHetch, kPdShift}) t.iDGroup[i] = kGrRead;
  for (int i : {kPdScaling, kPdScrel, kPdFormat, kPdAxfac, kPdAngle, kPdDistance, kPdPhi, kPdTheta})
    t.iDGroup[i] |= kGrGeom;
  for (int i :
       {kPiSArea, kPiZArea, kPiAcc, kPiAuto, kPiCheck, kPiFrame, kPiSort, kPiFit2D, kPiMoments})
    t.iIGroup[i] = kGrBoth;
  for (int i : {kPiDsName, kPiComment, kPiSLog, kPiAxis, kPiMode2D, kPiNCut, kPiCMode, kPiKey})
    t.iIGroup[i] = kGrRead;
  t.iIGroup[kPiTicDir] |= kGrGeom;
  t.iIGroup[kPiNCut] |= kGrGeom;
  for (int i : {kPsXCal, kPsYCal}) t.iSGroup[i] = kGrBoth;
  for (int i : {kPsAxColour, kPsAxes, kPsCuts, kPs2DColour}) t.iSGroup[i] = kGrRead;
  return t;
}

// Builds the tables at the first call and hands out the same object from then on. MakeTables must
// not call this function or anything that uses it, since it would re-enter the initialisation of
// the static.
const SPARTABLES& Tables() {
  static const SPARTABLES t = MakeTables();
  return t;
}

// Exact comparison is intended: the unset value is a marker, not a measurement. A caller that
// passes exactly this value is treated as not having given the item.
bool DblSet(const SHVPAR& s, int i) { return s.dV[i] != Tables().sInit.dV[i]; }
bool IntSet(const SHVPAR& s, int i) { return s.iV[i] != Tables().sInit.iV[i]; }

// Copies the items of the groups in iMask (all when 0) that are set in src.
// bDevice false leaves DEVICE out: a plot file's device is not kept in the
// current set (HVPDispDevice).
void MergeItems(const SHVPAR& sSrc, SHVPAR& sDst, uint8_t iMask, bool bDevice = true) {
  const SPARTABLES& t = Tables();
  // A scale type that changes drops the tick distance and number type that
  // were chosen for the old one. Where dst has no scale type yet (a set
  // being collected from P: lines or presets) nothing was chosen for another
  // type, and forcing integer numbers there would later override a number
  // type given for the same scale type.
  for (int a = 0; a < 3; ++a) {
    const int iSc = kPiScale + a;
    if (IntSet(sSrc, iSc) && IntSet(sDst, iSc) && sSrc.iV[iSc] != sDst.iV[iSc]) {
      sDst.dV[kPdTicDist + a] = t.sInit.dV[kPdTicDist + a];
      sDst.iV[kPiReal + a] = 0;
    }
  }
  for (int i = 0; i < kPdCount; ++i)
    if ((iMask == 0 || (t.iDGroup[i] & iMask) != 0) && DblSet(sSrc, i)) sDst.dV[i] = sSrc.dV[i];
  for (int i = 0; i < kPiCount; ++i)
    if ((iMask == 0 || (t.iIGroup[i] & iMask) != 0) && IntSet(sSrc, i)) sDst.iV[i] = sSrc.iV[i];
  if (iMask != 0) return;  // no string belongs to the geometry
  for (int i = 0; i < kPsCount; ++i)
    if (bDevice || i != kPsDevice) (void)HVPMrgStr(sSrc.cS[i], &sDst.cS[i], 0);
}

bool DeviceGiven(const SHVPAR* pSet) {
  return pSet != nullptr && !TrimBlanks(pSet->cS[kPsDevice]).empty();
}

// Puts the fields of a group back to their defaults, whatever they hold. A default may itself be
// the unset value, as for LINEWIDTH.
void ResetGroup(SHVPAR& s, uint8_t iGroup) {
  const SPARTABLES& t = Tables();
  for (int i = 0; i < kPdCount; ++i)
    if ((t.iDGroup[i] & iGroup) != 0) s.dV[i] = t.sDef.dV[i];
  for (int i = 0; i < kPiCount; ++i)
    if ((t.iIGroup[i] & iGroup) != 0) s.iV[i] = t.sDef.iV[i];
  // A plain copy, unlike the merge of strings: an empty default does clear the field here, as for
  // XCAL and YCAL.
  for (int i = 0; i < kPsCount; ++i)
    if ((t.iSGroup[i] & iGroup) != 0) s.cS[i] = t.sDef.cS[i];
}

// FITMODE: a case-insensitive abbreviation of "data" (1), "repr" or
// "representation" (0); -1 for anything else.
int FitModeOf(std::string_view cText) {
  cText = TrimBlanks(cText);
  // Without this test an empty text would pass as an abbreviation of "data" and select mode 1.
  if (cText.empty()) return -1;
  // True when the text is no longer than the word and equals its beginning. The length test comes
  // first so that "datax" is turned down instead of being compared with the shorter "data".
  auto bAbbrev = [cText](std::string_view cWord) {
    return cText.size() <= cWord.size() && EqualNoCase(cText, cWord.substr(0, cText.size()));
  };
  if (bAbbrev("data")) return 1;
  // The second word is needed for lengths between the two: "repre" is too long for "repr" but
  // begins "representation".
  if (bAbbrev("repr") || bAbbrev("representation")) return 0;
  return -1;
}

// The sides of the colour key, as KEY takes and writes them, in the order of
// their kHvKey... values.
constexpr const char* cKeySide[] = {"none", "right", "left", "up", "down"};

// KEY: a case-insensitive abbreviation of a side or "none"; given without
// a word (a blank), the right; -1 for anything else.
int KeySideOf(std::string_view cText) {
  cText = TrimBlanks(cText);
  if (cText.empty()) return kHvKeyRight;
  for (int i = 0; i < static_cast<int>(std::size(cKeySide)); ++i) {
    const std::string_view cWord = cKeySide[i];
    if (cText.size() <= cWord.size() && EqualNoCase(cText, cWord.substr(0, cText.size()))) return i;
  }
  return -1;
}

// The string form, built in one string.
class ParText {
 public:
  // Opens the first P: line at once. The object keeps a reference to the caller's string, which
  // must outlive it.
  explicit ParText(std::string& c) : c_(c) { c_ += "p:"; }
  void Line() { c_ += "\np:"; }
  // Adds one blank and the formatted item. The attribute counts the hidden object pointer as
  // argument 1, hence 2 for the format and 3 for the first value.
  void Item(const char* cFmt, ...) __attribute__((format(printf, 2, 3))) {
    // Output beyond 127 characters would be cut, so this is for numbers and short fixed words;
    // free text goes through Str.
    char cBuf[128];
    va_list ap;
    va_start(ap, cFmt);
    std::vsnprintf(cBuf, sizeof cBuf, cFmt, ap);
    va_end(ap);
    c_ += ' ';
    c_ += cBuf;
  }
  // Appends the value directly, so its length is not bound by the buffer of Item and a percent
  // sign in it is not read as a format.
  void Str(const char* cName, const std::string& cValue) {
    c_ += ' ';
    c_ += cName;
    c_ += '(';
    c_ += TrimBlanks(cValue);
    c_ += ')';
  }

 private:
  std::string& c_;
};

std::string ParString(const SHVPAR& s) {
  const SPARTABLES& t = Tables();
  const SHVPAR& d = t.sDef;
  auto bSet = [&s](int i) { return DblSet(s, i); };
  // An int switch that is set and not at its default.
  auto bDiff = [&s, &d](int i) { return IntSet(s, i) && s.iV[i] != d.iV[i]; };
  std::string c;
  ParText p(c);
  if (bSet(kPdFormat) && s.dV[kPdFormat] >= 0) p.Item("format(%G)", s.dV[kPdFormat]);
  const std::pair<int, const char*> cPos1[] = {{kPdScaling, "scaling(%G)"},
                                               {kPdScrel, "screl(%G)"},
                                               {kPdAxfac, "axfac(%G)"},
                                               {kPdLineWidth, "linewidth(%G)"},
                                               {kPdColumn, "column(%G)"}};
  for (const auto& [i, f] : cPos1)
    if (bSet(i) && s.dV[i] > 0) p.Item(f, s.dV[i]);
  p.Line();
  if (bSet(kPdHetch) && s.dV[kPdHetch] > 0) p.Item("hetch(%G)", s.dV[kPdHetch]);
  p.Line();
  if (bSet(kPdConfidence) && s.dV[kPdConfidence] > 0) p.Item("confidence(%G)", s.dV[kPdConfidence]);
  p.Line();
  if (bSet(kPdBaseline)) p.Item("baseline(%G)", s.dV[kPdBaseline]);
  if (bSet(kPdSections) && s.dV[kPdSections] > 0) p.Item("sections(%G)", s.dV[kPdSections]);
  if (bSet(kPdShift) && s.dV[kPdShift] != 0) p.Item("shift(%G)", s.dV[kPdShift]);
  if (bSet(kPdWeight) && s.dV[kPdWeight] > 0) p.Item("weight(%G)", s.dV[kPdWeight]);
  if (bSet(kPdSymbol) && s.dV[kPdSymbol] > 0) p.Item("symbol(%G)", s.dV[kPdSymbol]);
  p.Line();
  const int iRel[2][3] = {{kPdXRSize, kPdXRel, kPdXPos}, {kPdYRSize, kPdYRel, kPdYPos}};
  for (int a = 0; a < 2; ++a) {
    const char cA = "xy"[a];
    if (bSet(iRel[a][0]) && s.dV[iRel[a][0]] > 0) p.Item("%crsize(%G)", cA, s.dV[iRel[a][0]]);
    if (bSet(iRel[a][1]) && s.dV[iRel[a][1]] != 0) p.Item("%crel(%G)", cA, s.dV[iRel[a][1]]);
    if (bSet(iRel[a][2]) && s.dV[iRel[a][2]] != 0) p.Item("%cpos(%G)", cA, s.dV[iRel[a][2]]);
  }
  p.Line();
  static const char* const cScale[] = {"lin", "log", "sqrt", "recip"};
  auto ScaleName = [](int i) { return i >= 0 && i < 4 ? cScale[i] : "lin"; };
  for (int a = 0; a < 3; ++a) {
    const char cA = "xyz"[a];
    if (bSet(kPdMin + a)) p.Item("%cmin(%G)", cA, s.dV[kPdMin + a]);
    if (bSet(kPdMax + a)) p.Item("%cmax(%G)", cA, s.dV[kPdMax + a]);
    if (bSet(kPdTicDist + a) && s.dV[kPdTicDist + a] > 0)
      p.Item("%cticdist(%G)", cA, s.dV[kPdTicDist + a]);
    if (bDiff(kPiGrid + a)) p.Item(s.iV[kPiGrid + a] == 1 ? "%cgrid" : "no%cgrid", cA);
    if (bDiff(kPiReal + a)) p.Item(s.iV[kPiReal + a] == 1 ? "%creal" : "%cint", cA);
    if (bDiff(kPiBin + a) && s.iV[kPiBin + a] > 0) p.Item("%cbin(%d)", cA, s.iV[kPiBin + a]);
    if (bDiff(kPiSpace + a)) p.Item(s.iV[kPiSpace + a] == 1 ? "%cspace" : "no%cspace", cA);
    if (bDiff(kPiNumber + a)) p.Item(s.iV[kPiNumber + a] == 1 ? "%cnum" : "no%cnum", cA);
    if (bDiff(kPiTic + a)) p.Item(s.iV[kPiTic + a] == 1 ? "%ctic" : "no%ctic", cA);
    if (bDiff(kPiWindow + a)) p.Item(s.iV[kPiWindow + a] == 1 ? "%cwindow" : "no%cwindow", cA);
    if (bDiff(kPiScale + a)) p.Item("%c%s", cA, ScaleName(s.iV[kPiScale + a]));
  }
  p.Line();
  if (bDiff(kPiDsName)) p.Item(s.iV[kPiDsName] == 1 ? "dsn" : "nodsn");
  if (bDiff(kPiComment)) p.Item(s.iV[kPiComment] == 1 ? "com" : "nocom");
  if (bDiff(kPiSLog)) p.Item("s%s", s.iV[kPiSLog] == 1 ? "log" : "lin");
  if (bSet(kPdSMin)) p.Item("smin(%G)", s.dV[kPdSMin]);
  if (bSet(kPdSMax)) p.Item("smax(%G)", s.dV[kPdSMax]);
  if (bDiff(kPiSArea)) p.Item(s.iV[kPiSArea] == 1 ? "sarea" : "nosarea");
  if (bDiff(kPiZArea)) p.Item(s.iV[kPiZArea] == 1 ? "zarea" : "nozarea");
  p.Line();
  const std::pair<int, const char*> cGeo[] = {{kPdAngle, "angle(%G)"},
                                              {kPdDistance, "distance(%G)"},
                                              {kPdPhi, "phi(%G)"},
                                              {kPdTheta, "theta(%G)"},
                                              {kPdAfac, "afac(%G)"}};
  for (const auto& [i, f] : cGeo)
    if (bSet(i)) p.Item(f, s.dV[i]);
  p.Line();
  if (bDiff(kPiAuto)) p.Item("auto");
  if (bDiff(kPiAcc)) p.Item("acc");
  if (bDiff(kPiCheck)) p.Item(s.iV[kPiCheck] == 1 ? "check" : "nocheck");
  if (bDiff(kPiFrame)) p.Item(s.iV[kPiFrame] == 1 ? "frame" : "noframe");
  if (bDiff(kPiSort)) p.Item(s.iV[kPiSort] == 1 ? "sort" : "nosort");
  if (bDiff(kPiMoments)) p.Item(s.iV[kPiMoments] == 1 ? "moments" : "nomoments");
  p.Line();
  if (s.iV[kPiAxis] == 0) {
    p.Item("noaxis");
  } else if (s.iV[kPiAxis] == 1) {
    if (!TrimBlanks(s.cS[kPsAxes]).empty())
      p.Str("axes", s.cS[kPsAxes]);
    else
      p.Item("axis");
  }
  if (IntSet(s, kPiTicDir)) p.Item(s.iV[kPiTicDir] == 1 ? "ticout" : "ticin");
  static const char* const cMode2D[] = {"cluster", "contour", "isometric", "scatter"};
  if (s.iV[kPiMode2D] >= 0 && s.iV[kPiMode2D] < 4) p.Item("%s", cMode2D[s.iV[kPiMode2D]]);
  if (bDiff(kPiKey) && s.iV[kPiKey] > 0 && s.iV[kPiKey] < static_cast<int>(std::size(cKeySide)))
    p.Item("key(%s)", cKeySide[s.iV[kPiKey]]);
  if (IntSet(s, kPiCMode)) p.Item("cmode(%d)", s.iV[kPiCMode]);
  if (IntSet(s, kPiPoly)) p.Item("poly(%d)", s.iV[kPiPoly]);
  if (s.iV[kPiOrient] == 1 || s.iV[kPiOrient] == 2) p.Item(s.iV[kPiOrient] == 1 ? "land" : "port");
  // "fit" alone would select FIT2D, whose abbreviation comes first.
  if (s.iV[kPiFitMode] == 1 || s.iV[kPiFitMode] == 0)
    p.Item(s.iV[kPiFitMode] == 1 ? "fitm(data)" : "fitm(repr)");
  if (s.iV[kPiFixOvl] == 1) p.Item("fixedoverlay");
  if (IntSet(s, kPiNCut)) {
    p.Line();
    p.Item("ncut(%d)", s.iV[kPiNCut]);
  }
  const std::pair<int, const char*> cStr1[] = {
      {kPsUnit, "unit"}, {kPsXCal, "xcal"}, {kPsYCal, "ycal"}, {kPsAxColour, "axcol"}};
  for (const auto& [i, n] : cStr1)
    if (!TrimBlanks(s.cS[i]).empty()) {
      p.Line();
      p.Str(n, s.cS[i]);
    }
  const bool bDev = !TrimBlanks(s.cS[kPsDevice]).empty();
  const bool bSize = !TrimBlanks(s.cS[kPsSize]).empty();
  if (bDev || bSize) p.Line();
  if (bDev) p.Str("device", s.cS[kPsDevice]);
  if (bSize) p.Str("size", s.cS[kPsSize]);
  const std::pair<int, const char*> cStr2[] = {{kPsCuts, "cuts"}, {kPs2DColour, "2dcolour"}};
  for (const auto& [i, n] : cStr2)
    if (!TrimBlanks(s.cS[i]).empty()) {
      p.Line();
      p.Str(n, s.cS[i]);
    }
  return c;
}

}  // namespace

// A reference to the shared table, so callers copy it before changing anything.
const SHVPAR& sHVPInit() { return Tables().sInit; }
const SHVPAR& sHVPDef() { return Tables().sDef; }

// Joins the table rows as NAME(attributes), so the text starts with "SCALING(A(2)T(4)D(-INF))". It
// is built at the first call and kept. Alias rows are part of the text although they get no
// handler argument.
const std::string& cHVP() {
  static const std::string c = [] {
    std::string s;
    for (const SPARDESC& p : cPar) {
      s += p.cName;
      s += '(';
      s += p.cAttr;
      s += ')';
    }
    return s;
  }();
  return c;
}

// Must count by the same rule as the loop in HVPArg, which relies on this number to check the
// length of its span.
std::size_t HVPArgCount() {
  std::size_t n = 0;
  for (const SPARDESC& p : cPar) n += p.eAc != Ac::kAlias;
  return n;
}

// Makes every field unset. This is the state for a set that collects items and is merged later,
// since fields left unset do not override anything.
int HVPInit(SHVPAR* pSet, int iFlags) {
  TraceScope sTr("hvpar(HVPInit)", iFlags);
  if (pSet == nullptr) return HvErr(kHvErrPointer);
  *pSet = sHVPInit();
  return 0;
}

// Fills in the built-in defaults. Most of these count as given, so a set prepared this way would
// override earlier choices if it were merged into another.
int HVPReset(SHVPAR* pSet, int iFlags) {
  TraceScope sTr("hvpar(HVPReset)", iFlags);
  if (pSet == nullptr) return HvErr(kHvErrPointer);
  *pSet = sHVPDef();
  return 0;
}

// Copies all fields, the unset ones included, whereas HVPMrg keeps what dst has wherever src is
// unset.
int HVPDup(const SHVPAR* pSrc, SHVPAR* pDst, int iFlags) {
  TraceScope sTr("hvpar(HVPDup)", iFlags);
  if (pSrc == nullptr || pDst == nullptr) return HvErr(kHvErrPointer);
  *pDst = *pSrc;
  return 0;
}

// Releases the text storage but not the set itself, which stays usable with all strings unset; the
// numbers keep their values.
int HVPFree(SHVPAR* pSet, int iFlags) {
  TraceScope sTr("hvpar(HVPFree)", iFlags);
  if (pSet == nullptr) return HvErr(kHvErrPointer);
  // Swapping with a temporary hands the old buffer to it, and it is freed at the end of the
  // statement; clear() alone may keep the capacity.
  for (std::string& c : pSet->cS) std::string().swap(c);
  return 0;
}

int HVPMrg(const SHVPAR* pSrc, SHVPAR* pDst, int iFlags) {
  TraceScope sTr("hvpar(HVPMrg)", iFlags);
  if (pSrc == nullptr || pDst == nullptr) return HvErr(kHvErrPointer);
  MergeItems(*pSrc, *pDst, 0);
  return 0;
}

int HVPMrgStr(std::string_view cText, std::string* pField, int iFlags) {
  (void)iFlags;
  if (pField == nullptr) return HvErr(kHvErrPointer);
  cText = TrimBlanks(cText);
  if (!cText.empty()) pField->assign(cText);
  return 0;
}

// Takes over axis limits and nothing else. Minimum and maximum are handled separately: a src with
// just XMIN set leaves the XMAX of dst alone.
int HVPLimMrg(const SHVPAR* pSrc, SHVPAR* pDst, int iFlags) {
  TraceScope sTr("hvpar(HVPLimMrg)", iFlags);
  if (pSrc == nullptr || pDst == nullptr) return HvErr(kHvErrPointer);
  for (int a = 0; a < 3; ++a)
    for (int i : {kPdMin + a, kPdMax + a})
      if (DblSet(*pSrc, i)) pDst->dV[i] = pSrc->dV[i];
  return 0;
}

// Copies the set fields of the geometry group, such as limits, tick distance, scale type, bins,
// windows and viewing angles. Strings are not touched.
int HVPMrgScale(const SHVPAR* pSrc, SHVPAR* pDst, int iFlags) {
  TraceScope sTr("hvpar(HVPMrgScale)", iFlags);
  if (pSrc == nullptr || pDst == nullptr) return HvErr(kHvErrPointer);
  MergeItems(*pSrc, *pDst, kGrGeom);
  return 0;
}

// Resets what should not carry over from one display to the next, such as limits, grid and viewing
// angles. Line width and column survive, being in the read group only.
int HVPResetOnDisp(SHVPAR* pSet, int iFlags) {
  TraceScope sTr("hvpar(HVPResetOnDisp)", iFlags);
  if (pSet == nullptr) return HvErr(kHvErrPointer);
  ResetGroup(*pSet, kGrDisp);
  return 0;
}

// Resets more than HVPResetOnDisp: MakeTables hands out the display bit only together with the
// read bit, so each field reset there is reset here as well.
int HVPResetOnRead(SHVPAR* pSet, int iFlags) {
  TraceScope sTr("hvpar(HVPResetOnRead)", iFlags);
  if (pSet == nullptr) return HvErr(kHvErrPointer);
  ResetGroup(*pSet, kGrRead);
  return 0;
}

int HVPDispMrg(SHVPAR* pCmd, const SHVPAR* pAuto, bool bOverlay, int iFlags) {
  TraceScope sTr("hvpar(HVPDispMrg)", iFlags);
  SHVPAR* pPar = sHV.pPar.get();
  if (pCmd == nullptr || pAuto == nullptr || pPar == nullptr || sHV.pParMode == nullptr ||
      sHV.pParFile == nullptr || sHV.pParPreset == nullptr || sHV.pParScale == nullptr)
    return HvErr(kHvErrPointer);
  if (bOverlay && sHV.pParMode->iV[kPiFixOvl] == 1) MergeItems(*sHV.pParScale, *pCmd, kGrGeom);
  auto MergeAll = [&] {
    const SHVPAR* pOrder[] = {sHV.pParMode.get(), pAuto, sHV.pParFile.get(), sHV.pParPreset.get(),
                              pCmd};
    for (const SHVPAR* p : pOrder) MergeItems(*p, *pPar, 0, p != sHV.pParFile.get());
  };
  ResetGroup(*pPar, kGrDisp);
  MergeAll();
  // AUTO discards what earlier displays left in the current set.
  if (pPar->iV[kPiAuto] == 1) {
    *pPar = sHVPDef();
    MergeAll();
  }
  return HVPUnit(pPar, iFlags);
}

std::string HVPDispDevice(const SHVPAR* pCmd) {
  const std::string* pDev = &sHV.pPar->cS[kPsDevice];
  if (!DeviceGiven(pCmd) && !DeviceGiven(sHV.pParPreset.get()) && DeviceGiven(sHV.pParFile.get()))
    pDev = &sHV.pParFile->cS[kPsDevice];
  const std::string_view c = TrimBlanks(*pDev);
  return c.empty() ? std::string(1, '*') : std::string(c);
}

int HVPUnit(SHVPAR* pSet, int iFlags) {
  TraceScope sTr("hvpar(HVPUnit)", iFlags);
  if (pSet == nullptr) return HvErr(kHvErrPointer);
  const std::string_view c = TrimBlanks(pSet->cS[kPsUnit]);
  auto bAbbrev = [c](std::string_view w) {
    return !c.empty() && c.size() <= w.size() && EqualNoCase(c, w.substr(0, c.size()));
  };
  if (bAbbrev("cm"))
    pSet->dV[kPdUnit] = 1.0;
  else if (bAbbrev("mm"))
    pSet->dV[kPdUnit] = 0.1;
  return 0;
}

int HVPArg(SHVPAR* pSet, int iFlags, std::span<void* const> pArgs) {
  TraceScope sTr("hvpar(HVPArg)", iFlags);
  if (pSet == nullptr) return HvErr(kHvErrPointer);
  if (pArgs.size() < HVPArgCount()) return HvErr(kHvErrPointer);
  std::size_t k = 0;
  for (const SPARDESC& p : cPar) {
    if (p.eAc == Ac::kAlias) continue;
    const std::size_t i = k++;
    switch (p.eAc) {
      case Ac::kDbl:
        pSet->dV[p.iIdx] = CmdDouble(pArgs, i);
        break;
      case Ac::kInt:
        pSet->iV[p.iIdx] = CmdLong(pArgs, i);
        break;
      case Ac::kSet:
        if (CmdSwitch(pArgs, i) != 0) pSet->iV[p.iIdx] = p.iValue;
        break;
      case Ac::kSet3:
        if (CmdSwitch(pArgs, i) != 0)
          for (int a = 0; a < 3; ++a) pSet->iV[p.iIdx + a] = p.iValue;
        break;
      case Ac::kBinSize:
        if (const int n = CmdLong(pArgs, i); n > 0)
          for (int a = 0; a < 3; ++a) pSet->iV[kPiBin + a] = n;
        break;
      case Ac::kFitMode:
        if (const int m = FitModeOf(CmdText(pArgs, i)); m >= 0) pSet->iV[p.iIdx] = m;
        break;
      case Ac::kKey:
        // Not given: no text at all; given without a side: a blank.
        if (const char* c = CmdText(pArgs, i); c != nullptr && c[0] != '\0') {
          if (const int iSide = KeySideOf(c); iSide >= 0)
            pSet->iV[p.iIdx] = iSide;
          else
            std::fprintf(stderr,
                         "<W> key(%s): not a side of the key (right, left, up, down, none), "
                         "ignored\n",
                         std::string(TrimBlanks(c)).c_str());
        }
        break;
      case Ac::kAxes:
        if (!TrimBlanks(CmdText(pArgs, i)).empty()) pSet->iV[kPiAxis] = 1;
        [[fallthrough]];
      case Ac::kStr:
        (void)HVPMrgStr(CmdText(pArgs, i), &pSet->cS[p.iIdx], iFlags);
        break;
      case Ac::kAlias:
        break;
    }
  }
  return 0;
}

// Returns the length without the terminating zero, or a negative error code. A caller that sizes a
// buffer from it needs one more character, plus the length of any text already in the buffer.
long HVPStr(const SHVPAR* pSet, char* cText, int iFlags) {
  TraceScope sTr("hvpar(HVPStr)", iFlags);
  if (pSet == nullptr) return HvErr(kHvErrPointer);
  const std::string c = ParString(*pSet);
  // Writes from the terminating zero of the existing text onward, so cText must hold a valid
  // string, possibly an empty one, before the call. The added 1 copies the new terminator.
  if (cText != nullptr) std::memcpy(cText + std::strlen(cText), c.c_str(), c.size() + 1);
  return static_cast<long>(c.size());
}

int HVPPrt(const SHVPAR* pSet, int iFlags) {
  TraceScope sTr("hvpar(HVPPrt)", iFlags);
  if (pSet == nullptr) return HvErr(kHvErrPointer);
  _prtcl(ParString(*pSet), kPrtTerm | kPrtFile);
  return 0;
}

int HVPcmd(std::span<void* const> pVal) {
  const int iFlags = CmdSwitch(pVal, kHVPcmdArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvpar(HVPcmd)", iFlags);
  SHVPAR* pTarget = nullptr;
  switch (CmdLong(pVal, kHVPcmdArgSwitch)) {
    case 1:
      pTarget = sHV.pParFile.get();
      break;
    case 2:
      pTarget = sHV.pParPreset.get();
      break;
    default:
      HVerrmsg("HVPcmd", HvErr(kHvErrCmdNotImpl));
      return 0;
  }
  if (pTarget == nullptr) {
    HVerrmsg("HVPcmd", HvErr(kHvErrPointer));
    return 0;
  }
  if (CmdSwitch(pVal, kHVPcmdArgList) != 0) {
    if (int iRc = HVPPrt(pTarget, iFlags); iRc != 0) HVerrmsg("HVPcmd", iRc);
    return 0;
  }
  if (CmdSwitch(pVal, kHVPcmdArgClear) != 0) return HVPInit(pTarget, iFlags);
  SHVPAR sNew = sHVPInit();
  if (int iRc = HVPArg(&sNew, iFlags, pVal.subspan(kHVPcmdArgCount)); iRc != 0) {
    HVerrmsg("HVPcmd", iRc);
    return 0;
  }
  if (CmdSwitch(pVal, kHVPcmdArgCheck) != 0) sNew.iV[kPiCheck] = 1;
  // A plot file does not print: only the user sends a plot to a queue.
  if (pTarget == sHV.pParFile.get() && DeviceGiven(&sNew) &&
      _GDevPrinter(sNew.cS[kPsDevice].c_str(), 0) == 1) {
    std::fprintf(stderr,
                 "<W> P: device(%s) names a printer queue, ignored: a plot file may not print\n",
                 sNew.cS[kPsDevice].c_str());
    sNew.cS[kPsDevice].clear();
  }
  return HVPMrg(&sNew, pTarget, iFlags);
}

// Prints the current parameters, after putting the session's display state back to its start if
// CLEAR is given.
int HVparams(std::span<void* const> pVal) {
  const int iFlags = CmdSwitch(pVal, kHVparamsArgCheck) != 0 ? kFlgTrace : 0;
  TraceScope sTr("hvpar(HVparams)", iFlags);
  if (CmdSwitch(pVal, kHVparamsArgClear) != 0) {
    sHV.dScale = sHV.dScaleRef = 1.0;
    for (double& d : sHV.dWdwLim) d = -DBL_MAX;
    // Adds the start flags and leaves the other bits as they are. Below, the current set gets the
    // defaults because it is used directly, while the other three become unset so that they
    // override nothing. The set of gmode is not reset.
    sHV.iFlags |= kHvStartFlags;
    (void)HVPReset(sHV.pPar.get(), iFlags);
    (void)HVPInit(sHV.pParPreset.get(), iFlags);
    (void)HVPInit(sHV.pParFile.get(), iFlags);
    (void)HVPInit(sHV.pParScale.get(), iFlags);
  }
  // After the clearing, so the listing shows the state that now applies.
  if (int iRc = HVPPrt(sHV.pPar.get(), iFlags); iRc != 0) HVerrmsg("HVparams", iRc);
  return 0;
}

}  // namespace hv
