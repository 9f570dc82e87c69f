// The G-code cutter writer (language 27): G00 moves, G01 draws and G02/G03
// arcs around absolute centres, two decimals with trailing zeros trimmed;
// the head lifted and lowered by built-in M-codes with dwell times, or by
// the command set of the description and the INIT file (the set language
// 29 reads) when that set has a pen-up text.
#include "core/settings.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/increment.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/port.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Set at the job start, cleared at the first lowering in draw mode.
int16_t s_first_lowering = 0;

Drv29Record* command_set()
{
    Drv29Record* r = drv_record_get<Drv29Record>();
    return r && r->up[0] ? r : nullptr;
}

bool cutting()
{
    return plot_job().settings.cut != 0;
}

void send_text(const char* text)
{
    if (plot_job().hooks.drv_send && text && *text) plot_job().hooks.drv_send(&plot_job().settings.port, text, 0);
}

// Formats a G-code line, trims its zeros and sends it.
void send_trimmed(const char* word, double x, double y, const double* centre = nullptr)
{
    char line[DRV_CMD_SIZE];
    if (centre)
        std::snprintf(line, sizeof line, "%sX%.2lfY%.2lfI%.2lfJ%.2lf\r\n", word, x, y, centre[0], centre[1]);
    else
        drv_format_xy(line, sizeof line, word, x, y, 2, "\r\n");
    gcode_trim_zeros(line);
    send_text(line);
}

double units(double mm)
{
    return mm * plot_job().desc.resolution;
}

int16_t drv27_pen_state(int16_t up)
{
    Drv29Record* set = command_set();
    int16_t& down = plot_job().output.pen_down;
    if (up && down) {
        if (set)
            send_text(set->up);
        else
            drv_sendf(cutting() ? "M62\r\n" : "M33\r\n");
        down = 0;
    } else if (!up && !down) {
        if (set) {
            send_text(set->down);
        } else if (cutting()) {
            drv_sendf("M61\r\n");
        } else {
            if (s_first_lowering) {
                s_first_lowering = 0;
                drv_sendf("M58\r\nG04F5\r\n");
            }
            drv_sendf("M32\r\nG04F%d\r\n", plot_job().settings.rint[5]);
        }
        down = 1;
    }
    return 1;
}

void drv27_move(DocContext*, DPoint* p)
{
    if (!p) return;
    drv_pen_up();
    send_trimmed("G00", units(p->x), units(p->y));
}

void drv27_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(0);
    send_trimmed("G01", units(p->x), units(p->y));
}

// A number of a line with two decimals, its zeros trimmed as
// gcode_trim_zeros trims them (".00" goes), at p: the end.
inline char* put_trimmed(char* p, double v)
{
    char* const end = drv_put_fixed2(p, v);
    return end - (end - p >= 3 && end[-3] == '.' && end[-2] == '0' && end[-1] == '0' ? 3 : 0);
}

// A run of draws: their lines written into one block. With another draw
// or pen-state hook in place of this writer's, point by point.
void drv27_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    PlotJob& job = plot_job();
    const DrvPenStateFn pen = job.hooks.drv_pen_state;
    if (job.hooks.drv_draw != drv27_draw || (pen && pen != drv27_pen_state)) {
        plot_draw_run_each(ctx, run);
        return;
    }
    // The head goes down before the first draw; it is down for the others.
    if (run->count > 0 && !job.output.plot_abort && pen) pen(0);
    const double res = job.desc.resolution;
    // A line of numbers the fixed-point formatter writes itself: the word,
    // two numbers of at most 20 characters and the letters around them.
    constexpr double PLAIN = 1e15;
    constexpr int LINE = 64;
    DrvBlock out;
    for (int32_t k = 0; k < run->count && !job.output.plot_abort; ++k) {
        const double x = run->points[k].x * res, y = run->points[k].y * res;
        char* p = out.end;
        if (std::fabs(x) < PLAIN && std::fabs(y) < PLAIN) {
            // As send_trimmed: a number's zeros are all the line has.
            std::memcpy(p, "G01X", 4);
            p = put_trimmed(p + 4, x);
            *p++ = 'Y';
            p = put_trimmed(p, y);
            *p++ = '\r';
            *p++ = '\n';
            out.end = p;
        } else {
            char line[DRV_CMD_SIZE];
            drv_format_xy(line, sizeof line, "G01", x, y, 2, "\r\n");
            gcode_trim_zeros(line);
            out.flush();
            send_text(line);
        }
        out.command(LINE);
    }
    out.flush();
}

void write_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    if (!drv_arc_sweep_ok(piece)) {
        DPoint end = piece.end;
        drv27_draw(ctx, &end);
        return;
    }
    const double centre[2] = {units(piece.centre.x), units(piece.centre.y)};
    send_trimmed(piece.clockwise ? "G02" : "G03", units(piece.end.x), units(piece.end.y), centre);
}

void drv27_arc(DocContext* ctx, ArcInfo* arc)
{
    drv_arc_pieces(ctx, arc, drv27_move, true, write_piece);
}

int16_t drv27_job_init(DocContext*)
{
    PlotOutputState& o = plot_job().output;
    o.position = DPoint{0, 0};
    o.rel_base_x = o.rel_base_y = 0;
    Drv29Record* set = command_set();
    if (set) {
        send_text(set->init);
    } else {
        drv_send_desc(plot_job().desc.str_init);
        drv_sendf(cutting() ? "T1\r\n" : "T0\r\n");
    }
    drv_sendf("F%d\r\n", plot_job().settings.rint[4]);
    if (!set && plot_job().params.initfile_on)
        plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    s_first_lowering = 1;
    return 1;
}

int drv27_job_end(DocContext* ctx)
{
    plot_end_move(ctx);
    if (Drv29Record* set = command_set()) {
        send_text(set->end);
        return 1;
    }
    if (!cutting() && !s_first_lowering) drv_sendf("M59\r\n");
    drv_sendf("M2\r\n");
    return 1;
}

// The feed prompt: cancelled, the job goes on with the old feed; a text
// that does not read keeps it too (the job goes on while it is 1 or more);
// a feed of 0 or less stops the job.
int16_t ask_feed()
{
    int feed = plot_job().settings.rint[4];
    const int r = drv_prompt_number(&feed, INT32_MIN, INT32_MAX, true);
    if (r == 0) return 1;
    if (r < 0) return plot_job().settings.rint[4] >= 1 ? 1 : 0;
    if (feed < 1) return 0;
    plot_job().settings.rint[4] = feed;
    save_settings();
    return 1;
}

int16_t drv27_phase(void* ctx, int32_t phase)
{
    if (phase == DRV_PHASE_JOB_START) return ask_feed();
    return drv29_record_phase(ctx, phase);
}

const PlotLanguage gcode_cut_languages[] = {
    {.language = 27,
     .hooks = {.drv_job_init = drv27_job_init,
               .drv_job_end = drv27_job_end,
               .drv_move = drv27_move,
               .drv_draw = drv27_draw,
               .drv_draw_run = drv27_draw_run,
               .drv_arc = drv27_arc,
               .drv_pen_state = drv27_pen_state,
               .drv_phase = drv27_phase},
     .caps = DRV_CAPS_ARCS,
     .quantum = 1.0,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_gcode_cut_class = {"gcodecut", gcode_cut_languages, int32_t(std::size(gcode_cut_languages)),
                                             nullptr, drv_command_line};
