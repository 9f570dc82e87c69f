// The HPGL export writers: the ExportDriver callbacks turning the export
// collector's points into HPGL pen moves, one command a line of the export
// line sink; the arc variant sends the collector's arcs as AA commands.
#include "exchange/expfile.h"
#include "exchange/expvec.h"
#include "exchange/expwriters.h"
#include "plot/driver.h"
#include "render/out.h"

namespace {

constexpr double HPGL_UNITS_PER_MM = 40;
constexpr double DEGREES_PER_RADIAN = 57.2957795131;

// The HPGL pen: an arc is drawn only with the pen down.
bool g_pen_down = false;

void hpgl_move_to(DocContext*, void* u, const PathPoint* p)
{
    if (exp_state.aborted) return;
    const ExportUser* user = exp_user_of(u);
    exp_send_format("PU %.2f,%.2f;", p->x * user->scale_x, p->y * user->scale_y);
    g_pen_down = false;
}

void hpgl_line_to(DocContext*, void* u, const PathPoint* p)
{
    if (exp_state.aborted) return;
    const ExportUser* user = exp_user_of(u);
    exp_progress_step();
    exp_send_format("PD %.2f,%.2f;", p->x * user->scale_x, p->y * user->scale_y);
    g_pen_down = true;
}

void hpgl_arc(DocContext*, void* u, const ArcInfo* a)
{
    if (exp_state.aborted) return;
    const ExportUser* user = exp_user_of(u);
    exp_progress_show(exp_state.done);
    // AA draws with the pen as it is: an arc right after a move would be
    // lost with the pen up.
    if (!g_pen_down) exp_send_line("PD;");
    g_pen_down = true;
    exp_send_format("AA%.2lf,%.2lf,%.2lf;", a->centre_x * user->scale_x, a->centre_y * user->scale_y,
                    exp_arc_sweep(a) * DEGREES_PER_RADIAN);
}

void setup_lines(ExportDriver* d)
{
    d->move_to = hpgl_move_to;
    d->line_to = hpgl_line_to;
}

void setup_arcs(ExportDriver* d)
{
    setup_lines(d);
    d->arc = hpgl_arc;
}

void reset()
{
    g_pen_down = false;
}

// The HPGL writers differ only in how splines reach them.
constexpr ExportWriter hpgl_writer(FlattenParams flatten, void (*setup)(ExportDriver* d))
{
    return {
        .mode = EXP_MODE_OTHER,
        .units_per_mm = HPGL_UNITS_PER_MM,
        .flatten = flatten,
        .setup = setup,
        .reset = reset,
        .finish = nullptr,
        .header = EXP_STR_HPGL_HEADER,
        .trailer = EXP_STR_HPGL_TRAILER,
        .sink = exp_line_sink,
        .settings = nullptr,
    };
}

}  // namespace

// Splines as lines at a resolution of 1 mm.
const ExportWriter exp_hpgl_writer = hpgl_writer(exp_flattening(FLAT_SPLINES, 0, 0, 0, 1.0), setup_lines);

// Splines as three-point arcs, sent as AA commands.
const ExportWriter exp_hpgl_arc_writer =
    hpgl_writer(exp_flattening(FLAT_SPLINES | FLAT_SPLINE_ARCS, 2, 0, 0, 0), setup_arcs);
