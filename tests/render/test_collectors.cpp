// The plotter, device and export collectors: what reaches the drivers and
// callbacks, in which colour, and what subscribers of their events may
// replace.
#include "render_fixture.h"

#include "geometry/plane.h"
#include "geometry/spline.h"
#include "plot/plot.h"
#include "plot/plotwin.h"
#include "render/out_collect.h"
#include "render/prnrec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

using namespace render_test;

namespace {

// Most tests paint an object of coloured layers through a DocContext whose output kind and point
// sinks select one collector, then check what that collector holds, what reached path_out and
// which bus events went out. The callbacks have no user pointer, so they report through globals
// that the fixture's SetUp clears. The walk tests skip painting and run a hand-made container
// through an ExportDriver that writes each call as a string. Collectors keep paths between
// objects, so tests that count live layers or pools shut the collector down first.
void to_plot(DocContext* d, const PathPoint* p)
{
    out_plot_add_point(d, p);
}

// Fits out_dc_add_point to the sink signature. One function serves as both move_to and draw_to
// because the point's own code tells a move from a line.
void to_dc(DocContext* d, const PathPoint* p)
{
    out_dc_add_point(d, p);
}

// One call of path_out. The values are copied at the call because the object's colour is changed
// for each layer and put back afterwards.
struct PathOut {
    DocObject* obj;
    uint32_t colour;  // the object's drawing colour at the call
    // Taken from the object's color field, while colour is worked out from color_spec; the device
    // test checks that both follow the layer.
    uint32_t display;
    int current_points;  // points of the device collector's current layer, -1 for none
};
std::vector<PathOut> g_path_out;
int g_after = 0;

int record_path_out(DocContext*, DocObject* obj, int pen)
{
    EXPECT_EQ(pen, 1);
    uint32_t colour = 0;
    if (obj) {
        int32_t rgb = 0;
        col_spec_to_rgb(&obj->color_spec, &rgb);
        colour = uint32_t(rgb);
    }
    // Asks the device collector whatever the output is, so current_points means something in the
    // device tests only.
    PathLayer* current = out_dc_current_layer();
    g_path_out.push_back(
        {obj, colour, obj ? obj->color : 0, current ? layr_query(current, LAYRQ_POINTS, nullptr) : -1});
    return 0;
}

int record_after(DocContext*, DocObject*)
{
    ++g_after;
    return 0;
}

// Replaces the second layer a plotter event names.
PathLayer* g_replacement = nullptr;
int g_begun = 0;
int replace_second(uint32_t code, void* data, intptr_t)
{
    // The class also brings end, ready and hatch events. Counting the begin events alone makes the
    // second count the second layer.
    if (code != EV_PLOT_PATH_BEGIN) return 0;
    auto* rec = static_cast<OutputEventRecord*>(data);
    // The collector reads the layer back from the record after the event, and its container then
    // owns the replacement.
    if (++g_begun == 2) rec->layer = g_replacement;
    return 0;
}

class CollectorTest : public RenderTest {
  protected:
    void SetUp() override
    {
        // Must come first: the base installs the default callbacks and the document kind, which
        // would overwrite the settings below.
        RenderTest::SetUp();
        g_path_out.clear();
        g_after = 0;
        g_begun = 0;
        doc.kind = WINKIND_PLOT;
        doc.draw.path_out = record_path_out;
        doc.draw.after_path = record_after;
    }
    void TearDown() override
    {
        // The plot and print jobs are global and outlive the test. The print record in particular
        // is a local of the test body, already gone when this runs, so the pointer to it must not
        // stay.
        plot_job().window.hatch_fill = 0;
        prn_job().record = nullptr;
        RenderTest::TearDown();
    }
    static PathLayer* layer_at(OutlineContainer* c, int i)
    {
        // Stays null if no layer is delivered. The layer still belongs to the container, so
        // callers must not free it.
        PathLayer* l = nullptr;
        cnta_get_layer(c, i, &l);
        return l;
    }
};

// Two colour layers: red with a square, blue with a line.
OutlineContainer* two_colours()
{
    // The repeated first corner closes the square, so the red layer has 5 points and the blue one
    // 2; the device test relies on these counts. The container goes to a TestObject, which frees
    // it.
    return make_container({make_layer({make_pool({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})}, 0xFF0000),
                           make_layer({make_pool({{20, 0}, {30, 5}})}, 0x0000FF)});
}

TEST_F(CollectorTest, EachPlotterLayerGoesOutInItsColourBetweenItsEvents)
{
    doc.output_kind = OUT_PLOTTER;
    doc.draw.move_to = to_plot;
    doc.draw.draw_to = to_plot;
    // Green occurs in neither layer, so a colour that was not put back would show.
    TestObject o(two_colours(), 0x00FF00);
    record(MSG_CLASS_PLOT);
    paint(&doc, o.obj);
    // The object's own (empty) layer is dropped; two layers remain.
    OutlineContainer* sent = out_plot_paths();
    ASSERT_NE(sent, nullptr);
    ASSERT_EQ(cnta_query(sent, CNTAQ_LAYERS, nullptr), 2);
    ASSERT_EQ(g_path_out.size(), 2u);
    EXPECT_EQ(g_path_out[0].colour, 0xFF0000u);
    EXPECT_EQ(g_path_out[1].colour, 0x0000FFu);
    // For 0x00FF00 the fields c and m read 0 and 255, its red and green parts.
    EXPECT_EQ(int32_t(o.obj->color_spec.c), 0) << "the object's colour is back";
    EXPECT_EQ(int32_t(o.obj->color_spec.m), 255);
    std::vector<uint32_t> codes;
    for (const Seen& s : seen) codes.push_back(s.code);
    // Begin and end enclose each layer in turn, and the ready event follows once, after the last
    // layer.
    EXPECT_EQ(codes, (std::vector<uint32_t>{EV_PLOT_PATH_BEGIN, EV_PLOT_PATH_END, EV_PLOT_PATH_BEGIN, EV_PLOT_PATH_END,
                                            EV_PLOT_PATHS_READY}));
    EXPECT_EQ(seen[0].what, layer_at(sent, 0));
    EXPECT_EQ(g_after, 1) << "after_path once after the object";
}

TEST_F(CollectorTest, ASubscribersLayerIsSentAndKeptInPlaceOfTheOneItReplaced)
{
    doc.output_kind = OUT_PLOTTER;
    doc.draw.move_to = to_plot;
    doc.draw.draw_to = to_plot;
    // Made before layers_before is taken, so it is part of that count. It is not freed here, as
    // the collector takes it over.
    g_replacement = make_layer({make_pool({{5, 5}, {6, 6}})}, 0x123456);
    BusSubscriber* s = bus_subscribe(replace_second, MSG_CLASS_PLOT, 100, 0);
    record(MSG_CLASS_PLOT);
    TestObject o(two_colours());
    const int layers_before = live_layers();
    paint(&doc, o.obj);
    // TearDown unsubscribes only the recorder, so this subscription must be ended here.
    bus_unsubscribe(s);
    OutlineContainer* sent = out_plot_paths();
    ASSERT_EQ(cnta_query(sent, CNTAQ_LAYERS, nullptr), 2);
    EXPECT_NE(layer_at(sent, 0), g_replacement);
    EXPECT_EQ(layer_at(sent, 1), g_replacement) << "no other layer moved";
    // The end event of the second layer names the replacement.
    ASSERT_GE(seen.size(), 4u);
    // Two events for each layer put the second layer's end at index 3.
    EXPECT_EQ(seen[3].code, EV_PLOT_PATH_END);
    EXPECT_EQ(seen[3].what, g_replacement);
    out_plot_clear();
    // The collector keeps an emptied layer for the next object until it ends.
    out_plot_exit();
    // TearDown calls out_plot_exit again, so the collector is brought back up first.
    ASSERT_EQ(out_plot_init(), 0);
    // The count before held the object's two layers and the replacement. Only the object's two are
    // left now; had the replaced layer, made during paint, stayed alive, the result would equal
    // layers_before.
    EXPECT_EQ(live_layers(), layers_before - 1) << "the replaced layer was freed with its container";
}

// The plotter collector keeps the emptied container and paths of an object
// for the next one: the next object starts as on a new container, gets its
// points alone, and nothing is held beyond a few spares.
TEST_F(CollectorTest, TheNextObjectStartsOnTheKeptPathsAsOnNewOnes)
{
    doc.output_kind = OUT_PLOTTER;
    doc.draw.move_to = to_plot;
    doc.draw.draw_to = to_plot;
    // Taken before the object exists, so that the final counts can be compared with its two pools
    // and two layers.
    const int pools_before = live_pools(), layers_before = live_layers();
    TestObject first(two_colours());
    paint(&doc, first.obj);
    OutlineContainer* used = out_plot_paths();
    ASSERT_NE(used, nullptr);
    // Marks the container and its first layer, so that the zeros checked below prove a reset and
    // not merely an untouched field.
    cnta_set_user(used, 77);
    layr_set_user(layer_at(used, 0), 5);
    out_plot_clear();

    const ColorSpec colour = out_default_colour();
    // Starts the next object by hand. It must find one empty layer, although the last object left
    // two filled ones.
    ASSERT_EQ(out_plot_new_paths(), 0);
    OutlineContainer* next = out_plot_paths();
    EXPECT_EQ(next, used) << "the container is kept";
    ASSERT_EQ(cnta_query(next, CNTAQ_LAYERS, nullptr), 1);
    EXPECT_EQ(cnta_query(next, CNTAQ_POINTS, nullptr), 0);
    EXPECT_EQ(next->type, 0);
    EXPECT_EQ(next->attribute, 1);
    EXPECT_EQ(next->user, 0);
    PathLayer* layer = layer_at(next, 0);
    EXPECT_EQ(layer->user, 0);
    EXPECT_EQ(layer->flags, LAYRF_BBOX_STALE);
    EXPECT_EQ(std::memcmp(&layer->colour, &colour, sizeof colour), 0);
    const DRect empty = drect_empty();
    EXPECT_EQ(std::memcmp(&layer->aux_box, &empty, sizeof empty), 0);

    // Each move opens a new path, so the four points become two pools of two: pool i holds pts[2 *
    // i] and pts[2 * i + 1].
    const PathPoint pts[] = {{PT_MOVE, 1, 2}, {PT_LINE, 3, 4}, {PT_MOVE, 5, 6}, {PT_LINE, 7, 9}};
    for (const PathPoint& p : pts) out_plot_add_point(&doc, &p);
    ASSERT_EQ(layr_pool_count(layer), 2);
    for (int i = 0; i < 2; ++i) {
        PointPool* pool = layr_pool(layer, i);
        ASSERT_EQ(pool_query(pool, POOLQ_COUNT, nullptr), 2);
        EXPECT_EQ(pool_points(pool)[1].x, pts[2 * i + 1].x);
        DRect box{};
        pool_query(pool, POOLQ_BBOX, &box);
        // For i = 0 the box runs from (1,2) to (3,4), so left is 1 and top, the larger y, is 4. A
        // box kept from the red square would give 0 and 10.
        EXPECT_EQ(box.left, pts[2 * i].x) << "the box of the kept path starts afresh";
        EXPECT_EQ(box.top, pts[2 * i + 1].y);
    }
    out_plot_clear();
    // Clearing keeps spares for the next object; only the exit gives them up, so the counts must
    // wait for it.
    out_plot_exit();
    ASSERT_EQ(out_plot_init(), 0);
    EXPECT_EQ(live_pools(), pools_before + 2) << "the object's own paths only";
    EXPECT_EQ(live_layers(), layers_before + 2);
}

TEST_F(CollectorTest, TheHatchPassSendsTheLayersAgain)
{
    doc.output_kind = OUT_PLOTTER;
    doc.draw.move_to = to_plot;
    doc.draw.draw_to = to_plot;
    // A setting of the global plot job, put back by TearDown.
    plot_job().window.hatch_fill = 1;
    record(MSG_CLASS_PLOT);
    TestObject o(two_colours());
    paint(&doc, o.obj);
    std::vector<uint32_t> codes;
    // Drops the events of the single layers, which leaves the order of the passes.
    for (const Seen& s : seen)
        if (s.code != EV_PLOT_PATH_BEGIN && s.code != EV_PLOT_PATH_END) codes.push_back(s.code);
    EXPECT_EQ(codes, (std::vector<uint32_t>{EV_PLOT_PATHS_READY, EV_PLOT_HATCH_BEGIN, EV_PLOT_HATCH_END}));
    // Two layers, each sent once in the normal pass and once in the hatch pass.
    EXPECT_EQ(g_path_out.size(), 4u);
}

// The device collector's events, with a subscriber that may hand another
// container.
OutlineContainer* g_other = nullptr;
int swap_container(uint32_t code, void* data, intptr_t)
{
    // The cast comes before the code is known, but rec is read only once the code has proved to be
    // EV_DC_PATHS_BEGIN.
    auto* rec = static_cast<DrawEventRecord*>(data);
    if (code == EV_DC_PATHS_BEGIN && g_other) {
        OutlineContainer* mine = static_cast<OutlineContainer*>(rec->collector);
        rec->collector = g_other;
        // Ownership changes hands both ways. As g_other is non-null again, a second begin event
        // would swap the containers back.
        g_other = mine;  // the subscriber keeps what it replaced
    }
    return 0;
}

TEST_F(CollectorTest, DeviceLayersReachPathOutAsTheCurrentLayerInTheirColour)
{
    doc.output_kind = OUT_DEVICE;
    doc.draw.move_to = to_dc;
    doc.draw.draw_to = to_dc;
    int device = 0;
    // A zeroed record leaves postscript at 0. Device only has to point somewhere, and the address
    // of a local int will do.
    PrintRecord printer{};
    printer.device = &device;
    prn_job().record = &printer;
    record(MSG_CLASS_OBJECT);
    TestObject o(two_colours(), 0x00FF00);
    o.obj->color = 0x00FF00;
    paint(&doc, o.obj);
    ASSERT_EQ(g_path_out.size(), 2u) << "the empty object layer is skipped";
    EXPECT_EQ(g_path_out[0].colour, 0xFF0000u);
    EXPECT_EQ(g_path_out[0].display, 0xFF0000u);
    EXPECT_EQ(g_path_out[1].display, 0x0000FFu);
    // The current layer is already set when path_out runs: 5 points for the closed square, 2 for
    // the line.
    EXPECT_EQ(g_path_out[0].current_points, 5);
    EXPECT_EQ(g_path_out[1].current_points, 2);
    EXPECT_EQ(o.obj->color, 0x00FF00u);
    // The plotter test gets a single call for the whole object; here there is one for each layer.
    EXPECT_EQ(g_after, 2) << "after each layer";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, EV_DC_PATHS_BEGIN);
    EXPECT_EQ(seen[1].code, EV_DC_PATHS_END);
    // The plotter's container, by contrast, can still be read after paint.
    EXPECT_EQ(out_dc_paths(), nullptr) << "the container is freed";

    // Without after_path for the job, and with a container handed in.
    g_path_out.clear();
    g_after = 0;
    // A single layer in a colour the object does not use, so one call in cyan proves that the
    // container handed in was drawn and not the collected one.
    g_other = make_container({make_layer({make_pool({{1, 1}, {2, 2}, {3, 1}})}, 0x00FFFF)});
    BusSubscriber* s = bus_subscribe(swap_container, MSG_CLASS_OBJECT, 100, 0);
    // The flag suppresses after_path for this paint alone; the callback itself stays installed.
    paint(&doc, o.obj, OJF_NO_AFTER_PATH);
    bus_unsubscribe(s);
    ASSERT_EQ(g_path_out.size(), 1u);
    EXPECT_EQ(g_path_out[0].colour, 0x00FFFFu);
    EXPECT_EQ(g_after, 0);
    cnta_free(g_other);  // the collector's own, kept by the subscriber
    // The pointer is global, so a later swap must not find the freed container in it.
    g_other = nullptr;
}

TEST_F(CollectorTest, PostScriptDevicesGetNoDeviceEvents)
{
    doc.output_kind = OUT_DEVICE;
    doc.draw.move_to = to_dc;
    doc.draw.draw_to = to_dc;
    PrintRecord printer{};
    // The counterpart of the device test: the flag silences the begin and end events, while both
    // layers still reach path_out.
    printer.postscript = 1;
    prn_job().record = &printer;
    record(MSG_CLASS_OBJECT);
    TestObject o(two_colours());
    paint(&doc, o.obj);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(g_path_out.size(), 2u);
}

TEST_F(CollectorTest, CollectorsRefuseWhatTheyCannotHold)
{
    EXPECT_EQ(out_screen_add_layer(nullptr), -10);
    // Makes sure that the plotter collector holds no container, which is the case the next call is
    // about.
    out_plot_clear();
    PathLayer* l = layr_new(1);
    EXPECT_EQ(out_plot_add_layer(l), -30) << "no container";
    // A refused layer stays with the caller.
    layr_free(l);
    EXPECT_EQ(out_export_set_driver(nullptr), -10);
    EXPECT_EQ(out_export_walk(nullptr, nullptr), -10);
    OutlineContainer* c = cnta_new(1);
    // With a container given, the missing driver gets a code of its own, so the two arguments can
    // be told apart.
    EXPECT_EQ(out_export_walk(c, nullptr), -20);
    cnta_free(c);
    // A screen job's prepared container is taken over; points need a layer.
    OutlineJob job{};
    // Not freed here, since out_screen_begin takes it over: the collector works on this very
    // container, not on a copy.
    job.layers = cnta_new(1);
    TestObject o(nullptr);
    ASSERT_EQ(out_screen_begin(&doc, o.obj, &job), 0);
    EXPECT_EQ(out_screen_paths(), job.layers);
    const PathPoint p{PT_MOVE, 1, 1};
    // The container has no layer yet, so the point has nowhere to go. The same point is accepted
    // as soon as a layer has been added.
    EXPECT_EQ(out_screen_add_point(&doc, &p), -20);
    PathLayer* colour = layr_new(1);
    // Reaches the screen collector because the base SetUp sets the output kind to OUT_SCREEN. The
    // layer becomes the current one and belongs to the container, so it is not freed here.
    EXPECT_EQ(draw_outline_add_layer(&doc, colour), 0);
    EXPECT_EQ(out_screen_add_point(&doc, &p), 0);
    EXPECT_EQ(out_screen_current_layer(), colour);
}

// ------------------------------------------------------------ export walk

struct Recorder {
    std::vector<std::string> calls;
    int live_at_end_path = 0;
};

// A number as the recorder writes it: 12 digits, tiny values as 0.
std::string num(double v)
{
    std::ostringstream s;
    s.precision(12);
    // Rounding leftovers such as 1e-16, and a negative zero, would otherwise print differently
    // from the 0 in the expected strings.
    s << (std::fabs(v) < 1e-9 ? 0.0 : v);
    return s.str();
}

std::string xy(const PathPoint* p)
{
    return num(p->x) + "," + num(p->y);
}

// The knots of every curve call.
std::vector<std::vector<std::pair<double, double>>> g_runs;

// Builds a driver whose calls go to r, which must outlive the walk. A callback that is not asked
// for stays null, and the walk then delivers that kind of curve as lines. The lambdas capture
// nothing, as they must become plain function pointers, so r travels in user. The first letter of
// a string tells the call.
ExportDriver recording_driver(Recorder* r, bool arc, bool circle, bool curve)
{
    ExportDriver d{};
    d.user = r;
    d.begin_object = [](DocContext*, void* u, OutlineContainer*) { static_cast<Recorder*>(u)->calls.push_back("BO"); };
    d.end_object = [](DocContext*, void* u, OutlineContainer*) { static_cast<Recorder*>(u)->calls.push_back("EO"); };
    d.begin_layer = [](DocContext*, void* u, PathLayer*) { static_cast<Recorder*>(u)->calls.push_back("BL"); };
    d.end_layer = [](DocContext*, void* u, PathLayer*) { static_cast<Recorder*>(u)->calls.push_back("EL"); };
    d.begin_path = [](DocContext*, void* u, PointPool*) { static_cast<Recorder*>(u)->calls.push_back("BP"); };
    d.end_path = [](DocContext*, void* u, PointPool* p) {
        auto* rec = static_cast<Recorder*>(u);
        rec->calls.push_back("EP");
        rec->live_at_end_path = pool_query(p, POOLQ_COUNT, nullptr);
    };
    d.move_to = [](DocContext*, void* u, const PathPoint* p) {
        static_cast<Recorder*>(u)->calls.push_back("M" + xy(p));
    };
    d.line_to = [](DocContext*, void* u, const PathPoint* p) {
        static_cast<Recorder*>(u)->calls.push_back("L" + xy(p));
    };
    if (arc)
        d.arc = [](DocContext*, void* u, const ArcInfo* a) {
            std::ostringstream s;
            s << "A" << num(a->centre_x) << "," << num(a->centre_y) << "r" << num(a->radius);
            static_cast<Recorder*>(u)->calls.push_back(s.str());
        };
    if (circle)
        d.circle = [](DocContext*, void* u, const ArcInfo* a) {
            std::ostringstream s;
            s << "C" << num(a->centre_x) << "," << num(a->centre_y) << "r" << num(a->radius);
            static_cast<Recorder*>(u)->calls.push_back(s.str());
        };
    if (curve)
        d.curve = [](DocContext*, void* u, int first, int last, int closed, int ends, double* w) {
            std::ostringstream s;
            // The index range comes first, then c for a closed run and e for one that ends its
            // path, so S2-5e is an open run from 2 to 5 that ends the path.
            s << "S" << first << "-" << last << (closed ? "c" : "") << (ends ? "e" : "");
            g_runs.emplace_back();
            // The range includes last. Both coordinates lie in the one array w, x from SPLINE_X
            // and y from SPLINE_Y, under the same index.
            for (int i = first; i <= last; ++i) {
                s << " " << num(w[SPLINE_X + i]) << "," << num(w[SPLINE_Y + i]);
                // Keeps the numbers unrounded, so that the ends of neighbouring pieces can be
                // compared exactly.
                g_runs.back().emplace_back(w[SPLINE_X + i], w[SPLINE_Y + i]);
            }
            static_cast<Recorder*>(u)->calls.push_back(s.str());
        };
    return d;
}

// A container of one layer: a line, an arc, a circle and a spline run.
OutlineContainer* walk_fixture()
{
    // A half circle from (-5,0) over (0,5) to (5,0), so the walk must work out the centre (0,0)
    // and the radius 5.
    PointPool* arc = pool_new(3);
    for (const PathPoint& p : {PathPoint{PT_MOVE, -5, 0}, PathPoint{PT_ARC_MID, 0, 5}, PathPoint{PT_LINE, 5, 0}})
        pool_append_point(arc, &p);
    // The first PT_CIRCLE point is the centre (10,1), the second carries the radius 3 in its x.
    // The path starts and ends at (7,1), which is 3 left of the centre.
    PointPool* circle = pool_new(4);
    for (const PathPoint& p :
         {PathPoint{PT_MOVE, 7, 1}, PathPoint{PT_CIRCLE, 10, 1}, PathPoint{PT_CIRCLE, 3, 0}, PathPoint{PT_LINE, 7, 1}})
        pool_append_point(circle, &p);
    // The move and the closing line count as knots too, so this run has four.
    PointPool* run = pool_new(4);
    for (const PathPoint& p :
         {PathPoint{PT_MOVE, 0, 0}, PathPoint{PT_SPLINE, 1, 1}, PathPoint{PT_SPLINE, 2, 0}, PathPoint{PT_LINE, 3, 1}})
        pool_append_point(run, &p);
    return make_container({make_layer({make_pool({{0, 0}, {1, 2}}), arc, circle, run}, 0)});
}

TEST_F(CollectorTest, TheWalkHandsEachKindOfCurveToItsCallback)
{
    Recorder r;
    ExportDriver d = recording_driver(&r, true, true, true);
    OutlineContainer* c = walk_fixture();
    // Counted after the fixture is built, so a difference can come only from the walk.
    const int before = live_pools();
    ASSERT_EQ(out_export_walk(c, &d), 0);
    EXPECT_EQ(live_pools(), before) << "flattened paths are freed after end_path";
    // No line follows an arc, a circle or a curve: the callback covers the end point as well. The
    // four knots of the run fill the indices 2 to 5.
    const std::vector<std::string> want{"BO",
                                        "BL",
                                        "BP",
                                        "M0,0",
                                        "L1,2",
                                        "EP",
                                        "BP",
                                        "M-5,0",
                                        "A0,0r5",
                                        "EP",
                                        "BP",
                                        "M7,1",
                                        "C10,1r3",
                                        "EP",
                                        "BP",
                                        "M0,0",
                                        "S2-5e 0,0 1,1 2,0 3,1",
                                        "EP",
                                        "EL",
                                        "EO"};
    EXPECT_EQ(r.calls, want);
    cnta_free(c);
}

TEST_F(CollectorTest, AWriterWithoutArcCircleOrCurveGetsThemAsLines)
{
    Recorder r;
    ExportDriver d = recording_driver(&r, false, false, false);
    OutlineContainer* c = walk_fixture();
    const int before = live_pools();
    ASSERT_EQ(out_export_walk(c, &d), 0);
    EXPECT_EQ(live_pools(), before);
    // Every path arrives as a move and lines, none lost.
    int paths = 0, lines = 0;
    for (const std::string& s : r.calls) {
        EXPECT_NE(s[0], 'A');
        EXPECT_NE(s[0], 'C');
        EXPECT_NE(s[0], 'S');
        paths += s[0] == 'M';
        lines += s[0] == 'L';
    }
    EXPECT_EQ(paths, 4);
    // One line from the straight path, and together more than 8 for the arc, 8 for the circle and
    // 3 for the run.
    EXPECT_GT(lines, 1 + 8 + 8 + 3) << "arc, circle and run were flattened";
    // The half circle's lines stay on it and end at its end.
    const auto m = std::find(r.calls.begin(), r.calls.end(), "M-5,0");
    ASSERT_NE(m, r.calls.end());
    auto it = m + 1;
    for (; it != r.calls.end() && (*it)[0] == 'L'; ++it) {
        double x = 0, y = 0;
        std::sscanf(it->c_str() + 1, "%lf,%lf", &x, &y);
        // The arc's centre is the origin, so the distance of each point from it is the radius. The
        // 12 printed digits are finer than the tolerance.
        EXPECT_NEAR(std::hypot(x, y), 5.0, 1e-9);
    }
    // The loop stops at the first call that is not a line, so the entry before it is the arc's
    // last one.
    EXPECT_EQ(*(it - 1), "L5,0");
    cnta_free(c);
}

TEST_F(CollectorTest, ALongRunIsHandedOverInPiecesThatMeet)
{
    Recorder r;
    ExportDriver d = recording_driver(&r, true, true, true);
    d.flatten.flags = FLAT_KNOT_CODES;  // the knots come back as one run
    // Room for 2100 points; 2001 go in: the move, 1999 spline knots and the final line. That is
    // more than one curve call can carry.
    PointPool* run = pool_new(2100);
    const PathPoint m{PT_MOVE, 0, 0};
    pool_append_point(run, &m);
    for (int i = 1; i < 2000; ++i) {
        // The y alternates between 0 and 1, so no three neighbouring knots lie on a straight line.
        const PathPoint p{PT_SPLINE, double(i), double(i % 2)};
        pool_append_point(run, &p);
    }
    const PathPoint end{PT_LINE, 2000, 0};
    pool_append_point(run, &end);
    OutlineContainer* c = make_container({make_layer({run}, 0)});
    // SetUp does not clear this global, and earlier walks add to it.
    g_runs.clear();
    ASSERT_EQ(out_export_walk(c, &d), 0);
    std::vector<std::string> runs;
    for (const std::string& s : r.calls)
        if (s[0] == 'S') runs.push_back(s);
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(g_runs.size(), 2u);
    size_t knots = 0;
    for (const auto& k : g_runs) {
        // Knots are stored from SPLINE_FIRST_KNOT on, so this sum is the index of the piece's last
        // knot.
        EXPECT_LE(int(k.size()) + SPLINE_FIRST_KNOT - 1, SPLINE_LAST_KNOT) << "never past the work area";
        knots += k.size();
    }
    EXPECT_EQ(g_runs[0].back(), g_runs[1].front()) << "the pieces meet";
    // The knot where the pieces meet is handed over twice, hence one more than the 2001 points.
    EXPECT_EQ(knots, 2001u + 1u);
    EXPECT_EQ(g_runs[1].back(), std::make_pair(2000.0, 0.0));
    // The e stands right before the space that precedes the first knot, so this search finds the
    // end mark and nothing else.
    EXPECT_EQ(runs[0].find("e "), std::string::npos);
    EXPECT_NE(runs[1].find("e "), std::string::npos) << "the last piece ends the path";
    cnta_free(c);
}

}  // namespace

// A spherized object goes to the plotter with the sphere's mapping: the
// square's corners land where the mapping puts them, its edges are
// interpolated, and the object's own paths stay as they were.
TEST_F(CollectorTest, ASpherizedObjectIsPlottedMapped)
{
    doc.output_kind = OUT_PLOTTER;
    doc.draw.move_to = to_plot;
    doc.draw.draw_to = to_plot;
    TestObject o(make_container({make_layer({make_pool({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}})}, 0xFF0000)}));
    o.obj->sphere = 0x10000 | 80 | (80 << 8);
    // The side of the square, whose centre (15,15) is the middle of the mapping expected below.
    o.obj->sphere_width = o.obj->sphere_height = 30;
    paint(&doc, o.obj);
    OutlineContainer* sent = out_plot_paths();
    ASSERT_NE(sent, nullptr);
    // Gathers the points of all layers and paths, so the corners are found wherever the
    // interpolation has put them.
    std::vector<PathPoint> pts;
    for (int l = 0; l < cnta_layer_count(sent); ++l)
        for (int i = 0; i < layr_pool_count(layer_at(sent, l)); ++i) {
            PointPool* p = layr_pool(layer_at(sent, l), i);
            pts.insert(pts.end(), pool_points(p), pool_points(p) + pool_point_count(p));
        }
    EXPECT_GT(pts.size(), 8u) << "the edges are interpolated";
    const double s = std::sin(0.4 * M_PI), c = std::cos(0.4 * M_PI);
    for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0}) {
            // For the corner (30,30), with c about 0.309 and s about 0.951, this gives 15 + 4.408
            // = 19.408 and 15 + 14.266 = 29.266.
            const double wx = 15 + sx * 15 * c * s, wy = 15 + sy * 15 * s;
            const bool found = std::any_of(pts.begin(), pts.end(), [&](const PathPoint& p) {
                return std::fabs(p.x - wx) < 1e-6 && std::fabs(p.y - wy) < 1e-6;
            });
            EXPECT_TRUE(found) << wx << "," << wy;
        }
    // The outline still has its five points, so the mapping worked on the collected copy.
    EXPECT_EQ(pool_point_count(layr_pool(layer_at(o.obj->outline, 0), 0)), 5);
}

// An object with contour lines, painted to each output: its contour
// replaces the layers of the collector's container, and what the collector
// holds after the object's end names none of the layers or paths that
// went. A point that reaches the output's sink afterwards (a frame drawn
// through the window's sinks, a plot module's own lines) opens a path in
// a layer that is there, or is dropped.
TEST_F(CollectorTest, AfterAContouredObjectTheCollectorHoldsNoLayerThatWent)
{
    // Ties an output kind to its collector's two getters and to the sink that feeds it, so one
    // loop body serves all five outputs.
    struct Kind {
        const char* name;
        uint32_t output;
        PathLayer* (*current)();
        OutlineContainer* (*paths)();
        void (*sink)(DocContext*, const PathPoint*);
    };
    const Kind kinds[] = {
        {"screen", OUT_SCREEN, out_screen_current_layer, out_screen_paths, out_screen_move_to},
        {"capture", OUT_SCREEN | OUT_CAPTURE, out_screen_current_layer, out_screen_paths, out_screen_move_to},
        {"plotter", OUT_PLOTTER, out_plot_current_layer, out_plot_paths, to_plot},
        {"device", OUT_DEVICE, out_dc_current_layer, out_dc_paths, to_dc},
        {"export", OUT_EXPORT, out_export_current_layer, out_export_paths, out_export_move_to},
    };
    doc.view_flags |= VIEW_AUX_CONTOURS;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        doc.output_kind = k.output;
        // Set in every round, because SetUp leaves the plot kind and doc is shared by all rounds.
        doc.kind = (k.output & OUT_PLOTTER) ? WINKIND_PLOT : WINKIND_DOCUMENT;
        doc.draw.move_to = k.sink;
        doc.draw.draw_to = k.sink;
        TestObject o(two_colours());
        o.obj->contour_on = 1;
        o.obj->contour_mode = 1;
        o.obj->contour_dist[0] = 2;
        paint(&doc, o.obj);
        PathLayer* current = k.current();
        OutlineContainer* held = k.paths();
        // A null current layer is allowed after the object's end. If there is one, the container
        // must still hold it.
        if (current) {
            ASSERT_NE(held, nullptr);
            bool there = false;
            // Compares addresses only, so a layer that is gone would be noticed without being
            // read.
            for (int i = 0; i < cnta_layer_count(held); ++i) there = there || cnta_layer(held, i) == current;
            EXPECT_TRUE(there) << "the current layer is one of the container's";
        }
        const PathPoint frame[] = {{PT_MOVE, 0, 0}, {PT_LINE, 5, 0}, {PT_LINE, 5, 5}};
        // Sends points after the object has ended. A collector that still pointed at a replaced
        // layer would write into freed memory here.
        for (const PathPoint& p : frame) k.sink(&doc, &p);
        out_plot_clear();
    }
}
