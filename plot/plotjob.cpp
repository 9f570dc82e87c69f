#include "plot/plotjob.h"

#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "document/menuface.h"
#include "document/object.h"
#include "document/windowface.h"
#include "geometry/hatch.h"
#include "plot/driver.h"
#include "plot/extent.h"
#include "plot/legend.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotdim.h"
#include "plot/plotgroup.h"
#include "plot/plotseg.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/plotwin.h"
#include "plot/port.h"
#include "plot/portbuffer.h"
#include "plot/ports/portkind.h"
#include "plot/sendfile.h"
#include "render/out.h"
#include "plot/prnmode.h"
#include "render/prnrec.h"
#include "document/doccontext.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The time-out of the port's first transfer, in tenths of a second.
constexpr int32_t FIRST_TIMEOUT = 20;
// Border margins of the outer segments (mm).
constexpr double BORDER_MARGIN = 2.0;
constexpr double BORDER_MARGIN_WIDE = 10.0;
// The column of the final feed that asks the writer to cut the media off.
constexpr int32_t CUT_OFF_COLUMN = INT32_MAX;
// Document flag of the job context: the job is not tiled at fixed borders.
constexpr uint32_t DOC_NO_SEGMENTATION = 0x100;
// Placed documents inside placed documents counted at most this deep.
constexpr int MAX_UNIT_DEPTH = 16;

// "Keine Verbindung zum Plotter: %s kann nicht geöffnet werden !"
constexpr int STR_PORT_NOT_OPENED = 2995;

// The spool file name asked at the job's start, for the files after it.
FILE_SPEC s_spool_spec{};
// The cut-off option was dropped for this job: its list could not be had.
bool s_cut_off_dropped = false;
// The writers are done: the job's end goes out.
bool s_writers_done = false;

void set_bit(uint32_t& word, uint32_t bit, bool on)
{
    word = on ? (word | bit) : (word & ~bit);
}

int32_t shown_units();

// The progress bar of the plot window, for a job that has one: the units
// whose bytes the device took.
void show_progress(int16_t show)
{
    plot_job().params.progress_shown = shown_units();
    const DocContext* ctx = plot_job().params.job_ctx;
    if (ctx && (ctx->kind & WINKIND_NO_WINDOW)) return;
    if (plot_job().window_open) plot_window_show_progress(show);
}

bool spool_per_segment()
{
    return plot_job().output.spool_mode && !(plot_job().settings.options & PLOPT_OWN_FEED);
}

// ---------------------------------------------------------------- output

void open_output(DocContext* ctx)
{
    PortChannel& port = plot_job().settings.port;
    if (plot_job().output.spool_mode) {
        const int files = (plot_job().settings.options & PLOPT_OWN_FEED) ? 1 : plot_job().params.segs_to_plot;
        plot_spool_open(&port.handle, &s_spool_spec, -1, files);
        return;
    }
    plot_port_job_name(&port, ctx);
    port.flags &= ~PORT_FLAG_NEVER_ASK;
    if (!plot_job().port_io.open) return;
    plot_job().port_io.open(&port, FIRST_TIMEOUT, plot_job().desc.timeout);
    // A port that could not be opened sends nothing: the user hears why
    // instead of a job that seems to have gone out.
    if (port.handle < 0) {
        char name[200], text[300];
        port_describe(&port, name, sizeof name);
        dlg_res_fill(STR_PORT_NOT_OPENED, name, text, sizeof text);
        dlg_message("%s", text);
    }
}

void close_spool_file()
{
    PortChannel& port = plot_job().settings.port;
    port_flush(&port);
    if (port.handle >= 0) close(port.handle);
    port.handle = -1;
}

void close_output(DocContext* ctx)
{
    if (plot_job().output.spool_mode) {
        close_spool_file();
        drv_bind_plotter(ctx);  // drv_send goes back to the port
        plot_job().settings.port.handle = -1;
    } else if (plot_job().port_io.close) {
        plot_job().port_io.close(&plot_job().settings.port);
    }
}

// The next spool file of a job with one file per segment: false when it
// cannot be made.
bool next_spool_file(DocContext* ctx)
{
    if (plot_job().hooks.drv_job_end) plot_job().hooks.drv_job_end(ctx);
    close_spool_file();
    plot_spool_open(&plot_job().settings.port.handle, &s_spool_spec, plot_job().params.segs_plotted,
                    plot_job().params.segs_to_plot);
    if (plot_job().settings.port.handle < 0) return false;
    if (plot_job().hooks.drv_job_init) plot_job().hooks.drv_job_init(ctx);
    return true;
}

// ---------------------------------------------------------------- the walk over the segments

struct SegmentWalk {
    bool have_prev = false;  // a segment was plotted
    DRect prev{};            // its rectangle
    int prev_column = -1;
    bool stop = false;  // a driver's answer or a missing spool file ends the job
};

// The media feed before segment (column, row): 1 plots it, 3 ends the job,
// anything else skips it.
int32_t feed_answer(DocContext* ctx, const SegmentWalk& w, int column, int row)
{
    const PlotParams& p = plot_job().params;
    const double stripe = plot_job().settings.stripe_dist;
    if (p.segs_to_plot <= 1 || ((plot_job().settings.options & PLOPT_OWN_FEED) && p.segs_plotted == 0) ||
        p.extent_table)
        return 1;
    double feed = w.have_prev ? w.prev.right - w.prev.left + stripe : 0.0;
    if (column == 1 || p.seg_columns == 1) feed += plot_job().settings.x_offset + plot_job().output.job_pos_x;
    if (w.have_prev && w.prev_column == p.seg_columns - 1) feed += stripe;
    return plot_job().hooks.drv_segment_end ? plot_job().hooks.drv_segment_end(ctx, column, row, feed) : 1;
}

void plot_one_segment(DocContext* ctx, SegmentWalk& w, int column, int row)
{
    PlotParams& p = plot_job().params;
    ++p.segs_plotted;
    if (spool_per_segment() && p.segs_plotted > 1 && !next_spool_file(ctx)) {
        w.stop = true;
        return;
    }
    plot_segment(ctx, column, row);
    if (column == 0 && row == 0 && p.legend_on && !plot_job().output.plot_abort) plot_legend();
    plot_seg_rect(&w.prev, column, row);
    w.have_prev = true;
    w.prev_column = column;
}

void walk_segments(DocContext* ctx, SegmentWalk& w)
{
    const PlotParams& p = plot_job().params;
    const PlotOutputState& o = plot_job().output;
    for (int row = 0; row < p.seg_rows; ++row)
        for (int column = 0; column < p.seg_columns; ++column) {
            if (!o.seg_select[column + row * p.seg_columns] && !p.plot_all_segs) continue;
            const int32_t answer = feed_answer(ctx, w, column, row);
            if (answer == 1)
                plot_one_segment(ctx, w, column, row);
            else if (answer == 3)
                w.stop = true;
            if (o.plot_abort || w.stop) return;
        }
}

// The feed after the job (options PLOPT_FEED_AFTER or PLOPT_CUT_OFF), with
// the question whether to cut the media off.
void final_feed(DocContext* ctx, const SegmentWalk& w)
{
    PlotParams& p = plot_job().params;
    if (!(plot_job().settings.options & (PLOPT_FEED_AFTER | PLOPT_CUT_OFF)) || plot_job().output.plot_abort ||
        p.extent_table)
        return;
    double feed = w.have_prev ? w.prev.right - w.prev.left + plot_job().segoverlap_x : 0.0;
    if (p.seg_columns == 1) feed += plot_job().settings.x_offset + plot_job().output.job_pos_x;
    if (w.have_prev && w.prev_column == p.seg_columns - 1) feed += plot_job().settings.stripe_dist;
    int32_t column = p.seg_columns;
    if (plot_job().settings.options & PLOPT_CUT_OFF) {
        if (dlg_yes_no(1, "%s", "Nach dem Ende abschneiden ?") == 1)
            column = CUT_OFF_COLUMN;
        else if (p.cut_count > 0)
            --p.cut_count;
    }
    if (plot_job().hooks.drv_segment_end) plot_job().hooks.drv_segment_end(ctx, column, 0, feed);
}

void follow_device();

// The driver's end of the job: after a stop its abort, then its end. What
// the writers sent goes out first (a stop cuts it where the command in
// flight ends), then the end, which is never cut. Both run whenever the
// output can still take bytes, also after the transfer was given up, so
// that the device is left at rest (pen or tool up, parked, the job's
// closing bytes). A value the device cannot take in them is left out
// without stopping the rest.
void end_driver(DocContext* ctx)
{
    PlotParams& p = plot_job().params;
    PlotOutputState& o = plot_job().output;
    PortChannel& port = plot_job().settings.port;
    s_writers_done = true;
    port_set_wait_hook(follow_device);
    port_flush(&port);
    const bool stopped = o.plot_abort || p.aborted;
    if (stopped) o.stopped = 1;
    if (port.handle < 0) return;
    // A stop dropped commands the writer sent: its end starts from where
    // the device is, its relative base where the commands the device got
    // left it, its pen perhaps down.
    const PortJobBytes sent = port_job_bytes();
    if (sent.cut) {
        o.rel_base_x = sent.cut_place.x;
        o.rel_base_y = sent.cut_place.y;
        o.pen_down = 1;
    }
    port_buffer_ending(&port, stopped);
    o.plot_abort = 0;
    o.job_ending = 1;
    o.abort_parked = 0;
    // The end goes out once: a writer whose abort is its end sends it once.
    const PlotDriverHooks& h = plot_job().hooks;
    if (stopped && h.drv_job_abort) h.drv_job_abort(ctx);
    if (h.drv_job_end && !(stopped && h.drv_job_abort == h.drv_job_end)) h.drv_job_end(ctx);
    o.job_ending = 0;
    o.abort_parked = 0;
}

// ---------------------------------------------------------------- how far a stopped job got

// At every progress step: the bytes the writers had handed to the port
// then, and the units done. A stopped job reached the units whose bytes
// the device took.
struct ReachStep {
    uint64_t handed;
    int32_t done;
};
std::vector<ReachStep> s_reach;

[[gnu::noinline]] void add_reach(uint64_t handed, int32_t done)
{
    s_reach.push_back(ReachStep{handed, done});
}

void note_reach()
{
    const PlotJob& job = plot_job();
    const PlotParams& p = job.params;
    if (!p.progress_total || job.output.spool_mode) return;
    // Steps that handed nothing since the last reach the same bytes.
    const uint64_t handed = port_job_handed();
    if (!s_reach.empty() && s_reach.back().handed == handed)
        s_reach.back().done = std::max(s_reach.back().done, p.progress_done);
    else
        add_reach(handed, p.progress_done);
}

// The job's units whose bytes are among the first taken bytes.
int32_t reached_units(uint64_t taken)
{
    int32_t done = 0;
    for (const ReachStep& r : s_reach)
        if (r.handed <= taken) done = std::max(done, r.done);
    return done;
}

// The share of the job's units that reached the device (where the port
// can tell, else the system), in percent; -1 without a count.
int16_t reached_percent()
{
    const PlotParams& p = plot_job().params;
    if (p.progress_total <= 0 || plot_job().output.spool_mode) return -1;
    const PortJobBytes b = port_job_bytes();
    const int64_t done = reached_units(b.taken - std::min(b.unsent, b.taken));
    return int16_t(std::clamp<int64_t>(done * 100 / p.progress_total, 0, 100));
}

// What the progress bar shows: the units done whose bytes the device took
// where the port can tell (a line, a connection), as the stopped job's
// word counts them; on other ports the writers' progress, and once the
// writers are done the units whose bytes the system took (a device file's
// job goes out as it ends).
int32_t shown_units()
{
    const PlotParams& p = plot_job().params;
    if (plot_job().output.spool_mode || !port_queued(&plot_job().settings.port)) return p.progress_done;
    if (!port_job_tells_device() && !s_writers_done) return p.progress_done;
    return std::min(reached_units(port_job_device_taken()), p.progress_done);
}

// While the port waits for the device (and once the writers are done while
// the device still takes the job: a device file's job goes out as it
// ends), the progress the window shows follows the device.
void follow_device()
{
    const PlotParams& p = plot_job().params;
    if (p.progress_total <= 0 || shown_units() == p.progress_shown) return;
    show_progress(0);
}

// From the driver's start to its end: the segments between the job
// events.
void run_driver(DocContext* ctx)
{
    PlotParams& p = plot_job().params;
    PlotOutputState& o = plot_job().output;
    p.segs_plotted = 0;
    if (plot_job().hooks.drv_job_init && !plot_job().hooks.drv_job_init(ctx)) {
        close_output(ctx);
        return;
    }
    if (obj_broadcast(EV_PLOT_JOB_BEGIN, ctx, nullptr) < 0) o.plot_abort = 1;
    SegmentWalk w;
    if (!o.plot_abort) walk_segments(ctx, w);
    final_feed(ctx, w);
    obj_broadcast(EV_PLOT_JOB_END, ctx, nullptr);
    end_driver(ctx);
    close_output(ctx);
    if (o.stopped) {
        o.reached_percent = reached_percent();
        o.reached_sent = port_job_bytes().tells ? 0 : 1;
        o.end_unfinished = port_job_bytes().end_unfinished ? 1 : 0;
    }
}

// The output road of a job (not printing): the job's helpers around the
// opened output.
void run_output(DocContext* ctx)
{
    PlotOutputState& o = plot_job().output;
    plot_tool_job(1);
    plot_group_begin();
    plot_progress_init(ctx);
    plot_extent_begin(ctx);
    plot_cutlist_init(ctx);
    if (o.hatch_on) hatch_init(plot_job().params.fill_distance);
    const PlotterDesc& d = plot_job().desc;
    if (!(d.flags & PDF_TOOL_BY_COLOUR))
        plot_job().window.def_tool = (d.flags & PDF_DEF_TOOL_CURRENT) ? plot_job().window.tool : d.def_tool;
    open_output(ctx);
    // The job's commands go out in large blocks; while the port waits the
    // bar follows the device.
    port_buffer_begin(&plot_job().settings.port);
    port_set_wait_hook(follow_device);
    if (plot_job().settings.port.handle >= 0)
        run_driver(ctx);
    else if (o.spool_mode)
        drv_bind_plotter(ctx);  // no spool file: later output goes to the port again
    port_buffer_end(&plot_job().settings.port);
    port_set_wait_hook(nullptr);
    if (o.hatch_on) hatch_exit();
    plot_cutlist_free(ctx);
    plot_extent_end();
    plot_group_end();
    plot_tool_job(0);
}

// The job's starting state.
void start_state()
{
    PlotParams& p = plot_job().params;
    PlotOutputState& o = plot_job().output;
    o.running = 1;
    o.plot_abort = 0;
    o.refusal_told = 0;
    s_reach.clear();
    s_writers_done = false;
    p.aborted = 0;
    p.cur_column = p.cur_row = 0;
    o.clip_tolerance = 0.05;
    o.curve_tolerance = plot_job().desc.quality_factor / std::max(plot_job().quality, 1);
    if (plot_job().desc.flags & PDF_SPOOL) o.spool_mode = 1;
    if (!(plot_job().settings.options & PLOPT_OWN_FEED)) plot_job().settings.stripe_dist = 0;
    p.border_margin = (o.quickplot_job || p.margin_mode) ? BORDER_MARGIN_WIDE : BORDER_MARGIN;
}

// ---------------------------------------------------------------- units

int32_t count_depth = 0;

int32_t add_units(DocContext* ctx, DocObject* obj, int32_t, void* user)
{
    *static_cast<int64_t*>(user) += plot_count_units(ctx, obj);
    // A group counts its members itself: its walk ends here.
    return obj->type == OBJ_GROUP ? 1 : 0;
}

int32_t text_units(const DocObject* obj)
{
    const char* t = obj->tail.text.text;
    return t ? int32_t(std::strlen(t)) : 0;
}

int32_t clamp_units(int64_t n)
{
    return int32_t(std::clamp<int64_t>(n, 0, INT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------- the job

void plot_job_run(DocContext* ctx)
{
    if (!ctx || !plot_job().params.seg_table || !plot_job().output.seg_select) return;
    plot_job().params.job_ctx = ctx;
    drv_bind_plotter(ctx);
    plot_job_bound(ctx);
}

// The job itself; plot_job_bound marks the document busy around it.
static void run_bound(DocContext* ctx)
{
    PlotParams& p = plot_job().params;
    // The outcome the plot window shows is this job's from here on.
    plot_job().output.stopped = plot_job().output.end_unfinished = plot_job().output.reached_sent = 0;
    plot_job().output.reached_percent = -1;
    ctx->draw_mode = DRAW_OUTLINE;
    set_bit(ctx->view_flags, VIEW_SMOOTH, prn_job().active != 0);
    set_bit(ctx->doc_flags, DOC_NO_SEGMENTATION, p.no_segmentation != 0);
    if (plot_job().hooks.drv_phase && !plot_job().hooks.drv_phase(ctx, DRV_PHASE_JOB_START)) return;
    const double stripe = plot_job().settings.stripe_dist;
    start_state();
    plot_seg_forget_boxes();
    if (!prn_job().active) save_settings();
    plot_count_segments();
    if (p.measure) plot_dim_begin(ctx);
    if (prn_job().active) {
        p.border_margin = 0;
        prn_mode_run(ctx);
    } else {
        run_output(ctx);
    }
    if (p.measure) plot_dim_end();
    plot_seg_forget_boxes();
    // The stripe distance is a setting of the plotter: it comes back
    // whatever the driver answers.
    plot_job().settings.stripe_dist = stripe;
    const bool reset = !plot_job().hooks.drv_phase || plot_job().hooks.drv_phase(ctx, DRV_PHASE_JOB_END);
    // A transfer given up belongs to this job: the next transfer, the
    // tablet's too, asks again whatever the driver answered.
    p.aborted = 0;
    if (!reset) return;
    plot_job().output.plot_abort = 0;
}

void plot_job_bound(DocContext* ctx)
{
    PlotParams& p = plot_job().params;
    if (!ctx || !p.seg_table || !plot_job().output.seg_select) return;
    // What the job reads stays as it is while it runs.
    const JobHoldScope hold(plot_job_hold(ctx));
    if (!hold.held()) return;
    p.job_ctx = ctx;
    out_plot_set_sender(plot_send_layer);
    DocContext* const kept = plot_job().job_context;
    plot_job().job_context = p.plot_doc ? p.plot_doc : ctx;
    // The menus show what waits for the job ("Datei senden..." off).
    doc_menu_state(doc_current_document());
    run_bound(ctx);
    plot_job().job_context = kept;
    doc_menu_state(doc_current_document());
}

JobHold plot_job_hold(DocContext* ctx)
{
    JobHold h;
    const bool printing = prn_job().active != 0;
    h.kind = printing ? JOB_PRINT : plot_job().output.quickplot_job ? JOB_QUICKPLOT : JOB_PLOT;
    h.doc = plot_job().params.plot_doc ? plot_job().params.plot_doc : ctx;
    h.copy = ctx;
    h.plotter = !printing;
    h.ask_stop = plot_window_stop_question;
    return h;
}

// ---------------------------------------------------------------- progress

void plot_progress_init(DocContext* ctx)
{
    PlotParams& p = plot_job().params;
    const PlotOutputState& o = plot_job().output;
    p.units_per_copy = plot_count_units(ctx, nullptr);
    p.progress_done = p.progress_shown = 0;
    p.progress_total = clamp_units(int64_t(p.units_per_copy) * p.segs_to_plot * o.copies_x * o.copies_y);
    show_progress(1);
}

void plot_progress_step()
{
    PlotParams& p = plot_job().params;
    if (!p.progress_total) return;
    ++p.progress_done;
    note_reach();
    show_progress(0);
}

void plot_progress_skip(DocObject* obj)
{
    PlotParams& p = plot_job().params;
    if (!p.progress_total || !obj) return;
    p.progress_done += obj->type == OBJ_TEXT ? text_units(obj) : 1;
    note_reach();
    show_progress(0);
}

int32_t plot_count_units(DocContext* ctx, DocObject* obj)
{
    if (!obj) {
        if (!ctx || count_depth >= MAX_UNIT_DEPTH) return 0;
        ++count_depth;
        int64_t sum = 0;
        obj_iterate(ctx, nullptr, OIT_GROUP_BEFORE | OIT_NO_RECT, add_units, &sum);
        --count_depth;
        return clamp_units(sum);
    }
    switch (obj->type) {
    case OBJ_TEXT:
        return text_units(obj);
    case OBJ_DOCREF:
        return obj->tail.docref.placed ? plot_count_units(obj->tail.docref.placed, nullptr) : 1;
    case OBJ_GROUP:
        return obj->tail.group.member_count;
    default:
        return 1;
    }
}

void plot_count_segments()
{
    PlotParams& p = plot_job().params;
    const int16_t* sel = plot_job().output.seg_select;
    const int n = std::max(p.seg_columns, 0) * std::max(p.seg_rows, 0);
    int32_t selected = 0;
    for (int i = 0; sel && i < n; ++i)
        if (sel[i]) ++selected;
    p.plot_all_segs = selected == 0 ? 1 : 0;
    p.segs_to_plot = selected ? selected : n;
}

// ---------------------------------------------------------------- cut list

void plot_cutlist_init(DocContext* ctx)
{
    PlotParams& p = plot_job().params;
    plot_cutlist_free(ctx);
    if (!(plot_job().settings.options & PLOPT_CUT_OFF)) return;
    p.cut_list = new (std::nothrow) int32_t[PLOT_CUT_LIST_MAX]();
    if (p.cut_list) return;
    plot_job().settings.options &= ~PLOPT_CUT_OFF;
    s_cut_off_dropped = true;
}

void plot_cutlist_free(DocContext*)
{
    PlotParams& p = plot_job().params;
    delete[] p.cut_list;
    p.cut_list = nullptr;
    p.cut_count = 0;
    if (s_cut_off_dropped) plot_job().settings.options |= PLOPT_CUT_OFF;
    s_cut_off_dropped = false;
}
