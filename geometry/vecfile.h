// Vector temporary files: point files on disk through which the geometry
// operations that work on files hand paths to one another. A file is a
// fixed 90-byte header followed by 20-byte point records (int32 code,
// double x, double y), little-endian, loop after loop. A loop begins at a
// record of kind 1 and runs to the record before the next one; the first
// record always begins a loop. Start code 129 (kind 1 with bit 0x80) marks
// a counter-clockwise loop (a hole), 1 a clockwise one (y up).
//
// Header: "ssQQ", int16 version 512, int32 record count, the box as min x,
// min y, max x, max y, the box again as min x, max x, min y, max y, and 16
// zero bytes.
//
// Every operation works on an open binary read/write stream with explicit
// seeks, reads and writes record by record or in bounded chunks (files may
// be larger than memory), and checks the record count against the file's
// size before it trusts it: a short or lying file is an error, never a
// crash or a read past the end.
#pragma once

#include "geometry/geom.h"
#include "geometry/loopinfo.h"

#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int VECFILE_HEADER_SIZE = 90;
constexpr int VECFILE_RECORD_SIZE = 20;
constexpr int16_t VECFILE_VERSION = 512;

// Start codes of loops.
constexpr int32_t VECFILE_LOOP_CW = 1;
constexpr int32_t VECFILE_LOOP_CCW = 129;
constexpr int32_t VECFILE_HOLE_BIT = 0x80;

// Failure codes.
enum : int {
    VECFILE_ERR_READ = -10,    // the file could not be read (too short)
    VECFILE_ERR_FORMAT = -20,  // not a vector file (magic or version)
    VECFILE_ERR_COUNT = -30,   // a count or index that the file does not hold
    VECFILE_ERR_WRITE = -40,   // a write failed
    VECFILE_ERR_MEMORY = -50,  // no memory for a buffer
    VECFILE_ERR_LOOPS = -60,   // the loops found differ from the loops expected
};

struct VecFileHeader {
    int16_t version = VECFILE_VERSION;
    int32_t count = 0;
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// Writes the header at offset 0. 0, or VECFILE_ERR_WRITE.
int vecfile_write_header(FILE* f, const VecFileHeader& h);
// Reads the header at offset 0: checks the magic and the version, and that
// the file holds the records that the count claims. 0 or a failure code.
int vecfile_read_header(FILE* f, VecFileHeader* h);
// The same checks on the first `have` bytes of a file of `file_size`
// bytes (readers that hold the header in memory).
int vecfile_parse_header(const uint8_t* head, size_t have, uint64_t file_size, VecFileHeader* h);
// One stored record (VECFILE_RECORD_SIZE bytes) as a point.
void vecfile_decode_record(const uint8_t* record, PathPoint* p);

// Writes a whole file from offset 0: header (count and box of the points)
// and records. 0 or a failure code.
int vecfile_write(FILE* f, const PathPoint* points, int count);
// Reads a whole file written by vecfile_write. 0 or a failure code; on
// failure `points` is left empty.
int vecfile_read(FILE* f, std::vector<PathPoint>& points, VecFileHeader* h = nullptr);

// Rewrites every loop's start code as 1 (clockwise) or 129
// (counter-clockwise) by the loop's signed area; other bits of the start
// code are dropped. `count` is the number of records to walk, -1 for the
// header's count. The number of loops goes to *loops (may be null). 1, or a
// failure code.
int geo_tempfile_mark_loops(FILE* f, int count, int* loops);

// Builds one LoopInfo per loop into a new array (*out, freed with
// loopinfo_free) and computes the nesting levels. The end of every closed
// loop (first and last point within `tolerance` in each axis) is snapped
// onto its start: its last record becomes {2, first point}. `loops` is the
// number of loops expected; a file with another number is refused. 1 on
// success; 0 when loops is not positive, no memory is left, the file cannot
// be read or its loop count differs (*out is then null). A null stream
// gives 1 and a zeroed array.
int loopinfos(FILE* f, LoopInfo** out, int loops, double tolerance);

// Brings the loops into the orientation rule: a loop is reversed when it
// is marked as a hole at an even level, or not marked at an odd level; the
// keep flag clears that decision, then the invert flag negates it. A
// reversed loop's record has its hole flag flipped. The re-oriented copy
// is written beside the file and put in its place (same path); *f is
// reopened on it. 1 on success; a failure code leaves the old file as it
// was (and *f open on it).
int geo_tempfile_orient(FILE** f, const char* path, LoopInfo* infos, int loops, int invert, int keep);

// Removes, in place, the records whose code is exactly 15 and masks every
// other code to its low byte; the header gets the new count. The file is
// not shortened. Returns the new count, or a failure code.
int geo_tempfile_compact(FILE* f);
