/*
 * Passes the component name "view" to PENDING_COMPONENT; every parameter stays unnamed.
 */
#include "ui/viewframe.h"

#include "core/pending.h"

void view_draw_frame(WINDOW, RCT, int, int16_t, int16_t, int16_t, int16_t)
{
    PENDING_COMPONENT("view");
}
