// Selection of loops and points in the point editor: picking a point or a
// loop segment, rectangle selection, selecting and deselecting loops, and
// the table of runs of selected points.
#include "pointedit/digisel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/colour.h"
#include "core/tooldesc.h"
#include "pointedit/digi.h"
#include "pointedit/digidraw.h"
#include "pointedit/digiwin.h"
#include "pointedit/digistore.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/toolface.h"
#include "document/waitcursor.h"
#include "geometry/layer.h"

namespace {

// The whole code is compared, flag bits included, so a code that differs from PT_SPLINE_FILL in
// any bit counts as a real point. set_point must therefore leave the codes of fillers alone.
bool filler(const PathPoint& p)
{
    return p.code == PT_SPLINE_FILL;
}

bool selected(const PathPoint& p)
{
    return (p.code & PTF_SELECTED) != 0;
}

// Null without an editor record or an edited object. The commands below test this result before
// they use digi_state(), so that one test covers both.
DigiLoopTable* table()
{
    return digi_state() && digi_state()->object ? digi_table(digi_state()->object) : nullptr;
}

bool marks_shown(const DigiLoop& l)
{
    return (l.flags & (DLF_SELECTED | DLF_VISIBLE)) == (DLF_SELECTED | DLF_VISIBLE);
}

// Sets one point's selection; its mark follows when shown. True when the
// point changed.
bool set_point(DocContext* doc, PathPoint* pts, int i, bool on, bool shown)
{
    // Leaving early when the state already matches keeps togglePoint to one call per real change
    // and lets callers collect an exact "changed" result.
    if (filler(pts[i]) || selected(pts[i]) == on) return false;
    if (on)
        pts[i].code |= PTF_SELECTED;
    else
        pts[i].code &= ~PTF_SELECTED;
    if (shown) {
        PNT pt{};
        // The code passed on already holds the new selection bit. If digi_to_screen yields no
        // position the mark is skipped, but the point still counts as changed.
        if (digi_to_screen(doc, &pts[i], &pt, 1, 0, 0)) togglePoint(doc, pts[i].code, pt);
    }
    return true;
}

// Sets every real point of loop i to `on` (marks follow when shown).
void set_all_points(DocContext* doc, int i, bool on)
{
    DigiLoopTable* t = table();
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, i, &pts);
    if (idx < 0 || !pts) return;
    // Read once before the points are touched: whether marks follow depends on the loop's flags at
    // this moment, which is why callers choose the order of this call and set_loop_flag.
    const bool shown = marks_shown(t->loops[i]);
    bool changed = false;
    for (uint32_t k = 0; k < t->loops[i].count; ++k) changed |= set_point(doc, pts, int(k), on, shown);
    // DCE_CHANGED is passed only after a real change, because the release with it is what brings
    // DLF_HAS_SELECTED in line with the points.
    digi_release_loop(digi_state()->object, idx, changed ? uint32_t(DCE_CHANGED) : 0u);
}

// Sets the loop's selected flag; its marks appear or go when visible.
void set_loop_flag(DocContext* doc, int i, bool on)
{
    DigiLoop& l = table()->loops[i];
    if (((l.flags & DLF_SELECTED) != 0) == on) return;
    // In both directions digi_xor_loops runs while DLF_SELECTED is set: after setting it here,
    // before clearing it below. Swapping either pair would have it see the loop as unselected.
    if (on) {
        l.flags |= DLF_SELECTED;
        if (l.flags & DLF_VISIBLE) digi_xor_loops(doc, i, 1, 0);
    } else {
        if (l.flags & DLF_VISIBLE) digi_xor_loops(doc, i, 1, 0);
        l.flags &= ~DLF_SELECTED;
    }
}

const ToolDescriptor* descriptor(DocContext* doc)
{
    return doc_tool_descriptor(doc);
}

struct Box {
    double xmin, ymin, xmax, ymax;
    // Borders count as inside, here and in meets(). meets() compares extents only, so a loop that
    // meets the box may still have no point or segment in it.
    bool holds(double x, double y) const { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; }
    bool meets(const DigiLoop& l) const { return l.xmin <= xmax && l.xmax >= xmin && l.ymin <= ymax && l.ymax >= ymin; }
};

// The pointer +- the pick radius in world units.
Box pick_box(DocContext* doc)
{
    // A scale that is zero or negative is replaced by 1, which avoids a division by zero and a box
    // turned inside out. With a scale of 2 pixels per unit the radius is 8 / 2 = 4 units to each
    // side.
    const double sx = doc->view.scale_x > 0 ? doc->view.scale_x : 1.0;
    const double sy = doc->view.scale_y > 0 ? doc->view.scale_y : 1.0;
    const double rx = DIGI_PICK_PIXELS / sx, ry = DIGI_PICK_PIXELS / sy;
    return Box{doc->pointer.x - rx, doc->pointer.y - ry, doc->pointer.x + rx, doc->pointer.y + ry};
}

// Rounding can push a computed cosine slightly past 1 or -1, where acos gives NaN. Angles within
// about 0.0045 of 0 or 0.014 of pi are therefore snapped to those ends.
double clamped_acos(double c)
{
    if (c >= 0.99999) return 0.0;
    if (c < -0.9999) return 3.14159265359;
    return std::acos(c);
}

// Ends a selection change: the panel's colour and the menus.
void selection_changed(DocContext* doc, bool colour)
{
    if (colour) digi_show_loop_colour(doc, digi_state()->object);
    doc_menu_state(doc);
}

}  // namespace

// ------------------------------------------------------------ loops

void digi_select_loop(DocContext* doc, int loop, int points, int loop_selected)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return;
    // A negative loop number stands for every loop of the table; a number past the end does
    // nothing but refresh the menus.
    const int first = loop < 0 ? 0 : loop, last = loop < 0 ? int(t->count) - 1 : loop;
    for (int i = first; i <= last && i < int(t->count); ++i) {
        // Asking for the points implies selecting the loop, since points are selected only in
        // selected loops.
        const bool s = loop_selected || points;
        DigiLoop& l = t->loops[i];
        // When the points are to be cleared and none is selected, the loop need not be locked at
        // all.
        const bool touch_points = points || l.selected > 0;
        if (s) {
            // A loop coming up gets its points first, then its marks.
            if (touch_points) set_all_points(doc, i, points != 0);
            // For a loop that was not selected, the points above changed without marks and this
            // call draws them together. For one already selected, the points toggled their marks
            // singly and this call returns at once.
            set_loop_flag(doc, i, true);
        } else {
            // The flag goes first, taking the marks away while the point codes still describe
            // them. After that marks_shown is false, so clearing the points does not toggle the
            // same marks a second time.
            set_loop_flag(doc, i, false);
            if (touch_points) set_all_points(doc, i, points != 0);
        }
    }
    doc_menu_state(doc);
}

int digi_clear_point_selection(DocContext* doc, int keep_loops)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return 1;
    // With Shift held the selection is kept for extending, and 0 tells the caller that nothing was
    // cleared.
    if (doc->shift_down) return 0;
    DocWaitCursor wait(doc);
    for (int i = 0; i < int(t->count); ++i)
        if (t->loops[i].flags & DLF_SELECTED) digi_select_loop(doc, i, 0, keep_loops);
    // An anchor point of -1 makes the range test in digi_pick fail, so the next Control click
    // starts afresh instead of extending from a point that is no longer selected.
    digi_state()->anchor_loop = digi_state()->anchor_point = -1;
    selection_changed(doc, true);
    return 1;
}

void digi_select_all(DocContext* doc, int on)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return;
    DocWaitCursor wait(doc);
    // Selecting takes in every loop with all its points; deselecting visits just the loops that
    // are selected.
    for (int i = 0; i < int(t->count); ++i)
        if (on || (t->loops[i].flags & DLF_SELECTED)) digi_select_loop(doc, i, on, on);
    digi_state()->anchor_loop = digi_state()->anchor_point = -1;
    selection_changed(doc, false);
}

// ------------------------------------------------------------ picking

int digi_hit_segment(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return -1;
    // Reset before the search, so that a miss leaves no loop or point of an earlier hit in the
    // record.
    digi_state()->hit_loop = digi_state()->hit_point = -1;
    digi_state()->hit_on_point = 0;
    if (t->count == 0) return -1;
    const Box box = pick_box(doc);
    const DPoint c = doc->pointer;
    double best = 0;
    int best_loop = -1, best_k = -1;
    DPoint best_p0{}, best_p1{};
    for (int i = 0; i < int(t->count); ++i) {
        // Loops whose extents miss the pick box are passed over without locking their points.
        if (!box.meets(t->loops[i])) continue;
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, i, &pts);
        if (idx < 0 || !pts) continue;
        const int n = int(t->loops[i].count);
        // Fillers are not skipped here: they serve as segment ends like real points, so hit_point
        // can name one.
        for (int k = 0; k + 1 < n; ++k) {
            const PathPoint& p0 = pts[k];
            const PathPoint& p1 = pts[k + 1];
            // Squared side lengths of the triangle pointer, p0, p1: a is pointer to p1, b is
            // pointer to p0, cc is the segment itself.
            const double a = (c.x - p1.x) * (c.x - p1.x) + (c.y - p1.y) * (c.y - p1.y);
            const double b = (p0.x - c.x) * (p0.x - c.x) + (p0.y - c.y) * (p0.y - c.y);
            const double cc = (p0.x - p1.x) * (p0.x - p1.x) + (p0.y - p1.y) * (p0.y - p1.y);
            // A side of length zero would make the cosines below divide by zero.
            if (a == 0 || b == 0 || cc == 0) continue;
            // Law of cosines for the angle at the pointer. It is wide beside the segment and
            // narrow beyond its ends, so angles up to 1.34711 (about 77 degrees) are rejected. For
            // p0 (0,0) and p1 (10,0), the pointer (5,3) sees about 2.06 and passes, while (20,3)
            // sees about 0.14 and is skipped.
            const double at_c = clamped_acos((cc - a - b) / (-2 * std::sqrt(a) * std::sqrt(b)));
            if (at_c <= 1.34711) continue;
            // The angle at p1 and the side a give the height of the pointer over the segment's
            // line. For the pointer (5,3) above, a is 34, the angle is about 0.54, and sin(0.54) *
            // 5.83 gives the distance 3.
            const double at_p1 = clamped_acos((b - a - cc) / (-2 * std::sqrt(a) * std::sqrt(cc)));
            const double dist = std::sin(at_p1) * std::sqrt(a);
            // The strict comparison keeps the earlier segment when two are equally near.
            if (best_loop < 0 || dist < best) {
                best = dist;
                best_loop = i;
                best_k = k;
                best_p0.x = p0.x;
                best_p0.y = p0.y;
                best_p1.x = p1.x;
                best_p1.y = p1.y;
            }
        }
        digi_release_loop(digi_state()->object, idx, 0);
    }
    // The distance is in world units and is turned into pixels with the horizontal scale before it
    // is held against the pick radius.
    if (best_loop < 0 || best * doc->view.scale_x > DIGI_PICK_PIXELS) return -1;
    int point = best_k;
    int on_point = 0;
    // With both ends inside the box the segment's start wins. With neither inside, hit_point stays
    // the index of the start and hit_on_point is 0, which marks a hit between points k and k + 1.
    if (box.holds(best_p0.x, best_p0.y)) {
        on_point = 1;
    } else if (box.holds(best_p1.x, best_p1.y)) {
        point = best_k + 1;
        on_point = 1;
    }
    const double dx = best_p1.x - best_p0.x, dy = best_p1.y - best_p0.y;
    // The pointer projected onto the segment's line; the divisor is not zero because segments of
    // length zero were skipped. The angle test admits a little overshoot, so u can leave 0..1: for
    // (0,0) to (10,0) the pointer (10.1,1) passes and gives u = 1.01.
    const double u = ((c.x - best_p0.x) * dx + (c.y - best_p0.y) * dy) / (dx * dx + dy * dy);
    DPoint foot{};
    foot.x = best_p0.x + u * dx;
    foot.y = best_p0.y + u * dy;
    digi_state()->hit_loop = best_loop;
    digi_state()->hit_point = point;
    digi_state()->hit_on_point = on_point;
    digi_state()->hit_foot = foot;
    return best_loop;
}

namespace {

// The first point of a selected, visible loop within the pick box (from
// the loop's end with `backwards`): its loop, or -1.
int point_in_box(DigiLoopTable* t, const Box& box, bool backwards, int* point)
{
    int loop = -1;
    // The search ends at the first loop with a hit, in table order, and takes the first point in
    // the box, not the nearest one. Without a hit *point is left as it was.
    for (int i = 0; i < int(t->count) && loop < 0; ++i) {
        if (!marks_shown(t->loops[i])) continue;
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, i, &pts);
        if (idx < 0 || !pts) continue;
        const int n = int(t->loops[i].count);
        for (int s = 0; s < n; ++s) {
            // The direction decides which of several points of one loop in the box is taken, for
            // example when its first and last points coincide.
            const int k = backwards ? n - 1 - s : s;
            if (!filler(pts[k]) && box.holds(pts[k].x, pts[k].y)) {
                loop = i;
                *point = k;
                // Leaves just the point walk, so the loop is still released below.
                break;
            }
        }
        digi_release_loop(digi_state()->object, idx, 0);
    }
    return loop;
}

}  // namespace

bool digi_loops_at(DocContext* doc, DPoint at)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return false;
    // pick_box and digi_hit_segment read the pointer from the document, so it is swapped for the
    // test and must be put back before returning. When no point is hit, the segment search also
    // overwrites the stored hit.
    const DPoint kept = doc->pointer;
    doc->pointer = at;
    int point = -1;
    const bool hit = point_in_box(t, pick_box(doc), false, &point) >= 0 || digi_hit_segment(doc) >= 0;
    doc->pointer = kept;
    return hit;
}

int digi_pick(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return -1;
    const ToolDescriptor* d = descriptor(doc);
    if (!d || !d->click_select) return -1;
    const Box box = pick_box(doc);
    const bool control = doc->control_down != 0, shift = doc->shift_down != 0;

    // A point of a selected, visible loop.
    int point = -1;
    // Points of selected loops take precedence over outlines. With Control the walk runs from the
    // loop's end, so of two coinciding end points the last one is found and a range can reach it.
    const int loop = point_in_box(t, box, control, &point);

    // Only an outline can be hit now: Shift toggles that loop, a plain click makes it the sole
    // selected loop. Either way its points end up deselected.
    if (loop < 0) {
        const int hit = digi_hit_segment(doc);
        digi_state()->cur_loop = hit;
        if (hit < 0) return -1;
        if (shift) {
            const bool on = !(t->loops[hit].flags & DLF_SELECTED);
            digi_select_loop(doc, hit, 0, on);
        } else {
            for (int i = 0; i < int(t->count); ++i)
                if (i != hit && (t->loops[i].flags & DLF_SELECTED)) digi_select_loop(doc, i, 0, 0);
            digi_select_loop(doc, hit, 0, 1);
        }
        // No point was clicked: a later Control range has no anchor point.
        digi_state()->anchor_loop = hit;
        digi_state()->anchor_point = -1;
        selection_changed(doc, true);
        return hit;
    }

    digi_state()->cur_loop = loop;
    digi_state()->cur_point = point;
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, loop, &pts);
    if (idx < 0 || !pts) return -1;
    DigiLoop& l = t->loops[loop];
    const int n = int(l.count);
    // Plain click on an unselected point: it replaces the point selection. Plain click on a
    // selected one: everything stays, so a group of points survives the click. Shift toggles the
    // point. Control adds it, or extends from the anchor.
    const bool was = selected(pts[point]);
    bool want = true, drop = false, range = false;
    if (control) {
        // Control on a selected point just moves the anchor there; the selection is unchanged, so
        // neither the panel nor the menus are refreshed.
        if (was) {
            digi_release_loop(digi_state()->object, idx, 0);
            digi_state()->anchor_loop = loop;
            digi_state()->anchor_point = point;
            return loop;
        }
        // A range needs an anchor point in this same loop. With the anchor at 2, a Control click
        // on 6 selects points 2 to 6.
        range = loop == digi_state()->anchor_loop && digi_state()->anchor_point != -1;
    } else if (shift) {
        want = !was;
    } else {
        drop = !was;
    }
    const bool shown = marks_shown(l);
    bool changed = false;
    if (drop && l.selected > 0)
        for (int k = 0; k < n; ++k) changed |= set_point(doc, pts, k, false, shown);
    changed |= set_point(doc, pts, point, want, shown);
    if (range) {
        // The stored anchor may lie outside the loop's present points, so both ends are limited to
        // valid indices. set_point passes over fillers within the range.
        const int lo = std::clamp(std::min(digi_state()->anchor_point, point), 0, n - 1);
        const int hi = std::clamp(std::max(digi_state()->anchor_point, point), 0, n - 1);
        for (int k = lo; k <= hi; ++k) changed |= set_point(doc, pts, k, true, shown);
    }
    digi_release_loop(digi_state()->object, idx, changed ? uint32_t(DCE_CHANGED) : 0u);
    // Other loops lose their selected points but stay selected themselves. This runs after the
    // release because set_all_points locks each loop on its own.
    if (drop)
        for (int i = 0; i < int(t->count); ++i)
            if (i != loop && t->loops[i].selected > 0) set_all_points(doc, i, false);
    digi_state()->anchor_loop = loop;
    digi_state()->anchor_point = digi_state()->cur_point;
    selection_changed(doc, true);
    return loop;
}

void digi_select_rect(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return;
    const DRect& r = doc->rubber_band;
    // The rubber band can be drawn in any direction, so its edges are ordered first; holds() would
    // find nothing in a reversed box.
    const Box box{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                  std::max(r.top, r.bottom)};
    const bool shift = doc->shift_down != 0;
    for (int i = 0; i < int(t->count); ++i) {
        DigiLoop& l = t->loops[i];
        // A visible loop need not be selected to be caught. Without Shift, its points outside the
        // rectangle are deselected in the same pass.
        if ((l.flags & DLF_VISIBLE) && box.meets(l)) {
            PathPoint* pts = nullptr;
            const int idx = dc_lockLoop(digi_state()->object, i, &pts);
            if (idx < 0 || !pts) continue;
            const bool shown = marks_shown(l);
            bool changed = false;
            for (uint32_t k = 0; k < l.count; ++k) {
                if (filler(pts[k])) continue;
                if (box.holds(pts[k].x, pts[k].y))
                    changed |= set_point(doc, pts, int(k), true, shown);
                else if (!shift)
                    changed |= set_point(doc, pts, int(k), false, shown);
            }
            digi_release_loop(digi_state()->object, idx, changed ? uint32_t(DCE_CHANGED) : 0u);
            // A loop that was not selected had its points set without marks; selecting it now
            // draws them together. For a loop already selected this does nothing.
            if (changed) set_loop_flag(doc, i, true);
        } else if (!shift && (l.flags & DLF_SELECTED) && l.selected > 0) {
            set_all_points(doc, i, false);
        }
    }
    digi_state()->anchor_loop = digi_state()->anchor_point = -1;
    selection_changed(doc, true);
}

// ------------------------------------------------------------ runs

void digi_groups_free()
{
    std::free(digi_state()->groups);
    digi_state()->groups = nullptr;
    // The count is cleared with the table, so digi_group_anchors rejects any run number until a
    // new table is built.
    digi_state()->group_count = 0;
}

namespace {

// Starts a new table of n records; false (table empty) without room.
bool groups_alloc(int n)
{
    // A table still present is reported and released, so it does not leak. The callers set
    // group_count themselves once the records are filled.
    if (digi_state()->groups) {
        xvt_dm_post_note("digi_groups nicht frei !");
        digi_groups_free();
    }
    if (n <= 0) return false;
    digi_state()->groups = static_cast<DigiGroup*>(std::calloc(size_t(n), sizeof(DigiGroup)));
    return digi_state()->groups != nullptr;
}

}  // namespace

void digi_groups_build(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) {
        digi_groups_free();
        return;
    }
    // The runs are counted from the points themselves, so that the table
    // always has room for what the walk below finds.
    int total = 0;
    for (int i = 0; i < int(t->count); ++i) {
        if (!(t->loops[i].flags & DLF_HAS_SELECTED)) continue;
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, i, &pts);
        if (idx >= 0 && pts) total += digi_count_runs(pts, int(t->loops[i].count));
        digi_release_loop(digi_state()->object, idx, 0);
    }
    if (!groups_alloc(total)) return;
    int g = 0;
    for (int i = 0; i < int(t->count); ++i) {
        if (!(t->loops[i].flags & DLF_HAS_SELECTED)) continue;
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, i, &pts);
        if (idx < 0 || !pts) continue;
        const int n = int(t->loops[i].count);
        DigiGroup* run = nullptr;
        // Index of the latest point that is not a filler. While a run is open this is the run's
        // last point, since an unselected real point closes the run.
        int last_real = -1;
        // Completes the open record and, if the current point lies between its start and end,
        // notes its index as current_group. run must be cleared here, as a null run is what lets
        // the next one begin.
        auto close = [&](int end, uint32_t flags) {
            run->end = end;
            run->flags |= flags;
            if (i == digi_state()->cur_loop && digi_state()->cur_point >= run->start && digi_state()->cur_point <= end)
                digi_state()->current_group = int32_t(run - digi_state()->groups);
            run = nullptr;
        };
        for (int k = 0; k < n; ++k) {
            if (filler(pts[k])) {
                // Counted provisionally: whether a filler lies inside the run is known only when
                // the next real point turns up.
                if (run) ++run->fillers;
                continue;
            }
            const bool sel = selected(pts[k]);
            // The limit on g keeps the writes inside the allocated table even if the walk were to
            // find more runs than were counted.
            if (sel && !run && g < total) {
                run = &digi_state()->groups[g++];
                *run = DigiGroup{k, k, i, k == 0 ? DGF_FIRST : 0u, -1, 0, 0};
                if (digi_is_curve(pts[k].code) || (k != 0 && last_real >= 0 && digi_is_curve(pts[last_real].code)))
                    run->flags |= DGF_CURVE_START;
            } else if (!sel && run) {
                // The fillers between the run's last point and this one
                // are not the run's.
                run->fillers -= k - last_real - 1;
                const bool curve = digi_is_curve(pts[last_real].code) || digi_is_curve(pts[k].code);
                close(last_real, curve ? uint32_t(DGF_CURVE_END) : 0u);
            }
            last_real = k;
        }
        if (run) {
            // The run reaches the end of the loop, so fillers behind its last real point are taken
            // off again: with n = 6 and last_real = 3, the two at 4 and 5. It covers the whole
            // loop only if it also began at index 0.
            run->fillers -= n - 1 - last_real;
            const uint32_t whole = (run->flags & DGF_FIRST) ? uint32_t(DGF_WHOLE) : 0u;
            close(last_real, DGF_LAST | whole);
        }
        digi_release_loop(digi_state()->object, idx, 0);
    }
    digi_state()->group_count = g;
}

// The selection of single points plays no part here: each record spans index 0 to count - 1, and
// the returned total includes fillers. 0 means no loop is selected or the table could not be made.
int digi_groups_from_loops(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return 0;
    int n = 0;
    for (int i = 0; i < int(t->count); ++i)
        if (t->loops[i].flags & DLF_SELECTED) ++n;
    if (!groups_alloc(n)) return 0;
    int g = 0, total = 0;
    for (int i = 0; i < int(t->count); ++i) {
        const DigiLoop& l = t->loops[i];
        if (!(l.flags & DLF_SELECTED)) continue;
        digi_state()->groups[g++] = DigiGroup{0, int32_t(l.count) - 1, i, DGF_FIRST | DGF_LAST | DGF_WHOLE, -1, 0, 0};
        total += int(l.count);
    }
    digi_state()->group_count = g;
    return total;
}

void digi_group_anchors(int group, int* before, int* after, const PathPoint* points, int count)
{
    if (group < 0 || group >= digi_state()->group_count || !points) return;
    const DigiGroup& g = digi_state()->groups[group];
    // A fixed point is neither a filler nor a curve point, so a change to the run's curve does not
    // reach past it.
    auto fixed = [&](int k) { return !filler(points[k]) && !digi_is_curve(points[k].code); };
    if (before) {
        // At a curve the walk goes back over fillers and curve points: with start 7, points 4 to 6
        // on the curve and 3 fixed, the result is 3. If no fixed point is found it ends at index
        // 0. Without a curve it is the neighbour, or the run's own first point at the start of the
        // loop.
        if (g.flags & DGF_CURVE_START) {
            int k = g.start - 1;
            while (k > 0 && !fixed(k)) --k;
            *before = std::max(k, 0);
        } else {
            *before = (g.flags & DGF_FIRST) ? g.start : g.start - 1;
        }
    }
    // The mirror image of the above, ending at count - 1. Either result pointer may be null when
    // that side is not wanted.
    if (after) {
        if (g.flags & DGF_CURVE_END) {
            int k = g.end + 1;
            while (k < count - 1 && !fixed(k)) ++k;
            *after = std::min(k, count - 1);
        } else {
            *after = (g.flags & DGF_LAST) ? g.end : g.end + 1;
        }
    }
}

// ------------------------------------------------------------ queries

int digi_selection_bounds(DocContext* doc, DRect* out)
{
    DigiLoopTable* t = table();
    if (!doc || !t || !out) return 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    bool any = false;
    for (int i = 0; i < int(t->count); ++i) {
        if (!(t->loops[i].flags & DLF_HAS_SELECTED)) continue;
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, i, &pts);
        for (uint32_t k = 0; idx >= 0 && pts && k < t->loops[i].count; ++k) {
            if (filler(pts[k]) || !selected(pts[k])) continue;
            // The first selected point seeds the box; starting from the zeros would wrongly
            // stretch it to the origin.
            if (!any) {
                xmin = xmax = pts[k].x;
                ymin = ymax = pts[k].y;
                any = true;
            }
            xmin = std::min(xmin, pts[k].x);
            xmax = std::max(xmax, pts[k].x);
            ymin = std::min(ymin, pts[k].y);
            ymax = std::max(ymax, pts[k].y);
        }
        digi_release_loop(digi_state()->object, idx, 0);
    }
    if (!any) return 0;
    *out = DRect{ymax, xmin, ymin, xmax};
    return 1;
}

int digi_count_selected_loops(DocObject* object, int* last)
{
    DigiLoopTable* t = digi_table(object);
    int n = 0, at = -1;
    // An object without a table gives 0 and a last index of -1. When the result is 1, *last is the
    // one selected loop, which digi_show_loop_colour relies on.
    for (uint32_t i = 0; t && i < t->count; ++i)
        if (t->loops[i].flags & DLF_SELECTED) {
            ++n;
            at = int(i);
        }
    if (last) *last = at;
    return n;
}

void digi_show_loop_colour(DocContext* doc, DocObject* object)
{
    if (!doc || !digi_state()) return;
    int last = -1;
    // Stays -1, meaning no colour to show, unless exactly one loop is selected and its layer's
    // colour can be read.
    int32_t rgb = -1;
    if (digi_count_selected_loops(object, &last) == 1) {
        PathLayer* layer = digi_state()->table.loops[last].layer;
        ColorSpec cs{};
        if (layer && layr_get_colour(layer, &cs) >= 0) col_spec_to_rgb(&cs, &rgb);
    }
    digi_state()->shown_colour = rgb;
    digi_window_show_colour(doc, rgb);
}
