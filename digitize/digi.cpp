// Not built yet: the point editor. Until it exists the edited object keeps
// its box.
#include "digitize/digi.h"

#include "core/pending.h"

void digi_object_bounds(DocContext*)
{
    PENDING_COMPONENT("digi");
}
