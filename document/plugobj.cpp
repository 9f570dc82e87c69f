// Not built yet: plug-in objects. The object model tells the owner module
// when an object goes; until this component exists nobody is told.
#include "document/plugobj.h"

#include "core/pending.h"

int32_t plugobj_deleted(DocContext*, DocObject*)
{
    PENDING_COMPONENT("plugobj");
    return -10;
}

void plugobj_draw(DocContext*, DocObject*)
{
    PENDING_COMPONENT("plugobj");
}

void plugobj_frame(DocObject*)
{
    PENDING_COMPONENT("plugobj");
}

int32_t plugobj_loaded(DocContext*, DocObject*)
{
    PENDING_COMPONENT("plugobj");
    return 0;
}

int32_t plugobj_edit(DocContext*, DocObject*)
{
    PENDING_COMPONENT("plugobj");
    return 1;
}
