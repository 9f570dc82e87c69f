/*
 * Draws a document's guides and margin lines over the page, lets the pointer pull guides off the
 * rulers, move, turn and delete them, edits them in a modal dialog, and snaps dragged objects to
 * them. These parts share doc->guides and address a guide by its index there, so an insertion or
 * deletion makes held indexes stale. guide_init has to come first: it allocates g_state, which
 * carries a drag from press through drag_move to release, and subscribes the paint handler. Drag
 * pictures are exclusive-or draws, erased by repeating them from unchanged data. Snapping keeps
 * its own state in g_snap, from guide_snap_begin through guide_snap_track to guide_snap_end.
 */
#include "ui/guide.h"

#include "core/arry.h"
#include "core/bus.h"
#include "core/busmodule.h"
#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "pointedit/digidraw.h"
#include "pointedit/digistore.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/plane.h"
#include "geometry/pool.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/menu.h"
#include "document/view.h"
#include "ui/viewtrack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Tolerance in window pixels, so catching a guide is equally easy at any zoom. The line test in
// hits is strict (3 pixels off hits, 4 misses), while the handle test in guide_hit_end includes 4.
constexpr int HIT_PIXELS = 4;
// Pixels between the client edge and a guide's end handles. Drawing and hit testing must use the
// same value, or the handles could not be grabbed where they are seen; the snap markers take their
// tick length from it too.
constexpr int HANDLE_INSET = 10;
constexpr int CURSOR_TURN = 148;
constexpr int CURSOR_FREE = 132;
constexpr int CURSOR_VERTICAL = 153;
constexpr int CURSOR_HORIZONTAL = 154;
constexpr int DLG_GUIDES = 139;

struct GuideState {
    BusSubscriber* subscription;
    // World points written by guide_hit_end as a side effect, on hovering as well as on a press;
    // turn needs fixed_end as the point that stays put.
    DPoint moving_end, fixed_end;
    int saved_cursor;
    // Set by hover while the pointer is over a guide. press looks for a guide only when this is
    // set, so a pointer move has to come before the press.
    int hovering;
    int dragging;
    // Set from a press on a ruler until the first move, which is when the guide is really
    // appended.
    int creating;
    // Index into doc->guides, -1 when no guide is being dragged; draw_rubber draws nothing while
    // it is negative.
    int drag_index;
    // 0 or 1 for the end being turned, -1 when the guide is moved as a whole.
    int grabbed_end;
    // The result of guide_ruler_hit, copied unchanged into the new guide's flags, so the values
    // returned there must stay equal to the guide kinds.
    int new_kind;
    PNT press_point;
};

GuideState* g_state = nullptr;

int kind_of(const GuideLine& g)
{
    return guide_kind(g);
}

bool is_margin(const GuideLine& g)
{
    return guide_is_margin(g);
}

bool point_editing(const DocContext* doc)
{
    return (doc->kind & WINKIND_POINT_EDIT) != 0;
}

bool guide_visible(const DocContext* doc, const GuideLine& g)
{
    return (doc->view_flags & (is_margin(g) ? VIEW_MARGINS : VIEW_GUIDES)) != 0;
}

// Left and top belong to the rectangle, right and bottom do not, so a point on a border shared by
// two adjoining rectangles counts for one of them only.
bool in_rect(const RCT& r, PNT p)
{
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The guide's line in world terms (vertical guides at 90 degrees,
// horizontal ones at 0).
LineEq line_of(const GuideLine& g)
{
    LineEq l{};
    PathPoint anchor{0, g.x, g.y};
    double angle = g.angle;
    if (kind_of(g) == GUIDE_VERTICAL) angle = 90.0;
    if (kind_of(g) == GUIDE_HORIZONTAL) angle = 0.0;
    geo_line_at_angle(&l, &anchor, angle * GEO_DEG_TO_RAD);
    return l;
}

// Takes x before y, but DPoint holds y first; swapping the braces would compile and mirror the
// position.
PNT to_window(DocContext* doc, double x, double y)
{
    DPoint p{y, x};
    return view_world_to_window(doc, &p);
}

// The inset is taken off in pixels before the conversion, so it keeps its width on screen at any
// zoom.
DRect client_world(DocContext* doc, int inset)
{
    RCT r = doc->view.client_rect;
    r.top = short(r.top + inset);
    r.left = short(r.left + inset);
    r.bottom = short(r.bottom - inset);
    r.right = short(r.right - inset);
    return view_window_to_world_rect(doc, r);
}

// The two points where the guide's line crosses the client rectangle
// shrunk by inset pixels; false when it misses it.
bool clipped_ends(DocContext* doc, const GuideLine& g, int inset, DPoint ends[2])
{
    const LineEq l = line_of(g);
    const DRect box = client_world(doc, inset);
    // The returned list belongs to this function and is destroyed below. A line that only touches
    // the box may give fewer than two points; the ends are then left unset and the result is
    // false.
    ArryHeader* pts = geo_line_clip_rect(&l, &box);
    if (!pts) return false;
    const bool two = arry_count(pts) >= 2;
    if (two) {
        PathPoint a{}, b{};
        arry_get(pts, 0, &a);
        arry_get(pts, arry_count(pts) - 1, &b);
        ends[0] = DPoint{a.y, a.x};
        ends[1] = DPoint{b.y, b.x};
    }
    arry_destroy(pts);
    return two;
}

// A free guide turned upright counts as vertical as well, so hits and attract can compare x alone
// for it.
bool line_is_vertical(const GuideLine& g)
{
    return kind_of(g) == GUIDE_VERTICAL || (kind_of(g) == GUIDE_FREE && line_of(g).vertical);
}

bool hits(DocContext* doc, const GuideLine& g, PNT where)
{
    if (line_is_vertical(g)) return std::abs(to_window(doc, g.x, 0).h - where.h) < HIT_PIXELS;
    if (kind_of(g) == GUIDE_HORIZONTAL) return std::abs(to_window(doc, 0, g.y).v - where.v) < HIT_PIXELS;
    const LineEq l = line_of(g);
    const DPoint w = view_window_to_world(doc, where);
    PathPoint p{0, w.x, w.y};
    // The offset from the line is in world units and is scaled to pixels first: at 2 pixels per
    // unit an offset of 1.5 is 3 pixels and hits, an offset of 2 is 4 and misses.
    return std::abs(geo_line_offset_of(&l, &p) * doc->view.scale_x) < HIT_PIXELS;
}

void set_pen(WINDOW win, COLOR color, PEN_STYLE style, short width)
{
    CPEN pen{width, PAT_SOLID, style, color};
    xvt_dwin_set_cpen(win, &pen);
}

void draw_dot(WINDOW win, PNT c, int radius, COLOR color)
{
    set_pen(win, color, P_SOLID, 1);
    CBRUSH brush{PAT_SOLID, color};
    xvt_dwin_set_cbrush(win, &brush);
    // The extra 1 makes up for the excluded right and bottom edges: radius 3 around 50 runs from
    // 47 to 54, 7 pixels with the centre in the middle.
    RCT r{short(c.v - radius), short(c.h - radius), short(c.v + radius + 1), short(c.h + radius + 1)};
    xvt_dwin_draw_oval(win, &r);
}

void draw_line(WINDOW win, PNT a, PNT b)
{
    xvt_dwin_draw_set_pos(win, a);
    xvt_dwin_draw_line(win, b);
}

// Draws with the pen and draw mode the caller has set. The line must come before the handles,
// because draw_dot replaces the pen.
void draw_guide_shape(DocContext* doc, const GuideLine& g, bool with_handles)
{
    WINDOW win = doc->window;
    const RCT& c = doc->view.client_rect;
    DPoint ends[2];
    if (kind_of(g) == GUIDE_VERTICAL) {
        const short h = to_window(doc, g.x, 0).h;
        draw_line(win, PNT{c.top, h}, PNT{c.bottom, h});
    } else if (kind_of(g) == GUIDE_HORIZONTAL) {
        const short v = to_window(doc, 0, g.y).v;
        draw_line(win, PNT{v, c.left}, PNT{v, c.right});
    } else if (clipped_ends(doc, g, 0, ends)) {
        draw_line(win, view_world_to_window(doc, &ends[0]), view_world_to_window(doc, &ends[1]));
    }
    if (!with_handles) return;
    if (kind_of(g) == GUIDE_FREE) draw_dot(win, to_window(doc, g.x, g.y), 4, XVT_MAKE_COLOR(0, 0, 255));
    // These are the points guide_hit_end computes again for its test, with the same inset and the
    // same GUIDE_NO_ENDS condition.
    if (!(g.flags & GUIDE_NO_ENDS) && clipped_ends(doc, g, HANDLE_INSET, ends)) {
        draw_dot(win, view_world_to_window(doc, &ends[0]), 3, XVT_MAKE_COLOR(255, 0, 255));
        draw_dot(win, view_world_to_window(doc, &ends[1]), 3, XVT_MAKE_COLOR(255, 0, 255));
    }
}

// Draws one guide with the rubber-band pen in exclusive-or.
int draw_rubber(DocContext* doc)
{
    // Calling this twice with the list unchanged in between removes the picture again. It reads
    // the guide from the list, so a caller has to erase before it stores a new position.
    if (!g_state || g_state->drag_index < 0 || !doc->guides || !doc->window) return -25;
    GuideLine g{};
    if (guide_get_at(doc->guides, g_state->drag_index, &g) != 0) return -25;
    xvt_dwin_set_draw_mode(doc->window, M_XOR);
    xvt_dwin_set_std_cpen(doc->window, STD_PEN_RUBBER);
    draw_guide_shape(doc, g, false);
    xvt_dwin_set_draw_mode(doc->window, M_COPY);
    return 0;
}

// The guides as the list holds them now, drawn by the window's next paint
// (after the document, as every paint draws them): a guide changed while
// the window painted meanwhile (under a dialog, during a drag) would leave
// its old picture where a second exclusive-or draw meets the new one.
void repaint_guides(DocContext* doc)
{
    if (doc->window) xvt_dwin_invalidate_rect(doc->window, &doc->view.client_rect);
}

// Relies on g_state being set and on hover having saved the cursor; before the first hover it
// gives the arrow that guide_init stored.
void restore_cursor(DocContext* doc)
{
    if (doc->window) xvt_win_set_cursor(doc->window, g_state->saved_cursor);
}

int on_message(uint32_t code, void* data, intptr_t)
{
    if (code != WIN_MSG_DIB_PAINT_END && code != WIN_MSG_GUIDES_PAINT) return 0;
    const auto* rec = static_cast<const DrawEventRecord*>(data);
    if (rec && rec->doc && rec->doc->window) guide_draw_all(rec->doc);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- module and list

int guide_init()
{
    // A repeated call succeeds without a second subscription, which would draw the guides twice in
    // one paint and so cancel them out.
    if (g_state) return 0;
    g_state = new (std::nothrow) GuideState{};
    if (!g_state) return -10;
    // Zero would be a valid end and a valid index, so the zeroed state needs -1 in both fields.
    g_state->grabbed_end = -1;
    g_state->drag_index = -1;
    g_state->saved_cursor = CURSOR_ARROW;
    g_state->subscription = bus_subscribe(on_message, MSG_CLASS_WINDOW, 9000, 0);
    guide_lists_enable(1);
    return 0;
}

int guide_exit()
{
    if (!g_state) return -10;
    guide_lists_enable(0);
    bus_module_free(g_state, &GuideState::subscription);
    return 0;
}

// ---------------------------------------------------------------- hit tests

int guide_hit(DocContext* doc, PNT where)
{
    // Returns the index of the first visible guide in list order that is near enough, not the
    // nearest one. Locked guides are never hit, which also stops them from showing a guide cursor.
    if (!doc || !doc->guides || (doc->view_flags & VIEW_GUIDES_LOCKED) || !in_rect(doc->view.client_rect, where))
        return -1;
    for (int i = 0; i < arry_count(doc->guides); ++i) {
        GuideLine g{};
        guide_get_at(doc->guides, i, &g);
        if (guide_visible(doc, g) && hits(doc, g, where)) return i;
    }
    return -1;
}

// Tells which end handle of the guide is under the pointer, 0 or 1, or -1. On a hit it also
// records both ends in g_state for a turn that may follow.
int guide_hit_end(DocContext* doc, int index, PNT where)
{
    GuideLine g{};
    if (!doc || !(doc->view_flags & VIEW_GUIDES) || guide_get_at(doc->guides, index, &g) != 0) return -1;
    DPoint ends[2];
    if ((g.flags & GUIDE_NO_ENDS) || !clipped_ends(doc, g, HANDLE_INSET, ends)) return -1;
    auto near = [&](PNT p) { return std::abs(p.h - where.h) <= HIT_PIXELS && std::abs(p.v - where.v) <= HIT_PIXELS; };
    int hit = -1;
    for (int k = 0; k < 2; ++k)
        if (near(view_world_to_window(doc, &ends[k]))) hit = k;
    // The guide's own anchor point wins over an end handle close to it, so a press there moves the
    // guide instead of turning it.
    if (hit < 0 || near(to_window(doc, g.x, g.y))) return -1;
    if (g_state) {
        g_state->moving_end = ends[hit];
        g_state->fixed_end = ends[1 - hit];
    }
    return hit;
}

// 1 for the vertical ruler and 2 for the horizontal one; press uses the value as the kind of the
// guide to create. Locked guides and point editing allow no new guides.
int guide_ruler_hit(DocContext* doc, PNT where)
{
    if (!doc || (doc->view_flags & VIEW_GUIDES_LOCKED) || point_editing(doc)) return -1;
    if (in_rect(doc->view.vruler_rect, where)) return 1;
    if (in_rect(doc->view.hruler_rect, where)) return 2;
    return -1;
}

// Lets press leave a click on a margin's mark in the ruler alone. The right and top margins are
// measured from the far page edge: with a page width of 210 and a right margin of 20 the mark is
// at x 190.
int guide_on_margin_mark(DocContext* doc, PNT where)
{
    if (!doc) return -1;
    if (in_rect(doc->view.hruler_rect, where)) {
        for (double x : {doc->margin_left, doc->page_width - doc->margin_right})
            if (std::abs(to_window(doc, x, 0).h - where.h) < 5) return 1;
    } else if (in_rect(doc->view.vruler_rect, where)) {
        for (double y : {doc->page_height - doc->margin_top, doc->margin_bottom})
            if (std::abs(to_window(doc, 0, y).v - where.v) < 5) return 1;
    }
    return -1;
}

// Extends the drop zone of release to the area left of or above the rulers, so a guide flung past
// a ruler is removed as well.
int guide_beyond_rulers(DocContext* doc, PNT where)
{
    if (!doc || point_editing(doc)) return -1;
    if (where.h < doc->view.hruler_rect.left) return 2;
    if (where.v < doc->view.vruler_rect.top) return 1;
    return -1;
}

// Changes only the coordinate a margin guide uses, and leaves other guides' points alone with
// result 0. release and drag_move both call it, so the dragged and the stored position agree.
int guide_clamp_margin(DocContext* doc, int index, DPoint* p)
{
    if (!doc || !p) return -10;
    GuideLine g{};
    if (guide_get_at(doc->guides, index, &g) != 0) return -20;
    if (!is_margin(g)) return 0;
    // A shown sign frame of several lines keeps the margins inside its
    // borders (all but the last line).
    double b = 0;
    const DocObject* page = doc->sheet_object;
    // At most three values are summed: a frame_param of 3 with values 2 and 3 gives b = 5, and a
    // frame_param above 4 still adds only the first three.
    if (page && doc->sheet_in_use && page->tail.frame.frame_param > 1)
        for (int i = 0; i < std::min(page->tail.frame.frame_param, 4) - 1; ++i) b += page->tail.frame.frame_values[i];
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With b = 5 and a page height of 100, y = 98 becomes 95; on a page of height 8 y
    // always becomes 5.
    if (kind_of(g) == GUIDE_HORIZONTAL) p->y = std::clamp(p->y, b, std::max(b, doc->page_height - b));
    if (kind_of(g) == GUIDE_VERTICAL) p->x = std::clamp(p->x, b, std::max(b, doc->page_width - b));
    return 0;
}

// ---------------------------------------------------------------- drawing

int guide_draw(DocContext* doc, ArryHeader* list, int index, int highlight)
{
    GuideLine g{};
    if (!doc || !doc->window || guide_get_at(list, index, &g) != 0) return -10;
    // A hidden guide gives -15 and is not drawn, so callers may pass whole lists without testing
    // the view flags.
    if (!guide_visible(doc, g)) return -15;
    WINDOW win = doc->window;
    // Exclusive-or that shows the pen's colour (a plain inversion would
    // show every guide black on the white page).
    xvt_dwin_set_draw_mode(win, M_NOT_XOR);
    const bool lit = highlight & GUIDE_HIGHLIGHT;
    if (is_margin(g))
        set_pen(win, lit ? COLOR_BLACK : XVT_MAKE_COLOR(128, 128, 128), P_DOT, 1);
    else
        set_pen(win, lit ? XVT_MAKE_COLOR(255, 0, 255) : XVT_MAKE_COLOR(0, 255, 255), P_SOLID, 1);
    draw_guide_shape(doc, g, true);
    // The draw mode belongs to the window and would otherwise stay in force for whatever is drawn
    // there next.
    xvt_dwin_set_draw_mode(win, M_COPY);
    return 0;
}

int guide_draw_all(DocContext* doc)
{
    if (!doc || !doc->guides) return -10;
    for (int i = 0; i < arry_count(doc->guides); ++i) guide_draw(doc, doc->guides, i, 0);
    return 0;
}

// ---------------------------------------------------------------- pointer

namespace {

// True means the event is used up. A press over a hovered guide is used up even when it starts no
// drag, such as one with another mouse button.
bool press(DocContext* doc, EVENT* ep)
{
    const PNT where = ep->v.mouse.where;
    if (g_state->hovering) {
        const int i = guide_hit(doc, where);
        g_state->press_point = where;
        if (ep->v.mouse.button != 0 || (doc->view_flags & VIEW_GUIDES_LOCKED) || i < 0) return true;
        g_state->grabbed_end = guide_hit_end(doc, i, where);
        g_state->dragging = 1;
        g_state->drag_index = i;
        // A second draw in the same mode takes the painted guide off the screen; draw_rubber then
        // puts the drag picture in its place.
        guide_draw(doc, doc->guides, i, 0);
        draw_rubber(doc);
        // With the pointer trapped, the moves and the release reach this window even outside its
        // borders, which dropping a guide beyond the rulers needs.
        xvt_win_trap_pointer(doc->window);
        return true;
    }
    const int ruler = guide_ruler_hit(doc, where);
    if (ruler < 0 || guide_on_margin_mark(doc, where) >= 0 || ep->v.mouse.button != 0) return false;
    g_state->new_kind = ruler;
    g_state->dragging = 1;
    g_state->creating = 1;
    // No guide exists yet. It is made by the first move, so a mere click on a ruler leaves the
    // document unchanged.
    g_state->drag_index = -1;
    xvt_win_trap_pointer(doc->window);
    return true;
}

// Turns the guide towards p. A vertical or horizontal guide first becomes free, anchored midway
// between the fixed end and p: with the fixed end at (0, 0) and p at (10, 10) the anchor is (5, 5)
// and the angle 45 degrees. Later moves find it free already, keep that anchor and change only the
// angle.
void turn(GuideLine* g, DPoint p)
{
    g_state->moving_end = p;
    const DPoint a = g_state->fixed_end;
    if (kind_of(*g) != GUIDE_FREE) {
        g->flags = (g->flags & ~GUIDE_KIND_MASK) | GUIDE_FREE;
        g->x = (a.x + p.x) / 2;
        g->y = (a.y + p.y) / 2;
    }
    g->angle = std::atan2(p.y - g->y, p.x - g->x) * GEO_RAD_TO_DEG;
}

bool drag_move(DocContext* doc, EVENT* ep)
{
    DPoint p = view_window_to_world(doc, ep->v.mouse.where);
    if (g_state->creating) {
        g_state->creating = 0;
        GuideLine g{};
        g.flags = g_state->new_kind;
        g.x = p.x;
        g.y = p.y;
        // After a failed append drag_index stays -1 and creating is cleared, so further moves
        // change nothing and the button release merely ends the drag.
        if (guide_append(doc->guides, &g) != 0) return true;
        g_state->drag_index = arry_count(doc->guides) - 1;
        // The step below begins by erasing, so the new guide has to be on screen once before it
        // runs.
        draw_rubber(doc);
        docwin_set_modified(doc, 1);
    }
    GuideLine g{};
    if (g_state->drag_index >= 0 && guide_get_at(doc->guides, g_state->drag_index, &g) == 0) {
        // Erase, change, store, draw: this draw must see the old values still in the list, and the
        // one after guide_put_at the new ones.
        draw_rubber(doc);
        if (g_state->grabbed_end < 0) {
            // p itself is clamped, so the status display below shows where the margin is and not
            // where the pointer is.
            guide_clamp_margin(doc, g_state->drag_index, &p);
            g.x = p.x;
            g.y = p.y;
        } else {
            turn(&g, p);
        }
        guide_put_at(doc->guides, g_state->drag_index, &g);
        draw_rubber(doc);
    }
    if (doc->view_flags & VIEW_STATUS) {
        doc->pointer = p;
        view_update_status(doc);
    }
    return true;
}

bool hover(DocContext* doc, EVENT* ep)
{
    const int i = guide_hit(doc, ep->v.mouse.where);
    if (i < 0) {
        if (g_state->hovering) {
            g_state->hovering = 0;
            g_state->grabbed_end = -1;
            restore_cursor(doc);
        }
        return false;
    }
    GuideLine g{};
    guide_get_at(doc->guides, i, &g);
    int cursor = kind_of(g) == GUIDE_HORIZONTAL ? CURSOR_HORIZONTAL
                 : kind_of(g) == GUIDE_VERTICAL ? CURSOR_VERTICAL
                                                : CURSOR_FREE;
    if (guide_hit_end(doc, i, ep->v.mouse.where) >= 0) cursor = CURSOR_TURN;
    // Saved only on entering a guide. On later moves the window already has a guide cursor, and
    // saving that would make it permanent.
    if (!g_state->hovering) g_state->saved_cursor = xvt_win_get_cursor(doc->window);
    xvt_win_set_cursor(doc->window, cursor);
    g_state->hovering = 1;
    return true;
}

// A guide dropped while the guides are hidden would be made and never
// seen: the guides are shown (the menu's check mark follows) and drawn
// with the window's next paint.
void show_guides(DocContext* doc)
{
    doc->view_flags |= VIEW_GUIDES;
    repaint_guides(doc);
    menu_update_state(doc);
}

bool release(DocContext* doc, EVENT* ep)
{
    const PNT where = ep->v.mouse.where;
    const int index = g_state->drag_index;
    // Takes away the picture drag_move has just drawn for this same event; the final guide comes
    // with the repaint.
    draw_rubber(doc);
    g_state->dragging = g_state->hovering = g_state->creating = 0;
    xvt_win_release_pointer();
    restore_cursor(doc);
    GuideLine g{};
    if (index >= 0 && guide_get_at(doc->guides, index, &g) == 0) {
        // A guide moved back onto a ruler is deleted. Margins stay, and so does a guide being
        // turned, since its dragged end may well be dropped there.
        const bool on_ruler = guide_ruler_hit(doc, where) >= 0 || guide_beyond_rulers(doc, where) >= 0;
        if (!is_margin(g) && on_ruler && g_state->grabbed_end < 0) {
            arry_delete(doc->guides, index, 1);
            repaint_guides(doc);
        } else {
            DPoint p = view_window_to_world(doc, where);
            guide_clamp_margin(doc, index, &p);
            // For a turned guide this moves the anchor to the pointer without moving the line,
            // because the angle was taken towards that very point: (5, 5) at 45 degrees and (10,
            // 10) at 45 degrees are the same line.
            g.x = p.x;
            g.y = p.y;
            guide_put_at(doc->guides, index, &g);
            if (!is_margin(g) && !(doc->view_flags & VIEW_GUIDES))
                show_guides(doc);
            else
                repaint_guides(doc);
            if (is_margin(g) && doc->scratch_pool) pool_clear(doc->scratch_pool);
        }
        docwin_set_modified(doc, 1);
    }
    g_state->grabbed_end = -1;
    g_state->drag_index = -1;
    return true;
}

}  // namespace

// Nonzero means the event was used here; 0 leaves it to the window's other handling.
int guide_mouse(WINDOW win, EVENT* ep)
{
    DocContext* doc = docwin_context_of(win);
    if (!g_state || !doc || !ep || !doc->guides) return 0;
    switch (ep->type) {
    case E_MOUSE_DOWN:
        return press(doc, ep);
    case E_MOUSE_MOVE:
        return g_state->dragging ? drag_move(doc, ep) : hover(doc, ep);
    case E_MOUSE_UP:
        if (!g_state->dragging) return 0;
        // No guide belongs to this drag, so there is nothing to erase or store, and release is
        // skipped.
        if (g_state->drag_index < 0) {  // a press on a ruler without a move
            g_state->dragging = g_state->creating = 0;
            xvt_win_release_pointer();
            return 1;
        }
        // The line ends where the button came up, turned there too.
        drag_move(doc, ep);
        return release(doc, ep);
    case E_MOUSE_DBL: {
        if (!g_state->hovering) return 0;
        g_state->hovering = 0;
        restore_cursor(doc);
        const int i = guide_hit(doc, ep->v.mouse.where);
        GuideLine g{};
        // Outside point editing the dialog does not list margins, so it is not opened for one.
        if (i >= 0 && guide_get_at(doc->guides, i, &g) == 0 && !(is_margin(g) && !point_editing(doc)))
            guide_dialog(doc);
        return 0;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- dialog

namespace {

// The dialog's working state. rows maps each list-box row to the index of
// the guide it shows, so a row always edits its own guide whatever the
// list's order (margin guides hidden from the list included).
struct GuideDialogState {
    DocContext* doc;
    ArryHeader* list;
    int selected;  // guide index, -1 none
    std::vector<int> rows;
};

// Points to the running dialog's state on guide_dialog's stack, and is null while no dialog is
// open.
GuideDialogState* g_dialog = nullptr;

// The factor turns stored units into shown ones: x = 25 with factor 0.1 reads "V 2.500". The angle
// is not scaled.
void format_line(const GuideLine& g, double factor, char* out, size_t size)
{
    switch (kind_of(g)) {
    case GUIDE_VERTICAL:
        std::snprintf(out, size, "V %.3f", g.x * factor);
        break;
    case GUIDE_HORIZONTAL:
        std::snprintf(out, size, "H %.3f", g.y * factor);
        break;
    default:
        std::snprintf(out, size, "%.3f, %.3f, %.3f", g.x * factor, g.y * factor, g.angle);
        break;
    }
}

// Never 0, because from_fields divides by it.
double factor_of(const GuideDialogState* st)
{
    const double f = view_unit_factor(st->doc->unit);
    return f != 0 ? f : 1.0;
}

void show_fields(WINDOW dlg, GuideDialogState* st)
{
    const double f = factor_of(st);
    GuideLine g{};
    const bool have = guide_get_at(st->list, st->selected, &g) == 0;
    const bool fixed = have && (g.flags & GUIDE_FIXED);
    dlg_enable_item(dlg, 17, arry_count(st->list) > 0);
    // With nothing selected the index is -1 and guide_get_at is expected to refuse it. A fixed
    // guide can be neither deleted nor given another kind here.
    dlg_enable_item(dlg, 16, have && !fixed);
    for (int id : {5, 6, 7}) dlg_enable_item(dlg, id, have && !fixed);
    const int kind = have ? kind_of(g) : 0;
    dlg_enable_item(dlg, 10, kind == GUIDE_VERTICAL || kind == GUIDE_FREE);
    dlg_enable_item(dlg, 11, kind == GUIDE_HORIZONTAL || kind == GUIDE_FREE);
    dlg_enable_item(dlg, 12, kind == GUIDE_FREE);
    // Without a selection the radio buttons keep their last state, which new_guide then reads as
    // the kind to create.
    if (!have) return;
    const int radio = kind == GUIDE_VERTICAL ? 6 : kind == GUIDE_HORIZONTAL ? 5 : 7;
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, radio), true);
    for (int id : {5, 6, 7})
        if (id != radio) xvt_ctl_set_checked(xvt_win_get_ctl(dlg, id), false);
    dlg_set_double(dlg, 10, kind == GUIDE_HORIZONTAL ? 0.0 : g.x * f);
    dlg_set_double(dlg, 11, kind == GUIDE_VERTICAL ? 0.0 : g.y * f);
    if (kind == GUIDE_FREE) dlg_set_double(dlg, 12, g.angle);
}

void refill(WINDOW dlg, GuideDialogState* st)
{
    WINDOW box = xvt_win_get_ctl(dlg, 4);
    xvt_list_suspend(box);
    xvt_list_clear(box);
    st->rows.clear();
    const double f = factor_of(st);
    for (int i = 0; i < arry_count(st->list); ++i) {
        GuideLine g{};
        guide_get_at(st->list, i, &g);
        if (is_margin(g) && !point_editing(st->doc)) continue;
        char line[128];
        format_line(g, f, line, sizeof line);
        xvt_list_add(box, -1, line);
        // rows has not grown yet, so its size is the number of the row just added. If guides 0 to
        // 3 are margins and left out, guide 4 becomes row 0.
        if (i == st->selected) xvt_list_set_sel(box, int(st->rows.size()), true);
        st->rows.push_back(i);
    }
    xvt_list_resume(box);
    show_fields(dlg, st);
}

int checked_kind(WINDOW dlg)
{
    if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 6))) return GUIDE_VERTICAL;
    if (xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 7))) return GUIDE_FREE;
    return GUIDE_HORIZONTAL;
}

// Stores what was typed, converted back to document units: 2.5 with factor 0.1 becomes 25. Only
// the coordinates the checked kind uses are written; the others keep their values.
void from_fields(WINDOW dlg, GuideDialogState* st)
{
    GuideLine g{};
    if (guide_get_at(st->list, st->selected, &g) != 0) return;
    const double f = factor_of(st);
    switch (checked_kind(dlg)) {
    case GUIDE_HORIZONTAL:
        g.y = dlg_get_double(dlg, 11) / f;
        break;
    case GUIDE_VERTICAL:
        g.x = dlg_get_double(dlg, 10) / f;
        break;
    default:
        g.x = dlg_get_double(dlg, 10) / f;
        g.y = dlg_get_double(dlg, 11) / f;
        g.angle = dlg_get_double(dlg, 12);
        break;
    }
    guide_put_at(st->list, st->selected, &g);
    // Only the row of the changed guide is rewritten, so typing goes on.
    auto row = std::find(st->rows.begin(), st->rows.end(), st->selected);
    if (row == st->rows.end()) return;
    char line[128];
    format_line(g, f, line, sizeof line);
    WINDOW box = xvt_win_get_ctl(dlg, 4);
    const int r = int(row - st->rows.begin());
    xvt_list_rem(box, r);
    xvt_list_add(box, r, line);
    xvt_list_set_sel(box, r, true);
}

void set_kind(WINDOW dlg, GuideDialogState* st, int kind)
{
    GuideLine g{};
    if (guide_get_at(st->list, st->selected, &g) != 0 || (g.flags & GUIDE_FIXED)) return;
    // Only the kind bits change. Position and angle stay in the guide, so switching to another
    // kind and back brings the old numbers up again.
    g.flags = (g.flags & ~GUIDE_KIND_MASK) | kind;
    guide_put_at(st->list, st->selected, &g);
    refill(dlg, st);
}

void new_guide(WINDOW dlg, GuideDialogState* st)
{
    GuideLine g{};
    g.flags = checked_kind(dlg);
    // The new guide goes right behind the selected one, or to the end without a selection. It
    // starts at position 0, so the focus then moves to the field of its coordinate.
    const int at = st->selected >= 0 ? st->selected + 1 : arry_count(st->list);
    if (guide_insert_at(st->list, at, &g) < 0) return;
    st->selected = at;
    refill(dlg, st);
    xvt_scr_set_focus_vobj(xvt_win_get_ctl(dlg, g.flags == GUIDE_HORIZONTAL ? 11 : 10));
}

void delete_all(WINDOW dlg, GuideDialogState* st)
{
    // Runs backwards because a deletion shifts the guides behind it; going forwards would skip the
    // one that moves into the gap.
    for (int i = arry_count(st->list) - 1; i >= 0; --i) {
        GuideLine g{};
        guide_get_at(st->list, i, &g);
        if (!(g.flags & GUIDE_FIXED)) arry_delete(st->list, i, 1);
    }
    st->selected = -1;
    refill(dlg, st);
}

void on_create(WINDOW dlg, GuideDialogState& d)
{
    GuideDialogState* st = &d;
    // Sorting has to come before refill, which records list indexes in rows.
    if (!point_editing(st->doc)) guide_list_sort(st->list);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, 5), true);
    dlg_show_item(dlg, 8, 0);
    if (point_editing(st->doc))
        for (int id : {9, 5, 6, 7, 12, 15, 16, 17}) dlg_show_item(dlg, id, 0);
    refill(dlg, st);
}

bool on_ok(WINDOW, GuideDialogState& st)
{
    if (!point_editing(st.doc)) guide_list_tidy(st.list);
    return true;
}

void on_control(WINDOW dlg, GuideDialogState& d, EVENT* ev)
{
    GuideDialogState* st = &d;
    const int id = ev->v.ctl.id;
    switch (id) {
    case 4: {
        const int row = xvt_list_get_sel_index(xvt_win_get_ctl(dlg, 4));
        st->selected = row >= 0 && row < int(st->rows.size()) ? st->rows[size_t(row)] : -1;
        show_fields(dlg, st);
        break;
    }
    case 5:
    case 6:
    case 7: {
        WINDOW group[3] = {xvt_win_get_ctl(dlg, 5), xvt_win_get_ctl(dlg, 6), xvt_win_get_ctl(dlg, 7)};
        xvt_ctl_check_radio_button(xvt_win_get_ctl(dlg, id), group, 3);
        set_kind(dlg, st, id == 5 ? GUIDE_HORIZONTAL : id == 6 ? GUIDE_VERTICAL : GUIDE_FREE);
        break;
    }
    case 10:
    case 11:
    case 12:
        // Events that only report a focus change carry no edit; taking them would rewrite the
        // guide and its row when a field is merely entered or left.
        if (!ev->v.ctl.ci.v.edit.focus_change) from_fields(dlg, st);
        break;
    case 15:
        new_guide(dlg, st);
        break;
    case 16:
        if (st->selected >= 0) {
            arry_delete(st->list, st->selected, 1);
            st->selected = -1;
            refill(dlg, st);
        }
        break;
    case 17:
        delete_all(dlg, st);
        break;
    default:
        break;
    }
}

constexpr DlgStages<GuideDialogState> STAGES{
    .place = DLG_GUIDES, .create = on_create, .control = on_control, .confirm = on_ok};

long guide_dlg_cb(WINDOW dlg, EVENT* ev)
{
    return dlg_stages_event(dlg, ev, STAGES, g_dialog);
}

}  // namespace

int guide_dialog_row_guide(int row)
{
    if (!g_dialog || row < 0 || row >= int(g_dialog->rows.size())) return -1;
    return g_dialog->rows[size_t(row)];
}

int guide_dialog(DocContext* doc)
{
    if (!doc) return -10;
    if (!g_state) return -20;
    if (!doc->guides) {
        const int made = guide_list_new(doc);
        if (made < 0) return made;
    }
    // Taken before the dialog runs, as the edits go straight into doc->guides. Without the memory
    // for it the dialog is not opened, since Cancel could not be honoured.
    ArryHeader* backup = arry_clone(doc->guides);
    if (!backup) return -30;
    GuideDialogState st{doc, doc->guides, -1, {}};
    GuideDialogState* outer = g_dialog;
    g_dialog = &st;
    const int ok = dlg_run_modal(DLG_GUIDES, guide_dlg_cb, 0);
    g_dialog = outer;
    // The dialog edits the window's list: a paint while it was open drew
    // the edited guides. Either way the window shows the list anew.
    if (ok) {
        docwin_set_modified(doc, 1);
        arry_destroy(backup);
    } else {
        arry_destroy(doc->guides);
        // Cancelling replaces the list object itself, so a pointer to doc->guides held from before
        // the dialog is no longer valid afterwards.
        doc->guides = backup;
    }
    repaint_guides(doc);
    return 0;
}

// ---------------------------------------------------------------- snapping

namespace {

// A point of the moved object that can catch on a guide, kept where it was when the drag began;
// the movement is added on drawing and testing.
struct SnapMarker {
    DPoint point;
    DPoint ticks[4];  // first tick start, end; second tick start, end
    COLOR color;
};

struct SnapState {
    bool active = false;
    // True while the marks are on screen; the next step must then erase them before it changes any
    // other field.
    bool drawn = false;
    DPoint move_start{}, move_delta{}, correction{};
    std::vector<SnapMarker> markers;
    // touching indexes markers, attracting indexes doc->guides; both hold an index once at most,
    // since a second exclusive-or draw would erase the first.
    std::vector<int> touching, attracting;
};

SnapState g_snap;

// The point at the given distance from the first point towards the second: from (0, 0) towards (3,
// 4) with length 10 it is (6, 8). Coinciding points give the start back, which avoids a division
// by zero.
DPoint toward(DPoint from, DPoint to, double length)
{
    const double dx = to.x - from.x, dy = to.y - from.y, n = std::hypot(dx, dy);
    if (n == 0) return from;
    return DPoint{from.y + dy / n * length, from.x + dx / n * length};
}

DPoint midpoint(DPoint a, DPoint b)
{
    return DPoint{(a.y + b.y) / 2, (a.x + b.x) / 2};
}

// A segment of the given length centred on p along a to b.
void centred_tick(DPoint p, DPoint a, DPoint b, double length, DPoint* out)
{
    const DPoint d = toward(DPoint{0, 0}, DPoint{b.y - a.y, b.x - a.x}, length / 2);
    out[0] = DPoint{p.y - d.y, p.x - d.x};
    out[1] = DPoint{p.y + d.y, p.x + d.x};
}

void add_object_markers(const DocObject* o, double d)
{
    const DPoint* h = o->handles;
    const COLOR blue = XVT_MAKE_COLOR(0, 0, 255), green = XVT_MAKE_COLOR(0, 150, 0);
    for (int k = 0; k < 8; ++k) {
        // The ticks run along the outline to the next and the previous handle; adding 7 modulo 8
        // steps back by one, so handle 0 looks to 1 and 7.
        SnapMarker m{h[k], {h[k], toward(h[k], h[(k + 1) % 8], d), h[k], toward(h[k], h[(k + 7) % 8], d)}, blue};
        g_snap.markers.push_back(m);
    }
    // Handles 7 and 3 lie opposite each other, as do 1 and 5, so their connecting lines give the
    // centre and the directions of its cross.
    SnapMarker c{midpoint(h[7], h[3]), {}, blue};
    centred_tick(c.point, h[7], h[3], 2 * d, c.ticks);
    centred_tick(c.point, h[1], h[5], 2 * d, c.ticks + 2);
    g_snap.markers.push_back(c);
    if (o->type != OBJ_TEXT) return;
    // Text gets two more markers, level with the object's own y at its two sides, so that it can
    // also snap by that line.
    for (int end : {7, 3}) {
        SnapMarker t{DPoint{o->y, h[end].x}, {}, green};
        t.ticks[0] = t.point;
        t.ticks[1] = toward(t.point, h[end == 7 ? 3 : 7], d);
        centred_tick(t.point, h[0], h[6], 2 * d, t.ticks + 2);
        g_snap.markers.push_back(t);
    }
}

PNT shifted_window(DocContext* doc, DPoint p)
{
    const DPoint q{p.y + g_snap.move_delta.y + g_snap.correction.y, p.x + g_snap.move_delta.x + g_snap.correction.x};
    return view_world_to_window(doc, &q);
}

// Shows the marks, or removes them when called again. touching, attracting, move_delta and
// correction must be the same in both calls.
void snap_draw(DocContext* doc)
{
    WINDOW win = doc->window;
    if (!win) return;
    xvt_dwin_set_draw_mode(win, M_XOR);
    for (int i : g_snap.touching) {
        const SnapMarker& m = g_snap.markers[size_t(i)];
        set_pen(win, m.color, P_SOLID, 3);
        draw_line(win, shifted_window(doc, m.ticks[0]), shifted_window(doc, m.ticks[1]));
        draw_line(win, shifted_window(doc, m.ticks[2]), shifted_window(doc, m.ticks[3]));
    }
    xvt_dwin_set_draw_mode(win, M_COPY);
    for (int g : g_snap.attracting) guide_draw(doc, doc->guides, g, GUIDE_HIGHLIGHT);
}

void add_once(std::vector<int>& list, int value)
{
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// One marker against one guide: true when it is attracted; with magnetic
// guides the correction and its bits are set.
bool attract(DocContext* doc, const GuideLine& g, DPoint p, const SnapMarker& m, PNT* corr, int* bits)
{
    // Four pixels in world units: at 2 pixels per unit a marker is caught within 2 units of the
    // guide.
    const double tol_x = 4 / doc->view.scale_x, tol_y = 4 / doc->view.scale_y;
    const bool magnetic = doc->view_flags & VIEW_GUIDES_MAGNETIC;
    const DPoint move = g_snap.move_delta;
    auto correct_x = [&](double gx) {
        // What is still missing after the movement: a marker that started at 100 and moved by 7 is
        // at 107, so a guide at 108 gives a correction of 1.
        g_snap.correction.x = gx - m.point.x - move.x;
        // The caller gets the whole way from the start position in pixels, not just the rest: from
        // 100 to 108 at 2 pixels per unit is 16.
        if (corr) corr->h = short((gx - m.point.x) * doc->view.scale_x);
        *bits |= 1;
    };
    auto correct_y = [&](double gy) {
        g_snap.correction.y = gy - m.point.y - move.y;
        // Negated because world y grows upwards and window v downwards.
        if (corr) corr->v = short(-(gy - m.point.y) * doc->view.scale_y);
        *bits |= 2;
    };
    if (line_is_vertical(g)) {
        if (std::abs(g.x - p.x) >= tol_x) return false;
        if (magnetic) correct_x(g.x);
        return true;
    }
    if (kind_of(g) == GUIDE_HORIZONTAL) {
        if (std::abs(g.y - p.y) >= tol_y) return false;
        if (magnetic) correct_y(g.y);
        return true;
    }
    const LineEq l = line_of(g);
    PathPoint q{0, p.x, p.y};
    if (std::abs(geo_line_offset_of(&l, &q)) >= tol_y) return false;
    if (magnetic) {
        // A slanted guide pulls the marker to the foot of its perpendicular, so both axes are
        // corrected.
        geo_line_foot(&l, &q);
        correct_x(q.x);
        correct_y(q.y);
    }
    return true;
}

}  // namespace

int guide_snap_begin(DocContext* doc, DocObject* obj, PNT*)
{
    // Reset before the checks, so that after a refused start guide_snap_track returns -10 and does
    // not use markers of an earlier drag.
    g_snap = SnapState{};
    if (!doc || !(doc->view_flags & (VIEW_GUIDES | VIEW_MARGINS))) return -30;
    if (!obj && !doc->current_object) return -10;
    if (point_editing(doc)) return -40;
    g_snap.move_start = DPoint{doc->rubber_band.top, doc->rubber_band.left};
    const double d = HANDLE_INSET / doc->view.scale_x;
    // Markers come from the document's chain of current objects; obj only has to be present when
    // that chain is empty. Group members and hidden objects add none.
    for (const DocObject* o = doc->current_object; o; o = o->chain_next)
        if (!(o->flags & (OBJF_MEMBER | OBJF_HIDDEN))) add_object_markers(o, d);
    g_snap.active = true;
    return 1;
}

// Call it on each move, after doc->pointer is updated. The result has bit 1 for a corrected x and
// bit 2 for a corrected y; it is 0 without magnetic guides, even when marks are shown.
int guide_snap_track(DocContext* doc, DocObject*, PNT* corr)
{
    if (!doc || !(doc->view_flags & VIEW_GUIDES) || !g_snap.active || !doc->guides) return -10;
    // Erasing needs the lists and the shift of the previous call, so it must precede the resets
    // below.
    if (g_snap.drawn) snap_draw(doc);
    g_snap.touching.clear();
    g_snap.attracting.clear();
    g_snap.move_delta = DPoint{doc->pointer.y - g_snap.move_start.y, doc->pointer.x - g_snap.move_start.x};
    g_snap.correction = DPoint{0, 0};
    if (corr) *corr = PNT{0, 0};
    int bits = 0;
    for (size_t i = 0; i < g_snap.markers.size(); ++i) {
        const SnapMarker& m = g_snap.markers[i];
        const DPoint p{m.point.y + g_snap.move_delta.y, m.point.x + g_snap.move_delta.x};
        for (int k = 0; k < arry_count(doc->guides); ++k) {
            GuideLine g{};
            guide_get_at(doc->guides, k, &g);
            // p leaves out the correction, so a match does not influence later tests. Where
            // several guides attract on one axis, the last one tested sets the correction.
            if (is_margin(g) || !attract(doc, g, p, m, corr, &bits)) continue;
            add_once(g_snap.touching, int(i));
            add_once(g_snap.attracting, k);
        }
    }
    g_snap.drawn = !g_snap.touching.empty();
    if (g_snap.drawn) snap_draw(doc);
    return bits;
}

int guide_snap_end(DocContext* doc, DocObject*, PNT*)
{
    if (doc && (doc->view_flags & VIEW_GUIDES) && g_snap.drawn) {
        snap_draw(doc);
        // Adds the magnetic pull to the pointer so that a position derived from it lands on the
        // guide; without magnetic guides the correction is 0.
        doc->pointer.x += g_snap.correction.x;
        doc->pointer.y += g_snap.correction.y;
    }
    g_snap = SnapState{};
    return 1;
}
