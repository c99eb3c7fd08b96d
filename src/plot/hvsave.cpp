// gsave: the session written back as a plot description file. The text of
// the file last read comes first, without its P: and GDESCR: lines; then
// what the session added (polynomial fit results, the current P: lines,
// what was placed interactively), with FULL every block in processed form,
// and the stored fit data. An existing file is moved to a backup first and
// the backup is removed once the new file is written.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <string_view>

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

[[gnu::noinline]] int HvErr(int iIdx) { return -iIdx; }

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
  for (const SHVH1BLK& b : h.sBlk)
    s.Lines(HVH1BlkText(&b, iFlags));
}

void Blocks2D(SaveText& s, const SHVH2& h, int iFlags) {
  for (const SHVH2BLK& b : h.sBlk)
    s.Lines(HVH2BlkText(&b, iFlags));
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
    // Hidden as the 1D blocks are: read back, the file's own H2 lines show
    // the matrix, the processed copy is there to be used.
    for (const SHVH2& h : sHV.lH2)
      if (!h.bHidden) Blocks2D(s, h, 0);
  }
  // The stored fit data (blocks without rows write nothing).
  Blocks1D(s, sHV.sFitH1, kH1StrShown);
  Blocks1D(s, sHV.sFitH1Like, 0);
  Blocks2D(s, sHV.sFitH2, 0);
  return s.Text();
}

// The backup of cTarget: its bare name, ".", its extension and ".hvbackup",
// in the working directory.
std::string BackupName(const std::string& cTarget) {
  std::string cDev, cDir, cName, cExt;
  (void)strsfn(cTarget, cDev, cDir, cName, cExt);
  return cName + "." + cExt + ".hvbackup";
}

int SysFail(const std::string& cSubject) {
  HVerrmsg(cSubject, HvErr(kHvErrSystem));
  return HvErr(kHvErrSystem);
}

int Save(const char* cDsn, bool bFull, int iFlags) {
  TraceScope sTr("hvsave", iFlags);
  std::string cTarget(TrimBlanks(cDsn != nullptr ? cDsn : ""));
  if (cTarget.empty() && !sHV.sFile.bData) cTarget = sHV.sFile.cPath;
  if (cTarget.empty()) {
    HVerrmsg("hvsave", HvErr(kHvErrNoFile));
    return HvErr(kHvErrNoFile);
  }
  struct stat sSt {};
  const bool bExists = ::stat(cTarget.c_str(), &sSt) == 0;
  if (bExists && S_ISDIR(sSt.st_mode)) {
    errno = EISDIR;
    return SysFail(cTarget);
  }
  // Built before anything is moved: a text that cannot be made, or an empty
  // one, leaves the file where it is.
  const std::string cText = Build(bFull);
  if (cText.empty()) return 0;

  std::string cBackup;
  if (bExists) {
    cBackup = BackupName(cTarget);
    if (::access(cBackup.c_str(), F_OK) == 0) {
      HVerrmsg(cBackup, HvErr(kHvErrBackup));
      return HvErr(kHvErrBackup);
    }
    if (MoveFile(cTarget.c_str(), cBackup.c_str()) != 0) return SysFail(cTarget);
  }
  if (umem2txt(cText, cTarget.c_str()) != 0) return SysFail(cTarget);  // the backup stays
  if (!cBackup.empty() && ::unlink(cBackup.c_str()) != 0) return SysFail(cBackup);
  return 0;
}

}  // namespace

int HVsave(std::span<void* const> pVal) {
  const int iFlags = CmdSwitch(pVal, kSaveArgCheck) != 0 ? kFlgTrace : 0;
  try {
    (void)Save(CmdText(pVal, kSaveArgDsn), CmdSwitch(pVal, kSaveArgFull) != 0, iFlags);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    HVerrmsg("hvsave", HvErr(kHvErrSystem));
  }
  return 0;
}

}  // namespace hv
