// The plot window (the window floor's): its window, the tool bar along the
// top and the side panel along the right edge, their items and callbacks,
// the window's menu commands, and the plot window's side of a module's
// HOST_PLOT requests. What the window keeps between plots is the plot
// job's record (plot/plotwin.h); the plot floor calls up into the window
// through the slots plotwin_serve fills.
#pragma once

#include "plot/plotwin.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct PropPanel;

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
// The window's event handler.
long plotwin_event(WINDOW win, EVENT* ep);
// Closes the plot window. 1 when it was closed.
int plotwin_close(WINDOW win);
// Starts the job on the plot copy with the window's placement, scale and
// segment selection: 1 when it ran, 0 when it was refused (more than 50
// segments along an axis: a beep; the spooler busy: a message).
int plotwin_start_job();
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
// The side panel's switches of the plot floor's modules (the panel slots
// of PlotWindowSlots).
int plotwin_panel_valid(PropPanel* panel);
void plotwin_panel_append_switch(PropPanel* panel, int32_t id, const char* label, bool on);
int32_t plotwin_panel_append_icon_switch(PropPanel* panel, int32_t image, const char* tooltip);
void plotwin_panel_switch_text(PropPanel* panel, int32_t id, const char* label);
void plotwin_panel_check(PropPanel* panel, int32_t id, int on);
void plotwin_panel_redraw(PropPanel* panel, int mode);
// Fills the plot floor's slots of the window (plot_window()) with the
// window's functions; plotwin_serve_end empties them.
void plotwin_serve();
void plotwin_serve_end();
