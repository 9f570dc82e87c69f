// The line-oriented G-code writers: plain G-code with radius arcs (33),
// numbered G-code with job texts from the milling side files (32),
// numbered G-code with Z moves and an INIT file (41) and numbered G-code
// with a program header and a feed word (36).
#include "plot/drivers/gcodeline.h"

#include "core/dlg.h"
#include "core/settings.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/millfiles.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/port.h"
#include "document/doccontext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Writes moves, draws and arcs given in millimetres as G-code text, scaled by the description's
// resolution, for the four languages in the table at the end. A move asks for the tool up before
// its line and a draw for the tool down. Arcs are cut into pieces by drv_arc_pieces, and a piece
// that its writer does not put out as an arc becomes draws. Languages 32, 36 and 41 pass their
// lines through a numbering function whose counter lives in a record made in the open phase and
// freed in the close phase. Their pen handlers share output.pen_down and write only when it
// changes.
double units(double mm)
{
    return mm * plot_job().desc.resolution;
}

// With n at 0 the text ends at its NUL and an empty one is dropped. A positive n sends that many
// bytes even if the first is NUL, which the runs of zero bytes of language 41 need.
void send_raw(const char* text, int32_t n = 0)
{
    if (plot_job().hooks.drv_send && text && (n > 0 || *text))
        plot_job().hooks.drv_send(&plot_job().settings.port, text, n);
}

// Goes through the hook table, so the active language's own handler runs. Draws call it at every
// point; the handlers here write nothing while the tool is already down.
void pen_down()
{
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(0);
}

// ---------------------------------------------------------------- language 33

void drv33_move(DocContext*, DPoint* p)
{
    if (!p) return;
    drv_pen_up();
    drv_send_xy("G0", units(p->x), units(p->y), 3, "\r\n");
}

void drv33_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    pen_down();
    drv_send_xy("G1", units(p->x), units(p->y), 3, "\r\n");
}

// A piece whose sweep fails the check becomes a straight draw to its end.
void drv33_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    DPoint end = piece.end;
    if (!drv_arc_sweep_ok(piece)) return drv33_draw(ctx, &end);
    // A radius arc names the shorter arc, and a wide one is ill-defined:
    // the piece goes out as quarter circles at most.
    DrvArcPiece parts[DRV_RADIUS_ARC_MAX_PARTS];
    const int n = drv_arc_piece_parts(piece, DRV_RADIUS_ARC_MAX_DEGREES, parts);
    // The parts lie on one circle, so they share R and differ only in their end points. A line
    // starts where the one before ended, so they must go out in order: a half circle takes at
    // least two.
    for (int k = 0; k < n; ++k)
        drv_sendf("%sX%.3lfY%.3lfR%.3lf\r\n", piece.clockwise ? "G2" : "G3", units(parts[k].end.x),
                  units(parts[k].end.y), units(piece.radius));
}

void drv33_arc(DocContext* ctx, ArcInfo* arc)
{
    drv_arc_pieces(ctx, arc, drv33_move, true, drv33_piece);
}

// ---------------------------------------------------------------- language 32

Drv32Record* rec32()
{
    return drv_record_get<Drv32Record>();
}

}  // namespace

// Splits the text at CR or CR LF and numbers the pieces in steps of 2; empty pieces are skipped
// and use no number. With the counter at 12, "M5\r\rM6" goes out as N12M5 and N14M6. Past
// GCODE32_LINE_MAX the counter returns to GCODE32_LINE_FIRST. Without a record nothing is sent at
// all.
void drv32_send_lines(const char* text)
{
    Drv32Record* r = rec32();
    if (!r || !text) return;
    for (const char* p = text; *p;) {
        const char* cr = std::strchr(p, '\r');
        const size_t n = cr ? size_t(cr - p) : std::strlen(p);
        if (n > 0) {
            char line[MILL_TEXT_SIZE + 32];
            // A piece longer than MILL_TEXT_SIZE is cut there, not carried over to another line.
            // The 32 spare bytes hold the N, the number, CR LF and the NUL.
            std::snprintf(line, sizeof line, "N%d%.*s\r\n", r->line, int(n < MILL_TEXT_SIZE ? n : MILL_TEXT_SIZE), p);
            send_raw(line);
            r->line += 2;
            if (r->line > GCODE32_LINE_MAX) r->line = GCODE32_LINE_FIRST;
        }
        if (!cr) break;
        p = cr + 1;
        if (*p == '\n') ++p;
    }
}

namespace {

// Callers leave out the line end, since drv32_send_lines adds it with the number. Text beyond
// DRV_CMD_SIZE - 1 characters is cut.
__attribute__((format(printf, 1, 2))) void send32(const char* fmt, ...)
{
    char line[DRV_CMD_SIZE];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    drv32_send_lines(line);
}

// A nonzero argument lifts, 0 lowers. The side-file text for it may hold several lines, which are
// numbered one by one. The state changes even without a record, when no text can be sent.
int16_t drv32_pen_state(int16_t up)
{
    Drv32Record* r = rec32();
    int16_t& down = plot_job().output.pen_down;
    if (up && down) {
        if (r) drv32_send_lines(r->text[MILL_TEXT_UP]);
        down = 0;
    } else if (!up && !down) {
        if (r) drv32_send_lines(r->text[MILL_TEXT_DOWN]);
        down = 1;
    }
    return 1;
}

void drv32_move(DocContext*, DPoint* p)
{
    if (!p) return;
    drv_pen_up();
    send32("G00X%.3lfY%.3lf", units(p->x), units(p->y));
}

void drv32_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    pen_down();
    send32("G01X%.3lfY%.3lf", units(p->x), units(p->y));
}

void drv32_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    DPoint end = piece.end;
    const double chord = std::hypot(end.x - piece.start.x, end.y - piece.start.y);
    // A chord under 1 mm or a radius above 5000 mm goes out as lines. That includes a piece that
    // ends where it starts, whose chord is 0; written as a negation, the test sends NaN the same
    // way.
    if (!(chord >= 1.0 && piece.radius <= 5000.0)) return drv_arc_piece_lines(ctx, piece, drv32_draw);
    char line[DRV_CMD_SIZE];
    std::snprintf(line, sizeof line, "%sX%.3lfY%.3lfI%.3lfJ%.3lf", piece.clockwise ? "G02" : "G03", units(end.x),
                  units(end.y), units(piece.centre.x - piece.start.x), units(piece.centre.y - piece.start.y));
    drv32_send_lines(line);
}

void drv32_arc(DocContext* ctx, ArcInfo* arc)
{
    drv_arc_pieces(ctx, arc, drv32_move, true, drv32_piece);
}

// The texts are read before anything is sent, because the start text goes out here and the others
// later in the job. The counter is set before the first numbered line, so "P1" becomes N12P1 and
// the start text follows from N14.
int16_t drv32_job_init(DocContext*)
{
    drv32_read_sidefiles(MILL_READ_TEXTS);
    Drv32Record* r = rec32();
    if (r) r->line = 12;
    send_raw("\r\n\r\n%\n\r\n");
    drv32_send_lines("P1");
    if (r) drv32_send_lines(r->text[MILL_TEXT_START]);
    return 1;
}

// The end move and the end text are still numbered. What follows is sent raw and leaves the
// counter alone; the 5 in N5M30 is fixed text.
int drv32_job_end(DocContext* ctx)
{
    plot_end_move(ctx);
    if (Drv32Record* r = rec32()) drv32_send_lines(r->text[MILL_TEXT_END]);
    send_raw("\r\n\r\nM99\r");
    for (int i = 0; i < 500; ++i) send_raw("\r\n");
    send_raw("N5M30\r\n");
    return 1;
}

// ---------------------------------------------------------------- language 41

Drv41Record* rec41()
{
    return drv_record_get<Drv41Record>();
}

}  // namespace

// The text must not be null. The counter advances even while numbering is off, and returns to
// GCODE41_LINE_FIRST past GCODE41_LINE_MAX. Without a record the line goes out unnumbered.
void drv41_send_line(const char* text)
{
    Drv41Record* r = rec41();
    char line[DRV_CMD_SIZE + 16];
    if (r && r->numbering)
        std::snprintf(line, sizeof line, "N%d%s\r\n", r->line, text);
    else
        std::snprintf(line, sizeof line, "%s\r\n", text);
    send_raw(line);
    if (!r) return;
    r->line += 1;
    if (r->line > GCODE41_LINE_MAX) r->line = GCODE41_LINE_FIRST;
}

namespace {

__attribute__((format(printf, 1, 2))) void send41(const char* fmt, ...)
{
    char line[DRV_CMD_SIZE];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    drv41_send_line(line);
}

// The heights come from the settings, where drv41_phase stores them in tenths of a millimetre;
// times 10 they go out in hundredths, so 12.5 mm is 125 there and Z1250 here. Modal notes which G
// word is now in force, so that later lines can leave it out.
int16_t drv41_pen_state(int16_t up)
{
    Drv41Record* r = rec41();
    int16_t& down = plot_job().output.pen_down;
    char line[64];
    if (up && down) {
        std::snprintf(line, sizeof line, "G00Z%ld", long(plot_job().settings.rint[0]) * 10);
        drv41_send_line(line);
        if (r) r->modal = GCODE41_AFTER_UP;
        down = 0;
    } else if (!up && !down) {
        std::snprintf(line, sizeof line, "G01G08Z%ld", long(plot_job().settings.rint[1]) * 10);
        drv41_send_line(line);
        if (r) r->modal = GCODE41_AFTER_DRAW;
        down = 1;
    }
    return 1;
}

void drv41_move(DocContext*, DPoint* p)
{
    if (!p) return;
    drv_pen_up();
    // "%.lf" has a precision of 0, so coordinates go out as whole device units: 12.6 becomes 13.
    send41("G00X%.lfY%.lf", units(p->x), units(p->y));
}

void drv41_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    // Must come before modal is read: lowering writes a G01 itself, so the first draw after it is
    // already a bare X and Y. The word is written again after an arc has left G02 or G03 in force.
    pen_down();
    Drv41Record* r = rec41();
    send41(r && r->modal == GCODE41_AFTER_DRAW ? "X%.lfY%.lf" : "G01X%.lfY%.lf", units(p->x), units(p->y));
    if (r) r->modal = GCODE41_AFTER_DRAW;
}

// Only the first of several parts in one direction names its G word: a clockwise half circle
// starts with G02X and goes on with X alone. A change of direction, or a draw in between, brings
// the word back.
void drv41_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    DPoint end = piece.end;
    if (!drv_arc_sweep_ok(piece)) return drv41_draw(ctx, &end);
    Drv41Record* r = rec41();
    const int32_t code = piece.clockwise ? GCODE41_AFTER_CW : GCODE41_AFTER_CCW;
    // Quarter circles at most, as language 33 writes them.
    DrvArcPiece parts[DRV_RADIUS_ARC_MAX_PARTS];
    const int n = drv_arc_piece_parts(piece, DRV_RADIUS_ARC_MAX_DEGREES, parts);
    for (int k = 0; k < n; ++k) {
        char line[DRV_CMD_SIZE];
        std::snprintf(line, sizeof line, "%sX%.lfY%.lfR%.lf",
                      r && r->modal == code ? "" : (piece.clockwise ? "G02" : "G03"), units(parts[k].end.x),
                      units(parts[k].end.y), units(piece.radius));
        drv41_send_line(line);
        if (r) r->modal = code;
    }
}

void drv41_arc(DocContext* ctx, ArcInfo* arc)
{
    drv_arc_pieces(ctx, arc, drv41_move, true, drv41_piece);
}

int16_t drv41_job_init(DocContext*)
{
    Drv41Record* r = rec41();
    if (r) {
        r->line = GCODE41_LINE_FIRST;
        r->modal = GCODE41_AFTER_UP;
        r->numbering = 0;
    }
    // The tool counts as down, so the first request to lift it writes a Z line instead of being
    // taken as done.
    plot_job().output.pen_down = 1;
    const char zeros[150] = {};
    // The length is passed because as text these bytes would be an empty string, which send_raw
    // drops.
    send_raw(zeros, int32_t(sizeof zeros));
    send_raw("\r\n");
    drv_wait(1000);
    send_raw("P120\r\n");
    drv_wait(1000);
    plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    // Switched on only after the leader, P120 and the INIT file have gone out.
    if (r) r->numbering = 1;
    return 1;
}

int drv41_job_end(DocContext* ctx)
{
    plot_end_move(ctx);
    char line[32];
    // A setting of 0 or less gives M29; 30 gives M30.
    std::snprintf(line, sizeof line, "M%d", plot_job().settings.rint[2] > 0 ? plot_job().settings.rint[2] : 29);
    drv41_send_line(line);
    const char zeros[20] = {};
    send_raw(zeros, int32_t(sizeof zeros));
    return 1;
}

// ---------------------------------------------------------------- language 36

Drv36Record* rec36()
{
    return drv_record_get<Drv36Record>();
}

}  // namespace

// Pads the number to four digits, so 7 becomes N0007. A null text counts as empty and still uses
// up a number. Without a record every line carries N0000.
void drv36_send_line(const char* text)
{
    Drv36Record* r = rec36();
    char line[DRV_CMD_SIZE + 16];
    std::snprintf(line, sizeof line, "N%04d%s\r\n", r ? r->line : 0, text ? text : "");
    send_raw(line);
    if (!r) return;
    r->line += 1;
    if (r->line > GCODE36_LINE_MAX) r->line = GCODE36_LINE_FIRST;
}

namespace {

// The values and the centre are already in device units and go out with one decimal. Zeros are
// trimmed before the number is put in front, so the trimming never touches the padded number.
void send36(const char* word, double x, double y, const double* centre = nullptr)
{
    char line[DRV_CMD_SIZE];
    if (centre)
        std::snprintf(line, sizeof line, "%sX%.1lfY%.1lfI%.1lfJ%.1lf", word, x, y, centre[0], centre[1]);
    else
        std::snprintf(line, sizeof line, "%sX%.1lfY%.1lf", word, x, y);
    gcode_trim_zeros(line);
    drv36_send_line(line);
}

// A description string as one numbered line (its stored length, up to
// the command size).
void send36_desc(const char* s)
{
    char text[DRV_CMD_SIZE] = "";
    const int n = s ? drv_str_len(s) : 0;
    if (n > 0) std::snprintf(text, sizeof text, "%.*s", n, s);
    // Reached for a null or empty string too, which then goes out as a line with nothing but its
    // number.
    drv36_send_line(text);
}

int16_t drv36_pen_state(int16_t up)
{
    int16_t& down = plot_job().output.pen_down;
    if (up && down) {
        send36_desc(plot_job().desc.str_pen_up);
        down = 0;
    } else if (!up && !down) {
        send36_desc(plot_job().desc.str_pen_down);
        down = 1;
    }
    return 1;
}

void drv36_move(DocContext*, DPoint* p)
{
    if (!p) return;
    drv_pen_up();
    send36("G00", units(p->x), units(p->y));
}

void drv36_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    pen_down();
    send36("G01", units(p->x), units(p->y));
}

void drv36_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    DPoint end = piece.end;
    if (!drv_arc_sweep_ok(piece)) return drv36_draw(ctx, &end);
    // The centre is absolute, unlike in language 32: at resolution 1, a start at (10, 0) with its
    // centre at (5, 5) gives I5 and J5 here, but I-5 and J5 there.
    const double centre[2] = {units(piece.centre.x), units(piece.centre.y)};
    send36(piece.clockwise ? "G02" : "G03", units(end.x), units(end.y), centre);
}

void drv36_arc(DocContext* ctx, ArcInfo* arc)
{
    drv_arc_pieces(ctx, arc, drv36_move, true, drv36_piece);
}

int16_t drv36_job_init(DocContext*)
{
    if (Drv36Record* r = rec36()) r->line = GCODE36_LINE_FIRST;
    const DocContext* doc = plot_job().params.plot_doc;
    char header[32];
    // A percent sign and at most eight characters of the document's name: "bracket12" gives
    // %bracket1. Without a document the sign stands alone. It is sent raw, so the description's
    // init string gets the first line number.
    std::snprintf(header, sizeof header, "%%%.8s\r\n", doc ? doc->file.name : "");
    send_raw(header);
    // The tool counts as up, so the first move writes no lift, in contrast to language 41.
    plot_job().output.pen_down = 0;
    send36_desc(plot_job().desc.str_init);
    char feed[32];
    std::snprintf(feed, sizeof feed, "F%d", plot_job().settings.rint[4]);
    drv36_send_line(feed);
    return 1;
}

int drv36_job_end(DocContext* ctx)
{
    plot_end_move(ctx);
    send36_desc(plot_job().desc.str_end);
    return 1;
}

// The feed prompt: a cancelled prompt stops the job, a text that does not
// read keeps the feed (the job goes on while it is above 0).
int16_t drv36_phase(void*, int32_t phase)
{
    switch (phase) {
    case DRV_PHASE_OPEN:
        return drv_record_new<Drv36Record>() ? 1 : 0;
    case DRV_PHASE_CLOSE:
        drv_record_free();
        return 1;
    case DRV_PHASE_JOB_START: {
        int feed = plot_job().settings.rint[4];
        const int r = drv_prompt_number(&feed, INT32_MIN, INT32_MAX, true);
        if (r == 0) return 0;
        if (r > 0) plot_job().settings.rint[4] = feed;
        // Tests the stored feed, which covers both a number just typed and the old one kept after
        // unreadable text. The settings are saved only when the job goes on.
        if (plot_job().settings.rint[4] <= 0) return 0;
        save_settings();
        return 1;
    }
    default:
        return 1;
    }
}

// ---------------------------------------------------------------- phases of 32 and 41

int16_t drv32_phase(void*, int32_t phase)
{
    switch (phase) {
    case DRV_PHASE_OPEN: {
        Drv32Record* r = drv_record_new<Drv32Record>();
        if (!r) return 0;
        // The setting is in tenths of a millimetre: 25 becomes 2.5, and the close phase turns it
        // back into 25. The new record gets its thickness and focal length before the side files
        // are read for their values.
        r->param[MILL_THICKNESS] = plot_job().settings.rint[0] * 0.1;
        r->focal = plot_job().settings.rint[1];
        drv32_read_sidefiles(MILL_READ_VALUES);
        return 1;
    }
    case DRV_PHASE_CLOSE:
        if (Drv32Record* r = rec32()) {
            // Must happen before the record is freed, since the thickness and focal length live
            // only there during the session.
            plot_job().settings.rint[0] = int32_t(drv_trunc(r->param[MILL_THICKNESS] * 10));
            plot_job().settings.rint[1] = r->focal;
            save_settings();
        }
        drv_record_free();
        return 1;
    case DRV_PHASE_JOB_START:
        // A cancelled dialog answers 0, which becomes the phase's answer; without a record the
        // dialog is passed over with 1.
        return rec32() ? int16_t(drv32_dialog_run(rec32())) : 1;
    default:
        return 1;
    }
}

int16_t drv41_phase(void*, int32_t phase)
{
    switch (phase) {
    case DRV_PHASE_OPEN:
        return drv_record_new<Drv41Record>() ? 1 : 0;
    case DRV_PHASE_CLOSE:
        drv_record_free();
        return 1;
    case DRV_PHASE_JOB_START: {
        Drv41Record* r = rec41();
        if (!r) return 1;
        r->z_up = plot_job().settings.rint[0];
        r->z_down = plot_job().settings.rint[1];
        // An INIT file is required because drv41_job_init sends it in every job; without one the
        // start is refused before the dialog opens.
        if (!plot_job().params.initfile_on) {
            dlg_message("%s", "INIT-File!");
            return 0;
        }
        if (!drv41_dialog_run(r)) return 0;
        // Copied back because drv41_pen_state takes its heights from the settings, not from the
        // record.
        plot_job().settings.rint[0] = r->z_up;
        plot_job().settings.rint[1] = r->z_down;
        save_settings();
        return 1;
    }
    default:
        return 1;
    }
}

// Language 33 names only move, draw and arc. It has no phase handler here, hence no record and no
// line numbers, and no pen or job handlers of its own.
const PlotLanguage gcode_line_languages[] = {
    {.language = 32,
     .hooks = {.drv_job_init = drv32_job_init,
               .drv_job_end = drv32_job_end,
               .drv_move = drv32_move,
               .drv_draw = drv32_draw,
               .drv_arc = drv32_arc,
               .drv_pen_state = drv32_pen_state,
               .drv_phase = drv32_phase},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 33,
     .hooks = {.drv_move = drv33_move, .drv_draw = drv33_draw, .drv_arc = drv33_arc},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 36,
     .hooks = {.drv_job_init = drv36_job_init,
               .drv_job_end = drv36_job_end,
               .drv_move = drv36_move,
               .drv_draw = drv36_draw,
               .drv_arc = drv36_arc,
               .drv_pen_state = drv36_pen_state,
               .drv_phase = drv36_phase},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 41,
     .hooks = {.drv_job_init = drv41_job_init,
               .drv_job_end = drv41_job_end,
               .drv_move = drv41_move,
               .drv_draw = drv41_draw,
               .drv_arc = drv41_arc,
               .drv_pen_state = drv41_pen_state,
               .drv_phase = drv41_phase},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_gcode_line_class = {"gcodeline", gcode_line_languages,
                                              int32_t(std::size(gcode_line_languages)), nullptr, drv_command_line};
