/*
 * Shared helpers for plot writers, built around the global plot_job(). Most senders write a
 * command into its single cmd buffer and pass it to the drv_send hook, so a command has to be sent
 * before the next one is built. For a run of draws the hook is swapped for one that collects the
 * bytes into blocks. Device queries use the same hook and then read a line from the port. The arc
 * helpers split an arc into pieces, and a piece into lines or smaller parts, while waits and
 * refusals work with the job's abort flag.
 */
#include "plot/drivers/drvutil.h"

#include "plot/driver.h"
#include "plot/drivers/hpgl.h"
#include "core/dlg.h"
#include "plot/plot.h"
#include "plot/port.h"
#include "plot/portbuffer.h"
#include "document/doccontext.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "geometry/flatten.h"
#include "geometry/plane.h"
#include "geometry/spline.h"
#include "platform/os/osdir.h"
#include "platform/toolkit/xvt.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <initializer_list>
#include <string>


// Sends a fixed text straight from its own storage, without passing through cmd. Null hook or
// empty text gives 0, which is also what a caller sees when nothing was configured.
int drv_send_desc(const char* s)
{
    const int n = drv_str_len(s);
    if (n <= 0 || !plot_job().hooks.drv_send) return 0;
    return plot_job().hooks.drv_send(&plot_job().settings.port, s, n);
}

bool drv_str_set(const char* s)
{
    return drv_str_len(s) > 0;
}

// The arguments must not point into cmd, as the text is formatted over it. A text longer than the
// buffer is cut to fit. The length is passed as 0, so the sender measures the text itself and an
// embedded zero byte would end it.
int drv_sendf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(plot_job().cmd, sizeof plot_job().cmd, fmt, ap);
    va_end(ap);
    // After a formatting error the buffer's contents can't be relied on; emptying it makes the
    // next test return 0 instead of sending leftovers.
    if (n < 0) plot_job().cmd[0] = 0;
    if (!plot_job().hooks.drv_send || !plot_job().cmd[0]) return 0;
    return plot_job().hooks.drv_send(&plot_job().settings.port, plot_job().cmd, 0);
}

namespace {

// Copies a text up to lim; the end of what was written.
inline char* put_text(char* p, const char* t, const char* lim)
{
    if (t)
        while (*t && p < lim) *p++ = *t++;
    return p;
}


}  // namespace

int drv_send_pair(const char* a, const char* b, long x, long y, const char* tail)
{
    // Room for the two numbers and the comma is kept free by the texts.
    constexpr int NUMBERS = 48;
    // Even as 64-bit values the two numbers take at most 20 characters each, 41 with the comma. Of
    // the 48 kept free at least 7 remain for the tail, which is cut at the end of the buffer.
    char* const end = plot_job().cmd + sizeof plot_job().cmd - 1;
    char* p = put_text(plot_job().cmd, a, end - NUMBERS);
    p = put_text(p, b, end - NUMBERS);
    p = drv_put_long(p, x);
    *p++ = ',';
    p = drv_put_long(p, y);
    p = put_text(p, tail, end);
    *p = 0;
    if (!plot_job().hooks.drv_send) return 0;
    return plot_job().hooks.drv_send(&plot_job().settings.port, plot_job().cmd, int32_t(p - plot_job().cmd));
}

// With told, the port also learns where the single commands inside the block end and goes through
// port_send_told; without it the block is handed to the hook as one piece.
int drv_send_block(const char* begin, const char* end, const PortBlockEnds* told)
{
    const int32_t n = int32_t(end - begin);
    PlotJob& job = plot_job();
    if (n <= 0 || !job.hooks.drv_send) return 0;
    if (told) return port_send_told(job.hooks.drv_send, &job.settings.port, begin, n, *told);
    return job.hooks.drv_send(&job.settings.port, begin, n);
}

uint64_t drv_job_bytes_handed()
{
    return port_job_handed();
}

// The return value says whether bytes were cut; the number taken is an extra that may be declined
// with null.
bool drv_job_bytes_dropped(uint64_t* taken)
{
    const PortJobBytes b = port_job_bytes();
    if (taken) *taken = b.taken;
    return b.cut;
}

// For writers that have built their command in cmd themselves: end must point into that buffer,
// just behind the last byte. A command that fills it completely is refused, because the
// terminating zero needs the last place.
int drv_send_cmd(const char* end)
{
    char* const cmd = plot_job().cmd;
    const int32_t n = int32_t(end - cmd);
    if (n <= 0 || size_t(n) >= sizeof plot_job().cmd || !plot_job().hooks.drv_send) return 0;
    cmd[n] = 0;
    return plot_job().hooks.drv_send(&plot_job().settings.port, cmd, n);
}

namespace {

// The commands a gathered run sent on the plotter's channel, not yet
// handed to the real send.
struct Gathered {
    static constexpr int MARKS = 4096;
    // The hook that was installed before the swap. Flushing has to go through it, since drv_send
    // itself points to gather_send meanwhile.
    DrvSendFn send;
    PortChannel* ch;
    int32_t used = 0;
    // Must stay below 65536 bytes, because ends keeps its offsets in 16 bits.
    char bytes[16384];
    // Where each send's bytes end, and where it left the job's base (its
    // writer moves the base after sending: the base when the next send
    // comes): the port's stop cuts only there.
    uint16_t ends[MARKS];
    PortPlace places[MARKS];
    int count = 0;
    // The base in force before the first byte of the block; places holds the bases after each
    // send.
    PortPlace start;

    static PortPlace now() { return PortPlace{plot_job().output.rel_base_x, plot_job().output.rel_base_y}; }
    void flush()
    {
        // The last send's base is known only now, since its writer moved it after gather_send had
        // returned.
        if (count > 0) places[count - 1] = now();
        if (used > 0) {
            PortBlockEnds told;
            told.ends = ends;
            told.count = count;
            told.places = places;
            told.start = start;
            port_send_told(send, ch, bytes, used, told);
        }
        used = 0;
        count = 0;
    }
};
// The hook has no parameter for user data, so gather_send finds its block here. Set only while
// drv_draw_run_gathered is running its draws.
Gathered* g_gathered = nullptr;

// Stands in for the real hook and reports n as sent once the bytes are copied. A failure of the
// real send shows up only at a flush, whose result is not passed back to the writer.
int gather_send(PortChannel* ch, const char* data, int32_t length)
{
    Gathered& g = *g_gathered;
    if (!data) return 0;
    const int32_t n = length > 0 ? length : int32_t(std::strlen(data));
    if (ch != g.ch || n > int32_t(sizeof g.bytes)) {
        // Another channel, or more than a block: in order, at once.
        g.flush();
        return g.send(ch, data, length);
    }
    // A command is never split over two blocks. With 16380 bytes used, one of 10 bytes flushes
    // first and then starts the new block at 0.
    if (g.used + n > int32_t(sizeof g.bytes) || g.count == Gathered::MARKS) g.flush();
    // Completes the mark of the previous send. After a flush count is 0 and this is skipped,
    // because flush has already filled in that mark.
    if (g.count > 0) g.places[g.count - 1] = Gathered::now();
    if (g.used == 0) g.start = Gathered::now();
    std::memcpy(g.bytes + g.used, data, size_t(n));
    g.used += n;
    g.ends[g.count++] = uint16_t(g.used);
    return n;
}

}  // namespace

void drv_draw_run_gathered(DocContext* ctx, const DrvDrawRun* run)
{
    DrvSendFn& send = plot_job().hooks.drv_send;
    // Without a hook there is nothing to swap. If gathering is already under way, the nested run
    // just adds to the outer block; swapping again would make gather_send its own target.
    if (!send || send == gather_send) {
        plot_draw_run_each(ctx, run);
        return;
    }
    Gathered g;
    g.send = send;
    g.ch = &plot_job().settings.port;
    g_gathered = &g;
    send = gather_send;
    plot_draw_run_each(ctx, run);
    // The hook goes back before the block does, so later commands reach the real sender directly.
    // The flush must follow, or the tail of the run would be lost with g.
    send = g.send;
    g_gathered = nullptr;
    g.flush();
}

// Halves go away from zero: 0.125 becomes 12.5, then 13, and returns 0.13.
double drv_round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Gives the text of "%.*f" without the library's cost in the usual case. 0.05 with 3 decimals
// scales to 50, is padded to 0050 and comes out as 0.050. out must hold DRV_FIXED_SIZE characters.
int drv_format_fixed(double value, int decimals, char* out)
{
    static constexpr long long SCALE[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // SCALE has entries for 0 to 6 decimals only; other requests are pulled into that range.
    decimals = std::clamp(decimals, 0, 6);
    const double v = value * double(SCALE[decimals]);
    const double r = std::nearbyint(v);
    // Near a tie the product's own rounding may decide it otherwise than
    // the exact value does: the library formatter decides.
    if (!(std::fabs(v) < 1e15) || std::fabs(std::fabs(v - r) - 0.5) < 1e-6)
        return std::snprintf(out, DRV_FIXED_SIZE, "%.*f", decimals, value);
    // Only finite values below 1e15 get here, because the negated comparison is also true for NaN.
    // The cast is therefore in range and the digits fit the array.
    unsigned long long n = (unsigned long long)(std::fabs(r));
    // The digits from the right, two at a time, at least one before the
    // point.
    char digits[24];
    char* const end = digits + sizeof digits;
    char* d = end;
    for (; n >= 100; n /= 100) {
        d -= 2;
        std::memcpy(d, &DRV_TWO_DIGITS[2 * (n % 100)], 2);
    }
    if (n >= 10) {
        d -= 2;
        std::memcpy(d, &DRV_TWO_DIGITS[2 * n], 2);
    } else {
        *--d = char('0' + n);
    }
    while (end - d <= decimals) *--d = '0';
    const int whole = int(end - d) - decimals;
    int len = 0;
    // Tests the sign of the value, not of the rounded number, so -0.001 with 2 decimals gives
    // -0.00 just as the library formatter does.
    if (std::signbit(value)) out[len++] = '-';
    std::memcpy(out + len, d, size_t(whole));
    len += whole;
    if (decimals > 0) {
        out[len++] = '.';
        std::memcpy(out + len, d + whole, size_t(decimals));
        len += decimals;
    }
    out[len] = '\0';
    return len;
}

// Word "G1 " with 1.5, 2 and 2 decimals gives "G1 X1.50Y2.00". What does not fit is cut without
// notice, so a result of size - 1 may be an incomplete command.
int drv_format_xy(char* out, size_t size, const char* word, double x, double y, int decimals, const char* tail)
{
    if (size == 0) return 0;
    char nx[DRV_FIXED_SIZE], ny[DRV_FIXED_SIZE];
    drv_format_fixed(x, decimals, nx);
    drv_format_fixed(y, decimals, ny);
    char* const end = out + size - 1;
    char* p = put_text(out, word, end);
    p = put_text(p, "X", end);
    p = put_text(p, nx, end);
    p = put_text(p, "Y", end);
    p = put_text(p, ny, end);
    p = put_text(p, tail, end);
    *p = 0;
    return int(p - out);
}

int drv_send_xy(const char* word, double x, double y, int decimals, const char* tail)
{
    const int n = drv_format_xy(plot_job().cmd, sizeof plot_job().cmd, word, x, y, decimals, tail);
    if (!plot_job().hooks.drv_send || n == 0) return 0;
    return plot_job().hooks.drv_send(&plot_job().settings.port, plot_job().cmd, n);
}

// DPoint holds y before x, which is why y leads in the braces here and in the arc code; the axes
// are not swapped. Offsets are added in millimetres before scaling: x 10 with offset 5 and
// resolution 40 gives 600.
DPoint drv_device_point(const DPoint* mm)
{
    const PlotterDesc& d = plot_job().desc;
    return DPoint{(mm->y + d.plot_offset_y) * d.resolution, (mm->x + d.plot_offset_x) * d.resolution};
}

// The table has three strings per row, so row 1, level 2 is entry 5. Row pen_count itself is
// allowed, hence a table needs pen_count + 1 rows. An empty string counts as missing.
const char* drv_pen_row_str(const char* const* table, int row, int level)
{
    if (!table || row < 0 || row > plot_job().desc.pen_count || level < 0 || level > 2) return nullptr;
    const char* s = table[3 * row + level];
    return drv_str_set(s) ? s : nullptr;
}

// A cutting job looks in the cut row first and falls back on the draw row if that entry is empty.
// With both empty drv_send_desc gets null.
int drv_send_step_string(const char* const* table, int level)
{
    constexpr int DRAW_ROW = 0, CUT_ROW = 1;
    if (level < 0 || level >= 3) return 0;
    const char* s = plot_job().settings.cut ? drv_pen_row_str(table, CUT_ROW, level) : nullptr;
    if (!s) s = drv_pen_row_str(table, DRAW_ROW, level);
    return drv_send_desc(s);
}

// ---------------------------------------------------------------- INIT file sections

namespace {

// A buffered reader of a descriptor; a read error counts as the end.
struct InitReader {
    explicit InitReader(int f) : fd(f) {}
    int fd;
    char buf[4096] = {};
    ssize_t len = 0, pos = 0;
    bool end = false;

    // The next byte, -1 at the end.
    int next()
    {
        if (pos >= len) {
            if (end) return -1;
            len = ::read(fd, buf, sizeof buf);
            pos = 0;
            if (len <= 0) {
                len = 0;
                // Makes the end stick: later calls return -1 without reading the descriptor again.
                end = true;
                return -1;
            }
        }
        return static_cast<unsigned char>(buf[pos++]);
    }
    // Valid only right after next has returned a byte, when pos is at least 1. After -1 there is
    // nothing to step back over.
    void unread() { --pos; }
};

// The next line (line breaks before it skipped, at most
// DRV_INIT_LINE_MAX characters) into line; its length, -1 at the end of
// the file with nothing read.
int init_read_line(InitReader& r, char* line)
{
    int c = r.next();
    while (c == '\r' || c == '\n') c = r.next();
    if (c < 0) return -1;
    int n = 0;
    while (c >= 0 && c != '\r' && c != '\n') {
        // An overlong line is split rather than cut, and each part is then judged by its own first
        // character.
        if (n == DRV_INIT_LINE_MAX) {
            r.unread();  // the rest is the next line
            break;
        }
        line[n++] = char(c);
        c = r.next();
    }
    line[n] = 0;
    return n;
}

bool init_header_names(const char* line, const char* name)
{
    // Compares name as a prefix, with case, so further text may follow it in the header line.
    return std::strncmp(line + 1, name, std::strlen(name)) == 0;
}

}  // namespace

// Returns 1 when the header was found, even if no text follows it. In that case out is left as it
// was, because it is first written at the first text line; callers should empty it beforehand.
int drv_initfile_section(int fd, const char* name, char* out, int size)
{
    if (fd < 0 || !name || !out || size <= 0) return 0;
    // One descriptor serves several lookups, so each starts again from the top of the file.
    if (::lseek(fd, 0, SEEK_SET) < 0) return 0;
    InitReader r(fd);
    char line[DRV_INIT_LINE_MAX + 3];
    bool inside = false, found = false, first_text = true;
    int total = 0;
    for (;;) {
        int n = init_read_line(r, line);
        if (n < 0) break;
        if (line[0] == ';' || line[0] == '\'') continue;
        if (line[0] == '$') {
            // The next header ends the section, so only the first one that matches name is read.
            if (inside) break;
            inside = found = init_header_names(line, name);
            continue;
        }
        if (!inside) continue;
        if (first_text) {
            out[0] = 0;
            first_text = false;
        }
        // Overwrites the terminating zero, which is harmless since n carries the length from here
        // on. The array's spare characters are for this pair.
        line[n++] = '\r';
        line[n++] = '\n';
        // Keeps one place for the zero. With size 10, total 6 and n 5 the line is cut to 3 bytes,
        // total becomes 9 and out[9] is the terminator.
        const bool full = total + n >= size;
        if (full) n = size - total - 1;
        std::memcpy(out + total, line, size_t(n));
        total += n;
        out[total] = 0;
        if (full) break;
    }
    return found ? 1 : 0;
}

// Returns a descriptor that the caller gives back through drv_initfile_close, or -1 with the
// reason in status. status may be null.
int drv_initfile_open(int* status)
{
    int dummy = 0;
    int& st = status ? *status : dummy;
    if (!plot_job().params.initfile_on) {
        st = DRV_INITFILE_OFF;
        return -1;
    }
    char path[XVT_PATH_MAX + SZ_FNAME + 2] = "";
    if (!xvt_fsys_convert_fspec_to_str(&plot_job().params.initfile, path, sizeof path)) {
        st = DRV_INITFILE_BAD_DIR;
        return -1;
    }
    const int fd = os_open(path, O_RDONLY | O_CLOEXEC, 0);
    st = fd < 0 ? DRV_INITFILE_NO_FILE : 0;
    return fd;
}

void drv_initfile_close(int fd)
{
    if (fd >= 0) ::close(fd);
}

// ---------------------------------------------------------------- device queries

namespace {

// String resource of a failed device dialogue.
constexpr int STR_NO_TRANSFER = 2026;
// Port time-outs of a device query (tenths of a second).
constexpr int32_t QUERY_FIRST_TIMEOUT = 20;
constexpr int32_t QUERY_LATER_TIMEOUT = 450;

}  // namespace

// Needs a channel that is already open, and an answer buffer of PORT_ANSWER_MAX bytes. The query
// goes out through "%s", so percent signs in it stay plain text.
int16_t drv_ask_open_device(const char* query, char* answer)
{
    PortChannel* ch = &plot_job().settings.port;
    answer[0] = 0;
    if (ch->handle < 0 || drv_sendf("%s", query) <= 0 || !plot_job().port_io.read_line) return 0;
    if (!plot_job().port_io.read_line(ch, answer)) return 0;
    answer[PORT_ANSWER_MAX - 1] = 0;
    return 1;
}

bool drv_query_open()
{
    // A device remembered as silent is not opened at all, which spares the user the time-out on
    // each query.
    if (drv_area_silent()) return false;
    PortChannel* ch = &plot_job().settings.port;
    // One wait for the answer: a device that keeps silent is no question
    // of going on with the transfer.
    ch->flags |= PORT_FLAG_NEVER_ASK;
    return plot_job().port_io.open && plot_job().port_io.open(ch, QUERY_FIRST_TIMEOUT, QUERY_LATER_TIMEOUT) >= 0;
}

void drv_query_close()
{
    if (plot_job().port_io.close) plot_job().port_io.close(&plot_job().settings.port);
}

// One question from open to close. The close also runs when opening failed or was skipped, so the
// port's close hook has to cope with that.
int16_t drv_ask_device(const char* query, char* answer)
{
    answer[0] = 0;
    int16_t got = 0;
    if (drv_query_open()) got = drv_ask_open_device(query, answer);
    drv_query_close();
    return got;
}

// Returns how many numbers were read, and entries of v beyond that count keep their old values.
// "10, 20.5,x" with n 3 stores 10 and 20.5 and returns 2.
int drv_scan_numbers(const char* text, double* v, int n)
{
    if (!text) return 0;
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            if (*p != ',') return i;
            ++p;
        }
        while (*p == ' ' || *p == '\t') ++p;
        // Only a plain decimal number: a sign, digits, a point, an exponent.
        const char* q = p;
        if (*q == '+' || *q == '-') ++q;
        // Without this test strtod would also accept words such as inf and nan, or skip a line
        // break on its own.
        if (!std::isdigit(static_cast<unsigned char>(*q)) && *q != '.') return i;
        char* end = nullptr;
        const double d = std::strtod(p, &end);
        if (end == p || !std::isfinite(d)) return i;
        v[i] = d;
        p = end;
    }
    return n;
}

void drv_no_answer()
{
    dlg_message_res(STR_NO_TRANSFER);
    if (plot_job().params.plot_doc) plot_job().params.plot_doc->full_repaint = 1;
}

namespace {

// "The plotter %s on %s does not answer ...: cut with %s x %s mm?" and its
// buttons.
constexpr int STR_AREA_SILENT = 2980, STR_AREA_SILENT_GO_ON = 2981, STR_CANCEL = 2106;

// "plotter|port" of the current plotter on its port.
std::string silent_key()
{
    char port[PLOT_SILENT_KEY] = "";
    port_describe(&plot_job().settings.port, port, sizeof port);
    return std::string(plot_current_name()) + "|" + port;
}

void remember_silent(const std::string& key)
{
    PlotJob& j = plot_job();
    // The oldest one makes room when the table is full.
    if (j.silent_count >= PLOT_SILENT_DEVICES) {
        std::memmove(j.silent_devices[0], j.silent_devices[1], sizeof j.silent_devices[0] * (PLOT_SILENT_DEVICES - 1));
        j.silent_count = PLOT_SILENT_DEVICES - 1;
    }
    // The key is cut to the size of its slot; drv_area_silent compares just as many characters, so
    // a long key still matches.
    std::snprintf(j.silent_devices[j.silent_count++], PLOT_SILENT_KEY, "%s", key.c_str());
}

}  // namespace

bool drv_area_silent()
{
    const std::string key = silent_key();
    const PlotJob& j = plot_job();
    for (int i = 0; i < std::min(j.silent_count, int(PLOT_SILENT_DEVICES)); ++i)
        if (key.compare(0, PLOT_SILENT_KEY - 1, j.silent_devices[i]) == 0) return true;
    return false;
}

// Asks about a silent device once per plotter and port, then gives the default area. Returns 0,
// with nothing written to out, if the user does not choose to go on.
int16_t drv_area_unanswered(DRect* out)
{
    if (!out) return 0;
    if (!drv_area_silent()) {
        char port[PLOT_SILENT_KEY] = "", width[32], height[32];
        port_describe(&plot_job().settings.port, port, sizeof port);
        std::snprintf(width, sizeof width, "%.0f", plot_job().settings.width);
        std::snprintf(height, sizeof height, "%.0f", plot_job().settings.height);
        const char* values[] = {plot_current_name(), port, width, height};
        char text[512], go_on[128], cancel[128];
        dlg_res_fill_values(STR_AREA_SILENT, values, 4, text, sizeof text);
        sys_load_string_n(STR_AREA_SILENT_GO_ON, go_on, sizeof go_on);
        sys_load_string_n(STR_CANCEL, cancel, sizeof cancel);
        if (dlg_ask(go_on, cancel, nullptr, "%s", text) != 0) return 0;
        // Stored only after consent, because this entry makes drv_area_silent true and so keeps
        // drv_query_open from trying the device again.
        remember_silent(silent_key());
    }
    if (plot_job().params.plot_doc) plot_job().params.plot_doc->full_repaint = 1;
    return drv_query_area_default(out);
}

void drv_pen_up()
{
    // 1 raises the pen; drv_arc_pieces passes 0 to lower it.
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(1);
}

// ---------------------------------------------------------------- writer records

namespace {

// Belongs to params.writer_record and has to change together with it; drv_record_set and
// drv_record_free keep the two in step.
DrvRecordFree s_record_free = nullptr;

}  // namespace

// Takes over the record and frees the previous one first, so record must not be the one already
// held. With a null free_fn the record is merely forgotten later.
void drv_record_set(void* record, DrvRecordFree free_fn)
{
    drv_record_free();
    plot_job().params.writer_record = record;
    s_record_free = record ? free_fn : nullptr;
}

void drv_record_free()
{
    void* old = plot_job().params.writer_record;
    // Cleared before the call, so a free function that looks for the current record finds none.
    plot_job().params.writer_record = nullptr;
    if (old && s_record_free) s_record_free(old);
    s_record_free = nullptr;
}

// The free function doubles as a type tag: a writer that passes its own learns whether the untyped
// record is its kind before casting it.
bool drv_record_freed_by(DrvRecordFree free_fn)
{
    return plot_job().params.writer_record && s_record_free == free_fn;
}

void* drv_record_current()
{
    return plot_job().params.writer_record;
}


namespace {

// The length of the placeholder at s (its "%" included), 0 for none.
int placeholder_length(const char* s, const char* end)
{
    const char* p = s + 1;
    // At most one l is skipped: "%ld" gives 3, while "%5d" gives 0 and is later copied as ordinary
    // text.
    if (p < end && *p == 'l') ++p;
    if (p < end && (*p == 'd' || *p == 'i' || *p == 'u' || *p == 's')) return int(p - s + 1);
    return 0;
}

}  // namespace

// Values are put in as ready text, in order, whatever the placeholder's letter. "Pen %d of %s"
// with the single value "3" gives "Pen 3 of ", as a missing value leaves nothing. "%%" becomes one
// percent sign.
int drv_fill_placeholders(const char* text, int length, const char* const* values, int count, char* out, int size)
{
    if (!out || size <= 0) return 0;
    int n = 0, used = 0;
    auto put = [&](char c) {
        // Characters beyond the buffer are dropped while the scan goes on, so n never passes size
        // - 1 and the zero always has its place.
        if (n < size - 1) out[n++] = c;
    };
    const char* s = text ? text : "";
    const char* const end = s + (length > 0 ? length : int(std::strlen(s)));
    while (s < end) {
        if (*s != '%') {
            put(*s++);
            continue;
        }
        if (s + 1 < end && s[1] == '%') {
            put('%');
            s += 2;
            continue;
        }
        const int k = placeholder_length(s, end);
        if (!k) {
            put(*s++);
            continue;
        }
        const char* v = used < count && values ? values[used] : nullptr;
        ++used;
        for (; v && *v; ++v) put(*v);
        s += k;
    }
    out[n] = 0;
    return n;
}

// ---------------------------------------------------------------- native arcs

double drv_arc_sweep(const ArcInfo& piece, bool clockwise)
{
    // Equal angles mean a full circle here: 360 degrees, or -360 clockwise. Counterclockwise from
    // 350 to 10 degrees, -340 becomes 20.
    double sweep = piece.end_angle - piece.start_angle;
    if (!clockwise && sweep <= 0) sweep += GEO_TWO_PI;
    if (clockwise && sweep >= 0) sweep -= GEO_TWO_PI;
    return sweep * GEO_RAD_TO_DEG;
}

// ---------------------------------------------------------------- curve steps

double drv_curve_step(DrvCurveStep* state, const double* work, int segment, int first)
{
    const double x1 = work[SPLINE_BX + segment], y1 = work[SPLINE_BY + segment];
    const double x2 = work[SPLINE_CX + segment], y2 = work[SPLINE_CY + segment];
    const double f = std::pow(x1 * x1 + y1 * y1, 1.5) * plot_scale_factor();
    // f / |d| has the form of a radius of curvature, so tight bends get short steps. For first and
    // second terms (10, 0) and (0, 10) at scale 1, f is 1000 and d is 100; the first segment gets
    // sqrt(10) * k.
    const double d = x1 * y2 - y1 * x2;
    const double k = plot_job().output.curve_tolerance;
    const double quarter = work[SPLINE_H + segment] / 4;
    // The first segment sets up the state, so the calls must begin with it and go through the
    // segments in order.
    if (segment == first) {
        state->kept = d != 0 ? std::sqrt(std::fabs(f / d)) * k : quarter;
        return state->kept;
    }
    const double s = d != 0 ? std::sqrt(std::fabs(f * 0.5 / d)) * k : quarter;
    // Takes the shorter of the previous segment's step and this one's, so that a bend at the joint
    // is not drawn too coarsely from either side.
    const double used = std::min(state->kept, s);
    state->kept = s;
    return used;
}


// ---------------------------------------------------------------- waiting and paced output

namespace {

long system_now()
{
    return os_tick_count();
}

// Sleeps in slices short enough that the user interface stays alive.
void system_pause(long ms)
{
    constexpr long k_slice_ms = 5;
    if (ms > 0) usleep(useconds_t(std::min(ms, k_slice_ms) * 1000));
}

}  // namespace

DrvClock drv_clock_system()
{
    return DrvClock{system_now, system_pause};
}

namespace {
DrvClock g_clock = drv_clock_system();
}  // namespace

// Returns a reference, so the clock can be replaced as a whole; drv_wait takes both its time and
// its pauses from here.
DrvClock& drv_clock()
{
    return g_clock;
}

int drv_wait(long ms, bool (*done)(void* arg), void* arg)
{
    // The device acts on what was sent before the pause.
    port_flush(&plot_job().settings.port);
    const long start = drv_clock().now();
    for (;;) {
        xvt_app_process_pending_events();
        // Checked before abort and time, so done is asked at least once even with ms 0 and wins if
        // several conditions hold.
        if (done && done(arg)) return DRV_WAIT_DONE;
        if (plot_job().output.plot_abort) return DRV_WAIT_ABORTED;
        const long left = ms - (drv_clock().now() - start);
        if (left <= 0) return DRV_WAIT_TIMEOUT;
        // A pause may be shorter than asked, so the loop works out the rest each time: of 20 ms,
        // 12 gone leave 8.
        drv_clock().pause(left);
    }
}

// Returns the byte count, or -20 if the port did not take everything. The pauses come from the
// plotter's description; with no current entry both are 0. An abort during a pause does not change
// the result.
int drv_send_paced(PortChannel* ch, const char* data, int32_t count)
{
    if (!data) return 0;
    if (count == 0) count = int32_t(std::strlen(data));
    if (count < 1) return 0;
    const bool described = plot_job().current_entry >= 0;
    const long per_byte = described ? plot_job().desc.rint[2] : 0;
    const long after = described ? plot_job().desc.rint[3] : 0;
    if (per_byte <= 0) {
        // No pause between the bytes: the command goes out whole.
        if (port_write(ch, data, count) != count) return -20;
        if (after > 0) drv_wait(after);
        return count;
    }
    // The command's bytes go out whole, at their pace, also when the job
    // is stopped meanwhile.
    port_command_open(ch);
    int r = count;
    for (int32_t i = 0; i < count; ++i) {
        if (port_write(ch, data + i, 1) != 1) {
            r = -20;
            break;
        }
        // After an abort drv_wait returns before pausing, so this keeps the remaining bytes from
        // going out back to back.
        if (drv_wait(per_byte) == DRV_WAIT_ABORTED) drv_clock().pause(per_byte);
    }
    port_command_close(ch);
    if (r == count && after > 0) drv_wait(after);
    return r;
}

// ---------------------------------------------------------------- G-code numbers

void gcode_trim_zeros(char* text)
{
    if (!text) return;
    char* out = text;
    for (const char* in = text; *in;) {
        // Drops a point only if nothing but zeros follows it within the number: "X10.00Y2.50"
        // becomes "X10Y2.50". The text only shrinks, so it can be rewritten in place.
        if (*in == '.') {
            const char* z = in + 1;
            while (*z == '0') ++z;
            if (!std::isdigit(static_cast<unsigned char>(*z))) {
                in = z;
                continue;
            }
        }
        *out++ = *in++;
    }
    *out = '\0';
}

// Returns 1 with value set and 0 on cancel. Without once it asks again until the number lies
// within lo and hi. With once an unreadable entry gives -1, while a number outside the range is
// accepted and left for the caller to judge.
int drv_prompt_number(int* value, int lo, int hi, bool once)
{
    char label[256] = "Geschwindigkeit:";
    xvt_res_get_str(2303, label, sizeof label);
    for (;;) {
        char text[256];
        std::snprintf(text, sizeof text, "%d", *value);
        if (!xvt_dm_post_string_prompt(label, text, 255)) return 0;
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        const bool read = end != text;
        if (read && v >= lo && v <= hi) {
            *value = int(v);
            return 1;
        }
        if (once && !read) return -1;
        if (once) {
            *value = int(std::clamp<long>(v, INT32_MIN, INT32_MAX));
            return 1;
        }
    }
}

// ---------------------------------------------------------------- native arcs of the CNC writers

int drv_arc_pieces(DocContext* ctx, const ArcInfo* arc_in, void (*move)(DocContext*, DPoint*), bool pen_down,
                   DrvArcPieceFn write, void* user)
{
    // -1 means that nothing was written and the position is unchanged, unlike 0 for an arc without
    // pieces.
    if (!arc_in || plot_pump()) return -1;
    ArcInfo arc = *arc_in;
    plot_arc_to_job(&arc);
    ArcInfo pieces[PLOT_ARC_MAX_PIECES];
    int16_t needs_move = 0;
    const int n = plot_arc_split(&arc, pieces, &needs_move);
    DrvArcPiece out{};
    out.centre = plot_job_to_output(DPoint{arc.centre_y, arc.centre_x});
    out.radius = arc.radius;
    out.clockwise = arc.direction ? 1 : 0;
    out.arc = &arc;
    for (int k = 0; k < n; ++k) {
        out.job = &pieces[k];
        out.start = plot_job_to_output(DPoint{pieces[k].start_y, pieces[k].start_x});
        out.end = plot_job_to_output(DPoint{pieces[k].end_y, pieces[k].end_x});
        out.start_angle = pieces[k].start_angle;
        out.end_angle = pieces[k].end_angle;
        // Every piece after the first needs a move, since the split leaves a gap before it; the
        // first only if the split says so.
        out.needs_move = k > 0 || needs_move;
        if (out.needs_move && move) {
            drv_pen_up();
            DPoint s = out.start;
            move(ctx, &s);
        }
        if (pen_down && plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(0);
        write(ctx, out, user);
    }
    PlotOutputState& o = plot_job().output;
    // Set to the end of the whole arc, in job coordinates, even if its last part was not drawn.
    // The next command is clipped from this point.
    o.position = DPoint{arc.end_y, arc.end_x};
    o.last_outcode = plot_clip_outcode(&o.position);
    return n;
}

// Unlike drv_arc_sweep, equal angles give 0 here, not a full circle. Clockwise from 10 to 350
// degrees, 340 becomes -20.
double drv_arc_sweep_degrees(const DrvArcPiece& piece)
{
    double sweep = piece.end_angle - piece.start_angle;
    if (piece.clockwise && sweep > 0) sweep -= GEO_TWO_PI;
    if (!piece.clockwise && sweep < 0) sweep += GEO_TWO_PI;
    return sweep * GEO_RAD_TO_DEG;
}

bool drv_arc_sweep_ok(const DrvArcPiece& piece)
{
    return std::fabs(drv_arc_sweep_degrees(piece)) >= plot_job().params.arc_min_angle;
}

void drv_arc_piece_lines(DocContext* ctx, const DrvArcPiece& piece, void (*draw)(DocContext*, DPoint*))
{
    ArcInfo arc{};
    arc.radius = piece.radius;
    const double tolerance = plot_job().output.curve_tolerance > 0 ? plot_job().output.curve_tolerance : 0.1;
    const double sweep = drv_arc_sweep_degrees(piece) * GEO_DEG_TO_RAD;
    const double step = flatten_arc_step(&arc, tolerance);
    // A sweep of 1.57 with steps of 0.2 gives 7.85, so 8 chords. The small subtraction stops a
    // quotient that rounding left just above a whole number from adding one more.
    const int n = std::clamp(int(std::ceil(std::fabs(sweep) / step - 1e-9)), 1, 10000);
    // Measured from the output points rather than taken from start_angle, so the chords lie in the
    // same frame as the centre.
    const double from = std::atan2(piece.start.y - piece.centre.y, piece.start.x - piece.centre.x);
    for (int k = 1; k < n && !plot_job().output.plot_abort; ++k) {
        const double a = from + sweep * k / n;
        DPoint p{piece.centre.y + piece.radius * std::sin(a), piece.centre.x + piece.radius * std::cos(a)};
        draw(ctx, &p);
    }
    // The last chord ends on the stored point, not on a computed one, so what follows joins
    // without a gap.
    DPoint end = piece.end;
    if (!plot_job().output.plot_abort) draw(ctx, &end);
}

int drv_arc_piece_parts(const DrvArcPiece& piece, double max_degrees, DrvArcPiece parts[DRV_RADIUS_ARC_MAX_PARTS])
{
    const double sweep = drv_arc_sweep_degrees(piece);
    // 200 degrees with a limit of 90 gives 3 parts of about 66.7. The array's size has the last
    // word, so parts may exceed max_degrees once that cap is reached.
    const int n = std::clamp(int(std::ceil(std::fabs(sweep) / max_degrees - 1e-9)), 1, DRV_RADIUS_ARC_MAX_PARTS);
    const double from = std::atan2(piece.start.y - piece.centre.y, piece.start.x - piece.centre.x);
    const double step = sweep / n * GEO_DEG_TO_RAD;
    for (int k = 0; k < n; ++k) {
        DrvArcPiece& p = parts[k];
        p = piece;
        p.start_angle = piece.start_angle + k * step;
        p.end_angle = k == n - 1 ? piece.end_angle : p.start_angle + step;
        // Each part starts exactly where the one before ended, and the last keeps the piece's own
        // end, so rounding can't open a gap.
        if (k > 0) p.start = parts[k - 1].end;
        if (k < n - 1) {
            const double a = from + (k + 1) * step;
            p.end = DPoint{piece.centre.y + piece.radius * std::sin(a), piece.centre.x + piece.radius * std::cos(a)};
        }
        p.needs_move = k == 0 && piece.needs_move;
    }
    return n;
}

bool drv_stop_out_of_range(long value, long lo, long hi)
{
    if (value >= lo && value <= hi) return true;
    // The call matters beyond its answer: it also stops the running job, so it must be made even
    // when no message follows.
    if (drv_refusal_to_tell())
        dlg_message("Der Wert %ld liegt au\xdf"
                    "erhalb des Bereichs %ld bis %ld, den die Maschine verarbeitet. Der Auftrag wird abgebrochen.",
                    value, lo, hi);
    return false;
}

// True means the job is given up. The question is skipped once params.aborted is set, so the user
// is not asked twice.
bool drv_give_up_transfer()
{
    PlotJob& job = plot_job();
    if (!job.params.aborted && dlg_ask_interrupt_transfer() != 1) return false;
    job.output.plot_abort = 1;
    job.params.aborted = 1;
    return true;
}

bool drv_refusal_to_tell()
{
    PlotOutputState& o = plot_job().output;
    // The job's end goes on without the refused command, the device is to
    // be left at rest all the same; the user heard of the stop already.
    const bool tell = o.job_ending ? !o.refusal_told : !o.plot_abort;
    // Has to come after tell is worked out, which reads plot_abort; the other way round the first
    // refusal would go unreported.
    if (!o.job_ending) o.plot_abort = 1;
    if (tell) o.refusal_told = 1;
    return tell;
}
