// Not built yet: the bitmap component. Until it exists bitmaps draw
// nothing, keep their frame and nothing is cached.
#include "render/bmp.h"

#include "core/pending.h"

#include <new>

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

int bmp_insert_object(DocContext*)
{
    PENDING_COMPONENT("bmp");
    return 0;
}

IconStrip* bmp_strip_load(int, int, int)
{
    PENDING_COMPONENT("bmp");
    // A strip whose picture is not there: its cells draw nothing.
    return new (std::nothrow) IconStrip{nullptr, 0, 0};
}

int bmp_strip_free(IconStrip* strip)
{
    PENDING_COMPONENT("bmp");
    if (!strip) return -1;
    delete strip;
    return 0;
}
