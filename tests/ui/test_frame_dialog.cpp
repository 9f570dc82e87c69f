// The sign frame's dialog 131 on the headless toolkit: the frame tool's
// command makes a frame in the dragged rectangle, records "Rahmen
// einfügen" and goes back to the pointer; OK is refused (a beep, the field
// selected, the dialog stays) for a rounded frame without radius, a
// chamfered frame without corner height and a ring with plate without its
// second distance; a change of a frame is one undo step "Rahmen ändern".
#include "docwin_fixture.h"

#include "core/settings.h"
#include "document/select.h"
#include "document/undo.h"
#include "tools/frame.h"
#include "ui/tool.h"

#include <algorithm>
#include <string>
#include <vector>

using docwin_test::DocWinTest;

namespace {

class FrameDialog : public DocWinTest {
  protected:
    void SetUp() override
    {
        DocWinTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        d = window_doc(600, 400);
        ASSERT_NE(d, nullptr);
        xvt_headless_clear_shown();
    }
    void TearDown() override
    {
        DocWinTest::TearDown();
        settings_exit();
    }
    static void set(WINDOW dlg, int id, const char* text) { xvt_vobj_set_title(xvt_win_get_ctl(dlg, id), text); }
    int frames() const
    {
        int n = 0;
        for (DocObject* o = d->first_object; o; o = o->next) n += o->type == OBJ_FRAME;
        return n;
    }
    DocContext* d = nullptr;
};

TEST_F(FrameDialog, TheFrameToolsCommandMakesTheDraggedFrame)
{
    tool_select(d, TOOL_FRAME);
    d->rubber_band = DRect{70, 20, 30, 120};  // top, left, bottom, right
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, 15);  // rounded corners
        xvt_headless_click_id(dlg, 18);  // a ring
        set(dlg, 8, "6");
        set(dlg, 10, "3");
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(frame_command(d), 1);
    ASSERT_EQ(frames(), 1);
    DocObject* f = d->first_object;
    EXPECT_DOUBLE_EQ(f->x, 20);
    EXPECT_DOUBLE_EQ(f->y, 30);
    EXPECT_DOUBLE_EQ(f->width, 100);
    EXPECT_DOUBLE_EQ(f->height, 40);
    EXPECT_EQ(f->tail.frame.frame_style, FRAME_ROUND);
    EXPECT_EQ(f->tail.frame.frame_param, 2);
    EXPECT_DOUBLE_EQ(f->tail.frame.frame_extra_a, 6);
    EXPECT_DOUBLE_EQ(f->tail.frame.frame_values[0], 3);
    EXPECT_DOUBLE_EQ(f->frame.top, 70);
    EXPECT_DOUBLE_EQ(f->frame.right, 120);
    ASSERT_NE(d->undo, nullptr);
    ASSERT_EQ(d->undo->count, 1);
    EXPECT_EQ(d->undo->entries[0].action, FRAME_UNDO_INSERT);
    EXPECT_EQ(d->tool, TOOL_SELECT);

    // A change in the dialog is one undo step, and undone it is gone.
    xvt_headless_push_step([](WINDOW dlg) {
        set(dlg, 7, "150");  // Breite
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(frame_edit(d), 1);
    EXPECT_DOUBLE_EQ(f->width, 150);
    ASSERT_EQ(d->undo->count, 2);
    EXPECT_EQ(d->undo->entries[1].action, FRAME_UNDO_CHANGE);
    undo_undo(d);
    EXPECT_DOUBLE_EQ(d->first_object->width, 100);
}

// The new frame is selected while its dialog is open, so a paint then
// (the dialog uncovering the canvas) draws its handles: they stand on the
// dragged rectangle, never where an unplaced object's handles would be.
TEST_F(FrameDialog, TheNewFramesHandlesStandOnItsBoxWhileTheDialogIsOpen)
{
    tool_select(d, TOOL_FRAME);
    d->rubber_band = DRect{70, 20, 30, 120};  // top, left, bottom, right
    DPoint seen[8] = {};
    bool selected = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        DocObject* f = d->current_object;
        selected = f && f->type == OBJ_FRAME && sel_is_selected(d, f);
        if (f) std::copy(f->handles, f->handles + 8, seen);
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(frame_command(d), 1);
    ASSERT_TRUE(selected);
    // Corners and side middles (x, y), clockwise from the top left.
    const double want[8][2] = {{20, 70}, {70, 70}, {120, 70}, {120, 50}, {120, 30}, {70, 30}, {20, 30}, {20, 50}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(seen[i].x, want[i][0], 1e-9);
        EXPECT_NEAR(seen[i].y, want[i][1], 1e-9);
    }
}

TEST_F(FrameDialog, OkIsRefusedForMissingCornersAndDistances)
{
    struct Case {
        const char* what;
        int shape_radio, kind_radio;
        int refused;  // the field selected
    };
    const Case cases[] = {
        {"rounded, radius 0", 15, 17, 8},
        {"chamfered, corner height 0", 14, 17, 9},
        {"ring with plate, second distance 0", 13, 19, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->rubber_band = DRect{70, 20, 30, 120};
        const int beeps = xvt_headless_beeps();
        bool stayed = false;
        WINDOW focused = NULL_WIN;
        xvt_headless_push_step([&](WINDOW dlg) {
            xvt_headless_click_id(dlg, c.shape_radio);
            xvt_headless_click_id(dlg, c.kind_radio);
            for (int id : {8, 9, 10, 11, 12}) set(dlg, id, "0");
            if (c.shape_radio == 14) set(dlg, 8, "5");  // the corner width alone
            if (c.kind_radio == 19) set(dlg, 10, "2");  // the first distance alone
            xvt_headless_click_id(dlg, 1);
            stayed = xvt_win_get_ctl(dlg, 1) != NULL_WIN;
            focused = xvt_scr_get_focus_vobj();
            EXPECT_EQ(focused, xvt_win_get_ctl(dlg, c.refused));
            xvt_headless_click_id(dlg, 2);
        });
        xvt_headless_clear_shown();
        EXPECT_EQ(frame_command(d), 0);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
        // The dialog says why.
        std::vector<std::string> said;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.kind == SHOWN_DIALOG && s.rid == 9053) said.push_back(s.text);
        EXPECT_EQ(said, std::vector<std::string>{"Bitte einen Wert gr\xf6\xdf" "er als 0 eingeben."});
        EXPECT_EQ(frames(), 0) << "a cancelled new frame is deleted";
    }
}

}  // namespace
