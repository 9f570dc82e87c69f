// The in-place text editor's formatting, dissolving and undo records.
#include "text/teditattr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/dlg.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objtext.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "platform/os/bytes.h"
#include "text/tedit.h"
#include "text/teditdraw.h"
#include "text/teditinput.h"
#include "text/textdlg.h"
#include "text/textstore.h"
#include "document/doccontext.h"

namespace {

// Null for a missing object, for one that is not a text and for a text not open for editing. The
// type is tested before tail.text is read, so callers can pass what tedit_object returns without a
// test of their own.
TextEditState* state_of(DocObject* o)
{
    return o && o->type == OBJ_TEXT ? o->tail.text.editor : nullptr;
}

// Room for n runs: 1, or 0 when memory fails (the runs stay as they are).
bool room_for_runs(DocContext* doc, DocObject* obj, int32_t n)
{
    ObjTextTail& t = obj->tail.text;
    // Grows step by step and rereads the pointer and the capacity after each step. Callers go on
    // through t.runs afterwards, and must not keep a pointer into the array across this call.
    while (!t.runs || t.run_capacity < n)
        if (!text_grow_runs(doc, obj)) return false;
    return true;
}

bool room_for_lines(DocContext* doc, DocObject* obj, int32_t n)
{
    ObjTextTail& t = obj->tail.text;
    if (t.lines && t.line_capacity >= n) return true;
    // The amount asked for is what n lacks against the larger of capacity and line count: n 12
    // with capacity 8 and 5 lines asks for 4 more. The line count can outlive a freed array, so
    // the capacity is tested again after growing.
    return text_grow_lines(doc, obj, std::max(0, n - std::max(t.line_capacity, t.line_count))) && t.line_capacity >= n;
}

// The buffer index where the line holding `index` starts.
int line_start_of(DocObject* obj, int index)
{
    return tedit_line_start(obj, tedit_line_of(obj, index));
}

// The index of the line end itself, since a record's chars leaves the CR out: a line that starts
// at 10 with 5 characters ends at 15, and the next one starts at 16. A line without a record gives
// its own start.
int line_end_of(DocObject* obj, int index)
{
    const int line = tedit_line_of(obj, index), start = tedit_line_start(obj, line);
    const ObjTextTail& t = obj->tail.text;
    return start + (t.lines && line < t.line_capacity ? t.lines[line].chars : 0);
}

}  // namespace

// ------------------------------------------------------------------- runs

bool text_runs_equal(const TextAttr& a, const TextAttr& b)
{
    // The start is left out, because neighbours that differ in nothing but where they begin are
    // what the merge joins. Numbers are compared exactly, so sizes that differ only by rounding
    // count as different. The names are compared within their fields.
    return a.size_factor == b.size_factor && a.width_factor == b.width_factor && a.spacing == b.spacing &&
           a.spacing_mode == b.spacing_mode && a.slant == b.slant && a.reserved == b.reserved &&
           a.x_offset == b.x_offset && a.y_offset == b.y_offset && a.colour_value == b.colour_value &&
           strncmp(a.font_name, b.font_name, sizeof a.font_name) == 0 &&
           strncmp(a.colour.name, b.colour.name, sizeof a.colour.name) == 0;
}

namespace {

// One pass of the merge: false when nothing was removed.
bool merge_pass(DocObject* obj)
{
    TextEditState* st = state_of(obj);
    if (!st) return false;
    ObjTextTail& t = obj->tail.text;
    const int n = t.runs ? std::min(t.run_count, t.run_capacity) : 0;
    if (n <= 1) return false;
    auto run_end = [&](int i) { return i + 1 < n ? t.runs[i + 1].start : st->count; };
    std::vector<char> drop(size_t(n), 0);
    for (int i = 0; i + 1 < n; ++i) {
        const int s = t.runs[i].start;
        if (run_end(i) - s == 1 && s >= 0 && s + 1 < st->count && st->text[s] == '\r' &&
            st->chars[s].run != st->chars[s + 1].run)
            drop[size_t(i)] = 1;
        if (text_runs_equal(t.runs[i], t.runs[i + 1])) drop[size_t(i + 1)] = 1;
    }
    // A last run that holds nothing but the final line end of the buffer goes too; that line end
    // then takes the attributes of the run before it.
    if (t.runs[n - 1].start + 1 == st->count) drop[size_t(n - 1)] = 1;
    drop[0] = 0;  // the run at the start always stays
    // Each character joins the nearest kept run at or before its own.
    std::vector<int> to(size_t(n), 0);
    // Kept runs are moved down in place, which works because `kept` never passes i. With four runs
    // of which the third is dropped, `to` becomes 0, 1, 1, 2: the characters of the third join the
    // second, and the fourth is renumbered 2.
    int kept = -1;
    for (int i = 0; i < n; ++i) {
        if (!drop[size_t(i)]) {
            ++kept;
            if (kept != i) t.runs[kept] = t.runs[i];
        }
        to[size_t(i)] = kept;
    }
    // Nothing was dropped, so no run was moved and the character records still fit. This is what
    // ends the loop in text_merge_runs.
    if (kept + 1 == n) return false;
    t.run_count = kept + 1;
    // The character records must follow the renumbering before the starts are searched below,
    // since the search goes by the run index of each character.
    for (int32_t i = 0; i < st->count; ++i) st->chars[i].run = to[size_t(std::clamp(st->chars[i].run, 0, n - 1))];
    // A kept run starts at its first character.
    for (int r = 1; r < t.run_count; ++r) {
        int32_t s = st->count;
        for (int32_t i = 0; i < st->count; ++i)
            if (st->chars[i].run == r) {
                s = i;
                break;
            }
        t.runs[r].start = s;
    }
    t.runs[0].start = 0;
    // The current run follows its characters to the new numbering. An index beyond the old runs
    // falls back to run 0.
    st->current_run =
        std::clamp(st->current_run < n ? to[size_t(std::max(st->current_run, 0))] : 0, 0, t.run_count - 1);
    return true;
}

}  // namespace

void text_merge_runs(DocContext*, DocObject* obj)
{
    // Runs that become neighbours when a run between them goes are merged
    // too: each pass removes at least one run.
    if (!state_of(obj)) return;
    while (merge_pass(obj)) {}
}

// Gives the selected characters the editor's current attributes as one fresh run and returns 1, or
// 0 when there is no selection or no memory. The new run list is built on copies and put back
// together with the characters' run indices, because merging, layout and drawing read the two side
// by side.
int tedit_apply_attrs(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st || !(st->flags & TEDIT_SELECTION) || st->anchor == st->caret) return 0;
    ObjTextTail& t = obj->tail.text;
    // Two more runs are the most this can need, one for the selection and one for the rest of a
    // run split at its end. Room is made before the undo step opens, so that a lack of memory
    // leaves neither an open step nor a changed text.
    if (!room_for_runs(doc, obj, t.run_count + 2)) return 0;
    tedit_undo_begin(doc, TEDIT_UNDO_ATTRS);
    const int first = std::clamp(std::min(st->anchor, st->caret), 0, st->count - 1);
    const int end = std::clamp(std::max(st->anchor, st->caret), first + 1, st->count);
    int l1 = 0, l2 = 0;
    tedit_pos_to_line(obj, first, &l1, nullptr);
    tedit_pos_to_line(obj, end, &l2, nullptr);
    // In a text that is not left aligned a change of width also moves the characters before the
    // selection on its line, so the redraw starts at the line's start. A selection over several
    // lines is redrawn to the end of the text.
    const int erase_from = st->alignment != TEXT_ALIGN_LEFT ? line_start_of(obj, first) : first;
    const int erase_to = l1 == l2 ? line_end_of(obj, first) : st->count - 1;
    // The old image has to go while the character records still hold the old positions; after the
    // layout there would be nothing left to tell where it was.
    tedit_draw_selection(doc, obj, erase_from, erase_to, 0);

    std::vector<TextAttr> runs(t.runs, t.runs + t.run_count);
    std::vector<int32_t> idx(size_t(st->count));
    for (int32_t i = 0; i < st->count; ++i) idx[size_t(i)] = std::clamp(st->chars[i].run, 0, t.run_count - 1);
    // Split at the end of the selection.
    if (end < st->count && runs[size_t(idx[size_t(end)])].start != end) {
        // The run under the selection's end began earlier, so its tail becomes a run of its own
        // with the same attributes. Every character from `end` on moves up by one index: those of
        // the split run into the tail, the later ones because their runs shifted.
        const int r = idx[size_t(end)];
        TextAttr copy = runs[size_t(r)];
        copy.start = end;
        runs.insert(runs.begin() + r + 1, copy);
        for (int32_t i = end; i < st->count; ++i) ++idx[size_t(i)];
    }
    // `at` is the place of the fresh run and `k` the first run kept after it. With run starts 0,
    // 4, 6 and a selection from 3 to 8, the split adds a run at 8; then at is 1 and k is 3, and
    // the new starts are 0, 3, 8.
    const int n = idx[size_t(first)];
    const int at = runs[size_t(n)].start == first ? n : n + 1;
    const int k = end < st->count ? idx[size_t(end)] : int(runs.size());
    TextAttr fresh = st->attr;
    fresh.start = first;
    std::vector<TextAttr> out(runs.begin(), runs.begin() + at);
    out.push_back(fresh);
    out.insert(out.end(), runs.begin() + k, runs.end());
    // The shift of the run indices behind the selection, negative when the selection swallowed
    // runs. In the example above it is 1 + 1 - 3 = -1, so the tail run goes from index 3 to 2.
    const int diff = at + 1 - k;
    for (int32_t i = first; i < end; ++i) idx[size_t(i)] = at;
    for (int32_t i = end; i < st->count; ++i) idx[size_t(i)] += diff;
    if (!room_for_runs(doc, obj, int32_t(out.size()))) {  // cannot happen: two more runs fit
        tedit_undo_end(doc, nullptr);
        return 0;
    }
    std::copy(out.begin(), out.end(), t.runs);
    t.run_count = int32_t(out.size());
    for (int32_t i = 0; i < st->count; ++i) st->chars[i].run = idx[size_t(i)];
    st->current_run = at;
    text_merge_runs(doc, obj);
    // Beginning one character earlier takes in the line before as well when the selection starts
    // at a line's start. The indices computed before the change still hold, since no character was
    // added or removed.
    tedit_layout(doc, obj, std::max(first - 1, 0), erase_to);
    tedit_redraw(doc, obj, erase_from, erase_to);
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    tedit_place_caret(doc);
    tedit_undo_end(doc, nullptr);
    doc_set_modified(doc, 1);
    return 1;
}

// -------------------------------------------------------------- alignment

int tedit_set_alignment(DocContext* doc, int alignment)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    // Returns 0 without an undo step for an alignment out of range or equal to the present one.
    if (!st || alignment < 0 || alignment > 3 || alignment == st->alignment) return 0;
    tedit_undo_begin(doc, TEDIT_UNDO_ALIGNMENT);
    tedit_caret_force(doc, 0);
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    // The whole text is taken off the screen with its old positions, after the caret and the
    // highlight, and before the alignment changes.
    tedit_draw_selection(doc, obj, 0, st->count - 1, 0);
    st->alignment = alignment;
    const ObjTextTail& t = obj->tail.text;
    double widest = 0.0;
    const int nl = t.lines ? std::min(t.line_count, t.line_capacity) : 0;
    // The reference width is the furthest right edge of the lines, measured from the text's origin
    // in millimetres: a right edge of 85000 with the origin at 20000 gives 65. It starts at 0, so
    // it cannot become negative. It is taken from the old layout, before the lines are laid out
    // anew.
    for (int i = 0; i < nl; ++i) widest = std::max(widest, (t.lines[i].right - st->origin_x) * 0.001);
    st->ref_width = widest;
    tedit_layout(doc, obj, -1, -1);
    tedit_redraw(doc, obj, -1, -1);
    tedit_place_caret(doc);
    tedit_caret_force(doc, 1);
    doc_set_modified(doc, 1);
    tedit_undo_end(doc, nullptr);
    return 1;
}

// -------------------------------------------------------- attribute dialog

namespace {

// The run's values and where the dialog's stand-in object holds them: one
// list for the way there and the way back.
template <class Copy>
void run_on_stand_in(TextAttr& a, DocObject& o, Copy copy)
{
    // The callback decides the direction, so a field added here travels both ways. The run's start
    // and colour are not in the list and stay as they are, whatever the dialog does.
    copy(a.size_factor, o.height);
    copy(a.width_factor, o.width_factor);
    copy(a.spacing_mode, o.tail.text.spacing_mode);
    copy(a.spacing, o.tail.text.letter_spacing);
    copy(a.font_name, o.name);
    copy(a.font_dir, o.style_name);
    copy(a.x_offset, o.x);
    copy(a.y_offset, o.y);
    copy(a.slant, o.tail.text.italic_angle);
}

// A value, or a name cut to its field.
template <class T>
void put(T& to, const T& from)
{
    // T is deduced from both arguments, so the two arrays must have the same length or the call
    // does not compile. Being passed by reference they keep their size, and sizeof gives the whole
    // field.
    if constexpr (std::is_array_v<T>)
        std::snprintf(to, sizeof to, "%s", from);
    else
        to = from;
}

}  // namespace

// Opens the attribute dialog on one run and returns 1 when it was confirmed. Only the run's
// record, the editor's alignment and, with with_spacing, the line spacing change here; laying out
// and redrawing are left to the caller.
int tedit_attr_dialog(DocContext* doc, DocObject* obj, int run, int with_spacing)
{
    TextEditState* st = state_of(obj);
    if (!doc || !st) return 0;
    ObjTextTail& t = obj->tail.text;
    if (!t.runs || run < 0 || run >= t.run_count) return 0;
    // A reference into the run array, held until the dialog has closed. Nothing may grow or free
    // the runs in between, or the values would be written back to the wrong memory.
    TextAttr& a = t.runs[run];
    // The dialog works on a stand-in of the text: the object's record with
    // the run's values and the selected characters, without the editor's
    // arrays. The dialog measures and recounts the text it is given, which
    // would free the line widths of the record being edited.
    const int first = (st->flags & TEDIT_SELECTION) ? std::min(st->anchor, st->caret) : 0;
    const int len = (st->flags & TEDIT_SELECTION) ? std::abs(st->caret - st->anchor) : 0;
    // Each CR may grow to CR LF, so twice the length is enough, with room for one more line end
    // and the closing zero: 4 characters get 11 bytes. Without a selection the sample is an empty
    // text.
    const unsigned size = unsigned(len) * 2 + 3;
    char* sample = static_cast<char*>(std::calloc(size, 1));
    if (!sample) return 0;
    if (len > 0) std::memcpy(sample, st->text + first, size_t(len));
    text_convert_newlines(sample, 1, size);
    DocObject stand_in;
    std::memcpy(&stand_in, obj, sizeof stand_in);
    ObjTextTail& s = stand_in.tail.text;
    obj_text_forget_records(s);
    s.text = sample;
    run_on_stand_in(a, stand_in, [](auto& run, auto& held) { put(held, run); });
    s.line_spacing = with_spacing && t.lines && t.line_count > 0 ? t.lines[0].spacing : 0.0;
    stand_in.text_align = st->alignment;
    text_count_lines(&stand_in);

    tedit_close_font(doc);
    DocObject* current = doc->current_object;
    const int16_t placing = doc->placing;
    doc->current_object = &stand_in;
    doc->placing = 1;  // no undo record and no redraw of its own
    doc->text_dialog_mode = TEXT_DLG_MODE_ATTR | (with_spacing ? 0 : TEXT_DLG_MODE_NO_LINE_SPACING);
    const int ok = text_dlg_open(doc) ? 1 : 0;
    doc->text_dialog_mode = 0;
    doc->placing = placing;
    doc->current_object = current;
    if (doc->window) xvt_dwin_update(static_cast<WINDOW>(doc->window));

    if (ok) {
        run_on_stand_in(a, stand_in, [](auto& run, auto& held) { put(run, held); });
        // The alignment belongs to the whole text and not to the run, so it goes into the editor's
        // state, held to the range 0 to 3.
        st->alignment = std::clamp(stand_in.text_align, 0, 3);
        if (with_spacing) {
            if (t.lines && t.line_count > 0) t.lines[0].spacing = s.line_spacing;
            t.line_spacing = s.line_spacing;
        }
    }
    // The dialog may have put another buffer in place of the sample. Both are then freed here, so
    // the dialog must not free the sample itself; if the pointer is unchanged, it is freed just
    // once.
    if (s.text != sample) std::free(s.text);
    std::free(sample);
    std::free(s.line_widths);
    std::free(s.lines);
    std::free(s.runs);
    return ok;
}

// ----------------------------------------------------------------- undo

namespace {

// Four 32-bit numbers (caret, anchor, character count, alignment), the reference width as a
// double, then three more 32-bit numbers (flags, runs, lines): 36 bytes. It must match the order
// in which tedit_undo_write_state writes and tedit_undo_read_state reads.
constexpr int32_t STATE_HEADER = 4 * 4 + 8 + 4 * 3;

// Marks the undo reading as failed and returns false, so that each check can leave with one
// statement.
bool read_failed(DocContext* doc)
{
    undo_read_fail(doc);
    return false;
}

}  // namespace

// Appends the editor's state to the open undo record: header, runs, lines, the characters, then
// the run index of each character. Pens and glyph boxes are not stored, since reading the state
// back lays the text out again.
void tedit_undo_write_state(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return;
    const ObjTextTail& t = obj->tail.text;
    const int32_t runs = t.runs ? std::min(t.run_count, t.run_capacity) : 0;
    const int32_t lines = t.lines ? std::min(t.line_count, t.line_capacity) : 0;
    ByteWriter w;
    // Five bytes for each character: one for the character itself and four for its run index.
    w.reserve(size_t(STATE_HEADER) + size_t(runs) * TEXT_ATTR_STORED_SIZE + size_t(lines) * TEXT_LINE_STORED_SIZE +
              size_t(st->count) * 5);
    w.le32(uint32_t(st->caret));
    w.le32(uint32_t(st->anchor));
    w.le32(uint32_t(st->count));
    w.le32(uint32_t(st->alignment));
    w.le_f64(st->ref_width);
    w.le32(uint32_t(st->flags & TEDIT_SELECTION));
    w.le32(uint32_t(runs));
    w.le32(uint32_t(lines));
    for (int32_t i = 0; i < runs; ++i) text_attr_write(w, t.runs[i]);
    for (int32_t i = 0; i < lines; ++i) text_line_write(w, t.lines[i]);
    w.bytes(st->text, size_t(st->count));
    for (int32_t i = 0; i < st->count; ++i) w.le32(uint32_t(st->chars[i].run));
    // A failed write is only noted here. tedit_undo_end looks at the note and drops the whole
    // step, so neither half of a record is left behind alone.
    if (undo_write_raw(doc, w.data().data(), int32_t(w.size())) < 0) tedit_session().undo_write_failed = true;
}

// Reads what tedit_undo_write_state wrote and makes it the editor's state. The whole block is read
// and checked in local copies first, so a bad or short one leaves the text, the caret and the
// screen as they were.
int tedit_undo_read_state(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return read_failed(doc);
    uint8_t head[STATE_HEADER];
    if (undo_read_raw(doc, head, STATE_HEADER) != STATE_HEADER) return read_failed(doc);
    BufferReader h(head, sizeof head);
    int32_t caret = 0, anchor = 0, count = 0, alignment = 0, flags = 0, runs = 0, lines = 0;
    double ref_width = 0.0;
    h.le_i32(caret);
    h.le_i32(anchor);
    h.le_i32(count);
    h.le_i32(alignment);
    h.le_f64(ref_width);
    h.le_i32(flags);
    h.le_i32(runs);
    h.le_i32(lines);
    // Every count against the buffer limit before anything is allocated.
    if (!h.ok() || count < 1 || count > TEDIT_MAX_CHARS || caret < 0 || caret >= count || anchor < 0 ||
        anchor >= count || alignment < 0 || alignment > 3 || !std::isfinite(ref_width) ||
        (flags & ~TEDIT_SELECTION) != 0 || runs < 1 || runs > count || lines < 1 || lines > count)
        return read_failed(doc);
    // The size is computed in 64 bits from counts already held to the buffer limit, and compared
    // with what is left in the record before memory is taken for it. A negative `left` skips the
    // comparison, and the read itself then has to come back complete.
    const int64_t need =
        int64_t(runs) * int64_t(TEXT_ATTR_STORED_SIZE) + int64_t(lines) * TEXT_LINE_STORED_SIZE + int64_t(count) * 5;
    const int64_t left = undo_read_left(doc);
    if (left >= 0 && need > left) return read_failed(doc);
    std::vector<uint8_t> body(static_cast<size_t>(need));
    if (undo_read_raw(doc, body.data(), int32_t(need)) != int32_t(need)) return read_failed(doc);
    BufferReader r(body.data(), body.size());
    std::vector<TextAttr> run_recs(static_cast<size_t>(runs));
    std::vector<TextLine> line_recs(static_cast<size_t>(lines));
    for (auto& a : run_recs)
        if (!text_attr_read(r, a)) return read_failed(doc);
    for (auto& l : line_recs)
        if (!text_line_read(r, l)) return read_failed(doc);
    std::vector<char> text(static_cast<size_t>(count));
    if (!r.bytes(text.data(), text.size())) return read_failed(doc);
    std::vector<int32_t> idx(static_cast<size_t>(count));
    for (auto& v : idx)
        if (!r.le_i32(v) || v < 0 || v >= runs) return read_failed(doc);
    // The block must describe a consistent editor: runs in order from 0,
    // one line record per line end, the buffer ending in one, no zero byte.
    if (run_recs[0].start != 0) return read_failed(doc);
    for (int32_t i = 1; i < runs; ++i)
        if (run_recs[size_t(i)].start <= run_recs[size_t(i - 1)].start || run_recs[size_t(i)].start >= count)
            return read_failed(doc);
    int32_t crs = 0;
    for (char c : text) {
        if (c == 0) return read_failed(doc);
        if (c == '\r') ++crs;
    }
    if (text.back() != '\r' || crs != lines) return read_failed(doc);
    ObjTextTail& t = obj->tail.text;
    // The last step that can fail. Growing the arrays changes none of the editor's values, and
    // everything after this point replaces the old state.
    if (!room_for_runs(doc, obj, runs) || !room_for_lines(doc, obj, lines)) return read_failed(doc);

    // Off the screen with the old state, the whole text: a step may have
    // changed any of its lines, their ends and their alignment, before or
    // after either state's caret.
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    tedit_draw_selection(doc, obj, 0, st->count - 1, 0);

    st->caret = caret;
    st->anchor = anchor;
    st->count = count;
    st->alignment = alignment;
    st->ref_width = ref_width;
    std::copy(run_recs.begin(), run_recs.end(), t.runs);
    t.run_count = runs;
    std::copy(line_recs.begin(), line_recs.end(), t.lines);
    t.line_count = lines;
    std::memcpy(st->text, text.data(), size_t(count));
    // The count is at most TEDIT_MAX_CHARS, 10202, and the buffer has 10204 entries, so the
    // closing zero always fits.
    st->text[count] = 0;
    for (int32_t i = 0; i < count; ++i) st->chars[i].run = idx[size_t(i)];
    // The characters per line are counted anew from the restored buffer, before the layout and the
    // line lookups that depend on them.
    text_count_line_chars(doc, obj);
    tedit_layout(doc, obj, -1, -1);
    // The selection flag is off during the full redraw, so the redraw does not draw the highlight;
    // it is then switched on once by the toggle below. With the flag left on, the two could cancel
    // out.
    st->flags &= ~TEDIT_SELECTION;
    tedit_redraw(doc, obj, -1, -1);
    st->flags |= flags & TEDIT_SELECTION;
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    tedit_place_caret(doc);
    return 1;
}

// Opens an undo step and writes the state before the edit as section 1. A step still open is
// closed first. Without an undo store, or when the push fails, the open flag stays clear: the edit
// goes on unrecorded and the matching tedit_undo_end does nothing.
void tedit_undo_begin(DocContext* doc, int action)
{
    TextEditState* st = tedit_state(doc);
    if (!st || !doc->undo) return;
    if (st->flags & TEDIT_UNDO_OPEN) tedit_undo_end(doc, nullptr);
    if (undo_push(doc, action, tedit_undo_restore) < 0) return;
    tedit_session().undo_write_failed = false;
    st->flags |= TEDIT_UNDO_OPEN;
    undo_mark(doc, 1);
    tedit_undo_write_state(doc);
}

// Closes the open step with the state after the edit as section 2 and, when the edit made objects,
// their number and records as section 3. `created` is the first new object: all that follow it in
// the list are counted as new, so the new objects must stand together at the list's end.
int tedit_undo_end(DocContext* doc, DocObject* created)
{
    TextEditState* st = tedit_state(doc);
    if (!st || !(st->flags & TEDIT_UNDO_OPEN)) return 0;
    st->flags &= ~TEDIT_UNDO_OPEN;
    undo_mark(doc, 2);
    tedit_undo_write_state(doc);
    if (created) {
        undo_mark(doc, 3);
        int32_t n = 0;
        for (DocObject* o = created; o; o = o->next) ++n;
        uint8_t b[4];
        put_le32(b, uint32_t(n));
        if (undo_write_raw(doc, b, 4) < 0) tedit_session().undo_write_failed = true;
        for (DocObject* o = created; o; o = o->next)
            undo_write_objects(doc, o, undo_type_groups(o->type) | URF_CREATED | URF_QUIET);
    }
    if (tedit_session().undo_write_failed) {
        // A record that could not be written whole cannot be undone.
        tedit_session().undo_write_failed = false;
        undo_drop_top(doc);
        dlg_error("%s", "undo write failure: this step cannot be undone");
    }
    undo_refresh_ui(doc);
    return 1;
}

// Undo reads section 1, the state before the step, and redo section 2, the state after it. Offset
// 3 is -1 for a step that made no objects.
int16_t tedit_undo_restore(DocContext* doc, UndoEntry* entry, int mode)
{
    DocObject* obj = tedit_object(doc);
    if (!obj || !entry) return 0;
    undo_seek(doc, mode == UNDO_MODE_UNDO ? 1 : 2);
    if (!tedit_undo_read_state(doc)) return 0;
    if (entry->offsets[3] != -1) {
        // The created objects: the list reader works from section 0.
        const int32_t start = entry->offsets[0];
        // The entry is kept for later undo and redo, so its own first offset is put back before
        // the result is looked at, on failure too.
        entry->offsets[0] = entry->offsets[3];
        const int16_t ok = undo_restore_list(doc, entry, mode);
        entry->offsets[0] = start;
        if (!ok) return 0;
        doc_invalidate(doc);
    }
    // The edited text ends up as the only selected and the current object, whatever the restored
    // list did to the selection.
    sel_clear(doc, 0);
    sel_add(doc, obj, 1, 0);
    doc->current_object = obj;
    obj->chain_next = nullptr;
    if (doc->window) sel_draw_handles(doc, obj, nullptr);
    return 1;
}

void tedit_undo_hook(DocContext* doc, int32_t code, UndoEntry*)
{
    // A step still open is closed here, which writes its state after the edit; without that the
    // record would hold only its first half.
    if (code == UNDO_HOOK_START) tedit_undo_end(doc, nullptr);
}

// ------------------------------------------------------------- dissolving

namespace {

// The run of each character of a CR-only text from the runs' starts.
std::vector<int> run_indices(const ObjTextTail& t, int n)
{
    // One walk over characters and runs together, which needs the starts in rising order: starts
    // 0, 3, 5 over six characters give 0, 0, 0, 1, 1, 2.
    std::vector<int> idx(static_cast<size_t>(std::max(n, 0)), 0);
    int r = 0;
    for (int i = 0; i < n; ++i) {
        while (r + 1 < t.run_count && t.runs[r + 1].start <= i) ++r;
        idx[size_t(i)] = r;
    }
    return idx;
}

// The line of index i of a CR-only text.
int line_in(const std::string& s, int i)
{
    // Counts the line ends before i, so a CR belongs to the line it ends.
    return int(std::count(s.begin(), s.begin() + std::clamp(i, 0, int(s.size())), '\r'));
}

}  // namespace

// Takes characters first up to, not including, end out of a stored text and keeps the rest;
// returns 0, or -1 when there is nothing to take or memory fails. The text must not be open in an
// editor. Positions count a CR LF as one character. After a failed allocation the runs and lines
// are already cut, so the caller has to give up the copy.
int text_keep_range(DocContext* doc, DocObject* copy, int first, int end)
{
    if (first >= end) return -1;
    if (!copy || copy->type != OBJ_TEXT || copy->tail.text.editor) return -1;
    ObjTextTail& t = copy->tail.text;
    std::string s = t.text ? t.text : "";
    // Line ends count as one character, as the runs count them.
    std::string cr;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && i > 0 && s[i - 1] == '\r') continue;
        cr += s[i];
    }
    const int n = int(cr.size());
    first = std::clamp(first, 0, n);
    end = std::clamp(end, 0, n);
    if (first >= end) return -1;
    text_runs_to_buffer(t);
    // Runs: a run wholly inside the range goes, the run of the character
    // after it starts where the range started.
    const int nruns = t.runs ? std::min(t.run_count, t.run_capacity) : 0;
    if (nruns > 0) {
        std::vector<int> idx = run_indices(t, n);
        // With run starts 0, 3, 5 and eight characters, removing 2 to 4 leaves the indices 0, 0,
        // 1, 2, 2, 2 and so the starts 0, 2, 3. The indices never fall, so a run appears at most
        // once and the result fits into the old array.
        idx.erase(idx.begin() + first, idx.begin() + end);
        std::vector<TextAttr> runs;
        int last = -1;
        for (size_t i = 0; i < idx.size(); ++i) {
            if (idx[i] == last) continue;
            last = idx[i];
            runs.push_back(t.runs[last]);
            runs.back().start = int32_t(i);
        }
        // When every character goes, run 0 stays, because the text's own attributes are taken from
        // it below.
        if (runs.empty()) runs.push_back(t.runs[0]);
        runs[0].start = 0;
        std::copy(runs.begin(), runs.end(), t.runs);
        t.run_count = int32_t(runs.size());
    }
    // Lines: the first line of the range keeps its record.
    const int nlines = t.lines ? std::min(t.line_count, t.line_capacity) : 0;
    const int l1 = line_in(cr, first), l2 = std::min(line_in(cr, end), nlines - 1);
    if (l2 > l1) {
        // Removing characters from line l1 into line l2 joins the two, so the records l1 + 1 to l2
        // go. Of five lines with l1 1 and l2 3, record 4 moves to place 2 and three remain.
        std::memmove(t.lines + l1 + 1, t.lines + l2 + 1, sizeof(TextLine) * size_t(nlines - l2 - 1));
        t.line_count -= l2 - l1;
    }
    cr.erase(size_t(first), size_t(end - first));
    const unsigned size = unsigned(cr.size() * 2 + 3);
    char* text = static_cast<char*>(std::calloc(size, 1));
    if (!text) return -1;
    std::memcpy(text, cr.data(), cr.size());
    text_convert_newlines(text, 1, size);
    std::free(t.text);
    t.text = text;
    // The starts go back to counting line feeds, by the CRs of the shortened text; the old text
    // would shift them wrongly.
    text_runs_to_stored(t, cr.data(), int32_t(cr.size()));
    text_count_line_chars(doc, copy);
    // Run 0 becomes the text's own attributes; every run relative to it.
    if (t.run_count > 0 && t.runs) {
        // A copy, because text_runs_relative changes run 0 itself while its old values are still
        // needed for the lines.
        const TextAttr r0 = t.runs[0];
        const double s0 = r0.size_factor != 0 ? r0.size_factor : 1.0;
        const double w0 = r0.width_factor != 0 ? r0.width_factor : 1.0;
        const double h = copy->height;
        std::snprintf(copy->name, sizeof copy->name, "%s", r0.font_name);
        std::snprintf(copy->style_name, sizeof copy->style_name, "%s", r0.font_dir);
        // The product of height and factor stays the same: height 5 with run factors 2 and 1
        // becomes height 10 with factors 1 and 0.5. Line widths and extents are held in units of
        // the height, so they are divided by the same factors.
        copy->height = h * s0;
        copy->width_factor = copy->width_factor * w0;
        t.spacing_mode = r0.spacing_mode;
        t.letter_spacing = r0.spacing_mode == TEXT_SPACING_MM ? r0.spacing * h : r0.spacing;
        t.italic_angle = r0.slant;
        copy->color_spec = r0.colour;
        text_runs_relative(t, s0, w0);
        const int nl = t.lines ? std::min(t.line_count, t.line_capacity) : 0;
        for (int i = 0; i < nl; ++i) {
            TextLine& l = t.lines[i];
            l.spacing /= s0;
            l.width /= s0 * w0;
            l.left = int32_t(l.left / s0);
            l.right = int32_t(l.right / s0);
        }
        if (nl > 0 && copy->height > 0) t.top_factor = (double(t.lines[0].top) - t.lines[0].baseline) / 1000.0 / copy->height;
    }
    return 0;
}

namespace {

// One piece of the edited text on its way to a text object of its own.
class PieceCopy {
  public:
    PieceCopy(DocContext* doc, DocObject* obj, TextEditState* st, int first, int end)
        : doc_(doc), obj_(obj), st_(st), first_(first), end_(end)
    {
    }
    DocObject* make();

  private:
    bool clone_stored();
    bool keep_range();
    void first_line_offset();
    int32_t anchor_y() const;
    void place();
    void lines_from_chars();
    void baselines();
    void finish();
    DocObject* fail()
    {
        obj_unlink_free(doc_, copy_, 0, 1);
        return nullptr;
    }

    DocContext* doc_;
    DocObject* obj_;
    TextEditState* st_;
    const int first_, end_;
    DocObject* copy_ = nullptr;
    double hc_ = 0.0;           // the piece's height once cut to its range
    int l1_ = 0, l2_ = 0;       // the editor's lines of the first and last character
    bool one_line_ = false;
    int32_t fx_ = 0;            // where the piece's first line starts
};

// Builds the piece as a separate object and leaves the edited text alone. The order matters: the
// height is read after the cut, which may have made another run the first; placing needs to know
// whether the piece is one line; the line records need the place; and the baselines need both.
DocObject* PieceCopy::make()
{
    obj_clone(doc_, obj_, doc_, &copy_, 0.0, 0.0, 0.0, 0);
    if (!copy_) return nullptr;
    if (!clone_stored() || !keep_range()) return fail();
    hc_ = copy_->height;
    first_line_offset();
    place();
    lines_from_chars();
    baselines();
    finish();
    return copy_;
}

// The copy in stored form, relative to the edited text's first run, with the whole buffer.
bool PieceCopy::clone_stored()
{
    ObjTextTail& t = copy_->tail.text;
    // While a text is being edited its runs hold absolute sizes, so the first run's size factor is
    // the height in millimetres. Runs and lines are divided by it to get the stored, relative form
    // that text_keep_range works on.
    const double h = t.runs && t.run_count > 0 ? t.runs[0].size_factor : obj_->height;
    const double wf = t.runs && t.run_count > 0 ? t.runs[0].width_factor : obj_->width_factor;
    if (!(h > 0) || !t.runs || !t.lines) return false;
    text_copy_attr(doc_, copy_, 0, -1);
    copy_->height = h;
    copy_->width_factor = wf;
    text_runs_relative(t, h, wf);
    for (int i = 0; i < std::min(t.line_count, t.line_capacity); ++i) {
        t.lines[i].spacing /= h;
        t.lines[i].width /= h * wf;
    }
    std::free(t.text);
    t.text = static_cast<char*>(std::calloc(size_t(st_->count) + 1, 1));
    if (!t.text) return false;
    std::memcpy(t.text, st_->text, size_t(st_->count));  // CR only, with the final line end
    copy_->text_align = TEXT_ALIGN_LEFT;
    copy_->href = 0;
    return true;
}

// Cuts the copy down to the piece's characters.
bool PieceCopy::keep_range()
{
    // The tail is cut first, so that first_ still counts from the start of the buffer for the
    // second cut. It takes the buffer's final line end with it. A result of -1 is an error only
    // when there was something to cut.
    if (text_keep_range(doc_, copy_, end_, st_->count) < 0 && end_ < st_->count) return false;
    return first_ == 0 || text_keep_range(doc_, copy_, 0, first_) >= 0;
}

// A piece over several lines that starts inside a line: its first line
// keeps its distance from the origin by the first run's x offset.
void PieceCopy::first_line_offset()
{
    ObjTextTail& t = copy_->tail.text;
    int c1 = 0;
    tedit_pos_to_line(obj_, first_, &l1_, &c1);
    tedit_pos_to_line(obj_, end_ - 1, &l2_, nullptr);
    one_line_ = l1_ == l2_;
    if (!one_line_ && c1 > 0 && t.runs) {
        // The second line's first character, after the first line's CR LF.
        const char* cr = std::strchr(t.text, '\r');
        // The index in the stored text, line feed counted: after a first line of two characters,
        // the second line starts at 4.
        const int line1 = int(cr - t.text) + (cr[1] == '\n' ? 2 : 1);
        if ((t.run_count < 2 || t.runs[1].start != line1) && room_for_runs(doc_, copy_, t.run_count + 1)) {
            std::memmove(t.runs + 2, t.runs + 1, sizeof(TextAttr) * size_t(t.run_count - 1));
            t.runs[1] = t.runs[0];
            t.runs[1].start = line1;
            ++t.run_count;
        }
        // In units of the piece's height: a pen 12000 right of the origin with a height of 4 mm
        // gives 3.
        t.runs[0].x_offset = (st_->chars[first_].pen_x - st_->origin_x) / 1000.0 / hc_;
    }
    // A piece on one line is placed by the pen of its first character, which already includes the
    // offset; keeping it would move the piece twice.
    if (one_line_ && t.runs) t.runs[0].x_offset = 0.0;
}

// The height in the text frame the copy's vertical anchor sits at.
int32_t PieceCopy::anchor_y() const
{
    // A single character is anchored by its own glyph box. A longer piece takes the lowest glyph
    // of its last line or the highest of its first, counting only its own characters, and falls
    // back to the line's record where it has none there.
    if (end_ - first_ == 1) {
        const TextEditChar& c = st_->chars[first_];
        return copy_->vref == TEXT_VANCHOR_BOTTOM ? c.bottom : copy_->vref == TEXT_VANCHOR_TOP ? c.top : c.baseline;
    }
    const ObjTextTail& ot = obj_->tail.text;
    int32_t lowest = INT32_MAX, highest = INT32_MIN;
    for (int i = first_; i < end_; ++i) {
        if (st_->text[i] == '\r') continue;
        if (tedit_line_of(obj_, i) == l2_) lowest = std::min(lowest, st_->chars[i].bottom);
        if (tedit_line_of(obj_, i) == l1_) highest = std::max(highest, st_->chars[i].top);
    }
    if (copy_->vref == TEXT_VANCHOR_BOTTOM) return lowest != INT32_MAX ? lowest : ot.lines[l2_].bottom;
    if (copy_->vref == TEXT_VANCHOR_LAST_BASE) return ot.lines[l2_].baseline;
    if (copy_->vref == TEXT_VANCHOR_TOP) return highest != INT32_MIN ? highest : ot.lines[l1_].top;
    return ot.lines[l1_].baseline;
}

// Where the piece lies in the text frame, turned as the edited text is.
void PieceCopy::place()
{
    fx_ = one_line_ ? st_->chars[first_].pen_x : st_->origin_x;
    const int32_t fy = anchor_y();
    // The distance from the text's origin is measured in the unturned frame and then turned by the
    // forward matrix. With a quarter turn, matrix 0, -1, 1, 0, a piece 10 mm along the line lands
    // 10 mm above the origin.
    const double dx = fx_ / 1000.0 - obj_->x, dy = fy / 1000.0 - obj_->y;
    copy_->x = obj_->x + st_->fwd[0] * dx + st_->fwd[1] * dy;
    copy_->y = obj_->y + st_->fwd[2] * dx + st_->fwd[3] * dy;
}

// The copy's lines from the characters' records (extents about each baseline).
void PieceCopy::lines_from_chars()
{
    ObjTextTail& t = copy_->tail.text;
    const ObjTextTail& ot = obj_->tail.text;
    const int nl = std::min(t.line_count, t.line_capacity);
    for (int i = 0; i < nl; ++i) {
        TextLine& l = t.lines[i];
        // Line i of the piece is line l1_ + i of the edited text, but only the characters inside
        // the piece count towards its extents.
        const int src = l1_ + i;
        int32_t right = INT32_MIN, left = INT32_MAX, top = INT32_MIN, bottom = INT32_MAX, start_pen = INT32_MIN;
        for (int k = first_; k < end_; ++k) {
            if (st_->text[k] == '\r' || tedit_line_of(obj_, k) != src) continue;
            const TextEditChar& c = st_->chars[k];
            if (start_pen == INT32_MIN) start_pen = c.pen_x;
            right = std::max(right, c.right);
            left = std::min(left, c.left);
            top = std::max(top, tedit_um(int64_t(c.top) - c.baseline));
            bottom = std::min(bottom, tedit_um(int64_t(c.bottom) - c.baseline));
        }
        // A line without characters of its own gets an empty extent at the piece's start, so the
        // limits used for searching do not reach the record.
        if (start_pen == INT32_MIN) {
            right = left = fx_;
            top = bottom = 0;
            start_pen = fx_;
        }
        const int32_t line_x = i == 0 ? fx_ : st_->origin_x;
        // Sideways extents are stored in thousandths of the height: a right edge of 32000 on a
        // line starting at 20000, with a height of 4 mm, gives 3000. Top and bottom stay in
        // thousandths of a millimetre from the baseline until baselines() makes them absolute.
        l.left = tedit_um_mm((double(left) - line_x) / hc_ / 1000.0);
        l.right = tedit_um_mm((double(right) - line_x) / hc_ / 1000.0);
        l.width = std::max(0.0, double(right) - line_x) / 1000.0 / (hc_ * copy_->width_factor);
        l.spacing = src < std::min(ot.line_count, ot.line_capacity) ? ot.lines[src].spacing / hc_ : l.spacing;
        l.top = top;
        l.bottom = bottom;
    }
    if (nl > 0) {
        // These factors need the extents about the baseline, so they are taken before baselines()
        // adds the baseline in.
        t.top_factor = t.lines[0].top / 1000.0 / hc_;
        t.bottom_factor = t.lines[nl - 1].bottom / 1000.0 / hc_;
        if (nl > 1) t.line_spacing = t.lines[1].spacing * hc_;
    }
}

// Extents absolute about the baselines, as a stored text keeps them.
void PieceCopy::baselines()
{
    ObjTextTail& t = copy_->tail.text;
    const int nl = std::min(t.line_count, t.line_capacity);
    // The extents are set aside before the baselines are computed and added to them afterwards: a
    // top of 3000 over a baseline of 50000 becomes 53000. The sums are made in 64 bits and held to
    // the 32-bit range by tedit_um.
    std::vector<int64_t> rel;
    for (int i = 0; i < nl; ++i) {
        rel.push_back(t.lines[i].top);
        rel.push_back(t.lines[i].bottom);
    }
    text_line_baselines(copy_, -1, -1);
    for (int i = 0; i < nl; ++i) {
        t.lines[i].top = tedit_um(t.lines[i].baseline + rel[size_t(2 * i)]);
        t.lines[i].bottom = tedit_um(t.lines[i].baseline + rel[size_t(2 * i + 1)]);
    }
}

// Counts, measures and frames the finished copy.
void PieceCopy::finish()
{
    // Each step feeds the next: measuring needs the character counts, and the handles are computed
    // from the frame.
    text_count_line_chars(doc_, copy_);
    text_measure(copy_);
    obj_calc_frame(copy_);
    obj_calc_handles(doc_, copy_, copy_->frame, copy_->handles);
    obj_calc_bbox(doc_, copy_);
}

}  // namespace

DocObject* tedit_dissolve_piece(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st || !(st->flags & TEDIT_SELECTION)) return nullptr;
    const int first = std::clamp(std::min(st->anchor, st->caret), 0, st->count - 1);
    // Held to the last index, so the buffer's final line end is never part of a piece.
    const int end = std::clamp(std::max(st->anchor, st->caret), first, st->count - 1);
    if (first >= end) return nullptr;
    return PieceCopy(doc, obj, st, first, end).make();
}

// Deletes the selected characters but leaves the line ends between them, so the lines below stay
// where they are. Characters after the piece on its last line keep their place on the drawing
// through the x offset of a run that starts with them. Returns -1 when there is nothing to cut.
int tedit_cut_piece(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return -1;
    const int first = std::clamp(std::min(st->anchor, st->caret), 0, st->count - 1);
    const int end = std::clamp(std::max(st->anchor, st->caret), first, st->count - 1);
    if (first >= end) return -1;
    int l1 = 0, l2 = 0;
    tedit_pos_to_line(obj, first, &l1, nullptr);
    tedit_pos_to_line(obj, end, &l2, nullptr);
    // Characters follow the piece on its last line.
    const bool inside = st->text[end] != '\r' && end > tedit_line_start(obj, l2);
    // Read before the deletion, since this is the place the following characters have to return
    // to.
    const int32_t pen_before = st->chars[end].pen_x;
    // Line by line from the last, so the line ends between stay.
    for (int l = l2; l >= l1; --l) {
        // Working from the last line up also keeps the indices of the lines above valid while
        // characters disappear below them.
        const int from = l == l1 ? first : tedit_line_start(obj, l);
        const int to = l == l2 ? end : line_end_of(obj, from);
        if (to <= from) continue;
        st->anchor = from;
        st->caret = to;
        st->flags |= TEDIT_SELECTION;
        tedit_delete(doc, 0);
    }
    st->flags &= ~TEDIT_SELECTION;
    ObjTextTail& t = obj->tail.text;
    // Where the characters after the piece now begin: at the old start of the piece, or at the
    // start of its last line when it covered several.
    const int cut = l1 == l2 ? first : tedit_line_start(obj, l2);
    if (inside && cut < st->count && room_for_runs(doc, obj, t.run_count + 2)) {
        const int r = st->chars[cut].run;
        int at = r;
        if (t.runs[r].start != cut) {
            // The run is split at the cut, so the offset moves only what follows the piece and not
            // what stands before it. Every character from the cut on then belongs to a run one
            // index higher.
            std::memmove(t.runs + r + 2, t.runs + r + 1, sizeof(TextAttr) * size_t(t.run_count - r - 1));
            t.runs[r + 1] = t.runs[r];
            t.runs[r + 1].start = cut;
            t.runs[r + 1].x_offset = 0.0;
            ++t.run_count;
            at = r + 1;
            for (int i = cut; i < st->count; ++i) ++st->chars[i].run;
        }
        // The following lines keep their positions.
        const int next = line_end_of(obj, cut) + 1;
        if (next < st->count - 1 && st->chars[next].run == at && t.runs[at].start != next) {
            std::memmove(t.runs + at + 2, t.runs + at + 1, sizeof(TextAttr) * size_t(t.run_count - at - 1));
            t.runs[at + 1] = t.runs[at];
            t.runs[at + 1].start = next;
            t.runs[at + 1].x_offset = 0.0;
            ++t.run_count;
            for (int i = next; i < st->count; ++i) ++st->chars[i].run;
        }
        // Laid out once without an offset to find where the pen would fall by itself; the offset
        // is the difference to the old pen in millimetres. A pen of 42000 before and 30000 now
        // gives 12.
        t.runs[at].x_offset = 0.0;
        tedit_layout(doc, obj, cut, -1);
        t.runs[at].x_offset = (pen_before - st->chars[cut].pen_x) / 1000.0;
    }
    text_count_line_chars(doc, obj);
    tedit_draw_selection(doc, obj, tedit_line_start(obj, l1), st->count - 1, 0);
    tedit_layout(doc, obj, -1, -1);
    tedit_redraw(doc, obj, tedit_line_start(obj, l1), -1);
    st->caret = st->anchor = first;
    return 0;
}

// Turns the selection into separate text objects within one undo step. Returns 0, or -1 when the
// current object is no text, -2 when it is not being edited, -3 without a selection, -4 when a
// piece could not be copied and -5 when it could not be cut.
int tedit_dissolve(DocContext* doc, int command)
{
    DocObject* obj = doc ? doc->current_object : nullptr;
    if (!obj || obj->type != OBJ_TEXT) return -1;
    TextEditState* st = state_of(obj);
    if (!st) return -2;
    if (!(st->flags & TEDIT_SELECTION) || st->anchor == st->caret) return -3;
    tedit_caret_force(doc, 0);
    tedit_toggle_highlight(doc);
    const int first = std::min(st->anchor, st->caret), end = std::max(st->anchor, st->caret);
    tedit_undo_begin(doc, TEDIT_UNDO_DISSOLVE);
    struct Piece {
        int first, end;
        bool object;
    };
    std::vector<Piece> pieces;
    if (command == TEDIT_CMD_DISSOLVE_LINES) {
        int l1 = 0, l2 = 0;
        tedit_pos_to_line(obj, first, &l1, nullptr);
        tedit_pos_to_line(obj, end, &l2, nullptr);
        // Takes each line the selection touches as a whole, also where only a part of it is
        // selected; empty lines give no piece.
        for (int l = l1; l <= l2; ++l) {
            const int s = tedit_line_start(obj, l), e = line_end_of(obj, s);
            if (e > s) pieces.push_back({s, e, true});
        }
    } else if (command == TEDIT_CMD_DISSOLVE_LETTERS) {
        for (int i = first; i < end; ++i) {
            const uint8_t c = uint8_t(st->text[i]);
            if (c == '\r') continue;
            const bool blank = c == '\t' || c == ' ' || c == 0xAE || c == 0xAF;
            // Blanks are cut out of the text like the other characters but make no object. Line
            // ends are passed over and stay.
            pieces.push_back({i, i + 1, !blank});
        }
    } else {
        pieces.push_back({first, end, true});
    }
    int result = 0;
    // The pieces were listed by their positions before the first cut. Letters at 4, 5 and 6 are
    // cut with shifts of 0, 1 and 2, so each one is found at 4.
    int shift = 0;  // characters cut out before the current piece
    DocObject* first_new = nullptr;
    for (const Piece& p : pieces) {
        st->anchor = p.first - shift;
        st->caret = p.end - shift;
        st->flags |= TEDIT_SELECTION;
        if (p.object) {
            // The copy is made before the cut, because it needs the character records the cut
            // removes. When either fails the loop ends, and the pieces finished so far stay,
            // recorded in the same undo step.
            DocObject* n = tedit_dissolve_piece(doc);
            if (!n) {
                result = -4;
                break;
            }
            if (!first_new) first_new = n;
        }
        st->anchor = p.first - shift;
        st->caret = p.end - shift;
        st->flags |= TEDIT_SELECTION;
        const int before = st->count;
        if (tedit_cut_piece(doc) < 0) {
            result = -5;
            break;
        }
        shift += before - st->count;
    }
    for (DocObject* o = first_new; o; o = o->next) obj_invalidate(doc, o, 0);
    if (doc->window) xvt_dwin_update(static_cast<WINDOW>(doc->window));
    tedit_caret_force(doc, 0);
    st->flags &= ~TEDIT_SELECTION;
    // Set before the undo step closes, so the recorded state after the edit has the caret at the
    // old selection start and no selection.
    st->caret = st->anchor = std::min(first, st->count - 1);
    tedit_undo_end(doc, first_new);
    tedit_place_caret(doc);
    tedit_caret_force(doc, 1);
    doc_set_modified(doc, 1);
    return result;
}
