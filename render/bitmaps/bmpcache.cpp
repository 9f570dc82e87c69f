#include "render/bitmaps/bmpcache.h"

#include "core/pending.h"

int bmp_cache_init()
{
    PENDING_COMPONENT("bmpcache");
    return 0;
}

int bmp_cache_exit()
{
    PENDING_COMPONENT("bmpcache");
    return 0;
}

int32_t bmp_cache_put(const char*, ImageHandle)
{
    PENDING_COMPONENT("bmpcache");
    return -1;
}

ImageHandle bmp_cache_get(const char*)
{
    PENDING_COMPONENT("bmpcache");
    return -1;
}
