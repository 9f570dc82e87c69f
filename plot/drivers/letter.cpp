// The letter-command writers (languages 13, 18 and 24): absolute integer
// coordinates after the description's pen strings (13, 18) or after the
// letters "M" and "D" (24); feeds " F ", " O " and "F"; language 13's
// plot area asked with "Z ;:ER @".
#include "plot/drivers/letter.h"

#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/port.h"

#include <algorithm>
#include <iterator>

namespace {

long units(double mm)
{
    return long(drv_trunc(mm * plot_job().desc.resolution));
}

void pen_state(int16_t up)
{
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(up);
}

void send_point(const char* letter, const DPoint* p)
{
    drv_send_pair(letter, nullptr, units(p->x), units(p->y));
}

void drv13_move(DocContext*, DPoint* p)
{
    if (!p) return;
    pen_state(1);
    send_point(",", p);
}

// A run of draws sends the pen-down string once.
void drv13_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    if (!plot_job().output.pen_down) pen_state(0);
    send_point(",", p);
}

void drv24_move(DocContext*, DPoint* p)
{
    if (!p) return;
    pen_state(1);
    send_point("M", p);
}

void drv24_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    pen_state(0);
    send_point("D", p);
}

// A run of draws: their commands written into one block, as drv24_draw
// writes each. The default pen state sends only when the pen changes:
// once, before the first draw. With another draw or pen-state hook in
// place of this writer's, point by point.
void drv24_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    PlotJob& job = plot_job();
    const DrvPenStateFn pen = job.hooks.drv_pen_state;
    if (job.hooks.drv_draw != drv24_draw || (pen && pen != drv_pen_state_default)) {
        plot_draw_run_each(ctx, run);
        return;
    }
    if (run->count > 0 && !job.output.plot_abort) pen_state(0);
    const double res = job.desc.resolution;
    // The letter, two numbers of 20 characters and the comma.
    constexpr int POINT = 48;
    DrvBlock out;
    for (int32_t k = 0; k < run->count && !job.output.plot_abort; ++k) {
        const DPoint& p = run->points[k];
        char* b = out.end;
        *b++ = 'D';
        b = drv_put_long(b, long(drv_trunc(p.x * res)));
        *b++ = ',';
        out.end = drv_put_long(b, long(drv_trunc(p.y * res)));
        out.command(POINT);
    }
    out.flush();
}

int32_t drv24_segment_end(DocContext*, int32_t, int32_t, double x)
{
    pen_state(1);
    drv_sendf("F%ld", units(x));
    return 1;
}

// The status answer's eight numbers: the last four are the area.
constexpr int STATUS_FIELDS = 8;

}  // namespace

int32_t drv13_segment_end(DocContext*, int32_t, int32_t, double x)
{
    pen_state(1);
    drv_sendf(" F %ld ", units(x));
    return 1;
}

int32_t drv18_segment_end(DocContext* ctx, int32_t, int32_t, double x)
{
    pen_state(1);
    DPoint p{0, x};
    drv13_move(ctx, &p);
    drv_sendf(" O ");
    return 1;
}

int16_t drv13_query_area(DRect* out)
{
    if (!out) return 0;
    char answer[PORT_ANSWER_MAX];
    if (!drv_ask_device("Z ;:ER @", answer)) return drv_area_unanswered(out);
    // The first character is a status letter, whatever it is.
    double v[STATUS_FIELDS] = {};
    if (answer[0]) drv_scan_numbers(answer + 1, v, STATUS_FIELDS);
    const double r = plot_job().desc.resolution > 0 ? plot_job().desc.resolution : 1;
    *out = DRect{v[7] / r, v[4] / r, v[5] / r, v[6] / r};
    plot_area_sanitize(out);
    out->right = out->left + std::min(out->right - out->left, plot_job().settings.width);
    return 1;
}

namespace {

const PlotLanguage letter_languages[] = {
    {.language = 13,
     .hooks = {.drv_move = drv13_move,
               .drv_draw = drv13_draw,
               .drv_query_area = drv13_query_area,
               .drv_segment_end = drv13_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 18,
     .hooks = {.drv_move = drv13_move, .drv_draw = drv13_draw, .drv_segment_end = drv18_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 24,
     .hooks = {.drv_move = drv24_move,
               .drv_draw = drv24_draw,
               .drv_draw_run = drv24_draw_run,
               .drv_segment_end = drv24_segment_end},
     .caps = DRV_CAPS_LINES,
     .command = drv_command_letter_pairs},
};

}  // namespace

const PlotDriverClass drv_letter_class = {"letter", letter_languages, int32_t(std::size(letter_languages)), nullptr, drv_command_comma_pairs};
