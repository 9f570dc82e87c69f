// Pointer tracking with its snapping, the status line's fields and the
// display preferences dialog of a document window.
#include "docwin_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/bus.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "tablet/tablet.h"
#include "ui/panel.h"
#include "ui/tool.h"
#include "ui/viewtrack.h"

using namespace docwin_test;

namespace {

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
constexpr double INCH = 0.039370078;

class Track : public DocWinTest {
  protected:
    DocContext* d = nullptr;

    void SetUp() override
    {
        DocWinTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        d = window_doc(1500, 700);
        ASSERT_NE(d, nullptr);
        d->page_width = 297;
        d->page_height = 210;
        set_view(d, 0, 0, 1.0);
        ASSERT_NE(docwin_of(d)->status_panel, nullptr);
    }
    void TearDown() override
    {
        tablet_record().mapping = TabletMapping{};
        DocWinTest::TearDown();
        settings_exit();
    }

    const PropPanelItem& item(int32_t id) const
    {
        const int32_t i = panel_find_item(docwin_of(d)->status_panel, id);
        EXPECT_GE(i, 0) << id;
        return docwin_of(d)->status_panel->items[i < 0 ? 0 : i];
    }
    std::string text() const { return item(STATUS_TEXT).value.text; }
    bool hidden(int32_t id) const { return (item(id).flags & PITEM_HIDDEN) != 0; }
    double number(int32_t id) const { return item(id).value.d; }

    // An object of the type, selected alone.
    DocObject* selected(int32_t type)
    {
        DocObject* o = obj_create(d, type);
        EXPECT_NE(o, nullptr);
        sel_add(d, o, 1, 0);
        return o;
    }

    // A mouse event at the window point.
    static EVENT mouse_at(short h, short v)
    {
        EVENT ev{};
        ev.type = E_MOUSE_MOVE;
        ev.v.mouse.where = PNT{v, h};
        return ev;
    }
};

// The world position is snapped to the snap grid only in drags of state 10
// and up with snap on; otherwise it is rounded to the pointer step. The
// window point is the mouse's.
TEST_F(Track, SnapGridInDragsElsePointerStep)
{
    // The step a zoom sets: at 96 ppi and zoom 1 in millimetres 0.5 mm.
    d->view.pointer_step_x = view_ruler_step(d->view.scale_x, d->unit);
    ASSERT_DOUBLE_EQ(d->view.pointer_step_x, 0.5);
    const double layout_scale = d->view.scale_x;
    struct Case {
        const char* what;
        bool snap;
        int32_t interaction;
        double scale;  // pixels per mm across; 0: the layout's
        double grid_origin;
        double raw, want;
    };
    const Case cases[] = {
        {"move drag, 14.9 goes down", true, IA_MOVE, 10, 0, 14.9, 10},
        {"move drag, 15.1 goes up", true, IA_MOVE, 10, 0, 15.1, 20},
        {"move drag, grid from 3", true, IA_MOVE, 10, 3, 14.9, 13},
        {"scale drag", true, IA_SCALE, 10, 0, 26, 30},
        {"snap off: the pointer step", false, IA_MOVE, 0, 0, 14.74, 14.5},
        {"rotation is below 10: the pointer step", true, IA_ROTATE, 0, 0, 14.74, 14.5},
        {"no interaction", true, IA_NONE, 0, 0, 14.76, 15.0},
    };
    const short left = d->view.client_rect.left;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->view_flags = c.snap ? d->view_flags | VIEW_SNAP : d->view_flags & ~uint32_t(VIEW_SNAP);
        d->interaction = c.interaction;
        d->view.scale_x = c.scale ? c.scale : layout_scale;
        d->view.snap_step_x = 10;
        d->view.grid_offset_x = c.grid_origin;
        // Pixel 100 of the client area lies at the raw position.
        d->view.origin_x = c.raw - 100 / d->view.scale_x;
        const DPoint before = d->pointer;
        EVENT ev = mouse_at(short(left + 100), 300);
        view_track_pointer(d, &ev);
        EXPECT_NEAR(d->pointer.x, c.want, 1e-9);
        EXPECT_EQ(d->pointer_h, left + 100);
        EXPECT_EQ(d->pointer_v, 300);
        EXPECT_EQ(docwin_of(d)->pointer_prev.x, before.x);
    }
    d->interaction = IA_NONE;
}

// Without an event the position comes from the tablet's calibration and is
// rounded to the tablet step; the window point is the unrounded position's.
TEST_F(Track, TabletPositionThroughTheCalibration)
{
    int32_t tx = 1100, ty = 2300;
    tablet_record().mapping = TabletMapping{nullptr, &tx, &ty, 100, 300, 5.3, 7.1, 0.05, 0.01, 0.05, 0};
    d->view.tablet_step = 0.5;
    d->view_flags &= ~uint32_t(VIEW_SNAP);
    view_track_pointer(d, nullptr);
    // x = 0.05 * 1000 - 0.01 * 2000 + 5.3 = 35.3, y = 0.01 * 1000 + 0.05 * 2000 + 7.1 = 117.1
    EXPECT_NEAR(d->pointer.x, 35.5, 1e-9);
    EXPECT_NEAR(d->pointer.y, 117.0, 1e-9);
    const DPoint raw{117.1, 35.3};
    const PNT want = view_world_to_window(d, &raw);
    EXPECT_EQ(d->pointer_h, want.h);
    EXPECT_EQ(d->pointer_v, want.v);
}

// With nothing selected the description is the page's height and width
// with the unit, cut at 19 characters.
TEST_F(Track, EmptySelectionShowsThePageCut)
{
    struct Case {
        const char* what;
        double width, height;
        int unit;
        int swap;
        const char* want;
    };
    const Case cases[] = {
        {"A4 across in mm: the unit is cut", 297, 210, UNIT_MM, 0, "210.000 x 297.000  "},
        {"swapped: the width first", 297, 210, UNIT_MM, 1, "297.000 x 210.000  "},
        {"80 x 50 mm: all of it", 80, 50, UNIT_MM, 0, "50.000 x 80.000  mm"},
        {"inches", 297, 210, UNIT_INCH, 0, "8.268 x 11.693  \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->page_width = c.width;
        d->page_height = c.height;
        d->unit = c.unit;
        app_options->layout_size_swap = c.swap;
        view_update_status(d);
        EXPECT_EQ(text(), c.want);
        for (int32_t id : {STATUS_KIND, STATUS_X, STATUS_Y, STATUS_W, STATUS_H, STATUS_COLOUR})
            EXPECT_TRUE(hidden(id)) << id;
    }
}

TEST_F(Track, SeveralObjectsShowTheirCount)
{
    for (int i = 0; i < 3; ++i) selected(OBJ_FRAME);
    view_update_status(d);
    EXPECT_EQ(text(), "3 Objekte");
    EXPECT_TRUE(hidden(STATUS_KIND));
    EXPECT_TRUE(hidden(STATUS_COLOUR));
    EXPECT_FALSE(hidden(STATUS_X));
    EXPECT_FALSE(hidden(STATUS_H));
}

// A vector object's points and colour layers; more than one layer hides
// the colour text.
TEST_F(Track, VectorObjectShowsPointsAndLayers)
{
    for (int layers : {2, 1}) {
        SCOPED_TRACE(layers);
        sel_clear(d, 0);
        DocObject* o = selected(OBJ_VECTOR);
        OutlineContainer* out = cnta_new(layers);
        for (int l = 0; l < layers; ++l) {
            PathLayer* layer = layr_new(1);
            PointPool* pool = pool_new(62);
            bool first = true;
            for (const XY& p : circle(50, 50, 20, 61)) {
                const PathPoint pp{first ? PT_MOVE : PT_LINE, p.x, p.y};
                pool_append_point(pool, &pp);
                first = false;
            }
            layr_append_pool(layer, &pool);
            cnta_append_layer(out, &layer);
        }
        o->outline = out;
        view_update_status(d);
        EXPECT_EQ(text(), layers == 2 ? "124 Punkte [2]" : "62 Punkte [1]");
        EXPECT_EQ(hidden(STATUS_COLOUR), layers > 1);
        EXPECT_EQ(item(STATUS_KIND).value.i, OBJ_VECTOR);
        EXPECT_FALSE(hidden(STATUS_KIND));
    }
}

// The colour text: the table's name from the source text, the colour's
// name and its model; the swatch's tooltip is that text.
TEST_F(Track, ColourTextWithTableAndModel)
{
    struct Case {
        const char* source;
        int32_t model;
        uint32_t opmask;
        const char* want;
    };
    const Case cases[] = {
        {"TABName:Signal", COLOR_MODEL_RGB, 0, "Signal:Rot:RGB"},
        {"TABName:Signal", COLOR_MODEL_CMYK, 0, "Signal:Rot:CMYK"},
        {"", COLOR_MODEL_RGB, 0, "Rot:RGB"},
        {"TABName:Signal", COLOR_MODEL_RGB, 0x2, ""},  // the object refuses colour: hidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        sel_clear(d, 0);
        DocObject* o = selected(OBJ_FRAME);
        col_rgb_to_spec(0xFF0000, &o->color_spec);
        std::snprintf(o->color_spec.name, sizeof o->color_spec.name, "Rot");
        std::snprintf(o->color_spec.source, sizeof o->color_spec.source, "%s", c.source);
        o->color_spec.model = c.model;
        o->opmask = c.opmask;
        view_update_status(d);
        EXPECT_STREQ(view_status_colour_text(), c.want);
        EXPECT_EQ(hidden(STATUS_COLOUR), c.opmask != 0);
        EXPECT_EQ(item(STATUS_COLOUR).tooltip_text, view_status_colour_text());
        if (!c.opmask && c.model == COLOR_MODEL_RGB) {
            EXPECT_EQ(uint32_t(item(STATUS_COLOUR).value.i), 0xFF0000u);
        }
    }
}

// The kind image of the one selected object; a plug-in object's module
// names its own.
int32_t g_plugin_answer = 0;
int plugin_module(uint32_t code, void* data, intptr_t)
{
    if (code != PLUGOBJ_STATUS) return 0;
    auto* rec = static_cast<MsgPlugObjStatusRec*>(data);
    EXPECT_EQ(rec->tag, MSGREC_PLUGOBJ_STATUS);
    rec->answer = g_plugin_answer;
    return 1;
}

TEST_F(Track, KindImageOfTheObject)
{
    BusSubscriber* module = bus_subscribe(plugin_module, MSG_CLASS_PLUGOBJ, 0, 0);
    struct Case {
        const char* what;
        int32_t type;
        uint32_t flags;
        int32_t sphere;
        int32_t answer;
        int32_t want;
    };
    const Case cases[] = {
        {"frame", OBJ_FRAME, 0, 0, 0, 0},
        {"group", OBJ_GROUP, 0, 0, 0, 6},
        {"fitted", OBJ_TEXT, OBJF_FITTED, 0, 0, 18},
        {"on a path", OBJ_TEXT, OBJF_ONPATH, 0, 0, 19},
        {"sphere", OBJ_FRAME, 0, 1, 0, 36},
        {"plug-in with its image", OBJ_PLUGIN, 0, 0, 42, 42},
        {"plug-in without", OBJ_PLUGIN, 0, 0, 0, STATUS_IMAGE_PLUGIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sel_clear(d, 0);
        DocObject* o = selected(c.type);
        o->flags |= c.flags;
        o->sphere = c.sphere;
        if (c.type == OBJ_PLUGIN) o->tail.plug.subscription = module;
        g_plugin_answer = c.answer;
        view_update_status(d);
        EXPECT_EQ(item(STATUS_KIND).value.i, c.want);
        EXPECT_FALSE(hidden(STATUS_KIND));
        EXPECT_EQ(item(STATUS_KIND).flags & PITEM_BITMAP, 0u);
    }
    // The plug-in objects outlive the test's module: they forget it first.
    for (DocObject* o = d->first_object; o; o = o->next)
        if (o->type == OBJ_PLUGIN && o->tail.plug.subscription == module) o->tail.plug.subscription = nullptr;
    bus_unsubscribe(module);
}

// The fields by display mode, for a document in inches.
TEST_F(Track, FieldsOfEachDisplayMode)
{
    d->unit = UNIT_INCH;
    DocObject* o = selected(OBJ_FRAME);
    o->x = 10, o->y = 20, o->width = 30, o->height = 40, o->width_factor = 1;
    o->rotation = 15, o->slant = 5;
    o->arc_centre = DPoint{2, 1}, o->arc_radius = 3, o->arc_angle = 0.5;
    o->persp_angle_a = 0.1, o->persp_angle_b = 0.2;
    o->frame = DRect{60, 10, 20, 40};
    d->margin_left = 11, d->margin_right = 12, d->margin_top = 13, d->margin_bottom = 14;
    d->measure[0] = 1, d->measure[1] = 2, d->measure[2] = 3, d->measure[3] = 4;
    docwin_of(d)->pointer_prev = DPoint{25, 15};
    d->rubber_band = DRect{20, 10, 0, 0};
    const double f = INCH, deg = 57.2957795131;
    struct Case {
        const char* what;
        int32_t mode;
        int32_t image_a, image_b;
        double x, y, w, h;  // NONE: hidden
    };
    const Case cases[] = {
        {"none: the object", IA_NONE, 7, 8, 10 * f, 20 * f, 30 * f, 40 * f},
        {"margins", IA_MARGIN, 15, 16, 11 * f, 12 * f, 13 * f, 14 * f},
        {"rotation", IA_ROTATE, 7, 9, 10 * f, 20 * f, 15, NONE},
        {"slant", IA_SLANT, 7, 10, 10 * f, 20 * f, -5, NONE},
        {"arc", IA_ARC, 12, 13, 1 * f, 2 * f, 0.5 * 2 * deg, 3 * f},
        {"measure: as they are", IA_MEASURE, 11, 27, 1, 2, 3, 4},
        {"move", IA_MOVE, 7, 11, 15 * f, 25 * f, 5 * f, 5 * f},
        {"scale: 7 the width, 6 the height", IA_SCALE, 7, 8, 10 * f, 20 * f, 40 * f, 30 * f},
        {"perspective", IA_PERSPECTIVE, 7, 14, NONE, NONE, 0.1 * deg, 0.2 * deg},
        {"nudging: measure values in the unit", IA_NUDGE, 7, 11, 1 * f, 2 * f, 3 * f, 4 * f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->interaction = c.mode;
        view_update_status(d);
        EXPECT_EQ(item(STATUS_LABEL_A).value.i, c.image_a);
        EXPECT_EQ(item(STATUS_LABEL_B).value.i, c.image_b);
        const std::pair<int32_t, double> fields[] = {
            {STATUS_X, c.x}, {STATUS_Y, c.y}, {STATUS_W, c.w}, {STATUS_H, c.h}};
        for (auto [id, want] : fields) {
            EXPECT_EQ(hidden(id), std::isnan(want)) << id;
            if (!std::isnan(want)) {
                EXPECT_NEAR(number(id), want, 1e-9) << id;
            }
        }
    }
    d->interaction = IA_NONE;
    // The slant tool shows the slant without an interaction.
    d->tool = TOOL_SLANT;
    view_update_status(d);
    EXPECT_EQ(item(STATUS_LABEL_B).value.i, 10);
    EXPECT_NEAR(number(STATUS_W), -5, 1e-9);
    EXPECT_TRUE(hidden(STATUS_H));
    d->tool = TOOL_SELECT;
}

// A rectangle being dragged open shows its press corner and its width and
// height, both positive whichever way the drag goes (once seen as
// "97 x -141"); the frame tool swaps them with FRAME_SIZE_SWAP, as a
// frame's own size shows.
TEST_F(Track, RubberBandFields)
{
    struct Case {
        const char* what;
        DRect band;  // top, left (the press) and bottom, right (the pointer)
    };
    const Case cases[] = {
        {"down and right", DRect{50, 10, 20, 50}},
        {"up and left", DRect{20, 50, 50, 10}},
    };
    d->rubber_active = 1;
    for (const Case& c : cases) {
        for (int32_t tool : {TOOL_SELECT, TOOL_FRAME}) {
            SCOPED_TRACE(testing::Message() << c.what << ", tool " << tool);
            d->rubber_band = c.band;
            app_options->frame_size_swap = 1;
            d->tool = tool;
            view_update_status(d);
            EXPECT_NEAR(number(STATUS_X), c.band.left, 1e-9);
            EXPECT_NEAR(number(STATUS_Y), c.band.top, 1e-9);
            EXPECT_NEAR(number(STATUS_W), tool == TOOL_FRAME ? 30 : 40, 1e-9);
            EXPECT_NEAR(number(STATUS_H), tool == TOOL_FRAME ? 40 : 30, 1e-9);
            for (int32_t id : {STATUS_X, STATUS_Y, STATUS_W, STATUS_H}) EXPECT_FALSE(hidden(id));
        }
    }
    d->rubber_active = 0;
    d->tool = TOOL_SELECT;
}

// A module's status callback takes the line over; a hidden status line is
// left alone.
int g_status_calls = 0;
void own_status(DocContext*)
{
    ++g_status_calls;
}

TEST_F(Track, StatusCallbackAndHiddenLine)
{
    view_update_status(d);
    const std::string before = text();
    d->page_height = 100;
    g_status_calls = 0;
    docwin_of(d)->status_callback = own_status;
    view_update_status(d);
    EXPECT_EQ(g_status_calls, 1);
    EXPECT_EQ(text(), before);
    docwin_of(d)->status_callback = nullptr;
    d->view_flags &= ~uint32_t(VIEW_STATUS);
    view_update_status(d);
    EXPECT_EQ(text(), before);
    d->view_flags |= VIEW_STATUS;
    view_update_status(d);
    EXPECT_EQ(text(), "100.000 x 297.000  ");
}

// ---------------------------------------------------------------- preferences

std::string ctl_text(WINDOW dlg, int id)
{
    char buf[256] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
    return buf;
}

// In an inch document 0.5 typed as snap spacing is 12.7 mm; the field
// shows "  0.500" once it is left; a text that is no number is 0.
TEST_F(Track, PreferencesConvertTheUnit)
{
    d->unit = UNIT_INCH;
    d->view.snap_step_y = 5;
    std::string shown, angle;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, VP_SNAP_X, "0.5");
        xvt_headless_type_id(dlg, VP_SNAP_Y, "abc");
        xvt_headless_focus(xvt_win_get_ctl(dlg, VP_ANGLE_SNAP));
        shown = ctl_text(dlg, VP_SNAP_X);
        angle = ctl_text(dlg, VP_ANGLE_SNAP);
        xvt_headless_click_id(dlg, 1);
    });
    view_prefs_dialog(d);
    EXPECT_EQ(shown, "  0.500");
    EXPECT_EQ(angle, " 15.000");                   // angles are shown as they are
    EXPECT_NEAR(d->view.snap_step_x, 12.7, 1e-6);  // by the unit factor 0.039370078
    EXPECT_EQ(d->view.snap_step_y, 0.0);
    EXPECT_EQ(d->view.grid_step_x, 10.0);  // untouched fields keep their values
}

// Ok reports a change only for what needs a repaint: the grid while it is
// shown, smooth curves, the filled display, extra contours. Cancel stores
// nothing.
TEST_F(Track, PreferencesChangedFlagAndCancel)
{
    struct Case {
        const char* what;
        bool grid_shown;
        int field;  // typed "20", 0 none
        int check;  // clicked, 0 none
        int button;
        int16_t changed;
    };
    const Case cases[] = {
        {"grid spacing while shown", true, VP_GRID_X, 0, 1, 1},
        {"grid spacing while hidden", false, VP_GRID_X, 0, 1, 0},
        {"snap spacing", true, VP_SNAP_X, 0, 1, 0},
        {"filled display", false, 0, VP_FILLED, 1, 1},
        {"white as grey only", false, 0, VP_WHITE_AS_GRAY, 1, 0},
        {"cancel", true, VP_GRID_X, VP_FILLED, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view_init(&d->view);
        set_view(d, 0, 0, 1.0);
        d->draw_mode = DRAW_OUTLINE;
        app_options->draw_white_as_gray = 0;
        d->view_flags = c.grid_shown ? d->view_flags | VIEW_GRID : d->view_flags & ~uint32_t(VIEW_GRID);
        xvt_headless_push_step([&](WINDOW dlg) {
            if (c.field) xvt_headless_type_id(dlg, c.field, "20");
            if (c.check) xvt_headless_click_id(dlg, c.check);
            xvt_headless_click_id(dlg, c.button);
        });
        EXPECT_EQ(view_prefs_dialog(d), c.changed);
        const bool stored = c.button == 1;
        if (c.field == VP_GRID_X) {
            EXPECT_EQ(d->view.grid_step_x, stored ? 20.0 : 10.0);
        }
        if (c.field == VP_SNAP_X) {
            EXPECT_EQ(d->view.snap_step_x, stored ? 20.0 : 10.0);
        }
        if (c.check == VP_FILLED) {
            EXPECT_EQ(d->draw_mode, stored ? DRAW_FILLED : DRAW_OUTLINE);
        }
        if (c.check == VP_WHITE_AS_GRAY) {
            EXPECT_EQ(app_options->draw_white_as_gray, 1);
        }
    }
}

}  // namespace
