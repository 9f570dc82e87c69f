#include "ui/panel.h"

#include "core/pending.h"

int panel_lib_init(int, int)
{
    PENDING_COMPONENT("panel");
    return 0;
}

void panel_lib_exit()
{
    PENDING_COMPONENT("panel");
}

void panel_set_hidden(PropPanel*, int)
{
    PENDING_COMPONENT("panel");
}
