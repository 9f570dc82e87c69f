// The point editor's loop order tool.
#include "pointedit/digiorder.h"

#include "platform/toolkit/drawkeep.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/colour.h"
#include "document/doccontext.h"
#include "document/statusface.h"
#include "document/undo.h"
#include "document/waitcursor.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "platform/os/bytes.h"
#include "pointedit/digi.h"
#include "pointedit/digidraw.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"

namespace {

// The left half of a label shows the current number in white on blue, the right half the new
// number in blue on white.
constexpr COLOR LABEL_BLUE = 0x030000FF;
constexpr COLOR LABEL_WHITE = 0x0BFFFFFF;
constexpr long LABEL_POINTS = 10;

// A non-null pointer is the sign that the tool is current; the tool's functions test it before
// doing anything.
std::unique_ptr<LoopOrderState> order;
// The undo hook the tool replaced while it is current.
UndoHookFn saved_hook = nullptr;

DigiLoopTable* table()
{
    return digi_state() && digi_state()->object ? digi_table(digi_state()->object) : nullptr;
}

WINDOW win_of(DocContext* doc)
{
    return doc ? static_cast<WINDOW>(doc->window) : NULL_WIN;
}

// Without a table the count is 0, so number lists sized by it are simply empty.
int loop_count()
{
    return table() ? int(table()->count) : 0;
}

// Label boxes from the width of the widest number and the font's height.
void measure(DocContext* doc, LoopOrderState& st)
{
    char text[16];
    // One more than the loop count is measured, which leaves room for the largest number shown.
    // With 9 loops the text is "10", so each number gets a field of two digits.
    std::snprintf(text, sizeof text, "%d", loop_count() + 1);
    st.digits = int32_t(std::strlen(text));
    // These values serve when there is no window to measure in: 8 units per digit and a line
    // height of 13.
    int w = 8 * st.digits, leading = 0, ascent = 10, descent = 3;
    if (WINDOW win = win_of(doc)) {
        xvt_dwin_set_font(win, st.font);
        w = xvt_dwin_get_text_width(win, text, -1);
        xvt_dwin_get_font_metrics(win, &leading, &ascent, &descent);
    }
    const short h = short(ascent + descent + leading);
    // Negative values lie above and to the left of the loop's first point. With width 8 and height
    // 13 the own box runs from -20 to -5 vertically and from -10 to 11 horizontally. The new box
    // shares all edges but the left one, which is 1, so it covers the right half.
    st.own_box = RCT{short(-h - 7), short(-w - 2), -5, short(w + 3)};
    st.new_box = RCT{st.own_box.top, 1, -5, short(1 + w + 2)};
    st.own_text = PNT{short(-5 - descent), short(st.own_box.left + 2)};
    st.new_text = PNT{st.own_text.v, 2};
}

RCT offset(const RCT& r, PNT at)
{
    return RCT{short(r.top + at.v), short(r.left + at.h), short(r.bottom + at.v), short(r.right + at.h)};
}

// The screen position of the loop's first point; false when hidden.
bool anchor_of(DocContext* doc, int loop, PNT* at)
{
    // The caller must have checked the table and the loop index; neither is tested here.
    DigiLoopTable* t = table();
    if (!(t->loops[loop].flags & DLF_VISIBLE)) return false;
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, loop, &pts);
    // The point is converted while the loop is still locked, because pts is not to be used after
    // the release below.
    const bool ok = idx >= 0 && pts && t->loops[loop].count > 0 && digi_to_screen(doc, pts, at, 1, 0, 0);
    digi_release_loop(digi_state()->object, idx, 0);
    return ok;
}

void draw_label(DocContext* doc, WINDOW win, int loop)
{
    PNT at{};
    if (!anchor_of(doc, loop, &at)) return;
    const LoopOrderState& st = *order;
    DRAW_CTOOLS ct{};
    ct.pen = CPEN{1, PAT_SOLID, P_SOLID, LABEL_BLUE};
    ct.brush = CBRUSH{PAT_SOLID, LABEL_BLUE};
    ct.mode = M_COPY;
    xvt_dwin_set_draw_ctools(win, &ct);
    const RCT own = offset(st.own_box, at), fresh = offset(st.new_box, at);
    // The blue box spans both halves and must be drawn first; the white one then covers its right
    // half.
    xvt_dwin_draw_rect(win, &own);
    ct.brush.color = LABEL_WHITE;
    xvt_dwin_set_draw_ctools(win, &ct);
    xvt_dwin_draw_rect(win, &fresh);
    // A short line joins the loop's first point to the lower edge of the label, 5 units above it.
    xvt_dwin_draw_set_pos(win, at);
    xvt_dwin_draw_line(win, PNT{short(at.v - 5), at.h});
    xvt_dwin_set_font(win, st.font);
    char text[16];
    std::snprintf(text, sizeof text, "%*d", int(st.digits), loop + 1);
    xvt_dwin_set_fore_color(win, LABEL_WHITE);
    xvt_dwin_draw_text(win, at.h + st.own_text.h, at.v + st.own_text.v, text, -1);
    // A loop without a new number keeps an empty white half. The size test covers a table that has
    // more loops than the list has numbers.
    if (loop < int(st.numbers.size()) && st.numbers[size_t(loop)] >= 0) {
        std::snprintf(text, sizeof text, "%*d", int(st.digits), st.numbers[size_t(loop)] + 1);
        xvt_dwin_set_fore_color(win, LABEL_BLUE);
        xvt_dwin_draw_text(win, at.h + st.new_text.h, at.v + st.new_text.v, text, -1);
    }
}

// Every other undo while the tool is current: the tool's state ends
// before and begins again after it.
void order_hook(DocContext* doc, int32_t code, UndoEntry* entry)
{
    // digi_order_undo resets the tool itself, so its entries are left out here.
    if (entry && entry->restore == digi_order_undo) return;
    if (code == UNDO_HOOK_UNDO_BEFORE || code == UNDO_HOOK_REDO_BEFORE) {
        // Another command's undo can change the number of loops, which makes the given numbers
        // meaningless. They are dropped before it runs, and the reset afterwards sizes the list to
        // the new table.
        if (order) order->numbers.assign(size_t(loop_count()), -1), order->numbered = 0;
    } else if ((code == UNDO_HOOK_UNDO_AFTER || code == UNDO_HOOK_REDO_AFTER) && order) {
        digi_order_reset(doc);
    }
}

void write_numbers(DocContext* doc, const std::vector<int32_t>& v)
{
    ByteWriter w;
    // A number takes four bytes and -1 is stored as 0xFFFFFFFF; read_numbers turns it back.
    for (int32_t n : v) w.le32(uint32_t(n));
    if (!v.empty()) undo_write_raw(doc, w.data().data(), int32_t(w.data().size()));
}

bool read_numbers(DocContext* doc, std::vector<int32_t>* v, int n)
{
    // The size is compared in 64 bits so that a large n cannot overflow. A negative remainder
    // skips this comparison, and a short record is then caught by the length of the read. On
    // failure *v stays unchanged.
    if (n < 0 || (undo_read_left(doc) >= 0 && int64_t(n) * 4 > undo_read_left(doc))) return false;
    std::vector<uint8_t> b(size_t(n) * 4);
    if (n > 0 && undo_read_raw(doc, b.data(), int32_t(b.size())) != int32_t(b.size())) return false;
    v->resize(size_t(n));
    for (int i = 0; i < n; ++i)
        (*v)[size_t(i)] = int32_t(uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
                                  uint32_t(b[4 * i + 3]) << 24);
    return true;
}

// Loops of one colour that stand next to each other share a layer; a
// layer shared across a different colour is split off.
void relayer()
{
    DigiLoopTable* t = table();
    for (uint32_t i = 1; i < t->count; ++i) {
        DigiLoop& l = t->loops[i];
        PathLayer* prev = t->loops[i - 1].layer;
        if (!l.layer || !prev) continue;
        // Only the colour names are compared; equal names count as one colour.
        const bool same = std::strncmp(l.layer->colour.name, prev->colour.name, sizeof prev->colour.name) == 0;
        if (!same) {
            bool shared = false;
            // A layer needs splitting only if an earlier loop uses it too. For loops in red, blue,
            // red with the first and third on one layer, the third gets a fresh red layer, since
            // the blue one now stands between them.
            for (uint32_t k = 0; k < i && !shared; ++k) shared = t->loops[k].layer == l.layer;
            if (!shared) continue;
            PathLayer* fresh = layr_new(1);
            if (!fresh) continue;
            ColorSpec cs = l.layer->colour;
            layr_set_colour(fresh, &cs);
            PathLayer* old = l.layer;
            for (uint32_t k = i; k < t->count; ++k)
                if (t->loops[k].layer == old) t->loops[k].layer = fresh;
            // Later loops of the old layer keep sharing with this one only
            // when they stand next to it; the walk splits them again.
        } else if (l.layer != prev) {
            // The loop is about to leave its layer for its neighbour's. The old layer may be freed
            // only if no other loop in the table points to it.
            bool used = false;
            for (uint32_t k = 0; k < t->count && !used; ++k) used = k != i && t->loops[k].layer == l.layer;
            // A layer of the working container goes with the next flush.
            if (!used && cnta_find_layer(digi_state()->work, l.layer) != 0) layr_free(l.layer);
            l.layer = prev;
        }
    }
}

}  // namespace

LoopOrderState* digi_order_state()
{
    return order.get();
}

int16_t digi_order_begin(DocContext* doc)
{
    if (!doc || !table()) return 0;
    // A state left behind by a window that went while the tool was current.
    if (order && order->font) xvt_font_destroy(order->font);
    order.reset();
    try {
        order = std::make_unique<LoopOrderState>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    order->font = xvt_font_create_family("fixed", LABEL_POINTS, 0);
    digi_clear_point_selection(doc);
    // The previous hook is kept for digi_order_end to put back. Both functions test doc->undo, so
    // without an undo stack nothing is exchanged.
    if (doc->undo) saved_hook = undo_set_hook(doc, order_hook);
    digi_order_reset(doc);
    return 1;
}

void digi_order_end(DocContext* doc)
{
    // Ending a tool that never began must not touch the undo hook, since saved_hook would then
    // hold nothing to put back.
    if (!order) return;
    if (order->font) xvt_font_destroy(order->font);
    order.reset();
    if (doc && doc->undo) undo_set_hook(doc, saved_hook);
    saved_hook = nullptr;
    if (WINDOW win = win_of(doc)) {
        xvt_dwin_invalidate_rect(win, nullptr);
        xvt_dwin_update(win);
    }
}

void digi_order_reset(DocContext* doc)
{
    if (!order) return;
    order->numbers.assign(size_t(loop_count()), -1);
    order->numbered = 0;
    // The boxes are measured again because a changed loop count can change the number of digits.
    measure(doc, *order);
    digi_order_draw(doc, -1);
}

void digi_order_draw(DocContext* doc, int loop)
{
    WINDOW win = win_of(doc);
    if (!order || !table() || win == NULL_WIN) return;
    const XvtDrawKeep kept(win);
    kept.clip_within(doc->view.client_rect);
    // With -1 the loop runs over the whole table; otherwise it starts at the given loop and stops
    // after that one. An index past the end draws nothing.
    for (int i = loop < 0 ? 0 : loop; i < loop_count() && (loop < 0 || i == loop); ++i) draw_label(doc, win, i);
}

void digi_order_press(DocContext* doc)
{
    if (!order || !table()) return;
    const int loop = digi_hit_segment(doc);
    if (loop < 0 || loop >= int(order->numbers.size())) return;
    int32_t& n = order->numbers[size_t(loop)];
    if (n < 0) {
        // The numbers in use are always 0 to numbered - 1 without gaps, so the count is also the
        // next free number.
        n = order->numbered++;
        digi_order_draw(doc, loop);
        return;
    }
    // Higher numbers move down to close the gap. With 0, 1, 2 given, a press on the loop holding 1
    // turns 2 into 1 and leaves two numbered. n refers into this same list, so it may be cleared
    // only after the pass.
    for (int32_t& m : order->numbers)
        if (m > n) --m;
    n = -1;
    --order->numbered;
    if (WINDOW win = win_of(doc)) xvt_dwin_invalidate_rect(win, nullptr);
    digi_order_draw(doc, -1);
}

int digi_order_key(DocContext* doc, int key)
{
    if (!order || (key != K_ENTER && key != '\r')) return 0;
    digi_order_apply(doc);
    return 1;
}

void digi_order_command(DocContext* doc, int32_t id)
{
    if (!order || !table()) return;
    std::vector<int32_t>& nums = order->numbers;
    const int n = loop_count();
    switch (id) {
    case DIGI_ORDER_RESET:
        digi_order_reset(doc);
        return;
    case DIGI_ORDER_TO_END: {
        if (order->numbered == 0) return xvt_scr_beep();
        int32_t next = 0;
        // Numbered loops keep their order but move behind the others, which are counted up from 0.
        // For five loops with -1, 1, -1, 0, -1 the result is 0, 4, 1, 3, 2.
        for (int32_t& m : nums) m = m >= 0 ? m + (n - order->numbered) : next++;
        order->numbered = n;
        break;
    }
    case DIGI_ORDER_SWAP: {
        if (order->numbered != 2) return xvt_scr_beep();
        int a = -1, b = -1;
        // a and b become the two numbered loops in table order; which was pressed first does not
        // matter. With four loops and loops 1 and 3 chosen, the list becomes 0, 3, 2, 1.
        for (int i = 0; i < n; ++i)
            if (nums[size_t(i)] >= 0) (a < 0 ? a : b) = i;
        for (int i = 0; i < n; ++i) nums[size_t(i)] = i;
        nums[size_t(a)] = b;
        nums[size_t(b)] = a;
        order->numbered = n;
        break;
    }
    case DIGI_ORDER_REVERSE:
        // Numbers given by presses are overwritten: four loops get 3, 2, 1, 0.
        for (int i = 0; i < n; ++i) nums[size_t(i)] = n - i - 1;
        order->numbered = n;
        break;
    case DIGI_ORDER_APPLY:
    case DIGI_ORDER_APPLY_TOO:
        break;
    default:
        return;
    }
    digi_order_apply(doc);
}

void digi_order_apply(DocContext* doc)
{
    if (!order || !table() || !doc) return;
    DocWaitCursor wait(doc);
    // This list gives every loop its final position, as undo needs it: unnumbered loops follow the
    // numbered ones in their present order. With -1, -1, 0, -1 it becomes 1, 2, 0, 3.
    std::vector<int32_t> before = order->numbers;
    int32_t next = order->numbered;
    for (int32_t& m : before)
        if (m < 0) m = next++;
    undo_push(doc, DIGI_UNDO_ORDER, digi_order_undo);
    write_numbers(doc, before);
    // The mark separates the two halves of the record: undo seeks to part 0, redo to part 1.
    undo_mark(doc, 1);
    ByteWriter w;
    w.le32(uint32_t(order->numbered));
    undo_write_raw(doc, w.data().data(), int32_t(w.data().size()));
    write_numbers(doc, order->numbers);
    digi_reorder_loops(doc, order->numbers.data(), order->numbered);
    // The numbers refer to the old positions and are void once the loops have moved.
    digi_order_reset(doc);
    doc_set_modified(doc, 1);
    if (WINDOW win = win_of(doc)) xvt_dwin_invalidate_rect(win, nullptr);
}

int digi_reorder_loops(DocContext* doc, const int32_t* numbers, int count)
{
    DigiLoopTable* t = table();
    if (!doc || !t || !numbers) return 0;
    if (count == 0) {
        xvt_scr_beep();
        return 0;
    }
    // The caller's list must hold one number for each loop of the table, whatever count says. A
    // copy is taken because it is shuffled along with the loops.
    std::vector<int32_t> nums(numbers, numbers + t->count);
    // The highest number goes to the front first, so number 0 goes last and ends up foremost.
    // Loops A B C D with -1, 1, -1, 0 and count 2 become B A C D, then D B A C.
    for (int k = count - 1; k >= 0; --k) {
        int i = 0;
        while (i < int(t->count) && nums[size_t(i)] != k) ++i;
        // A number that no loop has is passed over, and a loop already in front needs no move.
        if (i >= int(t->count) || i == 0) continue;
        const DigiLoop rec = t->loops[i];
        std::memmove(&t->loops[1], &t->loops[0], sizeof(DigiLoop) * size_t(i));
        t->loops[0] = rec;
        // The numbers make the same move as the records, so index i keeps meaning the same loop in
        // both; -1 marks the moved one as done.
        nums.erase(nums.begin() + i);
        nums.insert(nums.begin(), -1);
        // The cache refers to loops by index and has to follow each move.
        digi_cache_rotate(digi_state()->object, i);
    }
    relayer();
    // All cached loops count as changed because their place in the order may differ, even where
    // their points do not; the flush then writes them.
    for (DigiLockEntry& e : t->cache) e.flags |= DCE_CHANGED;
    digi_flush_loops();
    // These indices were taken in the old order and would now point at other loops.
    digi_state()->cur_loop = digi_state()->cur_point = digi_state()->anchor_loop = digi_state()->anchor_point = -1;
    return 1;
}

int16_t digi_order_undo(DocContext* doc, UndoEntry*, int mode)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return 0;
    digi_clear_point_selection(doc);
    const int n = int(t->count);
    std::vector<int32_t> nums;
    int32_t count = n;
    if (mode == UNDO_MODE_UNDO) {
        undo_seek(doc, 0);
        std::vector<int32_t> moved;
        if (!read_numbers(doc, &moved, n)) {
            undo_read_fail(doc);
            return 0;
        }
        nums.assign(size_t(n), -1);
        for (int i = 0; i < n; ++i) {
            const int32_t p = moved[size_t(i)];
            if (p < 0 || p >= n) {
                undo_read_fail(doc);
                return 0;
            }
            // The loop recorded as i now stands at position p, so it is numbered i to return
            // there. A record of 1, 2, 0, 3 gives the numbers 2, 0, 1, 3. The range test above
            // keeps p inside the list.
            nums[size_t(p)] = i;
        }
    } else {
        undo_seek(doc, 1);
        std::vector<int32_t> c;
        // The count is stored ahead of the numbers, so the reads must happen in this order. A
        // count outside 0 to n is refused before any loop moves.
        if (!read_numbers(doc, &c, 1) || c[0] < 0 || c[0] > n || !read_numbers(doc, &nums, n)) {
            undo_read_fail(doc);
            return 0;
        }
        count = c[0];
    }
    digi_reorder_loops(doc, nums.data(), count);
    // Undo also works while another tool is current; then there is no state to reset.
    if (order) digi_order_reset(doc);
    if (WINDOW win = win_of(doc)) xvt_dwin_invalidate_rect(win, nullptr);
    return 1;
}
