// Not built yet: the screen view cache. Until it exists objects carry no
// screen cache record and objects are framed by nothing; only the images
// of the view cache store are dropped when objects change or go.
#include "render/vcache.h"

#include "core/pending.h"
#include "document/object.h"
#include "geometry/geom.h"
#include "render/vcache_store.h"

int vcache_attach(DocContext* doc, DocObject* obj)
{
    PENDING_COMPONENT("vcache");
    if (!doc) return -1;
    if (!obj) return -2;
    return -2;
}

int vcache_detach(DocContext* doc, DocObject* obj)
{
    PENDING_COMPONENT("vcache");
    if (!doc) return -1;
    if (!obj) return -2;
    vcache_store_remove(doc, obj);
    return -3;
}

int vcache_init()
{
    PENDING_COMPONENT("vcache");
    return 0;
}

int vcache_exit()
{
    PENDING_COMPONENT("vcache");
    return 0;
}

int vcache_begin_view(DocContext*)
{
    PENDING_COMPONENT("vcache");
    return -1;
}

int vcache_end_view(DocContext*)
{
    PENDING_COMPONENT("vcache");
    return -1;
}

int vcache_begin_object(DocContext* doc, DocObject*)
{
    PENDING_COMPONENT("vcache");
    return doc ? 0 : -10;
}

int vcache_end_object(DocContext* doc, DocObject*, int)
{
    PENDING_COMPONENT("vcache");
    return doc ? 0 : -10;
}

int vcache_draw_cached(DocContext*, DocObject*)
{
    PENDING_COMPONENT("vcache");
    return 1;
}

static int32_t drop_image(DocContext* doc, DocObject* obj, int32_t, void*)
{
    vcache_store_remove(doc, obj);
    return 0;
}

void vcache_invalidate(DocContext* doc, DocObject* obj)
{
    PENDING_COMPONENT("vcache");
    if (!doc) return;
    DRect box = drect_empty();
    const int32_t options = OIT_GROUP_BEFORE | OIT_DOCREF_BEFORE | OIT_INTO_DOCREF | OIT_INNER_PAGES;
    obj_iterate(doc, obj, obj ? options : options | OIT_PAGE, drop_image, &box);
}
