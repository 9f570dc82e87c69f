// Not built yet: plot dimensioning. Until it exists jobs carry no
// dimensions.
#include "plot/plotdim.h"

#include "core/pending.h"
#include "geometry/geom.h"

int plot_dim_begin(DocContext*)
{
    PENDING_COMPONENT("plotdim");
    return 0;
}

void plot_dim_end()
{
    PENDING_COMPONENT("plotdim");
}

void plot_dimension(DocContext*)
{
    PENDING_COMPONENT("plotdim");
}

void plot_dim_room(int, DRect* out)
{
    PENDING_COMPONENT("plotdim");
    *out = DRect{};
}
