// Property panels: the tooltip of the item under the pointer, shown after
// the pointer has rested on it for one second.
#include "core/sysui.h"
#include "ui/docwin.h"
#include "ui/panel.h"
#include "ui/tool.h"

#include <cstdio>
#include <cstring>

namespace {

// The one tooltip state that the functions here share. The initialiser is positional, so a field
// moved or added in TipState shifts the values after it; an item or drawn_item of -1 means none.
TipState g_tip{nullptr, 0, nullptr, nullptr, 0, 0, -1, -1, 0, 0, 0, 0, 0, {}, nullptr, {}, {}, {}};
SysScreenSave g_saved{};

// The rest time is counted in ticks: with 100 ms a tick, the tenth tick on the same item reaches
// the 1000 ms delay.
constexpr long TIP_TICK_MS = 100;
constexpr long TIP_DELAY_MS = 1000;

constexpr COLOR TIP_YELLOW = XVT_MAKE_COLOR(0xFF, 0xFF, 0x7F);
constexpr COLOR TIP_GREEN = XVT_MAKE_COLOR(0x7F, 0xFF, 0x7F);

// Forgets the handles without destroying them, so callers destroy the timer and its window first.
// The font, the drawn mark and the trapped mark are left alone; tip_hide still reads the trapped
// mark afterwards.
void reset_state()
{
    g_tip.timer_win = NULL_WIN;
    g_tip.timer = 0;
    g_tip.panel = nullptr;
    g_tip.item = -1;
    g_tip.drawn_item = -1;
    g_tip.rest_ms = 0;
    g_tip.shown = 0;
    g_tip.cell_win = NULL_WIN;
}

bool window_has_focus(WINDOW win)
{
    // Climbs from the focused object through its parents while their type is WC_PUSHBUTTON or
    // above, so the focus in a field inside the window counts as the window's own. No focus at all
    // answers false.
    WINDOW focus = xvt_scr_get_focus_vobj();
    while (focus && focus != win && xvt_vobj_get_type(focus) >= WC_PUSHBUTTON) focus = xvt_vobj_get_parent(focus);
    return focus && focus == win;
}

// The text of an item's tooltip into buf; false when it has none.
bool tip_text(const PropPanelItem& it, char* buf, int size)
{
    // Emptied first, so an item with neither source answers false. A resource number above 0 goes
    // before the item's own text.
    buf[0] = '\0';
    if (it.tooltip > 0)
        xvt_res_get_str(it.tooltip, buf, size);
    else if (it.tooltip_text)
        std::snprintf(buf, (size_t)size, "%s", it.tooltip_text);
    return buf[0] != '\0';
}

// Puts back what the tooltip covered.
void remove_box()
{
    // The drawn mark is set only after sys_save_screen succeeded, so g_saved then holds the
    // covered pixels. This has to run before the next draw_box overwrites g_saved.
    if (g_tip.drawn) sys_restore_screen(&g_saved);
    g_tip.drawn = 0;
    g_tip.text[0] = '\0';
}

// The tooltip below (or above) the rectangle of what it names.
void draw_box(WINDOW win, const RCT& anchor, bool toggle, const char* text)
{
    // The tools, font and clip of the window are taken here and put back at the end, because the
    // box is drawn in the middle of the window's own drawing state.
    DRAW_CTOOLS keep;
    xvt_dwin_get_draw_ctools(win, &keep);
    XVT_FNTID font = xvt_dwin_get_font(win);
    RCT clip;
    bool clipped = xvt_dwin_get_clip(win, &clip);
    xvt_dwin_set_clip(win, nullptr);
    xvt_dwin_set_font(win, g_tip.font);
    // Measured once, with the tooltip font already selected; tip_init sets the height to 0 to have
    // it measured again. Ascent 9 and descent 3 give a height of 16 and a baseline 5 above the
    // bottom edge.
    if (!g_tip.text_height) {
        int leading = 0, ascent = 0, descent = 0;
        xvt_dwin_get_font_metrics(win, &leading, &ascent, &descent);
        g_tip.text_height = (int16_t)(ascent + descent + 4);
        g_tip.text_offset = (int16_t)(descent + 2);
    }
    RCT client;
    xvt_vobj_get_client_rect(win, &client);
    int width = xvt_dwin_get_text_width(win, text, -1) + 8, height = g_tip.text_height;
    int left = anchor.left - 4, top = anchor.bottom + 12;
    // A box too far right is moved to end 5 pixels before the edge: client 400 wide, width 100 and
    // left 346 give 295. One too low goes above: an anchor from 180 to 200, height 16 and client
    // bottom 220 give top 152, not 212.
    if (left + width >= client.right) left = client.right - 5 - width;
    if (top + height >= client.bottom) top = anchor.top - 12 - height;
    RCT box{(short)top, (short)left, (short)(top + height), (short)(left + width)};
    g_saved.rect = box;
    g_saved.win = win;
    // Zero means the pixels were saved. Otherwise nothing is drawn, since remove_box could not
    // take the box away again.
    if (sys_save_screen(&g_saved) == 0) {
        xvt_dwin_set_draw_mode(win, M_COPY);
        xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
        CBRUSH fill{PAT_SOLID, toggle ? TIP_GREEN : TIP_YELLOW};
        xvt_dwin_set_cbrush(win, &fill);
        xvt_dwin_draw_rect(win, &box);
        xvt_dwin_set_fore_color(win, COLOR_BLACK);
        xvt_dwin_draw_text(win, left + 4, box.bottom - g_tip.text_offset, text, -1);
        g_tip.drawn = 1;
        g_tip.box = box;
        std::snprintf(g_tip.text, sizeof g_tip.text, "%s", text);
    }
    xvt_dwin_set_draw_ctools(win, &keep);
    if (font) {
        xvt_dwin_set_font(win, font);
        xvt_font_destroy(font);
    }
    xvt_dwin_set_clip(win, clipped ? &clip : nullptr);
}

void tip_draw()
{
    if (!g_tip.shown || g_tip.item == g_tip.drawn_item) return;
    remove_box();
    // Set before the checks below, so an item that is disabled or has no text is not tried again
    // at each pointer move.
    g_tip.drawn_item = g_tip.item;
    if (g_tip.cell_win) {
        draw_box(g_tip.cell_win, g_tip.cell, false, g_tip.cell_text);
        return;
    }
    PropPanel* p = g_tip.panel;
    if (g_tip.item < 0 || !panel_is_valid(p) || g_tip.item >= p->count) return;
    const PropPanelItem& it = p->items[g_tip.item];
    char text[255];
    if ((it.flags & PITEM_DISABLED) || !tip_text(it, text, sizeof text)) return;
    draw_box(p->window, it.rect, (it.flags & PITEM_TOGGLE) != 0, text);
}

long timer_handler(WINDOW win, EVENT* ep)
{
    if (ep->type == E_DESTROY) {
        if (g_tip.timer_win == win) reset_state();
    } else if (ep->type == E_TIMER && g_tip.item >= 0) {
        // Time counts only while an item is under the pointer; follow sets it back to 0 when the
        // item changes.
        g_tip.rest_ms += TIP_TICK_MS;
        if (g_tip.rest_ms >= TIP_DELAY_MS && !g_tip.shown) {
            g_tip.shown = 1;
            tip_draw();
        }
    }
    return 0;
}

bool start_timer(WINDOW win)
{
    WINDOW task = (WINDOW)xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW);
    // An invisible window outside the screen whose purpose is to receive the timer's events in
    // timer_handler.
    RCT r{-100, -100, -90, -90};
    g_tip.timer_win = xvt_win_create(W_PLAIN, &r, "", 0, task, WSF_INVISIBLE, EM_ALL, timer_handler, 0);
    if (!g_tip.timer_win) return false;
    g_tip.timer = xvt_timer_create(g_tip.timer_win, TIP_TICK_MS);
    if (g_tip.timer == XVT_TIMER_ERROR) {
        xvt_vobj_destroy(g_tip.timer_win);
        reset_state();
        return false;
    }
    // Moves outside the window still arrive to take the tooltip away.
    if (!xvt_win_get_trapped()) {
        // Taken only when nobody holds the pointer, and noted, so that tip_hide releases no
        // capture but this one.
        xvt_win_trap_pointer(win);
        g_tip.trapped = 1;
    }
    return true;
}

// The item under the pointer changed: the timer starts anew.
void follow(int32_t item)
{
    if (item != g_tip.item) {
        g_tip.item = item;
        g_tip.rest_ms = 0;
        g_tip.shown = 0;
        remove_box();
        g_tip.drawn_item = -1;
    }
    // After a change shown is 0, so this draws nothing until the timer has run out.
    tip_draw();
}

void track(WINDOW win, PropPanel* p, PNT where)
{
    if (!window_has_focus(win)) return;
    if (!g_tip.timer_win && !start_timer(win)) return;
    // Panel items are numbered by index and tool cells by their top edge. Dropping the old number
    // on the way from one to the other keeps an equal number from passing for the same item.
    if (g_tip.cell_win) g_tip.item = -1;
    g_tip.panel = p;
    g_tip.cell_win = NULL_WIN;
    follow(panel_item_at_point(p, where));
}

// A cell of the tool strip: its row stands for the item.
void track_cell(WINDOW win, const RCT& cell, const char* name)
{
    if (!window_has_focus(win)) return;
    if (!g_tip.timer_win && !start_timer(win)) return;
    if (!g_tip.cell_win) g_tip.item = -1;
    g_tip.panel = nullptr;
    g_tip.cell_win = win;
    g_tip.cell = cell;
    std::snprintf(g_tip.cell_text, sizeof g_tip.cell_text, "%s", name);
    follow(cell.top);
}

}  // namespace

int tip_init()
{
    // Releases the font and timer of an earlier call, so tip_init may be called again.
    tip_exit();
    long width = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
    g_tip.font = xvt_font_create_family("courier", width < 799 ? 7 : 8, XVT_FS_NONE);
    g_tip.text_height = 0;
    g_tip.text_offset = 0;
    g_tip.button_held = 0;
    reset_state();
    return 0;
}

int tip_exit()
{
    tip_hide();
    if (g_tip.font) xvt_font_destroy(g_tip.font);
    g_tip.font = nullptr;
    return 0;
}

void tip_hide()
{
    // The box is restored while its state still stands, the timer goes before the window it
    // reports to, and reset_state comes after both because it clears their handles.
    g_tip.item = -1;
    remove_box();
    g_tip.drawn_item = -1;
    if (g_tip.timer) xvt_timer_destroy(g_tip.timer);
    g_tip.timer = 0;
    if (g_tip.timer_win && xvt_vobj_is_valid(g_tip.timer_win)) xvt_vobj_destroy(g_tip.timer_win);
    reset_state();
    if (g_tip.trapped) {
        g_tip.trapped = 0;
        // A button press of a panel keeps its own capture.
        bool pressing = false;
        for (PropPanel* p = panel_list_first(); p; p = p->next) pressing = pressing || (p->flags & PANEL_TRACKING);
        if (!pressing) xvt_win_release_pointer();
    }
}

void tip_event(WINDOW win, EVENT* ep)
{
    if (!ep) return;
    switch (ep->type) {
    case E_MOUSE_DOWN:
        if (panel_at_point(win, ep->v.mouse.where)) {
            // Keeps moves from starting a tooltip until the button is released.
            g_tip.button_held = 1;
            tip_hide();
        } else if (g_tip.cell_win) {
            tip_hide();
        }
        break;
    case E_MOUSE_UP:
        // With no item the next move counts as a change, so the full second starts again after a
        // click.
        g_tip.item = -1;
        g_tip.button_held = 0;
        break;
    case E_MOUSE_MOVE: {
        RCT cell{};
        char name[64];
        const DocContext* doc = docwin_context_of(win);
        // A panel goes before the tool strip. Over neither, the tooltip is hidden, but only when a
        // timer or a box exists.
        if (PropPanel* p = panel_at_point(win, ep->v.mouse.where)) {
            g_tip.panel = p;
            if (!g_tip.button_held) track(win, p, ep->v.mouse.where);
        } else if (!g_tip.button_held && tool_tip_at(doc, win, ep->v.mouse.where, &cell, name, sizeof name)) {
            track_cell(win, cell, name);
        } else if (g_tip.timer_win || g_tip.drawn) {
            tip_hide();
        }
        break;
    }
    default:
        break;
    }
}

const TipState& tip_state()
{
    return g_tip;
}
