// The document window's side of the system utilities: the modifier keys
// reach the document's key-state fields, and refreshing the current object
// after it moved recomputes its box and repaints where it was and where it
// is now.
#include "docedit_fixture.h"

#include <algorithm>

#include "ui/docwin.h"

using namespace docedit_test;

namespace {

std::vector<RCT> g_updates;

long record_updates(WINDOW, EVENT* ep)
{
    if (ep->type == E_UPDATE) g_updates.push_back(ep->v.update.rct);
    return 0;
}

class SysUiDoc : public DocFixture {
  protected:
    WINDOW win = NULL_WIN;

    void SetUp() override
    {
        DocFixture::SetUp();
        obj_handles_init(1024);
        // The client area matches the document's: 900 x 600 pixels.
        RCT r{20, 20, 620, 920};
        win = xvt_win_create(W_DOC, &r, "Dokument", 0, NULL_WIN, WSF_NONE, EM_ALL, record_updates, 0);
        ASSERT_NE(win, NULL_WIN);
        RCT client;
        xvt_vobj_get_client_rect(win, &client);
        ASSERT_EQ(client.bottom - client.top, 600);
        ASSERT_EQ(client.right - client.left, 900);
        xvt_app_process_pending_events();
        g_updates.clear();
    }

    void TearDown() override
    {
        doc.window = NULL_WIN;
        doc.current_object = nullptr;
        g_updates.clear();
        DocFixture::TearDown();
    }

    // A plain sign frame, 20 x 10 mm at (x, y), made current.
    DocObject* current_frame(double x, double y)
    {
        DocObject* o = obj_create(&doc, OBJ_FRAME);
        EXPECT_NE(o, nullptr);
        o->x = x;
        o->y = y;
        o->width = 20;
        o->height = 10;
        recompute(&doc, o);
        doc.current_object = o;
        return o;
    }

    static RCT rct_of(const int16_t r[4]) { return RCT{r[0], r[1], r[2], r[3]}; }
};

TEST_F(SysUiDoc, ModifierKeysReachTheDocument)
{
    struct Case {
        const char* what;
        std::function<void()> input;
        int16_t control, shift, alt;
    };
    const Case cases[] = {
        {"Control and Alt held", [] { xvt_headless_modifiers(false, true, true); }, 1, 0, 1},
        {"all released", [] { xvt_headless_modifiers(false, false, false); }, 0, 0, 0},
        {"a key with Shift", [this] { xvt_headless_key(win, 'a', true, false); }, 0, 1, 0},
        {"a click with Control", [this] { xvt_headless_mouse(win, E_MOUSE_DOWN, 30, 30, false, true); }, 1, 0, 0},
        {"the click released plain", [this] { xvt_headless_mouse(win, E_MOUSE_UP, 30, 30); }, 0, 0, 0},
        {"Shift held alone", [] { xvt_headless_modifiers(true, false); }, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stale values that every call must overwrite.
        doc.control_down = doc.shift_down = doc.alt_down = 7;
        c.input();
        sys_get_modifiers(&doc);
        EXPECT_EQ(doc.control_down, c.control);
        EXPECT_EQ(doc.shift_down, c.shift);
        EXPECT_EQ(doc.alt_down, c.alt);
    }
    sys_get_modifiers(nullptr);
}

TEST_F(SysUiDoc, RefreshRepaintsOldAndNewPlaceOfAMovedObject)
{
    DocObject* o = current_frame(10, 10);
    doc.window = win;
    const RCT old_rect = rct_of(o->screen_rect);

    // Moved by 100 mm to the right and 50 mm up: the frame follows, the
    // handles and the box are still where the object was.
    o->x += 100;
    o->y += 50;
    obj_calc_frame(o);
    EXPECT_NEAR(o->bbox.left, 10, 1e-9);

    EXPECT_EQ(app_refresh_current_object(&doc, 1), 1);
    EXPECT_NEAR(o->bbox.left, 110, 1e-9);
    EXPECT_NEAR(o->bbox.right, 130, 1e-9);
    EXPECT_NEAR(o->bbox.bottom, 60, 1e-9);
    EXPECT_NEAR(o->bbox.top, 70, 1e-9);
    EXPECT_NEAR(o->handles[0].x, 110, 1e-9);
    EXPECT_NEAR(o->handles[0].y, 70, 1e-9);
    const RCT new_rect = rct_of(o->screen_rect);
    // 2 pixels per mm from the bottom left corner of the client area.
    EXPECT_EQ(new_rect.left, 220 - (obj_handle_size().half_w + 1));
    EXPECT_EQ(new_rect.top, 600 - 140 - (obj_handle_size().half_h + 1));

    // One repaint, at once, covering both places and nothing left over.
    ASSERT_EQ(g_updates.size(), 1u);
    const RCT& u = g_updates[0];
    EXPECT_EQ(u.top, std::min(old_rect.top, new_rect.top));
    EXPECT_EQ(u.left, std::min(old_rect.left, new_rect.left));
    EXPECT_EQ(u.bottom, std::min<short>(600, std::max(old_rect.bottom, new_rect.bottom)));
    EXPECT_EQ(u.right, std::max(old_rect.right, new_rect.right));
    EXPECT_FALSE(xvt_dwin_is_update_needed(win, nullptr));
}

TEST_F(SysUiDoc, RefreshWithoutFlagWindowOrObjectLeavesAllAlone)
{
    DocObject* o = current_frame(10, 10);
    o->x += 100;
    obj_calc_frame(o);

    struct Case {
        const char* what;
        bool window, object;
        int flag, result;
    };
    const Case cases[] = {
        {"flag clear", true, true, 0, 0},
        {"no window", false, true, 1, 1},
        {"no current object", true, false, 1, 1},
        {"other flag value, no window", false, true, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.window = c.window ? win : NULL_WIN;
        doc.current_object = c.object ? o : nullptr;
        EXPECT_EQ(app_refresh_current_object(&doc, c.flag), c.result);
        EXPECT_NEAR(o->bbox.left, 10, 1e-9) << "the box stays where it was";
        EXPECT_TRUE(g_updates.empty());
        EXPECT_FALSE(xvt_dwin_is_update_needed(win, nullptr));
    }
    EXPECT_EQ(app_refresh_current_object(nullptr, 1), 0);
}

}  // namespace
