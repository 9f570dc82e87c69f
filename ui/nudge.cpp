/*
 * Moves, aligns and mirrors the selected objects of a document window. Keys run through
 * view_nudge_event to view_nudge_key, which gathers an offset in drag_state and shows it as
 * preview frames; the objects stay put until Enter commits the offset as a move, or as a copy with
 * Control. An unrelated key, or another event except a mouse move, drops what is pending. g_nudge
 * carries the pending flag, mode cycles, baseline index and double-press timer from key to key.
 * The alignment and mirror commands go round all this and change the objects at once inside an
 * undo bracket.
 */
#include "ui/nudge.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/objcmd.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "docfile/doclayout.h"
#include "geometry/pool.h"
#include "render/vcache.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/guide.h"
#include "ui/viewdrag.h"
#include "ui/viewlayout.h"
#include "ui/viewtrack.h"

#include <cctype>
#include <cmath>

namespace {

constexpr double NUDGE_STEP = 1.0;
constexpr double NUDGE_CONTROL = 10.0;
constexpr long NUDGE_DOUBLE_MS = 500;
constexpr intptr_t ACT_ALIGN = 8;
constexpr intptr_t ACT_MIRROR = 10;
constexpr UndoRecFlags ALIGN_UNDO_FLAGS = 9;

enum : int32_t {
    ALIGN_CENTRE_X = 73,
    ALIGN_TOP = 75,
    ALIGN_CENTRE_Y = 76,
    ALIGN_LEFT = 72,
    ALIGN_CENTRE = 78,
    ALIGN_RIGHT = 74,
    ALIGN_SET_MARGINS = 93,
    ALIGN_BOTTOM = 77,
    ALIGN_RESET_MARGINS = 95,
};

struct NudgeState {
    // Nonzero while preview frames are on the screen; drag_state then holds the offset they were
    // drawn with.
    int16_t pending;
    int16_t step;
    // The last alignment mode used across and up, 0 before the first. H and V go on from here, so
    // H after L (mode 2) centres (mode 3).
    int32_t cycle_h, cycle_v;
    int32_t baseline;
    // -1 while no timer runs, which is also how a digit is known to be a first press.
    long timer;
};

NudgeState g_nudge = {0, 0, 0, 0, -1, -1};

// The cycles and the baseline index stay, so H after a commit goes on to the next mode; reset_all
// starts those over too.
void reset_offset()
{
    drag_state.nudge_x = drag_state.nudge_y = 0;
    drag_state.move_h = drag_state.move_v = 0;
}

void reset_all()
{
    reset_offset();
    g_nudge.cycle_h = g_nudge.cycle_v = 0;
    g_nudge.baseline = -1;
}

void timer_proc(long id, void*)
{
    if (id == g_nudge.timer) nudge_timer_stop();
}

// The alignment letters: the mode each sets across or up (1 outside the
// first margin, 2 inside it, 3 centred, 4 inside the second margin, 5
// outside it), CYCLE for the next mode on each press, BASELINE for the next
// text baseline.
constexpr int CYCLE = -1;
constexpr int BASELINE = -2;
struct AlignKey {
    char letter;
    bool vertical;
    int mode;
};
constexpr AlignKey align_keys[] = {
    {'S', false, 1}, {'L', false, 2}, {'R', false, 4}, {'E', false, 5},    {'H', false, CYCLE},
    {'O', true, 1},  {'T', true, 2},  {'U', true, 5},  {'V', true, CYCLE}, {'B', true, BASELINE},
};

// The row of an alignment letter (either case), or null.
const AlignKey* alignment_key(int ch)
{
    // Codes beyond ASCII, such as the keypad's, must not reach toupper, which is defined only for
    // unsigned char values and EOF.
    if (ch < 0 || ch >= 128) return nullptr;
    for (const AlignKey& k : align_keys)
        if (k.letter == std::toupper(ch)) return &k;
    return nullptr;
}

// The digit 1 to 9 of a key (keypad codes 319 to 327 too), else 0.
int digit_of(int ch)
{
    if (ch >= '1' && ch <= '9') return ch - '0';
    if (ch >= 319 && ch <= 327) return ch - 318;
    return 0;
}

struct Margins {
    double L, R, B, T;
};

Margins margins_of(const DocContext* doc)
{
    // The document stores margins as distances from the page edges; here they become page
    // coordinates. A page 210 wide with a right margin of 30 gives R = 180.
    return Margins{doc->margin_left, doc->page_width - doc->margin_right, doc->margin_bottom,
                   doc->page_height - doc->margin_top};
}

// The offset of alignment mode (1 to 5, see align_keys) along one axis:
// the margins from low to high, the selection's span from low to high;
// across, the first margin is the low one (left), up the high one (top).
// Any other mode keeps start.
double align_offset(int mode, double m_low, double m_high, double s_low, double s_high, bool high_first,
                    double start)
{
    // Swapping near and far along with the margins lets one switch serve both axes. Across, with
    // margins at 20 and 190 and a selection from 50 to 80, modes 1 to 5 give -60, -30, 40, 110 and
    // 140.
    const double m_first = high_first ? m_high : m_low, m_second = high_first ? m_low : m_high;
    const double s_near = high_first ? s_high : s_low, s_far = high_first ? s_low : s_high;
    switch (mode) {
    case 1:
        return m_first - s_far;
    case 2:
        return m_first - s_near;
    case 3:
        return ((m_high - m_low) - (s_high - s_low)) / 2 + m_low - s_low;
    case 4:
        return m_second - s_far;
    case 5:
        return m_second - s_near;
    default:
        return start;
    }
}

// Runs 1, 2, 3, 4, 5 and back to 1; the 0 of a fresh state does not come round again.
int next_cycle(int32_t* counter)
{
    *counter = *counter % 5 + 1;
    return *counter;
}

// The modes of a digit: single and double press (keypad layout).
void digit_modes(int digit, bool twice, int* h, int* v)
{
    // The columns are the mode across, then up; 0 leaves that axis alone. Digit 7 gives {2, 2},
    // inside the left and top margins, and pressed twice {1, 1}, outside both.
    static const int single[10][2] = {{0, 0}, {2, 4}, {0, 4}, {4, 4}, {2, 0}, {3, 3}, {4, 0}, {2, 2}, {0, 2}, {4, 2}};
    static const int dbl[10][2] = {{0, 0}, {1, 5}, {0, 5}, {5, 5}, {1, 0}, {0, 3}, {5, 0}, {1, 1}, {0, 1}, {5, 1}};
    *h = (twice ? dbl : single)[digit][0];
    *v = (twice ? dbl : single)[digit][1];
}

// The vertical offset of B: onto the next text baseline of the selection,
// or the bottom alignment without baselines.
bool baseline_offset(DocContext* doc, const Margins& m, double* dy)
{
    PointPool* lines = pool_new(1);
    if (!lines) return false;
    obj_collect_baselines(doc, lines);
    const int n = pool_point_count(lines);
    if (n > 0) {
        // Starting from -1, three baselines give 0, 1, 2, 0; the modulo also brings an index left
        // by a selection with more baselines back into range. The target is the last point in
        // scratch_pool if there is one, else the bottom margin.
        g_nudge.baseline = (g_nudge.baseline + 1) % n;
        double ref = m.B;
        if (doc->scratch_pool && pool_point_count(doc->scratch_pool) > 0)
            ref = pool_points(doc->scratch_pool)[pool_point_count(doc->scratch_pool) - 1].y;
        *dy = ref - pool_points(lines)[g_nudge.baseline].y;
    }
    pool_free(lines);
    // On false *dy is untouched, and the caller falls back to mode 4.
    return n > 0;
}

// Showing and erasing make the same call, so move_h and move_v must not change between the two.
void draw_preview_frames(DocContext* doc)
{
    view_clip_client(doc, 1);
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (sel_is_selected(doc, o)) obj_draw_frame(doc, o, drag_state.move_h, drag_state.move_v, 1, 0);
    view_clip_client(doc, 0);
}

int16_t commit(DocContext* doc, bool control)
{
    if (!g_nudge.pending) return 0;
    // Must come before reset_offset, because the frames are erased at the offset still held in
    // drag_state.
    view_nudge_preview(doc, 0);
    const double dx = drag_state.nudge_x, dy = drag_state.nudge_y;
    if (control)
        obj_copy_array(doc, nullptr, 1, 1, dx, dy, 0, 1);
    else
        view_move_selection(doc, dy, dx, 0, g_nudge.step);
    reset_offset();
    if (doc->view_flags & VIEW_STATUS) view_update_status(doc);
    return 1;
}

double snapped(double v)
{
    return std::round(v / NUDGE_STEP) * NUDGE_STEP;
}

void show_offset(DocContext* doc)
{
    const DocObject* o = doc->current_object;
    const double ox = drag_state.nudge_x, oy = drag_state.nudge_y;
    // An axis without offset shows the exact position, a nudged one is rounded to a whole step: x
    // = 10.3 nudged by 1 shows 11, while measure[2] holds the plain offset 1.
    doc->measure[0] = ox != 0 ? snapped(o->x + ox) : o->x + ox;
    doc->measure[1] = oy != 0 ? snapped(o->y + oy) : o->y + oy;
    doc->measure[2] = ox;
    doc->measure[3] = oy;
    if (doc->view_flags & VIEW_STATUS) view_update_status(doc);
}

int16_t apply_offset(DocContext* doc, double dx, double dy, bool control)
{
    // An alignment key whose selection is already in place arrives here with no offset and nothing
    // pending: the key counts as taken, but no preview starts.
    if (dx == 0 && dy == 0 && !g_nudge.pending) return 1;
    if (g_nudge.pending) {
        view_nudge_preview(doc, 0);
    } else {
        // The alignment keys have set their offset from 0 already.
        doc->interaction = IA_NUDGE;
    }
    if (control) {
        dx *= NUDGE_CONTROL;
        dy *= NUDGE_CONTROL;
    }
    drag_state.nudge_x += dx * NUDGE_STEP;
    drag_state.nudge_y += dy * NUDGE_STEP;
    drag_state.move_h = int16_t(drag_state.nudge_x * doc->view.scale_x);
    // Page y grows upwards and screen y downwards, hence the minus: an offset of 3 at a scale of 4
    // gives -12.
    drag_state.move_v = int16_t(-drag_state.nudge_y * doc->view.scale_y);
    view_nudge_preview(doc, 1);
    // Needed again when frames were pending, since erasing them has set IA_NONE.
    doc->interaction = IA_NUDGE;
    show_offset(doc);
    return 1;
}

// The order matters: the handles are drawn from the old points and old_rect is saved before
// obj_recompute replaces them, and the message goes out last, so that receivers find the object in
// its new place.
void place_object(DocContext* doc, DocObject* o, double x, double y)
{
    int16_t old_rect[4];
    for (int i = 0; i < 4; ++i) old_rect[i] = o->screen_rect[i];
    sel_draw_handles(doc, o, o->handles);
    o->x = x;
    o->y = y;
    obj_recompute(doc, o);
    docwin_invalidate_rect(doc, old_rect);
    vcache_scroll(doc, o, o->screen_rect[1] - old_rect[1], o->screen_rect[0] - old_rect[0]);
    obj_invalidate(doc, o, 0);
    obj_broadcast(OBJ_MSG_MOVED, doc, o);
}

void set_margins_from_selection(DocContext* doc)
{
    DRect box{};
    if (!obj_selection_bbox(doc, &box) || box.right <= box.left || box.top <= box.bottom) return;
    doc->margin_left = box.left;
    doc->margin_right = doc->page_width - box.right;
    doc->margin_bottom = box.bottom;
    doc->margin_top = doc->page_height - box.top;
    if (doc->scratch_pool) {
        // These baselines become the reference that baseline_offset aligns later selections to.
        pool_clear(doc->scratch_pool);
        obj_collect_baselines(doc, doc->scratch_pool);
    }
    guide_move_margin_guides(doc, box.top, box.left, box.bottom, box.right, 1);
    view_invalidate(doc, 1);
}

}  // namespace

// ---------------------------------------------------------------- timer

void nudge_timer_start()
{
    nudge_timer_stop();
    g_nudge.timer = xvt_timer_create_proc(NUDGE_DOUBLE_MS, timer_proc, nullptr);
}

void nudge_timer_stop()
{
    if (g_nudge.timer != -1) xvt_timer_destroy(g_nudge.timer);
    g_nudge.timer = -1;
}

// ---------------------------------------------------------------- keys

int16_t view_nudge_preview(DocContext* doc, int16_t on)
{
    // Tests pending before it is overwritten, so erasing with nothing shown draws nothing. Turning
    // it on twice would draw twice, so a caller that changes the offset turns it off first.
    if (doc && doc->window && (on || g_nudge.pending)) draw_preview_frames(doc);
    g_nudge.pending = on;
    if (!on && doc) doc->interaction = IA_NONE;
    return on;
}

// Starts from the pending offset, so an axis the key does not name keeps it: L and then T gives
// both. The box is that of the unmoved selection, so the result replaces the pending offset and is
// not added to it.
int view_align_key_offset(DocContext* doc, double* dx, double* dy, const EVENT* ep)
{
    *dx = g_nudge.pending ? drag_state.nudge_x : 0;
    *dy = g_nudge.pending ? drag_state.nudge_y : 0;
    DRect s{};
    if (!ep || ep->type != E_CHAR || !doc->current_object || !obj_selection_bbox(doc, &s)) return 0;
    if (s.right < s.left || s.top < s.bottom) return 0;
    const Margins m = margins_of(doc);
    int h = 0, v = 0;
    const int ch = ep->v.chr.ch;
    if (const int digit = digit_of(ch)) {
        // The running timer alone makes a digit a double press, so view_nudge_key must call this
        // before it starts the timer.
        digit_modes(digit, g_nudge.timer != -1, &h, &v);
    } else if (const AlignKey* k = alignment_key(ch)) {
        int32_t& cycle = k->vertical ? g_nudge.cycle_v : g_nudge.cycle_h;
        // The other axis stays at mode 0. So does this one when B finds a baseline, and the dy
        // that baseline_offset wrote then passes through align_offset as its start value.
        int& mode = k->vertical ? v : h;
        if (k->mode == CYCLE)
            mode = next_cycle(&cycle);
        else if (k->mode != BASELINE)
            mode = cycle = k->mode;
        else if (!baseline_offset(doc, m, dy))
            mode = cycle = 4;
    }
    *dx = align_offset(h, m.L, m.R, s.left, s.right, false, *dx);
    *dy = align_offset(v, m.B, m.T, s.bottom, s.top, true, *dy);
    return 0;
}

int16_t view_nudge_key(DocContext* doc, EVENT* ep)
{
    const int ch = ep->v.chr.ch;
    bool control = ep->v.chr.control;
    double dx = 0, dy = 0;
    switch (ch) {
    case K_UP: dy = 1; g_nudge.step = 1; break;
    case K_DOWN: dy = -1; g_nudge.step = 1; break;
    case K_RIGHT: dx = 1; g_nudge.step = 1; break;
    case K_LEFT: dx = -1; g_nudge.step = 1; break;
    case K_WLEFT: control = true, dx = -1, g_nudge.step = 1; break;
    case K_WRIGHT: control = true, dx = 1, g_nudge.step = 1; break;
    case 10:
    case 13:
        return commit(doc, control);
    default: {
        const int digit = digit_of(ch);
        if (!digit && !alignment_key(ch)) {
            if (g_nudge.pending) view_nudge_preview(doc, 0);
            reset_all();
            return 0;
        }
        view_align_key_offset(doc, &dx, &dy, ep);
        if (digit && g_nudge.timer == -1) nudge_timer_start();
        // The alignment replaces the offset gathered so far.
        if (g_nudge.pending) view_nudge_preview(doc, 0);
        reset_offset();
        g_nudge.step = 0;
        // No Control here: dx and dy are exact distances to a margin, which the factor of 10 would
        // overshoot.
        return apply_offset(doc, dx, dy, false);
    }
    }
    return apply_offset(doc, dx, dy, control);
}

int16_t view_nudge_event(DocContext* doc, EVENT* ep)
{
    if (!doc || !ep || ep->type == E_MOUSE_MOVE || !doc->current_object || (doc->kind & WINKIND_POINT_EDIT))
        return 0;
    if (ep->type == E_CHAR) return view_nudge_key(doc, ep);
    if (g_nudge.pending) {
        view_nudge_preview(doc, 0);
        reset_all();
    }
    return 0;
}

// ---------------------------------------------------------------- alignment

void view_align_selection(DocContext* doc, int32_t code)
{
    if (!doc || code == -1) return;
    if (code == ALIGN_SET_MARGINS) {
        set_margins_from_selection(doc);
        return;
    }
    if (code == ALIGN_RESET_MARGINS) {
        doc_layout_reset_margins(doc);
        view_invalidate(doc, 1);
    }
    if (!doc->current_object) return;
    undo_begin_objects(doc, nullptr, ALIGN_UNDO_FLAGS, ACT_ALIGN);
    Margins m = margins_of(doc);
    // With Control the current object's box takes the place of the margins. It is copied, so
    // moving that object in the loop does not shift the target for the rest of the chain.
    if (doc->control_down) {
        const DRect& b = doc->current_object->bbox;
        m = Margins{b.left, b.right, b.bottom, b.top};
    }
    const double W = m.R - m.L, H = m.T - m.B;
    for (DocObject* o = doc->current_object; o && code != ALIGN_RESET_MARGINS; o = o->chain_next) {
        const DRect b = o->bbox;
        double x = o->x, y = o->y;
        if (code == ALIGN_LEFT) x = m.L - (b.left - o->x);
        // b.left - o->x is how far the box starts from the object's own point; taking it off turns
        // a box position into an object position. With R = 190, a box from 50 to 80 and x = 52
        // this gives 190 - 30 + 2 = 162, and the box ends at 190.
        if (code == ALIGN_RIGHT) x = m.R - (b.right - b.left) - (b.left - o->x);
        if (code == ALIGN_TOP) y = m.T - (b.top - b.bottom) - (b.bottom - o->y);
        if (code == ALIGN_BOTTOM) {
            y = m.B - (b.bottom - o->y);
            if (o->type == OBJ_TEXT && (o->vref == 1 || o->vref == 2)) y = m.B;
        }
        // Separate tests instead of an else chain, because ALIGN_CENTRE has to set both x and y.
        if (code == ALIGN_CENTRE_X || code == ALIGN_CENTRE) x = m.L + (W - (b.right - b.left)) / 2 - (b.left - o->x);
        if (code == ALIGN_CENTRE_Y || code == ALIGN_CENTRE) y = (H - (b.top - b.bottom)) / 2 + m.B - (b.bottom - o->y);
        place_object(doc, o, x, y);
    }
    undo_end_objects(doc, nullptr);
    docwin_set_modified(doc, 1);
}

void view_mirror_selection(DocContext* doc, int32_t code)
{
    if (!doc || code < 85 || code > 88 || !doc->current_object) return;
    const int16_t first = (code == 86 || code == 88) ? 1 : 0;
    const int16_t second = (code == 87 || code == 88) ? 1 : 0;
    undo_begin_objects(doc, nullptr, ALIGN_UNDO_FLAGS, ACT_MIRROR);
    for (DocObject* o = doc->current_object; o; o = o->chain_next) {
        if (o->opmask & OPM_MIRROR) continue;
        // The flags are set to a state and not toggled, so repeating a code finds them equal and
        // leaves the contour as it is.
        if (o->mirror_x != first || o->mirror_y != second) {
            o->mirror_x = first;
            o->mirror_y = second;
            o->contour_dirty = 1;
            docwin_invalidate_rect(doc, o->screen_rect);
        }
        obj_calc_handles(doc, o, o->frame, o->handles);
        obj_calc_bbox(doc, o);
        obj_invalidate(doc, o, 1);
    }
    undo_end_objects(doc, nullptr);
    docwin_set_modified(doc, 1);
    bus_broadcast(OBJ_MSG_CHANGED, nullptr, 0);
}
