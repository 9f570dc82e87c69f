// Not built yet: the object commands. Until they exist the commands change
// nothing and answer that nothing was done.
#include "document/objcmd.h"

#include "core/pending.h"

void obj_delete_selection(DocContext*, DocObject*, int32_t)
{
    PENDING_COMPONENT("objcmd");
}

int32_t obj_duplicate(DocContext*)
{
    PENDING_COMPONENT("objcmd");
    return 0;
}

int32_t obj_area_copy(DocContext*)
{
    PENDING_COMPONENT("objcmd");
    return 0;
}

int32_t obj_circle_copy(DocContext*)
{
    PENDING_COMPONENT("objcmd");
    return 0;
}

void obj_to_front(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("objcmd");
}

void obj_to_back(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("objcmd");
}

void obj_forward(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("objcmd");
}

void obj_backward(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("objcmd");
}

void obj_swap(DocContext*, DocObject*, DocObject*, int)
{
    PENDING_COMPONENT("objcmd");
}

int32_t obj_reset_attributes(DocContext*)
{
    PENDING_COMPONENT("objcmd");
    return 0;
}

int32_t obj_set_frameonly(DocContext*, DocObject*, int, int)
{
    PENDING_COMPONENT("objcmd");
    return 1;
}

int32_t obj_set_nofill(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("objcmd");
    return 1;
}
