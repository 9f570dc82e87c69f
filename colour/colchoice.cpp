// Not built yet: the colour dialogs. Until they exist no colour is asked
// for and nothing changes.
#include "colour/colchoice.h"

#include "core/pending.h"

int col_set_selection_color(DocContext*, DocObject*, int, uint32_t, const ColorSpec*, void*)
{
    PENDING_COMPONENT("colchoice");
    return 0;
}
