// Groups: objects bound into one object that is placed as a whole. Members
// stay in the object list, marked OBJF_MEMBER, with positions relative to
// the group, and form the group's member chain.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Options of grp_create.
enum : int32_t {
    GRP_UNDO = 0x1,
    GRP_KEEP_HANDLES = 0x2,
    GRP_NO_DRAW = 0x4,
};

int32_t grp_create(DocContext* doc, int32_t options, int32_t id);
// Rebuilds the member chain from the list: every object naming the group,
// in list order; the group takes over their kind flags and inherited
// refusals, and the selection's head and count are cleared (the caller
// selects again).
void grp_link_members(DocContext* doc, DocObject* grp);
// grp_link_members for every group of the document in one walk of the list
// (a reader's linking of all groups at once).
void grp_link_all(DocContext* doc);
// Rebuilds the member chain from the list, of the objects marked as
// members only, without touching the selection (after part of the chain
// went).
void grp_relink_members(DocContext* doc, DocObject* grp);
// Takes an object out of the member chain of every group it sits in and
// joins its neighbours, even when its group is no longer in the list (it is
// being freed), so that a walk along the chain never meets it again.
void grp_unlink_member(DocContext* doc, DocObject* m);
void grp_update_members(DocContext* doc, DocObject* grp);
void grp_draw(DocContext* doc, DocObject* grp, int force);
void grp_measure_member(DocContext* doc, DocObject* grp, DocObject* member);
int16_t grp_properties(DocContext* doc, DocObject* grp);
int32_t grp_count_members(DocContext* doc, DocObject* grp);
int32_t grp_count_groups(DocContext* doc, int selected_only);
int32_t grp_ungroup(DocContext* doc, DocObject* grp, int with_undo);
void grp_release_members(DocContext* doc, DocObject* grp, DocObject* first);
int32_t grp_ungroup_command(DocContext* doc);
struct UndoEntry;
int16_t grp_undo_restore(DocContext* doc, UndoEntry* entry, int mode);
