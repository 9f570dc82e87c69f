// The tablet's mapping and digitizing: the calibration maths against
// hand-computed values, the standard fit, the template dialog, the
// crosshair, a calibration played on a pseudo-terminal, and a closed loop
// of line and curve points entered into the point editor by the tablet's
// buttons, which undo removes.
#include "../pointedit/digi_fixture.h"
#include "tablet_fixture.h"

#include <cmath>
#include <complex>
#include <cstring>

#include "core/appinfo.h"
#include "core/sysui.h"
#include "pointedit/diginput.h"
#include "pointedit/digiwin.h"
#include "exchange/sym.h"
#include "ui/tool.h"
#include "document/view.h"

using namespace digi_test;
using namespace tablet_test;

namespace {

class TabletDig : public DigiTest {
  protected:
    TabletLine line;
    DocContext* d = nullptr;
    int saved_dblclick = 0;

    void SetUp() override
    {
        DigiTest::SetUp();
        ASSERT_EQ(port_module_init(), 0);
        ASSERT_FALSE(line.pty.name.empty());
        std::snprintf(app_info->default_dir, sizeof app_info->default_dir, "%s/data", MORVEK_SOURCE_DIR);
        played().clear();
        tablet_set_byte_source(&counted_channel);
        os_sound_set_player(record_sound);
        saved_dblclick = sys_look().dblclick_ms;
        tablet_record().state = TabletState{-1, 0.01, nullptr, 0, 0, 0, 0};
        tablet_record().mapping = TabletMapping{nullptr, nullptr, nullptr, 0, 0, 0, 0, 1, 0, 1, 0};
        tablet_record().flags = TabletFlags{0, 0, 0};
    }
    void TearDown() override
    {
        tablet_record().flags = TabletFlags{0, 0, 0};
        tablet_set_byte_source(nullptr);
        DigiTest::TearDown();
        tablet_close(nullptr);
        port_module_exit();
        tablet_record().settings = TabletSettings{-1, 0, 300, 300, 0};
        port_channel(PORT_CHANNEL_TABLET).path[0] = 0;
        digi_tablet_cells();
        os_sound_set_player(nullptr);
        sys_look().dblclick_ms = saved_dblclick;
    }
    void edit_square()
    {
        d = doc_window();
        ASSERT_NE(d, nullptr);
        add_vector(d, {{0x000000, {square(20, 20, 40)}}}, 0, 0);
        xvt_headless_focus(d->window);
    }
    // Tablet counts of a world point under the current mapping.
    static std::pair<int32_t, int32_t> counts(const DPoint& w)
    {
        const TabletMapping& m = tablet_record().mapping;
        return {m.x0 + int32_t(std::lround((w.x - m.ox) / m.c)), m.y0 + int32_t(std::lround((w.y - m.oy) / m.c))};
    }
    static Bytes at(const DPoint& w, int button)
    {
        const auto c = counts(w);
        return kontron(button, c.first, c.second);
    }
};

struct Calibration {
    const char* what;
    int32_t px[3], py[3];
    double mm;
    double theta_deg;
};

}  // namespace

// Horizontal points left to right and right to left give the same mapping;
// a template turned on the tablet maps its corners onto an upright square.
TEST_F(TabletDig, CalibrationMathsAgainstHandComputedValues)
{
    const Calibration cases[] = {
        {"left to right", {1000, 3000, 500}, {1000, 1000, 500}, 0.01, 0},
        {"right to left", {3000, 1000, 500}, {1000, 1000, 500}, 0.01, 0},
    };
    for (const Calibration& c : cases) {
        SCOPED_TRACE(c.what);
        tablet_calibration_mapping(c.px, c.py, c.mm);
        const TabletMapping& m = tablet_record().mapping;
        EXPECT_NEAR(m.c, 0.01, 1e-15);
        EXPECT_NEAR(m.s, 0.0, 1e-15);
        EXPECT_EQ(m.x0, 500);
        EXPECT_EQ(m.y0, 500);
        tablet_record().mapping.ox = 7, tablet_record().mapping.oy = 11;
        double x = 0, y = 0;
        tablet_map(tablet_record().mapping, 1500, 500, &x, &y);
        EXPECT_NEAR(x, 7 + 10, 1e-12);
        EXPECT_NEAR(y, 11, 1e-12);
    }
    // The template's horizontal edge runs 8660 counts right and 5000 down:
    // turned by about -30 degrees, so the mapping turns by +30. Its sides
    // are sqrt(8660^2 + 5000^2) = sqrt(99995600) counts long.
    const int32_t px[3] = {2000, 10660, 4000}, py[3] = {9000, 4000, 3000};
    tablet_calibration_mapping(px, py, 0.01);
    const TabletMapping& m = tablet_record().mapping;
    const double theta = std::atan2(5000.0, 8660.0);
    EXPECT_NEAR(theta * 180 / M_PI, 30.0, 0.001);
    EXPECT_NEAR(m.c, 0.01 * 8660 / std::sqrt(99995600.0), 1e-15);
    EXPECT_NEAR(m.s, 0.01 * 5000 / std::sqrt(99995600.0), 1e-15);
    tablet_record().mapping.ox = 100, tablet_record().mapping.oy = 50;
    const double side = 0.01 * std::sqrt(99995600.0);
    struct Corner {
        int32_t tx, ty;
        double x, y;
    };
    const Corner corners[] = {
        {4000, 3000, 100, 50},
        {4000 + 8660, 3000 - 5000, 100 + side, 50},
        {4000 + 5000, 3000 + 8660, 100, 50 + side},
        {4000 + 13660, 3000 + 3660, 100 + side, 50 + side},
    };
    for (const Corner& c : corners) {
        double x = 0, y = 0;
        tablet_map(tablet_record().mapping, c.tx, c.ty, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-9) << c.tx << "," << c.ty;
        EXPECT_NEAR(y, c.y, 1e-9) << c.tx << "," << c.ty;
    }
}

// 300 x 300 mm tablet at 0.025 mm per count over a view of 520 x 260 mm:
// sx = 0.05, sy = 0.025, so 0.05; the counts 20 mm in map to the view's
// bottom left.
TEST_F(TabletDig, TheStandardFitTakesTheLargerScale)
{
    edit_square();
    d->view.client_rect = RCT{0, 0, 260, 520};
    d->view.scale_x = d->view.scale_y = 1;
    d->view.origin_x = 10, d->view.origin_y = 20;
    tablet_record().state.mm_per_count = 0.025;
    tablet_std_mapping(d);
    const TabletMapping& m = tablet_record().mapping;
    EXPECT_DOUBLE_EQ(m.scale, 0.05);
    EXPECT_DOUBLE_EQ(m.c, 0.05);
    EXPECT_EQ(m.s, 0.0);
    EXPECT_EQ(m.x0, 800);
    EXPECT_EQ(m.y0, 800);
    EXPECT_EQ(m.ox, 10.0);
    EXPECT_EQ(m.oy, 20.0);
    EXPECT_TRUE(tablet_record().flags.mapping_valid && tablet_record().flags.in_use);
    // A tablet set to 40 mm or less keeps a finite scale.
    tablet_record().settings.width = 40;
    tablet_std_mapping(d);
    EXPECT_TRUE(std::isfinite(m.scale));
    EXPECT_DOUBLE_EQ(m.scale, 520 * 0.025);
}

// The template dialog: its title line from the pending title, "Keine"
// switches the tablet off, cancel fails, and without a tablet the two
// mappings cannot be chosen.
TEST_F(TabletDig, TheTemplateDialogChoosesTheMapping)
{
    edit_square();
    tablet_record().settings.configured = 0;
    tablet_record().flags = TabletFlags{1, 1, 1};
    sym_pending_title = DIGI_STR_EDIT_OBJECT;
    bool greyed = false;
    std::string title;
    xvt_headless_push_step([&](WINDOW dlg) {
        greyed = !xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 1)) && !xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 2));
        char buf[128] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 5), buf, sizeof buf);
        title = buf;
        xvt_headless_click_id(dlg, 3);
    });
    EXPECT_EQ(tablet_setup(d), 1);
    EXPECT_TRUE(greyed);
    EXPECT_EQ(title, "Punkt-Objekt \xE4ndern");
    EXPECT_FALSE(tablet_record().flags.in_use);
    EXPECT_FALSE(tablet_record().flags.mapping_valid);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 4); });
    EXPECT_EQ(tablet_setup(d), 0);
}

// The crosshair is drawn in exclusive-or mode across the view and removed
// again; the window's clip and drawing tools stay as they were.
TEST_F(TabletDig, TheCrosshairLeavesClipAndToolsAsTheyWere)
{
    edit_square();
    WINDOW win = d->window;
    const RCT& view = d->view.client_rect;
    d->pointer_h = short(view.left + 120);
    d->pointer_v = short(view.top + 90);
    const short probe_v = short(view.top + 10);
    const COLOR before = xvt_headless_pixel(win, d->pointer_h, probe_v);
    RCT clip{5, 6, 70, 80};
    xvt_dwin_set_clip(win, &clip);
    CPEN pen{3, PAT_SOLID, P_DASH, COLOR_GREEN};
    xvt_dwin_set_cpen(win, &pen);
    xvt_dwin_set_draw_mode(win, M_COPY);
    DRAW_CTOOLS tools_before{};
    xvt_dwin_get_draw_ctools(win, &tools_before);

    tablet_crosshair(d, 0);
    EXPECT_NE(xvt_headless_pixel(win, d->pointer_h, probe_v), before) << "the vertical line crosses the view";
    tablet_crosshair(d, 1);
    EXPECT_EQ(xvt_headless_pixel(win, d->pointer_h, probe_v), before);

    RCT clip_after{};
    ASSERT_TRUE(xvt_dwin_get_clip(win, &clip_after));
    EXPECT_EQ(std::memcmp(&clip_after, &clip, sizeof clip), 0);
    DRAW_CTOOLS tools_after{};
    xvt_dwin_get_draw_ctools(win, &tools_after);
    EXPECT_EQ(tools_after.pen.width, 3);
    EXPECT_EQ(tools_after.pen.color, COLOR_GREEN);
    EXPECT_EQ(tools_after.pen.style, P_DASH);
    EXPECT_EQ(tools_after.mode, M_COPY);
}

// Three points on the tablet with the prompt dialog open: button 16 with no
// point taken takes nothing back, a wrong second point is taken back, and
// each point sounds from the program's data directory.
TEST_F(TabletDig, CalibrationTakesThreePointsAndButton16TakesBack)
{
    edit_square();
    line.point_channel_here(TABLET_KONTRON);
    ASSERT_EQ(tablet_open(d), 1);
    line.sent(50);
    const Bytes idle = kontron(0, 100, 100);
    std::vector<Hold> script = {
        {idle},
        {kontron(16, 100, 100)},
        {idle},
        {kontron(1, 1000, 1000)},
        {kontron(0, 1000, 1000)},
        {kontron(1, 7000, 9000)},
        {kontron(0, 7000, 9000)},
        {kontron(16, 7000, 9000)},
        {kontron(0, 7000, 9000)},
        {kontron(1, 3000, 1000)},
        {kontron(0, 3000, 1000)},
        {kontron(1, 500, 500)},
        {kontron(0, 500, 500)},
    };
    Streamer streamer(line, script);
    ASSERT_EQ(tablet_calibrate(d), 1);
    const TabletMapping& m = tablet_record().mapping;
    EXPECT_NEAR(m.c, 0.01, 1e-15);
    EXPECT_NEAR(m.s, 0.0, 1e-15);
    EXPECT_EQ(m.x0, 500);
    EXPECT_EQ(m.y0, 500);
    EXPECT_EQ(m.ox, d->current_object->x);
    EXPECT_EQ(m.oy, d->current_object->y);
    EXPECT_TRUE(tablet_record().flags.mapping_valid && tablet_record().flags.in_use);
    const std::string dir = std::string(MORVEK_SOURCE_DIR) + "/data/";
    const std::vector<std::string> want = {dir + "digiEscape.wav", dir + "digiInit.wav", dir + "digiInit.wav",
                                           dir + "digiEscape.wav", dir + "digiInit.wav", dir + "digiInit.wav"};
    EXPECT_EQ(played(), want);
}

// The whole road: the point editor opens with the template dialog
// ("Standard"), the tablet is in use, and the first event starts the
// digitizing loop. The tablet's buttons enter a closed loop of line and
// curve points in the point input tool (button 1 there only sounds), then
// button 16 goes to the select tool, opens its palette, and a press on the
// palette's tablet cell switches the tablet off. Undo removes the loop.
TEST_F(TabletDig, ButtonsEnterAClosedLoopThatUndoRemoves)
{
    edit_square();
    sys_look().dblclick_ms = 0;  // every press is a press: the script runs at the polls' pace
    line.point_channel_here(TABLET_KONTRON);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    ASSERT_EQ(tool_select(d, TOOL_DIGITIZE), 0);
    ASSERT_TRUE(d->kind & WINKIND_POINT_EDIT);
    ASSERT_TRUE(tablet_record().flags.in_use);
    EXPECT_EQ(tool_list_digitize[14], DIGI_CELL_TABLET_OFF);
    line.sent(50);
    ASSERT_EQ(digi_switch_tool(d, DIGI_TOOL_INPUT), 1);
    ASSERT_EQ(d->interaction, IA_POINT_INPUT);
    tablet_std_mapping(d);

    const DRect area = view_window_to_world_rect(d, d->view.client_rect);
    auto grid = [&](double fx, double fy) {
        return DPoint{std::round((area.bottom + fy * (area.top - area.bottom)) / 10) * 10,
                      std::round((area.left + fx * (area.right - area.left)) / 10) * 10};
    };
    const DPoint p1 = grid(0.3, 0.3), p2 = grid(0.7, 0.3), p3 = grid(0.7, 0.7), p4 = grid(0.3, 0.7);
    const DPoint aside = grid(0.5, 0.5);
    const PNT palette_px{short(d->view.client_rect.top + 100), short(d->view.client_rect.left + 100)};
    const DPoint p5 = view_window_to_world(d, palette_px);
    // The tablet cell: row 2, column 4 of the main palette, whose first
    // cell is centred on the pointer.
    const DPoint cell =
        view_window_to_world(d, PNT{short(palette_px.v + 2 * TOOL_CELL), short(palette_px.h + 4 * TOOL_CELL)});

    std::vector<Hold> script = {
        {at(p1, 0)},  {at(p1, 2)}, {at(p1, 0)},   {at(p2, 0)},    {at(p2, 5)},    {at(p2, 0)},
        {at(p3, 0)},  {at(p3, 5)}, {at(p3, 0)},   {at(aside, 1)}, {at(aside, 0)}, {at(p4, 0)},
        {at(p4, 2)},  {at(p4, 0)}, {at(p4, 6)},   {at(p4, 0)},    {at(p5, 16)},   {at(p5, 0)},
        {at(p5, 16)}, {at(p5, 0)}, {at(cell, 0)}, {at(cell, 1)},  {at(cell, 0)},
    };
    Streamer streamer(line, script);
    // The first event to the window starts the loop; it returns when the
    // tablet is switched off.
    xvt_headless_focus(d->window);
    if (tablet_record().flags.in_use)
        xvt_headless_mouse(d->window, E_MOUSE_MOVE, short(palette_px.h + 3), short(palette_px.v + 3));
    EXPECT_FALSE(tablet_record().flags.in_use);
    EXPECT_EQ(tool_list_digitize[14], DIGI_CELL_TABLET_ON);
    EXPECT_EQ(d->tablet_button, 0);
    EXPECT_NE(port_channel(PORT_CHANNEL_TABLET).handle, -1) << "the editor keeps the tablet open";
    EXPECT_EQ(tablet_record().mapping.nesting, 0);

    ASSERT_EQ(int(digi_state()->table.count), 2);
    EXPECT_TRUE(digi_state()->table.loops[1].flags & DLF_CLOSED);
    const Points pts = real_points(loop_points(1));
    ASSERT_EQ(pts.size(), 5u) << "four points and the closing one; button 1 added none";
    const DPoint want[] = {p1, p2, p3, p4, p1};
    const int kinds[] = {PT_MOVE, PT_SPLINE, PT_SPLINE, PT_LINE, PT_LINE};
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(pts[i].x, want[i].x, 0.011) << i;
        EXPECT_NEAR(pts[i].y, want[i].y, 0.011) << i;
        EXPECT_EQ(pt_kind(pts[i].code), kinds[i]) << i;
    }
    // Each press that reaches the input tool's rules sounds: 2, 5, 5, 1, 2
    // and 6 (button 16 acts before them).
    EXPECT_EQ(played().size(), 6u);
    for (const std::string& s : played()) EXPECT_EQ(s, std::string(MORVEK_SOURCE_DIR) + "/data/digiPoint.wav");

    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(int(digi_state()->table.count), 1);
}

namespace {

// The tablet events the window receives, with the Control word.
struct Received {
    long id;
    bool control;
    bool operator==(const Received&) const = default;
};
std::vector<Received> received;
int16_t record_then_edit(DocContext* doc, EVENT* ep)
{
    if (ep->type == E_USER && ep->v.user.id >= DIGI_TABLET_DOWN && ep->v.user.id <= DIGI_TABLET_DOUBLE)
        received.push_back({ep->v.user.id, static_cast<const DigiPointerRecord*>(ep->v.user.ptr)->control});
    return digi_event(doc, ep);
}

bool fails(const char*)
{
    return false;
}

}  // namespace

// In the select tool two presses within one and a half double-click times
// arrive as a press and a double press; after a pause button 2 arrives as
// a press with Control. A release is passed, a move only while something
// is going on (here the palette). The presses of button 16 and on the
// palette come after a pause too: as double presses they would be passed
// on instead.
TEST_F(TabletDig, TheSelectToolReceivesPressesDoublePressesAndControl)
{
    edit_square();
    sys_look().dblclick_ms = 1000;
    line.point_channel_here(TABLET_KONTRON);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    ASSERT_EQ(tool_select(d, TOOL_DIGITIZE), 0);
    ASSERT_TRUE(tablet_record().flags.in_use);
    line.sent(50);
    d->event_filter = record_then_edit;
    received.clear();
    const RCT& c = d->view.client_rect;
    const PNT px{short(c.top + 100), short(c.left + 100)};
    const DPoint a = view_window_to_world(d, PNT{short(c.bottom - 40), short(c.right - 40)});
    const DPoint p5 = view_window_to_world(d, px);
    const DPoint cell = view_window_to_world(d, PNT{short(px.v + 2 * TOOL_CELL), short(px.h + 4 * TOOL_CELL)});
    std::vector<Hold> script = {
        {at(a, 0)},        {at(a, 1)},   {at(a, 0)},  {at(a, 1)},          {at(a, 0), 1200}, {at(a, 2)},    {at(a, 0)},
        {at(p5, 0), 1200}, {at(p5, 16)}, {at(p5, 0)}, {at(cell, 0), 1200}, {at(cell, 1)},    {at(cell, 0)},
    };
    Streamer streamer(line, script);
    xvt_headless_focus(d->window);
    if (tablet_record().flags.in_use) xvt_headless_mouse(d->window, E_MOUSE_MOVE, px.h, px.v);
    d->event_filter = digi_event;
    EXPECT_FALSE(tablet_record().flags.in_use);
    const std::vector<Received> want = {
        {DIGI_TABLET_DOWN, false}, {DIGI_TABLET_UP, false}, {DIGI_TABLET_DOUBLE, false}, {DIGI_TABLET_UP, false},
        {DIGI_TABLET_DOWN, true},  {DIGI_TABLET_UP, false}, {DIGI_TABLET_MOVE, false},
    };
    EXPECT_EQ(received.size(), want.size());
    for (size_t i = 0; i < std::min(received.size(), want.size()); ++i) {
        EXPECT_EQ(received[i].id, want[i].id) << i;
        EXPECT_EQ(received[i].control, want[i].control) << i;
    }
    EXPECT_TRUE(played().empty()) << "the select tool plays no sound";
}

// A sound that cannot be played beeps instead, as does one without the
// program's data directory.
TEST_F(TabletDig, ASoundThatCannotPlayBeeps)
{
    const int before = xvt_headless_beeps();
    tablet_sound(TABLET_SOUND_POINT);
    EXPECT_EQ(xvt_headless_beeps(), before);
    os_sound_set_player(fails);
    tablet_sound(TABLET_SOUND_POINT);
    EXPECT_EQ(xvt_headless_beeps(), before + 1);
    app_info->default_dir[0] = 0;
    os_sound_set_player(nullptr);
    tablet_sound(TABLET_SOUND_INIT);
    EXPECT_EQ(xvt_headless_beeps(), before + 2);
}

// The tablet cell of the editor's tool strip: none without a tablet, and
// switching follows the tablet's use; switching on without a mapping
// asks the template dialog first.
TEST_F(TabletDig, TheTabletCellFollowsTheSwitch)
{
    edit_square();
    digi_tablet_cells();
    EXPECT_EQ(tool_list_digitize[14], TOOL_EMPTY);
    tablet_record().settings.configured = 1;
    tablet_record().flags.mapping_valid = 1;
    tablet_switch(d, 1);
    EXPECT_TRUE(tablet_record().flags.in_use);
    EXPECT_EQ(tool_list_digitize[14], DIGI_CELL_TABLET_OFF);
    tablet_switch(d, 0);
    EXPECT_FALSE(tablet_record().flags.in_use);
    EXPECT_EQ(tool_list_digitize[14], DIGI_CELL_TABLET_ON);
    tablet_record().flags.mapping_valid = 0;
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 3); });
    tablet_switch(d, 1);
    EXPECT_EQ(xvt_headless_steps_left(), 0) << "the template dialog was asked";
    EXPECT_FALSE(tablet_record().flags.in_use) << "\"Keine\" leaves the tablet off";
}

// "Vorlage": the tablet opens and is calibrated against the template; the
// mapping then counts as a template's.
TEST_F(TabletDig, TheTemplateChoiceCalibrates)
{
    edit_square();
    line.point_channel_here(TABLET_GTCO);
    auto gtco = [](int button, int x, int y) {
        return bytes({0x80 | (button ? 0x40 | (button - 1) << 2 : 0) | (x >> 14), (x >> 7) & 127, x & 127, y >> 14,
                      (y >> 7) & 127, y & 127});
    };
    std::vector<Hold> script = {
        {gtco(0, 9, 9)},       {gtco(1, 1000, 1000)}, {gtco(0, 1000, 1000)}, {gtco(1, 3000, 1000)},
        {gtco(0, 3000, 1000)}, {gtco(1, 500, 500)},   {gtco(0, 500, 500)},
    };
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    Streamer streamer(line, script);
    EXPECT_EQ(tablet_setup(d), 1);
    EXPECT_TRUE(tablet_record().flags.template_mode);
    EXPECT_TRUE(tablet_record().flags.in_use && tablet_record().flags.mapping_valid);
    EXPECT_NEAR(tablet_record().mapping.c, 0.025, 1e-15);
    EXPECT_EQ(tablet_record().mapping.x0, 500);
    EXPECT_EQ(played().size(), 3u);
}
