#include "document/objplace.h"

#include "core/tooldesc.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/toolface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/statusface.h"
#include "document/undo.h"
#include "platform/toolkit/xvt.h"

#include <algorithm>
#include <vector>

intptr_t view_placing_action = 1;

namespace {
// The press inside the object's frame (the window's hit code).
constexpr int32_t HIT_INSIDE = 8;

// The selections set aside by placements begun with Shift, one a document.
struct SetAside {
    DocContext* doc;
    std::vector<DocObject*> objects;
};
std::vector<SetAside> g_set_aside;

std::vector<SetAside>::iterator set_aside_of(DocContext* doc)
{
    return std::find_if(g_set_aside.begin(), g_set_aside.end(), [doc](const SetAside& s) { return s.doc == doc; });
}

// The selection goes before a new object is made: set aside with Shift,
// dropped without.
void clear_for_new_object(DocContext* doc)
{
    auto it = set_aside_of(doc);
    if (it != g_set_aside.end()) g_set_aside.erase(it);
    if (doc->shift_down && doc->current_object) {
        SetAside kept{doc, {}};
        for (DocObject* o = doc->current_object; o; o = o->chain_next) kept.objects.push_back(o);
        g_set_aside.push_back(std::move(kept));
    }
    sel_clear(doc, 1);
}

bool in_document(const DocContext* doc, const DocObject* obj)
{
    for (const DocObject* o = doc->first_object; o; o = o->next)
        if (o == obj) return true;
    return false;
}
}  // namespace

void view_place_give_back_selection(DocContext* doc)
{
    if (!doc) return;
    auto it = set_aside_of(doc);
    if (it == g_set_aside.end()) return;
    const std::vector<DocObject*> kept = std::move(it->objects);
    g_set_aside.erase(it);
    // (An object that went meanwhile is not given back.)
    for (DocObject* o : kept) {
        if (!in_document(doc, o) || (o->flags & (OBJF_MEMBER | OBJF_HIDDEN)) || sel_is_selected(doc, o)) continue;
        sel_add(doc, o, 0, 1);
        sel_draw_handles(doc, o, nullptr);
    }
    doc_menu_state(doc);
}

void view_follow_pointer(DocContext* doc)
{
    if (!doc) return;
    doc->button_down = 1;
    doc->hit_handle = HIT_INSIDE;
    doc->placing = 1;
    // The objects lie where they go relative to the page's origin: the
    // pointer's place is their offset, whatever was clicked before.
    doc->rubber_band.top = 0;
    doc->rubber_band.left = 0;
}

int16_t view_place_new_object(DocContext* doc, int32_t type, intptr_t action,
                              const std::function<int16_t(DocContext*)>& dialog,
                              const std::function<void(DocObject*)>& accepted)
{
    if (!doc) return 0;
    const bool was_modified = (doc->doc_flags & DOC_MODIFIED) != 0;
    doc->unmarked_before = was_modified ? 0 : 1;
    DocObject* obj = obj_create(doc, type);
    if (!obj) return 0;
    clear_for_new_object(doc);
    sel_add(doc, obj, 1, 1);
    doc->placing = 1;
    const int16_t ok = dialog(doc);
    if (!ok) {
        sel_remove(doc, obj);
        obj_unlink_free(doc, obj, 0, 1);
        doc->placing = 0;
        // Nothing was placed: the document is as it was.
        if (!was_modified) doc_set_modified(doc, 0);
        view_place_give_back_selection(doc);
    } else {
        if (accepted) accepted(obj);
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
        obj_calc_bbox(doc, obj);
        if (obj->x != 0 || obj->y != 0) {
            doc->placing = 0;
            obj_draw(doc, obj, 1);
            sel_draw_handles(doc, obj, obj->handles);
            undo_record_created(doc, obj, action);
            view_place_give_back_selection(doc);
        } else {
            // The pointer places the object; its drop records the insertion.
            // The window takes the pointer's moves (and the keys) again.
            view_follow_pointer(doc);
            view_placing_action = action;
            if (doc->window) xvt_scr_set_focus_vobj(static_cast<WINDOW>(doc->window));
        }
    }
    doc_select_tool(doc, TOOL_SELECT);
    doc_menu_state(doc);
    return ok;
}
