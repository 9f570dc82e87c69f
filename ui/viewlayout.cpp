/*
 * Computes where the strips, rulers, client area and page of a document window lie, and turns
 * zooming, scrolling and window updates into changes of the document's ViewTransform. Layout runs
 * outward in: strips, client rectangle, scale, page, then scroll ranges, each step reading what
 * the one before stored. A zoom sets origin and zoom first, then derives the scale and lays out
 * again; a scroll shifts the origin by whole pixels and moves the existing picture along. The
 * update handler paints the window from that state and refreshes the scroll ranges afterwards.
 */
#include "ui/viewlayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/bus.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "core/sysui.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "platform/draw/dc.h"
#include "render/vcache.h"
#include "ui/colbar.h"
#include "ui/doccontext.h"
#include "ui/docpaint.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "ui/tool.h"
#include "document/view.h"

namespace {

// Pixels kept free around the extent when scrolling and fitting.
constexpr double MARGIN_PIXELS = 30.0;
// A zoomed rectangle fills this share of the client area.
constexpr double ZOOM_SHARE = 0.95;

struct Resolution {
    double x, y;  // pixels per inch
};

// Falls back to 96 when the toolkit reports no positive value, so fitting_zoom and view_zoom_limit
// never multiply by a zero resolution.
Resolution resolution()
{
    long hres = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HRES);
    long vres = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_VRES);
    return Resolution{hres > 0 ? double(hres) : 96.0, vres > 0 ? double(vres) : 96.0};
}

int width_of(const RCT& r)
{
    return r.right - r.left;
}

int height_of(const RCT& r)
{
    return r.bottom - r.top;
}

// Saturates instead of wrapping: 40000 becomes 32767, so a far-off edge stays on its own side of
// the window.
short to_short(long v)
{
    return short(std::clamp<long>(v, SHRT_MIN, SHRT_MAX));
}

// A truncation that stays defined for any value.
long trunc_long(double v)
{
    // NaN is the one value unequal to itself; clamp would let it through, and converting it to
    // long is undefined.
    if (!(v == v)) return 0;
    return long(std::clamp(v, -2.0e9, 2.0e9));
}

// ------------------------------------------------------------------ layout

void place_strips(DocContext* doc, const RCT& win)
{
    // Each rectangle takes its edges from the one before, so the order matters. With tools and
    // rulers on, the strip ends at 36, the vertical ruler starts at 37, and both the horizontal
    // ruler and the client area start at 38 + VIEW_VRULER_WIDTH. Without tools the strip's right
    // edge is -1, which puts the vertical ruler at 0.
    ViewTransform& v = doc->view;
    const bool tools = doc->view_flags & VIEW_TOOLS, rulers = doc->view_flags & VIEW_RULERS;
    int tool_count = 0;
    tool_active_list(doc, &tool_count);
    v.toolstrip_rect = RCT{0, 0, to_short(long(VIEW_TOOL_ROW) * tool_count + 1), short(tools ? 36 : -1)};

    if (PropPanel* status = docwin_of(doc)->status_panel) {
        // The panel keeps a pointer into the document's view, not a copy, so the strip's rectangle
        // must be set before the redraw; the panel's own rectangle is read only after it.
        status->anchor = tools ? &v.toolstrip_rect : nullptr;
        panel_redraw(status, 0);
        v.status_rect = status->rect;
    } else {
        v.status_rect = RCT{0, 0, 0, 0};
    }

    const RCT& strip = v.toolstrip_rect;
    const RCT& status = v.status_rect;
    v.vruler_rect.top = to_short(status.bottom + VIEW_HRULER_HEIGHT);
    v.vruler_rect.left = to_short(strip.right + 1);
    v.vruler_rect.bottom = win.bottom;
    v.vruler_rect.right = rulers ? to_short(v.vruler_rect.left + VIEW_VRULER_WIDTH) : strip.right;
    v.hruler_rect.top = status.bottom;
    v.hruler_rect.left = to_short(strip.right + VIEW_VRULER_WIDTH + 2);
    v.hruler_rect.right = win.right;
    v.hruler_rect.bottom = rulers ? to_short(status.bottom + VIEW_HRULER_HEIGHT) : status.bottom;

    RCT& c = v.client_rect;
    c.top = to_short(v.hruler_rect.bottom + (v.hruler_rect.bottom > 0 ? 1 : 0));
    c.left = to_short(v.vruler_rect.right + (v.vruler_rect.right > 0 ? 1 : 0));
    c.right = win.right;
    c.bottom = win.bottom;
}

// The visible part of the page inside the client rectangle.
void place_page(DocContext* doc)
{
    // The origin is the world point at the client area's lower left corner. A negative one leaves
    // room beside the page: with origin_x -10 mm at 4 pixels per mm the page starts 40 pixels
    // right of the client edge. Vertically the same origin lifts the page's lower edge by 40,
    // since window y grows downward.
    ViewTransform& v = doc->view;
    const RCT& c = v.client_rect;
    const long pw = trunc_long(doc->page_width * v.scale_x), ph = trunc_long(doc->page_height * v.scale_y);
    RCT& p = v.page_rect;
    long left = c.left;
    if (v.origin_x < 0) left -= trunc_long(v.origin_x * v.scale_x);
    long bottom = c.bottom;
    if (v.origin_y < 0) bottom += trunc_long(v.origin_y * v.scale_y);
    p.left = to_short(left);
    p.right = c.right > left + pw ? to_short(left + pw) : c.right;
    p.bottom = to_short(bottom);
    p.top = c.top < bottom - ph ? to_short(bottom - ph) : c.top;
}

// ------------------------------------------------------------------ zoom

void set_pointer_steps(DocContext* doc)
{
    doc->view.pointer_step_x = view_ruler_step(doc->view.scale_x, doc->unit);
    doc->view.pointer_step_y = view_ruler_step(doc->view.scale_y, doc->unit);
}

// Moves the origin so that w x h millimetres stand in the middle of the
// client area, where they are narrower than it.
void centre(DocContext* doc, double w, double h)
{
    // Half the spare pixels go to each side: 600 pixels of content in an 800 pixel client area
    // move the origin back by 100 pixels' worth of millimetres. Content larger than the area keeps
    // its origin in that direction.
    ViewTransform& v = doc->view;
    const long dx = width_of(v.client_rect) - trunc_long(w * v.scale_x);
    if (dx >= 0) v.origin_x -= double(dx / 2) / v.scale_x;
    const long dy = height_of(v.client_rect) - trunc_long(h * v.scale_y);
    if (dy >= 0) v.origin_y -= double(dy / 2) / v.scale_y;
}

// The zoom at which w x h millimetres fill the share of the client area.
double fitting_zoom(const DocContext* doc, double w, double h)
{
    // Each quotient is client pixels over the size in pixels at zoom 1: 800 over 400 gives 2. The
    // smaller of the two lets both directions fit, and the share turns 2 into 1.9. Callers must
    // pass a width and height above zero.
    const Resolution r = resolution();
    const RCT& c = doc->view.client_rect;
    const double zx = width_of(c) / (r.x * w * VIEW_MM_TO_INCH);
    const double zy = height_of(c) / (r.y * h * VIEW_MM_TO_INCH);
    return std::min(zx, zy) * ZOOM_SHARE;
}

// After a zoom: scale, pointer steps, centring, then the layout anew.
void apply_zoom(DocContext* doc, double w, double h)
{
    // The zoom must be limited before the scale is computed from it, and the steps and centring
    // need that new scale. The layout comes last because the page rectangle and scroll ranges
    // depend on the centred origin. The window itself is not invalidated here; that is left to the
    // caller.
    view_zoom_limit(doc);
    view_compute_scale(&doc->view);
    set_pointer_steps(doc);
    centre(doc, w, h);
    vcache_invalidate(doc, nullptr);
    view_layout(doc, 0);
    view_update_scrollbars(doc);
}

// ------------------------------------------------------------------ scrolling

// The scroll position of a value: trunc((value - min) / step), kept to
// 0..range.
long scroll_pos(double value, const ViewScroll& s)
{
    // The step is zero when the range is zero, and a zero scale can make it infinite or NaN; such
    // a step maps everything to position 0.
    if (!(s.step != 0.0) || !std::isfinite(s.step)) return 0;
    return std::clamp<long>(trunc_long((value - s.min) / s.step), 0, s.range);
}

struct Extent {
    double left, bottom, right, top;
};

// The page widened by every object's box (the object being placed left
// out).
Extent world_extent(const DocContext* doc)
{
    Extent e{0.0, 0.0, doc->page_width, doc->page_height};
    for (const DocObject* o = doc->first_object; o; o = o->next) {
        if (doc->placing && o == doc->current_object) continue;
        const DRect& b = o->bbox;
        // Crossed edges, or a NaN among them, fail this test and would otherwise spoil the extent.
        if (!(b.top >= b.bottom && b.right >= b.left)) continue;  // no box
        e.left = std::min(e.left, b.left);
        e.right = std::max(e.right, b.right);
        e.bottom = std::min(e.bottom, b.bottom);
        e.top = std::max(e.top, b.top);
    }
    return e;
}

// The new scroll position of an action: 1 and 2 a line, 3 and 4 a page
// back and forward, 5 the thumb's position; anything else stays.
long scroll_target(long pos, long line, long page, const EVENT* ep)
{
    // The result may lie outside the range; view_scroll clamps it before use.
    switch (ep->v.scroll.what) {
    case SC_LINE_UP:
        return pos - line;
    case SC_LINE_DOWN:
        return pos + line;
    case SC_PAGE_UP:
        return pos - page;
    case SC_PAGE_DOWN:
        return pos + page;
    case SC_THUMB:
        return ep->v.scroll.pos;
    default:
        return pos;
    }
}

// Moves the pixels and paints what they uncovered, then the moved ruler:
// two updates, so that neither grows into the other's area.
void move_pixels(DocContext* doc, int dx, int dy)
{
    // The cached picture is shifted even without a window, so that it keeps matching the origin,
    // which the caller has already changed.
    vcache_scroll(doc, nullptr, dx, dy);
    doc->scrolled = 1;
    WINDOW win = doc->window;
    if (!win) return;
    xvt_dwin_scroll_rect(win, &doc->view.client_rect, dx, dy);
    xvt_dwin_update(win);
    if (doc->view_flags & VIEW_RULERS) {
        // A horizontal move changes the horizontal ruler alone, and a vertical move the vertical
        // one.
        if (dx) xvt_dwin_invalidate_rect(win, &doc->view.hruler_rect);
        if (dy) xvt_dwin_invalidate_rect(win, &doc->view.vruler_rect);
        xvt_dwin_update(win);
    }
}

}  // namespace

void view_layout(DocContext* doc, int invalidate)
{
    // A context without a window has no client rectangle to lay out and keeps its old values.
    if (!doc || !doc->window) return;
    WINDOW win = doc->window;
    RCT area{};
    xvt_vobj_get_client_rect(win, &area);
    place_strips(doc, area);
    if (docwin_of(doc)->colour_bar) {
        // The colour bar hangs on the vertical ruler's rectangle, so place_strips must have run.
        docwin_of(doc)->colour_bar->anchor = &doc->view.vruler_rect;
        panel_redraw(docwin_of(doc)->colour_bar, 0);
    }
    // Subscribers see the new strips, and what they change in the client rectangle still counts
    // for the page and scroll ranges computed below.
    bus_broadcast(VIEW_MSG_LAYOUT, doc, 0);
    if (docwin_of(doc)->colour_bar && app_options && app_options->colorbar_bottom)
        doc->view.client_rect.bottom = docwin_of(doc)->colour_bar->rect.top;
    view_compute_scale(&doc->view);
    place_page(doc);
    view_scroll_ranges(doc);
    if (invalidate) xvt_dwin_invalidate_rect(win, nullptr);
}

void view_invalidate(DocContext* doc, int rulers)
{
    // The tool strip and status line are left alone; view_relayout invalidates the whole window
    // instead.
    if (!doc || !doc->window) return;
    xvt_dwin_invalidate_rect(doc->window, &doc->view.client_rect);
    if (rulers && (doc->view_flags & VIEW_RULERS)) {
        xvt_dwin_invalidate_rect(doc->window, &doc->view.hruler_rect);
        xvt_dwin_invalidate_rect(doc->window, &doc->view.vruler_rect);
    }
}

void view_relayout(DocContext* doc, WINDOW win)
{
    if (!doc || !win) return;
    view_layout(doc, 0);
    vcache_invalidate(doc, nullptr);
    view_update_scrollbars(doc);
    xvt_dwin_invalidate_rect(win, nullptr);
}

int view_zoom_rect(DocContext* doc, const DRect* rect)
{
    if (!doc) return 0;
    // Without a rectangle the whole page is shown, from its origin at (0, 0).
    double w = doc->page_width, h = doc->page_height;
    double ox = 0.0, oy = 0.0;
    if (rect) {
        // The size is taken without sign, but the origin uses left and bottom as given, so the
        // rectangle should have left below right and bottom below top.
        w = std::fabs(rect->right - rect->left);
        h = std::fabs(rect->bottom - rect->top);
        ox = rect->left;
        oy = rect->bottom;
    }
    // Written as negations so that NaN is refused along with zero, before fitting_zoom divides by
    // them and before the view is changed.
    if (!(w > 0.0) || !(h > 0.0)) return 0;
    doc->view.origin_x = ox;
    doc->view.origin_y = oy;
    doc->view.zoom = fitting_zoom(doc, w, h);
    apply_zoom(doc, w, h);
    return 1;
}

void view_zoom_limit(DocContext* doc)
{
    if (!doc) return;
    // The box is widened to hold the world origin and the whole page, so the limit covers the page
    // even when the objects are few or small.
    DRect box{};
    sel_bbox(&box, doc, 0);
    box.left = std::min(box.left, 0.0);
    box.bottom = std::min(box.bottom, 0.0);
    box.right = std::max(box.right, doc->page_width);
    box.top = std::max(box.top, doc->page_height);
    const Resolution r = resolution();
    // This is twice the box's pixel size at zoom 1, so the box may span at most half of
    // VIEW_COORD_LIMIT: 2000 pixels give 4000, and the zoom stops at VIEW_COORD_LIMIT / 4000.
    const double w = (box.right - box.left) * r.x * VIEW_MM_TO_INCH * 2.0;
    const double h = (box.top - box.bottom) * r.y * VIEW_MM_TO_INCH * 2.0;
    double zmax = HUGE_VAL;
    if (w > 0.0) zmax = VIEW_COORD_LIMIT / w;
    if (h > 0.0) zmax = std::min(zmax, VIEW_COORD_LIMIT / h);
    // The whole view shows the page, whatever lies far beside it.
    if (doc->page_width > 0.0 && doc->page_height > 0.0)
        zmax = std::max(zmax, fitting_zoom(doc, doc->page_width, doc->page_height));
    if (doc->view.zoom > zmax) doc->view.zoom = zmax;
}

void view_zoom_fit(DocContext* doc)
{
    if (!doc) return;
    // Must come before the origin and zoom change, so that view_back can return to the present
    // view.
    view_history_push(doc);
    DRect box{doc->page_height, 0.0, 0.0, doc->page_width};
    if (doc->first_object) sel_bbox(&box, doc, (xvt_kbd_get_modifiers() & XVT_MOD_CONTROL) ? 1 : 0);
    ViewTransform& v = doc->view;
    // The margin is measured at the old scale: at 3 pixels per mm it is 10 mm on each side, so a
    // 200 mm box is fitted as 220 mm. On screen it therefore differs from 30 pixels once the zoom
    // changes.
    const double mx = MARGIN_PIXELS / v.scale_x, my = MARGIN_PIXELS / v.scale_y;
    v.origin_x = box.left - mx;
    v.origin_y = box.bottom - my;
    const double w = (box.right - box.left) + 2.0 * mx, h = (box.top - box.bottom) + 2.0 * my;
    v.zoom = fitting_zoom(doc, w, h);
    apply_zoom(doc, w, h);
    view_invalidate(doc, 1);
}

int view_history_push(DocContext* doc)
{
    if (!doc) return 0;
    ViewTransform& v = doc->view;
    // An index of -1 means an empty history and is tested first, which keeps the array access
    // valid. Only the zoom is compared, so a view that was merely scrolled adds no entry.
    if (v.history_index < 0 || v.zoom != v.history_zoom[v.history_index]) {
        // When full, the oldest entry drops out and the others move down one place; the index then
        // stands one short of the end, and the increment below makes the last slot the new entry.
        if (v.history_index >= VIEW_HISTORY - 1) {
            for (int i = 1; i < VIEW_HISTORY; ++i) {
                v.history_zoom[i - 1] = v.history_zoom[i];
                v.history_origin[i - 1] = v.history_origin[i];
            }
            v.history_index = VIEW_HISTORY - 2;
        }
        ++v.history_index;
        v.history_zoom[v.history_index] = v.zoom;
        v.history_origin[v.history_index] = DPoint{v.origin_y, v.origin_x};
    }
    menu_update_state(doc);
    return 0;
}

void view_back(DocContext* doc)
{
    if (!doc) return;
    ViewTransform& v = doc->view;
    // With nothing left to go back to, the whole page is shown.
    if (v.history_index < 0) {
        v.history_index = -1;
        view_zoom_rect(doc, nullptr);
        view_layout(doc, 1);
        return;
    }
    v.zoom = v.history_zoom[v.history_index];
    v.origin_y = v.history_origin[v.history_index].y;
    v.origin_x = v.history_origin[v.history_index].x;
    // The layout below uses the scale, which must follow the restored zoom first. Lowering the
    // index afterwards drops the entry, so the next call goes one view further back.
    view_compute_scale(&v);
    --v.history_index;
    vcache_invalidate(doc, nullptr);
    view_layout(doc, 0);
    view_update_scrollbars(doc);
    view_invalidate(doc, 1);
}

void view_scroll_ranges(DocContext* doc)
{
    if (!doc) return;
    ViewTransform& v = doc->view;
    const Extent e = world_extent(doc);
    const double mx = MARGIN_PIXELS / v.scale_x, my = MARGIN_PIXELS / v.scale_y;
    v.hscroll.min = e.left - mx;
    // The bar has one position per client pixel, and the step is the millimetres per position.
    // With the extent and margins from -10 to 410 mm and 800 page pixels at 4 per mm, the step is
    // (410 - 200 + 10) / 800 = 0.275 mm; position 800 then puts the origin at 210 mm, just showing
    // the right end.
    v.hscroll.range = std::max(0, width_of(v.client_rect));
    v.hscroll.step = v.hscroll.range > 0
                         ? ((e.right + mx - width_of(v.page_rect) / v.scale_x) - v.hscroll.min) / v.hscroll.range
                         : 0.0;
    v.vscroll.min = e.bottom - my;
    v.vscroll.range = std::max(0, height_of(v.client_rect));
    v.vscroll.step = v.vscroll.range > 0
                         ? ((e.top + my - height_of(v.page_rect) / v.scale_y) - v.vscroll.min) / v.vscroll.range
                         : 0.0;
    view_update_scrollbars(doc);
}

void view_update_scrollbars(DocContext* doc)
{
    if (!doc || !doc->window) return;
    const ViewTransform& v = doc->view;
    WINDOW win = doc->window;
    xvt_sbar_set_range(win, WC_HSCROLL, 0, v.hscroll.range);
    xvt_sbar_set_range(win, WC_VSCROLL, 0, v.vscroll.range);
    // The vertical position below is reversed, because the world's y grows upward while the bar
    // counts from the top: the lowest origin gives the full range.
    if (v.hscroll.range > 0) xvt_sbar_set_pos(win, WC_HSCROLL, int(scroll_pos(v.origin_x, v.hscroll)));
    if (v.vscroll.range > 0)
        xvt_sbar_set_pos(win, WC_VSCROLL, int(v.vscroll.range - scroll_pos(v.origin_y, v.vscroll)));
}

void view_scroll(DocContext* doc, const EVENT* ep)
{
    if (!doc || !ep) return;
    ViewTransform& v = doc->view;
    const bool horizontal = ep->type == E_HSCROLL;
    const ViewScroll& s = horizontal ? v.hscroll : v.vscroll;
    if (s.range == 0) return;
    // A step of zero or less means there is nothing to scroll over; setting the bars again puts a
    // dragged thumb back.
    if (!(s.step > 0.0)) {
        view_update_scrollbars(doc);
        return;
    }
    long dx = 0, dy = 0;
    if (horizontal) {
        // The position is not clamped here, as centring may have put the origin outside the range;
        // the target is.
        const long pos = trunc_long((v.origin_x - s.min) / s.step);
        // The divisor 1.1 keeps part of the old view in sight. At 800 pixels, a step of 0.275 mm
        // and 4 pixels per mm, a page is 661 positions or about 727 pixels, and a line is 66.
        const long page = trunc_long(width_of(v.client_rect) / (s.step * v.scale_x * 1.1));
        const long to = std::clamp<long>(scroll_target(pos, page / 10, page, ep), 0, s.range);
        // The clamp can alter the position even when no action was asked for, so SC_NONE is tested
        // separately.
        if (to != pos && ep->v.scroll.what != SC_NONE) {
            // The origin moves by the truncated pixel count, not by the positions, so that picture
            // and transform agree exactly. From position 0 to 661 dx is -727: the pixels go left
            // and the origin grows by 181.75 mm.
            dx = trunc_long((pos - to) * s.step * v.scale_x);
            v.origin_x -= dx / v.scale_x;
        }
    } else {
        const long pos = trunc_long(s.range - (v.origin_y - s.min) / s.step);
        const long page = trunc_long(height_of(v.client_rect) / (s.step * v.scale_y * 1.1));
        const long to = std::clamp<long>(scroll_target(pos, page / 8, page, ep), 0, s.range);
        if (to != pos && ep->v.scroll.what != SC_NONE) {
            dy = trunc_long((pos - to) * s.step * v.scale_y);
            v.origin_y += dy / v.scale_y;
        }
    }
    if (dx || dy) move_pixels(doc, int(std::clamp<long>(dx, -32767, 32767)), int(std::clamp<long>(dy, -32767, 32767)));
    view_update_scrollbars(doc);
}

void view_update_event(WINDOW win, const RCT* update)
{
    // Nothing is painted while the colour bar suppresses it; the second test below refuses a
    // window that is not the context's own.
    if (col_bar_paint_suppressed || !update) return;
    DocContext* doc = docwin_context_of(win);
    if (!doc || doc->window != win) return;
    doc->update_rect[0] = update->top;
    doc->update_rect[1] = update->left;
    doc->update_rect[2] = update->bottom;
    doc->update_rect[3] = update->right;
    sys_wait_cursor();
    const ViewTransform& v = doc->view;
    const RCT corner = view_ruler_corner(doc);
    if ((doc->view_flags & VIEW_RULERS) &&
        (xvt_dwin_is_update_needed(win, &v.hruler_rect) || xvt_dwin_is_update_needed(win, &v.vruler_rect) ||
         xvt_dwin_is_update_needed(win, &corner)))
        view_draw_rulers(doc);
    // The strip is drawn whenever the update reaches it, also in a paint
    // limited to changed objects: the status line's panels meet its edge,
    // and a panel drawn again there must not stay over it.
    if ((doc->view_flags & VIEW_TOOLS) && xvt_dwin_is_update_needed(win, &v.toolstrip_rect)) tool_draw_strip(doc);
    if (xvt_dwin_is_update_needed(win, &v.client_rect)) {
        DrawDC* dc = dc_for_window(win);
        // The record carries the drawing context to both events, so it is freed only after the
        // second.
        DrawEventRecord rec = docwin_draw_record(doc, nullptr, dc);
        bus_broadcast(WIN_MSG_DIB_PAINT_BEGIN, &rec, 0);
        // The document paints its canvas and the frame around it only,
        // never the rulers and the strip beside it that the same update
        // may cover.
        const RCT canvas = view_canvas_clip(doc, update, 1);
        xvt_dwin_set_clip(win, &canvas);
        docwin_draw(doc);
        bus_broadcast(WIN_MSG_DIB_PAINT_END, &rec, 0);
        dc_free(dc);
        // Whatever changed the objects painted them again: the scroll bars
        // reach every object where it is now.
        view_scroll_ranges(doc);
    }
    // The canvas clip must not outlast this update, or later drawing in the strips would be cut
    // off.
    xvt_dwin_set_clip(win, nullptr);
    sys_normal_cursor();
    // Comes after the normal cursor is restored, which would otherwise replace the tool's own.
    tool_set_cursor(doc);
}
