// Text items and graphic elements as read: the option list of W: lines into
// item records (with what follow-on items take from the one before), and
// element texts into element records, with their errors.
#include "plot/hvtext.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "cmd/cmd_fixture.h"
#include "plot/hvcmd.h"
#include "plot/hvelmnt.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "plot/hvsess.h"
#include "plot/plot_fixture.h"

namespace hv {
namespace {

using PlotText = test::PlotRuntime;
using PlotTextShown = test::PlotDisplayRuntime;

// Every argument index names its parameter, for the commands that share
// the option list, and gelement and gpos.
TEST_F(PlotText, ArgumentIndexes) {
  const std::string cGwrite = std::string(cGwriteDef) + cHVW;
  ASSERT_EQ(0, _cmddef(cGwrite.c_str(), HVWcmd, 0));
  ASSERT_EQ(0, _cmddef(cGelementDef, HVelmnt, 0));
  ASSERT_EQ(0, _cmddef(cGposDef, HVPosCmd, 0));
  const std::vector<test::ArgName> cOpt = {{kHVWArgX, "X"},
                                           {kHVWArgY, "Y"},
                                           {kHVWArgZ, "Z"},
                                           {kHVWArgSize, "SIZE"},
                                           {kHVWArgAngle, "ANGLE"},
                                           {kHVWArgCMode, "CMODE"},
                                           {kHVWArgPosition, "POSITION"},
                                           {kHVWArgWidth, "WIDTH"},
                                           {kHVWArgLL, "LL"},
                                           {kHVWArgLLX, "LLX"},
                                           {kHVWArgSpacing, "SPACING"},
                                           {kHVWArgLength, "LENGTH"},
                                           {kHVWArgRotation, "ROTATION"},
                                           {kHVWArgHue, "HUE"},
                                           {kHVWArgSX, "SX"},
                                           {kHVWArgSY, "SY"},
                                           {kHVWArgXRel, "XREL"},
                                           {kHVWArgYRel, "YREL"},
                                           {kHVWArgContinue, "CONTINUE"},
                                           {kHVWArgBreak, "BREAK"},
                                           {kHVWArgNext, "NEXT"},
                                           {kHVWArgFormat, "FORMAT"},
                                           {kHVWArgClipping, "CLIPPING"},
                                           {kHVWArgFrame, "FRAME"}};
  auto With = [&](std::vector<test::ArgName> lOwn) {
    const std::size_t n = lOwn.size();
    for (const test::ArgName& a : cOpt) lOwn.push_back({n + a.iIdx, a.cName});
    return lOwn;
  };
  const std::size_t nW = std::size_t{kHVWcmdArgCount} + kHVWArgCount;
  const std::size_t nD = std::size_t{kHVDescrArgCount} + kHVWArgCount;
  test::ExpectArgIndexes(cWColonDef, nW,
                         With({{kHVWcmdArgText, "TEXT"},
                               {kHVWcmdArgSwitch, "$SWITCH"},
                               {kHVWcmdArgLoop, "$DUMMY"},
                               {kHVWcmdArgCheck, "CHECK"}}));
  test::ExpectArgIndexes(cGwriteDef, nW,
                         With({{kHVWcmdArgText, "TEXT"},
                               {kHVWcmdArgSwitch, "$SWITCH"},
                               {kHVWcmdArgLoop, "LOOP"},
                               {kHVWcmdArgCheck, "CHECK"}}));
  test::ExpectArgIndexes(cDColonDef, nD,
                         With({{kHVDescrArgSwitch, "$SWITCH"}, {kHVDescrArgCheck, "CHECK"}}));
  test::ExpectArgIndexes(cGelementDef, kHVelmntArgCount,
                         {{kHVelmntArgElmt, "ELMT"}, {kHVelmntArgCheck, "CHECK"}});
  test::ExpectArgIndexes(cGposDef, kHVPosArgCount,
                         {{kHVPosArgLoop, "loop"}, {kHVPosArgCheck, "check"}});
}

// One W: line each, after the reset a read starts with.
TEST_F(PlotText, OptionList) {
  struct Case {
    const char* cLine;
    int iRc;
    int iFlags;  // kHvW... bits expected
    double dX, dY, dSize, dAlignX, dAlignY;
    const char* cText;
  };
  constexpr double U = -DBL_MAX;
  const Case cCases[] = {
      {"plain", 0, 0, U, U, 4, 0, 0, "plain"},
      {"a/b/x(1) y(2) s(3)", 0, kHvWFixed, 1, 2, 3, 0, 0, "a/b"},  // the last slash
      {"a/b/", 0, 0, U, U, 4, 0, 0, "a/b"},
      {"c/pos(0.5,1) xrel(0.5) yrel(1)", 0, kHvWFixed, U, U, 4, 0.5, 1, "c"},
      {"d/fo(on) bre con", 0, kHvWFormat | kHvWFormatSet | kHvWBreak | kHvWContinue, U, U, 4, 0, 0,
       "d"},
      {"e/clip(OFF) frame(f)", 0, kHvWClipSet | kHvWFrame, U, U, 4, 0, 0, "e"},
      {"f/clipping(on) hue(r(1))", 0, kHvWClip | kHvWClipSet, U, U, 4, 0, 0, "f"},
      {"it's/x(1) y(1)", 0, kHvWFixed, 1, 1, 4, 0, 0, "it's"},
      {"g/nosuch(1)", -kHvErrWItem, 0, 0, 0, 0, 0, 0, nullptr},
      {"g/pos(1)", -kHvErrWItem, 0, 0, 0, 0, 0, 0, nullptr},
      {"g/pos(a,b)", -kHvErrWItem, 0, 0, 0, 0, 0, 0, nullptr},
      {"g/s(1e9)", -kHvErrWItem, 0, 0, 0, 0, 0, 0, nullptr},
      {"g/x(1", -kHvErrWItem, 0, 0, 0, 0, 0, 0, nullptr},
      {"g/fo(maybe)", -kHvErrWItem, 0, 0, 0, 0, 0, 0, nullptr},
      {"g/hue(r(x))", -kHvErrWItem, 0, 0, 0, 0, 0, 0, nullptr},
      {"g/frame(b()", -kHvErrWItem, 0, 0, 0, 0, 0, 0, nullptr},
  };
  for (const Case& c : cCases) {
    (void)HVclean(0);
    (void)HVW(nullptr, 0, 0, 0);
    test::FdCapture sErr(2);
    EXPECT_EQ(c.iRc, HVW(c.cLine, 1, 0x10000, 0)) << c.cLine;
    const std::string cMsg = sErr.Text();
    if (c.iRc != 0) {
      EXPECT_TRUE(sHV.lW.empty()) << c.cLine;  // nothing half kept
      EXPECT_NE("", cMsg) << c.cLine;
      continue;
    }
    EXPECT_EQ("", cMsg) << c.cLine;
    ASSERT_EQ(1u, sHV.lW.size()) << c.cLine;
    const SHVW& s = sHV.lW.back();
    EXPECT_EQ(c.cText, s.cText) << c.cLine;
    EXPECT_EQ(c.iFlags, s.iFlags) << c.cLine;
    EXPECT_EQ(c.dX, s.dX) << c.cLine;
    EXPECT_EQ(c.dY, s.dY) << c.cLine;
    EXPECT_EQ(c.dSize, s.dSize) << c.cLine;
    EXPECT_EQ(c.dAlignX, s.dAlign[0]) << c.cLine;
    EXPECT_EQ(c.dAlignY, s.dAlign[1]) << c.cLine;
    ASSERT_NE(nullptr, s.sText.text) << c.cLine;
  }
}

// What a W: line hands on: retained option values to the next line, but
// not those of a refused line; the position and line length to a follow-on
// item; the line distance within a paragraph.
TEST_F(PlotText, FollowOnItems) {
  (void)HVW(nullptr, 0, 0, 0);
  ASSERT_EQ(0, HVW("first/x(2) y(3) s(6) ll(30)", 1, 0x10000, 0));
  {
    test::FdCapture sErr(2);
    EXPECT_EQ(-kHvErrWItem, HVW("bad/s(1e9)", 2, 0x10000, 0));
  }
  ASSERT_EQ(0, HVW("second", 3, 0x10000, 0));
  ASSERT_EQ(0, HVW("third/fo(on) next(2)", 4, 0x10000, 0));
  ASSERT_EQ(0, HVW("fourth", 5, 0x10000, 0));  // formatted from the one before
  ASSERT_EQ(4u, sHV.lW.size());
  auto p = sHV.lW.begin();
  const SHVW& s1 = *p++;
  const SHVW& s2 = *p++;
  const SHVW& s3 = *p++;
  const SHVW& s4 = *p;
  EXPECT_EQ(kHvWFixed, s1.iFlags);
  EXPECT_EQ(6, s2.dSize);  // kept from the first, not from the refused line
  EXPECT_EQ(3, s2.iItem);
  EXPECT_EQ(kHvWFollow, s2.iFlags & (kHvWFollow | kHvWFixed));
  EXPECT_EQ(2, s2.dX);
  EXPECT_EQ(3, s2.dY);
  EXPECT_EQ(30, s2.dLL);
  EXPECT_TRUE(s3.iFlags & kHvWFormat);
  EXPECT_TRUE(s4.iFlags & kHvWFormat);
  EXPECT_EQ(2, s4.dNext);
}

// GWRITE without a window: a position must be given, else there is nothing
// to click in. A text at a given position is kept for the next display,
// and the user is told so.
TEST_F(PlotText, GwriteWithoutWindow) {
  const std::string cGwrite = std::string(cGwriteDef) + cHVW;
  ASSERT_EQ(0, _cmddef(cGwrite.c_str(), HVWcmd, 0));
  Run("gwrite 'where?'");
  EXPECT_NE(std::string::npos, cErr.find("no active display window")) << cErr;
  EXPECT_TRUE(sHV.lW.empty());
  EXPECT_EQ("", cOut);
  Run("gwrite 'here' /xrel(0.5) y(3)");
  EXPECT_EQ("", cErr);
  EXPECT_EQ("<I> hvwcmd: no active display window, the text is kept for the next display\n", cOut);
  EXPECT_NE(std::string::npos, Protocol().find("* <I> hvwcmd: no active display window"));
  ASSERT_EQ(1u, sHV.lW.size());
  EXPECT_TRUE(sHV.lW.back().iFlags & kHvWFixed);
}

// A text the graphics library refuses to draw is reported with the
// library's own message, once, under the drawing's subject: through the
// display, GWRITE and the legend, for single items, framed items and
// paragraphs.
TEST_F(PlotTextShown, GraphicsFailuresInTheLibrarysWords) {
  for (const char* c : {cGwriteDef, cGdescrDef}) {
    const std::string cDef = std::string(c) + cHVW;
    ASSERT_EQ(0, _cmddef(cDef.c_str(), c == cGwriteDef ? HVWcmd : HVDescrCmd, 0));
  }
  const std::string cBadText = "<E> hvw : bad text address, RC=-21\n";
  const std::string cBadLimits = "<E> hvw : invalid logical limits, RC=-17\n";
  struct Case {
    const char* cOpts;
    const std::string& cWant;
  };
  const Case cCases[] = {
      {"rotation(90)", cBadText},
      {"frame s(999) length(1e306) rotation(0)", cBadLimits},
      {"fo(on) rotation(90)", cBadText},
      {"s(999) length(1e306) rotation(0)", cBadLimits},
  };
  const std::string cPlot = "'t'\nH: x y\n1 2\n2 4\n";
  const std::string cEps = " /device(" + cDir + "/t.eps) /nodsname";
  for (const Case& c : cCases) {
    SCOPED_TRACE(c.cOpts);
    ASSERT_EQ(0, ReadPlot(cPlot + "W: text/x(1.5) y(3) " + c.cOpts + "\n"));
    Run("gdisp" + cEps);
    EXPECT_EQ(c.cWant, cErr);
    ASSERT_EQ(0, ReadPlot(cPlot));
    Run("gdisp" + cEps);
    Run(std::string("gwrite 'text' /x(1.5) y(3) ") + c.cOpts);
    EXPECT_EQ(c.cWant, cErr);
  }
  Run("gdescr /x(1) y(3) rotation(90)");
  EXPECT_EQ("<E> hvdescr : bad text address, RC=-21\n", cErr);
}

// An attribute string that does not read is told once under "hvattr", by
// the command that was given it; an element refused for it is then named
// as such. Nothing of the command is kept.
TEST_F(PlotTextShown, BadAttributeStrings) {
  for (const char* c : {cGwriteDef, cGdescrDef}) {
    const std::string cDef = std::string(c) + cHVW;
    ASSERT_EQ(0, _cmddef(cDef.c_str(), c == cGwriteDef ? HVWcmd : HVDescrCmd, 0));
  }
  ASSERT_EQ(0, _cmddef(cGelementDef, HVelmnt, 0));
  ASSERT_EQ(0, _cmddef(cGlineDef, HVline, 0));
  ASSERT_EQ(0, ReadPlot("'t'\nH: x y\n1 2\n2 4\n"));
  Run("gdisp /device(" + cDir + "/t.eps) /nodsname");
  ASSERT_EQ("", cErr);
  const std::string cBad = "<E> hvattr: conversion error\n";
  struct Case {
    const char* cLine;
    std::string cWant;
  };
  const Case cCases[] = {
      {"gwrite 'text' /x(1.5) y(3) hue(r(x))", cBad},
      {"gwrite 'text' /x(1.5) y(3) frame(g(y))", cBad},
      {"gdescr /x(1) y(3) hue(b(z))", cBad},
      {"gelement LINE(1,2,2,3,r(x))", cBad + "<E> HVelmnt: invalid E:-item\n"},
      {"gline /mode(dr(x))", cBad},
  };
  for (const Case& c : cCases) {
    Run(c.cLine);
    EXPECT_EQ(c.cWant, cErr) << c.cLine;
    EXPECT_EQ("", cOut) << c.cLine;
  }
  EXPECT_TRUE(sHV.lW.empty());
  EXPECT_TRUE(sHV.lE.empty());
  EXPECT_EQ(nullptr, sHV.pDescr);
}

// Element texts to records.
TEST(HVElement, Parse) {
  struct Case {
    const char* cText;
    int iRc;
    int iType, nArg, nNum, iFlags;
    double dFirst, dLast;  // the first and last numeric argument
    double dWidth;
    int iLMode;
  };
  // Only the status matters for the refused texts.
  auto Bad = [](const char* cText, int iRc) { return Case{cText, iRc, 0, 0, 0, 0, 0, 0, 0, 0}; };
  const Case cCases[] = {
      {"LINE(1, 2, 3, 4)", 0, kHvELine, 4, 4, 0, 1, 4, 0, 1},
      {" linecm(1,2,3,4,3,0.5)", 0, kHvELine, 6, 4, kHvECm, 1, 4, 0.5, 8},
      {"ELLIPSE(0,0,0,360,1,0.5,30)", 0, kHvEEll, 7, 7, kHvEClip, 0, 30, 0, 1},
      {"rectfh(1,1,2,0.5,0)", 0, kHvERect, 5, 5, kHvEFill | kHvEHatch, 1, 0, 0, 1},
      {"GRIDOFFS(1,1,0,0)", 0, kHvEGridOffs, 4, 4, 0, 1, 0, 0, 1},
      {"GRID(1,2,0.5,0)", 0, kHvEGridOffs, 4, 4, 0, 1, 0, 0, 1},  // more than three
      Bad("GRID(1,2,d,0.2)", -kHvErrConversion),                  // ... are all numbers
      {"GRID(1,2,d)", 0, kHvEGrid, 3, 2, 0, 1, 2, 0, 2},
      {"GAUSS(5,0,3,1)", 0, kHvEGauss, 4, 4, 0, 5, 1, 0, 1},
      {"GAUSS(1,9,5,0,3,1,l)", 0, kHvEGaussLim, 7, 6, 0, 1, 1, 0, 1},
      {"GAUSSINT(5,0,3,1)", 0, kHvEGaussInt, 4, 4, 0, 5, 1, 0, 1},
      {"POLYNOMIAL(0,10,1,2,3,d,0.3)", 0, kHvEPolynomial, 7, 5, 0, 0, 3, 0.3, 2},
      {"CURVED(0,0,1,1,2,1,3,0)", 0, kHvECurve, 8, 8, 0, 0, 0, 0, 1},
      {"TRANSISTORV(1,1,0.5,0.5,1,2)", 0, kHvETransistor, 6, 6, kHvEMirror, 1, 2, 0, 1},
      {"ROTATE(30)", 0, kHvERotate, 1, 1, 0, 30, 30, 0, 1},
      {"ROTATECM(30,2,2)", 0, kHvERotate, 3, 3, kHvECm, 30, 2, 0, 1},
      {"clip", 0, kHvEClipOn, 0, 0, 0, 0, 0, 0, 1},
      {"NOCLIP()", 0, kHvEClipOff, 0, 0, 0, 0, 0, 0, 1},
      {"LINE(1,2,3,4,r(0.5)b(1),0.2)", 0, kHvELine, 6, 4, 0, 1, 4, 0.2, 1},  // nested
      {"TRIANGLE(0,0,1,0,0,1)", 0, kHvETriangle, 6, 6, 0, 0, 1, 0, 1},
      Bad("LINE(1,2,3)", -kHvErrEItem),          // too few numbers
      Bad("LINE(1,2,3,4,5,6,7)", -kHvErrEItem),  // too many
      Bad("POINT(1,2,3)", -kHvErrEItem),
      Bad("RECTCM(1,1,1,1,0)", -kHvErrEItem),     // no cm form
      Bad("ELL(0,0,0,360,0,1,0)", -kHvErrEItem),  // a zero fifth value
      Bad("ARROW(1,1,1,0,30,0)", -kHvErrEItem),   // no head
      Bad("EXP(0,1,2,-1)", -kHvErrEItem),
      Bad("LINE(1,2,3,4,l,1e30)", -kHvErrEItem),  // an absurd width
      Bad("LINE(1,2,3,x)", -kHvErrConversion),
      Bad("LINE(1,2,3,4,l,w)", -kHvErrConversion),
      Bad("POLYNOMIAL(0,x,1)", -kHvErrConversion),
      Bad("LINE(1,2,3,4", -kHvErrSyntax),
      Bad("LINE(1,2,3,4) x", -kHvErrSyntax),
      Bad("LINE 1 2 3 4", -kHvErrSyntax),
      Bad("BOX(1,2)", -kHvErrElement),
      Bad("", -kHvErrElement),
      Bad("LINE(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21)", -kHvErrEItem),
  };
  for (const Case& c : cCases) {
    SHVE e;
    e.iType = -1;
    EXPECT_EQ(c.iRc, HVEParse(c.cText, &e, 0)) << c.cText;
    if (c.iRc != 0) {
      EXPECT_EQ(-1, e.iType) << c.cText;  // untouched
      continue;
    }
    EXPECT_EQ(c.iType, e.iType) << c.cText;
    EXPECT_EQ(c.nArg, e.nArg) << c.cText;
    EXPECT_EQ(c.nNum, e.nNum) << c.cText;
    EXPECT_EQ(c.iFlags, e.iFlags) << c.cText;
    if (e.nNum > 0) {
      EXPECT_EQ(c.dFirst, e.dArg[0]) << c.cText;
      EXPECT_EQ(c.dLast, e.dArg[e.nNum - 1]) << c.cText;
    }
    EXPECT_EQ(c.dWidth, e.dWidth) << c.cText;
    EXPECT_EQ(c.iLMode, e.sAttr.iLMode) << c.cText;
  }
  for (int i = 1; i <= kHvETypeCount; ++i) EXPECT_STRNE("", HVEName(i)) << i;
}

}  // namespace
}  // namespace hv
