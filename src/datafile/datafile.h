// Data files that measuring programs write: gamma-ray spectra (ORTEC SPE and
// CHN, Canberra CNF, ANSI N42.42, IEC 61455), the formats xylib reads, and
// plain column files. Each reader turns a file's bytes into one neutral
// record (counts or columns, calibration, times, sample description); the
// plot program makes its session from that record. Nothing here knows the
// session: a reader returns a status and says where it failed in SDFMSG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// Indexes of the module's message table; the readers return their negative.
enum : int {
  kDfErrUnknown = 0,  // unknown error
  kDfErrSystem,       // run time system error
  kDfErrBinary,       // unknown binary file format
  kDfErrTruncated,    // file ends too early
  kDfErrSyntax,       // syntax error
  kDfErrChannels,     // channel count disagrees with the data
  kDfErrCalibration,  // energy calibration is not finite
  kDfErrNoData,       // no data
  kDfErrNumber,       // not a number
  kDfErrFields,       // number of values differs from the first row
  kDfErrXml,          // XML error
  kDfErrXylib,        // not readable by xylib
  kDfErrTime,         // invalid time
  kDfErrRange,        // value out of range
  kDfErrColumns,      // invalid COLUMNS list
  kDfErrCount
};

// The formats, as the sniffer names them.
enum class DfFormat : uint8_t {
  kNone,     // not a data file: a plot description file
  kSpe,      // ORTEC ASCII SPE
  kChn,      // ORTEC CHN
  kN42,      // ANSI N42.42 XML (2006 and 2011)
  kIec,      // IEC 61455 text records
  kXylib,    // a format of xylib (Canberra CNF among them)
  kColumns,  // numbers in columns
  kBinary,   // binary, and no format known
};

// Where a reader failed: a line (from 1) or a byte offset (from 0) when it
// knows one, and what it found.
struct SDFMSG {
  long iLine = 0;   // 0: none
  long iByte = -1;  // -1: none
  std::string cDetail;
};

inline constexpr double kDfUnset = std::numeric_limits<double>::quiet_NaN();
// A missing value of a column file ("--", "nan", "inf"), as the plot rows
// mark it.
inline constexpr double kDfMissing = -std::numeric_limits<double>::max();

// What a file holds. A spectrum has dCounts (channel iFirst first) and, when
// the file gives a usable one, the energy calibration E(c) = sum dCal[k] c^k
// for channel number c; other files have columns. Times are seconds, NaN
// when the file does not give them; the start is "YYYY-MM-DDTHH:MM:SS", empty
// when unknown.
struct SDFDATA {
  DfFormat eFormat = DfFormat::kNone;
  std::string cFormat;  // the format's name: "ORTEC SPE", "Canberra CNF (xylib)", ...
  bool bSpectrum = false;
  std::vector<double> dCounts;
  long iFirst = 0;
  std::vector<double> dCal;  // empty: none, or not usable
  std::string cCalUnit;      // "keV" unless the file says otherwise
  double dLive = kDfUnset, dReal = kDfUnset;
  std::string cStart;
  std::string cSample;                    // sample description, empty when none
  std::vector<std::string> cColName;      // one per column, empty where unnamed
  std::vector<std::vector<double>> dCol;  // kDfMissing where missing
  std::vector<std::string> cNote;         // what the reader has to say
};

// What the sniffer found: the format, xylib's name for it, and for a column
// file the header line (empty when none) and how many comment and data lines
// it looked at (at most a few), for the caller's own decision whether the
// text is rather one of its own files.
struct SDFKIND {
  DfFormat eFormat = DfFormat::kNone;
  std::string cXylib;
  std::string cHeader;
  int nLines = 0;
};

// Bytes the sniffer wants to see from the start of a file.
inline constexpr std::size_t kDfSniffBytes = 1 << 16;

// Decides the format by the first bytes of a file (cHead: at most
// kDfSniffBytes, the whole file when shorter; bWhole when that is the whole
// file), then by the name: content first, name second. cName is the file
// name without a compression suffix.
SDFKIND DfSniff(std::string_view cHead, bool bWhole, std::string_view cName, int iFlags);

// Reads a whole file of the kind the sniffer found. 0, or -kDfErr... with
// sMsg saying where; sOut is then left empty.
int DfRead(std::string_view cBytes, const SDFKIND& sKind, SDFDATA& sOut, SDFMSG& sMsg, int iFlags);

// The readers themselves.
int DfReadSpe(std::string_view cText, SDFDATA& sOut, SDFMSG& sMsg, int iFlags);
int DfReadChn(std::string_view cBytes, SDFDATA& sOut, SDFMSG& sMsg, int iFlags);
int DfReadN42(std::string_view cText, SDFDATA& sOut, SDFMSG& sMsg, int iFlags);
int DfReadIec(std::string_view cText, SDFDATA& sOut, SDFMSG& sMsg, int iFlags);
int DfReadXylib(std::string_view cBytes, const std::string& cXyFormat, SDFDATA& sOut, SDFMSG& sMsg,
                int iFlags);
int DfReadColumns(std::string_view cText, SDFDATA& sOut, SDFMSG& sMsg, int iFlags);

// Which columns make the blocks: x (-1: the row number from 0) and per block
// a y column with its error column (-1: none). bHisto for spectra.
struct SDFBLOCK {
  int iY = 0;
  int iD = -1;
};
struct SDFLAYOUT {
  int iX = -1;
  std::vector<SDFBLOCK> lBlk;
};
// The layout of a column record: the guess (one column: y over the row
// number; two: x y; three: x y dy; more: x and one y per further column), or
// the roles cRoles gives each column in order: "x", "y", "d" (the error of the
// y before it) or "-" (left out), separated by blanks or commas; columns past
// the list are left out. 0, or -kDfErrColumns with sMsg.
int DfLayout(const SDFDATA& sData, std::string_view cRoles, SDFLAYOUT& sOut, SDFMSG& sMsg,
             int iFlags);

// The one line that says what failed: "<file>[, line N | , byte N]: <text>
// [(<detail>)]".
std::string DfMsgText(int iRc, const SDFMSG& sMsg, std::string_view cFile);
// The table's text for a status (index 0 for codes outside it).
const char* DfMsgTable(int iRc);

}  // namespace hv
