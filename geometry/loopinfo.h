// Loop information: the summary of every path of an outline or of a
// vector temporary file that the boolean, contour and slicing code needs
// (where a loop starts, its size and box, whether it is closed, how deeply
// it lies inside the others, whether it is a hole), and bringing paths into
// the kernel's orientation rule: outer loops clockwise, holes
// counter-clockwise (y up).
#pragma once

#include <cstdint>

struct LoopInfo {
    int32_t first;   // first point's index in a point file; for pools the pool's index
    int32_t layer;   // layer index of the pool (0 for files)
    int32_t pool;    // pool index within its layer (0 for files)
    int32_t count;   // number of points
    double first_x;
    double first_y;
    double min_x;
    double max_x;
    double min_y;
    double max_y;
    int16_t hole;    // non-zero for a hole
    int16_t closed;  // 1 when the last point lies within the tolerance of the first
    int32_t level;   // how many other closed loops contain the first point
    int32_t crossings; // crossings counted on the loop by the boolean engines
};

// Frees an array made by one of the builders (null is ignored).
void loopinfo_free(LoopInfo* infos);
