// The plot window as the plot job sees it: the record of what the job reads
// and the window edits between plots (weeding, tool and filter choices, the
// tool table's lists), and the slots through which the plot floor reaches
// the window (ui/plotwin/, which fills them). The window's own state (its
// handle, its tool bar and side panel, the preview's rectangles and drags)
// is the window floor's record (ui/plotwin/plotwin.h); the job asks for the
// window and its side panel through the slots (plot_window_handle,
// plot_window_side_panel).
#pragma once

#include "platform/toolkit/xvt.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

struct ColorSpec;
struct DocContext;
struct JobHold;
struct PropPanel;
struct ToolListItem;

struct PlotWindow {
    DocContext* plot_copy;  // the copy of the document's context the window plots
    double weed_dist;       // weeding distance (mm)
    int32_t weed_type;
    int32_t weed_flags;
    double weed_dist_per_obj;     // weeding distance per object
    double weed_dist_around_obj;  // weeding distance around objects
    int32_t def_tool;             // default tool
    int32_t tool;                 // tool selection: the chosen entry of the tool list (the current tool)
    // Filter selection: the chosen entry of the object filter list (0 all
    // objects, 1 the selected ones while the document has a current
    // object, the further entries colours).
    int32_t filter;
    FILE_SPEC tool_list;  // tool list file; no name while none is set
    // The tool table's colour list (plot/tooltab.h): entries first_colour ..
    // total_entries - 1 are colours, each with its list item, its colour
    // record and its tool number (-1: no tool); parallel arrays.
    int32_t first_colour;
    int32_t doc_entries;  // entries that come from the document
    int32_t total_entries;
    ToolListItem* filter_entries;
    ColorSpec* colour_records;
    int32_t* tool_numbers;
    int32_t tool_entry_count;
    ToolListItem* tool_entries;
    int16_t hatch_fill;  // hatch-fill switch of the side panel
};

// The record is the plot job's field window (plot.h), beside the plot
// settings the window edits (media_x ...).

// The media length or width of an endless axis.
constexpr double PLOT_MEDIA_ENDLESS = 1000001;

// The document the running plot job works on, and the plot window's own
// document; null for none.
DocContext* plotwin_job_doc();
// What plotwin_job_doc answers is the plot job's job_context.
DocContext* plotwin_doc();
// Copies the names of list entries first .. count - 1 into buf, each
// followed by a NUL and a further NUL after the last: the number of names,
// or -1 when the next name and two terminators would reach size.
int plotwin_list_names(const ToolListItem* items, int count, int first, char* buf, int size);
// The same for any list: name(i) gives entry i as a std::string_view.
template <class NameOf>
int plotwin_pack_names(int first, int count, NameOf name, char* buf, int size)
{
    if (!buf || size < 1) return -1;
    int pos = 0, n = 0;
    buf[0] = 0;
    for (int i = first < 0 ? 0 : first; i < count; ++i) {
        const std::string_view s = name(i);
        const int len = int(s.size());
        if (pos + len + 2 >= size) return -1;
        std::copy(s.begin(), s.end(), buf + pos);
        pos += len;
        buf[pos++] = 0;
        ++n;
    }
    buf[pos] = 0;
    return n;
}

// What the plot floor asks of the plot window. The window floor fills the
// slots when the floors start to serve (floors_serve_document) and empties
// them at the end; an empty slot means "no window": its call then does
// nothing and answers as the list says.
//
// The list names each slot once: X(answer, slot, call, parameters,
// arguments, answer of an empty slot). The calls:
// - plot_window_open: opens the window for a copy of the document
//   (plotpara_start);
// - plot_window_handle: the open plot window (NULL_WIN while none is open):
//   the parent the writers' dialogs open beside, the window whose menu a
//   module extends, the window a print disables while it runs;
// - plot_window_side_panel: the open window's side panel (null while none),
//   the panel the modules put their switches into with plot_panel_*;
// - plot_window_show_values: writes the switches and sizes into both panels;
// - plot_window_redraw_panels: redraws the changed items of both panels;
// - plot_window_show_progress: the running job's progress in the side panel;
// - plot_window_recompute: the job changed: extent, tiling, totals, values
//   and preview;
// - plot_window_invert_segment: inverts the preview rectangle of segment
//   (column, row) after bringing the window up to date: the segment being
//   plotted;
// - plot_module_command: a module's HOST_PLOT request;
// - plot_panel_*: the switches the plot floor's modules put into the side
//   panel (a rec->panel of EV_PLOT_PANEL_BEGIN, or plot_window_side_panel):
//   1 while the panel is a live panel of the window; a text switch that
//   keeps the given id; an icon switch (image, tooltip) numbered by the
//   panel, answering its id or -1; a switch's text and its pressed state; a
//   redraw of the panel (panel.h's modes). A null panel is none;
// - plot_window_stop_question: the question before the program ends while
//   the job runs, asked as the stop button's (plot_job_stop_question of
//   plot/plotopts.h): true when the job stops; without a window it goes on.
#define PLOT_WINDOW_SLOTS(X)                                                                                     \
    X(int, open, plot_window_open, (DocContext * doc), (doc), 0)                                                 \
    X(WINDOW, handle, plot_window_handle, (), (), NULL_WIN)                                                      \
    X(PropPanel*, side_panel, plot_window_side_panel, (), (), nullptr)                                           \
    X(void, show_values, plot_window_show_values, (), (), void())                                                \
    X(void, redraw_panels, plot_window_redraw_panels, (), (), void())                                            \
    X(void, show_progress, plot_window_show_progress, (int16_t show), (show), void())                            \
    X(void, recompute, plot_window_recompute, (DocContext * plot_copy, bool extent), (plot_copy, extent), void()) \
    X(void, invert_segment, plot_window_invert_segment, (int column, int row), (column, row), void())            \
    X(int, module_command, plot_module_command, (int32_t code, void* arg1, void* arg2), (code, arg1, arg2), -1)  \
    X(int, panel_valid, plot_panel_live, (PropPanel * panel), (panel), 0)                                        \
    X(void, append_switch, plot_panel_append_switch, (PropPanel * panel, int32_t id, const char* label, bool on), \
      (panel, id, label, on), void())                                                                            \
    X(int32_t, append_icon_switch, plot_panel_append_icon_switch,                                                \
      (PropPanel * panel, int32_t image, const char* tooltip), (panel, image, tooltip), -1)                      \
    X(void, switch_text, plot_panel_switch_text, (PropPanel * panel, int32_t id, const char* label),             \
      (panel, id, label), void())                                                                                \
    X(void, check, plot_panel_check, (PropPanel * panel, int32_t id, int on), (panel, id, on), void())           \
    X(void, redraw, plot_panel_redraw, (PropPanel * panel, int mode), (panel, mode), void())                      \
    X(bool, stop_question, plot_window_stop_question, (const JobHold& job), (job), false)

#define PLOT_WINDOW_SLOT(answer, slot, call, params, args, none) answer(*slot) params;
struct PlotWindowSlots {
    PLOT_WINDOW_SLOTS(PLOT_WINDOW_SLOT)
};
#undef PLOT_WINDOW_SLOT
PlotWindowSlots& plot_window();

#define PLOT_WINDOW_CALL(answer, slot, call, params, args, none) answer call params;
PLOT_WINDOW_SLOTS(PLOT_WINDOW_CALL)
#undef PLOT_WINDOW_CALL
