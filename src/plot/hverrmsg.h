// The plot program's statuses and its message routine. Every failure of the
// plot program is made by HvErr; a status is printed once, through
// HVerrmsg, by the function that stops passing it on: the command's
// handler, or a loop that goes on past a failed item (docs/architecture.md
// names the few leaves that print their own).
#pragma once

#include <string_view>

namespace hv {

// Indexes of the message table; the plot program's functions return their
// negative.
enum : int {
  kHvErrUnknown = 0,   // unknown error
  kHvErrSystem,        // run time system error
  kHvErrNoFile,        // no file specified
  kHvErrRead,          // read error
  kHvErrSyntax,        // syntax error
  kHvErrCmdNotImpl,    // command not yet implemented
  kHvErrBadChar,       // invalid character
  kHvErrParser,        // parser error
  kHvErrNoHeader,      // header not found
  kHvErrDataCount,     // # of data inconsistent with header
  kHvErrConversion,    // conversion error
  kHvErrNoXColumn,     // no x-column found in 'H:'-line
  kHvErrH2Loop,        // invalid H2:-loop specification
  kHvErrCmdSystem,     // command system error
  kHvErrPItem,         // invalid P:-item
  kHvErrWItem,         // invalid W:-item
  kHvErrEItem,         // invalid E:-item
  kHvErrElement,       // unknown graphic element (E:)
  kHvErrSourceColumn,  // H: source column not found
  kHvErrDependent,     // can't resolve a dependent column
  kHvErrMathArg,       // invalid math function argument (sqrt(<0),...)
  kHvErrModifier,      // invalid modifier expression
  kHvErrOpenWindow,    // can't open display window
  kHvErrScale,         // can't set up display scale
  kHvErrFit,           // error in fit subsystem
  kHvErrNoWindow,      // no active display window
  kHvErrNoOutput,      // no output file open
  kHvErrBackup,        // backup dataset already exists
  kHvErrCursor,        // cursor error
  kHvErrCmCoord,       // can't compute cm coordinates
  kHvErrPhysCoord,     // can't compute physical coordinates
  kHvErrInbed,         // recursive INBED !
  kHvErrColumnName,    // column name not unique in 'H:'-line
  kHvErrTutorial,      // sorry, no tutorial available
  kHvErrSize,          // wrong size parameter
  kHvErrColour2D,      // invalid 2D-colour item
  kHvErrCutItem,       // invalid cut item
  kHvErrColour,        // can't assign colour
  kHvErrParNotImpl,    // parameter not yet implemented
  kHvErrTagNotImpl,    // tag not yet implemented
  kHvErrReadImage,     // can't read image
  kHvErrShowImage,     // can't display image
  kHvErrExclusive,     // parameters are mutually exclusive
  kHvErrPointer,       // invalid pointer
  kHvErrPolyFit,       // can't perform polynomial fit
  kHvErrNoDataColumn,  // no data column in 'H:'-line
  kHvErrColumnType,    // invalid column type in 'H:'-line
  kHvErrNoYData,       // no y-data column in 'H:'-line
  kHvErrDestBlock,     // invalid destination data block
  kHvErrPolyParCount,  // invalid # of polynomial fit parameters
  kHvErrDollar,        // no '$' allowed in text replacements
  kHvErrGdescrItem,    // invalid GDESCR:-item
  kHvErrNoRows,        // no data rows for 'H:'-block
  kHvErrRowCount,      // inconsistent # of data rows for 'H:'-block
  kHvErrH1Recursive,   // column expression defined recursively in 'H1:'-line
  kHvErrWindow2D,      // 2D polygon window failed
  kHvErrCount2D,       // number of 2D data inconsistent
  kHvErrH2Source,      // source column not found in 'H2:'-line
  kHvErrH2Recursive,   // column expression defined recursively in 'H2:'-line
  kHvErrH2NoData,      // no data column in 'H2:'-line
  kHvErrH2ColumnName,  // column name not unique in 'H2:'-line
  kHvErrH2ColumnType,  // invalid column type in 'H2:'-line
  kHvErrH2NoX,         // no x-column found in 'H2:'-line
  kHvErrH2NoY,         // no y-column found in 'H2:'-line
  kHvErrH2NoZ,         // no z-column in 'H2:'-line
  kHvErrH2MaxZ,        // max number of z data columns in 'H2:'-line is 1
  kHvErrWindowCond,    // window/condition not found
  kHvErrExtFit,        // external fit errors not yet implemented
  kHvErrFitBlock,      // can't create data block for fit subsystem
  kHvErrMultiDim,      // multidimensional fit data not yet implemented
  kHvErrNoFitData,     // no fit data to store
  kHvErrH1Count,       // bad data count (H1)
  kHvErrCutCount2D,    // bad 2D cut count
  kHvErrTrimLines,     // bad trimlines
  kHvErrH2Ambiguous,   // H2() identifier is ambiguous
  kHvErrH2NotFound,    // H2() identifier not found
  kHvErrH2Operands,    // H2() operands do not match
  kHvErrNoYColumn,     // no y-column found in 'H:'-line
  kHvErrCount
};

// The status of the message index iIdx: its negative. Every failure of the
// plot program is made here, so that one breakpoint catches them all.
[[nodiscard, gnu::noinline]] int HvErr(int iIdx);

// Prints the message for rc (0 or a negated kHvErr... index) about cSubject on stderr: the
// system's errno text for -1, the table text otherwise; nothing for 0.
void HVerrmsg(std::string_view cSubject, int iRc);

}  // namespace hv
