// The import readers of the FDS point text and of SCANVEC point files for
// the import conversion (exchange/impconv.h). Both put all their geometry
// into one layer of the starting colour.
//
// FDS point text: behind a header of 12 non-empty lines (exchange/
// impdetect.h), records of three words: code, x, y in 0.025 mm. Code "12"
// starts a path, "13" and "15" are straight points, "14" spline points;
// other codes are ignored. A path of only spline points is closed.
//
// SCANVEC (little-endian): "SCANVEC!!" and a zero byte, the int32 offset of
// the first record at byte 10, the int32 number of records at byte 50; the
// header is 74 bytes. A record is 12 bytes: float x, y and b in mm; b within
// 1 of 7777.7 starts a path at x, y, b = 0 is a straight segment to x, y,
// any other b an arc to x, y with the included angle b in degrees
// (counter-clockwise when positive). A record offset outside the file or a
// negative count is refused; a file shorter than its count ends the pass
// with the records it holds.
#pragma once

#include "exchange/impstate.h"

#include <cstdint>

// The SCANVEC layout.
constexpr int SCANVEC_HEADER_SIZE = 74;
constexpr int SCANVEC_OFFSET_AT = 10;
constexpr int SCANVEC_COUNT_AT = 50;
constexpr int SCANVEC_RECORD_SIZE = 12;
// The bulge that starts a path, and how near a value must come to it.
constexpr double SCANVEC_MOVE_BULGE = 7777.7;
constexpr double SCANVEC_MOVE_TOLERANCE = 1.0;

extern const ImportReaderClass imp_fds_class;
extern const ImportReaderClass imp_scanvec_class;
