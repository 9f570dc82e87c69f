// The path record writer (language 26): collects each path in the path
// recorder and sends it whole when it ends, as a 35-byte header and one
// 13-byte record per point with single-precision coordinates, all fields
// little-endian. Curves go out as their knots with curve codes (the device
// interpolates); the writer samples them only to find where they leave or
// enter the segment. The job opens with a record of the document's name
// and closes with an end record.
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "geometry/spline.h"
#include "plot/curverun.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/recwriter.h"
#include "plot/pathrec.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "document/doccontext.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr int NAME_LIMIT = 104;
constexpr uint8_t END_RECORD = 0xFE;
constexpr int POINT_SIZE = 13;  // a point record

// Set when a curve run was cut at the clip rectangle; cleared at every
// flush.
int16_t clipped = 0;

void send_bytes(const std::string& s)
{
    if (plot_job().hooks.drv_send && !s.empty())
        plot_job().hooks.drv_send(&plot_job().settings.port, s.data(), int32_t(s.size()));
}

char* put_float_at(char* at, double v);

void flush()
{
    PathRecorder* r = plot_job().pathrec;
    if (!r) return;
    // The header counts a path's points in 16 bits: a longer path stops
    // the job rather than reach the device with a cut-off count.
    if (r->point_count >= 2 && drv_stop_out_of_range(r->point_count, 0, RECWRITER_POINTS_MAX)) {
        std::string out = recwriter_header(r->point_count);
        const size_t head = out.size();
        // recwriter_point's bytes, written in place.
        out.resize(head + size_t(r->point_count) * POINT_SIZE);
        char* at = out.data() + head;
        char* const end = out.data() + out.size();
        const auto put = [&](const PathPoint& p) {
            if (end - at < POINT_SIZE) {
                const size_t used = size_t(at - out.data());
                out.resize(out.size() + POINT_SIZE);
                at = out.data() + used;
            }
            const int32_t code = (clipped && p.code == PT_SPLINE_CLOSED) ? PT_SPLINE : p.code;
            *at = char(code & 0xFF);
            at = put_float_at(put_float_at(put_float_at(at + 1, p.x), p.y), 2.0);
        };
        OutlineContainer* c = r->container;
        cnta_each_pool(c, [&](PointPool* pool) {
            const int n = pool_point_count(pool);
            const PathPoint* points = pool_points(pool);
            for (int i = 0; i < n; ++i) {
                if (points) {
                    put(points[i]);
                    continue;
                }
                PathPoint p{};
                if (pool_get_point(pool, i, &p) == 0) put(p);
            }
        });
        out.resize(size_t(at - out.data()));
        send_bytes(out);
    }
    plot_pathrec_reset();
    clipped = 0;
}

void drv26_move(DocContext* ctx, DPoint* p)
{
    if (!p || !plot_job().pathrec) return;
    if (plot_job().pathrec->point_count != 0) flush();
    plot_pathrec_add(ctx, PT_MOVE, p, 1);
}

void drv26_draw(DocContext* ctx, DPoint* p)
{
    if (p && plot_job().pathrec) plot_pathrec_add(ctx, PT_LINE, p, 1);
}

// A run of draws: each recorded as drv26_draw records it. With another
// draw hook in place of this writer's, point by point.
void drv26_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    PlotJob& job = plot_job();
    if (job.hooks.drv_draw != drv26_draw) {
        plot_draw_run_each(ctx, run);
        return;
    }
    if (!job.pathrec) return;
    for (int32_t k = 0; k < run->count && !job.output.plot_abort; ++k) plot_pathrec_add(ctx, PT_LINE, &run->points[k], 1);
}

int16_t drv26_job_init(DocContext* ctx)
{
    if (plot_pathrec_begin(ctx, 0, 0) != 0) return 0;
    clipped = 0;
    const DocContext* doc = plot_job().params.plot_doc ? plot_job().params.plot_doc : ctx;
    send_bytes(recwriter_job_record(doc ? doc->file.name : ""));
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    return 1;
}

int drv26_job_abort(DocContext* ctx)
{
    const DRect& a = plot_job().output.plot_area;
    DPoint corner{a.bottom, a.left};
    drv26_move(ctx, &corner);
    send_bytes(std::string(1, char(END_RECORD)) + std::string(12, '\0'));
    return 1;
}

int drv26_job_end(DocContext* ctx)
{
    drv26_job_abort(ctx);
    plot_pathrec_end(ctx);
    return 1;
}

int drv26_object_begin(DocContext*, DocObject*)
{
    return 0;
}

int drv26_after_path(DocContext*, DocObject*)
{
    flush();
    return 0;
}

// ---------------------------------------------------------------- curve runs

// A run being recorded: the shift between job and output coordinates
// (the clipper works in job coordinates) and whether the knot at the end
// of the current segment goes in.
struct CurveWalk {
    DocContext* ctx;
    double dx, dy;
    bool add_knot;
};

void add_output(const CurveWalk& w, int32_t code, const DPoint& job)
{
    const DPoint out{job.y - w.dy, job.x - w.dx};
    plot_pathrec_add(w.ctx, code, &out, 1);
}

// One sample (job coordinates) against the clip rectangle.
void sample(CurveWalk& w, const DPoint& job)
{
    DPoint entry{}, exit{};
    const DPoint from = plot_job().output.position;
    switch (plot_clip_line(&job, &entry, &exit)) {
    case CLIP_NONE:
        clipped = 1;
        w.add_knot = false;
        break;
    case CLIP_END_OUT:
        clipped = 1;
        add_output(w, PT_SPLINE, from);
        add_output(w, PT_LINE, exit);
        w.add_knot = false;
        break;
    case CLIP_BOTH_OUT: {
        clipped = 1;
        DPoint out{entry.y - w.dy, entry.x - w.dx};
        drv26_move(w.ctx, &out);
        add_output(w, PT_SPLINE, exit);
        w.add_knot = false;
        break;
    }
    case CLIP_START_OUT: {
        DPoint out{entry.y - w.dy, entry.x - w.dx};
        drv26_move(w.ctx, &out);
        add_output(w, PT_SPLINE, job);
        w.add_knot = true;
        break;
    }
    default:
        break;
    }
    plot_job().output.position = job;
}

DPoint job_point(const CurveWalk& w, double x_units, double y_units)
{
    const double r = plot_job().desc.resolution;
    return DPoint{y_units / r + w.dy, x_units / r + w.dx};
}

void walk_segment(CurveWalk& w, const double* work, int i, int first, int last, int32_t knot_code, DrvCurveStep* st)
{
    const double h = work[SPLINE_H + i];
    const double s = drv_curve_step(st, work, i, first);
    const double k = s > 0 ? std::trunc(h / s) : 0;
    const double spacing = (k > 0 && k <= 2147483646.0) ? h / (k + 1) : h / 2;
    w.add_knot = true;
    for (double t = spacing; spacing > 0 && t < 0.96 * h; t += spacing)
        sample(w, job_point(w, spline_x(work, i, t), spline_y(work, i, t)));
    sample(w, job_point(w, spline_x(work, i, h), spline_y(work, i, h)));
    if (!w.add_knot) return;
    int32_t code = knot_code;
    if (i + 1 == last) code = plot_job().params.point_code == PT_MOVE ? PT_LINE : plot_job().params.point_code;
    const DPoint knot = job_point(w, work[SPLINE_X + i + 1], work[SPLINE_Y + i + 1]);
    add_output(w, code, knot);
    plot_job().output.position = knot;
}

int drv26_spline(DocContext* ctx, int32_t first, int32_t last, int16_t closed, double* work)
{
    if (!work || !plot_job().pathrec || first < 0 || last >= SPLINE_MAX_KNOTS || !(plot_job().desc.resolution > 0))
        return 0;
    if (plot_pump()) return 0;
    const PlotOutputState& o = plot_job().output;
    CurveWalk w{ctx, o.segment_rect.left - o.output_offset_x, o.segment_rect.bottom - o.output_offset_y, true};
    DrvCurveStep step;
    const int32_t knot_code = closed ? PT_SPLINE_CLOSED : PT_SPLINE;
    for (int i = first; i < last; ++i) walk_segment(w, work, i, first, last, knot_code, &step);
    return 0;
}

const PlotLanguage recwriter_languages[] = {
    {.language = 26,
     .hooks = {.drv_job_init = drv26_job_init,
               .drv_job_end = drv26_job_end,
               .drv_job_abort = drv26_job_abort,
               .drv_move = drv26_move,
               .drv_draw = drv26_draw,
               .drv_draw_run = drv26_draw_run,
               .drv_spline = drv26_spline},
     .draw = {.spline_out = curve_run_passer, .object_begin = drv26_object_begin, .after_path = drv26_after_path},
     .caps = DRV_CAPS_NONE},
};

void put16(std::string& s, uint32_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

void put_float(std::string& s, double v)
{
    const float f = float(std::fabs(v) < 3.0e38 ? v : (v < 0 ? -3.0e38 : 3.0e38));
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    put16(s, bits & 0xFFFF);
    put16(s, bits >> 16);
}

// put_float's four bytes at at: the end.
char* put_float_at(char* at, double v)
{
    const float f = float(std::fabs(v) < 3.0e38 ? v : (v < 0 ? -3.0e38 : 3.0e38));
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i) at[i] = char((bits >> (8 * i)) & 0xFF);
    return at + 4;
}

}  // namespace

std::string recwriter_job_record(const char* name)
{
    std::string n(name ? name : "");
    if (n.size() > size_t(NAME_LIMIT)) n.resize(NAME_LIMIT);
    std::string s;
    s.push_back(char(0xFF));
    s.push_back(0);
    put16(s, uint32_t(n.size() + 20));
    return s + n + std::string(20, '\0');
}

std::string recwriter_header(int32_t points)
{
    std::string s{char(0), char(0x20), char(0)};
    put16(s, uint32_t(points));
    put16(s, 0);
    put_float(s, -2.0);
    return s + std::string(24, ' ');
}

std::string recwriter_point(int32_t code, double x, double y)
{
    std::string s(1, char(code & 0xFF));
    put_float(s, x);
    put_float(s, y);
    put_float(s, 2.0);
    return s;
}

const PlotDriverClass drv_recwriter_class = {"recwriter", recwriter_languages, int32_t(std::size(recwriter_languages)),
                                             nullptr, drv_command_records};
