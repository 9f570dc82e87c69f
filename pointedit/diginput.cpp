// The point input tool of the point editor.
#include "pointedit/diginput.h"

#include <algorithm>
#include <cstring>

#include "core/dlg.h"
#include "pointedit/digi.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"
#include "document/menuface.h"
#include "document/statusface.h"
#include "document/toolface.h"
#include "document/undo.h"
#include "document/doccontext.h"
#include "core/tooldesc.h"
#include "document/view.h"

namespace {

// Capacity requested when a new loop is inserted. Its entry count is then set to 1, and room()
// asks for more space as points are added.
constexpr int NEW_LOOP_POINTS = 10000;
// The band is erased by drawing it a second time, so drawing and erasing must use the same colour
// and the same points.
constexpr COLOR BAND_COLOUR = 255;

// The tool's state is shared with the rest of the editor and can be null, so the public functions
// test it before they use it. The local helpers mostly rely on that test.
DigiState* S()
{
    return digi_state();
}

bool curve(int32_t code)
{
    return digi_is_curve(code);
}

// A fixed point and a neighbouring curve point are separated by three fillers, so the previous
// real point is at i - 4 behind fillers and at i - 1 otherwise. The comparison takes the whole
// code: a filler with an extra flag bit would count as a real point.
bool filler(const PathPoint& p)
{
    return p.code == PT_SPLINE_FILL;
}

// The input loop's points, locked; the cache index (negative: none).
int lock(PathPoint** pts)
{
    *pts = nullptr;
    if (!S() || S()->input_loop < 0) return -1;
    return dc_lockLoop(S()->object, S()->input_loop, pts);
}

// A writable reference to the entry count in the loop table, fillers and floating point included.
// It needs input_loop >= 0, since that value is used as an index without a test.
int& count_of()
{
    return reinterpret_cast<int&>(S()->table.loops[S()->input_loop].count);
}

// Room for n more entries; the buffer may move.
bool room(int idx, PathPoint** pts, int more)
{
    // Ten spare entries are added to the request: with 6 entries and more = 4, space for 20 is
    // reserved. Pointers into the old buffer must not be used afterwards.
    return digi_reserve_points(S()->object, idx, count_of() + more + 10, pts) >= 0 && *pts;
}

// Run limits around entry i: the nearest fixed (non-filler, non-curve)
// point at or before it and the nearest after it, else the last entry.
void limits(const PathPoint* pts, int n, int i, int* start, int* end)
{
    // Example: entry 0 is a move, 1 to 3 are fillers, 4 is a spline point, 5 to 7 are fillers and
    // 8 is a line point. For i = 4 the run is 0 to 8, because the curve point does not end it.
    int s = 0, e = n - 1;
    for (int k = std::min(i, n - 1); k >= 0; --k)
        if (!filler(pts[k]) && !curve(pts[k].code)) {
            s = k;
            break;
        }
    for (int k = i + 1; k < n; ++k)
        if (!filler(pts[k]) && !curve(pts[k].code)) {
            e = k;
            break;
        }
    *start = s;
    *end = e;
}

}  // namespace

// Draws the run around the floating point, the part that changes shape as the pointer moves. A
// second call with unchanged points removes it, so callers must track in bit 0x1 of input_flags
// whether it is visible. The loop needs at least one entry.
void digi_input_draw_band(DocContext* doc, const PathPoint* pts)
{
    if (!doc->window || !pts) return;
    const int n = count_of();
    // The stored limits can lag behind a changed entry count, so they are clamped to existing
    // entries, with the end not before the start.
    const int a = std::clamp(S()->input_run_start, 0, n - 1), b = std::clamp(S()->input_run_end, a, n - 1);
    // The converted points land in the shared buffer that digi_screen() returns, so the drawing
    // must follow directly.
    if (!digi_to_screen(doc, pts + a, nullptr, b - a + 1, 0, 1)) return;
    digi_draw_loop(static_cast<WINDOW>(doc->window), digi_screen(), b - a + 1, BAND_COLOUR, nullptr);
}

namespace {

// Removes the band when it is on the screen; afterwards it is not.
void erase_band(DocContext* doc, const PathPoint* pts)
{
    // Bit 0x1 means that the band is off the screen. This must run before any point of the band is
    // changed, or the second drawing would not cover the first.
    if (!(S()->input_flags & 0x1)) digi_input_draw_band(doc, pts);
    S()->input_flags |= 0x1;
}

// Toggles the point's mark on the screen. To change how a point looks, call this with the old
// code, change the code, then call it again.
void mark(DocContext* doc, const PathPoint& p)
{
    PNT s{};
    if (digi_to_screen(doc, &p, &s, 1, 0, 0)) togglePoint(doc, p.code, s);
}

// Strips and reinserts the fillers; the index of the entry carrying the
// mark comes back (the mark cleared), -1 when none.
int refill(int* idx, PathPoint** pts)
{
    // Stripping and inserting shift the entries, so an index from before the call is stale. The
    // caller sets PT_EDIT_MARK on the entry it wants to find again. Both idx and pts are passed on
    // by address and may change.
    digi_strip_fillers(*pts, S()->object, S()->input_loop);
    digi_insert_fillers(S()->object, pts, S()->input_loop, idx);
    const int n = count_of();
    digi_fill_curves(*pts, n);
    int at = -1;
    for (int k = 0; k < n; ++k)
        if (!filler((*pts)[k]) && ((*pts)[k].code & PT_EDIT_MARK)) {
            at = k;
            (*pts)[k].code &= ~PT_EDIT_MARK;
        }
    return at;
}

// Clears the two counters but leaves the recorded points in the vector, which lets digi_input_add
// restore the counters during a redo.
void reset_history()
{
    S()->input_history_count = 0;
    S()->input_history_limit = 0;
}

// Closes the loop in progress: released as changed, its undo entry closed.
void close_entry(DocContext* doc, int idx, const PathPoint* pts)
{
    // The order matters: the bounds need the points while they are locked, and the bounds, the
    // release and the undo entry all need input_loop before it becomes -1.
    if (pts) digi_loop_bounds(doc, pts, S()->input_loop);
    digi_release_loop(S()->object, idx, DCE_CHANGED);
    digi_undo_loop_end(doc, S()->input_loop);
    S()->input_loop = -1;
    S()->input_index = -1;
    reset_history();
    doc_menu_state(doc);
    doc_set_modified(doc, 1);
    undo_menu_texts(doc);
}

DPoint pointer_of(DocContext* doc)
{
    return doc->pointer;
}

}  // namespace

// Reports how many points can be undone and how far redo can go. Redo is possible while the
// position is below the end. Either pointer may be null.
void digi_point_history(DocContext*, int32_t* pos, int32_t* end)
{
    if (pos) *pos = S() ? S()->input_history_count : 0;
    if (end) *end = S() ? S()->input_history_limit : 0;
}

// Starts the tool and returns 1, or 0 if it cannot start. With one selected point, a floating
// point that follows the pointer is inserted after it. With no selection, the loop is created by
// the first digi_input_add.
int digi_input_begin(DocContext* doc)
{
    if (!doc || !S() || !S()->object) return 0;
    if (digi_state()->groups) digi_groups_free();
    digi_groups_build(doc);
    if (digi_state()->group_count > 1 ||
        (digi_state()->group_count == 1 && digi_state()->groups[0].start != digi_state()->groups[0].end)) {
        // One point can be continued; runs of several points are not
        // replaced.
        digi_groups_free();
        dlg_message_res(DIGI_STR_SEVERAL_RUNS);
        return 0;
    }
    S()->input_type = PT_LINE;
    if (digi_state()->group_count == 1) {
        const int loop = digi_state()->groups[0].loop, p = digi_state()->groups[0].start;
        // The undo entry is opened before the loop is locked and changed, and stays open until
        // close_entry.
        digi_undo_loop_begin(doc, loop, 0, DIGI_UNDO_INSERT);
        S()->input_loop = loop;
        PathPoint* pts = nullptr;
        int idx = lock(&pts);
        if (idx < 0 || !room(idx, &pts, 4)) {
            digi_release_loop(S()->object, idx, 0);
            S()->input_loop = -1;
            digi_groups_free();
            return 0;
        }
        int n = count_of();
        const int32_t selected_code = pts[p].code;
        if (S()->table.loops[loop].flags & DLF_VISIBLE) mark(doc, pts[p]);
        pts[p].code &= ~PTF_SELECTED;
        if (S()->table.loops[loop].flags & DLF_VISIBLE) mark(doc, pts[p]);
        // Opens a gap behind the selected point. With n = 5 and p = 2, entries 3 and 4 move to 4
        // and 5, and entry 3 takes the floating point.
        std::memmove(pts + p + 2, pts + p + 1, sizeof(PathPoint) * size_t(n - p - 1));
        const DPoint at = pointer_of(doc);
        pts[p + 1] = PathPoint{S()->input_type, at.x, at.y};
        count_of() = ++n;
        // DPoint is initialised with y first, while PathPoint takes its code, then x, then y.
        S()->input_last = DPoint{pts[p].y, pts[p].x};
        refill(&idx, &pts);
        // The selected point keeps its index p, as the change lies behind it. If either point is a
        // curve point, three fillers now separate them, which gives p + 4.
        S()->input_index = (curve(S()->input_type) || curve(selected_code)) ? p + 4 : p + 1;
        limits(pts, count_of(), S()->input_index, &S()->input_run_start, &S()->input_run_end);
        // Bit 0x2 marks the tool as active, and bit 0x1 says that no band is drawn yet, so the
        // first move must not try to erase one.
        S()->input_flags = 0x3;
        digi_release_loop(S()->object, idx, 0);
        S()->input_total = S()->total_points - 1;
        S()->input_loop_points = S()->table.loops[loop].points - 1;
    } else {
        S()->input_loop = -1;
        S()->input_index = -1;
        S()->input_flags = 0x2;
        S()->input_total = S()->total_points;
        S()->input_loop_points = 0;
    }
    doc->interaction = IA_POINT_INPUT;
    S()->input_history.clear();
    reset_history();
    undo_menu_texts(doc);
    // The runs hold entry indices, which the insertion has shifted, so they are dropped.
    digi_groups_free();
    return 1;
}

// Follows the pointer: erases the old band, moves the floating point, recomputes the curves and
// draws the new band. Returns 0 when no loop is in progress.
int digi_input_move(DocContext* doc)
{
    if (!doc || !S() || S()->input_loop < 0) return 0;
    PathPoint* pts = nullptr;
    const int idx = lock(&pts);
    if (idx < 0 || !pts) return 0;
    if (S()->input_flags & 0x1)
        S()->input_flags &= ~0x1;
    else
        digi_input_draw_band(doc, pts);
    const int n = count_of(), i = S()->input_index;
    if (i >= 0 && i < n) {
        PathPoint& f = pts[i];
        // The last entry of the loop carries PT_LINE whatever the chosen type; an inner floating
        // point takes the type at once.
        f.code = i == n - 1 ? PT_LINE : S()->input_type;
        const DPoint at = pointer_of(doc);
        f.x = at.x;
        f.y = at.y;
        // A curve must not pass twice through one place.
        if (i >= 5 && filler(pts[i - 1]) && pts[i - 4].x == f.x && pts[i - 4].y == f.y) f.x -= 2;
        if (n - i >= 4 && i + 1 < n && filler(pts[i + 1]) && i + 4 < n && pts[i + 4].x == f.x && pts[i + 4].y == f.y)
            f.x -= 2;
        digi_fill_curves(pts, n);
    }
    digi_input_draw_band(doc, pts);
    S()->input_distance = DPoint{doc->pointer.y - S()->input_last.y, doc->pointer.x - S()->input_last.x};
    digi_release_loop(S()->object, idx, 0);
    return 1;
}

// Fixes the floating point at the pointer and puts a new floating point behind it, creating the
// loop if there is none. A redo passes record = 0, so that the history is not rewritten. Returns 1
// when a point was added.
int digi_input_add(DocContext* doc, int record)
{
    // input_busy refuses a nested call while the points are being rearranged. It is set below, and
    // each return after that has to clear it.
    if (!doc || !S() || !S()->object || S()->input_busy) return 0;
    const DPoint at = pointer_of(doc);
    PathPoint* pts = nullptr;
    int idx = -1;
    if (S()->input_loop >= 0) {
        idx = lock(&pts);
        if (idx < 0 || !pts) return 0;
        const int g = S()->input_index, n = count_of();
        // Finds the real neighbour of the floating point, stepping over three fillers where there
        // are some. A point exactly on that neighbour is refused before anything is changed.
        int nb = -1;
        if (g >= 4 && filler(pts[g - 1]))
            nb = g - 4;
        else if (g >= 1 && !filler(pts[g - 1]) && S()->input_type == PT_SPLINE)
            nb = g - 1;
        else if (g + 4 < n && g + 1 < n && filler(pts[g + 1]))
            nb = g + 4;
        else if (g >= 1 && !filler(pts[g - 1]))
            nb = g - 1;
        else if (g + 1 < n && !filler(pts[g + 1]))
            nb = g + 1;
        if (nb >= 0 && pts[nb].x == at.x && pts[nb].y == at.y) {
            digi_release_loop(S()->object, idx, 0);
            return 0;
        }
        erase_band(doc, pts);
    }
    S()->input_busy = 1;
    if (S()->input_loop < 0) {
        // The table's size before the insertion is the index the new loop will have. The undo
        // entry is opened with it first, and dropped again if the insertion fails.
        const int k = int(S()->table.count);
        digi_undo_loop_begin(doc, k, 1, DIGI_UNDO_DIGITIZE);
        idx = digi_insert_loop(S()->object, NEW_LOOP_POINTS, -1, &pts);
        if (idx < 0 || !pts) {
            S()->input_busy = 0;
            undo_drop_top(doc);
            return 0;
        }
        S()->input_loop = k;
        S()->input_index = 0;
        count_of() = 1;
        pts[0] = PathPoint{PT_LINE, at.x, at.y};
        S()->input_run_start = S()->input_run_end = 0;
        // A new loop normally starts an empty history. In a redo the counters must survive,
        // because they say which recorded points are still to come.
        const int32_t keep_count = S()->input_history_count, keep_limit = S()->input_history_limit;
        reset_history();
        if (!record) {
            S()->input_history_count = keep_count;
            S()->input_history_limit = keep_limit;
        }
        undo_menu_texts(doc);
    }
    DigiLoop& l = S()->table.loops[S()->input_loop];
    l.flags |= DLF_SELECTED | DLF_VISIBLE;
    // Up to seven entries are added below: three fillers in front of the point, and three fillers
    // plus the new floating point behind it.
    if (!room(idx, &pts, 8)) {
        S()->input_busy = 0;
        return 0;
    }
    int i = S()->input_index;
    int32_t t = i == 0 ? PT_MOVE : S()->input_type;
    // A curve point needs fillers in front of it. With i = 5 they go into 5 to 7, and the point
    // itself moves to 8.
    if (curve(t) && i > 0 && !filler(pts[i - 1])) {
        std::memmove(pts + i + 3, pts + i, sizeof(PathPoint) * size_t(count_of() - i));
        for (int k = 0; k < 3; ++k) pts[i + k] = PathPoint{PT_SPLINE_FILL, pts[i - 1].x, pts[i - 1].y};
        i += 3;
        count_of() += 3;
    }
    S()->input_last = at;
    pts[i].code = t;
    if (curve(t)) {
        // Counts the curve points in a row on each side, the new one included and fillers left
        // out. If either count exceeds DIGI_INPUT_CURVE_LIMIT, the point gets PT_ARC_END instead
        // of the chosen type.
        int back = 0, fwd = 0;
        for (int k = i; k >= 0; --k) {
            if (filler(pts[k])) continue;
            if (!curve(pts[k].code)) break;
            ++back;
        }
        for (int k = i; k < count_of(); ++k) {
            if (k == i) {
                ++fwd;
                continue;
            }
            if (filler(pts[k])) continue;
            if (!curve(pts[k].code) || k == S()->input_index) break;
            ++fwd;
        }
        if (back > DIGI_INPUT_CURVE_LIMIT || fwd > DIGI_INPUT_CURVE_LIMIT) t = PT_ARC_END;
        pts[i].code = t;
    }
    pts[i].x = at.x;
    pts[i].y = at.y;
    // Recorded after the limit check, so the history holds the code the point really got.
    if (record) digi_input_record(pts[i]);
    mark(doc, pts[i]);
    const int old_start = S()->input_run_start;
    limits(pts, count_of(), i, &S()->input_run_start, &S()->input_run_end);
    // When the run start moves on, the stretch between the old and new start no longer belongs to
    // the band. It is drawn in black here, since later band drawings leave it out.
    if (S()->input_run_start != old_start && doc->window) {
        const int a = std::min(old_start, S()->input_run_start), b = std::max(old_start, S()->input_run_start);
        digi_fill_curves(pts, count_of());
        if (digi_to_screen(doc, pts + a, nullptr, b - a + 1, 0, 1))
            digi_draw_loop(static_cast<WINDOW>(doc->window), digi_screen(), b - a + 1, DIGI_COLOUR_BLACK, pts + a);
    }
    S()->input_flags |= 0x1;
    // A curve point is followed by three fillers. With i = 8 as the last entry, they go into 9 to
    // 11, the floating point into 12, and the count rises from 9 to 13.
    const int step = curve(t) ? 4 : 1;
    const int n = count_of();
    std::memmove(pts + i + 1 + step, pts + i + 1, sizeof(PathPoint) * size_t(n - i - 1));
    for (int k = 1; k < step; ++k) pts[i + k] = PathPoint{PT_SPLINE_FILL, at.x, at.y};
    const bool last = i + 1 >= n;
    pts[i + step] = PathPoint{last ? PT_LINE : S()->input_type, at.x, at.y};
    count_of() = n + step;
    S()->input_index = i + step;
    // The entries behind the fixed point were shifted by step after limits() ran, so the end of
    // the run moves with them.
    S()->input_run_end += step;
    digi_loop_bounds(doc, pts, S()->input_loop);
    digi_release_loop(S()->object, idx, 0);
    doc_menu_state(doc);
    // The totals count fixed points: one is added even when fillers came along, and the floating
    // point is left out.
    ++S()->input_total;
    ++S()->input_loop_points;
    S()->input_busy = 0;
    return 1;
}

// Recording after an undo discards the points that could be redone. With three recorded and one
// undone, the vector is cut to two, the new point becomes the third, and position and limit are
// both 3.
void digi_input_record(const PathPoint& p)
{
    if (!S()) return;
    S()->input_history.resize(size_t(S()->input_history_count));
    S()->input_history.push_back(p);
    S()->input_history_count = int32_t(S()->input_history.size());
    S()->input_history_limit = S()->input_history_count;
}

// Removes the last fixed point (the one before the floating point).
void digi_input_remove_last(DocContext* doc)
{
    PathPoint* pts = nullptr;
    int idx = lock(&pts);
    if (idx < 0 || !pts) return;
    erase_band(doc, pts);
    const int i = S()->input_index;
    int r = i - 1;
    if (r >= 0 && filler(pts[r])) r = i - 4;
    if (r < 0) {
        digi_release_loop(S()->object, idx, 0);
        return;
    }
    mark(doc, pts[r]);
    // The point is deleted by turning it into a filler, which refill() then strips. The floating
    // point is marked so that its new index can be found.
    pts[r].code = PT_SPLINE_FILL;
    const int n = count_of();
    pts[i].code = (i == n - 1 ? PT_LINE : S()->input_type) | PT_EDIT_MARK;
    const int at = refill(&idx, &pts);
    // Fewer than two entries means that no fixed point is left beside the floating one. The loop
    // is unlocked first and then deleted.
    if (count_of() < 2) {
        digi_release_loop(S()->object, idx, 0);
        digi_delete_loop(S()->object, S()->input_loop);
        S()->input_loop = -1;
        S()->input_index = -1;
    } else {
        S()->input_index = at >= 0 ? at : count_of() - 1;
        limits(pts, count_of(), S()->input_index, &S()->input_run_start, &S()->input_run_end);
        int before = S()->input_index - 1;
        while (before > 0 && filler(pts[before])) --before;
        S()->input_last = DPoint{pts[std::max(before, 0)].y, pts[std::max(before, 0)].x};
        digi_loop_bounds(doc, pts, S()->input_loop);
        digi_release_loop(S()->object, idx, 0);
    }
    --S()->input_total;
    --S()->input_loop_points;
    doc_menu_state(doc);
}

// Steps back one point. The recorded point and the limit stay as they are, so digi_input_redo can
// put it back.
void digi_input_undo(DocContext* doc)
{
    if (!doc || !S() || S()->input_history_count == 0) return;
    digi_input_remove_last(doc);
    --S()->input_history_count;
    if (S()->input_history_count == 0) {
        // The loop's entry goes with its last point.
        undo_drop_top(doc);
        if (S()->input_loop >= 0) {
            PathPoint* pts = nullptr;
            const int idx = lock(&pts);
            digi_release_loop(S()->object, idx, 0);
        }
    }
    undo_menu_texts(doc);
}

// Replays a recorded point through digi_input_add by temporarily replacing the pointer and the
// input type, and restores both afterwards. With position 2 and limit 3 it reads entry 2.
void digi_input_redo(DocContext* doc)
{
    if (!doc || !S() || S()->input_history_limit == S()->input_history_count) return;
    const int32_t count = S()->input_history_count, limit = S()->input_history_limit;
    if (count < 0 || size_t(count) >= S()->input_history.size()) return;
    const PathPoint rec = S()->input_history[size_t(count)];
    const int32_t type = S()->input_type;
    const DPoint pointer = doc->pointer;
    // PT_MOVE is not an input type; digi_input_add gives it to entry 0 by itself, so PT_LINE
    // stands in for it.
    S()->input_type = pt_kind(rec.code) == PT_MOVE ? PT_LINE : pt_kind(rec.code);
    doc->pointer = DPoint{rec.y, rec.x};
    const int added = digi_input_add(doc, 0);
    doc->pointer = pointer;
    S()->input_type = type;
    S()->input_history_limit = limit;
    // The position advances only if the point was added; one that lies on its neighbour is refused
    // and stays available.
    if (added) S()->input_history_count = count + 1;
    undo_menu_texts(doc);
}

// Sets the type for the coming points; one outside PT_LINE to PT_SPLINE is ignored. A floating
// point inside the loop changes at once, with its fillers, and the band reappears with the next
// move.
void digi_input_set_type(DocContext* doc, int type)
{
    if (!doc || !S() || type < PT_LINE || type > PT_SPLINE) return;
    S()->input_type = type;
    if (S()->input_loop < 0) return;
    PathPoint* pts = nullptr;
    int idx = lock(&pts);
    if (idx < 0 || !pts) return;
    const int i = S()->input_index, n0 = count_of();
    // A floating point at the end keeps PT_LINE until it is fixed, so nothing in the loop has to
    // change.
    if (i >= n0 - 1) {
        digi_release_loop(S()->object, idx, 0);
        return;
    }
    erase_band(doc, pts);
    int r = i - 1;
    while (r > 0 && filler(pts[r])) --r;
    int32_t p = pt_kind(pts[std::max(r, 0)].code);
    if (p == PT_SPLINE_CLOSED) p = PT_SPLINE;
    pts[i].code = type | PT_EDIT_MARK;
    refill(&idx, &pts);
    // The previous point r lies before the change and keeps its index. A curve on either side puts
    // three fillers between the two.
    S()->input_index = (p == PT_SPLINE || curve(type)) ? r + 4 : r + 1;
    S()->input_run_end += count_of() - n0;
    S()->input_flags |= 0x1;
    digi_release_loop(S()->object, idx, 0);
}

void digi_input_next_type(DocContext* doc)
{
    if (!doc || !S() || S()->input_loop < 0) return;
    const int t = S()->input_type;
    digi_input_set_type(doc, t >= PT_LINE && t < PT_SPLINE ? t + 1 : PT_LINE);
}

// Steps through the types in both directions, wrapping at the ends. Returns 1 when the key was
// used and 0 to let others handle it.
int digi_input_key(DocContext* doc, EVENT* ep)
{
    if (!doc || !S() || !ep || ep->type != E_CHAR) return 0;
    const int ch = ep->v.chr.ch;
    int t = S()->input_type;
    if (ch == DIGI_KEY_TYPE_UP)
        t = t >= PT_SPLINE ? PT_LINE : t + 1;
    else if (ch == DIGI_KEY_TYPE_DOWN)
        t = t <= PT_LINE ? PT_SPLINE : t - 1;
    else
        return 0;
    if (t != S()->input_type) {
        digi_input_set_type(doc, t);
        if (doc->view_flags & VIEW_STATUS) doc_status_changed(doc);
    }
    return 1;
}

// Ends the loop without joining its ends. The tool stays active, and the next digi_input_add
// starts another loop.
void digi_input_finish_open(DocContext* doc)
{
    if (!doc || !S() || S()->input_loop < 0) return;
    PathPoint* pts = nullptr;
    int idx = lock(&pts);
    if (idx < 0 || !pts) return;
    erase_band(doc, pts);
    const int i = S()->input_index;
    int n = count_of();
    if (i == n - 1) {
        // Drops the floating point together with its fillers. With n = 9 and fillers in 5 to 7,
        // the count goes to 8 and then 5, so entry 4 is last. With just two entries the floating
        // point stays as the second point.
        if (n != 2) {
            --n;
            if (n >= 4 && filler(pts[n - 1])) n -= 3;
            count_of() = n;
        }
        if (n > 0) {
            mark(doc, pts[n - 1]);
            pts[n - 1].code = (pts[n - 1].code & PTF_KEPT) | PT_LINE;
            mark(doc, pts[n - 1]);
        }
        digi_fill_curves(pts, n);
    } else if (i >= 0 && i < n) {
        // An inner floating point is removed as a filler, which joins its neighbours again.
        pts[i].code = PT_SPLINE_FILL;
        refill(&idx, &pts);
    }
    close_entry(doc, idx, pts);
}

// Ends the loop by placing the floating point exactly on entry 0. This works only while the
// floating point is the last entry; otherwise nothing changes.
void digi_input_close_loop(DocContext* doc)
{
    if (!doc || !S() || S()->input_loop < 0) return;
    PathPoint* pts = nullptr;
    int idx = lock(&pts);
    if (idx < 0 || !pts) return;
    const int i = S()->input_index, n = count_of();
    if (i != n - 1) {
        digi_release_loop(S()->object, idx, 0);
        return;
    }
    erase_band(doc, pts);
    pts[i] = PathPoint{PT_LINE, pts[0].x, pts[0].y};
    digi_fill_curves(pts, n);
    S()->input_history.resize(size_t(S()->input_history_count));
    S()->input_history.push_back(pts[i]);
    mark(doc, pts[i]);
    DRect area = digi_empty_bounds();
    // close_entry sets input_loop to -1, so the index is kept for the repaint, which uses the
    // bounds computed there.
    const int loop = S()->input_loop;
    close_entry(doc, idx, pts);
    digi_add_loop_bounds(&area, loop);
    digi_invalidate(doc, &area, 1);
}

// Leaves the tool. The loop is finished first, because that step still needs the band state in
// input_flags.
void digi_input_end(DocContext* doc)
{
    if (!doc || !S()) return;
    digi_input_finish_open(doc);
    S()->input_flags = 0;
    if (doc->tool == DIGI_TOOL_INPUT) doc_push_tool(doc, DIGI_TOOL_SELECT);
    if (doc->interaction == IA_POINT_INPUT) doc->interaction = IA_NONE;
    S()->input_history.clear();
    reset_history();
    undo_menu_texts(doc);
}

// Suspends the input: the band is erased, but the loop and its undo entry stay open for
// digi_input_resume. Does nothing if the tool is inactive or already suspended.
void digi_hide_input_line(DocContext* doc)
{
    if (!doc || !S() || (S()->input_flags & 0x4) || !(S()->input_flags & 0x2)) return;
    if (S()->input_loop >= 0) {
        PathPoint* pts = nullptr;
        const int idx = lock(&pts);
        if (idx >= 0 && pts) erase_band(doc, pts);
        digi_release_loop(S()->object, idx, 0);
    }
    S()->input_flags |= 0x4;
    doc->interaction = IA_NONE;
}

void digi_input_resume(DocContext* doc)
{
    if (!doc || !S() || !(S()->input_flags & 0x4)) return;
    // The band is off the screen after the suspension, so the next move must draw it without
    // erasing first.
    if (S()->input_loop >= 0) S()->input_flags |= 0x1;
    S()->input_flags &= ~0x4;
    doc->interaction = IA_POINT_INPUT;
    if (doc->tool != DIGI_TOOL_INPUT) doc_push_tool(doc, DIGI_TOOL_INPUT);
}
