// Print mode and the print job: the pseudo plotter of command language 5,
// the device's six hooks (the system's printer or a plug-in print
// driver), the copies and pages of a job and the output of each object's
// layers.
#include "plot/print/print.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/plugin.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "plot/print/wprn.h"
#include "plot/curverun.h"
#include "plot/driver.h"
#include "plot/legend.h"
#include "plot/pathrec.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotseg.h"
#include "plot/plotsend.h"
#include "plot/plotwin.h"
#include "render/bitmaps/bmpimage.h"
#include "render/out.h"
#include "render/outservice.h"
#include "plot/print/band.h"
#include "plot/print/psout.h"
#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// The plot state print mode replaces, as it was at prn_start.
struct PrintSavedState {
    PlotJobKept plot;
    int16_t prn_active;
    int32_t tool;  // the plot window's current tool
};

namespace {

constexpr int32_t CMDLANGUAGE_PRINTER = 5;
constexpr int32_t LINE_BUFFER_SIZE = 8192;
constexpr int32_t PS_POINT_SPARE = 100;  // room behind point_limit in the PostScript buffer
constexpr uint32_t PRINTER_DESC_FLAGS = 0xA0;
constexpr uint32_t PPF_PRINTING = 0x10;  // plot parameters' mark of a running print job
constexpr double OPEN_PATH_GAP = 0.5;    // mm: a gap above this leaves a path open
constexpr int PRN_ERR_DRAW = -30;        // a bitmap could not be drawn on the device

// The switches of a print job, read when it starts: on when not 0.
struct PrintKeys {
    int32_t ps_bitmaps;          // bitmaps go to a PostScript printer as images
    int32_t ps_binary;           // PostScript bitmaps in binary
    int32_t no_ps_binary;        // never in binary (wins)
    int32_t no_outline_on_fill;  // filled areas get no outline
    int32_t fill_on_print;       // fill areas even when the plot does not
};
// Filled by ini_load_keys in prepare_job, so each job reads the settings afresh. The key table
// below holds the addresses of these fields, which is why the record lives at namespace scope.
PrintKeys g_keys{};

const IniKey print_keys[] = {
    ini_int("PSBITMAPS", &g_keys.ps_bitmaps, 1, INI_READ_ONLY),
    ini_int("PSBINARY", &g_keys.ps_binary, 0, INI_READ_ONLY),
    ini_int("NOPSBINARY", &g_keys.no_ps_binary, 0, INI_READ_ONLY),
    ini_int("PRINT_NO_OUTLINEONFILL", &g_keys.no_outline_on_fill, 0, INI_READ_ONLY),
    ini_int("FILLONPRINT", &g_keys.fill_on_print, 0, INI_READ_ONLY),
};
const IniTable print_table = ini_table(print_keys);
const IniTable* const print_tables[] = {&print_table};

// ----------------------------------------------------------- plot state

void save_plot_state(PrintSavedState& s)
{
    plot_job_keep(s.plot);
    s.prn_active = prn_job().active;
    s.tool = plot_job().window.tool;
}

// Puts the saved plot parameters back, keeping what the live record owns
// (segment tables, group state, extent table, writer record, current path)
// and its document context.
void restore_params(const PlotParams& saved)
{
    // Both pointers are read from the live record before the put-back and written again after it.
    // Whatever the saved record holds for them, the document that is current now stays attached.
    DocContext* const doc = plot_job().params.plot_doc;
    DocContext* const ctx = plot_job().params.job_ctx;
    plot_params_put_back(saved);
    plot_job().params.plot_doc = doc;
    plot_job().params.job_ctx = ctx;
}

// Undoes prn_start from the state kept by save_plot_state. Only prn_end calls it, while the print
// record that owns the saved state still exists.
void restore_plot_state(const PrintSavedState& s)
{
    plot_job().settings = s.plot.settings;
    plot_job().desc = s.plot.desc;
    restore_params(s.plot.params);
    plot_job_put_back_switches(s.plot);
    plot_job().window.tool = s.tool;
    prn_job().active = s.prn_active;
}

// The pseudo plotter of printing and the printer's entry of the table
// (the spare one after the last real plotter).
void install_printer_plotter()
{
    // Every field not set here starts at zero. The whole description is replaced, so this must run
    // before plugin_setup or wprn_setup supply the page size and further flags.
    PlotterDesc d{};
    d.quality_factor = 1.2;
    d.resolution = 1.0;
    d.cmd_language = CMDLANGUAGE_PRINTER;
    d.pen_count = 1;
    d.flags = int32_t(PRINTER_DESC_FLAGS);
    plot_job().desc = d;
    // Reads the element one past the counted plotters, so the table must have count + 1 entries.
    // With 12 plotters the printer is entry 12. plugin_setup later writes the driver's device name
    // into this same entry.
    if (drv_plotters().entries && drv_plotters().count >= 0) {
        plot_job().current_entry = drv_plotters().count;
        plot_job().settings.plotter_id = drv_plotters().entries[drv_plotters().count].id;
    }
    plot_job().settings.stripe_dist = 0;
    plot_job().settings.x_offset = plot_job().settings.y_offset = 0;
    plot_job().settings.use_plotter_window = 0;
    plot_job().settings.cut = 0;
}

// ------------------------------------------------------ plug-in driver

int plugin_send(uint32_t code, void* data)
{
    if (!prn_job().record || !prn_job().record->plugin) return -1;
    return bus_send(prn_job().record->plugin, code, data);
}

// Turns the driver's answer into what the job tests for in a begin hook: 0 or more becomes 1 (go
// on), a negative answer or no driver becomes 0. The end hooks pass the raw answer on.
int fwd_begin(uint32_t code, DocContext* ctx)
{
    return plugin_send(code, ctx) >= 0 ? 1 : 0;
}

// Asks for one run per copy: with 3 wanted, copies_left is 3 and the job loop draws the document
// three times. The counts are set before the message goes out. The driver's point limit replaces
// the one prn_print_job has just taken from the settings, and prepare_job sizes the PostScript
// buffer after that.
int fwd_begin_job(DocContext* ctx)
{
    PrintRecord* r = prn_job().record;
    r->copies_left = std::max(1, plot_job().pages);
    r->copies_per_run = 1;
    if (r->plugin_point_limit > 0) r->point_limit = r->plugin_point_limit;
    return fwd_begin(PRN_MSG_BEGIN_JOB, ctx);
}
int fwd_end_job(DocContext* ctx)
{
    return plugin_send(PRN_MSG_END_JOB, ctx);
}
int fwd_begin_copy(DocContext* ctx)
{
    return fwd_begin(PRN_MSG_BEGIN_COPY, ctx);
}
int fwd_end_copy(DocContext* ctx)
{
    return plugin_send(PRN_MSG_END_COPY, ctx);
}
int fwd_begin_page(DocContext* ctx)
{
    return fwd_begin(PRN_MSG_BEGIN_PAGE, ctx);
}
int fwd_end_page(DocContext* ctx)
{
    return plugin_send(PRN_MSG_END_PAGE, ctx);
}

// The raw PostScript text of the job to the driver: the bytes written.
int fwd_data(PortChannel*, const char* text, int32_t length)
{
    // The record is on the stack and only points at the caller's text, so both last no longer than
    // this send.
    PrnDataRecord rec{MSGREC_PRINT_DATA, int32_t(sizeof(PrnDataRecord)), {0, 0}, text, length};
    return plugin_send(PRN_MSG_DATA, &rec);
}

void set_bit16(int16_t& field, int32_t caps, int32_t bit)
{
    field = (caps & bit) ? 1 : 0;
}

// Clears the bit as well as setting it, so nothing left over from an earlier device survives. The
// printer's 0xA0 becomes 0xA1 when the driver reports PRN_CAP_PAGE_X, and stays or returns to 0xA0
// when it does not.
void set_flag(int32_t& flags, int32_t caps, int32_t cap, int32_t bit)
{
    flags = (caps & cap) ? (flags | bit) : (flags & ~bit);
}

// The device's page and capabilities from the driver.
void plugin_setup(PrintRecord* r)
{
    PrnSetupRecord rec{};
    rec.tag = MSGREC_PRINT_SETUP;
    rec.size = int32_t(sizeof rec);
    bus_send(r->plugin, PRN_MSG_SETUP, &rec);
    // The driver fills the name, so the last byte is forced to zero before the text is tested and
    // copied.
    rec.device_name[sizeof rec.device_name - 1] = 0;
    const int32_t caps = rec.caps;
    set_flag(plot_job().desc.flags, caps, PRN_CAP_PAGE_X, 0x1);
    set_flag(plot_job().desc.flags, caps, PRN_CAP_PAGE_Y, 0x400000);
    set_flag(plot_job().desc.flags, caps, PRN_CAP_FLAG_1000000, 0x1000000);
    // The parameter flags are unsigned and set_flag takes a signed reference, so they pass through
    // a local copy and back.
    int32_t pflags = int32_t(plot_job().params.flags);
    set_flag(pflags, caps, PRN_CAP_ROWS_FROM_TOP, int32_t(PPF_ROWS_FROM_TOP));
    plot_job().params.flags = uint32_t(pflags);
    set_bit16(r->postscript, caps, PRN_CAP_POSTSCRIPT);
    set_bit16(r->clip_capable, caps, PRN_CAP_CLIP);
    set_bit16(r->offer_rotate, caps, PRN_CAP_ROTATE);
    set_bit16(r->offer_auto_feed, caps, PRN_CAP_AUTO_FEED);
    set_bit16(r->offer_feed_at_end, caps, PRN_CAP_FEED_AT_END);
    set_bit16(r->offer_cut_off, caps, PRN_CAP_CUT_OFF);
    set_bit16(r->offer_tool_list, caps, PRN_CAP_TOOL_LIST);
    plot_job().settings.width = plot_job().desc.width = rec.page_width_mm;
    plot_job().settings.height = plot_job().desc.height = rec.page_height_mm;
    r->px_per_mm_x = rec.px_per_mm_x;
    r->px_per_mm_y = rec.px_per_mm_y;
    // Kept apart from point_limit, because prn_print_job resets that one for every job.
    // fwd_begin_job puts this value in its place, if it is above zero.
    r->plugin_point_limit = rec.point_limit;
    // These are starting values for a driver. prepare_job can still clear them: bitmaps when
    // PSBITMAPS is on and the device is not PostScript, binary when NOPSBINARY is on.
    r->flags |= PRF_PS_BITMAPS | PRF_PS_BINARY;
    if (rec.device_name[0] && drv_plotters().entries && plot_job().current_entry >= 0) {
        PlotterEntry& e = drv_plotters().entries[plot_job().current_entry];
        std::snprintf(e.name, sizeof e.name, "%s", rec.device_name);
    }
}

// The driver's hooks in place of the device's: false when it answered
// with an error (the device's hooks stay).
bool plugin_take_hooks(PrintRecord* r)
{
    PrnHooksRecord rec{MSGREC_PRINT_HOOKS, int32_t(sizeof(PrnHooksRecord)), {0, 0}, 0, 0};
    if (bus_send(r->plugin, PRN_MSG_QUERY_HOOKS, &rec) < 0) {
        // With no flags set, prn_bind_hooks also leaves the PostScript text with the device
        // instead of sending it to the driver.
        r->plugin_flags = 0;
        return false;
    }
    r->plugin_flags = rec.flags;
    const uint32_t f = rec.flags;
    // Only the hooks the driver claims are replaced. The others keep the functions put in by
    // install_device_hooks, so that call has to come first.
    if (f & PRN_PLUGIN_BEGIN_JOB) prn_job().hooks.print_begin_job = fwd_begin_job;
    if (f & PRN_PLUGIN_END_JOB) prn_job().hooks.print_end_job = fwd_end_job;
    if (f & PRN_PLUGIN_BEGIN_COPY) prn_job().hooks.print_begin_copy = fwd_begin_copy;
    if (f & PRN_PLUGIN_END_COPY) prn_job().hooks.print_end_copy = fwd_end_copy;
    if (f & PRN_PLUGIN_BEGIN_PAGE) prn_job().hooks.print_begin_page = fwd_begin_page;
    if (f & PRN_PLUGIN_END_PAGE) prn_job().hooks.print_end_page = fwd_end_page;
    return true;
}

void install_device_hooks()
{
    prn_job().hooks =
        PrintHooks{wprn_begin_job, wprn_end_job, wprn_begin_copy, wprn_end_copy, wprn_begin_page, wprn_end_page};
}

// ---------------------------------------------------- drawing callbacks

int ps_send(PortChannel*, const char* text, int32_t length)
{
    return wprn_ps_send(nullptr, text, length);
}

int ps_colour(DocContext* doc, DocObject* obj, int)
{
    return out_ps_object_colour(doc, obj);
}

int object_begin_cb(DocContext* ctx, DocObject* obj)
{
    prn_object_begin(ctx, obj);
    return 0;
}

int object_end_cb(DocContext* ctx, DocObject* obj)
{
    prn_object_end(ctx, obj);
    return 0;
}

int spline_cb(DocContext* ctx, int32_t first, int32_t last, int16_t closed, double* work)
{
    return prn_ps_spline(ctx, first, last, closed, work);
}

bool postscript()
{
    return prn_job().record && prn_job().record->postscript;
}

}  // namespace

// ------------------------------------------------------------ print mode

void prn_start()
{
    // A print mode still running is ended first. Otherwise save_plot_state would keep the
    // printer's own settings as the plot state, and the real plotter could not be put back.
    if (prn_job().record) prn_end();
    auto* r = static_cast<PrintRecord*>(std::calloc(1, sizeof(PrintRecord)));
    auto* saved = new (std::nothrow) PrintSavedState{};
    // If either allocation fails, the other is released and print mode does not start: the record
    // pointer stays null and the plot state is as it was. The record comes from calloc and the
    // saved state from new, so each has its own way of being freed, here and in prn_end.
    if (!r || !saved) {
        std::free(r);
        delete saved;
        return;
    }
    r->saved = saved;
    r->point_limit = PRN_DEFAULT_POINT_LIMIT;
    // Must come before the assignments below, which overwrite the very values it keeps.
    save_plot_state(*saved);
    prn_job().record = r;

    plot_job().output.spool_mode = 0;
    plot_job().output.axis_swap = 0;
    plot_job().output.mirror = 0;
    plot_job().output.weed_frame_on = 0;
    plot_job().output.hatch_on = 1;
    prn_job().active = 1;
    plot_job().params.flags &= ~uint32_t(PPF_ROWS_FROM_TOP);
    install_printer_plotter();

    int32_t module_id = 0;
    // The broadcast has to be answered and to yield a module number other than 0. If no
    // subscription is found for that number, the plug-in pointer is null and the system's printer
    // is set up instead.
    if (bus_broadcast(PRN_MSG_QUERY_DRIVER, &module_id, BUS_STOP_FIRST) > 0 && module_id)
        r->plugin = static_cast<BusSubscriber*>(plugin_find_subscription(module_id));
    if (r->plugin) {
        plugin_setup(r);
    } else {
        wprn_setup();
        // The plot window lays the job out on the printer's page.
        if (wprn_page_width() > 0 && wprn_page_height() > 0) {
            plot_job().settings.width = plot_job().desc.width = wprn_page_width();
            plot_job().settings.height = plot_job().desc.height = wprn_page_height();
        }
    }

    r->line_buffer = static_cast<char*>(std::calloc(1, LINE_BUFFER_SIZE));
    // A failed allocation does not stop print mode; a capacity of 0 marks the missing buffer.
    r->line_capacity = r->line_buffer ? LINE_BUFFER_SIZE : 0;
    install_device_hooks();
    if (r->plugin) plugin_take_hooks(r);
}

// Does nothing without a record, so it may be called twice. The driver is told first, while the
// record and the printer's settings are still in place. The plot state is restored next, and the
// record that owns the saved state is freed last.
void prn_end()
{
    PrintRecord* r = prn_job().record;
    if (!r) return;
    if (r->plugin) bus_send(r->plugin, PRN_MSG_END, nullptr);
    if (r->saved) restore_plot_state(*r->saved);
    std::free(r->line_buffer);
    std::free(r->ps_points);
    delete r->saved;
    std::free(r);
    prn_job().record = nullptr;
    prn_job().hooks = PrintHooks{};
}

// Called for each job once the begin hook has succeeded. Moves and draws of the plot only go to
// the path recorder; an object's layers are printed from object_end_cb, when all its paths are
// known.
void prn_bind_hooks(DocContext* ctx)
{
    PlotDriverHooks& h = plot_job().hooks;
    h.drv_job_init = nullptr;
    h.drv_job_end = nullptr;
    h.drv_segment_end = nullptr;
    h.drv_job_abort = prn_job_abort;
    h.drv_move = plot_pathrec_move;
    h.drv_draw = plot_pathrec_draw;
    h.drv_draw_run = nullptr;
    if (ctx) {
        ctx->draw.object_begin = object_begin_cb;
        ctx->draw.after_path = object_end_cb;
    }
    if (postscript()) {
        if (ctx) {
            ctx->draw.spline_out = curve_run_passer;
            ctx->draw.path_out = ps_colour;
        }
        h.drv_spline = spline_cb;
        h.drv_send = ps_send;
    } else if (ctx) {
        ctx->draw.path_out = wprn_select_colour;
    }
    // Comes last so that a driver which takes the data replaces ps_send, set just above for a
    // PostScript device.
    if (prn_job().record && (prn_job().record->plugin_flags & PRN_PLUGIN_DATA)) h.drv_send = fwd_data;
}

// ------------------------------------------------------------- the job

namespace {

// Device units, clip tolerance, the point buffer and the switches of the
// settings: false when the PostScript buffer cannot be had.
bool prepare_job(DocContext* ctx, PrintRecord* r)
{
    // The lower bound keeps the divisions below finite when a device reports no resolution.
    const double px = std::max(r->px_per_mm_x, 1e-9), py = std::max(r->px_per_mm_y, 1e-9);
    if (r->postscript) {
        // PostScript output counts in hundredths of a device pixel. At 10 pixels per mm a unit is
        // 0.001 mm and the tolerance 150 units, or 0.15 mm. The other branch has units of 0.1 mm
        // and a factor of 1.5, which is the same 0.15 mm.
        r->mm_per_px_x = 0.01 / px;
        r->mm_per_px_y = 0.01 / py;
        plot_job().output.clip_tolerance = 150 * std::max(r->mm_per_px_x, r->mm_per_px_y);
        // A limit of 1000 gives 1100 records. The spare ones let a path run a little past the
        // limit before it is flushed.
        const size_t n = size_t(std::max(r->point_limit, 0)) + PS_POINT_SPARE;
        r->ps_points = static_cast<PathPoint*>(std::calloc(n, sizeof(PathPoint)));
        if (!r->ps_points) return false;
    } else {
        r->mm_per_px_x = 1 / px;
        r->mm_per_px_y = 1 / py;
        plot_job().output.clip_tolerance = 1.5 * std::max(r->mm_per_px_x, r->mm_per_px_y);
    }
    ini_load_keys(app_settings_section(), print_tables, 1, 0);
    if (g_keys.ps_bitmaps) {
        if (r->postscript)
            r->flags |= PRF_PS_BITMAPS;
        else
            r->flags &= ~PRF_PS_BITMAPS;
    }
    if (g_keys.ps_binary) r->flags |= PRF_PS_BINARY;
    if (g_keys.no_ps_binary) r->flags &= ~PRF_PS_BINARY;
    r->no_outline_on_fill = g_keys.no_outline_on_fill ? 1 : 0;
    r->fill = plot_job().output.hatch_on;
    if (g_keys.fill_on_print) r->fill = 1;
    plot_job().output.hatch_on = 0;

    plot_job().params.flags |= PPF_PRINTING;
    ctx->doc_flags |= DOC_PRINTING;
    ctx->draw_mode = DRAW_OUTLINE;
    // The printer's quality factor is 1.2, so quality 4 gives a tolerance of 0.3 and higher
    // quality gives finer curves. A quality of 0 or less counts as 1 and avoids dividing by zero.
    plot_job().output.curve_tolerance = plot_job().desc.quality_factor / std::max(plot_job().quality, 1);
    if (plot_pathrec_begin(ctx, 0, PATHREC_BOXES | PATHREC_CHECK_CLOSED) == 0) plot_job().pathrec->closure_limit = 1.0;
    plot_job().output.plot_abort = 0;
    // The copy loop subtracts at least this many copies on each pass. With 0 it would never come
    // to an end.
    r->copies_per_run = std::max(r->copies_per_run, 1);
    return true;
}

bool segment_selected(int column, int row)
{
    if (plot_job().params.plot_all_segs) return true;
    // The selection is stored row by row: with 4 columns, column 2 of row 1 is element 6. Without
    // a selection table no segment is chosen, unless all are to be plotted.
    const int16_t* sel = plot_job().output.seg_select;
    return sel && sel[column + row * plot_job().params.seg_columns] != 0;
}

void print_copy(DocContext* ctx)
{
    for (int row = 0; row < plot_job().params.seg_rows; ++row)
        for (int column = 0; column < plot_job().params.seg_columns; ++column) {
            if (!segment_selected(column, row)) continue;
            // A page that cannot be begun is skipped without its end hook, and the remaining
            // segments are still tried.
            if (!prn_job().hooks.print_begin_page || !prn_job().hooks.print_begin_page(ctx)) continue;
            plot_segment(ctx, column, row);
            // The legend goes on the page of the first segment, after its drawing. If that segment
            // is not selected, the copy has no legend.
            if (column == 0 && row == 0 && plot_job().params.legend_on) plot_legend();
            if (prn_job().hooks.print_end_page) prn_job().hooks.print_end_page(ctx);
        }
}

void finish_job(DocContext* ctx, PrintRecord* r)
{
    plot_pathrec_end(ctx);
    if (prn_job().hooks.print_end_job) prn_job().hooks.print_end_job(ctx);
    if (DocContext* doc = plot_job().params.plot_doc) {
        doc->full_repaint = 1;
        doc->partial_repaint = 1;
    }
    plot_job().output.hatch_on = r->fill;
    plot_job().params.flags &= ~PPF_PRINTING;
    std::free(r->ps_points);
    r->ps_points = nullptr;
    r->point_count = 0;
}

}  // namespace

int16_t prn_print_job(DocContext* ctx)
{
    PrintRecord* r = prn_job().record;
    if (!r || !ctx) return 0;
    std::free(r->ps_points);
    r->ps_points = nullptr;
    r->point_count = 0;
    r->plugin_needs_banding = r->plugin_band_count = 0;
    r->point_limit = settings_ps_limit > 0 ? settings_ps_limit : PRN_DEFAULT_POINT_LIMIT;
    // A very small limit in the settings is raised to 16 points.
    if (r->point_limit < 16) r->point_limit = 16;
    if (r->saved) plot_params_copy(&r->saved->plot.params, &plot_job().params);

    int16_t result = 0;
    if (prn_job().hooks.print_begin_job && prn_job().hooks.print_begin_job(ctx)) {
        prn_bind_hooks(ctx);
        if (prepare_job(ctx, r)) {
            // The begin hook sets copies_left. With 5 copies and 2 per run the passes print 2, 2
            // and 1. The count also goes down when a copy cannot be begun, so a failing device
            // does not keep the loop running.
            while (r->copies_left > 0) {
                r->copies_this_run = std::min(r->copies_left, r->copies_per_run);
                if (prn_job().hooks.print_begin_copy && prn_job().hooks.print_begin_copy(ctx)) {
                    print_copy(ctx);
                    if (prn_job().hooks.print_end_copy) prn_job().hooks.print_end_copy(ctx);
                }
                r->copies_left -= r->copies_this_run;
            }
            result = 1;
        }
    }
    finish_job(ctx, r);
    return result;
}

// ---------------------------------------------------- objects and layers

namespace {

// Feeds the recorder the layer's paths: its counts, path boxes and the
// closure check then describe exactly what is printed.
void record_layer(DocContext* ctx, PathLayer* layer)
{
    if (!plot_job().pathrec) return;
    plot_pathrec_reset();
    const int pools = layr_pool_count(layer);
    for (int i = 0; i < pools; ++i) {
        PointPool* pool = layr_pool(layer, i);
        const int n = pool_point_count(pool);
        const PathPoint* pts = pool_points(pool);
        for (int j = 0; j < n; ++j) {
            // DPoint takes y first, while PathPoint holds its code, then x, then y. Swapping the
            // two here would turn the drawing on its side without an error from the compiler.
            const DPoint p{pts[j].y, pts[j].x};
            // The first point of a pool is entered as a move whatever code it carries, so each
            // pool starts a path of its own.
            plot_pathrec_add(ctx, j == 0 ? PT_MOVE : pts[j].code, &p, 0);
        }
    }
    plot_pathrec_add(ctx, 0, nullptr, 0);
}

bool pool_open(PointPool* pool)
{
    const int n = pool_point_count(pool);
    // A pool with fewer than two points counts as open and is therefore never filled. Otherwise
    // the gap between the ends decides: 0.3 mm in both x and y is 0.42 mm and closed, 0.4 mm in
    // both is 0.57 mm and open.
    if (n < 2) return true;
    const PathPoint* p = pool_points(pool);
    return std::hypot(p[n - 1].x - p[0].x, p[n - 1].y - p[0].y) > OPEN_PATH_GAP;
}

// Moves the open paths of the layer into a new layer (null when there are
// none or no memory).
PathLayer* take_open_paths(PathLayer* layer)
{
    PathLayer* open = nullptr;
    // Runs from the last pool down, so removing pool i leaves the positions still to be visited
    // unchanged.
    for (int i = layr_pool_count(layer) - 1; i >= 0; --i) {
        PointPool* pool = layr_pool(layer, i);
        if (!pool_open(pool)) continue;
        if (!open && !(open = layr_new(4))) return nullptr;
        // The pool is removed from the layer only after the new layer has taken it. If that fails,
        // it stays where it was and is printed with the closed paths.
        if (layr_insert_pools(open, 0, &pool) < 0) continue;
        layr_remove_pools(layer, i, 1);
    }
    return open;
}

}  // namespace

void prn_object_begin(DocContext* ctx, DocObject* obj)
{
    plot_pathrec_reset();
    out_dc_begin(ctx, obj, nullptr);
}

void prn_object_end(DocContext* ctx, DocObject* obj)
{
    PrintRecord* r = prn_job().record;
    if (!r) return;
    plot_pathrec_add(ctx, 0, nullptr, 0);
    if (PathLayer* layer = out_dc_current_layer()) record_layer(ctx, layer);
    if (r->postscript)
        ps_object_begin(prn_job().active, obj);
    else
        wprn_object_begin(ctx, obj);
    // This only leaves a trace; the text is printed all the same. The flag describes the layer
    // just fed to the recorder by record_layer.
    if (plot_job().pathrec && (plot_job().pathrec->flags & PATHREC_OPEN_FOUND) && obj && obj->type == OBJ_TEXT)
        log_trace("*** object %d type %d, open loop(s) detected !", int(obj->id), int(obj->type));
    // Printing a layer may clear the fill switch, for instance through the fill question. Putting
    // it back here limits that to this object.
    const int16_t fill = r->fill;
    prn_print_layer(ctx, obj);
    r->fill = fill;
    if (r->postscript) ps_object_end(prn_job().active, obj);
}

void prn_print_layer(DocContext* ctx, DocObject* obj)
{
    PrintRecord* r = prn_job().record;
    PathLayer* layer = out_dc_current_layer();
    if (!r || !layer || layr_query(layer, LAYRQ_POINTS, nullptr) <= 0) return;
    if (OutlineContainer* c = out_dc_paths())
        for (int i = 0; i < cnta_layer_count(c); ++i) layr_update_bbox(cnta_layer(c, i));
    layr_update_bbox(layer);
    // Only a filling job separates the open paths, since filling one would paint an area its
    // outline does not enclose. Without fill, everything goes out in one pass.
    PathLayer* open = r->fill ? take_open_paths(layer) : nullptr;
    if (layr_pool_count(layer) > 0) {
        record_layer(ctx, layer);
        prn_band_layer(ctx, obj, layer);
    }
    if (!open) return;
    // Read again after the closed paths are printed, so a switch cleared during that pass stays
    // cleared. The open paths are then printed as outlines and returned to the layer, which the
    // caller still uses.
    const int16_t fill = r->fill;
    r->fill = 0;
    record_layer(ctx, open);
    prn_band_layer(ctx, obj, open);
    r->fill = fill;
    layr_append_layer(layer, open, 1);
    layr_free(open);
}

// --------------------------------------------------------------- bitmaps

DRect prn_page_rect(const DRect& world)
{
    const DRect& seg = plot_job().output.segment_rect;
    // Moves the segment's lower left corner to the output offset. With a segment starting at 100
    // and an offset of 10, a world x of 150 becomes 60 on the page.
    const double dx = plot_job().output.output_offset_x - seg.left;
    const double dy = plot_job().output.output_offset_y - seg.bottom;
    return DRect{world.top + dy, world.left + dx, world.bottom + dy, world.right + dx};
}

int prn_draw_bitmap(ImageHandle image, DRect* box, const void*, int flags)
{
    if (image < 0 || !box) return -20;
    DRect page = prn_page_rect(*box);
    const int rc = prn_draw_bitmap_page(image, &page, flags);
    // After a direct draw the caller's box holds device pixels. When bitmaps go out as PostScript
    // images, or drawing fails, it keeps its millimetres.
    if (rc == 0 && !(prn_job().record && (prn_job().record->flags & PRF_PS_BITMAPS))) *box = page;
    return rc;
}

// The box in the print job's coordinates, as the plotter output maps points.
static DRect print_box(DRect b)
{
    const PlotJob& job = plot_job();
    // Mirroring and swapping the axes cancel out, so x is turned only when just one is on. With a
    // mirror width of 100, left 10 and right 30 become 90 and 70; at scale 2 they end as 45 and
    // 35. The sides are not sorted again, so left may exceed right.
    if (job.output.mirror != job.output.axis_swap) {
        b.left = job.params.mirror_width - b.left;
        b.right = job.params.mirror_width - b.right;
    }
    const double s = job.params.scale > 0 ? job.params.scale : 1.0;
    b.left /= s, b.right /= s, b.top /= s, b.bottom /= s;
    const double ox = job.settings.x_offset, oy = job.settings.y_offset;
    // With swapped axes x becomes y: left and right supply top and bottom, and the two plot
    // offsets change places with them.
    if (job.output.axis_swap) return DRect{oy + b.left, ox + b.bottom, oy + b.right, ox + b.top};
    return DRect{b.top + oy, b.left + ox, b.bottom + oy, b.right + ox};
}

void prn_place_bitmap(ImageHandle image, const DRect* box, const void* data, int flags, DRect* out)
{
    DRect r = print_box(*box);
    prn_draw_bitmap(image, &r, data, flags);
    // The result code is dropped and the box is handed out even when nothing was drawn, in
    // whichever units prn_draw_bitmap left it.
    if (out) *out = r;
}

int prn_draw_bitmap_page(ImageHandle image, DRect* page, int flags)
{
    PrintRecord* r = prn_job().record;
    if (image < 0 || !page) return -20;
    // Tested before the device, because PostScript images need no drawing device.
    if (r && (r->flags & PRF_PS_BITMAPS)) return ps_bitmap(image, page, flags);
    if (!r || !r->device) return -20;
    const double page_h = plot_job().settings.height;
    RCT rect;
    // Device y runs down from the top edge: on a page 297 mm high at 10 pixels per mm, a top of
    // 290 mm becomes pixel 70. Fractions are cut off, and each result has to fit in 16 bits.
    rect.left = int16_t(page->left * r->px_per_mm_x);
    rect.right = int16_t(page->right * r->px_per_mm_x);
    rect.top = int16_t((page_h - page->top) * r->px_per_mm_y);
    rect.bottom = int16_t((page_h - page->bottom) * r->px_per_mm_y);
    if (bmp_display(static_cast<DrawDC*>(r->device), &rect, image, 0) <= 0) return PRN_ERR_DRAW;
    page->top = rect.top;
    page->left = rect.left;
    page->bottom = rect.bottom;
    page->right = rect.right;
    return 0;
}

// ------------------------------------------------------------ hooks

int prn_ps_spline(DocContext* ctx, int32_t first, int32_t last, int16_t, double* w)
{
    if (!w) return 0;
    for (int32_t i = first; i < last; ++i) {
        // The work array consists of blocks of 1010 values, one per coefficient, so index i must
        // stay below 1010. Segment i is the cubic p + b*t + c*t*t + d*t*t*t for t from 0 to L.
        const double L = w[i + 8080];
        const double px = w[i], py = w[i + 1010];
        const double bx = w[i + 2020], cx = w[i + 3030], dx = w[i + 4040];
        const double by = w[i + 5050], cy = w[i + 6060], dy = w[i + 7070];
        // Control points of the same cubic in Bezier form. With L = 3, p = 0, b = 1, c = 1 and d =
        // 0 they lie at 1 and 5 and the end at 12, which is t + t*t at t = 3. The start point is
        // not sent; the path must already be there.
        const DPoint c1{py + L * by / 3, px + L * bx / 3};
        const DPoint c2{c1.y + (L * by + L * L * cy) / 3, c1.x + (L * bx + L * L * cx) / 3};
        const DPoint end{py + L * by + L * L * cy + L * L * L * dy, px + L * bx + L * L * cx + L * L * L * dx};
        plot_pathrec_add(ctx, PT_BEZIER_CTRL, &c1, 0);
        plot_pathrec_add(ctx, PT_BEZIER_CTRL, &c2, 0);
        plot_pathrec_add(ctx, PT_BEZIER_END, &end, 0);
    }
    return 1;
}

// Only raises the flag; nothing is cancelled or released here.
int prn_job_abort(DocContext*)
{
    plot_job().output.plot_abort = 1;
    return 1;
}

void prn_printer_label()
{
    char label[64];
    if (!xvt_res_get_str(5505, label, sizeof label) || !label[0]) std::snprintf(label, sizeof label, "Drucken");
    std::snprintf(settings_print_caption, sizeof settings_print_caption, "%s - %s", label, default_printer_name());
}

int32_t prn_host_request(int32_t request, void*, void* q)
{
    auto* ctx = static_cast<DocContext*>(q);
    switch (request) {
    case 0x1101:
        wprn_ps_page_begin(ctx);
        return 0;
    case 0x1102:
        wprn_ps_page_end(ctx);
        return 0;
    case 0x1103:
        return ps_begin_epsf(ctx);
    case 0x1104:
        return ps_end_epsf(ctx);
    default:
        return -1;
    }
}

// ------------------------------------------------- the output requests

namespace {

HostOutputRec* output_record(void* p)
{
    auto* r = static_cast<HostOutputRec*>(p);
    // Both tag and size must match before a field is read, so a record of another kind or layout
    // is treated as no record at all.
    return r && r->tag == HOSTREC_OUTPUT && r->size == int32_t(sizeof(HostOutputRec)) ? r : nullptr;
}

void output_point(const HostOutputRec* o, bool move)
{
    const DPoint out = plot_output_point(o->x, o->y);
    const PathPoint pt{move ? PT_MOVE : PT_LINE, out.x, out.y};
    if (postscript()) {
        // A non-zero answer from the add function calls for sending what has been collected so
        // far. The 0 marks a flush in the middle; the last one, with 1, comes with request 0x202.
        if (ps_path_point(&pt)) ps_path_flush(o->obj, 0);
    } else if (wprn_add_point(&pt)) {
        wprn_flush(o->doc, o->obj, 0);
    }
}

}  // namespace

int32_t prn_output_request(int32_t request, void* p, void* q)
{
    PrintRecord* r = prn_job().record;
    // Text lines (0x20F) and requests without an output record are the
    // host's own.
    if (request == 0x20F) return PLUGIN_REQUEST_PASSED;
    // Checked before the print record, so a request without a valid output record goes back to the
    // host whether or not printing is on.
    HostOutputRec* o = output_record(p);
    if (!o) return PLUGIN_REQUEST_PASSED;
    // Without a print job the drawing callbacks of a plot are the host's.
    if (!r) return request == 0x201 || request == 0x202 || request == 0x208 ? PLUGIN_REQUEST_PASSED : -1;
    switch (request) {
    // An outline arrives as 0x201, then 0x204 for moves and 0x205 for lines, then 0x202. The start
    // empties the point buffer, so points left from an earlier outline cannot join this one.
    case 0x201:
        if (postscript()) {
            ps_path_reset();
            r->first_path = 1;
        } else {
            wprn_reset_points();
            wprn_first_path();
            wprn_select_colour(o->doc, o->obj, 1);
        }
        return 0;
    case 0x204:
    case 0x205:
        output_point(o, request == 0x204);
        return 0;
    case 0x202:
        if (postscript())
            ps_path_flush(o->obj, 1);
        else
            wprn_flush(o->doc, o->obj, 1);
        return 0;
    case 0x208:
        // Calls whatever prn_bind_hooks installed: the PostScript colour or the device's colour
        // selection.
        if (o->doc && o->doc->draw.path_out) o->doc->draw.path_out(o->doc, o->obj, 1);
        if (postscript()) ps_object_begin(prn_job().active, o->obj);
        return 0;
    // Clipping to paths is offered only on the direct device, with the container in q. PostScript
    // refuses the start with -1 but answers the end request with 0.
    case 0x209:
        return postscript() ? -1 : wprn_clip_paths(static_cast<OutlineContainer*>(q));
    case 0x20A:
        if (!postscript()) wprn_clip_paths_end();
        return 0;
    default:
        return -1;
    }
}

// ------------------------------------------------------------ page set-up

int prn_page_setup(DocContext* doc)
{
    if (!wprn_setup()) return 0;
    // The caption follows the chosen printer even when the page size turns out to be unchanged and
    // 0 is returned.
    prn_printer_label();
    const double w = wprn_page_width(), h = wprn_page_height();
    // Sizes below 1 mm are taken as no page at all. The result is 1 only when the document's page
    // really changed, and only then are the sheet object recomputed and a full repaint requested.
    if (!doc || w < 1 || h < 1 || (doc->page_width == w && doc->page_height == h)) return 0;
    doc->page_width = w;
    doc->page_height = h;
    if (DocObject* page = doc->sheet_object) {
        page->width = w;
        page->height = h;
        obj_recompute(doc, page);
    }
    doc->full_repaint = 1;
    return 1;
}
