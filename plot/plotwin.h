// The plot window's record as the plot job keeps it between plots (weeding,
// tool and filter choices, the tool table's lists, the drag state), the ids
// of the side panel's items the job asks about, and the slots through which
// the plot floor reaches the window (ui/plotwin/plotwin.h, which fills them).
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
    int16_t hatch_fill;        // hatch-fill switch of the side panel
    int16_t selection_chosen;  // the filter entry chosen is "Selektierte Objekte"
    int32_t list_flags;        // PLOTWIN_LIST_*
    int16_t progress_shown;    // the progress bar is visible
    int16_t dragged_items[3];  // side-panel items shown as plain numbers for a drag, -1 none
};

// list_flags: a module replaced the quality list; a quality change then
// redraws the preview.
constexpr int32_t PLOTWIN_LIST_MODULE_QUALITY = 0x1;

// The items of the side panel (ids).
enum : int32_t {
    PSP_PROGRESS = 0,
    PSP_FILTER = 1,
    PSP_TOOL = 2,
    PSP_SPEED = 3,
    PSP_ACCEL = 4,
    PSP_MODULE_LIST = 5,  // collapsed; modules may fill it
    PSP_QUALITY = 6,
    PSP_MEASURE = 7,
    PSP_SPARE_LABEL = 8,
    PSP_GO_ORIGIN = 9,
    PSP_RESET_ORIGIN = 10,
    PSP_POS_X = 11,
    PSP_POS_Y = 12,
    PSP_RESET_SIZE = 13,
    PSP_HEIGHT = 14,
    PSP_WIDTH = 15,
    PSP_RESET_SCALE = 16,
    PSP_SCALE = 17,
    PSP_SPARE_EDIT = 18,
    PSP_RESET_COPIES = 19,
    PSP_COPIES_X = 20,
    PSP_COPIES_Y = 21,
    PSP_RESET_PAGES = 22,
    PSP_PAGES = 23,
    PSP_SPARE_EDIT2 = 24,
    PSP_START = 25,
    PSP_STOP = 26,
    PSP_COUNT = 27,
};

// The plot window's record and the plot settings it edits are fields of
// the plot job's record (plot.h: window, media_x ...). The window itself,
// its panels and the item ids of its tool bar are the window floor's
// (ui/plotwin/plotwin.h).

// The media length or width of an endless axis.
constexpr double PLOT_MEDIA_ENDLESS = 1000001;

// The document the running plot job works on, and the plot window's own
// document; null for none.
DocContext* plotwin_job_doc();
// What plotwin_job_doc answers is the plot job's job_context.
DocContext* plotwin_doc();
// Inverts the preview rectangle of segment (column, row) after bringing the
// window up to date: the segment being plotted.
void plotwin_invert_segment(int column, int row);
// Copies the names of list entries first .. count - 1 into buf, each
// followed by a NUL and a further NUL after the last: the number of names,
// or -1 when the next name and two terminators would reach size.
int plotwin_list_names(const ToolListItem* items, int count, int first, char* buf, int size);
// Cursors of the preview: over the first frame, over the resize handle
// (y up and y down).
constexpr int PLOTWIN_CURSOR_MOVE = 129;
constexpr int PLOTWIN_CURSOR_RESIZE_DOWN = 151;
constexpr int PLOTWIN_CURSOR_RESIZE = 152;

// What the plot floor asks of the plot window. The window floor fills the
// slots when the floors start to serve (floors_serve_document) and empties
// them at the end; an empty slot means "no window": the calls below then
// do nothing and answer 0 (-1 for plot_module_command).
struct PlotWindowSlots {
    // Opens the window for a copy of the document (plotpara_start).
    int (*open)(DocContext* doc);
    // Writes the switches and sizes into both panels.
    void (*show_values)();
    // Redraws the changed items of both panels.
    void (*redraw_panels)();
    // The running job's progress in the side panel.
    void (*show_progress)(int16_t show);
    // The job changed: extent, tiling, totals, values and preview.
    void (*recompute)(DocContext* plot_copy, bool extent);
    // Side-panel items as plain numbers during a drag, and its live values.
    void (*drag_items)(const int32_t* items, int count, bool on);
    void (*show_drag_values)(DocContext* plot_copy, int32_t mode);
    // 1 when the side panel is open and shows the item hidden or without
    // a value.
    int (*side_item_hidden)(int32_t item);
    // A module's HOST_PLOT request (plot_module_command).
    int (*module_command)(int32_t code, void* arg1, void* arg2);
    // The switches the plot floor's modules put into the side panel (a
    // rec->panel of EV_PLOT_PANEL_BEGIN): whether the panel still lives; a
    // text switch that keeps the given id; an icon switch (image, tooltip)
    // numbered by the panel, answering its id or -1; a switch's text and
    // its pressed state; a redraw of the panel (panel.h's modes).
    int (*panel_valid)(PropPanel* panel);
    void (*append_switch)(PropPanel* panel, int32_t id, const char* label, bool on);
    int32_t (*append_icon_switch)(PropPanel* panel, int32_t image, const char* tooltip);
    void (*switch_text)(PropPanel* panel, int32_t id, const char* label);
    void (*check)(PropPanel* panel, int32_t id, int on);
    void (*redraw)(PropPanel* panel, int mode);
};
PlotWindowSlots& plot_window();

// The calls through the slots (see PlotWindowSlots).
int plot_window_open(DocContext* doc);
void plot_window_show_values();
void plot_window_redraw_panels();
void plot_window_show_progress(int16_t show);
void plot_window_recompute(DocContext* plot_copy, bool extent);
void plot_window_drag_items(const int32_t* items, int count, bool on);
void plot_window_show_drag_values(DocContext* plot_copy, int32_t mode);
int plot_window_side_item_hidden(int32_t item);
// 1 while panel is a live panel of the window.
int plot_panel_live(PropPanel* panel);
void plot_panel_append_switch(PropPanel* panel, int32_t id, const char* label, bool on);
int32_t plot_panel_append_icon_switch(PropPanel* panel, int32_t image, const char* tooltip);
void plot_panel_switch_text(PropPanel* panel, int32_t id, const char* label);
void plot_panel_check(PropPanel* panel, int32_t id, int on);
void plot_panel_redraw(PropPanel* panel, int mode);
