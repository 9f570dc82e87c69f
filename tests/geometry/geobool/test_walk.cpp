// The writers of the result file, a walk that cannot close, uniting the
// loops of one file and the preparation of spline runs.
#include "boolfix.h"

#include "geometry/polybool.h"
#include "geometry/polycross.h"
#include "geometry/polywalk.h"

#include <gtest/gtest.h>

#include <random>

using namespace geobool_test;

namespace {

// Returns the points of all loops in one flat list, in file order and with their moves. A file
// that cannot be opened gives an empty list, while a failed read is reported as a test failure.
std::vector<PathPoint> all_points(const std::string& path)
{
    std::vector<PathPoint> pts;
    FILE* f = os_fopen(path.c_str(), "rb");
    if (f) {
        EXPECT_EQ(vecfile_read(f, pts), 0);
        std::fclose(f);
    }
    return pts;
}

// Six calls to poly_put_point leave four points in the file: one is dropped as a repeat and one
// takes the place of the point before it.
TEST(PolyWriters, RepeatedPointsAndSplineTakeBack)
{
    TempDir dir;
    std::string p = dir.file("r.tmp");
    FILE* f = os_fopen(p.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(poly_write_header(f, 0, POLY_EMPTY_MIN, POLY_EMPTY_MIN, POLY_EMPTY_MAX, POLY_EMPTY_MAX), POLY_OK);
    // The writer takes its target, its counter and its box from this shared state and not from
    // arguments. No walk runs here to set them up, so the test does, and values left by an earlier
    // test must not leak in.
    PolyEngineState& e = poly_engine();
    e.result = f;
    e.result_points = 0;
    e.min_x = e.min_y = POLY_EMPTY_MIN;
    e.max_x = e.max_y = POLY_EMPTY_MAX;
    CopyParams cp;
    poly_put_point(PT_MOVE, 0, 0, &cp);
    poly_put_point(PT_LINE, 5e-9, -5e-9, &cp);  // repeat: not written
    poly_put_point(PT_SPLINE, 1, 1, &cp);
    poly_put_point(PT_LINE, 1, 1 + 5e-9, &cp);  // replaces the spline point
    poly_put_point(PT_MOVE, 1, 1, &cp);         // a move is always written
    // From here the copy is moved by dx: the point (0, 0) must arrive in the file as (10, 0), and
    // the box must grow by the moved point, so max_x becomes 10.
    cp.shift = 1;
    cp.dx = 10;
    cp.code_add = 0x2000;
    poly_put_point(PT_LINE, 0, 0, &cp);
    EXPECT_EQ(e.result_points, 4);
    PathPoint q[4];
    for (int i = 0; i < 4; ++i) ASSERT_EQ(poly_read_point(f, i, &q[i]), POLY_OK);
    EXPECT_EQ(q[0].code, PT_MOVE);
    EXPECT_EQ(q[1].code, PT_LINE);
    // The later coordinates win: the line replaces the spline point with its own y, not just with
    // its code.
    EXPECT_DOUBLE_EQ(q[1].y, 1 + 5e-9);
    EXPECT_EQ(q[2].code, PT_MOVE);
    EXPECT_EQ(q[3].code, PT_LINE + 0x2000) << "the addend goes into the file only";
    EXPECT_EQ(e.last_code, PT_LINE);
    EXPECT_DOUBLE_EQ(q[3].x, 10);
    EXPECT_DOUBLE_EQ(e.max_x, 10);
    // The engine state outlives the test, so the pointer is cleared before the stream it names is
    // closed.
    e.result = nullptr;
    std::fclose(f);
}

TEST(PolyWriters, CopyLoopKeepsPointsAndGrowsTheHeader)
{
    TempDir dir;
    std::string src = dir.file("s.tmp"), dst = dir.file("d.tmp");
    ASSERT_TRUE(write_shape(src, {{rect(0, 0, 10, 10)}, {rect(20, 20, 30, 25)}}));
    FILE* s = os_fopen(src.c_str(), "r+b");
    FILE* d = os_fopen(dst.c_str(), "w+b");
    ASSERT_TRUE(s && d);
    // Each rectangle takes five points, a move and four more with the closing one, so the second
    // loop starts at point 5. The last argument starts the result afresh with 1 and appends with
    // 0.
    EXPECT_EQ(poly_copy_loop(s, d, 5, 5, 1), POLY_OK);  // the second loop, fresh
    EXPECT_EQ(poly_copy_loop(s, d, 0, 5, 0), POLY_OK);  // the first appended
    EXPECT_EQ(poly_copy_loop(s, d, 0, 99, 0), POLY_ERR_READ) << "a range beyond the file is refused";
    std::fclose(s);
    std::fclose(d);
    auto in = all_points(src), out = all_points(dst);
    ASSERT_EQ(out.size(), 10u);
    // The loops were copied in swapped order: output 0 to 4 is source 5 to 9, and output 5 to 9 is
    // source 0 to 4. The count of 10 also shows that the refused copy added nothing.
    for (int i = 0; i < 10; ++i) {
        const PathPoint& w = in[(size_t)((i + 5) % 10)];
        EXPECT_EQ(out[(size_t)i].code, w.code);
        EXPECT_EQ(out[(size_t)i].x, w.x);
        EXPECT_EQ(out[(size_t)i].y, w.y);
    }
    VecFileHeader h;
    d = os_fopen(dst.c_str(), "rb");
    ASSERT_EQ(vecfile_read_header(d, &h), 0);
    std::fclose(d);
    // The header has to cover both copies: min_x 0 comes from the loop appended last, max_y 25
    // from the one written first.
    EXPECT_EQ(h.count, 10);
    EXPECT_EQ(h.min_x, 0);
    EXPECT_EQ(h.max_y, 25);
}

// Two overlapping squares, searched and classified as the union would.
struct Walked {
    TempDir dir;
    std::string pa, pb, pr;
    FILE *fa = nullptr, *fb = nullptr, *fr = nullptr;
    LoopInfo *la = nullptr, *lb = nullptr;
    PolyCrossList A, B;
    // Set by poly_find_crossings and passed on to the walk; the two squares cross at (5, 10) and
    // (10, 5), so it should be 2.
    int32_t n = 0;

    // A constructor cannot use the ASSERT macros, which return from the function, so nothing is
    // checked here; tests compare n with 2 before they rely on the set-up.
    Walked()
    {
        pa = dir.file("a.tmp");
        pb = dir.file("b.tmp");
        pr = dir.file("r.tmp");
        write_shape(pa, {{rect(0, 0, 10, 10)}});
        write_shape(pb, {{rect(5, 5, 15, 15)}});
        fa = os_fopen(pa.c_str(), "r+b");
        fb = os_fopen(pb.c_str(), "r+b");
        fr = os_fopen(pr.c_str(), "w+b");
        loopinfos(fa, &la, 1, 1.5);
        loopinfos(fb, &lb, 1, 1.5);
        // The order matters: the search fills both lists, then each list is classified against the
        // other file, with the roles swapped in the second call. The walk relies on both
        // classifications.
        poly_find_crossings(fa, la, 1, -1, fb, lb, 1, -1, A, B, &n, 0);
        poly_classify_crossings(fa, la, 1, -1, A, fb, lb, 1, -1, 0, 0);
        poly_classify_crossings(fb, lb, 1, -1, B, fa, la, 1, -1, 0, 0);
        // The result needs its header, with an empty box, before the walk adds points through the
        // engine state.
        poly_write_header(fr, 0, POLY_EMPTY_MIN, POLY_EMPTY_MIN, POLY_EMPTY_MAX, POLY_EMPTY_MAX);
        PolyEngineState& e = poly_engine();
        e.result = fr;
        e.result_loops = 0;
    }
    ~Walked()
    {
        // The shared state must let go of the stream before it is closed, or the next test would
        // find a dangling pointer.
        poly_engine().result = nullptr;
        for (FILE* f : {fa, fb, fr})
            if (f) std::fclose(f);
        loopinfo_free(la);
        loopinfo_free(lb);
    }
};

TEST(PolyWalk, UnionOfTwoSquaresStartsWithAMoveAtACrossing)
{
    Walked w;
    ASSERT_EQ(w.n, 2);
    // The outline goes from one crossing over three corners of one square to the other crossing,
    // then over three corners of the other square and back: 1 + 3 + 1 + 3 + 1 = 9 points. Its area
    // is 100 + 100 - 25 = 175.
    ASSERT_EQ(poly_walk_crossings(w.fa, w.la, 1, -1, w.fb, w.lb, 1, -1, w.A, w.B, w.n, 0, 0, 0), POLY_OK);
    // The result is still open for writing and all_points reads it through a second stream, so
    // buffered points must reach the file first.
    std::fflush(w.fr);
    auto pts = all_points(w.pr);
    ASSERT_EQ(poly_engine().result_loops, 1);
    ASSERT_EQ(pts.size(), 9u);
    EXPECT_EQ(pts.front().code, PT_MOVE);
    EXPECT_EQ(pts.front().x, 5);
    EXPECT_EQ(pts.front().y, 10);
    EXPECT_EQ(pts.back().code, PT_LINE);
    EXPECT_EQ(pts.back().x, 5);
    EXPECT_EQ(pts.back().y, 10);
    EXPECT_DOUBLE_EQ(loop_area(pts), 175);
}

TEST(PolyWalk, ALoopThatCannotCloseIsLeftOutAndReported)
{
    Walked w;
    ASSERT_EQ(w.n, 2);
    // Spoil the classification: the piece of A after its second crossing
    // claims to lie inside B, so no walk can get back to the start.
    for (PolyCrossing& c : w.A.rec) c.inside = 1;
    int32_t rc = poly_walk_crossings(w.fa, w.la, 1, -1, w.fb, w.lb, 1, -1, w.A, w.B, w.n, 0, 0, 0);
    // The walk reports the loop by its return value and in dropped_loops, and also takes back the
    // points it had already written.
    EXPECT_EQ(rc, POLY_ERR_OPEN_LOOP);
    EXPECT_EQ(poly_engine().dropped_loops, 1);
    EXPECT_EQ(poly_engine().result_loops, 0);
    std::fflush(w.fr);
    EXPECT_TRUE(all_points(w.pr).empty()) << "nothing of the unfinished loop stays in the result";
}

TEST(PolyWalk, DamagedListsAreRefused)
{
    Walked w;
    // A square has four edges, so 1000 names none of them; the walk has to refuse the list instead
    // of reading at that place.
    w.A.rec[0].seg = 1000;
    EXPECT_EQ(poly_walk_crossings(w.fa, w.la, 1, -1, w.fb, w.lb, 1, -1, w.A, w.B, w.n, 0, 0, 0), POLY_ERR_LOOPS);
}

TEST(PolyUnite, LoopsOfOneFile)
{
    // The areas follow from the overlaps: 100 + 100 - 25 + 100 = 275 for the first case, and 3 *
    // 100 - 2 * 20 = 260 for the chain, whose outline is one rectangle of 26 by 10.
    struct Case {
        const char* what;
        Shape loops;
        double area;
        size_t loops_after;
    } cases[] = {
        {"two overlapping and one apart", {{rect(0, 0, 10, 10)}, {rect(5, 5, 15, 15)}, {rect(30, 0, 40, 10)}}, 275, 2},
        {"disjoint", {{rect(0, 0, 10, 10)}, {rect(20, 0, 30, 10)}, {rect(40, 0, 50, 10)}}, 300, 3},
        {"chain of three", {{rect(0, 0, 10, 10)}, {rect(8, 0, 18, 10)}, {rect(16, 0, 26, 10)}}, 260, 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string p = dir.file("u.tmp");
        ASSERT_TRUE(write_shape(p, c.loops));
        auto before = all_points(p);
        FILE* f = os_fopen(p.c_str(), "r+b");
        // The stream is passed by address, so the call can hand back another one; the caller
        // closes whatever f holds afterwards.
        ASSERT_EQ(poly_unite_file_loops(&f, p.c_str(), -1, 0), POLY_OK) << c.what;
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        poly_engine().result = nullptr;
        auto loops = read_loops(p);
        EXPECT_EQ(loops.size(), c.loops_after) << c.what;
        double area = 0;
        for (const auto& l : loops) {
            area += loop_area(l);
            for (const PathPoint& q : l) EXPECT_NE(q.code, PT_SPLINE_FILL) << c.what;
        }
        EXPECT_NEAR(area, c.area, 1e-9) << c.what;
        // Only the disjoint case keeps its number of loops. With nothing to merge, the points must
        // come back unchanged and in their old order.
        if (c.loops_after == c.loops.size()) {
            auto after = all_points(p);
            ASSERT_EQ(after.size(), before.size()) << c.what;
            for (size_t i = 0; i < after.size(); ++i) {
                EXPECT_EQ(after[i].x, before[i].x) << c.what << ": same loops in the same order";
                EXPECT_EQ(after[i].y, before[i].y) << c.what;
            }
        }
    }
}

// Loops of rectangles on a grid, none inside another (a nested loop without
// crossings is kept as it is): the united loops cover what GEOS's union
// covers.
TEST(PolyUnite, OverlappingRectanglesAgreeWithGeos)
{
    int tried = 0;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> c(0, 12);
        Shape s;
        // Gives two to six rectangles, depending on the seed.
        for (unsigned i = 0; i < 2 + seed % 5; ++i) {
            int x0 = c(rng), x1 = c(rng), y0 = c(rng), y1 = c(rng);
            // Equal coordinates would make a rectangle without area, so one side is moved out by
            // 1: 12 and 12 become 12 and 13.
            if (x0 == x1) ++x1;
            if (y0 == y1) ++y1;
            s.push_back({rect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1))});
        }
        bool nested = false;
        // Corner 0 is the lower left and corner 2 the upper right. The comparisons include
        // equality, so a rectangle that touches another from inside, or equals it, counts as
        // nested too; comparing addresses only keeps a rectangle from being tested against itself.
        for (const Polygon& a : s)
            for (const Polygon& b : s)
                if (&a != &b && a[0][0].x >= b[0][0].x && a[0][2].x <= b[0][2].x && a[0][0].y >= b[0][0].y &&
                    a[0][2].y <= b[0][2].y)
                    nested = true;
        if (nested) continue;
        ++tried;
        TempDir dir;
        std::string p = dir.file("u.tmp");
        ASSERT_TRUE(write_shape(p, s));
        FILE* f = os_fopen(p.c_str(), "r+b");
        EXPECT_EQ(poly_unite_file_loops(&f, p.c_str(), -1, 0), POLY_OK) << "seed " << seed;
        if (f) std::fclose(f);
        poly_engine().result = nullptr;
        double got = 0;
        // The areas are signed, so a gap enclosed by the rectangles is subtracted as a loop of the
        // opposite direction, as GEOS leaves holes out of its area.
        for (const auto& l : read_loops(p)) got += loop_area(l);
        Geos g;
        GEOSGeometry* u = g.make(s);
        double want = 0;
        GEOSArea_r(g.h(), u, &want);
        GEOSGeom_destroy_r(g.h(), u);
        EXPECT_NEAR(got, want, 1e-9) << "seed " << seed;
    }
    // Guards the filter above: if it skipped nearly every seed, the loop would pass without having
    // compared much. More than half of the 120 must have run.
    EXPECT_GT(tried, 60);
}

// A loop nested inside another without crossing: drawn against it, it is
// a hole and stays; drawn the same way, it is covered and goes.
TEST(PolyUnite, NestedLoopWithoutCrossingByItsDirection)
{
    // A hole of 6 by 6 leaves 100 - 36 = 64. Drawn the same way the inner square adds nothing, so
    // the area is 100 and not 136.
    struct Case {
        const char* what;
        Ring inner;
        size_t loops_after;
        double area;
    } cases[] = {
        {"drawn against the outer loop", Ring{{2, 2}, {8, 2}, {8, 8}, {2, 8}}, 2u, 64},
        {"drawn the same way", rect(2, 2, 8, 8), 1u, 100},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string p = dir.file("u.tmp");
        ASSERT_TRUE(write_shape(p, {{rect(0, 0, 10, 10)}, {c.inner}}));
        FILE* f = os_fopen(p.c_str(), "r+b");
        ASSERT_EQ(poly_unite_file_loops(&f, p.c_str(), 2, 0), POLY_OK) << c.what;
        std::fclose(f);
        poly_engine().result = nullptr;
        auto loops = read_loops(p);
        EXPECT_EQ(loops.size(), c.loops_after) << c.what;
        double area = 0;
        for (const auto& l : loops) area += loop_area(l);
        EXPECT_NEAR(area, c.area, 1e-9) << c.what;
    }
}

// A circle of 64 points, clockwise.
Ring circle(double cx, double cy, double r)
{
    Ring ring;
    for (int k = 0; k < 64; ++k) {
        // The negative angle makes the circle run the same way as rect, so a circle inside another
        // is covered and not a hole. The ring does not repeat its first point.
        const double a = -2 * M_PI * k / 64;
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

// Counts one outer ring per polygon plus its holes, which matches the file, where each outline and
// each hole is a loop of its own. GEOS counts a single polygon as one geometry, so it needs no
// special case.
int geos_rings(const Geos& g, const GEOSGeometry* u)
{
    int rings = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(g.h(), u); ++i)
        rings += 1 + GEOSGetNumInteriorRings_r(g.h(), GEOSGetGeometryN_r(g.h(), u, i));
    return rings;
}

// Random overlapping circles, a share of them wholly inside others: the
// united loops have the area and the ring count of GEOS's union.
TEST(PolyUnite, OverlappingCirclesAgreeWithGeos)
{
    const struct {
        unsigned seed;
        int circles;
    } cases[] = {{1, 50}, {2, 100}, {3, 200}, {4, 400}, {5, 1000}};
    Geos g;
    for (const auto& c : cases) {
        std::mt19937 rng(c.seed);
        // The side grows with the root of the count, so the density stays the same: 144 units of
        // area per circle, whether there are 50 or 1000.
        const double field = 12 * std::sqrt(double(c.circles));
        std::uniform_real_distribution<double> at(0, field), radius(2, 8), share(0, 1);
        Shape s;
        int nested = 0;
        for (int i = 0; i < c.circles; ++i) {
            // The first circle has no earlier one to lie in, and the modulo below needs a list
            // that is not empty.
            if (i > 0 && share(rng) < 0.2) {
                // Wholly inside an earlier circle.
                const Ring& outer = s[size_t(rng() % s.size())][0];
                double cx = 0, cy = 0;
                // The list keeps points and no centres, so the centre is found again as the mean
                // of the 64 points and the radius as the distance of the first one from it.
                for (const XY& q : outer) cx += q.x / double(outer.size()), cy += q.y / double(outer.size());
                const double r = std::hypot(outer[0].x - cx, outer[0].y - cy);
                // The centre moves by about 0.224 r and the new radius is 0.5 r, so the circle
                // reaches 0.724 r at most and cannot touch the outer one. After this call outer
                // may dangle, as the list can reallocate.
                s.push_back({circle(cx + 0.2 * r, cy - 0.1 * r, 0.5 * r)});
                ++nested;
            } else {
                s.push_back({circle(at(rng), at(rng), radius(rng))});
            }
        }
        ASSERT_GT(nested, 0);
        TempDir dir;
        std::string p = dir.file("u.tmp");
        ASSERT_TRUE(write_shape(p, s));
        FILE* f = os_fopen(p.c_str(), "r+b");
        ASSERT_EQ(poly_unite_file_loops(&f, p.c_str(), -1, 0), POLY_OK) << "seed " << c.seed;
        std::fclose(f);
        poly_engine().result = nullptr;
        auto loops = read_loops(p);
        double got = 0;
        for (const auto& l : loops) got += loop_area(l);
        GEOSGeometry* u = g.make(s);
        double want = 0;
        GEOSArea_r(g.h(), u, &want);
        // The crossings of circles are rounded, so the tolerance is relative to the area; the ring
        // count below also catches slivers too small to show in it.
        EXPECT_NEAR(got, want, 1e-6 * want) << "seed " << c.seed << ", " << c.circles << " circles";
        EXPECT_EQ(int(loops.size()), geos_rings(g, u)) << "seed " << c.seed << ", " << c.circles << " circles";
        GEOSGeom_destroy_r(g.h(), u);
    }
}

TEST(PolyPrepare, ClosedSplineLoopAndPointsWithoutKind)
{
    TempDir dir;
    std::string p = dir.file("s.tmp");
    std::vector<PathPoint> pts{{PT_MOVE, 10, 0}};
    for (int i = 1; i <= 6; ++i) {
        double a = i * M_PI / 3;
        pts.push_back({PT_SPLINE_CLOSED, 10 * std::cos(a), 10 * std::sin(a)});
        if (i == 3) pts.push_back({PT_CROSSING, 1, 1});  // no kind: dropped
    }
    // The sine of a full turn is not exactly 0 in floating point, so the last knot is set to the
    // start itself to close the loop exactly.
    pts.back() = {PT_SPLINE_CLOSED, 10, 0};
    pts.push_back({PT_MOVE, 50, 50});
    pts.push_back({PT_BEZIER_END, 51, 51});  // low three bits 0: dropped
    pts.push_back({PT_LINE, 60, 50});
    FILE* f = os_fopen(p.c_str(), "w+b");
    ASSERT_EQ(vecfile_write(f, pts.data(), (int)pts.size()), 0);
    std::fclose(f);
    int32_t loops = 0;
    ASSERT_EQ(draw_tempfile(p.c_str(), &loops, 0), POLY_OK);
    EXPECT_EQ(loops, 2);
    auto out = all_points(p);
    // One move, six spline pieces of three generated points and a knot each, then the move and the
    // line of the second loop: 27 points, with both points without kind gone.
    ASSERT_EQ(out.size(), 1u + 6 * 4 + 2);
    EXPECT_EQ(out[0].code, PT_MOVE);
    for (int k = 0; k < 6; ++k) {
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(out[(size_t)(k * 4 + j)].code, PT_SPLINE_FILL);
        // The run ends at the next move: its last knot closes with a line.
        EXPECT_EQ(out[(size_t)(k * 4 + 4)].code, k < 5 ? PT_SPLINE_CLOSED : PT_LINE);
    }
    // Index 24 is the last knot, 5 * 4 + 4, and has to lie on the start of the loop.
    EXPECT_NEAR(out[24].x, 10, 1e-12);
    EXPECT_EQ(out[25].code, PT_MOVE);
    EXPECT_EQ(out[26].code, PT_LINE);
    // The generated points lie near the circle through the knots.
    for (const PathPoint& q : out) {
        if (q.code == PT_SPLINE_FILL) {
            // The tolerance is narrow enough to tell a curve from straight pieces: the middle of a
            // chord between two knots lies only 8.66 from the centre.
            EXPECT_NEAR(std::hypot(q.x, q.y), 10, 0.5);
        }
    }
    EXPECT_EQ(draw_tempfile((dir.dir() + "/missing.tmp").c_str(), &loops, 0), POLY_ERR_FILES);
}

// A file of lines only would be written again as it is: its bytes stay,
// and its loops are counted all the same.
TEST(PolyPrepare, FileOfLinesStaysAsItIs)
{
    TempDir dir;
    std::string p = dir.file("l.tmp");
    // The first loop ends with a close, the second is left open; neither may be changed, and both
    // count.
    const std::vector<PathPoint> pts{{PT_MOVE, 0, 0},   {PT_LINE, 10, 0},  {PT_LINE, 10, 10}, {PT_CLOSE, 0, 0},
                                     {PT_MOVE, 20, 20}, {PT_LINE, 30, 20}, {PT_LINE, 25, 30}};
    FILE* f = os_fopen(p.c_str(), "w+b");
    ASSERT_EQ(vecfile_write(f, pts.data(), (int)pts.size()), 0);
    std::fclose(f);
    // Compares the raw bytes, header included, because a rewritten file could hold equal points
    // and still differ.
    auto bytes = [&] {
        std::string b;
        FILE* g = os_fopen(p.c_str(), "rb");
        for (int c; g && (c = std::fgetc(g)) != EOF;) b.push_back(char(c));
        if (g) std::fclose(g);
        return b;
    };
    const std::string before = bytes();
    int32_t loops = 0;
    ASSERT_EQ(draw_tempfile(p.c_str(), &loops, 0), POLY_OK);
    EXPECT_EQ(loops, 2);
    EXPECT_EQ(bytes(), before);
}

}  // namespace
