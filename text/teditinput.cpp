// The in-place text editor's input: keys, typing and deleting, mouse
// selection, case changes and the editor's menu commands.
#include "text/teditinput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/textcode.h"
#include "core/tooldesc.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/toolface.h"
#include "document/eventstate.h"
#include "document/object.h"
#include "document/undo.h"
#include "platform/os/charset.h"
#include "text/tedit.h"
#include "text/teditattr.h"
#include "text/teditdraw.h"
#include "text/teditmode.h"
#include "text/textclip.h"
#include "text/texttabs.h"

namespace {

// Gives the editor state of a text object, or null when the object is null, is not a text or has
// no editor. Callers take null to mean that nothing is being edited and leave at once.
TextEditState* state_of(DocObject* o)
{
    return o && o->type == OBJ_TEXT ? o->tail.text.editor : nullptr;
}

// The search runs over `count` characters rather than to a zero byte, so it looks at exactly the
// text the editor counts.
bool has_tab(const TextEditState* st)
{
    return std::memchr(st->text, '\t', size_t(st->count)) != nullptr;
}

int line_chars(DocObject* obj, int line)
{
    // The smaller of count and capacity bounds the index, so a line count beyond the table's size
    // does not read past it. A line out of range, or a missing table, counts as 0 characters. A
    // line's start plus this number is the index of its line end, which the End key and the ranges
    // below rely on.
    const ObjTextTail& t = obj->tail.text;
    return t.lines && line >= 0 && line < std::min(t.line_count, t.line_capacity) ? t.lines[line].chars : 0;
}

int line_total(DocObject* obj)
{
    const ObjTextTail& t = obj->tail.text;
    return t.lines ? std::min(t.line_count, t.line_capacity) : 0;
}

// Line and column from the caret index, the caret placed.
void caret_to(DocContext* doc, DocObject* obj, int index)
{
    TextEditState* st = state_of(obj);
    // The last slot, `count - 1`, holds the final line end: the caret may stand before it but not
    // behind it. The anchor is left as it is, so callers that drop or start a selection set it
    // themselves.
    st->caret = std::clamp(index, 0, std::max(st->count - 1, 0));
    tedit_pos_to_line(obj, st->caret, &st->line, &st->column);
    tedit_place_caret(doc);
}

// Windows-1252 (euro 0x80) to the stored code page (CP850, euro 0xFE):
// -1 for a character the stored page lacks.
int to_stored(uint8_t b)
{
    if (b == 0x80) return 0xFE;
    if (b < 0x80) return b;
    const uint8_t o = cp1252_to_cp850(b, 0);
    // A result of 0 from the table means no counterpart. It has to become -1 here, because a zero
    // byte in the converted text would end the string that tedit_insert_text reads.
    return o ? o : -1;
}

uint8_t from_stored(uint8_t b)
{
    return textcode_from_stored(b);
}

uint8_t lower_1252(uint8_t b)
{
    if (b >= 'A' && b <= 'Z') return uint8_t(b + 32);
    // In Windows-1252 the accented capitals lie 0x20 below their small letters, so 0xC4 becomes
    // 0xE4. 0xD7 is the multiplication sign in the middle of that block and has no small form. The
    // capitals outside the block are mapped one by one below.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return uint8_t(b + 0x20);
    switch (b) {
    case 0x8A:
        return 0x9A;
    case 0x8C:
        return 0x9C;
    case 0x8E:
        return 0x9E;
    case 0x9F:
        return 0xFF;
    default:
        return b;
    }
}

// The pointer in the text frame, 1/1000 mm.
void pointer_in_frame(DocContext* doc, DocObject* obj, int32_t* x, int32_t* y)
{
    const TextEditState* st = state_of(obj);
    // The inverse matrix turns the pointer's offset from the text's position back into the
    // unturned frame, and the position is added again. With an identity matrix a pointer at x =
    // 12.5 mm gives 12500. The editor state must exist: it is not checked here.
    const double dx = doc->pointer.x - obj->x, dy = doc->pointer.y - obj->y;
    // (held within 32 bits: the text may stand anywhere)
    auto um = [](double mm) {
        const double v = std::round(mm * 1000.0);
        // Converting a NaN or an out-of-range double to an integer is undefined in C++, so NaN
        // becomes 0 and other values are clamped before the cast.
        return std::isnan(v) ? 0 : int32_t(std::clamp(v, -2147483647.0, 2147483647.0));
    };
    *x = um(obj->x + st->inv[0] * dx + st->inv[1] * dy);
    *y = um(obj->y + st->inv[2] * dx + st->inv[3] * dy);
}

// The column of x on a line of n characters: caret i owns the cell from
// the middle of box i - 1 (the first box's left for i = 0) to the middle of
// box i (the last box's right for the line end); -1 outside every cell.
int column_at(const TextEditState* st, int start, int n, int32_t x)
{
    if (n <= 0) return -1;
    // With two boxes 0..1000 and 1000..3000 the middles are 500 and 2000: x = 1800 gives caret 1,
    // x = 2500 gives caret 2 (the line end), and x = 3000 gives -1 because the right edge is
    // exclusive.
    auto mid = [&](int i) { return (st->chars[start + i].left + st->chars[start + i].right) / 2; };
    for (int i = 0; i <= n; ++i) {
        const int32_t lo = i == 0 ? st->chars[start].left : mid(i - 1);
        const int32_t hi = i == n ? st->chars[start + n - 1].right : mid(i);
        if (x >= lo && x < hi) return i;
    }
    return -1;
}

bool is_delimiter(uint8_t c)
{
    // Zero is tested by itself, though strchr would also match it, as it counts the string's
    // terminator as part of the string.
    return c == 0 || std::strchr(" ,.!?\n\r;:+*#", c) != nullptr;
}

}  // namespace

// ------------------------------------------------------------ edit range

void tedit_edit_range(DocContext* doc, int mode, int* first, int* last)
{
    // Finds which characters an edit at the caret disturbs, so that callers can erase, lay out and
    // redraw no more than needed. A last index of -1 means to the end of the text. Without an
    // editor the result is 0 and -1, the whole text.
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    int f = 0, l = -1;
    if (st) {
        const int L = tedit_line_of(obj, st->caret);
        const int S = tedit_line_start(obj, L);
        const int N = line_chars(obj, L);
        const bool left = st->alignment == TEXT_ALIGN_LEFT;
        const bool ends = mode & TEDIT_RANGE_LINE_ENDS;
        if (mode & TEDIT_RANGE_BEFORE) {
            if (!ends) {
                // In a left-aligned line the characters before the caret keep their place, so the
                // range starts at the caret. In the other alignments a change of width can shift
                // the line from its start, so the range begins there.
                f = left ? st->caret : S;
                l = S + N;
            } else {
                f = left ? st->caret + (st->text[st->caret] == '\r' ? 1 : 0) : S;
                if (!left) f = S;
                l = -1;
            }
        } else if (mode & TEDIT_RANGE_AFTER) {
            if (!ends) {
                f = left ? st->caret : S;
                l = S + N;
            } else {
                // After an edit with line ends the range reaches back one character, or to the
                // start of the previous line when the text is not left-aligned. For a caret at 0
                // this gives -1, which the clamp at the end turns into 0.
                f = left ? st->caret - 1 : (L == 0 ? S : tedit_line_start(obj, L - 1));
                l = -1;
            }
        } else {
            f = l = st->caret;
        }
        if (st->alignment == TEXT_ALIGN_JUSTIFY) {
            // In justified text the widest line matters to the others, so the text is laid out
            // first to bring `widest_line` up to date. If the range begins or ends on that line it
            // grows to the whole text; an open end counts as the last line.
            tedit_layout(doc, obj, -1, -1);
            const int lf = tedit_line_of(obj, std::max(f, 0));
            const int ll = l < 0 ? line_total(obj) - 1 : tedit_line_of(obj, l);
            if (lf == st->widest_line || ll == st->widest_line) {
                f = 0;
                l = -1;
            }
        }
        // A tab anywhere in the text widens the range to the caret's whole line, unless the mode
        // covers line ends or rules tabs out. This step comes last and replaces the range found
        // above.
        if ((has_tab(st) && !(mode & (TEDIT_RANGE_LINE_ENDS | TEDIT_RANGE_NO_TABS))) ||
            (mode & TEDIT_RANGE_WHOLE_LINE)) {
            f = S;
            l = S + N;
        }
    }
    if (first) *first = std::max(f, 0);
    if (last) *last = l;
}

// ---------------------------------------------------------------- insert

int tedit_insert_text(DocContext* doc, int ch, const char* text)
{
    // Inserts `text`, or the single character `ch` when `text` is null. Returns 1 on success, 0
    // without an editor, -1 when nothing can be inserted, -2 for an empty string, -30 when the
    // text would grow too long and -40 when the line table cannot grow. Bytes of `text` go in as
    // stored codes; only `ch` is converted.
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return 0;
    std::string add;
    if (text) {
        // Line ends become single carriage returns; other control
        // characters but the tab are not taken.
        for (const char* p = text; *p; ++p) {
            const uint8_t c = uint8_t(*p);
            // The line feed of a CR LF pair is dropped because its carriage return was already
            // added: "a", CR, LF, "b" becomes three characters, while two line feeds in a row stay
            // two line ends.
            if (c == '\n' && p > text && p[-1] == '\r') continue;
            if (c == '\n' || c == '\r')
                add += '\r';
            else if (c >= 32 || c == '\t')
                add += char(c);
        }
        if (!*text) return -2;
        if (add.empty()) return -1;
    } else {
        if (ch < 32 && ch != 13 && ch != 9) return -1;
        // A character the text cannot hold goes in as the nearest one it
        // can, or not at all: the user is told either way.
        TextcodeChanges changed;
        const int o = textcode_to_stored(uint8_t(ch), &changed);
        textcode_tell(changed);
        if (o < 0) return -1;
        add.assign(1, char(o));
    }
    const int len = int(add.size());
    const int selected = (st->flags & TEDIT_SELECTION) ? std::abs(st->caret - st->anchor) : 0;
    // The selected characters are taken off first because they are deleted below: a full text with
    // 3 characters selected still accepts 3 new ones. The sum is 64 bits wide so that a huge paste
    // cannot overflow it. The test stands before the undo record and the deletion, so a refused
    // insert leaves text and selection as they were.
    if (int64_t(st->count) + len - selected + 1 > TEDIT_MAX_CHARS + 1) {
        xvt_scr_beep();
        return -30;
    }
    const int k = int(std::count(add.begin(), add.end(), '\r'));
    ObjTextTail& t = obj->tail.text;
    // Room for the new lines is made before any character moves. If it cannot be had, the insert
    // stops here with the text unchanged, and the table shift further down can rely on the
    // capacity.
    if (k > 0 && (!t.lines || t.line_capacity < t.line_count + k)) {
        if (!text_grow_lines(doc, obj, k) || t.line_capacity < t.line_count + k) {
            xvt_scr_beep();
            return -40;
        }
    }
    // A record that is already open is carried on, so characters typed in a row share one undo
    // step. It is not closed here: a click, a command other than undo and redo, or a deletion by
    // key ends or replaces it.
    if (!(st->flags & TEDIT_UNDO_OPEN)) tedit_undo_begin(doc, TEDIT_UNDO_INSERT);
    // Key 0 tells tedit_delete to remove the selection without a record of its own, so that
    // deletion and insertion fall into the record opened above.
    if (st->flags & TEDIT_SELECTION) tedit_delete(doc, 0);
    const bool block = st->alignment == TEXT_ALIGN_JUSTIFY;
    // The range before the characters go in, with the line ends after the
    // caret when lines are added.
    const int lines_mode = k ? TEDIT_RANGE_LINE_ENDS : 0;
    int mode = TEDIT_RANGE_TYPING | TEDIT_RANGE_BEFORE | lines_mode;
    int first = 0, last = -1;
    tedit_edit_range(doc, mode, &first, &last);
    if (block) {
        first = 0;
        last = -1;
    }
    // The old characters must leave the screen while their boxes still describe where they stand;
    // after the moves below those places are lost.
    tedit_draw_selection(doc, obj, first, last < 0 ? st->count - 1 : last, 0);

    const int at = st->caret;
    // New characters join the run that typing currently uses, clamped because the number of runs
    // may have changed since it was set, for instance by the deletion above.
    const int run = std::clamp(st->current_run, 0, std::max(t.run_count - 1, 0));
    const int L = tedit_line_of(obj, at);
    // The text moves with one byte beyond `count`, the character records without it, which is why
    // the two lengths differ by one.
    std::memmove(st->text + at + len, st->text + at, size_t(st->count - at + 1));
    std::memmove(st->chars + at + len, st->chars + at, sizeof(TextEditChar) * size_t(st->count - at));
    std::memcpy(st->text + at, add.data(), size_t(len));
    for (int i = 0; i < len; ++i) {
        st->chars[at + i] = TextEditChar{};
        st->chars[at + i].run = run;
    }
    st->count += len;
    // Later runs start `len` characters further on: with starts 0, 5 and 9, three characters added
    // to run 0 give 0, 8 and 12. The start of the run typed into stays.
    for (int r = run + 1; r < t.run_count; ++r) t.runs[r].start += len;
    if (k > 0) {
        // New lines after the caret's line take its spacing.
        const int n = line_total(obj);
        std::memmove(t.lines + L + 1 + k, t.lines + L + 1, sizeof(TextLine) * size_t(n - L - 1));
        for (int i = 1; i <= k; ++i) t.lines[L + i] = t.lines[L];
        t.line_count += k;
        mode |= TEDIT_RANGE_LINE_ENDS;
    }
    // This has to come before the next tedit_edit_range, which reads the line counts to find where
    // the caret's line ends.
    text_count_line_chars(doc, obj);
    // The range after they went in, from where they start: the caret
    // still stands before them, so that every new character is laid out
    // and drawn, not only the last.
    mode = TEDIT_RANGE_TYPING | TEDIT_RANGE_AFTER | lines_mode;
    tedit_edit_range(doc, mode, &first, &last);
    if (block) {
        first = 0;
        last = -1;
    }
    // Layout and redraw begin one character before the range, so the character in front of the
    // insertion is done again together with the new ones. A `last` of -1 carries them to the end
    // of the text.
    tedit_layout(doc, obj, std::max(first - 1, 0), last);
    tedit_redraw(doc, obj, std::max(first - 1, 0), last);
    st->caret = at + len;
    st->anchor = st->caret;
    caret_to(doc, obj, st->caret);
    doc_set_modified(doc, 1);
    return 1;
}

// ---------------------------------------------------------------- delete

int tedit_delete(DocContext* doc, int key)
{
    // Deletes the selection if there is one, whatever the key. Otherwise 127 takes the character
    // after the caret and 8 the one before it; other values delete nothing. Key 0 is for
    // tedit_insert_text and opens no undo record. Returns 1 when something was deleted, else 0.
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return 0;
    int a = 0, b = 0;
    if ((st->flags & TEDIT_SELECTION) && st->anchor != st->caret) {
        st->flags &= ~TEDIT_SELECTION;
        a = st->anchor;
        b = st->caret;
    } else {
        st->flags &= ~TEDIT_SELECTION;
        if (key == 127 && st->caret < st->count - 1) {
            a = st->caret;
            b = st->caret + 1;
        } else if (key == 8 && st->caret > 0) {
            a = st->caret - 1;
            b = st->caret;
        } else {
            st->anchor = st->caret;
            return 0;
        }
    }
    const bool own_record = key != 0;
    // The record is begun before anything is changed, and closed at the end of the method, so one
    // deletion by key is one undo step.
    if (own_record) tedit_undo_begin(doc, TEDIT_UNDO_DELETE);
    const int first = std::clamp(std::min(a, b), 0, st->count - 1);
    const int end = std::clamp(std::max(a, b), first, st->count - 1);  // the final line end stays
    const int len = end - first;
    ObjTextTail& t = obj->tail.text;
    const bool tabs = has_tab(st);
    const int L1 = tedit_line_of(obj, first), L2 = tedit_line_of(obj, end);
    int from = first, to = -1;
    if (tabs) {
        // With tabs in the text the whole of it is erased and later laid out again, from 0 to the
        // open end.
        from = 0;
    } else {
        if (st->alignment != TEXT_ALIGN_LEFT) from = tedit_line_start(obj, L1);
        // A deletion within one line disturbs that line alone. One that joins lines leaves `to` at
        // -1, since the lines below move up.
        if (L1 == L2) to = tedit_line_start(obj, L1) + line_chars(obj, L1);
        if (st->alignment == TEXT_ALIGN_JUSTIFY) {
            int rf = 0, rl = -1;
            // For justified text the range is joined with the one tedit_edit_range finds, which is
            // the whole text when the widest line is touched. An open end on either side wins over
            // a fixed one.
            tedit_edit_range(doc, 0, &rf, &rl);
            from = std::min(from, rf);
            if (rl <= 0 || to <= 0)
                to = -1;
            else
                to = std::max(to, rl);
        }
    }
    tedit_draw_selection(doc, obj, from, to < 0 ? st->count - 1 : to, 0);
    if (len > 0) {
        // Runs wholly inside the range go; the run of the character after
        // it starts where the range started.
        const int j = st->chars[first].run, k = st->chars[end].run;
        int removed = 0;
        if (j != k) {
            // If run j starts exactly at the deletion it goes too, otherwise it keeps its front
            // part. Example: starts 0, 4, 8, 12 and characters 2 to 9 deleted give j = 0, k = 2,
            // lo = 1. Run 1 goes, the old run 2 starts at 2 and the old run 3 at 12 - 8 = 4.
            const int lo = t.runs[j].start == first ? j : j + 1;
            removed = std::max(0, k - lo);
            if (removed > 0) {
                std::memmove(t.runs + lo, t.runs + k, sizeof(TextAttr) * size_t(t.run_count - k));
                t.run_count -= removed;
                // Character records behind the range hold run numbers, so they must go down with
                // the table. Those inside the range are overwritten by the move below.
                for (int i = end; i < st->count; ++i) st->chars[i].run -= removed;
            }
            t.runs[k - removed].start = first;
            for (int r = k - removed + 1; r < t.run_count; ++r) t.runs[r].start -= len;
        } else {
            for (int r = k + 1; r < t.run_count; ++r) t.runs[r].start -= len;
        }
        std::memmove(st->text + first, st->text + end, size_t(st->count - end + 1));
        std::memmove(st->chars + first, st->chars + end, sizeof(TextEditChar) * size_t(st->count - end));
        st->count -= len;
        if (L2 > L1) {
            const int n = line_total(obj);
            std::memmove(t.lines + L1 + 1, t.lines + L2 + 1, sizeof(TextLine) * size_t(n - L2 - 1));
            t.line_count -= L2 - L1;
        }
        text_count_line_chars(doc, obj);
        text_merge_runs(doc, obj);
    }
    st->caret = st->anchor = first;
    if (tabs) {
        tedit_layout(doc, obj, -1, -1);
        tedit_redraw(doc, obj, -1, -1);
    } else {
        const int lay_from = st->alignment != TEXT_ALIGN_LEFT ? tedit_line_start(obj, L1) : first;
        // The line's end is worked out anew because `to` still refers to the text before the
        // deletion. If the range was open, layout runs to the end as well.
        const int lay_to = L1 == L2 && to >= 0 ? tedit_line_start(obj, L1) + line_chars(obj, L1) : -1;
        tedit_layout(doc, obj, lay_from, lay_to);
        tedit_redraw(doc, obj, std::min(from, lay_from), lay_to < 0 || to < 0 ? -1 : std::max(lay_to, 0));
    }
    caret_to(doc, obj, first);
    if (own_record) tedit_undo_end(doc, nullptr);
    doc_set_modified(doc, 1);
    return 1;
}

// ------------------------------------------------------------ caret keys

void tedit_line_step(DocContext* doc, int up)
{
    // Moves only the caret index; line, column and caret drawing are left to the caller, as
    // tedit_key does through caret_to. On the first or last line the caret stays where it is.
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return;
    const int L = tedit_line_of(obj, st->caret);
    const int target = up ? L - 1 : L + 1;
    if (target < 0 || target >= line_total(obj)) return;
    // The horizontal place is taken from the caret's present character at each step and not
    // remembered, so a pass over a short line pulls the caret left for the following lines too.
    const int32_t x = st->chars[st->caret].pen_x;
    const int s = tedit_line_start(obj, target), n = line_chars(obj, target);
    if (n <= 0 || st->chars[s].left >= x) {
        st->caret = s;
        return;
    }
    const int c = column_at(st, s, n, x);
    // A place left of the line was handled above, so -1 can only mean right of the last box, and
    // the caret goes to the line end.
    st->caret = c < 0 ? s + n : s + c;
}

int tedit_key(DocContext* doc, EVENT* ep)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    // Returns 0 when the key is not taken. The TEDIT_IN_KEY flag stops a second key from being
    // handled while the first is still at work, and keys are left alone while the right button is
    // down.
    if (!st || !ep || doc_events().right_button_down || (st->flags & TEDIT_IN_KEY)) return 0;
    int code = ep->v.chr.ch;
    const bool shift = ep->v.chr.shift, control = ep->v.chr.control;
    // Escape leaves the editor as its strip's closing cell does: what was
    // typed is kept.
    if (code == K_ESC && !control && !ep->v.chr.alt) {
        // The method returns at once because closing the editor may take away the state that `st`
        // points to.
        tedit_set_submode(doc, TEDIT_TOOL_CLOSE);
        return 1;
    }
    // Control with a letter is a control character, as on the keyboard of
    // a terminal: not typed.
    if (control && !ep->v.chr.alt && code >= 'A' && code <= 'Z') code -= 64;
    // The two replacements must precede the test for caret moves: the new codes are below 256, so
    // they reach the insert branch instead of moving the caret.
    if (control && (code == K_RIGHT || code == K_BTAB)) code = 187;
    if (control && (code == K_LEFT || code == K_WRIGHT)) code = 171;
    const bool moves = (code >= K_UP && code <= K_LEFT) || (code >= K_PREV && code <= K_END);
    if (!moves && code >= 256 && code != K_KP_ADD && code != K_KP_SUBTRACT) return 0;  // the window's keys
    st->flags |= TEDIT_IN_KEY;
    // Kept because the move below overwrites the caret, and a selection started with Shift needs
    // the old place as its anchor.
    const int before = st->caret;
    // Caret and highlight are drawn by exclusive or, so both must be taken off at the places where
    // they were drawn, before caret, anchor or text change. The end of the method draws them again
    // at the new places.
    tedit_caret_force(doc, 0);
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    int L = tedit_line_of(obj, st->caret);
    switch (code) {
    case K_UP:
        tedit_line_step(doc, 1);
        break;
    case K_DOWN:
        tedit_line_step(doc, 0);
        break;
    case K_PREV:
    case K_NEXT: {
        // By the lines that fit the client area.
        const RCT& c = doc->view.client_rect;
        // The client height in pixels over the scale gives millimetres, and dividing by the line
        // spacing gives the steps: 600 pixels at 4 per mm are 150 mm, or 30 lines of 5 mm. There
        // is at least one step, and without a usable spacing the object's height, at least 1 mm,
        // stands in so that nothing is divided by zero.
        const double mm = doc->view.scale_y > 0 ? (c.bottom - c.top) / doc->view.scale_y : 0.0;
        const TextLine* line = obj->tail.text.lines ? &obj->tail.text.lines[std::max(L, 0)] : nullptr;
        const double step = line && line->spacing > 0 ? line->spacing : std::max(obj->height, 1.0);
        const int n = std::max(1, int(mm / step));
        for (int i = 0; i < n; ++i) tedit_line_step(doc, code == K_PREV);
        break;
    }
    case K_RIGHT:
        st->caret = std::min(st->caret + 1, st->count - 1);
        break;
    case K_LEFT:
        st->caret = std::max(st->caret - 1, 0);
        break;
    case K_LHOME:
        st->caret = tedit_line_start(obj, L);
        break;
    case K_LEND:
        st->caret = tedit_line_start(obj, L) + line_chars(obj, L);
        break;
    case K_HOME:
        st->caret = 0;
        break;
    case K_END:
        st->caret = st->count - 1;
        break;
    case K_DEL:
    case K_BS:
        tedit_delete(doc, code);
        break;
    case K_KP_ADD:
        tedit_insert_text(doc, '+', nullptr);
        break;
    case K_KP_SUBTRACT:
        tedit_insert_text(doc, '-', nullptr);
        break;
    case 0:
        xvt_scr_beep();  // a character the code page lacks
        break;
    default:
        tedit_insert_text(doc, code, nullptr);
        break;
    }
    if (moves) {
        // Shift starts a selection at the old caret or extends the present one, whose anchor
        // stays. A move without Shift drops the selection, and the caret moves on from where it
        // stood.
        if (shift) {
            if (!(st->flags & TEDIT_SELECTION)) {
                st->flags |= TEDIT_SELECTION;
                st->anchor = before;
                doc_menu_state(doc);
            }
        } else if (st->flags & TEDIT_SELECTION) {
            st->flags &= ~TEDIT_SELECTION;
            doc_menu_state(doc);
        }
        caret_to(doc, obj, st->caret);
        // When the caret returns to its anchor the flag goes, so no empty selection is left.
        if ((st->flags & TEDIT_SELECTION) && st->anchor == st->caret) st->flags &= ~TEDIT_SELECTION;
    }
    // A successful insert or delete has cleared the flag by now. If an insert was refused, the
    // selection still stands and its highlight comes back here.
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    tedit_caret_force(doc, 1);
    st->flags &= ~TEDIT_IN_KEY;
    return 1;
}

// ------------------------------------------------------------ the pointer

void tedit_click(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return;
    // Placing the caret by pointer ends the open typing record, so what is typed next becomes an
    // undo step of its own.
    tedit_undo_end(doc, nullptr);
    int32_t x = 0, y = 0;
    pointer_in_frame(doc, obj, &x, &y);
    const ObjTextTail& t = obj->tail.text;
    const int nl = line_total(obj);
    if (nl <= 0) return;
    int line = -1;
    // Heights grow upwards in the text frame, so a larger y is higher: a pointer above the first
    // line puts the caret at the start of the text.
    if (y > t.lines[0].top) {
        caret_to(doc, obj, 0);
        return;
    }
    for (int i = 0; i < nl; ++i) {
        // The border between two lines lies half the lower line's spacing below the upper
        // baseline; the factor 500 turns millimetres into half of that in 1/1000 mm. A baseline at
        // 20000 and a next spacing of 8 mm give 16000. The last line reaches down to its own
        // bottom.
        const int32_t low =
            i + 1 < nl ? t.lines[i].baseline - int32_t(t.lines[i + 1].spacing * 500.0) : t.lines[i].bottom;
        if (y >= low) {
            line = i;
            break;
        }
    }
    int index = 0;
    if (line < 0) {
        index = st->count - 1;
    } else {
        const int s = tedit_line_start(obj, line), n = line_chars(obj, line);
        const int c = column_at(st, s, n, x);
        // Outside the cells the caret goes to the nearer end: the line start when the pointer is
        // left of the first box, else the line end.
        if (c >= 0)
            index = s + c;
        else
            index = n > 0 && x < st->chars[s].left ? s : s + n;
    }
    st->caret = index;
    // With Control and no selection yet, the click selects the whole run under the pointer, from
    // its start to the start of the next one or to the final line end. tedit_drag_select sets the
    // selection flag before calling, so a drag does not come in here.
    if (doc->control_down && !(st->flags & TEDIT_SELECTION) && t.runs) {
        const int r = std::clamp(st->chars[index].run, 0, t.run_count - 1);
        st->anchor = t.runs[r].start;
        st->caret = r + 1 < t.run_count ? t.runs[r + 1].start : st->count - 1;
        if (st->anchor != st->caret) {
            st->flags |= TEDIT_SELECTION;
            caret_to(doc, obj, st->caret);
            tedit_toggle_highlight(doc);
            return;
        }
    }
    caret_to(doc, obj, st->caret);
}

void tedit_press(DocContext* doc)
{
    // The old highlight is inverted away while flag, anchor and caret still describe it; only then
    // is the flag cleared and the new place taken. The caret stays hidden until tedit_release
    // shows it again.
    TextEditState* st = tedit_state(doc);
    if (!st) return;
    if (st->flags & TEDIT_SELECTION) {
        RCT saved{};
        tedit_clip_to_client(doc, &saved);
        tedit_toggle_highlight(doc);
        tedit_clip_restore(doc, &saved);
    }
    st->flags &= ~TEDIT_SELECTION;
    tedit_caret_force(doc, 0);
    tedit_click(doc);
}

void tedit_drag_select(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return;
    const bool had = st->flags & TEDIT_SELECTION;
    // tedit_click overwrites the caret, so the old ends are kept in order to take the old
    // highlight off exactly where it was drawn.
    const int old_caret = st->caret, old_anchor = st->anchor;
    if (!had) st->anchor = st->caret;
    st->flags |= TEDIT_SELECTION;
    tedit_click(doc);
    // While the pointer stays on the same character there is nothing to redraw, which keeps the
    // highlight from flickering.
    if (st->caret == old_caret && had) return;
    RCT saved{};
    tedit_clip_to_client(doc, &saved);
    // The last index is inclusive, hence the minus one: anchor 3 and caret 7 cover characters 3 to
    // 6.
    if (had && old_anchor != old_caret)
        tedit_draw_selection(doc, obj, std::min(old_anchor, old_caret), std::max(old_anchor, old_caret) - 1, 1);
    if (st->anchor == st->caret) {
        st->flags &= ~TEDIT_SELECTION;
    } else {
        tedit_toggle_highlight(doc);
    }
    tedit_clip_restore(doc, &saved);
    doc_menu_state(doc);
}

void tedit_release(DocContext* doc)
{
    tedit_caret_force(doc, 1);
}

void tedit_select_word(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    // With Control held, tedit_click has its own selection of a whole run, which must not be cut
    // down to a word here.
    if (!st || doc->control_down) return;
    const int at = st->caret;
    int right = at;
    while (right < st->count && !is_delimiter(uint8_t(st->text[right]))) ++right;
    int left = at;
    while (left > 0 && !is_delimiter(uint8_t(st->text[left - 1]))) --left;
    // The word reaches from the caret both ways to the nearest delimiters: in "to be" a caret at 4
    // gives 3 to 5. Both ends meet when there are delimiters on either side of the caret, and then
    // nothing is selected.
    if (left == right) {
        st->caret = at;
    } else {
        if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
        st->anchor = left;
        st->caret = right;
        st->flags |= TEDIT_SELECTION;
        caret_to(doc, obj, right);
        tedit_toggle_highlight(doc);
        doc_menu_state(doc);
    }
    tedit_caret_force(doc, 1);
}

// ---------------------------------------------------------------- case

int tedit_change_case(DocContext* doc, int command)
{
    // Returns 0 when done, -10 without an editor, -20 without a selection and -30 without memory.
    // The letters are changed in a copy in Windows-1252 and brought back to the stored page.
    // tedit_insert_text then puts the copy in place of the selection, so the selection is gone
    // afterwards.
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return -10;
    if (!(st->flags & TEDIT_SELECTION) || st->anchor == st->caret) return -20;
    const int first = std::min(st->anchor, st->caret), len = std::abs(st->caret - st->anchor);
    // calloc fills the buffer with zeros, and the bytes beyond `len` end the string for
    // tedit_insert_text.
    char* buf = static_cast<char*>(std::calloc(size_t(len) + 12, 1));
    if (!buf) return -30;
    bool start = true;
    for (int i = 0; i < len; ++i) {
        uint8_t c = from_stored(uint8_t(st->text[first + i]));
        if (command == 2054)
            c = cp1252_upper(c);
        else if (command == 2055 || command == 2056)
            c = lower_1252(c);
        // Command 2056 has made the letter small above and raises it again at the start of a word:
        // "hELLO wORLD" becomes "Hello World". The start flag is set by blanks, tabs and line
        // ends, and at the start of the selection whatever stands before it.
        if (command == 2056) {
            if (start) c = cp1252_upper(c);
            start = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        }
        const int o = to_stored(c);
        // If the changed letter has no place in the stored page, the character stays as it was.
        buf[i] = char(o < 0 ? st->text[first + i] : o);
    }
    tedit_insert_text(doc, 0, buf);
    std::free(buf);
    tedit_place_caret(doc);
    return 0;
}

// --------------------------------------------------------------- commands

int tedit_command(DocContext* doc, int command)
{
    // Returns 1 for a command the editor knows, whatever came of it, and 0 for others so that the
    // caller can pass them on.
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st) return 0;
    // Commands close the open typing record first, so their own changes are separate steps. Undo
    // and redo are left out and deal with the record themselves.
    if (command != UNDO_MENU_UNDO && command != UNDO_MENU_REDO) tedit_undo_end(doc, nullptr);
    switch (command) {
    case UNDO_MENU_UNDO:
        undo_undo(doc);
        return 1;
    case UNDO_MENU_REDO:
        undo_redo(doc);
        return 1;
    case 516:
        tedit_select_all(doc, 1);
        return 1;
    case 517:
        tedit_select_all(doc, 0);
        return 1;
    case 521:
        clip_copy_text(doc);
        // This key value is neither 8, 127 nor 0, so tedit_delete removes a selection with an undo
        // record of its own and does nothing without one. The copy must come first, while the text
        // is still there.
        tedit_delete(doc, 0x7FFFFFFF);
        return 1;
    case 522:
        clip_copy_text(doc);
        return 1;
    case 523:
        clip_paste_text(doc);
        return 1;
    case 524:
        tedit_delete(doc, 0x7FFFFFFF);
        return 1;
    case 2057:
        text_tabs_dlg(doc);
        return 1;
    case TEDIT_CMD_DISSOLVE_RANGE:
    case TEDIT_CMD_DISSOLVE_LINES:
    case TEDIT_CMD_DISSOLVE_LETTERS:
        tedit_dissolve(doc, command);
        return 1;
    case 2054:
    case 2055:
    case 2056:
        tedit_change_case(doc, command);
        return 1;
    default:
        return 0;
    }
}

void tedit_tabs_changed(DocContext* doc, DocObject* text)
{
    TextEditState* st = state_of(text);
    // Tabs changed on a text other than the one being edited need nothing from the editor.
    if (!st || text != tedit_object(doc)) return;
    // Every line with a tab may move, the lines above the caret too: the
    // whole text is laid out and drawn again.
    tedit_draw_selection(doc, text, 0, st->count - 1, 0);
    tedit_layout(doc, text, -1, -1);
    tedit_redraw(doc, text, -1, -1);
    tedit_place_caret(doc);
}

// ----------------------------------------------------------------- events

namespace {

bool in(const RCT& r, PNT p)
{
    // Top and left belong to the rectangle, bottom and right do not, so a point on the edge shared
    // by two adjoining rectangles lies in one of them.
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

void refresh_status(DocContext* doc)
{
    if (doc->view_flags & VIEW_STATUS) doc_status_changed(doc);
}

const ToolDescriptor* descriptor(const DocContext* doc)
{
    return doc_tool_descriptor(doc);
}

// A drag of a sub-mode's frame: continued (end false) or ended.
bool frame_drag(DocContext* doc, bool end)
{
    // Tells whether one of the four frame drags was under way. On false the caller goes on to its
    // other cases, such as the palette, selecting or a rubber band.
    switch (doc->interaction) {
    case IA_SLANT:
        end ? tedit_slant_release(doc) : tedit_slant_drag(doc);
        return true;
    case TEDIT_IA_SPACING:
        end ? tedit_spacing_release(doc) : tedit_spacing_drag(doc);
        return true;
    case IA_MOVE:
        end ? tedit_move_release(doc) : tedit_move_drag(doc);
        return true;
    case IA_SCALE:
        end ? tedit_scale_release(doc) : tedit_scale_drag(doc);
        return true;
    default:
        return false;
    }
}

// A button pressed: on the tool strip a sub-mode is chosen; in the window
// the pointer is trapped and a press (or the context palette) begins.
int mouse_down(DocContext* doc, EVENT* ep, WINDOW win)
{
    const ViewTransform& v = doc->view;
    // While one button is held, a press of another is not taken.
    if (doc->button_down) return 0;
    const PNT at = ep->v.mouse.where;
    if (ep->v.mouse.button == 1) doc_events().right_button_down = 1;
    doc_events().double_click_pending = 0;
    // The strip is served before `button_down` is set, so the release that follows finds no button
    // down and ends nothing.
    if ((doc->view_flags & VIEW_TOOLS) && in(v.toolstrip_rect, at)) {
        int32_t tool = 0;
        if (doc_strip_tool_at(doc, ep, &tool)) tedit_set_submode(doc, tool);
        return 1;
    }
    if (!in(v.client_rect, at)) return 0;
    doc->button_down = 1;
    doc_track_pointer(doc, ep);
    if (doc_events().right_button_down) {
        tedit_window_context_palette(doc);
    } else if (doc->interaction == IA_NONE) {
        // The press point comes from the pointer position that doc_track_pointer has just stored,
        // so the tracking must go first. The press counts as a click until mouse_move sees it
        // leave the slop.
        doc_set_press_point(doc, PNT{doc->pointer_v, doc->pointer_h});
        doc_events().press_pending = 1;
        if (doc->tool == TEDIT_TOOL_EDIT) tedit_press(doc);
    }
    // The trap keeps the pointer's events coming to this window during a drag, so that the release
    // arrives even outside it; mouse_up lets the pointer go.
    if (win) xvt_win_trap_pointer(win);
    refresh_status(doc);
    return 1;
}

// A button released: the drag, palette click, selection or rubber band
// that the press began ends.
int mouse_up(DocContext* doc, EVENT* ep)
{
    // A drag ends where the button came up: when no move reported the
    // pointer there, the drag follows it there first.
    if (doc->button_down && !doc_events().press_pending && !doc_events().double_click_pending) {
        // The copied event goes through the normal move path while `button_down` is still set. If
        // the pointer was already reported at this place, mouse_move returns without doing
        // anything.
        EVENT move = *ep;
        move.type = E_MOUSE_MOVE;
        tedit_input_event(doc, &move);
    }
    xvt_win_release_pointer();
    if (ep->v.mouse.button == 1) doc_events().right_button_down = 0;
    if (!doc->button_down) return 1;
    doc->button_down = 0;
    if (doc_events().double_click_pending) {
        doc_events().double_click_pending = 0;
        return 1;
    }
    doc_track_pointer(doc, ep);
    if (frame_drag(doc, true)) {
        // The sub-mode's drag ended.
    } else if (doc->interaction == IA_PALETTE) {
        doc_palette_click(doc);
    } else {
        if (doc->tool == TEDIT_TOOL_EDIT) tedit_release(doc);
        if (doc->rubber_active) doc_rubber_band_end(doc);
    }
    doc_events().press_pending = 0;
    refresh_status(doc);
    doc_menu_state(doc);
    return 1;
}

// A drag with the button down, by the tool: selecting, a rubber band, or
// the start of a fit, spacing or slant drag.
void drag_by_tool(DocContext* doc)
{
    // The order matters: a running rubber band goes on before a tool could begin something new.
    // Once a press method has set the interaction, frame_drag takes the further moves and this
    // method is not reached.
    if (doc->tool == TEDIT_TOOL_EDIT)
        tedit_drag_select(doc);
    else if (doc->rubber_active)
        doc_rubber_band_track(doc);
    else if (doc->tool == TEDIT_TOOL_FIT)
        tedit_fit_press(doc);
    else if (doc->tool == TEDIT_TOOL_SPACING)
        tedit_spacing_press(doc);
    else if (doc->tool == TEDIT_TOOL_SLANT)
        tedit_slant_press(doc);
    else if (const ToolDescriptor* d = descriptor(doc); d && d->drag_rubber_band)
        doc_rubber_band_begin(doc);
}

// The pointer moved: the palette follows it, a press turns into a drag
// once it left the click's slop, a drag goes on.
int mouse_move(DocContext* doc, EVENT* ep, WINDOW win)
{
    if (!win || xvt_scr_get_focus_vobj() != win) return 0;
    const PNT at = ep->v.mouse.where;
    // The palette comes before the client area test, so it follows the pointer beyond that area
    // too.
    if (doc->interaction == IA_PALETTE) {
        doc_track_pointer(doc, ep);
        doc_palette_move(doc, at);
        return 1;
    }
    if (!in(doc->view.client_rect, at)) return 0;
    if (at.v == doc->pointer_v && at.h == doc->pointer_h) return 1;
    doc_tool_cursor_once(doc);
    doc_track_pointer(doc, ep);
    const PNT press = doc_press_point(doc);
    // Clearing the flag here lets the drag begin with this same move. It is not set again until
    // the next press, so a drag that returns to its starting point remains a drag.
    if (doc_events().press_pending &&
        (std::abs(doc->pointer_v - press.v) > DOC_CLICK_SLOP || std::abs(doc->pointer_h - press.h) > DOC_CLICK_SLOP))
        doc_events().press_pending = 0;
    if (frame_drag(doc, false)) {
        // The sub-mode's drag goes on.
    } else if (doc->button_down && !doc_events().press_pending && !doc_events().right_button_down) {
        drag_by_tool(doc);
    }
    refresh_status(doc);
    return 1;
}

// A double click: the zoom goes back, the edit tool selects a word.
int mouse_double(DocContext* doc, EVENT* ep)
{
    // With the button marked as up, the release that follows a double click ends no drag and does
    // not disturb the selected word.
    doc->button_down = 0;
    if (!in(doc->view.client_rect, ep->v.mouse.where)) return 1;
    doc_track_pointer(doc, ep);
    if (doc->tool == TEDIT_TOOL_ZOOM) {
        tedit_set_submode(doc, doc_previous_tool(doc));
        doc_back(doc);
        xvt_app_process_pending_events();
    } else if (doc->tool == TEDIT_TOOL_EDIT) {
        tedit_select_word(doc);
    }
    refresh_status(doc);
    doc_menu_state(doc);
    return 1;
}

// Characters and the caret keys are the editor's; function keys and the
// other keys beyond the characters go on to the window.
int char_event(DocContext* doc, EVENT* ep)
{
    const int code = ep->v.chr.ch;
    const bool ours = code < 256 || (code >= K_UP && code <= K_END) || code == K_KP_ADD || code == K_KP_SUBTRACT ||
                      (ep->v.chr.control && (code == K_WRIGHT || code == K_BTAB));
    if (!ours) return 0;
    // With another sub-mode's tool the character is still reported as taken, so it does not act on
    // the window while a text is being edited.
    if (doc->tool == TEDIT_TOOL_EDIT) tedit_key(doc, ep);
    return 1;
}

}  // namespace

int tedit_input_event(DocContext* doc, EVENT* ep)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = state_of(obj);
    if (!st || !ep) return 0;
    WINDOW win = static_cast<WINDOW>(doc->window);
    // The panels and the tab ruler see the events first.
    const bool drag_move = ep->type == E_MOUSE_MOVE && doc->button_down;
    if (win && !drag_move && doc_panel_event(win, ep)) return 1;
    if (win && text_tabs_mouse(win, ep)) return 1;
    switch (ep->type) {
    case E_MOUSE_DOWN:
        return mouse_down(doc, ep, win);
    case E_MOUSE_UP:
        return mouse_up(doc, ep);
    case E_MOUSE_MOVE:
        return mouse_move(doc, ep, win);
    case E_MOUSE_DBL:
        return mouse_double(doc, ep);
    case E_CHAR:
        return char_event(doc, ep);
    case E_COMMAND: {
        tedit_caret_force(doc, 0);
        const int taken = tedit_command(doc, int(ep->v.cmd.tag));
        // The command may have closed the editor, so the state is looked up anew instead of using
        // `st`, and the caret returns only if there is still an editor.
        if (tedit_state(doc)) tedit_caret_force(doc, 1);
        return taken;
    }
    default:
        return 0;
    }
}
