/*
 * Exercises PointPool, a growable array of coded points that also keeps a box, an orientation and
 * curve flags, from creation through editing to its stored bytes. Edits either update those cached
 * values or mark them stale, so the tests read the flags directly and then ask pool_query, which
 * recomputes what is out of date. Faster routines are judged against plainer ones, such as a
 * restarting walk or a full box update; other expectations are worked out by hand or spelled out
 * as bytes. The module test starts and stops the pool and layer modules itself, because it checks
 * their reference count.
 */
#include "geo_fixture.h"

#include "core/arry.h"
#include "geometry/plane.h"
#include "platform/os/bytes.h"

#include <cstring>
#include <iterator>
#include <random>

using PoolTest = GeoTest;

// Compares with ==, under which 0.0 equals -0.0. Where the sign of a zero matters, the tests
// compare boxes with memcmp instead.
static bool same_point(const PathPoint& a, const PathPoint& b)
{
    return a.code == b.code && a.x == b.x && a.y == b.y;
}

TEST_F(PoolTest, NewPoolIsEmptyWithTheEmptyBox)
{
    PointPool* p = pool_new(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->magic, POOL_MAGIC);
    EXPECT_EQ(pool_query(p, POOLQ_LEVEL, nullptr), -2);
    EXPECT_EQ(p->flags, 0u);
    DRect b;
    // The empty box is inside out, with its top at the lowest double and its bottom at the
    // highest, so the first point added replaces all four edges by plain comparison.
    ASSERT_EQ(pool_query(p, POOLQ_BBOX, &b), 0);
    EXPECT_EQ(b.top, -1.7976931348623157e308);
    EXPECT_EQ(b.right, -1.7976931348623157e308);
    EXPECT_EQ(b.left, 1.7976931348623157e308);
    EXPECT_EQ(b.bottom, 1.7976931348623157e308);
    EXPECT_EQ(pool_query(p, POOLQ_COUNT, nullptr), 0);
    EXPECT_EQ(pool_query(p, POOLQ_ORIENTATION, nullptr), 0);
    // The box comes back through the pointer, so a null one is refused; count, level and
    // orientation come back as the return value and take null.
    EXPECT_EQ(pool_query(p, POOLQ_BBOX, nullptr), -1);
}

// A recycled pool comes back as a new one; one with too much room is freed
// (the sanitizer sees a pool that is neither kept nor freed).
TEST_F(PoolTest, RecycledPoolsComeBackEmptyOrAreFreed)
{
    PointPool* p = pool_new(4);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 3; ++i) {
        const PathPoint pt{i == 0 ? PT_MOVE : PT_LINE, double(i), double(i * 2)};
        ASSERT_EQ(pool_append_point(p, &pt), 0);
    }
    // Flags, level and user pointer are dirtied on purpose, so that a recycle which cleared just
    // the points would be caught below.
    p->flags |= POOLF_CURVES;
    p->level = 3;
    p->user = p;
    ASSERT_TRUE(pool_recycle(p, 4096));
    EXPECT_EQ(pool_query(p, POOLQ_COUNT, nullptr), 0);
    EXPECT_EQ(pool_query(p, POOLQ_LEVEL, nullptr), -2);
    EXPECT_EQ(p->flags, 0u);
    EXPECT_EQ(p->user, nullptr);
    DRect b;
    ASSERT_EQ(pool_query(p, POOLQ_BBOX, &b), 0);
    EXPECT_EQ(b.left, 1.7976931348623157e308);

    PointPool* big = pool_new(8192);
    ASSERT_NE(big, nullptr);
    // Capacity 8192 is over the limit of 4096, so the call frees the pool and returns false. After
    // that big must not be touched, and p is the one pool left to free.
    EXPECT_FALSE(pool_recycle(big, 4096));
    pool_free(p);
}

// Orientation, signed area, length and box of simple shapes, against
// values worked out by hand.
TEST_F(PoolTest, ShapesAgainstExactValues)
{
    const double r = 5;
    const int n = 64;
    // These are the area and length of the regular 64-sided polygon, not of the circle: about
    // 78.41 against 78.54 for the area. The true circle's values would fail the tight tolerance.
    const double circle_area = 0.5 * n * r * r * std::sin(2 * M_PI / n);
    const double circle_len = n * 2 * r * std::sin(M_PI / n);
    // Area is positive for clockwise loops, and the box lists top, left, bottom, right. The open
    // triangle shows the split between measures: its area of -0.5 includes the missing closing
    // side, its length of 2 does not, and it has no orientation.
    struct Case {
        const char* name;
        std::vector<XY> pts;
        int orient;
        double area;
        double length;
        DRect box;
    } cases[] = {
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, ORIENT_CW, 1, 4, {1, 0, 0, 1}},
        {"counter-clockwise square",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         ORIENT_CCW,
         -100,
         40,
         {10, 0, 0, 10}},
        {"open triangle", {{0, 0}, {1, 0}, {1, 1}}, ORIENT_NONE, -0.5, 2, {1, 0, 0, 1}},
        {"two equal points", {{3, 4}, {3, 4}}, ORIENT_NONE, 0, 0, {4, 3, 4, 3}},
        {"circle of radius 5",
         circle_points(2, -3, r, n),
         ORIENT_CCW,
         -circle_area,
         circle_len,
         {-3 + r, 2 - r, -3 - r, 2 + r}},
        // Figure eight: a left lobe of area 1 counter-clockwise and a right
        // lobe of area 4 clockwise, crossing at the origin.
        {"figure eight",
         {{-1, 1}, {-1, -1}, {2, 2}, {2, -2}, {-1, 1}},
         ORIENT_CW,
         3,
         6 + 6 * std::sqrt(2.0),
         {2, -1, -2, 2}},
        {"balanced figure eight",
         {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}},
         ORIENT_NONE,
         0,
         4 + 4 * std::sqrt(2.0),
         {1, -1, -1, 1}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        PointPool* p = make_pool(t.pts);
        EXPECT_EQ(pool_orientation(p, nullptr), t.orient);
        EXPECT_EQ(pool_query(p, POOLQ_ORIENTATION, nullptr), t.orient);
        double area = -1;
        ASSERT_EQ(pool_area(p, &area), 0);
        // The tolerance grows with the size of the value but keeps a floor of 1e-12, so shapes
        // with zero area can be checked too.
        EXPECT_NEAR(area, t.area, 1e-12 * (1 + std::fabs(t.area)));
        // Starting from -1 proves that both outputs are written, even where the right answer is 0.
        double s = -1, c = -1;
        ASSERT_EQ(pool_length(p, &s, &c), 0);
        EXPECT_NEAR(s, t.length, 1e-12 * (1 + t.length));
        EXPECT_EQ(c, 0);
        DRect b;
        ASSERT_EQ(pool_query(p, POOLQ_BBOX, &b), 0);
        EXPECT_EQ(b.top, t.box.top);
        EXPECT_EQ(b.left, t.box.left);
        EXPECT_EQ(b.bottom, t.box.bottom);
        EXPECT_EQ(b.right, t.box.right);
        pool_free(p);
    }
}

TEST_F(PoolTest, OpenPoolHasNoOrientationHoweverLarge)
{
    // The last point stops 0.01 short of the first. Without a tolerance the pool is open; with 0.1
    // it counts as closed and its orientation is given.
    PointPool* p = make_pool({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0.01}});
    EXPECT_EQ(pool_orientation(p, nullptr), ORIENT_NONE);
    double tol = 0.1;
    EXPECT_EQ(pool_orientation(p, &tol), ORIENT_CCW);
    EXPECT_EQ(pool_query(p, POOLQ_CLOSED, &tol), 1);
    EXPECT_EQ(pool_query(p, POOLQ_CLOSED, nullptr), 0);
}

TEST_F(PoolTest, CachedOrientationFollowsModifications)
{
    PointPool* p = pool_new(5);
    const PathPoint sq[] = {{1, 0, 0}, {2, 0, 1}, {2, 1, 1}, {2, 1, 0}, {2, 0, 0}};
    // Filled by insertion only: never marked modified, so no orientation.
    ASSERT_EQ(pool_insert_points(p, 0, sq, 5), 0);
    EXPECT_EQ(pool_query(p, POOLQ_ORIENTATION, nullptr), ORIENT_NONE);
    pool_mark_modified(p);
    // The query works out the orientation, keeps it as a flag and clears the modified mark, so a
    // later query can answer from the flag.
    EXPECT_EQ(pool_query(p, POOLQ_ORIENTATION, nullptr), ORIENT_CW);
    EXPECT_EQ(p->flags & POOLF_ORIENT_ALL, POOLF_ORIENT_CW);
    EXPECT_EQ(p->flags & POOLF_MODIFIED, 0u);
    // Reversing has to drop or flip the kept orientation; otherwise the next query would still
    // answer clockwise.
    ASSERT_EQ(pool_reverse(p), 0);
    EXPECT_EQ(pool_query(p, POOLQ_ORIENTATION, nullptr), ORIENT_CCW);
    pool_free(p);
}

TEST_F(PoolTest, BoxStaysValidOnAppendAndGoesStaleOnChangesInside)
{
    PointPool* p = make_pool({{0, 0}, {5, 5}});
    EXPECT_EQ(p->flags & POOLF_BBOX_STALE, 0u);
    EXPECT_EQ(p->bbox.right, 5);
    PathPoint spline{PT_SPLINE, -3, 1};
    pool_append_point(p, &spline);
    EXPECT_EQ(p->bbox.left, -3);
    EXPECT_TRUE(p->flags & POOLF_SPLINE);
    // A store below the end makes the box stale; the query recomputes it.
    PathPoint inner{PT_LINE, 1, 1};
    // Index 2 holds the spline point that set the left edge to -3. Overwriting it may shrink the
    // box, which cannot be known without looking at the other points, hence the stale mark.
    pool_set_point(p, 2, &inner);
    EXPECT_TRUE(p->flags & POOLF_BBOX_STALE);
    EXPECT_EQ(pool_query(p, POOLQ_SPLINE, nullptr), 0);
    DRect b;
    // Recomputed from (0, 0), (5, 5) and (1, 1), the left edge moves back from -3 to 0.
    pool_query(p, POOLQ_BBOX, &b);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 5);
    // A store beyond the end widens.
    PathPoint far{PT_CIRCLE, 9, -9};
    // Index 3 equals the count, so this store adds a point. The box was made valid by the query
    // just before, and widening keeps it valid.
    pool_set_point(p, 3, &far);
    EXPECT_EQ(p->flags & POOLF_BBOX_STALE, 0u);
    EXPECT_EQ(p->bbox.bottom, -9);
    EXPECT_EQ(pool_query(p, POOLQ_CIRCLE, nullptr), 1);
    // The circle point gave the box its right and bottom edges, so removing it calls for a
    // recomputation, and the circle query must no longer find it.
    pool_delete_points(p, 3, 1);
    EXPECT_TRUE(p->flags & POOLF_BBOX_STALE);
    EXPECT_EQ(pool_query(p, POOLQ_CIRCLE, nullptr), 0);
    pool_clear(p);
    EXPECT_EQ(pool_query(p, POOLQ_COUNT, nullptr), 0);
    EXPECT_TRUE(drect_is_empty(p->bbox));
    pool_free(p);
}

// The inline append and the general one give the same pool: points, box
// and flags, for plain, curve and marked codes, with room left or not,
// and on a pool whose box is stale.
TEST_F(PoolTest, AppendingInPlaceAndGrowingGiveTheSamePool)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-50, 50);
    // The last entry carries a bit above the kind, to check that both ways of appending treat
    // marked codes alike.
    const int32_t codes[] = {PT_MOVE,   PT_LINE,    PT_LINE,   PT_BEZIER_CTRL, PT_BEZIER_END,
                             PT_SPLINE, PT_ARC_MID, PT_CIRCLE, PT_CLOSE,       PT_LINE | 0x8000};
    for (bool stale : {false, true}) {
        // 256 places hold the 200 points and the two extra ones of the stale round without
        // growing, while the pool of capacity 1 must grow.
        PointPool* roomy = pool_new(256);
        PointPool* tight = pool_new(1);  // appended to the general way
        if (stale) {
            // Appending twice and then overwriting the first point is the shortest way to a stale
            // box. Both pools get the same steps, so they start out equal.
            const PathPoint first{PT_MOVE, 1, 1}, inner{PT_LINE, 2, 2};
            for (PointPool* p : {roomy, tight}) {
                pool_append_point(p, &first);
                pool_append_point(p, &first);
                pool_set_point(p, 0, &inner);
                ASSERT_TRUE(p->flags & POOLF_BBOX_STALE);
            }
        }
        for (int i = 0; i < 200; ++i) {
            const PathPoint q{codes[rng() % std::size(codes)], coord(rng), coord(rng)};
            ASSERT_EQ(pool_append_point(roomy, &q), 0);
            ASSERT_EQ(pool_append_point_grow(tight, &q), 0);
            // Comparing after each append, not once at the end, names the first point at which the
            // two ways differ.
            ASSERT_EQ(roomy->flags, tight->flags) << "point " << i;
            // memcmp also tells 0.0 from -0.0, which == would let pass.
            ASSERT_EQ(std::memcmp(&roomy->bbox, &tight->bbox, sizeof(DRect)), 0) << "point " << i;
        }
        ASSERT_EQ(pool_query(roomy, POOLQ_COUNT, nullptr), pool_query(tight, POOLQ_COUNT, nullptr));
        for (int i = 0; i < pool_query(roomy, POOLQ_COUNT, nullptr); ++i)
            EXPECT_TRUE(same_point(pool_points(roomy)[i], pool_points(tight)[i])) << i;
        DRect a{}, b{};
        pool_query(roomy, POOLQ_BBOX, &a);
        pool_query(tight, POOLQ_BBOX, &b);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        pool_free(roomy);
        pool_free(tight);
    }
}

// Runs inserted in one pass give the points of the runs put in place one
// by one, and the box and curve flags of a walk over all points, bit for
// bit (an edge at zero keeps the sign of the first zero in the points'
// order): with the box known or stale, with room in the array or not.
TEST_F(PoolTest, InsertedRunsGiveThePointsAndBoxOfAWalk)
{
    // A run goes in front of the original point with index at. An index equal to the point count
    // puts the run at the end, as in the last run of the "beyond, curves" case.
    struct Run {
        int32_t at;
        std::vector<PathPoint> pts;
    };
    // In "zero after its twin" the -0.0 follows a 0.0, so the left edge stays 0.0; in "zero before
    // its twin" it goes in at index 0, ahead of the 0.0, and the left edge must become -0.0.
    const struct {
        const char* name;
        std::vector<PathPoint> pts;
        std::vector<Run> runs;
    } cases[] = {
        {"inside",
         {{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 10}, {PT_LINE, 0, 10}},
         {{1, {{PT_CROSSING, 4, 0}}}, {3, {{PT_CROSSING, 10, 6}, {PT_CROSSING, 10, 8}}}}},
        {"beyond, curves",
         {{PT_MOVE, 1, 1}, {PT_LINE, 9, 1}, {PT_LINE, 9, 9}},
         {{0, {{PT_SPLINE, -2, 5}}}, {2, {{PT_CROSSING, 9.5, 0.5}}}, {3, {{PT_ARC_MID, 4, 12}}}}},
        {"zero after its twin",
         {{PT_MOVE, 0.0, 3}, {PT_LINE, 5, 3}, {PT_LINE, 5, 0.0}},
         {{1, {{PT_CROSSING, -0.0, 3}}}, {3, {{PT_CROSSING, 2, -0.0}}}}},
        {"zero before its twin",
         {{PT_MOVE, 4, 3}, {PT_LINE, 0.0, 3}, {PT_LINE, 5, 0.0}, {PT_LINE, 5, 3}},
         {{0, {{PT_CROSSING, -0.0, 1}}}, {1, {{PT_CROSSING, 2, -0.0}}}}},
        {"zeros only inserted",
         {{PT_MOVE, 4, 3}, {PT_LINE, 1, 3}, {PT_LINE, 5, 1}},
         {{1, {{PT_CROSSING, -0.0, 2}}}, {2, {{PT_CROSSING, 0.0, -0.0}, {PT_CROSSING, 3, 0.0}}}}},
    };
    for (const auto& c : cases)
        for (bool stale : {false, true})
            for (bool room : {false, true}) {
                const int n = int(c.pts.size());
                // Capacity 32 leaves room for the runs; capacity n is full, so the insertion has
                // to grow the array.
                PointPool* p = pool_new(room ? 32 : n);
                pool_set_points(p, 0, c.pts.data(), n);
                // Storing a point over itself changes no coordinate but still marks the box stale,
                // which gives the same data with an unknown box.
                if (stale) pool_set_point(p, 0, &c.pts[0]);
                ASSERT_EQ((p->flags & POOLF_BBOX_STALE) != 0, stale) << c.name;
                // The offsets start with 0 and have one entry more than there are runs: run i
                // takes the points from offsets[i] up to offsets[i + 1]. The "inside" case gives
                // at {1, 3} and offsets {0, 1, 3}.
                std::vector<int32_t> at, offsets{0};
                std::vector<PathPoint> pts, want;
                int r = 0;
                for (const Run& run : c.runs) {
                    at.push_back(run.at);
                    pts.insert(pts.end(), run.pts.begin(), run.pts.end());
                    offsets.push_back(int32_t(pts.size()));
                    // The expected list copies the originals up to the run's index, then the run
                    // itself, with r marking how far the originals are used up. This needs runs in
                    // ascending order. "inside" gives one original, one inserted, two originals,
                    // two inserted, one original.
                    want.insert(want.end(), c.pts.begin() + r, c.pts.begin() + run.at);
                    want.insert(want.end(), run.pts.begin(), run.pts.end());
                    r = run.at;
                }
                want.insert(want.end(), c.pts.begin() + r, c.pts.end());
                ASSERT_EQ(pool_insert_runs(p, at.data(), offsets.data(), int(at.size()), pts.data()), 0);
                ASSERT_EQ(pool_point_count(p), int(want.size())) << c.name;
                for (size_t i = 0; i < want.size(); ++i)
                    EXPECT_TRUE(same_point(pool_points(p)[i], want[i])) << c.name << ", point " << i;
                EXPECT_EQ(p->flags & POOLF_BBOX_STALE, 0u) << c.name;
                EXPECT_TRUE(p->flags & POOLF_MODIFIED) << c.name;
                // Flags and box are saved first because the update below overwrites both with the
                // values of a full walk, which serve as the reference.
                const uint32_t flags = p->flags & POOLF_CURVES;
                const DRect box = p->bbox;
                pool_update_bbox(p);
                EXPECT_EQ(std::memcmp(&box, &p->bbox, sizeof box), 0)
                    << c.name << (stale ? ", stale" : "") << (room ? ", room" : "");
                EXPECT_EQ(flags, p->flags & POOLF_CURVES) << c.name;
                pool_free(p);
            }
}

TEST_F(PoolTest, CloneTakesPointsBoxAndFlagsOnly)
{
    PointPool* p = make_pool({{0, 0}, {2, 3}});
    pool_set_level(p, 3);
    // The user pointer just has to be non-null here, so that a clone which copied it would be
    // noticed.
    int mark = 0;
    pool_set_user(p, &mark);
    PointPool* c = pool_clone(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pool_query(c, POOLQ_COUNT, nullptr), 2);
    // The clone's level is 0, neither the source's 3 nor the -2 of a new pool.
    EXPECT_EQ(c->level, 0);
    EXPECT_EQ(c->user, nullptr);
    EXPECT_EQ(c->bbox.top, 3);
    EXPECT_TRUE(c->flags & POOLF_MODIFIED);
    pool_delete_points(p, 0, 1);
    PointPool* d = pool_clone(p);
    // A stale box stays stale in the clone, so the copy recomputes it when asked and does not
    // trust the copied edges.
    EXPECT_EQ(d->flags, POOLF_BBOX_STALE | POOLF_MODIFIED);
    pool_free(c);
    pool_free(d);
    pool_free(p);
}

TEST_F(PoolTest, TranslateAndRotate)
{
    PointPool* p = make_pool({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    // Moving the whole pool shifts the box along with the points, so it stays valid: the top goes
    // from 1 to 1 - 5 = -4. pool_translate_points below moves the points alone and leaves the box
    // stale.
    ASSERT_EQ(pool_translate(p, 10, -5), 0);
    EXPECT_EQ(p->flags & POOLF_BBOX_STALE, 0u);
    EXPECT_EQ(p->bbox.left, 10);
    EXPECT_EQ(p->bbox.top, -4);
    ASSERT_EQ(pool_translate_points(p, -10, 5), 0);
    EXPECT_TRUE(p->flags & POOLF_BBOX_STALE);
    DRect b;
    pool_query(p, POOLQ_BBOX, &b);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 1);
    EXPECT_EQ(pool_translate_points(nullptr, 1, 1), -10);

    // An angle within 0.004 degrees of a quarter turn gives exact coordinates, one 0.006 away does
    // not. The inexact cases need the shortened factor 0.017453292519: pi / 180 would turn 90.006
    // degrees by about 8.5e-11 more, well over the tolerance of 1e-12.
    struct Case {
        double angle;
        double x, y;  // where (1, 0) goes about the origin
        bool exact;
    } cases[] = {
        {90.004, 0, 1, true},
        {-90.004, 0, -1, true},
        {180, -1, 0, true},
        {-180.001, -1, 0, true},
        {270, 0, -1, true},
        {0.004, 1, 0, true},
        {90.006, std::cos(90.006 * 0.017453292519), std::sin(90.006 * 0.017453292519), false},
        {45, std::cos(45 * 0.017453292519), std::sin(45 * 0.017453292519), false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.angle);
        PointPool* q = make_pool({{1, 0}});
        ASSERT_EQ(pool_rotate(q, PathPoint{99, 0, 0}, t.angle), 0);
        PathPoint got;
        pool_get_point(q, 0, &got);
        if (t.exact) {
            EXPECT_EQ(got.x, t.x);
            EXPECT_EQ(got.y, t.y);
        } else {
            // At 90.006 degrees x is near -0.0001, and a value of exactly 0 would mean that the
            // angle had been rounded to a quarter turn.
            EXPECT_NE(got.x, 0);
            EXPECT_NEAR(got.x, t.x, 1e-12);
            EXPECT_NEAR(got.y, t.y, 1e-12);
        }
        pool_free(q);
    }

    // A circle turned about a point keeps its area and moves its centre.
    PointPool* c = make_pool(circle_points(3, 0, 2, 48));
    double before = 0, after = 0;
    pool_area(c, &before);
    pool_rotate(c, PathPoint{0, 0, 0}, 33.3);
    pool_area(c, &after);
    EXPECT_NEAR(after, before, 1e-12);
    pool_query(c, POOLQ_BBOX, &b);
    double cx = 3 * std::cos(33.3 * 0.017453292519), cy = 3 * std::sin(33.3 * 0.017453292519);
    // The box touches a turned 48-sided polygon, whose sides fall short of the circle by up to 2 *
    // (1 - cos(pi / 48)), about 0.004. The middle of the box is therefore near the centre, not
    // exactly on it.
    EXPECT_NEAR((b.left + b.right) / 2, cx, 0.01);
    EXPECT_NEAR((b.top + b.bottom) / 2, cy, 0.01);
    EXPECT_EQ(pool_rotate(nullptr, PathPoint{}, 1), -10);
    pool_free(c);
    pool_free(p);
}

TEST_F(PoolTest, RayCrossingsAndOutline)
{
    // Closed square of side 10 from (0,0), clockwise.
    PointPool* sq = make_pool({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    // The counts fit a ray toward larger y: from (5, 5) just the top side lies ahead, from (5, 0)
    // both the bottom and the top count. In x the plain count takes a side's larger end but not
    // its smaller, so (10, 5) gives 1 and (0, 5) gives 0.
    struct Case {
        double x, y;
        int plain, strict, on;
    } cases[] = {
        {5, 5, 1, 1, 0},   // inside
        {15, 5, 0, 0, 0},  // outside the box
        {10, 5, 1, 0, 1},  // on the right edge: still counted, not strictly
        {0, 5, 0, 0, 1},   // on the left edge: x must exceed the segment's smaller x
        {5, 10, 1, 0, 1},  // on the top edge: counted, not strictly
        {5, 0, 2, 1, 1},   // on the bottom edge: bottom and top both count
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.x << "," << t.y);
        PathPoint pt{0, t.x, t.y};
        EXPECT_EQ(pool_query(sq, POOLQ_RAY_CROSSINGS, &pt), t.plain);
        EXPECT_EQ(pool_query(sq, POOLQ_RAY_CROSSINGS_STRICT, &pt), t.strict);
        EXPECT_EQ(pool_query(sq, POOLQ_ON_OUTLINE, &pt), t.on);
    }
    // A unit square is closed from its second point within 1.5, so its
    // first segment (here the top, from (0,1) to (1,1)) is passed over;
    // the strict count always starts at the first point.
    PointPool* unit = make_pool({{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}});
    EXPECT_EQ(pool_query(unit, POOLQ_CLOSED_FROM_SECOND, nullptr), 0);
    // The second point (1, 1) and the last point (0, 1) are 1 apart, so a tolerance of 1.5 closes
    // the pool from its second point and no tolerance does not.
    double wide = 1.5;
    EXPECT_EQ(pool_query(unit, POOLQ_CLOSED_FROM_SECOND, &wide), 1);
    PathPoint mid{0, 0.5, 0.5};
    EXPECT_EQ(pool_query(unit, POOLQ_RAY_CROSSINGS, &mid), 0);
    EXPECT_EQ(pool_query(unit, POOLQ_RAY_CROSSINGS_STRICT, &mid), 1);
    // Inside test of a whole pool.
    PointPool* small = make_pool({{2, 2}, {3, 3}});
    // One point outside is enough for 0: (30, 3) decides the second pool although (2, 2) lies
    // within the square.
    EXPECT_EQ(pool_points_inside(small, sq), 1);
    PointPool* out = make_pool({{2, 2}, {30, 3}});
    EXPECT_EQ(pool_points_inside(out, sq), 0);
    pool_free(out);
    pool_free(small);
    pool_free(unit);
    pool_free(sq);
}

TEST_F(PoolTest, ReverseKeepsEndCodesAndRecordOrder)
{
    // A circle: start, centre record, radius record, end.
    const PathPoint circle[] = {{1, 5, 0}, {10, 0, 0}, {10, 5, 1}, {2, 5, 0}};
    PointPool* c = pool_new(4);
    for (const PathPoint& q : circle) pool_append_point(c, &q);
    // Start and end are the same point, and the centre and radius records must keep their order to
    // stay readable, so the reversed circle equals the original.
    pool_reverse(c);
    for (int i = 0; i < 4; ++i) {
        PathPoint got;
        pool_get_point(c, i, &got);
        EXPECT_TRUE(same_point(got, circle[i])) << i;
    }
    // A closed spline run: the mark moves to the new start of the run.
    const PathPoint spl[] = {{1, 0, 0}, {4, 1, 0}, {5, 2, 1}, {5, 1, 2}, {2, 0, 0}};
    PointPool* s = pool_new(5);
    for (const PathPoint& q : spl) pool_append_point(s, &q);
    pool_reverse(s);
    // Index 1 now holds (1, 2) and takes the 4 that opens the run. The old start (1, 0), now at
    // index 3, keeps its 4 as well.
    const int32_t want[] = {1, 4, 5, 4, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pool_points(s)[i].code, want[i]) << i;
    EXPECT_EQ(pool_points(s)[1].x, 1);
    EXPECT_EQ(pool_points(s)[1].y, 2);
    pool_free(s);
    pool_free(c);
}

TEST_F(PoolTest, JoinFlags)
{
    // The first pool has x 0 and 1, the other 2 and 3. Skipping drops the other's first point, 2.
    // In the joined pool the first code is 1 and the rest are 2, so the other pool's move turns
    // into a line.
    struct Case {
        unsigned flags;
        std::vector<double> xs;  // resulting x values
        std::vector<int32_t> codes;
    } cases[] = {
        {0, {0, 1, 2, 3}, {1, 2, 2, 2}},
        {POOLJ_SKIP_FIRST, {0, 1, 3}, {1, 2, 2}},
        {POOLJ_REVERSE_FIRST | POOLJ_SKIP_FIRST, {1, 0, 3}, {1, 2, 2}},
        {POOLJ_OTHER_BACKWARDS | POOLJ_FREE_OTHER, {0, 1, 3, 2}, {1, 2, 2, 2}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.flags);
        PointPool* a = make_pool({{0, 0}, {1, 0}});
        PointPool* b = make_pool({{2, 0}, {3, 0}});
        ASSERT_EQ(pool_join(a, b, t.flags), 0);
        ASSERT_EQ(pool_query(a, POOLQ_COUNT, nullptr), (int)t.xs.size());
        for (size_t i = 0; i < t.xs.size(); ++i) {
            EXPECT_EQ(pool_points(a)[i].x, t.xs[i]) << i;
            EXPECT_EQ(pool_points(a)[i].code, t.codes[i]) << i;
        }
        DRect box;
        pool_query(a, POOLQ_BBOX, &box);
        EXPECT_EQ(box.right, 3);
        // With POOLJ_FREE_OTHER the join has already released b; a second free here would be an
        // error.
        if (!(t.flags & POOLJ_FREE_OTHER)) pool_free(b);
        pool_free(a);
    }
}

// The walk as first described: after every deletion start again at the
// first point, until a walk deletes nothing. Quadratic, kept here only to
// judge the one-pass version.
static std::vector<PathPoint> drop_by_restarting(std::vector<PathPoint> v, double distance)
{
    // Going back to the start matters because a deletion makes two new neighbours, which may
    // themselves be too close, and the code of the earlier one decides again.
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 1; i < v.size(); ++i) {
            const PathPoint& a = v[i - 1];
            const PathPoint& b = v[i];
            double dx = a.x - b.x, dy = a.y - b.y;
            if (!((dx == 0 && dy == 0) || std::sqrt(dx * dx + dy * dy) <= distance)) continue;
            // The low four bits of the earlier point's code decide which point goes. Kinds 1 to 3
            // lose the later point, 4 and 5 lose the earlier, and others keep both: 0x8005 acts as
            // 5, while 16 has kind 0 and deletes nothing.
            int kind = a.code & 0xF;
            if (kind >= 1 && kind <= 3) {
                v.erase(v.begin() + i);
            } else if (kind == 4 || kind == 5) {
                v.erase(v.begin() + (i - 1));
            } else {
                continue;
            }
            again = true;
            break;
        }
    }
    return v;
}

TEST_F(PoolTest, DropClosePointsMatchesTheRestartingWalk)
{
    std::mt19937 rng(7);
    const int32_t codes[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 16, 0x8002, 0x8005};
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 1 to 40, so pools with a single point and no segment are covered too.
        int n = 1 + static_cast<int>(rng() % 40);
        std::vector<PathPoint> v;
        double x = 0, y = 0;
        for (int i = 0; i < n; ++i) {
            // Small steps, many of them within the distance, some repeats.
            int step = static_cast<int>(rng() % 4);
            if (step == 1) x += 0.05;
            if (step == 2) y += 2;
            if (step == 3) x -= 1.5;
            v.push_back(PathPoint{codes[rng() % 12], x, y});
        }
        // The distance cycles through 0, 0.1 and 0.2. A zero step is within each of them, a step
        // of 0.05 within the last two, and the steps of 1.5 and 2 in none.
        double distance = (round % 3 == 0) ? 0 : 0.1 * (round % 3);
        std::vector<PathPoint> want = drop_by_restarting(v, distance);
        PointPool* p = pool_new(n);
        for (const PathPoint& q : v) pool_append_point(p, &q);
        ASSERT_EQ(pool_drop_close_points(p, distance), 0);
        ASSERT_EQ(pool_query(p, POOLQ_COUNT, nullptr), (int)want.size()) << "round " << round;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_TRUE(same_point(pool_points(p)[i], want[i])) << "round " << round << " point " << i;
        }
        pool_free(p);
    }
    EXPECT_EQ(pool_drop_close_points(nullptr, 1), -10);
}

TEST_F(PoolTest, DropClosePointsEdgeCases)
{
    // Distance 0 removes exact duplicates only.
    PointPool* p = make_pool({{0, 0}, {0, 0}, {0, 1e-9}, {1, 1}, {1, 1}});
    // Two exact repeats go, while the gap of 1e-9 is more than 0 and stays, which leaves three of
    // the five points.
    pool_drop_close_points(p, 0);
    EXPECT_EQ(pool_query(p, POOLQ_COUNT, nullptr), 3);
    pool_free(p);
    // After a spline point, the earlier point of a short segment goes.
    const PathPoint s[] = {{1, 0, 0}, {5, 1, 0}, {5, 1.01, 0}, {2, 5, 0}};
    PointPool* q = pool_new(4);
    for (const PathPoint& pt : s) pool_append_point(q, &pt);
    pool_drop_close_points(q, 0.1);
    ASSERT_EQ(pool_query(q, POOLQ_COUNT, nullptr), 3);
    EXPECT_EQ(pool_points(q)[1].x, 1.01);
    // Deleting a point can shrink the box, so it is marked stale and not recomputed on the spot.
    EXPECT_TRUE(q->flags & POOLF_BBOX_STALE);
    pool_free(q);
}

TEST(PoolTests, CollinearAndBox)
{
    // The two flat cases have one coordinate in common to all three points, where a comparison of
    // slopes would divide by zero or compare zeros. The last case turns from slope 1 to slope 2.
    struct Case {
        PathPoint a, b, c;
        int want;
    } cases[] = {
        {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, 1},
        {{0, 0, 0}, {0, 0, 5}, {0, 0, 9}, 1},  // one vertical line
        {{0, 0, 3}, {0, 5, 3}, {0, 9, 3}, 1},  // one horizontal line
        {{0, 0, 0}, {0, 1, 1}, {0, 2, 3}, 0},
    };
    for (const Case& t : cases) EXPECT_EQ(geo_points_collinear(t.a, t.b, t.c), t.want);
    // The edges belong to the box: its corner (0, 10) is inside, and x = 10.0001 is just beyond
    // the right edge.
    DRect box{10, 0, 0, 10};
    EXPECT_EQ(geo_point_in_box(0, 10, box), 1);
    EXPECT_EQ(geo_point_in_box(10.0001, 5, box), 0);
}

TEST_F(PoolTest, StoredFormByteForByte)
{
    PointPool* p = pool_new(1);
    PathPoint pt{PT_MOVE, 1.0, 2.0};
    pool_append_point(p, &pt);
    std::vector<uint8_t> got = stored_bytes([&](int fd) { EXPECT_EQ(pool_write(p, fd), 0); });
    // Numbers are stored low byte first and without padding: 48 bytes for the pool with its box,
    // 28 for the array header and 20 per point, 96 in all. A change of field order or width breaks
    // pools already stored in this form.
    const uint8_t want[] = {
        'P',  'O',  'O',  'L',                     // magic 0x4C4F4F50
        1,    0,    0,    0,                       // version
        4,    0,    0,    0,                       // flags: modified
        0xFE, 0xFF, 0xFF, 0xFF,                    // level -2
        0,    0,    0,    0,    0, 0, 0x00, 0x40,  // top 2.0
        0,    0,    0,    0,    0, 0, 0xF0, 0x3F,  // left 1.0
        0,    0,    0,    0,    0, 0, 0x00, 0x40,  // bottom 2.0
        0,    0,    0,    0,    0, 0, 0xF0, 0x3F,  // right 1.0
        'Y',  'R',  'R',  'A',                     // array magic 0x41525259
        1,    0,    0,    0,                       // version
        1,    0,    0,    0,                       // type tag
        0,    0,    0,    0,                       // reserved
        1,    0,    0,    0,                       // count
        1,    0,    0,    0,                       // capacity
        20,   0,    0,    0,                       // element size
        1,    0,    0,    0,                       // code
        0,    0,    0,    0,    0, 0, 0xF0, 0x3F,  // x 1.0
        0,    0,    0,    0,    0, 0, 0x00, 0x40,  // y 2.0
    };
    ASSERT_EQ(got.size(), sizeof want);
    EXPECT_EQ(std::memcmp(got.data(), want, sizeof want), 0);
    // With descriptor -1 nothing is written and the size comes back instead; a real write returns
    // 0.
    EXPECT_EQ(pool_write(p, -1), (int64_t)sizeof want);
    pool_free(p);

    PointPool* ten = pool_new(10);
    for (int i = 0; i < 10; ++i) {
        PathPoint q{PT_LINE, double(i), double(i * i)};
        pool_append_point(ten, &q);
    }
    // 48 + 28 + 10 * 20 = 276, so ten points need no padding either.
    EXPECT_EQ(pool_write(ten, -1), 276);
    pool_free(ten);
}

TEST_F(PoolTest, StoredFormRoundTrip)
{
    PointPool* p = make_pool(circle_points(1, 2, 3, 100));
    // The edit mark tests that bits above the kind survive storage, and 1e-300 that doubles are
    // kept whole, not shortened to a smaller type.
    PathPoint marked{PT_SPLINE | PT_EDIT_MARK, -7.25, 1e-300};
    pool_append_point(p, &marked);
    pool_set_level(p, 2);
    // Reserving makes the capacity differ from the count of 102, so the check for 500 after
    // reading shows that the capacity is restored as well.
    pool_reserve(p, 500);
    std::vector<uint8_t> bytes = stored_bytes([&](int fd) { pool_write(p, fd); });
    ASSERT_EQ((int64_t)bytes.size(), pool_write(p, -1));
    BytesFile f(bytes);
    PointPool* q = pool_read(f.fd());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->flags, p->flags);
    EXPECT_EQ(q->level, 2);
    EXPECT_EQ(arry_info(q->points, 1), 500);
    // Writing the pool again and comparing bytes covers fields that are not checked one by one
    // above, such as the box and the points.
    std::vector<uint8_t> again = stored_bytes([&](int fd) { pool_write(q, fd); });
    EXPECT_EQ(again, bytes);
    pool_free(q);

    // A pool stored with a stale box answers the box query by recomputing.
    pool_delete_points(p, 101, 1);
    bytes = stored_bytes([&](int fd) { pool_write(p, fd); });
    BytesFile g(bytes);
    q = pool_read(g.fd());
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->flags & POOLF_BBOX_STALE);
    DRect b;
    pool_query(q, POOLQ_BBOX, &b);
    // Index 101 was the marked point with x = -7.25. Without it the circle about x = 1 with radius
    // 3 sets the edges, 4 and -2.
    EXPECT_EQ(b.right, 4);
    EXPECT_EQ(b.left, -2);
    pool_free(q);

    // A capacity far beyond the points is not believed: the pool reads
    // with room for its points only.
    put_le32(bytes.data() + 48 + 20, 0x7FFFFFF0);
    // The patched field lies past the 48 bytes of the pool and five 4-byte fields of the array
    // header, the last of them the count. The count is untouched, so 101 points must still be
    // read.
    BytesFile h(bytes);
    q = pool_read(h.fd());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(pool_query(q, POOLQ_COUNT, nullptr), 101);
    EXPECT_LT(arry_info(q->points, 1), 1000);
    pool_free(q);
    pool_free(p);
    // Reading has no measuring mode: descriptor -1, which makes pool_write return a size, gives
    // null here.
    EXPECT_EQ(pool_read(-1), nullptr);
}

TEST(PoolModuleTests, ReferenceCountedAndFreesLeftovers)
{
    // An exit without a matching init is refused. This test uses no fixture, since it has to begin
    // with neither module running.
    EXPECT_EQ(pool_exit(), -1);
    EXPECT_EQ(layr_exit(), -1);
    ASSERT_EQ(pool_init(), 0);
    ASSERT_EQ(layr_init(), 0);  // takes a second reference of the pools
    EXPECT_EQ(pool_module()->refcount, 2);
    EXPECT_EQ(pool_module()->work_capacity, 3250);
    // Left for the exits to free: a pool alone and a layer with a pool.
    make_pool({{0, 0}, {1, 1}});
    PathLayer* l = layr_new(1);
    PointPool* p = make_pool({{2, 2}});
    layr_append_pool(l, &p);
    // The first exit lowers the count from 2 to 1, so the pools stay usable for the layer module;
    // the layer exit then gives up the last reference and both modules are gone.
    EXPECT_EQ(pool_exit(), 0);
    ASSERT_NE(pool_module(), nullptr);
    EXPECT_EQ(layr_exit(), 0);
    EXPECT_EQ(pool_module(), nullptr);
    EXPECT_EQ(layr_module(), nullptr);
    EXPECT_EQ(pool_exit(), -1);
}

TEST_F(PoolTest, EndsAndEndCodes)
{
    PointPool* p = pool_new(3);
    const PathPoint pts[] = {{PT_SPLINE, 1, 1}, {PT_SPLINE, 2, 2}, {PT_CLOSE, 3, 3}};
    for (const PathPoint& q : pts) pool_append_point(p, &q);
    PathPoint first, last;
    // Either output may be null, so a caller can ask for one end alone.
    ASSERT_EQ(pool_get_ends(p, &first, nullptr), 0);
    ASSERT_EQ(pool_get_ends(p, nullptr, &last), 0);
    EXPECT_EQ(first.x, 1);
    EXPECT_EQ(last.x, 3);
    // The first code becomes a move and the last a line, whatever stood there, even a close; the
    // spline in the middle is left as it is.
    pool_set_end_codes(p);
    EXPECT_EQ(pool_points(p)[0].code, PT_MOVE);
    EXPECT_EQ(pool_points(p)[1].code, PT_SPLINE);
    EXPECT_EQ(pool_points(p)[2].code, PT_LINE);
    PathPoint run[2];
    // Two points from index 1 are the second and third, so run[1] is (3, 3).
    ASSERT_EQ(pool_get_points(p, 1, run, 2), 0);
    EXPECT_EQ(run[1].y, 3);
    PointPool* e = pool_new(1);
    // An empty pool has no ends to give, so the result is negative and the outputs should not be
    // relied on.
    EXPECT_LT(pool_get_ends(e, &first, &last), 0);
    pool_free(e);
    pool_free(p);
}
