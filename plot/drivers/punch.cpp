// The little-endian packet writer for punching machines (language 31):
// one set-up packet with the punching parameters of dialog 194, a line
// packet per straight cut and an arc packet per arc, each with its own
// start point, and scrap-removal packets between loops or letters. Every
// packet shares one frame with a running counter.
#include "plot/drivers/punch.h"

#include "core/settings.h"
#include "geometry/plane.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvdlg.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/port.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// The one-byte marks: a packet starts with STX and ends with BEL and ETX, while SOH goes out alone
// at the start and the end of the job.
constexpr uint8_t STX = 0x02, BEL = 0x07, ETX = 0x03, SOH = 0x01;
constexpr uint8_t CMD_SETUP = 0x1B, CMD_SCRAP = 0x15, CMD_LINE = 0x10, CMD_ARC = 0x13;
// Whole packet lengths, frame included, as byte 3 carries them. The arc packet is the longest and
// sizes the buffer in Packet, so a longer packet kind needs that array enlarged too.
constexpr int LEN_SETUP = 21, LEN_SCRAP = 14, LEN_LINE = 18, LEN_ARC = 26;
constexpr int RINT1_DEFAULT = 20;

Drv31Record* record()
{
    // Null until the open phase has made the record, so callers test the result.
    return drv_record_get<Drv31Record>();
}

// A packet being built: the frame's head and tail around the fields.
struct Packet {
    uint8_t b[LEN_ARC]{};
    int len;
    Packet(int length, int counter, uint8_t byte5, uint8_t command) : len(length)
    {
        // The buffer starts zeroed, so a field nobody fills goes out as zero. Only the low 16 bits
        // of the counter are sent: 65537 goes out as 01 00.
        b[0] = STX;
        b[1] = uint8_t(counter & 0xFF);
        b[2] = uint8_t((counter >> 8) & 0xFF);
        b[3] = uint8_t(length);
        b[4] = 0x00;
        b[5] = byte5;
        b[10] = 0x06;
        b[11] = command;
        // The tail is placed by length, so later fields must end before length - 2: byte 15 is the
        // last one free in a line packet, byte 23 in an arc packet.
        b[length - 2] = BEL;
        b[length - 1] = ETX;
    }
    // Low byte first, negative values in two's complement: -2 becomes FE FF. Higher bits are
    // dropped silently, so coordinates and sizes pass fits() before they get here.
    void put16(int at, long v)
    {
        b[at] = uint8_t(v & 0xFF);
        b[at + 1] = uint8_t((v >> 8) & 0xFF);
    }
    void send() const
    {
        // The length is passed along because packets contain zero bytes and cannot be measured as
        // text.
        if (plot_job().hooks.drv_send) plot_job().hooks.drv_send(&plot_job().settings.port, reinterpret_cast<const char*>(b), len);
    }
};

void send_byte(uint8_t v)
{
    const char c = char(v);
    if (plot_job().hooks.drv_send) plot_job().hooks.drv_send(&plot_job().settings.port, &c, 1);
}

long device(double mm)
{
    return long(drv_trunc(mm * plot_job().desc.resolution));
}

// A value a packet carries in 16 bits: true when it fits; otherwise the
// job stops with a message (once).
bool fits(long v)
{
    return drv_stop_out_of_range(v, PUNCH_MIN, PUNCH_MAX);
}

// The record, with the device place of a point the running job takes to
// the punch; null where there is none (a place out of reach stops the
// job).
Drv31Record* record_at(const DPoint* pt, long& x, long& y)
{
    // Callers may use x and y only when the result is not null; without a point or a record they
    // are never set.
    Drv31Record* r = record();
    if (!pt || !r || plot_job().output.plot_abort) return nullptr;
    x = device(pt->x);
    y = device(pt->y);
    return fits(x) && fits(y) ? r : nullptr;
}

// The next numbered packet of a step from the last place to x, y (which
// becomes the last place).
Packet step_packet(Drv31Record& r, int length, uint8_t command, long x, long y)
{
    // Counter and last place change as soon as the packet is built, so every range check must come
    // before this call; otherwise the next packet would start from a place that was never sent.
    r.counter += 1;
    Packet p(length, r.counter, uint8_t(r.compensation), command);
    p.put16(6, r.last_x);
    p.put16(8, r.last_y);
    p.put16(12, x);
    p.put16(14, y);
    r.last_x = int32_t(x);
    r.last_y = int32_t(y);
    return p;
}

// Speed and tool size travel in tenths: 12.5 is sent as 125, bytes 7D 00. The job start checks
// their range beforehand, as nothing is checked here.
void send_setup(const Drv31Record& r)
{
    Packet p(LEN_SETUP, 1, 0x00, CMD_SETUP);
    p.put16(6, 0x7FFF);
    p.put16(8, 0x7FFF);
    p.put16(12, long(drv_trunc(r.speed * 10)));
    p.put16(14, long(drv_trunc(r.tool_size * 10)));
    p.b[16] = uint8_t(r.tool_kind);
    p.b[17] = uint8_t(r.stroke_rate);
    p.b[18] = uint8_t(r.lubrication);
    p.send();
}

// Takes a number from the same counter as the cuts but leaves the last place alone, so the next
// cut still starts where the last move ended.
void send_scrap(Drv31Record& r)
{
    r.counter += 1;
    Packet p(LEN_SCRAP, r.counter, 0x00, CMD_SCRAP);
    p.put16(6, 0x7FFF);
    p.put16(8, 0x7FFF);
    p.send();
}

// ---------------------------------------------------------------- dialog 194

constexpr int DLG_PUNCH = 194;
enum : int { P_SPEED = 4, P_TOOL_SIZE = 5 };

// The radio groups of dialog 194: first control, count, record field.
struct RadioGroup {
    int first, count;
    int32_t Drv31Record::*field;
};
// The field holds the index of the chosen button within its group, so the order of the controls in
// the dialog fixes the values sent to the device.
constexpr RadioGroup PUNCH_GROUPS[] = {
    {6, 4, &Drv31Record::tool_kind},     {10, 4, &Drv31Record::compensation}, {14, 3, &Drv31Record::stroke_rate},
    {17, 3, &Drv31Record::lubrication},  {20, 3, &Drv31Record::scrap_removal},
};

void punch_setup(WINDOW dlg, void* data)
{
    const auto* r = static_cast<const Drv31Record*>(data);
    for (const RadioGroup& g : PUNCH_GROUPS) drv_radio_show(dlg, g.first, g.count, r->*g.field);
}

// Returns the control of the first value that is not above zero, or 0 when both are good. The
// negated comparison turns down NaN as well.
int punch_check(void* data)
{
    const auto* r = static_cast<const Drv31Record*>(data);
    if (!(r->speed > 0)) return P_SPEED;
    if (!(r->tool_size > 0)) return P_TOOL_SIZE;
    return 0;
}

int punch_button(WINDOW dlg, int ctl, void* data)
{
    auto* r = static_cast<Drv31Record*>(data);
    for (const RadioGroup& g : PUNCH_GROUPS) {
        // A negative index means the control belongs to another group; a control in none of them
        // ends in the 0 below.
        const int i = drv_radio_index(ctl, g.first, g.count);
        if (i < 0) continue;
        if (r->*g.field != i) {
            r->*g.field = i;
            drv_radio_show(dlg, g.first, g.count, i);
        }
        return 1;
    }
    return 0;
}

}  // namespace

long drv31_dialog(WINDOW dlg, EVENT* ev)
{
    return drv_field_dlg_cb(dlg, ev);
}

int drv31_dialog_run(Drv31Record* r)
{
    if (!r) return 0;
    // The dialog edits a copy, so a cancelled dialog leaves the caller's record as it was.
    Drv31Record copy = *r;
    const DrvField fields[] = {{P_SPEED, &copy.speed, nullptr}, {P_TOOL_SIZE, &copy.tool_size, nullptr}};
    DrvFieldDialog d{DLG_PUNCH, fields, int(std::size(fields)), &copy, punch_setup, punch_check, punch_button, 0};
    if (!drv_field_dlg_run(&d, drv31_dialog)) return 0;
    *r = copy;
    return 1;
}

namespace {

// Nothing is sent for the pen: each cut packet carries its own start point.
int16_t drv31_pen_state(int16_t)
{
    return 1;
}

void drv31_move(DocContext*, DPoint* pt)
{
    long x, y;
    Drv31Record* r = record_at(pt, x, y);
    if (!r) return;
    // A move sends no packet of its own; it only sets the start point for the next cut.
    r->last_x = int32_t(x);
    r->last_y = int32_t(y);
    // The scrap packet waits for the move after the finished loop or letter. In loop mode each
    // move then sets the mark again, so the first move of a job sends none, and neither does the
    // end of the job after the last loop.
    if (r->scrap_pending) {
        r->scrap_pending = 0;
        send_scrap(*r);
    }
    if (r->scrap_removal == PUNCH_SCRAP_LOOP) r->scrap_pending = 1;
}

int drv31_after_path(DocContext*, DocObject*)
{
    Drv31Record* r = record();
    if (r && r->scrap_removal == PUNCH_SCRAP_LETTER) r->scrap_pending = 1;
    return 0;
}

void drv31_draw(DocContext*, DPoint* pt)
{
    long x, y;
    Drv31Record* r = record_at(pt, x, y);
    if (!r) return;
    step_packet(*r, LEN_LINE, CMD_LINE, x, y).send();
}

void write_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    Drv31Record* r = record();
    if (!r || plot_job().output.plot_abort) return;
    const double chord = std::hypot(piece.end.x - piece.start.x, piece.end.y - piece.start.y);
    DPoint end = piece.end;
    // Short pieces go out as straight lines: with a radius of 100 and the default divisor 20, the
    // chord must exceed 5, and the tool size as well, to be sent as an arc.
    if (!(chord > piece.radius / plot_job().desc.rint[0] && chord > r->tool_size)) {
        drv31_draw(ctx, &end);
        return;
    }
    const long cx = device(piece.centre.x), cy = device(piece.centre.y), rad = device(piece.radius);
    const long ex = device(end.x), ey = device(end.y);
    // All five values are checked before step_packet, which already advances the counter and the
    // last place.
    for (long v : {cx, cy, rad, ex, ey})
        if (!fits(v)) return;
    Packet p = step_packet(*r, LEN_ARC, CMD_ARC, ex, ey);
    p.put16(16, cx);
    p.put16(18, cy);
    p.put16(20, rad);
    p.b[22] = p.b[23] = piece.clockwise ? 0 : 1;
    p.send();
}

void drv31_arc(DocContext* ctx, ArcInfo* arc)
{
    // write_piece divides by this value, so zero is replaced before any piece is made.
    if (plot_job().desc.rint[0] == 0) plot_job().desc.rint[0] = RINT1_DEFAULT;
    drv_arc_pieces(ctx, arc, drv31_move, true, write_piece);
}

int16_t drv31_job_init(DocContext*)
{
    Drv31Record* r = record();
    send_byte(SOH);
    if (r) {
        if (!fits(long(drv_trunc(r->speed * 10))) || !fits(long(drv_trunc(r->tool_size * 10)))) return 0;
        send_setup(*r);
        // The set-up packet went out as number 1, so the first cut or scrap packet gets number 2.
        r->counter = 1;
        r->scrap_pending = 0;
    }
    if (plot_job().desc.rint[0] == 0) plot_job().desc.rint[0] = RINT1_DEFAULT;
    return 1;
}

int drv31_job_end(DocContext*)
{
    send_byte(SOH);
    return 1;
}

int16_t drv31_phase(void*, int32_t phase)
{
    switch (phase) {
    case DRV_PHASE_OPEN:
        return drv_record_new<Drv31Record>() ? 1 : 0;
    case DRV_PHASE_CLOSE:
        drv_record_free();
        return 1;
    case DRV_PHASE_JOB_START: {
        Drv31Record* r = record();
        if (!r) return 1;
        punch_from_settings(r);
        // Giving up the dialog returns 0 before anything is written back, so the stored settings
        // stay unchanged.
        if (!drv31_dialog_run(r)) return 0;
        punch_to_settings(*r);
        save_settings();
        return 1;
    }
    default:
        return 1;
    }
}

const PlotLanguage punch_languages[] = {
    {.language = 31,
     .hooks = {.drv_job_init = drv31_job_init,
               .drv_job_end = drv31_job_end,
               .drv_move = drv31_move,
               .drv_draw = drv31_draw,
               .drv_arc = drv31_arc,
               .drv_pen_state = drv31_pen_state,
               .drv_phase = drv31_phase},
     .draw = {.after_path = drv31_after_path},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

void punch_from_settings(Drv31Record* r)
{
    // These are the settings' numbers, not the description's rint, whose first entry is the arc
    // divisor. Entries 3 and 4 each hold two choices: 515 is 2 * 256 + 3, scrap removal 2 and
    // compensation 3.
    const int32_t* v = plot_job().settings.rint;
    r->speed = v[0] * 0.1;
    r->tool_size = v[1] * 0.1;
    r->tool_kind = v[2];
    r->compensation = v[3] & 0xFF;
    r->scrap_removal = v[3] >> 8;
    r->stroke_rate = v[4] & 0xFF;
    r->lubrication = v[4] >> 8;
}

// The reverse of punch_from_settings; both must change together. The low-byte choices must stay
// within 0..255, or they would spill into their neighbour.
void punch_to_settings(const Drv31Record& r)
{
    int32_t* v = plot_job().settings.rint;
    v[0] = int32_t(drv_trunc(r.speed * 10));
    v[1] = int32_t(drv_trunc(r.tool_size * 10));
    v[2] = r.tool_kind;
    v[3] = r.scrap_removal * 256 + r.compensation;
    v[4] = r.lubrication * 256 + r.stroke_rate;
}

const PlotDriverClass drv_punch_class = {"punch", punch_languages, int32_t(std::size(punch_languages)), nullptr, drv_command_punch};
