// The path collectors of the plotter, the printer device and the export,
// the parts all four share, and the export walk.
#include "render/out.h"
#include "render/outservice.h"
#include "render/prnrec.h"

#include "core/arry.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "geometry/spline.h"
#include "render/draw.h"
#include "render/out_collect.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// The most room a new path of a collector starts with (points).
constexpr int PATH_ROOM_MAX = 1024;

PathCollector* out_plot_collector = nullptr;
// The plotter collector by its short name.
static PathCollector*& g_plot = out_plot_collector;
static PathCollector* g_dc = nullptr;
// Where the plotter collector hands its layers (the plot job).
static OutLayerSender g_send_layer = nullptr;
static PathCollector* g_export = nullptr;

// What the plotter collector keeps of an object's paths for the next
// object instead of freeing it: the emptied container with one layer, and
// emptied paths. A plot job makes the same few paths for every object.
constexpr int PLOT_SPARE_POOLS = 64;        // paths kept
constexpr int32_t PLOT_SPARE_ROOM = 4096;   // points one kept path may hold
constexpr int32_t PLOT_SPARE_LAYERS = 256;  // paths the kept layer may hold
static struct {
    OutlineContainer* paths = nullptr;
    PointPool* pools[PLOT_SPARE_POOLS] = {};
    int pool_count = 0;
} g_plot_spare;

// ------------------------------------------------------------ the shared part

ColorSpec out_default_colour()
{
    ColorSpec c{};
    const int32_t packed = COL_PACKED_BLACK;
    col_rgb_to_cmyk(&packed, &c);
    return c;
}

int out_collector_init(PathCollector*& c)
{
    if (!c) c = new (std::nothrow) PathCollector{};
    return c ? 0 : -10;
}

int out_collector_exit(PathCollector*& c)
{
    if (!c) return -10;
    if (c->paths) cnta_free(c->paths);
    delete c;
    c = nullptr;
    return 0;
}

// Takes the paths out of the container: emptied into the spares while
// there is room, freed otherwise.
static void plot_keep_pools(OutlineContainer* paths)
{
    cnta_each_pool(
        paths,
        [](PointPool* p) {
            if (g_plot_spare.pool_count >= PLOT_SPARE_POOLS)
                pool_free(p);
            else if (pool_recycle(p, PLOT_SPARE_ROOM))
                g_plot_spare.pools[g_plot_spare.pool_count++] = p;
        },
        [](PathLayer* layer, int) {
            if (layr_pool_count(layer) > 0) layr_clear(layer, 0);
        });
}

// The plotter collector's container is done with: its paths kept as
// spares, and the container itself with its first layer, emptied to what
// out_collector_fresh makes, unless one is kept already.
static void plot_release(OutlineContainer* paths)
{
    plot_keep_pools(paths);
    PathLayer* first = cnta_layer_count(paths) > 0 ? cnta_layer(paths, 0) : nullptr;
    if (g_plot_spare.paths || !first || arry_info(first->pools, ARRY_INFO_CAPACITY) > PLOT_SPARE_LAYERS ||
        cnta_delete_layers(paths, 1, cnta_layer_count(paths) - 1, 1) < 0 || cnta_clear_colours(paths) < 0) {
        cnta_free(paths);
        return;
    }
    paths->type = 0;
    paths->attribute = 1;
    paths->bbox = DRect{0, 0, 0, 0};
    paths->user = 0;
    first->flags = LAYRF_BBOX_STALE;
    first->bbox = drect_empty();
    first->aux_box = drect_empty();
    first->user = 0;
    first->colour = ColorSpec{};
    g_plot_spare.paths = paths;
}

static void plot_free_spares()
{
    if (g_plot_spare.paths) cnta_free(g_plot_spare.paths);
    g_plot_spare.paths = nullptr;
    for (int i = 0; i < g_plot_spare.pool_count; ++i) pool_free(g_plot_spare.pools[i]);
    g_plot_spare.pool_count = 0;
}

// A path for a collector: a kept one of the screen or the plotter
// collector, else a new one with that room.
static PointPool* new_path(PathCollector* c, int room)
{
    if (c == out_screen_collector) {
        if (PointPool* p = out_screen_spare_pool()) return p;
    } else if (c == g_plot && g_plot_spare.pool_count > 0) {
        return g_plot_spare.pools[--g_plot_spare.pool_count];
    }
    return pool_new(room);
}

// Whether the collector's container is still as out_collector_fresh made
// it, nothing added or changed but its layer's colour: a fresh one would
// be the same (but for the room of its arrays).
static bool untouched(const PathCollector* c)
{
    const OutlineContainer* p = c->paths;
    const PathLayer* l = c->layer;
    if (!p || !l || c->pool) return false;
    const DRect zero{0, 0, 0, 0}, empty = drect_empty();
    if (p->magic != CNTA_MAGIC || p->version != CNTA_VERSION || p->type != 0 || p->attribute != 1 || p->user != 0 ||
        std::memcmp(&p->bbox, &zero, sizeof zero) != 0)
        return false;
    if (arry_info(p->layers, ARRY_INFO_COUNT) != 1 || static_cast<PathLayer* const*>(arry_data(p->layers))[0] != l)
        return false;
    if (!p->colours || arry_info(p->colours, ARRY_INFO_COUNT) != 0) return false;
    if (l->magic != LAYR_MAGIC || l->version != LAYR_VERSION || l->flags != LAYRF_BBOX_STALE || l->user != 0 ||
        std::memcmp(&l->bbox, &empty, sizeof empty) != 0 || std::memcmp(&l->aux_box, &empty, sizeof empty) != 0)
        return false;
    return arry_info(l->pools, ARRY_INFO_COUNT) == 0;
}

int out_collector_fresh(PathCollector* c, const ColorSpec& colour)
{
    if (!c) return -10;
    if (untouched(c)) {
        // Two fresh starts in a row (the path grouping's and the render
        // stage's for one object): the container is kept, coloured anew.
        layr_set_colour(c->layer, &colour);
        return 0;
    }
    c->pool = nullptr;
    c->layer = nullptr;
    if (c == g_plot) {
        if (c->paths) plot_release(c->paths);
        c->paths = g_plot_spare.paths;
        g_plot_spare.paths = nullptr;
        if (c->paths) {
            c->layer = cnta_layer(c->paths, 0);
            layr_set_colour(c->layer, &colour);
            return 0;
        }
    }
    if (c->paths) cnta_free(c->paths);
    c->paths = cnta_new(1);
    if (!c->paths) return -40;
    PathLayer* layer = layr_new(1);
    if (!layer) return -30;
    layr_set_colour(layer, &colour);
    if (cnta_append_layer(c->paths, &layer) < 0) {
        layr_free(layer);
        return -30;
    }
    c->layer = layer;
    return 0;
}

int out_collector_add_point(PathCollector* c, const PathPoint* p)
{
    if (!c) return -10;
    if (!p) return -20;
    if (pt_kind(p->code) == PT_MOVE || !c->pool) {
        c->pool = nullptr;
        // Paths of one object tend to be alike: a new one starts with the
        // room its predecessor needed, so that it seldom grows point by
        // point.
        const int room = std::clamp(int(c->path_points), 4, PATH_ROOM_MAX);
        c->path_points = 0;
        PointPool* pool = new_path(c, room);
        if (!pool) return -20;
        if (!c->layer || layr_append_pool(c->layer, &pool) < 0) {
            pool_free(pool);
            return -20;
        }
        c->pool = pool;
    }
    if (pool_append_point(c->pool, p) < 0) return -20;
    ++c->path_points;
    return 0;
}

int out_collector_add_layer(PathCollector* c, PathLayer* layer)
{
    if (!layer) return -10;
    if (!c) return -20;
    if (!c->paths) return -30;
    if (cnta_append_layer(c->paths, &layer) < 0) return -30;
    c->layer = layer;
    c->pool = nullptr;
    return 0;
}

static PathLayer* last_layer(OutlineContainer* paths)
{
    const int n = paths ? cnta_query(paths, CNTAQ_LAYERS, nullptr) : 0;
    PathLayer* layer = nullptr;
    if (n > 0) cnta_get_layer(paths, n - 1, &layer);
    return layer;
}

int out_collector_set_paths(PathCollector* c, OutlineContainer* paths)
{
    if (!c) return -10;
    // Also the container the collector holds comes back changed: the
    // contour lines, the flattening and the hatching replace its layers
    // and paths, so that the current ones may be gone.
    c->paths = paths;
    c->pool = nullptr;
    c->layer = last_layer(paths);
    return 0;
}

// The collector an object of the output kind is opened in.
static PathCollector* collector_of(uint32_t kind)
{
    if (kind & OUT_EXPORT) return g_export;
    if (kind & OUT_DEVICE) return g_dc;
    if (kind & OUT_SCREEN) return out_screen_collector;
    if (kind & OUT_PLOTTER) return g_plot;
    return nullptr;
}

void out_collector_suspend(const DocContext* ctx, OutCollectorSaved* saved)
{
    if (!saved) return;
    *saved = OutCollectorSaved{};
    PathCollector* c = ctx ? collector_of(ctx->output_kind) : nullptr;
    if (!c) return;
    *saved = OutCollectorSaved{c, c->paths, c->pool, c->layer};
    c->paths = nullptr;
    c->pool = nullptr;
    c->layer = nullptr;
}

void out_collector_resume(OutCollectorSaved* saved)
{
    if (!saved || !saved->collector) return;
    PathCollector* c = saved->collector;
    if (c->paths && c->paths != saved->paths) cnta_free(c->paths);
    c->paths = saved->paths;
    c->pool = saved->pool;
    c->layer = saved->layer;
    *saved = OutCollectorSaved{};
}

void* out_native_window(DocContext* ctx)
{
    return ctx && ctx->window ? reinterpret_cast<void*>(xvt_vobj_get_attr(ctx->window, ATTR_NATIVE_WINDOW)) : nullptr;
}

DrawEventRecord out_draw_record(DocContext* ctx, DocObject* obj, void* target, OutlineContainer* paths)
{
    DrawEventRecord rec{};
    rec.tag = MSGREC_DRAW;
    rec.size = int32_t(sizeof(DrawEventRecord));
    rec.doc = ctx;
    rec.obj = obj;
    rec.window = out_native_window(ctx);
    rec.target = target;
    rec.collector = paths;
    rec.win = ctx ? ctx->window : NULL_WIN;
    return rec;
}

// ---------------------------------------------------------------- plotter

int out_plot_init()
{
    return out_collector_init(g_plot);
}

int out_plot_exit()
{
    plot_free_spares();
    return out_collector_exit(g_plot);
}

int out_plot_new_paths()
{
    return out_collector_fresh(g_plot, out_default_colour());
}

int out_plot_begin(DocContext*, DocObject* obj, OutlineJob*)
{
    const int rc = out_plot_new_paths();
    if (rc == 0 && obj && g_plot->layer) layr_set_colour(g_plot->layer, &obj->color_spec);
    return rc;
}

int out_plot_open_path_point(const PathPoint* p)
{
    return out_collector_add_point(g_plot, p);
}

PlotLineRoom out_plot_open_lines(int n)
{
    PathCollector* c = out_plot_collector;
    if (!c || !c->pool || n <= 0) return PlotLineRoom{};
    PointPool* pool = c->pool;
    const ArryHeader* a = pool->points;
    if (a->elem_size != int32_t(sizeof(PathPoint)) || a->count < 0 || (pool->flags & POOLF_BBOX_STALE))
        return PlotLineRoom{};
    // The array's free room first; it grows only when it is full (by the
    // n asked, as n points appended at once would grow it).
    const int count = a->count, free = a->capacity - count;
    if (free > 0 && a->data)
        n = std::min(n, free);
    else if (pool_reserve(pool, count + n) < 0)
        return PlotLineRoom{};
    PathPoint* at = pool_points(pool) + count;
    return PlotLineRoom{at, at + n, pool->bbox};
}

void out_plot_close_lines(PlotLineRoom r)
{
    PathCollector* c = out_plot_collector;
    if (!c || !c->pool || !r.at) return;
    PointPool* pool = c->pool;
    const int n = int(r.at - (pool_points(pool) + pool->points->count));
    if (n <= 0) return;
    pool->points->count += n;
    pool->bbox = r.box;
    pool->flags |= POOLF_MODIFIED;
    c->path_points += n;
}

void out_plot_capture(DocContext* ctx, const PathPoint* p)
{
    if (p) out_plot_add_point(ctx, p);
}

int out_plot_add_layer(PathLayer* layer)
{
    return out_collector_add_layer(g_plot, layer);
}

OutlineContainer* out_plot_paths()
{
    return g_plot ? g_plot->paths : nullptr;
}

int out_plot_set_paths(OutlineContainer* c)
{
    return out_collector_set_paths(g_plot, c);
}

PathLayer* out_plot_current_layer()
{
    return g_plot ? last_layer(g_plot->paths) : nullptr;
}

int out_plot_drop_empty()
{
    if (!g_plot || !g_plot->paths) return -10;
    for (int i = cnta_query(g_plot->paths, CNTAQ_LAYERS, nullptr) - 1; i >= 0; --i) {
        PathLayer* layer = nullptr;
        cnta_get_layer(g_plot->paths, i, &layer);
        if (layer && layr_query(layer, LAYRQ_POOLS, nullptr) > 0) continue;
        if (layer == g_plot->layer) {
            g_plot->layer = nullptr;
            g_plot->pool = nullptr;
        }
        cnta_delete_layers(g_plot->paths, i, 1, 1);
    }
    return 0;
}

int out_plot_clear()
{
    if (!g_plot) return 0;
    if (g_plot->paths) plot_release(g_plot->paths);
    g_plot->paths = nullptr;
    g_plot->pool = nullptr;
    g_plot->layer = nullptr;
    return 0;
}

// path_out for one layer, with the object wearing the layer's colour.
static void path_out_in_colour(DocContext* ctx, DocObject* obj, PathLayer* layer)
{
    if (!ctx || !ctx->draw.path_out) return;
    if (!obj) {
        ctx->draw.path_out(ctx, nullptr, 1);
        return;
    }
    const ColorSpec saved = obj->color_spec;
    layr_get_colour(layer, &obj->color_spec);
    ctx->draw.path_out(ctx, obj, 1);
    obj->color_spec = saved;
}

// Puts the layer a subscriber named in place of layer i, freeing layer i.
static void replace_layer(int i, PathLayer* old_layer, PathLayer* new_layer)
{
    if (!new_layer || new_layer == old_layer) return;
    cnta_set_layer(g_plot->paths, i, &new_layer);
    if (g_plot->layer == old_layer) {
        g_plot->layer = new_layer;
        g_plot->pool = nullptr;
    }
    layr_free(old_layer);
}

void out_plot_set_sender(OutLayerSender send)
{
    g_send_layer = send;
}

int out_plot_send(DocContext* ctx, DocObject* obj)
{
    if (!g_plot || !g_plot->paths) return -10;
    const int n = cnta_query(g_plot->paths, CNTAQ_LAYERS, nullptr);
    for (int i = 0; i < n; ++i) {
        PathLayer* layer = nullptr;
        cnta_get_layer(g_plot->paths, i, &layer);
        if (!layer) continue;
        path_out_in_colour(ctx, obj, layer);
        OutputEventRecord rec{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), ctx, 0, layer, 0};
        bus_broadcast(EV_PLOT_PATH_BEGIN, &rec, 0);
        // A subscriber that empties the record sends nothing for the layer.
        const int rc = rec.layer && g_send_layer ? g_send_layer(rec.layer, 0) : 0;
        if (rc != 0) {
            replace_layer(i, layer, rec.layer);
            return rc;
        }
        bus_broadcast(EV_PLOT_PATH_END, &rec, 0);
        replace_layer(i, layer, rec.layer);
    }
    return 0;
}

// --------------------------------------------------------- device context

int out_dc_init()
{
    return out_collector_init(g_dc);
}

int out_dc_exit()
{
    return out_collector_exit(g_dc);
}

int out_dc_begin(DocContext*, DocObject* obj, OutlineJob*)
{
    return out_collector_fresh(g_dc, obj ? obj->color_spec : out_default_colour());
}

int out_dc_add_point(DocContext*, const PathPoint* p)
{
    return out_collector_add_point(g_dc, p);
}

int out_dc_add_layer(PathLayer* layer)
{
    return out_collector_add_layer(g_dc, layer);
}

OutlineContainer* out_dc_paths()
{
    return g_dc ? g_dc->paths : nullptr;
}

int out_dc_set_paths(OutlineContainer* c)
{
    return out_collector_set_paths(g_dc, c);
}

PathLayer* out_dc_current_layer()
{
    return g_dc ? g_dc->layer : nullptr;
}

// One layer through path_out, as a copy that is the collector's current
// layer meanwhile, with the object in the layer's colour.
static void dc_layer(DocContext* ctx, DocObject* obj, PathLayer* layer, uint32_t job_flags)
{
    PathLayer* copy = layr_clone(layer);
    if (!copy) return;
    g_dc->layer = copy;
    g_dc->pool = nullptr;
    ColorSpec saved{};
    uint32_t saved_rgb = 0;
    if (obj) {
        saved = obj->color_spec;
        saved_rgb = obj->color;
        layr_get_colour(layer, &obj->color_spec);
        int32_t rgb = 0;
        col_spec_to_rgb(&obj->color_spec, &rgb);
        obj->color = uint32_t(rgb);
    }
    if (ctx->draw.path_out) ctx->draw.path_out(ctx, obj, 1);
    if (obj) {
        obj->color_spec = saved;
        obj->color = saved_rgb;
    }
    if (ctx->draw.after_path && !(job_flags & OJF_NO_AFTER_PATH)) ctx->draw.after_path(ctx, obj);
    g_dc->layer = nullptr;
    layr_free(copy);
}

int out_dc_draw(DocContext* ctx, DocObject* obj, uint32_t job_flags)
{
    if (!g_dc || !g_dc->paths || !ctx) return -10;
    const bool ps = prn_job().record && prn_job().record->postscript;
    const bool events = !ps && ctx->draw_mode != DRAW_MEASURE_GROUP;
    DrawEventRecord rec = out_draw_record(ctx, obj, prn_job().record ? prn_job().record->device : nullptr, g_dc->paths);
    if (events) {
        bus_broadcast(EV_DC_PATHS_BEGIN, &rec, 0);
        // A subscriber may hand another container; the one replaced is its.
        out_collector_set_paths(g_dc, static_cast<OutlineContainer*>(rec.collector));
    }
    OutlineContainer* paths = g_dc->paths;
    const int n = paths ? cnta_query(paths, CNTAQ_LAYERS, nullptr) : 0;
    for (int i = 0; i < n; ++i) {
        PathLayer* layer = nullptr;
        cnta_get_layer(paths, i, &layer);
        if (layer && layr_query(layer, LAYRQ_POINTS, nullptr) > 0) dc_layer(ctx, obj, layer, job_flags);
    }
    if (events) {
        rec.collector = paths;
        bus_broadcast(EV_DC_PATHS_END, &rec, 0);
    }
    if (paths) cnta_free(paths);
    g_dc->paths = nullptr;
    g_dc->pool = nullptr;
    g_dc->layer = nullptr;
    return 0;
}

// ----------------------------------------------------------------- export

int out_export_init()
{
    return out_collector_init(g_export);
}

int out_export_exit()
{
    return out_collector_exit(g_export);
}

int out_export_begin(DocContext*, DocObject* obj, OutlineJob*)
{
    return out_collector_fresh(g_export, obj ? obj->color_spec : out_default_colour());
}

int out_export_add_point(DocContext*, const PathPoint* p)
{
    return out_collector_add_point(g_export, p);
}

void out_export_move_to(DocContext* ctx, const PathPoint* p)
{
    out_export_add_point(ctx, p);
}

void out_export_draw_to(DocContext* ctx, const PathPoint* p)
{
    out_export_add_point(ctx, p);
}

int out_export_path_out(DocContext*, DocObject*, int)
{
    return 0;
}

int out_export_add_layer(PathLayer* layer)
{
    return out_collector_add_layer(g_export, layer);
}

OutlineContainer* out_export_paths()
{
    return g_export ? g_export->paths : nullptr;
}

int out_export_set_paths(OutlineContainer* c)
{
    return out_collector_set_paths(g_export, c);
}

PathLayer* out_export_current_layer()
{
    return g_export ? g_export->layer : nullptr;
}

int out_export_set_driver(ExportDriver* driver)
{
    if (!driver) return -10;
    if (!g_export) return -20;
    g_export->driver = driver;
    return 0;
}

int out_export_restore_driver(ExportDriver* driver)
{
    if (!g_export) return -20;
    g_export->driver = driver;
    return 0;
}

ExportDriver* out_export_driver()
{
    return g_export ? g_export->driver : nullptr;
}

int out_export_end(DocContext*, DocObject*, uint32_t)
{
    if (!g_export) return -10;
    int rc = 0;
    if (g_export->paths && g_export->driver) rc = out_export_walk(g_export->paths, g_export->driver);
    if (g_export->paths) cnta_free(g_export->paths);
    g_export->paths = nullptr;
    g_export->pool = nullptr;
    g_export->layer = nullptr;
    return rc;
}
