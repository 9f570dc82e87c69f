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
void grp_link_members(DocContext* doc, DocObject* grp);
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
