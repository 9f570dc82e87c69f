// The plot job's side of the plot window: the documents it works on, the
// names of the tool table's lists, and the calls up into the window
// through its slots (filled by ui/plotwin).
#include "plot/plotwin.h"

#include "plot/override.h"
#include "plot/plot.h"
#include "plot/tooltab.h"

#include <algorithm>
#include <cstring>

DocContext* plotwin_job_doc()
{
    return plot_job().job_context;
}

DocContext* plotwin_doc()
{
    return plot_job().window.plot_copy;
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

// ---------------------------------------------------------------- the slots

PlotWindowSlots& plot_window()
{
    static PlotWindowSlots slots{};
    return slots;
}

int plot_window_open(DocContext* doc)
{
    return plot_window().open ? plot_window().open(doc) : 0;
}

void plot_window_show_values()
{
    if (plot_window().show_values) plot_window().show_values();
}

void plot_window_redraw_panels()
{
    if (plot_window().redraw_panels) plot_window().redraw_panels();
}

void plot_window_show_progress(int16_t show)
{
    if (plot_window().show_progress) plot_window().show_progress(show);
}

void plot_window_recompute(DocContext* plot_copy, bool extent)
{
    if (plot_window().recompute) plot_window().recompute(plot_copy, extent);
}

void plot_window_drag_items(const int32_t* items, int count, bool on)
{
    if (plot_window().drag_items) plot_window().drag_items(items, count, on);
}

void plot_window_show_drag_values(DocContext* plot_copy, int32_t mode)
{
    if (plot_window().show_drag_values) plot_window().show_drag_values(plot_copy, mode);
}

int plot_window_side_item_hidden(int32_t item)
{
    return plot_window().side_item_hidden ? plot_window().side_item_hidden(item) : 0;
}

int plot_module_command(int32_t code, void* arg1, void* arg2)
{
    return plot_window().module_command ? plot_window().module_command(code, arg1, arg2) : -1;
}

int plot_panel_live(PropPanel* panel)
{
    return panel && plot_window().panel_valid && plot_window().panel_valid(panel) ? 1 : 0;
}

void plot_panel_append_switch(PropPanel* panel, int32_t id, const char* label, bool on)
{
    if (panel && plot_window().append_switch) plot_window().append_switch(panel, id, label, on);
}

int32_t plot_panel_append_icon_switch(PropPanel* panel, int32_t image, const char* tooltip)
{
    return panel && plot_window().append_icon_switch ? plot_window().append_icon_switch(panel, image, tooltip) : -1;
}

void plot_panel_switch_text(PropPanel* panel, int32_t id, const char* label)
{
    if (panel && plot_window().switch_text) plot_window().switch_text(panel, id, label);
}

void plot_panel_check(PropPanel* panel, int32_t id, int on)
{
    if (panel && plot_window().check) plot_window().check(panel, id, on);
}

void plot_panel_redraw(PropPanel* panel, int mode)
{
    if (panel && plot_window().redraw) plot_window().redraw(panel, mode);
}
