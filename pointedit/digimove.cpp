// Moving, rotating and copying the selected points of the point editor:
// the drag of selected points and the operations it ends with.
#include "pointedit/digimove.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/msgcodes.h"
#include "pointedit/digi.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"
#include "document/statusface.h"
#include "document/toolface.h"
#include "document/undo.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "document/doccontext.h"
#include "document/view.h"

namespace {

// Gives null while there is no editor state or no object in it, so a caller that has tested the
// result may use digi_state() and its object without a further test.
DigiLoopTable* table()
{
    return digi_state() && digi_state()->object ? digi_table(digi_state()->object) : nullptr;
}

WINDOW win_of(DocContext* doc)
{
    return static_cast<WINDOW>(doc->window);
}

// Either a shift or a turn: with rotate set, dx and dy are not used. A positive angle turns
// counterclockwise with y up. With cos_a 0, sin_a 1 and centre (10, 10), the point (12, 10) has
// the offset (2, 0) and goes to (10, 12).
struct Transform {
    double dx, dy;
    bool rotate;
    double cos_a, sin_a;
    DPoint centre;
    void apply(PathPoint& p) const
    {
        if (!rotate) {
            p.x += dx;
            p.y += dy;
            return;
        }
        // Both offsets are taken before p.x is written, because the new y needs the old x as well.
        const double x = p.x - centre.x, y = p.y - centre.y;
        p.x = centre.x + x * cos_a - y * sin_a;
        p.y = centre.y + x * sin_a + y * cos_a;
    }
};

Transform make(double dx, double dy, int rotate, double angle, DPoint centre)
{
    return Transform{dx, dy, rotate != 0, std::cos(angle), std::sin(angle), centre};
}

// Pushes point i away (in x) from any point within four places that lies
// exactly on it.
void keep_apart(PathPoint* pts, int count, int i)
{
    // The end hi is exclusive and both ends are cut to the array: with four places, i = 2 and
    // count = 20, the points 0 to 6 are compared.
    const int lo = std::max(i - DIGI_APART_PLACES, 0), hi = std::min(i + DIGI_APART_PLACES + 1, count);
    for (int j = lo; j < hi; ++j) {
        if (j == i) continue;
        if (pts[j].x == pts[i].x && pts[j].y == pts[i].y) {
            pts[i].x += DIGI_APART_STEP;
            // The pushed point may now lie on a neighbour that was already passed, so the scan
            // starts again; the loop's ++j turns lo - 1 into lo.
            j = lo - 1;
        }
    }
}

// Moves the points of the runs of loop `loop` in the array.
void move_runs(PathPoint* pts, int count, int loop, const Transform& t)
{
    for (int g = 0; g < digi_state()->group_count; ++g) {
        const DigiGroup& r = digi_state()->groups[g];
        if (r.loop != loop) continue;
        // A run that is its whole loop keeps the distances between its points, so only partly
        // moved loops need the check against neighbours.
        const bool whole = (r.flags & DGF_WHOLE) != 0;
        for (int i = std::max(r.start, 0); i <= r.end && i < count; ++i) {
            t.apply(pts[i]);
            if (!whole) keep_apart(pts, count, i);
        }
    }
}

// The loops that have runs, in index order.
std::vector<int> run_loops()
{
    // Lists each loop once however many runs it has, since move_runs moves all runs of a loop in
    // one call and a second entry would move them twice. The look at out.back() only shortens the
    // search for neighbouring runs of one loop. Runs set to loop -1, as digi_copy_groups does with
    // runs it can't copy, are left out.
    std::vector<int> out;
    for (int g = 0; g < digi_state()->group_count; ++g)
        if (digi_state()->groups[g].loop >= 0 && (out.empty() || out.back() != digi_state()->groups[g].loop))
            if (std::find(out.begin(), out.end(), digi_state()->groups[g].loop) == out.end())
                out.push_back(digi_state()->groups[g].loop);
    std::sort(out.begin(), out.end());
    return out;
}

// Moves every run in the loops (drawn when draw is set); the loops'
// bounds are recomputed and the loops written back.
void move_all(DocContext* doc, const Transform& t, bool draw)
{
    DigiLoopTable* tab = table();
    if (!tab) return;
    for (int k : run_loops()) {
        if (k >= int(tab->count)) continue;
        PathPoint* pts = nullptr;
        if (draw) {
            // Each run's loop is offered for the lead-in check before it
            // is drawn anew.
            const int at = dc_lockLoop(digi_state()->object, k, &pts);
            // Sent once for each run, not once for each loop, and while the loop is still locked,
            // because the record carries the pointer to its points. digi_on_message passes it to
            // kerf_check_message.
            for (int g = 0; g < digi_state()->group_count && at >= 0; ++g) {
                if (digi_state()->groups[g].loop != k) continue;
                DigiModuleRecord rec{
                    MSGREC_MODULE, int32_t(sizeof(DigiModuleRecord)), doc, digi_state()->object, pts, k};
                bus_broadcast(DIGI_MSG_MODULE, &rec, 0);
            }
            digi_release_loop(digi_state()->object, at, 0);
            // Pairs with the same call after the write-back: this one takes the outline off at the
            // old place, the later one puts it on at the new one. Both need the same selected
            // state, and this one must come before the points change.
            digi_xor_loops(doc, k, (tab->loops[k].flags & DLF_SELECTED) ? 1 : 0, 1);
        }
        const int idx = dc_lockLoop(digi_state()->object, k, &pts);
        if (idx >= 0 && pts) {
            const int n = int(tab->loops[k].count);
            move_runs(pts, n, k, t);
            // The curves are computed from the moved points first, so that the bounds are taken
            // from the final points.
            digi_fill_curves(pts, n);
            digi_loop_bounds(doc, pts, k);
        }
        // DCE_CHANGED tells the store that the points differ, for the flush at the end; locks that
        // only read are released with 0.
        digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
        if (draw) digi_xor_loops(doc, k, (tab->loops[k].flags & DLF_SELECTED) ? 1 : 0, 1);
    }
    digi_flush_loops();
}

// The drag of selected points.
struct Drag {
    bool band = false;        // the bands are on screen
    bool copy = false;        // Control (or tablet button 2 or 34) at the start
    bool rotate = false;      // tool 8: the drag turns about the reference point
    bool whole_loop = false;  // the live span is its whole loop
    int loop = -1;            // loop of the live span, -1 without one
    int first = 0, last = -1;
    double live_dx = 0, live_dy = 0;  // moved live so far
    // Every step of a move starts again from these points, so offsets don't add up, and
    // restore_live can put back the exact values.
    std::vector<PathPoint> saved;     // the live loop before the drag
    int band_h = 0, band_v = 0;       // pixel offset of the other bands
    DPoint reference{};               // world and window position of the centre
    double ref_h = 0, ref_v = 0;
    int half = 0;  // rotation: where the bands' positions before the drag lie
};
// Set only while a drag runs: digi_drag_begin allocates it, digi_drag_finish deletes it, and the
// functions in between return or are not reached when it is null.
Drag* drag = nullptr;

int tablet_code(DocContext* doc)
{
    return doc->tablet_button;
}

// dx, dy of the pointer from the press: Shift keeps the larger one, tablet
// button 3 only dx and 4 only dy.
void drag_offset(DocContext* doc, double* dx, double* dy)
{
    *dx = doc->pointer.x - digi_state()->drag_press.x;
    *dy = doc->pointer.y - digi_state()->drag_press.y;
    // Shift goes before the tablet buttons, and a tie keeps the horizontal part: (5, -5) becomes
    // (5, 0).
    if (doc->shift_down) {
        if (std::fabs(*dx) >= std::fabs(*dy))
            *dy = 0;
        else
            *dx = 0;
    } else if (tablet_code(doc) == 3) {
        *dy = 0;
    } else if (tablet_code(doc) == 4) {
        *dx = 0;
    }
}

// Without a direction the angle is plain zero; std::atan2 can give pi for zeros with a negative
// sign.
double safe_atan2(double y, double x)
{
    return (x == 0 && y == 0) ? 0.0 : std::atan2(y, x);
}

// The angle of the press less that of the pointer, both seen from the reference point, so a
// counterclockwise drag comes out negative and the callers negate it. With the reference at (0,
// 0), the press at (0, -10) and the pointer at (10, 0), it is 90 - 180 = -90 degrees. It may go
// beyond half a turn, which makes no difference to sine and cosine.
double drag_rotation(DocContext* doc)
{
    const DPoint r = drag->reference, p = digi_state()->drag_press, q = doc->pointer;
    double a = safe_atan2(r.y - p.y, r.x - p.x) - safe_atan2(r.y - q.y, r.x - q.x);
    const double step = doc->view.angle_snap;
    const int code = tablet_code(doc);
    // Snapping works in degrees: with a step of 15, 52 degrees is 3.47 steps, rounded to 3, giving
    // 45. A step of zero turns snapping off and would otherwise be a divisor.
    if ((doc->shift_down || code == 2 || code == 34) && step > 0) {
        const double deg = a * 57.2957795131;
        a = std::round(deg / step) * step / 57.2957795131;
    }
    return a;
}

// Shows the bands or, called again with the same values, takes them off. band_h, band_v and the
// screen points must therefore stay unchanged while drag->band is set. A move with a live span
// also passes the current run, whose screen points move_live has already shifted.
void toggle_band(DocContext* doc)
{
    if (!drag) return;
    if (drag->rotate)
        digi_drag_preview(doc, 0, 0, DIGI_COLOUR_BLACK);
    else
        digi_drag_preview(doc, drag->band_h, drag->band_v, DIGI_COLOUR_BLACK,
                          drag->loop >= 0 ? digi_state()->current_group : -1);
    drag->band = !drag->band;
}

// The stretch of loop points the band of run g shows.
void band_span(int g, const PathPoint* pts, int n, int* from, int* to)
{
    // The band reaches to the fixed neighbours, so that the lines joining them to the run are seen
    // to stretch. A run 5 to 7 without flags gives 4 to 8; with DGF_CURVE_START it begins at 1. At
    // an end of the loop there is no neighbour to add. The loop must have at least one point, or
    // the limits below would be reversed.
    const DigiGroup& r = digi_state()->groups[g];
    if (r.flags & DGF_CURVE_START)
        *from = r.start - 4;
    else
        *from = (r.flags & DGF_FIRST) ? r.start : r.start - 1;
    if (r.flags & DGF_CURVE_END)
        *to = r.end + 4;
    else
        *to = (r.flags & DGF_LAST) ? r.end : r.end + 1;
    // A filler never starts or ends a band.
    *from = std::clamp(*from, 0, n - 1);
    *to = std::clamp(*to, *from, n - 1);
    while (*from > 0 && pts[*from].code == PT_SPLINE_FILL) --*from;
    while (*to < n - 1 && pts[*to].code == PT_SPLINE_FILL) ++*to;
}

// Puts the band of every run into the screen buffer: the current run's
// first, then the others. A move's current run shows its live span.
void prepare_bands(DocContext* doc)
{
    DigiLoopTable* t = table();
    const int cur = digi_state()->current_group;
    int offset = 0;
    // The current run has to come first: it decides whether the whole loop is live, and the other
    // runs of that loop are then passed over.
    std::vector<int> order{cur};
    for (int g = 0; g < digi_state()->group_count; ++g)
        if (g != cur) order.push_back(g);
    for (int g : order) {
        DigiGroup& r = digi_state()->groups[g];
        // An offset of -1 means the run has no band; rotate_bands and move_live test for it.
        r.screen_offset = -1;
        r.screen_count = 0;
        // A copy becomes a loop of its own, so no lines to the neighbours are shown, and band_span
        // ends at the run itself unless a curve is flagged there.
        if (drag->copy) r.flags |= DGF_FIRST | DGF_LAST;
        if (drag->whole_loop && r.loop == drag->loop) continue;
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, r.loop, &pts);
        if (idx < 0 || !pts || t->loops[r.loop].count == 0) {
            digi_release_loop(digi_state()->object, idx, 0);
            continue;
        }
        const int n = int(t->loops[r.loop].count);
        int from = 0, to = 0;
        if (g == cur && !drag->copy && !drag->rotate) {
            // move_live shifts all runs of the live loop together, so with more than one run in it
            // the span has to cover the whole loop.
            int runs = 0;
            for (int k = 0; k < digi_state()->group_count; ++k) runs += digi_state()->groups[k].loop == r.loop;
            if (runs > 1) {
                from = 0;
                to = n - 1;
                drag->whole_loop = true;
            } else {
                digi_run_limits(pts, r.start - 1, r.end, n, &from, &to);
            }
            drag->loop = r.loop;
            drag->first = from;
            drag->last = to;
            drag->saved.assign(pts, pts + n);
        } else {
            band_span(g, pts, n, &from, &to);
        }
        const int count = to - from + 1;
        digi_to_screen(doc, pts, nullptr, 0, offset + count + 10, 1);
        // A rotation uses the lower half for the drawn points and the upper half for the positions
        // before the drag. With a capacity of 1000, a run of 100 points at offset 400 needs 510
        // places, more than the 500 there are, and gets no band.
        const int room = drag->rotate ? digi_state()->screen_capacity / 2 : digi_state()->screen_capacity;
        if (digi_state()->screen && offset + count + 10 <= room) {
            digi_to_screen(doc, pts + from, digi_state()->screen + offset, count, 0, 0);
            r.screen_offset = offset;
            r.screen_count = count;
            offset += count;
        }
        digi_release_loop(digi_state()->object, idx, 0);
    }
    // Taken once all the runs are in place. rotate_bands reads this half and writes the other, so
    // each angle counts from the start of the drag.
    if (drag->rotate && digi_state()->screen) {
        drag->half = digi_state()->screen_capacity / 2;
        std::copy(digi_state()->screen, digi_state()->screen + offset, digi_state()->screen + drag->half);
    }
}

// Moves the runs of the live loop on to (dx, dy) from where they were
// before the drag, with the span's curves and screen points anew.
void move_live(DocContext* doc, double dx, double dy)
{
    DigiLoopTable* t = table();
    if (drag->loop < 0 || drag->loop >= int(t->count) || (dx == drag->live_dx && dy == drag->live_dy)) return;
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, drag->loop, &pts);
    const int n = int(t->loops[drag->loop].count);
    // The saved points fit only while the loop has as many points as before; otherwise the copy
    // would run past one of the arrays.
    if (idx >= 0 && pts && size_t(n) == drag->saved.size()) {
        // Back to the start, then the full offset: after steps of 3 and 5 the points stand at 5,
        // not 8.
        std::copy(drag->saved.begin(), drag->saved.end(), pts);
        if (dx != 0 || dy != 0) {
            const Transform tr{dx, dy, false, 1, 0, DPoint{}};
            for (int g = 0; g < digi_state()->group_count; ++g) {
                const DigiGroup& r = digi_state()->groups[g];
                if (r.loop != drag->loop) continue;
                for (int i = std::max(r.start, 0); i <= r.end && i < n; ++i) tr.apply(pts[i]);
            }
        }
        const int first = std::clamp(drag->first, 0, n - 1), last = std::clamp(drag->last, first, n - 1);
        digi_fill_curves(pts + first, last - first + 1);
        const DigiGroup& cur = digi_state()->groups[digi_state()->current_group];
        // Written only when the span has its former length, since a longer one would overwrite the
        // next run's screen points.
        if (cur.screen_offset >= 0 && cur.screen_count == last - first + 1)
            digi_to_screen(doc, pts + first, digi_state()->screen + cur.screen_offset, cur.screen_count, 0, 0);
        drag->live_dx = dx;
        drag->live_dy = dy;
    }
    // Not marked as changed: these positions are only for show, and digi_drag_finish puts the
    // saved ones back before the real move.
    digi_release_loop(digi_state()->object, idx, 0);
}

// The live loop back as it was before the drag.
void restore_live()
{
    DigiLoopTable* t = table();
    if (!drag || drag->loop < 0 || drag->loop >= int(t->count)) return;
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, drag->loop, &pts);
    if (idx >= 0 && pts && size_t(t->loops[drag->loop].count) == drag->saved.size())
        std::copy(drag->saved.begin(), drag->saved.end(), pts);
    digi_release_loop(digi_state()->object, idx, 0);
}

// The bands of a rotation: the positions before the drag turned about the
// reference point by the angle.
void rotate_bands(DocContext* doc, double angle)
{
    // A scale of zero or less is replaced by 1, as both scales are divisors below.
    const double sx = doc->view.scale_x > 0 ? doc->view.scale_x : 1.0;
    const double sy = doc->view.scale_y > 0 ? doc->view.scale_y : 1.0;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int g = 0; g < digi_state()->group_count; ++g) {
        const DigiGroup& r = digi_state()->groups[g];
        if (r.screen_offset < 0) continue;
        for (int i = 0; i < r.screen_count; ++i) {
            const PNT& p = digi_state()->screen[drag->half + r.screen_offset + i];
            // Window pixels to world offsets (y up), turned, and back.
            const double x = (p.h - drag->ref_h) / sx, y = (drag->ref_v - p.v) / sy;
            // With the reference at pixel (100, 100), scale 1 and a quarter turn, a point at h
            // 110, v 100 has the offset (10, 0) and goes to h 100, v 90, which is upwards in the
            // window.
            const double h = drag->ref_h + (x * c - y * s) * sx, v = drag->ref_v - (x * s + y * c) * sy;
            digi_state()->screen[r.screen_offset + i] = PNT{view_clamp_coord(v), view_clamp_coord(h)};
        }
    }
}

}  // namespace

void digi_move_groups(DocContext* doc, double dx, double dy, int rotate, double angle, DPoint centre)
{
    if (!doc || !table() || digi_state()->group_count <= 0) return;
    move_all(doc, make(dx, dy, rotate, angle, centre), true);
}

// In the filled view the points are not moved here at first. The move is stored as pending and the
// area invalidated; the message for the painted object then has digi_on_message call
// digi_apply_pending, which moves the points.
void digi_move_groups_filled(DocContext* doc, double dx, double dy, int rotate, double angle, DPoint centre)
{
    DigiLoopTable* t = table();
    if (!doc || !t || digi_state()->group_count <= 0) return;
    // The area to repaint: the loops before and after the move.
    const Transform tr = make(dx, dy, rotate, angle, centre);
    DRect area = digi_empty_bounds();
    for (int k : run_loops()) {
        if (k >= int(t->count)) continue;
        digi_add_loop_bounds(&area, k);
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, k, &pts);
        if (idx >= 0 && pts) {
            const int n = int(t->loops[k].count);
            // Tried on a copy, so that the loop keeps its old position until the pending move is
            // applied.
            std::vector<PathPoint> copy(pts, pts + n);
            move_runs(copy.data(), n, k, tr);
            for (const PathPoint& p : copy) {
                area.left = std::min(area.left, p.x);
                area.right = std::max(area.right, p.x);
                area.bottom = std::min(area.bottom, p.y);
                area.top = std::max(area.top, p.y);
            }
        }
        digi_release_loop(digi_state()->object, idx, 0);
    }
    // Must be complete before digi_invalidate, which updates the window at once and so may bring
    // the paint message before it returns.
    digi_state()->pending = 1;
    digi_state()->pending_dx = dx;
    digi_state()->pending_dy = dy;
    digi_state()->pending_rotate = int16_t(rotate ? 1 : 0);
    digi_state()->pending_angle = angle;
    digi_state()->pending_centre = centre;
    digi_flush_loops();
    digi_invalidate(doc, &area, 1);
    // Without a repaint of the object (a hidden window) the move is made
    // here, once.
    if (digi_state()->pending) digi_apply_pending(doc, digi_state()->object);
}

void digi_apply_pending(DocContext* doc, DocObject* obj)
{
    if (!doc || !digi_state() || !digi_state()->pending || obj != digi_state()->object) return;
    // Cleared before the move, so that a second call, from another paint or from the fallback in
    // digi_move_groups_filled, does not move the points again.
    digi_state()->pending = 0;
    if (digi_state()->group_count <= 0) return;
    move_all(doc,
             make(digi_state()->pending_dx, digi_state()->pending_dy, digi_state()->pending_rotate,
                  digi_state()->pending_angle, digi_state()->pending_centre),
             false);
}

// Each run with at least two real points becomes a new loop at the end of the table, and its entry
// in the groups is turned to that loop, so that afterwards the runs describe the copies. The
// sources are only read, then deselected.
void digi_copy_groups(DocContext* doc, double dx, double dy, int rotate, double angle, DPoint centre)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return;
    const Transform tr = make(dx, dy, rotate, angle, centre);
    DRect area = digi_empty_bounds();
    std::vector<int> sources;
    for (int g = 0; g < digi_state()->group_count; ++g) {
        DigiGroup& r = digi_state()->groups[g];
        if (r.loop < 0 || r.loop >= int(t->count)) continue;
        int real = 0;
        PathPoint* src = nullptr;
        int sidx = dc_lockLoop(digi_state()->object, r.loop, &src);
        for (int i = r.start; src && i <= r.end; ++i)
            if (src[i].code != PT_SPLINE_FILL) ++real;
        if (real < 2 || !src) {
            digi_release_loop(digi_state()->object, sidx, 0);
            r.loop = -1;
            continue;
        }
        const int n = r.end - r.start + 1;
        // Taken out and the source released before digi_insert_loop adds to the loop table.
        std::vector<PathPoint> pts(src + r.start, src + r.end + 1);
        PathLayer* source_layer = t->loops[r.loop].layer;
        digi_release_loop(digi_state()->object, sidx, 0);
        sources.push_back(r.loop);
        for (PathPoint& p : pts) tr.apply(p);
        // Whatever the run was cut from, the copy has to begin with a move and end with a line; of
        // the old codes only the two flags are kept.
        pts.front().code = (pts.front().code & (PTF_SELECTED | PTF_KERF_COLLISION)) | PT_MOVE;
        pts.back().code = (pts.back().code & (PTF_SELECTED | PTF_KERF_COLLISION)) | PT_LINE;
        PathPoint* buf = nullptr;
        int idx = digi_insert_loop(digi_state()->object, n + DIGI_LOAD_SPARE, -1, &buf);
        if (idx < 0 || !buf) break;
        const int k = int(t->count) - 1;
        // Fillers are rebuilt for the copy.
        int kept = 0;
        for (const PathPoint& p : pts)
            if (p.code != PT_SPLINE_FILL) buf[kept++] = p;
        for (int i = 0; i < kept; ++i) buf[i].code |= PTF_SELECTED;
        t->loops[k].count = uint32_t(kept);
        DigiLoop& nl = t->loops[k];
        // A new layer is made only when the new loop's layer has another colour name than the
        // source's; with the same name it stays.
        if (source_layer && nl.layer != source_layer &&
            (!nl.layer ||
             std::strncmp(nl.layer->colour.name, source_layer->colour.name, sizeof nl.layer->colour.name))) {
            PathLayer* layer = layr_new(1);
            if (layer) {
                layr_set_colour(layer, &source_layer->colour);
                PathLayer* old = nl.layer;
                nl.layer = layer;
                // The former layer is freed only when no loop uses it and it is not one of the
                // working container's, as in digi_colour_command.
                bool used = false;
                for (uint32_t i = 0; i < t->count && !used; ++i) used = t->loops[i].layer == old;
                if (old && !used && cnta_find_layer(digi_state()->work, old) != 0) layr_free(old);
            }
        }
        // Takes the addresses of the buffer and the index, so both may be different afterwards;
        // the point count is read from the table again for the same reason.
        digi_insert_fillers(digi_state()->object, &buf, k, &idx);
        digi_fill_curves(buf, int(t->loops[k].count));
        digi_loop_bounds(doc, buf, k);
        digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
        nl.flags |= DLF_SELECTED | DLF_HAS_SELECTED;
        digi_xor_loops(doc, k, 1, 1);
        digi_add_loop_bounds(&area, k);
        r.loop = k;
        r.start = 0;
        r.end = int(t->loops[k].count) - 1;
        r.flags = DGF_FIRST | DGF_LAST | DGF_WHOLE;
        r.fillers = 0;
    }
    // The sources lose their selection.
    for (int s : sources) {
        // Done after all the copies, as several runs may come from one loop. Such a loop is listed
        // more than once, and the flag test passes over it the second time.
        if (s >= int(t->count) || !(t->loops[s].flags & DLF_SELECTED)) continue;
        digi_select_loop(doc, s, 0, 0);
    }
    digi_flush_loops();
    digi_invalidate(doc, &area, 1);
}

int digi_invalidate(DocContext* doc, const DRect* rect, int enlarge)
{
    if (!digi_state() || !doc || !rect || !doc->window) return 0;
    if (!(doc->view_flags & VIEW_FILLED)) return 0;
    // With y up, top is the larger value; a rectangle with its sides the wrong way round holds
    // nothing to repaint.
    if (rect->left > rect->right || rect->bottom > rect->top) return 0;
    PathPoint corners[2] = {{PT_LINE, rect->left, rect->top}, {PT_LINE, rect->right, rect->bottom}};
    PNT s[2] = {};
    digi_to_screen(doc, corners, s, 2, 0, 0);
    const short m = enlarge ? 6 : 0;
    RCT r{short(s[0].v - m), short(s[0].h - m), short(s[1].v + m), short(s[1].h + m)};
    xvt_dwin_invalidate_rect(win_of(doc), &r);
    xvt_dwin_update(win_of(doc));
    return 0;
}

DRect digi_empty_bounds()
{
    return DRect{DIGI_EMPTY_MAX, DIGI_EMPTY_MIN, DIGI_EMPTY_MIN, DIGI_EMPTY_MAX};
}

void digi_add_loop_bounds(DRect* rect, int loop)
{
    DigiLoopTable* t = table();
    if (!rect || !t || loop < 0 || loop >= int(t->count)) return;
    const DigiLoop& l = t->loops[loop];
    // Reversed bounds mean that the loop has none, and would spoil the rectangle.
    if (l.xmin > l.xmax) return;
    rect->top = std::max(rect->top, l.ymax);
    rect->left = std::min(rect->left, l.xmin);
    rect->bottom = std::min(rect->bottom, l.ymin);
    rect->right = std::max(rect->right, l.xmax);
}

// ------------------------------------------------------------ the drag

int digi_drag_begin(DocContext* doc)
{
    // Builds the runs afresh from the present selection and, if there is no current run or no
    // memory, frees them and clears drag_active again. Then it fills in the drag, prepares the
    // bands and shows the first one through digi_drag_track.
    if (!doc || !table() || drag) return 0;
    digi_state()->drag_active = 1;
    if (digi_state()->groups) digi_groups_free();
    digi_state()->current_group = -1;
    digi_groups_build(doc);
    if (digi_state()->current_group < 0 || digi_state()->current_group >= digi_state()->group_count) {
        digi_groups_free();
        digi_state()->drag_active = 0;
        return 0;
    }
    drag = new (std::nothrow) Drag{};
    if (!drag) {
        digi_groups_free();
        digi_state()->drag_active = 0;
        return 0;
    }
    const int code = tablet_code(doc);
    // Settled once, before prepare_bands, which depends on both; letting go of Control during the
    // drag does not change a copy into a move.
    drag->copy = doc->control_down != 0 || code == 2 || code == 34;
    drag->rotate = doc->tool == DIGI_TOOL_REFPOINT;
    if (drag->rotate) {
        drag->reference = digi_state()->refpoint;
        PathPoint p{PT_LINE, drag->reference.x, drag->reference.y};
        PNT s{};
        digi_to_screen(doc, &p, &s, 1, 0, 0);
        drag->ref_h = s.h;
        drag->ref_v = s.v;
    }
    doc->interaction = IA_POINT_DRAG;
    prepare_bands(doc);
    digi_state()->drag_press = doc->pointer;
    // When a point was grabbed, the drag counts from the point itself, so that it lands exactly
    // under the pointer: with the point at x 10, the press at 10.3 and the pointer at 15, dx is 5,
    // not 4.7.
    const DigiGroup& cur = digi_state()->groups[digi_state()->current_group];
    if (cur.loop == digi_state()->cur_loop && digi_state()->cur_point >= 0) {
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, cur.loop, &pts);
        if (idx >= 0 && pts && uint32_t(digi_state()->cur_point) < table()->loops[cur.loop].count) {
            digi_state()->drag_press.x = pts[digi_state()->cur_point].x;
            digi_state()->drag_press.y = pts[digi_state()->cur_point].y;
        }
        digi_release_loop(digi_state()->object, idx, 0);
    }
    digi_state()->drag_angle = 0;
    if (drag->copy && doc->window) xvt_win_set_cursor(win_of(doc), 140);
    digi_drag_track(doc);
    return 1;
}

void digi_drag_track(DocContext* doc)
{
    if (!doc || !drag || !digi_state()) return;
    // The band goes off with the values it was drawn with, before any of them changes.
    if (drag->band) toggle_band(doc);
    if (drag->rotate) {
        digi_state()->drag_angle = drag_rotation(doc);
        doc->measure[3] = -digi_state()->drag_angle * 57.2957795131;
        // The bands turn by the angle the release applies.
        rotate_bands(doc, -digi_state()->drag_angle);
        toggle_band(doc);
        return;
    }
    double dx = 0, dy = 0;
    drag_offset(doc, &dx, &dy);
    move_live(doc, dx, dy);
    // Window v grows downwards, so dy changes its sign: at a scale of 10, an offset of (2.5, 1)
    // gives 25 and -10.
    drag->band_h = int(std::lround(dx * doc->view.scale_x));
    drag->band_v = int(std::lround(-dy * doc->view.scale_y));
    doc->measure[0] = dx;
    doc->measure[1] = dy;
    toggle_band(doc);
}

void digi_drag_finish(DocContext* doc)
{
    if (!doc || !drag || !digi_state()) return;
    doc->interaction = IA_NONE;
    if (drag->band) toggle_band(doc);
    // Must come before the undo state is saved and the points are moved, or the live offset would
    // be recorded as the old position and then applied a second time.
    restore_live();
    const bool copy = drag->copy, rotate = drag->rotate;
    const DPoint centre = drag->reference;
    delete drag;
    drag = nullptr;
    // One point alone makes no loop, so copying it leaves the document and the undo record
    // untouched.
    if (!(copy && digi_state()->total_selected == 1)) {
        double dx = 0, dy = 0, angle = 0;
        if (rotate)
            angle = -digi_state()->drag_angle;
        else
            drag_offset(doc, &dx, &dy);
        const int32_t action = copy ? DIGI_UNDO_COPY : rotate ? DIGI_UNDO_ROTATE : DIGI_UNDO_MOVE;
        undo_push(doc, action, digi_undo_restore_move);
        // The same arguments serve both kinds: the angle and the centre for a rotation, dx and dy
        // for a move.
        if (rotate)
            digi_undo_write_move(doc, 1, angle, centre.x, centre.y, copy);
        else
            digi_undo_write_move(doc, 0, dx, dy, 0, copy);
        // The state before the change has to be written before the points are touched; a copy
        // writes a second one afterwards, between its two marks.
        digi_undo_save_state(doc);
        if (copy) {
            digi_copy_groups(doc, dx, dy, rotate, angle, centre);
            undo_mark(doc, 1);
            digi_undo_save_state(doc);
            undo_mark(doc, 2);
        } else if (doc->view_flags & VIEW_FILLED) {
            digi_move_groups_filled(doc, dx, dy, rotate, angle, centre);
        } else {
            digi_move_groups(doc, dx, dy, rotate, angle, centre);
        }
        doc_set_modified(doc, 1);
    }
    digi_groups_free();
    digi_state()->drag_active = 0;
    if (doc->window) doc_tool_cursor(doc);
}
