// The registration-mark writers (languages 43 and 45): before the job the
// device learns the mark layout (SET MARKER ..., "LOAD_MARKERS") and the
// user confirms that the marks were found; the cut is then shifted by the
// mark margin and, for 43 with swapped axes, turned inside the segment.
// While the plot window is open a menu item and a side-panel check item
// switch the marks and open the mark dialog.
#include "plot/drivers/regmark.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/settings.h"
#include "document/docdialog.h"
#include "document/menuface.h"
#include "document/panelmsg.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/drivers/hpgldial.h"
#include "plot/drivers/letter.h"
#include "plot/marklayout.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plotwin.h"
#include "plot/port.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {

enum : int {
    STR_MARK_MENU = 2341,      // "Summagraphics Marker..."
    STR_MARKS_FOUND = 2342,    // "Wurden die Marker gefunden?"
    STR_MARK_PANEL = 5542,     // "Marker anfahren"
};
// The plot window's submenu that takes the mark item.
constexpr MENU_TAG PLOT_SUBMENU = 1792;
// Bus classes of the listener: panels, menus, plot events.
constexpr uint32_t LISTEN_CLASSES = 0xb0000000;
constexpr int32_t LISTEN_PRIORITY = 2000;
// The image of the side panel's check item.
constexpr int32_t MARK_ITEM_IMAGE = 86;
// A module's job request may switch the marks on for language 45.
constexpr uint32_t PPF_MODULE_MARKS = 0x400;
// The device counts the mark layout in 1/40 mm.
constexpr double MARK_UNITS = 40;

MarkBlock* block()
{
    return drv_record_get<MarkBlock>();
}

const GlobalOptions* options()
{
    return app_options;
}

void shift_follows(MarkBlock* b)
{
    b->shift = b->marks_on ? b->margin : 0;
}

void load_layout(MarkBlock* b)
{
    MarkerParams m{};
    mark_layout_read(&m);
    b->dist_x = std::clamp(m.dist_x, 30.0, 1300.0);
    b->dist_y = std::clamp(m.dist_y, 30.0, 1300.0);
    b->count = m.count < 2 || m.count > 64 ? 3 : m.count;
}

void open_mark_dialog(MarkBlock* b)
{
    MarkerParams m{};
    m.count = b->count;
    m.dist_x = b->dist_x;
    m.dist_y = b->dist_y;
    if (!doc_marker_dialog(&m)) return;
    b->dist_x = m.dist_x;
    b->dist_y = m.dist_y;
    b->count = m.count;
}

// The menu item and the side panel's check item of the plot window.
void add_controls(MarkBlock* b)
{
    WINDOW win = plot_window_handle();
    if (win != NULL_WIN) {
        char title[256] = "";
        sys_load_string(STR_MARK_MENU, title);
        b->menu_item = int16_t(doc_menu_append(win, PLOT_SUBMENU, title, 0));
        if (b->menu_item && doc_menu_has_id(b->menu_item)) xvt_menu_set_item_enabled(win, b->menu_item, true);
    }
    b->panel = plot_window_side_panel();
    if (!b->panel) return;
    b->panel_item = plot_panel_append_icon_switch(b->panel, MARK_ITEM_IMAGE, b->label);
    if (b->panel_item >= 0) plot_panel_check(b->panel, b->panel_item, b->marks_on);
    plot_panel_redraw(b->panel, 0);
}

int16_t mark_open()
{
    auto* b = drv_record_new<MarkBlock>();
    if (!b) return 0;
    b->panel_item = -1;
    sys_load_string_n(STR_MARK_PANEL, b->label, sizeof b->label);
    load_layout(b);
    b->marks_on = int16_t(plot_job().settings.rint[3]);
    b->margin = options() ? options()->marker_size + options()->marker_doc_dist : 6.5;
    b->shift = 0;
    if (!plot_job().output.running) {
        add_controls(b);
        shift_follows(b);
    }
    b->subscription = bus_subscribe(regmark_listener, LISTEN_CLASSES, LISTEN_PRIORITY, reinterpret_cast<intptr_t>(b));
    return 1;
}

int16_t mark_close()
{
    MarkBlock* b = block();
    if (!b) return 0;
    bus_unsubscribe(b->subscription);
    drv_record_free();
    return 1;
}

int16_t mark_phase(void*, int32_t code)
{
    if (code == DRV_PHASE_OPEN) return mark_open();
    if (code == DRV_PHASE_CLOSE) return mark_close();
    return 1;
}

long mark_units(double mm)
{
    return long(drv_trunc(mm * MARK_UNITS));
}

// The mark layout, then the user's word that the marks were found: 0
// stops the job.
int16_t send_marks(const MarkBlock* b)
{
    const double size = options() ? options()->marker_size : 1.5;
    const char escape = 27;
    if (plot_job().hooks.drv_send) plot_job().hooks.drv_send(&plot_job().settings.port, &escape, 1);
    drv_sendf(";@:\r\n");
    drv_sendf("SET MARKER_X_DIS=%ld\r\n", mark_units(b->dist_y));
    drv_sendf("SET MARKER_Y_DIS=%ld\r\n", mark_units(b->dist_x + size));
    drv_sendf("SET MARKER_X_SIZE=%ld\r\n", mark_units(size));
    drv_sendf("SET MARKER_Y_SIZE=%ld\r\n", mark_units(size));
    drv_sendf("SET MARKER_X_N=%ld\r\n", long(b->count));
    drv_sendf("LOAD_MARKERS\r\n");
    if (plot_job().port_io.flush) plot_job().port_io.flush(&plot_job().settings.port);
    if (!plot_job().output.spool_mode) {
        char question[256] = "";
        sys_load_string(STR_MARKS_FOUND, question);
        if (dlg_yes_no(1, "%s", question) != 1) return 0;
    }
    drv_sendf("END.\r\n");
    return 1;
}

bool marks_active_45(const MarkBlock* b)
{
    return b && (b->marks_on || (plot_job().params.flags & PPF_MODULE_MARKS));
}

int16_t drv43_job_init(DocContext* ctx)
{
    const MarkBlock* b = block();
    if (b && b->marks_on && !send_marks(b)) return 0;
    return drv_job_init_default(ctx);
}

int16_t drv45_job_init(DocContext* ctx)
{
    const MarkBlock* b = block();
    if (marks_active_45(b) && !send_marks(b)) return 0;
    return hpgl_job_init(ctx);
}

// The point of language 43 as the device takes it: turned by 180 degrees
// inside the segment, or shifted.
DPoint turned_point(const DPoint* p)
{
    const MarkBlock* b = block();
    const double shift = b ? b->shift : 0;
    if (!b || !b->turned) return DPoint{p->y + shift, p->x};
    const PlotOutputState& o = plot_job().output;
    const double ox = o.segment_rect.left + o.output_offset_x + o.copy_offset_x;
    const double oy = o.segment_rect.bottom + o.output_offset_y + o.copy_offset_y;
    const double x = plot_job().params.copy_width - (p->x - ox);
    const double y = plot_job().params.copy_height - (p->y - oy) - shift;
    return DPoint{y + oy, x + ox};
}

void send_letter_point(const DPoint* p)
{
    const DPoint q = turned_point(p);
    const double r = plot_job().desc.resolution;
    drv_send_pair(" ", nullptr, long(drv_trunc(q.x * r)), long(drv_trunc(q.y * r)));
}

void drv43_move(DocContext*, DPoint* p)
{
    if (!p) return;
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(1);
    send_letter_point(p);
}

void drv43_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    if (!plot_job().output.pen_down && plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(0);
    send_letter_point(p);
}

double shift_45()
{
    const MarkBlock* b = block();
    return marks_active_45(b) ? b->shift : 0;
}

void drv45_move(DocContext*, DPoint* p)
{
    if (!p) return;
    const PlotterDesc& d = plot_job().desc;
    PlotOutputState& o = plot_job().output;
    const double x = (p->x + d.plot_offset_x) * d.resolution;
    const double y = (p->y + d.plot_offset_y) * d.resolution - shift_45() * d.resolution;
    o.rel_base_x = x;
    o.rel_base_y = y;
    o.pen_down = 0;
    plot_job().hpgl_prefix_again = 0;
    drv_send_pair(";PU;PA", nullptr, long(drv_trunc(x)), long(drv_trunc(y)), ";\r\n");
}

// The next pair of a running draw is the first after "PR;PD".
bool g_first_pair = false;

void drv45_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    PlotOutputState& o = plot_job().output;
    const char* prefix = "";
    if (!o.pen_down || plot_job().hpgl_prefix_again) {
        o.pen_down = 1;
        plot_job().hpgl_prefix_again = 0;
        prefix = "PR;PD";
        g_first_pair = true;
    }
    const DPoint target{p->y - shift_45(), p->x};
    DPoint step{};
    plot_rel_delta(&target, &step);
    step = DPoint{drv_trunc(step.y), drv_trunc(step.x)};
    if (step.x == 0 && step.y == 0) {
        if (*prefix) drv_sendf("%s", prefix);
        return;
    }
    if (plot_job().desc.flags & PDF_SINGLE_DRAWS) {
        drv_sendf("%s;PD%ld,%ld", prefix, long(step.x), long(step.y));
    } else {
        drv_send_pair(prefix, g_first_pair ? "" : ",", long(step.x), long(step.y));
        g_first_pair = false;
    }
    plot_rel_advance(&step);
}

// A run of draws: their pairs written into one block, the mark shift
// read once. Single draws, or another draw hook in place of this
// writer's, go point by point.
void drv45_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    PlotJob& job = plot_job();
    if (job.hooks.drv_draw != drv45_draw || (job.desc.flags & PDF_SINGLE_DRAWS)) {
        drv_draw_run_gathered(ctx, run);
        return;
    }
    PlotOutputState& o = job.output;
    const double shift = shift_45();
    // A pair is the prefix, the separator, two numbers of 20 characters
    // and their comma.
    constexpr int PAIR = 56;
    DrvRelSteps steps;
    const bool whole = steps.quantum == 1.0;
    DrvBlock out;
    if (whole) {
        // A quantum of 1: steps.step's cut, which a second cut keeps, for
        // both axes at once (y then x as in a point).
        const __m128d off = _mm_set_pd(steps.off_x, steps.off_y), scale = _mm_set1_pd(steps.res);
        const __m128d shifted = _mm_set_pd(0.0, shift), zero = _mm_setzero_pd();
        __m128d base = _mm_set_pd(steps.base_x, steps.base_y);
        bool first = g_first_pair;
        const DPoint* const end = run->points + run->count;
        for (const DPoint* q = run->points; q != end && !o.plot_abort; ++q) {
            // As drv45_draw; a zero step sends the prefix alone.
            char* p = out.end;
            if (!o.pen_down || job.hpgl_prefix_again) {
                o.pen_down = 1;
                job.hpgl_prefix_again = 0;
                p = drv_put_text(p, "PR;PD");
                first = true;
            }
            const __m128d v =
                _mm_sub_pd(_mm_mul_pd(_mm_add_pd(_mm_sub_pd(_mm_loadu_pd(&q->y), shifted), off), scale), base);
            __m128d cut;
            if (!drv_trunc_near2(v, &cut)) {
                // Beyond the packed conversion: drv_trunc's own way.
                const double vy = _mm_cvtsd_f64(v), vx = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
                cut = std::fabs(vx) < 9.0e15 && std::fabs(vy) < 9.0e15
                          ? _mm_set_pd(drv_trunc_near(vx), drv_trunc_near(vy))
                          : _mm_set_pd(drv_trunc(vx), drv_trunc(vy));
            }
            if (_mm_movemask_pd(_mm_cmpeq_pd(cut, zero)) != 3) {
                *p = ',';
                p += !first;
                first = false;
                p = drv_put_long(p, long(_mm_cvtsd_f64(_mm_unpackhi_pd(cut, cut))));
                *p++ = ',';
                p = drv_put_long(p, long(_mm_cvtsd_f64(cut)));
                base = _mm_add_pd(base, cut);
            }
            out.end = p;
            out.mark();
            if (out.full(PAIR)) {
                g_first_pair = first;
                steps.base_y = _mm_cvtsd_f64(base), steps.base_x = _mm_cvtsd_f64(_mm_unpackhi_pd(base, base));
                steps.store();
                out.flush();
            }
        }
        g_first_pair = first;
        steps.base_y = _mm_cvtsd_f64(base), steps.base_x = _mm_cvtsd_f64(_mm_unpackhi_pd(base, base));
        steps.store();
        out.flush();
        return;
    }
    for (int32_t k = 0; k < run->count && !o.plot_abort; ++k) {
        // As drv45_draw; a zero step sends the prefix alone.
        char* p = out.end;
        if (!o.pen_down || job.hpgl_prefix_again) {
            o.pen_down = 1;
            job.hpgl_prefix_again = 0;
            p = drv_put_text(p, "PR;PD");
            g_first_pair = true;
        }
        const DPoint target{run->points[k].y - shift, run->points[k].x};
        DPoint step{};
        if (whole) {
            // A quantum of 1: steps.step's cut, which a second cut keeps.
            const double vx = (target.x + steps.off_x) * steps.res - steps.base_x;
            const double vy = (target.y + steps.off_y) * steps.res - steps.base_y;
            if (std::fabs(vx) < 9.0e15 && std::fabs(vy) < 9.0e15)
                step = DPoint{drv_trunc_near(vy), drv_trunc_near(vx)};
            else
                step = DPoint{drv_trunc(vy), drv_trunc(vx)};
        } else {
            DPoint delta{};
            steps.step(target, &delta);
            step = DPoint{drv_trunc(delta.y), drv_trunc(delta.x)};
        }
        if (step.x != 0 || step.y != 0) {
            if (!g_first_pair) *p++ = ',';
            g_first_pair = false;
            p = drv_put_long(p, long(step.x));
            *p++ = ',';
            p = drv_put_long(p, long(step.y));
            steps.base_x += step.x;
            steps.base_y += step.y;
        }
        out.end = p;
        out.mark();
        if (out.full(PAIR)) {
            steps.store();
            out.flush();
        }
    }
    steps.store();
    out.flush();
}

int on_panel(MarkBlock* b, const MsgWindowRec* rec)
{
    if (!rec || rec->panel != b->panel || rec->item != b->panel_item) return 0;
    if (rec->control) {
        b->marks_on = !b->marks_on;
        shift_follows(b);
        open_mark_dialog(b);
        return 1;
    }
    b->marks_on = rec->value ? 1 : 0;
    shift_follows(b);
    return 1;
}

const PlotLanguage regmark_languages[] = {
    // The device answers on its port: it reads the marks.
    {.language = 43,
     .hooks = {.drv_job_init = drv43_job_init,
               .drv_move = drv43_move,
               .drv_draw = drv43_draw,
               .drv_draw_run = drv_draw_run_gathered,
               .drv_query_area = drv13_query_area,
               .drv_segment_end = drv13_segment_end,
               .drv_phase = mark_phase},
     .caps = DRV_CAPS_LINES,
     .flags = LANG_ANSWERING_PORT,
     .command = drv_command_blank_pairs},
    {.language = 45,
     .hooks = {.drv_job_init = drv45_job_init,
               .drv_move = drv45_move,
               .drv_draw = drv45_draw,
               .drv_draw_run = drv45_draw_run,
               .drv_query_area = drv4_query_area,
               .drv_segment_end = drv4_segment_end,
               .drv_phase = mark_phase},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

int regmark_listener(uint32_t code, void* data, intptr_t user)
{
    auto* b = reinterpret_cast<MarkBlock*>(user);
    if (!b) return 0;
    switch (code) {
    case PANEL_MSG_ITEM_CHANGED:
        return on_panel(b, static_cast<const MsgWindowRec*>(data));
    case MENU_MSG_COMMAND: {
        const auto* m = static_cast<const MsgRecMenu*>(data);
        if (!m || !b->menu_item || m->command != b->menu_item) return 0;
        open_mark_dialog(b);
        return 1;
    }
    case EV_PLOT_JOB_BEGIN:
    case EV_PLOT_JOB_END:
    case EV_PLOT_SEGMENT_END:
        b->turned = 0;
        return 0;
    case EV_PLOT_SEGMENT_BEGIN:
        b->turned = b->marks_on && plot_job().output.axis_swap ? 1 : 0;
        return 0;
    case EV_PLOT_JOB_REQUEST: {
        const auto* r = static_cast<const PlotJobRequestMsg*>(data);
        if (!r || r->header.tag != MSGREC_MODULE) return 0;
        b->marks_on = int16_t(r->value16);
        b->dist_x = r->value48;
        b->dist_y = r->value56;
        b->count = r->value32;
        return 0;
    }
    default:
        return 0;
    }
}

const PlotDriverClass drv_regmark_class = {"regmark", regmark_languages, int32_t(std::size(regmark_languages)),
                                           nullptr, drv_command_hpgl};
