// Not built yet: status line and colour bar. Until they exist a document
// window has neither.
#include "ui/docstatus.h"

#include "core/pending.h"

int docwin_create_status_bar(DocContext*)
{
    PENDING_COMPONENT("docstatus");
    return 0;
}

void docwin_free_status_bar(DocContext*)
{
    PENDING_COMPONENT("docstatus");
}

int docwin_create_colour_bar(DocContext*)
{
    PENDING_COMPONENT("docstatus");
    return 0;
}

void docwin_free_colour_bar(DocContext*)
{
    PENDING_COMPONENT("docstatus");
}
