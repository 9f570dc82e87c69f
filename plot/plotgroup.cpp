/*
 * Bus events drive the work between plot_group_begin, which saves the context's point sinks and
 * subscribes the listener, and plot_group_end, which undoes both. An object's begin event may open
 * a container, outline events swap the sinks to the collector and back, and each finished outline
 * or hatch pass clones the collected layers into that container. The object's end event closes it.
 * plot_group_send later replays the stored layers. Everything shares the PathGroupState hung on
 * the job parameters, so the listener does nothing without one.
 */
#include "plot/plotgroup.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "plot/plot.h"
#include "plot/plotjob.h"
#include "plot/plotsend.h"
#include "plot/plotwin.h"
#include "render/out.h"
#include "document/doccontext.h"

#include <new>

namespace {

constexpr uint32_t GROUP_CLASSES = MSG_CLASS_PLOT | MSG_CLASS_RENDER | MSG_CLASS_OBJECT;
constexpr int32_t GROUP_PRIORITY = 10000;
constexpr int GROUP_CONTAINER_ROOM = 5;

// The common head of the records that reach the listener: each names the
// document context right after tag and size.
struct RecordHead {
    // These three fields must match the start of GroupEventRecord and the other records, since the
    // listener reads doc before it knows the record's real type.
    int32_t tag;
    int32_t size;
    DocContext* doc;
};

PathGroupState* state()
{
    return plot_job().params.group_state;
}

// A second call while capture is on changes nothing, because the sinks then no longer equal the
// saved ones.
void capture_on(PathGroupState* g)
{
    DocContext* ctx = g->ctx;
    // Another capture of the render stage (text on a path, shape fits)
    // keeps its own sinks.
    if (ctx->draw.move_to != g->saved_move_to || ctx->draw.draw_to != g->saved_draw_to) return;
    // The job's points go into the plotter collector and reach the driver
    // through it (the output transform scales them).
    ctx->draw.move_to = out_plot_capture;
    ctx->draw.draw_to = out_plot_capture;
}

// Each sink is put back only if it is still the collector's, so a sink set by someone else
// survives and a call without a preceding capture_on is harmless.
void capture_off(PathGroupState* g)
{
    DocContext* ctx = g->ctx;
    if (ctx->draw.move_to == out_plot_capture) ctx->draw.move_to = g->saved_move_to;
    if (ctx->draw.draw_to == out_plot_capture) ctx->draw.draw_to = g->saved_draw_to;
}

int group_event(uint32_t code, PathGroupState* g, DocObject* obj, OutlineContainer* c)
{
    // The layer count is read at the moment of sending, so the end event includes the clones added
    // since the begin event.
    GroupEventRecord rec{
        MSGREC_OUTPUT, int32_t(sizeof(GroupEventRecord)), g->ctx, obj, c, cnta_query(c, CNTAQ_LAYERS, nullptr)};
    return bus_broadcast(code, &rec, 0);
}

OutlineContainer* find(PathGroupState* g, const DocObject* obj)
{
    auto it = g->by_object.find(obj);
    return it == g->by_object.end() ? nullptr : it->second;
}

void object_begin(PathGroupState* g, DocObject* obj)
{
    out_plot_begin(g->ctx, obj, nullptr);
    g->current = nullptr;
    g->created = false;
    g->current_object = obj;
    // An object that already has a container leaves `created` false, which keeps its paths from
    // being stored twice when it is plotted again.
    if (!(plot_job().params.flags & PPF_GROUPING) || !obj || find(g, obj)) return;
    OutlineContainer* c = cnta_new(GROUP_CONTAINER_ROOM);
    if (!c) return;  // the object is then plotted without a container
    try {
        g->containers.push_back(c);
        g->by_object[obj] = c;
    } catch (const std::bad_alloc&) {
        // If the map insertion threw, the vector already holds c; it must come out before the
        // free, or plot_group_end would free it again.
        if (!g->containers.empty() && g->containers.back() == c) g->containers.pop_back();
        cnta_free(c);
        return;
    }
    cnta_set_user(c, obj->id);
    g->current = c;
    g->created = true;
    group_event(EV_PLOT_GROUP_BEGIN, g, obj, c);
}

// Clones of the collector's layers into the container being made (the
// paths as they were sent), marked as hatch layers from the hatch pass.
void keep_sent_paths(PathGroupState* g, int user)
{
    if (!g->created || !g->current) return;
    OutlineContainer* paths = out_plot_paths();
    const int n = cnta_query(paths, CNTAQ_LAYERS, nullptr);
    for (int i = 0; i < n; ++i) {
        PathLayer* layer = cnta_layer(paths, i);
        if (!layer || layr_pool_count(layer) == 0) continue;
        PathLayer* copy = layr_clone(layer);
        if (!copy) continue;
        layr_set_user(copy, user);
        // A clone that could not be appended still belongs to this function and is freed here.
        if (cnta_append_layer(g->current, &copy) < 0) layr_free(copy);
    }
}

void object_end(PathGroupState* g, DocObject* obj)
{
    if (plot_job().params.flags & PPF_GROUPING) {
        // For an object plotted again, the stored container is looked up, so the end event goes
        // out again although the begin event went out only once.
        if (!g->created) g->current = find(g, obj);
        if (g->current) group_event(EV_PLOT_GROUP_END, g, obj, g->current);
    }
    g->current = nullptr;
    g->created = false;
    g->current_object = nullptr;
    out_plot_clear();
}

}  // namespace

int plot_group_begin()
{
    DocContext* ctx = plot_job().params.job_ctx;
    if (!ctx) return -1;
    // A state left from an earlier job is ended first, so that its subscription and containers are
    // not lost.
    if (plot_job().params.group_state) plot_group_end();
    auto* g = new (std::nothrow) PathGroupState{};
    if (!g) return -2;
    g->ctx = ctx;
    // The sinks are saved before subscribing, since the listener may replace them from then on.
    g->saved_move_to = ctx->draw.move_to;
    g->saved_draw_to = ctx->draw.draw_to;
    ctx->view_flags &= ~uint32_t(VIEW_SMOOTH);
    plot_job().params.group_state = g;
    g->subscription = bus_subscribe(plot_group_listener, GROUP_CLASSES, GROUP_PRIORITY, 0);

    OutputEventRecord ask{MSGREC_OUTPUT, int32_t(sizeof(OutputEventRecord)), ctx, 0, nullptr, 0};
    // This code also announces each finished outline job; here no container is being made, so
    // keep_sent_paths would store nothing.
    bus_broadcast(EV_PLOT_PATHS_READY, &ask, 0);

    PlotParams& p = plot_job().params;
    const PlotOutputState& o = plot_job().output;
    // One segment with 2 by 1 copies already counts as multiple output.
    if (p.segs_to_plot > 1 || o.copies_x > 1 || o.copies_y > 1)
        p.flags |= PPF_MULTI;
    else
        p.flags &= ~PPF_MULTI;
    const bool grouping = (ask.value != 0 || o.hatch_on || plot_job().window.hatch_fill) && !p.no_segmentation;
    if (grouping)
        p.flags |= PPF_GROUPING;
    else
        p.flags &= ~PPF_GROUPING;
    return 0;
}

int plot_group_end()
{
    PathGroupState* g = plot_job().params.group_state;
    plot_job().params.flags &= ~PPF_GROUPING;
    if (!g) return 0;
    if (g->subscription) bus_unsubscribe(g->subscription);
    // Must run before the delete, because the saved sinks live in g.
    capture_off(g);
    for (OutlineContainer* c : g->containers) cnta_free(c);
    plot_job().params.group_state = nullptr;
    delete g;
    return 0;
}

int plot_group_listener(uint32_t code, void* record, intptr_t)
{
    PathGroupState* g = state();
    auto* head = static_cast<RecordHead*>(record);
    // Records of other document contexts are ignored, so drawing elsewhere during the job does not
    // reach the collector through this listener.
    if (!g || !head || head->doc != g->ctx) return 0;
    switch (code) {
    case EV_PLOT_OBJECT_BEGIN:
        object_begin(g, static_cast<DrawEventRecord*>(record)->obj);
        break;
    case EV_PLOT_OBJECT_END:
        object_end(g, static_cast<DrawEventRecord*>(record)->obj);
        break;
    case EV_OUTLINE_PATH_BEGIN:
    case EV_OUTLINE_POINTS_BEGIN:
        capture_on(g);
        break;
    case EV_OUTLINE_PATH_END:
    case EV_OUTLINE_POINTS_END:
        capture_off(g);
        break;
    case EV_PLOT_PATHS_READY:
        // The render stage has sent one outline job of the object.
        keep_sent_paths(g, 0);
        break;
    case EV_PLOT_HATCH_END:
        keep_sent_paths(g, GROUP_HATCH_LAYER);
        break;
    case EV_PLOT_DIM_TEXT_BEGIN:
        out_plot_new_paths();
        break;
    case EV_PLOT_DIM_TEXT_END:
        out_plot_clear();
        break;
    default:
        break;
    }
    return 0;
}

int plot_group_send(DocContext* ctx, DocObject* obj)
{
    PathGroupState* g = state();
    OutlineContainer* c = g && obj ? find(g, obj) : nullptr;
    if (!c) return -2;
    if (ctx && ctx->draw.path_out) {
        DocObject* target = ((obj->flags & OBJF_PAIR_MASTER) && obj->partner) ? obj->partner : obj;
        ctx->draw.path_out(ctx, target, 1);
    }
    const int32_t units = plot_count_units(ctx, obj);
    const int n = cnta_query(c, CNTAQ_LAYERS, nullptr);
    // A stop is noticed between layers and still returns 0; each layer is sent with the whole
    // object's unit count.
    for (int i = 0; i < n && !plot_job().output.plot_abort; ++i)
        if (PathLayer* layer = cnta_layer(c, i)) plot_send_layer(layer, units);
    return 0;
}
