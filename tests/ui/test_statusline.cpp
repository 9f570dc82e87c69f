// Typing a position or a size into the status line: the calculator field's
// text is evaluated, the selection moves or the current object is resized
// with one undo step; locked objects and values that change nothing are
// left alone.
#include "../document/docedit_fixture.h"

#include "core/calcedit.h"
#include "core/settings.h"
#include "docfile/doclayout.h"
#include "platform/toolkit/headless.h"
#include "ui/panel.h"
#include "ui/viewtrack.h"
#include "../support/window_faces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace docedit_test;

class StatusLineValues : public DocFixture {
  protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        window_faces::install_moves();
        undo_create(&doc);
        ASSERT_NE(doc.undo, nullptr);
        ASSERT_EQ(doc_layout_init(), 0);
        if (!app_options) {
            own_options = true;
            app_options = new GlobalOptions{};
        }
        saved_swap = app_options->frame_size_swap;
        RCT r{0, 0, 400, 300};
        win = xvt_win_create(
            W_DOC, &r, "Status", 0, NULL_WIN, WSF_NONE, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
        ASSERT_NE(win, NULL_WIN);
        RCT er{0, 0, 100, 20};
        edit = xvt_ctl_create(WC_EDIT, &er, "", win, 0, 0, 90);
        ASSERT_NE(edit, NULL_WIN);
    }
    void TearDown() override
    {
        app_options->frame_size_swap = saved_swap;
        if (own_options) {
            delete app_options;
            app_options = nullptr;
        }
        doc_layout_exit();
        xvt_vobj_destroy(win);
        window_faces::remove_all();
        DocFixture::TearDown();
    }

    // Types the text into the status item and finishes the entry; the
    // field's text afterwards.
    std::string type(int32_t item, const char* text)
    {
        CCalcEditMorvek* field = calc_edit_create(item, edit, CALC_EDIT_X);
        xvt_vobj_set_title(edit, text);
        EVENT ev{};
        ev.type = E_USER;
        ev.v.user.id = UEV_PANEL_EDIT_VALUE;
        ev.v.user.ptr = field;
        EXPECT_EQ(doc_layout_apply_field(&doc, &ev), 0);
        calc_edit_destroy(field);
        char buf[128] = "";
        xvt_vobj_get_title(edit, buf, sizeof buf);
        return buf;
    }

    DocObject* object(int32_t type, double x, double y, double w, double h)
    {
        DocObject* o = obj_create(&doc, type);
        EXPECT_NE(o, nullptr);
        o->x = x;
        o->y = y;
        o->width = w;
        o->height = h;
        o->width_factor = 1.0;
        recompute(&doc, o);
        sel_add(&doc, o, 1, 0);
        return o;
    }

    int steps() const { return doc.undo->count; }

    WINDOW win = NULL_WIN;
    WINDOW edit = NULL_WIN;
    bool own_options = false;
    int32_t saved_swap = 0;
};

// An expression typed into item 3 without "=" is evaluated; the field shows
// the result and the selection moves so that the object's x equals it.
TEST_F(StatusLineValues, PositionMovesTheSelection)
{
    DocObject* a = object(OBJ_VECTOR, 10, 20, 20, 10);
    DocObject* b = object(OBJ_VECTOR, 50, 60, 5, 5);
    doc.current_object = a;
    EXPECT_EQ(type(STATUS_X, "30+12"), "42");
    EXPECT_DOUBLE_EQ(a->x, 42);
    EXPECT_DOUBLE_EQ(b->x, 82) << "the whole selection moves";
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(type(STATUS_Y, "5"), "5");
    EXPECT_DOUBLE_EQ(a->y, 5);
    EXPECT_EQ(steps(), 2);
    // The value already shown changes nothing.
    EXPECT_EQ(type(STATUS_X, "42"), "42");
    EXPECT_EQ(steps(), 2);
}

// A 20 x 10 rectangle given width 40 becomes 40 x 20; a frame 40 x 10; one
// undo step brings the old size back.
TEST_F(StatusLineValues, SizeKeepsProportionsButAFrame)
{
    const struct {
        int32_t type;
        int32_t item;
        const char* typed;
        double w, h;
    } cases[] = {
        {OBJ_VECTOR, STATUS_W, "40", 40, 20},
        {OBJ_FRAME, STATUS_W, "40", 40, 10},
        {OBJ_VECTOR, STATUS_H, "20", 40, 20},
        {OBJ_FRAME, STATUS_H, "20", 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.item);
        sel_clear(&doc, 0);
        DocObject* o = object(c.type, 0, 0, 20, 10);
        doc.current_object = o;
        const int before = steps();
        type(c.item, c.typed);
        EXPECT_DOUBLE_EQ(o->width, c.w);
        EXPECT_DOUBLE_EQ(o->height, c.h);
        EXPECT_EQ(steps(), before + 1);
        ASSERT_EQ(undo_undo(&doc), 0);
        DocObject* back = obj_find(&doc, o->id);
        ASSERT_NE(back, nullptr);
        EXPECT_DOUBLE_EQ(back->width, 20);
        EXPECT_DOUBLE_EQ(back->height, 10);
    }
}

// Under FRAME_SIZE_SWAP a single frame takes the width from item 7 and the
// height from item 6.
TEST_F(StatusLineValues, FrameSizeSwap)
{
    app_options->frame_size_swap = 1;
    DocObject* f = object(OBJ_FRAME, 0, 0, 20, 10);
    doc.current_object = f;
    type(STATUS_H, "40");
    EXPECT_DOUBLE_EQ(f->width, 40);
    EXPECT_DOUBLE_EQ(f->height, 10);
    type(STATUS_W, "15");
    EXPECT_DOUBLE_EQ(f->width, 40);
    EXPECT_DOUBLE_EQ(f->height, 15);
}

// A locked object is neither moved nor resized; a typed 0 changes nothing
// and records nothing; other items are ignored.
TEST_F(StatusLineValues, LockedZeroAndOtherItemsChangeNothing)
{
    DocObject* o = object(OBJ_VECTOR, 10, 20, 20, 10);
    doc.current_object = o;
    o->flags |= OBJF_LOCKED;
    type(STATUS_X, "99");
    type(STATUS_W, "99");
    EXPECT_DOUBLE_EQ(o->x, 10);
    EXPECT_DOUBLE_EQ(o->width, 20);
    o->flags &= ~uint32_t(OBJF_LOCKED);
    type(STATUS_W, "0");
    type(STATUS_H, "0");
    type(8, "55");
    EXPECT_DOUBLE_EQ(o->width, 20);
    EXPECT_DOUBLE_EQ(o->height, 10);
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(doc_layout_resize_object(nullptr, o, 0, 1, 1), -10);
    EXPECT_EQ(doc_layout_resize_object(&doc, nullptr, 0, 1, 1), -20);
}

}  // namespace
