// The summary of one closed path that the boolean, contour and slicing
// algorithms work from.
#pragma once

#include <cstdint>

struct LoopInfo {
    int32_t first;      // index of the loop's first point in its point file
    int32_t layer;      // layer index of the pool (0 for files)
    int32_t pool;       // pool index within its layer (0 for files)
    int32_t count;      // number of points
    double first_x, first_y;
    double min_x, max_x, min_y, max_y;
    int16_t hole;       // counter-clockwise loop / hole
    int16_t closed;     // last point lies within the tolerance of the first
    int32_t level;      // nesting level
    int32_t crossings;  // crossings the boolean engines count on the loop
};
