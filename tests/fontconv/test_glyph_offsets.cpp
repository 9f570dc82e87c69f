// The contour of lettering as the program contours it: glyphs of the own
// fonts the build makes (PLOT, NIMBUSSANS, NIMBUSSANSB), of Debian's serif,
// script and display Type 1 faces converted by the program's converter,
// and of TrueType and OpenType (CFF) faces through the TrueType driver,
// each with the spline runs and the loop direction its format gives, at
// letter heights of 10 to 500 mm and distances of 0.3 to 10 mm both ways,
// with the corner rule and without. Each contour is judged against GEOS's
// mitred buffer of the same glyph flattened finely: the region the
// contour's loops enclose by non-zero winding lies between GEOS's buffer
// mitred in full and its buffer cut at 1.5 times the distance (the corner
// rule mitres corners down to 30 degrees and cuts sharper ones there;
// without it, at three times the distance: how far the mitre of a corner
// that turns nearly right back reaches hangs on the last chords of the
// curves that meet there, which a finer flattening turns a little),
// within a band along the outline of 1.3 % of the distance plus one
// micrometre: GEOS and the engine alike drop concave corners within 1 %
// of the distance before they offset (GEOS's buffer input simplifier;
// each from its own points, GEOS's far denser), the engine flattens its
// spline runs within 0.1 % of the distance and thins fine runs within as
// much again, and the flattening keeps chords of at least 0.05 mm, which
// stray up to a micrometre from the tightest curves of a letter 10 mm
// high. And as many loops as one of GEOS's buffers has, or a number
// between.
//
// The seeds are fixed: each font takes seeds 0 to 5 in CI;
// MORVEK_GLYPH_SWEEP=first:end takes another range by hand, and
// MORVEK_GLYPH_DUMP=1 prints a failing case's points and regions.
#include "fconv_fixture.h"

#include "../support/need_tool.h"
#include "../support/pools.h"

#include "fonts/drivers/tt.h"
#include "geometry/contour.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/layerbool.h"
#include "geometry/pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace fconv_test;

enum class Kind { Shipped, Converted, TrueType };

struct Face {
    const char* name;  // as the font list names it
    Kind kind;
    const char* source;  // the Type 1 file converted, or the package that ships the face
};

const Face k_faces[] = {
    {"PLOT", Kind::Shipped, "the build"},
    {"NIMBUSSANS", Kind::Shipped, "the build"},
    {"NIMBUSSANSB", Kind::Shipped, "the build"},
    {"C059", Kind::Converted, "C059-Roman"},
    {"NIMBUSROMAN", Kind::Converted, "NimbusRoman-Regular"},
    {"Z003", Kind::Converted, "Z003-MediumItalic"},
    {"URWBOOKMAN", Kind::Converted, "URWBookman-Light"},
    {"C059 Roman", Kind::TrueType, "fonts-urw-base35"},
    {"Z003 Medium Italic", Kind::TrueType, "fonts-urw-base35"},
    {"DejaVu Serif", Kind::TrueType, "fonts-dejavu-core"},
    {"Liberation Serif", Kind::TrueType, "fonts-liberation"},
    {"Liberation Sans", Kind::TrueType, "fonts-liberation"},
};

const char k_chars[] = "AaBbeghmnRSWk&@%";

// The seeds of one font: 0 to 5, or the range the variable names.
std::pair<unsigned, unsigned> seed_range()
{
    unsigned first = 0, end = 6;
    if (const char* v = std::getenv("MORVEK_GLYPH_SWEEP")) std::sscanf(v, "%u:%u", &first, &end);
    return {first, end};
}

// The glyph's points as a layer, one pool per contour, scaled to the
// letter height, codes as the driver gives them; every contour closed by
// its first point again (as the program draws a letter).
PathLayer* glyph_layer(const std::vector<GlyphPoint>& pts, double scale)
{
    PathLayer* l = layr_new(1);
    std::vector<PathPoint> c;
    const auto flush = [&] {
        if (c.size() >= 3) {
            if (c.back().x != c.front().x || c.back().y != c.front().y)
                c.push_back(PathPoint{PT_LINE, c.front().x, c.front().y});
            c.back().code = PT_LINE;
            layr_append_points(l, c.data(), int(c.size()));
        }
        c.clear();
    };
    for (const GlyphPoint& p : pts) {
        if (p.code == PT_MOVE) flush();
        c.push_back(PathPoint{c.empty() ? PT_MOVE : int32_t(p.code), p.x * scale, p.y * scale});
    }
    flush();
    layr_update_bbox(l);
    return l;
}

// The rings of the layer with its spline runs flattened within 0.1
// micrometre (chords of at least 0.05 mm).
testpools::Rings fine_rings(PathLayer* l)
{
    testpools::Rings out;
    for (int i = 0; i < layr_pool_count(l); ++i) {
        FlattenParams req{};
        req.flags = FLAT_SPLINES;
        req.source = layr_pool(l, i);
        req.spline_code = PT_LINE;
        req.spline_res = std::sqrt(8 * 1e-4);
        PointPool* f = pool_flatten(&req);
        if (!f) continue;
        out.push_back(testpools::pool_pts(f));
        pool_free(f);
    }
    return out;
}

// A number of the face's name (FNV-1a), so that each face draws its own
// glyphs, heights and distances from a seed.
unsigned name_hash(const char* s)
{
    uint32_t h = 2166136261u;
    for (; *s; ++s) h = (h ^ uint8_t(*s)) * 16777619u;
    return h;
}

double perimeter(const testpools::Rings& rings)
{
    double p = 0;
    for (const auto& r : rings)
        for (size_t k = 1; k < r.size(); ++k) p += std::hypot(r[k].first - r[k - 1].first, r[k].second - r[k - 1].second);
    return p;
}

// Twice the signed area of the rings, counter-clockwise positive: the
// outlines' direction decides its sign.
double signed_area(const testpools::Rings& rings)
{
    double a = 0;
    for (const auto& r : rings)
        for (size_t k = 0; k < r.size(); ++k) {
            const auto& p = r[k];
            const auto& q = r[(k + 1) % r.size()];
            a += p.first * q.second - q.first * p.second;
        }
    return a;
}

// Prints a failing case: the glyph's points with their codes, the
// contour's rings and the regions compared (MORVEK_GLYPH_DUMP=1).
void dump_case(GeosOracle& geos, PathLayer* src, PathLayer* res,
               std::initializer_list<std::pair<const char*, GEOSGeometry*>> regions)
{
    for (const auto& [name, l] : {std::make_pair("SRC", src), std::make_pair("RES", res)})
        for (int i = 0; i < layr_pool_count(l); ++i) {
            PointPool* p = layr_pool(l, i);
            std::printf("%s", name);
            for (int k = 0; k < pool_point_count(p); ++k)
                std::printf(" %d:%.6f,%.6f", int(pool_points(p)[k].code), pool_points(p)[k].x, pool_points(p)[k].y);
            std::printf("\n");
        }
    for (const auto& [name, g] : regions) {
        char* w = GEOSGeomToWKT_r(geos.h(), g);
        std::printf("%s %s\n", name, w);
        GEOSFree_r(geos.h(), w);
    }
}

class GlyphOffsets : public ConvEnv {
  protected:
    void SetUp() override
    {
        ConvEnv::SetUp();
        ASSERT_GE(layr_init(), 0);
    }
    void TearDown() override
    {
        layr_exit();
        ConvEnv::TearDown();
    }
    // Opens a face as the program would: the shipped fonts from the
    // build's data, Type 1 faces converted first, TrueType through its
    // driver. Null when it is not there.
    FontHandle* open_face(const Face& f)
    {
        if (f.kind == Kind::Shipped) {
            const std::string file = std::string(MORVEK_DATA_BUILD_DIR) + "/Fonts/" + f.name + ".FNT";
            if (std::system(("cp '" + file + "' '" + out + "/'").c_str()) != 0) return nullptr;
        } else if (f.kind == Kind::Converted) {
            std::string why;
            if (!converted(convert(k_urw + "/" + f.source + ".t1", std::string(f.name) + ".FNT", &why))) return nullptr;
        }
        if (f.kind != Kind::TrueType) return open_converted(f.name);
        // The font manager started on out/ (no such font there).
        if (!font_manager()) open_converted("NOSUCHFONT");
        if (!font_manager()) return nullptr;
        std::snprintf(tt_name_, sizeof tt_name_, "%s", f.name);
        return font_open(FONT_LIST_FONTS, tt_name_, TT_DIR_NAME, 0);
    }
    // The lines set 20 mm high, each 1.4 times as far below the one before.
    static PathLayer* set_lines(FontHandle* h, const std::vector<const char*>& lines);
    char tt_name_[128];
};

TEST_F(GlyphOffsets, LetteringOfEveryFaceAgreesWithGeosBuffers)
{
    GeosOracle geos;
    const auto [first, end] = seed_range();
    int judged = 0;
    for (const Face& face : k_faces) {
        SCOPED_TRACE(face.name);
        FontHandle* h = open_face(face);
        NEED_TOOL(h != nullptr, std::string(face.name) + " (" + face.source + ")");
        for (unsigned seed = first; seed < end; ++seed) {
            std::mt19937 rng(seed * 7919u + name_hash(face.name));
            const char ch = k_chars[rng() % (sizeof k_chars - 1)];
            GlyphInfo info{};
            const std::vector<GlyphPoint> pts = glyph_points(h, uint8_t(ch), &info);
            if (pts.empty() || !(info.units > 0)) continue;
            const double height = 10 * std::pow(50.0, std::uniform_real_distribution<double>(0, 1)(rng));
            const double dist = 0.3 * std::pow(10 / 0.3, std::uniform_real_distribution<double>(0, 1)(rng));
            const double d = rng() % 2 ? dist : -dist;
            const int flags = rng() % 3 ? int(OFFS_CORNERS) : 0;
            char what[160];
            std::snprintf(what, sizeof what, "seed %u: '%c' %.1f mm high, distance %.3f, %s", seed, ch, height, d,
                          flags ? "corner rule" : "mitres");
            SCOPED_TRACE(what);
            PathLayer* src = glyph_layer(pts, height / info.units);
            const testpools::Rings rings = fine_rings(src);
            GEOSGeometry* poly = geos.parity_region(rings);
            // A face whose outlines run counter-clockwise (PostScript's
            // rule) grows inwards by a positive distance: the distance is
            // to the left of a path's direction.
            const double gd = signed_area(rings) > 0 ? -d : d;
            GEOSGeometry* full = geos.mitred_buffer(poly, gd, 1e6);
            GEOSGeometry* cut = geos.mitred_buffer(poly, gd, flags ? 1.5 : 3);
            OffsetParams req{flags, src, d, 0, 0, 0, 0};
            ASSERT_EQ(contour_offset_layer(&req), 0);
            GEOSGeometry* ours = geos.nonzero_region(testpools::layer_rings(req.layer));
            GEOSGeometry* outer = GEOSUnion_r(geos.h(), full, cut);
            GEOSGeometry* inner = GEOSIntersection_r(geos.h(), full, cut);
            GEOSGeometry* beyond = GEOSDifference_r(geos.h(), ours, outer);
            GEOSGeometry* short_of = GEOSDifference_r(geos.h(), inner, ours);
            const double band = perimeter(rings) * (0.013 * dist + 0.001) + 0.01;
            EXPECT_LT(geos.area(beyond), band) << "beyond GEOS's buffer";
            EXPECT_LT(geos.area(short_of), band) << "short of GEOS's buffer";
            // As many loops as one of GEOS's buffers, or a number between
            // (where an inward contour pinches off, the two part at
            // different places).
            const int loops = geos.loops(ours, 1e-3), a = geos.loops(full, 1e-3), b = geos.loops(cut, 1e-3);
            if (std::getenv("MORVEK_GLYPH_DUMP") && (geos.area(beyond) >= band || geos.area(short_of) >= band ||
                                                     loops < std::min(a, b) || loops > std::max(a, b)))
                dump_case(geos, src, req.layer,
                          {{"OURS", ours}, {"FULL", full}, {"CUT", cut}});
            EXPECT_TRUE(loops >= std::min(a, b) && loops <= std::max(a, b))
                << loops << " loops, GEOS " << a << " or " << b;
            ++judged;
            for (GEOSGeometry* g : {poly, full, cut, ours, outer, inner, beyond, short_of}) geos.free(g);
            layr_free(req.layer);
            layr_free(src);
        }
        font_close(h);
    }
    EXPECT_GT(judged, 0);
    std::printf("glyph contours judged: %d (seeds %u to %u)\n", judged, first, end - 1);
}

// Lettering as the contour command takes it (one layer of every letter's
// outlines), at the distances a sign maker cuts, with and without the
// corner rule, merged afterwards as "Kontur verschmelzen" merges and not:
// the sample sign's "Werbetechnik" and "und Beschriftung" in DejaVu Serif
// at 0.5, 1, 1.5 and 3 mm, and a text of arches and bowls in C059 at
// 1.5 mm, once converted from its Type 1 file and once as its OpenType
// (CFF) face (a straight cut through the "m", another from the "a" to the
// "m", the contour inside the letters); the last once more with every loop
// turned, counter-clockwise as PostScript draws them, contoured by the
// negative distance, which grows such outlines outwards. Each contour grows
// outwards, lies within the band of the sweep above round GEOS's buffer of
// the letters, and has no more loops than the letters (every letter's
// contour closes round it; where letters come near, their contours join).
struct Lettering {
    Face face;
    std::vector<const char*> lines;
    std::vector<double> distances;
    int loops;  // the letters' loops
    bool turned;  // every loop turned, the distance negated
};

const Lettering k_lettering[] = {
    {{"DejaVu Serif", Kind::TrueType, "fonts-dejavu-core"}, {"Werbetechnik", "und Beschriftung"}, {0.5, 1, 1.5, 3}, 38, false},
    {{"C059", Kind::Converted, "C059-Roman"}, {"Rahmen am Stamm"}, {1.5}, 18, false},
    {{"C059 Roman", Kind::TrueType, "fonts-urw-base35"}, {"Rahmen am Stamm"}, {1.5}, 18, false},
    {{"C059 Roman", Kind::TrueType, "fonts-urw-base35"}, {"Rahmen am Stamm"}, {1.5}, 18, true},
};

PathLayer* GlyphOffsets::set_lines(FontHandle* h, const std::vector<const char*>& lines)
{
    const double height = 20;
    PathLayer* text = layr_new(1);
    double y = 0;
    for (const char* line : lines) {
        double x = 0;
        for (const char* c = line; *c; ++c) {
            GlyphInfo info{};
            const std::vector<GlyphPoint> pts = glyph_points(h, uint8_t(*c), &info);
            const double s = info.units > 0 ? height / info.units : 0;
            if (!pts.empty() && s > 0) {
                PathLayer* g = glyph_layer(pts, s);
                for (int i = 0; i < layr_pool_count(g); ++i) pool_translate(layr_pool(g, i), x + info.left_space * s, y);
                layr_append_layer(text, g, 1);
                layr_free(g);
            }
            x += (info.advance + info.left_space) * s + 0.1 * height;
        }
        y -= 1.4 * height;
    }
    layr_update_bbox(text);
    return text;
}

TEST_F(GlyphOffsets, LetteringAtTheDistancesCut)
{
    GeosOracle geos;
    for (const Lettering& l : k_lettering) {
        SCOPED_TRACE(l.face.name);
        FontHandle* h = open_face(l.face);
        NEED_TOOL(h != nullptr, std::string(l.face.name) + " (" + l.face.source + ")");
        PathLayer* text = set_lines(h, l.lines);
        font_close(h);
        if (l.turned)
            for (int i = 0; i < layr_pool_count(text); ++i) ASSERT_EQ(pool_reverse(layr_pool(text, i)), 0);
        const testpools::Rings rings = fine_rings(text);
        GEOSGeometry* poly = geos.parity_region(rings);
        EXPECT_EQ(int(rings.size()), l.loops) << "the letters' loops";
        for (double d : l.distances)
            for (int flags : {0, int(OFFS_CORNERS)}) {
                GEOSGeometry* full = geos.mitred_buffer(poly, d, 1e6);
                GEOSGeometry* cut = geos.mitred_buffer(poly, d, flags ? 1.5 : 3);
                GEOSGeometry* outer = GEOSUnion_r(geos.h(), full, cut);
                GEOSGeometry* inner = GEOSIntersection_r(geos.h(), full, cut);
                const int a = geos.loops(full, 1e-3), b = geos.loops(cut, 1e-3);
                for (bool merged : {false, true}) {
                    char what[80];
                    std::snprintf(what, sizeof what, "%.1f mm, %s, %s%s", d, flags ? "corner rule" : "mitres",
                                  merged ? "merged" : "not merged", l.turned ? ", loops turned" : "");
                    SCOPED_TRACE(what);
                    PathLayer* src = layr_clone(text);
                    OffsetParams req{flags, src, l.turned ? -d : d, 0, 0, 0, 0};
                    ASSERT_EQ(contour_offset_layer(&req), 0);
                    PathLayer* res = req.layer;
                    if (merged) layr_unite_pools_by_rule(&res, req.inverted != 0);
                    GEOSGeometry* ours = geos.nonzero_region(testpools::layer_rings(res));
                    GEOSGeometry* beyond = GEOSDifference_r(geos.h(), ours, outer);
                    GEOSGeometry* short_of = GEOSDifference_r(geos.h(), inner, ours);
                    const double band = perimeter(rings) * (0.013 * d + 0.001) + 0.01;
                    EXPECT_LT(geos.area(beyond), band) << "beyond GEOS's buffer";
                    EXPECT_LT(geos.area(short_of), band) << "short of GEOS's buffer";
                    // A letter's counter that narrows may part in two as it
                    // shrinks: as many loops as GEOS's buffers have.
                    const int loops = geos.loops(ours, 1e-3);
                    EXPECT_TRUE(loops >= std::min(a, b) && loops <= std::max(a, b))
                        << loops << " loops, GEOS " << a << " or " << b;
                    EXPECT_EQ(layr_pool_count(res), loops) << "loops that bound nothing";
                    for (GEOSGeometry* g : {ours, beyond, short_of}) geos.free(g);
                    layr_free(res);
                    layr_free(src);
                }
                for (GEOSGeometry* g : {full, cut, outer, inner}) geos.free(g);
            }
        geos.free(poly);
        layr_free(text);
    }
}

}  // namespace
