// Pictures for the bitmap tracer and potrace as the outside judge of it:
// grey pictures drawn with cairo (row 0 the bottom row), our tracer's and
// potrace's outlines of the same picture, their loop counts, their areas
// (outlines flattened and filled even-odd) and their pixel errors against
// the thresholded picture. Header-only; tests and benches link libpotrace.
#pragma once

#include "exchange/vectrace.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include <cairo.h>
#include <potracelib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace vec_judge {

// An 8-bit grey picture, row 0 at the bottom.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
    VecGrey grey() const { return VecGrey{width, height, size_t(width), px.data()}; }
    uint8_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

// Draws on a white picture with cairo (y down as cairo has it, flipped on
// the way out so that row 0 is the bottom row). Black is 0.
inline Picture draw(int width, int height, const std::function<void(cairo_t*)>& paint)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    Picture p;
    p.width = width, p.height = height;
    p.px.resize(size_t(width) * size_t(height));
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint32_t v = *reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4);
            p.px[size_t(height - 1 - y) * size_t(width) + size_t(x)] = uint8_t(v & 0xFF);
        }
    cairo_surface_destroy(s);
    return p;
}

// Box blur of radius r and grey noise of amplitude a (a scanned look).
inline void blur_and_noise(Picture& p, int r, int a, unsigned seed)
{
    std::vector<uint8_t> out(p.px.size());
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            int sum = 0, n = 0;
            for (int dy = -r; dy <= r; dy++)
                for (int dx = -r; dx <= r; dx++) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= p.width || yy >= p.height) continue;
                    sum += p.at(xx, yy), n++;
                }
            out[size_t(y) * size_t(p.width) + size_t(x)] = uint8_t(sum / n);
        }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-a, a);
    for (uint8_t& v : out) v = uint8_t(std::clamp(int(v) + noise(rng), 0, 255));
    p.px = std::move(out);
}

// Dark pixels as the tracer sees them: at or below the threshold, and the
// one-pixel frame bright.
inline std::vector<uint8_t> dark_mask(const Picture& p, int threshold)
{
    std::vector<uint8_t> m(p.px.size());
    for (int y = 1; y + 1 < p.height; y++)
        for (int x = 1; x + 1 < p.width; x++)
            m[size_t(y) * size_t(p.width) + size_t(x)] = (p.at(x, y) & 0xFC) <= threshold ? 1 : 0;
    return m;
}

// ---- our tracer ---------------------------------------------------------

struct Ours {
    PathLayer* layer = nullptr;
    int threshold = 0;
    ~Ours()
    {
        if (layer) layr_free(layer);
    }
};

inline std::unique_ptr<Ours> trace_ours(const Picture& p, int min_points, int level)
{
    auto out = std::make_unique<Ours>();
    VecTrace t;
    t.min_points = min_points;
    t.level = level;
    t.scale = 1.0;
    VecTrace probe;
    out->threshold = vec_histogram_threshold(&probe, p.grey());
    if (vec_trace(&t, p.grey())) out->layer = t.layer;
    return out;
}

// Our outlines as cairo paths in pixel units (pixel centres at +0.5, y as
// the picture counts it); splines flattened with a fixed step count.
inline void path_ours(cairo_t* cr, PathLayer* layer)
{
    for (int i = 0; i < layr_pool_count(layer); i++) {
        FlattenParams req{};
        req.flags = FLAT_SPLINES | FLAT_SPLINE_FIXED;
        req.source = layr_pool(layer, i);
        req.spline_code = PT_LINE;
        req.arc_code = PT_LINE;
        req.circle_code = PT_LINE;
        req.spline_steps = 8;
        PointPool* flat = pool_flatten(&req);
        PointPool* use = flat ? flat : layr_pool(layer, i);
        for (int k = 0; k < pool_point_count(use); k++) {
            const PathPoint& q = pool_points(use)[k];
            if (k == 0) cairo_move_to(cr, q.x + 0.5, q.y + 0.5);
            else cairo_line_to(cr, q.x + 0.5, q.y + 0.5);
        }
        cairo_close_path(cr);
        if (flat && flat != layr_pool(layer, i)) pool_free(flat);
    }
}

// ---- potrace --------------------------------------------------------------

struct Theirs {
    potrace_state_t* st = nullptr;
    ~Theirs()
    {
        if (st) potrace_state_free(st);
    }
};

inline std::unique_ptr<Theirs> trace_potrace(const std::vector<uint8_t>& mask, int width, int height, int turdsize,
                                             int turnpolicy, double alphamax = 1.0)
{
    const int wpl = (width + int(sizeof(potrace_word) * 8) - 1) / int(sizeof(potrace_word) * 8);
    std::vector<potrace_word> map(size_t(wpl) * size_t(height));
    const int bits = int(sizeof(potrace_word) * 8);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (mask[size_t(y) * size_t(width) + size_t(x)])
                map[size_t(y) * size_t(wpl) + size_t(x / bits)] |= potrace_word(1) << (bits - 1 - x % bits);
    potrace_bitmap_t bm{width, height, wpl, map.data()};
    potrace_param_t* param = potrace_param_default();
    param->turdsize = turdsize;
    param->turnpolicy = turnpolicy;
    param->alphamax = alphamax;
    auto out = std::make_unique<Theirs>();
    out->st = potrace_trace(param, &bm);
    potrace_param_free(param);
    return out;
}

inline void path_potrace(cairo_t* cr, const potrace_path_t* path)
{
    for (const potrace_path_t* p = path; p; p = p->next) {
        const potrace_curve_t& c = p->curve;
        if (c.n <= 0) continue;
        cairo_move_to(cr, c.c[c.n - 1][2].x, c.c[c.n - 1][2].y);
        for (int i = 0; i < c.n; i++) {
            if (c.tag[i] == POTRACE_CORNER) {
                cairo_line_to(cr, c.c[i][1].x, c.c[i][1].y);
                cairo_line_to(cr, c.c[i][2].x, c.c[i][2].y);
            } else {
                cairo_curve_to(cr, c.c[i][0].x, c.c[i][0].y, c.c[i][1].x, c.c[i][1].y, c.c[i][2].x, c.c[i][2].y);
            }
        }
        cairo_close_path(cr);
    }
}

inline int count_potrace(const Theirs& t)
{
    int n = 0;
    if (t.st && t.st->status == POTRACE_STATUS_OK)
        for (const potrace_path_t* p = t.st->plist; p; p = p->next) n++;
    return n;
}

// ---- areas and errors -------------------------------------------------------

// Fills the path made by `make` even-odd on a surface of the picture's
// size scaled by `factor`; with antialiasing the covered area in pixels,
// without it the mask of covered pixel centres.
inline cairo_surface_t* fill(int width, int height, int factor, bool antialias,
                             const std::function<void(cairo_t*)>& make)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, width * factor, height * factor);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, factor, factor);
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    make(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

inline double area_of(int width, int height, const std::function<void(cairo_t*)>& make)
{
    constexpr int F = 4;
    cairo_surface_t* s = fill(width, height, F, true, make);
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    double sum = 0;
    for (int y = 0; y < height * F; y++)
        for (int x = 0; x < width * F; x++) sum += d[size_t(y) * size_t(stride) + size_t(x)];
    cairo_surface_destroy(s);
    return sum / 255.0 / (F * F);
}

// Pixels whose centre the outlines cover differently from the mask, over
// the mask's dark pixels.
inline double pixel_error(const std::vector<uint8_t>& mask, int width, int height,
                          const std::function<void(cairo_t*)>& make)
{
    cairo_surface_t* s = fill(width, height, 1, false, make);
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    long diff = 0, dark = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const bool covered = d[size_t(y) * size_t(stride) + size_t(x)] > 127;
            const bool m = mask[size_t(y) * size_t(width) + size_t(x)] != 0;
            dark += m;
            diff += covered != m;
        }
    cairo_surface_destroy(s);
    return dark ? double(diff) / double(dark) : 0.0;
}

}  // namespace vec_judge
