// Not built yet: the measure tool and margin dragging. Until they exist
// nothing is measured and no margin is grabbed.
#include "ui/viewmeasure.h"

#include "core/pending.h"

int view_measure_begin(DocContext*)
{
    PENDING_COMPONENT("viewmeasure");
    return 0;
}

int view_measure_track(DocContext*)
{
    PENDING_COMPONENT("viewmeasure");
    return 0;
}

int view_measure_end(DocContext*)
{
    PENDING_COMPONENT("viewmeasure");
    return 1;
}

int view_margin_grab(DocContext*, int)
{
    PENDING_COMPONENT("viewmeasure");
    return 0;
}

void view_margin_drag_track(DocContext*)
{
    PENDING_COMPONENT("viewmeasure");
}

void view_margin_drag_end(DocContext*)
{
    PENDING_COMPONENT("viewmeasure");
}
