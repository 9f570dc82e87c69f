// The outline passes of the converters that read outlines made of point
// kinds and integer coordinates (FDS fonts, allied fonts and logos): short
// contours dropped, orientation and nesting found, long spline runs broken,
// contours reversed so that outer contours turn clockwise and holes
// counter-clockwise, and the tangents of every spline run solved. The
// writers then emit the points with points sampled from the splines where
// the target needs them: into a font's points (.FNT, fonts/fntfile.h) or
// as 20-byte records {int32 kind, double x, double y} of a logo's
// temporary point file.
//
// Point kinds: 1 move (a contour's first point), 2 line, 3 corner (a
// spline run ends or breaks there), 4 closed spline (a contour whose second
// point has it is periodic), 5 spline point.
//
// The work points of one glyph lie in one array that grows only, to the
// glyph's point count + 10, and is never indexed beyond the points added;
// contour records grow one at a time. A work set is used by one thread.
#pragma once

#include "fonts/fntfile.h"

#include <cstdint>
#include <cstdio>
#include <vector>

enum : int32_t {
    OUT_MOVE = 1,
    OUT_LINE = 2,
    OUT_CORNER = 3,
    OUT_CLOSED = 4,
    OUT_SPLINE = 5,
};

constexpr int OUTLINE_ROOM = 10;  // work points beyond a glyph's count

struct OutlinePoint {
    int32_t kind;
    int32_t x, y;
    float chord;  // from the previous point of its spline run; -1 outside runs
    float rhs_x, rhs_y;
    float tan_x, tan_y;  // the tangent, after outline_tangents
    float sub, diag, super, extra_col, extra_row;
};

struct OutlineContour {
    int32_t first;        // index of the first point
    int32_t count;        // 0 after outline_drop_short
    int32_t orientation;  // +1 counter-clockwise, -1 clockwise, 0 open or unknown
    int32_t nesting;      // contours that enclose it
};

struct OutlineWork {
    std::vector<OutlineContour> contours;
    std::vector<OutlinePoint> points;  // the whole room; `used` of them are points
    int32_t used = 0;

    // Room for count + OUTLINE_ROOM points (grown, never shrunk); empties
    // the set. False when memory runs out.
    bool reserve(int32_t count);
    // Adds a point of a glyph being read: a move starts a contour (so does
    // the first point when no contour is open); a point other than the
    // first and a move that lies on the previous point is merged into it
    // (the previous point becomes a line for a line, a corner for a corner
    // unless it is a line). False when the room is full.
    bool add(int32_t kind, int32_t x, int32_t y);
};

void outline_drop_short(OutlineWork& w);
void outline_orientation(OutlineWork& w);
void outline_nesting(OutlineWork& w);
void outline_split_runs(OutlineWork& w);
void outline_reverse(OutlineWork& w);
void outline_tangents(OutlineWork& w);

// The passes in the order of the fonts (drop short, orientation, nesting,
// split runs, reverse, tangents) and of the logos (drop short, split runs,
// tangents).
void outline_font_passes(OutlineWork& w);
void outline_logo_passes(OutlineWork& w);

struct OutlineXY {
    double x, y;
};
// The point at distance s along the segment from p to the next point q
// (chord: q's), a conic where both tangents lie on the same side of the
// chord and are not parallel, else the cubic Hermite curve.
OutlineXY spline_point_at(const OutlinePoint& p, const OutlinePoint& q, double s);

// Appends the glyph's contours to the font's points, the most deeply
// nested first, with sampled spline points, and sets the slot's first
// point and point count and the header's point total. False (nothing
// appended) when the points would leave the 16-bit range of the file.
bool fconv_ik_write_glyphs(FntFile* font, const OutlineWork& w, int slot);

// One record of a logo's temporary point file.
struct OutlineRecord {
    int32_t kind;
    double x, y;
};
constexpr int OUTLINE_RECORD_SIZE = 20;
// Appends all contours in order as 20-byte records (little-endian) to the
// temporary file and counts them. False when a write failed.
bool logo_write_points(const OutlineWork& w, FILE* temp, int32_t* count);
// Reads record `index` of such a file; false past its end.
bool logo_read_record(FILE* temp, int32_t index, OutlineRecord* out);
