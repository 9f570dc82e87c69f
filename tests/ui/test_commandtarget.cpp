// What a document window is told reaches its document: a command of its
// menu, its keys or its status line acts on that window's document
// whichever of its controls has the keyboard (a status field open, or one
// just closed by Return), and the window has the keyboard back when a
// field goes; the status line's position and size fields show the values
// a typed value changes, with several objects selected too; new objects
// that follow the pointer show their frames at once and land where they
// show before any other command or a save. On the headless toolkit, through
// the windows' own event handlers.
#include "drag_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/settings.h"
#include "docfile/docfile.h"
#include "docfile/doclayout.h"
#include "document/clip.h"
#include "document/statusface.h"
#include "document/undo.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/backend.h"
#include "ui/docopen.h"
#include "ui/docstatus.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "ui/viewtrack.h"

using namespace drag_test;

namespace {

constexpr MENU_TAG CMD_SELECT_ALL = 516, CMD_COPY = 522, CMD_PASTE = 523, CMD_REDRAW = 1028;

class CommandTarget : public DragTest {
  protected:
    DocObject* a = nullptr;
    DocObject* b = nullptr;
    DocObject* c = nullptr;

    void SetUp() override
    {
        DragTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        ASSERT_EQ(doc_layout_init(), 0);
        a = add_object(d, {box(20, 20, 60, 50)}, 0x2050A0);
        b = add_object(d, {box(120, 30, 150, 90)}, 0xE0B000);
        c = add_object(d, {circle(200, 60, 15, 24)}, 0x30A030);
        ASSERT_TRUE(a && b && c);
        d->view_flags |= VIEW_STATUS;
        menu_update_state(d);
        repaint(d);
    }
    void TearDown() override
    {
        doc_layout_exit();
        settings_exit();
        DragTest::TearDown();
    }

    PropPanel* status() { return docwin_status_panel(d); }
    double shown(int32_t id)
    {
        PropPanel* p = status();
        return p->items[panel_find_item(p, id)].value.d;
    }
    int undo_depth() const { return d->undo ? d->undo->count : 0; }

    // Opens a status field by a click on it: the field has the keyboard.
    WINDOW open_field(int32_t id)
    {
        PropPanel* p = status();
        const RCT& r = p->items[panel_find_item(p, id)].rect;
        mouse(E_MOUSE_DOWN, PNT{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)});
        mouse(E_MOUSE_UP, PNT{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)});
        const WINDOW field = xvt_scr_get_focus_vobj();
        EXPECT_NE(field, d->window) << "status field " << id << " holds the keyboard";
        EXPECT_EQ(xvt_vobj_get_parent(field), d->window);
        return field;
    }
    // A key typed while the keyboard is where it is.
    void key(int k, bool control = false)
    {
        const WINDOW f = xvt_scr_get_focus_vobj();
        xvt_headless_key(f ? f : d->window, k, false, control);
    }
};

}  // namespace

// The x field clicked, 70 typed, Return: the object moves, the field goes,
// and the window has the keyboard again. Commands of the window's menu and
// its keys reach its document then, as they do while a field is open (they
// went nowhere once the field had gone, until the user clicked the canvas,
// and the window ignored the pointer's moves meanwhile).
TEST_F(CommandTarget, AWindowsCommandsReachItsDocumentWhereverItsKeyboardIs)
{
    select_only(a);
    view_update_status(d);
    WINDOW field = open_field(STATUS_X);
    xvt_headless_menu(d->window, CMD_SELECT_ALL);
    EXPECT_EQ(d->selected_count, 3) << "the menu with the field open";

    select_only(a);
    view_update_status(d);
    field = open_field(STATUS_X);
    xvt_headless_type(field, "70");
    key(K_ENTER);
    EXPECT_DOUBLE_EQ(a->x, 70) << "the object moved";
    EXPECT_FALSE(xvt_vobj_is_valid(field));
    EXPECT_EQ(xvt_scr_get_focus_vobj(), d->window) << "the window has the keyboard back";

    key('A', true);
    EXPECT_EQ(d->selected_count, 3) << "Ctrl+A after the field";
    sel_clear(d, 1);
    xvt_headless_menu(d->window, CMD_SELECT_ALL);
    EXPECT_EQ(d->selected_count, 3) << "the menu after the field";

    const DPoint before = d->pointer;
    mouse(E_MOUSE_MOVE, at(d, 180, 120));
    EXPECT_NE(d->pointer.x, before.x) << "the window follows the pointer again";

    // Whatever holds the keyboard, even nothing, a command of the window's
    // menu acts on its own document.
    sel_clear(d, 1);
    xvt_scr_set_focus_vobj(NULL_WIN);
    xvt_headless_menu(d->window, CMD_SELECT_ALL);
    EXPECT_EQ(d->selected_count, 3);

    // The task window's commands act on the window with the keyboard, and
    // with the task window's own keyboard on the document window last
    // active.
    sel_clear(d, 1);
    xvt_headless_focus(d->window);
    menu_command(task, CMD_SELECT_ALL, false, false);
    EXPECT_EQ(d->selected_count, 3);
    sel_clear(d, 1);
    xvt_headless_focus(task);
    menu_command(task, CMD_SELECT_ALL, false, false);
    EXPECT_EQ(d->selected_count, 3) << "the document window last active";
}

// A press in the canvas takes the keyboard from a field that is still open:
// the field closes and the window's keys and pointer count.
TEST_F(CommandTarget, APressInTheCanvasTakesTheKeyboardFromAnOpenField)
{
    select_only(a);
    view_update_status(d);
    const WINDOW field = open_field(STATUS_W);
    click(at(d, 100, 140));
    EXPECT_FALSE(xvt_vobj_is_valid(field));
    EXPECT_EQ(xvt_scr_get_focus_vobj(), d->window);
    key('A', true);
    EXPECT_EQ(d->selected_count, 3);
}

// With several objects selected the fields show the current object's
// position and size, the values a typed value changes: 20 typed into x
// moves the current object to 20 and the others as far, and the field then
// shows 20. Stepping through the four fields with Tab changes nothing (the
// fields once showed the box around the selection, and merely stepping
// through them moved everything by the difference and resized the current
// object to the box).
TEST_F(CommandTarget, StatusFieldsShowWhatATypedValueChanges)
{
    sel_clear(d, 0);
    for (DocObject* o : {c, b, a}) sel_add(d, o, 1, 0);
    view_update_status(d);
    ASSERT_EQ(d->selected_count, 3);
    DocObject* cur = d->current_object;
    EXPECT_DOUBLE_EQ(shown(STATUS_X), cur->x);
    EXPECT_DOUBLE_EQ(shown(STATUS_Y), cur->y);
    EXPECT_DOUBLE_EQ(shown(STATUS_W), cur->width);
    EXPECT_DOUBLE_EQ(shown(STATUS_H), cur->height * cur->width_factor);

    struct Place {
        double x, y, w, h;
    };
    auto places = [&] {
        std::vector<Place> v;
        for (DocObject* o : {a, b, c}) v.push_back({o->x, o->y, o->width, o->height});
        return v;
    };
    const std::vector<Place> at_start = places();
    const int depth = undo_depth();
    open_field(STATUS_X);
    for (int i = 0; i < 3; ++i) key(K_TAB);
    key(K_ENTER);
    EXPECT_EQ(undo_depth(), depth) << "no undo step";
    const std::vector<Place> stepped = places();
    for (size_t i = 0; i < stepped.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(stepped[i].x, at_start[i].x);
        EXPECT_DOUBLE_EQ(stepped[i].y, at_start[i].y);
        EXPECT_DOUBLE_EQ(stepped[i].w, at_start[i].w);
        EXPECT_DOUBLE_EQ(stepped[i].h, at_start[i].h);
    }

    const double moved = 20 - cur->x;
    xvt_headless_type(open_field(STATUS_X), "20");
    key(K_ENTER);
    EXPECT_DOUBLE_EQ(cur->x, 20);
    EXPECT_DOUBLE_EQ(shown(STATUS_X), 20) << "the field shows what was typed";
    const std::vector<Place> now = places();
    for (size_t i = 0; i < now.size(); ++i) EXPECT_NEAR(now[i].x - at_start[i].x, moved, 1e-9) << i;
    EXPECT_EQ(undo_depth(), depth + 1);
}

// Pasted objects follow the pointer until the button comes up. Their
// frames show at once: at the pointer when it is over the canvas, else
// where the objects lie (the first at the page's origin). A command or a
// save before the release lands them where the frames show, draws them and
// records the paste (they were invisible until the pointer moved, and a
// save wrote them at 0, 0 unseen and unrecorded).
TEST_F(CommandTarget, APasteShowsAtOnceAndLandsWhereItShows)
{
    // a away from its own outline's place: pasted, the copy lies at 0, 0,
    // where its outline is.
    select_only(a);
    view_move_selection(d, 60, 100, 0, 0);
    xvt_headless_menu(d->window, CMD_COPY);

    struct Case {
        const char* what;
        bool over_canvas;
        bool save;
    };
    const Case cases[] = {{"pointer over the canvas, then a command", true, false},
                          {"pointer elsewhere, then a save", false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.over_canvas)
            mouse(E_MOUSE_MOVE, at(d, 50, 95));
        else
            xvt_headless_pointer_away();
        // Where the pasted objects go: the first to the pointer, or where it lies (0, 0).
        const DPoint to = k.over_canvas ? d->pointer : DPoint{0, 0};
        const int count = d->object_count, depth = undo_depth();
        repaint(d);
        const std::vector<uint32_t> clean = snapshot();
        xvt_headless_menu(d->window, CMD_PASTE);
        ASSERT_EQ(d->object_count, count + 1);
        DocObject* pasted = d->last_object;
        EXPECT_EQ(d->interaction, IA_MOVE) << "the placement shows at once";
        const std::vector<uint32_t> placing = snapshot();

        if (k.save) {
            FILE_SPEC target{};
            const std::string path = root + "/placed.MOR";
            ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &target));
            EXPECT_EQ(docwin_save(d, 0, &target, DOC_WRITE_SAVE, 0), DOCWIN_SAVE_DONE);
            EXPECT_TRUE(os_file_exists(path.c_str()));
        } else {
            xvt_headless_menu(d->window, CMD_REDRAW);
        }
        EXPECT_EQ(d->placing, 0);
        EXPECT_EQ(d->interaction, IA_NONE);
        EXPECT_EQ(d->button_down, 0);
        EXPECT_EQ(undo_depth(), depth + 1) << "the paste is one undo step";
        EXPECT_NEAR(pasted->x, to.x, 1e-9);
        EXPECT_NEAR(pasted->y, to.y, 1e-9);

        // Where it landed, its frame showed right after the paste: the
        // bottom edge from the lower left corner on.
        const PNT corner = at(d, pasted->frame.left, pasted->frame.bottom);
        const RCT& client = d->view.client_rect;
        const int w = client.right - client.left, h = client.bottom - client.top;
        const int x0 = corner.h - client.left, y0 = corner.v - client.top;
        ASSERT_TRUE(x0 >= 0 && x0 + 10 < w && y0 >= 1 && y0 + 1 < h);
        int shown = 0;
        for (int dx = 1; dx <= 10; ++dx) {
            bool differs = false;
            for (int dy = -1; dy <= 1; ++dy) {
                const size_t i = size_t((y0 + dy) * w + x0 + dx);
                differs = differs || placing[i] != clean[i];
            }
            shown += differs ? 1 : 0;
        }
        EXPECT_GE(shown, 8) << "the frame's bottom edge at " << corner.h << "," << corner.v;
        paint_now(d);
        EXPECT_NE(snapshot(), clean) << "the pasted object is drawn";
        // A release afterwards starts nothing new.
        mouse(E_MOUSE_UP, at(d, 260, 140));
        EXPECT_EQ(d->object_count, count + 1);
        EXPECT_EQ(undo_depth(), depth + 1);
        sel_clear(d, 1);
    }
}

// The shortcuts a text field of a document window leaves to the window (the
// display's backend asks): the menu bar's accelerators there, none in a
// dialog, and a key that is no accelerator stays the field's.
TEST_F(CommandTarget, TheWindowsShortcutsAreKnownToItsFields)
{
    EXPECT_TRUE(xvt_input_is_accelerator(d->window, 'S', false, true, false));
    EXPECT_TRUE(xvt_input_is_accelerator(d->window, K_F5, false, false, false));
    EXPECT_TRUE(xvt_input_is_accelerator(d->window, 'Z', false, true, false));
    EXPECT_FALSE(xvt_input_is_accelerator(d->window, 'Q', false, true, false));
    EXPECT_FALSE(xvt_input_is_accelerator(d->window, '7', false, false, false));
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, 143, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    EXPECT_FALSE(xvt_input_is_accelerator(dlg, 'S', false, true, false));
    xvt_vobj_destroy(dlg);
}
