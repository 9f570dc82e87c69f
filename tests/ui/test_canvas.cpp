// A document window shows the document on its canvas only: what reaches
// beyond it is never painted over the rulers or the tool strip, neither by
// a repaint nor by an object drawn at once. The strip's cells name their
// tools when the pointer rests on them.
#include "docwin_fixture.h"

#include <map>

#include "core/tooldesc.h"
#include "ui/panel.h"
#include "ui/tool.h"

namespace {

using namespace docwin_test;

constexpr uint32_t RED = 0xFF0000;

class Canvas : public DocWinTest {
  protected:
    void SetUp() override
    {
        DocWinTest::SetUp();
        ASSERT_EQ(panel_init(600), 0);
        d = window_doc(500, 400);
        ASSERT_NE(d, nullptr);
        d->view_flags |= VIEW_TOOLS | VIEW_RULERS;
        set_view(d, 0.0, 0.0, 1.0);
    }
    void TearDown() override
    {
        panel_exit();
        DocWinTest::TearDown();
    }

    // Pixels of the colour inside the window rectangle.
    int count(const PngPixels& px, const RCT& r, uint32_t rgb)
    {
        int n = 0;
        for (int v = std::max<int>(r.top, 0); v < std::min<int>(r.bottom, px.height); ++v)
            for (int h = std::max<int>(r.left, 0); h < std::min<int>(r.right, px.width); ++h)
                n += (px.at(h, v) & 0xFFFFFF) == rgb;
        return n;
    }

    DocContext* d = nullptr;
};

// A red box whose top lies far above the visible part of the page: on the
// canvas it shows, on the ruler above it and on the strip beside it not.
TEST_F(Canvas, NothingOfTheDocumentIsDrawnOverTheRulersOrTheStrip)
{
    const RCT canvas = d->view.client_rect;
    const DRect world = view_window_to_world_rect(d, canvas);
    DocObject* o = add_object(d, {box(world.left - 50, world.bottom + 20, world.left + 80, world.top + 200)}, RED);
    ASSERT_NE(o, nullptr);
    repaint(d);
    PngPixels px = pixels(d->window);
    EXPECT_GT(count(px, canvas, RED), 100) << "the box shows on the canvas";
    EXPECT_EQ(count(px, d->view.hruler_rect, RED), 0) << "the repaint drew over the top ruler";
    EXPECT_EQ(count(px, d->view.vruler_rect, RED), 0) << "the repaint drew over the left ruler";
    EXPECT_EQ(count(px, d->view.toolstrip_rect, RED), 0) << "the repaint drew over the tool strip";

    // Drawn at once, outside a repaint (as a new object is).
    view_draw_rulers(d);
    tool_draw_strip(d);
    obj_draw(d, o, 1);
    px = pixels(d->window);
    EXPECT_EQ(count(px, d->view.hruler_rect, RED), 0) << "the object drew over the top ruler";
    EXPECT_EQ(count(px, d->view.vruler_rect, RED), 0) << "the object drew over the left ruler";
    EXPECT_EQ(count(px, d->view.toolstrip_rect, RED), 0) << "the object drew over the tool strip";
}

// Pixels of the rectangle that differ from its most common colour (the
// ruler's face).
int ink(const PngPixels& px, const RCT& r)
{
    std::map<uint32_t, int> seen;
    for (int v = std::max<int>(r.top, 0); v < std::min<int>(r.bottom, px.height); ++v)
        for (int h = std::max<int>(r.left, 0); h < std::min<int>(r.right, px.width); ++h) ++seen[px.at(h, v) & 0xFFFFFF];
    int all = 0, most = 0;
    for (const auto& [colour, n] : seen) all += n, most = std::max(most, n);
    return all - most;
}

// Scrolled wholly beyond the page, either way, the rulers still carry
// their ticks and labels: the view's own place is always labelled.
TEST_F(Canvas, TheRulersAreLabelledWhereverTheViewIs)
{
    const ViewTransform& v = d->view;
    const double wide = (v.client_rect.right - v.client_rect.left) / v.scale_x;
    const double tall = (v.client_rect.bottom - v.client_rect.top) / v.scale_y;
    struct Case {
        const char* where;
        double ox, oy;
    };
    const Case cases[] = {
        {"above the page", 0.0, d->page_height + 50.0},
        {"below the page", 0.0, -tall - 50.0},
        {"left of the page", -wide - 50.0, 0.0},
        {"right of the page", d->page_width + 50.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        set_view(d, c.ox, c.oy, 1.0);
        xvt_dwin_invalidate_rect(d->window, nullptr);
        paint_now(d);
        const PngPixels px = pixels(d->window);
        // Labels stand left of the vertical ruler's ticks and above the
        // horizontal ruler's.
        const RCT& vr = v.vruler_rect;
        const RCT& hr = v.hruler_rect;
        const RCT vlabels{short(vr.top + 2), short(vr.left + 2), short(vr.bottom - 2), short(vr.right - 8)};
        const RCT vticks{short(vr.top + 2), short(vr.right - 8), short(vr.bottom - 2), short(vr.right - 2)};
        const RCT hlabels{short(hr.top + 1), short(hr.left + 2), short(hr.bottom - 8), short(hr.right - 2)};
        const RCT hticks{short(hr.bottom - 8), short(hr.left + 2), short(hr.bottom - 2), short(hr.right - 2)};
        EXPECT_GT(ink(px, vticks), 20) << "no ticks on the left ruler";
        EXPECT_GT(ink(px, vlabels), 30) << "no labels on the left ruler";
        EXPECT_GT(ink(px, hticks), 20) << "no ticks on the top ruler";
        EXPECT_GT(ink(px, hlabels), 30) << "no labels on the top ruler";
    }
}

// The pointer resting on a strip cell for a second shows the tool's name.
TEST_F(Canvas, AStripCellNamesItsToolWhenThePointerRests)
{
    xvt_headless_focus(d->window);
    const int p = tool_index(d, TOOL_TEXT);
    ASSERT_GE(p, 1);
    const RCT& s = d->view.toolstrip_rect;
    const short h = short(s.left + TOOL_CELL / 2), v = short(s.top + TOOL_CELL * (p - 1) + TOOL_CELL / 2);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, h, v);
    EXPECT_FALSE(tip_state().drawn) << "not at once";
    xvt_headless_advance(1200);
    xvt_app_process_pending_events();
    ASSERT_TRUE(tip_state().drawn);
    EXPECT_STREQ(tip_state().text, "Text");
    // Off the strip, into the canvas: the tooltip goes.
    const RCT& c = d->view.client_rect;
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, short((c.left + c.right) / 2), short((c.top + c.bottom) / 2));
    EXPECT_FALSE(tip_state().drawn);
}

// Every cell of every strip (the main tools, the text editor's and the
// point editor's) has a name.
TEST_F(Canvas, EveryStripCellHasAName)
{
    struct List {
        const char* name;
        uint32_t kind;
        const int32_t* tools;
        int count;
    } lists[] = {
        {"main", WINKIND_DOCUMENT, tool_list_main, TOOL_MAIN_COUNT},
        {"palette", WINKIND_DOCUMENT, tool_list_palette, TOOL_PALETTE_COUNT},
        {"text editor", WINKIND_DOCUMENT | WINKIND_TEXT_EDIT, tool_list_textedit, TOOL_TEXTEDIT_COUNT},
        {"point editor", WINKIND_DOCUMENT | WINKIND_POINT_EDIT, tool_list_digitize, TOOL_DIGITIZE_COUNT},
    };
    const uint32_t kind = d->kind;
    for (const List& l : lists) {
        SCOPED_TRACE(l.name);
        d->kind = l.kind;
        for (int i = 0; i < l.count; ++i) {
            if (l.tools[i] < 0) continue;
            char name[64];
            EXPECT_TRUE(tool_name(d, l.tools[i], name, sizeof name)) << "tool " << l.tools[i];
        }
    }
    d->kind = kind;
    char name[64];
    d->kind = WINKIND_DOCUMENT | WINKIND_POINT_EDIT;
    ASSERT_TRUE(tool_name(d, 5, name, sizeof name));
    EXPECT_NE(std::string(name).find("CAD"), std::string::npos) << name;
    d->kind = kind;
}

}  // namespace
