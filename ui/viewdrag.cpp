// Not built yet: the rubber band and dragging the selection. Until they
// exist a drag in a document window changes nothing.
#include "ui/viewdrag.h"

#include "core/pending.h"

void view_rubberband_begin(DocContext*)
{
    PENDING_COMPONENT("viewdrag");
}

void view_rubberband_track(DocContext*)
{
    PENDING_COMPONENT("viewdrag");
}

void view_rubberband_end(DocContext*)
{
    PENDING_COMPONENT("viewdrag");
}

void view_move_begin(DocContext*)
{
    PENDING_COMPONENT("viewdrag");
}

void view_move_track(DocContext*)
{
    PENDING_COMPONENT("viewdrag");
}

void view_move_end(DocContext*)
{
    PENDING_COMPONENT("viewdrag");
}
