// Not built yet: the logo component. Until it exists point data draw
// nothing.
#include "exchange/logo.h"

#include "core/pending.h"

void logo_draw_object(DocContext*, DocObject*)
{
    PENDING_COMPONENT("logo");
}
