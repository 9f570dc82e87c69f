// Crossing search of the polygon engine on vector temporary files: the two
// segment tests, the crossing records and the search that pairs every
// crossing between the closed loops of two files, once in a list of each.
#pragma once

#include "geometry/geom.h"
#include "geometry/loopinfo.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// Point marks honoured by the search on the points of the first file.
constexpr int32_t PT_TOUCH_MARK = 0x2000;
constexpr int32_t PT_NOCROSS_MARK = 0x4000;

// Return codes of the file engine.
enum : int32_t {
    POLY_OK = 0,
    POLY_ERR_READ = -10,       // a file could not be read or is shorter than it says
    POLY_ERR_MEMORY = -20,     // not enough memory: the operation was abandoned
    POLY_ERR_LOOPS = -30,      // loop information does not fit the file
    POLY_ERR_WRITE = -40,      // the result file could not be written
    POLY_ERR_OPEN_LOOP = -50,  // finished, but a result loop did not close and was left out
    POLY_ERR_FILES = -60,      // a file could not be opened, created or renamed
};

// One record of a crossing list.
struct PolyCrossing {
    int32_t seg;            // own point where the piece holding the crossing starts
    double seg_dist;        // distance from point seg to the crossing
    double x, y;            // the crossing
    double next_x, next_y;  // next point along the own loop
    int32_t id;             // common number of the two records of one crossing
    int32_t other_loop;     // loop of the other file that the crossing lies on
    int16_t used;           // removed as duplicate, or consumed by the walk
    int16_t touch;          // touching crossing
    int16_t inside;         // the own piece after the crossing lies inside the other file
};

// A crossing list with its index from crossing id to record, so that the
// partner of a record in the other list is found at once.
struct PolyCrossList {
    std::vector<PolyCrossing> rec;
    std::vector<int32_t> by_id;  // record index of each id, -1 when gone

    int32_t count() const { return (int32_t)rec.size(); }
    // Rebuilds by_id after the records were sorted or removed. False when
    // memory runs out.
    bool reindex();
    void clear()
    {
        rec.clear();
        by_id.clear();
    }
};

// Plain test of two straight segments P1P2 and Q1Q2: 0 degenerate or
// parallel, 2 no crossing or end to end, 4 an end of the second segment lies
// strictly inside the first, 1 any other crossing. The crossing is written
// to out (its code is left alone) for 1, 4 and for 2 once the first range
// test has passed.
int32_t poly_segment_intersect(PathPoint p1, PathPoint p2, PathPoint q1, PathPoint q2, PathPoint* out);

// Analysing test of two segments: 1 crossing, 2 the lines cross outside the
// segments (both write the line crossing to out), 3 parallel without
// overlap, or 3 plus the end bits 0x80 (P1 on Q), 0x40 (P2 on Q), 0x20 (Q1
// on P), 0x10 (Q2 on P) and the coincidence bits 0x100 (P1 = Q1), 0x200
// (P1 = Q2), 0x400 (P2 = Q1), 0x800 (P2 = Q2) for collinear segments.
int32_t poly_segment_cross(PathPoint p1, PathPoint p2, PathPoint q1, PathPoint q2, PathPoint* out);

// The points of a vector temporary file, read once: the count from the
// header, checked against the file's length. POLY_OK or a negative code.
int32_t poly_read_points(FILE* f, std::vector<PathPoint>& out);
// Reads point i of a vector temporary file and restores the position.
// POLY_OK or POLY_ERR_READ.
int32_t poly_read_point(FILE* f, int32_t i, PathPoint* out);

// Appends one record: the crossing point, its distance from the from point
// (0 with zero_dist), the next point, seg, the other loop and the touch flag;
// its id is the list's count before the append, so the two records of one
// crossing, added to lists of equal length, share their id.
void poly_crossing_add(PolyCrossList& list, PathPoint cross, PathPoint from, PathPoint next, int32_t seg,
                       int32_t other_loop, int16_t zero_dist, int16_t touch);

// Sort order of the lists: seg, then seg_dist, then touching first.
bool poly_crossing_before(const PolyCrossing& a, const PolyCrossing& b);
// -1, 0, 1 in that order.
int poly_crossing_compare(const PolyCrossing& a, const PolyCrossing& b);

// Index in other of the partner of record i of list (same id); 0 when there
// is none.
int32_t poly_crossing_partner(const PolyCrossList& list, const PolyCrossList& other, int32_t i);

// A stage of the search: sorts both lists and removes duplicates, records
// within 1e-8 of the record before them in list A, with their partners in
// B. The last record of a run at one point survives, touching (on both
// sides) when any of the run was. POLY_OK or POLY_ERR_MEMORY.
int32_t poly_drop_duplicate_crossings(PolyCrossList& list_a, PolyCrossList& list_b);

// Finds every crossing between the closed loops of file A (all loops, or
// loop loop_a when it is 0 or more) and those of file B, fills list_a and
// list_b (same count, sorted, duplicates removed), stores each loop's
// crossing count in its LoopInfo and the count in *count and in the engine
// state. Both files are read once. With the progress flag the shared
// progress window shows the share of A's segments searched. POLY_OK or a
// negative code; on failure the lists are empty.
int32_t poly_find_crossings(FILE* fa, LoopInfo* loops_a, int32_t nloops_a, int32_t loop_a, FILE* fb, LoopInfo* loops_b,
                            int32_t nloops_b, int32_t loop_b, PolyCrossList& list_a, PolyCrossList& list_b,
                            int32_t* count, int16_t progress);
