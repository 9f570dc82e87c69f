// The crossing search between the loops of two files: records in pairs,
// crossings on vertices, duplicates, touching crossings, counts per loop
// and the point marks.
#include "boolfix.h"

#include "geometry/polycross.h"

#include <gtest/gtest.h>

#include <set>

using namespace geobool_test;

namespace {

// Writes two point lists to files, builds their loop tables and runs the search, all in the
// constructor, so that a test only looks at the members. It owns the files and tables; dir is
// declared first and so is destroyed last, after the destructor body has closed both files.
struct Search {
    TempDir dir;
    FILE *fa = nullptr, *fb = nullptr;
    LoopInfo *la = nullptr, *lb = nullptr;
    int na = 0, nb = 0;
    PolyCrossList A, B;
    // Starts at -1 so that a search which never sets it is not mistaken for one that found
    // nothing.
    int32_t n = -1;
    int32_t rc = 0;

    Search(const std::vector<PathPoint>& a, int loops_a, const std::vector<PathPoint>& b, int loops_b)
    {
        std::string pa = dir.file("a.tmp"), pb = dir.file("b.tmp");
        // Opened for writing and reading, because the same handle is written here and then read by
        // the search.
        fa = os_fopen(pa.c_str(), "w+b");
        fb = os_fopen(pb.c_str(), "w+b");
        vecfile_write(fa, a.data(), (int)a.size());
        vecfile_write(fb, b.data(), (int)b.size());
        na = loops_a;
        nb = loops_b;
        // The number of loops is taken from the caller and has to match the points given. A
        // constructor cannot use ASSERT, so a failure here does not stop the test.
        EXPECT_EQ(loopinfos(fa, &la, na, 1.5), 1);
        EXPECT_EQ(loopinfos(fb, &lb, nb, 1.5), 1);
        // The code is only stored, since one test needs it and the others go by the count.
        rc = poly_find_crossings(fa, la, na, -1, fb, lb, nb, -1, A, B, &n, 0);
    }
    ~Search()
    {
        std::fclose(fa);
        std::fclose(fb);
        loopinfo_free(la);
        loopinfo_free(lb);
    }
    // Every crossing is recorded once in each list, both records at the
    // same point.
    void check_pairs() const
    {
        ASSERT_EQ(A.count(), n);
        ASSERT_EQ(B.count(), n);
        std::set<int32_t> ids;
        for (int32_t i = 0; i < n; ++i) {
            // With n different ids in A, each found again in B, and only n records in B, the
            // pairing is one to one.
            EXPECT_TRUE(ids.insert(A.rec[(size_t)i].id).second) << "an id twice in list A";
            const PolyCrossing& p = B.rec[(size_t)poly_crossing_partner(A, B, i)];
            EXPECT_EQ(p.id, A.rec[(size_t)i].id);
            EXPECT_NEAR(p.x, A.rec[(size_t)i].x, 1e-9);
            EXPECT_NEAR(p.y, A.rec[(size_t)i].y, 1e-9);
        }
        // Both lists being paired does not show their order, so neighbours in A are compared too.
        // The bound i + 1 < n also covers a search with no crossings.
        for (int32_t i = 0; i + 1 < n; ++i) EXPECT_LE(poly_crossing_compare(A.rec[(size_t)i], A.rec[(size_t)i + 1]), 0);
    }
};

TEST(PolyCrossings, SquaresOverlappingAtACorner)
{
    Search s(points_of({{rect(0, 0, 10, 10)}}), 1, points_of({{rect(5, 5, 15, 15)}}), 1);
    ASSERT_EQ(s.rc, POLY_OK);
    // A's top edge meets B's left edge at (5, 10), and A's right edge meets B's bottom edge at
    // (10, 5).
    ASSERT_EQ(s.n, 2);
    s.check_pairs();
    // A runs (0,0) (0,10) (10,10) (10,0): its top edge, then its right edge.
    EXPECT_EQ(s.A.rec[0].seg, 1);
    // Measured from the start of the segment: from (0, 10) to (5, 10) is 5.
    EXPECT_DOUBLE_EQ(s.A.rec[0].seg_dist, 5);
    EXPECT_DOUBLE_EQ(s.A.rec[0].next_x, 10);
    EXPECT_DOUBLE_EQ(s.A.rec[0].next_y, 10);
    EXPECT_EQ(s.A.rec[1].seg, 2);
    EXPECT_EQ(s.A.rec[0].touch + s.A.rec[1].touch, 0);
    EXPECT_EQ(s.la[0].crossings, 2);
    EXPECT_EQ(s.lb[0].crossings, 2);
}

TEST(PolyCrossings, ACrossingOnAVertexIsRecordedOnceAtTheVertex)
{
    // B's edge crosses A's outline exactly at A's corner (10, 0), point 3.
    Search s(points_of({{rect(0, 0, 10, 10)}}), 1, points_of({{Ring{{5, 5}, {15, -5}, {15, 5}}}}), 1);
    ASSERT_EQ(s.n, 2);
    s.check_pairs();
    // Record 0 is the plain crossing at (10, 5) on segment 2, so the corner, further along the
    // loop, comes second.
    const PolyCrossing& v = s.A.rec[1];
    // The corner ends segment 2 and starts segment 3. It is booked on the one it starts, at
    // distance 0.
    EXPECT_EQ(v.seg, 3);
    EXPECT_EQ(v.seg_dist, 0);
    EXPECT_DOUBLE_EQ(v.next_x, 0) << "the next point is the one after the vertex";
    EXPECT_DOUBLE_EQ(v.next_y, 0);
}

TEST(PolyCrossings, SharedEdgesGiveTouchingCrossings)
{
    struct Case {
        const char* what;
        Ring b;
        // A shared stretch counts by its ends: x = 10 from y = 5 to y = 10 gives two. Identical
        // squares give one for each corner, whichever way B runs.
        int32_t n;
    } cases[] = {
        {"part of an edge", rect(10, 5, 20, 15), 2},
        {"the same square", rect(0, 0, 10, 10), 4},
        {"the same square backwards", Ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 4},
    };
    for (const Case& c : cases) {
        Search s(points_of({{rect(0, 0, 10, 10)}}), 1, points_of({{c.b}}), 1);
        ASSERT_EQ(s.n, c.n) << c.what;
        s.check_pairs();
        for (const PolyCrossing& r : s.A.rec) EXPECT_EQ(r.touch, 1) << c.what;
        for (const PolyCrossing& r : s.B.rec) EXPECT_EQ(r.touch, 1) << c.what;
    }
}

TEST(PolyCrossings, CountsPerLoop)
{
    Search s(points_of({{rect(0, 0, 10, 10)}, {rect(100, 100, 110, 110)}, {rect(0, 20, 10, 30)}}), 3,
             points_of({{rect(5, -5, 15, 25)}}), 1);
    // B's left edge x = 5 meets the first square at y = 0 and y = 10 and the third at y = 20; its
    // top edge y = 25 leaves the third at (10, 25). The square at 100 is out of reach.
    ASSERT_EQ(s.n, 4);
    s.check_pairs();
    EXPECT_EQ(s.la[0].crossings, 2);
    EXPECT_EQ(s.la[1].crossings, 0);
    EXPECT_EQ(s.la[2].crossings, 2);
    EXPECT_EQ(s.lb[0].crossings, 4);
    // A record in B names the loop of A it meets, so loop 1 must not appear.
    for (const PolyCrossing& r : s.B.rec) EXPECT_TRUE(r.other_loop == 0 || r.other_loop == 2);
}

TEST(PolyCrossings, PointMarksOfTheFirstFile)
{
    auto a = points_of({{rect(0, 0, 10, 10)}});  // (0,0) (0,10) (10,10) (10,0) (0,0)
    auto b = points_of({{rect(5, 5, 15, 15)}});  // crosses A's segments 1 and 2
    // Point 2 is (10, 10), which ends segment 1 and starts segment 2, so marking it removes both
    // crossings. Point 1 is (0, 10), the start of segment 1 alone among the crossed ones, so one
    // crossing is left unless the touch mark keeps that segment in the test.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int32_t>> marks;
        int32_t n;
    } cases[] = {
        {"no marks", {}, 2},
        {"a no-cross point removes both its segments", {{2, PT_NOCROSS_MARK}}, 0},
        {"a touch mark keeps its segment tested", {{1, PT_NOCROSS_MARK | PT_TOUCH_MARK}}, 2},
        {"no-cross alone on the start", {{1, PT_NOCROSS_MARK}}, 1},
    };
    for (const Case& c : cases) {
        // Marks go on a fresh copy, so they do not add up from case to case.
        auto marked = a;
        // The mark is OR-ed in so that the kind of point held in the same code survives.
        for (auto [i, m] : c.marks) marked[(size_t)i].code |= m;
        Search s(marked, 1, b, 1);
        EXPECT_EQ(s.n, c.n) << c.what;
        s.check_pairs();
    }
}

TEST(PolyCrossings, ATouchMarkOnACommonPointIsATouchingCrossing)
{
    // Every segment of A is kept out of the geometric test; the marked point
    // (10, 10) is where B starts.
    auto a = points_of({{rect(0, 0, 10, 10)}});
    for (PathPoint& p : a) p.code |= PT_NOCROSS_MARK;
    a[2].code |= PT_TOUCH_MARK;
    Search s(a, 1, points_of({{rect(10, 10, 20, 20)}}), 1);
    // The squares have only the corner (10, 10) in common, so this one record can come only from
    // the mark.
    ASSERT_EQ(s.n, 1);
    s.check_pairs();
    EXPECT_EQ(s.A.rec[0].seg, 2);
    EXPECT_EQ(s.A.rec[0].touch, 1);
    EXPECT_EQ(s.B.rec[0].seg, 0);
    EXPECT_EQ(s.A.rec[0].seg_dist, 0);
}

TEST(PolyCrossings, LoopInformationThatDoesNotFitTheFileIsRefused)
{
    Search s(points_of({{rect(0, 0, 10, 10)}}), 1, points_of({{rect(5, 5, 15, 15)}}), 1);
    // The loop really has five points, its closing point included.
    s.la[0].count = 500;
    EXPECT_EQ(poly_find_crossings(s.fa, s.la, 1, -1, s.fb, s.lb, 1, -1, s.A, s.B, &s.n, 0), POLY_ERR_LOOPS);
    // The constructor's search had filled the lists with two crossings, so zero shows that the
    // refused call leaves no old records behind.
    EXPECT_EQ(s.A.count(), 0);
}

}  // namespace

// The duplicate stage alone: of a run of records at one point the last
// survives and carries the touch of any record before it to both sides;
// the partner records in B go with theirs.
TEST(CrossingStages, DuplicateRunKeepsLastRecordWithItsTouch)
{
    PolyCrossList A, B;
    // Puts one crossing into both lists, as the search does, so the two records get the same id: 0
    // for the first call up to 3 for the last.
    auto add = [&](double x, double y, int16_t touch) {
        const PathPoint c{PT_CROSSING, x, y}, from{PT_LINE, 0, 0}, next{PT_LINE, 10, 10};
        poly_crossing_add(A, c, from, next, 0, 0, 0, touch);
        poly_crossing_add(B, c, from, next, 3, 0, 0, touch);
    };
    add(8, 8, 0);
    add(5, 5, 0);
    add(5, 5, 1);
    // Not the same double as 5, yet near enough to count as the same point, so ids 1, 2 and 3 form
    // one run.
    add(5 + 1e-10, 5, 0);
    ASSERT_EQ(poly_drop_duplicate_crossings(A, B), POLY_OK);
    ASSERT_EQ(A.count(), 2);
    ASSERT_EQ(B.count(), 2);
    // Sorted along the piece; the survivor at (5, 5) is the run's last.
    EXPECT_EQ(A.rec[0].x, 5 + 1e-10);
    EXPECT_EQ(A.rec[0].id, 3);
    // The record with id 3 was added without a touch; the 1 comes from id 2, which was dropped.
    EXPECT_EQ(A.rec[0].touch, 1);
    EXPECT_EQ(A.rec[1].id, 0);
    EXPECT_EQ(A.rec[1].touch, 0);
    for (int32_t i = 0; i < A.count(); ++i) {
        // The lists need not have the same order after the drop, so B is reached through the
        // partner lookup and not by the index i.
        const PolyCrossing& partner = B.rec[(size_t)poly_crossing_partner(A, B, i)];
        EXPECT_EQ(partner.id, A.rec[(size_t)i].id);
        EXPECT_EQ(partner.touch, A.rec[(size_t)i].touch);
        EXPECT_EQ(partner.used, 0);
    }
}
