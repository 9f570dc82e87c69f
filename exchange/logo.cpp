// Logo files: the import and export subsystem builds these.
#include "exchange/logo.h"

#include "core/pending.h"

PathLayer* logo_read(const char* path, uint8_t* header)
{
    PENDING_COMPONENT("logo");
    (void)path;
    (void)header;
    return nullptr;
}

int logo_write(const char* path, const uint8_t* header, PathLayer* layer, int flags)
{
    PENDING_COMPONENT("logo");
    (void)path;
    (void)header;
    // The caller gave the layer away with flag 1.
    if ((flags & 1) && layer) layr_free(layer);
    return -1;
}

// Not built yet: the painter of point data. Until it exists point data
// draw nothing.
void logo_draw_object(DocContext*, DocObject*)
{
    PENDING_COMPONENT("logo");
}
