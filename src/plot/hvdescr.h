// The position list gpos fills, as gsave writes it back.
#pragma once

namespace hv {

// The positions of sHV.lPos as a skipped block: the comment line
// "c: GPOS", the line "n: x y,n0", and one line per position with its
// values (two, three for a 2D value), each reading back as the same double.
// Nothing without positions. The length for a null cText; otherwise cText,
// with room for it and a zero byte, is filled.
long HVPosStrAll(char* cText, int iFlags);

}  // namespace hv
