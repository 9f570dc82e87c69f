// Helpers that many command-language writers share: the description's
// strings, the one command buffer, device units and the speed rows.
#pragma once

#include "geometry/geom.h"
#include "plot/plot.h"

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <new>

// Sends a string of the plotter description through the bound drv_send on
// the plotter's channel, with its stored length (a "\x00" escape is a zero
// byte inside the string). Nothing for a null or empty string. The send's
// answer, 0 when nothing was sent.
int drv_send_desc(const char* s);
// Whether a description string is set and not empty.
bool drv_str_set(const char* s);

// The driver's command buffer is the plot job's cmd (plot.h).
// Formats the program's own format into the command buffer and sends it as
// text on the plotter's channel. The send's answer, 0 without drv_send.
int drv_sendf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Sends the two texts, the pair "x,y" in decimal and the tail text, the
// form of most moves and draws (the bytes of drv_sendf("%s%s%ld,%ld%s",
// ...) without its formatter; a null text is none). The send's answer, 0
// without drv_send.
int drv_send_pair(const char* a, const char* b, long x, long y, const char* tail = nullptr);
// A command built in place in the command buffer, for the writers' per-point
// commands: drv_put_long writes v at p as "%ld" does (the caller keeps room
// for 20 characters) and answers the end; drv_send_cmd sends the buffer up
// to end as drv_sendf sends its text (the send's answer, 0 without
// drv_send or for nothing). (Inline: they run for every point of a job.)
// "00" to "99", two characters each.
inline constexpr std::array<char, 200> DRV_TWO_DIGITS = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[size_t(2 * i)] = char('0' + i / 10);
        t[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return t;
}();

// 10^k for k = 0 .. 19 (10^19 is the first past a long).
inline constexpr std::array<unsigned long, 20> DRV_POWERS_OF_TEN = [] {
    std::array<unsigned long, 20> t{};
    unsigned long v = 1;
    for (size_t k = 0; k < t.size(); ++k, v *= 10) t[k] = v;
    return t;
}();

inline char* drv_put_long(char* p, long v)
{
    // Relative steps are mostly of one or two digits, and change sign and
    // length from point to point: both are written without a branch on
    // them, which would be guessed wrong half the time.
    const bool negative = v < 0;
    unsigned long u = static_cast<unsigned long>(v);
    u = negative ? 0UL - u : u;
    *p = '-';
    p += negative;
    if (u < 100) {
        // One digit is the second character of its pair; the character
        // after it is written as well and left behind.
        const bool one = u < 10;
        std::memcpy(p, &DRV_TWO_DIGITS[2 * u + one], 2);
        return p + 2 - one;
    }
    // The length by comparisons, then the digits two at a time from the
    // end.
    int n = 3;
    while (n < 20 && u >= DRV_POWERS_OF_TEN[n]) ++n;
    char* const after = p + n;
    char* d = after;
    while (u >= 100) {
        const unsigned long r = u % 100;
        u /= 100;
        d -= 2;
        std::memcpy(d, &DRV_TWO_DIGITS[2 * r], 2);
    }
    if (u >= 10)
        std::memcpy(d - 2, &DRV_TWO_DIGITS[2 * u], 2);
    else
        d[-1] = char('0' + u);
    return after;
}

// The text (a null text is none) at p; the end.
inline char* drv_put_text(char* p, const char* t)
{
    if (t)
        while (*t) *p++ = *t++;
    return p;
}
int drv_send_cmd(const char* end);
// Sends the bytes begin .. end (a writer's block of commands) on the
// plotter's channel: the send's answer, 0 without drv_send or for nothing.
// told: where the block's commands end, and for relative steps where
// they leave the job's base, for the port's stop (portbuffer.h); without
// it the block is one command.
struct PortBlockEnds;
int drv_send_block(const char* begin, const char* end, const PortBlockEnds* told = nullptr);
// The bytes of the job's commands handed to its port so far; with
// dropped set, whether a stop dropped what followed the command in flight,
// and taken, how many of them the device got then (portbuffer.h).
uint64_t drv_job_bytes_handed();
bool drv_job_bytes_dropped(uint64_t* taken);
// A run hook for a writer whose draws only send (they neither read the
// device nor ask what a send answered): drv_draw point by point, their
// commands on the plotter's channel gathered and sent in blocks.
struct DrvDrawRun;
struct DocContext;
void drv_draw_run_gathered(DocContext* ctx, const DrvDrawRun* run);

// Truncation toward zero as the writers turn millimetres into device
// units, where a value a rounding error short of a whole number (10.1 mm
// at 40 units is 403.99999999999994) counts as that number. (Inline: it
// runs for every coordinate of a job.)
inline double drv_trunc(double v)
{
    // The integer conversion truncates at once; beyond its range the
    // library does.
    if (!(std::fabs(v) < 9.0e15)) {
        const double r = std::round(v);
        return std::fabs(v - r) < 1e-6 ? r : std::trunc(v);
    }
    const double t = double(int64_t(v));
    const double f = v - t;
    if (f > 1.0 - 1e-6) return t + 1.0;
    if (f < -(1.0 - 1e-6)) return t - 1.0;
    return t;
}
// Rounds to two decimals, as "%.2lf" writes the value.
double drv_round2(double v);
// Writes the value with 0..6 decimals exactly as "%.*lf" does, into out
// (room for DRV_FIXED_SIZE): its length. Whole-number arithmetic, and the
// C library's formatter where the value is within a hair of a rounding tie
// or too large for it.
constexpr size_t DRV_FIXED_SIZE = 352;
int drv_format_fixed(double value, int decimals, char* out);
// Writes the word, "X" and x, "Y" and y (each with the decimals) and the
// tail into out, the bytes of snprintf's "%sX%.*lfY%.*lf%s" cut to size:
// its length.
int drv_format_xy(char* out, size_t size, const char* word, double x, double y, int decimals, const char* tail);
// Sends that line from the command buffer. The send's answer, 0 without
// drv_send.
int drv_send_xy(const char* word, double x, double y, int decimals, const char* tail);
// A point in output millimetres as device coordinates: (x + PLOTOFFSETX) x
// RESOLUTION and (y + PLOTOFFSETY) x RESOLUTION, not truncated.
DPoint drv_device_point(const DPoint* mm);

// The speed or acceleration string of a pen row (0 is pen 1; the row after
// the last pen is the one "[0]" names in the description) and level 0..2;
// null outside the table or when it is not set or empty.
const char* drv_pen_row_str(const char* const* table, int row, int level);
// Sends the speed (or acceleration) string of a step 0..2 as the job
// start does: in cut mode the cut row's (pen 2), else, or when it has none,
// the draw row's (pen 1). Nothing for a step of 3 or more, or without a
// string. The send's answer, 0 when nothing was sent.
int drv_send_step_string(const char* const* table, int level);

// ---------------------------------------------------------------- INIT file sections
//
// The plot settings' INIT file is 8-bit text; writers that read named
// sections out of it (command texts, feed values, milling parameters) use
// these two calls. Lines end at CR or LF (empty lines do not count), are
// cut after DRV_INIT_LINE_MAX characters (the rest is the next line); a
// line beginning with ";" or "'" is a comment; a line beginning with "$"
// is a section header, and it opens the section whose name its text after
// the "$" begins with (case-sensitive). Only the first matching section is
// read; it ends at the next header or at the end of the file.

constexpr int DRV_INIT_LINE_MAX = 256;

// Status of drv_initfile_open when no descriptor comes back.
enum : int {
    DRV_INITFILE_OFF = 1,        // INITFILE_ON is off: the writer keeps its defaults
    DRV_INITFILE_BAD_DIR = -1,   // the file specification's directory cannot be named
    DRV_INITFILE_NO_FILE = -2,   // the file cannot be opened
};
// Opens the job's INIT file (plot_job().params.initfile) read-only by its full
// path: the descriptor, or -1 with the DRV_INITFILE_* status in *status
// (0 with a descriptor). The caller closes it with drv_initfile_close.
int drv_initfile_open(int* status);
void drv_initfile_close(int fd);
// Reads the section `name` of the open file from its start into out:
// every text line followed by CR LF, NUL-terminated, never more than
// size - 1 characters (text beyond is cut and reading stops). 1 when the
// section's header was found, 0 when not. The buffer is cleared at the
// section's first text line only, so a missing or empty section leaves
// the caller's text as it was.
int drv_initfile_section(int fd, const char* name, char* out, int size);

// ---------------------------------------------------------------- device queries

struct DocContext;

// Asks the device on the plotter's port: opens the port with the query
// time-outs (2 s, then 45 s) and PORT_FLAG_NEVER_ASK set (a device that
// does not answer in time counts as silent, without the transfer
// question), sends the query text and reads one answer line into answer
// (PORT_ANSWER_MAX bytes), closes the port. 1 with an answer, 0 without.
// A plotter and port remembered as silent are not asked again.
int16_t drv_ask_device(const char* query, char* answer);
// The two halves of it: the port opened for queries (false when it did
// not open, or when the device is remembered as silent; close it all the
// same), and closed.
bool drv_query_open();
void drv_query_close();
// The query with the port already open.
int16_t drv_ask_open_device(const char* query, char* answer);
// Reads up to n numbers separated by commas (blanks before each number
// allowed) from text into v; a field that does not read, and every one
// after it, keeps its value. The count read. Never reads past the text's
// end; infinities and NaN do not read.
int drv_scan_numbers(const char* text, double* v, int n);
// What follows a device that did not answer: the message of string 2026
// and a full repaint of the plot document.
void drv_no_answer();
// What follows a device that did not answer the area question: the user
// is asked once whether to cut with the area of the plotter's settings
// (its description's size). Yes: that area in out (drv_query_area_default),
// the plotter and port remembered as silent for the session, 1. No: 0,
// and the plot window does not open. A remembered device is not asked.
int16_t drv_area_unanswered(DRect* out);
// Whether the current plotter on its current port is remembered as silent.
bool drv_area_silent();
// Lifts the pen through the bound pen-state hook.
void drv_pen_up();

// ---------------------------------------------------------------- writer records
//
// The job record of the current writer (PlotParams writer record) with
// the call that frees it, so that whichever writer comes next can replace
// it safely.
using DrvRecordFree = void (*)(void* record);
// Frees the record there (through its own call) and installs this one.
void drv_record_set(void* record, DrvRecordFree free_fn);
// Frees the record there; the writer record is null afterwards.
void drv_record_free();
// The writer record as it is.
void* drv_record_current();
// Whether the record there was installed with this free call.
bool drv_record_freed_by(DrvRecordFree free_fn);
template <class T>
void drv_record_delete(void* record)
{
    delete static_cast<T*>(record);
}
// A zero-filled record of type T as the writer record (the old one freed);
// null when out of memory.
template <class T>
T* drv_record_new()
{
    T* r = new (std::nothrow) T{};
    drv_record_set(r, drv_record_delete<T>);
    return r;
}
// The writer record when it is a T made by drv_record_new, else null.
template <class T>
T* drv_record_get()
{
    return drv_record_freed_by(drv_record_delete<T>) ? static_cast<T*>(drv_record_current()) : nullptr;
}


// Fills the placeholders of a description string with values as text,
// never using the string as a format: the n-th of "%d", "%i", "%u", "%s"
// (each with an optional "l") takes values[n] (none beyond count: empty),
// "%%" is one "%", any other "%" stays as it stands. length 0: up to the
// zero byte. At most size - 1 bytes go into out, zero-terminated (a zero
// byte of the string is kept); the length written.
int drv_fill_placeholders(const char* text, int length, const char* const* values, int count, char* out, int size);

struct ArcInfo;
// The sweep of a piece in job coordinates, in degrees, negative for a
// clockwise arc (a counter-clockwise sweep of 0 or less gains a full turn,
// a clockwise one of 0 or more loses one).
double drv_arc_sweep(const ArcInfo& piece, bool clockwise);

// The sampling step of the writers that walk spline runs themselves, from
// the radius of curvature at a segment's start (spline work area in device
// units, coefficients b and c): sqrt(radius) x the output's curve
// tolerance, a quarter of the segment where it is straight; from the
// second segment of a run on the smaller of it and the previous segment's
// step. `kept` carries that step from one segment to the next.
struct DrvCurveStep {
    double kept = 0;
};
double drv_curve_step(DrvCurveStep* state, const double* work, int segment, int first);



// ---------------------------------------------------------------- waiting and paced output

struct ArcInfo;
struct PortChannel;

// The clock the writers wait on: milliseconds now, and a pause of at most
// that many milliseconds. By default the monotonic clock and a short sleep;
// tests put the headless toolkit's clock here (now = xvt_headless_now,
// pause = xvt_headless_advance).
struct DrvClock {
    long (*now)();
    void (*pause)(long ms);
};
DrvClock& drv_clock();
// The default clock.
DrvClock drv_clock_system();

// Results of drv_wait.
enum : int {
    DRV_WAIT_TIMEOUT = 0,  // the time ran out (a plain wait: it was waited)
    DRV_WAIT_DONE = 1,     // the condition held
    DRV_WAIT_ABORTED = -1, // the job was aborted meanwhile (plot_job().output.plot_abort)
};
// The one wait of the writers: waits ms milliseconds while the toolkit's
// pending events run (at least once). With a condition, it is tested
// after every pass of the events and ends the wait as soon as it holds.
// A job abort ends the wait early.
int drv_wait(long ms, bool (*done)(void* arg) = nullptr, void* arg = nullptr);

// Whether a device value fits a writer's field lo..hi. One that does not
// stops the job (plot_job().output.plot_abort) and tells the user, naming the value
// and the limits, once per job: a machine must never receive a cut-off
// coordinate. The caller sends nothing of the command and keeps its
// position as it was (the last one sent).
bool drv_stop_out_of_range(long value, long lo, long hi);
// The transfer question of a writer that waits for its device's answer
// (string 2026): true when the user gives the transfer up. The job then
// stops as given up in the port, and its end still goes to a device that
// takes it; a device that stands still again meanwhile is given up at
// once, without a second question.
bool drv_give_up_transfer();
// What a writer does with a value its device cannot take: the job stops
// (except while its end is sent, where only the command is left out);
// true when the user is still to be told, which happens once a job.
bool drv_refusal_to_tell();

// Writes the bytes one at a time (count 0: a zero-terminated text) with
// port_write, waiting the description's RINT3 milliseconds after each byte
// and RINT4 after the whole command (both 0 without a current plotter).
// The count, 0 for a count below 1, or -20 when a byte did not go out.
// (The paced sender of languages 29 and 53.)
int drv_send_paced(PortChannel* ch, const char* data, int32_t count);

// ---------------------------------------------------------------- G-code numbers

// Deletes, in place, every decimal point that is followed only by zeros
// (up to the next character that is not a digit) together with those
// zeros: "X12.0Y3.50" becomes "X12Y3.50", "X12.Y3" becomes "X12Y3".
void gcode_trim_zeros(char* text);

// The number prompt of the milling writers: the toolkit's text prompt
// labelled with string 2303, the current value as its default. Repeats
// until a whole number from lo to hi is typed (1, the number in *value)
// or the prompt is cancelled (0). With once set, a text that does not
// read as a number answers -1 without asking again.
int drv_prompt_number(int* value, int lo, int hi, bool once = false);

// ---------------------------------------------------------------- native arcs

// One piece of a native arc as the writers that draw arcs write it: start,
// end and centre in output millimetres (the output shift added), the
// radius in millimetres, the piece's angles and the arc's direction; the
// whole arc and the piece in job coordinates; and whether the pen must
// travel to the piece's start first (a later piece, or an arc whose start
// was clipped).
struct DrvArcPiece {
    DPoint start, end, centre;
    double radius;
    double start_angle, end_angle;
    int16_t clockwise;
    const ArcInfo* arc;
    const ArcInfo* job;
    bool needs_move;
};
// Writes one piece. With a move given to drv_arc_pieces the pen is at the
// piece's start already; without, the writer travels there itself when
// needs_move says so.
using DrvArcPieceFn = void (*)(DocContext* ctx, const DrvArcPiece& piece, void* user);
// The arc preparation of every writer that draws arcs natively: the event
// pump (nothing when the job was aborted), the job transform (mirror, axis
// swap, copy offset), the split at the segment's borders; for each piece,
// where needed and when `move` is given, a pen-up move to its start with
// it; then (with pen_down) the pen-down hook, and the piece's writer.
// Afterwards the position is the arc's end with its outcode. The number of
// pieces written, -1 when the job was aborted and nothing was sent.
int drv_arc_pieces(DocContext* ctx, const ArcInfo* arc, void (*move)(DocContext*, DPoint*), bool pen_down,
                   DrvArcPieceFn write, void* user = nullptr);
// The sweep of a piece in degrees, signed with its direction (a clockwise
// piece's positive sweep less a full turn, a counter-clockwise piece's
// negative sweep plus one).
double drv_arc_sweep_degrees(const DrvArcPiece& piece);
// Whether the piece passes the sweep test: |sweep| >= ARCMINANGLE.
bool drv_arc_sweep_ok(const DrvArcPiece& piece);
// Draws a piece that the writer does not write as an arc with its own draw
// hook: as lines along the arc, flattened at the job's curve tolerance (a
// single line where the chord is within it), ending at the piece's end.
void drv_arc_piece_lines(DocContext* ctx, const DrvArcPiece& piece, void (*draw)(DocContext*, DPoint*));
// The most degrees an arc written by its radius may sweep. A radius names
// the shorter of two arcs, and the centre a controller finds from it moves
// by far more than the end point's rounding as the sweep nears a half
// circle (by sqrt(2 r e) for a rounding e at 180 degrees); up to a quarter
// circle it moves by no more than that rounding.
constexpr double DRV_RADIUS_ARC_MAX_DEGREES = 90.0;
constexpr int DRV_RADIUS_ARC_MAX_PARTS = 4;
// Cuts a piece into equal arcs of at most max_degrees each (the last ends
// exactly at the piece's end): their number, at most DRV_RADIUS_ARC_MAX_PARTS.
int drv_arc_piece_parts(const DrvArcPiece& piece, double max_degrees, DrvArcPiece parts[DRV_RADIUS_ARC_MAX_PARTS]);
