// Directions of the point editor's loops: the direction arrows, reversing
// loops and giving the selected loops the directions their nesting needs
// (outer loops clockwise, holes counter-clockwise, y up). Reversing the
// selected loops with its undo entry is digi_reverse_loops_cmd
// (pointedit/digitools.h).
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct PathPoint;
struct PointPool;

// Undo actions of reversing and checking ("Loop umkehren") and of
// mirroring in place ("Spiegeln"); a mirrored copy is DIGI_UNDO_COPY.
constexpr int32_t DIGI_UNDO_REVERSE = 5;
constexpr int32_t DIGI_UNDO_MIRROR = 10;
// Flags of digi_mirror_loop.
enum : int {
    DIGI_MIRROR_NO_UNDO = 0x1,
    DIGI_MIRROR_COPY = 0x2,
};
// The nesting tolerance of the direction check, millimetres.
constexpr double DIGI_NESTING_TOLERANCE = 1.5;

// Shows or hides the arrow at every loop's first point (the settings keep
// the choice).
void digi_toggle_loop_direction(DocContext* doc);
// Reverses every selected loop, without an undo entry of its own; 1.
int digi_reverse_loops(DocContext* doc);
// Reverses the n points in place: the new ends get codes 1 and 2 and a
// loop that is one closed curve run stays one.
void digi_reverse_points(PathPoint* points, int n);
// Reverses the selected loops whose direction does not fit their nesting
// among the selected loops of their layer, with undo; 0, -10 without
// memory.
int digi_check_loop_direction(DocContext* doc);
// A new path of the loop's points without fillers, its user value the
// loop's index; null without memory or for a loop outside the table.
PointPool* digi_loop_copy(int loop);
// Mirrors the current loop about the mirror line, in place or as a new
// loop at the end of the table; with flags 0 Control decides the copy and
// an undo entry is recorded. The resulting loop, -1 when none.
int digi_mirror_loop(DocContext* doc, int flags);
// Completes a half outline: the one selected loop is mirrored about the
// line through its first and last point and joined with its mirror image
// into one counter-clockwise loop starting at its old first point. 0, or
// -10 when not exactly one loop is selected.
int digi_mirror_complete(DocContext* doc);
