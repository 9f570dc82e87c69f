// Frames, handles, bounding boxes and screen rectangles of plain, rotated,
// slanted and arced objects against values worked out by hand; the handle
// hit test with its cursors; and the order of the events around the
// drawing of one object, as a subscriber on the bus sees them.
#include "docedit_fixture.h"

#include <cmath>

#include "render/out.h"
#include "plot/print/print.h"

using namespace docedit_test;

namespace {

constexpr double kEps = 1e-9;

class FrameTest : public DocFixture {
  protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        obj_handles_init(1024);
    }

    // A sign frame with the given placement; the other fields at their
    // defaults.
    DocObject* frame_object(double x, double y, double w, double h, double rotation = 0, double slant = 0)
    {
        DocObject* o = obj_create(&doc, OBJ_FRAME);
        o->x = x;
        o->y = y;
        o->width = w;
        o->height = h;
        o->rotation = rotation;
        o->slant = slant;
        recompute(&doc, o);
        return o;
    }

    static void expect_point(const DPoint& p, double x, double y, double eps = kEps)
    {
        EXPECT_NEAR(p.x, x, eps);
        EXPECT_NEAR(p.y, y, eps);
    }

    static void expect_box(const DRect& b, double top, double left, double bottom, double right, double eps = kEps)
    {
        EXPECT_NEAR(b.top, top, eps);
        EXPECT_NEAR(b.left, left, eps);
        EXPECT_NEAR(b.bottom, bottom, eps);
        EXPECT_NEAR(b.right, right, eps);
    }
};

TEST_F(FrameTest, PlainObjectHasItsEightHandlesAndBox)
{
    DocObject* o = frame_object(0, 0, 10, 5);
    const double want[8][2] = {{0, 5}, {5, 5}, {10, 5}, {10, 2.5}, {10, 0}, {5, 0}, {0, 0}, {0, 2.5}};
    for (int i = 0; i < 8; ++i) expect_point(o->handles[i], want[i][0], want[i][1]);
    expect_box(o->bbox, 5, 0, 0, 10);
    // Window: 2 pixels per mm, origin at the client area's bottom left
    // (v 600), widened by the half handle (4) and one pixel.
    EXPECT_EQ(o->screen_rect[0], 590 - 5);
    EXPECT_EQ(o->screen_rect[1], 0 - 5);
    EXPECT_EQ(o->screen_rect[2], 600 + 5);
    EXPECT_EQ(o->screen_rect[3], 20 + 5);
    // Not free-form: the corners follow the shape.
    expect_point(o->corners[0], 0, 5);
    expect_point(o->corners[2], 10, 0);
}

TEST_F(FrameTest, RotatedAndSlantedHandlesAndBoxes)
{
    struct Case {
        double rotation, slant;
        int16_t mirror_x;
        double h0[2], h2[2], h4[2];
        double box[4];
    };
    // Handle k = reference + R(rotation) (dx + dy tan(-slant), dy), with
    // the slant's sign turned by one mirror.
    const Case cases[] = {
        {90, 0, 0, {-5, 0}, {-5, 10}, {0, 10}, {10, -5, 0, 0}},
        {0, 30, 0, {-2.886751345948, 5}, {7.113248654052, 5}, {10, 0}, {5, -2.886751345948, 0, 10}},
        {0, 30, 1, {2.886751345948, 5}, {12.886751345948, 5}, {10, 0}, {5, 0, 0, 12.886751345948}},
        {180, 0, 0, {0, -5}, {-10, -5}, {-10, 0}, {0, -10, -5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation) + " slant " + std::to_string(c.slant));
        DocObject* o = obj_create(&doc, OBJ_FRAME);
        o->x = 0;
        o->y = 0;
        o->width = 10;
        o->height = 5;
        o->rotation = c.rotation;
        o->slant = c.slant;
        o->mirror_x = c.mirror_x;
        recompute(&doc, o);
        expect_point(o->handles[0], c.h0[0], c.h0[1], 1e-8);
        expect_point(o->handles[2], c.h2[0], c.h2[1], 1e-8);
        expect_point(o->handles[4], c.h4[0], c.h4[1], 1e-8);
        expect_box(o->bbox, c.box[0], c.box[1], c.box[2], c.box[3], 1e-8);
    }
    // Both at once about a reference point off the origin.
    DocObject* o = frame_object(3, 4, 10, 5, 30, 20);
    const double want[8][2] = {{-1.076037345290, 7.420201433425},
                               {3.254089673703, 9.920201433303},
                               {7.584216692696, 12.420201433180},
                               {9.622235365341, 10.710100716468},
                               {11.660254037986, 8.999999999755},
                               {7.330127018993, 6.499999999877},
                               {3, 4},
                               {0.961981327355, 5.710100716713}};
    for (int i = 0; i < 8; ++i) expect_point(o->handles[i], want[i][0], want[i][1], 1e-8);
    expect_box(o->bbox, 12.420201433180, -1.076037345290, 4, 11.660254037986, 1e-8);
}

TEST_F(FrameTest, ArcHandlesAndSampledBox)
{
    // 10 x 5 bent by 0.5 rad: radius 10, centre (10 sin 0.5, -10 cos 0.5),
    // the bottom edge on radius 10, the top edge on radius 15.
    DocObject* o = frame_object(0, 0, 10, 5);
    o->arc_angle = 0.5;
    recompute(&doc, o);
    const double s = std::sin(0.5), c = std::cos(0.5);
    EXPECT_NEAR(o->arc_radius, 10, kEps);
    expect_point(o->arc_centre, 10 * s, -10 * c);
    expect_point(o->handles[6], 0, 0);
    expect_point(o->handles[4], 20 * s, 0);
    expect_point(o->handles[0], 10 * s - 15 * s, -10 * c + 15 * c);
    expect_point(o->handles[1], 10 * s, -10 * c + 15);
    expect_point(o->handles[5], 10 * s, -10 * c + 10);
    // The box of the two arcs: the ends exactly, the top within the
    // half-degree sampling.
    EXPECT_NEAR(o->bbox.left, 10 * s - 15 * s, kEps);
    EXPECT_NEAR(o->bbox.right, 10 * s + 15 * s, kEps);
    EXPECT_NEAR(o->bbox.bottom, 0, kEps);
    EXPECT_NEAR(o->bbox.top, -10 * c + 15, 1e-3);
    EXPECT_LE(o->bbox.top, -10 * c + 15 + kEps);

    // Below the threshold there is no arc.
    o->arc_angle = 0.0005;
    recompute(&doc, o);
    expect_box(o->bbox, 5, 0, 0, 10);
}

TEST_F(FrameTest, ArcAngleOfAnySizeEndsTheSampledBox)
{
    // Adding one sampling step to a huge angle no longer changes it; an
    // angle that is no number compares false both ways.
    const double angles[] = {-4.25e71, 1e17, INFINITY, std::nan("")};
    for (double a : angles) {
        DocObject* o = frame_object(0, 0, 10, 5);
        o->arc_angle = a;
        recompute(&doc, o);                                       // returns
        if (!std::isfinite(a)) expect_box(o->bbox, 5, 0, 0, 10);  // no arc
    }
}

TEST_F(FrameTest, ContourItalicAndPairBoxes)
{
    DocObject* o = frame_object(0, 0, 10, 5);
    o->contour_on = 1;
    const double grows[][6] = {{2, 5, 0, 0, 0, 7.5}, {0, 5, 0, 0, 0, 0}, {2, -3, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 4.5}};
    for (const auto& g : grows) {
        for (int i = 0; i < 5; ++i) o->contour_dist[i] = g[i];
        obj_calc_bbox(&doc, o);
        expect_box(o->bbox, 5 + g[5], -g[5], -g[5], 10 + g[5]);
    }
    // A text widens its box by the italic overhang.
    DocObject* t = obj_create(&doc, OBJ_TEXT);
    t->height = 5;
    t->tail.text.italic_angle = 10;
    t->frame = DRect{5, 0, 0, 10};
    obj_calc_handles(&doc, t, t->frame, t->handles);
    obj_calc_bbox(&doc, t);
    const double a = std::tan(10 * 0.017453292519) * 5;
    expect_box(t->bbox, 5, -a, 0, 10 + a);
    // The hidden side of a pair reports its master's box.
    DocObject* p = frame_object(100, 100, 1, 1);
    p->flags |= OBJF_PATH | OBJF_HIDDEN;
    p->partner = o;
    obj_calc_bbox(&doc, p);
    expect_box(p->bbox, o->bbox.top, o->bbox.left, o->bbox.bottom, o->bbox.right, 0);
    EXPECT_EQ(0, std::memcmp(p->screen_rect, o->screen_rect, sizeof(o->screen_rect)));
}

TEST_F(FrameTest, HandleSizeFollowsTheScreenWidth)
{
    const int table[][2] = {{640, 2}, {641, 3}, {800, 3}, {801, 4}, {1920, 4}};
    for (const auto& row : table) {
        obj_handles_init(row[0]);
        EXPECT_EQ(obj_handle_size().half_w, row[1]);
        EXPECT_EQ(obj_handle_size().half_h, row[1]);
    }
    obj_handles_init(1024);
    RCT r;
    obj_handle_rect(0, 100, 50, &r);
    EXPECT_EQ(r.left, 96);
    EXPECT_EQ(r.right, 105);
    EXPECT_EQ(r.top, 46);
    EXPECT_EQ(r.bottom, 55);
    obj_handle_rect(4, 100, 50, &r);
    EXPECT_EQ(r.left, 95);
    EXPECT_EQ(r.right, 104);
    EXPECT_EQ(r.top, 45);
    EXPECT_EQ(r.bottom, 54);
}

TEST_F(FrameTest, PointInFrameOfARotatedQuadrilateral)
{
    DocObject* o = frame_object(0, 0, 10, 5, 45);
    // Inside near the reference corner, outside beyond the rotated edges.
    EXPECT_EQ(obj_point_in_frame(2, 0, o->handles), 1);
    EXPECT_EQ(obj_point_in_frame(4, -1, o->handles), 1);
    EXPECT_EQ(obj_point_in_frame(1, 3, o->handles), 0);  // below the bottom edge
    EXPECT_EQ(obj_point_in_frame(8, -3, o->handles), 0);
    EXPECT_EQ(obj_point_in_frame(-1, 0, o->handles), 0);
}

TEST_F(FrameTest, HitTestFindsHandlesInsideAndShowsTheCursor)
{
    RCT rct{0, 0, 600, 900};
    WINDOW win = xvt_win_create(W_DOC, &rct, "Dokument", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
    ASSERT_NE(win, NULL_WIN);
    doc.window = win;
    doc.tool = 1;
    DocObject* o = frame_object(20, 20, 40, 20);
    sel_add(&doc, o, 1, 0);
    auto point_at = [&](short h, short v) {
        doc.pointer_h = h;
        doc.pointer_v = v;
        doc.pointer.x = (h - doc.view.client_rect.left) / doc.view.scale_x;
        doc.pointer.y = (doc.view.client_rect.bottom - v) / doc.view.scale_y;
    };
    // 40 x 20 at (20, 20): pixels 40..120 by 520..560. Handle 6 at (40, 560);
    // its square reaches one pixel further to the right and up.
    struct Hit {
        short h, v;
        int32_t want;
        int cursor;
    };
    const Hit hits[] = {
        {40, 560, 6, 152},  {45, 555, 6, 152}, {46, 555, 8, 0},    {80, 540, 8, 0},
        {120, 540, 3, 153}, {80, 520, 1, 154}, {120, 520, 2, 152}, {10, 10, -1, 0},
    };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(std::to_string(hit.h) + "," + std::to_string(hit.v));
        point_at(hit.h, hit.v);
        EXPECT_EQ(obj_hit_handle(&doc, 0), hit.want);
        EXPECT_EQ(doc.hit_handle, hit.want);
        if (hit.cursor) {
            EXPECT_EQ(xvt_win_get_cursor(win), hit.cursor);
        }
    }
    // Rotated by 90 degrees, handle 4 moves to world (20, 60).
    o->rotation = 90;
    recompute(&doc, o);
    point_at(40, 480);
    EXPECT_EQ(obj_hit_handle(&doc, 0), 4);
    // A locked object has no handles to hit.
    o->flags |= OBJF_LOCKED;
    point_at(40, 560);
    EXPECT_EQ(obj_hit_handle(&doc, 0), -1);
    // With make_current the object hit becomes current.
    o->flags &= ~static_cast<uint32_t>(OBJF_LOCKED);
    DocObject* other = frame_object(200, 50, 10, 10);
    sel_add(&doc, other, 1, 0);
    point_at(400, 500);  // world (200, 50): handle 6 of the other
    EXPECT_EQ(obj_hit_handle(&doc, 1), 6);
    EXPECT_EQ(doc.current_object, other);
    sel_clear(&doc, 0);
    EXPECT_EQ(obj_hit_handle(&doc, 0), -1);
    doc.window = nullptr;
    xvt_vobj_destroy(win);
}

// ---------------------------------------------------------------------------
// Drawing dispatch.

struct Seen {
    uint32_t code;
    DocObject* obj;
    int32_t mode;
    void* collector;
    uint32_t print_flags;
};
std::vector<Seen> g_seen;
int g_answer_begin = 0;
int g_set_postscript_bit = 0;

int record_draw(uint32_t code, void* data, intptr_t)
{
    if (code != EV_PLOT_OBJECT_BEGIN && code != EV_PLOT_OBJECT_END && code != EV_PRINT_OBJECT_BEGIN &&
        code != EV_PRINT_OBJECT_END)
        return 0;
    auto* rec = static_cast<DrawEventRecord*>(data);
    EXPECT_EQ(rec->tag, 0x4705);
    EXPECT_EQ(rec->size, static_cast<int32_t>(sizeof(DrawEventRecord)));
    if (code == EV_PRINT_OBJECT_BEGIN && g_set_postscript_bit) rec->mode |= 0x4;
    g_seen.push_back({code, rec->obj, rec->mode, rec->collector, prn_job().record ? prn_job().record->flags : 0u});
    return (code == EV_PLOT_OBJECT_BEGIN || code == EV_PRINT_OBJECT_BEGIN) ? g_answer_begin : 0;
}

int record_before(DocContext*, DocObject* obj, int when)
{
    g_seen.push_back({0xB0, obj, when, nullptr, 0});
    return 0;
}

std::vector<PathPoint> g_pen;
void pen_move(DocContext*, const PathPoint* p)
{
    g_pen.push_back(*p);
}
void pen_draw(DocContext*, const PathPoint* p)
{
    g_pen.push_back(*p);
}

class DrawTest : public FrameTest {
  protected:
    BusSubscriber* sub = nullptr;
    PrintRecord print_record{};
    void SetUp() override
    {
        FrameTest::SetUp();
        g_seen.clear();
        g_pen.clear();
        g_answer_begin = 0;
        g_set_postscript_bit = 0;
        print_record = PrintRecord{};
        prn_job().active = 0;
        prn_job().record = nullptr;
        sub = bus_subscribe(record_draw, MSG_CLASS_OBJECT, 50, 0);
        doc.draw.path_out = record_before;
        doc.draw.move_to = pen_move;
        doc.draw.draw_to = pen_draw;
        doc.update_rect[0] = 0;
        doc.update_rect[1] = 0;
        doc.update_rect[2] = 600;
        doc.update_rect[3] = 900;
    }
    void TearDown() override
    {
        bus_unsubscribe(sub);
        prn_job().active = 0;
        prn_job().record = nullptr;
        FrameTest::TearDown();
    }
    std::vector<uint32_t> codes() const
    {
        std::vector<uint32_t> c;
        for (const Seen& s : g_seen) c.push_back(s.code);
        return c;
    }
};

TEST_F(DrawTest, PlottedObjectIsBracketedByTheEventsAfterTheHook)
{
    DocObject* o = frame_object(0, 0, 10, 5);
    doc.kind = WINKIND_PLOT;
    for (int answer : {0, 1}) {
        g_seen.clear();
        g_answer_begin = answer;
        obj_draw(&doc, o, 0);
        ASSERT_EQ(codes(), (std::vector<uint32_t>{0xB0, EV_PLOT_OBJECT_BEGIN, EV_PLOT_OBJECT_END}));
        EXPECT_EQ(g_seen[0].obj, o);
        EXPECT_EQ(g_seen[0].mode, 1);
        EXPECT_EQ(g_seen[1].obj, o);
        EXPECT_EQ(g_seen[1].mode, 0);
        EXPECT_EQ(g_seen[2].collector, nullptr);
    }
    // Measuring passes skip the hook; 98 and 100 send no events either.
    const std::pair<int, std::vector<uint32_t>> passes[] = {
        {DRAW_MEASURE_GROUP, {}},
        {DRAW_MEASURE_PATH, {EV_PLOT_OBJECT_BEGIN, EV_PLOT_OBJECT_END}},
        {DRAW_MEASURE_EXTENT, {}}};
    for (const auto& [mode, want] : passes) {
        g_seen.clear();
        doc.draw_mode = mode;
        obj_draw(&doc, o, 0);
        EXPECT_EQ(codes(), want) << mode;
    }
}

TEST_F(DrawTest, PrintedObjectCarriesDeviceDataAndThePostScriptRequest)
{
    DocObject* o = frame_object(0, 0, 10, 5);
    doc.kind = WINKIND_PLOT;
    prn_job().active = 1;
    prn_job().record = &print_record;
    int device = 11, brush = 22;
    print_record.device = &device;
    print_record.brush = &brush;
    for (int ps : {0, 1}) {
        g_seen.clear();
        print_record.postscript = static_cast<int16_t>(ps);
        g_set_postscript_bit = 1;
        obj_draw(&doc, o, 0);
        ASSERT_EQ(codes(), (std::vector<uint32_t>{0xB0, EV_PRINT_OBJECT_BEGIN, EV_PRINT_OBJECT_END}));
        EXPECT_EQ(g_seen[1].mode & 3, ps ? 2 : 1);
        // The request holds from the begin to the end event, PostScript only.
        EXPECT_EQ(g_seen[2].print_flags & 0x4, ps ? 0x4u : 0u);
        EXPECT_EQ(print_record.flags & PRF_NO_CLIP, 0u);
    }
}

TEST_F(DrawTest, HiddenObjectsDrawAsFramesOnScreenAndFullyWhenPlotted)
{
    DocObject* o = frame_object(0, 0, 10, 5);
    o->flags |= OBJF_FRAMEONLY;
    obj_draw(&doc, o, 1);
    EXPECT_TRUE(g_seen.empty());
    // The frame outline: 6-0-2-4-6 and the two diagonals.
    const int order[] = {6, 0, 2, 4, 6, 0, 4, 2, 6};
    ASSERT_EQ(g_pen.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(g_pen[i].x, o->handles[order[i]].x);
        EXPECT_EQ(g_pen[i].y, o->handles[order[i]].y);
    }
    EXPECT_EQ(g_pen[0].code, PT_MOVE);
    EXPECT_EQ(g_pen[5].code, PT_MOVE);
    g_pen.clear();
    doc.kind = WINKIND_PLOT;
    obj_draw(&doc, o, 0);
    // Plotted, the frame is its own outline (the rectangle, no diagonals).
    ASSERT_EQ(g_pen.size(), 5u);
    EXPECT_EQ(g_pen[0].code, PT_MOVE);
    for (size_t i = 1; i < g_pen.size(); ++i) EXPECT_NE(g_pen[i].code, PT_MOVE);
    EXPECT_EQ(g_pen[0].x, g_pen[4].x);
    EXPECT_EQ(g_pen[0].y, g_pen[4].y);
    const std::vector<uint32_t> seen = codes();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], 0xB0u);
    EXPECT_EQ(seen[1], EV_PLOT_OBJECT_BEGIN);
    EXPECT_EQ(seen.back(), EV_PLOT_OBJECT_END);
    // OBJF_HIDDEN (the partner of a pair) is never drawn.
    g_seen.clear();
    o->flags |= OBJF_HIDDEN;
    obj_draw(&doc, o, 1);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(DrawTest, ScreenDrawingSkipsObjectsOutsideTheUpdateArea)
{
    DocObject* o = frame_object(0, 0, 10, 5);
    doc.update_rect[0] = 0;
    doc.update_rect[1] = 300;
    doc.update_rect[2] = 100;
    doc.update_rect[3] = 400;
    obj_draw(&doc, o, 0);
    EXPECT_TRUE(g_seen.empty());
    obj_draw(&doc, o, 1);
    ASSERT_EQ(codes(), (std::vector<uint32_t>{0xB0}));
    // The hook is told about the partner a pair master draws.
    DocObject* partner = frame_object(1, 1, 1, 1);
    o->flags |= OBJF_ONPATH;
    o->partner = partner;
    g_seen.clear();
    obj_draw(&doc, o, 1);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].obj, partner);
    o->flags &= ~static_cast<uint32_t>(OBJF_ONPATH);
    o->partner = nullptr;
}

TEST_F(DrawTest, SelectionBoxIsTheUnionOfTheSelectedBoxes)
{
    DRect box;
    EXPECT_EQ(obj_selection_bbox(&doc, &box), 0);
    DocObject* a = frame_object(0, 0, 10, 5);
    DocObject* b = frame_object(20, -3, 4, 4, 90);
    sel_add(&doc, a, 1, 0);
    sel_add(&doc, b, 0, 0);
    EXPECT_EQ(obj_selection_bbox(&doc, &box), 1);
    expect_box(box, 5, 0, -3, 20);
}

}  // namespace
