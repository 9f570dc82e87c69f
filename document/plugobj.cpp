// Plug-in objects: the program keeps their placement; the owner module is
// asked to draw, frame and edit them. An object whose module is not loaded
// is kept as it is: it draws as a placeholder frame and is stored
// unchanged, so that the document keeps it for the day the module is back.
#include "document/plugobj.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/pending.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/plugin.h"
#include "document/xform.h"
#include "render/vcache.h"
#include "document/doccontext.h"
#include "document/view.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t PLUGOBJ_REFUSALS = 0x5DFF;
constexpr int STR_MODULE_MISSING = 2067;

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
        rec.out_flags = 1;
    }
    rec.top = r.top;
    rec.left = r.left;
    rec.bottom = r.bottom;
    rec.right = r.right;
    const bool cached = screen && (doc->view_flags & VIEW_CACHE);
    if (cached) vcache_begin_object(doc, obj);
    BusSubscriber* sub = owner(obj);
    const int answer = sub ? bus_send(sub, PLUGOBJ_DRAW, &rec) : 0;
    if (screen && answer <= 0) draw_placeholder(doc, obj);
    if (cached) vcache_end_object(doc, obj, 0);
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

// Not built yet: creating plug-in objects and their placement dialog.
DocObject* plugobj_create(DocContext*, int32_t, int32_t, char*, int32_t, int32_t)
{
    PENDING_COMPONENT("plugobj");
    return nullptr;
}

int32_t plugobj_edit_attrs(DocContext*, DocObject*, int32_t, char*, int32_t, int32_t)
{
    PENDING_COMPONENT("plugobj");
    return -10;
}
