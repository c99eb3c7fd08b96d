// A command runtime with the plot program's parameter and reading commands
// registered and a fresh session record, for the plot tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cmd/cmd.h"
#include "cmd/cmd_fixture.h"
#include "fitcmd/fit.h"
#include "graphics/graphics.h"
#include "plot/hvcmd.h"
#include "plot/hvfitcb.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "plot/hvsess.h"

namespace hv::test {

class PlotRuntime : public CmdLineRuntime {
 protected:
  void SetUp() override {
    CmdLineRuntime::SetUp();
    HVInit();
    HVParAlloc();
    const std::string cP = std::string(cPColonDef) + cHVP();
    const std::string cG = std::string(cGpresetDef) + cHVP();
    const std::string cD = std::string(cDColonDef) + cHVW;
    const std::string cW = std::string(cWColonDef) + cHVW;
    ASSERT_EQ(0, _cmddef(cW.c_str(), HVWcmd, kCmdDefHidden));
    ASSERT_EQ(0, _cmddef(cP.c_str(), HVPcmd, kCmdDefHidden));
    ASSERT_EQ(0, _cmddef(cG.c_str(), HVPcmd, 0));
    ASSERT_EQ(0, _cmddef(cGparamsDef, HVparams, 0));
    ASSERT_EQ(0, _cmddef(cD.c_str(), HVDescrCmd, kCmdDefHidden));
    ASSERT_EQ(0, _cmddef(cGreadDef, HVread, 0));
  }
  void TearDown() override {
    (void)HVclean(0);
    HVParFree();
    CmdLineRuntime::TearDown();
  }
  // Reads a plot file of that text (p.plot in the test's directory).
  int ReadPlot(const std::string& cText) {
    const std::string cPath = File("p.plot", cText);
    SHVREADARGS sArgs;
    sArgs.cFile = cPath.c_str();
    return HVreadFile(sArgs, 0);
  }
  // Writes a file into the test's directory; returns its path.
  std::string File(const std::string& cName, const std::string& cText) {
    const std::string cPath = cDir + "/" + cName;
    std::ofstream(cPath, std::ios::binary) << cText;
    return cPath;
  }
};

// The runtime above with the graphics library up and the display commands
// gdisp, gover, gswindow and the expand commands registered, for tests that
// draw through the display.
class PlotDisplayRuntime : public PlotRuntime {
 protected:
  void SetUp() override {
    PlotRuntime::SetUp();
    _pGHd = nullptr;
    ASSERT_EQ(0, _GInit(nullptr, 0));
    for (const char* c : {cGdispDef, cGoverDef}) {
      const std::string cDef = std::string(c) + cHVP();
      ASSERT_EQ(0, _cmddef(cDef.c_str(), HVdisp, 0));
    }
    ASSERT_EQ(0, _cmddef(cGswindowDef, HVsetwdw, 0));
    for (const char* c : {cGexpandDef, cGxexpandDef, cGyexpandDef})
      ASSERT_EQ(0, _cmddef(c, HVxpand, 0));
  }
  void TearDown() override {
    _GTerm(_pGHd, 0);
    _pGHd = nullptr;
    PlotRuntime::TearDown();
  }
};

// A plot runtime with the graphics library, the fit and gdisp, for tests
// that display data and fit them as a session does.
class PlotFitRuntime : public PlotRuntime {
 protected:
  void SetUp() override {
    PlotRuntime::SetUp();
    _pGHd = nullptr;
    ASSERT_EQ(0, _GInit(nullptr, 0));
    ASSERT_EQ(0, fitInit(0));
    hvFitInstall();
    const std::string cDef = std::string(cGdispDef) + cHVP();
    ASSERT_EQ(0, _cmddef(cDef.c_str(), HVdisp, 0));
  }
  void TearDown() override {
    (void)fitTerm(0);
    _GTerm(_pGHd, 0);
    _pGHd = nullptr;
    PlotRuntime::TearDown();
  }
};

}  // namespace hv::test
