// The output transform and the sending of collected paths: each path is
// converted for the driver, its points walked and handed to the context's
// callbacks, which transform, clip and pass them on to the driver's hooks.
#include "plot/plotsend.h"

#include "core/dlg.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/plane.h"
#include "geometry/pool.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/xvt.h"
#include "plot/driver.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotjob.h"
#include "render/draw.h"
#include "render/out.h"
#include "render/prnrec.h"
#include "document/doccontext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

// Output calls between two runs of the pending window events.
constexpr int32_t PUMP_INTERVAL = 10;

bool scaling()
{
    return (plot_job().params.flags & PPF_SCALED) && plot_job().params.scale != 0.0;
}

// Mirror in effect: the mirror switch XOR the axis swap.
bool mirrored()
{
    return (plot_job().output.mirror != 0) != (plot_job().output.axis_swap != 0);
}

// What x is mirrored about.
double mirror_axis()
{
    return scaling() ? plot_job().params.mirror_width : plot_job().params.job_width;
}

double norm_angle(double a)
{
    a = std::fmod(a, GEO_TWO_PI);
    return a < 0 ? a + GEO_TWO_PI : a;
}

bool kind_has(const DocContext* ctx, uint32_t bits)
{
    return ctx && (ctx->output_kind & bits) == bits;
}

// The point with its code to the printer's device-context sink.
void dc_sink(DocContext* ctx, DPoint out, int32_t code)
{
    const PathPoint p{code, out.x, out.y};
    out_dc_add_point(ctx, &p);
}

bool dc_wanted(const DocContext* ctx)
{
    return kind_has(ctx, OUT_DEVICE) && !(ctx->output_kind & OUT_PLOTTER);
}

void drv_move_to(DocContext* ctx, DPoint out)
{
    if (plot_job().hooks.drv_move) plot_job().hooks.drv_move(ctx, &out);
}

void drv_draw_to(DocContext* ctx, DPoint out)
{
    if (plot_job().hooks.drv_draw) plot_job().hooks.drv_draw(ctx, &out);
}

void pen_up()
{
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(1);
}

// The body of plot_draw_to, which the walk of a path calls directly when
// the context draws through plot_draw_to (defined with it below).
void draw_to(DocContext* ctx, const PathPoint* p);

// Every point of the path being walked lies inside the clip rectangle
// (set only around the walk of a path that was tested so).
bool g_path_inside = false;

// The bodies of plot_job_point and plot_job_to_output, inlined into the
// point callbacks.
[[gnu::always_inline]] inline DPoint job_point(double x, double y)
{
    const PlotOutputState& o = plot_job().output;
    // Most jobs are neither mirrored nor scaled nor turned.
    if (o.mirror || o.axis_swap || (plot_job().params.flags & PPF_SCALED)) {
        if (mirrored()) x = mirror_axis() - x;
        if (scaling()) {
            x /= plot_job().params.scale;
            y /= plot_job().params.scale;
        }
        if (o.axis_swap) std::swap(x, y);
    }
    return DPoint{y + o.copy_offset_y, x + o.copy_offset_x};
}

[[gnu::always_inline]] inline DPoint job_to_output(DPoint job)
{
    const PlotOutputState& o = plot_job().output;
    return DPoint{job.y - o.segment_rect.bottom + o.output_offset_y, job.x - o.segment_rect.left + o.output_offset_x};
}


// ---------------------------------------------------------------- the point walk of one path

struct PathWalk {
    DocContext* ctx = nullptr;
    double* work = nullptr;
    // The work block is cleared when the first curve run of the path
    // opens: most paths have none, and the block is large.
    bool work_cleared = false;
    bool run_open = false;
    int run_closed = 0;   // the run began with a kind-4 point
    int run_last = 0;     // index of its last point
    PathPoint run_end{};  // that point, kept apart: spline_out may change the arrays
    bool arc_pending = false;
    PathPoint arc_start{};
    bool have_prev = false;
    PathPoint prev{};
};

// The index a run may reach: a closed run needs two spare entries.
int run_limit(const PathWalk& w)
{
    return w.run_closed ? SPLINE_LAST_KNOT : SPLINE_MAX_KNOTS - 1;
}

void close_run(PathWalk& w, int ends_path)
{
    if (!w.run_open) return;
    w.run_open = false;
    if (w.ctx->draw.spline_out)
        w.ctx->draw.spline_out(w.ctx, SPLINE_FIRST_KNOT, w.run_last, w.run_closed, ends_path, w.work);
}

void put_knot(PathWalk& w, int i, const PathPoint& p)
{
    w.work[SPLINE_X + i] = p.x;
    w.work[SPLINE_Y + i] = p.y;
    w.run_last = i;
    w.run_end = p;
}

// Appends a point to the run. A full array hands its run over (as an open
// run) and the run goes on from its last point.
void append_knot(PathWalk& w, const PathPoint& p)
{
    if (w.run_last + 1 > run_limit(w)) {
        const PathPoint last = w.run_end;
        w.run_closed = 0;
        close_run(w, 0);
        w.run_open = true;
        put_knot(w, SPLINE_FIRST_KNOT, last);
    }
    put_knot(w, w.run_last + 1, p);
}

void run_point(PathWalk& w, const PathPoint& p, int kind)
{
    if (!w.run_open) {
        if (!w.work_cleared) {
            std::memset(w.work, 0, sizeof(double) * SPLINE_WORK_SIZE);
            w.work_cleared = true;
        }
        w.run_open = true;
        w.run_closed = kind == PT_SPLINE_CLOSED ? 1 : 0;
        put_knot(w, SPLINE_FIRST_KNOT, w.have_prev ? w.prev : p);
        if (!w.have_prev) return;
    }
    append_knot(w, p);
}

// The circle record whose centre is at index i (the start before it, the
// radius and direction and the closing point after it) to drv_circle.
// Returns how many points after i it took.
int circle_record(PathWalk& w, const PathPoint* pts, int i, int n)
{
    ArcInfo circle{};
    if (i >= 1 && i + 2 < n && plot_job().hooks.drv_circle && geo_arc_centre(&pts[i - 1], &circle) == 0)
        plot_job().hooks.drv_circle(w.ctx, &circle);
    return i + 2 < n ? 2 : n - 1 - i;
}

// One point of the path other than a circle record; last: it ends the path.
void walk_point(PathWalk& w, const PathPoint& p, bool last)
{
    DocContext* ctx = w.ctx;
    const int kind = pt_kind(p.code);
    switch (kind) {
    case PT_MOVE:
        close_run(w, 0);
        w.arc_pending = false;
        if (ctx->draw.move_to) ctx->draw.move_to(ctx, &p);
        break;
    case PT_SPLINE_CLOSED:
    case PT_SPLINE:
        run_point(w, p, kind);
        break;
    case PT_ARC_MID:
        close_run(w, 0);
        w.arc_start = w.have_prev ? w.prev : p;
        w.arc_pending = true;
        break;
    default:
        if (w.run_open) {
            append_knot(w, p);
            close_run(w, last ? 1 : 0);
        } else if (w.arc_pending) {
            w.arc_pending = false;
            if (ctx->draw.arc_out) ctx->draw.arc_out(ctx, &w.arc_start, &w.prev, &p);
        } else if (ctx->draw.draw_to == plot_draw_to) {
            draw_to(ctx, &p);
        } else if (ctx->draw.draw_to) {
            ctx->draw.draw_to(ctx, &p);
        }
        break;
    }
    if (last) close_run(w, 1);
}

// A point that walk_point hands to draw_to as a plain line.
bool plain_line(const PathWalk& w, int32_t code)
{
    const int kind = pt_kind(code);
    return kind != PT_MOVE && kind != PT_SPLINE && kind != PT_SPLINE_CLOSED && kind != PT_ARC_MID &&
           kind != PT_CIRCLE && !w.run_open && !w.arc_pending;
}

// The path's lines may go to the writer as runs: it lies inside the clip
// rectangle and its points go nowhere but to the writer (each run also
// needs the last move inside, as draw_to's own test).
bool runs_wanted(const PathWalk& w)
{
    return g_path_inside && w.ctx->draw.draw_to == plot_draw_to && !(plot_job().desc.flags & PDF_NO_CLIPPING) &&
           !dc_wanted(w.ctx);
}

// The kinds of point that walk_point hands to draw_to as plain lines
// while no curve run or arc is open: a bit each.
constexpr uint32_t LINE_KINDS =
    0xFFFFu & ~((1u << PT_MOVE) | (1u << PT_SPLINE) | (1u << PT_SPLINE_CLOSED) | (1u << PT_ARC_MID) | (1u << PT_CIRCLE));

// The plain lines of pts from i on, at most RUN_POINTS of them, as one run
// (what draw_to does for each, once per run); the count taken. Point i is
// a plain line (plain_line): no curve run or arc is open while the run is
// gathered.
constexpr int RUN_POINTS = 256;
int send_run(PathWalk& w, const PathPoint* pts, int i, int n)
{
    DPoint out[RUN_POINTS], job[RUN_POINTS];
    int32_t codes[RUN_POINTS];
    const PlotOutputState& o = plot_job().output;
    const int end = n - i < RUN_POINTS ? n : i + RUN_POINTS;
    int at = i;
    if (!(o.mirror || o.axis_swap || (plot_job().params.flags & PPF_SCALED))) {
        // Most jobs are neither mirrored nor scaled nor turned: the
        // transform's sums, in job_point's and job_to_output's order, with
        // its terms held.
        const double cx = o.copy_offset_x, cy = o.copy_offset_y, left = o.segment_rect.left,
                     bottom = o.segment_rect.bottom, ox = o.output_offset_x, oy = o.output_offset_y;
        for (; at < end && ((LINE_KINDS >> pt_kind(pts[at].code)) & 1u); ++at) {
            const PathPoint& p = pts[at];
            const int k = at - i;
            const DPoint j{p.y + cy, p.x + cx};
            job[k] = j;
            out[k] = DPoint{j.y - bottom + oy, j.x - left + ox};
            codes[k] = p.code;
        }
    } else {
        for (; at < end && ((LINE_KINDS >> pt_kind(pts[at].code)) & 1u); ++at) {
            const PathPoint& p = pts[at];
            const int k = at - i;
            job[k] = job_point(p.x, p.y);
            out[k] = job_to_output(job[k]);
            codes[k] = p.code;
        }
    }
    const int k = at - i;
    if (plot_pump()) return k;
    plot_job().params.clipped_draw = 0;
    const DrvDrawRun run{out, job, codes, k};
    if (plot_job().hooks.drv_draw_run)
        plot_job().hooks.drv_draw_run(w.ctx, &run);
    else
        plot_draw_run_each(w.ctx, &run);
    plot_job().params.point_code = codes[k - 1];
    plot_job().output.position = job[k - 1];
    return k;
}

void walk_path(PathWalk& w, PointPool* path)
{
    const int n = pool_query(path, POOLQ_COUNT, nullptr);
    const PathPoint* pts = pool_points(path);
    const bool runs = runs_wanted(w);
    for (int i = 0; pts && i < n && !plot_job().output.plot_abort; ++i) {
        if (runs && plot_job().output.last_outcode == 0 && plain_line(w, pts[i].code)) {
            i += send_run(w, pts, i, n) - 1;
            w.prev = pts[i];
            w.have_prev = true;
            continue;
        }
        plot_job().params.point_code = pts[i].code;
        if (pt_kind(pts[i].code) == PT_CIRCLE) {
            close_run(w, 0);
            w.arc_pending = false;
            i += circle_record(w, pts, i, n);
        } else {
            walk_point(w, pts[i], i == n - 1);
        }
        w.prev = pts[i];
        w.have_prev = true;
    }
    // An aborted walk leaves no run behind.
    w.run_open = false;
}

// ---------------------------------------------------------------- the box test

// The corners of a path's box in job coordinates (the same transform as
// its points), for the tests below.
struct JobCorners {
    bool boxed = false;  // the path has a box, and it is not empty
    DPoint at[4]{};

    explicit JobCorners(PointPool* path)
    {
        DRect box{};
        if (pool_query(path, POOLQ_BBOX, &box) != 0 || drect_is_empty(box)) return;
        boxed = true;
        int i = 0;
        for (const double x : {box.left, box.right})
            for (const double y : {box.bottom, box.top}) at[i++] = plot_job_point(x, y);
    }
};

// The converted path's box meets the segment (a path without a box is
// taken to).
bool path_meets_segment(const JobCorners& c)
{
    if (!c.boxed) return true;
    DRect job = drect_empty();
    for (const DPoint& p : c.at) drect_add(job, p.x, p.y);
    const DRect& s = plot_job().output.segment_rect;
    return job.left <= s.right && job.right >= s.left && job.bottom <= s.top && job.top >= s.bottom;
}

// Every point of the path lies inside the clip rectangle: the corners of
// its box do.
bool path_inside_clip(const JobCorners& c)
{
    if ((plot_job().desc.flags & PDF_NO_CLIPPING) || !c.boxed) return false;
    for (const DPoint& p : c.at)
        if (plot_clip_outcode(&p) != 0) return false;
    return true;
}

// The curve-run work block of a path being sent: the one kept from the
// previous path when it is free (a path sent from within another's
// sending gets one of its own), given back afterwards.
class KeptRunBuffer {
  public:
    KeptRunBuffer() : block_(kept_ ? kept_ : new (std::nothrow) CurveRunBuffer) { kept_ = nullptr; }
    ~KeptRunBuffer()
    {
        if (!kept_)
            kept_ = block_;
        else
            delete block_;
    }
    KeptRunBuffer(const KeptRunBuffer&) = delete;
    KeptRunBuffer& operator=(const KeptRunBuffer&) = delete;
    explicit operator bool() const { return block_ != nullptr; }
    CurveRunBuffer* operator->() const { return block_; }

  private:
    CurveRunBuffer* block_;
    static inline CurveRunBuffer* kept_ = nullptr;
};

DRect current_segment()
{
    DRect r{};
    plot_seg_rect(&r, plot_job().params.cur_column, plot_job().params.cur_row);
    return r;
}

}  // namespace

// ---------------------------------------------------------------- transform

bool plot_pump()
{
    PlotOutputState& o = plot_job().output;
    const int32_t before = o.pump_countdown--;
    if (before < 1 && !prn_job().active) {
        o.pump_countdown = PUMP_INTERVAL;
        xvt_app_process_pending_events();
    }
    return o.plot_abort != 0;
}


DPoint plot_job_point(double x, double y)
{
    return job_point(x, y);
}

DPoint plot_job_to_output(DPoint job)
{
    return job_to_output(job);
}

DPoint plot_output_point(double x, double y)
{
    return plot_job_to_output(plot_job_point(x, y));
}

void plot_arc_to_job(ArcInfo* arc)
{
    if (!arc) return;
    double start = arc->start_angle, end = arc->end_angle;
    if (mirrored()) {
        start = GEO_PI - start;
        end = GEO_PI - end;
        arc->direction = arc->direction ? 0 : 1;
    }
    if (plot_job().output.axis_swap) {
        start = GEO_HALF_PI - start;
        end = GEO_HALF_PI - end;
        arc->direction = arc->direction ? 0 : 1;
    }
    // Both angles move by the same turns, so a full circle stays one.
    const double shift = norm_angle(start) - start;
    arc->start_angle = start + shift;
    arc->end_angle = end + shift;
    const DPoint s = plot_job_point(arc->start_x, arc->start_y);
    const DPoint c = plot_job_point(arc->centre_x, arc->centre_y);
    const DPoint e = plot_job_point(arc->end_x, arc->end_y);
    arc->start_x = s.x, arc->start_y = s.y;
    arc->centre_x = c.x, arc->centre_y = c.y;
    arc->end_x = e.x, arc->end_y = e.y;
    if (scaling()) arc->radius /= std::fabs(plot_job().params.scale);
}

// ---------------------------------------------------------------- the context's callbacks

void plot_move_to(DocContext* ctx, const PathPoint* p)
{
    if (!p || plot_pump()) return;
    PlotOutputState& o = plot_job().output;
    const DPoint job = job_point(p->x, p->y);
    const int code = (plot_job().desc.flags & PDF_NO_CLIPPING) ? 0 : plot_clip_outcode(&job);
    if (code == 0) {
        const DPoint out = job_to_output(job);
        drv_move_to(ctx, out);
        if (dc_wanted(ctx)) dc_sink(ctx, out, p->code);
    }
    // The next draw starts from here whether or not the move was sent.
    o.last_outcode = code;
    o.position = job;
}

namespace {

// plot_draw_to for a line with an end outside the clip rectangle or on a
// plotter without clipping.
[[gnu::noinline]] void draw_clipped(DocContext* ctx, const PathPoint* p, DPoint job)
{
    PlotOutputState& o = plot_job().output;
    if (plot_job().desc.flags & PDF_NO_CLIPPING) {
        const DPoint out = job_to_output(job);
        drv_draw_to(ctx, out);
        if (kind_has(ctx, OUT_DEVICE)) dc_sink(ctx, out, p->code);
        o.last_outcode = 0;
        o.position = job;
        return;
    }
    DPoint entry{}, exit{};
    const int r = plot_clip_line(&job, &entry, &exit);
    if (r == CLIP_BOTH_OUT || r == CLIP_START_OUT) {
        const DPoint out = job_to_output(entry);
        drv_move_to(ctx, out);
        if (kind_has(ctx, OUT_DEVICE)) dc_sink(ctx, out, PT_MOVE);
    }
    if (r != CLIP_NONE) {
        const bool end_clipped = r == CLIP_BOTH_OUT || r == CLIP_END_OUT;
        if (end_clipped) plot_job().params.clipped_draw = 1;
        const DPoint out = job_to_output(exit);
        drv_draw_to(ctx, out);
        if (dc_wanted(ctx)) dc_sink(ctx, out, p->code);
        plot_job().params.clipped_draw = 0;
        if (end_clipped && (plot_job().desc.flags & PDF_PEN_UP_CLIPPED)) pen_up();
    }
    o.position = job;
}

[[gnu::always_inline]] inline void draw_to(DocContext* ctx, const PathPoint* p)
{
    if (!p || plot_pump()) return;
    PlotOutputState& o = plot_job().output;
    const DPoint job = job_point(p->x, p->y);
    if (!(plot_job().desc.flags & PDF_NO_CLIPPING) && g_path_inside && o.last_outcode == 0) {
        // A line with both ends inside, as plot_clip_line would pass it.
        const DPoint out = job_to_output(job);
        drv_draw_to(ctx, out);
        if (dc_wanted(ctx)) dc_sink(ctx, out, p->code);
        plot_job().params.clipped_draw = 0;
        o.position = job;
        return;
    }
    draw_clipped(ctx, p, job);
}

}  // namespace

void plot_draw_to(DocContext* ctx, const PathPoint* p)
{
    draw_to(ctx, p);
}

void plot_draw_run_each(DocContext* ctx, const DrvDrawRun* run)
{
    if (!run) return;
    PlotJob& job = plot_job();
    // The position and point code of each point are set as draw_to sets them.
    for (int32_t k = 0; k < run->count && !job.output.plot_abort; ++k) {
        job.params.point_code = run->codes[k];
        DPoint out = run->points[k];
        if (job.hooks.drv_draw) job.hooks.drv_draw(ctx, &out);
        job.output.position = run->job[k];
    }
}

namespace {

// The flattening tolerance of arcs that a writer cannot draw: the job's
// curve tolerance (the description's quality factor by the quality level).
double arc_tolerance()
{
    const double t = plot_job().output.curve_tolerance;
    if (t > 0) return t;
    const double plot = draw_plot_tolerance();
    return plot > 0 ? plot : 0.1;
}

// The arc as lines through the context's draw_to, flattened by the
// geometry kernel at the job's tolerance; false when it could not be
// flattened.
bool draw_flattened_arc(DocContext* ctx, const PathPoint p[3])
{
    PointPool* arc = pool_new(3);
    if (!arc) return false;
    const PathPoint from{PT_MOVE, p[0].x, p[0].y};
    pool_append_point(arc, &from);
    pool_append_point(arc, &p[1]);
    pool_append_point(arc, &p[2]);
    FlattenParams req{};
    req.flags = FLAT_ARCS;
    req.source = arc;
    req.arc_code = PT_ARC_END;
    req.arc_res = arc_tolerance();
    PointPool* flat = pool_flatten(&req);
    pool_free(arc);
    if (!flat) return false;
    const int n = pool_query(flat, POOLQ_COUNT, nullptr);
    const PathPoint* pts = pool_points(flat);
    // The last point is the arc's own end, with its code.
    for (int i = 1; pts && i < n - 1 && !plot_job().output.plot_abort; ++i) ctx->draw.draw_to(ctx, &pts[i]);
    pool_free(flat);
    if (!plot_job().output.plot_abort) ctx->draw.draw_to(ctx, &p[2]);
    return true;
}

}  // namespace

int plot_arc_to(DocContext* ctx, const PathPoint* start, const PathPoint* through, const PathPoint* end)
{
    if (!start || !through || !end) return 0;
    const PathPoint p[3] = {*start, *through, *end};
    ArcInfo arc{};
    const bool fits = geo_arc_3points(p, &arc) == 0;
    if (fits && plot_job().hooks.drv_arc) {
        plot_job().hooks.drv_arc(ctx, &arc);
        return 0;
    }
    if (!ctx || !ctx->draw.draw_to) return 0;
    // A writer without arcs receives the arc as lines, whatever its
    // capability word let through.
    if (fits && draw_flattened_arc(ctx, p)) return 0;
    ctx->draw.draw_to(ctx, end);
    return 0;
}

// ---------------------------------------------------------------- sending

namespace {

// Tells the writer that a path begins (it names the path while the hook
// runs).
void path_begins(DocContext* ctx, PointPool* path)
{
    if (!plot_job().hooks.drv_phase) return;
    plot_job().params.current_path = path;
    plot_job().hooks.drv_phase(ctx, DRV_PHASE_PATH_BEGIN);
}

// Walks a path that begins and meets the segment, inside the clip or not,
// lifts the pen and tells the writer that the path ended.
void walk_to_path_end(DocContext* ctx, double* work, PointPool* path, bool inside)
{
    PathWalk w;
    w.ctx = ctx;
    w.work = work;
    const bool outer = g_path_inside;
    g_path_inside = inside;
    walk_path(w, path);
    g_path_inside = outer;
    pen_up();
    if (plot_job().hooks.drv_phase) {
        plot_job().params.current_path = path;
        plot_job().hooks.drv_phase(ctx, DRV_PHASE_PATH_END);
    }
    plot_job().params.current_path = nullptr;
}

// Sends a path whose points need no flattening, left where it is (the
// sending reads it only); false when it was not sent.
bool send_plain_path(PointPool* path)
{
    DocContext* ctx = plot_job().params.job_ctx;
    KeptRunBuffer buffer;
    if (!ctx || !buffer) return false;
    path_begins(ctx, path);
    const JobCorners corners(path);
    if (!path_meets_segment(corners)) {
        plot_job().params.current_path = nullptr;
        return false;
    }
    walk_to_path_end(ctx, buffer->work, path, path_inside_clip(corners));
    return true;
}

// No spline, arc, circle or bezier point: the flattening would hand the
// path back as it is.
bool needs_no_flattening(PointPool* path)
{
    return !pool_query(path, POOLQ_SPLINE, nullptr) && !pool_query(path, POOLQ_ARC, nullptr) &&
           !pool_query(path, POOLQ_CIRCLE, nullptr) && !pool_query(path, POOLQ_BEZIER, nullptr);
}

}  // namespace

PointPool* plot_send_path(PointPool* path)
{
    if (!path) return nullptr;
    DocContext* ctx = plot_job().params.job_ctx;
    // Left uncleared here: walk_path clears it before the first curve run.
    KeptRunBuffer buffer;
    if (!ctx || !buffer) {
        pool_free(path);
        return nullptr;
    }
    path_begins(ctx, path);
    const int32_t caps = int32_t(plot_job().params.caps);
    PointPool* converted = draw_flatten_pool(ctx, path, 0, &caps);
    if (!converted) {
        // The conversion left the path as it was.
        plot_job().params.current_path = nullptr;
        pool_free(path);
        return nullptr;
    }
    if (!path_meets_segment(JobCorners(converted))) {
        plot_job().params.current_path = nullptr;
        pool_free(converted);
        return nullptr;
    }
    walk_to_path_end(ctx, buffer->work, converted, false);
    return converted;
}

namespace {

// Sends a copy of the layer's path i; the sent (flattened) copy takes the
// path's place.
void send_copy(PathLayer* layer, int i, PointPool* path)
{
    PointPool* copy = path ? pool_clone(path) : nullptr;
    PointPool* sent = copy ? plot_send_path(copy) : nullptr;
    if (sent) {
        pool_set_level(sent, path->level);
        pool_set_user(sent, path->user);
        layr_set_pool(layer, i, &sent);
        pool_free(path);
    }
}

}  // namespace

int plot_send_layer(PathLayer* layer, int progress_units)
{
    if (!layer) return 0;
    PlotOutputState& o = plot_job().output;
    if (!o.command_job) o.segment_rect = plot_job().params.no_segmentation ? o.job_rect : current_segment();
    if (layr_test_flags(layer, LAYRF_AUX_BOX)) o.clip_rect = layer->aux_box;

    const int n = layr_query(layer, LAYRQ_POOLS, nullptr);
    int shown = 0;
    for (int i = 0; i < n && !o.plot_abort; ++i) {
        PointPool* path = nullptr;
        layr_get_pool(layer, i, &path);
        if (path && needs_no_flattening(path)) {
            // Sending reads such a path only: it goes as it stands.
            send_plain_path(path);
        } else {
            // The path is sent as a copy: what was not sent stays as it was.
            send_copy(layer, i, path);
        }
        const int q = int(long(progress_units) * (i + 1) / n);
        for (; shown < q; ++shown) plot_progress_step();
    }
    o.segment_rect = o.clip_rect = current_segment();
    return 0;
}

// ---------------------------------------------------------------- relative steps, area, INIT file

int16_t plot_rel_delta(const DPoint* point, DPoint* step)
{
    if (!point || !step) return 0;
    const PlotOutputState& o = plot_job().output;
    const PlotterDesc& d = plot_job().desc;
    const double res = d.resolution;
    const double vx = (point->x + d.plot_offset_x) * res - o.rel_base_x;
    const double vy = (point->y + d.plot_offset_y) * res - o.rel_base_y;
    // Cut towards zero to the quantum (a rounding error short of a whole
    // quantum counts as that quantum).
    const double q = o.rel_quantum > 0 ? o.rel_quantum : 1.0;
    double sx, sy;
    if (q == 1.0) {
        sx = drv_trunc(vx);
        sy = drv_trunc(vy);
    } else {
        sx = drv_trunc(vx / q) * q;
        sy = drv_trunc(vy / q) * q;
    }
    step->x = sx;
    step->y = sy;
    return (sx != 0 || sy != 0) ? 1 : 0;
}

void plot_rel_advance(const DPoint* step)
{
    if (!step) return;
    plot_job().output.rel_base_x += step->x;
    plot_job().output.rel_base_y += step->y;
}

int16_t plot_area_sanitize(DRect* area)
{
    if (!area) return 0;
    constexpr double MIN_SIDE = 10.0;
    int16_t kept = 1;
    if (!(area->right - area->left >= MIN_SIDE)) {
        area->left = 0;
        area->right = plot_job().settings.width;
        kept = 0;
    }
    if (!(area->top - area->bottom >= MIN_SIDE)) {
        area->bottom = 0;
        area->top = plot_job().settings.height;
        kept = 0;
    }
    return kept;
}

int plot_send_initfile(PortChannel* ch, const FILE_SPEC* spec)
{
    char path[XVT_PATH_MAX + SZ_FNAME + 2] = "";
    FILE* f = nullptr;
    if (spec && xvt_fsys_convert_fspec_to_str(spec, path, sizeof path)) f = os_fopen(path, "rb");
    if (!f) {
        dlg_message("%s", "Kann Init-Datei nicht senden !");
        return 0;
    }
    int ok = 1;
    for (int c; ok && (c = std::fgetc(f)) != EOF;) {
        const char byte = char(c);
        if (!plot_job().hooks.drv_send || plot_job().hooks.drv_send(ch, &byte, 1) <= 0) ok = 0;
    }
    std::fclose(f);
    return ok;
}
