// The outlines on which the kernel is measured against GEOS and Clipper
// (bench/) and checked against GEOS (tests/): two wavy circles that cross
// about 140 times, freely overlapping random circles, and a line of
// TrueType text (through FreeType) with the shapes it is combined with.
// Rings are lists of (x, y) in millimetres, y up, clockwise, their first
// point not repeated.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace peer_shapes {

struct XY {
    double x, y;
};
using Ring = std::vector<XY>;
using Rings = std::vector<Ring>;

// A circle of radius 500 whose radius swings by 20 mm 23 times and by
// 6 mm 71 times round, in n points, clockwise, turned by `turn` radians
// about its centre and moved by (dx, dy). Its tightest bends have a radius
// of about 6 mm, so an inward offset of 8 mm folds.
inline Ring wavy(int n, double turn = 0, double dx = 0, double dy = 0)
{
    Ring r;
    r.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double t = -2 * M_PI * i / n;
        const double rad = 500 + 20 * std::sin(23 * t) + 6 * std::sin(71 * t);
        r.push_back({dx + rad * std::cos(t + turn), dy + rad * std::sin(t + turn)});
    }
    return r;
}

// The second wavy outline: turned and moved so that the two cross about
// 140 times.
inline Ring wavy_second(int n)
{
    return wavy(n, 0.2745, 1.0, -0.6);
}

// A clockwise circle of n points.
inline Ring circle(double cx, double cy, double r, int n, double phase = 0)
{
    Ring out;
    for (int i = 0; i < n; ++i) {
        const double a = phase - 2 * M_PI * i / n;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

// `count` circles of 64 points, radii 5 to 15 mm, centred at random in a
// square whose side grows with the square root of the count, so that each
// overlaps a few others whatever the count. None lies inside another: a
// loop nested in an earlier one without crossing it stays a hole in the
// union of a file's loops.
inline Rings random_circles(int count, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    const double side = 12 * std::sqrt(double(count));
    std::uniform_real_distribution<double> pos(0, side), rad(5, 15), ph(0, 2 * M_PI);
    struct C {
        double x, y, r;
    };
    std::vector<C> placed;
    Rings out;
    while (int(out.size()) < count) {
        const C c{pos(rng), pos(rng), rad(rng)};
        const double phase = ph(rng);
        bool nested = false;
        for (const C& d : placed)
            nested = nested || std::hypot(c.x - d.x, c.y - d.y) + std::min(c.r, d.r) < std::max(c.r, d.r) + 0.5;
        if (nested) continue;
        placed.push_back(c);
        out.push_back(circle(c.x, c.y, c.r, 64, phase));
    }
    return out;
}

// A line of text in a TrueType font read by FreeType: every contour of
// every glyph flattened so that no chord strays more than `flat` from the
// curve, the capitals `cap` high, the baseline at y = 0 from x = 0. Empty
// when the font cannot be read.
class TextLine {
  public:
    static Rings make(const char* font, const std::string& text, double cap = 100, double flat = 0.02)
    {
        Rings out;
        FT_Library lib = nullptr;
        FT_Face face = nullptr;
        if (FT_Init_FreeType(&lib) != 0) return out;
        if (FT_New_Face(lib, font, 0, &face) == 0) {
            const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            const double cap_units = os2 && os2->sCapHeight > 0 ? os2->sCapHeight : face->units_per_EM * 0.7;
            TextLine tl;
            tl.scale_ = cap / cap_units;
            tl.flat_ = flat;
            double pen = 0;
            for (unsigned char ch : text) {
                const FT_UInt g = FT_Get_Char_Index(face, ch);
                if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
                tl.pen_ = pen;
                FT_Outline_Funcs f{};
                f.move_to = &TextLine::move_to;
                f.line_to = &TextLine::line_to;
                f.conic_to = &TextLine::conic_to;
                f.cubic_to = &TextLine::cubic_to;
                FT_Outline_Decompose(&face->glyph->outline, &f, &tl);
                tl.finish();
                pen += double(face->glyph->metrics.horiAdvance);
            }
            out = std::move(tl.rings_);
            FT_Done_Face(face);
        }
        FT_Done_FreeType(lib);
        return out;
    }

  private:
    XY at(const FT_Vector* v) const { return {(pen_ + double(v->x)) * scale_, double(v->y) * scale_}; }
    void finish()
    {
        if (cur_.size() > 1 && cur_.back().x == cur_.front().x && cur_.back().y == cur_.front().y) cur_.pop_back();
        if (cur_.size() >= 3) rings_.push_back(cur_);
        cur_.clear();
    }
    void add(XY p)
    {
        if (cur_.empty() || cur_.back().x != p.x || cur_.back().y != p.y) cur_.push_back(p);
    }
    static int move_to(const FT_Vector* to, void* u)
    {
        auto* t = static_cast<TextLine*>(u);
        t->finish();
        t->add(t->at(to));
        return 0;
    }
    static int line_to(const FT_Vector* to, void* u)
    {
        auto* t = static_cast<TextLine*>(u);
        t->add(t->at(to));
        return 0;
    }
    static int conic_to(const FT_Vector* c, const FT_Vector* to, void* u)
    {
        auto* t = static_cast<TextLine*>(u);
        const XY p0 = t->cur_.back(), p1 = t->at(c), p2 = t->at(to);
        // The chord error of n steps is |p0 - 2 p1 + p2| / (4 n^2).
        const double m = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
        const int n = std::max(1, int(std::ceil(std::sqrt(m / (4 * t->flat_)))));
        for (int i = 1; i <= n; ++i) {
            const double s = double(i) / n, r = 1 - s;
            t->add({r * r * p0.x + 2 * r * s * p1.x + s * s * p2.x, r * r * p0.y + 2 * r * s * p1.y + s * s * p2.y});
        }
        return 0;
    }
    static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u)
    {
        auto* t = static_cast<TextLine*>(u);
        const XY p0 = t->cur_.back(), p1 = t->at(c1), p2 = t->at(c2), p3 = t->at(to);
        const double m = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                                  std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
        const int n = std::max(1, int(std::ceil(std::sqrt(3 * m / (4 * t->flat_)))));
        for (int i = 1; i <= n; ++i) {
            const double s = double(i) / n, r = 1 - s;
            const double a = r * r * r, b = 3 * r * r * s, c = 3 * r * s * s, d = s * s * s;
            t->add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
        return 0;
    }

    double scale_ = 1, flat_ = 0.02, pen_ = 0;
    Ring cur_;
    Rings rings_;
};

constexpr const char* TEXT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Forty characters.
constexpr const char* TEXT_LINE = "Sign Makers weld 40 glyphs: QUARTZ & job";

inline Rings text_line()
{
    return TextLine::make(TEXT_FONT, TEXT_LINE);
}

// The rings moved, or turned about a point (radians, counter-clockwise).
inline Rings moved(const Rings& rs, double dx, double dy)
{
    Rings out(rs);
    for (Ring& r : out)
        for (XY& p : r) {
            p.x += dx;
            p.y += dy;
        }
    return out;
}
inline Rings turned(const Rings& rs, double cx, double cy, double angle)
{
    Rings out(rs);
    const double c = std::cos(angle), s = std::sin(angle);
    for (Ring& r : out)
        for (XY& p : r) {
            const double x = p.x - cx, y = p.y - cy;
            p = {cx + c * x - s * y, cy + s * x + c * y};
        }
    return out;
}

// Twelve upright bars 8 mm wide across a text line of the given length,
// from below its descenders to above its capitals, clockwise.
inline Rings bars(double length)
{
    Rings out;
    for (int i = 0; i < 12; ++i) {
        const double x = (i + 0.5) * length / 12 - 4;
        out.push_back({{x, -40}, {x, 130}, {x + 8, 130}, {x + 8, -40}});
    }
    return out;
}

// The extent of the rings in x.
inline double width(const Rings& rs)
{
    double lo = 1e300, hi = -1e300;
    for (const Ring& r : rs)
        for (const XY& p : r) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
    return hi > lo ? hi - lo : 0;
}

inline size_t points(const Rings& rs)
{
    size_t n = 0;
    for (const Ring& r : rs) n += r.size();
    return n;
}

}  // namespace peer_shapes
