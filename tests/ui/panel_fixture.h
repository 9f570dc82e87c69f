// A window that hands its events to the property panels, as the document
// windows, the plot window and the editors do, with the panel library
// started; and what the panels told: item callbacks, item-changed
// messages, the inline edit's value events.
#pragma once

#include <gtest/gtest.h>
#include "tests/support/files.h"

#include <string>
#include <vector>

#include "../support/png_pixels.h"
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/calcedit.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/headless.h"
#include "ui/panel.h"

namespace panel_test {

// One item callback as it arrived. The callback appends these in call order, so a test can check
// the sequence as well as the values.
struct Call {
    int32_t item, reason, state, modifiers;
};
// One item-changed message, copied field by field out of the message record, so that it can be
// read after the delivery is over.
struct Changed {
    int32_t item;
    int16_t value, control, shift;
};

// The handler, the callback and the subscriber are static functions without access to the fixture
// object, so what they record sits in function-local statics. These outlive a single test, which
// is why SetUp empties them and sets the leave answer back to 1.
class PanelWindow : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(init_app_record(), 0);
        xvt_headless_open(1280, 1024);
        ASSERT_EQ(message_initModule(), 0);
        ASSERT_EQ(panel_init(600), 0);
        calls().clear();
        changes().clear();
        values().clear();
        destroyed().clear();
        answer_leave() = 1;
        sub = bus_subscribe(on_message, MSG_CLASS_PANEL, 0, 0);
        RCT r{100, 100, 500, 900};
        win = xvt_win_create(W_DOC, &r, "panels", 0, NULL_WIN, WSF_NONE, EM_ALL, handler, 0);
        ASSERT_NE(win, NULL_WIN);
        // Events queued while the window was created are delivered here, before the test body
        // sends its own.
        xvt_app_process_pending_events();
    }
    // Panels go first, while the subscription, the panel library and the window system are still
    // up. The loop asks for the first panel again each time, so it ends only because panel_free
    // takes the panel off the list.
    void TearDown() override
    {
        while (PropPanel* p = panel_list_first()) panel_free(p);
        bus_unsubscribe(sub);
        panel_exit();
        EXPECT_EQ(message_cleanupModule(), 0);
        xvt_headless_close();
        app_free_record();
    }

    static long handler(WINDOW w, EVENT* ep)
    {
        // The panels see every event first; only what they decline reaches the value event below.
        if (panel_event(w, ep)) return 0;
        if (ep->type == E_USER && ep->v.user.id == UEV_PANEL_EDIT_VALUE) {
            char text[64] = "";
            // The edit control's title is its current text. It is recorded behind the item number:
            // item 7 with the text 12.5 becomes "7=12.5".
            xvt_vobj_get_title(calc_edit_get_ctl(static_cast<CCalcEditMorvek*>(ep->v.user.ptr)), text, sizeof text);
            values().push_back(std::to_string(calc_edit_get_item(static_cast<CCalcEditMorvek*>(ep->v.user.ptr))) + "=" +
                               text);
        }
        return 0;
    }
    static int16_t callback(PropPanel*, int32_t item, int32_t reason, int32_t state, int32_t modifiers)
    {
        calls().push_back({item, reason, state, modifiers});
        // Only a leave gets the answer the test has chosen; other reasons are answered with 1.
        return reason == PANEL_REASON_LEAVE ? answer_leave() : 1;
    }
    static int on_message(uint32_t code, void* data, intptr_t)
    {
        auto* r = static_cast<MsgWindowRec*>(data);
        // Only the address is kept, for comparing: the panel is going away and must not be read
        // through this list.
        if (code == PANEL_MSG_DESTROY) destroyed().push_back(r->panel);
        if (code != PANEL_MSG_ITEM_CHANGED) return 0;
        EXPECT_EQ(r->tag, MSGREC_WINDOW);
        EXPECT_EQ(r->size, (int32_t)sizeof(MsgWindowRec));
        changes().push_back({r->item, r->value, r->control, r->shift});
        return 0;
    }
    static std::vector<Call>& calls()
    {
        static std::vector<Call> c;
        return c;
    }
    static std::vector<Changed>& changes()
    {
        static std::vector<Changed> c;
        return c;
    }
    static std::vector<PropPanel*>& destroyed()
    {
        static std::vector<PropPanel*> d;
        return d;
    }
    static std::vector<std::string>& values()
    {
        static std::vector<std::string> v;
        return v;
    }
    static int16_t& answer_leave()
    {
        static int16_t a = 1;
        return a;
    }

    // An item record of a type, width, flags and gap.
    static PropPanelItem item(int32_t type, int32_t width, uint32_t flags = 0, int32_t gap = 0)
    {
        PropPanelItem it{};
        it.type = type;
        it.width = width;
        it.flags = flags;
        it.gap = gap;
        return it;
    }

    // The row height the layout derives from the panel text font.
    int row_height()
    {
        // The font has to be selected first, because the metrics are those of the window's current
        // font.
        panel_set_font(win);
        int leading = 0, a = 0, d = 0;
        xvt_dwin_get_font_metrics(win, &leading, &a, &d);
        // Ascent, descent and 5 pixels, but at least 27: 12 + 4 + 5 = 21 gives 27, while 20 + 6 +
        // 5 = 31 stays. The leading is fetched but not counted.
        return std::max(a + d + 5, 27);
    }

    PngPixels shot()
    {
        // mkstemp replaces the six X in place and creates the file, which reserves a name of its
        // own for each shot. The descriptor is closed at once, as the file is written by path.
        std::string path = test_files::temp_root() + "/morvek-panel-XXXXXX";
        int fd = mkstemp(path.data());
        if (fd >= 0) close(fd);
        EXPECT_TRUE(xvt_headless_save_png(win, path.c_str()));
        PngPixels px;
        std::string err;
        EXPECT_TRUE(png_read_pixels(path.c_str(), px, &err)) << err;
        unlink(path.c_str());
        return px;
    }

    void click(PNT at, bool control = false)
    {
        xvt_headless_mouse(win, E_MOUSE_DOWN, at.h, at.v, false, control);
        xvt_headless_mouse(win, E_MOUSE_UP, at.h, at.v, false, control);
    }
    static PNT centre(const PropPanel* p, int32_t id)
    {
        RCT r{};
        panel_get_item_rect(p, id, &r);
        // PNT takes v before h. The halves are whole pixels: an item from 10 to 37 has its centre
        // at 23.
        return PNT{(short)((r.top + r.bottom) / 2), (short)((r.left + r.right) / 2)};
    }

    WINDOW win = NULL_WIN;
    BusSubscriber* sub = nullptr;
};

}  // namespace panel_test
