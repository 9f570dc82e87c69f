// Not built yet: nudging, alignment and mirroring. Until they exist the
// selection stays where it is.
#include "ui/nudge.h"

#include "core/pending.h"

void view_align_selection(DocContext*, int32_t)
{
    PENDING_COMPONENT("nudge");
}

void view_mirror_selection(DocContext*, int32_t)
{
    PENDING_COMPONENT("nudge");
}

int16_t view_nudge_event(DocContext*, EVENT*)
{
    PENDING_COMPONENT("nudge");
    return 0;
}
