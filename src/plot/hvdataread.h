// Data files in the session: gread reads a file that the data file library
// recognises (a spectrum, a column file, a format of xylib) as the plot file
// with the same content would be read: a title, axis texts and a 1D block
// (a histogram over the channels for a spectrum, one block per y column for
// a column file); the times go into global parameters. gsave writes such a
// session as that plot file.
#pragma once

#include <string>

#include "plot/hvread.h"

namespace hv {

// What HVDataRead did with a file.
inline constexpr int kHvDataNotData = 1;  // no data file: read it as a plot file

// Reads sArgs.cFile into the session when it is a data file. 0 when it
// was read; kHvDataNotData when it is no data file (nothing was said or
// changed); a negative status after its one message line, the session then
// as it was. A read with TRIMLINES is always a plot file read.
int HVDataRead(const SHVREADARGS& sArgs, int iFlags);

// The text of the plot file that stands for the session read from a data
// file, as a loaded text (lines ended by zero bytes): its leading lines and
// the H: line and rows of every 1D node. Empty when the session was not read
// from a data file.
std::string HVDataPlotText(int iFlags);

// The global parameters a spectrum's read sets (seconds; the start as
// "YYYY-MM-DDTHH:MM:SS").
inline constexpr const char* cHvDataLive = "LIVETIME";
inline constexpr const char* cHvDataReal = "REALTIME";
inline constexpr const char* cHvDataStart = "STARTTIME";

}  // namespace hv
