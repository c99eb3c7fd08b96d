// The plot program's message table and its message routine.
#include "plot/hverrmsg.h"

#include <iterator>

#include "util/msgline.h"

namespace hv {
namespace {

// Maps the plot program's error numbers to their texts. A text's position in the table is its
// number, so the table has to follow the order of the kHvErr enumeration: index 5,
// kHvErrCmdNotImpl, is "command not yet implemented". HVerrmsg passes the caller's subject, the
// code and the whole table on to ModuleMsg, so the lookup and the output are done there and this
// code keeps no state.
constexpr const char* cMsg[] = {
    "unknown error",
    "run time system error",
    "no file specified",
    "read error",
    "syntax error",
    "command not yet implemented",
    "invalid character",
    "parser error",
    "header not found",
    "# of data inconsistent with header",
    "conversion error",
    "no x-column found in 'H:'-line",
    "invalid H2:-loop specification",
    "command system error",
    "invalid P:-item",
    "invalid W:-item",
    "invalid E:-item",
    "unknown graphic element (E:)",
    "H: source column not found",
    "can't resolve a dependent column",
    "invalid math function argument (sqrt(<0),...)",
    "invalid modifier expression",
    "can't open display window",
    "can't set up display scale",
    "error in fit subsystem",
    "no active display window",
    "no output file open",
    "backup dataset already exists",
    "cursor error",
    "can't compute cm coordinates",
    "can't compute physical coordinates",
    "recursive INBED !",
    "column name not unique in 'H:'-line",
    "sorry, no tutorial available",
    "wrong size parameter",
    "invalid 2D-colour item",
    "invalid cut item",
    "can't assign colour",
    "parameter not yet implemented",
    "tag not yet implemented",
    "can't read image",
    "can't display image",
    "parameters are mutually exclusive",
    "invalid pointer",
    "can't perform polynomial fit",
    "no data column in 'H:'-line",
    "invalid column type in 'H:'-line",
    "no y-data column in 'H:'-line",
    "invalid destination data block",
    "invalid # of polynomial fit parameters",
    "no '$' allowed in text replacements",
    "invalid GDESCR:-item",
    "no data rows for 'H:'-block",
    "inconsistent # of data rows for 'H:'-block",
    "column expression defined recursively in 'H1:'-line",
    "2D polygon window failed",
    "number of 2D data inconsistent",
    "source column not found in 'H2:'-line",
    "column expression defined recursively in 'H2:'-line",
    "no data column in 'H2:'-line",
    "column name not unique in 'H2:'-line",
    "invalid column type in 'H2:'-line",
    "no x-column found in 'H2:'-line",
    "no y-column found in 'H2:'-line",
    "no z-column in 'H2:'-line",
    "max number of z data columns in 'H2:'-line is 1",
    "window/condition not found",
    "external fit errors not yet implemented",
    "can't create data block for fit subsystem",
    "multidimensional fit data not yet implemented",
    "no fit data to store",
    "bad data count (H1)",
    "bad 2D cut count",
    "bad trimlines",
    "H2() identifier is ambiguous",
    "H2() identifier not found",
    "H2() operands do not match",
    "no y-column found in 'H:'-line",
};
// Stops the build when a text or an enumerator is added on one side alone. Two texts in swapped
// order still pass, so a new text has to go to the same position as its enumerator, ahead of
// kHvErrCount.
static_assert(std::size(cMsg) == kHvErrCount);

}  // namespace

int HvErr(int iIdx) { return -iIdx; }

// The array is passed whole, so its length travels with it. The code is the negative value that
// the plot functions return, and callers hand it over without changing the sign.
void HVerrmsg(std::string_view cSubject, int iRc) { ModuleMsg(cSubject, iRc, cMsg); }

}  // namespace hv
