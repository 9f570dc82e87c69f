// The plot window: opening and closing it, its events, its menu commands,
// and a job started from it.
#include "ui/plotwin/plotwin.h"
#include "ui/plotwin/preview.h"
#include "plot/plotoutside.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "document/menuface.h"
#include "document/windowface.h"
#include "document/docservice.h"
#include "plot/driver.h"
#include "plot/drivers/hpgl.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotjob.h"
#include "plot/plotprev.h"
#include "plot/segments.h"
#include "plot/sendfile.h"
#include "plot/override.h"
#include "plot/plotopts.h"
#include "plot/plotsel.h"
#include "plot/toolcomp.h"
#include "plot/tooltab.h"
#include "plot/weed.h"
#include "plot/prnmode.h"
#include "document/doccontext.h"
#include "ui/jobguard.h"
#include "ui/panel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <cstring>

// ---------------------------------------------------------------- the window

namespace {

constexpr int32_t kFlagReloadSettings = 0x800000;  // FLAGS: the plotter's settings are reloaded per window
constexpr int32_t kFlagPlotterWindow = 0x8000;     // FLAGS: RINT1..6 go to the window block
constexpr int kMinWidth = 380, kMinHeight = 540;
constexpr MENU_TAG kMenuManipulate = 768, kMenuDigitize = 1536, kMenuOutput = 1792, kMenuText = 2048;
constexpr MENU_TAG kCmdClose = 261, kCmdPlotterSettings = 268;
constexpr MENU_TAG kCmdInitFile = 1793, kCmdLegend = 1794, kCmdToolTable = 1795, kCmdOptions = 1797;
constexpr int STR_SPOOLER_DEFAULT_AREA = 2174, STR_SPOOLER_NO_PORT = 2176;
constexpr int STR_INITFILE_TITLE = 2331, STR_ALL_FILES = 2216;

RCT g_last_place{};  // where the last plot window closed
bool g_have_place = false;
bool g_in_resize = false;

// The output record of EV_PLOT_WINDOW_OPEN and _CLOSE.
struct OutputMsg {
    int32_t tag;   // 0x4702
    int32_t size;  // sizeof(OutputMsg)
    DocContext* doc;
    void* zero;
};

void broadcast_window(uint32_t code, DocContext* doc)
{
    OutputMsg m{0x4702, int32_t(sizeof(OutputMsg)), doc, nullptr};
    bus_broadcast(code, &m, 0);
}

// Steps 5 to 9 of the opening, for the plot copy: the tool-count flag, the
// driver, the media. 0 when the driver reports no media.
int bind_plotter(DocContext* copy)
{
    if (plot_job().desc.pen_count >= 2)
        plot_job().desc.flags |= PDF_TOOL_BY_COLOUR;
    else
        plot_job().desc.flags &= ~PDF_TOOL_BY_COLOUR;
    drv_bind_plotter(copy);
    if (sendfile_job().busy && !plot_job().print_mode) {
        plot_job().hooks.drv_query_area = drv_query_area_default;
        char text[200];
        dlg_message("%s", xvt_res_get_str(STR_SPOOLER_DEFAULT_AREA, text, sizeof text));
    }
    if (!plot_job().hooks.drv_query_area) plot_job().hooks.drv_query_area = drv_query_area_default;
    DRect area{};
    if ((plot_job().hooks.drv_query_area(&area) & 0xFFFF) == 0) return 0;
    plot_job().output.plot_area = area;
    const int32_t flags = plot_job().desc.flags;
    plot_job().media_x =
        (flags & PDF_NO_TILING_X) ? PLOT_MEDIA_ENDLESS : area.right - area.left - plot_job().settings.x_offset;
    plot_job().media_y =
        (flags & PDF_NO_TILING_Y) ? PLOT_MEDIA_ENDLESS : area.top - area.bottom - plot_job().settings.y_offset;
    plot_job().output.job_pos_x = std::min(plot_job().output.job_pos_x, plot_job().media_x);
    plot_job().output.job_pos_y = std::min(plot_job().output.job_pos_y, plot_job().media_y);
    return 1;
}

void free_copy()
{
    // A job of the copy is over with it: nothing after it (an export's
    // drawing) counts its progress against the freed copy.
    if (plot_job().params.job_ctx == plot_job().window.plot_copy) {
        plot_job().params.job_ctx = nullptr;
        plot_job().params.progress_total = 0;
        plot_job().params.progress_done = 0;
    }
    delete plot_job().window.plot_copy;
    plot_job().window.plot_copy = nullptr;
}

// The title: the document's name, " --> ", the plotter's.
std::string title_of(const DocContext* doc)
{
    return std::string(doc ? doc->title : "") + " --> " + plot_current_name();
}

void on_create(WINDOW win, DocContext* copy)
{
    plotwin_state().win = win;
    copy->window = win;
    copy->kind = WINKIND_PLOT;
    // The panels' buttons answer their access keys.
    xvt_win_set_access_keys(win, true);
    plotwin_build_panels(copy);
    plotwin_layout(win);
    plot_seg_alloc(1);
    plotwin_job_extent(copy);
    calc_segments(copy, 1);
    plotwin_init_panels();
    plotwin_show_values();
}

void on_size(WINDOW win)
{
    RCT client{};
    xvt_vobj_get_client_rect(win, &client);
    if ((client.right - client.left < kMinWidth || client.bottom - client.top < kMinHeight) && !g_in_resize) {
        g_in_resize = true;
        RCT outer{};
        xvt_vobj_get_outer_rect(win, &outer);
        outer.right = short(outer.left + std::max(kMinWidth, client.right - client.left));
        outer.bottom = short(outer.top + std::max(kMinHeight, client.bottom - client.top));
        xvt_vobj_move(win, &outer);
        g_in_resize = false;
        return;
    }
    plotwin_layout(win);
    xvt_dwin_invalidate_rect(win, nullptr);
}

void on_update(DocContext* copy)
{
    // The panels drew themselves (panel_event).
    plotwin_draw_preview(copy);
}

void on_focus(WINDOW win, DocContext* copy)
{
    if (plotwin_state().win == NULL_WIN) return;
    doc_menu_state(copy);
    doc_menu_check_window(win);
}

void teardown(WINDOW win)
{
    plot_job().output.plot_abort = 0;
    plot_job().settings.cut = int16_t(plot_job().window.tool);
    // A window destroyed without plotwin_close (the program ends) still
    // gives its panels and lists back.
    if (plotwin_state().toolbar || plotwin_state().sidepanel) {
        plotwin_free_tool_lists();
        plotwin_free_panels();
    }
    doc_window_list_remove(win);
    free_copy();
    plot_seg_free();
    delete[] plot_job().output.seg_select;
    plot_job().output.seg_select = nullptr;
    plot_job().params.prev_columns = plot_job().params.prev_rows = 0;
    if (plot_job().desc.flags & kFlagPlotterWindow)
        for (int i = 0; i < 6; ++i) plot_job().settings.rint[i] = plot_job().params.plotwin_block[i];
    if (plot_job().print_mode) prn_mode_end();
    plot_override_end();
    plot_key_hook_remove();
    if (!plot_job().print_mode) save_settings();
    // Print mode ends with its window: the next window plots, whoever
    // opens it (QuickPlot, a module).
    plot_job().print_mode = 0;
    plotwin_state().win = NULL_WIN;
    plot_job().window_open = 0;
    if (plot_job().hooks.drv_phase) {
        plot_job().hooks.drv_phase(nullptr, 2);
        plot_job().hooks.drv_phase = nullptr;
    }
}

// A menu command of the window: the modules on the bus first; 1 when one
// took it.
bool offered_to_modules(WINDOW win, DocContext* copy, MENU_TAG tag)
{
    MsgRecMenu rec{};
    rec.tag = MSGREC_MENU;
    rec.size = int32_t(sizeof rec);
    rec.doc = copy;
    rec.win = win;
    rec.command = int16_t(tag);
    return bus_broadcast(MENU_MSG_COMMAND, &rec, BUS_STOP_FIRST) > 0;
}

bool own_command(MENU_TAG tag)
{
    return tag == kCmdClose || (tag >= kCmdInitFile && tag <= kCmdOptions);
}

}  // namespace

void plotwin_follow_document()
{
    DocContext* copy = plot_job().window.plot_copy;
    const DocContext* doc = plot_job().params.plot_doc;
    if (!copy || !doc || copy == doc || plot_job().output.running) return;
    const DocContext own = *copy;
    *copy = *doc;
    copy->event_filter = own.event_filter;
    copy->window = own.window;
    copy->kind = own.kind;
    std::memcpy(copy->title, own.title, sizeof copy->title);
    copy->view = own.view;
    copy->xform = own.xform;
    copy->output_kind = own.output_kind;
    copy->draw_mode = own.draw_mode;
    copy->draw = own.draw;
    copy->draw_dc = own.draw_dc;
    copy->spline_points_sampled = own.spline_points_sampled;
    copy->plot_spare = own.plot_spare;
}

long plotwin_event(WINDOW win, EVENT* ep)
{
    // Whatever the window does reads the document as it is now.
    plotwin_follow_document();
    DocContext* copy = reinterpret_cast<DocContext*>(xvt_vobj_get_data(win));
    const bool mouse = ep->type == E_MOUSE_DOWN || ep->type == E_MOUSE_MOVE || ep->type == E_MOUSE_UP;
    // Pointer moves of a drag in the preview go straight to the window.
    const bool drag_move = ep->type == E_MOUSE_MOVE && plotwin_state().dragging;
    // Escape during a job is its stop button, wherever the window's keys go.
    if (ep->type == E_CHAR && ep->v.chr.ch == K_ESC && plot_job().output.running) {
        plotwin_interrupt();
        return 0;
    }
    if (!drag_move && ep->type != E_CREATE && ep->type != E_DESTROY) {
        doc_window_event(win, ep);
        if (panel_event(win, ep)) return 0;
    }
    switch (ep->type) {
    case E_CREATE:
        if (copy) on_create(win, copy);
        break;
    case E_DESTROY:
        teardown(win);
        break;
    case E_FOCUS:
        if (ep->v.active) on_focus(win, copy);
        break;
    case E_SIZE:
        on_size(win);
        break;
    case E_UPDATE:
        on_update(copy);
        break;
    case E_CLOSE:
    case E_QUIT:
        plotwin_close(win);
        break;
    case E_COMMAND: {
        const MENU_TAG tag = ep->v.cmd.tag;
        if (!own_command(tag)) {
            doc_menu_command(win, tag, ep->v.cmd.shift, ep->v.cmd.control);
        } else if (!jobguard_command(copy, tag)) {
            // The running job reads the window's choices: they wait.
        } else if (!offered_to_modules(win, copy, tag)) {
            plotwin_command(win, int(tag));
        }
        break;
    }
    default:
        if (mouse) plotwin_mouse(copy, ep);
        break;
    }
    return 0;
}

PlotWinState& plotwin_state()
{
    static PlotWinState state{};
    return state;
}

int plotpara_start(DocContext* doc)
{
    if (!doc || plotwin_state().win != NULL_WIN) return 0;
    // The window binds the plotter anew: not while a job runs on it or
    // waits beneath.
    if (!jobguard_may_open_plot_window()) return 0;
    plot_job().params.plot_doc = doc;
    if (!plot_job().print_mode) plot_override_begin();
    plot_job().window.plot_copy = new (std::nothrow) DocContext(*doc);
    DocContext* copy = plot_job().window.plot_copy;
    if (!copy) {
        dlg_message("plotter:plotpara_start:no memory to open plot-document");
        if (!plot_job().print_mode) plot_override_end();
        return 0;
    }
    if (plot_job().desc.flags & kFlagReloadSettings) load_settings(plot_job().settings.plotter_id);
    copy->output_kind = plot_job().print_mode ? OUT_DEVICE : OUT_PLOTTER;
    if (!bind_plotter(copy)) {
        free_copy();
        if (!plot_job().print_mode) plot_override_end();
        return 0;
    }
    doc->full_repaint = 1;
    plot_job().window.filter = 0;
    plotwin_state().selection_chosen = 0;
    plot_job().output.tool_mode = 0;
    plot_job().window.tool = plot_job().settings.cut;
    plot_job().params.margin_mode = plot_job().params.no_segmentation = plot_job().params.preview = 0;
    plot_job().params.test_shift = 0;
    plot_job().pages = 1;
    const std::string title = title_of(doc);
    std::snprintf(copy->title, sizeof copy->title, "%s", title.c_str());
    RCT place = g_have_place ? g_last_place : RCT{40, 40, 40 + 600, 40 + 800};
    const WINDOW task = WINDOW(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    const WINDOW win = xvt_win_create(W_DOC, &place, title.c_str(), 0, task, WSF_SIZE | WSF_CLOSE | WSF_INVISIBLE,
                                      EM_ALL, plotwin_event, long(reinterpret_cast<intptr_t>(copy)));
    if (win == NULL_WIN) {
        free_copy();
        if (!plot_job().print_mode) plot_override_end();
        return 0;
    }
    // Characters typed into the window's fields reach the window.
    plot_key_hook_install();
    doc_menu_apply_master(win);
    doc_window_list_add(win, title.c_str());
    const MENU_TAG gone[] = {kMenuDigitize, kMenuText, kMenuOutput};
    doc_menu_delete(win, gone, 3);
    doc_menu_swap(win, kMenuManipulate, kMenuOutput);
    plot_job().window_open = 1;
    if (plot_job().desc.flags & kFlagPlotterWindow)
        for (int i = 0; i < 6; ++i) plot_job().params.plotwin_block[i] = plot_job().settings.rint[i];
    if (plot_job().hooks.drv_phase && (plot_job().hooks.drv_phase(doc, 1) & 0xFFFF) == 0) {
        // The driver refused the window: nothing of it stays. Its destroy
        // event takes it from the window list, frees the copy and ends the
        // driver's phases.
        plotwin_free_tool_lists();
        plotwin_free_panels();
        xvt_vobj_destroy(win);
        return 0;
    }
    broadcast_window(EV_PLOT_WINDOW_OPEN, copy);
    weed_block_from_window();
    xvt_vobj_set_visible(win, true);
    // The desktop brings it to the front with the keyboard: keys typed in
    // it are its own (without a window manager they went on reaching the
    // document's window behind it).
    xvt_vobj_raise(win);
    xvt_scr_set_focus_vobj(win);
    if (plotwin_state().sidepanel) panel_activate_text_item(plotwin_state().sidepanel, PSP_POS_X);
    doc_menu_state(copy);
    return 1;
}

int plotwin_open(DocContext* doc, bool printing)
{
    // The open window keeps its mode: a print window stays one, a plot
    // window goes on plotting.
    if (!doc || plotwin_state().win != NULL_WIN || !jobguard_may_open_plot_window()) return 0;
    plot_job().print_mode = printing ? 1 : 0;
    if (printing) prn_mode_start();
    if (plotpara_start(doc)) return 1;
    // No window: print mode goes again (a window that was made and refused
    // has ended it already).
    if (plot_job().print_mode) prn_mode_end();
    plot_job().print_mode = 0;
    return 0;
}

int plotwin_close(WINDOW win)
{
    if (win == NULL_WIN) return 0;
    // The running job works on the plot copy: it is interrupted, and the
    // window stays until it has ended.
    if (plot_job().output.running) {
        plotwin_interrupt();
        return 0;
    }
    if (!sendfile_job().busy && !plot_query_still_sending(plot_job().window.plot_copy)) return 0;
    broadcast_window(EV_PLOT_WINDOW_CLOSE, nullptr);
    plotwin_free_tool_lists();
    plotwin_free_panels();
    xvt_vobj_get_outer_rect(win, &g_last_place);
    g_have_place = true;
    if (plot_job().desc.flags & kFlagReloadSettings) save_settings();
    plot_job().window_open = 0;
    // The document's window takes the keys again, as the desktop would give
    // it back: its menu commands (plotting once more) work without a click.
    const WINDOW back = plot_job().params.plot_doc ? plot_job().params.plot_doc->window : NULL_WIN;
    xvt_vobj_destroy(win);
    if (plot_job().output.quickplot_job) plot_job().output.quickplot_job = 0;
    if (back != NULL_WIN && xvt_vobj_is_valid(back) && xvt_scr_get_focus_vobj() == NULL_WIN)
        xvt_scr_set_focus_vobj(back);
    // The documents' menus offer plotting again (QuickPlot's hidden
    // document gives the keyboard back to no window of its own).
    doc_menu_state(doc_current_document());
    return 1;
}

int plotwin_rebind()
{
    DocContext* copy = plot_job().window.plot_copy;
    WINDOW win = plotwin_state().win;
    if (!copy || win == NULL_WIN) return -1;
    if (plot_job().print_mode)
        prn_mode_start();
    else
        plot_override_begin();
    if (!bind_plotter(copy)) return -1;
    const std::string title = title_of(plot_job().params.plot_doc);
    std::snprintf(copy->title, sizeof copy->title, "%s", title.c_str());
    doc_window_list_rename(win, title.c_str());
    plotwin_layout(win);
    plotwin_job_extent(copy);
    calc_segments(copy, 0);
    plotwin_init_panels();
    plotwin_show_values();
    xvt_dwin_invalidate_rect(win, nullptr);
    return 0;
}

void plotwin_set_running(int16_t running)
{
    plotwin_hide_progress();
    if (!running) plotwin_redraw_panels();
    plot_job().output.running = running;
    for (PropPanel* p : {plotwin_state().toolbar, plotwin_state().sidepanel}) {
        if (!p) continue;
        panel_enable_item(p, -1, running ? 0 : 1);
        panel_redraw(p, 2);
    }
    if (plotwin_state().sidepanel) {
        panel_enable_item(plotwin_state().sidepanel, PSP_STOP, 1);
        plotwin_label_buttons();
        panel_redraw(plotwin_state().sidepanel, 1);
    }
    if (!running) plotwin_show_values();
    plotwin_show_job_note();
    if (plotwin_state().win != NULL_WIN && doc_menu_find(plotwin_state().win, kCmdPlotterSettings))
        xvt_menu_set_item_enabled(plotwin_state().win, kCmdPlotterSettings, !running);
}

int plotwin_choose_initfile()
{
    FILE_SPEC spec = plot_job().params.initfile;
    // The dialog may change the current directory: it stays as it was.
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    const int answer = doc_open_dialog(&spec, STR_INITFILE_TITLE, STR_ALL_FILES);
    if (!ec) std::filesystem::current_path(dir, ec);
    if (answer != 2) return 0;
    plot_job().params.initfile = spec;
    plot_job().params.initfile_on = 1;
    if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(plot_job().window.plot_copy, 5);
    plotwin_show_values();
    return 1;
}

int plotwin_choose_legend()
{
    FILE_SPEC spec = plot_job().params.legend_file;
    if (!doc_open_document_dialog(&spec)) return 0;
    plot_job().params.legend_file = spec;
    plot_job().params.legend_on = 1;
    plotwin_show_values();
    return 1;
}

int plotwin_command(WINDOW win, int command)
{
    switch (command) {
    case kCmdInitFile:
        plotwin_choose_initfile();
        return 1;
    case kCmdLegend:
        plotwin_choose_legend();
        return 1;
    case kCmdToolTable:
        dlg_tool_table();
        return 1;
    case kCmdOptions:
        plotwin_options(plot_job().window.plot_copy);
        return 1;
    case kCmdClose:
        return plotwin_close(win == plotwin_state().win ? win : plotwin_state().win);
    default:
        return 0;
    }
}

int plotwin_start_job()
{
    DocContext* copy = plot_job().window.plot_copy;
    if (!copy || plot_job().output.running) return 0;
    // The copy plots what the document holds now.
    plotwin_follow_document();
    if (!job_hold_may_begin(plot_job_hold(copy))) return 0;
    if (!calc_segments(copy, 1) || plot_job().params.seg_columns > PLOT_MAX_SEGMENTS ||
        plot_job().params.seg_rows > PLOT_MAX_SEGMENTS) {
        xvt_scr_beep();
        return 0;
    }
    if (sendfile_job().busy && !plot_job().print_mode && !plot_job().output.spool_mode) {
        char text[200];
        dlg_message("%s", xvt_res_get_str(STR_SPOOLER_NO_PORT, text, sizeof text));
        return 0;
    }
    // What the job would cut other than it is seen is named first.
    if (!plot_job().print_mode && !plot_outside_confirm(copy)) return 0;
    plot_job().output.tool_mode = plot_job().window.filter >= 1;
    plot_job().output.at_origin = 0;
    const int32_t flags = plot_job().desc.flags;
    plot_job().settings.cut =
        int16_t((flags & PDF_CUT) && !(flags & PDF_TOOL_BY_COLOUR) && plot_job().window.tool == 1);
    // The job is plotted at the window's scale.
    if (plot_job().params.scale != 1.0)
        plot_job().params.flags |= PPF_SCALED;
    else
        plot_job().params.flags &= ~PPF_SCALED;
    plotwin_set_running(1);
    plot_job_run(copy);
    plotwin_set_running(0);
    if (plotwin_state().win != NULL_WIN) {
        xvt_scr_set_focus_vobj(plotwin_state().win);
        xvt_dwin_invalidate_rect(plotwin_state().win, nullptr);
    }
    return 1;
}
