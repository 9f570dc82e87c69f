/*
 * Turns plotter commands into moves, lines, arcs and circles. A new word is joined to the pending
 * text, which walk splits into slots counted from 1; commands change the pen and mode state, and
 * numbers go to the drawing calls, which take their operands from the slots just before a given
 * index. Unfinished operands return to the pending text until the next word or the end of the
 * file. Pen and mode persist between words, so later numbers still belong to the last command.
 * hpgl_begin must come first, since the word and end calls use its state unchecked.
 */
#include "exchange/imphpgl.h"

#include "core/settings.h"
#include "exchange/imppoint.h"
#include "geometry/geom.h"

#include <cctype>
#include <cstring>
#include <algorithm>
#include <new>

namespace {

const char* const k_mnemonics[] = {"PU", "PD", "VS", "IN", "PA", "PR", "AA", "AR", "CI", "LT", "SC", "SP"};

// Lets the tokenizer split commands written without a separator: in "PUPD" the second P finds "PU"
// complete and starts a new token. Upper case only.
bool is_mnemonic(const char* t, int len)
{
    if (len != 2) return false;
    for (const char* m : k_mnemonics)
        if (t[0] == m[0] && t[1] == m[1]) return true;
    return false;
}

bool is_letter(char c)
{
    // The cast matters because isalpha is undefined for negative char values other than EOF.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool is_number_char(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}

// Judges by the first character alone, so a lone "-" passes too; the operands are tested again
// before use. The check for an empty token is needed because strchr would find the terminating
// zero.
bool is_number(const char* token)
{
    return token[0] && std::strchr("0123456789.-+", token[0]);
}

// The tokens being built.
struct Tokens {
    ImpSlot* slots;
    int n = 0;
    char cur[IMP_SLOT_SIZE];
    int len = 0;

    void append(char c)
    {
        // Characters beyond the slot's text size are dropped, which leaves room for the zero that
        // store adds.
        if (len < IMP_SLOT_TEXT) cur[len++] = c;
    }
    void store()
    {
        // Storing nothing is harmless, so repeated separators create no empty tokens and callers
        // need not check first.
        if (len == 0) return;
        std::memcpy(slots[n + 1], cur, size_t(len));
        slots[n + 1][len] = '\0';
        ++n;
        len = 0;
    }
};

// The reader's pen state.
struct HpglState {
    char pending[IMP_HPGL_TEXT_MAX + 1];
    bool pen_up = true;
    bool coordinates = false;
    bool arc = false;
    bool circle = false;
};

HpglState* state_of(ImportState* st)
{
    return static_cast<HpglState*>(st->reader_state);
}

// At most one mode is on at a time; with none on, walk skips the numbers that follow.
void modes(HpglState* h, bool coordinates, bool arc, bool circle)
{
    h->coordinates = coordinates;
    h->arc = arc;
    h->circle = circle;
}

void command(ImportState* st, HpglState* h, const char* t)
{
    // A token of another length leaves the modes as they are.
    if (std::strlen(t) != 2) return;
    if (!std::strcmp(t, "IN")) {
        h->pen_up = true;
        modes(h, false, false, false);
        st->absolute = 1;
    } else if (!std::strcmp(t, "PU")) {
        h->pen_up = true;
        modes(h, true, false, false);
    } else if (!std::strcmp(t, "PD")) {
        h->pen_up = false;
        modes(h, true, false, false);
    } else if (!std::strcmp(t, "PA")) {
        st->absolute = 1;
        modes(h, true, false, false);
    } else if (!std::strcmp(t, "PR")) {
        // The setting outlasts this command: pairs after a later PD are still relative until
        // another command changes it.
        st->absolute = 0;
        modes(h, true, false, false);
    } else if (!std::strcmp(t, "AA")) {
        st->absolute = 1;
        modes(h, false, true, false);
    } else if (!std::strcmp(t, "AR")) {
        st->absolute = 0;
        modes(h, false, true, false);
    } else if (!std::strcmp(t, "CI")) {
        st->absolute = 1;
        modes(h, false, false, true);
    } else {
        // Any other two-letter command switches the modes off, so in "SP1;" the 1 is not taken for
        // a coordinate.
        modes(h, false, false, false);
    }
}

// The last point of an open run becomes a corner.
void end_run_at_corner(ImportState* st)
{
    if (!st->in_run) return;
    st->last_code = PT_LINE;
    imp_rewrite_point(st);
}

// A pending move point gives way to the next one; in relative mode the
// current point stays where it was.
void drop_pending_move(ImportState* st)
{
    if (st->last_code != PT_MOVE) return;
    // Saved first because removing the point can change the current point, and the next relative
    // offset must count from the dropped move.
    const double x = st->cur_x, y = st->cur_y;
    imp_unwrite_point(st);
    if (!st->absolute) {
        st->cur_x = x;
        st->cur_y = y;
    }
}

// One coordinate pair, in the two slots before p.
void coordinates(ImportState* st, HpglState* h, int p)
{
    end_run_at_corner(st);
    if (h->pen_up) drop_pending_move(st);
    if (imp_operands_numeric(st, p, 2)) {
        if (h->pen_up)
            imp_move_to(st, p);
        else
            imp_line_to(st, p);
    }
    st->in_run = 0;
}

// One arc (centre x, centre y, sweep), in the three slots before p. With
// the pen up the pen only goes to the arc's end.
void arc(ImportState* st, HpglState* h, int p)
{
    if (!imp_operands_numeric(st, p, 3)) return;
    if (!h->pen_up) {
        imp_arc_to(st, p);
        return;
    }
    end_run_at_corner(st);
    st->in_run = 0;
    double x = 0, y = 0;
    // Worked out before the pending move is dropped, as the arc starts from the current point.
    imp_arc_end(st, imp_operand(st, p - 3), imp_operand(st, p - 2), imp_operand(st, p - 1), &x, &y);
    drop_pending_move(st);
    const int16_t absolute = st->absolute;
    // The computed end is an absolute position; the file's own mode is put back afterwards so that
    // the next AR operands stay relative.
    st->absolute = 1;
    imp_move_xy(st, x, y);
    st->absolute = absolute;
}

// Walks the pending text with the new word; keeps what is not used yet.
void walk(ImportState* st, HpglState* h, bool at_end)
{
    int16_t terminated = 0;
    const int n = imp_hpgl_tokenize(h->pending, st->tokens, &terminated);
    if (at_end) terminated = 1;
    // The last token counts as complete only behind a terminator, since the next word may continue
    // it. "PA100,200" runs PA and keeps ";100;200"; a following ",300" then completes the pair
    // 100, 200 and keeps ";300".
    const int extra = terminated ? 1 : 0;
    int p = 1;
    while (p <= n - 1 + extra) {
        const char* t = st->tokens[p];
        if (!is_number(t)) {
            command(st, h, t);
            p += 1;
        } else if (h->coordinates) {
            if (p + 2 > n + extra) break;
            // Advanced before the call because the operands are read from the slots before p. The
            // mode stays on, so "PD1,2,3,4;" gives two points.
            p += 2;
            coordinates(st, h, p);
        } else if (h->arc) {
            if (p + 3 > n + extra) break;
            p += 3;
            arc(st, h, p);
        } else if (h->circle) {
            if (p + 1 > n + extra) break;
            p += 1;
            if (imp_operands_numeric(st, p, 1)) imp_circle_hpgl(st, imp_operand(st, p - 1));
        } else {
            p += 1;
        }
    }
    // What is left waits for the next word, cut to the room of the text.
    size_t len = 0;
    const size_t room = sizeof h->pending - 1;
    auto add = [&](const char* s) {
        const size_t k = std::min(std::strlen(s), room - len);
        std::memcpy(h->pending + len, s, k);
        len += k;
    };
    for (int i = p; i <= n; ++i) {
        add(";");
        add(st->tokens[i]);
    }
    // Keeps a finished number finished: without it, a waiting "100;" followed by the word "200"
    // would be read as 100200.
    if (terminated) add(";");
    h->pending[len] = '\0';
}

int hpgl_begin(ImportState* st)
{
    // The empty braces also zero the pending text, whose length hpgl_word measures at once.
    HpglState* h = new (std::nothrow) HpglState{};
    if (!h) return -1;
    st->reader_state = h;
    return 0;
}

int hpgl_word(ImportState* st, const char* word)
{
    HpglState* h = state_of(st);
    const size_t len = std::strlen(h->pending);
    const size_t room = sizeof h->pending - 1 - len;
    const size_t k = std::min(std::strlen(word), room);
    std::memcpy(h->pending + len, word, k);
    h->pending[len + k] = '\0';
    walk(st, h, false);
    return IMP_READ_ON;
}

// The end of the file ends the last command as a terminator would.
void hpgl_end_of_file(ImportState* st)
{
    HpglState* h = state_of(st);
    if (h->pending[0]) walk(st, h, true);
}

void hpgl_finish(ImportState* st)
{
    delete state_of(st);
    st->reader_state = nullptr;
}

}  // namespace

// Fills slots from index 1 and returns the number of tokens. The slots must reach index
// IMP_HPGL_TOKENS_MAX + 1, because the final store can add one token after the limit has ended the
// loop.
int imp_hpgl_tokenize(const char* text, ImpSlot* slots, int16_t* terminated)
{
    if (terminated) *terminated = 0;
    if (!text || !slots) return 0;
    const size_t length = strnlen(text, IMP_HPGL_TEXT_MAX);
    size_t i = 0;
    while (i < length && !is_letter(text[i]) && !is_number_char(text[i])) ++i;
    if (i == length) return 0;

    Tokens tk;
    tk.slots = slots;
    bool letters = is_letter(text[i]);
    char last = 0;
    for (; i < length; ++i) {
        const char ch = text[i];
        last = ch;
        if (!is_letter(ch) && !is_number_char(ch)) {
            tk.store();
        } else if (letters) {
            // Tested before the new character is added, so a known command ends as soon as
            // anything follows it.
            if (is_mnemonic(tk.cur, tk.len)) tk.store();
            if (is_number_char(ch)) {
                letters = false;
                tk.store();
            }
            tk.append(ch);
        } else {
            if (is_letter(ch)) {
                letters = true;
                tk.store();
            }
            tk.append(ch);
        }
        if (tk.n >= IMP_HPGL_TOKENS_MAX) break;
    }
    tk.store();
    // Looks at the last character read: "PD1,2;" is terminated, "PD1,2" is not.
    if (terminated) *terminated = (last == ',' || last == ';') ? 1 : 0;
    return tk.n;
}

namespace {

// Millimetres per plotter unit without settings.
constexpr double HPGL_UNIT = 0.025;

// The plotter units of the settings.
void hpgl_units(ImportState* st)
{
    // Horizontal and vertical scale are set separately and may differ.
    st->m0 = app_options ? app_options->import_unit_hpgl_x : HPGL_UNIT;
    st->m3 = app_options ? app_options->import_unit_hpgl_y : HPGL_UNIT;
}

}  // namespace

const ImportReaderClass imp_hpgl_class = {
    .name = "HPGL",
    .type = IMP_TYPE_HPGL,
    .begin = hpgl_begin,
    .records = nullptr,
    .word = hpgl_word,
    .end_of_file = hpgl_end_of_file,
    .last_path = nullptr,
    .finish = hpgl_finish,
    .units = hpgl_units,
    .progress_title = "HP/GL - IMPORT",
    .progress_names_creator = 0,
    .settings = nullptr,
};
