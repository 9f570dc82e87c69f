// Shared records of the geometry kernel: world points and rectangles in
// millimetres (y pointing up), the empty box, and the path point with its
// codes. Every outline of the program is built from these.
#pragma once

#include <cstdint>

// A world point {y, x} in millimetres.
struct DPoint {
    double y;
    double x;
};

// A world rectangle; top is at or above bottom.
struct DRect {
    double top;
    double left;
    double bottom;
    double right;
};

// The largest value of the kernel: the empty box holds its negative in top
// and right and its positive in left and bottom, so that any point grows it
// to that point.
constexpr double GEO_BIG = 1.7976931348623157e308;

inline DRect drect_empty()
{
    return DRect{-GEO_BIG, GEO_BIG, GEO_BIG, -GEO_BIG};
}
inline bool drect_is_empty(const DRect& r)
{
    return r.top < r.bottom || r.right < r.left;
}
inline void drect_add(DRect& r, double x, double y)
{
    if (y > r.top) r.top = y;
    if (y < r.bottom) r.bottom = y;
    if (x < r.left) r.left = x;
    if (x > r.right) r.right = x;
}

// One point of a path: a code and a position. Stored as 20 bytes
// (int32 code, double x, double y), little-endian.
struct PathPoint {
    int32_t code;
    double x;
    double y;
};

constexpr int PATHPOINT_STORED_SIZE = 20;

// Point kinds: the low four bits of the code; the whole value 16 is the
// crossing mark.
enum : int32_t {
    PT_MOVE = 1,
    PT_LINE = 2,
    PT_ARC_END = 3,
    PT_SPLINE_CLOSED = 4,
    PT_SPLINE = 5,
    PT_CLOSE = 6,
    PT_ARC_MID = 7,
    PT_BEZIER_END = 8,
    PT_BEZIER_CTRL = 9,
    PT_CIRCLE = 10,
    PT_ARC_SAMPLE = 14,
    PT_SPLINE_FILL = 15,
    PT_CROSSING = 16,
};

// Marks of the point editor: bit 0x8000 and above; clearing keeps the low
// 15 bits.
constexpr int32_t PT_EDIT_MARK = 0x8000;
constexpr int32_t PT_KIND_MASK = 0xF;

inline int32_t pt_kind(int32_t code)
{
    return code & PT_KIND_MASK;
}
