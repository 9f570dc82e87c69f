// The eight-byte packet writer (language 10): every command is a letter
// and two numbers in eight bytes plus a checksum, sent byte by byte with
// the device's answers watched after every byte. Lines go out as integer
// positions, curve runs natively as knots and tangents, the tangents as
// 16-bit mantissas with an exponent. The packet sender is the driver's
// send hook, so the description's strings and the INIT file go out as
// packets too: a shorter text is filled up with zero bytes.
//
// A device that answers the same packet 20 times in a row brings up the
// transfer question: going on tries again, giving up aborts the job.
#include "plot/drivers/packet8.h"

#include "core/dlg.h"
#include "geometry/spline.h"
#include "plot/curverun.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/port.h"
#include "plot/portbuffer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

constexpr uint8_t DEVICE_REPEAT = 0xCA;
constexpr int REPEAT_ZEROS = 18;
constexpr int RESTARTS_BEFORE_QUESTION = 20;
// How long the sender listens for an answer after each byte (ms).
constexpr int32_t ANSWER_WINDOW_MS = 10;

uint8_t previous[PACKET8_WIRE_SIZE];

void pen_state(int16_t up)
{
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(up);
}

void send_packet(const uint8_t packet[PACKET8_SIZE])
{
    if (plot_job().hooks.drv_send)
        plot_job().hooks.drv_send(&plot_job().settings.port, reinterpret_cast<const char*>(packet), PACKET8_SIZE);
}

// The fields of the integer layout: a signed 32-bit first number and a
// signed 24-bit second one. A value beyond them stops the job before its
// packet: the device must never receive a cut-off coordinate.
constexpr int64_t FIRST_MIN = INT32_MIN, FIRST_MAX = INT32_MAX;
constexpr int64_t SECOND_MIN = -(int64_t(1) << 23), SECOND_MAX = (int64_t(1) << 23) - 1;

void send_int(char letter, int64_t a, int64_t b)
{
    if (plot_job().output.plot_abort) return;
    if (!drv_stop_out_of_range(long(std::clamp<int64_t>(a, LONG_MIN, LONG_MAX)), FIRST_MIN, FIRST_MAX) ||
        !drv_stop_out_of_range(long(std::clamp<int64_t>(b, LONG_MIN, LONG_MAX)), SECOND_MIN, SECOND_MAX))
        return;
    uint8_t p[PACKET8_SIZE];
    packet8_int(letter, a, b, p);
    send_packet(p);
}

void send_float(char letter, double a, double b)
{
    uint8_t p[PACKET8_SIZE];
    packet8_float(letter, a, b, p);
    send_packet(p);
}

// The device asked for the previous packet again.
void repeat_previous(PortChannel* ch)
{
    static const char zeros[REPEAT_ZEROS] = {};
    for (int i = 0; i < 2; ++i) {
        if (plot_job().port_io.purge_input) plot_job().port_io.purge_input(ch);
        xvt_scr_beep();
        port_write(ch, zeros, REPEAT_ZEROS);
        port_write(ch, reinterpret_cast<const char*>(previous), PACKET8_WIRE_SIZE);
    }
}

// Reads the answers that came after a byte; true when there were any.
bool answered(PortChannel* ch)
{
    bool any = false;
    char b = 0;
    const int32_t kept = ch->timeout;
    ch->timeout = ANSWER_WINDOW_MS;
    while (plot_job().port_io.read_byte && plot_job().port_io.read_byte(ch, &b)) {
        any = true;
        if (uint8_t(b) == DEVICE_REPEAT) repeat_previous(ch);
    }
    ch->timeout = kept;
    return any;
}

// The nine bytes, restarted after every answer. False when the job was
// given up. A port that cannot answer (a file, a spool file, a network
// printer) takes the packet whole.
bool write_packet(PortChannel* ch, const uint8_t wire[PACKET8_WIRE_SIZE])
{
    if (!port_can_read(ch) || plot_job().output.spool_mode)
        return !plot_job().output.plot_abort &&
               port_write(ch, reinterpret_cast<const char*>(wire), PACKET8_WIRE_SIZE) == PACKET8_WIRE_SIZE;
    if (plot_job().output.plot_abort) return false;
    // A packet begun goes out whole, also when the user stops meanwhile.
    port_command_open(ch);
    int restarts = 0;
    bool sent = true;
    for (int i = 0; i < PACKET8_WIRE_SIZE; ++i) {
        if (port_write_byte(ch, wire[i]) < 1) {
            sent = false;
            break;
        }
        if (!answered(ch)) continue;
        i = -1;
        if (++restarts < RESTARTS_BEFORE_QUESTION) continue;
        restarts = 0;
        if (drv_give_up_transfer()) {
            sent = false;
            break;
        }
    }
    port_command_close(ch);
    return sent;
}

int drv10_send(PortChannel* ch, const char* data, int32_t length)
{
    if (!ch || !data || !data[0]) return 0;
    const int32_t n = length > 0 ? length : int32_t(strnlen(data, PACKET8_SIZE));
    uint8_t packet[PACKET8_SIZE] = {};
    std::memcpy(packet, data, size_t(std::min(n, PACKET8_SIZE)));
    uint8_t wire[PACKET8_WIRE_SIZE];
    std::memcpy(wire, packet, PACKET8_SIZE);
    wire[PACKET8_SIZE] = packet8_checksum(packet, plot_job().settings.rint[4] != 0);
    if (!write_packet(ch, wire)) return 0;
    std::memcpy(previous, wire, sizeof previous);
    return 1;
}

int64_t units(double mm)
{
    return int64_t(drv_trunc(mm * plot_job().desc.resolution));
}

int16_t drv10_job_init(DocContext* ctx)
{
    std::memset(previous, 0, sizeof previous);
    // The INIT file goes out once, after "T" and "U".
    const int16_t initfile = plot_job().params.initfile_on;
    plot_job().params.initfile_on = 0;
    drv_job_init_default(ctx);
    plot_job().params.initfile_on = initfile;
    send_int('T', 0, units(plot_job().settings.height));
    send_int('U', 2147483647, 0);
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    return 1;
}

int drv10_job_end(DocContext* ctx)
{
    plot_end_move(ctx);
    return 1;
}

void drv10_move(DocContext*, DPoint* p)
{
    if (!p) return;
    pen_state(1);
    plot_job().output.pen_down = 0;
    send_int('G', units(p->x), units(p->y));
}

void drv10_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    if (!plot_job().output.pen_down) pen_state(0);
    send_int('G', units(p->x), units(p->y));
}

// A run of draws on a port that cannot answer: their packets written
// into one block, as drv10_draw and drv10_send write each, and the block
// in one write. On a port that answers (every byte watched), with another
// draw, send or pen-state hook in place of this writer's, point by point.
void drv10_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    PlotJob& job = plot_job();
    PortChannel* ch = &job.settings.port;
    const DrvPenStateFn pen = job.hooks.drv_pen_state;
    if (job.hooks.drv_draw != drv10_draw || job.hooks.drv_send != drv10_send ||
        (pen && pen != drv_pen_state_default) || (port_can_read(ch) && !job.output.spool_mode)) {
        plot_draw_run_each(ctx, run);
        return;
    }
    // The default pen state sends only when the pen changes: once, before
    // the first draw.
    if (run->count > 0 && !job.output.plot_abort && !job.output.pen_down) pen_state(0);
    const double res = job.desc.resolution;
    const bool complement = job.settings.rint[4] != 0;
    constexpr int BLOCK = 64 * PACKET8_WIRE_SIZE;
    char block[BLOCK];
    int n = 0;
    // The block goes out whole; the last packet is the one the device may
    // ask for again.
    // Every packet is a command of its own for the port's stop.
    uint16_t ends[BLOCK / PACKET8_WIRE_SIZE];
    for (int k = 0; k < BLOCK / PACKET8_WIRE_SIZE; ++k) ends[k] = uint16_t((k + 1) * PACKET8_WIRE_SIZE);
    auto flush = [&] {
        if (n > 0 && !job.output.plot_abort) {
            PortBlockEnds told;
            told.ends = ends;
            told.count = n / PACKET8_WIRE_SIZE;
            if (port_send_told(port_write, ch, block, n, told) == n)
                std::memcpy(previous, block + n - PACKET8_WIRE_SIZE, PACKET8_WIRE_SIZE);
        }
        n = 0;
    };
    for (int32_t k = 0; k < run->count && !job.output.plot_abort; ++k) {
        const DPoint& p = run->points[k];
        const int64_t a = int64_t(drv_trunc(p.x * res)), b = int64_t(drv_trunc(p.y * res));
        if (a < FIRST_MIN || a > FIRST_MAX || b < SECOND_MIN || b > SECOND_MAX) {
            // What went before goes out; the point's own draw stops the job.
            flush();
            DPoint q = p;
            drv10_draw(ctx, &q);
            continue;
        }
        uint8_t* w = reinterpret_cast<uint8_t*>(block + n);
        packet8_int('G', a, b, w);
        w[PACKET8_SIZE] = packet8_checksum(w, complement);
        n += PACKET8_WIRE_SIZE;
        if (n == BLOCK) flush();
    }
    flush();
}

int32_t drv10_segment_end(DocContext* ctx, int32_t, int32_t, double feed)
{
    DPoint to{0, feed};
    drv10_move(ctx, &to);
    const uint8_t s[PACKET8_SIZE] = {'S', 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    send_packet(s);
    return 1;
}

int drv10_spline(DocContext*, int32_t first, int32_t last, int16_t, double* w)
{
    if (!w || first < 0 || last <= first || last >= SPLINE_MAX_KNOTS || plot_pump()) return 0;
    pen_state(0);
    send_float('J', w[SPLINE_BX + first], w[SPLINE_BY + first]);
    for (int k = first + 1; k < last; ++k) {
        send_int('K', int64_t(w[SPLINE_X + k]), int64_t(w[SPLINE_Y + k]));
        send_float('L', w[SPLINE_BX + k], w[SPLINE_BY + k]);
    }
    const int s = last - 1;
    const double h = w[SPLINE_H + s];
    send_int('K', int64_t(w[SPLINE_X + last]), int64_t(w[SPLINE_Y + last]));
    send_float('L', w[SPLINE_BX + s] + 2 * w[SPLINE_CX + s] * h + 3 * w[SPLINE_DX + s] * h * h,
               w[SPLINE_BY + s] + 2 * w[SPLINE_CY + s] * h + 3 * w[SPLINE_DY + s] * h * h);
    return 0;
}

const PlotLanguage packet8_languages[] = {
    {.language = 10,
     .hooks = {.drv_job_init = drv10_job_init,
               .drv_job_end = drv10_job_end,
               .drv_move = drv10_move,
               .drv_draw = drv10_draw,
               .drv_draw_run = drv10_draw_run,
               .drv_segment_end = drv10_segment_end,
               .drv_spline = drv10_spline,
               .drv_send = drv10_send},
     .draw = {.spline_out = curve_run_passer},
     .caps = DRV_CAPS_NONE},
};

void put_mantissa(uint8_t* at, double v)
{
    int16_t m = 0;
    int8_t e = 0;
    packet8_mantissa(v, &m, &e);
    at[0] = uint8_t(uint16_t(m));
    at[1] = uint8_t(uint16_t(m) >> 8);
    at[2] = uint8_t(e);
}

}  // namespace

uint8_t packet8_checksum(const uint8_t packet[PACKET8_SIZE], bool complement)
{
    unsigned s = 0;
    for (int i = 0; i < PACKET8_SIZE; ++i) s += packet[i];
    if (complement && s > 127) return uint8_t((256 - s % 256) % 256);
    return uint8_t(s % 256);
}

void packet8_mantissa(double v, int16_t* mantissa, int8_t* exponent)
{
    const double sign = v > 0 ? 1 : v < 0 ? -1 : 0;
    double a = std::fabs(v);
    if (!std::isfinite(a)) a = 32767;
    int e = 0, exp = 0;
    if (a < 32767) {
        while (e < 127 && a < 16383) a *= 2, ++e;
        exp = -e;
    } else if (a > 32767) {
        while (e < 127 && a > 32767) a /= 2, ++e;
        exp = e;
    }
    const double m = std::floor(a + 0.5);
    *mantissa = int16_t(std::min(m, 32767.0) * sign);
    *exponent = int8_t(exp);
}

void packet8_int(char letter, int64_t a, int64_t b, uint8_t out[PACKET8_SIZE])
{
    const uint32_t x = uint32_t(a), y = uint32_t(b);
    out[0] = uint8_t(letter);
    for (int i = 0; i < 4; ++i) out[1 + i] = uint8_t(x >> (8 * i));
    for (int i = 0; i < 3; ++i) out[5 + i] = uint8_t(y >> (8 * i));
}

void packet8_float(char letter, double a, double b, uint8_t out[PACKET8_SIZE])
{
    out[0] = uint8_t(letter);
    put_mantissa(out + 1, a);
    out[4] = 0;
    put_mantissa(out + 5, b);
}

const PlotDriverClass drv_packet8_class = {"packet8", packet8_languages, int32_t(std::size(packet8_languages)),
                                           nullptr, drv_command_packet8};
