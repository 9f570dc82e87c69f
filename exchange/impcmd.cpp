// Not built yet: the import command and the insertion.
#include "exchange/impcmd.h"

#include "core/pending.h"
#include "geometry/container.h"

int imp_command(DocContext*)
{
    PENDING_COMPONENT("impcmd");
    return 0;
}

int imp_insert(DocContext*, OutlineContainer* container, const char*, uint32_t, int, FILE_SPEC*, void*)
{
    PENDING_COMPONENT("impcmd");
    // The container was handed over; without the insertion it becomes no object.
    if (container) {
        cnta_free(container);
        return 1;
    }
    return -100;
}
