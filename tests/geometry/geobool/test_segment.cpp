// The two segment tests of the polygon engine on a table of cases.
#include "geometry/polycross.h"

#include <gtest/gtest.h>

namespace {

// Gives each point of both tables the same code, 2, so the cases differ in their coordinates
// alone.
PathPoint P(double x, double y)
{
    return PathPoint{2, x, y};
}

// One row type serves both tables. The result is compared as a whole number, so a row fixes each
// bit the function returns and not only the kind of meeting.
struct SegCase {
    const char* what;
    PathPoint p1, p2, q1, q2;
    int32_t result;
    // False skips the check of x and y; the zeros in such a row are fillers and make no claim
    // about what the function writes to its out point.
    bool has_point;
    double x, y;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SegCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const SegCase& c, std::ostream* os)
{
    *os << c.what;
}

class SegmentIntersect : public ::testing::TestWithParam<SegCase> {};

TEST_P(SegmentIntersect, Result)
{
    const SegCase& c = GetParam();
    // No row expects 77 or -1, so a function that returns the right result but writes no point
    // still fails where has_point is set.
    PathPoint out{77, -1, -1};
    EXPECT_EQ(poly_segment_intersect(c.p1, c.p2, c.q1, c.q2, &out), c.result) << c.what;
    EXPECT_EQ(out.code, 77) << "the code of out is left alone";
    if (c.has_point) {
        // The tolerance is tighter than the snapping under test. In the row that ends at y =
        // -2.5e-8, t is 5 / 5.000000025, about 1 - 5e-9, and counts as the end; yet the expected y
        // is 0, which the end point itself would miss by 25 times the tolerance.
        EXPECT_NEAR(out.x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(out.y, c.y, 1e-9) << c.what;
    }
}

// Degenerate is judged per axis: (0.0005, 0.0009) is about 0.00103 long but below 0.001 in both x
// and y, and gives 0. The flattening row shows the same limit on a slope: at x = 5 the true height
// is 0.00025, but 0 is expected. The T rows are not symmetric: an end of the second inside the
// first gives 4, an end of the first inside the second gives 1. Cases are named by index because
// GoogleTest names allow no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, SegmentIntersect,
    ::testing::Values(
        SegCase{"proper crossing", P(0, 0), P(10, 10), P(0, 10), P(10, 0), 1, true, 5, 5},
        SegCase{"first degenerate below 0.001", P(0, 0), P(0.0005, 0.0009), P(0, 10), P(10, 0), 0, false, 0, 0},
        SegCase{"second degenerate", P(0, 0), P(10, 10), P(3, 3), P(3.0009, 3), 0, false, 0, 0},
        SegCase{"parallel", P(0, 0), P(10, 0), P(0, 1), P(10, 1), 0, false, 0, 0},
        SegCase{"collinear counts as parallel", P(0, 0), P(10, 0), P(5, 0), P(15, 0), 0, false, 0, 0},
        SegCase{"lines cross beyond the second", P(0, 0), P(10, 0), P(5, 1), P(5, 2), 2, false, 0, 0},
        SegCase{"lines cross beyond the first, point written", P(0, 0), P(10, 0), P(20, -1), P(20, 1), 2, true, 20, 0},
        SegCase{"end to end", P(0, 0), P(10, 0), P(10, 0), P(10, 10), 2, true, 10, 0},
        SegCase{"start to start", P(0, 0), P(10, 0), P(0, 0), P(0, 10), 2, true, 0, 0},
        SegCase{"T: end of second inside first", P(0, 0), P(10, 0), P(5, 0), P(5, 5), 4, true, 5, 0},
        SegCase{"T: far end of second inside first", P(0, 0), P(10, 0), P(5, 5), P(5, 0), 4, true, 5, 0},
        SegCase{"T: end of first inside second", P(5, 0), P(5, 5), P(0, 0), P(10, 0), 1, true, 5, 0},
        SegCase{"t within 1e-8 of 1 snaps to the end", P(0, 0), P(10, 0), P(5, 5), P(5, -2.5e-8), 4, true, 5, 0},
        SegCase{"t 1e-7 before the end stays a crossing", P(0, 0), P(10, 0), P(5, 5), P(5, -5e-7), 1, true, 5, 0},
        SegCase{"small differences flattened to 0", P(0, 0), P(10, 0.0005), P(5, 5), P(5, -5), 1, true, 5, 0}),
    [](const ::testing::TestParamInfo<SegCase>& i) { return "case" + std::to_string(i.index); });

// A fixture of its own gives this function its own suite and table, as the same input has other
// results here: collinear segments give 0 in the table above and 3 plus further bits in this one.
class SegmentCross : public ::testing::TestWithParam<SegCase> {};

TEST_P(SegmentCross, Result)
{
    const SegCase& c = GetParam();
    PathPoint out{77, -1, -1};
    // The message calls the function again, only on failure, to show the result in hex: 0x9C3 can
    // be read as bits, 2499 cannot.
    EXPECT_EQ(poly_segment_cross(c.p1, c.p2, c.q1, c.q2, &out), c.result)
        << c.what << " got 0x" << std::hex << poly_segment_cross(c.p1, c.p2, c.q1, c.q2, &out);
    if (c.has_point) {
        EXPECT_NEAR(out.x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(out.y, c.y, 1e-9) << c.what;
    }
}

// Owning the start but not the end makes an outline count a crossing at a vertex once: with (0,
// 0), (10, 0), (20, 0) cut at x = 10, the first piece gives 2 and the next gives 1. Parallel rows
// all have the low bits 3. Overlap adds 0x30, 0x60 or 0xC0, and shared ends add more: the same
// start 0x100, identical 0x900, opposite 0x600. The gap of 0.01 is parallel at length 10 but
// collinear at length 0.1, so the gap alone does not decide.
INSTANTIATE_TEST_SUITE_P(
    Table, SegmentCross,
    ::testing::Values(
        SegCase{"proper crossing", P(0, 0), P(10, 10), P(0, 10), P(10, 0), 1, true, 5, 5},
        SegCase{"lines cross outside", P(0, 0), P(10, 0), P(5, 1), P(5, 2), 2, true, 5, 0},
        // The first segment owns its start and not its end, whichever way it runs.
        SegCase{"at the first's end: not owned", P(0, 0), P(10, 0), P(10, -5), P(10, 5), 2, true, 10, 0},
        SegCase{"at the first's start: owned", P(10, 0), P(20, 0), P(10, -5), P(10, 5), 1, true, 10, 0},
        SegCase{"leftwards, at its start", P(10, 0), P(0, 0), P(9, -5), P(11, 5), 1, true, 10, 0},
        SegCase{"leftwards, at its end", P(10, 0), P(0, 0), P(-1, -5), P(1, 5), 2, true, 0, 0},
        SegCase{"rightwards, at its end", P(0, 0), P(10, 0), P(9, -5), P(11, 5), 2, true, 10, 0},
        SegCase{"second vertical, at the first's end", P(10, 0), P(0, 0), P(0, -5), P(0, 5), 2, true, 0, 0},
        // So does the second; a vertical segment is measured along y.
        SegCase{"first vertical, at the second's start", P(0, -5), P(0, 5), P(0, 0), P(10, 0), 1, true, 0, 0},
        SegCase{"first vertical, at the second's end", P(0, -5), P(0, 5), P(-10, 0), P(0, 0), 2, true, 0, 0},
        SegCase{"first vertical downwards, at its end", P(0, 5), P(0, 0), P(-5, 0), P(5, 0), 2, true, 0, 0},
        SegCase{"first vertical downwards, at its start", P(0, 0), P(0, -5), P(-5, 0), P(5, 0), 1, true, 0, 0},
        SegCase{"second leftwards, at its start", P(10, -5), P(10, 5), P(10, 0), P(0, 0), 1, true, 10, 0},
        SegCase{"second leftwards, at its end", P(0, -5), P(0, 5), P(10, 0), P(0, 0), 2, true, 0, 0},
        SegCase{"first vertical, not its end", P(0, 0), P(0, 5), P(-5, 5), P(5, 5), 2, true, 0, 5},
        SegCase{"second vertical, its start", P(-5, 0), P(5, 0), P(0, 0), P(0, 5), 1, true, 0, 0},
        SegCase{"second vertical, not its end", P(-5, 0), P(5, 0), P(0, -5), P(0, 0), 2, true, 0, 0},
        // Parallel and collinear.
        SegCase{"parallel 10 long 0.01 apart", P(0, 0), P(10, 0), P(0, 0.01), P(10, 0.01), 3, false, 0, 0},
        SegCase{"0.1 long 0.01 apart: collinear", P(0, 0), P(0.1, 0), P(0, 0.01), P(0.1, 0.01), 0xC3, false, 0, 0},
        SegCase{"collinear without overlap", P(0, 0), P(1, 0), P(2, 0), P(3, 0), 3, false, 0, 0},
        SegCase{"partial overlap", P(0, 0), P(10, 0), P(5, 0), P(15, 0), 0x63, false, 0, 0},
        SegCase{"partial overlap, vertical", P(0, 0), P(0, 10), P(0, 5), P(0, 15), 0x63, false, 0, 0},
        SegCase{"second inside first", P(0, 0), P(10, 0), P(2, 0), P(8, 0), 0x33, false, 0, 0},
        SegCase{"first inside second", P(2, 0), P(8, 0), P(0, 0), P(10, 0), 0xC3, false, 0, 0},
        SegCase{"identical", P(0, 0), P(10, 0), P(0, 0), P(10, 0), 0x9C3, false, 0, 0},
        SegCase{"identical, opposite", P(0, 0), P(10, 0), P(10, 0), P(0, 0), 0x6C3, false, 0, 0},
        SegCase{"inside, sharing the start", P(0, 0), P(5, 0), P(0, 0), P(10, 0), 0x1C3, false, 0, 0},
        SegCase{"end to end collinear", P(0, 0), P(5, 0), P(5, 0), P(10, 0), 0x63, false, 0, 0},
        SegCase{"zero length on the second", P(1, 0), P(1, 0), P(0, 0), P(10, 0), 0xC3, false, 0, 0}),
    [](const ::testing::TestParamInfo<SegCase>& i) { return "case" + std::to_string(i.index); });

}  // namespace
