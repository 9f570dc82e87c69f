// A document window of 900 x 600 pixels at zoom 1 with snapping off,
// driven by pointer events through its event handler: drags with the
// modifier keys, snapshots of the window, and the undo stack.
#pragma once

#include "docwin_fixture.h"

#include "document/select.h"
#include "document/undo.h"
#include "platform/toolkit/headless.h"
#include "ui/docevent.h"
#include "ui/tool.h"
#include "ui/viewdrag.h"

namespace drag_test {

using namespace docwin_test;

class DragTest : public DocWinTest {
  protected:
    DocContext* d = nullptr;

    void SetUp() override
    {
        DocWinTest::SetUp();
        d = window_doc(900, 600);
        ASSERT_NE(d, nullptr);
        d->page_width = 297;
        d->page_height = 210;
        d->view_flags &= ~uint32_t(VIEW_SNAP);
        set_view(d, 0, 0, 1.0);
        xvt_headless_focus(d->window);
    }
    void TearDown() override
    {
        xvt_win_release_pointer();
        DocWinTest::TearDown();
    }

    void mouse(EVENT_TYPE type, PNT p, bool shift = false, bool control = false)
    {
        xvt_headless_mouse(d->window, type, p.h, p.v, shift, control);
    }
    static PNT shifted(PNT p, int dh, int dv) { return PNT{short(p.v + dv), short(p.h + dh)}; }

    // Press at from, move in a few steps to to, release there. The
    // modifiers hold for the moves and the release; press_shift for the
    // press. The world pointer at the press is returned.
    DPoint drag(PNT from, PNT to, bool shift = false, bool control = false, bool press_shift = false)
    {
        mouse(E_MOUSE_DOWN, from, press_shift, false);
        const DPoint at_press = d->pointer;
        for (int i = 1; i <= 4; ++i) {
            const PNT p{short(from.v + (to.v - from.v) * i / 4), short(from.h + (to.h - from.h) * i / 4)};
            mouse(E_MOUSE_MOVE, p, shift, control);
        }
        mouse(E_MOUSE_UP, to, shift, control);
        return at_press;
    }
    void click(PNT p, bool shift = false)
    {
        mouse(E_MOUSE_DOWN, p, shift);
        mouse(E_MOUSE_UP, p, shift);
    }
    // Selects the object alone by clicking inside it.
    void select_only(DocObject* o)
    {
        sel_clear(d, 0);
        sel_add(d, o, 1, 0);
    }
    // The client area's pixels (the rulers and the status line show
    // the pointer and change with it).
    std::vector<uint32_t> snapshot()
    {
        const PngPixels px = pixels(d->window);
        const RCT& c = d->view.client_rect;
        std::vector<uint32_t> out;
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x) out.push_back(px.at(x, y));
        return out;
    }
};

}  // namespace drag_test
