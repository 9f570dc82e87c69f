// The in-place text editor on screen: the caret and its blinking, the
// inverted selection, and the characters drawn straight into the window.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/sysutil.h"
#include "document/object.h"
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/windowface.h"
#include "fonts/glyph.h"
#include "geometry/arcfit.h"
#include "platform/draw/dc.h"
#include "platform/toolkit/drawkeep.h"
#include "text/tedit.h"
#include "text/teditdraw.h"
#include "text/teditinput.h"
#include "text/teditmode.h"
#include "text/text.h"
#include "text/textlayout.h"
#include "text/texttabs.h"
#include "document/doccontext.h"
#include "document/view.h"

// The one caret blink record of the program (the session's blink).
struct TeditBlink {
    // The one document whose caret this record draws. caret_draw takes its document from here and
    // not from a parameter, so callers compare it with theirs first.
    DocContext* doc;
    // Holds -1 when no timer could be made; the record still serves for drawing the caret then.
    long timer;
    DRAW_CTOOLS tools;
};

namespace {

constexpr double DEG = 0.017453292519;
// Time between two toggles, so one full on and off cycle takes 800 ms.
constexpr long BLINK_MS = 400;

// Null for a null object or one that is not a text, as the text tail is read only after the type
// is checked. Callers test just the returned pointer.
TextEditState* st_of(DocObject* o)
{
    return o && o->type == OBJ_TEXT ? o->tail.text.editor : nullptr;
}

RCT client_of(DocContext* doc)
{
    return doc->view.client_rect;
}

// Drawing clipped to the window's client area: the drawing tools and the
// clip of before come back when it ends.
class ClientDrawing {
  public:
    // kept_ is built before the body sets the clip, so it captures the earlier state. The object
    // must be a named local that lives until the last drawing call, because its end brings the old
    // state back.
    ClientDrawing(DocContext* doc, WINDOW win) : kept_(win)
    {
        const RCT client = client_of(doc);
        xvt_dwin_set_clip(win, &client);
    }

  private:
    XvtDrawKeep kept_;
};

// Order is top, left, bottom, right in window pixels. After tedit_reset_dirty the box is inside
// out, so the first point added sets all four sides.
void dirty_add(TextEditState* st, PNT p)
{
    st->dirty[0] = std::min<int16_t>(st->dirty[0], p.v);
    st->dirty[1] = std::min<int16_t>(st->dirty[1], p.h);
    st->dirty[2] = std::max<int16_t>(st->dirty[2], p.v);
    st->dirty[3] = std::max<int16_t>(st->dirty[3], p.h);
}

// The client rectangle in the text frame (mm).
DRect visible_area(DocContext* doc, const TextEditState* st, const DocObject* o, RCT r)
{
    // The window rectangle goes to world millimetres and then through the inverse matrix about the
    // text's origin. For a rotated text the result is the upright box around the turned window,
    // larger than what is really seen, so clipping against it cuts off nothing visible.
    const DRect w = view_window_to_world_rect(doc, r);
    const double m[4] = {st->inv[0], st->inv[1], st->inv[2], st->inv[3]};
    return tedit_rotated_box(w, m, DPoint{o->y, o->x});
}

}  // namespace

// ---------------------------------------------------------------- geometry

DPoint tedit_transform_point(DPoint p, const double m[4], DPoint centre)
{
    // The matrix is stored by rows and turns the offset from the centre, which itself stays fixed.
    // With m = {0, -1, 1, 0}, centre (10, 10) and p = (12, 10), the offset (2, 0) becomes (0, 2)
    // and the result is (10, 12).
    DPoint r;
    r.x = centre.x + m[0] * (p.x - centre.x) + m[1] * (p.y - centre.y);
    r.y = centre.y + m[2] * (p.x - centre.x) + m[3] * (p.y - centre.y);
    return r;
}

DPoint tedit_frame_to_world(const TextEditState* st, const DocObject* o, double x, double y)
{
    DPoint p;
    p.x = x, p.y = y;
    DPoint centre;
    centre.x = o->x, centre.y = o->y;
    return tedit_transform_point(p, st->fwd, centre);
}

PNT tedit_frame_to_window(DocContext* doc, const TextEditState* st, const DocObject* o, double x, double y)
{
    const DPoint p = tedit_frame_to_world(st, o, x, y);
    return view_world_to_window(doc, &p);
}

DRect tedit_rotated_box(DRect r, const double m[4], DPoint centre)
{
    // Starts inside out so that the first corner sets every side. World y grows upward: top
    // collects the largest y and bottom the smallest, the reverse of window rectangles.
    DRect out{-1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308, -1.7976931348623157e308};
    const DPoint corners[4] = {{r.top, r.left}, {r.top, r.right}, {r.bottom, r.right}, {r.bottom, r.left}};
    for (const DPoint& c : corners) {
        const DPoint p = tedit_transform_point(c, m, centre);
        out.top = std::max(out.top, p.y);
        out.bottom = std::min(out.bottom, p.y);
        out.left = std::min(out.left, p.x);
        out.right = std::max(out.right, p.x);
    }
    return out;
}

void tedit_slanted_polygon(DocContext* doc, DocObject* obj, double top, double left, double bottom, double right,
                           double slant_deg, PNT out[5])
{
    TextEditState* st = st_of(obj);
    // out is left untouched here, so the caller must have made sure that the text has an editor.
    if (!st) return;
    // The bottom edge stays in place and the top edge moves sideways by height times tangent: a
    // box 10 mm high at 45 degrees has its top shifted 10 mm to the right.
    const double t = std::tan(slant_deg * DEG);
    const double h = top - bottom;
    const double xs[4] = {left, left + h * t, right + h * t, right};
    const double ys[4] = {bottom, top, top, bottom};
    for (int i = 0; i < 4; ++i) out[i] = tedit_frame_to_window(doc, st, obj, xs[i], ys[i]);
    // The first point is repeated to close the outline, hence five points for four corners.
    out[4] = out[0];
}

// ------------------------------------------------------------------- caret

void tedit_place_caret(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = st_of(obj);
    // An empty character array would give the clamp below an upper bound of -1 and leave no record
    // to read.
    if (!st || st->count <= 0) return;
    ObjTextTail& t = obj->tail.text;
    st->caret = std::clamp(st->caret, 0, st->count - 1);
    tedit_pos_to_line(obj, st->caret, &st->line, &st->column);
    // Inside a line the caret stands at the right edge of the character before it. At column 0
    // that character belongs to the previous line, so the pen position of the character at the
    // caret is used instead.
    const TextEditChar& rec = st->column != 0 ? st->chars[st->caret - 1] : st->chars[st->caret];
    const int32_t cx = st->column != 0 ? rec.right : rec.pen_x;
    // The inner max keeps the clamp's bounds valid when the text has no runs; r is then 0 and the
    // object's height replaces the run's size.
    const int r = std::clamp(rec.run, 0, std::max(0, t.run_count - 1));
    const TextAttr* run = t.runs ? &t.runs[r] : nullptr;
    const double yoff = run ? run->y_offset : 0.0;
    const int32_t cy = tedit_um(int64_t(rec.baseline) + tedit_um_mm(yoff));
    // Offsets from the text's origin, turned from thousandths of a millimetre into millimetres.
    // The vertical one is positive below the origin.
    st->caret_dx = (int64_t(cx) - st->origin_x) * 0.001;
    st->caret_dy = (int64_t(st->origin_y) - cy) * 0.001;
    // Must come before slant[1] is read, since the slant kept in the state is that of the run last
    // set up.
    tedit_run_slant(doc, r);
    const double tt = st->slant[1];
    const double h = run ? run->size_factor : obj->height;
    // The caret reaches from 0.3 of the size below the baseline to 1.2 above it. At size 10 that
    // is -3 to +12 mm, and both ends shift with the slant so that the caret leans like the
    // letters.
    const PNT lo = tedit_frame_to_window(doc, st, obj, cx * 0.001 - 0.3 * h * tt, cy * 0.001 - 0.3 * h);
    const PNT hi = tedit_frame_to_window(doc, st, obj, cx * 0.001 + 1.2 * h * tt, cy * 0.001 + 1.2 * h);
    // Stored as h, v, h, v, while PNT takes v first; caret_draw swaps them back.
    st->caret_line[0] = lo.h;
    st->caret_line[1] = lo.v;
    st->caret_line[2] = hi.h;
    st->caret_line[3] = hi.v;
    st->current_run = r;
    // Without a selection the anchor follows the caret, so a selection begun later starts from
    // here.
    if (!(st->flags & TEDIT_SELECTION)) st->anchor = st->caret;
    if (t.runs) {
        // The current attributes come from the first selected character, or from the one after the
        // caret. current_run may differ: between run 0 and run 1 within a line, the caret takes
        // its height from run 0 but attr is a copy of run 1.
        const int from = (st->flags & TEDIT_SELECTION) ? std::min(st->anchor, st->caret) : st->caret;
        const int fr = std::clamp(st->chars[std::clamp(from, 0, st->count - 1)].run, 0, t.run_count - 1);
        st->attr = t.runs[fr];
    }
    doc_status_changed(doc);
}

void caret_draw(int show)
{
    if (!tedit_session().blink) return;
    DocContext* doc = tedit_session().blink->doc;
    TextEditState* st = tedit_state(doc);
    if (!st) return;
    // A blocked caret can still be erased, but not drawn.
    if (st->flags & TEDIT_CARET_BLOCKED) show = 0;
    const bool drawn = st->flags & TEDIT_CARET_DRAWN;
    // The line is drawn in XOR mode, so drawing it twice removes it. The flag records whether it
    // is on screen, and a request for the state already reached must draw nothing, or it would do
    // the opposite.
    if (bool(show) == drawn) return;
    if (show)
        st->flags |= TEDIT_CARET_DRAWN;
    else
        st->flags &= ~TEDIT_CARET_DRAWN;
    WINDOW win = static_cast<WINDOW>(doc->window);
    if (!win) return;
    const ClientDrawing drawing(doc, win);
    xvt_dwin_set_draw_ctools(win, &tedit_session().blink->tools);
    // Erasing repeats the line held in caret_line. The caret must therefore be erased before
    // tedit_place_caret changes these points, or the old line stays on screen.
    xvt_dwin_draw_set_pos(win, PNT{int16_t(st->caret_line[1]), int16_t(st->caret_line[0])});
    xvt_dwin_draw_line(win, PNT{int16_t(st->caret_line[3]), int16_t(st->caret_line[2])});
}

void caret_blink_tick(DocContext* doc, EVENT*)
{
    // While a menu is open the caret keeps the state it had, shown or not.
    if (!tedit_session().blink || tedit_session().blink->doc != doc || tedit_session().menu_open) return;
    TextEditState* st = tedit_state(doc);
    if (!st || (st->flags & (TEDIT_CARET_HIDDEN | TEDIT_CARET_BLOCKED))) return;
    if (st->flags & TEDIT_SELECTION) {  // no caret beside a shown selection
        caret_draw(0);
        return;
    }
    // With the focus in another window the tick changes nothing. A null focus does not stop the
    // blinking.
    WINDOW focus = xvt_scr_get_focus_vobj();
    if (focus && focus != static_cast<WINDOW>(doc->window)) return;
    caret_draw((st->flags & TEDIT_CARET_DRAWN) ? 0 : 1);
}

int caret_blink_start(DocContext* doc)
{
    // Erases the caret of the previous document while its record still exists; after the
    // replacement nothing would know where it was drawn.
    caret_blink_stop();
    tedit_session().blink = static_cast<TeditBlink*>(std::calloc(1, sizeof(TeditBlink)));
    if (!tedit_session().blink) return 0;
    tedit_session().blink->doc = doc;
    tedit_session().blink->tools.pen = CPEN{1, PAT_SOLID, P_SOLID, COLOR(255)};
    tedit_session().blink->tools.brush = CBRUSH{PAT_NONE, COLOR(0)};
    tedit_session().blink->tools.mode = M_XOR;
    WINDOW win = doc ? static_cast<WINDOW>(doc->window) : nullptr;
    tedit_session().blink->timer = win ? xvt_timer_create(win, BLINK_MS) : XVT_TIMER_ERROR;
    if (tedit_session().blink->timer == XVT_TIMER_ERROR) {
        // The caret stays: the editing operations still draw and erase it.
        tedit_session().blink->timer = -1;
        // The result 0 covers two cases: no record at all, or a record without a timer. In the
        // second the caret works but does not blink.
        return 0;
    }
    return 1;
}

void caret_blink_stop()
{
    if (!tedit_session().blink) return;
    // Must precede the release of the record, which supplies the document and the drawing tools
    // for erasing.
    caret_draw(0);
    if (tedit_session().blink->timer != -1) xvt_timer_destroy(tedit_session().blink->timer);
    std::free(tedit_session().blink);
    tedit_session().blink = nullptr;
}

void caret_menu_open(bool open)
{
    tedit_session().menu_open = open;
}

int tedit_caret_force(DocContext* doc, int show)
{
    TextEditState* st = tedit_state(doc);
    if (!st || !tedit_session().blink || tedit_session().blink->doc != doc) return 0;
    // The hidden flag is set only for the length of the drawing, which keeps caret_blink_tick from
    // toggling in between. caret_draw itself ignores this flag, so show still takes effect, and
    // the caller's own hidden state is put back afterwards.
    const int32_t old = st->flags & TEDIT_CARET_HIDDEN;
    st->flags |= TEDIT_CARET_HIDDEN;
    caret_draw(show);
    st->flags = (st->flags & ~TEDIT_CARET_HIDDEN) | old;
    return 1;
}

int tedit_caret_hide()
{
    DocContext* doc = doc_current_document();
    TextEditState* st = tedit_state(doc);
    if (!st) return 0;
    // Unlike in tedit_caret_force, the flag stays set, so ticks leave the caret alone until
    // tedit_caret_show clears it.
    st->flags |= TEDIT_CARET_HIDDEN;
    if (tedit_session().blink && tedit_session().blink->doc == doc) caret_draw(0);
    return 1;
}

int tedit_caret_show()
{
    DocContext* doc = doc_current_document();
    TextEditState* st = tedit_state(doc);
    if (!st) return 0;
    // Drawn before the flag is cleared, so blinking resumes only once the caret is on screen.
    if (tedit_session().blink && tedit_session().blink->doc == doc) caret_draw(1);
    st->flags &= ~TEDIT_CARET_HIDDEN;
    return 1;
}

void tedit_caret_hide_in(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    if (!st) return;
    // The same lasting hide for a given document, which need not be the current one.
    st->flags |= TEDIT_CARET_HIDDEN;
    if (tedit_session().blink && tedit_session().blink->doc == doc) caret_draw(0);
}

// --------------------------------------------------------------- selection

namespace {

// The polygons of the range: each one's five window points.
std::vector<std::array<PNT, 5>> selection_polygons(DocContext* doc, DocObject* obj, int first, int last)
{
    std::vector<std::array<PNT, 5>> out;
    TextEditState* st = st_of(obj);
    if (!st || st->count <= 0) return out;
    const ObjTextTail& t = obj->tail.text;
    // The range includes last. It is cut to the existing characters, and one that ends up empty
    // gives no polygons.
    first = std::max(first, 0);
    last = std::min(last, st->count - 1);
    // A line end at the start of the range belongs to no visible character. A range of that one
    // character alone therefore shows nothing.
    if (first <= last && st->text[first] == '\r') ++first;
    if (last < first) return out;
    const DRect vis = visible_area(doc, st, obj, client_of(doc));
    // A margin of 1.2 window pixels expressed in millimetres: at a scale of 4 it is 0.3 mm.
    // Without a valid scale there is no margin and no division by zero.
    const double mx = doc->view.scale_x > 0 ? 1.2 / doc->view.scale_x : 0.0;
    const double my = doc->view.scale_y > 0 ? 1.2 / doc->view.scale_y : 0.0;
    int l0 = 0, l1 = 0;
    tedit_pos_to_line(obj, first, &l0, nullptr);
    tedit_pos_to_line(obj, last, &l1, nullptr);
    double top = std::min(t.lines[l0].top * 0.001, vis.top);
    for (int l = l0; l <= l1; ++l) {
        const TextLine& L = t.lines[l];
        int ls = 0;
        tedit_line_to_pos(obj, l, 0, &ls);
        const int from = l == l0 ? first : ls;
        // For a line in the middle of the range this is the position just behind its characters;
        // the loop below steps back over line ends to the last visible one.
        int to = l == l1 ? last : ls + L.chars;
        while (to > from && st->text[to] == '\r') --to;
        double bottom, left, right;
        const TextEditChar& fc = st->chars[std::clamp(from, 0, st->count - 1)];
        const int run = std::clamp(fc.run, 0, std::max(0, t.run_count - 1));
        // A line with characters is marked across its selected part, cut to the visible area. An
        // empty line has no width, so it gets a bar of 0.8 of the character size, for example 8 mm
        // at size 10, ending at the baseline.
        if (L.chars > 0 && st->text[from] != '\r') {
            bottom = std::max(L.bottom * 0.001, vis.bottom);
            left = std::max(fc.left * 0.001, vis.left);
            right = std::min(st->chars[to].right * 0.001, vis.right);
        } else {
            bottom = L.baseline * 0.001;
            left = fc.pen_x * 0.001;
            right = left + 0.8 * (t.runs ? t.runs[run].size_factor : obj->height);
        }
        std::array<PNT, 5> poly;
        // The whole line's polygon leans by the slant of its first selected run, even if other
        // runs follow.
        tedit_slanted_polygon(doc, obj, top + my, left - mx, bottom - my, right + mx, t.runs ? t.runs[run].slant : 0.0,
                              poly.data());
        out.push_back(poly);
        // The next line starts where this one ended, so the space between lines is marked too.
        top = bottom;
    }
    return out;
}

}  // namespace

void tedit_draw_selection(DocContext* doc, DocObject* obj, int first, int last, int xor_mode)
{
    TextEditState* st = st_of(obj);
    WINDOW win = doc ? static_cast<WINDOW>(doc->window) : nullptr;
    if (!st || !win) return;
    const auto polys = selection_polygons(doc, obj, first, last);
    if (polys.empty()) return;
    if (!xor_mode) {
        // Not painted over in white: other objects, the page's edge and
        // the grid may lie beneath the characters. The window paints the
        // area anew (the characters as they are by then with it).
        for (const auto& p : polys) {
            // Top, left, bottom, right, inside out at first; each polygon gets its own box, so
            // only the areas of the lines are painted anew.
            int16_t box[4] = {32767, 32767, -32768, -32768};
            for (const PNT& q : p) {
                dirty_add(st, q);
                box[0] = std::min(box[0], q.v), box[1] = std::min(box[1], q.h);
                box[2] = std::max(box[2], q.v), box[3] = std::max(box[3], q.h);
            }
            // A pixel around it, on the drawing area.
            const RCT c = client_of(doc);
            const int16_t grown[4] = {
                int16_t(std::max(box[0] - 1, int(c.top))), int16_t(std::max(box[1] - 1, int(c.left))),
                int16_t(std::min(box[2] + 1, int(c.bottom))), int16_t(std::min(box[3] + 1, int(c.right)))};
            // A polygon entirely outside the drawing area leaves an empty box and asks for no
            // repaint.
            if (grown[0] < grown[2] && grown[1] < grown[3]) doc_invalidate_rect(doc, grown);
        }
        return;
    }
    const ClientDrawing drawing(doc, win);
    xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
    xvt_dwin_set_std_cbrush(win, STD_BRUSH_BLACK);
    // XOR makes the marking its own inverse: the same range drawn again restores the pixels,
    // provided the layout and the view have not changed in between.
    xvt_dwin_set_draw_mode(win, M_XOR);
    for (const auto& p : polys) xvt_dwin_draw_polygon(win, p.data(), 5);
}

void tedit_selection_rect(DocContext* doc, DocObject* obj, int first, int last, RCT* out)
{
    if (!out) return;
    *out = RCT{32767, 32767, -32768, -32768};
    // When nothing is to be marked, out stays inside out with top above bottom in value, which
    // callers can test for.
    for (const auto& p : selection_polygons(doc, obj, first, last))
        for (const PNT& q : p) {
            out->top = std::min(out->top, q.v);
            out->left = std::min(out->left, q.h);
            out->bottom = std::max(out->bottom, q.v);
            out->right = std::max(out->right, q.h);
        }
}

void tedit_toggle_highlight(DocContext* doc)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = st_of(obj);
    if (!st || (st->flags & TEDIT_NO_HIGHLIGHT) || !(st->flags & TEDIT_SELECTION)) return;
    // The caret is a position between characters, so the last one marked is one less: anchor 2 and
    // caret 5, or the reverse, mark characters 2 to 4.
    tedit_draw_selection(doc, obj, std::min(st->anchor, st->caret), std::max(st->anchor, st->caret) - 1, 1);
}

void tedit_select_all(DocContext* doc, int all)
{
    DocObject* obj = tedit_object(doc);
    TextEditState* st = st_of(obj);
    if (!st) return;
    tedit_caret_force(doc, 0);
    // The old marking has to be removed while anchor and caret still describe it.
    if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
    if (all) {
        st->anchor = 0;
        // The caret goes before the last character, which therefore stays outside the selection.
        st->caret = st->count - 1;
        st->flags |= TEDIT_SELECTION;
        tedit_toggle_highlight(doc);
    } else {
        st->anchor = st->caret;
        st->flags &= ~TEDIT_SELECTION;
    }
    // Runs after the flag is settled, because it moves the anchor to the caret when there is no
    // selection.
    tedit_place_caret(doc);
    if (!(st->flags & TEDIT_SELECTION)) tedit_caret_force(doc, 1);
    doc_menu_state(doc);
}

void tedit_reset_dirty(DocContext* doc)
{
    TextEditState* st = tedit_state(doc);
    if (!st) return;
    // The empty box for dirty_add: any real coordinate is smaller than the first pair and larger
    // than the second.
    st->dirty[0] = st->dirty[1] = 32767;
    st->dirty[2] = st->dirty[3] = -32768;
}

void tedit_clip_to_client(DocContext* doc, RCT* saved)
{
    WINDOW win = doc ? static_cast<WINDOW>(doc->window) : nullptr;
    if (!win || !saved) return;
    // An all-zero rectangle stands for "no clip was set"; tedit_clip_restore recognises it and
    // passes null instead of clipping everything away.
    if (!xvt_dwin_get_clip(win, saved)) *saved = RCT{0, 0, 0, 0};
    const RCT client = client_of(doc);
    xvt_dwin_set_clip(win, &client);
}

void tedit_clip_restore(DocContext* doc, const RCT* saved)
{
    WINDOW win = doc ? static_cast<WINDOW>(doc->window) : nullptr;
    if (!win || !saved) return;
    const bool none = saved->top == 0 && saved->left == 0 && saved->bottom == 0 && saved->right == 0;
    xvt_dwin_set_clip(win, none ? nullptr : saved);
}

void tedit_ruler_area(DocContext* doc, RCT* r)
{
    TextEditState* st = tedit_state(doc);
    if (!st || !r) return;
    // The ruler's own rectangles are drawn by the tab ruler; the area it
    // takes is the ruler rectangle widened by one pixel.
    if (st->ruler_rect[0] < st->ruler_rect[2]) {
        // r is extended, not replaced, so it must hold a rectangle on entry. The test above skips
        // a ruler rectangle without height.
        r->top = std::min(r->top, st->ruler_rect[0]);
        r->left = std::min(r->left, st->ruler_rect[1]);
        r->bottom = std::max(r->bottom, st->ruler_rect[2]);
        r->right = std::max(r->right, st->ruler_rect[3]);
    }
    RCT tabs{};
    if (text_tabs_area(&tabs)) *r = view_rect_union(*r, tabs);
    r->top -= 1;
    r->left -= 1;
    r->bottom += 1;
    r->right += 1;
}

// ----------------------------------------------------------------- drawing

namespace {

// The screen colour of a run: its colour as the window draws it.
uint32_t run_rgb(const DocObject* obj, const TextAttr& a)
{
    return sys_colorspec_to_colorref(&text_run_colour(obj, a));
}

// Ends the last figure: its closing point, equal to its first, dropped
// (the fill closes it); a figure of fewer than two points left out.
void close_figure(std::vector<DcPoint>& pts, std::vector<int>& counts)
{
    if (counts.empty()) return;
    // The counts always add up to the number of points, so the last figure begins its own count
    // before the end.
    const size_t start = pts.size() - size_t(counts.back());
    // A square given as five points with the last equal to the first keeps four.
    if (counts.back() >= 2 && pts.back().h == pts[start].h && pts.back().v == pts[start].v) {
        pts.pop_back();
        --counts.back();
    }
    if (counts.back() < 2) {
        // Points and count go together, or every later figure would be read from the wrong place.
        pts.resize(start);
        counts.pop_back();
    }
}

}  // namespace

int tedit_draw_glyph(DocContext* doc, DocObject* obj, int index)
{
    TextEditState* st = st_of(obj);
    WINDOW win = doc ? static_cast<WINDOW>(doc->window) : nullptr;
    if (!st || !win || index < 0 || index >= st->count) return 0;
    const ObjTextTail& t = obj->tail.text;
    const TextEditChar& rec = st->chars[index];
    // Besides the run index this checks the units, by which the size is divided below.
    if (!t.runs || rec.run < 0 || rec.run >= t.run_count || rec.units <= 0) return 0;
    const TextAttr& run = t.runs[rec.run];
    FontHandle* font = tedit_open_font(doc, run.font_name, run.font_dir);
    if (!font) return 0;
    Glyph* g = glyph_new(font, st->text + index, -1);
    if (!g) return 0;
    // Millimetres per font unit: size 10 with 1000 units gives 0.01, so a point at height 700 lies
    // 7 mm above the baseline. The width factor applies to x only.
    const double s = run.size_factor / rec.units;
    const double sx = s * run.width_factor;
    // The caller must have called tedit_run_slant for this character's run, as tedit_redraw does.
    const double tt = st->slant[1];
    const double ox = rec.pen_x * 0.001, oy = rec.baseline * 0.001 + run.y_offset;
    std::vector<DcPoint> pts;
    std::vector<int> counts;
    GlyphPoint* chunk = nullptr;
    int n = 0;
    while ((n = glyph_read_points(g, &chunk)) > 0) {
        const size_t need = (pts.size() + size_t(n)) * 6;
        if (int64_t(need) > st->points_size) {
            auto* p = static_cast<uint8_t*>(std::realloc(st->points, need));
            if (p) {
                st->points = p;
                st->points_size = int32_t(need);
            }
        }
        for (int i = 0; i < n; ++i) {
            const GlyphPoint& q = chunk[i];
            // The slant shifts x in proportion to the height above the baseline, and that shift is
            // not scaled by the width factor.
            const double x = q.x * sx + tt * (q.y * s) + ox;
            const double y = q.y * s + oy;
            const DPoint d = tedit_frame_to_world(st, obj, x, y);
            PathPoint pp{PT_LINE, d.x, d.y};
            DcPoint w;
            view_path_point_to_window(doc, &pp, &w.h, &w.v);
            // A move ends the current figure and starts the next; every other kind of point simply
            // becomes a further corner of the polygon.
            if ((q.code & PT_KIND_MASK) == PT_MOVE || counts.empty()) {
                close_figure(pts, counts);
                counts.push_back(1);
            } else if (pts.back().h == w.h && pts.back().v == w.v) {
                continue;  // a repeated window point once
            } else {
                ++counts.back();
            }
            pts.push_back(w);
        }
    }
    close_figure(pts, counts);
    glyph_free(g);
    // A negative count is a read error and gives 0. A glyph without an outline, such as a space,
    // counts as drawn and gives 1.
    if (n < 0 || pts.empty()) return n < 0 ? 0 : 1;
    DrawDC* dc = dc_for_window(win);
    if (!dc) return 0;
    const uint32_t rgb = run_rgb(obj, run);
    // All figures go out in one call, so inner outlines are filled together with the outer one.
    dc_poly_polyline(dc, pts.data(), counts.data(), int(counts.size()), true, rgb, rgb);
    dc_free(dc);
    return 1;
}

void tedit_redraw(DocContext* doc, DocObject* obj, int first, int last)
{
    TextEditState* st = st_of(obj);
    WINDOW win = doc ? static_cast<WINDOW>(doc->window) : nullptr;
    if (!st || !win || st->count <= 0) return;
    if (st->redraw_all) {
        // The request for a full redraw is used up here and overrides the range passed in.
        st->redraw_all = 0;
        first = last = -1;
    }
    // Only two negative bounds make a full redraw. With first 3 and last -1 the text is drawn from
    // 3 to the end, but ruler and selection are left alone.
    const bool full = first < 0 && last < 0;
    const ObjTextTail& t = obj->tail.text;
    xvt_dwin_set_draw_mode(win, M_COPY);
    xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
    RCT cull = client_of(doc);
    // After a scroll only the uncovered strip needs drawing, so characters outside it are skipped.
    if (doc->scrolled) cull = RCT{doc->update_rect[0], doc->update_rect[1], doc->update_rect[2], doc->update_rect[3]};
    RCT saved{};
    const bool had_clip = xvt_dwin_get_clip(win, &saved);
    const int from = std::max(first, 0);
    const int to = last < 0 ? st->count - 1 : std::min(last, st->count - 1);
    RCT ruler{32767, 32767, -32768, -32768};
    bool any = false;
    int slant_run = -1;
    for (int i = from; i <= to; ++i) {
        const uint8_t c = uint8_t(st->text[i]);
        if (c == '\r' || c == '\n') continue;
        const TextEditChar& rec = st->chars[i];
        DRect box{rec.top * 0.001, rec.left * 0.001, rec.bottom * 0.001, rec.right * 0.001};
        const RCT wr = view_world_to_window_rect(doc, tedit_rotated_box(box, st->fwd, DPoint{obj->y, obj->x}));
        // A tab has no box of its own (all zero): it would stretch the ruler
        // to the drawing's zero.
        const bool boxless = rec.right <= rec.left && rec.top <= rec.bottom;
        // Done before the overlap test, so characters outside the window still count towards the
        // ruler's extent.
        if (!boxless) ruler = view_rect_union(ruler, wr);
        any = any || !boxless;
        if (c == '\t' || !view_rects_overlap(wr, cull)) continue;
        // The slant is set up only when the run changes, not for each character.
        if (rec.run != slant_run) {
            tedit_run_slant(doc, rec.run);
            slant_run = rec.run;
        }
        // Glyphs stay on the canvas (and, after a scroll, in the area
        // it uncovered).
        RCT clip = view_canvas_clip(doc, had_clip ? &saved : nullptr);
        if (doc->scrolled) clip = view_canvas_clip(doc, &cull);
        xvt_dwin_set_clip(win, &clip);
        tedit_draw_glyph(doc, obj, i);
        // The clip of before returns after each glyph, so nothing later in this method is cut to
        // the glyph area.
        xvt_dwin_set_clip(win, had_clip ? &saved : nullptr);
    }
    // A partial redraw sees only some characters and would shrink the ruler to them.
    if (any && full) {
        // The ruler is 20 pixels high and ends 5 above the text: with the text's top at 200 it
        // runs from 175 to 195.
        st->ruler_rect[2] = int16_t(ruler.top - 5);
        st->ruler_rect[0] = int16_t(st->ruler_rect[2] - 20);
        st->ruler_rect[1] = ruler.left;
        st->ruler_rect[3] = ruler.right;
        st->flags &= ~TEDIT_RULER_UNDRAWN;
        text_tabs_follow(doc);
    }
    (void)t;
    // Holds for one redraw only; left set, it would limit the next one to the old strip.
    doc->scrolled = 0;
    if (full) {
        // The marking is XOR, so it has to be laid over the freshly drawn characters, after the
        // loop.
        if (st->flags & TEDIT_SELECTION) tedit_toggle_highlight(doc);
        tedit_reset_dirty(doc);
        tedit_submode_redraw(doc);
    }
}

// ---------------------------------------------------------------- events

int16_t tedit_event_filter(DocContext* doc, EVENT* ep)
{
    if (!doc || !ep || !tedit_state(doc)) return 0;
    switch (ep->type) {
    case E_TIMER:
        // Both the document and the timer must match; other timers return 0 and stay available to
        // the rest of the program.
        if (tedit_session().blink && tedit_session().blink->doc == doc &&
            ep->v.timer.id == tedit_session().blink->timer) {
            caret_blink_tick(doc, ep);
            return 1;
        }
        return 0;
    case E_FOCUS:
        if (ep->v.active)
            tedit_caret_force(doc, 1);
        else
            tedit_caret_force(doc, 0);
        return 0;
    case E_UPDATE:
        // The caret is erased before the repaint so that its flag matches the screen; otherwise
        // the next toggle would erase a line that is already gone and leave a stray one. Returning
        // 0 lets the normal painting go on.
        tedit_caret_force(doc, 0);
        tedit_submode_hide(doc);
        return 0;
    default:
        return tedit_input_event(doc, ep);
    }
}
