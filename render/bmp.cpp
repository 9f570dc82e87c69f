// Not built yet: bitmap objects (painter and frame), the icon strip and the
// bitmap-fill module. Until they exist bitmaps draw nothing and keep their
// frame.
#include "render/bmp.h"

#include "core/pending.h"

#include <new>

void bmp_draw_object(DocContext*, DocObject*, int, int, int)
{
    PENDING_COMPONENT("bmpobject");
}

void bmp_object_bbox(DocObject*)
{
    PENDING_COMPONENT("bmpobject");
}

int16_t bmp_edit_object(DocContext*)
{
    PENDING_COMPONENT("bmpobject");
    return 0;
}

void bmp_strip_draw(void*, int, int, void*, const RCT*, uint32_t, int)
{
    PENDING_COMPONENT("bmpstrip");
}

int bmp_fill_init()
{
    PENDING_COMPONENT("bmpfill");
    return 0;
}

int bmp_fill_exit()
{
    PENDING_COMPONENT("bmpfill");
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
