// The template-driven G-code writer (languages 44 and 52) and its
// variable dialog 188.
#include "plot/drivers/gcodetpl.h"

#include "core/dlg.h"
#include "core/textfmt.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plottool.h"
#include "plot/plotwin.h"
#include "plot/port.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr int RECIPE_MIN = 10;   // a recipe or table this short switches its feature off
constexpr int VARIABLES_MAX = 4095;
constexpr long EXPANSION_BUDGET = 4096;  // references expanded per text at most
// Room for the number form's text and a number as wide as a form may
// make it (two digits of width or precision, textfmt).
constexpr int NUMBER_TEXT = TPL_FORMAT_SIZE + 128;
// FLAGS: arc centres relative to the piece's start.
constexpr int32_t PDF_RELATIVE_CENTRE = 0x40000000;

Drv44Record* record()
{
    return drv_record_get<Drv44Record>();
}

// The lines of a section text (CR or LF separated, empty lines skipped).
template <class Fn>
void each_line(const char* text, Fn fn)
{
    // The terminating NUL closes a line just as CR or LF does, so a last line without a line end
    // is still delivered. CR LF makes an empty piece between the two, which is skipped.
    std::string line;
    for (const char* p = text;; ++p) {
        if (*p == '\r' || *p == '\n' || *p == '\0') {
            if (!line.empty()) fn(line);
            line.clear();
            if (!*p) return;
        } else {
            line.push_back(*p);
        }
    }
}

void copy_cut(char* dst, size_t size, const std::string& src)
{
    std::snprintf(dst, size, "%s", src.c_str());
}

// The variable number a reference at p ("@" already passed) names, with
// the count of its digits; 0 when none.
int reference(const char* p, int* digits)
{
    // Two digits win when they form a number from 10 to TPL_VARS. Otherwise the first digit counts
    // alone, so with fewer than 99 variables "@99" is variable 9 followed by a plain "9". A
    // leading zero names no variable.
    if (std::isdigit(static_cast<unsigned char>(p[0])) && std::isdigit(static_cast<unsigned char>(p[1]))) {
        const int two = (p[0] - '0') * 10 + (p[1] - '0');
        if (two >= 10 && two <= TPL_VARS) {
            *digits = 2;
            return two;
        }
    }
    if (p[0] >= '1' && p[0] <= '9') {
        *digits = 1;
        return p[0] - '0';
    }
    return 0;
}

// State shared by all nesting levels of one expansion: limit is the longest result without its
// NUL, and budget falls with each reference taken, whatever its depth.
struct Expansion {
    const Drv44Record* r;
    std::string out;
    size_t limit;
    long budget;
};

// Appends text with its references expanded; `chain` holds the variables
// being expanded around it (bit v - 1).
void expand(Expansion& e, const char* text, uint32_t chain)
{
    for (const char* p = text; *p && e.out.size() < e.limit;) {
        int digits = 0;
        const int v = *p == '@' ? reference(p + 1, &digits) : 0;
        // Variables count from 1 and bits from 0. The mask has 32 bits, so TPL_VARS must not grow
        // past 32 without a wider chain.
        const uint32_t bit = v ? 1u << (v - 1) : 0;
        // A reference back into the chain stays as plain text, which ends the recursion: with
        // variable 1 set to "X@1", the text "@1" becomes "X@1". With the budget spent, the "@" is
        // likewise copied as it stands.
        if (!v || (chain & bit) || e.budget <= 0) {
            e.out.push_back(*p++);
            continue;
        }
        --e.budget;
        expand(e, e.r->value[v - 1], chain | bit);
        p += 1 + digits;
    }
    if (e.out.size() > e.limit) e.out.resize(e.limit);
}

}  // namespace

void drv44_format_number(const char* format, long number, char* out, size_t size)
{
    textfmt_format(out, size, format, "N%d", static_cast<int>(number));
}

// Expands in place and returns the new length. The input is copied first because the result
// overwrites it; a result longer than size - 1 is cut, so the NUL always fits.
int drv44_substitute(const Drv44Record* r, char* text, int size)
{
    if (!r || !text || size < 1) return 0;
    Expansion e{r, {}, size_t(size - 1), EXPANSION_BUDGET};
    const std::string in = text;
    expand(e, in.c_str(), 0);
    std::memcpy(text, e.out.c_str(), e.out.size() + 1);
    return int(e.out.size());
}

// Lines are taken by position: start, step, largest, number form, prefix. "100\r10\r9000" has 11
// characters, just enough to switch numbering on, and gives 100, 10 and 9000 while form and prefix
// keep their defaults. Empty lines are skipped and hold no place, so a later value moves up.
void drv44_read_recipe(Drv44Record* r, const char* recipe)
{
    if (!recipe || int(std::strlen(recipe)) <= RECIPE_MIN) {
        r->numbering_on = 0;
        return;
    }
    r->numbering_on = 1;
    r->start = 5, r->step = 5, r->largest = -1;
    std::snprintf(r->format, sizeof r->format, "%s", "N%d");
    // The text is copied through "%s", so the default prefix really is two percent signs.
    std::snprintf(r->prefix, sizeof r->prefix, "%s", "%%");
    int i = 0;
    each_line(recipe, [&](const std::string& line) {
        switch (i++) {
        case 0: r->start = int32_t(std::strtol(line.c_str(), nullptr, 10)); break;
        case 1: r->step = int32_t(std::strtol(line.c_str(), nullptr, 10)); break;
        case 2: r->largest = int32_t(std::strtol(line.c_str(), nullptr, 10)); break;
        case 3: copy_cut(r->format, sizeof r->format, line); break;
        case 4: copy_cut(r->prefix, sizeof r->prefix, line); break;
        default: break;
        }
    });
    // Counting begins again at the start value each time a recipe is read.
    r->number = r->start;
}

// "@3,Feed,F200,1" gives variable 3 the name "Feed", the value "F200" and a row in the dialog.
// Lines that don't begin with "@", a number in range and a comma are ignored.
void drv44_read_variables(Drv44Record* r, const char* table)
{
    if (!table || int(std::strlen(table)) <= RECIPE_MIN) {
        r->variables_on = 0;
        return;
    }
    r->variables_on = 1;
    // All variables are cleared first, so one the table leaves out expands to nothing instead of
    // keeping an earlier value.
    std::memset(r->value, 0, sizeof r->value);
    std::memset(r->name, 0, sizeof r->name);
    std::memset(r->ask, 0, sizeof r->ask);
    each_line(table, [&](const std::string& line) {
        if (line[0] != '@') return;
        char* end = nullptr;
        const long v = std::strtol(line.c_str() + 1, &end, 10);
        if (end == line.c_str() + 1 || v < 1 || v > TPL_VARS || *end != ',') return;
        const std::string rest = end + 1;
        const size_t c1 = rest.find(',');
        if (c1 == std::string::npos) return;
        copy_cut(r->name[v - 1], TPL_NAME_SIZE, rest.substr(0, c1));
        const size_t c2 = rest.find(',', c1 + 1);
        // The value needs a comma after it: "@3,Feed,F200" sets the name alone and leaves the
        // value empty.
        if (c2 == std::string::npos) return;
        copy_cut(r->value[v - 1], TPL_VALUE_SIZE, rest.substr(c1 + 1, c2 - c1 - 1));
        const std::string ask = rest.substr(c2 + 1);
        char* e2 = nullptr;
        // The flag is set here but not cleared, so when a variable appears twice, the later line
        // replaces its name and value but cannot withdraw an earlier request to ask.
        if (std::strtol(ask.c_str(), &e2, 10) == 1 && e2 != ask.c_str()) r->ask[v - 1] = 1;
    });
}

namespace {

int send_line(PortChannel* ch, const char* a, const char* b, const char* c)
{
    std::string s = std::string(a) + b + c;
    return plot_job().hooks.drv_send ? plot_job().hooks.drv_send(ch, s.c_str(), int32_t(s.size())) : 0;
}

}  // namespace

// Takes length bytes, or the text up to its NUL when length is zero or less, cut to the work
// buffer in both cases. Returns the send hook's result, with numbering that of the last line sent,
// and 0 when nothing went out.
int drv44_send(PortChannel* ch, const char* text, int32_t length)
{
    if (!text) return 0;
    char work[TPL_WORK_SIZE];
    const size_t n = length > 0 ? std::min<size_t>(size_t(length), sizeof work - 1) : strnlen(text, sizeof work - 1);
    std::memcpy(work, text, n);
    work[n] = '\0';
    Drv44Record* r = record();
    // Variables are expanded before the text is split, so a value can supply the prefix that
    // exempts a line from numbering.
    if (r && r->variables_on) drv44_substitute(r, work, int(sizeof work));
    // Without numbering the text goes out in one piece with its own line ends; the numbered way
    // below splits it and ends each line with CR LF.
    if (!r || !r->numbering_on) {
        if (!work[0] || !plot_job().hooks.drv_send) return 0;
        return plot_job().hooks.drv_send(ch, work, int32_t(std::strlen(work)));
    }
    int result = 0;
    const size_t plen = std::strlen(r->prefix);
    each_line(work, [&](const std::string& line) {
        // A line with the prefix goes out without it and uses up no number: with prefix "%%",
        // "%%O1" is sent as "O1". An empty prefix exempts no line.
        if (plen && line.compare(0, plen, r->prefix) == 0) {
            result = send_line(ch, line.c_str() + plen, "", "\r\n");
            return;
        }
        char num[NUMBER_TEXT];
        drv44_format_number(r->format, r->number, num, sizeof num);
        // With the form "N%d", number 5 and step 5, "G00 X1" is sent as "N5 G00 X1" and the next
        // line gets 10.
        result = send_line(ch, num, " ", (line + "\r\n").c_str());
        // A step the INIT file made too large starts the numbering again
        // instead of running past the integer range.
        const int64_t next = int64_t(r->number) + r->step;
        r->number = next > INT32_MAX || next < INT32_MIN ? r->start : int32_t(next);
        if (r->largest > 1000 && r->number > r->largest) r->number = r->start;
    });
    return result;
}

namespace {

// Length 0 makes drv44_send measure the text. Templates and motion commands both pass here, so
// variables and line numbers apply to both.
void send(const char* text)
{
    drv44_send(&plot_job().settings.port, text, 0);
}

bool decimals()
{
    return (plot_job().desc.flags & PDF_FIXED_POINT) != 0;
}

double units(double mm)
{
    return mm * plot_job().desc.resolution;
}

// "X.. Y.." after the word, in the language's number form.
void send_coords(const char* word, double x, double y, const char* tail = "")
{
    // The bytes of "%s X%.2lf Y%.2lf%s\r\n" (whole units: "%ld"), cut to
    // the line, without the C formatter.
    char nx[DRV_FIXED_SIZE], ny[DRV_FIXED_SIZE];
    if (decimals()) {
        drv_format_fixed(x, 2, nx);
        drv_format_fixed(y, 2, ny);
    } else {
        *drv_put_long(nx, long(drv_trunc(x))) = '\0';
        *drv_put_long(ny, long(drv_trunc(y))) = '\0';
    }
    char line[DRV_CMD_SIZE];
    char* const end = line + sizeof line - 1;
    char* p = line;
    const char* const pieces[] = {word, " X", nx, " Y", ny, tail, "\r\n"};
    for (const char* t : pieces)
        while (t && *t && p < end) *p++ = *t++;
    *p = '\0';
    send(line);
}

// The pen text is sent when the state changes and not on repeated calls. The state is kept in the
// job's output, and it changes even when there is no record to take a text from.
int16_t drv44_pen_state(int16_t up)
{
    Drv44Record* r = record();
    int16_t& down = plot_job().output.pen_down;
    if (up && down) {
        if (r) send(r->text[TPL_UP]);
        down = 0;
    } else if (!up && !down) {
        if (r) send(r->text[TPL_DOWN]);
        down = 1;
    }
    return 1;
}

void drv44_move(DocContext*, DPoint* p)
{
    if (!p) return;
    // The pen goes up before the G00 is sent, so the travel leaves no line.
    drv_pen_up();
    send_coords("G00", units(p->x), units(p->y));
}

void drv44_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    // The pen is lowered through the hook, not by a direct call, so a replacement pen state takes
    // effect here too.
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(0);
    send_coords("G01", units(p->x), units(p->y));
}

// A run of draws: their lines written into one block, as drv44_draw sends
// each, where the lines go out as they stand (no variables, no line
// numbers) and this writer's own pen state sends the pen-down text once,
// before the first draw. Otherwise, or with another draw hook in place of
// this writer's, point by point with the commands gathered.
void drv44_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    PlotJob& job = plot_job();
    const Drv44Record* r = record();
    if (job.hooks.drv_draw != drv44_draw || job.hooks.drv_pen_state != drv44_pen_state ||
        (r && (r->variables_on || r->numbering_on))) {
        drv_draw_run_gathered(ctx, run);
        return;
    }
    // An empty or already aborted run must not lower the pen.
    if (run->count > 0 && !job.output.plot_abort) drv44_pen_state(0);
    const double res = job.desc.resolution;
    const bool fixed = decimals();
    // "G01 X", " Y", "\r\n" and two numbers of 20 characters at most
    // (below 1e13 units).
    constexpr int LINE = 64;
    constexpr double SHORT = 1e13;
    DrvBlock out;
    for (int32_t k = 0; k < run->count && !job.output.plot_abort; ++k) {
        const double x = run->points[k].x * res, y = run->points[k].y * res;
        // Written as a negated "below" test so that a NaN, which fails both comparisons, also
        // takes the slow way.
        if (!(std::fabs(x) < SHORT && std::fabs(y) < SHORT)) {
            // A number that long may be cut with its line: drv44_draw's
            // own way, after what went before.
            out.flush();
            DPoint p = run->points[k];
            drv44_draw(ctx, &p);
            continue;
        }
        char* b = out.end;
        std::memcpy(b, "G01 X", 5);
        b = fixed ? drv_put_fixed2(b + 5, x) : drv_put_long(b + 5, long(drv_trunc(x)));
        std::memcpy(b, " Y", 2);
        b = fixed ? drv_put_fixed2(b + 2, y) : drv_put_long(b + 2, long(drv_trunc(y)));
        std::memcpy(b, "\r\n", 2);
        out.end = b + 2;
        // The longest line is 5 + 20 + 2 + 20 + 2 = 49 bytes, inside the 64 of LINE. Longer words
        // or numbers here need a larger LINE.
        out.command(LINE);
    }
    out.flush();
}

// The centre letter: STRSPECIAL[index] where set, else the default.
std::string centre_letter(int index, const char* fallback)
{
    // The index counts from 1, so letter 1 is special[0]; the text is cut to 35 characters.
    const PlotterDesc& d = plot_job().desc;
    if (d.special && index <= d.special_count && drv_str_set(d.special[index - 1])) {
        char s[36];
        std::snprintf(s, sizeof s, "%s", d.special[index - 1]);
        return s;
    }
    return fallback;
}

void write_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    DPoint end = piece.end;
    // A piece whose sweep fails the check is drawn as a straight line to its end point.
    if (!drv_arc_sweep_ok(piece)) return drv44_draw(ctx, &end);
    DPoint c = piece.centre;
    // The centre is made relative before scaling: start (10, 20) and centre (30, 20) give the
    // offset (20, 0), sent as "I20.00 J0.00" at resolution 1 with decimals.
    if (plot_job().desc.flags & PDF_RELATIVE_CENTRE) {
        c.x -= piece.start.x;
        c.y -= piece.start.y;
    }
    const std::string i = centre_letter(1, "I"), j = centre_letter(2, "J");
    char tail[DRV_CMD_SIZE];
    if (decimals())
        std::snprintf(tail, sizeof tail, " %s%.2lf %s%.2lf", i.c_str(), units(c.x), j.c_str(), units(c.y));
    else
        std::snprintf(tail, sizeof tail, " %s%ld %s%ld", i.c_str(), long(drv_trunc(units(c.x))), j.c_str(),
                      long(drv_trunc(units(c.y))));
    send_coords(piece.clockwise ? "G02" : "G03", units(end.x), units(end.y), tail);
}

void drv44_arc(DocContext* ctx, ArcInfo* arc)
{
    drv_arc_pieces(ctx, arc, drv44_move, true, write_piece);
}

int16_t drv44_job_init(DocContext*)
{
    if (Drv44Record* r = record()) send(r->text[TPL_INIT]);
    return 1;
}

int drv44_job_end(DocContext* ctx)
{
    // The closing move comes before the end text, so it is still part of the program that text
    // finishes.
    plot_end_move(ctx);
    if (Drv44Record* r = record()) send(r->text[TPL_END]);
    return 1;
}

// When the file can't be opened the record stays as it was. A successful read replaces the texts,
// and a variable table in it also replaces values typed in the dialog.
void read_initfile(Drv44Record* r)
{
    const int fd = drv_initfile_open(nullptr);
    if (fd < 0) return;
    // The order must match the TPL_ indexes used on text[], since each section is stored under its
    // position here.
    const char* names[TPL_TEXTS] = {"I", "E", "U", "D", "N"};
    for (int i = 0; i < TPL_TEXTS; ++i) drv_initfile_section(fd, names[i], r->text[i], TPL_TEXT_SIZE);
    char table[VARIABLES_MAX + 1] = "";
    drv_initfile_section(fd, "V", table, sizeof table);
    drv_initfile_close(fd);
    drv44_read_recipe(r, r->text[TPL_RECIPE]);
    drv44_read_variables(r, table);
}

bool any_asked(const Drv44Record& r)
{
    // The ask flags may be left from an earlier table, because a short table switches variables
    // off without clearing them.
    if (!r.variables_on) return false;
    for (int16_t a : r.ask)
        if (a) return true;
    return false;
}

// Opening creates the record the other hooks rely on and fails without it. At job start the
// dialog's result is passed on as the answer, or 1 when no variable asks for a value.
int16_t drv44_phase(void*, int32_t phase)
{
    switch (phase) {
    case DRV_PHASE_OPEN: {
        Drv44Record* r = drv_record_new<Drv44Record>();
        if (!r) return 0;
        read_initfile(r);
        return 1;
    }
    case DRV_PHASE_INITFILE:
        if (Drv44Record* r = record()) read_initfile(r);
        return 1;
    case DRV_PHASE_CLOSE:
        drv_record_free();
        return 1;
    case DRV_PHASE_JOB_START: {
        Drv44Record* r = record();
        if (!r) return 0;
        return any_asked(*r) ? int16_t(drv44_dialog_run(r)) : 1;
    }
    default:
        return 1;
    }
}

// ---------------------------------------------------------------- dialog 188

constexpr int DLG_VARIABLES = 188;
// Labels use controls 10 to 19 and edits 20 to 29, so an eleventh row would run into the edit
// controls.
constexpr int V_LABEL = 10, V_EDIT = 20, V_ROWS = 10;
constexpr int PLACE_BESIDE = 5;
constexpr int VALUE_TYPED_MAX = 63;

struct VarDialog {
    Drv44Record* r;
    int var[V_ROWS];  // the variable of each shown row
    int rows;
    int ok;
};

void vars_create(WINDOW dlg, VarDialog* d)
{
    if (WINDOW plot = plot_window_handle(); plot != NULL_WIN) dlg_place_window(dlg, plot, PLACE_BESIDE);
    // The saved position is restored after the placement beside the plot window, so it has the
    // last word.
    dlg_restore_pos(dlg, DLG_VARIABLES);
    for (int i = 0; i < V_ROWS; ++i) {
        xvt_vobj_set_visible(xvt_win_get_ctl(dlg, V_LABEL + i), false);
        xvt_vobj_set_visible(xvt_win_get_ctl(dlg, V_EDIT + i), false);
    }
    d->rows = 0;
    // Asked variables fill the rows in order: if 3 and 7 ask, rows 0 and 1 hold the indexes 2 and
    // 6. Those beyond ten rows aren't shown and keep the value from the file.
    for (int v = 0; v < TPL_VARS && d->rows < V_ROWS; ++v) {
        if (!d->r->ask[v]) continue;
        const int row = d->rows++;
        d->var[row] = v;
        WINDOW label = xvt_win_get_ctl(dlg, V_LABEL + row), edit = xvt_win_get_ctl(dlg, V_EDIT + row);
        xvt_vobj_set_title(label, d->r->name[v]);
        xvt_vobj_set_title(edit, d->r->value[v]);
        xvt_vobj_set_visible(label, true);
        xvt_vobj_set_visible(edit, true);
    }
}

// Typed texts go straight into the record, where the next substitution finds them. An emptied
// field makes its variable expand to nothing.
void vars_ok(WINDOW dlg, VarDialog* d)
{
    for (int row = 0; row < d->rows; ++row) {
        char text[VALUE_TYPED_MAX + 1] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, V_EDIT + row), text, sizeof text);
        std::snprintf(d->r->value[d->var[row]], TPL_VALUE_SIZE, "%s", text);
    }
    d->ok = 1;
}

}  // namespace

long drv44_dialog(WINDOW dlg, EVENT* ev)
{
    auto* d = reinterpret_cast<VarDialog*>(xvt_vobj_get_data(dlg));
    if (!ev || !d) return 0;
    if (ev->type == E_CREATE) {
        vars_create(dlg, d);
    } else if (ev->type == E_CONTROL && (ev->v.ctl.id == 1 || ev->v.ctl.id == 2)) {
        // Control 1 stores the values and sets ok; control 2 and closing the window leave the
        // record untouched. The position is saved while the window still exists.
        if (ev->v.ctl.id == 1) vars_ok(dlg, d);
        if (d->ok) dlg_mark_ok();
        dlg_save_pos(dlg, DLG_VARIABLES);
        xvt_vobj_destroy(dlg);
    } else if (ev->type == E_CLOSE) {
        dlg_save_pos(dlg, DLG_VARIABLES);
        xvt_vobj_destroy(dlg);
    }
    return 0;
}

int drv44_dialog_run(Drv44Record* r)
{
    if (!r) return 0;
    // The dialog state lives on this stack frame, which works because the modal run returns only
    // after the dialog is done with it.
    VarDialog d{r, {}, 0, 0};
    return dlg_run_modal(DLG_VARIABLES, drv44_dialog, reinterpret_cast<long>(&d));
}

namespace {

// Both languages write through the same hooks.
constexpr PlotDriverHooks TPL_HOOKS = {.drv_job_init = drv44_job_init,
                                       .drv_job_end = drv44_job_end,
                                       .drv_move = drv44_move,
                                       .drv_draw = drv44_draw,
                                       .drv_draw_run = drv44_draw_run,
                                       .drv_arc = drv44_arc,
                                       .drv_pen_state = drv44_pen_state,
                                       .drv_phase = drv44_phase};

const PlotLanguage gcode_tpl_languages[] = {
    {.language = 44, .hooks = TPL_HOOKS, .caps = DRV_CAPS_ARCS, .flags = LANG_ARCS_OPTIONAL},
    {.language = 52, .hooks = TPL_HOOKS, .caps = DRV_CAPS_ARCS, .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_gcode_tpl_class = {"gcodetpl", gcode_tpl_languages, int32_t(std::size(gcode_tpl_languages)),
                                             nullptr, drv_command_line};
