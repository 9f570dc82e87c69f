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
