// Not built yet: plug-in plot jobs. Until they are, no module takes over
// the port.
#include "plot/override.h"

PortOverride* plot_override = nullptr;
