// The plot floor's slots of the plot window (plot/plotwin.h,
// PlotWindowSlots): the window's functions, its handle and side panel
// while it is open, and the side-panel switches of
// the plot floor's modules (tool compensation, loop control, round corners,
// registration marks).
#include "ui/plotwin/plotwin.h"

#include "plot/plotopts.h"
#include "ui/panel.h"
#include "ui/plotwin/preview.h"

#include <algorithm>
#include <cstring>

namespace {

// A side-panel toggle as the plot window's panel shows its switches.
constexpr uint32_t kSwitchFlags = PITEM_TEXT_LEFT | PITEM_OVERLAP | PITEM_TOGGLE;
constexpr int32_t kSwitchWidth = 86;
// The icon switch (the registration marks' check item).
constexpr uint32_t kIconSwitchFlags = PITEM_TOGGLE | PITEM_OVERLAP | PITEM_TEXT_LEFT;

// The button's text: as much of the label as it holds (the tooltip shows
// the whole label).
void set_switch_text(PropPanelItem& it, const char* label)
{
    const size_t n = std::min(std::strlen(label), sizeof it.value.text - 1);
    std::memcpy(it.value.text, label, n);
    it.value.text[n] = 0;
}

WINDOW plotwin_handle()
{
    return plotwin_state().win;
}

PropPanel* plotwin_side_panel()
{
    return plotwin_state().sidepanel;
}

int plotwin_panel_valid(PropPanel* panel)
{
    return panel && panel_is_valid(panel) ? 1 : 0;
}

void plotwin_panel_append_switch(PropPanel* panel, int32_t id, const char* label, bool on)
{
    if (!panel) return;
    PropPanelItem it{};
    it.id = id;
    it.type = PANEL_TEXT_BUTTON;
    it.flags = kSwitchFlags | (on ? uint32_t(PITEM_PRESSED) : 0u);
    it.width = kSwitchWidth;
    it.tooltip_text = label;
    set_switch_text(it, label);
    // The panel numbers appended items itself; the switch keeps its own id.
    const int32_t given = panel_append_item(panel, &it);
    const int32_t at = given < 0 ? -1 : panel_find_item(panel, given);
    if (at >= 0) panel->items[at].id = id;
}

int32_t plotwin_panel_append_icon_switch(PropPanel* panel, int32_t image, const char* tooltip)
{
    if (!panel) return -1;
    PropPanelItem item{};
    item.type = PANEL_ICON_BUTTON;
    item.flags = kIconSwitchFlags;
    item.tooltip_text = tooltip;
    item.value.i = image;
    return panel_append_item(panel, &item);
}

void plotwin_panel_switch_text(PropPanel* panel, int32_t id, const char* label)
{
    if (!panel) return;
    const int32_t i = panel_find_item(panel, id);
    if (i >= 0) set_switch_text(panel->items[i], label);
}

void plotwin_panel_check(PropPanel* panel, int32_t id, int on)
{
    if (!panel) return;
    panel_check_item(panel, id, on);
}

void plotwin_panel_redraw(PropPanel* panel, int mode)
{
    if (panel) panel_redraw(panel, mode);
}

}  // namespace

void plotwin_serve()
{
    plot_window() = PlotWindowSlots{
        .open = plotpara_start,
        .handle = plotwin_handle,
        .side_panel = plotwin_side_panel,
        .show_values = plotwin_show_values,
        .redraw_panels = plotwin_redraw_panels,
        .show_progress = plotwin_show_progress,
        .recompute = plotwin_recompute,
        .invert_segment = plotwin_invert_segment,
        .module_command = plotwin_module_command,
        .panel_valid = plotwin_panel_valid,
        .append_switch = plotwin_panel_append_switch,
        .append_icon_switch = plotwin_panel_append_icon_switch,
        .switch_text = plotwin_panel_switch_text,
        .check = plotwin_panel_check,
        .redraw = plotwin_panel_redraw,
        .stop_question = plot_job_stop_question,
    };
}

void plotwin_serve_end()
{
    plot_window() = PlotWindowSlots{};
}
