// The engine's default writers, which every command language starts from:
// the job start with the description's init, speed and acceleration
// strings and the INIT file, the plot area of the plotter settings, and the
// segment end with its optional mark and the question whether to go on
// (dialog 163).
#include "core/dlg.h"
#include "plot/driver.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plotwin.h"
#include "document/doccontext.h"

#include <string>

namespace {

constexpr int DLG_SEGMENT_END = 163;

// Controls of dialog 163 and their answers.
enum : int {
    SEGEND_OK = 1,        // answers 1: plot the segment
    SEGEND_CANCEL = 2,    // answers 3: abort the job
    SEGEND_NEXT = 4,      // answers 2: go on with the next segment
    SEGEND_MARK = 5,      // check box: mark segment ends
    SEGEND_QUESTION = 6,  // the question
};

enum : int {
    STR_OK = 2120,
    STR_CANCEL = 2106,
    STR_SEGMENT_QUESTION = 2124,
    STR_NEXT = 2126,
    STR_MARK_SEGMENTS = 2199,
};

// The segment-end mark: a hook 3 mm long with a 3 mm foot.
constexpr double MARK_SIZE = 3.0;

struct SegEndDialog {
    const char* question;
    int32_t answer;  // 0 while no button was pressed
};

void set_title(WINDOW dlg, int ctl, int string_id)
{
    char text[256] = "";
    sys_load_string_n(string_id, text, sizeof text);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, ctl), text);
}

void close_with(WINDOW dlg, int32_t answer)
{
    auto* d = reinterpret_cast<SegEndDialog*>(xvt_vobj_get_data(dlg));
    if (d) d->answer = answer;
    xvt_vobj_destroy(dlg);
}

long segend_dlg_cb(WINDOW dlg, EVENT* ev)
{
    if (!ev) return 0;
    switch (ev->type) {
    case E_CREATE: {
        const auto* d = reinterpret_cast<const SegEndDialog*>(xvt_vobj_get_data(dlg));
        // Its close box has an answer of its own (0), apart from "Abbrechen".
        xvt_dlg_set_own_close_box(dlg, true);
        xvt_vobj_set_title(xvt_win_get_ctl(dlg, SEGEND_QUESTION), d ? d->question : "");
        set_title(dlg, SEGEND_OK, STR_OK);
        set_title(dlg, SEGEND_CANCEL, STR_CANCEL);
        set_title(dlg, SEGEND_NEXT, STR_NEXT);
        set_title(dlg, SEGEND_MARK, STR_MARK_SEGMENTS);
        xvt_ctl_set_checked(xvt_win_get_ctl(dlg, SEGEND_MARK), (plot_job().settings.options & PLOPT_SEGMENT_MARK) != 0);
        if (plot_job().params.no_segmentation) {
            dlg_show_item(dlg, SEGEND_MARK, 0);
            dlg_show_item(dlg, SEGEND_NEXT, 0);
        }
        break;
    }
    case E_CONTROL:
        switch (ev->v.ctl.id) {
        case SEGEND_OK:
            close_with(dlg, 1);
            break;
        case SEGEND_NEXT:
            close_with(dlg, 2);
            break;
        case SEGEND_CANCEL:
            close_with(dlg, 3);
            break;
        case SEGEND_MARK:
            plot_job().settings.options ^= PLOPT_SEGMENT_MARK;
            xvt_ctl_set_checked(xvt_win_get_ctl(dlg, SEGEND_MARK),
                                (plot_job().settings.options & PLOPT_SEGMENT_MARK) != 0);
            break;
        default:
            break;
        }
        break;
    case E_CLOSE:
        close_with(dlg, 0);
        break;
    default:
        break;
    }
    return 0;
}

// String 2124 with the segment's column and row (counted from 1) in place
// of its two "%d": the resource never serves as a format.
std::string segment_question(int32_t column, int32_t row)
{
    const std::string c = std::to_string(int64_t(column) + 1), r = std::to_string(int64_t(row) + 1);
    const char* values[2] = {c.c_str(), r.c_str()};
    char text[256] = "";
    dlg_res_fill_values(STR_SEGMENT_QUESTION, values, 2, text, sizeof text);
    return text;
}

void move_mm(DocContext* ctx, double y, double x)
{
    DPoint p{y, x};
    if (plot_job().hooks.drv_move) plot_job().hooks.drv_move(ctx, &p);
}

void draw_mm(DocContext* ctx, double y, double x)
{
    DPoint p{y, x};
    if (plot_job().hooks.drv_draw) plot_job().hooks.drv_draw(ctx, &p);
}

// The hook at distance d from the plot area's left side, then back to the
// area's lower-left corner.
void segment_mark(DocContext* ctx, double d)
{
    const DRect& area = plot_job().output.plot_area;
    const double left = area.left, bottom = area.bottom;
    const double e = plot_job().segmark_onzero ? plot_job().output.job_pos_y : 0.0;
    if (ctx && ctx->draw.path_out) ctx->draw.path_out(ctx, nullptr, plot_job().window.def_tool);
    move_mm(ctx, bottom + MARK_SIZE + e, left + d);
    draw_mm(ctx, bottom + e, left + d);
    draw_mm(ctx, bottom + e, left + d - MARK_SIZE);
    move_mm(ctx, bottom, left);
    const double res = plot_job().desc.resolution;
    if ((plot_job().desc.flags & PDF_END_STEP) && res > 0) draw_mm(ctx, bottom + 1 / res, left);
}

}  // namespace

int16_t drv_job_init_default(DocContext*)
{
    PlotOutputState& o = plot_job().output;
    o.pen_down = 0;
    if (!o.at_origin) o.rel_base_x = o.rel_base_y = 0;
    const PlotterDesc& d = plot_job().desc;
    drv_send_desc(d.str_init);
    drv_send_desc(plot_job().settings.cut ? d.str_init_cut : d.str_init_draw);
    if (plot_job().settings.speed < 3) drv_send_step_string(d.speed, plot_job().settings.speed);
    if (plot_job().settings.accel < 3) drv_send_step_string(d.accel, plot_job().settings.accel);
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    return 1;
}

int16_t drv_query_area_default(DRect* out)
{
    if (out) *out = DRect{plot_job().settings.height, 0, 0, plot_job().settings.width};
    plot_job().params.area_extra = 0;
    return 1;
}

int32_t drv_segment_end_default(DocContext* ctx, int32_t column, int32_t row, double feed)
{
    int32_t result = 1;
    const bool first = column == 0 && row == 0 && !plot_job().params.no_segmentation;
    if (!first && (plot_job().settings.options & PLOPT_SEGMENT_MARK)) {
        const double d = feed - plot_job().settings.stripe_dist;
        const DRect& area = plot_job().output.plot_area;
        if (d <= area.right - area.left) segment_mark(ctx, d);
    }
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(1);
    if (!plot_job().output.spool_mode) {
        const std::string question = segment_question(column, row);
        SegEndDialog dialog{question.c_str(), 0};
        xvt_dlg_create_res(WD_MODAL, DLG_SEGMENT_END, EM_ALL, segend_dlg_cb, reinterpret_cast<long>(&dialog));
        result = dialog.answer;
    }
    return result;
}
