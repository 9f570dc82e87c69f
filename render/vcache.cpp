// Not built yet: the screen view cache. Until it exists objects carry no
// screen cache record.
#include "render/vcache.h"

#include "core/pending.h"

int vcache_attach(DocContext* doc, DocObject* obj)
{
    PENDING_COMPONENT("vcache");
    if (!doc) return -1;
    if (!obj) return -2;
    return -2;
}

int vcache_detach(DocContext*, DocObject*)
{
    PENDING_COMPONENT("vcache");
    return -3;
}

int vcache_store_init()
{
    PENDING_COMPONENT("vcache");
    return 0;
}

int vcache_store_exit()
{
    PENDING_COMPONENT("vcache");
    return 0;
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

int vcache_draw_cached(DocContext*, DocObject*)
{
    PENDING_COMPONENT("vcache");
    return 1;
}

void vcache_invalidate(DocContext*, DocObject*)
{
    PENDING_COMPONENT("vcache");
}
