// The band hatch: stroke positions, insets, rings, skipped narrow pairs and
// joins, and every stroke and join checked against GEOS to lie inside the
// shape it fills.
#include "geo_fixture.h"

#include "core/colour.h"
#include "geometry/hatch.h"

#include <geos_c.h>

#include <cmath>
#include <map>

namespace {

using testpools::make_layer;
using testpools::Pts;
using testpools::Rings;

// A pen-down step from a to b, in drawing order, so for a stroke a is the end the pen reaches
// first.
struct Seg {
    PathPoint a, b;
};

// The pen-down segments of the stroke pool: strokes (a.x == b.x) and joins.
std::vector<Seg> segments_of(PathLayer* h)
{
    // The hatch is read from pool 0 alone. A segment exists where the later point has code
    // PT_LINE; a PT_MOVE point ends the run before it and only serves as the start of the next
    // pair. With no points or one, the loop never runs and the result is empty.
    std::vector<Seg> out;
    PointPool* p = layr_pool(h, 0);
    int n = pool_point_count(p);
    for (int i = 1; i < n; ++i) {
        PathPoint a, b;
        pool_get_point(p, i - 1, &a);
        pool_get_point(p, i, &b);
        if (b.code == PT_LINE) out.push_back({a, b});
    }
    return out;
}

std::vector<Seg> strokes_of(PathLayer* h)
{
    std::vector<Seg> out;
    // Exact comparison works because both ends of a stroke carry the same x, while a join leads
    // from one scan line to another.
    for (const Seg& s : segments_of(h))
        if (s.a.x == s.b.x) out.push_back(s);
    return out;
}

// The arguments are left, bottom, right, top. The ring runs clockwise with y upwards and repeats
// its first corner to close itself.
Pts rect(double l, double b, double r, double t)
{
    return {{l, b}, {l, t}, {r, t}, {r, b}, {l, b}};
}

// A closed wavy outline of n vertices around (cx, cy).
Pts wavy(int n, double cx, double cy)
{
    Pts v;
    for (int i = 0; i < n; ++i) {
        // The radius swings between 16 and 24 in nine waves, so a scan line near the rim can cross
        // the outline more than twice.
        double a = 2 * M_PI * i / n, r = 20 + 4 * std::sin(9 * a);
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    v.push_back(v.front());
    return v;
}

// Owns one GEOS context, which must outlive every geometry made with it. The geometries belong to
// the caller, who destroys them before this object goes out of scope.
struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }
    GEOSGeometry* ring(const Pts& r)
    {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(r.size()), 2);
        for (size_t i = 0; i < r.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), r[i].first, r[i].second);
        // The ring takes over the coordinate sequence, so seq is not destroyed here.
        return GEOSGeom_createLinearRing_r(h, seq);
    }
    GEOSGeometry* polygon(const Rings& rings)
    {
        std::vector<GEOSGeometry*> holes;
        for (size_t i = 1; i < rings.size(); ++i) holes.push_back(ring(rings[i]));
        // The polygon takes over the shell and each hole geometry; the vector holds just the
        // pointers and may go. The first ring is the shell, so rings must not be empty.
        return GEOSGeom_createPolygon_r(h, ring(rings[0]), holes.data(), static_cast<unsigned>(holes.size()));
    }
    GEOSGeometry* line(const Seg& s)
    {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, 2, 2);
        GEOSCoordSeq_setXY_r(h, seq, 0, s.a.x, s.a.y);
        GEOSCoordSeq_setXY_r(h, seq, 1, s.b.x, s.b.y);
        return GEOSGeom_createLineString_r(h, seq);
    }
};

class Hatch : public GeoTest {};

}  // namespace

TEST_F(Hatch, RectangleStrokesInsetsAndOneZigZag)
{
    PathLayer* l = make_layer({rect(0, 0, 10, 5)});
    PathLayer* h = hatch_layer(l, 1.0, 50, 50);
    ASSERT_NE(h, nullptr);
    // The box is 10 wide, so the lines stand at 0.5, 1.5 up to 8.5. The one at 9.5 is left out
    // because the limit itself is excluded, which makes 9 and not 10.
    std::vector<Seg> st = strokes_of(h);
    // Scan lines from 0.5 while below 9.5.
    ASSERT_EQ(st.size(), 9u);
    for (size_t k = 0; k < st.size(); ++k) {
        EXPECT_EQ(st[k].a.x, 0.5 + static_cast<double>(k));
        // Strokes alternate in direction: even ones run from the top down, odd ones from the
        // bottom up. The upper end is therefore a for even k and b for odd k.
        double hi = k % 2 ? st[k].b.y : st[k].a.y, lo = k % 2 ? st[k].a.y : st[k].b.y;
        EXPECT_NEAR(hi, 4.5, 1e-12) << k;  // shortened by e = 0.5 at both ends
        EXPECT_NEAR(lo, 0.5, 1e-12) << k;
    }
    // One pen-down run: only the very first point is a move.
    PointPool* p = layr_pool(h, 0);
    for (int i = 0; i < pool_point_count(p); ++i) {
        PathPoint q;
        pool_get_point(p, i, &q);
        EXPECT_EQ(q.code, i == 0 ? PT_MOVE : PT_LINE) << i;
    }
    layr_free(h);
    layr_free(l);
}

TEST_F(Hatch, RingGivesTwoStrokesWhereTheLineCrossesTheHole)
{
    PathLayer* l = make_layer({rect(0, 0, 10, 10), rect(3, 3, 7, 7)});
    PathLayer* h = hatch_layer(l, 1.0, 50, 50);
    ASSERT_NE(h, nullptr);
    std::map<double, int> per_line;
    for (const Seg& s : strokes_of(h)) ++per_line[s.a.x];
    // The lines at 3.5, 4.5, 5.5 and 6.5 cross the hole and are split into a stroke below and one
    // above it; the other five stay whole.
    for (auto [x, count] : per_line) EXPECT_EQ(count, x > 3 && x < 7 ? 2 : 1) << x;
    EXPECT_EQ(per_line.size(), 9u);
    layr_free(h);
    layr_free(l);
}

TEST_F(Hatch, PairsNotWiderThanTwoInsetsGiveNoStroke)
{
    // The height of 1.0 equals two insets of 0.5, the limiting case: a stroke would have length
    // zero. The result is still a layer with a pool, just without points.
    PathLayer* l = make_layer({rect(0, 0, 10, 1.0)});
    PathLayer* h = hatch_layer(l, 1.0, 50, 50);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(pool_point_count(layr_pool(h, 0)), 0);
    layr_free(h);
    layr_free(l);
}

TEST_F(Hatch, VertexOnAScanLineIsNudgedRight)
{
    // The top vertex at 2.5009 lies 0.0009 right of the scan line at 2.5 and is expected 0.02
    // further on, at 2.5209. All five sides come back as edges, the two vertical ones included.
    PathLayer* l = make_layer({{{0, 0}, {0, 4}, {2.5009, 6}, {5, 4}, {5, 0}, {0, 0}}});
    std::vector<HatchEdge> edges;
    ASSERT_EQ(hatch_collect_edges(edges, l, 1.0, 0.5), 5);
    bool moved = false;
    for (const HatchEdge& e : edges) {
        for (double x : {e.x1, e.x2}) {
            EXPECT_FALSE(std::fabs(x - 2.5009) < 1e-12);
            if (std::fabs(x - 2.5209) < 1e-12) moved = true;
        }
        // Edges are stored left to right whatever the ring's direction, so the bottom side, drawn
        // from 5 to 0, has its ends swapped.
        EXPECT_LE(e.x1, e.x2);
    }
    EXPECT_TRUE(moved);
    layr_free(l);
}

// Neighbouring strokes: joined when the join is short and inside, the pen
// lifts when the gap is wide or the join would cross a notch.
TEST_F(Hatch, JoinsAndPenUps)
{
    // The stroke at 2.5 is the third and starts at the top, so its code tells whether the tops
    // were joined; the one at 1.5 is the second and tests the bottom join. The notch between 1.9
    // and 2.1 reaches down to y = 2, cutting a join at 9.5 but not one at 0.5. In the last case
    // the bottoms lie at 0.5 and 5.5, a step of 5 against a limit of 1.5.
    struct Case {
        const char* name;
        Pts shape;
        double x;       // the stroke whose start is checked
        int32_t start;  // its code
    } cases[] = {
        {"plain neighbours joined at the top", rect(0, 0, 10, 10), 2.5, PT_LINE},
        {"thin notch between the tops lifts the pen",
         {{0, 0}, {0, 10}, {1.9, 10}, {2, 2}, {2.1, 10}, {10, 10}, {10, 0}, {0, 0}},
         2.5,
         PT_MOVE},
        {"notch leaves the bottom join",
         {{0, 0}, {0, 10}, {1.9, 10}, {2, 2}, {2.1, 10}, {10, 10}, {10, 0}, {0, 0}},
         1.5,
         PT_LINE},
        {"step of the bottom wider than 1.5 s lifts the pen",
         {{0, 0}, {0, 10}, {10, 10}, {10, 5}, {1, 5}, {1, 0}, {0, 0}},
         1.5,
         PT_MOVE},
    };
    for (const Case& c : cases) {
        PathLayer* l = make_layer({c.shape});
        PathLayer* h = hatch_layer(l, 1.0, 50, 50);
        ASSERT_NE(h, nullptr) << c.name;
        PointPool* p = layr_pool(h, 0);
        bool found = false;
        for (int i = 0; i < pool_point_count(p); ++i) {
            PathPoint q;
            pool_get_point(p, i, &q);
            // The first point with this x is where the stroke starts. The search must stop there,
            // since the stroke's other end has the same x and is always drawn as a line.
            if (q.x == c.x) {
                EXPECT_EQ(q.code, c.start) << c.name;
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << c.name;
        layr_free(h);
        layr_free(l);
    }
}

TEST_F(Hatch, StrokesAndJoinsLieInsideTheShapeByGeos)
{
    Geos g;
    const Rings shapes[] = {
        {wavy(5000, 3.3, -7.1)},
        {wavy(400, 0, 0), rect(-5, -5, 5, 5)},
        {{{0, 0}, {0, 10}, {1.9, 10}, {2, 2}, {2.1, 10}, {10, 10}, {10, 0}, {0, 0}}},
    };
    for (double s : {0.5, 1.3}) {
        for (const Rings& r : shapes) {
            PathLayer* l = make_layer(r);
            PathLayer* h = hatch_layer(l, s, 50, 50);
            ASSERT_NE(h, nullptr);
            GEOSGeometry* poly = g.polygon(r);
            // Stroke ends are rounded results and may fall a hair outside the exact outline, so
            // the shape is widened by 1e-9 before the cover test.
            GEOSGeometry* area = GEOSBuffer_r(g.h, poly, 1e-9, 8);
            const double left = l->bbox.left;
            std::vector<Seg> segs = segments_of(h);
            // Without this an empty hatch would pass, as the loop below would check nothing.
            EXPECT_GT(segs.size(), 10u);
            for (const Seg& sg : segs) {
                GEOSGeometry* ln = g.line(sg);
                EXPECT_EQ(GEOSCovers_r(g.h, area, ln), 1) << sg.a.x << "," << sg.a.y << " " << sg.b.x << "," << sg.b.y;
                GEOSGeom_destroy_r(g.h, ln);
                if (sg.a.x == sg.b.x) {
                    // Recovers the scan line's index, then demands the exact double computed from
                    // it. Adding s again and again would collect rounding errors, notably for 1.3,
                    // and could miss this value.
                    double k = std::round((sg.a.x - left - s / 2) / s);
                    EXPECT_EQ(sg.a.x, left + s / 2 + k * s);
                }
            }
            GEOSGeom_destroy_r(g.h, area);
            GEOSGeom_destroy_r(g.h, poly);
            layr_free(h);
            layr_free(l);
        }
    }
}

TEST_F(Hatch, FillReplacesEveryLayerKeepingItsColour)
{
    OutlineContainer* c = cnta_new(2);
    for (const Rings& r : {Rings{rect(0, 0, 10, 5)}, Rings{rect(20, 0, 24, 4)}}) {
        PathLayer* l = make_layer(r);
        ColorSpec col{};
        col.c = 77;
        layr_set_colour(l, &col);
        cnta_append_layer(c, &l);
    }
    // The spacing is handed over here, not with the fill call, so the order init, fill, exit
    // matters.
    ASSERT_EQ(hatch_init(1.0), 0);
    EXPECT_EQ(hatch_fill_cnta(c), 0);
    EXPECT_EQ(hatch_exit(), 0);
    ASSERT_EQ(cnta_layer_count(c), 2);
    // Layers are fetched from the container again because the fill has replaced those appended
    // above. The second shape is 4 wide and gets lines at 20.5, 21.5 and 22.5, hence 3.
    EXPECT_EQ(strokes_of(cnta_layer(c, 0)).size(), 9u);
    EXPECT_EQ(strokes_of(cnta_layer(c, 1)).size(), 3u);
    ColorSpec got{};
    layr_get_colour(cnta_layer(c, 1), &got);
    const int32_t cyan = got.c;
    EXPECT_EQ(cyan, 77);
    cnta_free(c);
}
