// The corner and run reduction sub-tools of the point editor's tool 11.
#include "pointedit/digicorner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "geometry/polycross.h"
#include "pointedit/digi.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"
#include "document/statusface.h"
#include "document/doccontext.h"

namespace {

// Two sub-tools that simplify a loop: one replaces the stretch between two entries by a single
// corner point, the other drops the unselected points between the first and last selected run.
// Their active bits live in the editor's tool11_flags, while handles and preview are kept in the
// static corner and run states. Presses and drags only change these states, the selection and the
// screen; the loop itself changes in the two apply functions, which work on a copy and write it
// back through store_loop within an undo bracket. Bands and previews are erased by drawing them a
// second time, so every draw must be paired with an identical one before its data changes.
constexpr int HANDLE_PIXELS = 12;
constexpr double DEGREES = 57.2957795131;
constexpr double PI = 3.14159265358979;
constexpr COLOR BAND_COLOUR = 255;
constexpr int CORNER_MARK = 0;

DigiCornerState corner{false, -1, -1, 0, 0, {}, {}, {}};
// (corner.active mirrors the editor's flag for the state's readers.)
// The run tool: active, the loop whose points are picked, and whether its
// preview is on the screen (with the points it shows).
struct RunState {
    int loop = -1;
    // Kept because erasing needs exactly the points that were drawn, even after the selection has
    // changed.
    std::vector<PathPoint> shown;
} run;

DigiState* S()
{
    return digi_state();
}

// The active states live in the editor's tool 11 flags, cleared on entry:
// 1 the corner tool, 2 the run tool.
constexpr int16_t CORNER_ACTIVE = 1, RUN_ACTIVE = 2;
bool is_active(int16_t bit)
{
    // Without an editor state both tools count as inactive, which lets callers skip a separate
    // null test.
    return S() && (S()->tool11_flags & bit);
}
void set_active(int16_t bit, bool on)
{
    if (!S()) return;
    S()->tool11_flags = int16_t(on ? (S()->tool11_flags | bit) : (S()->tool11_flags & ~bit));
}

WINDOW win_of(DocContext* doc)
{
    return static_cast<WINDOW>(doc->window);
}

bool filler(const PathPoint& p)
{
    return p.code == PT_SPLINE_FILL;
}

PNT screen_of(DocContext* doc, double x, double y)
{
    PathPoint p{PT_LINE, x, y};
    PNT s{};
    digi_to_screen(doc, &p, &s, 1, 0, 0);
    return s;
}

// The loop's entries, copied.
std::vector<PathPoint> entries(int loop)
{
    std::vector<PathPoint> out;
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(S()->object, loop, &pts);
    if (pts) out.assign(pts, pts + S()->table.loops[loop].count);
    // The copy lets callers edit and use the entries after the lock is gone. A loop that can't be
    // locked gives an empty vector.
    digi_release_loop(S()->object, idx, 0);
    return out;
}

// Writes real points into the loop with their fillers inserted and
// computed, its bounds recomputed; released as changed.
void store_loop(DocContext* doc, int loop, std::vector<PathPoint> pts)
{
    // Old fillers go first, since new ones are inserted below for the changed points. This is also
    // how callers delete a point: they recode it as PT_SPLINE_FILL and it vanishes here.
    pts.erase(std::remove_if(pts.begin(), pts.end(), filler), pts.end());
    PathPoint* buf = nullptr;
    int idx = dc_lockLoop(S()->object, loop, &buf);
    if (idx < 0 || !buf) return;
    if (digi_reserve_points(S()->object, idx, int(pts.size()) + DIGI_LOAD_SPARE, &buf) >= 0 && buf) {
        std::copy(pts.begin(), pts.end(), buf);
        S()->table.loops[loop].count = uint32_t(pts.size());
        // Buffer and lock index are passed by address and may change here, so the release at the
        // end uses idx and not a saved copy.
        digi_insert_fillers(S()->object, &buf, loop, &idx);
        digi_fill_curves(buf, int(S()->table.loops[loop].count));
        digi_loop_bounds(doc, buf, loop);
    }
    digi_release_loop(S()->object, idx, DCE_CHANGED);
}

void draw_line(DocContext* doc, PNT a, PNT b)
{
    const PNT line[2] = {a, b};
    digi_draw_loop(win_of(doc), line, 2, BAND_COLOUR, nullptr);
}

// The nearest entry to the pointer among first..last (window pixels).
int nearest(DocContext* doc, const std::vector<PathPoint>& pts, int first, int last)
{
    const PNT at = screen_of(doc, doc->pointer.x, doc->pointer.y);
    int best = -1;
    long best_d = 0;
    // Fillers are candidates too, so a handle can rest in the middle of a curve. An empty range
    // gives -1, which callers must test.
    for (int k = std::max(first, 0); k <= last && k < int(pts.size()); ++k) {
        const PNT s = screen_of(doc, pts[k].x, pts[k].y);
        // Squared distances suffice for comparing. With the pointer at (100, 100), an entry at
        // (103, 104) scores 25 and beats one at (106, 100) with 36; on a tie the earlier entry
        // stays.
        const long d = long(s.h - at.h) * (s.h - at.h) + long(s.v - at.v) * (s.v - at.v);
        if (best < 0 || d < best_d) best = k, best_d = d;
    }
    return best;
}

}  // namespace

const DigiCornerState& digi_corner_state()
{
    // The flag in the editor state is the authority; this mirror is refreshed only here, so
    // readers should come through this function.
    corner.active = is_active(CORNER_ACTIVE);
    return corner;
}

// ---------------------------------------------------------------- corner tool

int digi_corner_intersect(DocContext* doc)
{
    const std::vector<PathPoint> pts = entries(corner.loop);
    const int n = int(pts.size());
    // Each line needs a neighbour: the entry after the start and the one before the end. Without
    // them there is no direction to extend.
    if (corner.start < 0 || corner.end >= n || corner.start + 1 >= n || corner.end < 1) return 0;
    PathPoint a = pts[corner.start], b = pts[corner.start + 1], c = pts[corner.end], d = pts[corner.end - 1];
    // With Control held, each line is turned to the nearer axis through its handle. From (0, 0) to
    // (1, 10) the x difference is smaller, so b.x becomes 0 and the line vertical; equal
    // differences give a horizontal one.
    if (doc && doc->control_down) {
        if (std::fabs(a.x - b.x) < std::fabs(a.y - b.y))
            b.x = a.x;
        else
            b.y = a.y;
        if (std::fabs(c.x - d.x) < std::fabs(c.y - d.y))
            d.x = c.x;
        else
            d.y = c.y;
    }
    PathPoint out{};
    // On any other result the previous corner stays untouched, which the drag relies on when it
    // ignores the return value.
    if (poly_segment_cross(a, b, c, d, &out) != 2) return 0;
    // DPoint is filled with y before x, unlike PathPoint; swapping the two would mirror the
    // corner.
    corner.corner = DPoint{out.y, out.x};
    return 1;
}

int digi_corner_init(DocContext* doc, int loop, int point)
{
    corner.loop = loop;
    const std::vector<PathPoint> pts = entries(loop);
    const int n = int(pts.size());
    if (point < 0 || point >= n) return 0;
    int seen = 0, start = 0, end = n - 1;
    // Walks back to the third real point, counting the picked one if it is real itself; fillers
    // are skipped. With ten real points and point 5 picked, the start becomes 3 and the end 7.
    // Where fewer than three exist, the loop's first or last entry stays.
    for (int k = point; k >= 0; --k)
        if (!filler(pts[k]) && ++seen == 3) {
            start = k;
            break;
        }
    seen = 0;
    for (int k = point; k < n; ++k)
        if (!filler(pts[k]) && ++seen == 3) {
            end = k;
            break;
        }
    corner.start = start, corner.end = end;
    corner.start_point = pts[start], corner.end_point = pts[end];
    return digi_corner_intersect(doc);
}

void digi_corner_draw(DocContext* doc)
{
    if (!doc || !doc->window || corner.loop < 0) return;
    const PNT s = screen_of(doc, corner.start_point.x, corner.start_point.y);
    const PNT e = screen_of(doc, corner.end_point.x, corner.end_point.y);
    const PNT c = screen_of(doc, corner.corner.x, corner.corner.y);
    if (!filler(corner.start_point)) togglePoint(doc, corner.start_point.code & ~PTF_SELECTED, s);
    if (!filler(corner.end_point)) togglePoint(doc, corner.end_point.code & ~PTF_SELECTED, e);
    digi_draw_tool_mark(doc, CORNER_MARK, c, 1);
    draw_line(doc, s, c);
    draw_line(doc, c, e);
    auto angle = [&](const PathPoint& p) {
        double a = std::atan2(p.y - corner.corner.y, p.x - corner.corner.x);
        // Folds -180 degrees onto +180, so that one direction has one value.
        if (a <= -PI) a += 2 * PI;
        return a;
    };
    double diff = std::fabs(angle(corner.start_point) - angle(corner.end_point));
    // Takes the smaller of the two angles between the arms: directions of 170 and -170 degrees
    // differ by 340, which becomes 20.
    if (diff > PI) diff = 2 * PI - diff;
    doc->measure[3] = diff * DEGREES;
}

int digi_corner_press(DocContext* doc)
{
    if (!doc || !S()) return 1;
    if (is_active(CORNER_ACTIVE)) {
        const PNT at = screen_of(doc, doc->pointer.x, doc->pointer.y);
        const DPoint where[3] = {
            {corner.start_point.y, corner.start_point.x}, corner.corner, {corner.end_point.y, corner.end_point.x}};
        // Handles are tried in the order start, corner, end, so the first one wins where they
        // overlap. The catch area is a square reaching 12 pixels to each side.
        for (int h = 0; h < 3; ++h) {
            const PNT s = screen_of(doc, where[h].x, where[h].y);
            if (std::abs(s.h - at.h) <= HANDLE_PIXELS && std::abs(s.v - at.v) <= HANDLE_PIXELS) {
                corner.grabbed = h;
                doc->interaction = DIGI_IA_CORNER_HANDLE;
                return 1;
            }
        }
        // A press away from the handles abandons the corner: drawing again erases the band, and
        // the loop stays as it was.
        digi_corner_draw(doc);
        set_active(CORNER_ACTIVE, false);
        return 1;
    }
    const int loop = digi_hit_segment(doc);
    if (loop < 0) return 1;
    digi_select_all(doc, 0);
    digi_select_loop(doc, loop, 0, 1);
    // The tool becomes active only if the two lines give a corner; otherwise the loop is merely
    // left selected.
    if (digi_corner_init(doc, loop, S()->hit_point)) {
        set_active(CORNER_ACTIVE, true);
        digi_corner_draw(doc);
    }
    return 1;
}

int digi_corner_drag(DocContext* doc)
{
    if (!doc || !S() || !is_active(CORNER_ACTIVE) || doc->interaction != DIGI_IA_CORNER_HANDLE) return 1;
    // Erases the band with the old handles; this must happen before any of them moves.
    digi_corner_draw(doc);
    const std::vector<PathPoint> pts = entries(corner.loop);
    const int n = int(pts.size());
    if (corner.grabbed == 1) {
        // The corner follows the pointer freely. It is kept until a start or end handle reaches
        // another entry and the recomputed lines cross.
        corner.corner = doc->pointer;
    } else if (corner.grabbed == 0) {
        // Stopping at end - 2 leaves at least one entry between the handles. With start 3 and end
        // 7 the start can reach entry 5 at most, and the end can come down to 5.
        const int k = nearest(doc, pts, 0, corner.end - 2);
        if (k >= 0 && k != corner.start) {
            corner.start = k, corner.start_point = pts[k];
            digi_corner_intersect(doc);
        }
    } else if (corner.grabbed == 2) {
        const int k = nearest(doc, pts, corner.start + 2, n - 1);
        if (k >= 0 && k != corner.end) {
            corner.end = k, corner.end_point = pts[k];
            digi_corner_intersect(doc);
        }
    }
    digi_corner_draw(doc);
    return 1;
}

int digi_corner_release(DocContext* doc)
{
    // Only the drag ends here; the band stays visible and the tool active for further drags or
    // Return.
    if (doc && doc->interaction == DIGI_IA_CORNER_HANDLE) doc->interaction = IA_NONE;
    return 1;
}

int digi_corner_key(DocContext* doc, int ch)
{
    if (ch == 13) digi_corner_apply(doc);
    return 1;
}

int digi_corner_apply(DocContext* doc)
{
    if (!doc || !S() || !is_active(CORNER_ACTIVE) || corner.loop < 0) return 0;
    const int loop = corner.loop;
    digi_undo_loop_begin(doc, loop, 0, DIGI_UNDO_CORNER);
    digi_corner_draw(doc);
    // Takes the old outline off the screen while the loop still has its old points; the matching
    // call after store_loop draws the new one.
    digi_xor_loops(doc, loop, 1, 1);
    std::vector<PathPoint> pts = entries(loop);
    const int n = int(pts.size());
    const int s = std::clamp(corner.start, 0, n - 1), e = std::clamp(corner.end, s, n - 1);
    // A handle on a filler: the fillers from the real point before it up
    // to it (after it up to the next real point) become curve points.
    if (filler(pts[s]))
        for (int k = s; k >= 0 && filler(pts[k]); --k) pts[k].code = PT_SPLINE;
    // Without the recoding, store_loop would strip the entry under the handle as a filler and the
    // cut would no longer end where the handle stands.
    if (filler(pts[e]))
        for (int k = e; k < n && filler(pts[k]); ++k) pts[k].code = PT_SPLINE;
    std::vector<PathPoint> out(pts.begin(), pts.begin() + s + 1);
    // A start at entry 0 keeps its code, because it opens the loop; any other becomes a line point
    // with only its PTF_KEPT bits preserved.
    if (s > 0) out.back().code = PT_LINE | (out.back().code & PTF_KEPT);
    out.push_back(PathPoint{PT_LINE, corner.corner.x, corner.corner.y});
    out.insert(out.end(), pts.begin() + e, pts.end());
    // The entries 0 to s fill s + 1 places and the corner one more, so the former entry e lands at
    // s + 2. With ten entries, s = 3 and e = 7, the result has 4 + 1 + 3 = 8 entries and the end
    // point is at 5.
    PathPoint& end_point = out[size_t(s) + 2];
    end_point.code = PT_LINE | (end_point.code & PTF_KEPT);
    store_loop(doc, loop, out);
    digi_xor_loops(doc, loop, 1, 1);
    DRect area = digi_empty_bounds();
    // The bounds are those store_loop has just recomputed, so this must follow it.
    digi_add_loop_bounds(&area, loop);
    doc_set_modified(doc, 1);
    digi_invalidate(doc, &area, 1);
    digi_undo_loop_end(doc, loop);
    set_active(CORNER_ACTIVE, false);
    return 1;
}

// ---------------------------------------------------------------- run tool

namespace {

// The section the reduction would leave, or empty when there is none:
// the selection must lie in one loop with its first and last run apart.
std::vector<PathPoint> reduced_section(DocContext* doc, int* loop_out, int* from, int* to)
{
    std::vector<PathPoint> out;
    if (S()->groups) digi_groups_free();
    digi_groups_build(doc);
    const int g = S()->group_count;
    // Equal start and end would mean a single selected point, with nothing between to remove.
    if (g > 0 && S()->groups[0].loop == S()->groups[g - 1].loop && S()->groups[0].start != S()->groups[g - 1].end) {
        const int loop = S()->groups[0].loop, start = S()->groups[0].start, end = S()->groups[g - 1].end;
        const std::vector<PathPoint> pts = entries(loop);
        int a = 0, b = int(pts.size()) - 1;
        // Widens the section beyond the selection, so that the preview can show how the reduced
        // part joins its surroundings.
        digi_run_limits(pts.data(), start, end, int(pts.size()), &a, &b);
        for (int k = a; k <= b; ++k) {
            if (filler(pts[k])) continue;
            // Between start and end only selected points survive; outside, each real point does.
            // With 4, 5, 9 and 10 selected, points 6 to 8 drop out and 9 follows 5.
            if ((pts[k].code & PTF_SELECTED) || k < start || k > end) out.push_back(pts[k]);
        }
        // The outputs are written only when a section was found, so callers must preset them.
        if (loop_out) *loop_out = loop;
        if (from) *from = start;
        if (to) *to = end;
    }
    digi_groups_free();
    return out;
}

void draw_shown(DocContext* doc)
{
    if (run.shown.size() < 2 || !doc->window) return;
    // With a null target the converted points are read from digi_screen() right afterwards.
    if (!digi_to_screen(doc, run.shown.data(), nullptr, int(run.shown.size()), 0, 1)) return;
    digi_draw_loop(win_of(doc), digi_screen(), int(run.shown.size()), BAND_COLOUR, nullptr);
}

void erase_preview(DocContext* doc)
{
    draw_shown(doc);
    // Clearing keeps a later redraw or erase from drawing the removed preview again.
    run.shown.clear();
}

}  // namespace

void digi_run_preview(DocContext* doc)
{
    if (!doc || !S()) return;
    erase_preview(doc);
    std::vector<PathPoint> section = reduced_section(doc, nullptr, nullptr, nullptr);
    if (section.size() < 2) return;
    PathPoint* buf = nullptr;
    // Each point takes at most four entries, three fillers and itself, so this size can't be
    // exceeded.
    digi_scratch_buffer(S()->object, int(section.size()) * 4 + 8, &buf);
    if (buf) {
        // The section is drawn as a path of its own, so its ends need start and end codes whatever
        // they are in the loop.
        section.front().code = PT_MOVE;
        section.back().code = PT_LINE;
        int n = 0;
        for (size_t i = 0; i < section.size(); ++i) {
            // A piece counts as curved if either of its ends is a curve point. The fillers only
            // hold places at the target point until digi_fill_curves computes them.
            if (i > 0 && (digi_is_curve(section[i].code) || digi_is_curve(section[i - 1].code)))
                for (int k = 0; k < 3; ++k) buf[n++] = PathPoint{PT_SPLINE_FILL, section[i].x, section[i].y};
            buf[n++] = PathPoint{section[i].code & 0xF, section[i].x, section[i].y};
        }
        digi_fill_curves(buf, n);
        // Copied out before the scratch buffer is freed, since the erase needs the points later.
        run.shown.assign(buf, buf + n);
        digi_scratch_free(S()->object);
    }
    draw_shown(doc);
}

int digi_run_press(DocContext* doc)
{
    if (!doc || !S()) return 1;
    if (!is_active(RUN_ACTIVE)) run.loop = -1;
    erase_preview(doc);
    const int loop = digi_hit_segment(doc);
    if (loop >= 0) {
        // A reduction works within one loop, so picking in another one starts a new selection.
        if (is_active(RUN_ACTIVE) && loop != run.loop) digi_select_all(doc, 0);
        digi_pick(doc);
        set_active(RUN_ACTIVE, true);
        run.loop = loop;
    } else if (!doc->shift_down) {
        digi_select_all(doc, 0);
        set_active(RUN_ACTIVE, false);
    }
    return 1;
}

int digi_run_move(DocContext*)
{
    return 1;
}

int digi_run_release(DocContext* doc)
{
    // Built at the release, when the press has already updated the selection.
    if (doc && is_active(RUN_ACTIVE)) digi_run_preview(doc);
    return 1;
}

int digi_run_key(DocContext* doc, int ch)
{
    if (ch == 13) digi_run_apply(doc);
    return 1;
}

int digi_run_apply(DocContext* doc)
{
    if (!doc || !S() || !is_active(RUN_ACTIVE)) return 0;
    erase_preview(doc);
    // Cleared before the section is tested, so Return ends the tool even when there is nothing to
    // reduce.
    set_active(RUN_ACTIVE, false);
    int loop = -1, start = 0, end = 0;
    if (reduced_section(doc, &loop, &start, &end).size() < 2 || loop < 0) return 0;
    digi_undo_loop_begin(doc, loop, 0, DIGI_UNDO_SMOOTH);
    digi_xor_loops(doc, loop, 1, 1);
    std::vector<PathPoint> pts = entries(loop);
    // Marks the unselected points in the range as fillers, which store_loop then strips; the
    // selected ones keep their codes.
    for (int k = start; k <= end && k < int(pts.size()); ++k)
        if (!filler(pts[k]) && !(pts[k].code & PTF_SELECTED)) pts[k].code = PT_SPLINE_FILL;
    store_loop(doc, loop, pts);
    // A filled view needs its area repainted, whereas an outline view only needs the new outline
    // drawn and selected again.
    if (doc->view_flags & VIEW_FILLED) {
        DRect area = digi_empty_bounds();
        digi_add_loop_bounds(&area, loop);
        digi_invalidate(doc, &area, 1);
    } else {
        digi_xor_loops(doc, loop, 1, 1);
        digi_select_loop(doc, loop, 0, 1);
    }
    doc_set_modified(doc, 1);
    digi_undo_loop_end(doc, loop);
    return 1;
}

void digi_corner_tool_end(DocContext* doc)
{
    if (!doc) return;
    // The band has to be erased while the flag is still set, as the flag is what tells that it is
    // on the screen.
    if (is_active(CORNER_ACTIVE)) digi_corner_draw(doc);
    set_active(CORNER_ACTIVE, false);
    erase_preview(doc);
    set_active(RUN_ACTIVE, false);
}

void digi_corner_tool_redraw(DocContext* doc)
{
    if (!doc) return;
    // Draws without erasing first, so it fits only after the window contents were repainted; over
    // a visible band it would remove it.
    if (is_active(CORNER_ACTIVE)) digi_corner_draw(doc);
    draw_shown(doc);
}
