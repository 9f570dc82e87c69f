// The view cache's records of objects (see vcacherec.h).
#include "document/vcacherec.h"

#include "document/doccontext.h"
#include "document/docservice.h"
#include "document/object.h"
#include "geometry/geom.h"

#include <cstdlib>

namespace {

// The render floor's stored image of the object, when it keeps one.
void drop_screen_image(DocContext* doc, DocObject* obj)
{
    // The slot is optional: when none is installed the call does nothing, and detach and
    // invalidate still complete.
    if (const auto drop = doc_services().drop_screen_image) drop(doc, obj);
}

int32_t drop_image(DocContext* doc, DocObject* obj, int32_t, void*)
{
    drop_screen_image(doc, obj);
    return 0;
}

int32_t visit_nothing(DocContext*, DocObject*, int32_t, void*)
{
    return 0;
}

}  // namespace

int vcache_attach(DocContext* doc, DocObject* obj)
{
    if (!doc) return -1;
    if (!obj) return -2;
    // The existing block is reset in place, so a second attach neither leaks memory nor changes
    // the pointer.
    if (obj->screen_cache) {  // attached before: the record starts anew
        *obj->screen_cache = ScreenCacheRecord{};
        return 0;
    }
    // Allocated with calloc because vcache_detach releases it with std::free.
    auto* rec = static_cast<ScreenCacheRecord*>(std::calloc(1, sizeof(ScreenCacheRecord)));
    if (!rec) return -2;
    obj->screen_cache = rec;
    return 0;
}

int vcache_detach(DocContext* doc, DocObject* obj)
{
    if (!doc) return -1;
    if (!obj) return -2;
    // Comes before the record check, so an object without a record still loses its stored image
    // although the result is -3.
    drop_screen_image(doc, obj);
    if (!obj->screen_cache) return -3;
    std::free(obj->screen_cache);
    obj->screen_cache = nullptr;
    return 0;
}

int vcache_draw_cached(DocContext* doc, DocObject* obj)
{
    if (!doc) return -1;
    if (!obj) return -2;
    if (!obj->screen_cache) return -3;
    return 1;
}

int vcache_invalidate(DocContext* doc, DocObject* obj)
{
    if (!doc) return -10;
    DRect box = drect_empty();
    const int32_t options = OIT_GROUP_BEFORE | OIT_DOCREF_BEFORE | OIT_INTO_DOCREF | OIT_INNER_PAGES;
    obj_iterate(doc, obj, obj ? options : options | OIT_PAGE, drop_image, &box);
    return 0;
}

int vcache_scroll(DocContext* doc, DocObject* obj, int, int)
{
    if (!doc) return -10;
    DRect box = drect_empty();
    obj_iterate(doc, obj, OIT_GROUP_BEFORE, visit_nothing, &box);
    return 0;
}

void* vcache_save_all(DocContext* doc)
{
    if (!doc) return nullptr;
    // Starts at 1 for the sheet object's slot, which is reserved even without a sheet. Three
    // objects give n = 4 and five slots: the count, the sheet, then the objects in slots 2 to 4.
    size_t n = 1;
    for (DocObject* o = doc->first_object; o; o = o->next) n++;
    auto* saved = static_cast<ScreenCacheRecord*>(std::calloc(n + 1, sizeof(ScreenCacheRecord)));
    if (!saved) return nullptr;
    saved[0].flags = uint32_t(n);  // the first slot counts the records
    size_t i = 1;
    if (doc->sheet_object && doc->sheet_object->screen_cache) saved[i] = *doc->sheet_object->screen_cache;
    i++;
    // The index advances for objects without a record too, leaving their slot zeroed. Restoring
    // matches by position alone, so skipping a slot would shift every later record.
    for (DocObject* o = doc->first_object; o; o = o->next, i++)
        if (o->screen_cache) saved[i] = *o->screen_cache;
    return saved;
}

int vcache_restore_all(DocContext* doc, void* copy)
{
    if (!doc || !copy) {
        // The copy is consumed on failure as well, so the caller must not use or free it after any
        // call.
        std::free(copy);
        return -10;
    }
    auto* saved = static_cast<ScreenCacheRecord*>(copy);
    size_t n = saved[0].flags, i = 1;
    if (doc->sheet_object && doc->sheet_object->screen_cache) *doc->sheet_object->screen_cache = saved[i];
    i++;
    // The saved count bounds the walk: objects beyond it, when the list has grown since the save,
    // keep their present records.
    for (DocObject* o = doc->first_object; o && i <= n; o = o->next, i++)
        if (o->screen_cache) *o->screen_cache = saved[i];
    std::free(copy);
    return 0;
}
