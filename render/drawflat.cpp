// The conversion of collected paths for an output: which curves are
// flattened, how finely, and which stay for a driver that draws them.
#include "render/draw.h"

#include "core/settings.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "render/outservice.h"

namespace {

// Bits of a capability word (the flattening flags it stands for).
constexpr int32_t CAP_SPLINES = 0x4;
constexpr int32_t CAP_SPLINE_ARCS = 0x8;
constexpr int32_t CAP_ARCS = 0x40;

// Codes of generated points: sampled points, arcs sampled in fixed angle
// steps (a run the driver smooths), sampled circles (a closed run).
constexpr int32_t CODE_SAMPLE = 3;
constexpr int32_t CODE_SAMPLE_RUN = 5;
constexpr int32_t CODE_CIRCLE = 4;

// The radius window of the arcs a driver draws itself: arcs outside it are
// flattened (the kernel takes the window only together with FLAT_ARCS).
bool arc_window(FlattenParams& r)
{
    const OutPlotCurves curves = out_plot_curves();
    const double max = curves.max_arc_radius, min = curves.min_arc_radius;
    if (!(max > 0) && !(min > 0)) return false;
    r.flags |= FLAT_ARC_RANGE | FLAT_ARCS;
    r.max_arc_radius = max;
    r.min_arc_radius = min;
    return true;
}

void with_caps(FlattenParams& r, int32_t caps, bool plot)
{
    r.flags = uint32_t(caps) | FLAT_CONSUME;
    if (caps & CAP_SPLINES) {
        r.spline_res = draw_curve_tolerance;
        r.spline_code = CODE_SAMPLE;
    }
    if (caps & CAP_ARCS) {
        r.arc_res = draw_curve_tolerance;
        r.arc_code = CODE_SAMPLE;
    }
    if (plot) {
        r.spline_res = r.arc_res = draw_plot_tolerance();
        if (caps & CAP_SPLINE_ARCS) {
            r.spline_steps = 2;
            if (arc_window(r)) r.arc_code = CODE_SAMPLE;
        }
    }
}

void without_caps(FlattenParams& r, bool force)
{
    const OutPlotCurves curves = out_plot_curves();
    const bool splines = !curves.splines || force;
    if (splines) {
        r.flags |= FLAT_SPLINES;
        r.spline_code = CODE_SAMPLE;
    }
    if (!curves.arcs || force) {
        r.flags |= FLAT_ARCS;
        if (splines) {
            r.arc_res = draw_curve_tolerance;
            r.arc_code = CODE_SAMPLE;
        } else {
            r.flags |= FLAT_ARC_FIXED;
            r.arc_code = CODE_SAMPLE_RUN;
        }
    } else {
        r.flags |= FLAT_SPLINE_ARCS;
        r.spline_steps = 2;
        if (arc_window(r)) {
            r.arc_res = draw_curve_tolerance;
            r.arc_code = CODE_SAMPLE;
        }
    }
}

}  // namespace

double draw_plot_tolerance()
{
    return out_plot_curves().tolerance;
}

PointPool* draw_flatten_pool(DocContext* ctx, PointPool* pool, int16_t force, const int32_t* caps)
{
    if (!pool) return nullptr;
    // A path without curves stays as it is, as pool_flatten would leave it.
    if (!(pool->flags & (POOLF_BBOX_STALE | POOLF_CURVES))) return pool;
    FlattenParams r{};
    r.source = pool;
    r.flags = FLAT_CONSUME;
    r.spline_code = CODE_SAMPLE;
    const uint32_t kind = ctx ? ctx->output_kind : 0;
    const bool plot = (kind & OUT_PLOTTER) != 0;
    if (plot) {
        r.spline_res = draw_plot_tolerance();
    } else if (kind & OUT_SCREEN) {
        r.spline_steps = int32_t(draw_curve_tolerance);
        r.flags |= FLAT_SPLINE_FIXED;
    }
    if (caps)
        with_caps(r, *caps, plot);
    else
        without_caps(r, force != 0);
    r.flags |= FLAT_CIRCLES;
    r.circle_code = CODE_CIRCLE;
    r.circle_points = 0;
    r.circle_res = 0.4;
    return pool_flatten(&r);
}

int draw_flatten_paths(DocContext* ctx, DocObject*, OutlineContainer* c, int16_t force, const int32_t* caps)
{
    if (!c) return -10;
    cnta_each_pool(c, [&](PointPool* pool, const PoolPlace& at) {
        PointPool* flat = draw_flatten_pool(ctx, pool, force, caps);
        // A new pool came from a source that the flattening freed.
        if (flat && flat != pool) layr_set_pool(at.layer, at.pool_index, &flat);
    });
    return 0;
}
