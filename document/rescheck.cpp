// Not built yet: the check for missing fonts and files on opening. Until it
// exists every object is kept as it was read.
#include "document/rescheck.h"

#include "core/pending.h"

void obj_check_resources(DocContext*, DocObject*)
{
    PENDING_COMPONENT("rescheck");
}
