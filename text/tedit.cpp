// The in-place text editor: its state and buffer, how a text opens and
// closes, and the character layout.
#include "text/tedit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/dlg.h"
#include "core/appinfo.h"
#include "core/sysui.h"
#include "core/textfmt.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/toolface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "fonts/glyph.h"
#include "text/teditattr.h"
#include "text/teditdraw.h"
#include "text/teditinput.h"
#include "text/teditmode.h"
#include "text/textlayout.h"
#include "text/texttabs.h"

namespace {

// Multiplier from degrees to radians, so 180 gives about 3.14159265. The object's rotation and
// slant and a run's slant pass through it before a sine, cosine or tangent is taken.
constexpr double DEG = 0.017453292519;
// Line extents start inverted, low sides at the largest value and high sides at the smallest, so
// the first std::min and std::max against them take the character's own value. The high start is
// the negated maximum, the lower end of the range tedit_um keeps.
constexpr int32_t EMPTY_LOW = INT32_MAX;
constexpr int32_t EMPTY_HIGH = -INT32_MAX;

// The one editor of the program.
TextEditSession g_session;

// Accepts null, so callers test once here before they touch tail.text.
bool is_text(const DocObject* o)
{
    return o && o->type == OBJ_TEXT;
}

// Null for a null object, for one that is not a text, and for a text that has no editor attached.
// Unlike tedit_state it does not look at the window's mode, so it also works while the editor is
// being opened or closed.
TextEditState* state_of(DocObject* o)
{
    return is_text(o) ? o->tail.text.editor : nullptr;
}

// Cuts toward zero instead of rounding: 1.2349 mm becomes 1234 and -1.2349 mm becomes -1234.
int32_t trunc_um(double mm)
{
    return tedit_um_mm(mm);
}

// Positions read back from undo records may lie anywhere in the range:
// sums of them stay in it.
int32_t um_sum(int64_t a, int64_t b)
{
    // The addition is done in 64 bits and clamped afterwards. Callers that subtract widen to
    // int64_t before they negate, for the same reason.
    return tedit_um(a + b);
}

// A new value that differs from the old by exactly 1 keeps the old one, so
// that laying out again does not make positions jitter.
void steady(int32_t& field, int32_t value)
{
    // The difference is taken in 64 bits because the two values may lie at opposite ends of the
    // range. With 1500 in the field, 1499 and 1501 are ignored, while 1502 is stored.
    if (std::abs(int64_t(value) - field) != 1) field = value;
}

void extents_empty(TextLine& l)
{
    l.left = EMPTY_LOW;
    l.bottom = EMPTY_LOW;
    l.right = EMPTY_HIGH;
    l.top = EMPTY_HIGH;
}

// Also serves a state that was only partly built: the record comes from calloc, so what was not
// reached is null and free accepts it. The font is closed before the record that holds its handle
// goes, and the object's pointer is cleared so that state_of gives null from then on.
void free_state(DocObject* obj)
{
    TextEditState* st = state_of(obj);
    if (!st) return;
    if (st->font) font_close(st->font);
    std::free(st->points);
    std::free(st->chars);
    std::free(st->text);
    std::free(st);
    obj->tail.text.editor = nullptr;
}

// Lines the buffer holds: one per line end.
int32_t buffer_lines(const TextEditState* st)
{
    // Relies on the line end kept after the last line: "ab\rcd\r" gives 2. Without that closing CR
    // the last line would not be counted.
    int32_t n = 0;
    for (int32_t i = 0; i < st->count; ++i)
        if (st->text[i] == '\r') ++n;
    return n;
}

// Makes room for n line records.
bool ensure_lines(DocContext* doc, DocObject* obj, int32_t n)
{
    // The grow call is given the shortfall, not the total: with room for 4, a count of 3 and n at
    // 10 it is passed 6. The capacity is tested again afterwards, so true means that n records can
    // be indexed.
    ObjTextTail& t = obj->tail.text;
    if (t.lines && t.line_capacity >= n) return true;
    return text_grow_lines(doc, obj, std::max(0, n - std::max(t.line_capacity, t.line_count))) && t.line_capacity >= n;
}

// Whether the font gives a pair spacing for the two characters, and which.
bool pair_spacing(FontHandle* font, const char* left, const char* right, double* out)
{
    // A tab, a line end or the end of the text on either side means no pair. place_glyph depends
    // on this: the last character of a line gets neither the run's added spacing nor the room of
    // block alignment.
    for (const char* p : {left, right})
        if (*p == 0 || *p == '\t' || *p == '\r' || *p == '\n') return false;
    double v = 0.0;
    // A value that is not finite is refused here, since added to the pen it would spoil the
    // position of what follows on the line. The output is written only when the result is true.
    if (glyph_pair_spacing(font, left, right, &v, 1) != 0 || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

}  // namespace

// ------------------------------------------------------------------ access

TextEditSession& tedit_session()
{
    return g_session;
}

// Needs the window in text-edit mode as well as an attached state. It therefore gives null during
// tedit_start until enter_edit_mode sets the flag, and again in tedit_end once the flag is
// cleared.
TextEditState* tedit_state(DocContext* doc)
{
    if (!doc || !(doc->kind & WINKIND_TEXT_EDIT)) return nullptr;
    return state_of(doc->current_object);
}

DocObject* tedit_object(DocContext* doc)
{
    return tedit_state(doc) ? doc->current_object : nullptr;
}

bool tedit_is_open()
{
    return tedit_session().open;
}

// ------------------------------------------------------------ line helpers

void text_line_baselines(DocObject* obj, int first, int last)
{
    if (!is_text(obj)) return;
    ObjTextTail& t = obj->tail.text;
    const int n = std::min(t.line_count, t.line_capacity);
    if (!t.lines || n <= 0) return;
    // A negative last means through the final line. When last names an earlier line, the baseline
    // of the line below it must already be right, because the walk starts from it.
    if (last < 0 || last >= n) last = n - 1;
    if (first < 0) first = 0;
    for (int i = last; i >= first; --i)
        t.lines[i].baseline =
            i == n - 1 ? trunc_um(obj->y)
                       : tedit_um(int64_t(t.lines[i + 1].baseline) + trunc_um(t.lines[i + 1].spacing * obj->height));
}

void text_refresh_layout(DocObject* obj, int first, int last)
{
    text_line_baselines(obj, first, last);
}

// Gives 0 for a line that does not exist, which a caller cannot tell from a baseline lying at 0.
int32_t text_line_baseline(const DocObject* obj, int line)
{
    if (!is_text(obj)) return 0;
    const ObjTextTail& t = obj->tail.text;
    if (!t.lines || line < 0 || line >= std::min(t.line_count, t.line_capacity)) return 0;
    return t.lines[line].baseline;
}

// Works on the relative line records: left is in thousandths of the height, width a fraction of
// height times width factor, spacing a fraction of the height. A left of 250 at height 5 and x 20
// puts the frame's left side at 21.25.
void text_frame_from_lines(DocObject* obj)
{
    if (!is_text(obj)) return;
    ObjTextTail& t = obj->tail.text;
    const int n = std::min(t.line_count, t.line_capacity);
    if (!t.lines || n <= 0) return;
    double widest = 0.0, spacings = 0.0;
    int32_t leftmost = INT32_MAX;
    for (int i = 0; i < n; ++i) {
        widest = std::max(widest, t.lines[i].width);
        leftmost = std::min(leftmost, t.lines[i].left);
        // The first line's spacing is left out, as a spacing is the distance from a line up to the
        // one above it.
        if (i > 0) spacings += t.lines[i].spacing;
    }
    const double h = obj->height;
    const double width = widest * h * obj->width_factor;
    DRect f;
    f.left = obj->x + h * (leftmost * 0.001);
    f.right = obj->x + width;
    f.bottom = obj->y;
    // The y may stand for the bottom, the last baseline or the first baseline. With y 100, height
    // 10, spacings 1.5, bottom factor -0.25 and top factor 0.75, the first-baseline case gives a
    // bottom of 82.5 and a top of 107.5, which is the top factor's 7.5 above y.
    if (obj->vref == TEXT_VANCHOR_LAST_BASE)
        f.bottom += h * t.bottom_factor;
    else if (obj->vref == TEXT_VANCHOR_FIRST_BASE)
        f.bottom -= h * (spacings - t.bottom_factor);
    f.top = f.bottom + h * (t.top_factor + spacings - t.bottom_factor);
    obj->frame = f;
    t.left_factor = (leftmost * 0.001) / 9600.0;
}

// Frees runs and line records and zeroes their capacities, but line_count stays. Code that takes
// the smaller of count and capacity then sees no lines, and tedit_runs_from_object can still build
// as many records as the text had.
void text_free_layout(DocContext*, DocObject* obj)
{
    if (!is_text(obj)) return;
    ObjTextTail& t = obj->tail.text;
    std::free(t.runs);
    std::free(t.lines);
    t.runs = nullptr;
    t.lines = nullptr;
    t.run_count = 0;
    t.run_capacity = 0;
    t.line_capacity = 0;
}

// Counts exclude the line ends. The source is the editor's buffer when one is attached, where a
// line ends with a single CR, and otherwise the stored text, where CR LF, a lone CR and a lone LF
// each end a line. Both "ab\rcd\r" in the buffer and "ab\r\ncd" as stored give 2 and 2.
void text_count_line_chars(DocContext*, DocObject* obj)
{
    if (!is_text(obj)) return;
    ObjTextTail& t = obj->tail.text;
    if (!t.lines) return;
    const TextEditState* st = t.editor;
    const char* s = st ? st->text : t.text;
    const int32_t len = st ? st->count : (s ? int32_t(std::strlen(s)) : 0);
    int line = 0, n = 0;
    for (int32_t i = 0; i < len && line < t.line_capacity; ++i) {
        if (s[i] == '\r') {
            t.lines[line++].chars = n;
            n = 0;
            if (!st && i + 1 < len && s[i + 1] == '\n') ++i;
        } else if (s[i] == '\n' && !st) {
            t.lines[line++].chars = n;
            n = 0;
        } else {
            ++n;
        }
    }
    // Stored text has no line end after its last line, so the remainder is written even when it is
    // 0. In the buffer the closing CR has already stored the last line, and a remainder exists
    // only when that CR is absent.
    if (line < t.line_capacity && (!st || n > 0)) t.lines[line].chars = n;
}

// A from of -1 copies the object's attributes into run to, and a to of -1 copies run from into the
// object; otherwise one run is copied over another. Indexes are checked against the capacity, not
// the count, because tedit_runs_from_object fills run 0 before it sets the count.
void text_copy_attr(DocContext*, DocObject* obj, int from, int to)
{
    if (!is_text(obj)) return;
    ObjTextTail& t = obj->tail.text;
    if (!t.runs) return;
    auto valid = [&t](int i) { return i >= 0 && i < t.run_capacity; };
    if (from == -1) {
        if (!valid(to)) return;
        TextAttr& a = t.runs[to];
        // Zeroing first leaves the x and y offsets, which the object has no counterpart for here,
        // at 0.
        std::memset(&a, 0, sizeof a);
        std::snprintf(a.font_name, sizeof a.font_name, "%s", obj->name);
        std::snprintf(a.font_dir, sizeof a.font_dir, "%s", obj->style_name);
        a.size_factor = obj->height;
        a.width_factor = obj->width_factor;
        a.spacing = t.letter_spacing;
        a.spacing_mode = t.spacing_mode;
        a.slant = t.italic_angle;
        a.colour_value = 0x7000000;
        a.colour = obj->color_spec;
        a.start = 0;
    } else if (to == -1) {
        if (!valid(from)) return;
        // The offsets and colour_value are not carried back. The height becomes the run's size,
        // which tedit_store_geometry then uses as its divisor.
        const TextAttr& a = t.runs[from];
        std::snprintf(obj->name, sizeof obj->name, "%s", a.font_name);
        std::snprintf(obj->style_name, sizeof obj->style_name, "%s", a.font_dir);
        obj->height = a.size_factor;
        obj->width_factor = a.width_factor;
        t.letter_spacing = a.spacing;
        t.spacing_mode = a.spacing_mode;
        t.italic_angle = a.slant;
        obj->color_spec = a.colour;
    } else if (valid(from) && valid(to) && from != to) {
        t.runs[to] = t.runs[from];
    }
}

// The size is the room of the buffer, not the length of the text. Both directions work in place,
// and pairs that are already CR LF are not doubled.
void text_convert_newlines(char* text, int to_crlf, unsigned size)
{
    if (!text || size == 0) return;
    size_t len = strnlen(text, size);
    if (len >= size) {  // not terminated within its room: end it at the last byte
        text[size - 1] = 0;
        len = size - 1;
    }
    if (!to_crlf) {
        // The write index never passes the read index, so compacting in place is sound. The CR of
        // a pair is kept and its LF skipped; a lone LF is copied as it is.
        size_t w = 0;
        for (size_t r = 0; r < len; ++r) {
            text[w++] = text[r];
            if (text[r] == '\r' && r + 1 < len && text[r + 1] == '\n') ++r;
        }
        text[w] = 0;
        return;
    }
    for (size_t i = 0; i < len; ++i) {
        if (text[i] != '\r' || (i + 1 < len && text[i + 1] == '\n')) continue;
        // One more character and the terminator must fit: "a\rb" has length 3 and needs a size of
        // at least 5. When room runs out, the remaining CRs stay single and the text stays
        // terminated.
        if (len + 2 > size) break;                          // no room for the line feed and the end
        std::memmove(text + i + 2, text + i + 1, len - i);  // the terminator moves too
        text[i + 1] = '\n';
        ++len;
        // Steps over the line feed just written, so the scan goes on with the character after it.
        ++i;
    }
}

// ----------------------------------------------------- buffer index helpers

void tedit_pos_to_line(DocObject* obj, int index, int* line, int* column)
{
    int l = 0, c = 0;
    const ObjTextTail* t = is_text(obj) ? &obj->tail.text : nullptr;
    if (t && t->lines) {
        const int n = std::min(t->line_count, t->line_capacity);
        int start = 0;
        while (l < n - 1 && index > start + t->lines[l].chars) {
            start += t->lines[l].chars + 1;
            ++l;
        }
        c = index - start;
    }
    if (line) *line = l;
    if (column) *column = c;
}

void tedit_line_to_pos(DocObject* obj, int line, int column, int* index)
{
    int pos = 0;
    const ObjTextTail* t = is_text(obj) ? &obj->tail.text : nullptr;
    if (t && t->lines) {
        const int n = std::min({line, t->line_count, t->line_capacity});
        for (int i = 0; i < n; ++i) pos += t->lines[i].chars + 1;
    }
    if (index) *index = pos + column;
}

int tedit_line_of(DocObject* obj, int index)
{
    int line = 0;
    tedit_pos_to_line(obj, index, &line, nullptr);
    return line;
}

int tedit_line_start(DocObject* obj, int line)
{
    int pos = 0;
    tedit_line_to_pos(obj, line, 0, &pos);
    return pos;
}

void tedit_trailing_cr(DocContext*, DocObject* obj, int add)
{
    TextEditState* st = state_of(obj);
    if (!st) return;
    if (add) {
        // Leaves the last byte of the buffer for the terminator, so a full buffer gets no line
        // end.
        if (st->count >= TEDIT_BUFFER_SIZE - 1) return;
        st->text[st->count++] = '\r';
    } else {
        while (st->count > 0 && st->text[st->count - 1] == '\r') --st->count;
    }
    st->text[st->count] = 0;
}

// Needs the runs sorted by start and counted in buffer positions, since one forward walk serves
// both lists. With starts 0 and 5, characters 0 to 4 get run 0 and the rest run 1. Of two runs
// with the same start, the later one takes the characters. Without runs the index is 0.
void tedit_assign_runs(DocContext*, DocObject* obj, int clear)
{
    TextEditState* st = state_of(obj);
    if (!st) return;
    const ObjTextTail& t = obj->tail.text;
    const int nruns = t.runs ? std::min(t.run_count, t.run_capacity) : 0;
    int r = 0;
    for (int32_t i = 0; i < st->count; ++i) {
        while (r + 1 < nruns && t.runs[r + 1].start <= i) ++r;
        st->chars[i].run = r;
        if (clear) st->chars[i].reserved = 0;
    }
}

// Builds run 0 and the line records from the object's own attributes. The results are in
// millimetres already, the height as the run's size and the text's line spacing as each line's,
// which is why prepare_text loads the geometry of a text built here without scaling.
int tedit_runs_from_object(DocContext* doc, DocObject* obj)
{
    if (!is_text(obj)) return 0;
    ObjTextTail& t = obj->tail.text;
    if (!text_grow_runs(doc, obj)) return 0;
    text_copy_attr(doc, obj, -1, 0);
    t.run_count = 1;
    const int32_t lines = std::max(t.line_count, 1);
    if (!ensure_lines(doc, obj, lines)) return 0;
    for (int32_t i = 0; i < lines; ++i) {
        t.lines[i].width = (t.line_widths && i < t.line_count) ? t.line_widths[i] : 0.0;
        t.lines[i].spacing = t.line_spacing;
    }
    text_count_line_chars(doc, obj);
    return 1;
}

// ---------------------------------------------------------------- geometry

void tedit_load_geometry(DocContext*, DocObject* obj, int scale)
{
    // With scale set, fractions of the height become millimetres in place; calling it twice so
    // would scale twice. tedit_store_geometry is the way back. A run's spacing is scaled only in
    // millimetre mode, since otherwise it is a percentage.
    TextEditState* st = state_of(obj);
    if (!st) return;
    ObjTextTail& t = obj->tail.text;
    const double h = obj->height;
    const int nlines = t.lines ? std::min(t.line_count, t.line_capacity) : 0;
    if (scale) {
        for (int i = 0; i < std::min(t.run_count, t.run_capacity); ++i) {
            TextAttr& a = t.runs[i];
            a.size_factor *= h;
            a.x_offset *= h;
            a.y_offset *= h;
            if (a.spacing_mode == TEXT_SPACING_MM) a.spacing *= h;
            a.width_factor *= obj->width_factor;
        }
        for (int i = 0; i < nlines; ++i) t.lines[i].spacing *= h;
    }
    // The origin is kept twice, in whole micrometres for the layout and in exact millimetres, so
    // that storing can recover the fraction cut off here.
    st->origin_x = trunc_um(obj->x);
    st->origin_mm_x = obj->x;
    double y = obj->y;
    if (!(st->flags & TEDIT_NEW_OBJECT)) {
        if (obj->vref == TEXT_VANCHOR_BOTTOM || obj->vref == TEXT_VANCHOR_LAST_BASE)
            for (int i = 1; i < nlines; ++i) y += t.lines[i].spacing;
        if (obj->vref == TEXT_VANCHOR_BOTTOM) y -= t.bottom_factor * h;
    }
    st->origin_y = trunc_um(y);
    st->origin_mm_y = y;
    // The width the alignment compares with: the widest line as stored,
    // measured from the origin like the widths the layout gives, so that
    // a text closed unchanged stays where it was.
    st->ref_width = 0.0;
    // A stored width is a fraction of height times width factor: 3 at height 10 and factor 0.8
    // counts as 24 mm. Unscaled records hold millimetres already.
    for (int i = 0; i < nlines; ++i)
        st->ref_width = std::max(st->ref_width, t.lines[i].width * (scale ? h * obj->width_factor : 1.0));
}

// Turns the edited lines and runs back into the relative stored form and moves the object by what
// the editing did to its anchor. It needs a complete layout in millimetres and the object's height
// already set from run 0, so tedit_write_back copies that run's attributes first.
void tedit_store_geometry(DocContext*, DocObject* obj)
{
    TextEditState* st = state_of(obj);
    if (!st) return;
    ObjTextTail& t = obj->tail.text;
    const int n = t.lines ? std::min(t.line_count, t.line_capacity) : 0;
    if (n <= 0) return;
    const TextLine& lastl = t.lines[n - 1];
    double d = 0.0;
    if (obj->vref == TEXT_VANCHOR_BOTTOM)
        d = lastl.bottom;
    else if (obj->vref == TEXT_VANCHOR_LAST_BASE)
        d = lastl.baseline;
    else if (obj->vref == TEXT_VANCHOR_FIRST_BASE)
        d = st->origin_y;
    double widest = 0.0;
    for (int i = 0; i < n; ++i) widest = std::max(widest, t.lines[i].width);
    double ox = st->origin_x;
    // The stored x is the left edge, so a centred text that grew moves left by half the growth and
    // a right-aligned one by all of it. Growing from 20 to 30 mm centred lowers ox by 5000.
    if (st->alignment == TEXT_ALIGN_CENTER || st->alignment == TEXT_ALIGN_RIGHT)
        ox -= (widest - st->ref_width) * (st->alignment == TEXT_ALIGN_CENTER ? 0.5 : 1.0) * 1000.0;
    double f = (ox - st->origin_x) / 1000.0;
    // The first term is how far the anchor lies from the layout's origin, the second how far that
    // origin lay from the old y. For a text closed unchanged the two cancel, and the exact origin
    // keeps the fraction the layout dropped.
    double g = (d - st->origin_y) / 1000.0 + (st->origin_mm_y - obj->y);
    // Below a millionth of a micrometre a move is rounding, not editing.
    if (std::fabs(f) < 1e-9) f = 0.0;
    if (std::fabs(g) < 1e-9) g = 0.0;
    // The layout knows nothing of rotation or slant, so the shift is turned by the forward matrix
    // before it is added to the object's position.
    const double x = obj->x + st->fwd[0] * f + st->fwd[1] * g;
    const double y = obj->y + st->fwd[2] * f + st->fwd[3] * g;
    obj->x = x;
    obj->y = y;
    obj->text_align = st->alignment;
    const double h = obj->height;
    // Measured against each line's own baseline and divided by the height, the form that
    // text_frame_from_lines and tedit_load_geometry read.
    if (h > 0) {
        t.bottom_factor = (double(lastl.bottom) - lastl.baseline) / 1000.0 / h;
        t.top_factor = (double(t.lines[0].top) - t.lines[0].baseline) / 1000.0 / h;
    }
    // Taken in millimetres before the loop below makes the widths relative.
    obj->width = widest;
    if (h <= 0) return;
    const double wf = obj->width_factor != 0 ? obj->width_factor : 1.0;
    for (int i = 0; i < n; ++i) {
        TextLine& l = t.lines[i];
        // Sides become thousandths of the height, counted from the shifted left edge: 21250
        // against 20000 at height 5 gives 250, which text_frame_from_lines turns back into 1.25
        // mm.
        l.left = tedit_um_mm((l.left - ox) / 1000.0 / h);
        l.right = tedit_um_mm((l.right - ox) / 1000.0 / h);
        l.spacing /= h;
        l.width /= h * wf;
    }
    text_runs_relative(t, h, wf);
}

// The counterpart of the scaling in tedit_load_geometry. Neither divisor may be 0:
// tedit_store_geometry returns before this for a height of 0 or less and passes 1 for a width
// factor of 0.
void text_runs_relative(ObjTextTail& t, double size, double width)
{
    if (!t.runs) return;
    for (int i = 0; i < std::min(t.run_count, t.run_capacity); ++i) {
        TextAttr& a = t.runs[i];
        a.size_factor /= size;
        a.x_offset /= size;
        a.y_offset /= size;
        if (a.spacing_mode == TEXT_SPACING_MM) a.spacing /= size;
        a.width_factor /= width;
    }
}

// ------------------------------------------------------------------- fonts

FontHandle* tedit_open_font(DocContext* doc, const char* name, const char* dir)
{
    // Keeps one font open at a time, owned by the state. Asking for the same name and directory
    // gives the open handle again, and asking for another closes it, so a handle obtained earlier
    // must not be used after a call for a different font. Callers do not close what they get.
    TextEditState* st = state_of(doc ? doc->current_object : nullptr);
    if (!st || !name || !dir) return nullptr;
    if (st->font && std::strcmp(st->font_name, name) == 0 && std::strcmp(st->font_dir, dir) == 0) return st->font;
    tedit_close_font(doc);
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", name);
    st->font = font_open(FONT_LIST_FONTS, buf, dir, 1);
    if (st->font) {
        // The names are noted only after a successful opening, so a failed one is tried again at
        // the next call.
        std::snprintf(st->font_name, sizeof st->font_name, "%s", name);
        std::snprintf(st->font_dir, sizeof st->font_dir, "%s", dir);
    }
    return st->font;
}

void tedit_close_font(DocContext* doc)
{
    TextEditState* st = state_of(doc ? doc->current_object : nullptr);
    if (!st) return;
    if (st->font) font_close(st->font);
    st->font = nullptr;
    st->font_name[0] = 0;
    st->font_dir[0] = 0;
}

// Sets a shear that moves a point sideways by its height times the tangent of the run's slant; 45
// degrees moves it by its full height. A run index out of range gives upright text.
void tedit_run_slant(DocContext* doc, int run)
{
    DocObject* obj = doc ? doc->current_object : nullptr;
    TextEditState* st = state_of(obj);
    if (!st) return;
    const ObjTextTail& t = obj->tail.text;
    const double s = (t.runs && run >= 0 && run < t.run_count) ? t.runs[run].slant : 0.0;
    st->slant[0] = 1.0;
    st->slant[1] = std::tan(s * DEG);
    st->slant[2] = 0.0;
    st->slant[3] = 1.0;
}

// ------------------------------------------------------------------ layout

namespace {

struct LayoutPass {
    DocContext* doc;
    DocObject* obj;
    TextEditState* st;
    // Kept apart from the state's own alignment, because the first pass over a block-aligned text
    // runs as left-aligned.
    int alignment;
    bool block;  // the second pass of block alignment
};

// One pass over the characters first..last: pen positions, baselines and
// boxes of the characters, extents of the lines.
class LayoutWalk {
  public:
    // Keeps a reference to the pass, which must therefore outlive the walk. One walk serves one
    // call of run, as the members are not reset.
    explicit LayoutWalk(const LayoutPass& p) : p_(p), st_(p.st), t_(p.obj->tail.text) {}
    void run(int first, int last);

  private:
    bool find_range(int first, int last);
    double extra_for(int l) const;
    void take_run(TextEditChar& rec);
    void line_end(int i, TextEditChar& rec);
    void align_line(int i, TextLine& L);
    void fine_step(int i, TextEditChar& rec, uint8_t c);
    bool glyph_of(int i, TextEditChar& rec, uint8_t c, GlyphInfo& g);
    void place_glyph(int i, TextEditChar& rec, uint8_t c);

    const LayoutPass& p_;
    TextEditState* st_;
    ObjTextTail& t_;
    int nlines_ = 0;
    int start_ = 0, end_ = 0;
    int line_ = 0, line_start_ = 0;
    // The pen in millimetres, not cut to micrometres. Positions stored in the characters are
    // derived from it, so their truncation does not add up along a line.
    double px_ = 0.0;
    int32_t base_um_ = 0;  // the baseline of the line being laid out
    int last_run_ = -1;
    FontHandle* font_ = nullptr;
    // These belong to the current run and are set by take_run. hw_ is size times width factor, the
    // scale for horizontal measures; pair_factor_ scales the font's pair spacing, and added_ is a
    // fixed room in millimetres used in that spacing mode.
    double units_ = 0.0, pair_factor_ = 1.0, added_ = 0.0, fine_ = 0.0, size_ = 0.0, hw_ = 0.0, tslant_ = 0.0;
    double extra_ = 0.0;
    const TextAttr* run_ = nullptr;
};

// The characters to lay out and the line they start on, whose baseline
// and extents start afresh; false when there is nothing to do.
bool LayoutWalk::find_range(int first, int last)
{
    nlines_ = std::min(t_.line_count, t_.line_capacity);
    if (st_->count <= 0 || nlines_ <= 0 || !t_.runs || t_.run_count <= 0) return false;
    if (first >= 0) tedit_pos_to_line(p_.obj, std::min(first, st_->count - 1), &line_, nullptr);
    tedit_line_to_pos(p_.obj, line_, 0, &start_);
    end_ = st_->count - 1;
    if (last >= 0) {
        int ll = 0;
        tedit_pos_to_line(p_.obj, std::min(last, st_->count - 1), &ll, nullptr);
        tedit_line_to_pos(p_.obj, ll, t_.lines[ll].chars, &end_);
        end_ = std::min(end_, st_->count - 1);
    }
    if (start_ > end_) return false;
    int32_t base = st_->origin_y;
    // Baselines go down the page from the origin, so each spacing up to the starting line is
    // subtracted. The result depends only on the origin and the spacings, not on earlier layouts.
    for (int i = 1; i <= line_; ++i) base = um_sum(base, -int64_t(trunc_um(t_.lines[i].spacing)));
    px_ = st_->origin_x / 1000.0;
    base_um_ = base;
    st_->chars[start_].pen_x = st_->origin_x;
    st_->chars[start_].baseline = base;
    extents_empty(t_.lines[line_]);
    line_start_ = start_;
    return true;
}

// The room block alignment adds after each character of line l.
double LayoutWalk::extra_for(int l) const
{
    // The difference to the widest line is shared among the gaps, one fewer than the characters:
    // 50 against 44 mm with 13 characters gives 0.5 mm each. The widths must come from the
    // left-aligned pass before. The widest line gets 0 itself, so its width stays a valid measure
    // during the second pass.
    const TextLine& nl = t_.lines[l];
    if (nl.chars <= 1) return 0.0;
    const double e = (t_.lines[st_->widest_line].width - nl.width) / (nl.chars - 1);
    // The size compared with is that of the line's first character, so line_start_ must already
    // point at this line.
    const int r = st_->chars[std::min(st_->count - 1, line_start_)].run;
    const double sz = (r >= 0 && r < t_.run_count) ? t_.runs[r].size_factor : size_;
    // Where each gap would exceed 0.8 of the character size the line is left unspread, so a very
    // short line is not torn apart.
    return e > 0.8 * sz ? 0.0 : e;
}

// A character of another run (or the first): its font, spacing and size.
void LayoutWalk::take_run(TextEditChar& rec)
{
    last_run_ = rec.run;
    // The clamp keeps an index that no longer fits the runs within the array.
    run_ = &t_.runs[std::clamp(rec.run, 0, t_.run_count - 1)];
    // The slant and font helpers look the state up through the document's current object, so the
    // text laid out must be that object. enter_edit_mode sets it before its first layout for this
    // reason.
    tedit_run_slant(p_.doc, rec.run);
    tslant_ = st_->slant[1];
    font_ = tedit_open_font(p_.doc, run_->font_name, run_->font_dir);
    units_ = font_ ? text_font_units(font_) : 0.0;
    // In percentage mode a spacing of 100 applies the font's pair spacing unchanged. In millimetre
    // mode the pair spacing counts in full and the run's spacing is added to it.
    if (run_->spacing_mode != TEXT_SPACING_MM) {
        pair_factor_ = run_->spacing * 0.01;
        // Later the factor is multiplied by hw_, which contains the width factor; dividing here
        // cancels it, so the pair spacing follows the size alone.
        if ((p_.obj->flags & OBJF_KERN_UNSCALED) && run_->width_factor != 0) pair_factor_ /= run_->width_factor;
        added_ = 0.0;
    } else {
        pair_factor_ = 1.0;
        added_ = run_->spacing;
    }
    size_ = run_->size_factor;
    hw_ = size_ * run_->width_factor;
    fine_ = TEXT_FINE_STEP * hw_;
    // The character's position was already set from the pen before the run was taken, so the
    // offset goes to both.
    px_ += run_->x_offset;
    rec.pen_x = um_sum(rec.pen_x, trunc_um(run_->x_offset));
}

// A centred or right-aligned line is moved by what its width leaves.
void LayoutWalk::align_line(int i, TextLine& L)
{
    if (p_.alignment != TEXT_ALIGN_CENTER && p_.alignment != TEXT_ALIGN_RIGHT) return;
    const double factor = p_.alignment == TEXT_ALIGN_CENTER ? 0.5 : 1.0;
    // The shift is what the line lacks against the reference width. With 40 mm as reference and a
    // 30 mm line, a centred line moves by 5 mm and a right-aligned one by 10. It is worked out
    // before the loop, which changes the first pen position it reads.
    const int32_t shift =
        trunc_um((st_->ref_width - (int64_t(L.right) - st_->chars[line_start_].pen_x) / 1000.0) * factor);
    for (int k = line_start_; k <= i; ++k) {
        st_->chars[k].pen_x = um_sum(st_->chars[k].pen_x, shift);
        st_->chars[k].left = um_sum(st_->chars[k].left, shift);
        st_->chars[k].right = um_sum(st_->chars[k].right, shift);
    }
    L.left = um_sum(L.left, shift);
    L.right = um_sum(L.right, shift);
}

// A line end: the line's extents, baseline and width are complete; the
// next line starts.
void LayoutWalk::line_end(int i, TextEditChar& rec)
{
    // The line end gets a box without width but as high as the run's size, so an empty line still
    // has extents.
    TextLine& L = t_.lines[line_];
    rec.left = rec.right = rec.pen_x;
    rec.bottom = rec.baseline;
    rec.top = um_sum(rec.baseline, trunc_um(size_));
    L.left = std::min(L.left, rec.left);
    L.right = std::max(L.right, rec.right);
    L.bottom = std::min(L.bottom, rec.bottom);
    L.top = std::max(L.top, rec.top);
    // Chained to the record of the line above, so a layout that starts further down relies on that
    // line having been laid out.
    L.baseline = line_ == 0 ? st_->origin_y : um_sum(t_.lines[line_ - 1].baseline, -int64_t(trunc_um(L.spacing)));
    // Must come before align_line: the width is measured from the origin, and the alignment shift
    // would otherwise enter it.
    L.width = (int64_t(L.right) - st_->origin_x) / 1000.0;
    align_line(i, L);
    // The closing line end of the range starts no new line, and neither does one without a further
    // line record.
    if (i < end_ && line_ + 1 < nlines_) {
        ++line_;
        line_start_ = i + 1;
        px_ = st_->origin_x / 1000.0;
        // take_run adds the offset only when the run changes. A run that continues over the line
        // end has to have it added here, because the pen starts again at the origin.
        if (st_->chars[i + 1].run == last_run_) px_ += run_->x_offset;
        base_um_ = um_sum(base_um_, -int64_t(trunc_um(t_.lines[line_].spacing)));
        extents_empty(t_.lines[line_]);
        extra_ = 0.0;
        if (p_.block) {
            extra_ = extra_for(line_);
            if (line_ == st_->widest_line) st_->redraw_all = 1;
        }
    }
}

// A narrowing or widening code moves the pen by the fine step.
void LayoutWalk::fine_step(int i, TextEditChar& rec, uint8_t c)
{
    // The box spans the old and the new pen position whichever way the pen moves, and it has no
    // height. The extents of the line are not touched.
    const double before = px_;
    px_ += c == TEXT_CODE_NARROW ? -fine_ : fine_;
    steady(rec.left, trunc_um(std::min(before, px_)));
    steady(rec.right, trunc_um(std::max(before, px_)));
    rec.bottom = rec.top = rec.baseline;
    // The pair looked up is formed by the characters on either side of the code, as if they stood
    // next to each other. The test for i above 0 keeps the lookup inside the buffer.
    double ps = 0.0;
    if (i > 0 && font_ && units_ > 0 && pair_spacing(font_, &st_->text[i - 1], &st_->text[i + 1], &ps))
        px_ += ps * pair_factor_ * hw_ / units_ + added_;
}

// The glyph of character i (a tab's advance to its stop); false when it
// takes no room.
bool LayoutWalk::glyph_of(int i, TextEditChar& rec, uint8_t c, GlyphInfo& g)
{
    if (c != '\t') return font_ && text_glyph_info(font_, &st_->text[i], &g);
    const double sp = run_->spacing;
    // Stops are measured from the text's x; the editor's frame from its
    // origin, x truncated to 1/1000 mm: the same point for both, so that a
    // tab ends where it ended before.
    const double x_saved = p_.obj->x;
    p_.obj->x = st_->origin_x * 0.001;
    const int r = text_tab_advance(p_.doc, p_.obj, font_, size_, run_->width_factor, run_->spacing_mode, sp, rec.pen_x,
                                   &g, st_->text + line_start_, i - line_start_, TAB_ADVANCE_SPACING_ARG);
    p_.obj->x = x_saved;
    // Without a stop to its right a tab takes no room.
    if (r < 0) return false;
    // place_glyph divides by the units and drops a glyph whose units are not above 0, so a tab
    // without any is given a nonzero figure.
    if (g.units <= 0) g.units = 2048.0f;
    return true;
}

// A glyph (or tab): the pen advances, the character's box and the line's
// extents (the slant included) grow.
void LayoutWalk::place_glyph(int i, TextEditChar& rec, uint8_t c)
{
    // A character whose glyph is not found leaves pen, line extents and its own box as they are.
    GlyphInfo g{};
    if (!glyph_of(i, rec, c, g) || !(g.units > 0)) return;
    TextLine& L = t_.lines[line_];
    const double u = g.units;
    // Font units become millimetres by size and width factor: an advance of 1024 with 2048 units,
    // size 10 and factor 0.8 moves the pen by 4 mm. The box below still uses the character's
    // stored pen position, which is where it began.
    px_ += g.advance * hw_ / u;
    // The spacing added by the run and by block alignment comes along only with a valid pair,
    // hence between characters and not after the last one of a line.
    double ps = 0.0;
    if (font_ && pair_spacing(font_, &st_->text[i], &st_->text[i + 1], &ps))
        px_ += ps * pair_factor_ * hw_ / u + added_ + extra_;
    // A run's vertical offset moves the box of the character but not its baseline, so the line
    // keeps its own.
    const int32_t yb = um_sum(rec.baseline, trunc_um(run_->y_offset));
    rec.bottom = um_sum(yb, trunc_um(g.ymin * size_ / u));
    rec.top = um_sum(yb, trunc_um(g.ymax * size_ / u));
    steady(rec.left, um_sum(rec.pen_x, trunc_um(g.xmin * hw_ / u)));
    steady(rec.right, um_sum(rec.pen_x, trunc_um(g.xmax * hw_ / u)));
    rec.units = g.units;
    // Leaning right, a glyph reaches furthest left at its lowest point and furthest right at its
    // top; leaning left it is the other way round. The slant enters the line's extents only, while
    // the character's own box stays upright.
    const double lo = tslant_ < 0 ? g.ymax : g.ymin;
    const double hi = tslant_ < 0 ? g.ymin : g.ymax;
    const int32_t ls = um_sum(rec.pen_x, trunc_um(g.xmin * hw_ / u + (lo * size_ / u) * tslant_));
    const int32_t rs = um_sum(rec.pen_x, trunc_um(g.xmax * hw_ / u + (hi * size_ / u) * tslant_));
    L.left = std::min(L.left, ls);
    L.right = std::max(L.right, rs);
    L.bottom = std::min(L.bottom, rec.bottom);
    L.top = std::max(L.top, rec.top);
}

void LayoutWalk::run(int first, int last)
{
    if (!find_range(first, last)) return;
    extra_ = p_.block ? extra_for(line_) : 0.0;
    for (int i = start_; i <= end_; ++i) {
        TextEditChar& rec = st_->chars[i];
        const uint8_t c = uint8_t(st_->text[i]);
        // The first character has its run taken even when the index equals the initial -1, so run_
        // is set before anything uses it.
        if (rec.run != last_run_ || i == start_) take_run(rec);
        if (c == '\r')
            line_end(i, rec);
        else if (c == TEXT_CODE_NARROW || c == TEXT_CODE_WIDEN)
            fine_step(i, rec, c);
        else
            place_glyph(i, rec, c);
        // Each character prepares the place of the next. After a line end the pen and baseline are
        // already those of the new line, and take_run can then add its offset to a position that
        // is set.
        if (i < end_) {
            steady(st_->chars[i + 1].pen_x, trunc_um(px_));
            steady(st_->chars[i + 1].baseline, base_um_);
        }
    }
}

void layout_pass(const LayoutPass& p, int first, int last)
{
    LayoutWalk(p).run(first, last);
}

}  // namespace

// Needs current line counts and run indexes. Block alignment ignores the range and lays out
// everything twice, since a change in one line may alter the widest: once left-aligned for the
// natural widths, then spread to the widest. Other alignments lay out the lines from first to
// last, with -1 for no limit.
void tedit_layout(DocContext* doc, DocObject* obj, int first, int last)
{
    TextEditState* st = state_of(obj);
    if (!st || !st->chars) return;
    if (st->alignment == TEXT_ALIGN_JUSTIFY) {
        layout_pass({doc, obj, st, TEXT_ALIGN_LEFT, false}, -1, -1);
        const ObjTextTail& t = obj->tail.text;
        const int n = std::min(t.line_count, t.line_capacity);
        const int old = st->widest_line;
        st->widest_line = 0;
        for (int i = 1; i < n; ++i)
            if (t.lines[i].width > t.lines[st->widest_line].width) st->widest_line = i;
        if (old != st->widest_line) st->redraw_all = 1;
        layout_pass({doc, obj, st, TEXT_ALIGN_JUSTIFY, true}, -1, -1);
        return;
    }
    layout_pass({doc, obj, st, st->alignment, false}, first, last);
}

// The union of the character boxes in millimetres, before the object's rotation and slant. Without
// an editor or characters the object's own box is given, and without an object the rectangle is
// left unchanged.
DRect* tedit_bbox(DRect* rect, DocContext*, DocObject* obj)
{
    if (!rect) return rect;
    TextEditState* st = state_of(obj);
    if (!st || !st->chars || st->count <= 0) {
        if (obj) *rect = obj->bbox;
        return rect;
    }
    int32_t top = INT32_MIN, left = INT32_MAX, bottom = INT32_MAX, right = INT32_MIN;
    for (int32_t i = 0; i < st->count; ++i) {
        const TextEditChar& c = st->chars[i];
        top = std::max(top, c.top);
        left = std::min(left, c.left);
        bottom = std::min(bottom, c.bottom);
        right = std::max(right, c.right);
    }
    rect->top = top * 0.001;
    rect->left = left * 0.001;
    rect->bottom = bottom * 0.001;
    rect->right = right * 0.001;
    return rect;
}

// ------------------------------------------------------------ open, close

void text_runs_to_buffer(ObjTextTail& t)
{
    // Run starts in the stored text count CR and LF separately, while the buffer has one character
    // for both, so each start loses the line feeds before it. For "ab\r\ncd" a run starting at 4
    // starts at 3 in the buffer. The stored text must still be in place.
    if (!t.runs || !t.text) return;
    const int32_t n = std::min(t.run_count, t.run_capacity);
    for (int32_t r = 0; r < n; ++r) {
        int32_t feeds = 0;
        for (int32_t i = 1; i < t.runs[r].start && t.text[i]; ++i)
            if (t.text[i] == '\n' && t.text[i - 1] == '\r') ++feeds;
        t.runs[r].start -= feeds;
    }
}

// The way back: each CR before a start will gain a line feed, so 3 in "ab\rcd" becomes 4. It reads
// the buffer with its single CRs, not the converted text.
void text_runs_to_stored(ObjTextTail& t, const char* buffer, int32_t count)
{
    if (!t.runs) return;
    const int32_t n = std::min(t.run_count, t.run_capacity);
    for (int32_t r = 0; r < n; ++r) {
        int32_t feeds = 0;
        for (int32_t i = 0; i < t.runs[r].start && i < count; ++i)
            if (buffer[i] == '\r') ++feeds;
        t.runs[r].start += feeds;
    }
}

namespace {

// The length the text has in the editor: its characters with CR LF pairs
// taken as one, plus the line end the editor keeps after the last line.
int64_t editor_length(const char* s)
{
    // A null text counts as the closing line end alone, 1; "ab\r\ncd" counts 6. The total is kept
    // in 64 bits so that may_open can compare it before anything is copied.
    if (!s) return 1;
    int64_t n = 0;
    for (size_t i = 0; s[i]; ++i) {
        if (s[i] == '\n' && i > 0 && s[i - 1] == '\r') continue;
        ++n;
    }
    return n + 1;
}

bool has_graphic_mods(const DocObject* o)
{
    return std::fabs(o->arc_angle) > 0.001 || o->freeform || o->perspective;
}

// Rotation after shear, stored as two rows: x becomes fwd[0]*x + fwd[1]*y and y becomes fwd[2]*x +
// fwd[3]*y. At 90 degrees without slant, a shift of 1 along the line becomes a shift of 1 upward.
// The second column is built from the first, so the cosine and sine are set before it.
void set_matrices(TextEditState* st, const DocObject* o)
{
    const double angle = o->rotation * DEG;
    const double k = std::tan(-o->slant * DEG);
    st->fwd[0] = std::cos(angle);
    st->fwd[2] = std::sin(angle);
    st->fwd[1] = k * st->fwd[0] - st->fwd[2];
    st->fwd[3] = k * st->fwd[2] + st->fwd[0];
    const double k2 = std::tan(o->slant * DEG);
    st->inv[0] = std::cos(-angle);
    st->inv[2] = std::sin(-angle);
    st->inv[1] = k2 * st->inv[0] - st->inv[2];
    st->inv[3] = k2 * st->inv[2] + st->inv[0];
}

void refuse(DocContext* doc, bool beep)
{
    if (beep) sys_beep();
    doc_pop_tool(doc);
}

// Everything a failed opening made, undone; `marked`: the document was
// marked changed before a new text was made.
int fail_start(DocContext* doc, DocObject* obj, bool created, bool undo_open, bool marked)
{
    // The state goes first, so the undo acts on a text without an editor. An existing text is then
    // restored from the record opened at the start and that record dropped, while a new one is
    // removed from selection and document. Returns 0 so that tedit_start can pass it on.
    free_state(obj);
    if (undo_open) {
        undo_undo(doc);
        undo_drop_top(doc);
    }
    if (created) {
        sel_clear(doc, 0);
        obj_unlink_free(doc, obj, 0, 1);
        // A text that never came changed nothing.
        doc_set_modified(doc, marked ? 1 : 0);
        if (doc->current_object == obj) doc->current_object = nullptr;
        // The new text's handles, drawn in exclusive or, stand on the
        // screen or not as paints came while its dialog was open: the
        // drawing area is painted again without them.
        doc_invalidate(doc);
    }
    doc_menu_state(doc);
    return 0;
}

// Whether the current object (or a new text when there is none) may be
// opened in place: refused with the tool popped when not.
bool may_open(DocContext* doc, DocObject* obj)
{
    // The session is shared by the whole program, so an editor open in any document refuses
    // another one.
    if ((obj && obj->type != OBJ_TEXT) || tedit_session().open) {
        refuse(doc, true);
        return false;
    }
    if (!obj) return true;
    if (obj->tail.text.editor) {
        refuse(doc, false);
        return false;
    }
    // A text longer than the buffer is not opened in place: nothing is
    // copied and the text stays as it is.
    const int64_t len = editor_length(obj->tail.text.text);
    if (len > TEDIT_MAX_CHARS) {
        char msg[320];
        textfmt_res(msg, sizeof msg, 2309, "%d > %d", int(std::min<int64_t>(len, INT32_MAX)), TEDIT_MAX_CHARS);
        dlg_error("%s", msg);
        refuse(doc, false);
        return false;
    }
    // Asked last, after the length is known to fit, so the user does not agree to lose the arc of
    // a text that would be refused anyway.
    if (has_graphic_mods(obj)) {
        char q[256];
        sys_load_string_n(2308, q, sizeof q);
        if (dlg_yes_no(1, "%s", q) != 1) {
            refuse(doc, false);
            return false;
        }
    }
    return true;
}

// A new text at the pointer, selected alone; null when none could be made.
DocObject* new_text_at_pointer(DocContext* doc)
{
    DocObject* obj = obj_create(doc, OBJ_TEXT);
    if (!obj) {
        refuse(doc, false);
        return nullptr;
    }
    sel_clear(doc, 0);
    sel_add(doc, obj, 1, 0);
    obj->x = doc->pointer.x;
    obj->y = doc->pointer.y;
    return obj;
}

// The editor's state attached to the text, its buffer holding the text
// with CR LF pairs made single CRs; false when memory ran out (what was
// made stays attached for fail_start).
bool attach_state(DocObject* obj, bool created)
{
    // Zeroed memory and attaching the record at once let free_state clear up after a failure at
    // any later step.
    auto* st = static_cast<TextEditState*>(std::calloc(1, sizeof(TextEditState)));
    if (!st) return false;
    ObjTextTail& t = obj->tail.text;
    t.editor = st;
    // The caret stays blocked until enter_edit_mode has laid the text out, since before that it
    // has no position.
    st->flags = (created ? TEDIT_NEW_OBJECT : 0) | TEDIT_CARET_BLOCKED;
    st->alignment = std::clamp(obj->text_align, 0, 3);
    set_matrices(st, obj);
    // Both buffers have their full size from the start, and a character and its record share one
    // index.
    st->chars = static_cast<TextEditChar*>(std::calloc(TEDIT_BUFFER_SIZE, sizeof(TextEditChar)));
    st->text = static_cast<char*>(std::calloc(TEDIT_BUFFER_SIZE, 1));
    if (!st->chars || !st->text) return false;
    if (t.text) {
        // The length was checked before, so the text fits with its line end.
        int32_t n = 0;
        for (size_t i = 0; t.text[i] && n < TEDIT_MAX_CHARS; ++i) {
            if (t.text[i] == '\n' && i > 0 && t.text[i - 1] == '\r') continue;
            st->text[n++] = t.text[i];
        }
        st->text[n] = 0;
        st->count = n;
    }
    st->points_size = 12000;
    st->points = static_cast<uint8_t*>(std::malloc(size_t(st->points_size)));
    return st->points != nullptr;
}

// A text without runs gets them from the object (a new one through the
// attribute dialog). 1 when they were built, 0 when the text had them, -1
// when building failed or the dialog was cancelled.
int build_runs(DocContext* doc, DocObject* obj, TextEditState* st, bool created)
{
    ObjTextTail& t = obj->tail.text;
    if (t.run_count > 0 && t.runs) return 0;
    if (t.line_count < 1) t.line_count = 1;
    if (!tedit_runs_from_object(doc, obj)) return -1;
    if (created) {
        st->flags |= TEDIT_ATTR_DIALOG;
        // The font the state holds is closed before the dialog runs, and the layout opens what the
        // chosen attributes name.
        tedit_close_font(doc);
        const int ok = tedit_attr_dialog(doc, obj, 0, 1);
        st->flags &= ~TEDIT_ATTR_DIALOG;
        if (!ok) return -1;
        t.run_count = 1;
        t.line_count = 1;
    }
    return 1;
}

// The line records of the buffer, the text's arc, free form and
// perspective dropped, the ruler's area, the runs' geometry.
bool prepare_text(DocContext* doc, DocObject* obj, TextEditState* st, bool built)
{
    // Expects the closing line end in the buffer already, as the line count is taken from it.
    // tedit_start adds it before.
    ObjTextTail& t = obj->tail.text;
    // The editor keeps a line record for every line end of its buffer.
    const int32_t lines = std::max(buffer_lines(st), 1);
    if (!ensure_lines(doc, obj, lines)) return false;
    t.line_count = lines;
    text_count_line_chars(doc, obj);
    obj->arc_angle = 0.0;
    obj->freeform = 0;
    obj->perspective = 0;
    st->area_at_start = obj->bbox;
    st->ruler_area.bottom = t.line_count * t.line_spacing + obj->y + 5.0;
    st->ruler_area.top = st->ruler_area.bottom + 20.0;
    st->ruler_area.left = obj->bbox.left;
    st->ruler_area.right = obj->bbox.right;
    st->flags |= TEDIT_RULER_UNDRAWN;
    // Runs that came with the text count in stored positions and must be converted before the
    // characters are given their runs. A run just built starts at 0 and needs no conversion.
    if (!built) text_runs_to_buffer(t);
    tedit_load_geometry(doc, obj, built ? 0 : 1);
    tedit_assign_runs(doc, obj, 1);
    return true;
}

// The window in text-edit mode: its tools, the "&Text" menu, the panel,
// the caret, the editor's own undo stack.
void enter_edit_mode(DocContext* doc, DocObject* obj, TextEditState* st)
{
    // The mode flag and the current object come first because tedit_state, the slant and the font
    // lookup depend on them.
    doc->kind |= WINKIND_TEXT_EDIT;
    doc->current_object = obj;
    text_tabs_init(doc);
    tedit_layout(doc, obj, -1, -1);
    doc_text_editor_strip(doc, 1);
    doc->tool = 67;
    doc->event_filter = tedit_event_filter;
    WINDOW win = static_cast<WINDOW>(doc->window);
    if (win) doc_menu_swap(win, 768, 2048);
    tedit_window_panel_create(doc);
    doc_layout(doc, 0);
    obj_invalidate(doc, obj, 0);
    if (win) doc_draw_strip(doc);

    st->flags &= ~TEDIT_CARET_BLOCKED;
    tedit_place_caret(doc);
    caret_blink_start(doc);
    tedit_caret_show();
    // Typing is recorded on a stack of its own, which tedit_end removes before the whole editing
    // is recorded as one step of the document.
    undo_push_stack(doc);
    undo_set_hook(doc, tedit_undo_hook);
    // Objects added to the document after this one count as made during the editing; tedit_end
    // finds them by following next from here.
    st->last_at_start = doc->last_object;
    tedit_session().open = true;
    doc_menu_state(doc);
}

// The editing as one step of the document's undo list: a new text with
// the objects made meanwhile, or the record of the text's change that the
// start opened. A step marks the document: the typing, and a change
// without a key typed (a text straightened from its arc) as well.
void record_editing(DocContext* doc, DocObject* obj, TextEditState* st, DocObject* first_created)
{
    // The count given to the list must match the objects written: the text itself and those from
    // first_created to the end of the chain.
    if (st->flags & TEDIT_NEW_OBJECT) {
        int32_t n = 1;
        for (DocObject* o = first_created; o; o = o->next) ++n;
        // Created-object blocks: undo deletes them, redo makes them again.
        undo_begin_list(doc, n, 25);
        undo_write_objects(doc, obj, undo_type_groups(obj->type) | URF_CREATED);
        for (DocObject* o = first_created; o; o = o->next)
            undo_write_objects(doc, o, undo_type_groups(o->type) | URF_CREATED);
        undo_end_list(doc);
    } else {
        // The record opened by tedit_start is already in this count. If the number is the same
        // after closing it, the record was kept, which means the text changed.
        const int32_t steps = doc->undo ? doc->undo->count : 0;
        undo_end_objects(doc, first_created);
        // (A record that holds no change is dropped.)
        if (doc->undo && doc->undo->count == steps) st->flags |= TEDIT_MODIFIED;
    }
    if (st->flags & TEDIT_MODIFIED) doc_set_modified(doc, 1);
}

}  // namespace

int tedit_start(DocContext* doc)
{
    if (!doc) return 0;
    DocObject* obj = doc->current_object;
    // Its arc, free form or perspective go as the editor opens on it.
    const bool straightened = obj && obj->type == OBJ_TEXT && has_graphic_mods(obj);
    if (!may_open(doc, obj)) return 0;
    const bool created = !obj;
    // Read before a new text is made, because creating one may mark the document, and a cancelled
    // opening has to put the old mark back.
    const bool marked = (doc->doc_flags & DOC_MODIFIED) != 0;
    if (created) {
        obj = new_text_at_pointer(doc);
        if (!obj) return 0;
    } else {
        // Handles are drawn in exclusive or, so drawing them once more takes them off the screen.
        sel_draw_handles(doc, obj, nullptr);
    }
    if (!attach_state(obj, created)) return fail_start(doc, obj, created, false, marked);
    TextEditState* st = obj->tail.text.editor;
    if (created && marked) st->flags |= TEDIT_DOC_WAS_MARKED;
    // Opened before anything in the text changes, so it holds the text with its arc, free form and
    // perspective. A new text has no earlier state and is recorded when the editor ends.
    const bool undo_open =
        !created &&
        undo_begin_objects(doc, obj, URF_COMMON | URF_ARC | URF_NAMES | URF_TEXT_LAYOUT | URF_TEXT_CONTENT, 29) != 0;
    tedit_trailing_cr(doc, obj, 1);
    const int built = build_runs(doc, obj, st, created);
    if (built < 0 || !prepare_text(doc, obj, st, built == 1)) return fail_start(doc, obj, created, undo_open, marked);
    // The text straightened is a change of the document at once: marked
    // now (a close asks), recorded with the editing when the editor ends.
    if (straightened) {
        st->flags |= TEDIT_MODIFIED;
        doc_set_modified(doc, 1);
    }
    enter_edit_mode(doc, obj, st);
    return 1;
}

// The range is symmetric, leaving out INT32_MIN, so a result can be negated without overflow.
int32_t tedit_um(int64_t um)
{
    return int32_t(std::clamp<int64_t>(um, -INT32_MAX, INT32_MAX));
}

int32_t tedit_um_mm(double mm)
{
    // Clamped while still a double, because converting a value outside the int32_t range is
    // undefined. A value that is not a number gives 0.
    const double v = std::trunc(mm * 1000.0);
    if (std::isnan(v)) return 0;
    return int32_t(std::clamp(v, -2147483647.0, 2147483647.0));
}

// Carries the editor's text and geometry into the object, or with reenter set puts the object back
// into editing form after such a write. Reentering does not reload the characters: the buffer is
// still there and only needs its closing line end, millimetres, runs and layout again. Returns 0
// when there is no text to store.
int tedit_write_back(DocContext* doc, DocObject* obj, int reenter)
{
    TextEditState* st = state_of(obj);
    if (!st) return 0;
    ObjTextTail& t = obj->tail.text;
    if (reenter) {
        text_runs_to_buffer(t);
        tedit_trailing_cr(doc, obj, 1);
        tedit_load_geometry(doc, obj, 1);
        tedit_assign_runs(doc, obj, 0);
        text_count_line_chars(doc, obj);
        tedit_layout(doc, obj, -1, -1);
        return 1;
    }
    // The stored lines need their natural widths, not the spread ones, so the text is laid out
    // once as left-aligned. The alignment is put back before tedit_store_geometry copies it into
    // the object.
    if (st->alignment == TEXT_ALIGN_JUSTIFY) {
        st->alignment = TEXT_ALIGN_LEFT;
        tedit_layout(doc, obj, -1, -1);
        st->alignment = TEXT_ALIGN_JUSTIFY;
    }
    // Only after the last layout, which needs the line ends to complete each line.
    tedit_trailing_cr(doc, obj, 0);
    text_copy_attr(doc, obj, 0, -1);
    tedit_store_geometry(doc, obj);
    // The lines' vertical extents follow their baselines, which the
    // stored text takes from its own y.
    const int nl = t.lines ? std::min(t.line_count, t.line_capacity) : 0;
    std::vector<int32_t> old_base(size_t(std::max(nl, 0)));
    // Spacings are relative by now, as text_line_baselines expects, so it can recompute from the
    // object's new y. Each line's top and bottom then move by the same distance as its baseline:
    // from 100000 to 98500 both drop by 1500.
    for (int i = 0; i < nl; ++i) old_base[size_t(i)] = t.lines[i].baseline;
    text_line_baselines(obj, -1, -1);
    for (int i = 0; i < nl; ++i) {
        const int64_t dy = int64_t(t.lines[i].baseline) - old_base[size_t(i)];
        t.lines[i].bottom = tedit_um(t.lines[i].bottom + dy);
        t.lines[i].top = tedit_um(t.lines[i].top + dy);
    }
    std::free(t.text);
    t.text = nullptr;
    // tedit_end takes this result to mean an empty text and removes the object.
    if (st->count <= 0) return 0;
    // Lines go back into the document with CR LF.
    int32_t crs = 0;
    for (int32_t i = 0; i < st->count; ++i)
        if (st->text[i] == '\r') ++crs;
    // Each CR gains a line feed, and the rest covers the terminator: "ab\rcd" has 5 characters and
    // 1 CR, so 8 bytes are taken where 7 are filled. text_convert_newlines therefore does not run
    // out of room.
    const unsigned size = unsigned(st->count + crs + 2);
    t.text = static_cast<char*>(std::calloc(size, 1));
    if (!t.text) return 0;
    std::memcpy(t.text, st->text, size_t(st->count));
    text_convert_newlines(t.text, 1, size);
    text_runs_to_stored(t, st->text, st->count);
    return 1;
}

// Takes the window out of editing first, while the state still exists, then stores and records the
// text, and frees the state last. After that the text is either removed as empty or measured and
// repainted.
int tedit_end(DocContext* doc)
{
    DocObject* obj = doc ? doc->current_object : nullptr;
    TextEditState* st = state_of(obj);
    if (!st) return 0;
    sys_wait_cursor();
    tedit_window_panel_free(doc);
    tedit_caret_hide_in(doc);
    caret_blink_stop();
    tedit_submode_free(doc);
    RCT ruler_area{};
    // Asked before text_tabs_exit, so that the strip the ruler covered can be repainted at the
    // end.
    const bool ruler_shown = text_tabs_area(&ruler_area);
    text_tabs_exit();
    WINDOW win = static_cast<WINDOW>(doc->window);
    if (win) doc_menu_swap(win, 2048, 768);
    if (doc->event_filter == tedit_event_filter) doc->event_filter = nullptr;
    doc->kind &= ~WINKIND_TEXT_EDIT;
    doc_text_editor_strip(doc, 0);
    doc->tool = 1;

    // One character is the closing line end alone, so nothing was typed or everything was deleted.
    bool empty = st->count <= 1;
    const bool created = st->flags & TEDIT_NEW_OBJECT;
    DocObject* first_created = st->last_at_start ? st->last_at_start->next : nullptr;
    // The edited text is not one of the objects made meanwhile, so the chain starts after it.
    if (first_created == obj) first_created = obj->next;
    // The editor's own undo stack goes before record_editing, which must write into the document's
    // list.
    tedit_undo_end(doc, nullptr);
    undo_pop_stack(doc);

    DRect area = created ? st->ruler_area : st->area_at_start;
    if (!empty && !tedit_write_back(doc, obj, 0)) empty = true;
    if (!empty) record_editing(doc, obj, st, first_created);
    // Copied out together with the mark because the state holding them is freed next.
    const int16_t dirty[4] = {st->dirty[0], st->dirty[1], st->dirty[2], st->dirty[3]};
    const bool marked = (st->flags & TEDIT_DOC_WAS_MARKED) != 0;
    free_state(obj);
    tedit_session().open = false;

    if (empty) {
        if (!created) {
            // The unfinished record is undone first, which gives the text back its earlier
            // content, so the deletion recorded next is that of the whole text as it was.
            undo_undo(doc);
            undo_begin_list(doc, 1, 29);
            undo_record_selection(doc, obj, 0);
            undo_end_list(doc);
        }
        sel_clear(doc, 0);
        obj_unlink_free(doc, obj, 1, 1);
        // A new text that came to nothing changed nothing.
        if (created) doc_set_modified(doc, marked ? 1 : 0);
        doc->current_object = nullptr;
        doc_layout(doc, 1);
    } else {
        // The order matters: the frame follows from the measured text, and the handles are
        // computed from that frame.
        text_measure(obj);
        obj_calc_frame(obj);
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
        obj_calc_bbox(doc, obj);
        if (win) {
            const RCT r = view_world_to_window_rect(doc, area);
            const int16_t rr[4] = {int16_t(r.top - 1), int16_t(r.left - 1), int16_t(r.bottom + 1),
                                   int16_t(r.right + 1)};
            doc_invalidate_rect(doc, rr);
            // The dirty rectangle counts only when its top does not lie below its bottom;
            // otherwise nothing was collected in it.
            if (dirty[0] <= dirty[2]) doc_invalidate_rect(doc, dirty);
            if (ruler_shown) {
                const int16_t ra[4] = {int16_t(ruler_area.top - 1), int16_t(ruler_area.left - 1),
                                       int16_t(ruler_area.bottom + 1), int16_t(ruler_area.right + 1)};
                doc_invalidate_rect(doc, ra);
            }
        }
        obj_invalidate(doc, obj, 1);
        doc_layout(doc, 0);
        if (win) doc_draw_strip(doc);
    }
    sys_normal_cursor();
    doc_menu_state(doc);
    return 1;
}

// Returns the earlier setting as 0 or 1, so a caller can restore it. Only the editor's flag
// changes here; the document itself is marked by record_editing when the editor closes.
int tedit_mark_modified(DocContext* doc, int flag)
{
    TextEditState* st = tedit_state(doc);
    if (!st) return 0;
    const int old = (st->flags & TEDIT_MODIFIED) ? 1 : 0;
    if (flag)
        st->flags |= TEDIT_MODIFIED;
    else
        st->flags &= ~TEDIT_MODIFIED;
    return old;
}

// The slots start as null and the wrappers below test them, so the editor also runs when no window
// has filled them in.
TeditWindowSlots& tedit_window()
{
    static TeditWindowSlots slots{};
    return slots;
}

void tedit_window_panel_create(DocContext* doc)
{
    if (tedit_window().panel_create) tedit_window().panel_create(doc);
}

void tedit_window_panel_free(DocContext* doc)
{
    if (tedit_window().panel_free) tedit_window().panel_free(doc);
}

void tedit_window_context_palette(DocContext* doc)
{
    if (tedit_window().context_palette) tedit_window().context_palette(doc);
}

void tedit_window_align_palette(DocContext* doc)
{
    if (tedit_window().align_palette) tedit_window().align_palette(doc);
}

void tedit_window_take_tool(DocContext* doc, int32_t tool)
{
    // Without a slot the tool number goes straight into the document, so a change of tool still
    // takes effect.
    if (tedit_window().take_tool)
        tedit_window().take_tool(doc, tool);
    else if (doc)
        doc->tool = tool;
}
