// Tool compensation and loop direction, two cutting aids of the plot
// window: the compensation offsets every plotted path by a distance
// ("PLOTKONTDIST" of the main section) with the contour routine of the
// geometry kernel, so that a tool of finite width cuts on the drawn line;
// the loop control collects the paths of each object (through path
// grouping, plotgroup.h), orders and orients its loops (outer loops and
// holes, optionally reversed) and sends them in that order.
//
// The module lives on the message bus: it adds its items to the plot
// window's output menu and side panel, reacts to their commands, and
// changes the paths of plot jobs through the plot events. Open paths and
// dots are never dropped: the contour routine hands them back unchanged.
// The same module holds the plot window's native key hook.
// User-interface thread only.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct BusSubscriber;
struct DocContext;
struct PathLayer;
struct PropPanel;

// Side-panel items of the module.
enum : int32_t {
    COMP_PANEL_LOOPS = 104,
    COMP_PANEL_COMP = 105,
};

// The plot window's output menu, where the module adds its three items.
constexpr MENU_TAG COMP_OUTPUT_MENU = 1792;

struct ToolCompState {
    DocContext* doc;  // the plot window's document (of its side panel)
    BusSubscriber* subscription;
    PropPanel* panel;   // the plot window's side panel
    int16_t suspended;  // compensation paused (hatch, dimensioning, a tool without it)
    double distance;    // "PLOTKONTDIST", mm
    int16_t comp_on;
    MENU_TAG comp_menu;  // the three menu items; 0 while the plot window is closed
    char comp_label[128];
    int16_t loops_on;
    MENU_TAG loops_menu;
    MENU_TAG reverse_menu;
    WINDOW menu_window;  // the window whose menu holds them
    int16_t collecting;  // between a group's begin and end
    int16_t sending;     // the module itself sends grouped paths
    int16_t reverse;
    PathLayer* pending;  // the paths of one object while they are collected
};

// Starts the module: reads the distance and subscribes its listener. 0,
// -1 when its state cannot be had.
int comp_init();
// Ends it: unsubscribes, writes the distance, frees the state. 0.
int comp_exit();
// The module's state while it runs, else null.
ToolCompState* comp_state();
// The bus subscriber (plot, menu and panel events).
int comp_listener(uint32_t code, void* record, intptr_t user);
// The compensation item's label: "Werkzeugkompensation: 2.000 mm" with the
// distance in the context's display unit.
void comp_update_label(DocContext* ctx);
// Suspends the compensation (flag 1) until the next job start, or lets it
// run again (0). The previous value.
int16_t comp_suspend(int16_t flag);

// The plot window's native hook: a character typed into a text edit of the
// window is handed to the edit's parent as a character event. It is
// chained behind the hook that was installed before (the application's),
// which it calls first.
// Answers what the chained hook answers (1 without one).
long plot_key_hook(WINDOW win, long msg, intptr_t p1, intptr_t p2, long* result);
// Installs the hook in front of the current one, and puts the previous one
// back.
void plot_key_hook_install();
void plot_key_hook_remove();
