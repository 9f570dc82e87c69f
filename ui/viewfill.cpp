#include "ui/viewfill.h"

#include <algorithm>
#include <cstdlib>

#include "core/bus.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/objframe.h"
#include "platform/draw/dc.h"
#include "render/draw.h"
#include "ui/doccontext.h"
#include "ui/docpaint.h"
#include "document/view.h"

namespace {

// Points the buffer starts with; it doubles when a path needs more.
constexpr int32_t FIRST_CAPACITY = 1510;

// Points a kept buffer may hold; a larger one goes with its fill.
constexpr int32_t KEPT_CAPACITY_MAX = 65536;

struct FillState {
    bool active = false;
    DcPoint* points = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    bool has_area = false;    // the object's box meets the client area: masks are made for it
    bool empty_start = true;  // no polygon started since the last flush
    bool out_of_memory = false;
    int left = 0, top = 0;  // target offset: subtracted from every point
    int width = 0, height = 0;
    DcMask* fill = nullptr;
    DcMask* outline = nullptr;
    DrawDC* target = nullptr;  // the window's pixels, or the context's own
    bool target_made = false;
};

FillState g_fill;

// Where the points of an object land (view_fill_set_place).
ViewFillPlace g_place = nullptr;

// The point buffer of the last fill, kept for the next one.
struct KeptPoints {
    DcPoint* points = nullptr;
    int32_t capacity = 0;
};
KeptPoints g_kept;

void report_no_memory(DocContext* ctx)
{
    dlg_message("filling disabled !");
    ctx->draw_mode = DRAW_OUTLINE;
}

void release()
{
    if (g_fill.points && g_fill.capacity <= KEPT_CAPACITY_MAX && !g_kept.points) {
        g_kept = KeptPoints{g_fill.points, g_fill.capacity};
    } else {
        std::free(g_fill.points);
    }
    dc_mask_free(g_fill.fill);
    dc_mask_free(g_fill.outline);
    if (g_fill.target_made) dc_free(g_fill.target);
    g_fill = FillState{};
}

// The masks of the fill, made when the first path arrives (objects drawn
// through a collector bring none); false when they cannot be had.
bool masks()
{
    if (g_fill.fill) return true;
    if (!g_fill.has_area) return false;
    g_fill.fill = dc_mask_create(g_fill.width, g_fill.height);
    g_fill.outline = dc_mask_create(g_fill.width, g_fill.height);
    if (g_fill.fill && g_fill.outline) return true;
    dc_mask_free(g_fill.fill);
    dc_mask_free(g_fill.outline);
    g_fill.fill = g_fill.outline = nullptr;
    g_fill.has_area = false;  // nothing more is drawn; the end reports it
    g_fill.out_of_memory = true;
    return false;
}

// The drawing target: the context's own with VIEW_BITMAP, else its
// window's pixels.
void open_target(DocContext* ctx)
{
    if (ctx->view_flags & VIEW_BITMAP) {
        g_fill.target = ctx->draw_dc;
        return;
    }
    g_fill.target = ctx->window ? dc_for_window(ctx->window) : nullptr;
    g_fill.target_made = g_fill.target != nullptr;
}

// The object's window box (as its points land), one pixel wider at the left and top and two at
// the right and bottom, clipped to the client rectangle.
void place_target(DocContext* ctx, const DocObject* obj)
{
    DRect box = obj->bbox;
    if (g_place) {
        box = drect_empty();
        for (const double x : {obj->bbox.left, obj->bbox.right})
            for (const double y : {obj->bbox.bottom, obj->bbox.top}) {
                const PathPoint corner{PT_MOVE, x, y};
                const PathPoint at = g_place(&corner);
                drect_add(box, at.x, at.y);
            }
    }
    RCT r = view_world_to_window_rect(ctx, box);
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    const RCT& c = ctx->view.client_rect;
    const int left = std::max(r.left - 1, int(c.left)), top = std::max(r.top - 1, int(c.top));
    const int right = std::min(r.right + 2, int(c.right)), bottom = std::min(r.bottom + 2, int(c.bottom));
    g_fill.left = left;
    g_fill.top = top;
    g_fill.width = std::max(0, right - left);
    g_fill.height = std::max(0, bottom - top);
}

// A path point relative to the target. Window points are mapped in 32
// bits: a polygon reaching far beyond the window keeps its edges where
// they are.
DcPoint relative(DocContext* ctx, const PathPoint* pt)
{
    DcPoint p{};
    view_path_point_to_window(ctx, pt, &p.h, &p.v);
    p.h = int32_t(std::clamp<int64_t>(int64_t(p.h) - g_fill.left, INT32_MIN, INT32_MAX));
    p.v = int32_t(std::clamp<int64_t>(int64_t(p.v) - g_fill.top, INT32_MIN, INT32_MAX));
    return p;
}

bool grow()
{
    if (g_fill.capacity > INT32_MAX / 2) return false;
    const int32_t capacity = g_fill.capacity * 2;
    void* p = std::realloc(g_fill.points, size_t(capacity) * sizeof(DcPoint));
    if (!p) return false;
    g_fill.points = static_cast<DcPoint*>(p);
    g_fill.capacity = capacity;
    return true;
}

void append(const DcPoint& p)
{
    if (g_fill.count == g_fill.capacity && !grow()) {
        g_fill.out_of_memory = true;  // the polygon keeps what it has
        return;
    }
    g_fill.points[g_fill.count++] = p;
}

DrawEventRecord fill_record(DocContext* ctx, DocObject* obj)
{
    DrawEventRecord rec = docwin_draw_record(ctx, obj, g_fill.target);
    rec.fill_colour = obj ? obj->color & 0xFFFFFF : 0;
    rec.fill_rop = DC_PAINT_THROUGH;
    return rec;
}

int begin_hook(DocContext* ctx, DocObject* obj)
{
    return view_fill_begin(ctx, obj);
}

void end_hook(DocContext* ctx, DocObject* obj)
{
    view_fill_end(ctx, obj);
}

}  // namespace

int view_fill_init()
{
    draw_fill_hooks.object_begin = begin_hook;
    draw_fill_hooks.object_end = end_hook;
    return 0;
}

int view_fill_exit()
{
    if (g_fill.active) release();
    std::free(g_kept.points);
    g_kept = KeptPoints{};
    draw_fill_hooks = DrawFillHooks{nullptr, nullptr};
    return 0;
}

bool view_fill_active()
{
    return g_fill.active;
}

void view_fill_set_place(ViewFillPlace place)
{
    g_place = place;
}

int view_fill_begin(DocContext* ctx, DocObject* obj)
{
    if (!ctx || !obj) return 0;
    if (g_fill.active) release();  // a fill that was never ended
    if (g_kept.points) {
        g_fill.points = g_kept.points;
        g_fill.capacity = g_kept.capacity;
        g_kept = KeptPoints{};
    } else {
        g_fill.points = static_cast<DcPoint*>(std::calloc(FIRST_CAPACITY, sizeof(DcPoint)));
        if (!g_fill.points) {
            report_no_memory(ctx);
            return 0;
        }
        g_fill.capacity = FIRST_CAPACITY;
    }
    g_fill.active = true;
    open_target(ctx);
    place_target(ctx, obj);
    // An object outside the client area has no target: its points are
    // dropped and nothing is painted, but the events still go out.
    g_fill.has_area = g_fill.width > 0 && g_fill.height > 0;
    g_fill.empty_start = true;
    return 1;
}

// Without a fill the points are drawn straight into the window (a path
// point holds y before x).
static PNT window_point(DocContext* ctx, const PathPoint* pt)
{
    const DPoint w{pt->y, pt->x};
    return view_world_to_window(ctx, &w);
}

void view_fill_moveto(DocContext* ctx, const PathPoint* pt)
{
    if (!ctx || !pt) return;
    if (!g_fill.active) {
        if (ctx->window) xvt_dwin_draw_set_pos(ctx->window, window_point(ctx, pt));
        return;
    }
    view_fill_flush();
    append(relative(ctx, pt));
}

void view_fill_lineto(DocContext* ctx, const PathPoint* pt)
{
    if (!ctx || !pt) return;
    if (!g_fill.active) {
        if (ctx->window) xvt_dwin_draw_line(ctx->window, window_point(ctx, pt));
        return;
    }
    append(relative(ctx, pt));
}

void view_fill_flush()
{
    if (!g_fill.active) return;
    if (!g_fill.empty_start && masks()) {
        dc_mask_polygon(g_fill.fill, g_fill.points, g_fill.count);
        dc_mask_polyline(g_fill.outline, g_fill.points, g_fill.count);
    }
    g_fill.empty_start = false;
    g_fill.count = 0;
}

void view_fill_end(DocContext* ctx, DocObject* obj)
{
    if (!g_fill.active || !ctx) return;
    DrawEventRecord rec = fill_record(ctx, obj);
    view_fill_flush();
    if (g_fill.fill) dc_mask_merge(g_fill.fill, g_fill.outline);
    bus_broadcast(EV_DRAW_PATHS_BEGIN, &rec, 0);
    // Without paths the mask is clear: painting through it changes nothing
    // unless a subscriber asked for an operation that paints where it is
    // clear.
    const bool clear_paints = rec.fill_rop != DC_PAINT_THROUGH && rec.fill_rop != DC_DSTCOPY;
    if (g_fill.target && (g_fill.fill || (clear_paints && masks())))
        dc_mask_paint(g_fill.target, g_fill.left, g_fill.top, g_fill.fill, rec.fill_colour, rec.fill_rop);
    bus_broadcast(EV_DRAW_PATHS_END, &rec, 0);
    const bool failed = g_fill.out_of_memory;
    release();
    if (failed) report_no_memory(ctx);
}
