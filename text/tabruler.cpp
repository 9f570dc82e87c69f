// The tab ruler of the in-place text editor and the tab dialog: the ruler
// along the top of the edited text with its scale, stop markers and kind
// buttons, placing, moving and deleting stops with the pointer, and the
// dialog listing the stops.
//
// The ruler is laid out in the text's unturned frame in window pixels: its
// zero is the window point of the text's x, and every point drawn is
// turned with the text's rotation about the text's anchor. Pointer
// positions are turned back into that frame before they are compared.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/arry.h"
#include "core/bus.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/settings.h"
#include "core/sysui.h"
#include "core/textfmt.h"
#include "document/paintface.h"
#include "document/windowface.h"
#include "document/object.h"
#include "text/tedit.h"
#include "text/teditdraw.h"
#include "text/teditinput.h"
#include "text/texttabs.h"
#include "document/doccontext.h"
#include "document/view.h"

namespace {

constexpr double DEG = 0.017453292519943295;
// Pointer tolerance around a stop or the ruler's end, pixels.
constexpr int HOVER_PX = 4;
// The kind strip above the ruler's left end.
constexpr int STRIP_HEIGHT = 20;
constexpr int RULER_HEIGHT = 20;
constexpr int STRIP_WIDTH = 130;
constexpr int BUTTON_PITCH = 20;
constexpr COLOR RULER_GREY = XVT_MAKE_COLOR(0xC8, 0xC8, 0xC8);
constexpr COLOR EDGE_DARK = XVT_MAKE_COLOR(0x80, 0x80, 0x80);
constexpr COLOR EDGE_LIGHT = XVT_MAKE_COLOR(0xF0, 0xF0, 0xF0);
constexpr COLOR DRAG_LINE = XVT_MAKE_COLOR(0xFF, 0xFF, 0x00);
// The face of the ruler's labels (the system's sans face) and its pixel
// heights.
constexpr const char* LABEL_FACE = "DejaVu Sans";
constexpr double LABEL_HEIGHT = 10.0;
constexpr double DIVISOR_HEIGHT = 7.0;
// The advance of a digit of the label face, in its height (generously).
constexpr double DIGIT_WIDTH = 0.7;
// Bus classes the ruler listens to, and its priority.
constexpr uint32_t RULER_BUS_MASK = 0x8400000;
constexpr int32_t RULER_BUS_PRIORITY = 9000;
const int32_t KINDS[4] = {TAB_LEFT, TAB_CENTER, TAB_RIGHT, TAB_DECIMAL};

struct TabRuler {
    BusSubscriber* sub;
    int16_t rect[4];   // the ruler: top, left, bottom, right (unturned window pixels)
    int16_t kinds[4];  // the kind strip
    int32_t mode;
    int32_t click_dy;  // the press's offset from the kind strip's top
    double pos;        // the placed or dragged stop, mm from the text's x
    int16_t marker[2];
    int16_t first_move;
    int16_t saved_cursor;
    int32_t selected;
    // Not of the stored layout: the window, the pointer's offset from the
    // dragged stop (mm), the right end the ruler was lengthened to (mm from
    // the text's x), and whether and where the ruler stands on screen.
    DocContext* doc;
    double grab;
    double min_right;
    bool drawn;
    int16_t drawn_rect[4];
};

TabRuler* g_ruler = nullptr;

int ruler_listener(uint32_t, void*, intptr_t)
{
    return 0;
}

DocObject* text_of(DocContext* doc)
{
    DocObject* o = tedit_object(doc);
    return o && o->type == OBJ_TEXT ? o : nullptr;
}

// The frame that maps the unturned ruler into the window.
struct Frame {
    WINDOW win;
    PNT anchor;  // the text's x and y in the window
    double c, s;
    double scale;  // pixels per mm across
};

Frame frame_of(DocContext* doc, DocObject* o)
{
    Frame f{};
    f.win = static_cast<WINDOW>(doc->window);
    const DPoint p{o->y, o->x};
    f.anchor = view_world_to_window(doc, &p);
    f.c = std::cos(o->rotation * DEG);
    f.s = std::sin(o->rotation * DEG);
    f.scale = doc->view.scale_x > 0 ? doc->view.scale_x : 1.0;
    return f;
}

PNT turn(const Frame& f, int h, int v)
{
    const double dh = h - f.anchor.h, dv = v - f.anchor.v;
    return PNT{view_clamp_coord(std::lround(f.anchor.v - dh * f.s + dv * f.c)),
               view_clamp_coord(std::lround(f.anchor.h + dh * f.c + dv * f.s))};
}

PNT unturn(const Frame& f, PNT p)
{
    const double dh = p.h - f.anchor.h, dv = p.v - f.anchor.v;
    return PNT{view_clamp_coord(std::lround(f.anchor.v + dh * f.s + dv * f.c)),
               view_clamp_coord(std::lround(f.anchor.h + dh * f.c - dv * f.s))};
}

double mm_of_h(const Frame& f, double h)
{
    return (h - f.anchor.h) / f.scale;
}

int h_of_mm(const Frame& f, double mm)
{
    return int(std::lround(f.anchor.h + mm * f.scale));
}

bool inside(const int16_t r[4], PNT p)
{
    return p.v >= r[0] && p.v <= r[2] && p.h >= r[1] && p.h <= r[3];
}

double trunc3(double mm)
{
    return std::trunc(mm * 1000.0) / 1000.0;
}

// ---------------------------------------------------------------- drawing

// Saves the window's drawing tools and clip; puts them back when it goes.
struct DrawScope {
    DocContext* doc;
    WINDOW win;
    DRAW_CTOOLS tools{};
    RCT clip{};
    DrawScope(DocContext* d, WINDOW w) : doc(d), win(w)
    {
        xvt_dwin_get_draw_ctools(win, &tools);
        tedit_clip_to_client(doc, &clip);
    }
    ~DrawScope()
    {
        tedit_clip_restore(doc, &clip);
        xvt_dwin_set_draw_ctools(win, &tools);
    }
};

struct CaretAway {
    DocContext* doc;
    bool drawn;
    explicit CaretAway(DocContext* d) : doc(d)
    {
        TextEditState* st = tedit_state(doc);
        drawn = st && (st->flags & TEDIT_CARET_DRAWN);
        if (drawn) tedit_caret_force(doc, 0);
    }
    ~CaretAway()
    {
        TextEditState* st = tedit_state(doc);
        if (drawn && st && !(st->flags & TEDIT_CARET_DRAWN)) tedit_caret_force(doc, 1);
    }
};

void set_pen(WINDOW win, COLOR colour, PEN_STYLE style = P_SOLID)
{
    CPEN pen{1, PAT_SOLID, style, colour};
    xvt_dwin_set_cpen(win, &pen);
}

void line(const Frame& f, int h0, int v0, int h1, int v1)
{
    const PNT pts[2] = {turn(f, h0, v0), turn(f, h1, v1)};
    xvt_dwin_draw_polyline(f.win, pts, 2);
}

// A rectangle of the unturned frame, turned and filled.
void fill_rect(const Frame& f, const int16_t r[4], COLOR colour)
{
    const PNT pts[4] = {turn(f, r[1], r[0]), turn(f, r[3], r[0]), turn(f, r[3], r[2]), turn(f, r[1], r[2])};
    CBRUSH brush{PAT_SOLID, colour};
    xvt_dwin_set_cbrush(f.win, &brush);
    CPEN pen{1, PAT_SOLID, P_SOLID, colour};
    xvt_dwin_set_cpen(f.win, &pen);
    xvt_dwin_draw_polygon(f.win, pts, 4);
}

// A stop's marker at (x, y) in exclusive or; drag adds the dotted line
// down the page.
void draw_marker(DocContext* doc, const Frame& f, int32_t kind, int x, int y, bool drag)
{
    xvt_dwin_set_draw_mode(f.win, M_XOR);
    set_pen(f.win, COLOR_WHITE);
    std::vector<PNT> pts = {turn(f, x - 3, y - 3), turn(f, x, y), turn(f, x + 3, y - 3), turn(f, x, y),
                            turn(f, x, y - 15)};
    if (kind == TAB_LEFT) pts.push_back(turn(f, x + 3, y - 15));
    if (kind == TAB_RIGHT) pts.push_back(turn(f, x - 3, y - 15));
    xvt_dwin_draw_polyline(f.win, pts.data(), int(pts.size()));
    if (kind == TAB_DECIMAL) line(f, x + 3, y - 15, x + 3, y - 12);
    if (drag) {
        const double w = doc->page_width * doc->view.scale_x, h = doc->page_height * doc->view.scale_y;
        const int length = int(std::lround(std::sqrt(w * w + h * h)));
        set_pen(f.win, DRAG_LINE, P_DOT);
        line(f, x, y, x, std::min(y + length, 32767));
    }
    xvt_dwin_set_draw_mode(f.win, M_COPY);
}

void format_unit(DocContext* doc, double value, char* out, size_t size)
{
    const int u = std::clamp(doc->unit, 0, 2);
    // The unit formats may come from a language pack: only a plain number
    // format is taken.
    textfmt_format(out, size, app_options ? app_options->unit_format[u] : nullptr, "%.0f", value);
}

// The scale: ticks from the ruler's left end, every second one labelled.
void draw_scale(DocContext* doc, const Frame& f, DocObject* o, const int16_t r[4])
{
    const double factor = view_unit_factor(doc->unit);
    const double base = view_unit_ruler_tick(doc->unit);
    double p = 1.0;
    const double px_per_unit = f.scale / factor;
    for (int i = 0; i < 12 && base * p * px_per_unit < 5.0; ++i) p *= 10.0;
    for (int i = 0; i < 12 && base * p * px_per_unit > 50.0; ++i) p /= 10.0;
    const double step = base * p;  // display units
    double divisor = std::max(p, 1.0);
    const double page = doc->page_width * factor / view_unit_label_step(doc->unit);
    for (int i = 0; i < 12 && page / divisor > 1000.0; ++i) divisor *= 10.0;
    const int height = r[2] - r[0];
    const int tenths = int(std::fmod(o->rotation, 360.0) * 10.0);
    set_pen(f.win, COLOR_BLACK);
    xvt_dwin_set_fore_color(f.win, COLOR_BLACK);
    const double step_px = step * px_per_unit;
    if (step_px <= 0) return;
    for (int i = 0;; ++i) {
        const int x = r[1] + int(std::lround(i * step_px));
        if (x > r[3] || i > 4000) break;
        const int len = int(std::lround(height * (i % 2 == 0 ? 0.20 : 0.15)));
        line(f, x, r[2], x, r[2] - len);
        if (i % 2 != 0) continue;
        char label[32];
        format_unit(doc, i * step / divisor, label, sizeof label);
        // A label that would hang over the ruler's ends is left out: the
        // ruler's own area is all that is erased when it moves.
        const int half = int(std::ceil(std::strlen(label) * LABEL_HEIGHT * DIGIT_WIDTH / 2.0));
        if (x - half < r[1] || x + half > r[3]) continue;
        const PNT at = turn(f, x, r[2] - len - 2);
        xvt_dwin_draw_text_turned(f.win, at.h, at.v, label, -1, LABEL_FACE, LABEL_HEIGHT, tenths, true);
    }
    if (divisor != 1.0) {
        char text[32];
        std::snprintf(text, sizeof text, "x %.0f", divisor);
        const PNT at = turn(f, r[1] + 2, r[0] + 2 + int(DIVISOR_HEIGHT));
        xvt_dwin_draw_text_turned(f.win, at.h, at.v, text, -1, LABEL_FACE, DIVISOR_HEIGHT, tenths, false);
    }
}

void draw_buttons(DocContext* doc, const Frame& f, const int16_t k[4])
{
    for (int i = 0; i < 4; ++i) {
        const int l = k[1] + BUTTON_PITCH * i + 2, rr = k[1] + BUTTON_PITCH * i + 20;
        const int t = k[0] + 1, b = k[2] - 1;
        set_pen(f.win, EDGE_LIGHT);
        line(f, l, b, l, t);
        line(f, l, t, rr, t);
        set_pen(f.win, EDGE_DARK);
        line(f, rr, t, rr, b);
        line(f, rr, b, l, b);
        draw_marker(doc, f, KINDS[i], k[1] + 10 + BUTTON_PITCH * i, k[2] - 2, false);
    }
}

// The position readout in the kind strip right of the buttons.
void draw_readout(DocContext* doc, const Frame& f, double mm)
{
    const int16_t area[4] = {int16_t(g_ruler->kinds[0] + 1), int16_t(g_ruler->kinds[1] + 4 * BUTTON_PITCH + 2),
                             int16_t(g_ruler->kinds[2] - 1), int16_t(g_ruler->kinds[3] - 1)};
    fill_rect(f, area, RULER_GREY);
    char text[40];
    std::snprintf(text, sizeof text, "x: %.2f", mm * view_unit_factor(doc->unit));
    xvt_dwin_set_fore_color(f.win, COLOR_BLACK);
    const PNT at = turn(f, area[1] + 1, area[2] - 4);
    DocObject* o = text_of(doc);
    const int tenths = o ? int(std::fmod(o->rotation, 360.0) * 10.0) : 0;
    xvt_dwin_draw_text_turned(f.win, at.h, at.v, text, -1, LABEL_FACE, DIVISOR_HEIGHT + 2, tenths, false);
}

void strip_of(const int16_t r[4], int16_t k[4])
{
    k[0] = int16_t(r[0] - STRIP_HEIGHT);
    k[1] = r[1];
    k[2] = r[0];
    k[3] = int16_t(r[1] + STRIP_WIDTH);
}

// A rectangle of the unturned frame, turned: the window paints anew what
// lies beneath it, a pixel around.
void repaint_beneath(DocContext* doc, const Frame& f, const int16_t r[4])
{
    const PNT pts[4] = {turn(f, r[1], r[0]), turn(f, r[3], r[0]), turn(f, r[3], r[2]), turn(f, r[1], r[2])};
    int top = INT_MAX, left = INT_MAX, bottom = INT_MIN, right = INT_MIN;
    for (const PNT& p : pts) {
        top = std::min<int>(top, p.v), left = std::min<int>(left, p.h);
        bottom = std::max<int>(bottom, p.v), right = std::max<int>(right, p.h);
    }
    const auto clamp = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
    const int16_t box[4] = {clamp(top - 1), clamp(left - 1), clamp(bottom + 1), clamp(right + 1)};
    doc_invalidate_rect(doc, box);
}

// The ruler drawn before, where it no longer stands (now is where it goes):
// not painted over in white, other objects may lie beneath it.
void erase_previous(DocContext* doc, const Frame& f, const int16_t now[4])
{
    if (!g_ruler->drawn) return;
    g_ruler->drawn = false;
    if (std::equal(now, now + 4, g_ruler->drawn_rect)) return;  // drawn over where it stood
    int16_t k[4];
    strip_of(g_ruler->drawn_rect, k);
    repaint_beneath(doc, f, g_ruler->drawn_rect);
    repaint_beneath(doc, f, k);
}

void redraw(DocContext* doc)
{
    text_tabs_follow(doc);
}

// The ruler and stop under the pointer (unturned): hover state, cursor and
// selected stop.
void hover(DocContext* doc, const Frame& f, DocObject* o, PNT p)
{
    int32_t found = -1;
    bool end = false;
    if (inside(g_ruler->rect, p)) {
        TabStop s{};
        const int32_t n = text_tabs_count(o);
        for (int32_t i = 0; i < n && found < 0; ++i)
            if (text_tab_get(o->tail.text.tabs, i, &s) == 0 && std::abs(h_of_mm(f, s.position) - p.h) <= HOVER_PX)
                found = i;
        if (found < 0 && std::abs(p.h - g_ruler->rect[3]) <= HOVER_PX) end = true;
    }
    const bool now = found >= 0 || end;
    const bool was = g_ruler->mode & TAB_RULER_HOVER;
    if (now && !was) {
        g_ruler->saved_cursor = int16_t(xvt_win_get_cursor(f.win));
        xvt_win_set_cursor(f.win, TAB_RULER_CURSOR);
    } else if (!now && was) {
        xvt_win_set_cursor(f.win, g_ruler->saved_cursor);
    }
    g_ruler->mode &= ~(TAB_RULER_HOVER | TAB_RULER_HOVER_END);
    if (now) g_ruler->mode |= TAB_RULER_HOVER | (end ? TAB_RULER_HOVER_END : 0);
    g_ruler->selected = found;
    (void)doc;
}

bool press(DocContext* doc, const Frame& f, DocObject* o, PNT p)
{
    for (int i = 0; i < 4; ++i) {
        const int16_t b[4] = {g_ruler->kinds[0], int16_t(g_ruler->kinds[1] + BUTTON_PITCH * i + 2), g_ruler->kinds[2],
                              int16_t(g_ruler->kinds[1] + BUTTON_PITCH * i + 20)};
        if (!inside(b, p)) continue;
        g_ruler->mode = TAB_RULER_PLACING | KINDS[i];
        g_ruler->click_dy = p.v - g_ruler->kinds[0];
        g_ruler->pos = mm_of_h(f, p.h);
        g_ruler->grab = 0.0;
        g_ruler->first_move = 1;
        return true;
    }
    if (!inside(g_ruler->rect, p)) return false;
    TabStop s{};
    if (g_ruler->selected >= 0 && text_tab_get(o->tail.text.tabs, g_ruler->selected, &s) == 0) {
        g_ruler->mode = (g_ruler->mode & TAB_RULER_HOVER) | TAB_RULER_DRAGGING | s.kind;
        g_ruler->pos = s.position;
        g_ruler->grab = s.position - mm_of_h(f, p.h);
        g_ruler->first_move = 1;
        return true;
    }
    if (std::abs(p.h - g_ruler->rect[3]) <= HOVER_PX) {
        g_ruler->mode = (g_ruler->mode & TAB_RULER_HOVER) | TAB_RULER_LENGTHEN;
        return true;
    }
    (void)doc;
    return false;
}

void move(DocContext* doc, const Frame& f, PNT p)
{
    if (g_ruler->mode & TAB_RULER_LENGTHEN) {
        if (p.h > g_ruler->rect[3]) {
            g_ruler->min_right = std::max(g_ruler->min_right, mm_of_h(f, p.h));
            g_ruler->rect[3] = p.h;
            redraw(doc);
        }
        return;
    }
    const int32_t kind = g_ruler->mode & (TAB_LEFT | TAB_CENTER | TAB_RIGHT | TAB_DECIMAL);
    const bool drag = g_ruler->mode & TAB_RULER_DRAGGING;
    DrawScope scope(doc, f.win);
    if (!g_ruler->first_move) draw_marker(doc, f, kind, g_ruler->marker[0], g_ruler->marker[1], drag);
    g_ruler->first_move = 0;
    g_ruler->pos = mm_of_h(f, p.h) + g_ruler->grab;
    g_ruler->marker[0] = int16_t(h_of_mm(f, g_ruler->pos));
    g_ruler->marker[1] = g_ruler->rect[2];
    draw_marker(doc, f, kind, g_ruler->marker[0], g_ruler->marker[1], drag);
    draw_readout(doc, f, g_ruler->pos);
}

void release(DocContext* doc, const Frame& f, DocObject* o, PNT p)
{
    const int32_t mode = g_ruler->mode;
    const int32_t kind = mode & (TAB_LEFT | TAB_CENTER | TAB_RIGHT | TAB_DECIMAL);
    g_ruler->mode &= TAB_RULER_HOVER | TAB_RULER_HOVER_END;
    // The moving marker (and the line of a dragged stop down the page)
    // goes first.
    if (!g_ruler->first_move && (mode & (TAB_RULER_PLACING | TAB_RULER_DRAGGING))) {
        DrawScope scope(doc, f.win);
        draw_marker(doc, f, kind, g_ruler->marker[0], g_ruler->marker[1], mode & TAB_RULER_DRAGGING);
    }
    g_ruler->first_move = 1;
    ObjTextTail& t = o->tail.text;
    if (!t.tabs) t.tabs = text_tabs_new();
    const bool in = inside(g_ruler->rect, p);
    if ((mode & TAB_RULER_PLACING) && in && t.tabs) {
        TabStop s{kind, trunc3(mm_of_h(f, p.h)), {}};
        if (kind == TAB_DECIMAL) s.decimal[0] = ',';
        if (text_tab_set(t.tabs, arry_count(t.tabs), s) != 0) sys_beep();
    } else if ((mode & TAB_RULER_DRAGGING) && t.tabs) {
        TabStop s{};
        const int32_t i = g_ruler->selected;
        if (i >= 0 && text_tab_get(t.tabs, i, &s) == 0) {
            if (in) {
                s.position = trunc3(std::max(mm_of_h(f, p.h) + g_ruler->grab, 0.0));
                text_tab_set(t.tabs, i, s);
            } else {
                arry_delete(t.tabs, i, 1);
                g_ruler->selected = -1;
            }
        }
    } else if (!(mode & TAB_RULER_LENGTHEN)) {
        // Placing released off the ruler: nothing changed but the readout.
        redraw(doc);
        return;
    }
    text_tabs_sort(o);
    tedit_tabs_changed(doc, o);
    redraw(doc);
}

}  // namespace

// ---------------------------------------------------------------- life

int text_tabs_init(DocContext* doc)
{
    DocObject* o = text_of(doc);
    if (!doc || !o) return -10;
    text_tabs_exit();
    auto* r = static_cast<TabRuler*>(std::calloc(1, sizeof(TabRuler)));
    if (!r) return -10;
    r->selected = -1;
    r->first_move = 1;
    r->doc = doc;
    r->min_right = -1e300;
    r->sub = bus_subscribe(ruler_listener, RULER_BUS_MASK, RULER_BUS_PRIORITY, 0);
    if (!o->tail.text.tabs) o->tail.text.tabs = text_tabs_new();
    g_ruler = r;
    return 0;
}

void text_tabs_exit()
{
    if (!g_ruler) return;
    if (g_ruler->sub) bus_unsubscribe(g_ruler->sub);
    std::free(g_ruler);
    g_ruler = nullptr;
}

bool text_tabs_area(RCT* out)
{
    if (!g_ruler || !g_ruler->drawn || !out) return false;
    DocObject* o = text_of(g_ruler->doc);
    if (!o) return false;
    const Frame f = frame_of(g_ruler->doc, o);
    const int16_t* r = g_ruler->drawn_rect;
    const PNT pts[4] = {turn(f, r[1], r[0] - STRIP_HEIGHT), turn(f, r[3], r[0] - STRIP_HEIGHT), turn(f, r[3], r[2]),
                        turn(f, r[1], r[2])};
    RCT b{pts[0].v, pts[0].h, pts[0].v, pts[0].h};
    for (const PNT& p : pts) b = view_rect_union(b, RCT{p.v, p.h, p.v, p.h});
    *out = b;
    return true;
}

int32_t text_tabs_mode()
{
    return g_ruler ? g_ruler->mode : 0;
}

int32_t text_tabs_selected()
{
    return g_ruler ? g_ruler->selected : -1;
}

void text_tabs_follow(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    DocObject* o = text_of(doc);
    if (!g_ruler || !st || !o || !doc->window) return;
    // The box of the characters in the text frame; a tab has no box.
    int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MIN;
    for (int32_t i = 0; i < st->count; ++i) {
        const uint8_t c = uint8_t(st->text[i]);
        const TextEditChar& rec = st->chars[i];
        if (c == '\r' || c == '\n' || (rec.right <= rec.left && rec.top <= rec.bottom)) continue;
        left = std::min(left, rec.left);
        right = std::max(right, rec.right);
        top = std::max(top, rec.top);
    }
    if (left > right) return;
    const Frame f = frame_of(doc, o);
    const double sy = doc->view.scale_y > 0 ? doc->view.scale_y : f.scale;
    const long above = std::lround(f.anchor.v - (top * 0.001 - o->y) * sy);
    const int16_t r[4] = {view_clamp_coord(double(above - 5 - RULER_HEIGHT)),
                          view_clamp_coord(h_of_mm(f, left * 0.001 - o->x)), view_clamp_coord(double(above - 5)),
                          view_clamp_coord(h_of_mm(f, right * 0.001 - o->x))};
    text_tabs_draw(doc, r);
}

void text_tabs_draw(DocContext* doc, const int16_t rect[4])
{
    DocObject* o = text_of(doc);
    if (!g_ruler || !o || !doc->window || !rect || rect[0] > rect[2] || rect[1] > rect[3]) return;
    g_ruler->doc = doc;
    const Frame f = frame_of(doc, o);
    DrawScope scope(doc, f.win);
    xvt_dwin_set_draw_mode(f.win, M_COPY);
    int16_t r[4] = {rect[0], rect[1], rect[2], rect[3]};
    // A ruler lengthened by the pointer stays at least that long.
    if (g_ruler->min_right > -1e299) r[3] = int16_t(std::max<int>(r[3], h_of_mm(f, g_ruler->min_right)));
    erase_previous(doc, f, r);
    std::memcpy(g_ruler->rect, r, sizeof r);
    strip_of(r, g_ruler->kinds);
    fill_rect(f, r, RULER_GREY);
    fill_rect(f, g_ruler->kinds, RULER_GREY);
    draw_buttons(doc, f, g_ruler->kinds);
    draw_scale(doc, f, o, r);
    const double right_mm = mm_of_h(f, r[3]);
    const int32_t n = text_tabs_count(o);
    TabStop s{};
    for (int32_t i = 0; i < n; ++i)
        if (text_tab_get(o->tail.text.tabs, i, &s) == 0 && s.position < right_mm)
            draw_marker(doc, f, s.kind, h_of_mm(f, s.position), r[2], false);
    std::memcpy(g_ruler->drawn_rect, r, sizeof r);
    g_ruler->drawn = true;
}

int text_tabs_mouse(WINDOW win, EVENT* ep)
{
    DocContext* doc = doc_of_window(win);
    DocObject* o = text_of(doc);
    if (!g_ruler || !o || !ep || !g_ruler->drawn) return 0;
    const Frame f = frame_of(doc, o);
    const PNT p = unturn(f, ep->v.mouse.where);
    const int32_t busy = TAB_RULER_PLACING | TAB_RULER_DRAGGING | TAB_RULER_LENGTHEN;
    // The caret may reach into the ruler: it is taken off while the ruler
    // draws and put back after.
    const CaretAway away(doc);
    switch (ep->type) {
    case E_MOUSE_DOWN:
        if (!press(doc, f, o, p)) return 0;
        // A stop dragged off the window still comes back to its release.
        xvt_win_trap_pointer(f.win);
        return 1;
    case E_MOUSE_MOVE:
        if (g_ruler->mode & busy) {
            move(doc, f, p);
            return 1;
        }
        hover(doc, f, o, p);
        return 0;
    case E_MOUSE_UP:
        if (!(g_ruler->mode & busy)) return 0;
        xvt_win_release_pointer();
        release(doc, f, o, p);
        return 1;
    case E_MOUSE_DBL:
        if (!(g_ruler->mode & TAB_RULER_HOVER)) return 0;
        xvt_win_set_cursor(f.win, g_ruler->saved_cursor);
        g_ruler->mode &= ~(TAB_RULER_HOVER | TAB_RULER_HOVER_END);
        text_tabs_dlg(doc);
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- dialog

namespace {

// Controls of the dialog.
enum : int {
    TD_LIST = 4,
    TD_RADIO_FIRST = 5,  // 5..8: left, centre, right, decimal
    TD_GROUP = 9,
    TD_UNUSED_EDIT = 10,
    TD_POSITION = 11,
    TD_DECIMAL = 12,
    TD_NEW = 15,
    TD_DELETE = 16,
    TD_DELETE_ALL = 17,
    TD_UNUSED_LABEL = 18,
    TD_POSITION_LABEL = 19,
};
constexpr int TD_TITLE_STRING = 5549;
constexpr int TD_KIND_STRINGS = 5550;

struct TabDialog {
    ArryHeader* tabs;  // the text's array, edited in place
    double factor;     // mm to the document's unit
    int32_t selected;
    bool filling;  // the dialog itself is filling its fields
};

int kind_index(int32_t kind)
{
    for (int i = 0; i < 4; ++i)
        if (KINDS[i] == kind) return i;
    return 0;
}

int32_t checked_kind(WINDOW dlg)
{
    for (int i = 0; i < 4; ++i)
        if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, TD_RADIO_FIRST + i))) return KINDS[i];
    return TAB_LEFT;
}

void check_kind(WINDOW dlg, int32_t kind)
{
    WINDOW group[4];
    for (int i = 0; i < 4; ++i) group[i] = xvt_win_get_ctl(dlg, TD_RADIO_FIRST + i);
    xvt_ctl_check_radio_button(group[kind_index(kind)], group, 4);
}

void set_text(WINDOW dlg, int id, const char* text)
{
    if (WINDOW c = xvt_win_get_ctl(dlg, id)) xvt_vobj_set_title(c, text);
}

// The list, the selection's fields and the buttons from the array.
void refresh(WINDOW dlg, TabDialog* d)
{
    d->filling = true;
    WINDOW list = xvt_win_get_ctl(dlg, TD_LIST);
    const int32_t n = arry_count(d->tabs);
    if (d->selected >= n) d->selected = -1;
    xvt_list_suspend(list);
    xvt_list_clear(list);
    TabStop s{};
    for (int32_t i = 0; i < n; ++i) {
        if (text_tab_get(d->tabs, i, &s) != 0) continue;
        char line[48];
        std::snprintf(line, sizeof line, "x: %.3f", s.position * d->factor);
        xvt_list_add(list, -1, line);
    }
    if (d->selected >= 0) xvt_list_set_sel(list, d->selected, true);
    xvt_list_resume(list);
    const bool sel = d->selected >= 0 && text_tab_get(d->tabs, d->selected, &s) == 0;
    if (sel) {
        dlg_set_double(dlg, TD_POSITION, s.position * d->factor);
        check_kind(dlg, s.kind);
        char dec[2] = {s.kind == TAB_DECIMAL ? s.decimal[0] : ' ', 0};
        set_text(dlg, TD_DECIMAL, dec);
    }
    dlg_enable_item(dlg, TD_POSITION, sel);
    dlg_enable_item(dlg, TD_DECIMAL, sel && s.kind == TAB_DECIMAL);
    dlg_enable_item(dlg, TD_DELETE, sel);
    dlg_enable_item(dlg, TD_DELETE_ALL, n > 0);
    d->filling = false;
}

// Rewrites one list line after an edit of the selected stop.
void update_line(WINDOW dlg, TabDialog* d)
{
    TabStop s{};
    if (text_tab_get(d->tabs, d->selected, &s) != 0) return;
    WINDOW list = xvt_win_get_ctl(dlg, TD_LIST);
    char line[48];
    std::snprintf(line, sizeof line, "x: %.3f", s.position * d->factor);
    d->filling = true;
    xvt_list_rem(list, d->selected);
    xvt_list_add(list, d->selected, line);
    xvt_list_set_sel(list, d->selected, true);
    d->filling = false;
}

void relabel(WINDOW dlg)
{
    char text[256];
    if (sys_load_string_n(TD_TITLE_STRING, text, sizeof text) > 0) xvt_vobj_set_title(dlg, text);
    for (int i = 0; i < 4; ++i)
        if (sys_load_string_n(TD_KIND_STRINGS + i, text, sizeof text) > 0) set_text(dlg, TD_RADIO_FIRST + i, text);
    set_text(dlg, TD_POSITION_LABEL, "X:");
    dlg_show_item(dlg, TD_GROUP, 0);
    dlg_show_item(dlg, TD_UNUSED_EDIT, 0);
    dlg_show_item(dlg, TD_UNUSED_LABEL, 0);
}

void edit_position(WINDOW dlg, TabDialog* d)
{
    TabStop s{};
    if (text_tab_get(d->tabs, d->selected, &s) != 0) return;
    const double v = dlg_get_double(dlg, TD_POSITION) / d->factor;
    if (v < 0) {
        sys_beep();
        return;
    }
    s.position = trunc3(v);
    text_tab_set(d->tabs, d->selected, s);
    update_line(dlg, d);
}

void edit_decimal(WINDOW dlg, TabDialog* d)
{
    TabStop s{};
    if (text_tab_get(d->tabs, d->selected, &s) != 0 || s.kind != TAB_DECIMAL) return;
    char text[16] = {};
    if (WINDOW c = xvt_win_get_ctl(dlg, TD_DECIMAL)) xvt_vobj_get_title(c, text, sizeof text);
    const size_t n = std::strlen(text);
    if (n > 1) {
        sys_beep();
        return;
    }
    if (n == 0) return;
    std::memset(s.decimal, 0, sizeof s.decimal);
    s.decimal[0] = text[0];
    text_tab_set(d->tabs, d->selected, s);
}

void new_stop(WINDOW dlg, TabDialog* d)
{
    TabStop s{checked_kind(dlg), 0.0, {}};
    if (s.kind == TAB_DECIMAL) s.decimal[0] = ',';
    uint8_t raw[TAB_STOP_STORED_SIZE] = {};
    const int32_t at = d->selected >= 0 ? d->selected + 1 : arry_count(d->tabs);
    // Room first, then the stop's own stored form.
    if (arry_insert(d->tabs, at, raw, 1) != 0 || text_tab_set(d->tabs, at, s) != 0) {
        sys_beep();
        return;
    }
    d->selected = at;
    refresh(dlg, d);
    if (WINDOW field = xvt_win_get_ctl(dlg, TD_POSITION)) xvt_scr_set_focus_vobj(field);
}

void tabs_create(WINDOW dlg, TabDialog& d)
{
    relabel(dlg);
    check_kind(dlg, TAB_LEFT);
    refresh(dlg, &d);
}

// The kind of the selected stop.
void tabs_kind(WINDOW dlg, TabDialog* d, int kind)
{
    check_kind(dlg, kind);
    TabStop s{};
    if (text_tab_get(d->tabs, d->selected, &s) != 0) return;
    s.kind = kind;
    if (s.kind == TAB_DECIMAL && s.decimal[0] == 0) s.decimal[0] = ',';
    text_tab_set(d->tabs, d->selected, s);
    refresh(dlg, d);
}

void tabs_control(WINDOW dlg, TabDialog& dd, EVENT* ev)
{
    TabDialog* d = &dd;
    if (d->filling) return;
    const int id = ev->v.ctl.id;
    if (id == TD_LIST) {
        d->selected = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, TD_LIST));
        refresh(dlg, d);
    } else if (id >= TD_RADIO_FIRST && id < TD_RADIO_FIRST + 4) {
        tabs_kind(dlg, d, KINDS[id - TD_RADIO_FIRST]);
    } else if (id == TD_POSITION && !ev->v.ctl.ci.v.edit.focus_change) {
        edit_position(dlg, d);
    } else if (id == TD_DECIMAL && !ev->v.ctl.ci.v.edit.focus_change) {
        edit_decimal(dlg, d);
    } else if (id == TD_NEW) {
        new_stop(dlg, d);
    } else if (id == TD_DELETE && d->selected >= 0) {
        arry_delete(d->tabs, d->selected, 1);
        d->selected = -1;
        refresh(dlg, d);
    } else if (id == TD_DELETE_ALL) {
        if (arry_count(d->tabs) > 0) arry_delete(d->tabs, 0, arry_count(d->tabs));
        d->selected = -1;
        refresh(dlg, d);
    }
}

constexpr DlgStages<TabDialog> TAB_STAGES{.place = TAB_DLG_RID, .create = tabs_create, .control = tabs_control};

}  // namespace

int text_tabs_dlg(DocContext* doc)
{
    if (!doc) return -10;
    DocObject* o = doc->current_object;
    if (!o || o->type != OBJ_TEXT) return -20;
    ObjTextTail& t = o->tail.text;
    if (!t.tabs) return -30;
    ArryHeader* backup = arry_clone(t.tabs);
    if (!backup) {
        sys_beep();
        return 0;
    }
    double factor = view_unit_factor(doc->unit);
    if (!(factor > 0)) factor = 1.0;
    TabDialog d{t.tabs, factor, -1, false};
    if (!dlg_run_modal(TAB_DLG_RID, dlg_stages_handler<TAB_STAGES>, reinterpret_cast<long>(&d))) {
        arry_destroy(t.tabs);
        t.tabs = backup;
        return 0;
    }
    arry_destroy(backup);
    text_tabs_sort(o);
    if (g_ruler && tedit_state(doc)) {
        g_ruler->selected = -1;
        tedit_tabs_changed(doc, o);
        redraw(doc);
    }
    return 0;
}
