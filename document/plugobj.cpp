// Plug-in objects: the program keeps their placement; the owner module is
// asked to draw, frame and edit them. An object whose module is not loaded
// is kept as it is: it draws as a placeholder frame and is stored
// unchanged, so that the document keeps it for the day the module is back.
#include "document/plugobj.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/sysutil.h"
#include "document/docservice.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/plugin.h"
#include "document/vcacherec.h"
#include "document/xform.h"
#include "platform/draw/dc.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/doccontext.h"
#include "document/view.h"
#include "document/menuface.h"
#include "document/statusface.h"
#include "document/docdialog.h"
#include "document/objplace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t PLUGOBJ_REFUSALS = 0x5DFF;
constexpr int STR_MODULE_MISSING = 2067;
constexpr int STR_CANNOT_OPEN = 2002;
constexpr int STR_NO_DOCUMENT_CHOSEN = 2048;
constexpr int STR_OPEN_TITLE = 2101;
constexpr int STR_ALL_FILES_FILTER = 2216;
constexpr int STR_NAME_LABEL = 2315;
// The field groups of a plug-in object's placement in undo records.
constexpr UndoRecFlags PLUGOBJ_UNDO_GROUPS = URF_PLUGIN | URF_NAMES | URF_COMMON;

BusSubscriber* owner(DocObject* obj)
{
    return obj && obj->type == OBJ_PLUGIN ? static_cast<BusSubscriber*>(obj->tail.plug.subscription) : nullptr;
}

// A life-cycle message: -10 without an owner, -20 when it answers nonzero.
int32_t tell(DocContext* doc, DocObject* obj, uint32_t code, bool record)
{
    BusSubscriber* sub = owner(obj);
    if (!sub) return -10;
    ObjMsgRecord rec{OBJ_MSG_RECORD_TAG, static_cast<int32_t>(sizeof rec), doc, obj};
    return bus_send(sub, code, record ? static_cast<void*>(&rec) : static_cast<void*>(obj)) != 0 ? -20 : 0;
}

// The object's own rectangle (0, 0) to its frame's size, through its
// placement chain, corners exchanged on a mirrored axis.
DRect placed_rect(DocContext* doc, DocObject* obj)
{
    double x0 = 0.0, y0 = 0.0;
    double x1 = obj->frame.right - obj->frame.left, y1 = obj->frame.top - obj->frame.bottom;
    xform_apply_point(doc, obj, &x0, &y0, 0);
    xform_apply_point(doc, obj, &x1, &y1, 0);
    DRect r{std::max(y0, y1), std::min(x0, x1), std::min(y0, y1), std::max(x0, x1)};
    if (obj->mirror_x) std::swap(r.left, r.right);
    if (obj->mirror_y) std::swap(r.top, r.bottom);
    return r;
}

void draw_placeholder(DocContext* doc, DocObject* obj)
{
    const uint32_t keep = doc->doc_flags;
    doc->doc_flags |= DOC_ALL_FRAMES;
    obj_draw_frame(doc, obj, 0, 0, 0, 0);
    doc->doc_flags = keep;
    vcache_detach(doc, obj);
}

// The object's rectangle in millimetres of the output's page (the job's
// placement, segment and offsets applied), its corners exchanged on a
// mirrored axis as on screen.
DRect page_rect(const DocObject* obj, const DRect& world)
{
    const auto map = doc_services().plot_output_point;
    const DPoint a = map ? map(world.left, world.top) : DPoint{world.top, world.left};
    const DPoint b = map ? map(world.right, world.bottom) : DPoint{world.bottom, world.right};
    DRect r{std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x)};
    if (obj->mirror_x) std::swap(r.left, r.right);
    if (obj->mirror_y) std::swap(r.top, r.bottom);
    return r;
}

// Flags, device and rectangle of an output copy: on a printer the
// rectangle is in millimetres of the page.
void output_flags(PlugObjDrawRec& rec, DocObject* obj, DRect& r)
{
    rec.out_flags = PLUGOBJ_OUT_JOB;
    const DocServices& s = doc_services();
    void* device = nullptr;
    void* brush = nullptr;
    const int target = s.printing && s.printing() && s.print_target ? s.print_target(&device, &brush) : -1;
    if (target >= 0) {
        rec.out_flags |= PLUGOBJ_OUT_PRINT;
        if (target == 1) rec.out_flags |= PLUGOBJ_OUT_POSTSCRIPT;
        rec.device = device;
        r = page_rect(obj, r);
    }
    if (s.plot_turned && s.plot_turned()) {
        rec.out_flags |= PLUGOBJ_OUT_TURNED;
        rec.rotation = 90;
    }
}

}  // namespace

void plugobj_defaults(DocContext* doc, DocObject* obj)
{
    if (!obj) return;
    obj->opmask = PLUGOBJ_REFUSALS;
    obj->flags2 = OBJF2_CACHE_EXACT;
    obj->width = doc ? 0.25 * doc->page_width : 0.0;
    obj->height = doc ? 0.25 * doc->page_height : 0.0;
    obj->tail.plug.plugin_value_a = obj->tail.plug.plugin_value_b = 0.0;
}

void plugobj_draw(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj) return;
    PlugObjDrawRec rec{};
    rec.tag = MSGREC_PLUGOBJ_DRAW;
    rec.size = static_cast<int32_t>(sizeof rec);
    rec.doc = doc;
    rec.obj = obj;
    DRect r = placed_rect(doc, obj);
    const bool screen = !(doc->kind & WINKIND_PLOT);
    if (screen) {
        const RCT px = view_world_to_window_rect(doc, r);
        r = DRect{double(px.top), double(px.left), double(px.bottom), double(px.right)};
        rec.window = doc->window;
    } else {
        output_flags(rec, obj, r);
    }
    rec.top = r.top;
    rec.left = r.left;
    rec.bottom = r.bottom;
    rec.right = r.right;
    const bool cached = screen && (doc->view_flags & VIEW_CACHE);
    const DocServices& s = doc_services();
    if (cached && s.begin_screen_object) s.begin_screen_object(doc, obj);
    // On screen the module draws into the window's pixels, or into the
    // object's offscreen image while the view cache frames it (the record's
    // device then stays empty and the painters find that image).
    DrawDC* window_dc = screen && !cached && doc->window ? dc_for_window(static_cast<WINDOW>(doc->window)) : nullptr;
    if (screen) rec.device = window_dc;
    BusSubscriber* sub = owner(obj);
    const int answer = sub ? bus_send(sub, PLUGOBJ_DRAW, &rec) : 0;
    dc_free(window_dc);
    if (screen && answer <= 0) draw_placeholder(doc, obj);
    if (cached && s.end_screen_object) s.end_screen_object(doc, obj, 0);
}

void plugobj_frame(DocObject* obj)
{
    if (!obj) return;
    BusSubscriber* sub = owner(obj);
    if (sub && bus_send(sub, PLUGOBJ_FRAME, obj) > 0) return;
    obj->frame.left = obj->x;
    obj->frame.right = obj->x + obj->width * obj->width_factor;
    obj->frame.top = obj->y + obj->height;
    obj->frame.bottom = obj->y;
}

int32_t plugobj_deleted(DocContext* doc, DocObject* obj)
{
    return tell(doc, obj, PLUGOBJ_DELETED, true);
}

int32_t plugobj_loaded(DocContext* doc, DocObject* obj)
{
    return tell(doc, obj, PLUGOBJ_LOADED, true);
}

int32_t plugobj_check(DocContext* doc, DocObject* obj)
{
    return tell(doc, obj, PLUGOBJ_CHECK, false);
}

int32_t plugobj_edit(DocContext* doc, DocObject* obj)
{
    if (!obj) return 0;
    BusSubscriber* sub = owner(obj);
    if (!sub) {
        // The object stays as it is; only its module can change it.
        dlg_message_res_value(STR_MODULE_MISSING, obj->name);
        return 0;
    }
    ObjMsgRecord rec{OBJ_MSG_RECORD_TAG, static_cast<int32_t>(sizeof rec), doc, obj};
    return bus_send(sub, PLUGOBJ_EDIT, &rec) == 0 ? 1 : 0;
}

namespace {

// The placement dialog of one plug-in object: what the file callback works
// on and what Cancel restores. The dialog is modal, so there is one.
struct PlacementEdit {
    DocContext* doc = nullptr;
    DocObject* obj = nullptr;
    bool file_offered = false;
    SizeRequestStart start;
};
PlacementEdit* g_edit = nullptr;
bool g_creating = false;

PlugObjModuleRec module_rec(DocContext* doc, DocObject* obj, char* path, char* name)
{
    PlugObjModuleRec rec{};
    rec.tag = MSGREC_MODULE;
    rec.size = static_cast<int32_t>(sizeof rec);
    rec.doc = doc;
    rec.obj = obj;
    rec.path = path;
    rec.name = name;
    return rec;
}

// The file part of a path.
const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void clear_content(SizeRequest* rq)
{
    rq->content[0] = '\0';
    rq->base_width = rq->height = 0.0;
    rq->natural_width = rq->natural_height = 0.0;
}

// "setzen": the user chooses the file and the owner module measures it.
void choose_file(SizeRequest* rq)
{
    FILE_SPEC spec{};
    if (rq->content[0]) xvt_fsys_convert_str_to_fspec(rq->content, &spec);
    if (doc_open_dialog(&spec, STR_OPEN_TITLE, STR_ALL_FILES_FILTER) != 2) return;
    char path[sizeof rq->content];
    if (!xvt_fsys_convert_fspec_to_str(&spec, path, sizeof path)) return;
    PlugObjFileRec rec{};
    rec.tag = MSGREC_PLUGOBJ_FILE;
    rec.size = static_cast<int32_t>(sizeof rec);
    rec.doc = g_edit->doc;
    rec.path = path;
    BusSubscriber* sub = owner(g_edit->obj);
    if (!sub || bus_send(sub, PLUGOBJ_FILE, &rec) != 0) {
        dlg_message_res_value(STR_CANNOT_OPEN, path);
        clear_content(rq);
        return;
    }
    const double width = rec.right - rec.left, height = rec.top - rec.bottom;
    rq->base_width = rq->natural_width = width;
    rq->height = rq->natural_height = height;
    std::snprintf(rq->content, sizeof rq->content, "%s", path);
}

// The size request as the object stands.
SizeRequest placement_request(DocContext* doc, DocObject* obj, int32_t flags, int32_t title, const char* path)
{
    SizeRequest rq{};
    rq.title = title;
    rq.flags = flags;
    rq.doc = doc;
    size_request_take_box(rq, *obj);
    // Without content of its own the object's size is its natural size.
    const double nat_w = obj->tail.plug.plugin_value_a, nat_h = obj->tail.plug.plugin_value_b;
    rq.natural_width = nat_w > 0.0 ? nat_w : obj->width;
    rq.natural_height = nat_h > 0.0 ? nat_h : obj->height;
    rq.content_label = STR_NAME_LABEL;
    std::snprintf(rq.content, sizeof rq.content, "%.*s", static_cast<int>(sizeof rq.content) - 1,
                  path && *path ? path : obj->name);
    rq.callback = plugobj_file_cb;
    return rq;
}

// The dialog's values become the object's.
void apply_placement(DocContext* doc, DocObject* obj, const SizeRequest& rq, char* path, intptr_t action)
{
    if (!g_creating) undo_begin_objects(doc, obj, PLUGOBJ_UNDO_GROUPS, action);
    const bool on_screen = doc->window != nullptr;
    if (!g_creating && on_screen) obj_invalidate(doc, obj, 0);
    size_request_give_box(rq, *obj);
    obj->tail.plug.plugin_value_a = rq.natural_width;
    obj->tail.plug.plugin_value_b = rq.natural_height;
    if (path) std::snprintf(path, PLUGOBJ_PATH_SIZE, "%s", rq.content);
    std::snprintf(obj->name, sizeof obj->name, "%s", base_name(rq.content));
    PlugObjModuleRec rec = module_rec(doc, obj, path, obj->name);
    bus_broadcast(PLUGOBJ_CHANGED, &rec, 0);
    obj_calc_frame(obj);
    if (!g_creating) {
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
        obj_calc_bbox(doc, obj);
        if (on_screen) obj_invalidate(doc, obj, 0);
        undo_end_objects(doc, nullptr);
    }
    doc_set_modified(doc, 1);
    vcache_detach(doc, obj);
}

}  // namespace

int32_t plugobj_file_cb(SizeRequest* rq, int32_t code)
{
    if (!g_edit || !rq) return 0;
    return size_request_file_answer(rq, code, g_edit->start, choose_file,
                                    g_edit->file_offered ? STR_NO_DOCUMENT_CHOSEN : 0);
}

int32_t plugobj_edit_attrs(DocContext* doc, DocObject* obj, int32_t options, char* path, intptr_t action, int32_t value)
{
    if (!doc || !obj || obj->type != OBJ_PLUGIN) {
        doc_menu_state(doc);
        return -10;
    }
    PlugObjModuleRec ask = module_rec(doc, obj, path, obj->name);
    int32_t flags = SR_TITLE | SR_CONTENT_LABEL | SR_CALLBACK | (options & SR_NO_CONTENT);
    PlacementEdit edit;
    edit.doc = doc;
    edit.obj = obj;
    edit.file_offered = bus_broadcast(PLUGOBJ_ASK_FILE, &ask, 0) != 0;
    if (edit.file_offered) {
        flags |= SR_SET_BUTTON | SR_PREVIEW | (g_creating ? SR_AUTO_SET : 0);
    }
    if (!value) flags &= ~SR_TITLE;
    SizeRequest rq = placement_request(doc, obj, flags, value, path);
    if (edit.file_offered) rq.make_preview = ask.preview = bus_broadcast(PLUGOBJ_ASK_PREVIEW, &ask, 0) != 0;
    PlacementEdit* outer = g_edit;
    g_edit = &edit;
    const int ok = doc_point_data(&rq);
    g_edit = outer;
    if (ok) apply_placement(doc, obj, rq, path, action);
    doc_menu_state(doc);
    return ok ? 0 : 1;
}

DocObject* plugobj_create(DocContext* doc, int32_t module_id, int32_t options, char* path, intptr_t action,
                          int32_t value)
{
    if (!doc) return nullptr;
    DocObject* made = nullptr;
    // The dialog runs on the new object, which view_place_new_object has
    // made the current one; it answers nonzero for OK.
    auto dialog = [&](DocContext* d) -> int16_t {
        DocObject* obj = d->current_object;
        if (!obj || obj->type != OBJ_PLUGIN) return 0;
        obj->tail.plug.module_id = module_id;
        obj->tail.plug.subscription = plugin_find_subscription(module_id);
        const bool keep = g_creating;
        g_creating = true;
        const int32_t rc = plugobj_edit_attrs(d, obj, options, path, action, value);
        g_creating = keep;
        return rc == 0 ? 1 : 0;
    };
    view_place_new_object(doc, OBJ_PLUGIN, action, dialog, [&](DocObject* obj) { made = obj; });
    return made;
}
