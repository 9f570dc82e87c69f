#include "tools/photocut.h"

#include "core/pending.h"

int photocut_init()
{
    PENDING_COMPONENT("photocut");
    return 0;
}

int photocut_exit()
{
    PENDING_COMPONENT("photocut");
    return 0;
}
