// The HPGL writer set: job start, moves, relative and absolute draws, arcs
// and circles, and the device's plot area asked with "OH;".
#include "plot/drivers/hpgl.h"

#include "core/dlg.h"
#include "core/settings.h"
#include "geometry/plane.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/port.h"
#include "plot/portbuffer.h"
#include "document/doccontext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The next pair of a running draw command is the first after its prefix.
bool first_pair = false;

bool has_flag(int32_t bit)
{
    return (plot_job().desc.flags & bit) != 0;
}

// Whether the next draw must send its pen-down prefix: the first draw after
// a move, or after an arc.
bool prefix_due()
{
    return !plot_job().output.pen_down || plot_job().hpgl_prefix_again;
}

// The prefix of the draws that follow; the pen is down from here.
const char* take_prefix(const char* prefix)
{
    if (!prefix_due()) return "";
    plot_job().hpgl_prefix_again = 0;
    plot_job().output.pen_down = 1;
    first_pair = true;
    return prefix;
}

// The separator of a running command: none for its first pair.
const char* separator()
{
    const char* s = first_pair ? "" : ",";
    first_pair = false;
    return s;
}

const char* relative_prefix()
{
    return (app_options && app_options->hpgl_swap_pr) ? "PD;PR" : "PR;PD";
}

[[gnu::noinline]] void send_absolute_draw(const DPoint* p)
{
    const DPoint d = drv_device_point(p);
    const char* prefix = take_prefix("PD");
    const bool single = has_flag(PDF_SINGLE_DRAWS);
    if (has_flag(PDF_FIXED_POINT)) {
        if (single)
            drv_sendf("%s;PD%.2lf,%.2lf,", prefix, d.x, d.y);
        else
            drv_sendf("%s%s%.2lf,%.2lf", prefix, separator(), d.x, d.y);
    } else {
        const long x = long(drv_trunc(d.x)), y = long(drv_trunc(d.y));
        if (single)
            drv_sendf("%s;PD%ld,%ld", prefix, x, y);
        else
            drv_send_pair(prefix, separator(), x, y);
    }
}

// The step actually written becomes part of the last device position, so
// that what is cut off is made up by a later step. This is the general
// form; hpgl_draw makes the common step of whole units itself.
[[gnu::noinline]] void send_relative_draw(const DPoint* p)
{
    const bool fixed = has_flag(PDF_FIXED_POINT), single = has_flag(PDF_SINGLE_DRAWS);
    DPoint step{};
    plot_rel_delta(p, &step);
    // Steps cut to whole units are whole already.
    if (fixed)
        step = DPoint{drv_round2(step.y), drv_round2(step.x)};
    else if (plot_job().output.rel_quantum != 1.0)
        step = DPoint{drv_trunc(step.y), drv_trunc(step.x)};
    if (step.x == 0 && step.y == 0) return;
    const char* prefix = take_prefix(relative_prefix());
    if (fixed) {
        if (single)
            drv_sendf("%s;PD%.2lf,%.2lf,", prefix, step.x, step.y);
        else
            drv_sendf("%s%s%.2lf,%.2lf", prefix, separator(), step.x, step.y);
    } else {
        if (single)
            drv_sendf("%s;PD%ld,%ld", prefix, long(step.x), long(step.y));
        else
            drv_send_pair(prefix, separator(), long(step.x), long(step.y));
    }
    plot_rel_advance(&step);
}

// The sweep of a piece in degrees: within (0, 360) counter-clockwise,
// (-360, 0) clockwise.
double piece_sweep(const ArcInfo& piece, bool clockwise)
{
    double sweep = piece.end_angle - piece.start_angle;
    if (!clockwise && sweep <= 0) sweep += GEO_TWO_PI;
    if (clockwise && sweep >= 0) sweep -= GEO_TWO_PI;
    return sweep * GEO_RAD_TO_DEG;
}

DPoint job_point_of(double x, double y)
{
    return DPoint{y, x};
}

// One piece of an arc, the pen at its start: ";AA" around the centre, or a
// draw to its end when its sweep is below ARCMINANGLE.
void send_arc_piece(DocContext* ctx, const ArcInfo& arc, const ArcInfo& piece)
{
    DPoint end = plot_job_to_output(job_point_of(piece.end_x, piece.end_y));
    const double sweep = piece_sweep(piece, arc.direction != 0);
    if (std::fabs(sweep) < plot_job().params.arc_min_angle) {
        hpgl_draw(ctx, &end);
        return;
    }
    const DPoint centre_mm = plot_job_to_output(job_point_of(arc.centre_x, arc.centre_y));
    const DPoint c = drv_device_point(&centre_mm);
    if (has_flag(PDF_FIXED_POINT))
        drv_sendf(";AA%.2lf,%.2lf,%.2lf\r\n", c.x, c.y, sweep);
    else
        drv_sendf(";AA%ld,%ld,%.2lf\r\n", long(drv_trunc(c.x)), long(drv_trunc(c.y)), sweep);
    plot_job().hpgl_prefix_again = 1;
    const DPoint e = drv_device_point(&end);
    plot_job().output.rel_base_x = e.x;
    plot_job().output.rel_base_y = e.y;
}

void pen_state(int16_t up)
{
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(up);
}

// The device's answer to "OH;": 1 with the area in millimetres.
int16_t ask_device_area(DRect* out)
{
    char answer[PORT_ANSWER_MAX];
    double v[4] = {0, 0, 0, 0};
    const double res = plot_job().desc.resolution;
    if (!drv_ask_device("OH;", answer) || drv_scan_numbers(answer, v, 4) != 4 || !(res > 0)) return 0;
    *out = DRect{v[3] / res, v[0] / res, v[1] / res, v[2] / res};
    plot_area_sanitize(out);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- job start and area

int16_t hpgl_job_init(DocContext*)
{
    PlotOutputState& o = plot_job().output;
    o.rel_base_x = o.rel_base_y = 0;
    o.pen_down = 0;
    plot_job().hpgl_prefix_again = 0;
    const PlotterDesc& d = plot_job().desc;
    drv_send_desc(d.str_init);
    const int speed = plot_job().settings.speed, accel = plot_job().settings.accel;
    if (speed < 3) {
        if (speed == 2 && accel == 2)
            drv_send_desc(drv_pen_row_str(d.accel, 0, 2));
        else
            drv_send_step_string(d.speed, speed);
    }
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    return 1;
}

int16_t hpgl_query_area(DRect* out)
{
    if (!out) return 0;
    const PlotterDesc& d = plot_job().desc;
    if (has_flag(PDF_CENTRED_AREA)) {
        *out = DRect{d.height / 2, -d.width / 2, -d.height / 2, d.width / 2};
        return 1;
    }
    // A port that cannot answer (a file, a network plotter, a parallel
    // port) is not asked: its description's area holds, without a message
    // and without a query in the job's output.
    if (!port_can_read(&plot_job().settings.port)) return drv_query_area_default(out);
    if (ask_device_area(out)) return 1;
    return drv_area_unanswered(out);
}

// ---------------------------------------------------------------- moves and draws

void hpgl_move(DocContext*, DPoint* point)
{
    if (!point) return;
    PlotOutputState& o = plot_job().output;
    o.pen_down = 0;
    plot_job().hpgl_prefix_again = 0;
    const DPoint d = drv_device_point(point);
    // The last device position is where the device was sent.
    if (has_flag(PDF_FIXED_POINT)) {
        o.rel_base_x = drv_round2(d.x);
        o.rel_base_y = drv_round2(d.y);
        drv_sendf(";PU;PA%.2lf,%.2lf,", d.x, d.y);
    } else {
        o.rel_base_x = drv_trunc(d.x);
        o.rel_base_y = drv_trunc(d.y);
        drv_send_pair(";PU;PA", "", long(o.rel_base_x), long(o.rel_base_y), ";\r\n");
    }
}

void hpgl_draw(DocContext*, DPoint* point)
{
    if (!point) return;
    if (has_flag(PDF_ABSOLUTE_DRAWS)) {
        send_absolute_draw(point);
        return;
    }
    PlotOutputState& o = plot_job().output;
    if (has_flag(PDF_FIXED_POINT | PDF_SINGLE_DRAWS) || o.rel_quantum != 1.0) {
        send_relative_draw(point);
        return;
    }
    // The common step of whole units, plot_rel_delta's work inline.
    const PlotterDesc& d = plot_job().desc;
    const double sx = drv_trunc((point->x + d.plot_offset_x) * d.resolution - o.rel_base_x);
    const double sy = drv_trunc((point->y + d.plot_offset_y) * d.resolution - o.rel_base_y);
    if (sx == 0 && sy == 0) return;
    // The option is read only when the prefix goes out.
    const char* prefix = prefix_due() ? take_prefix(relative_prefix()) : nullptr;
    drv_send_pair(prefix, separator(), long(sx), long(sy));
    o.rel_base_x += sx;
    o.rel_base_y += sy;
}

namespace {

// The step of a relative draw along one axis: the distance from the last
// device position cut to whole units (plot_rel_delta's work, then the cut
// that send_relative_draw makes after a quantum), with its value as a
// whole number for the text (drv_trunc's result without a second
// conversion where the value is within the integer range).
template <bool WholeUnits>
[[gnu::always_inline]] inline double rel_step(double mm, double offset, double res, double base, double quantum,
                                              long& whole)
{
    const double v = (mm + offset) * res - base;
    if constexpr (WholeUnits) {
        if (std::fabs(v) < 9.0e15) {
            const int64_t i = int64_t(v);
            const double f = v - double(i);
            const int64_t s = f > 1.0 - 1e-6 ? i + 1 : (f < -(1.0 - 1e-6) ? i - 1 : i);
            whole = long(s);
            return double(s);
        }
        const double s = drv_trunc(v);
        whole = long(s);
        return s;
    } else {
        const double s = drv_trunc(drv_trunc(v / quantum) * quantum);
        whole = long(s);
        return s;
    }
}

// ",v" for v of -99..99 (most steps): its bytes from the low end of the
// word, their count in its top byte.
constexpr std::array<uint64_t, 199> COMMA_SMALL = [] {
    std::array<uint64_t, 199> t{};
    for (int v = -99; v <= 99; ++v) {
        char s[4] = {',', 0, 0, 0};
        int n = 1;
        const int u = v < 0 ? -v : v;
        if (v < 0) s[n++] = '-';
        if (u >= 10) s[n++] = char('0' + u / 10);
        s[n++] = char('0' + u % 10);
        uint64_t e = 0;
        for (int i = 0; i < n; ++i) e |= uint64_t(uint8_t(s[i])) << (8 * i);
        t[size_t(v + 99)] = e | (uint64_t(n) << 56);
    }
    return t;
}();

// Writes ",v" at p (the caller keeps room for 22 characters, of which
// eight may be written beyond the end) and answers the end.
[[gnu::always_inline]] inline char* put_comma_long(char* p, long v)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (static_cast<unsigned long>(v + 99) < 199) {
            const uint64_t e = COMMA_SMALL[size_t(v + 99)];
            std::memcpy(p, &e, sizeof e);
            return p + (e >> 56);
        }
    }
    *p = ',';
    return drv_put_long(p + 1, v);
}

// The block of a run's steps.
constexpr size_t RUN_BLOCK = 8192;

// Where the pairs of the block being written begin: from this offset on,
// every other comma begins one (",x,y"); a pair ends where the next
// begins, and the port's stop cuts only there. The port finds them only
// when a stop asks.
int32_t s_pairs_from = 0;

// Writes the pair ",x,y" at p (see put_comma_long); answers its end.
[[gnu::always_inline]] inline char* put_pair(char* p, long x, long y)
{
    return put_comma_long(put_comma_long(p, x), y);
}

// Sends a run's block, whose commands are its pairs of numbers, each
// after a comma but the run's first. The job's end parks by absolute
// coordinates: the places of the pairs' relative steps are not told.
[[gnu::noinline]] void send_pairs(const char* block, const char* end)
{
    PortBlockEnds told;
    told.pairs_from = s_pairs_from;
    drv_send_block(block, end, &told);
    s_pairs_from = 0;
}

// A full block goes out with the base it ends at stored in the job, the
// next pair to go at the block's start; answers whether the job stopped
// at the write.
[[gnu::always_inline]] inline bool send_full_block(PlotOutputState& o, double base_x, double base_y,
                                                   char* block, char*& p)
{
    o.rel_base_x = base_x;
    o.rel_base_y = base_y;
    send_pairs(block, p);
    p = block;
    return o.plot_abort;
}

#if defined(__SSE2__)
// send_full_block with the base in a register pair (y, x as in a DPoint).
[[gnu::always_inline]] inline bool send_full_block(PlotOutputState& o, __m128d base, char* block, char*& p)
{
    double base_x, base_y;
    _mm_storel_pd(&base_y, base);
    _mm_storeh_pd(&base_x, base);
    return send_full_block(o, base_x, base_y, block, p);
}

// drv_trunc of both lanes, each well inside the 32-bit range: a fraction a
// hair short of a whole unit counts as one.
[[gnu::always_inline]] inline __m128d trunc_pair(__m128d v)
{
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
    const __m128d f = _mm_sub_pd(v, t);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d up = _mm_and_pd(_mm_cmpgt_pd(f, _mm_set1_pd(1.0 - 1e-6)), one);
    const __m128d down = _mm_and_pd(_mm_cmplt_pd(f, _mm_set1_pd(-(1.0 - 1e-6))), one);
    return _mm_sub_pd(_mm_add_pd(t, up), down);
}

// Whether both lanes lie well inside the 32-bit range (not a NaN).
[[gnu::always_inline]] inline bool in_range_pair(__m128d v)
{
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    return _mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(2.0e9))) == 3;
}

// Both steps of a point at once (a DPoint's lanes: y, then x), as
// rel_step makes each, where the values on the way lie well inside the
// 32-bit range: false (nothing written) elsewhere. Whole units: the
// distance cut; else cut to the quantum q, then to whole units. The steps
// as doubles in s, as whole numbers in wx, wy.
template <bool WholeUnits>
[[gnu::always_inline]] inline bool rel_steps_pair(__m128d mm, __m128d off, __m128d res, __m128d base, __m128d q,
                                                  __m128d& s, long& wx, long& wy)
{
    const __m128d v = _mm_sub_pd(_mm_mul_pd(_mm_add_pd(mm, off), res), base);
    if constexpr (WholeUnits) {
        if (!in_range_pair(v)) return false;
        s = trunc_pair(v);
    } else {
        const __m128d u = _mm_div_pd(v, q);
        if (!in_range_pair(u)) return false;
        const __m128d w = _mm_mul_pd(trunc_pair(u), q);
        if (!in_range_pair(w)) return false;
        s = trunc_pair(w);
    }
    const long long both = _mm_cvtsi128_si64(_mm_cvttpd_epi32(s));
    wy = long(int32_t(uint32_t(both)));
    wx = long(int32_t(uint32_t(uint64_t(both) >> 32)));
    return true;
}

// Whether the quantum is a unit divided by a whole number (a hundredth, a
// half): a step cut to it and then to whole units is, but within a hair
// of a whole unit, the step cut to whole units.
inline bool quantum_divides_unit(double q)
{
    const double parts = 1.0 / q;
    return q < 1.0 && parts < 1.0e6 && parts == std::nearbyint(parts);
}

// Whether both lanes are whole numbers well inside the 32-bit range.
[[gnu::always_inline]] inline bool whole_pair(__m128d v)
{
    return in_range_pair(v) &&
           _mm_movemask_pd(_mm_cmpeq_pd(_mm_cvtepi32_pd(_mm_cvttpd_epi32(v)), v)) == 3;
}

// Where a step from a whole-unit base towards the device place at most
// likely leaves the base: at cut down to whole units when it lies ahead
// (or level), cut up when behind, a hundred-millionth of a unit short of
// a whole unit counting as that unit.
[[gnu::always_inline]] inline __m128d base_guess(__m128d at, __m128d base)
{
    const __m128d hair = _mm_set1_pd(1e-8), one = _mm_set1_pd(1.0);
    const __m128d lo = _mm_add_pd(at, hair);
    __m128d down = _mm_cvtepi32_pd(_mm_cvttpd_epi32(lo));
    down = _mm_sub_pd(down, _mm_and_pd(_mm_cmpgt_pd(down, lo), one));
    const __m128d hi = _mm_sub_pd(at, hair);
    __m128d up = _mm_cvtepi32_pd(_mm_cvttpd_epi32(hi));
    up = _mm_add_pd(up, _mm_and_pd(_mm_cmplt_pd(up, hi), one));
    const __m128d ahead = _mm_cmpge_pd(at, base);
    return _mm_or_pd(_mm_and_pd(ahead, down), _mm_andnot_pd(ahead, up));
}

// Whether a and b hold the same bits.
[[gnu::always_inline]] inline bool same_bits(__m128d a, __m128d b)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(a), _mm_castpd_si128(b))) == 0xFFFF;
}

// put_steps' loop for a quantum that divides the unit, from a whole-unit
// base: every step is cut as rel_steps_pair cuts it, but the next point
// starts from the guessed base, not from the end of this point's division
// and two cuts, so that the points' work overlaps; where the guess and
// the cut base differ (a place a hair short of a whole unit) the cut base
// is taken. Stops where rel_steps_pair does not answer, and at an abort
// (then at n); answers the point it stopped at, with the block's end in p
// and the base in base.
[[gnu::noinline]] int32_t put_quantum_steps(const DPoint* pts, int32_t k, int32_t n, __m128d off, __m128d res,
                                            __m128d q, __m128d& base, char* block, char*& p, const char* full)
{
    if (!whole_pair(base)) return k;
    PlotOutputState& o = plot_job().output;
    __m128d b = base;
    char* at_end = p;
    for (; k < n; ++k) {
        const __m128d mm = _mm_loadu_pd(&pts[k].y);
        long wx, wy;
        __m128d s;
        if (!rel_steps_pair<false>(mm, off, res, b, q, s, wx, wy)) break;
        const bool moved = (wx | wy) != 0;
        const __m128d cut = moved ? _mm_add_pd(b, s) : b;
        __m128d next = base_guess(_mm_mul_pd(_mm_add_pd(mm, off), res), b);
        if (__builtin_expect(!same_bits(next, cut), 0)) next = cut;
        b = next;
        if (!moved) continue;
        at_end = put_pair(at_end, wx, wy);
        if (at_end > full && send_full_block(o, b, block, at_end)) {
            k = n;
            break;
        }
    }
    base = b;
    p = at_end;
    return k;
}
#endif

// The run's steps from point k on into the block at p, each pair after
// a comma (the command is open and its first pair written); the block
// goes out whenever it is nearly full. The base is the job's relative
// base at the start and the end.
template <bool WholeUnits>
void put_steps(const DrvDrawRun* run, int32_t k, char* block, size_t size, char* p)
{
    PlotJob& job = plot_job();
    PlotOutputState& o = job.output;
    const PlotterDesc& d = job.desc;
    // The loop's terms are held: the bytes written alias the job's record.
    const double off_x = d.plot_offset_x, off_y = d.plot_offset_y, res = d.resolution;
    const double q = o.rel_quantum > 0 ? o.rel_quantum : 1.0;
    double base_x = o.rel_base_x, base_y = o.rel_base_y;
    // A pair is at most a comma, two numbers of 20 characters and their
    // comma.
    constexpr ptrdiff_t PAIR = 48;
    char* const full = block + size - 2 * PAIR;
    const DPoint* pts = run->points;
    const int32_t n = run->count;
#if defined(__SSE2__)
    {
        // Both axes at once, the base in a register pair (y, x as in a
        // DPoint).
        static_assert(offsetof(DPoint, y) == 0 && offsetof(DPoint, x) == sizeof(double));
        const __m128d off = _mm_set_pd(off_x, off_y), res2 = _mm_set1_pd(res), q2 = _mm_set1_pd(q);
        __m128d base = _mm_set_pd(base_x, base_y);
        if constexpr (!WholeUnits) {
            if (quantum_divides_unit(q)) k = put_quantum_steps(pts, k, n, off, res2, q2, base, block, p, full);
        }
        for (; k < n; ++k) {
            long wx, wy;
            __m128d s;
            if (!rel_steps_pair<WholeUnits>(_mm_loadu_pd(&pts[k].y), off, res2, base, q2, s, wx, wy)) break;
            if ((wx | wy) == 0) continue;
            p = put_pair(p, wx, wy);
            base = _mm_add_pd(base, s);
            if (p > full && send_full_block(o, base, block, p)) {
                k = n;
                break;
            }
        }
        _mm_storel_pd(&base_y, base);
        _mm_storeh_pd(&base_x, base);
        // A point far outside the 32-bit range goes on below.
    }
#endif
    for (; k < n; ++k) {
        long wx, wy;
        const double sx = rel_step<WholeUnits>(pts[k].x, off_x, res, base_x, q, wx);
        const double sy = rel_step<WholeUnits>(pts[k].y, off_y, res, base_y, q, wy);
        if (sx == 0 && sy == 0) continue;
        p = put_pair(p, wx, wy);
        base_x += sx;
        base_y += sy;
        // A failing port stops the job at its write.
        if (p > full && send_full_block(o, base_x, base_y, block, p)) break;
    }
    o.rel_base_x = base_x;
    o.rel_base_y = base_y;
    send_pairs(block, p);
}

}  // namespace

void hpgl_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    if (!run) return;
    PlotJob& job = plot_job();
    // Another draw hook in place of this writer's (a print or a caller of
    // its own) gets the run point by point, as do the other forms.
    if (job.hooks.drv_draw != hpgl_draw || has_flag(PDF_ABSOLUTE_DRAWS | PDF_FIXED_POINT | PDF_SINGLE_DRAWS)) {
        plot_draw_run_each(ctx, run);
        return;
    }
    PlotOutputState& o = job.output;
    if (o.plot_abort) return;
    const bool whole_units = !(o.rel_quantum > 0) || o.rel_quantum == 1.0;
    // On a cache line of its own start: the block is written byte by byte
    // while the run's points are read.
    alignas(64) char block[RUN_BLOCK];
    char* p = block;
    // Up to the first step written, as hpgl_draw writes it: the prefix
    // when it is due, the separator the command asks for. Every later
    // pair of the run follows a comma.
    int32_t k = 0;
    for (; k < run->count; ++k) {
        DPoint step{};
        plot_rel_delta(&run->points[k], &step);
        if (!whole_units) step = DPoint{drv_trunc(step.y), drv_trunc(step.x)};
        if (step.x == 0 && step.y == 0) continue;
        if (prefix_due()) p = drv_put_text(p, take_prefix(relative_prefix()));
        p = drv_put_text(p, separator());
        p = drv_put_long(p, long(step.x));
        *p++ = ',';
        p = drv_put_long(p, long(step.y));
        plot_rel_advance(&step);
        ++k;
        break;
    }
    s_pairs_from = int32_t(p - block);
    if (whole_units)
        put_steps<true>(run, k, block, sizeof block, p);
    else
        put_steps<false>(run, k, block, sizeof block, p);
}

void hpgl_draw_abs(DocContext*, DPoint* point)
{
    if (!point) return;
    const DPoint d = drv_device_point(point);
    const long x = long(drv_trunc(d.x)), y = long(drv_trunc(d.y));
    plot_job().output.rel_base_x = double(x);
    plot_job().output.rel_base_y = double(y);
    const char* prefix = take_prefix("PD;PA");
    if (has_flag(PDF_SINGLE_DRAWS))
        drv_sendf("%s;PD%ld,%ld", prefix, x, y);
    else
        drv_sendf("%s%s%ld,%ld", prefix, separator(), x, y);
}

// ---------------------------------------------------------------- arcs and circles

void hpgl_arc(DocContext* ctx, ArcInfo* arc_in)
{
    if (!arc_in || plot_pump()) return;
    ArcInfo arc = *arc_in;
    plot_arc_to_job(&arc);
    ArcInfo pieces[PLOT_ARC_MAX_PIECES];
    int16_t needs_move = 0;
    const int n = plot_arc_split(&arc, pieces, &needs_move);
    for (int k = 0; k < n; ++k) {
        if (k > 0 || needs_move) {
            pen_state(1);
            DPoint start = plot_job_to_output(job_point_of(pieces[k].start_x, pieces[k].start_y));
            hpgl_move(ctx, &start);
        }
        const bool was_up = !plot_job().output.pen_down;
        pen_state(0);
        // AA draws with the pen as it is: after a move the pen goes down
        // here when the description's pen string does not lower it (the
        // draws' own prefix does that for lines).
        const char* down = plot_job().desc.str_pen_down;
        if (was_up && !(down && std::strstr(down, "PD"))) drv_send_desc("PD;");
        // The pen state string breaks a running draw command.
        plot_job().hpgl_prefix_again = 1;
        send_arc_piece(ctx, arc, pieces[k]);
    }
    PlotOutputState& o = plot_job().output;
    o.position = job_point_of(arc.end_x, arc.end_y);
    o.last_outcode = plot_clip_outcode(&o.position);
    // Nothing was drawn but the arc ends inside: the pen goes there, so
    // that the next draw starts where the position says.
    if (n == 0 && o.last_outcode == 0) {
        pen_state(1);
        DPoint end = plot_job_to_output(o.position);
        hpgl_move(ctx, &end);
    }
}

void hpgl_circle(DocContext* ctx, ArcInfo* circle_in)
{
    if (!circle_in || plot_pump()) return;
    ArcInfo circle = *circle_in;
    plot_arc_to_job(&circle);
    const DPoint centre = job_point_of(circle.centre_x, circle.centre_y);
    DPoint out = plot_job_to_output(centre);
    hpgl_move(ctx, &out);
    const double r = circle.radius * plot_job().desc.resolution;
    if (has_flag(PDF_FIXED_POINT))
        drv_sendf(";CI%.2lf\r\n", r);
    else
        drv_sendf(";CI%ld\r\n", long(drv_trunc(r)));
    PlotOutputState& o = plot_job().output;
    o.position = centre;
    o.last_outcode = plot_clip_outcode(&centre);
}

namespace {

// Language 1 asks the device for its area also without the plotter window
// when its area is the centred one (which needs no device).
void bind_hpgl(DocContext*, const PlotLanguage* row, DrvBinding* b)
{
    if (row->language == 1 && (plot_job().desc.flags & PDF_CENTRED_AREA)) b->ask_device = 1;
}

const PlotLanguage hpgl_languages[] = {
    {1,
     {.drv_job_init = hpgl_job_init, .drv_move = hpgl_move, .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run, .drv_query_area = hpgl_query_area},
     {},
     DRV_CAPS_LINES},
    {23, {.drv_move = hpgl_move, .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run, .drv_query_area = hpgl_query_area}, {}, DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_hpgl_class = {"hpgl", hpgl_languages, int32_t(std::size(hpgl_languages)), bind_hpgl, drv_command_hpgl};
