// The six-byte packet writers (languages 9 and 15): every point is a
// binary packet '>' (move) or '=' (draw), two 16-bit coordinates high byte
// first and a carriage return; the plot area comes from the device as two
// corner points of four '@'-coded nibbles each; the media feed is a
// "]%04i" command framed by status requests. Language 9 sends x then y,
// language 15 the flipped y (HEIGHT - y) then x.
//
// A coordinate outside the device's 16 bits is never wrapped: the job
// stops before that packet and the user is told the limit.
#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/ini.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/drivers/hpgl.h"
#include "plot/drivers/packet6.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/port.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr int32_t FEED_TIMEOUT = 1200;
constexpr int FEED_RETURNS = 50;
constexpr char MOVE_BYTE = '>', DRAW_BYTE = '=';
constexpr int64_t UNIT_LIMIT = 65535;

bool flipped(int language)
{
    return language == 15;
}

// The point turned by 180 degrees inside the plot area, when the writer
// feeds itself and RINT1 of the settings is 0.
DPoint turned(DPoint p)
{
    if (!(plot_job().settings.options & PLOPT_OWN_FEED) || plot_job().settings.rint[0] != 0) return p;
    const DRect& a = plot_job().output.plot_area;
    return DPoint{a.top - p.y + a.bottom, a.right - p.x + a.left};
}

void send_packet(int language, char kind, const DPoint* mm)
{
    if (plot_job().output.plot_abort) return;
    const DPoint p = turned(*mm);
    const PlotterDesc& d = plot_job().desc;
    const int64_t x = int64_t(drv_trunc(p.x * d.resolution)), y = int64_t(drv_trunc(p.y * d.resolution));
    const int64_t first = flipped(language) ? int64_t(drv_trunc(d.height * d.resolution)) - y : x;
    const int64_t second = flipped(language) ? x : y;
    for (int64_t v : {first, second}) {
        if (v >= 0 && v <= UNIT_LIMIT) continue;
        if (drv_refusal_to_tell())
            dlg_message("Der Punkt %lld liegt au\xdf"
                        "erhalb des Plotterbereichs (0 bis %lld Plottereinheiten). "
                        "Der Auftrag wurde abgebrochen.",
                        static_cast<long long>(v), static_cast<long long>(UNIT_LIMIT));
        return;
    }
    const char packet[6] = {kind, char(first >> 8), char(first), char(second >> 8), char(second), '\r'};
    plot_job().output.pen_down = kind == DRAW_BYTE;
    if (plot_job().hooks.drv_send) plot_job().hooks.drv_send(&plot_job().settings.port, packet, 6);
}

void drv9_move(DocContext*, DPoint* p)
{
    if (p) send_packet(9, MOVE_BYTE, p);
}
void drv9_draw(DocContext*, DPoint* p)
{
    if (p) send_packet(9, DRAW_BYTE, p);
}
void drv15_move(DocContext*, DPoint* p)
{
    if (p) send_packet(15, MOVE_BYTE, p);
}
void drv15_draw(DocContext*, DPoint* p)
{
    if (p) send_packet(15, DRAW_BYTE, p);
}

// A run of draws: their packets written into one block, as send_packet
// writes each, the job's terms held. With another draw hook in place of
// this writer's, point by point.
template <int LANGUAGE>
void draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    PlotJob& job = plot_job();
    if (job.hooks.drv_draw != (LANGUAGE == 15 ? drv15_draw : drv9_draw)) {
        plot_draw_run_each(ctx, run);
        return;
    }
    const bool turn = (job.settings.options & PLOPT_OWN_FEED) && job.settings.rint[0] == 0;
    const DRect a = job.output.plot_area;
    const double res = job.desc.resolution;
    const int64_t height = flipped(LANGUAGE) ? int64_t(drv_trunc(job.desc.height * res)) : 0;
    DrvBlock out;
    for (int32_t k = 0; k < run->count && !job.output.plot_abort; ++k) {
        const DPoint& q = run->points[k];
        const DPoint p = turn ? DPoint{a.top - q.y + a.bottom, a.right - q.x + a.left} : q;
        const int64_t x = int64_t(drv_trunc(p.x * res)), y = int64_t(drv_trunc(p.y * res));
        const int64_t first = flipped(LANGUAGE) ? height - y : x;
        const int64_t second = flipped(LANGUAGE) ? x : y;
        // Both within 0 .. UNIT_LIMIT, in one test each.
        if (uint64_t(first) > uint64_t(UNIT_LIMIT) || uint64_t(second) > uint64_t(UNIT_LIMIT)) {
            // What went before goes out; the packet's own stops the job.
            out.flush();
            send_packet(LANGUAGE, DRAW_BYTE, &q);
            continue;
        }
        char* b = out.end;
        b[0] = DRAW_BYTE;
        b[1] = char(first >> 8);
        b[2] = char(first);
        b[3] = char(second >> 8);
        b[4] = char(second);
        b[5] = '\r';
        out.end = b + 6;
        job.output.pen_down = 1;
        out.command(6);
    }
    out.flush();
}

// ---------------------------------------------------------------- area query

// Sends the query and reads its answer: the two numbers, or false
// without an answer of ten bytes before its carriage return.
bool ask(const char* query, uint16_t* a, uint16_t* b)
{
    PortChannel* ch = &plot_job().settings.port;
    char line[PORT_ANSWER_MAX] = "";
    if (drv_sendf("%s", query) <= 0) return false;
    if (!plot_job().port_io.read_line || !plot_job().port_io.read_line(ch, line)) return false;
    // The carriage return that ends the line is no part of the answer.
    int n = int(strnlen(line, sizeof line));
    if (n > 0 && line[n - 1] == '\r') --n;
    return packet6_decode_area(line, n, a, b);
}

bool ask_corners(uint16_t v[4])
{
    PortChannel* ch = &plot_job().settings.port;
    if (!drv_query_open() || ch->handle < 0) return false;
    if (plot_job().port_io.purge_input) plot_job().port_io.purge_input(ch);
    if (!ask("<3\r", &v[0], &v[1])) return false;
    if (plot_job().port_io.purge_input) plot_job().port_io.purge_input(ch);
    return ask("<4\r", &v[2], &v[3]);
}

int16_t query_area(int language, DRect* out)
{
    if (!out) return 0;
    uint16_t v[4] = {};
    const bool answered = ask_corners(v);
    const double r = plot_job().desc.resolution > 0 ? plot_job().desc.resolution : 1.0;
    const double h = plot_job().desc.height;
    if (answered && !flipped(language)) {
        *out = DRect{v[3] / r, v[0] / r, v[1] / r, v[2] / r};
        plot_area_sanitize(out);
    } else if (answered) {
        *out = DRect{h - v[0] / r, v[1] / r, h - v[2] / r, v[3] / r};
    } else {
        if (!drv_area_unanswered(out)) {
            drv_query_close();
            return 0;
        }
        if (flipped(language)) {
            const DRect o = *out;
            *out = DRect{h - o.left, o.top, h - o.right, o.bottom};
        }
    }
    drv_query_close();
    if (flipped(language))
        for (double* s : {&out->top, &out->left, &out->bottom, &out->right})
            if (*s < 0) *s = 0;
    return 1;
}

int16_t drv9_query_area(DRect* out)
{
    return query_area(9, out);
}
int16_t drv15_query_area(DRect* out)
{
    return query_area(15, out);
}

// ---------------------------------------------------------------- feed

// A status request whose answer is read and not examined.
void status_request()
{
    PortChannel* ch = &plot_job().settings.port;
    if (plot_job().port_io.purge_input) plot_job().port_io.purge_input(ch);
    drv_sendf("<1\r");
    char line[PORT_ANSWER_MAX] = "";
    const int32_t kept = ch->flags;
    ch->flags |= PORT_FLAG_KEEP_TIMEOUT;
    if (plot_job().port_io.read_line) plot_job().port_io.read_line(ch, line);
    ch->flags = (ch->flags & ~PORT_FLAG_KEEP_TIMEOUT) | (kept & PORT_FLAG_KEEP_TIMEOUT);
}

int32_t drv9_segment_end(DocContext*, int32_t, int32_t, double feed)
{
    PortChannel* ch = &plot_job().settings.port;
    if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(1);
    if (plot_job().port_io.set_timeout) plot_job().port_io.set_timeout(ch, FEED_TIMEOUT);
    status_request();
    if (plot_job().port_io.purge_input) plot_job().port_io.purge_input(ch);
    char returns[FEED_RETURNS];
    std::memset(returns, '\r', sizeof returns);
    if (plot_job().hooks.drv_send) plot_job().hooks.drv_send(ch, returns, FEED_RETURNS);
    const double mm = std::trunc(feed);
    drv_sendf("]%04ld\r\r", std::fabs(mm) < 1e9 ? long(mm) : 0L);
    status_request();
    if (plot_job().port_io.set_timeout) plot_job().port_io.set_timeout(ch, plot_job().desc.timeout);
    return 1;
}

void bind_packet6(DocContext*, const PlotLanguage*, DrvBinding*)
{
    int manual = 0;
    ini_read_int(g_ini_section ? g_ini_section : "", "PLOTFEED_MANUAL", &manual, 0);
    if (manual >= 1) plot_job().hooks.drv_segment_end = drv_segment_end_default;
}

const PlotLanguage packet6_languages[] = {
    {.language = 9,
     .hooks = {.drv_move = drv9_move,
               .drv_draw = drv9_draw,
               .drv_draw_run = draw_run<9>,
               .drv_query_area = drv9_query_area,
               .drv_segment_end = drv9_segment_end},
     .caps = DRV_CAPS_LINES},
    {.language = 15,
     .hooks = {.drv_move = drv15_move,
               .drv_draw = drv15_draw,
               .drv_draw_run = draw_run<15>,
               .drv_query_area = drv15_query_area,
               .drv_segment_end = drv9_segment_end},
     .caps = DRV_CAPS_LINES},
};

}  // namespace

bool packet6_decode_area(const char* line, int length, uint16_t* first, uint16_t* second)
{
    constexpr int NEEDED = 10;
    if (!line || length < NEEDED) return false;
    auto number = [&](int at) {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) v = v * 16 + ((static_cast<unsigned char>(line[at + i]) - 0x40u) & 0xFFFFu);
        return uint16_t(v);
    };
    if (first) *first = number(2);
    if (second) *second = number(6);
    return true;
}

const PlotDriverClass drv_packet6_class = {"packet6", packet6_languages, int32_t(std::size(packet6_languages)),
                                           bind_packet6, drv_command_packet6};
