// Groups: the member chain. The rest of the group commands are not built
// yet.
#include "document/group.h"

#include "core/pending.h"
#include "document/object.h"
#include "ui/doccontext.h"

#include <unordered_map>
#include <vector>

// Chains the objects that name the group (members_only: those marked as
// members) in list order and stores the chain in the group. Returns nothing;
// `each` sees every object chained.
template <class Each>
static void chain_members(DocContext* doc, DocObject* grp, bool members_only, Each each)
{
    DocObject* first = nullptr;
    DocObject* last = nullptr;
    int32_t count = 0;
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (o == grp || o->group_id != grp->id) continue;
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

void grp_link_members(DocContext* doc, DocObject* grp)
{
    if (!doc || !grp) return;
    chain_members(doc, grp, false, [grp](const DocObject* o) { take_member_kind(grp, o); });
    // The caller selects again afterwards; only the head and count go.
    grp->chain_prev = nullptr;
    doc->current_object = nullptr;
    doc->selected_count = 0;
}

void grp_link_all(DocContext* doc)
{
    if (!doc) return;
    std::unordered_map<int32_t, std::vector<DocObject*>> groups;
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (o->type == OBJ_GROUP) groups[o->id].push_back(o);
    for (auto& [id, list] : groups) {
        if (list.size() != 1) continue;
        ObjGroupTail& t = list[0]->tail.group;
        t.first_member = t.last_member = nullptr;
        t.member_count = 0;
    }
    // One walk for all groups whose id is their own.
    for (DocObject* o = doc->first_object; o; o = o->next) {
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
    for (auto& [id, list] : groups) {
        if (list.size() == 1)
            list[0]->chain_prev = nullptr;
        else  // ids shared by several groups: each as grp_link_members links it
            for (DocObject* g : list) grp_link_members(doc, g);
    }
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

void grp_unlink_member(DocContext* doc, DocObject* m)
{
    if (!doc || !m) return;
    for (DocObject* g = doc->first_object; g; g = g->next) {
        if (g->type != OBJ_GROUP || g == m) continue;
        ObjGroupTail& t = g->tail.group;
        if (!chain_holds(doc, t.first_member, m)) continue;
        if (t.first_member == m) t.first_member = m->chain_next;
        if (t.last_member == m) t.last_member = m->chain_prev;
        if (t.member_count > 0) t.member_count--;
    }
    if (m->chain_prev && m->chain_prev->chain_next == m) m->chain_prev->chain_next = m->chain_next;
    if (m->chain_next && m->chain_next->chain_prev == m) m->chain_next->chain_prev = m->chain_prev;
    m->chain_prev = m->chain_next = nullptr;
}

void grp_update_members(DocContext*, DocObject*)
{
    PENDING_COMPONENT("group");
}

void grp_draw(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("group");
}

int32_t grp_create(DocContext*, int32_t, int32_t)
{
    PENDING_COMPONENT("group");
    return 0;
}

int32_t grp_ungroup_command(DocContext*)
{
    PENDING_COMPONENT("group");
    return 0;
}
