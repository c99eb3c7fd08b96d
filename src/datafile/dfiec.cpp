// IEC 61455 (IEC 1455) spectrum files: text records that begin with "A004".
// Record 2 holds live time, real time and the channel count, record 3 the
// start (mm/dd/yy hh:mm:ss), record 4 the energy calibration (up to four
// coefficients in fields of 15 characters, as Fortran writes them without a
// blank between), records 6 on the sample description up to the first
// record of numbers; the counts follow in records of a channel number and up
// to five counts, the first starting at channel 0.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/datafile_impl.h"
#include "util/trace.h"

namespace hv {
namespace {

using df::Fail;

bool AllNumbers(std::string_view c, int* pN = nullptr) {
  std::string_view f[16];
  const int n = df::Fields(c, f, 16);
  double d;
  for (int i = 0; i < n; ++i)
    if (!df::ToDouble(f[i], d)) return false;
  if (pN != nullptr) *pN = n;
  return n > 0;
}

}  // namespace

int DfReadIec(std::string_view cText, SDFDATA& sOut, SDFMSG& sMsg, int iFlags) {
  TraceScope sTr("datafile(DfReadIec)", iFlags);
  SDFDATA s;
  s.cFormat = "IEC 61455";
  df::LineReader r(cText);
  std::vector<std::pair<std::string_view, long>> lRec;  // record text after "A004", line
  std::string_view cLine;
  while (r.Next(cLine)) {
    if (df::Trim(cLine).empty()) continue;
    if (cLine.size() < 4 || cLine[0] != 'A' || cLine.substr(1, 2) != "00")
      return Fail(sMsg, kDfErrSyntax, r.Line(), "a record beginning with A004 expected");
    lRec.emplace_back(cLine.substr(4), r.Line());
  }
  if (lRec.size() < 5)
    return Fail(sMsg, kDfErrTruncated, r.Line(), "fewer than five header records");

  std::string_view f[4];
  double dN = 0;
  if (df::Fields(lRec[1].first, f, 3) != 3 || !df::ToDouble(f[0], s.dLive) ||
      !df::ToDouble(f[1], s.dReal) || !df::ToDouble(f[2], dN))
    return Fail(sMsg, kDfErrSyntax, lRec[1].second,
                "live time, real time and channel count expected");
  if (dN < 1 || dN > (1 << 26) || dN != static_cast<long>(dN))
    return Fail(sMsg, kDfErrRange, lRec[1].second, "channel count " + df::Num(dN));
  const std::size_t n = static_cast<std::size_t>(dN);
  {
    const std::string c(df::Trim(lRec[2].first));
    int iM = 0, iD = 0, iY = 0, iH = 0, iMin = 0, iS = 0;
    if (std::sscanf(c.c_str(), "%d/%d/%d %d:%d:%d", &iM, &iD, &iY, &iH, &iMin, &iS) == 6)
      s.cStart = df::IsoTime(iY < 70 ? 2000 + iY : iY < 100 ? 1900 + iY : iY, iM, iD, iH, iMin, iS);
    if (s.cStart.empty()) s.cNote.push_back("start time '" + c + "' not understood");
  }
  // The calibration in fields of 15 characters, blank fields left out.
  {
    const std::string_view c = lRec[3].first;
    for (std::size_t i = 0; i < c.size() && s.dCal.size() < 4; i += 15) {
      const std::string_view w = df::Trim(c.substr(i, 15));
      if (w.empty()) continue;
      double d = 0;
      if (!df::ToCalValue(w, d)) return Fail(sMsg, kDfErrNumber, lRec[3].second, std::string(w));
      s.dCal.push_back(d);
    }
  }
  // The sample description, then the first record of the counts.
  std::size_t iRec = 5;
  for (; iRec < lRec.size() && iRec < 10; ++iRec) {
    const std::string_view c = df::Trim(lRec[iRec].first);
    if (AllNumbers(c)) break;
    if (!c.empty()) df::Append(s.cSample, "; ", c);
  }
  for (; iRec < lRec.size(); ++iRec) {
    std::string_view w[1];
    double d = -1;
    if (AllNumbers(lRec[iRec].first) && df::Fields(lRec[iRec].first, w, 1) == 1 &&
        df::ToDouble(w[0], d) && d == 0 && lRec[iRec].first.find('.') == std::string_view::npos)
      break;
  }
  if (iRec == lRec.size())
    return Fail(sMsg, kDfErrNoData, r.Line(), "no record of counts from channel 0");
  long iLastLine = 0;
  for (; iRec < lRec.size(); ++iRec) {
    const auto& [c, iLine] = lRec[iRec];
    if (df::Trim(c).empty()) continue;
    std::string_view v[7];
    const int nF = df::Fields(c, v, 7);
    double dCh = -1;
    if (nF < 2 || nF > 6 || !df::ToDouble(v[0], dCh))
      return Fail(sMsg, kDfErrSyntax, iLine, "a channel number and up to five counts expected");
    if (dCh != static_cast<double>(s.dCounts.size()))
      return Fail(
          sMsg, kDfErrChannels, iLine,
          "channel " + std::to_string(s.dCounts.size()) + " expected, " + df::Num(dCh) + " there");
    for (int k = 1; k < nF; ++k) {
      double d = 0;
      if (!df::ToDouble(v[k], d)) return Fail(sMsg, kDfErrNumber, iLine, std::string(v[k]));
      s.dCounts.push_back(d);
    }
    iLastLine = iLine;
  }
  if (s.dCounts.size() < n)
    return Fail(sMsg, kDfErrTruncated, iLastLine,
                std::to_string(n) + " channels declared in line " + std::to_string(lRec[1].second) +
                    ", " + std::to_string(s.dCounts.size()) + " there");
  // The last record is filled up to five counts.
  for (std::size_t i = n; i < s.dCounts.size(); ++i)
    if (s.dCounts[i] != 0 || s.dCounts.size() - n >= 5)
      return Fail(sMsg, kDfErrChannels, iLastLine,
                  std::to_string(n) + " channels declared in line " +
                      std::to_string(lRec[1].second) + ", " + std::to_string(s.dCounts.size()) +
                      " there");
  s.dCounts.resize(n);
  if (int iRc = df::SpectrumFinish(s, sMsg, lRec[3].second, -1); iRc != 0) return iRc;
  sOut = std::move(s);
  return 0;
}

}  // namespace hv
