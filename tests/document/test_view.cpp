// The view transform: world millimetres to window pixels and back, the
// rectangle helpers, ruler steps, grid snapping and the drawing helpers,
// drawn on the headless toolkit and read back pixel by pixel.
#include "document/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <cairo.h>

#include "platform/toolkit/headless.h"
#include "ui/doccontext.h"
#include "core/viewframe.h"

namespace {

// Builds a record whose view maps the world point (ox, oy) to the left-bottom corner of client. ox
// and sx act across the window, oy and sy up it, and client lists top, left, bottom, right.
DocContext view_doc(double ox, double oy, double sx, double sy, RCT client)
{
    DocRecord d{};
    // The defaults have to go in first: view_init sets the origin and scale itself and would wipe
    // out the values assigned below.
    view_init(&d.view);
    d.view.origin_x = ox;
    d.view.origin_y = oy;
    d.view.scale_x = sx;
    d.view.scale_y = sy;
    d.view.client_rect = client;
    return d;
}

}  // namespace

TEST(ViewTransform, NewViewHasTheDocumentDefaults)
{
    ViewTransform v;
    // Every byte is made non-zero, so a field expected to be 0 passes only if view_init really
    // writes it.
    std::memset(&v, 0x5A, sizeof v);
    view_init(&v);
    EXPECT_EQ(v.grid_step_x, 10.0);
    EXPECT_EQ(v.grid_step_y, 10.0);
    EXPECT_EQ(v.snap_step_x, 10.0);
    EXPECT_EQ(v.snap_step_y, 10.0);
    EXPECT_EQ(v.grid_offset_x, 0.0);
    EXPECT_EQ(v.pointer_step_x, 0.0);
    EXPECT_EQ(v.tablet_step, 0.0);
    EXPECT_EQ(v.angle_snap, 15.0);
    EXPECT_EQ(v.slant_snap, 5.0);
    EXPECT_EQ(v.zoom, 1.0);
    EXPECT_EQ(v.history_index, -1);
    EXPECT_EQ(v.scale_x, 1.0);
    EXPECT_EQ(v.scale_y, 1.0);
    EXPECT_EQ(v.origin_x, 0.0);
    EXPECT_EQ(v.hscroll.range, 0);
}

TEST(ViewTransform, ClampTruncatesTowardZeroAndSaturates)
{
    // The limits are those of a 16-bit short. Converting a double outside that range straight to
    // short is undefined in C++, so huge values and NAN need an answer of their own; NAN gives 0.
    // Truncation goes toward zero, so -1.5 becomes -1 and not -2.
    const struct {
        double in;
        short out;
    } cases[] = {
        {123.9, 123},       {-0.7, 0},        {-1.5, -1},    {0.0, 0},           {32767.0, 32767},
        {32767.9, 32767},   {32768.0, 32767}, {1e12, 32767}, {-32768.0, -32768}, {-32768.5, -32768},
        {-40000.0, -32768}, {-1e300, -32768}, {NAN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(view_clamp_coord(c.in), c.out) << c.in;
}

TEST(ViewTransform, WorldToWindowFlipsAtTheClientBottom)
{
    // Origin (10, 20) at the client's left-bottom corner (50, 450), 4 px/mm
    // across and 2 px/mm up.
    DocContext d = view_doc(10.0, 20.0, 4.0, 2.0, RCT{30, 50, 450, 850});
    // DPoint is filled with the vertical value first and the horizontal one second. For {70, 35},
    // h is 50 + (35 - 10) * 4 = 150 and v is 450 - (70 - 20) * 2 = 350. The last two rows pass the
    // short range: 50 - 40000 is held at -32768, and 450 + 40040 at 32767.
    const struct {
        DPoint w;
        short h, v;
    } cases[] = {
        {{20.0, 10.0}, 50, 450},                // the origin
        {{70.0, 35.0}, 150, 350},               // 25 mm right, 50 mm up
        {{20.0, 10.0 + 30.975}, 173, 450},      // 123.9 px right truncates to 123
        {{20.35, 10.0}, 50, 449},               // 0.7 px up: 449.3 truncates to 449
        {{20.0, 10.0 - 12.6}, -0, 450},         // -50.4 from 50 gives -0.4, truncated to 0
        {{20.0, 10.0 - 10000.0}, -32768, 450},  // 10 m left at 4 px/mm
        {{-20000.0, 10.0}, 50, 32767},
    };
    for (const auto& c : cases) {
        const PNT p = view_world_to_window(&d, &c.w);
        EXPECT_EQ(p.h, c.h) << c.w.x << "," << c.w.y;
        EXPECT_EQ(p.v, c.v) << c.w.x << "," << c.w.y;
    }
    // 1000 mm left of the origin at 40 px/mm clamps, it does not wrap.
    DocContext far = view_doc(0.0, 0.0, 40.0, 40.0, RCT{0, 0, 600, 800});
    // 0 - 1000 * 40 is -40000. Cut down to 16 bits it would turn into 25536, a point far to the
    // right of the window instead of to the left.
    DPoint left{0.0, -1000.0};
    EXPECT_EQ(view_world_to_window(&far, &left).h, -32768);
}

TEST(ViewTransform, UnclampedAndFloatMappingsFollowTheSameRule)
{
    DocContext d = view_doc(0.0, 0.0, 40.0, 40.0, RCT{0, 10, 500, 800});
    // After its leading type number a PathPoint holds the horizontal value and then the vertical
    // one, the reverse of DPoint. So h is 10 - 1000 * 40 = -39990 and v is 500 + 2000 * 40 =
    // 80500, both kept whole because the results are 32 bits wide.
    PathPoint p{1, -1000.0, -2000.0};
    int32_t h = 0, v = 0;
    view_path_point_to_window(&d, &p, &h, &v);
    EXPECT_EQ(h, -39990);
    EXPECT_EQ(v, 80500);
    // 0.0125 mm at 40 px/mm is half a pixel, which the float mapping must keep: 10 + 0.5 = 10.5.
    const PathPoint q{1, 0.0125, 0.0};
    float fh = 0, fv = 0;
    view_path_point_to_window_float(&d, &q, &fh, &fv);
    EXPECT_FLOAT_EQ(fh, 10.5f);
    EXPECT_FLOAT_EQ(fv, 500.0f);

    // The four results come in the order top, left, bottom, right. World top is the larger number
    // since world heights grow upward, and after the flip window top is the smaller one: 500 - 100
    // * 40 = -3500 against 500 + 2000 * 40 = 80500.
    int32_t r[4];
    view_world_to_window_rect_long(&d, DRect{100.0, -1000.0, -2000.0, 1.0}, r);
    EXPECT_EQ(r[0], 500 - 4000);
    EXPECT_EQ(r[1], -39990);
    EXPECT_EQ(r[2], 80500);
    EXPECT_EQ(r[3], 50);
    // The same rectangle through the short version: left and bottom no longer fit and are held at
    // the limits, while top and right come out as before.
    const RCT c = view_world_to_window_rect(&d, DRect{100.0, -1000.0, -2000.0, 1.0});
    EXPECT_EQ(c.top, -3500);
    EXPECT_EQ(c.left, -32768);
    EXPECT_EQ(c.bottom, 32767);
    EXPECT_EQ(c.right, 50);
    EXPECT_LE(c.top, c.bottom);
}

// A path mapped at once gives each point as the one-point mapping does,
// out to the ends of the 32-bit range and for points that are no number.
TEST(ViewTransform, PathsMapAtOnceAsPointByPoint)
{
    DocContext d = view_doc(3.5, -2.0, 40.0, 25.0, RCT{0, 10, 500, 800});
    // Ordinary points stand between huge ones and NaN ones, so a value that cannot be mapped must
    // not disturb its neighbours in the same call.
    std::vector<PathPoint> path = {{1, 0.0, 0.0},          {2, 0.0125, -0.04},      {2, -1000.0, 2000.0},
                                   {2, 1e12, -1e12},       {2, -1e12, 1e12},        {2, std::nan(""), 1.0},
                                   {2, 1.0, std::nan("")}, {2, 53.687, 53687091.2}, {2, -0.02, 0.03}};
    // Points whose window coordinates lie at the ends of the 32-bit range
    // and a step to either side of them.
    for (const double edge : {2147483647.0, -2147483648.0}) {
        // This is the mapping solved for the world point: h = 10 + (x - 3.5) * 40 and v = 500 - (y
        // + 2) * 25, each set equal to edge.
        const double x = (edge - 10.0) / 40.0 + 3.5, y = (500.0 - edge) / 25.0 - 2.0;
        // The horizontal value moves by a millionth of a millimetre, the vertical one by a single
        // representable double in the same direction. With dx at 0 both stay exactly on the
        // computed edge.
        for (const double dx : {-1e-6, 0.0, 1e-6}) path.push_back({2, x + dx, std::nextafter(y, y + dx)});
        // Here and in the next line only one coordinate lies at the limit, which shows that h and
        // v are treated independently of each other.
        path.push_back({2, 0.0, y});
        path.push_back({2, x, 0.0});
    }
    // The output takes two integers per point, h and then v. The 7 filled in beforehand exposes
    // entries that the call leaves unwritten.
    std::vector<int32_t> hv(2 * path.size(), 7);
    view_path_points_to_window(&d, path.data(), int(path.size()), hv.data());
    for (size_t i = 0; i < path.size(); ++i) {
        int32_t h = 0, v = 0;
        // The expected values come from the one-point function itself, so the two functions have
        // to change together if the treatment of out-of-range or NaN values changes.
        view_path_point_to_window(&d, &path[i], &h, &v);
        EXPECT_EQ(hv[2 * i], h) << i;
        EXPECT_EQ(hv[2 * i + 1], v) << i;
    }
    std::vector<int32_t> none(4, 7);
    view_path_points_to_window(nullptr, path.data(), 2, none.data());
    EXPECT_EQ(none, (std::vector<int32_t>{0, 0, 0, 0})) << "no document maps to 0 as one point does";
}

TEST(ViewTransform, WindowToWorldInvertsTheMapping)
{
    DocContext d = view_doc(-5.0, 12.5, 3.779527559, 3.779527559, RCT{20, 36, 620, 936});
    for (short h : {36, 100, 500, 936})
        for (short v : {20, 300, 620}) {
            const DPoint w = view_window_to_world(&d, PNT{v, h});
            const PNT back = view_world_to_window(&d, &w);
            // One pixel of slack is needed: the way back truncates, so a result a hair below a
            // whole pixel, such as 99.9999999, comes out as 99.
            EXPECT_NEAR(back.h, h, 1) << h << "," << v;
            EXPECT_NEAR(back.v, v, 1) << h << "," << v;
        }
    // The client rectangle itself maps to the visible part of the world. Its left-bottom corner
    // must give the origin, and its width of 900 px gives about 238.125 mm.
    const DRect r = view_window_to_world_rect(&d, RCT{20, 36, 620, 936});
    EXPECT_NEAR(r.left, -5.0, 1e-9);
    EXPECT_NEAR(r.bottom, 12.5, 1e-9);
    EXPECT_GT(r.top, r.bottom);
    EXPECT_NEAR(r.right - r.left, 900 / 3.779527559, 1e-9);
}

TEST(ViewRects, UnionAndIntersection)
{
    const RCT a{10, 20, 50, 80}, b{30, 60, 90, 100}, far{200, 200, 300, 300};
    const RCT u = view_rect_union(a, b);
    EXPECT_EQ((std::vector<int>{u.top, u.left, u.bottom, u.right}), (std::vector<int>{10, 20, 90, 100}));
    const RCT i = view_rect_intersect(a, b);
    EXPECT_EQ((std::vector<int>{i.top, i.left, i.bottom, i.right}), (std::vector<int>{30, 60, 50, 80}));
    // Disjoint: the result is left empty for the caller to test.
    const RCT e = view_rect_intersect(a, far);
    // An inverted result is the only sign of no overlap here, so a caller has to compare the edges
    // before using the rectangle.
    EXPECT_TRUE(e.bottom < e.top || e.right < e.left);

    // In world rectangles top is the larger number. The union therefore takes the larger top and
    // smaller bottom (80 and 10), the intersection the smaller top and larger bottom (50 and 30),
    // opposite to the window rectangles above.
    const DRect p{50.0, 0.0, 10.0, 40.0}, q{80.0, 20.0, 30.0, 60.0};
    const DRect du = view_drect_union(p, q);
    EXPECT_EQ((std::vector<double>{du.top, du.left, du.bottom, du.right}), (std::vector<double>{80, 0, 10, 60}));
    const DRect di = view_drect_intersect(p, q);
    EXPECT_EQ((std::vector<double>{di.top, di.left, di.bottom, di.right}), (std::vector<double>{50, 20, 30, 40}));
}

TEST(ViewRects, OverlapInsideAndPointTests)
{
    // Edges count as part of a rectangle in both tests: a shared corner overlaps, and a rectangle
    // lies inside an equal one. The inside test asks whether a lies in b, so a top of 5 against 10
    // fails even though the other three edges fit.
    const struct {
        RCT a, b;
        int overlap, inside;
    } rects[] = {
        {{10, 10, 20, 20}, {20, 20, 30, 30}, 1, 0},                                              // corners touch
        {{10, 10, 20, 20}, {21, 10, 30, 20}, 0, 0},                                              // one pixel apart
        {{12, 12, 18, 18}, {10, 10, 20, 20}, 1, 1}, {{18, 18, 12, 12}, {20, 20, 10, 10}, 1, 1},  // given reversed
        {{10, 10, 20, 20}, {10, 10, 20, 20}, 1, 1}, {{5, 10, 20, 20}, {10, 10, 20, 20}, 1, 0},
    };
    for (const auto& c : rects) {
        EXPECT_EQ(view_rects_overlap(c.a, c.b), c.overlap) << c.a.top << "," << c.a.left;
        EXPECT_EQ(view_rect_inside(c.a, c.b), c.inside) << c.a.top << "," << c.a.left;
    }

    // World rectangles follow the same inclusive rule without a tolerance: a gap of 0.001 is
    // already no overlap. Swapped edges are accepted here too, and a box of zero height still
    // touches.
    const struct {
        DRect a, b;
        int overlap;
    } boxes[] = {
        {{10, 0, 0, 10}, {10, 10, 0, 20}, 1},                                           // share an edge
        {{10, 0, 0, 10}, {10, 10.001, 0, 20}, 0}, {{0, 0, 10, 10}, {5, 5, 20, 20}, 1},  // top below bottom
        {{10, 10, 0, 0}, {30, 30, 20, 20}, 0},                                          // left right of right
        {{10, 0, 0, 10}, {10, 10, 10, 20}, 1},                                          // a corner
    };
    for (const auto& c : boxes) EXPECT_EQ(view_drects_overlap(c.a, c.b), c.overlap) << c.b.left;

    // The point is passed horizontal value first, unlike the order in DPoint: (20, 10) is the
    // right-top corner of a box 20 wide and 10 high. The borders belong to the box.
    const DRect box{10.0, 0.0, 0.0, 20.0};
    EXPECT_EQ(view_point_in_drect(0.0, 0.0, box), 1);
    EXPECT_EQ(view_point_in_drect(20.0, 10.0, box), 1);
    EXPECT_EQ(view_point_in_drect(20.0001, 5.0, box), 0);
    EXPECT_EQ(view_point_in_drect(5.0, -0.0001, box), 0);

    RCT hit;
    // The hit box has its top at the larger v, 100 + 4 = 104, and its bottom at 96, the reverse of
    // the window rectangles used elsewhere. view_hitbox_has_point expects this order and counts
    // both edges, so a reach of 4 covers 9 by 9 pixels.
    EXPECT_EQ(view_rect_around_point(PNT{100, 50}, 4, &hit), 0);
    EXPECT_EQ(hit.top, 104);
    EXPECT_EQ(hit.bottom, 96);
    EXPECT_EQ(hit.left, 46);
    EXPECT_EQ(hit.right, 54);
    for (int h = 46; h <= 54; ++h)
        for (int v = 96; v <= 104; ++v) EXPECT_EQ(view_hitbox_has_point(h, v, hit), 1) << h << "," << v;
    EXPECT_EQ(view_hitbox_has_point(50, 105, hit), 0);
    EXPECT_EQ(view_hitbox_has_point(45, 100, hit), 0);
    EXPECT_EQ(view_hitbox_has_point(50, 95, hit), 0);
}

TEST(ViewSteps, RulerStepIsTheSmallestTableStepNotBelowTheResolution)
{
    // x is in pixels per millimetre, so one pixel covers 1 / x mm, and the step must be at least
    // that. At 0.45 a pixel is 2.22 mm and the step 2.5. Steps are returned in millimetres for
    // inches as well: 0.17 gives 5.88 mm and so 6.35, a quarter inch. A scale of zero or less has
    // no resolution and gives 1.
    const struct {
        double x;
        int unit;
        double step;
    } cases[] = {
        {4.0, UNIT_MM, 0.25},   {0.5, UNIT_INCH, 2.54},  {1.0 / 3.0, UNIT_MM, 5.0},
        {1.0, UNIT_MM, 1.0},    {0.45, UNIT_MM, 2.5},    {0.19, UNIT_MM, 10.0},
        {0.15, UNIT_MM, 10.0},  {10.0, UNIT_MM, 0.1},    {3.779527559, UNIT_MM, 0.5},
        {1.0, UNIT_INCH, 1.27}, {0.17, UNIT_INCH, 6.35}, {0.15, UNIT_INCH, 12.7},
        {2.0, UNIT_POINT, 0.5}, {0.0, UNIT_MM, 1.0},     {-3.0, UNIT_MM, 1.0},
        {4.0, 7, 0.25},  // an unknown unit counts as millimetres
    };
    for (const auto& c : cases) EXPECT_NEAR(view_ruler_step(c.x, c.unit), c.step, 1e-12) << c.x << " " << c.unit;
}

TEST(ViewSteps, SnapKeepsTheRuleForNegativeValuesAndOffsets)
{
    // The expected values are those of snapping first and adding the offset, reduced by the grid,
    // afterwards: 6 goes to 10 and then 15, and an offset of 25 counts as 5. Exactly half a step
    // goes down, and negative values are cut toward zero, so -17 gives -10. With a grid of zero or
    // nearly zero the value is not snapped and the whole offset is added.
    const struct {
        double value, grid, offset, out;
    } cases[] = {
        {4.9, 10, 0, 0},   {5.0, 10, 0, 0},         {5.1, 10, 0, 10},   {-7, 10, 0, 0},  {-13, 10, 0, -10},
        {-17, 10, 0, -10}, {4, 10, 5, 5},           {6, 10, 5, 15},     {14, 10, 5, 15}, {14, 10, 25, 15},
        {3.3, 0, 2, 5.3},  {3.3, 0.000001, 2, 5.3}, {7.5, 2.5, 0, 7.5}, {0, 10, 0, 0},
    };
    for (const auto& c : cases) {
        double v = c.value;
        // The result replaces the value in place, so each case works on a copy.
        view_snap(&v, c.grid, c.offset);
        EXPECT_NEAR(v, c.out, 1e-12) << c.value << " grid " << c.grid << " offset " << c.offset;
    }
}

TEST(ViewSteps, UnitsConvertMillimetres)
{
    EXPECT_EQ(view_unit_factor(UNIT_MM), 1.0);
    EXPECT_EQ(view_unit_factor(UNIT_INCH), 0.039370078);
    EXPECT_EQ(view_unit_factor(UNIT_POINT), 2.83464567);
    EXPECT_EQ(view_unit_ruler_tick(UNIT_INCH), 0.5);
    EXPECT_EQ(view_unit_label_step(UNIT_INCH), 0.1);
    // A unit number outside the known ones falls back to millimetres, as it does for the ruler
    // step.
    EXPECT_EQ(view_unit_factor(-1), 1.0);
}

TEST(ViewSteps, ScaleComesFromZoomAndTheScreenResolution)
{
    xvt_headless_open(800, 600);
    // Different resolutions across and down make a mix-up of the two axes visible: the scales are
    // about 9.449 and 11.811 px/mm.
    xvt_headless_set_resolution(96, 120);
    ViewTransform v;
    view_init(&v);
    v.zoom = 2.5;
    view_compute_scale(&v);
    EXPECT_EQ(v.scale_x, 2.5 * 96 * 0.03937007874);
    EXPECT_EQ(v.scale_y, 2.5 * 120 * 0.03937007874);
    // 0.03937007874 is 1 / 25.4 rounded, so dividing by 25.4 gives a slightly different double.
    // Replacing one form by the other would break the exact comparisons above.
    EXPECT_NE(v.scale_x, 2.5 * 96 / 25.4);  // the constant as written
    xvt_headless_close();
}

// ---------------------------------------------------------------------------
// Drawing helpers on a real window surface.

class ViewDrawing : public ::testing::Test {
  protected:
    void SetUp() override
    {
        xvt_headless_open(800, 600);
        RCT r{0, 0, 200, 300};
        win = xvt_win_create(W_DOC, &r, "view", 0, NULL_WIN, WSF_NONE, EM_ALL, handler, 0);
        ASSERT_NE(win, NULL_WIN);
        // Events left from creating the window are handled before the ground is drawn. The handler
        // paints nothing, so the pixels read later come from the drawing calls alone.
        xvt_app_process_pending_events();
        // A grey ground with a black square that the xor must give back.
        CBRUSH grey{PAT_SOLID, COLOR_GRAY};
        // Without a pen the rectangles are pure fills, with no outline in another colour along
        // their edges.
        xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
        xvt_dwin_set_cbrush(win, &grey);
        RCT all{0, 0, 200, 300};
        xvt_dwin_draw_rect(win, &all);
        xvt_dwin_set_std_cbrush(win, STD_BRUSH_BLACK);
        RCT sq{40, 40, 80, 80};
        xvt_dwin_draw_rect(win, &sq);
    }
    void TearDown() override { xvt_headless_close(); }
    static long handler(WINDOW, EVENT*) { return 0; }

    // The window's pixels as red, green and blue, row by row.
    std::vector<uint32_t> rgb()
    {
        cairo_surface_t* s = xvt_headless_snapshot(win);
        // Cairo requires a flush before the pixel memory is read directly, so that pending drawing
        // has reached it.
        cairo_surface_flush(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        // The tests index the result as row * 300 + column, which holds only for this width.
        EXPECT_EQ(w, 300);
        // A row in memory may be longer than its visible pixels, so rows are found by the stride
        // and not by the width. The mask then drops the top byte, which holds no colour and could
        // make equal pixels compare as different.
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        std::vector<uint32_t> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0x00FFFFFFu);
        // The snapshot belongs to the caller and is released here, after the last read from its
        // data.
        cairo_surface_destroy(s);
        return out;
    }

    WINDOW win = NULL_WIN;
};

TEST_F(ViewDrawing, XorRectangleDrawnTwiceLeavesNoTrace)
{
    const std::vector<uint32_t> before = rgb();
    // Given with its corners swapped: normalised first. Its top row crosses
    // the black square.
    view_draw_xor_rect(win, RCT{120, 150, 60, 20});
    const std::vector<uint32_t> drawn = rgb();
    int changed = 0;
    // The row runs from 20 to 149, since the right edge at 150 is not drawn: 130 pixels, each of
    // which must change on grey and on black alike.
    for (int h = 20; h < 150; ++h)
        if (drawn[60 * 300 + h] != before[60 * 300 + h]) ++changed;
    EXPECT_EQ(changed, 130) << "the outline's top row";
    EXPECT_EQ(xvt_headless_pixel(win, 50, 60), COLOR_WHITE) << "black inverted";
    EXPECT_EQ(xvt_headless_pixel(win, 100, 90), COLOR_GRAY) << "the hollow brush leaves the inside";
    // Xor undoes itself only if the second call touches exactly the same pixels, so this also
    // proves that swapped and ordered corners give the same outline.
    view_draw_xor_rect(win, RCT{60, 20, 120, 150});
    EXPECT_TRUE(rgb() == before);
    DRAW_CTOOLS ct;
    xvt_dwin_get_draw_ctools(win, &ct);
    EXPECT_EQ(ct.mode, M_XOR) << "the tools stay set";
}

TEST_F(ViewDrawing, BoxGrowsOnePixelAroundItsPoints)
{
    DocRecord d{};
    // Only the window is set; the box is given in window pixels, so the record's view stays all
    // zero.
    d.window = win;
    view_draw_box(&d, PNT{140, 190}, PNT{150, 200}, nullptr);
    // 139..151 by 189..201; the outline covers left..right-1.
    EXPECT_EQ(xvt_headless_pixel(win, 189, 145), COLOR_BLACK);
    EXPECT_EQ(xvt_headless_pixel(win, 200, 145), COLOR_BLACK);
    EXPECT_EQ(xvt_headless_pixel(win, 195, 139), COLOR_BLACK);
    EXPECT_EQ(xvt_headless_pixel(win, 195, 145), COLOR_WHITE) << "standard brush 1";
    EXPECT_EQ(xvt_headless_pixel(win, 188, 145), COLOR_GRAY);
    CBRUSH red{PAT_SOLID, COLOR_RED};
    // A brush passed in replaces the white fill that a null brush gives. The box lies on plain
    // grey, clear of the black square.
    view_draw_box(&d, PNT{20, 220}, PNT{30, 240}, &red);
    EXPECT_EQ(xvt_headless_pixel(win, 230, 25), COLOR_RED);
}

TEST_F(ViewDrawing, FrameRaisedAndSunkenEdges)
{
    // The tools are saved before the first frame so that one comparison at the end covers all
    // three calls. Unlike the xor rectangle, the frame has to put the tools back.
    DRAW_CTOOLS before;
    xvt_dwin_get_draw_ctools(win, &before);
    // Raised, face: highlight on the left and top, shadow outline right
    // and bottom, face inside.
    view_draw_frame(win, RCT{100, 20, 140, 120}, 0, 0, 1, 0, 0);
    EXPECT_EQ(xvt_headless_pixel(win, 20, 120), COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(xvt_headless_pixel(win, 60, 100), COLOR_BTNHIGHLIGHT);
    // The right edge at 120 is exclusive, so the shadow falls on column 119; in the same way the
    // bottom row is 139.
    EXPECT_EQ(xvt_headless_pixel(win, 119, 120), COLOR_BTNSHADOW);
    EXPECT_EQ(xvt_headless_pixel(win, 60, 139), COLOR_BTNSHADOW);
    EXPECT_EQ(xvt_headless_pixel(win, 60, 120), COLOR_BTNFACE);
    // Sunken: the shadow stays on the left and top, the highlight goes to
    // the right and bottom.
    view_draw_frame(win, RCT{150, 20, 190, 120}, 0, 1, 1, 0, 0);
    EXPECT_EQ(xvt_headless_pixel(win, 20, 170), COLOR_BTNSHADOW);
    EXPECT_EQ(xvt_headless_pixel(win, 60, 150), COLOR_BTNSHADOW);
    EXPECT_EQ(xvt_headless_pixel(win, 60, 189), COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(xvt_headless_pixel(win, 119, 170), COLOR_BTNHIGHLIGHT);
    // Style 2 sunken: a black outline, the inside white.
    view_draw_frame(win, RCT{100, 150, 140, 250}, 0, 1, 1, 0, 2);
    EXPECT_EQ(xvt_headless_pixel(win, 150, 120), COLOR_BLACK);
    EXPECT_EQ(xvt_headless_pixel(win, 200, 120), COLOR_WHITE);
    // The window keeps its drawing tools.
    DRAW_CTOOLS after;
    xvt_dwin_get_draw_ctools(win, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(ViewDrawing, FrameOfKindNineDrawsOnlyWhereAnUpdateIsDue)
{
    // The update area must be empty first, or a leftover update from creating the window could let
    // the first frame be drawn.
    xvt_app_process_pending_events();  // nothing left to update
    view_draw_frame(win, RCT{150, 150, 190, 250}, VIEW_FRAME_IF_UPDATE, 0, 1, 0, 0);
    EXPECT_EQ(xvt_headless_pixel(win, 200, 170), COLOR_GRAY);
    // The due area covers 160 to 170 both ways, yet the pixel checked below lies at column 200. An
    // update touching part of the frame is enough to have it drawn beyond the due area.
    RCT due{160, 160, 170, 170};
    xvt_dwin_invalidate_rect(win, &due);
    view_draw_frame(win, RCT{150, 150, 190, 250}, VIEW_FRAME_IF_UPDATE, 0, 1, 0, 0);
    EXPECT_EQ(xvt_headless_pixel(win, 200, 170), COLOR_BTNFACE);
}
