// Directions of the point editor's loops.
#include "pointedit/digidir.h"
#include "pointedit/digiguide.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/statusface.h"
#include "geometry/layer.h"
#include "geometry/layerops.h"
#include "geometry/pool.h"
#include "pointedit/digidraw.h"
#include "pointedit/digi.h"
#include "pointedit/digijoin.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "pointedit/digiundo.h"

namespace {

// Reverses, orients and mirrors whole loops of the editor's table. A change locks the loop,
// rewrites its points and releases it as changed, with its exclusive-or drawing toggled around the
// change; digi_flush_loops follows once the loops are done. Questions of orientation and nesting
// are put to copies without fillers made by digi_loop_copy, which carry the loop's table index to
// lead back to the original. The commands open an undo step before the change and close it
// afterwards, while digi_reverse_loops leaves that to its caller. The mirror functions take the
// axis from the editor's mirror line and the source from cur_loop.
constexpr int32_t KIND_BITS = 0x7;
// Bits that belong to the point itself and stay with it when kinds are exchanged between points.
constexpr int32_t KEPT_BITS = PTF_SELECTED | PTF_KERF_COLLISION;

DigiLoopTable* table()
{
    return digi_state() && digi_state()->object ? digi_table(digi_state()->object) : nullptr;
}

bool selected(const DigiLoop& l)
{
    return (l.flags & DLF_SELECTED) != 0;
}

// Reverses one loop of the table in place; its drawing follows.
void reverse_loop(DocContext* doc, int loop)
{
    // Toggled while the points still have their old order; the second call draws the loop with the
    // new one.
    digi_xor_loops(doc, loop, 1, 1);
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, loop, &pts);
    if (idx >= 0 && pts) digi_reverse_points(pts, int(table()->loops[loop].count));
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    digi_xor_loops(doc, loop, 1, 1);
}

}  // namespace

// The caller owns the pool and must free it or hand it on. Only the kinds are copied, without
// selection or other bits. A loop that can't be locked gives an empty pool, not null.
PointPool* digi_loop_copy(int loop)
{
    if (!table() || loop < 0 || loop >= int(table()->count)) return nullptr;
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, loop, &pts);
    const int n = idx >= 0 && pts ? int(table()->loops[loop].count) : 0;
    PointPool* pool = pool_new(n + 1);
    if (pool) {
        for (int i = 0; i < n; ++i)
            if (pts[i].code != PT_SPLINE_FILL) {
                PathPoint p{pt_kind(pts[i].code), pts[i].x, pts[i].y};
                pool_append_point(pool, &p);
            }
        pool_update_bbox(pool);
        // The table index travels in the user pointer; it stays valid only while no loop is
        // inserted before this one or removed.
        pool_set_user(pool, reinterpret_cast<void*>(intptr_t(loop)));
    }
    digi_release_loop(digi_state()->object, idx, 0);
    return pool;
}

namespace {

// The selected loops grouped by their layer, each group a layer of their
// own paths. false without memory (the layers made so far are in *out).
bool selected_layers(std::vector<PathLayer*>* out)
{
    // The caller must have checked that there is a table.
    DigiLoopTable* t = table();
    std::vector<std::pair<PathLayer*, PathLayer*>> by_layer;  // the loops' layer, the copy
    for (int i = 0; i < int(t->count); ++i) {
        if (!selected(t->loops[i])) continue;
        PathLayer* copy = nullptr;
        // Loops of different layers must not count as nested in one another, so each source layer
        // gets its own copy.
        for (auto& p : by_layer)
            if (p.first == t->loops[i].layer) copy = p.second;
        if (!copy) {
            copy = layr_new(4);
            if (!copy) return false;
            // Handed to the caller at once, so that it is freed even when a later step fails.
            out->push_back(copy);
            by_layer.emplace_back(t->loops[i].layer, copy);
        }
        PointPool* pool = digi_loop_copy(i);
        if (!pool) return false;
        layr_append_pool(copy, &pool);
    }
    return true;
}

void free_layers(std::vector<PathLayer*>& layers)
{
    for (PathLayer* l : layers) layr_free(l);
    layers.clear();
}

}  // namespace

void digi_toggle_loop_direction(DocContext* doc)
{
    // Flips an option of the whole application; the point order of the loops is not touched. It is
    // saved even without a document.
    if (app_options) app_options->global_flags ^= DIGI_OPT_DIRECTION;
    save_settings();
    if (doc && doc->window) xvt_dwin_invalidate_rect(static_cast<WINDOW>(doc->window), nullptr);
    if (doc) doc_menu_state(doc);
}

void digi_reverse_points(PathPoint* pts, int n)
{
    if (!pts || n < 1) return;
    // Fillers change places together with their positions, so they still lie between the same two
    // real points and need no new computation.
    for (int i = 0; i < n / 2; ++i) std::swap(pts[i], pts[n - 1 - i]);
    // The ends have exchanged roles, so their kinds are set anew; all bits above the kind are
    // kept.
    pts[0].code = (pts[0].code & ~KIND_BITS) | PT_MOVE;
    pts[n - 1].code = (pts[n - 1].code & ~KIND_BITS) | PT_LINE;
    if (n <= 2) return;
    // i and j become the first and the last real point between the two ends.
    int i = 1;
    while (i < n && pts[i].code == PT_SPLINE_FILL) ++i;
    int j = n - 2;
    while (j > 0 && pts[j].code == PT_SPLINE_FILL) --j;
    if (i >= n || j <= 0 || pt_kind(pts[j].code) != PT_SPLINE_CLOSED || pts[j].code == PT_SPLINE_FILL) return;
    // A closed curve run now ends with its code-4 point: the code moves to
    // its new first curve point when the whole stretch is one run.
    for (int k = i; k <= j; ++k)
        if (pts[k].code != PT_SPLINE_FILL && !digi_is_curve(pts[k].code)) return;
    // Kinds 5, 5, 4 after the swap become 4, 5, 5. The old code is saved first because i and j may
    // be the same point, which then simply keeps kind 4.
    const int32_t former_i = pts[i].code;
    pts[i].code = (former_i & KEPT_BITS) | PT_SPLINE_CLOSED;
    pts[j].code = (pts[j].code & KEPT_BITS) | (former_i & ~KEPT_BITS);
}

// Opens no undo step, so the caller has to; digi_mirror_complete runs it inside its own. The
// result is 1 in all cases.
int digi_reverse_loops(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return 1;
    for (int i = 0; i < int(t->count); ++i)
        if (selected(t->loops[i])) reverse_loop(doc, i);
    digi_flush_loops();
    return 1;
}

void digi_reverse_loops_cmd(DocContext* doc)
{
    if (!doc || !table()) return;
    digi_undo_loops_begin(doc, 1, DIGI_UNDO_REVERSE);
    digi_reverse_loops(doc);
    digi_undo_loops_end(doc, 1);
    doc_set_modified(doc, 1);
}

int digi_check_loop_direction(DocContext* doc)
{
    if (!doc || !table()) return DIGI_ERR_ARG1;
    std::vector<PathLayer*> layers;
    // The copies are made before the undo step is opened, so a failure here leaves no step half
    // done.
    if (!selected_layers(&layers)) {
        free_layers(layers);
        return DIGI_ERR_ARG1;
    }
    digi_undo_loops_begin(doc, 1, DIGI_UNDO_REVERSE);
    for (PathLayer* layer : layers) {
        // Nesting is set for the whole layer before any level is asked for. Only selected loops
        // are in it, so an unselected loop around a selected one does not count.
        layr_set_nesting(layer, DIGI_NESTING_TOLERANCE);
        for (int k = 0; k < layr_pool_count(layer); ++k) {
            PointPool* pool = layr_pool(layer, k);
            const int dir = pool_query(pool, POOLQ_ORIENTATION, nullptr);
            const int level = pool_query(pool, POOLQ_LEVEL, nullptr);
            void* user = nullptr;
            pool_get_user(pool, &user);
            const bool even = level % 2 == 0;
            // Loops at even levels end up clockwise and those at odd levels counterclockwise: one
            // at level 2 found counterclockwise is reversed. Reversing keeps the table order and
            // leaves the copies alone, so the indexes and answers for the remaining loops still
            // hold.
            if ((dir == ORIENT_CCW && even) || (dir == ORIENT_CW && !even)) reverse_loop(doc, int(intptr_t(user)));
        }
    }
    digi_flush_loops();
    digi_undo_loops_end(doc, 1);
    doc_set_modified(doc, 1);
    free_layers(layers);
    return 0;
}

// ---------------------------------------------------------------- mirroring

namespace {

// The mirror image of p about the line through o with angle t.
PathPoint mirrored(const PathPoint& p, DPoint o, double t)
{
    const double qx = p.x - o.x, qy = p.y - o.y;
    const double c = std::cos(t), s = std::sin(t);
    // Turned by -t, y negated, turned back by +t.
    const double rx = qx * c + qy * s, ry = -(-qx * s + qy * c);
    // With o at (0, 0) and t = pi/4, the point (2, 0) gives rx = ry = 1.414 and comes out as (0,
    // 2). The code is carried over whole, selection included.
    return PathPoint{p.code, o.x + rx * c - ry * s, o.y + rx * s + ry * c};
}

// Origin and angle (in (-pi/2, pi/2]) of the mirror line.
void axis(DPoint a, DPoint b, DPoint* origin, double* angle)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    *origin = a;
    // Either end lies on the line, so the ends can be exchanged to make it run to the right: a =
    // (5, 0), b = (1, 4) gives origin (1, 4) and angle -pi/4.
    if (dx < 0) {
        *origin = b;
        dx = -dx;
        dy = -dy;
    }
    double t = std::atan2(dy, dx);
    // A vertical line drawn downwards gives -pi/2, which becomes pi/2, the same line.
    if (t <= -M_PI / 2) t += M_PI;
    if (t > M_PI / 2) t -= M_PI;
    *angle = t;
}

// Makes the point of the loop lying exactly at `at` its start point.
void start_at(DocContext* doc, int loop, DPoint at)
{
    DigiLoopTable* t = table();
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, loop, &buf);
    bool found = false;
    if (idx >= 0 && buf)
        for (uint32_t i = 0; i < t->loops[loop].count; ++i) {
            if (buf[i].code == PT_SPLINE_FILL) continue;
            // Every other point loses its selection, so that the one found is the only point
            // digi_set_start_point can go by.
            buf[i].code &= ~PTF_SELECTED;
            // Compared without tolerance; of several points at the same place the first one wins.
            if (!found && buf[i].x == at.x && buf[i].y == at.y) {
                buf[i].code |= PTF_SELECTED;
                found = true;
            }
        }
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    if (!found) return;
    t->loops[loop].flags |= DLF_SELECTED | DLF_HAS_SELECTED;
    digi_groups_free();
    digi_set_start_point(doc, 0);
}

}  // namespace

int digi_mirror_loop(DocContext* doc, int flags)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return -1;
    const int src = digi_state()->cur_loop;
    if (src < 0 || src >= int(t->count)) return -1;
    // A line of one point has no direction to mirror about.
    const DPoint la = digi_state()->lines[DIGI_LINE_MIRROR].p0, lb = digi_state()->lines[DIGI_LINE_MIRROR].p1;
    if (la.x == lb.x && la.y == lb.y) return -1;
    // Control decides only when no flag is given. Once any flag is set, the copy bit alone counts,
    // so DIGI_MIRROR_NO_UNDO by itself mirrors in place even with Control held.
    const bool copy = flags == 0 ? doc->control_down != 0 : (flags & DIGI_MIRROR_COPY) != 0;
    const bool record = !(flags & DIGI_MIRROR_NO_UNDO);
    DRect area = digi_empty_bounds();
    digi_add_loop_bounds(&area, src);
    const int n = int(t->loops[src].count);
    std::vector<PathPoint> image;
    {
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, src, &pts);
        // The points are copied out and the loop released before the table may grow, so no pointer
        // into the source is held across the insertion.
        if (idx >= 0 && pts) image.assign(pts, pts + n);
        digi_release_loop(digi_state()->object, idx, 0);
    }
    int target = src;
    if (copy) {
        // Appended behind the last loop, which leaves the source's index unchanged.
        target = int(t->count);
        PathPoint* buf = nullptr;
        const int idx = digi_insert_loop(digi_state()->object, n + DIGI_LOAD_SPARE, target, &buf);
        if (idx < 0 || !buf) return -1;
        digi_release_loop(digi_state()->object, idx, 0);
    }
    // For a copy the target has to exist before its undo step is opened.
    if (record) digi_undo_loop_begin(doc, target, copy ? 1 : 0, copy ? DIGI_UNDO_COPY : DIGI_UNDO_MIRROR);
    // Only a loop mirrored in place is taken off the screen; the source of a copy stays drawn.
    if (!copy) digi_xor_loops(doc, src, (t->loops[src].flags & DLF_SELECTED) ? 1 : 0, 1);
    DPoint origin{};
    double angle = 0;
    axis(digi_state()->lines[DIGI_LINE_MIRROR].p0, digi_state()->lines[DIGI_LINE_MIRROR].p1, &origin, &angle);
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, target, &buf);
    if (idx >= 0 && buf && digi_reserve_points(digi_state()->object, idx, n + DIGI_LOAD_SPARE, &buf) >= 0 && buf) {
        // Fillers are mirrored like the other points, so the curves need not be computed again.
        for (int i = 0; i < n; ++i) buf[i] = mirrored(image[size_t(i)], origin, angle);
        t->loops[target].count = uint32_t(n);
        digi_loop_bounds(doc, buf, target);
    }
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    if (record) digi_undo_loop_end(doc, target);
    digi_xor_loops(doc, target, (t->loops[target].flags & DLF_SELECTED) ? 1 : 0, 1);
    doc_set_modified(doc, 1);
    digi_flush_loops();
    // Together with the bounds added at the start, the repaint covers both the old place and the
    // new one.
    digi_add_loop_bounds(&area, target);
    digi_invalidate(doc, &area, 1);
    return target;
}

// Completes the one selected loop by its own mirror image and joins the two. With no loop or
// several selected it returns an error and changes nothing; later failures still give 0.
int digi_mirror_complete(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t) return DIGI_ERR_ARG1;
    int loop = -1;
    if (digi_count_selected_loops(digi_state()->object, &loop) != 1 || loop < 0) return DIGI_ERR_ARG1;
    digi_undo_loop_begin(doc, loop, 0, DIGI_UNDO_MIRROR);
    // The user's mirror line is borrowed for the axis through the loop's ends and put back at the
    // end.
    const DPoint saved[2] = {digi_state()->lines[DIGI_LINE_MIRROR].p0, digi_state()->lines[DIGI_LINE_MIRROR].p1};
    std::vector<PathPoint> pts;
    {
        PathPoint* buf = nullptr;
        const int idx = dc_lockLoop(digi_state()->object, loop, &buf);
        if (idx >= 0 && buf) pts.assign(buf, buf + t->loops[loop].count);
        digi_release_loop(digi_state()->object, idx, 0);
    }
    if (pts.size() >= 2) {
        const DPoint a{pts.front().y, pts.front().x}, b{pts.back().y, pts.back().x};
        digi_state()->lines[DIGI_LINE_MIRROR].p0 = a;
        digi_state()->lines[DIGI_LINE_MIRROR].p1 = b;
        // digi_mirror_loop takes its source from here.
        digi_state()->cur_loop = loop;
        // The undo step opened above already covers the whole operation, so the mirroring must not
        // record one of its own.
        const int copy = digi_mirror_loop(doc, DIGI_MIRROR_NO_UNDO | DIGI_MIRROR_COPY);
        // Negative when, for example, the first and the last point coincide and give no axis; the
        // loop then stays as it was.
        if (copy >= 0) {
            // Joining works on the selection, so both halves are selected and the old runs
            // dropped.
            digi_select_loop(doc, loop, 1, 1);
            digi_select_loop(doc, copy, 1, 1);
            digi_groups_free();
            digi_join_loops(doc, 0);
            digi_flush_loops();
            digi_select_loop(doc, -1, 0, 0);
            // digi_reverse_loops turns every selected loop, so only the joined one may be selected
            // here.
            digi_select_loop(doc, loop, 0, 1);
            PointPool* pool = digi_loop_copy(loop);
            // Only a clockwise result is turned.
            if (pool && pool_query(pool, POOLQ_ORIENTATION, nullptr) == ORIENT_CW) digi_reverse_loops(doc);
            if (pool) pool_free(pool);
            start_at(doc, loop, a);
        }
    }
    digi_undo_loop_end(doc, loop);
    digi_state()->lines[DIGI_LINE_MIRROR].p0 = saved[0];
    digi_state()->lines[DIGI_LINE_MIRROR].p1 = saved[1];
    return 0;
}
