// The selection: a chain of top-level objects through chain_prev and
// chain_next whose head is the current object. Members of groups never take
// part (their links form the member chain).
#include "document/select.h"

#include <cstring>

#include "core/msgcodes.h"
#include "document/menuface.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/objtype.h"
#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"
#include "document/view.h"

// The largest finite double: it seeds the searches for a minimum or maximum, so that the first
// real value replaces it.
static constexpr double BIG = 1.7976931348623157e308;

// The point editor's slot (sel_set_point_edit_bounds).
static SelObjectBoundsFn point_edit_bounds = nullptr;

// Callers send this once chain, head and count agree again, so a receiver that reads the selection
// finds it consistent.
static void notify_change(DocContext* doc)
{
    obj_broadcast(WIN_MSG_SELECTION, doc, nullptr);
}

static bool is_member(const DocObject* o)
{
    return (o->flags & OBJF_MEMBER) != 0;
}

// The mask bit rules an arc out whatever the angle says. Angles within 0.001 of zero count as
// straight, so 0.0005 left over from a calculation is no arc.
static bool has_arc(const DocObject* o)
{
    return !(o->opmask & OPM_NOARC) && (o->arc_angle > 0.001 || o->arc_angle < -0.001);
}

// A sole selected object has no neighbours and is recognised only as the current object; in a
// longer chain each object has at least one link. Members are ruled out first because their links
// belong to the group's chain and would look like a selection.
int16_t sel_is_selected(DocContext* doc, const DocObject* obj)
{
    if (!doc || !obj || is_member(obj)) return 0;
    return (obj->chain_prev || obj->chain_next || doc->current_object == obj) ? 1 : 0;
}

void sel_clear(DocContext* doc, int notify)
{
    if (!doc) return;
    // This must come before the links are cut: it walks the chain to find the handles, and drawing
    // them a second time in XOR mode erases them.
    sel_draw_handles(doc, nullptr, nullptr);
    for (DocObject* o = doc->first_object; o; o = o->next) {
        // Clearing a member's links would tear its group's member chain apart.
        if (is_member(o)) continue;
        o->chain_prev = nullptr;
        o->chain_next = nullptr;
    }
    doc->current_object = nullptr;
    doc->selected_count = 0;
    if (notify) notify_change(doc);
}

// Returns the number of selected objects after the call. An object already in the chain is moved
// rather than doubled: with A, B, C selected, adding C at the head gives C, A, B and the count
// stays 3.
int32_t sel_add(DocContext* doc, DocObject* obj, int at_head, int notify)
{
    if (!doc || !obj) return doc ? doc->selected_count : 0;
    if (is_member(obj)) return doc->selected_count;
    if (sel_is_selected(doc, obj)) sel_remove(doc, obj);
    obj->chain_prev = nullptr;
    obj->chain_next = nullptr;
    DocObject* head = doc->current_object;
    // An empty chain takes this branch for either value of at_head; the null head then becomes the
    // new object's chain_next and so ends the chain.
    if (at_head || !head) {
        obj->chain_next = head;
        if (head) head->chain_prev = obj;
        doc->current_object = obj;
    } else {
        DocObject* tail = head;
        while (tail->chain_next) tail = tail->chain_next;
        tail->chain_next = obj;
        obj->chain_prev = tail;
    }
    doc->selected_count++;
    if (notify) notify_change(doc);
    return doc->selected_count;
}

// Takes the object out of the chain without a broadcast or any drawing; sel_remove adds the
// broadcast. The test at the top also keeps a group member's links untouched.
void sel_unlink(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || !sel_is_selected(doc, obj)) return;
    if (obj->chain_prev) obj->chain_prev->chain_next = obj->chain_next;
    if (obj->chain_next) obj->chain_next->chain_prev = obj->chain_prev;
    // The head moves on before the object's own links are cleared, since chain_next is still
    // needed here.
    if (doc->current_object == obj) doc->current_object = obj->chain_next;
    obj->chain_prev = nullptr;
    obj->chain_next = nullptr;
    if (doc->selected_count > 0) doc->selected_count--;
    // An empty chain forces the count to 0, so the two cannot drift apart for longer than one
    // selection.
    if (!doc->current_object) doc->selected_count = 0;
}

void sel_remove(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj) return;
    if (!sel_is_selected(doc, obj)) return;
    sel_unlink(doc, obj);
    notify_change(doc);
}

// The other objects stay selected in their order. An object that was not selected joins the
// selection, because sel_remove does nothing for it and sel_add still puts it at the head.
void sel_make_current(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || doc->current_object == obj) return;
    sel_remove(doc, obj);
    sel_add(doc, obj, 1, 1);
}

int16_t sel_has_several(DocContext* doc)
{
    return (doc && doc->current_object && doc->current_object->chain_next) ? 1 : 0;
}

// With an object given, that object alone is tested, selected or not; with null the whole
// selection is searched.
int16_t sel_any_of_type(DocContext* doc, DocObject* obj, int32_t type)
{
    if (!doc) return 0;
    if (obj) return (!is_member(obj) && obj->type == type) ? 1 : 0;
    for (DocObject* o = doc->current_object; o; o = o->chain_next)
        if (!is_member(o) && o->type == type) return 1;
    return 0;
}

// One common bit is enough: a mask of several bits asks whether any of them is set, not all.
int16_t sel_any_opmask(DocContext* doc, DocObject* obj, uint32_t mask)
{
    if (!doc) return 0;
    if (obj) return (!is_member(obj) && (obj->opmask & mask)) ? 1 : 0;
    for (DocObject* o = doc->current_object; o; o = o->chain_next)
        if (!is_member(o) && (o->opmask & mask)) return 1;
    return 0;
}

// Members of a group, members of member groups included, and one more for
// each member that carries a partner.
static int32_t count_members(const DocObject* grp, int depth)
{
    // The limit ends the recursion even if damaged links made a group contain itself; anything
    // nested deeper counts as 0.
    if (depth > 64) return 0;
    int32_t n = 0;
    for (const DocObject* m = grp->tail.group.first_member; m; m = m->chain_next) {
        ++n;
        if ((m->flags & OBJF_PAIR_MASTER) && m->partner) ++n;
        if (m->type == OBJ_GROUP) n += count_members(m, depth + 1);
    }
    return n;
}

// Counts by walking the chain, not from selected_count. A selected group of three plain members,
// one of them a pair master with a partner, gives 1 without members and 1 + 3 + 1 = 5 with them.
int32_t sel_count(DocContext* doc, int with_members)
{
    if (!doc) return 0;
    int32_t n = 0;
    for (DocObject* o = doc->current_object; o; o = o->chain_next) {
        if (is_member(o)) continue;
        ++n;
        if (!with_members) continue;
        if (o->type == OBJ_GROUP) n += count_members(o, 0);
        if ((o->flags & OBJF_PAIR_MASTER) && o->partner) ++n;
    }
    return n;
}

static bool text_editing(const DocContext* doc)
{
    return (doc->kind & WINKIND_TEXT_EDIT) && doc->current_object && doc->current_object->type == OBJ_TEXT;
}

// Joins the stored window rectangles, in the order top, left, bottom, right. Pixels grow
// downwards, so top takes the minimum and bottom the maximum: 10, 20, 50, 60 and 5, 30, 40, 90
// give 5, 20, 50, 90.
void sel_screen_rect(DocContext* doc, int selected_only, int16_t out[4])
{
    if (!out) return;
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!doc) return;
    if (text_editing(doc)) {
        DocObject* cur = doc->current_object;
        if (const auto edit_bbox = obj_type_class(OBJ_TEXT).edit_bbox) edit_bbox(&cur->bbox, doc, cur);
    }
    bool any = false;
    int16_t r[4] = {0, 0, 0, 0};
    auto add = [&](const DocObject* o) {
        int16_t t = o->screen_rect[0], l = o->screen_rect[1], b = o->screen_rect[2], rt = o->screen_rect[3];
        // The first rectangle is taken over whole; comparing it with the initial zeros would
        // stretch the result to the window's origin.
        if (!any) {
            r[0] = t;
            r[1] = l;
            r[2] = b;
            r[3] = rt;
            any = true;
            return;
        }
        if (t < r[0]) r[0] = t;
        if (l < r[1]) r[1] = l;
        if (b > r[2]) r[2] = b;
        if (rt > r[3]) r[3] = rt;
    };
    if (selected_only) {
        for (DocObject* o = doc->current_object; o; o = o->chain_next)
            if (!is_member(o)) add(o);
    } else {
        // Group members are included here, unlike in sel_bbox.
        for (DocObject* o = doc->first_object; o; o = o->next) add(o);
    }
    // With no object to measure, the page stands in. World y grows upwards, so the page's top is
    // its height and its bottom 0.
    if (!any) {
        const DRect page{doc->page_height, 0.0, 0.0, doc->page_width};
        const RCT pr = view_world_to_window_rect(doc, page);
        r[0] = pr.top;
        r[1] = pr.left;
        r[2] = pr.bottom;
        r[3] = pr.right;
    }
    std::memcpy(out, r, sizeof(r));
}

void sel_set_point_edit_bounds(SelObjectBoundsFn fn)
{
    point_edit_bounds = fn;
}

// Not a mere query: each object's frame, handles and bounding box are recalculated and stored on
// the way. They run in this order because the handles are computed from the frame.
DRect* sel_bbox(DRect* rect, DocContext* doc, int selected_only)
{
    if (!rect) return rect;
    if (!doc) {
        *rect = DRect{0.0, 0.0, 0.0, 0.0};
        return rect;
    }
    if ((doc->kind & WINKIND_POINT_EDIT) && point_edit_bounds) point_edit_bounds(doc);
    // The box starts inside out, top below bottom and left beyond right, so the first object sets
    // all four sides. World y grows upwards, hence the maximum for top and the minimum for bottom.
    DRect box{-BIG, BIG, BIG, -BIG};
    bool any = false;
    auto add = [&](DocObject* o) {
        // The text being edited gets its box from the text type's own function, and its frame and
        // handles are left as they are.
        if (text_editing(doc) && o == doc->current_object) {
            if (const auto edit_bbox = obj_type_class(OBJ_TEXT).edit_bbox) edit_bbox(&o->bbox, doc, o);
        } else {
            obj_calc_frame(o);
            obj_calc_handles(doc, o, o->frame, o->handles);
            obj_calc_bbox(doc, o);
        }
        const DRect& b = o->bbox;
        if (b.top > box.top) box.top = b.top;
        if (b.left < box.left) box.left = b.left;
        if (b.bottom < box.bottom) box.bottom = b.bottom;
        if (b.right > box.right) box.right = b.right;
        any = true;
    };
    if (selected_only) {
        for (DocObject* o = doc->current_object; o; o = o->chain_next)
            if (!is_member(o)) add(o);
    } else {
        for (DocObject* o = doc->first_object; o; o = o->next)
            if (!is_member(o)) add(o);
    }
    if (!any) box = DRect{doc->page_height, 0.0, 0.0, doc->page_width};
    *rect = box;
    return rect;
}

// The eight handle rectangles of one object (or of eight loose points).
static void draw_handle_set(DocContext* doc, WINDOW win, const DPoint* handles, bool locked)
{
    // Unlocked objects get hollow handles with number 6 in solid black; locked ones get solid
    // black handles with number 6 in red.
    const CBRUSH brush0{PAT_HOLLOW, COLOR_BLACK};
    const CBRUSH brush1{PAT_SOLID, COLOR_BLACK};
    const CBRUSH red{PAT_SOLID, COLOR_RED};
    for (int i = 0; i < 8; ++i) {
        const PNT p = view_world_to_window(doc, &handles[i]);
        const RCT& client = doc->view.client_rect;
        // Judged by the handle's centre: one exactly on the client area's edge is still drawn, one
        // a pixel beyond is left out.
        if (p.h < client.left || p.h > client.right || p.v < client.top || p.v > client.bottom) continue;
        RCT r;
        obj_handle_rect(i, p.h, p.v, &r);
        if (i == 6)
            xvt_dwin_set_cbrush(win, locked ? &red : &brush1);
        else
            xvt_dwin_set_cbrush(win, locked ? &brush1 : &brush0);
        xvt_dwin_draw_rect(win, &r);
    }
}

// An object takes precedence over loose points, and with neither the whole selection is drawn.
// Because of the XOR mode a second call with unchanged handles erases the first, so handles must
// be erased before they move and each call changes what is visible.
void sel_draw_handles(DocContext* doc, DocObject* obj, const DPoint* handles)
{
    if (!doc || !doc->window) return;
    WINDOW win = static_cast<WINDOW>(doc->window);
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    const CPEN pen{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    xvt_dwin_set_cpen(win, &pen);
    xvt_dwin_set_draw_mode(win, M_XOR);
    auto one = [&](DocObject* o) {
        // While the current object is being placed its handles stay undrawn, even when it is
        // passed in explicitly.
        if (doc->placing && o == doc->current_object) return;
        draw_handle_set(doc, win, o->handles, (o->flags & OBJF_LOCKED) != 0);
    };
    if (obj) {
        one(obj);
    } else if (handles) {
        draw_handle_set(doc, win, handles, false);
    } else {
        for (DocObject* o = doc->current_object; o; o = o->chain_next)
            if (!is_member(o)) one(o);
    }
    // The window's drawing tools are shared with other drawing code, so pen, brush and XOR mode
    // must not outlast this call.
    xvt_dwin_set_draw_ctools(win, &saved);
}

// Locked objects do pass this test; sel_drop_locked takes them out where they are not wanted.
static bool pickable(const DocObject* o)
{
    return !is_member(o) && !(o->flags & OBJF_HIDDEN);
}

void sel_all(DocContext* doc)
{
    if (!doc) return;
    for (DocObject* o = doc->first_object; o; o = o->next) {
        // Objects already selected are skipped, since drawing their handles again would erase
        // them. Each new one goes to the head, so the last one added ends up current.
        if (!pickable(o) || sel_is_selected(doc, o)) continue;
        sel_add(doc, o, 1, 1);
        sel_draw_handles(doc, o, nullptr);
    }
}

void sel_invert(DocContext* doc)
{
    if (!doc) return;
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (!pickable(o)) continue;
        if (sel_is_selected(doc, o))
            sel_remove(doc, o);
        else
            sel_add(doc, o, 1, 1);
        // One call serves both cases: XOR erases the handles of an object just removed and shows
        // those of one just added.
        sel_draw_handles(doc, o, nullptr);
    }
}

void sel_same_color(DocContext* doc)
{
    if (!doc || !doc->current_object) return;
    const DocObject* cur = doc->current_object;
    // A set OPM_COLOR bit excludes an object from the comparison, both as the model and as a
    // match.
    if (cur->opmask & OPM_COLOR) return;
    // The extra byte guarantees a terminator even when the name fills its field. The copy also
    // keeps the comparison fixed while sel_add below changes the current object.
    char name[sizeof(cur->color_spec.name) + 1];
    std::memcpy(name, cur->color_spec.name, sizeof(cur->color_spec.name));
    name[sizeof(cur->color_spec.name)] = 0;
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (!pickable(o) || (o->opmask & OPM_COLOR) || sel_is_selected(doc, o)) continue;
        if (std::strncmp(o->color_spec.name, name, sizeof(o->color_spec.name)) != 0) continue;
        sel_add(doc, o, 1, 1);
        sel_draw_handles(doc, o, nullptr);
    }
}

int16_t sel_step(DocContext* doc, int forward)
{
    if (!doc) return 0;
    // Remembered first, because sel_clear sets the current object to null.
    DocObject* cur = doc->current_object;
    sel_clear(doc, 1);
    DocObject* found = nullptr;
    if (cur) {
        for (DocObject* o = forward ? cur->next : cur->prev; o; o = forward ? o->next : o->prev)
            if (pickable(o)) {
                found = o;
                break;
            }
    }
    // Wraps round to the other end of the list, which also serves when nothing was selected. With
    // A, B, C and C current, a step forward finds A; a sole pickable object finds itself again.
    if (!found) {
        for (DocObject* o = forward ? doc->first_object : doc->last_object; o; o = forward ? o->next : o->prev)
            if (pickable(o)) {
                found = o;
                break;
            }
    }
    if (found) {
        sel_add(doc, found, 1, 1);
        sel_draw_handles(doc, found, nullptr);
    }
    // Runs even when nothing was found, since the selection was cleared above in any case.
    doc_status_changed(doc);
    doc_menu_state(doc);
    return found ? 1 : 0;
}

// Returns 1 when the object under the pointer is selected afterwards, 0 when nothing was hit or an
// extended pick has just deselected it.
int16_t sel_pick(DocContext* doc)
{
    if (!doc) return 0;
    if (!doc->first_object) {
        doc->current_object = nullptr;
        return 0;
    }
    // Keeps the former current object before the selection is cleared; a miss sets this field back
    // to null.
    doc->picked_object = doc->current_object;
    if (!doc->select_extend) sel_clear(doc, 1);
    const double px = doc->pointer.x;
    const double py = doc->pointer.y;
    double dx_min = BIG, dy_min = BIG;
    DocObject* candidate = nullptr;
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (!pickable(o)) continue;
        bool hit;
        // Straight objects are tested in world coordinates against their handles, those with an
        // arc in window pixels against their screen rectangle.
        if (!has_arc(o)) {
            hit = obj_point_in_frame(py, px, o->handles) != 0;
        } else {
            const int16_t* r = o->screen_rect;
            hit = doc->pointer_h >= r[1] && doc->pointer_h <= r[3] && doc->pointer_v >= r[0] && doc->pointer_v <= r[2];
        }
        if (!hit) continue;
        bool replaced = false;
        // Among overlapping objects the one with an edge nearest the pointer wins. With the
        // pointer at 10, 10, a box from 0 to 100 both ways gives distances 10 and 10, one from 8
        // to 30 gives 2 and 2, so the small box is chosen in either list order. Coming closer on
        // one axis is enough to replace the candidate, and a tie keeps the earlier one.
        const double d[4] = {px - o->bbox.left, px - o->bbox.right, py - o->bbox.top, py - o->bbox.bottom};
        for (int i = 0; i < 4; ++i) {
            const double a = d[i] < 0 ? -d[i] : d[i];
            double& m = i < 2 ? dx_min : dy_min;
            if (a < m) {
                m = a;
                replaced = true;
            }
        }
        if (replaced) candidate = o;
    }
    if (!candidate) {
        doc->picked_object = nullptr;
        return 0;
    }
    if (sel_is_selected(doc, candidate)) {
        // An extended pick works as a toggle: hitting a selected object takes it out and erases
        // its handles.
        if (doc->select_extend) {
            sel_remove(doc, candidate);
            sel_draw_handles(doc, candidate, nullptr);
            return 0;
        }
        return 1;
    }
    sel_add(doc, candidate, 1, 1);
    return 1;
}

void sel_drop_locked(DocContext* doc, int draw)
{
    if (!doc) return;
    DocObject* o = doc->current_object;
    while (o) {
        // Fetched before the removal, which sets the object's chain_next to null and would end the
        // walk early.
        DocObject* next = o->chain_next;
        if (o->flags & OBJF_LOCKED) {
            if (draw) sel_draw_handles(doc, o, nullptr);
            sel_remove(doc, o);
        }
        o = next;
    }
}
