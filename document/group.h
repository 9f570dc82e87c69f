// Groups: objects bound into one object that is placed as a whole. Members
// stay in the object list, marked OBJF_MEMBER, with positions relative to
// the group's reference point (the bottom-left corner of the members' union
// box when the group was made), and form the group's member chain in list
// order. The group keeps the size its members had (ref_width, ref_height);
// its own width x width_factor and height against these give the scale with
// which the members are drawn. Ungrouping folds the group's scale,
// rotation and slant into every member, so that the members keep their
// place on the page.
//
// Undo records (action names: string 5100 + action), restored by
// grp_undo_restore:
//   55 "Gruppieren":      int32 group id; (mark 1) int32 member count;
//                         int32 id of each member; per member an int32
//                         mask and the member's block with it as it was
//                         before the grouping (its type's field groups);
//                         (mark 2) the end
//   56 "Gruppe auflösen": int32 group id; int32 member count; int32 mask;
//                         the group's block written as a created object
//                         with that mask; per member an int32 mask and the
//                         member's block with it (its common fields and
//                         its type's source or frame fields)
//   57 "Gruppe ändern":   an ordinary object record of the group (0x1008)
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

struct DocContext;
struct DocObject;
struct UndoEntry;

// Options of grp_create.
enum : int32_t {
    GRP_UNDO = 0x1,          // record undo action 55
    GRP_KEEP_HANDLES = 0x2,  // do not erase the handles first
    GRP_NO_DRAW = 0x4,       // do not draw the handles afterwards
};

// Undo actions of the group commands.
enum : int32_t {
    GRP_ACT_GROUP = 55,
    GRP_ACT_UNGROUP = 56,
    GRP_ACT_CHANGE = 57,
};

// Groups the selection: every selected object that is not locked becomes a
// member, the group becomes the only selected object. `id` -1 draws a new
// id; any other value is given to the group (redo). 0; -1 fewer than two
// objects selected, -5 all of them locked, -2 the group object cannot be
// made (nothing changed then).
int32_t grp_create(DocContext* doc, int32_t options, int32_t id);
// Rebuilds the member chain from the list: every object naming the group,
// in list order; the group takes over their kind flags and inherited
// refusals, and the selection's head and count are cleared (the caller
// selects again). A chain belongs to one group: of groups sharing an id
// the first in the list holds the members, the others none.
void grp_link_members(DocContext* doc, DocObject* grp);
// grp_link_members for every group of the document in one walk of the list
// (a reader's linking of all groups at once).
void grp_link_all(DocContext* doc);
// grp_link_all for a caller that holds the whole list in order already
// (the document reader): the walks go along the array, not the list.
void grp_link_listed(DocContext* doc, const std::vector<DocObject*>& listed);
// Rebuilds the member chain from the list, of the objects marked as
// members only, without touching the selection (after part of the chain
// went).
void grp_relink_members(DocContext* doc, DocObject* grp);
// Takes an object out of the member chain of every group it sits in and
// joins its neighbours, even when its group is no longer in the list (it is
// being freed), so that a walk along the chain never meets it again.
void grp_unlink_member(DocContext* doc, DocObject* m);
// Recomputes frame, handles and box of every member.
void grp_update_members(DocContext* doc, DocObject* grp);
// Painter of groups: the members under the group's placement (and its
// distortion); on device output in the plot filter's order.
void grp_draw(DocContext* doc, DocObject* grp, int force);
// Gives a member the box of its unrotated, undistorted form in the group's
// coordinates, measured from its drawn points; every other field stays.
void grp_measure_member(DocContext* doc, DocObject* grp, DocObject* member);
// The distortion of a container's placement (perspective, four corners or
// sphere, whichever it has) prepared into xf, which starts as the
// identity; the kind (an XF_ flag, 0 for none) for grp_distortion_end.
struct Xform;
int grp_distortion_begin(const DocObject* obj, Xform* xf);
void grp_distortion_end(Xform* xf, int distortion);
// The group's size dialog ("Punktdaten" titled "Gruppe..."); on OK the new
// position and size with undo action 57. The dialog's result (1 for OK).
int16_t grp_properties(DocContext* doc, DocObject* grp);
// Members counted recursively: member groups count their members too, pair
// masters one more for their partner.
int32_t grp_count_members(DocContext* doc, DocObject* grp);
// Groups that are neither locked nor members, among the selection or among
// all objects.
int32_t grp_count_groups(DocContext* doc, int selected_only);
// Dissolves one group (with_undo: after asking when distortions would be
// lost, with undo action 56); its members become the selection. 0; -1 not a
// group or the user declined, -2 locked.
int32_t grp_ungroup(DocContext* doc, DocObject* grp, int with_undo);
// Folds the placement of a group or a placed document into its objects,
// starting at `first` (a group's member chain, or the placed document's
// object list): position, rotation, slant, size and mirrors, so that each
// object keeps its place on the page. A group's members become ordinary
// objects.
void grp_release_members(DocContext* doc, DocObject* grp, DocObject* first);
// Before a group or a placed document is dissolved: when it is mirrored or
// distorted (perspective, free form) the user is asked whether those may be
// lost, and on yes they are cleared. -1 the user declined, 0 there was
// nothing to lose, 1 cleared.
int grp_drop_distortions(DocObject* obj);
// "&Auflösen\tStrg+H": dissolves the selected groups, or else what the
// current object carries (sphere, placed document, fit into shape, text on
// a path, layers of an outline object). 0.
int32_t grp_ungroup_command(DocContext* doc);
// Restore function of actions 55 and 56. 1.
int16_t grp_undo_restore(DocContext* doc, UndoEntry* entry, int mode);
