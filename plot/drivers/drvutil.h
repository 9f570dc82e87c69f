// Helpers that many command-language writers share: the description's
// strings, the one command buffer, device units and the speed rows.
#pragma once

#include "geometry/geom.h"

#include <cmath>
#include <cstdint>

// Sends a string of the plotter description through the bound drv_send on
// the plotter's channel, with its stored length (a "\x00" escape is a zero
// byte inside the string). Nothing for a null or empty string. The send's
// answer, 0 when nothing was sent.
int drv_send_desc(const char* s);
// Whether a description string is set and not empty.
bool drv_str_set(const char* s);

// The driver's command buffer: one text into which every command is
// formatted before it is handed to drv_send (the longest command of any
// writer stays well below its size; a longer one is cut).
constexpr int DRV_CMD_SIZE = 256;
extern char drv_cmd[DRV_CMD_SIZE];
// Formats the program's own format into the command buffer and sends it as
// text on the plotter's channel. The send's answer, 0 without drv_send.
int drv_sendf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Sends the two texts, the pair "x,y" in decimal and the tail text, the
// form of most moves and draws (the bytes of drv_sendf("%s%s%ld,%ld%s",
// ...) without its formatter; a null text is none). The send's answer, 0
// without drv_send.
int drv_send_pair(const char* a, const char* b, long x, long y, const char* tail = nullptr);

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

// Fills the placeholders of a description string with values as text,
// never using the string as a format: the n-th of "%d", "%i", "%u", "%s"
// (each with an optional "l") takes values[n] (none beyond count: empty),
// "%%" is one "%", any other "%" stays as it stands. length 0: up to the
// zero byte. At most size - 1 bytes go into out, zero-terminated (a zero
// byte of the string is kept); the length written.
int drv_fill_placeholders(const char* text, int length, const char* const* values, int count, char* out, int size);

// Arcs of the writers that draw them natively, prepared as the HPGL arc
// writer does: the pump with its abort check, the job transform, the split
// at the clip rectangle. The number of pieces (the arc in job coordinates
// in *arc), or -1 when the job was aborted and nothing is to be sent.
struct ArcInfo;
int drv_arc_pieces(const ArcInfo* in, ArcInfo* arc, ArcInfo* pieces, int16_t* needs_move);
// The sweep of a piece in degrees, negative for a clockwise arc.
double drv_arc_sweep(const ArcInfo& piece, bool clockwise);
// A job point (x, y) in output millimetres.
DPoint drv_job_output(double x, double y);
// After the pieces: the arc's end becomes the current position with its
// outcode.
void drv_arc_done(const ArcInfo& arc);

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
