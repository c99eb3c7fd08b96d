// The formats of xylib: Canberra CNF and MCA spectra, and the diffraction
// and surface-analysis formats (UXD, RAW, XRDML, VAMAS, pdCIF, ...). xylib
// reads the bytes; this turns its first block into the record. For the two
// spectrum formats the counts are column 2 and the calibration comes from
// the block's "energy calib k" entries, over the channel number from 0 as
// the other spectrum formats count (xylib's own x column counts from 1);
// for the others every column is a column of the record. xylib numbers the
// channels of a CNF file from 1 (its x column is the calibration at i + 1),
// and so does the record.
#include <unistd.h>
#include <xylib/xylib.h>

#include <cmath>
#include <cstdio>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "datafile/datafile_impl.h"
#include "util/trace.h"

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

// xylib prints its warnings on standard error: they are caught here, for
// the notes, so that a read says one thing in one place.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    pTmp_ = std::tmpfile();
    if (pTmp_ != nullptr) iSaved_ = ::dup(2);
    if (iSaved_ >= 0 && ::dup2(::fileno(pTmp_), 2) < 0) {
      ::close(iSaved_);
      iSaved_ = -1;
    }
  }
  ~StderrCapture() { (void)Done(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // Puts standard error back and gives what was written meanwhile.
  std::string Done() {
    std::string c;
    if (iSaved_ >= 0) {
      std::fflush(stderr);
      (void)::dup2(iSaved_, 2);
      ::close(iSaved_);
      iSaved_ = -1;
      std::rewind(pTmp_);
      char cBuf[512];
      std::size_t n;
      while (c.size() < 4096 && (n = std::fread(cBuf, 1, sizeof cBuf, pTmp_)) > 0)
        c.append(cBuf, n);
    }
    if (pTmp_ != nullptr) std::fclose(pTmp_);
    pTmp_ = nullptr;
    return c;
  }

 private:
  std::FILE* pTmp_ = nullptr;
  int iSaved_ = -1;
};

bool Meta(const xylib::MetaData& m, const char* cKey, double& d) {
  if (!m.has_key(cKey)) return false;
  return df::ToCalValue(df::Trim(m.get(cKey)), d);
}

}  // namespace

int DfReadXylib(std::string_view cBytes, const std::string& cXyFormat, SDFDATA& sOut, SDFMSG& sMsg,
                int iFlags) {
  TraceScope sTr("datafile(DfReadXylib)", iFlags);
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
    s.iFirst = 1;
    s.dCounts.resize(static_cast<std::size_t>(nPts));
    for (int i = 0; i < nPts; ++i) s.dCounts[static_cast<std::size_t>(i)] = sY.get_value(i);
    for (int k = 0; k < 10; ++k) {
      double d = 0;
      if (!Meta(pBlk->meta, ("energy calib " + std::to_string(k)).c_str(), d)) break;
      s.dCal.push_back(d);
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

}  // namespace hv
