/*
 * Relinks objects in a document's list, passing the list's first and last pointers to the dlink
 * helpers.
 */
#include "document/objlist.h"

#include "core/dlink.h"
#include "document/doccontext.h"
#include "document/object.h"

#include <utility>

void obj_list_remove(DocContext* doc, DocObject* o)
{
    dlink_remove(doc->first_object, doc->last_object, o);
    o->prev = o->next = nullptr;
}

void obj_list_insert_before(DocContext* doc, DocObject* o, DocObject* at)
{
    dlink_insert_before(doc->first_object, doc->last_object, o, at);
}

void obj_list_exchange(DocContext* doc, DocObject* a, DocObject* b)
{
    if (a == b) return;
    if (b->next == a) std::swap(a, b);
    if (a->next == b) {  // neighbours: b goes before a
        obj_list_remove(doc, b);
        obj_list_insert_before(doc, b, a);
        return;
    }
    // Read before removal clears the links; neither can be a or b here. A X B Y becomes B X A Y.
    DocObject* after_a = a->next;
    DocObject* after_b = b->next;
    obj_list_remove(doc, a);
    obj_list_remove(doc, b);
    obj_list_insert_before(doc, a, after_b);
    obj_list_insert_before(doc, b, after_a);
}
