// gread of data files: the file is sniffed by the data file library, read
// into its neutral record, and the record made into what the plot file with
// the same content gives. That plot file is written out as text lines (the
// title, X:, Y:, comment lines with the format, times and what the reader
// noted, then the H: line); the session's 1D node is built from the H: line
// by the block module with the record's columns as its rows, so that gsave,
// which writes those lines and the rows, gives a file that reads back to the
// same block.
//
// A spectrum of n channels is one histogram block over n + 1 bin edges: the
// edge below channel c is at the energy of c - 1/2 (the channel number when
// there is no usable calibration), so that each bin is centred on its
// channel; y holds the counts (and a 0 after the last edge), d = sqrt(y).
#include "plot/hvdataread.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/iparcmd.h"
#include "cmd/prtcl.h"
#include "datafile/datafile.h"
#include "expr/ipar.h"
#include "plot/hverrmsg.h"
#include "plot/hvitems.h"
#include "plot/hvpar.h"
#include "plot/hvsess.h"
#include "util/files.h"
#include "util/msgline.h"
#include "util/numfmt.h"
#include "util/strings.h"
#include "util/trace.h"

namespace hv {
namespace {

// How the plot file reader takes a line: untagged (a title or a data row),
// a comment (a line beginning with C, "call" excepted), or another tag. The
// tags are the reader's (hvread.cpp), compared the same way.
enum class PlotLine { kUntagged, kComment, kTag };
PlotLine PlotLineKind(std::string_view c) {
  static constexpr std::string_view cTag[] = {
      "X:",   "X-:", "Y:", "Y-:", "Z:",   "Z-:", "H:", "H2:", "H2(", "N2(",    "N:",     "N2:",
      "call", "P:",  "W:", "T:",  "PHI:", "R:",  "E:", "A:",  "A(",  "INBED:", "GDESCR:"};
  for (std::string_view t : cTag)
    if (c.size() >= t.size() && EqualNoCase(c.substr(0, t.size()), t)) return PlotLine::kTag;
  if (!c.empty() && (c.front() == 'C' || c.front() == 'c')) return PlotLine::kComment;
  return PlotLine::kUntagged;
}

// A column file is read as data when the plot file reader would refuse it:
// two untagged lines before any tag that changes its state.
bool ColumnsAreData(const SDFKIND& k) {
  int nUntagged = k.nLines;
  if (!k.cHeader.empty()) {
    switch (PlotLineKind(k.cHeader)) {
      case PlotLine::kTag:
        return false;
      case PlotLine::kUntagged:
        ++nUntagged;
        break;
      case PlotLine::kComment:
        break;
    }
  }
  return nUntagged >= 2;
}

// The name without the compression suffix that the loader takes off.
std::string_view Unpacked(std::string_view cPath) {
  if (TxtPackOf(cPath) == TxtPack::kPlain) return cPath;
  return cPath.substr(0, cPath.rfind('.'));
}

std::string_view BaseName(std::string_view c) {
  const std::size_t i = c.rfind('/');
  return i == std::string_view::npos ? c : c.substr(i + 1);
}

// A text for one line of the plot file: control characters become blanks.
std::string OneLine(std::string_view c) {
  std::string s(TrimBlanks(c));
  for (char& ch : s)
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  return s;
}

void Append(std::string& c, std::string_view cSep, std::string_view cPart) {
  if (cPart.empty()) return;
  if (!c.empty()) c += cSep;
  c += cPart;
}

std::string Num(double d) {
  char c[kFmtGExactMax + 1];
  return std::string(c, FmtGExact(c, d));
}

// Appends the row text of d (missing values as "--").
inline void AppendValue(std::string& c, double d) {
  if (d == -DBL_MAX) {
    c += "--";
    return;
  }
  char cBuf[kFmtGExactMax + 1];
  c.append(cBuf, FmtGExact(cBuf, d));
}

void Say(std::string_view cText) {
  std::string c = "<I> hvread: ";
  c += cText;
  _prtcl(c, kPrtTerm | kPrtFile);
}

// The failure line of a data file, in the form of the plot program's
// messages.
int DataFail(int iRc, const SDFMSG& sMsg, const std::string& cPath) {
  if (iRc == -kDfErrSystem) {
    errno = ENOMEM;
    HVerrmsg(cPath, HvErr(kHvErrSystem));
    return HvErr(kHvErrSystem);
  }
  ModuleMsgText("hvread", DfMsgText(iRc, sMsg, cPath));
  std::fflush(stderr);
  return HvErr(kHvErrRead);
}

// The plot file that stands for a record, built aside: its lines up to the
// H: line, and the H: line's source columns.
struct SDATAPLOT {
  std::string cTitle, cXText, cYText;
  std::vector<std::string> cComment;  // after "C: "
  std::vector<std::string> cInfo;     // said when the read succeeds
  std::string cHeader;                // the H: line
  std::vector<std::vector<double>> dCol;
  long nRows = 0;
};

std::string Times(const SDFDATA& d) {
  std::string c;
  auto Add = [&c](const std::string& cPart) { Append(c, ", ", cPart); };
  if (!std::isnan(d.dLive)) Add("live time " + Num(d.dLive) + " s");
  if (!std::isnan(d.dReal)) Add("real time " + Num(d.dReal) + " s");
  if (!d.cStart.empty()) Add("start " + d.cStart);
  return c;
}

void FromSpectrum(SDFDATA& d, SDATAPLOT& p) {
  const std::size_t n = d.dCounts.size();
  const bool bCal = !d.dCal.empty();
  p.cXText = bCal ? "Energy [" + d.cCalUnit + "]" : "Channel";
  p.cYText = "Counts";
  std::string cWhat =
      d.cFormat + ", " + std::to_string(n) + " channels from " + std::to_string(d.iFirst);
  p.cComment.push_back(cWhat);
  const std::string cTimes = Times(d);
  if (!cTimes.empty()) p.cComment.push_back(cTimes);
  if (bCal) {
    std::string c = "energy calibration E(c) =";
    for (std::size_t k = 0; k < d.dCal.size(); ++k) {
      c += (k == 0 ? " " : " + ") + Num(d.dCal[k]);
      if (k > 0) c += k == 1 ? " c" : " c^" + std::to_string(k);
    }
    p.cComment.push_back(c + " " + d.cCalUnit);
  }
  for (const std::string& c : d.cNote) p.cComment.push_back(c);
  p.cInfo.push_back(cWhat);
  Append(p.cInfo.back(), ", ", cTimes);
  for (const std::string& c : d.cNote) p.cInfo.push_back(c);

  p.cHeader = "H: X Y,H D";
  p.dCol.assign(3, std::vector<double>(n + 1));
  std::vector<double>& x = p.dCol[0];
  for (std::size_t i = 0; i <= n; ++i) {
    const double c = static_cast<double>(d.iFirst) + static_cast<double>(i) - 0.5;
    double e = c;
    if (bCal) {
      e = 0;
      for (std::size_t k = d.dCal.size(); k-- > 0;) e = e * c + d.dCal[k];
    }
    x[i] = e;
  }
  for (std::size_t i = 0; i < n; ++i) {
    p.dCol[1][i] = d.dCounts[i];
    p.dCol[2][i] = std::sqrt(d.dCounts[i]);
  }
  p.dCol[1][n] = 0;
  p.dCol[2][n] = 0;
  p.nRows = static_cast<long>(n + 1);
}

int FromColumns(SDFDATA& d, const SDFLAYOUT& l, SDATAPLOT& p) {
  const std::size_t nRows = d.dCol.empty() ? 0 : d.dCol[0].size();
  auto Name = [&d](int i, const char* cElse) {
    const std::string& c = d.cColName[static_cast<std::size_t>(i)];
    return c.empty() ? std::string(cElse) + std::to_string(i + 1) : c;
  };
  std::string cWhat = d.cFormat + ", " + std::to_string(nRows) + " rows of " +
                      std::to_string(d.dCol.size()) + " columns: ";
  p.cHeader = "H: X";
  p.dCol.clear();
  if (l.iX >= 0) {
    p.cXText = d.cColName[static_cast<std::size_t>(l.iX)];
    p.dCol.push_back(d.dCol[static_cast<std::size_t>(l.iX)]);
    cWhat += "x = " + Name(l.iX, "column ");
  } else {
    p.cXText = "Row";
    std::vector<double> x(nRows);
    for (std::size_t i = 0; i < nRows; ++i) x[i] = static_cast<double>(i);
    p.dCol.push_back(std::move(x));
    cWhat += "x = the row number from 0";
  }
  const bool bOne = l.lBlk.size() == 1;
  for (std::size_t k = 0; k < l.lBlk.size(); ++k) {
    const SDFBLOCK& b = l.lBlk[k];
    const std::string cY = bOne ? "Y" : "Y" + std::to_string(k + 1);
    p.cHeader += " " + cY;
    p.dCol.push_back(d.dCol[static_cast<std::size_t>(b.iY)]);
    cWhat += ", " + std::string(bOne ? "y" : "y" + std::to_string(k + 1)) + " = " +
             Name(b.iY, "column ");
    const std::string& cName = d.cColName[static_cast<std::size_t>(b.iY)];
    if (!cName.empty()) Append(p.cYText, ", ", cName);
    if (b.iD >= 0) {
      p.cHeader += bOne ? " D" : " D" + std::to_string(k + 1);
      p.dCol.push_back(d.dCol[static_cast<std::size_t>(b.iD)]);
      cWhat += " with errors " + Name(b.iD, "column ");
    }
  }
  p.cComment.push_back(cWhat);
  for (const std::string& c : d.cNote) p.cComment.push_back(c);
  p.cInfo = p.cComment;
  p.nRows = static_cast<long>(nRows);
  return 0;
}

// The leading lines of the plot file, as a loaded text.
STXT LeadText(const SDATAPLOT& p) {
  std::string c;
  auto Line = [&c](const std::string& cLine) {
    c += cLine;
    c += '\0';
  };
  Line("'" + OneLine(p.cTitle) + "'");
  Line("X: " + OneLine(p.cXText));
  Line("Y: " + OneLine(p.cYText));
  for (const std::string& s : p.cComment) Line("C: " + OneLine(s));
  STXT s;
  s.pBlock = TxtBlock(static_cast<char*>(std::malloc(c.size() + 1)));
  if (!s.pBlock) throw std::bad_alloc();
  std::memcpy(s.pBlock.get(), c.data(), c.size());
  s.pBlock[c.size()] = static_cast<char>(kTxtEnd);
  s.nSize = c.size() + 1;
  return s;
}

// Sets a global parameter of this read, or removes one left by an earlier
// read; a parameter of the user's under the name is left alone.
void SetGlobal(const char* cName, const char* cType, const std::string& cValue,
               const char* cComment, bool bSet) {
  int iStatus = 0;
  SIPAR* p = _iparptr(cName, 0, &iStatus);
  const bool bOurs = p != nullptr && p->cName == cName && (p->iFlags & kIparDynamic) != 0 &&
                     (p->iFlags & kIparReadOnly) == 0 && p->cComment == cComment;
  if (p != nullptr && !bOurs) {
    if (bSet) Say(std::string("global parameter ") + cName + " is the user's: not set");
    return;
  }
  if (p != nullptr) (void)_ipardel(cName, 0);
  if (!bSet) return;
  IparMsgs vMsg;
  (void)_ipardef(cName, cType, cValue.c_str(), cComment, kIparDynamic, &iStatus, &vMsg);
  IparSay(vMsg);
}

void SetGlobals(const SDFDATA& d) {
  SetGlobal(cHvDataLive, "double", Num(d.dLive), "live time [s] of the spectrum read",
            d.bSpectrum && !std::isnan(d.dLive));
  SetGlobal(cHvDataReal, "double", Num(d.dReal), "real time [s] of the spectrum read",
            d.bSpectrum && !std::isnan(d.dReal));
  SetGlobal(cHvDataStart, "19", d.cStart, "start of the spectrum read",
            d.bSpectrum && !d.cStart.empty());
}

class DataReader {
 public:
  DataReader(const SHVREADARGS& sArgs, int iFlags) : sArgs_(sArgs), iFlags_(iFlags) {}
  int Run();

 private:
  int Build(SDFDATA& d, SHVH1& sNode, SDATAPLOT& p);
  const SHVREADARGS& sArgs_;
  const int iFlags_;
  std::string cPath_;
};

int DataReader::Run() {
  if (sArgs_.cFile == nullptr || *sArgs_.cFile == '\0') return kHvDataNotData;
  if (sArgs_.cTrimLines != nullptr && !TrimBlanks(sArgs_.cTrimLines).empty()) return kHvDataNotData;
  std::optional<std::string> cPath = uexpfn(sArgs_.cFile, 0);
  if (!cPath) return kHvDataNotData;  // the plot file reader says why
  cPath_ = std::move(*cPath);
  // What cannot be loaded here the plot file reader reports as it always has.
  std::string cBytes;
  bool bWhole = false;
  // The start of the file decides (a compressed file is expanded whole); a
  // plot file passes here untraced, its read traces as it always has.
  if (ubin2mem(cPath_.c_str(), cBytes, kDfSniffBytes, &bWhole, 0) != 0) return kHvDataNotData;
  const std::string_view cName = Unpacked(cPath_);
  const SDFKIND sKind = DfSniff(std::string_view(cBytes).substr(0, kDfSniffBytes),
                                bWhole && cBytes.size() <= kDfSniffBytes, cName, 0);
  if (sKind.eFormat == DfFormat::kNone) return kHvDataNotData;
  if (sKind.eFormat == DfFormat::kColumns && !ColumnsAreData(sKind)) return kHvDataNotData;
  if (!bWhole && ubin2mem(cPath_.c_str(), cBytes, SIZE_MAX, &bWhole, iFlags_ & kFlgTrace) != 0) {
    HVerrmsg(cPath_, HvErr(kHvErrSystem));
    return HvErr(kHvErrSystem);
  }
  if (iFlags_ & kFlgTrace)
    std::fprintf(stderr, "<D> hvread %s: data file, kind %d %s\n", cPath_.c_str(),
                 static_cast<int>(sKind.eFormat), sKind.cXylib.c_str());

  SDFDATA sData;
  SDFMSG sMsg;
  if (int iRc = DfRead(cBytes, sKind, sData, sMsg, iFlags_ & kFlgTrace); iRc != 0)
    return DataFail(iRc, sMsg, cPath_);
  cBytes = std::string();
  SHVH1 sNode;
  SDATAPLOT sPlot;
  if (int iRc = Build(sData, sNode, sPlot); iRc != 0) return iRc;
  Gstr sTitle, sX, sY;
  for (auto [pText, pOut] : {std::pair{&sPlot.cTitle, &sTitle}, std::pair{&sPlot.cXText, &sX},
                             std::pair{&sPlot.cYText, &sY}})
    if (int iRc = HVMarkup(OneLine(*pText), pOut, iFlags_); iRc != 0) {
      HVerrmsg("hvread", iRc);
      return iRc;
    }
  SHVFILE sFile;
  sFile.cPath = cPath_;
  sFile.sTxt = LeadText(sPlot);
  sFile.bData = true;

  // Everything is made: the session is emptied as for a plot file and
  // takes it.
  // The texts $1..$8 serve H: lines, which a data file has none of: a "$"
  // in them is not refused here.
  (void)HVreadStart(sArgs_, iFlags_);
  sHV.sTitle = std::move(sTitle);
  sHV.sXText = std::move(sX);
  sHV.sYText = std::move(sY);
  sHV.lH1.push_back(std::move(sNode));
  sHV.sFile = std::move(sFile);
  SetGlobals(sData);
  for (const std::string& c : sPlot.cInfo) Say(std::string(BaseName(cPath_)) + ": " + c);
  return 0;
}

int DataReader::Build(SDFDATA& d, SHVH1& sNode, SDATAPLOT& p) {
  p.cTitle = d.cSample.empty() ? std::string(BaseName(Unpacked(cPath_))) : d.cSample;
  if (d.bSpectrum) {
    FromSpectrum(d, p);
  } else {
    SDFLAYOUT l;
    SDFMSG m;
    if (int iRc = DfLayout(d, sArgs_.cColumns != nullptr ? sArgs_.cColumns : "", l, m,
                           iFlags_ & kFlgTrace);
        iRc != 0)
      return DataFail(iRc, m, cPath_);
    if (int iRc = FromColumns(d, l, p); iRc != 0) return iRc;
  }
  if (p.nRows > INT_MAX) {
    HVerrmsg("hvread", HvErr(kHvErrH1Count));
    return HvErr(kHvErrH1Count);
  }
  // The node as the plot file reader makes it from the H: line, with the
  // record's columns as its rows.
  sNode.cName = p.cHeader;
  sNode.cFile = cPath_;
  sNode.iLine = static_cast<int>(4 + p.cComment.size());
  const std::string_view cCols = std::string_view(p.cHeader).substr(2);
  if (int iRc = HVH1Col(&sNode, TrimBlanks(cCols), iFlags_); iRc != 0) return iRc;
  for (SHVH1COL& c : sNode.sCol)
    if (c.iSrc >= 0) c.dVal = std::move(p.dCol[static_cast<std::size_t>(c.iSrc)]);
  sNode.nRows = sNode.nCap = p.nRows;
  int iRc = HVH1ColMod(&sNode, iFlags_);
  if (iRc == 0) iRc = HVH1Blk(&sNode, iFlags_);
  return iRc;
}

}  // namespace

int HVDataRead(const SHVREADARGS& sArgs, int iFlags) {
  DataReader sReader(sArgs, iFlags);
  try {
    return sReader.Run();
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    HVerrmsg("hvread", HvErr(kHvErrSystem));
    return HvErr(kHvErrSystem);
  }
}

std::string HVDataPlotText(int iFlags) {
  TraceScope sTr("hvread(HVDataPlotText)", iFlags);
  if (!sHV.sFile.bData) return {};
  std::string c(sHV.sFile.sTxt.View().substr(0, sHV.sFile.sTxt ? sHV.sFile.sTxt.nSize - 1 : 0));
  for (const SHVH1& h : sHV.lH1) {
    c += h.cName;
    c += '\0';
    std::vector<const double*> pCol(static_cast<std::size_t>(h.nSrc), nullptr);
    for (const SHVH1COL& col : h.sCol)
      if (col.iSrc >= 0) pCol[static_cast<std::size_t>(col.iSrc)] = col.dVal.data();
    c.reserve(c.size() + static_cast<std::size_t>(h.nRows) * pCol.size() * 12);
    for (long i = 0; i < h.nRows; ++i) {
      for (std::size_t k = 0; k < pCol.size(); ++k) {
        if (k > 0) c += ' ';
        AppendValue(c, pCol[k][i]);
      }
      c += '\0';
    }
  }
  return c;
}

}  // namespace hv
