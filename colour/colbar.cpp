/*
 * Supplies the colour bar's paint flag, initially 0, and entry points returning 0 or null.
 */
#include "colour/colbar.h"

#include "core/pending.h"

int16_t col_bar_paint_suppressed = 0;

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

PropPanel* col_bar_create(DocContext*)
{
    PENDING_COMPONENT("colbar");
    return nullptr;
}
