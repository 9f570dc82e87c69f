// The gradient editor in a running user interface: dialog 205 opened by
// the module's menu command on a selected object, driven as the user
// drives it (clicks and drags on the stop strip, typed fields, the preview,
// the mode list, the colour-table view), and what OK and Cancel leave on
// the object, in the undo stack and in the saved document.
#include "colour/ctab.h"
#include "colour/grad.h"
#include "colour/gradedit.h"
#include "core/arry.h"
#include "core/ini.h"
#include "core/list.h"
#include "core/mru.h"
#include "core/msgcodes.h"
#include "document/objframe.h"
#include "platform/draw/dc.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/plugin.h"
#include "document/select.h"
#include "document/undo.h"
#include "ui/docopen.h"
#include "ui/panel.h"
#include "../support/files.h"
#include "../support/ui_session.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t RED = 0x0000FF, BLUE = 0xFF0000, GREEN = 0x00FF00;  // COLORREFs

// The part of a stop the strip tests compare, copied out because the editor's state belongs to the
// open dialog.
struct Stop {
    int32_t position;
    bool marker;
};

class GradEditor : public ui_test::UiSession {
  protected:
    void before_menus() override
    {
        ASSERT_EQ(grad_init(), 0);
        plugin_host_set_group(HOST_PANEL, panel_host_request);
    }
    void TearDown() override
    {
        grad_exit();
        UiSession::TearDown();
        plugin_host_set_group(HOST_PANEL, nullptr);
    }

    // Leaves one selected frame, which is what the menu command needs. The colour 0x336699 has
    // three different bytes, so a mix-up of red and blue would show: swapped it reads 0x996633.
    DocContext* doc_with_frame()
    {
        d = new_doc();
        obj = obj_create(d, OBJ_FRAME);
        EXPECT_NE(obj, nullptr);
        obj->color = 0x336699;
        sel_add(d, obj, 1, 0);
        return d;
    }
    // Colour stops at 0 (red) and 100 (blue) with the marker between them.
    void store_two_colours(int32_t mode = GRAD_LINEAR)
    {
        // Index 0 of stops is a placeholder, so three entries need a vector of four. Entry 1 comes
        // from grad_default; the ids run on to 3, which last_id has to match, and the counts 2 and
        // 1 have to add up to the entries behind the placeholder.
        GradWork w;
        grad_default(&w, RED);
        w.head.mode = mode;
        w.stops.resize(4);
        w.stops[2].id = 2, w.stops[2].marker = 1, w.stops[2].position = 50, w.stops[2].balance = 50;
        w.stops[2].colour = grad_average_colour(RED, BLUE);
        w.stops[3].id = 3, w.stops[3].position = 100, w.stops[3].colour = BLUE;
        grad_spec_of(BLUE, &w.stops[3].spec);
        w.head.stop_count = 2, w.head.marker_count = 1, w.head.last_id = 3;
        ASSERT_EQ(grad_store(obj, w), 0);
    }
    // Runs the editor on the selection with the step; after the step the
    // dialog gets the Enter key (OK) unless the step ended it.
    void edit(std::function<void(WINDOW, GradEditorState*)> step)
    {
        // The step is queued first, since menu_command does not return until the dialog has ended;
        // that is also why a step may capture the caller's locals by reference. If the dialog did
        // not open, the step would stay in the queue and the count after the command would show
        // it.
        xvt_headless_push_step([step](WINDOW dlg) {
            GradEditorState* st = grad_editor_state(dlg);
            ASSERT_NE(st, nullptr);
            step(dlg, st);
        });
        menu_command(d->window, MENU_TAG(grad_state()->menu_command), false, false);
        EXPECT_EQ(xvt_headless_steps_left(), 0);
    }
    // The bar of the tables: L = 100, R = 300, strips laid out from it.
    static void bar_100_300(GradEditorState* st)
    {
        // Fixed coordinates make the expected pixels independent of the dialog's layout: the stop
        // strip covers rows 182 to 199, the bar 200 to 212, the marker strip 212 to 222.
        // grad_stop_layout must follow, so that the stops' own rectangles, which the mouse has to
        // hit, move along with the bar.
        const int32_t T = 200, B = 212;
        st->bar = GradRect{100, T, 300, B};
        st->strip = GradRect{100, T - 18, 300, T - 1};
        st->markers = GradRect{100, B, 300, B + 10};
        grad_stop_layout(st);
    }
    static std::vector<Stop> stops_of(GradEditorState* st)
    {
        std::vector<Stop> v;
        for (int i = 1; i <= st->work().count(); ++i)
            v.push_back({st->work().stops[size_t(i)].position, st->work().stops[size_t(i)].marker != 0});
        return v;
    }
    static std::string text(WINDOW dlg, int id)
    {
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
    static void right_click(WINDOW dlg, short h, short v)
    {
        EVENT ev{};
        ev.type = E_MOUSE_DOWN;
        // PNT takes the vertical coordinate first, so h and v change places here.
        ev.v.mouse.where = PNT{v, h};
        ev.v.mouse.button = 1;
        xvt_win_dispatch_event(dlg, &ev);
    }
    static void drag(WINDOW dlg, short h0, short v0, short h1, short v1)
    {
        xvt_headless_mouse(dlg, E_MOUSE_DOWN, h0, v0);
        xvt_headless_mouse(dlg, E_MOUSE_MOVE, h1, v1);
        xvt_headless_mouse(dlg, E_MOUSE_UP, h1, v1);
    }
    // The three fields have consecutive ids from GCTL_RED on, in the order of the bytes in a
    // COLORREF. BLUE, 0xFF0000, is typed as 0, 0 and 255.
    static void type_colour(WINDOW dlg, uint32_t colorref)
    {
        for (int i = 0; i < 3; ++i)
            xvt_headless_type_id(dlg, GCTL_RED + i, std::to_string((colorref >> (8 * i)) & 0xFF).c_str());
    }
    static short strip_y(GradEditorState* st) { return short(st->strip.top + 8); }
    static short marker_y(GradEditorState* st) { return short(st->markers.top + 5); }
    const ModuleDataItem* block()
    {
        const int at = obj->module_data ? module_data_find(obj->module_data, GRAD_DATA_ID) : -1;
        return at < 0 ? nullptr : &obj->module_data->items[at];
    }
    GradWork stored()
    {
        GradWork w;
        // A result of 0 would mean that w holds the default record and not what the editor stored,
        // so the checks that follow would be about the wrong data.
        EXPECT_EQ(grad_load(obj, &w), 1);
        return w;
    }

    DocContext* d = nullptr;
    DocObject* obj = nullptr;
};

}  // namespace

TEST_F(GradEditor, PixelsAndPositionsOfTheBar)
{
    GradEditorState st;
    // The bar runs from 100 to 300 with 299 as its last pixel, so the stop functions divide by 199
    // steps: position 100 lands on 299 and 50 on 199.5. The bar's own pixels use the full width of
    // 200, which puts 50 at 200 and 33 at 166. The two scales may differ by a pixel.
    st.bar = GradRect{100, 200, 300, 212};
    struct Case {
        const char* what;
        int32_t (*fn)(const GradEditorState*, int32_t);
        int32_t in, out;
    } cases[] = {
        {"a stop added at 150", grad_added_position, 150, 25},
        {"a stop moved to 150: 5000 / 199 = 25.13", grad_moved_position, 150, 25},
        {"layout pixel of 50: 199.5 stays", grad_layout_pixel, 50, 199},
        {"layout pixel of 100", grad_layout_pixel, 100, 299},
        {"drawing pixel of 80: 100 + trunc(159.2)", grad_draw_pixel, 80, 259},
        {"bar pixel of 50", grad_bar_pixel, 50, 200},
        {"bar pixel of 33: 66 exactly", grad_bar_pixel, 33, 166},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(&st, c.in), c.out) << c.what;
    // A fraction of exactly one half is rounded down, which is why the layout pixel 199.5 becomes
    // 199.
    EXPECT_EQ(grad_round(2.5), 2);
    EXPECT_EQ(grad_round(2.51), 3);
}

TEST_F(GradEditor, ClicksAndDragsOnTheStrip)
{
    doc_with_frame();
    store_two_colours();
    // The cases start alike, with red at 0, the marker at 50 and blue at 100, because Cancel ends
    // them without a store. Colour stops and markers alternate, with a marker between two
    // neighbouring colours. Dragging the last stop to 25 takes its marker along to 12.5, kept as
    // 12. A marker cannot reach its neighbours: its balance stays within 5 to 95.
    struct Case {
        const char* what;
        std::function<void(WINDOW, GradEditorState*)> act;
        std::vector<Stop> want;
        int32_t marker_pixel;  // the second marker's drawing pixel, or 0
    } cases[] = {
        {"a right click at 150 adds a colour stop at 25",
         [](WINDOW dlg, GradEditorState* st) { right_click(dlg, 150, strip_y(st)); },
         {{0, false}, {11, true}, {25, false}, {62, true}, {100, false}},
         0},
        {"a right click at 220 gives five stops, markers at 30 and 79",
         [](WINDOW dlg, GradEditorState* st) { right_click(dlg, 220, strip_y(st)); },
         {{0, false}, {30, true}, {60, false}, {79, true}, {100, false}},
         259},
        {"the stop at 100 dragged to 150 lies at 25",
         [](WINDOW dlg, GradEditorState* st) { drag(dlg, 299, strip_y(st), 150, strip_y(st)); },
         {{0, false}, {12, true}, {25, false}},
         0},
        {"the marker dragged onto the first stop stops at balance 5",
         [](WINDOW dlg, GradEditorState* st) { drag(dlg, 199, marker_y(st), 100, marker_y(st)); },
         {{0, false}, {5, true}, {100, false}},
         0},
        {"the marker dragged onto the last stop stops at balance 95",
         [](WINDOW dlg, GradEditorState* st) { drag(dlg, 199, marker_y(st), 299, marker_y(st)); },
         {{0, false}, {95, true}, {100, false}},
         0},
        {"the last stop released in the marker strip stays",
         [](WINDOW dlg, GradEditorState* st) {
             // 250 is 150 pixels into the bar: 15000 / 199 = 75.4 gives 75, and the marker follows
             // to 37.5, kept as 37. The marker strip is still close enough for the release not to
             // delete the stop.
             xvt_headless_mouse(dlg, E_MOUSE_DOWN, 299, strip_y(st));
             xvt_headless_mouse(dlg, E_MOUSE_MOVE, 250, strip_y(st));
             xvt_headless_mouse(dlg, E_MOUSE_UP, 250, marker_y(st));
         },
         {{0, false}, {37, true}, {75, false}},
         0},
        {"the last stop released on the bar goes with its marker",
         [](WINDOW dlg, GradEditorState* st) {
             // A colour stop released over the bar is deleted. The marker beside it goes too,
             // since a marker needs a colour on both sides, and a single stop remains.
             xvt_headless_mouse(dlg, E_MOUSE_DOWN, 299, strip_y(st));
             xvt_headless_mouse(dlg, E_MOUSE_UP, 299, short(st->bar.top + 5));
         },
         {{0, false}},
         0},
        {"a marker released far off the strips stays",
         [](WINDOW dlg, GradEditorState* st) {
             // Unlike a colour stop, a marker cannot be deleted by dragging it away.
             xvt_headless_mouse(dlg, E_MOUSE_DOWN, 199, marker_y(st));
             xvt_headless_mouse(dlg, E_MOUSE_UP, 199, short(st->markers.bottom + 40));
         },
         {{0, false}, {50, true}, {100, false}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Stop> got;
        int32_t pixel = 0;
        edit([&](WINDOW dlg, GradEditorState* st) {
            // The bar has to be moved before the mouse is used, because the clicks are given in
            // its coordinates. The green typed next is the colour that an added stop takes.
            bar_100_300(st);
            type_colour(dlg, GREEN);
            c.act(dlg, st);
            got = stops_of(st);
            // Entry 4 is the second marker and exists once there are three colour stops, hence the
            // check of the count before the index.
            if (st->work().count() >= 4) pixel = (st->work().stops[4].left + st->work().stops[4].right) / 2;
            xvt_headless_click_id(dlg, GCTL_CANCEL);
        });
        // Ends the test on a different length, as the loop below would otherwise index past one of
        // the lists.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].position, c.want[i].position) << "stop " << i + 1;
            EXPECT_EQ(got[i].marker, c.want[i].marker) << "stop " << i + 1;
        }
        if (c.marker_pixel) {
            EXPECT_EQ(pixel, c.marker_pixel);
        }
    }
}

TEST_F(GradEditor, AStopDraggedPastItsNeighbourKeepsTheMarkersBetweenColourStops)
{
    doc_with_frame();
    store_two_colours();
    GradWork w;
    edit([&](WINDOW dlg, GradEditorState* st) {
        bar_100_300(st);
        type_colour(dlg, GREEN);
        right_click(dlg, 200, strip_y(st));  // green at 50
        // the blue stop at 100 dragged past the green one to 20
        drag(dlg, 299, strip_y(st), 140, strip_y(st));
        w = st->work();
        xvt_headless_click_id(dlg, GCTL_CANCEL);
    });
    ASSERT_EQ(w.count(), 5);
    // 140 is 40 pixels into the bar: 4000 / 199 = 20.1 gives 20, so blue now lies between red and
    // green. The markers are placed and coloured anew for their new neighbours: 10 between 0 and
    // 20 with 0x7F007F, 35 between 20 and 50 with 0x7F7F00.
    const std::vector<std::pair<int32_t, uint32_t>> want = {{0, RED},
                                                            {10, grad_average_colour(RED, BLUE)},
                                                            {20, BLUE},
                                                            {35, grad_average_colour(BLUE, GREEN)},
                                                            {50, GREEN}};
    for (int i = 1; i <= 5; ++i) {
        // Entries count from 1, so colours have odd numbers and markers even ones; want counts
        // from 0.
        EXPECT_EQ(w.stops[size_t(i)].marker != 0, i % 2 == 0) << "stop " << i;
        EXPECT_EQ(w.stops[size_t(i)].position, want[size_t(i - 1)].first) << "stop " << i;
        EXPECT_EQ(w.stops[size_t(i)].colour, want[size_t(i - 1)].second) << "stop " << i;
    }
}

TEST_F(GradEditor, TypedPositionsAreLimited)
{
    doc_with_frame();
    store_two_colours();
    // index says where the stop is afterwards. The first stop, typed to 120, is held at 100 and
    // sorted behind the others, so it is looked for at 3 and not at 1. A balance of 0 means that
    // it is not checked. With neighbours at 0 and 100, a marker's position and balance are the
    // same number.
    struct Case {
        const char* what;
        short x, row;  // the stop clicked, 0 strip or 1 markers
        const char* typed;
        int index;
        int32_t position, balance;
    } cases[] = {
        {"120 for a colour stop puts it at 100", 100, 0, "120", 3, 100, 0},
        {"2 for a marker puts it at balance 5", 199, 1, "2", 2, 5, 5},
        {"70 for a marker", 199, 1, "70", 2, 70, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GradWork w;
        std::string field;
        edit([&](WINDOW dlg, GradEditorState* st) {
            bar_100_300(st);
            xvt_headless_mouse(dlg, E_MOUSE_DOWN, c.x, c.row ? marker_y(st) : strip_y(st));
            xvt_headless_mouse(dlg, E_MOUSE_UP, c.x, c.row ? marker_y(st) : strip_y(st));
            // The field gets the focus after the click has selected the stop, so that the typed
            // number goes to that stop.
            xvt_headless_focus(xvt_win_get_ctl(dlg, GCTL_POSITION));
            xvt_headless_type_id(dlg, GCTL_POSITION, c.typed);
            w = st->work();
            field = text(dlg, GCTL_POSITION);
            xvt_headless_click_id(dlg, GCTL_CANCEL);
        });
        ASSERT_EQ(w.count(), 3);
        EXPECT_EQ(w.stops[size_t(c.index)].position, c.position);
        if (c.balance) {
            EXPECT_EQ(w.stops[size_t(c.index)].balance, c.balance);
        }
        EXPECT_EQ(field, c.typed) << "the field keeps what was typed";
    }
}

TEST_F(GradEditor, LinesDraggedInThePreviewSetTheAngle)
{
    doc_with_frame();
    store_two_colours(GRAD_LINEAR);
    // Angles count from straight down, with right at 90 and left at -90; rows grow downwards, so
    // dy = 10 is down. Straight up is given as 180, not -180, which fits the range that the
    // conversion of older records uses.
    struct Case {
        short dx, dy;
        const char* angle;
    } cases[] = {{10, 0, "90"}, {-10, 0, "-90"}, {0, 10, "0"}, {0, -10, "180"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        std::string field;
        int32_t param = 0;
        edit([&](WINDOW dlg, GradEditorState*) {
            RCT p{};
            xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, GCTL_PREVIEW), &p);
            const short x = short(p.left + 50), y = short(p.top + 50);
            xvt_headless_mouse(dlg, E_MOUSE_DOWN, x, y);
            xvt_headless_mouse(dlg, E_MOUSE_MOVE, short(x + c.dx / 2), short(y + c.dy / 2));
            xvt_headless_mouse(dlg, E_MOUSE_MOVE, short(x + c.dx), short(y + c.dy));
            // Read before the button is released, to show that the field follows the line during
            // the drag. The parameter itself is read after the release.
            field = text(dlg, GCTL_PARAM);
            xvt_headless_mouse(dlg, E_MOUSE_UP, short(x + c.dx), short(y + c.dy));
            param = grad_editor_state(dlg)->work().head.param[0];
            xvt_headless_click_id(dlg, GCTL_CANCEL);
        });
        EXPECT_EQ(field, c.angle);
        EXPECT_EQ(std::to_string(param), c.angle);
    }
}

TEST(GradPreviewLine, TheExclusiveOrLineDrawnTwiceLeavesThePixels)
{
    DrawDC* dc = dc_create_memory(40, 40);
    ASSERT_NE(dc, nullptr);
    dc_fill(dc, 0x204060);
    cairo_surface_t* s = dc_surface(dc);
    const auto px = [&](int x, int y) {
        // cairo may hold back drawing, so the surface is flushed before its memory is read. The
        // stride counts bytes, so it is added to the byte pointer before the cast to pixels.
        cairo_surface_flush(s);
        const auto* row =
            reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
        return row[x] & 0xFFFFFF;
    };
    // The pen colour is combined with the pixel by exclusive or and the result inverted. With a
    // black pen that is a plain inversion, 0x204060 to 0xDFBF9F, and a second pass inverts it
    // back. A drag line can thus be erased without saving what lies under it.
    ASSERT_EQ(dc_line_not_xor(dc, DcPoint{5, 5}, DcPoint{30, 5}, 0x000000), 0);
    EXPECT_EQ(px(5, 5), 0xDFBF9Fu) << "inverted under the pen";
    EXPECT_EQ(px(20, 5), 0xDFBF9Fu);
    EXPECT_EQ(px(20, 8), 0x204060u) << "untouched beside it";
    ASSERT_EQ(dc_line_not_xor(dc, DcPoint{5, 5}, DcPoint{30, 5}, 0x000000), 0);
    EXPECT_EQ(px(5, 5), 0x204060u) << "drawn twice, as it was";
    EXPECT_EQ(px(20, 5), 0x204060u);
    dc_free(dc);
}

TEST_F(GradEditor, APressInThePreviewSetsTheCentre)
{
    doc_with_frame();
    // Conical has its angle in the first parameter, so its centre starts at the second; the other
    // three modes start with the centre.
    struct Case {
        int32_t mode;
        int first;  // the parameter that takes x
    } cases[] = {{GRAD_RADIAL, 0}, {GRAD_CONCENTRIC, 0}, {GRAD_SQUARE, 0}, {GRAD_CONICAL, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        store_two_colours(c.mode);
        int32_t px = -1, py = -1;
        std::string fx, fy;
        edit([&](WINDOW dlg, GradEditorState* st) {
            RCT p{};
            xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, GCTL_PREVIEW), &p);
            // st->box is relative to the preview control, hence the offset by the control's
            // corner. The press is at the top left and is expected to give 0 and 100: x grows to
            // the right, but y is counted from the bottom upwards.
            xvt_headless_mouse(dlg, E_MOUSE_DOWN, short(p.left + st->box.left), short(p.top + st->box.top));
            xvt_headless_mouse(dlg, E_MOUSE_UP, short(p.left + st->box.left), short(p.top + st->box.top));
            px = st->work().head.param[c.first], py = st->work().head.param[c.first + 1];
            fx = text(dlg, GCTL_PARAM + c.first), fy = text(dlg, GCTL_PARAM + c.first + 1);
            xvt_headless_click_id(dlg, GCTL_CANCEL);
        });
        EXPECT_EQ(px, 0);
        EXPECT_EQ(py, 100);
        EXPECT_EQ(fx, "0");
        EXPECT_EQ(fy, "100");
    }
}

TEST_F(GradEditor, TheModeChangesAndTheParametersStay)
{
    doc_with_frame();
    store_two_colours(GRAD_LINEAR);
    std::string centre_x, label;
    bool third_shown = true;
    edit([&](WINDOW dlg, GradEditorState*) {
        // The first parameter is an angle in the linear mode and the centre's x in the concentric
        // one. The number 45 is carried over unchanged and just gets another label.
        xvt_headless_type_id(dlg, GCTL_PARAM, "45");
        xvt_headless_select(xvt_win_get_ctl(dlg, GCTL_MODE), GRAD_CONCENTRIC);
        centre_x = text(dlg, GCTL_PARAM);
        label = text(dlg, GCTL_LABEL);
        // The concentric mode has two parameters, so the third field has to disappear.
        third_shown = xvt_vobj_is_visible(xvt_win_get_ctl(dlg, GCTL_PARAM + 2));
    });
    EXPECT_EQ(centre_x, "45");
    EXPECT_EQ(label, "Mitte-X (%):");
    EXPECT_FALSE(third_shown);
    const GradWork w = stored();
    EXPECT_EQ(w.head.mode, GRAD_CONCENTRIC);
    EXPECT_EQ(w.head.param[0], 45);
    EXPECT_EQ(grad_mode_defaults(GRAD_LINEAR)[0], 45) << "typed values become the mode's default";

    // a new gradient of the linear mode starts with that angle
    DocObject* second = obj_create(d, OBJ_FRAME);
    sel_clear(d, 0);
    sel_add(d, second, 1, 0);
    // stored() reads through obj, so the fixture has to point at the second frame. That frame has
    // no block yet, and the empty step confirms the editor's starting values with OK.
    obj = second;
    edit([](WINDOW, GradEditorState*) {});
    EXPECT_EQ(stored().head.param[0], 45);
}

TEST_F(GradEditor, OkStoresTheGradientAndGivesTheObjectTheFirstColour)
{
    doc_with_frame();
    const int32_t steps = d->undo->count;
    edit([&](WINDOW dlg, GradEditorState* st) {
        bar_100_300(st);
        // The object's packed colour has to be turned round for the record, which keeps COLORREFs.
        EXPECT_EQ(st->work().count(), 1) << "a new record: one stop in the object's colour";
        EXPECT_EQ(st->work().stops[1].colour, grad_swap_rb(0x336699));
        type_colour(dlg, BLUE);
        right_click(dlg, 300, strip_y(st));
        // the first stop takes the swatch's colour (green) by a drag
        type_colour(dlg, GREEN);
        RCT sw{};
        xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, GCTL_SWATCH), &sw);
        // A press in the swatch and a release on an existing stop recolours that stop instead of
        // adding one, so the count stays at two colours and a marker.
        xvt_headless_mouse(dlg, E_MOUSE_DOWN, short(sw.left + 2), short(sw.top + 2));
        xvt_headless_mouse(dlg, E_MOUSE_UP, 100, strip_y(st));
    });
    const GradWork w = stored();
    ASSERT_EQ(w.count(), 3);
    EXPECT_EQ(w.stops[1].colour, GREEN);
    EXPECT_EQ(w.stops[3].colour, BLUE);
    EXPECT_EQ(obj->color & 0xFFFFFF, 0x00FF00u) << "the object's colour is the first stop's";
    EXPECT_STREQ(obj->color_spec.name, w.stops[1].spec.name);
    // EXPECT_EQ takes its arguments by reference, so the fields of the specification are compared
    // through local copies.
    const int32_t oc = obj->color_spec.c, ok = obj->color_spec.k, sc = w.stops[1].spec.c, sk = w.stops[1].spec.k;
    EXPECT_EQ(oc, sc);
    EXPECT_EQ(ok, sk);
    EXPECT_TRUE(obj->opmask & GRAD_OPMASK_LOADED);
    EXPECT_EQ(d->draw_mode, DRAW_FILLED);
    // OK changes the block and the object's colour together. They have to share one step, or a
    // single undo would leave the old colour with the new gradient or the reverse.
    ASSERT_EQ(d->undo->count, steps + 1) << "one step";
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(block(), nullptr) << "undo takes the gradient away";
    EXPECT_EQ(obj->color & 0xFFFFFF, 0x336699u);
}

TEST_F(GradEditor, CancelLeavesTheObjectAndNoUndoStep)
{
    doc_with_frame();
    store_two_colours();
    // Copied before the editor runs, as a comparison with the block itself would follow any change
    // made to it.
    const std::vector<uint8_t> before(block()->data, block()->data + block()->size);
    // The document may not have an undo stack yet, which counts as no steps.
    const int32_t steps = d->undo ? d->undo->count : 0;
    edit([&](WINDOW dlg, GradEditorState* st) {
        bar_100_300(st);
        right_click(dlg, 150, strip_y(st));
        xvt_headless_click_id(dlg, GCTL_CANCEL);
    });
    ASSERT_NE(block(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(block()->data, block()->data + block()->size), before);
    EXPECT_EQ(d->undo ? d->undo->count : 0, steps) << "no empty step";
}

TEST_F(GradEditor, OkWithoutAnyStopRemovesTheGradient)
{
    doc_with_frame();
    GradWork one;
    grad_default(&one, RED);
    ASSERT_EQ(grad_store(obj, one), 0);
    edit([&](WINDOW dlg, GradEditorState* st) {
        bar_100_300(st);
        xvt_headless_mouse(dlg, E_MOUSE_DOWN, 100, strip_y(st));
        // The lone stop at position 0 lies at pixel 100. Releasing it 30 pixels below the marker
        // strip deletes it, although no other stop is left; OK then has to treat the empty list as
        // removal.
        xvt_headless_mouse(dlg, E_MOUSE_UP, 100, short(st->markers.bottom + 30));
        EXPECT_EQ(st->work().count(), 0);
    });
    EXPECT_EQ(block(), nullptr) << "no empty record is stored";
}

TEST_F(GradEditor, StandardGoesBackToTheStopsTheEditorOpenedWith)
{
    doc_with_frame();
    store_two_colours();
    edit([&](WINDOW dlg, GradEditorState* st) {
        bar_100_300(st);
        right_click(dlg, 150, strip_y(st));
        right_click(dlg, 250, strip_y(st));
        // Two added colours bring a marker each: four colours and three markers make 7.
        EXPECT_EQ(st->work().count(), 7);
        xvt_headless_click_id(dlg, GCTL_DEFAULT);
    });
    const GradWork w = stored();
    ASSERT_EQ(w.count(), 3);
    EXPECT_EQ(w.head.stop_count, 2);
    EXPECT_EQ(w.head.marker_count, 1);
}

TEST_F(GradEditor, TheSavedAndReopenedDocumentDrawsTheSameGradient)
{
    doc_with_frame();
    obj->height = 40;
    obj->width = 80;
    // The frame follows from the width and height just set, so it has to be worked out again
    // before the object is drawn.
    obj_calc_frame(obj);
    edit([&](WINDOW dlg, GradEditorState* st) {
        bar_100_300(st);
        type_colour(dlg, BLUE);
        right_click(dlg, 299, strip_y(st));
    });
    const std::string dir = test_files::make_scratch_dir("gradedit");
    FILE_SPEC fs{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec((dir + "/verlauf.mor").c_str(), &fs));
    ASSERT_EQ(docwin_save(d, 0, &fs, 0, 0), DOCWIN_SAVE_DONE);
    // Emptied after saving, so that a message found in the list was shown while loading; its text
    // is then reported as the failure.
    xvt_headless_clear_shown();
    DocContext* back = docwin_create(&fs, DOC_LOAD);
    for (const XvtShown& m : xvt_headless_shown()) ADD_FAILURE() << m.text;
    ASSERT_NE(back, nullptr);
    DocObject* again = back->first_object;
    ASSERT_NE(again, nullptr);
    const int at = module_data_find(again->module_data, GRAD_DATA_ID);
    ASSERT_GE(at, 0);
    EXPECT_EQ(std::vector<uint8_t>(again->module_data->items[at].data,
                                   again->module_data->items[at].data + again->module_data->items[at].size),
              std::vector<uint8_t>(block()->data, block()->data + block()->size));
    // both drawn on the same page as the screen draws them
    auto draw = [](DocContext* doc, DocObject* o) {
        DrawDC* dc = dc_create_memory(200, 120);
        DrawEventRecord rec{};
        rec.tag = MSGREC_DRAW_TAG;
        rec.size = int32_t(sizeof rec);
        rec.doc = doc;
        rec.obj = o;
        rec.target = dc;
        // Calls the drawing handler directly with a record like the one sent for an object, with
        // the memory DC as the target, so the picture contains nothing but what this handler
        // draws.
        grad_render(EV_DRAW_PATHS_BEGIN, &rec);
        std::vector<uint8_t> px(dc_bits_size(dc));
        dc_get_bits(dc, px.data(), px.size());
        dc_free(dc);
        return px;
    };
    // The two documents need the same view, since a different zoom or origin would change the
    // pixels even with equal records.
    back->view = d->view;
    const std::vector<uint8_t> a = draw(d, obj), b = draw(back, again);
    EXPECT_EQ(a, b);
    test_files::remove_scratch_dir(dir);
}

TEST_F(GradEditor, TheColourTableViewPutsAColourIntoTheMixer)
{
    // These modules are started here because the colour tables need them, and they are ended in
    // reverse order after the editor has closed.
    arry_init_module();
    list_mru_init();
    ASSERT_EQ(ctab_init(), 0);
    doc_with_frame();
    store_two_colours();
    FILE_SPEC table{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec((std::string(MORVEK_TEST_DATA) + "/colour/vinyl.ctb").c_str(), &table));
    // Puts the table into the recent list, from which the editor's table view takes it; entry 0 of
    // that list is checked for its name below.
    ASSERT_EQ(ctab_recent_add(&table), 0);
    std::vector<std::string> names;
    std::string button, r, g, b, recent;
    bool mixer_hidden = false, fields_disabled = false, back_to_mixer = false;
    GradWork w;
    edit([&](WINDOW dlg, GradEditorState* st) {
        bar_100_300(st);
        xvt_headless_click_id(dlg, GCTL_TABLE);
        button = text(dlg, GCTL_TABLE);
        mixer_hidden = !xvt_vobj_is_visible(xvt_win_get_ctl(dlg, GCTL_MIXER));
        fields_disabled = !xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, GCTL_RED));
        for (const GradTableItem& it : grad_table_items()) names.push_back(it.name);
        char buf[300] = "";
        xvt_list_get_elt(xvt_win_get_ctl(dlg, GCTL_RECENT), 0, buf, sizeof buf);
        recent = buf;
        // "Enzianblau" (100, 60, 0, 10) into the fields, then onto the last stop
        xvt_headless_select(xvt_win_get_ctl(dlg, GCTL_COLOURS), 1);
        r = text(dlg, GCTL_RED), g = text(dlg, GCTL_RED + 1), b = text(dlg, GCTL_RED + 2);
        RCT sw{};
        xvt_vobj_get_outer_rect(xvt_win_get_ctl(dlg, GCTL_SWATCH), &sw);
        xvt_headless_mouse(dlg, E_MOUSE_DOWN, short(sw.left + 2), short(sw.top + 2));
        // 299 is the pixel of position 100, so the swatch's colour falls on the last stop, entry
        // 3, and replaces its blue.
        xvt_headless_mouse(dlg, E_MOUSE_UP, 299, strip_y(st));
        xvt_headless_click_id(dlg, GCTL_TABLE);
        back_to_mixer =
            xvt_vobj_is_visible(xvt_win_get_ctl(dlg, GCTL_MIXER)) && text(dlg, GCTL_TABLE) == "Farbtabelle...";
        w = st->work();
        xvt_headless_click_id(dlg, GCTL_CANCEL);
    });
    EXPECT_EQ(button, "Farbmischer...");
    EXPECT_TRUE(mixer_hidden);
    EXPECT_TRUE(fields_disabled);
    EXPECT_TRUE(back_to_mixer);
    EXPECT_NE(recent.find("vinyl.ctb"), std::string::npos) << recent;
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "Signalrot");
    EXPECT_EQ(names[1], "Enzianblau");
    ColorSpec blue{};
    blue.model = COLOR_MODEL_CMYK;
    blue.c = 100, blue.m = 60, blue.y = 0, blue.k = 10;
    int32_t packed = 0;
    col_spec_to_rgb(&blue, &packed);
    // The expected numbers come from the same conversion of the CMYK values instead of being
    // written out. The packed result has red in its high byte, so it is split from the top for the
    // fields and swapped for the comparison with the stop.
    EXPECT_EQ(r, std::to_string((packed >> 16) & 0xFF));
    EXPECT_EQ(g, std::to_string((packed >> 8) & 0xFF));
    EXPECT_EQ(b, std::to_string(packed & 0xFF));
    ASSERT_EQ(w.count(), 3);
    EXPECT_EQ(w.stops[3].colour, grad_swap_rb(uint32_t(packed) & 0xFFFFFF));
    EXPECT_EQ(ctab_exit(), 0);
    list_mru_exit();
    arry_cleanup_module();
}

TEST_F(GradEditor, BlendFilesAreOpenedAndSavedFromTheEditor)
{
    doc_with_frame();
    store_two_colours(GRAD_CONICAL);
    const std::string dir = test_files::make_scratch_dir("gradblend");
    // The editor records the folder of the blend file in the settings, so they are kept in the
    // scratch directory for this test.
    ASSERT_EQ(ini_set_file((dir + "/settings.ini").c_str()), 0);
    const std::string saved = dir + "/rotblau.cbl", garbage = dir + "/kaputt.cbl";
    FILE* g = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(g, nullptr);
    std::fputs("no blend at all", g);
    std::fclose(g);
    // save the red-blue blend, then a green one stands in the editor and the
    // saved blend is opened again
    xvt_headless_push_file(saved.c_str());
    xvt_headless_push_file(saved.c_str());
    // The three names answer the file dialogs in the order in which they open: the save, the first
    // open and the second open, which gets the text file.
    xvt_headless_push_file(garbage.c_str());
    xvt_headless_clear_shown();
    GradWork after_open, after_garbage;
    edit([&](WINDOW dlg, GradEditorState* st) {
        bar_100_300(st);
        xvt_headless_click_id(dlg, GCTL_SAVE);
        type_colour(dlg, GREEN);
        right_click(dlg, 200, strip_y(st));
        // Set directly in the work record after saving, so that 30 can be told apart from a value
        // read from the file. Opening a blend replaces the stops but keeps this parameter.
        st->work().head.param[0] = 30;
        xvt_headless_click_id(dlg, GCTL_OPEN);
        after_open = st->work();
        xvt_headless_click_id(dlg, GCTL_OPEN);
        after_garbage = st->work();
        xvt_headless_click_id(dlg, GCTL_CANCEL);
    });
    ASSERT_EQ(after_open.count(), 3) << "the saved stops are back";
    EXPECT_EQ(after_open.stops[1].colour, RED);
    EXPECT_EQ(after_open.stops[3].colour, BLUE);
    EXPECT_EQ(after_open.head.mode, GRAD_CONICAL);
    EXPECT_EQ(after_open.head.param[0], 30) << "the editor's parameters stay";
    EXPECT_EQ(after_garbage.count(), 3) << "a file that is no blend changes nothing";
    bool told = false, save_start = false;
    for (const XvtShown& m : xvt_headless_shown()) {
        if (m.text.find("nicht gelesen werden") != std::string::npos) told = true;
        if (m.kind == SHOWN_FILE_SAVE) save_start = true;
    }
    EXPECT_TRUE(told) << "the refusal is reported";
    EXPECT_TRUE(save_start);
    char blenddir[300] = "";
    ini_read_string(app_get_ini_section(), "BLENDDIR", blenddir, sizeof blenddir, "");
    EXPECT_NE(std::string(blenddir).find("gradblend"), std::string::npos) << blenddir;
    // Gives up the settings file before its directory is removed.
    ini_free_file();
    test_files::remove_scratch_dir(dir);
}

TEST_F(GradEditor, TheBarAndTheStopsAreDrawnInTheirColours)
{
    doc_with_frame();
    store_two_colours();
    COLOR left = 0, right = 0, middle = 0, first_stop = 0, last_stop = 0, tip = 0;
    edit([&](WINDOW dlg, GradEditorState* st) {
        // Painting alone is not enough: the bar and the stops appear when the editor's timer has
        // run, so the clock is moved on before pixels are read.
        xvt_headless_advance(GRAD_TIMER_MS);  // the editor's drawing after the paint
        const int y = (st->bar.top + st->bar.bottom) / 2;
        left = xvt_headless_pixel(dlg, st->bar.left, y);
        right = xvt_headless_pixel(dlg, st->bar.right - 1, y);
        middle = xvt_headless_pixel(dlg, grad_bar_pixel(st, 50), y);
        // Four rows below its top a stop shows its own colour, and twelve rows below it the tip,
        // which marks the selection. The first stop is the selected one when the editor opens.
        const GradientStop& a = st->work().stops[1];
        first_stop = xvt_headless_pixel(dlg, grad_draw_pixel(st, 0), a.top + 4);
        last_stop = xvt_headless_pixel(dlg, grad_draw_pixel(st, 100), a.top + 4);
        tip = xvt_headless_pixel(dlg, grad_draw_pixel(st, 0), a.top + 12);
        xvt_headless_click_id(dlg, GCTL_CANCEL);
    });
    EXPECT_EQ(left, COLOR_RED);
    // the bar's last pixel is the last column of the run towards blue
    EXPECT_LE(XVT_COLOR_GET_RED(right), 3);
    EXPECT_GE(XVT_COLOR_GET_BLUE(right), 250);
    // Halfway from red to blue both components are near 255 / 2; the tolerance of 3 allows for the
    // bands, whose edges need not fall on this pixel.
    EXPECT_NEAR(XVT_COLOR_GET_RED(middle), 127, 3);
    EXPECT_NEAR(XVT_COLOR_GET_BLUE(middle), 127, 3);
    EXPECT_EQ(first_stop, COLOR_RED) << "the pentagon in the stop's colour";
    EXPECT_EQ(last_stop, COLOR_BLUE);
    EXPECT_EQ(tip, XVT_MAKE_COLOR(0xA0, 0x50, 0x5A)) << "the selected stop's tip";
}

TEST_F(GradEditor, TheDialogReopensWhereItWasInsideTheDesktop)
{
    const std::string dir = test_files::make_scratch_dir("gradpos");
    ASSERT_EQ(ini_set_file((dir + "/settings.ini").c_str()), 0);
    doc_with_frame();
    RCT at{};
    edit([&](WINDOW dlg, GradEditorState*) {
        RCT r{};
        xvt_vobj_get_outer_rect(dlg, &r);
        const short w = short(r.right - r.left), h = short(r.bottom - r.top);
        // RCT is filled in the order top, left, bottom, right, so the dialog goes to x = 30 and y
        // = 40 and keeps its size. Cancel has to record the position as well as OK does.
        RCT moved{40, 30, short(40 + h), short(30 + w)};
        xvt_vobj_move(dlg, &moved);
        xvt_headless_click_id(dlg, GCTL_CANCEL);
    });
    edit([&](WINDOW dlg, GradEditorState*) {
        xvt_vobj_get_outer_rect(dlg, &at);
        xvt_headless_click_id(dlg, GCTL_CANCEL);
    });
    EXPECT_EQ(at.left, 30);
    EXPECT_EQ(at.top, 40);
    // Positions far outside stand for a dialog last used on a larger desktop. The dialog keeps its
    // size and is pushed back until its right and bottom edges touch those of the 1600 by 1000
    // desktop.
    ini_write_int("DialogPos", "205_x", 5000);
    ini_write_int("DialogPos", "205_y", 3000);
    edit([&](WINDOW dlg, GradEditorState*) {
        xvt_vobj_get_outer_rect(dlg, &at);
        xvt_headless_click_id(dlg, GCTL_CANCEL);
    });
    EXPECT_EQ(at.right, 1600) << "moved back inside the desktop";
    EXPECT_EQ(at.bottom, 1000);
    ini_free_file();
    test_files::remove_scratch_dir(dir);
}
