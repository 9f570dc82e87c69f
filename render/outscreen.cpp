// The screen collector and its drawing: each layer of an object as one
// path of polylines on the window (even-odd fill in the filled view, a
// one-pixel pen), the smoothed variant behind the debug window's "Flag 4",
// and the cached variant that keeps finished images of complex objects in
// the view cache store.
#include "core/arry.h"
#include "geometry/geom.h"
#include "core/bus.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "core/sysutil.h"
#include "core/systime.h"
#include "document/object.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/layerops.h"
#include "geometry/pool.h"
#include "platform/draw/dc.h"
#include "render/draw.h"
#include "render/out_collect.h"
#include "render/vcache_store.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t WHITE_FILL = 0xFAFAFA;   // the fill of white layers
constexpr uint32_t WHITE_PEN = 0x0AC0C0C0;  // light grey outline of white layers (low 24 bits)
constexpr int GDIPLUS_FLAG = 3;             // "Flag 4" of the debug window

PathCollector*& screen()
{
    return out_screen_collector;
}

bool gdiplus_on()
{
    return log_flags().window[GDIPLUS_FLAG] != 0;
}

// How one layer is drawn.
struct LayerStyle {
    bool filled;
    uint32_t brush;
    uint32_t pen;
};

LayerStyle style_of(DrawDC* target, PathLayer* layer, bool filled)
{
    ColorSpec colour{};
    layr_get_colour(layer, &colour);
    const uint32_t rgb = sys_colorspec_to_colorref(&colour);
    const bool white = rgb == WHITE;
    const bool grey_pen = app_options && app_options->draw_white_as_gray;
    LayerStyle s{filled, dc_nearest_colour(target, white ? WHITE_FILL : rgb), dc_nearest_colour(target, rgb)};
    if (white && (!filled || grey_pen)) s.pen = dc_nearest_colour(target, WHITE_PEN & 0xFFFFFF);
    return s;
}

// The paths of a layer that are drawn: not the open paths of the object
// being edited in the point editor, and not those of fewer than two points.
bool path_drawn(DocContext* ctx, DocObject* obj, PointPool* pool)
{
    if (!pool || pool_query(pool, POOLQ_COUNT, nullptr) < 2) return false;
    if ((ctx->kind & WINKIND_POINT_EDIT) && obj == ctx->current_object && !pool_query(pool, POOLQ_CLOSED, nullptr))
        return false;
    return true;
}

// The window points of one layer, paths in a row; consecutive equal points
// once, the closing point of a filled path dropped, paths of fewer than two
// points left out.
// (The points' storage is left uninitialised when it grows: every point
// is written before it is read.)
template <typename T>
struct NoInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = NoInitAllocator<U>;
    };
    NoInitAllocator() = default;
    template <typename U>
    NoInitAllocator(const NoInitAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... A>
    void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

template <typename P>
struct Figures {
    std::vector<P, NoInitAllocator<P>> pts;
    std::vector<int> counts;
};

// Calls each(pool) for every drawn path of a layer, in order; false when
// memory ran out on the way.
template <typename Each>
bool each_drawn_path(DocContext* ctx, DocObject* obj, PathLayer* layer, Each each)
{
    try {
        const int pools = layr_query(layer, LAYRQ_POOLS, nullptr);
        for (int j = 0; j < pools; ++j) {
            PointPool* pool = nullptr;
            layr_get_pool(layer, j, &pool);
            if (path_drawn(ctx, obj, pool)) each(pool);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

template <typename P, typename Map>
bool collect(DocContext* ctx, DocObject* obj, PathLayer* layer, bool filled, Map map, Figures<P>& out)
{
    return each_drawn_path(ctx, obj, layer, [&](PointPool* pool) {
        const size_t start = out.pts.size();
        const int n = pool_query(pool, POOLQ_COUNT, nullptr);
        const PathPoint* p = pool_points(pool);
        for (int k = 0; k < n; ++k) {
            const P w = map(p[k]);
            if (out.pts.size() > start && out.pts.back().h == w.h && out.pts.back().v == w.v) continue;
            out.pts.push_back(w);
        }
        if (filled && out.pts.size() - start >= 2 && out.pts.back().h == out.pts[start].h &&
            out.pts.back().v == out.pts[start].v)
            out.pts.pop_back();
        if (out.pts.size() - start < 2) {
            out.pts.resize(start);
            return;
        }
        out.counts.push_back(int(out.pts.size() - start));
    });
}

// The integer window points of a layer, as collect makes them: each path
// mapped at once, then its repeated points, its closing point (filled)
// or the whole path (fewer than two points) dropped in place.
bool collect_window(DocContext* ctx, DocObject* obj, PathLayer* layer, bool filled, int dh, int dv,
                    Figures<DcPoint>& out)
{
    static_assert(sizeof(DcPoint) == 2 * sizeof(int32_t) && offsetof(DcPoint, h) == 0 &&
                  offsetof(DcPoint, v) == sizeof(int32_t));
    return each_drawn_path(ctx, obj, layer, [&](PointPool* pool) {
        const size_t start = out.pts.size();
        const int n = pool_query(pool, POOLQ_COUNT, nullptr);
        out.pts.resize(start + size_t(n));
        DcPoint* w = out.pts.data() + start;
        view_path_points_to_window(ctx, pool_points(pool), n, &w->h);
        size_t kept = 0;
        for (int k = 0; k < n; ++k) {
            const DcPoint p{w[k].h - dh, w[k].v - dv};
            if (kept > 0 && w[kept - 1].h == p.h && w[kept - 1].v == p.v) continue;
            w[kept++] = p;
        }
        if (filled && kept >= 2 && w[kept - 1].h == w[0].h && w[kept - 1].v == w[0].v) --kept;
        if (kept < 2) {
            out.pts.resize(start);
            return;
        }
        out.pts.resize(start + kept);
        out.counts.push_back(int(kept));
    });
}

// The points of the layer being drawn, kept from one layer to the next
// (user-interface thread only; a layer is drawn whole before the next).
Figures<DcPoint>& window_figures()
{
    static Figures<DcPoint> f;
    f.pts.clear();
    f.counts.clear();
    return f;
}

// One layer through the device drawing: integer window points shifted by
// (dh, dv); the number of window points drawn, -100 without memory.
int draw_layer_gdi(DocContext* ctx, DocObject* obj, DrawDC* dc, PathLayer* layer, const LayerStyle& s, int dh, int dv)
{
    Figures<DcPoint>& f = window_figures();
    if (!collect_window(ctx, obj, layer, s.filled, dh, dv, f)) return -100;
    dc_poly_polyline(dc, f.pts.data(), f.counts.data(), int(f.counts.size()), s.filled, s.brush, s.pen);
    return int(f.pts.size());
}

// One layer through the smoothed drawing: unrounded window points.
int draw_layer_smooth(DocContext* ctx, DocObject* obj, DrawDC* dc, PathLayer* layer, const LayerStyle& s)
{
    Figures<DcPointF> f;
    auto map = [&](const PathPoint& p) {
        DcPointF w{};
        view_path_point_to_window_float(ctx, &p, &w.h, &w.v);
        return w;
    };
    if (!collect(ctx, obj, layer, s.filled, map, f)) return -100;
    dc_poly_polyline_f(dc, f.pts.data(), f.counts.data(), int(f.counts.size()), s.filled, s.brush, s.pen);
    return int(f.pts.size());
}

// Whether every path of the layer is open, as layr_split_open tells them
// with that tolerance (a layer without paths is not).
bool all_open(PathLayer* layer, double tolerance)
{
    const int n = layr_pool_count(layer);
    if (n <= 0 || layr_query(layer, LAYRQ_OPEN_POOLS, nullptr) == 0) return false;
    for (int i = 0; i < n; ++i)
        if (pool_is_closed(layr_pool(layer, i), tolerance)) return false;
    return true;
}

// A layer drawn filled or not; in the filled view its open paths are moved
// aside, drawn as lines afterwards and given back. The window points drawn.
int draw_layer(DocContext* ctx, DocObject* obj, DrawDC* dc, PathLayer* layer, bool filled, bool smooth, int dh, int dv)
{
    const LayerStyle s = style_of(dc, layer, filled);
    PathLayer* open = nullptr;
    if (filled) {
        DRect box{};
        layr_query(layer, LAYRQ_BBOX, &box);
        const double height = box.top - box.bottom;
        const double tolerance = height > 1.0 ? 0.002 * height : 0.5;
        if (all_open(layer, tolerance)) {
            // The split would move every path aside and leave nothing to
            // fill: the paths are drawn as lines where they are.
            const LayerStyle lines{false, s.brush, s.pen};
            return smooth ? draw_layer_smooth(ctx, obj, dc, layer, lines)
                          : draw_layer_gdi(ctx, obj, dc, layer, lines, dh, dv);
        }
        open = layr_split_open(layer, &tolerance);
    }
    auto one = [&](PathLayer* l, const LayerStyle& st) {
        return smooth ? draw_layer_smooth(ctx, obj, dc, l, st) : draw_layer_gdi(ctx, obj, dc, l, st, dh, dv);
    };
    int drawn = one(layer, s);
    if (open) {
        const LayerStyle lines{false, s.brush, s.pen};
        const int more = one(open, lines);
        drawn = drawn < 0 ? drawn : (more < 0 ? more : drawn + more);
        layr_append_layer(layer, open, 1);
        layr_free(open);
    }
    return drawn;
}

// Draws every layer; the window points drawn, or -100.
int draw_layers(DocContext* ctx, DocObject* obj, DrawDC* dc, OutlineContainer* paths, bool filled, bool smooth, int dh,
                int dv)
{
    int total = 0;
    const int layers = cnta_query(paths, CNTAQ_LAYERS, nullptr);
    for (int i = 0; i < layers; ++i) {
        PathLayer* layer = nullptr;
        cnta_get_layer(paths, i, &layer);
        if (!layer) continue;
        const int n = draw_layer(ctx, obj, dc, layer, filled, smooth, dh, dv);
        if (n < 0) return n;
        total += n;
    }
    return total;
}

bool is_filled(const DocContext* ctx, const DocObject* obj)
{
    return ctx->draw_mode == DRAW_FILLED && !(obj && (obj->flags & OBJF_NOFILL));
}

// The drawing target: the context's own with VIEW_BITMAP, else the
// window's (made here, released by the caller when `made`).
DrawDC* target_of(DocContext* ctx, bool* made)
{
    *made = false;
    if (ctx->view_flags & VIEW_BITMAP) return ctx->draw_dc;
    DrawDC* dc = ctx->window ? dc_for_window(ctx->window) : nullptr;
    *made = dc != nullptr;
    return dc;
}

void broadcast_draw(uint32_t code, DocContext* ctx, DocObject* obj, DrawDC* target, OutlineContainer* paths)
{
    if (ctx->draw_mode == DRAW_MEASURE_GROUP) return;
    DrawEventRecord rec = out_draw_record(ctx, obj, target, paths);
    bus_broadcast(code, &rec, 0);
}

// The paths kept for reuse while a window is painted.
constexpr size_t SPARE_POOLS_MAX = 4096;       // paths
constexpr int32_t SPARE_POOL_ROOM_MAX = 4096;  // points one kept path may hold
constexpr size_t SPARE_LAYERS_MAX = 64;        // layers
constexpr int32_t SPARE_LAYER_ROOM_MAX = 256;  // paths one kept layer may hold
struct SparePools {
    int holds = 0;
    std::vector<PointPool*> pools;
    std::vector<PathLayer*> layers;     // emptied layers for the next objects
    OutlineContainer* paths = nullptr;  // an emptied container for the next object
};
SparePools g_spare;

void free_spare_pools()
{
    for (PointPool* p : g_spare.pools) pool_free(p);
    g_spare.pools.clear();
    for (PathLayer* l : g_spare.layers) layr_free(l);
    g_spare.layers.clear();
    if (g_spare.paths) cnta_free(g_spare.paths);
    g_spare.paths = nullptr;
}

// Keeps a layer, its paths already taken out, for the next object: set
// back to what layr_new gives. Returns false if it is not kept.
bool keep_layer(PathLayer* layer)
{
    if (!layer || g_spare.layers.size() >= SPARE_LAYERS_MAX || layr_pool_count(layer) != 0 ||
        arry_info(layer->pools, ARRY_INFO_CAPACITY) > SPARE_LAYER_ROOM_MAX)
        return false;
    layer->flags = LAYRF_BBOX_STALE;
    layer->bbox = drect_empty();
    layer->aux_box = drect_empty();
    layer->user = 0;
    layer->colour = ColorSpec{};
    g_spare.layers.push_back(layer);
    return true;
}

// Keeps the container, its paths already taken out, as the next one:
// emptied to what cnta_new gives, its layers kept while there is room.
// Returns false if it is not kept.
bool keep_container(OutlineContainer* paths)
{
    if (g_spare.paths) return false;
    g_spare.layers.reserve(SPARE_LAYERS_MAX);
    const int layers = cnta_layer_count(paths);
    for (int i = layers - 1; i >= 0; --i) {
        PathLayer* layer = cnta_layer(paths, i);
        if (keep_layer(layer) && cnta_delete_layers(paths, i, 1, 0) < 0) {
            // Still in the container: it goes with it.
            g_spare.layers.pop_back();
            return false;
        }
    }
    if (cnta_delete_layers(paths, 0, cnta_layer_count(paths), 1) < 0 || cnta_clear_colours(paths) < 0) return false;
    paths->type = 0;
    paths->attribute = 1;
    paths->bbox = DRect{0, 0, 0, 0};
    paths->user = 0;
    g_spare.paths = paths;
    return true;
}

// Takes the paths out of the container's layers: emptied into the spares
// while there is room, freed otherwise.
void keep_pools(OutlineContainer* paths)
{
    cnta_each_pool(
        paths,
        [](PointPool* p) {
            if (g_spare.pools.size() >= SPARE_POOLS_MAX)
                pool_free(p);
            else if (pool_recycle(p, SPARE_POOL_ROOM_MAX))
                g_spare.pools.push_back(p);
        },
        [](PathLayer* layer, int) {
            if (layr_pool_count(layer) > 0) layr_clear(layer, 0);
        });
}

void release_paths()
{
    PathCollector* c = screen();
    if (!c) return;
    if (c->paths) {
        bool kept = false;
        if (g_spare.holds > 0) {
            try {
                g_spare.pools.reserve(SPARE_POOLS_MAX);
                keep_pools(c->paths);
                kept = keep_container(c->paths);
            } catch (const std::bad_alloc&) {
                // The paths are freed with their container.
            }
        }
        if (!kept) cnta_free(c->paths);
    }
    c->paths = nullptr;
    c->pool = nullptr;
    c->layer = nullptr;
}

// The object's pixel rectangle: its box through the view mapping.
RCT pixel_rect(DocContext* ctx, const DocObject* obj)
{
    return view_world_to_window_rect(ctx, obj->bbox);
}

bool overlaps_client(DocContext* ctx, const RCT& r)
{
    const RCT& c = ctx->view.client_rect;
    return r.left <= c.right && r.right >= c.left && r.top <= c.bottom && r.bottom >= c.top;
}

// ------------------------------------------------------------------ cache

// The stored image of the pair into img; false when there is none that
// fits (an image of another depth is removed).
bool fetch(DocContext* ctx, DocObject* obj, DrawDC* img)
{
    const auto* data = static_cast<const uint8_t*>(vcache_store_find(ctx, obj));
    const int size = vcache_store_find_size(ctx, obj);
    if (!data || size < VCACHE_IMAGE_HEAD) return false;
    int32_t head[3];
    std::memcpy(head, data, sizeof head);
    if (head[2] != dc_bits_per_pixel(img)) {
        vcache_store_remove(ctx, obj);
        return false;
    }
    if ((head[0] != dc_width(img) || head[1] != dc_height(img)) && dc_resize(img, head[0], head[1]) != 0) return false;
    if (size_t(size) - VCACHE_IMAGE_HEAD != dc_bits_size(img)) return false;
    if (dc_set_bits(img, data + VCACHE_IMAGE_HEAD, dc_bits_size(img)) != 0) return false;
    log_trace("cache\n");
    return true;
}

void store(DocContext* ctx, DocObject* obj, DrawDC* img)
{
    const size_t bits = dc_bits_size(img);
    if (bits == 0 || bits > size_t(INT32_MAX - VCACHE_IMAGE_HEAD)) return;
    auto* data = static_cast<uint8_t*>(vcache_store_add(ctx, obj, int(bits) + VCACHE_IMAGE_HEAD));
    if (!data) return;
    const int32_t head[4] = {dc_width(img), dc_height(img), dc_bits_per_pixel(img), 0};
    std::memcpy(data, head, sizeof head);
    dc_get_bits(img, data + VCACHE_IMAGE_HEAD, bits);
}

int draw_cached(DocContext* ctx, DocObject* obj, bool filled)
{
    PathCollector* c = screen();
    OutlineContainer* paths = c ? c->paths : nullptr;
    if (!paths) return -20;
    if (cnta_query(paths, CNTAQ_POINTS, nullptr) <= 1) {
        release_paths();
        return -30;
    }
    bool made = false;
    DrawDC* target = target_of(ctx, &made);
    const bool window = !(ctx->view_flags & VIEW_BITMAP);
    const RCT r = pixel_rect(ctx, obj);
    DrawDC* img = dc_create_memory(r.right - r.left + 3, r.bottom - r.top + 3);
    broadcast_draw(EV_DRAW_PATHS_BEGIN, ctx, obj, target, paths);
    bool fetched = false, keep = false;
    if (img && window && vcache_store_check(ctx, obj) == 0) fetched = fetch(ctx, obj, img);
    if (img && !fetched) {
        log_trace("no cache\n");
        dc_fill_white(img);
        const int drawn = draw_layers(ctx, obj, img, paths, filled, false, r.left, r.top);
        const int limit = vcache_store_point_limit();
        keep = window && limit >= 0 && drawn >= limit;
    }
    if (img && target) dc_copy_transparent(target, r.left, r.top, img);
    if (keep) store(ctx, obj, img);
    broadcast_draw(EV_DRAW_PATHS_END, ctx, obj, target, paths);
    release_paths();
    dc_free(img);
    if (made) dc_free(target);
    return 0;
}

}  // namespace

PathCollector* out_screen_collector = nullptr;

int out_screen_init()
{
    return out_collector_init(screen());
}

int out_screen_exit()
{
    free_spare_pools();
    g_spare.holds = 0;
    return out_collector_exit(screen());
}

int out_screen_begin(DocContext*, DocObject* obj, OutlineJob* job)
{
    PathCollector* c = screen();
    if (!c) return -10;
    if (job && job->layers) {
        c->pool = nullptr;
        c->layer = nullptr;
        if (c->paths && c->paths != job->layers) cnta_free(c->paths);
        c->paths = job->layers;
        return 0;
    }
    return out_collector_fresh(c, obj ? obj->color_spec : out_default_colour());
}

int out_screen_add_point(DocContext*, const PathPoint* p)
{
    return out_collector_add_point(screen(), p);
}

void out_screen_move_to(DocContext* ctx, const PathPoint* p)
{
    out_screen_add_point(ctx, p);
}

void out_screen_draw_to(DocContext* ctx, const PathPoint* p)
{
    // A point that continues the open path goes straight into it, as the
    // collector would put it.
    PathCollector* c = screen();
    if (c && p && c->pool && pt_kind(p->code) != PT_MOVE) {
        if (pool_append_point(c->pool, p) >= 0) ++c->path_points;
        return;
    }
    out_screen_add_point(ctx, p);
}

int out_screen_add_layer(PathLayer* layer)
{
    return out_collector_add_layer(screen(), layer);
}

OutlineContainer* out_screen_paths()
{
    return screen() ? screen()->paths : nullptr;
}

int out_screen_set_paths(OutlineContainer* c)
{
    return out_collector_set_paths(screen(), c);
}

void out_screen_release()
{
    release_paths();
}

OutlineContainer* out_screen_new_paths(int capacity)
{
    OutlineContainer* c = g_spare.paths;
    g_spare.paths = nullptr;
    return c ? c : cnta_new(capacity);
}

PathLayer* out_screen_new_layer()
{
    if (g_spare.layers.empty()) return layr_new(1);
    PathLayer* layer = g_spare.layers.back();
    g_spare.layers.pop_back();
    return layer;
}

PathLayer* out_screen_current_layer()
{
    return screen() ? screen()->layer : nullptr;
}

void out_screen_hold_pools(int hold)
{
    if (hold) {
        ++g_spare.holds;
        return;
    }
    if (g_spare.holds > 0 && --g_spare.holds == 0) free_spare_pools();
}

PointPool* out_screen_spare_pool()
{
    if (g_spare.pools.empty()) return nullptr;
    PointPool* p = g_spare.pools.back();
    g_spare.pools.pop_back();
    return p;
}

int out_screen_draw(DocContext* ctx, DocObject* obj)
{
    if (!ctx) return -10;
    // The clock is read for the debug trace only.
    const uint32_t started = log_flags().debug ? sys_ticks() : 0;
    const bool filled = is_filled(ctx, obj);
    // The store holds a document window's pictures of its objects: the plot
    // window's preview, which borrows the document and moves its points
    // (mirrored, turned) where the object's box does not lie, draws them
    // itself.
    if (obj && vcache_store_enabled() && ctx->draw_mode != DRAW_MEASURE_GROUP &&
        !(ctx->kind & WINKIND_PLOT_DOCUMENT) && overlaps_client(ctx, pixel_rect(ctx, obj)))
        return draw_cached(ctx, obj, filled);

    PathCollector* c = screen();
    OutlineContainer* paths = c ? c->paths : nullptr;
    if (!paths) return -20;
    bool made = false;
    DrawDC* target = target_of(ctx, &made);
    broadcast_draw(EV_DRAW_PATHS_BEGIN, ctx, obj, target, paths);
    DrawGraphics* smooth = gdiplus_on() ? draw_gdiplus_begin(target) : nullptr;
    int rc = 0;
    if (target) rc = draw_layers(ctx, obj, target, paths, filled, smooth != nullptr, 0, 0);
    draw_gdiplus_end(smooth);
    broadcast_draw(EV_DRAW_PATHS_END, ctx, obj, target, paths);
    release_paths();
    if (made) dc_free(target);
    if (log_flags().debug) log_trace("Time2:  %d", int(sys_ticks() - started));
    return rc < 0 ? rc : 0;
}

// ------------------------------------------------------- GDI+ stand-ins

struct DrawGraphics {
    DrawDC* target;
};

DrawGraphics* draw_gdiplus_begin(DrawDC* target)
{
    if (!target) return nullptr;
    return new (std::nothrow) DrawGraphics{target};
}

void draw_gdiplus_end(DrawGraphics* g)
{
    delete g;
}

int draw_gdiplus_add_point(ArryHeader* list, float x, float y)
{
    const float p[2] = {x, y};
    return arry_append(list, p);
}

int draw_gdiplus_glyph(void*, int, void*)
{
    return -1;
}

int draw_font_free(void* font)
{
    if (font) xvt_font_destroy(static_cast<XVT_FNTID>(font));
    return 0;
}
