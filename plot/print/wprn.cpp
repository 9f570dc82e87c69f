#include "plot/print/wprn.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/printset.h"
#include "document/object.h"
#include "platform/draw/dc.h"
#include "platform/print/prndev.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotwin.h"
#include "plot/print/print.h"
#include "render/outservice.h"
#include "document/doccontext.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double INCH_PER_MM = 0.03937007874;
// Widening of a band clip: where a filled band reaches the layer's box,
// and on every side of an unfilled one (pixels).
constexpr long BAND_WIDEN_FILLED = 2;
constexpr long BAND_WIDEN_OUTLINE = 1;
// The abort procedure runs every so many passthrough writes.
constexpr int PS_SENDS_PER_EVENTS = 256;
// The record's switch of binary PostScript bitmap data.
constexpr uint32_t FLAG_PS_BINARY = 0x2;

struct Wprn {
    PrintDevice* dev = nullptr;
    DrawDC* page_dc = nullptr;  // the PDF device's pages as a drawing target
    std::string printer;        // the device's name
    std::string output_file;    // the file when no queue is chosen (tests)
    std::string doc_name;
    double page_w = PRNDEV_DEFAULT_WIDTH_MM;
    double page_h = PRNDEV_DEFAULT_HEIGHT_MM;
    // the abort dialog
    WINDOW dialog = NULL_WIN;
    WINDOW parent = NULL_WIN;
    bool user_cancelled = false;
    // the copies of the job: how many, which one prints, how many went out
    int copies_total = 0;
    int copy_number = 0;
    int copies_printed = 0;
    // the point buffer: points in pixels, the sizes of the closed paths
    std::vector<DcPoint> points;
    std::vector<int> sizes;
    int32_t path_points = 0;  // of the current, not yet closed path
    bool first_path = false;
    uint32_t colour = 0;  // brush and pen
    bool clip_active = false;
    int ps_sends = 0;
} g;

PrintRecord* rec()
{
    return prn_job().record;
}

double px_x(double x_mm)
{
    return std::trunc(x_mm * rec()->px_per_mm_x);
}
double px_y(double y_mm)
{
    return std::trunc((g.page_h - y_mm) * rec()->px_per_mm_y);
}

int32_t clamp_px(double v)
{
    constexpr double LIMIT = 1.0e8;
    if (!(v == v)) return 0;
    return int32_t(std::fmax(-LIMIT, std::fmin(LIMIT, v)));
}

// The page height in device pixels, as the passthrough's transform takes it.
int page_height_px()
{
    return int(g.page_h * rec()->px_per_mm_y);
}

// ------------------------------------------------------------ the buffer

// Closes the current path: a path of fewer than two points is dropped.
void close_path()
{
    if (g.path_points >= 2)
        g.sizes.push_back(g.path_points);
    else
        g.points.resize(g.points.size() - size_t(g.path_points));
    g.path_points = 0;
}

// The record's view of the buffer: points held, paths and the current
// path's points.
void sync_record()
{
    if (PrintRecord* r = prn_job().record) {
        r->point_count = int32_t(g.points.size());
        r->path_count = int32_t(g.sizes.size());
        r->path_point_count = g.path_points;
    }
}

void clear_buffer()
{
    g.points.clear();
    g.sizes.clear();
    g.path_points = 0;
    g.first_path = false;
    sync_record();
}

bool may_fill(const DocObject* obj)
{
    return rec()->fill && obj && !(obj->flags & OBJF_NOFILL);
}

// Every path closed on its first point, filled: one area of all paths, or
// (polygons not allowed) one polygon that returns to the start through
// the starts of the paths.
bool fill_paths()
{
    size_t at = 0;
    for (int n : g.sizes) {
        g.points[at + size_t(n) - 1] = g.points[at];
        at += size_t(n);
    }
    const int figures = int(g.sizes.size());
    if (figures > 1 && rec()->polygons_ok)
        return prndev_poly_polygon(g.dev, g.points.data(), g.sizes.data(), figures, g.colour) == 1;
    std::vector<DcPoint> one(g.points);
    std::vector<size_t> starts;
    at = 0;
    for (int n : g.sizes) starts.push_back(at), at += size_t(n);
    for (int i = figures - 2; i >= 0; --i) one.push_back(g.points[starts[size_t(i)]]);
    int count = int(one.size());
    return prndev_poly_polygon(g.dev, one.data(), &count, 1, g.colour) == 1;
}

bool outline_paths()
{
    size_t at = 0;
    for (int n : g.sizes) {
        if (prndev_polyline(g.dev, g.points.data() + at, n, g.colour) != 1) return false;
        at += size_t(n);
    }
    return true;
}

// Keeps the last point as a path of one point that the next buffer
// continues.
void carry_last_point()
{
    DcPoint last = g.points.back();
    clear_buffer();
    g.points.push_back(last);
    g.path_points = 1;
    g.first_path = true;
    sync_record();
}

// ------------------------------------------------------- the abort dialog

long abort_dlg_cb(WINDOW dlg, EVENT* ep)
{
    if (!ep) return 0;
    switch (ep->type) {
    case E_CREATE:
        g.dialog = dlg;
        xvt_dlg_set_own_close_box(dlg, true);
        break;
    case E_CONTROL:
        // Any button cancels the print.
        wprn_cancel();
        xvt_vobj_destroy(dlg);
        break;
    case E_CLOSE:
        // The close box is greyed: only the button cancels.
        break;
    case E_DESTROY:
        if (g.dialog == dlg) g.dialog = NULL_WIN;
        break;
    default:
        break;
    }
    return 0;
}

void close_dialog()
{
    if (g.parent != NULL_WIN) xvt_vobj_set_enabled(g.parent, true);
    if (g.dialog != NULL_WIN) xvt_vobj_destroy(g.dialog);
    g.dialog = NULL_WIN;
    g.parent = NULL_WIN;
}

// The record's drawing target: the PDF device's pages while its document
// is open (images are drawn on it), none otherwise.
void set_page_dc(bool open)
{
    dc_free(g.page_dc);
    g.page_dc = nullptr;
    if (open && g.dev && prndev_surface(g.dev))
        g.page_dc = dc_for_page(prndev_surface(g.dev), prndev_page_width_px(g.dev), prndev_page_height_px(g.dev));
    if (prn_job().record) prn_job().record->device = g.page_dc;
}

// Why there is no printer: the chosen one that the print system no longer
// has, by its name, else the printer's message.
std::string no_printer_text()
{
    const std::string missing = sys_printer_missing();
    if (missing.empty()) return sys_load_text(WPRN_STR_NO_PRINTER);
    char text[256];
    dlg_res_fill(WPRN_STR_PRINTER_MISSING, missing.c_str(), text, sizeof text);
    return text;
}

// A print that no printer took: why, and that nothing was printed.
void tell_nothing_printed()
{
    dlg_message("%s\r%s", no_printer_text().c_str(), sys_load_text(WPRN_STR_NOTHING_PRINTED).c_str());
}

// A copy that did not reach the printer (a queue that does not answer, a
// file that cannot be written): named, with the copies that went out, and
// the user chooses whether to try again or to end the job. True to try
// the copy again.
bool copy_not_delivered()
{
    log_printf("print: copy %d of %d did not reach %s", g.copy_number, g.copies_total, g.printer.c_str());
    char head[256], count[256];
    const bool file = g.dev && prndev_info(g.dev)->to_file;
    dlg_res_fill(file ? WPRN_STR_NOT_SAVED : WPRN_STR_UNREACHABLE, g.printer.c_str(), head, sizeof head);
    const std::string done = std::to_string(g.copies_printed), total = std::to_string(g.copies_total);
    const char* const values[] = {done.c_str(), total.c_str()};
    if (g.copies_printed > 0)
        dlg_res_fill_values(WPRN_STR_COPIES_PRINTED, values, 2, count, sizeof count);
    else
        std::snprintf(count, sizeof count, "%s", sys_load_text(WPRN_STR_NOTHING_PRINTED).c_str());
    const std::string retry = sys_load_text(WPRN_STR_RETRY), cancel = sys_load_text(WPRN_STR_CANCEL);
    const int answer = dlg_ask_cancel(1, retry.c_str(), cancel.c_str(), nullptr, "%s\r%s\r%s", head, count,
                                      sys_load_text(WPRN_STR_TRY_AGAIN).c_str());
    if (answer == 0) return true;
    plot_job().output.plot_abort = 1;
    return false;
}

void end_device()
{
    set_page_dc(false);
    if (g.dev) prndev_close(g.dev);
    g.dev = nullptr;
}

void ps_line(const char* text)
{
    prndev_passthrough(g.dev, text, std::strlen(text));
    prndev_passthrough(g.dev, "\r\n", 2);
}

// "PRINT_NO_OUTLINEONFILL" as the device set-up reads it: a flag.
int16_t g_no_outline = 0;
const IniKey device_keys[] = {
    ini_flag("PRINT_NO_OUTLINEONFILL", &g_no_outline, 0, INI_READ_ONLY),
};
const IniTable device_table = ini_table(device_keys);
const IniTable* const device_tables[] = {&device_table};

}  // namespace

// ------------------------------------------------------------------ set-up

PrintDevice* wprn_printer_dc(char* name_out)
{
    sys_printer_setup(0);
    const PrinterSettings* chosen = sys_printer_dc();
    // A chosen printer that is gone or cannot be reached has no stand-in.
    std::string name = chosen ? chosen->printer : sys_printer_choice().empty() ? g.output_file : std::string();
    if (name_out) std::snprintf(name_out, 256, "%s", name.c_str());
    if (name.empty()) return nullptr;
    PrnDevInfo info;
    if (!prndev_query(name.c_str(), &info)) return nullptr;
    return prndev_open(info);
}

void wprn_set_output_file(const char* path)
{
    g.output_file = path ? path : "";
}

bool wprn_setup()
{
    char name[256] = "";
    PrintDevice* dev = wprn_printer_dc(name);
    if (!dev) {
        dlg_message("%s", no_printer_text().c_str());
        return false;
    }
    const PrnDevInfo* info = prndev_info(dev);
    PrintRecord* r = rec();
    g.page_w = info->page_width_mm;
    g.page_h = info->page_height_mm;
    g.printer = name;
    // The page is the print job's media, as a plug-in driver's page is.
    plot_job().settings.width = plot_job().desc.width = g.page_w;
    plot_job().settings.height = plot_job().desc.height = g.page_h;
    if (r) {
        r->clip_capable = 1;
        r->offer_rotate = r->offer_auto_feed = r->offer_feed_at_end = r->offer_cut_off = r->offer_tool_list = 0;
        r->px_per_mm_x = info->dpi_x * INCH_PER_MM;
        r->px_per_mm_y = info->dpi_y * INCH_PER_MM;
        r->postscript = info->postscript ? 1 : 0;
        r->flags &= ~FLAG_PS_BINARY;
        ini_load_keys(app_get_ini_section(), device_tables, 1, 0);
        r->no_outline_on_fill = g_no_outline;
    }
    // The printer's entry of the plotter table carries the device's name.
    if (drv_plotters().entries && plot_job().current_entry >= 0) {
        PlotterEntry& e = drv_plotters().entries[plot_job().current_entry];
        // Cut to the entry's name.
        const size_t n = std::min(std::strlen(name), sizeof e.name - 1);
        std::memcpy(e.name, name, n);
        e.name[n] = 0;
    }
    if (r) r->ps_pushed = 0;
    prndev_close(dev);
    return true;
}

double wprn_page_width()
{
    return g.page_w;
}
double wprn_page_height()
{
    return g.page_h;
}

// --------------------------------------------------------------- the hooks

int wprn_begin_job(DocContext* ctx)
{
    PrintRecord* r = rec();
    if (!r) return 0;
    r->copies_left = plot_job().pages > 1 ? plot_job().pages : 1;
    r->copies_per_run = 1;
    g.copies_total = r->copies_left;
    g.copy_number = g.copies_printed = 0;
    g.colour = 0;
    clear_buffer();
    end_device();
    char name[256] = "";
    g.dev = wprn_printer_dc(name);
    if (!g.dev) {
        tell_nothing_printed();
        return 0;
    }
    const PrnDevInfo* info = prndev_info(g.dev);
    g.printer = name;
    g.page_w = info->page_width_mm;
    g.page_h = info->page_height_mm;
    r->postscript = info->postscript ? 1 : 0;
    r->px_per_mm_x = info->dpi_x * INCH_PER_MM;
    r->px_per_mm_y = info->dpi_y * INCH_PER_MM;
    r->ps_pushed = 0;
    r->flags &= ~FLAG_PS_BINARY;
    const char* file = ctx ? ctx->file.name : "";
    g.doc_name = std::string(app_get_product_name()) + " - " + (file ? file : "");
    std::snprintf(r->doc_name, sizeof r->doc_name, "%s", g.doc_name.c_str());
    return 1;
}

int wprn_end_job(DocContext*)
{
    close_dialog();
    end_device();
    clear_buffer();
    g.clip_active = false;
    return 0;
}

int wprn_begin_copy(DocContext*)
{
    PrintRecord* r = rec();
    if (!r || !g.dev) return 0;
    // After a cancel or a printer given up the remaining copies are
    // skipped.
    if (plot_job().output.plot_abort) return 0;
    r->page_open = 0;
    g.user_cancelled = false;
    g.parent = plot_window_handle();
    if (g.dialog == NULL_WIN) xvt_dlg_create_res(WD_MODELESS, WPRN_DLG_ABORT, EM_ALL, abort_dlg_cb, 0);
    if (g.dialog == NULL_WIN) return 0;
    xvt_vobj_set_title(g.dialog, g.doc_name.c_str());
    if (g.parent != NULL_WIN) xvt_vobj_set_enabled(g.parent, false);
    r->polygons_ok = 1;
    g.copy_number = g.copies_printed + 1;
    while (!prndev_start_doc(g.dev, g.doc_name.c_str()))
        if (!copy_not_delivered()) return 0;
    set_page_dc(true);
    return 1;
}

// The copy's document after its last page: sent, or, after a cancel,
// dropped. A copy that did not reach the printer is asked about: printed
// again (the run takes it once more) or the job ends.
int wprn_end_copy(DocContext*)
{
    PrintRecord* r = rec();
    if (g.user_cancelled) {
        set_page_dc(false);
        prndev_abort_doc(g.dev);
        log_printf("print: copy %d of %d cancelled", g.copy_number, g.copies_total);
    } else {
        if (r && r->page_open) prndev_end_page(g.dev);
        set_page_dc(false);
        if (prndev_end_doc(g.dev)) {
            g.copies_printed += r ? std::max(1, r->copies_this_run) : 1;
            if (prndev_info(g.dev)->to_file) log_printf("print: printed to %s", g.printer.c_str());
        } else if (copy_not_delivered() && r) {
            r->copies_left += std::max(1, r->copies_this_run);
        }
    }
    if (r) r->page_open = 0;
    // The dialog stays for the next copy (the job's end closes it): one
    // that went and came back with every copy would lose a click on its
    // button between two copies.
    if (g.user_cancelled) {
        if (g.parent != NULL_WIN) xvt_vobj_set_enabled(g.parent, true);
        g.parent = NULL_WIN;
    }
    return 0;
}

// A page of the copy, unless the copy is cancelled or can no longer reach
// the printer: then no page starts (0), and the copy ends at the page in
// flight.
int wprn_begin_page(DocContext* ctx)
{
    PrintRecord* r = rec();
    wprn_abort_proc();
    if (plot_job().output.plot_abort || prndev_doc_failed(g.dev)) return 0;
    if (r && r->page_open) {
        prndev_end_page(g.dev);
        r->page_open = 0;
    }
    prndev_start_page(g.dev);
    g.clip_active = false;
    if (r && r->postscript) wprn_ps_page_begin(ctx);
    return 1;
}

int wprn_end_page(DocContext* ctx)
{
    PrintRecord* r = rec();
    if (r && r->postscript) wprn_ps_page_end(ctx);
    wprn_abort_proc();
    if (r && !plot_job().output.plot_abort) r->page_open = 1;
    return plot_job().output.plot_abort;
}

// ------------------------------------------------------ polygons and clips

int wprn_select_colour(DocContext*, DocObject* obj, int)
{
    g.colour = obj ? (obj->color & 0xFFFFFF) : 0;
    return 0;
}

int wprn_add_point(const PathPoint* point)
{
    PrintRecord* r = rec();
    if (!point || !r) return 0;
    if (pt_kind(point->code) == PT_MOVE) {
        if (g.first_path) {
            // A carried-over point is continued only by a line.
            g.first_path = false;
            g.points.resize(g.points.size() - size_t(g.path_points));
            g.path_points = 0;
        } else {
            close_path();
        }
    }
    g.points.push_back(DcPoint{clamp_px(px_x(point->x)), clamp_px(px_y(point->y))});
    ++g.path_points;
    sync_record();
    return int32_t(g.points.size()) >= r->point_limit ? 1 : 0;
}

int wprn_flush(DocContext*, DocObject* obj, int16_t last)
{
    PrintRecord* r = rec();
    if (!r || g.points.empty()) return 1;
    close_path();
    if (g.sizes.empty()) {
        clear_buffer();
        return 1;
    }
    wprn_abort_proc();
    if (!prndev_page_open(g.dev)) {
        // No page to draw on (the document could not be made): the points
        // go nowhere, which is no failure of the drawing.
        clear_buffer();
        return 1;
    }
    bool ok = true, filled = false;
    if (may_fill(obj)) {
        ok = fill_paths();
        filled = true;
    }
    if (ok && (!filled || !r->no_outline_on_fill)) ok = outline_paths();
    if (last)
        clear_buffer();
    else
        carry_last_point();
    if (!ok) r->point_limit = int32_t(r->point_limit * 0.8);
    return ok ? 1 : 0;
}

void wprn_reset_points()
{
    clear_buffer();
}

void wprn_first_path()
{
    g.first_path = true;
}

int32_t wprn_points_held()
{
    return int32_t(g.points.size());
}

void wprn_object_begin(DocContext*, DocObject*)
{
    clear_buffer();
}

void wprn_object_end(DocContext*, DocObject*) {}

void wprn_clip_band(const DRect* band, const DRect* box, int, RCT*)
{
    if (g.clip_active) {
        if (!prndev_clip_reset(g.dev)) dlg_message("error resetting clipping region");
        g.clip_active = false;
    }
    PrintRecord* r = rec();
    if (!band || !r) return;
    long top = long(px_y(band->top)), bottom = long(px_y(band->bottom));
    long left = long(px_x(band->left)), right = long(px_x(band->right));
    if (r->fill && box) {
        if (box->top <= band->top) top -= BAND_WIDEN_FILLED;
        if (box->left >= band->left) left -= BAND_WIDEN_FILLED;
        if (box->right <= band->right) right += BAND_WIDEN_FILLED;
        if (box->bottom >= band->bottom) bottom += BAND_WIDEN_FILLED;
    } else {
        top -= BAND_WIDEN_OUTLINE, left -= BAND_WIDEN_OUTLINE;
        bottom += BAND_WIDEN_OUTLINE, right += BAND_WIDEN_OUTLINE;
    }
    if (!prndev_clip_rect(g.dev, left, top, right, bottom)) {
        dlg_message("error setting clipping region");
        return;
    }
    g.clip_active = true;
}

int wprn_clip_paths(OutlineContainer* paths)
{
    if (!paths || !g.dev || !rec()) return -1;
    std::vector<DcPoint> pts;
    std::vector<int> counts;
    for (int l = 0; l < cnta_layer_count(paths); ++l) {
        PathLayer* layer = cnta_layer(paths, l);
        for (int i = 0; i < layr_pool_count(layer); ++i) {
            PointPool* pool = layr_pool(layer, i);
            const int n = pool_point_count(pool);
            const PathPoint* p = pool_points(pool);
            if (n < 3) continue;
            for (int j = 0; j < n; ++j) pts.push_back(DcPoint{clamp_px(px_x(p[j].x)), clamp_px(px_y(p[j].y))});
            counts.push_back(n);
        }
    }
    if (counts.empty()) return -1;
    if (!prndev_clip_polygons(g.dev, pts.data(), counts.data(), int(counts.size()))) return -1;
    // Images go to the page through its own context: the same clip.
    dc_page_clip_polygons(g.page_dc, pts.data(), counts.data(), int(counts.size()));
    return 0;
}

void wprn_clip_paths_end()
{
    if (g.dev) prndev_clip_reset(g.dev);
    dc_page_clip_reset(g.page_dc);
}

// ------------------------------------------------------- the passthrough

int wprn_ps_send(void*, const char* text, int32_t length)
{
    if (!text || !g.dev || !rec()) return 0;
    if (++g.ps_sends >= PS_SENDS_PER_EVENTS) {
        g.ps_sends = 0;
        wprn_abort_proc();
    }
    if (!rec()->ps_pushed) {
        rec()->ps_pushed = 1;
        char line[64];
        ps_line("gsave");
        std::snprintf(line, sizeof line, "0 %i translate", page_height_px());
        ps_line(line);
        ps_line("1 -1 scale");
    }
    if (length < 0) return 0;
    if (length == 0) {
        const size_t n = std::strlen(text);
        if (prndev_passthrough(g.dev, text, n) != n || prndev_passthrough(g.dev, "\r\n", 2) != 2) return 0;
        return int(n + 2);
    }
    return int(prndev_passthrough(g.dev, text, size_t(length)));
}

int wprn_ps_page_begin(DocContext* ctx)
{
    if (!rec()) return 0;
    rec()->ps_pushed = 0;
    out_eps_page(ctx, 0);
    return 0;
}

int wprn_ps_page_end(DocContext* ctx)
{
    if (!rec()) return 0;
    out_eps_page(ctx, 1);
    if (rec()->ps_pushed) {
        ps_line("grestore");
        rec()->ps_pushed = 0;
    }
    return 0;
}

// ------------------------------------------------------------- the rest

PrintDevice* wprn_device()
{
    return g.dev;
}

int wprn_copies_printed()
{
    return g.copies_printed;
}

void wprn_progress(const char* text)
{
    if (g.dialog != NULL_WIN) {
        WINDOW ctl = xvt_win_get_ctl(g.dialog, WPRN_CTL_PROGRESS);
        if (ctl != NULL_WIN) xvt_vobj_set_title(ctl, text ? text : "");
    }
    wprn_abort_proc();
}

void wprn_cancel()
{
    g.user_cancelled = true;
    plot_job().output.plot_abort = 1;
}

WINDOW wprn_abort_dialog()
{
    return g.dialog;
}

int wprn_abort_proc()
{
    xvt_app_process_pending_events();
    if (g.user_cancelled && g.dialog == NULL_WIN && g.parent != NULL_WIN) {
        xvt_vobj_set_enabled(g.parent, true);
        g.parent = NULL_WIN;
    }
    return g.user_cancelled ? 0 : 1;
}
