// Classification of the crossings found between two vector temporary files
// and the walk that assembles the result loops of a boolean operation into
// a result file; with the point writers that the walk (and the shadow
// computation of the design tools) write result files with.
#pragma once

#include "geometry/loopinfo.h"
#include "geometry/polycross.h"
#include "geometry/vecfile.h"

#include <cstdint>
#include <cstdio>

// State of the running file operation (one per process: the file engine is
// not re-entrant).
struct PolyEngineState {
    int32_t crossings = 0;      // common count of the two crossing lists
    FILE* result = nullptr;     // the open result file, null when none
    int32_t result_points = 0;  // points written to the result file
    int32_t result_loops = 0;   // loops written by the walk
    double last_x = 0, last_y = 0;
    int32_t last_code = 0;  // code of the last point written, before code_add
    double min_x = GEO_BIG, min_y = GEO_BIG, max_x = -GEO_BIG / 10, max_y = -GEO_BIG / 10;
    int32_t dropped_loops = 0;  // result loops the walk left out because they did not close
    bool write_error = false;   // a write to the result file failed
};

PolyEngineState& poly_engine();

// Parameters of the point writers.
struct CopyParams {
    int16_t reverse = 0;      // copy a run backwards
    int16_t spline_open = 0;  // code 4 is written as code 5
    int16_t keep_fill = 0;    // code 15 points are copied too
    int16_t shift = 0;        // add dx, dy to every point
    double dx = 0, dy = 0;
    int32_t code_add = 0;  // added to every code written
};

// The empty box of a fresh header.
constexpr double POLY_EMPTY_MIN = VECFILE_EMPTY_MIN;
constexpr double POLY_EMPTY_MAX = VECFILE_EMPTY_MAX;

// Writes the 90-byte header of a vector temporary file at offset 0: magic,
// version 512, point count, the box twice (min x, min y, max x, max y, then
// min x, max x, min y, max y) and zeros. POLY_OK or POLY_ERR_WRITE.
int32_t poly_write_header(FILE* f, int32_t count, double min_x, double min_y, double max_x, double max_y);

// Marks in each LoopInfo of the own file whether the loop lies inside the
// other file (the hole flag) and in each record of the own list whether the
// piece after it does (inside). Each file is read once. With the progress
// flag the shared progress window shows the share of the records done.
// POLY_OK or a negative code.
int32_t poly_classify_crossings(FILE* own, LoopInfo* own_loops, int32_t own_nloops, int32_t own_loop,
                                PolyCrossList& own_list, FILE* other, LoopInfo* other_loops, int32_t other_nloops,
                                int32_t other_loop, int16_t progress, int16_t nudge);

// Removes, after both classifications, the crossings where neither outline
// passes from one side of the other to the other side (outlines that only
// touch at a point): the walk could not leave such a crossing on the right
// loop. Pieces that run along the other outline keep their crossings.
// Updates the loops' crossing counts and *n. POLY_OK or a negative code.
int32_t poly_drop_touches(FILE* fa, LoopInfo* loops_a, int32_t nloops_a, FILE* fb, LoopInfo* loops_b, int32_t nloops_b,
                          PolyCrossList& list_a, PolyCrossList& list_b, int32_t* n);

// Walks the crossing lists and appends the result loops to the engine's
// result file, whose header says where writing continues; rewrites the
// header at the end. rule 0 keeps the pieces of a file outside the other
// file, 1 those inside. POLY_OK, POLY_ERR_OPEN_LOOP when a loop did not
// close (it is left out, everything else is written), or a negative code.
int32_t poly_walk_crossings(FILE* fa, LoopInfo* loops_a, int32_t nloops_a, int32_t loop_a, FILE* fb, LoopInfo* loops_b,
                            int32_t nloops_b, int32_t loop_b, PolyCrossList& list_a, PolyCrossList& list_b, int32_t n,
                            int16_t rule_a, int16_t rule_b, int16_t keep_fill);

// The next record after i on the same loop, wrapping to the loop's first
// record (wrapped = 1).
void poly_crossing_next(int32_t i, int32_t* next, const PolyCrossList& list, const LoopInfo* loops, int32_t loop,
                        int16_t* wrapped);
// The partner of record i in other and the loop of the other file holding it.
void poly_crossing_switch(const PolyCrossList& list, const PolyCrossList& other, int32_t i, int32_t* other_index,
                          int32_t* other_loop, const LoopInfo* other_loops, int32_t other_nloops);

// The writers below hold the records for the result file f in memory (in
// runs of bounded length) until poly_result_release, for a writer that
// alone writes f meanwhile: nothing else may read, write or position f
// before the release. The release writes what is held and ends the
// holding: POLY_OK or POLY_ERR_WRITE.
void poly_result_hold(FILE* f);
int32_t poly_result_release();

// Writers on the engine's result file.
void poly_put_point(int32_t code, double x, double y, const CopyParams* cp);
// Writes n points as poly_put_point without parameters does, one after
// the other.
void poly_put_points(const PathPoint* pts, size_t n);
// Writes one point as it is: no repeat test, no box (spline runs).
void poly_put_raw(int32_t code, double x, double y);
// Copies points first..last of a temporary file to the result file.
int32_t poly_copy_run(FILE* src, int32_t first, int32_t last, const CopyParams* cp);
// The same from points held in memory.
int32_t poly_copy_points(const PathPoint* pts, int32_t first, int32_t last, const CopyParams* cp);
// Appends count points of src from first to dst (count < 0: the whole of
// src), keeping dst's header; fresh gives dst a new header first.
int32_t poly_copy_loop(FILE* src, FILE* dst, int32_t first, int32_t count, int16_t fresh);
