// Not built yet: reading the description file. Until it exists the table
// holds what was put into it and a load leaves the description as it is.
#include "plot/plotdef.h"

#include "core/pending.h"

PlotterEntry* drv_plotter_table = nullptr;
int drv_plotter_count = 0;
PlotterDesc drv_plotter_desc{};

int drv_def_load(int id, int flags)
{
    PENDING_COMPONENT("plotdef");
    if (!drv_plotter_table || drv_plotter_count <= 0) return -1;
    for (int i = 0; i < drv_plotter_count; ++i)
        if (drv_plotter_table[i].id == id) return i;
    return (flags & 1) ? 0 : -1;
}

int plotter_settings_dialog(DocContext*)
{
    PENDING_COMPONENT("plotdef");
    return 0;
}
