#include "colour/colbar.h"

#include "core/pending.h"

int col_bar_init()
{
    PENDING_COMPONENT("colbar");
    return 0;
}

int col_bar_exit()
{
    PENDING_COMPONENT("colbar");
    return 0;
}
