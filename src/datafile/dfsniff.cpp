// Which kind of file a file is: by its content first (the signatures of
// the spectrum formats, xylib's checks of the formats that have one, a text
// of numbers in columns), by its name second (the extensions of the spectrum
// formats and of xylib's formats whose check alone proves little). A text
// that is none of these is no data file; a binary one is an unknown format.
#include <xylib/xylib.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/datafile_impl.h"
#include "util/trace.h"

namespace hv {
namespace {

// A read-only stream over bytes in memory, seekable, for xylib's checks.
class MemBuf : public std::streambuf {
 public:
  explicit MemBuf(std::string_view c) {
    char* p = const_cast<char*>(c.data());
    setg(p, p, p + c.size());
  }

 protected:
  pos_type seekoff(off_type iOff, std::ios_base::seekdir eDir, std::ios_base::openmode) override {
    char* pBase = eback();
    const off_type nSize = egptr() - pBase;
    off_type iPos = eDir == std::ios_base::beg   ? iOff
                    : eDir == std::ios_base::cur ? gptr() - pBase + iOff
                                                 : nSize + iOff;
    if (iPos < 0 || iPos > nSize) return pos_type(off_type(-1));
    setg(pBase, pBase + iPos, egptr());
    return pos_type(iPos);
  }
  pos_type seekpos(pos_type iPos, std::ios_base::openmode eMode) override {
    return seekoff(off_type(iPos), std::ios_base::beg, eMode);
  }
};

bool XyCheck(const char* cName, std::string_view cHead) {
  const auto* pFi = static_cast<const xylib::FormatInfo*>(xylib_get_format_by_name(cName));
  if (pFi == nullptr) return false;
  MemBuf sBuf(cHead);
  std::istream sIn(&sBuf);
  try {
    return xylib::check_format(pFi, sIn, nullptr);
  } catch (...) {  // a check that throws has found no file of its format
    return false;
  }
}

// xylib's formats whose check looks for a signature of their own, in the
// order tried.
constexpr const char* cXyStrong[] = {
    "canberra_cnf", "canberra_mca", "bruker_raw", "philips_rd",  "xrdml", "xsyg",    "vamas",
    "uxd",          "cpi",          "rigaku_dat", "philips_udf", "pdcif", "specsxy", "xfit_xdd",
};
// Formats whose check accepts much: taken only when the name says so too.
struct SWEAK {
  const char* cName;
  bool bBinary;  // only for binary contents
};
constexpr SWEAK cXyWeak[] = {
    {"spe", true},
    {"bruker_spc", true},
    {"dbws", false},
    {"chiplot", false},
};

std::string Lower(std::string_view c) {
  std::string s(c);
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return s;
}

bool HasExt(const char* cExts, const std::string& cExt) {
  std::string_view c(cExts);
  while (!c.empty()) {
    const std::size_t i = c.find(' ');
    if (c.substr(0, i) == cExt) return true;
    if (i == std::string_view::npos) break;
    c.remove_prefix(i + 1);
  }
  return false;
}

// Binary when the first line holds a zero byte or is mostly control
// characters: a text file (a plot file among them) may hold a stray zero
// byte further on and stays a text.
bool IsBinary(std::string_view c) {
  c = c.substr(0, std::min(c.find_first_of("\n\r"), std::size_t{4096}));
  std::size_t nCtl = 0;
  for (unsigned char ch : c) {
    if (ch == 0) return true;
    if (ch < 0x20 && ch != '\t' && ch != '\f' && ch != '\v' && ch != 0x1A) ++nCtl;
  }
  return nCtl * 10 > c.size();
}

bool IsChn(std::string_view c, const std::string& cExt) {
  if (c.size() < 2 || static_cast<unsigned char>(c[0]) != 0xFF ||
      static_cast<unsigned char>(c[1]) != 0xFF)
    return false;
  if (cExt == "chn") return true;
  // The start date "DDMMMYY": two digits (or a blank and one) and a month.
  if (c.size() < 32) return false;
  auto Digit = [](char ch) { return (ch >= '0' && ch <= '9') || ch == ' '; };
  auto Letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); };
  return Digit(c[16]) && Digit(c[17]) && Letter(c[18]) && Letter(c[19]) && Letter(c[20]);
}

// The text without a byte-order mark and leading blank lines.
std::string_view TextStart(std::string_view c) {
  if (c.substr(0, 3) == "\xEF\xBB\xBF") c.remove_prefix(3);
  while (!c.empty() && df::IsSpace(c.front())) c.remove_prefix(1);
  return c;
}

bool IsSpe(std::string_view c) {
  if (c.empty() || c.front() != '$') return false;
  if (df::StartsNoCase(c, "$SPEC_ID:")) return true;
  std::size_t i = 1;
  while (i < c.size() && ((c[i] >= 'A' && c[i] <= 'Z') || c[i] == '_')) ++i;
  return i > 1 && i < c.size() && c[i] == ':' && c.find("$DATA:") != std::string_view::npos;
}

bool IsN42(std::string_view c) {
  if (c.empty() || c.front() != '<') return false;
  for (std::string_view cRoot : {"RadInstrumentData", "N42InstrumentData"}) {
    for (std::size_t i = c.find(cRoot); i != std::string_view::npos; i = c.find(cRoot, i + 1)) {
      // "<RadInstrumentData" or "<prefix:RadInstrumentData"
      std::size_t j = i;
      if (j > 0 && c[j - 1] == ':') {
        --j;
        while (j > 0 && c[j - 1] != '<' && !df::IsSpace(c[j - 1])) --j;
      }
      if (j > 0 && c[j - 1] == '<') return true;
    }
  }
  return false;
}

// Numbers in columns: up to 20 lines that are "#" comments, an optional
// header before the first row, and rows of numbers (at least one).
bool IsColumns(std::string_view c, bool bWhole, SDFKIND& s) {
  if (!bWhole) {  // the last line may be cut short
    const std::size_t i = c.find_last_of("\n\r");
    c = i == std::string_view::npos ? std::string_view() : c.substr(0, i);
  }
  df::LineReader r(c);
  std::string_view cLine;
  std::vector<std::string_view> lF;
  int nRows = 0, nSeen = 0;
  bool bHeader = false;
  while (nSeen < 20 && r.Next(cLine)) {
    const std::string_view t = df::Trim(cLine);
    if (t.empty()) continue;
    ++nSeen;
    if (t.front() == '#') {
      ++s.nLines;
      continue;
    }
    df::ColSplit(t, t.find(',') != std::string_view::npos ? ',' : ' ', lF);
    bool bNumbers = true, bReal = false;
    for (std::string_view w : lF) {
      double d;
      if (!df::ColValue(w, d))
        bNumbers = false;
      else if (d != kDfMissing)
        bReal = true;
    }
    if (bNumbers && bReal) {
      ++nRows;
      ++s.nLines;
    } else if (nRows == 0 && !bHeader) {
      bHeader = true;
      s.cHeader.assign(t);
    } else {
      return false;
    }
  }
  return nRows > 0;
}

}  // namespace

SDFKIND DfSniff(std::string_view cHead, bool bWhole, std::string_view cName, int iFlags) {
  TraceScope sTr("datafile(DfSniff)", iFlags);
  SDFKIND s;
  const std::size_t iSlash = cName.rfind('/');
  const std::string_view cBase =
      iSlash == std::string_view::npos ? cName : cName.substr(iSlash + 1);
  const std::size_t iDot = cBase.rfind('.');
  const std::string cExt =
      iDot == std::string_view::npos ? std::string() : Lower(cBase.substr(iDot + 1));
  auto Kind = [&s](DfFormat e, const char* cXy = "") {
    s.eFormat = e;
    s.cXylib = cXy;
    return s;
  };

  if (IsChn(cHead, cExt)) return Kind(DfFormat::kChn);
  const std::string_view cText = TextStart(cHead);
  if (IsSpe(cText)) return Kind(DfFormat::kSpe);
  if (cText.substr(0, 4) == "A004") return Kind(DfFormat::kIec);
  if (IsN42(cText.substr(0, 4096))) return Kind(DfFormat::kN42);
  for (const char* c : cXyStrong)
    if (XyCheck(c, cHead)) return Kind(DfFormat::kXylib, c);
  const bool bBinary = IsBinary(cHead);
  for (const SWEAK& w : cXyWeak) {
    const xylibFormat* pF = xylib_get_format_by_name(w.cName);
    if (pF != nullptr && (bBinary || !w.bBinary) && HasExt(pF->exts, cExt) &&
        XyCheck(w.cName, cHead))
      return Kind(DfFormat::kXylib, w.cName);
  }
  if (!bBinary && IsColumns(cHead, bWhole, s)) return Kind(DfFormat::kColumns);
  s.cHeader.clear();
  s.nLines = 0;
  // By the name: the reader then says what is wrong with the file.
  if (cExt == "chn") return Kind(DfFormat::kChn);
  if (cExt == "cnf") return Kind(DfFormat::kXylib, "canberra_cnf");
  if (cExt == "spe" && !bBinary) return Kind(DfFormat::kSpe);
  if (cExt == "n42") return Kind(DfFormat::kN42);
  if (cExt == "iec") return Kind(DfFormat::kIec);
  if (bBinary) return Kind(DfFormat::kBinary);
  return Kind(DfFormat::kNone);
}

}  // namespace hv
