// The plot window (the window floor's): its window, the tool bar along the
// top and the side panel along the right edge, their items and callbacks,
// the window's menu commands, and the plot window's side of a module's
// HOST_PLOT requests. What the window keeps for itself is its record
// below (plotwin_state()); what the plot job reads of it (the choices the
// panels edit) is the plot job's record (plot/plotwin.h). The plot floor calls up into the window through the
// slots plotwin_serve fills.
#pragma once

#include "plot/plotwin.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct PropPanel;

// Drag modes of the preview.
enum : int32_t {
    PLOTWIN_DRAG_CLICK = 0,    // a press; a release selects segments
    PLOTWIN_DRAG_MOVE = 10,    // moving the job
    PLOTWIN_DRAG_RESIZE = 11,  // resizing the job
};

// What the plot window keeps while it is open: its handle, its tool bar
// and side panel, the preview's rectangles and scale, the drag in the
// preview and the side panel's passing states. The plot floor asks for the
// handle and the side panel through its slots (plot_window_handle,
// plot_window_side_panel).
struct PlotWinState {
    WINDOW win;             // the plot window; NULL_WIN while none is open
    PropPanel* toolbar;     // along the top
    PropPanel* sidepanel;   // along the right edge; null while none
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
    int16_t selection_chosen;  // the filter entry chosen is "Selektierte Objekte"
    int32_t list_flags;        // PLOTWIN_LIST_*
    int16_t progress_shown;    // the progress bar is visible
    int16_t dragged_items[3];  // side-panel items shown as plain numbers for a drag, -1 none
};
PlotWinState& plotwin_state();

// list_flags: a module replaced the quality list; a quality change then
// redraws the preview.
constexpr int32_t PLOTWIN_LIST_MODULE_QUALITY = 0x1;

// Cursors of the preview: over the first frame, over the resize handle
// (y up and y down).
constexpr int PLOTWIN_CURSOR_MOVE = 129;
constexpr int PLOTWIN_CURSOR_RESIZE_DOWN = 151;
constexpr int PLOTWIN_CURSOR_RESIZE = 152;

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
    PSP_JOB_NOTE = 8,  // shown after a job that was stopped: how far it got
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

// The items of the tool bar (ids).
enum : int32_t {
    PTB_MEDIA_LABEL = 0,
    PTB_MEDIA_WIDTH = 1,   // media width (y); no value for an endless width
    PTB_MEDIA_LENGTH = 2,  // media length (x); no value for an endless length
    PTB_JOB_LABEL = 3,
    PTB_MIRROR_HEIGHT = 4,  // the job's unscaled extent
    PTB_MIRROR_WIDTH = 5,
    PTB_TOTAL_LABEL = 6,
    PTB_TOTAL_Y = 7,
    PTB_TOTAL_X = 8,
    PTB_INITFILE = 9,
    PTB_INITFILE_NAME = 10,
    PTB_MIRROR = 11,
    PTB_ROTATE = 12,
    PTB_FILL = 13,
    PTB_BORDER = 14,
    PTB_TO_ORIGIN = 15,
    PTB_NO_SEGMENTATION = 16,
    PTB_SPOOL = 17,
    PTB_SHOW_OBJECTS = 18,
    PTB_MAX_COPIES = 19,
    PTB_RESET_SEGMENTS = 20,
    PTB_TEST_CUT = 21,
    PTB_SEGMENT_LINE = 22,
    PTB_AUTO_FEED = 23,
    PTB_FEED_AT_END = 24,
    PTB_CUT_OFF = 25,
    PTB_LEGEND = 26,
    PTB_LEGEND_NAME = 27,
    PTB_REG_MARKS = 28,
    PTB_CUT_MARKS = 29,
    PTB_SEG_LABEL = 30,  // 30 to 32 on screens at least 799 pixels wide
    PTB_SEGS_X = 31,
    PTB_SEGS_Y = 32,
    PTB_DIMENSIONS = 33,
    PTB_COUNT_NARROW = 31,
    PTB_COUNT_WIDE = 34,
};

// The screen width from which the tool bar shows the segment counts.
constexpr int PLOTWIN_WIDE_SCREEN = 799;

// Opens the plot window for a copy of the document: 1 when it is open, 0
// when it could not be (no memory, no media, the driver refused it).
int plotpara_start(DocContext* doc);
// The plot window for the document, printing (print mode entered first)
// or plotting. Print mode lasts while the window is open: it ends with the
// window, or at once when the window cannot be opened. While a plot window
// is open nothing changes. 1 when the window is open.
int plotwin_open(DocContext* doc, bool printing);
// The window's event handler.
long plotwin_event(WINDOW win, EVENT* ep);
// Closes the plot window. 1 when it was closed.
int plotwin_close(WINDOW win);
// Starts the job on the plot copy with the window's placement, scale and
// segment selection: 1 when it ran, 0 when it was refused (more than 50
// segments along an axis: a beep; the spooler busy: a message).
int plotwin_start_job();
// The plot copy takes what its document holds now (objects, selection,
// page, undo, the rest of the document's part), keeping its own window,
// title, view, output and drawing: the document may have changed since
// the window opened. Not while a job runs (the job holds the document).
void plotwin_follow_document();
// Binds the plot copy again after the current plotter changed while the
// window is open: 0, or -1 when the driver reports no media.
int plotwin_rebind();
// Around a job started from the window (running 1, then 0): the panels
// are disabled but for the stop button, the progress bar goes.
void plotwin_set_running(int16_t running);
// "Init-Datei..." and "Legende...": whether a file was chosen.
int plotwin_choose_initfile();
int plotwin_choose_legend();
// Shows the running job's progress (progress done of the total) in the
// side panel, making the progress bar visible first with show set; not
// while printing or without a total.
void plotwin_show_progress(int16_t show);
void plotwin_hide_progress();
// Shows, while no job runs, how far the last job got when it was stopped
// early ("Unterbrochen: 42 %"); hides it otherwise.
void plotwin_show_job_note();
// Makes both panels (tool bar and side panel) in the plot window: 0, or -1
// when one cannot be made. plotwin_free_panels takes them away again.
int plotwin_build_panels(DocContext* plot_copy);
void plotwin_free_panels();
// Frees the filter and tool lists of the tool table.
void plotwin_free_tool_lists();
// Item states for the plotter and the mode (collapsed items), the lists'
// contents and choices, the start button's text; lays both panels out.
void plotwin_init_panels();
// The texts and access keys of the start and stop buttons: "Plotten" or
// "Drucken"; "Schließen", or "Unterbrechen" while a job runs.
void plotwin_label_buttons();
// Writes the switches and sizes into both panels (nothing while the window
// is closed).
void plotwin_show_values();
// The item callbacks of the two panels.
int16_t plotwin_toolbar_cb(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t modifiers);
int16_t plotwin_sidepanel_cb(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t modifiers);
// The entries a list of the side panel offers (items 1 to 7), as given to
// its control.
int plotwin_list_count(int32_t item);
const char* plotwin_list_entry(int32_t item, int index);
// Lays the window out: the preview area between the tool bar, the side
// panel and the client area's edges.
void plotwin_layout(WINDOW win);
// The job changed: extent (with margin mode), tiling, totals, the values
// and the preview.
void plotwin_recompute(DocContext* plot_copy, bool extent);
// Redraws the changed items of both panels.
void plotwin_redraw_panels();
// 1 when the side panel is open and shows the item hidden or without a
// value (a choice the panel does not show counts as none), else 0.
int plotwin_side_item_hidden(int32_t item);
// Side-panel items shown as plain numbers while a drag changes them (on),
// edit fields again after it.
void plotwin_drag_items(const int32_t* items, int count, bool on);
// The live values of a drag: segment counts, and the position (move) or
// the totals, sizes and scale (resize).
void plotwin_show_drag_values(DocContext* plot_copy, int32_t mode);
// A command of the plot window's menu (1793 to 1797 and 261): 1 taken.
int plotwin_command(WINDOW win, int command);
// The plot window's side of a module's HOST_PLOT requests
// (plot_module_command of the plot floor reaches it through its slot).
int plotwin_module_command(int32_t code, void* arg1, void* arg2);
// Fills the plot floor's slots of the window (plot_window()) with the
// window's functions; plotwin_serve_end empties them.
void plotwin_serve();
void plotwin_serve_end();
