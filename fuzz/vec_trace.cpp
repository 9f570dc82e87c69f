// Builds a small grey picture from arbitrary bytes (two bytes of width
// and height, one of the curve-fit level and minimum loop size, then the
// pixels, repeated when short) and runs threshold, tracing and fitting.
// The pixels are one block of exactly width x height bytes, so a read
// before the first or beyond the last row is caught.
#include "exchange/vectrace.h"
#include "geometry/layer.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    static const bool ready = layr_init() >= 0;
    if (!ready) return 0;
    const int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
    const int level = data[2] % VEC_LEVELS, min_points = data[3] % 32;
    data += 4, size -= 4;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = size ? data[i % size] : 0;
    VecTrace t;
    t.level = level;
    t.min_points = min_points;
    t.scale = 0.1;
    if (vec_trace(&t, VecGrey{width, height, size_t(width), pixels.data()})) layr_free(t.layer);
    return 0;
}
