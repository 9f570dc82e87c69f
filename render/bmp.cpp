#include "render/bmp.h"

#include "core/pending.h"

int bmp_cache_init()
{
    PENDING_COMPONENT("bmp");
    return 0;
}

int bmp_cache_exit()
{
    PENDING_COMPONENT("bmp");
    return 0;
}

int bmp_preview_init()
{
    PENDING_COMPONENT("bmp");
    return 0;
}

int bmp_preview_exit()
{
    PENDING_COMPONENT("bmp");
    return 0;
}

int bmp_fill_init()
{
    PENDING_COMPONENT("bmp");
    return 0;
}

int bmp_fill_exit()
{
    PENDING_COMPONENT("bmp");
    return 0;
}
