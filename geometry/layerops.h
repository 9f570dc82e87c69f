// Operations on whole path layers: nesting levels and orientation of the
// closed pools (outer loops clockwise, holes counter-clockwise, y up), the
// order of the pools, taking the open pools out, joining open pools whose
// ends meet, removing crossing marks, the covered area, and cutting a layer
// along a straight line.
#pragma once

#include "geometry/layer.h"

struct FlattenParams;

#include <cstdint>

// The request of layr_orient and layr_join_open_pools.
struct LayerRequest {
    uint32_t flags;
    PathLayer* layer;
};

// Flags of layr_orient.
enum : uint32_t {
    LAYRO_SORT = 0x1,    // sort the pools afterwards with layr_pool_order
    LAYRO_ORIENT = 0x2,  // orient the closed pools by their nesting level
    LAYRO_INVERT = 0x8,  // the opposite rule: outer loops counter-clockwise
};

// Marks of the layer operations on the points of a pool.
constexpr int32_t PT_CROSSING_LINE = PT_CROSSING | PT_LINE;

// Sets the nesting level of every pool (the number of other closed pools
// that contain its test point; -1 for open pools once any closed pool
// exists) and returns the largest level, 0 when there is none; -10 for a
// null layer.
int layr_set_nesting(PathLayer* layer, double tolerance);

// Nesting, orientation and sorting of req->layer in place; returns the
// layer (null for a null request or layer).
PathLayer* layr_orient(LayerRequest* req, double tolerance);

// The order of layr_orient's sort: deepest level first; within an even
// level first points from right to left, within an odd level from left to
// right; first points less than 1 mm apart in x by y upwards.
int layr_pool_order(PointPool* a, PointPool* b);
typedef int (*LayrPoolCompare)(PointPool* a, PointPool* b);
// Reorders the pool pointers: pools are exchanged when compare(earlier,
// later) is negative.
int layr_sort_pools(PathLayer* layer, LayrPoolCompare compare);

// Moves the pools that are open by *tolerance (null: 0.001) into a new
// layer, keeping the order of both; null when no pool is open by 0.001 or
// out of memory (the layer is then unchanged).
PathLayer* layr_split_open(PathLayer* layer, const double* tolerance);

// Deletes every point whose code is exactly PT_CROSSING; returns 0, -10 for
// a null layer, or the array module's code.
int layr_remove_crossings(PathLayer* layer);

// Joins open pools of req->layer whose ends meet within the tolerance
// (strictly, in each axis); returns the layer.
PathLayer* layr_join_open_pools(LayerRequest* req, double tolerance);

// Orients and sorts the layer and adds the signed area of every pool to
// *area (may be null): with the kernel's orientation rule the sum is the
// covered area. -10 for a null layer.
int layr_area(PathLayer* layer, double* area);

// Every pool is replaced by the result of pool_flatten with the request's
// source set to it (FLAT_CONSUME in the request frees the old pools).
// -10 for a null layer, -3 when a pool cannot be flattened (the pools
// flattened so far stay replaced).
int layr_flatten(PathLayer* layer, FlattenParams* request);

// Every pool is replaced by pool_copy_reduced(pool, flags) (flag 0x1 frees
// the old pools). -10 for a null layer, -3 when out of memory.
int layr_reduce_pools(PathLayer* layer, unsigned flags);

// Cuts the layer along the straight line through a and b. The part below
// the line (left of a vertical line) stays in the layer, the part above
// (right) is returned as a new layer; each part is closed along the cut.
// A line that runs at a slope cuts along itself: "below" is then the side
// below the line seen with x growing. Null when the line misses the inside
// of the layer's box, when the line crosses the outlines in no or an odd
// number of points, or when memory runs out: the layer is then left
// exactly as it was.
PathLayer* layr_cut_at_line(PathLayer* layer, PathPoint a, PathPoint b);
