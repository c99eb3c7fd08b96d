// The plot program's command table. Registration order settles the
// abbreviations against everything registered before (built-in and fit
// commands), so the order here is part of the command language.
#include "shell/hvcmds.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "cmd/cmd.h"
#include "plot/hvcmd.h"
#include "plot/hverrmsg.h"
#include "plot/hvpar.h"
#include "plot/hvread.h"
#include "util/trace.h"

namespace hv {
namespace {

// What a definition is completed with.
enum class Tail { kNone, kHVP, kHVW };

// One row of the table: the definition text before any tail, the handler, the flags of its own,
// and the tail that HVcmds appends when it registers the row.
struct SHVCMD {
  const char* cDef;
  CmdHandler pFct;
  int iFlags;
  Tail eTail;
};

// Rows may share a handler: HVxpand serves three definitions, HVdisp another three. Moving a row
// changes which abbreviations resolve to it, so a new command needs its place chosen with care.
const SHVCMD cHVCmds[] = {
    {cDeviceDef, HVDevice, 0, Tail::kNone},
    // The main table.
    {cGdcloseDef, HVdclose, 0, Tail::kNone},
    {cGpcloseDef, HVpclose, 0, Tail::kNone},
    {cGcopyDef, HVcopy, 0, Tail::kNone},
    {cGmodeDef, HVmode, 0, Tail::kNone},
    {cGreadDef, HVread, 0, Tail::kNone},
    {cGmemberDef, HVread, 0, Tail::kNone},
    {cGsaveDef, HVsave, 0, Tail::kNone},
    {cGswindowDef, HVsetwdw, 0, Tail::kNone},
    {cGexpandDef, HVxpand, 0, Tail::kNone},
    {cGxexpandDef, HVxpand, 0, Tail::kNone},
    {cGyexpandDef, HVxpand, 0, Tail::kNone},
    {cGparamsDef, HVparams, 0, Tail::kNone},
    {cGposDef, HVPosCmd, 0, Tail::kNone},
    {cGelementDef, HVelmnt, 0, Tail::kNone},
    {cGlineDef, HVline, 0, Tail::kNone},
    {cGimageDef, HVimage, 0, Tail::kNone},
    {cGfreeDef, HVfree, 0, Tail::kNone},
    {cGendDef, HVend, 0, Tail::kNone},
    {cGexitDef, HVexit, kCmdDefHidden, Tail::kNone},
    {cKillDef, HVkill, kCmdDefHidden, Tail::kNone},
    {cGtutorialDef, HVtutor, 0, Tail::kNone},
    {cGtestDef, HVtest, 0, Tail::kNone},
    // Display parameters.
    {cPColonDef, HVPcmd, kCmdDefHidden, Tail::kHVP},
    {cGpresetDef, HVPcmd, 0, Tail::kHVP},
    // Text items.
    {cWColonDef, HVWcmd, kCmdDefHidden, Tail::kHVW},
    {cGwriteDef, HVWcmd, 0, Tail::kHVW},
    // The description.
    {cGdescrDef, HVDescrCmd, 0, Tail::kHVW},
    {cDColonDef, HVDescrCmd, kCmdDefHidden, Tail::kHVW},
    // The display.
    {cGdispDef, HVdisp, 0, Tail::kHVP},
    {cGplotDef, HVdisp, 0, Tail::kHVP},
    {cGoverDef, HVdisp, 0, Tail::kHVP},
};

int NoEffect(std::span<void* const> pVal) {
  (void)pVal;
  return 0;
}

}  // namespace

// A failure stops the loop at once and the rows registered before it stay registered; main then
// shuts the program down instead of running with part of the table.
int HVcmds(int iFlags) {
  TraceScope sTr("hvcmds", iFlags);
  std::string cDef;
  for (const SHVCMD& c : cHVCmds) {
    try {
      // The one string is refilled for each row, so the pointer given to _cmddef below holds that
      // row's text only until the next pass. Copying and appending may both allocate, hence the
      // try around them.
      cDef = c.cDef;
      if (c.eTail == Tail::kHVP) cDef += cHVP();
      if (c.eTail == Tail::kHVW) cDef += cHVW;
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      return -1;
    }
    // Only the trace bit of iFlags gets through; its other bits are dropped. HVcmds(0) thus
    // registers gexit with kCmdDefHidden alone and gend with 0.
    if (int iRc = _cmddef(cDef.c_str(), c.pFct, (iFlags & kFlgTrace) | c.iFlags); iRc != 0)
      return iRc;
  }
  return 0;
}

int HVend(std::span<void* const> pVal) { return NoEffect(pVal); }
int HVfree(std::span<void* const> pVal) { return NoEffect(pVal); }
int HVexit(std::span<void* const> pVal) { return NoEffect(pVal); }
int HVkill(std::span<void* const> pVal) { return NoEffect(pVal); }
int HVtest(std::span<void* const> pVal) { return NoEffect(pVal); }

// Returns 0 even on failure: problems are reported through HVerrmsg only.
int HVtutor(std::span<void* const> pVal) {
  TraceScope sTr("hvtutor", CmdSwitch(pVal, kHVtutorArgCheck) != 0 ? kFlgTrace : 0);
  // With a null buffer and size 0, getcwd allocates the result itself, so it is copied and then
  // released with free.
  char* cCwd = ::getcwd(nullptr, 0);
  if (cCwd == nullptr) {
    HVerrmsg("HVtutor", -kHvErrSystem);
    return 0;
  }
  const std::string cHome(cCwd);
  std::free(cCwd);
  // A failed chdir has not moved the process, so returning before sBack exists leaves nothing to
  // restore.
  if (const char* cTut = std::getenv("HVTUT"); cTut != nullptr && ::chdir(cTut) != 0) {
    HVerrmsg("HVtutor", -kHvErrSystem);
    return 0;
  }
  // Back to the working directory on every way out, an interrupted script
  // included.
  struct Back {
    // Refers to cHome, which is declared earlier and so outlives sBack.
    const std::string& cDir;
    ~Back() {
      if (::chdir(cDir.c_str()) != 0) HVerrmsg("HVtutor", -kHvErrSystem);
    }
  } sBack{cHome};
  // The name is relative, so this test has to follow the chdir.
  if (::access("ghelp.exec", R_OK) != 0)
    HVerrmsg("HVtutor", -kHvErrTutorial);
  else
    (void)_cmddec("exec ghelp.exec", kCmdDecQuiet);
  return 0;
}

}  // namespace hv
