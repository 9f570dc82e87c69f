#include "docfile/docinfo.h"

#include "core/pending.h"

int docinfo_init()
{
    PENDING_COMPONENT("docinfo");
    return 0;
}

int docinfo_exit()
{
    PENDING_COMPONENT("docinfo");
    return 0;
}
