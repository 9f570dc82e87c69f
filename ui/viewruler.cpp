// The rulers of a document window and their pointer markers (declared in
// ui/viewlayout.h).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/sysui.h"
#include "core/textfmt.h"
#include "ui/doccontext.h"
#include "document/view.h"
#include "core/viewframe.h"
#include "ui/viewlayout.h"

namespace {

constexpr long RULER_FONT_SIZE = 7;
constexpr const char* RULER_FONT_FAMILY = "courier";
// Ticks are at least this far apart, and at most that far.
constexpr double MIN_TICK_PIXELS = 5.0;
constexpr double MAX_TICK_PIXELS = 50.0;
// Labels need more than this many pixels from the previous one, and a
// blank of a digit's width between them: closer, two labels read as one
// number with the tick between them as its point ("545.547").
constexpr int LABEL_GAP = 20;
constexpr int LONG_TICK = 4, SHORT_TICK = 2;
// A tick ends this far from the ruler's inner edge.
constexpr int TICK_INSET = 3;

// Where the pointer markers were drawn last.
struct Markers {
    const DocContext* doc = nullptr;
    int h = -1, v = -1;
};
Markers g_markers;

// The tick in display units and the label multiplier.
struct Scale {
    double unit_factor;  // millimetres to display units
    double tick;         // display units between ticks
    double modulus;      // labels stand on multiples of it
    double multiplier;   // labels show value / multiplier
};

Scale ruler_scale(const DocContext* doc)
{
    Scale s{};
    s.unit_factor = view_unit_factor(doc->unit);
    s.modulus = view_unit_label_step(doc->unit);
    const double base = view_unit_ruler_tick(doc->unit);
    const double px_per_unit = doc->view.scale_x / s.unit_factor;
    double m = 1.0;
    while (base * m * px_per_unit < MIN_TICK_PIXELS && m < 1e8) m *= 10.0;
    while (base * m * px_per_unit > MAX_TICK_PIXELS && m > 1e-7) m /= 10.0;
    s.tick = base * m;
    s.multiplier = std::max(m, 1.0);
    while ((doc->page_height * s.unit_factor / s.modulus) / s.multiplier > 1000.0) s.multiplier *= 10.0;
    return s;
}

// The tick at or just before the origin as a tick number: the rulers are
// labelled wherever the view is, left of and below the page's zero too.
long first_tick(double origin, const Scale& s)
{
    return long(std::floor(origin * s.unit_factor / s.tick + 1e-9));
}

bool labelled(double value, const Scale& s, long n)
{
    return n % 2 == 0 && std::fmod(std::fabs(value), s.modulus) < s.tick;
}

// A label in the unit's number format: the options' text when it formats
// one number as the program's own does (textfmt), else the program's (one
// decimal for inches, none for the others).
void label_text(char* buf, size_t size, double value, const Scale& s, int unit)
{
    const bool known = unit >= UNIT_MM && unit <= UNIT_POINT;
    const char* own = app_options && known ? app_options->unit_format[unit] : nullptr;
    if (unit == UNIT_INCH)
        textfmt_format(buf, size, own, "%.1f", value / s.multiplier);
    else
        textfmt_format(buf, size, own, "%.0f", value / s.multiplier);
}

void line(WINDOW win, int h0, int v0, int h1, int v1)
{
    xvt_dwin_draw_set_pos(win, PNT{short(v0), short(h0)});
    xvt_dwin_draw_line(win, PNT{short(v1), short(h1)});
}

int text_width(WINDOW win, const char* text)
{
    return xvt_dwin_get_text_width(win, text, int(std::strlen(text)));
}

// The box with the label multiplier at the right end of the horizontal
// ruler; its left edge, or the client's right edge without one.
int draw_multiplier(WINDOW win, const RCT& ruler, const RCT& client, const Scale& s)
{
    if (s.multiplier == 1.0) return client.right;
    char text[32];
    std::snprintf(text, sizeof text, "x %.0f", s.multiplier);
    RCT box{short(ruler.top + 3), 0, short(ruler.bottom - 3), short(ruler.right - 3)};
    box.left = short(box.right - (text_width(win, text) + 12));
    view_draw_frame(win, box, 0, 1, 1, 0, 0);
    xvt_dwin_draw_text(win, box.left + 6, box.bottom - 2, text, -1);
    return box.left;
}

// Ticks a ruler draws at most (far more than any screen holds).
constexpr long MAX_TICKS = 100000;

void draw_horizontal(DocContext* doc, WINDOW win, const Scale& s)
{
    const ViewTransform& v = doc->view;
    const RCT& r = v.hruler_rect;
    view_draw_frame(win, r, 0, 0, 1, 0, 0);
    const int end = draw_multiplier(win, r, v.client_rect, s);
    const int limit = end - 3 - text_width(win, "000");
    const double limit_value = ((limit - v.client_rect.left) / v.scale_x + v.origin_x) * s.unit_factor;
    int previous = INT32_MIN / 2, previous_end = INT32_MIN / 2;
    const int blank = text_width(win, "0");
    const long first = first_tick(v.origin_x, s);
    for (long n = first; n < first + MAX_TICKS; ++n) {
        const double value = double(n) * s.tick;
        const double h = (value / s.unit_factor - v.origin_x) * v.scale_x + v.client_rect.left;
        if (value > limit_value + s.tick || h >= v.client_rect.right) break;
        const int ph = int(h);
        const int len = n % 2 == 0 ? LONG_TICK : SHORT_TICK;
        line(win, ph, r.bottom - TICK_INSET - len, ph, r.bottom - TICK_INSET);
        if (!labelled(value, s, n) || ph <= previous + LABEL_GAP || ph >= limit) continue;
        char text[48];
        label_text(text, sizeof text, value, s, doc->unit);
        const int w = text_width(win, text), x = ph - w / 2;
        if (x < previous_end + blank) continue;
        xvt_dwin_draw_text(win, x, r.bottom - 7, text, -1);
        previous = ph;
        previous_end = x + w;
    }
}

void draw_vertical(DocContext* doc, WINDOW win, const Scale& s)
{
    const ViewTransform& v = doc->view;
    const RCT& r = v.vruler_rect;
    view_draw_frame(win, r, 0, 0, 1, 0, 0);
    const int covered = v.client_rect.bottom - v.client_rect.top - 3;
    const double limit_value = (v.origin_y + covered / v.scale_y) * s.unit_factor;
    int previous = INT32_MAX / 2;
    const long first = first_tick(v.origin_y, s);
    for (long n = first; n < first + MAX_TICKS; ++n) {
        const double value = double(n) * s.tick;
        const double pv = v.client_rect.bottom - (value / s.unit_factor - v.origin_y) * v.scale_y;
        if (value > limit_value + s.tick || pv <= v.client_rect.top) break;
        const int iv = int(pv);
        const int len = n % 2 == 0 ? LONG_TICK : SHORT_TICK;
        line(win, r.right - TICK_INSET - len, iv, r.right - TICK_INSET, iv);
        if (!labelled(value, s, n) || iv >= previous - LABEL_GAP || value > limit_value) continue;
        char text[48];
        label_text(text, sizeof text, value, s, doc->unit);
        xvt_dwin_draw_text(win, r.left + 3, iv - 1, text, -1);
        previous = iv;
    }
}

// The square where the two rulers meet. Drawn after them: the first label
// of the top ruler, centred on the canvas's left edge, reaches into it.
void draw_corner(DocContext* doc, WINDOW win)
{
    const RCT corner = view_ruler_corner(doc);
    if (corner.right <= corner.left || corner.bottom <= corner.top) return;
    view_draw_frame(win, corner, 0, 0, 1, 0, 0);
}

// The markers at (h, v): a short line in each ruler, exclusive-or; none
// where the pointer lies beside the ruler.
void draw_markers(DocContext* doc, WINDOW win, int h, int v)
{
    const ViewTransform& t = doc->view;
    if (v >= t.vruler_rect.top && v < t.vruler_rect.bottom)
        line(win, t.vruler_rect.left + 2, v, t.vruler_rect.left + 12, v);
    if (h >= t.hruler_rect.left && h < t.hruler_rect.right)
        line(win, h, t.hruler_rect.top + 2, h, t.hruler_rect.top + 10);
}

}  // namespace

RCT view_ruler_corner(const DocContext* doc)
{
    const ViewTransform& v = doc->view;
    return RCT{v.hruler_rect.top, v.vruler_rect.left, v.vruler_rect.top, v.hruler_rect.left};
}

void view_draw_rulers(DocContext* doc)
{
    if (!doc || !doc->window || !(doc->view_flags & VIEW_RULERS)) return;
    if (!(doc->view.scale_x > 0.0) || !(doc->view.scale_y > 0.0)) return;
    WINDOW win = doc->window;
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    XVT_FNTID old_font = xvt_dwin_get_font(win);
    XVT_FNTID own_font = sys_look().font_7 ? nullptr : xvt_font_create_family(RULER_FONT_FAMILY, RULER_FONT_SIZE, 0);
    xvt_dwin_set_font(win, sys_look().font_7 ? sys_look().font_7 : own_font);
    xvt_dwin_set_fore_color(win, sys_look().text_3d ? sys_look().text_3d : COLOR_BLACK);
    xvt_dwin_set_back_color(win, sys_look().face_3d ? sys_look().face_3d : COLOR_BTNFACE);
    xvt_dwin_set_draw_mode(win, M_COPY);
    xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);

    const Scale s = ruler_scale(doc);
    draw_horizontal(doc, win, s);
    draw_vertical(doc, win, s);
    draw_corner(doc, win);

    if (old_font) {
        xvt_dwin_set_font(win, old_font);
        xvt_font_destroy(old_font);
    }
    if (own_font) xvt_font_destroy(own_font);
    xvt_dwin_set_draw_ctools(win, &saved);
    g_markers = Markers{doc, -1, -1};
    view_ruler_markers(doc, 0);
}

void view_ruler_markers(DocContext* doc, int16_t erase_only)
{
    if (!doc || !doc->window || !(doc->view_flags & VIEW_RULERS)) return;
    WINDOW win = doc->window;
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    xvt_dwin_set_std_cpen(win, STD_PEN_RUBBER);
    xvt_dwin_set_draw_mode(win, M_XOR);
    if (g_markers.doc == doc && g_markers.h >= 0) draw_markers(doc, win, g_markers.h, g_markers.v);
    g_markers = Markers{doc, -1, -1};
    if (!erase_only) {
        draw_markers(doc, win, doc->pointer_h, doc->pointer_v);
        g_markers = Markers{doc, doc->pointer_h, doc->pointer_v};
    }
    xvt_dwin_set_draw_ctools(win, &saved);
}
