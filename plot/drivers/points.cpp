// The plain point writers: one short text command per point.
//
// Language 30 sends relative steps behind a letter ("U" move, "D" line,
// "P" curve point, "F" last point of a curve run), language 39 one
// absolute "@0M" command for moves and draws alike, language 35 the
// absolute pen-command pairs of the letter writers with a corner filter
// that drops points where the path runs on almost straight, and two
// description strings around curve runs.
#include "geometry/plane.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/drivers/letter.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"

#include <iterator>

namespace {

void pen_state(int16_t up)
{
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(up);
}

// ---------------------------------------------------------------- language 30

// The step to the point, sent behind the letter; the last device position
// advances by what was sent, so the cut fractions go into the next step.
void send_step30(const char* letter, const DPoint* point)
{
    DPoint step{};
    if (!plot_rel_delta(point, &step)) return;
    const DPoint whole{drv_trunc(step.y), drv_trunc(step.x)};
    drv_send_pair(letter, nullptr, long(whole.x), long(whole.y), "\r");
    plot_rel_advance(&whole);
}

void drv30_move(DocContext*, DPoint* point)
{
    if (!point) return;
    DPoint step{};
    if (!plot_rel_delta(point, &step)) return;
    pen_state(1);
    send_step30("U", point);
}

void drv30_draw(DocContext*, DPoint* point)
{
    if (!point) return;
    pen_state(0);
    const char* letter = "D";
    if (plot_job().params.in_curve_run)
        letter = (plot_job().params.last_segment || plot_job().params.clipped_draw) ? "F" : "P";
    send_step30(letter, point);
}

// A run of draws: its steps written into one block; in a curve run (whose
// letters follow the run's state) point by point.
void drv30_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    // As send_step30: the base advances by the whole units sent.
    drv_run_letter_steps(ctx, run, drv30_draw, plot_job().params.in_curve_run, 'D',
                         [](double v) { return drv_trunc(v); });
}

// ---------------------------------------------------------------- language 39

void send39(const DPoint* point)
{
    const PlotterDesc& d = plot_job().desc;
    drv_sendf("@0M%ld,%ld,%ld,%ld\r\n", long(drv_trunc(point->x * d.resolution)), long(d.rint[0]),
              long(drv_trunc(point->y * d.resolution)), long(d.rint[0]));
}

// Moves and draws send the same command.
void drv39_move(DocContext*, DPoint* point)
{
    if (point) send39(point);
}

void drv39_draw(DocContext*, DPoint* point)
{
    if (point) send39(point);
}

// ---------------------------------------------------------------- language 35

// The corner filter's record.
struct CornerFilter {
    DPoint last;     // the last point sent
    DPoint pending;  // the point held back
    int16_t has_pending;
    double threshold;  // interior angles below it are corners (radians)
};
CornerFilter filter35;

constexpr double DEG_TO_RAD = 0.017453292519;
constexpr double DEFAULT_THRESHOLD_DEG = 179.0;

// The pen-command move and draw of the letter writers: the pen string,
// then ",x,y" in whole device units.
void pen_command_pair(const DPoint* p)
{
    const double r = plot_job().desc.resolution;
    drv_send_pair(",", nullptr, long(drv_trunc(p->x * r)), long(drv_trunc(p->y * r)));
}

void pen_command_move(const DPoint* p)
{
    pen_state(1);
    pen_command_pair(p);
}

void pen_command_draw(const DPoint* p)
{
    if (!plot_job().output.pen_down) pen_state(0);
    pen_command_pair(p);
}

void flush35()
{
    if (!filter35.has_pending) return;
    pen_command_draw(&filter35.pending);
    filter35.last = filter35.pending;
    filter35.has_pending = 0;
}

int16_t drv35_job_init(DocContext* ctx)
{
    const PlotterDesc& d = plot_job().desc;
    filter35 = CornerFilter{};
    const double deg = (d.dbl_count >= 1 && d.dbl_values) ? d.dbl_values[0] : DEFAULT_THRESHOLD_DEG;
    filter35.threshold = deg * DEG_TO_RAD;
    plot_job().params.writer_record = &filter35;
    drv_job_init_default(ctx);
    return 1;
}

void drv35_move(DocContext*, DPoint* point)
{
    if (!point) return;
    flush35();
    filter35.last = *point;
    pen_command_move(point);
}

void drv35_draw(DocContext*, DPoint* point)
{
    if (!point) return;
    if (filter35.has_pending) {
        double angle = 0;
        geo_corner_angle(&filter35.last, &filter35.pending, point, &angle);
        if (filter35.threshold > angle) {
            pen_command_draw(&filter35.pending);
            filter35.last = filter35.pending;
        }
    }
    filter35.has_pending = 1;
    filter35.pending = *point;
}

int16_t drv35_phase(void*, int32_t phase)
{
    const PlotterDesc& d = plot_job().desc;
    const int entry = phase == DRV_PHASE_RUN_BEGIN ? 0 : phase == DRV_PHASE_RUN_END ? 1 : -1;
    if (entry >= 0 && d.special && entry < d.special_count) drv_send_desc(d.special[entry]);
    return 1;
}

int drv35_object_begin(DocContext*, DocObject*)
{
    filter35.has_pending = 0;
    return 0;
}

int drv35_after_path(DocContext*, DocObject*)
{
    flush35();
    return 0;
}

const PlotLanguage points_languages[] = {
    {.language = 30, .hooks = {.drv_move = drv30_move, .drv_draw = drv30_draw, .drv_draw_run = drv30_draw_run}, .caps = DRV_CAPS_LINES},
    {.language = 35,
     .hooks = {.drv_job_init = drv35_job_init,
               .drv_move = drv35_move,
               .drv_draw = drv35_draw,
               .drv_segment_end = drv18_segment_end,
               .drv_phase = drv35_phase},
     .draw = {.object_begin = drv35_object_begin, .after_path = drv35_after_path},
     .caps = DRV_CAPS_LINES,
     .command = drv_command_comma_pairs},
    {.language = 39,
     .hooks = {.drv_move = drv39_move, .drv_draw = drv39_draw},
     .caps = DRV_CAPS_LINES,
     .command = drv_command_line},
};

}  // namespace

const PlotDriverClass drv_points_class = {"points", points_languages, int32_t(std::size(points_languages)), nullptr, drv_command_cr};
