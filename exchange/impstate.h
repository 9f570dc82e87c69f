// The state of one import conversion and the protocol of the import
// readers. The conversion (exchange/impconv.h) owns the state from its
// preparation to its clean-up; the readers of the input languages consume
// the words of the file one at a time and describe geometry through the
// point stream (exchange/imppoint.h), which writes the points of the
// current layer into a point file (layout of geometry/vecfile.h) and keeps
// the current point, the bounds and the open spline run.
//
// One conversion runs at a time, on the user-interface thread.
#pragma once

#include "core/colour.h"
#include "core/dlg.h"
#include "exchange/impdetect.h"

#include <cstdint>
#include <cstdio>

struct ArryHeader;
struct IniTable;
struct OutlineContainer;
struct ImportReaderClass;

// Sizes of the stacks.
constexpr int IMP_MATRIX_STACK = 50;
constexpr int IMP_CREATOR_STACK = 10;
// Characters of a word of the input.
constexpr int IMP_WORD_MAX = 100;
// Bounds before the first point.
constexpr double IMP_BOUNDS_START = 500000.0;

// One saved transform.
struct ImpMatrix {
    double m0, m1, m2, m3, tx, ty;
};

struct ImportState {
    // The job.
    const ImportJob* job;
    int32_t type;        // IMP_TYPE_*
    int32_t creator;     // row of eps_creators, -1 when none
    int16_t own_curves;  // PostScript: curves keep only their end points ("CONVERTEPS_ASMOR")
    int32_t data_start;  // byte offset where reading starts
    int32_t ps_length;   // PostScript length of a binary EPS file, else 0
    FILE* in;            // the input, for readers that look ahead of the word loop

    // Words: the last word read, and the operand and token slots.
    char word[IMP_WORD_MAX + 1];
    ImpSlot tokens[IMP_SLOTS];
    int32_t top;  // operands held, or the next slot to fill

    // The point being written (one 20-byte record).
    int32_t pt_code;
    double pt_x, pt_y;

    // The current point (untransformed) and the one before the last record.
    double cur_x, cur_y;
    double prev_x, prev_y;
    int32_t prev_code;
    int32_t last_code;  // code of the last record written, 0 at the start

    // The path.
    double start_x, start_y;  // untransformed first point of the current path
    double move_tx, move_ty;  // transformed last move point
    int32_t move_offset;      // point-file position after the last move point
    int32_t move_count;       // point count at the last move point
    int32_t loops;            // move points written

    // Curves.
    int16_t in_run;               // a spline run is open
    int16_t smooth_only;          // only curves since the last move point
    double start_angle;           // degrees: tangent at the start of the path's first curve
    double end_angle;             // tangent at the end of the last curve or arc
    double pre_end_x, pre_end_y;  // the point just before the end of the last curve or arc
    double arc_end_x, arc_end_y;  // the exact end of the last arc
    double last_leg;              // length of the last curve's final control leg
    int32_t spacing;              // sample spacing carried from curve to curve
    double bz_x0, bz_y0, bz_ax, bz_bx, bz_cx, bz_ay, bz_by, bz_cy;  // the current Bezier curve

    // Coordinates: (x, y) is written as (x m0 + y m2 + tx, x m1 + y m3 + ty).
    int16_t absolute;  // 1 absolute, 0 relative to the current point
    double m0, m1, m2, m3, tx, ty;
    ImpMatrix matrix_stack[IMP_MATRIX_STACK];
    int32_t matrix_depth;
    int32_t creator_stack[IMP_CREATOR_STACK];
    int32_t creator_depth;

    // Output.
    int32_t count;  // records of the current layer in the point file
    double min_x, min_y, max_x, max_y;
    char point_name[64];  // the point file, a name in the temporary directory
    FILE* point_file;
    bool write_failed;  // a record or header could not be written
    OutlineContainer* container;
    // What the reader found missing from a damaged file whose rest it
    // read: reported once, naming the file, when the import is done.
    DamageList* lost;

    // Colour.
    ColorSpec colour;        // colour of the current layer
    int16_t first_colour;    // 1 until the first colour operator
    ArryHeader* colours;     // colours collected for the current path
    int32_t dxf_colour;      // last DXF colour index, 0 at the start
    int32_t drop_last_path;  // the next finished layer loses its last path

    // Settings of this conversion (rows of the conversion's table and of
    // the reader's, read when it starts).
    int16_t dxf_check_colour;  // "DXF_CHECK_COLOR"
    int16_t dxf_combine;       // "DXF_COMBINE_COLORS"
    double connect_dist;       // "IMPORT_CONNECT_DIST"
    double arc_res;            // "IMPORT_DXF_ARC_RES", 1 .. 50
    double circ_res;           // "IMPORT_DXF_CIRC_RES", 1 .. 4

    // The reader of the job's type and its own state.
    const ImportReaderClass* reader;
    void* reader_state;
};

// Answers of a reader's word step.
enum : int {
    IMP_READ_ON = 0,    // go on with the next word
    IMP_READ_STOP = 1,  // the reader has seen the end of its data
};

// A reader's refusal of a file whose data cannot be used (begin, records).
constexpr int IMP_READ_BAD_FILE = -2;

// A reader of one input language: everything the conversion and the
// import command switch on per type. Null slots do nothing. The list in
// exchange/impconv.cpp is the only list of readers: a new format adds its
// module with one record and one line there.
struct ImportReaderClass {
    const char* name;
    int32_t type;  // IMP_TYPE_*
    // Sets up the reader's own state (st->reader_state): 0, -1 when it
    // cannot (no memory), or IMP_READ_BAD_FILE when the job cannot be read
    // by this reader (logged with the file's name).
    int (*begin)(ImportState* st);
    // A pass over the records of a binary file before the words are read;
    // 0, -1 when the user cancelled (progress as the word loop reports), or
    // IMP_READ_BAD_FILE when the file's records cannot be used (logged with
    // the file's name).
    int (*records)(ImportState* st, FILE* in, int (*report)(ImportState* st, int percent));
    // One word of the input (at most IMP_WORD_MAX characters).
    int (*word)(ImportState* st, const char* word);
    // The end of the file: what the reader still holds.
    void (*end_of_file)(ImportState* st);
    // The closing tests of the last path at the end of reading.
    void (*last_path)(ImportState* st);
    // Frees the reader's own state.
    void (*finish)(ImportState* st);
    // The unit transform of the type: sets m0 .. ty, which start as the
    // identity (null keeps it).
    void (*units)(ImportState* st);
    // The title of the import's progress window; null: the import
    // command's title (string IMP_STR_TITLE, exchange/impcmd.h).
    const char* progress_title;
    // The progress window's text names the file's creator before its path
    // ("creator: path"); else the path alone.
    int16_t progress_names_creator;
    // The reader's own settings (rows of ImportState fields through
    // imp_settings_record), read when the conversion starts; null for none.
    const IniTable* settings;
};

// The state whose settings the conversion is reading, the record of the
// INI_FIELD rows of the conversion's and the readers' settings tables;
// null at any other time.
void* imp_settings_record();

// The readers, one per import type: the only list of them.
const ImportReaderClass* imp_reader_for(int32_t type);
