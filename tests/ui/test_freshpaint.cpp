// What a document window shows after a command, its undo and its redo is
// exactly what a fresh paint of the same document shows: the window read
// back, then painted anew from nothing (the view cache dropped, the whole
// window invalidated) and read back again. Played through the menu
// commands and the event handler on the headless toolkit, with the grid,
// the rulers and the status line shown.
#include "drag_fixture.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "tools/shadow.h"
#include "tools/sphere.h"
#include "ui/menu.h"

using namespace drag_test;

namespace {

constexpr MENU_TAG CMD_UNDO = 513, CMD_REDO = 514, CMD_ARC = 774, CMD_SPHERE = 775, CMD_SHADOW = 780;

class FreshPaint : public DragTest {
  protected:
    DocObject* a = nullptr;
    DocObject* b = nullptr;

    void SetUp() override
    {
        DragTest::SetUp();
        d->view_flags |= VIEW_GRID;
        d->view.grid_step_x = d->view.grid_step_y = 5;
        a = add_object(d, {box(20, 20, 60, 50), box(30, 30, 40, 40)}, 0x2050A0);
        b = add_object(d, {circle(120, 40, 15, 24)}, 0xE0B000);
        ASSERT_TRUE(a && b);
        repaint(d);
    }

    // The window's pixels now against a fresh paint: the first differing
    // pixel, or "" when there is none.
    std::string differs_from_fresh()
    {
        paint_now(d);
        const PngPixels now = pixels(d->window);
        if (const char* dir = std::getenv("FRESHPAINT_DUMP")) {
            static int n = 0;
            xvt_headless_save_png(d->window, (std::string(dir) + "/" + std::to_string(n++) + "-now.png").c_str());
        }
        vcache_invalidate(d, nullptr);
        repaint(d);
        const PngPixels fresh = pixels(d->window);
        if (const char* dir = std::getenv("FRESHPAINT_DUMP")) {
            static int n = 0;
            xvt_headless_save_png(d->window, (std::string(dir) + "/" + std::to_string(n++) + "-fresh.png").c_str());
        }
        if (now.width != fresh.width || now.height != fresh.height) return "the size";
        for (int y = 0; y < now.height; ++y)
            for (int x = 0; x < now.width; ++x)
                if (now.at(x, y) != fresh.at(x, y))
                    return "pixel " + std::to_string(x) + "," + std::to_string(y);
        return "";
    }

    // Undo and redo of the effect just made, from the menu: `undone` and
    // `redone` tell whether each took; after each the window equals its
    // fresh paint.
    void undo_and_redo_fresh(const std::function<bool()>& undone, const std::function<bool()>& redone)
    {
        xvt_headless_menu(d->window, CMD_UNDO);
        ASSERT_TRUE(undone()) << "undone";
        EXPECT_EQ(differs_from_fresh(), "") << "after its undo";
        xvt_headless_menu(d->window, CMD_REDO);
        ASSERT_TRUE(redone()) << "redone";
        EXPECT_EQ(differs_from_fresh(), "") << "after its redo";
    }

    void click_on(DocObject* o)
    {
        sel_clear(d, 1);
        repaint(d);
        click(at(d, (o->bbox.left + o->bbox.right) / 2, o->bbox.top - 1));
    }
};

// A shadow made from the menu selects the new shadow alone: the handles of
// the objects selected before go (they were taken off twice, that is drawn
// again, and stayed where the shadow's paint did not reach), and the undo
// takes the shadow off the screen too (it stayed until the window was
// painted anew); the redo brings it back.
TEST_F(FreshPaint, ShadowItsUndoAndRedo)
{
    click_on(a);
    sel_add(d, b, 0, 0);
    sel_draw_handles(d, b, nullptr);
    ASSERT_TRUE(sel_is_selected(d, a) && sel_is_selected(d, b) && d->current_object == a);
    EXPECT_EQ(differs_from_fresh(), "") << "after the selection";
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, SHADOW_CTL_BLOCK);
        xvt_headless_type_id(dlg, SHADOW_CTL_DX, "3");
        xvt_headless_type_id(dlg, SHADOW_CTL_DY, "-3");
        xvt_headless_click_id(dlg, SHADOW_CTL_OK);
    });
    const int count = d->object_count;
    xvt_headless_menu(d->window, CMD_SHADOW);
    ASSERT_EQ(d->object_count, count + 1);
    EXPECT_EQ(differs_from_fresh(), "") << "after the shadow";
    undo_and_redo_fresh([&] { return d->object_count == count; }, [&] { return d->object_count == count + 1; });
}

// The spherize effect draws the object into a sphere as high as the object:
// the wide object's old drawing and handles beyond it go (they stayed
// until the window was painted anew), and so through undo and redo.
TEST_F(FreshPaint, SpherizeItsUndoAndRedo)
{
    click_on(a);
    ASSERT_TRUE(sel_is_selected(d, a));
    const double before = a->bbox.right;
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, SPHERE_CTL_OK); });
    xvt_headless_menu(d->window, CMD_SPHERE);
    ASSERT_NE(a->sphere, 0);
    ASSERT_LT(a->bbox.right, before - 5) << "the sphere is narrower than the object";
    EXPECT_EQ(differs_from_fresh(), "") << "after the effect";
    undo_and_redo_fresh([&] { return a->sphere == 0; }, [&] { return a->sphere != 0; });
}

// "Bogen..." sets the object on an arc at its place: its straight drawing
// goes at once (it stayed until the window was painted anew), and so
// through undo and redo.
TEST_F(FreshPaint, ArcItsUndoAndRedo)
{
    // The object placed at the lower left corner of its outline, where the
    // arc starts.
    cnta_translate(a->outline, -a->frame.left, -a->frame.bottom);
    a->x = a->frame.left;
    a->y = a->frame.bottom;
    a->tail.sym.src_box[2] -= a->x;
    a->tail.sym.src_box[3] -= a->y;
    a->tail.sym.src_box[0] = a->tail.sym.src_box[1] = 0;
    obj_recompute(d, a);
    repaint(d);
    click_on(a);
    ASSERT_TRUE(sel_is_selected(d, a));
    const double x = a->x, y = a->y;
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "30");
        xvt_headless_click_id(dlg, 1);
    });
    xvt_headless_menu(d->window, CMD_ARC);
    ASSERT_NE(a->arc_angle, 0);
    EXPECT_NEAR(a->x, x, 1e-9) << "at its place";
    EXPECT_NEAR(a->y, y, 1e-9);
    EXPECT_EQ(differs_from_fresh(), "") << "after the arc";
    undo_and_redo_fresh([&] { return a->arc_angle == 0; }, [&] { return a->arc_angle != 0; });
}

}  // namespace

namespace {

// The zoom tool taken from the strip and used once hands back to the
// selection tool: its cell shows unpressed again, nothing of its pressed
// look stays beside the strip (its lit right edge once did), and the
// zoomed view is painted as a fresh paint paints it.
TEST_F(FreshPaint, TheZoomToolAndItsReturn)
{
    ASSERT_TRUE(d->view_flags & VIEW_TOOLS);
    const RCT& strip = d->view.toolstrip_rect;
    const int zoom_cell = tool_index(d, TOOL_ZOOM);
    ASSERT_GT(zoom_cell, 0);
    click(PNT{short(strip.top + TOOL_CELL * (zoom_cell - 1) + TOOL_CELL / 2), short(strip.left + TOOL_CELL / 2)});
    ASSERT_EQ(d->tool, TOOL_ZOOM);
    EXPECT_EQ(differs_from_fresh(), "") << "the zoom tool taken";
    const double scale = d->view.scale_x;
    drag(at(d, 20, 60), at(d, 70, 20));
    ASSERT_GT(d->view.scale_x, scale) << "zoomed in";
    ASSERT_NE(d->tool, TOOL_ZOOM);
    EXPECT_EQ(differs_from_fresh(), "") << "zoomed in, the tool handed back";
}

}  // namespace
