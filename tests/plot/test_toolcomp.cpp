// Tool compensation and loop direction as a module on the bus: which
// paths are offset (the suspension around hatching, dimensioning and tools
// without compensation), the loops of a grouped object ordered and
// oriented (and reversed), the distance dialog, the label, and the plot
// window's items that printing leaves out.
#include "core/bus.h"
#include "core/msgcodes.h"
#include "geometry/container.h"
#include "geometry/contour.h"
#include "geometry/layer.h"
#include "plot/plotgroup.h"
#include "plot/plotsend.h"
#include "plot/plotwin.h"
#include "plot/toolcomp.h"
#include "render/out.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "plotout_fixture.h"

#include <cmath>
#include <vector>

namespace {

// Drives the tool compensation module through the message bus as a plot job would, and checks what
// it does to paths, menus, panel and label. Event records carry data both ways: the module may
// swap, empty or reorder the paths a record points to, so the tests read the result from the
// record or container after the broadcast. The fixture starts with compensation on at 1 mm and
// loop control off, and the tests change this through the shared state s. Dialog answers are
// queued before the broadcast that opens the dialog.
const char* const HPGL = "CMDLANGUAGE=1\nRESOLUTION=40\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\n";

// Twice the signed area (positive counter-clockwise, y up).
double signed_area(PointPool* p)
{
    const int n = pool_query(p, POOLQ_COUNT, nullptr);
    const PathPoint* q = pool_points(p);
    double a = 0;
    // Sums the cross products of successive points without wrapping round, so the path must repeat
    // its first point at the end. For the counter-clockwise square from 0,0 to 30,30 the four
    // edges give 0 + 900 + 900 + 0 = 1800, twice its area of 900.
    for (int i = 0; i + 1 < n; ++i) a += q[i].x * q[i + 1].y - q[i + 1].x * q[i].y;
    return a;
}

PointPool* square(double x0, double y0, double x1, double y1, bool ccw)
{
    // Both variants start at x0,y0 and end there with a fifth point, which closes the loop; only
    // the way round differs.
    if (ccw)
        return PlotOutTest::path(
            {{PT_MOVE, x0, y0}, {PT_LINE, x1, y0}, {PT_LINE, x1, y1}, {PT_LINE, x0, y1}, {PT_LINE, x0, y0}});
    return PlotOutTest::path(
        {{PT_MOVE, x0, y0}, {PT_LINE, x0, y1}, {PT_LINE, x1, y1}, {PT_LINE, x1, y0}, {PT_LINE, x0, y0}});
}

PathLayer* layer_of(std::initializer_list<PointPool*> pools)
{
    PathLayer* layer = layr_new(int(pools.size()));
    for (PointPool* p : pools) {
        PointPool* q = p;
        // The append call takes the address of a pointer, so it gets a local copy. Callers
        // afterwards free the layer alone, not the pools in it.
        layr_append_pool(layer, &q);
    }
    return layer;
}

// A window with the program's menu bar, which has the output menu.
WINDOW plot_window_of_test()
{
    RCT r{0, 0, 400, 600};
    WINDOW w = xvt_win_create(W_DOC, &r, "Plotten", 9001, NULL_WIN, 0, EM_ALL, nullptr, 0);
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and do not
    // compile in a function that returns one. The caller destroys the window.
    EXPECT_NE(w, NULL_WIN);
    return w;
}

// Fixture that brings up the message module, the document window list and the compensation module
// on top of the plot output fixture. TearDown undoes this in the reverse order, starting with the
// test's own subscriber.
class ToolComp : public PlotOutTest {
  protected:
    void SetUp() override
    {
        PlotOutTest::SetUp();
        ASSERT_EQ(message_initModule(), 0);
        // The document windows are up: the module's menu items reach the menus.
        ASSERT_EQ(docwin_list_init(1280), 0);
        plotter(HPGL);
        ASSERT_EQ(comp_init(), 0);
        s = comp_state();
        ASSERT_NE(s, nullptr);
        s->comp_on = 1;
        s->distance = 1.0;
        counter_ = bus_subscribe(count_paths, MSG_CLASS_PLOT, 1, 0);
        // The count lives in a function-local static and outlasts a test, so it has to be cleared
        // for each one.
        path_events() = 0;
    }
    void TearDown() override
    {
        bus_unsubscribe(counter_);
        comp_exit();
        docwin_list_exit();
        message_cleanupModule();
        // The plot job is shared by the tests; a print mode left at 1 would make the module leave
        // out its menu and panel items in the next test.
        plot_job().print_mode = 0;
        PlotOutTest::TearDown();
    }
    void event(uint32_t code)
    {
        // For events that only mark a point in the job: the record names the context but carries
        // no layer.
        OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), &ctx, 0, nullptr, 0};
        bus_broadcast(code, &rec, 0);
    }
    // A 10 mm square sent between the path events as the plotter
    // collector sends it: the width of what arrives (12 when offset).
    double sent_width()
    {
        PathLayer* layer = layer_of({square(0, 0, 10, 10, false)});
        OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), &ctx, 0, layer, 0};
        bus_broadcast(EV_PLOT_PATH_BEGIN, &rec, 0);
        bus_broadcast(EV_PLOT_PATH_END, &rec, 0);
        DRect box{};
        // The box is computed afresh before it is queried, because the layer in the record may now
        // be another one. With a distance of 1 mm the square grows on both sides: 1 + 10 + 1 = 12.
        layr_update_bbox(rec.layer);
        layr_query(rec.layer, LAYRQ_BBOX, &box);
        // If the module put its own layer in the record, there are two layers to free; if not,
        // both pointers are the same and a second free would release it twice.
        if (rec.layer != layer) layr_free(layer);
        layr_free(rec.layer);
        return box.right - box.left;
    }
    static int& path_events()
    {
        static int n = 0;
        return n;
    }
    // Static, since the bus takes a plain function without an object; this is also why the count
    // is reached through a static method.
    static int count_paths(uint32_t code, void*, intptr_t)
    {
        if (code == EV_PLOT_PATH_BEGIN) ++path_events();
        return 0;
    }
    ToolCompState* s = nullptr;
    BusSubscriber* counter_ = nullptr;
};

TEST_F(ToolComp, PathsAreOffsetExceptWhileSuspended)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> events;  // after the job start
        bool tool_without;             // a tool listed in TOOLCOMPENSATION_OFF was selected
        bool offset;
    } cases[] = {
        {"a job's paths", {}, false, true},
        {"the hatch pass", {EV_PLOT_HATCH_BEGIN}, false, false},
        {"after the hatch pass", {EV_PLOT_HATCH_BEGIN, EV_PLOT_HATCH_END}, false, true},
        {"dimensioning", {EV_PLOT_DIMENSION_BEGIN}, false, false},
        {"after dimensioning", {EV_PLOT_DIMENSION_BEGIN, EV_PLOT_DIMENSION_END}, false, true},
        {"a tool without compensation", {}, true, false},
        {"the next job after that tool", {EV_PLOT_JOB_BEGIN}, true, true},
    };
    for (const Case& c : cases) {
        // The job start lifts whatever suspension the previous case left behind, as the hatch and
        // dimensioning cases without an end event do.
        event(EV_PLOT_JOB_BEGIN);
        // Has to follow the job start, which would lift the suspension again. The last case shows
        // just that: its second job start brings the offset back, so 12 is expected.
        if (c.tool_without) comp_suspend(1);
        for (uint32_t e : c.events) event(e);
        EXPECT_NEAR(sent_width(), c.offset ? 12.0 : 10.0, 1e-6) << c.what;
    }
    s->comp_on = 0;
    event(EV_PLOT_JOB_BEGIN);
    EXPECT_NEAR(sent_width(), 10.0, 1e-9) << "compensation off";
}

TEST_F(ToolComp, OpenSegmentsAndDotsComeBackUnchanged)
{
    // An open line, a dot of two equal points and one closed square: only the square has an inside
    // and an outside to offset.
    PathLayer* layer = layer_of({PlotOutTest::path({{PT_MOVE, 0, 0}, {PT_LINE, 30, 0}}),
                                 PlotOutTest::path({{PT_MOVE, 5, 5}, {PT_LINE, 5, 5}}), square(40, 0, 50, 10, false)});
    event(EV_PLOT_JOB_BEGIN);
    OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), &ctx, 0, layer, 0};
    bus_broadcast(EV_PLOT_PATH_BEGIN, &rec, 0);
    // Also guards the two frees at the end, which need two different layers.
    ASSERT_NE(rec.layer, layer);
    ASSERT_EQ(layr_pool_count(rec.layer), 3) << "nothing is dropped";
    int unchanged = 0;
    for (int i = 0; i < 3; ++i) {
        PointPool* p = layr_pool(rec.layer, i);
        if (!(p->flags & POOLF_NOT_OFFSET)) continue;
        ++unchanged;
        // The first point must lie at x = 0 (the line) or x = 5 (the dot). The square starts at
        // 40, so it would fail here if it were marked as not offset.
        EXPECT_EQ(pool_points(p)[0].x, pool_points(p)[0].x == 0 ? 0.0 : 5.0);
    }
    EXPECT_EQ(unchanged, 2);
    layr_free(layer);
    layr_free(rec.layer);
}

// A grouped object whose outline is drawn counter-clockwise and whose
// hole clockwise (both against the rule): the loops are sent oriented,
// the hole first; reversed on request.
TEST_F(ToolComp, LoopControlOrdersAndOrientsTheLoopsOfAnObject)
{
    s->comp_on = 0;
    s->loops_on = 1;
    for (int reverse = 0; reverse < 2; ++reverse) {
        s->reverse = int16_t(reverse);
        OutlineContainer* c = cnta_new(1);
        // The outline goes in first and the hole second, so finding the hole first later proves
        // that the loops were reordered.
        PathLayer* layer = layer_of({square(0, 0, 30, 30, true), square(10, 10, 20, 20, false)});
        cnta_append_layer(c, &layer);
        event(EV_PLOT_JOB_BEGIN);
        // Drops the output and the count of the job start and of the previous round, so that the
        // checks below see this group alone.
        sent().clear();
        path_events() = 0;
        GroupEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(GroupEventRecord)), &ctx, nullptr, c, 1};
        bus_broadcast(EV_PLOT_GROUP_BEGIN, &rec, 0);
        bus_broadcast(EV_PLOT_GROUP_END, &rec, 0);
        EXPECT_EQ(s->collecting, 0);
        EXPECT_EQ(path_events(), 1) << "the layer goes out between the path events";
        // Fetched from the container again and not taken from the local pointer, as the group's
        // end may have changed what the container holds.
        PathLayer* sent_layer = cnta_layer(c, 0);
        ASSERT_EQ(layr_pool_count(sent_layer), 2);
        PointPool* first = layr_pool(sent_layer, 0);
        PointPool* second = layr_pool(sent_layer, 1);
        DRect box{};
        pool_query(first, POOLQ_BBOX, &box);
        EXPECT_NEAR(box.right - box.left, 10, 1e-9) << "the hole is cut first";
        // Outer loops clockwise and holes counter-clockwise; reversed the
        // other way round.
        EXPECT_EQ(signed_area(first) > 0, reverse == 0) << reverse;
        // Without reversing, the hole of 10 by 10 gives +200 and the outline of 30 by 30 gives
        // -1800; with reversing both signs change. The order, hole first, stays the same.
        EXPECT_EQ(signed_area(second) < 0, reverse == 0) << reverse;
        EXPECT_NE(take().find("PD"), std::string::npos) << "the loops reached the plotter";
        cnta_free(c);
    }
}

// While loop control collects an object's paths, the collector's sending
// passes them on empty and gets them back at the end of the path.
TEST_F(ToolComp, CollectedPathsAreHeldBackUntilTheGroupEnds)
{
    s->loops_on = 1;
    event(EV_PLOT_JOB_BEGIN);
    GroupEventRecord g{MSGREC_OUTPUT, int32_t(sizeof(GroupEventRecord)), &ctx, nullptr, nullptr, 0};
    bus_broadcast(EV_PLOT_GROUP_BEGIN, &g, 0);
    PathLayer* layer = layer_of({square(0, 0, 10, 10, false)});
    OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), &ctx, 0, layer, 0};
    bus_broadcast(EV_PLOT_PATH_BEGIN, &rec, 0);
    // Compensation is on here too, yet the record keeps its layer: collecting empties the sender's
    // own layer in place instead of swapping it for an offset one.
    EXPECT_EQ(rec.layer, layer);
    EXPECT_EQ(layr_pool_count(layer), 0) << "nothing is sent now";
    bus_broadcast(EV_PLOT_PATH_END, &rec, 0);
    EXPECT_EQ(layr_pool_count(layer), 1) << "the path is back for the group";
    // The layer is gone before the group ends, so the end event must not depend on it; the group
    // record carries no container either.
    layr_free(layer);
    bus_broadcast(EV_PLOT_GROUP_END, &g, 0);
}

TEST_F(ToolComp, LoopControlAsksForGrouping)
{
    OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), &ctx, 0, nullptr, 0};
    bus_broadcast(EV_PLOT_PATHS_READY, &rec, 0);
    // Compensation alone, on since SetUp, does not ask for grouping. The module answers by writing
    // to the record's value, so the same record can be sent again once loop control is on.
    EXPECT_EQ(rec.value, 0);
    s->loops_on = 1;
    bus_broadcast(EV_PLOT_PATHS_READY, &rec, 0);
    EXPECT_EQ(rec.value, 1);
}

TEST_F(ToolComp, TheLabelShowsTheDistanceInTheDocumentsUnit)
{
    // The distance is held in millimetres and only the label converts it: 2.54 / 25.4 = 0.100
    // inch, and -0.5 / 25.4 * 72 = -1.417 points.
    struct Case {
        int unit;
        double distance;
        const char* label;
    } cases[] = {
        {0, 2.0, "Werkzeugkompensation: 2.000 mm"},
        {1, 2.54, "Werkzeugkompensation: 0.100 inch"},
        {2, -0.5, "Werkzeugkompensation: -1.417 pt"},
    };
    for (const Case& c : cases) {
        DocRecord doc{};
        doc.unit = c.unit;
        s->distance = c.distance;
        comp_update_label(&doc);
        EXPECT_STREQ(s->comp_label, c.label);
    }
}

TEST_F(ToolComp, TheDistanceDialogTakesMinus20To20)
{
    // Both limits are themselves valid, and a comma is read as the decimal sign. The value 20
    // comes last because the cancelled entry below is checked against it.
    struct Case {
        const char* typed;
        double result;
    } cases[] = {{"-20", -20}, {"0,25", 0.25}, {"20", 20}};
    WINDOW win = plot_window_of_test();
    ctx.window = win;
    event(EV_PLOT_WINDOW_OPEN);
    ASSERT_NE(s->comp_menu, 0);
    for (const Case& c : cases) {
        // Queued ahead of the menu command, since the dialog runs inside that broadcast. Control 4
        // is the edit field and control 1 confirms.
        xvt_headless_push_step([&](WINDOW dlg) {
            xvt_headless_type_id(dlg, 4, c.typed);
            xvt_headless_click_id(dlg, 1);
        });
        MsgRecMenu m{MSGREC_MENU, int32_t(sizeof(MsgRecMenu)), &ctx, 0, win, int16_t(s->comp_menu)};
        EXPECT_EQ(bus_broadcast(MENU_MSG_COMMAND, &m, BUS_STOP_FIRST), 1);
        EXPECT_NEAR(s->distance, c.result, 1e-9) << c.typed;
    }
    // Beyond the limits the dialog stays open; cancelling keeps the value.
    bool open_after = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "20,5");
        xvt_headless_click_id(dlg, 1);
        // The field can still be found only if the confirmation was refused. Control 2 then
        // cancels, so that the broadcast can return.
        open_after = xvt_win_get_ctl(dlg, 4) != NULL_WIN;
        xvt_headless_click_id(dlg, 2);
    });
    MsgRecMenu m{MSGREC_MENU, int32_t(sizeof(MsgRecMenu)), &ctx, 0, win, int16_t(s->comp_menu)};
    bus_broadcast(MENU_MSG_COMMAND, &m, BUS_STOP_FIRST);
    EXPECT_TRUE(open_after);
    EXPECT_NEAR(s->distance, 20, 1e-9);
    event(EV_PLOT_WINDOW_CLOSE);
    EXPECT_EQ(s->comp_menu, 0);
    xvt_vobj_destroy(win);
}

TEST_F(ToolComp, MenuCommandsSwitchLoopControlAndReverse)
{
    WINDOW win = plot_window_of_test();
    ctx.window = win;
    event(EV_PLOT_WINDOW_OPEN);
    // The item ids are read from the state at each call, after the window-open event has filled
    // them in. A result of 1 means that the command was handled.
    auto command = [&](MENU_TAG id) {
        MsgRecMenu m{MSGREC_MENU, int32_t(sizeof(MsgRecMenu)), &ctx, 0, win, int16_t(id)};
        return bus_broadcast(MENU_MSG_COMMAND, &m, BUS_STOP_FIRST);
    };
    EXPECT_EQ(command(s->loops_menu), 1);
    EXPECT_EQ(s->loops_on, 1);
    EXPECT_EQ(command(s->reverse_menu), 1);
    EXPECT_EQ(s->reverse, 1);
    EXPECT_EQ(command(s->loops_menu), 1);
    EXPECT_EQ(s->loops_on, 0);
    event(EV_PLOT_WINDOW_CLOSE);
    xvt_vobj_destroy(win);
}

TEST_F(ToolComp, PrintingAddsNoMenuOrPanelItems)
{
    WINDOW win = plot_window_of_test();
    ctx.window = win;
    // Must be set before the window-open event, which is when the module decides whether to add
    // its items. An id of 0 stands for no item.
    plot_job().print_mode = 1;
    event(EV_PLOT_WINDOW_OPEN);
    EXPECT_EQ(s->comp_menu, 0);
    EXPECT_EQ(s->loops_menu, 0);
    EXPECT_EQ(s->reverse_menu, 0);
    xvt_vobj_destroy(win);
}

int g_app_hook_calls = 0;
long app_hook(WINDOW, long, intptr_t, intptr_t, long*)
{
    ++g_app_hook_calls;
    return 1;
}
std::vector<int> g_parent_chars;
long parent_handler(WINDOW, EVENT* ep)
{
    // Keeps characters only, as a window also receives events of other kinds that would spoil the
    // comparison.
    if (ep->type == E_CHAR) g_parent_chars.push_back(ep->v.chr.ch);
    return 0;
}

// The plot window's key hook comes in front of the application's hook and
// calls it first (the file sender's end is noticed there); a character
// typed into a text edit reaches the edit's window.
TEST_F(ToolComp, TheKeyHookIsChainedBehindTheApplicationsHook)
{
    g_app_hook_calls = 0;
    g_parent_chars.clear();
    // The application's hook has to be in place before the plot hook is installed, so that there
    // is one to call and to put back on removal.
    xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, reinterpret_cast<long>(app_hook));
    plot_key_hook_install();
    EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_NATIVE_HOOK), reinterpret_cast<long>(plot_key_hook));
    RCT r{0, 0, 300, 400};
    WINDOW win = xvt_win_create(W_DOC, &r, "Plotten", 0, NULL_WIN, 0, EM_ALL, parent_handler, 0);
    RCT er{10, 10, 100, 200};
    WINDOW edit = xvt_ctl_create(WC_TEXTEDIT, &er, "", win, 0, 0, 77);
    ASSERT_NE(edit, NULL_WIN);
    EVENT ev{};
    ev.type = E_CHAR;
    ev.v.chr.ch = 'a';
    xvt_win_dispatch_event(edit, &ev);
    // At least one call is asked for, not an exact number, whereas the character must arrive
    // exactly once: passing it on twice would give two entries in the list.
    EXPECT_GE(g_app_hook_calls, 1);
    EXPECT_EQ(g_parent_chars, std::vector<int>{'a'});
    plot_key_hook_remove();
    EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_NATIVE_HOOK), reinterpret_cast<long>(app_hook));
    // The hook attribute belongs to the whole application, not to this window, so it is cleared
    // for the tests that follow.
    xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, 0);
    xvt_vobj_destroy(win);
}

// The side panel gets the two switches (not while printing); a click on
// one sets what it switches, a Control click on the compensation switch
// opens the distance dialog.
TEST_F(ToolComp, TheSidePanelSwitchesCompensationAndLoopControl)
{
    ASSERT_EQ(panel_init(600), 0);
    WINDOW win = plot_window_of_test();
    ctx.window = win;
    // Printing comes first and ends its round early, because without the items there is nothing to
    // click; the second round builds a new panel and goes on to the switches.
    for (int printing = 1; printing >= 0; --printing) {
        plot_job().print_mode = int16_t(printing);
        PropPanel* panel = panel_new(win, 4, PANEL_DOCK_RIGHT, nullptr);
        ASSERT_NE(panel, nullptr);
        MsgWindowRec rec{MSGREC_WINDOW, int32_t(sizeof(MsgWindowRec)), &ctx, 0, panel, 0, 0, 0, 0};
        bus_broadcast(EV_PLOT_PANEL_BEGIN, &rec, 0);
        EXPECT_EQ(panel_find_item(panel, COMP_PANEL_COMP) >= 0, printing == 0) << printing;
        EXPECT_EQ(panel_find_item(panel, COMP_PANEL_LOOPS) >= 0, printing == 0) << printing;
        if (printing) {
            panel_free(panel);
            continue;
        }
        EXPECT_TRUE(panel_get_item_flags(panel, COMP_PANEL_COMP) & PITEM_PRESSED) << "compensation is on";
        EXPECT_FALSE(panel_get_item_flags(panel, COMP_PANEL_LOOPS) & PITEM_PRESSED);
        // Sends what the panel reports after a click: the item, its new pressed state and whether
        // Control was held.
        auto change = [&](int32_t item, int16_t value, int16_t control) {
            MsgWindowRec m{MSGREC_WINDOW, int32_t(sizeof(MsgWindowRec)), &ctx, 0, panel, item, value, control, 0};
            return bus_broadcast(PANEL_MSG_ITEM_CHANGED, &m, 0);
        };
        EXPECT_EQ(change(COMP_PANEL_LOOPS, 1, 0), 1);
        EXPECT_EQ(s->loops_on, 1);
        EXPECT_EQ(change(COMP_PANEL_COMP, 0, 0), 1);
        EXPECT_EQ(s->comp_on, 0);
        xvt_headless_push_step([](WINDOW dlg) {
            xvt_headless_type_id(dlg, 4, "0,5");
            xvt_headless_click_id(dlg, 1);
        });
        // The switch was turned off just before, so this click shows both effects at once:
        // compensation is on again and the dialog's 0,5 becomes the distance and the label.
        EXPECT_EQ(change(COMP_PANEL_COMP, 1, 1), 1);
        EXPECT_EQ(s->comp_on, 1);
        EXPECT_NEAR(s->distance, 0.5, 1e-9);
        EXPECT_STREQ(s->comp_label, "Werkzeugkompensation: 0.500 mm");
        panel_free(panel);
    }
    event(EV_PLOT_WINDOW_CLOSE);
    xvt_vobj_destroy(win);
    panel_exit();
}

}  // namespace
