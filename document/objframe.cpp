// Not built yet: the derived geometry of objects. The object model calls
// these after it sets defining fields; until this component exists the
// derived fields keep what they had.
#include "document/objframe.h"

#include "core/pending.h"

int32_t obj_handle_half_w = 3;
int32_t obj_handle_half_h = 3;

void ui_set_handle_size(long screen_width)
{
    const int32_t half = screen_width <= 640 ? 2 : screen_width <= 800 ? 3 : 4;
    obj_handle_half_w = half;
    obj_handle_half_h = half;
}

void obj_calc_frame(DocObject*)
{
    PENDING_COMPONENT("objframe");
}

void obj_calc_handles(DocContext*, DocObject*, DRect, DPoint*)
{
    PENDING_COMPONENT("objframe");
}

void obj_calc_bbox(DocContext*, DocObject*)
{
    PENDING_COMPONENT("objframe");
}

void obj_invalidate(DocContext*, DocObject*, int)
{
    PENDING_COMPONENT("objframe");
}
