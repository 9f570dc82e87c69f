// The signed-increment writer (language 29): every move, draw and arc is a
// short CR-ended line of signed whole device steps from the last position,
// framed by a program number and job texts from the plotter description
// or the INIT file. Its commands go out through the paced sender.
#include "plot/drivers/increment.h"

#include "geometry/plane.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/port.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr long PROGRAM_START_MS = 500;
constexpr long JOB_END_MS = 250;
constexpr int PROGRAM_MAX = 9999;

// Copies a description string (its stored length, a zero byte ends it
// here) into a record text.
void copy_desc(char (&dst)[256], const char* src)
{
    std::memset(dst, 0, sizeof dst);
    if (src) std::snprintf(dst, sizeof dst, "%s", src);
}

void send_text(const char* text)
{
    if (plot_job().hooks.drv_send && text && *text) plot_job().hooks.drv_send(&plot_job().settings.port, text, 0);
}

char sign_of(double v)
{
    return v >= 0 ? '+' : '-';
}

long size_of(double v)
{
    return long(std::fabs(drv_trunc(v)));
}

Drv29Record* record()
{
    return drv_record_get<Drv29Record>();
}

// A step command to the point; the relative base follows the sent steps.
void step_to(const DPoint* p)
{
    DPoint step{};
    if (!plot_rel_delta(p, &step)) return;
    // The bytes of "%c%ld%c%ld\r", built in place.
    char* c = plot_job().cmd;
    *c++ = sign_of(step.x);
    c = drv_put_long(c, size_of(step.x));
    *c++ = sign_of(step.y);
    c = drv_put_long(c, size_of(step.y));
    *c++ = '\r';
    drv_send_cmd(c);
    plot_rel_advance(&step);
}

}  // namespace

int drv29_read_initfile(DocContext*)
{
    Drv29Record* r = record();
    if (!r) return 0;
    plot_job().desc.rint[4] = plot_job().settings.rint[4];
    r->program = plot_job().desc.rint[0];
    copy_desc(r->init, plot_job().desc.str_init);
    copy_desc(r->end, plot_job().desc.str_end);
    copy_desc(r->up, plot_job().desc.str_pen_up);
    copy_desc(r->down, plot_job().desc.str_pen_down);
    int status = 0;
    const int fd = drv_initfile_open(&status);
    if (fd < 0) return status == DRV_INITFILE_OFF ? 0 : 1;
    char number[DRV_INIT_LINE_MAX + 3] = "";
    if (drv_initfile_section(fd, "F", number, sizeof number)) r->program = std::atoi(number);
    struct {
        const char* name;
        char* text;
    } sections[] = {{"I", r->init}, {"E", r->end}, {"U", r->up}, {"D", r->down}};
    for (const auto& s : sections) drv_initfile_section(fd, s.name, s.text, 256);
    drv_initfile_close(fd);
    return 0;
}

namespace {

int16_t drv29_pen_state(int16_t up)
{
    Drv29Record* r = record();
    if (!up && !plot_job().output.pen_down) {
        drv_sendf("6\r");
        if (r) send_text(r->down);
        plot_job().output.pen_down = 1;
    } else if (up && plot_job().output.pen_down) {
        if (r) send_text(r->up);
        drv_sendf("5\r");
        plot_job().output.pen_down = 0;
    }
    return 1;
}

void drv29_move(DocContext*, DPoint* p)
{
    if (!p) return;
    drv_pen_up();
    step_to(p);
}

void drv29_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(0);
    step_to(p);
}

// A run of draws, its step commands written into one block unless the
// description has a pause after each command or byte (point by point
// then). With another draw or pen-state hook in place of this writer's,
// the draws as they are, their commands gathered into blocks.
void drv29_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    PlotJob& job = plot_job();
    const bool paced = job.current_entry >= 0 && (job.desc.rint[2] > 0 || job.desc.rint[3] > 0);
    if (paced) {
        plot_draw_run_each(ctx, run);
        return;
    }
    const DrvPenStateFn pen = job.hooks.drv_pen_state;
    if (job.hooks.drv_draw != drv29_draw || (pen && pen != drv29_pen_state)) {
        drv_draw_run_gathered(ctx, run);
        return;
    }
    // The pen goes down before the first draw; it is down for the others.
    if (run->count > 0 && !job.output.plot_abort && pen) pen(0);
    // A command is two signs, two numbers of 20 characters and the return.
    constexpr int STEP = 48;
    if (job.output.plot_abort) return;
    DrvRelSteps steps;
    if (steps.quantum == 1.0) {
        // Whole units: both axes at once (y then x as in a point), steps
        // of up to two digits an axis written straight from the table.
        DrvBlock out;
        const __m128d off = _mm_set_pd(steps.off_x, steps.off_y), scale = _mm_set1_pd(steps.res);
        const __m128d sign = _mm_set1_pd(-0.0);
        __m128d base = _mm_set_pd(steps.base_x, steps.base_y);
        // A step's command, in general: its signs ('+' for 0) and sizes.
        auto put = [](char* c, double x, double y) {
            *c++ = sign_of(x);
            c = drv_put_long(c, long(std::fabs(x)));
            *c++ = sign_of(y);
            c = drv_put_long(c, long(std::fabs(y)));
            *c++ = '\r';
            return c;
        };
        char* c = out.end;
        const DPoint* const end = run->points + run->count;
        for (const DPoint* q = run->points; q != end; ++q) {
            const __m128d v = _mm_sub_pd(_mm_mul_pd(_mm_add_pd(_mm_loadu_pd(&q->y), off), scale), base);
            __m128d cut;
            if (drv_trunc_near2(v, &cut)) {
                // Both parts below 2^31 in size.
                const int64_t both = _mm_cvtsi128_si64(_mm_cvttpd_epi32(cut));
                if (both == 0) continue;
                const int64_t sizes = _mm_cvtsi128_si64(_mm_cvttpd_epi32(_mm_andnot_pd(sign, cut)));
                const uint32_t ay = uint32_t(sizes), ax = uint32_t(uint64_t(sizes) >> 32);
                if (ax < 100 && ay < 100) {
                    const bool onex = ax < 10, oney = ay < 10;
                    *c++ = char('+' + 2 * int(uint64_t(both) >> 63));
                    std::memcpy(c, &DRV_TWO_DIGITS[2 * ax + onex], 2);
                    c += 2 - onex;
                    *c++ = char('+' + 2 * int(uint32_t(both) >> 31));
                    std::memcpy(c, &DRV_TWO_DIGITS[2 * ay + oney], 2);
                    c += 2 - oney;
                    *c++ = '\r';
                } else {
                    c = put(c, _mm_cvtsd_f64(_mm_unpackhi_pd(cut, cut)), _mm_cvtsd_f64(cut));
                }
            } else {
                // Beyond the packed conversion: drv_trunc's own way.
                const double vy = _mm_cvtsd_f64(v), vx = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
                cut = std::fabs(vx) < 9.0e15 && std::fabs(vy) < 9.0e15
                          ? _mm_set_pd(drv_trunc_near(vx), drv_trunc_near(vy))
                          : _mm_set_pd(drv_trunc(vx), drv_trunc(vy));
                if (_mm_movemask_pd(_mm_cmpeq_pd(cut, _mm_setzero_pd())) == 3) continue;
                c = put(c, _mm_cvtsd_f64(_mm_unpackhi_pd(cut, cut)), _mm_cvtsd_f64(cut));
            }
            base = _mm_add_pd(base, cut);
            out.mark(PortPlace{_mm_cvtsd_f64(_mm_unpackhi_pd(base, base)), _mm_cvtsd_f64(base)}, c);
            if (c > out.bytes + DrvBlock::SIZE - STEP) {
                out.end = c;
                steps.base_y = _mm_cvtsd_f64(base), steps.base_x = _mm_cvtsd_f64(_mm_unpackhi_pd(base, base));
                steps.store();
                out.flush();
                c = out.end;
                if (job.output.plot_abort) break;
            }
        }
        out.end = c;
        steps.base_y = _mm_cvtsd_f64(base), steps.base_x = _mm_cvtsd_f64(_mm_unpackhi_pd(base, base));
        steps.store();
        out.flush();
        return;
    }
    drv_run_rel_steps(run, STEP, [](char* c, DPoint step, DPoint*, auto whole) {
        // As step_to.
        *c++ = sign_of(step.x);
        c = drv_put_long(c, decltype(whole)::value ? long(std::fabs(step.x)) : size_of(step.x));
        *c++ = sign_of(step.y);
        c = drv_put_long(c, decltype(whole)::value ? long(std::fabs(step.y)) : size_of(step.y));
        *c++ = '\r';
        return c;
    });
}

// An arc piece within the radius window and longer than 2 % of its
// radius is one arc command; anything else is drawn along the arc.
void write_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    DPoint centre{}, end{};
    plot_rel_delta(&piece.centre, &centre);
    plot_rel_delta(&piece.end, &end);
    const double res = plot_job().desc.resolution > 0 ? plot_job().desc.resolution : 1;
    const double chord = std::hypot(end.x, end.y) / res;
    const double r = piece.radius;
    if (r >= plot_job().desc.rint[4] && r <= plot_job().desc.rint[5] && r * 0.02 < chord) {
        drv_sendf("%c%ld%c%ld%c%ld%c%ld%c\r", sign_of(end.x), size_of(end.x), sign_of(end.y), size_of(end.y),
                  sign_of(centre.x), size_of(centre.x), sign_of(centre.y), size_of(centre.y),
                  piece.clockwise ? '-' : '+');
        plot_rel_advance(&end);
        return;
    }
    drv_arc_piece_lines(ctx, piece, drv29_draw);
}

void drv29_arc(DocContext* ctx, ArcInfo* arc)
{
    drv_arc_pieces(ctx, arc, drv29_move, true, write_piece);
}

int16_t drv29_job_init(DocContext*)
{
    Drv29Record* r = record();
    drv_sendf("%%\r");
    drv_wait(PROGRAM_START_MS);
    drv_sendf("39+%d\r", r ? r->program : plot_job().desc.rint[0]);
    if (r) send_text(r->init);
    drv_sendf("5\r");
    return 1;
}

int drv29_job_end(DocContext* ctx)
{
    plot_end_move(ctx);
    Drv29Record* r = record();
    if (r) send_text(r->end);
    drv_sendf("0\r");
    drv_wait(JOB_END_MS);
    drv_sendf("/\r");
    drv_wait(JOB_END_MS);
    drv_sendf("/\r");
    drv_wait(JOB_END_MS);
    drv_sendf("!\r");
    return 1;
}

int16_t drv29_phase(void* ctx, int32_t phase)
{
    if (phase != DRV_PHASE_JOB_START) return drv29_record_phase(ctx, phase);
    Drv29Record* r = record();
    if (!r) return 1;
    int program = r->program;
    if (!drv_prompt_number(&program, 1, PROGRAM_MAX)) return 0;
    r->program = program;
    return 1;
}

const PlotLanguage increment_languages[] = {
    {.language = 29,
     .hooks = {.drv_job_init = drv29_job_init,
               .drv_job_end = drv29_job_end,
               .drv_move = drv29_move,
               .drv_draw = drv29_draw,
               .drv_draw_run = drv29_draw_run,
               .drv_arc = drv29_arc,
               .drv_pen_state = drv29_pen_state,
               .drv_phase = drv29_phase,
               .drv_send = drv_send_paced},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_increment_class = {"increment", increment_languages, int32_t(std::size(increment_languages)),
                                             nullptr, drv_command_cr};

int16_t drv29_record_phase(void* ctx, int32_t phase)
{
    switch (phase) {
    case DRV_PHASE_OPEN:
        if (!drv_record_new<Drv29Record>()) return 0;
        drv29_read_initfile(static_cast<DocContext*>(ctx));
        return 1;
    case DRV_PHASE_INITFILE:
        drv29_read_initfile(static_cast<DocContext*>(ctx));
        return 1;
    case DRV_PHASE_CLOSE:
        drv_record_free();
        return 1;
    default:
        return 1;
    }
}
