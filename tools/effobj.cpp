// Objects of the effects.
#include "tools/effobj.h"

#include "core/colour.h"
#include "document/objcmd.h"
#include "document/objlist.h"
#include "document/statusface.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/outlinecmd.h"
#include "document/select.h"
#include "document/undo.h"
#include "geometry/container.h"
#include "document/doccontext.h"

// The object below `o` in the list that is not a member of a group
// (null at the bottom).
DocObject* effobj_below(DocObject* o)
{
    DocObject* p = o->prev;
    while (p && (p->flags & OBJF_MEMBER)) p = p->prev;
    return p;
}

// Out of its place and in after `after` (at the head for none).
static void relink_after(DocContext* doc, DocObject* o, DocObject* after)
{
    obj_list_remove(doc, o);
    obj_list_insert_before(doc, o, after ? after->next : doc->first_object);
}

// A new outline object of the layers in the place above `after`, in the
// colour of `like`; null when it cannot be made (the container is freed).
DocObject* effobj_new_result(DocContext* doc, OutlineContainer* c, DocObject* like, DocObject* after)
{
    DocObject* o = geo_new_outline_object(doc, c, nullptr);
    if (!o) return nullptr;
    o->color = like->color;
    col_spec_copy(&like->color_spec, &o->color_spec);
    relink_after(doc, o, after);
    obj_recompute(doc, o);
    return o;
}

// The undo list of a replacement: the objects that leave are recorded as
// deleted (a group with its members) and freed, the new ones as created.
void effobj_replace(DocContext* doc, int32_t action, const std::vector<DocObject*>& leave,
                    const std::vector<std::pair<OutlineContainer*, DocObject*>>& make, DocObject* after)
{
    int32_t made = 0;
    for (auto& m : make) made += m.first ? 1 : 0;
    int32_t count = made;
    for (DocObject* o : leave) count += undo_blocks_of(doc, o);
    // Clearing takes the handles off the screen.
    sel_clear(doc, 0);
    // The new objects copy the colours of the objects they replace first.
    std::vector<std::pair<uint32_t, ColorSpec>> colours;
    for (auto& m : make) colours.push_back({m.second->color, m.second->color_spec});
    undo_begin_list(doc, count, action);
    // All are recorded before any goes, so that each keeps its list index.
    // Undo brings them back while the new objects still stand at the place
    // after `after`: the indices from there on count the new ones too.
    const int32_t place = after ? obj_index(doc, after) + 1 : 0;
    for (DocObject* o : leave) {
        obj_invalidate(doc, o, 1);
        undo_record_deleted_shifted(doc, o, place, made);
    }
    for (DocObject* o : leave) obj_unlink_free(doc, o, 1, 1);
    for (size_t i = 0; i < make.size(); ++i) {
        if (!make[i].first) continue;
        DocObject like{};
        like.color = colours[i].first;
        like.color_spec = colours[i].second;
        DocObject* o = effobj_new_result(doc, make[i].first, &like, after);
        if (!o) continue;
        after = o;
        sel_add(doc, o, 0, 0);
        obj_invalidate(doc, o, 1);
        undo_write_objects(doc, o, undo_type_groups(o->type) | URF_CREATED | URF_QUIET);
    }
    undo_end_list(doc);
    sel_draw_handles(doc, nullptr, nullptr);
    doc_set_modified(doc, 1);
}
