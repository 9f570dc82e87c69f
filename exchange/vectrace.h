// The tracing engine of the bitmap vectoriser: finds the grey threshold of
// a picture, traces every boundary between its bright and dark pixels with
// sub-pixel precision, reduces each traced loop to the vertices of a
// polygon with few edges under a pixel tolerance, fits those with corner
// and spline points into one path layer, and then, judging the drawn
// spline against the traced points, makes corners smooth and leaves out
// smooth points where the spline still follows the trace, and settles the
// points onto the middle of the trace.
//
// The picture is 8-bit grey, row 0 the bottom row, y growing upwards; the
// grey value of a pixel is its byte with the two low bits cleared, and the
// pixels along the picture's edges count as bright (a frame). The engine
// reads the caller's rows without copying them and keeps the crossings
// not yet traced in two bit planes of its own (a crossing to the right
// neighbour, one to the pixel above), two bits a pixel. Tracing and fitting
// count in 1/256 pixel in integers; only the emitted points are scaled
// (value x scale / 256).
//
// One trace runs on one thread; the state is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PathLayer;

// Results of the stages.
enum : int {
    VEC_OK = 0,
    VEC_ERR_NO_MEMORY = -2,
    VEC_ERR_NO_RING = -4,
    VEC_ERR_NO_BITMAP = -10,
    VEC_ERR_NO_LOOPS = -10,
};

// Curve-fit levels: 0 "Sehr Weit" .. 4 "Sehr Eng".
constexpr int VEC_LEVELS = 5;
constexpr int VEC_LEVEL_DEFAULT = 2;

// The largest picture the engine takes: a side must keep its coordinates
// in 1/256 pixel within 32 bits, the picture within this many pixels.
constexpr int64_t VEC_MAX_SIDE = (int64_t(1) << 23) - 1;
constexpr uint64_t VEC_MAX_PIXELS = uint64_t(1) << 30;

// An 8-bit grey picture the caller owns; row y starts at rows + y x stride.
struct VecGrey {
    int width;
    int height;
    size_t stride;
    const uint8_t* rows;  // row 0 is the bottom row
};

// A traced point in 1/256 pixel; pixel (row r, column c) is at (c x 256,
// r x 256).
struct VecPoint {
    int32_t x;
    int32_t y;
};

// The tracing and fitting state of one run.
struct VecTrace {
    // Set by the caller.
    int min_points = 20;         // smallest loop kept, in ring nodes (0 keeps all)
    int level = VEC_LEVEL_DEFAULT;  // curve-fit level 0 .. 4
    double scale = 1.0;          // output units per pixel
    // Filled by the stages.
    int width = 0, height = 0;
    VecGrey picture{};                 // the caller's rows, kept until the tracing is done
    // The crossings not yet traced, a bit a pixel: per row `words` words
    // of those to the right neighbour, then `words` of those to the pixel
    // above (bit c % 64 of word c / 64 for column c).
    std::vector<uint64_t> marks;
    size_t words = 0;
    int threshold = 0;
    std::vector<std::vector<VecPoint>> loops;
    std::vector<VecPoint> walking;     // the loop being traced
    PathLayer* layer = nullptr;  // the result; the caller takes or frees it
    int smooth_points = 0, corner_points = 0;
};

// Threshold, tracing and fitting in one: nonzero on success (the layer in
// trace->layer), 0 on failure (no layer). *code receives the failing
// stage's code when code is not null.
int vec_trace(VecTrace* trace, const VecGrey& picture, int* code = nullptr);
// Takes the picture (the caller keeps its rows until the tracing is done)
// and chooses the threshold from the histogram: the threshold (0 .. 255),
// VEC_ERR_NO_BITMAP for an empty picture, -1 for a picture larger than the
// engine takes.
int vec_histogram_threshold(VecTrace* trace, const VecGrey& picture);
// Traces every loop of the taken picture at the threshold: 0, or
// VEC_ERR_NO_MEMORY.
int vec_trace_contours(VecTrace* trace, int threshold);
// Fits the loops into a new result layer, giving up each loop's points
// once it is fitted (the loops are empty afterwards): 0, VEC_ERR_NO_RING
// when memory runs out, VEC_ERR_NO_LOOPS when there is no loop.
int vec_fit_loops(VecTrace* trace);

// The curve-fit tolerance of a level in 1/65536 pixel.
int64_t vec_tolerance(int level);
// The octagonal length of the vector (a, b).
int32_t vec_length(int64_t a, int64_t b);
