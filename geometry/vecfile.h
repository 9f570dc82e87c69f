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
#include "geometry/layer.h"
#include "geometry/loopinfo.h"

#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int VECFILE_HEADER_SIZE = 90;
constexpr int VECFILE_RECORD_SIZE = 20;
constexpr int16_t VECFILE_VERSION = 512;
// The header bytes from here on (the box's second copy and the spare
// bytes) are carried along unread by the operations that keep them.
constexpr int VECFILE_HEADER_TAIL = 42;

// The box of a fresh header that no point has grown yet.
constexpr double VECFILE_EMPTY_MIN = 1.7976931348623157e308;
constexpr double VECFILE_EMPTY_MAX = -1.7976931348623158e307;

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

// The header as bytes, for the operations that keep a header's other bytes
// and change only its count or box (h holds VECFILE_HEADER_SIZE bytes).
// vecfile_header_fresh: magic, version, the count, the box once, zeros in
// every other byte. vecfile_header_set: magic, version, the count and the
// box's first copy, the other bytes kept.
void vecfile_header_fresh(uint8_t* h, int32_t count, double min_x, double min_y, double max_x, double max_y);
void vecfile_header_set(uint8_t* h, int32_t count, double min_x, double min_y, double max_x, double max_y);
void vecfile_header_set_count(uint8_t* h, int32_t count);
// Copies the bytes from VECFILE_HEADER_TAIL on from another header.
void vecfile_header_keep_tail(uint8_t* h, const uint8_t* from);
void vecfile_header_box(const uint8_t* h, double* min_x, double* min_y, double* max_x, double* max_y);
// Reads the header bytes at offset 0 and their record count, checked
// against the file's size. 0 or a failure code.
int vecfile_read_header_bytes(FILE* f, uint8_t* h, int32_t* count);
// Writes the header bytes at offset 0. 0 or VECFILE_ERR_WRITE.
int vecfile_write_header_bytes(FILE* f, const uint8_t* h);
// Writes only the header's record count. 0 or VECFILE_ERR_WRITE.
int vecfile_write_count(FILE* f, int32_t count);

// Records. A record's offset in the file.
int64_t vecfile_record_offset(int64_t index);
// Reads n records from index `first` on (the caller checks the range
// against the count); writes n records there; writes one record at the
// stream's current position. false when a read or write failed.
bool vecfile_read_records(FILE* f, int64_t first, int n, PathPoint* out);
bool vecfile_write_records(FILE* f, int64_t first, int n, const PathPoint* in);
bool vecfile_put_record(FILE* f, const PathPoint& p);

// Writes a whole file from offset 0: header (count and box of the points)
// and records. 0 or a failure code.
int vecfile_write(FILE* f, const PathPoint* points, int count);
// Reads a whole file written by vecfile_write. 0 or a failure code; on
// failure `points` is left empty.
int vecfile_read(FILE* f, std::vector<PathPoint>& points, VecFileHeader* h = nullptr);

// Reads the records of a file into a new layer: a new pool starts at the
// first record and at every record of kind 1, the first record's code set
// to 1; records are copied in file order with their codes. With a header
// output (VECFILE_HEADER_SIZE bytes) the file's header is copied there.
// Null when the file is no point file of version 512, holds fewer records
// than its header claims, or no layer can be had; when memory runs out
// later the paths read so far are returned.
PathLayer* vecfile_read_layer(FILE* f, uint8_t* header);

// Writes the layer as a whole file from offset 0, one pool after the
// other, the first point of every pool with code 1. With tidy: code-15
// points are left out of each pool, a pool that was closed within 0.001
// and no longer is gets its first point appended with code 2, and each
// pool's last point gets code 2. The header is the caller's bytes (when
// given) or one made with the count and box of the records, with the
// number of records written; the loop starts are then marked by direction.
// The layer stays the caller's. 0; -2 when a write failed, -3 when memory
// ran out.
int vecfile_write_layer(FILE* f, const uint8_t* header, PathLayer* layer, bool tidy);

// Rewrites every loop's start code as 1 (clockwise) or 129
// (counter-clockwise) by the loop's signed area; other bits of the start
// code are dropped. `count` is the number of records to walk, -1 for the
// header's count. The number of loops goes to *loops (may be null). 1, or a
// failure code.
int geo_tempfile_mark_loops(FILE* f, int count, int* loops);

// geo_tempfile_mark_loops on records held in memory: the start codes
// change in place (*changed is set when one did). The number of loops.
int vecfile_mark_points(std::vector<PathPoint>& pts, bool* changed);

// Builds one LoopInfo per loop into a new array (*out, freed with
// loopinfo_free) and computes the nesting levels. The end of every closed
// loop (first and last point within `tolerance` in each axis) is snapped
// onto its start: its last record becomes {2, first point}. `loops` is the
// number of loops expected; a file with another number is refused. 1 on
// success; 0 when loops is not positive, no memory is left, the file cannot
// be read or its loop count differs (*out is then null). A null stream
// gives 1 and a zeroed array.
int loopinfos(FILE* f, LoopInfo** out, int loops, double tolerance);

// The same on records held in memory: the snapped ends are changed in
// pts, and *changed is set when that changed a record (left alone
// otherwise). Without nesting every level stays 0.
int loopinfos_of_points(std::vector<PathPoint>& pts, LoopInfo** out, int loops, double tolerance, bool nesting,
                        bool* changed);

// Brings the loops into the orientation rule: a loop is reversed when it
// is marked as a hole at an even level, or not marked at an odd level; the
// keep flag clears that decision, then the invert flag negates it. A
// reversed loop's record has its hole flag flipped. The re-oriented copy
// is written beside the file and put in its place (same path); *f is
// reopened on it. 1 on success; a failure code leaves the old file as it
// was (and *f open on it).
int geo_tempfile_orient(FILE** f, const char* path, LoopInfo* infos, int loops, int invert, int keep);

// geo_tempfile_orient on records held in memory (loops that share no
// record, as the builders make them): the records and the hole flags of
// the reversed loops change in place, and *changed is set when any record
// changed. 1, or VECFILE_ERR_COUNT for loops outside the records.
int vecfile_orient_points(std::vector<PathPoint>& pts, LoopInfo* infos, int loops, int invert, int keep, bool* changed);

// A whole file in memory: reads the header bytes (VECFILE_HEADER_SIZE) and
// every record the count claims, checked against the file's size; writes
// them as a new file beside `path` that then takes its place. 0 or a
// failure code (on a failed save the old file stays).
int vecfile_load(FILE* f, uint8_t* head, std::vector<PathPoint>& pts);
int vecfile_save_beside(const char* path, const uint8_t* head, const std::vector<PathPoint>& pts);

// Puts the file `from` (written beside os_replace_target(to)) in the place
// of `to`: of the file a link `to` leads to, with the old file's
// permissions (os_replace_take_attrs). The old file is moved aside first
// and removed once the new one has its place (renaming onto an existing
// file makes the file system write the new one out at once); if the new
// one cannot take the place, the old one goes back. 0 on success.
int geo_tempfile_replace(const char* from, const char* to);

// Removes, in place, the records whose code is exactly 15 and masks every
// other code to its low byte; the header gets the new count. The file is
// not shortened. Returns the new count, or a failure code.
int geo_tempfile_compact(FILE* f);
