// Not built yet: the in-place text editor.
#include "text/tedit.h"

#include "core/pending.h"
#include "document/object.h"

void text_refresh_layout(DocObject*, int, int)
{
    PENDING_COMPONENT("tedit");
}

int32_t text_line_baseline(const DocObject*, int)
{
    PENDING_COMPONENT("tedit");
    return 0;
}

void text_frame_from_lines(DocObject*)
{
    PENDING_COMPONENT("tedit");
}

DRect* tedit_bbox(DRect* rect, DocContext*, DocObject* text)
{
    PENDING_COMPONENT("tedit");
    if (rect && text) *rect = text->bbox;
    return rect;
}

int tedit_start(DocContext*)
{
    PENDING_COMPONENT("tedit");
    return 0;
}

int tedit_set_alignment(DocContext*, int)
{
    PENDING_COMPONENT("tedit");
    return 0;
}

int tedit_end(DocContext*)
{
    PENDING_COMPONENT("tedit");
    return 0;
}

int tedit_mark_modified(DocContext*, int)
{
    PENDING_COMPONENT("tedit");
    return 0;
}

int tedit_command(DocContext*, int)
{
    PENDING_COMPONENT("tedit");
    return 0;
}

int tedit_caret_hide()
{
    PENDING_COMPONENT("tedit");
    return 0;
}

int tedit_caret_show()
{
    PENDING_COMPONENT("tedit");
    return 0;
}

void tedit_place_caret(DocContext*)
{
    PENDING_COMPONENT("tedit");
}

void tedit_redraw(DocContext*, DocObject*, int, int)
{
    PENDING_COMPONENT("tedit");
}
