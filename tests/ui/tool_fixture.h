// A document window with the rectangles the window layout would give its
// tool strip and drawing area, for the tool strip and tool selection tests;
// and what the window saw: menu commands issued, tool messages on the bus
// and beeps.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/png_pixels.h"
#include "../support/ui_session.h"
#include "core/bus.h"
#include "ui/doccontext.h"
#include "ui/menu.h"
#include "ui/tool.h"

namespace tool_test {

struct ToolMessage {
    int32_t tag, size;
    DocContext* doc;
    void* object;
    int32_t tool;
};
inline std::vector<ToolMessage>& tool_messages()
{
    static std::vector<ToolMessage> m;
    return m;
}
inline std::vector<MENU_TAG>& commands()
{
    static std::vector<MENU_TAG> c;
    return c;
}

// Takes every menu command first, so that only the issuing is seen.
inline int on_message(uint32_t code, void* data, intptr_t)
{
    if (code == MENU_MSG_COMMAND) {
        commands().push_back(static_cast<MsgRecMenu*>(data)->command);
        return 1;
    }
    if (code == TOOL_MSG_SELECT) {
        auto* r = static_cast<MsgToolRec*>(data);
        tool_messages().push_back({r->tag, r->size, r->doc, r->object, r->tool});
    }
    return 0;
}

class ToolDoc : public ui_test::UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        doc = new_doc();
        ASSERT_NE(doc, nullptr);
        RCT client;
        xvt_vobj_get_client_rect(doc->window, &client);
        doc->view.toolstrip_rect = RCT{0, 0, 37 * 14 + 1, 36};
        doc->view.client_rect = RCT{0, 37, client.bottom, client.right};
        doc->view_flags |= VIEW_TOOLS;
        tool_palette_stack.depth = 0;
        sub = bus_subscribe(on_message, MSG_CLASS_MENU | MSG_CLASS_TOOL, 100000, 0);
        ASSERT_NE(sub, nullptr);
        forget();
    }
    void TearDown() override
    {
        while (tool_palette_stack.depth > 0) tool_palette_close(doc);
        bus_unsubscribe(sub);
        UiSession::TearDown();
    }

    // Forgets what was seen so far.
    void forget()
    {
        commands().clear();
        tool_messages().clear();
        beeps_before = xvt_headless_beeps();
    }
    int beeps() const { return xvt_headless_beeps() - beeps_before; }

    // A pointer move and a release inside the top palette, as the window's
    // event handler passes them on (offsets from the palette's corner).
    void move_in_top(short dv, short dh)
    {
        PaletteSlot* s = tool_palette_top();
        ASSERT_NE(s, nullptr);
        move_to(PNT{(short)(s->rect.top + dv), (short)(s->rect.left + dh)});
    }
    void move_to(PNT where)
    {
        PaletteSlot* s = tool_palette_top();
        ASSERT_NE(s, nullptr);
        doc->pointer_v = where.v;
        doc->pointer_h = where.h;
        if (s->move) s->move(doc, where);
    }
    void release()
    {
        PaletteSlot* s = tool_palette_top();
        ASSERT_NE(s, nullptr);
        doc->button_down = 0;
        if (s->click) s->click(doc);
    }

    DocContext* doc = nullptr;
    BusSubscriber* sub = nullptr;
    int beeps_before = 0;
};

}  // namespace tool_test
