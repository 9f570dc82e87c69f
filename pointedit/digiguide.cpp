// The point editor's reference point, guide lines and alignment box.
#include "pointedit/digiguide.h"

#include "platform/toolkit/drawkeep.h"

#include <algorithm>
#include <cmath>

#include "pointedit/digi.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "pointedit/digiundo.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/doccontext.h"
#include "document/undo.h"

namespace {

// The three angle constants are rounded to about eleven decimals, so angles near a fold boundary
// must not be tested for exact equality.
constexpr double PI = 3.14159265359;
constexpr double HALF_PI = 1.5707963268;
constexpr double DEGREES = 57.2957795131;
// Compared with coordinate differences in world units, but in digi_guide_press with squared
// lengths.
constexpr double TINY = 0.001;

// Can be null, so the functions below test it before they go on; line_of does not and relies on
// its caller having done so.
DigiState* S()
{
    return digi_state();
}

WINDOW win_of(DocContext* doc)
{
    return static_cast<WINDOW>(doc->window);
}

// Wraps a world point as a one-point path for digi_to_screen. DPoint initialisers in this file
// list y before x, and PNT initialisers v before h.
PNT to_screen(DocContext* doc, DPoint p)
{
    PathPoint q{PT_LINE, p.x, p.y};
    PNT s{};
    digi_to_screen(doc, &q, &s, 1, 0, 0);
    return s;
}

// Pixels per world unit across. A scale of zero or less counts as 1, because callers divide by the
// result.
double sx_of(DocContext* doc)
{
    return doc->view.scale_x > 0 ? doc->view.scale_x : 1.0;
}
double sy_of(DocContext* doc)
{
    return doc->view.scale_y > 0 ? doc->view.scale_y : 1.0;
}

// The world rectangle of a pixel rectangle of the window.
DRect world_of(DocContext* doc, const RCT& r)
{
    // Pixel rows grow downwards while world y grows upwards, so the pixel top gives the larger y.
    // With origin_y 0, client bottom 400 and scale 2, pixel row 0 becomes y 200 and row 400
    // becomes y 0. DRect is filled in the order top, left, bottom, right.
    const ViewTransform& v = doc->view;
    const double sx = sx_of(doc), sy = sy_of(doc);
    return DRect{v.origin_y + (v.client_rect.bottom - r.top) / sy, v.origin_x + (r.left - v.client_rect.left) / sx,
                 v.origin_y + (v.client_rect.bottom - r.bottom) / sy, v.origin_x + (r.right - v.client_rect.left) / sx};
}

// Tests a square, not a circle: a point 12 pixels off in both directions still passes a limit of
// 12.
bool near_pixels(PNT a, PNT b, int pixels)
{
    return std::abs(a.h - b.h) <= pixels && std::abs(a.v - b.v) <= pixels;
}

PNT pointer_pixels(DocContext* doc)
{
    return to_screen(doc, doc->pointer);
}

// A polyline in exclusive-or mode with the aids' pen, clipped to the
// client area.
void xor_line(DocContext* doc, PNT a, PNT b)
{
    if (!doc->window) return;
    const PNT line[2] = {a, b};
    const XvtDrawKeep kept(win_of(doc));
    kept.clip_within(doc->view.client_rect);
    digi_draw_loop(win_of(doc), line, 2, DIGI_COLOUR_TOOL_MARK, nullptr);
}

// A negative b means there is no second code; the b >= 0 test keeps a tablet_button of -1 from
// matching the default.
bool has_tablet_code(DocContext* doc, int a, int b = -1)
{
    return doc->tablet_button == a || (b >= 0 && doc->tablet_button == b);
}

DigiLine& line_of(int line)
{
    return S()->lines[line == DIGI_LINE_PROJECTION ? 1 : 0];
}

}  // namespace

// ---------------------------------------------------------------- reference point

void digi_refpoint_draw(DocContext* doc)
{
    if (!S() || !doc || !doc->window) return;
    digi_draw_tool_mark(doc, 1, to_screen(doc, S()->refpoint), 1);
}

int digi_refpoint_press(DocContext* doc)
{
    if (!S() || !doc) return 0;
    if (!near_pixels(to_screen(doc, S()->refpoint), pointer_pixels(doc), DIGI_GRAB_PIXELS)) return 0;
    doc->interaction = DIGI_IA_REFPOINT;
    return 1;
}

// The mark is drawn once at the old position to remove it and once at the new one to show it. The
// point may therefore change only between the two calls, or a stray mark stays on the view.
void digi_refpoint_drag(DocContext* doc)
{
    if (!S() || !doc) return;
    digi_refpoint_draw(doc);
    DPoint snapped{};
    // Snapping is tried only with Control or tablet code 2 or 34. When no loop point is in reach,
    // the mark follows the pointer freely.
    if ((doc->control_down || has_tablet_code(doc, 2, 34)) && digi_snap_point(doc, &snapped))
        S()->refpoint = snapped;
    else
        S()->refpoint = doc->pointer;
    digi_refpoint_draw(doc);
}

void digi_drag_end(DocContext* doc)
{
    if (doc) doc->interaction = IA_NONE;
}

// Takes the first match in loop and point order, not the nearest one. Hidden loops are skipped,
// and out stays untouched when nothing is found.
int digi_snap_point(DocContext* doc, DPoint* out)
{
    DigiLoopTable* t = S() ? digi_table(S()->object) : nullptr;
    if (!t || !doc) return 0;
    // The pixel reach is turned into world units per axis, so it stays 12 pixels at every zoom: at
    // scale 4 it is 3 units.
    const double wx = DIGI_GRAB_PIXELS / sx_of(doc), wy = DIGI_GRAB_PIXELS / sy_of(doc);
    const DPoint p = doc->pointer;
    const double left = p.x - wx, right = p.x + wx, bottom = p.y - wy, top = p.y + wy;
    for (uint32_t i = 0; i < t->count; ++i) {
        const DigiLoop& l = t->loops[i];
        // The stored loop bounds rule out distant loops before their points have to be locked.
        if (!(l.flags & DLF_VISIBLE) || l.xmax < left || l.xmin > right || l.ymax < bottom || l.ymin > top) continue;
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(S()->object, int(i), &pts);
        bool found = false;
        for (uint32_t k = 0; pts && k < l.count && !found; ++k) {
            // Filler points of a curve are no snap targets.
            if (pts[k].code == PT_SPLINE_FILL) continue;
            if (pts[k].x >= left && pts[k].x <= right && pts[k].y >= bottom && pts[k].y <= top) {
                if (out) *out = DPoint{pts[k].y, pts[k].x};
                found = true;
            }
        }
        // Released with 0, as nothing was changed, and before the return so that a hit does not
        // leave the loop locked.
        digi_release_loop(S()->object, idx, 0);
        if (found) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- guide lines

double digi_guide_angle(const DigiLine& l)
{
    // Two equal points give 0. Otherwise the half turn is folded away, since a line has no
    // direction: 135 becomes -45 and -135 becomes 45.
    const double dy = l.p0.y - l.p1.y, dx = l.p0.x - l.p1.x;
    double a = (dx == 0 && dy == 0) ? 0 : std::atan2(dy, dx) * DEGREES;
    if (a >= 90) a -= 180;
    if (a <= -90) a += 180;
    return a;
}

void digi_guide_clip(const DigiLine& l, DPoint out[2], const DRect& c)
{
    const double x0 = l.p0.x, y0 = l.p0.y, x1 = l.p1.x, y1 = l.p1.y;
    // Nearly upright lines are taken first because the slope below would divide by almost zero.
    // Two coinciding points also end up here.
    if (std::fabs(x0 - x1) < TINY) {
        out[0] = DPoint{c.bottom, x0};
        out[1] = DPoint{c.top, x0};
        return;
    }
    if (std::fabs(y0 - y1) < TINY) {
        out[0] = DPoint{y0, c.left};
        out[1] = DPoint{y0, c.right};
        return;
    }
    // The line is y = s * x + g. Each horizontal edge is crossed in turn, and a crossing beyond
    // the sides is moved along the line to that side. For y = 0.5x + 2 in a box 20 wide and 10
    // high from the origin, the bottom crossing x = -4 becomes (0, 2), and the top one is (16,
    // 10). A line that misses the box still yields two points, outside it.
    const double s = (y0 - y1) / (x0 - x1), g = y0 - x0 * s;
    const double edges[2] = {c.bottom, c.top};
    for (int i = 0; i < 2; ++i) {
        double x = (edges[i] - g) / s, y = edges[i];
        if (x < c.left || x > c.right) {
            x = x < c.left ? c.left : c.right;
            y = g + s * x;
        }
        out[i] = DPoint{y, x};
    }
}

void digi_guide_draw(DocContext* doc, int line)
{
    if (!S() || !doc) return;
    const DigiLine& l = line_of(line);
    // The angle readout is updated even when there is no window to draw in.
    doc->measure[3] = digi_guide_angle(l);
    if (!doc->window) return;
    digi_draw_tool_mark(doc, 2, to_screen(doc, l.p0), 1);
    digi_draw_tool_mark(doc, 1, to_screen(doc, l.p1), 1);
    DPoint ends[2];
    digi_guide_clip(l, ends, world_of(doc, doc->view.client_rect));
    xor_line(doc, to_screen(doc, ends[0]), to_screen(doc, ends[1]));
}

// Lays the line level through the middle of the page or of the shown area. It draws nothing, so a
// line already on the view must be removed by the caller first.
void digi_guide_reset(DocContext* doc, int line)
{
    if (!S() || !doc) return;
    const ViewTransform& v = doc->view;
    const DRect shown = world_of(doc, v.client_rect);
    DigiLine& l = line_of(line);
    const double pad = 10 / sx_of(doc);
    // When the view shows the full page width, the points go on the page edges; otherwise they sit
    // 10 pixels inside the shown area, where both marks can be reached. Height is decided
    // separately.
    const bool across = shown.left <= 0 && shown.right >= doc->page_width;
    const bool up = shown.bottom <= 0 && shown.top >= doc->page_height;
    l.p0.x = across ? 0 : shown.left + pad;
    l.p1.x = across ? doc->page_width : shown.right - pad;
    l.p0.y = l.p1.y = up ? doc->page_height / 2 : (shown.bottom + shown.top) / 2;
}

// Keeps p0 and moves only p1, to the page height or page width. The caller removes the line before
// and redraws it after.
void digi_guide_make_axis(DocContext* doc, int line, int vertical)
{
    if (!S() || !doc) return;
    DigiLine& l = line_of(line);
    if (vertical)
        l.p1 = DPoint{doc->page_height, l.p0.x};
    else
        l.p1 = DPoint{l.p0.y, doc->page_width};
}

int digi_guide_press(DocContext* doc, int tool, DPoint at)
{
    if (!S() || !doc) return 0;
    const int line = tool == DIGI_TOOL_PROJECTION ? DIGI_LINE_PROJECTION : DIGI_LINE_MIRROR;
    S()->line_current = line;
    DigiLine& l = line_of(line);
    const DPoint test = tool == DIGI_TOOL_PROJECTION ? at : doc->pointer;
    int grabbed = 0;
    // The mark of p1 is tested before the line itself, since a press on the mark is also on the
    // line and would otherwise shift the whole line.
    if (near_pixels(to_screen(doc, l.p1), to_screen(doc, test), DIGI_GRAB_PIXELS)) {
        // Tablet codes 3 and 4 make the line level or upright at once. No drag starts, hence the
        // result 0.
        if (has_tablet_code(doc, 3, 4)) {
            digi_guide_draw(doc, line);
            digi_guide_make_axis(doc, line, doc->tablet_button == 4);
            digi_guide_draw(doc, line);
            doc->interaction = IA_NONE;
            return 0;
        }
        S()->line_grabbed = 1;
        grabbed = 1;
    } else {
        // Squared sides of the triangle p0, p1, test point. The law of cosines gives the angle at
        // p1, and its sine times the distance to p1 is the distance from the infinite line. With
        // p0 (0,0), p1 (10,0) and test (4,3): a 100, b 45, c 25, cosine 0.894, distance 3.
        const double a = std::pow(l.p0.x - l.p1.x, 2) + std::pow(l.p0.y - l.p1.y, 2);
        const double b = std::pow(test.x - l.p1.x, 2) + std::pow(test.y - l.p1.y, 2);
        const double c = std::pow(l.p0.x - test.x, 2) + std::pow(l.p0.y - test.y, 2);
        if (a > TINY && b > TINY && c > TINY) {
            // Rounding can push the quotient just past 1 or -1, where acos has no result, so it is
            // clamped.
            const double cosb = std::clamp((c - b - a) / (-2 * std::sqrt(b) * std::sqrt(a)), -1.0, 1.0);
            const double dist = std::sin(std::acos(cosb)) * std::sqrt(b);
            if (dist * sx_of(doc) < DIGI_LINE_GRAB_PIXELS) {
                digi_guide_draw(doc, line);
                // p0 jumps to the pointer and p1 moves by the same amount, so the direction is
                // kept. The shift is computed before p0 is overwritten.
                const double dx = doc->pointer.x - l.p0.x, dy = doc->pointer.y - l.p0.y;
                l.p0 = doc->pointer;
                l.p1 = DPoint{l.p1.y + dy, l.p1.x + dx};
                digi_guide_draw(doc, line);
                // -1 tells digi_guide_drag to move the whole line, 1 to move p1 only.
                S()->line_grabbed = -1;
                grabbed = 1;
            }
        }
    }
    if (grabbed) doc->interaction = DIGI_IA_GUIDE;
    S()->line_last = doc->pointer;
    return grabbed;
}

void digi_guide_drag(DocContext* doc)
{
    if (!S() || !doc) return;
    const int line = S()->line_current;
    DigiLine& l = line_of(line);
    // The new line is built in a copy, because the old one is still needed to erase what is on the
    // view.
    DigiLine next = l;
    DPoint snapped{};
    const bool snap = doc->control_down && digi_snap_point(doc, &snapped);
    if (S()->line_grabbed == -1) {
        const DPoint target = snap ? snapped : doc->pointer;
        const double dx = target.x - l.p0.x, dy = target.y - l.p0.y;
        if (std::fabs(dx) <= TINY && std::fabs(dy) <= TINY) return;
        next.p0 = target;
        next.p1 = DPoint{l.p1.y + dy, l.p1.x + dx};
    } else {
        DPoint p = doc->pointer;
        // Control takes precedence over Shift: with Control held and nothing to snap to, p1
        // follows the pointer without angle steps.
        if (doc->control_down) {
            if (snap) p = snapped;
        } else if (doc->shift_down && doc->view.angle_snap > 0) {
            // Rounds the direction from p0 to a multiple of the step and keeps the length: with a
            // step of 15 degrees, a pointer at 50 degrees puts p1 at 45.
            const double step = doc->view.angle_snap / DEGREES;
            const double dx = p.x - l.p0.x, dy = p.y - l.p0.y, r = std::hypot(dx, dy);
            const double a = std::round(std::atan2(dy, dx) / step) * step;
            p = DPoint{l.p0.y + r * std::sin(a), l.p0.x + r * std::cos(a)};
        }
        // Refuses to put p1 onto p0, which would leave the line without a direction.
        if (std::fabs(p.x - l.p0.x) <= TINY && std::fabs(p.y - l.p0.y) <= TINY) return;
        next.p1 = p;
    }
    digi_guide_draw(doc, line);
    l = next;
    digi_guide_draw(doc, line);
    S()->line_last = doc->pointer;
}

// Ends the drag. If p1 was dropped outside the client area, it is brought back along the line so
// that its mark can be grabbed again.
void digi_guide_release(DocContext* doc)
{
    if (!S() || !doc) return;
    const int line = S()->line_current;
    DigiLine& l = line_of(line);
    const RCT& c = doc->view.client_rect;
    const PNT s = to_screen(doc, l.p1);
    if (doc->window && (s.h < c.left || s.h >= c.right || s.v < c.top || s.v >= c.bottom)) {
        const RCT inner{short(c.top + 10), short(c.left + 10), short(c.bottom - 10), short(c.right - 10)};
        DPoint ends[2];
        digi_guide_clip(l, ends, world_of(doc, inner));
        digi_guide_draw(doc, line);
        // Of the two ends on the inset rectangle, the one farther from p0 in x becomes p1. On an
        // upright line both distances are equal and the bottom end is taken.
        l.p1 = std::fabs(ends[0].x - l.p0.x) >= std::fabs(ends[1].x - l.p0.x) ? ends[0] : ends[1];
        digi_guide_draw(doc, line);
    }
    doc->interaction = IA_NONE;
}

// ---------------------------------------------------------------- projection

namespace {

// Mode 1 keeps y and moves the point sideways onto the line, mode 2 keeps x and moves it up or
// down, and mode 0 drops it at right angles. Modes 1 and 2 leave the point alone when the line is
// level or upright.
void project_point(PathPoint& p, const DigiLine& l, int mode)
{
    const double dx = l.p1.x - l.p0.x, dy = l.p1.y - l.p0.y;
    if (mode != 0) {
        if (std::fabs(dx) <= TINY || std::fabs(dy) <= TINY) return;
        const double g = l.p0.y - l.p0.x * dy / dx;
        if (mode == 1)
            p.x = (p.y - g) * dx / dy;
        else
            p.y = p.x * dy / dx + g;
        return;
    }
    double a = (dx == 0 && dy == 0) ? 0 : std::atan2(dy, dx);
    if (a <= -HALF_PI) a += PI;
    if (a > HALF_PI) a -= PI;
    // t is the signed distance from the line, then taken off along the normal. For a line at 45
    // degrees through the origin, the point (4,0) has t = -2.83 and lands on (2,2).
    const double t = std::cos(a) * (p.y - l.p0.y) - std::sin(a) * (p.x - l.p0.x);
    p.x += std::sin(a) * t;
    p.y -= std::cos(a) * t;
}

}  // namespace

void digi_project_to_line(DocContext* doc)
{
    DigiLoopTable* t = S() ? digi_table(S()->object) : nullptr;
    if (!t || !doc) return;
    // The modifiers are read afresh, since they choose the mode; Control is tested before Shift.
    doc_read_modifiers(doc);
    const int mode = (doc->control_down || doc->tablet_button == 3) ? 1
                     : (doc->shift_down || doc->tablet_button == 4) ? 2
                                                                    : 0;
    digi_undo_loops_begin(doc, 0, DIGI_UNDO_ALIGN);
    DRect area = digi_empty_bounds();
    const DigiLine l = S()->lines[1];
    for (uint32_t i = 0; i < t->count; ++i) {
        if (!(t->loops[i].flags & DLF_HAS_SELECTED)) continue;
        // The bounds are added before and after the change, so the final repaint covers both the
        // old and the new shape.
        digi_add_loop_bounds(&area, int(i));
        digi_xor_loops(doc, int(i), 1, 1);
        PathPoint* pts = nullptr;
        int idx = dc_lockLoop(S()->object, int(i), &pts);
        if (idx < 0 || !pts) continue;
        // Fillers are derived from the real points, so they are taken out before the projection
        // and rebuilt after it. digi_insert_fillers gets the addresses of pts and idx, so use
        // their values only as it leaves them; the count is read again from the table for the same
        // reason.
        digi_strip_fillers(pts, S()->object, int(i));
        for (uint32_t k = 0; k < t->loops[i].count; ++k)
            if (pts[k].code & PTF_SELECTED) project_point(pts[k], l, mode);
        digi_insert_fillers(S()->object, &pts, int(i), &idx);
        digi_fill_curves(pts, int(t->loops[i].count));
        digi_loop_bounds(doc, pts, int(i));
        digi_release_loop(S()->object, idx, DCE_CHANGED);
        digi_xor_loops(doc, int(i), 1, 1);
        digi_add_loop_bounds(&area, int(i));
    }
    digi_undo_loops_end(doc, 0);
    doc_set_modified(doc, 1);
    digi_invalidate(doc, &area, 1);
    doc->interaction = IA_NONE;
}

// ---------------------------------------------------------------- alignment box

void digi_align_box_set(DocContext* doc, int from_frame)
{
    if (!S() || !doc) return;
    DRect sel{};
    // Without selection bounds the editor frame is used, even if from_frame is 0.
    if (from_frame || !digi_selection_bounds(doc, &sel))
        S()->align_box = DRect{S()->frame.top, S()->frame.left, S()->frame.bottom, S()->frame.right};
    else
        S()->align_box = sel;
}

void digi_align_box_draw(DocContext* doc)
{
    if (!S() || !doc || !doc->window) return;
    const RCT& c = doc->view.client_rect;
    const DRect& b = S()->align_box;
    const PNT tl = to_screen(doc, DPoint{b.top, b.left}), br = to_screen(doc, DPoint{b.bottom, b.right});
    xor_line(doc, PNT{tl.v, c.left}, PNT{tl.v, c.right});
    // When both edges fall on the same pixel row, a second exclusive-or line would wipe out the
    // first, so it is left out; the same holds for columns.
    if (br.v != tl.v) xor_line(doc, PNT{br.v, c.left}, PNT{br.v, c.right});
    xor_line(doc, PNT{c.top, tl.h}, PNT{c.bottom, tl.h});
    if (br.h != tl.h) xor_line(doc, PNT{c.top, br.h}, PNT{c.bottom, br.h});
}

void digi_align_selection(DocContext* doc, int32_t code)
{
    DRect s{};
    if (!S() || !doc || !digi_selection_bounds(doc, &s)) return;
    const DRect& b = S()->align_box;
    double dx = 0, dy = 0;
    if (code == 'H') dx = b.left - s.left;
    if (code == 'J') dx = b.right - s.right;
    if (code == 'I' || code == 'N') dx = (b.left + b.right) / 2 - (s.left + s.right) / 2;
    if (code == 'K') dy = b.top - s.top;
    if (code == 'M') dy = b.bottom - s.bottom;
    if (code == 'L' || code == 'N') dy = (b.top + b.bottom) / 2 - (s.top + s.bottom) / 2;
    // Groups left from an earlier operation are dropped and built anew from the present selection,
    // and freed again after the move.
    if (S()->groups) digi_groups_free();
    digi_groups_build(doc);
    // The undo entry is pushed and given the shift before any point moves.
    undo_push(doc, DIGI_UNDO_ALIGN, digi_undo_restore_move);
    digi_undo_write_move(doc, 0, dx, dy, 0, 0);
    digi_undo_save_state(doc);
    if (doc->view_flags & VIEW_FILLED)
        digi_move_groups_filled(doc, dx, dy, 0, 0, DPoint{});
    else
        digi_move_groups(doc, dx, dy, 0, 0, DPoint{});
    doc_set_modified(doc, 1);
    digi_groups_free();
}

// Returns 1 when the code belongs to the alignment palette, so 0 leaves it to the caller.
int digi_align_command(DocContext* doc, int32_t code)
{
    if (!doc) return 0;
    if (code >= DIGI_ALIGN_FIRST && code <= DIGI_ALIGN_LAST) {
        digi_align_selection(doc, code);
        return 1;
    }
    if (code == DIGI_ALIGN_SET_BOX) {
        digi_align_box_draw(doc);
        // With Control held the box is taken from the frame, otherwise from the selection. The
        // draw before removes the old box, so this expects it to be on the view.
        digi_align_box_set(doc, doc->control_down);
        digi_align_box_draw(doc);
        return 1;
    }
    return code == DIGI_ALIGN_NOTHING ? 1 : 0;
}

// Works as a toggle, so calls for the same tool must come in pairs with the aid's data unchanged
// in between. Tools without an aid draw nothing.
void digi_aids_draw(DocContext* doc, int32_t tool)
{
    switch (tool) {
    case DIGI_TOOL_REFPOINT:
        digi_refpoint_draw(doc);
        break;
    case DIGI_TOOL_MIRROR_LINE:
        digi_guide_draw(doc, DIGI_LINE_MIRROR);
        break;
    case DIGI_TOOL_PROJECTION:
        digi_guide_draw(doc, DIGI_LINE_PROJECTION);
        break;
    case DIGI_TOOL_ALIGN_BOX:
        digi_align_box_draw(doc);
        break;
    default:
        break;
    }
}
