// Directions of the point editor's loops.
#include "pointedit/digidir.h"

#include <utility>
#include <vector>

#include "core/settings.h"
#include "document/doccontext.h"
#include "document/docnotify.h"
#include "geometry/layer.h"
#include "geometry/layerops.h"
#include "geometry/pool.h"
#include "pointedit/digidraw.h"
#include "pointedit/digisel.h"
#include "pointedit/digistore.h"
#include "pointedit/digitools.h"
#include "pointedit/digiundo.h"

namespace {

constexpr int32_t KIND_BITS = 0x7;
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
    digi_xor_loops(doc, loop, 1, 1);
    PathPoint* pts = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, loop, &pts);
    if (idx >= 0 && pts) digi_reverse_points(pts, int(table()->loops[loop].count));
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    digi_xor_loops(doc, loop, 1, 1);
}

}  // namespace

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
    DigiLoopTable* t = table();
    std::vector<std::pair<PathLayer*, PathLayer*>> by_layer;  // the loops' layer, the copy
    for (int i = 0; i < int(t->count); ++i) {
        if (!selected(t->loops[i])) continue;
        PathLayer* copy = nullptr;
        for (auto& p : by_layer)
            if (p.first == t->loops[i].layer) copy = p.second;
        if (!copy) {
            copy = layr_new(4);
            if (!copy) return false;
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
    if (app_options) app_options->global_flags ^= DIGI_OPT_DIRECTION;
    save_settings();
    if (doc && doc->window) xvt_dwin_invalidate_rect(static_cast<WINDOW>(doc->window), nullptr);
    if (doc) doc_menu_state(doc);
}

void digi_reverse_points(PathPoint* pts, int n)
{
    if (!pts || n < 1) return;
    for (int i = 0; i < n / 2; ++i) std::swap(pts[i], pts[n - 1 - i]);
    pts[0].code = (pts[0].code & ~KIND_BITS) | PT_MOVE;
    pts[n - 1].code = (pts[n - 1].code & ~KIND_BITS) | PT_LINE;
    if (n <= 2) return;
    int i = 1;
    while (i < n && pts[i].code == PT_SPLINE_FILL) ++i;
    int j = n - 2;
    while (j > 0 && pts[j].code == PT_SPLINE_FILL) --j;
    if (i >= n || j <= 0 || pt_kind(pts[j].code) != PT_SPLINE_CLOSED || pts[j].code == PT_SPLINE_FILL) return;
    // A closed curve run now ends with its code-4 point: the code moves to
    // its new first curve point when the whole stretch is one run.
    for (int k = i; k <= j; ++k)
        if (pts[k].code != PT_SPLINE_FILL && !digi_is_curve(pts[k].code)) return;
    const int32_t former_i = pts[i].code;
    pts[i].code = (former_i & KEPT_BITS) | PT_SPLINE_CLOSED;
    pts[j].code = (pts[j].code & KEPT_BITS) | (former_i & ~KEPT_BITS);
}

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
    if (!selected_layers(&layers)) {
        free_layers(layers);
        return DIGI_ERR_ARG1;
    }
    digi_undo_loops_begin(doc, 1, DIGI_UNDO_REVERSE);
    for (PathLayer* layer : layers) {
        layr_set_nesting(layer, DIGI_NESTING_TOLERANCE);
        for (int k = 0; k < layr_pool_count(layer); ++k) {
            PointPool* pool = layr_pool(layer, k);
            const int dir = pool_query(pool, POOLQ_ORIENTATION, nullptr);
            const int level = pool_query(pool, POOLQ_LEVEL, nullptr);
            void* user = nullptr;
            pool_get_user(pool, &user);
            const bool even = level % 2 == 0;
            if ((dir == ORIENT_CCW && even) || (dir == ORIENT_CW && !even)) reverse_loop(doc, int(intptr_t(user)));
        }
    }
    digi_flush_loops();
    digi_undo_loops_end(doc, 1);
    doc_set_modified(doc, 1);
    free_layers(layers);
    return 0;
}
