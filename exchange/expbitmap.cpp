// Not built yet: the bitmap and PDF export.
#include "exchange/expbitmap.h"

#include "core/pending.h"

int exp_bitmap(DocContext*, int, const char*, int32_t)
{
    PENDING_COMPONENT("expbitmap");
    return 0;
}

int exp_bitmap_ask_quality(int quality)
{
    PENDING_COMPONENT("expbitmap");
    return quality;
}
