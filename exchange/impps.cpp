#include "exchange/impps.h"

#include "core/arry.h"
#include "core/colour.h"
#include "core/log.h"
#include "exchange/impconv.h"
#include "exchange/imppoint.h"
#include "geometry/geom.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The operator columns of eps_creators.
enum PsColumn : int {
    COL_END = 0,          // end of an embedded document
    COL_CMYK = 1,         // c m y k
    COL_CMYK_NAMED = 2,   // c m y k (name) ...
    COL_MOVE = 3,         // x y
    COL_LINE = 4,         // x y
    COL_CURVE = 5,        // x1 y1 x2 y2 x3 y3
    COL_RECT = 6,         // w h
    COL_ELLIPSE = 7,      // by creator (ellipse)
    COL_CLOSE = 8,        //
    COL_CONCAT = 9,       // [a b c d tx ty]
    COL_CONCAT_2 = 10,    //
    COL_SAVE = 11,        // save the transform
    COL_RESTORE = 12,     // restore it
    COL_CURVE_V = 13,     // x2 y2 x3 y3: the first control point is the current point
    COL_CURVE_Y = 14,     // x1 y1 x3 y3: the second control point is the end point
    COL_EMBED = 15,       // contained in the word: an embedded document begins
    COL_TRANSLATE = 17,   // x y
    COL_POLYLINE = 20,    // pairs, then their number
    COL_PAINT = 22,       // paint with the one collected colour
    COL_PAINT_ALSO = 23,  //
    COL_PAINT_TWO = 24,   // paint with the first of two collected colours
    COL_GREY = 25,        // grey
    COL_RGB = 26,         // r g b
    COL_DROP_PATH = 27,   // the next finished layer loses its last path
};

// Creator rows whose words or forms the reader treats apart.
enum : int32_t {
    ROW_CATIA = 3,         // restore and save words are compared as written
    ROW_EXPORT = 4,        // embedded documents carry a marker and a transform
    ROW_FREEHAND_OLD = 5,  // six CMYK operands of which the first four count
    ROW_STREAMLINE = 6,    // collects colours
    ROW_CORELAI = 7,       // embedded documents carry a transform
    ROW_LETRASTUDIO = 9,   // rectangles and the document reset
    ROW_COREL_OLD = 11,    // relative polylines
};

// Words read after the start of an embedded document of ROW_EXPORT: the
// marker, and a transform among the following words.
constexpr int EXPORT_WORDS = 21;
constexpr const char* EXPORT_MARKER = "FOREPSIMPORTDATA";
// Lines searched for the creator of an embedded document.
constexpr int REDETECT_LINES = 201;
constexpr int REDETECT_LINE_MAX = 90;
// The transform that the LetraStudio document reset sets.
constexpr double LETRA_UNIT = 0.0254;

// The reader's own state.
struct PsState {
    int32_t outer;                // row of the outer file: its operator words are used throughout
    bool collecting;              // colours are collected until a paint word
    bool in_procedure;            // between a word with "{" and one with "}"
    char prev[IMP_WORD_MAX + 1];  // the word before the current one, upper-cased
};

PsState* state_of(ImportState* st)
{
    return static_cast<PsState*>(st->reader_state);
}

void set_slot(ImportState* st, int i, const char* text)
{
    if (i < 0 || i >= IMP_SLOTS) return;
    std::snprintf(st->tokens[i], IMP_SLOT_SIZE, "%s", text);
}

void push_operand(ImportState* st)
{
    st->top += 1;
    if (st->top > IMP_SLOT_TEXT) st->top = 0;
}

// A number of the file as a whole number, truncated toward zero; values
// beyond any colour stay far outside instead of overflowing.
int32_t trunc_int(double v)
{
    if (!(v == v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return int32_t(v);
}

void end_run(ImportState* st)
{
    if (st->in_run) imp_end_spline_run(st);
}

void drop_pending_move(ImportState* st)
{
    if (st->last_code == PT_MOVE) imp_unwrite_point(st);
}

// The ellipse operator of the two creators that have one: cx, cy, rx, ry
// (old Corel), or w, h of the ellipse in the box from 0, 0 (LetraStudio).
void ellipse(ImportState* st, int pos)
{
    if (st->creator == ROW_COREL_OLD && imp_operands_numeric(st, pos, 4)) {
        imp_ellipse(st, imp_operand(st, pos - 4), imp_operand(st, pos - 3), imp_operand(st, pos - 2),
                    imp_operand(st, pos - 1));
    } else if (st->creator == ROW_LETRASTUDIO && imp_operands_numeric(st, pos, 2)) {
        const double w = imp_operand(st, pos - 2), h = imp_operand(st, pos - 1);
        imp_ellipse(st, w / 2, h / 2, w / 2, h / 2);
    }
}

// --- Colours -------------------------------------------------------------

// The colour of c, m, y, k operands (in the four slots before pos): false
// when they are not four numbers. ROW_FREEHAND_OLD writes six operands
// of which the first four count.
bool cmyk_from(ImportState* st, int pos, ColorSpec* out)
{
    if (st->creator == ROW_FREEHAND_OLD && pos > 5) {
        for (int i = pos - 1; i >= pos - 4; --i) std::memcpy(st->tokens[i], st->tokens[i - 2], IMP_SLOT_SIZE);
    }
    if (!imp_operands_numeric(st, pos, 4)) return false;
    *out = ColorSpec{};
    out->c = trunc_int(imp_operand(st, pos - 4) * 100);
    out->m = trunc_int(imp_operand(st, pos - 3) * 100);
    out->y = trunc_int(imp_operand(st, pos - 2) * 100);
    out->k = trunc_int(imp_operand(st, pos - 1) * 100);
    out->model = COLOR_MODEL_CMYK;
    col_spec_make_name(out);
    return true;
}

bool rgb_from(ImportState* st, int pos, ColorSpec* out)
{
    if (!imp_operands_numeric(st, pos, 3)) return false;
    *out = ColorSpec{};
    out->c = trunc_int(imp_operand(st, pos - 3) * 255);
    out->m = trunc_int(imp_operand(st, pos - 2) * 255);
    out->y = trunc_int(imp_operand(st, pos - 1) * 255);
    out->k = 0;
    out->model = COLOR_MODEL_RGB;
    col_spec_make_name(out);
    return true;
}

bool grey_from(ImportState* st, int pos, ColorSpec* out)
{
    if (!imp_operands_numeric(st, pos, 1)) return false;
    *out = ColorSpec{};
    // The grey level in percent, truncated as the CMYK operands are.
    int32_t k = 100 - trunc_int(imp_operand(st, pos - 1) * 100);
    out->k = k < 0 ? 0 : k > 100 ? 100 : k;
    out->model = COLOR_MODEL_CMYK;
    col_spec_make_name(out);
    return true;
}

// A colour operator: the first one of the file only sets the colour (the
// paths before it take it), every later one finishes the current layer.
void set_colour(ImportState* st, const ColorSpec& colour)
{
    if (st->first_colour)
        st->first_colour = 0;
    else
        imp_flush_layer(st);
    st->colour = colour;
}

void imp_set_cmyk(ImportState* st, int pos)
{
    ColorSpec c;
    if (cmyk_from(st, pos, &c)) set_colour(st, c);
}

void imp_set_rgb(ImportState* st, int pos)
{
    ColorSpec c;
    if (rgb_from(st, pos, &c)) set_colour(st, c);
}

void imp_set_gray(ImportState* st, int pos)
{
    ColorSpec c;
    if (grey_from(st, pos, &c)) set_colour(st, c);
}

// Collecting: the colour waits in the list for a paint word.
void collect(ImportState* st, bool built, const ColorSpec& colour)
{
    if (built && st->colours) arry_append(st->colours, &colour);
}

void imp_def_cmyk(ImportState* st, int pos)
{
    ColorSpec c;
    collect(st, cmyk_from(st, pos, &c), c);
}

void imp_def_rgb(ImportState* st, int pos)
{
    ColorSpec c;
    collect(st, rgb_from(st, pos, &c), c);
}

void imp_def_gray(ImportState* st, int pos)
{
    ColorSpec c;
    collect(st, grey_from(st, pos, &c), c);
}

// A paint word: with exactly `wanted` colours collected the first becomes
// the layer's colour; the layer is finished and the list emptied always.
void paint(ImportState* st, int wanted)
{
    if (st->colours && arry_count(st->colours) == wanted) arry_get(st->colours, 0, &st->colour);
    imp_flush_layer(st);
    if (st->colours) arry_clear(st->colours);
}

void imp_paint_single(ImportState* st)
{
    paint(st, 1);
}

void imp_paint_double(ImportState* st)
{
    paint(st, 2);
}

// --- Transforms ----------------------------------------------------------

// Removes the first character of slot i.
void strip_first(ImportState* st, int i)
{
    char* s = st->tokens[i];
    if (*s) std::memmove(s, s + 1, std::strlen(s));
}

void strip_last(ImportState* st, int i)
{
    char* s = st->tokens[i];
    const size_t n = std::strlen(s);
    if (n) s[n - 1] = '\0';
}

// The operands a b c d tx ty in the slots pos - 6 to pos - 1, with the
// brackets around them: the transform becomes [a b c d tx ty] followed by
// the current one. Too few slots or operands that are no numbers leave it.
void imp_concat(ImportState* st, int pos)
{
    if (pos < 6 || pos > IMP_SLOTS) return;
    strip_first(st, pos - 6);
    strip_last(st, pos - 1);
    if (!imp_operands_numeric(st, pos, 6)) return;
    const double a = imp_operand(st, pos - 6), b = imp_operand(st, pos - 5);
    const double c = imp_operand(st, pos - 4), d = imp_operand(st, pos - 3);
    const double e = imp_operand(st, pos - 2), f = imp_operand(st, pos - 1);
    const double m0 = st->m0, m1 = st->m1, m2 = st->m2, m3 = st->m3;
    st->tx = m0 * e + m2 * f + st->tx;
    st->ty = m1 * e + m3 * f + st->ty;
    st->m0 = a * m0 + c * m1;
    st->m2 = a * m2 + c * m3;
    st->m1 = b * m0 + d * m1;
    st->m3 = b * m2 + d * m3;
}

// x y translate: the slots become "[1 0 0 1 x y)" and are concatenated.
void translate(ImportState* st)
{
    const int t = st->top;
    if (t < 2) return;
    char x[IMP_SLOT_SIZE], y[IMP_SLOT_SIZE];
    std::memcpy(x, st->tokens[t - 2], IMP_SLOT_SIZE);
    std::memcpy(y, st->tokens[t - 1], IMP_SLOT_SIZE);
    set_slot(st, t - 2, "[1");
    set_slot(st, t - 1, "0");
    set_slot(st, t, "0");
    set_slot(st, t + 1, "1");
    set_slot(st, t + 2, x);
    std::snprintf(st->tokens[t + 3], IMP_SLOT_SIZE, "%.*s)", IMP_SLOT_TEXT - 1, y);
    imp_concat(st, t + 4);
}

// --- Curves with a control point left out --------------------------------

// x2 y2 x3 y3 v: the current point is the first control point.
void curve_v(ImportState* st)
{
    const int t = st->top;
    if (t < 4) return;
    if (st->last_code != PT_MOVE) {
        st->last_code = PT_LINE;
        imp_rewrite_point(st);
        st->in_run = 0;
    }
    for (int i = t + 1; i >= t - 2; --i) std::memcpy(st->tokens[i], st->tokens[i - 2], IMP_SLOT_SIZE);
    std::snprintf(st->tokens[t - 4], IMP_SLOT_SIZE, "%lf", st->cur_x);
    std::snprintf(st->tokens[t - 3], IMP_SLOT_SIZE, "%lf", st->cur_y);
    imp_curve_to(st, t + 2);
}

// x1 y1 x3 y3 y: the end point is the second control point; the end is a
// corner.
void curve_y(ImportState* st)
{
    const int t = st->top;
    if (t < 4) return;
    std::memcpy(st->tokens[t], st->tokens[t - 2], IMP_SLOT_SIZE);
    std::memcpy(st->tokens[t + 1], st->tokens[t - 1], IMP_SLOT_SIZE);
    imp_curve_to(st, t + 2);
    end_run(st);
}

// --- Forms of single creators --------------------------------------------

// ROW_COREL_OLD: n relative pairs before their number n, the pair nearest
// the number first. ROW_LETRASTUDIO: after "WDOCM" outside a procedure the
// transform is reset to the creator's unit.
void imp_w_polyline(ImportState* st, const PsState* ps)
{
    const int t = st->top;
    if (st->creator == ROW_LETRASTUDIO) {
        if (std::strcmp(ps->prev, "WDOCM") != 0 || ps->in_procedure) return;
        drop_pending_move(st);
        st->m0 = st->m3 = LETRA_UNIT;
        st->m1 = st->m2 = st->tx = st->ty = 0;
        return;
    }
    if (st->creator != ROW_COREL_OLD || !imp_operands_numeric(st, t, 1)) return;
    const double n = imp_operand(st, t - 1);
    st->absolute = 0;
    for (int i = 1; i <= n && t - 2 * i - 1 >= 0; ++i) imp_line_to(st, t - 2 * i + 1);
    st->absolute = 1;
}

// ROW_LETRASTUDIO: w h gives the box from 0, 0 to w, h.
void imp_w_rect(ImportState* st)
{
    const int t = st->top;
    if (st->creator != ROW_LETRASTUDIO || !imp_operands_numeric(st, t, 2)) return;
    const double w = imp_operand(st, t - 2), h = imp_operand(st, t - 1);
    const int16_t absolute = st->absolute;
    st->absolute = 1;
    imp_move_xy(st, 0, 0);
    imp_line_xy(st, w, 0);
    imp_line_xy(st, w, h);
    imp_line_xy(st, 0, h);
    imp_line_xy(st, 0, 0);
    st->absolute = absolute;
}

// --- Embedded documents --------------------------------------------------

// Reads n words into the slots 0 .. n - 1, upper-cased: the number read.
int imp_read_words(ImportState* st, int n)
{
    int got = 0;
    char word[IMP_WORD_MAX + 1];
    while (got < n && st->in && imp_read_word(st->in, word)) {
        imp_str_upper(word);
        set_slot(st, got++, word);
    }
    return got;
}

// The creator of the document that follows: the first of the next lines
// holding the first pattern of a row. Reading then stands behind the row's
// begin marker; -1 when no line names a creator (reading stays where it
// was) or the marker does not follow (reading stands at the end).
int32_t imp_redetect_creator(ImportState* st)
{
    FILE* in = st->in;
    if (!in) return -1;
    const long here = std::ftell(in);
    if (here < 0) return -1;
    char line[REDETECT_LINE_MAX + 1];
    int32_t found = -1;
    for (int n = 0; n < REDETECT_LINES && found < 0 && imp_read_line(line, REDETECT_LINE_MAX, in); ++n) {
        imp_str_upper(line);
        for (int row = 0; row < EPS_CREATORS && found < 0; ++row) {
            const char* pattern = eps_creators[row].patterns[0];
            if (pattern[0] && std::strstr(line, pattern)) found = row;
        }
    }
    if (std::fseek(in, here, SEEK_SET) != 0) return -1;
    if (found < 0) return -1;
    const EpsCreator& row = eps_creators[found];
    if (!row.marker1[0]) return found;
    while (imp_read_line(line, REDETECT_LINE_MAX, in)) {
        imp_str_upper(line);
        if (std::strstr(line, row.marker1) || (row.marker2[0] && std::strstr(line, row.marker2))) return found;
    }
    return -1;
}

// The highest slot from pos - 4 down to 5 holding "]": the end of the
// embedded document's transform; -1 when none does.
int bracket_slot(const ImportState* st, int pos)
{
    for (int i = pos - 4; i >= 5; --i)
        if (i < IMP_SLOTS && std::strchr(st->tokens[i], ']')) return i;
    return -1;
}

// ROW_EXPORT: the marker words and a transform follow the start word.
// False (reading where it was) when they do not.
bool export_transform(ImportState* st)
{
    const long here = st->in ? std::ftell(st->in) : -1;
    if (here < 0) return false;
    char joined[4 * IMP_SLOT_SIZE] = "";
    const int got = imp_read_words(st, EXPORT_WORDS);
    for (int i = 0; i < 4 && i < got; ++i) std::strcat(joined, st->tokens[i]);
    if (got < EXPORT_WORDS || std::strcmp(joined, EXPORT_MARKER) != 0) {
        std::fseek(st->in, here, SEEK_SET);
        return false;
    }
    imp_matrix_push(st);
    for (int i = 5; i < EXPORT_WORDS; ++i)
        if (std::strstr(st->tokens[i], "CONCAT")) {
            imp_concat(st, i);
            break;
        }
    return true;
}

void imp_embed_begin(ImportState* st, int pos)
{
    if (st->creator_depth >= IMP_CREATOR_STACK) return;
    bool pushed = false;
    if (st->creator == ROW_CORELAI || st->creator == ROW_CATIA) {
        imp_matrix_push(st);
        pushed = true;
        const int s = bracket_slot(st, pos);
        imp_concat(st, s >= 0 ? s + 1 : pos);
    } else if (st->creator == ROW_EXPORT) {
        if (!export_transform(st)) return;
        pushed = true;
    }
    st->creator_stack[st->creator_depth++] = st->creator;
    const int32_t found = imp_redetect_creator(st);
    if (found < 0) {
        st->creator = st->creator_stack[--st->creator_depth];
        if (pushed) imp_matrix_pop(st);
        return;
    }
    st->creator = found;
}

void imp_creator_pop(ImportState* st)
{
    if (st->creator_depth <= 0) return;
    st->creator = st->creator_stack[--st->creator_depth];
    if (st->creator == ROW_CORELAI || st->creator == ROW_EXPORT || st->creator == ROW_CATIA) imp_matrix_pop(st);
}

// --- The word step -------------------------------------------------------

// The word in the form the columns are compared with: upper-cased, except
// the save and restore words of the outer row while the creator is
// ROW_CATIA.
void compared_form(const ImportState* st, const PsState* ps, const char* word, char* out)
{
    const char* const* op = eps_creators[ps->outer].operators;
    std::snprintf(out, IMP_WORD_MAX + 1, "%s", word);
    if (st->creator == ROW_CATIA && (std::strcmp(word, op[COL_SAVE]) == 0 || std::strcmp(word, op[COL_RESTORE]) == 0))
        return;
    imp_str_upper(out);
}

bool is_column(const PsState* ps, const char* word, int column)
{
    const char* op = eps_creators[ps->outer].operators[column];
    return op[0] && std::strcmp(word, op) == 0;
}

// The colour words, honoured only while the conversion inserts its result
// itself. True when the word was one of them.
bool colour_word(ImportState* st, const PsState* ps, const char* word)
{
    if (st->job && st->job->insert_directly != 1) return false;
    if (is_column(ps, word, COL_CMYK) || is_column(ps, word, COL_GREY) || is_column(ps, word, COL_RGB)) {
        end_run(st);
        drop_pending_move(st);
        const int t = st->top;
        if (is_column(ps, word, COL_CMYK))
            ps->collecting ? imp_def_cmyk(st, t) : imp_set_cmyk(st, t);
        else if (is_column(ps, word, COL_GREY))
            ps->collecting ? imp_def_gray(st, t) : imp_set_gray(st, t);
        else
            ps->collecting ? imp_def_rgb(st, t) : imp_set_rgb(st, t);
    } else if (is_column(ps, word, COL_DROP_PATH)) {
        st->drop_last_path = 1;
    } else if (is_column(ps, word, COL_CMYK_NAMED)) {
        end_run(st);
        drop_pending_move(st);
        int p = st->top;
        while (p > 0 && st->tokens[p][0] != '(') --p;
        ps->collecting ? imp_def_cmyk(st, p) : imp_set_cmyk(st, p);
    } else {
        return false;
    }
    st->top = 0;
    return true;
}

// The drawing words of the outer row; true when the word was one of them.
bool drawing_word(ImportState* st, PsState* ps, const char* w)
{
    if (is_column(ps, w, COL_MOVE)) {
        end_run(st);
        drop_pending_move(st);
        imp_move_to(st, st->top);
    } else if (is_column(ps, w, COL_CLOSE)) {
        end_run(st);
        imp_close_path(st);
    } else if (is_column(ps, w, COL_PAINT_ALSO) || is_column(ps, w, COL_PAINT)) {
        end_run(st);
        imp_paint_single(st);
    } else if (is_column(ps, w, COL_PAINT_TWO)) {
        end_run(st);
        imp_paint_double(st);
    } else if (colour_word(st, ps, w)) {
        return true;
    } else if (is_column(ps, w, COL_LINE)) {
        end_run(st);
        imp_line_to(st, st->top);
    } else if (is_column(ps, w, COL_CURVE)) {
        imp_curve_to(st, st->top);
    } else if (is_column(ps, w, COL_CONCAT) || is_column(ps, w, COL_CONCAT_2)) {
        end_run(st);
        drop_pending_move(st);
        imp_concat(st, st->top);
    } else if (is_column(ps, w, COL_TRANSLATE)) {
        end_run(st);
        drop_pending_move(st);
        translate(st);
    } else if (is_column(ps, w, COL_SAVE)) {
        imp_matrix_push(st);
    } else if (is_column(ps, w, COL_RESTORE)) {
        end_run(st);
        drop_pending_move(st);
        imp_matrix_pop(st);
    } else if (is_column(ps, w, COL_CURVE_V)) {
        curve_v(st);
    } else if (is_column(ps, w, COL_CURVE_Y)) {
        curve_y(st);
    } else {
        return false;
    }
    st->top = 0;
    return true;
}

// The words that leave their operands in place; true when the word was one.
bool structure_word(ImportState* st, PsState* ps, const char* w)
{
    const char* embed = eps_creators[ps->outer].operators[COL_EMBED];
    if (is_column(ps, w, COL_POLYLINE)) {
        end_run(st);
        imp_w_polyline(st, ps);
    } else if (is_column(ps, w, COL_RECT)) {
        end_run(st);
        drop_pending_move(st);
        imp_w_rect(st);
    } else if (is_column(ps, w, COL_ELLIPSE)) {
        end_run(st);
        drop_pending_move(st);
        ellipse(st, st->top);
    } else if (embed[0] && std::strstr(w, embed)) {
        end_run(st);
        drop_pending_move(st);
        imp_embed_begin(st, st->top);
    } else if (st->creator_depth > 0 && is_column(ps, w, COL_END)) {
        end_run(st);
        drop_pending_move(st);
        imp_creator_pop(st);
    } else {
        return false;
    }
    return true;
}

int ps_begin(ImportState* st)
{
    if (st->creator < 0 || st->creator >= EPS_CREATORS) {
        log_printf("import: %s: no PostScript dialect was recognised", st->job ? st->job->input.name : "");
        return IMP_READ_BAD_FILE;
    }
    PsState* ps = new (std::nothrow) PsState{};
    if (!ps) return -1;
    ps->outer = st->creator;
    ps->collecting = st->creator == ROW_STREAMLINE || eps_creators[st->creator].operators[COL_PAINT][0] != '\0';
    st->reader_state = ps;
    st->top = 0;
    return 0;
}

int ps_word(ImportState* st, const char* word)
{
    PsState* ps = state_of(st);
    if (st->top < 0 || st->top > IMP_SLOT_TEXT) st->top = 0;
    set_slot(st, st->top, word);
    char w[IMP_WORD_MAX + 1];
    if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        push_operand(st);
    } else {
        if (std::strchr(word, '{')) ps->in_procedure = true;
        if (std::strchr(word, '}')) ps->in_procedure = false;
        compared_form(st, ps, word, w);
        if (!drawing_word(st, ps, w) && !structure_word(st, ps, w)) push_operand(st);
    }
    std::snprintf(ps->prev, sizeof ps->prev, "%s", word);
    imp_str_upper(ps->prev);
    return IMP_READ_ON;
}

void ps_finish(ImportState* st)
{
    delete state_of(st);
    st->reader_state = nullptr;
}

}  // namespace

namespace {

// The creator's matrix.
void ps_units(ImportState* st)
{
    if (st->creator < 0 || st->creator >= EPS_CREATORS) return;
    const EpsCreator& c = eps_creators[st->creator];
    st->m0 = c.m0;
    st->m1 = c.m1;
    st->m2 = c.m2;
    st->m3 = c.m3;
}

}  // namespace

const ImportReaderClass imp_ps_class = {
    .name = "PostScript",
    .type = IMP_TYPE_EPS,
    .begin = ps_begin,
    .records = nullptr,
    .word = ps_word,
    .end_of_file = nullptr,
    .last_path = nullptr,
    .finish = ps_finish,
    .units = ps_units,
    .progress_title = nullptr,
    .progress_names_creator = 1,
    .settings = nullptr,
};
