// Tool selection for every object, frame and mark of a plot job; the end
// move of the head; the plot window's test plot and positioning move.
#include "plot/plottool.h"

#include "core/appinfo.h"
#include "core/colour.h"
#include "core/ini.h"
#include "document/object.h"
#include "platform/os/charset.h"
#include "plot/driver.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plotwin.h"
#include "plot/port.h"
#include "plot/toolcomp.h"
#include "plot/tooltab.h"
#include "document/doccontext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Port time-outs of the plot window's direct actions (tenths of a second).
constexpr int32_t DIRECT_FIRST_TIMEOUT = 20;
constexpr int32_t DIRECT_LATER_TIMEOUT = 450;

// The test square's side and the step between two test plots (mm).
constexpr double TEST_SIDE = 20.0;
constexpr double TEST_STEP = 25.0;

// The longest TOOLCOMPENSATION_OFF read.
constexpr int COMP_OFF_SIZE = 128;

// The list of TOOLCOMPENSATION_OFF as a running job read it at its start.
char s_comp_off[COMP_OFF_SIZE] = "";
bool s_comp_off_kept = false;

void read_comp_off(char* list)
{
    list[0] = 0;
    ini_read_string(g_ini_section ? g_ini_section : "", "TOOLCOMPENSATION_OFF", list, COMP_OFF_SIZE, "");
}

// Whether tool + 1 is among the numbers of TOOLCOMPENSATION_OFF.
bool compensation_off_for(int tool)
{
    char list[COMP_OFF_SIZE] = "";
    if (s_comp_off_kept)
        std::memcpy(list, s_comp_off, sizeof list);
    else
        read_comp_off(list);
    for (char* p = list; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end != p && n == tool + 1) return true;
        p = std::strchr(end != p ? end : p, ',');
        if (!p) break;
        ++p;
    }
    return false;
}

const char* pen_string(int tool)
{
    const PlotterDesc& d = plot_job().desc;
    if (!d.pen_select || tool < 0 || tool >= d.pen_count) return nullptr;
    return d.pen_select[tool];
}

// The speed (or acceleration) string of the tool at the level, else the
// first row's.
void send_tool_step(const char* const* table, int tool, int level)
{
    if (level < 0 || level >= 3) return;
    const char* s = drv_pen_row_str(table, tool, level);
    if (!s) s = drv_pen_row_str(table, 0, level);
    drv_send_desc(s);
}

// The single pen's start string; tool becomes what the string stands for.
const char* single_pen_string(int* tool)
{
    const PlotterDesc& d = plot_job().desc;
    const bool draw = d.flags & PDF_DRAW, cut = d.flags & PDF_CUT;
    if (draw && cut) return *tool != 0 ? d.str_init_cut : d.str_init_draw;
    if (draw) {
        *tool = 0;
        return d.str_init_draw;
    }
    *tool = 1;
    return d.str_init_cut;
}

void copy_job_name(PortChannel& port, const char* name)
{
    std::snprintf(port.job_name, sizeof port.job_name, "%s", name);
}

// What the direct actions change and put back.
struct KeptView {
    int16_t axis_swap, mirror;
    double scale;
};

KeptView keep_view()
{
    return KeptView{plot_job().output.axis_swap, plot_job().output.mirror, plot_job().params.scale};
}

void restore_view(const KeptView& k)
{
    plot_job().output.axis_swap = k.axis_swap;
    plot_job().output.mirror = k.mirror;
    plot_job().params.scale = k.scale;
}

// Opens the plotter's port for a direct action under the job name; false
// when it did not open.
bool open_direct(DocContext* ctx, const char* job_name)
{
    PortChannel& port = plot_job().settings.port;
    copy_job_name(port, job_name);
    port.flags &= ~PORT_FLAG_NEVER_ASK;
    plot_job().output.refusal_told = 0;
    if (plot_job().port_io.open) plot_job().port_io.open(&port, DIRECT_FIRST_TIMEOUT, DIRECT_LATER_TIMEOUT);
    plot_port_job_name(&port, ctx);
    return port.handle >= 0;
}

void close_direct()
{
    if (plot_job().port_io.close) plot_job().port_io.close(&plot_job().settings.port);
}

// Plain output of the plot area: no swap, no mirror, scale 1, segment and
// clip rectangle the plot area, no offsets.
void plain_output()
{
    PlotOutputState& o = plot_job().output;
    o.axis_swap = o.mirror = 0;
    plot_job().params.scale = 1.0;
    o.segment_rect = o.clip_rect = o.plot_area;
    o.output_offset_x = o.output_offset_y = 0;
    o.copy_offset_x = o.copy_offset_y = 0;
}

// Segment and clip rectangle of segment (0, 0); the plot area while there
// are no segments yet.
void first_segment()
{
    PlotOutputState& o = plot_job().output;
    DRect r{};
    plot_seg_rect(&r, 0, 0);
    if (plot_job().params.seg_table && plot_job().params.seg_count > 0) o.segment_rect = o.clip_rect = r;
}

void move_job(DocContext* ctx, double x, double y)
{
    const PathPoint p{PT_MOVE, x, y};
    plot_move_to(ctx, &p);
}

void draw_job(DocContext* ctx, double x, double y)
{
    const PathPoint p{PT_LINE, x, y};
    plot_draw_to(ctx, &p);
}

}  // namespace

int plot_select_tool(DocContext* ctx, DocObject* obj, int tool)
{
    const PlotterDesc& d = plot_job().desc;
    const bool by_colour = (d.flags & PDF_TOOL_BY_COLOUR) != 0;
    const int current = plot_job().window.tool;
    const int current_tool = by_colour ? current - 1 : current;
    if (tool == PLOT_TOOL_DEFAULT) tool = (by_colour && current == 0) ? plot_job().window.def_tool : current_tool;
    if (obj) tool = current_tool;

    const char* s;
    if (by_colour && current == 0 && obj) {
        tool = plot_tool_by_colour(ctx, obj);
        s = pen_string(tool);
    } else if (d.pen_count > 1) {
        s = pen_string(tool);
    } else {
        s = single_pen_string(&tool);
    }
    const bool comp_off = obj && compensation_off_for(tool);

    if (drv_str_set(s)) {
        if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(1);
        drv_send_desc(s);
    }
    send_tool_step(d.speed, tool, plot_job().settings.speed);
    send_tool_step(d.accel, tool, plot_job().settings.accel);
    if (comp_off) comp_suspend(1);
    return 0;
}

int plot_tool_by_colour(DocContext*, DocObject* obj)
{
    const PlotWindow& w = plot_job().window;
    int tool = w.def_tool;
    if (!obj || !w.filter_entries || !w.colour_records || !w.tool_numbers) return tool;
    const char* name = obj->color_spec.name;
    const bool named = name[0] != 0;
    for (int i = w.first_colour < 0 ? 0 : w.first_colour; i < w.total_entries; ++i) {
        const bool match = named ? std::strncmp(name, w.colour_records[i].name, COLORSPEC_NAME_SIZE) == 0
                                 : (obj->color & 0xFFFFFF) == (uint32_t(w.filter_entries[i].colour) & 0xFFFFFF);
        if (!match) continue;
        if (w.tool_numbers[i] != -1) tool = w.tool_numbers[i];
        break;
    }
    return tool;
}

namespace {

// Where the job's end parks the device (the return position).
DPoint end_point()
{
    const PlotOutputState& o = plot_job().output;
    const DRect& area = o.plot_area;
    const bool far = plot_job().end_movetomax > 0;
    const int rp = plot_job().params.return_pos;
    const double seg_width = o.segment_rect.right - o.segment_rect.left;
    const double seg_height = o.segment_rect.top - o.segment_rect.bottom;
    const double x = (rp == 0 || rp == 1) ? area.left : far ? area.right : seg_width + o.output_offset_x;
    const double y = (rp == 0 || rp == 2) ? area.bottom : far ? area.top : seg_height + o.output_offset_y;
    return DPoint{y, x};
}

bool end_steps()
{
    return (plot_job().desc.flags & PDF_END_STEP) && plot_job().desc.resolution > 0 && plot_job().hooks.drv_draw;
}

}  // namespace

void plot_end_move(DocContext* ctx)
{
    DPoint p = end_point();
    if (plot_job().hooks.drv_move) plot_job().hooks.drv_move(ctx, &p);
    if (end_steps()) {
        DPoint step{p.y + 1 / plot_job().desc.resolution, p.x};
        plot_job().hooks.drv_draw(ctx, &step);
    }
}

bool plot_end_parks_at_corner()
{
    const DRect& area = plot_job().output.plot_area;
    const DPoint p = end_point();
    return p.x == area.left && p.y == area.bottom && !end_steps();
}

void plot_test(DocContext* ctx)
{
    const KeptView kept = keep_view();
    if (!open_direct(ctx, "TestPlot")) return;
    if (!plot_job().hooks.drv_job_init || !plot_job().hooks.drv_job_init(ctx)) {
        close_direct();
        return;
    }
    plain_output();
    PlotOutputState& o = plot_job().output;
    const double x = o.job_pos_x + o.plot_area.left + plot_job().params.test_shift;
    const double y = o.job_pos_y + o.plot_area.bottom;
    plot_job().params.test_shift += TEST_STEP;
    first_segment();

    const PlotterDesc& d = plot_job().desc;
    if (!(d.flags & PDF_TOOL_BY_COLOUR)) {
        plot_job().window.def_tool = (d.flags & PDF_DEF_TOOL_CURRENT) ? plot_job().window.tool : d.def_tool;
        if (ctx && ctx->draw.path_out) ctx->draw.path_out(ctx, nullptr, plot_job().window.def_tool);
    }
    const double s = TEST_SIDE;
    move_job(ctx, x, y);
    draw_job(ctx, x + s, y);
    draw_job(ctx, x + s, y + s);
    draw_job(ctx, x, y + s);
    draw_job(ctx, x, y);
    draw_job(ctx, x + s, y + s);
    move_job(ctx, x, y + s);
    draw_job(ctx, x + s, y);

    if (plot_job().hooks.drv_job_end) plot_job().hooks.drv_job_end(ctx);
    close_direct();
    restore_view(kept);
}

void plot_tool_job(int running)
{
    s_comp_off_kept = running != 0;
    if (s_comp_off_kept) read_comp_off(s_comp_off);
}

void plot_port_job_name(PortChannel* port, const DocContext* ctx)
{
    if (!port || !ctx) return;
    const char* name = ctx->file.name[0] ? ctx->file.name : ctx->title;
    size_t i = 0;
    for (; name[i] && i + 1 < sizeof port->job_name; ++i) port->job_name[i] = char(cp850_to_cp1252(uint8_t(name[i])));
    port->job_name[i] = 0;
}

void plot_goto_position(DocContext* ctx, int to_job_position)
{
    const KeptView kept = keep_view();
    if (!open_direct(ctx, "REF")) return;
    plain_output();
    const PlotOutputState& o = plot_job().output;
    const double x = (to_job_position == 1 ? o.job_pos_x : 0.0) + o.plot_area.left;
    const double y = (to_job_position == 1 ? o.job_pos_y : 0.0) + o.plot_area.bottom;
    move_job(ctx, x, y);
    close_direct();
    first_segment();
    restore_view(kept);
}
