// Groups: grouping, the member chain, drawing, counting, the properties
// dialog, ungrouping and the undo records of both commands.
#include "document/group.h"

#include "core/bus.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/docdialog.h"
#include "document/docref.h"
#include "document/object.h"
#include "document/docservice.h"
#include "document/objtype.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/shapefit.h"
#include "document/undo.h"
#include "document/xform.h"
#include "document/outlinecmd.h"
#include "geometry/container.h"
#include "platform/toolkit/xvt.h"
#include "document/spheremap.h"
#include "document/doccontext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Degrees to radians as the drawing converts them (document/xform.cpp),
// and back by the same factor: the folded placement then draws exactly as
// the group drew it.
constexpr double DEG = 0.017453292519;
constexpr double RAD_TO_DEG = 1.0 / DEG;
constexpr int STR_GROUP_TITLE = 2311;
constexpr int STR_OBJECTS = 2312;
constexpr int STR_LOSE_DISTORTIONS = 2320;
// The field groups of the group's own block in record 56 (common, group,
// list place).
constexpr UndoRecFlags UNGROUP_GROUP_MASK = URF_COMMON | URF_GROUP | URF_POSITION;
constexpr int MAX_DEPTH = 64;

// Empties the selection without drawing and without a message: every
// top-level object leaves the chain.
void drop_selection_quietly(DocContext* doc)
{
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (o->flags & OBJF_MEMBER) continue;
        o->chain_prev = o->chain_next = nullptr;
    }
    doc->current_object = nullptr;
    doc->selected_count = 0;
}

// The raw words of a record: a failed write loses the step (reported).
struct RawWriter {
    DocContext* doc;
    bool ok = true;
    void i32(int32_t v)
    {
        if (ok && undo_write_raw(doc, &v, 4) != 4) ok = false;
    }
};

bool read_i32(DocContext* doc, int32_t* v)
{
    return undo_read_raw(doc, v, 4) == 4;
}

void finish_raw_record(DocContext* doc, const RawWriter& w)
{
    if (w.ok) return;
    undo_drop_top(doc);
    dlg_message("%s", "undo write failure: this step cannot be undone");
}

// The field groups each member is recorded with in record 56: the common
// fields, and what the release changes beside them.
UndoRecFlags member_mask(const DocObject* m)
{
    UndoRecFlags f = URF_COMMON;
    if (m->type == OBJ_FRAME) f |= URF_FRAME;
    if (m->type == OBJ_LOGO || m->type == OBJ_VECTOR) f |= URF_SYMBOL;
    if (m->type == OBJ_TEXT) f |= URF_TEXT_LAYOUT;
    return f;
}

// ------------------------------------------------------------- release

// The linear part of a group's placement (the drawing's), with its offset.
struct Placement {
    double m00, m01, m10, m11;  // rotation and slant
    double sx, sy;              // pre-scale, negative when mirrored
    double ox, oy;              // offset, the mirrors' shifts included
    bool mirror_x, mirror_y;
    double w0, h0;  // the group's width x width factor and height

    void map(double u, double v, double& x, double& y) const
    {
        x = m00 * sx * u + m01 * sy * v;
        y = m10 * sx * u + m11 * sy * v;
    }
};

// With fold_mirrors the group's mirrors are left out (the members were
// reflected inside the group's box before, reflect_member), except for the
// turn of the slant that one mirror gives, as the drawing does.
Placement placement_of(const DocObject* g, bool fold_mirrors)
{
    Placement p{};
    const bool docref = g->type == OBJ_DOCREF;
    const double ref_w = docref ? g->tail.docref.ref_width : g->tail.group.ref_width;
    const double ref_h = docref ? g->tail.docref.ref_height : g->tail.group.ref_height;
    p.w0 = g->width * g->width_factor;
    p.h0 = g->height;
    p.sx = ref_w != 0 ? p.w0 / ref_w : 1.0;
    p.sy = ref_h != 0 ? p.h0 / ref_h : 1.0;
    p.mirror_x = g->mirror_x != 0;
    p.mirror_y = g->mirror_y != 0;
    const double th = g->rotation * DEG;
    double t = std::tan(-g->slant * DEG);
    // As the drawing does: one mirror turns the slant round.
    if (p.mirror_x != p.mirror_y) t = -t;
    if (fold_mirrors) p.mirror_x = p.mirror_y = false;
    if (p.mirror_x) p.sx = -p.sx;
    if (p.mirror_y) p.sy = -p.sy;
    const double c = std::cos(th), s = std::sin(th);
    p.m00 = c;
    p.m10 = s;
    p.m01 = t * c - s;
    p.m11 = t * s + c;
    p.ox = g->x;
    p.oy = g->y;
    if (p.mirror_x) {
        p.ox += p.m00 * p.w0;
        p.oy += p.m10 * p.w0;
    }
    if (p.mirror_y) {
        p.ox += p.m01 * p.h0;
        p.oy += p.m11 * p.h0;
    }
    return p;
}

// The width an object's own geometry spans (the base of its placement).
double base_width(const DocObject* m)
{
    if (m->type == OBJ_LOGO || m->type == OBJ_VECTOR) return m->width * m->width_factor;
    return m->frame.right - m->frame.left;
}

// New sizes by type, once width wn and height hn of the placed object are
// known.
void resize_by_type(DocObject* m, const DRect& old_frame, double wn, double hn, double sy)
{
    if (m->type == OBJ_TEXT) {
        const DRect frame{old_frame.bottom + hn, old_frame.left, old_frame.bottom, old_frame.left + wn};
        if (const auto scale = obj_type_class(OBJ_TEXT).scale_to_frame) scale(m, old_frame, frame, 1, 0);
        return;
    }
    m->width = wn;
    m->height = hn;
    m->width_factor = 1.0;
    switch (m->type) {
    case OBJ_FRAME: {
        ObjFrameTail& f = m->tail.frame;
        const double k = std::fabs(sy);
        f.frame_extra_a *= k;
        f.frame_extra_b *= k;
        for (double& v : f.frame_values) v *= k;
        break;
    }
    case OBJ_LOGO:
    case OBJ_VECTOR: {
        ObjSymbolTail& s = m->tail.sym;
        if (m->outline) {
            const DRect& b = m->outline->bbox;
            s.src_box[0] = b.left;
            s.src_box[1] = b.bottom;
            s.src_box[2] = b.right;
            s.src_box[3] = b.top;
        }
        if (m->height > 0 && s.orig_width > 0) m->width_factor = m->width * s.orig_height / (m->height * s.orig_width);
        break;
    }
    case OBJ_DOCREF:
        if (m->height > 0 && m->tail.docref.ref_width > 0)
            m->width_factor = m->width * m->tail.docref.ref_height / (m->height * m->tail.docref.ref_width);
        break;
    case OBJ_GROUP:
        if (m->height > 0 && m->tail.group.ref_width > 0)
            m->width_factor = m->width * m->tail.group.ref_height / (m->height * m->tail.group.ref_width);
        break;
    default:
        break;
    }
    if (!(m->width_factor > 0) || !std::isfinite(m->width_factor)) m->width_factor = 1.0;
    m->width /= m->width_factor;
}

// The slant as the drawing applies it: one mirror of the object turns it
// round (and back).
double mirror_sign(const DocObject* m)
{
    return (m->mirror_x != 0) != (m->mirror_y != 0) ? -1.0 : 1.0;
}

// Folds a mirror of the group into one member: the member is reflected
// inside the group's unscaled box (ref_w x ref_h), across (x) or up and
// down. Its own mirror toggles, which also turns its slant round as the
// drawing applies it; its rotation changes sign; its reference point goes
// where the reflected member now begins: the reflected point minus the
// member's turned and slanted width (or height) vector.
void reflect_member(DocObject* m, double ref_w, double ref_h, bool across)
{
    const double w = m->frame.right - m->frame.left;
    const double h = m->frame.top - m->frame.bottom;
    const double th = -m->rotation * DEG;  // the new rotation
    const double c = std::cos(th), s = std::sin(th);
    if (across) {
        m->mirror_x = m->mirror_x ? 0 : 1;
        m->x = ref_w - m->x - w * c;
        m->y = m->y - w * s;
    } else {
        m->mirror_y = m->mirror_y ? 0 : 1;
        const double t = std::tan(-m->slant * DEG) * mirror_sign(m);  // the shear after the toggle
        m->x = m->x - (t * h * c - h * s);
        m->y = ref_h - m->y - (t * h * s + h * c);
    }
    m->rotation = -m->rotation + 0.0;
}

// Folds the placement into one object.
void release_one(DocContext*, const Placement& g, DocObject* m)
{
    const DRect old_frame = m->frame;
    // A member without width keeps the direction of its rotation; its
    // height and place are carried over all the same.
    const double wm = base_width(m);
    const double thm = m->rotation * DEG;
    const double wdir = wm != 0.0 && old_frame.right != old_frame.left ? wm : 1.0;
    double K, L;
    g.map(std::cos(thm) * wdir, std::sin(thm) * wdir, K, L);
    const double rotation = K == 0.0 && L == 0.0 ? m->rotation : std::atan2(L, K) * RAD_TO_DEG;
    const double wn = wdir == wm ? std::hypot(K, L) : 0.0;

    // The slanted y axis of the object, of its height's length.
    const double hm = m->type == OBJ_TEXT ? old_frame.top - old_frame.bottom : m->height;
    const double sign = mirror_sign(m);
    const double phi = -m->slant * sign * DEG;
    const double cphi = std::cos(phi);
    double hx = 0, hy = 0;
    if (cphi != 0.0) {
        hx = std::sin(phi - thm) * hm / cphi;
        hy = std::cos(phi - thm) * hm / cphi;
    }
    double Kh, Lh;
    g.map(hx, hy, Kh, Lh);

    double px, py;
    g.map(m->x, m->y, px, py);
    m->x = px + g.ox;
    m->y = py + g.oy;
    m->rotation = rotation;
    // (+ 0.0: no negative zero)
    if (Lh != 0.0 || Kh != 0.0) m->slant = sign * -(std::atan2(Kh, Lh) * RAD_TO_DEG + rotation) + 0.0;
    if (g.mirror_x) m->mirror_x = m->mirror_x ? 0 : 1;
    if (g.mirror_y) m->mirror_y = m->mirror_y ? 0 : 1;
    if (m->freeform) {
        for (DPoint& c : m->corners) {
            double cx, cy;
            g.map(c.x, c.y, cx, cy);
            c.x = cx;
            c.y = cy;
        }
        m->rotation = 0;
    }
    const double hn = std::hypot(Kh, Lh) * std::cos(m->slant * DEG);
    if (m->contour_on) {
        const double k = std::min(g.sx, std::fabs(g.sy));
        for (double& d : m->contour_dist) d *= k;
        m->contour_dirty = 1;
    }
    resize_by_type(m, old_frame, wn, hn, g.sy);
}

}  // namespace

// ------------------------------------------------------------ member chain

// True when a group before grp in the list (or any listed group, when grp
// is not listed) has grp's id.
static bool id_held_before(const DocContext* doc, const DocObject* grp)
{
    for (const DocObject* o = doc->first_object; o && o != grp; o = o->next)
        if (o->type == OBJ_GROUP && o->id == grp->id) return true;
    return false;
}

// Chains the objects that name the group (members_only: those marked as
// members) in list order and stores the chain in the group; `each` sees
// every object chained.
//
// A member chain belongs to one group: the links live in the members, so a
// chain held by two groups would be freed with the first of them and stay
// reachable from the other, and freeing a group's members would have to
// look for such a group. Where groups share an id (a damaged document), the
// first of them in the list holds the members and the others hold none.
template <class Each>
static void chain_members(DocContext* doc, DocObject* grp, bool members_only, Each each)
{
    DocObject* first = nullptr;
    DocObject* last = nullptr;
    int32_t count = 0;
    // The chain of the first group of the id is not touched.
    const bool holds = !id_held_before(doc, grp);
    for (DocObject* o = holds ? doc->first_object : nullptr; o; o = o->next) {
        if (o != grp && o->type == OBJ_GROUP && o->id == grp->id) {
            // A later group of the id lets go of the chain it held.
            o->tail.group.first_member = o->tail.group.last_member = nullptr;
            o->tail.group.member_count = 0;
        }
        // A group id of 0 names no group (a damaged group of id 0 gets no members).
        if (o == grp || o->group_id == 0 || o->group_id != grp->id) continue;
        if (members_only && !(o->flags & OBJF_MEMBER)) continue;
        o->chain_prev = last;
        o->chain_next = nullptr;
        if (last)
            last->chain_next = o;
        else
            first = o;
        last = o;
        ++count;
        each(o);
    }
    grp->tail.group.first_member = first;
    grp->tail.group.last_member = last;
    grp->tail.group.member_count = count;
}

// The group takes over a member's kind flags and inherited refusals.
static void take_member_kind(DocObject* grp, const DocObject* o)
{
    if (o->type == OBJ_BITMAP)
        grp->flags |= OBJF_HAS_BITMAP;
    else if (o->type == OBJ_DOCREF)
        grp->flags |= OBJF_HAS_DOCREF;
    else if (o->type == OBJ_GROUP)
        grp->flags |= OBJF_HAS_GROUP;
    grp->opmask |= o->opmask & OPM_INHERITED;
}

// Whether the object sits in the member chain of another group: it names
// a group of the list by its id.
static bool in_a_chain(const DocContext* doc, const DocObject* o)
{
    if (o->group_id == 0) return false;
    for (const DocObject* g = doc->first_object; g; g = g->next)
        if (g != o && g->type == OBJ_GROUP && g->id == o->group_id) return true;
    return false;
}

void grp_link_members(DocContext* doc, DocObject* grp)
{
    if (!doc || !grp) return;
    chain_members(doc, grp, false, [grp](const DocObject* o) { take_member_kind(grp, o); });
    // The caller selects again afterwards; only the head and count go, and
    // the group's link back in the selection. A group that is a member keeps
    // its place in the chain of the group it belongs to.
    if (!in_a_chain(doc, grp)) grp->chain_prev = nullptr;
    doc->current_object = nullptr;
    doc->selected_count = 0;
}

void grp_link_all(DocContext* doc)
{
    if (!doc) return;
    std::vector<DocObject*> listed;
    listed.reserve(size_t(std::max(doc->object_count, 0)));
    for (DocObject* o = doc->first_object; o; o = o->next) listed.push_back(o);
    grp_link_listed(doc, listed);
}

void grp_link_listed(DocContext* doc, const std::vector<DocObject*>& listed)
{
    if (!doc) return;
    // The walks go along the array, whose objects can be fetched side by
    // side (each tends to lie on a page of its own, and a walk along the
    // list waits for every page in turn).
    std::unordered_map<int32_t, std::vector<DocObject*>> groups;
    for (DocObject* o : listed)
        if (o->type == OBJ_GROUP) groups[o->id].push_back(o);
    for (auto& [id, list] : groups) {
        // A group's link back in the selection goes; a group that is a
        // member gets its place in its group's chain below.
        for (DocObject* g : list) g->chain_prev = nullptr;
        if (list.size() != 1) continue;
        ObjGroupTail& t = list[0]->tail.group;
        t.first_member = t.last_member = nullptr;
        t.member_count = 0;
    }
    // One walk for all groups whose id is their own.
    for (DocObject* o : listed) {
        if (o->group_id == 0) continue;  // in no group
        const auto it = groups.find(o->group_id);
        if (it == groups.end() || it->second.size() != 1 || it->second[0] == o) continue;
        DocObject* grp = it->second[0];
        ObjGroupTail& t = grp->tail.group;
        o->chain_prev = t.last_member;
        o->chain_next = nullptr;
        if (t.last_member)
            t.last_member->chain_next = o;
        else
            t.first_member = o;
        t.last_member = o;
        ++t.member_count;
        take_member_kind(grp, o);
    }
    // Ids shared by several groups: each as grp_link_members links it (the
    // first holds the members).
    for (auto& [id, list] : groups)
        if (list.size() != 1)
            for (DocObject* g : list) grp_link_members(doc, g);
    doc->current_object = nullptr;
    doc->selected_count = 0;
}

void grp_relink_members(DocContext* doc, DocObject* grp)
{
    if (!doc || !grp) return;
    chain_members(doc, grp, true, [](const DocObject*) {});
}

// True when the group's member chain reaches m (bounded by the number of
// objects, so a damaged chain cannot loop).
static bool chain_holds(const DocContext* doc, const DocObject* first, const DocObject* m)
{
    int32_t steps = 0;
    for (const DocObject* o = first; o && steps <= doc->object_count; o = o->chain_next, ++steps)
        if (o == m) return true;
    return false;
}

// The member leaves every chain that reaches it. A damaged file may have
// linked the chains so that the member's own links do not lead back to
// every object that reaches it: each link to it, wherever it is, takes the
// member's place, so that none is left to an object about to be freed.
void grp_unlink_member(DocContext* doc, DocObject* m)
{
    if (!doc || !m) return;
    DocObject* const after = m->chain_next != m ? m->chain_next : nullptr;
    DocObject* const before = m->chain_prev != m ? m->chain_prev : nullptr;
    for (DocObject* g = doc->first_object; g; g = g->next) {
        if (g->type != OBJ_GROUP || g == m) continue;
        ObjGroupTail& t = g->tail.group;
        if (chain_holds(doc, t.first_member, m) && t.member_count > 0) t.member_count--;
        if (t.first_member == m) t.first_member = after;
        if (t.last_member == m) t.last_member = before;
    }
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (o == m) continue;
        if (o->chain_next == m) o->chain_next = after;
        if (o->chain_prev == m) o->chain_prev = before;
    }
    m->chain_prev = m->chain_next = nullptr;
}

void grp_update_members(DocContext* doc, DocObject* grp)
{
    if (!doc || !grp || grp->type != OBJ_GROUP) return;
    for (DocObject* m = grp->tail.group.first_member; m; m = m->chain_next) obj_recompute(doc, m);
}

// --------------------------------------------------------------- grouping

// Writes record 55 of a group about to be made of the members, while they
// are as they were: undo gives them back these states exactly (ungrouping
// alone folds the group's placement into them anew).
static void record_grouping(DocContext* doc, int32_t id, const std::vector<DocObject*>& members)
{
    if (undo_push(doc, GRP_ACT_GROUP, grp_undo_restore) < 0) return;
    RawWriter w{doc};
    w.i32(id);
    undo_mark(doc, 1);
    w.i32(int32_t(members.size()));
    for (DocObject* m : members) w.i32(m->id);
    for (DocObject* m : members) {
        const UndoRecFlags f = undo_type_groups(m->type);
        w.i32(int32_t(f));
        if (w.ok) undo_write_objects(doc, m, f);
    }
    undo_mark(doc, 2);
    finish_raw_record(doc, w);
}

int32_t grp_create(DocContext* doc, int32_t options, int32_t id)
{
    if (!doc || sel_count(doc, 0) < 2) return -1;
    std::vector<DocObject*> members;
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (sel_is_selected(doc, o) && !(o->flags & OBJF_LOCKED)) members.push_back(o);
    if (members.empty()) return -5;
    DocObject* grp = obj_create(doc, OBJ_GROUP);
    if (!grp) return -2;
    if (id != -1) grp->id = id;
    if (options & GRP_UNDO) record_grouping(doc, grp->id, members);
    if (!(options & GRP_KEEP_HANDLES)) sel_draw_handles(doc, nullptr, nullptr);
    drop_selection_quietly(doc);
    for (DocObject* m : members) {
        m->group_id = grp->id;
        m->flags |= OBJF_MEMBER;
    }
    grp_link_members(doc, grp);

    DRect box{-1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308, -1.7976931348623157e308};
    for (DocObject* m : members) {
        box.left = std::min(box.left, m->bbox.left);
        box.right = std::max(box.right, m->bbox.right);
        box.bottom = std::min(box.bottom, m->bbox.bottom);
        box.top = std::max(box.top, m->bbox.top);
    }
    grp->x = box.left;
    grp->y = box.bottom;
    grp->width = grp->tail.group.ref_width = box.right - box.left;
    grp->height = grp->tail.group.ref_height = box.top - box.bottom;
    grp->width_factor = 1.0;
    for (DocObject* m : members) {
        m->x -= grp->x;
        m->y -= grp->y;
    }
    obj_recompute(doc, grp);
    grp_update_members(doc, grp);

    drop_selection_quietly(doc);
    sel_add(doc, grp, 1, 1);
    if (!(options & GRP_NO_DRAW)) sel_draw_handles(doc, nullptr, nullptr);
    obj_invalidate(doc, grp, 1);

    doc_set_modified(doc, 1);
    doc_menu_state(doc);
    return 0;
}

// ---------------------------------------------------------------- drawing

void grp_measure_member(DocContext* doc, DocObject* grp, DocObject* member)
{
    (void)grp;
    if (!doc || !member) return;
    DocObject* saved = static_cast<DocObject*>(std::malloc(sizeof(DocObject)));
    if (!saved) return;
    std::memcpy(saved, member, sizeof(DocObject));
    const int32_t mode = doc->draw_mode;
    const uint32_t view = doc->view_flags;
    doc->draw_mode = DRAW_MEASURE_GROUP;
    doc->view_flags &= ~uint32_t(VIEW_AUX_CONTOURS);
    if (member->type != OBJ_BITMAP) obj_calc_frame(member);
    const uint32_t fitted = member->flags & OBJF_FITTED;
    member->flags &= ~fitted;
    obj_draw(doc, member, 1);
    member->flags |= fitted;
    doc->draw_mode = mode;
    doc->view_flags = view;

    member->arc_angle = 0;
    member->rotation = 0;
    member->slant = 0;
    member->freeform = 0;
    obj_calc_handles(doc, member, member->frame, member->handles);
    if (member->type != OBJ_GROUP) {
        member->flags = 0;
        member->group_id = 0;
    }
    obj_calc_frame(member);
    obj_calc_bbox(doc, member);
    const DRect box = member->bbox;
    int16_t rect[4];
    std::memcpy(rect, member->screen_rect, sizeof rect);
    DPoint handles[8];
    std::memcpy(handles, member->handles, sizeof handles);
    double* widths = member->type == OBJ_TEXT ? member->tail.text.line_widths : nullptr;
    std::memcpy(member, saved, sizeof(DocObject));
    std::free(saved);
    if (member->type == OBJ_TEXT) member->tail.text.line_widths = widths;
    member->bbox = box;
    std::memcpy(member->screen_rect, rect, sizeof rect);
    std::memcpy(member->handles, handles, sizeof handles);
}

void grp_draw(DocContext* doc, DocObject* grp, int force)
{
    if (!doc || !grp || grp->type != OBJ_GROUP) return;
    const bool device = (doc->kind & (WINKIND_PLOT | WINKIND_PLOT_DOCUMENT)) != 0;
    Xform& xf = grp->tail.group.xform;
    const int distortion = grp_distortion_begin(grp, &xf);
    grp->stat_points = grp->stat_segments = 0;
    grp->stat_length = 0;
    int32_t saved_flags = 0;
    xform_push_object(doc, grp, &xf, &saved_flags);
    const DocServices& s = doc_services();
    DocObject* m = device ? doc_plot_next(doc, grp, 4) : grp->tail.group.first_member;
    for (int guard = 0; m && guard <= doc->object_count; ++guard) {
        std::memcpy(m->screen_rect, grp->screen_rect, sizeof m->screen_rect);
        m->bbox = grp->bbox;
        if (!(doc->view_flags & VIEW_BITMAP) && m->type != OBJ_GROUP && m->type != OBJ_DOCREF)
            grp_measure_member(doc, grp, m);
        if (device && s.plot_by_tool && s.plot_by_tool() && s.plot_object)
            s.plot_object(doc, m, 0);
        else
            obj_draw(doc, m, force);
        grp->stat_points += m->stat_points;
        grp->stat_segments += m->stat_segments;
        grp->stat_length += m->stat_length;
        m = device ? doc_plot_next(doc, m, 1) : m->chain_next;
    }
    xform_pop(doc, &xf, saved_flags);
    grp_distortion_end(&xf, distortion);
}

int grp_distortion_begin(const DocObject* obj, Xform* xf)
{
    xform_init(xf);
    if (obj->perspective) {
        xform_perspective_init(obj, 0, xf);
        return XF_PERSPECTIVE;
    }
    if (obj->freeform) {
        xform_corners_init(obj, xf);
        return XF_CORNERS;
    }
    if (obj->sphere) {
        sphere_begin(obj, xf);
        return XF_SPHERE;
    }
    return 0;
}

void grp_distortion_end(Xform* xf, int distortion)
{
    if (distortion == XF_PERSPECTIVE)
        xform_perspective_clear(xf);
    else if (distortion == XF_CORNERS)
        xform_corners_clear(xf);
    else if (distortion == XF_SPHERE)
        sphere_end(xf);
}

// ------------------------------------------------------------ properties

int16_t grp_properties(DocContext* doc, DocObject* grp)
{
    if (!doc || !grp || grp->type != OBJ_GROUP) return 0;
    SizeRequest rq{};
    rq.title = STR_GROUP_TITLE;
    rq.flags = SR_TITLE;
    rq.doc = doc;
    const bool placing = doc->placing != 0;
    rq.y = placing ? 0 : grp->y;
    rq.x = placing ? 0 : grp->x;
    rq.base_width = grp->width;
    rq.height = grp->height;
    rq.factor = grp->width_factor;
    rq.natural_width = grp->tail.group.ref_width;
    rq.natural_height = grp->tail.group.ref_height;
    char format[256] = "";
    sys_load_string(STR_OBJECTS, format);
    char count[16];
    std::snprintf(count, sizeof count, "%d", grp->tail.group.member_count);
    dlg_res_fill(STR_OBJECTS, count, rq.content, sizeof rq.content);
    const int result = doc_point_data(&rq);
    if (result != 1) return int16_t(result);
    const std::vector<uint8_t> before = undo_object_state(doc, grp);
    if (!placing) undo_begin_objects(doc, grp, URF_COMMON | URF_GROUP, GRP_ACT_CHANGE);
    obj_invalidate(doc, grp, 1);
    if (!placing) {
        grp->y = rq.y;
        grp->x = rq.x;
    }
    grp->height = rq.height;
    grp->width = rq.base_width;
    grp->width_factor = rq.factor;
    obj_recompute(doc, grp);
    grp_update_members(doc, grp);
    if (!placing) undo_end_objects(doc, nullptr);
    obj_invalidate(doc, grp, 1);
    if (placing || before.empty() || undo_object_state(doc, grp) != before) doc_set_modified(doc, 1);
    return int16_t(result);
}

// --------------------------------------------------------------- counting

static int32_t count_members(const DocObject* grp, int depth)
{
    if (depth > MAX_DEPTH) return 0;
    int32_t n = grp->tail.group.member_count;
    for (const DocObject* m = grp->tail.group.first_member; m; m = m->chain_next) {
        if (m->type == OBJ_GROUP) n += count_members(m, depth + 1);
        if ((m->flags & OBJF_PAIR_MASTER) && m->partner) ++n;
    }
    return n;
}

int32_t grp_count_members(DocContext*, DocObject* grp)
{
    if (!grp || grp->type != OBJ_GROUP) return 0;
    return count_members(grp, 0);
}

int32_t grp_count_groups(DocContext* doc, int selected_only)
{
    if (!doc) return 0;
    int32_t n = 0;
    auto counts = [](const DocObject* o) { return o->type == OBJ_GROUP && !(o->flags & (OBJF_LOCKED | OBJF_MEMBER)); };
    if (selected_only) {
        for (DocObject* o = doc->current_object; o; o = o->chain_next)
            if (counts(o)) ++n;
    } else {
        for (DocObject* o = doc->first_object; o; o = o->next)
            if (counts(o)) ++n;
    }
    return n;
}

// ------------------------------------------------------------- ungrouping

void grp_release_members(DocContext* doc, DocObject* grp, DocObject* first)
{
    if (!doc || !grp) return;
    const bool docref = grp->type == OBJ_DOCREF;
    // The mirrors of a group are folded into its members first; those of a
    // placed document stay in the placement.
    const bool fold = !docref;
    const Placement g = placement_of(grp, fold);
    const Placement mirrored = placement_of(grp, false);  // for free-form members
    for (DocObject* m = first; m;) {
        DocObject* next = docref ? m->next : m->chain_next;
        if (docref && (m->flags & OBJF_MEMBER)) {
            m = next;
            continue;
        }
        if (fold && !m->freeform) {
            if (grp->mirror_x) reflect_member(m, grp->tail.group.ref_width, grp->tail.group.ref_height, true);
            if (grp->mirror_y) reflect_member(m, grp->tail.group.ref_width, grp->tail.group.ref_height, false);
        }
        release_one(doc, fold && m->freeform ? mirrored : g, m);
        if (!docref) {
            m->flags &= ~uint32_t(OBJF_MEMBER);
            m->group_id = 0;
        }
        obj_recompute(doc, m);
        m = next;
    }
}

// Writes record 56 of a group about to be dissolved.
static void record_ungroup(DocContext* doc, DocObject* grp)
{
    if (undo_push(doc, GRP_ACT_UNGROUP, grp_undo_restore) < 0) return;
    RawWriter w{doc};
    w.i32(grp->id);
    w.i32(grp->tail.group.member_count);
    w.i32(int32_t(UNGROUP_GROUP_MASK));
    if (w.ok) undo_write_objects(doc, grp, UNGROUP_GROUP_MASK | URF_CREATED);
    for (DocObject* m = grp->tail.group.first_member; m && w.ok; m = m->chain_next) {
        const UndoRecFlags f = member_mask(m);
        w.i32(int32_t(f));
        if (w.ok) undo_write_objects(doc, m, f);
    }
    undo_mark(doc, 1);
    finish_raw_record(doc, w);
}

int grp_drop_distortions(DocObject* obj)
{
    if (!obj->mirror_x && !obj->mirror_y && !obj->freeform && !obj->perspective) return 0;
    char text[256] = "";
    sys_load_string(STR_LOSE_DISTORTIONS, text);
    if (dlg_yes_no(1, "%s", text) != 1) return -1;
    obj->mirror_x = obj->mirror_y = 0;
    obj->freeform = 0;
    obj->perspective = 0;
    return 1;
}

int32_t grp_ungroup(DocContext* doc, DocObject* grp, int with_undo)
{
    if (!doc || !grp || grp->type != OBJ_GROUP) return -1;
    if (grp->flags & OBJF_LOCKED) return -2;
    bool redraw = false;
    if (with_undo) {
        const int dropped = grp_drop_distortions(grp);
        if (dropped < 0) return -1;
        redraw = dropped > 0;
        if (!(grp->flags & OBJF_NO_UNDO)) {
            WINDOW win = static_cast<WINDOW>(doc->window);
            const int cursor = win ? xvt_win_get_cursor(win) : 0;
            if (win) xvt_win_set_cursor(win, CURSOR_WAIT);
            record_ungroup(doc, grp);
            if (win) xvt_win_set_cursor(win, cursor);
        }
    }
    if (grp->flags & OBJF_FRAMEONLY) redraw = true;
    sel_clear(doc, 1);
    obj_invalidate(doc, grp, 1);
    obj_recompute(doc, grp);
    grp_release_members(doc, grp, grp->tail.group.first_member);
    // The member chain becomes the selection.
    doc->current_object = grp->tail.group.first_member;
    doc->picked_object = grp->tail.group.last_member;
    doc->selected_count = grp->tail.group.member_count;
    grp->tail.group.first_member = grp->tail.group.last_member = nullptr;
    grp->tail.group.member_count = 0;
    int16_t rect[4] = {0, 0, 0, 0};
    if (redraw) sel_screen_rect(doc, 1, rect);
    obj_unlink_free(doc, grp, 0, 0);
    for (DocObject* m = doc->current_object; m; m = m->chain_next) obj_invalidate(doc, m, 1);
    if (redraw)
        doc_invalidate_rect(doc, rect);
    else
        sel_draw_handles(doc, nullptr, nullptr);
    doc_set_modified(doc, 1);
    doc_menu_state(doc);
    return 0;
}

// The text floor releases a text from its path (its row's slot).
static void unbind_text_path(DocContext* doc)
{
    if (const auto unbind = obj_type_class(OBJ_TEXT).unbind_path) unbind(doc);
}

int32_t grp_ungroup_command(DocContext* doc)
{
    if (!doc) return 0;
    DocObject* cur = doc->current_object;
    obj_broadcast(OBJ_MSG_UNGROUP, doc, cur);
    if (grp_count_groups(doc, 1) == 0) {
        if (!cur) return 0;
        if (cur->sphere & OBJ_SPHERE_UNGROUP)
            sphere_remove(doc, cur);
        else if (cur->type == OBJ_DOCREF)
            docref_dissolve(doc, cur);
        else if ((cur->flags & OBJF_FITTED) && cur->partner)
            xform_shapefit_unfit(doc);
        else if ((cur->flags & OBJF_ONPATH) && cur->partner)
            unbind_text_path(doc);
        else if (cur->flags & OBJF_OUTLINE)
            geo_split_by_layers(doc, cur);
        return 0;
    }
    std::vector<DocObject*> groups;
    for (DocObject* o = doc->current_object; o; o = o->chain_next)
        if (o->type == OBJ_GROUP && !(o->flags & (OBJF_LOCKED | OBJF_MEMBER))) groups.push_back(o);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) grp_ungroup(doc, *it, 1);
    return 0;
}

// ------------------------------------------------------------------- undo

// Undo of 56: the group comes back from its block, its members take back
// their places in it.
static void restore_group(DocContext* doc, int32_t id, int32_t count)
{
    int32_t mask = 0;
    if (!read_i32(doc, &mask)) return;
    const UndoRecFlags quiet = URF_KEEP_SELECTION | URF_QUIET;
    undo_read_objects(doc, UndoRecFlags(mask) | URF_CREATED | quiet, 1);
    for (int32_t i = 0; i < count; ++i) {
        int32_t f = 0;
        if (!read_i32(doc, &f)) return;
        undo_read_objects(doc, UndoRecFlags(f) | quiet, 1);
    }
    DocObject* grp = obj_find(doc, id);
    if (!grp || grp->type != OBJ_GROUP) return;
    sel_clear(doc, 1);
    grp_link_members(doc, grp);
    grp_update_members(doc, grp);
    obj_recompute(doc, grp);
    drop_selection_quietly(doc);
    sel_add(doc, grp, 1, 1);
    sel_draw_handles(doc, nullptr, nullptr);
    obj_invalidate(doc, grp, 1);
}

// The members of record 55 (after its mark 1): their count and ids, then,
// with `states`, the state each had before it was grouped.
static bool read_members(DocContext* doc, std::vector<int32_t>* ids, bool states)
{
    int32_t count = 0;
    if (!read_i32(doc, &count) || count < 0 || count > doc->object_count + 1) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t mid = 0;
        if (!read_i32(doc, &mid)) return false;
        ids->push_back(mid);
    }
    for (int32_t i = 0; states && i < count; ++i) {
        int32_t f = 0;
        if (!read_i32(doc, &f)) return false;
        undo_read_objects(doc, UndoRecFlags(f) | URF_KEEP_SELECTION | URF_QUIET, 1);
    }
    return true;
}

// Undo and redo of 55: the group goes and its members are again what they
// were, or the members are grouped again under the group's id.
static bool restore_grouping(DocContext* doc, int32_t id, int mode)
{
    std::vector<int32_t> ids;
    if (mode == UNDO_MODE_UNDO) {
        if (DocObject* grp = obj_find(doc, id)) grp_ungroup(doc, grp, 0);
        undo_seek(doc, 1);
        if (!read_members(doc, &ids, true)) return false;
        for (int32_t mid : ids)
            if (DocObject* m = obj_find(doc, mid)) obj_invalidate(doc, m, 1);
        return true;
    }
    undo_seek(doc, 1);
    if (!read_members(doc, &ids, false)) return false;
    sel_clear(doc, 1);
    for (int32_t mid : ids)
        if (DocObject* m = obj_find(doc, mid)) sel_add(doc, m, 0, 1);
    sel_draw_handles(doc, nullptr, nullptr);
    grp_create(doc, 0, id);
    // The next record follows this one's end.
    undo_seek(doc, 2);
    return true;
}

int16_t grp_undo_restore(DocContext* doc, UndoEntry* entry, int mode)
{
    if (!doc || !entry) return 0;
    undo_seek(doc, 0);
    int32_t id = 0, count = 0;
    if (!read_i32(doc, &id)) return 0;
    if (entry->action == GRP_ACT_GROUP) {
        if (!restore_grouping(doc, id, mode)) return 0;
    } else if (mode == UNDO_MODE_UNDO) {
        if (!read_i32(doc, &count) || count < 0 || count > doc->object_count + 1) return 0;
        restore_group(doc, id, count);
    } else {
        if (DocObject* grp = obj_find(doc, id)) grp_ungroup(doc, grp, 0);
    }
    doc_menu_state(doc);
    return 1;
}
