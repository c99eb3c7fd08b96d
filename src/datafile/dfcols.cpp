// Column files: numbers separated by blanks or tabs, or by commas (when the
// first row has one), optional "#" comment lines and blank lines, and an
// optional header line of column names before the first row. Every row has
// as many values as the first; "--", "nan" and "inf" are missing values, as
// in the rows of a plot file, and so is an empty field between commas.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/datafile_impl.h"
#include "util/trace.h"

namespace hv {
namespace df {

void ColSplit(std::string_view c, char cSep, std::vector<std::string_view>& lOut) {
  lOut.clear();
  if (cSep == ',') {
    for (;;) {
      const std::size_t i = c.find(',');
      lOut.push_back(Trim(c.substr(0, i)));
      if (i == std::string_view::npos) break;
      c.remove_prefix(i + 1);
    }
    return;
  }
  std::size_t i = 0;
  for (;;) {
    while (i < c.size() && IsSpace(c[i])) ++i;
    if (i == c.size()) break;
    std::size_t j = i;
    while (j < c.size() && !IsSpace(c[j])) ++j;
    lOut.push_back(c.substr(i, j - i));
    i = j;
  }
}

bool ColValue(std::string_view c, double& d) {
  if (!c.empty() &&
      ((c.front() >= '0' && c.front() <= '9') || c.front() == '-' || c.front() == '.')) {
    auto [p, ec] = std::from_chars(c.data(), c.data() + c.size(), d);
    if (ec == std::errc() && p == c.data() + c.size()) return true;
  }
  if (ToDouble(c, d)) return true;
  std::string_view u = c;
  if (!u.empty() && (u.front() == '+' || u.front() == '-')) u.remove_prefix(1);
  if (c.empty() || c == "--" ||
      (u.size() == 3 && (StartsNoCase(u, "nan") || StartsNoCase(u, "inf"))) ||
      (u.size() == 8 && StartsNoCase(u, "infinity"))) {
    d = kDfMissing;
    return true;
  }
  return false;
}

std::string ColName(std::string_view c) {
  c = Trim(c);
  if (c.size() >= 2 && (c.front() == '"' || c.front() == '\'') && c.back() == c.front())
    c = Trim(c.substr(1, c.size() - 2));
  return std::string(c);
}

}  // namespace df

int DfReadColumns(std::string_view cText, SDFDATA& sOut, SDFMSG& sMsg, int iFlags) {
  TraceScope sTr("datafile(DfReadColumns)", iFlags);
  SDFDATA s;
  s.cFormat = "columns";
  df::LineReader r(cText);
  std::string_view cLine;
  std::vector<std::string_view> lF;
  std::string_view cHeader;
  long iHeaderLine = 0;
  char cSep = 0;
  std::size_t nCol = 0;
  std::size_t nRows = 0;
  long iFirstLine = 0;
  while (r.Next(cLine)) {
    const std::string_view c = df::Trim(cLine);
    if (c.empty() || c.front() == '#') continue;
    if (cSep == 0) cSep = c.find(',') != std::string_view::npos ? ',' : ' ';
    df::ColSplit(c, cSep, lF);
    if (nCol == 0) {
      // The first line: a header when any of its fields is no number.
      bool bNames = false;
      double d;
      for (std::string_view w : lF)
        if (!df::ColValue(w, d)) bNames = true;
      if (bNames && cHeader.empty() && iHeaderLine == 0) {
        cHeader = c;
        iHeaderLine = r.Line();
        cSep = 0;  // the rows decide their own separator
        continue;
      }
      nCol = lF.size();
      iFirstLine = r.Line();
      if (nCol > 1000)
        return df::Fail(sMsg, kDfErrRange, r.Line(), std::to_string(nCol) + " columns");
      // About as many rows as lines are left.
      std::size_t nLines = 1;
      for (const char* p = c.data();
           (p = static_cast<const char*>(std::memchr(
                p, '\n', static_cast<std::size_t>(cText.data() + cText.size() - p)))) != nullptr;
           ++p)
        ++nLines;
      s.dCol.resize(nCol);
      for (auto& v : s.dCol) v.reserve(nLines);
    }
    if (lF.size() != nCol)
      return df::Fail(sMsg, kDfErrFields, r.Line(),
                      std::to_string(lF.size()) + " there, " + std::to_string(nCol) + " in line " +
                          std::to_string(iFirstLine));
    for (std::size_t k = 0; k < nCol; ++k) {
      double d;
      if (!df::ColValue(lF[k], d))
        return df::Fail(sMsg, kDfErrNumber, r.Line(), std::string(lF[k]));
      s.dCol[k].push_back(d);
    }
    ++nRows;
  }
  if (nRows == 0) return df::Fail(sMsg, kDfErrNoData, r.Line(), "no row of numbers");
  s.cColName.assign(nCol, std::string());
  if (!cHeader.empty()) {
    df::ColSplit(cHeader, cHeader.find(',') != std::string_view::npos ? ',' : ' ', lF);
    if (lF.size() != nCol)
      return df::Fail(sMsg, kDfErrFields, iHeaderLine,
                      std::to_string(lF.size()) + " column names, " + std::to_string(nCol) +
                          " values in line " + std::to_string(iFirstLine));
    for (std::size_t k = 0; k < nCol; ++k) s.cColName[k] = df::ColName(lF[k]);
  }
  sOut = std::move(s);
  return 0;
}

}  // namespace hv
