// Draws the program's tool icons, cursors, panel icons and the panel icon
// strip as PNG files into the resource folders:
//   tools/tool_NNN.png     icons 121-210, 26 x 26
//   cursors/cursor_NNN.png cursors 128-156, 253, 254, 32 x 32
//   panel/panel_NNN.png    icons 300-407, 16 x 16
//   panel/strip600.png     bitmap 600: 15 x 15 cells in rows of ten, black
//   about/about1000.png    bitmap 1000: the about box's picture, 426 x 222
// Not part of the build: run `cmake --build B --target morvek_drawicons`
// and then `B/resources/morvek_drawicons resources` to draw them anew.
//
// `morvek_drawicons --desktop data/icons/hicolor` draws the desktop's icons
// of the programs (apps/morvek7, apps/morfconv) and of their documents
// (mimetypes/application-x-morvek7-document) into the hicolor theme's
// folders: PNG files of every size in k_desktop_sizes and a scalable SVG.
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

// A colour with its components from 0 to 1. A negative alpha is not a transparency but a mark for
// "do not draw", which paint() tests for the fill and the stroke separately.
struct Pal {
    double r, g, b, a;
};
// Passed as fill or stroke to leave that part out. Its colour components are never seen through
// paint(), which skips it; col() called directly with it would give opaque black.
const Pal NONE{0, 0, 0, -1};
const Pal INK{0.16, 0.17, 0.20, 1};
const Pal BLUE{0.11, 0.42, 0.80, 1};
const Pal LBLUE{0.80, 0.88, 0.97, 1};
const Pal RED{0.82, 0.20, 0.16, 1};
const Pal GREEN{0.16, 0.58, 0.26, 1};
const Pal ORANGE{0.93, 0.55, 0.06, 1};
const Pal YELLOW{0.99, 0.84, 0.26, 1};
const Pal GREY{0.55, 0.56, 0.60, 1};
const Pal LGREY{0.86, 0.86, 0.88, 1};
const Pal WHITE{1, 1, 1, 1};
const Pal PURPLE{0.52, 0.30, 0.74, 1};
const Pal BROWN{0.55, 0.36, 0.20, 1};

// The context that the drawing helpers below work on. The output functions create it, run a
// painter and destroy it, so a painter may only run between those two steps, and only one picture
// can be drawn at a time.
cairo_t* C = nullptr;
bool g_mono = false;  // the strip: light colours white, all others black

void col(Pal p)
{
    if (g_mono) {
        // The weighted brightness decides between black and white, and alpha plays no part. YELLOW
        // comes to about 0.82 and turns white; ORANGE comes to about 0.61, just under the limit,
        // and turns black. A changed palette colour can therefore flip its areas in the strip.
        double lum = 0.30 * p.r + 0.59 * p.g + 0.11 * p.b;
        double v = lum > 0.62 ? 1 : 0;
        cairo_set_source_rgb(C, v, v, v);
        return;
    }
    cairo_set_source_rgba(C, p.r, p.g, p.b, p.a < 0 ? 1 : p.a);
}

void paint(Pal fill, Pal stroke, double w)
{
    // The fill comes first, so the stroke, which is centred on the outline, covers the fill's edge
    // by half its width. The path is kept for the stroke only when there is one to follow.
    if (fill.a >= 0) {
        col(fill);
        if (stroke.a >= 0)
            cairo_fill_preserve(C);
        else
            cairo_fill(C);
    }
    if (stroke.a >= 0) {
        col(stroke);
        cairo_set_line_width(C, w);
        cairo_stroke(C);
    }
    // Clears the path even when neither part was drawn; otherwise the next shape would be added to
    // this one and painted with it.
    cairo_new_path(C);
}

void path(std::initializer_list<double> xy, bool close)
{
    // The list holds x, y pairs and needs at least one of them, as the first is read without a
    // test. Six numbers give one move and two lines; an odd number at the end is ignored. Nothing
    // is painted here, so a caller can add further outlines before it calls paint().
    auto it = xy.begin();
    cairo_move_to(C, it[0], it[1]);
    for (size_t i = 2; i + 1 < xy.size(); i += 2) cairo_line_to(C, it[i], it[i + 1]);
    if (close) cairo_close_path(C);
}

// Closed outline, so the last point need not repeat the first. The default stroke is a thin INK
// edge; pass NONE for a bare area.
void poly(std::initializer_list<double> xy, Pal fill, Pal stroke = INK, double w = 1)
{
    path(xy, true);
    paint(fill, stroke, w);
}

// Open outline with no fill: the ends get the context's line caps and no edge joins the last point
// to the first.
void lines(std::initializer_list<double> xy, Pal stroke = INK, double w = 1.5)
{
    path(xy, false);
    paint(NONE, stroke, w);
}

void line(double x1, double y1, double x2, double y2, Pal stroke = INK, double w = 1.5)
{
    cairo_move_to(C, x1, y1);
    cairo_line_to(C, x2, y2);
    paint(NONE, stroke, w);
}

void dashed(double x1, double y1, double x2, double y2, Pal stroke = INK, double w = 1, double d = 2)
{
    double dash[] = {d, d};
    // The dash pattern belongs to the context and not to the path, so it is set before the stroke
    // and switched off right after it. Without the reset each later outline in the same picture
    // would come out dashed.
    cairo_set_dash(C, dash, 2, 0);
    line(x1, y1, x2, y2, stroke, w);
    cairo_set_dash(C, nullptr, 0, 0);
}

void rect(double x, double y, double w, double h, Pal fill, Pal stroke = INK, double lw = 1)
{
    cairo_rectangle(C, x, y, w, h);
    paint(fill, stroke, lw);
}

void dashed_rect(double x, double y, double w, double h, Pal stroke = INK, double lw = 1)
{
    double dash[] = {2, 2};
    // The same on and off lengths of 2 go round all four sides in one stroke, so the pattern runs
    // on through the corners. The inside stays open because the fill is NONE.
    cairo_set_dash(C, dash, 2, 0);
    rect(x, y, w, h, NONE, stroke, lw);
    cairo_set_dash(C, nullptr, 0, 0);
}

void round_rect(double x, double y, double w, double h, double r, Pal fill, Pal stroke = INK, double lw = 1)
{
    // Four quarter circles in the order top right, bottom right, bottom left, top left; Cairo
    // joins the end of one arc to the start of the next with a straight line, which makes the
    // sides. The radius should be no more than half the shorter side, or the arcs run into each
    // other.
    cairo_new_sub_path(C);
    cairo_arc(C, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(C, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(C, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(C, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(C);
    paint(fill, stroke, lw);
}

void circle(double cx, double cy, double r, Pal fill, Pal stroke = INK, double w = 1)
{
    // Starts a fresh outline; without it Cairo would draw a line from a current point left behind
    // to the start of the arc.
    cairo_new_sub_path(C);
    cairo_arc(C, cx, cy, r, 0, 2 * M_PI);
    paint(fill, stroke, w);
}

void ellipse(double cx, double cy, double rx, double ry, Pal fill, Pal stroke = INK, double w = 1)
{
    // A unit circle is built under a scaled coordinate system, and the scaling is undone before
    // paint(). The path keeps its stretched shape, while the stroke gets the same width all round
    // instead of being stretched with it.
    cairo_save(C);
    cairo_translate(C, cx, cy);
    cairo_scale(C, rx, ry);
    cairo_new_sub_path(C);
    cairo_arc(C, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(C);
    paint(fill, stroke, w);
}

void arc(double cx, double cy, double r, double a1, double a2, Pal stroke = INK, double w = 1.5)
{
    cairo_new_sub_path(C);
    // Angles are in degrees, 0 pointing right and growing clockwise, since y runs downwards. So
    // 180 to 360 is the upper half, as the arch in icon 138 shows. An end angle below the start is
    // raised by full turns by Cairo.
    cairo_arc(C, cx, cy, r, a1 * M_PI / 180, a2 * M_PI / 180);
    paint(NONE, stroke, w);
}

void curve(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3, Pal stroke = INK,
           double w = 1.5)
{
    cairo_move_to(C, x0, y0);
    cairo_curve_to(C, x1, y1, x2, y2, x3, y3);
    paint(NONE, stroke, w);
}

// An arrow head at (x, y) pointing along the angle (degrees).
void head(double x, double y, double angle, double size, Pal fill = INK)
{
    // The two rear corners lie 0.5 radians, about 29 degrees, to each side of the axis. For a tip
    // at (10, 10), angle 0 and size 4 they are near (6.5, 11.9) and (6.5, 8.1). There is no
    // stroke, so the tip ends exactly at the given point.
    double a = angle * M_PI / 180, s = 0.5;
    poly({x, y, x - size * cos(a - s), y - size * sin(a - s), x - size * cos(a + s), y - size * sin(a + s)}, fill,
         NONE);
}

void arrow(double x1, double y1, double x2, double y2, Pal stroke = INK, double w = 1.5, double hs = 4,
           bool both = false)
{
    double ang = atan2(y2 - y1, x2 - x1) * 180 / M_PI;
    // The share of the length by which the shaft is cut back, so that its blunt end hides inside
    // the head. From (9, 13) to (23, 13) with head size 5 it is 3 / 14, and the shaft stops at x =
    // 20. The two points must differ, because their distance is the divisor.
    double k = hs * 0.6 / std::hypot(x2 - x1, y2 - y1);
    line(both ? x1 + (x2 - x1) * k : x1, both ? y1 + (y2 - y1) * k : y1, x2 - (x2 - x1) * k, y2 - (y2 - y1) * k, stroke,
         w);
    head(x2, y2, ang, hs, stroke);
    // The second head sits on the starting point and looks the opposite way, hence the half turn.
    if (both) head(x1, y1, ang + 180, hs, stroke);
}

// A curved arrow around (cx, cy) from a1 to a2 degrees (clockwise when a2 > a1).
void curved_arrow(double cx, double cy, double r, double a1, double a2, Pal stroke = INK, double w = 1.5, double hs = 4)
{
    cairo_new_sub_path(C);
    if (a2 > a1)
        cairo_arc(C, cx, cy, r, a1 * M_PI / 180, a2 * M_PI / 180);
    else
        cairo_arc_negative(C, cx, cy, r, a1 * M_PI / 180, a2 * M_PI / 180);
    paint(NONE, stroke, w);
    // The head sits at the end of the arc and points along its tangent, a quarter turn on in the
    // direction of travel. From 200 to 480 the arc sweeps 280 degrees and ends at 120, so the head
    // points to 210, up and to the left on the screen.
    double a = a2 * M_PI / 180;
    head(cx + r * cos(a), cy + r * sin(a), a2 + (a2 > a1 ? 90 : -90), hs, stroke);
}

void node(double x, double y, Pal fill = WHITE, double s = 3)
{
    // The position is the centre of the square, not its corner: node(13, 13) with size 4 covers 11
    // to 15 each way, plus half the outline.
    rect(x - s / 2, y - s / 2, s, s, fill, INK, 1);
}

void dot(double x, double y, double r = 1.5, Pal fill = INK)
{
    circle(x, y, r, fill, NONE);
}

void text(const char* t, double x, double y, double size, Pal p = INK, bool bold = true, bool italic = false,
          const char* face = "DejaVu Sans")
{
    cairo_select_font_face(C, face, italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(C, size);
    // The y given is the baseline, so letters stand above it and only descenders go below.
    cairo_move_to(C, x, y);
    col(p);
    cairo_show_text(C, t);
    // Showing text leaves a current point behind the last glyph; it is dropped so that the next
    // path begins clean.
    cairo_new_path(C);
}

// Text centred on x.
void ctext(const char* t, double x, double y, double size, Pal p = INK, bool bold = true)
{
    // The font is selected here as well as in text(), because the measurement depends on it. Face,
    // weight and size must be the same in both places or the text is centred by the width of
    // another font.
    cairo_select_font_face(C, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(C, size);
    cairo_text_extents_t e;
    cairo_text_extents(C, t, &e);
    // Centres by the advance, which includes the space around the glyphs, rather than by the inked
    // width. Only x is centred; y stays the baseline, so callers choose it by eye for the letter
    // height.
    text(t, x - e.x_advance / 2, y, size, p, bold);
}

void star(double cx, double cy, double r1, double r2, int n, Pal fill, Pal stroke = INK)
{
    // Corners alternate between the outer radius r1 and the inner radius r2, starting straight up.
    // With n = 5 there are ten corners 36 degrees apart, the even ones being the points.
    for (int i = 0; i < 2 * n; ++i) {
        double a = -M_PI / 2 + i * M_PI / n, r = i % 2 ? r2 : r1;
        if (i == 0)
            cairo_move_to(C, cx + r * cos(a), cy + r * sin(a));
        else
            cairo_line_to(C, cx + r * cos(a), cy + r * sin(a));
    }
    cairo_close_path(C);
    paint(fill, stroke, 1);
}

void polygon_n(double cx, double cy, double r, int n, Pal fill, Pal stroke = INK)
{
    // The first corner points straight up and the others follow clockwise at equal angles, for six
    // sides every 60 degrees. n must be at least 3 for an area to appear.
    for (int i = 0; i < n; ++i) {
        double a = -M_PI / 2 + i * 2 * M_PI / n;
        if (i == 0)
            cairo_move_to(C, cx + r * cos(a), cy + r * sin(a));
        else
            cairo_line_to(C, cx + r * cos(a), cy + r * sin(a));
    }
    cairo_close_path(C);
    paint(fill, stroke, 1);
}

void magnifier(double cx, double cy, double r, Pal lens = LBLUE)
{
    circle(cx, cy, r, lens, INK, 1.8);
    // The rim at 45 degrees lies at about 0.71 of the radius along each axis, so the handle starts
    // just outside it. With radius 6 it runs from 4.32 to 11.4 units off the centre, and its
    // thickness grows with the lens.
    double k = r * 0.72;
    line(cx + k, cy + k, cx + r * 1.9, cy + r * 1.9, INK, r * 0.55);
}

void page(double x, double y, double w, double h, Pal fill = WHITE)
{
    // The folded corner takes 30 percent of the shorter side: a page of 10 by 13 gets a fold of 3.
    // The outline leaves that corner out, and the extra lines draw the fold's two inner edges.
    double f = std::min(w, h) * 0.3;
    poly({x, y, x + w - f, y, x + w, y + f, x + w, y + h, x, y + h}, fill, INK, 1);
    lines({x + w - f, y, x + w - f, y + f, x + w, y + f}, INK, 1);
}

void picture(double x, double y, double w, double h)
{
    // The parts are placed as fractions of the frame, so the same scene fits the 22 by 18 tool
    // icon and the 13 by 11 panel icon. The hills begin one unit inside, to leave the frame's
    // stroke visible.
    rect(x, y, w, h, LBLUE, INK, 1);
    poly({x + 1, y + h - 1, x + w * 0.35, y + h * 0.45, x + w * 0.6, y + h * 0.75, x + w * 0.75, y + h * 0.55,
          x + w - 1, y + h - 1},
         GREEN, NONE);
    circle(x + w * 0.72, y + h * 0.3, std::min(w, h) * 0.12, YELLOW, NONE);
}

void pointer(double x, double y, double s)
{
    // The tip is exactly at (x, y) and the shape extends 12 units right and 20 down, times s. Only
    // the coordinates scale; the outline stays 1.2 wide.
    poly({x, y, x, y + 17 * s, x + 4 * s, y + 13 * s, x + 7 * s, y + 20 * s, x + 10 * s, y + 19 * s, x + 7 * s,
          y + 12 * s, x + 12 * s, y + 12 * s},
         WHITE, INK, 1.2);
}

// Text lines aligned left (0), centred (1), right (2) or justified (3).
void text_lines(double x, double y, double w, int align, int n = 4, double pitch = 4, double lw = 2)
{
    // Relative line lengths, used in turn and repeated after five, so that the ragged edge shows;
    // justified text ignores them and takes the full width.
    const double part[] = {1.0, 0.65, 0.85, 0.5, 0.9};
    for (int i = 0; i < n; ++i) {
        double len = align == 3 ? w : w * part[i % 5];
        // With width 18 the second line is 11.7 long. It starts at x when left aligned, at x +
        // 3.15 when centred and at x + 6.3 when right aligned, where it ends flush at x + 18.
        double x0 = align == 0 || align == 3 ? x : align == 1 ? x + (w - len) / 2 : x + w - len;
        line(x0, y + i * pitch, x0 + len, y + i * pitch, INK, lw);
    }
}

// Two boxes aligned by a bar: edge 0 left, 1 h centre, 2 right, 3 top, 4 v centre, 5 bottom.
void align_boxes(int edge)
{
    // Edges 0 to 2 place the boxes by x against an upright bar, edges 3 to 5 by y against a level
    // one, and the remainder picks near side, middle or far side. Edge 4 gives e = 1 and a bar at
    // y = 13, with the boxes at 6 to 20 and 9 to 17.
    bool horizontal = edge < 3;
    int e = edge % 3;
    if (horizontal) {
        double bx = e == 0 ? 5 : e == 1 ? 13 : 21;
        double w1 = 14, w2 = 8;
        double x1 = e == 0 ? bx : e == 1 ? bx - w1 / 2 : bx - w1;
        double x2 = e == 0 ? bx : e == 1 ? bx - w2 / 2 : bx - w2;
        rect(x1, 6, w1, 5, LBLUE, INK);
        rect(x2, 15, w2, 5, ORANGE, INK);
        line(bx, 3, bx, 23, RED, 1.5);
    } else {
        double by = e == 0 ? 5 : e == 1 ? 13 : 21;
        double h1 = 14, h2 = 8;
        double y1 = e == 0 ? by : e == 1 ? by - h1 / 2 : by - h1;
        double y2 = e == 0 ? by : e == 1 ? by - h2 / 2 : by - h2;
        rect(6, y1, 5, h1, LBLUE, INK);
        rect(15, y2, 5, h2, ORANGE, INK);
        line(3, by, 23, by, RED, 1.5);
    }
}

void letter_r(double cx, double cy, double sx, double sy)
{
    // A scale of -1 mirrors the letter about the point (cx, cy), because that point has been moved
    // to the origin first. The text is centred on x = 0, so the mirrored letter stays in the same
    // place. The saved state undoes both steps for whatever is drawn next.
    cairo_save(C);
    cairo_translate(C, cx, cy);
    cairo_scale(C, sx, sy);
    ctext("R", 0, 6, 17, BLUE);
    cairo_restore(C);
}

void tablet(bool on)
{
    // Both states share one outline and differ only in colour, so the two icons line up exactly
    // when one replaces the other.
    round_rect(3, 6, 20, 15, 2, on ? LBLUE : LGREY, INK);
    rect(6, 9, 14, 9, WHITE, GREY);
    circle(19, 19, 2.2, on ? GREEN : GREY, INK);
    line(12, 3, 12, 9, INK, 1.2);
}

void loop_shape(double cx, double cy, double s, Pal fill = LBLUE)
{
    // Three Bezier pieces make a lopsided closed blob about the centre. Multiplying the
    // coordinates by s, instead of scaling the context, keeps the outline at 1.2 for every size.
    cairo_move_to(C, cx - 8 * s, cy);
    cairo_curve_to(C, cx - 8 * s, cy - 7 * s, cx + 2 * s, cy - 9 * s, cx + 7 * s, cy - 4 * s);
    cairo_curve_to(C, cx + 11 * s, cy, cx + 4 * s, cy + 8 * s, cx - 2 * s, cy + 7 * s);
    cairo_curve_to(C, cx - 6 * s, cy + 6 * s, cx - 8 * s, cy + 4 * s, cx - 8 * s, cy);
    cairo_close_path(C);
    paint(fill, INK, 1.2);
}

void gear(double cx, double cy, double r)
{
    // A star of eight points whose inner radius is three quarters of the outer one reads as teeth;
    // the white disc on top is the hole.
    star(cx, cy, r, r * 0.75, 8, GREY, INK);
    circle(cx, cy, r * 0.35, WHITE, INK);
}

void padlock(double x, double y, bool open)
{
    // The closed shackle is a full upper half circle that meets the body on both sides. The open
    // one stops at 300 degrees, so its right end hangs free above the body.
    if (open)
        arc(x + 4, y + 4, 3, 180, 300, INK, 1.5);
    else
        arc(x + 4, y + 4, 3, 180, 360, INK, 1.5);
    rect(x, y + 4, 8, 7, YELLOW, INK);
}

// ---------------------------------------------------------------- tool icons (26 x 26)

using Painter = std::function<void()>;

std::map<int, Painter> tool_icons()
{
    // The key is both the icon's number and the number in its file name, and crosshair_with()
    // looks icons up by it. The painters capture nothing and read the context when they are
    // called, so building the map draws nothing and needs no context.
    std::map<int, Painter> m;
    m[121] = [] { pointer(7, 3, 1); };
    m[122] = [] { magnifier(10.5, 10.5, 6); };
    // An empty painter is still an entry: the output loop writes a fully transparent picture for
    // it, so the number has a file.
    m[123] = [] {};
    m[124] = [] {
        rect(4, 4, 11, 18, LGREY, INK);
        arrow(9, 13, 23, 13, GREEN, 2, 5);
    };
    m[125] = [] {
        curve(3, 21, 7, 4, 15, 24, 23, 6, BLUE, 1.8);
        node(3, 21);
        node(23, 6);
        node(13, 14, BLUE);
        line(9, 10, 17, 18, GREY, 0.8);
    };
    m[126] = [] {
        rect(3, 11, 11, 11, LBLUE, INK);
        circle(16.5, 9, 6, YELLOW, INK);
    };
    m[127] = [] {
        // The ruler is drawn lying flat about the origin and then turned as a whole by 45 degrees
        // anticlockwise, which keeps the marks square to its edge.
        cairo_save(C);
        cairo_translate(C, 13, 13);
        cairo_rotate(C, -M_PI / 4);
        rect(-11, -4, 22, 8, YELLOW, INK);
        // The marks stand at -8, -5, -2, 1, 4 and 7. Odd positions end at -1 and even ones at 0,
        // so short and long marks alternate; the remainder of a negative odd number is -1, which
        // still counts as true.
        for (int i = -8; i <= 8; i += 3) line(i, -4, i, i % 2 ? -1 : 0, INK, 0.9);
        cairo_restore(C);
    };
    m[128] = [] {
        dashed_rect(5, 5, 16, 16, BLUE, 1.2);
        for (double x : {5.0, 21.0})
            for (double y : {5.0, 21.0}) node(x, y, BLUE);
    };
    m[129] = [] {
        curved_arrow(13, 13, 8, 200, 480, BLUE, 2, 5);
        dot(13, 13, 2, INK);
    };
    m[130] = [] {
        // The triangles mirror each other about the dashed axis at x = 13: 3 pairs with 23 and 11
        // with 15. Keep such pairs adding up to 26 when moving a corner.
        poly({3, 21, 11, 5, 11, 21}, BLUE, INK);
        poly({23, 21, 15, 5, 15, 21}, WHITE, INK);
        dashed(13, 2, 13, 24, RED, 1.2);
    };
    m[131] = [] {
        circle(12, 14, 7, LBLUE, INK);
        dashed(3, 23, 23, 3, RED, 1.5);
        node(3, 23);
        node(23, 3);
    };
    m[132] = [] {
        dashed(5, 5, 21, 5, GREY, 1);
        dashed(5, 5, 5, 21, GREY, 1);
        // Written with Cairo calls because the outline mixes straight and curved pieces, which
        // path() cannot do. It must end in paint(), which also clears the path.
        cairo_move_to(C, 5, 22);
        cairo_line_to(C, 5, 14);
        cairo_curve_to(C, 5, 9, 9, 5, 14, 5);
        cairo_line_to(C, 22, 5);
        paint(NONE, BLUE, 2);
    };
    m[133] = [] {
        curve(3, 20, 8, 6, 16, 6, 23, 18, INK, 1.2);
        node(3, 20, BLUE);
        node(13, 9.5, BLUE);
        node(23, 18, BLUE);
        line(8, 15, 18, 25, RED, 2);
        line(18, 15, 8, 25, RED, 2);
    };
    m[134] = [] {
        curve(3, 20, 8, 6, 16, 6, 23, 18, INK, 1.2);
        node(13, 9.5, WHITE);
        line(17, 20, 25, 20, GREEN, 2.2);
        line(21, 16, 21, 24, GREEN, 2.2);
    };
    m[135] = [] {
        curve(3, 20, 8, 6, 16, 6, 23, 18, INK, 1.2);
        node(13, 9.5, WHITE);
        line(16, 21, 25, 21, RED, 2.2);
    };
    m[136] = [] {
        node(13, 13, BLUE, 4);
        arrow(13, 10, 13, 2, INK, 1.2, 3.5);
        arrow(13, 16, 13, 24, INK, 1.2, 3.5);
        arrow(10, 13, 2, 13, INK, 1.2, 3.5);
        arrow(16, 13, 24, 13, INK, 1.2, 3.5);
    };
    m[137] = [] {
        lines({3, 21, 13, 5, 23, 21}, INK, 1.5);
        node(13, 5, BLUE, 4);
    };
    m[138] = [] {
        arc(13, 20, 10, 180, 360, INK, 1.5);
        poly({13, 7.5, 15.5, 10, 13, 12.5, 10.5, 10}, BLUE, INK);
    };
    m[139] = [] {
        // The curve's middle is an eighth of the ends plus three eighths of each control point:
        // (20 + 24 + 24 + 20) / 8 = 11 in y and 13 in x. The node and its handle line are placed
        // on that point, so a change of the curve has to move them too.
        curve(3, 20, 7, 8, 19, 8, 23, 20, INK, 1.5);
        line(5, 11, 21, 11, GREY, 1);
        dot(5, 11, 1.8, BLUE);
        dot(21, 11, 1.8, BLUE);
        node(13, 11, WHITE, 4);
    };
    m[140] = [] {
        ellipse(13, 13, 9, 7, LBLUE, INK, 1.5);
        circle(13, 6, 2.2, BLUE, INK);
        circle(22, 13, 2.2, WHITE, INK);
    };
    m[141] = [] {
        // The halfway point of this curve is (13, 13), from (20 + 3 * 2 + 3 * 24 + 6) / 8 in y,
        // and the circle is set there.
        curve(3, 20, 9, 2, 17, 24, 23, 6, INK, 1.5);
        circle(13, 13, 2.4, BLUE, INK);
    };
    m[142] = [] {
        curve(3, 18, 8, 8, 18, 8, 23, 18, INK, 1.5);
        line(6, 9, 20, 9, GREY, 1);
        circle(13, 9, 2.4, GREEN, INK);
    };
    m[143] = [] {
        lines({3, 20, 13, 8, 16, 22}, INK, 1.5);
        lines({13, 8, 23, 14}, INK, 1.5);
        poly({13, 5, 16, 8, 13, 11, 10, 8}, ORANGE, INK);
    };
    m[144] = [] {
        arrow(4, 9, 22, 9, BLUE, 1.6, 4);
        arrow(22, 17, 4, 17, ORANGE, 1.6, 4);
    };
    m[145] = [] {
        line(3, 13, 11, 13, INK, 1.5);
        line(15, 13, 23, 13, INK, 1.5);
        node(11, 13, BLUE);
        node(15, 13, BLUE);
        arc(13, 13, 5, 200, 340, GREEN, 1.4);
    };
    m[146] = [] {
        line(3, 13, 10, 13, INK, 1.5);
        line(16, 13, 23, 13, INK, 1.5);
        node(10, 13, WHITE);
        node(16, 13, WHITE);
        line(13, 6, 13, 20, RED, 1.2);
    };
    m[147] = [] {
        loop_shape(12, 15, 0.9);
        line(5, 15, 5, 3, INK, 1.2);
        poly({5, 3, 12, 5, 5, 8}, RED, INK);
        node(5, 15, BLUE);
    };
    m[148] = [] {
        lines({4, 20, 4, 6, 22, 6, 22, 20}, INK, 1.5);
        dashed(4, 20, 22, 20, GREEN, 1.5);
        arrow(8, 20, 18, 20, GREEN, 1.2, 3);
    };
    m[149] = [] {
        lines({4, 20, 4, 6, 22, 6, 22, 20}, INK, 1.5);
        line(7, 20, 19, 20, RED, 1.2);
        line(11, 17, 15, 23, RED, 1.2);
    };
    m[150] = [] {
        curve(3, 19, 8, 5, 18, 5, 23, 19, BLUE, 1.6);
        // The middle node goes to y = 8.5, which is where the curve passes x = 13: (19 + 15 + 15 +
        // 19) / 8. The outer two sit on its ends. Comparing doubles for equality works here, as
        // 13.0 comes straight from the list.
        for (double x : {3.0, 13.0, 23.0}) node(x, x == 13 ? 8.5 : 19);
        line(6, 23, 20, 23, GREY, 1);
    };
    m[151] = [] { tablet(false); };
    m[152] = [] { tablet(true); };
    m[153] = [] {
        loop_shape(13, 13, 1.0);
        for (double x : {5.0, 21.0})
            for (double y : {5.0, 21.0}) node(x, y, BLUE);
    };
    m[154] = [] {
        loop_shape(10, 11, 0.7);
        loop_shape(16, 16, 0.7, ORANGE);
        dashed_rect(2, 3, 22, 21, BLUE, 1);
    };
    m[155] = [] {
        circle(13, 13, 9, WHITE, INK, 1.5);
        // Half a disc: from the top point the arc runs down the right side to the bottom, and
        // closing the path adds the straight diameter.
        cairo_move_to(C, 13, 4);
        cairo_arc(C, 13, 13, 9, -M_PI / 2, M_PI / 2);
        cairo_close_path(C);
        paint(BLUE, NONE, 1);
    };
    m[156] = [] {
        rect(3, 4, 10, 10, RED, INK);
        rect(13, 8, 10, 10, GREEN, INK);
        rect(7, 13, 10, 10, BLUE, INK);
    };
    m[157] = [] {
        round_rect(2, 6, 22, 15, 3, WHITE, INK, 2);
        dashed_rect(5, 9, 16, 9, GREY, 1);
    };
    m[158] = [] {
        text("A", 2, 21, 20, INK, true, false, "DejaVu Serif");
        line(21, 5, 21, 22, BLUE, 1.5);
        line(19, 5, 23, 5, BLUE, 1.2);
        line(19, 22, 23, 22, BLUE, 1.2);
    };
    m[159] = [] { star(13, 13.5, 11, 4.5, 5, ORANGE, INK); };
    m[160] = [] { picture(2, 4, 22, 18); };
    m[161] = [] {
        poly({4, 21, 10, 5, 22, 5, 16, 21}, LBLUE, INK, 1.2);
        arrow(11, 13, 19, 13, BLUE, 1.2, 3);
    };
    m[162] = [] {
        cairo_move_to(C, 3, 9);
        cairo_curve_to(C, 9, 2, 17, 2, 23, 9);
        cairo_line_to(C, 23, 22);
        cairo_curve_to(C, 17, 18, 9, 18, 3, 22);
        cairo_close_path(C);
        paint(LBLUE, INK, 1.2);
        curve(9, 5, 10, 10, 10, 14, 9, 19.5, BLUE, 1);
        curve(17, 5, 16, 10, 16, 14, 17, 19.5, BLUE, 1);
    };
    m[163] = [] {
        poly({8, 5, 18, 5, 24, 21, 2, 21}, LBLUE, INK, 1.2);
        for (double x : {8.0, 18.0}) node(x, 5, BLUE);
        for (double x : {2.0, 24.0}) node(x, 21, BLUE);
    };
    m[164] = [] {
        // The three boxes differ in width, 14, 8 and 18, but each has its middle at x = 13, where
        // the red line stands.
        rect(6, 4, 14, 5, LBLUE, INK);
        rect(9, 11, 8, 5, ORANGE, INK);
        rect(4, 18, 18, 5, LBLUE, INK);
        line(13, 2, 13, 25, RED, 1.2);
    };
    m[165] = [] {
        for (double x : {3.0, 11.0, 19.0}) rect(x, 8, 5, 10, LBLUE, INK);
        // Each arrow spans a gap of 3 units between two boxes. Heads of size 2.5 cut the shaft
        // back by 1.5 at both ends, so the shaft shrinks to the point x = 9.5 and practically only
        // the heads show.
        arrow(8, 21, 11, 21, RED, 1, 2.5, true);
        arrow(16, 21, 19, 21, RED, 1, 2.5, true);
    };
    m[166] = [] {
        line(4, 5, 4, 21, INK, 1);
        line(22, 5, 22, 21, INK, 1);
        arrow(4, 14, 22, 14, BLUE, 1.4, 4, true);
        ctext("10", 13, 11, 7, INK);
    };
    m[167] = [] {
        line(5, 4, 21, 4, INK, 1);
        line(5, 22, 21, 22, INK, 1);
        arrow(13, 4, 13, 22, BLUE, 1.4, 4, true);
    };
    m[168] = [] {
        cairo_save(C);
        cairo_translate(C, 13, 13);
        cairo_rotate(C, -M_PI / 4);
        rect(-9, -5, 9, 10, WHITE, INK, 1.2);
        rect(0, -5, 9, 10, RED, INK, 1.2);
        cairo_restore(C);
        line(4, 23, 22, 23, GREY, 1);
    };
    m[169] = [] {
        rect(2, 7, 22, 12, WHITE, INK);
        text("123", 4, 17, 9, BLUE);
    };
    m[170] = [] {
        lines({5, 22, 5, 5, 22, 5}, INK, 1.5);
        node(5, 5, BLUE, 4);
        arc(5, 5, 8, 0, 90, RED, 1.2);
    };
    m[171] = [] {
        lines({5, 22, 5, 5, 22, 5}, INK, 1.5);
        node(5, 5, WHITE, 4);
        dashed(11, 5, 5, 11, GREY, 1.2);
    };
    m[172] = [] {
        node(6, 13, WHITE, 5);
        circle(13, 13, 2.8, WHITE, INK);
        poly({20, 10, 23, 13, 20, 16, 17, 13}, WHITE, INK);
    };
    m[173] = [] {
        node(6, 13, BLUE, 5);
        circle(13, 13, 2.8, GREEN, INK);
        poly({20, 10, 23, 13, 20, 16, 17, 13}, ORANGE, INK);
    };
    m[174] = [] {
        loop_shape(9, 10, 0.6);
        loop_shape(17, 17, 0.6, ORANGE);
        ctext("1", 8, 13, 7);
        ctext("2", 16.5, 20, 7);
    };
    m[175] = [] {
        loop_shape(13, 14, 1.0);
        arrow(3, 5, 7, 11, RED, 1.4, 3.5);
    };
    m[176] = [] {
        lines({3, 20, 8, 8, 13, 18, 18, 6, 23, 16}, GREY, 1);
        curve(3, 20, 9, 4, 17, 22, 23, 8, BLUE, 1.8);
    };
    m[177] = [] {
        rect(7, 7, 12, 12, LBLUE, INK);
        arrow(2, 2, 7, 7, RED, 1.2, 3);
        arrow(24, 24, 19, 19, RED, 1.2, 3);
    };
    m[178] = [] {
        text_lines(3, 6, 14, 3, 3, 7, 2);
        arrow(22, 9, 22, 4, BLUE, 1.3, 3);
        arrow(22, 15, 22, 20, BLUE, 1.3, 3);
    };
    m[179] = [] {
        text("x", 3, 17, 15, INK, true);
        text("2", 15, 23, 9, BLUE, true);
    };
    m[180] = [] {
        text("x", 3, 21, 15, INK, true);
        text("2", 15, 11, 9, BLUE, true);
    };
    m[181] = [] {
        text_lines(4, 6, 18, 0, 4, 4.5, 2);
        arrow(24, 15, 20, 15, BLUE, 1, 2.5);
    };
    m[182] = [] { text_lines(4, 6, 18, 0, 4, 4.5, 2); };
    m[183] = [] { text_lines(4, 6, 18, 1, 4, 4.5, 2); };
    m[184] = [] { text_lines(4, 6, 18, 2, 4, 4.5, 2); };
    m[185] = [] { align_boxes(0); };
    m[186] = [] { align_boxes(1); };
    m[187] = [] { align_boxes(2); };
    m[188] = [] { align_boxes(3); };
    m[189] = [] { align_boxes(4); };
    m[190] = [] { align_boxes(5); };
    m[191] = [] {
        cairo_new_sub_path(C);
        // A ring segment: the outer arc runs from 225 to 315 degrees, the inner one back the other
        // way. The reversal matters, since Cairo joins the arcs' ends by lines; two arcs in the
        // same direction would cross over. The crowns lie at y = 5 and y = 14.
        cairo_arc(C, 13, 24, 19, M_PI * 1.25, M_PI * 1.75);
        cairo_arc_negative(C, 13, 24, 10, M_PI * 1.75, M_PI * 1.25);
        cairo_close_path(C);
        paint(LBLUE, INK, 1.2);
    };
    m[192] = [] {
        poly({4, 6, 20, 3, 23, 21, 6, 18}, LBLUE, INK, 1.2);
        // The corners are listed a second time for the nodes, so both lists have to change
        // together.
        for (auto [x, y] : std::vector<std::pair<double, double>>{{4, 6}, {20, 3}, {23, 21}, {6, 18}}) node(x, y, BLUE);
    };
    m[193] = [] {
        poly({9, 6, 17, 6, 23, 21, 3, 21}, LBLUE, INK, 1.2);
        dashed(13, 6, 13, 21, GREY, 1);
        node(9, 6, BLUE);
        node(17, 6, BLUE);
    };
    m[194] = [] {
        magnifier(12, 11, 6);
        curved_arrow(12, 11, 3, 30, 300, BLUE, 1.2, 2.5);
    };
    m[195] = [] {
        rect(7, 8, 6, 6, ORANGE, INK);
        circle(17, 15, 3.5, LBLUE, INK);
        dashed_rect(3, 4, 20, 17, BLUE, 1.2);
    };
    m[196] = [] {
        page(4, 2, 15, 20);
        magnifier(15, 15, 4.5);
    };
    m[197] = [] { letter_r(13, 13, 1, 1); };
    m[198] = [] {
        letter_r(13, 13, -1, 1);
        dashed(13, 2, 13, 24, GREY, 0.8);
    };
    m[199] = [] {
        letter_r(13, 13, 1, -1);
        dashed(2, 13, 24, 13, GREY, 0.8);
    };
    m[200] = [] { letter_r(13, 13, -1, -1); };
    m[201] = [] {
        rect(3, 3, 20, 20, WHITE, INK);
        rect(9, 9, 8, 8, ORANGE, INK);
        dashed_rect(9, 9, 8, 8, BLUE, 1.2);
        arrow(5, 5, 8.5, 8.5, BLUE, 1, 2.5);
        arrow(21, 21, 17.5, 17.5, BLUE, 1, 2.5);
    };
    m[202] = [] {
        rect(3, 3, 20, 20, WHITE, INK);
        dashed_rect(6, 6, 14, 14, BLUE, 1.2);
        curved_arrow(13, 13, 4, 30, 300, GREEN, 1.4, 3);
    };
    m[203] = [] {
        page(10, 3, 13, 19);
        arrow(1, 13, 14, 13, GREEN, 2, 5);
    };
    m[204] = [] {
        page(3, 3, 13, 19);
        arrow(11, 13, 25, 13, BLUE, 2, 5);
    };
    m[205] = [] { text_lines(4, 6, 18, 3, 4, 4.5, 2); };
    m[206] = [] {
        line(3, 22, 23, 22, INK, 1);
        line(3, 22, 14, 6, INK, 1);
        // Both arrows start at -30 degrees on the same circle about the corner. The first ends at
        // a larger angle and turns clockwise, the second at a smaller one and turns anticlockwise,
        // so they point away from each other.
        curved_arrow(3, 22, 14, -30, -3, BLUE, 1.4, 3.5);
        curved_arrow(3, 22, 14, -30, -53, BLUE, 1.4, 3.5);
    };
    m[207] = [] {
        cairo_move_to(C, 4, 8);
        cairo_line_to(C, 10, 8);
        // The end angle 0 is below the start, so Cairo adds a full turn and the arc passes over
        // the top, making a knob. The vertical offset between the line at y = 8 and the arc's
        // centre at y = 7 is closed by a short line on each side.
        cairo_arc(C, 13, 7, 3, M_PI, 0);
        cairo_line_to(C, 22, 8);
        cairo_line_to(C, 22, 14);
        // The second knob is the right half of a circle about (21, 17) and reaches x = 24; Cairo's
        // joining lines connect it to the right edge.
        cairo_arc(C, 21, 17, 3, -M_PI / 2, M_PI / 2);
        cairo_line_to(C, 22, 23);
        cairo_line_to(C, 4, 23);
        cairo_close_path(C);
        paint(GREEN, INK, 1.2);
    };
    m[208] = [] {
        ctext("Ab", 11, 19, 12, INK, true);
        line(22, 6, 22, 21, BLUE, 1.5);
    };
    m[209] = [] {
        text("ab", 2, 18, 12, INK, false);
        line(19, 5, 19, 21, BLUE, 1.6);
        line(17, 5, 21, 5, BLUE, 1.2);
        line(17, 21, 21, 21, BLUE, 1.2);
    };
    m[210] = [] {
        ctext("A", 13, 19, 14, INK, true);
        dashed_rect(4, 4, 18, 18, BLUE, 1);
        for (double x : {4.0, 22.0})
            for (double y : {4.0, 22.0}) node(x, y, BLUE, 3);
    };
    return m;
}

// ---------------------------------------------------------------- panel icons (16 x 16, by image number)

std::map<int, Painter> panel_icons()
{
    // Keyed by image number from 0, which the output adds to 300 for the file name and
    // draw_strip() uses as the cell number. Each painter therefore has to work twice: in colour on
    // 16 units, and in plain black and white in the strip.
    std::map<int, Painter> m;
    // Wraps a painter written on the 26-unit grid of the tool icons so that it fits the 16-unit
    // one. Factor and painter are captured by value because the wrapper runs long after this call.
    // Line widths shrink as well: 1.6 comes out as about 0.98, which is why these icons use
    // heavier strokes.
    auto s = [](double k, Painter p) {
        return [k, p] {
            cairo_save(C);
            cairo_scale(C, k, k);
            p();
            cairo_restore(C);
        };
    };
    const double k = 16.0 / 26.0;
    m[0] = [] { round_rect(1.5, 3.5, 13, 9, 2, WHITE, INK, 1.2); };
    m[1] = [] { text("T", 3, 14, 14, INK, true, false, "DejaVu Serif"); };
    m[2] = [] { star(8, 8.5, 7, 3, 5, ORANGE, INK); };
    m[3] = [] {
        curve(1.5, 13, 4, 2, 10, 15, 14.5, 3, BLUE, 1.4);
        node(1.5, 13, WHITE, 2.5);
        node(14.5, 3, WHITE, 2.5);
    };
    m[4] = [] { picture(1.5, 2.5, 13, 11); };
    m[5] = [] {
        page(3, 1.5, 10, 13);
        text_lines(5, 7, 6, 0, 3, 2.5, 1);
    };
    m[6] = [] {
        rect(2, 2, 7, 7, LBLUE, INK);
        rect(7, 7, 7, 7, ORANGE, INK);
        dashed_rect(0.5, 0.5, 15, 15, GREY, 1);
    };
    m[7] = [] {
        line(8, 1, 8, 15, INK, 1);
        line(1, 8, 15, 8, INK, 1);
        circle(8, 8, 3, NONE, RED, 1.4);
    };
    m[8] = [] {
        dashed_rect(4, 4, 10, 10, GREY, 1);
        arrow(4, 2, 14, 2, BLUE, 1, 3, true);
        arrow(2, 4, 2, 14, BLUE, 1, 3, true);
    };
    m[9] = [] { curved_arrow(8, 8, 5.5, 200, 470, BLUE, 1.5, 3.5); };
    m[10] = [] { poly({2, 14, 6, 2, 14, 2, 10, 14}, LBLUE, INK); };
    m[11] = s(k, [] {
        arrow(13, 10, 13, 2, INK, 1.6, 4.5);
        arrow(13, 16, 13, 24, INK, 1.6, 4.5);
        arrow(10, 13, 2, 13, INK, 1.6, 4.5);
        arrow(16, 13, 24, 13, INK, 1.6, 4.5);
    });
    m[12] = [] {
        arc(8, 12, 6.5, 190, 350, INK, 1.4);
        dot(8, 12, 1.8, RED);
    };
    m[13] = [] {
        arc(8, 12, 6.5, 190, 350, INK, 1.4);
        line(8, 12, 13, 8, RED, 1.2);
        dot(8, 12, 1.2, INK);
    };
    m[14] = [] { poly({5, 3, 11, 3, 15, 13, 1, 13}, LBLUE, INK); };
    m[15] = [] {
        rect(1.5, 1.5, 13, 13, WHITE, INK);
        dashed(4.5, 2, 4.5, 14, BLUE, 1, 1.5);
        dashed(11.5, 2, 11.5, 14, BLUE, 1, 1.5);
    };
    m[16] = [] {
        rect(1.5, 1.5, 13, 13, WHITE, INK);
        dashed(2, 4.5, 14, 4.5, BLUE, 1, 1.5);
        dashed(2, 11.5, 14, 11.5, BLUE, 1, 1.5);
    };
    m[17] = [] {
        text("A", 0.5, 13, 11, INK, true);
        text("b", 8.5, 13, 11, RED, true);
    };
    m[18] = [] {
        ellipse(8, 8, 7, 5.5, LBLUE, INK);
        ctext("A", 8, 11.5, 8, INK);
    };
    m[19] = [] {
        curve(1, 13, 4, 4, 12, 4, 15, 13, GREY, 1);
        text("a", 2.5, 9.5, 6, INK);
        text("b", 9, 9.5, 6, INK);
    };
    // 20-25: the input point kinds 1 to 6 (move, line, arc, closed curve, curve, close).
    m[20] = [] {
        arrow(2, 13, 10, 5, GREY, 1, 3);
        node(12, 4, BLUE, 4);
    };
    m[21] = [] {
        lines({1.5, 14, 8, 3, 14.5, 14}, INK, 1.3);
        node(8, 3, BLUE, 3.5);
    };
    m[22] = [] {
        // The upper half circle has its crown at y = 6.5, and the diamond's lower part lies across
        // it, with its centre at (8, 6.5).
        arc(8, 13, 6.5, 180, 360, INK, 1.3);
        poly({8, 4, 10, 6.5, 8, 9, 6, 6.5}, BLUE, INK);
    };
    m[23] = [] {
        ellipse(8, 8, 6.5, 5, LBLUE, INK, 1.2);
        circle(8, 3, 1.8, BLUE, INK);
    };
    m[24] = [] {
        curve(1, 13, 5, 0, 11, 16, 15, 3, INK, 1.3);
        circle(8, 8, 2, BLUE, INK);
    };
    m[25] = [] {
        lines({3, 13, 3, 3, 13, 3, 13, 13}, INK, 1.3);
        dashed(3, 13, 13, 13, GREEN, 1.3, 1.5);
    };
    m[26] = [] {
        lines({3, 14, 3, 3, 14, 3}, INK, 1.4);
        node(3, 3, BLUE, 3.5);
    };
    m[27] = s(k, [] {
        cairo_save(C);
        cairo_translate(C, 13, 13);
        cairo_rotate(C, -M_PI / 4);
        rect(-11, -4.5, 22, 9, YELLOW, INK, 1.4);
        // With a step of 4 from -8 the marks fall at -8, -4, 0, 4 and 8, fewer than on the larger
        // ruler, to keep them apart at this size.
        for (int i = -8; i <= 8; i += 4) line(i, -4.5, i, 0, INK, 1.2);
        cairo_restore(C);
    });
    // 28-35: the CAD shapes.
    m[28] = [] { rect(2, 3.5, 12, 9, LBLUE, INK); };
    m[29] = [] { circle(8, 8, 6, LBLUE, INK); };
    m[30] = [] { ellipse(8, 8, 7, 4.5, LBLUE, INK); };
    m[31] = [] { polygon_n(8, 8.5, 6.5, 6, LBLUE, INK); };
    m[32] = [] { star(8, 8.5, 7, 3, 5, LBLUE, INK); };
    m[33] = [] { round_rect(2, 3.5, 12, 9, 3, LBLUE, INK); };
    m[34] = [] { poly({8, 2, 14.5, 14, 1.5, 14}, LBLUE, INK); };
    m[35] = [] { line(2, 14, 14, 2, INK, 1.5); };
    m[36] = [] {
        // Runs from white at a small circle up and to the left to blue at the rim, which gives the
        // disc its shine.
        cairo_pattern_t* g = cairo_pattern_create_radial(6, 6, 1, 8, 8, 7);
        cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.11, 0.42, 0.80);
        cairo_arc(C, 8, 8, 6.5, 0, 2 * M_PI);
        // Setting a pattern goes past col() and its black and white rule, so the strip needs this
        // branch of its own; there the ball becomes a solid disc.
        if (g_mono)
            col(INK);
        else
            cairo_set_source(C, g);
        cairo_fill(C);
        // The context holds its own reference to the pattern, and the fill is done by now, so this
        // one can be given up.
        cairo_pattern_destroy(g);
    };
    m[37] = [] {
        page(2, 3, 9, 11);
        curved_arrow(10, 9, 4.5, 270, 450, BLUE, 1.3, 3);
    };
    m[38] = [] {
        // Mirror images about x = 8: 1.5 pairs with 14.5 and 7 with 9.
        poly({1.5, 13, 7, 3, 7, 13}, BLUE, INK);
        poly({14.5, 13, 9, 3, 9, 13}, WHITE, INK);
    };
    m[39] = [] {
        rect(2, 2, 12, 12, BLUE, INK);
        line(2, 8, 14, 8, WHITE, 0.8);
        line(8, 2, 8, 14, WHITE, 0.8);
    };
    m[40] = [] { rect(2.5, 2.5, 11, 11, NONE, INK, 2.2); };
    m[41] = [] {
        page(2, 1.5, 10, 13);
        gear(12, 11.5, 3.8);
    };
    m[42] = [] {
        rect(2, 1.5, 12, 13, WHITE, INK);
        rect(3.5, 3, 9, 6, LBLUE, NONE);
        text_lines(4, 11, 8, 0, 2, 2, 1);
    };
    m[43] = [] {
        line(2, 14, 14, 14, INK, 1);
        line(2, 2, 2, 14, INK, 1);
        arrow(13, 3, 4, 12, RED, 1.4, 3.5);
    };
    m[44] = [] {
        rect(5, 1.5, 9, 10, WHITE, INK);
        rect(3, 3.5, 9, 10, WHITE, INK);
        rect(1, 5.5, 9, 10, WHITE, INK);
        ctext("+", 5.5, 13.5, 8, RED);
    };
    m[45] = [] {
        // Four squares of 5.5 at 2 and 8.5 each way, leaving a gap of one unit between them; the
        // red line goes on last, over all of them.
        for (double x : {2.0, 8.5})
            for (double y : {2.0, 8.5}) rect(x, y, 5.5, 5.5, LBLUE, INK);
        line(3, 3, 13, 13, RED, 1.5);
    };
    m[46] = [] {
        ellipse(4, 8, 2.5, 5.5, LGREY, INK);
        line(4, 2.5, 12, 2.5, INK, 1);
        line(4, 13.5, 12, 13.5, INK, 1);
        arrow(7, 8, 15, 8, GREEN, 1.4, 3.5);
    };
    m[47] = [] {
        circle(4, 12, 2.5, NONE, INK, 1.2);
        circle(12, 12, 2.5, NONE, INK, 1.2);
        line(5.5, 10, 11, 2, INK, 1.2);
        line(10.5, 10, 5, 2, INK, 1.2);
    };
    m[48] = [] {
        ellipse(4, 8, 2.5, 5.5, LGREY, INK);
        arrow(7, 8, 13, 8, GREEN, 1.4, 3.5);
        line(14.5, 3, 14.5, 13, RED, 1.5);
    };
    m[49] = [] {
        rect(1.5, 3, 5, 10, LBLUE, INK);
        rect(9.5, 3, 5, 10, LBLUE, INK);
        dashed(8, 1, 8, 15, RED, 1.2, 1.5);
    };
    m[50] = [] {
        ellipse(4, 8, 3, 6, LGREY, INK);
        poly({4, 2, 14, 2, 14, 14, 4, 14}, YELLOW, NONE);
        line(4, 2, 14, 2, INK, 1);
        line(4, 14, 14, 14, INK, 1);
        // Drawn again because the yellow sheet begins at x = 4, the middle of the ellipse, and has
        // covered its right half.
        ellipse(4, 8, 3, 6, LGREY, INK);
    };
    m[51] = [] {
        rect(4, 4, 10, 10, WHITE, INK);
        arrow(4, 1.5, 14, 1.5, BLUE, 0.9, 2.5, true);
        arrow(1.5, 4, 1.5, 14, BLUE, 0.9, 2.5, true);
    };
    m[52] = [] {
        rect(1.5, 1.5, 13, 13, WHITE, INK);
        line(8, 1.5, 8, 14.5, RED, 1);
        line(1.5, 8, 14.5, 8, RED, 1);
    };
    m[53] = [] {
        page(1.5, 1.5, 10, 13);
        gear(11.5, 11.5, 4);
    };
    m[54] = [] {
        rect(2, 6, 8, 8, LBLUE, INK);
        poly({9, 2, 14.5, 2, 14.5, 7.5}, ORANGE, INK);
    };
    m[55] = [] {
        rect(4, 1.5, 10, 12, WHITE, INK);
        rect(2, 3.5, 10, 12, WHITE, INK);
        ctext("1", 7, 13, 9, BLUE);
    };
    // This arrow and the next use the same upper half circle in opposite directions. From 0 to
    // -180 it runs anticlockwise and its head points down at the left end; from 180 to 360 it runs
    // clockwise and points down at the right end.
    m[56] = [] { curved_arrow(8, 9, 5, 0, -180, BLUE, 1.8, 4); };
    m[57] = [] { curved_arrow(8, 9, 5, 180, 360, BLUE, 1.8, 4); };
    m[58] = [] {
        poly({1, 4, 6, 4, 7.5, 5.5, 14, 5.5, 14, 14, 1, 14}, YELLOW, INK);
        // The front flap is painted over the back, so the order of the two shapes makes the folder
        // look open.
        poly({3, 8, 15.5, 8, 13, 14, 1, 14}, ORANGE, INK);
    };
    m[59] = [] {
        rect(1.5, 1.5, 13, 13, BLUE, INK);
        rect(4, 1.5, 8, 5, WHITE, INK);
        rect(3.5, 9, 9, 5.5, LGREY, INK);
    };
    m[60] = [] {
        page(2.5, 1.5, 10, 13);
        star(12, 4, 3.8, 1.6, 5, YELLOW, INK);
    };
    m[61] = [] {
        rect(4, 1.5, 8, 5, WHITE, INK);
        rect(1.5, 6, 13, 6, LGREY, INK);
        rect(4, 10, 8, 5, WHITE, INK);
        dot(12.5, 8, 0.9, GREEN);
    };
    m[62] = [] {
        rect(1, 4, 14, 4, LGREY, INK);
        rect(6, 7, 3, 4, BLUE, INK);
        poly({7.5, 14, 6.5, 11, 8.5, 11}, INK, NONE);
        line(1, 14.5, 15, 14.5, GREY, 1);
    };
    m[63] = [] {
        line(1.5, 14.5, 14.5, 14.5, INK, 1);
        line(1.5, 1.5, 1.5, 14.5, INK, 1);
        rect(3, 9, 4, 4, ORANGE, INK);
        dashed_rect(9, 3, 4, 4, GREY, 1);
        arrow(9.5, 7.5, 6, 9.5, BLUE, 1, 2.5);
    };
    m[64] = [] {
        circle(4.5, 8, 3, LBLUE, INK);
        rect(10, 5, 5, 6, ORANGE, INK);
        dashed(8, 1, 8, 15, RED, 1.2, 1.5);
    };
    m[65] = [] {
        cairo_move_to(C, 1, 8);
        cairo_curve_to(C, 4, 3, 12, 3, 15, 8);
        cairo_curve_to(C, 12, 13, 4, 13, 1, 8);
        cairo_close_path(C);
        paint(WHITE, INK, 1.2);
        circle(8, 8, 2.6, BLUE, INK);
    };
    m[66] = [] {
        // The curve leaves (2, 9) straight up and arrives at (9, 2) straight to the right, so it
        // joins both lines without a corner.
        cairo_move_to(C, 2, 15);
        cairo_line_to(C, 2, 9);
        cairo_curve_to(C, 2, 5, 5, 2, 9, 2);
        cairo_line_to(C, 15, 2);
        paint(NONE, BLUE, 1.8);
    };
    m[67] = [] {
        text_lines(1.5, 3, 9, 3, 3, 5, 1.4);
        arrow(13.5, 6, 13.5, 1.5, BLUE, 1, 2.5);
        arrow(13.5, 9, 13.5, 14.5, BLUE, 1, 2.5);
    };
    m[68] = [] {
        rect(3, 3, 6, 6, LBLUE, INK);
        rect(7, 7, 6, 6, ORANGE, INK);
        lines({2.5, 1, 1, 1, 1, 15, 2.5, 15}, INK, 1);
        lines({13.5, 1, 15, 1, 15, 15, 13.5, 15}, INK, 1);
    };
    m[69] = [] {
        rect(1.5, 1.5, 6, 6, LBLUE, INK);
        rect(8.5, 8.5, 6, 6, ORANGE, INK);
        arrow(6, 10, 2, 14, RED, 1, 2.5);
        arrow(10, 6, 14, 2, RED, 1, 2.5);
    };
    m[70] = [] {
        // This icon and the next hold the same two squares; the one painted later lies on top, and
        // the swapped order is their whole difference.
        rect(1.5, 5.5, 8, 8, LGREY, INK);
        rect(6.5, 1.5, 8, 8, BLUE, INK);
    };
    m[71] = [] {
        rect(6.5, 1.5, 8, 8, BLUE, INK);
        rect(1.5, 5.5, 8, 8, LGREY, INK);
    };
    m[72] = [] {
        // Both loops take the values 2, 6, 10 and 14, which makes sixteen dots.
        for (int x = 2; x <= 14; x += 4)
            for (int y = 2; y <= 14; y += 4) dot(x, y, 0.9);
    };
    m[73] = [] {
        // The arc about x = 8 with radius 5 ends at 3 and 13, level with y = 7, and the two legs
        // start exactly there.
        arc(8, 7, 5, 180, 360, RED, 3.2);
        line(3, 7, 3, 12, RED, 3.2);
        line(13, 7, 13, 12, RED, 3.2);
        line(1.4, 12.5, 4.6, 12.5, LGREY, 2);
        line(11.4, 12.5, 14.6, 12.5, LGREY, 2);
    };
    m[74] = [] { star(8, 8.5, 7, 3.2, 5, BLUE, INK); };
    m[75] = [] {
        circle(8, 8, 5.5, NONE, GREY, 1);
        curved_arrow(8, 8, 5.5, 90, 340, BLUE, 1.5, 3.5);
    };
    m[76] = s(k, [] {
        magnifier(11, 11, 7);
        curved_arrow(11, 11, 3.5, 30, 300, BLUE, 1.6, 3.5);
    });
    m[77] = s(k, [] {
        rect(7, 8, 6, 6, ORANGE, INK, 1.4);
        circle(17, 15, 3.5, LBLUE, INK, 1.4);
        dashed_rect(3, 4, 20, 17, BLUE, 1.6);
    });
    m[78] = s(k, [] {
        page(3, 1, 17, 23);
        magnifier(15, 15, 5);
    });
    m[79] = [] {
        circle(8, 8, 6.5, LBLUE, INK);
        ctext("i", 8, 12.5, 10, BLUE);
    };
    m[80] = [] {
        circle(8, 8, 4.5, NONE, INK, 1.2);
        line(8, 1, 8, 15, INK, 1);
        line(1, 8, 15, 8, INK, 1);
    };
    m[81] = s(k, [] {
        cairo_move_to(C, 4, 8);
        cairo_line_to(C, 10, 8);
        cairo_arc(C, 13, 7, 3, M_PI, 0);
        cairo_line_to(C, 22, 8);
        cairo_line_to(C, 22, 14);
        cairo_arc(C, 21, 17, 3, -M_PI / 2, M_PI / 2);
        cairo_line_to(C, 22, 23);
        cairo_line_to(C, 4, 23);
        cairo_close_path(C);
        paint(GREEN, INK, 1.6);
    });
    m[82] = [] {
        rect(4, 1.5, 10, 12, WHITE, INK);
        rect(2, 3.5, 10, 12, WHITE, INK);
        arrow(3, 9.5, 11, 9.5, BLUE, 0.9, 2.5, true);
    };
    m[83] = [] {
        lines({1, 5, 5, 5, 5, 1}, INK, 1.2);
        lines({11, 1, 11, 5, 15, 5}, INK, 1.2);
        lines({1, 11, 5, 11, 5, 15}, INK, 1.2);
        lines({15, 11, 11, 11, 11, 15}, INK, 1.2);
    };
    m[84] = [] {
        rect(5, 1.5, 9, 12, WHITE, INK);
        rect(2, 3.5, 9, 12, WHITE, INK);
        ctext("1", 6.5, 13, 9, GREEN);
    };
    m[85] = [] { ctext("1:1", 8, 11.5, 7.5, INK); };
    m[86] = [] { poly({8, 1.5, 14.5, 8, 8, 14.5, 1.5, 8}, LBLUE, INK); };
    m[87] = [] {
        poly({1.5, 2, 8, 8, 1.5, 14}, INK, NONE);
        poly({8, 2, 14.5, 8, 8, 14}, INK, NONE);
    };
    m[88] = [] { poly({4.5, 2, 11.5, 8, 4.5, 14}, INK, NONE); };
    m[89] = [] {
        poly({14.5, 2, 8, 8, 14.5, 14}, INK, NONE);
        poly({8, 2, 1.5, 8, 8, 14}, INK, NONE);
    };
    m[90] = [] { poly({11.5, 2, 4.5, 8, 11.5, 14}, INK, NONE); };
    m[91] = [] {
        node(3.5, 8, RED, 4);
        node(8, 8, GREEN, 4);
        node(12.5, 8, BLUE, 4);
    };
    m[92] = [] { node(8, 8, BLUE, 9); };
    m[93] = [] {
        rect(1.5, 1.5, 13, 13, WHITE, INK);
        dashed_rect(4, 4, 8, 8, BLUE, 1);
    };
    m[94] = [] {
        rect(1.5, 1.5, 13, 13, WHITE, INK);
        dashed_rect(5, 5, 6, 6, BLUE, 1);
        arrow(2.5, 2.5, 5, 5, RED, 0.9, 2.2);
        arrow(13.5, 13.5, 11, 11, RED, 0.9, 2.2);
    };
    m[95] = [] {
        line(2, 3, 2, 13, INK, 1);
        line(14, 3, 14, 13, INK, 1);
        arrow(2, 8, 14, 8, BLUE, 1.1, 3, true);
    };
    m[96] = [] { padlock(4, 2.5, false); };
    m[97] = [] { padlock(4, 2.5, true); };
    m[98] = [] {
        rect(1.5, 5.5, 8, 8, LGREY, INK);
        rect(6.5, 1.5, 6, 6, BLUE, INK);
        arrow(13.5, 14.5, 13.5, 8.5, GREEN, 1.2, 3);
    };
    m[99] = [] {
        rect(6.5, 1.5, 6, 6, BLUE, INK);
        rect(1.5, 5.5, 8, 8, LGREY, INK);
        arrow(13.5, 8.5, 13.5, 14.5, RED, 1.2, 3);
    };
    m[100] = [] {
        circle(8, 10, 4.5, NONE, INK, 1.2);
        line(8, 5.5, 8, 1, INK, 1.1);
        poly({8, 1, 13, 2.5, 8, 4}, RED, NONE);
    };
    m[101] = [] {
        circle(8, 10, 4.5, NONE, INK, 1.2);
        line(8, 5.5, 8, 1, INK, 1.1);
        poly({8, 1, 13, 2.5, 8, 4}, GREY, NONE);
        line(10, 11, 15, 16, RED, 1.5);
        line(15, 11, 10, 16, RED, 1.5);
    };
    m[102] = [] {
        line(4, 14, 4, 2, INK, 1.1);
        poly({4, 2, 10, 4, 4, 6}, RED, NONE);
        gear(11.5, 11.5, 3.8);
    };
    m[103] = [] {
        curved_arrow(7, 8, 5, 90, 340, BLUE, 1.4, 3);
        lines({9.5, 11, 11.5, 13.5, 15.5, 7.5}, GREEN, 1.6);
    };
    m[104] = [] {
        circle(8, 8, 6.5, LGREY, INK);
        ctext("?", 8, 12, 9, BLUE);
    };
    m[105] = [] {
        rect(2, 2, 12, 12, LGREY, INK);
        ctext("...", 8, 11, 8, INK);
    };
    m[106] = [] {
        const Pal cols[] = {RED, ORANGE, YELLOW, GREEN, BLUE, PURPLE, BROWN, GREY, WHITE};
        // The remainder gives the column and the whole-number quotient the row. Entry 5, PURPLE,
        // lands in column 2 of row 1 at (10.5, 6). The count of 9 has to match the colour list.
        for (int i = 0; i < 9; ++i) rect(1.5 + (i % 3) * 4.5, 1.5 + (i / 3) * 4.5, 4, 4, cols[i], INK, 0.7);
    };
    m[107] = [] {
        circle(4, 8, 1.4, INK, NONE);
        circle(8, 8, 1.4, INK, NONE);
        circle(12, 8, 1.4, INK, NONE);
    };
    return m;
}

// ---------------------------------------------------------------- cursors (32 x 32)

struct CursorArt {
    // The hot spot in pixels from the top left corner. It is not part of the PNG file; main()
    // prints it with the cursor's number.
    int hot_x, hot_y;
    Painter paint;
};

// A crosshair with its hot spot at (8, 8) and a badge of a tool icon beside it.
CursorArt crosshair_with(int badge_icon)
{
    return {8, 8, [badge_icon] {
                for (double w : {3.0, 1.0}) {
                    Pal p = w > 2 ? WHITE : INK;
                    line(8.5, 0, 8.5, 17, p, w);
                    line(0, 8.5, 17, 8.5, p, w);
                }
                // A number of 0 or less asks for the bare cross; an unknown icon number gives the
                // same result below.
                if (badge_icon <= 0) return;
                // Built the first time a badge is drawn and then kept for all cursors, instead of
                // making the whole icon map for each one.
                static std::map<int, Painter> tools = tool_icons();
                auto it = tools.find(badge_icon);
                if (it == tools.end()) return;
                cairo_save(C);
                cairo_translate(C, 13, 13);
                // The plate covers 13 to 31 and half its outline, so it stays within 32 pixels.
                // The icon is then set one unit further in and shrunk from 26 to 16 units, ending
                // up between 14 and 30.
                round_rect(0, 0, 18, 18, 3, WHITE, GREY, 1);
                cairo_translate(C, 1, 1);
                cairo_scale(C, 16.0 / 26.0, 16.0 / 26.0);
                it->second();
                cairo_restore(C);
            }};
}

std::map<int, CursorArt> cursors()
{
    std::map<int, CursorArt> m;
    m[128] = {9, 9, [] {
                  circle(9, 9, 7.5, WHITE, INK, 2.2);
                  circle(9, 9, 5.8, LBLUE, NONE);
                  // The handle is drawn twice, 6 wide in white and then 3.5 wide in ink, which
                  // leaves a light edge around the dark stroke. The hot spot (9, 9) is the centre
                  // of the lens.
                  line(14.5, 14.5, 24, 24, WHITE, 6);
                  line(14.5, 14.5, 23.5, 23.5, INK, 3.5);
                  line(6, 9, 12, 9, INK, 1.4);
                  line(9, 6, 9, 12, INK, 1.4);
              }};
    m[129] = {15, 15, [] {
                  // The white pass has thicker shafts and larger heads than the dark one that
                  // follows, so a light border remains on all sides. All four arrows start at
                  // 15.5, the middle of the hot spot's pixel.
                  for (int pass = 0; pass < 2; ++pass) {
                      Pal p = pass ? INK : WHITE;
                      double w = pass ? 1.6 : 4;
                      double hs = pass ? 6 : 8.5;
                      arrow(15.5, 15.5, 15.5, 2, p, w, hs);
                      arrow(15.5, 15.5, 15.5, 29, p, w, hs);
                      arrow(15.5, 15.5, 2, 15.5, p, w, hs);
                      arrow(15.5, 15.5, 29, 15.5, p, w, hs);
                  }
              }};
    // Pairs of cursor number and tool icon number. Cursor 132 has icon 0 and so remains a plain
    // crosshair; an icon used here must exist in tool_icons(), or its badge is left out without
    // notice.
    const std::pair<int, int> badges[] = {
        {130, 157}, {131, 129}, {132, 0},   {133, 161}, {134, 191}, {135, 192}, {136, 193}, {137, 137},
        {138, 138}, {139, 139}, {140, 140}, {141, 130}, {142, 142}, {143, 127}, {144, 125}, {145, 126},
        {146, 133}, {147, 128}, {148, 129}, {149, 174}, {150, 178}, {151, 151}, {152, 152}, {153, 153},
        {154, 154}, {155, 166}, {156, 206}, {253, 170}, {254, 171},
    };
    for (auto [id, icon] : badges) m[id] = crosshair_with(icon);
    return m;
}

// ------------------------------------------------------- fit into shape

// The pictures of the fit dialog: a circle as the shape and the content's
// strokes bent into it up and down (0), across (1) or both ways (2).
Painter fit_picture(int kind)
{
    return [kind] {
        rect(0, 0, 48, 48, WHITE, NONE);
        circle(24, 24, 20, NONE, INK, 1.5);
        for (int i = 1; i < 8; ++i) {
            const double u = 4 + i * 5.0;
            // Half the chord of the radius 20 circle at distance u - 24 from its centre. At u = 24
            // it is 20 and the stroke spans 7 to 41; at u = 9 it is about 13.2 and the stroke
            // spans roughly 12.8 to 35.2. The factor 0.85 keeps the strokes clear of the circle,
            // and the maximum keeps a negative value out of the root.
            const double h = std::sqrt(std::max(0.0, 400 - (u - 24) * (u - 24)));
            if (kind != 1) line(u, 24 - h * 0.85, u, 24 + h * 0.85, BLUE, 1.5);
            if (kind != 0) line(24 - h * 0.85, u, 24 + h * 0.85, u, kind == 2 ? RED : BLUE, 1.5);
        }
    };
}

// ------------------------------------------------------------ effects

// An "L" letter shape in a 72-pixel picture, moved by (ox, oy).
void ell(double ox, double oy, Pal fill, Pal stroke)
{
    poly({14 + ox, 12 + oy, 30 + ox, 12 + oy, 30 + ox, 44 + oy, 52 + ox, 44 + oy, 52 + ox, 58 + oy, 14 + ox, 58 + oy},
         fill, stroke, 1.5);
}

// The pictures of the shadow dialog: the original (207), its block shadow
// (208) and its outline shadow (209), the shadow down to the right.
Painter shadow_picture(int kind)
{
    return [kind] {
        rect(0, 0, 72, 72, WHITE, NONE);
        if (kind == 1) {
            // Eight copies, each one unit further down and to the right, merge into a solid block
            // that links the shape with the far end of its shadow. They carry no outline, and the
            // shape itself is drawn afterwards on top.
            for (int s = 1; s <= 8; ++s) ell(s, s, INK, NONE);
        } else if (kind == 2) {
            ell(8, 8, INK, NONE);
            ell(0, 0, INK, NONE);
        }
        // For the outline shadow this L is white with a white edge, so it wipes out the ink in its
        // place and 0.75 units beyond, leaving a gap before the shadow. The light blue L moved by
        // 3 then goes over it.
        ell(0, 0, kind == 2 ? WHITE : LBLUE, kind == 2 ? WHITE : INK);
        if (kind == 2) ell(3, 3, LBLUE, NONE);
    };
}

// The pictures of the overlap dialog: two overlapping discs as
// "Silhouette" (200), "Überlappung" (201), "Innen" (202) and the
// overfilled knock-out (203).
Painter overlap_picture(int kind)
{
    return [kind] {
        rect(0, 0, 72, 72, WHITE, NONE);
        if (kind == 0) {
            circle(28, 36, 18, BLUE, NONE);
            circle(44, 36, 18, BLUE, NONE);
        } else if (kind == 2) {
            circle(28, 36, 18, NONE, GREY, 1);
            circle(44, 36, 18, NONE, GREY, 1);
            // Cairo has no call for the intersection of two shapes, so the first disc becomes the
            // clip and the second is painted through it. The discs overlap between x = 26 and x =
            // 46. Restoring the state removes the clip again.
            cairo_save(C);
            cairo_arc(C, 28, 36, 18, 0, 2 * M_PI);
            cairo_clip(C);
            circle(44, 36, 18, BLUE, NONE);
            cairo_restore(C);
        } else {
            circle(28, 36, 18, BLUE, NONE);
            // A white disc slightly larger than the red one cuts into the blue first. Against the
            // red radius of 18 it leaves a white ring 2 units wide for kind 3 and 3 units for kind
            // 1.
            circle(44, 36, kind == 3 ? 20 : 21, WHITE, NONE);
            circle(44, 36, 18, RED, NONE);
        }
    };
}

// The pictures of the slice dialog, one per pattern row: stripes (501),
// rings (502), a cut across the height (503) and across the width (504),
// a bent cut (505), each laid over a blue block.
Painter slice_picture(int kind)
{
    return [kind] {
        rect(0, 0, 72, 72, WHITE, NONE);
        rect(12, 12, 48, 48, BLUE, NONE);
        // The white cuts may reach past the block, since the clip keeps them inside it; this saves
        // working out where each one meets the edge.
        cairo_save(C);
        cairo_rectangle(C, 12, 12, 48, 48);
        cairo_clip(C);
        if (kind == 0) {
            // Stripes start at y = 16, 24 and so on to 56 and are 3 high, so the last one ends at
            // 59, just inside the block's lower edge at 60.
            for (int i = 0; i < 6; ++i) rect(4, 16 + i * 8, 64, 3, WHITE, NONE);
        } else if (kind == 1) {
            // Radii 6 to 30 in steps of 6. The last is larger than half the block, 24, so only its
            // pieces in the four corners are seen.
            for (int i = 1; i < 6; ++i) circle(36, 36, i * 6.0, NONE, WHITE, 2.5);
        } else if (kind == 2) {
            poly({4, 68, 4, 40, 68, 30, 68, 68}, WHITE, NONE);
        } else if (kind == 3) {
            poly({4, 4, 40, 4, 30, 68, 4, 68}, WHITE, NONE);
        } else {
            poly({4, 68, 4, 44, 30, 26, 68, 36, 68, 68}, WHITE, NONE);
        }
        cairo_restore(C);
        // Drawn after the clip is gone, because half of this stroke lies outside the block and
        // would be cut away.
        rect(12, 12, 48, 48, NONE, INK, 1);
    };
}

// ---------------------------------------------------------------- output

bool write_png(cairo_surface_t* s, const std::string& path)
{
    // A failure, such as a missing folder, is reported and returned but does not stop the program,
    // so one run lists every file that could not be written.
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool draw(int size, const Painter& p, const std::string& path)
{
    // The surface starts fully transparent and one unit is one pixel, so icons have no background
    // unless their painter draws one. Should the surface not be made, Cairo carries the error
    // along and the write below fails.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    C = cairo_create(s);
    cairo_set_line_join(C, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(C, CAIRO_LINE_CAP_ROUND);
    // The painter finds its target in C, which is valid from the creation above to the destroy
    // call below.
    p();
    cairo_destroy(C);
    bool ok = write_png(s, path);
    cairo_surface_destroy(s);
    return ok;
}

// The about box's picture: the program's name on its blue, under it a
// cut line being weeded from a sheet. Sized to the picture frame of dialog
// 9050 (284 x 148 dialog units), so that stretching keeps it sharp.
bool draw_about(const std::string& path)
{
    // One and a half times the frame's 284 by 148 dialog units.
    const int w = 426, h = 222;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    C = cairo_create(s);
    cairo_set_line_join(C, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(C, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgb(C, 0x1f / 255.0, 0x4e / 255.0, 0x79 / 255.0);
    // Fills the whole surface, so this picture has no transparent pixels, unlike the icons.
    cairo_paint(C);
    ctext("Morvek", w / 2.0, 112, 56, WHITE);
    cairo_move_to(C, 60, 150);
    cairo_curve_to(C, 150, 128, 270, 176, 366, 150);
    col(YELLOW);
    cairo_set_line_width(C, 4);
    cairo_stroke(C);
    ctext("Schilder \xc2\xb7 Beschriftungen \xc2\xb7 Plotten", w / 2.0, 190, 16, LBLUE, false);
    cairo_destroy(C);
    bool ok = write_png(s, path);
    cairo_surface_destroy(s);
    return ok;
}

// The strip: each panel icon as a black glyph in a 15 x 15 cell; cells 86
// to 88 hold the mirror marks of object frames.
bool draw_strip(const std::map<int, Painter>& icons, const std::string& path)
{
    // 120 cells on a sheet of 150 by 180 pixels. The icon numbers end at 107, and cells with
    // neither an icon nor a mark stay white.
    const int cell = 15, cols = 10, rows = 12;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cell * cols, cell * rows);
    C = cairo_create(s);
    // The white ground is needed for the threshold further down: an untouched transparent pixel
    // has zero in its colour bytes and would turn black.
    cairo_set_source_rgb(C, 1, 1, 1);
    cairo_paint(C);
    // Switches col() to black and white for everything drawn until it is reset after the loop;
    // left on, it would also strip the colours from the pictures drawn later.
    g_mono = true;
    cairo_set_line_join(C, CAIRO_LINE_JOIN_ROUND);
    for (int n = 0; n < cols * rows; ++n) {
        cairo_save(C);
        // Cell 37 is column 7 of row 3, so its corner is at (105, 45).
        cairo_translate(C, (n % cols) * cell, (n / cols) * cell);
        // The clip keeps strokes that overhang a cell from running into its neighbours. The scale
        // set after it brings the painters' 16 units down to 15 pixels.
        cairo_rectangle(C, 0, 0, cell, cell);
        cairo_clip(C);
        cairo_scale(C, 15.0 / 16.0, 15.0 / 16.0);
        // These three cells replace the panel icons of the same numbers in the strip only; the
        // icons' own PNG files keep the painters from the map.
        if (n == 86) {
            arrow(2, 8, 14, 8, INK, 1.2, 3.5, true);
            dashed(8, 2, 8, 14, INK, 1, 1.5);
        } else if (n == 87) {
            arrow(8, 2, 8, 14, INK, 1.2, 3.5, true);
            dashed(2, 8, 14, 8, INK, 1, 1.5);
        } else if (n == 88) {
            arrow(2, 2, 14, 14, INK, 1.2, 3.5, true);
            arrow(14, 2, 2, 14, INK, 1.2, 3.5, true);
        } else if (auto it = icons.find(n); it != icons.end()) {
            it->second();
        }
        cairo_restore(C);
    }
    g_mono = false;
    cairo_destroy(C);
    // Crisp black and white, without transparency.
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    // Rows may be longer than their pixels need, so the row address has to be worked out from the
    // stride and not from the width.
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < cell * rows; ++y)
        for (int x = 0; x < cell * cols; ++x) {
            uint32_t* px = reinterpret_cast<uint32_t*>(d + y * stride) + x;
            // Drawing in black and white gives greys only, at smoothed edges, so one colour byte
            // can stand for all three. A value of 127 becomes opaque black and 128 opaque white.
            uint32_t v = ((*px >> 8) & 0xFF) < 128 ? 0xFF000000u : 0xFFFFFFFFu;
            *px = v;
        }
    // Cairo has to be told that the pixels were changed directly, before the surface is used as a
    // source.
    cairo_surface_mark_dirty(s);
    // A surface without an alpha channel makes Cairo write a PNG without one. Painting the
    // finished sheet onto it copies the pixels unchanged, as they are all opaque and the positions
    // match.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cell * cols, cell * rows);
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    bool ok = write_png(rgb, path);
    cairo_surface_destroy(rgb);
    cairo_surface_destroy(s);
    return ok;
}

// ---------------------------------------------------------------- desktop icons
// Drawn on a grid of 48 units, in the blue and yellow of the about box's
// picture, with paths only, so that the SVG needs no font.

const Pal DEEP{0x1f / 255.0, 0x4e / 255.0, 0x79 / 255.0, 1};
// Each size needs a folder of its own in the theme, named like 48x48, as draw_desktop_icons()
// builds its paths from these numbers.
const int k_desktop_sizes[] = {16, 24, 32, 48, 64, 128, 256};

// The program's letter: a bold M filling the box (x, y, w, h).
void m_letter(double x, double y, double w, double h, Pal fill)
{
    // The stroke width s is a fifth of the letter's width, and all corners are fractions of the
    // box, so the M scales freely. In the program's icon, 28 wide, s is 5.6 and the middle lies at
    // x = 24. The upper notch reaches half the height, and the point beneath it 0.88.
    const double s = w * 0.2, mid = x + w / 2;
    poly({x, y + h, x, y, x + s, y, mid, y + h * 0.5, x + w - s, y, x + w, y, x + w, y + h, x + w - s * 0.95, y + h,
          x + w - s * 0.95, y + h * 0.4, mid, y + h * 0.88, x + s * 0.95, y + h * 0.4, x + s * 0.95, y + h},
         fill, NONE);
}

// A capital A in the box, filled, or as its outline only.
void a_letter(double x, double y, double w, double h, Pal ink, bool outline)
{
    // The foot of each leg is 0.26 of the width, and the flat top is as wide, centred in the box.
    // The crossbar's lower edge runs at 0.72 of the height.
    const double s = w * 0.26, mid = x + w / 2;
    path({x, y + h, mid - s / 2, y, mid + s / 2, y, x + w, y + h, x + w - s, y + h, x + w - s * 1.35, y + h * 0.72,
          x + s * 1.35, y + h * 0.72, x + s, y + h},
         true);
    cairo_new_sub_path(C);
    // Adds the triangular opening to the path begun above instead of painting it, so both outlines
    // are handled by a single fill or stroke.
    path({mid, y + h * 0.22, x + w - s * 1.55, y + h * 0.56, x + s * 1.55, y + h * 0.56}, true);
    // With the even-odd rule the inner triangle becomes a hole whichever way round it is drawn.
    // The rule stays in the context, so it is set back at the end for the shapes that follow.
    cairo_set_fill_rule(C, CAIRO_FILL_RULE_EVEN_ODD);
    if (outline)
        paint(NONE, ink, w * 0.07);
    else
        paint(ink, NONE, 0);
    cairo_set_fill_rule(C, CAIRO_FILL_RULE_WINDING);
}

// The cut line of the about box's picture, ending at a blade.
void cut_line(double x0, double y0, double x1, double y1, Pal ink, double w)
{
    const double dx = x1 - x0;
    // The control points lie two line widths above the start and two below the end, which gives a
    // gentle wave. From (9, 38) to (36, 37) at width 2.6 they are (17.1, 32.8) and (26.55, 42.2).
    // The blade is sized in line widths too and reaches 2.2 of them past the end.
    curve(x0, y0, x0 + dx * 0.3, y0 - w * 2, x0 + dx * 0.65, y1 + w * 2, x1, y1, ink, w);
    poly({x1 - w * 0.2, y1 - w * 1.6, x1 + w * 2.2, y1 - w * 0.2, x1 - w * 0.2, y1 + w * 0.8}, GREY, NONE);
}

void app_icon()
{
    round_rect(3, 3, 42, 42, 8, DEEP, NONE);
    m_letter(10, 9, 28, 22, WHITE);
    cut_line(9, 38, 36, 37, YELLOW, 2.6);
}

void converter_icon()
{
    // The later shapes lie on top: the filled letter covers whatever it shares with the arrow, so
    // the arrow appears to lead behind it.
    round_rect(3, 3, 42, 42, 8, DEEP, NONE);
    a_letter(7, 7, 19, 20, WHITE, true);
    arrow(21, 24, 29, 30, YELLOW, 2.4, 5.5);
    a_letter(23, 21, 20, 20, WHITE, false);
}

void document_icon()
{
    // The sheet leaves out its top right corner, and the second shape lays the folded triangle
    // along that slanted edge with the same corner points, 30 and 40 across and 3 and 13 down.
    poly({9, 3, 30, 3, 40, 13, 40, 45, 9, 45}, WHITE, GREY, 1.2);
    poly({30, 3, 30, 13, 40, 13}, LGREY, GREY, 1.2);
    m_letter(14, 18, 21, 16, DEEP);
    cut_line(13, 40, 33, 39.5, ORANGE, 2);
}

bool draw_svg(const Painter& p, const std::string& path)
{
    // The page is 48 by 48 units, the grid the desktop painters use, so they need no scaling here
    // as they do for the PNG files.
    cairo_surface_t* s = cairo_svg_surface_create(path.c_str(), 48, 48);
    C = cairo_create(s);
    cairo_set_line_join(C, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(C, CAIRO_LINE_CAP_ROUND);
    p();
    cairo_destroy(C);
    // The end of the file is written only when the surface is finished. The status is therefore
    // read after this call, to catch write errors, and before the destroy call, which ends the
    // surface's life.
    cairo_surface_finish(s);
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

// Every icon in every size into the theme folder `dir` (its size folders
// must exist).
bool draw_desktop_icons(const std::string& dir)
{
    struct Icon {
        const char* context;
        const char* name;
        Painter paint;
    };
    // The first entry is the theme's subfolder, the second the file name without its ending;
    // together with the size they give paths like 48x48/apps/morvek7.png.
    const Icon icons[] = {{"apps", "morvek7", app_icon},
                          {"apps", "morfconv", converter_icon},
                          {"mimetypes", "application-x-morvek7-document", document_icon}};
    bool ok = true;
    for (const Icon& icon : icons) {
        for (int size : k_desktop_sizes) {
            // Captures by reference, which holds because draw() runs it before this pass of the
            // loop ends. The scale turns the 48 units into the wanted size, by 1/3 for 16 and by
            // about 5.33 for 256, line widths included.
            const Painter scaled = [&] {
                cairo_scale(C, size / 48.0, size / 48.0);
                icon.paint();
            };
            const std::string n = std::to_string(size);
            // The call stands before the && so that it runs even after an earlier failure; with
            // the operands swapped, the first error would skip all remaining icons.
            ok = draw(size, scaled, dir + "/" + n + "x" + n + "/" + icon.context + "/" + icon.name + ".png") && ok;
        }
        ok = draw_svg(icon.paint, dir + "/scalable/" + icon.context + "/" + icon.name + ".svg") && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // The desktop mode takes exactly two arguments, the resource mode exactly one. The result is 0
    // when each file was written, 1 when at least one failed and 2 for a wrong call.
    if (argc == 3 && std::string(argv[1]) == "--desktop") {
        const bool ok = draw_desktop_icons(argv[2]);
        cairo_debug_reset_static_data();
        return ok ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCE-DIRECTORY | --desktop HICOLOR-DIRECTORY\n", argv[0]);
        return 2;
    }
    // The subfolders tools, cursors, panel, fit, effects and about must exist below this folder,
    // as nothing here makes them.
    std::string dir = argv[1];
    bool ok = true;
    char name[64];
    for (auto& [id, p] : tool_icons()) {
        // The names start with a slash because they are appended directly to the folder. The
        // number is padded to three digits.
        std::snprintf(name, sizeof name, "/tools/tool_%03d.png", id);
        ok = draw(26, p, dir + name) && ok;
    }
    for (auto& [id, c] : cursors()) {
        std::snprintf(name, sizeof name, "/cursors/cursor_%03d.png", id);
        ok = draw(32, c.paint, dir + name) && ok;
        // One line per cursor on the standard output with its number, file and hot spot, for
        // example cursor 128 "cursors/cursor_128.png" 9 9. Error messages go to the other stream,
        // so the list can be captured by itself.
        std::printf("cursor %d \"cursors/cursor_%03d.png\" %d %d\n", id, id, c.hot_x, c.hot_y);
    }
    // Kept in a variable because it is used twice, for the single files and for the strip.
    std::map<int, Painter> panel = panel_icons();
    for (auto& [n, p] : panel) {
        // Image 0 becomes panel_300.png and image 107 panel_407.png.
        std::snprintf(name, sizeof name, "/panel/panel_%03d.png", 300 + n);
        ok = draw(16, p, dir + name) && ok;
    }
    ok = draw_strip(panel, dir + "/panel/strip600.png") && ok;
    for (int i = 0; i < 3; ++i) {
        // The painters count their kinds from 0, the files from the picture number of their
        // dialog, so the three fit pictures become 210 to 212.
        std::snprintf(name, sizeof name, "/fit/fit_%03d.png", 210 + i);
        ok = draw(48, fit_picture(i), dir + name) && ok;
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "/effects/effect_%03d.png", 207 + i);
        ok = draw(72, shadow_picture(i), dir + name) && ok;
    }
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "/effects/effect_%03d.png", 200 + i);
        ok = draw(72, overlap_picture(i), dir + name) && ok;
    }
    for (int i = 0; i < 5; ++i) {
        // The kinds 0 to 4 become 501 to 505; the effects folder also holds the shadow and overlap
        // pictures, whose numbers from 200 to 209 do not collide with these.
        std::snprintf(name, sizeof name, "/effects/effect_%03d.png", 501 + i);
        ok = draw(72, slice_picture(i), dir + name) && ok;
    }
    ok = draw_about(dir + "/about/about1000.png") && ok;
    // The font caches go, so that a leak checker sees nothing left.
    cairo_debug_reset_static_data();
    // Comes after Cairo has let go of its cached fonts, which still refer to fontconfig's data.
    FcFini();
    return ok ? 0 : 1;
}
