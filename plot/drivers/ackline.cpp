// The acknowledged line writer (language 14): one text line per line
// segment or arc with its start and end point in hundredths of device
// units, every send acknowledged by the device with ACK or NAK. The job
// opens with an ENQ handshake and a job name made from the document's file
// name and ".PCR" (put into STRINIT at its "%s" by drv_fill_placeholders,
// never by using STRINIT as a format); the engine's figures are bracketed
// by "M" and "N".
//
// A send whose handshake or acknowledgement failed answers 0: the job was
// aborted and nothing of it counts as sent.
#include "plot/drivers/ackline.h"

#include "core/dlg.h"
#include "core/systime.h"
#include "geometry/plane.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/port.h"
#include "document/doccontext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr char ENQ = 5;
constexpr int STR_TRANSFER_ABORTED = 2029;
constexpr uint32_t ACK_WAIT_MS = 10000;
constexpr int NAME_LENGTH = 20;

AcklineClock clock_hooks{sys_ticks, sys_delay_10ms};

struct LineState {
    bool handshake_pending = false;
    bool in_path = false;
};
LineState line;

void pen_state(int16_t up)
{
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(up);
}

// Millimetres as device units, down to hundredths.
double to_units(double mm)
{
    return std::floor(mm * plot_job().desc.resolution * 100.0) / 100.0;
}

// Waits for the device's ACK (true) or NAK, asking every 10 s whether to
// go on waiting. A NAK or the user's interrupt aborts the job; the port
// stays open for the job's end, unless the device is silent again then.
bool wait_ack(PortChannel* ch)
{
    uint32_t deadline = clock_hooks.now() + ACK_WAIT_MS;
    for (;;) {
        char b = 0;
        if (!plot_job().port_io.read_byte || !plot_job().port_io.read_byte(ch, &b)) b = 0;
        xvt_app_process_pending_events();
        if (ackline_answer(b) == ACKLINE_ACK) return true;
        if (ackline_answer(b) == ACKLINE_NAK) {
            dlg_message_res_value(STR_TRANSFER_ABORTED, std::to_string(int(b)).c_str());
            plot_job().output.plot_abort = 1;
            return false;
        }
        if (int32_t(clock_hooks.now() - deadline) <= 0) continue;
        const bool again = plot_job().params.aborted != 0;
        if (drv_give_up_transfer()) {
            if (again && plot_job().port_io.close) plot_job().port_io.close(ch);
            return false;
        }
        deadline = clock_hooks.now() + ACK_WAIT_MS;
    }
}

bool handshake(PortChannel* ch)
{
    if (plot_job().port_io.purge_input) plot_job().port_io.purge_input(ch);
    const bool sent = port_write(ch, &ENQ, 1) >= 1;
    line.handshake_pending = false;
    clock_hooks.delay_10ms(100);
    const bool ok = sent && wait_ack(ch);
    clock_hooks.delay_10ms(50);
    return ok;
}

int drv14_send(PortChannel* ch, const char* data, int32_t length)
{
    bool ok = true;
    if (line.handshake_pending) ok = handshake(ch);
    if (!data || (length == 0 && !*data)) return ok ? length : 0;
    if (plot_job().port_io.purge_input) plot_job().port_io.purge_input(ch);
    if (!ok) return 0;
    if (port_write(ch, data, length) < 1) return 0;
    return wait_ack(ch) ? (length ? length : int(std::strlen(data))) : 0;
}

int16_t drv14_job_init(DocContext* ctx)
{
    line = LineState{};
    line.handshake_pending = true;
    const DocContext* doc = plot_job().params.plot_doc ? plot_job().params.plot_doc : ctx;
    char name[NAME_LENGTH + 8] = "";
    ackline_job_name(doc ? doc->file.name : "", name, sizeof name);
    const PlotterDesc& d = plot_job().desc;
    char text[DRV_CMD_SIZE];
    const char* values[1] = {name};
    const int n = drv_fill_placeholders(d.str_init, drv_str_len(d.str_init), values, 1, text, sizeof text);
    if (n > 0 && plot_job().hooks.drv_send) plot_job().hooks.drv_send(&plot_job().settings.port, text, n);
    if (plot_job().params.initfile_on) plot_send_initfile(&plot_job().settings.port, &plot_job().params.initfile);
    return 1;
}

int drv14_job_abort(DocContext*)
{
    if (line.in_path) drv_sendf("N\r\n");
    line.in_path = false;
    drv_sendf("Z\r\n");
    return 1;
}

void drv14_move(DocContext*, DPoint* p)
{
    if (!p) return;
    plot_job().output.rel_base_x = to_units(p->x);
    plot_job().output.rel_base_y = to_units(p->y);
}

void drv14_draw(DocContext*, DPoint* p)
{
    if (!p) return;
    PlotOutputState& o = plot_job().output;
    const double x = to_units(p->x), y = to_units(p->y);
    if (x == o.rel_base_x && y == o.rel_base_y) return;
    drv_sendf("L %.2f %.2f %.2f %.2f\r\n", o.rel_base_x, o.rel_base_y, x, y);
    o.rel_base_x = x;
    o.rel_base_y = y;
}

void drv14_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    const bool clockwise = piece.clockwise != 0;
    if (piece.needs_move) {
        DPoint start = piece.start;
        drv14_move(ctx, &start);
    }
    pen_state(0);
    DPoint end = piece.end;
    if (std::fabs(drv_arc_sweep(*piece.job, clockwise)) < plot_job().params.arc_min_angle) {
        drv14_draw(ctx, &end);
        return;
    }
    const DPoint c = piece.centre;
    PlotOutputState& o = plot_job().output;
    const double ex = to_units(end.x), ey = to_units(end.y);
    drv_sendf("A %.2f %.2f %.2f %.2f %.2f %.2f %.2f %c\r\n", to_units(piece.radius), to_units(c.x), to_units(c.y),
              o.rel_base_x, o.rel_base_y, ex, ey, clockwise ? '1' : '0');
    o.rel_base_x = ex;
    o.rel_base_y = ey;
}

void drv14_arc(DocContext* ctx, ArcInfo* in)
{
    drv_arc_pieces(ctx, in, nullptr, false, drv14_piece);
}

int drv14_object_begin(DocContext*, DocObject*)
{
    drv_sendf("M\r\n");
    line.in_path = true;
    return 0;
}

int drv14_after_path(DocContext*, DocObject*)
{
    drv_sendf("N\r\n");
    line.in_path = false;
    return 0;
}

const PlotLanguage ackline_languages[] = {
    {.language = 14,
     .hooks = {.drv_job_init = drv14_job_init,
               .drv_job_abort = drv14_job_abort,
               .drv_move = drv14_move,
               .drv_draw = drv14_draw,
               .drv_arc = drv14_arc,
               .drv_send = drv14_send},
     .draw = {.object_begin = drv14_object_begin, .after_path = drv14_after_path},
     .caps = DRV_CAPS_ARCS,
     .flags = LANG_ARCS_OPTIONAL | LANG_OWN_FIGURES},
};

}  // namespace

int ackline_answer(char byte)
{
    if (byte == 6) return ACKLINE_ACK;
    if (byte == 21) return ACKLINE_NAK;
    return ACKLINE_NONE;
}

void ackline_job_name(const char* file_name, char* out, int size)
{
    if (!out || size <= 0) return;
    std::string name(file_name ? file_name : "");
    name = name.substr(0, NAME_LENGTH);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name.resize(dot);
    name += ".PCR";
    std::snprintf(out, size_t(size), "%s", name.c_str());
}

void ackline_set_clock(const AcklineClock* clock)
{
    clock_hooks = clock ? *clock : AcklineClock{sys_ticks, sys_delay_10ms};
}

const PlotDriverClass drv_ackline_class = {"ackline", ackline_languages, int32_t(std::size(ackline_languages)),
                                           nullptr, drv_command_acknowledged};
