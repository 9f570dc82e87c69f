// Not built yet: the selection's drawing. The object model erases and draws
// handles around its changes; until the selection component exists nothing
// is drawn.
#include "document/select.h"

#include "core/pending.h"

void sel_draw_handles(DocContext*, DocObject*, const DPoint*)
{
    PENDING_COMPONENT("select");
}
