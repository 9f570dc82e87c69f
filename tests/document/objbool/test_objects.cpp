// Booleans of outline objects against GEOS: overlapping, nested, touching
// and disjoint outlines, outlines with holes, many crossings.
#include "document/objbool.h"

#include "geometry/layerops.h"
#include "geometry/poolcross.h"
#include "objfix.h"

#include <algorithm>
#include <random>

using namespace objbool_test;

namespace {

// Runs the object booleans, the offset, the shadow, the trap and the ray and spline helpers on
// small outlines and checks the region that comes out, in the boolean tests mostly against GEOS
// doing the same operation. A boolean leaves its result in the first object's outline and may add
// crossing points to the second, so the loops build fresh objects from plain rings for each
// operation. The expected region is computed from those rings, never from the objects, which have
// changed by then. Geometries made through the GEOS handle belong to the test and are released
// with the same handle.
struct Case {
    const char* name;
    Rings a;
    Rings b;
};

std::vector<Case> cases()
{
    // Each pair puts the two boundaries in a different relation. In "through_a_corner" the
    // triangle has a vertex on the square's corner (10, 10), while its edge from (12, 4) to (4, 6)
    // meets the right side at (10, 4.5), so a shared vertex and an ordinary crossing have to work
    // together. In "u_shape" the bar cuts four upright sides at y 5 and y 8, giving eight
    // crossings and an intersection of two separate pieces.
    return {
        {"quarter_overlap", {rect(0, 0, 10, 10)}, {rect(5, 5, 15, 15)}},
        {"nested", {rect(0, 0, 20, 20)}, {rect(5, 5, 12, 12)}},
        {"nested_other_way", {rect(5, 5, 12, 12)}, {rect(0, 0, 20, 20)}},
        {"disjoint", {rect(0, 0, 10, 10)}, {rect(20, 0, 30, 10)}},
        {"touching_edge", {rect(0, 0, 10, 10)}, {rect(10, 0, 20, 10)}},
        {"touching_part_of_edge", {rect(0, 0, 10, 10)}, {rect(10, 3, 20, 7)}},
        {"touching_corner", {rect(0, 0, 10, 10)}, {rect(10, 10, 20, 20)}},
        {"shared_edges_same_side", {rect(0, 0, 10, 10)}, {rect(5, 0, 15, 10)}},
        {"identical", {rect(0, 0, 10, 10)}, {rect(0, 0, 10, 10)}},
        {"bar_through", {rect(0, 0, 10, 10)}, {rect(-2, 4, 12, 6)}},
        {"hole_crossed", {rect(0, 0, 20, 20), rect(5, 5, 15, 15, true)}, {rect(-3, 8, 23, 12)}},
        {"inside_hole", {rect(0, 0, 20, 20), rect(5, 5, 15, 15, true)}, {rect(7, 7, 13, 13)}},
        {"star_and_circle", {star(0, 0, 7, 10, 4)}, {ngon(3, 1, 6, 31)}},
        {"two_pools_each", {rect(0, 0, 10, 10), rect(20, 0, 30, 10)}, {rect(5, 5, 25, 8)}},
        {"through_a_corner", {rect(0, 0, 10, 10)}, {closed({{4, 6}, {10, 10}, {12, 4}})}},
        {"diagonal_and_edge", {rect(0, 0, 10, 10)}, {closed({{0, 0}, {10, 10}, {10, -5}})}},
        {"shared_corners_grid", {rect(0, 0, 10, 10)}, {closed({{5, 0}, {5, 10}, {10, 10}, {15, 5}, {10, 0}})}},
        {"u_shape",
         {closed({{0, 0}, {0, 10}, {3, 10}, {3, 3}, {7, 3}, {7, 10}, {10, 10}, {10, 0}})},
         {rect(-1, 5, 11, 8)}},
    };
}

struct OpCase {
    int32_t op;
    const char* name;
};

// The difference is the first object minus the second, which is why both nestings are in the
// table: 20 by 20 minus 7 by 7 leaves 351 with a hole, the other way round leaves nothing.
const OpCase kOps[] = {{BOOL_UNION, "union"}, {BOOL_DIFFERENCE, "difference"}, {BOOL_INTERSECTION, "intersection"}};

// Builds both regions from the rings, applies the GEOS operation and frees the operands, since the
// result is a geometry of its own. The caller must free what is returned. An operation other than
// union or difference is taken as an intersection.
GEOSGeometry* expected_of(const Geos& g, int32_t op, const Rings& a, const Rings& b)
{
    GEOSGeometry* ga = g.region(a);
    GEOSGeometry* gb = g.region(b);
    GEOSGeometry* r = op == BOOL_UNION        ? GEOSUnion_r(g.h(), ga, gb)
                      : op == BOOL_DIFFERENCE ? GEOSDifference_r(g.h(), ga, gb)
                                              : GEOSIntersection_r(g.h(), ga, gb);
    g.free(ga);
    g.free(gb);
    return r;
}

}  // namespace

TEST_F(BoolTest, ObjectBooleansMatchGeos)
{
    Geos g;
    for (const Case& c : cases()) {
        for (const OpCase& op : kOps) {
            SCOPED_TRACE(std::string(c.name) + " " + op.name);
            // The outer list holds the layers and each inner list the rings of one layer, so this
            // is an object with a single layer.
            Obj a({c.a});
            Obj b({c.b});
            // Zeroing the request leaves offset, flags and negation off, so just the plain
            // operation is tested.
            BoolObjectParams req{};
            req.op = op.op;
            // A failed call ends the test here, before the expected geometry exists, so nothing is
            // left unfreed.
            ASSERT_EQ(poly_bool_objects(a.get(), b.get(), &req), 0);
            Rings r = container_rings(a.get()->outline);
            expect_closed(r);
            GEOSGeometry* e = expected_of(g, op.op, c.a, c.b);
            expect_region(g, r, e);
            g.free(e);
        }
    }
}

// The second object's container afterwards holds B with its crossing
// points; the first a single layer with the L-shaped remainder.
TEST_F(BoolTest, DifferenceLeavesCrossingPointsInSecond)
{
    Obj a({{rect(0, 0, 10, 10)}});
    Obj b({{rect(5, 5, 15, 15)}});
    BoolObjectParams req{};
    req.op = BOOL_DIFFERENCE;
    ASSERT_EQ(poly_bool_objects(a.get(), b.get(), &req), 0);
    EXPECT_EQ(cnta_query(a.get()->outline, CNTAQ_LAYERS, nullptr), 1);
    Rings ra = container_rings(a.get()->outline);
    ASSERT_EQ(ra.size(), 1u);
    Geos g;
    GEOSGeometry* e = g.read("POLYGON((0 0,0 10,5 10,5 5,10 5,10 0,0 0))");
    // The 10 by 10 square without its upper right quarter, an area of 75.
    expect_region(g, ra, e);
    g.free(e);
    PathLayer* lb = nullptr;
    cnta_get_layer(b.get()->outline, 0, &lb);
    PointPool* pb = nullptr;
    layr_get_pool(lb, 0, &pb);
    int crossings = 0;
    for (int i = 0; i < pool_query(pb, POOLQ_COUNT, nullptr); ++i)
        if (pool_points(pb)[i].code == PT_CROSSING) {
            ++crossings;
            const PathPoint& p = pool_points(pb)[i];
            // Exact comparison is possible because the squares' sides meet at whole numbers: x 10
            // with y 5, and x 5 with y 10.
            EXPECT_TRUE((p.x == 10 && p.y == 5) || (p.x == 5 && p.y == 10)) << p.x << "," << p.y;
        }
    // Without the count the loop above would also pass for a pool that holds no crossing points.
    EXPECT_EQ(crossings, 2);
}

TEST_F(BoolTest, SkipUncrossedIntersectionGivesEmptyOutline)
{
    Obj a({{rect(0, 0, 10, 10)}});
    Obj b({{rect(20, 0, 30, 10)}});
    BoolObjectParams req{};
    req.op = BOOL_INTERSECTION;
    req.flags = BOOLF_SKIP_UNCROSSED;
    ASSERT_EQ(poly_bool_objects(a.get(), b.get(), &req), 0);
    // Counting layers is stricter than comparing regions: a leftover layer without any area would
    // fail here.
    EXPECT_EQ(cnta_query(a.get()->outline, CNTAQ_LAYERS, nullptr), 0);
}

TEST_F(BoolTest, MarkOnlyInsertsCrossingPointsAndKeepsTheRest)
{
    Obj a({{rect(0, 0, 10, 10)}});
    Obj b({{rect(5, 5, 15, 15)}});
    // Kept to show that marking works inside the existing container and does not put a new one in
    // its place.
    OutlineContainer* before = a.get()->outline;
    BoolObjectParams req{};
    req.op = BOOL_UNION;
    req.flags = BOOLF_MARK_ONLY;
    ASSERT_EQ(poly_bool_objects(a.get(), b.get(), &req), 0);
    EXPECT_EQ(a.get()->outline, before);
    for (DocObject* o : {a.get(), b.get()}) {
        Rings r = container_rings(o->outline);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].size(), 7u);  // five corners and two crossing points
        PathLayer* l = nullptr;
        cnta_get_layer(o->outline, 0, &l);
        PointPool* p = nullptr;
        layr_get_pool(l, 0, &p);
        int marks = 0;
        for (int i = 0; i < pool_query(p, POOLQ_COUNT, nullptr); ++i) marks += pool_points(p)[i].code == PT_CROSSING;
        EXPECT_EQ(marks, 2);
    }
}

// Layers of one object are merged for a union, so the result is one layer.
TEST_F(BoolTest, UnionMergesLayers)
{
    // Two inner lists make two layers, which overlap between x 8 and x 10; B reaches over parts of
    // both.
    Obj a({{rect(0, 0, 10, 10)}, {rect(8, 0, 18, 10)}});
    Obj b({{rect(5, 5, 25, 15)}});
    BoolObjectParams req{};
    req.op = BOOL_UNION;
    ASSERT_EQ(poly_bool_objects(a.get(), b.get(), &req), 0);
    EXPECT_EQ(cnta_query(a.get()->outline, CNTAQ_LAYERS, nullptr), 1);
}

// The last two arguments name the layer and the pool to leave out. Parity is tested, not the
// count, because the ray may also run through the square of the second layer: that adds none or
// two crossings and leaves the lowest bit alone.
TEST_F(BoolTest, RayCrossingsSkipTheNamedPool)
{
    Obj a({{rect(0, 0, 10, 10), rect(2, 2, 8, 8, true)}, {rect(20, 0, 30, 10)}});
    PathPoint p{0, 1, 5};
    EXPECT_EQ(geo_object_ray_crossings(a.get(), p, 0, 1) & 1, 1);  // inside the outer square only
    EXPECT_EQ(geo_object_ray_crossings(a.get(), p, 0, 0) & 1, 0);  // its own pool skipped
    PathPoint q{0, 5, 5};
    // Leaving out the far square keeps both rings around (5, 5), and one crossing with each makes
    // an even sum.
    EXPECT_EQ(geo_object_ray_crossings(a.get(), q, 1, 0) & 1, 0);  // in the hole: two crossings
    EXPECT_EQ(geo_object_ray_crossings(a.get(), q, 0, 1) & 1, 1);
}

TEST_F(BoolTest, SetNestingOfObject)
{
    EXPECT_EQ(geo_object_set_nesting(nullptr), -10);
    DocObject bare{};
    EXPECT_EQ(geo_object_set_nesting(&bare), -20);
    Obj a({{rect(0, 0, 10, 10), rect(2, 2, 8, 8, true)}});
    EXPECT_EQ(geo_object_set_nesting(a.get()), 0);
    PathLayer* l = nullptr;
    cnta_get_layer(a.get()->outline, 0, &l);
    PointPool* inner = nullptr;
    layr_get_pool(l, 1, &inner);
    // The hole lies inside one other pool, hence level 1.
    EXPECT_EQ(pool_query(inner, POOLQ_LEVEL, nullptr), 1);
}

// A difference with an offset: the second object grows by the distance
// (mitred corners at right angles), negated once per mirror flag.
TEST_F(BoolTest, DifferenceWithOffsetMatchesGeosBuffer)
{
    // One row for each combination of flags, with the signed distance by which the second object
    // is expected to grow.
    struct Mirror {
        int16_t mx, my, negate;
        double grown;
    };
    // One mirror flag turns the distance 2 into -2, two cancel out, and the negate field turns it
    // once more. Growing by 2 cuts the hole from 6 to 16, shrinking by 2 leaves it from 10 to 12.
    const Mirror table[] = {{0, 0, 0, 2}, {1, 0, 0, -2}, {1, 1, 0, 2}, {0, 0, 1, -2}};
    Geos g;
    for (const Mirror& m : table) {
        SCOPED_TRACE(testing::Message() << m.mx << m.my << m.negate);
        Obj a({{rect(0, 0, 20, 20)}});
        Obj b({{rect(8, 8, 14, 14)}});
        b.get()->mirror_x = m.mx;
        b.get()->mirror_y = m.my;
        BoolObjectParams req{};
        req.op = BOOL_DIFFERENCE;
        req.offset = 2;
        req.negate_offset = m.negate;
        ASSERT_EQ(poly_bool_objects(a.get(), b.get(), &req), 0);
        // The negate field changes the offset in the request itself, so a caller who uses the
        // request again has to set the distance anew.
        if (m.negate) {
            EXPECT_EQ(req.offset, -2);
        }
        const double lo = 8 - m.grown, hi = 14 + m.grown;
        std::ostringstream w;
        w << "POLYGON((0 0,0 20,20 20,20 0,0 0),(" << lo << " " << lo << "," << hi << " " << lo << "," << hi << " "
          << hi << "," << lo << " " << hi << "," << lo << " " << lo << "))";
        GEOSGeometry* e = g.read(w.str());
        expect_region(g, container_rings(a.get()->outline), e, 1e-3);
        g.free(e);
    }
}

// The offset of an object whose outlines overlap one another (letters of
// a script face running into each other, shapes combined into one
// object) is the union of each outline's own offset: two squares shrunk
// by 1 mm and by 2 mm, two triangles by 1 mm, grown by 1 mm too, with no
// hole where a corner of the one lies inside the other.
TEST_F(BoolTest, OffsetOfOverlappingOutlinesIsTheUnionOfTheirOwnOffsets)
{
    // A row without WKT has its expected region computed by GEOS in the loop.
    struct Case {
        const char* name;
        Rings outlines;
        double d;
        const char* wkt;
    };
    // The sharp corner of the second triangle at (5, 5) lies inside the first, where x + y stays
    // below 30. This is the place where a stray hole or loop could appear.
    const Pts tri_a = {{0, 0}, {0, 30}, {30, 0}, {0, 0}};
    const Pts tri_b = {{5, 5}, {60, 10}, {60, 0}, {5, 5}};
    // For "squares -1" the squares become 1 to 19 and 11 to 29, so their union has its inner
    // corners at (11, 19) and (19, 11). With +1 they become -1 to 21 and 9 to 31, and those
    // corners move to (9, 21) and (21, 9).
    const Case cases[] = {
        {"squares -1", {rect(0, 0, 20, 20), rect(10, 10, 30, 30)}, -1,
         "POLYGON((1 1,1 19,11 19,11 29,29 29,29 11,19 11,19 1,1 1))"},
        {"squares -2", {rect(0, 0, 20, 20), rect(10, 10, 30, 30)}, -2,
         "POLYGON((2 2,2 18,12 18,12 28,28 28,28 12,18 12,18 2,2 2))"},
        {"squares +1", {rect(0, 0, 20, 20), rect(10, 10, 30, 30)}, 1,
         "POLYGON((-1 -1,-1 21,9 21,9 31,31 31,31 9,21 9,21 -1,-1 -1))"},
        {"triangles -1", {tri_a, tri_b}, -1, nullptr},
    };
    Geos g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Obj o({c.outlines});
        ASSERT_EQ(poly_offset_object(o.get(), c.d), 0);
        GEOSGeometry* e = nullptr;
        if (c.wkt) {
            e = g.read(c.wkt);
        } else {
            // GEOS's buffers of the triangles one by one, united.
            GEOSGeometry* a = g.read("POLYGON((0 0,0 30,30 0,0 0))");
            GEOSGeometry* b = g.read("POLYGON((5 5,60 10,60 0,5 5))");
            // Mitre joins keep corners pointed, and the limit of 1e6 is far above what these
            // angles need, so no tip is cut off.
            GEOSGeometry* ba = GEOSBufferWithStyle_r(g.h(), a, c.d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 1e6);
            GEOSGeometry* bb = GEOSBufferWithStyle_r(g.h(), b, c.d, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 1e6);
            e = GEOSUnion_r(g.h(), ba, bb);
            for (GEOSGeometry* x : {a, b, ba, bb}) g.free(x);
        }
        expect_region(g, container_rings(o.get()->outline), e, 1e-6);
        // A tiny or flat extra loop would hardly change the region and could pass the comparison
        // above, so the number of rings is checked as well.
        EXPECT_EQ(container_rings(o.get()->outline).size(), 1u) << "a loop besides the outline";
        g.free(e);
    }
}

TEST_F(BoolTest, OffsetObjectRefusals)
{
    DocObject bare{};
    EXPECT_EQ(poly_offset_object(&bare, 1), -10);
    Obj a({{rect(0, 0, 10, 10)}});
    EXPECT_EQ(poly_offset_object(a.get(), 0), -20);
    Obj empty({});
    // An object built from an empty list is refused with the same code as one without an outline;
    // -20 is the answer to a distance of zero.
    EXPECT_EQ(poly_offset_object(empty.get(), 1), -10);
}

// Angles run counter-clockwise from the positive x axis and stay between 0 and a full turn, so (1,
// -1) gives 7π/4 and not -π/4. The axis directions return rounded constants: 1.5707963268 is about
// 5e-12 away from π/2, too far for EXPECT_DOUBLE_EQ, so replacing them by M_PI expressions in the
// code or here breaks the test.
TEST_F(BoolTest, VectorAngle)
{
    EXPECT_DOUBLE_EQ(geo_vector_angle(0, 1), 1.5707963268);
    EXPECT_DOUBLE_EQ(geo_vector_angle(0, -1), 4.7123889803850005);
    EXPECT_DOUBLE_EQ(geo_vector_angle(1, 0), 0);
    EXPECT_DOUBLE_EQ(geo_vector_angle(-1, 0), 3.14159265359);
    EXPECT_NEAR(geo_vector_angle(1, 1), M_PI / 4, 1e-12);
    EXPECT_NEAR(geo_vector_angle(1, -1), 7 * M_PI / 4, 1e-12);
}

// The block shadow of a square: the swept region minus the square.
TEST_F(BoolTest, ShadowOfSquare)
{
    Obj src({{rect(0, 0, 10, 10)}});
    Obj shadow({});
    ASSERT_EQ(poly_shadow_objects(nullptr, src.get(), shadow.get(), 3, -2, 0, 1), 0);
    Geos g;
    // Moving the square by (3, -2) sweeps 10 · 3 to the right and 10 · 2 downwards, so the shadow
    // alone has an area of 50.
    GEOSGeometry* e = g.read("POLYGON((10 10,13 8,13 -2,3 -2,0 0,10 0,10 10))");
    expect_region(g, container_rings(shadow.get()->outline), e, 1e-6);
    g.free(e);
}

namespace {

// A simple polygon: n corners round (cx, cy) at random radii, clockwise.
Pts random_star(std::mt19937& rng, double cx, double cy, double rmin, double rmax, int n)
{
    std::uniform_real_distribution<double> r(rmin, rmax), jitter(-0.3, 0.3);
    Pts p;
    for (int i = 0; i < n; ++i) {
        // The negative sign makes the outline clockwise. The jitter moves a corner by at most 0.3
        // of a step, so neighbours stay at least 0.4 and at most 1.6 steps apart: they never
        // change places, and with six corners the widest gap is 96 degrees, still below a half
        // turn.
        double a = -2 * M_PI * (i + 0.5 + jitter(rng)) / n;
        double rr = r(rng);
        p.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return closed(p);
}

}  // namespace

// Random overlapping outlines, some with a hole, in every operation.
TEST_F(BoolTest, RandomOutlinesMatchGeos)
{
    // The fixed seed draws the same outlines on each run with the same build, so the case number
    // in the trace is enough to find a failure again.
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<double> shift(-6, 6);
    Geos g;
    for (int k = 0; k < 40; ++k) {
        Rings ra{random_star(rng, 0, 0, 6, 12, 9 + k % 7)};
        Rings rb{random_star(rng, shift(rng), shift(rng), 5, 11, 7 + k % 5)};
        // Every third case gets a hole. It has the same centre and a radius of at most 3, while
        // the outer edges stay more than 5 away from the centre (6 · cos 32° with nine corners),
        // so the hole cannot touch the outline around it.
        if (k % 3 == 0) {
            Pts hole = random_star(rng, 0, 0, 1.5, 3, 6);
            // Holes run counter-clockwise. Reversing a ring whose first and last points are equal
            // leaves it closed.
            std::reverse(hole.begin(), hole.end());
            ra.push_back(hole);
        }
        for (const OpCase& op : kOps) {
            SCOPED_TRACE(testing::Message() << "case " << k << " " << op.name);
            Obj a({ra});
            Obj b({rb});
            BoolObjectParams req{};
            req.op = op.op;
            ASSERT_EQ(poly_bool_objects(a.get(), b.get(), &req), 0);
            Rings r = container_rings(a.get()->outline);
            expect_closed(r);
            GEOSGeometry* e = expected_of(g, op.op, ra, rb);
            expect_region(g, r, e);
            g.free(e);
        }
    }
}

// The same outlines through the combination of two pools.
TEST_F(BoolTest, RandomPoolCombinationsMatchGeos)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> shift(-6, 6);
    Geos g;
    for (int k = 0; k < 20; ++k) {
        Pts pa = random_star(rng, 0, 0, 6, 12, 8 + k % 6);
        Pts pb = random_star(rng, shift(rng), shift(rng), 5, 11, 7 + k % 4);
        for (const OpCase& op : kOps) {
            SCOPED_TRACE(testing::Message() << "case " << k << " " << op.name);
            PointPool* a = make_pool(pa);
            PointPool* b = make_pool(pb);
            PathLayer* sep = layr_new(1);
            // Starts at a value other than 0, so the check below shows that the call really wrote
            // it.
            int err = 1;
            PathLayer* r = poly_combine_pools(&a, &b, sep, nullptr, op.op, 0, 0, 0, &err);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(err, 0);
            Rings rings = layer_rings(r);
            // In a union of pools that do not meet, the second one is set apart in this layer, so
            // both layers together make up the expected region.
            for (Pts& s : layer_rings(sep)) rings.push_back(s);
            GEOSGeometry* e = expected_of(g, op.op, {pa}, {pb});
            // For a difference or an intersection, pools set apart are not part of the result, so
            // the region is compared just when there are none.
            if (op.op == BOOL_UNION || layr_query(sep, LAYRQ_POOLS, nullptr) == 0) expect_region(g, rings, e);
            g.free(e);
            // The result, the separate layer and both pools are each freed by the caller.
            layr_free(r);
            layr_free(sep);
            pool_free(a);
            pool_free(b);
        }
    }
}

// Trapping cuts the first object's corners at the shared crossings and
// unites the pair: the result covers the second object and stays within
// the union of both.
TEST_F(BoolTest, TrapObjectsStaysWithinTheUnion)
{
    Rings ra{rect(0, 0, 10, 10)}, rb{rect(5, 5, 15, 15)};
    Obj a({ra});
    Obj b({rb});
    BoolObjectParams req{};
    req.offset = 1;
    ASSERT_EQ(poly_trap_objects(a.get(), b.get(), &req), 0);
    EXPECT_EQ(req.op, BOOL_UNION);
    Rings r = container_rings(a.get()->outline);
    ASSERT_FALSE(r.empty());
    expect_closed(r);
    Geos g;
    GEOSGeometry* res = g.region(r);
    GEOSGeometry* u = expected_of(g, BOOL_UNION, ra, rb);
    GEOSGeometry* gb = g.region(rb);
    // Together these two differences bound the result from both sides: what sticks out of the
    // union, and what is lacking from the second object.
    GEOSGeometry* outside = GEOSDifference_r(g.h(), res, u);
    GEOSGeometry* missing = GEOSDifference_r(g.h(), gb, res);
    EXPECT_LT(g.area(outside), 1e-6);
    EXPECT_LT(g.area(missing), 1e-6);
    // The second object returned alone would pass both limits above. Its area is 100 and that of
    // the union 175, so the result has to keep something of the first.
    EXPECT_GT(g.area(res), g.area(gb));
    for (GEOSGeometry* x : {res, u, gb, outside, missing}) g.free(x);
}

// Spline runs are flattened with their knots kept and three generated
// points between neighbouring knots; reducing drops the generated points
// again and rewrites the codes as one open path.
TEST_F(BoolTest, FlattenSplinesAndReduce)
{
    // A layer without pools, so that the spline pool below can be put in by hand.
    Obj a(std::vector<Rings>{Rings{}});
    PathLayer* l = nullptr;
    cnta_get_layer(a.get()->outline, 0, &l);
    const PathPoint knots[] = {{PT_MOVE, 0, 0},    {PT_SPLINE, 5, 8}, {PT_SPLINE, 10, 0},
                               {PT_SPLINE, 15, 8}, {PT_LINE, 20, 0},  {PT_CLOSE, 0, 0}};
    PointPool* p = pool_new(6);
    pool_set_points(p, 0, knots, 6);
    layr_append_pool(l, &p);
    ASSERT_EQ(geo_object_flatten_splines(a.get(), 0), 0);
    // The pool is fetched again after each call, as flattening and reducing may have put another
    // one in its place.
    layr_get_pool(l, 0, &p);
    const int n = pool_query(p, POOLQ_COUNT, nullptr);
    int fill = 0, kept = 0;
    for (int i = 0; i < n; ++i) {
        const PathPoint& q = pool_points(p)[i];
        if (q.code == PT_SPLINE_FILL) ++fill;
        // The point (0, 0) stands twice in the table, as start and as close, so each kept point
        // there counts double. With both ends and the four other knots kept, the sum is 8, which
        // is why the check below is a lower bound.
        for (const PathPoint& k : knots) kept += q.x == k.x && q.y == k.y && q.code != PT_SPLINE_FILL;
    }
    EXPECT_EQ(fill % 3, 0);
    // Nine points are three gaps between knots with three points each.
    EXPECT_GE(fill, 9);
    EXPECT_GE(kept, 6);
    ASSERT_EQ(geo_object_reduce_arcs(a.get()), 0);
    layr_get_pool(l, 0, &p);
    const int m = pool_query(p, POOLQ_COUNT, nullptr);
    EXPECT_EQ(m, n - fill);
    EXPECT_EQ(pool_points(p)[0].code, PT_MOVE);
    // The closing code is gone as well: the last point is now an ordinary line point.
    EXPECT_EQ(pool_points(p)[m - 1].code, PT_LINE);
    DocObject bare{};
    EXPECT_EQ(geo_object_flatten_splines(&bare, 0), -10);
    EXPECT_EQ(geo_object_reduce_arcs(nullptr), -10);
}

// Outlines on a coarse grid: shared vertices, edges along each other and
// corners on edges come up all the time.
TEST_F(BoolTest, GridOutlinesMatchGeos)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> c(0, 6);
    Geos g;
    for (int k = 0; k < 60; ++k) {
        // Adding 1 keeps width and height between 1 and 7, so no rectangle collapses to a line.
        int x0 = c(rng), y0 = c(rng), x1 = x0 + 1 + c(rng), y1 = y0 + 1 + c(rng);
        Rings ra{rect(x0, y0, x1, y1)};
        Rings rb;
        // The integer division gives half diagonals from 1 to 4.
        const int cx = c(rng), cy = c(rng), r = 1 + c(rng) / 2;
        // Odd cases use a diamond, whose slanted edges pass through grid points and so often meet
        // corners of the rectangle. Even cases use a second rectangle, whose edges can run along
        // those of the first.
        if (k % 2)
            rb = {closed({{double(cx - r), double(cy)},
                          {double(cx), double(cy + r)},
                          {double(cx + r), double(cy)},
                          {double(cx), double(cy - r)}})};
        else
            rb = {rect(cx, cy, cx + 1 + c(rng), cy + 1 + c(rng))};
        for (const OpCase& op : kOps) {
            SCOPED_TRACE(testing::Message() << "case " << k << " " << op.name);
            Obj a({ra});
            Obj b({rb});
            BoolObjectParams req{};
            req.op = op.op;
            ASSERT_EQ(poly_bool_objects(a.get(), b.get(), &req), 0);
            Rings res = container_rings(a.get()->outline);
            expect_closed(res);
            GEOSGeometry* e = expected_of(g, op.op, ra, rb);
            expect_region(g, res, e);
            g.free(e);
        }
    }
}
