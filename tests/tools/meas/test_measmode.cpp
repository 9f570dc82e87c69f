// Measuring mode in a document window on the headless toolkit: entering
// and leaving with the dimension display, drawing new dimension lines with
// the mouse (free and snapped to an object's handles), dimension lines that
// follow their objects and go with them, deleting with undo, and the
// painted window.
#include "../../support/ui_session.h"

#include "document/object.h"
#include "document/objcmd.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "tools/meas.h"
#include "tools/measset.h"
#include "ui/tool.h"
#include "document/view.h"

#include <cmath>

namespace {

class MeasMode : public ui_test::UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        ASSERT_EQ(meas_init(), 0);
        d = new_doc();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->measurements, nullptr) << "every document window has its set";
        set = d->measurements;
    }
    void TearDown() override
    {
        meas_exit();
        UiSession::TearDown();
    }

    // A frame object of the size at the place (its lower left corner).
    DocObject* frame(double x, double y, double w, double h)
    {
        DocObject* o = obj_create(d, OBJ_FRAME);
        o->x = x, o->y = y, o->width = w, o->height = h;
        obj_recompute(d, o);
        return o;
    }
    PNT window_of(double x, double y)
    {
        const DPoint p{y, x};
        return view_world_to_window(d, &p);
    }
    void click(double x, double y, bool shift = false)
    {
        const PNT p = window_of(x, y);
        xvt_headless_mouse(d->window, E_MOUSE_MOVE, p.h, p.v);
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, p.h, p.v, shift);
        xvt_headless_mouse(d->window, E_MOUSE_UP, p.h, p.v, shift);
    }
    // Measuring mode with the new-dimension tool.
    void new_dimension_tool()
    {
        tool_select(d, TOOL_DIMENSION);
        d->tool = TOOL_DIMENSION_VARIANT;
    }
    int undo_steps() const { return d->undo ? d->undo->count : 0; }

    DocContext* d = nullptr;
    CMeasurements* set = nullptr;
};

TEST_F(MeasMode, EnteringShowsTheDimensionsAndLeavingHidesThemAgain)
{
    ASSERT_FALSE(d->view_flags & VIEW_DIMENSIONS);
    DocObject* o = frame(10, 10, 50, 20);
    sel_add(d, o, 1, 0);
    ASSERT_EQ(d->selected_count, 1);
    tool_select(d, TOOL_DIMENSION);
    EXPECT_TRUE(d->view_flags & VIEW_DIMENSIONS);
    EXPECT_EQ(set->active, 1);
    EXPECT_EQ(d->selected_count, 0) << "entering empties the object selection";
    ASSERT_NE(set->pins, nullptr);
    EXPECT_EQ(set->pins->size(), 8u);
    tool_select(d, TOOL_SELECT);
    EXPECT_FALSE(d->view_flags & VIEW_DIMENSIONS);
    EXPECT_EQ(set->active, 0);
    EXPECT_EQ(set->pins, nullptr);
    EXPECT_EQ(d->event_filter, nullptr);

    // Shown before, shown after.
    d->view_flags |= VIEW_DIMENSIONS;
    tool_select(d, TOOL_DIMENSION);
    tool_select(d, TOOL_SELECT);
    EXPECT_TRUE(d->view_flags & VIEW_DIMENSIONS);
}

TEST_F(MeasMode, TwoClicksOnOneSpotStoreAZeroLengthDimension)
{
    new_dimension_tool();
    const int steps = undo_steps();
    click(40, 30);
    EXPECT_EQ(set->createState, 1);
    EXPECT_EQ(set->list->size(), 0);
    click(40, 30);
    EXPECT_EQ(set->createState, 0);
    ASSERT_EQ(set->list->size(), 1);
    const CMeasurementElement* e = set->list->at(0);
    EXPECT_NEAR(e->startX, 40, 1);
    EXPECT_EQ(e->startX, e->endX);
    EXPECT_EQ(e->startY, e->endY);
    EXPECT_EQ(e->binding, 0u);
    EXPECT_EQ(undo_steps(), steps + 1);
    EXPECT_TRUE(d->doc_flags & DOC_MODIFIED);

    click(10, 10);
    click(70, 10);
    ASSERT_EQ(set->list->size(), 2);
    EXPECT_NEAR(set->list->at(1)->endX - set->list->at(1)->startX, 60, 1);
    undo_undo(d);
    EXPECT_EQ(set->list->size(), 1) << "undo takes the last dimension back";
}

// A dimension drawn between two handles of an object is bound to them,
// flips to the outside of the object, and follows the object when it is
// moved, scaled and turned; deleting the object deletes it.
TEST_F(MeasMode, ABoundDimensionFollowsItsObjectAndGoesWithIt)
{
    DocObject* o = frame(20, 20, 60, 30);
    new_dimension_tool();
    // The two corners at the bottom of the object.
    int low[2] = {-1, -1};
    for (int i = 0, n = 0; i < 8 && n < 2; i += 2)
        if (std::abs(o->handles[i].y - 20) < 1e-6) low[n++] = i;
    ASSERT_GE(low[1], 0);
    click(o->handles[low[0]].x + 0.4, o->handles[low[0]].y + 0.4);
    click(o->handles[low[1]].x - 0.4, o->handles[low[1]].y - 0.4);
    ASSERT_EQ(set->list->size(), 1);
    CMeasurementElement* e = set->list->at(0);
    EXPECT_EQ(e->binding, MEAS_BOUND_START | MEAS_BOUND_END);
    EXPECT_EQ(e->startObject, o->id);
    EXPECT_EQ(e->lineShift, 4.0);
    set->plotPass = 1;
    ASSERT_EQ(e->Compute(), 0);
    set->plotPass = 0;
    EXPECT_NEAR(std::min(e->lineStartY, e->lineEndY), 16, 1e-9) << "the line lies below the object, outside";

    const struct {
        const char* what;
        void (*change)(DocObject*);
        uint32_t message;
    } changes[] = {
        {"moved", [](DocObject* x) { x->x += 15, x->y -= 5; }, OBJ_MSG_MOVED},
        {"scaled", [](DocObject* x) { x->width *= 2; }, OBJ_MSG_CHANGED},
        {"turned", [](DocObject* x) { x->rotation = 30; }, OBJ_MSG_CHANGED},
    };
    for (const auto& c : changes) {
        c.change(o);
        obj_recompute(d, o);
        obj_broadcast(c.message, d, o);
        ASSERT_EQ(e->Draw(nullptr, MEAS_DRAW_COPY, true), 0);
        const DPoint s = o->handles[e->startPin], t = o->handles[e->endPin];
        EXPECT_NEAR(e->startX, s.x, 1e-9) << c.what;
        EXPECT_NEAR(e->startY, s.y, 1e-9) << c.what;
        EXPECT_NEAR(e->endX, t.x, 1e-9) << c.what;
        EXPECT_NEAR(e->endY, t.y, 1e-9) << c.what;
        // The snap points moved with the object.
        EXPECT_GE(set->FindPinPoint(t.x, t.y, 1e-6), 0) << c.what;
    }
    EXPECT_NEAR(e->angle, 30, 1e-6);  // degrees by the factor 57.2957795131

    set->Select(e);
    obj_delete_selection(d, o, 0);
    EXPECT_EQ(set->list->size(), 0) << "the object took its dimension with it";
    EXPECT_EQ(set->selection->size(), 0) << "and nothing deleted stays selected";
    EXPECT_EQ(set->FindPinPoint(20, 20, 1000), -1);
}

TEST_F(MeasMode, DeleteRemovesTheSelectedDimensionsAndUndoBringsThemBack)
{
    new_dimension_tool();
    click(10, 10);
    click(60, 10);
    click(10, 40);
    click(60, 40);
    ASSERT_EQ(set->list->size(), 2);
    tool_select(d, TOOL_DIMENSION);
    // Nothing selected: Delete records no step.
    const int steps = undo_steps();
    xvt_headless_key(d->window, K_DEL);
    EXPECT_EQ(undo_steps(), steps);
    EXPECT_EQ(set->list->size(), 2);
    // A click on the second dimension's label selects it.
    CMeasurementElement* second = set->list->at(1);
    ASSERT_EQ(second->Draw(nullptr, MEAS_DRAW_COPY, true), 0);
    const PNT label{short(second->textScreenY), short(second->textScreenX)};
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, label.h, label.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, label.h, label.v);
    ASSERT_EQ(set->selection->size(), 1);
    EXPECT_EQ(set->selection->at(0), second);
    EXPECT_TRUE(second->flags & MEAS_SELECTED);
    xvt_headless_key(d->window, K_DEL);
    EXPECT_EQ(set->list->size(), 1);
    EXPECT_EQ(set->selection->size(), 0);
    EXPECT_EQ(undo_steps(), steps + 1);
    undo_undo(d);
    ASSERT_EQ(set->list->size(), 2);
    EXPECT_NEAR(set->list->at(1)->startY, 40, 1);
    EXPECT_FALSE(set->list->at(1)->flags & MEAS_SELECTED);
}

// Dragging the grip in the middle of a selected line moves the line
// across; the drag is one undo step.
TEST_F(MeasMode, DraggingTheLineGripShiftsTheLine)
{
    new_dimension_tool();
    click(20, 30);
    click(80, 30);
    ASSERT_EQ(set->list->size(), 1);
    CMeasurementElement* e = set->list->at(0);
    tool_select(d, TOOL_DIMENSION);
    ASSERT_EQ(e->Draw(nullptr, MEAS_DRAW_COPY, true), 0);
    set->Select(e);
    const int steps = undo_steps();
    const short h = short(e->lineGrip[0]), v = short(e->lineGrip[1]);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, h, v);
    EXPECT_EQ(set->dragging, 1);
    EXPECT_EQ(set->dragGrip, MEAS_GRIP_LINE);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, h, short(v - 20));
    xvt_headless_mouse(d->window, E_MOUSE_UP, h, short(v - 20));
    EXPECT_EQ(set->dragging, 0);
    const double moved = view_window_to_world(d, PNT{short(v - 20), h}).y - view_window_to_world(d, PNT{v, h}).y;
    EXPECT_GT(moved, 0);
    EXPECT_NEAR(e->lineShift, moved, 1e-9);
    EXPECT_EQ(undo_steps(), steps + 1);
    undo_undo(d);
    ASSERT_EQ(set->list->size(), 1);
    EXPECT_EQ(set->list->at(0)->lineShift, 0);
}

// The painted window shows the dimension line.
TEST_F(MeasMode, ThePaintedWindowShowsTheLine)
{
    CMeasurementElement* e = set->NewElement();
    e->startX = 20, e->startY = 30, e->endX = 120, e->endY = 30;
    e->lineShift = 10;
    set->list->items.push_back(e);
    const PNT mid = window_of(70, 40);
    const PNT above = window_of(70, 45.5);
    auto dark = [&](PNT p) {
        const COLOR c = xvt_headless_pixel(d->window, p.h, p.v);
        return (c & 0xFFFFFF) != 0xFFFFFF;
    };
    xvt_dwin_invalidate_rect(d->window, nullptr);
    xvt_app_process_pending_events();
    EXPECT_FALSE(dark(mid)) << "hidden while the dimension display is off";
    d->view_flags |= VIEW_DIMENSIONS;
    xvt_dwin_invalidate_rect(d->window, nullptr);
    xvt_app_process_pending_events();
    EXPECT_TRUE(dark(mid)) << "the line at 40 mm";
    EXPECT_FALSE(dark(above));
}

}  // namespace
