// Banded layer printing: one collected layer of an object sent to the print
// device's point output, snapped to the device's grid. A filled layer too
// large for one polygon of the device is printed in bands: its box is cut
// into a grid of rectangles, the device is clipped to each band in turn and
// every path is clipped to the band (closing along a ring of points around
// it), so that the even-odd fill stays right inside the band. Bands that
// overflow the device's point buffer are redone narrower; bands that use
// little of it make the next one wider. The abort dialog shows the row.
//
// Coordinates are output millimetres (y up). The clip state lives in this
// module and is reset per band and per path. User-interface thread only.
#pragma once

#include "geometry/geom.h"

#include <cstdint>
#include <vector>

struct DocContext;
struct DocObject;
struct PathLayer;

// Prints the layer on the print device of print mode (nothing outside it).
void prn_band_layer(DocContext* ctx, DocObject* obj, PathLayer* layer);

// When the layer would be filled: asks question 2045 (yes the default),
// clears the fill switch and on "no" aborts the job. The user's choice (1
// for yes); 1 when nothing was to be filled.
int16_t prn_fill_question();

// ------------------------------------------------------------ the clipper
// Ring positions 1 to 8 clockwise from the top-left corner: 1 top-left,
// 2 top middle, 3 top-right, 4 right middle, 5 bottom-right, 6 bottom
// middle, 7 bottom-left, 8 left middle.
constexpr int BAND_RING_POSITIONS = 8;

// The clip state of one band.
struct BandClipState {
    DRect band;             // the band
    PathPoint ring[9];      // ring points 1..8 (0 unused)
    double edge_tolerance;  // of the crossing test
    double clip_tolerance;  // outcodes allow this much outside an edge
    int c;                  // outcode of the current point (CLIP_* bits)
    int p;                  // outcode of the previous point
    PathPoint last;         // the remembered last point
    int saved_p;            // of a path that began outside, at its first entry
    PathPoint saved_last;
    std::vector<int> saved_list;
    bool saved_valid;       // the path began outside and has entered
    bool touched;           // the path touched the band
    bool move_outside;      // the path's move lies outside and it has not entered yet
    bool side;              // from the crossing test: the line passes at or below the band
    std::vector<int> list;  // the insertion list of ring positions
};
BandClipState& prn_band_state();
// Starts a band: the ring 5 % of the band's width and height outside it,
// the tolerances, and a fresh path state.
void prn_band_ring(double top, double left, double bottom, double right);
// Starts a path: clears the per-path state.
void prn_band_path_reset();
// Clips one point of a path (a Bezier control point with its two following
// records; kinds 1 move, 6 close): the points to send are appended to out.
// With no point the path is finished outside the band: it closes along the
// ring to the point before its first entry.
void prn_band_clip_point(const PathPoint* point, std::vector<PathPoint>& out);
// Appends the ring positions from the previous point's region to the
// current one's to the insertion list (a step back cancels the last entry).
void prn_band_ring_walk();
// Whether the segment from the remembered last point to the point (a
// Bezier with its two following records) passes the band: 0 when it
// misses, else a code of where (1 vertical, 2 to 6 edges, 10 or 11 a
// sampled curve). Sets the side switch for straight segments.
int prn_band_cross(const PathPoint* point);
// Emits the ring points of the listed corners and then the remembered last
// point, all as kind 2.
void prn_band_emit_corners(std::vector<PathPoint>& out);
// The outcode of a point against the band (CLIP_* bits, with the clip
// tolerance outside each edge).
int prn_band_outcode(const PathPoint& point);

// --------------------------------------------------------- the band plan
// The rows of a banded layer: truncate((points / limit + 1) / 1.5) with
// integer division first, at least `at_least` (a plug-in driver's band
// count), and 2 instead of 1 when the points reach the limit.
int prn_band_rows(int32_t points, int32_t limit, int32_t at_least);

// The band currently printed (publishing for the output transform), and
// what the last prn_band_layer did: bands printed, retries, rows.
DRect prn_band_current();
struct BandStats {
    int bands;
    int retries;
    int rows;
    int inside_fills;  // bands filled by their rectangle
    bool banded;
    std::vector<DRect> rects;  // every band tried, in order
};
const BandStats& prn_band_stats();
