// The DXF export writer: the ExportDriver callbacks turning the export
// collector's points, arcs and circles into DXF entities (POLYLINE with
// VERTEX and bulges, CIRCLE), and its setting "DXF_CALC_CIRC". Every text
// is one line of the export line sink.
#include "core/ini.h"
#include "exchange/expfile.h"
#include "exchange/expvec.h"
#include "exchange/expwriters.h"
#include "geometry/plane.h"
#include "plot/driver.h"
#include "render/out.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// Turns path callbacks into DXF entities, sent as alternating lines of group code and value. The
// callbacks share one scaled pen position and one open-polyline flag. A move only records the
// position, the first line or arc after it opens a POLYLINE there, and the next move, the next
// circle or dxf_finish ends it with SEQEND. The finish must come before the trailer is sent, or
// the last polyline would still be open there.
constexpr double SAME_POINT = 0.001;  // output units, both axes

struct DxfState {
    bool polyline_open;
    double last_x, last_y;  // scaled
};
DxfState g_dxf{};

bool same_as_last(double x, double y)
{
    return std::fabs(x - g_dxf.last_x) < SAME_POINT && std::fabs(y - g_dxf.last_y) < SAME_POINT;
}

// ------------------------------------------------------------------- DXF

void dxf_vertex(double x, double y)
{
    for (const char* s : {"  0", "VERTEX", "  8", "0", " 10"}) exp_send_line(s);
    exp_send_format("%.10g", x);
    exp_send_line(" 20");
    exp_send_format("%.10g", y);
}

void dxf_start_polyline()
{
    // Group 66 = 1 announces that vertices follow, and 70 = 0 marks the polyline as not closed, so
    // a closed outline has to repeat its first point.
    for (const char* s : {"  0", "POLYLINE", "  8", "0", " 66", "1", " 70", "0"}) exp_send_line(s);
    dxf_vertex(g_dxf.last_x, g_dxf.last_y);
    g_dxf.polyline_open = true;
}

void dxf_end_polyline()
{
    if (!g_dxf.polyline_open) return;
    exp_send_line("  0");
    exp_send_line("SEQEND");
    g_dxf.polyline_open = false;
}

void dxf_move_to(DocContext*, void* u, const PathPoint* p)
{
    if (exp_state.aborted) return;
    const ExportUser* user = exp_user_of(u);
    dxf_end_polyline();
    g_dxf.last_x = p->x * user->scale_x;
    g_dxf.last_y = p->y * user->scale_y;
}

void dxf_line_to(DocContext*, void* u, const PathPoint* p)
{
    if (exp_state.aborted) return;
    const ExportUser* user = exp_user_of(u);
    exp_progress_step();
    const double x = p->x * user->scale_x, y = p->y * user->scale_y;
    // The last point moves only when a vertex is written, so tiny steps add up: at x offsets
    // 0.0004 and 0.0008 nothing is sent, at 0.0012 a vertex is.
    if (same_as_last(x, y)) return;
    if (!g_dxf.polyline_open) dxf_start_polyline();
    g_dxf.last_x = x;
    g_dxf.last_y = y;
    dxf_vertex(x, y);
}

void dxf_arc(DocContext*, void* u, const ArcInfo* a)
{
    if (exp_state.aborted) return;
    const ExportUser* user = exp_user_of(u);
    exp_progress_show(exp_state.done);
    const double sweep = exp_arc_sweep(a);
    const double x = a->end_x * user->scale_x, y = a->end_y * user->scale_y;
    if (same_as_last(x, y)) return;
    if (!g_dxf.polyline_open) dxf_start_polyline();
    g_dxf.last_x = x;
    g_dxf.last_y = y;
    // The bulge belongs to the vertex where the arc starts, so it goes out after that vertex and
    // before the VERTEX of the end point. It is the tangent of a quarter of the sweep: a half
    // circle gives tan(pi/4) = 1, a quarter circle about 0.414, and a negative sweep a negative
    // bulge.
    exp_send_line(" 42");
    exp_send_format("%.10g", std::tan(sweep / 4));
    dxf_vertex(x, y);
}

void dxf_circle(DocContext*, void* u, const ArcInfo* a)
{
    if (exp_state.aborted) return;
    const ExportUser* user = exp_user_of(u);
    exp_progress_show(exp_state.done);
    // A circle is an entity of its own and may not stand among the vertices of a polyline.
    dxf_end_polyline();
    g_dxf.last_x = a->end_x * user->scale_x;
    g_dxf.last_y = a->end_y * user->scale_y;
    for (const char* s : {"  0", "CIRCLE", "  8", "0", " 10"}) exp_send_line(s);
    exp_send_format("%.10g", a->centre_x * user->scale_x);
    exp_send_line(" 20");
    exp_send_format("%.10g", a->centre_y * user->scale_y);
    exp_send_line(" 40");
    exp_send_format("%.10g", a->radius * user->scale_x);
}

}  // namespace

void dxf_finish()
{
    if (exp_state.aborted) return;
    dxf_end_polyline();
}

namespace {

void setup(ExportDriver* d)
{
    // Changes the driver's own copy of the flattening, which exp_driver_setup fills before this
    // call; the constant writer record keeps its flags.
    if (exp_dxf_calc_circ) d->flatten.flags |= FLAT_FIND_CIRCLES;
    d->move_to = dxf_move_to;
    d->line_to = dxf_line_to;
    d->arc = dxf_arc;
    d->circle = dxf_circle;
}

// Forgets an open polyline.
void reset()
{
    // Needed after a cancelled export, where dxf_finish returns early and leaves the flag set: the
    // next export would otherwise begin with a stray SEQEND.
    g_dxf = DxfState{};
}

// Missing, the setting keeps the value it has.
const IniKey dxf_keys[] = {
    ini_int("DXF_CALC_CIRC", &exp_dxf_calc_circ, 0, INI_READ_ONLY | INI_KEEP),
};
const IniTable dxf_table = ini_table(dxf_keys);

}  // namespace

// Splines as three-point arcs, arcs and circles as bulges and circles.
const ExportWriter exp_dxf_writer = {
    .mode = EXP_MODE_OTHER,
    .units_per_mm = 1.0,
    .flatten = exp_flattening(FLAT_SPLINES | FLAT_SPLINE_ARCS, 2, 3, 3, 0),
    .setup = setup,
    .reset = reset,
    .finish = dxf_finish,
    .header = EXP_STR_DXF_HEADER,
    .trailer = EXP_STR_DXF_TRAILER,
    .sink = exp_line_sink,
    .settings = &dxf_table,
};
