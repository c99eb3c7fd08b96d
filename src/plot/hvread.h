// The plot file reader: gread (alias gmember) reads a plot description file
// and every file it embeds with INBED: into the session record, replacing
// what was there. The reader classifies lines and routes them; each kind is
// parsed by its own module (plot/hvitems.h, the P: and D: commands).
#pragma once

#include <cstddef>
#include <span>

namespace hv {

inline constexpr char cGreadDef[] =
    "gread  |file(t(f)d())&1(A(2)T(80))&2(A(2)T(80))&3(A(2)T(80))&4(A(2)T(80))&5(A(2)T(80))"
    "&6(A(2)T(80))&7(A(2)T(80))&8(A(2)T(80))/analyzer(t(18)d())error(T(0))afac(T(4)R(1E0))"
    "calibration(t(80)D(0,1))xcalibration(t(80)r(0,1))ycalibration(t(80)r(0,1))"
    "header(a(4)t(c))trimlines(a(5)t(c))dsn(l(file)) fit2d(T(0))"
    "columns(a(3)t(c)C(roles of a data file's columns: x y d -))check(t(0))";
enum : std::size_t {
  kHVreadArgFile,
  kHVreadArgRepl1,  // &1 ... &8 follow
  kHVreadArgAnalyzer = kHVreadArgRepl1 + 8,
  kHVreadArgError,
  kHVreadArgAfac,
  kHVreadArgCalibration,
  kHVreadArgXCalibration,
  kHVreadArgYCalibration,
  kHVreadArgHeader,
  kHVreadArgTrimLines,
  kHVreadArgFit2D,
  kHVreadArgColumns,
  kHVreadArgCheck,
  kHVreadArgCount
};

// What a read is given: the file name as typed, the eight replacement
// texts, the header line, the trimlines list and, for a data file, the
// roles of its columns.
struct SHVREADARGS {
  const char* cFile = "";
  const char* cRepl[8] = {"", "", "", "", "", "", "", ""};
  const char* cHeader = "";
  const char* cTrimLines = "";
  const char* cColumns = "";
};

// Reads a plot file into sHV, or a data file (plot/hvdataread.h) as the
// plot file with its content. 0, or the failure's status after its message
// (with file, line and text where known) has been printed; the session is
// then empty, unless the file could not be loaded at all, which leaves it
// as it was.
[[nodiscard]] int HVreadFile(const SHVREADARGS& sArgs, int iFlags);

// Empties the session for a read and sets what every read starts from: the
// file's parameter set, the parameters reset on a read, the text items'
// retained values, the description's start values and the texts $1..$8 of
// the H: lines (from sArgs). 0, or -kHvErrDollar when one of those texts
// holds a "$" itself (the texts are then not all set).
[[nodiscard]] int HVreadStart(const SHVREADARGS& sArgs, int iFlags);

// The gread and gmember handler.
[[nodiscard]] int HVread(std::span<void* const> pVal);

}  // namespace hv
