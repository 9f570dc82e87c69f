// The point editor's overlay, bounds and visibility.
#include "pointedit/digidraw.h"

#include <cmath>
#include <cstdlib>

#include "core/bus.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "pointedit/digi.h"
#include "pointedit/diginput.h"
#include "pointedit/digiorder.h"
#include "pointedit/digiroute.h"
#include "platform/toolkit/drawkeep.h"
#include "pointedit/digistore.h"
#include "tablet/tablet.h"
#include "document/object.h"
#include "document/doccontext.h"
#include "document/view.h"

namespace {

// Exclusive-or drawing with the pen in a colour, clipped to the client
// area (inside a paint's area); the window's tools and clipping come back
// at the end.
class XorPen {
  public:
    // kept_ is built before the tools are changed, so it holds the state found on entry and gives
    // that back when the pen leaves scope. Pens can therefore nest: digi_draw_loop makes one
    // without a clip inside the clipped pen of digi_xor_loops.
    XorPen(WINDOW win, COLOR colour, const RCT* clip) : kept_(win)
    {
        DRAW_CTOOLS ct = kept_.tools();
        ct.pen = CPEN{1, PAT_SOLID, P_SOLID, colour};
        ct.brush = CBRUSH{PAT_HOLLOW, colour};
        ct.mode = M_XOR;
        xvt_dwin_set_draw_ctools(win, &ct);
        if (clip) kept_.clip_within(*clip);
    }

  private:
    XvtDrawKeep kept_;
};

// A null doc gives NULL_WIN, which the callers test before they draw.
WINDOW window_of(DocContext* doc)
{
    return doc ? static_cast<WINDOW>(doc->window) : NULL_WIN;
}

// A mark is removed by drawing it again in the same colour. The kind and the colour option must
// therefore give the same answer both times, and a changed option needs a repaint of the marks
// already on the screen.
COLOR mark_colour(int kind)
{
    const bool coloured = digi_options() & DIGI_OPT_COLOURED_MARKS;
    switch (kind) {
    case PT_MOVE:
        return DIGI_COLOUR_RED;
    case PT_ARC_END:
        return coloured ? DIGI_COLOUR_MAGENTA : DIGI_COLOUR_BLACK;
    case PT_SPLINE:
        return coloured ? DIGI_COLOUR_BLUE : DIGI_COLOUR_BLACK;
    default:
        return DIGI_COLOUR_BLACK;
    }
}

// The cell of a mark around a point: 7 pixels (3 up and left), 11 with
// large marks (5 up and left).
RCT mark_cell(PNT pt)
{
    // Right and bottom lie one past the last pixel. With small marks a point at h = 100 gives left
    // 97 and right 104, that is pixels 97 to 103 with the point in the middle.
    const bool large = digi_options() & DIGI_OPT_LARGE_MARKS;
    const short size = large ? 11 : 7, off = large ? 5 : 3;
    return RCT{short(pt.v - off), short(pt.h - off), short(pt.v - off + size), short(pt.h - off + size)};
}

// Outline of the cell (plain mark) or its whole area (selected mark).
void draw_mark(WINDOW win, PNT pt, bool selected)
{
    const RCT r = mark_cell(pt);
    if (selected) {
        // The area is filled in the colour of the current pen, so the pen colour has to be set
        // before the call. The pen itself is switched off meanwhile, so that the border is not
        // drawn over the filling.
        DRAW_CTOOLS ct;
        xvt_dwin_get_draw_ctools(win, &ct);
        const CPEN pen = ct.pen;
        ct.pen.pat = PAT_HOLLOW;
        ct.brush = CBRUSH{PAT_SOLID, pen.color};
        xvt_dwin_set_draw_ctools(win, &ct);
        xvt_dwin_draw_rect(win, &r);
        // The hollow brush comes back together with the pen: digi_draw_marks may draw its
        // collision circle next with these tools, and that has to stay an outline.
        ct.pen = pen;
        ct.brush.pat = PAT_HOLLOW;
        xvt_dwin_set_draw_ctools(win, &ct);
    } else {
        // The last row and column are taken at bottom - 1 and right - 1, so the outline lies on
        // the outermost pixels of the area a selected mark fills.
        const PNT p[5] = {{r.top, r.left},
                          {r.top, short(r.right - 1)},
                          {short(r.bottom - 1), short(r.right - 1)},
                          {short(r.bottom - 1), r.left},
                          {r.top, r.left}};
        // Each corner once: a closed outline drawn as one polyline.
        xvt_dwin_draw_polyline(win, p, 5);
    }
}

void set_pen_colour(WINDOW win, COLOR colour)
{
    DRAW_CTOOLS ct;
    xvt_dwin_get_draw_ctools(win, &ct);
    ct.pen.color = colour;
    xvt_dwin_set_draw_ctools(win, &ct);
}

// The direction arrow at the start of a loop.
void draw_arrow(WINDOW win, const PNT* screen, int n, const PathPoint* points)
{
    if (n < 2) return;
    int a = 0, b = 1;
    double h = (screen[0].h + screen[1].h) / 2.0, v = (screen[0].v + screen[1].v) / 2.0;
    // When the second point is a filler, the direction is taken from points 1 and 2 and the tip
    // sits on point 2, not in the middle of the first segment. That needs a third point.
    if (points[1].code == PT_SPLINE_FILL) {
        if (n < 3) return;
        a = 1;
        b = 2;
        h = screen[2].h;
        v = screen[2].v;
    }
    const double xa = points[a].x, ya = points[a].y, xb = points[b].x, yb = points[b].y;
    double t;
    // Equal x would divide by zero below, so a vertical segment gets its angle directly: a quarter
    // turn when it runs down on the screen, three quarters when it runs up.
    if (xa == xb)
        t = yb < ya ? 1.5707963268 : 4.7123889804;
    else {
        // The x difference is swapped against the y difference because window v grows downwards.
        // The arc tangent covers half a turn only, so a segment running left gets pi added.
        t = std::atan((yb - ya) / (xa - xb));
        if (xb < xa) t += 3.14159265359;
    }
    // The two barbs lie 2.35 radians, about 135 degrees, to either side of the direction. For a
    // segment running right t is 0, and the barbs end about 6 pixels left of the tip, one 6 below
    // it and one 6 above.
    double u = t + 2.35;
    const PNT anchor{short(v), short(h)};
    PNT p[3];
    p[0] = PNT{view_clamp_coord(v + 8 * std::sin(u)), view_clamp_coord(h + 8 * std::cos(u))};
    p[1] = anchor;
    u -= 4.7;
    p[2] = PNT{view_clamp_coord(v + 8 * std::sin(u)), view_clamp_coord(h + 8 * std::cos(u))};
    xvt_dwin_draw_polyline(win, p, 3);
}

// Loop i's points mapped into the screen buffer: the point count mapped.
int map_loop(DocContext* doc, int loop, PathPoint** pts_out, int* index_out)
{
    // The loop can still be locked on return, and the index is handed out even when 0 points were
    // mapped, so the caller passes it to digi_release_loop in either case.
    DocObject* obj = digi_state()->object;
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(obj, loop, &pts);
    *index_out = idx;
    *pts_out = pts;
    if (idx < 0 || !pts) return 0;
    const int n = int(digi_state()->table.loops[loop].count);
    if (!digi_to_screen(doc, pts, nullptr, n, 0, 1)) return 0;
    return n;
}

}  // namespace

int32_t digi_options()
{
    return app_options ? app_options->global_flags : 0;
}

PNT* digi_screen()
{
    return digi_state() ? digi_state()->screen : nullptr;
}

int digi_to_screen(DocContext* doc, const PathPoint* points, PNT* screen, int count, int grow_max, int grow)
{
    if (!doc || !points) return 0;
    if (grow) {
        if (!digi_state()) return 0;
        // The surplus saves a reallocation when a slightly longer loop follows: 50 points ask for
        // room for 200.
        const int need = 2 * (grow_max ? grow_max : count) + 100;
        if (digi_state()->screen_capacity < need || !digi_state()->screen) {
            // The result goes into a separate pointer, so a failed realloc leaves the old buffer
            // and its capacity valid. A successful one may move the buffer, and a pointer got
            // earlier from digi_screen must then be fetched again.
            auto* p = static_cast<PNT*>(std::realloc(digi_state()->screen, sizeof(PNT) * size_t(need)));
            if (!p) return 0;
            digi_state()->screen = p;
            digi_state()->screen_capacity = need;
        }
        screen = digi_state()->screen;
    }
    if (!screen) return 0;
    const ViewTransform& vt = doc->view;
    for (int i = 0; i < count; ++i) {
        screen[i].h = view_clamp_coord((points[i].x - vt.origin_x) * vt.scale_x + vt.client_rect.left);
        // Document y runs up and window v down, so v is measured from the bottom edge. With bottom
        // 600, origin 0 and scale 2, y = 100 gives v = 400.
        screen[i].v = view_clamp_coord(vt.client_rect.bottom - (points[i].y - vt.origin_y) * vt.scale_y);
    }
    return 1;
}

void digi_draw_loop(WINDOW win, const PNT* screen, int n, COLOR colour, const PathPoint* points)
{
    if (win == NULL_WIN || !screen || n < 1) return;
    // No clip is set here. Callers that need one put a clipped pen or an XvtDrawKeep around the
    // call.
    XorPen pen(win, colour, nullptr);
    if (n >= 2) xvt_dwin_draw_polyline(win, screen, n);
    // The arrow belongs to the exclusive-or picture: an outline drawn with points has to be
    // removed with points too, and under the same direction option, or the arrow stays behind.
    if ((digi_options() & DIGI_OPT_DIRECTION) && points && pt_kind(points[0].code) == PT_MOVE)
        draw_arrow(win, screen, n, points);
}

void digi_draw_marks(DocContext* doc, const PathPoint* points, const PNT* screen, int count)
{
    const WINDOW win = window_of(doc);
    if (win == NULL_WIN || !points || !screen) return;
    XorPen pen(win, DIGI_COLOUR_BLACK, &doc->view.client_rect);
    for (int i = 0; i < count; ++i) {
        if (points[i].code == PT_SPLINE_FILL) continue;
        const int k = pt_kind(points[i].code);
        if (k < PT_MOVE || k > PT_CLOSE) continue;
        // The colour is set again for each mark because the collision circle of an earlier point
        // leaves the pen red.
        set_pen_colour(win, mark_colour(k));
        draw_mark(win, screen[i], (points[i].code & PTF_SELECTED) != 0);
        if (points[i].code & PTF_KERF_COLLISION) {
            set_pen_colour(win, DIGI_COLOUR_RED);
            const RCT c{short(screen[i].v - 12), short(screen[i].h - 12), short(screen[i].v + 12),
                        short(screen[i].h + 12)};
            xvt_dwin_draw_oval(win, &c);
        }
    }
}

void togglePoint(DocContext* doc, int32_t code, PNT pt)
{
    const WINDOW win = window_of(doc);
    if (win == NULL_WIN) return;
    const int k = pt_kind(code);
    if (k < PT_MOVE || k > PT_CLOSE) {
        log_trace("togglePoint %d", code);
        return;
    }
    XorPen pen(win, mark_colour(k), &doc->view.client_rect);
    // The plain mark and the selected mark together: over either one the
    // other remains.
    draw_mark(win, pt, false);
    draw_mark(win, pt, true);
}

void digi_draw_tool_mark(DocContext* doc, int mark, PNT pt, int centred)
{
    const WINDOW win = window_of(doc);
    mark = std::abs(mark);
    if (win == NULL_WIN || mark > 4) return;
    XorPen pen(win, DIGI_COLOUR_TOOL_MARK, &doc->view.client_rect);
    // Centred, the 10 pixel box lies around the point, otherwise to its upper right. A point at v
    // = 100, h = 50 then gives v 89 to 99 and h 50 to 60.
    const short top = centred ? short(pt.v - 6) : short(pt.v - 11);
    const short left = centred ? short(pt.h - 5) : pt.h;
    const short r = short(left + 10), b = short(top + 10), mh = short(left + 5), mv = short(top + 5);
    switch (mark) {
    case 0: {  // cross
        const PNT a[2] = {{mv, left}, {mv, short(r + 1)}};
        // The upright is split at the bar, because a pixel drawn twice in exclusive-or mode goes
        // blank. The diagonal cross splits its second stroke for the same reason.
        const PNT c[2] = {{top, mh}, {mv, mh}};
        const PNT d[2] = {{short(mv + 1), mh}, {short(b + 1), mh}};
        xvt_dwin_draw_polyline(win, a, 2);
        xvt_dwin_draw_polyline(win, c, 2);
        xvt_dwin_draw_polyline(win, d, 2);
        break;
    }
    case 1: {  // diagonal cross
        const PNT a[2] = {{top, left}, {b, r}};
        const PNT c[2] = {{b, left}, {short(mv + 1), short(mh - 1)}};
        const PNT d[2] = {{short(mv - 1), short(mh + 1)}, {top, r}};
        xvt_dwin_draw_polyline(win, a, 2);
        xvt_dwin_draw_polyline(win, c, 2);
        xvt_dwin_draw_polyline(win, d, 2);
        break;
    }
    case 2: {  // circle, as a polygon: drawn twice it leaves no trace
        PNT p[17];
        // Sixteen steps need seventeen points, the last repeating the first to close the figure.
        // Step 2, at 45 degrees, gives 5 * 0.707 = 3.54, rounded to 4 pixels each way.
        for (int i = 0; i <= 16; ++i) {
            const double t = i * 3.14159265358979 / 8;
            p[i] = PNT{short(mv + std::lround(5 * std::sin(t))), short(mh + std::lround(5 * std::cos(t)))};
        }
        xvt_dwin_draw_polyline(win, p, 17);
        break;
    }
    case 3: {  // square
        const PNT p[5] = {{top, left}, {top, r}, {b, r}, {b, left}, {top, left}};
        xvt_dwin_draw_polyline(win, p, 5);
        break;
    }
    // Only 4 arrives here, since larger values have returned above. The handles of the scale frame
    // use this mark.
    default: {  // diamond
        const PNT p[5] = {{top, mh}, {mv, r}, {b, mh}, {mv, left}, {top, mh}};
        xvt_dwin_draw_polyline(win, p, 5);
        break;
    }
    }
}

void digi_xor_loops(DocContext* doc, int loop, int marks, int outline)
{
    if (!digi_state() || !doc || !digi_state()->object) return;
    const WINDOW win = window_of(doc);
    if (win == NULL_WIN) return;
    DigiLoopTable& t = digi_state()->table;
    // A negative loop covers the whole table. An index past the end draws nothing, because the
    // loop condition tests the count as well.
    const int first = loop < 0 ? 0 : loop, last = loop < 0 ? int(t.count) - 1 : loop;
    for (int i = first; i <= last && i < int(t.count); ++i) {
        if (!(t.loops[i].flags & DLF_VISIBLE)) continue;
        PathPoint* pts = nullptr;
        int idx = -1;
        // The points land in the shared screen buffer from index 0 on, so each loop is drawn
        // before the next one is mapped, and whatever the buffer held before is overwritten.
        const int n = map_loop(doc, i, &pts, &idx);
        if (n > 0) {
            // This pen supplies the clip for the outline, as digi_draw_loop makes its own pen
            // without one.
            XorPen pen(win, DIGI_COLOUR_BLACK, &doc->view.client_rect);
            if (outline) digi_draw_loop(win, digi_state()->screen, n, DIGI_COLOUR_BLACK, pts);
            if (marks) digi_draw_marks(doc, pts, digi_state()->screen, n);
        }
        // The release stands outside the test because map_loop can lock a loop and still report 0
        // points. Drawing changes no point, so no change flag is passed.
        digi_release_loop(digi_state()->object, idx, 0);
    }
}

void digi_xor_overlay(DocContext* doc)
{
    if (!digi_state() || !doc || !digi_state()->object) return;
    DigiLoopTable& t = digi_state()->table;
    for (int i = 0; i < int(t.count); ++i) {
        // The loop in input_loop is left out here and in digi_redraw alike, so neither draws its
        // outline nor refreshes its visibility.
        if (i == digi_state()->input_loop) continue;
        const bool selected = t.loops[i].flags & DLF_SELECTED;
        digi_xor_loops(doc, i, selected, 1);
    }
}

void digi_drag_preview(DocContext* doc, int dx, int dy, COLOR colour, int still)
{
    if (!digi_state() || !doc || !digi_state()->screen) return;
    const WINDOW win = window_of(doc);
    if (win == NULL_WIN) return;
    XorPen pen(win, colour, &doc->view.client_rect);
    for (int g = 0; g < digi_state()->group_count; ++g) {
        const DigiGroup& grp = digi_state()->groups[g];
        if (grp.screen_offset < 0 || grp.screen_count < 2) continue;
        // A run whose stored place reaches past the buffer is skipped, not read out of bounds.
        if (grp.screen_offset + grp.screen_count > digi_state()->screen_capacity) continue;
        const int h = g == still ? 0 : dx, v = g == still ? 0 : dy;
        // The run is moved in a copy, and the buffer keeps the starting positions. The offsets
        // therefore count from the start of the drag, and a second call with the same offsets
        // removes the preview.
        std::vector<PNT> moved(size_t(grp.screen_count));
        for (int i = 0; i < grp.screen_count; ++i) {
            const PNT& p = digi_state()->screen[grp.screen_offset + i];
            moved[size_t(i)] = PNT{view_clamp_coord(double(p.v) + v), view_clamp_coord(double(p.h) + h)};
        }
        // No direction arrow: the run's points carry no positions for one.
        digi_draw_loop(win, moved.data(), grp.screen_count, colour, nullptr);
    }
}

void digi_redraw(DocContext* doc)
{
    if (!digi_state() || !doc || !digi_state()->object) return;
    DigiLoopTable& t = digi_state()->table;
    // The flags are refreshed first, because digi_xor_overlay passes over loops without
    // DLF_VISIBLE and the view may have been scrolled or zoomed since they were set.
    for (int i = 0; i < int(t.count); ++i) {
        if (i == digi_state()->input_loop) continue;
        digi_loop_visible(doc, i);
    }
    digi_xor_overlay(doc);
    digi_order_draw(doc, -1);
    digi_tool_redraw(doc);
    // The input line hidden for the repaint is shown again; the tablet's
    // standard fit follows the view.
    if (doc->kind & WINKIND_POINT_EDIT) digi_input_resume(doc);
    if (tablet_in_use() && !tablet_record().flags.template_mode) tablet_std_mapping(doc);
}

// ---------------------------------------------------------------- bounds

int digi_loop_bounds(DocContext* doc, const PathPoint* points, int loop)
{
    if (!doc || !digi_state()) return DIGI_ERR_ARG1;
    if (!points) return DIGI_ERR_ARG2;
    DigiLoop* l = digi_loop(digi_state()->object, loop);
    if (!l) return DIGI_ERR_ARG3;
    // From the empty values the first point sets all four sides, and a loop without points keeps
    // them. The array must hold l->count records.
    l->xmin = l->ymin = DIGI_EMPTY_MIN;
    l->xmax = l->ymax = DIGI_EMPTY_MAX;
    for (uint32_t i = 0; i < l->count; ++i) {
        if (points[i].x < l->xmin) l->xmin = points[i].x;
        if (points[i].x > l->xmax) l->xmax = points[i].x;
        if (points[i].y < l->ymin) l->ymin = points[i].y;
        if (points[i].y > l->ymax) l->ymax = points[i].y;
    }
    // The visibility test reads the bounds just stored, so it has to come after them.
    digi_loop_visible(doc, loop);
    // The cast is needed because digi_check_closed passes the points on in a record with a
    // writable pointer.
    digi_check_closed(doc, loop, const_cast<PathPoint*>(points));
    return 0;
}

void digi_loop_visible(DocContext* doc, int loop)
{
    if (!doc || !digi_state()) return;
    DigiLoop* l = digi_loop(digi_state()->object, loop);
    if (!l) return;
    const ViewTransform& vt = doc->view;
    const double w = vt.client_rect.right - vt.client_rect.left, h = vt.client_rect.bottom - vt.client_rect.top;
    // A scale of 0 counts as 1, which keeps the divisions below defined.
    const double sx = vt.scale_x != 0 ? vt.scale_x : 1, sy = vt.scale_y != 0 ? vt.scale_y : 1;
    // The loop's box is compared with the part of the document in the window: 800 pixels at scale
    // 2 reach 400 units from the origin. The comparisons are strict, so a box that just touches
    // the edge counts as visible.
    const bool outside = vt.origin_x > l->xmax || vt.origin_x + w / sx < l->xmin || vt.origin_y > l->ymax ||
                         vt.origin_y + h / sy < l->ymin;
    if (outside)
        l->flags &= ~DLF_VISIBLE;
    else
        l->flags |= DLF_VISIBLE;
}

void digi_check_closed(DocContext* doc, int loop, PathPoint* points)
{
    if (!digi_state() || !points) return;
    DigiLoop* l = digi_loop(digi_state()->object, loop);
    if (!l) return;
    // Both flags are cleared first, so a loop that an edit has opened loses them.
    l->flags &= ~(DLF_CLOSED | DLF_LEADIN);
    const int n = int(l->count);
    auto dist = [&](int a, int b) { return std::hypot(points[a].x - points[b].x, points[a].y - points[b].y); };
    // It takes at least three points to close. A gap of 0.19 closes the loop, one of 0.2 does not.
    if (n > 2 && dist(0, n - 1) < DIGI_CLOSE_DISTANCE) {
        l->flags |= DLF_CLOSED;
    } else if (n > 3 && dist(1, n - 1) < DIGI_CLOSE_DISTANCE) {
        // The end meets the second point instead of the first, so the first segment only leads in.
        // One more point is required because the first is no part of the closed run. The flags are
        // set before the broadcast, so its receivers find them in place.
        l->flags |= DLF_CLOSED | DLF_LEADIN;
        DigiModuleRecord rec{MSGREC_MODULE, int32_t(sizeof(DigiModuleRecord)), doc, digi_state()->object, points, loop};
        bus_broadcast(DIGI_MSG_MODULE, &rec, 0);
    }
}

int digi_get_extent(DocContext* doc, double* xmin, double* xmax, double* ymin, double* ymax)
{
    // Hidden and unselected loops count too. Without loops the empty values come out unchanged.
    double a = DIGI_EMPTY_MIN, b = DIGI_EMPTY_MAX, c = DIGI_EMPTY_MIN, d = DIGI_EMPTY_MAX;
    if (doc && digi_state() && digi_state()->object) {
        const DigiLoopTable& t = digi_state()->table;
        for (uint32_t i = 0; i < t.count; ++i) {
            a = std::min(a, t.loops[i].xmin);
            b = std::max(b, t.loops[i].xmax);
            c = std::min(c, t.loops[i].ymin);
            d = std::max(d, t.loops[i].ymax);
        }
    }
    if (xmin) *xmin = a;
    if (xmax) *xmax = b;
    if (ymin) *ymin = c;
    if (ymax) *ymax = d;
    return 0;
}

int digi_get_extent_rect(DocContext* doc, DRect* out)
{
    if (!doc || !digi_state() || !digi_state()->object) return DIGI_ERR_ARG1;
    if (digi_state()->table.count == 0) return DIGI_ERR_ARG2;
    double a, b, c, d;
    digi_get_extent(doc, &a, &b, &c, &d);
    // The order of a DRect is top, left, bottom, right, hence ymax first.
    if (out) *out = DRect{d, a, c, b};
    return 0;
}

void digi_object_bounds(DocContext* doc)
{
    if (!doc || !digi_state() || !digi_state()->object) return;
    DocObject* obj = digi_state()->object;
    // An object without loops gets the whole page as its box instead of the empty values.
    if (digi_state()->table.count == 0) {
        obj->bbox = DRect{doc->page_height, 0.0, 0.0, doc->page_width};
        return;
    }
    digi_get_extent_rect(doc, &obj->bbox);
}

int digi_object_frame(DocContext* doc, DRect* rect)
{
    if (!doc) return DIGI_ERR_ARG1;
    DRect r{doc->page_height - doc->margin_top, doc->margin_left, doc->margin_bottom,
            doc->page_width - doc->margin_right};
    DocObject* obj = doc->current_object;
    if (obj) {
        // A width factor of 0 counts as 1. With x = 10, width 100 and factor 0.5 the right side
        // lies at 60.
        const double wf = obj->width_factor != 0.0 ? obj->width_factor : 1.0;
        r = DRect{obj->y + obj->height, obj->x, obj->y, obj->x + obj->width * wf};
    }
    if (rect) *rect = r;
    return obj ? 0 : DIGI_ERR_ARG2;
}
