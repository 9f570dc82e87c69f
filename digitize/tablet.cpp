#include "digitize/tablet.h"

#include "core/pending.h"

TabletSettings tablet_settings{-1, 0, 300, 300, 0};

int tablet_init()
{
    PENDING_COMPONENT("tablet");
    return 1;
}

int tablet_exit()
{
    PENDING_COMPONENT("tablet");
    return 1;
}
