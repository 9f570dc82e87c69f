// Booleans of two vector temporary files against GEOS: the result's area and
// which points it covers.
#include "boolfix.h"

#include "geometry/polybool.h"
#include "geometry/polycross.h"

#include <gtest/gtest.h>

#include <random>

using namespace geobool_test;

namespace {

// One row of the shape table. The name goes into failure messages only. A Shape is a list of
// polygons and each polygon a list of rings, the outline first and its holes after it, as in
// rect(0, 0, 20, 20) followed by rect(5, 5, 15, 15).
struct BoolCase {
    const char* name;
    Shape a, b;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failing case would be shown as raw bytes.
void PrintTo(const BoolCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* op_name(Op op)
{
    switch (op) {
    case Op::Union:
        return "union";
    case Op::Intersection:
        return "intersection";
    case Op::AminusB:
        return "A-B";
    case Op::BminusA:
        return "B-A";
    }
    return "";
}

// Runs one operation through the files and compares with GEOS. Returns the
// result loops.
std::vector<std::vector<PathPoint>> check_op(const Shape& a, const Shape& b, Op op, const char* what,
                                             bool reverse_b = false, int samples = 41)
{
    TempDir dir;
    std::string pa = dir.file("a.tmp"), pb = dir.file("b.tmp");
    // EXPECT is used for the setup because check_op returns a value, and the ASSERT macros compile
    // only in functions that return void.
    EXPECT_TRUE(write_shape(pa, a));
    EXPECT_TRUE(write_shape(pb, b, reverse_b));
    int16_t ra, rb;
    rules_of(op, &ra, &rb);
    EXPECT_EQ(poly_bool_files(pa.c_str(), pb.c_str(), ra, rb), POLY_OK) << what << " " << op_name(op);
    // The result is read from B's path, so after the call that file no longer holds the input B.
    // The GEOS side is therefore built from the shapes in memory.
    auto loops = read_loops(pb);

    Geos g;
    GEOSGeometry* ga = g.make(a);
    GEOSGeometry* gb = g.make(b);
    GEOSGeometry* gr = geos_op(g, op, ga, gb);
    double want = 0;
    GEOSArea_r(g.h(), gr, &want);

    double got = 0;
    for (const auto& l : loops) {
        // A closed loop repeats its first point at the end, so even a triangle has four points.
        EXPECT_GE(l.size(), 4u) << what << " " << op_name(op);
        EXPECT_NEAR(l.front().x, l.back().x, 1e-9) << what << " " << op_name(op) << ": loop not closed";
        EXPECT_NEAR(l.front().y, l.back().y, 1e-9) << what << " " << op_name(op) << ": loop not closed";
        // Loop areas are signed by direction, so a hole running against its outline subtracts
        // itself: a 20 by 20 square with a 10 by 10 hole sums to 400 - 100 = 300.
        got += loop_area(l);
    }
    // Intersections are walked on inverted files: their loops run the other
    // way round.
    if (op == Op::Intersection) got = -got;
    // The tolerance is relative above an area of 1 and absolute below it, so an empty result with
    // want = 0 can still be compared. The union of the overlapping squares has area 175 and may
    // differ by 1.75e-7.
    EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, want)) << what << " " << op_name(op);

    // Which points are covered, away from every edge.
    double minx, miny, maxx, maxy;
    // The sampled box spans both inputs rather than the result, so points that the operation
    // should have removed are tested too.
    GEOSGeometry* both = GEOSUnion_r(g.h(), ga, gb);
    GEOSGeom_getXMin_r(g.h(), both, &minx);
    GEOSGeom_getYMin_r(g.h(), both, &miny);
    GEOSGeom_getXMax_r(g.h(), both, &maxx);
    GEOSGeom_getYMax_r(g.h(), both, &maxy);
    // The edges of the inputs are enough here, since a boolean result has no boundary that does
    // not lie on one of them.
    GEOSGeometry* ea = GEOSBoundary_r(g.h(), ga);
    GEOSGeometry* eb = GEOSBoundary_r(g.h(), gb);
    GEOSGeometry* edges = GEOSUnion_r(g.h(), ea, eb);
    GEOSGeom_destroy_r(g.h(), ea);
    GEOSGeom_destroy_r(g.h(), eb);
    const GEOSPreparedGeometry* pr = GEOSPrepare_r(g.h(), gr);
    int wrong = 0;
    for (int i = 0; i < samples; ++i)
        for (int j = 0; j < samples; ++j) {
            // The grid reaches one unit beyond the box on every side. For a box from 0 to 15 and
            // 41 samples, x runs from about -0.85 to 15.74. The unequal fractions 0.37 and 0.61
            // keep samples off the diagonal x = y when the box is the same in both axes.
            double x = minx - 1 + (maxx - minx + 2) * (i + 0.37) / samples;
            double y = miny - 1 + (maxy - miny + 2) * (j + 0.61) / samples;
            GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(g.h(), x, y);
            double d = 0;
            GEOSDistance_r(g.h(), pt, edges, &d);
            // Closer to an edge than this, rounding alone could decide the side, so the point is
            // not judged.
            if (d > 1e-6) {
                bool want_in = GEOSPreparedContains_r(g.h(), pr, pt) == 1;
                // The counter rises only on a mismatch, because && stops before it otherwise.
                // Three points per operation are reported and later ones stay silent, the test
                // having failed already.
                if (want_in != inside_loops(loops, x, y) && ++wrong <= 3)
                    ADD_FAILURE() << what << " " << op_name(op) << ": point (" << x << ", " << y << ") should be "
                                  << (want_in ? "inside" : "outside");
            }
            GEOSGeom_destroy_r(g.h(), pt);
        }
    // The prepared geometry refers to gr without owning it, so it has to go before gr does.
    GEOSPreparedGeom_destroy_r(g.h(), pr);
    GEOSGeom_destroy_r(g.h(), edges);
    GEOSGeom_destroy_r(g.h(), both);
    GEOSGeom_destroy_r(g.h(), gr);
    GEOSGeom_destroy_r(g.h(), ga);
    GEOSGeom_destroy_r(g.h(), gb);
    return loops;
}

class BoolFiles : public ::testing::TestWithParam<BoolCase> {};

TEST_P(BoolFiles, AgreesWithGeos)
{
    const BoolCase& c = GetParam();
    // Each operation writes both inputs afresh, which it must, as the previous one left its result
    // in B's file.
    for (Op op : {Op::Union, Op::Intersection, Op::AminusB, Op::BminusA}) check_op(c.a, c.b, op, c.name);
}

TEST_P(BoolFiles, AgreesWithGeosWhateverTheInputDirection)
{
    const BoolCase& c = GetParam();
    // Only the writing of B changes; GEOS still works from c.b, so the expected area and points
    // are those of the test above.
    for (Op op : {Op::Union, Op::Intersection, Op::AminusB, Op::BminusA}) check_op(c.a, c.b, op, c.name, true);
}

// The labels contain spaces and commas, which GoogleTest does not accept in test names, so the
// names come from the index: shape0, shape1 and so on. A row inserted in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BoolFiles,
    ::testing::Values(
        BoolCase{"overlapping squares", {{rect(0, 0, 10, 10)}}, {{rect(5, 5, 15, 15)}}},
        BoolCase{"nested squares", {{rect(0, 0, 10, 10)}}, {{rect(2, 2, 8, 8)}}},
        BoolCase{"nested the other way", {{rect(2, 2, 8, 8)}}, {{rect(0, 0, 10, 10)}}},
        BoolCase{"disjoint squares", {{rect(0, 0, 10, 10)}}, {{rect(20, 0, 30, 10)}}},
        BoolCase{"squares touching at a corner", {{rect(0, 0, 10, 10)}}, {{rect(10, 10, 20, 20)}}},
        BoolCase{"squares sharing a whole edge", {{rect(0, 0, 10, 10)}}, {{rect(10, 0, 20, 10)}}},
        BoolCase{"squares sharing part of an edge", {{rect(0, 0, 10, 10)}}, {{rect(10, 5, 20, 15)}}},
        BoolCase{"inner square on two edges", {{rect(0, 0, 10, 10)}}, {{rect(0, 0, 5, 5)}}},
        BoolCase{"identical squares", {{rect(0, 0, 10, 10)}}, {{rect(0, 0, 10, 10)}}},
        BoolCase{"shared vertex, crossing edges", {{rect(0, 0, 10, 10)}}, {{Ring{{0, 0}, {4, 12}, {12, 4}}}}},
        BoolCase{"diamond through the square", {{rect(0, 0, 10, 10)}}, {{Ring{{5, -2}, {-2, 5}, {5, 12}, {12, 5}}}}},
        BoolCase{"diamond on the square's edges", {{rect(0, 0, 10, 10)}}, {{Ring{{5, 0}, {0, 5}, {5, 10}, {10, 5}}}}},
        BoolCase{"square with hole, bar across", {{rect(0, 0, 20, 20), rect(5, 5, 15, 15)}}, {{rect(10, 2, 30, 18)}}},
        BoolCase{"square inside the hole", {{rect(0, 0, 20, 20), rect(5, 5, 15, 15)}}, {{rect(7, 7, 13, 13)}}},
        BoolCase{"two shapes with holes",
                 {{rect(0, 0, 20, 20), rect(5, 5, 15, 15)}},
                 {{rect(10, 10, 30, 30), rect(15, 15, 25, 25)}}},
        BoolCase{"two pieces against one", {{rect(0, 0, 10, 10)}, {rect(20, 0, 30, 10)}}, {{rect(5, 2, 25, 8)}}},
        BoolCase{"square filling part of a hole", {{rect(0, 0, 20, 20), rect(5, 5, 15, 15)}}, {{rect(5, 5, 10, 15)}}},
        BoolCase{"square on top, sharing half an edge", {{rect(0, 0, 10, 10)}}, {{rect(0, 10, 5, 20)}}},
        BoolCase{"edge through a corner", {{rect(0, 0, 10, 10)}}, {{Ring{{4, 16}, {16, 4}, {16, 16}}}}},
        BoolCase{"vertex on an edge, crossing", {{rect(0, 0, 10, 10)}}, {{Ring{{10, 5}, {15, -5}, {15, 15}}}}},
        BoolCase{"comb through a bar",
                 {{Ring{{0, 0},
                        {0, 10},
                        {2, 10},
                        {2, 2},
                        {4, 2},
                        {4, 10},
                        {6, 10},
                        {6, 2},
                        {8, 2},
                        {8, 10},
                        {10, 10},
                        {10, 0}}}},
                 {{rect(-1, 5, 11, 7)}}}),
    [](const ::testing::TestParamInfo<BoolCase>& i) { return "shape" + std::to_string(i.index); });

// Random simple polygons: star-shaped around a centre, vertices at sorted
// random angles and random radii.
Ring random_star(std::mt19937& rng, int n, double cx, double cy, double rmin, double rmax)
{
    std::uniform_real_distribution<double> ang(0, 2 * M_PI), rad(rmin, rmax);
    std::vector<double> a((size_t)n);
    // All angles are drawn before the first radius, so changing this order changes the polygon
    // that each seed gives.
    for (double& v : a) v = ang(rng);
    std::sort(a.begin(), a.end());
    // Two equal angles would put two corners on one ray from the centre. Dropping one means the
    // ring can have fewer than n corners.
    a.erase(std::unique(a.begin(), a.end()), a.end());
    Ring r;
    for (double v : a) {
        double q = rad(rng);
        // Rising angles run counter-clockwise, the opposite way to rect. The first corner is not
        // repeated at the end.
        r.push_back({cx + q * std::cos(v), cy + q * std::sin(v)});
    }
    return r;
}

// Area of the result of one operation through the files against GEOS.
void compare_area(const Shape& a, const Shape& b, Op op, const std::string& what, double rel)
{
    TempDir dir;
    std::string pa = dir.file("a.tmp"), pb = dir.file("b.tmp");
    // A failed ASSERT leaves only this function; the caller's loop goes on with its next
    // operation.
    ASSERT_TRUE(write_shape(pa, a));
    ASSERT_TRUE(write_shape(pb, b));
    int16_t ra, rb;
    rules_of(op, &ra, &rb);
    EXPECT_EQ(poly_bool_files(pa.c_str(), pb.c_str(), ra, rb), POLY_OK) << what << " " << op_name(op);
    double got = 0;
    for (const auto& l : read_loops(pb)) got += loop_area(l);
    if (op == Op::Intersection) got = -got;
    Geos g;
    GEOSGeometry* ga = g.make(a);
    GEOSGeometry* gb = g.make(b);
    GEOSGeometry* gr = geos_op(g, op, ga, gb);
    double want = 0;
    GEOSArea_r(g.h(), gr, &want);
    EXPECT_NEAR(got, want, rel * std::max(1.0, want)) << what << " " << op_name(op);
    GEOSGeom_destroy_r(g.h(), gr);
    GEOSGeom_destroy_r(g.h(), ga);
    GEOSGeom_destroy_r(g.h(), gb);
}

const Op all_ops[] = {Op::Union, Op::Intersection, Op::AminusB, Op::BminusA};

TEST(BoolFilesProperty, RandomSimplePolygonsAgreeWithGeos)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // A generator per seed lets a failing seed be run alone. The distributions are not fixed
        // by the C++ standard, so another standard library may draw other shapes.
        std::mt19937 rng(seed);
        // Over these seeds n runs from 13 (seed 35: 245 % 120 = 5) to 127 (seed 17: 119 % 120 =
        // 119).
        int n = 8 + (int)(seed * 7 % 120);
        Shape a{{random_star(rng, n, 0, 0, 20, 100)}};
        Shape b{{random_star(rng, n + 5, 30, 20, 20, 100)}};
        for (Op op : all_ops) compare_area(a, b, op, "seed " + std::to_string(seed), 1e-7);
    }
}

// Rectangles on a coarse grid: shared edges, shared corners, containment.
TEST(BoolFilesProperty, RectanglesOnAGridAgreeWithGeos)
{
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> c(0, 6);
        auto one = [&]() {
            int x0 = c(rng), x1 = c(rng), y0 = c(rng), y1 = c(rng);
            // Equal draws would give a rectangle without area. Widening by one makes 6 and 6 into
            // 6 to 7, so coordinates reach 7 although the draw stops at 6.
            if (x0 == x1) ++x1;
            if (y0 == y1) ++y1;
            return rect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
        };
        Shape a{{one()}}, b{{one()}};
        // Edges parallel to the axes on small whole numbers meet at whole numbers, which doubles
        // hold exactly, hence the much tighter tolerance than for the random polygons.
        for (Op op : all_ops) compare_area(a, b, op, "grid seed " + std::to_string(seed), 1e-12);
    }
}

// Rectangles with a rectangular hole on a grid: holes crossing, sharing
// edges with and lying inside the other shape.
TEST(BoolFilesProperty, RingsOnAGridAgreeWithGeos)
{
    for (unsigned seed = 1; seed <= 100; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> c(0, 12);
        auto ring = [&](int ox, int oy) {
            int x0 = c(rng), x1 = c(rng), y0 = c(rng), y1 = c(rng);
            // The outline must be at least 3 wide, or the range for the hole below would be empty,
            // which the distribution does not allow. Draws of 5 and 6 become 5 and 9.
            if (std::abs(x0 - x1) < 3) x1 = x0 + 4;
            if (std::abs(y0 - y1) < 3) y1 = y0 + 4;
            int lx = std::min(x0, x1) + ox, hx = std::max(x0, x1) + ox;
            int ly = std::min(y0, y1) + oy, hy = std::max(y0, y1) + oy;
            // The hole keeps at least one unit from the outline on each side. With lx = 0 and hx =
            // 3 the only choice is a = 1 and w = 1, a hole from 1 to 2.
            int a = std::uniform_int_distribution<int>(lx + 1, hx - 2)(rng);
            int b = std::uniform_int_distribution<int>(ly + 1, hy - 2)(rng);
            int w = std::uniform_int_distribution<int>(1, hx - 1 - a)(rng);
            int h = std::uniform_int_distribution<int>(1, hy - 1 - b)(rng);
            return Polygon{rect(lx, ly, hx, hy), rect(a, b, a + w, b + h)};
        };
        Shape a{ring(0, 0)}, b{ring(2, 1)};
        for (Op op : all_ops) compare_area(a, b, op, "ring seed " + std::to_string(seed), 1e-12);
    }
}

// Star polygons with their corners on whole millimetres: collinear runs,
// vertices on edges, overlapping edges.
TEST(BoolFilesProperty, PolygonsOnALatticeAgreeWithGeos)
{
    Geos g;
    int tried = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        auto lattice = [&](int cx, int cy) {
            Ring r;
            for (const XY& p : random_star(rng, 10, cx, cy, 2, 8)) {
                XY q{std::round(p.x), std::round(p.y)};
                // Rounding can put neighbouring corners on the same lattice point, and a repeat
                // would be an edge of no length. The loop that follows removes the same repeats
                // across the ring's two ends.
                if (r.empty() || q.x != r.back().x || q.y != r.back().y) r.push_back(q);
            }
            while (r.size() > 1 && r.front().x == r.back().x && r.front().y == r.back().y) r.pop_back();
            return r;
        };
        Shape a{{lattice(0, 0)}}, b{{lattice(3, 2)}};
        // Rounding can also fold the outline over itself, which GEOS rejects as invalid. The size
        // tests come first so that rings too short for a polygon never reach valid().
        if (a[0][0].size() < 3 || b[0][0].size() < 3 || !g.valid(a) || !g.valid(b)) continue;
        ++tried;
        for (Op op : all_ops) compare_area(a, b, op, "lattice seed " + std::to_string(seed), 1e-12);
    }
    // Guards the filter above: if it skipped nearly every seed, the test would pass without having
    // compared anything.
    EXPECT_GT(tried, 100);
}

}  // namespace
