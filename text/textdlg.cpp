// Not built yet: the text dialog and the text tool.
#include "text/textdlg.h"

#include "core/pending.h"

int16_t text_tool_place(DocContext*)
{
    PENDING_COMPONENT("textdlg");
    return 0;
}

int16_t text_edit_dlg(DocContext*)
{
    PENDING_COMPONENT("textdlg");
    return 0;
}
