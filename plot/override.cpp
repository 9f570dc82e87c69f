// Not built yet: plug-in plot jobs. Until they are, no module takes over
// the port.
#include "plot/override.h"

#include "core/pending.h"

PortOverride* plot_override = nullptr;

void plot_override_begin()
{
    PENDING_COMPONENT("override");
}

void plot_override_end()
{
    PENDING_COMPONENT("override");
}
