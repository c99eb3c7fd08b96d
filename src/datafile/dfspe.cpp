// ORTEC's ASCII spectrum file (Maestro, GammaVision: .Spe): sections that
// begin with a "$NAME:" line. Read: $SPEC_ID: (sample description),
// $DATE_MEA: (start, mm/dd/yyyy hh:mm:ss), $MEAS_TIM: (live and real time),
// $DATA: (first and last channel, then the counts), $MCA_CAL: (the number of
// coefficients, then the coefficients and the unit) and, when there is no
// $MCA_CAL:, $ENER_FIT: (offset and slope). Other sections are skipped.
#include <cstdio>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "datafile/datafile_impl.h"
#include "util/trace.h"

namespace hv {
namespace {

using df::Fail;

// The text ORTEC writes when no description was entered: no title.
constexpr std::string_view kNoSample = "No sample description was entered.";

bool IsSection(std::string_view c) { return !c.empty() && c.front() == '$'; }

int ReadDate(std::string_view c, SDFDATA& s) {
  int iM = 0, iD = 0, iY = 0, iH = 0, iMin = 0, iS = 0;
  const std::string cDate(df::Trim(c));
  if (std::sscanf(cDate.c_str(), "%d/%d/%d %d:%d:%d", &iM, &iD, &iY, &iH, &iMin, &iS) < 5)
    return -1;
  s.cStart = df::IsoTime(iY, iM, iD, iH, iMin, iS);
  return s.cStart.empty() ? -1 : 0;
}

}  // namespace

int DfReadSpe(std::string_view cText, SDFDATA& sOut, SDFMSG& sMsg, int iFlags) {
  TraceScope sTr("datafile(DfReadSpe)", iFlags);
  SDFDATA s;
  s.cFormat = "ORTEC SPE";
  df::LineReader r(cText);
  std::string_view cLine;
  bool bPending = false;  // cLine holds a section line not yet handled
  bool bData = false, bMcaCal = false;
  long iCalLine = 0;
  std::vector<double> dFit;
  long iFitLine = 0;
  for (;;) {
    if (!bPending && !r.Next(cLine)) break;
    bPending = false;
    const std::string_view cTag = df::Trim(cLine);
    if (cTag.empty() || !IsSection(cTag)) continue;
    const long iTagLine = r.Line();
    // The next line of the section that is not empty, or false at its end.
    auto Content = [&](std::string_view& cOut) {
      while (r.Next(cLine)) {
        const std::string_view c = df::Trim(cLine);
        if (IsSection(c)) {
          bPending = true;
          return false;
        }
        if (!c.empty()) {
          cOut = c;
          return true;
        }
      }
      return false;
    };
    std::string_view c;
    if (df::StartsNoCase(cTag, "$SPEC_ID:")) {
      if (Content(c) && c != kNoSample) s.cSample.assign(c);
    } else if (df::StartsNoCase(cTag, "$DATE_MEA:")) {
      if (Content(c) && ReadDate(c, s) != 0)
        return Fail(sMsg, kDfErrTime, r.Line(), std::string(c));
    } else if (df::StartsNoCase(cTag, "$MEAS_TIM:")) {
      if (!Content(c)) continue;
      std::string_view f[2];
      if (df::Fields(c, f, 2) != 2 || !df::ToDouble(f[0], s.dLive) ||
          !df::ToDouble(f[1], s.dReal) || !(s.dLive >= 0) || !(s.dReal >= 0))
        return Fail(sMsg, kDfErrTime, r.Line(), std::string(c));
    } else if (df::StartsNoCase(cTag, "$DATA:")) {
      if (bData) return Fail(sMsg, kDfErrSyntax, iTagLine, "a second $DATA:");
      bData = true;
      if (!Content(c))
        return Fail(sMsg, kDfErrTruncated, r.Line(), "no channel range after $DATA:");
      const long iRangeLine = r.Line();
      std::string_view f[2];
      double dFirst = 0, dLast = 0;
      if (df::Fields(c, f, 2) != 2 || !df::ToDouble(f[0], dFirst) || !df::ToDouble(f[1], dLast) ||
          dFirst != static_cast<long>(dFirst) || dLast != static_cast<long>(dLast))
        return Fail(sMsg, kDfErrSyntax, iRangeLine,
                    "first and last channel expected: " + std::string(c));
      if (dFirst < 0 || dLast < dFirst || dLast - dFirst >= (1 << 26))
        return Fail(sMsg, kDfErrRange, iRangeLine, std::string(c));
      s.iFirst = static_cast<long>(dFirst);
      const std::size_t n = static_cast<std::size_t>(dLast - dFirst) + 1;
      s.dCounts.reserve(n);
      // The counts: one or more a line, up to the next section.
      for (;;) {
        if (!r.Next(cLine)) {
          if (s.dCounts.size() < n)
            return Fail(sMsg, kDfErrTruncated, r.Line(),
                        std::to_string(n) + " channels declared in line " +
                            std::to_string(iRangeLine) + ", " + std::to_string(s.dCounts.size()) +
                            " there");
          break;
        }
        std::string_view cRow = df::Trim(cLine);
        if (IsSection(cRow)) {
          bPending = true;
          break;
        }
        while (!cRow.empty()) {
          std::string_view w[1];
          if (df::Fields(cRow, w, 1) == 0) break;
          double d = 0;
          if (!df::ToDouble(w[0], d)) return Fail(sMsg, kDfErrNumber, r.Line(), std::string(w[0]));
          if (s.dCounts.size() == n)
            return Fail(sMsg, kDfErrChannels, r.Line(),
                        "more than the " + std::to_string(n) + " channels declared in line " +
                            std::to_string(iRangeLine));
          s.dCounts.push_back(d);
          cRow.remove_prefix(static_cast<std::size_t>(w[0].data() + w[0].size() - cRow.data()));
        }
      }
      if (s.dCounts.size() != n)
        return Fail(sMsg, kDfErrChannels, r.Line(),
                    std::to_string(n) + " channels declared in line " + std::to_string(iRangeLine) +
                        ", " + std::to_string(s.dCounts.size()) + " there");
    } else if (df::StartsNoCase(cTag, "$MCA_CAL:")) {
      if (!Content(c)) continue;
      double dN = 0;
      if (!df::ToDouble(c, dN) || dN < 1 || dN > 10 || dN != static_cast<int>(dN))
        return Fail(sMsg, kDfErrSyntax, r.Line(),
                    "number of coefficients expected: " + std::string(c));
      if (!Content(c))
        return Fail(sMsg, kDfErrTruncated, r.Line(), "no coefficients after $MCA_CAL:");
      iCalLine = r.Line();
      std::string_view f[11];
      const int nF = df::Fields(c, f, 11);
      const int nCoef = static_cast<int>(dN);
      if (nF < nCoef)
        return Fail(sMsg, kDfErrSyntax, iCalLine, std::to_string(nCoef) + " coefficients expected");
      std::vector<double> dCal(static_cast<std::size_t>(nCoef));
      for (int k = 0; k < nCoef; ++k)
        if (!df::ToCalValue(f[k], dCal[static_cast<std::size_t>(k)]))
          return Fail(sMsg, kDfErrNumber, iCalLine, std::string(f[k]));
      if (nF > nCoef) s.cCalUnit.assign(f[nCoef]);
      s.dCal = std::move(dCal);
      bMcaCal = true;
    } else if (df::StartsNoCase(cTag, "$ENER_FIT:")) {
      if (!Content(c)) continue;
      iFitLine = r.Line();
      std::string_view f[2];
      dFit.assign(2, 0.0);
      if (df::Fields(c, f, 2) != 2 || !df::ToCalValue(f[0], dFit[0]) ||
          !df::ToCalValue(f[1], dFit[1]))
        return Fail(sMsg, kDfErrSyntax, iFitLine, "offset and slope expected: " + std::string(c));
    }
  }
  if (!bData) return Fail(sMsg, kDfErrNoData, 0, "no $DATA: section");
  if (!bMcaCal && !dFit.empty()) {
    s.dCal = std::move(dFit);
    iCalLine = iFitLine;
  }
  if (int iRc = df::SpectrumFinish(s, sMsg, iCalLine, -1); iRc != 0) return iRc;
  sOut = std::move(s);
  return 0;
}

}  // namespace hv
