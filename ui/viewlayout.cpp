// Not built yet: the window layout, zoom and scrolling. Until they exist
// the view keeps the rectangles and scale it has.
#include "ui/viewlayout.h"

#include "core/pending.h"

void view_layout(DocContext*, int)
{
    PENDING_COMPONENT("viewlayout");
}

void view_invalidate(DocContext*, int)
{
    PENDING_COMPONENT("viewlayout");
}

int view_zoom_rect(DocContext*, const DRect*)
{
    PENDING_COMPONENT("viewlayout");
    return 0;
}

void view_zoom_fit(DocContext*)
{
    PENDING_COMPONENT("viewlayout");
}

void view_back(DocContext*)
{
    PENDING_COMPONENT("viewlayout");
}

void view_update_scrollbars(DocContext*)
{
    PENDING_COMPONENT("viewlayout");
}
