// Not built yet: text on an arc. Until it exists objects are laid out
// straight and points stay where they are.
#include "text/textarc.h"

#include "core/pending.h"

ArcTextLayout* text_arc_new(DocContext*, DocObject*, OutlineJob*)
{
    PENDING_COMPONENT("textarc");
    return nullptr;
}

int text_arc_free(ArcTextLayout*)
{
    PENDING_COMPONENT("textarc");
    return 0;
}

int text_arc_place_char(ArcTextLayout*)
{
    PENDING_COMPONENT("textarc");
    return -2;
}

int text_arc_map_point(DocContext*, double x, double y, double* out_x, double* out_y, OutlineJob*)
{
    PENDING_COMPONENT("textarc");
    if (out_x) *out_x = x;
    if (out_y) *out_y = y;
    return 0;
}

int16_t text_arc_dlg(DocContext*, DocObject*)
{
    PENDING_COMPONENT("textarc");
    return 0;
}
