// Vector export, the header and trailer templates and the EPS writer (see
// expvec.h). The export drives the writer of the type through its record
// (exchange/expwriters.h); nothing here is switched on the type.
#include "exchange/expvec.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/ini.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/waitcursor.h"
#include "exchange/expclass.h"
#include "exchange/expfile.h"
#include "exchange/expwriters.h"
#include "geometry/layer.h"
#include "geometry/plane.h"
#include "geometry/spline.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "render/out.h"
#include "render/prnrec.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

// Runs a vector export: exp_vector draws the document's objects through a private copy of its
// context, whose drawing hooks lead to the export collector and from there to the callbacks of the
// chosen writer. Their text leaves through exp_send_line and the plot job's send hook, which holds
// the writer's sink for that time. The EPS callbacks keep colour, group and subpath state in
// eps_colour, which eps_object_colour also fills. The plot engine's settings are global, so they
// are saved before the run and put back after it.
EpsColourState eps_colour{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
int exp_dxf_calc_circ = 0;

namespace {

// Inches per millimetre times 72 points per inch, about 2.8346: 10 mm become 28.35 points.
constexpr double MM_TO_POINTS = 0.03937007874 * 72;
constexpr double TWO_PI = 6.28318530718;
constexpr double EPS_CLOSE_TOLERANCE = 0.25;  // mm, both axes
constexpr int TEMPLATE_LINE = 512;

// ------------------------------------------------------------ EPS writer

void eps_end_subpath()
{
    // Compares unscaled positions, so the tolerance does not depend on the export scale. A subpath
    // from (10, 10) that ends at (10.2, 9.9) counts as closed, one that ends at (10.3, 10) does
    // not.
    const bool near = std::fabs(eps_colour.line_x - eps_colour.move_x) <= EPS_CLOSE_TOLERANCE &&
                      std::fabs(eps_colour.line_y - eps_colour.move_y) <= EPS_CLOSE_TOLERANCE;
    // Only ever cleared here: after one open subpath, the later ones of the same layer are stroked
    // too, until a layer begins or ends.
    if (!near) eps_colour.closed = 0;
    exp_send_line(eps_colour.closed ? "f " : "S ");
}

void eps_begin_layer(DocContext*, void*, PathLayer* layer)
{
    if (exp_state.aborted) return;
    ColorSpec spec{};
    const bool has = layer && layr_get_colour(layer, &spec) == 0;
    eps_colour_from_spec(has ? &spec : nullptr, &eps_colour.c, &eps_colour.m, &eps_colour.y, &eps_colour.k);
    // The group is opened by the first move, not here, so a layer without points writes nothing.
    eps_colour.group_pending = 1;
    eps_colour.closed = 1;
}

void eps_end_layer(DocContext*, void*, PathLayer*)
{
    if (exp_state.aborted) return;
    // Still pending means that no move came, so there is neither a subpath to paint nor a group to
    // close.
    if (!eps_colour.group_pending) {
        eps_end_subpath();
        exp_send_line("*U ");
    }
    eps_colour.group_pending = 1;
    eps_colour.closed = 1;
}

void eps_move_to(DocContext*, void* u, const PathPoint* p)
{
    if (exp_state.aborted) return;
    const ExportUser* user = exp_user_of(u);
    if (eps_colour.group_pending) {
        exp_send_line("*u ");
        // no_group leaves out the colour operators for this one group; the group marks themselves
        // are still written. Otherwise k sets the fill colour and K the stroke colour.
        if (!eps_colour.no_group) {
            exp_send_format("%.2lf %.2lf %.2lf %.2lf k", eps_colour.c, eps_colour.m, eps_colour.y, eps_colour.k);
            exp_send_format("%.2lf %.2lf %.2lf %.2lf K", eps_colour.c, eps_colour.m, eps_colour.y, eps_colour.k);
        }
        eps_colour.no_group = 0;
        eps_colour.group_pending = 0;
    } else {
        // A later move in the same group first paints the subpath before it, since a path has to
        // end before the next one starts.
        eps_end_subpath();
    }
    exp_send_format("%.2lf %.2lf m", p->x * user->scale_x, p->y * user->scale_y);
    // Kept unscaled, as eps_end_subpath compares them in millimetres.
    eps_colour.move_x = eps_colour.line_x = p->x;
    eps_colour.move_y = eps_colour.line_y = p->y;
}

void eps_line_to(DocContext*, void* u, const PathPoint* p)
{
    if (exp_state.aborted) return;
    const ExportUser* user = exp_user_of(u);
    exp_progress_step();
    exp_send_format("%.2lf %.2lf L", p->x * user->scale_x, p->y * user->scale_y);
    eps_colour.line_x = p->x;
    eps_colour.line_y = p->y;
}

// A curve run as cubic Bezier pieces: P1 = P0 + b h / 3, P2 = P1 + (b h +
// c h^2) / 3, P3 = P0 + b h + c h^2 + d h^3 per axis.
void eps_curve(DocContext*, void* u, int first, int last, int closed, int, double* w)
{
    if (exp_state.aborted) return;
    const ExportUser* user = exp_user_of(u);
    exp_progress_show(exp_state.done + (last - first));
    exp_state.done += last - first;
    const int end = spline_coeffs(first, last, closed, w);
    for (int i = first; i < end; ++i) {
        const double h = w[SPLINE_H + i];
        const double x0 = w[SPLINE_X + i], y0 = w[SPLINE_Y + i];
        // Multiplying by powers of h turns the spline piece into a cubic over 0 to 1. From x0 = 0
        // with scaled terms 3, 3 and 1, the control points are 1 and 1 + 6/3 = 3 and the end is 7.
        const double bx = w[SPLINE_BX + i] * h, cx = w[SPLINE_CX + i] * h * h, dx = w[SPLINE_DX + i] * h * h * h;
        const double by = w[SPLINE_BY + i] * h, cy = w[SPLINE_CY + i] * h * h, dy = w[SPLINE_DY + i] * h * h * h;
        const double x1 = x0 + bx / 3, y1 = y0 + by / 3;
        const double x2 = x1 + (bx + cx) / 3, y2 = y1 + (by + cy) / 3;
        const double x3 = x0 + bx + cx + dx, y3 = y0 + by + cy + dy;
        exp_send_format("%.2lf %.2lf %.2lf %.2lf %.2lf %.2lf c", x1 * user->scale_x, y1 * user->scale_y,
                        x2 * user->scale_x, y2 * user->scale_y, x3 * user->scale_x, y3 * user->scale_y);
        // The next piece starts from this end point without naming it, and the closing test needs
        // the last one.
        eps_colour.line_x = x3;
        eps_colour.line_y = y3;
    }
}

// ------------------------------------------------------------- templates

void template_value(char* out, size_t size, int which, DocContext* doc, const ExportUser* user)
{
    switch (which) {
    case 1: {
        const char* name = doc ? doc->file.name : nullptr;
        std::snprintf(out, size, "%s", name && *name ? name : "unknown");
        break;
    }
    case 2: {
        const std::time_t now = std::time(nullptr);
        char buf[64] = "";
        if (const char* t = std::ctime(&now)) std::snprintf(buf, sizeof buf, "%s", t);
        // ctime ends its text with a newline, which would split the template line in two.
        buf[std::strcspn(buf, "\n")] = 0;
        std::snprintf(out, size, "%s", buf);
        break;
    }
    case 3:
        if (!doc || !user) {
            std::snprintf(out, size, "unknown");
            break;
        }
        // The bounding box, rounded to whole points: a page of 210 by 297 at scale 1 gives "0 0
        // 595 842".
        std::snprintf(out, size, "0 0 %ld %ld", long(doc->page_width * user->scale_x + 0.5),
                      long(doc->page_height * user->scale_y + 0.5));
        break;
    default:
        *out = 0;
        break;
    }
}

// --------------------------------------------------------- driver setup

void setup_eps(ExportDriver* d)
{
    d->begin_layer = eps_begin_layer;
    d->end_layer = eps_end_layer;
    d->move_to = eps_move_to;
    d->line_to = eps_line_to;
    d->curve = eps_curve;
}

void reset_eps()
{
    // A new export has to start with a group to open and no colour left out, whatever state a
    // cancelled one left behind.
    eps_colour.group_pending = 1;
    eps_colour.closed = 1;
    eps_colour.no_group = 0;
}

int32_t count_points(DocContext* doc)
{
    int64_t n = 0;
    for (DocObject* o = doc->first_object; o; o = o->next) n += std::max(0, o->stat_points);
    // The sum is kept in 64 bits and capped to fit the counter; a document without points gets
    // 100, so the percentage never divides by zero.
    return n > 0 ? int32_t(std::min<int64_t>(n, INT32_MAX)) : 100;
}

bool exported(DocContext* doc, DocObject* o, int flags)
{
    // Tested first, so a member is skipped here even when it is selected.
    if (o->flags & OBJF_MEMBER) return false;
    if ((flags & EXPF_SELECTED) && !sel_is_selected(doc, o)) return false;
    if (o->type == OBJ_BITMAP && !(flags & EXPF_BITMAPS)) return false;
    return true;
}

// The plot engine's output state around an export.
struct SavedOutput {
    int16_t axis_swap, mirror, hatch_on, print;
    double curve_tolerance, scale;
    DrvSendFn send;
};

SavedOutput save_output(double scale)
{
    SavedOutput s{
        plot_job().output.axis_swap,       plot_job().output.mirror, plot_job().output.hatch_on, prn_job().active,
        plot_job().output.curve_tolerance, plot_job().params.scale,  plot_job().hooks.drv_send};
    // The old values are already in s at this point. The send hook is saved as well but replaced
    // only later, by exp_vector.
    plot_job().output.axis_swap = plot_job().output.mirror = plot_job().output.hatch_on = 0;
    plot_job().output.curve_tolerance = 0.48;
    plot_job().params.scale = scale;
    // With printing off, eps_object_colour takes its plain path and sends no colour broadcast.
    prn_job().active = 0;
    return s;
}

void restore_output(const SavedOutput& s)
{
    plot_job().output.axis_swap = s.axis_swap;
    plot_job().output.mirror = s.mirror;
    plot_job().output.hatch_on = s.hatch_on;
    prn_job().active = s.print;
    plot_job().output.curve_tolerance = s.curve_tolerance;
    plot_job().params.scale = s.scale;
    plot_job().hooks.drv_send = s.send;
}

}  // namespace

// Knots keep their codes: curve runs become Bezier pieces.
const ExportWriter exp_eps_writer = {
    .mode = EXP_MODE_EPS,
    .units_per_mm = MM_TO_POINTS,
    .flatten = exp_flattening(FLAT_KNOT_CODES, 0, 0, 0, 0),
    .setup = setup_eps,
    .reset = reset_eps,
    .finish = nullptr,
    .header = EXP_STR_EPS_HEADER,
    .trailer = EXP_STR_EPS_TRAILER,
    .sink = exp_line_sink,
    .settings = nullptr,
};

void eps_colour_from_spec(const ColorSpec* spec, double* c, double* m, double* y, double* k)
{
    // No colour means black, as black ink alone.
    if (!spec) {
        *c = *m = *y = 0;
        *k = 1;
        return;
    }
    // In the RGB model the fields c, m and y hold red, green and blue from 0 to 255. The part
    // common to all three inks moves into black: (128, 64, 0) gives 0.50, 0.75 and 1, and so 0,
    // 0.25, 0.50 with black 0.50. In the other case the fields are percentages.
    if (spec->model == COLOR_MODEL_RGB) {
        *c = 1 - spec->c / 255.0;
        *m = 1 - spec->m / 255.0;
        *y = 1 - spec->y / 255.0;
        *k = std::min({*c, *m, *y});
        *c -= *k;
        *m -= *k;
        *y -= *k;
        return;
    }
    *c = spec->c * 0.01;
    *m = spec->m * 0.01;
    *y = spec->y * 0.01;
    *k = spec->k * 0.01;
}

int eps_object_colour(DocContext* doc, DocObject* obj)
{
    ColorSpec copy{};
    bool from_spec = false;
    if (!obj) {
        eps_colour_from_spec(nullptr, &eps_colour.c, &eps_colour.m, &eps_colour.y, &eps_colour.k);
        return 0;
    }
    // A named colour takes precedence over the packed one.
    if (obj->color_spec.name[0]) {
        copy = obj->color_spec;
        from_spec = true;
    } else {
        // The packed colour: each channel times 256 over 65536.
        const uint32_t rgb = obj->color;
        // Red is in the high byte: 0x804000 gives 0.5, 0.75 and 1, so black is 0.5 and the rest 0,
        // 0.25 and 0.5.
        double c = 1 - ((rgb >> 16) & 0xFF) / 256.0, m = 1 - ((rgb >> 8) & 0xFF) / 256.0, y = 1 - (rgb & 0xFF) / 256.0;
        const double k = std::min({c, m, y});
        c -= k;
        m -= k;
        y -= k;
        copy.model = COLOR_MODEL_CMYK;
        copy.c = int32_t(c * 100);
        copy.m = int32_t(m * 100);
        copy.y = int32_t(y * 100);
        copy.k = int32_t(k * 100);
        // Outside printing these exact fractions stay in use; the whole percentages in copy serve
        // only the broadcast below.
        eps_colour.c = c;
        eps_colour.m = m;
        eps_colour.y = y;
        eps_colour.k = k;
    }
    if (prn_job().active) {
        struct {
            int32_t tag, size;
            DocContext* doc;
            DocObject* obj;
            ColorSpec* colour;
        } rec{MSGREC_OUTPUT, 24, doc, obj, &copy};
        // Listeners receive a pointer to copy and can change the colour, so it is converted only
        // after the broadcast. A positive answer makes the next EPS group omit its colour
        // operators.
        const int answer = bus_broadcast(EV_EXPORT_COLOR, &rec, 0);
        if (answer > 0) eps_colour.no_group = 1;
        eps_colour_from_spec(&copy, &eps_colour.c, &eps_colour.m, &eps_colour.y, &eps_colour.k);
        return 0;
    }
    if (from_spec) eps_colour_from_spec(&copy, &eps_colour.c, &eps_colour.m, &eps_colour.y, &eps_colour.k);
    return 0;
}

int eps_write_template(DocContext* doc, const ExportUser* user, int first_id)
{
    // A template is a run of consecutive string ids, ended by an empty string or by a line with
    // "@99", which is itself not sent.
    for (int id = first_id;; ++id) {
        char line[TEMPLATE_LINE + 64] = "";
        sys_load_string_n(id, line, TEMPLATE_LINE);
        if (!line[0]) break;
        // The value replaces everything from the "@" on, and the text before it stays. The buffer
        // is 64 bytes longer than the loaded text, so a value fits even at the end of a full line.
        char* at = std::strchr(line, '@');
        if (at) {
            int which = 0;
            std::sscanf(at + 1, "%d", &which);
            if (which == 99) break;
            *at = 0;
            template_value(at, sizeof line - size_t(at - line), which, doc, user);
        }
        exp_send_line(line);
    }
    return 0;
}

void exp_writers_reset()
{
    // Resets every writer, not just the one about to run, because their state is static and
    // outlives a cancelled export.
    for (const ExportClass& c : exp_classes)
        if (c.writer && c.writer->reset) c.writer->reset();
}

void exp_driver_setup(ExportDriver* d, ExportUser* user, int id, double scale)
{
    const ExportWriter* w = exp_writer_of(id);
    d->user = user;
    user->mode = w->mode;
    user->scale_x = user->scale_y = scale * w->units_per_mm;
    // Copied before setup runs, so that a writer's setup can still adjust the flattening for this
    // export.
    d->flatten = w->flatten;
    w->setup(d);
}

// The caller opens the file with exp_file_create before and completes it with exp_file_finish
// after. A run that was cancelled or failed to write also returns 0; that outcome is in
// exp_state.aborted and in the result of exp_file_finish. The negative codes mean that memory ran
// out before any shared state was touched.
int exp_vector(DocContext* doc, int id, double scale, int flags)
{
    if (!doc) return 0;
    ExportDriver* d = new (std::nothrow) ExportDriver{};
    if (!d) return -10;
    ExportUser* user = new (std::nothrow) ExportUser{};
    if (!user) {
        delete d;
        return -20;
    }
    // The hooks, flags and modes set below go into this copy, so the document on screen keeps its
    // own.
    DocContext* copy = new (std::nothrow) DocContext(*doc);
    if (!copy) {
        delete user;
        delete d;
        return -20;
    }
    // Taken after the last early return, so each path that changes the plot settings also reaches
    // restore_output.
    const SavedOutput saved = save_output(scale);
    DocWaitCursor wait(doc);
    const ExportWriter* w = exp_writer_of(id);
    // Read before exp_driver_setup, because the DXF setup decides on circles from this setting.
    if (w->settings) ini_load_keys(app_settings_section(), &w->settings, 1, 0);

    exp_state.total = count_points(doc);
    exp_state.done = exp_state.percent = 0;

    copy->output_kind = OUT_EXPORT;
    copy->draw_mode = DRAW_OUTLINE;
    copy->view_flags = (copy->view_flags | 0x40 | 0x20000) & ~uint32_t(VIEW_CACHE);
    copy->draw.move_to = out_export_move_to;
    copy->draw.draw_to = out_export_draw_to;
    copy->draw.path_out = out_export_path_out;
    copy->draw.spline_out = nullptr;
    copy->draw.after_path = nullptr;

    user->flags = flags;
    d->ctx = copy;
    exp_writers_reset();
    exp_driver_setup(d, user, id, scale);
    ExportDriver* previous = out_export_driver();
    out_export_set_driver(d);
    // In place before the header, since the templates too go through this hook.
    plot_job().hooks.drv_send = w->sink;

    if (d->begin_document) d->begin_document(copy, user);
    if (w->header) eps_write_template(doc, user, w->header);
    copy->kind |= WINKIND_PLOT;
    // The sign plate goes with the whole document; "only selected objects"
    // exports the selection alone.
    if (doc->sheet_in_use && doc->sheet_object && !(flags & EXPF_SELECTED) && !exp_state.aborted)
        obj_draw(copy, doc->sheet_object, 1);
    for (DocObject* o = doc->first_object; o && !exp_state.aborted; o = o->next)
        if (exported(doc, o, flags)) obj_draw(copy, o, 1);
    // Finish and trailer also run after an abort; the sinks then refuse the text, and the clean-up
    // below is reached either way.
    if (w->finish) w->finish();
    if (w->trailer) eps_write_template(doc, user, w->trailer);
    if (d->end_document) d->end_document(copy, user);

    // The previous driver is put back before this one is deleted, so the output never refers to
    // freed memory.
    out_export_restore_driver(previous);
    restore_output(saved);
    delete copy;
    delete user;
    delete d;
    return 0;
}

void exp_send_line(const char* text)
{
    // Length 0 tells the line sink to measure the text itself; without a hook the text is dropped.
    if (plot_job().hooks.drv_send) plot_job().hooks.drv_send(nullptr, text, 0);
}

void exp_send_format(const char* fmt, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    // Text beyond 255 characters is cut off, so a format has to stay within one short line.
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    exp_send_line(line);
}

double exp_arc_sweep(const ArcInfo* a)
{
    // The sign follows the direction: positive or zero when it is 0, else negative or zero. From
    // 5.5 to 0.5 with direction 0 the difference -5 becomes 1.283; from 0.5 to 5.5 with direction
    // 1 it becomes -1.283. One correction is enough while the angles lie within a full turn of
    // each other, and equal angles give 0.
    double sweep = a->end_angle - a->start_angle;
    if (a->direction && sweep > 0) sweep -= TWO_PI;
    if (!a->direction && sweep < 0) sweep += TWO_PI;
    return sweep;
}
