// Deleting the selected runs of the point editor.
#include "pointedit/digidelete.h"

#include <algorithm>

#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "document/doccontext.h"

namespace {

// Removes selected points by overwriting their codes with the filler code, so that the stripping
// of fillers takes them out together with the old ones. The runs in digi_state()->groups are
// handled loop by loop, which relies on the runs of one loop standing next to each other. After
// the strip, the curves of the loop are built again in a fixed order: insert fillers, compute
// them, then the bounds. Runs hold point and loop numbers, so they go stale when points or loops
// change; the code either builds them again or corrects their loop numbers.
DigiLoopTable* table()
{
    return digi_state() && digi_state()->object ? digi_table(digi_state()->object) : nullptr;
}

bool marks_shown(const DigiLoop& l)
{
    return (l.flags & (DLF_SELECTED | DLF_VISIBLE)) == (DLF_SELECTED | DLF_VISIBLE);
}

// Deselects point i; its mark follows when shown.
void deselect(DocContext* doc, PathPoint* pts, int i, bool shown)
{
    if (pts[i].code == PT_SPLINE_FILL || !(pts[i].code & PTF_SELECTED)) return;
    // Clearing the bit first means that a run of one point, whose start and end are the same,
    // toggles its mark only once.
    pts[i].code &= ~PTF_SELECTED;
    PNT s{};
    if (shown && digi_to_screen(doc, &pts[i], &s, 1, 0, 0)) togglePoint(doc, pts[i].code, s);
}

// Fillers anew, curves and bounds of a locked loop whose points changed;
// *buf and *idx follow the buffer.
void rebuild(DocContext* doc, int loop, PathPoint** buf, int* idx)
{
    // The old fillers must go first, because inserting would take them for points of the loop.
    digi_strip_fillers(*buf, digi_state()->object, loop);
    digi_insert_fillers(digi_state()->object, buf, loop, idx);
    const int n = int(table()->loops[loop].count);
    digi_fill_curves(*buf, n);
    digi_loop_bounds(doc, *buf, loop);
}

// Deletes the runs g0..g1 of one loop that is not deleted whole.
void delete_runs(DocContext* doc, int loop, int g0, int g1)
{
    PathPoint* pts = nullptr;
    int idx = dc_lockLoop(digi_state()->object, loop, &pts);
    if (idx < 0 || !pts) {
        digi_release_loop(digi_state()->object, idx, 0);
        return;
    }
    const int n = int(table()->loops[loop].count);
    int new_start = -1;
    for (int g = g1; g >= g0; --g) {
        const DigiGroup& r = digi_state()->groups[g];
        const int from = std::max(r.start, 0), to = std::min(r.end, n - 1);
        // Points are only marked here, so the indexes of the other runs stay valid until the
        // strip.
        for (int i = from; i <= to; ++i) pts[i].code = PT_SPLINE_FILL;
        // A curve after a run at the loop's start: the first point behind
        // its three fillers starts the loop.
        if (r.start == 0 && (r.flags & DGF_CURVE_END) && to + 4 < n) new_start = to + 4;
    }
    // Must come before the strip, since the index still counts the marked entries.
    if (new_start >= 0) pts[new_start].code = PT_MOVE;
    const int kept = digi_strip_fillers(pts, digi_state()->object, loop);
    // Needs the array without fillers, as a filler would end a row, and must precede the
    // insertion, which goes by the kinds set here.
    digi_break_curve_rows(pts, kept);
    digi_insert_fillers(digi_state()->object, &pts, loop, &idx);
    const int count = int(table()->loops[loop].count);
    digi_fill_curves(pts, count);
    digi_loop_bounds(doc, pts, loop);
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
}

}  // namespace

// Breaks every row of more than DIGI_RUN_LIMIT curve points: the
// next one becomes a selected corner point, and counting starts again.
void digi_break_curve_rows(PathPoint* pts, int n)
{
    int row = 0;
    for (int i = 0; i < n; ++i) {
        if (!digi_is_curve(pts[i].code)) {
            row = 0;
            continue;
        }
        // In a row of 400 curve points the 199th and the 398th become corners.
        if (++row > DIGI_RUN_LIMIT) {
            pts[i].code = PTF_SELECTED | PT_ARC_END;
            row = 0;
        }
    }
}


void digi_groups_keep_ends(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return;
    for (int g = 0; g < digi_state()->group_count;) {
        const int loop = digi_state()->groups[g].loop;
        int last = g;
        while (last + 1 < digi_state()->group_count && digi_state()->groups[last + 1].loop == loop) ++last;
        if (loop >= 0 && loop < int(t->count)) {
            PathPoint* pts = nullptr;
            int idx = dc_lockLoop(digi_state()->object, loop, &pts);
            if (idx >= 0 && pts) {
                const int n = int(t->loops[loop].count);
                const bool shown = marks_shown(t->loops[loop]);
                for (int k = g; k <= last; ++k) {
                    const DigiGroup& r = digi_state()->groups[k];
                    // A run over the whole loop keeps its selection and so still deletes the loop.
                    if (r.flags & DGF_WHOLE) continue;
                    if (r.start >= 0 && r.start < n) deselect(doc, pts, r.start, shown);
                    if (r.end >= 0 && r.end < n) deselect(doc, pts, r.end, shown);
                }
                rebuild(doc, loop, &pts, &idx);
            }
            digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
        }
        g = last + 1;
    }
    // The runs no longer match the selection: one over points 5 to 7 has only 6 left, and one of
    // two points has none.
    digi_groups_free();
    digi_groups_build(doc);
}

void digi_delete_groups(DocContext* doc, int keep_ends, DRect* bounds)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return;
    // Replaces the list of runs, so it has to be done before the loop below starts reading it.
    if (keep_ends) digi_groups_keep_ends(doc);
    for (int g = 0; g < digi_state()->group_count;) {
        const int loop = digi_state()->groups[g].loop;
        int last = g;
        while (last + 1 < digi_state()->group_count && digi_state()->groups[last + 1].loop == loop) ++last;
        if (loop < 0 || loop >= int(t->count)) {
            g = last + 1;
            continue;
        }
        const bool selected = (t->loops[loop].flags & DLF_SELECTED) != 0;
        digi_xor_loops(doc, loop, selected ? 1 : 0, 1);
        // Added before and again after the change, so that the area covers both the old and the
        // new outline.
        if (bounds) digi_add_loop_bounds(bounds, loop);
        bool whole = false;
        // One run marked as whole is enough to delete the loop, whatever its other runs are.
        for (int k = g; k <= last; ++k) whole |= (digi_state()->groups[k].flags & DGF_WHOLE) != 0;
        if (whole) {
            digi_delete_loop(digi_state()->object, loop);
            // Later loops move down by one in the table: after loop 2 is deleted, a run of loop 5
            // belongs to loop 4.
            for (int k = last + 1; k < digi_state()->group_count; ++k)
                if (digi_state()->groups[k].loop > loop) --digi_state()->groups[k].loop;
        } else {
            delete_runs(doc, loop, g, last);
            if (bounds) digi_add_loop_bounds(bounds, loop);
            digi_xor_loops(doc, loop, (t->loops[loop].flags & DLF_SELECTED) ? 1 : 0, 1);
        }
        g = last + 1;
    }
    digi_flush_loops();
}
