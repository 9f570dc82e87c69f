// Typing a position or a size into the status line: the calculator field's
// text is evaluated, the selection moves or the current object is resized
// with one undo step; locked objects and values that change nothing are
// left alone.
#include "../document/docedit_fixture.h"

#include "core/calcedit.h"
#include "core/dlg.h"
#include "core/settings.h"
#include "docfile/doclayout.h"
#include "platform/toolkit/headless.h"
#include "ui/panel.h"
#include "ui/viewtrack.h"
#include "../support/window_faces.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A place or a size beyond what the view shows and the plotters reach is
// refused with a message naming the range (in the document's unit): the
// places the current object may take with the whole selection inside
// VIEW_PLACE_LIMIT of the origin. Nothing moves, grows or is recorded
// then; values up to the range are taken.
TEST_F(StatusLineValues, PlacesAndSizesBeyondTheRangeAreRefusedWithTheirRange)
{
    const double L = VIEW_PLACE_LIMIT;
    const auto range = [](double lo, double hi, double f) {
        return "Bitte einen Wert von " + dlg_limit_text(lo * f) + " bis " + dlg_limit_text(hi * f) + " eingeben.";
    };
    enum Typed { FAR_LEFT, FAR_UP, JUST_BEYOND, RIGHT_END, LEFT_END, TOP_END, INCHES, WIDTH, HEIGHT, HEIGHT_5000 };
    struct Case {
        const char* what;
        Typed typed;
        bool taken;
    } const cases[] = {
        {"far left (the issue's star)", FAR_LEFT, false},
        {"far up", FAR_UP, false},
        {"the other object just beyond", JUST_BEYOND, false},
        {"at the right end", RIGHT_END, true},
        {"at the left end", LEFT_END, true},
        {"at the top end", TOP_END, true},
        {"far left in inches", INCHES, false},
        {"a width beyond", WIDTH, false},
        {"a height beyond", HEIGHT, false},
        {"a height of 5,000 mm", HEIGHT_5000, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        sel_clear(&doc, 0);
        while (doc.first_object) obj_unlink_free(&doc, doc.first_object, 0, 1);
        doc.unit = k.typed == INCHES ? UNIT_INCH : UNIT_MM;
        const double f = view_unit_factor(doc.unit);
        DocObject* a = object(OBJ_VECTOR, 10, 20, 20, 10);
        DocObject* b = object(OBJ_VECTOR, 50, 60, 10, 5);
        doc.current_object = a;
        DRect box{};
        sel_bbox(&box, &doc, 1);
        // The x and y the current object may take.
        const double x_lo = a->x - (box.left + L), x_hi = a->x + (L - box.right);
        const double y_lo = a->y - (box.bottom + L), y_hi = a->y + (L - box.top);
        int32_t item = STATUS_X;
        std::string typed, message;
        const auto number = [](double v) { return dlg_limit_text(v); };
        switch (k.typed) {
        case FAR_LEFT:
            typed = "-99999999", message = range(x_lo, x_hi, f);
            break;
        case FAR_UP:
            item = STATUS_Y, typed = "1000000", message = range(y_lo, y_hi, f);
            break;
        case JUST_BEYOND:
            typed = number(x_hi + 0.5), message = range(x_lo, x_hi, f);
            break;
        case RIGHT_END:
            typed = number(std::floor(x_hi * 1000) / 1000);
            break;
        case LEFT_END:
            typed = number(std::ceil(x_lo * 1000) / 1000);
            break;
        case TOP_END:
            item = STATUS_Y, typed = number(std::floor(y_hi * 1000) / 1000);
            break;
        case INCHES:
            typed = "-5000", message = range(x_lo, x_hi, f);
            break;
        case WIDTH:
            item = STATUS_W, typed = "100001", message = range(-L, L, f);
            break;
        case HEIGHT:
            item = STATUS_H, typed = "-200000", message = range(-L, L, f);
            break;
        case HEIGHT_5000:
            item = STATUS_H, typed = "5000";
            break;
        }
        const int before = steps();
        xvt_headless_clear_shown();
        type(item, typed.c_str());
        std::string shown;
        for (const XvtShown& m : xvt_headless_shown()) shown += m.text;
        EXPECT_EQ(shown, message);
        if (!k.taken) {
            EXPECT_DOUBLE_EQ(a->x, 10);
            EXPECT_DOUBLE_EQ(a->y, 20);
            EXPECT_DOUBLE_EQ(b->x, 50);
            EXPECT_DOUBLE_EQ(a->width, 20);
            EXPECT_DOUBLE_EQ(a->height, 10);
            EXPECT_EQ(steps(), before);
            continue;
        }
        EXPECT_EQ(steps(), before + 1);
        sel_bbox(&box, &doc, 1);
        EXPECT_LE(std::max(std::fabs(box.left), std::fabs(box.right)), L + 1e-6);
        EXPECT_LE(std::max(std::fabs(box.bottom), std::fabs(box.top)), L + 1e-6);
    }
    doc.unit = UNIT_MM;
}

}  // namespace
