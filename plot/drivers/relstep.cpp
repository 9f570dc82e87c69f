// The relative-step and numeric-code writers. Languages 2, 12 and 22 send
// relative steps from the relative base, each in its own letter syntax
// (2 also native arcs as a centre step and an end step; 22 asks for the
// speed before every job); language 34 sends numbered commands for a
// milling-type device, with its parameter dialog (191) and a minimum-radius
// command before every curve run.
//
// The entered speed of 22 is put into STRINIT at its "%s" by
// drv_fill_placeholders; the description string is never a format. The
// absolute commands of 34 carry the plot offset like its curve steps, so
// both count from the same origin.
#include "core/dlg.h"
#include "core/settings.h"
#include "geometry/plane.h"
#include "geometry/spline.h"
#include "plot/curverun.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/relstep.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

void pen_state(int16_t up)
{
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(up);
}

// The relative step to a point; false for a zero step.
bool step_to(const DPoint* p, DPoint* step)
{
    return p && plot_rel_delta(p, step);
}

// The feed of 2 and 12: a move to the feed length at the base's height,
// after which x counts from 0.
int32_t feed_move(DocContext* ctx, double feed)
{
    pen_state(1);
    const double r = plot_job().desc.resolution;
    DPoint to{r > 0 ? plot_job().output.rel_base_y / r : 0.0, feed};
    if (plot_job().hooks.drv_move) plot_job().hooks.drv_move(ctx, &to);
    plot_job().output.rel_base_x = 0;
    return 1;
}

// ---------------------------------------------------------------- language 2

void send2(const DPoint& step)
{
    drv_sendf("SX%.2fY%.2f\r", step.x, step.y);
    plot_rel_advance(&step);
}

void drv2_move(DocContext*, DPoint* p)
{
    DPoint step{};
    if (!step_to(p, &step)) return;
    pen_state(1);
    send2(step);
}

void drv2_draw(DocContext*, DPoint* p)
{
    pen_state(0);
    DPoint step{};
    if (step_to(p, &step)) send2(step);
}

void drv2_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    if (piece.needs_move) {
        pen_state(1);
        DPoint start = piece.start;
        drv2_move(ctx, &start);
    }
    pen_state(0);
    DPoint end = piece.end;
    DPoint c{}, e{};
    plot_rel_delta(&piece.centre, &c);
    plot_rel_delta(&end, &e);
    if (std::hypot(e.x, e.y) > 0.5) {
        drv_sendf("CCX%.2fY%.2f\r", c.x, c.y);
        drv_sendf("%sX%.2fY%.2f\r", piece.clockwise ? "CR" : "CL", e.x, e.y);
        plot_rel_advance(&e);
    } else {
        drv2_draw(ctx, &end);
    }
}

void drv2_arc(DocContext* ctx, ArcInfo* in)
{
    drv_arc_pieces(ctx, in, nullptr, false, drv2_piece);
}

int drv2_job_end(DocContext* ctx)
{
    plot_end_move(ctx);
    drv_send_desc(plot_job().desc.str_end);
    plot_job().output.rel_base_x = plot_job().output.rel_base_y = 0;
    return 1;
}

int32_t drv2_segment_end(DocContext* ctx, int32_t, int32_t, double feed)
{
    return feed_move(ctx, feed);
}

// ---------------------------------------------------------------- language 12

int32_t drv12_segment_end(DocContext* ctx, int32_t, int32_t, double feed)
{
    return feed_move(ctx, feed);
}

void send12(const char* letter, const DPoint& step)
{
    const DPoint whole{std::trunc(step.y), std::trunc(step.x)};
    drv_send_pair(letter, nullptr, long(whole.x), long(whole.y), "\r");
    plot_rel_advance(&whole);
}

void drv12_move(DocContext*, DPoint* p)
{
    DPoint step{};
    if (!step_to(p, &step)) return;
    pen_state(1);
    send12("R", step);
}

void drv12_draw(DocContext*, DPoint* p)
{
    pen_state(0);
    DPoint step{};
    if (step_to(p, &step)) send12("I", step);
}

// A run of draws: its steps written into one block.
void drv12_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    // As send12: the base advances by the whole units sent.
    drv_run_letter_steps(ctx, run, drv12_draw, false, 'I', [](double v) { return std::trunc(v); });
}

// ---------------------------------------------------------------- language 22

// One axis of a step: when it is at least one unit, its floor, sent as
// that floor x 0.001, so the position advances by exactly what the
// device reads; else nothing and 0. (A step a rounding error short of a
// whole unit counts as that unit.)
std::string part22(double* v)
{
    if (std::fabs(*v) < 1) {
        *v = 0;
        return "";
    }
    *v = std::floor(*v + 1e-6);
    char text[64];
    std::snprintf(text, sizeof text, "%.3lf", *v * 0.001);
    return text;
}

void send22(const char* head, const char* tail, DPoint step)
{
    std::string cmd = head;
    cmd += part22(&step.x);
    cmd += "Y";
    cmd += part22(&step.y);
    cmd += tail;
    if (plot_job().hooks.drv_send)
        plot_job().hooks.drv_send(&plot_job().settings.port, cmd.c_str(), int32_t(cmd.size()));
    plot_rel_advance(&step);
}

void drv22_move(DocContext*, DPoint* p)
{
    DPoint step{};
    if (!step_to(p, &step)) return;
    pen_state(1);
    send22("M69X", "R\r", step);
}

void drv22_draw(DocContext*, DPoint* p)
{
    DPoint step{};
    if (!step_to(p, &step)) return;
    pen_state(0);
    send22("X", "\r", step);
}

// Whether the text is a number above 0.
bool positive_number(const char* text)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end != text && v > 0;
}

int16_t drv22_job_init(DocContext*)
{
    char* answer = nullptr;
    do {
        answer = xvt_dm_post_string_prompt("Please enter speed:", g_msg_text, 255);
    } while (answer && !positive_number(answer));
    if (answer) {
        const PlotterDesc& d = plot_job().desc;
        char text[DRV_CMD_SIZE];
        const char* values[1] = {answer};
        const int n = drv_fill_placeholders(d.str_init, drv_str_len(d.str_init), values, 1, text, sizeof text);
        if (n > 0 && plot_job().hooks.drv_send) plot_job().hooks.drv_send(&plot_job().settings.port, text, n);
    }
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    return answer ? 1 : 0;
}

// ---------------------------------------------------------------- language 34

struct MillBlock {
    bool open = false;
    int32_t wait_up = 0;    // before pen up (ms)
    int32_t wait_down = 0;  // after pen down (ms)
    int32_t speed = 0;      // mm/s
    std::vector<double> run;
};
MillBlock mill;

constexpr double LARGEST_RADIUS = 500.0;

void send34(int16_t up, DPoint* p)
{
    if (!p) return;
    pen_state(up);
    const DPoint d = drv_device_point(p);
    const double x = drv_trunc(d.x), y = drv_trunc(d.y);
    drv_sendf("1 %ld %ld\r", long(x), long(y));
    plot_job().output.rel_base_x = x;
    plot_job().output.rel_base_y = y;
}

void drv34_move(DocContext*, DPoint* p)
{
    send34(1, p);
}

void drv34_draw(DocContext*, DPoint* p)
{
    send34(0, p);
}

void drv34_curve_step(DocContext*, DPoint* p)
{
    DPoint step{};
    if (!step_to(p, &step)) return;
    pen_state(0);
    const DPoint whole{std::trunc(step.y), std::trunc(step.x)};
    drv_sendf("2 %ld %ld\r", long(whole.x), long(whole.y));
    plot_rel_advance(&whole);
}

int16_t drv34_job_init(DocContext*)
{
    const bool own = mill.open;
    const long speed = own ? mill.speed : plot_job().settings.rint[0];
    const long down = own ? mill.wait_down : plot_job().settings.rint[2];
    const long up = own ? mill.wait_up : plot_job().settings.rint[1];
    drv_sendf("9 %ld 0\r", speed);
    drv_sendf("11 %ld %ld\r", down / 10, up / 10);
    return 1;
}

int16_t phase34_dialog()
{
    MillParams p{plot_job().settings.rint[0], plot_job().settings.rint[1], plot_job().settings.rint[2]};
    if (!relstep_mill_dialog(&p)) return 0;
    mill.speed = plot_job().settings.rint[0] = p.speed;
    mill.wait_up = plot_job().settings.rint[1] = p.wait_up;
    mill.wait_down = plot_job().settings.rint[2] = p.wait_down;
    save_settings();
    return 1;
}

void phase34_run_begin()
{
    plot_job().hooks.drv_draw = drv34_curve_step;
    int first = 0, last = 0;
    double r = LARGEST_RADIUS;
    if (mill.run.size() == SPLINE_WORK_SIZE && curve_run_span(&first, &last))
        r = relstep_smallest_radius(mill.run.data(), first, last, plot_scale_factor());
    drv_sendf("3 %ld 0\r", long(drv_trunc(r * plot_job().desc.resolution)));
}

int16_t drv34_phase(void* arg, int32_t phase)
{
    switch (phase) {
    case DRV_PHASE_OPEN:
        mill = MillBlock{};
        mill.open = true;
        plot_job().params.writer_record = &mill;
        return 1;
    case DRV_PHASE_CLOSE:
        mill = MillBlock{};
        plot_job().params.writer_record = nullptr;
        return 1;
    case DRV_PHASE_JOB_START:
        return phase34_dialog();
    case DRV_PHASE_RUN_WORK:
        if (arg) mill.run.assign(static_cast<const double*>(arg), static_cast<const double*>(arg) + SPLINE_WORK_SIZE);
        return 1;
    case DRV_PHASE_RUN_BEGIN:
        phase34_run_begin();
        return 1;
    case DRV_PHASE_RUN_END:
        drv_sendf("1 %ld %ld\r", long(std::trunc(plot_job().output.rel_base_x)),
                  long(std::trunc(plot_job().output.rel_base_y)));
        plot_job().hooks.drv_draw = drv34_draw;
        return 1;
    default:
        return 1;
    }
}

const PlotLanguage relstep_languages[] = {
    {.language = 2,
     .hooks = {.drv_job_end = drv2_job_end,
               .drv_move = drv2_move,
               .drv_draw = drv2_draw,
               .drv_arc = drv2_arc,
               .drv_segment_end = drv2_segment_end},
     .caps = DRV_CAPS_ARCS,
     .quantum = 0.01,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 12,
     .hooks = {.drv_move = drv12_move, .drv_draw = drv12_draw, .drv_draw_run = drv12_draw_run, .drv_segment_end = drv12_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 22,
     .hooks = {.drv_job_init = drv22_job_init, .drv_move = drv22_move, .drv_draw = drv22_draw},
     .caps = DRV_CAPS_LINES,
     .quantum = 0.001},
    // Curve runs reach the context's spline output, which flattens them.
    {.language = 34,
     .hooks =
         {.drv_job_init = drv34_job_init, .drv_move = drv34_move, .drv_draw = drv34_draw, .drv_phase = drv34_phase},
     .caps = DRV_CAPS_NONE},
};

}  // namespace

double relstep_smallest_radius(const double* work, int first, int last, double scale)
{
    double smallest = LARGEST_RADIUS;
    if (!work || first < 0 || last >= SPLINE_MAX_KNOTS) return smallest;
    for (int i = first + 1; i < last; ++i) {
        const double bx = work[SPLINE_BX + i], by = work[SPLINE_BY + i];
        const double cx = work[SPLINE_CX + i], cy = work[SPLINE_CY + i];
        const double d = bx * cy - by * cx;
        if (d == 0) continue;
        const double r = std::fabs(std::pow(bx * bx + by * by, 1.5) * scale * 0.5 / d);
        if (r < smallest) smallest = r;
    }
    return smallest;
}

const PlotDriverClass drv_relstep_class = {"relstep", relstep_languages, int32_t(std::size(relstep_languages)),
                                           nullptr, drv_command_cr};
