// A double click or Enter on an object opens the dialog of its type
// through the window's own event handling: the text dialog changes the
// text as one undo step; the path of a text on a path opens the path-text
// settings; a type whose dialog is not built opens nothing and says
// nothing.
#include "../text/tedit_fixture.h"

#include "document/undo.h"
#include "text/textdlg.h"
#include "text/textpath.h"
#include "ui/tool.h"

using namespace tedit_test;
using docwin_test::box;

namespace {

class ObjEdit : public TeditSession {
  protected:
    void SetUp() override
    {
        TeditSession::SetUp();
        xvt_headless_clear_shown();
    }

    // The dialogs shown, by resource.
    static std::vector<int> dialogs()
    {
        std::vector<int> ids;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_DIALOG) ids.push_back(s.rid);
        return ids;
    }
    // A double click as the desktop delivers it: press, release, press,
    // double click, release.
    void double_click(double x, double y)
    {
        const PNT p = at(x, y);
        click(x, y);
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, p.h, p.v);
        xvt_headless_mouse(d->window, E_MOUSE_DBL, p.h, p.v);
        xvt_headless_mouse(d->window, E_MOUSE_UP, p.h, p.v);
    }
    // The width becomes the computed value, so that the height typed is
    // kept.
    static void type_height_and_ok(const char* height)
    {
        xvt_headless_push_step([height](WINDOW dlg) {
            // The press before the double click trapped the pointer; the
            // dialog takes the input, so that its clicks reach it.
            EXPECT_EQ(xvt_win_get_trapped(), NULL_WIN);
            xvt_headless_click_id(dlg, 17);
            xvt_headless_type_id(dlg, 5, height);
            xvt_headless_click_id(dlg, 25);
        });
    }
    // The text's box height on the screen, in pixels.
    int screen_height(DocObject* o) const
    {
        const RCT r = view_world_to_window_rect(d, o->bbox);
        return r.bottom - r.top;
    }
};

TEST_F(ObjEdit, DoubleClickOnATextOpensItsDialogAndANewHeightIsOneUndoStep)
{
    DocObject* o = add_text("AB", 50.0, 40.0, 10.0);
    const int before = screen_height(o);
    type_height_and_ok("20");
    double_click(55.0, 44.0);
    EXPECT_EQ(dialogs(), std::vector<int>{TEXT_DLG_FULL});
    // The window has the focus again: its keys and menu commands reach it.
    EXPECT_EQ(xvt_scr_get_focus_vobj(), d->window);
    EXPECT_DOUBLE_EQ(o->height, 20.0);
    EXPECT_GT(screen_height(o), before + before / 2);
    ASSERT_NE(d->undo, nullptr);
    EXPECT_EQ(d->undo->count, 1);
    undo_undo(d);
    EXPECT_DOUBLE_EQ(o->height, 10.0);
    undo_redo(d);
    EXPECT_DOUBLE_EQ(o->height, 20.0);
}

// Enter opens the dialog of the current object's type; the cancelled
// dialog changes nothing and records nothing.
TEST_F(ObjEdit, EnterOpensTheDialogOfTheCurrentObjectsType)
{
    DocObject* text = add_text("AB", 50.0, 40.0, 10.0);
    DocObject* path = add_object(d, {box(20, 100, 120, 101)});
    DocObject* bound = add_text("CD", 20.0, 120.0, 10.0);
    text_bind_path(d, path, bound, 0);
    ASSERT_TRUE(path->flags & OBJF_ONPATH);
    DocObject* shape = add_object(d, {box(150, 20, 190, 60)});
    DocObject* bitmap = obj_create(d, OBJ_BITMAP);
    ASSERT_NE(bitmap, nullptr);
    struct Case {
        const char* what;
        DocObject* obj;
        std::vector<int> shown;
        int cancel;  // the dialog's cancel button
    };
    const Case cases[] = {
        {"text", text, {TEXT_DLG_FULL}, 26},
        {"path of a text on a path", path, {173}, 2},
        {"point data", shape, {143}, 2},
        {"bitmap: its dialog is not built", bitmap, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        xvt_headless_clear_shown();
        sel_clear(d, 0);
        sel_add(d, c.obj, 1, 0);
        d->current_object = c.obj;
        const int32_t steps = d->undo ? d->undo->count : 0;
        const int cancel = c.cancel;
        if (cancel) xvt_headless_push_step([cancel](WINDOW dlg) { xvt_headless_click_id(dlg, cancel); });
        key(K_ENTER);
        EXPECT_EQ(xvt_headless_steps_left(), 0);
        EXPECT_EQ(dialogs(), c.shown);
        EXPECT_EQ(d->undo ? d->undo->count : 0, steps);
    }
}

}  // namespace
