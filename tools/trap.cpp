// Not built yet: overlap and trapping.
#include "tools/trap.h"

#include "core/pending.h"

int trap_command(DocContext*, DocObject*, DocObject*)
{
    PENDING_COMPONENT("trap");
    return 0;
}
