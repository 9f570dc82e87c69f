// Not built yet: the job label. Until it exists jobs carry no label.
#include "plot/legend.h"

#include "core/pending.h"

void plot_legend()
{
    PENDING_COMPONENT("legend");
}
