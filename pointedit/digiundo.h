// Undo records of the point editor, kept in the document's undo temporary
// file on the editor's nested stack.
//
// Stored forms (little-endian, written through platform/os/bytes.h):
// - state record: int16 Control, int16 Shift, int32 n, n runs of seven
//   int32 (DigiGroup), int32 m, m loop records of 56 bytes;
// - loop record of 56 bytes: int32 count, points, selected, runs, flags, a
//   reserved int32 (always 0), doubles xmin, ymin, xmax, ymax;
// - point: int32 code, double x, double y (20 bytes);
// - colour: the 123-byte stored ColorSpec.
//
// Every read checks the stored counts against what is left of the entry;
// a short or inconsistent entry makes the restore fail, and the undo
// service reports the lost step.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct DocContext;
struct UndoEntry;

constexpr int DIGI_LOOP_STORED_SIZE = 56;
constexpr int DIGI_GROUP_STORED_SIZE = 28;

// Undo actions of the editor's entries (menu text 5100 + action).
enum : int32_t {
    DIGI_UNDO_MOVE = 1,
    DIGI_UNDO_DELETE = 2,
    DIGI_UNDO_COPY = 3,
    DIGI_UNDO_INSERT = 4,
    DIGI_UNDO_ALIGN = 8,
    DIGI_UNDO_ROTATE = 9,
    DIGI_UNDO_DIGITIZE = 13,
    DIGI_UNDO_CONTOUR = 15,
    DIGI_UNDO_CLOSE_LOOP = 16,
    DIGI_UNDO_PASTE = 24,
};

// State records.
void digi_undo_save_state(DocContext* doc);
// 1; 0 when the record cannot be read or the run table not allocated.
int digi_undo_load_state(DocContext* doc, int read_header, int keep_runs, int read_loops);

// Loop-change entry: begin (state before, mark 1), loop records of the
// loops added, end (marker, mark 2, state after, mark 3).
int digi_undo_begin(DocContext* doc, int32_t action);
void digi_undo_write_loop(DocContext* doc, int loop, const PathPoint* points);
void digi_undo_end(DocContext* doc);
int16_t digi_undo_restore_loops(DocContext* doc, UndoEntry* entry, int mode);
// Deletion entry: the images of the loops with selected points.
void digi_undo_write_images(DocContext* doc);
// A deletion entry (action 2) around the deletion of the selected runs:
// the runs are built, the state before and the loop images recorded, the
// runs deleted (their end points kept with keep_ends), the state after
// recorded. A redo deletes again in the mode of the Control state kept in
// the entry, so keep_ends is the Control state for the delete command.
// The touched loops' bounds go into *bounds (may be null).
void digi_undo_delete(DocContext* doc, int keep_ends, DRect* bounds);
int16_t digi_undo_restore_delete(DocContext* doc, UndoEntry* entry, int mode);
// Move entry: the header written by the caller after undo_push.
void digi_undo_write_move(DocContext* doc, int rotate, double a, double b, double c, int copy);
int16_t digi_undo_restore_move(DocContext* doc, UndoEntry* entry, int mode);

// One-loop entry and selected-loops entry.
int digi_undo_loop_begin(DocContext* doc, int loop, int new_loop, int32_t action);
int digi_undo_loop_end(DocContext* doc, int loop);
int digi_undo_loops_begin(DocContext* doc, int which, int32_t action);
int digi_undo_loops_end(DocContext* doc, int which);
int16_t digi_undo_restore_loop(DocContext* doc, UndoEntry* entry, int mode);
int16_t digi_undo_restore_loopset(DocContext* doc, UndoEntry* entry, int mode);

// Whole-table entry, for operations that make and remove loops at once
// (split, join, start point): the state and every loop before (mark 1)
// and after (mark 2), the state after (mark 3). Stored: int32 n, then n
// times a loop record, its points and its colour.
int digi_undo_table_begin(DocContext* doc, int32_t action);
int digi_undo_table_end(DocContext* doc);
int16_t digi_undo_restore_table(DocContext* doc, UndoEntry* entry, int mode);
