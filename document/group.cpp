// Groups: the member chain. The rest of the group commands are not built
// yet.
#include "document/group.h"

#include "core/pending.h"
#include "document/object.h"
#include "ui/doccontext.h"

void grp_link_members(DocContext* doc, DocObject* grp)
{
    if (!doc || !grp) return;
    DocObject* first = nullptr;
    DocObject* last = nullptr;
    int32_t count = 0;
    for (DocObject* o = doc->first_object; o; o = o->next) {
        if (o == grp || o->group_id != grp->id) continue;
        o->chain_prev = last;
        o->chain_next = nullptr;
        if (last)
            last->chain_next = o;
        else
            first = o;
        last = o;
        ++count;
        if (o->type == OBJ_BITMAP)
            grp->flags |= OBJF_HAS_BITMAP;
        else if (o->type == OBJ_DOCREF)
            grp->flags |= OBJF_HAS_DOCREF;
        else if (o->type == OBJ_GROUP)
            grp->flags |= OBJF_HAS_GROUP;
        grp->opmask |= o->opmask & OPM_INHERITED;
    }
    grp->tail.group.first_member = first;
    grp->tail.group.last_member = last;
    grp->tail.group.member_count = count;
    // The caller selects again afterwards; only the head and count go.
    grp->chain_prev = nullptr;
    doc->current_object = nullptr;
    doc->selected_count = 0;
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
