// The plot window's record: what it keeps between plots.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct ColorSpec;
struct DocContext;
struct PropPanel;
struct ToolListItem;

// Drag modes of the preview.
enum : int32_t {
    PLOTWIN_DRAG_CLICK = 0,    // a press; a release selects segments
    PLOTWIN_DRAG_MOVE = 10,    // moving the job
    PLOTWIN_DRAG_RESIZE = 11,  // resizing the job
};

struct PlotWindow {
    WINDOW win;             // the plot window; NULL_WIN while none is open
    DocContext* plot_copy;  // the copy of the document's context the window plots
    PropPanel* toolbar;     // along the top
    PropPanel* sidepanel;   // along the right edge
    RCT preview_area;       // where the media preview is drawn
    RCT resize_handle;      // at the corner of the first job frame
    RCT first_frame;        // the first copy's frame
    RCT media_rect;         // the media
    double preview_scale;   // millimetres per preview pixel
    double snap_step;       // pointer snap step while dragging (mm)
    int16_t dragging;       // a button went down in the preview area or on the handle
    PNT press;              // where it went down
    PNT last;               // last pointer position while dragging
    int32_t drag_mode;      // PLOTWIN_DRAG_*
    double drag_start[2];   // job position or size when the drag began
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

// Opens the plot window for a copy of the document: 1 when it is open, 0
// when it could not be (no memory, no media, the driver refused it).
int plotpara_start(DocContext* doc);
// The window's event handler.
long plotwin_event(WINDOW win, EVENT* ep);
// Closes the plot window. 1 when it was closed.
int plotwin_close(WINDOW win);
// Starts the job on the plot copy with the window's placement, scale and
// segment selection: 1 when it ran, 0 when it was refused (more than 50
// segments along an axis: a beep; the spooler busy: a message).
int plotwin_start_job();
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
// Side-panel items shown as plain numbers while a drag changes them (on),
// edit fields again after it.
void plotwin_drag_items(const int32_t* items, int count, bool on);
// The live values of a drag: segment counts, and the position (move) or
// the totals, sizes and scale (resize).
void plotwin_show_drag_values(DocContext* plot_copy, int32_t mode);
// Cursors of the preview: over the first frame, over the resize handle
// (y up and y down).
constexpr int PLOTWIN_CURSOR_MOVE = 129;
constexpr int PLOTWIN_CURSOR_RESIZE_DOWN = 151;
constexpr int PLOTWIN_CURSOR_RESIZE = 152;
// A command of the plot window's menu (1793 to 1797 and 261): 1 taken.
int plotwin_command(WINDOW win, int command);
