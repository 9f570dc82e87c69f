// The tracing engine against potrace: the same pictures (drawn with cairo,
// letters in DejaVu) traced by both give the same number of loops and,
// for shapes above 20 pixels, areas within 1 %; and the engine's own
// rules: threshold, frame, minimum loop size, crossings used once.
#include "../../support/vec_judge.h"

#include "exchange/vectrace.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vec_judge;

class VecTraceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_GE(layr_init(), 0); }
    void TearDown() override { layr_exit(); }
};

Picture disc(int size, double r, uint8_t ink = 0, uint8_t paper = 255)
{
    Picture p = draw(size, size, [&](cairo_t* cr) {
        cairo_arc(cr, size / 2.0, size / 2.0, r, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    for (uint8_t& v : p.px) v = v < 128 ? ink : paper;
    return p;
}

Picture filled(int w, int h, uint8_t v)
{
    Picture p;
    p.width = w, p.height = h;
    p.px.assign(size_t(w) * size_t(h), v);
    return p;
}

void set(Picture& p, int x, int y, uint8_t v)
{
    p.px[size_t(y) * size_t(p.width) + size_t(x)] = v;
}

struct Case {
    const char* name;
    Picture (*make)();
    int turnpolicy;
};

const Case cases[] = {
    {"disc", [] { return disc(100, 30); }, POTRACE_TURNPOLICY_MINORITY},
    {"ring with a hole",
     [] {
         return draw(120, 120, [](cairo_t* cr) {
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_arc(cr, 60, 60, 40, 0, 2 * M_PI);
             cairo_new_sub_path(cr);
             cairo_arc(cr, 60, 60, 20, 0, 2 * M_PI);
             cairo_fill(cr);
         });
     },
     POTRACE_TURNPOLICY_MINORITY},
    {"letters",
     [] {
         Picture p = draw(260, 110, [](cairo_t* cr) {
             cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
             cairo_set_font_size(cr, 72);
             cairo_move_to(cr, 12, 82);
             cairo_show_text(cr, "Ag8");
         });
         for (uint8_t& v : p.px) v = v < 128 ? 0 : 255;
         return p;
     },
     POTRACE_TURNPOLICY_MINORITY},
    {"all bright", [] { return filled(40, 30, 255); }, POTRACE_TURNPOLICY_MINORITY},
    {"all dark", [] { return filled(40, 30, 0); }, POTRACE_TURNPOLICY_MINORITY},
    {"dark square on the edge",
     [] {
         Picture p = filled(40, 40, 255);
         for (int y = 0; y < 12; y++)
             for (int x = 0; x < 12; x++) set(p, x, y, 0);
         return p;
     },
     POTRACE_TURNPOLICY_MINORITY},
    {"dark pixel next to the frame",
     [] {
         Picture p = filled(20, 20, 255);
         set(p, 1, 7, 0);
         return p;
     },
     POTRACE_TURNPOLICY_MINORITY},
    {"saddle of four pixels",
     [] {
         Picture p = filled(8, 8, 255);
         set(p, 3, 3, 0);
         set(p, 4, 4, 0);
         return p;
     },
     POTRACE_TURNPOLICY_BLACK},
    {"4-bit levels",
     [] { return disc(90, 28, 3 << 4, 13 << 4); }, POTRACE_TURNPOLICY_MINORITY},
    {"1-bit levels", [] { return disc(90, 25, 0, 255); }, POTRACE_TURNPOLICY_MINORITY},
};

// Both at their closest outline: our finest curve fit ("Sehr Eng") and
// potrace without corner smoothing.
const int FIT_LEVEL = 4;
const double ALPHAMAX = 0.0;

// Same loop count with every loop kept; areas within 1 % where the shape
// is larger than 20 pixels.
TEST_F(VecTraceTest, AgreesWithPotrace)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = c.make();
        auto ours = trace_ours(p, 0, FIT_LEVEL);
        ASSERT_NE(ours->layer, nullptr);
        const std::vector<uint8_t> mask = dark_mask(p, ours->threshold);
        auto theirs = trace_potrace(mask, p.width, p.height, 0, c.turnpolicy, ALPHAMAX);
        ASSERT_NE(theirs->st, nullptr);
        ASSERT_EQ(theirs->st->status, POTRACE_STATUS_OK);
        EXPECT_EQ(layr_pool_count(ours->layer), count_potrace(*theirs));
        const double a = area_of(p.width, p.height, [&](cairo_t* cr) { path_ours(cr, ours->layer); });
        const double b = area_of(p.width, p.height, [&](cairo_t* cr) { path_potrace(cr, theirs->st->plist); });
        if (b > 20) {
            EXPECT_NEAR(a, b, 0.01 * b) << "ours " << a << ", potrace " << b;
        }
    }
}

// Threshold halfway between the most frequent dark and bright levels.
TEST_F(VecTraceTest, ThresholdFromTheHistogram)
{
    struct Row {
        std::vector<uint8_t> values;
        int threshold;
    } rows[] = {
        {{10, 10, 200, 200, 200}, 105},
        {{48, 208, 208, 48, 48}, 128},
        {{250, 250, 250}, 125},  // no dark level: 0
        {{5, 5, 5}, 130},        // no bright level: 255
        {{127, 127, 127}, 127},  // 127 belongs to neither
    };
    for (const Row& r : rows) {
        VecTrace t;
        const VecGrey g{int(r.values.size()), 1, r.values.size(), r.values.data()};
        EXPECT_EQ(vec_histogram_threshold(&t, g), r.threshold);
    }
}

TEST_F(VecTraceTest, NoDarkPixelGivesAnEmptyLayer)
{
    const Picture p = filled(30, 20, 230);
    VecTrace t;
    ASSERT_NE(vec_trace(&t, p.grey()), 0);
    ASSERT_NE(t.layer, nullptr);
    EXPECT_EQ(layr_pool_count(t.layer), 0);
    layr_free(t.layer);
}

// A loop of the single pixel has 4 crossings (6 ring nodes): dropped by
// the minimum 20, kept by 0 and by 6.
TEST_F(VecTraceTest, MinimumLoopSize)
{
    Picture p = filled(30, 30, 255);
    set(p, 5, 5, 0);
    for (int y = 12; y < 24; y++)
        for (int x = 12; x < 24; x++) set(p, x, y, 0);
    for (auto [min, loops] : {std::pair{0, 2}, {6, 2}, {7, 1}, {20, 1}, {1000, 0}}) {
        auto ours = trace_ours(p, min, VEC_LEVEL_DEFAULT);
        ASSERT_NE(ours->layer, nullptr);
        EXPECT_EQ(layr_pool_count(ours->layer), loops) << "minimum " << min;
    }
}

// Every crossing is traced once: the loops' points (less the closing
// one) are exactly the crossings of the picture.
TEST_F(VecTraceTest, EveryCrossingOnce)
{
    Picture p = draw(64, 48, [](cairo_t* cr) {
        cairo_rectangle(cr, 6, 6, 20, 30);
        cairo_fill(cr);
        cairo_arc(cr, 44, 24, 12, 0, 2 * M_PI);
        cairo_fill(cr);
    });
    set(p, 30, 30, 0);
    set(p, 31, 31, 0);  // a saddle
    VecTrace t;
    const int threshold = vec_histogram_threshold(&t, p.grey());
    ASSERT_GE(threshold, 0);
    ASSERT_EQ(vec_trace_contours(&t, threshold), 0);
    const std::vector<uint8_t> mask = dark_mask(p, threshold);
    size_t crossings = 0;
    for (int y = 0; y + 1 < p.height; y++)
        for (int x = 0; x + 1 < p.width; x++) {
            const uint8_t m = mask[size_t(y) * size_t(p.width) + size_t(x)];
            crossings += m != mask[size_t(y) * size_t(p.width) + size_t(x) + 1];
            crossings += m != mask[size_t(y + 1) * size_t(p.width) + size_t(x)];
        }
    size_t points = 0;
    for (const auto& loop : t.loops) {
        ASSERT_GE(loop.size(), 3u);
        EXPECT_EQ(loop.front().x, loop.back().x);
        EXPECT_EQ(loop.front().y, loop.back().y);
        points += loop.size() - 1;
    }
    EXPECT_EQ(points, crossings);
    for (uint64_t m : t.marks) EXPECT_EQ(m, 0u) << "a crossing was left untraced";
}

// The crossings are kept a bit a pixel, 64 columns to a word: pictures
// whose widths end around a word's edge, with rows longer than their
// width (dark spare bytes: a row looked for at the wrong place shows) and
// dark pixels along every edge (the frame counts them bright), give
// exactly the crossings between bright and dark neighbours, each traced
// once.
TEST_F(VecTraceTest, CrossingsAtWordEdges)
{
    constexpr int threshold = 128;
    for (int w : {1, 2, 7, 8, 9, 63, 64, 65, 66, 127, 128, 129, 200}) {
        const int h = 9;
        const size_t stride = size_t(w) + 5;
        std::vector<uint8_t> rows(stride * size_t(h), 0);
        uint32_t seed = 12345u + uint32_t(w);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                seed = seed * 1103515245u + 12345u;
                rows[size_t(y) * stride + size_t(x)] = (seed >> 16) % 3 ? 250 : 10;
            }
        auto dark = [&](int x, int y) {
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return false;
            return rows[size_t(y) * stride + size_t(x)] <= threshold;
        };
        // (kind, row, column): 0 towards the right neighbour, 1 towards the one above.
        std::vector<std::array<int, 3>> expected, traced;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                if (x + 1 < w && dark(x, y) != dark(x + 1, y)) expected.push_back({0, y, x});
                if (y + 1 < h && dark(x, y) != dark(x, y + 1)) expected.push_back({1, y, x});
            }
        VecTrace t;
        ASSERT_GE(vec_histogram_threshold(&t, VecGrey{w, h, stride, rows.data()}), 0);
        ASSERT_EQ(vec_trace_contours(&t, threshold), 0);
        for (const auto& loop : t.loops)
            for (size_t i = 0; i + 1 < loop.size(); i++) {
                const VecPoint q = loop[i];
                if (q.y % 256 == 0) traced.push_back({0, q.y / 256, q.x / 256});
                else traced.push_back({1, q.y / 256, q.x / 256});
            }
        std::sort(expected.begin(), expected.end());
        std::sort(traced.begin(), traced.end());
        EXPECT_EQ(traced, expected) << "width " << w;
        for (uint64_t m : t.marks) EXPECT_EQ(m, 0u) << "width " << w << ": a crossing was left untraced";
    }
}

// A dark pixel among bright ones: its four crossings lie at the grey level
// midway between the brightest dark value and the darkest bright one,
// each the same distance from its centre, never on it (a pixel exactly at
// the threshold included).
TEST_F(VecTraceTest, CrossingsMidwayBetweenDarkAndBright)
{
    struct Row {
        int threshold;
        uint8_t dark, bright;
        int32_t from_centre;  // in 1/256 pixel
    } rows[] = {
        {128, 128, 160, 16},   // level 130: 2/32 of the way
        {131, 128, 160, 16},   // the low bits of the threshold do not count
        {130, 128, 132, 128},  // the two values one step apart: halfway
        {100, 0, 252, 104},    // level 102: 102/252, rounded
        {100, 3, 255, 104},    // the low bits of the grey values do not count
    };
    for (const Row& r : rows) {
        Picture p = filled(7, 7, r.bright);
        set(p, 3, 3, r.dark);
        VecTrace t;
        ASSERT_GE(vec_histogram_threshold(&t, p.grey()), 0);
        ASSERT_EQ(vec_trace_contours(&t, r.threshold), 0);
        ASSERT_EQ(t.loops.size(), 1u) << "threshold " << r.threshold;
        ASSERT_EQ(t.loops[0].size(), 5u);
        for (const VecPoint& q : t.loops[0]) {
            const int32_t dx = std::abs(q.x - 3 * 256), dy = std::abs(q.y - 3 * 256);
            EXPECT_EQ(std::min(dx, dy), 0);
            EXPECT_EQ(std::max(dx, dy), r.from_centre)
                << "threshold " << r.threshold << ", dark " << int(r.dark) << ", bright " << int(r.bright);
        }
    }
}

// Finer levels give more points; every path starts with a move and ends
// with a line on its start.
TEST_F(VecTraceTest, LevelsAndPointCodes)
{
    const Picture p = disc(200, 80);
    int previous = 0;
    for (int level = 0; level < VEC_LEVELS; level++) {
        VecTrace t;
        t.level = level;
        ASSERT_NE(vec_trace(&t, p.grey()), 0);
        ASSERT_EQ(layr_pool_count(t.layer), 1);
        PointPool* pool = layr_pool(t.layer, 0);
        const int n = pool_point_count(pool);
        const PathPoint* pts = pool_points(pool);
        EXPECT_EQ(pts[0].code, PT_MOVE);
        EXPECT_EQ(pts[n - 1].code, PT_LINE);
        EXPECT_DOUBLE_EQ(pts[0].x, pts[n - 1].x);
        EXPECT_DOUBLE_EQ(pts[0].y, pts[n - 1].y);
        EXPECT_GT(t.smooth_points, 0);
        EXPECT_GE(n, previous) << "level " << level;
        previous = n;
        layr_free(t.layer);
    }
}

// A loop of a million points fits without recursion on the thread's
// stack; a picture too large for the engine is refused.
TEST_F(VecTraceTest, LongLoopAndTooLargePicture)
{
    // A comb whose teeth make one loop of about a million crossings.
    const int w = 2002, h = 504;
    Picture p = filled(w, h, 255);
    for (int y = 2; y < h - 2; y++) set(p, 2, y, 0);
    for (int x = 2; x < w - 2; x += 2)
        for (int y = 2; y < h - 2; y++) set(p, x, y, 0);
    for (int x = 2; x < w - 2; x++) set(p, x, 2, 0);
    VecTrace t;
    t.min_points = 0;
    ASSERT_NE(vec_trace(&t, p.grey()), 0);
    EXPECT_EQ(layr_pool_count(t.layer), 1);
    layr_free(t.layer);

    VecTrace big;
    const uint8_t row[1] = {0};
    EXPECT_EQ(vec_histogram_threshold(&big, VecGrey{1 << 20, 1 << 20, size_t(1) << 20, row}), -1);
    int code = 0;
    EXPECT_EQ(vec_trace(&big, VecGrey{int(VEC_MAX_SIDE) + 1, 2, size_t(VEC_MAX_SIDE) + 1, row}, &code), 0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(big.layer, nullptr);
}

// A noisy picture keeps every loop: thousands of specks. Each speck's
// path holds no more room than its ring has nodes (a path of 250 points'
// room per speck took a 24-megapixel photo beyond a gigabyte), and the
// fitted loops' points are given up.
TEST_F(VecTraceTest, SpecksTakeOnlyTheRoomTheyUse)
{
    Picture p = filled(160, 160, 255);
    for (int y = 2; y < 158; y += 3)
        for (int x = 2; x < 158; x += 3) set(p, x, y, 0);
    VecTrace t;
    t.min_points = 0;
    const int threshold = vec_histogram_threshold(&t, p.grey());
    ASSERT_GE(threshold, 0);
    ASSERT_EQ(vec_trace_contours(&t, threshold), 0);
    ASSERT_EQ(t.loops.size(), 52u * 52u);
    ASSERT_EQ(vec_fit_loops(&t), 0);
    EXPECT_TRUE(t.loops.empty());
    ASSERT_EQ(layr_pool_count(t.layer), 52 * 52);
    for (int i = 0; i < layr_pool_count(t.layer); i++) {
        PointPool* pool = layr_pool(t.layer, i);
        ASSERT_LE(pool->points->capacity, 6) << "path " << i << " of " << pool_point_count(pool) << " points";
    }
    layr_free(t.layer);
}

// Pictures the default fit must write with few points, each against
// potrace on the same thresholded picture.
struct FewPointsCase {
    const char* name;
    Picture (*make)();
};

const FewPointsCase few_points_cases[] = {
    // Scanned shapes with straight edges and corners: blurred, with grey
    // noise along every edge (a fit through every noisy chord wrote twice
    // as many points as it needs, with corner points all along the noise).
    {"noisy edges",
     [] {
         Picture p = draw(200, 160, [](cairo_t* cr) {
             cairo_rectangle(cr, 20, 30, 70, 90);
             cairo_move_to(cr, 110, 20);
             cairo_line_to(cr, 185, 60);
             cairo_line_to(cr, 120, 140);
             cairo_close_path(cr);
             cairo_fill(cr);
         });
         blur_and_noise(p, 2, 14, 5);
         return p;
     }},
    // Clean small lettering, as on a page scanned at 300 dpi: the chords
    // around the bowls of 42-pixel letters turn by more than the fit's
    // smooth junctions allow, and each of them stayed a corner.
    {"small lettering",
     [] {
         return draw(560, 70, [](cairo_t* cr) {
             cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
             cairo_set_font_size(cr, 42);
             cairo_move_to(cr, 10, 50);
             cairo_show_text(cr, "Schilder, Beschriftungen");
         });
     }},
};

// The fit at the default level stays as close to the thresholded picture
// as potrace is and writes at most 1.2 times potrace's curve segments.
TEST_F(VecTraceTest, FewPointsAsCloseAsPotrace)
{
    for (const FewPointsCase& c : few_points_cases) {
        SCOPED_TRACE(c.name);
        const Picture p = c.make();
        auto ours = trace_ours(p, 20, VEC_LEVEL_DEFAULT);
        ASSERT_NE(ours->layer, nullptr);
        const std::vector<uint8_t> mask = dark_mask(p, ours->threshold);
        auto theirs = trace_potrace(mask, p.width, p.height, 2, POTRACE_TURNPOLICY_MINORITY);
        ASSERT_EQ(theirs->st->status, POTRACE_STATUS_OK);
        long points = 0, segments = 0;
        for (int i = 0; i < layr_pool_count(ours->layer); i++) points += pool_point_count(layr_pool(ours->layer, i)) - 2;
        for (const potrace_path_t* q = theirs->st->plist; q; q = q->next) segments += q->curve.n;
        EXPECT_LE(double(points), 1.2 * double(segments)) << "ours " << points << ", potrace " << segments;
        const double ours_err = pixel_error(mask, p.width, p.height, [&](cairo_t* cr) { path_ours(cr, ours->layer); });
        const double their_err =
            pixel_error(mask, p.width, p.height, [&](cairo_t* cr) { path_potrace(cr, theirs->st->plist); });
        EXPECT_LE(ours_err, their_err);
    }
}

TEST_F(VecTraceTest, OctagonalLengthAndTolerances)
{
    EXPECT_EQ(vec_length(256, 0), 246);
    EXPECT_EQ(vec_length(-256, 256), (246 * 256 + 102 * 256) >> 8);
    const int64_t tol[] = {229376, 98304, 45875, 32768, 22937};
    for (int level = 0; level < VEC_LEVELS; level++) EXPECT_EQ(vec_tolerance(level), tol[level]);
}

}  // namespace
