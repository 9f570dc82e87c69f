// The program's spine: the entry that the toolkit calls, one running
// program per user with the hand-over of a later start's arguments, the
// task window's events, the ordered start and end of every component, the
// question whether the program may quit, and the task window's placement.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct GlobalOptions;

// The start-up has finished (the menu command dispatcher ignores commands
// before).
extern int16_t app_init_done;
// The screen rectangle {0, 0, height, width}, filled during the start.
extern RCT sys_screen_rect;

// Interface texts loaded during the start.
extern char app_str_untitled[25];
extern char app_str_save[15];
extern char app_str_discard[15];
extern char app_str_cancel[15];
extern char app_str_objects[32];

// The program's entry after the toolkit has started: returns 0.
int app_main(int argc, char** argv);

// The toolkit's error handler: takes the report, passes nothing on.
long app_xvt_error_handler(int severity, long id, const char* text);
// The toolkit's event hook: the help key becomes the Help command.
long app_event_hook(WINDOW win, EVENT* ep);
// The task window's event handler.
long app_task_event_handler(WINDOW win, EVENT* ep);

// The settings' record (settings_init), and the main section's tables of
// the components behind the core tables, in the order their rows are
// walked: the plot's main keys, then the tablet's. 0, or -1 without memory.
int app_open_settings();

// Ordered start of all components (from the task window's create event);
// returns 1.
int app_init();
// Ordered end (from the task window's destroy event); returns 0.
int app_exit();

// 1 when the program may quit: nothing is being sent to the plotter any
// more, every document window closed, and no module vetoed.
int16_t app_query_close(DocContext* doc);

// The task window's placement in the main section of the settings file.
void app_save_window_placement();
void app_restore_window_placement();

// The about box (dialog 9050): also the splash at start.
WINDOW app_about_command();
WINDOW app_show_about_box();
long app_about_box_cb(WINDOW win, EVENT* ep);

// A main loop watches the single-instance socket: this is called once the
// socket exists with its descriptor. When it becomes readable, the loop
// calls app_instance_serve, also inside the loop of a modal box: it takes
// and acknowledges every complete hand-over at once, keeps them, and says
// whether any waits. Once no modal box is open, the loop calls
// app_instance_open_pending, which hands them to the task window in the
// order they came. app_instance_ready does both, for a caller that knows
// no box is open.
typedef void (*AppFdWatch)(int fd);
void app_set_instance_watch(AppFdWatch watch);
bool app_instance_serve();
void app_instance_open_pending();
void app_instance_ready();

// The names of the start and end steps as they run, for a test to record.
typedef void (*AppStepObserver)(const char* step);
void app_set_step_observer(AppStepObserver observer);
