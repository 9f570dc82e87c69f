// Splitting, joining and closing loops of the point editor and moving a
// loop's start point.
#include "pointedit/digijoin.h"

#include <cmath>
#include <vector>

#include "document/doccontext.h"
#include "document/statusface.h"
#include "document/undo.h"
#include "document/waitcursor.h"
#include "platform/toolkit/xvt.h"
#include "pointedit/digi.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidir.h"
#include "pointedit/digidraw.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "pointedit/digiundo.h"

namespace {

using Points = std::vector<PathPoint>;

// The editor's one state record. The helpers below read S()->object untested, so each command
// first makes sure that table() is not null.
DigiState* S()
{
    return digi_state();
}

// Null without an editor state or a current object. The commands use this as their single test for
// both.
DigiLoopTable* table()
{
    return S() && S()->object ? digi_table(S()->object) : nullptr;
}

// The loop's entries, fillers included.
Points entries_of(int loop)
{
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(S()->object, loop, &pts);
    // A copy is handed out, so the loop can be released unchanged here and rewritten later while
    // the caller still works from the old entries.
    Points out;
    if (idx >= 0 && pts) out.assign(pts, pts + table()->loops[loop].count);
    digi_release_loop(S()->object, idx, 0);
    return out;
}

// Drops the fillers. Positions in the result differ from positions in the loop: the hit point and
// a run's start index the full entries, so they must not be used on this list.
Points real_of(const Points& p)
{
    Points out;
    for (const PathPoint& q : p)
        if (q.code != PT_SPLINE_FILL) out.push_back(q);
    return out;
}

// Puts the real points into the loop (fillers made anew, curves and
// bounds computed), released as changed; false without room.
bool set_points(DocContext* doc, int loop, const Points& real)
{
    PathPoint* pts = nullptr;
    int idx = dc_lockLoop(S()->object, loop, &pts);
    // Room for four entries per real point plus the reserve, because digi_insert_fillers lengthens
    // the loop after the copy. With 10 points that is 40 entries and the spare.
    if (idx < 0 || !pts || digi_reserve_points(S()->object, idx, int(real.size()) * 4 + DIGI_LOAD_SPARE, &pts) < 0 ||
        !pts) {
        digi_release_loop(S()->object, idx, 0);
        return false;
    }
    std::copy(real.begin(), real.end(), pts);
    table()->loops[loop].count = uint32_t(real.size());
    // Buffer and index go in by address and the count may change, so the lines below use pts, idx
    // and the table's count afresh rather than real.size().
    digi_insert_fillers(S()->object, &pts, loop, &idx);
    digi_fill_curves(pts, int(table()->loops[loop].count));
    digi_loop_bounds(doc, pts, loop);
    digi_release_loop(S()->object, idx, DCE_CHANGED);
    return true;
}

// Works in pairs, since drawing by exclusive-or a second time erases the first. Call it before the
// points change and again after; the refused split below also calls it twice to leave the screen
// as it was.
void redraw(DocContext* doc, int loop)
{
    digi_xor_loops(doc, loop, (table()->loops[loop].flags & DLF_SELECTED) ? 1 : 0, 1);
}

PathPoint at(int32_t code, double x, double y)
{
    return PathPoint{code, x, y};
}

// Tells whether the segment between two entries is a curve: fillers stand only inside curves. Both
// end entries are left out of the search.
bool has_filler(const Points& p, int from, int to)
{
    for (int i = from + 1; i < to; ++i)
        if (p[size_t(i)].code == PT_SPLINE_FILL) return true;
    return false;
}

// The two pieces of a split of the entries at point p.
struct Pieces {
    Points first, second;
};

Pieces cut(const Points& p, int hit, bool on_point, DPoint foot)
{
    const int n = int(p.size());
    const PathPoint s = on_point ? p[size_t(hit)] : at(PT_LINE, foot.x, foot.y);
    // e becomes the last real entry before the cut and q the first one after it. On a point the
    // point itself belongs to neither side, so the search starts one entry earlier.
    int e = on_point ? hit - 1 : hit;
    while (e > 0 && p[size_t(e)].code == PT_SPLINE_FILL) --e;
    int q = hit + 1;
    while (q < n && p[size_t(q)].code == PT_SPLINE_FILL) ++q;
    Pieces r;
    for (int i = 0; i <= e; ++i)
        if (p[size_t(i)].code != PT_SPLINE_FILL) r.first.push_back(p[size_t(i)]);
    // A cut curve keeps a curve point on either side of the cut.
    const bool cut_before = on_point ? has_filler(p, e, hit) : has_filler(p, hit, q);
    if (cut_before) {
        // The filler next to the cut becomes a real curve point, so the shortened curve still has
        // a point to bend towards. For a hit on the segment after entry 1 in the example above,
        // that is filler 2 here and filler 3 for the second piece.
        const PathPoint& f = p[size_t(on_point ? hit - 1 : hit + 1)];
        r.first.push_back(at(PT_SPLINE, f.x, f.y));
    }
    // The cut position is stored twice, as the end of one piece and the start of the other, and
    // both copies keep the point's PTF_KEPT bits.
    r.first.push_back(at(PT_LINE | (s.code & PTF_KEPT), s.x, s.y));
    r.second.push_back(at(PT_MOVE | (s.code & PTF_KEPT), s.x, s.y));
    if (q < n && has_filler(p, hit, q)) {
        const PathPoint& f = p[size_t(on_point ? hit + 1 : q - 1)];
        r.second.push_back(at(PT_SPLINE, f.x, f.y));
    }
    for (int i = q; i < n; ++i)
        if (p[size_t(i)].code != PT_SPLINE_FILL) r.second.push_back(p[size_t(i)]);
    return r;
}

// The last entry has no segment after it, and a cut on entry 0 would leave a first piece of one
// point. With 5 entries, hits 0 to 3 pass, but 0 only when the hit lies beside the point.
bool split_refused(int loop, int point, bool on_point)
{
    DigiLoopTable* t = table();
    if (!t || loop < 0 || loop >= int(t->count)) return true;
    const int n = int(t->loops[loop].count);
    return point < 0 || point >= n - 1 || (on_point && point == 0);
}

// One end of a loop: its index and whether it is the loop's first point.
struct End {
    int loop;
    bool first;
    DPoint where;
};

// The loop must have at least one real point, as front and back are read without a test.
End end_of(int loop, bool first)
{
    const Points p = real_of(entries_of(loop));
    const PathPoint& q = first ? p.front() : p.back();
    DPoint w{};
    w.x = q.x;
    w.y = q.y;
    return End{loop, first, w};
}

// A run covering a whole loop gives both ends, the first point's end before the last one's;
// find_pair keeps the earlier of equal candidates.
std::vector<End> ends_of_run(const DigiGroup& r)
{
    std::vector<End> out;
    if (r.flags & DGF_FIRST) out.push_back(end_of(r.loop, true));
    if (r.flags & DGF_LAST) out.push_back(end_of(r.loop, false));
    return out;
}

// Compares each axis by itself, so the catch area is a square: with a tolerance of 2, an offset of
// (2, 2) still counts although the ends are about 2.83 apart.
bool within(const End& a, const End& b, double tol)
{
    return std::fabs(a.where.x - b.where.x) <= tol && std::fabs(a.where.y - b.where.y) <= tol;
}

// Turns the pixel distance into drawing units, so the catch area looks the same at each zoom: at 4
// pixels per unit, 8 pixels are 2 units. A scale of zero or less counts as 1.
double tolerance(DocContext* doc)
{
    const double scale = doc->view.scale_x > 0 ? doc->view.scale_x : 1.0;
    return DIGI_JOIN_PIXELS / scale;
}

// The pair of ends to join; false when there is none.
bool find_pair(DocContext* doc, End* a, End* b, bool* coincide)
{
    const double tol = tolerance(doc);
    DigiLoopTable* t = table();
    if (S()->group_count < 1 || S()->group_count > 2) return false;
    const DigiGroup& r0 = S()->groups[0];
    if (!(r0.flags & (DGF_FIRST | DGF_LAST)) || r0.loop < 0) return false;
    // With one run, the other end must lie within the tolerance. The search stops at the first
    // match in loop order, trying a loop's first point before its last, not at the closest one.
    if (S()->group_count == 1) {
        for (const End& mine : ends_of_run(r0))
            for (int k = 0; k < int(t->count); ++k) {
                if (k == r0.loop || !(t->loops[k].flags & DLF_SELECTED)) continue;
                for (bool first : {true, false}) {
                    const End other = end_of(k, first);
                    if (!within(mine, other, tol)) continue;
                    *a = mine;
                    *b = other;
                    *coincide = true;
                    return true;
                }
            }
        return false;
    }
    // With two runs the ends may be any distance apart; the closest pair wins, and coincide only
    // decides whether a connecting line is needed. Both runs must be on different loops, because
    // closing a loop is digi_close_loop's work.
    const DigiGroup& r1 = S()->groups[1];
    if (!(r1.flags & (DGF_FIRST | DGF_LAST)) || r1.loop == r0.loop || r1.loop < 0) return false;
    double best = -1;
    for (const End& x : ends_of_run(r0))
        for (const End& y : ends_of_run(r1)) {
            const double d = std::hypot(x.where.x - y.where.x, x.where.y - y.where.y);
            if (best >= 0 && d >= best) continue;
            best = d;
            *a = x;
            *b = y;
        }
    *coincide = within(*a, *b, tol);
    return best >= 0;
}

// The joined points: a's loop ending at its joining end, then b's from
// its joining end on.
Points joined(const End& a, const End& b, bool coincide)
{
    Points pa = real_of(entries_of(a.loop)), pb = real_of(entries_of(b.loop));
    // After the reversals a's list ends at its joining end and b's begins there, so all four
    // combinations of ends come down to appending.
    if (a.first) digi_reverse_points(pa.data(), int(pa.size()));
    if (!b.first) digi_reverse_points(pb.data(), int(pb.size()));
    if (coincide) {
        // Coinciding ends become one point: lists of 4 and 3 points give 6. Otherwise b's starting
        // move turns into a line that bridges the gap, and all 7 stay.
        pa.insert(pa.end(), pb.begin() + 1, pb.end());
    } else {
        pb[0].code = PT_LINE;
        pa.insert(pa.end(), pb.begin(), pb.end());
    }
    return pa;
}

void refuse()
{
    xvt_scr_beep();
}

}  // namespace

int digi_split_loop(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return 0;
    const int loop = S()->hit_loop, point = S()->hit_point;
    const bool on_point = S()->hit_on_point != 0;
    if (split_refused(loop, point, on_point)) return 0;
    DocWaitCursor wait(doc);
    // The hit was copied into locals above, so clearing the selection cannot disturb where the cut
    // is made.
    digi_clear_point_selection(doc, 1);
    redraw(doc, loop);
    // Both pieces are worked out before the table or the loop is touched, so a failed insertion
    // leaves the loop whole and needs only the second redraw.
    const Pieces parts = cut(entries_of(loop), point, on_point, S()->hit_foot);
    PathPoint* buf = nullptr;
    // The new loop goes directly behind the old one, which keeps the index of the old loop valid.
    const int idx = digi_insert_loop(S()->object, int(parts.second.size()) * 4 + DIGI_LOAD_SPARE, loop + 1, &buf);
    if (idx < 0 || !buf) {
        redraw(doc, loop);
        return 0;
    }
    digi_release_loop(S()->object, idx, 0);
    set_points(doc, loop + 1, parts.second);
    set_points(doc, loop, parts.first);
    for (int k : {loop, loop + 1}) {
        // The flag is set before the redraw, because redraw takes the drawing style from it.
        t->loops[k].flags |= DLF_SELECTED;
        redraw(doc, k);
    }
    digi_flush_loops();
    DRect area = digi_empty_bounds();
    digi_add_loop_bounds(&area, loop);
    digi_add_loop_bounds(&area, loop + 1);
    digi_invalidate(doc, &area, 1);
    // These indices refer to the loops as they were before the split, so they are dropped.
    S()->cur_loop = S()->cur_point = S()->anchor_loop = S()->anchor_point = -1;
    return 1;
}

int digi_split_cmd(DocContext* doc)
{
    if (!doc || !table()) return 1;
    // Tested before the undo entry is opened, so a refused press leaves neither an entry nor a
    // modified document. The result is 1 either way.
    if (split_refused(S()->hit_loop, S()->hit_point, S()->hit_on_point != 0)) return 1;
    digi_undo_table_begin(doc, DIGI_UNDO_SPLIT);
    digi_split_loop(doc);
    digi_undo_table_end(doc);
    doc_set_modified(doc, 1);
    return 1;
}

int digi_join_loops(DocContext* doc, int record)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return 0;
    // Runs that already exist belong to the caller's selection and are used as they are; runs made
    // here are freed again at the end, also after a refusal.
    const bool built_here = S()->groups == nullptr;
    if (built_here) digi_groups_build(doc);
    End a{}, b{};
    bool coincide = false;
    // The size limit is tested on the entries with fillers and before undo starts, so a refusal
    // changes nothing.
    bool ok = find_pair(doc, &a, &b, &coincide) &&
              t->loops[a.loop].count + t->loops[b.loop].count + DIGI_LOAD_SPARE <= uint32_t(DIGI_JOIN_MAX);
    if (ok) {
        if (record) digi_undo_table_begin(doc, DIGI_UNDO_JOIN);
        // The area is taken from both old loops now, since b's bounds are gone once it is deleted.
        DRect area = digi_empty_bounds();
        digi_add_loop_bounds(&area, a.loop);
        digi_add_loop_bounds(&area, b.loop);
        redraw(doc, a.loop);
        redraw(doc, b.loop);
        ok = set_points(doc, a.loop, joined(a, b, coincide));
        digi_delete_loop(S()->object, b.loop);
        // Deleting b moves the loops behind it down by one: with a at 5 and b at 2, the joined
        // loop ends up at 4.
        const int kept = b.loop < a.loop ? a.loop - 1 : a.loop;
        redraw(doc, kept);
        // The runs hold loop and point indices from before the join and must not outlive it.
        digi_groups_free();
        digi_clear_point_selection(doc, 1);
        digi_flush_loops();
        digi_invalidate(doc, &area, 1);
        S()->cur_loop = S()->cur_point = S()->anchor_loop = S()->anchor_point = -1;
        if (record) digi_undo_table_end(doc);
    }
    if (built_here) digi_groups_free();
    return ok ? 1 : 0;
}

void digi_join_cmd(DocContext* doc)
{
    if (!doc || !table()) return;
    if (digi_join_loops(doc, 1))
        doc_set_modified(doc, 1);
    else
        refuse();
}

void digi_close_loop(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return;
    // Runs are rebuilt from the present selection, so that a list left over from earlier cannot
    // decide which point moves.
    digi_groups_free();
    digi_groups_build(doc);
    const DigiGroup* r = S()->group_count == 1 ? &S()->groups[0] : nullptr;
    // Needs exactly one selected point, at either end of a loop with more than 3 points.
    const bool fits =
        r && (r->flags & (DGF_FIRST | DGF_LAST)) && r->loop >= 0 && t->loops[r->loop].points > 3 && r->start == r->end;
    if (!fits) {
        digi_groups_free();
        refuse();
        return;
    }
    const Points p = real_of(entries_of(r->loop));
    // The offset carries the last point onto the first; when the first is the selected one the
    // sign turns. With the first at (0, 0) and the last at (3, 1), the last moves by (-3, -1) or
    // the first by (3, 1).
    double dx = p.front().x - p.back().x, dy = p.front().y - p.back().y;
    if (r->flags & DGF_FIRST) {
        dx = -dx;
        dy = -dy;
    }
    // The entry is written with the offset and the state before the move, while the old positions
    // are still there.
    undo_push(doc, DIGI_UNDO_CLOSE_LOOP, digi_undo_restore_move);
    digi_undo_write_move(doc, 0, dx, dy, 0, 0);
    digi_undo_save_state(doc);
    const DPoint none{};
    if (doc->view_flags & VIEW_FILLED)
        digi_move_groups_filled(doc, dx, dy, 0, 0, none);
    else
        digi_move_groups(doc, dx, dy, 0, 0, none);
    digi_groups_free();
    doc_set_modified(doc, 1);
}

int digi_set_start_point(DocContext* doc, int record)
{
    if (!doc) return DIGI_ERR_ARG1;
    DigiLoopTable* t = table();
    if (!t) return DIGI_ERR_ARG2;
    digi_groups_free();
    digi_groups_build(doc);
    const DigiGroup* r = S()->group_count == 1 ? &S()->groups[0] : nullptr;
    // The point must lie inside the loop, since the end points already are its start.
    bool fits = r && !(r->flags & (DGF_FIRST | DGF_LAST)) && r->loop >= 0 && t->loops[r->loop].points >= 4 &&
                r->start == r->end;
    Points p;
    if (fits) {
        p = entries_of(r->loop);
        const Points real = real_of(p);
        // Only a closed loop can start elsewhere and stay one loop.
        const double tol = tolerance(doc);
        fits = std::fabs(real.front().x - real.back().x) <= tol && std::fabs(real.front().y - real.back().y) <= tol;
    }
    if (!fits) {
        digi_groups_free();
        refuse();
        return -25;
    }
    // Copied because the runs are freed before the loop index is used for the last time.
    const int loop = r->loop, k = r->start;
    if (record) digi_undo_loops_begin(doc, 1, DIGI_UNDO_START);
    // The real points from the selected one round to it again.
    Points rotated;
    for (int i = k; i < int(p.size()); ++i)
        if (p[size_t(i)].code != PT_SPLINE_FILL) rotated.push_back(p[size_t(i)]);
    // Begins at 1 because entry 0 and the closing point are the same place. For A B C D A with C
    // selected the result is C D A B C, again five points.
    for (int i = 1; i <= k; ++i)
        if (p[size_t(i)].code != PT_SPLINE_FILL) rotated.push_back(p[size_t(i)]);
    redraw(doc, loop);
    set_points(doc, loop, rotated);
    redraw(doc, loop);
    digi_flush_loops();
    digi_groups_free();
    if (record) digi_undo_loops_end(doc, 1);
    doc_set_modified(doc, 1);
    DRect area = digi_empty_bounds();
    digi_add_loop_bounds(&area, loop);
    digi_invalidate(doc, &area, 1);
    return 0;
}

void digi_start_point_cmd(DocContext* doc)
{
    digi_set_start_point(doc);
}

void digi_start_point(DocContext* doc)
{
    digi_set_start_point(doc);
}
