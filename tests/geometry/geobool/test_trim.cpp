// Corner trimming at the crossings of two outlines.
#include "boolfix.h"

#include "geometry/layer.h"
#include "geometry/polytrim.h"
#include "geometry/polywalk.h"

#include "../../support/pools.h"

#include <gtest/gtest.h>

using namespace geobool_test;

namespace {

class Trim : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(layr_init(), 0); }
    void TearDown() override
    {
        if (layer) layr_free(layer);
        for (FILE* f : {fa, fb})
            if (f) std::fclose(f);
        loopinfo_free(la);
        loopinfo_free(lb);
        layr_exit();
    }

    // File A as the trimming reads it back: one pool per loop, the file's
    // records in order.
    // Searches and classifies as the trimming does; the layer holds file A.
    void prepare(const Shape& a, const Shape& b)
    {
        pa = dir.file("a.tmp");
        pb = dir.file("b.tmp");
        ASSERT_TRUE(write_shape(pa, a));
        ASSERT_TRUE(write_shape(pb, b));
        fa = os_fopen(pa.c_str(), "r+b");
        fb = os_fopen(pb.c_str(), "r+b");
        na = (int)a.size();
        nb = (int)b.size();
        ASSERT_EQ(loopinfos(fa, &la, na, 1.5), 1);
        ASSERT_EQ(loopinfos(fb, &lb, nb, 1.5), 1);
        ASSERT_EQ(geo_tempfile_orient(&fa, pa.c_str(), la, na, 0, 0), 1);
        ASSERT_EQ(geo_tempfile_orient(&fb, pb.c_str(), lb, nb, 0, 0), 1);
        int32_t n = 0;
        ASSERT_EQ(poly_find_crossings(fa, la, na, -1, fb, lb, nb, -1, A, B, &n, 0), POLY_OK);
        ASSERT_EQ(poly_classify_crossings(fa, la, na, -1, A, fb, lb, nb, -1, 0, 0), POLY_OK);
        ASSERT_EQ(poly_classify_crossings(fb, lb, nb, -1, B, fa, la, na, -1, 0, 0), POLY_OK);
        layer = testpools::layer_of_paths(read_loops(pa));
    }

    // The points of pool j that the writer keeps.
    std::vector<PathPoint> kept(int j)
    {
        PointPool* pool = nullptr;
        layr_get_pool(layer, j, &pool);
        std::vector<PathPoint> out;
        PathPoint* p = pool_points(pool);
        for (int i = 0; i < pool_query(pool, 2, nullptr); ++i)
            if (p[i].code != PT_SPLINE_FILL) out.push_back(p[i]);
        return out;
    }
    static bool has(const std::vector<PathPoint>& pts, double x, double y, double tol = 1e-6)
    {
        for (const PathPoint& p : pts)
            if (std::fabs(p.x - x) < tol && std::fabs(p.y - y) < tol) return true;
        return false;
    }

    TempDir dir;
    std::string pa, pb;
    FILE *fa = nullptr, *fb = nullptr;
    LoopInfo *la = nullptr, *lb = nullptr;
    int na = 0, nb = 0;
    PolyCrossList A, B;
    PathLayer* layer = nullptr;
};

TEST_F(Trim, OverlappingSquaresLoseTheCornersUpToTheBisectorHits)
{
    prepare({{rect(0, 0, 10, 10)}}, {{rect(5, 5, 15, 15)}});
    ASSERT_EQ(A.count(), 2);
    ASSERT_EQ(poly_trim_layer(layer, A, B, 8), POLY_OK);
    auto pts = kept(0);
    // At (5, 10) the piece of A runs into B: the cut goes back along A, half
    // way between A's way back and B's way out, and meets A's left edge.
    EXPECT_TRUE(has(pts, 5, 10)) << "the crossing point stays";
    EXPECT_TRUE(has(pts, 0, 5)) << "the cut meets the left edge at its bisector";
    EXPECT_FALSE(has(pts, 0, 10)) << "the corner between them is gone";
    // At (10, 5) A leaves B: the cut runs forwards to A's bottom edge.
    EXPECT_TRUE(has(pts, 10, 5));
    EXPECT_TRUE(has(pts, 5, 0));
    EXPECT_FALSE(has(pts, 10, 0));
    // The records now name their pool point and carry the cut direction.
    for (const PolyCrossing& c : A.rec) {
        EXPECT_EQ(c.other_loop, 0);
        EXPECT_GE(c.next_x, 0);
        EXPECT_LE(c.next_x, 2 * 6.28318530718);
    }
    EXPECT_NEAR(A.rec[0].next_x, 5 * M_PI / 4, 1e-9);
    // The loop stays closed.
    EXPECT_EQ(pts.front().x, pts.back().x);
    EXPECT_EQ(pts.front().y, pts.back().y);
}

TEST_F(Trim, ARayTooShortLeavesTheOutlineWithoutTheCrossingPoints)
{
    prepare({{rect(0, 0, 10, 10)}}, {{rect(5, 5, 15, 15)}});
    ASSERT_EQ(poly_trim_layer(layer, A, B, 0.1), POLY_OK);
    auto pts = kept(0);
    ASSERT_EQ(pts.size(), 5u);
    for (const XY& q : rect(0, 0, 10, 10)) EXPECT_TRUE(has(pts, q.x, q.y, 1e-12));
}

TEST_F(Trim, ACrossingOnAVertexReplacesIt)
{
    // B's edge crosses A's outline at A's corner (10, 0).
    prepare({{rect(0, 0, 10, 10)}}, {{Ring{{5, 5}, {15, -5}, {15, 5}}}});
    bool on_vertex = false;
    for (const PolyCrossing& c : A.rec) on_vertex |= c.seg_dist == 0;
    ASSERT_TRUE(on_vertex);
    PointPool* pool = nullptr;
    layr_get_pool(layer, 0, &pool);
    int before = pool_query(pool, 2, nullptr);
    ASSERT_EQ(poly_trim_layer(layer, A, B, 40), POLY_OK);
    int inserted = 0;
    for (const PolyCrossing& c : A.rec) inserted += c.seg_dist != 0;
    EXPECT_EQ(pool_query(pool, 2, nullptr), before + inserted) << "a vertex crossing adds no point";
}

TEST_F(Trim, TheFileOfTheFirstOutlineLosesTheCornersInsideTheCuts)
{
    pa = dir.file("a.tmp");
    pb = dir.file("b.tmp");
    ASSERT_TRUE(write_shape(pa, {{rect(0, 0, 10, 10)}}));
    ASSERT_TRUE(write_shape(pb, {{rect(5, 5, 15, 15)}}));
    ASSERT_EQ(poly_trim_corners(pa.c_str(), pb.c_str(), 8), POLY_OK);

    auto loops = read_loops(pa);
    ASSERT_EQ(loops.size(), 1u);
    const auto& l = loops[0];
    for (const PathPoint& p : l) EXPECT_NE(p.code, PT_SPLINE_FILL) << "generated points are gone";
    EXPECT_EQ(l.front().code & 0xF, PT_MOVE);
    EXPECT_NEAR(l.front().x, l.back().x, 1e-12);
    EXPECT_NEAR(l.front().y, l.back().y, 1e-12);
    // Cut from (5, 10) to (0, 5) and from (10, 5) to (5, 0): the square
    // without two triangles of 12.5 each.
    for (XY q : {XY{0, 0}, XY{0, 5}, XY{5, 10}, XY{10, 10}, XY{10, 5}, XY{5, 0}})
        EXPECT_TRUE(has(l, q.x, q.y)) << q.x << ", " << q.y;
    EXPECT_FALSE(has(l, 0, 10));
    EXPECT_FALSE(has(l, 10, 0));
    EXPECT_NEAR(std::fabs(loop_area(l)), 75, 1e-6);

    // GEOS: the trimmed outline is the square minus the two corner
    // triangles.
    Geos g;
    Ring r;
    for (size_t i = 0; i + 1 < l.size(); ++i) r.push_back(XY{l[i].x, l[i].y});
    GEOSGeometry* got = g.make(Shape{{r}});
    GEOSGeometry* sq = g.make(Shape{{rect(0, 0, 10, 10)}});
    GEOSGeometry* corners = g.make(Shape{{Ring{{0, 5}, {0, 10}, {5, 10}}}, {Ring{{5, 0}, {10, 5}, {10, 0}}}});
    ASSERT_TRUE(got && sq && corners);
    GEOSGeometry* want = GEOSDifference_r(g.h(), sq, corners);
    GEOSGeometry* diff = GEOSSymDifference_r(g.h(), got, want);
    double a = -1;
    ASSERT_EQ(GEOSArea_r(g.h(), diff, &a), 1);
    EXPECT_LT(a, 1e-6);
    for (GEOSGeometry* x : {got, sq, corners, want, diff}) GEOSGeom_destroy_r(g.h(), x);

    EXPECT_EQ(read_loops(pb).size(), 1u) << "file B stays prepared";
}

TEST_F(Trim, AFirstFileThatIsNoPointFileIsRefused)
{
    pa = dir.file("a.tmp");
    pb = dir.file("b.tmp");
    ASSERT_TRUE(write_shape(pb, {{rect(5, 5, 15, 15)}}));
    FILE* f = os_fopen(pa.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a point file", f);
    std::fclose(f);
    EXPECT_LT(poly_trim_corners(pa.c_str(), pb.c_str(), 8), 0);
}

}  // namespace
