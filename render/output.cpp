/*
 * Gives the init and exit entries of the four output kinds one shared shape: invoke
 * PENDING_COMPONENT with "out", then return 0, so that result does not show a caller that a
 * collector exists.
 */
#include "render/output.h"

#include "core/pending.h"

int out_screen_init()
{
    PENDING_COMPONENT("out");
    return 0;
}

int out_screen_exit()
{
    PENDING_COMPONENT("out");
    return 0;
}

int out_plot_init()
{
    PENDING_COMPONENT("out");
    return 0;
}

int out_plot_exit()
{
    PENDING_COMPONENT("out");
    return 0;
}

int out_dc_init()
{
    PENDING_COMPONENT("out");
    return 0;
}

int out_dc_exit()
{
    PENDING_COMPONENT("out");
    return 0;
}

int out_export_init()
{
    PENDING_COMPONENT("out");
    return 0;
}

int out_export_exit()
{
    PENDING_COMPONENT("out");
    return 0;
}
