// The plot window's record: what it keeps between plots.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct ColorSpec;
struct ToolListItem;

struct PlotWindow {
    double weed_dist;  // weeding distance (mm)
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

extern PlotWindow plot_window;

// The plot settings the window edits (the rest are fields of plot_output
// and plot_params, plot.h).
extern double plot_media_x, plot_media_y;  // usable media length and width; PLOT_MEDIA_ENDLESS for none
extern double plot_total_x, plot_total_y;  // extent of all copies
extern int plot_pages;                     // pages when printing
extern int16_t plot_show_objects;          // "Objekte anzeigen"
// The media length or width of an endless axis.
constexpr double PLOT_MEDIA_ENDLESS = 1000001;

struct DocContext;

// The plot window is open.
extern int16_t plot_window_open;
// The plot window opens for plotting (0) or printing (1); the menu
// commands set it before plotpara_start.
extern int16_t print_mode;

// Opens the plot window for a copy of the document.
void plotpara_start(DocContext* doc);
// Makes the open plot window take over changed plotter settings.
void plotwin_refresh();
// The document the running plot job works on, and the plot window's own
// document; null for none.
DocContext* plotwin_job_doc();
// What plotwin_job_doc answers: set by the plot job while it works on a
// document, whose window is busy meanwhile.
extern DocContext* plotwin_job_context;
DocContext* plotwin_doc();
// Shows the running job's progress (progress done of the total) in the
// side panel, making the progress bar visible first with show set.
void plotwin_show_progress(int16_t show);
// Inverts the preview rectangle of segment (column, row) after bringing the
// window up to date: the segment being plotted.
void plotwin_invert_segment(int column, int row);
// Writes the switches and sizes into both panels (nothing while the window
// is closed).
void plotwin_show_values();
// Redraws the changed items of both panels.
void plotwin_redraw_panels();
// Copies the names of list entries first .. count - 1 into buf, each
// followed by a NUL and a further NUL after the last: the number of names,
// or -1 when the next name and two terminators would reach size.
int plotwin_list_names(const ToolListItem* items, int count, int first, char* buf, int size);
// A command of the plot window's menu (1793 to 1797 and 261): 1 taken.
int plotwin_command(WINDOW win, int command);
