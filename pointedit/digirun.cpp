// Commands of the point editor on the runs of selected points: deleting,
// thinning out, retyping and contouring them.
#include "pointedit/digirun.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/dlg.h"
#include "document/contfile.h"
#include "document/menuface.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/doccontext.h"
#include "document/object.h"
#include "document/outlinecmd.h"
#include "tools/dlgcontour.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/osfile.h"
#include "pointedit/digi.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidelete.h"
#include "pointedit/digidraw.h"
#include "pointedit/digilgo.h"
#include "pointedit/digimove.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digiundo.h"
#include "document/docdialog.h"

namespace {


DigiState* S()
{
    return digi_state();
}

DigiLoopTable* table()
{
    return S() && S()->object ? digi_table(S()->object) : nullptr;
}

bool marks_shown(const DigiLoop& l)
{
    return (l.flags & (DLF_SELECTED | DLF_VISIBLE)) == (DLF_SELECTED | DLF_VISIBLE);
}

// Sets or clears the selection bit of point i; its mark follows when shown.
// 1 when the bit changed.
int set_selected(DocContext* doc, PathPoint* pts, int i, bool on, bool shown)
{
    if (pts[i].code == PT_SPLINE_FILL || bool(pts[i].code & PTF_SELECTED) == on) return 0;
    pts[i].code ^= PTF_SELECTED;
    PNT s{};
    if (shown && digi_to_screen(doc, &pts[i], &s, 1, 0, 0)) togglePoint(doc, pts[i].code, s);
    return 1;
}

// Fillers anew, curves and bounds of a locked loop whose points changed;
// with break_rows long curve rows get their corner point. *buf and *idx
// follow the buffer.
void rebuild(DocContext* doc, int loop, PathPoint** buf, int* idx, bool break_rows)
{
    const int kept = digi_strip_fillers(*buf, S()->object, loop);
    if (break_rows) digi_break_curve_rows(*buf, kept);
    digi_insert_fillers(S()->object, buf, loop, idx);
    digi_fill_curves(*buf, int(table()->loops[loop].count));
    digi_loop_bounds(doc, *buf, loop);
}

// The runs g0..last of one loop: the index after the last run of the loop
// that run g0 belongs to.
int runs_end(int g0)
{
    int g = g0;
    while (g + 1 < S()->group_count && S()->groups[g + 1].loop == S()->groups[g0].loop) ++g;
    return g + 1;
}

// One thinning step of a run from c forwards (dir 1) or from e backwards
// (dir -1): the step-th non-filler point, counting `from` as the first,
// never reaching `limit`. The index of the point, -1 when the count ended.
int nth_point(const PathPoint* pts, int from, int limit, int step, int dir)
{
    int n = 0;
    for (int i = from; dir > 0 ? i < limit : i > limit; i += dir) {
        if (pts[i].code == PT_SPLINE_FILL) continue;
        if (++n == step) return i;
    }
    return -1;
}

// Thins the runs [g0, g1) of one locked loop: every run deselected, then
// the points of every step-th place from both ends selected.
void thin_loop_runs(DocContext* doc, PathPoint* pts, int loop, int g0, int g1, int step)
{
    DigiLoop& l = table()->loops[loop];
    const bool shown = marks_shown(l);
    const int n = int(l.count);
    int selected = l.selected;
    for (int g = g0; g < g1; ++g)
        for (int i = std::max(S()->groups[g].start, 0); i <= std::min(S()->groups[g].end, n - 1); ++i)
            selected -= set_selected(doc, pts, i, false, shown);
    for (int g = g0; g < g1; ++g) {
        int c = std::max(S()->groups[g].start, 0), e = std::min(S()->groups[g].end, n - 1);
        while (c < e && l.points - selected >= DIGI_THIN_KEEP) {
            const int f = nth_point(pts, c, e, step, 1);
            if (f >= 0) selected += set_selected(doc, pts, f, true, shown);
            c = f >= 0 ? f + 1 : e + 1;
            const int b = nth_point(pts, e, c - 1, step, -1);
            if (b >= 0) selected += set_selected(doc, pts, b, true, shown);
            e = b >= 0 ? b - 1 : c - 1;
        }
    }
}

// The non-filler points of every run with more than one of them, as open
// paths (first point type 1, last type 2, the others their own type).
std::vector<PathPoint> run_paths()
{
    std::vector<PathPoint> out;
    DigiLoopTable* t = table();
    for (int g = 0; g < S()->group_count; ++g) {
        const DigiGroup& r = S()->groups[g];
        if (r.loop < 0 || r.loop >= int(t->count) || r.end <= r.start) continue;
        PathPoint* pts = nullptr;
        const int idx = dc_lockLoop(S()->object, r.loop, &pts);
        if (idx >= 0 && pts) {
            const size_t first = out.size();
            const int n = int(t->loops[r.loop].count);
            for (int i = std::max(r.start, 0); i <= std::min(r.end, n - 1); ++i)
                if (pts[i].code != PT_SPLINE_FILL) out.push_back({pt_kind(pts[i].code), pts[i].x, pts[i].y});
            if (out.size() - first < 2) {
                out.resize(first);
            } else {
                out[first].code = PT_MOVE;
                out.back().code = PT_LINE;
            }
        }
        digi_release_loop(S()->object, idx, 0);
    }
    return out;
}

// The object's contour fields, saved while the command borrows them.
struct SavedContour {
    double dist[5];
    int16_t on, mode;
    explicit SavedContour(DocObject* o) : on(o->contour_on), mode(o->contour_mode)
    {
        std::memcpy(dist, o->contour_dist, sizeof dist);
    }
    void restore(DocObject* o) const
    {
        std::memcpy(o->contour_dist, dist, sizeof dist);
        o->contour_on = on;
        o->contour_mode = mode;
    }
};

// Contours the open paths into a new point file of the object and reads
// it back as new loops of the open undo entry.
void contour_into_loops(DocContext* doc, DocObject* obj, const std::vector<PathPoint>& paths)
{
    char saved_file[sizeof obj->point_file];
    std::memcpy(saved_file, obj->point_file, sizeof saved_file);
    obj->point_file[0] = 0;
    digi_clear_point_selection(doc);
    calcContour(obj, paths.data(), int32_t(paths.size()), 1, 0, 0, 0);
    if (obj->point_file[0]) {
        digi_read_lgo(doc, obj->point_file, 0, 0, 1.0, DLGO_READ_UNDO | DLGO_READ_SELECT);
        os_remove(obj->point_file);
    }
    std::memcpy(obj->point_file, saved_file, sizeof saved_file);
}

// Visits each loop of the selected runs (groups g to next - 1 lie on one
// loop) with its points locked: `each(loop, g, next, pts, idx)` may
// rebuild the loop (pts and idx follow it); `released(loop)` runs once the
// lock is gone.
template <class Each, class Released>
void for_run_loops(DigiLoopTable* t, Each each, Released released)
{
    for (int g = 0; g < S()->group_count;) {
        const int loop = S()->groups[g].loop, next = runs_end(g);
        if (loop >= 0 && loop < int(t->count)) {
            PathPoint* pts = nullptr;
            int idx = dc_lockLoop(S()->object, loop, &pts);
            if (idx >= 0 && pts) each(loop, g, next, pts, idx);
            digi_release_loop(S()->object, idx, DCE_CHANGED);
            released(loop);
        }
        g = next;
    }
}

// The points of groups g0 to g1 - 1 (one loop of n points) get the type;
// fillers and the loop's open ends keep theirs.
void retype_runs(PathPoint* pts, int n, int g0, int g1, int type)
{
    for (int k = g0; k < g1; ++k) {
        const DigiGroup& r = S()->groups[k];
        for (int i = std::max(r.start, 0); i <= std::min(r.end, n - 1); ++i) {
            if (pts[i].code == PT_SPLINE_FILL) continue;
            if ((i == 0 && (r.flags & DGF_FIRST)) || (i == n - 1 && (r.flags & DGF_LAST))) continue;
            pts[i].code = PTF_SELECTED | type;
        }
    }
}

}  // namespace

void digi_delete_command(DocContext* doc)
{
    if (!doc || !table()) return;
    doc_read_modifiers(doc);
    if (doc->shift_down) {
        digi_thin_command(doc);
        return;
    }
    DRect area = digi_empty_bounds();
    digi_undo_delete(doc, doc->control_down, &area);
    digi_invalidate(doc, &area, 0);
    doc_set_modified(doc, 1);
}

void digi_thin_command(DocContext* doc)
{
    if (!doc || !table()) return;
    double percent = S()->thin_percent > 0 ? S()->thin_percent : DIGI_THIN_START;
    if (!doc_input_value(doc, DIGI_STR_THIN_LABEL, -1, &percent, DIGI_THIN_MIN, DIGI_THIN_MAX, IV_LIMITS)) {
        doc_menu_state(doc);
        return;
    }
    S()->thin_percent = std::clamp(int(percent), int(DIGI_THIN_MIN), int(DIGI_THIN_MAX));
    const int step = 100 / S()->thin_percent;
    const bool built_here = S()->group_count == 0;
    if (built_here) digi_groups_build(doc);
    if (S()->group_count == 0) return;
    digi_thin_mark(doc, step);
    DRect area = digi_empty_bounds();
    digi_undo_delete(doc, 0, &area);
    doc_set_modified(doc, 1);
    digi_invalidate(doc, &area, 0);
}

void digi_thin_mark(DocContext* doc, int step)
{
    DigiLoopTable* t = table();
    if (!doc || !t || step < 2) return;
    for_run_loops(
        t,
        [&](int loop, int g, int next, PathPoint*& pts, int& idx) {
            thin_loop_runs(doc, pts, loop, g, next, step);
            rebuild(doc, loop, &pts, &idx, false);
        },
        [](int) {});
    digi_groups_free();
    digi_groups_build(doc);
}

void digi_set_point_type(DocContext* doc, int type)
{
    DigiLoopTable* t = table();
    if (!doc || !t || type < PT_LINE || type > PT_SPLINE) return;
    digi_groups_free();
    digi_groups_build(doc);
    digi_undo_loops_begin(doc, 0, DIGI_UNDO_RETYPE);
    auto show = [&](int loop) { digi_xor_loops(doc, loop, (t->loops[loop].flags & DLF_SELECTED) ? 1 : 0, 1); };
    for_run_loops(
        t,
        [&](int loop, int g, int next, PathPoint*& pts, int& idx) {
            show(loop);
            retype_runs(pts, int(t->loops[loop].count), g, next, type);
            rebuild(doc, loop, &pts, &idx, digi_is_curve(type));
        },
        show);
    digi_flush_loops();
    // The state after holds the runs as the new fillers place them.
    digi_groups_free();
    digi_groups_build(doc);
    digi_undo_loops_end(doc, 0);
    doc_set_modified(doc, 1);
    digi_groups_free();
}

void digi_contour_runs(DocContext* doc)
{
    DocObject* obj = S() ? S()->object : nullptr;
    if (!doc || !obj || !table()) return;
    const SavedContour saved(obj);
    std::fill(std::begin(obj->contour_dist), std::end(obj->contour_dist), 0.0);
    obj->contour_on = 1;
    obj->contour_mode = 1;
    ContourSettings cs{};
    contour_settings_of(doc, obj, &cs);
    saved.restore(obj);
    digi_groups_free();
    digi_groups_build(doc);
    const bool any = run_paths().size() > 1;
    digi_groups_free();
    if (any && dlg_contour_ex(doc, &cs) == 1) digi_contour_runs_by(doc, &cs);
}

int digi_contour_runs_by(DocContext* doc, const ContourSettings* cs)
{
    DocObject* obj = S() ? S()->object : nullptr;
    if (!doc || !obj || !table() || !cs) return 0;
    digi_groups_free();
    digi_groups_build(doc);
    const std::vector<PathPoint> paths = run_paths();
    int made = 0;
    if (paths.size() > 1 && (cs->flags & CONT_ADDITIONAL)) {
        const SavedContour saved(obj);
        obj->contour_on = 1;
        obj->contour_mode = 1;
        for (int i = 0; i < 5; ++i) obj->contour_dist[i] = cs->entries[i + 1].distance;
        const uint32_t before = table()->count;
        digi_undo_begin(doc, DIGI_UNDO_CONTOUR);
        contour_into_loops(doc, obj, paths);
        digi_groups_free();
        digi_undo_end(doc);
        made = int(table()->count - before);
        saved.restore(obj);
        doc_set_modified(doc, 1);
    }
    digi_groups_free();
    return made;
}

int digi_remove_run_paths(DocContext* doc)
{
    DigiLoopTable* t = table();
    if (!doc || !t || !S()->work) return DIGI_ERR_ARG1;
    digi_flush_loops();
    std::vector<PointPool*> pools;
    try {
        for (int g = 0; g < S()->group_count; ++g) {
            const int loop = S()->groups[g].loop;
            if (loop < 0 || loop >= int(t->count) || (g > 0 && S()->groups[g - 1].loop == loop)) continue;
            PathLayer* layer = t->loops[loop].layer;
            // The loop's pool: its place among the loops sharing its layer.
            int k = 0;
            for (int i = loop - 1; i >= 0 && t->loops[i].layer == layer; --i) ++k;
            if (layer && k < layr_pool_count(layer)) pools.push_back(layr_pool(layer, k));
        }
    } catch (const std::bad_alloc&) {
        return DIGI_ERR_ARG1;
    }
    for (int l = cnta_layer_count(S()->work) - 1; l >= 0; --l) {
        PathLayer* layer = cnta_layer(S()->work, l);
        for (int i = layr_pool_count(layer) - 1; i >= 0; --i)
            if (std::find(pools.begin(), pools.end(), layr_pool(layer, i)) != pools.end()) {
                pool_free(layr_pool(layer, i));
                layr_remove_pools(layer, i, 1);
            }
        // The layer itself stays with the loops that name it.
        if (layr_pool_count(layer) == 0) cnta_delete_layers(S()->work, l, 1, 0);
    }
    return 0;
}
