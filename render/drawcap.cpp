// The point capture of the render stage: an object's outline recorded into
// a buffer of at most DRAW_CAPTURE_MAX points (text on a path, shape fits).
#include "render/draw.h"

#include "geometry/spline.h"

#include <cmath>
#include <cstdlib>

static OutlineJob* g_active = nullptr;

OutlineJob* draw_capture_active()
{
    return g_active;
}

// The capture's point sink (move_to and draw_to): keeps the first
// DRAW_CAPTURE_MAX points; without a buffer points are dropped.
static void draw_capture_point(DocContext*, const PathPoint* p)
{
    OutlineJob* job = g_active;
    if (!job || !p || !job->capture.points) return;
    OutlineCapture& cap = job->capture;
    if (cap.count < DRAW_CAPTURE_MAX) cap.points[cap.count++] = *p;
}

// The capture's spline_out: each segment sampled at a quarter of its
// length (below 0.96 of it) with points of kind 5, then its end as kind 2.
static int draw_capture_spline(DocContext* ctx, int first, int last, int closed, int, double* work)
{
    if (!ctx || !work) return -1;
    if (last - first < 2) {
        if (last >= 0 && last < SPLINE_MAX_KNOTS) {
            const PathPoint p{PT_LINE, work[SPLINE_X + last], work[SPLINE_Y + last]};
            if (ctx->draw.draw_to) ctx->draw.draw_to(ctx, &p);
        }
        return 0;
    }
    const int end = spline_coeffs(first, last, closed, work);
    if (end < 0) return end;
    for (int i = first; i < end; ++i) {
        const double len = work[SPLINE_H + i];
        const double step = len / 4.0;
        for (int k = 1; step > 0 && k * step < 0.96 * len; ++k) {
            const double t = k * step;
            const PathPoint p{PT_SPLINE, spline_x(work, i, t), spline_y(work, i, t)};
            if (ctx->draw.draw_to) ctx->draw.draw_to(ctx, &p);
        }
        const PathPoint knot{PT_LINE, work[SPLINE_X + i + 1], work[SPLINE_Y + i + 1]};
        if (ctx->draw.draw_to) ctx->draw.draw_to(ctx, &knot);
    }
    return 0;
}

int draw_capture_begin(DocContext* ctx, DocObject* obj, OutlineJob* job)
{
    if (!ctx || !job) return -1;
    g_active = job;
    OutlineCapture& cap = job->capture;
    cap.move_to = ctx->draw.move_to;
    cap.draw_to = ctx->draw.draw_to;
    cap.spline_out = ctx->draw.spline_out;
    cap.fine_curves = ctx->view_flags & VIEW_SMOOTH;
    ctx->draw.move_to = draw_capture_point;
    ctx->draw.draw_to = draw_capture_point;
    ctx->draw.spline_out = draw_capture_spline;
    ctx->view_flags |= VIEW_SMOOTH;
    cap.count = 0;
    job->flags |= OJF_NO_VIEWCACHE | OJF_NO_AFTER_PATH;
    job->capture_object = obj;
    cap.points = static_cast<PathPoint*>(std::calloc(DRAW_CAPTURE_MAX + 1, sizeof(PathPoint)));
    return cap.points ? 0 : -1;
}

int draw_capture_end(DocContext* ctx, DocObject*, OutlineJob* job, int close)
{
    if (!ctx || !job) return -1;
    OutlineCapture& cap = job->capture;
    ctx->draw.move_to = cap.move_to;
    ctx->draw.draw_to = cap.draw_to;
    ctx->draw.spline_out = cap.spline_out;
    ctx->view_flags = (ctx->view_flags & ~uint32_t(VIEW_SMOOTH)) | cap.fine_curves;
    if (close && cap.points && cap.count > 0) {
        const PathPoint first = cap.points[0];
        const PathPoint last = cap.points[cap.count - 1];
        if (std::fabs(first.x - last.x) > 0.001 || std::fabs(first.y - last.y) > 0.001) {
            if (cap.count < DRAW_CAPTURE_MAX)
                cap.points[cap.count++] = first;
            else
                cap.points[cap.count - 1] = first;
        }
    }
    return 0;
}

int draw_capture_free(DocContext*, DocObject*, OutlineJob* job)
{
    if (job) {
        std::free(job->capture.points);
        job->capture.points = nullptr;
        job->capture.count = 0;
    }
    if (!job || g_active == job) g_active = nullptr;
    return 0;
}
