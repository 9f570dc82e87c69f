/*
 * Both functions just hand "drvdef" to PENDING_COMPONENT; the index result is 0.
 */
#include "plot/drvdef.h"

#include "core/pending.h"

int drv_def_index()
{
    PENDING_COMPONENT("drvdef");
    return 0;
}

void drv_def_free()
{
    PENDING_COMPONENT("drvdef");
}
