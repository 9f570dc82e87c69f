// The module host's plotter and output request groups (see plotreq.h).
#include "plot/plotreq.h"

#include "document/docservice.h"
#include "document/plugin.h"
#include "document/plugin_api.h"
#include "plot/plot.h"
#include "plot/plotsend.h"
#include "plot/print/print.h"
#include "plot/tooltab.h"

#include <cstdint>
#include <cstdio>

namespace {

// Group 2, 0x20F: text to the running output through its send hook: p
// the text, q its length (0: one line, the output adds the line end).
int32_t send_text(void* p, void* q)
{
    if (!p || !plot_job().hooks.drv_send) return -1;
    const auto length = static_cast<int32_t>(reinterpret_cast<intptr_t>(q));
    if (length < 0) return -1;
    return plot_job().hooks.drv_send(&plot_job().settings.port, static_cast<const char*>(p), length) < 0 ? -1 : 0;
}

// Group 2, 0x20A to 0x211 (but 0x20F): values of the plot engine, q four
// doubles (a rectangle: top, left, bottom, right) or two (x, y).
int32_t engine_value(int32_t request, double* v)
{
    PlotOutputState& o = plot_job().output;
    switch (request) {
    case 0x20A:
    case 0x20B: {
        DRect& r = o.segment_rect;
        if (request == 0x20B) r = DRect{v[0], v[1], v[2], v[3]};
        v[0] = r.top, v[1] = r.left, v[2] = r.bottom, v[3] = r.right;
        return 0;
    }
    case 0x20C:
    case 0x20D:
        if (request == 0x20D) o.output_offset_x = v[0], o.output_offset_y = v[1];
        v[0] = o.output_offset_x, v[1] = o.output_offset_y;
        return 0;
    case 0x20E:
        v[0] = o.clip_rect.top, v[1] = o.clip_rect.left, v[2] = o.clip_rect.bottom, v[3] = o.clip_rect.right;
        return 0;
    default:  // 0x210, 0x211
        if (request == 0x211) o.copy_offset_x = v[0], o.copy_offset_y = v[1];
        v[0] = o.copy_offset_x, v[1] = o.copy_offset_y;
        return 0;
    }
}

// Group 2, 0x206: the running output's speed, p the document, q the
// percentage; -1 when no job runs or its driver takes no speed.
int32_t output_speed(void* p, void* q)
{
    const DrvSpeedFn speed = plot_job().hooks.drv_speed;
    if (!p || !plot_job().output.running || !speed) return -1;
    return speed(static_cast<DocContext*>(p), plugin_word(q)) < 0 ? -1 : 0;
}

// Group 2: drawing through the running plot output (0x204 move and 0x205
// draw to the PathPoint q on the job's context p, 0x209 sends the layer p;
// only while a job runs), the engine's values and 0x20F the text; the
// drawing callbacks are the document's own.
int32_t engine_request(int32_t request, void* p, void* q)
{
    const bool running = plot_job().output.running != 0;
    switch (request) {
    case 0x204:
    case 0x205:
        if (!running || !p || !q) return -1;
        if (request == 0x204)
            plot_move_to(static_cast<DocContext*>(p), static_cast<const PathPoint*>(q));
        else
            plot_draw_to(static_cast<DocContext*>(p), static_cast<const PathPoint*>(q));
        return 0;
    case 0x209:
        if (!running || !p) return -1;
        return plot_send_layer(static_cast<PathLayer*>(p), 0) < 0 ? -1 : 0;
    case 0x20A:
    case 0x20B:
    case 0x20C:
    case 0x20D:
    case 0x20E:
    case 0x210:
    case 0x211:
        return q ? engine_value(request, static_cast<double*>(q)) : -1;
    case 0x20F:
        return send_text(p, q);
    case 0x206:
        return output_speed(p, q);
    default:  // 0x201, 0x202, 0x208: the document's drawing callbacks
        return PLUGIN_REQUEST_PASSED;
    }
}

}  // namespace

int32_t plot_plotter_request(int32_t request, void* p, void* q)
{
    // A print job's output answers first (plot/print), then the plot engine.
    const int32_t rc = prn_output_request(request, p, q);
    return rc != PLUGIN_REQUEST_PASSED ? rc : engine_request(request, p, q);
}

namespace {

// Group 10 pairs (x, y or width, height, millimetres): 0xA03 the output
// offsets, 0xA04 the media size, 0xA05 the current segment's origin, 0xA06
// its size, 0xA07 the copy offsets, 0xA10 the job's origin, 0xA12 the
// usable media length and width.
int32_t job_pair(int32_t request, double* v)
{
    const PlotOutputState& o = plot_job().output;
    switch (request) {
    case 0xA03:
        v[0] = o.output_offset_x, v[1] = o.output_offset_y;
        break;
    case 0xA04:
        v[0] = plot_job().settings.width, v[1] = plot_job().settings.height;
        break;
    case 0xA05:
        v[0] = o.segment_rect.left, v[1] = o.segment_rect.bottom;
        break;
    case 0xA06:
        v[0] = o.segment_rect.right - o.segment_rect.left, v[1] = o.segment_rect.top - o.segment_rect.bottom;
        break;
    case 0xA07:
        v[0] = o.copy_offset_x, v[1] = o.copy_offset_y;
        break;
    case 0xA10:
        v[0] = plot_job().params.job_origin_x, v[1] = plot_job().params.job_origin_y;
        break;
    default:  // 0xA12
        v[0] = plot_job().media_x, v[1] = plot_job().media_y;
        break;
    }
    return 0;
}

// Group 10: values of the running output. 0xA01: q an int32, 1 while a
// print job runs; 0xA08: q two doubles, the output's units per millimetre
// in x and y (the printer's pixels, else the plotter's steps).
}  // namespace

int32_t plot_output_request(int32_t request, void*, void* q)
{
    if (!q) return -1;
    // A print, running or about to run in the plot window, or plotting.
    const DocServices& s = doc_services();
    const bool print_job = s.printing && s.printing() && s.print_target && s.print_target(nullptr, nullptr) >= 0;
    const bool printing = plot_job().print_mode != 0 || print_job;
    switch (request) {
    case 0xA01:
        *static_cast<int32_t*>(q) = printing ? 1 : 0;
        return 0;
    case 0xA03:
    case 0xA04:
    case 0xA05:
    case 0xA06:
    case 0xA07:
    case 0xA10:
    case 0xA12:
        return job_pair(request, static_cast<double*>(q));
    case 0xA02:  // q 255 characters: the current tool's name, empty for none
    case 0xA11: {  // q an int32: the current tool's flags
        const PlotWindow& w = plot_job().window;
        const bool known = w.tool_entries && w.tool >= 0 && w.tool < w.tool_entry_count;
        if (request == 0xA02)
            std::snprintf(static_cast<char*>(q), 255, "%s", known ? w.tool_entries[w.tool].text : "");
        else
            *static_cast<int32_t*>(q) = known ? w.tool_entries[w.tool].flags : 0;
        return 0;
    }
    case 0xA09: {
        int16_t* v = static_cast<int16_t*>(q);
        v[0] = static_cast<int16_t>(plot_job().output.copies_x);
        v[1] = static_cast<int16_t>(plot_job().output.copies_y);
        return 0;
    }
    case 0xA08: {
        double* v = static_cast<double*>(q);
        // The printer's pixels while a print record is there (a print
        // about to run has none yet: the plotter's steps).
        if (!(printing && s.print_resolution && s.print_resolution(&v[0], &v[1])))
            v[0] = v[1] = plot_plotter_resolution(&plot_job().desc);
        return 0;
    }
    default:
        return -1;
    }
}

