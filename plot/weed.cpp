// The weeding lines. At the job's start a record is made per object (its
// box, position, rotation and the offsets of its lines); when an object's
// grouped plotter paths are complete its lines are cut where they cross
// its outer outlines; after the objects of every segment copy the lines
// are turned back by the object's rotation and sent.
#include "plot/weed.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "geometry/cntacmd.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/layerops.h"
#include "geometry/pool.h"
#include "platform/classlib/cobject.h"
#include "plot/plot.h"
#include "plot/plotgroup.h"
#include "plot/plotseg.h"
#include "plot/plotsend.h"
#include "plot/plotwin.h"
#include "render/out.h"
#include "text/text.h"

#include <algorithm>
#include <cstring>
#include <new>

static_assert(sizeof plot_job().params.weed_block >= 2 * sizeof(int32_t) + 2 * sizeof(double));

namespace {

constexpr uint32_t WEED_BUS_MASK = 0xAC000000;
constexpr int32_t WEED_BUS_PRIORITY = 9000;
constexpr double WEED_CUT_GAP = 0.01;         // lines stop this short of an outline (mm)
constexpr double WEED_NEST_TOLERANCE = 0.01;  // closing tolerance of the nesting test (mm)
constexpr double BETWEEN_LINES_FACTOR = -0.35;  // of the character height, below a baseline
constexpr double LINE_MIDDLE_FACTOR = 0.4;      // above a baseline
constexpr uint32_t WEED_FLATTEN_FLAGS = FLAT_SPLINES | FLAT_SPLINE_FIXED | FLAT_KNOT_CODES;
constexpr int32_t WEED_SPLINE_STEPS = 15;

enum : int { WEED_NO_MODULE = -10, WEED_NO_CONTEXT = -20, WEED_NO_PARAMS = -30 };

}  // namespace

namespace {

// One point across an object: x is always 0, y an offset from its position.
class CDocPoint : public CObject {
    DECLARE_RUNTIME_CLASS(CDocPoint)
  public:
    CDocPoint(double px, double py) : x(px), y(py) {}
    double x, y;
};

}  // namespace
IMPLEMENT_RUNTIME_CLASS(CDocPoint, CObject)

// The points of an array are the array's: clearing it deletes them.
class CDocPointArray : public CObArray {
    DECLARE_RUNTIME_CLASS(CDocPointArray)
  public:
    CDocPointArray() = default;
    ~CDocPointArray() override { Clear(); }
    void Clear()
    {
        for (int i = 0; i < GetSize(); ++i) delete GetAt(i);
        RemoveAll();
    }
};
IMPLEMENT_RUNTIME_CLASS(CDocPointArray, CObArray)

CObject* weed_array_get_at(const CObArray* array, int index)
{
    if (!array || index < 0 || index >= array->GetSize()) return nullptr;
    return array->GetAt(index);
}

namespace {

// One object of the job.
class CWeedingLinesObjectInfo : public CObject {
    DECLARE_RUNTIME_CLASS(CWeedingLinesObjectInfo)
  public:
    CWeedingLinesObjectInfo() = default;
    ~CWeedingLinesObjectInfo() override
    {
        if (lines) layr_free(lines);
    }
    DRect box{};  // normalised: top >= bottom, right >= left
    int32_t id = 0;
    const DocObject* object = nullptr;  // ids repeat in placed documents; the object does not
    CDocPointArray offsets;
    double rotation = 0;  // degrees
    double x = 0, y = 0;  // the object's position
    PathLayer* lines = nullptr;
};

}  // namespace
IMPLEMENT_RUNTIME_CLASS(CWeedingLinesObjectInfo, CObject)

// The module: the records of the current job.
class CWeedinglines : public CObject {
    DECLARE_RUNTIME_CLASS(CWeedinglines)
  public:
    CWeedinglines() = default;
    ~CWeedinglines() override { Clear(); }
    void Clear()
    {
        for (int i = 0; i < records.GetSize(); ++i) delete records.GetAt(i);
        records.RemoveAll();
    }
    CWeedingLinesObjectInfo* At(int i) const
    {
        return static_cast<CWeedingLinesObjectInfo*>(weed_array_get_at(&records, i));
    }
    CObArray records;
    BusSubscriber* subscription = nullptr;
};
IMPLEMENT_RUNTIME_CLASS(CWeedinglines, CObject)

namespace {

CWeedinglines* g_weed = nullptr;

// ---------------------------------------------------------------- the block

void block_write(uint8_t* b, const WeedBlock& w)
{
    std::memcpy(b, &w.weed_type, sizeof(int32_t));
    std::memcpy(b + 4, &w.weed_flags, sizeof(int32_t));
    std::memcpy(b + 8, &w.dist_per_obj, sizeof(double));
    std::memcpy(b + 16, &w.dist_around_obj, sizeof(double));
}

// Lines are made while the weed frame is on and the weed type asks for
// more than the border.
bool lines_wanted(const WeedBlock& w)
{
    return plot_job().output.weed_frame_on && w.weed_type != WEED_TYPE_BORDER;
}

// ---------------------------------------------------------------- job begin

bool add_offset(CWeedingLinesObjectInfo* r, double y)
{
    auto* p = new (std::nothrow) CDocPoint(0, y);
    if (p && r->offsets.Add(p) >= 0) return true;
    delete p;
    return false;
}

// The lines of a text at the baselines where its painter lays them out
// (whether it was typed or read, whatever its anchor and line spacing),
// placed as the painter draws them.
void text_offsets(CWeedingLinesObjectInfo* r, const DocObject* obj, const WeedBlock& w)
{
    const std::vector<double> base = text_baseline_offsets(obj);
    const size_t n = base.size();
    const double h = obj->height;
    for (size_t i = 0; i < n; ++i) {
        if ((w.weed_flags & WEED_FLAG_BETWEEN_LINES) && i + 1 < n)
            add_offset(r, text_drawn_y(obj, base[i] + BETWEEN_LINES_FACTOR * h));
        if (w.weed_flags & WEED_FLAG_LINE_MIDDLE) add_offset(r, text_drawn_y(obj, base[i] + LINE_MIDDLE_FACTOR * h));
    }
}

void equal_offsets(CWeedingLinesObjectInfo* r, const WeedBlock& w)
{
    const double h = r->box.top - r->box.bottom, d = w.dist_per_obj;
    if (!(w.weed_flags & WEED_FLAG_EQUAL) || !(d > 0) || !(h > d)) return;
    for (int k = 0; h / d - 1 > k; ++k)
        if (!add_offset(r, (k + 1) * d)) return;
}

CWeedingLinesObjectInfo* make_record(const DocObject* obj, const WeedBlock& w)
{
    auto* r = new (std::nothrow) CWeedingLinesObjectInfo;
    if (!r) return nullptr;
    r->id = obj->id;
    r->object = obj;
    r->rotation = obj->rotation;
    r->x = obj->x;
    r->y = obj->y;
    const DRect& b = obj->bbox;
    r->box = {std::max(b.top, b.bottom), std::min(b.left, b.right), std::min(b.top, b.bottom),
              std::max(b.left, b.right)};
    if (obj->type == OBJ_TEXT)
        text_offsets(r, obj, w);
    else
        equal_offsets(r, w);
    return r;
}

}  // namespace

int weed_job_begin(DocContext* ctx)
{
    if (!g_weed) return WEED_NO_MODULE;
    g_weed->Clear();
    if (!ctx) return WEED_NO_CONTEXT;
    const WeedBlock w = weed_block_get();
    if (!lines_wanted(w)) return 0;
    for (DocObject* obj = plot_next_object(ctx, nullptr, 0); obj; obj = plot_next_object(ctx, obj, 0)) {
        if (obj->flags & OBJF_MEMBER) continue;
        CWeedingLinesObjectInfo* r = make_record(obj, w);
        if (!r || g_weed->records.Add(r) < 0) {
            delete r;
            return WEED_NO_MODULE;
        }
    }
    return 0;
}

namespace {

// ---------------------------------------------------------------- lines

bool add_line(PathLayer* layer, double x0, double y0, double x1, double y1)
{
    PointPool* p = pool_new(2);
    if (!p) return false;
    const PathPoint a{PT_MOVE, x0, y0}, b{PT_LINE, x1, y1};
    pool_append_point(p, &a);
    pool_append_point(p, &b);
    if (layr_append_pool(layer, &p) >= 0) return true;
    pool_free(p);
    return false;
}

// The lines across the object, whose outlines as they are cut lie in
// `cut` (unrotated): they and the frame reach the distance around objects
// beyond those outlines, wherever the object lies about its position (a
// text's alignment, anchor and overhanging letters).
PathLayer* raw_lines(const CWeedingLinesObjectInfo* r, const WeedBlock& w, const DRect& cut)
{
    PathLayer* layer = layr_new(r->offsets.GetSize() + 4);
    if (!layer) return nullptr;
    const double d = w.dist_around_obj;
    DRect box = cut;
    if (drect_is_empty(box)) {
        const double width = r->box.right - r->box.left, height = r->box.top - r->box.bottom;
        box = DRect{r->y + height, r->x, r->y, r->x + width};
    }
    for (int i = 0; i < r->offsets.GetSize(); ++i) {
        const auto* p = static_cast<const CDocPoint*>(weed_array_get_at(&r->offsets, i));
        if (p) add_line(layer, box.left - d, r->y + p->y, box.right + d, r->y + p->y);
    }
    if (w.weed_flags & WEED_FLAG_FRAME) {
        const double l = box.left - d, b = box.bottom - d, rt = box.right + d, t = box.top + d;
        add_line(layer, l, b, l, t);
        add_line(layer, l, t, rt, t);
        add_line(layer, rt, t, rt, b);
        add_line(layer, rt, b, l, b);
    }
    return layer;
}

// The outer outlines only: holes (nesting level above 0) go.
void drop_holes(OutlineContainer* c)
{
    for (int i = 0; i < cnta_layer_count(c); ++i) {
        PathLayer* layer = cnta_layer(c, i);
        if (layr_set_nesting(layer, WEED_NEST_TOLERANCE) <= 0) continue;
        for (int k = layr_pool_count(layer) - 1; k >= 0; --k) {
            PointPool* p = layr_pool(layer, k);
            if (p && p->level > 0) layr_remove_pools(layer, k, 1);
        }
    }
}

CWeedingLinesObjectInfo* record_of(const DocObject* obj)
{
    for (int i = 0; i < g_weed->records.GetSize(); ++i) {
        CWeedingLinesObjectInfo* r = g_weed->At(i);
        if (r && obj && r->object == obj) return r;
    }
    return nullptr;
}

}  // namespace

int weed_object_lines(const GroupEventRecord* rec)
{
    if (!g_weed) return WEED_NO_MODULE;
    if (!rec || !rec->doc || !rec->object) return WEED_NO_CONTEXT;
    CWeedingLinesObjectInfo* r = record_of(rec->object);
    if (!r || !rec->container) return 0;
    const WeedBlock w = weed_block_get();
    OutlineContainer* copy = cnta_clone(rec->container);
    if (!copy) return 0;
    cnta_rotate(copy, PathPoint{0, r->x, r->y}, -r->rotation);
    drop_holes(copy);
    FlattenParams flat{};
    flat.flags = WEED_FLATTEN_FLAGS;
    flat.spline_steps = WEED_SPLINE_STEPS;
    cnta_flatten(copy, &flat);
    DRect cut = drect_empty();
    if (cnta_layer_count(copy) > 0 && cnta_query(copy, CNTAQ_BBOX, &cut) != 0) cut = drect_empty();
    PathLayer* lines = raw_lines(r, w, cut);
    if (lines) {
        if (r->lines) layr_free(r->lines);
        r->lines = cnta_cut_lines(lines, copy, WEED_CUT_GAP);
        layr_free(lines);
    }
    cnta_free(copy);
    return 0;
}

int weed_send_lines()
{
    if (!g_weed) return WEED_NO_MODULE;
    // The job label is sent with the weed frame off: the lines are the job's.
    if (!plot_job().output.weed_frame_on) return 0;
    for (int i = 0; i < g_weed->records.GetSize(); ++i) {
        CWeedingLinesObjectInfo* r = g_weed->At(i);
        if (!r || !r->lines || plot_job().output.plot_abort) continue;
        PathLayer* copy = layr_clone(r->lines);
        if (!copy) continue;
        layr_rotate(copy, PathPoint{0, r->x, r->y}, r->rotation);
        const int rc = plot_send_layer(copy, 0);
        layr_free(copy);
        if (rc != 0) break;
    }
    return 0;
}

int weed_on_message(uint32_t code, void* record, intptr_t)
{
    switch (code) {
    case MENU_MSG_COMMAND:
        return g_weed ? 0 : WEED_NO_MODULE;
    case EV_PLOT_JOB_BEGIN: {
        auto* rec = static_cast<ObjMsgRecord*>(record);
        return weed_job_begin(rec ? rec->doc : nullptr);
    }
    case EV_PLOT_JOB_END:
        if (!g_weed) return WEED_NO_MODULE;
        g_weed->Clear();
        return 0;
    case EV_PLOT_PATHS_READY:
        // The lines need every object's paths: grouping is asked for
        // whenever lines are to be made.
        if (g_weed && record && lines_wanted(weed_block_get())) static_cast<OutputEventRecord*>(record)->value = 1;
        return 0;
    case EV_PLOT_OBJECTS_END:
        weed_send_lines();
        return 0;
    case EV_PLOT_GROUP_END:
        weed_object_lines(static_cast<GroupEventRecord*>(record));
        return 0;
    default:
        return 0;
    }
}

WeedBlock weed_block_get()
{
    const uint8_t* b = plot_job().params.weed_block;
    WeedBlock w{};
    std::memcpy(&w.weed_type, b, sizeof(int32_t));
    std::memcpy(&w.weed_flags, b + 4, sizeof(int32_t));
    std::memcpy(&w.dist_per_obj, b + 8, sizeof(double));
    std::memcpy(&w.dist_around_obj, b + 16, sizeof(double));
    return w;
}

void weed_block_set(const WeedBlock& w)
{
    block_write(plot_job().params.weed_block, w);
}

void weed_block_from_window()
{
    plot_job().params.weed_frame_dist = plot_job().output.weed_frame_on ? plot_job().window.weed_dist : 0;
    weed_block_set({plot_job().window.weed_type, plot_job().window.weed_flags, plot_job().window.weed_dist_per_obj,
                    plot_job().window.weed_dist_around_obj});
}

int weed_init()
{
    if (g_weed) return 0;
    g_weed = new (std::nothrow) CWeedinglines;
    if (!g_weed) return WEED_NO_MODULE;
    g_weed->subscription = bus_subscribe(weed_on_message, WEED_BUS_MASK, WEED_BUS_PRIORITY, 0);
    return 0;
}

int weed_exit()
{
    if (!g_weed) return 0;
    if (g_weed->subscription) bus_unsubscribe(g_weed->subscription);
    delete g_weed;
    g_weed = nullptr;
    return 0;
}
