// Loop information: the summary of every path of an outline or of a
// vector temporary file that the boolean, contour and slicing code needs
// (where a loop starts, its size and box, whether it is closed, how deeply
// it lies inside the others, whether it is a hole), and bringing paths into
// the kernel's orientation rule: outer loops clockwise, holes
// counter-clockwise (y up).
#pragma once

#include <cstdint>

struct LoopInfo {
    int32_t first;  // first point's index in a point file; for pools the pool's index
    int32_t layer;  // layer index of the pool (0 for files)
    int32_t pool;   // pool index within its layer (0 for files)
    int32_t count;  // number of points
    double first_x;
    double first_y;
    double min_x;
    double max_x;
    double min_y;
    double max_y;
    int16_t hole;       // non-zero for a hole
    int16_t closed;     // 1 when the last point lies within the tolerance of the first
    int32_t level;      // how many other closed loops contain the first point
    int32_t crossings;  // crossings counted on the loop by the boolean engines
};

// Frees an array made by one of the builders (null is ignored).
void loopinfo_free(LoopInfo* infos);

struct PointPool;
struct PathLayer;
struct OutlineContainer;

// Fills infos[running] from one pool: first and pool get the pool index,
// layer the layer index; count, first point, box, closed (within the
// tolerance) and the pool's stored nesting level. The hole flag is left as
// it is. Returns 0.
int pool_loopinfo(PointPool* pool, int pool_index, int layer_index, int running, LoopInfo* infos, double tolerance);

// One record per pool of the outline, layer by layer, into a new array
// (*out). Each layer's nesting is computed first (tolerance 1.5); odd
// levels are holes. 1, or 0 when the array cannot be had (*out null; also
// for an outline without pools).
int geo_object_loopinfos(OutlineContainer* outline, LoopInfo** out, double tolerance);

// One record per pool of the layer into a new array (*out), after its
// nesting is computed (tolerance 1.5). A pool is a hole when the upward ray
// from its first point crosses the other pools an odd number of times.
// layer_index goes into each record's layer field. 0, -10 for a null
// layer, -20 when the array cannot be had (also for a layer without pools).
int layr_loopinfos(PathLayer* layer, LoopInfo** out, int layer_index, double tolerance);

// Reverses the pools whose orientation disagrees with their record
// (counter-clockwise and not a hole, or clockwise and a hole); the keep flag
// clears every decision, the invert flag then negates it. A reversed pool's
// record gets its new first point. The arrays are those built for the same
// outline or layer. 0, or -10 for a null outline or layer.
int geo_object_orient(OutlineContainer* outline, LoopInfo* infos, int invert, int keep);
int layr_orient_loops(PathLayer* layer, LoopInfo* infos, int invert, int keep);
