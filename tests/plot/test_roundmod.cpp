// Round corners as a module of the plot window: plotted paths rounded
// while the option is on and not while dimension lines are drawn (the
// tests broadcast the plot events the module listens to), the settings
// key, the side-panel switch, the menu item and dialog 201.
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/msgcodes.h"
#include "geometry/layer.h"
#include "plot/plotwin.h"
#include "plot/roundmod.h"
#include "render/out.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "plotout_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Sends plot events over the bus to the corner-rounding module and checks what it does to paths,
// to its settings and to the window around it. A job event starts a run, dimension events suspend
// the rounding, and a path sent with its begin and end events comes back with an arc for each
// rounded corner. Arcs are counted by their mid points, one per arc. The panel, the menu item and
// the dialog work on one shared RoundState, whose pointer is fetched again after each load.
int arcs_of(PointPool* p)
{
    int n = 0;
    for (int i = 0; i < pool_point_count(p); ++i)
        if (pt_kind(pool_points(p)[i].code) == PT_ARC_MID) ++n;
    return n;
}

class RoundModule : public PlotOutTest {
  protected:
    // The order counts: messages first, then the document windows, then the module's settings,
    // since the state is fetched after the load. TearDown goes through the same parts from the
    // other end.
    void SetUp() override
    {
        PlotOutTest::SetUp();
        ASSERT_EQ(message_initModule(), 0);
        // The document windows are up: the module's menu items reach the menus.
        ASSERT_EQ(docwin_list_init(1280), 0);
        ASSERT_EQ(round_load_settings(), 0);
        s = round_state();
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override
    {
        round_save_settings();
        docwin_list_exit();
        message_cleanupModule();
        plot_job().print_mode = 0;
        PlotOutTest::TearDown();
    }
    // Broadcasts an event without a layer in its record, which is enough for the job, dimension
    // and window events.
    void event(uint32_t code)
    {
        OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), &ctx, 0, nullptr, 0};
        bus_broadcast(code, &rec, 0);
    }
    // A clockwise 20 mm square sent as the plotter collector sends it: the
    // number of fillets that arrive.
    int sent_arcs()
    {
        PathLayer* layer = layr_new(1);
        PointPool* p = PlotOutTest::path(
            {{PT_MOVE, 0, 0}, {PT_LINE, 0, 20}, {PT_LINE, 20, 20}, {PT_LINE, 20, 0}, {PT_LINE, 0, 0}});
        layr_append_pool(layer, &p);
        OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), &ctx, 0, layer, 0};
        // Begin and end share one record. The result is read and freed through rec.layer, not
        // layer, so it follows whatever layer the record holds after the events.
        bus_broadcast(EV_PLOT_PATH_BEGIN, &rec, 0);
        bus_broadcast(EV_PLOT_PATH_END, &rec, 0);
        const int n = arcs_of(layr_pool(rec.layer, 0));
        layr_free(rec.layer);
        return n;
    }
    RoundState* s = nullptr;
};

}  // namespace

// Four arcs mean that each corner of the closed square was rounded, the one at the start point
// included. The final check leaves a dimension run without its end event: without a reset at the
// job's start, the next job would stay unrounded.
TEST_F(RoundModule, PlottedPathsAreRoundedWhileTheOptionIsOnExceptDimensions)
{
    struct Case {
        const char* what;
        int option;
        std::vector<uint32_t> events;  // after the job start
        int arcs;
    } cases[] = {
        {"option off", 0, {}, 0},
        {"a job's paths", 1, {}, 4},
        {"dimension lines", 1, {EV_PLOT_DIMENSION_BEGIN}, 0},
        {"after the dimension lines", 1, {EV_PLOT_DIMENSION_BEGIN, EV_PLOT_DIMENSION_END}, 4},
    };
    for (const Case& c : cases) {
        s->option = c.option;
        event(EV_PLOT_JOB_BEGIN);
        for (uint32_t e : c.events) event(e);
        EXPECT_EQ(sent_arcs(), c.arcs) << c.what;
    }
    s->option = 1;
    event(EV_PLOT_DIMENSION_BEGIN);
    event(EV_PLOT_JOB_BEGIN);
    EXPECT_EQ(sent_arcs(), 4) << "a new job ends the suspension";
}

// The key holds the inner radius, the limit and the flags, but neither the outer radius nor the
// option. So the 7 comes back as 2.5 and the option as 0.
TEST_F(RoundModule, SettingsKeyHoldsRadiusLimitAndFlags)
{
    s->inner_radius = 2.5;
    s->outer_radius = 7;
    s->limit = 1.5;
    s->flags = ROUND_OUTER;
    round_save_settings();
    char buf[128] = "";
    ini_read_string(app_get_ini_section(), "ROUNDDATA", buf, sizeof buf, "");
    EXPECT_STREQ(buf, "2.500000 1.500000 1");
    ASSERT_EQ(round_load_settings(), 0);
    s = round_state();
    EXPECT_EQ(s->inner_radius, 2.5);
    EXPECT_EQ(s->outer_radius, 2.5) << "the outer radius follows the radius";
    EXPECT_EQ(s->limit, 1.5);
    EXPECT_EQ(s->flags, ROUND_OUTER);
    EXPECT_EQ(s->option, 0) << "the option starts off";
    // A damaged value leaves the defaults.
    round_save_settings();
    // Written after the save, which would otherwise overwrite the damaged text.
    ini_write_string(app_get_ini_section(), "ROUNDDATA", "abc");
    ASSERT_EQ(round_load_settings(), 0);
    s = round_state();
    EXPECT_EQ(s->inner_radius, ROUND_DEFAULT_RADIUS);
    EXPECT_EQ(s->flags, ROUND_OUTER | ROUND_INNER);
}

TEST_F(RoundModule, DialogEditsRadiiLimitAndKeepsOneKindOn)
{
    RoundParams p{ROUND_OUTER | ROUND_INNER | ROUND_SEPARATE, 5, 5, ROUND_DEFAULT_LIMIT};
    xvt_headless_push_step([](WINDOW dlg) {
        // The radius is typed with a decimal comma, and the limit is entered in degrees but kept
        // in radians: 90 becomes pi / 2.
        xvt_headless_type_id(dlg, ROUND_CTL_RADIUS, "2,5");
        xvt_headless_type_id(dlg, ROUND_CTL_OUTER_RADIUS, "4");
        xvt_headless_type_id(dlg, ROUND_CTL_LIMIT, "90");
        xvt_headless_click_id(dlg, ROUND_CTL_INNER);  // inner off
        xvt_headless_click_id(dlg, ROUND_CTL_OUTER);  // outer off turns inner on
        xvt_headless_click_id(dlg, ROUND_CTL_OK);
    });
    // Given a parameter block, the dialog edits that block; given null, as at the end of this
    // test, it edits the module's own state.
    EXPECT_EQ(round_corner_dlg(NULL_WIN, &p), 0);
    EXPECT_NEAR(p.inner_radius, 2.5, 1e-12);
    EXPECT_NEAR(p.outer_radius, 4, 1e-12);
    EXPECT_NEAR(p.limit, M_PI / 2, 1e-9);
    EXPECT_EQ(p.flags & (ROUND_OUTER | ROUND_INNER), ROUND_INNER);
    EXPECT_EQ(s->inner_radius, ROUND_DEFAULT_RADIUS) << "the module's values stay";

    RoundParams before = p;
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, ROUND_CTL_RADIUS, "9");
        xvt_headless_click_id(dlg, ROUND_CTL_CANCEL);
    });
    EXPECT_EQ(round_corner_dlg(NULL_WIN, &p), -1);
    EXPECT_EQ(p.inner_radius, before.inner_radius);

    // Without separate mode one radius serves both.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, ROUND_CTL_RADIUS, "3");
        xvt_headless_click_id(dlg, ROUND_CTL_OK);
    });
    EXPECT_EQ(round_corner_dlg(NULL_WIN, nullptr), 0);
    EXPECT_NEAR(s->inner_radius, 3, 1e-12);
    EXPECT_NEAR(s->outer_radius, 3, 1e-12);
}

TEST_F(RoundModule, SidePanelSwitchAndMenuItem)
{
    ASSERT_EQ(panel_init(600), 0);
    RCT r{0, 0, 400, 600};
    WINDOW win = xvt_win_create(W_DOC, &r, "Plotten", 9001, NULL_WIN, 0, EM_ALL, nullptr, 0);
    ASSERT_NE(win, NULL_WIN);
    ctx.window = win;
    // The window is put into the context before the open event, which gives the module its menu
    // item. The item's number is taken from the state, and after the close event it is 0 again.
    event(EV_PLOT_WINDOW_OPEN);
    ASSERT_NE(s->menu_item, 0);
    PropPanel* panel = panel_new(win, 4, PANEL_DOCK_RIGHT, nullptr);
    ASSERT_NE(panel, nullptr);
    MsgWindowRec rec{MSGREC_WINDOW, int32_t(sizeof(MsgWindowRec)), &ctx, 0, panel, 0, 0, 0, 0};
    bus_broadcast(EV_PLOT_PANEL_BEGIN, &rec, 0);
    ASSERT_GE(panel_find_item(panel, ROUND_PANEL_ITEM), 0);
    EXPECT_STREQ(s->label, "Ecken runden: 5.000 mm");
    // Reports a new value for the module's panel item; a result of 1 means that the change was
    // handled.
    auto change = [&](int16_t value, int16_t control) {
        MsgWindowRec m{
            MSGREC_WINDOW, int32_t(sizeof(MsgWindowRec)), &ctx, 0, panel, ROUND_PANEL_ITEM, value, control, 0};
        return bus_broadcast(PANEL_MSG_ITEM_CHANGED, &m, 0);
    };
    EXPECT_EQ(change(1, 0), 1);
    EXPECT_EQ(s->option, 1);
    EXPECT_EQ(change(0, 0), 1);
    EXPECT_EQ(s->option, 0);
    // The menu item opens dialog 201 on the module's values.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, ROUND_CTL_RADIUS, "1,5");
        xvt_headless_click_id(dlg, ROUND_CTL_OK);
    });
    MsgRecMenu m{};
    m.tag = MSGREC_MENU;
    m.size = int32_t(sizeof m);
    m.doc = &ctx;
    m.win = win;
    m.command = int16_t(s->menu_item);
    // The broadcast returns after the dialog has closed, so its step had to be queued first, and
    // the new radius and label can be checked at once.
    EXPECT_EQ(bus_broadcast(MENU_MSG_COMMAND, &m, 0), 1);
    EXPECT_NEAR(s->inner_radius, 1.5, 1e-12);
    EXPECT_STREQ(s->label, "Ecken runden: 1.500 mm");
    event(EV_PLOT_WINDOW_CLOSE);
    EXPECT_EQ(s->menu_item, 0);
    panel_free(panel);
    xvt_vobj_destroy(win);
}
