// Two diagnostic channels: the log file named by the settings key
// "LOGFILE" (started anew at each program start, one line appended per
// call), and the debug trace to standard error, silent unless the debug
// flag is set. Format strings always come from the program itself.
#pragma once

#include <cstdint>

// The debug switches of the log.
struct LogFlags {
    int16_t debug = 0;       // 0 in normal operation; nothing in the program sets it
    int16_t window[4] = {};  // the four flags of the debug window (index 0 to 3 for flags 1 to 4)
};
LogFlags& log_flags();

// Starts the log file: clears the name, reads "LOGFILE", truncates the file
// and writes its first line. Returns 0; a file that cannot be made is
// skipped silently.
int StartLogFile();
// Appends one line to the log file, when there is one. Returns 0.
int log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The closing trace. Returns 0.
int log_finish();
// One debug trace line. Returns 1.
int log_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One debug trace line after the tick count. Returns 1.
int log_trace_ticks(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A beep when the debug flag is set.
void log_debug_beep();

// Tick accumulators 0 to 4 (milliseconds); other indexes are ignored.
void log_timer_reset(int index);
void log_timer_start(int index);
void log_timer_stop(int index);
int32_t log_timer_get(int index);
// Traces accumulator index with a text holding one "%d" for its
// milliseconds (any other text traces as the bare number).
void log_timer_trace(int index, const char* format);

struct XvtWin;
struct EVENT;

// Opens the debug window (dialog 199) with the four flags; the window, or
// null when it cannot be made.
XvtWin* log_debug_window_open();
// The debug window's dialog callback.
long log_debug_window_cb(XvtWin* win, EVENT* ep);
// Receives the toolkit's error reports and does nothing with them.
long log_xvt_error(int severity, long id, const char* text);

// The name of the log file in use, "" when none.
const char* log_file_name();
