// Not built yet: shadows.
#include "tools/shadow.h"

#include "core/pending.h"

int shadow_command(DocContext*, DocObject*)
{
    PENDING_COMPONENT("shadow");
    return 0;
}
