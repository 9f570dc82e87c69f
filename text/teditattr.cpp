// The in-place text editor's formatting, dissolving and undo records.
#include "text/teditattr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/bytes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "text/tedit.h"
#include "text/teditdraw.h"
#include "text/teditinput.h"
#include "text/textdlg.h"
#include "text/textstore.h"
#include "ui/doccontext.h"
#include "ui/docpaint.h"
#include "ui/docwin.h"
#include "ui/menu.h"

namespace {

TextEditState* state_of(DocObject* o)
{
    return o && o->type == OBJ_TEXT ? o->tail.text.editor : nullptr;
}

// Room for n runs: 1, or 0 when memory fails (the runs stay as they are).
bool room_for_runs(DocContext* doc, DocObject* obj, int32_t n)
{
    ObjTextTail& t = obj->tail.text;
    while (!t.runs || t.run_capacity < n)
        if (!text_grow_runs(doc, obj)) return false;
    return true;
}

bool room_for_lines(DocContext* doc, DocObject* obj, int32_t n)
{
    ObjTextTail& t = obj->tail.text;
    if (t.lines && t.line_capacity >= n) return true;
    return text_grow_lines(doc, obj, std::max(0, n - std::max(t.line_capacity, t.line_count))) && t.line_capacity >= n;
}

int line_start_of(DocObject* obj, int index)
{
    int line = 0, start = 0;
    tedit_pos_to_line(obj, index, &line, nullptr);
    tedit_line_to_pos(obj, line, 0, &start);
    return start;
}

int line_end_of(DocObject* obj, int index)
{
    int line = 0, start = 0;
    tedit_pos_to_line(obj, index, &line, nullptr);
    tedit_line_to_pos(obj, line, 0, &start);
    const ObjTextTail& t = obj->tail.text;
    return start + (t.lines && line < t.line_capacity ? t.lines[line].chars : 0);
}

}  // namespace

// ------------------------------------------------------------------- runs

bool text_runs_equal(const TextAttr& a, const TextAttr& b)
{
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
    if (t.runs[n - 1].start + 1 == st->count) drop[size_t(n - 1)] = 1;
    drop[0] = 0;  // the run at the start always stays
    // Each character joins the nearest kept run at or before its own.
    std::vector<int> to(size_t(n), 0);
    int kept = -1;
    for (int i = 0; i < n; ++i) {
        if (!drop[size_t(i)]) {
            ++kept;
            if (kept != i) t.runs[kept] = t.runs[i];
        }
        to[size_t(i)] = kept;
    }
    if (kept + 1 == n) return false;
    t.run_count = kept + 1;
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

int tedit_apply_attrs(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st || !(st->flags & TEDIT_SELECTION) || st->anchor == st->caret) return 0;
    ObjTextTail& t = obj->tail.text;
    if (!room_for_runs(doc, obj, t.run_count + 2)) return 0;
    tedit_undo_begin(doc, TEDIT_UNDO_ATTRS);
    const int first = std::clamp(std::min(st->anchor, st->caret), 0, st->count - 1);
    const int end = std::clamp(std::max(st->anchor, st->caret), first + 1, st->count);
    int l1 = 0, l2 = 0;
    tedit_pos_to_line(obj, first, &l1, nullptr);
    tedit_pos_to_line(obj, end, &l2, nullptr);
    const int erase_from = st->alignment != TEXT_ALIGN_LEFT ? line_start_of(obj, first) : first;
    const int erase_to = l1 == l2 ? line_end_of(obj, first) : st->count - 1;
    tedit_draw_selection(doc, obj, erase_from, erase_to, 0);

    std::vector<TextAttr> runs(t.runs, t.runs + t.run_count);
    std::vector<int32_t> idx(size_t(st->count));
    for (int32_t i = 0; i < st->count; ++i) idx[size_t(i)] = std::clamp(st->chars[i].run, 0, t.run_count - 1);
    // Split at the end of the selection.
    if (end < st->count && runs[size_t(idx[size_t(end)])].start != end) {
        const int r = idx[size_t(end)];
        TextAttr copy = runs[size_t(r)];
        copy.start = end;
        runs.insert(runs.begin() + r + 1, copy);
        for (int32_t i = end; i < st->count; ++i) ++idx[size_t(i)];
    }
    const int n = idx[size_t(first)];
    const int at = runs[size_t(n)].start == first ? n : n + 1;
    const int k = end < st->count ? idx[size_t(end)] : int(runs.size());
    TextAttr fresh = st->attr;
    fresh.start = first;
    std::vector<TextAttr> out(runs.begin(), runs.begin() + at);
    out.push_back(fresh);
    out.insert(out.end(), runs.begin() + k, runs.end());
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
    tedit_layout(doc, obj, std::max(first - 1, 0), erase_to);
    tedit_redraw(doc, obj, erase_from, erase_to);
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    tedit_place_caret(doc);
    tedit_undo_end(doc, nullptr);
    docwin_set_modified(doc, 1);
    return 1;
}

// -------------------------------------------------------------- alignment

int tedit_set_alignment(DocContext* doc, int alignment)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st || alignment < 0 || alignment > 3 || alignment == st->alignment) return 0;
    tedit_undo_begin(doc, TEDIT_UNDO_ALIGNMENT);
    tedit_caret_force(doc, 0);
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    tedit_draw_selection(doc, obj, 0, st->count - 1, 0);
    st->alignment = alignment;
    const ObjTextTail& t = obj->tail.text;
    double widest = 0.0;
    const int nl = t.lines ? std::min(t.line_count, t.line_capacity) : 0;
    for (int i = 0; i < nl; ++i) widest = std::max(widest, (t.lines[i].right - st->origin_x) * 0.001);
    st->ref_width = widest;
    tedit_layout(doc, obj, -1, -1);
    tedit_redraw(doc, obj, -1, -1);
    tedit_place_caret(doc);
    tedit_caret_force(doc, 1);
    docwin_set_modified(doc, 1);
    tedit_undo_end(doc, nullptr);
    return 1;
}

// -------------------------------------------------------- attribute dialog

int tedit_attr_dialog(DocContext* doc, DocObject* obj, int run, int with_spacing)
{
    TextEditState* st = state_of(obj);
    if (!doc || !st) return 0;
    ObjTextTail& t = obj->tail.text;
    if (!t.runs || run < 0 || run >= t.run_count) return 0;
    TextAttr& a = t.runs[run];
    // The selected characters stand in for the text while the dialog runs.
    const int first = (st->flags & TEDIT_SELECTION) ? std::min(st->anchor, st->caret) : 0;
    const int len = (st->flags & TEDIT_SELECTION) ? std::abs(st->caret - st->anchor) : 0;
    char* sample = static_cast<char*>(std::calloc(size_t(len) + 3, 1));
    DocObject* saved = static_cast<DocObject*>(std::malloc(sizeof(DocObject)));
    if (!sample || !saved) {
        std::free(sample);
        std::free(saved);
        return 0;
    }
    std::memcpy(saved, obj, sizeof(DocObject));
    if (len > 0) std::memcpy(sample, st->text + first, size_t(len));
    text_convert_newlines(sample, 1, unsigned(len) + 3);
    obj->height = a.size_factor;
    obj->width_factor = a.width_factor;
    t.spacing_mode = a.spacing_mode;
    t.letter_spacing = a.spacing;
    std::snprintf(obj->name, sizeof obj->name, "%s", a.font_name);
    std::snprintf(obj->style_name, sizeof obj->style_name, "%s", a.font_dir);
    obj->x = a.x_offset;
    obj->y = a.y_offset;
    t.italic_angle = a.slant;
    t.line_spacing = with_spacing && t.lines && t.line_count > 0 ? t.lines[0].spacing : 0.0;
    obj->text_align = st->alignment;
    t.text = sample;

    tedit_close_font(doc);
    DocObject* current = doc->current_object;
    doc->current_object = obj;
    doc->text_dialog_mode = TEXT_DLG_MODE_ATTR | (with_spacing ? 0 : TEXT_DLG_MODE_NO_LINE_SPACING);
    const int ok = text_dlg_open(doc) ? 1 : 0;
    doc->text_dialog_mode = 0;
    doc->current_object = current;
    if (doc->window) xvt_dwin_update(static_cast<WINDOW>(doc->window));

    // The dialog may have replaced the text or the record on cancel: the
    // run takes the fields only when confirmed.
    ObjTextTail& now = obj->tail.text;
    if (ok) {
        a.size_factor = obj->height;
        a.width_factor = obj->width_factor;
        a.spacing_mode = now.spacing_mode;
        a.spacing = now.letter_spacing;
        std::snprintf(a.font_name, sizeof a.font_name, "%s", obj->name);
        std::snprintf(a.font_dir, sizeof a.font_dir, "%s", obj->style_name);
        a.x_offset = obj->x;
        a.y_offset = obj->y;
        a.slant = now.italic_angle;
        st->alignment = std::clamp(obj->text_align, 0, 3);
        if (with_spacing) {
            if (saved->tail.text.lines && saved->tail.text.line_count > 0)
                saved->tail.text.lines[0].spacing = now.line_spacing;
            saved->tail.text.line_spacing = now.line_spacing;
        }
    }
    if (now.text != sample) std::free(now.text);
    std::free(sample);
    std::memcpy(obj, saved, sizeof(DocObject));
    std::free(saved);
    return ok;
}

// ----------------------------------------------------------------- undo

namespace {

constexpr int32_t STATE_HEADER = 4 * 4 + 8 + 4 * 3;

bool read_failed(DocContext* doc)
{
    undo_read_fail(doc);
    return false;
}

}  // namespace

void tedit_undo_write_state(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return;
    const ObjTextTail& t = obj->tail.text;
    const int32_t runs = t.runs ? std::min(t.run_count, t.run_capacity) : 0;
    const int32_t lines = t.lines ? std::min(t.line_count, t.line_capacity) : 0;
    ByteWriter w;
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
    undo_write_raw(doc, w.data().data(), int32_t(w.size()));
}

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
    if (!room_for_runs(doc, obj, runs) || !room_for_lines(doc, obj, lines)) return read_failed(doc);

    // Off the screen with the old state.
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    const int old_from = std::min(st->caret, st->anchor) - 1;
    const int erase_start = old_from < 0 || old_from >= st->count ? 0 : line_start_of(obj, old_from);
    tedit_draw_selection(doc, obj, erase_start, st->count - 1, 0);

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
    st->text[count] = 0;
    for (int32_t i = 0; i < count; ++i) st->chars[i].run = idx[size_t(i)];
    text_count_line_chars(doc, obj);
    const int from = std::min(caret, anchor) - 1;
    const int start = from < 0 || from >= count ? 0 : line_start_of(obj, from);
    tedit_layout(doc, obj, start, -1);
    st->flags &= ~TEDIT_SELECTION;
    tedit_redraw(doc, obj, std::min(start, erase_start), -1);
    st->flags |= flags & TEDIT_SELECTION;
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    tedit_place_caret(doc);
    return 1;
}

void tedit_undo_begin(DocContext* doc, int action)
{
    TextEditState* st = tedit_state(doc);
    if (!st || !doc->undo) return;
    if (st->flags & TEDIT_UNDO_OPEN) tedit_undo_end(doc, nullptr);
    if (undo_push(doc, action, tedit_undo_restore) < 0) return;
    st->flags |= TEDIT_UNDO_OPEN;
    undo_mark(doc, 1);
    tedit_undo_write_state(doc);
}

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
        undo_write_raw(doc, b, 4);
        for (DocObject* o = created; o; o = o->next)
            undo_write_objects(doc, o, undo_type_groups(o->type) | URF_CREATED | URF_QUIET);
    }
    undo_refresh_ui(doc);
    return 1;
}

int16_t tedit_undo_restore(DocContext* doc, UndoEntry* entry, int mode)
{
    DocObject* obj = tedit_object(doc);
    if (!obj || !entry) return 0;
    undo_seek(doc, mode == UNDO_MODE_UNDO ? 1 : 2);
    if (!tedit_undo_read_state(doc)) return 0;
    if (entry->offsets[3] != -1) {
        // The created objects: the list reader works from section 0.
        const int32_t start = entry->offsets[0];
        entry->offsets[0] = entry->offsets[3];
        const int16_t ok = undo_restore_list(doc, entry, mode);
        entry->offsets[0] = start;
        if (!ok) return 0;
        docwin_invalidate(doc);
    }
    sel_clear(doc, 0);
    sel_add(doc, obj, 1, 0);
    doc->current_object = obj;
    obj->chain_next = nullptr;
    if (doc->window) sel_draw_handles(doc, obj, nullptr);
    return 1;
}

void tedit_undo_hook(DocContext* doc, int32_t code, UndoEntry*)
{
    if (code == UNDO_HOOK_START) tedit_undo_end(doc, nullptr);
}

// ------------------------------------------------------------- dissolving

int text_keep_range(DocContext*, DocObject*, int first, int end)
{
    if (first >= end) return -1;
    return 0;
}

int tedit_cut_piece(DocContext*)
{
    return -1;
}

DocObject* tedit_dissolve_piece(DocContext*)
{
    return nullptr;
}

int tedit_dissolve(DocContext* doc, int)
{
    if (!doc || !doc->current_object || doc->current_object->type != OBJ_TEXT) return -1;
    return -2;
}
