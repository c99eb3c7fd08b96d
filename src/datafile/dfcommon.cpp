// The data file module's message table, the checks every spectrum passes,
// time texts, the dispatch from a sniffed kind to its reader, and the layout
// of column records.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>

#include "datafile/datafile.h"
#include "datafile/datafile_impl.h"
#include "util/numfmt.h"
#include "util/trace.h"

namespace hv {
namespace {

constexpr const char* cMsg[] = {
    "unknown error",
    "run time system error",
    "unknown binary file format",
    "file ends too early",
    "syntax error",
    "channel count disagrees with the data",
    "energy calibration is not finite",
    "no data",
    "not a number",
    "number of values differs from the first row",
    "XML error",
    "not readable by xylib",
    "invalid time",
    "value out of range",
    "invalid COLUMNS list",
};
static_assert(std::size(cMsg) == kDfErrCount);

}  // namespace

const char* DfMsgTable(int iRc) {
  const long i = -static_cast<long>(iRc);
  return i > 0 && i < static_cast<long>(std::size(cMsg)) ? cMsg[i] : cMsg[0];
}

std::string DfMsgText(int iRc, const SDFMSG& sMsg, std::string_view cFile) {
  std::string c(cFile);
  if (sMsg.iLine > 0) {
    c += ", line " + std::to_string(sMsg.iLine);
  } else if (sMsg.iByte >= 0) {
    c += ", byte " + std::to_string(sMsg.iByte);
  }
  c += ": ";
  c += DfMsgTable(iRc);
  if (!sMsg.cDetail.empty()) c += " (" + sMsg.cDetail + ")";
  return c;
}

namespace df {

std::string Num(double d) {
  char c[kFmtGExactMax + 1];
  return std::string(c, FmtGExact(c, d));
}

int SpectrumFinish(SDFDATA& s, SDFMSG& sMsg, long iCalLine, long iCalByte) {
  s.bSpectrum = true;
  if (s.dCounts.empty()) return Fail(sMsg, kDfErrNoData, 0, "no channels");
  for (std::size_t i = 0; i < s.dCounts.size(); ++i)
    if (!std::isfinite(s.dCounts[i]) || s.dCounts[i] < 0) {
      return Fail(sMsg, kDfErrRange, 0,
                  "channel " + std::to_string(s.iFirst + static_cast<long>(i)) + " holds " +
                      Num(s.dCounts[i]));
    }
  for (double d : s.dCal)
    if (!std::isfinite(d)) {
      std::string c;
      for (double e : s.dCal) Append(c, " ", Num(e));
      sMsg.iLine = iCalLine;
      sMsg.iByte = iCalByte;
      sMsg.cDetail = c;
      return Err(kDfErrCalibration);
    }
  if (s.cCalUnit.empty()) s.cCalUnit = "keV";
  if (s.dCal.empty()) {
    s.cNote.push_back("no energy calibration: x is the channel number");
    return 0;
  }
  std::string cCal;
  for (double e : s.dCal) Append(cCal, " ", Num(e));
  while (!s.dCal.empty() && s.dCal.back() == 0) s.dCal.pop_back();
  // Usable when the energy rises over the channels, edges included.
  auto E = [&s](double c) {
    double e = 0;
    for (std::size_t k = s.dCal.size(); k-- > 0;) e = e * c + s.dCal[k];
    return e;
  };
  const double c0 = static_cast<double>(s.iFirst) - 0.5;
  double ePrev = E(c0);
  bool bRises = !s.dCal.empty() && std::isfinite(ePrev);
  for (std::size_t i = 1; bRises && i <= s.dCounts.size(); ++i) {
    const double e = E(c0 + static_cast<double>(i));
    bRises = std::isfinite(e) && e > ePrev;
    ePrev = e;
  }
  if (!bRises) {
    s.cNote.push_back("energy calibration " + cCal +
                      " not usable (the energy does not rise with the channel): x is the channel "
                      "number");
    s.dCal.clear();
  }
  return 0;
}

std::string IsoTime(int iYear, int iMonth, int iDay, int iHour, int iMin, double dSec) {
  if (iYear < 1900 || iYear > 9999 || iMonth < 1 || iMonth > 12 || iDay < 1 || iDay > 31 ||
      iHour < 0 || iHour > 23 || iMin < 0 || iMin > 59 || !(dSec >= 0 && dSec < 61))
    return {};
  char c[32];
  std::snprintf(c, sizeof c, "%04d-%02d-%02dT%02d:%02d:%02d", iYear, iMonth, iDay, iHour, iMin,
                static_cast<int>(dSec));
  return c;
}

bool IsoDuration(std::string_view c, double& dSec) {
  c = Trim(c);
  if (c.empty() || (c.front() != 'P' && c.front() != 'p')) return false;
  c.remove_prefix(1);
  double dSum = 0;
  bool bTime = false, bAny = false;
  while (!c.empty()) {
    if (c.front() == 'T' || c.front() == 't') {
      if (bTime) return false;
      bTime = true;
      c.remove_prefix(1);
      continue;
    }
    std::size_t i = 0;
    while (i < c.size() && ((c[i] >= '0' && c[i] <= '9') || c[i] == '.' || c[i] == ',')) ++i;
    if (i == 0 || i == c.size()) return false;
    std::string cNum(c.substr(0, i));
    for (char& ch : cNum)
      if (ch == ',') ch = '.';
    double d = 0;
    if (!ToDouble(cNum, d)) return false;
    const char u = c[i];
    c.remove_prefix(i + 1);
    double f = 0;
    if (!bTime && (u == 'W' || u == 'w'))
      f = 7 * 86400.0;
    else if (!bTime && (u == 'D' || u == 'd'))
      f = 86400.0;
    else if (bTime && (u == 'H' || u == 'h'))
      f = 3600.0;
    else if (bTime && (u == 'M' || u == 'm'))
      f = 60.0;
    else if (bTime && (u == 'S' || u == 's'))
      f = 1.0;
    else
      return false;
    dSum += d * f;
    bAny = true;
  }
  if (!bAny || !std::isfinite(dSum)) return false;
  dSec = dSum;
  return true;
}

}  // namespace df

int DfRead(std::string_view cBytes, const SDFKIND& sKind, SDFDATA& sOut, SDFMSG& sMsg, int iFlags) {
  TraceScope sTr("datafile(DfRead)", iFlags);
  SDFDATA sNew;
  sMsg = SDFMSG{};
  int iRc = 0;
  try {
    switch (sKind.eFormat) {
      case DfFormat::kSpe:
        iRc = DfReadSpe(cBytes, sNew, sMsg, iFlags);
        break;
      case DfFormat::kChn:
        iRc = DfReadChn(cBytes, sNew, sMsg, iFlags);
        break;
      case DfFormat::kN42:
        iRc = DfReadN42(cBytes, sNew, sMsg, iFlags);
        break;
      case DfFormat::kIec:
        iRc = DfReadIec(cBytes, sNew, sMsg, iFlags);
        break;
      case DfFormat::kXylib:
        iRc = DfReadXylib(cBytes, sKind.cXylib, sNew, sMsg, iFlags);
        break;
      case DfFormat::kColumns:
        iRc = DfReadColumns(cBytes, sNew, sMsg, iFlags);
        break;
      case DfFormat::kBinary:
        iRc = df::FailAt(sMsg, kDfErrBinary, 0);
        break;
      case DfFormat::kNone:
        iRc = df::Err(kDfErrUnknown);
        break;
    }
  } catch (const std::bad_alloc&) {
    sMsg = SDFMSG{};
    iRc = df::Err(kDfErrSystem);
  }
  if (iRc != 0) return iRc;
  sNew.eFormat = sKind.eFormat;
  sOut = std::move(sNew);
  return 0;
}

int DfLayout(const SDFDATA& sData, std::string_view cRoles, SDFLAYOUT& sOut, SDFMSG& sMsg,
             int iFlags) {
  TraceScope sTr("datafile(DfLayout)", iFlags);
  const int nCol = static_cast<int>(sData.dCol.size());
  SDFLAYOUT s;
  cRoles = df::Trim(cRoles);
  if (cRoles.empty()) {
    if (nCol == 0) return df::Fail(sMsg, kDfErrNoData, 0);
    if (nCol == 1) {
      s.lBlk.push_back({0, -1});
    } else {
      s.iX = 0;
      if (nCol == 3) {
        s.lBlk.push_back({1, 2});
      } else {
        for (int i = 1; i < nCol; ++i) s.lBlk.push_back({i, -1});
      }
    }
    sOut = std::move(s);
    return 0;
  }
  int iCol = 0;
  std::size_t i = 0;
  while (i < cRoles.size()) {
    while (i < cRoles.size() && (df::IsSpace(cRoles[i]) || cRoles[i] == ',')) ++i;
    if (i == cRoles.size()) break;
    std::size_t j = i;
    while (j < cRoles.size() && !df::IsSpace(cRoles[j]) && cRoles[j] != ',') ++j;
    const std::string_view w = cRoles.substr(i, j - i);
    i = j;
    auto Bad = [&](const std::string& cWhy) {
      return df::Fail(sMsg, kDfErrColumns, 0, std::string(w) + ": " + cWhy);
    };
    if (iCol >= nCol) return Bad("the file has " + std::to_string(nCol) + " column(s)");
    if (w == "x" || w == "X") {
      if (s.iX >= 0) return Bad("a second x column");
      s.iX = iCol;
    } else if (w == "y" || w == "Y") {
      s.lBlk.push_back({iCol, -1});
    } else if (w == "d" || w == "D") {
      if (s.lBlk.empty() || s.lBlk.back().iD >= 0) return Bad("no y column before it");
      s.lBlk.back().iD = iCol;
    } else if (w != "-") {
      return Bad("x, y, d or - expected");
    }
    ++iCol;
  }
  if (s.lBlk.empty()) return df::Fail(sMsg, kDfErrColumns, 0, "no y column");
  sOut = std::move(s);
  return 0;
}

}  // namespace hv
