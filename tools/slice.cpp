// Not built yet: slicing.
#include "tools/slice.h"

#include "core/pending.h"

int slice_command(DocContext*, DocObject*)
{
    PENDING_COMPONENT("slice");
    return 0;
}
