// The progress window.
#include "core/progress.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/viewframe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// Made by dlg_progress_open() and freed by dlg_progress_close(), also when a module shows the
// progress. Without it progress_event() and dlg_progress_update() draw nothing.
struct ProgressState {
    RCT saved;  // the window's rectangle grown by 8
    WINDOW cancel = NULL_WIN;
    WINDOW parent = NULL_WIN;
    // Inside of the bar without its frame, in client coordinates: the layout in
    // dlg_progress_open() gives 15 to 265 across and 72 to 88 down.
    RCT bar;
    int32_t title_y = 0, text_y = 0;
    // -1 while no timer runs; draw() starts and stops it as the total becomes unknown or known.
    long timer = -1;
    // Colour of the leftmost stripe at the next tick: 0 background, 1 dark.
    int16_t phase = 0;
};

namespace {

constexpr int CANCEL_CTL = 128;
constexpr int STR_CANCEL = 2106;
constexpr long ANIMATION_MS = 500;
constexpr int BAR_LEFT = 15, BAR_WIDTH = 250;
// The size of the program's 12-point font, which the layout follows.
constexpr int FONT_SIZE = 12;
constexpr int PERCENT_FONT_SIZE = 8;
const char* const FONT_FAMILY = "courier";

const CBRUSH k_background{PAT_SOLID, COLOR_BTNFACE};
const CBRUSH k_filled{PAT_SOLID, COLOR_DKGRAY};
const CPEN k_no_pen{0, PAT_HOLLOW, P_SOLID, COLOR_BLACK};

// Takes left before top, whereas RCT holds top before left. The hollow pen keeps a border off the
// rectangle. Pen, brush and mode stay changed afterwards, so draw() saves and restores the tools
// around its fills.
void fill(WINDOW win, const CBRUSH& brush, short left, short top, short right, short bottom)
{
    xvt_dwin_set_cpen(win, &k_no_pen);
    xvt_dwin_set_cbrush(win, &brush);
    xvt_dwin_set_draw_mode(win, M_COPY);
    RCT r{top, left, bottom, right};
    xvt_dwin_draw_rect(win, &r);
}

// Swapping the colours at each tick makes the pattern seem to move. A bar 250 wide gives stripes
// of 12, so 21 of them, the last cut to 10 by the bar's right edge.
void animation_step(ProgressWindow* rec)
{
    ProgressState* st = rec->state;
    WINDOW win = rec->window;
    bool dark = st->phase != 0;
    st->phase = st->phase ? 0 : 1;
    const RCT& b = st->bar;
    int stripe = (b.right - b.left) / 20;
    // A bar narrower than 20 would give a step of 0 and a loop without end.
    if (stripe <= 0) return;
    for (int x = b.left; x < b.right; x += stripe, dark = !dark)
        fill(win, dark ? k_filled : k_background, (short)x, b.top, (short)std::min<int>(x + stripe, b.right), b.bottom);
}

// Paints title, text and frame on a full redraw, otherwise little more than the bar. It runs both
// from the work's updates and from the window's own events, and clears redraw_all at the end.
void draw(ProgressWindow* rec)
{
    ProgressState* st = rec->state;
    WINDOW win = rec->window;
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    bool redraw_all = rec->redraw_all != 0;
    if (redraw_all) {
        RCT client;
        xvt_vobj_get_client_rect(win, &client);
        fill(win, k_background, client.left, client.top, client.right, client.bottom);
        xvt_dwin_set_fore_color(win, COLOR_BLACK);
        if (rec->title[0]) {
            XVT_FNTID f = xvt_font_create_family(FONT_FAMILY, FONT_SIZE, XVT_FS_BOLD);
            xvt_dwin_set_font(win, f);
            // The length is bounded by the array, since a title may fill it without a terminating
            // zero.
            xvt_dwin_draw_text(win, 25, st->title_y, rec->title, (int)strnlen(rec->title, sizeof rec->title));
            xvt_font_destroy(f);
        }
        if (rec->text[0]) {
            XVT_FNTID f = xvt_font_create_family(FONT_FAMILY, 10, XVT_FS_NONE);
            xvt_dwin_set_font(win, f);
            xvt_dwin_draw_text(win, 25, st->text_y, rec->text, (int)strnlen(rec->text, sizeof rec->text));
            xvt_font_destroy(f);
        }
    }
    if (redraw_all || rec->percent == 0) {
        RCT frame = st->bar;
        xvt_rect_inflate(&frame, 2, 2);
        view_draw_frame(win, frame, 0, 1, 1, 0, 0);
    }
    // Tested before the clamp below, which would turn PROGRESS_UNKNOWN into 100. The stripes
    // themselves come with the timer's ticks, the first after half a second.
    if (rec->percent == PROGRESS_UNKNOWN) {
        if (st->timer == -1) st->timer = xvt_timer_create(win, ANIMATION_MS);
    } else {
        if (st->timer != -1) {
            xvt_timer_destroy(st->timer);
            st->timer = -1;
        }
        rec->percent = std::clamp(rec->percent, 0, 100);
        const RCT& b = st->bar;
        // At 50 percent the filled part ends at 15 + 50 * 250 / 100 = 140. The background is then
        // painted from 139 to 265 and the dark part from 15 to 140, which together also wipe out
        // the previous label.
        short filled = (short)(b.left + rec->percent * BAR_WIDTH / 100);
        if (rec->percent > 0)
            fill(win, k_background, (short)(filled - 1), b.top, (short)(b.left + BAR_WIDTH), b.bottom);
        fill(win, k_filled, b.left, b.top, filled, b.bottom);
        char label[16];
        snprintf(label, sizeof label, "%d %%", rec->percent);
        XVT_FNTID f = xvt_font_create_family(FONT_FAMILY, PERCENT_FONT_SIZE, XVT_FS_NONE);
        xvt_dwin_set_font(win, f);
        int width = xvt_dwin_get_text_width(win, label, -1);
        xvt_dwin_set_fore_color(win, COLOR_WHITE);
        xvt_dwin_draw_text(win, b.left + (BAR_WIDTH - width) / 2, (b.top + b.bottom + PERCENT_FONT_SIZE) / 2, label,
                           -1);
        xvt_font_destroy(f);
    }
    if (xvt_vobj_is_valid(win)) xvt_dwin_set_draw_ctools(win, &saved);
    // Lets a click on the cancel button reach progress_event() while the work keeps the thread
    // busy. A full redraw skips this, so painting from within an event handler does not start
    // handling further events.
    if (!redraw_all) xvt_app_process_pending_events();
    rec->redraw_all = 0;
}

void (*g_closed)(ProgressWindow* rec) = nullptr;

long progress_event(WINDOW win, EVENT* ev)
{
    ProgressWindow* rec = reinterpret_cast<ProgressWindow*>(xvt_vobj_get_data(win));
    // The record arrives as the window's data, but its window field is set after xvt_win_create()
    // returns, so events sent during creation stop here.
    if (!rec || rec->window != win || !rec->state) return 0;  // still being built
    switch (ev->type) {
    case E_UPDATE:
        rec->redraw_all = 1;
        draw(rec);
        break;
    case E_FOCUS:
        if (!ev->v.active) {
            rec->redraw_all = 1;
            draw(rec);
        }
        break;
    case E_CONTROL:
        // Just a mark: the window stays open, and the work learns of it when dlg_progress_update()
        // returns 0.
        if (ev->v.ctl.id == CANCEL_CTL && rec->with_cancel) rec->cancelled = 1;
        break;
    case E_TIMER:
        // Once draw() is back to a percentage the stored timer is -1, so a late tick cannot paint
        // stripes over it.
        if (ev->v.timer.id == rec->state->timer) animation_step(rec);
        break;
    case E_CLOSE:
        // The window stays as long as its work runs; the user hears why.
        if (g_closed)
            g_closed(rec);
        else
            xvt_scr_beep();
        break;
    default:
        break;
    }
    return 0;
}

void free_state(ProgressWindow* rec)
{
    delete rec->state;
    rec->state = nullptr;
}

}  // namespace

// The record must be zeroed or come from an earlier use, because its old state is deleted here.
// Title and text are kept, so the caller fills them in beforehand.
int dlg_progress_open(ProgressWindow* rec, int with_cancel)
{
    if (!rec) return 0;
    rec->cancelled = 0;
    rec->percent = 0;
    rec->redraw_all = 1;
    rec->with_cancel = with_cancel ? 1 : 0;
    rec->taken_over = 0;
    rec->window = NULL_WIN;
    delete rec->state;
    rec->state = new (std::nothrow) ProgressState;
    if (!rec->state) return 0;
    // Asked after the fields are reset, so that a module finds a fresh record. When it accepts, no
    // window is created here.
    if (bus_broadcast(PROGRESS_MSG_OPEN, rec, 0) == 1) {
        rec->taken_over = 1;
        return 1;
    }
    ProgressState* st = rec->state;
    int line = FONT_SIZE * 3 / 2;
    st->title_y = line * 3 / 2;
    st->text_y = st->title_y + line;
    short bar_top = (short)(line * 3 / 2 + st->text_y);
    st->bar = RCT{bar_top, BAR_LEFT, (short)(bar_top + 16), BAR_LEFT + BAR_WIDTH};
    // A bottom edge on the screen, not a height: the window starts at 100, so 88 + 115 = 203
    // leaves 15 below the bar. The cancel button adds 35, its 20 of height and another 15 below
    // it.
    short bottom = (short)(st->bar.bottom + 115 + (rec->with_cancel ? 35 : 0));
    xvt_app_process_pending_events();
    WINDOW focus = xvt_scr_get_focus_vobj();
    // Only a document window becomes the parent; otherwise the screen does, and the window is made
    // 25 taller.
    st->parent = focus && xvt_vobj_get_type(focus) == W_DOC ? focus : NULL_WIN;
    if (!st->parent) bottom = (short)(bottom + 25);
    RCT r{100, 100, bottom, 380};
    st->saved = r;
    xvt_rect_inflate(&st->saved, 8, 8);
    WINDOW screen = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW));
    // Built invisible, shown once its contents are there; named as its
    // first line (a module's record need not end its title).
    const std::string title(rec->title, strnlen(rec->title, sizeof rec->title));
    WINDOW win = xvt_win_create(W_PLAIN, &r, title.c_str(), 0, st->parent ? st->parent : screen, WSF_INVISIBLE, EM_ALL,
                                progress_event, reinterpret_cast<long>(rec));
    // With window left null, later updates return 0, the same answer as after a cancel, and
    // closing does nothing.
    if (!win) {
        free_state(rec);
        return 0;
    }
    rec->window = win;
    RCT client;
    xvt_vobj_get_client_rect(win, &client);
    fill(win, k_background, client.left, client.top, client.right, client.bottom);
    if (rec->with_cancel) {
        char text[256];
        sys_load_string(STR_CANCEL, text);
        short left = (short)((client.right - 80) / 2), top = (short)(st->bar.bottom + 15);
        RCT b{top, left, (short)(top + 20), (short)(left + 80)};
        st->cancel = xvt_ctl_create(WC_PUSHBUTTON, &b, text, win, 0, 0, CANCEL_CTL);
    }
    xvt_vobj_set_visible(win, true);
    return 0;
}

int dlg_progress_update(ProgressWindow* rec)
{
    if (!rec || !rec->window) return 0;
    if (rec->taken_over) {
        bus_broadcast(PROGRESS_MSG_UPDATE, rec, 0);
    } else {
        if (!rec->state || !xvt_vobj_is_valid(rec->window)) return 0;
        draw(rec);
    }
    // Read after drawing, so a cancel click handled during that drawing already counts in this
    // call.
    return rec->cancelled ? 0 : 1;
}

void dlg_progress_set_close_slot(void (*closed)(ProgressWindow* rec))
{
    g_closed = closed;
}

// Null empties the line, and longer text is cut to 253 characters. An own window repaints through
// E_UPDATE; a module's window is left to the module, which sees the text at the next update.
void dlg_progress_set_text(ProgressWindow* rec, const char* text)
{
    if (!rec) return;
    snprintf(rec->text, sizeof rec->text, "%s", text ? text : "");
    rec->redraw_all = 1;
    if (rec->window && !rec->taken_over) xvt_dwin_invalidate_rect(rec->window, nullptr);
}

void dlg_progress_close(ProgressWindow* rec)
{
    if (!rec || !rec->window) return;
    if (rec->taken_over) {
        // Window is not cleared on this path; the null state is what makes a second close return
        // early.
        rec->taken_over = 0;
        bus_broadcast(PROGRESS_MSG_CLOSE, rec, 0);
        free_state(rec);
        return;
    }
    ProgressState* st = rec->state;
    if (!st) return;  // closed already; the window is a module's
    if (st->timer != -1) xvt_timer_destroy(st->timer);
    xvt_vobj_destroy(st->cancel);
    xvt_vobj_destroy(rec->window);
    // Cleared before events are handled below, so that updates made meanwhile find no window.
    rec->window = NULL_WIN;
    // What lay under the window is painted again by the windows there.
    xvt_app_process_pending_events();
    // The parent may have gone while the work ran or in the events just handled. The state holding
    // it is therefore freed last.
    if (st->parent && xvt_vobj_is_valid(st->parent)) sys_activate_window(st->parent);
    free_state(rec);
}

namespace {
// Zeroed at start, so the first open finds a null state to delete.
ProgressWindow g_shared{};
char g_shared_text[sizeof g_shared.text];
}  // namespace

ProgressWindow* dlg_progress_shared()
{
    return &g_shared;
}

// A buffer apart from the record: its contents appear once they are passed to
// dlg_progress_set_text().
char* dlg_progress_shared_text()
{
    return g_shared_text;
}

int dlg_progress_shared_show(int32_t percent)
{
    if (!g_shared.window) return 0;
    g_shared.percent = percent;
    return dlg_progress_update(&g_shared);
}
