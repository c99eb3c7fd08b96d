// gsave: the session written back as a plot description file. The text of
// the file last read comes first, without its P: and GDESCR: lines; then
// what the session added (polynomial fit results, the current P: lines,
// what was placed interactively), with FULL every block in processed form,
// and the stored fit data. An existing file gets a backup first, which is
// removed once the new file is in its place.
#include "plot/hvsave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/cmd.h"
#include "plot/hvcmd.h"
#include "plot/hvdataread.h"
#include "plot/hvdescr.h"
#include "plot/hvelmnt.h"
#include "plot/hverrmsg.h"
#include "plot/hvh1.h"
#include "plot/hvh1disp.h"
#include "plot/hvh2.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"
#include "plot/hvtext.h"
#include "util/files.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

enum : std::size_t { kSaveArgDsn, kSaveArgFull, kSaveArgCheck };

// The text being built: lines separated by zero bytes, as the writer takes
// a loaded text.
class SaveText {
 public:
  // One line (without its line end).
  void Line(std::string_view c) {
    c_.append(c);
    c_ += '\0';
  }
  // Lines separated by "\n" (a last line end is optional).
  void Lines(std::string_view c) {
    while (!c.empty()) {
      const std::size_t i = c.find('\n');
      Line(c.substr(0, i));
      if (i == std::string_view::npos) break;
      c.remove_prefix(i + 1);
    }
  }
  // The text of a builder that gives its length for a null buffer and fills
  // a buffer of that length (and its zero byte) otherwise.
  template <typename F>
  void Built(F fBuild) {
    const long n = fBuild(nullptr);
    if (n <= 0) return;
    std::string c(static_cast<std::size_t>(n) + 1, '\0');
    (void)fBuild(c.data());
    c.resize(static_cast<std::size_t>(n));
    Lines(c);
  }
  const std::string& Text() const { return c_; }

 private:
  std::string c_;
};

bool IsReplacedLine(std::string_view c) {
  c = TrimBlanks(c);
  auto bStarts = [c](std::string_view cTag) {
    return c.size() >= cTag.size() && EqualNoCase(c.substr(0, cTag.size()), cTag);
  };
  return bStarts("P:") || bStarts("GDESCR:");
}

void Blocks1D(SaveText& s, const SHVH1& h, int iFlags) {
  for (const SHVH1BLK& b : h.sBlk) s.Lines(HVH1BlkText(&b, iFlags));
}

void Blocks2D(SaveText& s, const SHVH2& h, int iFlags) {
  for (const SHVH2BLK& b : h.sBlk) s.Lines(HVH2BlkText(&b, iFlags));
}

// The processed copies of the shown 2D blocks, as hidden blocks that read
// back to the same grid: each is named after its node with ".full" (an
// arithmetic operator or a ")" in the name made "_", a number added when
// that name is taken), so that no name of the file's own blocks, which
// arithmetic blocks look up, becomes ambiguous.
void Copies2D(SaveText& s) {
  std::vector<std::string> lTaken;
  for (const SHVH2& h : sHV.lH2) lTaken.push_back(h.cName);
  auto Taken = [&lTaken](std::string_view c) {
    return std::any_of(lTaken.begin(), lTaken.end(),
                       [c](const std::string& t) { return EqualNoCase(t, c); });
  };
  for (const SHVH2& h : sHV.lH2) {
    if (h.bHidden) continue;
    std::string cBase = h.cName;
    for (char& c : cBase)
      if (std::string_view("+-*/)").find(c) != std::string_view::npos) c = '_';
    cBase += ".full";
    for (const SHVH2BLK& b : h.sBlk) {
      std::string cName = cBase;
      for (int k = 2; Taken(cName); ++k) cName = cBase + "." + std::to_string(k);
      lTaken.push_back(cName);
      s.Lines(HVH2BlkNamedText(&b, cName, 0));
    }
  }
}

// The text to save, in its fixed order.
std::string Build(bool bFull) {
  SaveText s;
  // A session read from a data file is the plot file that stands for it.
  const std::string cData = HVDataPlotText(0);
  const std::string_view cFile = sHV.sFile.bData ? std::string_view(cData) : sHV.sFile.sTxt.View();
  if (!cFile.empty())
    for (const STXTLINE& l : TxtLines(cFile))
      if (!IsReplacedLine(l.cText)) s.Line(l.cText);
  for (const SHVH1& h : sHV.lH1)
    for (const SHVH1BLK& b : h.sBlk)
      s.Built([&](char* c) { return HVH1BlkFitStr(&b, c, kH1FitStrComment); });
  // The current set once a display has merged it; before that, since the
  // read, it holds nothing of this file, and the file's own set is saved.
  const SHVPAR* pSet = sHV.bShown ? sHV.pPar.get() : sHV.pParFile.get();
  if (pSet != nullptr) {
    const SHVPAR* p = pSet;
    s.Built([p](char* c) {
      if (c != nullptr) *c = '\0';  // HVPStr appends to the text there
      return HVPStr(p, c, 0);
    });
  }
  // What was placed in the session: the file's own W:, E: and GDESCR: lines
  // are already in its text (or, for the description, replaced by this).
  bool bReset = false;
  for (const SHVW& w : sHV.lW) {
    if ((w.iFlags & (kHvWAdded | kHvWFixed)) != (kHvWAdded | kHvWFixed)) continue;
    if (!bReset) s.Line(cHVWResetLine);
    bReset = true;
    s.Built([&w](char* c) { return HVWStr(&w, c, 0); });
  }
  for (const SHVE& e : sHV.lE)
    if (e.iFlags & kHvEAdded) s.Built([&e](char* c) { return HVEStr(&e, c, 0); });
  s.Built([](char* c) { return HVPosStrAll(c, 0); });
  if (sHV.pDescr) {
    const SHVDESCR* pD = sHV.pDescr.get();
    s.Built([pD](char* c) { return HVDescrStr(pD, c, 0); });
  }
  if (bFull) {
    for (const SHVH1& h : sHV.lH1) Blocks1D(s, h, 0);
    // Hidden: read back, the file's own H2 lines show the matrix, the
    // processed copy is there to be used.
    Copies2D(s);
  }
  // The stored fit data (blocks without rows write nothing).
  Blocks1D(s, sHV.sFitH1, kH1StrShown);
  Blocks1D(s, sHV.sFitH1Like, 0);
  Blocks2D(s, sHV.sFitH2, kH2StrShown);  // shown in the session, so shown when read back
  return s.Text();
}

// The backup of cTarget: its bare name, ".", its extension and ".hvbackup",
// in the working directory.
std::string BackupName(const std::string& cTarget) {
  std::string cDev, cDir, cName, cExt;
  (void)strsfn(cTarget, cDev, cDir, cName, cExt);
  return cName + "." + cExt + ".hvbackup";
}

[[nodiscard]] int SysFail(const std::string& cSubject) {
  HVerrmsg(cSubject, HvErr(kHvErrSystem));
  return HvErr(kHvErrSystem);
}

}  // namespace

// The file being replaced gets its backup as a second name (a copy across
// file systems) and stays in place until the new contents are whole; a file
// its owner may not write is refused before anything is made.
int HVSaveText(const std::string& cTarget, std::string_view cText, const char* cLabel, int iFlags) {
  TraceScope sTr("hvsave(HVSaveText)", iFlags);
  const auto Fail = [cLabel](const std::string& cFile, int iIdx) {
    if (cLabel == nullptr) {
      HVerrmsg(cFile, HvErr(iIdx));
    } else {
      HVerrmsg(cLabel, HvErr(iIdx));
      std::fprintf(stderr, "    File %s\n", cFile.c_str());
    }
    return HvErr(iIdx);
  };
  SafeFile sOut;
  if (sOut.Open(cTarget.c_str(), iFlags) != 0) return Fail(cTarget, kHvErrSystem);
  std::string cBackup;
  if (sOut.Replaces()) {
    cBackup = BackupName(cTarget);
    struct stat sSt {};
    if (::lstat(cBackup.c_str(), &sSt) == 0) return Fail(cBackup, kHvErrBackup);
    // Made in the working directory: where it cannot be, that is the cause.
    if (LinkOrCopy(sOut.Target().c_str(), cBackup.c_str(), iFlags) != 0)
      return Fail(cBackup, kHvErrSystem);
  }
  if (TxtWrite(sOut, cText, TxtPackOf(cTarget), iFlags) != 0 || sOut.Commit(iFlags) != 0) {
    const int iRc = Fail(cTarget, kHvErrSystem);
    if (!cBackup.empty())  // it stays, and blocks the next write until it is seen to
      std::fprintf(stderr, "<I> %s: %s was not replaced; the old file is also kept in %s\n",
                   cLabel != nullptr ? cLabel : "hvsave", cTarget.c_str(), cBackup.c_str());
    return iRc;
  }
  if (!cBackup.empty() && ::unlink(cBackup.c_str()) != 0) return Fail(cBackup, kHvErrSystem);
  return 0;
}

namespace {

[[nodiscard]] int Save(const char* cDsn, bool bFull, int iFlags) {
  TraceScope sTr("hvsave", iFlags);
  std::string cTarget(TrimBlanks(cDsn != nullptr ? cDsn : ""));
  if (cTarget.empty() && !sHV.sFile.bData) cTarget = sHV.sFile.cPath;
  if (cTarget.empty()) {
    HVerrmsg("hvsave", HvErr(kHvErrNoFile));
    return HvErr(kHvErrNoFile);
  }
  struct stat sSt {};
  if (::stat(cTarget.c_str(), &sSt) == 0 && CheckRegularOutput(cTarget.c_str()) != 0)
    return SysFail(cTarget);
  // Built before anything is written: a text that cannot be made, or an
  // empty one, leaves the file as it is.
  const std::string cText = Build(bFull);
  if (cText.empty()) return 0;
  return HVSaveText(cTarget, cText, nullptr, iFlags);
}

}  // namespace

int HVsave(std::span<void* const> pVal) {
  const int iFlags = CmdSwitch(pVal, kSaveArgCheck) != 0 ? kFlgTrace : 0;
  // Save has reported what failed.
  (void)Save(CmdText(pVal, kSaveArgDsn), CmdSwitch(pVal, kSaveArgFull) != 0, iFlags);
  return 0;
}

}  // namespace hv
