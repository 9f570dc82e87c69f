// Curve runs of the point editor: where filler points go and where the
// geometry kernel's spline puts them.
#include "digi_fixture.h"

#include <cmath>
#include <string>

#include "geometry/spline.h"

using namespace digi_test;

namespace {

class DigiCurve : public DigiTest {};

// The codes of a loop as text: "F" for a filler, else the kind.
std::string shape(const Points& p)
{
    std::string s;
    for (const PathPoint& q : p) s += q.code == PT_SPLINE_FILL ? 'F' : char('0' + pt_kind(q.code));
    return s;
}

Points from_kinds(const std::string& kinds)
{
    Points p;
    for (size_t i = 0; i < kinds.size(); ++i) p.push_back({kinds[i] - '0', 10.0 * double(i), (i % 2) ? 7.0 : 0.0});
    return p;
}

TEST_F(DigiCurve, FillersSitInEverySegmentThatTouchesACurvePoint)
{
    struct Case {
        const char* kinds;
        const char* loaded;
    } cases[] = {
        {"1222", "1222"},                // straight only: nothing
        {"152", "1FFF5FFF2"},            // one curve point
        {"12522", "12FFF5FFF22"},        // straight before and after the run
        {"1455", "1FFF4FFF5FFF2"},       // the last point becomes straight
        {"2552", "1FFF5FFF5FFF2"},       // the first point becomes a move
        {"15255", "1FFF5FFF2FFF5FFF2"},  // two runs, the last point straight
    };
    DocContext* d = doc_window();
    std::vector<LayerSpec> layers{{0x000000, {}}};
    for (const Case& c : cases) layers[0].pools.push_back(from_kinds(c.kinds));
    add_vector(d, layers, 0, 0);
    ASSERT_EQ(digi_enter(d), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shape(loop_points(int(i))), cases[i].loaded) << cases[i].kinds;
}

// The fillers of segments first..last of the kernel's spline through the
// knots, at a quarter, half and three quarters of each segment.
std::vector<std::pair<double, double>> kernel_fillers(const Points& knots, bool closed)
{
    std::vector<double> w(SPLINE_WORK_SIZE, 0.0);
    int k = SPLINE_FIRST_KNOT;
    for (const PathPoint& p : knots) {
        w[SPLINE_X + k] = p.x;
        w[SPLINE_Y + k] = p.y;
        ++k;
    }
    const int kept = spline_coeffs(SPLINE_FIRST_KNOT, k - 1, closed, w.data());
    std::vector<std::pair<double, double>> out;
    for (int j = SPLINE_FIRST_KNOT; j < kept; ++j) {
        const double h = w[SPLINE_H + j];
        for (int q = 1; q <= 3; ++q)
            out.push_back({spline_x(w.data(), j, h * q / 4), spline_y(w.data(), j, h * q / 4)});
    }
    return out;
}

std::vector<std::pair<double, double>> loop_fillers(const Points& p)
{
    std::vector<std::pair<double, double>> out;
    for (const PathPoint& q : p)
        if (q.code == PT_SPLINE_FILL) out.push_back({q.x, q.y});
    return out;
}

TEST_F(DigiCurve, FillerPositionsFollowTheKernelSplineOpenAndClosed)
{
    const Points open = {
        {PT_MOVE, 0, 0}, {PT_SPLINE, 10, 12}, {PT_SPLINE, 25, 3}, {PT_SPLINE, 33, 15}, {PT_LINE, 40, 0}};
    const Points closed = {
        {PT_MOVE, 0, 0}, {PT_SPLINE_CLOSED, 20, 0}, {PT_SPLINE, 20, 20}, {PT_SPLINE, 0, 20}, {PT_LINE, 0, 0}};
    DocContext* d = doc_window();
    add_vector(d, {{0x000000, {open, closed}}}, 0, 0);
    ASSERT_EQ(digi_enter(d), 0);
    for (int loop = 0; loop < 2; ++loop) {
        const auto want = kernel_fillers(loop == 0 ? open : closed, loop == 1);
        const auto got = loop_fillers(loop_points(loop));
        ASSERT_EQ(got.size(), want.size()) << loop;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << loop << "/" << i;
            EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << loop << "/" << i;
        }
    }
    // The closed run differs from the same points taken open.
    const auto as_open = kernel_fillers(closed, false);
    const auto got = loop_fillers(loop_points(1));
    double diff = 0;
    for (size_t i = 0; i < got.size(); ++i) diff += std::fabs(got[i].first - as_open[i].first);
    EXPECT_GT(diff, 0.1);
}

TEST_F(DigiCurve, StrippingThenInsertingRestoresTheLoop)
{
    const Points p = {{PT_MOVE, 0, 0},    {PT_LINE, 5, 0},  {PT_SPLINE, 10, 8},
                      {PT_SPLINE, 15, 2}, {PT_LINE, 20, 0}, {PT_LINE, 0, 0}};
    DocContext* d = doc_window();
    DocObject* o = add_vector(d, {{0x000000, {p}}}, 0, 0);
    ASSERT_EQ(digi_enter(d), 0);
    const Points before = loop_points(0);
    PathPoint* buf = nullptr;
    int idx = dc_lockLoop(o, 0, &buf);
    EXPECT_EQ(digi_strip_fillers(buf, o, 0), 6);
    EXPECT_EQ(shape(Points(buf, buf + 6)), "125522");
    EXPECT_EQ(digi_insert_fillers(o, &buf, 0, &idx), 9);
    digi_fill_curves(buf, int(digi_state()->table.loops[0].count));
    digi_release_loop(o, idx, DCE_CHANGED);
    const Points after = loop_points(0);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].code, before[i].code) << i;
        EXPECT_DOUBLE_EQ(after[i].x, before[i].x) << i;
    }
}

TEST_F(DigiCurve, RunsAtTheEndAndLongRunsAreComputedWithinTheArray)
{
    // A run that reaches the last entry is computed at that entry.
    Points a = {{PT_MOVE, 0, 0}, {15, 0, 0}, {15, 0, 0}, {15, 0, 0},        {PT_SPLINE, 10, 10},
                {15, 0, 0},      {15, 0, 0}, {15, 0, 0}, {PT_SPLINE, 20, 0}};
    digi_fill_curves(a.data(), int(a.size()));
    for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_FALSE(a[size_t(i)].x == 0 && a[size_t(i)].y == 0) << i;
    // A stretch of curve points longer than the spline's work area.
    const int n = 2500;
    Points b;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            for (int f = 0; f < 3; ++f) b.push_back({PT_SPLINE_FILL, 0, 0});
        b.push_back({i == 0 ? PT_MOVE : (i == n - 1 ? PT_LINE : PT_SPLINE), double(i), std::sin(i * 0.1)});
    }
    digi_fill_curves(b.data(), int(b.size()));
    int unset = 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i].code == PT_SPLINE_FILL && (b[i].x < b[i - 1].x - 1 || b[i].x > b[i - 1].x + 1)) ++unset;
    EXPECT_EQ(unset, 0) << "every filler lies in its segment";
}
}  // namespace
