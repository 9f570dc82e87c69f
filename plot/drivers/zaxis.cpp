// The three-axis binary writer (language 25): absolute X/Y/Z moves as
// 10-byte packets, curve runs walked by the writer itself as relative
// 7-byte steps at a feed level chosen from the local radius of curvature,
// Z jogs, one-letter mode commands and a speed byte.
#include "plot/drivers/zaxis.h"

#include "geometry/spline.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotjob.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/port.h"
#include "document/doccontext.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// Turns moves, draws and curve runs into binary packets for language 25 and hands them to the
// job's send hook. Points go out as absolute X/Y/Z packets and curve points as relative steps.
// Both rely on s_z holding the device position that the packets so far lead to. Curve runs get
// their coefficients from spline_coeffs and are walked segment by segment, each with its own speed
// packet. Job init must run before the first move, because it resets s_z and sets the resolution.
// Speed, heights and axis scales are read from the settings' rint array.
constexpr double LEVEL_FACTOR[ZAXIS_LEVELS] = {1.0, 0.92, 0.86, 0.80, 0.74, 0.68, 0.62, 0.56, 0.50};
// Lower bounds of levels 0 to 7, compared with a strict "greater than" and therefore kept in
// falling order. Level 8 has no bound and takes the rest, so this table is one entry shorter than
// LEVEL_FACTOR.
constexpr double LEVEL_RADIUS[ZAXIS_LEVELS - 1] = {100, 60, 45, 30, 22, 18, 14, 10};
// Keeps the count within the two bytes of a jog packet with the top bit clear; longer jogs are
// split by zaxis_jog.
constexpr long JOG_MAX = 32000;
// The machine reads a 24-bit field as a signed number.
constexpr long ABS_MAX = (1L << 23) - 1, ABS_MIN = -(1L << 23);
// A step packet holds each distance as an unsigned 16-bit amount; the signs travel in its first
// byte.
constexpr long STEP_MAX = 0xFFFF;

// State shared by the absolute and relative packets of one job, replaced as a whole by job init.
struct ZState {
    long last_x = 0, last_y = 0;  // last device position (axis steps)
    // Set by job init so that the first pen-up sends no packet.
    bool first_call = false;
    double curve_step = 0;  // kept from one segment to the next
};
ZState s_z;

void send_bytes(const unsigned char* b, int n)
{
    if (plot_job().hooks.drv_send)
        plot_job().hooks.drv_send(&plot_job().settings.port, reinterpret_cast<const char*>(b), n);
}

void send_text(const char* t, int n)
{
    send_bytes(reinterpret_cast<const unsigned char*>(t), n);
}

const int32_t* rint()
{
    return plot_job().settings.rint;
}

// The heights are kept in tenths of a millimetre: a surface of 200 and a depth of 15 give (200 +
// 15) / 10 = 21.5 mm.
double working_z()
{
    return (rint()[1] + rint()[2]) / 10.0;
}

// The travel height is subtracted where the depth is added: a surface of 200 and a height of 50
// give 15.0 mm.
double travel_z()
{
    return (rint()[1] - rint()[3]) / 10.0;
}

bool continuing()
{
    return plot_job().output.at_origin != 0;
}

long steps(double mm)
{
    return long(drv_trunc(rint()[4] * mm));
}

// Writes the low 24 bits with the highest byte first, negative values in two's complement: -2
// becomes FF FF FE. The caller checks the range, as higher bits are dropped here.
void put24(unsigned char* b, long v)
{
    b[0] = uint8_t((v >> 16) & 0xFF);
    b[1] = uint8_t((v >> 8) & 0xFF);
    b[2] = uint8_t(v & 0xFF);
}

// An absolute move to x, y (steps) at z (millimetres); a value beyond
// the signed 24 bits stops the job and sends nothing. Whether it was sent:
// only then is x, y the writer's last position.
bool send_abs_steps(long x, long y, double z_mm)
{
    const long z = long(drv_trunc(rint()[5] * z_mm));
    // All three values are checked before the packet is built, so a bad Z also holds back a good X
    // and Y.
    for (long v : {x, y, z})
        if (!drv_stop_out_of_range(v, ABS_MIN, ABS_MAX)) return false;
    unsigned char b[10] = {'0'};
    put24(b + 1, x);
    put24(b + 4, y);
    put24(b + 7, z);
    send_bytes(b, 10);
    return true;
}

// An absolute move to the point (millimetres) at z; the writer's last
// position follows only a move that was sent.
void send_abs_point(const DPoint* p, double z_mm)
{
    const long x = steps(p->x), y = steps(p->y);
    if (!send_abs_steps(x, y, z_mm)) return;
    s_z.last_x = x;
    s_z.last_y = y;
}

// A pen change is a Z move on the spot: the last X and Y are sent again with the new height. The
// first pen-up after job init sends nothing, as s_z still holds the reset position 0, 0 and a
// packet would drive there. pen_down is updated in either case, because the draws test it to
// decide whether to lower first.
int16_t drv25_pen_state(int16_t up)
{
    if (!up) {
        send_text("f0", 2);
        send_abs_steps(s_z.last_x, s_z.last_y, working_z());
        send_text("f2", 2);
    } else if (s_z.first_call) {
        s_z.first_call = false;
    } else {
        send_text("f1", 2);
        send_abs_steps(s_z.last_x, s_z.last_y, travel_z());
    }
    plot_job().output.pen_down = up ? 0 : 1;
    return 1;
}

void drv25_move(DocContext*, DPoint* p)
{
    if (!p || plot_job().output.plot_abort) return;
    // Travel runs at level 0, whatever level the last curve segment left set.
    zaxis_send_speed(0);
    // A continuing job skips the pen-up hook and brackets the move with "U" and "T" instead; the
    // packet itself already carries the travel height.
    if (continuing())
        send_text("U", 1);
    else if (plot_job().hooks.drv_pen_state)
        plot_job().hooks.drv_pen_state(1);
    send_text("f1", 2);
    send_abs_point(p, travel_z());
    if (continuing()) send_text("T", 1);
}

void drv25_draw(DocContext*, DPoint* p)
{
    if (!p || plot_job().output.plot_abort) return;
    if (!plot_job().output.pen_down && plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(0);
    send_abs_point(p, working_z());
}

// A run of draws: their packets written into one block, the working
// height and the scale read once. With another draw hook in place of
// this writer's, point by point.
void drv25_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    PlotJob& job = plot_job();
    // The block below is filled without calling the draw hook, so a replaced hook would be
    // bypassed.
    if (job.hooks.drv_draw != drv25_draw) {
        plot_draw_run_each(ctx, run);
        return;
    }
    PlotOutputState& o = job.output;
    const double per_mm = rint()[4];
    const long z = long(drv_trunc(rint()[5] * working_z()));
    DrvBlock out;
    for (int32_t k = 0; k < run->count && !o.plot_abort; ++k) {
        if (!o.pen_down && job.hooks.drv_pen_state) {
            // The pen hook sends directly, so the packets collected so far must go out first or
            // the machine would get them after the pen change.
            out.flush();
            job.hooks.drv_pen_state(0);
        }
        // As drv25_draw and send_abs_steps.
        const DPoint& p = run->points[k];
        const long x = long(drv_trunc(per_mm * p.x)), y = long(drv_trunc(per_mm * p.y));
        const auto fits = [](long v) { return v >= ABS_MIN && v <= ABS_MAX; };
        if (!fits(x) || !fits(y) || !fits(z)) {
            // What went before goes out; the packet's own stops the job.
            out.flush();
            send_abs_point(&p, working_z());
            // The loop ends through its plot_abort test once the range check has stopped the job.
            continue;
        }
        s_z.last_x = x;
        s_z.last_y = y;
        unsigned char* b = reinterpret_cast<unsigned char*>(out.end);
        b[0] = '0';
        put24(b + 1, x);
        put24(b + 4, y);
        put24(b + 7, z);
        out.end += 10;
        out.command(10);
    }
    out.flush();
}

// A relative step to the output point (millimetres).
void step_to(DPoint out)
{
    // The difference is taken between whole device positions, so rounding does not add up along a
    // curve. At 40 steps per mm, x going from 10.26 to 10.52 to 10.78 mm gives positions 410, 420
    // and 431, hence steps of 10 and 11.
    const long dx = steps(out.x) - s_z.last_x, dy = steps(out.y) - s_z.last_y;
    if (dx == 0 && dy == 0) return;
    if (!drv_stop_out_of_range(std::labs(dx), 0, STEP_MAX) || !drv_stop_out_of_range(std::labs(dy), 0, STEP_MAX))
        return;
    s_z.last_x += dx;
    s_z.last_y += dy;
    const long ax = std::labs(dx), ay = std::labs(dy);
    // The first byte is 0x28 plus 4 for a negative X and 2 for a negative Y, followed by the
    // amounts with the high byte first. dx = -300, dy = 5 gives 2C 01 2C 00 05 00 00.
    const unsigned char b[7] = {uint8_t(0x28 + (dx < 0 ? 4 : 0) + (dy < 0 ? 2 : 0)),
                                uint8_t(ax >> 8),
                                uint8_t(ax & 0xFF),
                                uint8_t(ay >> 8),
                                uint8_t(ay & 0xFF),
                                0,
                                0};
    send_bytes(b, 7);
}

// One point of a curve walk, in job coordinates.
void walk_to(DocContext* ctx, DPoint job, bool clip)
{
    if (plot_job().output.plot_abort) return;
    if (!clip) {
        if (!plot_job().output.pen_down && plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(0);
        step_to(job);
        return;
    }
    DPoint entry{}, exit{};
    const int r = plot_clip_line(&job, &entry, &exit);
    // The line started outside the clip area, so the pen travels to where it enters before drawing
    // on to the exit point.
    if (r == CLIP_START_OUT || r == CLIP_BOTH_OUT) {
        DPoint at = plot_job_to_output(entry);
        drv25_move(ctx, &at);
    }
    if (r != CLIP_NONE) {
        if (!plot_job().output.pen_down && plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(0);
        step_to(plot_job_to_output(exit));
    }
    // The unclipped point is kept even when nothing was drawn, so that the next line is clipped
    // from the true curve point.
    plot_job().output.position = job;
}

// Walks the run's segments (coefficients in the work area, in job
// coordinates, or in output coordinates without clipping).
void walk_run(DocContext* ctx, int first, int last, const double* w, bool clip)
{
    const double k = plot_job().output.curve_tolerance > 0 ? plot_job().output.curve_tolerance : 0.1;
    const double scale = plot_job().params.scale > 0 ? plot_job().params.scale : 1.0;
    for (int i = first; i < last && !plot_job().output.plot_abort; ++i) {
        const double len = w[SPLINE_H + i];
        // The first segment also starts a new step history in s_z.curve_step, so nothing carries
        // over from an earlier run.
        const ZaxisCurve c = curve_step_radius(w[SPLINE_BX + i], w[SPLINE_BY + i], w[SPLINE_CX + i], w[SPLINE_CY + i],
                                               len, scale, k, i == first, &s_z.curve_step);
        zaxis_send_speed(zaxis_level(c.radius));
        if (!(len > 0)) continue;
        const double step = c.step > 0 ? c.step : len / 4;
        // Rounds the number of steps up so that none exceeds the wanted length in t, with at least
        // two per segment: len 10 and step 3 give n = 4 and dt = 2.5.
        long n = long(drv_trunc(len / step)) + 1;
        if (n < 2) n = 2;
        const double dt = len / double(n);
        // Stops short of the end, since the exact end point is sent separately below; the 0.96
        // keeps rounding in the summed t from adding a tiny extra step there. DPoint takes y
        // first.
        for (double t = dt; t < 0.96 * len; t += dt) walk_to(ctx, DPoint{spline_y(w, i, t), spline_x(w, i, t)}, clip);
        walk_to(ctx, DPoint{spline_y(w, i, len), spline_x(w, i, len)}, clip);
        if (clip) plot_progress_step();
    }
    zaxis_send_speed(0);
}

// A run of fewer than two intervals is drawn as one straight line to its last point. Otherwise the
// knots are converted to job coordinates in place, so the caller's work area is overwritten, and
// the coefficients are computed from the converted knots. Negative results report a bad range or a
// failure of spline_coeffs.
int drv25_spline_out(DocContext* ctx, int first, int last, int closed, int, double* work)
{
    if (!work || first < 0 || last >= SPLINE_MAX_KNOTS) return -2;
    if (last - first < 2) {
        const DPoint job = plot_job_point(work[SPLINE_X + last], work[SPLINE_Y + last]);
        DPoint out = plot_job_to_output(job);
        drv25_draw(ctx, &out);
        plot_job().output.position = job;
        return 0;
    }
    for (int i = first; i <= last; ++i) {
        const DPoint p = plot_job_point(work[SPLINE_X + i], work[SPLINE_Y + i]);
        work[SPLINE_X + i] = p.x;
        work[SPLINE_Y + i] = p.y;
    }
    const int end = spline_coeffs(first, last, closed, work);
    if (end < 0) return end;
    walk_run(ctx, first, end, work, true);
    return 0;
}

// A run handed over in device units: walked in output millimetres.
int drv25_spline(DocContext* ctx, int32_t first, int32_t last, int16_t closed, double* work)
{
    if (!work || first < 0 || last >= SPLINE_MAX_KNOTS || last - first < 1) return 0;
    // Job init set the resolution to the X/Y steps per millimetre, so dividing by it gives the
    // millimetres that step_to multiplies up again.
    const double res = plot_job().desc.resolution > 0 ? plot_job().desc.resolution : 1;
    for (int i = first; i <= last; ++i) {
        work[SPLINE_X + i] /= res;
        work[SPLINE_Y + i] /= res;
    }
    const int end = spline_coeffs(first, last, closed, work);
    if (end < 0) return end;
    walk_run(ctx, first, end, work, false);
    return 0;
}

int16_t drv25_job_init(DocContext*)
{
    plot_job().desc.resolution = rint()[4];
    send_text("U", 1);
    // The length is passed explicitly because the string contains a zero byte.
    if (!continuing()) send_text("\x68\x00\x68\x3C\x68\x08", 6);
    send_text("b*", 2);
    zaxis_send_speed(0);
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    s_z = ZState{};
    s_z.first_call = true;
    plot_job().output.position = DPoint{0, 0};
    return 1;
}

int drv25_job_end(DocContext* ctx)
{
    if (!continuing()) {
        plot_end_move(ctx);
        send_text("\x67\x0C\x67\x08\x67\x00", 6);
    }
    send_text("T", 1);
    return 1;
}

int16_t drv25_phase(void*, int32_t phase)
{
    // The dialog clears this flag and sets it from its own result, so on a job start the value 1
    // does not outlast a cancel.
    g_zaxis_dlg_ok = 1;
    if (phase != DRV_PHASE_JOB_START) return 1;
    return int16_t(zaxis_setup_dialog());
}

const PlotLanguage zaxis_languages[] = {
    // One hook ends and aborts the job; curve runs reach the writer whole.
    {.language = 25,
     .hooks = {.drv_job_init = drv25_job_init,
               .drv_job_end = drv25_job_end,
               .drv_job_abort = drv25_job_end,
               .drv_move = drv25_move,
               .drv_draw = drv25_draw,
               .drv_draw_run = drv25_draw_run,
               .drv_pen_state = drv25_pen_state,
               .drv_phase = drv25_phase,
               .drv_spline = drv25_spline},
     .draw = {.spline_out = drv25_spline_out},
     .caps = DRV_CAPS_NONE},
};

}  // namespace

int16_t g_zaxis_dlg_ok = 0;

// A radius equal to a bound falls to the next level: 100 gives level 1, and 10 or less gives level
// 8.
int zaxis_level(double radius)
{
    for (int l = 0; l < ZAXIS_LEVELS - 1; ++l)
        if (radius > LEVEL_RADIUS[l]) return l;
    return ZAXIS_LEVELS - 1;
}

// The product is truncated to one byte: a speed of 50 at level 3 gives 50 x 0.80 x 1.27 = 50.8,
// sent as 50. A level outside the table counts as 0.
void zaxis_send_speed(int level)
{
    if (level < 0 || level >= ZAXIS_LEVELS) level = 0;
    const unsigned char b[2] = {0x60, uint8_t(long(drv_trunc(rint()[0] * LEVEL_FACTOR[level] * 1.27)) & 0xFF)};
    send_bytes(b, 2);
}

// For a segment b t + c t², the radius at its start is |b|³ / (2 |b x c|). With b = (1, 0), c =
// (0, 0.005), scale 1 and k 0.1 that is 100, and the step is sqrt(100) x 0.1 = 1. The first
// segment keeps the largest double as radius and so runs at level 0.
ZaxisCurve curve_step_radius(double x1, double y1, double x2, double y2, double length, double scale, double k,
                             bool first, double* kept)
{
    const double f = std::pow(x1 * x1 + y1 * y1, 1.5) * scale;
    const double d = x1 * y2 - y1 * x2;
    ZaxisCurve c{DBL_MAX, 0};
    if (first) {
        c.step = d != 0 ? std::sqrt(std::fabs(f / d)) * k : length / 4;
        *kept = c.step;
        return c;
    }
    double s2;
    if (d != 0) {
        c.radius = std::fabs(f * 0.5 / d);
        s2 = std::sqrt(c.radius) * k;
    } else {
        s2 = length / 4;
    }
    // The smaller of the previous and the own step is used, so steps are already short on entering
    // and on leaving a tight bend. What is kept is the own step, not the minimum, so one tight
    // segment affects only its neighbour.
    c.step = std::min(*kept, s2);
    *kept = s2;
    return c;
}

// Converts to Z steps and splits them: at 400 steps per mm, 100 mm is 40000 steps, sent as 32000
// and 8000. The direction is in the first byte, the amount is unsigned. A distance below one step
// sends nothing and leaves *offset alone.
void zaxis_jog(double z_mm, double* offset)
{
    long n = long(drv_trunc(rint()[5] * z_mm));
    if (n == 0) return;
    const bool down = n < 0;
    n = std::labs(n);
    while (n > 0) {
        const long part = std::min(n, JOG_MAX);
        const unsigned char b[7] = {uint8_t(down ? 0x21 : 0x20), 0, 0, 0, 0, uint8_t(part >> 8), uint8_t(part & 0xFF)};
        send_bytes(b, 7);
        n -= part;
    }
    if (offset) *offset += z_mm;
}

int16_t zaxis_job_init(DocContext* ctx)
{
    return drv25_job_init(ctx);
}

int zaxis_job_end(DocContext* ctx)
{
    return drv25_job_end(ctx);
}

const PlotDriverClass drv_zaxis_class = {"zaxis", zaxis_languages, int32_t(std::size(zaxis_languages)), nullptr, drv_command_zaxis};
