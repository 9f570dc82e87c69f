// What the writers' own run hooks share: a block of commands sent when it
// is nearly full, and the relative steps of a run with the job's terms
// held.
#pragma once

#include "plot/driver.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/portbuffer.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A run hook writes its commands into the block and sends it when fewer
// than a command's room is free, and at the run's end. It marks where each
// command ends (command(), or mark() where it sends by itself): a stop
// cuts the block only there. A writer of relative steps, which moves the
// job's base before the block goes, marks each end with the base the
// command leaves (the place): a stop that drops commands puts the base
// back to where the device is.
struct DrvBlock {
    static constexpr int SIZE = 4096;
    static constexpr int MARKS = SIZE / 2;
    char bytes[SIZE];
    char* end = bytes;
    uint16_t ends[MARKS];
    PortPlace places[MARKS];
    int count = 0;
    bool placed = false;
    // The base before the block's first command, and after its last one
    // marked.
    PortPlace start{plot_job().output.rel_base_x, plot_job().output.rel_base_y}, last = start;

    // Whether fewer than room bytes are free.
    bool full(int room) const { return end > bytes + SIZE - room; }
    // A command ends at at (the block's end when not given).
    void mark(const char* at = nullptr)
    {
        if (!at) at = end;
        if (count < MARKS) ends[count++] = uint16_t(at - bytes);
    }
    // A command of relative steps ends at at, leaving the base at after.
    void mark(PortPlace after, const char* at = nullptr)
    {
        if (count < MARKS) places[count] = after;
        mark(at);
        placed = true;
        last = after;
    }
    // A command ends at the block's end; the block goes when fewer than
    // room bytes are free.
    void command(int room)
    {
        mark();
        if (full(room)) flush();
    }
    void flush()
    {
        PortBlockEnds told;
        told.ends = ends;
        told.count = count;
        told.places = placed ? places : nullptr;
        told.start = start;
        drv_send_block(bytes, end, &told);
        end = bytes;
        count = 0;
        start = last;
    }
};

// plot_rel_delta's step to an output point, from the relative base held
// here: the writer advances the base by what it sends and puts it back
// into the job with store() (before it sends, and at the run's end).
struct DrvRelSteps {
    double off_x, off_y, res, quantum, base_x, base_y;

    DrvRelSteps()
    {
        const PlotOutputState& o = plot_job().output;
        const PlotterDesc& d = plot_job().desc;
        off_x = d.plot_offset_x;
        off_y = d.plot_offset_y;
        res = d.resolution;
        quantum = o.rel_quantum > 0 ? o.rel_quantum : 1.0;
        base_x = o.rel_base_x;
        base_y = o.rel_base_y;
    }
    // The step to the point; false when both parts are 0.
    bool step(const DPoint& p, DPoint* s) const
    {
        const double vx = (p.x + off_x) * res - base_x;
        const double vy = (p.y + off_y) * res - base_y;
        if (quantum == 1.0) {
            s->x = drv_trunc(vx);
            s->y = drv_trunc(vy);
        } else {
            s->x = drv_trunc(vx / quantum) * quantum;
            s->y = drv_trunc(vy / quantum) * quantum;
        }
        return s->x != 0 || s->y != 0;
    }
    void store() const
    {
        plot_job().output.rel_base_x = base_x;
        plot_job().output.rel_base_y = base_y;
    }
};

// drv_trunc(v) where |v| < 9.0e15 (its own conversion, its allowance for
// a step a hair short of a whole unit), without a branch on the fraction.
inline double drv_trunc_near(double v)
{
    const double t = double(int64_t(v));
    const double f = v - t;
    return t + double(f > 1.0 - 1e-6) - double(f < -(1.0 - 1e-6));
}

// drv_trunc_near of both parts of v at once into cut,
// where both are below 2.0e9 in size: false otherwise (a part beyond, or
// not a number), cut then untouched.
inline bool drv_trunc_near2(__m128d v, __m128d* cut)
{
    const __m128d sign = _mm_set1_pd(-0.0);
    if (_mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, v), _mm_set1_pd(2.0e9))) != 3) return false;
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
    const __m128d f = _mm_sub_pd(v, t);
    // A unit of the fraction's sign where the fraction is a hair short of
    // it (whole numbers: the sum is exact either way).
    const __m128d unit = _mm_or_pd(_mm_set1_pd(1.0), _mm_and_pd(sign, f));
    *cut = _mm_add_pd(t, _mm_and_pd(_mm_cmpnle_pd(_mm_andnot_pd(sign, f), _mm_set1_pd(1.0 - 1e-6)), unit));
    return true;
}

// Writes the relative steps of a run into one block: put(at, step, &sent,
// whole) writes a step's command (room bytes at most) from at, returns its
// end and sets sent to what the relative base advances by (the step unless
// the writer sends less of it). whole is std::true_type where the step is
// in whole units already (a quantum of 1): cutting it again changes
// nothing.
template <class Put>
void drv_run_rel_steps(const DrvDrawRun* run, int room, Put put)
{
    const PlotOutputState& o = plot_job().output;
    if (o.plot_abort) return;
    DrvRelSteps steps;
    DrvBlock out;
    // Only a block going out can stop the job.
    auto each = [&](auto whole) {
        const double off_x = steps.off_x, off_y = steps.off_y, res = steps.res;
        double base_x = steps.base_x, base_y = steps.base_y;
        const DPoint* const end = run->points + run->count;
        for (const DPoint* q = run->points; q != end; ++q) {
            DPoint step{};
            if constexpr (decltype(whole)::value) {
                // Both axes at once (a point's y then x) where the steps
                // fit the packed conversion (nearly always).
                const __m128d v =
                    _mm_sub_pd(_mm_mul_pd(_mm_add_pd(_mm_loadu_pd(&q->y), _mm_set_pd(off_x, off_y)), _mm_set1_pd(res)),
                               _mm_set_pd(base_x, base_y));
                __m128d cut;
                if (drv_trunc_near2(v, &cut)) {
                    if (_mm_movemask_pd(_mm_cmpeq_pd(cut, _mm_setzero_pd())) == 3) continue;
                    _mm_storeu_pd(&step.y, cut);
                } else {
                    const double vx = (q->x + off_x) * res - base_x;
                    const double vy = (q->y + off_y) * res - base_y;
                    // drv_trunc's own way beyond the fast conversion's range.
                    if (std::fabs(vx) < 9.0e15 && std::fabs(vy) < 9.0e15) {
                        step.x = drv_trunc_near(vx);
                        step.y = drv_trunc_near(vy);
                    } else {
                        step.x = drv_trunc(vx);
                        step.y = drv_trunc(vy);
                    }
                    if (step.x == 0 && step.y == 0) continue;
                }
            } else {
                steps.base_x = base_x, steps.base_y = base_y;
                if (!steps.step(*q, &step)) continue;
            }
            DPoint sent = step;
            out.end = put(out.end, step, &sent, whole);
            base_x += sent.x;
            base_y += sent.y;
            out.mark(PortPlace{base_x, base_y});
            if (out.full(room)) {
                steps.base_x = base_x, steps.base_y = base_y;
                steps.store();
                out.flush();
                if (o.plot_abort) break;
            }
        }
        steps.base_x = base_x, steps.base_y = base_y;
    };
    if (steps.quantum == 1.0)
        each(std::true_type{});
    else
        each(std::false_type{});
    steps.store();
    out.flush();
}

// The value with two decimals at p, the bytes drv_format_fixed(value, 2, p)
// writes (which it writes itself near a rounding tie and beyond 1e13; room
// for DRV_FIXED_SIZE there, for 20 characters below): the end.
inline char* drv_put_fixed2(char* p, double value)
{
    const double v = value * 100.0;
    const double r = std::nearbyint(v);
    if (!(std::fabs(v) < 1e15) || std::fabs(std::fabs(v - r) - 0.5) < 1e-6) return p + drv_format_fixed(value, 2, p);
    const uint64_t n = uint64_t(std::fabs(r));
    *p = '-';
    p += std::signbit(value);
    p = drv_put_long(p, long(n / 100));
    *p++ = '.';
    std::memcpy(p, &DRV_TWO_DIGITS[2 * (n % 100)], 2);
    return p + 2;
}

// The run hook of a writer whose draw sends the letter and the step's two
// whole numbers ("D12,-5\r") and advances the relative base by them, the
// pen going down first through the default pen state: draw is that draw
// hook, cut how it cuts a step to whole units where the quantum is not 1
// (each writer keeps its own way there). With another draw or pen-state
// hook in the job, or where one_by_one, the run goes point by point.
template <class Cut>
void drv_run_letter_steps(DocContext* ctx, const DrvDrawRun* run, DrvPointFn draw, bool one_by_one, char letter,
                          Cut cut)
{
    PlotJob& job = plot_job();
    const DrvPenStateFn pen = job.hooks.drv_pen_state;
    if (job.hooks.drv_draw != draw || one_by_one || (pen && pen != drv_pen_state_default)) {
        drv_draw_run_gathered(ctx, run);
        return;
    }
    // The default pen state sends only when the pen changes: once, before
    // the first draw.
    if (run->count > 0 && !job.output.plot_abort && pen) pen(0);
    // A step is the letter, two numbers of 20 characters, the comma and
    // the return.
    constexpr int STEP = 48;
    drv_run_rel_steps(run, STEP, [letter, cut](char* p, DPoint step, DPoint* sent, auto whole) {
        if constexpr (decltype(whole)::value)
            *sent = DPoint{step.y, step.x};
        else
            *sent = DPoint{cut(step.y), cut(step.x)};
        *p++ = letter;
        p = drv_put_long(p, long(sent->x));
        *p++ = ',';
        p = drv_put_long(p, long(sent->y));
        *p++ = '\r';
        return p;
    });
}
