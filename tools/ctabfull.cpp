// Not built yet: the colour-table popup. Until it exists no colour is
// chosen through it.
#include "tools/ctabfull.h"

#include "core/pending.h"

int dlg_ctab_full(WINDOW, ArryHeader*, int, int, int, int, int, int, int)
{
    PENDING_COMPONENT("ctabfull");
    return -1;
}
