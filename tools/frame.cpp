// Not built yet: the sign-frame component. Until it exists frames draw
// nothing; the box of a frame is the plain rectangle of its size.
#include "tools/frame.h"

#include "core/pending.h"
#include "document/object.h"

void frame_update_bbox(DocObject* obj)
{
    PENDING_COMPONENT("frame");
    if (!obj) return;
    obj->frame.top = obj->y + obj->height;
    obj->frame.left = obj->x;
    obj->frame.bottom = obj->y;
    obj->frame.right = obj->x + obj->width;
}

void frame_build_outline(DocContext*, DocObject*)
{
    PENDING_COMPONENT("frame");
}

int16_t frame_edit(DocContext*)
{
    PENDING_COMPONENT("frame");
    return 0;
}

int16_t frame_command(DocContext*)
{
    PENDING_COMPONENT("frame");
    return 0;
}
