#include "plot/plotwin.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/pending.h"
#include "core/settings.h"
#include "plot/driver.h"
#include "plot/drivers/hpgl.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotjob.h"
#include "plot/plotprev.h"
#include "plot/segments.h"
#include "plot/sendfile.h"
#include "ui/doccontext.h"
#include "ui/menu.h"
#include "plot/tooltab.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <cstring>

PlotWindow plot_window{};

int16_t plot_window_open = 0;
int16_t print_mode = 0;

double plot_media_x = 0, plot_media_y = 0;
double plot_total_x = 0, plot_total_y = 0;
int plot_pages = 1;
int16_t plot_show_objects = 1;

void plotwin_show_values()
{
    PENDING_COMPONENT("plotwin");
}

void plotwin_redraw_panels()
{
    PENDING_COMPONENT("plotwin");
}

void plotwin_drag_items(const int32_t*, int, bool)
{
    PENDING_COMPONENT("plotwin");
}

void plotwin_show_drag_values(DocContext*, int32_t)
{
    PENDING_COMPONENT("plotwin");
}

void plotwin_refresh()
{
    PENDING_COMPONENT("plotwin");
}

DocContext* plotwin_job_context = nullptr;

DocContext* plotwin_job_doc()
{
    return plotwin_job_context;
}

void plotwin_show_progress(int16_t)
{
    PENDING_COMPONENT("plotwin");
}

int plotwin_list_names(const ToolListItem* items, int count, int first, char* buf, int size)
{
    if (!buf || size < 1) return -1;
    int pos = 0, n = 0;
    buf[0] = 0;
    for (int i = std::max(first, 0); items && i < count; ++i) {
        const char* name = items[i].text;
        const int len = int(strnlen(name, sizeof items[i].text));
        if (pos + len + 2 >= size) return -1;
        std::memcpy(buf + pos, name, size_t(len));
        pos += len;
        buf[pos++] = 0;
        ++n;
    }
    buf[pos] = 0;
    return n;
}

// ---------------------------------------------------------------- the window

namespace {

constexpr int32_t kFlagReloadSettings = 0x800000;  // FLAGS: the plotter's settings are reloaded per window
constexpr int32_t kFlagPlotterWindow = 0x8000;     // FLAGS: RINT1..6 go to the window block
constexpr int kMinWidth = 380, kMinHeight = 540;
constexpr MENU_TAG kMenuManipulate = 768, kMenuDigitize = 1536, kMenuOutput = 1792, kMenuText = 2048;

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

// The media from the bound driver; 0 when it reports none.
int query_media(DocContext*)
{
    if (spool_busy && !print_mode) {
        drv_hooks.drv_query_area = drv_query_area_default;
        char text[200];
        dlg_message("%s", xvt_res_get_str(2174, text, sizeof text));
    }
    if (!drv_hooks.drv_query_area) drv_hooks.drv_query_area = drv_query_area_default;
    DRect area{};
    if ((drv_hooks.drv_query_area(&area) & 0xFFFF) == 0) return 0;
    plot_output.plot_area = area;
    const int32_t flags = drv_plotter_desc.flags;
    plot_media_x = (flags & PDF_NO_TILING_X) ? PLOT_MEDIA_ENDLESS : area.right - area.left - plot_settings.x_offset;
    plot_media_y = (flags & PDF_NO_TILING_Y) ? PLOT_MEDIA_ENDLESS : area.top - area.bottom - plot_settings.y_offset;
    plot_output.job_pos_x = std::min(plot_output.job_pos_x, plot_media_x);
    plot_output.job_pos_y = std::min(plot_output.job_pos_y, plot_media_y);
    return 1;
}

void free_copy()
{
    delete plot_window.plot_copy;
    plot_window.plot_copy = nullptr;
}

void layout(WINDOW win)
{
    RCT client{};
    xvt_vobj_get_client_rect(win, &client);
    RCT& a = plot_window.preview_area;
    // Room for the panels, once they exist, is taken from the client area.
    a.top = short(client.top + 5);
    a.left = 5;
    a.bottom = short(client.bottom - 5);
    a.right = short(client.right - 5);
}

void on_create(WINDOW win, DocContext* copy)
{
    plot_window.win = win;
    copy->window = win;
    copy->kind = WINKIND_PLOT;
    layout(win);
    plot_seg_alloc(1);
    plotwin_job_extent(copy);
    calc_segments(copy, 1);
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
    layout(win);
    xvt_dwin_invalidate_rect(win, nullptr);
}

void teardown()
{
    DocContext* copy = plot_window.plot_copy;
    plot_output.abort = 0;
    plot_settings.cut = int16_t(plot_window.tool);
    free_copy();
    plot_seg_free();
    delete[] plot_output.seg_select;
    plot_output.seg_select = nullptr;
    plot_params.prev_columns = plot_params.prev_rows = 0;
    if (drv_plotter_desc.flags & kFlagPlotterWindow)
        for (int i = 0; i < 6; ++i) plot_settings.rint[i] = plot_params.plotwin_block[i];
    if (!print_mode) save_settings();
    plot_window.win = NULL_WIN;
    if (drv_hooks.drv_phase) {
        drv_hooks.drv_phase(nullptr, 2);
        drv_hooks.drv_phase = nullptr;
    }
    (void)copy;
}

}  // namespace

long plotwin_event(WINDOW win, EVENT* ep)
{
    DocContext* copy = reinterpret_cast<DocContext*>(xvt_vobj_get_data(win));
    switch (ep->type) {
    case E_CREATE:
        if (copy) on_create(win, copy);
        break;
    case E_DESTROY:
        teardown();
        break;
    case E_SIZE:
        on_size(win);
        break;
    case E_UPDATE:
        plotwin_draw_preview(copy);
        break;
    case E_CLOSE:
    case E_QUIT:
        plotwin_close(win);
        break;
    case E_MOUSE_DOWN:
    case E_MOUSE_MOVE:
    case E_MOUSE_UP:
        plotwin_mouse(copy, ep);
        break;
    case E_COMMAND:
        plotwin_command(win, int(ep->v.cmd.tag));
        break;
    default:
        break;
    }
    return 0;
}

int plotpara_start(DocContext* doc)
{
    if (!doc || plot_window.win != NULL_WIN) return 0;
    plot_params.plot_doc = doc;
    plot_window.plot_copy = new (std::nothrow) DocContext(*doc);
    DocContext* copy = plot_window.plot_copy;
    if (!copy) {
        dlg_message("plotter:plotpara_start:no memory to open plot-document");
        return 0;
    }
    if (drv_plotter_desc.flags & kFlagReloadSettings) load_settings(plot_settings.plotter_id);
    copy->output_kind = print_mode ? OUT_DEVICE : OUT_PLOTTER;
    drv_bind_plotter(copy);
    if (!query_media(copy)) {
        free_copy();
        return 0;
    }
    plot_window.filter = 0;
    plot_output.tool_mode = 0;
    plot_window.tool = plot_settings.cut;
    plot_params.margin_mode = plot_params.no_segmentation = plot_params.preview = 0;
    plot_params.test_shift = 0;
    plot_pages = 1;
    const std::string title = std::string(doc->title) + " --> " + plot_current_name();
    std::snprintf(copy->title, sizeof copy->title, "%s", title.c_str());
    RCT place = g_have_place ? g_last_place : RCT{40, 40, 40 + 600, 40 + 800};
    const WINDOW task = WINDOW(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    const WINDOW win = xvt_win_create(W_DOC, &place, title.c_str(), 0, task, WSF_SIZE | WSF_CLOSE | WSF_INVISIBLE,
                                      EM_ALL, plotwin_event, long(reinterpret_cast<intptr_t>(copy)));
    if (win == NULL_WIN) {
        free_copy();
        return 0;
    }
    menu_apply_master(win);
    const MENU_TAG gone[] = {kMenuDigitize, kMenuText, kMenuOutput};
    menu_delete_items(win, gone, 3);
    menu_swap_from_master(win, kMenuManipulate, kMenuOutput);
    plot_window_open = 1;
    if (drv_plotter_desc.flags & kFlagPlotterWindow)
        for (int i = 0; i < 6; ++i) plot_params.plotwin_block[i] = plot_settings.rint[i];
    if (drv_hooks.drv_phase && (drv_hooks.drv_phase(doc, 1) & 0xFFFF) == 0) {
        // The driver refused the window: nothing of it stays.
        plot_window_open = 0;
        xvt_vobj_destroy(win);
        free_copy();
        return 0;
    }
    broadcast_window(EV_PLOT_WINDOW_OPEN, copy);
    plot_params.weed_frame_dist = plot_output.weed_frame_on ? plot_window.weed_dist : 0;
    xvt_vobj_set_visible(win, true);
    return 1;
}

int plotwin_close(WINDOW win)
{
    if (win == NULL_WIN) return 0;
    broadcast_window(EV_PLOT_WINDOW_CLOSE, nullptr);
    xvt_vobj_get_outer_rect(win, &g_last_place);
    g_have_place = true;
    if (drv_plotter_desc.flags & kFlagReloadSettings) save_settings();
    plot_window_open = 0;
    xvt_vobj_destroy(win);
    return 1;
}

DocContext* plotwin_doc()
{
    return plot_window.plot_copy;
}

int plotwin_command(WINDOW win, int command)
{
    if (command == 261) return plotwin_close(win);
    PENDING_COMPONENT("plotwin");
    return 0;
}

int plotwin_start_job()
{
    DocContext* copy = plot_window.plot_copy;
    if (!copy || plot_output.running) return 0;
    if (!calc_segments(copy, 1) || plot_params.seg_columns > PLOT_MAX_SEGMENTS ||
        plot_params.seg_rows > PLOT_MAX_SEGMENTS) {
        xvt_scr_beep();
        return 0;
    }
    if (spool_busy && !print_mode && !plot_output.spool_mode) {
        char text[200];
        dlg_message("%s", xvt_res_get_str(2176, text, sizeof text));
        return 0;
    }
    plot_output.tool_mode = plot_window.filter >= 1;
    plot_output.at_origin = 0;
    const int32_t flags = drv_plotter_desc.flags;
    plot_settings.cut = int16_t((flags & PDF_CUT) && !(flags & PDF_TOOL_BY_COLOUR) && plot_window.tool == 1);
    // The job is plotted at the window's scale.
    if (plot_params.scale != 1.0)
        plot_params.flags |= PPF_SCALED;
    else
        plot_params.flags &= ~PPF_SCALED;
    plot_output.running = 1;
    plot_job_run(copy);
    plot_output.running = 0;
    if (plot_window.win != NULL_WIN) xvt_dwin_invalidate_rect(plot_window.win, nullptr);
    return 1;
}
