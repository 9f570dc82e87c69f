// The HPGL dialects with their own media feed and area query (languages
// 17, 21 and 46): HPGL job start, moves, draws and arcs; the feed by "PS"
// with a paper or roll choice, by a pen-4 line along the media's leading
// edge, or by a move and "IN;"; the area asked with "RO0;OH;" or "OH;".
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/port.h"

#include <algorithm>
#include <iterator>

namespace {

// The plotter whose feed ends with "PG;" instead of "FR;".
constexpr int32_t PLOTTER_ID_PAGE_FEED = 32;
// Language 17's area loses this much at top and bottom (mm).
constexpr double ROLL_MARGIN = 20;

long units(double mm)
{
    return long(drv_trunc(mm * plot_job().desc.resolution));
}

int32_t current_plotter_id()
{
    if (!drv_plotters().entries || plot_job().current_entry < 0 || plot_job().current_entry >= drv_plotters().count)
        return -1;
    return drv_plotters().entries[plot_job().current_entry].id;
}

int32_t drv17_segment_end(DocContext* ctx, int32_t, int32_t, double x)
{
    drv_pen_up();
    drv_sendf("RO0;PS%ld;%sPS;RO180;", units(x), current_plotter_id() == PLOTTER_ID_PAGE_FEED ? "PG;" : "FR;");
    hpgl_job_init(ctx);
    return 1;
}

int32_t drv21_segment_end(DocContext*, int32_t, int32_t, double x)
{
    const long r = units(plot_job().output.plot_area.right);
    drv_pen_up();
    drv_sendf("PU;PA%ld,0;PD;PA%ld,0;PU;", r, r);
    drv_sendf("SP4;PD;PA%ld,0;PU;", long(drv_trunc(double(r) - x * plot_job().desc.resolution)));
    const PlotterDesc& d = plot_job().desc;
    drv_send_desc(plot_job().settings.cut ? d.str_init_cut : d.str_init_draw);
    drv_sendf("PU;PA%ld,0;PD;PU;", r);
    return 1;
}

int32_t drv46_segment_end(DocContext* ctx, int32_t, int32_t, double x)
{
    DPoint p{0, x};
    hpgl_move(ctx, &p);
    drv_sendf("IN;");
    return 1;
}

// The answer's left, bottom, right and top in millimetres (fields that do
// not read stay 0); false without an answer.
bool ask_area(const char* query, double v[4])
{
    char answer[PORT_ANSWER_MAX];
    if (!drv_ask_device(query, answer)) return false;
    drv_scan_numbers(answer, v, 4);
    const double r = plot_job().desc.resolution > 0 ? plot_job().desc.resolution : 1;
    for (int i = 0; i < 4; ++i) v[i] /= r;
    return true;
}

int16_t drv17_query_area(DRect* out)
{
    if (!out) return 0;
    double v[4] = {0, 0, 0, 0};
    if (!ask_area("RO0;OH;", v)) return drv_area_unanswered(out);
    *out = DRect{v[3], v[0], v[1], v[2]};
    plot_area_sanitize(out);
    out->bottom += ROLL_MARGIN;
    out->top -= ROLL_MARGIN;
    return 1;
}

int16_t drv46_query_area(DRect* out)
{
    if (!out) return 0;
    double v[4] = {0, 0, 0, 0};
    if (!ask_area("OH;", v)) return drv_area_unanswered(out);
    *out = DRect{v[3], std::max(v[0], 0.0), std::max(v[1], 0.0), v[2]};
    plot_area_sanitize(out);
    out->right = out->left + std::min(out->right - out->left, plot_job().settings.width);
    return 1;
}

const PlotLanguage hpgl_feed_languages[] = {
    {.language = 17,
     .hooks = {.drv_job_init = hpgl_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run,
               .drv_query_area = drv17_query_area,
               .drv_segment_end = drv17_segment_end},
     .caps = DRV_CAPS_LINES,
     .flags = LANG_ASK_DEVICE},
    {.language = 21,
     .hooks = {.drv_move = hpgl_move, .drv_draw = hpgl_draw, .drv_draw_run = hpgl_draw_run, .drv_arc = hpgl_arc, .drv_segment_end = drv21_segment_end},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
    {.language = 46,
     .hooks = {.drv_job_init = hpgl_job_init,
               .drv_move = hpgl_move,
               .drv_draw = hpgl_draw_abs,
               .drv_query_area = drv46_query_area,
               .drv_segment_end = drv46_segment_end},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

const PlotDriverClass drv_hpgl_feed_class = {"hpglfeed", hpgl_feed_languages, int32_t(std::size(hpgl_feed_languages)),
                                             nullptr, drv_command_hpgl};
