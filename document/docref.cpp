// Not built yet: placed documents. Until this component exists no placed
// document is loaded: objects stay unresolved and release nothing.
#include "document/docref.h"

#include "core/pending.h"

int32_t docref_resolve(DocContext*, DocObject*)
{
    PENDING_COMPONENT("docref");
    return -1;
}

int32_t docref_release(DocContext*, DocObject*)
{
    PENDING_COMPONENT("docref");
    return 1;
}

void docref_draw(DocContext*, DocObject*, int32_t)
{
    PENDING_COMPONENT("docref");
}

int32_t docref_place(DocContext*)
{
    PENDING_COMPONENT("docref");
    return 0;
}

int32_t docref_place_dlg(DocContext*)
{
    PENDING_COMPONENT("docref");
    return 0;
}

int32_t docref_dissolve(DocContext*, DocObject*)
{
    PENDING_COMPONENT("docref");
    return -1;
}
