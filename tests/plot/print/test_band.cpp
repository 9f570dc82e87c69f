// Banded layer printing: the band plan, the ring walk of the clipper, and
// layers printed on the PDF device banded and unbanded, read back by
// poppler.
#include "plot/print/band.h"

#include "document/object.h"
#include "plot/plotsend.h"

#include "../../support/pools.h"
#include "print_fixture.h"
#include "../../support/need_tool.h"

#include <cmath>

namespace {

using print_test::dark;
using print_test::white;

TEST(BandPlan, Rows)
{
    struct {
        int32_t points, limit, at_least;
        int rows;
    } cases[] = {
        {210000, 70000, 0, 2},  // 3 x the limit: truncate(4 / 1.5)
        {70000, 70000, 0, 2},   // reaching the limit: 1 becomes 2
        {69999, 70000, 0, 1},   // below it (a plug-in driver's banding)
        {350000, 70000, 0, 4},  // truncate(6 / 1.5)
        {100, 70000, 3, 3},     // a plug-in driver's band count
        {10, 0, 0, 7},          // no limit counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(prn_band_rows(c.points, c.limit, c.at_least), c.rows) << c.points << " / " << c.limit;
}

// The ring walk between two outside regions: toward the target, the other
// way round when that is shorter, across the band by the side switch, and
// a step back cancelling the last entry.
TEST(BandClipper, RingWalk)
{
    struct {
        int p, c;
        bool side;
        std::vector<int> before, after;
    } cases[] = {
        {CLIP_LEFT, CLIP_LEFT | CLIP_BELOW, false, {}, {7}},
        {CLIP_LEFT, CLIP_ABOVE, false, {}, {1, 2}},  // 8 to 2 the short way over 1
        {CLIP_ABOVE, CLIP_LEFT, false, {}, {1, 8}},
        {CLIP_LEFT | CLIP_ABOVE, CLIP_RIGHT | CLIP_BELOW, false, {}, {2, 3, 4, 5}},
        {CLIP_LEFT | CLIP_ABOVE, CLIP_RIGHT | CLIP_BELOW, true, {}, {8, 7, 6, 5}},
        {CLIP_RIGHT | CLIP_ABOVE, CLIP_LEFT | CLIP_BELOW, false, {}, {2, 1, 8, 7}},
        {CLIP_ABOVE, CLIP_LEFT | CLIP_ABOVE, false, {1, 2}, {1}},  // back-step
        {CLIP_ABOVE, CLIP_ABOVE, false, {5}, {5}},
    };
    for (const auto& c : cases) {
        prn_band_ring(10, 0, 0, 10);
        BandClipState& st = prn_band_state();
        st.p = c.p;
        st.c = c.c;
        st.side = c.side;
        st.list = c.before;
        prn_band_ring_walk();
        EXPECT_EQ(st.list, c.after) << c.p << " -> " << c.c << " side " << c.side;
    }
    // The ring lies 5 % outside the band.
    prn_band_ring(10, 0, 0, 20);
    EXPECT_DOUBLE_EQ(prn_band_state().ring[1].x, -1);
    EXPECT_DOUBLE_EQ(prn_band_state().ring[1].y, 10.5);
    EXPECT_DOUBLE_EQ(prn_band_state().ring[5].x, 21);
    EXPECT_DOUBLE_EQ(prn_band_state().ring[6].y, -0.5);
}

// A path entering and leaving the band is cut to it and closed along the
// ring outside the band, back to the point before its first entry.
TEST(BandClipper, PathThroughTheBand)
{
    plot_job().output.clip_tolerance = 0;
    prn_band_ring(10, 0, 0, 10);
    const PathPoint path[] = {{PT_MOVE, -5, 5}, {PT_LINE, 15, 5}, {PT_LINE, 15, 20}, {PT_LINE, -5, 20}};
    std::vector<PathPoint> out;
    for (const PathPoint& p : path) prn_band_clip_point(&p, out);
    prn_band_clip_point(nullptr, out);
    // The crossing: the ring corners walked before it (none) and the point
    // before it, then the point after it; at the end back along the ring
    // over its corners 3 and 1 to the move.
    std::vector<std::pair<double, double>> got;
    for (const PathPoint& p : out) got.push_back({p.x, p.y});
    const std::vector<std::pair<double, double>> want = {{-5, 5}, {15, 5}, {10.5, 10.5}, {-0.5, 10.5}, {-5, 5}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(prn_band_state().touched);
}

class Band : public print_test::PrintTest {
  protected:
    void SetUp() override
    {
        print_test::PrintTest::SetUp();
        NEED_TOOL(print_test::have("pdftoppm"), "poppler-utils missing");
        ASSERT_EQ(wprn_begin_job(nullptr), 1);
        device_units();
        record.clip_capable = 1;
        record.polygons_ok = 1;
        ASSERT_EQ(wprn_begin_copy(nullptr), 1);
        obj.color = 0x000000;
    }
    void TearDown() override
    {
        for (PathLayer* l : layers) layr_free(l);
        print_test::PrintTest::TearDown();
    }
    // Prints the layer on a page of its own with that point limit.
    void print_page(PathLayer* layer, int32_t limit)
    {
        record.point_limit = limit;
        ASSERT_EQ(wprn_begin_page(nullptr), 1);
        prn_band_layer(nullptr, &obj, layer);
        wprn_end_page(nullptr);
    }
    void finish()
    {
        wprn_end_copy(nullptr);
        wprn_end_job(nullptr);
    }
    PathLayer* layer(const testpools::Rings& rings)
    {
        layers.push_back(testpools::make_layer(rings));
        return layers.back();
    }
    // n points of a circle, closed.
    static testpools::Pts circle(double cx, double cy, double r, int n, bool reversed)
    {
        testpools::Pts pts;
        for (int i = 0; i <= n; ++i) {
            double a = 2 * M_PI * (i % n) / n * (reversed ? -1 : 1);
            pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        return pts;
    }
    static constexpr int DPI = 127;  // 5 pixels a millimetre
    static double px_of(double mm) { return mm * 5; }
    static bool near_band_edge(const std::vector<DRect>& rects, int x, int y)
    {
        const double mx = x / 5.0 + 0.1, my = 297 - y / 5.0 - 0.1, tol = 0.8;
        for (const DRect& r : rects) {
            const bool in_x = mx > r.left - tol && mx < r.right + tol;
            const bool in_y = my > r.bottom - tol && my < r.top + tol;
            if (in_y && (std::fabs(mx - r.left) < tol || std::fabs(mx - r.right) < tol)) return true;
            if (in_x && (std::fabs(my - r.top) < tol || std::fabs(my - r.bottom) < tol)) return true;
        }
        return false;
    }
    DocObject obj{};
    std::vector<PathLayer*> layers;
};

// A letter O of 3 x the point limit: printed in 2 rows of bands, each
// starting with a column half as wide as the box, it gives the picture of
// the unbanded print except along the band edges.
TEST_F(Band, LetterOBandedAsUnbanded)
{
    PathLayer* o = layer({circle(100, 150, 40, 300, false), circle(100, 150, 25, 300, true)});
    print_page(o, 100000);
    EXPECT_FALSE(prn_band_stats().banded);
    print_page(o, 200);  // 602 points
    const BandStats stats = prn_band_stats();
    EXPECT_TRUE(stats.banded);
    EXPECT_EQ(stats.rows, 2);
    ASSERT_GE(stats.rects.size(), 4u);
    EXPECT_NEAR(stats.rects[0].right - stats.rects[0].left, 40, 0.1);  // half the box
    EXPECT_NEAR(stats.rects[0].top - stats.rects[0].bottom, 40, 0.1);  // half its height
    EXPECT_NEAR(stats.rects.back().right, 140, 0.1);                   // cut at the box
    finish();
    PngPixels plain, banded;
    ASSERT_TRUE(print_test::raster_pdf(dir + "/out.pdf", DPI, plain, 1));
    ASSERT_TRUE(print_test::raster_pdf(dir + "/out.pdf", DPI, banded, 2));
    ASSERT_EQ(plain.width, banded.width);
    int differ = 0, dark_pixels = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            dark_pixels += dark(plain.at(x, y));
            if (dark(plain.at(x, y)) == dark(banded.at(x, y))) continue;
            ++differ;
            EXPECT_TRUE(near_band_edge(stats.rects, x, y)) << x << "," << y;
            if (differ > 20) break;
        }
    EXPECT_GT(dark_pixels, 5000);
    // The ring is filled, its hole and the outside are not.
    EXPECT_TRUE(dark(banded.at(int(px_of(132)), int(px_of(297 - 150)))));
    EXPECT_TRUE(white(banded.at(int(px_of(100)), int(px_of(297 - 150)))));
    EXPECT_TRUE(white(banded.at(int(px_of(145)), int(px_of(297 - 150)))));
}

// A square with a dense comb inside near its right edge: the bands that
// meet the comb overflow and are redone narrower, so that bands of the
// middle row lie wholly inside the square without an edge through them;
// they are filled by their rectangle and the whole square prints filled.
TEST_F(Band, BandInsideARingIsFilled)
{
    testpools::Pts square = {{20, 20}, {120, 20}, {120, 120}, {20, 120}, {20, 20}};
    testpools::Pts comb;
    for (int i = 0; i < 600; ++i) comb.push_back({100 + (i & 1) * 2, 22 + i * 0.16});
    for (int i = 599; i >= 0; --i) comb.push_back({104 + (i & 1) * 2, 22 + i * 0.16});
    comb.push_back(comb.front());
    PathLayer* l = layer({square, comb});
    print_page(l, 300);  // 1206 points: 3 rows
    const BandStats stats = prn_band_stats();
    EXPECT_EQ(stats.rows, 3);
    EXPECT_GT(stats.retries, 0);
    EXPECT_GE(stats.inside_fills, 1);
    finish();
    PngPixels px;
    ASSERT_TRUE(print_test::raster_pdf(dir + "/out.pdf", DPI, px, 1));
    for (double x : {25.0, 50.0, 70.0, 90.0, 110.0, 118.0})
        for (double y : {25.0, 55.0, 70.0, 85.0, 115.0}) {
            const bool in_comb = x > 99 && x < 107 && y > 21 && y < 119;
            if (!in_comb) {
                EXPECT_TRUE(dark(px.at(int(px_of(x)), int(px_of(297 - y))))) << x << "," << y;
            }
        }
    EXPECT_TRUE(white(px.at(int(px_of(103)), int(px_of(297 - 70)))));  // the comb's inside
    EXPECT_TRUE(white(px.at(int(px_of(130)), int(px_of(297 - 70)))));
}

// Points are snapped to the output grid, unless PRNOSNAP is set (a coarse
// grid of 5 mm shows it).
TEST_F(Band, SnappingAndPrnosnap)
{
    PathLayer* l = layer({{{11, 11}, {29, 11}, {29, 29}, {11, 29}, {11, 11}}});
    record.mm_per_px_x = record.mm_per_px_y = 5;
    print_page(l, 100000);
    settings("PRNOSNAP=1\n");
    print_page(l, 100000);
    finish();
    PngPixels snapped, exact;
    ASSERT_TRUE(print_test::raster_pdf(dir + "/out.pdf", DPI, snapped, 1));
    ASSERT_TRUE(print_test::raster_pdf(dir + "/out.pdf", DPI, exact, 2));
    const int x = int(px_of(10.4)), y = int(px_of(297 - 20));
    EXPECT_TRUE(dark(snapped.at(x, y)));  // the edge moved to 10 mm
    EXPECT_TRUE(white(exact.at(x, y)));   // the edge stays at 11 mm
    EXPECT_TRUE(dark(exact.at(int(px_of(12)), y)));
}

// A device that cannot clip: the question whether to go on without
// filling; yes prints the outline only, no aborts the job.
TEST_F(Band, DeviceWithoutClipping)
{
    record.clip_capable = 0;
    struct {
        int button;  // of the question: 1 yes, 2 no
        int16_t abort;
    } cases[] = {{1, 0}, {2, 1}};
    for (const auto& c : cases) {
        record.fill = 1;
        plot_job().output.plot_abort = 0;
        xvt_headless_clear_shown();
        const int button = c.button;
        xvt_headless_push_step([button](WINDOW dlg) { xvt_headless_click_id(dlg, button); });
        PathLayer* l = layer({circle(100, 150, 40, 300, false)});
        print_page(l, 100);
        ASSERT_FALSE(xvt_headless_shown().empty());
        EXPECT_NE(xvt_headless_shown().back().text.find("zu komplex"), std::string::npos);
        EXPECT_EQ(record.fill, 0);
        EXPECT_EQ(plot_job().output.plot_abort, c.abort);
        EXPECT_FALSE(prn_band_stats().banded);
    }
    plot_job().output.plot_abort = 0;
    finish();
    PngPixels px;
    ASSERT_TRUE(print_test::raster_pdf(dir + "/out.pdf", DPI, px, 1));
    EXPECT_TRUE(white(px.at(int(px_of(100)), int(px_of(297 - 150)))));  // not filled
    // The hairline outline greys the pixels it passes.
    int grey = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            grey += (px.at(int(px_of(140)) + dx, int(px_of(297 - 150)) + dy) & 0xFF) < 0xF0;
    EXPECT_GT(grey, 0);
}

// A job cancelled while a layer prints in bands stops after the band under
// way.
TEST_F(Band, CancelStopsAfterTheBand)
{
    PathLayer* o = layer({circle(100, 150, 40, 300, false), circle(100, 150, 25, 300, true)});
    record.point_limit = 200;
    ASSERT_EQ(wprn_begin_page(nullptr), 1);
    plot_job().output.plot_abort = 1;
    prn_band_layer(nullptr, &obj, o);
    wprn_end_page(nullptr);
    EXPECT_TRUE(prn_band_stats().banded);
    EXPECT_EQ(prn_band_stats().bands, 1);
    plot_job().output.plot_abort = 0;
    finish();
}

}  // namespace
