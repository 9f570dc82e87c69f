// The toolkit's own records of windows, controls, fonts and pictures,
// shared by the toolkit's modules only.
#pragma once

#include "platform/toolkit/backend.h"
#include "platform/toolkit/res.h"

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

struct XvtFont {
    std::string family = "helvetica";
    long size = 10;
    unsigned long style = XVT_FS_NONE;
};

struct XvtPict {
    cairo_surface_t* surface = nullptr;
};

struct XvtTx {
    WINDOW win = NULL_WIN;
    RCT rct{};
    unsigned long attrs = 0;
    int limit = 0;
    std::vector<std::string> pars;
    XvtFont font;
    COLOR fore = COLOR_BLACK, back = COLOR_WHITE;
    int sel_first = 0, sel_last = 0;  // characters of the joined text; the caret at sel_last
    int suspended = 0;                // drawing waits while above 0
    int scroll = 0;                   // pixels the text is shifted left to keep the caret in view
};

struct XvtListItem {
    std::string text;
    bool selected = false;
};

struct ScrollState {
    int min = 0, max = 100, pos = 0;
};

struct XvtWin {
    // Told apart from a window made later at the same address: what was
    // queued for this one is not that one's.
    uint64_t serial = 0;
    WIN_TYPE type = W_NONE;
    XvtWin* parent = nullptr;
    std::vector<XvtWin*> children;  // controls and child windows, creation order
    RCT rect{};                     // outer rectangle in the parent's client coordinates
    std::string title;
    long flags = 0;
    EVENT_MASK mask = EM_ALL;
    EVENT_HANDLER eh = nullptr;
    long data = 0;
    int id = 0;  // control number, resource number of a dialog
    bool visible = true, enabled = true, checked = false, is_default = false;
    bool radio_group_start = false;
    bool access_keys = false;  // takes Alt with a character that nothing else took
    bool own_close_box = false;  // a dialog whose handler answers its close box
    int cancel_id = 2;           // the button Escape and the close box press (0: none)
    int sel_first = 0, sel_last = 0;
    std::vector<XvtListItem> items;
    int list_suspended = 0;
    XVT_LIST_DRAW_PROC draw_proc = nullptr;  // owner-drawn list: entries drawn by the program
    void* draw_data = nullptr;
    int item_height = 0;
    bool dropped = false;  // the drop-down list is open
    ScrollState sbar, hsbar, vsbar;
    COLOR fore = COLOR_INVALID, back = COLOR_INVALID, border = COLOR_INVALID;
    COLOR picked = COLOR_WHITE;  // a colour picker's colour
    XvtFont ctl_font;
    std::vector<ResMenuNode> menu;
    int cursor = CURSOR_ARROW;
    // drawing state of windows with a client area
    cairo_surface_t* surface = nullptr;
    DRAW_CTOOLS ct{};
    PNT pen_pos{0, 0};
    XvtFont font;
    bool has_clip = false;
    RCT clip{};
    bool has_invalid = false;
    RCT invalid{};
    bool update_queued = false;
    bool updating = false;  // the window's E_UPDATE runs for update_area
    RCT update_area{};
    XvtTx* active_tx = nullptr;  // the text edit that takes the window's keys
};

// The window record behind a handle, null when the handle is not a live window.
XvtWin* xvt_live(WINDOW win);
inline WINDOW xvt_handle(XvtWin* w)
{
    return reinterpret_cast<WINDOW>(w);
}
bool xvt_is_control(WIN_TYPE t);
// (Re)creates the client surface after a size change, keeping what fits.
void xvt_surface_resize(XvtWin* w);
void xvt_surface_free(XvtWin* w);
void xvt_draw_reset(XvtWin* w);
void xvt_draw_close();
