// Not built yet: the view module. Until it exists nothing is snapped.
#include "ui/view.h"

#include "core/pending.h"

void view_snap(double*, double, double)
{
    PENDING_COMPONENT("view");
}
