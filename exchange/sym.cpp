// Not built yet: the symbol component. Until it exists symbols draw
// nothing.
#include "exchange/sym.h"

#include "core/pending.h"

void sym_draw_object(DocContext*, DocObject*)
{
    PENDING_COMPONENT("sym");
}

int sym_place_object(DocContext*)
{
    PENDING_COMPONENT("sym");
    return 0;
}
