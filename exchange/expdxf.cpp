// The DXF and HPGL export writers: the ExportDriver callbacks turning the
// export collector's points, arcs and circles into DXF entities (POLYLINE
// with VERTEX and bulges, CIRCLE) or HPGL pen moves and arcs. Every text is
// one line of the export line sink.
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

constexpr double SAME_POINT = 0.001;  // output units, both axes
constexpr double TWO_PI = 6.28318530718;
constexpr double DEGREES_PER_RADIAN = 57.2957795131;

struct DxfState {
    bool polyline_open;
    double last_x, last_y;  // scaled
};
DxfState g_dxf{};

// The HPGL pen: an arc is drawn only with the pen down.
bool g_hpgl_pen_down = false;

void send_line(const char* text)
{
    if (drv_hooks.drv_send) drv_hooks.drv_send(nullptr, text, 0);
}

void send_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void send_format(const char* fmt, ...)
{
    char line[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    send_line(line);
}

const ExportUser* user_of(void* u)
{
    return static_cast<const ExportUser*>(u);
}

// The sweep of an arc in radians: negative clockwise (direction set).
double sweep_of(const ArcInfo* a)
{
    double sweep = a->end_angle - a->start_angle;
    if (a->direction && sweep > 0) sweep -= TWO_PI;
    if (!a->direction && sweep < 0) sweep += TWO_PI;
    return sweep;
}

bool same_as_last(double x, double y)
{
    return std::fabs(x - g_dxf.last_x) < SAME_POINT && std::fabs(y - g_dxf.last_y) < SAME_POINT;
}

// ------------------------------------------------------------------- DXF

void dxf_vertex(double x, double y)
{
    for (const char* s : {"  0", "VERTEX", "  8", "0", " 10"}) send_line(s);
    send_format("%.10g", x);
    send_line(" 20");
    send_format("%.10g", y);
}

void dxf_start_polyline()
{
    for (const char* s : {"  0", "POLYLINE", "  8", "0", " 66", "1", " 70", "0"}) send_line(s);
    dxf_vertex(g_dxf.last_x, g_dxf.last_y);
    g_dxf.polyline_open = true;
}

void dxf_end_polyline()
{
    if (!g_dxf.polyline_open) return;
    send_line("  0");
    send_line("SEQEND");
    g_dxf.polyline_open = false;
}

void dxf_move_to(DocContext*, void* u, const PathPoint* p)
{
    if (exp_state.aborted) return;
    const ExportUser* user = user_of(u);
    dxf_end_polyline();
    g_dxf.last_x = p->x * user->scale_x;
    g_dxf.last_y = p->y * user->scale_y;
}

void dxf_line_to(DocContext*, void* u, const PathPoint* p)
{
    if (exp_state.aborted) return;
    const ExportUser* user = user_of(u);
    exp_progress_step();
    const double x = p->x * user->scale_x, y = p->y * user->scale_y;
    if (same_as_last(x, y)) return;
    if (!g_dxf.polyline_open) dxf_start_polyline();
    g_dxf.last_x = x;
    g_dxf.last_y = y;
    dxf_vertex(x, y);
}

void dxf_arc(DocContext*, void* u, const ArcInfo* a)
{
    if (exp_state.aborted) return;
    const ExportUser* user = user_of(u);
    exp_progress_show(exp_state.done);
    const double sweep = sweep_of(a);
    const double x = a->end_x * user->scale_x, y = a->end_y * user->scale_y;
    if (same_as_last(x, y)) return;
    if (!g_dxf.polyline_open) dxf_start_polyline();
    g_dxf.last_x = x;
    g_dxf.last_y = y;
    send_line(" 42");
    send_format("%.10g", std::tan(sweep / 4));
    dxf_vertex(x, y);
}

void dxf_circle(DocContext*, void* u, const ArcInfo* a)
{
    if (exp_state.aborted) return;
    const ExportUser* user = user_of(u);
    exp_progress_show(exp_state.done);
    dxf_end_polyline();
    g_dxf.last_x = a->end_x * user->scale_x;
    g_dxf.last_y = a->end_y * user->scale_y;
    for (const char* s : {"  0", "CIRCLE", "  8", "0", " 10"}) send_line(s);
    send_format("%.10g", a->centre_x * user->scale_x);
    send_line(" 20");
    send_format("%.10g", a->centre_y * user->scale_y);
    send_line(" 40");
    send_format("%.10g", a->radius * user->scale_x);
}

// ------------------------------------------------------------------ HPGL

void hpgl_move_to(DocContext*, void* u, const PathPoint* p)
{
    if (exp_state.aborted) return;
    const ExportUser* user = user_of(u);
    send_format("PU %.2f,%.2f;", p->x * user->scale_x, p->y * user->scale_y);
    g_hpgl_pen_down = false;
}

void hpgl_line_to(DocContext*, void* u, const PathPoint* p)
{
    if (exp_state.aborted) return;
    const ExportUser* user = user_of(u);
    exp_progress_step();
    send_format("PD %.2f,%.2f;", p->x * user->scale_x, p->y * user->scale_y);
    g_hpgl_pen_down = true;
}

void hpgl_arc(DocContext*, void* u, const ArcInfo* a)
{
    if (exp_state.aborted) return;
    const ExportUser* user = user_of(u);
    exp_progress_show(exp_state.done);
    // AA draws with the pen as it is: an arc right after a move would be
    // lost with the pen up.
    if (!g_hpgl_pen_down) send_line("PD;");
    g_hpgl_pen_down = true;
    send_format("AA%.2lf,%.2lf,%.2lf;", a->centre_x * user->scale_x, a->centre_y * user->scale_y,
                sweep_of(a) * DEGREES_PER_RADIAN);
}

}  // namespace

void dxf_setup(ExportDriver* d)
{
    d->move_to = dxf_move_to;
    d->line_to = dxf_line_to;
    d->arc = dxf_arc;
    d->circle = dxf_circle;
}

void dxf_reset()
{
    g_dxf = DxfState{};
    g_hpgl_pen_down = false;
}

void dxf_finish()
{
    if (exp_state.aborted) return;
    dxf_end_polyline();
}

void hpgl_setup(ExportDriver* d, bool arcs)
{
    d->move_to = hpgl_move_to;
    d->line_to = hpgl_line_to;
    if (arcs) d->arc = hpgl_arc;
}
