// The feed-controlled G-code writer with handshake (language 48): each
// path is queued from its move to the next, then written in one go with a
// feed limited by every element's length, "G9"/"G0" where it turns smooth
// or sharp, and a "JN9999" handshake before the tool goes down on every
// path but the first.
#include "plot/drivers/gcodefeed.h"

#include "core/dlg.h"
#include "core/settings.h"
#include "geometry/plane.h"
#include "plot/driver.h"
#include "plot/drivers/drvclass.h"
#include "plot/drivers/drvrun.h"
#include "plot/drivers/drvutil.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotsend.h"
#include "plot/plottool.h"
#include "plot/port.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr double FIRST_LENGTH = 1000000.0;
constexpr double SMOOTH_ANGLE = 2.96705972823;  // 170 degrees
constexpr double ARC_RADIUS_MAX = 6000.0;
constexpr long HANDSHAKE_MS = 1000000;
constexpr int FEED_MAX = 999;
constexpr size_t QUEUE_CAPACITY = 50;

// The native hook the key hook was installed over: it keeps running
// behind it (also when the record is gone).
XVT_NATIVE_HOOK s_saved_hook = nullptr;

Drv48Record* record()
{
    return drv_record_get<Drv48Record>();
}

void send_text(const char* text)
{
    if (plot_job().hooks.drv_send && text && *text) plot_job().hooks.drv_send(&plot_job().settings.port, text, 0);
}

void queue(Drv48Record* r, int32_t kind, DPoint end, DPoint centre = {}, int16_t cw = 0)
{
    Drv48Element e{};
    e.kind = kind;
    e.end = end;
    e.centre = centre;
    e.clockwise = cw;
    e.from_arc = r->in_arc;
    r->queue.push_back(e);
}

// The tangent of the largest turn that still runs on smoothly (10 degrees).
const double SMOOTH_TAN = std::tan(GEO_PI - SMOOTH_ANGLE);

// Whether the path runs on smoothly at b: the corner angle a-b-c that
// geo_corner_angle measures is SMOOTH_ANGLE or more. The turn's tangent
// from the products of the two steps decides it where it lies clearly on
// one side of the limit; near the limit, and for a step of length 0, the
// angle itself.
bool runs_on(const DPoint& a, const DPoint& b, const DPoint& c)
{
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    if ((ux != 0 || uy != 0) && (vx != 0 || vy != 0)) {
        const double dot = ux * vx + uy * vy, cross = std::fabs(ux * vy - uy * vx);
        constexpr double MARGIN = 1e-7;
        if (dot <= 0 || cross > SMOOTH_TAN * (1 + MARGIN) * dot) return false;
        if (cross < SMOOTH_TAN * (1 - MARGIN) * dot) return true;
    }
    double angle = GEO_HALF_PI;
    geo_corner_angle(&a, &b, &c, &angle);
    return angle >= SMOOTH_ANGLE;
}

// Pass 1: lengths, feeds and where the path runs on smoothly.
void measure(Drv48Record* r)
{
    auto& q = r->queue;
    for (size_t k = 0; k < q.size(); ++k) {
        Drv48Element& e = q[k];
        const double factor = e.kind == DRV48_ARC ? r->arc_factor : r->line_factor;
        const double limit = r->feed * factor;
        if (k == 0) {
            e.length100 = FIRST_LENGTH;
        } else {
            const double dx = e.end.x - q[k - 1].end.x, dy = e.end.y - q[k - 1].end.y, d2 = dx * dx + dy * dy;
            // The length as hypot measures it where it may limit the feed;
            // where it clearly does not, its square root does.
            e.length100 = limit <= 0 || limit * limit < d2 * 1e4 * (1 - 1e-9) ? std::sqrt(d2) * 100
                                                                               : std::hypot(dx, dy) * 100;
        }
        e.smooth = 0;
        e.feed = limit > e.length100 ? e.length100 / factor : r->feed;
        if (k < 2) continue;
        q[k - 1].smooth = (q[k - 1].from_arc && q[k - 2].from_arc) || runs_on(q[k - 2].end, q[k - 1].end, e.end);
    }
}

// A command line of the path, built in place.
struct Line {
    char text[4 * DRV_FIXED_SIZE];
    size_t n = 0;

    void add(const char* s)
    {
        const size_t k = std::min(std::strlen(s), sizeof text - 1 - n);
        std::memcpy(text + n, s, k);
        n += k;
        text[n] = '\0';
    }
    void number(const char* letter, double device)
    {
        char s[DRV_FIXED_SIZE];
        drv48_format_number(device, s, sizeof s);
        add(letter);
        add(s);
    }
};

// The numbers below it are written by put_number; a line with a larger one
// is built as a Line.
constexpr double PLAIN = 1e13;
// A line of plain numbers: its words, four numbers of at most 20
// characters and their letters, a feed.
constexpr int PLAIN_LINE = 160;

// The letter and the number as drv48_format_number writes it, at p: the end.
char* put_number(char* p, char letter, double device)
{
    *p++ = letter;
    // Two decimals: their zeros go, and the point with both.
    int n = int(drv_put_fixed2(p, device) - p);
    if (p[n - 1] == '0') n -= p[n - 2] == '0' ? 3 : 1;
    if (n == 2 && p[0] == '-' && p[1] == '0') {
        p[0] = '0';
        n = 1;
    }
    return p + n;
}

// Pass 2: one line per element, sent in blocks.
void write_path(Drv48Record* r)
{
    auto& q = r->queue;
    const double res = plot_job().desc.resolution;
    bool smooth_state = false;
    long last_feed = long(drv_trunc(r->feed));
    DrvBlock out;
    for (size_t k = 0; k < q.size(); ++k) {
        const Drv48Element& e = q[k];
        if (k == 0) drv_pen_up();
        if (k == 1) {
            if (plot_job().hooks.drv_pen_state) plot_job().hooks.drv_pen_state(0);
            drv_sendf("F%ld\r\n", long(drv_trunc(r->feed)));
        }
        const bool smooth = e.smooth != 0, turns = smooth != smooth_state;
        smooth_state = smooth;
        const bool arc = k > 0 && e.kind == DRV48_ARC;
        const DPoint at{e.end.y * res, e.end.x * res};
        const DPoint centre = arc ? DPoint{(e.centre.y - q[k - 1].end.y) * res, (e.centre.x - q[k - 1].end.x) * res}
                                  : DPoint{};
        const long feed = long(drv_trunc(e.feed));
        const bool new_feed = feed != last_feed;
        last_feed = feed;
        if (std::fabs(at.x) < PLAIN && std::fabs(at.y) < PLAIN && std::fabs(centre.x) < PLAIN &&
            std::fabs(centre.y) < PLAIN) {
            char* p = out.end;
            if (turns && smooth) p = drv_put_text(p, "G9");
            if (arc) p = drv_put_text(p, e.clockwise ? "G2" : "G3");
            p = put_number(p, 'X', at.x);
            p = put_number(p, 'Y', at.y);
            if (arc) {
                p = put_number(p, 'I', centre.x);
                p = put_number(p, 'J', centre.y);
            }
            if (new_feed) {
                *p++ = 'F';
                p = drv_put_long(p, feed);
            }
            if (turns && !smooth) p = drv_put_text(p, "G0");
            *p++ = '\r';
            *p++ = '\n';
            out.end = p;
        } else {
            Line line;
            if (turns && smooth) line.add("G9");
            if (arc) line.add(e.clockwise ? "G2" : "G3");
            line.number("X", at.x);
            line.number("Y", at.y);
            if (arc) {
                line.number("I", centre.x);
                line.number("J", centre.y);
            }
            if (new_feed) {
                char f[32];
                std::snprintf(f, sizeof f, "F%ld", feed);
                line.add(f);
            }
            if (turns && !smooth) line.add("G0");
            line.add("\r\n");
            out.flush();
            send_text(line.text);
        }
        // The pen goes up and down between the first lines: what went
        // before them goes out first.
        out.mark();
        if (k < 1 || out.full(PLAIN_LINE)) out.flush();
    }
    out.flush();
}

bool released(void* arg)
{
    auto* w = static_cast<std::pair<Drv48Record*, char>*>(arg);
    char byte = 0;
    if (plot_job().port_io.read_byte && plot_job().port_io.read_byte(&plot_job().settings.port, &byte) == 1) w->second = byte;
    if (w->first->key_released) w->second = '1';
    return w->second == '1';
}

}  // namespace

void drv48_format_number(double value, char* out, size_t size)
{
    char s[DRV_FIXED_SIZE];
    drv_format_fixed(value, 2, s);
    if (std::strchr(s, '.')) {
        size_t n = std::strlen(s);
        while (n > 0 && s[n - 1] == '0') s[--n] = '\0';
        if (n > 0 && s[n - 1] == '.') s[--n] = '\0';
    }
    if (!s[0] || std::strcmp(s, "-") == 0 || std::strcmp(s, "-0") == 0) std::strcpy(s, "0");
    // What "%s" would write into out, without the formatter.
    if (size == 0) return;
    const size_t k = std::min(std::strlen(s), size - 1);
    std::memcpy(out, s, k);
    out[k] = '\0';
}

long drv48_key_hook(WINDOW win, long msg, intptr_t p1, intptr_t p2, long* result)
{
    const long answer = s_saved_hook ? s_saved_hook(win, msg, p1, p2, result) : 1;
    const EVENT* ep = msg == NM_EVENT ? reinterpret_cast<const EVENT*>(p2) : nullptr;
    Drv48Record* r = record();
    if (r && ep && ep->type == E_CHAR && ep->v.chr.ch == '1') r->key_released = 1;
    return answer;
}

int drv48_flush()
{
    Drv48Record* r = record();
    if (!r || r->queue.empty()) return 0;
    measure(r);
    write_path(r);
    drv_pen_up();
    r->queue.clear();
    return 0;
}

int drv48_handshake()
{
    Drv48Record* r = record();
    if (!r) return 0;
    r->key_released = 0;
    PortChannel* ch = &plot_job().settings.port;
    const bool answers = !plot_job().output.spool_mode && port_can_read(ch);
    if (answers && plot_job().port_io.purge_input) plot_job().port_io.purge_input(ch);
    send_text("JN9999\r\n");
    if (!answers) return 0;
    std::pair<Drv48Record*, char> wait{r, 0};
    for (;;) {
        const int w = drv_wait(HANDSHAKE_MS, released, &wait);
        if (w == DRV_WAIT_DONE || w == DRV_WAIT_ABORTED) break;
        // Given up, the port stays open for the job's end; a machine that
        // is silent again then is let go.
        const bool again = plot_job().params.aborted != 0;
        if (drv_give_up_transfer()) {
            if (again && plot_job().port_io.close) plot_job().port_io.close(ch);
            break;
        }
    }
    r->key_released = 0;
    return 0;
}

namespace {

int16_t drv48_pen_state(int16_t up)
{
    Drv48Record* r = record();
    int16_t& down = plot_job().output.pen_down;
    if (up && down) {
        if (r) send_text(r->up);
        down = 0;
    } else if (!up && !down) {
        if (r && r->first_path)
            r->first_path = 0;
        else
            drv48_handshake();
        if (r) send_text(r->down);
        down = 1;
    }
    return 1;
}

void drv48_move(DocContext*, DPoint* p)
{
    Drv48Record* r = record();
    if (!p || !r) return;
    drv48_flush();
    queue(r, DRV48_MOVE, *p);
}

void drv48_draw(DocContext*, DPoint* p)
{
    Drv48Record* r = record();
    if (!p || !r) return;
    queue(r, DRV48_LINE, *p);
}

// A run of draws queued at once. With another draw hook in place of this
// writer's, point by point.
void drv48_draw_run(DocContext* ctx, const DrvDrawRun* run)
{
    Drv48Record* r = record();
    if (plot_job().hooks.drv_draw != drv48_draw || !r) {
        plot_draw_run_each(ctx, run);
        return;
    }
    for (int32_t k = 0; k < run->count && !plot_job().output.plot_abort; ++k) {
        // As queue does.
        Drv48Element& e = r->queue.emplace_back();
        e.kind = DRV48_LINE;
        e.end = run->points[k];
        e.from_arc = r->in_arc;
    }
}

// The piece is queued as lines when the arc is too large, too flat for
// the feed, sweeps too little, or is too short for its feed (measured by
// the piece's own chord): lines along the arc, one line where its chord
// is within the curve tolerance.
void queue_piece(DocContext* ctx, const DrvArcPiece& piece, void*)
{
    Drv48Record* r = record();
    if (!r) return;
    const double rad = piece.radius;
    const double chord = std::hypot(piece.end.x - piece.start.x, piece.end.y - piece.start.y);
    const bool line = rad > ARC_RADIUS_MAX || r->feed * r->radius_factor > rad * 100 || !drv_arc_sweep_ok(piece) ||
                      r->feed * 0.5 * r->arc_factor > chord * 100;
    if (line)
        drv_arc_piece_lines(ctx, piece, drv48_draw);
    else
        queue(r, DRV48_ARC, piece.end, piece.centre, piece.clockwise);
}

void drv48_arc(DocContext* ctx, ArcInfo* arc)
{
    Drv48Record* r = record();
    if (!r) return;
    r->in_arc = 1;
    drv_arc_pieces(ctx, arc, drv48_move, false, queue_piece);
    r->in_arc = 0;
}

int16_t drv48_job_init(DocContext*)
{
    Drv48Record* r = record();
    if (!r) return 1;
    if (!r->hook_installed) {
        s_saved_hook = reinterpret_cast<XVT_NATIVE_HOOK>(xvt_vobj_get_attr(NULL_WIN, ATTR_NATIVE_HOOK));
        xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, reinterpret_cast<long>(drv48_key_hook));
        r->hook_installed = 1;
    }
    r->first_path = 1;
    send_text(r->init);
    r->queue.clear();
    r->queue.reserve(QUEUE_CAPACITY);
    return 1;
}

int drv48_job_end(DocContext* ctx)
{
    Drv48Record* r = record();
    if (!r) return 1;
    // Also after the transfer was given up: the job's end leaves the tool
    // up wherever the machine still takes it.
    if (!plot_job().output.plot_abort) {
        drv48_flush();
        send_text(r->end);
        plot_end_move(ctx);
        drv48_flush();
        drv48_handshake();
    }
    r->queue.clear();
    if (r->hook_installed) {
        xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, reinterpret_cast<long>(s_saved_hook));
        s_saved_hook = nullptr;
        r->hook_installed = 0;
    }
    return 1;
}

void read_initfile(Drv48Record* r)
{
    const int fd = drv_initfile_open(nullptr);
    if (fd < 0) return;
    struct {
        const char* name;
        char* text;
    } sections[] = {{"I", r->init}, {"E", r->end}, {"U", r->up}, {"D", r->down}};
    for (const auto& s : sections) drv_initfile_section(fd, s.name, s.text, DRV48_TEXT_SIZE);
    drv_initfile_close(fd);
    r->feed = drv_dbl_get(0);
    r->radius_factor = drv_dbl_get(1);
    r->arc_factor = drv_dbl_get(2);
    r->line_factor = drv_dbl_get(3);
}

int16_t ask_feed(Drv48Record* r)
{
    int feed = int(drv_trunc(r->feed));
    if (!drv_prompt_number(&feed, 1, FEED_MAX)) return 0;
    r->feed = feed;
    drv_dbl_set(0, feed);
    save_settings();
    return 1;
}

int16_t drv48_phase(void*, int32_t phase)
{
    switch (phase) {
    case DRV_PHASE_OPEN: {
        Drv48Record* r = drv_record_new<Drv48Record>();
        if (!r) return 0;
        read_initfile(r);
        return 1;
    }
    case DRV_PHASE_INITFILE:
        if (Drv48Record* r = record()) read_initfile(r);
        return 1;
    case DRV_PHASE_CLOSE:
        drv_record_free();
        return 1;
    case DRV_PHASE_JOB_START:
        return record() ? ask_feed(record()) : 1;
    default:
        return 1;
    }
}

const PlotLanguage gcode_feed_languages[] = {
    // One hook ends and aborts the job.
    {.language = 48,
     .hooks = {.drv_job_init = drv48_job_init,
               .drv_job_end = drv48_job_end,
               .drv_job_abort = drv48_job_end,
               .drv_move = drv48_move,
               .drv_draw = drv48_draw,
               .drv_draw_run = drv48_draw_run,
               .drv_arc = drv48_arc,
               .drv_pen_state = drv48_pen_state,
               .drv_phase = drv48_phase},
     .caps = DRV_CAPS_ARCS,
     .quantum = 0.01,
     .flags = LANG_ARCS_OPTIONAL},
};

}  // namespace

const PlotDriverClass drv_gcode_feed_class = {"gcodefeed", gcode_feed_languages,
                                              int32_t(std::size(gcode_feed_languages)), nullptr, drv_command_line};
