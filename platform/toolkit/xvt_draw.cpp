// Drawing on windows with cairo: drawing tools, shapes, text, fonts,
// pictures, clipping and the repaint bookkeeping.
#include "platform/toolkit/model.h"

#include "platform/os/bytes.h"
#include "platform/os/charset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_set>

// Draws on a window's own cairo image surface and keeps the record of what has to be repainted. A
// shape, text or picture call looks the window up, opens a context with begin, draws, and ends in
// done, which lands a grouped figure, frees the context and tells the backend what changed. Tools,
// clip, pen position and font stay in the window between calls. Fonts and pictures are held in
// sets, where a caller's handle is looked up before use. Invalid areas gather into one rectangle a
// window, which xvt_dwin_update gives to the handler as its clip.
void xvt_queue_update(XvtWin* w);
long xvt_dispatch_update(XvtWin* w, const RCT& r);

namespace {

// Owns the fonts made by new_font; the pointer itself is the handle, and what is still here at the
// end is deleted by xvt_draw_close.
std::unordered_set<XvtFont*> g_fonts;
std::unordered_set<XvtPict*> g_picts;
// Does not own its pictures: they are in g_picts too, so closing only clears this map, and
// destroying a picture has to take its entry out.
std::map<int, XvtPict*> g_icons;  // shared icon pictures by resource id

// The lookup compares the pointer's value and does not read through it, so a handle to a font
// already deleted and not in the set gives null.
XvtFont* live_font(XVT_FNTID f)
{
    return f && g_fonts.count(f) ? f : nullptr;
}
XvtPict* live_pict(PICTURE p)
{
    return p && g_picts.count(p) ? p : nullptr;
}

// A new picture owning the surface; null (the surface destroyed) when cairo
// could not make it.
XvtPict* adopt_surface(cairo_surface_t* s)
{
    // Cairo hands back a surface in an error state rather than null, so the status is what tells a
    // failure, and the failed surface still has to be released.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    XvtPict* p = new XvtPict;
    p->surface = s;
    g_picts.insert(p);
    return p;
}

// A window that can be drawn on: a live non-control with pixels.
XvtWin* drawable(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    return w && w->surface ? w : nullptr;
}

// Matches names without regard to case. Null means the family is not one of these and the caller
// passes its own name to cairo. Callers turn a null family into an empty string, which has a face
// here, so that fallback name is never null.
const char* face_of(const std::string& family)
{
    std::string f = family;
    for (char& c : f) c = (char)tolower((unsigned char)c);
    if (f == "courier" || f == "fixed" || f == "system" || f == "monospace") return "DejaVu Sans Mono";
    if (f == "helvetica" || f == "times" || f == "sans" || f.empty()) return "DejaVu Sans";
    return nullptr;
}

bool xor_mode(const XvtWin* w)
{
    return w->ct.mode == M_XOR || w->ct.mode == M_NOT_XOR;
}

void clip_to(const XvtWin* w, cairo_t* cr)
{
    // Right and bottom are outside the clip: left 10 and right 20 let through the pixels 10 to 19.
    cairo_rectangle(cr, w->clip.left, w->clip.top, w->clip.right - w->clip.left, w->clip.bottom - w->clip.top);
    cairo_clip(cr);
}

// A cairo context for the window with its clipping and draw mode. In an
// exclusive-or mode a clipped figure is drawn whole into a group first
// and the group put on the window inside the clip at the end (done): a
// clip changes which pixels a figure without smoothing takes along the
// clip's edge, and a figure drawn clipped (in a partial paint) and again
// unclipped (to take it off) would leave those pixels behind.
cairo_t* begin(XvtWin* w)
{
    // The context belongs to the caller, which has to end with done: that frees it and, where a
    // group was opened, puts the group on the window.
    cairo_t* cr = cairo_create(w->surface);
    if (w->has_clip && xor_mode(w))
        cairo_push_group(cr);
    else if (w->has_clip)
        clip_to(w, cr);
    // Lines and rectangles take whole pixels or none. This comes after the group is pushed, so
    // that it holds for the drawing inside the group.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

// Curves and letters are smoothed, but not in an exclusive-or mode: there
// a pixel partly covered would not come back whole from the second draw.
void smooth_unless_xor(XvtWin* w, cairo_t* cr)
{
    cairo_set_antialias(cr, xor_mode(w) ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
}

// Sets the operator together with the colour, so a caller that wants another operator has to
// choose it after this call.
void set_source(XvtWin* w, cairo_t* cr, COLOR c)
{
    if (w->ct.mode == M_XOR) {
        // Inversion: drawing the same shape twice gives the old pixels back.
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        // The difference with white is 255 less the old channel: 40 becomes 215, and the second
        // draw makes it 40 again.
        cairo_set_source_rgb(cr, 1, 1, 1);
    } else if (w->ct.mode == M_NOT_XOR) {
        // Each channel is inverted where the colour has little of it (half
        // or less) and kept where it has much: exact, so that drawing twice
        // gives the old pixels back, and the colour itself on white.
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        // A comparison gives 0 or 1, and 0 leaves the channel alone. Pure red gives 0, 1, 1, so
        // white keeps its red, loses green and blue, and shows red.
        cairo_set_source_rgb(cr, XVT_COLOR_GET_RED(c) <= 128, XVT_COLOR_GET_GREEN(c) <= 128,
                             XVT_COLOR_GET_BLUE(c) <= 128);
    } else if (w->ct.mode == M_CLEAR) {
        // The colour asked for is ignored here; clearing paints the same white that a new surface
        // starts with.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
    } else {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        xvt_cairo_color(cr, c);
    }
}

bool pen_on(XvtWin* w)
{
    // A width of 0 still counts as on, and stroke_setup raises it to one pixel; a negative width
    // turns the pen off.
    return w->ct.pen.pat != PAT_NONE && w->ct.pen.pat != PAT_HOLLOW && w->ct.pen.width >= 0;
}
bool brush_on(XvtWin* w)
{
    return w->ct.brush.pat != PAT_NONE && w->ct.brush.pat != PAT_HOLLOW;
}

void stroke_setup(XvtWin* w, cairo_t* cr)
{
    double width = std::max<short>(1, w->ct.pen.width);
    cairo_set_line_width(cr, width);
    if (w->ct.pen.style == P_DOT) {
        // Pixels on and off in turn: one drawn, two skipped. The lengths are in the context's
        // units, so no scale may be in force when the path is stroked.
        double d[] = {1, 2};
        cairo_set_dash(cr, d, 2, 0);
    } else if (w->ct.pen.style == P_DASH) {
        double d[] = {4, 3};
        cairo_set_dash(cr, d, 2, 0);
    }
    set_source(w, cr, w->ct.pen.color);
}

// The rectangle does not limit the drawing; it only tells the backend which pixels changed, and it
// is not cut to the window or the clip here.
void done(XvtWin* w, cairo_t* cr, RCT r)
{
    // After begin has pushed a group, drawing goes to the group's surface and the two targets
    // differ; without a group both are the window's surface.
    if (cairo_get_group_target(cr) != cairo_get_target(cr)) {
        // The group holds what each pixel is to be inverted by (none where
        // the figure covers it twice).
        cairo_pop_group_to_source(cr);
        // The pop brought back the state from before the push, which has no clip, so the clip is
        // set only now, when the finished figure is put down.
        clip_to(w, cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    if (XvtBackend* b = xvt_toolkit_backend()) b->pixels_changed(w, r);
}

// Needs at least one point, since p[0] is read first. Points at h 10, v 20 and h 50, v 40 grown by
// 2 give left 8, top 18, right 52 and bottom 42. Callers grow by the pen's width plus one to take
// in the stroke.
RCT bounds(const PNT* p, int n, int grow)
{
    // The fields of RCT run top, left, bottom, right, so v comes before h.
    RCT r{p[0].v, p[0].h, p[0].v, p[0].h};
    for (int i = 1; i < n; ++i) {
        r.top = std::min(r.top, p[i].v), r.bottom = std::max(r.bottom, p[i].v);
        r.left = std::min(r.left, p[i].h), r.right = std::max(r.right, p[i].h);
    }
    xvt_rect_inflate(&r, (short)grow, (short)grow);
    return r;
}

// Puts the edges in order, so that a rectangle given from 50 back to 10 has left 10 and right 50
// and its width comes out positive.
RCT normalised(const RCT* r)
{
    RCT n = *r;
    if (n.left > n.right) std::swap(n.left, n.right);
    if (n.top > n.bottom) std::swap(n.top, n.bottom);
    return n;
}

// The current path filled with the brush and outlined with the pen, each
// where it is on; the path is then dropped.
void paint_path(XvtWin* w, cairo_t* cr)
{
    if (brush_on(w) && pen_on(w) && xor_mode(w)) {
        // In an exclusive-or mode the brush takes the inside and the pen
        // the outline, never both: a pixel both covered would be inverted
        // twice, and the figure would show as its outline's ring.
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        // The path is kept through the fill and the stroke, because the outline is stroked on the
        // window once more after the group is popped.
        cairo_fill_preserve(cr);
        stroke_setup(w, cr);
        // Has to follow stroke_setup, whose set_source picks an operator of its own. The stroke
        // then cuts the outline out of the filled shape and leaves only the inside as a mask.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_stroke_preserve(cr);
        cairo_pattern_t* inside = cairo_pop_group(cr);
        set_source(w, cr, w->ct.brush.color);
        // Puts the brush's colour only where the mask was left filled, under the operator of the
        // draw mode.
        cairo_mask(cr, inside);
        cairo_pattern_destroy(inside);
    } else if (brush_on(w)) {
        set_source(w, cr, w->ct.brush.color);
        cairo_fill_preserve(cr);
    }
    if (pen_on(w)) {
        // Needed even after the branch above: the pop dropped the width, dash and colour that were
        // set inside the group.
        stroke_setup(w, cr);
        cairo_stroke(cr);
    }
    // With the pen off, the fill has kept the path, and it would otherwise join the next figure on
    // this context.
    cairo_new_path(cr);
}

// The start of drawing in a rectangle: the window, the rectangle in order,
// a context on the window (null when there is no window or the rectangle
// is empty) and the rectangle's width and height.
struct RectStart {
    XvtWin* w = nullptr;
    RCT r{};
    cairo_t* cr = nullptr;
    int width = 0, height = 0;
};
// Callers test only the context: when it is not null, the window is there and both width and
// height are above zero, and the context has to go to done.
RectStart begin_rect(WINDOW win, const RCT* rct)
{
    RectStart d;
    d.w = drawable(win);
    if (!d.w || !rct) return d;
    d.r = normalised(rct);
    d.width = d.r.right - d.r.left, d.height = d.r.bottom - d.r.top;
    // An empty rectangle gets no context, which also keeps callers from scaling by zero or
    // counting zero steps.
    if (d.width > 0 && d.height > 0) d.cr = begin(d.w);
    return d;
}

// A new font of the program's list.
XvtFont* new_font(const XvtFont& from = XvtFont{})
{
    // The handle stays good until xvt_font_destroy or xvt_draw_close.
    XvtFont* f = new XvtFont(from);
    g_fonts.insert(f);
    return f;
}

}  // namespace

void xvt_cairo_color(cairo_t* cr, COLOR c)
{
    cairo_set_source_rgb(cr, XVT_COLOR_GET_RED(c) / 255.0, XVT_COLOR_GET_GREEN(c) / 255.0,
                         XVT_COLOR_GET_BLUE(c) / 255.0);
}

// ------------------------------------------------------------ surfaces

void xvt_surface_resize(XvtWin* w)
{
    // The new size is read from the window's rectangle, so that has to be set before the call.
    // Reversed edges count as size 0.
    int width = std::max(0, w->rect.right - w->rect.left);
    int height = std::max(0, w->rect.bottom - w->rect.top);
    if (w->type == W_SCREEN || w->type == W_TASK) width = height = 1;  // no pixels of their own
    // At least one pixel each way, so that an empty window still has a surface to draw on.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;  // keeps the old pixels
    }
    cairo_t* cr = cairo_create(s);
    // White goes down first and the old pixels over it from the top left corner. A window grown
    // from 100 to 150 wide keeps its 100 columns and gets 50 white ones.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (w->surface) {
        cairo_set_source_surface(cr, w->surface, 0, 0);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    // The old surface may go only now, after its pixels were copied. A pointer got earlier from
    // xvt_win_surface no longer belongs to the window after this.
    xvt_surface_free(w);
    w->surface = s;
}

void xvt_surface_free(XvtWin* w)
{
    if (w->surface) cairo_surface_destroy(w->surface);
    w->surface = nullptr;
}

// The surface stays the window's own: the caller must not destroy it, and has to ask again after a
// resize.
cairo_surface_t* xvt_win_surface(WINDOW win)
{
    XvtWin* w = drawable(win);
    return w ? w->surface : nullptr;
}

void xvt_draw_reset(XvtWin* w)
{
    // Only the tools and the clip go back to their defaults; the font and the pen position stay as
    // they are.
    xvt_app_get_default_ctools(&w->ct);
    w->has_clip = false;
}

// Ends all fonts and pictures, including those a caller still holds. The sets are emptied as well,
// so such a handle is then looked up in vain.
void xvt_draw_close()
{
    for (XvtFont* f : g_fonts) delete f;
    g_fonts.clear();
    for (XvtPict* p : g_picts) {
        cairo_surface_destroy(p->surface);
        delete p;
    }
    g_picts.clear();
    g_icons.clear();
}

// ------------------------------------------------------------ tools

DRAW_CTOOLS* xvt_app_get_default_ctools(DRAW_CTOOLS* ct)
{
    if (!ct) return nullptr;
    *ct = DRAW_CTOOLS{};
    ct->pen = CPEN{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    ct->brush = CBRUSH{PAT_SOLID, COLOR_WHITE};
    ct->mode = M_COPY;
    ct->fore_color = COLOR_BLACK;
    ct->back_color = COLOR_WHITE;
    ct->opaque_text = false;
    return ct;
}

// Gives a copy: changes to it reach the window only through xvt_dwin_set_draw_ctools, so the pair
// can save the tools and put them back.
DRAW_CTOOLS* xvt_dwin_get_draw_ctools(WINDOW win, DRAW_CTOOLS* ct)
{
    XvtWin* w = xvt_live(win);
    if (!w || !ct) return nullptr;
    *ct = w->ct;
    return ct;
}
void xvt_dwin_set_draw_ctools(WINDOW win, const DRAW_CTOOLS* ct)
{
    if (XvtWin* w = xvt_live(win); w && ct) w->ct = *ct;
}
void xvt_dwin_set_cpen(WINDOW win, const CPEN* pen)
{
    if (XvtWin* w = xvt_live(win); w && pen) w->ct.pen = *pen;
}
void xvt_dwin_set_cbrush(WINDOW win, const CBRUSH* brush)
{
    if (XvtWin* w = xvt_live(win); w && brush) w->ct.brush = *brush;
}
void xvt_dwin_set_std_cpen(WINDOW win, int pen)
{
    // Each case starts from a solid black pen one pixel wide and changes at most one field.
    CPEN p{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    switch (pen) {
    case STD_PEN_BLACK:
        break;
    case STD_PEN_HOLLOW:
        p.pat = PAT_HOLLOW;
        break;
    case STD_PEN_RUBBER:
        p.style = P_DOT;
        break;
    case STD_PEN_WHITE:
        p.color = COLOR_WHITE;
        break;
    default:
        // An unknown number leaves the window's present pen alone.
        return;
    }
    xvt_dwin_set_cpen(win, &p);
}
void xvt_dwin_set_std_cbrush(WINDOW win, int brush)
{
    if (brush != STD_BRUSH_BLACK && brush != STD_BRUSH_WHITE) return;
    CBRUSH b{PAT_SOLID, brush == STD_BRUSH_BLACK ? COLOR_BLACK : COLOR_WHITE};
    xvt_dwin_set_cbrush(win, &b);
}
// A figure drawn in an exclusive-or mode comes off only when it is drawn again with the same mode
// and the same tools.
void xvt_dwin_set_draw_mode(WINDOW win, DRAW_MODE mode)
{
    if (XvtWin* w = xvt_live(win)) w->ct.mode = mode;
}
void xvt_dwin_set_fore_color(WINDOW win, COLOR color)
{
    if (XvtWin* w = xvt_live(win)) w->ct.fore_color = color;
}
void xvt_dwin_set_back_color(WINDOW win, COLOR color)
{
    if (XvtWin* w = xvt_live(win)) w->ct.back_color = color;
}
void xvt_dwin_set_font(WINDOW win, XVT_FNTID font)
{
    XvtWin* w = xvt_live(win);
    // The window takes a copy, so the caller may change or destroy its font afterwards without
    // touching what the window draws with.
    if (XvtFont* f = live_font(font); w && f) w->font = *f;
}

XVT_FNTID xvt_dwin_get_font(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    // Each call makes a new font, which the caller should give to xvt_font_destroy; otherwise it
    // stays until xvt_draw_close.
    return w ? new_font(w->font) : nullptr;
}

// ------------------------------------------------------------ shapes

void xvt_dwin_draw_set_pos(WINDOW win, PNT p)
{
    if (XvtWin* w = xvt_live(win)) w->pen_pos = p;
}

void xvt_dwin_draw_line(WINDOW win, PNT p)
{
    XvtWin* w = drawable(win);
    if (!w) return;
    PNT from = w->pen_pos;
    // The position moves on even when the pen is off, so that a following line starts from the
    // right place.
    w->pen_pos = p;
    if (!pen_on(w)) return;
    cairo_t* cr = begin(w);
    stroke_setup(w, cr);
    // The half puts the line on the middle of the pixel: a one-pixel line at 10 covers 10 to 11,
    // which is pixel 10. Without it the line would lie across two pixels.
    cairo_move_to(cr, from.h + 0.5, from.v + 0.5);
    cairo_line_to(cr, p.h + 0.5, p.v + 0.5);
    cairo_stroke(cr);
    PNT both[2] = {from, p};
    done(w, cr, bounds(both, 2, w->ct.pen.width + 1));
}

void xvt_dwin_draw_polyline(WINDOW win, const PNT* pts, int count)
{
    XvtWin* w = drawable(win);
    if (!w || !pts || count < 2) return;
    // Ends at the last point, so a line drawn next goes on from there. The polygon calls leave the
    // position alone.
    w->pen_pos = pts[count - 1];
    if (!pen_on(w)) return;
    cairo_t* cr = begin(w);
    stroke_setup(w, cr);
    cairo_move_to(cr, pts[0].h + 0.5, pts[0].v + 0.5);
    for (int i = 1; i < count; ++i) cairo_line_to(cr, pts[i].h + 0.5, pts[i].v + 0.5);
    cairo_stroke(cr);
    done(w, cr, bounds(pts, count, w->ct.pen.width + 1));
}

void xvt_dwin_draw_polygon(WINDOW win, const PNT* pts, int count)
{
    // The address of the parameter serves as a list of counts with one entry.
    xvt_dwin_draw_polypolygon(win, pts, &count, 1);
}

void xvt_dwin_draw_polypolygon(WINDOW win, const PNT* pts, const int* counts, int figures)
{
    XvtWin* w = drawable(win);
    if (!w || !pts || !counts || figures <= 0) return;
    int total = 0;
    // A count of zero or less takes no points. Counts of 4, 0 and 3 make a total of 7, and the
    // third figure starts at point 4.
    for (int f = 0; f < figures; ++f) total += counts[f] > 0 ? counts[f] : 0;
    // The limit is on all figures together, not on each one.
    if (total < 3) return;
    cairo_t* cr = begin(w);
    int at = 0;
    for (int f = 0; f < figures; ++f) {
        const int n = counts[f];
        if (n <= 0) continue;
        cairo_move_to(cr, pts[at].h + 0.5, pts[at].v + 0.5);
        for (int i = 1; i < n; ++i) cairo_line_to(cr, pts[at + i].h + 0.5, pts[at + i].v + 0.5);
        cairo_close_path(cr);
        at += n;
    }
    // All figures are in one path, so one lying inside another comes out as a hole.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    paint_path(w, cr);
    done(w, cr, bounds(pts, total, w->ct.pen.width + 1));
}

void xvt_dwin_draw_rect(WINDOW win, const RCT* rct)
{
    auto [w, r, cr, width, height] = begin_rect(win, rct);
    if (!cr) return;
    // The outline is filled as a frame, not stroked, so it lies wholly inside the rectangle and
    // the pen's dash style plays no part.
    int pw = pen_on(w) ? std::max<short>(1, w->ct.pen.width) : 0;
    if (brush_on(w)) {
        set_source(w, cr, w->ct.brush.color);
        // Inside the outline, so that an inverted rectangle inverts each pixel once.
        cairo_rectangle(cr, r.left + pw, r.top + pw, width - 2 * pw, height - 2 * pw);
        // A thick pen may leave no inside: with a width of 10 and a pen of 5 there is nothing to
        // fill.
        if (width > 2 * pw && height > 2 * pw) cairo_fill(cr);
        // When the fill was skipped the rectangle is still in the path and would become part of
        // the outline below.
        cairo_new_path(cr);
    }
    if (pw) {
        set_source(w, cr, w->ct.pen.color);
        cairo_rectangle(cr, r.left, r.top, width, height);
        // The inner rectangle makes a hole under the even-odd rule. At 20 by 10 with a pen of 2
        // the hole is 16 by 6; where there is no room for one, the whole rectangle takes the pen's
        // colour.
        if (width > 2 * pw && height > 2 * pw)
            cairo_rectangle(cr, r.left + pw, r.top + pw, width - 2 * pw, height - 2 * pw);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
    done(w, cr, r);
}

void xvt_dwin_draw_oval(WINDOW win, const RCT* rct)
{
    auto [w, r, cr, width, height] = begin_rect(win, rct);
    if (!cr) return;
    smooth_unless_xor(w, cr);
    // The scale turns a unit circle into the oval and is in force only while the path is built.
    // Restored before painting, it leaves the pen the same width all round.
    cairo_save(cr);
    cairo_translate(cr, r.left + width / 2.0, r.top + height / 2.0);
    cairo_scale(cr, width / 2.0, height / 2.0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    paint_path(w, cr);
    done(w, cr, r);
}

void xvt_dwin_set_clip(WINDOW win, const RCT* rct)
{
    XvtWin* w = xvt_live(win);
    if (!w) return;
    // Null takes the clip away. A clip set while an update runs does not outlast it, since
    // xvt_dwin_update puts the earlier one back.
    w->has_clip = rct != nullptr;
    if (rct) w->clip = normalised(rct);
}

// ------------------------------------------------------------ fonts and text

void xvt_font_apply_spec(cairo_t* cr, const char* family, long size, unsigned long style)
{
    const char* face = face_of(family ? family : "");
    cairo_select_font_face(cr, face ? face : family,
                           (style & XVT_FS_ITALIC) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (style & XVT_FS_BOLD) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // Points at 96 pixels an inch.
    cairo_set_font_size(cr, std::clamp<long>(size, 1, 500) * 96.0 / 72.0);
    cairo_font_options_t* o = cairo_font_options_create();
    // Rounds the metrics to whole pixels, and the measuring calls come through here too, so they
    // agree with what xvt_dwin_draw_text puts down.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

void xvt_font_apply(cairo_t* cr, XVT_FNTID font)
{
    XvtFont def;
    const XvtFont* f = live_font(font);
    // A null or dead handle gets the default font, so the context does not keep whatever font it
    // had.
    if (!f) f = &def;
    xvt_font_apply_spec(cr, f->family.c_str(), f->size, f->style);
}

namespace {
std::string utf8_of(const char* text, int len)
{
    if (!text) return "";
    // A negative length means up to the terminating zero; any other is a limit, and a zero before
    // it still ends the text. The length counts bytes of the Windows-1252 text, not of the UTF-8,
    // where a letter may take several.
    size_t n = len < 0 ? strlen(text) : strnlen(text, (size_t)len);
    return cp1252_to_utf8(std::string_view(text, n));
}
void apply_win_font(cairo_t* cr, XvtWin* w)
{
    xvt_font_apply_spec(cr, w->font.family.c_str(), w->font.size, w->font.style);
    // Letters in an exclusive-or mode as whole pixels (see smooth_unless_xor).
    if (xor_mode(w)) {
        // Cairo takes the smoothing of text from the font options, not from cairo_set_antialias.
        // They are read back first, so that the metrics setting made above is kept.
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_get_font_options(cr, o);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
        cairo_set_font_options(cr, o);
        cairo_font_options_destroy(o);
    }
}

// A scratch context with the window's font, for measuring text.
struct FontProbe {
    // The members are made in the order they are declared, so the surface has to stay above the
    // context that needs it. The window's own surface is not used, so a window without pixels can
    // be measured too.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    explicit FontProbe(XvtWin* w) { apply_win_font(cr, w); }
    ~FontProbe()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // A copy would destroy the same context and surface a second time.
    FontProbe(const FontProbe&) = delete;
    FontProbe& operator=(const FontProbe&) = delete;
};

// The start of drawing text on a window: the window, the text in UTF-8
// and a smoothed context on the window (null when there is no window or
// no text).
struct TextStart {
    XvtWin* w = nullptr;
    std::string s;
    cairo_t* cr = nullptr;
};
TextStart begin_text(WINDOW win, const char* text, int len)
{
    TextStart d;
    d.w = drawable(win);
    if (!d.w || !text) return d;
    d.s = utf8_of(text, len);
    // Empty text opens no context, so nothing is drawn or reported as changed.
    if (d.s.empty()) return d;
    d.cr = begin(d.w);
    smooth_unless_xor(d.w, d.cr);
    return d;
}
}  // namespace

void xvt_dwin_draw_text(WINDOW win, int x, int y, const char* text, int len)
{
    auto [w, s, cr] = begin_text(win, text, len);
    if (!cr) return;
    apply_win_font(cr, w);
    cairo_text_extents_t te;
    cairo_font_extents_t fe;
    cairo_text_extents(cr, s.c_str(), &te);
    cairo_font_extents(cr, &fe);
    // In an exclusive-or mode the background is left out: it would cover the old pixels, and a
    // second draw could not bring them back.
    if (w->ct.opaque_text && w->ct.mode != M_XOR && w->ct.mode != M_NOT_XOR) {
        xvt_cairo_color(cr, w->ct.back_color);
        // The point given is on the baseline, so the box reaches up by the ascent and down by the
        // descent, and is as wide as the text's advance.
        cairo_rectangle(cr, x, y - fe.ascent, te.x_advance, fe.ascent + fe.descent);
        cairo_fill(cr);
    }
    set_source(w, cr, w->ct.fore_color);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
    // One pixel more on each side makes up for cutting the fractions off.
    RCT r{(short)(y - fe.ascent - 1), (short)(x - 1), (short)(y + fe.descent + 1), (short)(x + te.x_advance + 1)};
    done(w, cr, r);
}

void xvt_dwin_draw_text_turned(WINDOW win, int x, int y, const char* text, int len, const char* family,
                               double pixel_height, int tenths, bool centred)
{
    auto [w, s, cr] = begin_text(win, text, len);
    if (!cr) return;
    const char* face = face_of(family ? family : "");
    // The family and height come from the caller; the window's own font is not used, and there is
    // neither bold nor italic.
    cairo_select_font_face(cr, face ? face : family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, std::clamp(pixel_height, 1.0, 500.0));
    cairo_text_extents_t te;
    cairo_text_extents(cr, s.c_str(), &te);
    // Moving first and turning second makes the text turn about the given point.
    cairo_translate(cr, x, y);
    // The angle is in tenths of a degree against the clock. Cairo turns the other way with v
    // growing downward, hence the minus: 900 makes the text run upward.
    cairo_rotate(cr, -tenths * M_PI / 1800.0);
    set_source(w, cr, w->ct.fore_color);
    // Centring is along the text only; the point stays on the baseline.
    cairo_move_to(cr, centred ? -te.x_advance / 2 : 0.0, 0.0);
    cairo_show_text(cr, s.c_str());
    // Whatever the angle, the text stays within its length and height
    // around the point.
    const int reach = int(std::ceil(std::max(te.x_advance, pixel_height * 1.5))) + 2;
    // An advance of 40 and a height of 20 compare 40 with 30 and give a reach of 42 on all four
    // sides.
    RCT r{(short)(y - reach), (short)(x - reach), (short)(y + reach), (short)(x + reach)};
    done(w, cr, r);
}

int xvt_dwin_get_text_width(WINDOW win, const char* text, int len)
{
    XvtWin* w = xvt_live(win);
    if (!w || !text) return 0;
    std::string s = utf8_of(text, len);
    FontProbe probe(w);
    cairo_text_extents_t te;
    cairo_text_extents(probe.cr, s.c_str(), &te);
    // The width is the advance, which includes the space around the letters, not just their ink.
    return (int)std::lround(te.x_advance);
}

void xvt_dwin_get_font_metrics(WINDOW win, int* leading, int* ascent, int* descent)
{
    XvtWin* w = xvt_live(win);
    // The results stay zero for a dead window and are written all the same.
    int l = 0, a = 0, d = 0;
    if (w) {
        FontProbe probe(w);
        cairo_font_extents_t fe;
        cairo_font_extents(probe.cr, &fe);
        a = (int)std::ceil(fe.ascent);
        d = (int)std::ceil(fe.descent);
        // The leading is what the height has over the other two. Rounding each up can overshoot:
        // 10.2 and 3.2 become 11 and 4, a height of 13.4 becomes 14, and the -1 is held to 0.
        l = std::max(0, (int)std::ceil(fe.height) - a - d);
    }
    if (leading) *leading = l;
    if (ascent) *ascent = a;
    if (descent) *descent = d;
}

XVT_FNTID xvt_font_create()
{
    return new_font();
}
XVT_FNTID xvt_font_create_family(const char* family, long size, unsigned long style)
{
    XvtFont* f = xvt_font_create();
    xvt_font_set_family(f, family);
    // A size of zero or less is ignored by the setter, so the default size stays.
    xvt_font_set_size(f, size);
    xvt_font_set_style(f, style);
    return f;
}
XVT_FNTID xvt_font_copy(XVT_FNTID font)
{
    XvtFont* src = live_font(font);
    return src ? new_font(*src) : nullptr;
}
void xvt_font_destroy(XVT_FNTID font)
{
    // A handle not in the set, such as one already destroyed, does nothing. Windows go on drawing
    // with their own copies.
    if (XvtFont* f = live_font(font)) {
        g_fonts.erase(f);
        delete f;
    }
}
void xvt_font_set_family(XVT_FNTID font, const char* family)
{
    if (XvtFont* f = live_font(font)) f->family = family ? family : "";
}
void xvt_font_set_size(XVT_FNTID font, long size)
{
    if (XvtFont* f = live_font(font); f && size > 0) f->size = size;
}
void xvt_font_set_style(XVT_FNTID font, unsigned long style)
{
    if (XvtFont* f = live_font(font)) f->style = style;
}
char* xvt_font_get_family(XVT_FNTID font, char* buf, long size)
{
    XvtFont* f = live_font(font);
    if (!f || !buf || size <= 0) return nullptr;
    // One byte is kept for the terminating zero, and a longer name is cut: a buffer of 4 gets
    // "Cou" from "Courier".
    size_t n = std::min(f->family.size(), (size_t)size - 1);
    memcpy(buf, f->family.data(), n);
    buf[n] = 0;
    return buf;
}
long xvt_font_get_size(XVT_FNTID font)
{
    XvtFont* f = live_font(font);
    return f ? f->size : 0;
}
unsigned long xvt_font_get_style(XVT_FNTID font)
{
    XvtFont* f = live_font(font);
    return f ? f->style : 0;
}

// ------------------------------------------------------------ pictures

PICTURE xvt_pict_create_size(int width, int height)
{
    // Sizes are kept within a short, the type that rectangles have for their edges.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
    return adopt_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
}

PICTURE xvt_pict_create(const char* data, long size)
{
    // The header is six little-endian 32-bit numbers, 24 bytes in all, and the rows begin at the
    // offset it gives.
    if (!data || size < 24) return nullptr;
    BufferReader r(reinterpret_cast<const uint8_t*>(data), (size_t)size);
    uint32_t type = 0, width = 0, height = 0, stride = 0, planes_bpp = 0, offset = 0;
    if (!r.le32(type) || !r.le32(width) || !r.le32(height) || !r.le32(stride) || !r.le32(planes_bpp) || !r.le32(offset))
        return nullptr;
    // The bits per pixel are the upper half of the word: 0x00180001 gives 24.
    unsigned bpp = planes_bpp >> 16;
    if (type != 0 || width == 0 || height == 0 || width > 32767 || height > 32767) return nullptr;
    if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
    // A row has to hold all its pixels: 10 pixels of 24 bits need a stride of 30 bytes or more.
    // The 64-bit products cannot overflow.
    if ((uint64_t)stride * 8 < (uint64_t)width * bpp) return nullptr;
    // The offset is held against the size first, because the subtraction after it is unsigned and
    // would wrap round for a larger offset.
    if (offset < 24 || offset > (uint64_t)size || (uint64_t)stride * height > (uint64_t)size - offset) return nullptr;
    PICTURE pict = xvt_pict_create_size((int)width, (int)height);
    if (!pict) return nullptr;
    cairo_surface_t* s = pict->surface;
    // Cairo has to finish its own drawing before the pixels are touched directly, and be told
    // afterwards that they changed.
    cairo_surface_flush(s);
    unsigned char* out = cairo_image_surface_get_data(s);
    int ostride = cairo_image_surface_get_stride(s);
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(data) + offset;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = rows + (size_t)y * stride;
        // The picture's rows and cairo's rows may have different strides, so each side is stepped
        // by its own.
        uint32_t* o = reinterpret_cast<uint32_t*>(out + (size_t)y * ostride);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t rgb;
            switch (bpp) {
            case 1:
                // The leftmost pixel is the highest bit: x of 10 reads bit 5 of byte 1. A set bit
                // is white.
                rgb = (in[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
                break;
            case 8:
                // The byte is used as a grey level, not looked up in a palette: 0x40 becomes
                // 0x404040.
                rgb = in[x] * 0x010101u;
                break;
            case 24:
                // The bytes lie blue, green, red: 0x10, 0x20, 0x30 become 0x302010.
                rgb = in[3 * x] | (in[3 * x + 1] << 8) | (in[3 * x + 2] << 16);
                break;
            default:
                // The same order with a fourth byte, which is skipped.
                rgb = in[4 * x] | (in[4 * x + 1] << 8) | (in[4 * x + 2] << 16);
                break;
            }
            o[x] = rgb;
        }
    }
    cairo_surface_mark_dirty(s);
    return pict;
}

void xvt_pict_destroy(PICTURE pict)
{
    if (XvtPict* p = live_pict(pict)) {
        g_picts.erase(p);
        // Without this a later xvt_res_get_icon would find the dead picture and return null
        // instead of loading the icon again.
        for (auto it = g_icons.begin(); it != g_icons.end();) it = it->second == p ? g_icons.erase(it) : std::next(it);
        cairo_surface_destroy(p->surface);
        delete p;
    }
}

void xvt_pict_get_size(PICTURE pict, int* width, int* height)
{
    // A dead or null picture gives a size of 0 by 0.
    XvtPict* p = live_pict(pict);
    if (width) *width = p ? cairo_image_surface_get_width(p->surface) : 0;
    if (height) *height = p ? cairo_image_surface_get_height(p->surface) : 0;
}

cairo_surface_t* xvt_pict_surface(PICTURE pict)
{
    XvtPict* p = live_pict(pict);
    return p ? p->surface : nullptr;
}

void xvt_dwin_draw_pict(WINDOW win, PICTURE pict, const RCT* dest, const RCT* source)
{
    XvtWin* w = drawable(win);
    XvtPict* p = live_pict(pict);
    if (!w || !p || !dest) return;
    int pw = cairo_image_surface_get_width(p->surface), ph = cairo_image_surface_get_height(p->surface);
    // Without a source rectangle the whole picture is taken.
    RCT src = source ? normalised(source) : RCT{0, 0, (short)ph, (short)pw};
    RCT d = normalised(dest);
    int sw = src.right - src.left, sh = src.bottom - src.top;
    int dw = d.right - d.left, dh = d.bottom - d.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_t* cr = begin(w);
    // The paint below covers all it can reach, so this clip keeps parts of the picture outside the
    // source rectangle from showing around the destination.
    cairo_rectangle(cr, d.left, d.top, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, d.left, d.top);
    cairo_scale(cr, (double)dw / sw, (double)dh / sh);
    // With a source from 10 to 20 and a destination from 100 to 140 the scale is 4, and the
    // picture's column 15 lands at 100 + 5 * 4 = 120.
    cairo_set_source_surface(cr, p->surface, -src.left, -src.top);
    // Takes the nearest pixel, so an enlarged picture keeps hard edges. The filter belongs to the
    // source just set, so it has to come after it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (w->ct.mode == M_XOR) cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_paint(cr);
    done(w, cr, d);
}

void xvt_dwin_draw_icon(WINDOW win, int h, int v, PICTURE pict, bool disabled)
{
    XvtWin* w = drawable(win);
    XvtPict* p = live_pict(pict);
    if (!w || !p) return;
    cairo_surface_t* src = p->surface;
    int pw = cairo_image_surface_get_width(src), ph = cairo_image_surface_get_height(src);
    cairo_surface_t* grey = nullptr;
    if (disabled) {
        // Greyed: each pixel's brightness as a light grey, a little more
        // transparent than the picture.
        grey = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
        // If the grey copy cannot be made, the icon is drawn in its own colours.
        if (cairo_surface_status(grey) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(src);
            const unsigned char* in = cairo_image_surface_get_data(src);
            unsigned char* out = cairo_image_surface_get_data(grey);
            int is = cairo_image_surface_get_stride(src), os = cairo_image_surface_get_stride(grey);
            // The top byte of an RGB24 pixel is unused, so it must not be read as alpha; such
            // pictures count as opaque.
            bool alpha = cairo_image_surface_get_format(src) == CAIRO_FORMAT_ARGB32;
            for (int y = 0; y < ph; ++y) {
                const uint32_t* pi = reinterpret_cast<const uint32_t*>(in + (size_t)y * is);
                uint32_t* po = reinterpret_cast<uint32_t*>(out + (size_t)y * os);
                for (int x = 0; x < pw; ++x) {
                    uint32_t c = pi[x];
                    unsigned a = alpha ? c >> 24 : 255;
                    // A fully transparent pixel stays so, and the divisions by alpha below are
                    // kept from dividing by zero.
                    if (!a) {
                        po[x] = 0;
                        continue;
                    }
                    // Un-premultiplied brightness, then lifted toward white.
                    unsigned r = ((c >> 16) & 0xFF) * 255 / a, g = ((c >> 8) & 0xFF) * 255 / a,
                             b = (c & 0xFF) * 255 / a;
                    unsigned lum = (r * 30 + g * 59 + b * 11) / 100;
                    // Brightness 0 to 255 is pressed into 112 to 208, so black and white both end
                    // up as greys.
                    unsigned grey_v = 112 + lum * 96 / 255;
                    unsigned na = a * 3 / 4;
                    // The format wants colours multiplied by alpha: opaque white gives a grey of
                    // 208, an alpha of 191 and a stored value of 155.
                    unsigned pv = grey_v * na / 255;
                    po[x] = (na << 24) | (pv << 16) | (pv << 8) | pv;
                }
            }
            cairo_surface_mark_dirty(grey);
            src = grey;
        }
    }
    cairo_t* cr = begin(w);
    cairo_set_source_surface(cr, src, h, v);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, h, v, pw, ph);
    cairo_fill(cr);
    done(w, cr, RCT{(short)v, (short)h, (short)(v + ph), (short)(h + pw)});
    if (grey) cairo_surface_destroy(grey);
}

PICTURE xvt_dwin_get_pict(WINDOW win, const RCT* rct)
{
    XvtWin* w = drawable(win);
    if (!w || !rct) return nullptr;
    RCT r = normalised(rct);
    // An empty rectangle is turned down here and gives null. The caller owns the new picture.
    PICTURE pict = xvt_pict_create_size(r.right - r.left, r.bottom - r.top);
    if (!pict) return nullptr;
    cairo_t* cr = cairo_create(pict->surface);
    // Any part of the rectangle outside the window stays white.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_surface_flush(w->surface);
    cairo_set_source_surface(cr, w->surface, -r.left, -r.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    return pict;
}

void xvt_dwin_draw_gradient_rect(WINDOW win, const RCT* rct, COLOR first, COLOR second, bool vertical)
{
    auto [w, r, cr, width, height] = begin_rect(win, rct);
    if (!cr) return;
    int steps = vertical ? height : width;
    int c1[3] = {XVT_COLOR_GET_RED(first), XVT_COLOR_GET_GREEN(first), XVT_COLOR_GET_BLUE(first)};
    int c2[3] = {XVT_COLOR_GET_RED(second), XVT_COLOR_GET_GREEN(second), XVT_COLOR_GET_BLUE(second)};
    // One band a row (or column), the ends in exactly the two colours.
    for (int i = 0; i < steps; ++i) {
        int c[3];
        // From 0 to 200 over five bands a channel goes 0, 50, 100, 150, 200. A single band takes
        // the first colour, as the division would be by zero.
        for (int k = 0; k < 3; ++k)
            c[k] = steps == 1 ? c1[k] : (int)std::lround(c1[k] + (double)(c2[k] - c1[k]) * i / (steps - 1));
        cairo_set_source_rgb(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
        if (vertical)
            cairo_rectangle(cr, r.left, r.top + i, width, 1);
        else
            cairo_rectangle(cr, r.left + i, r.top, 1, height);
        cairo_fill(cr);
    }
    done(w, cr, r);
}

bool xvt_dwin_get_clip(WINDOW win, RCT* rct)
{
    XvtWin* w = xvt_live(win);
    if (!w || !w->has_clip) return false;
    // The rectangle may be null when the caller only wants to know whether there is a clip.
    if (rct) *rct = w->clip;
    return true;
}

// ------------------------------------------------------------ icons

namespace {
struct PngSource {
    const std::string* data;
    size_t pos;
};
cairo_status_t read_png(void* closure, unsigned char* out, unsigned int length)
{
    PngSource* s = static_cast<PngSource*>(closure);
    // The position never passes the size, because it grows only by lengths that fitted, so the
    // subtraction cannot wrap.
    if (length > s->data->size() - s->pos) return CAIRO_STATUS_READ_ERROR;
    memcpy(out, s->data->data() + s->pos, length);
    s->pos += length;
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

PICTURE xvt_res_get_icon(int rid)
{
    auto it = g_icons.find(rid);
    // Callers asking for the same id share one picture, so destroying it ends it for all of them.
    if (it != g_icons.end()) return live_pict(it->second);
    const std::string* png = res_find_image(RES_ICON, rid);
    if (!png) return nullptr;
    // May live on the stack, because cairo reads the whole image before the call returns.
    PngSource src{png, 0};
    XvtPict* p = adopt_surface(cairo_image_surface_create_from_png_stream(read_png, &src));
    // A failed load is not remembered, so the next request tries again.
    if (p) g_icons[rid] = p;
    return p;
}

// ------------------------------------------------------------ repainting

void xvt_dwin_invalidate_rect(WINDOW win, const RCT* rct)
{
    XvtWin* w = xvt_live(win);
    if (!w || xvt_is_control(w->type) || !w->surface) return;
    RCT client;
    xvt_vobj_get_client_rect(win, &client);
    RCT r = client;
    // A rectangle wholly outside the client area asks for nothing and queues nothing.
    if (rct && !xvt_rect_intersect(&r, rct, &client)) return;
    // One box is kept, not a list: corners of 0 to 10 and 90 to 100 make everything from 0 to 100
    // invalid.
    if (w->has_invalid) {
        w->invalid.top = std::min(w->invalid.top, r.top);
        w->invalid.left = std::min(w->invalid.left, r.left);
        w->invalid.bottom = std::max(w->invalid.bottom, r.bottom);
        w->invalid.right = std::max(w->invalid.right, r.right);
    } else {
        w->invalid = r;
        w->has_invalid = true;
    }
    xvt_queue_update(w);
}

// Without a rectangle it asks whether anything at all is to be painted.
bool xvt_dwin_is_update_needed(WINDOW win, const RCT* rct)
{
    XvtWin* w = xvt_live(win);
    if (!w) return false;
    RCT out;
    // While the update event runs, its area is what it has to paint.
    if (w->updating && (!rct || xvt_rect_intersect(&out, rct, &w->update_area))) return true;
    if (!w->has_invalid) return false;
    if (!rct) return true;
    return xvt_rect_intersect(&out, rct, &w->invalid);
}

void xvt_dwin_update(WINDOW win)
{
    XvtWin* w = xvt_live(win);
    if (!w) return;
    // The pending state is cleared before the handler runs, so that whatever the handler
    // invalidates gathers anew and is not wiped afterwards.
    w->update_queued = false;
    if (!w->has_invalid) return;
    RCT r = w->invalid;
    w->has_invalid = false;
    // The handler draws only the invalid area.
    bool had_clip = w->has_clip;
    RCT old_clip = w->clip;
    // Saved along with the clip, so that an update run from within another one gives the outer one
    // its area back.
    const bool was_updating = w->updating;
    const RCT old_area = w->update_area;
    w->has_clip = true;
    w->clip = r;
    w->updating = true;
    w->update_area = r;
    xvt_dispatch_update(w, r);
    // The handler may have destroyed the window, so the handle is looked up again before anything
    // is written through w.
    if (xvt_live(win)) {
        w->has_clip = had_clip;
        w->clip = old_clip;
        w->updating = was_updating;
        w->update_area = old_area;
    }
}

void xvt_dwin_scroll_rect(WINDOW win, const RCT* rct, int dh, int dv)
{
    XvtWin* w = drawable(win);
    if (!w) return;
    RCT client;
    xvt_vobj_get_client_rect(win, &client);
    RCT r = client;
    if (rct && !xvt_rect_intersect(&r, rct, &client)) return;
    int width = r.right - r.left, height = r.bottom - r.top;
    // The pixels go by way of a copy, because the old and new places overlap on the same surface.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* c1 = cairo_create(copy);
    cairo_set_source_surface(c1, w->surface, -r.left, -r.top);
    cairo_paint(c1);
    cairo_destroy(c1);
    // A plain context instead of begin: the window's clip and draw mode do not apply to a scroll,
    // only the rectangle does.
    cairo_t* cr = cairo_create(w->surface);
    cairo_rectangle(cr, r.left, r.top, width, height);
    cairo_clip(cr);
    cairo_set_source_surface(cr, copy, r.left + dh, r.top + dv);
    // Replaces what was there. Where the shifted copy has no pixels the area is cleared, so the
    // strips below have to be repainted.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    done(w, cr, r);
    cairo_surface_destroy(copy);
    // The strips that the move uncovered.
    if (dh > 0) {
        // Moving right by 10 uncovers the 10 columns at the left. The limit keeps the strip inside
        // the rectangle when the move is longer than it is wide.
        RCT s{r.top, r.left, r.bottom, (short)std::min<int>(r.right, r.left + dh)};
        xvt_dwin_invalidate_rect(win, &s);
    }
    if (dh < 0) {
        RCT s{r.top, (short)std::max<int>(r.left, r.right + dh), r.bottom, r.right};
        xvt_dwin_invalidate_rect(win, &s);
    }
    // A slanting move invalidates two strips, and joined in one box they cover the whole
    // rectangle.
    if (dv > 0) {
        RCT s{r.top, r.left, (short)std::min<int>(r.bottom, r.top + dv), r.right};
        xvt_dwin_invalidate_rect(win, &s);
    }
    if (dv < 0) {
        RCT s{(short)std::max<int>(r.top, r.bottom + dv), r.left, r.bottom, r.right};
        xvt_dwin_invalidate_rect(win, &s);
    }
}

// ------------------------------------------------------------ rectangles

void xvt_rect_set(RCT* r, short left, short top, short right, short bottom)
{
    // The arguments start with left, but the fields start with top.
    if (r) *r = RCT{top, left, bottom, right};
}
void xvt_rect_offset(RCT* r, short dh, short dv)
{
    if (!r) return;
    r->left = (short)(r->left + dh), r->right = (short)(r->right + dh);
    r->top = (short)(r->top + dv), r->bottom = (short)(r->bottom + dv);
}
void xvt_rect_inflate(RCT* r, short dh, short dv)
{
    if (!r) return;
    // Each edge moves by the full amount: 10 to 20 inflated by 2 is 8 to 22. A negative amount
    // shrinks, and nothing stops the edges from crossing.
    r->left = (short)(r->left - dh), r->right = (short)(r->right + dh);
    r->top = (short)(r->top - dv), r->bottom = (short)(r->bottom + dv);
}
bool xvt_rect_is_empty(const RCT* r)
{
    // Null counts as empty, and so does a rectangle with its edges reversed.
    return !r || r->right <= r->left || r->bottom <= r->top;
}
bool xvt_rect_has_point(const RCT* r, PNT p)
{
    // Right and bottom are outside: 0 to 10 holds 9 but not 10, so two rectangles side by side
    // never both claim a point.
    return r && p.h >= r->left && p.h < r->right && p.v >= r->top && p.v < r->bottom;
}
bool xvt_rect_intersect(RCT* out, const RCT* a, const RCT* b)
{
    if (!a || !b) return false;
    // Built apart from the output, so that out may be one of the two inputs. Rectangles that only
    // touch do not intersect, and out is then left as it was.
    RCT r{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
          std::min(a->right, b->right)};
    if (r.right <= r.left || r.bottom <= r.top) return false;
    if (out) *out = r;
    return true;
}
short xvt_rect_get_width(const RCT* r)
{
    // Edges are not put in order here, so a reversed rectangle gives a negative width.
    return r ? (short)(r->right - r->left) : 0;
}
short xvt_rect_get_height(const RCT* r)
{
    return r ? (short)(r->bottom - r->top) : 0;
}
