#include "tools/align.h"

#include "core/pending.h"

int align_init()
{
    PENDING_COMPONENT("align");
    return 0;
}

int align_exit()
{
    PENDING_COMPONENT("align");
    return 0;
}
