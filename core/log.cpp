/*
 * Text leaves through two independent channels: log_printf appends to the file whose name
 * StartLogFile loads into g_log_name, and the trace functions write to standard error through
 * trace_out. An empty name silences the first, a zero debug flag the second. StartLogFile has to
 * run before log_printf has a name to use, and it also zeroes the timers. The debug window edits
 * its flags in a working copy and writes them back on OK only.
 */
#include "core/log.h"

#include "core/appinfo.h"
#include "core/ini.h"
#include "core/tempfile.h"
#include "core/textfmt.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/xvt.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

static LogFlags g_log_flags;

LogFlags& log_flags()
{
    return g_log_flags;
}

static char g_log_name[1000];
// Milliseconds summed so far per timer; g_tick_start holds the tick count of the latest start.
static int32_t g_ticks[5];
static long g_tick_start[5];

// The current local time in the C library's text form (ending in a line
// break).
static const char* time_text()
{
    // Static, so the returned pointer outlives the call; the next call overwrites the text.
    static char buf[64];
    std::time_t now = std::time(nullptr);
    struct tm tm;
    if (!localtime_r(&now, &tm) || !asctime_r(&tm, buf)) std::snprintf(buf, sizeof buf, "?\n");
    return buf;
}

static void trace_out(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// Formats one trace line (at most 1024 characters) and sends it.
static void trace_line(const char* format, va_list ap)
{
    // The limit of 1025 passed to vsnprintf covers 1024 characters and the terminator, which
    // leaves one byte for the line break.
    char line[1026];
    std::vsnprintf(line, 1025, format, ap);
    std::strcat(line, "\n");
    trace_out(line);
}

namespace {

const IniKey log_keys[] = {
    ini_text("LOGFILE", g_log_name, sizeof g_log_name, "", INI_READ_ONLY),
};
const IniTable log_table = ini_table(log_keys);

}  // namespace

int StartLogFile()
{
    // Cleared before the settings are read, so the test below cannot see a name from an earlier
    // call.
    g_log_name[0] = '\0';
    if (log_flags().debug) log_trace("*************************************\n**** debug started @ %s", time_text());
    std::memset(g_ticks, 0, sizeof g_ticks);
    std::memset(g_tick_start, 0, sizeof g_tick_start);
    const IniTable* tables[] = {&log_table};
    ini_load_keys(app_settings_section(), tables, 1, 0);
    if (!g_log_name[0]) return 0;
    FILE* f = os_fopen(g_log_name, "wb");
    // The name stays set after a failed open, so later log_printf calls still try the file.
    if (!f) return 0;
    std::fprintf(f, "StartLogFile: %s\r\n", time_text());
    std::fclose(f);
    return 0;
}

int log_printf(const char* format, ...)
{
    if (!g_log_name[0] || !format) return 0;
    // Mode r+b opens only a file that exists, so one deleted during the run is not made again.
    // Writing would start at offset 0, hence the seek to the end.
    FILE* f = os_fopen(g_log_name, "r+b");
    if (!f) return 0;
    char line[1026];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, 1025, format, ap);
    va_end(ap);
    std::strcat(line, "\r\n");
    if (std::fseek(f, 0, SEEK_END) == 0) std::fputs(line, f);
    std::fclose(f);
    return 0;
}

int log_finish()
{
    if (log_flags().debug) {
        log_trace("open tempfiles: %i", sys_temp_count);
        log_trace("**** finished @ %s*************************************", time_text());
    }
    return 0;
}

int log_trace(const char* format, ...)
{
    if (!log_flags().debug || !format) return 1;
    va_list ap;
    va_start(ap, format);
    trace_line(format, ap);
    va_end(ap);
    return 1;
}

int log_trace_ticks(const char* format, ...)
{
    if (!log_flags().debug || !format) return 1;
    char ticks[32];
    std::snprintf(ticks, sizeof ticks, "%10ld : ", os_tick_count());
    // Sent without a line break, so the formatted text follows on the same line.
    trace_out(ticks);
    va_list ap;
    va_start(ap, format);
    trace_line(format, ap);
    va_end(ap);
    return 1;
}

void log_debug_beep()
{
    if (log_flags().debug) xvt_scr_beep();
}

static bool timer_ok(int index)
{
    return index >= 0 && index < 5;
}

void log_timer_reset(int index)
{
    if (timer_ok(index)) g_ticks[index] = 0;
}

void log_timer_start(int index)
{
    if (timer_ok(index)) g_tick_start[index] = os_tick_count();
}

void log_timer_stop(int index)
{
    // Adds to the sum, so several intervals accumulate: 1000 to 1250 and then 2000 to 2100 give
    // 350. The start mark is kept, so a second stop without a new start counts the first interval
    // again.
    if (timer_ok(index)) g_ticks[index] += int32_t(os_tick_count() - g_tick_start[index]);
}

int32_t log_timer_get(int index)
{
    return timer_ok(index) ? g_ticks[index] : 0;
}

void log_timer_trace(int index, const char* format)
{
    if (!timer_ok(index) || !format) return;
    char text[256];
    textfmt_format(text, sizeof text, format, "%d", int(g_ticks[index]));
    // Passed through "%s" so that a percent sign left in the finished text is not read as a
    // format.
    log_trace("%s", text);
}

// The debug window's working copy of the flags until OK.
static int16_t g_debug_work[4];

WINDOW log_debug_window_open()
{
    return xvt_dlg_create_res(WD_MODELESS, 199, EM_ALL, log_debug_window_cb, 0);
}

long log_debug_window_cb(WINDOW win, EVENT* ep)
{
    if (!ep) return 0;
    static const char* const titles[4] = {"hThemeButtons", "hThemeRebar", "hThemeTextStyle", ""};
    switch (ep->type) {
    case E_CREATE:
        for (int i = 0; i < 4; ++i) {
            // Reloaded at each creation, so changes dropped by an earlier cancel do not come back.
            g_debug_work[i] = log_flags().window[i];
            WINDOW box = xvt_win_get_ctl(win, 4 + i);
            if (!box) continue;
            xvt_ctl_set_checked(box, log_flags().window[i] != 0);
            xvt_vobj_set_title(box, titles[i]);
        }
        break;
    case E_CONTROL: {
        int id = ep->v.ctl.id;
        // Controls 4 to 7 stand for flags 0 to 3. A click flips the working copy only, and the box
        // is then set from it.
        if (id >= 4 && id <= 7) {
            int i = id - 4;
            g_debug_work[i] = g_debug_work[i] ? 0 : 1;
            xvt_ctl_set_checked(xvt_win_get_ctl(win, id), g_debug_work[i] != 0);
        } else if (id == 1) {
            for (int i = 0; i < 4; ++i) log_flags().window[i] = g_debug_work[i];
            xvt_vobj_destroy(win);
        } else if (id == 2) {
            xvt_vobj_destroy(win);
        }
        break;  // "test1" and "test2" do nothing
    }
    case E_CLOSE:
        xvt_vobj_destroy(win);
        break;
    default:
        break;
    }
    return 0;
}

long log_xvt_error(int severity, long id, const char* text)
{
    (void)severity;
    (void)id;
    (void)text;
    return 0;
}

const char* log_file_name()
{
    return g_log_name;
}
