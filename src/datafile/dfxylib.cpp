// The formats of xylib: Canberra CNF and MCA spectra, and the diffraction
// and surface-analysis formats (UXD, RAW, XRDML, VAMAS, pdCIF, ...). xylib
// reads the bytes; this turns its first block into the record. For the two
// spectrum formats the counts are column 2 and the calibration comes from
// the block's "energy calib k" entries, over the channel number from 0 as
// the other spectrum formats count (xylib's own x column counts from 1);
// for the others every column is a column of the record. xylib numbers the
// channels of a CNF file from 1 (its x column is the calibration at i + 1),
// and so does the record.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xylib/xylib.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "datafile/datafile_impl.h"
#include "util/files.h"
#include "util/spawn.h"
#include "util/trace.h"

// Present in a sanitized build only.
extern "C" void __sanitizer_set_death_callback(void (*)()) __attribute__((weak));

namespace hv {
namespace {

using df::Fail;

// "Sun, 2014-01-12 15:12:28" and other texts ending in a date and a time.
std::string Start(const std::string& c) {
  const std::size_t i = c.find_first_of("0123456789");
  if (i == std::string::npos) return {};
  int iY = 0, iMo = 0, iD = 0, iH = 0, iMin = 0, iS = 0;
  if (std::sscanf(c.c_str() + i, "%d-%d-%d %d:%d:%d", &iY, &iMo, &iD, &iH, &iMin, &iS) != 6)
    return {};
  return df::IsoTime(iY, iMo, iD, iH, iMin, iS);
}

// xylib prints its warnings through the C stream stderr: the stream is
// pointed at a temporary file meanwhile and what it got becomes notes, so
// that a read says one thing in one place. Descriptor 2 is left alone, so a
// sanitizer's report still reaches the terminal.
class StderrCapture {
 public:
  StderrCapture() : pOld_(stderr) {
    std::fflush(stderr);
    pTmp_ = std::tmpfile();
    if (pTmp_ != nullptr) stderr = pTmp_;
  }
  ~StderrCapture() { (void)Done(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // Puts the stream back and gives what was written meanwhile.
  std::string Done() {
    std::string c;
    if (pTmp_ == nullptr) return c;
    stderr = pOld_;
    std::rewind(pTmp_);
    char cBuf[512];
    std::size_t n;
    while (c.size() < 4096 && (n = std::fread(cBuf, 1, sizeof cBuf, pTmp_)) > 0) c.append(cBuf, n);
    std::fclose(pTmp_);
    pTmp_ = nullptr;
    return c;
  }

 private:
  std::FILE* pOld_;
  std::FILE* pTmp_ = nullptr;
};

bool Meta(const xylib::MetaData& m, const char* cKey, double& d) {
  if (!m.has_key(cKey)) return false;
  return df::ToCalValue(df::Trim(m.get(cKey)), d);
}

// The read itself, in the child process.
int ReadHere(std::string_view cBytes, const std::string& cXyFormat, SDFDATA& sOut, SDFMSG& sMsg) {
  const auto* pFmt =
      static_cast<const xylib::FormatInfo*>(xylib_get_format_by_name(cXyFormat.c_str()));
  if (pFmt == nullptr) return Fail(sMsg, kDfErrXylib, 0, "no format " + cXyFormat);
  // The data set made here and owned from the start: xylib's own loaders
  // lose it when the file is refused.
  std::unique_ptr<xylib::DataSet> pSet(pFmt->ctor());
  std::string cWarn;
  {
    std::istringstream sIn(std::string(cBytes), std::ios::in | std::ios::binary);
    StderrCapture sCap;
    try {
      pSet->load_data(sIn, "");
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      return Fail(sMsg, kDfErrXylib, 0, std::string(pFmt->desc) + ": " + e.what());
    }
    cWarn = sCap.Done();
  }
  if (pSet->get_block_count() < 1)
    return Fail(sMsg, kDfErrNoData, 0, std::string(pFmt->desc) + ": no block");
  SDFDATA s;
  s.cFormat = std::string(pFmt->desc) + " (xylib)";
  for (std::string_view c(cWarn); !c.empty();) {
    const std::size_t i = c.find('\n');
    const std::string_view w = df::Trim(c.substr(0, i));
    if (!w.empty()) s.cNote.push_back("xylib: " + std::string(w));
    if (i == std::string_view::npos) break;
    c.remove_prefix(i + 1);
  }
  if (pSet->get_block_count() > 1)
    s.cNote.push_back(std::to_string(pSet->get_block_count()) +
                      " blocks in the file: the first read");
  const xylib::Block* pBlk = pSet->get_block(0);
  const int nPts = pBlk->get_point_count();
  const int nCol = pBlk->get_column_count();
  if (nPts < 1 || nCol < 1)
    return Fail(sMsg, kDfErrNoData, 0, std::string(pFmt->desc) + ": no points");
  const bool bSpectrum = cXyFormat == "canberra_cnf" || cXyFormat == "canberra_mca";
  if (bSpectrum) {
    if (nCol < 2) return Fail(sMsg, kDfErrNoData, 0, "no counts column");
    const xylib::Column& sY = pBlk->get_column(2);
    // xylib's x column tells where it starts counting: at the calibration of
    // channel 1 for CNF.
    s.iFirst = cXyFormat == "canberra_cnf" ? 1 : 0;
    s.dCounts.resize(static_cast<std::size_t>(nPts));
    for (int i = 0; i < nPts; ++i) s.dCounts[static_cast<std::size_t>(i)] = sY.get_value(i);
    for (int k = 0; k < 10; ++k) {
      double d = 0;
      if (!Meta(pBlk->meta, ("energy calib " + std::to_string(k)).c_str(), d)) break;
      s.dCal.push_back(d);
    }
    if (s.dCal.size() >= 2) {
      auto E = [&s](double c) {
        double e = 0;
        for (std::size_t k = s.dCal.size(); k-- > 0;) e = e * c + s.dCal[k];
        return e;
      };
      const double x0 = pBlk->get_column(1).get_value(0);
      s.iFirst = std::fabs(x0 - E(1)) < std::fabs(x0 - E(0)) ? 1 : 0;
    }
    double d = 0;
    if (Meta(pBlk->meta, "live time (s)", d)) s.dLive = d;
    if (Meta(pBlk->meta, "real time (s)", d)) s.dReal = d;
    for (const char* cKey : {"date and time", "date_time"})
      if (pBlk->meta.has_key(cKey)) s.cStart = Start(pBlk->meta.get(cKey));
    for (const char* cKey : {"sample title", "sample id", "sample"})
      if (s.cSample.empty() && pBlk->meta.has_key(cKey)) s.cSample = df::Trim(pBlk->meta.get(cKey));
    if (int iRc = df::SpectrumFinish(s, sMsg, 0, -1); iRc != 0) return iRc;
  } else {
    for (int c = 1; c <= nCol; ++c) {
      const xylib::Column& sC = pBlk->get_column(c);
      std::vector<double> d(static_cast<std::size_t>(nPts));
      for (int i = 0; i < nPts; ++i) {
        const double v = sC.get_value(i);
        d[static_cast<std::size_t>(i)] = std::isfinite(v) ? v : kDfMissing;
      }
      s.dCol.push_back(std::move(d));
      s.cColName.push_back(sC.get_name());
    }
    for (const char* cKey : {"sample id", "sample identification", "SampleIdent", "sample"})
      if (s.cSample.empty() && pBlk->meta.has_key(cKey)) s.cSample = df::Trim(pBlk->meta.get(cKey));
  }
  sOut = std::move(s);
  return 0;
}

// What the child ends with when a sanitizer has found a fault in xylib.
constexpr int kChildDied = 70;
[[noreturn]] void ChildDied() { ::_exit(kChildDied); }

// The record and the status through the pipe: sizes and numbers in the
// machine's own form (the child is this program).
class Packer {
 public:
  void Num(double d) { Raw(&d, sizeof d); }
  void Int(long i) { Raw(&i, sizeof i); }
  void Text(const std::string& c) {
    Int(static_cast<long>(c.size()));
    c_ += c;
  }
  void Nums(const std::vector<double>& d) {
    Int(static_cast<long>(d.size()));
    Raw(d.data(), d.size() * sizeof(double));
  }
  void Texts(const std::vector<std::string>& l) {
    Int(static_cast<long>(l.size()));
    for (const std::string& c : l) Text(c);
  }
  const std::string& Bytes() const { return c_; }

 private:
  void Raw(const void* p, std::size_t n) { c_.append(static_cast<const char*>(p), n); }
  std::string c_;
};

class Unpacker {
 public:
  explicit Unpacker(std::string_view c) : c_(c) {}
  bool Ok() const { return bOk_; }
  double Num() {
    double d = 0;
    Raw(&d, sizeof d);
    return d;
  }
  long Int() {
    long i = 0;
    Raw(&i, sizeof i);
    return i;
  }
  std::string Text() {
    const long n = Int();
    if (n < 0 || static_cast<std::size_t>(n) > c_.size()) {
      bOk_ = false;
      return {};
    }
    std::string c(c_.substr(0, static_cast<std::size_t>(n)));
    c_.remove_prefix(static_cast<std::size_t>(n));
    return c;
  }
  std::vector<double> Nums() {
    const long n = Int();
    if (n < 0 || static_cast<std::size_t>(n) > c_.size() / sizeof(double)) {
      bOk_ = false;
      return {};
    }
    std::vector<double> d(static_cast<std::size_t>(n));
    Raw(d.data(), d.size() * sizeof(double));
    return d;
  }
  std::vector<std::string> Texts() {
    const long n = Int();
    std::vector<std::string> l;
    if (n < 0 || static_cast<std::size_t>(n) > c_.size()) {
      bOk_ = false;
      return l;
    }
    for (long i = 0; i < n && bOk_; ++i) l.push_back(Text());
    return l;
  }

 private:
  void Raw(void* p, std::size_t n) {
    if (n > c_.size()) {
      bOk_ = false;
      return;
    }
    if (n > 0) std::memcpy(p, c_.data(), n);
    c_.remove_prefix(n);
  }
  std::string_view c_;
  bool bOk_ = true;
};

std::string Pack(int iRc, const SDFDATA& s, const SDFMSG& m) {
  Packer p;
  p.Int(iRc);
  p.Int(m.iLine);
  p.Int(m.iByte);
  p.Text(m.cDetail);
  p.Text(s.cFormat);
  p.Int(s.bSpectrum ? 1 : 0);
  p.Nums(s.dCounts);
  p.Int(s.iFirst);
  p.Nums(s.dCal);
  p.Text(s.cCalUnit);
  p.Num(s.dLive);
  p.Num(s.dReal);
  p.Text(s.cStart);
  p.Text(s.cSample);
  p.Texts(s.cColName);
  p.Int(static_cast<long>(s.dCol.size()));
  for (const auto& d : s.dCol) p.Nums(d);
  p.Texts(s.cNote);
  return p.Bytes();
}

bool Unpack(std::string_view c, int& iRc, SDFDATA& s, SDFMSG& m) {
  Unpacker u(c);
  iRc = static_cast<int>(u.Int());
  m.iLine = u.Int();
  m.iByte = u.Int();
  m.cDetail = u.Text();
  s.cFormat = u.Text();
  s.bSpectrum = u.Int() != 0;
  s.dCounts = u.Nums();
  s.iFirst = u.Int();
  s.dCal = u.Nums();
  s.cCalUnit = u.Text();
  s.dLive = u.Num();
  s.dReal = u.Num();
  s.cStart = u.Text();
  s.cSample = u.Text();
  s.cColName = u.Texts();
  const long nCol = u.Int();
  if (nCol < 0 || static_cast<std::size_t>(nCol) > c.size()) return false;
  for (long k = 0; k < nCol && u.Ok(); ++k) s.dCol.push_back(u.Nums());
  s.cNote = u.Texts();
  return u.Ok() && iRc <= 0 && iRc > -kDfErrCount;
}

}  // namespace

// xylib follows the offsets and counts a file gives without checking them
// against the file, so a corrupt file can make it read far past its data;
// it runs in a child process (for at most a minute), so that such a file is
// refused and the session goes on.
int DfReadXylib(std::string_view cBytes, const std::string& cXyFormat, SDFDATA& sOut, SDFMSG& sMsg,
                int iFlags) {
  TraceScope sTr("datafile(DfReadXylib)", iFlags);
  UniqueFd sRead, sWrite;
  if (MakePipe(sRead, sWrite) != 0) return Fail(sMsg, kDfErrSystem, 0, std::strerror(errno));
  std::fflush(nullptr);
  const pid_t iPid = ::fork();
  if (iPid < 0) return Fail(sMsg, kDfErrSystem, 0, std::strerror(errno));
  if (iPid == 0) {
    sRead.Reset();
    ::alarm(60);
    // A crash here is the parent's to report: a sanitizer's report and a
    // fuzzer's death callback belong to the parent process.
    if (&__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(ChildDied);
    if (UniqueFd sNull(::open("/dev/null", O_WRONLY | O_CLOEXEC)); sNull.Get() >= 0)
      (void)::dup2(sNull.Get(), 2);
    std::string c;
    try {
      SDFDATA s;
      SDFMSG m;
      const int iRc = ReadHere(cBytes, cXyFormat, s, m);
      c = Pack(iRc, s, m);
    } catch (...) {
      c = Pack(df::Err(kDfErrSystem), SDFDATA{}, SDFMSG{});
    }
    ::_exit(WriteAll(sWrite.Get(), c) == 0 ? 0 : 1);
  }
  sWrite.Reset();
  std::string c;
  std::vector<char> cBuf(1 << 16);
  for (;;) {
    const ssize_t n = ::read(sRead.Get(), cBuf.data(), cBuf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    c.append(cBuf.data(), static_cast<std::size_t>(n));
  }
  int iStatus = 0;
  while (::waitpid(iPid, &iStatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(iStatus))
    return Fail(sMsg, kDfErrXylib, 0,
                "xylib ended with signal " + std::to_string(WTERMSIG(iStatus)) + " (" +
                    ::strsignal(WTERMSIG(iStatus)) + ") on it");
  if (WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == kChildDied)
    return Fail(sMsg, kDfErrXylib, 0, "xylib failed on it with a memory error");
  SDFDATA s;
  int iRc = 0;
  if (!WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0 || !Unpack(c, iRc, s, sMsg))
    return Fail(sMsg, kDfErrXylib, 0, "no result from xylib's process");
  if (iRc != 0) return iRc;
  sOut = std::move(s);
  return 0;
}

}  // namespace hv
