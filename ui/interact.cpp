// Not built yet: the transforms of the selection.
#include "ui/interact.h"

#include "core/pending.h"

void rotate_by_value_cmd(DocContext*)
{
    PENDING_COMPONENT("interact");
}

void slant_by_value_cmd(DocContext*)
{
    PENDING_COMPONENT("interact");
}

void text_scale_to_frame(DocObject*, const DRect&, const DRect&, int16_t, int16_t)
{
    PENDING_COMPONENT("interact");
}

void view_scale_begin(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_scale_track(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_scale_end(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_rotate_begin(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_rotate_track(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_rotate_end(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_slant_begin(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_slant_track(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_slant_end(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_arc_begin(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_arc_track(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_arc_end(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_corners_begin(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_corners_track(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_corners_end(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_perspective_begin(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_perspective_track(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}

void view_perspective_end(DocContext*, DocObject*)
{
    PENDING_COMPONENT("interact");
}
