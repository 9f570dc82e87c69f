// Not built yet: print mode. Until it is, nothing prints and the print
// binding installs nothing beyond the engine's defaults.
#include "render/print/print.h"

#include "core/pending.h"

int16_t prn_active = 0;
PrintRecord* prn_record = nullptr;

void prn_bind_hooks(DocContext*)
{
    PENDING_COMPONENT("print");
}

int16_t prn_print_job(DocContext*)
{
    PENDING_COMPONENT("print");
    return 0;
}
