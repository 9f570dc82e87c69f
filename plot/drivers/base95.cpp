// The base-95 framed packet writer (language 28): every command is a frame
// 0x02 0x20, payload bytes + 0x20, 0x03. Relative steps are signed base-95
// numbers behind a command byte that gives each axis's digit count and
// sign; steps beyond what the device takes at once go out as equal
// repeats, and what the division leaves is carried into the next step.
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/portbuffer.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>

namespace {

constexpr uint8_t FRAME_START = 0x02, FRAME_END = 0x03, WIRE_OFFSET = 0x20;
constexpr int64_t STEP_LIMIT = 32767;
constexpr int64_t BASE = 95;

// The command byte of the digit counts kx, ky (-3..3), row ky, column kx.
constexpr uint8_t COMMAND[7][7] = {
    {19, 43, 47, 31, 46, 42, 18},  {51, 23, 59, 35, 58, 22, 50}, {55, 63, 27, 39, 26, 62, 54},
    {29, 33, 37, 127, 38, 34, 30}, {53, 61, 25, 36, 24, 60, 52}, {49, 21, 57, 32, 56, 20, 48},
    {17, 41, 45, 28, 44, 40, 16},
};

// COMMAND's entry plus WIRE_OFFSET for a step's signs: up * 4 + down, where
// up has bit 0 for a y above 0 and bit 1 for an x above 0, down the same
// for below 0.
constexpr std::array<uint8_t, 16> UNIT_COMMAND = [] {
    std::array<uint8_t, 16> t{};
    for (int up = 0; up < 4; ++up)
        for (int down = 0; down < 4; ++down) {
            if (up & down) continue;
            const int sy = (up & 1) - (down & 1), sx = (up >> 1) - (down >> 1);
            t[size_t(up * 4 + down)] = uint8_t(COMMAND[sy + 3][sx + 3] + WIRE_OFFSET);
        }
    return t;
}();

// The payload in its frame at out (room for FRAME_ROOM): the frame's length.
constexpr int FRAME_ROOM = 16;
int put_frame(char* out, const uint8_t* payload, int n)
{
    int k = 0;
    out[k++] = char(FRAME_START);
    out[k++] = char(WIRE_OFFSET);
    for (int i = 0; i < n && k < FRAME_ROOM - 2; ++i) out[k++] = char(payload[i] + WIRE_OFFSET);
    out[k++] = char(FRAME_END);
    return k;
}

// Sends the payload in its frame.
void send_frame(const uint8_t* payload, int n)
{
    char frame[FRAME_ROOM];
    const int k = put_frame(frame, payload, n);
    drv_send_block(frame, frame + k);
}

void send_frame(std::initializer_list<uint8_t> payload)
{
    send_frame(payload.begin(), int(payload.size()));
}

// The base-95 digits of |v|, most significant first; their count (0..3).
int digits(int64_t v, uint8_t out[3])
{
    const int64_t a = std::llabs(v);
    // Most steps take one digit.
    if (a < BASE) {
        out[0] = uint8_t(a);
        return a ? 1 : 0;
    }
    const int64_t d2 = a / (BASE * BASE), d1 = (a - d2 * BASE * BASE) / BASE, d0 = a - d2 * BASE * BASE - d1 * BASE;
    const int n = d2 ? 3 : 2;
    const int64_t all[3] = {d2, d1, d0};
    for (int i = 0; i < n; ++i) out[i] = uint8_t(all[3 - n + i]);
    return n;
}

// v rounded half up to a whole number, as int64_t(std::floor(v + 0.5)).
inline int64_t nearest(double v)
{
    const double h = v + 0.5;
    const int64_t t = int64_t(h);
    return double(t) > h ? t - 1 : t;
}

// Frames gathered for one send. Every frame is a command of its own,
// and moves the job's base before the block goes: each frame's end is
// told with the base it leaves (the port's stop cuts only there and puts
// the base back to where the device is).
struct FrameBlock {
    static constexpr int MARKS = 4096 / 4;
    char bytes[4096];
    int used = 0;
    uint16_t ends[MARKS];
    PortPlace places[MARKS];
    int count = 0;
    PortPlace start{plot_job().output.rel_base_x, plot_job().output.rel_base_y}, last = start;

    // A frame ended at used, leaving the base at x, y.
    void framed(double x, double y)
    {
        last = PortPlace{x, y};
        if (count == MARKS) return;
        ends[count] = uint16_t(used);
        places[count++] = last;
    }
    void add(const uint8_t* payload, int n, double x, double y)
    {
        if (used > int(sizeof bytes) - FRAME_ROOM) flush();
        // put_frame's bytes; a payload is never longer than a frame takes.
        char* p = bytes + used;
        *p++ = char(FRAME_START);
        *p++ = char(WIRE_OFFSET);
        for (int i = 0; i < n; ++i) *p++ = char(payload[i] + WIRE_OFFSET);
        *p++ = char(FRAME_END);
        used = int(p - bytes);
        framed(x, y);
    }
    void flush()
    {
        PortBlockEnds told;
        told.ends = ends;
        told.count = count;
        told.places = places;
        told.start = start;
        drv_send_block(bytes, bytes + used, &told);
        used = 0;
        count = 0;
        start = last;
    }
};

// One step of whole units, in repeats the device takes; the relative base
// base_x, base_y advances by what was sent.
void send_step(FrameBlock& out, double dx, double dy, double& base_x, double& base_y)
{
    const int64_t x = nearest(dx), y = nearest(dy);
    const int64_t ax = std::llabs(x), ay = std::llabs(y);
    if (ax < BASE && ay < BASE) {
        // Most steps: a digit an axis at most, in one frame.
        const int kx = ax != 0, ky = ay != 0;
        if (!kx && !ky) return;
        if (out.used > int(sizeof out.bytes) - FRAME_ROOM) out.flush();
        char* p = out.bytes + out.used;
        *p++ = char(FRAME_START);
        *p++ = char(WIRE_OFFSET);
        *p++ = char(COMMAND[(y < 0 ? -ky : ky) + 3][(x < 0 ? -kx : kx) + 3] + WIRE_OFFSET);
        *p = char(ax + WIRE_OFFSET);
        p += kx;
        *p = char(ay + WIRE_OFFSET);
        p += ky;
        *p++ = char(FRAME_END);
        out.used = int(p - out.bytes);
        base_y += double(y);
        base_x += double(x);
        out.framed(base_x, base_y);
        return;
    }
    const int64_t m = std::max(std::llabs(x), std::llabs(y));
    // Most steps go at once, without a division.
    const int64_t n = m < STEP_LIMIT ? 1 : m / STEP_LIMIT + 1;
    const int64_t ex = n == 1 ? x : x / n, ey = n == 1 ? y : y / n;
    uint8_t xd[3], yd[3];
    const int kx = digits(ex, xd), ky = digits(ey, yd);
    if (!kx && !ky) return;
    uint8_t payload[7];
    int k = 0;
    payload[k++] = COMMAND[(ey < 0 ? -ky : ky) + 3][(ex < 0 ? -kx : kx) + 3];
    for (int i = 0; i < kx; ++i) payload[k++] = xd[i];
    for (int i = 0; i < ky; ++i) payload[k++] = yd[i];
    for (int64_t i = 1; i <= n; ++i) out.add(payload, k, base_x + double(i * ex), base_y + double(i * ey));
    base_y += double(n * ey);
    base_x += double(n * ex);
}

void step_to(FrameBlock& out, const DPoint* p)
{
    DPoint step{};
    if (plot_rel_delta(p, &step))
        send_step(out, step.x, step.y, plot_job().output.rel_base_x, plot_job().output.rel_base_y);
}

void step_to(const DPoint* p)
{
    FrameBlock out;
    step_to(out, p);
    out.flush();
}

int16_t drv28_pen_state(int16_t up)
{
    send_frame({uint8_t(up ? 0x03 : 0x02)});
    plot_job().output.pen_down = up ? 0 : 1;
    return 1;
}

void pen_state(int16_t up)
{
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(up);
}

void drv28_move(DocContext*, DPoint* p)
{
    if (!p) return;
    pen_state(1);
    step_to(p);
}

void drv28_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    if (!plot_job().output.pen_down) pen_state(0);
    step_to(p);
}

// A run of draws: their frames in blocks.
void drv28_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    // Another draw hook in place of this writer's gets the run point by point.
    if (plot_job().hooks.drv_draw != drv28_draw) {
        plot_draw_run_each(ctx, run);
        return;
    }
    PlotOutputState& o = plot_job().output;
    DrvRelSteps steps;
    FrameBlock out;
    if (steps.quantum == 1.0 && plot_job().hooks.drv_pen_state == drv28_pen_state && !o.plot_abort) {
        // This writer's pen state keeps the pen down once it went down, and
        // a step of a quantum of 1 is in whole units: most steps, of a
        // digit an axis at most, are framed here at once.
        if (!o.pen_down) {
            drv28_pen_state(0);
            steps = DrvRelSteps();
        }
        const double off_x = steps.off_x, off_y = steps.off_y, res = steps.res;
        double base_x = steps.base_x, base_y = steps.base_y;
        const __m128d off = _mm_set_pd(off_x, off_y), scale = _mm_set1_pd(res);
        const __m128d below = _mm_set1_pd(double(BASE)), sign = _mm_set1_pd(-0.0), zero = _mm_setzero_pd();
        const __m128d near = _mm_set1_pd(1.0 - 1e-6), one = _mm_set1_pd(1.0);
        __m128d base = _mm_set_pd(base_x, base_y);
        const DPoint* const end = run->points + run->count;
        // The first point goes as it went after the pen, whatever the
        // pen's send answered.
        for (const DPoint* q = run->points; q != end && (q == run->points || !o.plot_abort); ++q) {
            // Both axes at once, y then x as in a point: the step before
            // its cut.
            const __m128d v = _mm_sub_pd(_mm_mul_pd(_mm_add_pd(_mm_loadu_pd(&q->y), off), scale), base);
            if (_mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, v), below)) != 3) {
                DPoint step{};
                base_y = _mm_cvtsd_f64(base), base_x = _mm_cvtsd_f64(_mm_unpackhi_pd(base, base));
                steps.base_x = base_x, steps.base_y = base_y;
                if (steps.step(*q, &step)) send_step(out, step.x, step.y, base_x, base_y);
                base = _mm_set_pd(base_x, base_y);
                continue;
            }
            // As steps.step and send_step: drv_trunc_near's whole units
            // (the fraction a hair short of a unit goes to it), each
            // below 2^31 here.
            const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
            const __m128d f = _mm_sub_pd(v, t);
            const __m128d unit = _mm_or_pd(one, _mm_and_pd(sign, f));
            const __m128d cut = _mm_add_pd(t, _mm_and_pd(_mm_cmpgt_pd(_mm_andnot_pd(sign, f), near), unit));
            const int up = _mm_movemask_pd(_mm_cmpgt_pd(cut, zero)), down = _mm_movemask_pd(_mm_cmplt_pd(cut, zero));
            if ((up | down) == 0) continue;
            const __m128d size = _mm_andnot_pd(sign, cut);
            if (_mm_movemask_pd(_mm_cmplt_pd(size, below)) != 3) {
                // A step of more than a digit an axis: rounded to itself.
                base_y = _mm_cvtsd_f64(base), base_x = _mm_cvtsd_f64(_mm_unpackhi_pd(base, base));
                send_step(out, _mm_cvtsd_f64(_mm_unpackhi_pd(cut, cut)), _mm_cvtsd_f64(cut), base_x, base_y);
                base = _mm_set_pd(base_x, base_y);
                continue;
            }
            const int64_t digits = _mm_cvtsi128_si64(_mm_cvttpd_epi32(size));
            if (out.used > int(sizeof out.bytes) - FRAME_ROOM) out.flush();
            char* p = out.bytes + out.used;
            *p++ = char(FRAME_START);
            *p++ = char(WIRE_OFFSET);
            *p++ = char(UNIT_COMMAND[up * 4 + down]);
            *p = char((digits >> 32) + WIRE_OFFSET);
            p += (up | down) >> 1;
            *p = char(int32_t(digits) + WIRE_OFFSET);
            p += (up | down) & 1;
            *p++ = char(FRAME_END);
            out.used = int(p - out.bytes);
            base = _mm_add_pd(base, cut);
            out.framed(_mm_cvtsd_f64(_mm_unpackhi_pd(base, base)), _mm_cvtsd_f64(base));
        }
        base_y = _mm_cvtsd_f64(base), base_x = _mm_cvtsd_f64(_mm_unpackhi_pd(base, base));
        steps.base_x = base_x, steps.base_y = base_y;
        steps.store();
        out.flush();
        return;
    }
    for (int32_t k = 0; k < run->count && !o.plot_abort; ++k) {
        if (!o.pen_down) {
            steps.store();
            out.flush();
            pen_state(0);
            steps = DrvRelSteps();
        }
        DPoint step{};
        if (steps.step(run->points[k], &step)) send_step(out, step.x, step.y, steps.base_x, steps.base_y);
    }
    steps.store();
    out.flush();
}

int16_t drv28_job_init(DocContext*)
{
    plot_job().output.rel_base_x = plot_job().output.rel_base_y = 0;
    send_frame({0x07, 0x5E});
    send_frame({0x04, 0x01});
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    return 1;
}

int drv28_job_end(DocContext* ctx)
{
    plot_end_move(ctx);
    send_frame({0x0F});
    return 1;
}

int32_t drv28_segment_end(DocContext* ctx, int32_t, int32_t, double feed)
{
    pen_state(1);
    const double r = plot_job().desc.resolution;
    DPoint to{r > 0 ? plot_job().output.rel_base_y / r : 0.0, feed};
    drv28_move(ctx, &to);
    plot_job().output.rel_base_x = 0;
    return 1;
}

const PlotLanguage base95_languages[] = {
    // One hook ends and aborts the job.
    {.language = 28,
     .hooks = {.drv_job_init = drv28_job_init,
               .drv_job_end = drv28_job_end,
               .drv_job_abort = drv28_job_end,
               .drv_move = drv28_move,
               .drv_draw = drv28_draw,
               .drv_draw_run = drv28_draw_run,
               .drv_segment_end = drv28_segment_end,
               .drv_pen_state = drv28_pen_state},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_base95_class = {"base95", base95_languages, int32_t(std::size(base95_languages)), nullptr, drv_command_framed};
