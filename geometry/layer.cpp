/*
 * Keeps layers of point pools: each layer is a record inside a module-wide list and owns the pools
 * whose pointers its array holds. layr_init must run before a layer can be made or read, and the
 * last layr_exit frees the layers still in the list. A cached box goes with each layer: adding a
 * pool widens it while it is valid, replacing or removing one marks it stale, and layr_update_bbox
 * computes it anew from the pools. The stored form is a fixed head followed by the pools, written
 * by layr_put and read back in the same order by layr_read_from.
 */
#include "geometry/layer.h"

#include "core/arry.h"
#include "core/list.h"
#include "core/sysutil.h"
#include "geometry/stored.h"
#include "platform/os/bytes.h"

#include <cstdlib>
#include <cstring>

static LayrModule* g_layr = nullptr;

constexpr int32_t LAYR_POOLS_TAG = 1;
// The smallest stored pool: its head and an empty point array.
constexpr int64_t POOL_STORED_MIN = POOL_STORED_HEAD + POOL_STORED_ARRAY_HEAD;

// A layer lies in the payload of its list entry, so its address leads back to the entry. This
// works only for layers that came from layr_new, not for a PathLayer declared elsewhere.
static ListEntry* entry_of(PathLayer* layer)
{
    return list_entry_of(layer);
}

static PathLayer* layer_of(ListEntry* e)
{
    return static_cast<PathLayer*>(list_payload(e));
}

// Turns any answer that is not negative into 0: 3 becomes 0, while -2 stays -2. Callers then see
// only 0 or an error.
static int pass(int rc)
{
    return rc < 0 ? rc : 0;
}

static int count_of(PathLayer* layer)
{
    return arry_count(layer->pools);
}

// Loops that store pools as they go fetch this pointer again for each index instead of holding it
// across the store.
static PointPool** pools_of(PathLayer* layer)
{
    return static_cast<PointPool**>(arry_data(layer->pools));
}

static bool box_valid(const PathLayer* layer)
{
    return (layer->flags & LAYRF_BBOX_STALE) == 0;
}

// Widens a box by another; the empty box of either side changes nothing.
static void box_union(DRect& into, const DRect& b)
{
    if (b.top > into.top) into.top = b.top;
    if (b.left < into.left) into.left = b.left;
    if (b.bottom < into.bottom) into.bottom = b.bottom;
    if (b.right > into.right) into.right = b.right;
}

static void widen_by_pool(PathLayer* layer, PointPool* pool)
{
    // A stale box is left alone: it will be computed from all pools later, this one included.
    if (!box_valid(layer) || !pool) return;
    DRect b;
    if (pool_query(pool, POOLQ_BBOX, &b) == 0) box_union(layer->bbox, b);
}

// ---------------------------------------------------------------------------
// Module.

int layr_init()
{
    // Further starts only count up; each needs its own layr_exit.
    if (g_layr) {
        ++g_layr->refcount;
        return 0;
    }
    // The pool module comes first because layers own pools, and each failure below undoes it
    // again. g_layr is set last, so a failed start leaves no half-built module behind.
    int rc = pool_init();
    if (rc < 0) return rc;
    auto* m = static_cast<LayrModule*>(std::calloc(1, sizeof(LayrModule)));
    if (!m) {
        pool_exit();
        return -1;
    }
    m->registry = list_new(sizeof(PathLayer));
    if (!m->registry) {
        std::free(m);
        pool_exit();
        return -3;
    }
    m->refcount = 1;
    g_layr = m;
    return 0;
}

// Frees the pools of a layer, from the last to the first.
static void free_pools(PathLayer* layer)
{
    int n = count_of(layer);
    PointPool** p = pools_of(layer);
    for (int i = n - 1; i >= 0; --i) {
        if (p[i]) pool_free(p[i]);
    }
    // Emptying the array drops the freed pointers, so a later walk over the layer cannot free them
    // a second time.
    arry_clear(layer->pools);
}

int layr_exit()
{
    if (!g_layr) return -1;
    if (--g_layr->refcount > 0) return 0;
    LayrModule* m = g_layr;
    // Layers that nobody freed go here with their pools, so pointers to them held elsewhere end
    // with the last exit. This has to happen before pool_exit, as the pools need their own module.
    while (ListEntry* e = list_first(m->registry)) {
        PathLayer* l = layer_of(e);
        free_pools(l);
        arry_destroy(l->pools);
        list_remove(m->registry, e);
    }
    list_free(m->registry);
    std::free(m);
    g_layr = nullptr;
    return pool_exit();
}

LayrModule* layr_module()
{
    return g_layr;
}

// ---------------------------------------------------------------------------
// Life.

PathLayer* layr_new(int capacity)
{
    if (!g_layr) return nullptr;
    if (capacity < 1) capacity = 1;
    ArryHeader* a = arry_create(capacity, sizeof(PointPool*), LAYR_POOLS_TAG);
    if (!a) return nullptr;
    // The record is filled on the stack and handed to the list; the layer that callers get is the
    // one in the list entry, not this one. Fields not set below, the colour among them, start as
    // zero.
    PathLayer rec;
    std::memset(&rec, 0, sizeof rec);
    rec.magic = LAYR_MAGIC;
    rec.version = LAYR_VERSION;
    // A new layer starts stale, so appends do not widen its box until layr_update_bbox,
    // layr_set_bbox or layr_clear has made it valid.
    rec.flags = LAYRF_BBOX_STALE;
    rec.pools = a;
    rec.bbox = drect_empty();
    rec.aux_box = drect_empty();
    rec.user = 0;
    ListEntry* e = list_append(g_layr->registry, &rec);
    if (!e) {
        arry_destroy(a);
        return nullptr;
    }
    return layer_of(e);
}

// The pools go with the layer. To keep one, take it out first with layr_remove_pools, which does
// not free it. The module must still be running, since the entry is removed from its registry.
int layr_free(PathLayer* layer)
{
    if (!layer) return -10;
    free_pools(layer);
    int rc = arry_destroy(layer->pools);
    if (rc < 0) return rc;
    list_remove(g_layr->registry, entry_of(layer));
    return 0;
}

int layr_reserve(PathLayer* layer, int capacity)
{
    // Room is only ever added; a smaller request changes nothing and succeeds.
    if (capacity <= arry_info(layer->pools, 1)) return 0;
    return pass(arry_grow(layer->pools, capacity));
}

PathLayer* layr_clone(PathLayer* layer)
{
    if (!layer) return nullptr;
    int n = count_of(layer);
    PathLayer* c = layr_new(n > 0 ? n : 1);
    if (!c) return nullptr;
    c->colour = layer->colour;
    for (int i = 0; i < n; ++i) {
        // The copy gets pools of its own, so either layer can be changed or freed without the
        // other.
        PointPool* p = pool_clone(pools_of(layer)[i]);
        if (!p) break;
        if (arry_set(c->pools, i, &p) < 0) {
            pool_free(p);
            break;
        }
    }
    // arry_set bypasses the box handling, so flags and box are taken over together: a stale source
    // gives a stale copy. The user value is not taken over and stays 0.
    c->flags = layer->flags;
    c->bbox = layer->bbox;
    c->aux_box = layer->aux_box;
    return c;
}

// With bit 1 the pools are freed; without it they only leave the array and must be freed by
// whoever else holds them. The box becomes empty but valid, so the next pool appended sets it to
// that pool's own box.
int layr_clear(PathLayer* layer, unsigned flags)
{
    if (flags & 1) free_pools(layer);
    arry_clear(layer->pools);
    layer->flags &= ~LAYRF_BBOX_STALE;
    layer->bbox = drect_empty();
    return 0;
}

// ---------------------------------------------------------------------------
// Pools.

int layr_pool_count(PathLayer* layer)
{
    return layer ? count_of(layer) : 0;
}

PointPool* layr_pool(PathLayer* layer, int i)
{
    return layer && i >= 0 && i < count_of(layer) ? pools_of(layer)[i] : nullptr;
}

// Unlike layr_pool, this reports a bad index through the array's error code, and it needs a layer
// that is not null.
int layr_get_pool(PathLayer* layer, int i, PointPool** out)
{
    return pass(arry_get(layer->pools, i, out));
}

// On success the layer owns the pool and will free it. On failure it stays with the caller, which
// must free it, as layr_append_points does.
int layr_append_pool(PathLayer* layer, PointPool** p)
{
    int rc = arry_append(layer->pools, p);
    if (rc < 0) return rc;
    widen_by_pool(layer, *p);
    return 0;
}

bool layr_append_points(PathLayer* layer, const PathPoint* pts, int n)
{
    PointPool* p = pool_new(n);
    if (!p) return false;
    // Either failure leaves the new pool outside the layer, so one pool_free covers both.
    if (pool_set_points(p, 0, pts, n) < 0 || layr_append_pool(layer, &p) < 0) {
        pool_free(p);
        return false;
    }
    return true;
}

int layr_insert_pools(PathLayer* layer, int i, PointPool** p)
{
    int rc = arry_insert(layer->pools, i, p, 1);
    if (rc < 0) return rc;
    widen_by_pool(layer, *p);
    return 0;
}

// The pool that was at i is not freed; a caller that replaces it with another must still hold it
// and free it.
int layr_set_pool(PathLayer* layer, int i, PointPool** p)
{
    // Taken before the store, which may lengthen the array. With 3 pools, i = 1 replaces one that
    // may have set an edge of the box, so the box goes stale; i = 3 adds one, and widening is
    // enough.
    int before = count_of(layer);
    int rc = arry_set(layer->pools, i, p);
    if (rc < 0) return rc;
    if (box_valid(layer)) {
        if (i < before)
            layer->flags |= LAYRF_BBOX_STALE;
        else
            widen_by_pool(layer, *p);
    }
    return 0;
}

// The pools are taken out but not freed, so they pass to the caller. The box goes stale because it
// cannot be narrowed without looking at the pools that remain.
int layr_remove_pools(PathLayer* layer, int i, int n)
{
    if (n <= 0) return 0;
    int rc = arry_delete(layer->pools, i, n);
    if (rc < 0) return rc;
    layer->flags |= LAYRF_BBOX_STALE;
    return 0;
}

int layr_append_layer(PathLayer* layer, PathLayer* other, int move)
{
    return layr_append_layer_offset(layer, other, move, 0, 0);
}

int layr_append_layer_offset(PathLayer* layer, PathLayer* other, int move, double dx, double dy)
{
    if (!layer || !other) return -10;
    // The count is fixed before the loop, so appending a copy of a layer to itself doubles it and
    // ends.
    int n = count_of(other);
    int rc = 0;
    int taken = 0;
    for (int i = 0; i < n; ++i) {
        PointPool* p = pools_of(other)[i];
        if (!move) {
            p = pool_clone(p);
            if (!p) {
                rc = -3;
                break;
            }
        }
        // Done before the append, so that the layer's box is widened by the pool at its final
        // place.
        if (dx != 0 || dy != 0) pool_translate(p, dx, dy);
        rc = layr_append_pool(layer, &p);
        if (rc < 0) {
            if (!move) pool_free(p);
            break;
        }
        // Counts the pools that arrived, so that after a failed move the source gives up just
        // those. If the fourth of 5 fails, 3 leave the source and 2 stay.
        ++taken;
    }
    // The pools taken now belong to layer; the source keeps none of them.
    if (move && taken > 0) layr_remove_pools(other, 0, taken);
    return rc;
}

// ---------------------------------------------------------------------------
// Attributes.

int layr_set_bbox(PathLayer* layer, const DRect* box)
{
    if (!box) return -1;
    // The given box counts as valid from here on, and later appends widen it; it is not compared
    // with the pools.
    layer->bbox = *box;
    layer->flags &= ~LAYRF_BBOX_STALE;
    return 0;
}

int layr_set_aux_box(PathLayer* layer, const DRect* box)
{
    if (!box) return -1;
    layer->aux_box = *box;
    return 0;
}

int layr_test_flags(PathLayer* layer, uint32_t mask)
{
    // One common bit is enough for 1; the mask need not match in full.
    return (layer->flags & mask) ? 1 : 0;
}

int layr_set_flags(PathLayer* layer, uint32_t mask)
{
    layer->flags |= mask;
    return 0;
}

int layr_clear_flags(PathLayer* layer, uint32_t mask)
{
    layer->flags &= ~mask;
    return 0;
}

int layr_set_user(PathLayer* layer, int value)
{
    if (!layer) return -1;
    layer->user = value;
    return 0;
}

int layr_get_user(PathLayer* layer)
{
    return layer ? layer->user : 0;
}

int layr_set_colour(PathLayer* layer, const ColorSpec* c)
{
    if (!layer || !c) return -1;
    col_spec_copy(c, &layer->colour);
    return 0;
}

int layr_get_colour(PathLayer* layer, ColorSpec* out)
{
    if (!layer || !out) return -1;
    col_spec_copy(&layer->colour, out);
    return 0;
}

// The box is gathered in a local, so a failing query leaves the old box and its flag as they were.
// A layer without pools gets the empty box, marked valid.
int layr_update_bbox(PathLayer* layer)
{
    DRect box = drect_empty();
    int n = count_of(layer);
    for (int i = 0; i < n; ++i) {
        DRect b;
        int rc = pool_query(pools_of(layer)[i], POOLQ_BBOX, &b);
        if (rc < 0) return rc;
        box_union(box, b);
    }
    layer->bbox = box;
    layer->flags &= ~LAYRF_BBOX_STALE;
    return 0;
}

int layr_clear_point_flags(PathLayer* layer)
{
    int n = count_of(layer);
    for (int i = 0; i < n; ++i) {
        PointPool* p = pools_of(layer)[i];
        pool_clear_point_flags(p);
        // Storing the same pool again changes nothing in the array, but it marks a valid box as
        // stale.
        int rc = layr_set_pool(layer, i, &p);
        if (rc < 0) return rc;
    }
    return 0;
}

// A null layer answers 0 to every selector, even LAYRQ_BBOX, and arg is then not written. Callers
// that need the box must make sure of the layer first.
int layr_query(PathLayer* layer, int selector, void* arg)
{
    if (!layer) return 0;
    int n = count_of(layer);
    PointPool** p = pools_of(layer);
    switch (selector) {
    case LAYRQ_BBOX: {
        if (!arg) return -1;
        // A stale box is computed on demand, unless LAYRF_BBOX_FIXED is set; then the stored box
        // is answered as it is.
        if (!box_valid(layer) && !(layer->flags & LAYRF_BBOX_FIXED)) {
            int rc = layr_update_bbox(layer);
            if (rc < 0) return rc;
        }
        *static_cast<DRect*>(arg) = layer->bbox;
        return 0;
    }
    case LAYRQ_POOLS:
        return n;
    case LAYRQ_POINTS:
    case LAYRQ_POINTS_ALL: {
        int total = 0;
        for (int i = 0; i < n; ++i) total += pool_query(p[i], POOLQ_COUNT, nullptr);
        return total;
    }
    case LAYRQ_OPEN_POOLS: {
        int open = 0;
        for (int i = 0; i < n; ++i) {
            if (pool_query(p[i], POOLQ_CLOSED, arg) == 0) ++open;
        }
        return open;
    }
    case LAYRQ_RAY_CROSSINGS:
    case LAYRQ_RAY_CROSSINGS_STRICT: {
        // The hits of all pools are added up, so an outline hit once and a hole in another pool
        // hit once give 2.
        int sel = selector == LAYRQ_RAY_CROSSINGS ? POOLQ_RAY_CROSSINGS : POOLQ_RAY_CROSSINGS_STRICT;
        int hits = 0;
        for (int i = 0; i < n; ++i) hits += pool_query(p[i], sel, arg);
        return hits;
    }
    case LAYRQ_AUX_BOX:
        if (!arg) return -1;
        *static_cast<DRect*>(arg) = layer->aux_box;
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Operations on every pool.

int layr_rotate(PathLayer* layer, PathPoint centre, double angle)
{
    if (!layer) return -10;
    // Leaves before anything is touched, so a valid box stays valid.
    if (angle == 0) return 0;
    int n = count_of(layer);
    for (int i = 0; i < n; ++i) {
        int rc = pool_rotate(pools_of(layer)[i], centre, angle);
        if (rc < 0) return rc;
    }
    // The pools turned in place; the layer box no longer holds.
    if (n > 0) layer->flags |= LAYRF_BBOX_STALE;
    return 0;
}

int layr_translate(PathLayer* layer, double dx, double dy)
{
    if (!layer) return -10;
    int n = count_of(layer);
    for (int i = 0; i < n; ++i) {
        PointPool* p = pools_of(layer)[i];
        int rc = pool_translate_points(p, dx, dy);
        if (rc < 0) return rc;
        // The pool has moved in place; storing it again at its own index is what marks the layer's
        // box stale.
        rc = layr_set_pool(layer, i, &p);
        if (rc < 0) return rc;
    }
    return 0;
}

// The lengths are added to what the caller passes in, so both sums must start at a set value. Two
// pools with straight parts of 10 and 5 raise *straight from 0 to 15. Either pointer may be null.
int layr_length(PathLayer* layer, double* straight, double* curved)
{
    if (!layer) return -10;
    int n = count_of(layer);
    for (int i = 0; i < n; ++i) {
        double s = 0, c = 0;
        int rc = pool_length(pools_of(layer)[i], &s, &c);
        if (rc < 0) return rc;
        if (straight) *straight += s;
        if (curved) *curved += c;
    }
    return 0;
}

int layr_drop_close_points(PathLayer* layer, double distance)
{
    if (!layer) return -10;
    int n = count_of(layer);
    for (int i = 0; i < n; ++i) {
        int rc = pool_drop_close_points(pools_of(layer)[i], distance);
        if (rc < 0) return rc;
    }
    if (n > 0) layer->flags |= LAYRF_BBOX_STALE;
    return 0;
}

// ---------------------------------------------------------------------------
// Stored form.

void layr_put(PathLayer* layer, ByteWriter& w)
{
    if (!layer) return;
    int n = count_of(layer);
    PointPool** p = pools_of(layer);
    // The order of these fields is the stored format: layr_read_from reads them in the same
    // sequence, and LAYR_STORED_HEAD must match their total size. aux_box is not stored.
    w.le32(static_cast<uint32_t>(layer->magic));
    w.le32(static_cast<uint32_t>(layer->version));
    w.le32(layer->flags);
    w.le_f64(layer->bbox.top);
    w.le_f64(layer->bbox.left);
    w.le_f64(layer->bbox.bottom);
    w.le_f64(layer->bbox.right);
    w.le32(static_cast<uint32_t>(layer->user));
    col_spec_write(w, layer->colour);
    w.le32(static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) pool_put(p[i], w);
}

// With fd -1 nothing is written and the answer is the size in bytes: the head plus what each pool
// reports. With a real descriptor the answer is 0 or -1, not a size.
int64_t layr_write(PathLayer* layer, int fd)
{
    if (!layer) return 0;
    if (fd == -1) {
        int n = count_of(layer);
        PointPool** p = pools_of(layer);
        int64_t size = LAYR_STORED_HEAD;
        for (int i = 0; i < n; ++i) size += pool_write(p[i], -1);
        return size;
    }
    // The whole layer goes in one write.
    ByteWriter w;
    layr_put(layer, w);
    return geo_fd_write(fd, w.data().data(), w.size()) ? 0 : -1;
}

PathLayer* layr_read(int fd)
{
    if (fd == -1) return nullptr;
    GeoInput in;
    in.fd = fd;
    return layr_read_from(in);
}

PathLayer* layr_read_from(GeoInput& in)
{
    if (!g_layr) return nullptr;
    uint8_t head[LAYR_STORED_HEAD];
    if (!in.read(head, sizeof head)) return nullptr;
    BufferReader r(head, sizeof head);
    int32_t magic = 0, version = 0, user = 0, count = 0;
    uint32_t flags = 0;
    DRect box{};
    ColorSpec colour;
    r.le_i32(magic);
    r.le_i32(version);
    r.le32(flags);
    r.le_f64(box.top);
    r.le_f64(box.left);
    r.le_f64(box.bottom);
    r.le_f64(box.right);
    r.le_i32(user);
    col_spec_read(r, colour);
    r.le_i32(count);
    if (!r.ok() || count < 0) return nullptr;
    int64_t left = in.remaining();
    // A count that the remaining input could not hold even with the smallest pools is refused
    // before anything is allocated. The product is formed in 64 bits so a large count cannot
    // overflow it. A negative remainder skips the test.
    if (left >= 0 && int64_t(count) * POOL_STORED_MIN > left) return nullptr;

    // The count comes from the input, so the first allocation is capped: a count of 5000 starts
    // with room for 1024, and storing further pools has to extend the array.
    PathLayer* layer = layr_new(count < 1024 ? count : 1024);
    if (!layer) return nullptr;
    for (int i = 0; i < count; ++i) {
        PointPool* p = pool_read_from(in);
        if (!p || arry_set(layer->pools, i, &p) < 0) {
            // A damaged layer is refused whole: what follows it on the
            // descriptor could not be read in step anyway.
            if (p) pool_free(p);
            layr_free(layer);
            return nullptr;
        }
    }
    (void)magic;
    (void)version;
    // Set after the pools are in. arry_set does not touch the box, so the stored flags and box
    // replace the stale, empty state from layr_new as a pair.
    layer->flags = flags;
    layer->bbox = box;
    layer->user = user;
    layer->colour = colour;
    sys_colorspec_fix_model(&layer->colour);
    return layer;
}
