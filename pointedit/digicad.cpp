// The CAD shapes tool of the point editor.
#include "pointedit/digicad.h"

#include <algorithm>
#include <cmath>

#include "core/dlg.h"
#include "core/dlgstages.h"
#include "core/sysui.h"
#include "pointedit/digi.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/doccontext.h"
#include "document/view.h"

namespace {

constexpr double PI = 3.14159265358979;
constexpr double TWO_PI = 6.28318530718;
constexpr double HALF_PI = 1.5707963268;
// Eighty of these steps make one full turn, so the loop count in ellipse() must change together
// with this value. The negative sign sets the direction the outline runs in.
constexpr double ELLIPSE_STEP = -0.07853981633975;  // -pi/40
constexpr double SLOT_STEP = 0.4487989505128572;    // pi/7
constexpr int NEW_LOOP_POINTS = 10000;
constexpr COLOR PREVIEW_COLOUR = 255;

// The shape being drawn. Flags, kind and corners are mirrored in the editor's record, which wins
// at the next sync_in(). The target loop, origin, drag size and template size live only here,
// between digi_cad_begin and digi_cad_commit and on into the next dialog.
CadShapeState cad{0, 0, 5, -1, 0, 0, 0, 0, 0, 0, 1, 1};

// Null while there is no editor record, so the public functions test it before they touch a loop.
DigiState* S()
{
    return digi_state();
}

// The editor's record keeps kind, corners and flags (reset on entry).
void sync_in()
{
    if (!S()) return;
    cad.flags = S()->cad_flags;
    cad.kind = std::clamp(S()->cad_shape, 0, 7);
    cad.corners = std::clamp(S()->cad_corners, CAD_MIN_CORNERS, CAD_MAX_CORNERS);
}

// Has to follow a change of flags, kind or corners. Otherwise the next sync_in() puts the record's
// older values back.
void sync_out()
{
    if (!S()) return;
    S()->cad_flags = cad.flags;
    S()->cad_shape = cad.kind;
    S()->cad_corners = cad.corners;
}

// For these shapes x0, y0 is the centre and dx = dy the radius; for the others the origin is a
// corner and dx, dy are the signed sides.
bool centred(int kind)
{
    return kind == CAD_SHAPE_CIRCLE || kind == CAD_SHAPE_POLYGON_C || kind == CAD_SHAPE_STAR_C;
}

WINDOW win_of(DocContext* doc)
{
    return static_cast<WINDOW>(doc->window);
}

// Appends n + 1 points with the radius alternating between even and odd indices. A star therefore
// needs an even n, so that its last point falls on the outer radius again. `out` must come in
// empty, because the closing step uses its front point.
void ring(std::vector<PathPoint>& out, int n, double cx, double cy, double r_outer, double r_inner, double first,
          double step)
{
    for (int i = 0; i <= n; ++i) {
        const double r = (i % 2 == 0) ? r_outer : r_inner;
        const double a = first + step * i;
        out.push_back(PathPoint{i == 0 ? PT_MOVE : PT_LINE, cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    // Copies the start point, since the computed last angle may miss it by a rounding error and
    // the loop must end exactly where it began.
    out.back().x = out.front().x, out.back().y = out.front().y;
}

// Gives 81 points: each fourth one is a knot and the three between are fillers, so a full turn has
// 20 curve segments. The first point becomes the move, and the last an exact copy of it that
// closes the loop.
std::vector<PathPoint> ellipse(double cx, double cy, double r)
{
    std::vector<PathPoint> out;
    for (int i = 0; i <= 80; ++i) {
        const double a = ELLIPSE_STEP * i;
        out.push_back(
            PathPoint{i % 4 == 0 ? PT_SPLINE_CLOSED : PT_SPLINE_FILL, cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    out[0].code = PT_MOVE;
    out[80] = out[0];
    out[80].code = PT_LINE;
    return out;
}

// The shape's points as they go into the loop: template scaled and moved
// to the origin (the slot at its size).
std::vector<PathPoint> placed_points()
{
    std::vector<PathPoint> pts;
    double sx = 1, sy = 1;
    if (cad.kind == CAD_SHAPE_SLOT) {
        pts = digi_cad_slot_points(cad.dx, cad.dy);
    } else {
        pts = digi_cad_template(cad.kind, cad.corners);
        // Templates measured from a corner are shifted so that their smallest x and y become 0.
        // The default pentagon spans only about 0.0245 to 0.9755 in x; with tw = 0.951 a dx of
        // 95.1 scales by 100 and fills the dragged width exactly.
        if (!centred(cad.kind)) {
            double minx = 1e300, miny = 1e300;
            for (const PathPoint& p : pts) minx = std::min(minx, p.x), miny = std::min(miny, p.y);
            for (PathPoint& p : pts) p.x -= minx, p.y -= miny;
        }
        // A negative dx or dy gives a negative scale, which mirrors the shape to the other side of
        // the origin.
        sx = cad.tw != 0 ? cad.dx / cad.tw : 1;
        sy = cad.th != 0 ? cad.dy / cad.th : 1;
    }
    for (PathPoint& p : pts) {
        p.x = p.x * sx + cad.x0;
        p.y = p.y * sy + cad.y0;
    }
    return pts;
}

// Draws from the current values of `cad`. A preview is taken off by drawing it again, so the
// second call has to come before any of those values change.
void draw_preview(DocContext* doc)
{
    if (!doc->window) return;
    const std::vector<PathPoint> pts = placed_points();
    if (pts.size() < 2) return;
    if (!digi_to_screen(doc, pts.data(), nullptr, int(pts.size()), 0, 1)) return;
    digi_draw_loop(win_of(doc), digi_screen(), int(pts.size()), PREVIEW_COLOUR, nullptr);
}

void show_position(DocContext* doc)
{
    const double f = view_unit_factor(doc->unit);
    doc->measure[0] = doc->pointer.x * f;
    doc->measure[1] = doc->pointer.y * f;
}

}  // namespace

// Flags, kind and corners changed through the returned reference last only until the next
// sync_in(), as they do not reach the editor's record from here.
CadShapeState& digi_cad_state()
{
    sync_in();
    return cad;
}

void digi_cad_reset()
{
    cad = CadShapeState{0, 0, 5, -1, 0, 0, 0, 0, 0, 0, 1, 1};
    sync_out();
}

std::vector<PathPoint> digi_cad_template(int kind, int corners)
{
    const int n = std::clamp(corners, CAD_MIN_CORNERS, CAD_MAX_CORNERS);
    std::vector<PathPoint> out;
    switch (kind) {
    case CAD_SHAPE_ELLIPSE:
        return ellipse(0.5, 0.5, 0.5);
    case CAD_SHAPE_CIRCLE:
        return ellipse(0, 0, 1);
    case CAD_SHAPE_POLYGON:
    case CAD_SHAPE_POLYGON_C: {
        const double step = -TWO_PI / n, r = kind == CAD_SHAPE_POLYGON ? 0.5 : 1,
                     c = kind == CAD_SHAPE_POLYGON ? 0.5 : 0;
        // Starting half a step off the downward direction puts a level side at the bottom. With 5
        // corners the step is -72 degrees, so the first two corners lie at -54 and -126 degrees,
        // at the same height.
        ring(out, n, c, c, r, r, -HALF_PI - step / 2, step);
        return out;
    }
    case CAD_SHAPE_STAR:
    case CAD_SHAPE_STAR_C: {
        const double step = -TWO_PI / (2 * n), r = kind == CAD_SHAPE_STAR ? 0.5 : 1,
                     c = kind == CAD_SHAPE_STAR ? 0.5 : 0;
        // Outer and inner corners take turns, the inner ones at half the radius. With 5 tips the
        // step is -36 degrees and the first tip lies at -126; the tips then follow every 72
        // degrees, one of them at 90.
        ring(out, 2 * n, c, c, r, r / 2, -HALF_PI + step, step);
        return out;
    }
    default:  // the rectangle, also the slot's unused template
        return {{PT_MOVE, 0, 0}, {PT_LINE, 0, 1}, {PT_LINE, 1, 1}, {PT_LINE, 1, 0}, {PT_CLOSE, 0, 0}};
    }
}

// Builds the slot from the origin to (dx, dy), with half-round ends on the short sides. For 20 by
// 50 the radius is 10: up from (20, 10) to (20, 40), round the centre (10, 40) to (0, 40), down to
// (0, 10) and round (10, 10) back to the start. A side shorter than 1 gives no points.
std::vector<PathPoint> digi_cad_slot_points(double dx, double dy)
{
    double sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1, w = std::fabs(dx), h = std::fabs(dy);
    if (w < 1 || h < 1) return {};
    // The rest assumes that h is the long side. A lying slot is computed standing, signs included,
    // and its coordinates are exchanged again at the end.
    const bool swap = h < w;
    if (swap) std::swap(w, h), std::swap(sx, sy);
    const double r = w / 2;
    // The start angle and the direction of turning follow the signs, so that the first cap bulges
    // away from the origin in whichever quadrant the slot lies.
    const double s = sx > 0 ? 0 : PI, a = (sx > 0) == (sy > 0) ? SLOT_STEP : -SLOT_STEP;
    std::vector<PathPoint> out;
    auto cap = [&](double cx, double cy, double from) {
        // Seven steps make the half turn; the outermost points sit a quarter step from its ends.
        // The last angle also holds for a negative step, because from + PI and from - PI are the
        // same direction.
        const double angles[8] = {from + a / 4, from + a,     from + 2 * a, from + 3 * a,
                                  from + 4 * a, from + 5 * a, from + 6 * a, from + PI - a / 4};
        for (double t : angles) out.push_back(PathPoint{PT_SPLINE, cx + r * std::cos(t), cy + r * std::sin(t)});
    };
    out.push_back(PathPoint{PT_MOVE, sx * w, sy * r});
    out.push_back(PathPoint{PT_ARC_END, sx * w, sy * (h - r)});
    cap(sx * r, sy * (h - r), s);
    out.push_back(PathPoint{PT_ARC_END, 0, sy * (h - r)});
    out.push_back(PathPoint{PT_ARC_END, 0, sy * r});
    cap(sx * r, sy * r, s + PI);
    out.push_back(PathPoint{PT_LINE, out[0].x, out[0].y});
    if (swap)
        for (PathPoint& p : out) std::swap(p.x, p.y);
    // The fillers of the curve runs, computed.
    std::vector<PathPoint> full;
    for (size_t i = 0; i < out.size(); ++i) {
        // Each segment that touches a curve point gets three fillers, the same four steps per
        // segment as in ellipse(). Their coordinates are placeholders until digi_fill_curves
        // computes them.
        if (i > 0 && (digi_is_curve(out[i].code) || digi_is_curve(out[i - 1].code)))
            for (int k = 0; k < 3; ++k) full.push_back(PathPoint{PT_SPLINE_FILL, out[i].x, out[i].y});
        full.push_back(out[i]);
    }
    digi_fill_curves(full.data(), int(full.size()));
    return full;
}

void digi_set_cad_shape(DocContext*, int kind)
{
    sync_in();
    if (kind >= 0 && kind <= 7) cad.kind = kind;
    sync_out();
}

// Appends an empty loop and prepares `cad` for it; returns 1 when digi_cad_track and
// digi_cad_commit may follow. On a failed insert the interaction is set back to none.
int digi_cad_begin(DocContext* doc)
{
    if (!doc || !S() || !S()->object) return 0;
    if (doc_right_button_down()) return 0;
    sync_in();
    doc->interaction = DIGI_IA_CAD;
    PathPoint* buf = nullptr;
    const int idx = digi_insert_loop(S()->object, NEW_LOOP_POINTS, -1, &buf);
    if (idx < 0 || !buf) {
        doc->interaction = IA_NONE;
        return 0;
    }
    cad.loop = int(S()->table.count) - 1;
    digi_release_loop(S()->object, idx, 0);
    // Only a drag takes its origin from the pointer, snapped if the view asks for it. Values from
    // the dialog are kept exactly as typed.
    if (!(cad.flags & CAD_DIALOG)) {
        DPoint p = doc->pointer;
        if (doc->view_flags & VIEW_SNAP) {
            view_snap(&p.x, doc->view.snap_step_x, doc->view.grid_offset_x);
            view_snap(&p.y, doc->view.snap_step_y, doc->view.grid_offset_y);
        }
        cad.x0 = p.x, cad.y0 = p.y;
        cad.dx = cad.dy = 1;
    }
    cad.flags |= CAD_UNMOVED;
    if (centred(cad.kind)) {
        cad.flags |= CAD_SQUARE;
        cad.tw = cad.th = 1;
    } else {
        const std::vector<PathPoint> t = digi_cad_template(cad.kind, cad.corners);
        double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
        for (const PathPoint& p : t)
            minx = std::min(minx, p.x), maxx = std::max(maxx, p.x), miny = std::min(miny, p.y),
            maxy = std::max(maxy, p.y);
        // The template's real extent, by which placed_points() divides. It belongs to the present
        // kind and corner count.
        cad.tw = maxx - minx, cad.th = maxy - miny;
    }
    cad.tx0 = cad.ty0 = 0;
    show_position(doc);
    // Stores CAD_UNMOVED in the record; without this the sync_in() of the next track or commit
    // would lose it.
    sync_out();
    return 1;
}

void digi_cad_track(DocContext* doc)
{
    if (!doc || !S()) return;
    sync_in();
    // A pointer level with the origin in either axis would give a side of 0, so the last preview
    // stays. A drag that never leaves such a line keeps CAD_UNMOVED, and the commit then discards
    // the loop.
    if (doc->pointer.x == cad.x0 || doc->pointer.y == cad.y0) return;
    // Takes off the previous outline while `cad` still has its size. The first accepted move has
    // none to remove, so this test must precede the clearing of CAD_UNMOVED.
    if (!(cad.flags & CAD_UNMOVED)) draw_preview(doc);
    cad.flags = (cad.flags & ~(CAD_SQUARE | CAD_UNMOVED)) | (doc->shift_down ? CAD_SQUARE : 0);
    cad.dx = doc->pointer.x - cad.x0;
    cad.dy = doc->pointer.y - cad.y0;
    if (centred(cad.kind)) cad.dx = cad.dy = std::hypot(cad.dx, cad.dy);
    if (cad.flags & CAD_SQUARE) {
        // The longer side sets both, each keeping its sign: 30 by -50 becomes 50 by -50.
        const double m = std::max(std::fabs(cad.dx), std::fabs(cad.dy));
        cad.dx = cad.dx < 0 ? -m : m;
        cad.dy = cad.dy < 0 ? -m : m;
    }
    draw_preview(doc);
    const double f = view_unit_factor(doc->unit);
    doc->measure[2] = cad.dx * f;
    doc->measure[3] = cad.dy * f;
    sync_out();
}

void digi_cad_preview(DocContext* doc)
{
    if (doc && S()) {
        sync_in();
        draw_preview(doc);
    }
}

// Writes the slot with its fillers into the pending loop, which digi_cad_begin must have made.
void digi_cad_slot(DocContext* doc)
{
    if (!doc || !S()) return;
    sync_in();
    const std::vector<PathPoint> pts = digi_cad_slot_points(cad.dx, cad.dy);
    PathPoint* buf = nullptr;
    int idx = dc_lockLoop(S()->object, cad.loop, &buf);
    if (idx < 0 || !buf) return;
    // Reserving may hand back another buffer, so the points are copied only afterwards and through
    // the returned pointer.
    if (digi_reserve_points(S()->object, idx, int(pts.size()) + DIGI_LOAD_SPARE, &buf) >= 0 && buf) {
        std::copy(pts.begin(), pts.end(), buf);
        S()->table.loops[cad.loop].count = uint32_t(pts.size());
    }
    digi_release_loop(S()->object, idx, 0);
}

// Ends the interaction: an undragged loop is deleted, any other gets its final points, an undo
// step and a repaint. Dialog shapes count as kept although CAD_UNMOVED is still set for them.
void digi_cad_commit(DocContext* doc)
{
    if (!doc || !S()) return;
    sync_in();
    const int loop = cad.loop;
    const bool kept = !(cad.flags & CAD_UNMOVED) || (cad.flags & CAD_DIALOG);
    DRect area = digi_empty_bounds();
    if (!kept) {
        if (loop >= 0 && loop < int(S()->table.count)) digi_delete_loop(S()->object, loop);
    } else {
        if (!(cad.flags & CAD_DIALOG)) draw_preview(doc);
        std::vector<PathPoint> pts = placed_points();
        // The fillers go because digi_insert_fillers adds them anew for the knots; left in, they
        // would be there twice.
        pts.erase(std::remove_if(pts.begin(), pts.end(), [](const PathPoint& p) { return p.code == PT_SPLINE_FILL; }),
                  pts.end());
        PathPoint* buf = nullptr;
        int idx = dc_lockLoop(S()->object, loop, &buf);
        if (idx >= 0 && buf && digi_reserve_points(S()->object, idx, int(pts.size()) + DIGI_LOAD_SPARE, &buf) >= 0 &&
            buf) {
            std::copy(pts.begin(), pts.end(), buf);
            S()->table.loops[loop].count = uint32_t(pts.size());
            if (!pts.empty()) {
                digi_insert_fillers(S()->object, &buf, loop, &idx);
                digi_fill_curves(buf, int(S()->table.loops[loop].count));
                digi_loop_bounds(doc, buf, loop);
            }
        }
        digi_release_loop(S()->object, idx, DCE_CHANGED);
        digi_xor_loops(doc, loop, 0, 1);
        digi_undo_loop_begin(doc, loop, 1, DIGI_UNDO_CAD);
        digi_undo_loop_end(doc, loop);
        doc_set_modified(doc, 1);
        digi_add_loop_bounds(&area, loop);
    }
    doc->interaction = IA_NONE;
    // Clears the drag and dialog flags, so that the next shape starts from the pointer again.
    // Origin and size stay, and CAD_VALID lets the dialog offer them as its starting values.
    cad.flags = CAD_VALID;
    cad.loop = -1;
    sync_out();
    if (kept && area.left <= area.right) digi_invalidate(doc, &area, 0);
}

// ---------------------------------------------------------------- dialog

namespace {

enum : int {
    CTL_KIND_FIRST = 4,
    CTL_X = 12,
    CTL_Y = 13,
    CTL_H = 14,
    CTL_B = 15,
    CTL_SPIN = 16,
    CTL_COUNT = 17,
    CTL_H_LABEL = 19,
    CTL_B_LABEL = 21,
    CTL_CORNERS_LABEL = 24,
    CTL_TEXT_H = 26,
    CTL_TEXT_R = 27,
    CTL_ICON_FIRST = 1000,
};
constexpr int ICON_FIRST = 328;

// The dialog's working copy; one dialog at a time.
struct CadWork {
    int32_t flags = 0, kind = 0, corners = 5;
    double x = 0, y = 0, b = 0, h = 0;
    WINDOW radios[8] = {};
    long timer = XVT_TIMER_ERROR;
    double factor = 1;
};
CadWork* work = nullptr;

double unit_of(WINDOW dlg)
{
    const auto* doc = reinterpret_cast<DocContext*>(xvt_vobj_get_data(dlg));
    const double f = doc ? view_unit_factor(doc->unit) : 1.0;
    // Typed values are divided by this factor, so it must never be 0.
    return f > 0 ? f : 1.0;
}

void show_value(WINDOW dlg, int ctl)
{
    const double v = ctl == CTL_X ? work->x : ctl == CTL_Y ? work->y : ctl == CTL_H ? work->h : work->b;
    dlg_set_double(dlg, ctl, v * work->factor);
}

void show_count(WINDOW dlg)
{
    dlg_set_item_int(dlg, CTL_COUNT, work->corners);
}

void select_field(WINDOW dlg, int ctl)
{
    WINDOW c = xvt_win_get_ctl(dlg, ctl);
    if (!c) return;
    xvt_scr_set_focus_vobj(c);
    xvt_ctl_set_text_sel(c, 0, -1);
}

void copy_label(WINDOW dlg, int to, int from)
{
    char buf[64] = "";
    xvt_vobj_get_title(xvt_win_get_ctl(dlg, from), buf, sizeof buf);
    xvt_vobj_set_title(xvt_win_get_ctl(dlg, to), buf);
}

void refresh(WINDOW dlg)
{
    const bool round = centred(work->kind);
    // The width field is hidden for round shapes, so the width follows the radius here and again
    // in on_ok().
    if (round) work->b = work->h;
    dlg_show_item(dlg, CTL_B, !round);
    dlg_show_item(dlg, CTL_B_LABEL, !round);
    copy_label(dlg, CTL_H_LABEL, round ? CTL_TEXT_R : CTL_TEXT_H);
    if (!round) show_value(dlg, CTL_B);
    const bool has_corners = work->kind >= CAD_SHAPE_POLYGON;
    for (int ctl : {CTL_SPIN, CTL_COUNT, CTL_CORNERS_LABEL}) dlg_show_item(dlg, ctl, has_corners);
    select_field(dlg, CTL_X);
}

void on_create(WINDOW dlg)
{
    sync_in();
    work->factor = unit_of(dlg);
    if (cad.flags & CAD_VALID) work->x = cad.x0, work->y = cad.y0, work->b = cad.dx, work->h = cad.dy;
    work->flags = cad.flags, work->kind = cad.kind, work->corners = cad.corners;
    xvt_sbar_set_range(xvt_win_get_ctl(dlg, CTL_SPIN), WC_VSCROLL, -1, 1);
    xvt_sbar_set_pos(xvt_win_get_ctl(dlg, CTL_SPIN), WC_VSCROLL, 0);
    for (int i = 0; i < 8; ++i) work->radios[i] = xvt_win_get_ctl(dlg, CTL_KIND_FIRST + i);
    if (work->radios[work->kind]) xvt_ctl_check_radio_button(work->radios[work->kind], work->radios, 8);
    for (int ctl : {CTL_X, CTL_Y, CTL_H, CTL_B}) show_value(dlg, ctl);
    // Icons, corner count and the kind's layout wait for the first tick, which also stops the
    // timer.
    work->timer = xvt_timer_create(dlg, 200);
}

void on_timer(WINDOW dlg)
{
    // A tick after the timer stopped is late.
    if (work->timer == XVT_TIMER_ERROR) return;
    dlg_timer_stop(&work->timer);
    for (int i = 0; i < 8; ++i) dlg_draw_icon(dlg, CTL_ICON_FIRST + i, ICON_FIRST + i);
    show_count(dlg);
    refresh(dlg);
}

void out_of_range(WINDOW dlg, int ctl)
{
    dlg_message_res(DIGI_STR_OUT_OF_RANGE);
    select_field(dlg, ctl);
}

// OK: true when the values hold, and then the tool has them.
bool on_ok(WINDOW dlg, CadWork&)
{
    // The limit applies to document units, as the values were already divided by the display
    // factor. Only the magnitude counts, so negative sizes pass and mirror the shape.
    if (std::fabs(work->h) < 0.01) {
        out_of_range(dlg, CTL_H);
        return false;
    }
    if (centred(work->kind)) work->b = work->h;
    if (std::fabs(work->b) < 0.01) {
        out_of_range(dlg, CTL_B);
        return false;
    }
    cad.x0 = work->x, cad.y0 = work->y, cad.dx = work->b, cad.dy = work->h;
    cad.flags = work->flags | CAD_DIALOG;
    cad.kind = work->kind;
    cad.corners = work->corners;
    // Carries CAD_DIALOG into the record, where the sync_in() of digi_cad_begin picks it up.
    sync_out();
    return true;
}

void on_control(WINDOW dlg, const EVENT* ev)
{
    const int id = ev->v.ctl.id;
    if (id >= CTL_KIND_FIRST && id < CTL_KIND_FIRST + 8) {
        const int kind = id - CTL_KIND_FIRST;
        xvt_ctl_check_radio_button(work->radios[kind], work->radios, 8);
        if (kind != work->kind) {
            work->kind = kind;
            refresh(dlg);
        }
    } else if (id >= CTL_X && id <= CTL_B && ev->v.ctl.ci.type == WC_EDIT) {
        // On a focus change the field is only rewritten from the stored value. Every other edit
        // event stores the text typed so far, so OK needs no last read.
        if (ev->v.ctl.ci.v.edit.focus_change) {
            if (dlg_edit_done_event(ev, id)) show_value(dlg, id);
            return;
        }
        const double v = dlg_get_double(dlg, id) / work->factor;
        (id == CTL_X ? work->x : id == CTL_Y ? work->y : id == CTL_H ? work->h : work->b) = v;
    } else if (id == CTL_SPIN) {
        const SCROLL_CONTROL what = ev->v.ctl.ci.v.scroll.what;
        if (what == SC_LINE_UP) work->corners = std::min(work->corners + 1, CAD_MAX_CORNERS);
        if (what == SC_LINE_DOWN) work->corners = std::max(work->corners - 1, CAD_MIN_CORNERS);
        // Back to the middle of the range -1 to 1, so that both arrows can always be pressed
        // again.
        xvt_sbar_set_pos(xvt_win_get_ctl(dlg, CTL_SPIN), WC_VSCROLL, 0);
        show_count(dlg);
    }
}

}  // namespace

long cad_dlg_cb(WINDOW dlg, EVENT* ev)
{
    static constexpr DlgStages<CadWork> STAGES{
        .place = DIGI_DLG_CAD,
        .create = [](WINDOW w, CadWork&) { on_create(w); },
        .control = [](WINDOW w, CadWork&, EVENT* e) { on_control(w, e); },
        .confirm = on_ok,
        .destroy = [](WINDOW, CadWork& d) { dlg_timer_stop(&d.timer); },
        .timer = [](WINDOW w, CadWork&) { on_timer(w); },
    };
    return dlg_work_event(dlg, ev, STAGES, work);
}

void digi_cad_dialog(DocContext* doc)
{
    if (!doc || !S() || !S()->object) return;
    if (!dlg_run_modal(DIGI_DLG_CAD, cad_dlg_cb, long(reinterpret_cast<intptr_t>(doc)))) return;
    // Begin takes the origin and size that on_ok() left in `cad`, and the commit follows at once
    // without any tracking.
    if (digi_cad_begin(doc)) digi_cad_commit(doc);
}
