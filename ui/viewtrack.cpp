// Not built yet: pointer tracking and the status bar. Until they exist the
// status line stays as it is.
#include "ui/viewtrack.h"

#include "core/pending.h"

void view_update_status(DocContext*)
{
    PENDING_COMPONENT("viewtrack");
}

int16_t view_prefs_dialog(DocContext*)
{
    PENDING_COMPONENT("viewtrack");
    return 0;
}
