// Document objects and the object list: allocation, defaults, ids, lookup,
// the walk over all objects, unlinking and freeing, deep copies, locking
// and the object events on the message bus.
#include "document/object.h"
#include "document/vcacherec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/appinfo.h"
#include "core/arry.h"
#include "core/bus.h"
#include "core/idtable.h"
#include "core/dlg.h"
#include "core/dlink.h"
#include "core/log.h"
#include "core/msgcodes.h"
#include "core/tempfile.h"
#include "core/settings.h"
#include "core/workfile.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/docref.h"
#include "document/docservice.h"
#include "document/group.h"
#include "document/moddata.h"
#include "document/objframe.h"
#include "document/objlist.h"
#include "document/objtext.h"
#include "document/objtype.h"
#include "document/plugobj.h"
#include "document/select.h"
#include "document/shapefit.h"
#include "geometry/container.h"
#include "document/spheremap.h"
#include "document/doccontext.h"
#include "document/view.h"

// ---------------------------------------------------------------------------
// What the object model reads of the program's settings and state.

// Reference-point choice of new objects (settings key "IREFV"); values
// outside 0..2 read as 1.
static int32_t env_vertical_reference()
{
    return settings_refpoint;
}

// Directory of new bitmap objects: the program directory.
static const char* env_program_dir()
{
    return app_info ? app_info->program_dir : "";
}

// What new objects of each type refuse (`opmask`).
constexpr uint32_t kTransformRefusals =
    OPM_SPHERE | OPM_COLOR | OPM_OUTLINE | OPM_FIT | OPM_CONTOUR | OPM_ROTATE | OPM_SLANT | OPM_PERSPECTIVE;  // 0xFF
constexpr uint32_t kFrameRefusals = OPM_NOFLIP | OPM_CONTOUR;
constexpr uint32_t kBitmapRefusals =
    OPM_NOARC | OPM_NOPLOT | OPM_NOFLIP | OPM_SLICE | OPM_OVERLAP | OPM_SHADOW | OPM_DISTORT | kTransformRefusals;
constexpr uint32_t kContainerRefusals = OPM_NOARC | OPM_SLICE | OPM_OVERLAP | OPM_SHADOW | OPM_CONTOUR | OPM_FIT |
                                        OPM_COLOR;  // placed documents and groups
constexpr uint32_t kPluginRefusals =
    OPM_NOFLIP | OPM_SLICE | OPM_OVERLAP | OPM_SHADOW | OPM_DISTORT | kTransformRefusals;
static_assert(kFrameRefusals == 0x4010 && kBitmapRefusals == 0x8DDFF && kContainerRefusals == 0x81C1A &&
              kPluginRefusals == 0x5DFF);

// ---------------------------------------------------------------------------

static void copy_text(char* dst, size_t size, const char* src)
{
    // the whole field is written: the text, then zeros to its end
    if (!src) src = "";
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, size - n);
}

int obj_broadcast(uint32_t code, DocContext* doc, DocObject* obj, int flags)
{
    ObjMsgRecord rec{};
    rec.tag = OBJ_MSG_RECORD_TAG;
    rec.size = static_cast<int32_t>(sizeof(rec));
    rec.doc = doc;
    rec.obj = obj;
    return bus_broadcast(code, &rec, flags);
}

static bool is_selected(const DocContext* doc, const DocObject* obj)
{
    if (!doc || !obj || (obj->flags & OBJF_MEMBER)) return false;
    return obj->chain_prev || obj->chain_next || doc->current_object == obj;
}

static void set_color(DocObject* obj, uint32_t packed)
{
    // New objects start with one of two colours: the colour record of the last one
    // is kept, as making its name is a good part of making an object (a
    // document being read makes one for every object).
    thread_local uint32_t last = 0;
    thread_local bool made = false;
    thread_local ColorSpec spec;
    if (!made || packed != last) {
        std::memset(&spec, 0, sizeof spec);
        const int32_t value = static_cast<int32_t>(packed);
        col_rgb_to_cmyk(&value, &spec);
        last = packed;
        made = true;
    }
    obj->color = packed;
    std::memcpy(&obj->color_spec, &spec, sizeof spec);
}

// ---------------------------------------------------------------------------
// Ids.

static int32_t g_last_id = 0;

static int32_t clock_value()
{
    // Milliseconds of running time, as the ids have always been.
    static const auto start = std::chrono::steady_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(ms));
    if (v < 0) v = v == INT32_MIN ? 0 : -v;
    return v;
}

namespace {

// The highest id of the last document looked at and the state of its list
// then: a later look at the same list, grown only at its end, reads the
// objects appended since and the one that was last (whose id a loader or
// the undo may have set after creating it); any other change of the list
// is read whole again.
struct IdCeiling {
    const DocContext* doc = nullptr;
    int32_t count = 0;
    const DocObject* last = nullptr;
    int32_t ceiling = 0;
};

}  // namespace
static IdCeiling g_ids;

static int32_t id_ceiling(const DocContext* doc)
{
    const DocObject* from = nullptr;
    int32_t ceiling = 0;
    if (g_ids.doc == doc && g_ids.last && doc->object_count >= g_ids.count) {
        const DocObject* o = doc->last_object;
        for (int32_t k = doc->object_count - g_ids.count; k > 0 && o; --k) o = o->prev;
        if (o == g_ids.last) {
            from = o;
            ceiling = g_ids.ceiling;
        }
    }
    if (!from) from = doc->first_object;
    for (const DocObject* o = from; o; o = o->next)
        if (o->id > ceiling) ceiling = o->id;
    g_ids = IdCeiling{doc, doc->object_count, doc->last_object, ceiling};
    return ceiling;
}

// The smallest positive id the document does not use (once the ids have
// reached the top of their range).
static int32_t lowest_free_id(const DocContext* doc)
{
    std::vector<int32_t> used;
    for (const DocObject* o = doc->first_object; o; o = o->next)
        if (o->id > 0) used.push_back(o->id);
    std::sort(used.begin(), used.end());
    int32_t v = 1;
    for (int32_t id : used) {
        if (id > v) break;
        if (id == v) ++v;
    }
    return v;
}

int32_t obj_new_id(DocContext* doc)
{
    // The clock's value unless an id at or above it was handed out or is in
    // the document: then the next one above.
    int32_t v = clock_value();
    if (v <= 0) v = 1;
    if (v <= g_last_id) v = g_last_id == INT32_MAX ? INT32_MAX : g_last_id + 1;
    if (doc) {
        const int32_t ceiling = id_ceiling(doc);
        if (v <= ceiling) v = ceiling == INT32_MAX ? lowest_free_id(doc) : ceiling + 1;
    } else if (v == g_last_id) {
        v = 1;  // the range is used up; without a document any id will do
    }
    g_last_id = std::max(g_last_id, v);
    return v;
}

// ---------------------------------------------------------------------------
// Allocation, defaults, creation.

// The test hook of obj_alloc_fail_after: allocations left before the
// failing one, -1 for none.
static int g_alloc_left = -1;

void obj_alloc_fail_after(int n)
{
    g_alloc_left = n;
}

DocObject* obj_alloc(DocContext* doc)
{
    if (!doc) return nullptr;
    const bool fail = g_alloc_left == 0;
    if (g_alloc_left > 0) --g_alloc_left;
    DocObject* obj = fail ? nullptr : static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
    if (!obj) {
        dlg_no_memory();
        return nullptr;
    }
    dlink_insert_before(doc->first_object, doc->last_object, obj, nullptr);
    obj->doc = doc;
    doc->object_count++;
    doc_set_modified(doc, 1);
    obj->contour_dirty = 0;
    return obj;
}

static void set_defaults(DocContext* doc, DocObject* obj, int32_t type, int32_t id);

void obj_set_defaults(DocContext* doc, DocObject* obj, int32_t type)
{
    if (!obj || !doc) return;
    set_defaults(doc, obj, type, obj_new_id(doc));
}

// The fields every object starts with, whatever its type.
static void common_defaults(DocContext* doc, DocObject* obj, int32_t type, int32_t id)
{
    obj->type = type;
    obj->id = id;
    obj->group_id = 0;
    obj->partner_id = 0;
    obj->flags = 0;
    obj->opmask = (doc->view_flags & VIEW_CACHE) ? 0u : static_cast<uint32_t>(OPM_NOVIEWCACHE);
    obj->name[0] = 0;
    set_color(obj, log_flags().debug ? 0x030000FFu : 0x07000000u);
    obj->x = obj->y = 0.0;
    obj->width = obj->height = 0.0;
    obj->rotation = obj->slant = 0.0;
    obj->width_factor = 1.0;
    obj->href = 0;
    int32_t vref = env_vertical_reference();
    obj->vref = (vref >= 0 && vref <= 2) ? vref : 1;
    obj->mirror_x = obj->mirror_y = 0;
    for (double& d : obj->contour_dist) d = 0.0;
    obj->contour_on = 0;
    obj->contour_mode = 1;
    obj->contour_corner_limit = 1;
    obj->contour_corner_angle = 30;
    obj->contour_dirty = 1;
    obj->point_file[0] = 0;
    obj->freeform = 0;
    obj->perspective = 0;
    obj->persp_angle_a = obj->persp_angle_b = 0.0;
    std::memset(obj->handles, 0, sizeof(obj->handles));
    obj->logo_index = 0;
    obj->logo_ref_count = 0;
    obj->logo_refs = nullptr;
    obj->bbox = DRect{0.0, 0.0, 0.0, 0.0};
    vcache_attach(doc, obj);
    obj->arc_radius = obj->arc_angle = 0.0;
    obj->arc_centre = DPoint{0.0, 0.0};
}

// A frame covers the page.
static void frame_defaults(DocContext* doc, DocObject* obj)
{
    obj->opmask = kFrameRefusals;
    obj->x = 0.0;
    obj->y = 0.0;
    obj->width = doc->page_width;
    obj->height = doc->page_height;
    ObjFrameTail& f = obj->tail.frame;
    f.frame_style = 0;
    f.frame_param = 1;
    f.frame_values[0] = f.frame_values[1] = f.frame_values[2] = 0.0;
    f.frame_extra_a = f.frame_extra_b = 0.0;
    obj_calc_frame(obj);
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
}

// A text takes the document's text defaults; the value they compute is
// cleared.
static void text_defaults(DocContext* doc, DocObject* obj)
{
    ObjTextTail& t = obj->tail.text;
    const DocTextDefaults& d = doc->object_defaults;
    t.text = nullptr;
    obj_text_forget_records(t);
    copy_text(obj->name, sizeof(obj->name), d.font_name);
    copy_text(obj->style_name, sizeof(obj->style_name), d.font_dir);
    obj->height = d.height;
    obj->width = d.width;
    obj->width_factor = d.width_factor;
    t.spacing_mode = d.spacing_mode;
    t.letter_spacing = d.letter_spacing;
    t.line_spacing = d.line_spacing;
    t.italic_angle = d.italic_angle;
    obj->text_align = d.text_align;
    switch (d.computed) {
    case 0:
        obj->height = 0.0;
        break;
    case 1:
        obj->width = 0.0;
        break;
    case 2:
        obj->width_factor = 1.0;
        break;
    case 3:
        t.letter_spacing = 0.0;
        break;
    default:
        break;
    }
}

// The objects placed at a quarter of the page: logos, point data,
// bitmaps and placed documents.
static void placed_defaults(DocContext* doc, DocObject* obj, int32_t type)
{
    obj->width = 0.25 * doc->page_width;
    obj->height = 0.25 * doc->page_height;
    switch (type) {
    case OBJ_LOGO:
        copy_text(obj->style_name, sizeof(obj->style_name), doc->object_defaults.symbol_dir);
        obj->tail.sym.src_box[0] = obj->tail.sym.src_box[1] = 0.0;
        break;
    case OBJ_VECTOR:
        obj->tail.sym.src_box[0] = obj->tail.sym.src_box[1] = 0.0;
        if (doc_alloc_outline_ref(doc, obj) != 0) dlg_no_memory();
        obj->logo_index = 0;
        break;
    case OBJ_BITMAP: {
        obj->opmask = kBitmapRefusals;
        obj->flags2 = OBJF2_CACHE_EXACT | OBJF2_BMP_NEW;
        ObjBitmapTail& b = obj->tail.bmp;
        b.image_a = b.image_b = b.image_c = -1;
        b.cache_a = b.cache_b = 0;
        copy_text(b.dir, sizeof(b.dir), env_program_dir());
        break;
    }
    default: {  // OBJ_DOCREF
        obj->opmask = kContainerRefusals;
        ObjDocrefTail& r = obj->tail.docref;
        r.placed = nullptr;
        r.ref_width = r.ref_height = 0.0;
        copy_text(r.dir, sizeof(r.dir), settings_doc_dir.path);
        break;
    }
    }
}

static void set_defaults(DocContext* doc, DocObject* obj, int32_t type, int32_t id)
{
    common_defaults(doc, obj, type, id);
    switch (type) {
    case OBJ_FRAME:
        frame_defaults(doc, obj);
        break;
    case OBJ_TEXT:
        text_defaults(doc, obj);
        break;
    case OBJ_LOGO:
    case OBJ_VECTOR:
    case OBJ_BITMAP:
    case OBJ_DOCREF:
        placed_defaults(doc, obj, type);
        break;
    case OBJ_GROUP:
        obj->opmask = kContainerRefusals;
        xform_init(&obj->tail.group.xform);
        break;
    case OBJ_PLUGIN:
        plugobj_defaults(doc, obj);
        break;
    default:
        break;
    }
}

DocObject* obj_create(DocContext* doc, int32_t type)
{
    DocObject* obj = obj_alloc(doc);
    if (!obj) return nullptr;
    obj_set_defaults(doc, obj, type);
    obj_broadcast(OBJ_MSG_CREATED, doc, obj);
    return obj;
}

DocObject* obj_create_as(DocContext* doc, int32_t type, int32_t id)
{
    DocObject* obj = obj_alloc(doc);
    if (!obj) return nullptr;
    set_defaults(doc, obj, type, id);
    obj_broadcast(OBJ_MSG_CREATED, doc, obj);
    return obj;
}

void obj_create_page(DocContext* doc, double width, double height)
{
    if (!doc) return;
    if (doc->sheet_object) {
        // A second page object would lose the first.
        vcache_detach(doc, doc->sheet_object);
        std::free(doc->sheet_object);
        doc->sheet_object = nullptr;
    }
    DocObject* page = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
    if (!page) {
        dlg_no_memory();
        return;
    }
    doc->sheet_object = page;
    page->doc = doc;
    page->type = OBJ_FRAME;
    page->page_code = OBJ_PAGE_CODE;
    page->width = width;
    page->height = height;
    page->width_factor = 1.0;
    set_color(page, 0x07000000u);
    page->tail.frame.frame_style = 0;
    page->tail.frame.frame_param = 1;
    page->contour_mode = 1;
    vcache_attach(doc, page);
    obj_calc_frame(page);
    obj_calc_handles(doc, page, page->frame, page->handles);
}

// ---------------------------------------------------------------------------
// Lookup and locking.

namespace {

// The live ObjFindIndex: the first object of each id up to `covered`.
// Once an object it answers with is freed it is stale: obj_find walks the
// list again until extend() takes the list in anew.
struct FindIndex {
    DocContext* doc = nullptr;
    DocObject* covered = nullptr;
    IdTable<DocObject*> ids;
    bool stale = false;
};

}  // namespace
static FindIndex* g_find_index = nullptr;
static const ObjFindIndex* g_find_owner = nullptr;

static void find_index_take(FindIndex& x)
{
    DocObject* o = x.covered ? x.covered->next : x.doc->first_object;
    for (; o; o = o->next) {
        bool made = false;
        DocObject*& first = x.ids.at(o->id, &made);
        if (made) first = o;
        x.covered = o;
    }
}

ObjFindIndex::ObjFindIndex(DocContext* doc)
{
    if (g_find_index || !doc) return;
    g_find_index = new FindIndex;
    g_find_owner = this;
    g_find_index->doc = doc;
    find_index_take(*g_find_index);
}

ObjFindIndex::~ObjFindIndex()
{
    // Only the index this one made: a nested or refused one made none.
    if (!g_find_index || g_find_owner != this) return;
    delete g_find_index;
    g_find_index = nullptr;
    g_find_owner = nullptr;
}

void ObjFindIndex::extend()
{
    if (!g_find_index || g_find_owner != this) return;
    FindIndex& x = *g_find_index;
    if (x.stale) {
        x.ids = IdTable<DocObject*>();
        x.covered = nullptr;
        x.stale = false;
    }
    find_index_take(x);
}

// An object of the indexed document is freed: the index must not answer
// with it.
static void find_index_forget(const DocContext* doc, const DocObject* o)
{
    FindIndex* x = g_find_index;
    if (!x || x->doc != doc || x->stale) return;
    DocObject* const* first = x->ids.find(o->id);
    if (x->covered == o || (first && *first == o)) x->stale = true;
}

DocObject* obj_find(DocContext* doc, int32_t id)
{
    if (!doc) return nullptr;
    DocObject* from = doc->first_object;
    if (g_find_index && g_find_index->doc == doc && !g_find_index->stale) {
        if (DocObject* const* first = g_find_index->ids.find(id)) return *first;
        from = g_find_index->covered ? g_find_index->covered->next : doc->first_object;
    }
    for (DocObject* o = from; o; o = o->next)
        if (o->id == id) return o;
    return nullptr;
}

int32_t obj_index(DocContext* doc, const DocObject* obj)
{
    if (!doc || !obj) return -1;
    int32_t i = 0;
    for (const DocObject* o = doc->first_object; o; o = o->next, ++i)
        if (o == obj) return i;
    return -1;
}

// Calls fn on every top-level object, or on the selected ones.
template <typename Fn>
static void for_top_level(DocContext* doc, int selected_only, Fn fn)
{
    if (selected_only & 1) {
        for (DocObject* o = doc->current_object; o; o = o->chain_next)
            if (!(o->flags & OBJF_MEMBER)) fn(o);
    } else {
        for (DocObject* o = doc->first_object; o; o = o->next)
            if (!(o->flags & OBJF_MEMBER)) fn(o);
    }
}

int32_t obj_count_locked(DocContext* doc, int selected_only)
{
    if (!doc) return 0;
    int32_t n = 0;
    for_top_level(doc, selected_only, [&](DocObject* o) {
        if (o->flags & OBJF_LOCKED) ++n;
    });
    return n;
}

int32_t obj_lock(DocContext* doc, int selected_only)
{
    if (!doc) return -10;
    if (selected_only & 1) {
        sel_draw_handles(doc, nullptr, nullptr);
        for_top_level(doc, 1, [](DocObject* o) { o->flags |= OBJF_LOCKED; });
        sel_draw_handles(doc, nullptr, nullptr);
    } else {
        for_top_level(doc, 0, [](DocObject* o) { o->flags |= OBJF_LOCKED; });
    }
    return 0;
}

int32_t obj_unlock(DocContext* doc, int selected_only)
{
    if (!doc) return -10;
    if (!doc->window) return -20;
    sel_draw_handles(doc, nullptr, nullptr);
    for_top_level(doc, selected_only, [](DocObject* o) { o->flags &= ~OBJF_LOCKED; });
    sel_draw_handles(doc, nullptr, nullptr);
    return 0;
}

// ---------------------------------------------------------------------------
// The walk.

static int32_t walk_visit(DocContext* doc, DocObject* obj, int32_t options, ObjIterateFn cb, void* user);

static int32_t walk_group(DocContext* doc, DocObject* grp, int32_t options, ObjIterateFn cb, void* user)
{
    if (options & OIT_GROUP_BEFORE) {
        const int32_t r = cb(doc, grp, options, user);
        if (r != 0) return r < 0 ? r : 0;
    }
    Xform* gx = &grp->tail.group.xform;
    const int distortion = grp_distortion_begin(grp, gx);
    int32_t prev_flags = 0;
    xform_push_object(doc, grp, gx, &prev_flags);

    DRect* rect = (options & OIT_NO_RECT) ? nullptr : static_cast<DRect*>(user);
    DRect before = rect ? *rect : DRect{};

    int32_t result = 0;
    const bool plot_order = options & OIT_PLOT_ORDER;
    DocObject* m = plot_order ? doc_plot_next(doc, grp, 4) : grp->tail.group.first_member;
    while (m) {
        DocObject* next = plot_order ? nullptr : m->chain_next;
        const int32_t r = walk_visit(doc, m, options, cb, user);
        if (r < 0) {
            result = r;
            break;
        }
        if (plot_order) next = doc_plot_next(doc, m, 1);
        m = next;
    }
    if (result == 0 && rect) {
        if (options & OIT_SELECTION) {
            *rect = grp->bbox;
        } else if (options & OIT_RECT_UNION) {
            DRect u = *rect;
            if (before.top > u.top) u.top = before.top;
            if (before.left < u.left) u.left = before.left;
            if (before.bottom < u.bottom) u.bottom = before.bottom;
            if (before.right > u.right) u.right = before.right;
            *rect = u;
        }
    }

    xform_pop(doc, gx, prev_flags);
    grp_distortion_end(gx, distortion);
    if (result < 0) return result;

    if (options & OIT_GROUP_AFTER) {
        const int32_t r = cb(doc, grp, options, user);
        if (r < 0) return r;
    }
    return 0;
}

static int32_t walk_visit(DocContext* doc, DocObject* obj, int32_t options, ObjIterateFn cb, void* user)
{
    if (obj->type == OBJ_GROUP) return walk_group(doc, obj, options, cb, user);
    if (obj->type == OBJ_DOCREF && (options & OIT_INTO_DOCREF) && obj->tail.docref.placed) {
        DocContext* placed = obj->tail.docref.placed;
        if (options & OIT_DOCREF_BEFORE) {
            const int32_t r = cb(doc, obj, options, user);
            if (r != 0) return r < 0 ? r : 0;
        }
        const int32_t inner = options | ((options & OIT_INNER_PAGES) ? OIT_PAGE : 0);
        int32_t r = obj_iterate(placed, nullptr, inner, cb, user);
        if (r == 0 && (options & OIT_DOCREF_AFTER)) r = cb(doc, obj, options, user);
        return r < 0 ? r : 0;
    }
    const int32_t r = cb(doc, obj, options, user);
    return r < 0 ? r : 0;
}

int32_t obj_iterate(DocContext* doc, DocObject* obj, int32_t options, ObjIterateFn callback, void* user)
{
    if (!doc || !callback) return 0;
    if (obj) {
        const int32_t r = walk_visit(doc, obj, options, callback, user);
        return r < 0 ? r : 0;
    }
    DocObject* o;
    if (options & OIT_PLOT_ORDER)
        o = doc_plot_next(doc, nullptr, 0);
    else if (options & OIT_SELECTION)
        o = doc->current_object;
    else
        o = doc->first_object;
    while (o) {
        DocObject* next = nullptr;
        if (!(options & (OIT_PLOT_ORDER | OIT_SELECTION)))
            next = o->next;
        else if (!(options & OIT_PLOT_ORDER))
            next = o->chain_next;
        if (!(o->flags & OBJF_MEMBER)) {
            const int32_t r = walk_visit(doc, o, options, callback, user);
            if (r < 0) return r;
        }
        if (options & OIT_PLOT_ORDER) next = doc_plot_next(doc, o, 0);
        o = next;
    }
    if ((options & OIT_PAGE) && doc->sheet_in_use && doc->sheet_object) {
        const int32_t r = walk_visit(doc, doc->sheet_object, options, callback, user);
        if (r < 0) return r;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Unlinking and freeing.

static void unlink_free(DocContext* doc, DocObject* obj, int16_t invalidate, int16_t with_members, bool relink_group);

static void release_type_data(DocContext* doc, DocObject* o, int16_t with_members)
{
    switch (o->type) {
    case OBJ_TEXT: {
        ObjTextTail& t = o->tail.text;
        std::free(t.text);
        t.text = nullptr;
        obj_text_free_records(t);
        t.line_count = 0;
        if (t.tabs) {
            arry_destroy(t.tabs);
            t.tabs = nullptr;
        }
        break;
    }
    case OBJ_BITMAP:
        o->tail.bmp.cache_a = 0;
        o->tail.bmp.cache_b = 0;
        break;
    case OBJ_DOCREF:
        if (o->tail.docref.placed) docref_release(doc, o);
        o->tail.docref.placed = nullptr;
        break;
    case OBJ_GROUP:
        if (with_members && o->tail.group.first_member) {
            DocObject* first = o->tail.group.first_member;
            o->tail.group.first_member = nullptr;
            o->tail.group.last_member = nullptr;
            o->tail.group.member_count = 0;
            // The chain is this group's alone (grp_link_members gives a
            // chain to one group only): no group that lives on holds it,
            // so none is looked for.
            unlink_free(doc, first, 0, 1, false);
        }
        break;
    case OBJ_PLUGIN:
        plugobj_deleted(doc, o);
        break;
    default:
        break;
    }
}

void obj_release_type_data(DocContext* doc, DocObject* obj, int16_t with_members)
{
    if (doc && obj) release_type_data(doc, obj, with_members);
}

static void release_files(DocObject* o)
{
    for (int32_t i = 0; o->logo_refs && i < o->logo_ref_count; ++i)
        if (o->logo_refs[i].file[0]) doc_remove_tempfile(o->logo_refs[i].file);
    std::free(o->logo_refs);
    o->logo_refs = nullptr;
    o->logo_ref_count = 0;
    if (o->point_file[0]) {
        doc_remove_tempfile(o->point_file);
        o->point_file[0] = 0;
    }
    if (o->outline) {
        cnta_free(o->outline);
        o->outline = nullptr;
    }
}

// The group holding the member chain of the objects naming id: the first
// group of the id in the list (grp_link_members); null.
static DocObject* chain_holder(DocContext* doc, int32_t id)
{
    for (DocObject* o = obj_find(doc, id); o; o = o->next)
        if (o->type == OBJ_GROUP && o->id == id) return o;
    return nullptr;
}

bool obj_pair_matches(const DocObject* master, const DocObject* partner)
{
    if (!master || !partner || master == partner) return false;
    const uint32_t kind = master->flags & OBJF_PAIR_MASTER;
    const uint32_t side = kind == OBJF_FITTED ? OBJF_FITSHAPE : kind == OBJF_ONPATH ? OBJF_PATH : 0;
    return side != 0 && !(master->flags & OBJF_PAIR_PARTNER) && (partner->flags & OBJF_PAIR_PARTNER) == side &&
           !(partner->flags & OBJF_PAIR_MASTER) && master->partner_id == partner->id &&
           partner->partner_id == master->id;
}

// The pair link of an object being freed. No pointer back to it stays,
// whatever the flags say (a damaged file or stream may have set them
// wrong): its partner, pointing back, lets go of it, and a master losing
// its partner so is a master no more. A master takes its partner along.
static void release_partner(DocContext* doc, DocObject* o)
{
    DocObject* p = o->partner;
    o->partner = nullptr;
    if (!p || p == o) return;
    const bool master = (o->flags & OBJF_PAIR_MASTER) != 0;
    if (p->partner == o) {
        p->partner = nullptr;
        if (!master) {
            p->partner_id = 0;
            p->flags &= ~uint32_t(OBJF_PAIR_MASTER);
        }
    }
    if (master) obj_unlink_free(doc, p, 0, 0);
}

void obj_unlink_free(DocContext* doc, DocObject* obj, int16_t invalidate, int16_t with_members)
{
    unlink_free(doc, obj, invalidate, with_members, true);
}

// relink_group: a walk started at a member with its chain relinks the
// member's group afterwards; false when the group itself is going.
static void unlink_free(DocContext* doc, DocObject* obj, int16_t invalidate, int16_t with_members, bool relink_group)
{
    if (!doc) return;
    bool chain_mode = obj == nullptr;
    bool started_at_member = false;
    int32_t start_group = 0;
    if (obj && (obj->flags & OBJF_MEMBER)) {
        chain_mode = true;
        started_at_member = true;
        start_group = obj->group_id;
    }
    DocObject* cur = obj ? obj : doc->current_object;
    while (cur) {
        DocObject* o = cur;
        const bool member = o->flags & OBJF_MEMBER;

        // Where a walk along the selection goes on: taken before o leaves
        // the selection (a member keeps its links until it is freed).
        DocObject* selection_next = o->chain_next;
        dlink_remove(doc->first_object, doc->last_object, o);
        if (!member)
            sel_unlink(doc, o);
        else if (chain_mode && !with_members)
            grp_unlink_member(doc, o);

        release_partner(doc, o);

        release_type_data(doc, o, with_members);
        release_files(o);

        obj_broadcast(OBJ_MSG_DELETING, doc, o);
        module_data_free_all(&o->module_data);
        vcache_detach(doc, o);
        o->screen_cache = nullptr;
        if (doc->window && invalidate) doc_invalidate_rect(doc, o->screen_rect);

        DocObject* next = nullptr;
        if (chain_mode && (!member || with_members)) next = member ? o->chain_next : selection_next;
        find_index_forget(doc, o);
        std::free(o);
        doc->object_count--;
        cur = next;
    }
    if (chain_mode && !started_at_member) {
        doc->current_object = nullptr;
        doc->picked_object = nullptr;
        doc->selected_count = 0;
    }
    if (started_at_member && with_members && relink_group) {
        // The freed part of a chain must not stay reachable from a group
        // that lives on.
        if (DocObject* grp = chain_holder(doc, start_group)) grp_relink_members(doc, grp);
    }
    doc_set_modified(doc, 1);
}

// ---------------------------------------------------------------------------
// Deep copy.

template <typename T>
static T* dup_block(const T* src, size_t bytes)
{
    if (!src || bytes == 0) return nullptr;
    void* p = std::malloc(bytes);
    if (p) std::memcpy(p, src, bytes);
    return static_cast<T*>(p);
}

static void copy_text_data(DocObject* c, const DocObject* src)
{
    ObjTextTail& t = c->tail.text;
    const ObjTextTail& s = src->tail.text;
    t.editor = nullptr;
    t.text = nullptr;
    if (s.text) {
        const size_t len = std::strlen(s.text);
        t.text = static_cast<char*>(std::calloc(len + 3, 1));
        if (t.text) std::memcpy(t.text, s.text, len);
    }
    t.line_widths =
        s.line_count > 0 ? dup_block(s.line_widths, sizeof(double) * static_cast<size_t>(s.line_count)) : nullptr;
    t.lines = nullptr;
    t.runs = nullptr;
    if (const auto copy = obj_type_class(OBJ_TEXT).copy_arrays) copy(c, src);
    // An array that could not be copied goes with its counts, so nothing
    // reads through a null pointer.
    if (!t.lines) {
        t.line_capacity = 0;
        t.line_count = 0;
    }
    if (!t.line_widths && !t.lines) t.line_count = 0;
    if (!t.runs) t.run_capacity = t.run_count = 0;
    t.tabs = s.tabs ? arry_clone(s.tabs) : nullptr;
    const bool lost = (s.text && !t.text) || (s.line_count > 0 && s.line_widths && !t.line_widths) ||
                      (s.line_capacity > 0 && s.lines && !t.lines) || (s.run_capacity > 0 && s.runs && !t.runs) ||
                      (s.tabs && !t.tabs);
    if (lost) dlg_no_memory();
}

int32_t obj_clone(DocContext* src_doc, DocObject* src, DocContext* dst_doc, DocObject** out, double a, double b,
                  double angle, int32_t mode)
{
    if (out) *out = nullptr;
    if (!src) return 0;
    if (!src_doc) src_doc = src->doc;
    if (!dst_doc) dst_doc = src_doc;
    if (!dst_doc) return 0;
    const int32_t new_id = obj_new_id(dst_doc);
    int32_t made = 0;

    if (src->type == OBJ_GROUP) {
        if (is_selected(src_doc, src)) sel_draw_handles(src_doc, src, nullptr);
        for (DocObject* m = src->tail.group.first_member; m; m = m->chain_next) {
            DocObject* mc = nullptr;
            made += obj_clone(src_doc, m, dst_doc, &mc, a, b, angle, 0);
            if (!mc) continue;
            while (mc->id == new_id) mc->id = obj_new_id(dst_doc);
            mc->group_id = new_id;
        }
    }

    DocObject* c = obj_alloc(dst_doc);
    if (!c) return made;
    DocObject* links[4] = {c->prev, c->next, c->chain_prev, c->chain_next};
    std::memcpy(c, src, sizeof(DocObject));
    c->prev = links[0];
    c->next = links[1];
    c->chain_prev = links[2];
    c->chain_next = links[3];
    c->outline = src->outline ? cnta_clone(src->outline) : nullptr;
    c->id = new_id;
    c->screen_cache = nullptr;
    vcache_attach(dst_doc, c);
    c->doc = dst_doc;
    c->partner = nullptr;

    if (mode & OCL_MOVE) {
        c->x += a;
        c->y += b;
        if (src_doc && (src_doc->view_flags & VIEW_SNAP)) {
            view_snap(&c->x, dst_doc->view.snap_step_x, dst_doc->view.grid_offset_x);
            view_snap(&c->y, dst_doc->view.snap_step_y, dst_doc->view.grid_offset_y);
        }
    } else if (mode & OCL_PLACE) {
        c->x = a;
        c->y = b;
        c->rotation = angle;
        while (c->rotation > 360.0) c->rotation -= 360.0;
    }

    c->contour_dirty = 1;
    c->point_file[0] = 0;
    c->logo_refs = nullptr;
    c->logo_ref_count = 0;
    if (src->logo_refs && src->logo_ref_count > 0) {
        if (doc_alloc_outline_ref(dst_doc, c) != 0) dlg_no_memory();
    }
    c->logo_index = src->logo_index;
    c->module_data = module_data_copy(src->module_data);

    switch (c->type) {
    case OBJ_TEXT:
        copy_text_data(c, src);
        break;
    case OBJ_VECTOR:
        if (!src->outline && !(mode & OCL_NO_POINTFILE) && c->logo_refs && src->logo_refs && src->logo_refs[0].file[0])
            doc_copy_to_dir(2, src->logo_refs[0].file, c->logo_refs[0].file);
        break;
    case OBJ_BITMAP:
        c->tail.bmp.cache_a = 0;
        c->tail.bmp.cache_b = 0;
        break;
    case OBJ_DOCREF:
        c->tail.docref.placed = nullptr;
        if (src->tail.docref.placed) docref_resolve(dst_doc, c);
        break;
    case OBJ_GROUP:
        c->tail.group.first_member = nullptr;
        c->tail.group.last_member = nullptr;
        c->tail.group.member_count = 0;
        grp_link_members(dst_doc, c);
        grp_update_members(dst_doc, c);
        break;
    default:
        break;
    }

    ObjCloneRecord rec{};
    rec.tag = OBJ_CLONE_RECORD_TAG;
    rec.size = static_cast<int32_t>(sizeof(rec));
    rec.doc = src_doc;
    rec.obj = c;
    rec.source = src;
    bus_broadcast(OBJ_MSG_CLONED, &rec, 0);

    if ((c->flags & OBJF_PAIR_MASTER) && !(mode & OCL_NO_PARTNER) && src->partner) {
        DocObject* pc = nullptr;
        made += obj_clone(src_doc, src->partner, dst_doc, &pc, 0.0, 0.0, 0.0, 0);
        if (pc) {
            obj_list_exchange(dst_doc, c, pc);
            xform_pair_link(dst_doc, c, pc);
        }
    }

    if (out) *out = c;
    return 1 + made;
}

// ---------------------------------------------------------------------------

int32_t obj_file_spec(const DocObject* obj, FILE_SPEC* spec)
{
    if (!obj) return -1;
    if (!spec) return -2;
    switch (obj->type) {
    case OBJ_TEXT:
    case OBJ_LOGO: {
        // The font or symbol-library directory, by its name, from the font
        // manager (the list's first directory when the name is unknown).
        char path[XVT_PATH_MAX];
        if (doc_font_dir_path(obj->type == OBJ_LOGO, obj->style_name, path, sizeof path))
            xvt_fsys_convert_str_to_dir(path, &spec->dir);
        copy_text(spec->name, sizeof(spec->name), obj->name);
        break;
    }
    case OBJ_VECTOR:
        // Point files live in the temporary directory.
        xvt_fsys_convert_str_to_dir(app_dir_table[DIR_TEMP], &spec->dir);
        if (obj->logo_refs && obj->logo_ref_count > 0)
            copy_text(spec->name, sizeof(spec->name), obj->logo_refs[0].file);
        break;
    case OBJ_BITMAP:
        xvt_fsys_convert_str_to_dir(obj->tail.bmp.dir, &spec->dir);
        copy_text(spec->name, sizeof(spec->name), obj->name);
        break;
    case OBJ_DOCREF:
        xvt_fsys_convert_str_to_dir(obj->tail.docref.dir, &spec->dir);
        copy_text(spec->name, sizeof(spec->name), obj->name);
        break;
    case OBJ_PLUGIN:
        copy_text(spec->name, sizeof(spec->name), obj->name);
        break;
    default:
        break;
    }
    return 0;
}
