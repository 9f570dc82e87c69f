// Not built yet: the path sending, moves, draws and arcs of a plot job.
// Until they are, nothing reaches a driver. The point transform is built:
// the curve-run passer needs it.
#include "plot/plotsend.h"

#include "core/pending.h"
#include "plot/plot.h"

#include <utility>

int plot_send_layer(PathLayer*, int)
{
    PENDING_COMPONENT("plotsend");
    return 0;
}

void plot_move_to(DocContext*, const PathPoint*)
{
    PENDING_COMPONENT("plotsend");
}

void plot_draw_to(DocContext*, const PathPoint*)
{
    PENDING_COMPONENT("plotsend");
}

int plot_arc_to(DocContext*, const PathPoint*, const PathPoint*, const PathPoint*)
{
    PENDING_COMPONENT("plotsend");
    return 0;
}

DPoint plot_output_point(double x, double y)
{
    const PlotOutputState& o = plot_output;
    const bool scaled = (plot_params.flags & PPF_SCALED) && plot_params.scale != 0.0;
    if ((o.mirror != 0) != (o.axis_swap != 0)) x = (scaled ? plot_params.mirror_width : plot_params.job_width) - x;
    if (scaled) {
        x /= plot_params.scale;
        y /= plot_params.scale;
    }
    if (o.axis_swap) std::swap(x, y);
    x += o.copy_offset_x;
    y += o.copy_offset_y;
    return DPoint{y - o.segment_rect.bottom + o.output_offset_y, x - o.segment_rect.left + o.output_offset_x};
}
