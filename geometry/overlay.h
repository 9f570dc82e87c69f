// The overlay of outlines: the planar arrangement of the segments of up to
// two sets of closed loops (and open paths), every segment split where it
// meets another (crossings, a vertex on an edge, edges running along each
// other, shared corners), every edge of the arrangement told the winding
// number of each set on both its sides, and the edges that bound a wanted
// region linked into closed loops. The booleans of files, layers and pools
// assemble their results on it, so that outlines that touch at corners,
// share edges or cross in a vertex neither lose nor invent area.
//
// Places closer than the overlay's tolerance (about 1e-9 of the largest
// coordinate, at least 1e-9 mm) are one place: a crossing that falls on a
// vertex is that vertex, a vertex that lies on an edge splits it, and
// pieces shorter than that vanish.
//
// Winding numbers count a clockwise loop (y up) +1 inside, so that the
// kernel's orientation rule (outer loops clockwise, holes counter-
// clockwise) gives 1 inside an outline and 0 in its holes; a set's parity
// is its winding number modulo 2. Open paths bound nothing: they are split
// like the loops, and the sets' windings beside them are told, but they
// count for no winding number.
#pragma once

#include "geometry/geom.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

constexpr int OVL_SETS = 2;

// Winding numbers of the sets on one side of an edge.
struct OvlWinding {
    int32_t w[OVL_SETS] = {0, 0};
    bool odd(int set) const { return (w[set] & 1) != 0; }
};

// One step of a linked loop: an edge of the arrangement and the way it is
// run (forward: from the edge's first node to its second); of an edge that
// runs through several pieces, only `count` pieces from piece `first` (in
// the way it is run) when count is not negative.
struct OvlStep {
    int32_t edge;
    bool forward;
    int32_t first = 0;
    int32_t count = -1;
};

// A point of a linked loop: where it lies and the code of the input point
// it is (-1 where it is a place that no input point of the edge run holds,
// such as a crossing).
struct OvlPoint {
    double x, y;
    int32_t code;
};

// Decides whether a place belongs to the wanted region by the winding
// numbers there.
using OvlInside = std::function<bool(const OvlWinding&)>;

struct PointPool;

class Overlay {
  public:
    Overlay();
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Adds a loop (closed) or a path (open) of n points to set 0 or 1; the
    // closing point of a loop may repeat its first. Returns the input's
    // index (inputs are numbered in the order they are added).
    int add(const PathPoint* pts, int n, int set, bool closed);
    // The same without a copy: the overlay reads the caller's points, which
    // must stay as they are while the overlay is used.
    int add_view(const PathPoint* pts, int n, int set, bool closed);
    // Room for this many points of inputs still to add (spares the copies
    // of a growing store when many inputs are added).
    void reserve(size_t points);

    // Splits the segments, finds the edges and their sides. The progress
    // callback (may be empty) gets the share of the search done, from 0 to
    // 100. false when memory ran out (the overlay is then unusable).
    bool build(const std::function<void(int)>& progress = {});

    // The input touches nothing (neither another input nor itself): it can
    // be taken whole.
    bool isolated(int input) const;
    // The windings on the left and the right of the input's first piece,
    // in the input's direction. false for an input without pieces.
    bool sides_of(int input, OvlWinding* left, OvlWinding* right) const;
    // Some place lies on an input of set a and one of set b.
    bool sets_touch(int a, int b) const;
    // The windings at a point (which should not lie on an edge).
    OvlWinding winding_at(double x, double y) const;

    // The edges: their end nodes, the sets with pieces on them (bit per
    // set, open paths included), and the windings on their sides (left and
    // right seen from the first node towards the second).
    int edges() const;
    int edge_sets(int e) const;
    bool edge_open_only(int e) const;
    const OvlWinding& edge_left(int e) const;
    const OvlWinding& edge_right(int e) const;

    // Links the edges whose two sides differ by `inside` into closed loops
    // that run with the region on their right (clockwise around what they
    // fill, y up). At a node where several loops meet, each loop takes the
    // sharpest right turn, so loops that only touch stay apart. With
    // skip_isolated the edges of isolated inputs are left out (the caller
    // takes those whole). A loop starts at a place where inputs meet when
    // it has one.
    std::vector<std::vector<OvlStep>> link(const OvlInside& inside, bool skip_isolated) const;

    // The points of a linked loop, the first repeated at the end; reversed
    // runs the loop the other way round.
    std::vector<OvlPoint> loop_points(const std::vector<OvlStep>& loop, bool reversed = false) const;
    // The number of points of a linked loop (the first repeated at the
    // end), and the points of loop_points written as path points with
    // the codes of the input points (-1 where none) into room for that
    // many.
    size_t loop_point_count(const std::vector<OvlStep>& loop) const;
    void loop_path(const std::vector<OvlStep>& loop, PathPoint* out) const;

    // The runs of open paths whose pieces `keep` accepts (given the path's
    // set and the windings left and right of the piece), each in its
    // path's direction.
    std::vector<std::vector<OvlPoint>>
    open_runs(const std::function<bool(int set, const OvlWinding& left, const OvlWinding& right)>& keep) const;

  private:
    int add_input(const PathPoint* pts, int n, int set, bool closed, bool copy);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The code of a result loop's point whose input code is code: a move
// first, a close last where the loop closes there, line points for
// crossing points, moves and closes inside (and an input point's place
// without one), closed spline knots open.
inline int32_t overlay_result_code(int32_t code, bool first, bool close)
{
    int32_t c = code < 0 ? PT_LINE : code & 0xFF;
    if (c == PT_CROSSING || c == PT_MOVE || c == PT_CLOSE) c = PT_LINE;
    if (c == PT_SPLINE_CLOSED) c = PT_SPLINE;
    if (first) c = PT_MOVE;
    if (close) c = PT_CLOSE;
    return c;
}

// The points as path points, point i with the code code_of(i, &code)
// gives it or left out where that answers false. False when memory fails.
template <class CodeOf>
bool overlay_path_points(const std::vector<OvlPoint>& pts, CodeOf code_of, std::vector<PathPoint>* out)
{
    try {
        out->reserve(out->size() + pts.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < pts.size(); ++i) {
        int32_t code;
        if (code_of(i, &code)) out->push_back(PathPoint{code, pts[i].x, pts[i].y});
    }
    return true;
}

// A new pool of a linked loop's points as the pool walks write a loop: a
// move first, line points at the places without an input point, crossing
// and generated spline points left out, moves and closes inside as line
// points, closed spline knots open, and a close at the start again. Null
// when out of memory.
PointPool* overlay_loop_pool(const std::vector<OvlPoint>& pts);
// The same of a loop of the overlay, its points written into the pool in
// place.
PointPool* overlay_loop_pool(const Overlay& ov, const std::vector<OvlStep>& loop);
// A new pool of the loop's `n` points (its loop_point_count) as loop_path
// writes them, codes as stored, for the caller to rewrite in place. Null
// when out of memory.
PointPool* overlay_loop_path_pool(const Overlay& ov, const std::vector<OvlStep>& loop, size_t n);
// Rewrites the n points of such a pool (codes as stored) in place as
// overlay_loop_pool keeps them, and makes its box and state.
void overlay_loop_pool_finish(PointPool* p, size_t n);
