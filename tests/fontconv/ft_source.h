// Glyphs of Debian's fonts through FreeType as the raw material of the
// source writers: each contour as points with a kind (start, corner, curve
// point, and the first point repeated at the end), curves sampled into
// curve points, and FreeType's own fine outline of the same glyph as the
// reference the converted glyph is compared with.
#pragma once

#include "fconv_fixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ft_source {

inline const std::string k_dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string k_liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const std::string k_nimbus = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

enum Kind { START, CORNER, CURVE, END };

struct Pt {
    Kind kind;
    double x, y;
};

struct Glyph {
    std::vector<std::vector<Pt>> contours;
    std::vector<fconv_test::Ring> fine;  // FreeType's outline, finely flattened
    double advance = 0;
    double xmin = 1e9, ymin = 1e9, xmax = -1e9, ymax = -1e9;
    size_t points() const
    {
        size_t n = 0;
        for (auto& c : contours) n += c.size();
        return n;
    }
};

struct Decomposer {
    Glyph* g;
    int samples;
    double lx = 0, ly = 0;
};

inline void close_last(Glyph* g)
{
    if (g->contours.empty()) return;
    auto& c = g->contours.back();
    c.push_back({END, c.front().x, c.front().y});
}

inline int ft_move(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    close_last(d->g);
    d->g->contours.push_back({{START, double(to->x), double(to->y)}});
    d->g->fine.push_back({{double(to->x), double(to->y)}});
    d->lx = to->x;
    d->ly = to->y;
    return 0;
}

inline int ft_line(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    d->g->contours.back().push_back({CORNER, double(to->x), double(to->y)});
    d->g->fine.back().emplace_back(double(to->x), double(to->y));
    d->lx = to->x;
    d->ly = to->y;
    return 0;
}

template <class F>
void curve(Decomposer* d, F at, const FT_Vector* to)
{
    for (int k = 1; k <= 64; ++k) {
        auto [x, y] = at(k / 64.0);
        d->g->fine.back().emplace_back(x, y);
    }
    for (int k = 1; k <= d->samples; ++k) {
        auto [x, y] = at(double(k) / d->samples);
        d->g->contours.back().push_back({k == d->samples ? CORNER : CURVE, x, y});
    }
    d->lx = to->x;
    d->ly = to->y;
}

inline int ft_conic(const FT_Vector* c, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    const double x0 = d->lx, y0 = d->ly;
    curve(
        d,
        [&](double t) {
            const double u = 1 - t;
            return std::pair<double, double>(u * u * x0 + 2 * t * u * c->x + t * t * to->x,
                                             u * u * y0 + 2 * t * u * c->y + t * t * to->y);
        },
        to);
    return 0;
}

inline int ft_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposer*>(user);
    const double x0 = d->lx, y0 = d->ly;
    curve(
        d,
        [&](double t) {
            const double u = 1 - t;
            return std::pair<double, double>(
                u * u * u * x0 + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * to->x,
                u * u * u * y0 + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * to->y);
        },
        to);
    return 0;
}

// A face opened from a Debian font file.
class Face {
  public:
    explicit Face(const std::string& path)
    {
        if (FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
    }
    ~Face()
    {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    bool ok() const { return face_ != nullptr; }

    // The glyph of a character in font units, curves in `samples` pieces.
    Glyph glyph(unsigned long code, int samples = 4)
    {
        Glyph g;
        if (!face_ || FT_Load_Char(face_, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return g;
        Decomposer d{&g, samples};
        FT_Outline_Funcs f{ft_move, ft_line, ft_conic, ft_cubic, 0, 0};
        FT_Outline_Decompose(&face_->glyph->outline, &f, &d);
        close_last(&g);
        for (auto& c : g.contours)
            for (const Pt& p : c) {
                g.xmin = std::min(g.xmin, p.x);
                g.ymin = std::min(g.ymin, p.y);
                g.xmax = std::max(g.xmax, p.x);
                g.ymax = std::max(g.ymax, p.y);
            }
        g.advance = double(face_->glyph->metrics.horiAdvance);
        return g;
    }

  private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// The reference rings moved and scaled as a converter stores them:
// (x - dx) * s, (y - dy) * s.
inline std::vector<fconv_test::Ring> moved(const std::vector<fconv_test::Ring>& rings, double dx, double dy, double s)
{
    std::vector<fconv_test::Ring> out = rings;
    for (auto& r : out)
        for (auto& p : r) p = {(p.first - dx) * s, (p.second - dy) * s};
    return out;
}

// The area between a converted glyph and its reference, as a share of the
// reference's area; the holes count (even-odd).
inline double area_difference(const std::vector<GlyphPoint>& pts, const std::vector<fconv_test::Ring>& ref)
{
    fconv_test::GlyphArea geos;
    GEOSGeometry* mine = geos.area_of(fconv_test::rings_of(pts));
    GEOSGeometry* theirs = geos.area_of(ref);
    const double area = geos.area(theirs);
    const double diff = geos.xor_area(mine, theirs);
    geos.free(mine);
    geos.free(theirs);
    return area > 0 ? diff / area : 1.0;
}

}  // namespace ft_source
