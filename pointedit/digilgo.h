// Loop files of the point editor: loops exchanged with point files in the
// logo file layouts (exchange/logo.h). The writer stores the edited
// loops, all or only selected ones, as layout 0x400 (10-byte float points
// with their path index) or 0x200 (20-byte double points), in the edited
// object's local coordinates (the inverse of its placement) or in world
// coordinates; the reader takes a file of any layout back as new loops,
// turning spline runs into curve runs with their filler points, splitting
// long loops (at 5501 points, or at a straight point from 4501 on) and
// long curve runs (at 198 curve points, with a straight point).
//
// The reader checks every count and offset against the file's length; a
// damaged file gives a message naming it and no loops.
//
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DocContext;
struct PathPoint;

// Writer flags.
enum : uint32_t {
    DLGO_SELECTED_RUNS = 0x2,   // only selected points; each run a path of its own
    DLGO_SELECTED_LOOPS = 0x4,  // only selected loops, all their points
    DLGO_STORE_SIZE = 0x80,     // the written size, position and bounds into the object
    DLGO_RUN_END_LINE = 0x100,  // with 0x2: each run's last point is a straight point
    DLGO_VERSION_200 = 0x200,   // layout 0x200, else 0x400
    DLGO_WORLD = 0x400,         // world coordinates, the frame's origin not taken off
};
// Reader flags.
enum : uint32_t {
    DLGO_READ_UNDO = 0x1,        // each new loop into the open editor undo entry
    DLGO_READ_SELECT = 0x2,      // the new loops and their points selected
    DLGO_READ_FRAME = 0x10,      // the object's frame from its position and the file's size
    DLGO_READ_LOCAL_200 = 0x20,  // layout-0x200 points are object-local
    DLGO_READ_OFFSET = 0x40,     // height and width are offsets added to every point
};
// Mode of digi_write_lgo that leaves the object alone.
constexpr int DLGO_MODE_NO_STORE = 2;
// Loop length limits of the reader.
constexpr int DLGO_SPLIT_ANY = 5501;
constexpr int DLGO_SPLIT_STRAIGHT = 4501;
// Curve points a run of the reader holds before it is split.
constexpr int DLGO_RUN_MAX = 198;
// Points of a new loop's buffer.
constexpr int DLGO_LOOP_BUFFER = 10000;

// Writes the loops of the edited object as a loop file. `path` (at least
// 256 bytes) names the file; a relative name lies in the directory of
// `dir_kind` (2: the temporary directory, where an empty path makes a new
// file whose name is written back). *scale receives 1.0. The number of
// points written; 0 when the file cannot be made or written.
int digi_write_lgo(DocContext* doc, char* path, int dir_kind, int mode, double* scale, uint32_t flags);
// Reads a loop file into new loops of the edited object; the number of
// point records read, 0 when the file cannot be read, is damaged (a
// message names it) or holds no points.
int digi_read_lgo(DocContext* doc, const char* path, double height, double width, double unit, uint32_t flags);
// The same on the file's bytes: 0 with the reason in *why when the data
// are damaged.
int digi_read_lgo_data(DocContext* doc, const uint8_t* data, size_t size, double height, double width, double unit,
                       uint32_t flags, std::string* why);

// Helpers of the reader, on the loop being read.
struct DigiLgoReader;
void digi_lgo_add_point(DigiLgoReader* r, int32_t code, double x, double y);
void digi_lgo_end_loop(DigiLgoReader* r);
void digi_lgo_spline_run(DigiLgoReader* r, int32_t end_code);
