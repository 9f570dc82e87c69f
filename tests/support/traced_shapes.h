// Outlines as a sign maker gets them from a scan: pictures of a ring, of
// small logos with lettering and dust specks or a star and a triangle, of
// a circle, an ellipse and "Ag&", of script lettering, of signs drawn from
// a seed and of lettering in the installed fonts, blurred and noisy,
// traced by our tracer and by potrace into path layers in millimetres
// (y up). Our tracer's spline points are flattened as the object booleans
// flatten them, and the points may be rounded to a grid (0.01 mm leaves
// the small notches a stored outline has). For GEOS as the judge of their
// offsets, the outlines are made into the rings GEOS takes (valid, shells
// clockwise, holes counter-clockwise), so that both see the same points
// in the same order. Header-only; links libpotrace, cairo, GEOS and the
// kernel.
#pragma once

#include "tests/support/vec_judge.h"

#include <fontconfig/fontconfig.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace traced_shapes {

using vec_judge::Picture;

// A ring of outer radius `outer` and inner radius `inner` (mm) at `dpi`,
// blurred by `blur` pixels and with grey noise of amplitude `noise`.
inline Picture ring_picture(double outer, double inner, int dpi, int blur, int noise, unsigned seed)
{
    const double px = dpi / 25.4;
    const int side = int(std::ceil(2 * outer * px)) + 24;
    Picture p = vec_judge::draw(side, side, [&](cairo_t* cr) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_arc(cr, side / 2.0, side / 2.0, outer * px, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc(cr, side / 2.0, side / 2.0, inner * px, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    if (blur > 0 || noise > 0) vec_judge::blur_and_noise(p, blur, noise, seed);
    return p;
}

// A logo `scale` times 300 x 200 pixels: a ring, a triangle, a bar with
// a slot, two lines of lettering and dust specks of one to three pixels,
// blurred and noisy.
inline Picture logo_picture(double scale, int blur, int noise, unsigned seed)
{
    const int w = int(300 * scale), h = int(200 * scale);
    std::mt19937 rng(seed);
    Picture p = vec_judge::draw(w, h, [&](cairo_t* cr) {
        cairo_scale(cr, scale, scale);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_arc(cr, 55, 60, 42, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 55, 60, 22, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_move_to(cr, 115, 20);
        cairo_line_to(cr, 285, 30);
        cairo_line_to(cr, 245, 100);
        cairo_close_path(cr);
        cairo_rectangle(cr, 110, 110, 170, 14);
        cairo_rectangle(cr, 150, 114, 60, 5);
        cairo_fill(cr);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 30);
        cairo_move_to(cr, 12, 160);
        cairo_show_text(cr, "Morvek Schilder");
        cairo_set_font_size(cr, 14);
        cairo_move_to(cr, 14, 185);
        cairo_show_text(cr, "Folien & Beschriftung");
        std::uniform_real_distribution<double> x(5, 295), y(5, 195), r(0.5, 1.5);
        for (int k = 0; k < 40; k++) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, x(rng), y(rng), r(rng) / scale, 0, 2 * M_PI);
        }
        cairo_fill(cr);
    });
    if (blur > 0 || noise > 0) vec_judge::blur_and_noise(p, blur, noise, seed);
    return p;
}

// A logo `scale` times 300 x 200 pixels: a five-pointed star inside a
// ring, a triangle with a small notch in one edge, and a line of small
// lettering, blurred and noisy.
inline Picture star_logo_picture(double scale, int blur, int noise, unsigned seed)
{
    const int w = int(300 * scale), h = int(200 * scale);
    Picture p = vec_judge::draw(w, h, [&](cairo_t* cr) {
        cairo_scale(cr, scale, scale);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_arc(cr, 85, 90, 75, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 85, 90, 62, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        for (int k = 0; k < 10; k++) {
            const double a = -M_PI / 2 + k * M_PI / 5, r = k % 2 ? 21 : 55;
            cairo_line_to(cr, 85 + r * std::cos(a), 92 + r * std::sin(a));
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_move_to(cr, 175, 160);
        cairo_line_to(cr, 235, 15);
        cairo_line_to(cr, 292, 160);
        cairo_line_to(cr, 240, 160);
        cairo_line_to(cr, 236, 152);
        cairo_line_to(cr, 232, 160);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 16);
        cairo_move_to(cr, 178, 190);
        cairo_show_text(cr, "Sterne");
    });
    if (blur > 0 || noise > 0) vec_judge::blur_and_noise(p, blur, noise, seed);
    return p;
}

// A circle, an ellipse and "Ag&" (DejaVu Sans, 300 pixels high) on 1200 x
// 500 pixels, blurred and noisy: round outlines and lettering whose
// contours come near each other, the g's tail close under its bowl.
inline Picture circle_ellipse_ag_picture(int blur, int noise, unsigned seed)
{
    Picture p = vec_judge::draw(1200, 500, [&](cairo_t* cr) {
        cairo_arc(cr, 150, 250, 120, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, 420, 250);
        cairo_scale(cr, 1, 0.6);
        cairo_arc(cr, 0, 0, 120, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 300);
        cairo_move_to(cr, 580, 330);
        cairo_show_text(cr, "Ag&");
    });
    if (blur > 0 || noise > 0) vec_judge::blur_and_noise(p, blur, noise, seed);
    return p;
}

// Script lettering `scale` times 300 x 120 pixels (URW's chancery face,
// Z003): joined letters with bowls and loops, an initial with a letter
// nested in its counter, blurred and noisy.
inline Picture script_picture(double scale, int blur, int noise, unsigned seed)
{
    const int w = int(300 * scale), h = int(120 * scale);
    Picture p = vec_judge::draw(w, h, [&](cairo_t* cr) {
        cairo_scale(cr, scale, scale);
        cairo_select_font_face(cr, "Z003", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 84);
        cairo_move_to(cr, 6, 82);
        cairo_show_text(cr, "O");
        cairo_set_font_size(cr, 22);
        cairo_move_to(cr, 26, 66);
        cairo_show_text(cr, "a");
        cairo_set_font_size(cr, 52);
        cairo_move_to(cr, 70, 76);
        cairo_show_text(cr, "Schilder");
        cairo_set_font_size(cr, 30);
        cairo_move_to(cr, 96, 110);
        cairo_show_text(cr, "geschwungen");
    });
    if (blur > 0 || noise > 0) vec_judge::blur_and_noise(p, blur, noise, seed);
    return p;
}

// The font families fontconfig knows, in order of their names.
inline std::vector<std::string> installed_families()
{
    std::vector<std::string> out;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    for (int i = 0; fs && i < fs->nfont; i++) {
        FcChar8* f = nullptr;
        if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &f) == FcResultMatch)
            out.push_back(reinterpret_cast<const char*>(f));
    }
    if (fs) FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A sign drawn from a seed, `scale` times 320 x 220 pixels: a ring with a
// star whose points come near its hole, a triangle inside a triangular
// frame, block capitals with digits in one of the fonts, and script
// lettering (Z003), blurred and noisy.
inline Picture sign_picture(unsigned seed, const std::vector<std::string>& fonts, double scale, int blur, int noise)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    const int w = int(320 * scale), h = int(220 * scale);
    Picture p = vec_judge::draw(w, h, [&](cairo_t* cr) {
        cairo_scale(cr, scale, scale);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        const double cx = 80 + 10 * u(rng), cy = 85 + 10 * u(rng);
        const double ro = 60 + 15 * u(rng), ri = ro - (6 + 10 * u(rng));
        cairo_arc(cr, cx, cy, ro, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, ri, 0, 2 * M_PI);
        cairo_new_sub_path(cr);
        const int tips = 4 + int(u(rng) * 5);
        const double rt = ri - (1.5 + 8 * u(rng)), rv = rt * (0.3 + 0.3 * u(rng)), a0 = u(rng) * M_PI;
        for (int k = 0; k < 2 * tips; k++) {
            const double a = a0 + k * M_PI / tips, r = k % 2 ? rv : rt;
            cairo_line_to(cr, cx + r * std::cos(a), cy + 2 + r * std::sin(a));
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        const double tx = 190 + 20 * u(rng), ty = 15 + 10 * u(rng), tw = 90 + 20 * u(rng), th = 100 + 20 * u(rng);
        const double gap = 4 + 8 * u(rng), band = 5 + 6 * u(rng);
        for (double inset : {0.0, band, band + gap}) {
            cairo_move_to(cr, tx + tw / 2, ty + inset * 2.2);
            cairo_line_to(cr, tx + tw - inset * 1.7, ty + th - inset);
            cairo_line_to(cr, tx + inset * 1.7, ty + th - inset);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        static const char* const caps[] = {"AB 12", "MK-47", "XY 2025", "KW 9", "TEL 0815", "ZAHN 3"};
        const std::string font = fonts.empty() ? "DejaVu Sans" : fonts[rng() % fonts.size()];
        cairo_select_font_face(cr, font.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 22 + 10 * u(rng));
        cairo_move_to(cr, 175, 160 + 10 * u(rng));
        cairo_show_text(cr, caps[rng() % 6]);
        static const char* const script[] = {"Schilderwerkstatt", "geschwungen", "Beschriftung", "Malerei"};
        cairo_select_font_face(cr, "Z003", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 28 + 14 * u(rng));
        cairo_move_to(cr, 10 + 20 * u(rng), 205);
        cairo_show_text(cr, script[rng() % 4]);
    });
    if (blur > 0 || noise > 0) vec_judge::blur_and_noise(p, blur, noise, seed);
    return p;
}

// A line of lettering in a font, weight and slant, `size` pixels high,
// blurred and noisy.
inline Picture lettering_picture(const std::string& font, bool bold, bool italic, double size, const char* text,
                                 int blur, int noise, unsigned seed)
{
    const auto select = [&](cairo_t* cr) {
        cairo_select_font_face(cr, font.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, size);
    };
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    cairo_t* measure = cairo_create(s);
    select(measure);
    cairo_text_extents_t ext;
    cairo_text_extents(measure, text, &ext);
    cairo_destroy(measure);
    cairo_surface_destroy(s);
    Picture p = vec_judge::draw(int(ext.width + 2 * size), int(size * 2.2), [&](cairo_t* cr) {
        select(cr);
        cairo_move_to(cr, size - ext.x_bearing, size * 1.5);
        cairo_show_text(cr, text);
    });
    if (blur > 0 || noise > 0) vec_judge::blur_and_noise(p, blur, noise, seed);
    return p;
}

// The points of a path rounded to the grid (none for 0), without the
// repeats rounding makes; a path left with fewer than four points (three
// corners and the closing one) is dropped. The codes are kept with
// `codes`, else a move and line points.
inline void append_rounded(PathLayer* out, const std::vector<PathPoint>& pts, double grid, bool codes = false)
{
    std::vector<PathPoint> r;
    for (PathPoint q : pts) {
        if (grid > 0) {
            q.x = std::round(q.x / grid) * grid;
            q.y = std::round(q.y / grid) * grid;
        }
        if (!r.empty() && r.back().x == q.x && r.back().y == q.y) continue;
        r.push_back(q);
    }
    if (r.size() < 4) return;
    r.front().code = PT_MOVE;
    for (size_t i = 1; i < r.size() && !codes; i++) r[i].code = PT_LINE;
    r.back().code = PT_LINE;
    PointPool* pool = pool_new(int(r.size()));
    pool_set_points(pool, 0, r.data(), int(r.size()));
    layr_append_pool(out, &pool);
}

// Our tracer's outlines (curve-fit level 2, loops of at least min_points
// kept) in millimetres, spline points flattened in `steps` per span (the
// spline points kept for 0).
inline PathLayer* traced_layer(const Picture& p, int dpi, int min_points, double grid, int steps = 4)
{
    VecTrace t;
    t.min_points = min_points;
    t.level = VEC_LEVEL_DEFAULT;
    t.scale = 25.4 / dpi;
    PathLayer* out = layr_new(16);
    if (!vec_trace(&t, p.grey())) return out;
    for (int i = 0; i < layr_pool_count(t.layer); i++) {
        FlattenParams req{};
        req.flags = FLAT_SPLINES | FLAT_SPLINE_FIXED;
        req.source = layr_pool(t.layer, i);
        req.spline_code = PT_LINE;
        req.arc_code = PT_LINE;
        req.circle_code = PT_LINE;
        req.spline_steps = steps;
        PointPool* flat = steps > 0 ? pool_flatten(&req) : nullptr;
        PointPool* use = flat ? flat : layr_pool(t.layer, i);
        append_rounded(out, std::vector<PathPoint>(pool_points(use), pool_points(use) + pool_point_count(use)), grid,
                       steps == 0);
        if (flat && flat != layr_pool(t.layer, i)) pool_free(flat);
    }
    layr_free(t.layer);
    layr_update_bbox(out);
    return out;
}

// Potrace's outlines of the picture thresholded as ours sees it (turd size
// 2, its default corner smoothing), in millimetres, each Bezier segment in
// `steps` lines.
inline PathLayer* potrace_layer(const Picture& p, int dpi, double grid, int steps = 8)
{
    VecTrace probe;
    const int threshold = vec_histogram_threshold(&probe, p.grey());
    auto theirs =
        vec_judge::trace_potrace(vec_judge::dark_mask(p, threshold), p.width, p.height, 2, POTRACE_TURNPOLICY_MINORITY);
    PathLayer* out = layr_new(16);
    if (!theirs->st || theirs->st->status != POTRACE_STATUS_OK) return out;
    const double s = 25.4 / dpi;
    // Potrace counts pixel corners, our tracer pixel centres.
    auto at = [s](potrace_dpoint_t q) { return PathPoint{PT_LINE, (q.x - 0.5) * s, (q.y - 0.5) * s}; };
    for (const potrace_path_t* path = theirs->st->plist; path; path = path->next) {
        const potrace_curve_t& c = path->curve;
        if (c.n <= 0) continue;
        std::vector<PathPoint> pts{at(c.c[c.n - 1][2])};
        potrace_dpoint_t from = c.c[c.n - 1][2];
        for (int i = 0; i < c.n; i++) {
            if (c.tag[i] == POTRACE_CORNER) {
                pts.push_back(at(c.c[i][1]));
            } else {
                for (int k = 1; k < steps; k++) {
                    const double t = double(k) / steps, u = 1 - t;
                    const double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
                    pts.push_back(at({a * from.x + b * c.c[i][0].x + cc * c.c[i][1].x + d * c.c[i][2].x,
                                      a * from.y + b * c.c[i][0].y + cc * c.c[i][1].y + d * c.c[i][2].y}));
                }
            }
            pts.push_back(at(c.c[i][2]));
            from = c.c[i][2];
        }
        append_rounded(out, pts, grid);
    }
    layr_update_bbox(out);
    return out;
}

// The layer as the polygon it fills by parity, made valid and normalized
// (a new geometry the caller frees).
inline GEOSGeometry* parity_polygon(GEOSContextHandle_t h, PathLayer* l)
{
    GEOSGeometry* acc = GEOSGeom_createEmptyPolygon_r(h);
    for (int i = 0; i < layr_pool_count(l); i++) {
        PointPool* p = layr_pool(l, i);
        const int n = pool_point_count(p);
        if (n < 3) continue;
        const PathPoint* q = pool_points(p);
        const bool open = q[0].x != q[n - 1].x || q[0].y != q[n - 1].y;
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, unsigned(n + (open ? 1 : 0)), 2);
        for (int k = 0; k < n + (open ? 1 : 0); k++) GEOSCoordSeq_setXY_r(h, cs, unsigned(k), q[k % n].x, q[k % n].y);
        GEOSGeometry* ring = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, cs), nullptr, 0);
        if (!GEOSisValid_r(h, ring)) {
            GEOSGeometry* v = GEOSMakeValid_r(h, ring);
            GEOSGeom_destroy_r(h, ring);
            ring = v;
        }
        GEOSGeometry* x = GEOSSymDifference_r(h, acc, ring);
        GEOSGeom_destroy_r(h, acc);
        GEOSGeom_destroy_r(h, ring);
        acc = x;
    }
    GEOSNormalize_r(h, acc);
    return acc;
}

// Whether the pools of a layer are rings that neither cross themselves
// nor meet each other (then the region they fill by parity is the one
// they enclose nested, whatever way each runs).
inline bool rings_apart(GEOSContextHandle_t h, PathLayer* l)
{
    std::vector<GEOSGeometry*> lines;
    bool apart = true;
    for (int i = 0; i < layr_pool_count(l) && apart; i++) {
        PointPool* p = layr_pool(l, i);
        const int n = pool_point_count(p);
        const PathPoint* q = pool_points(p);
        const bool open = q[0].x != q[n - 1].x || q[0].y != q[n - 1].y;
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, unsigned(n + (open ? 1 : 0)), 2);
        for (int k = 0; k < n + (open ? 1 : 0); k++) GEOSCoordSeq_setXY_r(h, cs, unsigned(k), q[k % n].x, q[k % n].y);
        GEOSGeometry* ring = GEOSGeom_createLinearRing_r(h, cs);
        apart = ring && GEOSisSimple_r(h, ring) == 1;
        if (ring) lines.push_back(ring);
    }
    for (size_t a = 0; a < lines.size() && apart; a++)
        for (size_t b = a + 1; b < lines.size() && apart; b++) apart = GEOSIntersects_r(h, lines[a], lines[b]) == 0;
    for (GEOSGeometry* g : lines) GEOSGeom_destroy_r(h, g);
    return apart;
}

// The rings of a polygonal geometry as a layer, shells and holes in the
// geometry's order.
inline PathLayer* layer_of_polygons(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    PathLayer* l = layr_new(16);
    auto add = [&](const GEOSGeometry* ring) {
        const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(h, ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(h, cs, &n);
        std::vector<PathPoint> pts;
        for (unsigned k = 0; k < n; k++) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h, cs, k, &x, &y);
            pts.push_back({k ? PT_LINE : PT_MOVE, x, y});
        }
        PointPool* pool = pool_new(int(pts.size()));
        pool_set_points(pool, 0, pts.data(), int(pts.size()));
        layr_append_pool(l, &pool);
    };
    for (int i = 0; i < GEOSGetNumGeometries_r(h, g); i++) {
        const GEOSGeometry* poly = GEOSGetGeometryN_r(h, g, i);
        if (GEOSGeomTypeId_r(h, poly) != GEOS_POLYGON || GEOSisEmpty_r(h, poly)) continue;
        add(GEOSGetExteriorRing_r(h, poly));
        for (int k = 0; k < GEOSGetNumInteriorRings_r(h, poly); k++) add(GEOSGetInteriorRingN_r(h, poly, k));
    }
    layr_update_bbox(l);
    return l;
}

// The outlines made into the rings both engines take alike: the points
// that lie within 0.01 mm of the point before go (as the contour engine
// drops them), the rings are made valid and normalized, and again until
// nothing changes. *src is replaced; returns its polygon (caller frees).
inline GEOSGeometry* oracle_ready(GEOSContextHandle_t h, PathLayer** src)
{
    GEOSGeometry* g = nullptr;
    for (int round = 0; round < 8; round++) {
        for (int i = 0; i < layr_pool_count(*src); i++) pool_drop_close_points(layr_pool(*src, i), 0.01);
        if (g) GEOSGeom_destroy_r(h, g);
        g = parity_polygon(h, *src);
        PathLayer* l = layer_of_polygons(h, g);
        int before = 0, after = 0;
        for (int i = 0; i < layr_pool_count(*src); i++) before += pool_point_count(layr_pool(*src, i));
        for (int i = 0; i < layr_pool_count(l); i++) {
            pool_drop_close_points(layr_pool(l, i), 0.01);
            after += pool_point_count(layr_pool(l, i));
        }
        layr_free(*src);
        *src = l;
        if (before == after) break;
    }
    return g;
}

}  // namespace traced_shapes
