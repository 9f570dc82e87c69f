// Not built yet: text on an arc. Until it exists points stay where they are.
#include "text/textarc.h"

#include "core/pending.h"

int text_arc_map_point(DocContext*, double x, double y, double* out_x, double* out_y, OutlineJob*)
{
    PENDING_COMPONENT("textarc");
    if (out_x) *out_x = x;
    if (out_y) *out_y = y;
    return 0;
}

// Until it exists no layout is made: the object is drawn straight.
ArcTextLayout* text_arc_new(DocContext*, DocObject*, OutlineJob*)
{
    PENDING_COMPONENT("textarc");
    return nullptr;
}

int text_arc_free(ArcTextLayout*)
{
    return 0;
}
