// Not built yet: the text component. Until it exists a copied
// text-on-path pair keeps the links the object copy set.
#include "text/text.h"

#include "core/pending.h"
#include "document/object.h"

void text_bind_path(DocContext*, DocObject*, DocObject*, int)
{
    PENDING_COMPONENT("text");
}

void text_measure(DocObject*)
{
    PENDING_COMPONENT("text");
}

void text_outline(DocContext*, DocObject*)
{
    PENDING_COMPONENT("text");
}

void text_refresh_layout(DocObject*, int, int)
{
    PENDING_COMPONENT("text");
}

DRect* tedit_bbox(DRect* rect, DocContext*, DocObject* text)
{
    PENDING_COMPONENT("text");
    if (rect && text) *rect = text->bbox;
    return rect;
}

int32_t text_line_baseline(const DocObject*, int)
{
    PENDING_COMPONENT("text");
    return 0;
}

int16_t text_arc_dlg(DocContext*, DocObject*)
{
    PENDING_COMPONENT("text");
    return 0;
}

int text_path_cmd(DocContext*)
{
    PENDING_COMPONENT("text");
    return 0;
}

int tedit_end(DocContext*)
{
    PENDING_COMPONENT("text");
    return 0;
}

int tedit_mark_modified(DocContext*, int)
{
    PENDING_COMPONENT("text");
    return 0;
}

int tedit_command(DocContext*, int)
{
    PENDING_COMPONENT("text");
    return 0;
}

int16_t text_tool_place(DocContext*)
{
    PENDING_COMPONENT("text");
    return 0;
}

int tedit_start(DocContext*)
{
    PENDING_COMPONENT("text");
    return 0;
}

int tedit_set_alignment(DocContext*, int)
{
    PENDING_COMPONENT("text");
    return 0;
}
