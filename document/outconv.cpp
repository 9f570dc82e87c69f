// Outline conversion: objects drawn through the render stage with the
// capture output, their layers collected into one container.
#include "document/outconv.h"

#include "document/statusface.h"
#include "document/docservice.h"
#include "geometry/cntacmd.h"
#include "document/object.h"
#include "document/objcmd.h"
#include "document/waitcursor.h"
#include "document/group.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "geometry/container.h"
#include "geometry/flatten.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The running capture: the container the layers of the drawn objects go
// to, and whether a copy could not be had.
struct OutlineCapture {
    OutlineContainer* container = nullptr;
    bool failed = false;
};

OutlineCapture* g_capture = nullptr;
std::string g_last_file;
int g_fail_at = 0;
int g_allocations = 0;

// One allocation of the capture; false when the test hook makes it fail.
bool capture_may_allocate()
{
    ++g_allocations;
    return !(g_fail_at > 0 && g_allocations == g_fail_at);
}

// The objects of the conversion: the given one, or the selected top-level
// objects in list order with the selection's head first.
std::vector<DocObject*> conversion_targets(DocContext* doc, DocObject* obj)
{
    if (obj) return {obj};
    std::vector<DocObject*> v;
    DocObject* head = doc->current_object;
    if (head && !(head->flags & OBJF_MEMBER)) v.push_back(head);
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (o != head && !(o->flags & OBJF_MEMBER) && sel_is_selected(doc, o)) v.push_back(o);
    return v;
}

bool any_refuses(const std::vector<DocObject*>& objs)
{
    for (const DocObject* o : objs)
        if (o->opmask & OPM_OUTLINE) return true;
    return false;
}

// Bitmaps and plug-in objects are drawn as a sign frame of their place.
void capture_as_frame(DocContext* doc, DocObject* o)
{
    DocObject* f = obj_create(doc, OBJ_FRAME);
    if (!f) {
        if (g_capture) g_capture->failed = true;
        return;
    }
    f->y = o->y;
    f->x = o->x;
    f->height = o->height;
    f->width = o->width;
    f->rotation = o->rotation;
    obj_calc_frame(f);
    obj_calc_handles(doc, f, f->frame, f->handles);
    obj_draw(doc, f, 1);
    obj_unlink_free(doc, f, 0, 0);
}

// While it stands, the context draws into the capture: nothing reaches the
// window, and the render stage hands each object's layers to
// cnta_collect_layers. Its view is set for the capture (no view cache, no
// smoothing, frame-only objects and the view of frames drawn in full, the
// contour lines of the objects as asked) and restored afterwards.
class CaptureView {
  public:
    CaptureView(DocContext* doc, bool contours)
        : doc_(doc), kind_(doc->output_kind), view_(doc->view_flags), mode_(doc->draw_mode), flags_(doc->doc_flags)
    {
        doc->doc_flags &= ~uint32_t(DOC_ALL_FRAMES);  // the view of frames only draws no outlines
        doc->output_kind = OUT_SCREEN | OUT_CAPTURE;
        doc->view_flags = (view_ & ~uint32_t(VIEW_SMOOTH | VIEW_CACHE | VIEW_AUX_CONTOURS)) | VIEW_DRAW_ALL |
                          (contours ? uint32_t(VIEW_AUX_CONTOURS) : 0u);
        doc->draw_mode = DRAW_OUTLINE;
    }
    ~CaptureView()
    {
        doc_->output_kind = kind_;
        doc_->view_flags = view_;
        doc_->draw_mode = mode_;
        doc_->doc_flags = flags_;
    }
    CaptureView(const CaptureView&) = delete;
    CaptureView& operator=(const CaptureView&) = delete;

  private:
    DocContext* doc_;
    uint32_t kind_, view_;
    int32_t mode_;
    uint32_t flags_;
};

// Draws the objects into the capture, the contour lines of the objects
// included.
void capture_render(DocContext* doc, const std::vector<DocObject*>& objs, int32_t flags)
{
    const CaptureView view(doc, true);
    for (DocObject* o : objs) {
        if (g_capture->failed) break;
        if (o->type == OBJ_BITMAP || o->type == OBJ_PLUGIN) {
            if (flags & GEO_ANY_OBJECT) capture_as_frame(doc, o);
            continue;
        }
        o->contour_dirty = 1;
        obj_draw(doc, o, 1);
    }
}

// The outline of the objects as one new container; null when memory ran
// out on the way or nothing was drawn.
OutlineContainer* capture_objects(DocContext* doc, const std::vector<DocObject*>& objs, int32_t flags)
{
    if (g_capture || !capture_may_allocate()) return nullptr;
    OutlineCapture cap;
    cap.container = cnta_new(4);
    if (!cap.container) return nullptr;
    g_capture = &cap;
    capture_render(doc, objs, flags);
    g_capture = nullptr;
    if (cap.failed || cnta_layer_count(cap.container) == 0) {
        cnta_free(cap.container);
        return nullptr;
    }
    return cap.container;
}

// The target becomes a plain outline object at the origin, of the
// container's size (its type's own data dropped first).
void make_outline_object(DocContext* doc, DocObject* o, const DRect& box, double ox, double oy)
{
    if (o->type == OBJ_TEXT || o->type == OBJ_GROUP || o->type == OBJ_DOCREF) obj_release_type_data(doc, o, 1);
    std::memset(&o->tail, 0, sizeof(o->tail));
    o->flags = (o->flags | OBJF_POINTFILE_NEW | OBJF_OUTLINE) & ~uint32_t(OBJF_DISTORTED);
    o->arc_radius = 0;
    o->arc_angle = 0;
    o->arc_centre = DPoint{0, 0};
    o->opmask &= ~uint32_t(OPM_CONTOUR | OPM_COLOR | OPM_SHADOW);
    o->x = ox;
    o->y = oy;
    o->width = box.right - box.left;
    o->height = box.top - box.bottom;
    obj_clear_distortion_fields(o);
    o->sphere = 0;
    o->type = OBJ_VECTOR;
    o->id = obj_new_id(doc);
    if (!o->logo_refs) doc_alloc_outline_ref(doc, o);
}

// A linked pair ends in its master: the master takes the partner's colour,
// the partner goes.
void dissolve_pair(DocContext* doc, DocObject* o)
{
    if (!(o->flags & (OBJF_FITTED | OBJF_ONPATH))) return;
    DocObject* p = o->partner;
    o->flags &= ~uint32_t(OBJF_FITTED | OBJF_ONPATH);
    if (!p) return;
    o->color = p->color;
    o->color_spec = p->color_spec;
    obj_unlink_free(doc, p, 1, 1);
    o->partner = nullptr;
    o->partner_id = 0;
    o->flags &= ~uint32_t(OBJF_PAIR_MASTER);
}

}  // namespace

int cnta_collect_layers(OutlineContainer* cnta)
{
    if (!g_capture) return -10;
    if (g_capture->failed) return -20;
    const int n = cnta_layer_count(cnta);
    for (int i = 0; i < n; ++i) {
        PathLayer* layer = cnta_layer(cnta, i);
        if (layr_pool_count(layer) == 0) continue;
        PathLayer* copy = capture_may_allocate() ? layr_clone(layer) : nullptr;
        if (!copy || cnta_append_layer(g_capture->container, &copy) < 0) {
            if (copy) layr_free(copy);
            g_capture->failed = true;
            return -20;
        }
    }
    return 0;
}

int32_t geo_convert_to_outline(DocContext* doc, DocObject* obj, int32_t, int32_t flags, int32_t zero_origin,
                               int32_t capture_only, int32_t keep_others, int32_t)
{
    if (!doc) return 0;
    const std::vector<DocObject*> objs = conversion_targets(doc, obj);
    if (objs.empty()) return 0;
    if (!(flags & GEO_ANY_OBJECT) && any_refuses(objs)) return 0;
    DocWaitCursor cursor(doc, !(flags & GEO_NO_CURSOR));

    OutlineContainer* c = capture_objects(doc, objs, flags);
    if (!c) return 0;
    DRect box{};
    cnta_query(c, CNTAQ_BBOX, &box);
    const double ox = zero_origin ? 0.0 : box.left;
    const double oy = zero_origin ? 0.0 : box.bottom;
    cnta_translate(c, -ox, -oy);
    cnta_merge_adjacent_colour(c);
    cnta_query(c, CNTAQ_BBOX, &box);
    if (capture_only) {
        cnta_free(c);
        return 1;
    }

    DocObject* target = objs[0];
    const bool merge = !obj && !keep_others;
    const bool with_undo = !(flags & GEO_NO_UNDO);
    if (with_undo) {
        int32_t count = 1;
        if (merge)
            for (DocObject* o : objs) count += undo_blocks_of(doc, o);
        else
            count += undo_blocks_of(doc, target);
        undo_begin_list(doc, count, GEO_ACT_CONVERT);
        undo_record_selection(doc, merge ? nullptr : target, URF_QUIET_REDO);
    }
    if (!(flags & GEO_KEEP_SELECTION)) sel_draw_handles(doc, nullptr, nullptr);
    make_outline_object(doc, target, box, ox, oy);
    dissolve_pair(doc, target);
    if (merge)
        for (size_t i = 1; i < objs.size(); ++i) obj_unlink_free(doc, objs[i], 1, 1);
    doc_set_outline(doc, target, c);
    if (with_undo) {
        undo_write_objects(doc, target, URF_CREATED | URF_QUIET_UNDO | URF_COMMON | URF_SYMBOL | URF_POINTDATA);
        undo_end_list(doc);
    }
    obj_recompute(doc, target);
    if (!(flags & GEO_NOT_SELECTED) && !sel_is_selected(doc, target)) sel_add(doc, target, 0, 0);
    if (!(flags & GEO_KEEP_SELECTION)) {
        if (sel_is_selected(doc, target)) sel_add(doc, target, 1, 0);
        obj_invalidate(doc, target, 1);
        sel_draw_handles(doc, nullptr, nullptr);
    }
    doc_set_modified(doc, 1);
    return 1;
}

// ------------------------------------------------------------ point files

namespace {

bool spline_code(int32_t code)
{
    const int32_t k = code & PT_KIND_MASK;
    return k == PT_SPLINE || k == PT_SPLINE_CLOSED;
}

// One path of a written file: closing codes become draws, repeated
// spline points go (a draw that repeats a spline point takes its place),
// the last point is a draw. Paths that keep fewer than two points go.
void clean_path(const PathPoint* in, int n, std::vector<PathPoint>& out)
{
    std::vector<PathPoint> path;
    for (int i = 0; i < n; ++i) {
        PathPoint p = in[i];
        if ((p.code & PT_KIND_MASK) == PT_CLOSE) p.code = PT_LINE;
        if (path.empty()) {
            p.code = PT_MOVE;
        } else if (float(p.x) == float(path.back().x) && float(p.y) == float(path.back().y)) {
            if (spline_code(p.code)) continue;
            if (spline_code(path.back().code)) path.pop_back();
        }
        path.push_back(p);
    }
    if (path.size() < 2) return;
    if (path.back().code != PT_LINE && !spline_code(path.back().code)) path.back().code = PT_LINE;
    out.insert(out.end(), path.begin(), path.end());
}

// All paths of the container as one layer for the point-file writers, each
// a pool of its own; null when no memory.
PathLayer* written_paths(OutlineContainer* c)
{
    PathLayer* all = layr_new(8);
    if (!all) return nullptr;
    const bool ok = cnta_each_pool(c, [&](PointPool* src) {
        std::vector<PathPoint> pts;
        clean_path(pool_points(src), pool_point_count(src), pts);
        if (pts.empty()) return true;
        PointPool* pool = pool_new(int(pts.size()));
        if (!pool || pool_insert_points(pool, 0, pts.data(), int(pts.size())) < 0 || layr_append_pool(all, &pool) < 0) {
            if (pool) pool_free(pool);
            return false;
        }
        return true;
    });
    if (!ok) {
        layr_free(all);
        return nullptr;
    }
    return all;
}

}  // namespace

int32_t geo_write_outline_file(DocContext* doc, DocObject* obj, char* name_out, int32_t flags, int32_t zero_origin,
                               int32_t no_redraw, int32_t, int32_t)
{
    if (!doc) return 0;
    const std::vector<DocObject*> objs = conversion_targets(doc, obj);
    if (objs.empty()) return 0;
    if (!(flags & GEO_ANY_OBJECT) && any_refuses(objs)) return 0;
    DocWaitCursor cursor(doc, true);

    OutlineContainer* c = capture_objects(doc, objs, flags);
    if (!c) return 0;
    DRect box{};
    cnta_query(c, CNTAQ_BBOX, &box);
    if (!zero_origin) cnta_translate(c, -box.left, -box.bottom);
    PathLayer* paths = written_paths(c);
    cnta_free(c);
    if (!paths) return 0;
    if (layr_pool_count(paths) == 0) {
        layr_free(paths);
        return 0;
    }

    char name[sizeof(LogoRef::file)] = "";
    if (doc_write_temp_points(paths, (flags & GEO_FILE_1024) ? 1 : 0, name) != 0) return 0;
    g_last_file = name;
    if (name_out) std::snprintf(name_out, sizeof name, "%s", name);
    if (!no_redraw && !obj) {
        DocObject* head = objs[0];
        obj_recompute(doc, head);
        sel_add(doc, head, 1, 0);
        obj_invalidate(doc, head, 0);
    } else if (!no_redraw) {
        obj_recompute(doc, obj);
        if (sel_is_selected(doc, obj)) sel_add(doc, obj, 1, 0);
        obj_invalidate(doc, obj, 0);
    }
    return 1;
}

const char* geo_last_outline_file()
{
    return g_last_file.c_str();
}

void geo_capture_fail_at(int n)
{
    g_fail_at = n;
    g_allocations = 0;
}

int32_t obj_measure_outline(DocContext* doc, DocObject* obj, double* straight, double* curved, double* area)
{
    if (!doc) return -10;
    if (!obj) return -20;
    // The copy must not disturb the selection.
    DocObject* head = doc->current_object;
    const int32_t count = doc->selected_count;
    DocObject* copy = nullptr;
    obj_clone(doc, obj, nullptr, &copy, 0, 0, 0, 0x6000);
    doc->current_object = head;
    doc->selected_count = count;
    if (!copy) return 0;
    obj_calc_frame(copy);
    obj_calc_handles(doc, copy, copy->frame, copy->handles);
    obj_calc_bbox(doc, copy);
    geo_convert_to_outline(doc, copy, 0,
                           GEO_OUTLINE_MARK | GEO_NO_UNDO | GEO_KEEP_SELECTION | GEO_NO_CURSOR | GEO_NOT_SELECTED, 1, 0,
                           0, 1);
    if (copy->outline) {
        double s = 0, c = 0, a = 0;
        cnta_length(copy->outline, &s, &c);
        cnta_area(copy->outline, &a);
        if (straight) *straight = s;
        if (curved) *curved = c;
        if (area) *area = a;
    }
    obj_unlink_free(doc, copy, 0, 1);
    return 0;
}

bool obj_drawn_box(DocContext* doc, DocObject* obj, double res, DRect* box)
{
    if (!doc || !obj || !box || g_capture || obj->type == OBJ_BITMAP || obj->type == OBJ_PLUGIN) return false;
    OutlineCapture cap;
    cap.container = cnta_new(4);
    if (!cap.container) return false;
    g_capture = &cap;
    {
        const CaptureView view(doc, (doc->view_flags & VIEW_AUX_CONTOURS) != 0);
        obj_draw(doc, obj, 1);
    }
    g_capture = nullptr;
    DRect drawn = drect_empty();
    const bool whole = !cap.failed && cnta_each_pool(cap.container, [&](PointPool* p) {
        return pool_drawn_box(p, res, &drawn) == 0;
    });
    cnta_free(cap.container);
    if (!whole || drect_is_empty(drawn)) return false;
    *box = drawn;
    return true;
}
