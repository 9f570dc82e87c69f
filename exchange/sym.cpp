// Not built yet: the symbol component. Until it exists symbols draw
// nothing.
#include "exchange/sym.h"

#include "core/pending.h"

void sym_draw_object(DocContext*, DocObject*)
{
    PENDING_COMPONENT("sym");
}
