#include "plot/segments.h"

#include "core/dlg.h"
#include "plot/plot.h"
#include "plot/plotdef.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// One direction of the tiling: the total the copies need, where they may
// go and how many tiles that makes.
struct Axis {
    double total;      // W or H: all copies with their distances
    double available;  // A or B: the room of the first tile
    int count;         // columns or rows
};

// Tiles needed for `needed` millimetres when the first tile holds
// `available` and every further one `pitch`. A count beyond any valid
// tiling (also for a media without length) is PLOT_MAX_SEGMENTS + 1.
int tiles(double needed, double available, double pitch)
{
    if (needed <= available) return 1;
    const double more = std::ceil((needed - available) / pitch);
    if (!(pitch > 0) || !std::isfinite(more) || more >= PLOT_MAX_SEGMENTS) return PLOT_MAX_SEGMENTS + 1;
    return int(more) + 1;
}

// One tile more when the last one's overlap leaves the end uncovered.
int with_overlap(const Axis& a, double position, double offset, double overlap)
{
    if (overlap == 0 || a.count <= 1 || a.count > PLOT_MAX_SEGMENTS) return a.count;
    const double covered = a.count * a.available - (a.count - 1) * overlap - offset;
    return a.total + position + offset > covered ? a.count + 1 : a.count;
}

// What one direction of the job brings to its tiling.
struct AxisJob {
    int32_t copies;
    double copy, distance;  // one copy's size, the distance between copies
    bool endless;           // no tiling: the first tile takes the job
    double position, usable, media, offset, overlap;
};

Axis axis_of(const AxisJob& j)
{
    Axis a{};
    a.total = j.copies * j.copy + (j.copies - 1) * j.distance;
    a.available = j.endless ? a.total + j.position : j.usable;
    a.count = tiles(a.total + j.position, a.available, j.media);
    a.count = with_overlap(a, j.position, j.offset, j.overlap);
    return a;
}

Axis axis_x(double copy_width)
{
    const PlotOutputState& o = plot_job().output;
    const PlotParams& p = plot_job().params;
    return axis_of({o.copies_x, copy_width, plot_job().copydist_x,
                    (plot_job().desc.flags & PDF_NO_TILING_X) || p.no_segmentation, o.job_pos_x, p.usable_width,
                    o.plot_area.right - o.plot_area.left, plot_job().settings.x_offset, plot_job().segoverlap_x});
}

Axis axis_y(double copy_height)
{
    const PlotOutputState& o = plot_job().output;
    const PlotParams& p = plot_job().params;
    return axis_of({o.copies_y, copy_height, plot_job().copydist_y, (plot_job().desc.flags & PDF_NO_TILING_Y) != 0,
                    o.job_pos_y, p.usable_height, o.plot_area.top - o.plot_area.bottom, plot_job().settings.y_offset,
                    plot_job().segoverlap_y});
}

void free_selection()
{
    delete[] plot_job().output.seg_select;
    plot_job().output.seg_select = nullptr;
}

// The rectangles of every tile: the first tile of a row or column starts
// at the job position, the others follow at the pitch less the overlap;
// all are cut to the job.
void fill_table(const Axis& x, const Axis& y)
{
    const PlotOutputState& o = plot_job().output;
    PlotParams& p = plot_job().params;
    const double px = x.available + plot_job().settings.x_offset, py = y.available + plot_job().settings.y_offset;
    const double lead_x = o.job_pos_x + plot_job().settings.x_offset,
                 lead_y = o.job_pos_y + plot_job().settings.y_offset;
    for (int r = 0; r < y.count; ++r)
        for (int c = 0; c < x.count; ++c) {
            DRect s{};
            s.left = c * px - c * plot_job().segoverlap_x - (c > 0 ? lead_x : 0);
            s.right = s.left + px - (c == 0 ? lead_x : 0);
            s.bottom = r * py - r * plot_job().segoverlap_y - (r > 0 ? lead_y : 0);
            s.top = s.bottom + py - (r == 0 ? lead_y : 0);
            s.left = std::max(s.left, 0.0);
            s.right = std::min(s.right, x.total);
            s.bottom = std::max(s.bottom, 0.0);
            s.top = std::min(s.top, y.total);
            p.seg_table[c + r * x.count] = s;
        }
}

// A new selection array for the tiling when it changed, keeping the
// entries of the columns and rows both tilings have.
void follow_selection(int columns, int rows)
{
    PlotParams& p = plot_job().params;
    PlotOutputState& o = plot_job().output;
    if (o.seg_select && columns == p.prev_columns && rows == p.prev_rows) return;
    int16_t* fresh = new (std::nothrow) int16_t[size_t(columns) * size_t(rows)]();
    if (fresh && o.seg_select) {
        for (int r = 0; r < std::min(rows, p.prev_rows); ++r)
            for (int c = 0; c < std::min(columns, p.prev_columns); ++c)
                fresh[c + r * columns] = o.seg_select[c + r * p.prev_columns];
    }
    free_selection();
    o.seg_select = fresh;
    if (!fresh) dlg_message("plotter:calc_segments> not enough memory for the segment selection !");
}

}  // namespace

int calc_segments(DocContext*, int build)
{
    PlotParams& p = plot_job().params;
    const PlotOutputState& o = plot_job().output;
    const DRect& m = p.margin_box;
    p.copy_width = (o.axis_swap ? p.job_height : p.job_width) + m.left + m.right;
    p.copy_height = (o.axis_swap ? p.job_width : p.job_height) + m.bottom + m.top;
    p.usable_width = o.plot_area.right - o.plot_area.left - plot_job().settings.x_offset;
    p.usable_height = o.plot_area.top - o.plot_area.bottom - plot_job().settings.y_offset;
    const Axis x = axis_x(p.copy_width);
    const Axis y = axis_y(p.copy_height);
    p.seg_columns = x.count;
    p.seg_rows = y.count;
    if (!build) return 1;

    if (x.count > PLOT_MAX_SEGMENTS || y.count > PLOT_MAX_SEGMENTS) {
        plot_seg_free();
        free_selection();
        return 0;
    }
    if (!plot_seg_alloc(x.count * y.count)) {
        dlg_message("plotter:calc_segments> not enough memory for seg-rect-array !");
        return 0;
    }
    fill_table(x, y);
    follow_selection(x.count, y.count);
    p.prev_columns = x.count;
    p.prev_rows = y.count;
    return 1;
}
