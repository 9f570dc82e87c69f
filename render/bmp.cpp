// Not built yet: the bitmap component. Until it exists bitmaps draw
// nothing, keep their frame and nothing is cached.
#include "render/bmp.h"

#include "core/pending.h"

void bmp_draw_object(DocContext*, DocObject*, int, int, int)
{
    PENDING_COMPONENT("bmp");
}

void bmp_object_bbox(DocObject*)
{
    PENDING_COMPONENT("bmp");
}

int32_t bmp_cache_get(const char*)
{
    PENDING_COMPONENT("bmp");
    return -1;
}

int32_t bmp_cache_put(const char*, int32_t)
{
    PENDING_COMPONENT("bmp");
    return -1;
}

int32_t bmp_read_dib(int)
{
    PENDING_COMPONENT("bmp");
    return -1;
}

void bmp_strip_draw(void*, int, int, void*, const RCT*, uint32_t, int)
{
    PENDING_COMPONENT("bmp");
}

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
