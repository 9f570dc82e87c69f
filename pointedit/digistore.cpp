// The point editor's loop store: lock cache, loop table, loading the edited
// object into loops and writing them back.
#include "pointedit/digistore.h"

#include "geometry/flatten.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/colour.h"
#include "core/log.h"
#include "pointedit/digicurve.h"
#include "pointedit/digidraw.h"
#include "document/objcmd.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "exchange/logoobj.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "document/doccontext.h"
#include "document/guide.h"

namespace {

// The editor's record, while it exists.
DigiState* g_state = nullptr;

}  // namespace

DigiState* digi_state()
{
    return g_state;
}

// A second call returns the existing record unchanged, so callers may open it again without losing
// state.
DigiState* digi_state_open()
{
    // The empty braces zero the fields that have no initialiser of their own, while the four
    // cursors and current_group start at -1. hit_loop and hit_point therefore begin at 0 and turn
    // into -1 at the first digi_reset_cursors.
    if (!g_state) g_state = new (std::nothrow) DigiState{};
    return g_state;
}

// Releases the runs array and the record itself. The containers, the screen buffer, the loop array
// and the point buffers hang on plain pointers that digi_unload releases, so an object that is
// still loaded has to be unloaded first.
void digi_state_close()
{
    if (!g_state) return;
    // The runs array is released with free, so the code that builds it has to allocate it with
    // malloc, calloc or realloc.
    std::free(g_state->groups);
    delete g_state;
    g_state = nullptr;
}

void digi_reset_cursors()
{
    DigiState* st = g_state;
    if (!st) return;
    st->cur_loop = st->cur_point = st->anchor_loop = st->anchor_point = -1;
    st->hit_loop = st->hit_point = -1;
}

// Undo actions of the editor's records ("Punktdaten ändern", "Löschen").
constexpr intptr_t DIGI_ACT_CHANGE_POINTS = 28;
constexpr int32_t DIGI_ACT_DELETE = 22;
// Degrees to radians as the stored transforms use it.
constexpr double DIGI_DEG = 0.017453292519;
// The least size an object takes from loops without extent (a straight
// line's height).
constexpr double MIN_SIZE = 0.001;

// The gate of the store functions that take an object: one that is not being edited yields null,
// which they turn into an error or a zero result instead of working on another object's loops.
DigiLoopTable* digi_table(DocObject* object)
{
    if (!digi_state() || !object || object != digi_state()->object) return nullptr;
    return &digi_state()->table;
}

// The pointer leads into the loop array. Growing the array may move it, and inserting or deleting
// a loop shifts the records, so fetch it again after either.
DigiLoop* digi_loop(DocObject* object, int loop)
{
    DigiLoopTable* t = digi_table(object);
    if (!t || !t->loops || loop < 0 || uint32_t(loop) >= t->count) return nullptr;
    return &t->loops[loop];
}

// ---------------------------------------------------------------- helpers

namespace {

// A zeroed point buffer of n points; null when out of memory.
PathPoint* new_buffer(int n)
{
    // At least one point is requested, because calloc may return null for a size of zero and the
    // callers would take that for lack of memory.
    return static_cast<PathPoint*>(std::calloc(size_t(std::max(n, 1)), sizeof(PathPoint)));
}

void empty_bounds(DigiLoop* l)
{
    // The range is reversed on purpose, with the minimum far above the maximum, so the first point
    // compared against it replaces both ends.
    l->xmin = l->ymin = DIGI_EMPTY_MIN;
    l->xmax = l->ymax = DIGI_EMPTY_MAX;
}

// The pool number i of the container, counted over its layers in order.
PointPool* nth_pool(OutlineContainer* c, int i, PathLayer** layer_out)
{
    // Each layer passed takes its pool count off i. With layers of 2 and 3 pools, i = 3 fails 3 <
    // 2, becomes 1, and names the second pool of the second layer.
    const int nl = cnta_layer_count(c);
    for (int l = 0; l < nl; ++l) {
        PathLayer* layer = cnta_layer(c, l);
        const int np = layr_pool_count(layer);
        if (i < np) {
            if (layer_out) *layer_out = layer;
            return layr_pool(layer, i);
        }
        i -= np;
    }
    return nullptr;
}

int total_pools(OutlineContainer* c)
{
    int n = 0;
    const int nl = cnta_layer_count(c);
    for (int l = 0; l < nl; ++l) n += layr_pool_count(cnta_layer(c, l));
    return n;
}

// The valid cache entry of the loop, searched from the last entry; -1.
int find_entry(DigiLoopTable* t, int loop)
{
    // Scratch entries are valid too but carry loop -1, so a search for a real loop index passes
    // them by.
    for (int i = int(t->cache.size()) - 1; i >= 0; --i)
        if ((t->cache[size_t(i)].flags & DCE_VALID) && t->cache[size_t(i)].loop == loop) return i;
    return -1;
}

bool grow_loops(DigiLoopTable* t, uint32_t need)
{
    if (need <= t->capacity && t->loops) return true;
    // Grows by at least DIGI_LOOP_STEP records: at capacity 50, a need of 51 gives max(51, 100) =
    // 100.
    const uint32_t cap = std::max(need, t->capacity + DIGI_LOOP_STEP);
    auto* p = static_cast<DigiLoop*>(std::realloc(t->loops, sizeof(DigiLoop) * cap));
    if (!p) return false;
    // realloc leaves the added records undefined. They are zeroed so that unused slots hold no
    // stray layer pointer or counts. If realloc fails, the old array and its capacity stay in
    // force.
    std::memset(p + t->capacity, 0, sizeof(DigiLoop) * (cap - t->capacity));
    t->loops = p;
    t->capacity = cap;
    return true;
}

// The loop of a call that moves points between a loop and a pool: the
// error of the first argument that is missing (the editor or document,
// the loop, the pool), or 0 with the loop in *out.
int loop_with_pool(DocContext* doc, int loop, const PointPool* pool, DigiLoop** out)
{
    if (!digi_state() || !doc) return DIGI_ERR_ARG1;
    *out = digi_loop(digi_state()->object, loop);
    if (!*out) return DIGI_ERR_ARG2;
    return pool ? 0 : DIGI_ERR_ARG3;
}

}  // namespace

// ---------------------------------------------------------------- lock cache

int digi_cache_create(DocObject* object)
{
    DigiLoopTable* t = digi_table(object);
    if (!t) return 0;
    // clear() drops the entries without freeing their point buffers, so those must have been
    // released before, as digi_cache_free does.
    t->cache.clear();
    t->cache.reserve(1);
    return 1;
}

// Copies from the working container, not from the lock cache, so edits that have not been flushed
// are not seen. The result is the number of points copied or a negative code, and the buffer must
// have room for max points.
int digi_copy_pool_points(int pool_index, PathPoint* buffer, int max)
{
    if (!digi_state()) return DIGI_ERR_ARG1;
    if (!digi_state()->work) return DIGI_ERR_ARG2;
    PointPool* pool = nth_pool(digi_state()->work, pool_index, nullptr);
    if (!pool) return DIGI_ERR_ARG3;
    PathPoint* pts = pool_points(pool);
    const int n = std::min(pool_point_count(pool), max);
    if (n > 0 && !pts) return DIGI_ERR_ARG4;
    for (int i = 0; i < n; ++i) buffer[i] = pts[i];
    return n;
}

// The entry made on the first lock outlives its release, so later locks find the same buffer with
// its edits. The returned index is what digi_release_loop and digi_reserve_points expect. Locks
// are not counted: two locks in a row are undone by one release.
int dc_lockLoop(DocObject* object, int loop, PathPoint** buffer)
{
    if (buffer) *buffer = nullptr;
    DigiLoopTable* t = digi_table(object);
    if (!t) return DIGI_ERR_ARG1;
    if (loop < 0 || uint32_t(loop) >= t->count) {
        // A loop that does not exist has no points to hand out.
        log_trace("dc_lockLoop: no loop! (%d of %u)", loop, t->count);
        return -1;
    }
    int idx = find_entry(t, loop);
    if (idx < 0) {
        DigiLoop& l = t->loops[loop];
        // The spare room lets a few points be added without a reserve: a loop of 12 entries gets a
        // buffer for 62.
        DigiLockEntry e{int32_t(l.count) + DIGI_LOAD_SPARE, loop, DCE_VALID, nullptr};
        e.buffer = new_buffer(e.capacity);
        if (!e.buffer) return DIGI_ERR_ARG2;
        // The loop index serves as the pool number here, which holds while the container's pools
        // stand in loop order. digi_load_loop sets the count to 0 beforehand and so skips this
        // copy.
        if (l.count > 0) digi_copy_pool_points(loop, e.buffer, int(l.count));
        // Appending may move the entries in memory but not the point buffers they own. References
        // to entries go stale here, while buffer pointers already handed out stay good.
        t->cache.push_back(e);
        idx = int(t->cache.size()) - 1;
    }
    t->cache[size_t(idx)].flags |= DCE_LOCKED;
    if (buffer) *buffer = t->cache[size_t(idx)].buffer;
    return idx;
}

// A filler stands for three array entries, itself and the two after it, and none of them is
// counted. For a point, a filler with its two partners and another point, count is 5 but points
// becomes 2. Null points give zero for both numbers.
void digi_count_points(const PathPoint* points, DigiLoop* loop)
{
    if (!loop) return;
    int32_t n = 0, sel = 0;
    for (uint32_t i = 0; points && i < loop->count; ++i) {
        if (points[i].code == PT_SPLINE_FILL) {
            i += 2;  // the filler's two partners go with it
            continue;
        }
        ++n;
        if (points[i].code & PTF_SELECTED) ++sel;
    }
    loop->points = n;
    loop->selected = sel;
}

// A filler is passed over without touching in_run, so it does not split a run. The sequence
// selected, filler, selected, unselected, selected gives 2 runs.
int digi_count_runs(const PathPoint* points, int count)
{
    int runs = 0;
    bool in_run = false;
    for (int i = 0; points && i < count; ++i) {
        if (points[i].code == PT_SPLINE_FILL) continue;
        const bool sel = (points[i].code & PTF_SELECTED) != 0;
        if (sel && !in_run) ++runs;
        in_run = sel;
    }
    return runs;
}

// Ends an edit begun with dc_lockLoop or digi_insert_loop. The caller must have set the loop's
// count by now, since the recount reads that many entries. Pass DCE_CHANGED after an edit and 0
// after mere reading; flags set by earlier releases are kept.
int digi_release_loop(DocObject* object, int index, uint32_t flags)
{
    DigiLoopTable* t = digi_table(object);
    if (!t || index < 0 || size_t(index) >= t->cache.size()) return 0;
    DigiLockEntry& e = t->cache[size_t(index)];
    if (e.loop >= 0 && uint32_t(e.loop) < t->count) {
        DigiLoop& l = t->loops[e.loop];
        // The loop's old counts leave the totals before the recount and the new ones enter after
        // it, so the totals remain the sum over the loops. With a total of 40 and a loop going
        // from 10 to 12 points, 40 - 10 + 12 gives 42.
        digi_state()->total_points -= l.points;
        digi_state()->total_selected -= l.selected;
        l.runs = digi_count_runs(e.buffer, int(l.count));
        digi_count_points(e.buffer, &l);
        digi_state()->total_points += l.points;
        digi_state()->total_selected += l.selected;
        if (l.selected > 0)
            l.flags |= DLF_HAS_SELECTED;
        else
            l.flags &= ~DLF_HAS_SELECTED;
    }
    e.flags = (e.flags | flags) & ~DCE_LOCKED;
    return 1;
}

// Growth may move the buffer, so the caller has to go on with the pointer returned in *buffer and
// drop the one from the lock. When memory runs out, the old buffer and its points stay valid and
// are handed back along with -1.
int digi_reserve_points(DocObject* object, int index, int needed, PathPoint** buffer)
{
    DigiLoopTable* t = digi_table(object);
    if (!t || index < 0 || size_t(index) >= t->cache.size()) return -1;
    DigiLockEntry& e = t->cache[size_t(index)];
    if (e.capacity < needed) {
        // The generous spare keeps repeated single inserts from reallocating each time: a buffer
        // for 62 points asked for 63 grows to 1063.
        const int cap = needed + DIGI_GROW_SPARE;
        auto* p = static_cast<PathPoint*>(std::realloc(e.buffer, sizeof(PathPoint) * size_t(cap)));
        if (!p) {
            log_trace("digi_reserve_points: no memory for %d points", cap);
            if (buffer) *buffer = e.buffer;
            return -1;
        }
        std::memset(p + e.capacity, 0, sizeof(PathPoint) * size_t(cap - e.capacity));
        e.buffer = p;
        e.capacity = cap;
    }
    if (buffer) *buffer = e.buffer;
    return index;
}

// Makes an empty loop at position `at`, or at the end when `at` is negative or beyond the table.
// Its entry comes back locked: the caller fills the buffer, sets the loop's count and releases it
// with DCE_CHANGED, without which digi_flush_loops gives it no pool.
int digi_insert_loop(DocObject* object, int capacity, int at, PathPoint** buffer)
{
    if (buffer) *buffer = nullptr;
    DigiLoopTable* t = digi_table(object);
    if (!t) return DIGI_ERR_ARG1;
    // Loop indices held by the selection would name other loops now.
    digi_reset_cursors();
    // Both allocations come before anything is shifted, so a failure leaves the loops and the
    // cache entries numbered as they were.
    if (t->count + 1 > t->capacity && !grow_loops(t, t->capacity + DIGI_LOOP_STEP)) return DIGI_ERR_ARG2;
    PathPoint* buf = new_buffer(capacity);
    if (!buf) return DIGI_ERR_ARG2;
    if (at < 0 || uint32_t(at) >= t->count) {
        at = int(t->count);
    } else {
        // The loops from `at` on move up one place and the cache entries follow. With 3 loops and
        // at = 1, loops 1 and 2 become 2 and 3.
        std::memmove(&t->loops[at + 1], &t->loops[at], sizeof(DigiLoop) * (t->count - uint32_t(at)));
        for (DigiLockEntry& e : t->cache)
            if ((e.flags & DCE_VALID) && e.loop >= at) ++e.loop;
    }
    DigiLoop& l = t->loops[at];
    // After the shift this slot still holds a copy of the loop that moved up. Its old counts would
    // be subtracted from the totals at the first release, so they must be zero.
    std::memset(&l, 0, sizeof l);
    empty_bounds(&l);
    // The new loop joins the layer, and so the colour, of the loop before it. That also keeps
    // loops of one layer next to each other. At position 0 there is no predecessor, so it gets a
    // layer of its own in the object's colour, which enters the container at the next flush.
    if (at > 0) {
        l.layer = t->loops[at - 1].layer;
    } else {
        l.layer = layr_new(1);
        if (l.layer) layr_set_colour(l.layer, &object->color_spec);
    }
    ++t->count;
    t->cache.push_back(DigiLockEntry{std::max(capacity, 1), at, DCE_VALID | DCE_LOCKED, buf});
    if (buffer) *buffer = buf;
    return int(t->cache.size()) - 1;
}

// Removes the loop's buffer, its record and its share of the totals, and renumbers the later
// loops. Erasing the cache entry also shifts the entries behind it, so cache indices taken earlier
// are no longer valid.
int digi_delete_loop(DocObject* object, int loop)
{
    DigiLoopTable* t = digi_table(object);
    if (!t) return DIGI_ERR_ARG1;
    if (loop < 0 || uint32_t(loop) >= t->count) {
        log_trace("digi_delete_loop: no loop! (%d of %u)", loop, t->count);
        return DIGI_ERR_ARG2;
    }
    digi_reset_cursors();
    const int idx = find_entry(t, loop);
    if (idx >= 0) {
        std::free(t->cache[size_t(idx)].buffer);
        t->cache.erase(t->cache.begin() + idx);
    }
    // Entries behind the deleted loop move down by one: after deleting loop 1, loops 2 and 3
    // become 1 and 2. Scratch entries at -1 are not greater than any loop and stay.
    for (DigiLockEntry& e : t->cache)
        if ((e.flags & DCE_VALID) && e.loop > loop) --e.loop;
    DigiLoop& l = t->loops[loop];
    digi_state()->total_points -= l.points;
    digi_state()->total_selected -= l.selected;
    bool shared = false;
    // Several loops can point to one layer, so it may be freed here only when no other loop still
    // refers to it.
    for (uint32_t i = 0; i < t->count; ++i)
        if (int(i) != loop && t->loops[i].layer == l.layer) shared = true;
    if (!shared && l.layer) {
        // A layer still in the working container goes with the container.
        if (!digi_state()->work || cnta_find_layer(digi_state()->work, l.layer) != 0) layr_free(l.layer);
    }
    std::memmove(&t->loops[loop], &t->loops[loop + 1], sizeof(DigiLoop) * (t->count - uint32_t(loop) - 1));
    --t->count;
    // The last slot still holds a copy of the record that moved down. Clearing it leaves no second
    // reference to that loop's layer.
    std::memset(&t->loops[t->count], 0, sizeof(DigiLoop));
    return 1;
}

// Rebuilds the working container from the point buffers: unused layers are freed, the others are
// taken out and emptied, and then one pool per changed loop is added in loop order. Code that
// reads the container directly must call this first.
int digi_flush_loops()
{
    if (!digi_state() || !digi_state()->object || !digi_state()->work) return DIGI_ERR_ARG1;
    DigiLoopTable& t = digi_state()->table;
    OutlineContainer* c = digi_state()->work;
    // Null for scratch entries, whose loop is -1, so they contribute no pool.
    auto layer_of = [&](const DigiLockEntry& e) -> PathLayer* {
        if (e.loop < 0 || uint32_t(e.loop) >= t.count || !t.loops) return nullptr;
        return t.loops[e.loop].layer;
    };
    // Layers of the container that no loop holds any more go now.
    const int nl = cnta_layer_count(c);
    for (int i = 0; i < nl; ++i) {
        PathLayer* layer = cnta_layer(c, i);
        bool used = false;
        for (uint32_t k = 0; k < t.count && !used; ++k) used = t.loops[k].layer == layer;
        if (!used) layr_free(layer);
    }
    // The layers that loops still hold are emptied, refilled and put back below, so this call must
    // leave them alive.
    cnta_delete_layers(c, 0, nl, 0);
    for (const DigiLockEntry& e : t.cache)
        if (PathLayer* layer = layer_of(e)) layr_clear(layer, 1);
    // Sorting makes pool numbers follow loop indices. As an unsigned number -1 is the largest
    // value, so scratch buffers go to the end. Entries change places here, so a cache index taken
    // before a flush must not be used after it.
    std::stable_sort(t.cache.begin(), t.cache.end(), [](const DigiLockEntry& a, const DigiLockEntry& b) {
        return uint32_t(a.loop) < uint32_t(b.loop);
    });
    for (const DigiLockEntry& e : t.cache) {
        PathLayer* layer = layer_of(e);
        // DCE_CHANGED is not cleared after writing. It has to stay, because the next flush empties
        // the layers again and must write these loops once more.
        if (!(e.flags & DCE_CHANGED) || !e.buffer || !layer) continue;
        const DigiLoop& l = t.loops[e.loop];
        PointPool* pool = pool_new(int(l.count) + 1);
        if (!pool) continue;
        // The container holds real points without fillers. A changed loop with no points still
        // gets an empty pool, so the loops after it keep their pool numbers.
        for (uint32_t i = 0; i < l.count; ++i)
            if (e.buffer[i].code != PT_SPLINE_FILL) pool_append_point(pool, &e.buffer[i]);
        pool_update_bbox(pool);
        layr_append_pool(layer, &pool);
        // A layer enters the container with its first loop. Pool numbers match loop indices only
        // while loops sharing a layer are neighbours: with layers A, B, A, the pool of loop 2
        // would follow that of loop 0 and become pool 1.
        if (cnta_find_layer(c, layer) != 0) cnta_append_layer(c, &layer);
    }
    return 1;
}

int digi_cache_free(DocObject* object)
{
    DigiLoopTable* t = digi_table(object);
    if (!t) return DIGI_ERR_ARG1;
    // The buffers hold the current points, so they are written to the container before they are
    // freed.
    digi_flush_loops();
    for (DigiLockEntry& e : t->cache) std::free(e.buffer);
    t->cache.clear();
    t->cache.shrink_to_fit();
    std::free(t->loops);
    t->loops = nullptr;
    t->capacity = 0;
    t->count = 0;
    return 1;
}

// Renumbers the entries for a loop moved to the front; the loop array itself is left to the
// caller. For loop = 3, entry 3 becomes 0, entries 0, 1 and 2 become 1, 2 and 3, and entry 4
// stays.
int digi_cache_rotate(DocObject* object, int loop)
{
    DigiLoopTable* t = digi_table(object);
    if (!t) return DIGI_ERR_ARG1;
    for (DigiLockEntry& e : t->cache) {
        if (!(e.flags & DCE_VALID) || e.loop < 0) continue;
        if (e.loop == loop)
            e.loop = 0;
        else if (e.loop < loop)
            ++e.loop;
    }
    return 1;
}

// Works in two phases: a call with to = -1 marks the valid entries and ignores `from`, then one
// call per loop moves a marked entry and removes its mark. The mark keeps a moved entry from being
// taken twice: to swap 0 and 1, the call 1 to 0 passes over the entry that has just become 1.
int digi_cache_renumber(DocObject* object, int from, int to)
{
    DigiLoopTable* t = digi_table(object);
    if (!t) return DIGI_ERR_ARG1;
    for (DigiLockEntry& e : t->cache) {
        if (!(e.flags & DCE_VALID)) continue;
        if (to == -1) {
            e.flags |= DCE_RENUMBER;
        } else if ((e.flags & DCE_RENUMBER) && e.loop == from) {
            e.loop = to;
            e.flags &= ~DCE_RENUMBER;
            break;
        }
    }
    return 1;
}

// The buffer lives in the cache under loop -1, so digi_reserve_points can grow it like a loop's
// buffer. It stays until digi_scratch_free or digi_cache_free.
int digi_scratch_buffer(DocObject* object, int points, PathPoint** buffer)
{
    if (buffer) *buffer = nullptr;
    DigiLoopTable* t = digi_table(object);
    if (!t) return DIGI_ERR_ARG1;
    PathPoint* buf = new_buffer(points);
    if (!buf) return DIGI_ERR_ARG2;
    t->cache.push_back(DigiLockEntry{std::max(points, 1), -1, DCE_VALID, buf});
    if (buffer) *buffer = buf;
    return int(t->cache.size()) - 1;
}

int digi_scratch_free(DocObject* object)
{
    DigiLoopTable* t = digi_table(object);
    if (!t) return DIGI_ERR_ARG1;
    // Runs from the end, so that erasing an entry shifts only entries already visited.
    for (size_t i = t->cache.size(); i-- > 0;) {
        if (t->cache[i].loop == -1) {
            std::free(t->cache[i].buffer);
            t->cache.erase(t->cache.begin() + long(i));
        }
    }
    return 1;
}

// ---------------------------------------------------------------- loops

int digi_load_loop(DocContext* doc, int loop, PointPool* pool)
{
    DigiLoop* l = nullptr;
    if (int rc = loop_with_pool(doc, loop, pool, &l)) return rc;
    DocObject* obj = digi_state()->object;
    // With a count of 0, the lock below does not fill a new buffer from the working container; the
    // points come from `pool` instead.
    l->count = 0;
    PathPoint* buf = nullptr;
    int idx = dc_lockLoop(obj, loop, &buf);
    if (idx < 0) return DIGI_ERR_ARG2;
    const int n = pool_point_count(pool);
    if (digi_reserve_points(obj, idx, n + DIGI_LOAD_SPARE, &buf) < 0) {
        // The count is still 0 here, so the release takes the loop's former points out of the
        // totals and leaves it empty.
        digi_release_loop(obj, idx, DCE_CHANGED);
        return DIGI_ERR_ARG2;
    }
    const PathPoint* src = pool_points(pool);
    for (int i = 0; i < n; ++i) buf[i] = src[i];
    // The count has to be set before the fillers go in, because the steps below work on the loop
    // as it stands in the table.
    l->count = uint32_t(n);
    // Fillers add entries, so the buffer may move and the count may grow. That is why buf and idx
    // are passed by address and l->count is read again for the next step.
    digi_insert_fillers(obj, &buf, loop, &idx);
    digi_fill_curves(buf, int(l->count));
    digi_loop_bounds(doc, buf, loop);
    digi_release_loop(obj, idx, DCE_CHANGED);
    return 0;
}

// Appends the loop's real points to whatever the pool already holds. The loop is released with 0,
// so copying it out does not mark it as changed.
int digi_loop_to_pool(DocContext* doc, int loop, PointPool* pool)
{
    DigiLoop* l = nullptr;
    if (int rc = loop_with_pool(doc, loop, pool, &l)) return rc;
    DocObject* obj = digi_state()->object;
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(obj, loop, &buf);
    if (idx < 0) return DIGI_ERR_ARG2;
    for (uint32_t i = 0; i < l->count; ++i)
        if (pt_kind(buf[i].code) != PT_SPLINE_FILL) pool_append_point(pool, &buf[i]);
    pool_update_bbox(pool);
    digi_release_loop(obj, idx, 0);
    return 0;
}

int digi_build_loops(DocObject* object)
{
    DigiLoopTable* t = digi_table(object);
    if (!t) return DIGI_ERR_ARG1;
    digi_reset_cursors();
    std::free(t->loops);
    const int n = total_pools(digi_state()->work);
    t->count = 0;
    // The spare step also keeps the array from having size zero when the container has no pools:
    // 12 pools give room for 62 loops, none give room for 50.
    t->capacity = uint32_t(n + DIGI_LOOP_STEP);
    t->loops = static_cast<DigiLoop*>(std::calloc(t->capacity, sizeof(DigiLoop)));
    if (!t->loops) {
        t->capacity = 0;
        return DIGI_ERR_ARG2;
    }
    // The count is set before the points are loaded, because digi_load_loop finds its loop through
    // digi_loop, which refuses an index at or beyond the count.
    t->count = uint32_t(n);
    for (int i = 0; i < n; ++i) {
        PathLayer* layer = nullptr;
        PointPool* pool = nth_pool(digi_state()->work, i, &layer);
        t->loops[i].layer = layer;
        digi_load_loop(digi_state()->doc, i, pool);
    }
    return 1;
}

// Widens a stretch of points to the nearest points that are not on a spline: at or before
// `before`, and after `after`. If 0 is a move, 1 and 2 are spline points and 3 is a line, before =
// 1 and after = 1 give 0 and 3.
void digi_run_limits(const PathPoint* points, int before, int after, int count, int* first, int* last)
{
    auto fixed = [&](int i) {
        const int k = pt_kind(points[i].code);
        return k != PT_SPLINE_CLOSED && k != PT_SPLINE && k != PT_SPLINE_FILL;
    };
    // Without a fixed point on one side, the limit is that end of the loop. An empty loop gives 0
    // and -1.
    int f = 0, l = count - 1;
    for (int i = std::min(before, count - 1); i >= 0; --i)
        if (fixed(i)) {
            f = i;
            break;
        }
    for (int i = std::max(after + 1, 0); i < count; ++i)
        if (fixed(i)) {
            l = i;
            break;
        }
    if (first) *first = f;
    if (last) *last = l;
}

// ---------------------------------------------------------------- object transform

namespace {

// The placement of an object's local point data in the world: the local
// points scaled to the object's size, mirrored, sheared by the slant and
// turned by the rotation about the object's position. The shear changes
// sign when exactly one mirror flag is set.
struct Placement {
    double x0, y0;  // position
    double sx, sy;  // local units to millimetres
    double w, h;    // mirror references
    double c, s;    // cosine and sine of -rotation
    double t;       // shear
    bool mx, my;
};

Placement placement_of(const DocObject* o)
{
    Placement p{};
    p.x0 = o->x;
    p.y0 = o->y;
    // A width factor of 0 counts as 1, and a missing original size leaves the scale at 1, which
    // avoids dividing by zero. Width 50, factor 1.2 and original width 30 give 50 * 1.2 / 30 = 2.
    const double wf = o->width_factor != 0.0 ? o->width_factor : 1.0;
    p.sx = o->tail.sym.orig_width != 0.0 ? o->width * wf / o->tail.sym.orig_width : 1.0;
    p.sy = o->tail.sym.orig_height != 0.0 ? o->height / o->tail.sym.orig_height : 1.0;
    p.w = o->width * wf;
    p.h = o->height;
    const double a = -o->rotation * DIGI_DEG;
    p.c = std::cos(a);
    p.s = std::sin(a);
    p.t = std::tan(o->slant * DIGI_DEG);
    p.mx = o->mirror_x != 0;
    p.my = o->mirror_y != 0;
    if (p.mx != p.my) p.t = -p.t;
    return p;
}

// World to local (the write-back): translate, turn back, shear, mirror.
void to_local(const Placement& p, double origin_x, double origin_y, double* x, double* y)
{
    // The origin comes from the caller and not from the placement, since the editor's frame may
    // have moved away from the object's position. The result stays in millimetres at the object's
    // size and is not divided by sx and sy.
    const double dx = *x - origin_x, dy = *y - origin_y;
    double lx = dx * p.c - dy * p.s;
    const double ly0 = dx * p.s + dy * p.c;
    // The steps of to_world are undone in reverse order: turn, shear, mirror. With t = 0.5 and a
    // height of 4, to_world took 2 off x and this adds it again.
    lx = lx + p.t * ly0;
    double ly = ly0;
    if (p.my) ly = p.h - ly;
    if (p.mx) lx = p.w - lx;
    *x = lx;
    *y = ly;
}

// Local to world: the inverse of to_local, after scaling to the object's size.
void to_world(const Placement& p, double* x, double* y)
{
    // Scaling comes first because the mirror references w and h are sizes in millimetres: with w =
    // 50, a scaled x of 10 mirrors to 40.
    double lx = *x * p.sx, ly = *y * p.sy;
    if (p.mx) lx = p.w - lx;
    if (p.my) ly = p.h - ly;
    lx = lx - p.t * ly;
    // Turn by +rotation: the inverse of (c, s) of -rotation.
    *x = lx * p.c + ly * p.s + p.x0;
    *y = -lx * p.s + ly * p.c + p.y0;
}

// The object's geometry in world millimetres as a new container.
OutlineContainer* world_container(DocContext* doc, DocObject* obj)
{
    OutlineContainer* c = nullptr;
    if ((obj->flags & OBJF_OUTLINE) && obj->outline) {
        // A clone is used because the points are moved to world coordinates in place below, and
        // the object's own outline must keep its local ones.
        c = cnta_clone(obj->outline);
    } else if (!(obj->flags & OBJF_OUTLINE)) {
        c = cnta_new(1);
        if (!c) return nullptr;
        if (PathLayer* layer = logo_obj_read_layer(doc, obj)) {
            layr_set_colour(layer, &obj->color_spec);
            cnta_append_layer(c, &layer);
        }
    } else {
        // The object is marked as an outline but has none yet, as can happen with a newly made
        // one, so it starts with an empty container.
        c = cnta_new(1);
    }
    if (!c) return nullptr;
    const Placement p = placement_of(obj);
    cnta_each_pool(
        c,
        [&](PointPool* pool) {
            PathPoint* pts = pool_points(pool);
            const int n = pool_point_count(pool);
            for (int k = 0; k < n; ++k) to_world(p, &pts[k].x, &pts[k].y);
            pool_update_bbox(pool);
        },
        [](PathLayer* layer, int) { layr_update_bbox(layer); });
    DRect box{};
    cnta_query(c, CNTAQ_BBOX, &box);
    return c;
}

// Whether two containers hold the same loops: layers of the same colour
// with the same points, the editor's selection marks aside.
bool same_loops(OutlineContainer* a, OutlineContainer* b)
{
    // Coordinates are compared exactly, without a tolerance. That works because the loaded copy is
    // cloned after the conversion to world coordinates, so untouched points are equal to the last
    // bit.
    if (!a || !b || cnta_layer_count(a) != cnta_layer_count(b)) return false;
    for (int l = 0; l < cnta_layer_count(a); ++l) {
        PathLayer* la = cnta_layer(a, l);
        PathLayer* lb = cnta_layer(b, l);
        if (std::memcmp(&la->colour, &lb->colour, sizeof la->colour) != 0) return false;
        if (layr_pool_count(la) != layr_pool_count(lb)) return false;
        for (int i = 0; i < layr_pool_count(la); ++i) {
            PointPool* pa = layr_pool(la, i);
            PointPool* pb = layr_pool(lb, i);
            const int n = pool_point_count(pa);
            if (n != pool_point_count(pb)) return false;
            const PathPoint* qa = pool_points(pa);
            const PathPoint* qb = pool_points(pb);
            for (int k = 0; k < n; ++k)
                if ((qa[k].code & ~PTF_SELECTED) != (qb[k].code & ~PTF_SELECTED) || qa[k].x != qb[k].x ||
                    qa[k].y != qb[k].y)
                    return false;
        }
    }
    return true;
}

// The editor frame on entry: the object's box from position and size, or
// the page inside its margins.
DRect entry_frame(DocContext* doc)
{
    DRect r{};
    digi_object_frame(doc, &r);
    return r;
}

}  // namespace

// ---------------------------------------------------------------- object

int digi_load_object(DocContext* doc)
{
    DigiState* st = digi_state();
    if (!st) return DIGI_ERR_ARG1;
    if (!doc) return DIGI_ERR_ARG2;
    st->flags |= DIGI_LOADING;
    // The document's own guide list is set aside while the editor uses a list of its own;
    // digi_unload puts it back.
    st->saved_guides = doc->guides;
    doc->guides = nullptr;
    if (guide_list_new(doc) == 0) guide_add_margin_guides(doc);
    DocObject* obj = doc->current_object;
    // The frame before a new object exists: its position and size, or
    // the page inside its margins.
    const DRect frame = entry_frame(doc);
    if (obj && obj->type == OBJ_VECTOR && sel_count(doc, 0) == 1) {
        // The undo record is opened before the flags and the contour setting of the object are
        // changed below.
        undo_begin_objects(doc, obj, undo_type_groups(OBJ_VECTOR), DIGI_ACT_CHANGE_POINTS);
        undo_mark_after(doc);
    }
    st->new_object = 0;
    if (!obj) {
        if (logo_new_object(doc) && doc->current_object) {
            obj = doc->current_object;
            obj->flags |= OBJF_POINTFILE_NEW | OBJF_OUTLINE;
            st->new_object = 1;
        }
    }
    // Loading needs a vector object that is the one thing selected. Otherwise the function still
    // returns 0 with nothing loaded, so its result does not tell whether there is an object to
    // edit.
    if (obj && obj->type == OBJ_VECTOR && sel_count(doc, 0) == 1) {
        st->doc = doc;
        if (st->work) cnta_free(st->work);
        st->work = world_container(doc, obj);
        if (st->loaded) cnta_free(st->loaded);
        // A second copy is kept in its loaded state, so that digi_unload can tell whether the
        // loops were changed.
        st->loaded = st->work ? cnta_clone(st->work) : nullptr;
        // DIGI_WAS_OUTLINE has to be taken from the object's flag before OBJF_OUTLINE is set on it
        // below.
        st->flags &= ~uint32_t(DIGI_WAS_OUTLINE | DIGI_UNCHANGED);
        if ((obj->flags & OBJF_OUTLINE) && obj->outline) st->flags |= DIGI_WAS_OUTLINE;
        obj->flags |= OBJF_OUTLINE;
        st->object = obj;
        st->frame = frame;
        st->flags |= DIGI_LOADED;
        // The contour is switched off while the points are edited. The flag remembers to switch it
        // on again when leaving and during a save.
        if (obj->contour_on) {
            obj->contour_on = 0;
            st->flags |= DIGI_CONTOUR_WAS_ON;
        }
        st->flags &= ~uint32_t(DIGI_WAS_MODIFIED);
        if (doc->doc_flags & DOC_MODIFIED) st->flags |= DIGI_WAS_MODIFIED;
        st->input_loop = -1;
        st->input_flags = 0;
        st->total_points = st->total_selected = 0;
        st->current_loop = -1;
        st->tool11_flags = 0;
        st->cad_flags = st->cad_shape = 0;
        st->cad_corners = 5;
        st->thin_percent = 50;
        st->glyph_char = ' ';
        // This needs st->object to be set already, since digi_table refuses any other object, and
        // it must come before digi_build_loops, which adds the entries.
        digi_cache_create(obj);
        if (!st->screen) {
            st->screen = static_cast<PNT*>(std::calloc(DIGI_SCREEN_POINTS, sizeof(PNT)));
            st->screen_capacity = st->screen ? DIGI_SCREEN_POINTS : 0;
        }
        if (!st->work) st->work = cnta_new(1);
        digi_build_loops(obj);
        undo_push_stack(doc);
        st->last_object = doc->last_object;
    }
    st->flags &= ~DIGI_LOADING;
    if (doc->draw_mode == DRAW_FILLED)
        doc->view_flags |= VIEW_FILLED;
    else
        doc->view_flags &= ~VIEW_FILLED;
    return 0;
}

int digi_unload(DocContext* doc)
{
    DigiState* st = digi_state();
    if (!st) return DIGI_ERR_ARG1;
    if (!doc) return DIGI_ERR_ARG2;
    digi_xor_overlay(doc);
    if (DocObject* obj = st->object) {
        if (st->flags & DIGI_CONTOUR_WAS_ON) obj->contour_on = 1;
        // This flushes the buffers into the working container, so it has to come before the
        // comparison and the store below, which both read that container.
        digi_cache_free(obj);
        std::free(st->screen);
        st->screen = nullptr;
        st->screen_capacity = 0;
        // Loops left as they were loaded leave the object as it was.
        if ((st->flags & DIGI_WAS_OUTLINE) && !st->new_object && same_loops(st->work, st->loaded))
            st->flags |= DIGI_UNCHANGED;
        else
            digi_store_object(doc, DIGI_STORE_FREE);
    }
    for (OutlineContainer** c : {&st->work, &st->loaded}) {
        if (*c) cnta_free(*c);
        *c = nullptr;
    }
    st->flags &= ~DIGI_LOADED;
    // digi_store_object may already have deleted the object, so obj is not used after that call.
    st->object = nullptr;
    // The editor's list is freed while it is still the document's current one; the saved list may
    // go back only afterwards.
    guide_list_free(doc);
    doc->guides = st->saved_guides;
    st->saved_guides = nullptr;
    doc->view_flags |= VIEW_MARGINS;
    return 0;
}

// Converts the working container back to the object's local coordinates and hands it over as the
// new outline. It does not read the point buffers, so digi_flush_loops has to run first. Without
// DIGI_STORE_FREE the container survives and editing can go on.
int digi_store_object(DocContext* doc, uint32_t flags)
{
    DigiState* st = digi_state();
    if (!st) return DIGI_ERR_ARG1;
    DocObject* obj = st->object;
    if (!doc || !obj) return DIGI_ERR_ARG1;
    DRect box{};
    // The frame comes from the margin guides when they give a box, and otherwise from the one last
    // stored. Its lower left corner is the origin for the conversion.
    if (guide_margin_box(doc, &box) == 0)
        st->frame = box;
    else
        box = st->frame;
    double left = box.left, bottom = box.bottom;
    guide_set_object_frame(doc, box.top, box.left, box.bottom, box.right);
    OutlineContainer* work = st->work;
    // With no loops left, the object goes too. One made on entry is freed at once; an existing one
    // is deleted through the selection, after the undo record opened on entry has been dropped.
    // The error code here also means that st->object is now null.
    if (total_pools(work) == 0) {
        if (st->new_object) {
            obj_unlink_free(doc, obj, 1, 1);
        } else {
            undo_drop_top(doc);
            sel_clear(doc, 0);
            sel_add(doc, obj, 0, 0);
            obj_delete_selection(doc, nullptr, DIGI_ACT_DELETE);
        }
        st->object = nullptr;
        if (flags & DIGI_STORE_FREE) {
            cnta_free(work);
            st->work = nullptr;
        }
        return DIGI_ERR_ARG1;
    }
    const Placement p = placement_of(obj);
    const int nl = cnta_layer_count(work);
    OutlineContainer* out = cnta_new(nl);
    if (!out) return DIGI_ERR_ARG2;
    for (int l = 0; l < nl; ++l) {
        PathLayer* src = cnta_layer(work, l);
        const int np = layr_pool_count(src);
        PathLayer* layer = layr_new(np);
        if (!layer) continue;
        ColorSpec colour{};
        layr_get_colour(src, &colour);
        layr_set_colour(layer, &colour);
        for (int i = 0; i < np; ++i) {
            PointPool* sp = layr_pool(src, i);
            const int n = pool_point_count(sp);
            PointPool* pool = pool_new(n + 1);
            if (!pool) continue;
            const PathPoint* pts = pool_points(sp);
            for (int k = 0; k < n; ++k) {
                if (pt_kind(pts[k].code) == PT_SPLINE_FILL) continue;
                // A copy is converted, so the working container stays in world coordinates for
                // further editing.
                PathPoint q = pts[k];
                to_local(p, left, bottom, &q.x, &q.y);
                pool_append_point(pool, &q);
            }
            pool_update_bbox(pool);
            layr_append_pool(layer, &pool);
        }
        layr_update_bbox(layer);
        cnta_append_layer(out, &layer);
    }
    if (flags & DIGI_STORE_FREE) {
        cnta_free(work);
        st->work = nullptr;
    }
    // The object's size is that of its loops as they are drawn (a curve
    // bulges beyond its points), and an object that is not turned, slanted
    // or mirrored stands at their lower left corner: what it stores is what
    // it shows, wherever the frame's guides lie.
    DRect ob{};
    if (cnta_drawn_box(out, FLAT_DRAWN_BOX_RES, &ob) != 0 || drect_is_empty(ob)) cnta_query(out, CNTAQ_BBOX, &ob);
    // These exact comparisons hold for an object at zero rotation and slant, since cos(0) is 1 and
    // sin(0) and tan(0) are 0.
    if (p.s == 0.0 && p.c == 1.0 && p.t == 0.0 && !p.mx && !p.my) {
        // The shift taken off the points is added to the position, so nothing moves on the page.
        // With left = 100 and a box from 2 to 12, the points move by -2, left becomes 102 and the
        // new box runs from 0 to 10.
        cnta_translate(out, -ob.left, -ob.bottom);
        left += ob.left;
        bottom += ob.bottom;
        ob = DRect{ob.top - ob.bottom, 0.0, 0.0, ob.right - ob.left};
    }
    obj->x = left;
    obj->y = bottom;
    obj->width = std::max(ob.right - ob.left, MIN_SIZE);
    obj->height = std::max(ob.top - ob.bottom, MIN_SIZE);
    logo_obj_set_container(doc, obj, out);
    // The frame is read from the container's box, which holds the points
    // only: it takes the drawn box instead.
    out->bbox = ob;
    obj->tail.sym.src_box[0] = ob.left;
    obj->tail.sym.src_box[1] = ob.bottom;
    obj->tail.sym.src_box[2] = ob.right;
    obj->tail.sym.src_box[3] = ob.top;
    obj_recompute(doc, obj);
    return 0;
}

// Saves into the object while the editor stays open: flushes the buffers, then stores without
// freeing the working container.
int digi_write_object(DocContext* doc, DocObject* object)
{
    DigiState* st = digi_state();
    if (!st || !doc) return DIGI_ERR_ARG1;
    if (!object || object != st->object) return DIGI_ERR_ARG2;
    digi_flush_loops();
    // An editor whose loops are all gone keeps the object until it is left.
    if (total_pools(st->work) == 0) return 1;
    // The object's contour setting is put back just for the store, so the object is recomputed
    // with it, and is switched off again for further editing.
    if (st->flags & DIGI_CONTOUR_WAS_ON) object->contour_on = 1;
    digi_store_object(doc, 0);
    object->contour_on = 0;
    st->flags |= DIGI_SAVED;
    return 1;
}

// Without an editor record the box is not kept anywhere, and the call still returns 0.
int guide_set_object_frame(DocContext* doc, double a, double b, double c, double d)
{
    if (!doc) return -10;
    if (!doc->current_object) return -20;
    // The point editor's frame {y1, x1, y2, x2}: (c, b) its origin, (a, d)
    // the opposite corner.
    if (digi_state()) digi_state()->frame = DRect{a, b, c, d};
    return 0;
}
